// The configuration file reader on any file content: the input is written as KDXLMR01.INT and
// read by the cold start's reader (ReadInitFile) and the browser's (ReadInitFileForBrowseAddr),
// then through the profile reader (platform::getProfileString and one ProfileReading) into
// small buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "driver/core/config_loader.h"
#include "driver/core/driver_context.h"
#include "fuzz/fuzz_support.h"
#include "kdx.h"
#include "platform/profile.h"
#include "schema/config_schema.h"
#include "tools/kdxhost/request.h"

namespace {

using kdxfuzz::HostObject;
namespace config = kdx::config;

constexpr std::uint32_t kNumber = 1;
constexpr char kFile[] = "KDXLMR01.INT";

bool terminatedWithin(const char *text, std::size_t size) { return std::memchr(text, '\0', size) != nullptr; }

// Every byte of [data, data + size) is `value`. Not instrumented: it scans some 400 KB an input
// (the untouched channel records, the buffers' tails) and is a check, not code under test;
// through the sanitizers' memcmp and the traced comparisons it cost a tenth of the run.
#if defined(__clang__)
#define KDX_NOT_UNDER_TEST __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define KDX_NOT_UNDER_TEST
#endif
KDX_NOT_UNDER_TEST bool allBytesAre(const void *data, std::size_t size, unsigned char value) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    const std::uint64_t pattern = 0x0101010101010101ull * value;
    std::uint64_t differs = 0;
    std::size_t k = 0;
    for (; k + sizeof pattern <= size; k += sizeof pattern) {
        std::uint64_t word;
        std::memcpy(&word, bytes + k, sizeof word);
        differs |= word ^ pattern;
    }
    for (; k < size; ++k) {
        differs |= bytes[k] ^ value;
    }
    return differs == 0;
}

// A started object's context holds only what the file defines: every other channel record
// stays as createContext left it (all zero).
bool isEmptyRecord(const kdx::ChannelRecord &record) { return allBytesAre(&record, sizeof record, 0); }

void checkTexts(const kdx::ChannelRecord &record) {
    for (const config::ChannelKey &key : config::kChannelKeys) {
        if (key.kind == config::KeyKind::Text) {
            FUZZ_CHECK(terminatedWithin(reinterpret_cast<const char *>(&record) + key.offset, key.size));
        }
    }
}

// A value name's code or the key's fallback: what the driver's rules leave in an enumerated
// field that started from its default.
bool isKnownCode(const config::ChannelKey &key, std::int64_t code) {
    if (code == key.driverFallback || code == key.defaultCode) {
        return true;
    }
    return std::any_of(key.values.begin(), key.values.end(),
                       [code](const config::ValueName &value) { return value.code == code; });
}

void checkContext(const kdx::DriverContext &context, bool coldStart) {
    for (const auto &name : context.keyNameTable) {
        FUZZ_CHECK(terminatedWithin(name, sizeof name));
    }
    FUZZ_CHECK(terminatedWithin(context.libraryDirectory, sizeof context.libraryDirectory));
    for (int channel = 0; channel < kdx::kChannelTableSize; ++channel) {
        const kdx::ChannelRecord &record = context.channels[channel];
        if (record.defined == 0) {
            FUZZ_CHECK(isEmptyRecord(record));
            continue;
        }
        FUZZ_CHECK(channel < kdx::kChannelCount);
        FUZZ_CHECK(record.defined == 1);
        FUZZ_CHECK(record.setup.openFlag == 0);
        FUZZ_CHECK(record.setup.connected == 0);
        checkTexts(record);
        if (coldStart) {
            for (const config::ChannelKey &key : config::kChannelKeys) {
                if (key.kind == config::KeyKind::Enumeration) {
                    FUZZ_CHECK(isKnownCode(key, config::fieldNumber(record, key)));
                }
            }
        }
    }
}

void checkDriver(const CTvxDrv &driver) {
    FUZZ_CHECK(driver.singleReferenceChar == 0 || driver.singleReferenceChar == 1);
    FUZZ_CHECK(driver.longAddressing == 0 || driver.longAddressing == 1);
    FUZZ_CHECK(terminatedWithin(driver.libraryDirectory, config::kLibraryDirectoryValueSize));
    FUZZ_CHECK(driver.context->singleReferenceChar == driver.singleReferenceChar);
}

// A context as createContext leaves it (all zero, its owner set), in storage kept for the whole
// run: a fresh allocation of this size for every input costs more in page faults than the
// reading itself.
kdx::DriverContext *freshContext(kdx::DriverContext *&kept, CTvxDrv &driver) {
    if (kept == nullptr) {
        kept = kdx::createContext(driver);
    } else {
        kept->~DriverContext();
        new (kept) kdx::DriverContext();
        kept->owner = &driver;
    }
    return kept;
}
kdx::DriverContext *g_coldStartContext = nullptr;
kdx::DriverContext *g_browserContext = nullptr;

KdxRequest requestFor(CTvxDrv &driver) { return kdxhost::makeRequest(KDX_COLD_START, &driver, kNumber); }

// One reader's pass over the file into the context kept for it; `coldStart` names the reader.
void readWith(bool (*reader)(CTvxDrv &, const KdxRequest &), CTvxDrv &driver, kdx::DriverContext *&kept,
              bool coldStart) {
    driver.context = freshContext(kept, driver);
    driver.context->driverNumber = kNumber;
    FUZZ_CHECK(reader(driver, requestFor(driver)));
    checkDriver(driver);
    checkContext(*driver.context, coldStart);
}

void readAsColdStart(CTvxDrv &driver) {
    driver.comOn = 1;
    driver.driverNumber = kNumber;
    driver.started = 0;
    readWith(kdx::ReadInitFile, driver, g_coldStartContext, true);
}

void readAsBrowser(CTvxDrv &driver) {
    driver.driverNumber = kNumber;
    driver.singleReferenceChar = 0;
    driver.longAddressing = 0;
    readWith(kdx::ReadInitFileForBrowseAddr, driver, g_browserContext, false);
}

// Both readers take the same options and define the same channels; the reference character
// and the comment have no default, so they read alike too.
void checkReadersAgree(const CTvxDrv &coldStart, const CTvxDrv &browser) {
    FUZZ_CHECK(coldStart.singleReferenceChar == browser.singleReferenceChar);
    FUZZ_CHECK(coldStart.longAddressing == browser.longAddressing);
    FUZZ_CHECK(std::strcmp(coldStart.libraryDirectory, browser.libraryDirectory) == 0);
    for (int channel = 0; channel < kdx::kChannelTableSize; ++channel) {
        const kdx::ChannelRecord &a = coldStart.context->channels[channel];
        const kdx::ChannelRecord &b = browser.context->channels[channel];
        FUZZ_CHECK(a.defined == b.defined);
        FUZZ_CHECK(a.referenceChar == b.referenceChar);
        FUZZ_CHECK(std::strcmp(a.comment, b.comment) == 0);
    }
}

// ---- the profile reader ---------------------------------------------------------------------

constexpr std::size_t kSmallBuffer = 256;
constexpr unsigned char kUnwritten = 0xCC;
constexpr std::size_t kSizes[] = {0, 1, 2, 3, 5, 17, 256};

// One call with a buffer of `size` inside 256 bytes: nothing at or past `size` is written, the
// result is terminated within it and is the start of what an ample buffer receives.
// `list`: the answer is a list of names (else a value or the default text). Both forms answer
// through one function, so the cuts are asked of the reading (no file access per call).
void checkCut(const platform::ProfileReading &reading, const char *section, const char *key, bool list,
              const std::vector<char> &whole, std::size_t wholeLength) {
    for (const std::size_t size : kSizes) {
        unsigned char buffer[kSmallBuffer + 16];
        std::memset(buffer, kUnwritten, sizeof buffer);
        const std::size_t result =
            reading.getString(section, key, config::kFail, reinterpret_cast<char *>(buffer), size);
        FUZZ_CHECK(allBytesAre(buffer + size, sizeof buffer - size, kUnwritten));
        if (size == 0) {
            FUZZ_CHECK(result == 0);
            continue;
        }
        FUZZ_CHECK(result < size);
        FUZZ_CHECK(buffer[result] == '\0');
        FUZZ_CHECK(result <= wholeLength);
        FUZZ_CHECK(std::memcmp(buffer, whole.data(), result) == 0);
        if (list && result < wholeLength && size >= 2) {
            // A cut list ends in two zeros.
            FUZZ_CHECK(result == size - 2 && buffer[size - 1] == '\0');
        }
    }
}

// The file by its full name: the readers above take it by the driver's relative one, and the
// profile checks below need not resolve it again for each of their calls.
const std::string &profilePath() {
    static const std::string path = kdxfuzz::scratchDir() + "/" + kFile;
    return path;
}

void checkProfile(std::size_t inputSize) {
    const std::string &file = profilePath();
    // Nothing read from the file is longer than the file.
    std::vector<char> whole(inputSize + 16);
    std::vector<char> fromReading(whole.size());
    const platform::ProfileReading reading(file);
    auto readWhole = [&](const char *section, const char *key, bool list) {
        const std::size_t length =
            platform::getProfileString(file, section, key, config::kFail, whole.data(), whole.size());
        FUZZ_CHECK(length < whole.size());
        // A reading of the unchanged file answers as the file does.
        FUZZ_CHECK(reading.getString(section, key, config::kFail, fromReading.data(), fromReading.size()) == length);
        FUZZ_CHECK(std::memcmp(fromReading.data(), whole.data(), length + 1) == 0);
        checkCut(reading, section, key, list, whole, length);
        return length;
    };

    readWhole(nullptr, nullptr, true);
    // Names with a zero byte cannot be asked for through the C interface.
    auto nameable = [](const std::string &name) { return name.find('\0') == std::string::npos; };
    constexpr std::size_t kSectionsChecked = 3;
    constexpr std::size_t kKeysChecked = 4;
    std::size_t sectionsChecked = 0;
    for (const std::string &section : platform::profileSectionNames(file)) {
        if (!nameable(section) || sectionsChecked++ == kSectionsChecked) {
            continue;
        }
        const std::vector<std::string> keys = platform::profileKeyNames(file, section);
        // A section without keys counts as absent: the default text answers.
        readWhole(section.c_str(), nullptr, !keys.empty());
        std::size_t keysChecked = 0;
        for (const std::string &key : keys) {
            if (!nameable(key) || keysChecked++ == kKeysChecked) {
                continue;
            }
            const std::size_t length = readWhole(section.c_str(), key.c_str(), false);
            // Both forms answer the first section and key of a name alike.
            const std::optional<std::string> value = platform::readProfileValue(file, section, key);
            FUZZ_CHECK(value.has_value());
            FUZZ_CHECK(length == value->size() && std::memcmp(whole.data(), value->data(), length) == 0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    kdxfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    kdxfuzz::InScratchDir inScratch;
    kdxfuzz::writeFile(kFile, data, size);
    // A rewrite within one clock tick of the same size would otherwise be served from the cache.
    platform::flushProfileCache();
    HostObject coldStart;
    HostObject browser;
    readAsColdStart(*coldStart);
    readAsBrowser(*browser);
    checkReadersAgree(*coldStart, *browser);
    checkProfile(size);
    kdxfuzz::clearKernelLog();
    // The input frees what it allocated: libFuzzer's leak check then runs only on a real leak.
    platform::flushProfileCache();
    return 0;
}
