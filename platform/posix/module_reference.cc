// POSIX: a module's unload may wait for its threads (nothing like the Windows loader's lock
// stands in the way), so a thread holds nothing and ends by returning.
#include "platform/module_reference.h"

namespace platform {

bool threadsHoldTheirModule() { return false; }

ModuleReference ModuleReference::take(const void *) { return ModuleReference(); }

void ModuleReference::release() { module_ = nullptr; }

void ModuleReference::leaveThread() && {}

} // namespace platform
