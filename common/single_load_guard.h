// The single-load guard: the first copy of VektCom.Dll loaded on the machine records its path in
// a named shared block; another copy refuses to load while any user of the first holds it.
// Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vektcom {

inline constexpr const char *kMemoryMapName = "VektComMemoryMap";
// Tests give each run a block of its own so parallel suites do not meet in one guard.
inline constexpr const char *kMemoryMapNameVariable = "VEKTCOM_MEMORY_MAP_NAME";
inline constexpr const char *kCaption = "VektCom";
inline constexpr std::size_t kPathSize = 260;
inline constexpr std::size_t kMaxUsers = 64;

// The block. Bytes 0-263 are the documented part every copy relies on; the bookkeeping after
// them lets the last user remove the name (POSIX shared memory outlives its users otherwise)
// and lets a loader recognise users that died without detaching.
//
//   0-259    path       full file name of the copy that holds the guard, zero-terminated
//   260-263  lastTick   tick of the last ComGetTickCountFromLastCall or of the last load
//   264-267  lockOwner  process id holding the bookkeeping lock, 0 when free; a dead holder's
//                       lock is taken over
//   268-271  retired    1 once the last user removed the name: a process that opened the block
//                       just before must open (create) the name again
//   272-527  users      64 process ids, one entry per attached copy, 0 when free
//
// All fields start as zero in a new block, which is a valid empty state.
struct SharedBlock {
    char path[kPathSize];
    std::uint32_t lastTick;
    std::int32_t lockOwner;
    std::uint32_t retired;
    std::int32_t users[kMaxUsers];
};
static_assert(offsetof(SharedBlock, lastTick) == 260);
static_assert(offsetof(SharedBlock, lockOwner) == 264);
static_assert(offsetof(SharedBlock, retired) == 268);
static_assert(offsetof(SharedBlock, users) == 272);
static_assert(sizeof(SharedBlock) == 528);

// The attach decision: 1 accepts the load, 0 refuses it (after the message box). Repeated calls
// after an accepted one accept again without a second registration. The copy's use of the
// block ends when the library is unmapped (or the process exits); the last user removes the
// name.
int attachGuard();

// The last tick word: the shared block's once attached, else one of this process.
std::uint32_t *lastTickWord();

// Case-insensitive (ASCII) comparison of two zero-terminated paths.
bool samePathIgnoringCase(const char *a, const char *b);

} // namespace vektcom
