/*
 * Runs other programs with their standard streams connected to pipes, either interactively through
 * ChildProcess or in one call through runProgram. Both go through spawn, which puts the child's
 * pipe ends on descriptors 0 to 2; the caller's process then closes its own copies of those ends,
 * because a pipe reports its end only when no writer is left. A descriptor of -1 means closed
 * throughout. A process id is waited for once and not used again afterwards, since the system may
 * give it to another process.
 */
#include "platform/process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace platform {
namespace {

// Resetting to -1 makes a second close harmless, so destructors and early closes can both call
// this.
void closeDescriptor(int &fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Owns both ends: whatever is still here when the scope ends is closed, on failure paths too. An
// end that must live longer is swapped out against -1.
struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        closeDescriptor(read);
        closeDescriptor(write);
    }
    bool open() {
        int ends[2];
        // Close-on-exec: a child gets only the ends handed to it as its standard streams.
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
};

// The caller's environment with the changes applied, as "NAME=value" texts.
std::vector<std::string> childEnvironment(const EnvironmentChanges &changes) {
    std::vector<std::string> entries;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool changed = false;
        for (const auto &change : changes) {
            // The '=' test makes the whole name match: a change of PATH replaces "PATH=/bin", but
            // "PATHEXT=x" has 'E' at index 4 and stays.
            if (text.size() > change.first.size() && text.compare(0, change.first.size(), change.first) == 0 &&
                text[change.first.size()] == '=') {
                changed = true;
                break;
            }
        }
        if (!changed) entries.push_back(text);
    }
    for (const auto &[name, value] : changes) {
        // A change without a value adds nothing here, and the loop above has dropped the inherited
        // entry, so the variable is absent in the child.
        if (value) entries.push_back(name + "=" + *value);
    }
    return entries;
}

// Starts the program with the given descriptors as its standard streams (stderr may be the
// same as stdout). The process id, or -1 with the reason in `error`.
pid_t spawn(const std::string &program, const std::vector<std::string> &arguments,
            const EnvironmentChanges &environment, int input, int output, int errors, std::string &error) {
    std::vector<std::string> argumentTexts;
    argumentTexts.push_back(program);
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // Pointers are taken only after the vector has its final size; a later push_back could move
    // the strings and leave argv dangling. The envp list below follows the same order.
    for (std::string &text : argumentTexts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> environmentTexts = childEnvironment(environment);
    std::vector<char *> envp;
    for (std::string &text : environmentTexts) envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (int failed = ::posix_spawn_file_actions_init(&actions); failed != 0) {
        error = std::strerror(failed);
        return -1;
    }
    ::posix_spawn_file_actions_adddup2(&actions, input, 0);
    ::posix_spawn_file_actions_adddup2(&actions, output, 1);
    ::posix_spawn_file_actions_adddup2(&actions, errors, 2);
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, and it takes the program as a
    // path without searching PATH. The strings behind argv and envp must live until it returns.
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        error = "cannot start '" + program + "': " + std::strerror(failed);
        return -1;
    }
    return pid;
}

// Reads what is there once the descriptor is readable; false at its end, after the wait or on
// an error.
bool readAvailable(int fd, std::string &into, int timeoutMs) {
    // poll ignores a negative descriptor, so without this test a closed stream would wait out the
    // timeout, or for ever with -1.
    if (fd < 0) return false;
    pollfd entry{fd, POLLIN, 0};
    int ready = 0;
    do {
        // A signal restarts the wait with the full timeout, so the total can exceed timeoutMs.
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // A hang-up also makes poll return a positive count, so the end of the stream reaches read
    // below, which then returns 0.
    if (ready <= 0) return false;
    char buffer[4096];
    ssize_t count = 0;
    do {
        count = ::read(fd, buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(count));
    return true;
}

// waitpid's status as an exit code.
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : kNoExitCode; }

int waitFor(pid_t pid) {
    int status = 0;
    pid_t ended = 0;
    do {
        ended = ::waitpid(pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    // A waitpid failure, such as no such child, also gives kNoExitCode.
    return ended == pid ? exitCodeOf(status) : kNoExitCode;
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the caller: the
// signal is held back on this thread for the write and a pending one taken away again.
bool writeWithoutSignal(int fd, const std::string &text) {
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before the write is not this function's to take; it must still be
    // there for the caller afterwards.
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    std::size_t written = 0;
    bool broken = false;
    // A pipe may take only part of the text: if 60 of 100 bytes go through, the next turn writes
    // the 40 from offset 60. Empty text succeeds without a write.
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            broken = errno == EPIPE;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    if (broken && !alreadyPending) {
        // The zero timeout makes sigtimedwait collect the signal without blocking. This has to
        // happen before the old mask returns, or the unblocked SIGPIPE would be delivered after
        // all.
        const timespec noWait{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written == text.size();
}

} // namespace

// What the parent holds of a running child. exitCode means something only once reaped is set, and
// from then on pid must not be signalled or waited for.
struct ChildProcess::State {
    pid_t pid = -1;
    bool reaped = false;
    int exitCode = kNoExitCode;
    int input = -1;
    int output = -1;
    int errors = -1;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The three local pipes close everything on a failed start. On success the parent's ends are
// swapped into the state, and the child's ends are closed as the pipes go out of scope.
std::unique_ptr<ChildProcess> ChildProcess::start(const std::string &program, const std::vector<std::string> &arguments,
                                                  const EnvironmentChanges &environment, std::string *error) {
    Pipe input, output, errors;
    if (!input.open() || !output.open() || !errors.open()) {
        if (error != nullptr) *error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    std::string reason;
    const pid_t pid = spawn(program, arguments, environment, input.read, output.write, errors.write, reason);
    if (pid < 0) {
        if (error != nullptr) *error = reason;
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->pid = pid;
    std::swap(state->input, input.write);
    std::swap(state->output, output.read);
    std::swap(state->errors, errors.read);
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

ChildProcess::~ChildProcess() {
    // Destroying the object ends a child that was not waited for and reaps it, so no zombie
    // remains; the destructor blocks until that is done.
    if (!state_->reaped) kill();
    closeDescriptor(state_->input);
    closeDescriptor(state_->output);
    closeDescriptor(state_->errors);
}

std::int32_t ChildProcess::id() const { return static_cast<std::int32_t>(state_->pid); }

bool ChildProcess::writeInput(const std::string &text) {
    return state_->input >= 0 && writeWithoutSignal(state_->input, text);
}

// Closing is how the child sees the end of its input. Later writeInput calls return false.
void ChildProcess::closeInput() { closeDescriptor(state_->input); }

bool ChildProcess::readOutput(std::string &into, int timeoutMs) {
    return readAvailable(state_->output, into, timeoutMs);
}

bool ChildProcess::readErrors(std::string &into, int timeoutMs) {
    return readAvailable(state_->errors, into, timeoutMs);
}

// Reaps the child at the first call and returns the stored code at later ones. It reads nothing
// meanwhile, so a child that writes more than a pipe holds must have its output read first, or it
// stays blocked and never ends.
int ChildProcess::wait() {
    if (!state_->reaped) {
        state_->exitCode = waitFor(state_->pid);
        state_->reaped = true;
    }
    return state_->exitCode;
}

void ChildProcess::kill() {
    // After reaping, the id may already belong to an unrelated process, so no signal is sent.
    if (state_->reaped) return;
    ::kill(state_->pid, SIGKILL);
    wait();
}

// Runs a program to its end, collecting stdout and stderr in one text in the order they reach the
// shared pipe. When it cannot be started, `output` receives the reason and the result is
// kNoExitCode.
int runProgram(const std::string &program, const std::vector<std::string> &arguments,
               const EnvironmentChanges &environment, std::string *output) {
    Pipe pipe;
    // The child reads an immediate end of input instead of sharing the caller's stdin.
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0 || !pipe.open()) {
        if (output != nullptr) *output = std::string("cannot create a pipe: ") + std::strerror(errno);
        if (nothing >= 0) ::close(nothing);
        return kNoExitCode;
    }
    std::string reason;
    const pid_t pid = spawn(program, arguments, environment, nothing, pipe.write, pipe.write, reason);
    ::close(nothing);
    // Must come before the read loop: while this process holds a write end, the pipe never reports
    // its end.
    closeDescriptor(pipe.write);
    if (pid < 0) {
        if (output != nullptr) *output = reason;
        return kNoExitCode;
    }
    std::string text;
    // Reads to the end before waiting, so a child with much output cannot block on a full pipe.
    // The end comes only when every process that inherited the write end has closed it.
    while (readAvailable(pipe.read, text, -1)) {
    }
    if (output != nullptr) *output = std::move(text);
    return waitFor(pid);
}

} // namespace platform
