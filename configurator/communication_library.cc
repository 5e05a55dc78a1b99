/*
 * Holds the communication library as two DLL handles that are loaded in order and freed together.
 * The shutdown calls are looked up in the first DLL, so they must run before its handle is freed.
 */
#include "configurator/communication_library.h"

#include <cerrno>

#include "tmx.h"
#include "platform/path.h"

namespace cfg {
namespace {

platform::LibraryHandle loadOne(const std::string &directory, const char *name, int &lastError) {
    // Cleared first, so an older error number cannot be reported for this load.
    errno = 0;
    platform::LibraryHandle handle = platform::loadLibrary(platform::joinPath(directory, name));
    if (handle == nullptr) lastError = errno;
    return handle;
}

} // namespace

bool CommunicationLibrary::load(const std::string &directory, int &lastError) {
    lastError = 0;
    if (m_vektDll != nullptr || m_vektUsr != nullptr) release();
    m_vektDll = loadOne(directory, kVektDllName, lastError);
    if (m_vektDll == nullptr) return false;
    m_vektUsr = loadOne(directory, kVektUsrName, lastError);
    return m_vektUsr != nullptr;
}

void CommunicationLibrary::release() {
    if (auto unload = dllFunction<TmxComUnloadDrvFunction>("TmxComUnloadDrv")) unload(1);
    if (auto exitInterface = dllFunction<TmxExitInterfaceFunction>("TmxExitInterface")) exitInterface();
    if (m_vektDll != nullptr) platform::freeLibrary(m_vektDll);
    if (m_vektUsr != nullptr) platform::freeLibrary(m_vektUsr);
    // Nulled so that a second release, such as the destructor's, does not free the handles again.
    m_vektDll = nullptr;
    m_vektUsr = nullptr;
}

} // namespace cfg
