// Windows: CreateProcessA with the child's ends of anonymous pipes as its standard handles, and
// those handles alone inherited. An anonymous pipe cannot wait with a time limit, so a read
// polls PeekNamedPipe.
#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace platform {
namespace {

// Setting the handle to null makes a second call harmless, so ~Pipe, closeInput() and
// ~ChildProcess may meet a handle that was closed before. INVALID_HANDLE_VALUE is accepted because
// runProgram passes on what a failed CreateFileA returned.
void closeHandle(HANDLE &handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handle = nullptr;
}

std::string lastErrorText(const std::string &what) {
    char *text = nullptr;
    // Read before FormatMessageA, which may replace the thread's error code. For the same reason
    // callers build this text before they clean up. Without a system text the message ends in the
    // number, as in "cannot create a pipe: error 5".
    const DWORD error = ::GetLastError();
    ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = what + ": " + (text != nullptr ? std::string(text) : "error " + std::to_string(error));
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message;
}

// A pipe whose child end is inheritable and whose own end is not.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // Closes the ends still held here. ChildProcess::start swaps its own ends out for null first,
    // so just the child's ends are closed.
    ~Pipe() {
        closeHandle(read);
        closeHandle(write);
    }
    // `childReads` tells which end is the child's: true for its input, false for its output and
    // errors. CreatePipe makes both ends inheritable, then the caller's end loses the flag. A
    // child holding a copy of that end would keep the pipe open after the caller closed it. On
    // failure the ends opened so far stay in the Pipe for the destructor.
    bool open(bool childReads) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        if (::CreatePipe(&read, &write, &inherit, 0) == 0) return false;
        return ::SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0) != 0;
    }
};

// One argument quoted as the C runtime's command-line parser splits it again.
void appendArgument(std::string &line, const std::string &argument) {
    if (!line.empty()) line += ' ';
    // An empty argument needs the quotes, or it would vanish from the line. Without quotes or
    // white space inside, backslashes are literal and the argument goes in unchanged.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += argument;
        return;
    }
    line += '"';
    // Backslashes are held back until the next character shows whether they must be doubled. For
    // a\"b one is pending at the quote, so 1 * 2 + 1 = 3 are written before it: "a\\\"b".
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped; elsewhere they stay.
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

// `entry` has the form NAME=value. The '=' must stand right behind the name's length: for "PATH",
// "Path=x" matches and "PATHEXT=x" does not. The casts to unsigned char are needed because toupper
// is undefined for negative values other than EOF.
bool sameNameIgnoringCase(const std::string &entry, const std::string &name) {
    if (entry.size() <= name.size() || entry[name.size()] != '=') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(entry[i])) != std::toupper(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

// The caller's environment block with the changes applied, sorted as CreateProcess expects.
std::vector<char> childEnvironment(const EnvironmentChanges &changes) {
    std::vector<std::string> entries;
    if (char *block = ::GetEnvironmentStringsA(); block != nullptr) {
        // The block is a row of null-terminated strings ended by an empty one, hence the step of
        // length + 1.
        for (const char *entry = block; *entry != '\0'; entry += std::char_traits<char>::length(entry) + 1) {
            const std::string text = entry;
            // A variable named in the changes is dropped here whether it gets a new value or is to
            // be removed; otherwise the child would find the old entry beside the new one.
            const bool changed = std::any_of(changes.begin(), changes.end(), [&](const auto &change) {
                return sameNameIgnoringCase(text, change.first);
            });
            if (!changed) entries.push_back(text);
        }
        ::FreeEnvironmentStringsA(block);
    }
    // A change without a value is a removal: its old entry was left out above and nothing takes
    // its place.
    for (const auto &[name, value] : changes) {
        if (value) entries.push_back(name + "=" + *value);
    }
    std::sort(entries.begin(), entries.end(),
              [](const std::string &a, const std::string &b) { return ::lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    std::vector<char> block;
    // The + 1 copies the string's terminator as well. One more null ends the block, so the single
    // entry "A=1" gives A=1, null, null. An empty environment has no entry terminator and needs
    // both nulls written explicitly.
    for (const std::string &entry : entries) block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    block.push_back('\0');
    if (entries.empty()) block.push_back('\0');
    return block;
}

// Starts the program with the given inheritable handles as its standard ones (output and errors
// may be the same). Fills `process`, or answers false with the reason in `error`.
bool spawn(const std::string &program, const std::vector<std::string> &arguments, const EnvironmentChanges &environment,
           HANDLE input, HANDLE output, HANDLE errors, PROCESS_INFORMATION &process, std::string &error) {
    std::string line;
    appendArgument(line, program);
    for (const std::string &argument : arguments) appendArgument(line, argument);
    // CreateProcessA takes a writable buffer for the command line, so the text is copied into one
    // with its own terminator.
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    std::vector<char> block = childEnvironment(environment);

    // Only the three standard handles are inherited, not every inheritable handle of the caller.
    HANDLE inherited[3] = {input, output, errors};
    // When one handle serves both output and errors, as in runProgram, it is listed once. This
    // relies on `errors` standing last in the array, where the shorter count leaves it out.
    const DWORD inheritedCount = output == errors ? 2 : 3;
    SIZE_T attributesSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributesSize);
    // The first call, with a null list, was made for the size alone. The buffer must keep its
    // address until the list is deleted, since `list` points into it.
    std::vector<unsigned char> attributes(attributesSize);
    auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (::InitializeProcThreadAttributeList(list, 1, 0, &attributesSize) == 0) {
        error = lastErrorText("cannot start '" + program + "'");
        return false;
    }
    // The list keeps a pointer to `inherited` instead of a copy, so the array has to live until
    // the process is created and the list deleted.
    const bool listed = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                    inheritedCount * sizeof(HANDLE), nullptr, nullptr) != 0;
    STARTUPINFOEXA startup{};
    // The size is that of the extended structure; together with EXTENDED_STARTUPINFO_PRESENT it
    // makes the system look at the attribute list.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = errors;
    startup.lpAttributeList = list;
    // No application name: the system finds the file with its .exe suffix.
    const bool started = listed && ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                                    EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, block.data(),
                                                    nullptr, &startup.StartupInfo, &process) != 0;
    // Also covers a failed UpdateProcThreadAttribute, as CreateProcessA is then skipped. The text
    // is taken before the list is deleted, while the error code is still the failed call's.
    if (!started) error = lastErrorText("cannot start '" + program + "'");
    ::DeleteProcThreadAttributeList(list);
    // Nothing here uses the main thread's handle. The process handle stays open and passes to the
    // caller, who must close it.
    if (started) ::CloseHandle(process.hThread);
    return started;
}

// Reads what the pipe holds once it holds something; false at its end, after the wait or on an
// error. A negative wait waits as long as it takes.
bool readAvailable(HANDLE pipe, std::string &into, int timeoutMs) {
    if (pipe == nullptr) return false;
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        DWORD available = 0;
        // Bytes left behind by a finished writer are still reported first; the call fails once the
        // pipe is empty and its last write handle is closed.
        if (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) == 0) return false; // ended
        if (available > 0) {
            // Asking for no more than was reported keeps ReadFile from blocking, provided nobody
            // else reads this pipe meanwhile. One call takes at most 64 KiB, so larger output
            // needs further calls.
            std::vector<char> buffer(std::min<DWORD>(available, 65536));
            DWORD count = 0;
            if (::ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr) == 0 ||
                count == 0) {
                return false;
            }
            into.append(buffer.data(), count);
            return true;
        }
        // Checked after the peek, so a timeout of 0 still looks once and takes what is there. The
        // caller cannot tell a timeout from the pipe's end by the result.
        if (timeoutMs >= 0 && ::GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs)) return false;
        ::Sleep(1);
    }
}

int waitFor(HANDLE process) {
    if (::WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) return kNoExitCode;
    DWORD code = 0;
    if (::GetExitCodeProcess(process, &code) == 0) return kNoExitCode;
    // The unsigned code keeps its bits: 0xFFFFFFFF comes out as -1.
    return static_cast<int>(code);
}

} // namespace

// Owns the process handle and the caller's ends of the three pipes until ~ChildProcess closes
// them; closeInput() may close `input` earlier. The open process handle also keeps the system from
// giving `id` to another process.
struct ChildProcess::State {
    HANDLE process = nullptr;
    std::int32_t id = 0;
    // Set once wait() has finished; from then on `exitCode` is final and kill() does nothing.
    bool reaped = false;
    // Set only when the termination succeeded, so that wait() does not report the code passed to
    // TerminateProcess as the program's own.
    bool killed = false;
    int exitCode = kNoExitCode;
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE errors = nullptr;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string &program, const std::vector<std::string> &arguments,
                                                  const EnvironmentChanges &environment, std::string *error) {
    Pipe input, output, errors;
    // If a later pipe fails, the destructors of the three Pipes close those already open.
    if (!input.open(true) || !output.open(false) || !errors.open(false)) {
        if (error != nullptr) *error = lastErrorText("cannot create a pipe");
        return nullptr;
    }
    PROCESS_INFORMATION process{};
    std::string reason;
    if (!spawn(program, arguments, environment, input.read, output.write, errors.write, process, reason)) {
        if (error != nullptr) *error = reason;
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->process = process.hProcess;
    state->id = static_cast<std::int32_t>(process.dwProcessId);
    // Swapping leaves null in the Pipes, whose destructors then close the child's ends on return.
    // Were the write ends of output and errors kept open here, reading would never meet the end of
    // the pipe.
    std::swap(state->input, input.write);
    std::swap(state->output, output.read);
    std::swap(state->errors, errors.read);
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

// Dropping the object ends a child that was not waited for. kill() needs the process handle, so
// that is closed after it.
ChildProcess::~ChildProcess() {
    if (!state_->reaped) kill();
    closeHandle(state_->input);
    closeHandle(state_->output);
    closeHandle(state_->errors);
    closeHandle(state_->process);
}

std::int32_t ChildProcess::id() const { return state_->id; }

// WriteFile waits while the pipe is full, so a long text gets through only as the child reads. On
// false, part of the text may already have been written.
bool ChildProcess::writeInput(const std::string &text) {
    if (state_->input == nullptr) return false;
    std::size_t written = 0;
    while (written < text.size()) {
        DWORD count = 0;
        // Sent in pieces of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 65536));
        if (::WriteFile(state_->input, text.data() + written, chunk, &count, nullptr) == 0 || count == 0) return false;
        written += count;
    }
    return true;
}

// The child meets the end of its input after reading what is still in the pipe. Later calls of
// writeInput() answer false.
void ChildProcess::closeInput() { closeHandle(state_->input); }

// Output and errors are separate pipes, so a caller that drains just one can leave the child
// blocked on the other once that is full.
bool ChildProcess::readOutput(std::string &into, int timeoutMs) {
    return readAvailable(state_->output, into, timeoutMs);
}

bool ChildProcess::readErrors(std::string &into, int timeoutMs) {
    return readAvailable(state_->errors, into, timeoutMs);
}

// Waits without a limit and reads no pipe meanwhile: a child with much to say must be drained
// first. Later calls return the stored code.
int ChildProcess::wait() {
    if (!state_->reaped) {
        const int code = waitFor(state_->process);
        state_->exitCode = state_->killed ? kNoExitCode : code;
        state_->reaped = true;
    }
    return state_->exitCode;
}

void ChildProcess::kill() {
    if (state_->reaped) return;
    // Terminating fails for a process that has already ended; `killed` then stays false and wait()
    // yields the real exit code. The wait follows in either case.
    if (::TerminateProcess(state_->process, 1) != 0) state_->killed = true;
    wait();
}

// Runs the program to its end with output and errors merged into one pipe. When it cannot be
// started, `output` receives the reason instead.
int runProgram(const std::string &program, const std::vector<std::string> &arguments,
               const EnvironmentChanges &environment, std::string *output) {
    Pipe pipe;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // The child reads from NUL and meets the end of its input at once, rather than sharing the
    // caller's input. The handle must be inheritable to go on spawn's list.
    HANDLE nothing = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nothing == INVALID_HANDLE_VALUE || !pipe.open(false)) {
        if (output != nullptr) *output = lastErrorText("cannot create a pipe");
        closeHandle(nothing);
        return kNoExitCode;
    }
    PROCESS_INFORMATION process{};
    std::string reason;
    const bool started = spawn(program, arguments, environment, nothing, pipe.write, pipe.write, process, reason);
    closeHandle(nothing);
    // Has to happen before the read loop: while this process held a write end itself, the pipe
    // would never end.
    closeHandle(pipe.write);
    if (!started) {
        if (output != nullptr) *output = reason;
        return kNoExitCode;
    }
    std::string text;
    // Read before waiting, because a child that fills the pipe would block and never exit. With -1
    // the loop stops only at the pipe's end or an error, and a process started by the child may
    // hold the pipe open longer. It drains even when `output` is null.
    while (readAvailable(pipe.read, text, -1)) {
    }
    if (output != nullptr) *output = std::move(text);
    const int code = waitFor(process.hProcess);
    ::CloseHandle(process.hProcess);
    return code;
}

} // namespace platform
