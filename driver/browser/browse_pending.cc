// Until the address browser is built, every browse request is answered as cancelled, leaving
// the caller's address as it was.
#include "driver/core/handlers.h"

namespace kdx {

std::int32_t BrowseAddressCommand(const KdxRequest &) { return kBrowseCancelled; }

} // namespace kdx
