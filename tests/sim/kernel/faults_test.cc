// Injected failures, call counts, the version report and reset.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kernel_fixture.h"

namespace {

// Makes chosen kernel functions return chosen error codes and checks how long each injection
// lasts, what it leaves untouched and how it is counted. The fixture adds one gate to the
// registered client and offers a valid call per function, so one loop can put them all through the
// same sequence of failing, failing and working again. Injections, call counts, the version report
// and the fixed clock are kernel-wide state, which is why a reset separates the tests. The last
// test changes several of these at once and checks that a reset undoes them.
class KernelFaultTest : public KernelTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it resets the kernel, which would wipe out a gate
        // defined before it.
        KernelTest::SetUp();
        gate = tvxsim::defineGate("g", 1, 0, "001R0001", 4);
    }

    // One valid call of each function that can fail, by name.
    std::vector<std::pair<std::string, std::function<std::uint16_t()>>> calls() {
        // The lambdas that capture this read client and gate when they are called, not when the
        // list is built, so they pick up a client registered later. They must not outlive the
        // fixture.
        return {
            {"TvxMkClient",
             [] {
                 std::uint8_t id;
                 return TvxMkClient("x", 1, 0, &id);
             }},
            {"TvxRmClient", [this] { return TvxRmClient(client); }},
            {"TvxWaitMsg",
             [this] {
                 unsigned char m[24];
                 // With a timeout of 0 the wait needs a message already queued to succeed, so each
                 // call posts its own first.
                 TvxSimPostShutdown(client);
                 return TvxWaitMsg(client, m, 0);
             }},
            {"TvxGetTvxkrnVer",
             [this] {
                 std::uint16_t v;
                 char t[100];
                 return TvxGetTvxkrnVer(client, &v, t);
             }},
            {"TvxGetGateCount",
             [this] {
                 std::uint32_t n;
                 return TvxGetGateCount(client, &n, nullptr, nullptr, nullptr);
             }},
            {"TvxGetGateDef",
             [this] {
                 GateDefinition d;
                 return TvxGetGateDef(client, gate, &d);
             }},
            {"TvxSetGateFlag", [this] { return TvxSetGateFlag(client, gate, 4, 0); }},
            {"TvxGetGateIdByAddressStr",
             [this] {
                 std::uint32_t id;
                 return TvxGetGateIdByAddressStr(client, 1, "001R0001", &id);
             }},
            {"TvxCook",
             [this] {
                 double v;
                 return TvxCook(client, gate, 0, &v);
             }},
            {"TvxPutGateVal", [this] { return TvxPutGateVal(client, gate, 2, 1.0, 0, 0); }},
        };
    }

    // Zero does not mean "no gate" here: the first gate defined after a reset has id 0.
    std::uint32_t gate = 0;
};

TEST_F(KernelFaultTest, EachFunctionFailsForTheNextCallsAskedForThenWorksAgain) {
    for (auto &[name, call] : calls()) {
        // A count of 2 makes the next two calls return 77 and lets the third through.
        ASSERT_EQ(TvxSimFailNext(name.c_str(), 77, 2), TVX_OK) << name;
        EXPECT_EQ(call(), 77) << name;
        EXPECT_EQ(call(), 77) << name;
        // Other functions are not affected by this injection.
        std::uint32_t count = 0;
        // In its own round this extra call would use up or distort the sequence being tested. It
        // also has to come before the third call, which in the TvxRmClient round really removes
        // the client it uses.
        if (name != "TvxGetGateCount") {
            EXPECT_EQ(TvxGetGateCount(client, &count, nullptr, nullptr, nullptr), TVX_OK) << name;
        }
        EXPECT_EQ(call(), TVX_OK) << name;
        // The count is a lower bound because other code calls some of these functions too.
        // TvxMkClient stands at 4 with the fixture's registration, and TvxGetGateCount at 7 after
        // the checks in the four rounds before its own.
        EXPECT_GE(TvxSimCallCount(name.c_str()), 3) << name;
        if (name == "TvxRmClient") {
            // The third call removed the fixture's client. Registering again writes a valid id
            // into client, which the remaining rounds use.
            ASSERT_EQ(TvxMkClient("test client", 1, 0, &client), TVX_OK);
        }
    }
}

TEST_F(KernelFaultTest, AFailedCallHasNoEffect) {
    // Without a count, one call fails.
    tvxsim::failNext("TvxMkClient", 9);
    std::uint8_t id = 0;
    EXPECT_EQ(TvxMkClient("refused", 1, 0, &id), 9);
    EXPECT_EQ(tvxsim::findClient("refused"), std::nullopt);

    tvxsim::failNext("TvxPutGateVal", 9);
    EXPECT_EQ(TvxPutGateVal(client, gate, 2, 5.0, 0, 0), 9);
    // No value at all, rather than 0.0, shows that the gate was never written.
    EXPECT_EQ(tvxsim::gateValue(gate), std::nullopt);

    tvxsim::failNext("TvxSetGateFlag", 9);
    EXPECT_EQ(TvxSetGateFlag(client, gate, 8, 0), 9);
    EXPECT_EQ(tvxsim::gateFlag(gate), 0u);

    // An injected wait failure answers at once and leaves the message queued.
    ASSERT_EQ(TvxSimPostShutdown(client), TVX_OK);
    tvxsim::failNext("TvxWaitMsg", 9);
    unsigned char message[24];
    EXPECT_EQ(TvxWaitMsg(client, message, 60000), 9);
    EXPECT_EQ(TvxSimPendingMessages(client), 1);
}

TEST_F(KernelFaultTest, NegativeCountFailsUntilClearedWithZero) {
    // A count of -1 has no end, so the failures go on until the injection is cleared.
    tvxsim::failNext("TvxGetGateCount", 12, -1);
    std::uint32_t count = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(TvxGetGateCount(client, &count, nullptr, nullptr, nullptr), 12);
    }
    ASSERT_EQ(TvxSimFailNext("TvxGetGateCount", 12, 0), TVX_OK);
    EXPECT_EQ(TvxGetGateCount(client, &count, nullptr, nullptr, nullptr), TVX_OK);
}

TEST_F(KernelFaultTest, GateInjectionHitsOnlyThatGateAndComesFirst) {
    const auto other = tvxsim::defineGate("other", 1, 0, "001R0002", 4);
    tvxsim::failGate("TvxGetGateDef", other, 21);
    // Both injections are pending before the first call. That call uses up the gate's own one and
    // leaves the general one, so the codes come as 21, then 22, then success; if one call used up
    // both, 22 would never be seen.
    tvxsim::failNext("TvxGetGateDef", 22);
    GateDefinition definition;
    EXPECT_EQ(TvxGetGateDef(client, other, &definition), 21);
    EXPECT_EQ(TvxGetGateDef(client, other, &definition), 22) << "then the general one";
    EXPECT_EQ(TvxGetGateDef(client, other, &definition), TVX_OK);

    tvxsim::failGate("TvxPutGateVal", other, 23, -1);
    // The endless injection is tied to the other gate, so the same function still works on this
    // one.
    EXPECT_EQ(TvxPutGateVal(client, gate, 2, 1.0, 0, 0), TVX_OK);
    EXPECT_EQ(TvxPutGateVal(client, other, 2, 1.0, 0, 0), 23);
    EXPECT_EQ(TvxPutGateVal(client, other, 2, 1.0, 0, 0), 23);
    ASSERT_EQ(TvxSimFailGate("TvxPutGateVal", other, 23, 0), TVX_OK);
    EXPECT_EQ(TvxPutGateVal(client, other, 2, 1.0, 0, 0), TVX_OK);
}

TEST_F(KernelFaultTest, InjectionRefusesUnknownNamesAndSuccess) {
    EXPECT_EQ(TvxSimFailNext("TvxNoSuchFunction", 1, 1), TVXSIM_BAD_ARGUMENT);
    // Function names are matched with their case.
    EXPECT_EQ(TvxSimFailNext("tvxmkclient", 1, 1), TVXSIM_BAD_ARGUMENT);
    // Calls to err are counted under this name, but it cannot be made to fail.
    EXPECT_EQ(TvxSimFailNext("err", 1, 1), TVXSIM_BAD_ARGUMENT);
    EXPECT_EQ(TvxSimFailNext(nullptr, 1, 1), TVXSIM_BAD_ARGUMENT);
    // A code of 0 would be success, so it is no failure to inject.
    EXPECT_EQ(TvxSimFailNext("TvxCook", 0, 1), TVXSIM_BAD_ARGUMENT);
    EXPECT_EQ(TvxSimFailGate("TvxMkClient", gate, 1, 1), TVXSIM_BAD_ARGUMENT) << "takes no gate";
    // An unknown name gives -1, which keeps it apart from a known function that has not been
    // called, whose count is 0.
    EXPECT_EQ(TvxSimCallCount("TvxNoSuchFunction"), -1);
    double value = 0;
    // The refused injection for TvxCook left nothing pending.
    EXPECT_EQ(TvxCook(client, gate, 0, &value), TVX_OK);
}

TEST_F(KernelFaultTest, CallCountsIncludeFailedAndRefusedCalls) {
    GateDefinition definition;
    tvxsim::failNext("TvxGetGateDef", 3);
    TvxGetGateDef(client, gate, &definition);
    // No gate has id 999, so the kernel itself refuses this call. Together with the injected
    // failure before it and the success after it, that makes three.
    TvxGetGateDef(client, 999, &definition);
    TvxGetGateDef(client, gate, &definition);
    EXPECT_EQ(tvxsim::callCount("TvxGetGateDef"), 3);
    EXPECT_EQ(tvxsim::callCount("TvxMkClient"), 1) << "the fixture's registration";
    EXPECT_EQ(tvxsim::callCount("TvxCook"), 0);
}

TEST_F(KernelTest, VersionIsSettableAndItsTextBounded) {
    std::uint16_t version = 0;
    char text[120];
    // The fill leaves no zero byte in the buffer, so the terminator has to come from the call, and
    // a write past the limit shows up.
    std::memset(text, 0x55, sizeof text);
    ASSERT_EQ(TvxGetTvxkrnVer(client, &version, text), TVX_OK);
    EXPECT_EQ(version, 830);
    EXPECT_STREQ(text, "TVXKRN stand-in 830");

    // Without a text of its own, the report is built from the number, so 819 appears in both
    // outputs.
    TvxSimSetVersion(819, nullptr);
    ASSERT_EQ(TvxGetTvxkrnVer(client, &version, text), TVX_OK);
    EXPECT_EQ(version, 819);
    EXPECT_STREQ(text, "TVXKRN stand-in 819");

    std::memset(text, 0x55, sizeof text);
    // The call takes no buffer size; it writes up to 100 bytes, and callers must provide that
    // many. Of the 300 characters 99 remain, followed by the terminator, and bytes 100 to 119 keep
    // their fill.
    TvxSimSetVersion(900, std::string(300, 'v').c_str());
    ASSERT_EQ(TvxGetTvxkrnVer(client, &version, text), TVX_OK);
    EXPECT_EQ(std::string(text), std::string(99, 'v'));
    for (std::size_t i = 100; i < sizeof text; ++i) {
        ASSERT_EQ(static_cast<unsigned char>(text[i]), 0x55) << "written past 100 bytes at " << i;
    }
    EXPECT_EQ(TvxGetTvxkrnVer(client, nullptr, text), TVXSIM_BAD_ARGUMENT);
    EXPECT_EQ(TvxGetTvxkrnVer(client, &version, nullptr), TVXSIM_BAD_ARGUMENT);
}

TEST_F(KernelFaultTest, ResetReturnsToTheStateAtLoad) {
    // Each setting is moved away from its initial state first, so the reset has something to undo.
    TvxSimSetVersion(700, "old");
    tvxsim::failNext("TvxCook", 5, -1);
    tvxsim::log(32, "line");
    TvxSimSetNow(1000);
    tvxsim::reset();

    EXPECT_EQ(TvxSimClientCount(), 0u);
    EXPECT_EQ(TvxSimGateCount(), 0u);
    EXPECT_EQ(TvxSimLogCount(), 0u);
    EXPECT_EQ(tvxsim::callCount("TvxMkClient"), 0);
    // The reset also dropped the fixture's client and gate, so the rest of the test needs new
    // ones. Numbering starts again at 1.
    std::uint8_t id = 0;
    ASSERT_EQ(TvxMkClient("again", 1, 0, &id), TVX_OK);
    EXPECT_EQ(id, 1);
    std::uint16_t version = 0;
    char text[100];
    ASSERT_EQ(TvxGetTvxkrnVer(id, &version, text), TVX_OK);
    EXPECT_EQ(version, 830);
    const auto fresh = tvxsim::defineGate("g", 1, 0, "001R0001", 4);
    double value = 0;
    // The injection on TvxCook had no end, so this call would still return 5 if it had survived.
    EXPECT_EQ(TvxCook(id, fresh, 0x00010000, &value), TVX_OK);
    ASSERT_EQ(TvxPutGateVal(id, fresh, 2, 1.0, 0, 0), TVX_OK);
    // The clock was fixed at 1000 milliseconds, which is second 1. A stamp above 1000 seconds
    // therefore cannot come from that setting.
    EXPECT_GT(tvxsim::gateValue(fresh)->unixSeconds, 1000) << "the system clock is back";
}

} // namespace
