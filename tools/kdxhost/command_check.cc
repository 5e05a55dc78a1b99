// check: every mistake in the files a run would read, before anything runs.
#include <cstdio>

#include "tools/kdxhost/commands.h"
#include "tools/kdxhost/plant_files.h"

namespace kdxhost {

int checkCommand(const Options &options) {
    const PlantFiles files =
        readPlantFiles(options.positional[0], options.positional.size() == 2 ? options.positional[1] : "");
    if (!reportMistakes(files)) return kExitUsage;
    std::printf("%zu tags, %zu steps: no mistakes found\n", files.tags.tags.size(), files.scenario.steps.size());
    return kExitOk;
}

} // namespace kdxhost
