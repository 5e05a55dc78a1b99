// Stress of the plug-in through KdxMain with the suite's own stand-ins, bounded in count and in
// time. Phases:
//   1. host threads, each on a channel and controller of its own, read and write registers and
//      check addresses, with statuses and delays injected into their own controller's calls;
//      all of them also read a controller that another thread takes offline and back; a modem
//      thread dials, samples and hangs up a remote station meanwhile. Every result is checked
//      against the status table, every value read against the controller's memory;
//   2. cold start / read / end cycles, the plug-in unloaded and loaded again between them;
//   3. EndKdx while a dial is under way (the time it takes is printed).
// A run that outlives its time limit is a hang: the watchdog then aborts the process. Memory,
// threads and open files are printed after each phase, to be compared between runs.
//
//   kdx_stress [--threads N] [--requests N] [--cycles N] [--dial-ms N] [--seconds N]
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kdx.h"
#include "schema/status_table.h"
#include "sim/kernel/tvxsim.h"
#include "tests/support/driver_test_support.h"

namespace {

using kdxtest::HostDriver;
using Clock = std::chrono::steady_clock;

// parse() overrides these defaults. As they stand, 8 threads with 100000 requests each make 800000
// requests in the first phase.
struct Options {
    int threads = 8;
    int requests = 100000; // per host thread
    int cycles = 1000;
    int dialMs = 1500;
    // Limit for the whole run, counted from the start of main() and not per phase.
    int seconds = 3600;
};

constexpr std::uint32_t kNumber = 1;
// Channels shared between threads, for the controllers Flaky and Remote. The host threads count up
// from channel 1, so the default 8 take 1 to 8.
constexpr int kFlakyChannel = 20;
constexpr int kModemChannel = 21;
constexpr std::int32_t kFlakyValue = 4711;
constexpr int kRegisters = 100;
// Each host controller's time-stamp ring, and the register its records name.
constexpr int kRingBlock = 20;
// Appended events carry this number, and hostThread() defines a gate on the same register, R0005,
// where it then expects the event's value.
constexpr std::uint16_t kRecordGate = 5;

std::string hostController(int thread) { return "P" + std::to_string(thread); }
int hostChannel(int thread) { return thread + 1; }

// Builds the simulated side, one section per host thread plus the two shared controllers. Stations
// must agree with channels(): thread 3 gets controller P3 at station 103, which the driver reaches
// through [Ch004] with OlanStation=103. Flaky is station 90 and Remote 91. The ring size of 99
// leaves room for 23 records, items 8 to 99.
std::string plant(int threads) {
    std::string text;
    for (int k = 0; k < threads; ++k) {
        text += "[Controller." + hostController(k) + "]\nPort=TMX_COM\nDevice=1\nStation=" + std::to_string(100 + k) +
                "\nTimeStamps" + std::to_string(kRingBlock) + "=99\n";
    }
    text += "[Controller.Flaky]\nPort=TMX_COM\nDevice=1\nStation=90\nR0=" + std::to_string(kFlakyValue) + "\n";
    text += "[Controller.Remote]\nPort=TMX_COM\nDevice=1\nStation=91\nModem=1\nR0=77\n";
    return text;
}

// The driver's side of plant(): each channel names the station it talks to. A station changed in
// one function has to be changed in the other, or reads go to no controller or to the wrong one.
std::string channels(int threads) {
    std::string text;
    char section[16];
    for (int k = 0; k < threads; ++k) {
        std::snprintf(section, sizeof section, "[Ch%03d]\n", hostChannel(k));
        text += section + std::string("OlanStation=") + std::to_string(100 + k) + "\n";
    }
    std::snprintf(section, sizeof section, "[Ch%03d]\n", kFlakyChannel);
    text += section + std::string("OlanStation=90\n");
    std::snprintf(section, sizeof section, "[Ch%03d]\n", kModemChannel);
    text += section + std::string("OlanStation=91\nUseModem=1\nModemSample=ALWAYS\n");
    return text;
}

// The channel always takes at least three digits, so channel 4 with "R0005" becomes "004R0005".
std::string address(int channel, const char *rest) {
    char text[64];
    std::snprintf(text, sizeof text, "%03d%s", channel, rest);
    return text;
}

// ---- what went wrong ----------------------------------------------------------------------

std::atomic<long> g_failures{0};
// Keeps the three writes of one message together when several threads fail at once.
std::mutex g_printMutex;

template <typename... Values>
void failure(const char *format, Values... values) {
    // Only the first 50 failures are printed, so that a broken run does not flood the output. The
    // counter goes on, and main() reports the full number.
    if (g_failures.fetch_add(1) < 50) {
        std::lock_guard<std::mutex> lock(g_printMutex);
        std::fprintf(stderr, "stress: ");
        std::fprintf(stderr, format, values...);
        std::fprintf(stderr, "\n");
    }
}

// Reads the process's own figures from Linux's /proc. Where an entry cannot be opened, its figures
// stay 0 and nothing is counted as a failure.
void report(const char *phase) {
    long rssKb = 0;
    int threads = 0;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The offset 6 is the length of "VmRSS:", and 8 below that of "Threads:"; atol and atoi
        // skip the blanks that follow and stop at the unit.
        if (line.rfind("VmRSS:", 0) == 0) rssKb = std::atol(line.c_str() + 6);
        if (line.rfind("Threads:", 0) == 0) threads = std::atoi(line.c_str() + 8);
    }
    std::error_code ignored;
    int files = 0;
    // The error_code overloads do not throw: a directory that cannot be opened gives the end
    // iterator at once. The count includes the descriptor this listing itself holds, the same one
    // extra at each report.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ignored);
         it != std::filesystem::directory_iterator(); it.increment(ignored)) {
        ++files;
    }
    std::printf("stress: %-28s rss %6ld kB, threads %3d, open files %3d\n", phase, rssKb, threads, files);
    std::fflush(stdout);
}

// ---- the host's side of the commands ------------------------------------------------------

struct Tag {
    // transfer() hands the plug-in a pointer into this string, so the Tag has to outlive the call.
    std::string text;
    // Zero until check() copies in what the plug-in filled for the address.
    TagAddress tag{};
    std::uint32_t dataType = KDX_TYPE_SIGNED32;
};

// Has the plug-in parse one address, as a host does when a tag is defined, and returns its answer:
// 0 for accepted, 1 for the refusals this program provokes. The record's tag is copied out
// whatever the answer, so a caller has to look at the result before using it.
std::int32_t check(HostDriver &host, const std::string &text, std::uint32_t dataType, TagAddress *filled = nullptr) {
    KdxAddressRecord record{};
    record.addressText = text.c_str();
    record.dataType = dataType;
    record.blockSize = 1;
    const std::int32_t result = host.send(KDX_PARSE_ADDRESS, &record);
    if (filled != nullptr) *filled = record.tag;
    return result;
}

Tag defined(HostDriver &host, const std::string &text, std::uint32_t dataType) {
    Tag tag;
    tag.text = text;
    tag.dataType = dataType;
    // A refusal is counted but the tag is still returned, so the run goes on and later transfers
    // with it may add failures of their own.
    if (check(host, text, dataType, &tag.tag) != 0) failure("address %s refused", text.c_str());
    return tag;
}

// Sends one item, read or write by the command. The caller owns the buffer: a read fills it, a
// write takes the value from it. One item can span several words, as with MSTATUS, whose state is
// read from values[1], so buffers here are larger than a single value.
std::int32_t transfer(HostDriver &host, std::uint32_t command, const Tag &tag, void *values) {
    KdxBlockRecord record{};
    record.addressText = tag.text.c_str();
    record.tag = tag.tag;
    record.dataType = tag.dataType;
    record.count = 1;
    record.values = values;
    return host.send(command, &record);
}

// Turns a controller status into the result the host should see, in two steps through the status
// table: status to driver class, driver class to error class. Reads and writes are compared with
// it, also when nothing was injected and the status is 0.
std::int32_t expectedClass(std::int32_t status) {
    return kdx::status::errorClassOf(kdx::status::driverClassOf(status));
}

// Named and unnamed codes, negative ones and the ones that hang a modem up.
constexpr std::int32_t kInjected[] = {1, 2, 3, 5, 6, 7, 8, 12, 19, 29, 35, 44, 64, 69, 71, 72, 1000, -1};

// ---- phase 1 ------------------------------------------------------------------------------

struct Counts {
    // Relaxed increments are enough for these, since hostLoad() prints the totals only after
    // joining the threads, and a join makes all their increments visible.
    std::atomic<long> requests{0};
    std::atomic<long> injected{0};
    std::atomic<long> flakyOffline{0};
    std::atomic<long> modemCommands{0};
};

// All host threads share one HostDriver, which is the point of the load, but each has its own
// controller. No other thread writes to that controller's registers, so memory can be compared
// before and after a call without a lock.
void hostThread(HostDriver &host, int index, int requests, const Tag &flaky, Counts &counts) {
    const tmxsim::Control &plc = kdxtest::controllers();
    const std::string controller = hostController(index);
    const int channel = hostChannel(index);
    std::vector<Tag> registers;
    for (int r = 0; r < kRegisters; ++r) {
        char rest[16];
        std::snprintf(rest, sizeof rest, "R%04d", r);
        registers.push_back(defined(host, address(channel, rest), KDX_TYPE_SIGNED32));
    }
    // Addresses with the answer the parser must give, 0 accepted and 1 refused. R0100 appears with
    // two data types because the type alone can make it invalid; MCONNECT is refused here because
    // a host channel has no modem, while MSTATUS is accepted on the modem channel. The last text
    // has a line break where the first channel digit belongs. None of these is transferred, only
    // checked.
    const struct {
        std::string text;
        std::uint32_t dataType;
        std::int32_t result;
    } checks[] = {
        {address(channel, "R0100"), KDX_TYPE_SIGNED32, 0},
        {address(channel, "B002000005"), KDX_TYPE_UNSIGNED32, 0},
        {address(channel, "K0005"), KDX_TYPE_UNSIGNED16, 0},
        {address(channel, "XCLOCK"), KDX_TYPE_UNSIGNED32, 0},
        {address(kModemChannel, "MSTATUS"), KDX_TYPE_UNSIGNED16, 0},
        {"256R0100", KDX_TYPE_SIGNED32, 1},
        {address(channel, "Q0001"), KDX_TYPE_SIGNED32, 1},
        {address(channel, "R0100"), KDX_TYPE_DIGITAL, 1},
        {address(channel, "MCONNECT"), KDX_TYPE_UNSIGNED16, 1},
        {"\n01R0100", KDX_TYPE_SIGNED32, 1},
    };
    char ringRest[16];
    std::snprintf(ringRest, sizeof ringRest, "XR%04d", kRingBlock);
    const Tag ring = defined(host, address(channel, ringRest), KDX_TYPE_UNSIGNED32);
    char gateRest[16];
    std::snprintf(gateRest, sizeof gateRest, "R%04u", kRecordGate);
    const std::string gateAddress = address(channel, gateRest);
    // The gate on R0005 receives what the ring delivers; kNumber - 1 passes 0 for driver number 1.
    // The returned number is used later to fetch the stored value.
    const std::int32_t gate = TvxSimDefineGate(gateAddress.c_str(), 1, static_cast<std::int32_t>(kNumber) - 1,
                                               gateAddress.c_str(), KDX_TYPE_SIGNED32);
    // A fixed seed per thread, 17 for thread 0 and 7936 for thread 1, repeats each thread's choice
    // of operations from run to run; how the threads interleave still varies.
    std::mt19937 random(static_cast<unsigned>(index) * 7919u + 17u);
    for (int i = 0; i < requests; ++i) {
        // Out of 100 requests about 40 read, 30 write, 15 check an address, 5 use the ring and 10
        // read the flaky controller.
        const unsigned op = random() % 100;
        const Tag &reg = registers[random() % registers.size()];
        const auto first = static_cast<std::uint32_t>(reg.tag.address);
        std::int32_t status = 0;
        // About one register transfer in ten gets a status. The split at 40 must match the
        // branches below: a rule set for the function that is not called next would stay behind
        // and hit a later request that expects success.
        if (op < 70 && random() % 10 == 0) {
            status = kInjected[random() % std::size(kInjected)];
            plc.injectStatus(op < 40 ? "TmxRdRTC" : "TmxWrRTC", status, 1, controller);
            counts.injected.fetch_add(1, std::memory_order_relaxed);
        }
        // On success the value must equal the controller's memory; with an injected status only
        // the result is compared, as no value is promised.
        if (op < 40) {
            std::int32_t value[4] = {};
            const std::int32_t result = transfer(host, KDX_BLOCK_READ, reg, value);
            if (result != expectedClass(status)) {
                failure("read %s with status %d gave %d", reg.text.c_str(), status, result);
            } else if (result == 0 && value[0] != plc.readValues(controller, 'R', first, 1).at(0)) {
                failure("read %s gave %d, the controller holds another value", reg.text.c_str(), value[0]);
            }
        } else if (op < 70) {
            // Taken before the write, since a refused write must leave the register as it was. If
            // it held 7 and 9 was sent, 9 has to be there after result 0 and 7 after any other.
            const std::vector<std::int32_t> before = plc.readValues(controller, 'R', first, 1);
            std::int32_t value[4] = {static_cast<std::int32_t>(random())};
            const std::int32_t result = transfer(host, KDX_BLOCK_WRITE, reg, value);
            const std::int32_t now = plc.readValues(controller, 'R', first, 1).at(0);
            if (result != expectedClass(status)) {
                failure("write %s with status %d gave %d", reg.text.c_str(), status, result);
            } else if (now != (result == 0 ? value[0] : before.at(0))) {
                failure("write %s (result %d) left %d in the controller", reg.text.c_str(), result, now);
            }
        } else if (op < 85) {
            const auto &c = checks[random() % std::size(checks)];
            const std::int32_t result = check(host, c.text, c.dataType);
            if (result != c.result) failure("address check of %s gave %d", c.text.c_str(), result);
        } else if (op < 90) {
            // One event in the ring, read by the time-stamp tag into its gate with its own time.
            const auto event = static_cast<std::uint32_t>(random() & 0x7FFFFFFF);
            // Each event is read right after it is appended. Records left unread would fill the
            // ring after 23 and make this append fail.
            if (plc.appendTimeStampNow(controller, kRingBlock, 'R', kRecordGate, event) != TMXSIM_OK) {
                failure("the ring of %s took no event", controller.c_str());
            }
            std::int32_t value[4] = {};
            const std::int32_t result = transfer(host, KDX_BLOCK_READ, ring, value);
            // The event was masked to 31 bits, so it fits the signed gate and a double holds it
            // exactly, which allows the plain comparison. stampedNow must be 0: the gate has to
            // carry the record's time, not the time of storing.
            TvxSimValue stored{};
            if (result != 0) {
                failure("time-stamp read %s gave %d", ring.text.c_str(), result);
            } else if (TvxSimGetGateValue(static_cast<std::uint32_t>(gate), &stored) != 1 ||
                       stored.value != static_cast<double>(event) || stored.stampedNow != 0) {
                failure("the record of %s did not reach gate %d as %u (%f, now %d)", ring.text.c_str(), gate, event,
                        stored.value, stored.stampedNow);
            }
        } else {
            std::int32_t value[4] = {};
            const std::int32_t result = transfer(host, KDX_BLOCK_READ, flaky, value);
            // Result 2 is the expected answer while chaosThread() holds the controller offline. It
            // is counted, so the summary shows whether that case came up at all.
            if (result == 2) {
                counts.flakyOffline.fetch_add(1, std::memory_order_relaxed);
            } else if (result != 0 || value[0] != kFlakyValue) {
                failure("read of the flaky controller gave %d, value %d", result, value[0]);
            }
        }
        counts.requests.fetch_add(1, std::memory_order_relaxed);
    }
}

// Picks one of five commands at random until told to stop: dial, sample, hang up, read the state
// or read a register over the line. As the order is random, each command can meet the modem in any
// state, and the checks accept every outcome that timing can bring about.
void modemThread(HostDriver &host, const std::atomic<bool> &stop, Counts &counts) {
    const tmxsim::Control &plc = kdxtest::controllers();
    const Tag connect = defined(host, address(kModemChannel, "MCONNECT"), KDX_TYPE_UNSIGNED16);
    const Tag sample = defined(host, address(kModemChannel, "MSAMPLE"), KDX_TYPE_UNSIGNED16);
    const Tag disconnect = defined(host, address(kModemChannel, "MDISCONNECT"), KDX_TYPE_UNSIGNED16);
    const Tag status = defined(host, address(kModemChannel, "MSTATUS"), KDX_TYPE_UNSIGNED16);
    const Tag remote = defined(host, address(kModemChannel, "R0000"), KDX_TYPE_SIGNED32);
    // The states MSTATUS may report here; any other number is a failure.
    const std::array<std::uint16_t, 7> states = {0, 4, 5, 6, 7, 9, 10};
    std::mt19937 random(4242);
    while (!stop.load()) {
        std::uint16_t values[8] = {};
        const unsigned op = random() % 5;
        const Tag &command = op == 0 ? connect : op == 1 ? sample : disconnect;
        if (op < 3) {
            const std::int32_t result = transfer(host, KDX_BLOCK_WRITE, command, values);
            // A dial or a sample may be refused while the modem is busy; a hang-up never is.
            if (result != 0 && (op == 2 || result != 1)) failure("%s gave %d", command.text.c_str(), result);
        } else if (op == 3) {
            const std::int32_t result = transfer(host, KDX_BLOCK_READ, status, values);
            if (result != 0 || std::find(states.begin(), states.end(), values[1]) == states.end()) {
                failure("modem STATUS gave %d, state %u", result, values[1]);
            }
        } else {
            std::int32_t value[4] = {};
            const std::int32_t result = transfer(host, KDX_BLOCK_READ, remote, value);
            // A read may succeed or fail with 1 or 2, depending on the line at that moment. The
            // value is compared only on success, when it must be what Remote holds in R0.
            if (result < 0 || result > 2 || (result == 0 && value[0] != plc.readValues("Remote", 'R', 0, 1).at(0))) {
                failure("read over the modem gave %d, value %d", result, value[0]);
            }
        }
        counts.modemCommands.fetch_add(1, std::memory_order_relaxed);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 3));
    }
}

// Takes the flaky controller offline and back, delays calls, and keeps the kernel's log short.
void chaosThread(const std::atomic<bool> &stop) {
    const tmxsim::Control &plc = kdxtest::controllers();
    std::mt19937 random(99);
    bool online = true;
    while (!stop.load()) {
        // Starts from online, so the first pass takes the controller away.
        online = !online;
        plc.setOnline("Flaky", online);
        // Delays of 0 or 1 ms for reads of host controller P0, and 0 to 19 ms for dialling Remote,
        // shift the timing between the threads without changing any result.
        plc.setDelay("TmxRdRTC", static_cast<std::uint32_t>(random() % 2), hostController(0));
        plc.setDelay("TmxConnectChannel", static_cast<std::uint32_t>(random() % 20), "Remote");
        TvxSimClearLog();
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 5));
    }
    // Leaves the simulation as it was found: later phases use P0 and Remote, and endDuringDial()
    // sets a dial delay of its own.
    plc.setOnline("Flaky", true);
    plc.setDelay("TmxRdRTC", 0, hostController(0));
    plc.setDelay("TmxConnectChannel", 0, "Remote");
}

// Runs the first phase. The threads hold references to host, flaky, counts and stop, which live in
// this function, so every one of them is joined before it returns. The only early return comes
// before any thread is started.
void hostLoad(const Options &options) {
    HostDriver host(kNumber);
    if (host.coldStart(1) != 0) {
        failure("cold start failed");
        return;
    }
    const Tag flaky = defined(host, address(kFlakyChannel, "R0000"), KDX_TYPE_SIGNED32);
    Counts counts;
    std::atomic<bool> stop{false};
    const auto start = Clock::now();
    std::thread modem(modemThread, std::ref(host), std::cref(stop), std::ref(counts));
    std::thread chaos(chaosThread, std::cref(stop));
    std::vector<std::thread> hosts;
    for (int k = 0; k < options.threads; ++k) {
        hosts.emplace_back(hostThread, std::ref(host), k, options.requests, std::cref(flaky), std::ref(counts));
    }
    for (std::thread &thread : hosts) thread.join();
    // Not before: a thread's rules are for its own next call, and a clear is for every controller.
    kdxtest::controllers().clearInjections();
    // Modem and chaos run as long as the host threads do, so the whole load meets their
    // disturbance; they stop only now.
    stop = true;
    modem.join();
    chaos.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("stress: %ld requests on %d host threads in %.1f s (%.0f a second): %ld with an injected status, "
                "%ld flaky reads offline, %ld modem commands\n",
                counts.requests.load(), options.threads, seconds, counts.requests.load() / seconds,
                counts.injected.load(), counts.flakyOffline.load(), counts.modemCommands.load());
    if (host.end() != 0) failure("EndKdx failed");
    if (!kdxtest::endShutdownThread(host)) failure("the shutdown thread did not end");
}

// ---- phases 2 and 3 -----------------------------------------------------------------------

void cycles(int count) {
    const auto start = Clock::now();
    for (int k = 0; k < count; ++k) {
        {
            // The inner scope ends this host before the reload below, which must not unload the
            // plug-in under a live driver.
            HostDriver host(kNumber);
            if (host.coldStart(1) != 0) {
                failure("cold start %d failed", k);
                return;
            }
            const Tag reg = defined(host, address(hostChannel(0), "R0001"), KDX_TYPE_SIGNED32);
            std::int32_t value[4] = {};
            if (transfer(host, KDX_BLOCK_READ, reg, value) != 0) failure("read in cycle %d failed", k);
            if (host.end() != 0) failure("EndKdx in cycle %d failed", k);
            if (!kdxtest::endShutdownThread(host)) failure("shutdown thread of cycle %d did not end", k);
        }
        // Reloads after cycles 10, 20 and so on (k = 9, 19, ...), so most cycles start on a
        // plug-in that has already been used and some on a fresh one.
        if (k % 10 == 9) kdxtest::Plugin::instance().reload();
        // Without this the log would grow with every cycle and blur the memory figure printed
        // after the phase.
        TvxSimClearLog();
    }
    std::printf("stress: %d start/read/end cycles (the plug-in reloaded every 10th) in %.1f s\n", count,
                std::chrono::duration<double>(Clock::now() - start).count());
}

void endDuringDial(int dialMs) {
    const tmxsim::Control &plc = kdxtest::controllers();
    HostDriver host(kNumber);
    if (host.coldStart(1) != 0) {
        failure("cold start before the dial failed");
        return;
    }
    const Tag connect = defined(host, address(kModemChannel, "MCONNECT"), KDX_TYPE_UNSIGNED16);
    const Tag status = defined(host, address(kModemChannel, "MSTATUS"), KDX_TYPE_UNSIGNED16);
    // Set before the dial, since it is this delay that keeps the connect call busy long enough for
    // end() to fall into it.
    plc.setDelay("TmxConnectChannel", static_cast<std::uint32_t>(dialMs), "Remote");
    std::uint16_t values[8] = {};
    if (transfer(host, KDX_BLOCK_WRITE, connect, values) != 0) failure("CONNECT was refused");
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // CONNECT returns before the dial is done, so the state is polled until it reads 4. The
    // deadline of 5 seconds bounds the wait.
    do {
        transfer(host, KDX_BLOCK_READ, status, values);
    } while (values[1] != 4 && Clock::now() < deadline);
    // Timing starts only now, so the printed figure is that of end() alone, without the polling.
    const auto start = Clock::now();
    if (host.end() != 0) failure("EndKdx during the dial failed");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    plc.setDelay("TmxConnectChannel", 0, "Remote");
    std::printf("stress: EndKdx during a %d ms dial returned after %.0f ms\n", dialMs, ms);
    if (!kdxtest::endShutdownThread(host)) failure("the shutdown thread did not end");
}

Options parse(int argc, char **argv) {
    Options options;
    // Arguments are taken in pairs of name and value; a last name without a value is ignored.
    for (int k = 1; k + 1 < argc; k += 2) {
        const std::string name = argv[k];
        const int value = std::atoi(argv[k + 1]);
        if (name == "--threads")
            options.threads = value;
        else if (name == "--requests")
            options.requests = value;
        else if (name == "--cycles")
            options.cycles = value;
        else if (name == "--dial-ms")
            options.dialMs = value;
        else if (name == "--seconds")
            options.seconds = value;
        else {
            std::fprintf(stderr, "stress: unknown option %s\n", name.c_str());
            std::exit(2);
        }
    }
    // Anything outside 1 to 64 falls back to 8, so --threads 0 runs 8. At least one is needed,
    // because cycles() uses the channel and controller of thread 0.
    if (options.threads < 1 || options.threads > 64) options.threads = 8;
    return options;
}

} // namespace

int main(int argc, char **argv) {
    const Options options = parse(argc, argv);
    // A hang is a finding: nothing may outlive the limit.
    std::thread([limit = options.seconds] {
        // The limit is captured by value and the thread is detached: main() never waits for it,
        // and it ends with the process.
        std::this_thread::sleep_for(std::chrono::seconds(limit));
        std::fprintf(stderr, "stress: still running after %d s: a hang\n", limit);
        std::abort();
    }).detach();

    kdxtest::TempWorkDir workDir;
    kdxtest::TempRegistry registry;
    // Plant and configuration are built from the same thread count and must both be in place
    // before the first cold start. The three phases share them.
    kdxtest::loadPlant(plant(options.threads));
    workDir.writeConfiguration(kNumber, "[General]\nVEKT=" + kdxtest::binDir() + "\n" + channels(options.threads));
    report("start");
    hostLoad(options);
    report("after the host load");
    cycles(options.cycles);
    report("after the cycles");
    endDuringDial(options.dialMs);
    report("after the end during a dial");
    if (g_failures.load() != 0) {
        std::fprintf(stderr, "stress: %ld failures\n", g_failures.load());
        return 1;
    }
    std::printf("stress: no failure\n");
    return 0;
}
