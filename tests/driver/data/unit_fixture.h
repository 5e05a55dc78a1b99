// The fixture of the data path suites that link the driver's pieces directly: a context of
// their own with the library loaded from the bin directory, a kernel client, a working
// directory of their own for the plant file, and channels defined as the configuration file
// would define them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/core/driver_context.h"
#include "driver/core/kernel.h"
#include "driver/core/library_loader.h"
#include "schema/config_schema.h"
#include "tests/support/driver_test_support.h"

namespace kdxtest {

inline constexpr std::uint16_t kUnitDriver = 7;

// Press on channel 1 (serial), Remote behind the modem of channel 2.
inline constexpr char kUnitPlant[] = "[Controller.Press]\nPort=TMX_COM\nDevice=1\nStation=1\n"
                                     "[Controller.Remote]\nPort=TMX_COM\nDevice=1\nStation=2\nModem=1\n";

class DataUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        TvxSimReset();
        loadPlant(kUnitPlant);
        context_->driverNumber = kUnitDriver;
        ASSERT_TRUE(kdx::Initialize(*context_, libraryDirectory().c_str()));
        std::uint8_t client = 0;
        ASSERT_EQ(kdx::kernel::mkClient("Data path unit tests", &client), 0);
        context_->clientId = client;
        defineChannel(1, 1, false, 'A');
        defineChannel(2, 2, true, 'm');
        controllers().clearJournal();
        controllers().clearInjections();
        tvxsim::clearLog();
    }
    void TearDown() override {
        TvxSimSetLogCallback(nullptr, nullptr);
        controllers().clearInjections();
        if (context_->vektDllModule != nullptr) {
            kdx::Shutdown(*context_);
        }
    }
    // The library the context loads; a variant's suite names its own.
    virtual std::string libraryDirectory() const { return binDir(); }

    void defineChannel(int channel, std::uint16_t station, bool modem, char reference) {
        kdx::ChannelRecord &record = context_->channels[channel];
        kdx::config::setChannelDefaults(record);
        record.setup.olanStation = station;
        record.setup.useModem = modem ? 1 : 0;
        record.referenceChar = reference;
        record.defined = 1;
    }
    kdx::ChannelRecord &channel(int number) { return context_->channels[number]; }
    std::uint16_t state(int number) { return kdx::modemStateOf(channel(number)).load(); }
    std::vector<std::string> lines() const { return logTextsOf(kUnitDriver); }

    // A working directory of its own: the plant file is written there.
    TempWorkDir workDir_;
    std::unique_ptr<kdx::DriverContext> context_ = std::make_unique<kdx::DriverContext>();
};

} // namespace kdxtest
