// The calling process, whether another one still exists, and child programs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The system's id of the calling process. Any thread.
std::int32_t currentProcessId();

// False only when the system says no process `pid` exists (ids of 0 and below never do). A
// process that exists but may not be signalled by this one counts as existing, and so does an
// ended one its parent has not yet reaped. Any thread.
bool processExists(std::int32_t pid);

// How a child's environment differs from the caller's: each name set to its value, or removed
// when it has none.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// What wait() and runProgram() answer for a child that did not end by exiting (a signal ended
// it, it could not be started or waited for).
inline constexpr int kNoExitCode = -1;

// A child program with pipes to its standard input, output and error. One thread uses an
// object at a time.
class ChildProcess {
public:
    // Starts `program` (the path of its file; where program files carry a suffix such as .exe,
    // the path without it finds the file) with `arguments` (the program's own name not among
    // them) and the caller's environment changed by `environment`. The child inherits nothing
    // else of the caller's open files. Returns null on failure, with the reason in *error when
    // given. Any thread.
    static std::unique_ptr<ChildProcess> start(const std::string &program, const std::vector<std::string> &arguments,
                                               const EnvironmentChanges &environment = {},
                                               std::string *error = nullptr);
    // A child still running is ended as by kill().
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The child's process id (it stays known after the child has ended).
    std::int32_t id() const;

    // Writes all of `text` to the child's standard input. False when the input is closed or the
    // child no longer reads it; that never ends the caller.
    bool writeInput(const std::string &text);
    // Closes the child's standard input: it reads an end of input.
    void closeInput();

    // Appends to `into` what the child wrote to its standard output (readErrors: its standard
    // error) and the caller has not yet read, waiting up to `timeoutMs` for the first byte.
    // False at the stream's end, after the wait, or on an error (nothing appended then).
    bool readOutput(std::string &into, int timeoutMs);
    bool readErrors(std::string &into, int timeoutMs);

    // Waits for the child's end and returns its exit code, or kNoExitCode when it did not end
    // by exiting. Later calls answer the same.
    int wait();

    // Ends the child at once, without letting it clean up, and waits for it.
    void kill();

private:
    struct State;
    explicit ChildProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Runs `program` as ChildProcess::start does, with an empty standard input, until it ends:
// *output (when given) gets what it wrote to its standard output and error, interleaved as
// written. Returns its exit code, or kNoExitCode when it could not be started (the reason then
// in *output) or did not end by exiting. Waits as long as the child runs. Any thread.
int runProgram(const std::string &program, const std::vector<std::string> &arguments,
               const EnvironmentChanges &environment = {}, std::string *output = nullptr);

} // namespace platform
