// info: a plug-in's driver information.
#include <cstdio>

#include "kdx.h"
#include "tools/kdxhost/commands.h"
#include "tools/kdxhost/log_lines.h"
#include "tools/kdxhost/plugin.h"

namespace kdxhost {

// Prints the information whatever the result, so that a plug-in answering non-zero still shows
// what it filled in and what it logged. The exit status tells the cases apart: kExitUsage when the
// plug-in does not load, kExitFailed for a non-zero result.
int infoCommand(const Options &options) {
    const std::string &pluginPath = options.positional[0];
    Plugin plugin;
    if (!plugin.load(pluginPath)) {
        std::fprintf(stderr, "kdxhost: %s\n", plugin.error().c_str());
        return kExitUsage;
    }
    // Zeroed first, so a text the plug-in leaves unset is null and is replaced when printed.
    KdxInfo info{};
    const int32_t result = plugin.call(KDX_GET_INFO, nullptr, 0, &info);
    std::printf("driver information of %s (result %d)\n", pluginPath.c_str(), result);
    std::printf("  id                  %u\n", info.id);
    std::printf("  vendor              %s\n", info.vendorText ? info.vendorText : "(none)");
    std::printf("  install text        \"%s\"\n", info.installText ? info.installText : "");
    std::printf("  driver object size  %u bytes\n", info.driverObjectSize);
    std::printf("  version             %u\n", info.version);
    std::printf("  capabilities        %u\n", info.capabilities);
    printKernelLog(stdout);
    return result == 0 ? kExitOk : kExitFailed;
}

} // namespace kdxhost
