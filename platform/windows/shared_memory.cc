#include "platform/shared_memory.h"

#include <windows.h>

namespace platform {
namespace {

// Names live in the session's namespace, as the suite's own blocks always have.
bool validName(const std::string &name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.size() < 250;
}

// A view's size is the section's, rounded to pages; the block's own size is what it was
// created with, which Windows does not tell. A block smaller than asked for shows as a view
// smaller than `size`.
std::size_t viewSize(void *view) {
    MEMORY_BASIC_INFORMATION info{};
    return ::VirtualQuery(view, &info, sizeof info) == sizeof info ? info.RegionSize : 0;
}

} // namespace

SharedMemory::SharedMemory(void *data, std::size_t size, int handle) : data_(data), size_(size), handle_(handle) {}

SharedMemory::~SharedMemory() {
    if (data_ != nullptr) ::UnmapViewOfFile(data_);
    if (handle_ != 0) ::CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle_)));
}

std::unique_ptr<SharedMemory> SharedMemory::createOrOpen(const std::string &name, std::size_t size, bool &created) {
    created = false;
    if (!validName(name) || size == 0) return nullptr;
    const unsigned long long size64 = size;
    // The system creates and sizes a mapping in one step: an opener never sees it unsized.
    HANDLE mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                          static_cast<DWORD>(size64 >> 32), static_cast<DWORD>(size64), name.c_str());
    if (mapping == nullptr) return nullptr;
    created = ::GetLastError() != ERROR_ALREADY_EXISTS;
    void *data = ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (data == nullptr || viewSize(data) < size) {
        if (data != nullptr) ::UnmapViewOfFile(data);
        ::CloseHandle(mapping);
        created = false;
        return nullptr;
    }
    // Handles are small multiples of four; the class keeps them as an int on every platform.
    const int handle = static_cast<int>(reinterpret_cast<std::intptr_t>(mapping));
    return std::unique_ptr<SharedMemory>(new SharedMemory(data, size, handle));
}

// A mapping goes away with its last handle: there is no name to remove. Later callers create
// a new block once every user has closed the old one.
bool SharedMemory::unlink(const std::string &name) { return validName(name); }

} // namespace platform
