// The seam between the entry's dispatch and the modules behind it: the data path (address and
// block checks, block reads and writes) and the address browser implement these. Each answers
// the host's result for its command. Host thread: whichever thread calls KdxMain (the browser's
// must be the Qt application's when the host runs one).
#pragma once

#include <cstdint>

#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// Command 3: ParseAddress on the tag's KdxAddressRecord (request.data); the low 16 bits of its
// result.
std::int32_t ParseAddressCommand(CTvxDrv &driver, const KdxRequest &request);
// Command 4: BlockParse on the block's KdxAddressRecord.
std::int32_t BlockParseCommand(CTvxDrv &driver, const KdxRequest &request);
// Commands 5 and 6: DoBlockRead on a KdxBlockRecord; the low 16 bits of its result.
std::int32_t BlockReadCommand(CTvxDrv &driver, const KdxRequest &request);
// Commands 7 and 10: DoBlockWrite on a KdxBlockRecord; the low 16 bits of its result.
std::int32_t BlockWriteCommand(CTvxDrv &driver, const KdxRequest &request);
// Command 16: BrowseAddress on the KdxBrowseRequest (the driver object is not used): 0 when
// accepted (the address text replaced), 53 when cancelled or busy.
std::int32_t BrowseAddressCommand(const KdxRequest &request);

inline constexpr std::int32_t kBrowseCancelled = 53;
// At load: keeps the browser's widget toolkit mapped for the rest of the process once the
// plug-in has brought it in. Qt cannot be unloaded cleanly (some of its libraries keep
// allocations that only the process's end releases), and an unload of the plug-in must not
// take it along. The native dialog's controls are the system's own: nothing to keep.
void PinBrowserToolkit();

// The plug-in's own driver object, alive while the plug-in is loaded; the address browser's.
// Any thread.
CTvxDrv &pluginDriverObject();

} // namespace kdx
