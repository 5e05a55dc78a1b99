// What sets one build of the library apart from another: its version numbers and whether
// TmxInitInterface refuses. variant.cc is compiled once per build with these definitions:
//   TMXSIM_DLL_VERSION  TmxDllVersion's answer (major * 1000000 + minor * 1000 + patch)
//   TMXSIM_DRV_VERSION  TmxDrvVersion's answer
//   TMXSIM_INIT_FAILS   1: TmxInitInterface answers 0
#pragma once

#include <cstdint>

namespace vektdll {

inline constexpr std::int32_t kDefaultDllVersion = 1004012; // 1.4.12
inline constexpr std::int32_t kDefaultDrvVersion = 2001005; // 2.1.5

std::int32_t variantDllVersion();
std::int32_t variantDrvVersion();
bool variantInitFails();

} // namespace vektdll
