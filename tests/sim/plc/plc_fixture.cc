/*
 * Gives each test a known plant, a cleared journal and an initialised interface. SetUp() loads the
 * library, binds Api and tmxsim::Control to that same handle, loads the plant through the control
 * and only then calls init(); TearDown() answers with exit(). Tests get their channel handle from
 * connect(), fed by serialSetup() or socketSetup(). The library stays loaded from one test to the
 * next, so what a test changed inside it lasts until the next SetUp() resets it.
 */
#include "plc_fixture.h"

#include <cstdlib>
#include <fstream>

namespace plctest {

template <typename Function>
Function bind(platform::LibraryHandle library, const char *name) {
    auto function = platform::findFunction<Function>(library, name);
    // A missing export is recorded without stopping, so one run names all of them. The pointer
    // stays null and must not be called.
    EXPECT_NE(function, nullptr) << name;
    return function;
}

Api::Api(platform::LibraryHandle library)
    : message(bind<TmxMessageFunction>(library, "TmxMessage")),
      dllVersion(bind<TmxVersionFunction>(library, "TmxDllVersion")),
      drvVersion(bind<TmxVersionFunction>(library, "TmxDrvVersion")),
      init(bind<TmxInitInterfaceFunction>(library, "TmxInitInterface")),
      exit(bind<TmxExitInterfaceFunction>(library, "TmxExitInterface")),
      unload(bind<TmxComUnloadDrvFunction>(library, "TmxComUnloadDrv")),
      getSetup(bind<TmxGetChannelSetupFunction>(library, "TmxGetChannelSetup")),
      connect(bind<TmxConnectChannelFunction>(library, "TmxConnectChannel")),
      disconnect(bind<TmxDisconnectChannelFunction>(library, "TmxDisconnectChannel")),
      rdRTC(bind<TmxRdRTCFunction>(library, "TmxRdRTC")), wrRTC(bind<TmxWrRTCFunction>(library, "TmxWrRTC")),
      rdIOF(bind<TmxRdIOFFunction>(library, "TmxRdIOF")), wrOF(bind<TmxWrOFFunction>(library, "TmxWrOF")),
      rdClock(bind<TmxRdClockFunction>(library, "TmxRdClock")),
      wrClock(bind<TmxWrClockFunction>(library, "TmxWrClock")),
      rdDispReg(bind<TmxRdDispRegFunction>(library, "TmxRdDispReg")),
      rdStatus(bind<TmxRdStatusFunction>(library, "TmxRdStatus")),
      rdDBItem(bind<TmxRdDBItemFunction>(library, "TmxRdDBItem")),
      wrDBItem(bind<TmxWrDBItemFunction>(library, "TmxWrDBItem")),
      ffpToIeee(bind<TmxFFPToIEEEFunction>(library, "TmxFFPToIEEE")),
      aToFfp(bind<TmxAToFFPFunction>(library, "TmxAToFFP")), ffpToA(bind<TmxFFPToAFunction>(library, "TmxFFPToA")) {}

// Suites assert on these entries: the time-stamp tests need ring 20 with size 99, DB5 as a plain
// block and no block 30 at all.
const char *const kStandardPlant = R"(; the plant most suites run on
[Controller.Press]
Port=TMX_COM
Device=1
Station=1
Counters=1000
R100=11,-22,0x7FFFFFFF
C999=5
I0=1011
Display=1234
Cpu0=0x8001
Cpu6=7
DB5=100
DB5.10=1,2,0xFFFFFFFF
TimeStamps20=99

[Controller.Usb]
Port=TMX_OLAN_USB
Device=1
Station=1
R100=77

[Controller.Remote]
Port=TMX_COM
Device=2
Station=7
Modem=1

[Controller.Net]
Port=TMX_SOCKET
IpAddress=192.168.10.20
TcpPort=5050
R0=5
)";

TmxChannelSetup serialSetup(std::uint16_t port, std::int16_t device, std::uint16_t station, bool modem) {
    TmxChannelSetup setup{};
    setup.port = port;
    setup.device = device;
    setup.olanStation = station;
    setup.useModem = modem ? 1 : 0;
    return setup;
}

TmxChannelSetup socketSetup(std::uint32_t ipAddress, std::uint16_t tcpPort) {
    TmxChannelSetup setup{};
    setup.port = TMX_SOCKET;
    setup.ipAddress = ipAddress;
    setup.tcpPort = tcpPort;
    return setup;
}

void PlcTest::SetUp() {
    // Initialised once, at the first SetUp(). A failed load is kept as well, so later tests stop
    // at the assertion below without a retry.
    static platform::LibraryHandle shared = platform::loadLibrary(binDir() + "/VektDll.Dll");
    ASSERT_NE(shared, nullptr) << platform::lastLoadError();
    library_ = shared;
    api_ = std::make_unique<Api>(library_);
    sim_ = std::make_unique<tmxsim::Control>(library_);
    ASSERT_TRUE(sim_->bound()) << sim_->missing();
    ASSERT_EQ(sim_->loadPlant(temp_.write("TmxPlant.ini", kStandardPlant)), TMXSIM_OK);
    ASSERT_EQ(sim_->plantMessages(), "");
    sim_->clearInjections();
    // Cleared before init(), so that the journal's last TmxInitInterface entry, printed on
    // failure, belongs to this call.
    sim_->clearJournal();
    ASSERT_EQ(api_->init(), 1) << sim_->journal("TmxInitInterface").back().arguments;
}

void PlcTest::TearDown() {
    // googletest runs TearDown() even when SetUp() stopped at a fatal assertion, and api_ is still
    // null if the library did not load.
    if (api_ != nullptr) api_->exit();
}

TmxHandle PlcTest::connect(TmxChannelSetup setup) {
    TmxHandle handle = 0;
    EXPECT_EQ(api_->connect(&handle, &setup, TMX_CONNECT_ON_DEMAND, 0), TMX_OK);
    EXPECT_NE(handle, 0u);
    return handle;
}

} // namespace plctest
