// The portable part of ModuleReference: ownership moves; taking, releasing and leaving are the
// OS's (posix/, windows/).
#include "platform/module_reference.h"

#include <utility>

namespace platform {

ModuleReference::~ModuleReference() { release(); }

ModuleReference::ModuleReference(ModuleReference &&other) noexcept
    : module_(std::exchange(other.module_, nullptr)), error_(std::exchange(other.error_, 0)) {}

ModuleReference &ModuleReference::operator=(ModuleReference &&other) noexcept {
    if (this != &other) {
        release();
        module_ = std::exchange(other.module_, nullptr);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

} // namespace platform
