// Trigger tracks on a running player: the clock runs in buffer 16 on the
// frame's game time, the trigger run in buffer 18 of the same frame reads
// it. Keys at 0.2, 0.5 and 0.8 of a 1000 ms SawTooth loop.
#include "anim/FuncKeysCmd.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayCmd.h"
#include "anim/MotionPlayer.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "script/MwCmdBlockMain.h"
#include "script/MwCmdInst.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A script statement that records the node its script runs on.
class CRecordRun : public CMwCmdInst
{
public:
    CRecordRun(std::vector<u32>& played, u32 key) : m_Played(played), m_Key(key) {}
    void Run() override
    {
        if (GetParentBlock()->GetThisNod())
            m_Played.push_back(m_Key);
    }

    std::vector<u32>& m_Played;
    u32 m_Key;
};

class MotionTriggerClock : public CSchedulerFixture
{
protected:
    MotionTriggerClock()
    {
        m_Player->SetOwner(m_Owner.Get());
        m_Player->AddTrack(m_Track.Get());
        CFuncKeysCmd* keys = m_Track->GetKeysCmd();
        const f32 times[] = {0.2f, 0.5f, 0.8f};
        keys->GetXs().SetCount(3);
        keys->GetCmds().SetCount(3);
        for (u32 i = 0; i < 3; ++i)
        {
            CMwCmdBlockMain* script = new CMwCmdBlockMain;
            script->AddCmd(new CRecordRun(m_Played, i));
            script->SetParentBlock(nullptr);
            keys->GetXs()[i] = times[i];
            keys->GetCmds()[i] = script;
        }
    }
    ~MotionTriggerClock() override { m_Player->Stop(); }

    CMotionCmdBase& Clock() { return *m_Player->GetBaseCmd(); }
    // One frame of ms; the keys it played.
    std::vector<u32> Played(u32 ms)
    {
        m_Played.clear();
        Frame(ms);
        return m_Played;
    }

    std::vector<u32> m_Played;
    CMwNodRef<CMwNod> m_Owner{new CMwNod};
    CMwNodRef<CMotionPlayer> m_Player{new CMotionPlayer};
    CMwNodRef<CMotionPlayCmd> m_Track{new CMotionPlayCmd};
};

using Keys = std::vector<u32>;

// A frame's game time moves on by at most 250 ms: short periods let one frame
// cross several loop ends.
TEST_F(MotionTriggerClock, OneFrameFromPointOneToPointSixPlaysBothKeysInOrder)
{
    Clock().SetPeriod(400);
    Clock().SetPhase(0.1f);
    m_Player->Play();
    EXPECT_EQ(Played(200), (Keys{0, 1}));
    EXPECT_NEAR(Clock().GetNormedValue(), 0.6f, 1e-4f);
    EXPECT_EQ(Played(40), Keys{});
}

TEST_F(MotionTriggerClock, LoopEndsAndSkippedLoops)
{
    Clock().SetPeriod(50);
    Clock().SetPhase(0.1f);
    m_Player->Play();
    EXPECT_EQ(Played(25), (Keys{0, 1})); // 0.6
    EXPECT_EQ(Played(15), (Keys{2}));    // 0.9
    // Across the loop end from 0.9 to 0.1: the first key only.
    EXPECT_EQ(Played(10), (Keys{0}));
    EXPECT_EQ(Clock().GetLoopCount(), 1u);
    EXPECT_NEAR(Clock().GetNormedValue(), 0.1f, 1e-4f);
    // From 0.1 over two loop ends to 0.6: the rest of the loop, every key
    // once more, then the new loop's keys up to 0.5.
    EXPECT_EQ(Played(125), (Keys{1, 2, 0, 1, 2, 0, 1}));
    EXPECT_EQ(Clock().GetLoopCount(), 2u);
    EXPECT_NEAR(Clock().GetNormedValue(), 0.6f, 1e-4f);
}

TEST_F(MotionTriggerClock, PausedPlayerPlaysNothingAndResumesWhereItWas)
{
    Clock().SetPhase(0.1f);
    m_Player->Play();
    EXPECT_EQ(Played(200), (Keys{0})); // 0.3
    m_Player->Pause();
    EXPECT_EQ(Played(200), Keys{});
    EXPECT_EQ(Played(200), Keys{});
    m_Player->Play();
    EXPECT_EQ(Played(150), Keys{});    // 0.45
    EXPECT_EQ(Played(100), (Keys{1})); // 0.55
    EXPECT_NEAR(Clock().GetNormedValue(), 0.55f, 1e-4f);
}

TEST_F(MotionTriggerClock, OncePlayerEndsWithTheRestOfItsLoop)
{
    Clock().SetPeriod(500);
    Clock().SetOnce(true);
    m_Player->Play();
    EXPECT_EQ(Played(150), (Keys{0})); // 0.3
    EXPECT_EQ(Played(150), (Keys{1})); // 0.6
    // The loop ends: the last key once, no key of a next loop; the player
    // stops at the end of that frame.
    EXPECT_EQ(Played(200), (Keys{2}));
    EXPECT_EQ(Clock().GetNormedValue(), 1.0f);
    EXPECT_TRUE(m_Player->IsStopped());
    EXPECT_EQ(Played(200), Keys{});
}
} // namespace
