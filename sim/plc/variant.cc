/*
 * Turns three build-time macros into functions that can be called at run time; a macro the build
 * leaves undefined takes its default here.
 */
#include "sim/plc/variant.h"

#ifndef TMXSIM_DLL_VERSION
#define TMXSIM_DLL_VERSION ::vektdll::kDefaultDllVersion
#endif
#ifndef TMXSIM_DRV_VERSION
#define TMXSIM_DRV_VERSION ::vektdll::kDefaultDrvVersion
#endif
#ifndef TMXSIM_INIT_FAILS
#define TMXSIM_INIT_FAILS 0
#endif

namespace vektdll {

std::int32_t variantDllVersion() { return TMXSIM_DLL_VERSION; }
std::int32_t variantDrvVersion() { return TMXSIM_DRV_VERSION; }
bool variantInitFails() { return TMXSIM_INIT_FAILS != 0; }

} // namespace vektdll
