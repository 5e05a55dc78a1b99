// Loads bin/VektDll.Dll by path, as the driver does, and binds its contract functions and its
// control interface; writes plant files into a directory of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/library.h"
#include "sim/plc/tmxsim.hpp"
#include "tests/support/bin_dir.h"
#include "tests/support/temp_dir.h"
#include "tmx.h"

namespace plctest {

using kdxtest::binDir;

// The contract functions of one loaded VektDll.Dll.
struct Api {
    explicit Api(platform::LibraryHandle library);
    TmxMessageFunction message;
    TmxVersionFunction dllVersion, drvVersion;
    TmxInitInterfaceFunction init;
    TmxExitInterfaceFunction exit;
    TmxComUnloadDrvFunction unload;
    TmxGetChannelSetupFunction getSetup;
    TmxConnectChannelFunction connect;
    TmxDisconnectChannelFunction disconnect;
    TmxRdRTCFunction rdRTC;
    TmxWrRTCFunction wrRTC;
    TmxRdIOFFunction rdIOF;
    TmxWrOFFunction wrOF;
    TmxRdClockFunction rdClock;
    TmxWrClockFunction wrClock;
    TmxRdDispRegFunction rdDispReg;
    TmxRdStatusFunction rdStatus;
    TmxRdDBItemFunction rdDBItem;
    TmxWrDBItemFunction wrDBItem;
    TmxFFPToIEEEFunction ffpToIeee;
    TmxAToFFPFunction aToFfp;
    TmxFFPToAFunction ffpToA;
};

// The plant most suites run on. Press (COM device 1, station 1), Usb (Olan over USB, device 1,
// station 1), Remote (modem, COM device 2, station 7), Net (socket 192.168.10.20:5050).
extern const char *const kStandardPlant;

TmxChannelSetup serialSetup(std::uint16_t port, std::int16_t device, std::uint16_t station, bool modem = false);
TmxChannelSetup socketSetup(std::uint32_t ipAddress, std::uint16_t tcpPort);

// The main library, loaded once per process (the driver shares it the same way), with the
// standard plant loaded, journal and faults cleared and the interface initialised.
class PlcTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects the setup with mode 0 and expects status 0.
    TmxHandle connect(TmxChannelSetup setup);
    TmxHandle connectPress() { return connect(serialSetup(TMX_COM, 1, 1)); }

    platform::LibraryHandle library_ = nullptr;
    std::unique_ptr<Api> api_;
    std::unique_ptr<tmxsim::Control> sim_;
    kdxtest::TempDir temp_{"plc-test"};
};

} // namespace plctest
