// ConfigurationDocument: one driver configuration file ".\KDXLMRnn.INT" held in memory while
// the configurator edits it. Keys, value names, codes and the write order come from the one
// schema of the file (schema/config_schema.h); this class adds what the configurator
// does differently from the driver: no defaults for absent keys, a space as the reference of a
// section without "Ref", comments of at most 80 characters, the "Errors" section.
//
// Texts of the file are bytes: they are shown and edited as Latin-1, the same one byte per
// character the driver and its Windows-side tools see.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"
#include "schema/channel_record.h"
#include "tmx.h"

namespace cfg {

inline constexpr int kChannelCount = kdx::kChannelCount;
inline constexpr int kMinDriverNumber = 1;
inline constexpr int kMaxDriverNumber = 32;
inline constexpr std::size_t kMaxLibraryDirectoryLength = 259;
inline constexpr std::size_t kMaxCommentLength = 80;
// What FindFreeReference gives when every character of the set is taken.
inline constexpr char kNoFreeReference = static_cast<char>(0xFF);

// One controller status code and the error class the configurator's policy gives it. The rows
// and their order are the error-handling settings' (section "Errors" is written in that order).
// Name and description point into the one status table (static texts).
struct ErrorCodeEntry {
    std::int32_t code = 0;
    std::int32_t errorClass = 0;
    std::string_view name; // the key in "Errors"
    std::string_view description;
};
using ErrorTable = std::vector<ErrorCodeEntry>;

// The 55 rows of the status table with the classes proposed for a new file.
ErrorTable defaultErrorTable();
// The program-wide table: starts as defaultErrorTable(), changed by loading and by the status
// dialog, never reset.
ErrorTable &programErrorTable();

// "NO_ERROR", "TEMP_ERROR", "RECOVERY_ERROR" for 0 to 2; empty for any other class.
std::string_view errorClassName(std::int32_t errorClass);
// The class of one of those names, compared exactly (case included); nothing otherwise.
std::optional<std::int32_t> errorClassOfName(std::string_view name);

// A channel entry. Its fields live in the driver's own record layout, so that the schema's
// readers and writers apply to it unchanged.
class ConfigChannel {
public:
    ConfigChannel();

    TmxChannelSetup &setup() { return m_record.setup; }
    const TmxChannelSetup &setup() const { return m_record.setup; }
    bool defined() const { return m_record.defined != 0; }
    void setDefined(bool defined) { m_record.defined = defined ? 1 : 0; }
    char referenceChar() const { return m_record.referenceChar; }
    void setReferenceChar(char c) { m_record.referenceChar = c; }
    std::uint16_t modemSample() const { return m_record.modemSample; }
    std::uint16_t modemIncomingCallSample() const { return m_record.modemIncomingCallSample; }
    std::uint16_t modemClockSync() const { return m_record.modemClockSync; }
    void setModemSample(std::uint16_t value) { m_record.modemSample = value; }
    void setModemIncomingCallSample(std::uint16_t value) { m_record.modemIncomingCallSample = value; }
    void setModemClockSync(std::uint16_t value) { m_record.modemClockSync = value; }
    // The driver's starting values: "IN_MONITOR", "NO", "NEVER".
    void setDefaultModemOptions();
    std::string comment() const;
    // Line breaks are dropped (the file cannot carry them), then the text is cut to 80.
    void setComment(std::string_view comment);

    kdx::ChannelRecord &record() { return m_record; }
    const kdx::ChannelRecord &record() const { return m_record; }

private:
    kdx::ChannelRecord m_record;
};

class ConfigurationDocument {
public:
    ConfigurationDocument();

    int driverNumber() const { return m_driverNumber; }
    // Numbers outside 1 to 32 are refused (the number stays).
    bool setDriverNumber(int number);
    // ".\KDXLMRnn.INT" of the driver number, relative to the working directory.
    std::string fileName() const;

    bool fileKnown() const { return m_fileKnown; }
    void setFileKnown(bool known) { m_fileKnown = known; }

    bool singleReferenceChar() const { return m_singleReferenceChar; }
    void setSingleReferenceChar(bool on) { m_singleReferenceChar = on; }
    bool longAddressing() const { return m_longAddressing; }
    void setLongAddressing(bool on) { m_longAddressing = on; }
    bool errorHandlingEnabled() const { return m_errorHandling; }
    void setErrorHandlingEnabled(bool on) { m_errorHandling = on; }

    // The library directory entry: whether the file names one, and the text shown (kept
    // when the entry is absent).
    bool hasLibraryDirectory() const { return m_hasLibraryDirectory; }
    void setHasLibraryDirectory(bool present) { m_hasLibraryDirectory = present; }
    const std::string &libraryDirectory() const { return m_libraryDirectory; }
    // Cut to 259 characters.
    void setLibraryDirectory(std::string_view directory);

    // Channel 0 to 255; any other number gives a blank spare entry that nothing reads.
    ConfigChannel &channel(int number);
    const ConfigChannel &channel(int number) const;
    static bool validChannel(int number) { return kdx::isChannelNumber(number); }

    TmxChannelSetup &newChannelTemplate() { return m_template; }
    const TmxChannelSetup &newChannelTemplate() const { return m_template; }

    // The rows "Errors" is read into and written from (the program's table unless replaced).
    void setErrorTable(ErrorTable *table) { m_errors = table; }
    ErrorTable &errorTable() const { return *m_errors; }

    // Reads the file of the driver number; false, with nothing changed, when it cannot be
    // opened for reading.
    bool Load();
    // Rewrites the file from the document in one write. False when it cannot be written,
    // with the reason in *reason when given; the document then keeps its changes.
    bool Save(std::string *reason = nullptr);
    // The sections and keys a save writes, in order.
    std::vector<platform::ProfileSection> contents() const;
    // Whether the document differs from what it was last loaded, saved or marked as: compared
    // by what a save would write, so an edit that is undone again leaves no change.
    bool hasChanges() const;
    void markUnchanged();
    // Every entry undefined, every comment empty.
    void ResetChannels();
    // The lowest undefined channel, or -1.
    int FindFreeChannel() const;
    // The first character of the reference set that no defined channel uses, or 0xFF.
    char FindFreeReference() const;

private:
    void loadChannel(const std::string &file, int number);

    int m_driverNumber = kMinDriverNumber;
    bool m_fileKnown = false;
    bool m_singleReferenceChar = false;
    bool m_longAddressing = false;
    bool m_errorHandling = false;
    bool m_hasLibraryDirectory = false;
    std::string m_libraryDirectory;
    std::array<ConfigChannel, kChannelCount> m_channels;
    mutable ConfigChannel m_spare;
    TmxChannelSetup m_template;
    ErrorTable *m_errors;
    std::vector<platform::ProfileSection> m_unchanged;
};

// Whether a file named in the Windows form (".\NAME") opens for reading.
bool fileOpensForReading(const std::string &windowsName);

} // namespace cfg
