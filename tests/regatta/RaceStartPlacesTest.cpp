// Where the race set-up puts the boats and how the computer helmsmen leave
// their places: a single race of the full fleet, a three-boat challenge
// match and a two-boat match race, built by the game's own race flow on a
// course laid out like the game's (the starting line across the wind, the
// first mark straight up the wind), with boats that sail.
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameMobil.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "regatta/HelmsmanRaceFixture.h"
#include "regatta/OrqChallenge.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqControlPlayerIA.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqRuleGeometry.h"
#include "regatta/SalvorinTestPort.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneMotionAccess.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyDeventIndicator.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySea.h"

#include "RegattaTestUtil.h"
#include "SalvorinGameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The boats: 24 long, 4 wide (the largest class).
constexpr f32 StartHull = 24.f;
constexpr f32 StartBeam = 4.f;
// The wind blows from this direction (a boat heading it is head to wind).
constexpr f32 StartWind = 0.6f;

// A point of the course given in the wind's frame (across: to the right of
// a boat heading into the wind; up: into the wind).
GmVec2 WindFrame(f32 across, f32 up)
{
    const f32 c = std::cos(StartWind), s = std::sin(StartWind);
    // Up the wind is Forward (StartWind) = (-sin, cos); across is its normal.
    return GmVec2{-s * up - c * across, c * up - s * across};
}

// A game whose race scene is a regatta made in code and whose boats are
// made in code with their hull, sails and polars.
class CStartGame : public CSalvorin
{
public:
    bool BuildRaceScene() override
    {
        m_Match = m_ForceMatch || (GetRaceDesc() != nullptr && GetRaceDesc()->m_FleetRace == 0);
        TeardownRace();
        ResetPicking(true);
        m_GameMode = 1;
        SetCurrentRegatta(MakeRegatta().Get());
        return true;
    }
    CSceneToyBoat* LoadRaceBoat(u32) override
    {
        CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
        auto* root = new CPlugTree;
        const f32 l = 0.5f * StartHull, b = 0.5f * StartBeam;
        root->AddChild(CHelmsmanRace::Named("coque", {{-b, 0.f, -l}, {b, 0.f, -l}, {0.f, 1.f, l}}));
        root->AddChild(
            CHelmsmanRace::Named("GrandVoile", {{0.f, 0.f, 3.f}, {0.f, 20.f, -6.f}, {0.f, 0.f, -6.f}}));
        root->AddChild(
            CHelmsmanRace::Named("VoileAvant", {{0.f, 0.f, 11.f}, {0.f, 18.f, 11.f}, {0.f, 0.f, 5.f}}));
        root->AddChild(
            CHelmsmanRace::Named("VoileSpi", {{0.f, 0.f, 12.f}, {0.f, 18.f, 12.f}, {1.f, 0.f, 16.f}}));
        CMwNodRef<CPlugSolid> solid(new CPlugSolid);
        solid->SetTree(root);
        boat->m_ShowWindIndicator = 0;
        boat->SetSolid(solid.Get());
        boat->SetVppFile(m_Polar.Get());
        boat->SetDeventToy(CMwNodRef<CSceneToyDeventIndicator>(new CSceneToyDeventIndicator).Get());
        m_Boats.push_back(boat);
        return boat.Get();
    }
    void ShowMenus() override {}

    // The course built: a match course (six points) when the race
    // description asks for a match race or the test forces one, else a
    // fleet course (seven points).
    bool m_ForceMatch = false;
    bool m_Match = false;

private:
    CMwNodRef<COrqRegatta> MakeRegatta()
    {
        CMwNodRef<COrqRegatta> regatta(new COrqRegatta);
        CMwNodRef<CScene3d> scene(new CScene3d);
        CSceneSector* sector = scene->AddNewSector(0);
        CMwNodRef<CSceneToySea> sea(new CSceneToySea);
        sector->AddMobil(sea.Get(), GmIso4Identity);
        CMwNodRef<CSceneToyMeteo> wind(new CSceneToyMeteo);
        wind->SetMeteoType(CSceneToyMeteo::MeteoType_Vent);
        wind->m_bUseOscillation = 0;
        wind->m_bUseMeteoElements = 0;
        wind->SetSiteIntensity(1.f);
        wind->SetForceGlobale(10.f);
        wind->SetDirectionGlobale(StartWind);
        sector->AddMobil(wind.Get(), GmIso4Identity);
        auto point = [&](u32 type, u32 side, f32 across, f32 up)
        {
            COrqCourseComponent* component = regatta->AddCourseComponent();
            component->SetType(type);
            component->SetSide(side);
            CMwNodRef<CSceneMobil> buoy(new CSceneMobil);
            buoy->SetTree(CHelmsmanRace::Named("Buoy", {{-1.f, 0.f, -1.f}, {1.f, 2.f, 1.f}}));
            regatta->FindOrAddCourseMobil(buoy.Get());
            regatta->AttachCourseMobil(buoy.Get(), component);
            const GmVec2 at = WindFrame(across, up);
            GmIso4 location = GmIso4Identity;
            location.SetTranslation(at.x, 0.f, at.y);
            component->GetGameMobil()->m_SavedLocation = location;
        };
        // The file's line is 200 long; the race lays it out again.
        point(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Left, -100.f, 0.f);
        point(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Right, 100.f, 0.f);
        point(EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, 0.f, 500.f);
        if (!m_Match)
            point(EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, -60.f, 488.f);
        point(EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, 0.f, 36.f);
        point(EOrqCourseComponentType_End, EOrqCourseComponentSide_Left, 75.f, 200.f);
        point(EOrqCourseComponentType_End, EOrqCourseComponentSide_Right, -75.f, 200.f);
        regatta->SetNombredetours(1);
        regatta->SetScene(scene.Get());
        return regatta;
    }

    CMwNodRef<CPlugFileText> m_Polar{MakePolar()};
    std::vector<CMwNodRef<CSceneToyBoat>> m_Boats;

    static CPlugFileText* MakePolar()
    {
        auto* polar = new CPlugFileText;
        polar->SetText(CHelmsmanRace::Polar);
        return polar;
    }
};
} // namespace

namespace
{
// The races whose start is checked.
enum EStartRace
{
    Start_SingleFleet,     // a single race of the full fleet (eight boats)
    Start_ChallengeThree,  // a challenge match of three boats (a fleet race)
    Start_ChallengeTwo,    // a challenge match of two boats (a match race)
    Start_SingleMatchThree // three boats on a match course
};

struct SStartCase
{
    EStartRace m_Race;
    u32 m_Boats;
    const char* m_Name;
};

const SStartCase s_StartCases[] = {
    {Start_SingleFleet, 8, "single race, full fleet"},
    {Start_ChallengeThree, 3, "three-boat challenge match"},
    {Start_ChallengeTwo, 2, "two-boat challenge match"},
    {Start_SingleMatchThree, 3, "three boats on a match course"},
};

constexpr u32 StartSeeds = 6;
} // namespace

class RaceStartPlacesTest : public SalvorinGameFixture
{
protected:
    RaceStartPlacesTest()
    {
        CSceneMotionAccess::Install();
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
        m_Start = WithTestServerPort(new CStartGame);
        m_Game = m_Start.Get();
        m_Start->Init(nullptr, nullptr);
        m_Start->SetRaceDesc(m_Desc.Get());
        m_Start->SetConfig(m_Config.Get());
        m_Desc->m_StartDelay = 1; // three minutes
        m_Desc->SetLevel(1);
    }
    ~RaceStartPlacesTest() override
    {
        if (m_Start)
            m_Start->TeardownRace();
        m_Start = nullptr;
        m_Game = nullptr;
        CSceneMotionAccess::Uninstall();
        COrqLanguages::Get().BuildBuiltInTables();
    }

    // Builds the race through the game's own start; the player's menu asks
    // for the full fleet whatever the race, as a player coming from a full
    // single race has it.
    void StartRace(const SStartCase& c, u32 seed)
    {
        m_Start->TeardownRace();
        m_Start->SetChallenge(nullptr);
        m_Start->m_ForceMatch = c.m_Race == Start_SingleMatchThree;
        m_Desc->m_FleetRace = 1;
        m_Start->m_MenuConcurrents = c.m_Race == Start_SingleFleet ? 6 : c.m_Boats - 2;
        m_Start->BuildRaceParticipants();
        m_Start->SetRandomState(seed * 2654435761u);
        GetMwRandom().Seed(seed);
        if (c.m_Race == Start_SingleFleet || c.m_Race == Start_SingleMatchThree)
        {
            m_Start->StartSinglePlayer();
            return;
        }
        m_Start->m_MenuConcurrents = 6;
        m_Challenge = new COrqChallenge;
        SOrqChallengeStep* step = m_Challenge->AddStep();
        SOrqChallengeMatch* match = m_Challenge->AddMatch(step);
        for (u32 i = 0; i < c.m_Boats; ++i)
        {
            COrqPlayerInfo* record = m_Start->GetClassParticipant(0, i);
            record->m_PlayerType = i == 0 ? EOrqPlayerType_Human : EOrqPlayerType_Computer;
            CFastString name;
            name.Format("Sailor %u", i);
            m_Challenge->AddMatchEntry(match, m_Challenge->AddEntrant(i, name));
        }
        m_Challenge->SetCurrentStep(step);
        m_Challenge->SetCurrentMatch(match);
        m_Start->SetChallenge(m_Challenge.Get());
        m_Start->LoadChallengeRace();
    }

    COrqReferee* Referee() const { return m_Start->GetReferee(); }
    // One race step after a frame: the referee reads the boats.
    void Step(u32 ms)
    {
        Frame(ms);
        m_Start->RaceStep();
    }

    // Where every boat is and what the referee makes of it.
    std::string Describe() const
    {
        std::ostringstream out;
        const COrqReferee* referee = Referee();
        for (u32 i = 0; referee != nullptr && i < referee->GetCompetitorCount(); ++i)
        {
            const COrqCompetitor* c = referee->GetCompetitor(i);
            out << "boat " << i << " at (" << c->GetPosition().x << ", " << c->GetPosition().y << ") heading "
                << c->GetHeading() << " speed " << c->GetSpeed() << " incidents " << c->m_Incidents.GetCount()
                << " situations " << c->m_KeepClearSituations.GetCount() << " contacts "
                << c->m_Contacts.GetCount() << "; hull distances";
            for (u32 k = 0; k < referee->GetCompetitorCount(); ++k)
                if (k != i)
                    out << " " << k << ": " << COrqISAFRuleEngine::HullDistance(c, referee->GetCompetitor(k));
            out << "\n";
        }
        out << "race clock " << (referee != nullptr ? referee->m_RaceClock : 0.f) << "\n";
        return out.str();
    }

    // The least hull distance between two boats of the race.
    f32 LeastHullDistance() const
    {
        f32 least = 1e9f;
        const COrqReferee* referee = Referee();
        for (u32 i = 0; i < referee->GetCompetitorCount(); ++i)
            for (u32 k = i + 1; k < referee->GetCompetitorCount(); ++k)
                least = std::min(least, COrqISAFRuleEngine::HullDistance(referee->GetCompetitor(i),
                                                                         referee->GetCompetitor(k)));
        return least;
    }

    CTempConfigFolder m_ConfigFolder;
    CMwNodRef<COrqConfig> m_Config{new COrqConfig};
    CMwNodRef<CStartGame> m_Start;
    CMwNodRef<COrqChallenge> m_Challenge;
};

// Every boat has its own place: hulls at least a hull length apart; a fleet
// boat stands 2 to 12 lengths behind the line on the side away from the
// first mark, in a slot of the line shared among the race's boats (so the
// slots spread over the whole line); a match boat one length (a further pair
// three) behind an end, the ends taken in turn.
TEST_F(RaceStartPlacesTest, PlacedBoatsStandApartBehindTheLine)
{
    for (const SStartCase& c : s_StartCases)
    {
        for (u32 seed = 1; seed <= StartSeeds; ++seed)
        {
            SCOPED_TRACE(std::string(c.m_Name) + ", seed " + std::to_string(seed));
            StartRace(c, seed);
            ASSERT_NE(Referee(), nullptr);
            ASSERT_EQ(Referee()->GetCompetitorCount(), c.m_Boats);
            Step(10);
            const COrqRegatta* regatta = m_Start->GetRaceRegatta();
            const bool match = c.m_Race == Start_ChallengeTwo || c.m_Race == Start_SingleMatchThree;
            ASSERT_EQ(regatta->IsMatchRace(), match);

            COrqCourseComponent* left = nullptr;
            COrqCourseComponent* right = nullptr;
            regatta->GetStartLineEnds(left, right);
            const GmVec2 l = left->GetPosition2D();
            const GmVec2 r = right->GetPosition2D();
            const GmVec2 mid = (l + r) * 0.5f;
            const f32 line = std::sqrt((r - l).GetSquaredLength());
            const GmVec2 along = (r - l) * (1.f / line);
            const GmVec2 away = mid - regatta->GetFirstMark()->GetPosition2D();
            const GmVec2 back = away * (1.f / std::sqrt(away.GetSquaredLength()));
            EXPECT_NEAR(line, static_cast<f32>(c.m_Boats + 6) * (StartHull + StartBeam), 1e-2f);

            u32 atLeft = 0;
            for (u32 i = 0; i < c.m_Boats; ++i)
            {
                const GmVec2 p = Referee()->GetCompetitor(i)->GetPosition() - l;
                const f32 depth = p.x * back.x + p.y * back.y;
                const f32 share = (p.x * along.x + p.y * along.y) / line;
                if (!match)
                {
                    EXPECT_GE(depth, 2.f * StartHull - 1e-2f) << i << "\n" << Describe();
                    EXPECT_LE(depth, 12.f * StartHull + 1e-2f) << i;
                    const f32 slot = share * static_cast<f32>(c.m_Boats);
                    EXPECT_NEAR(slot, std::round(slot), 1e-3f) << "slot of boat " << i;
                    EXPECT_GE(share, -1e-4f) << i;
                    EXPECT_LT(share, 1.f) << i;
                    continue;
                }
                const f32 row = static_cast<f32>(i / 2);
                EXPECT_NEAR(depth, (1.f + 2.f * row) * StartHull, 1e-2f) << i << "\n" << Describe();
                const bool leftEnd = std::fabs(share) < 1e-3f;
                EXPECT_TRUE(leftEnd || std::fabs(share - 1.f) < 1e-3f) << "at an end: " << i;
                atLeft += leftEnd ? 1 : 0;
                if (i % 2 == 1)
                {
                    EXPECT_EQ(atLeft, (i + 1) / 2) << "each pair at both ends: " << i;
                }
            }
            EXPECT_GE(LeastHullDistance(), StartHull) << Describe();
        }
    }
}

// Twenty seconds of the pre-start with the computer helmsmen steering and
// the player's boat left alone: no hulls overlap, nothing flagged by the
// referee between the boats (no keep-clear situation, no incident, no
// contact).
TEST_F(RaceStartPlacesTest, HelmsmenLeaveTheirPlacesClearOfEachOther)
{
    for (const SStartCase& c : s_StartCases)
    {
        for (u32 seed = 1; seed <= StartSeeds; ++seed)
        {
            SCOPED_TRACE(std::string(c.m_Name) + ", seed " + std::to_string(seed));
            StartRace(c, seed);
            ASSERT_NE(Referee(), nullptr);
            Step(10);
            const f32 until = Referee()->m_RaceClock - 20.f;
            f32 least = LeastHullDistance();
            std::string flagged;
            while (Referee()->m_RaceClock > until && flagged.empty())
            {
                Step(100);
                least = std::min(least, LeastHullDistance());
                for (u32 i = 0; i < c.m_Boats && flagged.empty(); ++i)
                {
                    const COrqCompetitor* boat = Referee()->GetCompetitor(i);
                    if (boat->m_KeepClearSituations.GetCount() != 0 || boat->m_Incidents.GetCount() != 0 ||
                        boat->m_Contacts.GetCount() != 0)
                        flagged = "boat " + std::to_string(i) + " flagged\n" + Describe();
                }
            }
            EXPECT_EQ(flagged, "");
            EXPECT_GT(least, 0.f) << Describe();
            EXPECT_GT(Referee()->m_RaceClock, 150.f) << "still the pre-start";
        }
    }
}
