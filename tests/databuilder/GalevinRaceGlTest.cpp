// The land-yacht mode started as "/galevin" on a shown window whose
// viewport draws on OpenGL, on a copy of the built data: its main page and a
// race of the default course, compared by regions of the pictures (written
// into the test's temporary folder; kept in the working folder with
// SALVORIN_KEEP_PICTURES=1).
#include "ViewportShot.h"

#include "SalvorinPaths.h"
#include "game/GameEngine.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinControlPlayer.h"
#include "game/modes/GameModes.h"
#include "platform/GlTestHarness.h"
#include "platform/HeadlessSoundStart.h"
#include "platform/Window.h"
#include "plug/base/PlugFile.h"
#include "plug/solid/PlugSurface.h"
#include "regatta/SalvorinGameFixture.h"
#include "scene/SceneMotionAccess.h"
#include "scene/toys/SceneToySandYacht.h"
#include "system/SystemWindow.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

    Frame(60);
    game->BuildMenuPage(CGalevin::MenuPage_Loading);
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
    // Sky above, sand below; no menu text left.
    const u8* sky = race.At(w / 2, h / 8);
    const u8* sand = race.At(w / 2, h * 7 / 8);
    EXPECT_GT(sky[0] + sky[1] + sky[2], 300) << "a black sky";
    EXPECT_GT(std::abs(int(sky[0]) - int(sand[0])) + std::abs(int(sky[2]) - int(sand[2])), 60);
    EXPECT_LT(GalevinWhiteAndBlack(race, w / 4, h / 3, w * 3 / 4, h * 2 / 3).first, 50u) << "the menu stays";

    // The yacht: a patch of the picture, not the whole of it.
    yacht->Hide();
    const SGlPicture noYacht = Shoot("GalevinRaceNoYacht");
    yacht->Show();
    const SGalevinChange boat = GalevinChanged(race, noYacht, 0, 0, w, h);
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

    // Points and gold pans counted: their icons and numbers at the top of
    // the pilot's HUD.
    game->ShowEffect(0, 0);
    game->ShowEffect(1, 0);
    const SGlPicture counted = Shoot("GalevinRaceCounted");
    const SGalevinChange hud = GalevinChanged(race, counted, 0, 0, w, h);
    EXPECT_GT(hud.m_Count, 300u) << "the HUD's icons and numbers do not show";
    EXPECT_LT(hud.m_Y1, h / 2) << "the HUD lies at the top";
}
