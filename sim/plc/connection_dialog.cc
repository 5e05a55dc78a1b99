// VektUsr.Dll's connection dialog. The interactive dialog belongs with the configurator; until
// then this build shows nothing and reports that the user did not accept, so callers keep the
// setup they passed.
#include "tmx.h"

extern "C" TMX_API int32_t TmxConnectionDialog(void *parentWindow, TmxChannelSetup *setup) {
    (void)parentWindow;
    (void)setup;
    return 0;
}
