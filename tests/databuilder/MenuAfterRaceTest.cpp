// The main menu of the built data before and after a race sailed from it:
// "Single race", "Start race", Escape's in-game menu and "Leave race" bring
// back the main page with every control it showed at start.
#include "BuiltRace.h"
#include "MenuFind.h"
#include "foundation/LogCapture.h"

#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "control/ControlLabel.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene2d.h"
#include "scene/SceneSector.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace
{
// What the player sees of each control of the page: its name, then whether
// it is visible, has a tree and stands in the page's sector, its text, where
// it stands and whether its tree is shown.
std::map<std::string, std::string> ShownControls(CGameMenuFrame& page)
{
    std::map<std::string, std::string> shown;
    for (u32 i = 0; i < page.GetChildCount(); ++i)
    {
        CControl* child = page.GetChild(i);
        if (child == nullptr)
            continue;
        std::ostringstream state;
        if (child->IsKindOf(CControlLabel::ClassId))
            state << "\"" << static_cast<CControlLabel*>(child)->GetLabel().GetText() << "\" ";
        if (child->IsKindOf(CControlButton::ClassId))
            state << "\"" << static_cast<CControlButton*>(child)->GetLabel().GetText() << "\" ";
        state << "visible " << child->IsVisible() << ", tree " << (child->GetTree() != nullptr) << ", sector "
              << (child->GetSector() != nullptr && child->GetSector() == page.GetSector()) << " at "
              << child->GetLocation()->m_Trans.x << "," << child->GetLocation()->m_Trans.y << ","
              << child->GetLocation()->m_Trans.z << " tv "
              << (child->GetTree() ? child->GetTree()->IsVisible() : 0);
        shown[MenuNameOf(*child)] = state.str();
    }
    return shown;
}
} // namespace

class MenuAfterRaceTest : public CBuiltRaceFixture
{
};

TEST_F(MenuAfterRaceTest, LeavingARaceShowsTheMainPageAsAtStart)
{
    CSalvorin& game = Game();
    game.SetupSearchFolders(m_Engine.Get());
    game.SetConfig(m_Config.Get());
    CLogCapture log;
    game.ShowMenus();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr) << log.Text();
    for (int i = 0; i < 20; ++i)
        Frame(50);
    const std::map<std::string, std::string> atStart = ShownControls(*menu->GetMainFrame());
    for (const char* name : {"Title", "Label63", "SingleRace", "Network", "Options", "Quit"})
    {
        ASSERT_TRUE(atStart.count(name)) << name;
        EXPECT_NE(atStart.at(name).find("visible 1, tree 1, sector 1"), std::string::npos)
            << name << ": " << atStart.at(name);
    }
    EXPECT_NE(atStart.at("Title").find("\"Salvorin 2\""), std::string::npos);
    EXPECT_NE(atStart.at("Quit").find("\"Quit\""), std::string::npos);

    CControlButton* single = MenuFindOf<CControlButton>(menu->GetMainFrame(), "SingleRace");
    ASSERT_NE(single, nullptr);
    single->DoAction();
    CGameMenuFrame* race = menu->FindFrame("Race");
    ASSERT_EQ(menu->GetTopFrame(), race);
    CControlButton* start = MenuFindOf<CControlButton>(race, "StartRace");
    ASSERT_NE(start, nullptr);
    start->DoAction();
    ASSERT_NE(game.GetReferee(), nullptr) << log.Text();
    for (int i = 0; i < 5; ++i)
        RaceFrame();

    game.ShowInGameMenu();
    CGameMenu* inGame = game.GetInGameMenu();
    ASSERT_NE(inGame, nullptr);
    ASSERT_EQ(game.GetShownMenu(), inGame);
    CControlButton* leave = MenuFindOf<CControlButton>(inGame->GetMainFrame(), "LeaveRace");
    ASSERT_NE(leave, nullptr);
    leave->DoAction();

    CGameMenu* again = game.GetMainMenu();
    ASSERT_NE(again, nullptr) << log.Text();
    // The page's frames, its slide-in among them, as the player sees them.
    for (int i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(game.GetShownMenu(), again);
    EXPECT_EQ(again->GetTopFrame(), again->GetMainFrame());
    EXPECT_EQ(ShownControls(*again->GetMainFrame()), atStart);
    EXPECT_EQ(log.Text().find("Cannot load Orq2 menu."), std::string::npos) << log.Text();
}

// A file the main menu refers to, missing from the data folder. An ordinary
// load loads every file the menu refers to, down to the music's MIDI file,
// and fails with any of them: the game logs "Cannot load Orq2 menu.", shows
// no menu and goes on; with the file back the next try loads it. A sound's
// sample is read only when played: without it the menu loads and that
// sound is silent.
struct SMenuMissingCase
{
    const char* m_Name;
    const char* m_File; // under GameData
    bool m_MenuLoads;
};

void PrintTo(const SMenuMissingCase& missing, std::ostream* out)
{
    *out << missing.m_Name;
}

const SMenuMissingCase s_MenuMissingCases[] = {
    {"Background", "OrqCommon/Scene3d/MenuBackground.Scene3d.Knv", false},
    {"ShowSound", "OrqCommon/Media/Sound/MenuShow.Sound.Knv", false},
    {"ClickSound", "OrqCommon/Media/Sound/MenuClick.Sound.Knv", false},
    {"Music", "OrqCommon/Media/Music/Menu.Music.Knv", false},
    {"ClickSample", "OrqCommon/Media/Sound/MenuClick.wav", true},
    {"MusicMidi", "OrqCommon/Media/Music/Menu.mid", false},
};

class MenuMissingFileTest : public CBuiltRaceFixture, public testing::WithParamInterface<SMenuMissingCase>
{
};

TEST_P(MenuMissingFileTest, MainMenuLoadsOrSaysWhyNot)
{
    const std::filesystem::path file =
        std::filesystem::path(m_Root.Native()) / "GameData" / GetParam().m_File;
    const std::filesystem::path aside = file.string() + ".aside";
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    std::filesystem::rename(file, aside);

    CSalvorin& game = Game();
    game.SetupSearchFolders(m_Engine.Get());
    game.SetConfig(m_Config.Get());
    CLogCapture log;
    game.ShowMenus();
    if (GetParam().m_MenuLoads)
    {
        ASSERT_NE(game.GetMainMenu(), nullptr) << log.Text();
        EXPECT_EQ(game.GetShownMenu(), game.GetMainMenu());
        EXPECT_EQ(log.Text().find("Cannot load Orq2 menu."), std::string::npos) << log.Text();
        // Its pages still show and their buttons still act.
        CControlButton* single = MenuFindOf<CControlButton>(game.GetMainMenu()->GetMainFrame(), "SingleRace");
        ASSERT_NE(single, nullptr);
        single->DoAction();
        EXPECT_EQ(game.GetMainMenu()->GetTopFrame(), game.GetMainMenu()->FindFrame("Race"));
        return;
    }
    EXPECT_EQ(game.GetMainMenu(), nullptr);
    EXPECT_EQ(game.GetShownMenu(), nullptr);
    EXPECT_NE(log.Text().find("Cannot load Orq2 menu."), std::string::npos) << log.Text();
    EXPECT_EQ(game.GetLoadingDisplay(), nullptr);

    // The file back, the menus load on the next try: nothing was lost.
    std::filesystem::rename(aside, file);
    game.ShowMenus();
    ASSERT_NE(game.GetMainMenu(), nullptr) << log.Text();
    EXPECT_EQ(game.GetShownMenu(), game.GetMainMenu());
}

INSTANTIATE_TEST_SUITE_P(Files, MenuMissingFileTest, testing::ValuesIn(s_MenuMissingCases),
                         [](const testing::TestParamInfo<SMenuMissingCase>& info)
                         { return info.param.m_Name; });
