/*
 * Keeps the configurator's settings, looks up files and registry values, and brings the
 * communication library into use. The main path is a loop whose passes hand work on through flags:
 * one pass notes a failed load, a refused library or a missing directory, and the next shows the
 * message or the directory dialog. A directory chosen there is stored in the settings first. It is
 * tried in the same run only if no library was attempted before; otherwise the run ends with a
 * restart message and the next start reads it.
 */
#include "configurator/startup.h"

#include <cstdio>
#include <vector>

#include "configurator/configuration_document.h"
#include "platform/filesystem.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "schema/config_schema.h"
#include "tmx.h"

namespace cfg {
namespace {

// Compared after the terminators are stripped; a longer value is dropped, not cut.
constexpr std::size_t kMaxSuiteDirectoryLength = 255;

// Formats in two passes: the first call only measures, the second writes into a buffer with one
// more byte for the terminator. The pattern must take two ints and then a string, in that order. A
// failed or empty measurement returns the pattern unexpanded.
std::string format(const char *pattern, int a, int b, const std::string &text) {
    const int size = std::snprintf(nullptr, 0, pattern, a, b, text.c_str());
    if (size <= 0) return std::string(pattern);
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::snprintf(buffer.data(), buffer.size(), pattern, a, b, text.c_str());
    return std::string(buffer.data());
}

// The same for patterns with one int before the string; the number of arguments picks the
// overload.
std::string format(const char *pattern, int a, const std::string &text) {
    const int size = std::snprintf(nullptr, 0, pattern, a, text.c_str());
    if (size <= 0) return std::string(pattern);
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::snprintf(buffer.data(), buffer.size(), pattern, a, text.c_str());
    return std::string(buffer.data());
}

// Takes the error number, then the folder. It is a printf pattern, so a literal percent sign added
// here must be doubled.
constexpr char kLoadFailedMessage[] =
    "Last error#%d\n\nUnable to load VektDll libs from folder:\n%s\n\nProgram will be terminated.\n\n"
    "Please check: \n - if QW7 >= 1.3 is correctly installed,\n - check if another program isn't running "
    "with other version of vektdll\n - check if in choosen directory there are correct vektdll files\n"
    " - set correct path to VektDll in KeloDriverConfigurator.ini for example:\n   [General]\n"
    "   VEKT=c:\\vektdll\n\nDo You want to specify a another directory where are these libs?";
constexpr char kRestartMessage[] =
    "Please restart application. \nApplication needs to be restarted so new settings can take effect.";
// Takes the minor number, the build number and the directory; the leading 1 is fixed text.
constexpr char kTooOldMessage[] =
    "Loaded VektDll (1.%d.%d) from directory:\n%s\nis not correct.\n\nVersion should be >= 1.3.100\n\n"
    "Please choose another location for VektDll.";

// A relative library directory means one below the start directory, whatever the working
// directory is when the files are loaded.
std::string loadDirectory(const std::string &directory, const std::string &startDirectory) {
    // With the start directory "/opt/cfg", "libs" is joined to it, while "/usr/libs" is returned
    // as it is.
    if (directory.empty() || directory.front() == '/' || startDirectory.empty()) return directory;
    return platform::joinPath(startDirectory, directory);
}

} // namespace

// An empty directory leaves the path relative.
ConfiguratorSettings::ConfiguratorSettings(const std::string &directory)
    : m_path(directory.empty() ? std::string(kFileName) : platform::joinPath(directory, "KeloDriverConfigurator.ini")) {
}

// The buffer holds the longest directory setLibraryDirectory writes, plus the terminator.
std::string ConfiguratorSettings::libraryDirectory() const {
    char buffer[kMaxLibraryDirectoryLength + 1];
    platform::getProfileString(m_path, kSection, kLibraryDirectoryKey, "", buffer, sizeof buffer);
    return std::string(buffer);
}

void ConfiguratorSettings::setLibraryDirectory(const std::string &directory) {
    platform::writeProfileString(m_path, kSection, kLibraryDirectoryKey,
                                 directory.substr(0, kMaxLibraryDirectoryLength).c_str());
}

// Tries the numbers in ascending order, so with files 3 and 7 present the result is 3.
std::optional<int> findConfigurationFile() {
    for (int number = kMinDriverNumber; number <= kMaxDriverNumber; ++number) {
        if (fileOpensForReading(kdx::config::fileName(static_cast<std::uint32_t>(number)))) return number;
    }
    return std::nullopt;
}

std::string windowTitle(std::optional<int> driverNumber) {
    if (!driverNumber) return "Kelo-Marten driver configurator [UNDEFINED]";
    // The number is padded to two digits, so 5 gives KDXLMR05.INT. The title for a two-digit
    // number has 46 characters and fits with its terminator.
    char title[64];
    std::snprintf(title, sizeof title, "Kelo-Marten driver configurator [KDXLMR%02d.INT]", *driverNumber);
    return title;
}

std::string suiteDirectory(const std::string &version) {
    const std::string key = "Software\\KELO-Marten\\QW7\\" + version + "\\Global";
    if (platform::registryOpenKey(key) != 0) return {};
    const std::optional<platform::RegistryValue> value = platform::registryReadValue(key, "AppsDir");
    if (!value) return {};
    std::string text = value->text();
    // A string value may carry its terminator.
    while (!text.empty() && text.back() == '\0') text.pop_back();
    // Exactly 255 characters still pass.
    if (text.size() > kMaxSuiteDirectoryLength) return {};
    return text;
}

// Version 1.3.100 arrives as 1003100 and leaves 3100, which passes; 1003099 leaves 3099 and is
// refused.
bool acceptedLibraryVersion(std::int32_t version) { return version % 100000 > 3099; }

namespace {

// What the checks of a loaded library found: a library to work with, a refusal that ends the
// program, or one after which another directory is asked for (the library released).
enum class LibraryCheck { Ready, Ended, AskAgain };

// The version is checked before the initialisation, so a library that is too old is never
// initialised. A missing function ends the program; an old version or a failed initialisation
// releases the library and asks for another directory.
LibraryCheck checkLoadedLibrary(CommunicationLibrary &library, const std::string &libraryDirectory,
                                const std::string &startDirectory, StartupHost &host) {
    auto plain = [&](const char *text) { host.message(text, MessageIcon::None, MessageButtons::Ok, kAnswerOk); };
    if (library.dllFunction<TmxMessageFunction>("TmxMessage") == nullptr) {
        plain("Can't load TmxMessage()");
        return LibraryCheck::Ended;
    }
    const auto version = library.dllFunction<TmxVersionFunction>("TmxDllVersion");
    if (version == nullptr) {
        plain("Can't load TmxDllVersion()");
        return LibraryCheck::Ended;
    }
    const std::int32_t value = version();
    if (!acceptedLibraryVersion(value)) {
        // 1003045 splits into minor 3 and build 45, shown as 1.3.45.
        const int minor = (value % 1000000) / 1000;
        const int build = value % 1000;
        host.message(format(kTooOldMessage, minor, build, libraryDirectory), MessageIcon::Information,
                     MessageButtons::Ok, kAnswerOk);
        library.release();
        return LibraryCheck::AskAgain;
    }
    const auto init = library.dllFunction<TmxInitInterfaceFunction>("TmxInitInterface");
    if (init == nullptr) {
        plain("Can't load TmxInitInterface()");
        return LibraryCheck::Ended;
    }
    // The library is initialised from the start directory: what it looks up relative to the
    // working directory (the stand-in's plant file) is found beside the configuration files.
    platform::setCurrentDirectory(startDirectory);
    // Zero means that the initialisation failed.
    if (init() == 0) {
        // Another directory may hold a library that works: asked for as after a library that is
        // too old, instead of leaving the settings file to be edited by hand.
        plain("Can't initalize driver (VektDrv.exe)");
        library.release();
        return LibraryCheck::AskAgain;
    }
    return LibraryCheck::Ready;
}

} // namespace

// Each pass first settles what the previous one left in the flags, then tries one directory. With
// no directory stored, the first pass only sets ask, the second shows the dialog, stores the
// choice and loads from it.
StartupResult runLibraryLoop(CommunicationLibrary &library, std::string &libraryDirectory,
                             const std::string &startDirectory, ConfiguratorSettings &settings, StartupHost &host) {
    // ask opens the directory dialog on the next pass, restart ends the run once a directory is
    // chosen, and failed makes the next pass report lastError.
    bool ask = false;
    bool restart = false;
    bool failed = false;
    int lastError = 0;
    // Every return goes through here, which restores the start directory.
    auto end = [&](StartupResult result) {
        platform::setCurrentDirectory(startDirectory);
        return result;
    };

    for (;;) {
        // A failed load leaves the library directory as the working directory; this resets it
        // before a message or dialog appears.
        platform::setCurrentDirectory(startDirectory);
        bool choose = ask;
        if (failed) {
            failed = false;
            const int answer = host.message(format(kLoadFailedMessage, lastError, libraryDirectory),
                                            MessageIcon::Warning, MessageButtons::YesNo, kAnswerNo);
            // Any answer but Yes ends the run with the stored directory unchanged.
            if (answer != kAnswerYes) return end(StartupResult::Ended);
            library.release();
            restart = true;
            choose = true;
        }
        if (choose) {
            ask = false;
            std::string chosen;
            // Cancelling ends the run before anything is written to the settings.
            if (!host.chooseLibraryDirectory(chosen)) return end(StartupResult::Ended);
            // Cut to the length the settings keep, so the directory in use and the stored one
            // agree.
            libraryDirectory = chosen.substr(0, kMaxLibraryDirectoryLength);
            settings.setLibraryDirectory(libraryDirectory);
        }
        // Tested before the empty check below, so after a failed attempt even an empty choice ends
        // the run; the next start then asks again.
        if (restart) {
            host.message(kRestartMessage, MessageIcon::Information, MessageButtons::Ok, kAnswerOk);
            return end(StartupResult::Ended);
        }
        if (libraryDirectory.empty()) {
            ask = true;
            continue;
        }

        // The library finds its companions in its own directory.
        const std::string directory = loadDirectory(libraryDirectory, startDirectory);
        // Must come before the load and stays in force if it fails, until the next pass resets it.
        platform::setCurrentDirectory(directory);
        if (!library.load(directory, lastError)) {
            failed = true;
            continue;
        }
        switch (checkLoadedLibrary(library, libraryDirectory, startDirectory, host)) {
        case LibraryCheck::Ready: return end(StartupResult::Ready);
        case LibraryCheck::Ended: return end(StartupResult::Ended);
        case LibraryCheck::AskAgain:
            // Both flags are needed: ask brings up the dialog, restart keeps the chosen directory
            // from being loaded in this run.
            ask = true;
            restart = true;
            continue;
        }
    }
}

} // namespace cfg
