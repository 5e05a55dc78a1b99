// The library's contract functions (tmx.h) over the simulated controllers.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/status_texts.h"
#include "platform/text.h"
#include "sim/plc/ffp.h"
#include "sim/plc/library_state.h"
#include "sim/plc/variant.h"
#include "sim/plc/vektcom_binding.h"
#include "tmx.h"

namespace vektdll {
namespace {

// Setup bytes 442-447 carry this mark and 448-451 the library version, little-endian.
constexpr char kSetupSignature[] = "TMXSIM";
constexpr std::size_t kSignatureOffset = 442;
constexpr std::size_t kJournalValues = 16;

// The result is cut to 255 characters. The values go through C variable arguments, so each must
// match its pattern exactly; this is why callers cast integers and pass c_str() instead of a
// std::string.
std::string format(const char *pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string letterText(char letter) {
    // char may be signed, so the code is taken as unsigned before the comparison and the
    // hexadecimal output. Codes 0x20 to 0x7E are shown as they are, others escaped: a line feed
    // becomes \x0A.
    const auto code = static_cast<unsigned char>(letter);
    return code >= 0x20 && code < 0x7F ? std::string(1, letter) : format("\\x%02X", code);
}

// The journal's arguments of a call on a range of a resource's elements.
std::string rangeArguments(TmxHandle handle, char letter, uint16_t first, uint16_t count) {
    // The temporary string behind c_str() lives until the end of this full expression, so the
    // pointer is good for the whole format call.
    return format("handle=%u letter=%s first=%u count=%u", static_cast<unsigned>(handle), letterText(letter).c_str(),
                  static_cast<unsigned>(first), static_cast<unsigned>(count));
}

// Joins at most kJournalValues values with commas. 18 values give the first 16 and then ",...",
// exactly 16 give no dots, and none give an empty text. It reads the caller's array, so it is
// called only after the controller has accepted the write.
template <typename Value>
std::string valueList(const Value *values, std::uint32_t count, const char *pattern) {
    std::string text;
    for (std::uint32_t k = 0; k < count && k < kJournalValues; ++k) {
        if (k != 0) text += ',';
        text += format(pattern, values[k]);
    }
    if (count > kJournalValues) text += ",...";
    return text;
}

std::string setupText(const TmxChannelSetup &setup) {
    // A socket setup is identified by address and TCP port, other ports by device and station, so
    // the journal shows just the fields that matter for the kind of port.
    if (setup.port == TMX_SOCKET)
        return format("port=5 ip=%s tcpPort=%u useModem=%d", formatIpAddress(setup.ipAddress).c_str(),
                      static_cast<unsigned>(setup.tcpPort), static_cast<int>(setup.useModem));
    return format("port=%u device=%d station=%u useModem=%d", static_cast<unsigned>(setup.port),
                  static_cast<int>(setup.device), static_cast<unsigned>(setup.olanStation),
                  static_cast<int>(setup.useModem));
}

// Waits the delay set for this function on the controller behind the handle. It takes the state
// lock itself, so it must be called before the caller locks.
void waitDelay(Function function, TmxHandle handle) {
    std::uint32_t milliseconds = 0;
    {
        State &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        milliseconds = s.waitFor(function, handle);
    }
    // The inner block has released the lock by now, so other threads can use the library while
    // this call sleeps.
    vektComDelay(milliseconds);
}

// For functions that have no handle: with no controller to ask about, the delay is looked up with
// null.
void waitDelay(Function function) {
    std::uint32_t milliseconds = 0;
    {
        State &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        milliseconds = s.delayFor(function, nullptr);
    }
    vektComDelay(milliseconds);
}

// The status that stands in for a call on a handle before it runs: an injected failure, an
// unknown handle, an offline controller. Nothing when the call may run.
std::optional<std::int32_t> refusal(const Controller *controller, const std::optional<Injection> &injection) {
    // The order sets the priority: an injected failure wins over a handle that is not open, and
    // that over an offline controller. An injection with TMX_OK falls through to the ordinary
    // checks.
    if (injection && injection->status != TMX_OK) return injection->status;
    if (controller == nullptr) return TMX_NOTOPEN;
    if (!controller->online) return TMX_NORESP;
    return std::nullopt;
}

// A call on a channel handle: delay, lock, refusals, then `body` on the controller, which may
// add to the journal's arguments what it consumed.
template <typename Body>
std::int32_t onHandle(Function function, TmxHandle handle, std::string arguments, Body &&body) {
    // The wait comes first because it locks the state itself. The controller is looked up only
    // afterwards, since another thread may have closed the handle or replaced the plant in the
    // meantime.
    waitDelay(function, handle);
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Controller *controller = s.controllerOf(handle);
    // The injection is asked for even when the handle is unknown and `controller` is null, so an
    // injected status can also stand in for TMX_NOTOPEN.
    const std::optional<Injection> injection = s.takeInjection(function, controller);
    const std::optional<std::int32_t> refused = refusal(controller, injection);
    // `body` runs only when nothing refused the call, so it can rely on an online controller. It
    // runs under the lock and must not call waitDelay or recorded, which would lock again.
    const std::int32_t status = refused ? *refused : body(*controller, arguments);
    // Refused calls are journalled too. The arguments are moved only here, after the body has had
    // the chance to extend them.
    s.record(function, controller, std::move(arguments), status);
    return status;
}

// Journals a call that reaches no controller and returns its result.
template <typename Result>
Result recorded(Function function, std::string arguments, Result result, std::int32_t status) {
    // Takes the lock itself, so callers must not hold it. `result` and `status` are separate
    // because some functions return a number that is no status, as TmxFFPToIEEE does with its
    // float.
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.record(function, nullptr, std::move(arguments), status);
    return result;
}

void fillDefaults(TmxChannelSetup &setup) {
    // Clears everything before the defaults are set, so fields not named below are zero whatever
    // the caller's record held.
    std::memset(&setup, 0, sizeof setup);
    setup.port = TMX_COM;
    setup.device = 1;
    setup.olanMode = 2;
    setup.protocol = 1;
    setup.baudRate = 19200;
    setup.tnDelay = 1;
    setup.timeout = 200;
    setup.breakLen = 4;
    setup.channelType = 2;
    platform::copyBounded(setup.channel, sizeof setup.channel, "Olan");
    setup.modeToTry = 1;
    setup.retry = 3;
    setup.olanStation = 1;
    setup.fdlStation = 1;
    setup.tcpPort = 5050;
    setup.srcSap = 12;
    setup.dstSap = 10;
    setup.bDstSap = 11;
    std::uint8_t *owned = setup.libraryOwned;
    // The ending zero is left out, so the mark fills 6 bytes and the version starts right behind
    // it, at 442 + 6 = 448.
    std::memcpy(owned, kSetupSignature, sizeof kSetupSignature - 1);
    const auto version = static_cast<std::uint32_t>(variantDllVersion());
    // Writes the lowest byte first, whatever the byte order of the machine: a version of
    // 0x00010203 is stored as 03 02 01 00.
    for (int k = 0; k < 4; ++k)
        owned[sizeof kSetupSignature - 1 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(version >> (8 * k));
}
// fillDefaults writes the mark through the libraryOwned member, so this stops the build if a
// change to the structure moves that member away from byte 442.
static_assert(offsetof(TmxChannelSetup, libraryOwned) == kSignatureOffset);

} // namespace
} // namespace vektdll

using namespace vektdll;

extern "C" {

// Takes no lock and leaves no journal entry. For a status in the table the returned pointer leads
// to a literal and stays valid for the whole run.
TMX_API const char *TmxMessage(int32_t status) {
    if (status >= 0 && status <= vekt::kLastStatusWithText)
        return vekt::kStatusTexts[static_cast<std::size_t>(status)].data(); // literals, zero-ended
    // One buffer per thread: the text stays until the same thread asks for another status outside
    // the table, so a caller who needs it longer must copy it.
    thread_local char unknown[64];
    platform::copyBounded(unknown, sizeof unknown, vekt::statusText(status));
    return unknown;
}

TMX_API int32_t TmxDllVersion(void) {
    waitDelay(Function::DllVersion);
    const std::int32_t version = variantDllVersion();
    // The version is both the returned value and the status in the journal.
    return recorded(Function::DllVersion, "", version, version);
}

TMX_API int32_t TmxDrvVersion(void) {
    waitDelay(Function::DrvVersion);
    const std::int32_t version = variantDrvVersion();
    return recorded(Function::DrvVersion, "", version, version);
}

TMX_API int32_t TmxInitInterface(void) {
    waitDelay(Function::InitInterface);
    // Here 1 means success and 0 failure, unlike the functions that return a TMX status. Both
    // early exits come before the lock below because recorded takes it itself.
    if (variantInitFails()) return recorded(Function::InitInterface, "", 0, 0);
    if (!vektComLoad(true))
        return recorded(Function::InitInterface, "VektCom.Dll not loaded: " + vektComLoadError(), 0, 0);
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A plant that has already been read is kept, so initialising again does not undo changes the
    // host has made to its controllers. A missing file does not fail the call: it goes on with the
    // empty plant and returns 1.
    if (!s.plantRead) {
        Plant plant;
        const bool read = readPlantFile(discoverPlantFile(), plant);
        s.replacePlant(std::move(plant), read);
    }
    s.initialised = true;
    s.record(Function::InitInterface, nullptr, "plant=" + s.plant.path, 1);
    return 1;
}

TMX_API int32_t TmxExitInterface(void) {
    waitDelay(Function::ExitInterface);
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Drops all connections at once, so handles handed out earlier are no longer open. The plant,
    // the journal and the injections are not touched.
    s.connections.clear();
    s.initialised = false;
    s.record(Function::ExitInterface, nullptr, "", TMX_OK);
    return TMX_OK;
}

TMX_API int32_t TmxComUnloadDrv(int32_t one) {
    waitDelay(Function::ComUnloadDrv);
    // Apart from the delay and the journal entry this has no effect: open connections stay open.
    return recorded(Function::ComUnloadDrv, format("%d", static_cast<int>(one)), TMX_OK, TMX_OK);
}

TMX_API int32_t TmxGetChannelSetup(const char *channelName, TmxChannelSetup *setup) {
    waitDelay(Function::GetChannelSetup);
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // At most 64 characters of the name are read for the journal, however long it is.
    std::string arguments = channelName != nullptr
                                ? "name='" + std::string(channelName, ::strnlen(channelName, 64)) + "'"
                                : std::string("name=null");
    std::int32_t status = TMX_OK;
    // No controller is involved yet, so the injection is asked for with null.
    const std::optional<Injection> injection = s.takeInjection(Function::GetChannelSetup, nullptr);
    if (injection && injection->status != TMX_OK) {
        // An injected failure comes before the check of the arguments. In both failing branches
        // the caller's setup stays as it was; it is filled only on success, for the name "Olan" in
        // upper or lower case.
        status = injection->status;
    } else if (channelName == nullptr || setup == nullptr || !platform::equalsIgnoreCase(channelName, "Olan")) {
        status = TMX_BADPARM;
    } else {
        fillDefaults(*setup);
    }
    s.record(Function::GetChannelSetup, nullptr, std::move(arguments), status);
    return status;
}

TMX_API int32_t TmxConnectChannel(TmxHandle *handle, TmxChannelSetup *setup, int32_t mode, int32_t zero) {
    (void)zero;
    // Does not use onHandle because there is no handle yet and the waiting time depends on the
    // setup. The call locks once to work out the wait, sleeps unlocked, then locks again to
    // connect.
    State &s = state();
    std::string arguments =
        (setup != nullptr ? setupText(*setup) : std::string("setup=null")) + format(" mode=%d", static_cast<int>(mode));
    // Connecting on demand is accepted with every setup, dialling only when the setup uses a
    // modem. The null test must stand before useModem is read.
    const bool validMode =
        mode == TMX_CONNECT_ON_DEMAND || (mode == TMX_CONNECT_MODEM_DIAL && setup != nullptr && setup->useModem != 0);
    std::uint32_t milliseconds = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const Controller *controller = setup != nullptr ? s.controllerFor(*setup) : nullptr;
        // With no controller at that address, or no setup, only the delay looked up with null
        // applies.
        milliseconds = s.delayFor(Function::ConnectChannel, controller);
        // A dial takes the controller's dial time; a controller that does not answer, the time-out.
        if (controller != nullptr && validMode && mode == TMX_CONNECT_MODEM_DIAL) milliseconds += controller->dialMs;
        // The parts add up: a delay of 100 ms, a dial time of 3000 ms and a time-out of 5000 ms
        // make an offline modem controller answer after 8100 ms. Without offlineTimeout the last
        // part is left out and the refusal comes sooner.
        if (controller != nullptr && validMode && !controller->online && controller->offlineTimeout)
            milliseconds += linkTimeout(*setup);
    }
    vektComDelay(milliseconds);
    std::lock_guard<std::mutex> lock(s.mutex);
    // Looked up a second time on purpose: the plant may have been replaced during the wait, and a
    // pointer from the first lookup could then lead to a controller that no longer exists.
    Controller *controller = setup != nullptr ? s.controllerFor(*setup) : nullptr;
    // What the call answers by itself: bad arguments, nobody at that address, a modem
    // controller on a direct channel. Mode 0 on a modem channel connects as a dial does.
    std::int32_t status = TMX_OK;
    // This test must come first, since the branches after it read `setup`. When `status` is still
    // TMX_OK after the chain, handle, setup and controller are all known to be non-null.
    if (handle == nullptr || setup == nullptr || !validMode) {
        status = TMX_BADPARM;
    } else if (controller == nullptr) {
        // The same absence has two codes: TMX_TCPCONNECT on a socket, TMX_NOCONNECT on the other
        // ports.
        status = setup->port == TMX_SOCKET ? TMX_TCPCONNECT : TMX_NOCONNECT;
    } else if (controller->modem && setup->useModem == 0) {
        status = TMX_NOCONNECT;
    }
    const std::optional<Injection> injection = s.takeInjection(Function::ConnectChannel, controller);
    // An injected failure other than TMX_NORESP replaces even an argument error, and no handle is
    // opened. TMX_NORESP is left to the next branch because it still yields a handle; if the
    // arguments were already wrong, their own status stands.
    if (injection && injection->status != TMX_OK && injection->status != TMX_NORESP) {
        status = injection->status;
    } else if (status == TMX_OK) {
        // 6 is a connection too: the handle is good, the line is not.
        *handle = s.open(*controller, mode, linkTimeout(*setup));
        // An online controller with an injected TMX_NORESP returns that status although `*handle`
        // has been written. The caller must then disconnect the handle as after a success.
        status = injection && injection->status == TMX_NORESP ? TMX_NORESP : controller->online ? TMX_OK : TMX_NORESP;
        arguments += format(" handle=%u", static_cast<unsigned>(*handle));
    }
    s.record(Function::ConnectChannel, controller, std::move(arguments), status);
    return status;
}

TMX_API int32_t TmxDisconnectChannel(TmxHandle handle, int32_t zero1, int32_t zero2) {
    (void)zero1;
    (void)zero2;
    return onHandle(Function::DisconnectChannel, handle, format("handle=%u", static_cast<unsigned>(handle)),
                    [handle](Controller &, std::string &) {
                        // The lock is already held by onHandle, so the map can be changed
                        // directly. A refused call does not get here, and its handle stays in the
                        // map.
                        state().connections.erase(handle);
                        return TMX_OK;
                    });
}

TMX_API int32_t TmxRdRTC(TmxHandle handle, char letter, uint16_t first, uint16_t count, int32_t *values) {
    return onHandle(Function::RdRTC, handle, rangeArguments(handle, letter, first, count),
                    [&](Controller &c, std::string &) { return c.readWords(letter, first, count, values); });
}

TMX_API int32_t TmxWrRTC(TmxHandle handle, char letter, uint16_t first, uint16_t count, const int32_t *values) {
    return onHandle(Function::WrRTC, handle, rangeArguments(handle, letter, first, count),
                    [&](Controller &c, std::string &arguments) {
                        // The values are shown once the call has taken them: a refused call
                        // never reads the caller's buffer.
                        const std::int32_t status = c.writeWords(letter, first, count, values);
                        // Only an accepted write is listed, and valueList cuts long ones, so the
                        // journal entry stays short however large `count` is.
                        if (status == TMX_OK) arguments += " values=" + valueList(values, count, "%d");
                        return status;
                    });
}

TMX_API int32_t TmxRdIOF(TmxHandle handle, char letter, uint16_t first, uint16_t count, char *text) {
    return onHandle(Function::RdIOF, handle, rangeArguments(handle, letter, first, count),
                    [&](Controller &c, std::string &) { return c.readBits(letter, first, count, text); });
}

TMX_API int32_t TmxWrOF(TmxHandle handle, char letter, uint16_t first, uint16_t count, const char *text) {
    return onHandle(Function::WrOF, handle, rangeArguments(handle, letter, first, count),
                    [&](Controller &c, std::string &arguments) {
                        // Inputs belong to the process, not to the PC.
                        if (letter != 'O' && letter != 'F') return static_cast<std::int32_t>(TMX_BADPARM);
                        const std::int32_t status = c.writeBits(letter, first, count, text);
                        if (status == TMX_OK) {
                            // The text is taken by length and not up to an ending zero, as `count`
                            // alone says how much of it belongs to the call. With a count of 100
                            // the journal shows 64 characters followed by dots.
                            const std::size_t shown = count < 64 ? count : 64;
                            arguments += " text='" + std::string(text, shown) + (count > 64 ? "...'" : "'");
                        }
                        return status;
                    });
}

TMX_API int32_t TmxRdClock(TmxHandle handle, ClockRecord *clock) {
    return onHandle(Function::RdClock, handle, format("handle=%u", static_cast<unsigned>(handle)),
                    [&](Controller &c, std::string &) {
                        // The null test runs after the refusals, so a null clock on a handle that
                        // is not open gives TMX_NOTOPEN and not TMX_BADPARM.
                        return clock != nullptr ? c.readClock(*clock) : static_cast<std::int32_t>(TMX_BADPARM);
                    });
}

TMX_API int32_t TmxWrClock(TmxHandle handle, const ClockRecord *clock) {
    std::string arguments = format("handle=%u clock=", static_cast<unsigned>(handle));
    // The record is written into the arguments before the call is judged, so the journal shows the
    // time the caller wanted to set even when the call is refused. That is why null has to be
    // handled here as well as in the body.
    if (clock == nullptr) {
        arguments += "null";
    } else {
        arguments += format("%u,%u,%u,%u,%u,%u,%u,%u", clock->week, clock->dayInWeek, clock->year, clock->month,
                            clock->day, clock->hour, clock->minute, clock->second);
    }
    return onHandle(Function::WrClock, handle, std::move(arguments), [&](Controller &c, std::string &) {
        return clock != nullptr ? c.writeClock(*clock) : static_cast<std::int32_t>(TMX_BADPARM);
    });
}

TMX_API int32_t TmxRdDispReg(TmxHandle handle, int32_t *value) {
    return onHandle(Function::RdDispReg, handle, format("handle=%u", static_cast<unsigned>(handle)),
                    [&](Controller &c, std::string &) {
                        if (value == nullptr) return static_cast<std::int32_t>(TMX_BADPARM);
                        *value = c.display;
                        return static_cast<std::int32_t>(TMX_OK);
                    });
}

TMX_API int32_t TmxRdStatus(TmxHandle handle, int32_t cpu, uint32_t *status) {
    return onHandle(Function::RdStatus, handle,
                    format("handle=%u cpu=%d", static_cast<unsigned>(handle), static_cast<int>(cpu)),
                    [&](Controller &c, std::string &) { return c.readCpuStatus(cpu, status); });
}

TMX_API int32_t TmxRdDBItem(TmxHandle handle, int32_t block, uint32_t first, uint32_t *count, uint32_t *items) {
    // Follows the order of onHandle step by step but does not use it: `count` goes in and out, and
    // an injected change must reach it even when the call is refused.
    waitDelay(Function::RdDBItem, handle);
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string arguments = format("handle=%u block=%d first=%u count=", static_cast<unsigned>(handle),
                                   static_cast<int>(block), static_cast<unsigned>(first));
    // Noted now, because `*count` may be overwritten further down and the journal is to show what
    // was asked.
    arguments += count != nullptr ? format("%u", static_cast<unsigned>(*count)) : std::string("null");
    Controller *controller = s.controllerOf(handle);
    const std::optional<Injection> injection = s.takeInjection(Function::RdDBItem, controller);
    const std::int32_t change = injection ? injection->countChange : 0;
    // The count the call hands back, changed by an injected count change (never below 0).
    auto changed = [change](std::uint32_t asked) {
        // Computed in 64 bits so the sum cannot wrap, then held within the 32-bit range: 5 with a
        // change of -8 gives -3 and so 0, 10 with a change of 2 gives 12.
        const std::int64_t n = static_cast<std::int64_t>(asked) + change;
        return static_cast<std::uint32_t>(n < 0 ? 0 : n > UINT32_MAX ? UINT32_MAX : n);
    };
    std::int32_t status;
    if (const std::optional<std::int32_t> refused = refusal(controller, injection)) {
        status = *refused;
        // A refused call normally leaves the count alone; only an injected change alters it.
        if (count != nullptr && change != 0) *count = changed(*count);
    } else if (count == nullptr) {
        status = TMX_BADPARM;
    } else {
        const std::uint32_t asked = *count;
        const std::uint32_t reported = changed(asked);
        // The smaller of the two numbers limits what is copied. Asking for 10 with a change of 2
        // reports 12 but reads 10, so the caller's buffer is not overrun; with a change of -3 both
        // are 7.
        const std::uint32_t delivered = reported < asked ? reported : asked;
        // The full range asked for is checked, not the reduced one, so an injected smaller count
        // does not turn a bad request into a good one.
        status = controller->checkItems(block, first, asked, items);
        if (status == TMX_OK) {
            // A count reduced to 0 skips the read, yet the call still succeeds and reports 0. When
            // the check failed, `*count` keeps its value.
            if (delivered != 0) controller->readItems(block, first, delivered, items);
            *count = reported;
        }
        // Shows the count handed back, 12 in the example with a change of 2, or 0 when the check
        // failed. Refused calls and a null count do not get this part.
        arguments += format(" delivered=%u", static_cast<unsigned>(status == TMX_OK ? reported : 0u));
    }
    s.record(Function::RdDBItem, controller, std::move(arguments), status);
    return status;
}

TMX_API int32_t TmxWrDBItem(TmxHandle handle, int32_t block, uint32_t first, uint32_t count, const uint32_t *items) {
    return onHandle(Function::WrDBItem, handle,
                    format("handle=%u block=%d first=%u count=%u", static_cast<unsigned>(handle),
                           static_cast<int>(block), static_cast<unsigned>(first), static_cast<unsigned>(count)),
                    [&](Controller &c, std::string &arguments) {
                        const std::int32_t status = c.writeItems(block, first, count, items);
                        // The items are read for the journal only after the write was accepted, as
                        // in TmxWrRTC.
                        if (status == TMX_OK) arguments += " items=" + valueList(items, count, "%u");
                        return status;
                    });
}

TMX_API float TmxFFPToIEEE(uint32_t ffp) {
    waitDelay(Function::FFPToIEEE);
    const float value = ffpToFloat(ffp);
    // The float leaves no room for an error, so whether the number was valid shows only in the
    // journal's status. Nine significant digits are enough to tell any two floats apart.
    return recorded(Function::FFPToIEEE,
                    format("ffp=%08X value=%.9g", static_cast<unsigned>(ffp), static_cast<double>(value)), value,
                    ffpIsValid(ffp) ? TMX_OK : TMX_BADPARM);
}

TMX_API uint32_t TmxAToFFP(const char *text, int32_t *resultCode) {
    waitDelay(Function::AToFFP);
    FfpResult result = kFfpOk;
    const std::uint32_t ffp = textToFfp(text, result);
    // The result code is optional for the caller; the journal gets the same code as its status
    // either way.
    if (resultCode != nullptr) *resultCode = result;
    std::string shown = text != nullptr ? "'" + std::string(text, ::strnlen(text, 64)) + "'" : std::string("null");
    return recorded(Function::AToFFP, format("text=%s ffp=%08X", shown.c_str(), static_cast<unsigned>(ffp)), ffp,
                    static_cast<std::int32_t>(result));
}

TMX_API int32_t TmxFFPToA(uint32_t ffp, char *text) {
    waitDelay(Function::FFPToA);
    // The call has no size argument, so 32 is passed as the room in `text`, and callers must
    // provide at least that many characters.
    const std::int32_t status = text != nullptr && ffpToText(ffp, text, 32) ? TMX_OK : TMX_BADPARM;
    return recorded(Function::FFPToA,
                    format("ffp=%08X text='%s'", static_cast<unsigned>(ffp), text != nullptr ? text : "null"), status,
                    status);
}

} // extern "C"
