// Frame timer, game clock and performance counter on a manual clock.
#include "foundation/engine/MwFoundationEngine.h"
#include "foundation/time/MwFrameTimer.h"
#include "foundation/time/MwGameClock.h"
#include "foundation/time/MwProfiler.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
class CClockTest : public testing::Test
{
protected:
    CClockTest() : m_Scope(m_Clock)
    {
        m_Clock.SetMilliseconds(5000);
        m_Timer.Reset();
        m_GameClock.Init(&m_Timer, 1.0f);
    }

    void Frame(u32 ms)
    {
        m_Clock.StepMilliseconds(ms);
        m_Timer.Step();
        m_Timer.ClampFrameTime();
        m_GameClock.Update();
    }

    CPlatformClockManual m_Clock;
    CPlatformClockScope m_Scope;
    CMwFrameTimer m_Timer;
    CMwGameClock m_GameClock;
};
} // namespace

// A 0 ms frame reads as 1 ms and a 250 ms frame as 100 ms, while the elapsed
// time (and the game clock) advance by the real amount.
TEST_F(CClockTest, FrameTimeIsClampedElapsedTimeIsNot)
{
    struct SCase
    {
        u32 m_RealMs;
        u32 m_FrameTime;
        f32 m_Seconds;
    };
    const SCase cases[] = {
        {0, 1, 0.001f}, {250, 100, 0.1f}, {37, 37, 0.037f}, {100, 100, 0.1f}, {1, 1, 0.001f}};
    u32 elapsed = 0;
    for (const SCase& c : cases)
    {
        Frame(c.m_RealMs);
        elapsed += c.m_RealMs;
        EXPECT_EQ(m_Timer.GetFrameTime(), c.m_FrameTime) << c.m_RealMs;
        EXPECT_FLOAT_EQ(m_Timer.GetFrameSeconds(), c.m_Seconds) << c.m_RealMs;
        EXPECT_EQ(*m_Timer.GetTime(), elapsed);
        EXPECT_EQ(*m_GameClock.GetTime(), elapsed);
    }
    EXPECT_EQ(m_Timer.m_MinFrameTime, 1u);
    EXPECT_EQ(m_Timer.m_MaxFrameTime, 100u);
}

// Frames per second come every 20 frames from the summed frame times.
TEST_F(CClockTest, FramesPerSecondEvery20Frames)
{
    for (u32 i = 0; i < 19; ++i)
        Frame(50);
    EXPECT_EQ(m_Timer.GetFramesPerSecond(), 0.0f);
    Frame(50);
    EXPECT_FLOAT_EQ(m_Timer.GetFramesPerSecond(), 20.0f);
    EXPECT_EQ(m_Timer.m_FrameCount, 0u);
    for (u32 i = 0; i < 20; ++i)
        Frame(25);
    EXPECT_FLOAT_EQ(m_Timer.GetFramesPerSecond(), 40.0f);
}

// A fixed step makes the frame exactly that long whatever the real time
// (whole or fractional ms, shorter or longer than the step).
TEST_F(CClockTest, StepFixedIgnoresRealTime)
{
    u32 expected = 0;
    for (s64 realNs : {0ll, 7000000ll, 13000000ll, 999999ll, 300000000ll, 12345678ll})
    {
        m_Clock.StepNanoseconds(realNs);
        m_Timer.StepFixed(20);
        expected += 20;
        EXPECT_EQ(m_Timer.GetElapsedTime(), expected) << realNs;
        EXPECT_EQ(m_Timer.GetFrameTime(), 20u) << realNs;
    }
    m_Clock.StepMilliseconds(3);
    EXPECT_EQ(m_Timer.GetLiveTime(), expected + 3);
}

// Speed 0 freezes the game time; speed 2 continues from there at double rate.
TEST_F(CClockTest, SetSpeedKeepsTheGameTimeContinuous)
{
    Frame(40);
    m_GameClock.SetSpeed(0.0f);
    Frame(60);
    EXPECT_EQ(*m_GameClock.GetTime(), 40u);
    EXPECT_EQ(m_GameClock.GetLiveTime(), 40u);
    m_GameClock.SetSpeed(2.0f);
    EXPECT_EQ(m_GameClock.GetSpeed(), 2.0f);
    Frame(10);
    EXPECT_EQ(*m_GameClock.GetTime(), 60u);
    m_GameClock.SetSpeed(0.5f);
    Frame(10);
    EXPECT_EQ(*m_GameClock.GetTime(), 65u);
    // The frame began at timer time 110, where the speed changed at 60.
    EXPECT_EQ(m_GameClock.GetFrameStartTime(), 60u);
}

// SetTime gives the frame time at once; the multimedia base follows the
// platform's ms timer and Resync ties it to the timer base again.
TEST_F(CClockTest, SetTimeAndMultimediaBase)
{
    Frame(30);
    m_GameClock.SetTime(1);
    EXPECT_EQ(*m_GameClock.GetTime(), 1u);
    EXPECT_EQ(m_GameClock.m_MultimediaBase, 5030u);
    EXPECT_EQ(m_GameClock.m_TimerBase, 30u);
    EXPECT_EQ(m_GameClock.MultimediaToGameTime(5130), 101u);
    EXPECT_EQ(m_GameClock.GameToMultimediaTime(101), 5130u);
    EXPECT_EQ(m_GameClock.GameToTimerTime(101), 130u);

    m_GameClock.m_MultimediaBase = 17; // drifted
    m_Clock.StepMilliseconds(8);
    m_GameClock.Resync(); // timer base 30 - live 38 + now 5038
    EXPECT_EQ(m_GameClock.m_MultimediaBase, 5030u);
}

// Conversions take differences as signed (negative results as 0), answer the
// base while the clock is stopped, and clamp to the u32 range.
TEST_F(CClockTest, ConversionsAreSignedGuardedAndClamped)
{
    CMwGameClock& c = m_GameClock;
    c.m_TimerBase = 1000;
    c.m_GameBase = 10;
    c.m_MultimediaBase = 2000;
    c.m_Speed = 1.0f;
    EXPECT_EQ(c.TimerToGameTime(995), 5u);
    EXPECT_EQ(c.TimerToGameTime(980), 0u); // -20 + 10: negative
    EXPECT_EQ(c.MultimediaToGameTime(1500), 0u);
    EXPECT_EQ(c.GameToTimerTime(0), 990u);
    EXPECT_EQ(c.GameToMultimediaTime(0), 1990u);
    c.m_TimerBase = 5;
    EXPECT_EQ(c.GameToTimerTime(0), 0u); // 5 - 10: negative

    for (f32 stopped : {0.0f, 0.000001f, -0.000009f})
    {
        c.m_Speed = stopped;
        EXPECT_EQ(c.GameToTimerTime(123456), 5u) << stopped;
        EXPECT_EQ(c.GameToMultimediaTime(123456), 2000u) << stopped;
    }

    c.m_Speed = 0.001f; // (2e9 - 10) / 0.001: far past the u32 range
    EXPECT_EQ(c.GameToTimerTime(2000000000u), 0xFFFFFFFFu);
    EXPECT_EQ(c.GameToMultimediaTime(2000000000u), 0xFFFFFFFFu);
    c.m_Speed = 5000.0f;
    EXPECT_EQ(c.TimerToGameTime(2000000000u), 0xFFFFFFFFu);
    c.m_Speed = -1.0f;
    EXPECT_EQ(c.TimerToGameTime(2000), 0u);

    EXPECT_EQ(MwClampTimeMs(-0.5), 0u);
    EXPECT_EQ(MwClampTimeMs(12.9), 12u);
    EXPECT_EQ(MwClampTimeMs(1e300), 0xFFFFFFFFu);
    EXPECT_EQ(MwClampTimeMs(std::nan("")), 0u);
}

// The profiler converts counter spans with the counter's frequency (1e9 here).
TEST_F(CClockTest, ProfilerConversions)
{
    CMwProfiler profiler;
    EXPECT_EQ(CMwProfiler::GetFrequency(), 1000000000);
    EXPECT_DOUBLE_EQ(profiler.GetMsPerTick(), 1e-6);
    EXPECT_EQ(profiler.CounterToMs(20000000), 20);
    EXPECT_EQ(profiler.CounterToMs(19999999), 19);
    EXPECT_DOUBLE_EQ(profiler.CounterToSeconds(1500000000), 1.5);
    m_Clock.SetNanoseconds(2250000000);
    f64 seconds = 0;
    profiler.NowSeconds(seconds);
    EXPECT_DOUBLE_EQ(seconds, 2.25);
    s64 counter = 0;
    EXPECT_TRUE(CMwProfiler::QueryCounter(counter));
    EXPECT_EQ(counter, 2250000000);

    // The foundation engine makes one for its id; it is not a registered class.
    CMwFoundationEngine engine;
    CMwNod* made = engine.CreateNodByClassId(CMwProfiler::ClassId, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassId(), 0x01001000u);
    EXPECT_NE(dynamic_cast<CMwProfiler*>(made), nullptr);
    delete made;
}

namespace
{
int s_ExitCode = 0;
u32 s_ExitCalls = 0;
void RecordExit(int code)
{
    s_ExitCode = code;
    ++s_ExitCalls;
}
} // namespace

// Without a performance counter the first read of the frequency shows the box
// and ends the process with -1 (here through a recording exit function).
TEST(MwProfiler, NoPerformanceTimerShowsTheBoxAndExits)
{
    CPlatformClockManual clock;
    clock.SetHasCounter(false);
    std::string text, caption;
    EPlatformMessageBoxIcon icon = EPlatformMessageBoxIcon::Exclamation;
    PlatformMessageBoxHook previousHook = SetPlatformMessageBoxHook(
        [&](const char* t, const char* c, EPlatformMessageBoxIcon i)
        {
            text = t;
            caption = c;
            icon = i;
        });
    const CMwProfiler::ExitFunction previousExit = CMwProfiler::SetExitFunction(&RecordExit);
    {
        CPlatformClockScope scope(clock);
        CMwProfiler::ForgetFrequency();
        CMwProfiler profiler;
        EXPECT_EQ(s_ExitCalls, 1u);
        EXPECT_EQ(s_ExitCode, -1);
        EXPECT_EQ(text, "No Performance Timer found !");
        EXPECT_EQ(caption, "CMwProfiler");
        EXPECT_EQ(icon, EPlatformMessageBoxIcon::None);
        EXPECT_EQ(profiler.GetMsPerTick(), 0.0);
        CMwProfiler::ForgetFrequency();
    }
    CMwProfiler::SetExitFunction(previousExit);
    SetPlatformMessageBoxHook(previousHook);
    EXPECT_EQ(CMwProfiler::GetFrequency(), 1000000000);
    EXPECT_GT(CMwProfiler::GetStatic().GetMsPerTick(), 0.0);
}
