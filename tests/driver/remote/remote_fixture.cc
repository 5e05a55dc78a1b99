/*
 * Prepares the simulated controllers and kernel for the remote tests and reads back what the
 * driver did to them. Rings are written straight into a controller's data block, a read through
 * the host makes the driver work on them, and the results come from the call journal, the block's
 * header and the log. Where a helper takes a host, null stands for the fixture's own.
 */
#include "remote_fixture.h"
#include "platform/clock.h"
#include "tests/support/broken_down_time.h"

namespace kdxtest {
namespace {

// Cuts the range out of each journal entry: arguments holding "first=8 count=4" followed by a
// space and more yield just that text. If count ends the arguments, the rest of the string is
// taken. Each entry must contain first=.
std::vector<std::string> accesses(const std::string &function) {
    std::vector<std::string> found;
    for (const tmxsim::JournalEntry &entry : controllers().journal(function)) {
        const std::size_t from = entry.arguments.find("first=");
        const std::size_t to = entry.arguments.find(' ', entry.arguments.find("count=", from));
        found.push_back(entry.arguments.substr(from, to == std::string::npos ? std::string::npos : to - from));
    }
    return found;
}

} // namespace

void RemoteTest::SetUp() {
    // Gates of earlier tests would answer the look-ups by address first.
    tvxsim::reset();
    DataPathTest::SetUp();
    loadPlant(kRemotePlant);
    connectChannelOne();
}

void RemoteTest::TearDown() {
    // Injected failures must be gone before the base class shuts down, or they could hit its
    // calls.
    controllers().clearInjections();
    DataPathTest::TearDown();
}

std::uint32_t RemoteTest::gate(const std::string &address, std::uint8_t dataType, HostDriver *host) {
    const HostDriver &owner = host != nullptr ? *host : *host_;
    // The kernel simulation is given the driver's number less one, so driver 1 becomes 0.
    return tvxsim::defineGate(address, 1, static_cast<std::int32_t>(owner.number()) - 1, address, dataType);
}

void RemoteTest::layRing(const std::string &controller, std::int32_t block, std::uint32_t size,
                         std::uint32_t readPointer, std::uint32_t writePointer,
                         const std::vector<std::pair<std::uint32_t, PlcRecord>> &records) {
    for (const auto &[item, record] : records) {
        // The first item carries the type in its upper half and the gate number in the lower: R
        // with gate 100 gives 0x00520064.
        const std::vector<std::uint32_t> items{static_cast<std::uint32_t>(record.type) << 16 | record.gate,
                                               record.timeOfDay, record.date, record.value};
        ASSERT_EQ(controllers().writeItems(controller, block, item, items), TMXSIM_OK);
    }
    // The header goes in last, so its write pointer covers records that are already in place.
    const std::vector<std::uint32_t> head{10u | 1u << 8, size, readPointer, writePointer};
    ASSERT_EQ(controllers().writeItems(controller, block, 0, head), TMXSIM_OK);
}

std::vector<std::uint32_t> RemoteTest::header(const std::string &controller, std::int32_t block) const {
    return controllers().readItems(controller, block, 0, 8);
}

std::int32_t RemoteTest::readStamps(const std::string &address, HostDriver *host) {
    Values values;
    // Only the result code matters to the callers; the value read is dropped.
    return read(tag(address, KDX_TYPE_UNSIGNED32, host), values, 1, host);
}

std::vector<std::string> RemoteTest::itemReads() { return accesses("TmxRdDBItem"); }
std::vector<std::string> RemoteTest::itemWrites() { return accesses("TmxWrDBItem"); }

std::vector<std::string> RemoteTest::linesAt(std::int32_t level, const HostDriver *host) const {
    const std::string prefix = (host != nullptr ? *host : *host_).prefix();
    std::vector<std::string> found;
    for (std::string &line : tvxsim::logLines(level)) {
        // The log is shared by all drivers, so lines are picked by the prefix of the one asked
        // for.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(std::move(line));
        }
    }
    return found;
}

HostDriver &RemoteTest::startOnVariant(std::uint32_t number, const std::string &variant) {
    // The configuration must be written before the cold start, as it names the library directory
    // to load.
    workDir_.writeConfiguration(number, "[General]\nVEKT=" + variantDir(variant) + "\n" + kDataChannels);
    HostDriver &host = driver(number);
    EXPECT_EQ(host.coldStart(1), 0) << variant;
    EXPECT_TRUE(waitForShutdownThread(host));
    return host;
}

std::int64_t RemoteTest::localSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm broken = brokenDown(year, month, day, hour, minute, second);
    return platform::makeTime(broken);
}

} // namespace kdxtest
