// A plug-in loaded where no host kernel can be found: it logs nothing, answers what it can and
// refuses what needs the kernel. This program does not load the kernel, and the plug-in is a
// copy in a directory without one (on Windows the program too: a bare name is looked for in
// the program's own directory first).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>
#include <vector>

#include "common/single_load_guard.h"
#include "driver/core/driver_object.h"
#include "kdx.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/library.h"
#include "tests/support/bin_dir.h"

namespace {

namespace fs = std::filesystem;

using kdxtest::binDir;

class DriverCoreNoKernel : public ::testing::Test {
protected:
    void SetUp() override {
        // The suite's own block for VektCom's machine-wide single-load guard.
        platform::setEnvironmentVariable(vektcom::kMemoryMapNameVariable,
                                         "VektComDriverTests-" + std::to_string(std::hash<std::string>{}(binDir())),
                                         false);
        directory_ = platform::createUniqueDirectory("kdx_nokernel_");
        ASSERT_FALSE(directory_.empty());
        fs::copy_file(binDir() + "/kdxwnlmr" + platform::kModuleSuffix,
                      directory_ + "/kdxwnlmr" + platform::kModuleSuffix);
        previous_ = platform::currentDirectory();
        ASSERT_TRUE(platform::setCurrentDirectory(directory_));
        // Loaded on a thread of its own, as in the other suites.
        std::thread([&] {
            library_ = platform::loadLibrary(directory_ + "/kdxwnlmr" + platform::kModuleSuffix);
        }).join();
        ASSERT_NE(library_, nullptr) << platform::lastLoadError();
        entry_ = platform::findFunction<KdxMainFunction>(library_, "KdxMain");
        ASSERT_NE(entry_, nullptr);
    }
    void TearDown() override {
        platform::freeLibrary(library_);
        platform::setCurrentDirectory(previous_);
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }
    std::int32_t call(std::uint32_t command, CTvxDrv *driver, void *data) {
        KdxRequest request{driver, command, 44, 0, data};
        std::int32_t result = -1;
        std::thread([&] { result = entry_(&request); }).join();
        return result;
    }

    std::string directory_;
    std::string previous_;
    platform::LibraryHandle library_ = nullptr;
    KdxMainFunction entry_ = nullptr;
};

TEST_F(DriverCoreNoKernel, AnswersWhatNeedsNoKernelAndRefusesTheStart) {
    ASSERT_FALSE(platform::isLibraryLoaded("TVXKRN.dll"));

    KdxInfo info{};
    EXPECT_EQ(call(KDX_GET_INFO, nullptr, &info), 0);
    EXPECT_EQ(info.id, 82u);

    std::vector<unsigned char> memory(sizeof(CTvxDrv), 0xA5);
    auto *driver = reinterpret_cast<CTvxDrv *>(memory.data());
    KdxColdStartData install{{0, 0, 0}, 0};
    EXPECT_EQ(call(KDX_COLD_START, driver, &install), 0);
    EXPECT_EQ(call(KDX_END, driver, nullptr), 0);

    // With communication: the library loads, the kernel client cannot be registered.
    std::ofstream(directory_ + "/KDXLMR44.INT") << "[General]\nVEKT=" << binDir() << "\n[Ch001]\nComment=x\n";
    KdxColdStartData start{{0, 0, 0}, 1};
    EXPECT_EQ(call(KDX_COLD_START, driver, &start), 1);
    EXPECT_EQ(driver->started, 0);
    EXPECT_EQ(driver->context, nullptr);
    EXPECT_EQ(call(KDX_END, driver, nullptr), 0);
}

} // namespace
