// The host: the plug-in behind KdxMain, the kernel stand-in's gates, one driver object per
// driver number, and the simulated controllers of the plant. Everything runs on the calling
// thread except what the plug-in runs on threads of its own (it logs through the kernel).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kdx.h"
#include "platform/library.h"
#include "schema/address_vocabulary.h"
#include "sim/plc/tmxsim.hpp"
#include "tools/kdxhost/channel_map.h"
#include "tools/kdxhost/log_lines.h"
#include "tools/kdxhost/plugin.h"
#include "tools/kdxhost/tag_list.h"

namespace kdxhost {

// The files of a plant directory.
inline constexpr const char *kTagFileName = "tags.txt";
inline constexpr const char *kPlantFileName = "TmxPlant.ini";
inline constexpr const char *kRegistryFileName = "registry.txt";

struct HostOptions {
    std::string plantDirectory;
    std::string pluginPath; // empty: kdxwnlmr.so beside the kdxhost program
    std::string logFile;    // empty: none; else every log line is appended to it with its time
};

// One tag as the host keeps it.
struct TagState {
    TagSpec definition;
    std::uint32_t gateId = 0;
    bool hasGate = true;        // false: a request of the host's own, with no gate in the kernel
    std::optional<int> channel; // the channel its address names, when it names one
    bool modemChannel = false;
    std::int32_t checkResult = -1; // the address check (command 3, or 4 for a block)
    TagAddress tag{};              // as the check filled it
    bool hasResult = false;
    std::int32_t lastResult = 0; // of the latest check, read or write
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    std::vector<double> elements;   // of the latest successful read
    std::int64_t lastSampleMs = -1; // when a timed sample cycle last read it
    bool notDue = false;            // the latest timed cycle left it: its interval had not passed
    std::vector<LogEntry> checkLog; // what the driver logged during the address check

    bool accepted() const { return checkResult == 0; }
    char letter() const { return kdx::address::letterOf(tag.kind); }
};

struct DriverState {
    std::uint32_t number = 0;
    std::vector<std::uint64_t> memory; // the driver object, of the size KdxInfo reports
    std::int32_t coldStartResult = -1;
    std::vector<LogEntry> coldStartLog; // what the driver logged during its cold start
    bool ended = false;
    ChannelMap channels;

    CTvxDrv *object() { return reinterpret_cast<CTvxDrv *>(memory.data()); }
};

// The current value of a gate in the kernel.
struct GateValue {
    double value = 0;
    std::int64_t unixSeconds = 0;
    std::uint16_t milliseconds = 0;
};

struct ReadOutcome {
    bool sent = false; // false: not asked (see error)
    std::string error;
    std::int32_t result = 0;
};

class Host {
public:
    explicit Host(HostOptions options);
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    // Loads the communication library and the plant, the plug-in, defines the gates. False with
    // a reason when the host cannot run. Warnings (plant entries skipped, ...) in warnings().
    bool open(const TagList &tags, std::string &error);
    // Cold start of every driver number, then the address check of every tag.
    void start();
    // EndKdx for every started driver, the kernel's shutdown message to its clients, and the
    // plug-in unloaded. Idempotent.
    void end();

    // A tag of the host's own, with no gate: checked by the driver, read and written like the
    // others; a read keeps its 16-bit value (or 32-bit word) in elements. For the modem command
    // tags the host works itself (dialling).
    TagState commandTag(std::uint32_t driverNumber, const std::string &address);

    ReadOutcome read(TagState &tag);
    ReadOutcome write(TagState &tag, const std::vector<std::string> &values);
    // Whether a sample cycle reads the tag now.
    bool sampleAllowed(const TagState &tag) const;
    // Why a sample cycle does not read the tag ("" when it does).
    std::string sampleSkipReason(const TagState &tag) const;
    struct CycleSummary {
        int read = 0;
        int failed = 0;
        int skipped = 0; // not to be sampled now
        int notDue = 0;  // sampled, but their interval has not passed yet
    };
    // Reads every tag the sampling rule allows. A timed cycle (nowMs at or above 0) reads a tag
    // only once its interval (its own, else defaultIntervalMs) has passed since it last read it.
    CycleSummary sampleCycle(std::int64_t nowMs = -1, std::int64_t defaultIntervalMs = 0);

    std::vector<TagState> &tags() { return tags_; }
    const std::vector<TagState> &tags() const { return tags_; }
    TagState *findTag(const std::string &name);
    const std::vector<DriverState> &drivers() const { return drivers_; }
    const DriverState *findDriver(std::uint32_t number) const;
    bool ended() const { return ended_; }

    std::optional<GateValue> gateValue(const TagState &tag) const;
    std::optional<std::uint32_t> gateFlag(const TagState &tag) const;

    const tmxsim::Control &plant() const { return *plant_; }
    // TmxAToFFP of the loaded library, for P records of the plant's time-stamp rings.
    std::optional<std::uint32_t> textToFfp(const std::string &text) const;

    // The host log so far (the kernel's lines, in order) and the lines not yet taken.
    std::vector<LogEntry> log() const;
    std::vector<LogEntry> takeNewLogLines();
    // How many lines the log has, and the lines from an index of it on.
    std::size_t logSize() const;
    std::vector<LogEntry> logSince(std::size_t index, std::size_t end = SIZE_MAX) const;
    // The log's size when start() began and when it was done.
    std::size_t logBeforeStart() const { return logBeforeStart_; }
    std::size_t logAfterStart() const { return logAfterStart_; }
    // Marks the lines before index as taken.
    void skipLogTo(std::size_t index);
    bool logHas(const std::string &text) const;
    std::size_t logCount(const std::string &text) const;

    const std::vector<std::string> &warnings() const { return warnings_; }
    const std::string &pluginPath() const { return pluginPath_; }
    const std::string &plantDirectory() const { return plantDirectory_; }
    const std::string &libraryPath() const { return libraryPath_; }

private:
    // The steps of open(), in order; each false with a reason.
    bool findFiles(std::string &plantFile, std::string &error);
    bool enterPlant(std::string &error);
    void readDriverConfigurations(const TagList &tags);
    bool connectLog(std::string &error);
    bool loadLibraries(std::string &error);
    bool loadPlant(const std::string &plantFile, std::string &error);
    bool sizeDriverObjects(std::string &error);
    bool defineGates(const TagList &tags, std::string &error);

    static void onLog(void *context, std::int32_t level, const char *text);
    DriverState *driverOf(const TagState &tag);
    // The tag's driver when a request for the tag can be sent; null with the reason in outcome.
    DriverState *requestable(const TagState &tag, ReadOutcome &outcome);
    // Sends the tag's block over `buffer` and keeps the result as the tag's latest.
    void sendBlock(DriverState &driver, TagState &tag, std::uint32_t command, std::vector<std::uint32_t> &buffer,
                   ReadOutcome &outcome);
    std::int32_t send(DriverState &driver, std::uint32_t command, void *data);
    void check(TagState &tag);
    void store(TagState &tag, const std::vector<std::uint32_t> &buffer);

    HostOptions options_;
    std::string plantDirectory_;
    std::string pluginPath_;
    std::string libraryPath_;
    std::string previousDirectory_;
    platform::LibraryHandle library_ = nullptr;
    platform::LibraryHandle userLibrary_ = nullptr;
    std::unique_ptr<tmxsim::Control> plant_;
    Plugin plugin_;
    std::uint32_t driverObjectSize_ = 0;
    std::uint8_t clientId_ = 0;
    bool opened_ = false;
    bool ended_ = false;
    std::vector<DriverState> drivers_;
    std::vector<TagState> tags_;
    std::vector<std::string> warnings_;
    std::int64_t defaultIntervalMs_ = 0; // of the latest timed sample cycle

    mutable std::mutex logMutex_;
    LogFile logFile_;
    std::vector<LogEntry> log_;
    std::size_t logTaken_ = 0;
    std::size_t logBeforeStart_ = 0;
    std::size_t logAfterStart_ = 0;
};

// The directory of the running kdxhost program.
std::string programDirectory();
// The plug-in used when none is given: this platform's kdxwnlmr module beside kdxhost.
std::string defaultPluginPath();

} // namespace kdxhost
