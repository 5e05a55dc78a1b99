// The single-load guard: the first copy of VektCom.Dll loaded on the machine records its path in
// a named shared block; another copy refuses to load while any user of the first holds it.
// Internal to the library.
//
// Two forms, one per kind of named shared memory. Where the system removes a block with the
// last handle to it (Windows), the block is the 264 bytes every copy of the library knows, and
// the decision follows the load steps as they are (single_load_guard_system_counted.cc). Where
// a block outlives its users (POSIX), bookkeeping after those 264 bytes counts the users, so
// that the last one removes the name and users that died without detaching are recognised
// (single_load_guard_user_list.cc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vektcom {

inline constexpr const char *kMemoryMapName = "VektComMemoryMap";
// Tests give each run a block of its own so parallel suites do not meet in one guard.
inline constexpr const char *kMemoryMapNameVariable = "VEKTCOM_MEMORY_MAP_NAME";
inline constexpr const char *kCaption = "VektCom";
inline constexpr const char *kCannotCreateText = "Cannot create memory file\n";
inline constexpr std::size_t kPathSize = 260;
inline constexpr std::size_t kMaxUsers = 64;

// The block every copy relies on, 264 bytes:
//   0-259    path       full file name of the copy that holds the guard, zero-terminated
//   260-263  lastTick   tick of the last ComGetTickCountFromLastCall or of the last load
struct ComSharedBlock {
    char path[kPathSize];
    std::uint32_t lastTick;
};
static_assert(offsetof(ComSharedBlock, lastTick) == 260);
static_assert(sizeof(ComSharedBlock) == 264);

// The block where it outlives its users: ComSharedBlock's fields, then the bookkeeping.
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
static_assert(offsetof(SharedBlock, lastTick) == offsetof(ComSharedBlock, lastTick));
static_assert(offsetof(SharedBlock, lockOwner) == sizeof(ComSharedBlock));
static_assert(offsetof(SharedBlock, retired) == 268);
static_assert(offsetof(SharedBlock, users) == 272);
static_assert(sizeof(SharedBlock) == 528);

// The attach decision: 1 accepts the load, 0 refuses it (after the message box). Repeated calls
// after an accepted one accept again without a second registration. The copy's use of the
// block ends when the library is unmapped (or the process exits).
int attachGuard();

// The last tick word: the shared block's once attached, else one of this process.
std::uint32_t *lastTickWord();

// Case-insensitive (ASCII) comparison of two zero-terminated paths.
bool samePathIgnoringCase(const char *a, const char *b);

// What the two forms share.
namespace guard {
// The block's name: kMemoryMapName, or the value of kMemoryMapNameVariable when set.
std::string mapName();
// This copy's full file name as the block records it (a longer one is cut to what fits).
void ownPath(char (&path)[kPathSize]);
// Bounded copy into a field of `size` bytes, always terminated, the rest zero-filled.
void copyText(char *field, std::size_t size, const char *text);
// Shows the box of a refused load (caption kCaption) and returns 0.
int refuse(const char *text);
// Refuses because the block records `loaded`, another copy than `own`.
int refuseSecondCopy(const char *loaded, const char *own);
// Makes `word` the last tick word (null: the process's own, continuing from the last value).
void useLastTickWord(std::uint32_t *word);
// Stores a tick into a block's last tick word as one 32-bit value.
void storeLastTick(std::uint32_t &word, std::uint32_t tick);
} // namespace guard

} // namespace vektcom
