/*
 * Turns a channel's settings into the texts the configurator displays: the cells of its list row,
 * a coloured sample address and a set of plain example addresses. The functions keep no state and
 * build each result from their arguments. The small formatters for channel number, reference and
 * IP address are shared, so a channel is written alike in the list and in the addresses. The
 * document's two addressing options decide how an address names its channel and how many digits
 * its number gets.
 */
#include "configurator/channel_view.h"

#include <cstdio>
#include <cstring>

namespace cfg {
namespace {

std::string decimal(long long value) { return std::to_string(value); }

// A reference loaded from a file may be any byte; mark-up characters are written as entities.
std::string markupText(const std::string &text) {
    std::string result;
    // Each input character is looked at once, so the ampersand of an entity just written is not
    // escaped again.
    for (const char c : text) {
        switch (c) {
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '&': result += "&amp;"; break;
        default: result += c;
        }
    }
    return result;
}

struct ExampleRow {
    const char *description;
    const char *letter;
    int number;
    int element; // -1: none
};

constexpr ExampleRow kExampleRows[] = {
    {"Register 23", "R", 23, -1},           {"Input 16", "I", 16, -1},  {"Output 64", "O", 64, -1},
    {"Float register 3253", "E", 3253, -1}, {"Flag 500", "F", 500, -1}, {"Data block 4001, element 10", "B", 4001, 10},
};

} // namespace

// Pads to at least three digits: 7 becomes "007", while 1000 stays whole. The list sorts its rows
// by this text, and the padding makes text order match number order up to 999.
std::string channelText(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", number);
    return text;
}

// A zero character means no reference and must give an empty string, not one holding a zero byte.
std::string referenceText(char reference) { return reference == '\0' ? std::string() : std::string(1, reference); }

std::string dottedAddress(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                  (address >> 8) & 0xFFu, address & 0xFFu);
    return text;
}

// Columns that do not apply to the port stay empty. They still matter: the list writes all columns
// of a row, so these clear what an earlier port left there.
RowTexts channelRow(int number, const ConfigChannel &channel) {
    RowTexts row;
    const TmxChannelSetup &setup = channel.setup();
    row[ColumnChannel] = channelText(number);
    row[ColumnReference] = referenceText(channel.referenceChar());
    const std::string station = decimal(setup.olanStation);
    // Matters for the COM and USB ports only, where a PGU connection shows no station.
    const bool pgu = setup.pguMode == 1;
    switch (setup.port) {
    case TMX_COM:
        row[ColumnPort] = pgu ? "PGU" : "Olan";
        if (!pgu) row[ColumnOlanStation] = station;
        row[ColumnDevice] = decimal(setup.device);
        row[ColumnBaudRate] = decimal(setup.baudRate);
        break;
    case TMX_TAPI:
        row[ColumnPort] = "Modem";
        row[ColumnDevice] = decimal(setup.device);
        // The field may be filled to its last byte without a terminator, so the search for the end
        // stops at the field's size.
        row[ColumnPhoneNumber] = std::string(setup.phoneNumber, strnlen(setup.phoneNumber, sizeof setup.phoneNumber));
        row[ColumnOlanStation] = station;
        break;
    case TMX_RAS:
        row[ColumnPort] = "RAS";
        row[ColumnOlanStation] = station;
        break;
    case TMX_PC104:
        row[ColumnPort] = "PC104";
        row[ColumnOlanStation] = station;
        break;
    case TMX_DOVO:
        row[ColumnPort] = "Dovo";
        row[ColumnOlanStation] = station;
        break;
    case TMX_SOCKET:
        row[ColumnPort] = "Socket";
        row[ColumnOlanStation] = station;
        break;
    case TMX_PROFI_OLAN:
        row[ColumnPort] = "Profi-Olan";
        row[ColumnOlanStation] = station;
        break;
    case TMX_OLAN_USB:
        row[ColumnPort] = "USB";
        if (!pgu) row[ColumnOlanStation] = station;
        break;
    // An unknown port still yields a row with channel, reference and comment.
    default: break;
    }
    if (setup.port == TMX_SOCKET || setup.port == TMX_PROFI_OLAN) row[ColumnIpAddress] = dottedAddress(setup.ipAddress);
    row[ColumnComment] = channel.comment();
    return row;
}

std::string exampleMarkup(const ConfigurationDocument &document, int number) {
    // Checked first, because the channel is looked up in the document further down.
    if (!ConfigurationDocument::validChannel(number)) return "<font color=\"gray\">null</font>";
    char channelPart[64];
    if (document.singleReferenceChar()) {
        // Only the reference needs escaping, since it goes into mark-up; the other parts are
        // digits and fixed text.
        std::snprintf(channelPart, sizeof channelPart, "<font color=\"red\">%s</font>",
                      markupText(referenceText(document.channel(number).referenceChar())).c_str());
    } else {
        std::snprintf(channelPart, sizeof channelPart, "<font color=\"red\">%03d</font>", number);
    }
    const char *resource = document.longAddressing() ? "<font color=\"blue\">R</font><font color=\"green\">00100</font>"
                                                     : "<font color=\"blue\">R</font><font color=\"green\">0100</font>";
    return std::string(channelPart) + resource;
}

std::vector<AddressExample> addressExamples(const ConfigurationDocument &document, int number) {
    const std::string channel =
        document.singleReferenceChar() ? referenceText(document.channel(number).referenceChar()) : channelText(number);
    std::vector<AddressExample> examples;
    for (const ExampleRow &row : kExampleRows) {
        char digits[32];
        std::snprintf(digits, sizeof digits, document.longAddressing() ? "%05d" : "%04d", row.number);
        // Channel 7 named by number gives "007R0023" for register 23, or "007R00023" with long
        // addressing.
        std::string address = channel + row.letter + digits;
        if (row.element >= 0) {
            // The element has five digits in either mode, so block 4001, element 10 ends in
            // "B400100010" with short addressing. The buffer can be reused because the address
            // already holds its own copy of the number.
            std::snprintf(digits, sizeof digits, "%05d", row.element);
            address += digits;
        }
        examples.push_back(AddressExample{row.description, std::move(address)});
    }
    return examples;
}

} // namespace cfg
