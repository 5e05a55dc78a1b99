// VektCom.Dll: the communication suite's common library (ticks, time-outs, short delays, a
// message box that finds its owner, the single-load guard and the status texts).
//
// Exports: the classes CComCounter and CComTimeout (constructors, assignment, members),
// ComGetTickCount, ComTickDelay, ComGetTickCountFromLastCall, ComDllMessageBox, ComLoadString,
// ComSetMessageBoxHandler; on POSIX the platform loader's attach entry PlatformLibraryAttach.
// On 32-bit Windows the class members are exported a second time under the decorated names and
// the member convention of callers built with the other Windows compiler (msvc_exports.cc).
// Everything may be called from any thread.
//
// Loading attaches the library to the machine-wide shared block "VektComMemoryMap" (the
// single-load guard and the last tick of ComGetTickCountFromLastCall): on Windows at process
// attach (its DllMain), on POSIX when the platform loader maps it. The environment variable
// VEKTCOM_MEMORY_MAP_NAME, when set, names another block: tests that run side by side use it to
// keep their guards apart. Mapped without the platform loader on POSIX (into a program linked
// against it at build time, or by a plain dlopen) the library is never asked to attach: there
// is no guard, and the last tick is the process's own.
#pragma once

// C headers only, so that a syntax-only 32-bit compile can prove the layouts below.
#include <stddef.h>
#include <stdint.h>

#include "kdx_export.h"

#if defined(VEKTCOM_BUILDING)
#define VEKTCOM_API KDX_EXPORT
#else
#define VEKTCOM_API KDX_IMPORT
#endif

// Milliseconds from the high-resolution counter (or the system tick when there is none).
class VEKTCOM_API CComCounter {
public:
    CComCounter(); // queries the frequency; sets available
    CComCounter(const CComCounter &other) = default;
    CComCounter &operator=(const CComCounter &other); // member-wise
    // Counter × 1000 ÷ frequency, low 32 bits: wraps after 2^32 ms.
    unsigned long GetTickCount();

    int64_t frequency;
    int32_t available;
};

class VEKTCOM_API CComTimeout {
public:
    explicit CComTimeout(unsigned long duration); // starts now
    CComTimeout(const CComTimeout &other) = default;
    CComTimeout &operator=(const CComTimeout &other); // member-wise
    // Starts again; a duration of 0 keeps the stored one.
    void Restart(unsigned long duration);
    // Milliseconds left, 0 once expired.
    unsigned long Remainder() const;

    uint32_t start;
    uint32_t duration;
};

// Callers allocate both objects, so their layouts are part of the contract. The 64-bit
// frequency is aligned to 8 on Windows (and on 64-bit targets) but to 4 on 32-bit ELF: there a
// CComCounter is 12 bytes, elsewhere 16 with 4 bytes of tail padding. Both sides of a boundary
// are built for the same ABI, so the offsets below are what each of them relies on.
static_assert(offsetof(CComCounter, frequency) == 0, "CComCounter.frequency");
static_assert(offsetof(CComCounter, available) == 8, "CComCounter.available");
#if UINTPTR_MAX == 0xFFFFFFFFu && !defined(_WIN32)
static_assert(sizeof(CComCounter) == 12, "CComCounter, 32-bit ELF");
#else
static_assert(sizeof(CComCounter) == 16, "CComCounter, Windows and 64-bit");
#endif
static_assert(offsetof(CComTimeout, duration) == 4, "CComTimeout.duration");
static_assert(sizeof(CComTimeout) == 8, "CComTimeout");

extern "C" {
// The tick count in milliseconds of the library's counter (wraps at 2^32).
VEKTCOM_API uint32_t ComGetTickCount(void);
// Waits: up to 50 ms by spinning on the counter, longer by sleeping; 0 returns at once.
VEKTCOM_API void ComTickDelay(uint32_t milliseconds);
// Milliseconds since the previous call in any process that holds the same shared block;
// stores the current tick (also into *currentTick when not null) as the new last tick.
VEKTCOM_API uint32_t ComGetTickCountFromLastCall(uint32_t *currentTick);
// Shows caption and text with an OK button and returns the result (1 for OK): through the
// registered handler when there is one and a graphical session, else in the system's
// task-modal box (Windows; its owner is the last active pop-up of the calling thread's active
// window), else caption and text go to stderr. VEKTCOM_MESSAGE_BOXES=stderr in the environment
// sends what the system's box would show to stderr instead (tests, unattended runs).
VEKTCOM_API int ComDllMessageBox(const char *caption, const char *text);
// The string table: copies the string of `id` into buffer, cut to size - 1 characters and
// zero-terminated; returns the number of characters copied, 0 when the id has no string (or
// buffer is null or size not positive).
VEKTCOM_API int ComLoadString(unsigned id, char *buffer, int size);

// A graphical program shows ComDllMessageBox's boxes itself: the handler receives caption and
// text and returns the box's result. It owns finding the owner window (the process's active
// modal, else its active window, else none). nullptr removes it.
typedef int (*ComMessageBoxHandler)(const char *caption, const char *text);
VEKTCOM_API void ComSetMessageBoxHandler(ComMessageBoxHandler handler);
}

// Elapsed milliseconds from tick a to tick b; one less across the counter's wrap.
inline uint32_t ComElapsed(uint32_t a, uint32_t b) { return b >= a ? b - a : b - a - 1u; }

// Milliseconds of a counter value at `frequency` counts per second, low 32 bits. Whole seconds
// and the remainder are scaled apart: counter × 1000 in 64 bits overflows after about 106 days
// at nanosecond resolution.
inline uint32_t ComCountToMilliseconds(uint64_t counter, uint64_t frequency) {
    if (frequency == 0) return 0;
    const uint64_t seconds = counter / frequency;
    const uint64_t rest = counter % frequency; // < frequency
    uint64_t restMs = frequency <= UINT64_MAX / 1000u ? rest * 1000u / frequency : rest / (frequency / 1000u);
    if (restMs > 999u) restMs = 999u; // the coarse path may round up to a whole second
    // Only the low 32 bits are kept, so seconds × 1000 may wrap in 64 bits harmlessly.
    return static_cast<uint32_t>(seconds * 1000u + restMs);
}
