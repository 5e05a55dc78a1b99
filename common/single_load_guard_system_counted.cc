// The guard where the system removes a named block with the last handle to it (Windows): the
// block is the 264 bytes every copy knows, and the load follows its steps as they are. Runs at
// process attach, under the system's loader lock: nothing here waits for a thread.
#include "common/single_load_guard.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "common/vektcom.h"
#include "platform/clock.h"
#include "platform/shared_memory.h"
#include "platform/thread.h"

namespace vektcom {
namespace {

// A block found with an empty path is being set up by its creator, which records the path
// right after creating the block; a creator that died in between never will.
constexpr std::uint32_t kCreatorWaitMs = 1000;

struct GuardState {
    std::unique_ptr<platform::SharedMemory> memory;
    ComSharedBlock *block = nullptr;

    // Runs at process detach: the view is unmapped and the handle closed; the system removes
    // the block with its last handle.
    ~GuardState() {
        if (block == nullptr) return;
        guard::useLastTickWord(nullptr);
        block = nullptr;
        memory.reset();
    }
};

GuardState g_state;

// The first character goes in last and is what readers wait for: a path seen non-empty is
// complete.
void recordPath(ComSharedBlock &block, const char *own) {
    char path[kPathSize];
    guard::copyText(path, sizeof path, own);
    std::memcpy(block.path + 1, path + 1, sizeof path - 1);
    std::atomic_ref<char>(block.path[0]).store(path[0], std::memory_order_release);
}

bool waitForPath(ComSharedBlock &block) {
    std::atomic_ref<char> first(block.path[0]);
    const std::uint32_t begin = platform::tickCountMs();
    while (first.load(std::memory_order_acquire) == '\0') {
        if (ComElapsed(begin, platform::tickCountMs()) > kCreatorWaitMs) return false;
        platform::sleepMs(1);
    }
    return true;
}

} // namespace

int attachGuard() {
    // The system calls the attach of one library once per process, one load at a time.
    if (g_state.block != nullptr) return 1;

    char own[kPathSize];
    guard::ownPath(own);
    bool created = false;
    std::unique_ptr<platform::SharedMemory> memory =
        platform::SharedMemory::createOrOpen(guard::mapName(), sizeof(ComSharedBlock), created);
    if (memory == nullptr || memory->size() < sizeof(ComSharedBlock)) {
        return guard::refuse(kCannotCreateText);
    }
    auto *block = static_cast<ComSharedBlock *>(memory->data());
    if (created || !waitForPath(*block)) {
        recordPath(*block, own);
    } else if (!samePathIgnoringCase(block->path, own)) {
        char loaded[kPathSize];
        std::memcpy(loaded, block->path, sizeof loaded);
        loaded[sizeof loaded - 1] = '\0';
        memory.reset();
        return guard::refuseSecondCopy(loaded, own);
    }
    guard::storeLastTick(block->lastTick, ComGetTickCount());

    g_state.memory = std::move(memory);
    g_state.block = block;
    guard::useLastTickWord(&block->lastTick);
    return 1;
}

} // namespace vektcom
