/*
 * Moves a driver's configuration between its profile file and memory. Load reads the general
 * switches, the error classes and then the channels, passing each known channel key to the schema,
 * which fills the record. contents turns the same state back into ordered sections; Save writes
 * them, and hasChanges compares them with the snapshot kept in m_unchanged. Whatever contents
 * leaves out is therefore neither saved nor noticed as a change. The error classes are reached
 * through a pointer, by default to one table shared across the program.
 */
#include "configurator/configuration_document.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/path.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "schema/config_schema.h"
#include "schema/status_table.h"

namespace cfg {

namespace schema = kdx::config;

namespace {

// A value read the way every reader of the file reads it: "FAIL" when absent.
std::string readValue(const std::string &file, const char *section, std::string_view key, std::size_t size) {
    std::vector<char> buffer(size);
    const std::string name(key);
    platform::getProfileString(file, section, name.c_str(), schema::kFail, buffer.data(), buffer.size());
    return std::string(buffer.data());
}

// The comparison is exact, so a value stored as this very text counts as absent too.
bool isFail(std::string_view value) { return value == schema::kFail; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast matters for bytes above 0x7F: where char is signed they are negative, and
        // std::tolower is undefined for negative values other than EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The file's sections built in memory, with the outcome that writing them key by key into an
// emptied file would have: names match without case, a repeated key replaces the first, a
// value with a line break is not written.
class FileBuilder {
public:
    // The line-break test comes before the section lookup, so a refused value does not leave an
    // empty section behind. A repeated key keeps the place of its first entry and takes the later
    // value.
    void put(std::string_view section, std::string_view key, std::string value) {
        if (value.find_first_of("\r\n") != std::string::npos) return;
        platform::ProfileSection &target = sectionNamed(section);
        for (auto &[name, existing] : target.entries) {
            if (equalsIgnoreCase(name, key)) {
                existing = std::move(value);
                return;
            }
        }
        target.entries.emplace_back(std::string(key), std::move(value));
    }
    const std::vector<platform::ProfileSection> &sections() const { return m_sections; }

private:
    // Finds or appends the section. The reference lasts only until the next section is appended,
    // since the vector may then move its elements; put uses it at once.
    platform::ProfileSection &sectionNamed(std::string_view name) {
        // Keys arrive section by section: the last one is nearly always the one.
        for (auto section = m_sections.rbegin(); section != m_sections.rend(); ++section) {
            if (equalsIgnoreCase(section->name, name)) return *section;
        }
        m_sections.push_back(platform::ProfileSection{std::string(name), {}});
        return m_sections.back();
    }

    std::vector<platform::ProfileSection> m_sections;
};

} // namespace

ErrorTable defaultErrorTable() {
    ErrorTable table;
    table.reserve(kdx::status::kStatusTable.size());
    for (const kdx::status::StatusEntry &entry : kdx::status::kStatusTable) {
        table.push_back(ErrorCodeEntry{entry.code, entry.configuratorDefault, entry.name, entry.description});
    }
    return table;
}

ErrorTable &programErrorTable() {
    // Built on the first call and then kept, so a class changed through one document shows in the
    // others that use this table.
    static ErrorTable table = defaultErrorTable();
    return table;
}

std::string_view errorClassName(std::int32_t errorClass) {
    for (const schema::ErrorClassName &name : schema::kErrorClassNames) {
        if (name.code == errorClass) return name.name;
    }
    // contents takes the empty name as a sign to leave the row out of "Errors".
    return {};
}

std::optional<std::int32_t> errorClassOfName(std::string_view name) {
    for (const schema::ErrorClassName &errorClass : schema::kErrorClassNames) {
        if (errorClass.name == name) return errorClass.code;
    }
    return std::nullopt;
}

bool fileOpensForReading(const std::string &windowsName) {
    std::FILE *file = std::fopen(platform::nativePath(windowsName).c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// ---- ConfigChannel ----------------------------------------------------------------------------

ConfigChannel::ConfigChannel() {
    // Zeroing makes the entry undefined with an empty comment. It has to come before the modem
    // defaults, which it would otherwise wipe out.
    std::memset(&m_record, 0, sizeof m_record);
    setDefaultModemOptions();
}

void ConfigChannel::setDefaultModemOptions() {
    for (const std::string_view name : {"ModemSample", "ModemIncomingCallSample", "ModemClockSync"}) {
        const schema::ChannelKey *key = schema::findChannelKey(name);
        // The starting values come from the schema's own default codes; a key the schema does not
        // have leaves its field as it was.
        if (key != nullptr) schema::setFieldNumber(m_record, *key, static_cast<std::uint32_t>(key->defaultCode));
    }
}

std::string ConfigChannel::comment() const {
    // The field may be filled to its last byte without a terminator, so the search is bounded and
    // the whole array is taken when no zero is found.
    const void *end = std::memchr(m_record.comment, '\0', sizeof m_record.comment);
    const std::size_t length =
        end != nullptr ? static_cast<const char *>(end) - m_record.comment : sizeof m_record.comment;
    return std::string(m_record.comment, length);
}

void ConfigChannel::setComment(std::string_view comment) {
    std::string flat;
    flat.reserve(comment.size());
    for (const char c : comment) {
        // FileBuilder::put refuses a value holding a line break. Dropping breaks before the cut
        // also keeps them from using up the 80 characters: 79 letters, a break and "ab" flatten to
        // 81 and keep the "a".
        if (c != '\r' && c != '\n') flat += c;
    }
    if (flat.size() > kMaxCommentLength) flat.resize(kMaxCommentLength);
    platform::copyBounded(m_record.comment, sizeof m_record.comment, flat);
}

// ---- ConfigurationDocument --------------------------------------------------------------------

ConfigurationDocument::ConfigurationDocument() : m_errors(&programErrorTable()) {
    std::memset(&m_template, 0, sizeof m_template);
}

bool ConfigurationDocument::setDriverNumber(int number) {
    if (number < kMinDriverNumber || number > kMaxDriverNumber) return false;
    m_driverNumber = number;
    return true;
}

std::string ConfigurationDocument::fileName() const {
    return schema::fileName(static_cast<std::uint32_t>(m_driverNumber));
}

void ConfigurationDocument::setLibraryDirectory(std::string_view directory) {
    m_libraryDirectory = std::string(directory.substr(0, kMaxLibraryDirectoryLength));
}

ConfigChannel &ConfigurationDocument::channel(int number) {
    if (!validChannel(number)) {
        // Blanked on each such call, so nothing written through an earlier bad number carries
        // over. All bad numbers share this one entry, which lies outside m_channels and is not
        // saved.
        m_spare = ConfigChannel();
        return m_spare;
    }
    return m_channels[static_cast<std::size_t>(number)];
}

const ConfigChannel &ConfigurationDocument::channel(int number) const {
    if (!validChannel(number)) {
        m_spare = ConfigChannel();
        return m_spare;
    }
    return m_channels[static_cast<std::size_t>(number)];
}

// Channels without a section in the file keep what the document held, so a document that already
// has channels needs ResetChannels first if the file is to replace them.
bool ConfigurationDocument::Load() {
    const std::string file = fileName();
    if (!fileOpensForReading(file)) return false;

    const char *general = schema::kGeneralSection;
    // Only the exact "on" text switches an option on; an absent key reads as off. contents relies
    // on this and writes these keys only when they are on.
    m_singleReferenceChar =
        readValue(file, general, schema::kAddressKey.name, schema::kGeneralValueSize) == schema::kAddressKey.onValue;
    m_longAddressing = readValue(file, general, schema::kLongAddressingKey.name, schema::kGeneralValueSize) ==
                       schema::kLongAddressingKey.onValue;
    const std::string directory =
        readValue(file, general, schema::kLibraryDirectoryKey.name, schema::kLibraryDirectoryValueSize);
    if (!isFail(directory)) {
        m_hasLibraryDirectory = true;
        setLibraryDirectory(directory);
    } else {
        m_hasLibraryDirectory = false;
    }

    m_errorHandling = readValue(file, general, schema::kErrorsHandlingKey.name, schema::kGeneralValueSize) ==
                      schema::kErrorsHandlingKey.onValue;
    // The classes are read whether or not the policy is on; an unknown class keeps the row's.
    for (ErrorCodeEntry &row : *m_errors) {
        const std::string value = readValue(file, schema::kErrorsSection, row.name, schema::kGeneralValueSize);
        // An absent row reads as "FAIL", which is no class name, so it keeps its class as well.
        if (const std::optional<std::int32_t> errorClass = errorClassOfName(value)) row.errorClass = *errorClass;
    }

    for (int number = 0; number < kChannelCount; ++number) loadChannel(file, number);
    // Must come last, since the snapshot is built from the loaded state. It holds what a save
    // would write, not the file's raw text, so a file with unknown keys does not count as changed
    // right after loading.
    markUnchanged();
    return true;
}

void ConfigurationDocument::loadChannel(const std::string &file, int number) {
    const std::string section = schema::channelSectionName(number);
    std::vector<char> names(schema::kKeyListSize);
    // A null key asks for the section's key names instead of a value. A missing section gives the
    // "FAIL" default, and the entry is then left untouched.
    platform::getProfileString(file, section.c_str(), nullptr, schema::kFail, names.data(), names.size());
    if (isFail(names.data())) return;

    ConfigChannel &entry = m_channels[static_cast<std::size_t>(number)];
    // Set before the keys are applied, so that a reference in the file replaces the space.
    entry.setReferenceChar(' ');
    kdx::ChannelRecord &record = entry.record();
    // The list is zero-terminated names ending in an empty one.
    const char *const end = names.data() + names.size();
    // Each step skips a name and its zero: for "Ref", 0, "Xy", 0, 0 the offsets are 0, 4 and 7,
    // where the empty name ends the loop. The test against end comes first, so nothing past the
    // buffer is read.
    for (const char *name = names.data(); name < end && *name != '\0'; name += std::strlen(name) + 1) {
        const schema::ChannelKey *key = schema::findChannelKey(name);
        // Keys the schema does not know are passed over, and as contents writes only schema keys,
        // the next save drops them.
        if (key == nullptr) continue;
        const std::string value = readValue(file, section.c_str(), name, schema::kChannelValueSize);
        if (isFail(value)) continue;
        schema::applyChannelValue(record, *key, value, schema::Reader::Configurator);
    }
    entry.setDefined(true);
}

// The order of the puts fixes the order in the file: general keys, "Errors", then channels by
// number. hasChanges depends on that order being the same each time.
std::vector<platform::ProfileSection> ConfigurationDocument::contents() const {
    FileBuilder out;
    const char *general = schema::kGeneralSection;
    if (m_singleReferenceChar) out.put(general, schema::kAddressKey.name, std::string(schema::kAddressKey.onValue));
    if (m_longAddressing) {
        out.put(general, schema::kLongAddressingKey.name, std::string(schema::kLongAddressingKey.onValue));
    }
    if (m_hasLibraryDirectory) out.put(general, schema::kLibraryDirectoryKey.name, m_libraryDirectory);
    // With the policy off no class is written, so changing classes alone does not make the
    // document differ.
    if (m_errorHandling) {
        out.put(general, schema::kErrorsHandlingKey.name, std::string(schema::kErrorsHandlingKey.onValue));
        for (const ErrorCodeEntry &row : *m_errors) {
            const std::string_view name = errorClassName(row.errorClass);
            if (!name.empty()) out.put(schema::kErrorsSection, row.name, std::string(name));
        }
    }

    for (int number = 0; number < kChannelCount; ++number) {
        const ConfigChannel &entry = m_channels[static_cast<std::size_t>(number)];
        // An undefined channel gets no section; undefining one removes it from the file at the
        // next save.
        if (!entry.defined()) continue;
        const std::string section = schema::channelSectionName(number);
        for (const schema::ChannelKey &key : schema::configuratorKeys()) {
            // No value means the key is left out of the section.
            if (std::optional<std::string> value = schema::formatChannelValue(entry.record(), key)) {
                out.put(section, key.name, std::move(*value));
            }
        }
    }
    return out.sections();
}

bool ConfigurationDocument::Save(std::string *reason) {
    // One atomic write of the whole file.
    std::vector<platform::ProfileSection> written = contents();
    if (!platform::writeProfileFile(fileName(), written, reason)) return false;
    // Replaced only after the write succeeded, so after a failure hasChanges still compares with
    // the earlier state.
    m_unchanged = std::move(written);
    return true;
}

void ConfigurationDocument::markUnchanged() { m_unchanged = contents(); }

bool ConfigurationDocument::hasChanges() const {
    const std::vector<platform::ProfileSection> now = contents();
    if (now.size() != m_unchanged.size()) return true;
    // Sections are compared by position, names and values exactly. Edits to an undefined channel
    // do not show here.
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i].name != m_unchanged[i].name || now[i].entries != m_unchanged[i].entries) return true;
    }
    return false;
}

void ConfigurationDocument::ResetChannels() {
    for (ConfigChannel &entry : m_channels) {
        // The other fields, the reference among them, keep their values; contents and the two
        // searches below look at defined entries only or at the flag itself.
        entry.setDefined(false);
        entry.setComment({});
    }
}

int ConfigurationDocument::FindFreeChannel() const {
    for (int number = 0; number < kChannelCount; ++number) {
        // Gaps are filled first: with 0 and 2 defined, the result is 1.
        if (!m_channels[static_cast<std::size_t>(number)].defined()) return number;
    }
    return -1;
}

char ConfigurationDocument::FindFreeReference() const {
    // The order of the schema's set decides which free character is offered. The reference of an
    // undefined channel counts as free.
    for (const char candidate : schema::kReferenceCharacters) {
        bool used = false;
        for (const ConfigChannel &entry : m_channels) {
            if (entry.defined() && entry.referenceChar() == candidate) {
                used = true;
                break;
            }
        }
        if (!used) return candidate;
    }
    return kNoFreeReference;
}

} // namespace cfg
