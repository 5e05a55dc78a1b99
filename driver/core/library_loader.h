// The controller maker's communication library (VektDll.Dll with VektUsr.Dll): choosing its
// directory, loading, checking and initialising it, unloading it, and looking its functions
// up. Every library function is looked up by name at each use; only TmxMessage is kept, as the
// context's statusText (channel_connection.h).
//
// Threads: loading, Initialize and Shutdown on the host thread (cold start and end); functions
// are looked up on any thread (host or modem).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/core/driver_context.h"
#include "platform/library.h"

namespace kdx {

inline constexpr char kVektDllFileName[] = "VektDll.Dll";
inline constexpr char kVektUsrFileName[] = "VektUsr.Dll";
// The programming suite's registry entry that names the library's directory.
inline constexpr char kSuiteRegistryBase[] = "Software\\KELO-Marten\\QW7";
inline constexpr char kSuiteRegistryKey14[] = "\\1.4\\Global";
inline constexpr char kSuiteRegistryKey13[] = "\\1.3\\Global";
inline constexpr char kSuiteDirectoryValue[] = "AppsDir";

// Library versions pack major * 1000000 + minor * 1000 + patch.
struct LibraryVersion {
    int major, minor, patch;
};
LibraryVersion splitVersion(std::int32_t packed);
// The rule the driver holds the library to: minor 3 with patch 100 or more, or any minor
// above 3; the major number is not examined.
bool isAcceptedVersion(const LibraryVersion &version);

// Fills `destination` with the suite's library directory from the registry (1.4 before 1.3);
// empty when neither entry exists.
void FindLibraryDirectory(DriverContext &context, char *destination, std::size_t capacity);
// Loads `fileName` from `directory`, or by name alone through the system's search when the
// directory is empty.
platform::LibraryHandle LoadLibraryFrom(const char *directory, const char *fileName);
// The path LoadLibraryFrom loads: the directory in this platform's form (a Windows-style '\'
// is a separator), one separator, the file name; a directory that ends in a separator gets no
// second one. The bare file name for an empty directory.
std::string libraryPath(const char *directory, const char *fileName);

// Loads, checks and initialises the library, logging each step; false (with the reason
// logged) when it is not ready. The current directory is the library's during the loading and
// is the caller's again afterwards, whatever the outcome; a failed Initialize leaves nothing
// loaded.
bool Initialize(DriverContext &context, const char *configuredDirectory);
// Disconnects the defined and connected channels and unloads the library, logging each step.
void Shutdown(DriverContext &context);

// A library function by name, looked up now in VektDll.Dll; null when absent or not loaded.
// The look-up searches the library's export table (the loader's search only for what the table
// does not answer plainly), and the system's search alone when the table is not the module's.
template <typename Function>
Function libraryFunction(const DriverContext &context, const char *name) {
    if (context.vektDllSymbols.library == context.vektDllModule) {
        return platform::findFunction<Function>(context.vektDllSymbols, name);
    }
    return platform::findFunction<Function>(context.vektDllModule, name);
}

// The line a look-up writes when the function is missing:
// "KDXLMR%02d: <operation>() Failed to get <shown> address" followed by `end`. `shown` is the
// function as the line spells it, by default its name and "()".
struct MissingFunctionLine {
    const char *operation;
    const char *shown = nullptr;
    const char *end = " ";
};
void logMissingFunction(const DriverContext &context, const char *name, const MissingFunctionLine &line);

// The same look-up, logging `line` when the function is missing.
template <typename Function>
Function libraryFunction(const DriverContext &context, const char *name, const MissingFunctionLine &line) {
    const Function function = libraryFunction<Function>(context, name);
    if (function == nullptr) {
        logMissingFunction(context, name, line);
    }
    return function;
}

} // namespace kdx
