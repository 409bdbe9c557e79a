// The land-yacht mode started as "/galevin" on a shown window whose
// viewport draws on OpenGL, on a copy of the built data: its main page and a
// race of the default course, compared by regions of the pictures (written
// into the test's temporary folder; kept in the working folder with
// SALVORIN_KEEP_PICTURES=1). The players' races come from the menus, driven
// by a scripted keyboard as a player drives them.
#include "ViewportShot.h"

#include "InputEngine/Source/InputKeyTable.h"
#include "SalvorinPaths.h"
#include "game/GameEngine.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinCheckPoint.h"
#include "game/modes/GalevinControlPlayer.h"
#include "game/modes/GalevinPilotState.h"
#include "game/modes/GalevinRace.h"
#include "game/modes/GameModes.h"
#include "input/InputEngine.h"
#include "input/InputKeyNames.h"
#include "platform/GlTestHarness.h"
#include "platform/HeadlessSoundStart.h"
#include "platform/InputDevicesScripted.h"
#include "platform/Window.h"
#include "plug/base/PlugFile.h"
#include "plug/solid/PlugSurface.h"
#include "plug/tree/PlugTree.h"
#include "regatta/SalvorinGameFixture.h"
#include "scene/Scene2d.h"
#include "scene/SceneMotionAccess.h"
#include "scene/SceneToy.h"
#include "scene/toys/SceneToySandYacht.h"
#include "scene/toys/SceneToyWindIndicator.h"
#include "system/SystemWindow.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace
{
constexpr u32 GalevinShotWidth = 640;
constexpr u32 GalevinShotHeight = 480;

class GalevinRaceGlTest : public SalvorinGameFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    GalevinRaceGlTest()
    {
        CSceneMotionAccess::Install();
        CPlugFile::InstallFileClassHook();
        std::filesystem::copy(SALVORIN_BUILT_DATA, m_Root.Native(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::filesystem::create_directories(m_Root.Native() + "/Shots");
        m_Engines->AddEngine(CGameEngine::EngineId, new CGameEngine);
        CPlugSurface::InitPairTables();
    }
    ~GalevinRaceGlTest() override
    {
        if (m_App)
        {
            m_App->Exit();
            m_App->RemoveAllPlayers();
        }
        m_App = nullptr;
        m_Engines->ShutdownAll();
        m_Window = nullptr;
        if (m_Handle)
            PlatformDestroyWindow(m_Handle);
        if (m_Registered)
            PlatformUnregisterWindowClass(WindowClass);
        PlatformSelectWindowBackend(EPlatformWindowBackend::Auto);
        CSceneMotionAccess::Uninstall();
    }

    // The mode on a shown window of the size.
    CGalevin* StartInWindow()
    {
        PlatformSelectWindowBackend(EPlatformWindowBackend::Sdl);
        EXPECT_TRUE(PlatformRegisterWindowClass(WindowClass, &PlatformDefWindowProc));
        m_Registered = true;
        m_Handle = PlatformCreateWindow(WindowClass, WindowClass, 0, 0, GalevinShotWidth, GalevinShotHeight);
        if (m_Handle == nullptr)
            return nullptr;
        PlatformShowWindow(m_Handle);
        m_Window = new CSystemWindow;
        m_Window->SetHwnd(m_Handle);
        m_Window->m_SizeX = GalevinShotWidth;
        m_Window->m_SizeY = GalevinShotHeight;
        {
            const CWindowedGameStart start;
            m_App = StartGameMode("/galevin", m_Window.Get(), nullptr, nullptr, nullptr);
        }
        if (!m_App || !m_App->IsKindOf(CGalevin::ClassId))
            return nullptr;
        return static_cast<CGalevin*>(m_App.Get());
    }

    CVisionViewportDx8* Viewport()
    {
        return m_App ? static_cast<CVisionViewportDx8*>(m_App->GetViewport()) : nullptr;
    }

    SGlPicture Shoot(const char* name)
    {
        return ShootViewport(*Viewport(), m_Root.Native(), name, GalevinShotWidth, GalevinShotHeight);
    }

    // A keyboard of the script in place of the window's, read by the
    // application's input port: made before the mode starts.
    void UseScriptedKeyboard()
    {
        m_Script = std::make_unique<CPlatformInputScript>();
        m_ScriptScope = std::make_unique<CPlatformInputScript::CInstallScope>(*m_Script);
        m_Engines->AddEngine(CInputEngine::EngineId, new CInputEngine);
    }
    void Key(const char* name, bool down)
    {
        if (const SInputKey* key = FindInputKey(name))
            m_Script->Key(key->m_Code, down);
    }
    void Frames(u32 count)
    {
        for (u32 i = 0; i < count; ++i)
            Frame(16);
    }
    void Press(const char* name)
    {
        Key(name, true);
        Frames(2);
        Key(name, false);
        Frames(2);
    }
    // From the main page to the race as a player: the game kind's item, one
    // pilot per player (each found by Right presses from the first), the
    // race, the loading page's wait.
    void PlayFromTheMenus(CGalevin* game, bool split, std::initializer_list<u32> pilots)
    {
        Frames(5);
        if (split)
            Press("DOWN");
        Press("RETURN");
        ASSERT_EQ(game->GetMenuPage(), u32(CGalevin::MenuPage_Pilots));
        for (u32 pilot : pilots)
        {
            Frames(8);
            for (u32 i = 0; i < pilot; ++i)
                Press("RIGHT");
            if (m_OnPilotChosen)
                m_OnPilotChosen();
            Press("RETURN");
        }
        for (u32 i = 0; i < 150 && game->GetMenuPage() != CGalevin::MenuPage_Race; ++i)
            Frame(16);
        ASSERT_EQ(game->GetMenuPage(), u32(CGalevin::MenuPage_Race));
        Frames(8);
        Press("RETURN");
        for (u32 i = 0; i < 200 && !game->IsInRace(); ++i)
            Frame(16);
        ASSERT_TRUE(game->IsInRace());
    }
    // A split-screen race from the menus in a window (pilot 1 for the first
    // player, pilot 3 for the second), past its first frames; the game and
    // the two pilots' states.
    void StartSplitScreenRace(CGalevin*& game, CGalevinPilotState* (&states)[2])
    {
        UseScriptedKeyboard();
        game = StartInWindow();
        ASSERT_NE(game, nullptr);
        ASSERT_NE(Viewport()->GetDevice(), nullptr) << "no OpenGL device";
        ASSERT_NO_FATAL_FAILURE(PlayFromTheMenus(game, true, {1, 3}));
        ASSERT_EQ(game->GetPlayerCount(), 2u);
        states[0] = game->GetPilotState(0);
        states[1] = game->GetPilotState(1);
        ASSERT_NE(states[0], nullptr);
        ASSERT_NE(states[1], nullptr);
        Frames(30);
    }

    std::unique_ptr<CPlatformInputScript> m_Script;
    std::unique_ptr<CPlatformInputScript::CInstallScope> m_ScriptScope;
    std::function<void()> m_OnPilotChosen;
    static constexpr const char* WindowClass = "GalevinRace";
    CMwNodRef<CGameApp> m_App;
    bool m_Registered = false;
    PlatformWindowHandle m_Handle = nullptr;
    CMwNodRef<CSystemWindow> m_Window;
};
} // namespace

// The pixels of the part of the picture that differ between two pictures by
// more than a little in any channel: their count and bounds.
struct SGalevinChange
{
    u32 m_Count = 0;
    u32 m_X0 = ~0u, m_Y0 = ~0u, m_X1 = 0, m_Y1 = 0;
};

SGalevinChange GalevinChanged(const SGlPicture& a, const SGlPicture& b, u32 x0, u32 y0, u32 x1, u32 y1)
{
    SGalevinChange change;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
        {
            const u8* p = a.At(x, y);
            const u8* q = b.At(x, y);
            bool differs = false;
            for (u32 k = 0; k < 3; ++k)
                differs = differs || std::abs(int(p[k]) - int(q[k])) > 12;
            if (!differs)
                continue;
            ++change.m_Count;
            change.m_X0 = std::min(change.m_X0, x);
            change.m_Y0 = std::min(change.m_Y0, y);
            change.m_X1 = std::max(change.m_X1, x);
            change.m_Y1 = std::max(change.m_Y1, y);
        }
    return change;
}

// Pixels of the part that are near white, and near black.
std::pair<u32, u32> GalevinWhiteAndBlack(const SGlPicture& picture, u32 x0, u32 y0, u32 x1, u32 y1)
{
    u32 white = 0, black = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
        {
            const u8* p = picture.At(x, y);
            white += p[0] > 230 && p[1] > 230 && p[2] > 230;
            black += p[0] < 40 && p[1] < 40 && p[2] < 40;
        }
    return {white, black};
}

// Pixels of the part near the colours the mode draws with: the red of the
// gates' marks, the green and red of the wind indicator, white texts and the
// gold of the loading sign.
struct SGalevinColours
{
    u32 m_Red = 0, m_Green = 0, m_White = 0, m_Gold = 0;
};

SGalevinColours GalevinColours(const SGlPicture& picture, u32 x0, u32 y0, u32 x1, u32 y1)
{
    SGalevinColours count;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
        {
            const u8* p = picture.At(x, y); // B, G, R
            const int r = p[2], g = p[1], b = p[0];
            count.m_Red += r > 120 && r > 2 * g && r > 2 * b;
            count.m_Green += g > 120 && g > 2 * r && g > 2 * b;
            count.m_White += r > 230 && g > 230 && b > 230;
            count.m_Gold += r > 200 && g > 150 && b < 90;
        }
    return count;
}

SGalevinColours GalevinColours(const SGlPicture& picture, const SGalevinChange& part)
{
    return part.m_Count == 0 ? SGalevinColours{}
                             : GalevinColours(picture, part.m_X0, part.m_Y0, part.m_X1 + 1, part.m_Y1 + 1);
}

// The menu's white texts carry a dark rim on the pale sand. In the race the
// menu has gone; the yacht stands on the sand under the sky, and taking it
// away changes a small patch of the picture; the HUD shows the logo, and a
// heart with the points and a gold pan with their count appear when they
// are counted (the clock stands still between the pictures).
TEST_F(GalevinRaceGlTest, RaceShowsTheYachtAndTheHud)
{
    GL_TEST_SYSTEM(system);
    CGalevin* game = StartInWindow();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(Viewport(), nullptr);
    ASSERT_NE(Viewport()->GetDevice(), nullptr) << "no OpenGL device";
    const u32 w = GalevinShotWidth, h = GalevinShotHeight;

    const SGlPicture menu = Shoot("GalevinMenu");
    const auto [menuWhite, menuBlack] = GalevinWhiteAndBlack(menu, 0, 0, w, h);
    EXPECT_GT(menuWhite, 1000u) << "no white text on the main page";
    EXPECT_GT(menuBlack, menuWhite / 4) << "the texts have no dark rim";

    // The pilot page: the selected pilot's name, over and beside the
    // pilot's place, stands clear of the portraits of that pilot, of the
    // next one and of the one below.
    Frame(60);
    game->BuildMenuPage(CGalevin::MenuPage_Pilots);
    Frame(16);
    const SGlPicture pilots = Shoot("GalevinPilots");
    const auto changedWithout = [&](CSceneMobil* mobil, const char* name)
    {
        mobil->Hide();
        const SGlPicture without = Shoot(name);
        mobil->Show();
        return GalevinChanged(pilots, without, 0, 0, w, h);
    };
    ASSERT_NE(game->GetPilotLabel(0), nullptr);
    const SGalevinChange label = changedWithout(game->GetPilotLabel(0), "GalevinPilotsNoName");
    EXPECT_GT(label.m_Count, 100u) << "no name";
    for (u32 pilot : {0u, 1u, 3u})
    {
        ASSERT_NE(game->GetPilotModel(pilot), nullptr);
        const SGalevinChange portrait = changedWithout(game->GetPilotModel(pilot), "GalevinPilotsNoPortrait");
        EXPECT_GT(portrait.m_Count, 100u) << "no portrait of pilot " << pilot;
        const bool apart = label.m_X1 < portrait.m_X0 || portrait.m_X1 < label.m_X0 ||
                           label.m_Y1 < portrait.m_Y0 || portrait.m_Y1 < label.m_Y0;
        EXPECT_TRUE(apart) << "the name overlaps the portrait of pilot " << pilot;
    }

    // The race page: the preview flies round the course, in the picture's
    // frame, sky over sand.
    Frame(60);
    game->BuildMenuPage(CGalevin::MenuPage_Race);
    ASSERT_NE(game->GetPreviewTarget(), nullptr);
    for (u32 i = 0; i < 10; ++i)
        Frame(16);
    const SGlPicture previewA = Shoot("GalevinPreviewA");
    for (u32 i = 0; i < 60; ++i)
        Frame(16);
    const SGlPicture previewB = Shoot("GalevinPreviewB");
    // The preview's rectangle: (-0.6, -0.6)-(0.6, 0.3) of the window.
    const u32 px0 = w / 5, px1 = w * 4 / 5, py0 = h * 7 / 20, py1 = h * 4 / 5;
    EXPECT_GT(GalevinChanged(menu, previewA, px0, py0, px1, py1).m_Count, (px1 - px0) * (py1 - py0) / 4)
        << "the preview does not show the course";
    EXPECT_GT(GalevinChanged(previewA, previewB, px0, py0, px1, py1).m_Count, 500u)
        << "the preview stands still";
    // The race's name under the picture ends before the window's edge.
    EXPECT_GT(GalevinColours(previewA, w / 4, h * 17 / 20, w, h).m_White, 300u) << "no race name";
    EXPECT_EQ(GalevinColours(previewA, w - 6, h * 17 / 20, w, h).m_White, 0u) << "the race name is cut";

    // The loading page: black round a gold sign low in the middle that
    // reads "Loading..." in white.
    Frame(60);
    game->BuildMenuPage(CGalevin::MenuPage_Loading);
    const SGlPicture loading = Shoot("GalevinLoading");
    const u8* corner = loading.At(w / 10, h / 10);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 30) << "the loading page is not black";
    const SGalevinColours sign = GalevinColours(loading, w * 3 / 10, h * 13 / 20, w * 7 / 10, h * 9 / 10);
    EXPECT_GT(sign.m_Gold, 2000u) << "no gold sign";
    EXPECT_GT(sign.m_White, 300u) << "the sign has no text";
    game->StartRace();
    ASSERT_TRUE(game->IsInRace());
    CSceneToySandYacht* yacht = game->GetYacht(0);
    ASSERT_NE(yacht, nullptr);
    // The yacht settles on its wheels.
    for (u32 i = 0; i < 60; ++i)
        Frame(16);
    EXPECT_TRUE(yacht->HasWheelContact());
    EXPECT_GT(yacht->GetLocation()->m_Trans.y, -0.5f) << "the yacht sank into the sand";
    Viewport()->GetRenderCommand()->Uninstall();
    const SGlPicture race = Shoot("GalevinRace");
    // Sky above, sand below.
    const u8* sky = race.At(w / 2, h / 8);
    const u8* sand = race.At(w / 2, h * 7 / 8);
    EXPECT_GT(sky[0] + sky[1] + sky[2], 300) << "a black sky";
    EXPECT_GT(std::abs(int(sky[0]) - int(sand[0])) + std::abs(int(sky[2]) - int(sand[2])), 60);

    // The yacht: a patch of the picture, not the whole of it.
    yacht->Hide();
    const SGlPicture noYacht = Shoot("GalevinRaceNoYacht");
    yacht->Show();
    const SGalevinChange boat = GalevinChanged(race, noYacht, 0, 0, w, h);
    // Without the yacht (its wheels are black, its sail white): none of the
    // menu texts' dark rims left.
    EXPECT_LT(GalevinWhiteAndBlack(noYacht, w / 4, h / 3, w * 3 / 4, h * 2 / 3).second, 50u)
        << "the menu stays";
    EXPECT_GT(boat.m_Count, 30u) << "the yacht does not show";
    EXPECT_LT(boat.m_X1 - boat.m_X0, w / 2);
    EXPECT_LT(boat.m_Y1 - boat.m_Y0, h / 2);

    // The logo of the single player's race, in the top corner (the 2D
    // scenes' x grows to the left), against the sky.
    u32 logoPixels = 0;
    for (u32 y = 0; y < h / 5; ++y)
        for (u32 x = 0; x < w / 3; ++x)
        {
            const u8* p = race.At(x, y);
            logoPixels += std::abs(int(p[0]) - int(sky[0])) + std::abs(int(p[1]) - int(sky[1])) +
                              std::abs(int(p[2]) - int(sky[2])) >
                          60;
        }
    EXPECT_GT(logoPixels, 1000u) << "no logo";

    // The next checkpoint, the first gate, stands ahead of the start, up the
    // picture beyond the yacht: the red of its posts and banner, the marks
    // to pass between, wider than the yacht.
    CGalevinCheckPoint* next = game->GetPilotState(0)->m_NextCheckPoint;
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->GetMobil(), nullptr);
    next->GetMobil()->Hide();
    const SGlPicture noGate = Shoot("GalevinRaceNoGate");
    next->GetMobil()->Show();
    const SGalevinChange gate = GalevinChanged(race, noGate, 0, 0, w, h);
    EXPECT_GT(gate.m_Count, 100u) << "the next checkpoint is out of sight";
    EXPECT_LT(gate.m_Y1, boat.m_Y0) << "the gate is not ahead of the yacht";
    EXPECT_GT(gate.m_X1 - gate.m_X0, boat.m_X1 - boat.m_X0) << "no posts either side of the way";
    EXPECT_GT(GalevinColours(race, gate).m_Red, 40u) << "the gate has no red marks";

    // The wind indicator by the yacht: green while the sail pulls across
    // the wind; the wind turned along the yacht's heading, the arrow turns
    // with it and goes red, the sail no longer pulling.
    CGalevinControlPlayer* control = game->GetControl(0);
    ASSERT_NE(control, nullptr);
    CSceneMobil* indicator = control->GetWindIndicator();
    ASSERT_NE(indicator, nullptr);
    const auto arrowIn = [&](const SGlPicture& with, const char* name)
    {
        indicator->Hide();
        const SGlPicture without = Shoot(name);
        indicator->Show();
        return GalevinChanged(with, without, 0, 0, w, h);
    };
    const SGalevinChange across = arrowIn(race, "GalevinRaceNoIndicator");
    EXPECT_GT(across.m_Count, 60u) << "the wind indicator does not show";
    EXPECT_GT(GalevinColours(race, across).m_Green, across.m_Count / 3) << "the arrow is not green";
    game->SetWind(yacht->GetHeading(), game->GetWindSpeed());
    control->UpdateIndicators(game);
    const SGlPicture headToWind = Shoot("GalevinRaceHeadToWind");
    const SGalevinChange along = arrowIn(headToWind, "GalevinRaceHeadToWindNoIndicator");
    EXPECT_GT(along.m_Count, 30u) << "the turned indicator does not show";
    EXPECT_GT(GalevinColours(headToWind, along).m_Red, along.m_Count / 3) << "the arrow is not red";
    const s32 moved = std::abs(s32(along.m_X0 + along.m_X1) - s32(across.m_X0 + across.m_X1)) +
                      std::abs(s32(along.m_Y0 + along.m_Y1) - s32(across.m_Y0 + across.m_Y1));
    EXPECT_GT(moved, 10) << "the arrow did not turn with the wind";

    // Points and gold pans counted: their icons and numbers at the top of
    // the pilot's HUD, the points' number white beside the heart.
    game->GetPilotState(0)->m_LevelPoints = 7;
    game->ShowEffect(0, 0);
    game->ShowEffect(1, 0);
    const SGlPicture counted = Shoot("GalevinRaceCounted");
    const SGalevinChange hud = GalevinChanged(headToWind, counted, 0, 0, w, h);
    EXPECT_GT(hud.m_Count, 300u) << "the HUD's icons and numbers do not show";
    EXPECT_LT(hud.m_Y1, h / 2) << "the HUD lies at the top";
    EXPECT_GT(GalevinColours(counted, w * 17 / 25, 0, w * 9 / 10, h / 4).m_White, 40u) << "no points' number";

    // A trick's message floats in white from its place on the HUD, (0.3,
    // -0.2): the right of the picture's middle, a little below it.
    game->ShowEffect(8, 0);
    const SGlPicture trick = Shoot("GalevinRaceTrick");
    const u32 tx0 = w * 33 / 100, tx1 = w * 3 / 4, ty0 = h * 45 / 100, ty1 = h * 17 / 20;
    EXPECT_GT(GalevinColours(trick, tx0, ty0, tx1, ty1).m_White,
              GalevinColours(counted, tx0, ty0, tx1, ty1).m_White + 150)
        << "no trick message";
}

// Split screen: the loading page shows both pilots over the loading sign;
// each pilot's half of the race shows the own yacht and, beside it, the
// other pilot's, both seen from behind at the start.
TEST_F(GalevinRaceGlTest, SplitScreenShowsBothPilots)
{
    GL_TEST_SYSTEM(system);
    CGalevin* game = StartInWindow();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(Viewport(), nullptr);
    ASSERT_NE(Viewport()->GetDevice(), nullptr) << "no OpenGL device";
    const u32 w = GalevinShotWidth, h = GalevinShotHeight;
    game->m_GameKind = GalevinGame_SplitScreen;

    // The loading page of the split screen: the two chosen pilots with
    // their names and "Vs" between them stand clear of the loading sign.
    game->m_ChosenPilots.Clear();
    game->m_ChosenPilots.Add(0);
    game->m_ChosenPilots.Add(3);
    Frame(60);
    game->BuildMenuPage(CGalevin::MenuPage_Loading);
    ASSERT_EQ(game->GetMenuTexts().size(), 1u);
    const SGlPicture loading = Shoot("GalevinSplitLoading");
    game->GetMenuTexts()[0]->Hide();
    const SGlPicture noVs = Shoot("GalevinSplitLoadingNoVs");
    const SGalevinChange vs = GalevinChanged(loading, noVs, 0, 0, w, h);
    EXPECT_GT(vs.m_Count, 50u) << "no \"Vs\"";
    EXPECT_EQ(GalevinColours(loading, vs).m_Gold, 0u) << "\"Vs\" is written over the loading sign";
    const SGalevinColours sign = GalevinColours(loading, 0, vs.m_Y1 + 1, w, h);
    EXPECT_GT(sign.m_Gold, 2000u) << "no loading sign below the pilots";
    EXPECT_GT(sign.m_White, 300u) << "the sign has no text";

    game->StartRace();
    ASSERT_EQ(game->GetPlayerCount(), 2u);
    for (u32 i = 0; i < 30; ++i)
        Frame(16);
    Viewport()->GetRenderCommand()->Uninstall();
    const SGlPicture both = Shoot("GalevinSplit");
    SGalevinChange seen[2][2]; // [yacht][half]
    for (u32 y = 0; y < 2; ++y)
    {
        CSceneToySandYacht* yacht = game->GetYacht(y);
        ASSERT_NE(yacht, nullptr);
        yacht->Hide();
        const SGlPicture without = Shoot(y == 0 ? "GalevinSplitNoFirst" : "GalevinSplitNoSecond");
        yacht->Show();
        for (u32 half = 0; half < 2; ++half)
            seen[y][half] = GalevinChanged(both, without, 0, half * h / 2, w, (half + 1) * h / 2);
    }
    for (u32 half = 0; half < 2; ++half)
    {
        for (u32 y = 0; y < 2; ++y)
            EXPECT_GT(seen[y][half].m_Count, 20u) << "yacht " << y << " not in half " << half;
        const SGalevinChange& a = seen[0][half];
        const SGalevinChange& b = seen[1][half];
        const bool apart = a.m_X1 < b.m_X0 || b.m_X1 < a.m_X0 || a.m_Y1 < b.m_Y0 || b.m_Y1 < a.m_Y0;
        EXPECT_TRUE(apart) << "the yachts overlap in half " << half;
    }
}

namespace
{
// The mark of a gate: the node the mode shows on the next checkpoint's gate.
CPlugTree* GalevinGateMark(CGalevinCheckPoint* checkPoint)
{
    CSceneMobil* mobil = checkPoint ? checkPoint->GetMobil() : nullptr;
    CPlugTree* gate = mobil ? mobil->GetTree() : nullptr;
    return gate ? gate->FindById(MwId::CreateFromName(CGalevin::NextMarkName)) : nullptr;
}

bool GalevinMarkShown(CGalevinCheckPoint* checkPoint)
{
    CPlugTree* mark = GalevinGateMark(checkPoint);
    return mark != nullptr && mark->IsVisible();
}

f32 GalevinHeading(CSceneToySandYacht* yacht)
{
    const GmVec3 forward = yacht->GetLocation()->m_Rot.GetColumn(2);
    return std::atan2(-forward.x, forward.z);
}

// The mean colour (r, g, b) of the changed pixels of a part.
GmVec3 GalevinMeanColour(const SGlPicture& picture, const SGlPicture& without, const SGalevinChange& part)
{
    GmVec3 sum{0.f, 0.f, 0.f};
    u32 n = 0;
    for (u32 y = part.m_Y0; part.m_Count != 0 && y <= part.m_Y1; ++y)
        for (u32 x = part.m_X0; x <= part.m_X1; ++x)
        {
            const u8* p = picture.At(x, y);
            const u8* q = without.At(x, y);
            if (std::abs(int(p[0]) - int(q[0])) + std::abs(int(p[1]) - int(q[1])) +
                    std::abs(int(p[2]) - int(q[2])) <=
                36)
                continue;
            sum = sum + GmVec3{f32(p[2]), f32(p[1]), f32(p[0])};
            ++n;
        }
    return n == 0 ? sum : sum * (1.f / f32(n));
}
} // namespace

// A single player's race as a player starts it from the menus. The HUD
// shows the heart with the points and the gold pan with their count from
// the start; the first gate carries the mark of the next gate, the others
// not, and once the yacht has gone through it the mark moves on to the
// second. With Up held and no steering the yacht keeps its heading; after a
// reset, with no key pressed, it stays on its start place.
TEST_F(GalevinRaceGlTest, PlayerRaceShowsTheNextGateTheHudAndRunsStraight)
{
    GL_TEST_SYSTEM(system);
    UseScriptedKeyboard();
    CGalevin* game = StartInWindow();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(Viewport()->GetDevice(), nullptr) << "no OpenGL device";
    ASSERT_NE(game->GetInputPort(), nullptr);
    const u32 w = GalevinShotWidth, h = GalevinShotHeight;
    PlayFromTheMenus(game, false, {1});
    if (HasFatalFailure())
        return;
    CSceneToySandYacht* yacht = game->GetYacht(0);
    ASSERT_NE(yacht, nullptr);
    Frames(40);
    const SGlPicture race = Shoot("GalevinPlayerRace");

    // The HUD's counts, top right of the picture (the 2D x grows leftward).
    CGalevinPilotState* state = game->GetPilotState(0);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->m_HeartIcon, nullptr) << "no heart on the HUD";
    ASSERT_NE(state->m_PointsText, nullptr) << "no points on the HUD";
    ASSERT_NE(state->m_GoldPanIcon, nullptr) << "no gold pan on the HUD";
    for (CSceneToy* toy : {state->m_HeartIcon, state->m_PointsText, state->m_GoldPanIcon})
        toy->Hide();
    const SGlPicture noHud = Shoot("GalevinPlayerRaceNoHud");
    for (CSceneToy* toy : {state->m_HeartIcon, state->m_PointsText, state->m_GoldPanIcon})
        toy->Show();
    const SGalevinChange hud = GalevinChanged(race, noHud, 0, 0, w, h);
    EXPECT_GT(hud.m_Count, 300u) << "the HUD's icons and points do not show";
    EXPECT_GT(hud.m_X0, w / 2);
    EXPECT_LT(hud.m_Y1, h / 2);
    Frames(250); // more than the 3 s a counted effect lasts
    EXPECT_NE(state->m_HeartIcon, nullptr) << "the HUD's counts went";

    // The next gate's mark, in sight ahead; only on the next gate.
    CGalevinRace* course = game->GetRace();
    ASSERT_NE(course, nullptr);
    CGalevinCheckPoint* first = course->GetMainCheckPoint();
    ASSERT_NE(first, nullptr);
    CGalevinCheckPoint* second = first->GetNextCheckPoint();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(GalevinGateMark(first), nullptr) << "the gates have no mark";
    EXPECT_TRUE(GalevinMarkShown(first));
    EXPECT_FALSE(GalevinMarkShown(second));
    // The view drawn while the pilot expects no gate: no mark.
    state->m_NextCheckPoint = nullptr;
    const SGlPicture noMark = Shoot("GalevinPlayerRaceNoMark");
    state->m_NextCheckPoint = first;
    EXPECT_GT(GalevinChanged(race, noMark, 0, 0, w, h).m_Count, 30u)
        << "the next gate's mark is out of sight";

    // Up held, no steering along the first leg: under way (after 3 s) the
    // yacht keeps its heading for 3 s more.
    const GmVec3 start = yacht->GetLocation()->m_Trans;
    Key("UP", true);
    Frames(190);
    const f32 heading = GalevinHeading(yacht);
    f32 worstTurn = 0.f;
    for (u32 i = 0; i < 190; ++i)
    {
        Frame(16);
        worstTurn = std::max(worstTurn, std::fabs(GalevinHeading(yacht) - heading));
    }
    const GmVec3 run = yacht->GetLocation()->m_Trans - start;
    EXPECT_GT(run.x, 8.f) << "the yacht does not go ahead";
    EXPECT_LT(worstTurn, 0.1f) << "the yacht turns by itself";

    // Through the first gate, Up still held from a little before it: the
    // mark moves on to the second.
    GmIso4 before = *yacht->GetLocation();
    before.m_Rot = GmIso4Identity.m_Rot;
    before.m_Rot.SetColumn(0, GmVec3{0.f, 0.f, -1.f});
    before.m_Rot.SetColumn(2, GmVec3{1.f, 0.f, 0.f});
    const GmIso4* gate = first->GetMobil()->GetLocation();
    before.SetTranslation(gate->m_Trans.x - 15.f, 0.5f, gate->m_Trans.z);
    yacht->SetLocation(before);
    for (u32 i = 0; i < 400 && state->m_NextCheckPoint == first; ++i)
        Frame(16);
    EXPECT_EQ(state->m_NextCheckPoint, second) << "the first gate was not passed";
    EXPECT_FALSE(GalevinMarkShown(first));
    EXPECT_TRUE(GalevinMarkShown(second));
    Key("UP", false);

    // The reset: back to the start place, where it stays without a key.
    Frames(20);
    Press("GRAVE");
    Frames(20);
    const GmVec3 placed = yacht->GetLocation()->m_Trans;
    Frames(190);
    const GmVec3 moved = yacht->GetLocation()->m_Trans - placed;
    EXPECT_LT(std::hypot(moved.x, moved.z), 0.3f) << "the yacht moves with no key pressed";
    EXPECT_TRUE(GalevinMarkShown(first));
    EXPECT_FALSE(GalevinMarkShown(second));
}

// A split-screen race from the menus. On the pilot page each player's
// number stands clear of the selected pilot's name. In the race each half
// has its own HUD with the counts, and each yacht has its pilot's colour.
TEST_F(GalevinRaceGlTest, PlayerSplitScreenRaceShowsBothHudsAndPilotColours)
{
    GL_TEST_SYSTEM(system);
    UseScriptedKeyboard();
    CGalevin* game = StartInWindow();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(Viewport()->GetDevice(), nullptr) << "no OpenGL device";
    const u32 w = GalevinShotWidth, h = GalevinShotHeight;
    u32 checked = 0;
    m_OnPilotChosen = [&]
    {
        // The choosing player's number and the selected pilot's name.
        const u32 player = game->GetSelectingPlayer();
        const u32 pilot = game->GetMenuSelection();
        ASSERT_LT(player, game->GetPilotCursorNumbers().size());
        CSceneMobil* number = game->GetPilotCursorNumbers()[player].Get();
        CSceneMobil* name = game->GetPilotLabel(pilot);
        ASSERT_NE(number, nullptr);
        ASSERT_NE(name, nullptr);
        Frames(2);
        const SGlPicture page = Shoot("GalevinSplitPilots");
        number->Hide();
        const SGlPicture noNumber = Shoot("GalevinSplitPilotsNoNumber");
        number->Show();
        name->Hide();
        const SGlPicture noName = Shoot("GalevinSplitPilotsNoName");
        name->Show();
        const SGalevinChange a = GalevinChanged(page, noNumber, 0, 0, w, h);
        const SGalevinChange b = GalevinChanged(page, noName, 0, 0, w, h);
        EXPECT_GT(a.m_Count, 20u) << "no number of player " << player + 1;
        EXPECT_GT(b.m_Count, 100u) << "no name of pilot " << pilot;
        const bool apart = a.m_X1 < b.m_X0 || b.m_X1 < a.m_X0 || a.m_Y1 < b.m_Y0 || b.m_Y1 < a.m_Y0;
        EXPECT_TRUE(apart) << "player " << player + 1 << "'s number is over the name of pilot " << pilot;
        ++checked;
    };
    // Pilot 1 (orange) for the first player, pilot 3 (blue) for the second.
    PlayFromTheMenus(game, true, {1, 3});
    if (HasFatalFailure())
        return;
    EXPECT_EQ(checked, 2u);
    ASSERT_EQ(game->GetPlayerCount(), 2u);
    Frames(30);
    Viewport()->GetRenderCommand()->Uninstall();
    const SGlPicture both = Shoot("GalevinPlayerSplit");

    // Each half's HUD: the heart and the points of its own pilot.
    for (u32 p = 0; p < 2; ++p)
    {
        CGalevinPilotState* state = game->GetPilotState(p);
        ASSERT_NE(state, nullptr);
        ASSERT_NE(state->m_HeartIcon, nullptr) << "no heart on the HUD of player " << p + 1;
        ASSERT_NE(state->m_PointsText, nullptr) << "no points on the HUD of player " << p + 1;
        state->m_HeartIcon->Hide();
        state->m_PointsText->Hide();
        const SGlPicture without = Shoot("GalevinPlayerSplitNoHud");
        state->m_HeartIcon->Show();
        state->m_PointsText->Show();
        const u32 y0 = p * h / 2, y1 = (p + 1) * h / 2;
        EXPECT_GT(GalevinChanged(both, without, 0, y0, w, y1).m_Count, 100u) << "no HUD in half " << p;
        EXPECT_EQ(GalevinChanged(both, without, 0, h / 2 - y0, w, h - y0).m_Count, 0u)
            << "player " << p + 1 << "'s HUD in the other half";
    }

    // Each yacht's hull in its pilot's colour, in the first half.
    GmVec3 colour[2];
    for (u32 p = 0; p < 2; ++p)
    {
        CSceneToySandYacht* yacht = game->GetYacht(p);
        ASSERT_NE(yacht, nullptr);
        yacht->Hide();
        const SGlPicture without = Shoot("GalevinPlayerSplitNoYacht");
        yacht->Show();
        colour[p] = GalevinMeanColour(both, without, GalevinChanged(both, without, 0, 0, w, h / 2));
    }
    EXPECT_GT(colour[0].x, colour[0].z + 20.f) << "the first yacht is not orange";
    EXPECT_GT(colour[1].z, colour[1].x + 20.f) << "the second yacht is not blue";
}

// A split-screen race in which the second player has passed the first gate
// and the first player not: each half shows its own pilot's next gate, the
// first gate in the upper half, the second in the lower, and neither pilot's
// mark shows in the other's half.
TEST_F(GalevinRaceGlTest, PlayerSplitScreenHalvesShowTheirOwnNextGate)
{
    GL_TEST_SYSTEM(system);
    CGalevin* game = nullptr;
    CGalevinPilotState* states[2] = {};
    ASSERT_NO_FATAL_FAILURE(StartSplitScreenRace(game, states));
    const u32 w = GalevinShotWidth, h = GalevinShotHeight;
    CGalevinRace* course = game->GetRace();
    ASSERT_NE(course, nullptr);
    CGalevinCheckPoint* first = course->GetMainCheckPoint();
    ASSERT_NE(first, nullptr);
    CGalevinCheckPoint* second = first->GetNextCheckPoint();
    ASSERT_NE(second, nullptr);

    // The second yacht through the first gate, W held from a little before it.
    CSceneToySandYacht* yacht = game->GetYacht(1);
    ASSERT_NE(yacht, nullptr);
    GmIso4 before = *yacht->GetLocation();
    before.m_Rot = GmIso4Identity.m_Rot;
    before.m_Rot.SetColumn(0, GmVec3{0.f, 0.f, -1.f});
    before.m_Rot.SetColumn(2, GmVec3{1.f, 0.f, 0.f});
    const GmIso4* gate = first->GetMobil()->GetLocation();
    before.SetTranslation(gate->m_Trans.x - 15.f, 0.5f, gate->m_Trans.z);
    yacht->SetLocation(before);
    Key("W", true);
    for (u32 i = 0; i < 400 && states[1]->m_NextCheckPoint == first; ++i)
        Frame(16);
    Key("W", false);
    ASSERT_EQ(states[1]->m_NextCheckPoint, second) << "the second player did not pass the first gate";
    ASSERT_EQ(states[0]->m_NextCheckPoint, first);
    Frames(2);
    Viewport()->GetRenderCommand()->Uninstall();
    const SGlPicture both = Shoot("GalevinSplitGates");

    // Each pilot's mark in its own half and not in the other: the picture
    // drawn while that pilot expects no gate.
    for (u32 p = 0; p < 2; ++p)
    {
        CGalevinCheckPoint* next = states[p]->m_NextCheckPoint;
        states[p]->m_NextCheckPoint = nullptr;
        const SGlPicture without = Shoot(p == 0 ? "GalevinSplitGatesNoFirst" : "GalevinSplitGatesNoSecond");
        states[p]->m_NextCheckPoint = next;
        const u32 y0 = p * h / 2, y1 = (p + 1) * h / 2;
        EXPECT_GT(GalevinChanged(both, without, 0, y0, w, y1).m_Count, 10u)
            << "player " << p + 1 << "'s half does not show the pilot's next gate";
        EXPECT_EQ(GalevinChanged(both, without, 0, h / 2 - y0, w, h - y0).m_Count, 0u)
            << "player " << p + 1 << "'s next gate shows in the other half";
    }
}

// A split-screen race in which the second pilot has counted points and the
// first not, and each lands a trick in turn: each half shows its own
// pilot's number, and the trick message shows in the half of the pilot who
// did it; the later trick's message takes the place of the earlier one (one
// message for both pilots), whichever half that was in.
TEST_F(GalevinRaceGlTest, PlayerSplitScreenHalvesShowTheirOwnPointsAndTrick)
{
    GL_TEST_SYSTEM(system);
    CGalevin* game = nullptr;
    CGalevinPilotState* states[2] = {};
    ASSERT_NO_FATAL_FAILURE(StartSplitScreenRace(game, states));
    const u32 w = GalevinShotWidth, h = GalevinShotHeight;
    game->AddPoints(7, 1);
    for (u32 i = 0; i < 200 && states[1]->m_PendingPoints != 0; ++i)
        Frame(16);
    ASSERT_EQ(states[0]->m_LevelPoints, 0u);
    ASSERT_EQ(states[1]->m_LevelPoints, 7u);
    game->ShowEffect(8, 0);
    CSceneToy* firstTrick = game->GetTrickText();
    ASSERT_NE(firstTrick, nullptr);
    Viewport()->GetRenderCommand()->Uninstall();
    const SGlPicture both = Shoot("GalevinSplitCounts");

    // Each number in its own half only; the upper half's "0" and the lower
    // half's "7" differ.
    SGalevinChange number[2];
    for (u32 p = 0; p < 2; ++p)
    {
        ASSERT_NE(states[p]->m_PointsText, nullptr) << "no points on the HUD of player " << p + 1;
        states[p]->m_PointsText->Hide();
        const SGlPicture without = Shoot("GalevinSplitCountsNoNumber");
        states[p]->m_PointsText->Show();
        const u32 y0 = p * h / 2;
        number[p] = GalevinChanged(both, without, 0, y0, w, y0 + h / 2);
        EXPECT_GT(number[p].m_Count, 20u) << "no number in half " << p;
        EXPECT_EQ(GalevinChanged(both, without, 0, h / 2 - y0, w, h - y0).m_Count, 0u)
            << "player " << p + 1 << "'s number in the other half";
    }
    if (number[0].m_Count != 0 && number[1].m_Count != 0)
    {
        // The two numbers laid over each other by their boxes' corners.
        u32 differing = 0;
        const u32 width = std::max(number[0].m_X1 - number[0].m_X0, number[1].m_X1 - number[1].m_X0);
        const u32 height = std::max(number[0].m_Y1 - number[0].m_Y0, number[1].m_Y1 - number[1].m_Y0);
        for (u32 y = 0; y <= height; ++y)
            for (u32 x = 0; x <= width; ++x)
            {
                const u8* a = both.At(number[0].m_X0 + x, number[0].m_Y0 + y);
                const u8* b = both.At(number[1].m_X0 + x, number[1].m_Y0 + y);
                differing += std::abs(int(a[0]) - int(b[0])) + std::abs(int(a[1]) - int(b[1])) +
                                 std::abs(int(a[2]) - int(b[2])) >
                             60;
            }
        EXPECT_GT(differing, 100u) << "both halves show the same number";
    }

    // The first pilot's trick in the upper half only.
    firstTrick->Hide();
    const SGlPicture noTrick = Shoot("GalevinSplitCountsNoTrick");
    firstTrick->Show();
    EXPECT_GT(GalevinChanged(both, noTrick, 0, 0, w, h / 2).m_Count, 100u) << "no trick in the upper half";
    EXPECT_EQ(GalevinChanged(both, noTrick, 0, h / 2, w, h).m_Count, 0u) << "the trick in the lower half";

    // The second pilot's trick: in the lower half, and the first's is gone.
    game->ShowEffect(9, 1);
    ASSERT_NE(game->GetTrickText(), nullptr);
    EXPECT_EQ(game->GetTrickText()->GetScene(), static_cast<CScene*>(game->GetHudScene(1)));
    const SGlPicture second = Shoot("GalevinSplitCountsSecondTrick");
    EXPECT_EQ(GalevinChanged(second, noTrick, 0, 0, w, h / 2).m_Count, 0u) << "the first trick stays";
    EXPECT_GT(GalevinChanged(second, noTrick, 0, h / 2, w, h).m_Count, 100u) << "no trick in the lower half";
}
