#include "platform/library.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

namespace platform {
namespace {

thread_local std::string t_lastLoadError;

bool endsWithSeparator(const std::string &text) {
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

std::string dlErrorText(const char *fallback) {
    const char *text = ::dlerror();
    return text != nullptr ? std::string(text) : std::string(fallback);
}

} // namespace

std::string joinPath(const std::string &directory, const std::string &fileName) {
    if (directory.empty()) {
        return fileName;
    }
    if (endsWithSeparator(directory)) {
        return directory + fileName;
    }
    return directory + kPathSeparator + fileName;
}

LibraryHandle loadLibrary(const std::string &pathOrName) {
    t_lastLoadError.clear();
    if (pathOrName.empty()) {
        t_lastLoadError = "empty library name";
        return nullptr;
    }
    // Whether the library is mapped already decides whether its attach entry runs: only a new
    // mapping attaches, as on Windows. The probe's extra reference is dropped at once.
    bool alreadyMapped = false;
    if (void *probe = ::dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        alreadyMapped = true;
        ::dlclose(probe);
    }
    ::dlerror();
    void *handle = ::dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        t_lastLoadError = dlErrorText("cannot load library");
        return nullptr;
    }
    if (!alreadyMapped) {
        // dlsym on the handle searches the library and its dependencies; only the library's
        // own attach entry counts, so the symbol's module is checked.
        void *entry = ::dlsym(handle, "PlatformLibraryAttach");
        Dl_info info{};
        void *own = nullptr;
        if (entry != nullptr && ::dladdr(entry, &info) != 0) {
            own = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
        }
        const bool ownEntry = own != nullptr && own == handle;
        if (own != nullptr) {
            ::dlclose(own);
        }
        if (ownEntry) {
            auto attach = reinterpret_cast<PlatformLibraryAttachFunction>(entry);
            if (attach() == 0) {
                ::dlclose(handle);
                t_lastLoadError = "library refused to load: " + pathOrName;
                return nullptr;
            }
        }
    }
    return handle;
}

bool freeLibrary(LibraryHandle library) {
    return library != nullptr && ::dlclose(library) == 0;
}

void *findSymbol(LibraryHandle library, const char *name) {
    if (library == nullptr || name == nullptr) {
        return nullptr;
    }
    return ::dlsym(library, name);
}

std::string lastLoadError() { return t_lastLoadError; }

std::string modulePath(const void *address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0') {
        return {};
    }
    // The main program's entry reads as its invocation name, which may be relative to a
    // directory left long ago; /proc knows its real file.
    std::string name = info.dli_fname;
    Dl_info mainInfo{};
    const void *mainHeaders = reinterpret_cast<const void *>(::getauxval(AT_PHDR));
    if (mainHeaders != nullptr && ::dladdr(mainHeaders, &mainInfo) != 0 && mainInfo.dli_fbase == info.dli_fbase) {
        char self[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (length > 0) {
            self[length] = '\0';
            return std::string(self);
        }
    }
    if (char *resolved = ::realpath(name.c_str(), nullptr)) {
        name = resolved;
        std::free(resolved);
    }
    return name;
}

std::string directoryOf(const std::string &path) {
    const std::size_t last = path.find_last_of("/\\");
    if (last == std::string::npos) {
        return {};
    }
    if (last == 0) {
        return path.substr(0, 1); // the root keeps its separator
    }
    return path.substr(0, last);
}

} // namespace platform
