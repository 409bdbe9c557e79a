// The main menu of the built data drawn on the OpenGL backend in a 640 x 480
// window, read back through the viewport's screenshot: the sky above the
// horizon, the sea below it and the boat's grey sails right of the texts,
// where the menus' 3D background puts them; black behind the same texts
// with "/nomenubg". The pictures are written as TGA files into the test's
// temporary folder (kept in the working folder with
// SALVORIN_KEEP_PICTURES=1).
#include "BuiltRace.h"
#include "ViewportShot.h"

#include "audio/AudioPortDx8.h"
#include "platform/GlTestHarness.h"
#include "platform/sound/SoundDeviceHeadless.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr u32 MenuShotWidth = 640;
constexpr u32 MenuShotHeight = 480;

struct SMenuShotRgb
{
    int r, g, b;
};

// The probed rectangles of the window, clear of the main menu's texts: left
// of them in the sky and on the sea, and right of them above the horizon,
// where the boat's rig stands.
struct SMenuBox
{
    u32 m_X0, m_Y0, m_X1, m_Y1;
    u32 Area() const { return (m_X1 - m_X0 + 1) * (m_Y1 - m_Y0 + 1); }
};
constexpr SMenuBox SkyBox{10, 10, 150, 60};
constexpr SMenuBox SeaBox{10, 380, 150, 470};
constexpr SMenuBox RigBox{440, 60, 639, 300};

u32 CountMenuPixels(const SGlPicture& picture, const SMenuBox& box,
                    const std::function<bool(SMenuShotRgb)>& test)
{
    u32 count = 0;
    for (u32 y = box.m_Y0; y <= box.m_Y1; ++y)
        for (u32 x = box.m_X0; x <= box.m_X1; ++x)
        {
            const u8* bgra = picture.At(x, y);
            count += test({bgra[2], bgra[1], bgra[0]}) ? 1 : 0;
        }
    return count;
}

bool IsBlack(SMenuShotRgb c)
{
    return c.r < 16 && c.g < 16 && c.b < 16;
}
// The sunny sky: a light blue.
bool IsSky(SMenuShotRgb c)
{
    return c.b >= 150 && c.b > c.r + 40;
}
// The sea: a darker blue-green, never black.
bool IsSea(SMenuShotRgb c)
{
    return c.b >= 60 && c.b > c.r + 30 && !IsBlack(c);
}
// The sails and the mast: grey, neither the sky's blue nor the texts' white.
bool IsSailGrey(SMenuShotRgb c)
{
    return c.r >= 50 && c.r <= 220 && std::abs(c.r - c.g) < 24 && std::abs(c.g - c.b) < 32;
}
} // namespace

class MenuSceneGlTest : public CBuiltRaceFixture
{
protected:
    // Draws one frame with the screenshot request and reads the picture
    // back (the file's rows run from the bottom, B, G, R).
    SGlPicture ShootMenu(const char* name)
    {
        return ShootViewport(*static_cast<CVisionViewportDx8*>(Game().GetViewport()), m_Root.Native(), name,
                             MenuShotWidth, MenuShotHeight);
    }

    // The game's main menu, shown as at start, drawn once.
    SGlPicture ShowMainMenu(bool noBackground, const char* name)
    {
        CSalvorin& game = Game();
        game.SetupSearchFolders(m_Engine.Get());
        game.m_ConfigNoBackgroundMenuScene = noBackground ? 1 : 0;
        game.ShowMenus();
        EXPECT_NE(game.GetShownMenu(), nullptr);
        // A few frames of the menu, as the game runs them before a player
        // looks.
        for (u32 i = 0; i < 40; ++i)
            Frame(50);
        return ShootMenu(name);
    }
};

TEST_F(MenuSceneGlTest, MainMenuShowsSeaSkyAndBoatBehindItsTexts)
{
    GL_TEST_SYSTEM(system);
    std::filesystem::create_directories(m_Root.Native() + "/Shots");
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow(MenuShotWidth, MenuShotHeight));
    auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
    // The window's game draws on OpenGL but plays into memory: no test opens
    // a sound card.
    auto* port = static_cast<CAudioPortDx8*>(Game().GetAudioPort());
    ASSERT_TRUE(port && port->IsKindOf(CAudioPortDx8::ClassId));
    EXPECT_NE(dynamic_cast<CSoundDeviceHeadless*>(port->GetDevice()), nullptr);
    const SGlPicture shot = ShowMainMenu(false, "MenuBackground");

    EXPECT_GE(CountMenuPixels(shot, SkyBox, IsSky), SkyBox.Area() * 9 / 10);
    EXPECT_GE(CountMenuPixels(shot, SeaBox, IsSea), SeaBox.Area() * 9 / 10);
    EXPECT_GE(CountMenuPixels(shot, RigBox, IsSailGrey), 500u);
}

TEST_F(MenuSceneGlTest, NoMenuBgLeavesTheTextsOnBlack)
{
    GL_TEST_SYSTEM(system);
    std::filesystem::create_directories(m_Root.Native() + "/Shots");
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow(MenuShotWidth, MenuShotHeight));
    auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
    const SGlPicture shot = ShowMainMenu(true, "MenuNoBackground");

    for (const SMenuBox& box : {SkyBox, SeaBox, RigBox})
        EXPECT_EQ(CountMenuPixels(shot, box, IsBlack), box.Area()) << box.m_X0 << "," << box.m_Y0;
    // The texts are still drawn.
    EXPECT_GT(CountMenuPixels(shot, {0, 0, MenuShotWidth - 1, MenuShotHeight - 1},
                              [](SMenuShotRgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }),
              100u);
}
