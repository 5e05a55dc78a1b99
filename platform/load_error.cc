#include "platform/load_error.h"

#include "platform/library.h"
#include "platform/text.h"

namespace platform {
namespace {

// A plain array: a thread_local with a destructor would run code of this module at every
// thread's end, and on POSIX keep every library that links this layer mapped until the thread
// that loaded something exits.
thread_local char t_lastLoadError[512];

} // namespace

namespace load_error {

bool begin(const std::string &pathOrName) {
    t_lastLoadError[0] = '\0';
    if (!pathOrName.empty()) return true;
    set("empty library name");
    return false;
}

void set(const std::string &text) { copyBounded(t_lastLoadError, sizeof t_lastLoadError, text); }

void refused(const std::string &pathOrName) { set("library refused to load: " + pathOrName); }

std::string text() { return std::string(t_lastLoadError); }

} // namespace load_error

std::string lastLoadError() { return load_error::text(); }

} // namespace platform
