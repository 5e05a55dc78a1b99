// The address browser's dialog as plain state and rules, without a toolkit: the lists and their
// selections, the fields, which controls are enabled, the valid ranges and their labels, the
// spins, the field checks and the address that OK builds. Messages are handed to a sink (the
// dialog shows them; tests record them). The dialog (browse_dialog.h) only mirrors this state.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/core/driver_object.h"

namespace kdx {

struct BrowseRange {
    int minimum = 0;
    int maximum = 0;
    bool operator==(const BrowseRange &) const = default;
};

// One message box; its caption is always kBrowseMessageCaption. Its answer is not used.
struct BrowseMessage {
    enum class Icon { None, Information, Warning };
    enum class Buttons { Ok, OkCancel };
    std::string text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    bool operator==(const BrowseMessage &) const = default;
};

inline constexpr const char *kBrowseMessageCaption = "Error";

// The dialog's controls that can be enabled or disabled (the OK and Cancel buttons always are).
enum class BrowseControl {
    ChannelList,  // 1009
    ResourceList, // 1005
    SubTypeList,  // 1007
    AddressField, // 1003
    AddressSpin,  // 1016
    OffsetField,  // 1004
    OffsetSpin,   // 1018
    BitBox,       // 1008
    BitField,     // 1006
    BitSpin,      // 1017
};
inline constexpr std::size_t kBrowseControlCount = 10;

enum class BrowseField { Address, Offset, Bit };

// The 256-character text the browser keeps and hands back.
inline constexpr std::size_t kBrowseAddressSize = 256;

class BrowseModel {
public:
    using MessageSink = std::function<void(const BrowseMessage &)>;

    // `driver` is the browser's driver object: its addressing options and the channels of its
    // context (none without a context). Both must outlive the model.
    BrowseModel(const CTvxDrv &driver, MessageSink show);

    // Where the messages go from now on.
    void setMessageSink(MessageSink show) { show_ = std::move(show); }

    // The dialog's initialisation, preset from `address` when the browser's parser accepts it.
    // False when it does not: the defaults are in use (the caller logs that).
    bool initialise(const char *address);

    const std::vector<std::string> &channelEntries() const { return channelEntries_; }
    const std::vector<std::string> &resourceEntries() const { return resourceEntries_; }
    const std::vector<std::string> &subTypeEntries() const { return subTypeEntries_; }
    // Selected entries; -1 for none.
    int channelSelection() const { return channelSelection_; }
    int resourceSelection() const { return resourceSelection_; }
    int subTypeSelection() const { return subTypeSelection_; }
    // The letter of the selected resource, or '\0'.
    char resourceLetter() const;

    // The user's choices in the three lists. An index outside a list selects nothing.
    void chooseChannel(int index);
    void chooseResource(int index);
    void chooseSubType(int index);

    const std::string &text(BrowseField field) const { return fields_[index(field)].text; }
    // The most characters the field takes.
    std::size_t textLimit(BrowseField field) const { return fields_[index(field)].limit; }
    BrowseRange range(BrowseField field) const { return fields_[index(field)].range; }
    // The "Valid ranges" label under the field.
    const std::string &rangeLabel(BrowseField field) const { return fields_[index(field)].label; }

    // The user typed: the field's new text (cut to its limit).
    void editText(BrowseField field, const std::string &text);
    // The field lost the focus: checked, and rewritten with leading zeros when valid.
    void leaveField(BrowseField field);
    // An arrow of the field's spin: +1 up, -1 down; the result stays in the field's range.
    void spin(BrowseField field, int step);

    bool bitChecked() const { return bitChecked_; }
    void clickBitBox(bool checked);

    bool enabled(BrowseControl control) const { return enabled_[static_cast<std::size_t>(control)]; }

    // OK: the built address, or nothing when a check refused (its message was shown).
    std::optional<std::string> accept();

private:
    struct Field {
        std::string text;
        std::size_t limit = 0;
        BrowseRange range;
        std::string label;
    };
    static std::size_t index(BrowseField field) { return static_cast<std::size_t>(field); }
    Field &field(BrowseField f) { return fields_[index(f)]; }

    int addressDigits() const;
    std::string format(BrowseField field, long value) const;
    std::optional<long> value(BrowseField field) const;
    void setText(BrowseField field, std::string text);
    void setRange(BrowseField field, BrowseRange range);
    void writeRangeLabel(BrowseField field);
    void enable(BrowseControl control, bool on = true);
    void applyBlockOffsetRange();
    void fillSubTypes(char letter);
    const std::string *chosenSubType() const;
    bool check(BrowseField field);
    struct Preset;
    void preset(const char *address);
    void presetChannel(const char *address, const Preset &form);
    void presetBlock(const Preset &form);
    void presetWord(const Preset &form, char letter);
    bool presetModem(const Preset &form);
    bool presetSpecial(const Preset &form);
    void selectSubType(std::string_view prefix);

    const CTvxDrv &driver_;
    MessageSink show_;
    std::vector<std::string> channelEntries_;
    std::vector<int> channelNumbers_; // parallel to channelEntries_
    std::vector<std::string> resourceEntries_;
    std::vector<std::string> subTypeEntries_;
    int channelSelection_ = -1;
    int resourceSelection_ = -1;
    int subTypeSelection_ = -1;
    std::array<Field, 3> fields_;
    bool bitChecked_ = false;
    std::array<bool, kBrowseControlCount> enabled_{};
};

} // namespace kdx
