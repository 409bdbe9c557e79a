// The second racing mode's application: the placement rule, the wind, the
// race start, the reset, the race reset, the exit countdown, leaving, the
// exit, the media folders and the HUD toys it watches.
#include "GalevinAppTestUtil.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "game/modes/GalevinControlPlayer.h"
#include "game/modes/GalevinTestPort.h"
#include "hms/HmsCamera.h"
#include "hms/HmsViewport.h"
#include "scene/Scene2d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneToy.h"

#include <iterator>
#include <string>

namespace
{
using GalevinApp = CGalevinAppFixture;

void ExpectGalevinPosition(CSceneMobil* mobil, f32 x, f32 y, f32 z, const char* what)
{
    ASSERT_NE(mobil, nullptr) << what;
    const GmIso4* at = mobil->GetLocation();
    ASSERT_NE(at, nullptr) << what;
    EXPECT_NEAR(at->m_Trans.x, x, 1e-4f) << what;
    EXPECT_NEAR(at->m_Trans.y, y, 1e-4f) << what;
    EXPECT_NEAR(at->m_Trans.z, z, 1e-4f) << what;
}

bool GalevinInScheme(CMwCmdBufferCore* core, CMwCmd* cmd, u32 scheme)
{
    return cmd != nullptr && cmd->IsInstalled() && cmd->GetBuffer() == core->GetSchemeBuffer(scheme);
}
} // namespace

// Players past the locations start behind the first two, 10.0 a row, along
// each location's forward axis; with one location the others start at the
// first sector's identity.
TEST_F(GalevinApp, PlacementRule)
{
    GmIso4 turned = GalevinAt(100.f, 0.f, 0.f);
    turned.m_Rot.SetIdentity();
    // Forward (the image of Z) along +X.
    turned.m_Rot.SetColumn(0, {0.f, 0.f, -1.f});
    turned.m_Rot.SetColumn(2, {1.f, 0.f, 0.f});
    m_Game->SetRace(CMwNodRef<CGalevinRace>(NewRace({GalevinAt(0.f, 1.f, 50.f), turned})).Get());
    struct SCase
    {
        u32 m_Player;
        f32 m_X, m_Y, m_Z;
    };
    const SCase cases[] = {
        {0, 0.f, 1.f, 50.f}, {1, 100.f, 0.f, 0.f}, {2, 0.f, 1.f, 40.f},
        {3, 90.f, 0.f, 0.f}, {4, 0.f, 1.f, 30.f},  {5, 80.f, 0.f, 0.f},
    };
    for (const SCase& c : cases)
    {
        GmIso4 location;
        CSceneSector* sector = m_Game->GetStartLocation(c.m_Player, location);
        EXPECT_EQ(sector, m_Game->GetRaceScene()->GetSector(0)) << c.m_Player;
        EXPECT_NEAR(location.m_Trans.x, c.m_X, 1e-4f) << c.m_Player;
        EXPECT_NEAR(location.m_Trans.y, c.m_Y, 1e-4f) << c.m_Player;
        EXPECT_NEAR(location.m_Trans.z, c.m_Z, 1e-4f) << c.m_Player;
    }

    // The yachts are put there.
    for (u32 i = 0; i < 4; ++i)
    {
        m_Game->CreatePlayer();
        GiveYacht(i);
        m_Game->PlaceYacht(i);
    }
    ExpectGalevinPosition(m_Game->GetYacht(2), 0.f, 1.f, 40.f, "third");
    ExpectGalevinPosition(m_Game->GetYacht(3), 90.f, 0.f, 0.f, "fourth");
    EXPECT_EQ(m_Game->GetYacht(3)->GetSector(), m_Game->GetRaceScene()->GetSector(0));

    m_Game->SetRace(CMwNodRef<CGalevinRace>(NewRace({GalevinAt(5.f, 6.f, 7.f)})).Get());
    for (u32 i = 0; i < 3; ++i)
        m_Game->PlaceYacht(i);
    ExpectGalevinPosition(m_Game->GetYacht(0), 5.f, 6.f, 7.f, "on the location");
    ExpectGalevinPosition(m_Game->GetYacht(1), 0.f, 0.f, 0.f, "identity");
    ExpectGalevinPosition(m_Game->GetYacht(2), 0.f, 0.f, 0.f, "identity");
}

// The wind members go through SetWind: every yacht gets the wind and twice
// the speed as reference speed, which is its top speed with full gas from
// the end of the next logic step (ApplyGas).
TEST_F(GalevinApp, WindThroughMembers)
{
    m_Game->CreatePlayer();
    m_Game->CreatePlayer();
    GiveYacht(0);
    GiveYacht(1);
    CMwMemberPath path;
    path.SetFromMemberIds({CGalevin::Member_WindSpeed});
    path.ResetCursor();
    const f32 speed = 60.f;
    EXPECT_EQ(m_Game->ParamSet(&path, &speed), MwParam_Ok);
    path.SetFromMemberIds({CGalevin::Member_WindDirection});
    path.ResetCursor();
    const f32 direction = 1.f;
    EXPECT_EQ(m_Game->ParamSet(&path, &direction), MwParam_Ok);
    EXPECT_FLOAT_EQ(m_Game->GetWindSpeed(), 60.f);
    EXPECT_FLOAT_EQ(m_Game->GetWindDirection(), 1.f);
    for (u32 i = 0; i < 2; ++i)
    {
        CSceneToySandYacht* yacht = m_Game->GetYacht(i);
        EXPECT_FLOAT_EQ(yacht->m_ReferenceSpeed, 120.f);
        ASSERT_NE(m_Game->GetControl(i), nullptr);
        m_Game->GetControl(i)->m_GasSpring.m_Value = 1.f;
        m_Game->ApplyGas(i);
        EXPECT_NEAR(yacht->GetMaxSpeedKmh(), 120.f, 1e-3f);
        EXPECT_FLOAT_EQ(yacht->m_GlobalWindSpeed, 60.f);
        EXPECT_FLOAT_EQ(yacht->m_GlobalWindDir, 1.f);
    }
}

// Without a window, a data folder or any of the mode's files the
// application is made with empty fields, and the race rules still run.
TEST_F(GalevinApp, MissingFilesLeaveFieldsEmpty)
{
    for (u32 i = 0; i < CGalevin::HudSolid_Count; ++i)
        EXPECT_EQ(m_Game->GetHudSolid(i), nullptr);
    for (u32 i = 0; i < CGalevin::HudSound_Count; ++i)
        EXPECT_EQ(m_Game->GetHudSound(i), nullptr);
    EXPECT_EQ(m_Game->GetFont(), nullptr);
    EXPECT_EQ(m_Game->GetMenuMusic(), nullptr);
    EXPECT_EQ(m_Game->GetDemoMusic(), nullptr);
    EXPECT_EQ(m_Game->m_LobbyPlayerCount, -1);
    EXPECT_EQ(m_Game->m_PlayerCount, 1u);

    // No yacht file: a player without a yacht, skipped by the wind and the
    // placement.
    m_Game->SetRace(CMwNodRef<CGalevinRace>(NewRace({GalevinAt(0, 0, 0)})).Get());
    CGamePlayer* player = m_Game->CreatePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetMobil(), nullptr);
    EXPECT_NE(m_Game->GetControl(0), nullptr);
    EXPECT_EQ(m_Game->GetPilotStateCount(), 1u);
    m_Game->SetWind(0.5f, 80.f);
    m_Game->PlaceYacht(0);
    m_Game->Reset();

    // Indices that name no pilot state do nothing.
    EXPECT_EQ(m_Game->GetPilotState(1), nullptr);
    m_Game->AddLap(1);
    m_Game->AddLap(0);
    EXPECT_EQ(m_Game->GetPilotState(0)->m_Laps, 1u);
}

// A split-screen race start: two players with controls whose cameras share
// the screen, each under a HUD scene; the race commands in their schemes;
// one shadow group of 256 x 1024; the first checkpoint of the race and the
// bonus group switched on; every pilot state reset.
TEST_F(GalevinApp, SplitScreenRaceStart)
{
    CMwNodRef<CGalevinRace> race(NewRace({GalevinAt(0, 0, 0), GalevinAt(10, 0, 0)}, true));
    auto* triggers = static_cast<CGameStageTriggers*>(race->FindProp(CGameStageTriggers::ClassId));
    m_Game->SetRace(race.Get());
    m_Game->m_GameKind = GalevinGame_SplitScreen;
    m_Game->m_ChosenPilots.Add(3);
    m_Game->StartRace();

    EXPECT_TRUE(m_Game->IsInRace());
    ASSERT_EQ(m_Game->GetPlayerCount(), 2u);
    ASSERT_EQ(m_Game->GetPilotStateCount(), 2u);
    EXPECT_EQ(race->GetGame(), m_Game.Get());
    const GmRect halves[2] = {{-1.f, 0.f, 1.f, 1.f}, {-1.f, -1.f, 1.f, 0.f}};
    for (u32 i = 0; i < 2; ++i)
    {
        CGalevinControlPlayer* control = m_Game->GetControl(i);
        ASSERT_NE(control, nullptr);
        CSceneCamera* camera = control->GetCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetScene(), m_Game->GetRaceScene());
        CHmsCamera* hms = camera->GetHmsCamera();
        ASSERT_NE(hms, nullptr);
        EXPECT_EQ(hms->GetDrawRect().m_Y0, halves[i].m_Y0) << i;
        EXPECT_EQ(hms->GetDrawRect().m_Y1, halves[i].m_Y1) << i;
        EXPECT_FLOAT_EQ(hms->m_Frustum.m_Far, 5000.f);
        CScene2d* hud = control->GetHudScene();
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->GetOverlayRect()[1], halves[i].m_Y0);
        EXPECT_EQ(hud->GetOverlayRect()[3], halves[i].m_Y1);
        ASSERT_GE(camera->GetOverlayCount(), 1u);
        EXPECT_EQ(camera->GetOverlay(0), hud);
    }
    // Two players: no logo, the overlay scene on no camera.
    ASSERT_NE(m_Game->GetOverlayScene(), nullptr);
    EXPECT_EQ(m_Game->GetControl(0)->GetCamera()->GetOverlayCount(), 1u);

    CExactArray<CHmsShadowGroup>& groups = m_Game->GetViewport()->GetShadowGroups();
    ASSERT_EQ(groups.GetCount(), 1u);
    EXPECT_EQ(groups[0].m_Width, 256u);
    EXPECT_EQ(groups[0].m_Height, 1024u);

    EXPECT_TRUE(GalevinInScheme(m_Core, m_Game->GetLogicCommand(), 129));
    EXPECT_TRUE(GalevinInScheme(m_Core, m_Game->GetTrickCommand(), 13));

    // No checkpoint named by the race: the first of its triggers, kept.
    auto* first = static_cast<CGalevinCheckPoint*>(triggers->GetTrigger(1));
    EXPECT_EQ(race->GetMainCheckPoint(), first);
    EXPECT_TRUE(first->IsActive());
    EXPECT_FALSE(triggers->GetTrigger(2)->IsActive());
    EXPECT_TRUE(triggers->GetTrigger(0)->IsActive()); // "Bonuses"
    EXPECT_EQ(m_Game->GetPilotState(0)->m_Pilot, 3u);
    EXPECT_EQ(m_Game->GetPilotState(1)->m_Pilot, 0u); // none chosen
    for (u32 i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m_Game->GetPilotState(i)->m_NextCheckPoint, first);
        EXPECT_EQ(m_Game->GetPilotState(i)->m_BoostStart, CGalevinPilotState::NoTime);
    }

    // A second start makes the players again.
    m_Game->StartRace();
    EXPECT_EQ(m_Game->GetPlayerCount(), 2u);
    EXPECT_EQ(m_Game->GetPilotStateCount(), 2u);
    EXPECT_EQ(race->GetMainCheckPoint(), first);

    // The exit: the shadow groups back to one of 128 x 128, the commands
    // gone, the cameras out of the scene, the race let go.
    m_Game->Exit();
    ASSERT_EQ(groups.GetCount(), 1u);
    EXPECT_EQ(groups[0].m_Width, 128u);
    EXPECT_EQ(groups[0].m_Height, 128u);
    EXPECT_EQ(m_Game->GetLogicCommand(), nullptr);
    EXPECT_EQ(m_Game->GetTrickCommand(), nullptr);
    EXPECT_EQ(m_Game->GetControl(0)->GetCamera(), nullptr);
    EXPECT_EQ(m_Game->GetRace(), nullptr);
    EXPECT_EQ(m_Game->GetRaceScene(), nullptr);
    EXPECT_EQ(race->GetGame(), nullptr);
}

// One player: the whole screen, and the overlay scene laid over its camera.
TEST_F(GalevinApp, SinglePlayerRaceStart)
{
    m_Game->SetRace(CMwNodRef<CGalevinRace>(NewRace({GalevinAt(0, 0, 0)})).Get());
    m_Game->StartRace();
    ASSERT_EQ(m_Game->GetPlayerCount(), 1u);
    CSceneCamera* camera = m_Game->GetControl(0)->GetCamera();
    ASSERT_NE(camera, nullptr);
    const GmRect& rect = camera->GetHmsCamera()->GetDrawRect();
    EXPECT_EQ(rect.m_Y0, -1.f);
    EXPECT_EQ(rect.m_Y1, 1.f);
    ASSERT_EQ(camera->GetOverlayCount(), 2u);
    EXPECT_EQ(camera->GetOverlay(1), m_Game->GetOverlayScene());
}

// With neither a race nor the default race file the race start exits.
TEST_F(GalevinApp, RaceStartWithoutRaceExits)
{
    u32 exits = 0;
    struct CCountExit : CMwNod
    {
        u32* m_Count = nullptr;
        void Count() { ++*m_Count; }
    };
    CMwNodRef<CCountExit> counter(new CCountExit);
    counter->m_Count = &exits;
    CMwNodRef<CGalevin> game(WithTestGalevinPort(new CGalevin));
    game->Init(nullptr,
               CMwNodRef<CMwCmdFastCall>(new CMwCmdFastCall(counter.Get(), &CCountExit::Count)).Get());
    game->StartRace();
    EXPECT_EQ(exits, 1u);
    EXPECT_EQ(game->GetRace(), nullptr);
    game->RemoveAllPlayers();
}

// Reset during a jump: the yachts back on their start places, the airborne
// flag and the wheelie start cleared; the other trick words stay until the
// next take-off.
TEST_F(GalevinApp, ResetDuringAJump)
{
    m_Game->SetRace(CMwNodRef<CGalevinRace>(NewRace({GalevinAt(1, 2, 3)})).Get());
    m_Game->StartRace();
    CSceneToySandYacht* yacht = GiveYacht(0);
    m_Game->PlaceYacht(0);
    yacht->SetLocation(GalevinAt(40.f, 9.f, 3.f));
    CGalevinPilotState* state = m_Game->GetPilotState(0);
    state->m_Airborne = 1;
    state->m_WheelieStart = 500;
    state->m_Spins = 2;
    state->m_FlipQuarters = 3;
    state->m_ReferenceUp = {0.f, 0.f, 1.f};
    m_Game->SetWind(0.f, 50.f);
    yacht->m_ReferenceSpeed = 10.f;

    m_Game->Reset();
    EXPECT_EQ(state->m_Airborne, 0u);
    EXPECT_EQ(state->m_WheelieStart, CGalevinPilotState::NoTime);
    EXPECT_EQ(state->m_Spins, 2u);
    EXPECT_EQ(state->m_FlipQuarters, 3u);
    EXPECT_FLOAT_EQ(state->m_ReferenceUp.z, 1.f);
    ExpectGalevinPosition(yacht, 1.f, 2.f, 3.f, "back on the start");
    EXPECT_FLOAT_EQ(yacht->m_ReferenceSpeed, 100.f);
}

// The exit countdown: each trick step takes one off; the step that finds 1
// leaves the race and does nothing else; the menu step clears it.
TEST_F(GalevinApp, ExitCountdown)
{
    CMwNodRef<CGalevinRace> race(NewRace({GalevinAt(0, 0, 0)}));
    m_Game->SetRace(race.Get());
    m_Game->StartRace();
    m_Game->m_ExitCountdown = 2;
    EXPECT_FALSE(m_Game->StepExitCountdownForTricks());
    EXPECT_EQ(m_Game->m_ExitCountdown, 1u);
    EXPECT_EQ(m_Game->GetRace(), race.Get());
    EXPECT_TRUE(m_Game->StepExitCountdownForTricks());
    EXPECT_EQ(m_Game->m_ExitCountdown, 0u);
    // Left: the race let go (and, without the menus, no default race to
    // start again).
    EXPECT_EQ(m_Game->GetRace(), nullptr);
    EXPECT_EQ(race->GetGame(), nullptr);
    EXPECT_FALSE(m_Game->StepExitCountdownForTricks());

    m_Game->m_ExitCountdown = 1;
    m_Game->StepMenu();
    EXPECT_EQ(m_Game->m_ExitCountdown, 0u);
}

// Leaving a race: players, pilot states, race, commands and overlay gone;
// the menu camera on again.
TEST_F(GalevinApp, ExitToMenuLeavesTheRace)
{
    CMwNodRef<CGalevinRace> race(NewRace({GalevinAt(0, 0, 0)}));
    m_Game->SetRace(race.Get());
    m_Game->StartRace();
    CMwCmdFastCall* logic = m_Game->GetLogicCommand();
    ASSERT_NE(logic, nullptr);
    m_Game->ExitToMenu();
    // The least menu starts a race again: without a race file it exits.
    EXPECT_EQ(m_Game->GetRace(), nullptr);
    EXPECT_EQ(m_Game->GetOverlayScene(), nullptr);
    EXPECT_FALSE(logic->IsInstalled());
    EXPECT_FALSE(m_Game->GetTrickCommand() && m_Game->GetTrickCommand()->IsInstalled());
}

// The HUD toys kept by the application are watched: one that leaves its
// scene for good is forgotten; a dropped one leaves its scene.
TEST_F(GalevinApp, WatchedToysAreForgotten)
{
    m_Game->SetRace(CMwNodRef<CGalevinRace>(NewRace({GalevinAt(0, 0, 0)})).Get());
    m_Game->StartRace();
    CScene2d* hud = m_Game->GetHudScene(0);
    ASSERT_NE(hud, nullptr);
    CGalevinPilotState* state = m_Game->GetPilotState(0);
    CMwNodRef<CSceneToy> heart(new CSceneToy);
    hud->GetSector()->AddMobil(heart.Get(), GmIso4Identity);
    m_Game->WatchToy(state->m_HeartIcon, heart.Get());
    CSceneToy* text = new CSceneToy;
    hud->GetSector()->AddMobil(text, GmIso4Identity);
    m_Game->WatchToy(state->m_PointsText, text);
    ASSERT_EQ(state->m_PointsText, text);

    // The scene's release of the text: forgotten (and deleted).
    text->Detach();
    EXPECT_EQ(state->m_PointsText, nullptr);
    // The race reset drops the heart from its scene.
    m_Game->ResetRace();
    EXPECT_EQ(state->m_HeartIcon, nullptr);
    EXPECT_EQ(heart->GetSector(), nullptr);
    EXPECT_EQ(heart->GetDependantCount(), 0u);
}

// The media folders: the engine's defaults, then the mode's seven; a
// second call adds nothing.
TEST_F(GalevinApp, MediaFolders)
{
    struct SFolder
    {
        u32 m_ClassId;
        const char* m_Folder;
    };
    const SFolder expected[] = {
        {0x0A102000, "Mobil\\Vehicle\\SandYacht\\"},
        {0x09005000, "Media\\Solid\\"},
        {0x0901C000, "Media\\Audio\\Music\\"},
        {0x0901A000, "Media\\Audio\\Sound\\"},
        {0x09011000, "Media\\Texture\\"},
        {0x0904D000, "Media\\Font\\"},
        {0x03062000, "Galevin\\"},
    };
    CSystemEngine engine;
    auto folders = [&engine](u32 classId)
    {
        std::vector<std::string> list;
        CFastString folder;
        for (s32 it = engine.GetFirstSearchFolder(classId); it >= 0;)
        {
            engine.GetNextSearchFolder(it, folder);
            if (it >= 0)
                list.emplace_back(folder.GetText() ? folder.GetText() : "");
        }
        return list;
    };
    m_Game->AddMediaFolders(&engine);
    std::vector<std::vector<std::string>> once;
    for (const SFolder& f : expected)
    {
        once.push_back(folders(f.m_ClassId));
        ASSERT_FALSE(once.back().empty()) << f.m_Folder;
        EXPECT_EQ(once.back().back(), f.m_Folder);
    }
    EXPECT_EQ(folders(0x0A102000u).size(), 1u);
    EXPECT_EQ(folders(0x09005000u).size(), 2u); // the engine's default first
    m_Game->AddMediaFolders(&engine);
    for (u32 i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(folders(expected[i].m_ClassId), once[i]) << expected[i].m_Folder;
}
