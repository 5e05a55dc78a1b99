// The C++ exports as a caller built with the other Windows compiler sees them: looked up by
// that compiler's decorated names and called by its member convention (the object in ECX, the
// callee removes the arguments), constructors returning the object. 32-bit Windows only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/vektcom.h"
#include "platform/library.h"
#include "platform/path.h"
#include "tests/support/bin_dir.h"

namespace {

// The member convention on plain function pointers (GCC applies it, and says under -Wpedantic
// that it is meant for members).
#pragma GCC diagnostic ignored "-Wattributes"
#define MEMBER __attribute__((thiscall))
using CounterConstruct = CComCounter *(MEMBER *)(CComCounter *);
using CounterAssign = CComCounter *(MEMBER *)(CComCounter *, const CComCounter *);
using CounterGetTickCount = unsigned long(MEMBER *)(CComCounter *);
using TimeoutConstruct = CComTimeout *(MEMBER *)(CComTimeout *, unsigned long);
using TimeoutAssign = CComTimeout *(MEMBER *)(CComTimeout *, const CComTimeout *);
using TimeoutRestart = void(MEMBER *)(CComTimeout *, unsigned long);
using TimeoutRemainder = unsigned long(MEMBER *)(const CComTimeout *);
using GetTickCountFunction = std::uint32_t (*)(void);

// Storage the caller owns, as for an object on its stack: filled with a pattern first, so a
// member the library leaves unset shows.
template <typename Object>
struct alignas(8) Storage {
    Storage() { std::memset(bytes, 0xCD, sizeof bytes); }
    Object *object() { return reinterpret_cast<Object *>(bytes); }
    unsigned char bytes[sizeof(Object)];
};

class MsvcExports : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = platform::loadLibrary(platform::joinPath(kdxtest::binDir(), "VektCom.Dll"));
        ASSERT_NE(library_, nullptr) << platform::lastLoadError();
        tick_ = find<GetTickCountFunction>("ComGetTickCount");
    }
    void TearDown() override {
        if (library_ != nullptr) platform::freeLibrary(library_);
    }

    template <typename Function>
    Function find(const char *name) {
        Function function = platform::findFunction<Function>(library_, name);
        EXPECT_NE(function, nullptr) << name;
        return function;
    }

    platform::LibraryHandle library_ = nullptr;
    GetTickCountFunction tick_ = nullptr;
};

TEST_F(MsvcExports, CounterConstructsAssignsAndCounts) {
    auto construct = find<CounterConstruct>("??0CComCounter@@QAE@XZ");
    auto assign = find<CounterAssign>("??4CComCounter@@QAEAAV0@ABV0@@Z");
    auto getTickCount = find<CounterGetTickCount>("?GetTickCount@CComCounter@@QAEKXZ");
    ASSERT_TRUE(construct && assign && getTickCount && tick_);

    Storage<CComCounter> counter;
    ASSERT_EQ(construct(counter.object()), counter.object());
    EXPECT_GT(counter.object()->frequency, 0);
    EXPECT_EQ(counter.object()->available, 1);

    // Counted from the same counter as the library's own tick, in milliseconds.
    const std::uint32_t before = tick_();
    const unsigned long ticks = getTickCount(counter.object());
    const std::uint32_t after = tick_();
    EXPECT_LE(ComElapsed(before, static_cast<std::uint32_t>(ticks)), ComElapsed(before, after));

    Storage<CComCounter> copy;
    ASSERT_EQ(assign(copy.object(), counter.object()), copy.object());
    EXPECT_EQ(copy.object()->frequency, counter.object()->frequency);
    EXPECT_EQ(copy.object()->available, counter.object()->available);
}

TEST_F(MsvcExports, TimeoutConstructsRestartsAndCountsDown) {
    auto construct = find<TimeoutConstruct>("??0CComTimeout@@QAE@K@Z");
    auto assign = find<TimeoutAssign>("??4CComTimeout@@QAEAAV0@ABV0@@Z");
    auto restart = find<TimeoutRestart>("?Restart@CComTimeout@@QAEXK@Z");
    auto remainder = find<TimeoutRemainder>("?Remainder@CComTimeout@@QBEKXZ");
    ASSERT_TRUE(construct && assign && restart && remainder && tick_);

    Storage<CComTimeout> timeout;
    const std::uint32_t before = tick_();
    ASSERT_EQ(construct(timeout.object(), 100000), timeout.object());
    CComTimeout &made = *timeout.object();
    EXPECT_EQ(made.duration, 100000u);
    EXPECT_LE(ComElapsed(before, made.start), ComElapsed(before, tick_()));
    const unsigned long left = remainder(&made);
    EXPECT_GT(left, 90000u);
    EXPECT_LE(left, 100000u);

    // Expired: started long ago.
    made.start = tick_() - 200000u;
    EXPECT_EQ(remainder(&made), 0u);
    // 0 keeps the duration and starts the measurement again; another one replaces it.
    restart(&made, 0);
    EXPECT_EQ(made.duration, 100000u);
    EXPECT_GT(remainder(&made), 90000u);
    restart(&made, 250);
    EXPECT_EQ(made.duration, 250u);
    EXPECT_LE(remainder(&made), 250u);

    Storage<CComTimeout> copy;
    ASSERT_EQ(assign(copy.object(), &made), copy.object());
    EXPECT_EQ(copy.object()->start, made.start);
    EXPECT_EQ(copy.object()->duration, made.duration);
}

} // namespace
