/*
 * Tests the manual clock, which moves only when stepped, set or slept. Its nanosecond counter and
 * its 32-bit millisecond reading stay in step, and it can refuse the counter while still keeping
 * time. The monotonic clock is checked for a rising counter with milliseconds that follow it. The
 * current clock can be swapped for a scope, or set directly, and null puts the monotonic clock
 * back.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(PlatformClockManual, StepsOnlyWhenToldAndKeepsCounterAndMillisecondsTogether)
{
    CPlatformClockManual clock;
    // The counter starts at -1 so the later check proves QueryCounter wrote 0.
    std::int64_t frequency = 0, counter = -1;
    ASSERT_TRUE(clock.QueryFrequency(frequency));
    EXPECT_EQ(frequency, 1000000000);
    ASSERT_TRUE(clock.QueryCounter(counter));
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(clock.GetMilliseconds(), 0u);

    // At 1e9 counts per second the counter is in nanoseconds: 35 ms plus 999999 ns is 35999999
    // counts.
    clock.StepMilliseconds(35);
    clock.StepNanoseconds(999999); // not yet a whole millisecond more
    ASSERT_TRUE(clock.QueryCounter(counter));
    EXPECT_EQ(counter, 35999999);
    // Milliseconds are truncated: 35999999 ns is still 35 ms, and one more nanosecond reaches
    // 36000000 ns, which is 36 ms.
    EXPECT_EQ(clock.GetMilliseconds(), 35u);
    clock.StepNanoseconds(1);
    EXPECT_EQ(clock.GetMilliseconds(), 36u);

    // The millisecond timer wraps in 32 bits like a 49-day uptime.
    clock.SetMilliseconds((std::int64_t(1) << 32) + 5);
    // 2^32 + 5 keeps only its low 32 bits, so the reading is 5.
    EXPECT_EQ(clock.GetMilliseconds(), 5u);
}

TEST(PlatformClockManual, WithoutCounterRefusesCounterButKeepsMilliseconds)
{
    CPlatformClockManual clock;
    clock.SetMilliseconds(1234);
    clock.SetHasCounter(false);
    // Both outputs start at 77 to show that the refused queries still set them to 0.
    std::int64_t frequency = 77, counter = 77;
    EXPECT_FALSE(clock.QueryFrequency(frequency));
    EXPECT_FALSE(clock.QueryCounter(counter));
    EXPECT_EQ(frequency, 0);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(clock.GetMilliseconds(), 1234u);

    clock.SetHasCounter(true);
    ASSERT_TRUE(clock.QueryCounter(counter));
    // The counter is rebuilt from the kept time: 1234 ms times 1000000 is 1234000000 ns.
    EXPECT_EQ(counter, 1234000000);
}

TEST(PlatformClockManual, AWaitMovesTheTimeOnAtOnceAndIsCounted)
{
    CPlatformClockManual clock;
    clock.SetMilliseconds(10);
    clock.Sleep(2500000);
    clock.Sleep(0); // nothing to wait: not a wait
    clock.Sleep(-7);
    clock.Sleep(1);
    // 10 ms is 10000000 ns; adding 2500000 and 1 gives 12500001. The zero and negative waits
    // neither move the time nor count.
    EXPECT_EQ(clock.GetNanoseconds(), 12500001);
    EXPECT_EQ(clock.GetSleepCount(), 2);
    EXPECT_EQ(clock.GetSleptNanoseconds(), 2500001);
}

TEST(PlatformClockMonotonic, CounterRisesInNanosecondsAndMillisecondsFollowIt)
{
    CPlatformClockMonotonic clock;
    std::int64_t frequency = 0, first = 0, second = 0;
    ASSERT_TRUE(clock.QueryFrequency(frequency));
    EXPECT_EQ(frequency, PlatformClockFrequency);
    ASSERT_TRUE(clock.QueryCounter(first));
    // The millisecond reading is taken between the two counter reads, so the checks below can
    // bound it.
    std::uint32_t ms = clock.GetMilliseconds();
    ASSERT_TRUE(clock.QueryCounter(second));
    EXPECT_GE(second, first);
    // The millisecond reading was taken between the two counter readings.
    EXPECT_GE(ms, static_cast<std::uint32_t>(first / 1000000));
    EXPECT_LE(ms, static_cast<std::uint32_t>(second / 1000000));
}

TEST(PlatformClock, CurrentClockCanBeSwappedAndRestored)
{
    // The current clock is kept so its restoration can be compared by address.
    IPlatformClock* real = &PlatformClock();
    CPlatformClockManual manual;
    manual.SetMilliseconds(42);
    {
        // The scope makes the manual clock current until the block ends.
        CPlatformClockScope scope(manual);
        EXPECT_EQ(&PlatformClock(), &manual);
        EXPECT_EQ(PlatformClock().GetMilliseconds(), 42u);
        manual.StepMilliseconds(8);
        // 42 + 8 = 50 through PlatformClock() shows the current clock is the manual object itself.
        EXPECT_EQ(PlatformClock().GetMilliseconds(), 50u);
    }
    EXPECT_EQ(&PlatformClock(), real);

    // Null puts the monotonic clock back, whatever was current.
    SetPlatformClock(&manual);
    // SetPlatformClock returns the clock that was current before the call.
    EXPECT_EQ(SetPlatformClock(nullptr), &manual);
    EXPECT_EQ(&PlatformClock(), real);
    std::int64_t frequency = 0;
    // The restored clock has a counter, unlike a manual clock with its counter turned off.
    EXPECT_TRUE(PlatformClock().QueryFrequency(frequency));
}
