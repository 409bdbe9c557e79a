// Finding the finish with the radar, on a copy of the built data: in a
// one-lap match race the finish line lies across the last leg, between the
// windward and the leeward marks. Once the local boat (sailed by a computer
// helmsman of the test) has rounded the windward mark it is on its final
// leg: the radar's ring and laylines stand on the finish line's middle and
// the line's ends are its red marks, not the leeward mark it will never
// reach; the boat finishes there.
#include "BuiltRace.h"

#include "game/GameMobil.h"
#include "plug/visual/PlugVisualLines.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqRadarDock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
::testing::AssertionResult RadarNear(const GmVec3& actual, const GmVec3& expected)
{
    if (std::fabs(actual.x - expected.x) <= 1e-3f && std::fabs(actual.y - expected.y) <= 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") instead of ("
                                         << expected.x << ", " << expected.y << ")";
}

bool RadarMarkerRed(const COrqUIBase* marker)
{
    const f32* colour = marker->GetColour();
    return colour[0] == 1.f && colour[1] == 0.f && colour[2] == 0.f;
}
} // namespace

class RaceFinishRadarTest : public CBuiltRaceFixture
{
protected:
    const COrqCompetitor* LocalCompetitor()
    {
        const COrqReferee* referee = Game().GetReferee();
        for (u32 k = 0; k < referee->GetCompetitorCount(); ++k)
            if (referee->GetCompetitor(k)->GetBoat() == LocalBoat())
                return referee->GetCompetitor(k);
        return nullptr;
    }
};

TEST_F(RaceFinishRadarTest, FinalLegPointsAtTheFinishLine)
{
    m_Desc->m_Site = 0;
    m_Desc->m_Length = 0;
    m_Desc->m_FleetRace = 0;
    m_Desc->m_Weather = 1;
    m_Desc->m_WindForce = 2;
    m_Desc->m_Laps = 0;
    m_Desc->m_StartDelay = 0;
    m_Desc->SetLevel(1);
    SetBoatClass(0);
    CSalvorin& game = Game();
    game.SetupSiteFolders();
    game.SetConfig(m_Config.Get());
    game.m_MenuConcurrents = 0;
    game.BuildRaceParticipants();
    game.StartSinglePlayer();
    ASSERT_EQ(game.GetPlayerCount(), 2u);
    const COrqRegatta* regatta = game.GetRaceRegatta();
    ASSERT_EQ(regatta->GetNombredetours(), 1u);
    auto* radar = static_cast<COrqRadarDock*>(Hud()->GetHudPart(COrqUIPlayer::Hud_Radar));
    ASSERT_NE(radar, nullptr);
    radar->SetState(0);
    ASSERT_TRUE(radar->AreLaylinesOn()) << "laylines at the race's level";
    COrqCourseComponent* left = nullptr;
    COrqCourseComponent* right = nullptr;
    regatta->GetFinishLineEnds(left, right);
    ASSERT_TRUE(left && right);
    const GmVec2 finish{0.5f * (left->GetPosition2D().x + right->GetPosition2D().x),
                        0.5f * (left->GetPosition2D().y + right->GetPosition2D().y)};

    SailLocalBoat();
    const COrqCompetitor* s = LocalCompetitor();
    ASSERT_NE(s, nullptr);
    const u32 until = GameTime() + 30 * 60 * 1000;
    u32 finalFrames = 0;
    while (GameTime() < until && !LocalFinished())
    {
        RaceFrame();
        Hud()->Update();
        if (s->GetStatus() != COrqReferee::Status_FinalLeg)
            continue;
        // Checked on the first frames of the final leg and then now and then.
        if (finalFrames++ % 200 != 0)
            continue;
        SCOPED_TRACE(finalFrames);
        const GmVec3 goal = radar->ToRadar(finish, s->GetPosition());
        CPlugTree* ring = radar->GetRing();
        EXPECT_TRUE(ring->IsVisible()) << "the ring on the finish line";
        EXPECT_TRUE(RadarNear(ring->GetLocation().m_Trans, goal));
        for (u32 line : {COrqRadarDock::Line_First, COrqRadarDock::Line_Second})
        {
            CPlugTree* tree = radar->GetLine(line);
            EXPECT_TRUE(tree->IsVisible());
            const auto* visual = static_cast<const CPlugVisualLines*>(tree->GetVisual());
            EXPECT_TRUE(RadarNear(visual->GetVertices()[0].m_Position, goal))
                << "a layline from the finish line";
        }
        for (u32 i = 0; i < radar->GetMarkCount(); ++i)
        {
            const CGameMobil* mobil = regatta->GetCourseMobil(i);
            const bool end = mobil == left->GetGameMobil() || mobil == right->GetGameMobil();
            EXPECT_EQ(RadarMarkerRed(radar->GetMarkMarker(i)), end) << "mark " << i;
        }
    }
    EXPECT_GT(finalFrames, 0u) << "the final leg was sailed";
    EXPECT_TRUE(LocalFinished()) << "the local boat finished within 30 minutes";
}
