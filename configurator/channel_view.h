// What the main window shows of the document, as texts: the ten columns of a channel's row
// and the example tag address. Kept apart from the widgets so that the rules can be checked
// without a display.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "configurator/configuration_document.h"

namespace cfg {

inline constexpr int kColumnCount = 10;
enum Column {
    ColumnChannel = 0,
    ColumnReference = 1,
    ColumnOlanStation = 2,
    ColumnProfiOlanStation = 3, // created, filled by no row
    ColumnPort = 4,
    ColumnDevice = 5,
    ColumnBaudRate = 6,
    ColumnPhoneNumber = 7,
    ColumnIpAddress = 8,
    ColumnComment = 9,
};

using RowTexts = std::array<std::string, kColumnCount>;

// "%03d" of a channel number.
std::string channelText(int number);
// The reference as a one-character text; empty for the zero character.
std::string referenceText(char reference);
// a.b.c.d, the most significant byte first.
std::string dottedAddress(std::uint32_t address);

// The row of a channel: number, reference, and the columns its port fills.
RowTexts channelRow(int number, const ConfigChannel &channel);

// The example label's mark-up for register 100 of the selected channel, or the grey "null"
// when no channel is selected (number < 0).
std::string exampleMarkup(const ConfigurationDocument &document, int number);

// One row of the address examples: what it addresses and the address text.
struct AddressExample {
    std::string description;
    std::string address;
};
// The six example addresses for a channel in the document's current addressing: the channel
// as its reference character (none for the zero character) or as "%03d", the letter, the
// number in four digits or five with long addressing, and a data block's element in five.
std::vector<AddressExample> addressExamples(const ConfigurationDocument &document, int number);

} // namespace cfg
