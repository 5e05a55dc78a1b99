// The library's use of VektCom.Dll, the suite's common library: ticks and delays. It is loaded
// by bare name, so a copy that is already loaded is shared (and its single-load guard decides),
// and kept for the rest of the process. When the bare name finds nothing, the places the
// library's RUNPATH names are tried by path: its own directory, then two above it.
#pragma once

#include <cstdint>
#include <string>

namespace vektdll {

inline constexpr const char *kVektComName = "VektCom.Dll";

// Loads and binds VektCom once; a failed attempt is repeated only when `retry` is set.
// True when ComGetTickCount and ComTickDelay are bound. Any thread.
bool vektComLoad(bool retry);

// Why the last attempt failed (the system's text), empty when VektCom is bound.
std::string vektComLoadError();

// ComGetTickCount, or 0 while VektCom is not bound (never loads it).
std::uint32_t vektComTick();

// ComTickDelay; binds VektCom first when no attempt was made yet. Without VektCom it returns at
// once. Never call it holding the state lock.
void vektComDelay(std::uint32_t milliseconds);

} // namespace vektdll
