// Shared fixtures of the driver suites: a working directory of its own with the driver's
// configuration file, a registry file of its own, the plug-in loaded as the host loads it, a
// driver object in host memory, the kernel's log and the simulated controllers.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "driver/core/driver_context.h"
#include "driver/core/driver_object.h"
#include "kdx.h"
#include "platform/library.h"
#include "sim/kernel/tvxsim.hpp"
#include "sim/plc/tmxsim.hpp"
#include "tests/support/bin_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/kdxhost/plugin.h"

namespace kdxtest {

// Runs `body` on a thread that ends with it and returns its result. The platform's library
// loader keeps per-thread state with a destructor, and glibc keeps a library mapped for as long
// as a thread holding such state of that library lives: work that loads libraries runs here,
// so that the libraries can go again when they are released.
template <typename Body>
auto onFreshThread(Body body) -> decltype(body()) {
    if constexpr (std::is_void_v<decltype(body())>) {
        std::thread([&] { body(); }).join();
    } else {
        std::optional<decltype(body())> result;
        std::thread([&] { result.emplace(body()); }).join();
        return std::move(*result);
    }
}

// KDX_REGISTRY_FILE pointed at an empty registry file of its own; restored afterwards.
class TempRegistry {
public:
    TempRegistry();
    ~TempRegistry();
    TempRegistry(const TempRegistry &) = delete;
    TempRegistry &operator=(const TempRegistry &) = delete;

    void setString(const std::string &keyPath, const std::string &valueName, const std::string &value) const;
    const std::string &file() const { return file_; }

private:
    TempDir directory_;
    std::string file_;
    std::optional<std::string> previous_;
};

// The plug-in as the host loads it: by path from the bin directory, once per process.
class Plugin {
public:
    static Plugin &instance();
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;

    std::int32_t call(KdxRequest &request);
    KdxMainFunction entry() const { return plugin_.entry(); }
    bool loaded() const { return plugin_.loaded(); }
    // Unloads the plug-in (its code leaves the process) and loads it again.
    void reload();
    // Unloads it; true when the library is gone from the process afterwards, or within `grace`
    // (a thread of the plug-in still on its way out keeps it mapped until it has left).
    bool unload(std::chrono::milliseconds grace = std::chrono::milliseconds(0));
    void load();

private:
    Plugin();
    // Never destroyed: the plug-in is not unloaded during the process's static destruction,
    // while its threads may still run.
    kdxhost::Plugin &plugin_ = *new kdxhost::Plugin;
};

std::int32_t kdxMain(std::uint32_t command, CTvxDrv *driver, std::uint32_t driverNumber, void *data);
KdxInfo driverInfo();
// The size KdxInfo reports, asked once per process.
std::size_t driverObjectSize();

// One driver instance as the host keeps it: memory of the size KdxInfo reports, filled with
// garbage and never constructed.
class HostDriver {
public:
    explicit HostDriver(std::uint32_t driverNumber);

    std::int32_t send(std::uint32_t command, void *data = nullptr);
    std::int32_t coldStart(std::uint32_t comOn);
    std::int32_t warmStart(std::int32_t peripheral);
    std::int32_t end();

    CTvxDrv &object() { return *reinterpret_cast<CTvxDrv *>(memory_.data()); }
    // The context of a started instance (null when there is none).
    kdx::DriverContext *context() { return object().context; }
    kdx::ChannelRecord &channel(int number) { return context()->channels[number]; }
    std::uint32_t number() const { return number_; }
    // "KDXLMRnn: "
    std::string prefix() const;
    // "Kelo-Marten LMR Client nn"
    std::string clientName() const;

private:
    std::uint32_t number_;
    std::vector<unsigned char> memory_;
};

// The kernel's log lines (texts) since the last clearLog, optionally only those of a driver
// number ("KDXLMRnn: ...").
std::vector<std::string> logTexts();
std::vector<std::string> logTextsOf(std::uint32_t driverNumber);
// Lines of a driver number that contain `part`.
std::vector<std::string> logMatching(std::uint32_t driverNumber, const std::string &part);

// Posts the kernel's shutdown message to the driver's client and waits until its shutdown
// thread has removed the client and logged its end. False when that did not happen in time.
bool endShutdownThread(HostDriver &driver);

// The simulated controllers of the VektDll.Dll in the bin directory, the file the driver loads
// by default.
const tmxsim::Control &controllers();
// Writes a plant description into the current directory, loads it and names it in
// TMX_PLANT_FILE, where other copies of the library (variants) find it.
void loadPlant(const std::string &text);

} // namespace kdxtest
