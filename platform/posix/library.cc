#include "platform/library.h"

#include "platform/load_error.h"
#include "platform/text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <mutex>
#include <set>
#include <sys/auxv.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Function-local, so that a static initialiser of another file in the same module may load.
std::recursive_mutex &loadMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
// Libraries that refused to attach but stayed mapped. Guarded by loadMutex().
std::set<const link_map *> &refusedLibraries() {
    static std::set<const link_map *> refused;
    return refused;
}

const link_map *linkMapOf(void *handle) {
    link_map *map = nullptr;
    return ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

// The libraries of the process's default namespace, in load order.
std::vector<const link_map *> mappedLibraries() {
    std::vector<const link_map *> maps;
    void *self = ::dlopen(nullptr, RTLD_NOW);
    if (self == nullptr) return maps;
    for (const link_map *map = linkMapOf(self); map != nullptr; map = map->l_next) maps.push_back(map);
    ::dlclose(self);
    return maps;
}

bool isMapped(const link_map *wanted) {
    const std::vector<const link_map *> maps = mappedLibraries();
    return std::find(maps.begin(), maps.end(), wanted) != maps.end();
}

void pruneRefused() {
    const std::vector<const link_map *> maps = mappedLibraries();
    std::erase_if(refusedLibraries(),
                  [&](const link_map *map) { return std::find(maps.begin(), maps.end(), map) == maps.end(); });
}

// The library's own PlatformLibraryAttach: a lookup through its handle also searches its
// dependencies, whose entries are theirs to answer.
PlatformLibraryAttachFunction ownAttachEntry(const link_map *map) {
    if (map->l_name == nullptr || map->l_name[0] == '\0') return nullptr; // the main program
    void *handle = ::dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    void *entry = ::dlsym(handle, "PlatformLibraryAttach");
    Dl_info info{};
    link_map *owner = nullptr;
    const bool own = entry != nullptr &&
                     ::dladdr1(entry, &info, reinterpret_cast<void **>(&owner), RTLD_DL_LINKMAP) != 0 && owner == map;
    ::dlclose(handle);
    return own ? reinterpret_cast<PlatformLibraryAttachFunction>(entry) : nullptr;
}

std::string dlErrorText(const char *fallback) {
    const char *text = ::dlerror();
    return text != nullptr ? std::string(text) : std::string(fallback);
}

} // namespace

LibraryHandle loadLibrary(const std::string &pathOrName) {
    if (!load_error::begin(pathOrName)) return nullptr;
    // One load at a time, so that "newly mapped" is this load's doing and two threads loading
    // the same library never both attach it. Recursive: an attach entry may load libraries.
    std::lock_guard<std::recursive_mutex> lock(loadMutex());
    pruneRefused();

    // A library that is mapped already is attached already (unless it refused and could not be
    // unmapped). The probe's extra reference is dropped at once.
    const link_map *probed = nullptr;
    if (void *probe = ::dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        probed = linkMapOf(probe);
        ::dlclose(probe);
    }
    const bool reattach = probed != nullptr && refusedLibraries().count(probed) != 0;
    const std::vector<const link_map *> before =
        probed != nullptr ? std::vector<const link_map *>{} : mappedLibraries();

    ::dlerror();
    void *handle = ::dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        load_error::set(dlErrorText("cannot load library"));
        return nullptr;
    }

    // Every library this load mapped, dependencies before the libraries that need them (the
    // link map lists them in load order, the requested library first).
    std::vector<const link_map *> fresh;
    if (reattach) {
        fresh.push_back(probed);
    } else if (probed == nullptr) {
        for (const link_map *map : mappedLibraries()) {
            if (std::find(before.begin(), before.end(), map) == before.end()) fresh.push_back(map);
        }
        std::reverse(fresh.begin(), fresh.end());
    }
    const link_map *own = linkMapOf(handle);
    for (const link_map *map : fresh) {
        PlatformLibraryAttachFunction attach = ownAttachEntry(map);
        if (attach == nullptr || attach() != 0) {
            refusedLibraries().erase(map);
            continue;
        }
        const std::string refuser = map->l_name != nullptr ? map->l_name : "";
        ::dlclose(handle);
        // A library that cannot be unmapped (glibc keeps some) must attach again next time.
        if (isMapped(map)) refusedLibraries().insert(map);
        load_error::refused(pathOrName);
        if (map != own) load_error::set(load_error::text() + " (its dependency " + refuser + " refused)");
        return nullptr;
    }
    return handle;
}

LibraryHandle findLoadedLibrary(const std::string &pathOrName) {
    if (pathOrName.empty()) return nullptr;
    return ::dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

bool isLibraryLoaded(const std::string &pathOrName) {
    LibraryHandle library = findLoadedLibrary(pathOrName);
    if (library == nullptr) return false;
    ::dlclose(library);
    return true;
}

bool freeLibrary(LibraryHandle library) { return library != nullptr && ::dlclose(library) == 0; }

void *findSymbol(LibraryHandle library, const char *name) {
    if (library == nullptr || name == nullptr) {
        return nullptr;
    }
    return ::dlsym(library, name);
}

SymbolTable symbolTableOf(LibraryHandle library) {
    SymbolTable table;
    table.library = library;
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
    // Where a symbol's address is its image base plus its value (no function descriptors).
    const link_map *map = library != nullptr ? linkMapOf(library) : nullptr;
    if (map == nullptr || map->l_ld == nullptr) {
        return table;
    }
    // The loader relocates these entries in place unless the dynamic section is read-only.
    const auto address = [map](ElfW(Addr) value) { return value < map->l_addr ? value + map->l_addr : value; };
    const ElfW(Sym) *symbols = nullptr;
    const char *names = nullptr;
    const std::uint16_t *versions = nullptr;
    const std::uint32_t *hash = nullptr;
    for (const ElfW(Dyn) *entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym) *>(address(entry->d_un.d_ptr)); break;
        case DT_STRTAB: names = reinterpret_cast<const char *>(address(entry->d_un.d_ptr)); break;
        case DT_VERSYM: versions = reinterpret_cast<const std::uint16_t *>(address(entry->d_un.d_ptr)); break;
        case DT_GNU_HASH: hash = reinterpret_cast<const std::uint32_t *>(address(entry->d_un.d_ptr)); break;
        default: break;
        }
    }
    if (symbols == nullptr || names == nullptr || hash == nullptr || hash[0] == 0 || hash[2] == 0) {
        return table;
    }
    table.base = map->l_addr;
    table.symbols = symbols;
    table.names = names;
    table.versions = versions;
    table.hash = hash;
#endif
    return table;
}

void *findSymbol(const SymbolTable &table, const char *name) {
    if (table.hash == nullptr || name == nullptr) {
        return findSymbol(table.library, name);
    }
    // The GNU hash table: bucket count, first hashed symbol, Bloom filter words and shift, the
    // filter, the buckets, then one hash per hashed symbol (bit 0 set on a chain's last).
    const std::uint32_t bucketCount = table.hash[0];
    const std::uint32_t firstHashed = table.hash[1];
    const std::uint32_t bloomWords = table.hash[2];
    const std::uint32_t bloomShift = table.hash[3];
    const auto *bloom = reinterpret_cast<const ElfW(Addr) *>(table.hash + 4);
    const auto *buckets = reinterpret_cast<const std::uint32_t *>(bloom + bloomWords);
    const std::uint32_t *chain = buckets + bucketCount;

    std::uint32_t hash = 5381;
    for (const char *c = name; *c != '\0'; ++c) {
        hash = hash * 33 + static_cast<unsigned char>(*c);
    }
    constexpr std::uint32_t kWordBits = sizeof(ElfW(Addr)) * 8;
    const ElfW(Addr) word = bloom[hash / kWordBits % bloomWords];
    const ElfW(Addr) mask =
        (ElfW(Addr){1} << (hash % kWordBits)) | (ElfW(Addr){1} << ((hash >> bloomShift) % kWordBits));
    if ((word & mask) != mask) {
        return findSymbol(table.library, name); // not the library's own
    }
    std::uint32_t index = buckets[hash % bucketCount];
    if (index < firstHashed) {
        return findSymbol(table.library, name);
    }
    const auto *symbols = static_cast<const ElfW(Sym) *>(table.symbols);
    for (;; ++index) {
        const std::uint32_t entryHash = chain[index - firstHashed];
        if ((entryHash | 1u) == (hash | 1u) && std::strcmp(table.names + symbols[index].st_name, name) == 0) {
            const ElfW(Sym) &symbol = symbols[index];
            const unsigned type = ELF64_ST_TYPE(symbol.st_info);
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            const std::uint16_t version = table.versions != nullptr ? table.versions[index] : 0;
            // Only the plain case is answered here: a defined, unversioned, global or weak
            // function or object. Everything else is the system loader's to decide.
            const bool plain = symbol.st_shndx != SHN_UNDEF && symbol.st_shndx != SHN_ABS && symbol.st_value != 0 &&
                               (type == STT_FUNC || type == STT_OBJECT || type == STT_NOTYPE) &&
                               (binding == STB_GLOBAL || binding == STB_WEAK) && (version & 0x7FFFu) <= 1 &&
                               (version & 0x8000u) == 0;
            if (!plain) {
                break;
            }
            return reinterpret_cast<void *>(table.base + symbol.st_value);
        }
        if ((entryHash & 1u) != 0) {
            break;
        }
    }
    return findSymbol(table.library, name);
}

bool pinLibraryContaining(const void *address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return false;
    void *handle = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (handle == nullptr) return false;
    ::dlclose(handle); // the flag stays with the library; the extra reference goes
    return true;
}

std::string modulePath(const void *address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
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

} // namespace platform
