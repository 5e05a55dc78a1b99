// The plug-in's first object file. The platform's library loader keeps its state in
// namespace-scope objects, and the plug-in's load-time object (entry.cc) calls the loader while
// the module is being initialised. Within one module, objects are initialised in link order,
// so the loader's object file must come before the entry's: the references below make the
// linker take the loader from the platform archive, which is linked ahead of the entry's.
#include "kdx.h"
#include "platform/library.h"

namespace {

[[gnu::used]] constexpr auto kLoaderFirst = &platform::loadLibrary;
[[gnu::used]] constexpr auto kEntry = &KdxMain;

} // namespace
