/*
 * Keeps one atomic pointer to the word holding the last tick. It starts at a word of this process,
 * moves to the shared block's word on attach and comes back before that block is unmapped. The
 * remaining helpers prepare the block's name and path, compare paths and turn a refusal into a
 * message box and a 0.
 */
#include "common/single_load_guard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/vektcom.h"
#include "platform/library.h"

namespace vektcom {
namespace {

std::uint32_t g_localLastTick = 0;
std::atomic<std::uint32_t *> g_lastTick{&g_localLastTick};

} // namespace

std::uint32_t *lastTickWord() { return g_lastTick.load(std::memory_order_acquire); }

bool samePathIgnoringCase(const char *a, const char *b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        // A shorter path ends here, its zero differing from the other's character, so neither
        // pointer runs past its terminator.
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
}

namespace guard {

std::string mapName() {
    const char *name = std::getenv(kMemoryMapNameVariable);
    return name != nullptr && name[0] != '\0' ? std::string(name) : std::string(kMemoryMapName);
}

void ownPath(char (&path)[kPathSize]) { copyText(path, sizeof path, platform::modulePath(&g_localLastTick).c_str()); }

void copyText(char *field, std::size_t size, const char *text) {
    std::size_t length = std::strlen(text);
    // `size` must be at least 1. With 260, a text of 300 characters keeps 259 and the memset
    // writes the one terminator.
    if (length >= size) length = size - 1;
    std::memcpy(field, text, length);
    std::memset(field + length, 0, size - length);
}

int refuse(const char *text) {
    ComDllMessageBox(kCaption, text);
    return 0;
}

int refuseSecondCopy(const char *loaded, const char *own) {
    // Two long paths do not fit: the text is cut at 511 characters.
    char text[512];
    if (std::snprintf(text, sizeof text, "Try to load another VektCom.Dll\nLoaded is :\n%s\nLoading    :\n%s", loaded,
                      own) < 0) {
        text[0] = '\0';
    }
    return refuse(text);
}

void useLastTickWord(std::uint32_t *word) {
    if (word == nullptr) {
        // The process's own word takes over, continuing from the shared value.
        std::uint32_t *shared = g_lastTick.load(std::memory_order_acquire);
        // The value is copied before the pointer moves, so a reader of the local word continues
        // from the shared tick.
        std::atomic_ref<std::uint32_t>(g_localLastTick)
            .store(std::atomic_ref<std::uint32_t>(*shared).load(std::memory_order_relaxed), std::memory_order_relaxed);
        word = &g_localLastTick;
    }
    // Pairs with the acquire load in lastTickWord.
    g_lastTick.store(word, std::memory_order_release);
}

void storeLastTick(std::uint32_t &word, std::uint32_t tick) {
    std::atomic_ref<std::uint32_t>(word).store(tick, std::memory_order_relaxed);
}

} // namespace guard
} // namespace vektcom
