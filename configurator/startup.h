// The configurator's start-up without its windows: its settings file, the search for a
// configuration file, the loop that finds and checks the communication library, and the
// registry lookup of the installed programming suites. The windows come in through
// StartupHost.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "configurator/communication_library.h"

namespace cfg {

// ---- the configurator's own settings ---------------------------------------------------------

// ".\KeloDriverConfigurator.ini", section "General", key "VEKT": the directory the
// configurator loads the communication library from.
class ConfiguratorSettings {
public:
    static constexpr char kFileName[] = ".\\KeloDriverConfigurator.ini";
    static constexpr char kSection[] = "General";
    static constexpr char kLibraryDirectoryKey[] = "VEKT";

    // The file in `directory` (the working directory at start).
    explicit ConfiguratorSettings(const std::string &directory);
    const std::string &path() const { return m_path; }
    // Empty when the key is absent or the file cannot be read.
    std::string libraryDirectory() const;
    // Not reported when it fails.
    void setLibraryDirectory(const std::string &directory);

private:
    std::string m_path;
};

// ---- configuration file search ------------------------------------------------------------

// The first driver number 1 to 32 whose ".\KDXLMRnn.INT" opens for reading.
std::optional<int> findConfigurationFile();

// The window title for a driver number, or "[UNDEFINED]" without one.
std::string windowTitle(std::optional<int> driverNumber);

// ---- registry -----------------------------------------------------------------------------

// The directory of an installed suite version ("1.3", "1.4"): value "AppsDir" of
// "Software\KELO-Marten\QW7\<version>\Global"; empty when the key or the value is missing or
// the value is longer than 255 characters.
std::string suiteDirectory(const std::string &version);

// ---- the library loop ---------------------------------------------------------------------

enum class MessageIcon { None, Information, Warning, Question };
enum class MessageButtons { Ok, YesNo };
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

class StartupHost {
public:
    virtual ~StartupHost() = default;
    // A modal message; returns the answer (kAnswer...).
    virtual int message(const std::string &text, MessageIcon icon, MessageButtons buttons, int defaultAnswer) = 0;
    // The library directory dialog: true with the chosen directory on OK (possibly empty).
    virtual bool chooseLibraryDirectory(std::string &directory) = 0;
};

enum class StartupResult { Ready, Ended };

// The library version rule: the remainder of the version by 100000 must exceed 3099
// (1.3.100 or later; the major number is not looked at).
bool acceptedLibraryVersion(std::int32_t version);

// Finds, loads, checks and initialises the communication library. `libraryDirectory` holds
// the directory from the settings file and ends as the directory in use. The files are loaded
// with the library directory as working directory, the library is initialised with the start
// directory. A library that fails to initialise is released and another directory is asked
// for (then a restart). The working directory is the start directory whenever this returns.
StartupResult runLibraryLoop(CommunicationLibrary &library, std::string &libraryDirectory,
                             const std::string &startDirectory, ConfiguratorSettings &settings, StartupHost &host);

} // namespace cfg
