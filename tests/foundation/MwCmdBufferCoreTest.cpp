// The frame scheduler on a manual clock: the time grid of the timed buffers,
// catch-up, period tables, clock speed, fixed and clamped frame times.
#include "MwSchedulerTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
class CSchedulerTest : public CSchedulerFixture
{
protected:
    // A command in scheme that logs "name@step time" (timed schemes) or
    // "name" (per-frame schemes) when it runs.
    CTestCmd* Recorder(u32 scheme, const std::string& name)
    {
        m_Cmds.emplace_back(new CTestCmd(
            name,
            [this, scheme](CTestCmd& c)
            {
                if (scheme >= 128)
                {
                    m_Log += c.m_Name + "@" + std::to_string(*m_Core->GetClock().GetStepTime()) + " ";
                    m_Periods += std::to_string(m_Core->GetClock().GetStepPeriod()) + " ";
                }
                else
                {
                    m_Log += c.m_Name + " ";
                }
            }));
        m_Cmds.back()->SetScheme(scheme);
        m_Cmds.back()->Install();
        return m_Cmds.back().Get();
    }
    std::string TakeLog() { return std::exchange(m_Log, std::string()); }

    std::vector<CMwNodRef<CTestCmd>> m_Cmds;
    std::string m_Log;
    std::string m_Periods;
};
} // namespace

// The buffers, their bucket counts and the period classes of the timed schemes.
TEST_F(CSchedulerTest, BuffersAndPeriodClasses)
{
    for (u32 s = 0; s < 36; ++s)
        ASSERT_EQ(m_Core->GetSchemeBuffer(s)->GetBucketCount(), 1u) << s;
    EXPECT_EQ(m_Core->GetSchemeBuffer(36), nullptr);
    const u32 classes[17] = {0, 0, 0, 1, 0, 0, 0, 3, 4, 0, 0, 5, 0, 5, 0, 2, 0};
    const u32 periods[6] = {10, 100, 30, 100, 1000, 50};
    for (u32 j = 0; j < 17; ++j)
    {
        const u32 scheme = 128 + j;
        EXPECT_EQ(GetSchemePeriodClass(scheme), classes[j]) << scheme;
        EXPECT_EQ(m_Core->GetSchemePeriodMs(scheme), periods[classes[j]]) << scheme;
        const u32 buckets = scheme == 135 ? 2u : scheme == 136 ? 10u : 1u;
        EXPECT_EQ(m_Core->GetSchemeBuffer(scheme)->GetBucketCount(), buckets) << scheme;
        EXPECT_EQ(m_Core->GetSchemePeriod(scheme).m_Buckets, buckets) << scheme;
    }
    EXPECT_EQ(m_Core->GetPeriodByClass(2), 30u);
    EXPECT_EQ(CMwCmdBufferCore::GetInstance(), m_Core);
}

// With the run switch at 0 a frame does nothing at all.
TEST_F(CSchedulerTest, RunSwitchOffDoesNothing)
{
    Recorder(22, "F");
    Recorder(128, "T");
    m_Core->SetRunSwitch(false);
    Frame(50);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(m_Core->GetTick(), 1u);
    EXPECT_EQ(m_Core->GetTimer().GetElapsedTime(), 0u);
    u32 tick = 0;
    StoreSchedulerTick(&tick);
    EXPECT_EQ(tick, 1u);
}

// A 35 ms frame (game time 1 -> 36) runs the 10 ms buffer at 0, 10, 20 and 30
// and the 30 ms buffer at 0 and 30, in time order and in index order within a
// step, then each per-frame buffer once, in index order. The tick counts every
// timed step and the frame.
TEST_F(CSchedulerTest, TimedStepsRunInTimeOrderBeforePerFrameBuffers)
{
    Recorder(35, "render");
    Recorder(143, "b30");
    Recorder(0, "first");
    Recorder(128, "a10");
    Frame(35);
    EXPECT_EQ(GameTime(), 36u);
    EXPECT_EQ(TakeLog(), "a10@0 b30@0 a10@10 a10@20 a10@30 b30@30 first render ");
    EXPECT_EQ(m_Periods, "10 30 10 10 10 30 ");
    EXPECT_EQ(m_Core->GetTick(), 1u + 4u + 1u);

    Frame(5); // 41: the 10 ms buffer at 40 only
    EXPECT_EQ(TakeLog(), "a10@40 first render ");
}

// A frame 1000 ms long makes 25 steps (0 to 240) and sets the game clock back
// to 240; the work still due is dropped. Exactly 25 steps with nothing more
// due leave the clock alone (there is nothing to drop).
TEST_F(CSchedulerTest, CatchUpStopsAfter25StepsAndSetsTheClockBack)
{
    CTestCmd* cmd = Recorder(128, "a");
    Frame(1000);
    EXPECT_EQ(cmd->m_RunCount, 25u);
    EXPECT_EQ(*m_Core->GetClock().GetStepTime(), 240u);
    EXPECT_EQ(GameTime(), 240u);
    TakeLog();
    Frame(10);
    EXPECT_EQ(GameTime(), 250u);
    EXPECT_EQ(TakeLog(), "a@250 ");
}

TEST_F(CSchedulerTest, CatchUpOfExactly25StepsKeepsTheClock)
{
    CTestCmd* cmd = Recorder(128, "a");
    Frame(248); // 249: steps 0 to 240, the next one (250) not due yet
    EXPECT_EQ(cmd->m_RunCount, 25u);
    EXPECT_EQ(GameTime(), 249u);
}

// Scheme 135 (100 ms in 2 buckets) runs bucket 0 at the start of each period
// and bucket 1 50 ms later; scheme 136 (1000 ms in 10) one bucket every 100 ms.
TEST_F(CSchedulerTest, BucketsSplitThePeriod)
{
    Recorder(135, "h0");
    Recorder(135, "h1");
    for (u32 i = 0; i < 10; ++i)
        Recorder(136, "t" + std::to_string(i));
    EXPECT_EQ(m_Core->GetSchemeBuffer(135)->GetBucketSize(1), 1u);
    for (u32 i = 0; i < 20; ++i)
        Frame(10); // game time 201
    EXPECT_EQ(TakeLog(), "h0@0 t0@0 h1@50 h0@100 t1@100 h1@150 h0@200 t2@200 ");
    for (u32 i = 0; i < 16; ++i)
        Frame(50); // game time 1001
    const std::string log = TakeLog();
    EXPECT_NE(log.find("t9@900 "), std::string::npos) << log;
    EXPECT_NE(log.find("t0@1000 "), std::string::npos) << log;
    EXPECT_EQ(log.find("t0@900"), std::string::npos) << log;
}

// After StopTime no timed buffer runs and the game time stands still, while
// the per-frame buffers go on; StartTime without reset resumes on the grid of
// the frame's game time.
TEST_F(CSchedulerTest, StopTimeStopsTimedBuffersOnly)
{
    Recorder(128, "t");
    Recorder(22, "f");
    Frame(35);
    TakeLog();
    m_Core->StopTime();
    EXPECT_FALSE(m_Core->IsTimeRunning());
    EXPECT_EQ(m_Core->GetClock().GetSpeed(), 0.0f);
    Frame(100);
    EXPECT_EQ(TakeLog(), "f ");
    EXPECT_EQ(GameTime(), 36u);

    m_Core->StartTime(false); // schedule from 36: first step at 30
    EXPECT_EQ(m_Core->GetClock().GetSpeed(), 1.0f);
    Frame(4);
    EXPECT_EQ(TakeLog(), "t@30 t@40 f ");

    // A reset start puts the clock, the step time and the frame time at 1 and
    // the grid back at 0.
    m_Core->StopTime();
    m_Core->StartTime(true);
    EXPECT_EQ(GameTime(), 1u);
    EXPECT_EQ(*m_Core->GetClock().GetStepTime(), 1u);
    Frame(4);
    EXPECT_EQ(GameTime(), 5u);
    EXPECT_EQ(TakeLog(), "t@0 f ");
}

// Speed 0 freezes the game time (no new steps); speed 2 runs it at double
// rate from there; a negative speed becomes 0 while the timed buffers run.
TEST_F(CSchedulerTest, TimeSpeed)
{
    Recorder(128, "t");
    Frame(5); // 6
    EXPECT_EQ(TakeLog(), "t@0 ");
    m_Core->SetTimeSpeed(0.0f);
    Frame(100);
    EXPECT_EQ(GameTime(), 6u);
    EXPECT_EQ(TakeLog(), "");
    m_Core->SetTimeSpeed(2.0f);
    Frame(10);
    EXPECT_EQ(GameTime(), 26u);
    EXPECT_EQ(TakeLog(), "t@10 t@20 ");
    m_Core->SetTimeSpeed(-1.0f);
    EXPECT_EQ(m_Core->GetClock().GetSpeed(), 0.0f);
    m_Core->StopTime();
    m_Core->SetTimeSpeed(-1.0f); // stopped: taken as given
    EXPECT_EQ(m_Core->GetClock().GetSpeed(), -1.0f);
}

// SetTime puts the clock at t and each timed buffer at the start of its
// period that contains t.
TEST_F(CSchedulerTest, SetTimeSchedulesFromTheGivenTime)
{
    Recorder(128, "a");
    Recorder(136, "s");
    m_Core->SetTime(1234);
    EXPECT_EQ(GameTime(), 1234u);
    Frame(6);
    EXPECT_EQ(TakeLog(), "s@1000 a@1230 a@1240 ");
}

// The game's period table: class 0 every 50 ms; the timed buffers keep the
// bucket counts they were made with; null restores the default table.
TEST_F(CSchedulerTest, GamePeriodTable)
{
    Recorder(128, "a");
    m_Core->SetPeriods(g_MwGamePeriods);
    m_Core->StartTime(true);
    Frame(120); // 121
    EXPECT_EQ(TakeLog(), "a@0 a@50 a@100 ");
    EXPECT_EQ(m_Core->GetSchemePeriodMs(131), 50u);
    m_Core->SetPeriod(4, 1000, 5);
    EXPECT_EQ(m_Core->GetSchemeBuffer(136)->GetBucketCount(), 10u);
    m_Core->SetPeriods(nullptr);
    EXPECT_EQ(m_Core->GetSchemePeriodMs(128), 10u);
    EXPECT_EQ(m_Core->GetSchemePeriod(136).m_Buckets, 10u);
}

// A table with another bucket count for a class leaves the buffers with the
// buckets they were made with: every bucket of scheme 136 still runs, one
// every 100 ms.
TEST_F(CSchedulerTest, LaterTableKeepsTheBuffersBucketCounts)
{
    for (u32 i = 0; i < 10; ++i)
        Recorder(136, "t" + std::to_string(i));
    m_Core->SetPeriod(4, 1000, 5);
    for (u32 i = 0; i < 20; ++i)
        Frame(50); // game time 1001
    EXPECT_EQ(TakeLog(), "t0@0 t1@100 t2@200 t3@300 t4@400 t5@500 t6@600 t7@700 t8@800 t9@900 t0@1000 ");
}

// A fixed frame time makes every frame that long whatever the real time.
TEST_F(CSchedulerTest, FixedFrameTime)
{
    m_Core->SetFixedFrameTime(true, 20);
    for (u32 realMs : {7u, 300u, 0u, 20u})
    {
        const u32 before = m_Core->GetTimer().GetElapsedTime();
        Frame(realMs);
        EXPECT_EQ(m_Core->GetTimer().GetElapsedTime(), before + 20) << realMs;
        EXPECT_EQ(m_Core->GetTimer().GetFrameTime(), 20u);
    }
    EXPECT_EQ(GameTime(), 81u);
    m_Core->SetFixedFrameTime(false, 20);
    Frame(3);
    EXPECT_EQ(m_Core->GetTimer().GetFrameTime(), 3u);
}

// The frame time commands read is clamped to [1, 100] ms; the game clock
// follows the unclamped time.
TEST_F(CSchedulerTest, FrameTimeIsClampedButGameTimeIsNot)
{
    Frame(250);
    EXPECT_EQ(m_Core->GetTimer().GetFrameTime(), 100u);
    EXPECT_FLOAT_EQ(m_Core->GetTimer().GetFrameSeconds(), 0.1f);
    EXPECT_EQ(GameTime(), 240u); // 251, set back after 25 steps of the 10 ms grid
    Frame(0);
    EXPECT_EQ(m_Core->GetTimer().GetFrameTime(), 1u);
    EXPECT_FLOAT_EQ(m_Core->GetTimer().GetFrameSeconds(), 0.001f);
    EXPECT_EQ(GameTime(), 240u);

    m_Core->StopTime(); // without the timed buffers nothing sets the clock back
    m_Core->SetTimeSpeed(1.0f);
    Frame(250);
    EXPECT_EQ(m_Core->GetTimer().GetFrameTime(), 100u);
    EXPECT_EQ(GameTime(), 490u);
}

// Deleting the scheduler releases the commands of its buffers and clears the
// global pointer.
TEST_F(CSchedulerTest, DeleteInstanceReleasesCommands)
{
    bool deleted = false;
    Recorder(22, "f")->m_DeletedFlag = &deleted;
    m_Cmds.clear();
    EXPECT_FALSE(deleted);
    CMwCmdBufferCore::DeleteInstance();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(CMwCmdBufferCore::GetInstance(), nullptr);
    u32 tick = 7;
    StoreSchedulerTick(&tick);
    EXPECT_EQ(tick, 0u);
}
