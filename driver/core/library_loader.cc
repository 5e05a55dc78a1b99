/*
 * Brings the controller library into a driver context and takes it out again. Initialize settles
 * on a directory, configured or found in the registry, loads both modules, checks the version and
 * opens the library's interface; Shutdown closes the interface and frees the modules. The two meet
 * in the context: the module handles, the symbol table and the status function are filled by the
 * first, read by the look-ups in between and cleared by the second. A failed Initialize clears
 * them itself, so Shutdown is needed only after a successful one.
 */
#include "driver/core/library_loader.h"

#include <string>

#include "driver/core/channel_connection.h"
#include "driver/core/kernel.h"
#include "driver/core/registry_key.h"
#include "platform/filesystem.h"
#include "platform/path.h"
#include "platform/text.h"
#include "tmx.h"

namespace kdx {
namespace {

using kernel::kLevelNormal;
using kernel::log;

// Undoes a partial load unless told the library is ready: a module left loaded by a failed
// start would be found again by name at the next one, whatever its version.
class PartialLoad {
public:
    explicit PartialLoad(DriverContext &context) : context_(context) {}
    // Runs on each return from Initialize. Both handles end up null after a failure, which is how
    // releaseContext in lifecycle.cc knows that it must not call Shutdown as well.
    ~PartialLoad() {
        if (ready_) {
            return;
        }
        if (interfaceOpen_) {
            // The exit function lives in VektDll, so it has to run before the module is freed.
            // This look-up takes no line to log, so a missing function is passed over silently.
            if (auto exitInterface = libraryFunction<TmxExitInterfaceFunction>(context_, "TmxExitInterface")) {
                exitInterface();
            }
        }
        context_.statusText = nullptr;
        if (context_.vektDllModule != nullptr) {
            // The symbol table describes the module about to go, so it is dropped first.
            context_.vektDllSymbols = {};
            platform::freeLibrary(context_.vektDllModule);
            context_.vektDllModule = nullptr;
        }
        if (context_.vektUsrModule != nullptr) {
            platform::freeLibrary(context_.vektUsrModule);
            context_.vektUsrModule = nullptr;
        }
    }
    PartialLoad(const PartialLoad &) = delete;
    PartialLoad &operator=(const PartialLoad &) = delete;

    void interfaceOpened() { interfaceOpen_ = true; }
    void ready() { ready_ = true; }

private:
    DriverContext &context_;
    bool interfaceOpen_ = false;
    bool ready_ = false;
};

} // namespace

// Peels the decimal groups off from the right: 1003100 gives patch 100, then (3100 - 100) / 1000 =
// 3 for minor and 1 for major, so 1.3.100.
LibraryVersion splitVersion(std::int32_t packed) {
    const int patch = packed % 1000;
    return LibraryVersion{packed / 1000000, (packed % 1000000 - patch) / 1000, patch};
}

bool isAcceptedVersion(const LibraryVersion &version) {
    // 1.3.99 is refused, while 1.3.100 and 1.4.0 pass.
    return !(version.minor < 3 || (version.minor == 3 && version.patch < 100));
}

void FindLibraryDirectory(DriverContext &, char *destination, std::size_t capacity) {
    // Emptied first, because the return below leaves it as the answer when neither key opens, and
    // Initialize tests for the empty text.
    platform::copyBounded(destination, capacity, "");
    RegistryKey key(RegistryRoot::LocalMachine, kSuiteRegistryBase);
    // The 1.3 key is tried only when the 1.4 key does not open. A 1.4 key that opens without the
    // directory value does not fall back to 1.3; the result is then empty.
    if (key.Open(kSuiteRegistryKey14, false) != 0 && key.Open(kSuiteRegistryKey13, false) != 0) {
        return;
    }
    key.ReadString(kSuiteDirectoryValue, destination, capacity, nullptr);
    key.Close();
}

std::string libraryPath(const char *directory, const char *fileName) {
    return platform::joinPath(platform::nativePath(directory != nullptr ? directory : ""),
                              fileName != nullptr ? fileName : "");
}

platform::LibraryHandle LoadLibraryFrom(const char *directory, const char *fileName) {
    // Without this check an empty name would leave just the directory as the path to load.
    if (fileName == nullptr || fileName[0] == '\0') {
        return nullptr;
    }
    return platform::loadLibrary(libraryPath(directory, fileName));
}

void logMissingFunction(const DriverContext &context, const char *name, const MissingFunctionLine &line) {
    // A given shown text replaces the name together with its parentheses. By default driver 1
    // missing TmxMessage in Initialize logs "KDXLMR01: Initialize() Failed to get TmxMessage()
    // address" and a trailing blank.
    if (line.shown != nullptr) {
        log(kLevelNormal, "KDXLMR%02d: %s() Failed to get %s address%s", context.driverNumber, line.operation,
            line.shown, line.end);
    } else {
        log(kLevelNormal, "KDXLMR%02d: %s() Failed to get %s() address%s", context.driverNumber, line.operation, name,
            line.end);
    }
}

bool Initialize(DriverContext &context, const char *configuredDirectory) {
    const int number = context.driverNumber;
    // The directory current before is current again when the loading ends, on every path: a
    // host whose working directory stayed at the library's would look for the next driver's
    // configuration file there.
    platform::CurrentDirectoryScope restorer;
    // Declared after the directory scope and therefore destroyed before it: a failed load is
    // undone first, and the caller's directory comes back last.
    PartialLoad load(context);

    // A configured directory wins outright: the registry is not consulted, even if loading from
    // that directory then fails.
    if (configuredDirectory != nullptr && configuredDirectory[0] != '\0') {
        platform::copyBounded(context.libraryDirectory, sizeof context.libraryDirectory, configuredDirectory);
        log(kLevelNormal, "KDXLMR%02d: Driver will use VektDll libraries from %s", number, context.libraryDirectory);
        platform::setCurrentDirectory(platform::nativePath(context.libraryDirectory));
    } else {
        FindLibraryDirectory(context, context.libraryDirectory, sizeof context.libraryDirectory);
        if (context.libraryDirectory[0] != '\0') {
            log(kLevelNormal, "KDXLMR%02d: QW7 >= 1.3.100 found in %s", number, context.libraryDirectory);
            log(kLevelNormal, "KDXLMR%02d: Using VektDll libraries from that directory", number);
            platform::setCurrentDirectory(platform::nativePath(context.libraryDirectory));
        } else {
            // The directory stays empty here, so both modules are loaded by file name alone and
            // the current directory is not changed.
            log(kLevelNormal, "KDXLMR%02d: QW7 >= 1.3.100 not found", number);
            log(kLevelNormal, "KDXLMR%02d: Using default VektDll directory", number);
        }
    }

    context.vektDllModule = LoadLibraryFrom(context.libraryDirectory, kVektDllFileName);
    if (context.vektDllModule == nullptr) {
        log(kLevelNormal, "KDXLMR%02d: Initialize() Failed to load VektDll.dll", number);
        return false;
    }
    // Must be set before the first libraryFunction call, which uses the table only when it belongs
    // to the loaded module.
    context.vektDllSymbols = platform::symbolTableOf(context.vektDllModule);
    context.vektUsrModule = LoadLibraryFrom(context.libraryDirectory, kVektUsrFileName);
    if (context.vektUsrModule == nullptr) {
        log(kLevelNormal, "KDXLMR%02d: Initialize() Failed to load VektUsr.dll", number);
        return false;
    }

    context.statusText = libraryFunction<TmxMessageFunction>(context, "TmxMessage", {"Initialize"});
    if (context.statusText == nullptr) {
        return false;
    }

    const auto dllVersion = libraryFunction<TmxVersionFunction>(context, "TmxDllVersion", {"Initialize"});
    if (dllVersion == nullptr) {
        return false;
    }
    const LibraryVersion version = splitVersion(dllVersion());
    log(kLevelNormal, "KDXLMR%02d: Initialize() VektDll Version is: %d.%d.%03d", number, version.major, version.minor,
        version.patch);
    // Checked before TmxInitInterface, so a library that is too old is freed without its interface
    // ever being opened.
    if (!isAcceptedVersion(version)) {
        log(kLevelNormal, "KDXLMR%02d: Initialize() VektDll Version is not correct; should be >= 1.3.100", number);
        return false;
    }

    const auto initInterface = libraryFunction<TmxInitInterfaceFunction>(context, "TmxInitInterface", {"Initialize"});
    if (initInterface == nullptr) {
        return false;
    }
    // Zero means failure here, unlike the registry calls, where zero is success.
    if (initInterface() == 0) {
        log(kLevelNormal, "KDXLMR%02d: Initialize() TmxInitInterface() Failed", number);
        return false;
    }
    // From here on a failing return also has to call TmxExitInterface. Set any earlier, it would
    // close an interface that never opened.
    load.interfaceOpened();

    // This version is only logged, not compared with a minimum, yet a library without the function
    // is still refused.
    const auto drvVersion = libraryFunction<TmxVersionFunction>(context, "TmxDrvVersion", {"Initialize"});
    if (drvVersion == nullptr) {
        return false;
    }
    const LibraryVersion driverVersion = splitVersion(drvVersion());
    log(kLevelNormal, "KDXLMR%02d: Initialize() VektDll TMX Driver Version is %d.%d.%03d", number, driverVersion.major,
        driverVersion.minor, driverVersion.patch);
    // Has to stay the last step: a failing return placed after it would leave the modules loaded.
    load.ready();
    return true;
}

// Works through to the end whatever fails on the way: a missing function or a failed free is
// logged and the next step still runs.
void Shutdown(DriverContext &context) {
    const int number = context.driverNumber;
    // Channels go first, while the library is still loaded and its interface open.
    for (int channel = 0; channel < kChannelCount; ++channel) {
        ChannelRecord &record = context.channels[channel];
        if (record.defined != 0 && isConnected(record)) {
            DisconnectChannel(context, channel);
        }
    }

    // These two lines end without the blank the others have.
    const MissingFunctionLine missing{"Shutdown", nullptr, ""};
    if (const auto unload = libraryFunction<TmxComUnloadDrvFunction>(context, "TmxComUnloadDrv", missing)) {
        log(kLevelNormal, "KDXLMR%02d: Shutdown() Unload Vekt Driver", number);
        unload(1);
    }
    if (const auto exitInterface = libraryFunction<TmxExitInterfaceFunction>(context, "TmxExitInterface", missing)) {
        log(kLevelNormal, "KDXLMR%02d: Shutdown() Closing Vekt Interface", number);
        exitInterface();
    }

    // TmxMessage lives in the library that goes now.
    context.statusText = nullptr;
    if (context.vektDllModule != nullptr) {
        context.vektDllSymbols = {};
        if (!platform::freeLibrary(context.vektDllModule)) {
            log(kLevelNormal, "KDXLMR%02d: Shutdown() Free VektDll lib failed", number);
        }
        // Cleared even when the free failed, so a later call does not free the same handle again.
        context.vektDllModule = nullptr;
    }
    if (context.vektUsrModule != nullptr) {
        if (!platform::freeLibrary(context.vektUsrModule)) {
            log(kLevelNormal, "KDXLMR%02d: Shutdown() Free VektUsr lib failed", number);
        }
        context.vektUsrModule = nullptr;
    }
}

} // namespace kdx
