// Finding controllers from channel setups, handles, modes, offline controllers, the interface's
// own state, the setup defaults and the status texts.
#include <cstring>
#include <functional>

#include "plc_fixture.h"

namespace plctest {
namespace {

// The first octet sits in the top byte and the last in the lowest, so kNetAddress + 1 is the
// neighbouring host, 21 instead of 20.
constexpr std::uint32_t kNetAddress = 192u << 24 | 168u << 16 | 10u << 8 | 20u;

class ConnectionTest : public PlcTest {
protected:
    // One call of every function that takes a handle, with valid arguments otherwise.
    std::vector<std::pair<const char *, std::function<std::int32_t(TmxHandle)>>> handleCalls() {
        // The functions capture the fixture, so the list must not outlive the test. Keep the
        // disconnect last: callers run the list in order on one handle, and a successful
        // disconnect closes it for everything after it.
        return {
            {"TmxRdRTC",
             [this](TmxHandle h) {
                 std::int32_t v[1];
                 return api_->rdRTC(h, 'R', 0, 1, v);
             }},
            {"TmxWrRTC",
             [this](TmxHandle h) {
                 const std::int32_t v[1] = {1};
                 return api_->wrRTC(h, 'R', 0, 1, v);
             }},
            {"TmxRdIOF",
             [this](TmxHandle h) {
                 char t[2];
                 return api_->rdIOF(h, 'I', 0, 1, t);
             }},
            {"TmxWrOF", [this](TmxHandle h) { return api_->wrOF(h, 'O', 0, 1, "1"); }},
            {"TmxRdClock",
             [this](TmxHandle h) {
                 ClockRecord c{};
                 return api_->rdClock(h, &c);
             }},
            {"TmxWrClock",
             [this](TmxHandle h) {
                 const ClockRecord c{0, 0, 24, 5, 6, 7, 8, 9};
                 return api_->wrClock(h, &c);
             }},
            {"TmxRdDispReg",
             [this](TmxHandle h) {
                 std::int32_t v = 0;
                 return api_->rdDispReg(h, &v);
             }},
            {"TmxRdStatus",
             [this](TmxHandle h) {
                 std::uint32_t s = 0;
                 return api_->rdStatus(h, 0, &s);
             }},
            {"TmxRdDBItem",
             [this](TmxHandle h) {
                 std::uint32_t n = 1, i[1];
                 return api_->rdDBItem(h, 5, 0, &n, i);
             }},
            {"TmxWrDBItem",
             [this](TmxHandle h) {
                 const std::uint32_t i[1] = {1};
                 return api_->wrDBItem(h, 5, 0, 1, i);
             }},
            {"TmxDisconnectChannel", [this](TmxHandle h) { return api_->disconnect(h, 0, 0); }},
        };
    }
};

TEST_F(ConnectionTest, SetupsFindTheirControllerBySerialOrSocketKeys) {
    struct Case {
        const char *what;
        TmxChannelSetup setup;
        std::int32_t status;
        const char *controller;
    };
    // Device and station alone do not pick a controller; the port counts too. 1 and 1 give "Press"
    // over COM, "Usb" over USB and nothing over TAPI. A failed serial search and a failed socket
    // search have different status codes.
    const Case cases[] = {
        {"COM device 1 station 1", serialSetup(TMX_COM, 1, 1), TMX_OK, "Press"},
        {"same device and station over USB", serialSetup(TMX_OLAN_USB, 1, 1), TMX_OK, "Usb"},
        {"socket by address and port", socketSetup(kNetAddress, 5050), TMX_OK, "Net"},
        {"no station 2 on COM device 1", serialSetup(TMX_COM, 1, 2), TMX_NOCONNECT, ""},
        {"no COM device 3", serialSetup(TMX_COM, 3, 1), TMX_NOCONNECT, ""},
        {"TAPI port holds no controller", serialSetup(TMX_TAPI, 1, 1), TMX_NOCONNECT, ""},
        {"socket at another address", socketSetup(kNetAddress + 1, 5050), TMX_TCPCONNECT, ""},
        {"socket at another TCP port", socketSetup(kNetAddress, 5051), TMX_TCPCONNECT, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the journal for each row lets the check below insist on exactly one entry.
        sim_->clearJournal();
        // connect takes a pointer to a setup it may change, so it gets a copy and the table stays
        // const.
        TmxChannelSetup setup = c.setup;
        TmxHandle handle = 0;
        EXPECT_EQ(api_->connect(&handle, &setup, TMX_CONNECT_ON_DEMAND, 0), c.status);
        const auto entries = sim_->journal("TmxConnectChannel");
        // The size check is fatal because the next lines read entries[0].
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].controller, c.controller);
        EXPECT_EQ(entries[0].status, c.status);
        // A handle other than 0 must come with success and with nothing else in this table.
        EXPECT_EQ(handle != 0, c.status == TMX_OK);
    }
    // The handle reaches the controller it was opened on.
    const TmxHandle press = connectPress();
    const TmxHandle usb = connect(serialSetup(TMX_OLAN_USB, 1, 1));
    std::int32_t value = 0;
    ASSERT_EQ(api_->rdRTC(press, 'R', 100, 1, &value), TMX_OK);
    EXPECT_EQ(value, 11);
    ASSERT_EQ(api_->rdRTC(usb, 'R', 100, 1, &value), TMX_OK);
    EXPECT_EQ(value, 77);
}

TEST_F(ConnectionTest, EveryConnectGivesAFreshHandleThatDiesWithItsDisconnect) {
    const TmxHandle first = connectPress();
    const TmxHandle second = connectPress();
    EXPECT_NE(first, second);
    // Both handles count on the same controller; closing one brings the number down to 1, not to
    // 0.
    EXPECT_EQ(sim_->connection("Press").handles, 2);

    EXPECT_EQ(api_->disconnect(first, 0, 0), TMX_OK);
    EXPECT_EQ(sim_->connection("Press").handles, 1);
    // The list includes the disconnect, so closing a handle a second time is covered too and also
    // answers TMX_NOTOPEN.
    for (const auto &[name, call] : handleCalls()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(first), TMX_NOTOPEN);
        EXPECT_EQ(call(0), TMX_NOTOPEN);
        // This stands for a number no connect in this test has handed out.
        EXPECT_EQ(call(0xDEADBEEF), TMX_NOTOPEN);
    }
    // The other handle is untouched; a new connect never hands out the closed number again.
    std::int32_t value = 0;
    EXPECT_EQ(api_->rdRTC(second, 'R', 100, 1, &value), TMX_OK);
    // The first number is free by now, yet it must not come back, or a caller still holding it
    // would reach someone else's connection.
    EXPECT_NE(connectPress(), first);
}

TEST_F(ConnectionTest, ExitClosesEveryHandleAndInitOpensTheInterfaceAgain) {
    const TmxHandle handle = connectPress();
    EXPECT_TRUE(sim_->initialised());
    EXPECT_EQ(api_->exit(), TMX_OK);
    EXPECT_FALSE(sim_->initialised());
    // The controller is still known and has no open handles, hence 0. An unknown name would give
    // -1.
    EXPECT_EQ(sim_->connection("Press").handles, 0);
    std::int32_t value = 0;
    EXPECT_EQ(api_->rdRTC(handle, 'R', 100, 1, &value), TMX_NOTOPEN);
    EXPECT_EQ(api_->unload(1), TMX_OK);
    // init() reports success with 1, unlike the calls around it, which are compared with TMX_OK.
    // The check is fatal because the connect that follows needs an open interface.
    ASSERT_EQ(api_->init(), 1);
    // The plant survives the interface's restart.
    EXPECT_EQ(api_->rdRTC(connectPress(), 'R', 100, 1, &value), TMX_OK);
    EXPECT_EQ(value, 11);
}

TEST_F(ConnectionTest, ModesFollowTheSetupsModemSetting) {
    struct Case {
        const char *what;
        TmxChannelSetup setup;
        std::int32_t mode;
        std::int32_t status;
    };
    // The flag in serialSetup marks a modem channel. Dialling on a channel without it is a bad
    // parameter, and a modem controller cannot be reached without it either. The reverse is
    // allowed: a modem channel may dial a direct controller.
    const Case cases[] = {
        {"modem controller dialled", serialSetup(TMX_COM, 2, 7, true), TMX_CONNECT_MODEM_DIAL, TMX_OK},
        {"modem channel connected on demand", serialSetup(TMX_COM, 2, 7, true), TMX_CONNECT_ON_DEMAND, TMX_OK},
        {"modem controller from a direct channel", serialSetup(TMX_COM, 2, 7, false), TMX_CONNECT_ON_DEMAND,
         TMX_NOCONNECT},
        {"dial on a direct channel", serialSetup(TMX_COM, 1, 1, false), TMX_CONNECT_MODEM_DIAL, TMX_BADPARM},
        {"modem channel to a direct controller", serialSetup(TMX_COM, 1, 1, true), TMX_CONNECT_MODEM_DIAL, TMX_OK},
        {"unknown mode 1", serialSetup(TMX_COM, 1, 1), 1, TMX_BADPARM},
        {"unknown mode -1", serialSetup(TMX_COM, 1, 1), -1, TMX_BADPARM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TmxChannelSetup setup = c.setup;
        TmxHandle handle = 0;
        EXPECT_EQ(api_->connect(&handle, &setup, c.mode, 0), c.status);
        EXPECT_EQ(handle != 0, c.status == TMX_OK);
    }
    TmxChannelSetup modem = serialSetup(TMX_COM, 2, 7, true);
    TmxHandle handle = 0;
    ASSERT_EQ(api_->connect(&handle, &modem, TMX_CONNECT_MODEM_DIAL, 0), TMX_OK);
    // Three handles: the first two rows of the table each left one open on "Remote", and the
    // connect just above added the third. The mode is the one that latest connect used.
    const tmxsim::ConnectionState state = sim_->connection("Remote");
    EXPECT_EQ(state.handles, 3);
    EXPECT_EQ(state.mode, TMX_CONNECT_MODEM_DIAL);
    EXPECT_EQ(sim_->connection("Nobody").handles, -1);
}

TEST_F(ConnectionTest, NullArgumentsAreRefused) {
    TmxChannelSetup setup = serialSetup(TMX_COM, 1, 1);
    TmxHandle handle = 0;
    EXPECT_EQ(api_->connect(nullptr, &setup, 0, 0), TMX_BADPARM);
    EXPECT_EQ(api_->connect(&handle, nullptr, 0, 0), TMX_BADPARM);
    // A refused connect must leave the caller's handle as it was.
    EXPECT_EQ(handle, 0u);
    // The remaining calls use an open handle, so TMX_BADPARM can only come from the null pointer
    // and not from the handle.
    const TmxHandle press = connectPress();
    // This one variable fills the place of whichever pointer is not null in the two rdDBItem
    // calls: first the items, then the count.
    std::uint32_t count = 1;
    EXPECT_EQ(api_->rdRTC(press, 'R', 0, 1, nullptr), TMX_BADPARM);
    EXPECT_EQ(api_->wrRTC(press, 'R', 0, 1, nullptr), TMX_BADPARM);
    EXPECT_EQ(api_->rdIOF(press, 'I', 0, 1, nullptr), TMX_BADPARM);
    EXPECT_EQ(api_->wrOF(press, 'O', 0, 1, nullptr), TMX_BADPARM);
    EXPECT_EQ(api_->rdClock(press, nullptr), TMX_BADPARM);
    EXPECT_EQ(api_->wrClock(press, nullptr), TMX_BADPARM);
    EXPECT_EQ(api_->rdDispReg(press, nullptr), TMX_BADPARM);
    EXPECT_EQ(api_->rdStatus(press, 0, nullptr), TMX_BADPARM);
    EXPECT_EQ(api_->rdDBItem(press, 5, 0, nullptr, &count), TMX_BADPARM);
    EXPECT_EQ(api_->rdDBItem(press, 5, 0, &count, nullptr), TMX_BADPARM);
    EXPECT_EQ(api_->wrDBItem(press, 5, 0, 1, nullptr), TMX_BADPARM);
}

TEST_F(ConnectionTest, AnOfflineControllerAnswersNoResponseToEveryCall) {
    ASSERT_EQ(sim_->setOnline("Press", false), TMXSIM_OK);
    EXPECT_EQ(sim_->online("Press"), std::optional<bool>(false));
    // A connect still hands out a handle: 6 counts as connected.
    TmxChannelSetup setup = serialSetup(TMX_COM, 1, 1);
    TmxHandle handle = 0;
    // The status is an error and the handle is still valid, so a caller cannot judge by TMX_OK
    // alone whether there is something to disconnect.
    ASSERT_EQ(api_->connect(&handle, &setup, TMX_CONNECT_ON_DEMAND, 0), TMX_NORESP);
    ASSERT_NE(handle, 0u);
    for (const auto &[name, call] : handleCalls()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(handle), TMX_NORESP);
    }
    // The failed hang-up left the handle open; back online, everything works on it.
    EXPECT_EQ(sim_->connection("Press").handles, 1);
    ASSERT_EQ(sim_->setOnline("Press", true), TMXSIM_OK);
    // The same list now succeeds throughout. It ends with the disconnect, so the handle is closed
    // after this loop.
    for (const auto &[name, call] : handleCalls()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(handle), TMX_OK);
    }
    // Other controllers never went offline.
    std::int32_t value = 0;
    EXPECT_EQ(api_->rdRTC(connect(socketSetup(kNetAddress, 5050)), 'R', 0, 1, &value), TMX_OK);
}

TEST_F(ConnectionTest, ChannelSetupDefaults) {
    TmxChannelSetup setup;
    // The fill makes a field that getSetup forgets to write show up as 0xA5 bytes instead of
    // passing for a zero default.
    std::memset(&setup, 0xA5, sizeof setup);
    ASSERT_EQ(api_->getSetup("Olan", &setup), TMX_OK);
    EXPECT_EQ(setup.port, 0);
    EXPECT_EQ(setup.device, 1);
    EXPECT_EQ(setup.pguMode, 0);
    EXPECT_EQ(setup.olanMode, 2);
    EXPECT_EQ(setup.protocol, 1);
    EXPECT_EQ(setup.baudRate, 19200);
    EXPECT_EQ(setup.tsDelay, 0);
    EXPECT_EQ(setup.tnDelay, 1);
    EXPECT_EQ(setup.timeout, 200);
    EXPECT_EQ(setup.breakLen, 4);
    EXPECT_EQ(setup.channelType, 2);
    EXPECT_STREQ(setup.channel, "Olan");
    EXPECT_EQ(setup.section[0], '\0');
    EXPECT_EQ(setup.modeToTry, 1);
    EXPECT_EQ(setup.retry, 3);
    EXPECT_EQ(setup.useModem, 0);
    EXPECT_EQ(setup.olanStation, 1);
    EXPECT_EQ(setup.fdlStation, 1);
    EXPECT_EQ(setup.tcpPort, 5050);
    EXPECT_EQ(setup.ipAddress, 0u);
    EXPECT_EQ(setup.srcSap, 12);
    EXPECT_EQ(setup.dstSap, 10);
    EXPECT_EQ(setup.bDstSap, 11);
    // The library's own bytes: its mark and its version, little-endian; the rest zero.
    const std::uint8_t signature[] = {'T', 'M', 'X', 'S', 'I', 'M', 0xEC, 0x51, 0x0F, 0x00};
    EXPECT_EQ(std::memcmp(setup.libraryOwned, signature, sizeof signature), 0);
    // The check goes on where the signature ends, so the two together cover the whole array.
    for (std::size_t k = sizeof signature; k < sizeof setup.libraryOwned; ++k) EXPECT_EQ(setup.libraryOwned[k], 0) << k;
    // Every field without a default above is zero.
    EXPECT_EQ(setup.pguMode | setup.uartFifoLen | setup.dontClose | setup.openFlag | setup.connected | setup.cpu |
                  setup.autoStation | setup.autoAnswer | setup.countryCode | setup.areaCode | setup.useDialing |
                  setup.dialRetry | setup.dovo | setup.reserved420 | setup.reserved430,
              0);

    TmxChannelSetup untouched;
    // A refused call must not write at all. The block gets a pattern first, so that even writing
    // zeros would be noticed by the memcmp below.
    std::memset(&untouched, 0x5A, sizeof untouched);
    const TmxChannelSetup before = untouched;
    EXPECT_EQ(api_->getSetup("Serial", &untouched), TMX_BADPARM);
    EXPECT_EQ(api_->getSetup(nullptr, &untouched), TMX_BADPARM);
    EXPECT_EQ(std::memcmp(&before, &untouched, sizeof before), 0);
    EXPECT_EQ(api_->getSetup("Olan", nullptr), TMX_BADPARM);
}

TEST_F(ConnectionTest, ConnectionDialogOfVektUsrDeclinesAndKeepsTheSetup) {
    // The library is loaded at run time and its function looked up by name, so this also covers
    // the export. The pointer in dialog is good only until freeLibrary() at the end.
    platform::LibraryHandle usr = platform::loadLibrary(binDir() + "/VektUsr.Dll");
    ASSERT_NE(usr, nullptr) << platform::lastLoadError();
    auto dialog = platform::findFunction<TmxConnectionDialogFunction>(usr, "TmxConnectionDialog");
    ASSERT_NE(dialog, nullptr);
    TmxChannelSetup setup = serialSetup(TMX_COM, 4, 9);
    const TmxChannelSetup before = setup;
    // Here the entry returns 0 without any handler to close a window, and the setup must stay the
    // same byte for byte.
    EXPECT_EQ(dialog(nullptr, &setup), 0);
    EXPECT_EQ(std::memcmp(&before, &setup, sizeof setup), 0);
    EXPECT_TRUE(platform::freeLibrary(usr));
}

TEST_F(ConnectionTest, MessagesGiveTheStatusTexts) {
    struct Case {
        std::int32_t status;
        const char *text;
    };
    // The texts must match exactly, odd spelling included, so correcting one makes its row fail.
    // Codes without a text, such as 72 and the negative ones, get a sentence with the number in
    // it. INT32_MIN is listed because it has no positive counterpart in 32 bits, so code that
    // negates the number to print it would overflow.
    const Case cases[] = {
        {0, "Everything is OK."},
        {6, "No response."},
        {10, "Bad parameter."},
        {33, "Can't connect to Olan station."},
        {35, "Port not open."},
        {57, "Cannot connect to TCP/IP"},
        {62, "WaitForObject aborded"},
        {71, "Cannot Activate SAP"},
        {72, "Unknown error #72."},
        {-1, "Unknown error #-1."},
        {INT32_MIN, "Unknown error #-2147483648."},
    };
    for (const Case &c : cases) EXPECT_STREQ(api_->message(c.status), c.text) << c.status;
    // Texts of known codes stay valid; they are the same storage every time.
    EXPECT_EQ(api_->message(6), api_->message(6));
}

} // namespace
} // namespace plctest
