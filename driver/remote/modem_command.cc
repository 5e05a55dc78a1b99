// Modem command writes. Dials are claimed by ConnectThread itself, so two CONNECT or SAMPLE
// writes that pass the state test together still dial once. The SAMPLE shortcut claims the
// switching on of sampling from MODEM_CONNECTED only, so it never overwrites a dial or hang-up
// under way (modem_state.h). A record is made only for a procedure that is really run and goes
// with it; a refused command makes none.
#include "driver/core/remote_handlers.h"

#include <memory>

#include "driver/core/data_handlers.h"
#include "driver/core/driver_context.h"
#include "driver/core/host_result.h"
#include "driver/core/kernel.h"
#include "driver/core/sampling_control.h"
#include "driver/core/tag_text.h"
#include "driver/remote/modem_procedures.h"
#include "driver/remote/modem_state.h"
#include "schema/address_vocabulary.h"
#include "schema/channel_record.h"

namespace kdx {
namespace {

using kernel::kLevelNormal;
using kernel::log;

class Command {
public:
    Command(DriverContext &context, int channel, int number, const TagText &text)
        : context_(context), channel_(context.channels[channel]), channelNumber_(channel), number_(number),
          text_(text) {}

    std::uint16_t connect();
    std::uint16_t sample();
    std::uint16_t disconnect();

private:
    std::uint16_t dial(std::uint32_t withSampling);
    std::unique_ptr<ModemThreadRecord> record(std::uint32_t withSampling) const {
        return std::make_unique<ModemThreadRecord>(context_, static_cast<std::uint16_t>(channelNumber_),
                                                   static_cast<std::uint16_t>(number_), withSampling);
    }
    std::uint16_t refuse(std::uint16_t state) const {
        if (isHangingUp(state)) {
            log(kLevelNormal, "KDXLMR%02d: ModemCommand() Error, modem is busy, disconnecting", number_);
        } else {
            log(kLevelNormal, "KDXLMR%02d: ModemCommand() Error, modem still connected or already connecting", number_);
        }
        return kHostRefused;
    }

    DriverContext &context_;
    ChannelRecord &channel_;
    const int channelNumber_;
    const int number_;
    const TagText &text_;
};

std::uint16_t Command::connect() { return dial(0); }

// Refused unless idle; otherwise ConnectThread on a thread of its own, which claims the dial.
std::uint16_t Command::dial(std::uint32_t withSampling) {
    const std::uint16_t state = modemStateNow(channel_);
    if (state != MODEM_IDLE) {
        return refuse(state);
    }
    if (!StartModemProcedure(ConnectThread, record(withSampling))) {
        if (withSampling != 0) {
            log(kLevelNormal, "KDXLMR%02d: ModemCommand() Error, starting ConnectThread, gate '%s'", number_,
                text_.c_str());
        } else {
            log(kLevelNormal, "KDXLMR%02d: ModemCommand() Error, starting Connect thread, gate '%s'", number_,
                text_.c_str());
        }
        return kHostRefused;
    }
    return kHostOk;
}

std::uint16_t Command::sample() {
    if (isConnected(channel_) && channel_.setup.useModem != 0 && beginSampling(channel_, MODEM_CONNECTED)) {
        EnableSampling(context_, channelNumber_);
        endSampling(channel_);
        return kHostOk;
    }
    return dial(1);
}

std::uint16_t Command::disconnect() {
    const std::uint16_t state = modemStateNow(channel_);
    if (state == MODEM_CONNECTING) {
        return kHostOk; // the dial runs on; a hang-up can follow once it has ended
    }
    if (state == MODEM_DISCONNECTING) {
        log(kLevelNormal, "KDXLMR%02d: ModemCommand() Error, modem is already busy, disconnecting", number_);
        return kHostOk;
    }
    // MODEM_STOPPING is also what a refused hang-up leaves behind, still connected: trying again
    // is the way out. A hang-up still under way keeps the channel; this one then only logs.
    DisonnectThread(record(1));
    return kHostOk;
}

} // namespace

std::uint16_t ModemCommand(CTvxDrv &driver, KdxBlockRecord &record) {
    const TagText text(record.addressText);
    const int number = static_cast<int>(driver.driverNumber & 0xFFFFu);
    log(kLevelNormal, "KDXLMR%02d: ModemCommand() Parsing modem command", number);
    DriverContext *context = liveContext(driver);
    const int channel = tagChannel(record);
    if (context == nullptr || !isChannelNumber(channel)) {
        return kHostRefused;
    }
    Command command(*context, channel, number, text);
    switch (address::subLetterOf(record.tag.kind)) {
    case address::kConnect.subLetter:
        log(kLevelNormal, "KDXLMR%02d: ModemCommand() Tag '%s' written", number, text.c_str());
        return command.connect();
    case address::kSample.subLetter:
        log(kLevelNormal, "KDXLMR%02d: ModemCommand() Tag '%s' written", number, text.c_str());
        return command.sample();
    case address::kDisconnect.subLetter:
        log(kLevelNormal, "KDXLMR%02d: ModemCommand() Tag '%s' written", number, text.c_str());
        return command.disconnect();
    case address::kTimeStamp.subLetter: return kHostOk;
    case address::kCallReason.subLetter:
    case address::kStatus.subLetter:
        log(kLevelNormal, "KDXLMR%02d: ModemCommand() Tag '%s' should not be written", number, text.c_str());
        return kHostOk;
    case address::kAckFlag.subLetter:
        log(kLevelNormal, "KDXLMR%02d: ModemCommand() Tag '%s' should not be written", number, text.c_str());
        return kHostRefused;
    default:
        log(kLevelNormal, "KDXLMR%02d: ModemCommand() Tag '%s' Invalid modem tag", number, text.c_str());
        return kHostRefused;
    }
}

} // namespace kdx
