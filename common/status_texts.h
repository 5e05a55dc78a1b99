// The English texts of the communication library's status codes: one definition, used by the
// communication library's TmxMessage and by VektCom's string table (ids 1000 + code).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vekt {

// The id of code 0. Code n has id 1000 + n, so code 6, "No response.", is id 1006.
inline constexpr int kStatusTextBaseId = 1000;
// Sizes kStatusTexts (71 + 1 = 72 entries) and bounds both lookups, so it has to be raised
// together with each text added at the end. A text too many does not compile, but a limit raised
// without a text compiles and leaves an empty entry.
inline constexpr int kLastStatusWithText = 71;
// The id just after the last entry, 1000 + 71 + 1, written out as a number. If kLastStatusWithText
// grows to 72, id 1072 falls into the table's range and this id has to move as well.
inline constexpr int kUnknownStatusId = 1072;
// Placeholder text for a code without an entry; %d takes the code.
inline constexpr std::string_view kUnknownStatusFormat = "Unknown error #%d.";

// The position is the status code, so inserting or removing an entry in the middle shifts the
// later texts to other codes; the numbers at the line ends are not checked by the compiler. The
// views point at string literals, which live as long as the program. $STATION and $TMXVER in
// entries 50 and 51 are returned as they stand, since neither lookup below replaces them.
inline constexpr std::array<std::string_view, kLastStatusWithText + 1> kStatusTexts = {
    "Everything is OK.",                                   // 0
    "NAK response.",                                       // 1
    "Parity/framing/overrun.",                             // 2
    "Invalid BCC/CRC.",                                    // 3
    "Invalid response.",                                   // 4
    "Bad connection R410->TMX6.",                          // 5
    "No response.",                                        // 6
    "No response after restart",                           // 7
    "Carrier detect (DCD) lost.",                          // 8
    "Port in use in different mode or baud rate.",         // 9
    "Bad parameter.",                                      // 10
    "TMX memory write error.",                             // 11
    "Out of memory.",                                      // 12
    "Physically connected to wrong CPU.",                  // 13
    "CPU not present.",                                    // 14
    "Copy TMX to flash failed",                            // 15
    "File and memory are different.",                      // 16
    "Can't open file.",                                    // 17
    "Error writing to file.",                              // 18
    "Error reading file.",                                 // 19
    "Invalid TMX file.",                                   // 20
    "Bad checksum on file.",                               // 21
    "Invalid header in TMX.",                              // 22
    "Code segment too small.",                             // 23
    "Text segment too small.",                             // 24
    "Extension memory too small.",                         // 25
    "Header not initialised.",                             // 26
    "Can't write EPROM memory.",                           // 27
    "Operation cancelled by user.",                        // 28
    "Block not defined.",                                  // 29
    "CPU must be in Stop or Halt.",                        // 30
    "CPU not programmed.",                                 // 31
    "Port not present.",                                   // 32
    "Can't connect to Olan station.",                      // 33
    "Can't change extension memory size.",                 // 34
    "Port not open.",                                      // 35
    "Writing to TMX failed.",                              // 36
    "Port request timeout.",                               // 37
    "Invalid MS Windows version.",                         // 38
    "Too many timers.",                                    // 39
    "Port in use by another application.",                 // 40
    "Incoming call has been answered.",                    // 41
    "Incoming call still connected.",                      // 42
    "No incoming call.",                                   // 43
    "Fatal internal error.",                               // 44
    "Operation not supported by TMX F/W version.",         // 45
    "Station number already defined.",                     // 46
    "Not enough space for extended header.",               // 47
    "Invalid password.",                                   // 48
    "Extended header has invalid checksum.",               // 49
    "Wrong Olan station ($STATION).",                      // 50
    "Wrong TMX firmware ($TMXVER).",                       // 51
    "Olan Parity mode is not supported for this COM port", // 52
    "Break mode is not supported for this COM port",       // 53
    "RTS/CTS mode is not supported for this COM port",     // 54
    "Modems are not supported for this COM port",          // 55
    "Error in SQL Statement",                              // 56
    "Cannot connect to TCP/IP",                            // 57
    "Cannot read from TCP/IP connection",                  // 58
    "Cannot write to TCP/IP connection",                   // 59
    "Error while processing SCN file",                     // 60
    "Can only initialise memory for cpu 0",                // 61
    "WaitForObject aborded",                               // 62
    "Internal data invalid.",                              // 63
    "An exception was raised inside the library.",         // 64
    "Ask for password.",                                   // 65
    "Cannot load ZASM32.DLL",                              // 66
    "Timeout is not supported for this COM port",          // 67
    "Driver not available",                                // 68
    "Received a DOVO CMD_E response",                      // 69
    "Received a DOVO CMD_A response",                      // 70
    "Cannot Activate SAP",                                 // 71
};

// The string of resource id `id` (1000 to 1072), or empty for any other id.
inline std::string_view statusStringResource(int id) {
    // The range is tested before the subtraction, which keeps the index within 0 to 71: id 1000
    // gives entry 0 and 1071 gives entry 71, while 999 and 1072 go on to the tests below.
    if (id >= kStatusTextBaseId && id <= kStatusTextBaseId + kLastStatusWithText)
        return kStatusTexts[static_cast<std::size_t>(id - kStatusTextBaseId)];
    // The %d is still in the returned text, because an id carries no code to fill in.
    if (id == kUnknownStatusId) return kUnknownStatusFormat;
    // An empty view has a null data pointer, so test it with empty() before using data() as a C
    // string.
    return {};
}

// The text of status `code`: its own entry, else the unknown-code text with the code.
inline std::string statusText(std::int32_t code) {
    // The test for negative codes has to come before the cast, which would turn -1 into a huge
    // index. The result is a copy that the caller owns.
    if (code >= 0 && code <= kLastStatusWithText) return std::string(kStatusTexts[static_cast<std::size_t>(code)]);
    // Large enough for any 32-bit code: 15 characters before the number, at most 11 for
    // -2147483648, the full stop and the terminator make 28.
    char text[64];
    // The literal repeats the wording of kUnknownStatusFormat, so both have to change together.
    // Code 72 gives "Unknown error #72.".
    std::snprintf(text, sizeof text, "Unknown error #%d.", static_cast<int>(code));
    return text;
}

} // namespace vekt
