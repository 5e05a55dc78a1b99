/* Host <-> plug-in contract: the records the host passes to KdxMain.
 * Plain C records; on 32-bit targets every offset is the host's documented one. */
#ifndef KDX_H
#define KDX_H

#include <stdint.h>

#include "kdx_export.h"

#ifdef __cplusplus
extern "C" {
#endif

struct CTvxDrv; /* the driver object: host memory, never constructed by the host */

/* All five fields are 32-bit integers, so the layout is the same for any pointer size.
   KdxAddressRecord and KdxBlockRecord hold it by value: a new field here would grow both records
   and move what follows the tag in KdxBlockRecord. */
typedef struct TagAddress {
    int32_t channel;    /* 0-255; 257 for a CPU status tag */
    /* Letter 'A' with sub-letter 'B' is 0x42 * 256 + 0x41 = 0x4241. */
    int32_t kind;       /* low byte: resource letter; second byte: sub-letter */
    /* Block 5 at dword offset 12 is 5 * 65536 + 12 = 327692; dividing by 65536 gives the block
       back and the remainder the offset, as long as the offset stays below 65536. */
    int32_t address;    /* element number, or block * 65536 + dword offset */
    int32_t bitNumber;  /* 0-31, or -1 */
    int32_t valueWidth; /* 16 or 32 */
} TagAddress;

/* The pointer in data has no type of its own: command decides which record it is read as, so the
   two must be set together. */
typedef struct KdxRequest {
    struct CTvxDrv *driver;
    uint32_t command;
    uint32_t driverNumber;
    uint32_t reserved;
    void *data;
} KdxRequest;

typedef struct KdxColdStartData {
    uint32_t reserved[3];
    uint32_t comOn;
} KdxColdStartData;

typedef struct KdxWarmStartData {
    int32_t peripheral; /* -1 for none */
} KdxWarmStartData;

typedef struct KdxInfo {
    uint32_t id;
    const char *vendorText;
    const char *installText;
    uint32_t driverObjectSize;
    uint32_t version;
    uint32_t reserved[2]; /* never written by the driver */
    uint32_t capabilities;
} KdxInfo;

typedef struct KdxAddressRecord {
    const char *addressText;
    uint32_t reserved;
    uint32_t dataType;
    int32_t blockSize;
    TagAddress tag;
} KdxAddressRecord;

/* The tag comes before dataType here and after it in KdxAddressRecord, so a pointer to one record
   cannot stand in for the other. */
typedef struct KdxBlockRecord {
    const char *addressText;
    uint32_t reserved1;
    TagAddress tag;
    uint32_t dataType;
    uint32_t count;
    uint32_t reserved2;
    void *values;
} KdxBlockRecord;

typedef struct KdxBrowseRequest { /* command 16 */
    /* Not const, unlike the addressText of the other records, and no buffer length travels with
       it. */
    char *addressText;
    void *ownerWindow;
} KdxBrowseRequest;

/* Host command codes. */
enum {
    KDX_COLD_START = 1,
    KDX_WARM_START = 2,
    KDX_PARSE_ADDRESS = 3,
    KDX_BLOCK_PARSE = 4,
    KDX_BLOCK_READ = 5,
    KDX_BLOCK_READ_2 = 6,
    KDX_BLOCK_WRITE = 7,
    /* The second write code does not follow the first directly, as it does with the reads 5 and 6,
       so it cannot be derived by adding one. */
    KDX_BLOCK_WRITE_2 = 10,
    KDX_END = 11,
    KDX_CLOSE_COM = 12,
    KDX_REOPEN_COM = 13,
    KDX_GET_INFO = 14,
    KDX_COMMAND_15 = 15,
    KDX_BROWSE_ADDRESS = 16
};

/* Host data type codes. */
enum {
    KDX_TYPE_UNSIGNED16 = 0,
    KDX_TYPE_FLOAT = 3,
    KDX_TYPE_SIGNED32 = 4,
    KDX_TYPE_UNSIGNED32 = 5,
    KDX_TYPE_DIGITAL = 6
};

/* The plug-in's only exported symbol, in the contract's calling convention (it names none: the C
 * default). */
#define KDX_CALL KDX_CDECL
int32_t KDX_CALL KdxMain(KdxRequest *request);
/* A host that looks KdxMain up by name casts to this type, which must keep the same signature and
   convention; the compiler cannot check such a cast. */
typedef int32_t(KDX_CALL *KdxMainFunction)(KdxRequest *request);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define KDX_STATIC_ASSERT static_assert
#else
#define KDX_STATIC_ASSERT _Static_assert
#endif
#include <stddef.h>

/* These records hold no pointers, so their checks apply on every target. */
KDX_STATIC_ASSERT(sizeof(TagAddress) == 20, "TagAddress is five 32-bit fields");
KDX_STATIC_ASSERT(offsetof(TagAddress, valueWidth) == 16, "TagAddress.valueWidth");
KDX_STATIC_ASSERT(sizeof(KdxColdStartData) == 16, "KdxColdStartData");
KDX_STATIC_ASSERT(offsetof(KdxColdStartData, comOn) == 12, "KdxColdStartData.comOn");
KDX_STATIC_ASSERT(sizeof(KdxWarmStartData) == 4, "KdxWarmStartData");
#if UINTPTR_MAX == 0xFFFFFFFFu
/* With 8-byte pointers command would move to offset 8 and data to 24, so the records with pointers
   are checked on 32-bit targets alone. */
KDX_STATIC_ASSERT(offsetof(KdxRequest, command) == 4, "KdxRequest.command");
KDX_STATIC_ASSERT(offsetof(KdxRequest, driverNumber) == 8, "KdxRequest.driverNumber");
KDX_STATIC_ASSERT(offsetof(KdxRequest, reserved) == 12, "KdxRequest.reserved");
KDX_STATIC_ASSERT(offsetof(KdxRequest, data) == 16, "KdxRequest.data");
KDX_STATIC_ASSERT(sizeof(KdxRequest) == 20, "KdxRequest");
KDX_STATIC_ASSERT(offsetof(KdxInfo, vendorText) == 4, "KdxInfo.vendorText");
KDX_STATIC_ASSERT(offsetof(KdxInfo, installText) == 8, "KdxInfo.installText");
KDX_STATIC_ASSERT(offsetof(KdxInfo, driverObjectSize) == 12, "KdxInfo.driverObjectSize");
KDX_STATIC_ASSERT(offsetof(KdxInfo, version) == 16, "KdxInfo.version");
KDX_STATIC_ASSERT(offsetof(KdxInfo, reserved) == 20, "KdxInfo.reserved");
KDX_STATIC_ASSERT(offsetof(KdxInfo, capabilities) == 28, "KdxInfo.capabilities");
KDX_STATIC_ASSERT(sizeof(KdxInfo) == 32, "KdxInfo");
KDX_STATIC_ASSERT(offsetof(KdxAddressRecord, dataType) == 8, "KdxAddressRecord.dataType");
KDX_STATIC_ASSERT(offsetof(KdxAddressRecord, blockSize) == 12, "KdxAddressRecord.blockSize");
KDX_STATIC_ASSERT(offsetof(KdxAddressRecord, tag) == 16, "KdxAddressRecord.tag");
KDX_STATIC_ASSERT(sizeof(KdxAddressRecord) == 36, "KdxAddressRecord");
KDX_STATIC_ASSERT(offsetof(KdxBlockRecord, tag) == 8, "KdxBlockRecord.tag");
/* The tag's 20 bytes from offset 8 end at 28. */
KDX_STATIC_ASSERT(offsetof(KdxBlockRecord, dataType) == 28, "KdxBlockRecord.dataType");
KDX_STATIC_ASSERT(offsetof(KdxBlockRecord, count) == 32, "KdxBlockRecord.count");
KDX_STATIC_ASSERT(offsetof(KdxBlockRecord, reserved2) == 36, "KdxBlockRecord.reserved2");
KDX_STATIC_ASSERT(offsetof(KdxBlockRecord, values) == 40, "KdxBlockRecord.values");
KDX_STATIC_ASSERT(sizeof(KdxBlockRecord) == 44, "KdxBlockRecord");
KDX_STATIC_ASSERT(offsetof(KdxBrowseRequest, ownerWindow) == 4, "KdxBrowseRequest.ownerWindow");
#endif

#endif /* KDX_H */
