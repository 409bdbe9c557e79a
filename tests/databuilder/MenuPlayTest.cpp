// What a player reaches from the built menus beyond the single race: the
// site page opened by the race page's miniature, the split-screen race
// started from the race page, a race recorded from the in-game menu and
// watched again, and the key bindings pages (a key chosen there kept across
// a restart, the defaults back; the page drawn on OpenGL under a display).
#include "BuiltRace.h"
#include "MenuFind.h"
#include "ViewportShot.h"
#include "foundation/LogCapture.h"
#include "regatta/SalvorinTestPort.h"

#include "InputEngine/Source/InputKeyTable.h"
#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "control/ControlEngine.h"
#include "control/ControlTab.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "geometry/GmBox.h"
#include "hms/HmsCamera.h"
#include "input/InputEngine.h"
#include "input/InputKeyNames.h"
#include "platform/GlTestHarness.h"
#include "platform/InputDevicesScripted.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqInputActions.h"
#include "regatta/OrqMenuKeyBinding.h"
#include "regatta/OrqMenuList3d.h"
#include "regatta/OrqMenuShow.h"
#include "scene/SceneCamera.h"
#include "scene/SceneToy.h"
#include "system/SystemWindow.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
COrqControlPlayer* HumanOf(CGamePlayer* player)
{
    CGameControlPlayer* control = player != nullptr ? player->GetControl() : nullptr;
    return control != nullptr && control->IsKindOf(COrqControlPlayer::ClassId)
               ? static_cast<COrqControlPlayer*>(control)
               : nullptr;
}
} // namespace

class MenuPlayTest : public CBuiltRaceFixture
{
protected:
    // The main menu shown, then the page a main-page button opens.
    CGameMenuFrame* OpenPage(const char* button, const char* page)
    {
        CSalvorin& game = Game();
        game.SetupSearchFolders(m_Engine.Get());
        game.SetConfig(m_Config.Get());
        game.ShowMenus();
        CGameMenu* menu = game.GetMainMenu();
        if (menu == nullptr)
            return nullptr;
        CControlButton* open = MenuFindOf<CControlButton>(menu->GetMainFrame(), button);
        if (open == nullptr)
            return nullptr;
        open->DoAction();
        return menu->GetTopFrame() == menu->FindFrame(page) ? menu->GetTopFrame() : nullptr;
    }
};

// A click on the race page's site miniature opens the site page: its
// carousel holds the race's site in front and its own miniature shows it.
// A step sets the race's site (a locked one refused with the notice, the
// next open one taken), Enter comes back to the race page, whose miniature
// then shows the new site; "Back" comes back too, keeping the site chosen.
TEST_F(MenuPlayTest, TheSiteMiniatureOpensTheSitePageWhoseChoiceComesBackToTheRace)
{
    CLogCapture log;
    CGameMenuFrame* race = OpenPage("SingleRace", "Race");
    ASSERT_NE(race, nullptr) << log.Text();
    CSalvorin& game = Game();
    CGameMenu* menu = game.GetMainMenu();
    CGameMenuFrame* sites = menu->FindFrame("Sites");
    ASSERT_NE(sites, nullptr);
    game.SetSiteIndex(0);
    Frame(50);
    auto* mini = static_cast<COrqMenuShow*>(MenuFind(race, "SitePreview"));
    ASSERT_TRUE(mini != nullptr && mini->IsKindOf(COrqMenuShow::ClassId));
    ASSERT_EQ(mini->GetShownSite(), 0u);
    ASSERT_NE(mini->GetButtonShow(), nullptr);

    mini->GetButtonShow()->DoAction();
    ASSERT_EQ(menu->GetTopFrame(), sites) << log.Text();
    auto* carousel = static_cast<COrqMenuList3d*>(MenuFind(sites, "Site"));
    ASSERT_TRUE(carousel != nullptr && carousel->IsKindOf(COrqMenuList3d::ClassId));
    EXPECT_EQ(carousel->GetItemCount(), 5u);
    EXPECT_EQ(carousel->GetCurrentElem(), 0u);
    auto* shown = static_cast<COrqMenuShow*>(MenuFind(sites, "SitesPreview"));
    ASSERT_TRUE(shown != nullptr && shown->IsKindOf(COrqMenuShow::ClassId));
    EXPECT_EQ(shown->GetShownSite(), 0u);
    EXPECT_TRUE(shown->GetButtonShow()->IsReadOnly()) << "the page's own miniature opens nothing";

    // ">>": Auckland is locked by default; La Trinite is taken.
    ASSERT_EQ(game.GetNotAvailableToy(), nullptr);
    CControlButton* next = MenuFindOf<CControlButton>(sites, "SiteNext");
    ASSERT_NE(next, nullptr);
    next->DoAction();
    EXPECT_EQ(game.GetSiteIndex(), 2u);
    EXPECT_EQ(carousel->GetCurrentElem(), 2u);
    ASSERT_NE(game.GetNotAvailableToy(), nullptr);
    EXPECT_NE(game.GetNotAvailableToy()->GetSector(), nullptr) << "the notice over the page";
    for (u32 i = 0; i < 40 && carousel->GetRemainingAngle() > 0.f; ++i)
        Frame(50);
    EXPECT_EQ(shown->GetShownSite(), 2u);
    EXPECT_EQ(menu->GetTopFrame(), sites) << "a step stays on the page";

    // Enter takes the site in front: back on the race page, whose
    // miniature shows the new site.
    u32* const published = CControlEngine::GetControlKeys();
    u32 keys = CControlKeys::Enter;
    CControlEngine::SetControlKeys(&keys);
    Frame(50);
    CControlEngine::SetControlKeys(published);
    EXPECT_EQ(keys, 0u) << "Enter taken";
    ASSERT_EQ(menu->GetTopFrame(), race);
    Frame(50);
    EXPECT_EQ(game.GetSiteIndex(), 2u);
    EXPECT_EQ(mini->GetShownSite(), 2u);

    // Again: "<<" back over Auckland to Cowes, then "Back".
    mini->GetButtonShow()->DoAction();
    ASSERT_EQ(menu->GetTopFrame(), sites);
    EXPECT_EQ(carousel->GetCurrentElem(), 2u) << "the race's site in front";
    CControlButton* previous = MenuFindOf<CControlButton>(sites, "SitePrevious");
    ASSERT_NE(previous, nullptr);
    previous->DoAction();
    EXPECT_EQ(game.GetSiteIndex(), 0u) << "Auckland locked: Cowes";
    CControlButton* back = MenuFindOf<CControlButton>(sites, "SitesBack");
    ASSERT_NE(back, nullptr);
    back->DoAction();
    ASSERT_EQ(menu->GetTopFrame(), race);
    Frame(50);
    EXPECT_EQ(game.GetSiteIndex(), 0u);
    EXPECT_EQ(mini->GetShownSite(), 0u);
    for (const char* text : {"Warning : Control's stack is empty", "Ref error", "invalid stack"})
        EXPECT_EQ(log.Text().find(text), std::string::npos) << text << "\n" << log.Text();
}

// "Split screen" on the race page starts a race of two local players: each
// has its own human control answering its own keys and its own camera, the
// first drawing in the lower half of the window, the second in the upper.
TEST_F(MenuPlayTest, SplitScreenStartsFromTheRacePageWithTwoPlayersAndTwoViews)
{
    CLogCapture log;
    CGameMenuFrame* race = OpenPage("SingleRace", "Race");
    ASSERT_NE(race, nullptr) << log.Text();
    CControlButton* split = MenuFindOf<CControlButton>(race, "SplitScreen");
    ASSERT_NE(split, nullptr);
    split->DoAction();

    CSalvorin& game = Game();
    ASSERT_NE(game.GetReferee(), nullptr) << log.Text();
    EXPECT_TRUE(game.m_IsSplitScreen);
    EXPECT_EQ(game.GetLocalPlayerCount(), 2u);
    ASSERT_GE(game.GetPlayerCount(), 2u);
    COrqControlPlayer* first = HumanOf(game.GetPlayer(0));
    COrqControlPlayer* second = HumanOf(game.GetPlayer(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetInputSlot(), 0);
    EXPECT_EQ(second->GetInputSlot(), 1);
    ASSERT_NE(first->GetCamera(), nullptr);
    ASSERT_NE(second->GetCamera(), nullptr);
    EXPECT_NE(first->GetCamera(), second->GetCamera());
    EXPECT_NE(first->GetBoat(), second->GetBoat());
    const GmRect& lower = first->GetCamera()->GetHmsCamera()->GetDrawRect();
    const GmRect& upper = second->GetCamera()->GetHmsCamera()->GetDrawRect();
    EXPECT_EQ(lower.m_Y0, -1.f);
    EXPECT_EQ(lower.m_Y1, 0.f);
    EXPECT_EQ(upper.m_Y0, 0.f);
    EXPECT_EQ(upper.m_Y1, 1.f);
    // Both players have their race display.
    EXPECT_NE(game.GetPlayer(0)->GetUI(), nullptr);
    EXPECT_NE(game.GetPlayer(1)->GetUI(), nullptr);
    for (int i = 0; i < 5; ++i)
        RaceFrame();
    EXPECT_EQ(log.Text().find("back to the menus"), std::string::npos) << log.Text();
}

namespace
{
// The key button of a key line of the page.
COrqMenuKeyBinding* KeyButton(CGameMenuFrame* page, const char* line)
{
    CControl* found = page != nullptr ? MenuFind(page, line) : nullptr;
    if (found == nullptr || !found->IsKindOf(CControlContainer::ClassId))
        return nullptr;
    auto* container = static_cast<CControlContainer*>(found);
    CControl* key = container->GetChildCount() == 2 ? container->GetChild(1) : nullptr;
    return key != nullptr && key->IsKindOf(COrqMenuKeyBinding::ClassId)
               ? static_cast<COrqMenuKeyBinding*>(key)
               : nullptr;
}

std::string ShownKey(const COrqMenuKeyBinding* key)
{
    return key != nullptr && key->GetLabel().GetText() != nullptr ? key->GetLabel().GetText() : "<none>";
}
} // namespace

// The game as the program starts it, over the scripted keyboard: its input
// port, the settings file of the data folder, the menus.
class MenuKeysTest : public CBuiltRaceFixture
{
protected:
    MenuKeysTest() : m_InstallScope(m_Script)
    {
        m_Engines->AddEngine(CInputEngine::EngineId, new CInputEngine);
        m_InputWindow = new CSystemWindow;
    }
    // The game goes before the window and the script its port reads.
    ~MenuKeysTest() override { m_Game = nullptr; }

    CSalvorin& StartedGame()
    {
        m_Game = WithTestServerPort(new CSalvorin);
        m_Game->Init(m_InputWindow.Get(), nullptr);
        m_Game->SetRaceDesc(m_Desc.Get());
        ReloadCatalogues();
        m_Game->SetupSearchFolders(m_Engine.Get());
        m_Game->LoadConfig();
        m_Game->ShowMenus();
        return *m_Game;
    }

    // Options, then "Keys": the first player's keys page.
    CGameMenuFrame* OpenKeys(CSalvorin& game)
    {
        CGameMenu* menu = game.GetMainMenu();
        if (menu == nullptr)
            return nullptr;
        if (CControlButton* options = MenuFindOf<CControlButton>(menu->GetMainFrame(), "Options"))
            options->DoAction();
        if (CControlButton* keys = MenuFindOf<CControlButton>(menu->GetTopFrame(), "Keys"))
            keys->DoAction();
        return menu->GetTopFrame() == menu->FindFrame("Keys1") ? menu->GetTopFrame() : nullptr;
    }

    void Key(const char* name, bool down)
    {
        if (const SInputKey* key = FindInputKey(name))
            m_Script.Key(key->m_Code, down);
    }

    std::string BindingText(u32 player, u32 action)
    {
        CFastString text;
        m_Game->FormatBindingText(text, player, action);
        return text.GetText() != nullptr ? text.GetText() : "";
    }

    CPlatformInputScript m_Script;
    CPlatformInputScript::CInstallScope m_InstallScope;
    CMwNodRef<CSystemWindow> m_InputWindow;
};

// On the keys page a line shows its action's keys; pressed, it shows "???"
// until a key comes, then that key, which the settings file keeps: a new
// game object reads it back. "Default keys" gives every action its first
// key again, in the file too.
TEST_F(MenuKeysTest, AKeyChosenOnTheKeysPageOutlivesARestartAndTheDefaultsComeBack)
{
    CLogCapture log;
    CSalvorin& game = StartedGame();
    CGameMenuFrame* keys = OpenKeys(game);
    ASSERT_NE(keys, nullptr) << log.Text();
    COrqMenuKeyBinding* sail = KeyButton(keys, "P1SailChange1");
    ASSERT_NE(sail, nullptr);
    EXPECT_EQ(sail->m_Player, 0u);
    EXPECT_EQ(sail->m_Action, u32(OrqRaceAction_SailChange1));
    Frame(10);
    EXPECT_EQ(ShownKey(sail), "Add");
    EXPECT_EQ(ShownKey(KeyButton(keys, "P1TrillerLeft")), "Left");

    sail->DoAction();
    EXPECT_EQ(game.m_ConfiguringActionIndex, s32(2 + OrqRaceAction_SailChange1));
    Frame(10);
    EXPECT_EQ(ShownKey(sail), "???");
    Frame(150); // a key held as the capture starts is not taken
    Key("K", true);
    Frame(10);
    Key("K", false);
    Frame(10);
    EXPECT_EQ(game.m_ConfiguringActionIndex, -1) << log.Text();
    EXPECT_EQ(ShownKey(sail), "K");
    EXPECT_NE(log.Text().find("Binding K to SailChange1"), std::string::npos) << log.Text();

    // The second player's page: its own keys.
    CControlButton* second = MenuFindOf<CControlButton>(keys, "KeysPlayer2");
    ASSERT_NE(second, nullptr);
    second->DoAction();
    CGameMenuFrame* keys2 = game.GetMainMenu()->GetTopFrame();
    ASSERT_EQ(keys2, game.GetMainMenu()->FindFrame("Keys2"));
    Frame(10);
    EXPECT_EQ(ShownKey(KeyButton(keys2, "P2TrillerLeft")), "S");
    EXPECT_EQ(ShownKey(KeyButton(keys2, "P2CameraUp")), "-") << "its key went to the zoom";

    // A new game object on the same data folder: the key is still K.
    m_Game = nullptr;
    CSalvorin& again = StartedGame();
    EXPECT_EQ(BindingText(0, OrqRaceAction_SailChange1), "K");
    CGameMenuFrame* keysAgain = OpenKeys(again);
    ASSERT_NE(keysAgain, nullptr);
    Frame(10);
    EXPECT_EQ(ShownKey(KeyButton(keysAgain, "P1SailChange1")), "K");

    CControlButton* defaults = MenuFindOf<CControlButton>(keysAgain, "DefaultKeys1");
    ASSERT_NE(defaults, nullptr);
    defaults->DoAction();
    Frame(10);
    EXPECT_EQ(ShownKey(KeyButton(keysAgain, "P1SailChange1")), "Add");
    EXPECT_EQ(BindingText(1, OrqRaceAction_SailChange1), "A");
    m_Game = nullptr;
    StartedGame();
    EXPECT_EQ(BindingText(0, OrqRaceAction_SailChange1), "Add") << "the defaults are in the file too";
}

// The first player's keys page drawn on OpenGL (over black, "/nomenubg"):
// the captions in the left part of each column, the keys right of them.
TEST_F(MenuPlayTest, KeysPageShowsTheActionsAndTheirKeysInTwoColumns)
{
    GL_TEST_SYSTEM(system);
    constexpr u32 Width = 640, Height = 480;
    std::filesystem::create_directories(m_Root.Native() + "/Shots");
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow(Width, Height));
    CSalvorin& game = Game();
    auto* viewport = static_cast<CVisionViewportDx8*>(game.GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
    game.SetupSearchFolders(m_Engine.Get());
    game.LoadConfig();
    game.m_ConfigNoBackgroundMenuScene = 1;
    game.ShowMenus();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    MenuFindOf<CControlButton>(menu->GetMainFrame(), "Options")->DoAction();
    MenuFindOf<CControlButton>(menu->GetTopFrame(), "Keys")->DoAction();
    ASSERT_EQ(menu->GetTopFrame(), menu->FindFrame("Keys1"));
    for (u32 i = 0; i < 20; ++i)
        Frame(50);
    const SGlPicture shot = ShootViewport(*viewport, m_Root.Native(), "KeysPage", Width, Height);

    struct SBox
    {
        const char* m_What;
        u32 m_X0, m_Y0, m_X1, m_Y1;
        u32 m_Least = 0; // lit pixels at least
    };
    const auto lit = [&](const SBox& box)
    {
        u32 count = 0;
        for (u32 y = box.m_Y0; y <= box.m_Y1; ++y)
            for (u32 x = box.m_X0; x <= box.m_X1; ++x)
            {
                const u8* bgra = shot.At(x, y);
                count += bgra[0] > 100 && bgra[1] > 100 && bgra[2] > 100 ? 1 : 0;
            }
        return count;
    };
    // Screen x = (table x + 1) / 2 * 640, y = (1 - table y) / 2 * 480: the
    // left column's captions from 16, its keys from 182, the right
    // column's captions from 330 and keys from 496; the lines from 96 down.
    // The keys are "-" (a few grey pixels each) where the window's input
    // has no keyboard.
    const SBox written[] = {
        {"left captions", 16, 70, 170, 380, 300},   {"left keys", 182, 70, 300, 380, 20},
        {"right captions", 330, 70, 480, 350, 300}, {"right keys", 496, 70, 630, 350, 20},
        {"title", 150, 20, 480, 70, 150},
    };
    for (const SBox& box : written)
        EXPECT_GE(lit(box), box.m_Least) << box.m_What;
    // Between the two columns' keys and captions, and under the lines above
    // the buttons, nothing is written.
    EXPECT_EQ(lit({"gap", 305, 90, 322, 340}), 0u);
    EXPECT_EQ(lit({"under the lines", 16, 374, 630, 392}), 0u);
}

// The options page drawn on OpenGL (over black, "/nomenubg"): its tab's two
// headers stand in a row above the display lines; the sound header shows
// the two sound lines in their place, and the display lines below them are
// gone from the screen.
TEST_F(MenuPlayTest, OptionsPageShowsItsTabsAndSwitchesTheirPages)
{
    GL_TEST_SYSTEM(system);
    constexpr u32 Width = 640, Height = 480;
    std::filesystem::create_directories(m_Root.Native() + "/Shots");
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow(Width, Height));
    CSalvorin& game = Game();
    auto* viewport = static_cast<CVisionViewportDx8*>(game.GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
    game.SetupSearchFolders(m_Engine.Get());
    game.LoadConfig();
    game.m_ConfigNoBackgroundMenuScene = 1;
    game.ShowMenus();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    MenuFindOf<CControlButton>(menu->GetMainFrame(), "Options")->DoAction();
    CGameMenuFrame* options = menu->FindFrame("Options");
    ASSERT_EQ(menu->GetTopFrame(), options);
    for (u32 i = 0; i < 20; ++i)
        Frame(50);
    const SGlPicture display = ShootViewport(*viewport, m_Root.Native(), "OptionsDisplay", Width, Height);

    const auto lit = [](const SGlPicture& shot, u32 x0, u32 y0, u32 x1, u32 y1)
    {
        u32 count = 0;
        for (u32 y = y0; y <= y1; ++y)
            for (u32 x = x0; x <= x1; ++x)
            {
                const u8* bgra = shot.At(x, y);
                count += bgra[0] > 100 && bgra[1] > 100 && bgra[2] > 100 ? 1 : 0;
            }
        return count;
    };
    // Screen x = (table x + 1) / 2 * 640, y = (1 - table y) / 2 * 480: the
    // headers' row from (64, 89), the lines' captions from x 64, the first
    // two lines about y 120 and 146, the six others from 172 to 305.
    EXPECT_GE(lit(display, 50, 70, 320, 112), 100u) << "the headers";
    EXPECT_GE(lit(display, 50, 112, 600, 160), 150u) << "the first display lines";
    EXPECT_GE(lit(display, 50, 165, 600, 330), 300u) << "the other display lines";

    auto* tab = static_cast<CControlTab*>(MenuFind(options, "OptionsTabs"));
    ASSERT_TRUE(tab != nullptr && tab->IsKindOf(CControlTab::ClassId));
    ASSERT_EQ(tab->GetHeaderCount(), 2u);
    // The headers read as two: a gap of 16 pixels at least between their
    // texts; the open page's header is underlined, the other not.
    struct SHeaderPixels
    {
        u32 m_X0, m_X1, m_Bottom;
    };
    const auto headerPixels = [&](u32 i)
    {
        GmBox box;
        tab->GetHeader(i)->GetWorldBox(box);
        const auto px = [](f32 x) { return u32(std::clamp((1.f - x) * 0.5f, 0.f, 1.f) * f32(Width - 1)); };
        const auto py = [](f32 y) { return u32(std::clamp((1.f - y) * 0.5f, 0.f, 1.f) * f32(Height - 1)); };
        return SHeaderPixels{px(box.GetMax().x), px(box.GetMin().x), py(box.GetMin().y)};
    };
    const SHeaderPixels first = headerPixels(0), second = headerPixels(1);
    const auto expectTabs = [&](const SGlPicture& shot, u32 open)
    {
        SCOPED_TRACE(open);
        u32 gap = 0, run = 0;
        bool started = false;
        for (u32 x = first.m_X0; x <= second.m_X1; ++x)
        {
            const bool written = lit(shot, x, 70, x, first.m_Bottom) != 0;
            run = written ? 0 : run + 1;
            started = started || written;
            if (started && !written)
                gap = std::max(gap, run);
        }
        EXPECT_GE(gap, 16u) << "the headers run into each other";
        const SHeaderPixels headers[2] = {first, second};
        for (u32 i = 0; i < 2; ++i)
        {
            const u32 under =
                lit(shot, headers[i].m_X0, headers[i].m_Bottom + 1, headers[i].m_X1, headers[i].m_Bottom + 8);
            if (i == open)
                EXPECT_GE(under, 20u) << "the open page's header is underlined";
            else
                EXPECT_EQ(under, 0u) << "the other header is not";
        }
    };
    expectTabs(display, 0);
    tab->GetHeader(1)->OnMouseEnter(nullptr);
    tab->GetHeader(1)->DoAction();
    ASSERT_EQ(tab->GetOpenIndex(), 1);
    for (u32 i = 0; i < 10; ++i)
        Frame(50);
    const SGlPicture sound = ShootViewport(*viewport, m_Root.Native(), "OptionsSound", Width, Height);
    EXPECT_GE(lit(sound, 50, 70, 320, 112), 100u) << "the headers stay";
    EXPECT_GE(lit(sound, 50, 112, 600, 160), 100u) << "the sound lines";
    EXPECT_EQ(lit(sound, 40, 175, 600, 330), 0u) << "no display line left";
    expectTabs(sound, 1);
}
