// What both thread implementations share: the block a new thread takes over, its run (the body,
// then the thread leaves through its module reference), the ids handed out and the rounding of
// a stack size to the unit the system reserves stacks in. For platform/*/thread.cc only.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/module_reference.h"

namespace platform::thread_start {

struct StartBlock {
    std::function<void()> body;
    ModuleReference module;
};

// False, with EINVAL in *error, for a thread without a body; otherwise *error is cleared.
inline bool acceptBody(const std::function<void()> &body, int *error) {
    if (error != nullptr) *error = body ? 0 : EINVAL;
    return static_cast<bool>(body);
}

// The new thread's whole run, on the StartBlock it was given. Where threads hold their module
// the last step does not return.
inline void run(void *argument) {
    ModuleReference module;
    {
        std::unique_ptr<StartBlock> block(static_cast<StartBlock *>(argument));
        module = std::move(block->module);
        // An exception leaving a thread body would end the process; the body owns its errors.
        try {
            block->body();
        } catch (...) {
        }
    }
    std::move(module).leaveThread();
}

inline long nextThreadId() {
    static std::atomic_long counter{0};
    return ++counter;
}

// `size` rounded up to a whole number of `unit`s, or down where rounding up would overflow.
inline std::size_t roundedToUnit(std::size_t size, std::size_t unit) {
    if (size % unit == 0) return size;
    if (size > SIZE_MAX - unit) return size - size % unit;
    return size + (unit - size % unit);
}

} // namespace platform::thread_start
