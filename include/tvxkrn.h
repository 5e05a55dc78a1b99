/* Host kernel contract (library TVXKRN.dll). The plug-in binds these by name at run time;
 * `err` must never be taken from the C library, which has a function of that name. */
#ifndef TVXKRN_H
#define TVXKRN_H

#include <stddef.h>
#include <stdint.h>

#include "kdx_export.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TVXKRN_BUILDING)
#define TVXKRN_API KDX_EXPORT
#else
#define TVXKRN_API KDX_IMPORT
#endif

/* The contract's calling convention (it names none: the C default). */
#define TVXKRN_CALL KDX_CDECL

typedef struct GateDefinition {
    char name[164];
    uint8_t kind; /* 1: a gate of a peripheral driver */
    uint8_t pad[3];
    int32_t driverIndex; /* driver number - 1 */
    char address[156];
} GateDefinition;

/* Result codes the driver relies on. */
enum {
    TVX_OK = 0,
    TVX_NOT_FOUND = 5, /* TvxGetGateIdByAddressStr: no such address */
    TVX_NO_GATE = 48   /* TvxGetGateDef: no gate under this id */
};

/* Gate sampling flags switched by the driver. */
enum { TVX_FLAG_SAMPLE_ALWAYS = 4, TVX_FLAG_SAMPLE_IN_MONITOR = 8, TVX_FLAG_NO_SAMPLE = 16 };

TVXKRN_API void TVXKRN_CALL err(int32_t level, const char *format, ...) KDX_PRINTF_FORMAT(2, 3);
TVXKRN_API uint16_t TVXKRN_CALL TvxMkClient(const char *name, int32_t one, int32_t zero, uint8_t *clientId);
TVXKRN_API uint16_t TVXKRN_CALL TvxRmClient(uint8_t clientId);
TVXKRN_API uint16_t TVXKRN_CALL TvxWaitMsg(uint8_t clientId, void *message /* 24 bytes */, uint32_t timeoutMs);
TVXKRN_API uint16_t TVXKRN_CALL TvxGetTvxkrnVer(uint8_t clientId, uint16_t *version, char *text /* 100 */);
TVXKRN_API uint16_t TVXKRN_CALL TvxGetGateCount(uint8_t clientId, uint32_t *count, uint32_t *, uint32_t *, uint32_t *);
TVXKRN_API uint16_t TVXKRN_CALL TvxGetGateDef(uint8_t clientId, uint32_t gateId, GateDefinition *definition);
TVXKRN_API uint16_t TVXKRN_CALL TvxSetGateFlag(uint8_t clientId, uint32_t gateId, uint32_t flag, uint32_t zero);
TVXKRN_API uint16_t TVXKRN_CALL TvxGetGateIdByAddressStr(uint8_t clientId, uint8_t driverNumber, const char *address,
                                                         uint32_t *gateId);
TVXKRN_API uint16_t TVXKRN_CALL TvxCook(uint8_t clientId, uint32_t gateId, uint32_t raw, double *value);
TVXKRN_API uint16_t TVXKRN_CALL TvxPutGateVal(uint8_t clientId, uint32_t gateId, uint32_t two, double value,
                                              int64_t unixSeconds, uint16_t milliseconds);

/* Function types, for binding by name. */
typedef void(TVXKRN_CALL *TvxErrFunction)(int32_t, const char *, ...);
typedef uint16_t(TVXKRN_CALL *TvxMkClientFunction)(const char *, int32_t, int32_t, uint8_t *);
typedef uint16_t(TVXKRN_CALL *TvxRmClientFunction)(uint8_t);
typedef uint16_t(TVXKRN_CALL *TvxWaitMsgFunction)(uint8_t, void *, uint32_t);
typedef uint16_t(TVXKRN_CALL *TvxGetTvxkrnVerFunction)(uint8_t, uint16_t *, char *);
typedef uint16_t(TVXKRN_CALL *TvxGetGateCountFunction)(uint8_t, uint32_t *, uint32_t *, uint32_t *, uint32_t *);
typedef uint16_t(TVXKRN_CALL *TvxGetGateDefFunction)(uint8_t, uint32_t, GateDefinition *);
typedef uint16_t(TVXKRN_CALL *TvxSetGateFlagFunction)(uint8_t, uint32_t, uint32_t, uint32_t);
typedef uint16_t(TVXKRN_CALL *TvxGetGateIdByAddressStrFunction)(uint8_t, uint8_t, const char *, uint32_t *);
typedef uint16_t(TVXKRN_CALL *TvxCookFunction)(uint8_t, uint32_t, uint32_t, double *);
typedef uint16_t(TVXKRN_CALL *TvxPutGateValFunction)(uint8_t, uint32_t, uint32_t, double, int64_t, uint16_t);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define TVXKRN_STATIC_ASSERT static_assert
#else
#define TVXKRN_STATIC_ASSERT _Static_assert
#endif
TVXKRN_STATIC_ASSERT(offsetof(GateDefinition, kind) == 164, "GateDefinition.kind");
TVXKRN_STATIC_ASSERT(offsetof(GateDefinition, driverIndex) == 168, "GateDefinition.driverIndex");
TVXKRN_STATIC_ASSERT(offsetof(GateDefinition, address) == 172, "GateDefinition.address");
TVXKRN_STATIC_ASSERT(sizeof(GateDefinition) == 328, "GateDefinition is 328 bytes");

#endif /* TVXKRN_H */
