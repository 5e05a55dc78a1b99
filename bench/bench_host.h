// The benchmarks' host: a working directory of its own with the driver's configuration file
// and the plant, an empty registry, the plug-in loaded by path from the bin directory and the
// simulated controllers of the same VektDll.Dll the driver loads. One driver instance at a
// time; each benchmark starts from a fresh kernel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kdx.h"
#include "platform/library.h"
#include "sim/plc/tmxsim.hpp"
#include "tmx.h"
#include "tools/kdxhost/plugin.h"

namespace kdxbench {

class BenchHost {
public:
    // Loads everything once; later calls return the same host. Throws std::runtime_error with
    // a reason when the bin directory lacks a piece.
    static BenchHost &instance();

    const tmxsim::Control &plant() const { return *plant_; }
    platform::LibraryHandle library() const { return library_; }
    const std::string &workDirectory() const { return workDirectory_; }

    // Writes a file of the working directory (the configuration file "KDXLMR01.INT", ...).
    void writeFile(const std::string &name, const std::string &text) const;
    // Writes TmxPlant.ini and loads it; throws when the library refuses it.
    void loadPlant(const std::string &text) const;

    // Kernel back to its start (no clients, gates or log); only between driver instances.
    void resetKernel() const;

    std::int32_t kdxMain(std::uint32_t command, CTvxDrv *driver, std::uint32_t driverNumber, void *data) const;

private:
    BenchHost();
    std::string binDirectory_;
    std::string workDirectory_;
    // Never destroyed: the plug-in is not unloaded during static destruction.
    kdxhost::Plugin &plugin_ = *new kdxhost::Plugin;
    platform::LibraryHandle library_ = nullptr;
    std::unique_ptr<tmxsim::Control> plant_;
    std::uint32_t driverObjectSize_ = 0;
    friend class Driver;
};

// One driver instance in host memory.
class Driver {
public:
    explicit Driver(std::uint32_t number = 1);
    ~Driver();
    Driver(const Driver &) = delete;
    Driver &operator=(const Driver &) = delete;

    // Cold start with communication; the result of the command.
    std::int32_t coldStart();
    // EndKdx, then the kernel's shutdown message to the driver's client, waiting until its
    // shutdown thread has removed it.
    void end();

    // The address check of a tag; fills `tag` on success and returns the result.
    std::int32_t check(const std::string &address, std::uint8_t dataType, TagAddress &tag, std::int32_t blockSize = 1);
    std::int32_t read(KdxBlockRecord &record);
    std::int32_t write(KdxBlockRecord &record);

    CTvxDrv *object() { return reinterpret_cast<CTvxDrv *>(memory_.data()); }
    std::uint32_t number() const { return number_; }

private:
    std::uint32_t number_;
    std::vector<std::uint64_t> memory_;
    bool started_ = false;
};

// A tag as the host keeps it: the address text, its checked TagAddress and a value buffer.
struct HostTag {
    HostTag() = default;
    HostTag(std::string text, std::uint8_t type, std::uint32_t elements = 1)
        : address(std::move(text)), dataType(type), count(elements) {}

    std::string address;
    std::uint8_t dataType = 4;
    std::uint32_t count = 1;
    TagAddress tag{};
    std::vector<std::uint32_t> values;
    KdxBlockRecord record{};

    // Checks the address and prepares the record; false when the driver refused it.
    bool prepare(Driver &driver);
};

// A channel handle of the benchmark's own, for the library's side of a comparison.
struct DirectChannel {
    TmxHandle handle = 0;
    TmxRdRTCFunction readRtc = nullptr;
    TmxRdDBItemFunction readItems = nullptr;

    // Connects to the controller of that port, device and Olan station; throws when it cannot.
    DirectChannel(std::uint16_t port, std::int16_t device, std::uint16_t station);
    ~DirectChannel();
    DirectChannel(const DirectChannel &) = delete;
    DirectChannel &operator=(const DirectChannel &) = delete;
};

// A configuration file with `channels` fully written channel sections (every key the
// configurator writes), channel n reaching controller station n + 1 on COM device 1.
std::string fullConfiguration(int channels);

} // namespace kdxbench
