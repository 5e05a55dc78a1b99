/*
 * Runs the driver plug-in against simulated controllers: it loads the modules, gives each driver
 * number a zeroed object, and turns tag reads and writes into plug-in commands. open() must
 * succeed first, then start() cold starts the drivers and has them check each tag's address;
 * read(), write() and sampleCycle() send requests only for tags that passed. A value read goes
 * from the driver into a buffer, is split into the tag's elements, and the first one is put into
 * the kernel gate. end() closes the drivers and refuses requests from then on. The log is the
 * state shared with the plug-in's threads, so its methods take logMutex_.
 */
#include "tools/kdxhost/host.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/library.h"
#include "platform/module_reference.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "sim/kernel/tvxsim.h"
#include "tmx.h"
#include "tools/kdxhost/stored_values.h"
#include "tools/kdxhost/text.h"
#include "tools/kdxhost/values.h"

namespace kdxhost {
namespace {

namespace fs = std::filesystem;

constexpr const char *kHostClientName = "kdxhost";
constexpr const char *kLibraryFileName = "VektDll.Dll";
constexpr const char *kUserLibraryFileName = "VektUsr.Dll";
// Largest driver object size accepted from the plug-in, 1,048,576 bytes. sizeDriverObjects() tests
// it before any memory is allocated.
constexpr std::uint32_t kLargestDriverObject = 1u << 20;
// Long enough for every shutdown thread to take the kernel's message (they wait in steps of
// one second) and to leave the plug-in; its code stays mapped until they have in any case.
constexpr auto kShutdownGrace = std::chrono::seconds(5);

// The number is padded to two digits, so driver 3 gives a name ending in "Client 03". end() finds
// a driver's kernel client by this exact text, so a change here would make it miss the clients it
// has to shut down and wait for.
std::string clientNameOf(std::uint32_t driverNumber) {
    char name[64];
    std::snprintf(name, sizeof name, "Kelo-Marten LMR Client %02u", driverNumber);
    return name;
}

// Relative paths are resolved against the working directory of the moment, so the result depends
// on whether enterPlant() has run yet. On an error the path comes back as it was given.
std::string absolute(const std::string &path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

// The request a read or write of the tag sends, over the host's value buffer.
KdxBlockRecord blockRecordOf(const TagState &tag, std::vector<std::uint32_t> &buffer) {
    // The record only borrows the address text and the buffer. The tag must stay alive, and the
    // buffer must not be resized, until the command that uses the record has returned.
    KdxBlockRecord record{};
    record.addressText = tag.definition.address.c_str();
    record.tag = tag.tag;
    record.dataType = tag.definition.dataType;
    record.count = static_cast<std::uint32_t>(tag.definition.count);
    record.values = buffer.data();
    return record;
}

} // namespace

std::string programDirectory() {
    // The address of a function in this module identifies the module, so the result does not
    // depend on the working directory, which open() changes.
    return platform::directoryOf(platform::modulePath(reinterpret_cast<const void *>(&programDirectory)));
}

std::string defaultPluginPath() {
    return platform::joinPath(programDirectory(), std::string("kdxwnlmr") + platform::kModuleSuffix);
}

Host::Host(HostOptions options) : options_(std::move(options)) {}

// The order matters. end() comes first because it still needs the log and the kernel clients; the
// callback is detached before the members it writes to go away; and the plant, which works through
// the library's handle, is dropped before that library is freed. The tests for null, zero and
// empty let a host be destroyed whose open() stopped halfway.
Host::~Host() {
    end();
    TvxSimSetLogCallback(nullptr, nullptr);
    if (clientId_ != 0) TvxRmClient(clientId_);
    plant_.reset();
    if (userLibrary_ != nullptr) platform::freeLibrary(userLibrary_);
    if (library_ != nullptr) platform::freeLibrary(library_);
    if (!previousDirectory_.empty()) platform::setCurrentDirectory(previousDirectory_);
}

// Can be entered from the plug-in's threads, so it gets the host through the context pointer and
// holds the lock throughout. Writing the file under the same lock keeps its lines in the order of
// log_. A null text becomes an empty line.
void Host::onLog(void *context, std::int32_t level, const char *text) {
    auto *host = static_cast<Host *>(context);
    std::lock_guard<std::mutex> lock(host->logMutex_);
    host->log_.push_back({level, text != nullptr ? text : "", platform::wallClockMilliseconds()});
    host->logFile_.write(host->log_.back());
}

// Each step uses what earlier ones left: the paths are fixed before the working directory changes,
// the drivers are known before the library is chosen, and the channel maps are read before the
// gates are defined. When a step fails opened_ stays false, so start() and end() do nothing and
// the destructor releases what was acquired.
bool Host::open(const TagList &tags, std::string &error) {
    if (opened_) {
        error = "the host is already open";
        return false;
    }
    std::string plantFile;
    if (!findFiles(plantFile, error) || !enterPlant(error)) return false;
    readDriverConfigurations(tags);
    if (!connectLog(error)) return false;
    if (!plugin_.load(pluginPath_)) {
        error = plugin_.error();
        return false;
    }
    if (!loadLibraries(error) || !loadPlant(plantFile, error)) return false;
    if (!sizeDriverObjects(error) || !defineGates(tags, error)) return false;
    opened_ = true;
    return true;
}

bool Host::findFiles(std::string &plantFile, std::string &error) {
    std::error_code fsError;
    // Made absolute while the caller's working directory still holds; enterPlant() moves away from
    // it, after which a relative path would point elsewhere.
    plantDirectory_ = absolute(options_.plantDirectory);
    if (!fs::is_directory(plantDirectory_, fsError)) {
        error = "plant directory '" + options_.plantDirectory + "' does not exist or is not a directory";
        return false;
    }
    pluginPath_ = options_.pluginPath.empty() ? defaultPluginPath() : absolute(options_.pluginPath);
    if (!fs::is_regular_file(pluginPath_, fsError)) {
        error = "plug-in '" + pluginPath_ + "' does not exist or is not a file";
        return false;
    }
    plantFile = plantDirectory_ + "/" + kPlantFileName;
    if (!fs::is_regular_file(plantFile, fsError)) {
        error = "plant directory '" + plantDirectory_ + "' has no " + kPlantFileName;
        return false;
    }
    return true;
}

// The host runs in the plant directory, where the driver finds its configuration files, and the
// machine's registry is the plant's own (a missing file is an empty registry).
bool Host::enterPlant(std::string &error) {
    // Saved before the change so that the destructor can go back; an empty value means there is
    // nothing to restore.
    previousDirectory_ = platform::currentDirectory();
    if (!platform::setCurrentDirectory(plantDirectory_)) {
        error = "cannot make '" + plantDirectory_ + "' the working directory";
        return false;
    }
    if (!platform::useRegistryFile(plantDirectory_ + "/" + kRegistryFileName)) {
        error = "cannot point the registry at the plant's " + std::string(kRegistryFileName);
        return false;
    }
    return true;
}

// Makes one DriverState per driver number in the tag list. A missing configuration file is only a
// warning, and that driver is still started.
void Host::readDriverConfigurations(const TagList &tags) {
    for (const std::uint32_t number : tags.driverNumbers()) {
        DriverState driver;
        driver.number = number;
        driver.channels = readChannelMap(plantDirectory_ + "/" + configurationFileName(number));
        if (!driver.channels.fileFound)
            warnings_.push_back("driver " + std::to_string(number) + " has no " + configurationFileName(number) +
                                " in the plant directory");
        drivers_.push_back(std::move(driver));
    }
}

// A log that cannot be written is found before anything runs, not after the run it missed.
bool Host::connectLog(std::string &error) {
    if (!options_.logFile.empty() && !logFile_.open(absolute(options_.logFile))) {
        error = "cannot write the log file '" + options_.logFile + "'";
        return false;
    }
    // Registered before the client is made and the plug-in is loaded, so that lines logged during
    // those steps are kept too.
    TvxSimSetLogCallback(&Host::onLog, this);
    // On refusal the id is put back to 0, which the destructor reads as "no client to remove".
    if (TvxMkClient(kHostClientName, 1, 0, &clientId_) != TVX_OK) {
        clientId_ = 0;
        error = "the host kernel refused the host's own client";
        return false;
    }
    return true;
}

// The library the driver will load: from the directory its configuration names, else by bare
// name, which finds the plug-in's sibling, or the copy beside kdxhost once that is loaded.
bool Host::loadLibraries(std::string &error) {
    std::error_code fsError;
    // Candidates in rising priority: the plug-in's directory, the program's directory if the
    // library is not beside the plug-in, then the directory a driver's configuration names.
    std::string libraryDirectory = platform::directoryOf(pluginPath_);
    if (!fs::is_regular_file(platform::joinPath(libraryDirectory, kLibraryFileName), fsError))
        libraryDirectory = programDirectory();
    for (const DriverState &driver : drivers_) {
        const auto vekt = platform::readProfileValue(configurationFileName(driver.number), "General", "VEKT");
        // The first driver with a usable entry decides for the whole process, since a single
        // library is loaded. With "FAIL" for driver 1 and "libs" for driver 2, driver 1 is passed
        // over and "libs" is taken, relative to the plant directory that is now the working
        // directory.
        if (vekt && !vekt->empty() && *vekt != "FAIL") {
            libraryDirectory = absolute(platform::nativePath(*vekt));
            break;
        }
    }
    libraryPath_ = platform::joinPath(libraryDirectory, kLibraryFileName);
    library_ = platform::loadLibrary(libraryPath_);
    if (library_ == nullptr) {
        error = "cannot load the communication library '" + libraryPath_ + "': " + platform::lastLoadError();
        return false;
    }
    // Its sibling too: a load by bare name from inside the plug-in then finds the pair in the
    // process even where the plug-in's own search path is not consulted (sanitizer builds).
    userLibrary_ = platform::loadLibrary(platform::joinPath(libraryDirectory, kUserLibraryFileName));
    // Unlike the main library this one is not required, so a failed load is a warning and open()
    // goes on.
    if (userLibrary_ == nullptr)
        warnings_.push_back("cannot load '" + platform::joinPath(libraryDirectory, kUserLibraryFileName) +
                            "': " + platform::lastLoadError());
    return true;
}

bool Host::loadPlant(const std::string &plantFile, std::string &error) {
    // The control works on the library instance loaded above, so the plant it loads is the one
    // that instance serves.
    plant_ = std::make_unique<tmxsim::Control>(library_);
    if (!plant_->bound()) {
        error = "'" + libraryPath_ + "' has no simulated controllers (missing " + plant_->missing() + ")";
        return false;
    }
    const std::int32_t loaded = plant_->loadPlant(plantFile);
    if (loaded != TMXSIM_OK) {
        error = "the communication library did not load the plant '" + plantFile + "' (code " + std::to_string(loaded) +
                ")";
        return false;
    }
    // Each message names the file and line itself.
    for (const std::string &line : splitLines(plant_->plantMessages())) {
        if (!line.empty()) warnings_.push_back(printable(line)); // values as written, control characters too
    }
    return true;
}

bool Host::sizeDriverObjects(std::string &error) {
    KdxInfo info{};
    // Asked before any driver object exists, hence the null object and driver number 0. A failed
    // call, a size of zero and a size above the limit are all refused, because the allocation
    // below relies on this number.
    if (plugin_.call(KDX_GET_INFO, nullptr, 0, &info) != 0 || info.driverObjectSize == 0 ||
        info.driverObjectSize > kLargestDriverObject) {
        error = "plug-in '" + pluginPath_ + "' reports no usable driver object size (" +
                std::to_string(info.driverObjectSize) + " bytes)";
        return false;
    }
    driverObjectSize_ = info.driverObjectSize;
    // Rounds up to whole 64-bit words, which also gives the object 8-byte alignment: 20 bytes
    // become (20 + 7) / 8 = 3 words, or 24 bytes. The driver is handed the address of this memory,
    // so the vector must not be resized once the driver has started.
    for (DriverState &driver : drivers_) driver.memory.assign((driverObjectSize_ + 7) / 8, 0);
    return true;
}

bool Host::defineGates(const TagList &tags, std::string &error) {
    for (const TagSpec &definition : tags.tags) {
        TagState tag;
        tag.definition = definition;
        // The kernel is given the driver number less one, so driver 1 is passed as 0. A negative
        // return is a refusal; other values are the gate's id.
        const std::int32_t id =
            TvxSimDefineGate(definition.name.c_str(), 1, static_cast<std::int32_t>(definition.driverNumber) - 1,
                             definition.address.c_str(), definition.dataType);
        if (id < 0) {
            error = "the host kernel refused gate '" + definition.name + "'";
            return false;
        }
        tag.gateId = static_cast<std::uint32_t>(id);
        // The optional is tested for presence, not for its value, so channel 0 counts as a
        // channel. A tag whose address names none is never a modem tag.
        if (const DriverState *driver = findDriver(definition.driverNumber)) {
            tag.channel = driver->channels.channelOf(definition.address);
            tag.modemChannel = tag.channel && driver->channels.isModemChannel(*tag.channel);
        }
        tags_.push_back(std::move(tag));
    }
    return true;
}

std::int32_t Host::send(DriverState &driver, std::uint32_t command, void *data) {
    return plugin_.call(command, driver.object(), driver.number, data);
}

// All drivers are cold started before the first address check, as the checks are sent to those
// drivers. A failed cold start is recorded but does not stop the checks of that driver's tags.
void Host::start() {
    if (!opened_ || ended_) return;
    logBeforeStart_ = logSize();
    for (DriverState &driver : drivers_) {
        KdxColdStartData start{};
        start.comOn = 1;
        const std::size_t logBefore = logSize();
        driver.coldStartResult = send(driver, KDX_COLD_START, &start);
        driver.coldStartLog = logSince(logBefore);
    }
    for (TagState &tag : tags_) check(tag);
    logAfterStart_ = logSize();
}

// A count of 1 uses the single address command and a count of 4 the block command. A tag without a
// driver returns early and keeps checkResult at -1, so accepted() stays false and nothing is ever
// sent for it.
void Host::check(TagState &tag) {
    DriverState *driver = driverOf(tag);
    if (driver == nullptr) return;
    KdxAddressRecord record{};
    record.addressText = tag.definition.address.c_str();
    record.dataType = tag.definition.dataType;
    record.blockSize = tag.definition.count;
    const std::uint32_t command = tag.definition.count > 1 ? KDX_BLOCK_PARSE : KDX_PARSE_ADDRESS;
    const std::size_t logBefore = logSize();
    tag.checkResult = send(*driver, command, &record);
    // Takes every line added since the mark, including those that other threads logged in the
    // meantime.
    tag.checkLog = logSince(logBefore);
    // Copied whatever the result was, so the parsed address may only be relied on when accepted()
    // is true.
    tag.tag = record.tag;
    tag.hasResult = true;
    tag.lastResult = tag.checkResult;
}

DriverState *Host::driverOf(const TagState &tag) {
    for (DriverState &driver : drivers_) {
        if (driver.number == tag.definition.driverNumber) return &driver;
    }
    return nullptr;
}

const DriverState *Host::findDriver(std::uint32_t number) const {
    for (const DriverState &driver : drivers_) {
        if (driver.number == number) return &driver;
    }
    return nullptr;
}

// Returns the first tag of that name. The pointer leads into tags_, which only open() fills.
TagState *Host::findTag(const std::string &name) {
    for (TagState &tag : tags_) {
        if (tag.definition.name == name) return &tag;
    }
    return nullptr;
}

// The tag is returned by value and never joins tags_, so sample cycles do not visit it. Asked for
// before open() or after end() it goes unchecked, and read() and write() then refuse it.
TagState Host::commandTag(std::uint32_t driverNumber, const std::string &address) {
    TagState tag;
    tag.definition.name = address;
    tag.definition.driverNumber = driverNumber;
    tag.definition.address = address;
    tag.definition.dataType = 0;
    tag.definition.sampled = false;
    tag.hasGate = false;
    if (opened_ && !ended_) check(tag);
    return tag;
}

// Called only after a successful read, so a failed one leaves the previous elements in place.
void Host::store(TagState &tag, const std::vector<std::uint32_t> &buffer) {
    // A time-stamp read tag has no value of its own: the driver stores the records' values.
    if (tag.letter() == 'X') return;
    const std::uint32_t count = static_cast<std::uint32_t>(tag.definition.count);
    tag.elements.clear();
    if (!tag.hasGate) {
        // Without a gate there is nothing to cook the value with, so the raw word is kept.
        // Sixteen-bit types sit in the upper half of the word: 0x12340000 becomes 0x1234, which is
        // 4660.
        for (const std::uint32_t raw : rawElements(tag.tag, count, buffer))
            tag.elements.push_back(isSixteenBitType(tag.definition.dataType) ? raw >> 16 : raw);
        return;
    }
    for (const std::uint32_t raw : rawElements(tag.tag, count, buffer)) {
        double value = 0;
        TvxCook(clientId_, tag.gateId, raw, &value);
        tag.elements.push_back(value);
    }
    // The gate holds a single value, so only the first element of a block reaches it; the others
    // are found in elements alone. The test guards front(), which is undefined on an empty vector.
    if (!tag.elements.empty()) TvxPutGateVal(clientId_, tag.gateId, 2, tag.elements.front(), 0, 0);
}

// The gatekeeper of read() and write(). When it returns null, outcome.sent is still false and
// outcome.error holds the reason, so callers can return the outcome as it is.
DriverState *Host::requestable(const TagState &tag, ReadOutcome &outcome) {
    DriverState *driver = driverOf(tag);
    if (ended_ || driver == nullptr || !plugin_.loaded()) {
        outcome.error = "the host has ended its drivers";
        return nullptr;
    }
    if (!tag.accepted()) {
        outcome.error = "the driver refused the tag's address (check result " + std::to_string(tag.checkResult) + ")";
        return nullptr;
    }
    return driver;
}

// The driver works on the buffer through the record: a read leaves its raw words there, a write
// takes them from it. From here on outcome.sent is true, and success is judged by outcome.result.
void Host::sendBlock(DriverState &driver, TagState &tag, std::uint32_t command, std::vector<std::uint32_t> &buffer,
                     ReadOutcome &outcome) {
    KdxBlockRecord record = blockRecordOf(tag, buffer);
    outcome.sent = true;
    outcome.result = send(driver, command, &record);
    tag.hasResult = true;
    tag.lastResult = outcome.result;
}

ReadOutcome Host::read(TagState &tag) {
    ReadOutcome outcome;
    DriverState *driver = requestable(tag, outcome);
    if (driver == nullptr) return outcome;
    const auto count = static_cast<std::uint32_t>(tag.definition.count);
    std::vector<std::uint32_t> buffer = valueBuffer(count);
    sendBlock(*driver, tag, KDX_BLOCK_READ, buffer, outcome);
    // Counts requests sent, successful or not.
    ++tag.reads;
    if (outcome.result == 0) store(tag, buffer);
    return outcome;
}

// The values are tested in full before anything is sent. When they cannot be encoded, or would be
// stored differently from what was written, the outcome carries the reason, sent stays false and
// the write is not counted.
ReadOutcome Host::write(TagState &tag, const std::vector<std::string> &values) {
    ReadOutcome outcome;
    DriverState *driver = requestable(tag, outcome);
    if (driver == nullptr) return outcome;
    const auto count = static_cast<std::uint32_t>(tag.definition.count);
    std::vector<std::uint32_t> buffer;
    if (!encodeValues(tag.tag, tag.definition.dataType, count, values, buffer, outcome.error)) return outcome;
    // The text conversion is lent from the loaded library, so the comparison uses the same
    // conversion that textToFfp() offers.
    if (const auto reason = storedDifferently(tag.tag, tag.definition.dataType, values,
                                              [this](const std::string &text) { return textToFfp(text); })) {
        outcome.error = *reason;
        return outcome;
    }
    sendBlock(*driver, tag, KDX_BLOCK_WRITE, buffer, outcome);
    ++tag.writes;
    return outcome;
}

// Tags off the modem channels need only an accepted address and the sampled setting. Modem tags
// depend on a gate flag that can change while the host runs, so the answer must be asked for again
// in each cycle.
bool Host::sampleAllowed(const TagState &tag) const {
    if (ended_ || !tag.accepted() || !tag.definition.sampled) return false;
    if (!tag.modemChannel) return true;
    // A remote station's gates are sampled only while the driver has switched them on.
    const auto flag = gateFlag(tag);
    return flag && (*flag == TVX_FLAG_SAMPLE_ALWAYS || *flag == TVX_FLAG_SAMPLE_IN_MONITOR);
}

// Tests in the same order as sampleAllowed(), and the two must be changed together. The last
// return is reached only by modem tags, the one case left once the earlier tests have passed.
std::string Host::sampleSkipReason(const TagState &tag) const {
    if (ended_) return "drivers ended";
    if (!tag.accepted()) return "address refused";
    if (!tag.definition.sampled) return "nosample";
    if (sampleAllowed(tag)) {
        if (tag.notDue)
            return tag.definition.intervalMs > 0 ? "interval " + std::to_string(tag.definition.intervalMs) + " ms"
                                                 : "interval " + std::to_string(defaultIntervalMs_) + " ms (default)";
        return "";
    }
    const auto flag = gateFlag(tag);
    return "modem channel, sampling " + (flag && *flag != 0 ? "flag " + std::to_string(*flag) : std::string("off"));
}

Host::CycleSummary Host::sampleCycle(std::int64_t nowMs, std::int64_t defaultIntervalMs) {
    CycleSummary summary;
    // Kept so that sampleSkipReason() can name the default interval that held a tag back.
    defaultIntervalMs_ = defaultIntervalMs;
    for (TagState &tag : tags_) {
        tag.notDue = false;
        if (!sampleAllowed(tag)) {
            ++summary.skipped;
            continue;
        }
        if (nowMs >= 0) {
            const std::int64_t interval = tag.definition.intervalMs > 0 ? tag.definition.intervalMs : defaultIntervalMs;
            // With an interval of 1000 ms and a last read at 5000, a cycle at 5900 leaves the tag
            // (900 < 1000) and one at 6000 reads it. The initial -1 means never read, so the first
            // timed cycle reads at once.
            if (tag.lastSampleMs >= 0 && nowMs - tag.lastSampleMs < interval) {
                tag.notDue = true;
                ++summary.notDue;
                continue;
            }
            // Stamped before the read, so a tag whose read fails also waits a full interval before
            // the next try. Untimed cycles do not touch the stamp.
            tag.lastSampleMs = nowMs;
        }
        const ReadOutcome outcome = read(tag);
        ++summary.read;
        // Failed reads are counted in read as well, so failed is never larger than read.
        if (!outcome.sent || outcome.result != 0) ++summary.failed;
    }
    return summary;
}

// ended_ is set before anything is torn down, so requests made from now on are refused before they
// could reach an unloaded plug-in.
void Host::end() {
    if (!opened_ || ended_) return;
    ended_ = true;
    for (DriverState &driver : drivers_) {
        // Only a negative cold start result means there is nothing to end; zero and positive
        // results get the end command.
        if (driver.coldStartResult < 0 || driver.ended) continue;
        send(driver, KDX_END, nullptr);
        driver.ended = true;
    }
    // The kernel tells the drivers' clients to go, as at the host's own shutdown.
    std::vector<std::uint8_t> clients;
    for (const DriverState &driver : drivers_) {
        // An id of 0 means that the kernel has no client of that name, so there is nothing to tell
        // or wait for.
        if (const std::uint8_t id = TvxSimFindClient(clientNameOf(driver.number).c_str()); id != 0) {
            TvxSimPostShutdown(id);
            clients.push_back(id);
        }
    }
    // One deadline serves all clients, so the waiting loop lasts about five seconds in total,
    // however many drivers there are.
    const auto deadline = std::chrono::steady_clock::now() + kShutdownGrace;
    for (const std::uint8_t id : clients) {
        while (TvxSimClientExists(id) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A thread that has removed its client still logs its end on its way out of the plug-in.
    // Where threads hold the plug-in (Windows) it goes only with them, and waiting until it has
    // keeps those lines ahead of what the host does next; elsewhere the unload joins them.
    const auto left = platform::threadsHoldTheirModule()
                          ? std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{})
                          : std::chrono::steady_clock::duration{};
    // Gets what remains of the same grace: if the clients were gone after 2 seconds, about 3000 ms
    // are left. It is zero once the deadline has passed, and where threads do not hold their
    // module.
    plugin_.unload(std::chrono::duration_cast<std::chrono::milliseconds>(left));
}

// This call reports success as 1, not as TVX_OK like the flag query below, so the two tests must
// not be made alike.
std::optional<GateValue> Host::gateValue(const TagState &tag) const {
    TvxSimValue value{};
    if (TvxSimGetGateValue(tag.gateId, &value) != 1) return std::nullopt;
    return GateValue{value.value, value.unixSeconds, value.milliseconds};
}

std::optional<std::uint32_t> Host::gateFlag(const TagState &tag) const {
    std::uint32_t flag = 0;
    if (TvxSimGetGateFlag(tag.gateId, &flag) != TVX_OK) return std::nullopt;
    return flag;
}

// Empty when the library does not export the function or when it reports a non-zero code for the
// text.
std::optional<std::uint32_t> Host::textToFfp(const std::string &text) const {
    const auto convert = platform::findFunction<TmxAToFFPFunction>(library_, "TmxAToFFP");
    if (convert == nullptr) return std::nullopt;
    std::int32_t code = 0;
    const std::uint32_t ffp = convert(text.c_str(), &code);
    if (code != 0) return std::nullopt;
    return ffp;
}

std::vector<LogEntry> Host::log() const {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
}

// Serves as a mark: taken before a command and handed to logSince() afterwards, it yields the
// lines added in between.
std::size_t Host::logSize() const {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_.size();
}

std::vector<LogEntry> Host::logSince(std::size_t index, std::size_t end) const {
    std::lock_guard<std::mutex> lock(logMutex_);
    end = std::min(end, log_.size());
    if (index >= end) return {};
    return {log_.begin() + static_cast<std::ptrdiff_t>(index), log_.begin() + static_cast<std::ptrdiff_t>(end)};
}

// The mark only moves forward and never past the end. With 4 lines taken out of 10, an index of 2
// leaves it at 4 and an index of 50 sets it to 10.
void Host::skipLogTo(std::size_t index) {
    std::lock_guard<std::mutex> lock(logMutex_);
    logTaken_ = std::max(logTaken_, std::min(index, log_.size()));
}

// Copying and moving the mark happen under one lock, so a line logged meanwhile is neither lost
// nor handed out twice. It relies on logTaken_ never exceeding the log's size, which holds because
// the log only grows.
std::vector<LogEntry> Host::takeNewLogLines() {
    std::lock_guard<std::mutex> lock(logMutex_);
    std::vector<LogEntry> lines(log_.begin() + static_cast<std::ptrdiff_t>(logTaken_), log_.end());
    logTaken_ = log_.size();
    return lines;
}

bool Host::logHas(const std::string &text) const { return logCount(text) > 0; }

// Compares whole lines, so a text that is only part of a line does not count.
std::size_t Host::logCount(const std::string &text) const {
    std::lock_guard<std::mutex> lock(logMutex_);
    std::size_t count = 0;
    for (const LogEntry &entry : log_) count += entry.text == text ? 1 : 0;
    return count;
}

} // namespace kdxhost
