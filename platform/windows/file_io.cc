/*
 * Reads whole files up to a size limit and replaces files by writing a temporary one and moving it
 * over the target. Replacement works on the absolute name, so the temporary file lies in the
 * target's own directory. The helpers report failure through the thread's last error, which
 * replaceFile must pick up before a further system call changes it.
 */
#include "platform/windows/file_io.h"

#include <atomic>
#include <windows.h>

#include "platform/path.h"

namespace platform::windows {
namespace {

// Works upwards first: the parent is created by recursion, then the directory itself. An empty
// name counts as present, which ends the recursion for relative paths.
bool makeDirectories(const std::string &directory) {
    if (directory.empty()) return true;
    const DWORD attributes = ::GetFileAttributesA(directory.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
        ::SetLastError(ERROR_DIRECTORY);
        return false;
    }
    const std::string parent = directoryOf(directory);
    // A drive's root ("C:") or a share has no parent to create.
    if (!parent.empty() && parent != directory && parent.back() != ':' && !makeDirectories(parent)) return false;
    // Somebody else may create the directory between the check above and this call, so an existing
    // one counts as success.
    return ::CreateDirectoryA(directory.c_str(), nullptr) != 0 || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::atomic<unsigned> g_temporaryCounter{0};

bool writeAll(HANDLE file, const std::string &content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const std::size_t left = content.size() - done;
        // WriteFile takes a 32-bit count, so larger content goes in pieces of at most 1 GiB.
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (::WriteFile(file, content.data() + done, chunk, &written, nullptr) == 0) return false;
        done += written;
    }
    return true;
}

} // namespace

ReadResult readWholeFile(const std::string &path, std::string &content, std::size_t limit) {
    content.clear();
    // Sharing everything, deletion included, lets replaceFile move a new file into place while
    // this one is being read.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                              : ReadResult::Failed;
    }
    LARGE_INTEGER size{};
    // Pipes and devices are refused: they have no size to check and might block.
    if (::GetFileType(file) != FILE_TYPE_DISK || ::GetFileSizeEx(file, &size) == 0 || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > limit) {
        ::CloseHandle(file);
        return ReadResult::Failed;
    }
    content.reserve(static_cast<std::size_t>(size.QuadPart));
    char chunk[16384];
    for (;;) {
        DWORD read = 0;
        if (::ReadFile(file, chunk, sizeof chunk, &read, nullptr) == 0) {
            ::CloseHandle(file);
            content.clear();
            return ReadResult::Failed;
        }
        if (read == 0) break;
        // The file can grow after its size was taken, so the limit is checked again on the bytes
        // really read. A failed read leaves `content` empty, never partly filled.
        if (content.size() + read > limit) {
            ::CloseHandle(file);
            content.clear();
            return ReadResult::Failed;
        }
        content.append(chunk, read);
    }
    ::CloseHandle(file);
    return ReadResult::Ok;
}

bool replaceFile(const std::string &path, const std::string &content, bool createDirectories, unsigned long *error) {
    auto fail = [error](DWORD code) {
        if (error != nullptr) *error = code;
        return false;
    };
    const std::string target = absolutePath(path);
    if (createDirectories && !makeDirectories(directoryOf(target))) return fail(::GetLastError());
    const DWORD attributes = ::GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return fail(ERROR_DIRECTORY);
    }
    std::string name;
    HANDLE file = INVALID_HANDLE_VALUE;
    // The name joins process id and counter, as in "a.txt.tmp1234.0". CREATE_NEW refuses a name
    // already in use, such as a leftover of an earlier process with the same id, and the next
    // counter value is tried. Other errors end the attempt at once.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        name = target + ".tmp" + std::to_string(::GetCurrentProcessId()) + "." +
               std::to_string(g_temporaryCounter.fetch_add(1));
        file = ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return fail(::GetLastError());
    }
    if (file == INVALID_HANDLE_VALUE) return fail(::GetLastError());
    bool ok = writeAll(file, content);
    // Saved before CloseHandle can replace it. The close stands first in the next expression so
    // that it also happens after a failed write.
    DWORD code = ok ? 0 : ::GetLastError();
    ok = ::CloseHandle(file) != 0 && ok;
    // A reader that has the file open at this moment makes the replacement fail for a while
    // (Wine, and Windows for readers that do not share deletion): it is tried again, bounded.
    for (int attempt = 0; ok && attempt < 200; ++attempt) {
        if (::MoveFileExA(name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
            return true;
        }
        const DWORD error = ::GetLastError();
        // Only these two errors can pass when a reader closes the file. With 200 attempts 5 ms
        // apart the wait is about a second or somewhat more.
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
        ::Sleep(5);
    }
    // A code of 0 means the content was written and the close or the move failed. It is fetched
    // before DeleteFileA removes the temporary file and possibly changes the error.
    if (code == 0) code = ::GetLastError();
    ::DeleteFileA(name.c_str());
    return fail(code);
}

std::string absolutePath(const std::string &path) {
    const std::string native = nativePath(path);
    char local[MAX_PATH];
    DWORD length = ::GetFullPathNameA(native.c_str(), sizeof local, local, nullptr);
    if (length == 0) return native;
    // On success the length excludes the terminator; when the buffer is too small it is the size
    // needed, terminator included. Hence "less than" means it fitted.
    if (length < sizeof local) return std::string(local, length);
    std::string buffer(length, '\0');
    length = ::GetFullPathNameA(native.c_str(), length, buffer.data(), nullptr);
    // The current directory may change between the two calls and make the name longer; the path is
    // then returned unresolved.
    if (length == 0 || length >= buffer.size()) return native;
    buffer.resize(length);
    return buffer;
}

std::string errorText(unsigned long code) {
    char *text = nullptr;
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string result = length != 0 && text != nullptr ? std::string(text, length) : std::string();
    if (text != nullptr) ::LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    if (result.empty()) result = "error " + std::to_string(code);
    return result;
}

} // namespace platform::windows
