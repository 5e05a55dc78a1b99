// The time-stamp buffer reader (ReadTimeStamps) against a simulated controller whose data block
// holds any header and records, with the library's data block calls optionally failing or
// delivering other counts than asked for.
//
// Input: byte 0 options (bit 0 single reference character, bit 1 long addressing, bits 2-3 the
// fault: none, TmxRdDBItem status, TmxRdDBItem count change, TmxWrDBItem status), byte 1 the
// fault's status or signed count change, byte 2 the calls it spares (low half) and the calls it
// hits (high half, 0: every one), then the block's items from item 0 (little-endian, the rest
// of the block zero).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/single_load_guard.h"
#include "driver/core/channel_connection.h"
#include "driver/core/driver_context.h"
#include "driver/core/kernel.h"
#include "driver/core/library_loader.h"
#include "driver/core/remote_handlers.h"
#include "driver/data/address_parser.h"
#include "fuzz/fuzz_support.h"
#include "kdx.h"
#include "platform/environment.h"
#include "platform/library.h"
#include "platform/process.h"
#include "sim/kernel/tvxsim.h"
#include "sim/plc/plant.h"
#include "sim/plc/tmxsim.hpp"

namespace {

using kdxfuzz::HostObject;

constexpr std::uint32_t kNumber = 1;
constexpr char kController[] = "Press";
constexpr std::int32_t kBlock = 20;
// An undeclared block of the stand-in holds this many items.
constexpr std::uint32_t kBlockItems = 16385;
// The first record; a ring pointer of 8 or less stands before it.
constexpr std::uint32_t kFirstRecord = 8;

HostObject *g_driver = nullptr;
const tmxsim::Control *g_controllers = nullptr;
std::vector<std::uint32_t> g_image(kBlockItems);

// Gates named by their addresses, for every form a record's gate address can take on channel 1.
void defineGates() {
    struct Letter {
        char letter;
        std::uint8_t dataType;
    };
    constexpr Letter kLetters[] = {{'R', 4}, {'C', 5}, {'T', 5}, {'F', 6}, {'I', 6}, {'O', 6}, {'E', 3}};
    const std::int32_t driverIndex = static_cast<std::int32_t>(kNumber) - 1;
    for (const char *channel : {"001", "A"}) {
        for (const Letter &letter : kLetters) {
            for (const char *number : {"0001", "00001", "0002", "00002"}) {
                const std::string address = channel + std::string(1, letter.letter) + number;
                FUZZ_CHECK(TvxSimDefineGate(address.c_str(), 1, driverIndex, address.c_str(), letter.dataType) >= 0);
            }
        }
        for (const char *number : {"0020", "00020"}) {
            const std::string address = channel + std::string("XS") + number;
            FUZZ_CHECK(TvxSimDefineGate(address.c_str(), 1, driverIndex, address.c_str(), 5) >= 0);
        }
    }
}

// The kernel stand-in keeps the latest values of each gate. Filled to its limit, the history
// frees as much as it takes for every further value, so that an input allocates no more than it
// frees unless the driver leaks: libFuzzer's leak check then runs only when there is one.
void fillGateHistories(std::uint8_t client) {
    for (std::uint32_t gate = 0; gate < TvxSimGateCount(); ++gate) {
        for (int k = 0; k < TVXSIM_HISTORY_LIMIT; ++k) {
            FUZZ_CHECK(TvxPutGateVal(client, gate, 2, 0.0, 1, 0) == TVX_OK);
        }
    }
}

// What ColdStart does, and the connect that a block read makes before it reads time stamps.
void coldStart(CTvxDrv &driver) {
    kdxfuzz::readAsColdStart(driver, kNumber);
    kdx::DriverContext &context = *driver.context;
    FUZZ_CHECK(kdx::Initialize(context, driver.libraryDirectory));
    FUZZ_CHECK(kdx::kernel::mkClient("Kelo-Marten LMR Client 01", &driver.clientId) == 0);
    context.clientId = driver.clientId;
    driver.started = 1;
    FUZZ_CHECK(kdx::ConnectChannel(context, 1, TMX_CONNECT_ON_DEMAND) == kdx::kChannelOk);
}

void injectFault(const std::uint8_t *options) {
    const int kind = options[0] >> 2 & 3;
    if (kind == 0) {
        return;
    }
    const char *function = kind == 3 ? "TmxWrDBItem" : "TmxRdDBItem";
    const std::uint32_t spared = options[2] & 0x0Fu;
    const std::uint32_t hit = options[2] >> 4;
    if (spared > 0) {
        // Status 0 lets the call run: a rule that spares the first calls.
        FUZZ_CHECK(g_controllers->injectStatus(function, 0, spared) == TMXSIM_OK);
    }
    const std::int32_t status = kind == 2 ? 0 : options[1];
    const std::int32_t countChange = kind == 2 ? static_cast<std::int8_t>(options[1]) : 0;
    // A rule that would change nothing is refused or idle; either is fine.
    g_controllers->injectStatus(function, status, hit, {}, countChange);
}

// The items that this run's successful TmxRdDBItem calls delivered, by the library's journal.
std::vector<bool> deliveredItems() {
    std::vector<bool> delivered(kBlockItems, false);
    for (const tmxsim::JournalEntry &entry : g_controllers->journal("TmxRdDBItem")) {
        unsigned first = 0;
        unsigned asked = 0;
        unsigned reported = 0;
        if (entry.status != 0 ||
            std::sscanf(entry.arguments.c_str(), "handle=%*u block=%*d first=%u count=%u delivered=%u", &first, &asked,
                        &reported) != 3) {
            continue;
        }
        // The library delivers no more than it reports, and never more than asked for.
        const std::uint64_t end = std::uint64_t{first} + std::min(asked, reported);
        for (std::uint64_t item = first; item < end && item < kBlockItems; ++item) {
            delivered[item] = true;
        }
    }
    return delivered;
}

// The read pointer passes only items that were read: from the first record after the old
// pointer (a pointer of 8 or less stands before the record at item 8) up to the new one,
// wrapping at the ring's end.
void checkPassedItemsWereRead(std::uint32_t from, std::uint32_t to, std::uint32_t ringSize) {
    const std::vector<bool> delivered = deliveredItems();
    auto read = [&](std::uint32_t first, std::uint32_t last) {
        for (std::uint64_t item = first; item <= last; ++item) {
            FUZZ_CHECK(item < kBlockItems && delivered[item]);
        }
    };
    const std::uint32_t start = from <= kFirstRecord ? kFirstRecord : from + 1;
    if (to > from || from <= kFirstRecord) {
        if (to > kFirstRecord) {
            read(start, to);
        }
    } else {
        read(start, ringSize);
        if (to > kFirstRecord) {
            read(kFirstRecord, to);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    kdxfuzz::initialize(argc, argv);
    kdxfuzz::InScratchDir inScratch;
    // VektCom's single-load guard is machine-wide: a block of this process's own.
    const std::string guard = "VektComFuzz-" + std::to_string(platform::currentProcessId());
    platform::setEnvironmentVariable(vektcom::kMemoryMapNameVariable, guard);

    // The library pair by path first, so that the driver's loads find these copies.
    const platform::LibraryHandle library = platform::loadLibrary(kdxfuzz::binDir() + "/VektDll.Dll");
    FUZZ_CHECK(library != nullptr);
    FUZZ_CHECK(platform::loadLibrary(kdxfuzz::binDir() + "/VektUsr.Dll") != nullptr);
    g_controllers = new tmxsim::Control(library);
    FUZZ_CHECK(g_controllers->bound());
    const std::string plant = kdxfuzz::scratchDir() + "/TmxPlant.ini";
    kdxfuzz::writeFile(plant, "[Controller.Press]\nPort=TMX_COM\nDevice=1\nStation=1\n");
    platform::setEnvironmentVariable(vektdll::kPlantFileVariable, plant);
    FUZZ_CHECK(g_controllers->loadPlant(plant) == TMXSIM_OK);

    kdxfuzz::writeFile("KDXLMR01.INT", "[General]\nVEKT=" + kdxfuzz::binDir() + "\n[Ch001]\nRef=A\nOlanStation=1\n");
    g_driver = new HostObject;
    coldStart(**g_driver);
    defineGates();
    fillGateHistories((*g_driver)->clientId);
    kdxfuzz::clearKernelLog();
    g_controllers->clearJournal();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    constexpr std::size_t kOptionBytes = 3;
    if (size < kOptionBytes) {
        return 0;
    }
    CTvxDrv &driver = **g_driver;
    // The two addressing options as a configuration file would have set them.
    driver.singleReferenceChar = data[0] & 1;
    driver.context->singleReferenceChar = driver.singleReferenceChar;
    driver.longAddressing = data[0] >> 1 & 1;

    std::fill(g_image.begin(), g_image.end(), 0u);
    const std::size_t items = std::min<std::size_t>((size - kOptionBytes) / 4, kBlockItems);
    std::memcpy(g_image.data(), data + kOptionBytes, items * 4);
    FUZZ_CHECK(g_controllers->writeItems(kController, kBlock, 0, g_image) == TMXSIM_OK);
    const std::uint32_t ringSize = g_image[1];
    const std::uint32_t readPointer = g_image[2];

    // The XR tag as the address check fills it.
    std::string address = driver.singleReferenceChar != 0 ? "A" : "001";
    address += driver.longAddressing != 0 ? "XR00020" : "XR0020";
    KdxAddressRecord parsed{};
    parsed.addressText = address.c_str();
    parsed.dataType = KDX_TYPE_UNSIGNED32;
    parsed.blockSize = 1;
    FUZZ_CHECK(kdx::ParseAddress(driver, parsed, false) == 0);

    // The tag's own value is not set: the whole buffer stays as it was.
    constexpr std::size_t kValueBytes = 256;
    constexpr unsigned char kPattern = 0xEE;
    unsigned char values[kValueBytes];
    std::memset(values, kPattern, sizeof values);
    KdxBlockRecord record{};
    record.addressText = address.c_str();
    record.reserved1 = 0xCAFEF00Du;
    record.tag = parsed.tag;
    record.dataType = KDX_TYPE_UNSIGNED32;
    record.count = 1;
    record.reserved2 = 0xCAFEF00Du;
    record.values = values;
    const KdxBlockRecord before = record;

    injectFault(data);
    const std::uint16_t result = kdx::ReadTimeStamps(driver, record);
    g_controllers->clearInjections();

    FUZZ_CHECK(result == 0 || result == 1 || result == 2);
    FUZZ_CHECK(std::memcmp(&record, &before, sizeof record) == 0);
    FUZZ_CHECK(std::all_of(values, values + kValueBytes, [](unsigned char c) { return c == kPattern; }));
    // The local copy: at least its first allocation, at most the largest ring the reader takes.
    FUZZ_CHECK(driver.timeStampBuffer != nullptr);
    FUZZ_CHECK(driver.timeStampItemCount >= 64 && driver.timeStampItemCount <= 65536);

    // The read pointer moves only on success, and only to the end of a whole record (or to the
    // start of the record area) inside the ring.
    const std::vector<std::uint32_t> pointer = g_controllers->readItems(kController, kBlock, 2, 1);
    FUZZ_CHECK(pointer.size() == 1);
    if (pointer[0] != readPointer) {
        FUZZ_CHECK(result == 0);
        FUZZ_CHECK(pointer[0] <= ringSize);
        FUZZ_CHECK(pointer[0] <= kFirstRecord || pointer[0] % 4 == 3);
        checkPassedItemsWereRead(readPointer, pointer[0], ringSize);
    }

    // Each input starts from a fresh copy, as after a cold start.
    std::free(driver.timeStampBuffer);
    driver.timeStampBuffer = nullptr;
    driver.timeStampItemCount = 0;
    g_controllers->clearJournal();
    kdxfuzz::clearKernelLog();
    return 0;
}
