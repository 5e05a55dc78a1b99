// Where the tests find the communication library stand-in: the build's bin directory and its
// variants, and a directory laid out as an installed library, the stand-in's VektDll.Dll beside
// a VektUsr.Dll that opens the real connection dialog (VektUsrDialog.Dll).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace cfgtest {

inline std::string binDirectory() {
    const char *bin = std::getenv("KDX_BIN_DIR");
    return bin != nullptr ? std::string(bin) : std::filesystem::current_path().string();
}

inline std::string variantDirectory(const std::string &name) { return binDirectory() + "/variants/" + name; }

// Makes `directory` hold the stand-in with the dialog (links to the built files).
inline std::string makeLibraryDirectory(const std::string &directory) {
    namespace fs = std::filesystem;
    fs::create_directories(directory);
    const std::string bin = binDirectory();
    fs::create_symlink(bin + "/VektDll.Dll", directory + "/VektDll.Dll");
    fs::create_symlink(bin + "/VektCom.Dll", directory + "/VektCom.Dll");
    fs::create_symlink(variantDirectory("configurator-dialog") + "/VektUsr.Dll", directory + "/VektUsr.Dll");
    fs::create_symlink(bin + "/VektUsrDialog.Dll", directory + "/VektUsrDialog.Dll");
    return directory;
}

} // namespace cfgtest
