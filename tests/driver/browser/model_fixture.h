// A browser model over a driver object and context of the test's own, with channels defined as
// the configuration file would define them, and the messages it asks to show recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/browser/browse_model.h"
#include "driver/core/driver_context.h"
#include "schema/config_schema.h"
#include "sim/kernel/tvxsim.hpp"

namespace kdx {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// BrowseMessage. The casts print the icon and buttons as numbers.
inline void PrintTo(const BrowseMessage &m, std::ostream *out) {
    *out << "{\"" << m.text << "\", icon " << static_cast<int>(m.icon) << ", buttons " << static_cast<int>(m.buttons)
         << "}";
}
} // namespace kdx

namespace kdxtest {

inline constexpr std::uint32_t kBrowseDriver = 7;

// The enabled controls, by short name in the dialog's order.
inline std::string enabledControls(const kdx::BrowseModel &model) {
    // Indexed by the numeric value of BrowseControl, so the order must follow the enumerators, and
    // there must be a name for each of the kBrowseControlCount controls.
    static const char *const names[] = {"channel", "resource",   "subType", "address", "addressSpin",
                                        "offset",  "offsetSpin", "bitBox",  "bit",     "bitSpin"};
    std::string text;
    for (std::size_t i = 0; i < kdx::kBrowseControlCount; ++i) {
        if (model.enabled(static_cast<kdx::BrowseControl>(i))) {
            text += text.empty() ? "" : " ";
            text += names[i];
        }
    }
    return text;
}

class BrowseModelTest : public ::testing::Test {
protected:
    // The driver is zeroed before its fields are set. It borrows the context, which the fixture
    // owns. The three channels differ in number, station and reference, so a mix-up between these
    // shows in the entries.
    void SetUp() override {
        TvxSimReset();
        std::memset(&driver_, 0, sizeof driver_);
        driver_.driverNumber = kBrowseDriver;
        driver_.context = context_.get();
        defineChannel(0, 5, 'P', "Press");
        defineChannel(1, 1, 'Q', "Line");
        defineChannel(2, 2, 'A', "Remote");
    }

    void defineChannel(int channel, std::uint16_t station, char reference, const char *comment) {
        kdx::ChannelRecord &record = context_->channels[channel];
        // Defaults go in first, since they would otherwise overwrite the fields set below.
        kdx::config::setChannelDefaults(record);
        record.setup.olanStation = station;
        record.referenceChar = reference;
        std::strncpy(record.comment, comment, sizeof record.comment - 1);
        record.defined = 1;
    }

    // Initialises the model from `address`.
    bool open(const char *address) { return model_.initialise(address); }

    void chooseLetter(char letter) {
        const auto &entries = model_.resourceEntries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Resource entries begin with their letter, as in "F: Flag", so the first character
            // identifies the entry wherever it stands in the list.
            if (entries[i][0] == letter) {
                model_.chooseResource(static_cast<int>(i));
                return;
            }
        }
        ADD_FAILURE() << "no resource " << letter;
    }
    void chooseSubType(const std::string &entry) {
        const auto &entries = model_.subTypeEntries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == entry) {
                model_.chooseSubType(static_cast<int>(i));
                return;
            }
        }
        ADD_FAILURE() << "no sub-type " << entry;
    }
    // A negative selection means that nothing is selected. An index beyond the entries throws from
    // at() and so fails the test instead of reading outside the list.
    std::string selected(const std::vector<std::string> &entries, int selection) const {
        return selection < 0 ? std::string("(none)") : entries.at(static_cast<std::size_t>(selection));
    }
    std::string channel() const { return selected(model_.channelEntries(), model_.channelSelection()); }
    std::string resource() const { return selected(model_.resourceEntries(), model_.resourceSelection()); }
    std::string subType() const { return selected(model_.subTypeEntries(), model_.subTypeSelection()); }

    CTvxDrv driver_;
    std::unique_ptr<kdx::DriverContext> context_ = std::make_unique<kdx::DriverContext>();
    std::vector<kdx::BrowseMessage> messages_;
    // Declared last because it refers to driver_ and its callback appends to messages_: it is
    // built after both and destroyed before them. It is also built before SetUp fills driver_, so
    // open() belongs in the test body.
    kdx::BrowseModel model_{driver_, [this](const kdx::BrowseMessage &m) { messages_.push_back(m); }};
};

} // namespace kdxtest
