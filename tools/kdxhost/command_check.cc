// check: every mistake in the files a run would read, before anything runs (check.h).
#include <cstdio>

#include "tools/kdxhost/check.h"
#include "tools/kdxhost/commands.h"

namespace kdxhost {

int checkCommand(const Options &options) {
    HostOptions host = options.host;
    host.plantDirectory = options.positional[0];
    return printCheck(checkPlant(host, options.positional.size() == 2 ? options.positional[1] : ""), stdout);
}

} // namespace kdxhost
