// Until the data path is built, its commands answer as a code without a handler does.
#include "driver/core/handlers.h"

namespace kdx {

std::int32_t ParseAddressCommand(CTvxDrv &, const KdxRequest &) { return 1; }
std::int32_t BlockParseCommand(CTvxDrv &, const KdxRequest &) { return 1; }
std::int32_t BlockReadCommand(CTvxDrv &, const KdxRequest &) { return 1; }
std::int32_t BlockWriteCommand(CTvxDrv &, const KdxRequest &) { return 1; }

} // namespace kdx
