// Named shared memory, visible to every process of the machine under one name.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class SharedMemory {
public:
    // Creates the block `name` of `size` bytes (zero-filled), or opens it when another user
    // already created it; `created` tells which. A block that is still being sized by its
    // creator is waited for (up to about 2 s). Returns null on failure: an invalid name (empty
    // or with '/'), size 0, an existing block smaller than `size`, or a system error. Any thread.
    static std::unique_ptr<SharedMemory> createOrOpen(const std::string &name, std::size_t size, bool &created);
    // Removes the name: users that hold the block keep it, later createOrOpen calls create a
    // new one. The caller decides when it was the last user.
    static bool unlink(const std::string &name);

    ~SharedMemory(); // unmaps the view and closes the handle
    SharedMemory(const SharedMemory &) = delete;
    SharedMemory &operator=(const SharedMemory &) = delete;

    void *data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    SharedMemory(void *data, std::size_t size, int handle);
    void *data_;
    std::size_t size_;
    int handle_;
};

} // namespace platform
