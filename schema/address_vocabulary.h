// The words and numbers of the tag address grammar, written once: resource letters, the
// sub-letters of clock, time-stamp and modem tags, the modem command words, the limits of every
// number an address carries (with and without long addressing), the block sizes and how a
// TagAddress's `kind` holds a letter and its sub-letter. Plain constexpr data with no
// dependency on the driver, for the parser, the block check, block read and write, the modem
// command tags, the address browser, kdxhost, the fuzz targets and the tests alike.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kdx::address {

// ---- letters --------------------------------------------------------------------------------

// The resources that an address names by a letter and a number.
inline constexpr std::string_view kPlainLetters = "IOFRECTDZKSB";
inline constexpr char kSpecialLetter = 'X'; // clock sync and time-stamp tags
inline constexpr char kModemLetter = 'M';   // modem command tags
// Every letter a parsed address's kind can start with.
inline constexpr std::string_view kResourceLetters = "IOFRECTDZKSBXM";
static_assert(kResourceLetters.substr(0, kPlainLetters.size()) == kPlainLetters &&
              kResourceLetters[kPlainLetters.size()] == kSpecialLetter && kResourceLetters.back() == kModemLetter);

// Sub-letters of the X tags.
inline constexpr char kClockSyncSub = 'C';       // "XCLOCK"
inline constexpr char kTimeStampReadSub = 'R';   // "XR" and the data block
inline constexpr char kTimeStampStatusSub = 'S'; // "XS" and the data block
inline constexpr std::string_view kClockSyncWord = "XCLOCK";

// The modem command words, each with its tag's sub-letter.
struct ModemWord {
    std::string_view text;
    char subLetter;
};
inline constexpr ModemWord kConnect{"CONNECT", 'C'};
inline constexpr ModemWord kSample{"SAMPLE", 'S'};
inline constexpr ModemWord kDisconnect{"DISCONNECT", 'D'};
inline constexpr ModemWord kCallReason{"CALLREASON", 'R'};
inline constexpr ModemWord kStatus{"STATUS", 'V'};
inline constexpr ModemWord kAckFlag{"ACKFLAG", 'A'};
// The words compared whole, in the order the parser compares them.
inline constexpr std::array<ModemWord, 6> kModemWords{kConnect, kSample, kDisconnect, kCallReason, kStatus, kAckFlag};
// Followed by a time-stamp buffer's number (as many digits as an element address).
inline constexpr ModemWord kTimeStamp{"TIMESTAMP", 'T'};

// ---- numbers --------------------------------------------------------------------------------

inline constexpr int kChannelDigits = 3; // or one reference character in single-reference mode
// Digits of an element address, of a data block and of a time-stamp buffer's number.
constexpr int addressDigits(bool longAddressing) { return longAddressing ? 5 : 4; }
inline constexpr int kOffsetDigits = 5; // a data block's dword offset
inline constexpr int kBitDigits = 2;    // a bit number at the end

inline constexpr std::uint32_t kLastBit = 31;
inline constexpr std::uint32_t kLastClockField = 7; // K: week number ... second
inline constexpr std::uint32_t kLastCpu = 6;        // S
inline constexpr std::uint32_t kLastTimeStampBuffer = 8191;
// Data blocks up to this one are small, with fewer offsets.
inline constexpr std::uint32_t kLastSmallBlock = 3999;
inline constexpr std::uint32_t kSmallBlockLastOffset = 383;
inline constexpr std::uint32_t kLargeBlockLastOffset = 16384;

// Status tags carry this channel; their real channel is named by the address text.
inline constexpr std::int32_t kStatusTagChannel = 257;

// The largest blocks by resource; blockSize compares signed, so zero and negative sizes pass.
inline constexpr std::int32_t kDataBlockLimit = 16384; // B
inline constexpr std::int32_t kWordBlockLimit = 32;    // C, T, R, E, Z
inline constexpr std::int32_t kBitBlockLimit = 128;    // I, O, F
inline constexpr std::int32_t kClockBlockLimit = 8;    // K

// ---- the kind of a TagAddress ---------------------------------------------------------------

// Low byte the letter, second byte the sub-letter (none for the plain resources).
constexpr std::int32_t kindOf(char letter, char subLetter = '\0') {
    return static_cast<unsigned char>(letter) + static_cast<unsigned char>(subLetter) * 256;
}
constexpr char letterOf(std::int32_t kind) { return static_cast<char>(kind & 0xFF); }
constexpr char subLetterOf(std::int32_t kind) { return static_cast<char>(kind >> 8 & 0xFF); }
// The letter and sub-letter together: a plain resource's kind is its letter alone.
constexpr std::int32_t wholeKindOf(std::int32_t kind) { return kind & 0xFFFF; }

} // namespace kdx::address
