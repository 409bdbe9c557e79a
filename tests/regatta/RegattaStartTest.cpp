// The race clock, the start and finish lines, the start slots, the fleet and
// match start locations and the gun of a regatta.
#include "audio/AudioTestSound.h"
#include "audio/PlugSound.h"
#include "foundation/LogCapture.h"

#include "RegattaStartTestUtil.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
class RegattaStartTest : public RegattaStartFixture
{
};

TEST_F(RegattaStartTest, ClockCountsGameSecondsAndNeverAZeroFrame)
{
    Frame(40);
    m_Regatta->UpdateClock();
    const f32 first = m_Regatta->GetNow();
    EXPECT_NEAR(first, m_Core->GetClock().GetLiveTime() * 0.001f, 1e-6f);

    Frame(250);
    m_Regatta->UpdateClock();
    EXPECT_NEAR(m_Regatta->GetFrameTime(), 0.25f, 1e-4f);
    EXPECT_NEAR(m_Regatta->GetNow() - first, 0.25f, 1e-4f);

    // Twice in one frame: the second update sees no time pass.
    m_Regatta->UpdateClock();
    EXPECT_EQ(m_Regatta->GetFrameTime(), 0.001f);
}

TEST_F(RegattaStartTest, SlotsOfAFourBoatFleetAreEachDrawnOnceInTheGeneratorsOrder)
{
    constexpr u32 seed = 0x1234567u;
    // What the game's generator gives for pools of 4, 3, 2 and 1 slots, each
    // draw removing its slot and moving the later ones down.
    Game().SetRandomState(seed);
    std::vector<u32> pool = {0, 1, 2, 3};
    std::vector<u32> expected;
    for (u32 left = 4; left > 0; --left)
    {
        const u32 i = Game().NextRandom(0, left - 1);
        expected.push_back(pool[i]);
        pool.erase(pool.begin() + i);
    }

    Game().SetRandomState(seed);
    m_Regatta->InitStartSlots(4);
    EXPECT_EQ(m_Regatta->GetStartSlotCount(), 4u);
    std::vector<u32> drawn;
    for (u32 k = 0; k < 4; ++k)
        drawn.push_back(m_Regatta->PickStartSlot());
    EXPECT_EQ(drawn, expected);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<u32>{0, 1, 2, 3}));
    EXPECT_EQ(m_Regatta->GetStartSlotCount(), 0u);
}

TEST_F(RegattaStartTest, AnEmptyPoolAnswersSlotZeroWithoutDrawing)
{
    Game().SetRandomState(77);
    CLogCapture log;
    EXPECT_EQ(m_Regatta->PickStartSlot(), 0u);
    EXPECT_EQ(Game().GetRandomState(), 77u);
    EXPECT_NE(log.Text().find("start slot"), std::string::npos);

    // Filling appends to what is left.
    m_Regatta->InitStartSlots(2);
    m_Regatta->InitStartSlots(1);
    EXPECT_EQ(m_Regatta->GetStartSlotCount(), 3u);
}

// The game hands itself to the regatta it makes current, and takes itself
// back when another one replaces it; a regatta without a game draws nothing
// (the lower bound) and leaves the generator alone.
TEST_F(RegattaStartTest, OnlyTheCurrentRegattaDrawsFromTheGame)
{
    CMwNodRef<COrqRegatta> first(new COrqRegatta), second(new COrqRegatta);
    Game().SetCurrentRegatta(first.Get());
    EXPECT_EQ(first->GetRaceGame(), &Game());
    Game().SetCurrentRegatta(second.Get());
    EXPECT_EQ(first->GetRaceGame(), nullptr);
    EXPECT_EQ(second->GetRaceGame(), &Game());

    Game().SetRandomState(77);
    first->InitStartSlots(3);
    EXPECT_EQ(first->PickStartSlot(), 0u);
    EXPECT_EQ(Game().GetRandomState(), 77u);
    second->InitStartSlots(3);
    second->PickStartSlot();
    EXPECT_NE(Game().GetRandomState(), 77u);
    Game().SetCurrentRegatta(nullptr);
    EXPECT_EQ(second->GetRaceGame(), nullptr);
}

TEST_F(RegattaStartTest, FleetBoatInSlotZeroStandsBehindTheLeftEndAwayFromTheFirstMark)
{
    BuildFleetCourse();
    Bind();
    constexpr f32 length = 8.f;
    constexpr u32 seed = 99u;
    Game().SetRandomState(seed);
    Game().NextRandom(0, 0);
    const f32 depth = (Game().NextRandomReal(0, 10) + 2) * length;

    Game().SetRandomState(seed);
    m_Regatta->InitStartSlots(1);
    GmIso4 location;
    m_Regatta->PlaceFleetStart(location, 5, 4, length);
    // The mark lies on the perpendicular bisector: stepping back from it is
    // stepping straight back from the line.
    ExpectAt(location.m_Trans, 0, 0, -depth);
    EXPECT_GE(depth, 2 * length);
    EXPECT_LE(depth, 12 * length);
    // Turned off the wind's direction by 0.79 radians.
    GmMat3 heading = GmMat3Identity;
    heading.RotateY(-(0.3f + 0.79f));
    for (u32 i = 0; i < 9; ++i)
        EXPECT_NEAR(location.m_Rot.m[i], heading.m[i], 1e-5f);
}

TEST_F(RegattaStartTest, FleetOfFourSpreadsOverTheLineOneQuarterApart)
{
    BuildFleetCourse();
    Bind();
    Game().SetRandomState(5);
    m_Regatta->InitStartSlots(4);
    std::vector<f32> offsets;
    for (u32 k = 0; k < 4; ++k)
    {
        GmIso4 location;
        m_Regatta->PlaceFleetStart(location, k, 4, 10.f);
        offsets.push_back(location.m_Trans.x);
        EXPECT_LE(location.m_Trans.z, -20.f + 1e-3f);
        EXPECT_GE(location.m_Trans.z, -120.f - 1e-3f);
        EXPECT_EQ(location.m_Trans.y, 0.f);
    }
    std::sort(offsets.begin(), offsets.end());
    for (u32 k = 0; k < 4; ++k)
        EXPECT_NEAR(offsets[k], 25.f * k, 1e-3f);
}

TEST_F(RegattaStartTest, MatchBoatsStartOneLengthBehindOppositeEndsFacingEachOther)
{
    BuildMatchCourse();
    Bind();
    ASSERT_TRUE(m_Regatta->IsMatchRace());
    GmIso4 left, right;
    m_Regatta->PlaceMatchStart(left, 1, 12.f);
    m_Regatta->PlaceMatchStart(right, 0, 12.f);
    ExpectAt(left.m_Trans, 0, 0, -12);
    ExpectAt(right.m_Trans, 100, 0, -12);
    // Each bow (the rotation's z axis) points along the line at the other.
    ExpectAt(left.m_Rot.GetColumn(2), 1, 0, 0, 1e-5f);
    ExpectAt(right.m_Rot.GetColumn(2), -1, 0, 0, 1e-5f);
    ExpectAt(left.m_Rot.GetColumn(1), 0, 1, 0, 1e-5f);
}

TEST_F(RegattaStartTest, LinesAreRecentredToTheLengthAtSeaLevelKeepingTheirRotation)
{
    BuildFleetCourse();
    Bind();
    COrqCourseComponent* startLeft = m_Regatta->GetCourseComponent(0);
    GmIso4 turned = *startLeft->GetGameMobil()->GetMobil()->GetLocation(nullptr);
    turned.RotateY(0.5f);
    turned.m_Trans.y = 4.f;
    startLeft->GetGameMobil()->GetMobil()->SetLocation(turned, nullptr);

    m_Regatta->PlaceLines(40.f);
    ExpectAt(LivePosition(startLeft), 30, 0, 0);
    ExpectAt(LivePosition(m_Regatta->GetCourseComponent(1)), 70, 0, 0);
    ExpectAt(LivePosition(m_Regatta->GetCourseComponent(3)), 10, 0, 300);
    ExpectAt(LivePosition(m_Regatta->GetCourseComponent(4)), 50, 0, 300);
    const GmIso4 placed = startLeft->GetGameMobil()->GetLocation();
    for (u32 i = 0; i < 9; ++i)
        EXPECT_NEAR(placed.m_Rot.m[i], turned.m_Rot.m[i], 1e-6f);
}

TEST_F(RegattaStartTest, GunFiresFromTheLeftStartEndThroughTheGamesPort)
{
    BuildFleetCourse();
    Bind();
    CAudioPort* port = Game().GetAudioPort();
    ASSERT_NE(port, nullptr);
    port->SwitchOn();
    CMwNodRef<CPlugSound> gun = AudioTestSound("regatta_gun.wav");
    gun->SetVolumeAttenuation(-800, false);
    gun->SetPosition(GmVec3{5, 5, 5}, false);
    m_Regatta->SetGunSound(gun.Get());

    m_Regatta->PlaceLines(40.f);
    m_Regatta->PlayGunSound();
    EXPECT_TRUE(port->IsSoundPlaying(gun.Get()));
    ExpectAt(gun->GetPosition(), 30, 0, 0);
    EXPECT_EQ(gun->GetVolumeAttenuation(), 0);
}

// A course read from a file may lack what a race start needs: every start
// operation then leaves things as they were (the boat at the origin), with
// one log line, and reads through nothing missing.
TEST_F(RegattaStartTest, IncompleteCoursesLeaveTheStartAtTheOriginWithALogLine)
{
    struct SCase
    {
        const char* m_Name;
        std::function<void()> m_Build;
        bool m_FleetPlaced;
        bool m_MatchPlaced;
    };
    const SCase cases[] = {
        {"no first mark",
         [this]
         {
             AddStart(EOrqCourseComponentSide_Left, 0, 0);
             AddStart(EOrqCourseComponentSide_Right, 100, 0);
         },
         false, false},
        {"one start end",
         [this]
         {
             AddStart(EOrqCourseComponentSide_Left, 0, 0);
             AddMark(EOrqCourseComponentSide_Left, 50, 200);
         },
         false, false},
        {"ends without mobils",
         [this]
         {
             AddPoint(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Left, 0, 0, false);
             AddPoint(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Right, 100, 0, false);
             AddMark(EOrqCourseComponentSide_Left, 50, 200);
         },
         false, false},
        {"no wind field",
         [this]
         {
             m_Wind->SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
             BuildFleetCourse();
         },
         false, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        m_Regatta = new COrqRegatta;
        m_Wind->SetMeteoType(CSceneToyMeteo::MeteoType_Vent);
        c.m_Build();
        Bind();
        m_Regatta->InitStartSlots(1);
        GmIso4 fleet, match;
        {
            CLogCapture log;
            m_Regatta->PlaceFleetStart(fleet, 0, 1, 10.f);
            EXPECT_EQ(log.Text().empty(), c.m_FleetPlaced);
        }
        {
            CLogCapture log;
            m_Regatta->PlaceMatchStart(match, 1, 10.f);
            EXPECT_EQ(log.Text().empty(), c.m_MatchPlaced);
        }
        if (!c.m_FleetPlaced)
            ExpectAt(fleet.m_Trans, 0, 0, 0);
        if (!c.m_MatchPlaced)
            ExpectAt(match.m_Trans, 0, 0, 0);
        // Whatever is missing, nothing is read through it.
        m_Regatta->PlaceLines(30.f);
        m_Regatta->SetScene(nullptr);
        m_Regatta = nullptr;
    }
}

TEST_F(RegattaStartTest, LinesWithoutEndMobilsStayUnplacedAndTheGunSilent)
{
    AddPoint(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Left, 0, 0, false);
    AddStart(EOrqCourseComponentSide_Right, 100, 0);
    AddMark(EOrqCourseComponentSide_Left, 50, 200);
    Bind();
    CAudioPort* port = Game().GetAudioPort();
    port->SwitchOn();
    CMwNodRef<CPlugSound> gun = AudioTestSound("regatta_gun.wav");
    m_Regatta->SetGunSound(gun.Get());

    CLogCapture log;
    m_Regatta->PlaceLines(40.f);
    ExpectAt(LivePosition(m_Regatta->GetCourseComponent(1)), 100, 0, 0);
    m_Regatta->PlayGunSound();
    EXPECT_FALSE(port->IsSoundPlaying(gun.Get()));
    EXPECT_NE(log.Text().find("line"), std::string::npos);
    EXPECT_NE(log.Text().find("gun"), std::string::npos);
}

TEST_F(RegattaStartTest, GunWithoutASectorIsPlacedButNotPlayed)
{
    BuildFleetCourse();
    CMwNodRef<CScene3d> bare(new CScene3d);
    m_Regatta->SetScene(bare.Get());
    CAudioPort* port = Game().GetAudioPort();
    port->SwitchOn();
    CMwNodRef<CPlugSound> gun = AudioTestSound("regatta_gun.wav");
    gun->SetPosition(GmVec3{5, 5, 5}, false);
    m_Regatta->SetGunSound(gun.Get());
    m_Regatta->PlayGunSound();
    EXPECT_FALSE(port->IsSoundPlaying(gun.Get()));
    // Out of any sector the game mobil answers its saved location.
    ExpectAt(gun->GetPosition(), 0, 0, 0);
    m_Regatta->SetScene(nullptr);
}
} // namespace
