/*
 * Sends the plug-in its address and block commands as a host would, against a simulated plant.
 * SetUp loads the plant before it starts the main instance, then empties the traces so that a test
 * sees only its own. A test first obtains a tag through the address check; the block commands then
 * carry the TagAddress filled there back to the plug-in. Calls without an explicit host go to the
 * main instance in host_.
 */
#include "tests/support/data_path_fixture.h"

namespace kdxtest {

void DataPathTest::SetUp() {
    PluginTest::SetUp();
    loadPlant(kDataPlant);
    host_ = &start(1, "");
    clearTraces();
}

HostDriver &DataPathTest::start(std::uint32_t number, const std::string &general, const std::string &channels) {
    writeConfiguration(number, general, channels);
    HostDriver &host = driver(number);
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void;
    // a failed start is recorded and the test goes on.
    EXPECT_EQ(host.coldStart(1), 0);
    // Its shutdown thread's first line comes before any line a test looks at.
    EXPECT_TRUE(waitForShutdownThread(host));
    return host;
}

void DataPathTest::clearTraces() const {
    controllers().clearJournal();
    tvxsim::clearLog();
}

std::int32_t DataPathTest::parse(HostDriver &host, const std::string &address, std::uint32_t dataType,
                                 TagAddress *tag) {
    KdxAddressRecord record{};
    record.addressText = address.c_str();
    record.reserved = 0xCAFEF00Du;
    record.dataType = dataType;
    record.blockSize = 1;
    record.tag = TagAddress{-7, -7, 4242, -7, -7}; // what the host's record held before
    const std::int32_t result = host.send(KDX_PARSE_ADDRESS, &record);
    // Copied out even when the command fails, so a test can check what a refused address left
    // behind.
    if (tag != nullptr) *tag = record.tag;
    return result;
}

std::int32_t DataPathTest::blockParse(HostDriver &host, const std::string &address, std::uint32_t dataType,
                                      std::int32_t blockSize, TagAddress *tag) {
    KdxAddressRecord record{};
    record.addressText = address.c_str();
    record.dataType = dataType;
    record.blockSize = blockSize;
    record.tag = TagAddress{-7, -7, 4242, -7, -7};
    const std::int32_t result = host.send(KDX_BLOCK_PARSE, &record);
    if (tag != nullptr) *tag = record.tag;
    return result;
}

HostTag DataPathTest::tag(const std::string &address, std::uint32_t dataType, HostDriver *host) {
    HostTag tag{address, dataType, {}};
    EXPECT_EQ(parse(host != nullptr ? *host : *host_, address, dataType, &tag.tag), 0) << address;
    return tag;
}

namespace {
// The record borrows the address text and the buffer, so both must outlive the send. The buffer
// must hold count elements: the default 64 bytes are enough for 16 of 32 bits.
KdxBlockRecord blockRecord(const HostTag &tag, Values &values, std::uint32_t count) {
    KdxBlockRecord record{};
    record.addressText = tag.address.c_str();
    record.reserved1 = 0xCAFEF00Du;
    record.tag = tag.tag;
    record.dataType = tag.dataType;
    record.count = count;
    record.reserved2 = 0xCAFEF00Du;
    record.values = values.data();
    return record;
}
} // namespace

std::int32_t DataPathTest::read(const HostTag &tag, Values &values, std::uint32_t count, HostDriver *host) {
    KdxBlockRecord record = blockRecord(tag, values, count);
    return (host != nullptr ? *host : *host_).send(KDX_BLOCK_READ, &record);
}

std::int32_t DataPathTest::write(const HostTag &tag, Values &values, std::uint32_t count, HostDriver *host) {
    KdxBlockRecord record = blockRecord(tag, values, count);
    return (host != nullptr ? *host : *host_).send(KDX_BLOCK_WRITE, &record);
}

void DataPathTest::connectChannelOne() {
    Values values;
    // A failed read returns from here before the traces are cleared.
    ASSERT_EQ(read(tag("001R0000", KDX_TYPE_SIGNED32), values), 0);
    clearTraces();
}

} // namespace kdxtest
