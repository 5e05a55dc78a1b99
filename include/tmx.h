/* Communication library contract (VektDll.Dll, VektUsr.Dll). Every function returns a controller
 * status code (0 = success) unless noted. Callers look the functions up by name. */
#ifndef TMX_H
#define TMX_H

#include <stddef.h>
#include <stdint.h>

#include "kdx_export.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TMX_BUILDING) && defined(TMX_EXPORTS_LISTED)
/* The library's build names its exports in a list of its own (a test variant leaves one out). */
#define TMX_API
#elif defined(TMX_BUILDING)
#define TMX_API KDX_EXPORT
#else
#define TMX_API KDX_IMPORT
#endif

/* The contract's calling convention (it names none: the C default). */
#define TMX_CALL KDX_CDECL

/* A plain number rather than a pointer; TmxConnectChannel writes it through its first parameter
   and the other channel calls take it by value. */
typedef uint32_t TmxHandle;

typedef struct ClockRecord {
    /* week and dayInWeek come before year, which differs from both struct tm and the Windows
       SYSTEMTIME, so convert field by field and not by copying the bytes. */
    uint16_t week, dayInWeek, year, month, day, hour, minute, second;
} ClockRecord;

/* The library's 512-byte channel setup block. Bytes without a named field belong to the
 * library and are kept as they are by every writer. */
typedef struct TmxChannelSetup {
    /* Fields sit at fixed byte offsets with no padding in between: port and device fill the first
       four bytes, so that the 32-bit pguMode lands on 4. */
    uint16_t port;            /*   0 "Port" */
    int16_t device;           /*   2 "Device" */
    int32_t pguMode;          /*   4 */
    int32_t olanMode;         /*   8 */
    int32_t protocol;         /*  12 */
    int32_t baudRate;         /*  16 */
    int32_t tsDelay;          /*  20 */
    int32_t tnDelay;          /*  24 */
    int32_t timeout;          /*  28 */
    int32_t breakLen;         /*  32 */
    int32_t uartFifoLen;      /*  36 */
    int32_t dontClose;        /*  40 */
    int32_t openFlag;         /*  44 cleared after every configuration read */
    int32_t connected;        /*  48 1 while the driver holds the channel connected */
    int32_t channelType;      /*  52 */
    char channel[64];         /*  56 */
    char section[64];         /* 120 */
    int32_t modeToTry;        /* 184 */
    int32_t cpu;              /* 188 */
    int32_t autoStation;      /* 192 */
    int32_t retry;            /* 196 */
    char deviceName[64];      /* 200 */
    int32_t useModem;         /* 264 */
    int32_t autoAnswer;       /* 268 */
    char phoneNumber[64];     /* 272 */
    int32_t countryCode;      /* 336 */
    int32_t areaCode;         /* 340 */
    char location[64];        /* 344 */
    int32_t useDialing;       /* 408 */
    int32_t dialRetry;        /* 412 */
    int32_t dovo;             /* 416 */
    int32_t reserved420;      /* 420 */
    uint16_t olanStation;     /* 424 "OlanStation" and "Station" */
    uint16_t fdlStation;      /* 426 */
    uint16_t tcpPort;         /* 428 */
    /* Two bytes that bring ipAddress to 432, a multiple of four; without them the compiler would
       put unnamed padding in the same place. */
    uint16_t reserved430;     /* 430 */
    /* Numbers 1, 2, 3, 4 give 0x01020304. A little-endian machine stores that as 04 03 02 01, the
       reverse of network byte order, so it must be converted before it goes into a socket address. */
    uint32_t ipAddress;       /* 432 first number in the most significant byte */
    int16_t srcSap;           /* 436 */
    int16_t dstSap;           /* 438 */
    int16_t bDstSap;          /* 440 */
    /* Fills the block up to 442 + 70 = 512. A new named field has to take its bytes from here, or
       the size check below fails. */
    uint8_t libraryOwned[70]; /* 442-511 */
} TmxChannelSetup;

/* Port codes ("Port"). */
enum {
    /* Values of TmxChannelSetup.port. A block filled with zeros therefore selects TMX_COM. */
    TMX_COM = 0,
    TMX_TAPI = 1,
    TMX_RAS = 2,
    TMX_PC104 = 3,
    TMX_DOVO = 4,
    TMX_SOCKET = 5,
    TMX_OLAN_USB = 6,
    TMX_PROFI_OLAN = 7
};

/* Connect modes. */
enum { TMX_CONNECT_ON_DEMAND = 0, TMX_CONNECT_MODEM_DIAL = 2 };

/* Status codes the suite refers to by name. */
enum {
    /* Only some of the codes have names and they are not in numeric order (57 follows 64), so code
       that handles a status needs a branch for other values. */
    TMX_OK = 0,
    TMX_NAK = 1,
    TMX_NORESP = 6,
    TMX_NODCD = 8,
    TMX_BADPARM = 10,
    TMX_NOTDEF = 29,
    TMX_NOCONNECT = 33,
    TMX_NOTOPEN = 35,
    TMX_BUG = 44,
    TMX_EXCEPTION = 64,
    TMX_TCPCONNECT = 57
};

TMX_API const char *TMX_CALL TmxMessage(int32_t status);
TMX_API int32_t TMX_CALL TmxDllVersion(void);
TMX_API int32_t TMX_CALL TmxDrvVersion(void);
TMX_API int32_t TMX_CALL TmxInitInterface(void);
TMX_API int32_t TMX_CALL TmxExitInterface(void);
TMX_API int32_t TMX_CALL TmxComUnloadDrv(int32_t one);
TMX_API int32_t TMX_CALL TmxGetChannelSetup(const char *channelName, TmxChannelSetup *setup);
/* mode is one of the connect modes above. setup is not const, so its contents may differ after the
   call. */
TMX_API int32_t TMX_CALL TmxConnectChannel(TmxHandle *handle, TmxChannelSetup *setup, int32_t mode, int32_t zero);
TMX_API int32_t TMX_CALL TmxDisconnectChannel(TmxHandle handle, int32_t zero1, int32_t zero2);
/* values must have room for count elements, as no separate buffer size is passed. first and count
   are 16-bit, so a larger argument is cut to its low 16 bits: 65537 becomes 1. */
TMX_API int32_t TMX_CALL TmxRdRTC(TmxHandle handle, char letter, uint16_t first, uint16_t count, int32_t *values);
TMX_API int32_t TMX_CALL TmxWrRTC(TmxHandle handle, char letter, uint16_t first, uint16_t count, const int32_t *values);
TMX_API int32_t TMX_CALL TmxRdIOF(TmxHandle handle, char letter, uint16_t first, uint16_t count, char *text);
TMX_API int32_t TMX_CALL TmxWrOF(TmxHandle handle, char letter, uint16_t first, uint16_t count, const char *text);
TMX_API int32_t TMX_CALL TmxRdClock(TmxHandle handle, ClockRecord *clock);
TMX_API int32_t TMX_CALL TmxWrClock(TmxHandle handle, const ClockRecord *clock);
TMX_API int32_t TMX_CALL TmxRdDispReg(TmxHandle handle, int32_t *value);
TMX_API int32_t TMX_CALL TmxRdStatus(TmxHandle handle, int32_t cpu, uint32_t *status);
/* count is a pointer here and a plain value in TmxWrDBItem: the read can report a number back
   through it, so pass a variable that may change. */
TMX_API int32_t TMX_CALL TmxRdDBItem(TmxHandle handle, int32_t block, uint32_t first, uint32_t *count, uint32_t *items);
TMX_API int32_t TMX_CALL TmxWrDBItem(TmxHandle handle, int32_t block, uint32_t first, uint32_t count,
                                     const uint32_t *items);
/* ffp is a bit pattern carried in an integer. A cast to float would convert the integer's value
   instead, so go through this call. The result is the number itself, which leaves no room for a
   status. */
TMX_API float TMX_CALL TmxFFPToIEEE(uint32_t ffp);
/* The converted number is the return value, so the outcome comes back through resultCode instead. */
TMX_API uint32_t TMX_CALL TmxAToFFP(const char *text, int32_t *resultCode);
TMX_API int32_t TMX_CALL TmxFFPToA(uint32_t ffp, char *text /* at least 32 bytes */);
/* Exported by a different library than the calls above, so it must be looked up there. The window
   is a void pointer, which keeps window-system headers out of this contract. */
TMX_API int32_t TMX_CALL TmxConnectionDialog(void *parentWindow, TmxChannelSetup *setup); /* VektUsr.Dll */

/* Function types, for binding by name. */
typedef const char *(TMX_CALL *TmxMessageFunction)(int32_t);
typedef int32_t(TMX_CALL *TmxVersionFunction)(void);
typedef int32_t(TMX_CALL *TmxInitInterfaceFunction)(void);
typedef int32_t(TMX_CALL *TmxExitInterfaceFunction)(void);
typedef int32_t(TMX_CALL *TmxComUnloadDrvFunction)(int32_t);
typedef int32_t(TMX_CALL *TmxGetChannelSetupFunction)(const char *, TmxChannelSetup *);
/* These types must be kept equal to the declarations above by hand: a lookup by name returns an
   untyped address, so a wrong parameter list still compiles but passes garbage. */
typedef int32_t(TMX_CALL *TmxConnectChannelFunction)(TmxHandle *, TmxChannelSetup *, int32_t, int32_t);
typedef int32_t(TMX_CALL *TmxDisconnectChannelFunction)(TmxHandle, int32_t, int32_t);
typedef int32_t(TMX_CALL *TmxRdRTCFunction)(TmxHandle, char, uint16_t, uint16_t, int32_t *);
typedef int32_t(TMX_CALL *TmxWrRTCFunction)(TmxHandle, char, uint16_t, uint16_t, const int32_t *);
typedef int32_t(TMX_CALL *TmxRdIOFFunction)(TmxHandle, char, uint16_t, uint16_t, char *);
typedef int32_t(TMX_CALL *TmxWrOFFunction)(TmxHandle, char, uint16_t, uint16_t, const char *);
typedef int32_t(TMX_CALL *TmxRdClockFunction)(TmxHandle, ClockRecord *);
typedef int32_t(TMX_CALL *TmxWrClockFunction)(TmxHandle, const ClockRecord *);
typedef int32_t(TMX_CALL *TmxRdDispRegFunction)(TmxHandle, int32_t *);
typedef int32_t(TMX_CALL *TmxRdStatusFunction)(TmxHandle, int32_t, uint32_t *);
typedef int32_t(TMX_CALL *TmxRdDBItemFunction)(TmxHandle, int32_t, uint32_t, uint32_t *, uint32_t *);
typedef int32_t(TMX_CALL *TmxWrDBItemFunction)(TmxHandle, int32_t, uint32_t, uint32_t, const uint32_t *);
typedef float(TMX_CALL *TmxFFPToIEEEFunction)(uint32_t);
typedef uint32_t(TMX_CALL *TmxAToFFPFunction)(const char *, int32_t *);
typedef int32_t(TMX_CALL *TmxFFPToAFunction)(uint32_t, char *);
typedef int32_t(TMX_CALL *TmxConnectionDialogFunction)(void *, TmxChannelSetup *);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define TMX_STATIC_ASSERT static_assert
#else
#define TMX_STATIC_ASSERT _Static_assert
#endif
TMX_STATIC_ASSERT(sizeof(ClockRecord) == 16, "ClockRecord is eight 16-bit fields");
TMX_STATIC_ASSERT(sizeof(TmxChannelSetup) == 512, "TmxChannelSetup is 512 bytes");
/* The field name is turned into text and joined to the literal before it, so a failing
   TMX_SETUP_AT(port, 0) reports TmxChannelSetup.port. */
#define TMX_SETUP_AT(field, offset)                                                                                    \
    TMX_STATIC_ASSERT(offsetof(TmxChannelSetup, field) == (offset), "TmxChannelSetup." #field)
TMX_SETUP_AT(port, 0);
TMX_SETUP_AT(device, 2);
TMX_SETUP_AT(pguMode, 4);
TMX_SETUP_AT(olanMode, 8);
TMX_SETUP_AT(protocol, 12);
TMX_SETUP_AT(baudRate, 16);
TMX_SETUP_AT(tsDelay, 20);
TMX_SETUP_AT(tnDelay, 24);
TMX_SETUP_AT(timeout, 28);
TMX_SETUP_AT(breakLen, 32);
TMX_SETUP_AT(uartFifoLen, 36);
TMX_SETUP_AT(dontClose, 40);
TMX_SETUP_AT(openFlag, 44);
TMX_SETUP_AT(connected, 48);
TMX_SETUP_AT(channelType, 52);
TMX_SETUP_AT(channel, 56);
TMX_SETUP_AT(section, 120);
TMX_SETUP_AT(modeToTry, 184);
TMX_SETUP_AT(cpu, 188);
TMX_SETUP_AT(autoStation, 192);
TMX_SETUP_AT(retry, 196);
TMX_SETUP_AT(deviceName, 200);
TMX_SETUP_AT(useModem, 264);
TMX_SETUP_AT(autoAnswer, 268);
TMX_SETUP_AT(phoneNumber, 272);
TMX_SETUP_AT(countryCode, 336);
TMX_SETUP_AT(areaCode, 340);
TMX_SETUP_AT(location, 344);
TMX_SETUP_AT(useDialing, 408);
TMX_SETUP_AT(dialRetry, 412);
TMX_SETUP_AT(dovo, 416);
TMX_SETUP_AT(reserved420, 420);
TMX_SETUP_AT(olanStation, 424);
TMX_SETUP_AT(fdlStation, 426);
TMX_SETUP_AT(tcpPort, 428);
/* Also covers reserved430, which has no check of its own: 428 + 2 + 2 = 432. */
TMX_SETUP_AT(ipAddress, 432);
TMX_SETUP_AT(srcSap, 436);
TMX_SETUP_AT(dstSap, 438);
TMX_SETUP_AT(bDstSap, 440);
TMX_SETUP_AT(libraryOwned, 442);
#undef TMX_SETUP_AT

#endif /* TMX_H */
