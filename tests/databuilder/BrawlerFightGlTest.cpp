// The brawler of the built data drawn on the OpenGL backend in a 640 x 480
// window, through the hero's chase camera. The hero is drawn once, then
// hidden and drawn again: the pixels that change are his. Among them his
// head (skin) stands above his body (his cloth's blue), which stands above
// his legs (dark), as a jointed figure does; a blow then changes his picture
// (his arm and his sword swing). The pictures are written as TGA files into
// the test's temporary folder (kept in the working folder with
// SALVORIN_KEEP_PICTURES=1).
#include "ViewportShot.h"
#include "regatta/SalvorinGameFixture.h"

#include "SalvorinPaths.h"
#include "foundation/nod/MwClassInfo.h"
#include "game/GameControlPlayer.h"
#include "game/GameEngine.h"
#include "game/modes/GameModes.h"
#include "game/modes/GameVorkadel.h"
#include "game/modes/GameVorkadelPlayer.h"
#include "platform/GlTestHarness.h"
#include "platform/HeadlessSoundStart.h"
#include "platform/Window.h"
#include "plug/solid/PlugSurface.h"
#include "scene/SceneMobil.h"
#include "scene/SceneMotionAccess.h"
#include "system/SystemWindow.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
constexpr u32 FightShotWidth = 640;
constexpr u32 FightShotHeight = 480;

// The pixels that differ between two pictures by more than a little, sorted
// by colour under the scene's dim light: skin (warm), the hero's cloth
// (blue), his legs (dark brown, unlike the green ground); their count and
// mean row (0 at the top).
struct SFigurePixels
{
    u32 m_Changed = 0;
    u32 m_Count[3] = {0, 0, 0};
    f32 m_MeanY[3] = {0.f, 0.f, 0.f};
};

enum
{
    Skin,
    Cloth,
    Legs
};

SFigurePixels FigurePixels(const SGlPicture& shown, const SGlPicture& hidden)
{
    SFigurePixels pixels;
    f64 sumY[3] = {0., 0., 0.};
    for (u32 y = 0; y < FightShotHeight; ++y)
        for (u32 x = 0; x < FightShotWidth; ++x)
        {
            const u8* p = shown.At(x, y);
            const u8* q = hidden.At(x, y);
            bool differs = false;
            for (u32 k = 0; k < 3; ++k)
                differs = differs || std::abs(int(p[k]) - int(q[k])) > 8;
            if (!differs)
                continue;
            ++pixels.m_Changed;
            const int b = p[0], g = p[1], r = p[2];
            s32 kind = -1;
            if (r > b + 20 && r > g + 8 && r > 60)
                kind = Skin;
            else if (b > r + 40 && b > g + 25)
                kind = Cloth;
            else if (r >= g && g >= b && r + g + b < 120 && r > 8)
                kind = Legs;
            if (kind < 0)
                continue;
            ++pixels.m_Count[kind];
            sumY[kind] += y;
        }
    for (u32 k = 0; k < 3; ++k)
        if (pixels.m_Count[k] != 0)
            pixels.m_MeanY[k] = f32(sumY[k] / pixels.m_Count[k]);
    return pixels;
}

u32 Changed(const SGlPicture& a, const SGlPicture& b)
{
    return FigurePixels(a, b).m_Changed;
}
} // namespace

class BrawlerFightGlTest : public SalvorinGameFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    void SetUp() override
    {
        std::filesystem::copy(SALVORIN_BUILT_DATA, m_Root.Native(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::filesystem::create_directories(m_Root.Native() + "/Shots");
        m_Engines->AddEngine(CGameEngine::EngineId, new CGameEngine);
        CSceneMotionAccess::Install();
        CPlugSurface::InitPairTables();
    }
    void TearDown() override
    {
        if (m_App)
            m_App->Exit();
        m_App = nullptr;
        m_Engines->ShutdownAll();
        m_Window = nullptr;
        if (m_Handle)
            PlatformDestroyWindow(m_Handle);
        if (m_Registered)
            PlatformUnregisterWindowClass(ClassName);
        PlatformSelectWindowBackend(EPlatformWindowBackend::Auto);
        CSceneMotionAccess::Uninstall();
    }

    // "/brawler" on a shown window whose viewport draws on OpenGL.
    void StartInWindow()
    {
        PlatformSelectWindowBackend(EPlatformWindowBackend::Sdl);
        ASSERT_TRUE(PlatformRegisterWindowClass(ClassName, &PlatformDefWindowProc));
        m_Registered = true;
        m_Handle = PlatformCreateWindow(ClassName, ClassName, 0, 0, FightShotWidth, FightShotHeight);
        ASSERT_NE(m_Handle, nullptr);
        PlatformShowWindow(m_Handle);
        m_Window = new CSystemWindow;
        m_Window->SetHwnd(m_Handle);
        m_Window->m_SizeX = FightShotWidth;
        m_Window->m_SizeY = FightShotHeight;
        const CWindowedGameStart start;
        m_App = StartGameMode("/brawler", m_Window.Get(), nullptr, nullptr, nullptr);
    }
    CVisionViewportDx8* Viewport() const
    {
        return m_App ? static_cast<CVisionViewportDx8*>(m_App->GetViewport()) : nullptr;
    }
    SGlPicture Shoot(const char* name)
    {
        return ShootViewport(*Viewport(), m_Root.Native(), name, FightShotWidth, FightShotHeight);
    }

    static constexpr const char* ClassName = "BrawlerFight";
    bool m_Registered = false;
    PlatformWindowHandle m_Handle = nullptr;
    CMwNodRef<CSystemWindow> m_Window;
    CMwNodRef<CGameApp> m_App;
};

TEST_F(BrawlerFightGlTest, HeroShowsAsAJointedFigureAndHisBlowShows)
{
    GL_TEST_SYSTEM(system);
    ASSERT_NO_FATAL_FAILURE(StartInWindow());
    ASSERT_NE(m_App.Get(), nullptr);
    ASSERT_NE(Viewport(), nullptr);
    ASSERT_NE(Viewport()->GetDevice(), nullptr) << "no OpenGL device";
    // The fight runs undrawn; each picture is drawn once.
    Viewport()->GetRenderCommand()->Uninstall();
    auto* game = static_cast<CGameVorkadel*>(m_App.Get());
    ASSERT_EQ(game->GetPlayerCount(), 9u);
    // The others stand still where they are, away from the hero.
    for (u32 i = 1; i < game->GetPlayerCount(); ++i)
    {
        auto* other = static_cast<CGameVorkadelPlayer*>(game->GetPlayer(i));
        other->GetControl()->Stop();
        other->ResetInput();
        other->m_JumpImpulse = 0.f;
    }
    auto* hero = static_cast<CGameVorkadelPlayer*>(game->GetPlayer(0));
    for (u32 i = 0; i < 100; ++i)
        Frame(10);
    ASSERT_TRUE(hero->IsPlaying(CGameVorkadelPlayer::Anim_Idle));

    const SGlPicture shown = Shoot("BrawlerHero");
    hero->GetMobil()->Hide();
    const SGlPicture hidden = Shoot("BrawlerNoHero");
    hero->GetMobil()->Show();
    const SFigurePixels figure = FigurePixels(shown, hidden);
    EXPECT_GT(figure.m_Changed, 2000u) << "the hero does not show";
    for (u32 k = 0; k < 3; ++k)
        EXPECT_GT(figure.m_Count[k], 60u) << "part " << k;
    // Head above body above legs.
    EXPECT_LT(figure.m_MeanY[Skin] + 20.f, figure.m_MeanY[Cloth]);
    EXPECT_LT(figure.m_MeanY[Cloth] + 20.f, figure.m_MeanY[Legs]);

    // Drawn again unchanged, the picture is the same; in the middle of a
    // blow, the arm and the sword have moved.
    EXPECT_LT(Changed(shown, Shoot("BrawlerHeroAgain")), 50u);
    hero->m_Attack = 1;
    for (u32 i = 0; i < 50 && !hero->IsPlaying(CGameVorkadelPlayer::Anim_SlashRight); ++i)
        Frame(10);
    ASSERT_TRUE(hero->IsPlaying(CGameVorkadelPlayer::Anim_SlashRight));
    for (u32 i = 0; i < 20; ++i)
        Frame(10);
    EXPECT_GT(Changed(shown, Shoot("BrawlerBlow")), 800u) << "the blow does not show";
}
