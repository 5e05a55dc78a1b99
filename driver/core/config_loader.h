// Reading the driver configuration file into a driver object and its context: at cold start
// with every setting echoed to the host log, and quietly for the address browser. The file's
// schema is schema/config_schema.h. Host thread (cold start; the browser's reading on its dialog's
// thread).
#pragma once

#include "driver/core/driver_context.h"
#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// Reads ".\KDXLMRnn.INT" of the request's driver number into the driver object (addressing
// options, library directory) and its context (channels); the context must exist. False, after
// its line, when the file cannot be opened.
bool ReadInitFile(CTvxDrv &driver, const KdxRequest &request);
// The same for the address browser: one line only (file missing), the browser's channel reader,
// and the addressing options are not cleared first.
bool ReadInitFileForBrowseAddr(CTvxDrv &driver, const KdxRequest &request);

// Reads one channel section (0 to 255) with the key names already in the context's
// keyNameTable: defaults first, then every key in file order, each logged.
void InitChannelParameters(DriverContext &context, int channel);
// The browser's twin: the same rules, no line, no defaults (absent keys keep the record's
// previous content).
void InitChannelParametersForBrowseAddr(DriverContext &context, int channel);

// The driver's defaults for a channel record (see config::setChannelDefaults).
void SetChannelDefaults(DriverContext &context, int channel);

// The lowest defined channel whose reference character is exactly c; when none has it, the
// lowest whose reference is c in the other case; -1 when none. The zero character (a channel
// without a reference) matches nothing.
int FindChannelByReference(const DriverContext &context, char c);

} // namespace kdx
