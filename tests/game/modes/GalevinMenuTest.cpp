// The second racing mode's menus driven by the scripted keyboard through the
// port's default menu actions (arrows, RETURN, ESCAPE).
#include "GalevinTestUtil.h"
#include "anim/FuncKeysPath.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/modes/GalevinRace.h"
#include "game/modes/SceneToyFloatingText.h"
#include "geometry/GmQuat.h"
#include "hms/HmsCamera.h"
#include "hms/HmsViewport.h"
#include "input/InputMap.h"
#include "input/InputPort.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/SceneMotionAccess.h"
#include "scene/ScenePath.h"

#include "GalevinInputTestUtil.h"

#include <cmath>

class GalevinMenu : public CGalevinInputFixture
{
protected:
    GalevinMenu()
    {
        m_Game->SetFont(NewGalevinTestFont().Get());
        for (u32 i = 0; i < CGalevin::MenuSolid_Count; ++i)
            m_Game->SetMenuSolid(i, NewGalevinTestSolid().Get());
        m_Game->ShowMenu();
    }
    // A key pressed and released, each read by a frame of 10 ms.
    void Press(const char* key)
    {
        Key(key, true);
        Frame(10);
        Key(key, false);
        Frame(10);
    }
    static GmVec3 At(CSceneMobil* mobil)
    {
        const GmIso4* at = mobil ? mobil->GetLocation() : nullptr;
        return at ? at->m_Trans : GmVec3{-9.f, -9.f, -9.f};
    }
    // Frames until the next build is allowed.
    void Settle() { Frame(60); }
    // A race whose scene lists a square loop round the origin, 100 m a side,
    // as its first path, set as the application's race.
    CGalevinRace* SetRaceWithLoop()
    {
        m_Race = NewRace({GalevinAt(0, 0, 0)});
        CScene3d* scene = m_Race->GetScene();
        CMwNodRef<CScenePath> path(new CScenePath);
        path->SetIdName("Tour");
        CMwNodRef<CFuncKeysPath> keys(new CFuncKeysPath);
        keys->SetDrawMode(CFuncKeysPath::Line);
        const GmVec3 corners[] = {{-50, 5, -50}, {50, 5, -50}, {50, 5, 50}, {-50, 5, 50}, {-50, 5, -50}};
        for (u32 i = 0; i < 5; ++i)
            keys->InsertKey(100.f * f32(i), corners[i], GmQuat{1, 0, 0, 0}, GmVec3{0, 0, 0});
        path->AddSegment(keys.Get(), scene->GetSector(0));
        scene->AddPath(path.Get());
        m_Game->SetRace(m_Race.Get());
        return m_Race.Get();
    }
    // The clear colour of a camera: the one its viewport clears with.
    static f32 ClearRed(CSceneCamera* camera)
    {
        CHmsCamera* hms = camera ? camera->GetHmsCamera() : nullptr;
        CHmsViewport* viewport = hms ? hms->GetViewport() : nullptr;
        return viewport ? viewport->m_Clear.m_Red : -1.f;
    }
};

TEST_F(GalevinMenu, MainPage)
{
    CInputPort* port = Port();
    ASSERT_EQ(port->GetMapCount(), 1u);
    EXPECT_STREQ(port->GetActiveMap()->m_Name.GetText(), "Menu");
    EXPECT_EQ(port->GetMode(), EInputHistoryMode_FrameCount);
    EXPECT_FALSE(m_Game->IsInRace());
    EXPECT_EQ(m_Game->GetMenuPage(), 0u);
    EXPECT_EQ(m_Game->GetMenuItemCount(), 3u);
    EXPECT_EQ(m_Game->m_LobbyPlayerCount, -1);
    ASSERT_EQ(m_Game->GetMenuTexts().size(), 3u);
    const GmVec3 places[3] = {{0.4f, 0.1f, 0.f}, {0.4f, -0.1f, 0.f}, {0.15f, -0.3f, 0.f}};
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(At(m_Game->GetMenuTexts()[i].Get()).x, places[i].x) << i;
        EXPECT_FLOAT_EQ(At(m_Game->GetMenuTexts()[i].Get()).y, places[i].y) << i;
    }
    if (CHmsViewport* viewport = m_Game->GetViewport())
    {
        EXPECT_FLOAT_EQ(viewport->m_Clear.m_Red, 243.f / 255.f);
        EXPECT_FLOAT_EQ(viewport->m_Clear.m_Green, 233.f / 255.f);
        EXPECT_FLOAT_EQ(viewport->m_Clear.m_Blue, 166.f / 255.f);
    }
    // Down past the last item does nothing; Up moves back.
    Press("DOWN");
    Press("DOWN");
    Press("DOWN");
    EXPECT_EQ(m_Game->GetMenuSelection(), 2u);
    Press("UP");
    EXPECT_EQ(m_Game->GetMenuSelection(), 1u);
    // An index outside the page's items changes nothing.
    m_Game->SelectMenuItem(3, false);
    EXPECT_EQ(m_Game->GetMenuSelection(), 1u);
    // The selected text floats.
    Frame(10);
    EXPECT_NE(static_cast<CSceneToyFloatingText*>(m_Game->GetMenuTexts()[1].Get())->GetAnimationCommand(),
              nullptr);
}

TEST_F(GalevinMenu, BuildsAreAtLeast50msApart)
{
    Settle();
    m_Game->BuildMenuPage(CGalevin::MenuPage_Pilots);
    EXPECT_EQ(m_Game->GetMenuPage(), 1u);
    m_Game->BuildMenuPage(CGalevin::MenuPage_Main);
    EXPECT_EQ(m_Game->GetMenuPage(), 1u);
    Frame(40);
    m_Game->BuildMenuPage(CGalevin::MenuPage_Main);
    EXPECT_EQ(m_Game->GetMenuPage(), 1u);
    Frame(10);
    m_Game->BuildMenuPage(CGalevin::MenuPage_Main);
    EXPECT_EQ(m_Game->GetMenuPage(), 0u);
}

TEST_F(GalevinMenu, SinglePlayerChoosesAPilotThatGlides)
{
    Settle();
    Press("RETURN");
    EXPECT_EQ(m_Game->m_GameKind, GalevinGame_Single);
    ASSERT_EQ(m_Game->GetMenuPage(), 1u);
    EXPECT_EQ(m_Game->GetMenuItemCount(), 6u);
    EXPECT_EQ(m_Game->m_LobbyPlayerCount, 1);
    ASSERT_EQ(m_Game->GetPilotCursors().size(), 1u);
    ASSERT_EQ(m_Game->m_ChosenPilots.GetCount(), 1u);
    const GmVec3 pilots[6] = {{0.5f, 0.0833333f, 0.f}, {0.f, 0.0833333f, 0.f}, {-0.5f, 0.0833333f, 0.f},
                              {0.5f, -0.625f, 0.f},    {0.f, -0.625f, 0.f},    {-0.5f, -0.625f, 0.f}};
    for (u32 p = 0; p < 6; ++p)
    {
        EXPECT_FLOAT_EQ(At(m_Game->GetPilotModel(p)).x, pilots[p].x) << p;
        EXPECT_FLOAT_EQ(At(m_Game->GetPilotModel(p)).y, pilots[p].y) << p;
        EXPECT_NE(m_Game->GetPilotLabel(p), nullptr);
    }
    // Down from the top row: three on; again from the bottom row: nothing;
    // Up: three back; Right and Left by one.
    Press("DOWN");
    EXPECT_EQ(m_Game->GetMenuSelection(), 3u);
    EXPECT_FLOAT_EQ(At(m_Game->GetPilotCursors()[0].Get()).y, -0.625f);
    Press("DOWN");
    EXPECT_EQ(m_Game->GetMenuSelection(), 3u);
    Press("UP");
    EXPECT_EQ(m_Game->GetMenuSelection(), 0u);
    Press("UP");
    Press("LEFT");
    EXPECT_EQ(m_Game->GetMenuSelection(), 0u);
    Press("RIGHT");
    Press("RIGHT");
    EXPECT_EQ(m_Game->GetMenuSelection(), 2u);
    EXPECT_FLOAT_EQ(At(m_Game->GetPilotCursors()[0].Get()).x, -0.5f);

    Press("RETURN");
    EXPECT_EQ(m_Game->m_ChosenPilots[0], 2u);
    EXPECT_EQ(m_Game->GetSelectingPlayer(), 1u);
    const u32 chosenAt = m_Game->GetPageTime();
    // A second Select and a confirmation with no slot left do nothing.
    Press("RETURN");
    m_Game->ConfirmPilot();
    EXPECT_EQ(m_Game->GetSelectingPlayer(), 1u);
    EXPECT_EQ(m_Game->m_ChosenPilots.GetCount(), 1u);

    // The glide: 500 ms toward (0, -0.2708333), growing to 1.5 times.
    CSceneMobil* model = m_Game->GetPilotModel(2);
    while (FrameTimerNow() - chosenAt < 250)
        Frame(10);
    const GmVec3 half = At(model);
    EXPECT_GT(half.x, -0.5f);
    EXPECT_LT(half.x, 0.f);
    while (FrameTimerNow() - chosenAt < 600)
        Frame(10);
    EXPECT_NEAR(At(model).x, 0.f, 1e-5f);
    EXPECT_NEAR(At(model).y, -0.2708333f, 1e-5f);
    EXPECT_NEAR(model->GetLocation()->m_Rot.GetColumn(0).x, 1.5f, 1e-5f);
    // The rest, then page 2 at 1500 ms.
    while (FrameTimerNow() - chosenAt < 1490)
        Frame(10);
    EXPECT_EQ(m_Game->GetMenuPage(), 1u);
    Frame(20);
    EXPECT_EQ(m_Game->GetMenuPage(), 2u);
    // Without a race there is no preview.
    EXPECT_EQ(m_Game->GetPreviewCamera(), nullptr);
    EXPECT_EQ(m_Game->GetMenuItemCount(), 1u);
    // Cancel: back to page 0.
    Settle();
    Press("ESCAPE");
    EXPECT_EQ(m_Game->GetMenuPage(), 0u);
}

TEST_F(GalevinMenu, SplitScreenChoosesInTurn)
{
    Settle();
    Press("DOWN");
    Press("RETURN");
    EXPECT_EQ(m_Game->m_GameKind, GalevinGame_SplitScreen);
    ASSERT_EQ(m_Game->GetMenuPage(), 1u);
    EXPECT_EQ(m_Game->m_LobbyPlayerCount, 2);
    ASSERT_EQ(m_Game->GetPilotCursors().size(), 2u);
    ASSERT_EQ(m_Game->m_ChosenPilots.GetCount(), 2u);
    EXPECT_TRUE(m_Game->GetPilotCursors()[0]->IsVisible());
    EXPECT_FALSE(m_Game->GetPilotCursors()[1]->IsVisible());
    Press("RIGHT");
    Press("RETURN");
    EXPECT_EQ(m_Game->m_ChosenPilots[0], 1u);
    EXPECT_EQ(m_Game->GetSelectingPlayer(), 1u);
    EXPECT_EQ(m_Game->GetMenuSelection(), 0u);
    EXPECT_TRUE(m_Game->GetPilotCursors()[1]->IsVisible());
    Press("DOWN");
    Key("RETURN", true);
    Frame(1);
    Key("RETURN", false);
    EXPECT_EQ(m_Game->m_ChosenPilots[1], 3u);
    const u32 chosenAt = m_Game->GetPageTime();
    // Select after both chose: nothing.
    Key("RETURN", true);
    Frame(1);
    Key("RETURN", false);
    EXPECT_EQ(m_Game->m_ChosenPilots[1], 3u);
    EXPECT_EQ(m_Game->GetSelectingPlayer(), 2u);
    while (FrameTimerNow() - chosenAt <= 100)
    {
        EXPECT_EQ(m_Game->GetMenuPage(), 1u);
        Frame(10);
    }
    Frame(10);
    EXPECT_EQ(m_Game->GetMenuPage(), 2u);
    EXPECT_EQ(m_Game->GetSelectingPlayer(), 0u);

    // Page 3 of a split screen: the two pilots, "Vs" and the loading model.
    Settle();
    m_Game->BuildMenuPage(CGalevin::MenuPage_Loading);
    EXPECT_EQ(m_Game->GetMenuModels().size(), 3u);
    ASSERT_EQ(m_Game->GetMenuTexts().size(), 1u);
    EXPECT_FLOAT_EQ(At(m_Game->GetMenuTexts()[0].Get()).x, 0.05f);
}

TEST_F(GalevinMenu, RacePreviewLoadingAndRaceStart)
{
    CMwNodRef<CGalevinRace> race(NewRace({GalevinAt(0, 0, 0)}));
    m_Game->SetRace(race.Get());
    m_Game->m_GameKind = GalevinGame_Single;
    Settle();
    m_Game->BuildMenuPage(CGalevin::MenuPage_Race);
    ASSERT_EQ(m_Game->GetMenuPage(), 2u);
    CSceneCamera* preview = m_Game->GetPreviewCamera();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetScene(), m_Game->GetRaceScene());
    if (CHmsCamera* hms = preview->GetHmsCamera())
    {
        EXPECT_FLOAT_EQ(hms->GetDrawRect().m_X0, -0.6f);
        EXPECT_FLOAT_EQ(hms->GetDrawRect().m_Y0, -0.6f);
        EXPECT_FLOAT_EQ(hms->GetDrawRect().m_X1, 0.6f);
        EXPECT_FLOAT_EQ(hms->GetDrawRect().m_Y1, 0.3f);
        EXPECT_EQ(hms->m_Clear.m_ClearColor, 1u);
    }
    ASSERT_EQ(m_Game->GetMenuTexts().size(), 2u);
    EXPECT_FLOAT_EQ(At(m_Game->GetMenuTexts()[1].Get()).x, 0.45f);
    EXPECT_FLOAT_EQ(At(m_Game->GetMenuTexts()[1].Get()).y, -0.8f);

    // Select: page 3 (only the loading model for one player), the preview gone.
    Settle();
    Press("RETURN");
    ASSERT_EQ(m_Game->GetMenuPage(), 3u);
    EXPECT_EQ(m_Game->GetPreviewCamera(), nullptr);
    EXPECT_EQ(m_Game->GetMenuModels().size(), 1u);
    EXPECT_TRUE(m_Game->GetMenuTexts().empty());
    const u32 loadingAt = m_Game->GetPageTime();
    while (FrameTimerNow() - loadingAt < 1990)
        Frame(10);
    EXPECT_FALSE(m_Game->IsInRace());
    EXPECT_NE(m_Game->GetMenu2dScene(), nullptr);
    Frame(20);
    EXPECT_TRUE(m_Game->IsInRace());
    // The menu's texts and models do not stay over the race.
    EXPECT_EQ(m_Game->GetMenu2dScene(), nullptr);
    EXPECT_TRUE(m_Game->GetMenuModels().empty());
    EXPECT_EQ(m_Game->GetMenuSolid(CGalevin::MenuSolid_Loading), nullptr);
}

// A race scene with a square loop round the origin, 100 m a side, listed as
// its first path: page 2's preview camera flies it looking at a hidden
// target half a lap ahead; page 3 takes both away.
TEST_F(GalevinMenu, RacePreviewFliesTheFirstPath)
{
    CSceneMotionAccess::Install();
    SetRaceWithLoop();
    m_Game->m_GameKind = GalevinGame_Single;
    Settle();
    CMwCmdBufferCore::GetInstance()->SetTimeSpeed(0.f);
    m_Game->BuildMenuPage(CGalevin::MenuPage_Race);
    CSceneCamera* camera = m_Game->GetPreviewCamera();
    ASSERT_NE(camera, nullptr);
    CSceneMobil* target = m_Game->GetPreviewTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetSector(), camera->GetSector());
    EXPECT_FALSE(target->IsVisible());
    EXPECT_FLOAT_EQ(m_Core->GetClock().GetSpeed(), 1.f);

    // The 400 m loop takes 30 s: 1.5 s make 20 m. The target keeps half a
    // lap ahead and the camera faces it.
    GmIso4 before, after;
    for (u32 i = 0; i < 5; ++i)
        Frame(10);
    camera->GetHmsLocation(before);
    EXPECT_NEAR(before.m_Trans.y, 5.f, 0.1f);
    for (u32 i = 0; i < 150; ++i)
        Frame(10);
    camera->GetHmsLocation(after);
    const f32 travelled = (after.m_Trans - before.m_Trans).GetLength();
    EXPECT_NEAR(travelled, 20.f, 2.f);
    EXPECT_NEAR(after.m_Trans.y, 5.f, 0.1f);
    const GmVec3 targetAt = target->GetLocation()->m_Trans;
    // Half a lap of a square round the origin: the point opposite.
    EXPECT_NEAR(targetAt.x, -after.m_Trans.x, 1.f);
    EXPECT_NEAR(targetAt.z, -after.m_Trans.z, 1.f);
    const GmVec3 toTarget = (targetAt - after.m_Trans).GetNormalized();
    EXPECT_GT(after.m_Rot.GetColumn(2).Dot(toTarget), 0.99f);

    // The loading page: neither is left.
    Settle();
    m_Game->BuildMenuPage(CGalevin::MenuPage_Loading);
    EXPECT_EQ(m_Game->GetPreviewCamera(), nullptr);
    EXPECT_EQ(m_Game->GetPreviewTarget(), nullptr);
    CSceneMotionAccess::Uninstall();
}

// The game time runs only while the race page's preview flies: Cancel back
// to the main page, and the loading page, stop it again. A clock that ran
// before the flight (a network session's, whose step is timed) runs on.
TEST_F(GalevinMenu, GameTimeStandsStillOffThePreview)
{
    CSceneMotionAccess::Install();
    SetRaceWithLoop();
    m_Game->m_GameKind = GalevinGame_Single;
    EXPECT_FLOAT_EQ(m_Core->GetClock().GetSpeed(), 0.f);
    const struct
    {
        const char* m_Key;
        f32 m_SpeedBefore;
    } leaves[] = {{"ESCAPE", 0.f}, {"RETURN", 0.f}, {"ESCAPE", 1.f}};
    for (const auto& leave : leaves)
    {
        Settle();
        m_Core->SetTimeSpeed(leave.m_SpeedBefore);
        m_Game->BuildMenuPage(CGalevin::MenuPage_Race);
        ASSERT_NE(m_Game->GetPreviewTarget(), nullptr);
        EXPECT_FLOAT_EQ(m_Core->GetClock().GetSpeed(), 1.f);
        Settle();
        Press(leave.m_Key);
        EXPECT_NE(m_Game->GetMenuPage(), u32(CGalevin::MenuPage_Race)) << leave.m_Key;
        EXPECT_FLOAT_EQ(m_Core->GetClock().GetSpeed(), leave.m_SpeedBefore) << leave.m_Key;
    }
    CSceneMotionAccess::Uninstall();
}

// Split screen from the main page to the race page, twice (Cancel back to
// the main page between). The preview camera's set-up gives the viewport's
// clear record, which the menu camera clears with, the race scene's sky: the
// preview keeps that colour of the moment for its own frame, and the menu
// camera gets the menu's colour again. A race without a sky of its own is
// previewed on black, its scene's colour, not on the menu's.
TEST_F(GalevinMenu, SplitScreenPreviewKeepsTheRaceSky)
{
    m_Game->Start(); // the menu's scene and camera
    CSceneCamera* menuCamera = m_Game->GetMenuSceneCamera();
    ASSERT_NE(menuCamera, nullptr);
    ASSERT_NE(m_Game->GetViewport(), nullptr);
    EXPECT_EQ(m_Game->GetViewport(), menuCamera->GetHmsCamera()->GetViewport());
    CScene3d* scene = SetRaceWithLoop()->GetScene();
    for (const GmVec3& sky : {GmVec3{0.55f, 0.75f, 0.95f}, GmVec3{0.f, 0.f, 0.f}})
    {
        scene->m_CameraClearColor = sky;
        Settle();
        ASSERT_EQ(m_Game->GetMenuPage(), u32(CGalevin::MenuPage_Main));
        Press("DOWN");
        Press("RETURN");
        ASSERT_EQ(m_Game->m_GameKind, GalevinGame_SplitScreen);
        Press("RETURN");
        Press("RETURN");
        ASSERT_EQ(m_Game->GetSelectingPlayer(), 2u);
        EXPECT_FLOAT_EQ(ClearRed(menuCamera), 243.f / 255.f);
        for (u32 i = 0; i < 20 && m_Game->GetMenuPage() != CGalevin::MenuPage_Race; ++i)
            Frame(10);
        ASSERT_EQ(m_Game->GetMenuPage(), u32(CGalevin::MenuPage_Race));
        CSceneCamera* preview = m_Game->GetPreviewCamera();
        ASSERT_NE(preview, nullptr);
        CHmsCamera* hms = preview->GetHmsCamera();
        ASSERT_NE(hms, nullptr);
        EXPECT_EQ(hms->GetViewport(), menuCamera->GetHmsCamera()->GetViewport());
        EXPECT_EQ(hms->m_Clear.m_ClearColor, 1u);
        EXPECT_FLOAT_EQ(hms->m_Clear.m_Red, sky.x);
        EXPECT_FLOAT_EQ(hms->m_Clear.m_Green, sky.y);
        EXPECT_FLOAT_EQ(hms->m_Clear.m_Blue, sky.z);
        EXPECT_FLOAT_EQ(ClearRed(menuCamera), 243.f / 255.f);
        Settle();
        Press("ESCAPE");
    }
}

TEST(GalevinMenuBlink, AlphaLaw)
{
    EXPECT_NEAR(CGalevin::MenuBlinkAlpha(0.f), 0.5f, 1e-6f);
    EXPECT_NEAR(CGalevin::MenuBlinkAlpha(0.25f), 1.f, 1e-6f);
    EXPECT_NEAR(CGalevin::MenuBlinkAlpha(0.75f), 0.f, 1e-6f);
    EXPECT_NEAR(CGalevin::MenuBlinkAlpha(1.5f), 0.5f, 1e-5f);
}
