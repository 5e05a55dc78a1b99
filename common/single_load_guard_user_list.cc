// The guard where a named block outlives its users (POSIX): the users are counted in the block,
// the last one removes the name, and users that died without detaching are recognised.
#include "common/single_load_guard.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "common/vektcom.h"
#include "platform/clock.h"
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

void GuardState::release() {
    if (block == nullptr) return;
    guard::useLastTickWord(nullptr);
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

int attachGuard() {
    std::lock_guard<std::mutex> lock(g_state.mutex);
    if (g_state.block != nullptr) return 1;

    char own[kPathSize];
    guard::ownPath(own);
    const std::string name = guard::mapName();
    const std::int32_t self = platform::currentProcessId();

    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        bool created = false;
        std::unique_ptr<platform::SharedMemory> memory =
            platform::SharedMemory::createOrOpen(name, sizeof(SharedBlock), created);
        if (memory == nullptr || memory->size() < sizeof(SharedBlock)) {
            return guard::refuse(kCannotCreateText);
        }
        // Whoever takes the lock first with no live user sets the block up, so `created` only
        // says who came first to the name, not who records the path.
        auto *block = static_cast<SharedBlock *>(memory->data());
        if (!lockBlock(*block, self)) return guard::refuse(kCannotCreateText);
        if (block->retired != 0) {
            unlockBlock(*block);
            continue;
        }
        pruneDeadUsers(*block);
        if (!hasUsers(*block)) {
            guard::copyText(block->path, sizeof block->path, own); // new, or every user is gone
        } else if (!samePathIgnoringCase(block->path, own)) {
            char loaded[kPathSize];
            std::memcpy(loaded, block->path, sizeof loaded);
            loaded[sizeof loaded - 1] = '\0';
            unlockBlock(*block);
            memory.reset();
            return guard::refuseSecondCopy(loaded, own);
        }
        if (!addUser(*block, self)) {
            // No entry left to count this user by: without one the name could go while the
            // copy is in use, so the load is refused rather than half-guarded.
            unlockBlock(*block);
            return guard::refuse(kCannotCreateText);
        }
        guard::storeLastTick(block->lastTick, ComGetTickCount());
        unlockBlock(*block);

        g_state.memory = std::move(memory);
        g_state.block = block;
        g_state.name = name;
        guard::useLastTickWord(&block->lastTick);
        return 1;
    }
    return guard::refuse(kCannotCreateText);
}

} // namespace vektcom
