// The communication library as the configurator holds it: VektDll.Dll and VektUsr.Dll loaded
// from one directory, functions looked up by name at each use.
#pragma once

#include <string>

#include "platform/library.h"

namespace cfg {

inline constexpr char kVektDllName[] = "VektDll.Dll";
inline constexpr char kVektUsrName[] = "VektUsr.Dll";

class CommunicationLibrary {
public:
    CommunicationLibrary() = default;
    ~CommunicationLibrary() { release(); }
    CommunicationLibrary(const CommunicationLibrary &) = delete;
    CommunicationLibrary &operator=(const CommunicationLibrary &) = delete;

    // Loads VektDll.Dll, then VektUsr.Dll, from the directory (an empty one: by bare name).
    // False when either fails; `lastError` then holds the system's error number. What did
    // load stays loaded until release(); a library loaded before is released first.
    bool load(const std::string &directory, int &lastError);
    // Unloads the driver and closes the interface when the library offers the calls, then
    // frees both files.
    void release();

    bool loaded() const { return m_vektDll != nullptr && m_vektUsr != nullptr; }
    platform::LibraryHandle vektDll() const { return m_vektDll; }
    platform::LibraryHandle vektUsr() const { return m_vektUsr; }

    template <typename Function>
    Function dllFunction(const char *name) const {
        return platform::findFunction<Function>(m_vektDll, name);
    }
    template <typename Function>
    Function usrFunction(const char *name) const {
        return platform::findFunction<Function>(m_vektUsr, name);
    }

private:
    platform::LibraryHandle m_vektDll = nullptr;
    platform::LibraryHandle m_vektUsr = nullptr;
};

} // namespace cfg
