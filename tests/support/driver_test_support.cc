/*
 * Gives the driver suites what a host would provide: one plug-in per process, driver instances in
 * raw memory, and access to the simulated kernel's log and controllers. A command starts in
 * HostDriver::send, moves to a short-lived thread, is packed into a request by kdxMain and enters
 * the plug-in through Plugin::call. The plug-in and the controller library are loaded on first
 * use, and either path first sets the guard's name in the environment. Failures to load a library
 * or a plant throw, while command results are returned for the test to judge.
 */
#include "tests/support/driver_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "common/single_load_guard.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/library.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "sim/plc/plant.h"
#include "tools/kdxhost/request.h"

namespace kdxtest {
namespace {

std::string pluginPath() { return binDir() + "/kdxwnlmr" + platform::kModuleSuffix; }

// The communication suite's single-load guard is machine-wide: suites of other build trees
// running at the same time would meet this one's copy of VektCom there.
void keepGuardApart() {
    // Derived from the bin directory, so build trees in different places get different names
    // unless their hashes collide.
    const std::string bin = binDir();
    std::size_t hash = std::hash<std::string>{}(bin);
    char name[64];
    std::snprintf(name, sizeof name, "VektComDriverTests-%zx", hash);
    platform::setEnvironmentVariable(vektcom::kMemoryMapNameVariable, name, false);
}

bool startsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// ---- TempRegistry ---------------------------------------------------------------------------

TempRegistry::TempRegistry()
    : directory_("kdx_registry"), file_(directory_.file("registry.txt")),
      previous_(platform::environmentVariable(platform::kRegistryFileVariable)) {
    // The initialiser order matters: file_ is built from directory_, and previous_ must be
    // captured before the registry is redirected here.
    platform::useRegistryFile(file_);
}

TempRegistry::~TempRegistry() {
    // An empty optional means the variable was not set, which is restored by removing it, not by
    // setting it to an empty text.
    if (previous_) {
        platform::setEnvironmentVariable(platform::kRegistryFileVariable, *previous_);
    } else {
        platform::unsetEnvironmentVariable(platform::kRegistryFileVariable);
    }
}

void TempRegistry::setString(const std::string &keyPath, const std::string &valueName, const std::string &value) const {
    if (platform::registryWriteString(keyPath, valueName, value) != 0) {
        throw std::runtime_error("cannot write the registry file " + file_);
    }
}

// ---- Plugin ---------------------------------------------------------------------------------

Plugin &Plugin::instance() {
    // Built, and so loaded, on the first call. If the load throws, the static stays unconstructed
    // and the next call tries again.
    static Plugin plugin;
    return plugin;
}

Plugin::Plugin() { load(); }

void Plugin::load() {
    if (plugin_.loaded()) {
        return;
    }
    keepGuardApart();
    if (!onFreshThread([this] { return plugin_.load(pluginPath()); })) {
        throw std::runtime_error(plugin_.error());
    }
}

bool Plugin::unload(std::chrono::milliseconds grace) {
    plugin_.unload(grace);
    // Asks the platform by path instead of plugin_, since releasing a handle does not guarantee
    // that the library is unmapped.
    return !platform::isLibraryLoaded(pluginPath());
}

void Plugin::reload() {
    unload();
    load();
}

std::int32_t Plugin::call(KdxRequest &request) {
    // After an unload, a test must load the plug-in again before it sends a command.
    if (!plugin_.loaded()) {
        throw std::logic_error("the plug-in is not loaded");
    }
    return plugin_.entry()(&request);
}

std::int32_t kdxMain(std::uint32_t command, CTvxDrv *driver, std::uint32_t driverNumber, void *data) {
    // The field the plug-in does not read holds garbage, as a host may leave it.
    KdxRequest request = kdxhost::makeRequest(command, driver, driverNumber, data, 0xDEADBEEFu);
    return Plugin::instance().call(request);
}

KdxInfo driverInfo() {
    KdxInfo info{};
    kdxMain(KDX_GET_INFO, nullptr, 0, &info);
    return info;
}

// ---- HostDriver -----------------------------------------------------------------------------

std::size_t driverObjectSize() {
    static const std::size_t size = driverInfo().driverObjectSize;
    return size;
}

HostDriver::HostDriver(std::uint32_t driverNumber) : number_(driverNumber) {
    // The larger of both sizes, so that object() can view the memory as a CTvxDrv even if the
    // reported size is smaller, such as 0 when the query left KdxInfo zeroed.
    const std::size_t size = std::max<std::size_t>(driverObjectSize(), sizeof(CTvxDrv));
    // The host's memory holds whatever it held before: the driver must set what it reads.
    memory_.assign(size, 0xA5);
}

std::int32_t HostDriver::send(std::uint32_t command, void *data) {
    // The host calls on threads of its own; a cold start loads libraries.
    return onFreshThread([&] { return kdxMain(command, &object(), number_, data); });
}

std::int32_t HostDriver::coldStart(std::uint32_t comOn) {
    KdxColdStartData data{};
    data.reserved[0] = data.reserved[1] = data.reserved[2] = 0x5A5A5A5Au;
    data.comOn = comOn;
    return send(KDX_COLD_START, &data);
}

std::int32_t HostDriver::warmStart(std::int32_t peripheral) {
    KdxWarmStartData data{peripheral};
    return send(KDX_WARM_START, &data);
}

std::int32_t HostDriver::end() { return send(KDX_END); }

std::string HostDriver::prefix() const {
    char text[16];
    // Only the low 16 bits count, padded to two digits: 1 and 0x10001 both give "KDXLMR01: ". The
    // longest text, for 65535, takes 13 characters and its terminator, which fits.
    std::snprintf(text, sizeof text, "KDXLMR%02u: ", static_cast<unsigned>(number_ & 0xFFFFu));
    return text;
}

std::string HostDriver::clientName() const {
    char text[64];
    std::snprintf(text, sizeof text, "Kelo-Marten LMR Client %02u", static_cast<unsigned>(number_ & 0xFFFFu));
    return text;
}

// ---- log ------------------------------------------------------------------------------------

std::vector<std::string> logTexts() { return tvxsim::logLines(); }

std::vector<std::string> logTextsOf(std::uint32_t driverNumber) {
    char prefix[16];
    // Must stay in the format of HostDriver::prefix. The colon keeps driver 10 from also
    // collecting the lines of "KDXLMR100: ".
    std::snprintf(prefix, sizeof prefix, "KDXLMR%02u: ", static_cast<unsigned>(driverNumber & 0xFFFFu));
    std::vector<std::string> lines;
    for (std::string &line : tvxsim::logLines()) {
        if (startsWith(line, prefix)) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<std::string> logMatching(std::uint32_t driverNumber, const std::string &part) {
    std::vector<std::string> lines;
    for (std::string &line : logTextsOf(driverNumber)) {
        if (line.find(part) != std::string::npos) {
            // The vector from logTextsOf is a temporary that lives until the loop ends, so its
            // strings can be moved out.
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

bool endShutdownThread(HostDriver &driver) {
    const std::uint8_t client = driver.object().clientId;
    const std::string ended = driver.prefix() + "Ended WaitTvxKrnShutdownThread";
    // Counted before the post, because the log may still hold the same line from an earlier start;
    // with one there already, the wait needs a second.
    const std::size_t before = tvxsim::logCount(ended);
    if (TvxSimPostShutdown(client) != TVX_OK) {
        return false;
    }
    // The log line and the client's removal are separate events, so the wait ends only when both
    // are seen.
    return tvxsim::waitUntil([&] { return tvxsim::logCount(ended) > before && TvxSimClientExists(client) == 0; });
}

// ---- controllers ----------------------------------------------------------------------------

const tmxsim::Control &controllers() {
    static platform::LibraryHandle library = [] {
        // Needed here as well as in Plugin::load, because a test may reach the controllers before
        // the plug-in.
        keepGuardApart();
        // Both files of the pair, so that a load by bare name finds them already loaded: under
        // a sanitizer the dlopen interceptor is the caller, and the plug-in's RUNPATH is not
        // searched (a suite of its own checks that search).
        platform::LibraryHandle handle = platform::loadLibrary(binDir() + "/VektDll.Dll");
        if (handle == nullptr || platform::loadLibrary(binDir() + "/VektUsr.Dll") == nullptr) {
            throw std::runtime_error("cannot load the library pair: " + platform::lastLoadError());
        }
        return handle;
    }();
    static tmxsim::Control control(library);
    // Checked on each call, not just the first, because control stays constructed even when a
    // function is missing.
    if (!control.bound()) {
        throw std::runtime_error("VektDll.Dll lacks " + control.missing());
    }
    return control;
}

void loadPlant(const std::string &text) {
    const std::string path = platform::currentDirectory() + "/TmxPlant.ini";
    writeFile(path, text);
    // Variants of the library are other copies with a state of their own; they discover it.
    platform::setEnvironmentVariable(vektdll::kPlantFileVariable, path);
    // The copy behind controllers() gets the path directly; this call also loads the library pair
    // if nothing has done so yet.
    if (controllers().loadPlant(path) != TMXSIM_OK) {
        throw std::runtime_error("the plant was refused: " + controllers().plantMessages());
    }
}

} // namespace kdxtest
