// The plug-in's first object file. A static archive gives the linker only the members
// something refers to: the reference to KdxMain takes the entry, and through it the driver,
// into the plug-in. Within one module objects are initialised in link order, and the entry's
// load-time object (entry.cc) loads the host kernel while the module is being initialised;
// the reference to the loader links it ahead of the entry. The loader's own state is
// function-local and so does not rely on that order; what else that load-time code reaches
// must not rely on namespace-scope objects of files linked after the entry.
#include "kdx.h"
#include "platform/library.h"

namespace {

[[gnu::used]] constexpr auto kLoaderFirst = &platform::loadLibrary;
[[gnu::used]] constexpr auto kEntry = &KdxMain;

} // namespace
