#include "common/single_load_guard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "common/vektcom.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/thread.h"

namespace vektcom {
namespace {

// A holder that is alive keeps the bookkeeping lock for a few memory operations only; a
// process stopped inside them must not hang every later load for ever.
constexpr std::uint32_t kLockWaitMs = 5000;
// Opening a name that its last user removes at that moment is retried; a handful of rounds
// covers any real interleaving.
constexpr int kOpenAttempts = 8;

std::uint32_t g_localLastTick = 0;
std::atomic<std::uint32_t *> g_lastTick{&g_localLastTick};

struct GuardState {
    std::mutex mutex; // attach and detach of this copy, within the process
    std::unique_ptr<platform::SharedMemory> memory;
    SharedBlock *block = nullptr;
    std::string name;

    // Runs when the library is really unmapped (or at exit): the copy's use of the block ends.
    ~GuardState() { release(); }
    void release();
};

GuardState g_state;

bool lockBlock(SharedBlock &block, std::int32_t self) {
    std::atomic_ref<std::int32_t> owner(block.lockOwner);
    const std::uint32_t begin = platform::tickCountMs();
    for (unsigned round = 0;; ++round) {
        std::int32_t expected = 0;
        if (owner.compare_exchange_strong(expected, self, std::memory_order_acquire)) return true;
        // Another thread of this process may hold it too: only a dead holder is overtaken.
        if (expected != self && !platform::processExists(expected) &&
            owner.compare_exchange_strong(expected, self, std::memory_order_acquire)) {
            return true;
        }
        if (ComElapsed(begin, platform::tickCountMs()) > kLockWaitMs) return false;
        if (round < 64) {
            platform::yieldThread();
        } else {
            platform::sleepMs(1);
        }
    }
}

void unlockBlock(SharedBlock &block) {
    std::atomic_ref<std::int32_t>(block.lockOwner).store(0, std::memory_order_release);
}

void pruneDeadUsers(SharedBlock &block) {
    for (std::int32_t &user : block.users) {
        if (user != 0 && !platform::processExists(user)) user = 0;
    }
}

bool hasUsers(const SharedBlock &block) {
    for (std::int32_t user : block.users) {
        if (user != 0) return true;
    }
    return false;
}

bool addUser(SharedBlock &block, std::int32_t self) {
    for (std::int32_t &user : block.users) {
        if (user == 0) {
            user = self;
            return true;
        }
    }
    return false;
}

bool removeUser(SharedBlock &block, std::int32_t self) {
    for (std::int32_t &user : block.users) {
        if (user == self) {
            user = 0;
            return true;
        }
    }
    return false;
}

// Bounded copy into a field of `size` bytes, always terminated.
void copyText(char *field, std::size_t size, const char *text) {
    std::size_t length = std::strlen(text);
    if (length >= size) length = size - 1;
    std::memcpy(field, text, length);
    std::memset(field + length, 0, size - length);
}

std::string mapName() {
    const char *name = std::getenv(kMemoryMapNameVariable);
    return name != nullptr && name[0] != '\0' ? std::string(name) : std::string(kMemoryMapName);
}

void storeLastTick(SharedBlock &block, std::uint32_t tick) {
    std::atomic_ref<std::uint32_t>(block.lastTick).store(tick, std::memory_order_relaxed);
}

int refuse(const char *text) {
    ComDllMessageBox(kCaption, text);
    return 0;
}

void GuardState::release() {
    if (block == nullptr) return;
    // The process's own word takes over, continuing from the shared value.
    std::atomic_ref<std::uint32_t>(g_localLastTick)
        .store(std::atomic_ref<std::uint32_t>(block->lastTick).load(std::memory_order_relaxed),
               std::memory_order_relaxed);
    g_lastTick.store(&g_localLastTick, std::memory_order_release);
    const std::int32_t self = platform::currentProcessId();
    if (lockBlock(*block, self)) {
        // A forked child holds the parent's mapping without an entry of its own: it leaves the
        // block alone.
        if (removeUser(*block, self)) {
            pruneDeadUsers(*block);
            if (!hasUsers(*block)) {
                platform::SharedMemory::unlink(name);
                // After the unlink: a crash between the two leaves a nameless block, never a
                // name that every later loader would have to give up on.
                block->retired = 1;
            }
        }
        unlockBlock(*block);
    }
    block = nullptr;
    memory.reset();
}

} // namespace

std::uint32_t *lastTickWord() { return g_lastTick.load(std::memory_order_acquire); }

bool samePathIgnoringCase(const char *a, const char *b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
}

int attachGuard() {
    std::lock_guard<std::mutex> lock(g_state.mutex);
    if (g_state.block != nullptr) return 1;

    // The path as the block records it: a longer one is compared by what fits.
    char own[kPathSize];
    copyText(own, sizeof own, platform::modulePath(&g_state).c_str());
    const std::string name = mapName();
    const std::int32_t self = platform::currentProcessId();

    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        bool created = false;
        std::unique_ptr<platform::SharedMemory> memory =
            platform::SharedMemory::createOrOpen(name, sizeof(SharedBlock), created);
        if (memory == nullptr || memory->size() < sizeof(SharedBlock)) {
            return refuse("Cannot create memory file\n");
        }
        // Whoever takes the lock first with no live user sets the block up, so `created` only
        // says who came first to the name, not who records the path.
        auto *block = static_cast<SharedBlock *>(memory->data());
        if (!lockBlock(*block, self)) return refuse("Cannot create memory file\n");
        if (block->retired != 0) {
            unlockBlock(*block);
            continue;
        }
        pruneDeadUsers(*block);
        if (!hasUsers(*block)) {
            copyText(block->path, sizeof block->path, own); // new, or every user is gone
        } else if (!samePathIgnoringCase(block->path, own)) {
            char loaded[kPathSize];
            std::memcpy(loaded, block->path, sizeof loaded);
            loaded[sizeof loaded - 1] = '\0';
            unlockBlock(*block);
            memory.reset();
            // Two long paths do not fit: the text is cut at 511 characters.
            char text[512];
            if (std::snprintf(text, sizeof text,
                              "Try to load another VektCom.Dll\nLoaded is :\n%s\nLoading    :\n%s",
                              loaded, own) < 0) {
                text[0] = '\0';
            }
            return refuse(text);
        }
        if (!addUser(*block, self)) {
            // No entry left to count this user by: without one the name could go while the
            // copy is in use, so the load is refused rather than half-guarded.
            unlockBlock(*block);
            return refuse("Cannot create memory file\n");
        }
        storeLastTick(*block, ComGetTickCount());
        unlockBlock(*block);

        g_state.memory = std::move(memory);
        g_state.block = block;
        g_state.name = name;
        g_lastTick.store(&block->lastTick, std::memory_order_release);
        return 1;
    }
    return refuse("Cannot create memory file\n");
}

} // namespace vektcom
