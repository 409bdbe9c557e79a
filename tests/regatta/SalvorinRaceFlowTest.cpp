// The game object's race flow: participants, the three starts, players and
// controls, referee, HUD, the race step, the race input's escape and tab
// keys, leaving, and the starts that cannot go on.
#include "foundation/LogCapture.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameMobil.h"
#include "hms/HmsCamera.h"
#include "regatta/OrqChallenge.h"
#include "regatta/OrqChallengeChampionship.h"
#include "regatta/OrqChallengeRoom.h"
#include "regatta/OrqChallengeTournament.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqHudDock.h"
#include "regatta/OrqIAFR.h"
#include "regatta/OrqIAMR.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqMenuChallengeRoom.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqUIButton.h"
#include "regatta/OrqUIPlayer.h"
#include "regatta/SalvorinTestPort.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMotionAccess.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"
#include "vision/VisionViewportDx8.h"

#include "RegattaTestUtil.h"
#include "SalvorinGameFixture.h"
#include "SalvorinInputTestUtil.h"
#include "foundation/MwArchiveTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
// A game object whose race scene is a regatta the test built and whose
// boats are plain boat nodes (the indexes listed as failing load none).
class CFlowGame : public CSalvorin
{
public:
    bool BuildRaceScene() override
    {
        ++m_SceneBuilds;
        m_BuiltCourse = GetRaceDesc() != nullptr ? GetRaceDesc()->m_FleetRace : 1;
        TeardownRace();
        ResetPicking(true);
        m_GameMode = 1;
        if (!m_SceneOk)
            return false;
        SetCurrentRegatta(m_NextRegatta.Get());
        return true;
    }
    CSceneToyBoat* LoadRaceBoat(u32 index) override
    {
        if (m_FailingBoats.count(index) != 0)
            return nullptr;
        CMwNodRef<CSceneToyBoat> boat = new CSceneToyBoat;
        boat->m_RealBoatLength = 10.f;
        boat->m_RealBoatWidth = 3.f;
        m_Boats.push_back(boat);
        return boat.Get();
    }
    void ShowMenus() override { ++m_MenusShown; }
    bool IsNetworkGame() const override { return m_Network; }
    u32 GetNetRoomPlayerCount() const override { return m_RoomPlayers; }

    CMwNodRef<COrqRegatta> m_NextRegatta;
    bool m_SceneOk = true;
    u32 m_SceneBuilds = 0;
    u32 m_BuiltCourse = 1; // the race description's course when the scene was built
    std::set<u32> m_FailingBoats;
    std::vector<CMwNodRef<CSceneToyBoat>> m_Boats;
    u32 m_MenusShown = 0;
    bool m_Network = false;
    u32 m_RoomPlayers = 0;
};

// Which course points a test regatta has.
enum ECourse
{
    Course_Fleet,       // start ends, one mark, finish ends
    Course_Match,       // six points
    Course_NoMark,      // no In mark
    Course_NoStartEnd,  // the right start end missing
    Course_MobillessEnd // a finish end without its mobil
};

// A regatta over a scene with one sector and a wind field; the start line
// from (0, 0) to (100, 0), the first mark at (50, 200), the finish line
// from (0, 300) to (60, 300).
CMwNodRef<COrqRegatta> MakeRegatta(ECourse course)
{
    CMwNodRef<COrqRegatta> regatta = new COrqRegatta;
    CMwNodRef<CScene3d> scene = new CScene3d;
    CSceneSector* sector = scene->AddNewSector(0);
    CMwNodRef<CSceneToyMeteo> wind = new CSceneToyMeteo;
    wind->SetMeteoType(CSceneToyMeteo::MeteoType_Vent);
    wind->SetDirectionGlobale(0.3f);
    sector->AddMobil(wind.Get(), GmIso4Identity);
    auto point = [&](u32 type, u32 side, f32 x, f32 z, bool withMobil = true)
    {
        COrqCourseComponent* component = regatta->AddCourseComponent();
        component->SetType(type);
        component->SetSide(side);
        if (!withMobil)
            return;
        CMwNodRef<CSceneMobil> mobil = new CSceneMobil;
        regatta->FindOrAddCourseMobil(mobil.Get());
        regatta->AttachCourseMobil(mobil.Get(), component);
        GmIso4 at = GmIso4Identity;
        at.SetTranslation(x, 0.f, z);
        component->GetGameMobil()->m_SavedLocation = at;
    };
    point(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Left, 0, 0);
    if (course != Course_NoStartEnd)
        point(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Right, 100, 0);
    if (course != Course_NoMark)
        point(EOrqCourseComponentType_In, EOrqCourseComponentSide_Right, 50, 200);
    if (course == Course_Match)
        point(EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, 50, 20);
    point(EOrqCourseComponentType_End, EOrqCourseComponentSide_Left, 0, 300);
    point(EOrqCourseComponentType_End, EOrqCourseComponentSide_Right, 60, 300, course != Course_MobillessEnd);
    regatta->SetScene(scene.Get());
    return regatta;
}

CSceneToyBoat* BoatOf(const CGamePlayer* player)
{
    CSceneMobil* mobil = player->GetMobil();
    return mobil != nullptr && mobil->IsKindOf(CSceneToyBoat::ClassId) ? static_cast<CSceneToyBoat*>(mobil)
                                                                       : nullptr;
}

COrqControlPlayer* HumanOf(const CGamePlayer* player)
{
    CGameControlPlayer* control = player->GetControl();
    return control != nullptr && control->IsKindOf(COrqControlPlayer::ClassId)
               ? static_cast<COrqControlPlayer*>(control)
               : nullptr;
}

const GmRect& CameraRect(const CGamePlayer* player)
{
    return HumanOf(player)->GetCamera()->GetHmsCamera()->GetDrawRect();
}

const GmRect& HudRect(const CGamePlayer* player)
{
    const CGameUIPlayer* ui = player->GetUI();
    return static_cast<const COrqUIPlayer*>(ui)->GetMainCamera()->GetHmsCamera()->GetDrawRect();
}

void ExpectRect(const GmRect& rect, f32 x0, f32 y0, f32 x1, f32 y1, const char* what)
{
    EXPECT_EQ(rect.m_X0, x0) << what;
    EXPECT_EQ(rect.m_Y0, y0) << what;
    EXPECT_EQ(rect.m_X1, x1) << what;
    EXPECT_EQ(rect.m_Y1, y1) << what;
}
} // namespace

class SalvorinRaceFlowTest : public SalvorinGameFixture
{
protected:
    SalvorinRaceFlowTest()
    {
        CSceneMotionAccess::Install();
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
        m_Flow = WithTestServerPort(new CFlowGame);
        m_Game = m_Flow.Get();
        m_Flow->Init(nullptr, nullptr);
        m_Flow->SetRaceDesc(m_Desc.Get());
        m_Config = new COrqConfig;
        m_Flow->SetConfig(m_Config.Get());
        m_Desc->m_StartDelay = 0;
    }
    ~SalvorinRaceFlowTest() override
    {
        if (m_Flow)
            m_Flow->TeardownRace();
        m_Flow = nullptr;
        m_Game = nullptr;
        CSceneMotionAccess::Uninstall();
        COrqLanguages::Get().BuildBuiltInTables();
    }

    // A race on a new regatta of that course: participants rebuilt with
    // the number of boats (the first a human, the others computers).
    CFlowGame& Prepare(ECourse course, u32 boats, u32 level = 1)
    {
        m_Flow->m_NextRegatta = MakeRegatta(course);
        m_Desc->SetLevel(level);
        m_Desc->m_FleetRace = course == Course_Match ? 0 : 1;
        m_Flow->m_MenuConcurrents = boats - 2;
        m_Flow->BuildRaceParticipants();
        return *m_Flow;
    }
    COrqRegatta* Regatta() const { return m_Flow->GetRaceRegatta(); }

    CTempConfigFolder m_ConfigFolder;
    CMwNodRef<CFlowGame> m_Flow;
    CMwNodRef<COrqConfig> m_Config;
};

// ---------------------------------------------------------------------------
// Participants.

TEST_F(SalvorinRaceFlowTest, ParticipantsFallIntoTheirBucketsInArrivalOrder)
{
    CFlowGame& game = *m_Flow;
    auto buckets = [&game]()
    {
        std::vector<u32> sizes;
        for (u32 b = 0; b < game.m_CurrentPlayerInfos.GetBucketCount(); ++b)
            sizes.push_back(game.m_CurrentPlayerInfos.GetBucketSize(b));
        return sizes;
    };

    // The class set of the race's boat class: the first human, then computers.
    SetBoatClass(1);
    game.m_MenuConcurrents = 2;
    game.BuildRaceParticipants();
    EXPECT_EQ(buckets(), (std::vector<u32>{1, 3, 0, 0}));
    for (u32 k = 0; k < 4; ++k)
    {
        EXPECT_EQ(game.GetRaceParticipant(k), game.GetClassParticipant(1, k)) << k;
        EXPECT_EQ(game.GetRaceParticipant(k)->m_PlayerType, k == 0 ? 0u : 1u) << k;
    }

    // Never more than the eight records of a set.
    for (u32 concurrents : {9u, 0xFFFFFFFFu})
    {
        game.m_MenuConcurrents = concurrents;
        game.BuildRaceParticipants();
        EXPECT_EQ(game.m_CurrentPlayerInfos.GetCount(), 8u) << concurrents;
    }

    // A championship sails its own entrants, without ids.
    game.m_MenuConcurrents = 0;
    game.m_CurrentChampionship = 3;
    game.GetChampionshipEntrant(2, 1)->m_Id = 5;
    game.BuildRaceParticipants();
    EXPECT_EQ(buckets(), (std::vector<u32>{1, 1, 0, 0}));
    EXPECT_EQ(game.GetRaceParticipant(0), game.GetChampionshipEntrant(2, 0));
    EXPECT_EQ(game.GetRaceParticipant(1), game.GetChampionshipEntrant(2, 1));
    EXPECT_EQ(game.GetRaceParticipant(1)->m_Id, 0xFFFFFFFFu);
    game.m_CurrentChampionship = 0;

    // A network game: the local records by their own type, the room's
    // other players in the network bucket, eight at most.
    game.m_Network = true;
    game.m_IsSplitScreen = true;
    game.GetMenuParticipant(0)->m_PlayerType = 1;
    game.GetMenuParticipant(1)->m_PlayerType = 0;
    game.m_RoomPlayers = 5;
    game.BuildRaceParticipants();
    EXPECT_EQ(buckets(), (std::vector<u32>{1, 1, 3, 0}));
    const u32 expected[] = {1, 0, 2, 3, 4};
    for (u32 k = 0; k < 5; ++k)
        EXPECT_EQ(game.GetRaceParticipant(k), game.GetMenuParticipant(expected[k])) << k;
    game.m_RoomPlayers = 20;
    game.BuildRaceParticipants();
    EXPECT_EQ(game.m_CurrentPlayerInfos.GetCount(), 8u);
    game.m_IsSplitScreen = false;
}

// ---------------------------------------------------------------------------
// Single-player starts.

TEST_F(SalvorinRaceFlowTest, SinglePlayerRaceIsBuiltAndCountsDown)
{
    CFlowGame& game = Prepare(Course_Fleet, 3);
    m_Desc->m_StartDelay = 1;
    Frame(10);
    ASSERT_TRUE(game.GetViewport() && game.GetViewport()->IsKindOf(CVisionViewportDx8::ClassId));
    auto* viewport = static_cast<CVisionViewportDx8*>(game.GetViewport());
    EXPECT_FALSE(viewport->m_ShadowSightRule) << "a viewport the race has not set up";
    game.StartSinglePlayer();
    // The race leaves out the shadows no camera can see.
    EXPECT_TRUE(viewport->m_ShadowSightRule);
    // The clock restarted as the race began, then the countdown was set.
    const u32 now = *CMwCmdBufferCore::GetInstance()->GetClock().GetTime();

    ASSERT_EQ(game.GetPlayerCount(), 3u);
    EXPECT_EQ(game.m_GameMode, 1u);
    EXPECT_EQ(game.GetLoadingDisplay(), nullptr);
    EXPECT_EQ(game.GetLoadedBoatCount(), 0u) << "the loaded boats are released";
    EXPECT_EQ(Regatta()->GetStartTime(), now + 180000u);
    EXPECT_EQ(Regatta()->GetStartSlotCount(), 0u) << "every slot drawn";
    EXPECT_NE(Regatta()->GetLineMobil(), nullptr);

    const CGamePlayer* human = game.GetPlayer(0);
    ASSERT_NE(HumanOf(human), nullptr);
    EXPECT_EQ(HumanOf(human)->GetInputSlot(), 0);
    EXPECT_EQ(HumanOf(human)->GetBoat(), BoatOf(human));
    ExpectRect(CameraRect(human), -1, -1, 1, 1, "camera");
    ExpectRect(HudRect(human), -1, -1, 1, 1, "HUD");
    EXPECT_TRUE(BoatOf(human)->HasCamera(HumanOf(human)->GetCamera()->GetHmsCamera()));
    for (u32 k = 0; k < 3; ++k)
    {
        const COrqPlayer* player = static_cast<COrqPlayer*>(game.GetPlayer(k));
        EXPECT_EQ(player->GetPlayerInfo(), game.GetRaceParticipant(k)) << k;
        EXPECT_EQ(player->m_PlayerId, static_cast<s32>(k)) << k;
        EXPECT_STREQ(player->GetName().GetText(), game.GetRaceParticipant(k)->m_Name.GetText()) << k;
        EXPECT_NE(player->GetBoatInfo(), nullptr) << "labels shown " << k;
        EXPECT_EQ(BoatOf(player)->GetSector(), Regatta()->GetScene()->GetSector(0)) << k;
        EXPECT_EQ(BoatOf(player)->m_fVentIntense, 15.f) << k;
        EXPECT_EQ(player->GetControl()->IsKindOf(COrqIAFR::ClassId), k > 0) << k;
    }
    EXPECT_EQ(game.m_ShowBoatInfoNext, 0u);

    const COrqReferee* referee = game.GetReferee();
    ASSERT_NE(referee, nullptr);
    ASSERT_EQ(referee->GetCompetitorCount(), 3u);
    EXPECT_EQ(referee->GetCompetitor(0)->GetPlayer(), game.GetPlayer(0));
    const auto* helmsman = static_cast<COrqControlPlayerIA*>(game.GetPlayer(1)->GetControl());
    EXPECT_EQ(helmsman->GetReferee(), referee);
    EXPECT_EQ(helmsman->GetRegatta(), Regatta());
    EXPECT_EQ(helmsman->GetBoat(), BoatOf(game.GetPlayer(1)));
}

// Two boats at the least, eight at the most; the level rules of the
// controls.
TEST_F(SalvorinRaceFlowTest, BoatCountsAndLevelRules)
{
    struct SCase
    {
        u32 m_Boats;
        u32 m_Level;
        f32 m_SpeedFactor;
        u32 m_WindIndicator;
        u32 m_HumanAutoTrim;
    };
    const SCase cases[] = {{2, 0, 0.9f, 1, 1}, {8, 1, 1.0f, 1, 1}, {3, 2, 1.025f, 0, 1}, {3, 3, 1.04f, 0, 0}};
    for (const SCase& c : cases)
    {
        CFlowGame& game = Prepare(Course_Fleet, c.m_Boats, c.m_Level);
        game.StartSinglePlayer();
        ASSERT_EQ(game.GetPlayerCount(), c.m_Boats) << c.m_Level;
        const CSceneToyBoat* human = BoatOf(game.GetPlayer(0));
        EXPECT_EQ(human->m_ShowWindIndicator, c.m_WindIndicator) << c.m_Level;
        EXPECT_EQ(human->m_bAutoTrim, c.m_HumanAutoTrim) << c.m_Level;
        const CSceneToyBoat* computer = BoatOf(game.GetPlayer(1));
        EXPECT_FLOAT_EQ(computer->m_fSpeedFactor, c.m_SpeedFactor) << c.m_Level;
        EXPECT_EQ(computer->m_bAutoTrim, 1u) << c.m_Level;
        game.TeardownRace();
        EXPECT_EQ(game.GetPlayerCount(), 0u);
        EXPECT_EQ(game.GetRaceRegatta(), nullptr);
    }
}

// The first boat's side is drawn, the second takes the other; both sides
// come up over a few draws.
TEST_F(SalvorinRaceFlowTest, MatchBoatsStartOnOppositeSides)
{
    std::set<u32> firstSides;
    for (u32 seed = 1; seed <= 12; ++seed)
    {
        CFlowGame& game = Prepare(Course_Match, 2);
        game.SetRandomState(seed * 2654435761u);
        game.StartSinglePlayer();
        ASSERT_EQ(game.GetPlayerCount(), 2u);
        EXPECT_TRUE(game.GetPlayer(1)->GetControl()->IsKindOf(COrqIAMR::ClassId));
        const u32 side = game.m_MatchRaceSide;
        firstSides.insert(side);
        for (u32 k = 0; k < 2; ++k)
        {
            CSceneToyBoat* boat = BoatOf(game.GetPlayer(k));
            GmIso4 expected = GmIso4Identity;
            Regatta()->PlaceMatchStart(expected, k == 0 ? side : 1 - side, boat->m_RealBoatLength);
            const GmIso4* at = boat->GetLocation();
            ASSERT_NE(at, nullptr);
            EXPECT_NEAR(at->m_Trans.x, expected.m_Trans.x, 1e-3f) << seed << " boat " << k;
            EXPECT_NEAR(at->m_Trans.z, expected.m_Trans.z, 1e-3f) << seed << " boat " << k;
        }
        game.TeardownRace();
    }
    EXPECT_EQ(firstSides.size(), 2u);
}

TEST_F(SalvorinRaceFlowTest, UnlockNameUnlocksEverything)
{
    ASSERT_EQ(std::string(CSalvorin::GetUnlockName()).size(), 13u);
    CFlowGame& game = Prepare(Course_Fleet, 2);
    const std::string name = CSalvorin::GetUnlockName();
    game.GetRaceParticipant(0)->m_Name = name.substr(0, 12).c_str(); // one short: nothing
    game.StartSinglePlayer();
    EXPECT_EQ(m_Config->m_Force7Unlocked, 0u);
    game.GetRaceParticipant(0)->m_Name = name.c_str();
    game.StartSinglePlayer();
    EXPECT_EQ(m_Config->m_Force7Unlocked, 1u);
    for (u32 site : m_Config->m_SiteUnlocked)
        EXPECT_EQ(site, 1u);
    for (u32 locked : m_Config->m_NbBoatsLocked)
        EXPECT_EQ(locked, 0u);
    for (u32 championship : m_Config->m_ChampionshipUnlocked)
        EXPECT_EQ(championship, 1u);
}

TEST_F(SalvorinRaceFlowTest, StartTimeByStartDelay)
{
    CFlowGame& game = Prepare(Course_Fleet, 2);
    game.SetCurrentRegatta(m_Flow->m_NextRegatta.Get());
    Frame(10);
    const u32 now = *CMwCmdBufferCore::GetInstance()->GetClock().GetTime();
    const std::pair<u32, u32> cases[] = {{0, now + 60000}, {1, now + 180000}, {2, now + 300000}, {3, 4242}};
    for (const auto& [delay, expected] : cases)
    {
        Regatta()->SetStartTime(4242);
        m_Desc->m_StartDelay = delay;
        game.ScheduleStart();
        EXPECT_EQ(Regatta()->GetStartTime(), expected) << delay;
    }
}

// ---------------------------------------------------------------------------
// Split screen.

TEST_F(SalvorinRaceFlowTest, SplitScreenRectanglesInputNumbersAndLeaving)
{
    CFlowGame& game = Prepare(Course_Fleet, 3);
    game.StartSplitScreen();
    ASSERT_EQ(game.GetPlayerCount(), 3u);
    EXPECT_TRUE(game.m_IsSplitScreen);
    EXPECT_EQ(game.GetViewport()->m_EnableTextureRender, 0u);
    EXPECT_EQ(game.GetRaceParticipant(1)->m_PlayerType, 0u);
    for (u32 k = 0; k < 2; ++k)
    {
        ASSERT_NE(HumanOf(game.GetPlayer(k)), nullptr) << k;
        EXPECT_EQ(HumanOf(game.GetPlayer(k))->GetInputSlot(), static_cast<s32>(k));
        EXPECT_EQ(game.GetPlayer(k)->m_PlayerId, static_cast<s32>(k));
    }
    ExpectRect(CameraRect(game.GetPlayer(0)), -1, -1, 1, 0, "first camera");
    ExpectRect(HudRect(game.GetPlayer(0)), -1, -1, 1, 0, "first HUD");
    ExpectRect(CameraRect(game.GetPlayer(1)), -1, 0, 1, 1, "second camera");
    ExpectRect(HudRect(game.GetPlayer(1)), -1, 0, 1, 1, "second HUD");
    EXPECT_EQ(HumanOf(game.GetPlayer(2)), nullptr);
    EXPECT_EQ(game.GetPlayer(2)->m_PlayerId, 2);
    EXPECT_EQ(BoatOf(game.GetPlayer(0))->m_bWindSound, 1u) << "sounds for the first human only";
    EXPECT_EQ(BoatOf(game.GetPlayer(1))->m_bWindSound, 0u);

    // The first human's panel states are kept; the second participant
    // turns back into a computer helmsman.
    auto* hud = static_cast<COrqUIPlayer*>(game.GetPlayer(0)->GetUI());
    hud->SetPanelShown(COrqUIPlayer::Panel_Radar, false);
    hud->SetPanelShown(COrqUIPlayer::Panel_Boussole, true);
    m_Config->m_PanelShown[1] = 0;
    const u32 shown = game.m_MenusShown;
    game.LeaveRace();
    EXPECT_EQ(game.GetRaceParticipant(1)->m_PlayerType, 1u);
    EXPECT_FALSE(game.m_IsSplitScreen);
    EXPECT_EQ(game.GetViewport()->m_EnableTextureRender, 1u);
    EXPECT_EQ(m_Config->m_PanelShown[5], 0u) << "radar";
    EXPECT_EQ(m_Config->m_PanelShown[1], 1u) << "compass";
    EXPECT_EQ(game.GetPlayerCount(), 0u);
    EXPECT_EQ(game.GetReferee(), nullptr);
    EXPECT_EQ(game.GetRaceRegatta(), nullptr);
    EXPECT_EQ(game.m_GameMode, 0u);
    EXPECT_EQ(game.m_MenusShown, shown + 1);
}

// The docks of the first human's HUD: chat, compass, efficiency, heel,
// rules, radar (the order of the saved panel states).
namespace
{
constexpr u32 FlowPanels[6] = {COrqUIPlayer::Panel_Chat,       COrqUIPlayer::Panel_Boussole,
                               COrqUIPlayer::Panel_Efficacite, COrqUIPlayer::Panel_Gite,
                               COrqUIPlayer::Panel_Isaf,       COrqUIPlayer::Panel_Radar};

std::vector<u32> DockStates(CSalvorin& game)
{
    std::vector<u32> states;
    for (u32 i = 0; i < game.GetPlayerCount(); ++i)
    {
        const CGameUIPlayer* ui = game.GetPlayer(i)->GetUI();
        if (HumanOf(game.GetPlayer(i)) == nullptr || ui == nullptr || !ui->IsKindOf(COrqUIPlayer::ClassId))
            continue;
        for (u32 panel : FlowPanels)
        {
            const COrqHudDock* dock = static_cast<const COrqUIPlayer*>(ui)->GetPanelDock(panel);
            states.push_back(dock != nullptr ? dock->GetState() : 99u);
        }
        break;
    }
    return states;
}

COrqUIPlayer* FirstHud(CSalvorin& game)
{
    for (u32 i = 0; i < game.GetPlayerCount(); ++i)
        if (HumanOf(game.GetPlayer(i)) != nullptr)
            return static_cast<COrqUIPlayer*>(game.GetPlayer(i)->GetUI());
    return nullptr;
}
} // namespace

// A race starts with the docks as the player left them in the last one,
// whether they were turned by a panel key or by a click on their handle,
// whatever ended that race (leaving it, the next challenge match, a
// championship race after a challenge's) and across the settings' file. A
// turn still running when the race ends counts as done.
TEST_F(SalvorinRaceFlowTest, RacesStartWithTheDocksAsTheyWereLeft)
{
    CFlowGame& game = Prepare(Course_Fleet, 2);
    game.StartSinglePlayer();
    COrqUIPlayer* hud = FirstHud(game);
    ASSERT_NE(hud, nullptr);
    const std::vector<u32> defaults(6, 1u);
    ASSERT_EQ(DockStates(game), defaults) << "a new configuration's states";

    // The chat dock by its handle, the radar by its key; the compass's turn
    // still running when the race is left.
    COrqHudDock* chat = hud->GetPanelDock(COrqUIPlayer::Panel_Chat);
    chat->OnElementAction(chat->GetHandle());
    hud->TogglePanel(COrqUIPlayer::Panel_Radar);
    hud->TogglePanel(COrqUIPlayer::Panel_Radar); // ignored: the dock is turning
    Frame(600);
    Frame(600);
    hud->TogglePanel(COrqUIPlayer::Panel_Boussole);
    Frame(100);
    const std::vector<u32> left{0, 0, 1, 1, 1, 0};
    game.LeaveRace();
    Prepare(Course_Fleet, 2);
    game.StartSinglePlayer();
    EXPECT_EQ(DockStates(game), left) << "the next race";

    // A challenge's match, its next match, then a championship race.
    for (u32 i = 0; i < CSalvorin::SetSize; ++i)
        game.GetClassParticipant(0, i)->m_PlayerType = EOrqPlayerType_Computer;
    game.GetClassParticipant(0, 0)->m_PlayerType = EOrqPlayerType_Human;
    game.m_NextRegatta = MakeRegatta(Course_Fleet);
    game.StartChallenge();
    ASSERT_TRUE(game.HasChallengeMatchesLeft());
    EXPECT_EQ(DockStates(game), left) << "a challenge's match";
    hud = FirstHud(game);
    ASSERT_NE(hud, nullptr);
    COrqHudDock* rules = hud->GetPanelDock(COrqUIPlayer::Panel_Isaf);
    rules->OnElementAction(rules->GetHandle());
    Frame(600);
    Frame(600);
    const std::vector<u32> inChallenge{0, 0, 1, 1, 0, 0};
    game.m_NextRegatta = MakeRegatta(Course_Fleet);
    game.LoadChallengeRace();
    EXPECT_EQ(DockStates(game), inChallenge) << "the challenge's next match";
    hud = FirstHud(game);
    ASSERT_NE(hud, nullptr);
    hud->TogglePanel(COrqUIPlayer::Panel_Gite);
    Frame(600);
    Frame(600);
    const std::vector<u32> afterChallenge{0, 0, 1, 0, 0, 0};
    game.LeaveRace();
    game.SetCurrentChampionship(3);
    game.PrepareChampionshipRace();
    game.m_NextRegatta = MakeRegatta(Course_Fleet);
    game.StartSinglePlayer();
    EXPECT_EQ(DockStates(game), afterChallenge) << "a championship race after the challenge";
    game.LeaveRace();
    game.SetCurrentChampionship(0);

    // Saved, read back into a new configuration, and a race built from it.
    EXPECT_EQ(std::vector<u32>(m_Config->m_PanelShown, m_Config->m_PanelShown + 6), afterChallenge);
    CMemoryArchive out;
    m_Config->Archive(out.Get());
    CMwNodRef<COrqConfig> loaded = new COrqConfig;
    {
        CMemoryArchive in(out.Bytes());
        loaded->Archive(in.Get());
    }
    game.SetConfig(loaded.Get());
    game.SetRaceDesc(m_Desc.Get());
    Prepare(Course_Fleet, 2);
    game.StartSinglePlayer();
    EXPECT_EQ(DockStates(game), afterChallenge) << "after the settings' save and load";
}

// The first frame of a race says how the player's sails are trimmed: by
// themselves below level 3 (the trim keys do nothing then), by hand from
// level 3; the chat history keeps the notice.
TEST_F(SalvorinRaceFlowTest, RaceStartTellsTheSailTrimMode)
{
    struct SCase
    {
        u32 m_Level;
        const char* m_Text;
    };
    for (const SCase& c : {SCase{1, "Automatic Sails Mode"}, SCase{3, "Manual Sails Mode"}})
    {
        SCOPED_TRACE(c.m_Level);
        CFlowGame& game = Prepare(Course_Fleet, 2, c.m_Level);
        game.StartSinglePlayer();
        COrqUIPlayer* hud = FirstHud(game);
        ASSERT_NE(hud, nullptr);
        game.RaceStep();
        EXPECT_STREQ(hud->GetMessage().GetText().GetText(), c.m_Text);
        ASSERT_NE(hud->GetChatDock(), nullptr);
        ASSERT_FALSE(hud->GetChatDock()->GetEntries().empty());
        EXPECT_STREQ(hud->GetChatDock()->GetEntries().back().m_Text.GetText(), c.m_Text);
        // Said once: a later notice is not pushed aside.
        hud->GetMessage().Show("Flag P: Preparatory signal", 0, 1, 0);
        game.RaceStep();
        EXPECT_STREQ(hud->GetMessage().GetText().GetText(), "Flag P: Preparatory signal");
        game.LeaveRace();
    }
}

// ---------------------------------------------------------------------------
// Challenges.

// A competition no local player sails is settled by its own simulation:
// no race is built, the menus stay, every race has its result.
TEST_F(SalvorinRaceFlowTest, ComputerOnlyChallengeIsSettledWithoutARace)
{
    CFlowGame& game = Prepare(Course_Fleet, 4);
    for (u32 i = 0; i < CSalvorin::SetSize; ++i)
        game.GetClassParticipant(0, i)->m_PlayerType = EOrqPlayerType_Computer;
    const u32 builds = game.m_SceneBuilds;
    game.StartChallenge();

    const COrqChallenge* challenge = game.GetCurrentChallenge();
    ASSERT_NE(challenge, nullptr);
    ASSERT_EQ(challenge->GetRaces().GetCount(), 3u);
    EXPECT_STREQ(challenge->GetRaces()[1]->m_Name.GetText(), "PortoCervo");
    EXPECT_EQ(challenge->GetRaces()[1]->m_Site, 1u);
    EXPECT_EQ(challenge->GetEntrants().GetCount(), 4u);
    EXPECT_TRUE(challenge->IsFinished());
    for (const SOrqChallengeStep* step : challenge->GetSteps())
        EXPECT_EQ(step->m_Matches[0]->m_Pending, 0u);
    u32 points = 0;
    for (const SOrqChallengeEntrant* entrant : challenge->GetEntrants())
        points += entrant->m_Points;
    EXPECT_EQ(points, 3u * (6 + 5 + 4 + 3));
    EXPECT_EQ(game.m_SceneBuilds, builds);
    EXPECT_EQ(game.GetPlayerCount(), 0u);
    EXPECT_EQ(game.m_GameMode, 0u);
    EXPECT_FALSE(game.HasChallengeMatchesLeft());
}

// A challenge entrant beyond the eight class records sails a record made
// for the race; a human entrant is a local player with its input number.
TEST_F(SalvorinRaceFlowTest, ChallengeEntrantsBeyondTheClassSet)
{
    CFlowGame& game = Prepare(Course_Fleet, 2);
    game.GetClassParticipant(0, 0)->m_PlayerType = EOrqPlayerType_Human;
    game.GetClassParticipant(0, 0)->m_Name = "Local";
    CMwNodRef<COrqChallenge> challenge = new COrqChallenge;
    SOrqChallengeEntrant* local = challenge->AddEntrant(0, CFastString("Local"));
    SOrqChallengeEntrant* far = challenge->AddEntrant(9, CFastString("Far Away"));
    SOrqChallengeRace* race = challenge->AddRace(2, CFastString("LaTrinite"));
    SOrqChallengeStep* step = challenge->AddStep();
    SOrqChallengeMatch* match = challenge->AddMatch(step);
    match->m_Race = race;
    challenge->AddMatchEntry(match, local);
    challenge->AddMatchEntry(match, far);
    challenge->SetCurrentStep(step);
    challenge->SetCurrentMatch(match);
    game.SetChallenge(challenge.Get());

    m_Desc->m_Site = 0;
    game.LoadChallengeRace();
    ASSERT_EQ(game.GetPlayerCount(), 2u);
    // The match is sailed on a description of its own: the single race's
    // settings stay as the player left them.
    ASSERT_NE(game.GetRaceDesc(), nullptr);
    EXPECT_EQ(game.GetRaceDesc()->m_Site, 2u);
    EXPECT_NE(game.GetRaceDesc(), m_Desc.Get());
    EXPECT_EQ(m_Desc->m_Site, 0u);
    EXPECT_EQ(HumanOf(game.GetPlayer(0))->GetInputSlot(), 0);
    ExpectRect(CameraRect(game.GetPlayer(0)), -1, -1, 1, 1, "camera");
    EXPECT_NE(game.GetReferee(), nullptr);
    const auto* farPlayer = static_cast<COrqPlayer*>(game.GetPlayer(1));
    const COrqPlayerInfo* record = farPlayer->GetPlayerInfo();
    ASSERT_NE(record, nullptr);
    for (u32 i = 0; i < CSalvorin::SetSize; ++i)
        EXPECT_NE(record, game.GetClassParticipant(0, i));
    EXPECT_EQ(record->m_PlayerType, 1u);
    EXPECT_STREQ(farPlayer->GetName().GetText(), "Far Away");
    EXPECT_TRUE(farPlayer->GetControl()->IsKindOf(COrqIAFR::ClassId));
}

// The challenge room's competition is sailed by the room's own records
// (their names, a human one with its camera); a tournament's two-boat match,
// which names no race, is a match race at the race description's site, and
// counts only once the race is left.
TEST_F(SalvorinRaceFlowTest, ChallengeRoomStartsItsCompetitionInTheGame)
{
    CFlowGame& game = Prepare(Course_Match, 2);
    m_Desc->m_Site = 3;
    m_Desc->m_FleetRace = 1;
    COrqChallengeRoom* room = game.MakeChallengeRoom();
    ASSERT_EQ(game.MakeChallengeRoom(), room) << "made once";
    ASSERT_EQ(room->GetGame(), &game);
    room->SetChallengeType(COrqChallengeRoom::ChallengeType_Tournament);
    COrqPlayerInfo* ann = room->AddPlayer();
    ann->m_Name = "Ann";
    ann->m_PlayerType = EOrqPlayerType_Human;
    COrqPlayerInfo* bob = room->AddPlayer();
    bob->m_Name = "Bob";
    ASSERT_EQ(room->StartChallenge(), 1u);

    EXPECT_EQ(game.GetCurrentChallenge(), room->GetChallenge());
    ASSERT_EQ(game.m_CurrentPlayerInfos.GetCount(), 2u);
    EXPECT_EQ(game.GetRaceParticipant(0), ann);
    EXPECT_EQ(game.GetRaceParticipant(1), bob);
    EXPECT_EQ(m_Desc->m_Site, 3u);
    EXPECT_EQ(game.m_BuiltCourse, 0u) << "a match race";
    EXPECT_EQ(m_Desc->m_FleetRace, 1u) << "the player's own course kept";
    ASSERT_EQ(game.GetPlayerCount(), 2u);
    std::set<const COrqPlayerInfo*> sailing;
    for (u32 k = 0; k < 2; ++k)
    {
        const auto* player = static_cast<COrqPlayer*>(game.GetPlayer(k));
        sailing.insert(player->GetPlayerInfo());
        const bool human = player->GetPlayerInfo() == ann;
        EXPECT_EQ(HumanOf(player) != nullptr, human) << k;
        EXPECT_EQ(player->GetControl()->IsKindOf(COrqIAMR::ClassId), !human) << k;
    }
    EXPECT_EQ(sailing, (std::set<const COrqPlayerInfo*>{ann, bob}));
    EXPECT_NE(game.GetReferee(), nullptr);
    EXPECT_TRUE(game.IsSailingChallengeMatch());
    EXPECT_EQ(room->GetChallenge()->GetCurrentMatch()->m_Pending, 1u) << "not settled at the start";

    // A player the room lets go leaves the participants.
    room->RemovePlayer(bob);
    ASSERT_EQ(game.m_CurrentPlayerInfos.GetCount(), 1u);
    EXPECT_EQ(game.GetRaceParticipant(0), ann);
    game.TeardownRace();
    EXPECT_FALSE(game.IsSailingChallengeMatch()) << "a race torn down counts nothing";
}

namespace
{
// The player sailing for that record.
COrqPlayer* PlayerOf(CSalvorin& game, const COrqPlayerInfo* info)
{
    for (u32 k = 0; k < game.GetPlayerCount(); ++k)
    {
        auto* player = static_cast<COrqPlayer*>(game.GetPlayer(k));
        if (player->GetPlayerInfo() == info)
            return player;
    }
    return nullptr;
}

// The race's finishers, in order, a minute apart from 10 minutes on.
void FinishInOrder(CSalvorin& game, std::initializer_list<const COrqPlayerInfo*> order)
{
    COrqReferee* referee = game.GetReferee();
    ASSERT_NE(referee, nullptr);
    f32 time = -600.f;
    for (const COrqPlayerInfo* info : order)
    {
        CMwNodRef<COrqPairRecord> result = new COrqPairRecord;
        result->m_PlayerInfo = const_cast<COrqPlayerInfo*>(info);
        result->m_Time = time;
        time -= 60.f;
        referee->GetRulesEngine()->m_Results.Add(result);
    }
}

// The race positions of the boats still racing.
void Positions(CSalvorin& game, std::initializer_list<std::pair<const COrqPlayerInfo*, u32>> places)
{
    COrqReferee* referee = game.GetReferee();
    ASSERT_NE(referee, nullptr);
    for (const auto& [info, place] : places)
        for (u32 i = 0; i < referee->GetCompetitorCount(); ++i)
            if (referee->GetCompetitor(i)->GetPlayer()->GetPlayerInfo() == info)
                referee->GetCompetitor(i)->m_RacePosition = place;
}

// The other boat of the two-boat race sailed now.
const COrqPlayerInfo* OpponentOf(CSalvorin& game, const COrqPlayerInfo* info)
{
    for (u32 k = 0; k < game.GetPlayerCount(); ++k)
    {
        const COrqPlayerInfo* other = static_cast<COrqPlayer*>(game.GetPlayer(k))->GetPlayerInfo();
        if (other != info)
            return other;
    }
    return nullptr;
}

const SOrqChallengeMatchEntry* EntryOf(const SOrqChallengeMatch& match, u32 id)
{
    for (const SOrqChallengeMatchEntry* entry : match.m_Entries)
        if (entry->m_Entrant->m_Id == id)
            return entry;
    return nullptr;
}
} // namespace

// A tournament of four: each match the local player sails is won by the boat
// the race ranks first (her semi-final by her, the final by her rival); the
// other semi-final, which she does not sail, is settled by the tournament.
TEST_F(SalvorinRaceFlowTest, TournamentMatchesGoToTheBoatTheRaceRanksFirst)
{
    CFlowGame& game = Prepare(Course_Match, 2);
    COrqChallengeRoom* room = game.MakeChallengeRoom();
    room->SetChallengeType(COrqChallengeRoom::ChallengeType_Tournament);
    COrqPlayerInfo* ann = room->AddPlayer();
    ann->m_Name = "Ann";
    ann->m_PlayerType = EOrqPlayerType_Human;
    room->AddPlayer();
    room->AddPlayer();
    ASSERT_EQ(room->GetTotalPlayer(), 4u);
    ASSERT_EQ(room->StartChallenge(), 1u);
    const auto* tournament = static_cast<const COrqChallengeTournament*>(room->GetChallenge());

    // The semi-final: Ann crosses the line first.
    const SOrqChallengeMatch* semi = tournament->GetCurrentMatch();
    ASSERT_EQ(game.GetPlayerCount(), 2u);
    ASSERT_NE(PlayerOf(game, ann), nullptr);
    const COrqPlayerInfo* first = OpponentOf(game, ann);
    FinishInOrder(game, {ann, first});
    game.LeaveRace();
    EXPECT_EQ(semi->m_Pending, 0u);
    EXPECT_EQ(EntryOf(*semi, ann->m_Id)->m_Points, 1u);
    EXPECT_FLOAT_EQ(EntryOf(*semi, ann->m_Id)->m_Time, 600.f);
    EXPECT_EQ(EntryOf(*semi, first->m_Id)->m_Points, 0u);
    EXPECT_FLOAT_EQ(EntryOf(*semi, first->m_Id)->m_Time, 660.f);
    for (const SOrqChallengeMatch* match : tournament->GetSteps()[0]->m_Matches)
        EXPECT_EQ(match->m_Pending, 0u) << "the other semi-final settled";
    ASSERT_EQ(tournament->GetSteps().GetCount(), 2u);
    const SOrqChallengeMatch* final = tournament->GetSteps()[1]->m_Matches[0];
    EXPECT_EQ(tournament->GetCurrentMatch(), final);
    ASSERT_NE(EntryOf(*final, ann->m_Id), nullptr) << "the semi-final's winner goes on";

    // The final: her rival crosses first and wins the tournament.
    game.LoadChallengeRace();
    ASSERT_EQ(game.GetPlayerCount(), 2u);
    const COrqPlayerInfo* rival = OpponentOf(game, ann);
    ASSERT_NE(rival, nullptr);
    FinishInOrder(game, {rival, ann});
    game.LeaveRace();
    EXPECT_TRUE(tournament->IsFinished());
    EXPECT_EQ(EntryOf(*final, rival->m_Id)->m_Points, 1u);
    EXPECT_EQ(EntryOf(*final, ann->m_Id)->m_Points, 0u);
    ASSERT_NE(tournament->GetQualified().GetCount(), 0u);
    EXPECT_EQ(tournament->GetQualified()[tournament->GetQualified().GetCount() - 1]->m_Id, rival->m_Id)
        << "the tournament's winner";

    // The room's standings: the rival (two matches won), then Ann (one).
    SOrqChallengeEntrant* standings[4] = {};
    u32 shown = 0;
    COrqMenuChallengeRoom::SortedEntrants(*tournament, standings, shown, 4);
    ASSERT_EQ(shown, 4u);
    EXPECT_EQ(standings[0]->m_Id, rival->m_Id);
    EXPECT_EQ(standings[0]->m_Points, 2u);
    EXPECT_EQ(standings[1]->m_Id, ann->m_Id);
    EXPECT_EQ(standings[1]->m_Points, 1u);
    EXPECT_EQ(game.m_SceneBuilds, 2u) << "two races sailed";
}

// A local player who leaves the race before finishing loses the match, even
// while leading it; the times are those sailed until the race was left.
TEST_F(SalvorinRaceFlowTest, LeavingTheRaceLosesTheMatch)
{
    CFlowGame& game = Prepare(Course_Match, 2);
    COrqChallengeRoom* room = game.MakeChallengeRoom();
    room->SetChallengeType(COrqChallengeRoom::ChallengeType_Tournament);
    COrqPlayerInfo* ann = room->AddPlayer();
    ann->m_PlayerType = EOrqPlayerType_Human;
    COrqPlayerInfo* bob = room->AddPlayer();
    ASSERT_EQ(room->StartChallenge(), 1u);
    const auto* tournament = static_cast<const COrqChallengeTournament*>(room->GetChallenge());
    const SOrqChallengeMatch* match = tournament->GetCurrentMatch();
    ASSERT_NE(match, nullptr);

    Positions(game, {{ann, 1}, {bob, 2}});
    game.GetReferee()->m_RaceClock = -125.f;
    game.LeaveRace();
    EXPECT_EQ(EntryOf(*match, bob->m_Id)->m_Points, 1u);
    EXPECT_EQ(EntryOf(*match, ann->m_Id)->m_Points, 0u);
    EXPECT_FLOAT_EQ(EntryOf(*match, ann->m_Id)->m_Time, 125.f);
    EXPECT_FLOAT_EQ(EntryOf(*match, bob->m_Id)->m_Time, 125.f);
    EXPECT_TRUE(tournament->IsFinished());
    ASSERT_EQ(tournament->GetQualified().GetCount(), 1u);
    EXPECT_EQ(tournament->GetQualified()[0], EntryOf(*match, bob->m_Id)->m_Entrant);
}

// A cup's match is a match race of its two boats: the first across the line
// takes the cup's point; the matches the player does not sail are settled
// up to her next one.
TEST_F(SalvorinRaceFlowTest, CupMatchScoresFromTheFinishingOrder)
{
    CFlowGame& game = Prepare(Course_Match, 2);
    COrqChallengeRoom* room = game.MakeChallengeRoom();
    room->SetChallengeType(COrqChallengeRoom::ChallengeType_Ardecup);
    COrqPlayerInfo* ann = room->AddPlayer();
    ann->m_PlayerType = EOrqPlayerType_Human;
    ASSERT_EQ(room->GetTotalPlayer(), 10u);
    ASSERT_EQ(room->StartChallenge(), 1u);
    const COrqChallenge* cup = room->GetChallenge();
    const SOrqChallengeStep* firstRound = cup->GetSteps()[0];
    const SOrqChallengeMatch* match = cup->GetCurrentMatch();
    ASSERT_EQ(cup->GetCurrentStep(), firstRound);
    ASSERT_NE(EntryOf(*match, ann->m_Id), nullptr);
    EXPECT_EQ(game.m_BuiltCourse, 0u) << "a match race";
    ASSERT_EQ(game.GetPlayerCount(), 2u);

    const COrqPlayerInfo* rival = OpponentOf(game, ann);
    FinishInOrder(game, {rival, ann});
    game.LeaveRace();
    EXPECT_EQ(EntryOf(*match, rival->m_Id)->m_Points, 1u);
    EXPECT_FLOAT_EQ(EntryOf(*match, rival->m_Id)->m_Time, 600.f);
    EXPECT_EQ(EntryOf(*match, ann->m_Id)->m_Points, 0u);
    EXPECT_FLOAT_EQ(EntryOf(*match, ann->m_Id)->m_Time, 660.f);
    for (const SOrqChallengeMatch* m : firstRound->m_Matches)
        EXPECT_EQ(m->m_Pending, 0u) << "the first round is over";
    ASSERT_EQ(cup->GetCurrentStep(), cup->GetSteps()[1]);
    EXPECT_NE(EntryOf(*cup->GetCurrentMatch(), ann->m_Id), nullptr) << "her next match";
    EXPECT_EQ(cup->GetCurrentMatch()->m_Pending, 1u);
}

// A championship's race is a fleet race of all its entrants, scored 6, 5,
// 4 ... from the race's order: the finishers, then the boats still racing
// by position, then the local player who left.
TEST_F(SalvorinRaceFlowTest, ChampionshipRaceScoresFromTheRaceOrder)
{
    CFlowGame& game = Prepare(Course_Fleet, 2);
    COrqChallengeRoom* room = game.MakeChallengeRoom();
    COrqPlayerInfo* ann = room->AddPlayer();
    ann->m_PlayerType = EOrqPlayerType_Human;
    COrqPlayerInfo* bob = room->AddPlayer();
    COrqPlayerInfo* cid = room->AddPlayer();
    COrqPlayerInfo* dan = room->AddPlayer();
    room->GetChallenge()->AddRace(0, CFastString("Cowes"));
    ASSERT_EQ(room->StartChallenge(), 1u);
    EXPECT_EQ(game.m_BuiltCourse, 1u) << "a fleet race";
    ASSERT_EQ(game.GetPlayerCount(), 4u);

    FinishInOrder(game, {cid, bob});
    Positions(game, {{ann, 1}, {dan, 2}});
    game.GetReferee()->m_RaceClock = -700.f;
    game.LeaveRace();
    const auto* championship = static_cast<const COrqChallengeChampionship*>(room->GetChallenge());
    EXPECT_TRUE(championship->IsFinished());
    const std::pair<const COrqPlayerInfo*, u32> expected[] = {{cid, 6}, {bob, 5}, {dan, 4}, {ann, 3}};
    const f32 times[] = {600.f, 660.f, 700.f, 700.f};
    ASSERT_EQ(championship->GetStandings().GetCount(), 4u);
    for (u32 k = 0; k < 4; ++k)
    {
        const SOrqChallengeEntrant* entrant = championship->GetStandings()[k];
        EXPECT_EQ(entrant->m_Id, expected[k].first->m_Id) << k;
        EXPECT_EQ(entrant->m_Points, expected[k].second) << k;
        EXPECT_FLOAT_EQ(entrant->m_Time, times[k]) << k;
    }
}

// ---------------------------------------------------------------------------
// Referee.

TEST_F(SalvorinRaceFlowTest, CourseTheRulesCannotReadRunsWithoutReferee)
{
    const std::pair<ECourse, const char*> cases[] = {{Course_NoMark, "a mark"},
                                                     {Course_NoStartEnd, "a start line end"},
                                                     {Course_MobillessEnd, "a course point's mobil"}};
    for (const auto& [course, missing] : cases)
    {
        CFlowGame& game = Prepare(course, 2);
        CLogCapture log;
        game.StartSinglePlayer();
        EXPECT_EQ(game.GetPlayerCount(), 2u) << missing;
        EXPECT_EQ(game.GetReferee(), nullptr) << missing;
        EXPECT_NE(log.Text().find(std::string("The course lacks ") + missing), std::string::npos)
            << log.Text();
        game.RaceStep(); // runs without rule checks
    }
    CFlowGame& game = Prepare(Course_Fleet, 2);
    game.StartSinglePlayer();
    EXPECT_NE(game.GetReferee(), nullptr);
}

// ---------------------------------------------------------------------------
// Starts that cannot go on.

TEST_F(SalvorinRaceFlowTest, StartWithoutSceneOrBoatGoesBackToTheMenus)
{
    struct SCase
    {
        const char* m_What;
        bool m_SceneOk;
        std::set<u32> m_Failing;
        bool m_Split;
    };
    const SCase cases[] = {{"no race scene", false, {}, false},
                           {"no boat and no boat 0", true, {0, 2}, false},
                           {"split screen without boats", true, {0}, true}};
    for (const SCase& c : cases)
    {
        CFlowGame& game = Prepare(Course_Fleet, 3);
        game.GetRaceParticipant(1)->m_Boat = 2;
        game.m_SceneOk = c.m_SceneOk;
        game.m_FailingBoats = c.m_Failing;
        const u32 shown = game.m_MenusShown;
        CLogCapture log;
        if (c.m_Split)
            game.StartSplitScreen();
        else
            game.StartSinglePlayer();
        EXPECT_EQ(game.GetPlayerCount(), 0u) << c.m_What;
        EXPECT_EQ(game.GetRaceRegatta(), nullptr) << c.m_What;
        EXPECT_EQ(game.GetLoadedBoatCount(), 0u) << c.m_What;
        EXPECT_EQ(game.m_GameMode, 0u) << c.m_What;
        EXPECT_EQ(game.m_MenusShown, shown + 1) << c.m_What;
        EXPECT_FALSE(log.Text().empty()) << c.m_What;
        game.m_SceneOk = true;
        game.m_FailingBoats.clear();
        game.GetRaceParticipant(1)->m_Boat = 0;
        if (c.m_Split)
            game.LeaveRace();
    }
    // A boat that fails alone is replaced by boat 0.
    CFlowGame& game = Prepare(Course_Fleet, 2);
    game.GetRaceParticipant(1)->m_Boat = 2;
    game.m_FailingBoats = {2};
    game.StartSinglePlayer();
    EXPECT_EQ(game.GetPlayerCount(), 2u);
}

// ---------------------------------------------------------------------------
// The race step.

namespace
{
// Records what the race looked like when its player was updated.
class CRecordingControl : public CGameControlPlayer
{
public:
    void Update() override
    {
        const COrqRegatta* regatta = CSalvorin::Get()->GetRaceRegatta();
        m_NowSeen.push_back(regatta->GetNow());
        m_RemainingSeen.push_back(regatta->GetRemainingTime());
        m_AutoTrimSeen.push_back(BoatOf(GetGamePlayer())->m_bAutoTrim);
    }
    std::vector<f32> m_NowSeen;
    std::vector<f32> m_RemainingSeen;
    std::vector<u32> m_AutoTrimSeen;
};
} // namespace

// Each player (auto trim off first from level 3 for all but computers),
// then the regatta's clock, then the referee.
TEST_F(SalvorinRaceFlowTest, RaceStepUpdatesPlayersThenClockThenReferee)
{
    CFlowGame& game = Prepare(Course_Fleet, 3, 3);
    game.StartSinglePlayer();
    ASSERT_NE(game.GetReferee(), nullptr);
    // Player 1 sails for a computer, player 2 for a remote participant.
    CMwNodRef<CRecordingControl> computer = new CRecordingControl;
    game.GetPlayer(1)->SetControl(computer.Get());
    CMwNodRef<CRecordingControl> remote = new CRecordingControl;
    game.GetPlayer(2)->SetControl(remote.Get());
    game.GetRaceParticipant(2)->m_PlayerType = EOrqPlayerType_Net;
    BoatOf(game.GetPlayer(2))->m_bAutoTrim = 1;
    Regatta()->SetStartTime(100000);

    Frame(10);
    const f32 nowBefore = Regatta()->GetNow();
    const f32 remainingBefore = Regatta()->GetRemainingTime();
    game.RaceStep();
    ASSERT_EQ(computer->m_NowSeen.size(), 1u);
    ASSERT_EQ(remote->m_NowSeen.size(), 1u);
    EXPECT_EQ(remote->m_NowSeen[0], nowBefore) << "players before the clock";
    EXPECT_EQ(remote->m_RemainingSeen[0], remainingBefore) << "players before the referee";
    EXPECT_EQ(remote->m_AutoTrimSeen[0], 0u) << "trim switched off before the update";
    EXPECT_EQ(computer->m_AutoTrimSeen[0], 1u) << "a computer keeps its trim";
    EXPECT_EQ(BoatOf(game.GetPlayer(0))->m_bAutoTrim, 0u);
    const f32 clockNow = static_cast<f32>(*CMwCmdBufferCore::GetInstance()->GetClock().GetTime()) * 0.001f;
    EXPECT_NEAR(Regatta()->GetNow(), clockNow, 1e-3f);
    EXPECT_NE(Regatta()->GetRemainingTime(), remainingBefore);
    EXPECT_NEAR(Regatta()->GetRemainingTime(), game.GetReferee()->m_RaceClock, 1e-6f);
}

// A whole single-player race against computer helmsmen: built, counted
// down, a minute under the referee after the signal, then left.
TEST_F(SalvorinRaceFlowTest, SinglePlayerRaceRunsPastTheSignalAndIsLeft)
{
    CFlowGame& game = Prepare(Course_Fleet, 4, 2);
    m_Desc->m_StartDelay = 0;
    game.StartSinglePlayer();
    ASSERT_NE(game.GetReferee(), nullptr);
    const u32 start = Regatta()->GetStartTime();
    u32 frames = 0;
    while (*CMwCmdBufferCore::GetInstance()->GetClock().GetTime() < start + 60000 && frames < 2000)
    {
        Frame(100);
        game.RaceStep();
        ++frames;
    }
    EXPECT_LT(frames, 2000u);
    EXPECT_LE(game.GetReferee()->m_RaceClock, -59.f);
    for (u32 k = 0; k < game.GetReferee()->GetCompetitorCount(); ++k)
        EXPECT_GE(game.GetReferee()->GetCompetitor(k)->GetStatus(), u32(COrqReferee::Status_SignalGiven))
            << k;

    const u32 shown = game.m_MenusShown;
    game.OnEndRace();
    EXPECT_EQ(game.GetPlayerCount(), 0u);
    EXPECT_EQ(game.GetReferee(), nullptr);
    EXPECT_EQ(game.GetRaceRegatta(), nullptr);
    EXPECT_EQ(game.m_MenusShown, shown + 1);
}

TEST_F(SalvorinRaceFlowTest, DropPlayerLeavesTheRefereeAndTheGame)
{
    CFlowGame& game = Prepare(Course_Fleet, 3);
    game.StartSinglePlayer();
    ASSERT_EQ(game.GetReferee()->GetCompetitorCount(), 3u);
    COrqPlayer* leaving = static_cast<COrqPlayer*>(game.GetPlayer(2));
    game.DropPlayer(2);
    EXPECT_EQ(game.GetPlayerCount(), 2u);
    EXPECT_EQ(game.GetReferee()->GetCompetitorCount(), 2u);
    EXPECT_EQ(game.FindPlayer(2), nullptr);
    (void)leaving;
    game.DropPlayer(42); // nobody: nothing
    EXPECT_EQ(game.GetPlayerCount(), 2u);
}

TEST_F(SalvorinRaceFlowTest, CurrentRegattaDefaultsToAnEmptyOne)
{
    CFlowGame& game = *m_Flow;
    game.SetCurrentRegatta(nullptr);
    ASSERT_NE(game.GetRaceRegatta(), nullptr);
    EXPECT_STREQ(game.GetRaceRegatta()->GetMwIdPtr()->GetName().GetText(), "Default");
    EXPECT_EQ(game.GetRaceRegatta()->GetCourseComponentCount(), 0u);
    game.CreateReferee();
    EXPECT_EQ(game.GetReferee(), nullptr) << "no course, no referee";
}

// ---------------------------------------------------------------------------
// The race input's escape and tab keys.

class SalvorinRaceFlowInputTest : public SalvorinInputFixture
{
protected:
    SalvorinRaceFlowInputTest()
    {
        CSceneMotionAccess::Install();
        m_Flow = WithTestServerPort(new CFlowGame);
        m_Game = m_Flow.Get();
        m_Flow->Init(m_Window.Get(), m_Exit.Get());
        m_Flow->SetRaceDesc(m_Desc.Get());
        m_Config = new COrqConfig;
        m_Flow->SetConfig(m_Config.Get());
        m_Flow->SetupBindingsConfig(Bindings());
        m_Flow->BindDefaultInputs(Device(KeyboardIndex), 0);
        m_Flow->m_NextRegatta = MakeRegatta(Course_Fleet);
        m_Flow->m_MenuConcurrents = 0;
        m_Flow->BuildRaceParticipants();
    }
    ~SalvorinRaceFlowInputTest() override
    {
        m_Flow->TeardownRace();
        m_Flow = nullptr;
        m_Game = nullptr;
        CSceneMotionAccess::Uninstall();
    }
    void Press(const char* key)
    {
        Key(key, true);
        Frame(10);
        Key(key, false);
        Frame(10);
    }
    CMwNodRef<CFlowGame> m_Flow;
};

TEST_F(SalvorinRaceFlowInputTest, TabSwapsTheLabelsAndEscapeLeavesTheRace)
{
    CFlowGame& game = *m_Flow;
    game.StartSinglePlayer();
    ASSERT_EQ(game.GetPlayerCount(), 2u);
    EXPECT_TRUE(game.GetRaceInputCommand()->IsInstalled());
    auto* player = static_cast<COrqPlayer*>(game.GetPlayer(0));
    ASSERT_NE(player->GetBoatInfo(), nullptr);
    Press("TAB");
    EXPECT_EQ(player->GetBoatInfo(), nullptr);
    Press("TAB");
    EXPECT_NE(player->GetBoatInfo(), nullptr);

    const u32 shown = game.m_MenusShown;
    Press("ESCAPE");
    EXPECT_EQ(game.GetPlayerCount(), 0u);
    EXPECT_EQ(game.m_GameMode, 0u);
    EXPECT_EQ(game.m_MenusShown, shown + 1);
    EXPECT_EQ(game.GetRaceInputMap(), nullptr);
    EXPECT_EQ(m_Exit->m_RunCount, 0u);
}

// A challenge's match is left like any race (back to the menus, where the
// challenge room's page sails the next match), matches left or not.
TEST_F(SalvorinRaceFlowInputTest, EscapeInAChallengeLeavesTheMatch)
{
    CFlowGame& game = *m_Flow;
    for (u32 i = 0; i < CSalvorin::SetSize; ++i)
        game.GetClassParticipant(0, i)->m_PlayerType = EOrqPlayerType_Computer;
    game.GetClassParticipant(0, 0)->m_PlayerType = EOrqPlayerType_Human;
    game.StartChallenge();
    ASSERT_TRUE(game.HasChallengeMatchesLeft());
    const u32 builds = game.m_SceneBuilds;
    const u32 shown = game.m_MenusShown;
    Press("ESCAPE");
    EXPECT_EQ(game.m_SceneBuilds, builds) << "no next match loaded";
    EXPECT_EQ(game.m_GameMode, 0u);
    EXPECT_EQ(game.GetPlayerCount(), 0u);
    EXPECT_EQ(game.m_MenusShown, shown + 1);
    EXPECT_TRUE(game.HasChallengeMatchesLeft()) << "the challenge stays current";
    EXPECT_EQ(game.GetCurrentChallenge()->GetSteps()[0]->m_Matches[0]->m_Pending, 0u)
        << "the race left counts for its match";

    // The next match, from the menus.
    game.LoadChallengeRace();
    EXPECT_EQ(game.m_SceneBuilds, builds + 1);
    EXPECT_EQ(game.m_GameMode, 1u);
}
