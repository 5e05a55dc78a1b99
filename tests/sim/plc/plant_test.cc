// Plant files: every kind of entry, what is refused, and which file is found.
#include <cstdlib>
#include <fstream>

#include "platform/environment.h"
#include "plc_fixture.h"

namespace plctest {
namespace {

const char *const kFullPlant = R"(; every kind of entry
[General]
Ignored=1

[Controller.Line]
Port=3
Device=-2
OlanStation=300
Registers=200
Counters=10
Timers=20
Inputs=8
Outputs=9
Flags=16
R199=-1
C0=1,2,3
T19=0xFFFFFFFF
I4=1111
O0=101
F15=1
Display=-7
Cpu2=65535
ClockOffset=-3600
DB0=3
DB0.1=5,6
DB8191.16384=9
TimeStamps7=31
DB7.4=2
DialMs=0

[controller.Far]
Port=TMX_SOCKET
IpAddress=10.0.0.1
TcpPort=502
Online=0

[Controller.Dialled]
Port=tmx_tapi
Device=1
Station=1
Modem=1
)";

// Tests that load plants of their own. The fixture's plant is in place at the start, but no
// channel is opened, because a new plant brings other controllers.
class PlantTest : public PlcTest {};

TEST_F(PlantTest, EveryKindOfEntryShapesItsController) {
    // The file's path is kept because every message begins with it.
    const std::string path = temp_.write("full.ini", kFullPlant);
    ASSERT_EQ(sim_->loadPlant(path), TMXSIM_OK);
    // Only the section that is no controller is named, at its line.
    EXPECT_EQ(sim_->plantMessages(), path + ":2: [General] unknown section (expected [Controller.<name>]); ignored\n");
    // Controllers are listed in file order with their names as written. Far is there although its
    // section begins with a small c, so the prefix is matched without case.
    EXPECT_EQ(sim_->controllers(), (std::vector<std::string>{"Line", "Far", "Dialled"}));

    // Port=3 is the number of TMX_PC104; ports can be given as a number or, as in the other two
    // sections, by name.
    const TmxHandle line = connect(serialSetup(TMX_PC104, -2, 300));
    std::int32_t values[3];
    EXPECT_EQ(api_->rdRTC(line, 'R', 199, 1, values), TMX_OK);
    EXPECT_EQ(values[0], -1);
    // Registers=200 gives elements 0 to 199, so 200 is the first one refused. Counters and timers
    // are checked at their own limits in the same way.
    EXPECT_EQ(api_->rdRTC(line, 'R', 200, 1, values), TMX_BADPARM);
    EXPECT_EQ(api_->rdRTC(line, 'C', 0, 3, values), TMX_OK);
    EXPECT_EQ(std::vector<std::int32_t>(values, values + 3), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(api_->rdRTC(line, 'C', 10, 1, values), TMX_BADPARM);
    EXPECT_EQ(api_->rdRTC(line, 'T', 19, 1, values), TMX_OK);
    // 0xFFFFFFFF in the file is a bit pattern, which reads as -1 in a signed word.
    EXPECT_EQ(values[0], -1);
    EXPECT_EQ(api_->rdRTC(line, 'T', 20, 1, values), TMX_BADPARM);
    // Room for the longest read, 16 flags, and the terminating zero.
    char text[17];
    EXPECT_EQ(api_->rdIOF(line, 'I', 0, 8, text), TMX_OK);
    // I4=1111 starts at input 4, so inputs 0 to 3 keep their 0.
    EXPECT_STREQ(text, "00001111");
    EXPECT_EQ(api_->rdIOF(line, 'I', 8, 1, text), TMX_BADPARM);
    EXPECT_EQ(api_->rdIOF(line, 'O', 0, 9, text), TMX_OK);
    EXPECT_STREQ(text, "101000000");
    EXPECT_EQ(api_->rdIOF(line, 'F', 0, 16, text), TMX_OK);
    EXPECT_STREQ(text, "0000000000000001");
    std::int32_t display = 0;
    EXPECT_EQ(api_->rdDispReg(line, &display), TMX_OK);
    EXPECT_EQ(display, -7);
    EXPECT_EQ(sim_->cpuStatus("Line", 2), std::optional<std::uint16_t>(65535));
    EXPECT_EQ(sim_->clockOffset("Line"), std::optional<std::int64_t>(-3600));
    // DB0=3 gives the block its size and DB0.1=5,6 fills items 1 and 2, leaving item 0 at 0.
    EXPECT_EQ(sim_->readItems("Line", 0, 0, 3), (std::vector<std::uint32_t>{0, 5, 6}));
    EXPECT_TRUE(sim_->readItems("Line", 0, 3, 1).empty()); // declared with 3 items
    // Block 8191 was not declared, so it has the default 16385 items, and 16384 is the last of
    // them.
    EXPECT_EQ(sim_->readItems("Line", 8191, 16384, 1), std::vector<std::uint32_t>{9});
    // The ring's header, with an item of it set afterwards by the plant.
    EXPECT_EQ(sim_->readItems("Line", 7, 0, 8), (std::vector<std::uint32_t>{266, 31, 7, 7, 2, 0, 0, 0}));
    EXPECT_TRUE(sim_->readItems("Line", 7, 32, 1).empty());

    // Socket controller, offline from the start: connects answer 6.
    TmxChannelSetup far = socketSetup(10u << 24 | 1u, 502);
    TmxHandle handle = 0;
    // An offline controller is still found by its address, so the answer is TMX_NORESP and not
    // TMX_NOCONNECT.
    EXPECT_EQ(api_->connect(&handle, &far, 0, 0), TMX_NORESP);
    EXPECT_EQ(sim_->online("Far"), std::optional<bool>(false));
    // Port names are taken without regard to case; modem controllers need a modem channel.
    TmxChannelSetup direct = serialSetup(TMX_TAPI, 1, 1);
    // Port, device and station all match Dialled; the missing modem alone makes this a controller
    // nobody can reach.
    EXPECT_EQ(api_->connect(&handle, &direct, 0, 0), TMX_NOCONNECT);
    TmxChannelSetup modem = serialSetup(TMX_TAPI, 1, 1, true);
    EXPECT_EQ(api_->connect(&handle, &modem, TMX_CONNECT_MODEM_DIAL, 0), TMX_OK);
    // Which controller a setup reaches, by the same rules, without connecting.
    EXPECT_EQ(sim_->controllerFor(modem), std::optional<std::string>("Dialled"));
    EXPECT_EQ(sim_->controllerFor(direct), std::nullopt);
    EXPECT_EQ(sim_->controllerFor(far), std::optional<std::string>("Far"));
    // The same address with port 503 finds nobody, so the TCP port is part of the match.
    EXPECT_EQ(sim_->controllerFor(socketSetup(10u << 24 | 1u, 503)), std::nullopt);
}

TEST_F(PlantTest, EntriesItCannotUseAreReportedAndSkipped) {
    const char *const plant = R"([Controller.Odd]
Station=1
Port=TMX_SERIAL
Counters=0
Timers=70000
R65535=1,2
C5=abc
I0=10x1
DB8192=5
DB1.0=1,,3
TimeStamps3=8
Cpu7=1
IpAddress=300.1.1.1
Station=2
Wobble=1
R10=4
DB2=3
DB2.2=7,8

[Controller.odd]
Station=5

[Controller.Twin]
Station=1
)";
    ASSERT_EQ(sim_->loadPlant(temp_.write("odd.ini", plant)), TMXSIM_OK);
    const std::string messages = sim_->plantMessages();
    // The last two are whole sections: odd repeats the name Odd in other letters, and Twin has the
    // same station as Odd with everything else left at its default.
    for (const char *key : {"Port", "Counters", "Timers", "R65535", "C5", "I0", "DB8192", "DB1.0", "TimeStamps3",
                            "Cpu7", "IpAddress", "Station", "Wobble", "[Controller.odd]", "[Controller.Twin]"})
        EXPECT_NE(messages.find(key), std::string::npos) << key << " in\n" << messages;
    // An entry that was accepted produces no message.
    EXPECT_EQ(messages.find("R10"), std::string::npos) << messages;
    // Each message at the line of its entry, a repeated key at the repetition.
    const std::string path = temp_.file("odd.ini");
    EXPECT_NE(messages.find(path + ":3: [Controller.Odd] Port: 'TMX_SERIAL' is not a number"), std::string::npos)
        << messages;
    EXPECT_NE(messages.find(path + ":14: [Controller.Odd] Station: appears twice; the first value counts"),
              std::string::npos)
        << messages;
    // Both entries start inside their range and run out of it: the second value of R65535 would be
    // element 65536, and DB2=3 ends at item 2 while DB2.2=7,8 also needs item 3.
    for (const char *overrun : {":6: [Controller.Odd] R65535: runs past the last element 65535",
                                ":18: [Controller.Odd] DB2.2: runs past the last item 2"})
        EXPECT_NE(messages.find(path + overrun), std::string::npos) << overrun << " in\n" << messages;
    // Good entries still count, refused ones left the defaults.
    EXPECT_EQ(sim_->controllers(), std::vector<std::string>{"Odd"});
    EXPECT_EQ(sim_->readValues("Odd", 'R', 10, 1), std::vector<std::int32_t>{4});
    // The entry is refused as a whole; its first value, which would have fitted, is not stored
    // either.
    EXPECT_EQ(sim_->readValues("Odd", 'R', 65535, 1), std::vector<std::int32_t>{0});
    // Counters=0 was refused, so the default size stays and element 65535 exists.
    EXPECT_EQ(sim_->readValues("Odd", 'C', 65535, 1).size(), 1u);
    EXPECT_EQ(sim_->readBits("Odd", 'I', 0, 4), "0000");
    EXPECT_FALSE(sim_->timeStampHeader("Odd", 3).has_value());
    connect(serialSetup(TMX_COM, 1, 1)); // the first Station counts
}

TEST_F(PlantTest, AMissingFileLeavesNoControllers) {
    const std::string path = temp_.file("absent.ini");
    // The fixture's plant was loaded before this, so a missing file also clears what was there.
    EXPECT_EQ(sim_->loadPlant(path), TMXSIM_NO_FILE);
    EXPECT_TRUE(sim_->controllers().empty());
    // The path is remembered although nothing was read from it, so a user can see which file was
    // looked for.
    EXPECT_EQ(sim_->plantPath(), path);
    EXPECT_NE(sim_->plantMessages().find("not found"), std::string::npos);
    TmxChannelSetup setup = serialSetup(TMX_COM, 1, 1);
    TmxHandle handle = 0;
    EXPECT_EQ(api_->connect(&handle, &setup, 0, 0), TMX_NOCONNECT);
}

// The variable as users set it.
constexpr char kPlantFileVariable[] = "TMX_PLANT_FILE";

// Changes the environment and the current directory for one test and puts both back.
class DiscoveryTest : public PlantTest {
protected:
    void SetUp() override {
        PlantTest::SetUp();
        // Constructed with no value, so the variable is unset for the test even if the machine
        // running it has one.
        plantFile_.emplace(kPlantFileVariable, std::nullopt);
        // Saved before the change below, otherwise there would be nothing to go back to.
        directory_ = std::filesystem::current_path();
        std::filesystem::current_path(temp_.makeDirectory("work"));
    }
    void TearDown() override {
        // Leaves the temporary directory before the base class cleans up; Windows does not remove
        // a directory that is a process's current one.
        std::filesystem::current_path(directory_);
        plantFile_.reset();
        PlantTest::TearDown();
    }
    // The smallest plant that yields one controller. Its name tells the tests which file was read.
    std::string plantNamed(const std::string &name) { return "[Controller." + name + "]\nStation=1\n"; }
    // Optional, so the scope can begin in SetUp and end in TearDown instead of living as long as
    // the fixture object.
    std::optional<platform::EnvironmentScope> plantFile_;
    std::filesystem::path directory_;
};

TEST_F(DiscoveryTest, TheEnvironmentWinsOverTheCurrentDirectory) {
    // Lies outside the work directory, so it can be found through the variable and not by the
    // search there.
    const std::string named = temp_.write("named.ini", plantNamed("Named"));
    temp_.write("work/TmxPlant.ini", plantNamed("Here"));
    platform::setEnvironmentVariable(kPlantFileVariable, named);
    EXPECT_EQ(sim_->discoverPlant(), TMXSIM_OK);
    EXPECT_EQ(sim_->controllers(), std::vector<std::string>{"Named"});
    // A named file that is missing is not replaced by another.
    platform::setEnvironmentVariable(kPlantFileVariable, temp_.file("gone.ini"));
    EXPECT_EQ(sim_->discoverPlant(), TMXSIM_NO_FILE);
    EXPECT_TRUE(sim_->controllers().empty());
    // With the variable gone, the same call falls back to the file in the current directory, which
    // was there all along.
    platform::unsetEnvironmentVariable(kPlantFileVariable);
    EXPECT_EQ(sim_->discoverPlant(), TMXSIM_OK);
    EXPECT_EQ(sim_->controllers(), std::vector<std::string>{"Here"});
}

TEST_F(DiscoveryTest, InitDiscoversOnlyWhileNoPlantHasBeenRead) {
    temp_.write("work/TmxPlant.ini", plantNamed("AtInit"));
    api_->exit();
    // Without this, init would keep the plant the fixture loaded and read no file, as the second
    // half of the test shows.
    sim_->forgetPlant();
    EXPECT_TRUE(sim_->controllers().empty());
    ASSERT_EQ(api_->init(), 1);
    EXPECT_EQ(sim_->controllers(), std::vector<std::string>{"AtInit"});
    // A later init keeps the plant it has, changes and all.
    ASSERT_EQ(sim_->writeValues("AtInit", 'R', 0, {3}), TMXSIM_OK);
    temp_.write("work/TmxPlant.ini", plantNamed("Later"));
    ASSERT_EQ(api_->init(), 1);
    EXPECT_EQ(sim_->readValues("AtInit", 'R', 0, 1), std::vector<std::int32_t>{3});
}

TEST_F(DiscoveryTest, LastTheFileBesideTheLibrary) {
    // A copy of the library elsewhere finds the file beside itself.
    const std::string directory = binDir() + "/variants/version-1.4.0";
    platform::LibraryHandle copy = platform::loadLibrary(directory + "/VektDll.Dll");
    ASSERT_NE(copy, nullptr) << platform::lastLoadError();
    // A second control interface bound to the copy, so its calls do not touch the library behind
    // sim_.
    tmxsim::Control other(copy);
    ASSERT_TRUE(other.bound()) << other.missing();
    const std::string beside = directory + "/TmxPlant.ini";
    // Never leave the file behind: later runs of this copy would find it.
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove(path); }
    } remove{beside};
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before discoverPlant looks for it.
    std::ofstream(beside) << plantNamed("Beside");
    // The variable is unset and the work directory is empty, which leaves the library's own
    // directory as the place to find a plant.
    EXPECT_EQ(other.discoverPlant(), TMXSIM_OK);
    EXPECT_EQ(other.controllers(), std::vector<std::string>{"Beside"});
    // Compared as paths, because the two strings may use different separators.
    EXPECT_EQ(std::filesystem::path(other.plantPath()), std::filesystem::path(beside));
    std::filesystem::remove(beside);
    EXPECT_EQ(other.discoverPlant(), TMXSIM_NO_FILE);
    // The two copies keep separate plants.
    EXPECT_EQ(sim_->controllers(), (std::vector<std::string>{"Press", "Usb", "Remote", "Net"}));
}

} // namespace
} // namespace plctest
