// The second racing mode's application: its class record, kind test,
// members and their defaults.
#include "../GameTestUtil.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinPilotState.h"
#include "game/modes/GalevinRace.h"
#include "game/modes/GalevinTestPort.h"

using GalevinClass = CGameTest;

TEST_F(GalevinClass, RecordKindTestAndMembers)
{
    const CMwClassInfo* info = CMwClassRegistry::Global().Find(CGalevin::ClassId);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "CGalevin");
    EXPECT_EQ(info->GetParent(), &CGameApp::s_MwClassInfo);

    CMwNodRef<CGalevin> game(WithTestGalevinPort(new CGalevin));
    for (u32 id : {0x03060000u, 0x03005000u, 0x03004000u, 0x01093000u, 0x01001000u})
        EXPECT_TRUE(game->IsKindOf(id)) << std::hex << id;
    EXPECT_FALSE(game->IsKindOf(0x03062000u));
    EXPECT_EQ(game->GetClassId(), 0x03060000u);
    ASSERT_EQ(game->GetMemberCount(), 22u);
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(game->GetMemberId(15 + i), 0x03060000u + i);
    EXPECT_FLOAT_EQ(game->GetWindSpeed(), 70.f);
    EXPECT_FLOAT_EQ(game->GetWindDirection(), 0.f);
    EXPECT_FLOAT_EQ(game->m_SeaLevelBase, -0.2f);
    EXPECT_FLOAT_EQ(game->m_SeaLevelCoef, 0.5f);
}

// A new pilot state, and one after a reset: the node words null, the time
// words empty, the chosen pilot and checkpoint taken.
TEST_F(GalevinClass, PilotStateResetValues)
{
    CGalevinPilotState state;
    EXPECT_EQ(state.m_BoostStart, CGalevinPilotState::NoTime);
    EXPECT_EQ(state.m_WheelieStart, CGalevinPilotState::NoTime);
    EXPECT_EQ(state.m_HeartIcon, nullptr);
    EXPECT_EQ(state.m_GoldPansText, nullptr);
    state.m_Laps = 3;
    state.m_Level = 2;
    state.m_PendingPoints = 7;
    state.m_Airborne = 1;
    state.m_BoostStart = 50;
    state.m_WheelieStart = 80;
    state.m_Spins = 2;
    state.Reset(4, nullptr);
    EXPECT_EQ(state.m_Pilot, 4u);
    EXPECT_EQ(state.m_Laps, 0u);
    EXPECT_EQ(state.m_Level, 0u);
    EXPECT_EQ(state.m_PendingPoints, 0u);
    EXPECT_EQ(state.m_Airborne, 0u);
    EXPECT_EQ(state.m_BoostStart, CGalevinPilotState::NoTime);
    EXPECT_EQ(state.m_WheelieStart, CGalevinPilotState::NoTime);
    EXPECT_EQ(state.m_Spins, 2u); // the trick words wait for the next take-off
}
