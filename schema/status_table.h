// The one table of controller status codes: every code that has a name, its description, the
// error class the driver gives it and the class the configurator proposes for a new file.
// Plain constexpr data with no dependency on the driver, so that the configurator can include
// it as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kdx::status {

// Error classes: what an operation on the controller reports to the host.
enum ErrorClass : std::uint16_t { NO_ERROR = 0, TEMP_ERROR = 1, RECOVERY_ERROR = 2 };

// How the driver treats a code.
enum class DriverClass : std::uint8_t {
    NoError,         // NO_ERROR
    Temporary,       // TEMP_ERROR, silently
    Recovery,        // RECOVERY_ERROR (a modem channel is hung up)
    TemporaryLogged, // TEMP_ERROR with the "iStatus==default" line, as every unnamed code
};

struct StatusEntry {
    std::int32_t code;
    std::string_view name;        // the key in the configuration file's section "Errors"
    std::string_view description; // what the configurator shows
    DriverClass driverClass;
    ErrorClass configuratorDefault;
};

inline constexpr std::size_t kStatusEntryCount = 55;

// Ascending code; the order is also the order of the configurator's rows and keys.
inline constexpr std::array<StatusEntry, kStatusEntryCount> kStatusTable{{
    {0, "TMX_OK", "Communications OK (0)", DriverClass::NoError, NO_ERROR},
    {1, "TMX_NAK", "NAK response, command not accepted (1)", DriverClass::Temporary, TEMP_ERROR},
    {3, "TMX_BCCERR", "Invalid BCC or CRC, no other errors (3)", DriverClass::Temporary, TEMP_ERROR},
    {4, "TMX_INVALID", "Invalid response (4)", DriverClass::Temporary, TEMP_ERROR},
    {5, "TMX_R4CONN", "Bad connection between R410 and TMX6 (5)", DriverClass::Recovery, TEMP_ERROR},
    {6, "TMX_NORESP", "No response (6)", DriverClass::Recovery, RECOVERY_ERROR},
    {7, "TMX_NORESP2", "No response after TmxRestart in TmxWrAllocation (7)", DriverClass::TemporaryLogged, TEMP_ERROR},
    {8, "TMX_NODCD", "No Data Carrier Detect (8)", DriverClass::Recovery, TEMP_ERROR},
    {9, "TMX_INUSE", "Port in use in another mode or baud rate (9)", DriverClass::Recovery, TEMP_ERROR},
    {10, "TMX_BADPARM", "Bad parameter (10)", DriverClass::Temporary, TEMP_ERROR},
    {11, "TMX_VERIFERR", "TMX memory write verify error (11)", DriverClass::Temporary, TEMP_ERROR},
    {12, "TMX_OUTOFMEM", "IBM PC out of memory (12)", DriverClass::Recovery, TEMP_ERROR},
    {13, "TMX_WRONGCPU", "Physically connected to wrong CPU on TMX6 (13)", DriverClass::Recovery, TEMP_ERROR},
    {14, "TMX_NOCPU", "CPU not present (14)", DriverClass::Recovery, TEMP_ERROR},
    {15, "TMX_TOFLASH", "TMX to flash failed on W250 (15)", DriverClass::Recovery, TEMP_ERROR},
    {16, "TMX_DIFF", "Files & CPU don't compare, see <f TmxCompare> (16)", DriverClass::Recovery, TEMP_ERROR},
    {17, "TMX_CANTOPEN", "Can't open file (17)", DriverClass::Recovery, TEMP_ERROR},
    {18, "TMX_WRERROR", "Error writing to file (18)", DriverClass::Recovery, TEMP_ERROR},
    {19, "TMX_RDERROR", "Error reading file (19)", DriverClass::Temporary, TEMP_ERROR},
    {20, "TMX_BADFILE", "Invalid TMX file (20)", DriverClass::Recovery, TEMP_ERROR},
    {21, "TMX_CSERROR", "TMX file checksum error (21)", DriverClass::Recovery, TEMP_ERROR},
    {22, "TMX_BADHDR", "Invalid header in TMX (22)", DriverClass::Recovery, TEMP_ERROR},
    {23, "TMX_CODESIZE", "Not enough space in code segment (23)", DriverClass::Recovery, TEMP_ERROR},
    {24, "TMX_TEXTSIZE", "Not enough space in text segment (24)", DriverClass::Recovery, TEMP_ERROR},
    {25, "TMX_EXTSIZE", "Extension memory segment too small (25)", DriverClass::Recovery, TEMP_ERROR},
    {26, "TMX_NOTINIT", "Header not initialised (26)", DriverClass::Recovery, TEMP_ERROR},
    {27, "TMX_EPROM", "Can't write EPROM memory (27)", DriverClass::Temporary, TEMP_ERROR},
    {28, "TMX_CANCEL", "Operation cancelled by user (28)", DriverClass::Temporary, TEMP_ERROR},
    {29, "TMX_NOTDEF", "Block not defined (29)", DriverClass::Temporary, TEMP_ERROR},
    {30, "TMX_RUNNING", "CPU must be in Stop or Halt (30)", DriverClass::Temporary, TEMP_ERROR},
    {31, "TMX_NOTPROG", "CPU not programmed (31)", DriverClass::Temporary, TEMP_ERROR},
    {34, "TMX_NOCHGEXT", "Can't change size of extension memory (34)", DriverClass::Temporary, TEMP_ERROR},
    {35, "TMX_NOTOPEN", "COM port is not open or TMXCONN handle is invalid(35)", DriverClass::Recovery, TEMP_ERROR},
    {36, "TMX_TXERROR", "Write to TMX failed (36)", DriverClass::Temporary, TEMP_ERROR},
    {37, "TMX_COMBUSY", "Port request timeout (37)", DriverClass::Recovery, TEMP_ERROR},
    {40, "TMX_LOCKED", "Port is in use (40)", DriverClass::Recovery, TEMP_ERROR},
    {44, "TMX_BUG", "Fatal internal error (44)", DriverClass::Recovery, TEMP_ERROR},
    {45, "TMX_NOTSUP", "Operation not supported by TMX F/W version (45)", DriverClass::Temporary, TEMP_ERROR},
    {46, "TMX_ALRDYDEF", "Station number already defined (46)", DriverClass::Temporary, TEMP_ERROR},
    {47, "TMX_EXTHDR", "Not enough space for extended header (47)", DriverClass::Temporary, TEMP_ERROR},
    {48, "TMX_BADPWRD", "Invalid password (48)", DriverClass::Temporary, TEMP_ERROR},
    {49, "TMX_EXTHDRCS", "Extended header checksum error (49)", DriverClass::Temporary, TEMP_ERROR},
    {50, "TMX_WRONGSTN", "Download to wrong Olan station ($STN) (50)", DriverClass::Temporary, TEMP_ERROR},
    {51, "TMX_WRONGFW", "Download to TMX with wrong firmware ($TMXVER) (51)", DriverClass::Temporary, TEMP_ERROR},
    {52, "TMX_NOPARITY", "Olan Parity mode is not supported for this COM port (52)", DriverClass::Recovery, TEMP_ERROR},
    {54, "TMX_NORTSCTS", "RTS/CTS mode is not supported for this COM port (54)", DriverClass::Recovery, TEMP_ERROR},
    {56, "TMX_SQLERR", "(DOVO) Error in Sql Statement (56)", DriverClass::Temporary, TEMP_ERROR},
    {63, "TMX_INTDATA", "Internal data invalid (63)", DriverClass::Recovery, TEMP_ERROR},
    {64, "TMX_EXCEPTION", "Exception raised inside the communication library (64)", DriverClass::Recovery, TEMP_ERROR},
    {65, "TMX_ASKPWRD", "Ask for password (65)", DriverClass::Temporary, TEMP_ERROR},
    {67, "TMX_NOTIMEOUT", "Timeout is not supported for this COM port (67)", DriverClass::Recovery, TEMP_ERROR},
    {68, "TMX_NODRIVER", "Driver not available (68)", DriverClass::Recovery, TEMP_ERROR},
    {69, "TMX_DOVO_E", "(DOVO) Received a DOVO CMD_E response (69)", DriverClass::TemporaryLogged, TEMP_ERROR},
    {70, "TMX_DOVO_A", "(DOVO) Received a DOVO CMD_A response (70)", DriverClass::TemporaryLogged, TEMP_ERROR},
    {71, "TMX_FDL_SAP", "Cannot Activate SAP", DriverClass::TemporaryLogged, TEMP_ERROR},
}};

// The row of a code; nothing for a code without a name.
constexpr std::optional<StatusEntry> findStatus(std::int32_t code) {
    for (const StatusEntry &entry : kStatusTable) {
        if (entry.code == code) {
            return entry;
        }
    }
    return std::nullopt;
}

// The driver's treatment of any code: unnamed codes (negative ones, gaps, above 71) are
// treated like the rows logged as default.
constexpr DriverClass driverClassOf(std::int32_t code) {
    const std::optional<StatusEntry> entry = findStatus(code);
    return entry ? entry->driverClass : DriverClass::TemporaryLogged;
}

constexpr ErrorClass errorClassOf(DriverClass driverClass) {
    switch (driverClass) {
    case DriverClass::NoError: return NO_ERROR;
    case DriverClass::Recovery: return RECOVERY_ERROR;
    case DriverClass::Temporary:
    case DriverClass::TemporaryLogged: break;
    }
    return TEMP_ERROR;
}

namespace detail {
constexpr bool tableIsAscending() {
    for (std::size_t i = 1; i < kStatusTable.size(); ++i) {
        if (kStatusTable[i - 1].code >= kStatusTable[i].code) {
            return false;
        }
    }
    return true;
}
} // namespace detail
static_assert(detail::tableIsAscending(), "status rows are in ascending code order, each code once");
static_assert(kStatusTable.front().code == 0 && kStatusTable.back().code == 71);

} // namespace kdx::status
