// The crews of the built boats in a race started by the game: a tack of the
// local boat sends its crew across the deck, its legs striding, where the
// tack's animation bends its limbs for its length and stops; the options page's "Show Characters"
// choice hides the crews it leaves out, which then play nothing.
#include "BoatCrew.h"
#include "BuiltRace.h"

#include "anim/MotionPlayer.h"
#include "foundation/LogCapture.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/tree/PlugTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
bool CrewShown(const CPlugTree* tree)
{
    return tree->HasFlag(CPlugTree::Flag_IsVisible);
}

// The largest change of any element of a bone's rotation between the first
// of the frames and any later one (0 for fewer than two frames).
f32 LargestTurn(const std::vector<GmMat3>& turns)
{
    f32 largest = 0.f;
    for (const GmMat3& turn : turns)
        for (u32 k = 0; k < 9; ++k)
            largest = std::max(largest, std::fabs(turn.m[k] - turns.front().m[k]));
    return largest;
}
} // namespace

class BoatCrewRaceTest : public CBuiltRaceFixture
{
protected:
    // The boat's crew track, or null.
    static CMotionTeamManager* Crew(CSceneToyBoat* boat) { return boat ? boat->m_TeamManager : nullptr; }

    // The crew member of that name, or null.
    static CMotionTeamMate* Mate(CMotionTeamManager* crew, const char* name)
    {
        for (u32 i = 0; i < crew->GetTeamTreeCount(); ++i)
        {
            CFastString id;
            crew->GetTeamTree(i)->GetId().GetNameInto(id);
            if (id.Compare(CFastString(name)) == 0)
                return crew->GetTeamMate(i);
        }
        return nullptr;
    }

    // Turns the boat about the vertical (its heading follows its location).
    static void Turn(CSceneToyBoat* boat, f32 angle)
    {
        GmIso4 location = *boat->GetLocation(nullptr);
        location.m_Rot.SetIdentity();
        location.m_Rot.RotateY(-(boat->m_fHeading + angle)); // heading h faces (-sin h, 0, cos h)
        boat->SetLocation(location);
    }

    // Turns the boat a little a frame, towards the wind (or away from it),
    // until the test holds; false when it never does.
    template <class Test>
    bool TurnUntil(CSceneToyBoat* boat, bool towardsWind, Test test)
    {
        const f32 before = std::fabs(boat->m_fIncidentWindDir);
        Turn(boat, 0.03f);
        RaceFrame();
        const bool closer = std::fabs(boat->m_fIncidentWindDir) < before;
        const f32 step = closer == towardsWind ? 0.03f : -0.03f;
        for (u32 i = 0; i < 400; ++i)
        {
            if (test())
                return true;
            Turn(boat, step);
            RaceFrame();
        }
        return false;
    }
};

TEST_F(BoatCrewRaceTest, TackSendsTheCrewAcrossTheDeckThroughItsTackAnimation)
{
    CLogCapture log;
    Game().m_MenuOptionsShowCharacters = 1; // "My Boat"
    ASSERT_TRUE(StartRace(2));
    CSceneToyBoat* boat = LocalBoat();
    CMotionTeamManager* crew = Crew(boat);
    ASSERT_NE(crew, nullptr) << log.Text();
    ASSERT_EQ(crew->GetAnimList()->GetCount(), u32(ECrewAnim::Count));
    CMotionTeamMate* bowman = Mate(crew, "Bowman");
    ASSERT_NE(bowman, nullptr);
    ASSERT_EQ(bowman->m_AnimPlayers.GetCount(), u32(ECrewAnim::Count));
    CMotionPlayer* tackPlayer = bowman->m_AnimPlayers[u32(ECrewAnim::Tack)].Get();

    // Close-hauled on one tack, with the crew settled on its rail.
    const auto closeHauled = [&] { return std::fabs(std::fabs(boat->m_fIncidentWindDir) - 0.85f) < 0.05f; };
    ASSERT_TRUE(TurnUntil(boat, std::fabs(boat->m_fIncidentWindDir) > 0.85f, closeHauled));
    for (u32 i = 0; i < 200; ++i)
        RaceFrame();
    ASSERT_TRUE(boat->m_bUpwindByAngle);
    ASSERT_FALSE(bowman->m_Active != 0 && bowman->m_Walking != 0);
    const f32 sideBefore = bowman->m_Tree->GetLocation().m_Trans.x;
    const u32 played = crew->GetPlayedActionCount();

    // Through the wind onto the other tack: the crew pose changes with the
    // wind's side, and the bowman sets off on the tack.
    const bool starboard = boat->m_bStarboardWind != 0;
    // On the windward rail: the boat's x axis points to starboard.
    EXPECT_EQ(sideBefore > 0.f, starboard) << sideBefore;
    ASSERT_TRUE(TurnUntil(boat, true, [&] { return (boat->m_bStarboardWind != 0) != starboard; }));
    EXPECT_GT(crew->GetPlayedActionCount(), played);
    const u32 tack = bowman->m_ActionIndex;
    EXPECT_TRUE(tack == u32(ECrewAction::TackToPort) || tack == u32(ECrewAction::TackToStarboard)) << tack;
    EXPECT_EQ(tack, starboard ? u32(ECrewAction::TackToPort) : u32(ECrewAction::TackToStarboard));

    // The bowman walks over, then plays the tack and stops it after its
    // length, seated on the new windward rail. Its limbs bend on the way: the
    // thigh strides while it walks, then the knee unbends from the crouch to
    // the hiking seat and the arm moves.
    CPlugTree* thigh = bowman->m_Tree->FindById(MwId::CreateFromName("BowmanUpperLegL"));
    CPlugTree* shin = bowman->m_Tree->FindById(MwId::CreateFromName("BowmanLowerLegL"));
    CPlugTree* forearm = bowman->m_Tree->FindById(MwId::CreateFromName("BowmanLowerArmR"));
    ASSERT_NE(thigh, nullptr);
    ASSERT_NE(shin, nullptr);
    ASSERT_NE(forearm, nullptr);
    std::vector<GmMat3> walkThigh, tackShin, tackForearm;
    bool walked = bowman->m_Walking != 0, tackStarted = false, tackEnded = false;
    for (u32 i = 0; i < 200 && !tackEnded; ++i)
    {
        RaceFrame();
        walked = walked || bowman->m_Walking != 0;
        if (bowman->m_Walking != 0)
            walkThigh.push_back(thigh->GetLocation().m_Rot);
        if (tackPlayer->IsPlaying())
        {
            tackStarted = true;
            tackShin.push_back(shin->GetLocation().m_Rot);
            tackForearm.push_back(forearm->GetLocation().m_Rot);
        }
        else if (tackStarted)
            tackEnded = true;
    }
    EXPECT_TRUE(walked);
    EXPECT_TRUE(tackStarted);
    EXPECT_TRUE(tackEnded);
    EXPECT_GT(LargestTurn(walkThigh), 0.2f) << "the legs stride while walking";
    EXPECT_GT(LargestTurn(tackShin), 0.4f) << "the knee unbends through the tack";
    EXPECT_GT(LargestTurn(tackForearm), 0.1f) << "the arm turns through the tack";
    EXPECT_EQ(bowman->m_Active, 0u);
    const f32 sideAfter = bowman->m_Tree->GetLocation().m_Trans.x;
    EXPECT_LT(sideBefore * sideAfter, 0.f) << sideBefore << " then " << sideAfter;
    EXPECT_TRUE(CrewShown(bowman->m_Tree));
}

// "Show Characters": "None" (0) hides every crew and plays no manoeuvre,
// "My Boat" (1) shows only the local boat's, "All Boats" (2) every crew.
class ShowCharactersRaceTest : public BoatCrewRaceTest, public testing::WithParamInterface<u32>
{
};

TEST_P(ShowCharactersRaceTest, HidesTheCrewsItLeavesOut)
{
    const u32 option = GetParam();
    Game().m_MenuOptionsShowCharacters = option;
    ASSERT_TRUE(StartRace(3));
    for (u32 i = 0; i < 40; ++i)
        RaceFrame();
    for (u32 p = 0; p < m_Game->GetPlayerCount(); ++p)
    {
        CSceneMobil* mobil = m_Game->GetPlayer(p)->GetMobil();
        CSceneToyBoat* boat =
            mobil && mobil->IsKindOf(CSceneToyBoat::ClassId) ? static_cast<CSceneToyBoat*>(mobil) : nullptr;
        CMotionTeamManager* crew = Crew(boat);
        ASSERT_NE(crew, nullptr);
        ASSERT_GT(crew->GetTeamTreeCount(), 0u);
        const bool shown = boat == LocalBoat() ? option >= 1 : option == 2;
        for (u32 i = 0; i < crew->GetTeamTreeCount(); ++i)
            EXPECT_EQ(CrewShown(crew->GetTeamTree(i)), shown) << "boat " << p << " member " << i;
        // A hidden crew is sent nowhere.
        EXPECT_EQ(crew->GetPlayedActionCount() > 0, shown) << "boat " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, ShowCharactersRaceTest, testing::Values(0u, 1u, 2u));
