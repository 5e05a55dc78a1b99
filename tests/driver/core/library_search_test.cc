// With no directory named anywhere the library pair is loaded by bare name, and the search
// finds it beside the plug-in through the plug-in's RUNPATH. This program loads neither file
// itself, so nothing is found by an already loaded name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/single_load_guard.h"
#include "driver/core/driver_object.h"
#include "kdx.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "tests/support/bin_dir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' dlopen interceptor becomes the caller of every load, so the plug-in's
// RUNPATH is not searched.
constexpr bool kSearchUsesTheCallersRunpath = false;
#else
constexpr bool kSearchUsesTheCallersRunpath = true;
#endif

TEST(DriverCoreLibrarySearch, BareNamesFindThePairBesideThePlugin) {
    if (!kSearchUsesTheCallersRunpath) {
        GTEST_SKIP() << "a sanitizer's dlopen interceptor hides the plug-in's RUNPATH";
    }
    const std::string bin = kdxtest::binDir();
    // The suite's own block for VektCom's machine-wide single-load guard.
    platform::setEnvironmentVariable(vektcom::kMemoryMapNameVariable,
                                     "VektComDriverTests-" + std::to_string(std::hash<std::string>{}(bin)), false);
    ASSERT_FALSE(platform::isLibraryLoaded("VektDll.Dll"));

    const std::string pattern = platform::createUniqueDirectory("kdx_search_");
    ASSERT_FALSE(pattern.empty());
    const std::string previous = platform::currentDirectory();
    ASSERT_TRUE(platform::setCurrentDirectory(pattern));
    platform::useRegistryFile(pattern + "/registry.txt");

    platform::LibraryHandle plugin = nullptr;
    std::thread([&] { plugin = platform::loadLibrary(bin + "/kdxwnlmr" + platform::kModuleSuffix); }).join();
    ASSERT_NE(plugin, nullptr);
    auto entry = platform::findFunction<KdxMainFunction>(plugin, "KdxMain");
    ASSERT_NE(entry, nullptr);

    std::vector<unsigned char> memory(sizeof(CTvxDrv), 0xA5);
    auto *driver = reinterpret_cast<CTvxDrv *>(memory.data());
    KdxColdStartData start{{0, 0, 0}, 2};
    KdxRequest request{driver, KDX_COLD_START, 45, 0, &start};
    EXPECT_EQ(entry(&request), 0);
    EXPECT_EQ(driver->started, 1);
    EXPECT_TRUE(platform::isLibraryLoaded(bin + "/VektUsr.Dll"));

    KdxRequest end{driver, KDX_END, 45, 0, nullptr};
    EXPECT_EQ(entry(&end), 0);
    platform::setCurrentDirectory(previous);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}

} // namespace
