// The main menu of the built data drawn on the OpenGL backend in a 640 x 480
// window, at start and after a race left from the in-game menu ("Single
// race", "Start race", the in-game menu, "Leave race"): the title and "Quit"
// are drawn again where they were, and every other line too. The pictures
// are written as TGA files into the test's temporary folder (kept in the
// working folder with SALVORIN_KEEP_PICTURES=1).
#include "BuiltRace.h"
#include "MenuFind.h"
#include "ViewportShot.h"

#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "platform/GlTestHarness.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
constexpr u32 AfterShotWidth = 640;
constexpr u32 AfterShotHeight = 480;

// A band of the window around a line of the main page: the table's left end
// of the base line (x to the right, y upwards, -1 to 1), the text's height.
struct SAfterBand
{
    const char* m_Name;
    f32 m_X, m_Y, m_Height, m_Width;
};
// The main page's lines (data/MenuPages.tsv) and a width their texts fill.
const SAfterBand s_MainBands[] = {
    {"Title", -0.42f, 0.55f, 0.16f, 0.5f},   {"SingleRace", -0.3f, 0.15f, 0.08f, 0.3f},
    {"Network", -0.3f, -0.05f, 0.08f, 0.3f}, {"Options", -0.3f, -0.25f, 0.08f, 0.3f},
    {"Quit", -0.3f, -0.45f, 0.08f, 0.15f},
};

// The text's white pixels in the band: from a little below the base line to
// its height above it.
u32 BrightInBand(const SGlPicture& picture, const SAfterBand& band)
{
    const auto px = [](f32 x) { return u32((x + 1.f) * 0.5f * f32(AfterShotWidth)); };
    const auto py = [](f32 y) { return u32((1.f - y) * 0.5f * f32(AfterShotHeight)); };
    u32 count = 0;
    for (u32 y = py(band.m_Y + band.m_Height); y <= py(band.m_Y - 0.3f * band.m_Height); ++y)
        for (u32 x = px(band.m_X); x <= px(band.m_X + band.m_Width) && x < AfterShotWidth; ++x)
        {
            const u8* bgra = picture.At(x, y);
            count += bgra[0] > 200 && bgra[1] > 200 && bgra[2] > 200 ? 1 : 0;
        }
    return count;
}
} // namespace

class MenuAfterRaceGlTest : public CBuiltRaceFixture
{
protected:
    // The page after a second of frames, the cursor kept in the window's
    // top left corner, over no line (a line under the cursor has the focus,
    // and a focused button's text pulses in the focus colour).
    SGlPicture ShootAfter(const char* name)
    {
        for (u32 i = 0; i < 20; ++i)
        {
            Game().SetCursorPosition(GmVec2{0.98f, 0.98f});
            Frame(50);
        }
        return ShootViewport(*static_cast<CVisionViewportDx8*>(Game().GetViewport()), m_Root.Native(), name,
                             AfterShotWidth, AfterShotHeight);
    }
};

// The frames drawn for the menu's load progress free the race's texts while
// the menu file is read: the title font they held must stay for the labels
// that name it (else the title has no text, and the page's saved texts land
// one control further down).
TEST_F(MenuAfterRaceGlTest, MainMenuAfterARaceShowsItsTitleAndQuit)
{
    GL_TEST_SYSTEM(system);
    std::filesystem::create_directories(m_Root.Native() + "/Shots");
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow(AfterShotWidth, AfterShotHeight));
    auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
    CSalvorin& game = Game();
    game.SetupSearchFolders(m_Engine.Get());
    game.SetConfig(m_Config.Get());
    game.ShowMenus();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    const SGlPicture atStart = ShootAfter("MainMenuAtStart");

    CControlButton* single = MenuFindOf<CControlButton>(menu->GetMainFrame(), "SingleRace");
    ASSERT_NE(single, nullptr);
    single->DoAction();
    CControlButton* start = MenuFindOf<CControlButton>(menu->FindFrame("Race"), "StartRace");
    ASSERT_NE(start, nullptr);
    start->DoAction();
    ASSERT_NE(game.GetReferee(), nullptr);
    // A few frames of the race, drawn.
    for (int i = 0; i < 3; ++i)
    {
        RaceFrame();
        viewport->RenderFrame();
    }
    game.ShowInGameMenu();
    ASSERT_NE(game.GetInGameMenu(), nullptr);
    CControlButton* leave = MenuFindOf<CControlButton>(game.GetInGameMenu()->GetMainFrame(), "LeaveRace");
    ASSERT_NE(leave, nullptr);
    leave->DoAction();
    ASSERT_NE(game.GetMainMenu(), nullptr);
    ASSERT_EQ(game.GetShownMenu(), game.GetMainMenu());
    const SGlPicture after = ShootAfter("MainMenuAfterRace");

    for (const SAfterBand& band : s_MainBands)
    {
        SCOPED_TRACE(band.m_Name);
        const u32 before = BrightInBand(atStart, band);
        const u32 now = BrightInBand(after, band);
        EXPECT_GT(before, 30u) << "drawn at start";
        // The same text in the same place: about as many white pixels.
        EXPECT_GE(now * 10, before * 8) << now << " after the race, " << before << " at start";
        EXPECT_LE(now * 10, before * 12) << now << " after the race, " << before << " at start";
    }
}
