// The display options applied while the game runs, drawn on the OpenGL
// backend in a 640 x 480 window with the clock standing still between the
// pictures: after "Apply" the options page is drawn as before it (the sky,
// the sea, the boat's sails and the page's texts keep their textures),
// whether nothing changed or the texture quality went down and back; a
// race keeps its sea, sky, sails and display the same way. The pictures are
// written as TGA files into the test's temporary folder (kept in the
// working folder with SALVORIN_KEEP_PICTURES=1).
#include "BuiltRace.h"
#include "MenuFind.h"
#include "ViewportShot.h"

#include "control/ControlButton.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "platform/GlTestHarness.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
constexpr u32 ApplyShotWidth = 640;
constexpr u32 ApplyShotHeight = 480;
// Two pictures of one frame differ by a few pixels of the software
// rasteriser at most; a texture lost is thousands.
constexpr int ApplyTolerance = 8;
constexpr u32 ApplyOutliers = 200;
} // namespace

class DisplayApplyGlTest : public CBuiltRaceFixture
{
protected:
    void SetUp() override
    {
        GL_TEST_SYSTEM(system);
        std::filesystem::create_directories(m_Root.Native() + "/Shots");
        ASSERT_NO_FATAL_FAILURE(StartGameInWindow(ApplyShotWidth, ApplyShotHeight));
        ASSERT_NE(Viewport(), nullptr);
        ASSERT_NE(Viewport()->GetDevice(), nullptr) << "no OpenGL device";
    }
    CVisionViewportDx8* Viewport() { return static_cast<CVisionViewportDx8*>(Game().GetViewport()); }
    // A picture of the frame as it stands (no game time passes).
    SGlPicture ShootMenuFrame(const char* name)
    {
        Frame(0);
        return ShootViewport(*Viewport(), m_Root.Native(), name, ApplyShotWidth, ApplyShotHeight);
    }
};

TEST_F(DisplayApplyGlTest, ApplyOnTheOptionsPageKeepsItsPicture)
{
    CSalvorin& game = Game();
    game.SetupSearchFolders(m_Engine.Get());
    game.ShowMenus();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    CControlButton* options = MenuFindOf<CControlButton>(menu->GetMainFrame(), "Options");
    ASSERT_NE(options, nullptr);
    options->DoAction();
    CControlButton* apply = MenuFindOf<CControlButton>(menu->GetTopFrame(), "Apply");
    ASSERT_NE(apply, nullptr);
    for (u32 i = 0; i < 40; ++i)
        Frame(50);
    const SGlPicture before = ShootMenuFrame("ApplyBefore");
    EXPECT_TRUE(
        GlSamePicture(ShootMenuFrame("ApplyAgain"), before, "ApplyAgain", ApplyTolerance, ApplyOutliers))
        << "two pictures of one frame";

    apply->DoAction();
    EXPECT_TRUE(GlSamePicture(ShootMenuFrame("ApplyUnchanged"), before, "ApplyUnchanged", ApplyTolerance,
                              ApplyOutliers));

    // Every texture made again at the lowest quality, then at the highest.
    const u32 quality = game.m_MenuOptionsTexturesQuality;
    game.m_MenuOptionsTexturesQuality = quality == 0 ? 2 : 0;
    apply->DoAction();
    ShootMenuFrame("ApplyOtherQuality");
    game.m_MenuOptionsTexturesQuality = quality;
    apply->DoAction();
    EXPECT_TRUE(GlSamePicture(ShootMenuFrame("ApplyQualityBack"), before, "ApplyQualityBack", ApplyTolerance,
                              ApplyOutliers));
}

TEST_F(DisplayApplyGlTest, ARaceKeepsItsPictureAcrossATextureQualityChange)
{
    ASSERT_TRUE(StartRace(2));
    ASSERT_NO_FATAL_FAILURE(RunUndrawn());
    for (u32 i = 0; i < 40; ++i)
        RaceFrame();
    const SGlPicture before = ShootRace("ApplyRaceBefore", ApplyShotWidth, ApplyShotHeight);

    CSalvorin& game = Game();
    const u32 quality = game.m_MenuOptionsTexturesQuality;
    game.m_MenuOptionsTexturesQuality = quality == 0 ? 2 : 0;
    game.ApplyDisplaySettings();
    ShootRace("ApplyRaceOtherQuality", ApplyShotWidth, ApplyShotHeight);
    game.m_MenuOptionsTexturesQuality = quality;
    game.ApplyDisplaySettings();
    EXPECT_TRUE(GlSamePicture(ShootRace("ApplyRaceAfter", ApplyShotWidth, ApplyShotHeight), before,
                              "ApplyRaceAfter", ApplyTolerance, ApplyOutliers));
}
