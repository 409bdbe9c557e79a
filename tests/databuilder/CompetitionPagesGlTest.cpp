// The championship page and the challenge room's page of the built main
// menu drawn on the OpenGL backend in a 640 x 480 window (read back through
// the viewport's screenshot): their texts stand where the tables put them
// (white text in the probed boxes) over the menus' sea and sky (boxes clear
// of text keep the background). The pictures go into the test's temporary
// folder (kept in the working folder with SALVORIN_KEEP_PICTURES=1).
#include "BuiltRace.h"
#include "ViewportShot.h"

#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "platform/GlTestHarness.h"
#include "regatta/OrqChallengeRoom.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
constexpr u32 ShotWidth = 640;
constexpr u32 ShotHeight = 480;

struct SShotBox
{
    u32 m_X0, m_Y0, m_X1, m_Y1;
    u32 Area() const { return (m_X1 - m_X0 + 1) * (m_Y1 - m_Y0 + 1); }
};

template <class Test>
u32 CountPixels(const SGlPicture& picture, const SShotBox& box, Test test)
{
    u32 count = 0;
    for (u32 y = box.m_Y0; y <= box.m_Y1; ++y)
        for (u32 x = box.m_X0; x <= box.m_X1; ++x)
        {
            const u8* bgra = picture.At(x, y);
            count += test(bgra[2], bgra[1], bgra[0]) ? 1 : 0;
        }
    return count;
}

bool IsText(int r, int g, int b)
{
    return r > 200 && g > 200 && b > 200;
}
// The menus' sky or sea: blue above red, never black.
bool IsBackground(int r, int g, int b)
{
    return b >= 60 && b > r + 30 && g < 250;
}

// A screen point of the tables (x to the right, y up, -1 to 1) in pixels.
u32 PixelX(f32 x)
{
    return static_cast<u32>((x + 1.f) / 2.f * ShotWidth);
}
u32 PixelY(f32 y)
{
    return static_cast<u32>((1.f - y) / 2.f * ShotHeight);
}

CControlButton* FindButton(CControlContainer& container, const char* name)
{
    for (u32 i = 0; i < container.GetChildCount(); ++i)
    {
        CControl* child = container.GetChild(i);
        const MwId* id = child != nullptr ? child->GetMwIdPtr() : nullptr;
        if (id != nullptr && id->IsName() && id->GetName().Compare(CFastString(name)) == 0 &&
            child->IsKindOf(CControlButton::ClassId))
            return static_cast<CControlButton*>(child);
        if (child != nullptr && child->IsKindOf(CControlContainer::ClassId))
            if (CControlButton* found = FindButton(*static_cast<CControlContainer*>(child), name))
                return found;
    }
    return nullptr;
}
} // namespace

class CompetitionPagesGlTest : public CBuiltRaceFixture
{
protected:
    // The game in its window with the main menu shown.
    void ShowMainMenu()
    {
        ASSERT_NO_FATAL_FAILURE(StartGameInWindow(ShotWidth, ShotHeight));
        auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
        ASSERT_NE(viewport, nullptr);
        ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
        std::filesystem::create_directories(m_Root.Native() + "/Shots");
        CSalvorin& game = Game();
        game.SetupSearchFolders(m_Engine.Get());
        game.SetConfig(m_Config.Get());
        game.ShowMenus();
        ASSERT_NE(game.GetMainMenu(), nullptr);
    }
    // Presses a button of the top page.
    void Press(const char* name)
    {
        CGameMenu* menu = Game().GetShownMenu();
        ASSERT_NE(menu, nullptr);
        CControlButton* button = FindButton(*menu->GetTopFrame(), name);
        ASSERT_NE(button, nullptr) << name;
        button->DoAction();
    }
    // A few frames of the page, then one drawn and read back.
    SGlPicture Shoot(const char* name)
    {
        for (u32 i = 0; i < 40; ++i)
            Frame(50);
        return ShootViewport(*static_cast<CVisionViewportDx8*>(Game().GetViewport()), m_Root.Native(), name,
                             ShotWidth, ShotHeight);
    }
};

TEST_F(CompetitionPagesGlTest, TheChampionshipPageShowsItsChoiceProgressAndStandings)
{
    GL_TEST_SYSTEM(system);
    ASSERT_NO_FATAL_FAILURE(ShowMainMenu());
    ASSERT_NO_FATAL_FAILURE(Press("Championship"));
    const SGlPicture shot = Shoot("ChampionshipPage");

    // The title, the choice line, the progress and the four standing lines
    // (the table's widget at (-0.8, 0.5), lines 0.055 high).
    const SShotBox title{PixelX(-0.4f), PixelY(0.9f), PixelX(0.1f), PixelY(0.74f)};
    const SShotBox choice{PixelX(-0.8f), PixelY(0.56f), PixelX(-0.3f), PixelY(0.49f)};
    const SShotBox standings{PixelX(-0.76f), PixelY(0.28f), PixelX(-0.3f), PixelY(-0.22f)};
    const SShotBox buttons{PixelX(-0.8f), PixelY(-0.56f), PixelX(0.3f), PixelY(-0.66f)};
    for (const SShotBox& box : {title, choice, standings, buttons})
        EXPECT_GE(CountPixels(shot, box, IsText), 40u) << box.m_X0 << "," << box.m_Y0;
    // Clear of every text: the sea and the sky.
    const SShotBox sky{PixelX(0.6f), PixelY(0.98f), PixelX(0.98f), PixelY(0.85f)};
    const SShotBox sea{PixelX(-0.98f), PixelY(-0.85f), PixelX(-0.6f), PixelY(-0.98f)};
    for (const SShotBox& box : {sky, sea})
        EXPECT_GE(CountPixels(shot, box, IsBackground), box.Area() * 9 / 10) << box.m_X0 << "," << box.m_Y0;
}

TEST_F(CompetitionPagesGlTest, TheChallengeRoomShowsItsSetUpPlayersAndStatus)
{
    GL_TEST_SYSTEM(system);
    ASSERT_NO_FATAL_FAILURE(ShowMainMenu());
    ASSERT_NO_FATAL_FAILURE(Press("Challenge"));
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(Press("Add"));
    ASSERT_EQ(Game().GetChallengeRoom()->GetPlayers().GetCount(), 3u);
    const SShotBox empty{PixelX(-0.95f), PixelY(-0.28f), PixelX(-0.65f), PixelY(-0.5f)};
    const SGlPicture shot = Shoot("ChallengeRoomPage");

    // The table's widget at (-0.95, 0.62), lines 0.045 high a pitch of
    // 0.0855 apart: the five set-up lines, the three player rows (the
    // fourth to eighth hidden), the status line on the right and the buttons.
    const SShotBox setUp{PixelX(-0.95f), PixelY(0.67f), PixelX(-0.2f), PixelY(0.25f)};
    const SShotBox players{PixelX(-0.95f), PixelY(0.14f), PixelX(-0.5f), PixelY(-0.08f)};
    const SShotBox status{PixelX(0.1f), PixelY(0.58f), PixelX(0.7f), PixelY(0.52f)};
    const SShotBox buttons{PixelX(-0.95f), PixelY(-0.56f), PixelX(0.6f), PixelY(-0.66f)};
    for (const SShotBox& box : {setUp, players, status, buttons})
        EXPECT_GE(CountPixels(shot, box, IsText), 40u) << box.m_X0 << "," << box.m_Y0;
    // Where the fourth to sixth rows would be, nothing is written.
    EXPECT_EQ(CountPixels(shot, empty, IsText), 0u);
    const SShotBox sea{PixelX(-0.98f), PixelY(-0.85f), PixelX(-0.6f), PixelY(-0.98f)};
    EXPECT_GE(CountPixels(shot, sea, IsBackground), sea.Area() * 9 / 10);
}
