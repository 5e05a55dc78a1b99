/* Control interface of the host kernel stand-in (library TVXKRN.dll).
 *
 * The host program and the tests use these functions to set up what a real host kernel would
 * hold (clients, gates), to look at what the plug-in did through the kernel contract (flags,
 * values, log lines, calls) and to provoke faults. Every function may be called from any
 * thread; the kernel keeps its state behind one lock.
 *
 * Results of the contract functions (tvxkrn.h), besides TVX_OK, TVX_NOT_FOUND, TVX_NO_GATE:
 *   TVXSIM_BAD_ARGUMENT   a null pointer where an output or text is needed, a millisecond
 *                         count above 999
 *   TVXSIM_UNKNOWN_CLIENT the client id is not registered (every function taking a client id)
 *   TVXSIM_NO_CLIENT_ROOM TvxMkClient: all 255 client ids are taken
 *   TVXSIM_NO_MESSAGE     TvxWaitMsg: the time-out passed with no message for the client
 *   TVX_NO_GATE           any function taking a gate id: no gate under this id (a hole, or an
 *                         id at or beyond the gate count)
 *
 * Conversions of TvxCook by the gate's host data type, raw being the 32-bit raw value:
 *   0, 2  unsigned 16-bit: raw >> 16
 *   1     signed 16-bit: (int16_t)(raw >> 16)
 *   3     float: the bits of raw as an IEEE single
 *   4     signed 32-bit: (int32_t)raw
 *   5     unsigned 32-bit: raw
 *   6     digital: 1 when raw >> 16 is not zero, else 0
 * The driver places 16-bit values in bytes 2-3 of the raw word, hence the upper half.
 */
#ifndef TVXSIM_H
#define TVXSIM_H

#include <stddef.h>
#include <stdint.h>

#include "tvxkrn.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TVXKRN_BUILDING)
#define TVXSIM_API KDX_EXPORT
#else
#define TVXSIM_API KDX_IMPORT
#endif

enum { TVXSIM_BAD_ARGUMENT = 2, TVXSIM_UNKNOWN_CLIENT = 3, TVXSIM_NO_CLIENT_ROOM = 4, TVXSIM_NO_MESSAGE = 6 };

enum { TVXSIM_FIRST_CLIENT = 1, TVXSIM_LAST_CLIENT = 255 };

/* The highest host data type a gate may have (0..6, see the table above). */
enum { TVXSIM_LAST_DATA_TYPE = 6 };

/* How many values a gate's history and the log keep; older entries are dropped first. */
enum { TVXSIM_HISTORY_LIMIT = 10000, TVXSIM_LOG_LIMIT = 100000 };

/* The 24 bytes TvxWaitMsg fills when it hands a message over. */
typedef struct TvxSimMessage {
    uint32_t code;        /* TVXSIM_MESSAGE_SHUTDOWN */
    uint32_t clientId;    /* the client it was posted to */
    uint32_t sequence;    /* counts the messages posted since the last reset, from 1 */
    uint8_t reserved[12]; /* zero */
} TvxSimMessage;

enum { TVXSIM_MESSAGE_SHUTDOWN = 1 };

/* One stored value of a gate. */
typedef struct TvxSimValue {
    double value;
    int64_t unixSeconds;
    uint16_t milliseconds;
    uint32_t mode;      /* the third argument of TvxPutGateVal (the driver passes 2) */
    int32_t stampedNow; /* 1 when the caller gave time 0 and the kernel took the clock's time */
} TvxSimValue;

/* Back to the state at load: no clients (waiters return TVXSIM_UNKNOWN_CLIENT), no gates, an
 * empty log, no log file, no echo, no callback, no injected failures, call counts 0, version
 * 830 with its default text, the system clock. */
TVXSIM_API void TvxSimReset(void);

/* ---- gates ---- */

/* Appends a gate and returns its id, or -1 when name or address is null or the data type is
 * above TVXSIM_LAST_DATA_TYPE. Kind 1 is a gate of a peripheral driver; driverIndex is the
 * driver number - 1. Texts are kept whole; TvxGetGateDef cuts them to its fields. The new gate
 * has flag 0 and no value. */
TVXSIM_API int32_t TvxSimDefineGate(const char *name, uint8_t kind, int32_t driverIndex, const char *address,
                                    uint8_t dataType);
/* Appends an id without a gate (TvxGetGateDef answers TVX_NO_GATE) and returns it. */
TVXSIM_API int32_t TvxSimDefineHole(void);
/* The number of ids, holes included. */
TVXSIM_API uint32_t TvxSimGateCount(void);
/* The gate's flag: 0 and *flag filled, or TVX_NO_GATE (also for a null flag pointer). */
TVXSIM_API uint16_t TvxSimGetGateFlag(uint32_t gateId, uint32_t *flag);
TVXSIM_API uint16_t TvxSimSetGateFlag(uint32_t gateId, uint32_t flag);
/* How many times TvxSetGateFlag succeeded on the gate; -1 for no gate. */
TVXSIM_API int32_t TvxSimGateFlagSetCount(uint32_t gateId);
/* The current value: 1 and *value filled, 0 when the gate has no value yet, -1 for no gate or
 * a null pointer. */
TVXSIM_API int32_t TvxSimGetGateValue(uint32_t gateId, TvxSimValue *value);
/* The number of values stored in the gate (at most TVXSIM_HISTORY_LIMIT, oldest first); -1 for
 * no gate. */
TVXSIM_API int32_t TvxSimGateHistoryCount(uint32_t gateId);
/* Entry `index` of the history (0 = oldest kept): 0 and *value filled, else non-zero. */
TVXSIM_API uint16_t TvxSimGateHistoryEntry(uint32_t gateId, uint32_t index, TvxSimValue *value);
/* The gate's id by name (exact, case-sensitive), or -1. */
TVXSIM_API int32_t TvxSimFindGate(const char *name);

/* ---- clients and messages ---- */

TVXSIM_API uint32_t TvxSimClientCount(void);
TVXSIM_API int32_t TvxSimClientExists(uint8_t clientId);
/* Copies the client's name (cut to size - 1 characters, zero-terminated) and returns its full
 * length; -1 for an unknown client. A null buffer or size 0 only measures. */
TVXSIM_API int32_t TvxSimClientName(uint8_t clientId, char *buffer, size_t size);
/* The id of the lowest client of that name (exact), or 0. */
TVXSIM_API uint8_t TvxSimFindClient(const char *name);
/* Queues a shutdown message for the client and wakes its waiters: 0, or TVXSIM_UNKNOWN_CLIENT. */
TVXSIM_API uint16_t TvxSimPostShutdown(uint8_t clientId);
/* Posts a shutdown message to every client; returns how many received one. */
TVXSIM_API uint32_t TvxSimPostShutdownAll(void);
/* Messages queued and not yet taken by TvxWaitMsg; -1 for an unknown client. */
TVXSIM_API int32_t TvxSimPendingMessages(uint8_t clientId);
/* Threads inside TvxWaitMsg for the client right now; -1 for an unknown client. Lets a test
 * see that a thread has reached its wait. */
TVXSIM_API int32_t TvxSimWaitingThreads(uint8_t clientId);

/* ---- log ---- */

/* Receives every line after it is stored, on the thread that logged it. Calls are serialised;
 * when TvxSimSetLogCallback returns, the previous callback is no longer running (unless the
 * call is made from inside that callback). A callback may log. */
typedef void (*TvxSimLogCallback)(void *context, int32_t level, const char *text);

/* The kernel's own `err`, for callers that must not pick up the C library's function. */
TVXSIM_API TvxErrFunction TvxSimErrFunction(void);
/* Logs a text as it stands (no formatting), as err(level, "%s", text) does. */
TVXSIM_API void TvxSimLog(int32_t level, const char *text);
/* Lines kept in memory (at most TVXSIM_LOG_LIMIT, oldest first). */
TVXSIM_API uint32_t TvxSimLogCount(void);
/* Line `index`: fills *level (when not null) and buffer (cut to size - 1 characters,
 * zero-terminated) and returns the text's full length; -1 for an index beyond the end. */
TVXSIM_API int32_t TvxSimLogLine(uint32_t index, int32_t *level, char *buffer, size_t size);
TVXSIM_API void TvxSimClearLog(void);
/* Also appends every line as "[level] text\n" to the file (created or appended to); NULL stops.
 * 0, or non-zero when the file cannot be opened (then no file is written). */
TVXSIM_API uint16_t TvxSimSetLogFile(const char *path);
/* Non-zero: also writes every line as "[level] text\n" to stderr. Off by default. */
TVXSIM_API void TvxSimSetLogEcho(int32_t toStderr);
TVXSIM_API void TvxSimSetLogCallback(TvxSimLogCallback callback, void *context);

/* ---- faults, counts, version, clock ---- */

/* Makes the next `count` calls of the named contract function ("TvxMkClient", ...,
 * "TvxPutGateVal"; `err` has no result) answer `result` without doing anything else. A count
 * below 0 means every call until cleared; count 0 clears the function's injections. Result 0 is
 * refused. Returns 0, or TVXSIM_BAD_ARGUMENT for an unknown name or result 0. */
TVXSIM_API uint16_t TvxSimFailNext(const char *functionName, uint16_t result, int32_t count);
/* The same, only for calls that name this gate id ("TvxGetGateDef", "TvxSetGateFlag",
 * "TvxCook", "TvxPutGateVal"). Per-gate injections are consulted before general ones. */
TVXSIM_API uint16_t TvxSimFailGate(const char *functionName, uint32_t gateId, uint16_t result, int32_t count);
/* Calls of the named function (contract functions and "err") since the last reset, failed ones
 * included; -1 for an unknown name. */
TVXSIM_API int64_t TvxSimCallCount(const char *functionName);
/* The version TvxGetTvxkrnVer reports, and its text (NULL: "TVXKRN stand-in <version>"). */
TVXSIM_API void TvxSimSetVersion(uint16_t version, const char *text);
/* Makes "now" (TvxPutGateVal with time 0) this fixed time in Unix milliseconds. */
TVXSIM_API void TvxSimSetNow(int64_t unixMilliseconds);
TVXSIM_API void TvxSimUseSystemClock(void);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
static_assert(sizeof(TvxSimMessage) == 24, "TvxWaitMsg fills 24 bytes");
#else
_Static_assert(sizeof(TvxSimMessage) == 24, "TvxWaitMsg fills 24 bytes");
#endif

#endif /* TVXSIM_H */
