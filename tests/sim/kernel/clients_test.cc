// Client registration: 8-bit ids, exhaustion, removal and names.
#include <string>
#include <vector>

#include "kernel_fixture.h"

namespace {

// Registers and removes clients through the kernel's C calls, then checks each step through the
// simulator's own queries by id and by name. The first test resets the kernel itself because it
// needs all 255 ids free. The others build on KernelTest, which has already registered one client,
// so their counts start at one. The last test turns to the calls that use an id and checks that
// they turn down an unregistered one before they change a gate.
TEST(KernelClients, IdsRunFromOneToTwoHundredFiftyFiveThenRunOut) {
    tvxsim::reset();
    for (int expected = 1; expected <= 255; ++expected) {
        // Zero is never an expected id here, so a call that reports success without writing the
        // output fails the next check.
        std::uint8_t id = 0;
        ASSERT_EQ(TvxMkClient(("client " + std::to_string(expected)).c_str(), 1, 0, &id), TVX_OK);
        ASSERT_EQ(id, expected);
    }
    EXPECT_EQ(TvxSimClientCount(), 255u);

    std::uint8_t id = 77;
    EXPECT_EQ(TvxMkClient("one too many", 1, 0, &id), TVXSIM_NO_CLIENT_ROOM);
    EXPECT_EQ(id, 77) << "a refused registration leaves the output alone";

    // A freed id is handed out again.
    ASSERT_EQ(TvxRmClient(17), TVX_OK);
    // With the table full, 17 is the single free id, so this result does not depend on where the
    // search for a free id starts.
    ASSERT_EQ(TvxMkClient("late", 1, 0, &id), TVX_OK);
    EXPECT_EQ(id, 17);
    EXPECT_EQ(tvxsim::clientName(17), "late");
    tvxsim::reset();
}

TEST_F(KernelTest, RegistrationKeepsTheNameAndRemovalForgetsTheClient) {
    std::uint8_t second = 0;
    ASSERT_EQ(TvxMkClient("Kelo-Marten LMR Client 03", 1, 0, &second), TVX_OK);
    EXPECT_NE(second, client);
    EXPECT_EQ(tvxsim::clientName(second), "Kelo-Marten LMR Client 03");
    EXPECT_EQ(tvxsim::findClient("Kelo-Marten LMR Client 03"), second);
    // The fixture's client and this one make two.
    EXPECT_EQ(TvxSimClientCount(), 2u);

    EXPECT_EQ(TvxRmClient(second), TVX_OK);
    EXPECT_EQ(TvxSimClientExists(second), 0);
    EXPECT_EQ(tvxsim::clientName(second), std::nullopt);
    EXPECT_EQ(tvxsim::findClient("Kelo-Marten LMR Client 03"), std::nullopt);
    EXPECT_EQ(TvxRmClient(second), TVXSIM_UNKNOWN_CLIENT) << "removed twice";
    EXPECT_EQ(TvxSimClientExists(client), 1);
}

TEST_F(KernelTest, RefusesBadRegistrationsAndUnknownIds) {
    std::uint8_t id = 0;
    EXPECT_EQ(TvxMkClient(nullptr, 1, 0, &id), TVXSIM_BAD_ARGUMENT);
    EXPECT_EQ(TvxMkClient("no output", 1, 0, nullptr), TVXSIM_BAD_ARGUMENT);
    EXPECT_EQ(TvxSimClientCount(), 1u);
    // Id 0 lies outside the range handed out, while 200 lies inside it but is not registered; both
    // get the same answer.
    EXPECT_EQ(TvxRmClient(0), TVXSIM_UNKNOWN_CLIENT);
    EXPECT_EQ(TvxRmClient(200), TVXSIM_UNKNOWN_CLIENT);
}

TEST_F(KernelTest, ClientNameIsCutToTheCallersBuffer) {
    const std::string longName(300, 'n');
    std::uint8_t id = 0;
    ASSERT_EQ(TvxMkClient(longName.c_str(), 1, 0, &id), TVX_OK);
    char buffer[8];
    // Eight bytes hold seven characters and the terminator. The return value is the full length,
    // 300, so a caller can tell that the text was cut.
    EXPECT_EQ(TvxSimClientName(id, buffer, sizeof buffer), 300);
    EXPECT_STREQ(buffer, "nnnnnnn");
    // A null buffer of size 0 asks for the length alone.
    EXPECT_EQ(TvxSimClientName(id, nullptr, 0), 300);
    EXPECT_EQ(tvxsim::clientName(id), longName);
}

// Every call that takes a client id refuses one that is not registered.
TEST_F(KernelTest, EveryClientCallRefusesAnUnregisteredId) {
    // The gate is real and the other arguments are valid, so the client id is the one thing left
    // to refuse.
    const auto gate = tvxsim::defineGate("g", 1, 0, "001R0001", 4);
    const std::uint8_t stranger = 99;
    unsigned char message[24];
    std::uint16_t version = 0;
    char text[100];
    std::uint32_t count = 0, id = 0;
    GateDefinition definition{};
    double value = 0;
    struct Case {
        const char *function;
        std::uint16_t result;
    };
    // The calls run while this table is being built; the loop below merely compares their results.
    const std::vector<Case> cases = {
        {"TvxWaitMsg", TvxWaitMsg(stranger, message, 0)},
        {"TvxGetTvxkrnVer", TvxGetTvxkrnVer(stranger, &version, text)},
        {"TvxGetGateCount", TvxGetGateCount(stranger, &count, nullptr, nullptr, nullptr)},
        {"TvxGetGateDef", TvxGetGateDef(stranger, gate, &definition)},
        {"TvxSetGateFlag", TvxSetGateFlag(stranger, gate, 4, 0)},
        {"TvxGetGateIdByAddressStr", TvxGetGateIdByAddressStr(stranger, 1, "001R0001", &id)},
        {"TvxCook", TvxCook(stranger, gate, 1, &value)},
        {"TvxPutGateVal", TvxPutGateVal(stranger, gate, 2, 1.0, 0, 0)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.result, TVXSIM_UNKNOWN_CLIENT) << c.function;
    }
    // The refused calls carried flag 4 and value 1.0, and neither may have reached the gate.
    EXPECT_EQ(tvxsim::gateFlag(gate), 0u);
    EXPECT_EQ(tvxsim::gateValue(gate), std::nullopt);
}

} // namespace
