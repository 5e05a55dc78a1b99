// The fixture of the data path suites that drive the plug-in through KdxMain: simulated
// controllers, a started driver instance whose channels reach them, and the host's side of the
// address check, block check, block read and block write.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kdx.h"
#include "tests/support/plugin_fixture.h"

namespace kdxtest {

// Press answers channel 1 (serial); Remote sits behind the modem of channel 2; nobody answers
// channel 3's station.
inline constexpr char kDataPlant[] = "[Controller.Press]\nPort=TMX_COM\nDevice=1\nStation=1\n"
                                     "[Controller.Remote]\nPort=TMX_COM\nDevice=1\nStation=2\nModem=1\n";

inline constexpr char kDataChannels[] = "[Ch001]\nRef=A\nOlanStation=1\n"
                                        "[Ch002]\nRef=m\nOlanStation=2\nUseModem=1\n"
                                        "[Ch003]\nRef=Z\nOlanStation=9\n";

// A value buffer with the host's layout, filled with a pattern so that untouched bytes show.
class Values {
public:
    explicit Values(std::size_t bytes = 64) : bytes_(bytes, 0xEE) {}
    void *data() { return bytes_.data(); }
    std::uint16_t u16(std::size_t offset) const { return get<std::uint16_t>(offset); }
    std::uint32_t u32(std::size_t offset) const { return get<std::uint32_t>(offset); }
    std::int32_t i32(std::size_t offset) const { return get<std::int32_t>(offset); }
    float f32(std::size_t offset) const { return get<float>(offset); }
    void setU16(std::size_t offset, std::uint16_t value) { set(offset, value); }
    void setU32(std::size_t offset, std::uint32_t value) { set(offset, value); }
    void setI32(std::size_t offset, std::int32_t value) { set(offset, value); }
    void setF32(std::size_t offset, float value) { set(offset, value); }
    const std::vector<unsigned char> &bytes() const { return bytes_; }

private:
    template <typename T>
    T get(std::size_t offset) const {
        T value{};
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }
    template <typename T>
    void set(std::size_t offset, T value) {
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
    }
    std::vector<unsigned char> bytes_;
};

// A tag as the host keeps it: its address, data type and the TagAddress the check filled.
struct HostTag {
    std::string address;
    std::uint32_t dataType = 0;
    TagAddress tag{};
};

class DataPathTest : public PluginTest {
protected:
    void SetUp() override;

    // Another started instance with its own "General" lines and channel sections.
    HostDriver &start(std::uint32_t number, const std::string &general, const std::string &channels = kDataChannels);

    // Command 3 on a fresh record; `tag` gets what the parser left in it.
    std::int32_t parse(HostDriver &host, const std::string &address, std::uint32_t dataType, TagAddress *tag = nullptr);
    // Command 4 with a block size.
    std::int32_t blockParse(HostDriver &host, const std::string &address, std::uint32_t dataType,
                            std::int32_t blockSize, TagAddress *tag = nullptr);
    // A tag the address check accepted (the test fails when it does not).
    HostTag tag(const std::string &address, std::uint32_t dataType, HostDriver *host = nullptr);

    // Commands 5 and 7 on the tag, `count` elements.
    std::int32_t read(const HostTag &tag, Values &values, std::uint32_t count = 1, HostDriver *host = nullptr);
    std::int32_t write(const HostTag &tag, Values &values, std::uint32_t count = 1, HostDriver *host = nullptr);

    // The log lines of the main instance since the last clear.
    std::vector<std::string> lines() const { return logTextsOf(host_->number()); }
    // Connects channel 1 with a first read, then empties the log and the journal.
    void connectChannelOne();
    void clearTraces() const;

    HostDriver *host_ = nullptr;
};

} // namespace kdxtest
