// browse: the driver's address browser (command 16) for an address, reading DIRECTORY's
// KDXLMRnn.INT of driver number DRIVER; prints the result and the text it returned.
#include <cstdio>
#include <filesystem>

#include "kdx.h"
#include "platform/clock.h"
#include "sim/kernel/tvxsim.h"
#include "tools/kdxhost/commands.h"
#include "tools/kdxhost/log_lines.h"
#include "tools/kdxhost/plugin.h"
#include "tools/kdxhost/text.h"

namespace kdxhost {
namespace {

void writeToLogFile(void *context, std::int32_t level, const char *text) {
    static_cast<LogFile *>(context)->write({level, text != nullptr ? text : "", platform::wallClockMilliseconds()});
}

} // namespace

int browseCommand(const Options &options) {
    const auto number = parseInteger(options.positional[1], 1, 99);
    if (!number) {
        std::fprintf(stderr, "kdxhost: the driver number must be 1 to 99, not '%s'\n", options.positional[1].c_str());
        return kExitUsage;
    }
    std::error_code error;
    // Paths are taken before the change of directory: the browser reads .\KDXLMRnn.INT there.
    const std::string pluginPath = options.host.pluginPath.empty()
                                       ? defaultPluginPath()
                                       : std::filesystem::absolute(options.host.pluginPath, error).string();
    const std::string logFile =
        options.host.logFile.empty() ? std::string() : std::filesystem::absolute(options.host.logFile, error).string();
    std::filesystem::current_path(options.positional[0], error);
    if (error) {
        std::fprintf(stderr, "kdxhost: cannot change into '%s': %s\n", options.positional[0].c_str(),
                     error.message().c_str());
        return kExitUsage;
    }
    LogFile log;
    // Lets go of the log file after the plug-in (declared below) is unloaded, whose lines it takes.
    struct CallbackReset {
        ~CallbackReset() { TvxSimSetLogCallback(nullptr, nullptr); }
    } callbackReset;
    if (!logFile.empty()) {
        if (!log.open(logFile)) {
            std::fprintf(stderr, "kdxhost: cannot write the log file '%s'\n", options.host.logFile.c_str());
            return kExitUsage;
        }
        TvxSimSetLogCallback(&writeToLogFile, &log);
    }
    Plugin plugin;
    if (!plugin.load(pluginPath)) {
        std::fprintf(stderr, "kdxhost: %s\n", plugin.error().c_str());
        return kExitUsage;
    }
    char text[256] = {}; // the caller's buffer that the browser writes within
    std::snprintf(text, sizeof text, "%s", options.positional[2].c_str());
    KdxBrowseRequest request{text, nullptr};
    const int32_t result = plugin.call(KDX_BROWSE_ADDRESS, nullptr, static_cast<uint32_t>(*number), &request);
    std::printf("result %d (%s)\n", result, result == 0 ? "accepted" : "cancelled or busy");
    std::printf("address %s\n", text);
    printKernelLog(stdout);
    return result == 0 ? kExitOk : kExitFailed;
}

} // namespace kdxhost
