// The driver's own threads, the shutdown waits and the modem procedures, in one registry. Every
// one starts with the same stack; one that has ended is joined at the next start and at the end
// of an instance; the end of an instance (EndKdx) waits for the procedures of its context and
// joins their threads; a shutdown wait ends with the kernel's message. No thread runs on in code
// being unmapped: each holds a reference on the plug-in from before its start until it has left
// (platform/module_reference.h), so that on Windows the plug-in goes only with its last thread
// and its unload waits for none (it holds the loader's lock, which a thread needs to end);
// where threads hold no reference, the unload tells those left to stop and joins them.
//
// Waits block on the registry's condition variable; nothing polls.
#pragma once

#include <cstddef>
#include <functional>

#include "driver/core/driver_context.h"

namespace kdx {

// The stack every driver thread asks for; the platform raises it to what its threads need.
inline constexpr std::size_t kDriverThreadStackSize = 4096;

struct ThreadStart {
    long result; // the thread's id (positive), or -1 when it could not be started
    int error;   // the system's error number of a failed start, else 0
};

// What a driver thread's body may watch: the unload's request to stop.
class ThreadStop {
public:
    virtual bool requested() = 0;
    // Sleeps up to `milliseconds`; true when a stop was requested before or meanwhile.
    virtual bool pause(unsigned milliseconds) = 0;

protected:
    ~ThreadStop() = default;
};

using ThreadBody = std::function<void(ThreadStop &)>;
using ThreadAnnounce = std::function<void(const ThreadStart &)>;

// Starts `body` on a new driver thread, which holds the plug-in until it has left. `owner` is
// the context whose end joins it; null for a thread that outlives its context. `announce`, when given, runs with the outcome on the
// caller's thread before the body begins. Joins the threads that have ended first. Any thread.
ThreadStart StartDriverThread(const DriverContext *owner, ThreadBody body, const ThreadAnnounce &announce = {});

// Joins the threads that have ended. Any thread but a driver thread.
void ReapDriverThreads();
// Waits until no procedure runs on `context` (on a thread of its own or on a caller's), then
// joins the context's threads. Host thread; never a thread of that context.
void JoinContextThreads(DriverContext &context);
// Tells every driver thread to stop and joins them all; those that do not watch the request
// (modem procedures) are waited for. Host thread, never under the system loader's lock.
void StopDriverThreads();
// The plug-in's unload (its load-time object's destruction). Where threads hold their module
// (Windows) none of them runs the plug-in's code by now, and their records go without a wait;
// elsewhere StopDriverThreads.
void ReleaseDriverThreadsAtUnload();
// Makes the registry now. The plug-in's load-time object calls it first, so that the registry
// outlives that object, whose destruction stops the threads. Host thread, at load.
void PrepareDriverThreadRegistry();
// Threads started and not yet joined. Any thread.
std::size_t DriverThreadCount();

// Counts one procedure running on a context for as long as it lives (JoinContextThreads waits
// for zero). Any thread.
class ContextProcedure {
public:
    explicit ContextProcedure(DriverContext &context);
    ~ContextProcedure();
    ContextProcedure(const ContextProcedure &) = delete;
    ContextProcedure &operator=(const ContextProcedure &) = delete;

private:
    DriverContext &context_;
};

} // namespace kdx
