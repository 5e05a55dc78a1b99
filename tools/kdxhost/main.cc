// kdxhost: a command-line stand-in for the SCADA host. It uses a driver plug-in only through
// KdxMain, as the real host does, on top of the host kernel stand-in.
#include <cstdio>
#include <cstring>
#include <string>

#include "kdx.h"
#include "sim/kernel/tvxsim.h"
#include "tools/kdxhost/plugin.h"

namespace {

void usage(std::FILE *out) {
    std::fputs("usage: kdxhost info PLUGIN     load the plug-in and show its driver information\n"
               "       kdxhost --help          show this text\n",
               out);
}

int showInfo(const std::string &pluginPath) {
    kdxhost::Plugin plugin;
    if (!plugin.load(pluginPath)) {
        std::fprintf(stderr, "kdxhost: %s\n", plugin.error().c_str());
        return 2;
    }
    KdxInfo info{};
    const int32_t result = plugin.call(KDX_GET_INFO, nullptr, 0, &info);
    std::printf("driver information of %s (result %d)\n", pluginPath.c_str(), result);
    std::printf("  id                  %u\n", info.id);
    std::printf("  vendor              %s\n", info.vendorText ? info.vendorText : "(none)");
    std::printf("  install text        \"%s\"\n", info.installText ? info.installText : "");
    std::printf("  driver object size  %u bytes\n", info.driverObjectSize);
    std::printf("  version             %u\n", info.version);
    std::printf("  capabilities        %u\n", info.capabilities);
    std::printf("host log:\n");
    char line[1024];
    for (uint32_t i = 0; i < TvxSimLogCount(); ++i) {
        int32_t level = 0;
        TvxSimLogLine(i, &level, line, sizeof line);
        std::printf("  [%d] %s\n", level, line);
    }
    return result == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return showInfo(argv[2]);
    usage(stderr);
    return 2;
}
