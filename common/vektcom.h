// VektCom.Dll: the communication suite's common library (ticks, time-outs, short delays, a
// message box that finds its owner, the single-load guard and the status texts).
#pragma once

#include <cstdint>

#if defined(VEKTCOM_BUILDING)
#define VEKTCOM_API __attribute__((visibility("default")))
#else
#define VEKTCOM_API
#endif

class VEKTCOM_API CComCounter {
public:
    CComCounter();
    CComCounter &operator=(const CComCounter &other);
    unsigned long GetTickCount();

    std::int64_t frequency;
    std::int32_t available;
};

class VEKTCOM_API CComTimeout {
public:
    explicit CComTimeout(unsigned long duration);
    CComTimeout &operator=(const CComTimeout &other);
    void Restart(unsigned long duration);
    unsigned long Remainder() const;

    std::uint32_t start;
    std::uint32_t duration;
};

extern "C" {
VEKTCOM_API std::uint32_t ComGetTickCount(void);
VEKTCOM_API void ComTickDelay(std::uint32_t milliseconds);
VEKTCOM_API std::uint32_t ComGetTickCountFromLastCall(std::uint32_t *currentTick);
VEKTCOM_API int ComDllMessageBox(const char *caption, const char *text);
// The string table: copies the string of `id` into buffer (cut to size); returns its length,
// 0 when the id has no string.
VEKTCOM_API int ComLoadString(unsigned id, char *buffer, int size);
}

// Elapsed milliseconds from tick a to tick b; one less across the counter's wrap.
inline std::uint32_t ComElapsed(std::uint32_t a, std::uint32_t b) {
    return b >= a ? b - a : b - a - 1u;
}
