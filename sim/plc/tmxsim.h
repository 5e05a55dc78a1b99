/* Control interface of the simulated TMX controllers inside VektDll.Dll: the host program and
 * tests load the same VektDll.Dll the driver loads and bind these by name, so they see and
 * change the controllers the driver talks to. Every function may be called from any thread.
 *
 * Controllers are named as in the plant file (compared without regard to case). Results are
 * the TMXSIM_ codes below unless noted; they are not controller status codes. */
#ifndef TMXSIM_H
#define TMXSIM_H

#include <stddef.h>
#include <stdint.h>

#include "tmx.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TMXSIM_BUILDING) && defined(TMX_EXPORTS_LISTED)
#define TMXSIM_API
#elif defined(TMXSIM_BUILDING)
#define TMXSIM_API KDX_EXPORT
#else
#define TMXSIM_API KDX_IMPORT
#endif

enum {
    TMXSIM_OK = 0,
    TMXSIM_RING_FULL = 1,     /* the event would overwrite unread records: nothing written */
    TMXSIM_NO_CONTROLLER = 2, /* no controller of that name */
    TMXSIM_NO_BUFFER = 3,     /* the block holds no usable time-stamp ring (absent or bad header) */
    TMXSIM_BAD_ARGUMENT = 4,  /* letter, range, block, function name or pointer refused */
    TMXSIM_NO_FILE = 5        /* the plant file does not exist */
};

/* A controller's local time, broken down: year in full (2024), month 1-12, day 1-31, hour 0-23,
 * minute and second 0-59, millisecond 0-999. */
typedef struct TmxSimTime {
    int32_t year, month, day, hour, minute, second, millisecond;
} TmxSimTime;

/* One journal entry: the function, the controller the call reached (empty when none), the
 * arguments as text and the status answered (for functions without a status: their result). */
typedef struct TmxSimJournalRecord {
    char function[32];
    char controller[64];
    char arguments[448];
    int32_t status;
    uint32_t tick; /* VektCom tick count of the call, 0 before VektCom was loaded */
} TmxSimJournalRecord;

/* Plant. Loading replaces every controller and closes every open handle. A null path runs the
 * discovery rule (TMX_PLANT_FILE, else TmxPlant.ini in the current directory, else TmxPlant.ini
 * beside the library). TMXSIM_NO_FILE leaves an empty plant. */
TMXSIM_API int32_t TmxSimLoadPlant(const char *path);
/* Empties the plant and marks it unloaded: the next TmxInitInterface discovers a plant again. */
TMXSIM_API void TmxSimForgetPlant(void);
/* Puts every controller back to the state the plant file gave it (memory, clock offset, online)
 * and clears injections and delays; open handles stay open. The journal is kept. */
TMXSIM_API int32_t TmxSimResetPlant(void);
/* Path of the loaded plant file; returns the full length (cut copies end in a zero). */
TMXSIM_API size_t TmxSimPlantPath(char *buffer, size_t size);
/* What the last load found wrong in the file, one line each; returns the full length. */
TMXSIM_API size_t TmxSimPlantMessages(char *buffer, size_t size);
TMXSIM_API int32_t TmxSimControllerCount(void);
TMXSIM_API int32_t TmxSimControllerName(int32_t index, char *buffer, size_t size);
/* The controller that TmxConnectChannel with this setup reaches (its name into the buffer), by
 * the library's own address rules: a modem controller only through a setup with useModem.
 * TMXSIM_NO_CONTROLLER when none does. */
TMXSIM_API int32_t TmxSimControllerFor(const TmxChannelSetup *setup, char *buffer, size_t size);

/* Memory. Words: letter 'R', 'C' or 'T'. Bits: 'I', 'O' or 'F' as text, '1' on, any other
 * character off; reads write count characters and a zero. Ranges beyond a resource are refused
 * whole. */
TMXSIM_API int32_t TmxSimReadValues(const char *controller, char letter, uint32_t first, uint32_t count,
                                    int32_t *values);
TMXSIM_API int32_t TmxSimWriteValues(const char *controller, char letter, uint32_t first, uint32_t count,
                                     const int32_t *values);
TMXSIM_API int32_t TmxSimReadBits(const char *controller, char letter, uint32_t first, uint32_t count, char *text);
TMXSIM_API int32_t TmxSimWriteBits(const char *controller, char letter, uint32_t first, const char *text);
TMXSIM_API int32_t TmxSimGetDisplay(const char *controller, int32_t *value);
TMXSIM_API int32_t TmxSimSetDisplay(const char *controller, int32_t value);
/* CPUs 0 to 6. */
TMXSIM_API int32_t TmxSimGetCpuStatus(const char *controller, int32_t cpu, uint16_t *status);
TMXSIM_API int32_t TmxSimSetCpuStatus(const char *controller, int32_t cpu, uint16_t status);
/* Data blocks 0 to 8191; an undeclared block is created with 16385 zero items. */
TMXSIM_API int32_t TmxSimReadItems(const char *controller, int32_t block, uint32_t first, uint32_t count,
                                   uint32_t *items);
TMXSIM_API int32_t TmxSimWriteItems(const char *controller, int32_t block, uint32_t first, uint32_t count,
                                    const uint32_t *items);

/* Clock: the PC's local clock plus an offset in seconds, which TmxWrClock also sets. */
TMXSIM_API int32_t TmxSimGetClockOffset(const char *controller, int64_t *seconds);
TMXSIM_API int32_t TmxSimSetClockOffset(const char *controller, int64_t seconds);
TMXSIM_API int32_t TmxSimReadClock(const char *controller, ClockRecord *clock);

/* Offline: every library call on the controller answers 6; a connect still hands out a handle. */
TMXSIM_API int32_t TmxSimSetOnline(const char *controller, int32_t online);
TMXSIM_API int32_t TmxSimGetOnline(const char *controller, int32_t *online);

/* Appends one event to the time-stamp ring in `block` as a controller program does: the record
 * after the last write pointer, wrapping to item 8, then the write pointer. A null time takes
 * the controller's clock. TMXSIM_RING_FULL when the record would reach unread items. */
TMXSIM_API int32_t TmxSimAppendTimeStamp(const char *controller, int32_t block, char dataType, uint16_t gateAddress,
                                         const TmxSimTime *time, uint32_t value);
/* Items 0 to 7 of the ring's block. */
TMXSIM_API int32_t TmxSimReadTimeStampHeader(const char *controller, int32_t block, uint32_t header[8]);

/* Faults. The next `calls` calls (0: every call until cleared) of the named library function
 * answer `status`, optionally only on one controller (null or empty: any). Only functions that
 * answer a controller status take injections. A non-zero status stands in for the call, which
 * then has no effect; status 0 lets the call run. For TmxRdDBItem, a non-zero countChange
 * changes the count the call returns by that many items (and delivers no more than it says).
 * Rules are consumed in the order they were made. */
TMXSIM_API int32_t TmxSimInjectStatus(const char *function, const char *controller, int32_t status, uint32_t calls,
                                      int32_t countChange);
TMXSIM_API void TmxSimClearInjections(void);
/* Every call of the named function (on one controller, or any) first waits `milliseconds`
 * through VektCom's ComTickDelay, outside the library's lock; 0 removes the delay. */
TMXSIM_API int32_t TmxSimSetDelay(const char *function, const char *controller, uint32_t milliseconds);

/* Journal of library calls (every contract function but TmxMessage), oldest first, at most the
 * latest 10000. */
TMXSIM_API uint32_t TmxSimJournalSize(void);
TMXSIM_API int32_t TmxSimJournalEntry(uint32_t index, TmxSimJournalRecord *record);
TMXSIM_API void TmxSimClearJournal(void);

/* Open handles on the controller and the connect mode of the latest (-1 when none). */
TMXSIM_API int32_t TmxSimConnectionState(const char *controller, int32_t *handles, int32_t *mode);
/* 1 between a successful TmxInitInterface and TmxExitInterface. */
TMXSIM_API int32_t TmxSimIsInitialised(void);

#ifdef __cplusplus
}
#endif

#endif /* TMXSIM_H */
