// The fixture of the suites that drive the plug-in through KdxMain: a working directory and a
// registry of their own, the kernel's log emptied, and every shutdown thread a test starts
// ended before the next test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/driver_test_support.h"

namespace kdxtest {

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A driver object in host memory whose started instance this fixture cleans up.
    HostDriver &driver(std::uint32_t number);
    // A configuration file that names the bin directory as the library's, plus `rest`.
    void writeConfiguration(std::uint32_t number, const std::string &general, const std::string &channels) const;
    // Waits until the driver's shutdown thread waits for the kernel's message.
    bool waitForShutdownThread(HostDriver &driver) const;

    TempWorkDir workDir_;
    TempRegistry registry_;
    std::vector<std::unique_ptr<HostDriver>> drivers_;
};

} // namespace kdxtest
