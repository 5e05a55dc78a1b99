// Loading shared libraries by path or by bare name, and symbol lookup.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using LibraryHandle = void *;

// How the file name of a loadable module (a plug-in) ends on this platform.
#if defined(_WIN32)
inline constexpr const char *kModuleSuffix = ".dll";
#else
inline constexpr const char *kModuleSuffix = ".so";
#endif

// Loads a library: a name with a separator is a path, a bare name goes through the system's
// search order (and matches an already loaded library of that name). Every library that the
// load newly maps into the process (the library and the dependencies it brings in, these
// first) and that exports `PlatformLibraryAttach` (int(void)) of its own has that entry called
// once; a zero answer unloads everything again and the load fails, as a refusing
// process-attach does on Windows. lastLoadError() then reads "library refused to load: " and
// the name given, followed by " (its dependency <path> refused)" when a dependency refused.
// A library that stays mapped after refusing is asked again at its next load. Loads through
// this function are serialised within each module that links this layer (an attach entry may
// itself load libraries). Returns nullptr on failure (see lastLoadError()). Any thread.
LibraryHandle loadLibrary(const std::string &pathOrName);

// A further reference to a library that is already loaded (a path, or a bare name matched as
// loadLibrary matches it), without loading anything or calling an attach entry; null when none
// is loaded. Release it with freeLibrary. Any thread.
LibraryHandle findLoadedLibrary(const std::string &pathOrName);

// Whether findLoadedLibrary finds the library (the reference is dropped again). Any thread.
bool isLibraryLoaded(const std::string &pathOrName);

// Releases one reference taken by loadLibrary. Returns false when the system refused.
bool freeLibrary(LibraryHandle library);

// Looks an exported function or object up by name; nullptr when absent or library is null.
void *findSymbol(LibraryHandle library, const char *name);

template <typename Function>
Function findFunction(LibraryHandle library, const char *name) {
    return reinterpret_cast<Function>(findSymbol(library, name));
}

// A loaded library's own export table, for callers that look names up at every use: the same
// answers as findSymbol on `library`, from a search of the library's table by the name's hash
// instead of the system loader's general one. Its fields point into the library's image and are
// this platform's business; they are null when the table is not of a form read here (then
// every look-up is findSymbol's). Valid while the library stays loaded.
struct SymbolTable {
    LibraryHandle library = nullptr;
    std::uintptr_t base = 0;
    const void *symbols = nullptr;
    const char *names = nullptr;
    const std::uint16_t *versions = nullptr;
    const std::uint32_t *hash = nullptr;
};

// The table of a library loaded by loadLibrary (null: an empty table). Any thread.
SymbolTable symbolTableOf(LibraryHandle library);

// findSymbol(table.library, name), answered from the table when the name is the library's own
// definition of a plain function or object, else by findSymbol (a dependency's export, a
// versioned or indirect symbol, a name not there). Any thread.
void *findSymbol(const SymbolTable &table, const char *name);

template <typename Function>
Function findFunction(const SymbolTable &table, const char *name) {
    return reinterpret_cast<Function>(findSymbol(table, name));
}

// The text of the last failure of loadLibrary on this thread (empty when none).
std::string lastLoadError();

// Keeps the loaded library that contains `address` (and so what it depends on) mapped until
// the process ends, whatever later frees ask for: for libraries that cannot be unloaded
// cleanly. False when no loaded library contains the address. Any thread.
bool pinLibraryContaining(const void *address);

// The full file name of the module (executable or shared library) that contains `address`,
// made absolute with symbolic links resolved when possible; empty when unknown.
std::string modulePath(const void *address);

} // namespace platform

// The attach entry a library may export to accept (non-zero) or refuse (0) being loaded.
extern "C" typedef int (*PlatformLibraryAttachFunction)(void);
