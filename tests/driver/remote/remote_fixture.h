// The fixture of the remote-station suites: the data path's plug-in fixture with controllers
// that keep time-stamp rings, host gates for the records, and the controller's view of a ring.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/data_path_fixture.h"

namespace kdxtest {

// Press (channel 1, serial) keeps rings in blocks 20 (size 99), 21 (size 2000) and 23 (size
// 40); Remote (behind the modem of channel 2) one in block 20.
inline constexpr char kRemotePlant[] =
    "[Controller.Press]\nPort=TMX_COM\nDevice=1\nStation=1\nTimeStamps20=99\nTimeStamps21=2000\n"
    "TimeStamps23=40\n"
    "[Controller.Remote]\nPort=TMX_COM\nDevice=1\nStation=2\nModem=1\nTimeStamps20=99\n";

inline constexpr std::uint32_t kRingSize = 99;

// A record as a controller program writes it.
struct PlcRecord {
    char type;
    std::uint16_t gate;
    std::uint32_t timeOfDay; // HHMMSSmmm
    std::uint32_t date;      // YYMMDD
    std::uint32_t value;
};

class RemoteTest : public DataPathTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A gate of driver `host` (the main instance by default) whose name is its address.
    std::uint32_t gate(const std::string &address, std::uint8_t dataType, HostDriver *host = nullptr);
    // Lays a ring out in a block of a controller: header with both pointers, records at items.
    void layRing(const std::string &controller, std::int32_t block, std::uint32_t size, std::uint32_t readPointer,
                 std::uint32_t writePointer, const std::vector<std::pair<std::uint32_t, PlcRecord>> &records = {});
    // Items 0-7 of the ring as the controller holds them.
    std::vector<std::uint32_t> header(const std::string &controller, std::int32_t block) const;
    // One time-stamp read of the tag through KdxMain.
    std::int32_t readStamps(const std::string &address, HostDriver *host = nullptr);

    // "first=.. count=.." of each data block read and write of the library since the last clear.
    static std::vector<std::string> itemReads();
    static std::vector<std::string> itemWrites();
    // The lines of an instance (the main one by default) at one level.
    std::vector<std::string> linesAt(std::int32_t level, const HostDriver *host = nullptr) const;
    // A started instance whose library is a variant that lacks a function.
    HostDriver &startOnVariant(std::uint32_t number, const std::string &variant);

    // The seconds of a local time, as the records mean it (the platform's conversion: the C
    // library's mktime refuses times before 1970 on Windows).
    static std::int64_t localSeconds(int year, int month, int day, int hour, int minute, int second);
};

} // namespace kdxtest
