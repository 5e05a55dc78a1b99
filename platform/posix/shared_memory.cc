#include "platform/shared_memory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

// How long an opener waits for the creator to size the block.
constexpr int kSizeWaitSteps = 400;
constexpr long kSizeWaitStepNs = 5L * 1000 * 1000;

std::string objectName(const std::string &name) { return "/" + name; }

bool validName(const std::string &name) {
    return !name.empty() && name.find('/') == std::string::npos && name.size() < 250;
}

} // namespace

SharedMemory::SharedMemory(void *data, std::size_t size, int handle) : data_(data), size_(size), handle_(handle) {}

SharedMemory::~SharedMemory() {
    if (data_ != nullptr) ::munmap(data_, size_);
    if (handle_ >= 0) ::close(handle_);
}

std::unique_ptr<SharedMemory> SharedMemory::createOrOpen(const std::string &name, std::size_t size, bool &created) {
    created = false;
    if (!validName(name) || size == 0 || static_cast<std::size_t>(static_cast<off_t>(size)) != size) {
        return nullptr;
    }
    const std::string path = objectName(name);
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = ::shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
                ::close(fd);
                ::shm_unlink(path.c_str());
                return nullptr;
            }
            created = true;
            break;
        }
        if (errno != EEXIST) {
            return nullptr;
        }
        fd = ::shm_open(path.c_str(), O_RDWR, 0666);
        if (fd < 0 && errno != ENOENT) {
            return nullptr;
        }
        // ENOENT: the creator removed it between the two calls; try creating again.
    }
    if (fd < 0) {
        return nullptr;
    }
    if (!created) {
        // The creator sizes the block right after creating it; wait for that, bounded.
        struct stat info {};
        int step = 0;
        for (;;) {
            if (::fstat(fd, &info) != 0) {
                ::close(fd);
                return nullptr;
            }
            if (static_cast<std::size_t>(info.st_size) >= size) break;
            // ftruncate sets the size in one step: a non-zero smaller block is another one.
            if (info.st_size != 0) {
                ::close(fd);
                return nullptr;
            }
            if (++step > kSizeWaitSteps) {
                ::close(fd);
                return nullptr;
            }
            timespec pause{0, kSizeWaitStepNs};
            ::nanosleep(&pause, nullptr);
        }
    }
    void *data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SharedMemory>(new SharedMemory(data, size, fd));
}

bool SharedMemory::unlink(const std::string &name) {
    return validName(name) && ::shm_unlink(objectName(name).c_str()) == 0;
}

} // namespace platform
