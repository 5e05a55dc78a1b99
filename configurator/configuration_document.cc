#include "configurator/configuration_document.h"

#include <cstdio>
#include <cstring>

#include "driver/core/config_schema.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace cfg {

namespace schema = kdx::config;

namespace {

std::string nativeName(const std::string &windowsName) {
    std::string name = windowsName;
    for (char &c : name) {
        if (c == '\\') c = '/';
    }
    return name;
}

// A value read the way every reader of the file reads it: "FAIL" when absent.
std::string readValue(const std::string &file, const char *section, std::string_view key, std::size_t size) {
    std::vector<char> buffer(size);
    const std::string name(key);
    platform::getProfileString(file, section, name.c_str(), schema::kFail, buffer.data(), buffer.size());
    return std::string(buffer.data());
}

bool isFail(std::string_view value) { return value == schema::kFail; }

void write(const std::string &file, const std::string &section, std::string_view key, const std::string &value) {
    platform::writeProfileString(file, section.c_str(), std::string(key).c_str(), value.c_str());
}

} // namespace

ErrorTable &programErrorTable() {
    static ErrorTable table;
    return table;
}

bool fileOpensForReading(const std::string &windowsName) {
    std::FILE *file = std::fopen(nativeName(windowsName).c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// ---- ConfigChannel ----------------------------------------------------------------------------

ConfigChannel::ConfigChannel() {
    std::memset(&m_record, 0, sizeof m_record);
    setDefaultModemOptions();
}

void ConfigChannel::setDefaultModemOptions() {
    for (const std::string_view name : {"ModemSample", "ModemIncomingCallSample", "ModemClockSync"}) {
        const schema::ChannelKey *key = schema::findChannelKey(name);
        if (key != nullptr) schema::setFieldNumber(m_record, *key, static_cast<std::uint32_t>(key->defaultCode));
    }
}

std::string ConfigChannel::comment() const {
    const void *end = std::memchr(m_record.comment, '\0', sizeof m_record.comment);
    const std::size_t length = end != nullptr ? static_cast<const char *>(end) - m_record.comment : sizeof m_record.comment;
    return std::string(m_record.comment, length);
}

void ConfigChannel::setComment(std::string_view comment) {
    std::string flat;
    flat.reserve(comment.size());
    for (const char c : comment) {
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

bool ConfigurationDocument::Load() {
    const std::string file = fileName();
    if (!fileOpensForReading(file)) return false;

    const char *general = schema::kGeneralSection;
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
        for (const schema::ErrorClassName &errorClass : schema::kErrorClassNames) {
            if (value == errorClass.name) row.errorClass = errorClass.code;
        }
    }

    for (int number = 0; number < kChannelCount; ++number) loadChannel(file, number);
    return true;
}

void ConfigurationDocument::loadChannel(const std::string &file, int number) {
    const std::string section = schema::channelSectionName(number);
    std::vector<char> names(schema::kKeyListSize);
    platform::getProfileString(file, section.c_str(), nullptr, schema::kFail, names.data(), names.size());
    if (isFail(names.data())) return;

    ConfigChannel &entry = m_channels[static_cast<std::size_t>(number)];
    entry.setReferenceChar(' ');
    kdx::ChannelRecord &record = entry.record();
    // The list is zero-terminated names ending in an empty one.
    const char *const end = names.data() + names.size();
    for (const char *name = names.data(); name < end && *name != '\0'; name += std::strlen(name) + 1) {
        const schema::ChannelKey *key = schema::findChannelKey(name);
        if (key == nullptr) continue;
        const std::string value = readValue(file, section.c_str(), name, schema::kChannelValueSize);
        if (isFail(value)) continue;
        schema::applyChannelValue(record, *key, value, schema::Reader::Configurator);
    }
    entry.setDefined(true);
}

void ConfigurationDocument::Save() const {
    const std::string file = fileName();
    {
        std::FILE *created = std::fopen(nativeName(file).c_str(), "wb");
        if (created == nullptr) return;
        std::fclose(created);
    }
    platform::flushProfileCache();

    const std::string general = schema::kGeneralSection;
    if (m_singleReferenceChar) write(file, general, schema::kAddressKey.name, std::string(schema::kAddressKey.onValue));
    if (m_longAddressing) {
        write(file, general, schema::kLongAddressingKey.name, std::string(schema::kLongAddressingKey.onValue));
    }
    if (m_hasLibraryDirectory) write(file, general, schema::kLibraryDirectoryKey.name, m_libraryDirectory);
    if (m_errorHandling) {
        write(file, general, schema::kErrorsHandlingKey.name, std::string(schema::kErrorsHandlingKey.onValue));
        for (const ErrorCodeEntry &row : *m_errors) {
            for (const schema::ErrorClassName &errorClass : schema::kErrorClassNames) {
                if (errorClass.code == row.errorClass) {
                    write(file, schema::kErrorsSection, row.name, std::string(errorClass.name));
                }
            }
        }
    }

    for (int number = 0; number < kChannelCount; ++number) {
        const ConfigChannel &entry = m_channels[static_cast<std::size_t>(number)];
        if (!entry.defined()) continue;
        const std::string section = schema::channelSectionName(number);
        for (const schema::ChannelKey &key : schema::configuratorKeys()) {
            if (const std::optional<std::string> value = schema::formatChannelValue(entry.record(), key)) {
                write(file, section, key.name, *value);
            }
        }
    }
}

void ConfigurationDocument::ResetChannels() {
    for (ConfigChannel &entry : m_channels) {
        entry.setDefined(false);
        entry.setComment({});
    }
}

int ConfigurationDocument::FindFreeChannel() const {
    for (int number = 0; number < kChannelCount; ++number) {
        if (!m_channels[static_cast<std::size_t>(number)].defined()) return number;
    }
    return -1;
}

char ConfigurationDocument::FindFreeReference() const {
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
