// Where the tests find the communication library stand-in: the build's bin directory and its
// variants, and a directory laid out as an installed library, the stand-in's VektDll.Dll beside
// a VektUsr.Dll that opens the real connection dialog (VektUsrDialog.Dll).
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/bin_dir.h"

namespace cfgtest {

using kdxtest::binDir;
using kdxtest::variantDir;

// Makes `directory` hold the stand-in with the dialog (links to the built files).
inline std::string makeLibraryDirectory(const std::string &directory) {
    namespace fs = std::filesystem;
    fs::create_directories(directory);
    const std::string bin = binDir();
    fs::create_symlink(bin + "/VektDll.Dll", directory + "/VektDll.Dll");
    fs::create_symlink(bin + "/VektCom.Dll", directory + "/VektCom.Dll");
    fs::create_symlink(variantDir("configurator-dialog") + "/VektUsr.Dll", directory + "/VektUsr.Dll");
    fs::create_symlink(bin + "/VektUsrDialog.Dll", directory + "/VektUsrDialog.Dll");
    return directory;
}

} // namespace cfgtest
