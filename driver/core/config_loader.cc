/*
 * Fills the driver object and its channel records from one parsed reading of the configuration
 * file. The general section comes first and sets the addressing options and library directory;
 * then each channel section found has its key names listed into the context's shared table, and
 * those names drive the reading of its values. Cold start and browsing share this path, with the
 * mode deciding on log lines and on resets to defaults. A missing key or section is recognised by
 * the fallback text config::kFail coming back from the reader.
 */
#include "driver/core/config_loader.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/core/kernel.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "schema/config_schema.h"

namespace kdx {
namespace {

using kernel::kLevelNormal;
using kernel::log;

// ColdStart logs each step and resets options and channel records before reading; Browse overlays
// the file's values on what is already there.
enum class Mode { ColdStart, Browse };

// The file counts as present when it opens for reading; it stays open while it is read, and
// the values themselves come from one reading of the profile (so that one cold start sees one
// version of the file, and 256 section lookups cost no file access each).
class OpenFile {
public:
    explicit OpenFile(const std::string &path) : file_(std::fopen(path.c_str(), "r")) {}
    ~OpenFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    // A copy would close the same FILE twice, so the object cannot be copied.
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    bool isOpen() const { return file_ != nullptr; }

private:
    std::FILE *file_;
};

// Compares the whole text and is case-sensitive, so a value with a different case or an extra
// character does not match.
bool equals(const char *text, std::string_view expected) { return std::string_view(text) == expected; }

// The key is copied into a string because a string_view need not end in a zero, which the reader's
// C-style argument needs. An absent key leaves config::kFail in the buffer for the caller to test.
void readGeneral(const platform::ProfileReading &reading, std::string_view key, char *buffer, std::size_t size) {
    const std::string name(key);
    reading.getString(config::kGeneralSection, name.c_str(), config::kFail, buffer, size);
}

void logApplied(const config::ChannelKey &key, const config::Applied &applied, int number, int channel,
                const char *value, const ChannelRecord &record) {
    if (applied.line == nullptr) {
        return;
    }
    // The arguments must fit the format in applied.line: a reference that was set prints the
    // stored character and the channel, while every other line prints the raw value text.
    if (key.kind == config::KeyKind::Reference && applied.outcome == config::Applied::Outcome::Set) {
        log(kLevelNormal, applied.line, number, record.referenceChar, channel);
    } else {
        log(kLevelNormal, applied.line, number, value);
    }
}

// Walks the key names already in context.keyNameTable rather than a fixed list, so the table must
// hold this channel's section before the call. Keys are applied in table order.
void initChannel(const platform::ProfileReading &reading, DriverContext &context, int channel, Mode mode) {
    if (!isChannelNumber(channel)) {
        return;
    }
    const int number = context.driverNumber;
    const bool logging = mode == Mode::ColdStart;
    ChannelRecord &record = context.channels[channel];
    const std::string fileName = config::fileName(context.driverNumber);
    const std::string section = config::channelSectionName(channel);

    if (logging) {
        log(kLevelNormal, "KDXLMR%02d: ", number);
        log(kLevelNormal, "KDXLMR%02d: *** Initialing parameters for Channel %03d ***", number, channel);
        log(kLevelNormal, "KDXLMR%02d: ", number);
        // Defaults go in before any key is applied; doing it later would wipe out values from the
        // file.
        SetChannelDefaults(context, channel);
    }

    char value[config::kChannelValueSize];
    for (const char *name : context.keyNameTable) {
        // Unused table entries are empty strings and are passed over.
        if (name[0] == '\0') {
            continue;
        }
        reading.getString(section.c_str(), name, config::kFail, value, sizeof value);
        if (equals(value, config::kFail)) {
            if (logging) {
                log(kLevelNormal, "KDXLMR%02d: Parameter '%s' not found in '%s' file", number, name, fileName.c_str());
            }
            continue;
        }
        const config::ChannelKey *key = config::findChannelKey(name);
        // A name the schema does not know is ignored without a line, in both modes.
        if (key == nullptr) {
            continue;
        }
        const config::Applied applied = config::applyChannelValue(record, *key, value, config::Reader::Driver);
        if (logging) {
            logApplied(*key, applied, number, channel, value, record);
        }
    }

    // In either mode the record ends up closed and not connected, whatever its state was before
    // the reading.
    record.setup.openFlag = 0;
    connectedFlag(record).store(0);
    if (logging) {
        log(kLevelNormal, "KDXLMR%02d: ", number);
        log(kLevelNormal, "KDXLMR%02d: *** Initialing parameters for Channel %03d completed ***", number, channel);
        log(kLevelNormal, "KDXLMR%02d: ", number);
    }
}

// Copies the key names of a section listing (zero-separated, as the profile reader returns
// them) into the table, from its first entry on; the rest of the table is left empty.
void fillKeyNameTable(DriverContext &context, const char *list, std::size_t length) {
    std::memset(context.keyNameTable, 0, sizeof context.keyNameTable);
    std::string_view names(list, length);
    int entry = 0;
    // For the list "A", zero, "BC", zero, zero, the first pass stores "A" and drops two
    // characters, the second stores "BC" and drops three, and the third finds an empty name and
    // stops. Names beyond kKeyNameCount are dropped.
    while (!names.empty() && entry < kKeyNameCount) {
        const std::size_t end = names.find('\0');
        const std::string_view name = names.substr(0, end);
        if (name.empty()) {
            break; // the list's closing zero
        }
        platform::copyBounded(context.keyNameTable[entry++], kKeyNameSize, name);
        // A list cut off without its closing zero ends here, after its last name has been stored.
        if (end == std::string_view::npos) {
            break;
        }
        names.remove_prefix(end + 1);
    }
}

bool readInitFile(CTvxDrv &driver, const KdxRequest &request, Mode mode) {
    DriverContext *context = driver.context;
    // Log lines show only the low 16 bits of the number: 0x10002 prints as 02.
    const int number = static_cast<int>(request.driverNumber & 0xFFFFu);
    const std::string fileName = config::fileName(request.driverNumber);
    const std::string path = platform::nativePath(fileName);
    const bool logging = mode == Mode::ColdStart;

    OpenFile file(path);
    if (!file.isOpen()) {
        if (logging) {
            log(kLevelNormal, "KDXLMR%02d: Initialization file '%s' not found!", number, fileName.c_str());
        } else {
            log(kLevelNormal, "KDXLMR%02d: ReadInitFileForBrowseAddr(), Initialization file '%s' not found!", number,
                fileName.c_str());
        }
        return false;
    }

    const platform::ProfileReading reading(path);
    // Cleared before the keys are read, because the code below only ever switches these options
    // on. When browsing, an option that is already on therefore stays on.
    if (logging) {
        driver.singleReferenceChar = 0;
        driver.longAddressing = 0;
    }
    char value[config::kGeneralValueSize];
    readGeneral(reading, config::kAddressKey.name, value, sizeof value);
    if (equals(value, config::kAddressKey.onValue)) {
        driver.singleReferenceChar = 1;
        if (context != nullptr) context->singleReferenceChar = 1;
        if (logging) {
            log(kLevelNormal,
                "KDXLMR%02d: ReadInitFile() Driver configured for single reference char for station addresses", number);
        }
    }
    readGeneral(reading, config::kLongAddressingKey.name, value, sizeof value);
    if (equals(value, config::kLongAddressingKey.onValue)) {
        driver.longAddressing = 1;
        if (logging) {
            log(kLevelNormal, "KDXLMR%02d: ReadInitFile() Driver configured for long addressing of plc resources",
                number);
        }
    }
    char directory[config::kLibraryDirectoryValueSize];
    readGeneral(reading, config::kLibraryDirectoryKey.name, directory, sizeof directory);
    // A missing key gives an empty directory, so the fallback text never ends up as a path.
    platform::copyBounded(driver.libraryDirectory, sizeof driver.libraryDirectory,
                          equals(directory, config::kFail) ? "" : directory);

    // Without a context there are no channel records to fill, but the options and directory above
    // have been read, so the call still succeeds.
    if (context == nullptr) {
        return true;
    }
    // One pass over the file's sections tells which channel sections to list (instead of 256
    // lookups in the file's sections); the listing then decides as before.
    bool named[kChannelCount] = {};
    for (const std::string &name : reading.sectionNames()) {
        // A negative result marks a section that is not a channel's, and it must not be used as an
        // index.
        if (const int channel = config::channelOfSectionName(name); channel >= 0) named[channel] = true;
    }
    char list[config::kKeyListSize];
    int defined = 0;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        if (!named[channel]) {
            continue;
        }
        const std::string section = config::channelSectionName(channel);
        // Filled in beforehand so that the comparison below still finds a missing section if the
        // reader writes nothing.
        platform::copyBounded(list, sizeof list, config::kFail);
        // A null key asks for the section's key names instead of a value.
        const std::size_t length = reading.getString(section.c_str(), nullptr, config::kFail, list, sizeof list);
        if (equals(list, config::kFail)) {
            continue;
        }
        // The length is capped at the buffer size so that the name view cannot run past the list.
        // The table is shared by all channels, so it has to be refilled right before each
        // initChannel call.
        fillKeyNameTable(*context, list, length < sizeof list ? length : sizeof list);
        initChannel(reading, *context, channel, mode);
        context->channels[channel].defined = 1;
        ++defined;
    }
    // Without this line a file that is empty, binary or has only other sections would start a
    // driver on which every tag fails with nothing in the log to say why.
    if (logging && defined == 0) {
        // Only a warning: the result remains true because the file itself was opened.
        log(kLevelNormal, "KDXLMR%02d: ReadInitFile() No channel section defined in '%s' file", number,
            fileName.c_str());
    }
    return true;
}

} // namespace

bool ReadInitFile(CTvxDrv &driver, const KdxRequest &request) { return readInitFile(driver, request, Mode::ColdStart); }

bool ReadInitFileForBrowseAddr(CTvxDrv &driver, const KdxRequest &request) {
    return readInitFile(driver, request, Mode::Browse);
}

void InitChannelParameters(DriverContext &context, int channel) {
    // Parses the file anew on each call, so it sees the current contents rather than those of an
    // earlier cold start.
    initChannel(platform::ProfileReading(platform::nativePath(config::fileName(context.driverNumber))), context,
                channel, Mode::ColdStart);
}

void InitChannelParametersForBrowseAddr(DriverContext &context, int channel) {
    initChannel(platform::ProfileReading(platform::nativePath(config::fileName(context.driverNumber))), context,
                channel, Mode::Browse);
}

void SetChannelDefaults(DriverContext &context, int channel) {
    if (hasChannelRecord(channel)) {
        config::setChannelDefaults(context.channels[channel]);
    }
}

int FindChannelByReference(const DriverContext &context, char c) {
    return config::findChannelByReference(c, kChannelCount, [&context](int channel) {
        const ChannelRecord &record = context.channels[channel];
        // An undefined channel is presented as having no reference, so a character left in its
        // record cannot match.
        return record.defined != 0 ? record.referenceChar : '\0';
    });
}

} // namespace kdx
