/*
 * Sets up one process-wide benchmark environment and drives the plug-in through its single command
 * entry, kdxMain. The first BenchHost::instance() call makes the working directory, then loads the
 * library and the plug-in. A Driver takes its object size from that host, and benchmarks use it in
 * the order coldStart, HostTag::prepare, then read or write. DirectChannel goes round the driver
 * and calls functions of the same loaded library, so both paths can be compared on the same
 * simulated controllers.
 */
#include "bench/bench_host.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "common/single_load_guard.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/library.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "sim/kernel/tvxsim.h"

namespace kdxbench {
namespace {

std::string binDirectoryOfProgram() {
    // A variable that is set but empty counts as not set, and the search falls through to the
    // module's own path.
    if (const auto dir = platform::environmentVariable("KDX_BIN_DIR"); dir && !dir->empty()) return *dir;
    // The function's own address identifies the module that contains it, so the result does not
    // depend on the directory the program was started from.
    const std::string self = platform::modulePath(reinterpret_cast<const void *>(&binDirectoryOfProgram));
    return self.empty() ? std::string(".") : platform::directoryOf(self);
}

// Driver::end() finds the kernel client by this exact text, so the format has to match the name
// the driver registers. Number 1 gives "Kelo-Marten LMR Client 01".
std::string clientNameOf(std::uint32_t number) {
    char name[64];
    std::snprintf(name, sizeof name, "Kelo-Marten LMR Client %02u", number);
    return name;
}

} // namespace

// Built on the first call. If the constructor throws, the static stays unbuilt and the next call
// runs the constructor again.
BenchHost &BenchHost::instance() {
    static BenchHost host;
    return host;
}

BenchHost::BenchHost() : binDirectory_(binDirectoryOfProgram()) {
    workDirectory_ = platform::createUniqueDirectory("kdx_bench_");
    if (workDirectory_.empty()) throw std::runtime_error("cannot create a working directory");
    platform::setCurrentDirectory(workDirectory_);
    // An empty registry: the driver takes the library by bare name, which finds bin/VektDll.Dll,
    // the copy loaded here.
    platform::useRegistryFile(workDirectory_ + "/registry.txt");
    // A single-load guard of this build's own, as the tests have: another copy of the suite in
    // use on the machine would otherwise make the library refuse to start.
    platform::setEnvironmentVariable(vektcom::kMemoryMapNameVariable,
                                     "VektComBench-" + std::to_string(std::hash<std::string>{}(binDirectory_)), false);
    // The registry file and the guard's variable have to be set before this load, because the
    // library can refuse to start on account of the guard.
    library_ = platform::loadLibrary(binDirectory_ + "/VektDll.Dll");
    if (library_ == nullptr) throw std::runtime_error("cannot load VektDll.Dll: " + platform::lastLoadError());
    plant_ = std::make_unique<tmxsim::Control>(library_);
    if (!plant_->bound()) throw std::runtime_error("VektDll.Dll lacks " + plant_->missing());
    if (!plugin_.load(binDirectory_ + "/kdxwnlmr.so")) throw std::runtime_error(plugin_.error());
    // Asked with no driver object and number 0, since no instance can exist yet: the size returned
    // here decides how much memory each Driver allocates.
    KdxInfo info{};
    kdxMain(KDX_GET_INFO, nullptr, 0, &info);
    driverObjectSize_ = info.driverObjectSize;
}

// Binary mode keeps the "\r\n" of the configuration texts unchanged, and truncation replaces what
// an earlier benchmark left. A failed open leaves the stream in a failed state, so the test after
// the insertion catches that too.
void BenchHost::writeFile(const std::string &name, const std::string &text) const {
    std::ofstream out(workDirectory_ + "/" + name, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + name);
}

void BenchHost::loadPlant(const std::string &text) const {
    writeFile("TmxPlant.ini", text);
    if (plant_->loadPlant(workDirectory_ + "/TmxPlant.ini") != TMXSIM_OK) throw std::runtime_error("plant refused");
}

void BenchHost::resetKernel() const { TvxSimReset(); }

std::int32_t BenchHost::kdxMain(std::uint32_t command, CTvxDrv *driver, std::uint32_t driverNumber, void *data) const {
    return plugin_.call(command, driver, driverNumber, data);
}

// Rounds the object size up to whole 64-bit words, which also gives the memory 8-byte alignment:
// 100 bytes become (100 + 7) / 8 = 13 words, or 104 bytes. The vector is never resized, so
// object() keeps returning the same pointer.
Driver::Driver(std::uint32_t number) : number_(number), memory_((BenchHost::instance().driverObjectSize_ + 7) / 8, 0) {}

Driver::~Driver() { end(); }

std::int32_t Driver::coldStart() {
    KdxColdStartData start{};
    start.comOn = 1;
    const std::int32_t result = BenchHost::instance().kdxMain(KDX_COLD_START, object(), number_, &start);
    // Set whatever the result, so that end() sends KDX_END after a failed cold start as well.
    started_ = true;
    return result;
}

void Driver::end() {
    if (!started_) return;
    // Cleared before the commands go out, so the destructor does nothing more after an explicit
    // end().
    started_ = false;
    BenchHost::instance().kdxMain(KDX_END, object(), number_, nullptr);
    const std::uint8_t client = TvxSimFindClient(clientNameOf(number_).c_str());
    if (client == 0) return;
    TvxSimPostShutdown(client);
    // The caller may free the object's memory or reset the kernel next, so the shutdown thread is
    // given time to finish first. The client is polled every millisecond, for ten seconds at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TvxSimClientExists(client) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The block size chooses the command: 32 goes out as KDX_BLOCK_PARSE, while 1 or less goes out as
// KDX_PARSE_ADDRESS.
std::int32_t Driver::check(const std::string &address, std::uint8_t dataType, TagAddress &tag, std::int32_t blockSize) {
    KdxAddressRecord record{};
    record.addressText = address.c_str();
    record.dataType = dataType;
    record.blockSize = blockSize;
    const std::int32_t result =
        BenchHost::instance().kdxMain(blockSize > 1 ? KDX_BLOCK_PARSE : KDX_PARSE_ADDRESS, object(), number_, &record);
    // Copied on a refusal too, so callers test the result before they use the tag.
    tag = record.tag;
    return result;
}

std::int32_t Driver::read(KdxBlockRecord &record) {
    return BenchHost::instance().kdxMain(KDX_BLOCK_READ, object(), number_, &record);
}

std::int32_t Driver::write(KdxBlockRecord &record) {
    return BenchHost::instance().kdxMain(KDX_BLOCK_WRITE, object(), number_, &record);
}

bool HostTag::prepare(Driver &driver) {
    if (driver.check(address, dataType, tag, static_cast<std::int32_t>(count)) != 0) return false;
    // At least one element, so that values.data() points to real storage even for a count of 0.
    values.assign(count == 0 ? 1 : count, 0);
    record = KdxBlockRecord{};
    // The record borrows pointers into this tag's own address and values. After prepare() the tag
    // must not be copied or moved for use elsewhere, nor its address or buffer changed, without
    // preparing it again.
    record.addressText = address.c_str();
    record.tag = tag;
    record.dataType = dataType;
    record.count = count;
    record.values = values.data();
    return true;
}

DirectChannel::DirectChannel(std::uint16_t port, std::int16_t device, std::uint16_t station) {
    const auto library = BenchHost::instance().library();
    const auto setupOf = platform::findFunction<TmxGetChannelSetupFunction>(library, "TmxGetChannelSetup");
    const auto connect = platform::findFunction<TmxConnectChannelFunction>(library, "TmxConnectChannel");
    readRtc = platform::findFunction<TmxRdRTCFunction>(library, "TmxRdRTC");
    readItems = platform::findFunction<TmxRdDBItemFunction>(library, "TmxRdDBItem");
    TmxChannelSetup setup{};
    if (setupOf == nullptr || connect == nullptr || readRtc == nullptr || readItems == nullptr ||
        setupOf("Olan", &setup) != 0)
        throw std::runtime_error("library functions missing");
    // The library's own "Olan" setup supplies every other field; only the three that select the
    // controller are replaced.
    setup.port = port;
    setup.device = device;
    setup.olanStation = station;
    // A throw here leaves the constructor unfinished, so the destructor does not run and no
    // disconnect is tried.
    if (connect(&handle, &setup, TMX_CONNECT_ON_DEMAND, 0) != 0) throw std::runtime_error("connect failed");
}

DirectChannel::~DirectChannel() {
    if (const auto disconnect = platform::findFunction<TmxDisconnectChannelFunction>(BenchHost::instance().library(),
                                                                                     "TmxDisconnectChannel"))
        disconnect(handle, 0, 0);
}

std::string fullConfiguration(int channels) {
    // Each value is used as a printf format with channel + 1 as its argument. Entries without "%d"
    // ignore the argument, and a literal percent sign would have to be doubled.
    static const char *const keys[][2] = {
        {"Comment", "Press line %d"},
        {"Ref", ""},
        {"Port", "TMX_COM"},
        {"Device", "1"},
        {"PguMode", "0"},
        {"OlanMode", "TMX_DATA"},
        {"Protocol", "TMX_OLAN"},
        {"BaudRate", "19200"},
        {"TsDelay", "0"},
        {"TnDelay", "1"},
        {"Timeout", "200"},
        {"BreakLen", "4"},
        {"UartFifoLen", "0"},
        {"DontClose", "0"},
        {"Channel", "Olan"},
        {"Section", ""},
        {"ModeToTry", "TMX_MODEDATA"},
        {"Cpu", "0"},
        {"OlanStation", "%d"},
        {"FdlStation", "1"},
        {"AutoStation", "0"},
        {"Retry", "3"},
        {"DeviceName", ""},
        {"UseModem", "0"},
        {"AutoAnswer", "0"},
        {"PhoneNumber", ""},
        {"CountryCode", "0"},
        {"AreaCode", "0"},
        {"Location", ""},
        {"UseDialing", "0"},
        {"DialRetry", "0"},
        {"Dovo", "0"},
        {"IpAddress", "0.0.0.0"},
        {"TcpPort", "5050"},
        {"ModemSample", "IN_MONITOR"},
        {"ModemClockSync", "NEVER"},
        {"ModemIncomingCallSample", "NO"},
        {"SrcSap", "12"},
        {"DstSap", "10"},
        {"BDstSap", "11"},
    };
    std::string text = "[General]\r\n";
    char line[160];
    // Section numbers start at 0 and stations at 1: two channels give Ch000 with OlanStation=1 and
    // Ch001 with OlanStation=2. A count of 0 leaves just the [General] line.
    for (int channel = 0; channel < channels; ++channel) {
        std::snprintf(line, sizeof line, "[Ch%03d]\r\n****************************************=\r\n", channel);
        text += line;
        for (const auto &key : keys) {
            char value[64];
            std::snprintf(value, sizeof value, key[1], channel + 1);
            std::snprintf(line, sizeof line, "%s=%s\r\n", key[0], value);
            text += line;
        }
    }
    return text;
}

} // namespace kdxbench
