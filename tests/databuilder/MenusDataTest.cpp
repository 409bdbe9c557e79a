// The game's menus and loading gauge as the builder made them, used by a game
// object on a copy of the built data: every page shown, every control bound
// and written with a font that has its characters, the pages and the game's
// members reached through the buttons and choosers; and the menu tables'
// checks.
#include "FontAtlas.h"
#include "MenuFind.h"
#include "MenuTables.h"
#include "foundation/LogCapture.h"
#include "foundation/MwMemberTestUtil.h"
#include "regatta/SalvorinGameFixture.h"

#include "SalvorinPaths.h"
#include "control/ControlButton.h"
#include "control/ControlCheck.h"
#include "control/ControlEntry.h"
#include "control/ControlEnum.h"
#include "control/ControlLabel.h"
#include "control/ControlSlider.h"
#include "control/ControlTab.h"
#include "control/GameButtonEffect.h"
#include "control/GameMenuLabel.h"
#include "control/GameMenuLabelized.h"
#include "foundation/nod/MwClassInfo.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "hms/HmsItem.h"
#include "hms/HmsViewport.h"
#include "plug/base/PlugFile.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/image/PlugFileImg.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqMenuChat.h"
#include "regatta/OrqMenuEnum.h"
#include "regatta/OrqMenuFlagList.h"
#include "regatta/OrqMenuKeyBinding.h"
#include "regatta/OrqMenuList3d.h"
#include "regatta/OrqMenuPlayerInfos.h"
#include "regatta/OrqMenuPlayerList.h"
#include "regatta/OrqMenuServerList.h"
#include "regatta/OrqMenuShow.h"
#include "regatta/OrqMenuSinglePlayerInfos.h"
#include "regatta/OrqMenuUtil.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/net/OrqNetGameRoom.h"
#include "scene/SceneToy.h"
#include "scene/toys/SceneToyDisplayProgress.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Every control below a container, depth first.
void ForEachControl(CControlContainer& container, const std::function<void(CControl&)>& visit)
{
    // A tab: its headers, then every page (the open one is also its child).
    if (container.IsKindOf(CControlTab::ClassId))
    {
        auto& tab = static_cast<CControlTab&>(container);
        for (u32 i = 0; i < tab.GetHeaderCount(); ++i)
            visit(*tab.GetHeader(i));
        for (u32 i = 0; i < tab.GetPageCount(); ++i)
        {
            visit(*tab.GetPage(i));
            ForEachControl(*tab.GetPage(i), visit);
        }
        return;
    }
    for (u32 i = 0; i < container.GetChildCount(); ++i)
    {
        CControl* child = container.GetChild(i);
        visit(*child);
        if (child->IsKindOf(CControlContainer::ClassId))
            ForEachControl(*static_cast<CControlContainer*>(child), visit);
    }
}

// Whether the control lies in one of the game's menu widgets.
bool InGameWidget(CControl& control)
{
    for (CControlContainer* parent = control.GetParent(); parent; parent = parent->GetParent())
        if (parent->IsKindOf(COrqMenuObject::ClassId))
            return true;
    return false;
}

CControl* FindControl(CGameMenuFrame& frame, const char* name)
{
    CControl* found = nullptr;
    ForEachControl(frame,
                   [&](CControl& control)
                   {
                       if (!found && MenuNameOf(control) == name)
                           found = &control;
                   });
    return found;
}

// The chooser of a choice line.
CControlEnum* FindChooser(CGameMenuFrame& frame, const char* name)
{
    CControl* line = FindControl(frame, name);
    if (!line || !line->IsKindOf(CGameMenuLabelized::ClassId))
        return nullptr;
    auto* container = static_cast<CGameMenuLabelized*>(line);
    if (container->GetChildCount() != 2 || !container->GetChild(1)->IsKindOf(CControlEnum::ClassId))
        return nullptr;
    return static_cast<CControlEnum*>(container->GetChild(1));
}

// A byte the font draws: a glyph record of its own and, unless the byte is
// one of the blanks, a character of Windows-1252.
bool Draws(const CPlugFont* font, u8 byte)
{
    if (!font || !font->IsKindOf(CPlugFontBitmap::ClassId) || byte < 0x20)
        return false;
    const SPlugGlyph& glyph = static_cast<const CPlugFontBitmap*>(font)->GetCharGlyph(byte);
    return glyph.m_Code == byte && (byte == 0x20 || byte == 0xA0 || Windows1252ToUnicode(byte) != 0);
}

// The font is a font file of the data, not one made for the menu.
bool IsDataFont(const CPlugFont* font)
{
    if (!font || !font->GetFid())
        return false;
    const CFastString name = CSystemNodArchive::GetFullName(font->GetFid());
    return name.GetText() &&
           std::string(name.GetText()).find("GameData\\Ui\\Media\\Font\\") != std::string::npos;
}

std::string Undrawn(const CPlugFont* font, const char* text)
{
    std::string bad;
    for (const char* c = text ? text : ""; *c; ++c)
        if (!Draws(font, static_cast<u8>(*c)))
            bad += std::to_string(static_cast<u8>(*c)) + " ";
    return bad;
}

struct SMenuCase
{
    const char* m_Language;
    const char* m_Code;
};
const SMenuCase s_Languages[] = {{"English", "en"}, {"Polski", "pl"}};

class MenusDataTest : public SalvorinGameFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    MenusDataTest()
    {
        fs::copy(SALVORIN_BUILT_DATA, m_Root.Native(), fs::copy_options::recursive);
        // As the application does at start: the menus' sounds refer to ".wav" samples.
        CPlugFile::InstallFileClassHook();
        m_Engine.Restart();
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
    }
    ~MenusDataTest() override
    {
        m_Game = nullptr;
        COrqLanguages::Get().Clear();
    }

    // The game object with the game's search folders over the copy.
    CSalvorin& MenuGame()
    {
        CSalvorin& game = Game();
        game.SetupSearchFolders(m_Engine.Get());
        return game;
    }

    CMwNodRef<CMwNod> LoadNamed(const std::string& name, u32 classId)
    {
        CMwNod* nod = nullptr;
        if (!LoadNodByName(name.c_str(), nod, classId))
            return nullptr;
        return nod;
    }

    // The in-game menu of the current language, given to the game and shown
    // as over a race.
    CGameMenu* ShowInGameMenu(CSalvorin& game)
    {
        CMwNodRef<CMwNod> nod =
            LoadNamed(CSalvorin::GetMenuFileName(CSalvorin::InGameMenuPrefix).GetText(), CGameMenu::ClassId);
        if (!nod || !nod->IsKindOf(CGameMenu::ClassId))
            return nullptr;
        auto* menu = static_cast<CGameMenu*>(nod.Get());
        menu->SetGame(&game);
        game.SetInGameMenu(menu);
        game.m_GameMode = 1;
        game.ShowInGameMenu();
        return menu;
    }

    static CControlButton* Button(CGameMenuFrame& frame, const char* name)
    {
        CControl* control = FindControl(frame, name);
        return control && control->IsKindOf(CControlButton::ClassId) ? static_cast<CControlButton*>(control)
                                                                     : nullptr;
    }
};

// Both menus in both languages: each page shown once, every button and
// chooser bound through its page, every text written with a font.
TEST_F(MenusDataTest, EveryPageShowsWithEveryControlBoundAndWritten)
{
    for (const SMenuCase& language : s_Languages)
    {
        SCOPED_TRACE(language.m_Language);
        ASSERT_NE(COrqLanguages::Get().Select(language.m_Language), nullptr);
        CLogCapture log;
        CSalvorin& game = MenuGame();
        game.ShowMenus();
        CGameMenu* main = game.GetMainMenu();
        ASSERT_NE(main, nullptr) << log.Text();
        EXPECT_EQ(game.GetShownMenu(), main);
        ASSERT_EQ(main->GetFrameCount(), 13u);
        EXPECT_EQ(MenuNameOf(*main->GetMainFrame()), "Main");

        CControl* version = FindControl(*main->GetMainFrame(), "Label63");
        ASSERT_NE(version, nullptr);
        ASSERT_TRUE(version->IsKindOf(CControlLabel::ClassId));
        EXPECT_STREQ(static_cast<CControlLabel*>(version)->GetLabel().GetText(), "v1.4");

        // Every page of the main menu on the stack in turn, then the in-game
        // menu over it.
        std::vector<CGameMenu*> menus = {main};
        for (u32 f = 1; f < main->GetFrameCount(); ++f)
        {
            main->GetFrame(f)->Show();
            EXPECT_EQ(main->GetTopFrame(), main->GetFrame(f));
            // Each page of a tab shown once, as its header shows it.
            std::vector<CControlTab*> tabs;
            ForEachControl(*main->GetFrame(f),
                           [&](CControl& control)
                           {
                               if (control.IsKindOf(CControlTab::ClassId))
                                   tabs.push_back(static_cast<CControlTab*>(&control));
                           });
            for (CControlTab* tab : tabs)
                for (u32 page = tab->GetPageCount(); page-- > 0;)
                    tab->OpenPage(page);
        }
        CGameMenu* inGame = ShowInGameMenu(game);
        ASSERT_NE(inGame, nullptr) << log.Text();
        EXPECT_EQ(game.GetShownMenu(), inGame);
        menus.push_back(inGame);

        u32 bound = 0, written = 0;
        for (CGameMenu* menu : menus)
            for (u32 f = 0; f < menu->GetFrameCount(); ++f)
                ForEachControl(*menu->GetFrame(f),
                               [&](CControl& control)
                               {
                                   SCOPED_TRACE(MenuNameOf(control));
                                   // The game's widgets bind and write their own
                                   // children (RaceSetUpHoldsTheGamesWidgets).
                                   if (InGameWidget(control))
                                       return;
                                   const bool isEnum = control.IsKindOf(CControlEnum::ClassId);
                                   // A key line's button names its action itself.
                                   const bool isKey = control.IsKindOf(COrqMenuKeyBinding::ClassId);
                                   if (isKey)
                                       EXPECT_EQ(control.GetNod(), nullptr);
                                   else if (isEnum || control.IsKindOf(CControlButton::ClassId) ||
                                            control.IsKindOf(CControlCheck::ClassId) ||
                                            control.IsKindOf(CControlSlider::ClassId) ||
                                            control.IsKindOf(CControlEntry::ClassId))
                                   {
                                       ++bound;
                                       EXPECT_GT(control.GetMemberPath().GetCount(), 0u)
                                           << control.GetStackText().GetText();
                                       ASSERT_NE(control.GetNod(), nullptr);
                                       // A page, or the page's picker grid or site carousel for
                                       // their step buttons, or the tab a header opens.
                                       EXPECT_TRUE(control.GetNod()->IsKindOf(CGameMenuFrame::ClassId) ||
                                                   control.GetNod()->IsKindOf(COrqMenuFlagList::ClassId) ||
                                                   control.GetNod()->IsKindOf(COrqMenuList3d::ClassId) ||
                                                   control.GetNod()->IsKindOf(CControlTab::ClassId));
                                   }
                                   if (isEnum)
                                   {
                                       // Read through its binding when its page came on.
                                       auto& chooser = static_cast<CControlEnum&>(control);
                                       EXPECT_NE(chooser.GetEnumIndex(), CControlEnum::NoValue);
                                       EXPECT_NE(chooser.GetFont(), nullptr);
                                   }
                                   // A picker's view and name are filled when an item is chosen;
                                   // a tab page's mark under its header is drawn by its solid.
                                   const std::string name = MenuNameOf(control);
                                   const bool tabMark = name.size() > 4 && name.ends_with("Mark");
                                   if (control.IsKindOf(CControlLabel::ClassId) && name != "IconView" &&
                                       name != "IconText" && !tabMark)
                                   {
                                       ++written;
                                       EXPECT_NE(static_cast<CControlLabel&>(control).GetTextTree(), nullptr);
                                   }
                                   if (control.IsKindOf(CControlButton::ClassId))
                                   {
                                       ++written;
                                       // The lobby's "Go" carries its text in its solid.
                                       if (name == MenuGoName)
                                           EXPECT_NE(control.GetTree(), nullptr);
                                       else
                                           EXPECT_NE(static_cast<CControlButton&>(control).GetTextTree(),
                                                     nullptr);
                                   }
                               });
        // 6 + 13 + 3 + 3 + 3 + 15 + 6 + 13 + 1 + 1 + 1 + 3 + 2 buttons,
        // choosers, check boxes, sliders and edit lines of the main menu's
        // pages (the pickers' scroll buttons and "Back", the site page's
        // carousel steps and "Back"; the options tab's two headers; the
        // lobby's regatta name; the competition pages' "Back"; the keys
        // pages' buttons), 5 of the in-game menu; 8 + 14 + 4 + 4 + 4 + 16 +
        // 7 + 14 + 2 + 2 + 2 + 66 + 65 labels (captions too) and buttons
        // (the keys pages' 31 key lines each) and the network browser's 5
        // column headings, and 11 (its two titles and its four replay lines).
        EXPECT_EQ(bound, 75u);
        EXPECT_EQ(written, 224u);
        for (const char* line :
             {"Warning : Control's stack is empty", "Unable to create Label : no font", "Enum creation error",
              "Cannot load Orq2 menu.", "Ref error", "Unrecognized format file"})
            EXPECT_EQ(log.Text().find(line), std::string::npos) << line << "\n" << log.Text();
        game.HideInGameMenu();
        game.ReleaseMenus();
        m_Game = nullptr;
    }
}

// On screen: x = 1 is the left edge. The tables count x to the right, so a
// text the table puts right of the middle lies at negative x; pages and lines
// carry their own empty solids, so no container draws its pick quad (2 by 2,
// the whole screen) or a backdrop over the texts.
TEST_F(MenusDataTest, PagesShowTheirTextsWhereTheTablesPutThem)
{
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr);
    struct SPlace
    {
        const char* m_Name;
        f32 m_X, m_Y; // the table's
    };
    for (const SPlace& place :
         {SPlace{"Title", -0.42f, 0.55f}, SPlace{"Label63", 0.7f, -0.9f}, SPlace{"SingleRace", -0.3f, 0.15f}})
    {
        CControl* control = FindControl(*main->GetMainFrame(), place.m_Name);
        ASSERT_NE(control, nullptr) << place.m_Name;
        const GmIso4* location = control->GetLocation(nullptr);
        ASSERT_NE(location, nullptr) << place.m_Name;
        EXPECT_FLOAT_EQ(location->m_Trans.x, -place.m_X) << place.m_Name;
        EXPECT_FLOAT_EQ(location->m_Trans.y, place.m_Y) << place.m_Name;
    }
    u32 lines = 0;
    for (u32 f = 0; f < main->GetFrameCount(); ++f)
    {
        CGameMenuFrame* frame = main->GetFrame(f);
        EXPECT_TRUE(frame->HasFlag(CControl::Flag_HasSolid)) << MenuNameOf(*frame);
        ForEachControl(*frame,
                       [&](CControl& control)
                       {
                           if (!control.IsKindOf(CControlContainer::ClassId))
                               return;
                           ++lines;
                           EXPECT_TRUE(control.HasFlag(CControl::Flag_HasSolid)) << MenuNameOf(control);
                       });
    }
    EXPECT_GT(lines, 0u);
    game.ReleaseMenus();
}

// The options page's tab, read from its menu file, stands its headers in a
// row from the place of its line in the tables, and its open page's lines
// where theirs say (the menu's x turned over): the row starts where the
// page puts the tab when it is shown.
TEST_F(MenusDataTest, OptionsTabStandsWhereItsLinesAre)
{
    auto read = [](const char* name)
    {
        std::ifstream in(std::string(SALVORIN_DATA_TABLES) + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    SMenuTables tables;
    std::string error;
    ASSERT_TRUE(ParseMenuTables(read("MenuPages.tsv"), read("MenuLabels.tsv"), tables, error)) << error;
    std::map<std::string, const SMenuControl*> lines;
    for (const SMenuPage& page : tables.m_Menus[0])
        for (const SMenuControl& control : page.m_Controls)
            lines[control.m_Name] = &control;
    ASSERT_TRUE(lines.count("OptionsTabs") && lines.count("Resolution") && lines.count("SoundOn"));

    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr);
    CGameMenuFrame* options = main->FindFrame("Options");
    ASSERT_NE(options, nullptr);
    options->Show();
    auto* tab = static_cast<CControlTab*>(FindControl(*options, "OptionsTabs"));
    ASSERT_TRUE(tab && tab->IsKindOf(CControlTab::ClassId));
    ASSERT_EQ(tab->GetHeaderCount(), 2u);
    const auto expectAt = [](CControl& control, const SMenuControl& line)
    {
        const GmIso4* location = control.GetLocation(nullptr);
        ASSERT_NE(location, nullptr) << line.m_Name;
        EXPECT_NEAR(location->m_Trans.x, -line.m_X, 1e-5f) << line.m_Name;
        EXPECT_NEAR(location->m_Trans.y, line.m_Y, 1e-5f) << line.m_Name;
    };
    expectAt(*tab->GetHeader(0), *lines["OptionsTabs"]);
    const GmIso4* second = tab->GetHeader(1)->GetLocation(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_LT(second->m_Trans.x, -lines["OptionsTabs"]->m_X) << "the row goes right on the screen";
    EXPECT_NEAR(second->m_Trans.y, lines["OptionsTabs"]->m_Y, 1e-5f);
    CControl* resolution = FindControl(*options, "Resolution");
    ASSERT_NE(resolution, nullptr);
    expectAt(*resolution, *lines["Resolution"]);
    tab->OpenPage(1);
    CControl* soundOn = FindControl(*options, "SoundOn");
    ASSERT_NE(soundOn, nullptr);
    expectAt(*soundOn, *lines["SoundOn"]);
    game.ReleaseMenus();
}

// The main menu's way to a race: "Single race" opens the race page, a chooser
// steps its member, "Back" returns; the options page applies its settings.
TEST_F(MenusDataTest, ButtonsOpenPagesAndChoosersSetTheGame)
{
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    CGameMenuFrame& main = *menu->GetMainFrame();
    CGameMenuFrame* race = menu->FindFrame("Race");
    CGameMenuFrame* options = menu->FindFrame("Options");
    ASSERT_TRUE(race && options);

    CControlButton* single = Button(main, "SingleRace");
    ASSERT_NE(single, nullptr);
    single->DoAction();
    EXPECT_EQ(menu->GetTopFrame(), race);

    // Each chooser of the race page steps its member of the game.
    const std::pair<const char*, u32> choices[] = {
        {"BoatType", CSalvorin::Member_MenuSelectedBoatType}, {"RaceKind", CSalvorin::Member_MenuParcours},
        {"CourseLength", CSalvorin::Member_MenuLongueur},     {"Laps", CSalvorin::Member_MenuTours},
        {"StartDelay", CSalvorin::Member_MenuDepart},         {"Level", CSalvorin::Member_MenuLevel},
        {"Weather", CSalvorin::Member_MenuWeather},           {"WindForce", CSalvorin::Member_MenuWindForce},
        {"SiteChoice", CSalvorin::Member_MenuPlanDeau},
    };
    for (const auto& [name, member] : choices)
    {
        SCOPED_TRACE(name);
        CControlEnum* chooser = FindChooser(*race, name);
        ASSERT_NE(chooser, nullptr);
        const u32 before = MemberGet<u32>(game, member);
        EXPECT_EQ(chooser->GetEnumIndex(), before);
        chooser->Incr();
        const u32 count = chooser->GetValueCount();
        ASSERT_GT(count, 1u);
        EXPECT_EQ(MemberGet<u32>(game, member), (before + 1) % count);
        EXPECT_EQ(chooser->GetEnumIndex(), (before + 1) % count);
    }
    // The opponents follow the race kind: stepping them in a fleet race.
    CControlEnum* opponents = FindChooser(*race, "Opponents");
    ASSERT_NE(opponents, nullptr);
    const u32 kind = MemberGet<u32>(game, CSalvorin::Member_MenuParcours);
    opponents->RefreshValue();
    const u32 before = game.m_MenuConcurrents;
    opponents->Incr();
    EXPECT_EQ(game.m_MenuConcurrents != before, kind == 1) << "race kind " << kind;

    CControlButton* back = Button(*race, "RaceBack");
    ASSERT_NE(back, nullptr);
    back->DoAction();
    EXPECT_EQ(menu->GetTopFrame(), &main);

    Button(main, "Options")->DoAction();
    ASSERT_EQ(menu->GetTopFrame(), options);
    CControlEnum* textures = FindChooser(*options, "Textures");
    ASSERT_NE(textures, nullptr);
    CHmsViewport* viewport = game.GetViewport();
    ASSERT_NE(viewport, nullptr);
    // Stepped to a texture quality the display does not use yet; "Apply"
    // gives it to the display (its bitmap quality counts down from 2).
    const u32 kept = CPlugBitmap::s_TextureQuality;
    const u32 shown = MemberGet<u32>(*viewport, CHmsViewport::Member_BitmapQuality);
    const u32 previous = game.m_MenuOptionsTexturesQuality;
    textures->Incr();
    EXPECT_EQ(game.m_MenuOptionsTexturesQuality, (previous + 1) % 3);
    if (2 - game.m_MenuOptionsTexturesQuality == shown)
        textures->Incr();
    const u32 quality = game.m_MenuOptionsTexturesQuality;
    ASSERT_NE(2 - quality, shown);
    Button(*options, "Apply")->DoAction();
    EXPECT_EQ(MemberGet<u32>(*viewport, CHmsViewport::Member_BitmapQuality), 2 - quality)
        << "the settings applied";
    CPlugBitmap::s_TextureQuality = kept;
    Button(*options, "OptionsBack")->DoAction();
    EXPECT_EQ(menu->GetTopFrame(), &main);

    // The buttons that leave the menus are bound to the game's actions.
    for (const auto& [frame, name, stack] : {std::tuple{&main, "Quit", "Menu.Game.Exit"},
                                             std::tuple{race, "StartRace", "Menu.Game.StartSinglePlayer"}})
    {
        CControlButton* button = Button(*frame, name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_STREQ(button->GetStackText().GetText(), stack);
        EXPECT_GT(button->GetMemberPath().GetCount(), 0u) << name;
    }
    game.ReleaseMenus();
}

// "Resume" goes back to the race; "Leave race" ends it and the main menu
// comes back.
TEST_F(MenusDataTest, ResumeReturnsToTheRaceAndLeaveRaceToTheMainMenu)
{
    CSalvorin& game = MenuGame();
    CGameMenu* menu = ShowInGameMenu(game);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(game.GetShownMenu(), menu);
    CGameMenuFrame& page = *menu->GetMainFrame();
    CControlButton* leave = Button(page, "LeaveRace");
    ASSERT_NE(leave, nullptr);
    EXPECT_STREQ(leave->GetStackText().GetText(), "Menu.Game.OnEndRace");
    EXPECT_GT(leave->GetMemberPath().GetCount(), 0u);

    CControlButton* resume = Button(page, "Resume");
    ASSERT_NE(resume, nullptr);
    resume->DoAction();
    EXPECT_EQ(game.GetShownMenu(), nullptr);
    EXPECT_EQ(game.m_GameMode, 1u);

    game.ShowInGameMenu();
    ASSERT_EQ(game.GetShownMenu(), menu);
    CLogCapture log;
    leave->DoAction();
    ASSERT_NE(game.GetMainMenu(), nullptr) << log.Text();
    EXPECT_EQ(game.GetShownMenu(), game.GetMainMenu());
    EXPECT_EQ(game.m_GameMode, 0u);
    game.ReleaseMenus();
}

// Every byte of every menu text, and of the English texts the choosers show,
// has a glyph in the font that writes it.
TEST_F(MenusDataTest, EveryTextHasItsGlyphs)
{
    MenuGame();
    std::vector<const CPlugFont*> chooserFonts;
    std::vector<CMwNodRef<CMwNod>> held;
    for (const SMenuCase& language : s_Languages)
        for (const char* prefix : {CSalvorin::MainMenuPrefix, CSalvorin::InGameMenuPrefix})
        {
            const std::string name = std::string(prefix) + language.m_Code + CSalvorin::MenuFileSuffix;
            SCOPED_TRACE(name);
            held.push_back(LoadNamed(name, CGameMenu::ClassId));
            ASSERT_TRUE(held.back() && held.back()->IsKindOf(CGameMenu::ClassId));
            auto* menu = static_cast<CGameMenu*>(held.back().Get());
            u32 texts = 0;
            for (u32 f = 0; f < menu->GetFrameCount(); ++f)
                ForEachControl(*menu->GetFrame(f),
                               [&](CControl& control)
                               {
                                   SCOPED_TRACE(MenuNameOf(control));
                                   // The preview's button shows "ButtonShow" in the
                                   // default font until its boat comes.
                                   if (InGameWidget(control) && control.IsKindOf(CControlButton::ClassId))
                                       return;
                                   // A picker's view and name are filled when an item is chosen;
                                   // a tab page's mark under its header is drawn by its solid.
                                   const std::string name = MenuNameOf(control);
                                   const bool tabMark = name.size() > 4 && name.ends_with("Mark");
                                   if (control.IsKindOf(CControlLabel::ClassId) && name != "IconView" &&
                                       name != "IconText" && !tabMark)
                                   {
                                       auto& label = static_cast<CControlLabel&>(control);
                                       EXPECT_EQ(Undrawn(label.GetFont(), label.GetLabel().GetText()), "");
                                       EXPECT_TRUE(IsDataFont(label.GetFont()));
                                       texts += label.GetLabel().GetText() && *label.GetLabel().GetText();
                                   }
                                   else if (control.IsKindOf(CControlButton::ClassId))
                                   {
                                       auto& button = static_cast<CControlButton&>(control);
                                       EXPECT_EQ(Undrawn(button.GetFont(), button.GetLabel().GetText()), "");
                                       EXPECT_TRUE(IsDataFont(button.GetFont()));
                                       ++texts;
                                   }
                                   else if (control.IsKindOf(CControlEnum::ClassId))
                                   {
                                       chooserFonts.push_back(static_cast<CControlEnum&>(control).GetFont());
                                       EXPECT_TRUE(IsDataFont(chooserFonts.back()));
                                   }
                                   else if (control.IsKindOf(CControlEntry::ClassId))
                                   {
                                       // Edit lines write what the player types.
                                       EXPECT_TRUE(
                                           IsDataFont(static_cast<CControlEntry&>(control).GetFont()));
                                   }
                               });
            EXPECT_GT(texts, 2u) << "the texts came back from the file";
        }
    ASSERT_FALSE(chooserFonts.empty());
    const COrqLanguage* english = COrqLanguages::Get().Find("English");
    ASSERT_NE(english, nullptr);
    for (u32 slot = 0; slot < COrqLanguage::SlotCount; ++slot)
        for (const CPlugFont* font : chooserFonts)
            ASSERT_EQ(Undrawn(font, english->GetText(slot)), "") << "text " << slot;
}

// The gauge: its bar is the node the progress drives and carries a shader
// for the progress function to act on; the progress is kept within 0 to 1.
TEST_F(MenusDataTest, ProgressBarHoldsTheBarTheProgressDrives)
{
    MenuGame();
    CMwNodRef<CMwNod> nod = LoadNamed(CSalvorin::LoadingDisplayFile, CSceneToyDisplayProgress::ClassId);
    ASSERT_TRUE(nod && nod->IsKindOf(CSceneToyDisplayProgress::ClassId));
    auto* gauge = static_cast<CSceneToyDisplayProgress*>(nod.Get());
    ASSERT_FALSE(gauge->GetProgressTreeId().IsUnassigned());
    CPlugTree* root = gauge->GetTree();
    ASSERT_NE(root, nullptr);
    CPlugTree* bar = root->FindById(gauge->GetProgressTreeId());
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->GetVisual(), nullptr);
    EXPECT_NE(bar->GetShader(), nullptr);
    CPlugTree* frame = root->FindById(MwId::CreateFromName("Frame"));
    ASSERT_NE(frame, nullptr);
    // Trees without a shader are not drawn; the progress drives the bar's.
    EXPECT_NE(frame->GetShader(), nullptr);
    EXPECT_NE(frame->GetShader(), bar->GetShader());
    // The frame shows round the bar.
    const GmBox& outer = frame->GetBBox();
    const GmBox& inner = bar->GetBBox();
    EXPECT_GT(outer.m_HalfSize.x, inner.m_HalfSize.x);
    EXPECT_GT(outer.m_HalfSize.y, inner.m_HalfSize.y);
    for (const auto& [value, kept] :
         {std::pair{-0.3f, 0.f}, {0.f, 0.f}, {0.5f, 0.5f}, {1.f, 1.f}, {1.7f, 1.f}})
    {
        gauge->SetProgress(value);
        EXPECT_EQ(gauge->GetProgress(), kept) << value;
    }

    // The game takes it as its loading display when it shows the menus.
    CSalvorin& game = MenuGame();
    CLogCapture log;
    game.ShowMenus();
    EXPECT_EQ(log.Text().find("Cannot load"), std::string::npos) << log.Text();
    EXPECT_EQ(game.GetLoadingDisplay(), nullptr) << "let go once the menus show";
    game.ReleaseMenus();
}
} // namespace

// The menu tables' checks: each faulty table names its fault.
TEST(MenuTablesTest, ReadsTheTablesAndRefusesFaultyOnes)
{
    const std::string pages =
        "# pages\n"
        "MainMenu\tMain\tlabel\tTitle\t-0.5\t0.5\t0.1\tDredwerkz\t-\t-\n"
        "MainMenu\tMain\tbutton\tGo\t0\t0\t0.08\tVevudod\tRace\tShow\r\n"
        "MainMenu\tRace\tchoice\tWind\t-0.8\t0.2\t0.05\tArial\t.\tMenu.Game.MenuWindForce\n"
        "InGame\tPause\tbutton\tResume\t0\t0\t0.08\tVevudod\t.\tMenu.Game.HideInGameMenu\n";
    const std::string labels = "Title\tSalvorin\tSalvorin\n"
                               "Go\tGo\tIdz\n"
                               "Wind\tWind\tWiatr\n"
                               "Resume\tResume\tWzn\xF3w\n";
    SMenuTables tables;
    std::string error;
    ASSERT_TRUE(ParseMenuTables(pages, labels, tables, error)) << error;
    ASSERT_EQ(tables.m_Menus[0].size(), 2u);
    EXPECT_EQ(tables.m_Menus[0][0].m_Name, "Main");
    const SMenuControl& go = tables.m_Menus[0][0].m_Controls[1];
    EXPECT_EQ(go.m_NodPage, 1u) << "a button opens the race page";
    EXPECT_EQ(go.m_Stack, "Show");
    EXPECT_FLOAT_EQ(tables.m_Menus[0][1].m_Controls[0].m_X, -0.8f);
    EXPECT_EQ(tables.m_Menus[0][1].m_Controls[0].m_NodPage, 1u) << "\".\" is the control's own page";
    EXPECT_EQ(tables.m_Menus[1][0].m_Controls[0].m_Texts[1], "Wzn\xF3w");

    // A line naming its value control, an edit line and the chat box.
    const std::string more =
        pages + "MainMenu\tRace\tcheck\tHost\t0\t0\t0.05\tArial\t.\tMenu.Game.IsServer\tHostBox\n"
                "MainMenu\tRace\tedit\tName\t0\t0\t0.05\tArial\t.\tMenu.Game.RegattaName\n"
                "MainMenu\tRace\tchat\tChat\t0.4\t0.6\t0.04\tArial\t-\t-\n";
    ASSERT_TRUE(
        ParseMenuTables(more, labels + "Host\tHost\tH\nName\tName\tN\nChat\tChat\tCzat\n", tables, error))
        << error;
    const std::vector<SMenuControl>& race = tables.m_Menus[0][1].m_Controls;
    ASSERT_EQ(race.size(), 4u);
    EXPECT_EQ(race[0].m_ValueName, "");
    EXPECT_EQ(race[1].m_Kind, EMenuControl::Check);
    EXPECT_EQ(race[1].m_ValueName, "HostBox");
    EXPECT_EQ(race[2].m_Kind, EMenuControl::Edit);
    EXPECT_EQ(race[2].m_Stack, "Menu.Game.RegattaName");
    EXPECT_EQ(race[3].m_Kind, EMenuControl::Chat);
    EXPECT_EQ(race[3].m_Stack, "");

    // A tab on the race page showing two pages of the table: its pages are
    // no pages of their own, their bindings "." start from the race page.
    const std::string tabLine = "MainMenu\tRace\ttab\tTabs\t-0.8\t0.6\t0.06\tVevudod\t-\t-\t";
    const std::string tabPages = "MainMenu\tFirst\tcheck\tHost\t0\t0\t0.05\tArial\t.\tMenu.Game.IsServer\n"
                                 "MainMenu\tSecond\tbutton\tHome\t0\t0\t0.08\tVevudod\tMain\tShow\n";
    const std::string tabLabels = labels + "Tabs\tOne|Two\tJeden|Dwa\nHost\tHost\tH\nHome\tHome\tH\n";
    ASSERT_TRUE(ParseMenuTables(pages + tabLine + "First|Second\n" + tabPages, tabLabels, tables, error))
        << error;
    {
        const std::vector<SMenuPage>& menu = tables.m_Menus[0];
        ASSERT_EQ(menu.size(), 4u);
        const SMenuControl& tab = menu[1].m_Controls[1];
        EXPECT_EQ(tab.m_Kind, EMenuControl::Tab);
        EXPECT_EQ(tab.m_Texts[1], "Jeden|Dwa");
        EXPECT_EQ(tab.m_TabPages, (std::vector<u32>{2, 3}));
        EXPECT_EQ(menu[1].m_TabHolder, -1);
        EXPECT_EQ(menu[2].m_TabHolder, 1);
        EXPECT_EQ(menu[3].m_TabHolder, 1);
        EXPECT_EQ(menu[2].m_Controls[0].m_NodPage, 1u) << "\".\" on a tab's page is the tab's page";
        EXPECT_EQ(menu[3].m_Controls[0].m_NodPage, 0u);
    }

    const struct
    {
        std::string m_Pages;
        std::string m_Labels;
        const char* m_Fault;
    } cases[] = {
        {pages + tabLine + "First\n" + tabPages, tabLabels, "as many captions"},
        {pages + tabLine.substr(0, tabLine.size() - 1) + "\n" + tabPages, tabLabels, "a tab names its pages"},
        {pages + "MainMenu\tRace\ttab\tTabs\t0\t0\t0.06\tVevudod\t.\tShow\tFirst|Second\n" + tabPages,
         tabLabels, "a tab is bound to nothing"},
        {pages + tabLine + "First|Elsewhere\n" + tabPages, tabLabels, "\"Elsewhere\" has no control"},
        {pages + tabLine + "First|Main\n" + tabPages, tabLabels, "the menu's first page or its own"},
        {pages + tabLine + "First|Race\n" + tabPages, tabLabels, "the menu's first page or its own"},
        {pages + tabLine + "First|Second\n" + tabPages +
             "MainMenu\tSecond\ttab\tMore\t0\t0\t0.06\tVevudod\t-\t-\tFirst\n",
         tabLabels + "More\tM\tM\n", "shown by another tab"},
        {pages + tabLine + "First|Second\n" + tabPages +
             "MainMenu\tSecond\tchat\tChat\t0\t0\t0.04\tArial\t-\t-\n",
         tabLabels + "Chat\tC\tC\n", "\"Chat\" cannot stand on \"Second\", a tab's page"},
        {pages + tabLine + "First|Second\n" + tabPages +
             "MainMenu\tRace\tbutton\tOpen\t0\t0\t0.08\tVevudod\tFirst\tShow\n",
         tabLabels + "Open\tO\tO\n", "a binding cannot start from \"First\", a tab's page"},
        {pages + "Other\tP\tlabel\tTitle\t0\t0\t0.1\tArial\t-\t-\n", labels, "unknown menu \"Other\""},
        {pages + "InGame\tP\tknob\tTitle\t0\t0\t0.1\tArial\t-\t-\n", labels, "unknown kind"},
        {pages + "InGame\tP\tlabel\tTitle\t0,5\t0\t0.1\tArial\t-\t-\n", labels, "must be numbers"},
        {pages + "InGame\tP\tlabel\tTitle\t0\t0\t0\tArial\t-\t-\n", labels, "must be numbers"},
        {pages + "InGame\tP\tlabel\tTitle\t0\t0\t0.1\tTimes\t-\t-\n", labels, "unknown font \"Times\""},
        {pages + "InGame\tP\tbutton\tTitle\t0\t0\t0.1\tArial\t-\t-\n", labels, "needs a nod and a stack"},
        {pages + "InGame\tP\tslider\tTitle\t0\t0\t0.1\tArial\t-\t-\n", labels, "a slider needs a nod"},
        {pages + "InGame\tP\tlabel\tTitle\t0\t0\t0.1\tArial\t.\tShow\n", labels,
         "a label is bound to nothing"},
        {pages + "MainMenu\tRace\tlabel\tTitle\t0\t0\t0.1\tArial\t-\t-\n", labels, "used twice in MainMenu"},
        {pages + "InGame\tP\tlabel\tNone\t0\t0\t0.1\tArial\t-\t-\n", labels, "\"None\" has no line"},
        {pages + "InGame\tP\tbutton\tTitle\t0\t0\t0.1\tArial\tRace\tShow\n", labels,
         "\"Race\" is not a page of InGame"},
        {pages + "InGame\tP\tlabel\tTitle\t0\t0\n", labels, "expected menu, page"},
        {pages, labels + "Extra\tA\tB\n", "\"Extra\" is the text of no control"},
        {pages, labels + "Go\tA\tB\n", "\"Go\" is listed twice"},
        {pages, labels + "Bad\tA\n", "expected a name and the en and pl texts"},
        {pages, "Title\tSal\tvo\trin\n", "expected a name"},
        {pages, labels + "Tab\tA\x01\tB\n", "control byte 1"},
        {pages, labels + "Gap\tA\x8D\tB\n", "no Windows-1252 character"},
        {pages, labels + "Utf\tWzn\xC3\xB3w\tB\n", "looks like UTF-8"},
        {"InGame\tPause\tbutton\tResume\t0\t0\t0.08\tVevudod\t.\tMenu.Back\n", "Resume\tR\tR\n",
         "MainMenu has no page"},
        {pages + "InGame\tP\tbutton\tTitle\t0\t0\t0.1\tArial\t.\tShow\tValue\n", labels,
         "only a choice, wheel, check, slider or edit line names its value"},
        {pages + "InGame\tP\tcheck\tTitle\t0\t0\t0.1\tArial\t.\tShow\t\n", labels,
         "only a choice, wheel, check, slider or edit line names its value"},
        {pages + "MainMenu\tP\tcheck\tBox\t0\t0\t0.1\tArial\t.\tShow\tWind\n", labels + "Box\tB\tB\n",
         "\"Wind\" is used twice in MainMenu"},
        {pages + "InGame\tP\tedit\tTitle\t0\t0\t0.1\tArial\t-\t-\n", labels, "an edit needs a nod"},
        {pages + "InGame\tP\tkey\tTitle\t0\t0\t0.1\tArial\t-\t-\n", labels, "a key needs a nod"},
        {pages + "InGame\tP\tkey\tTitle\t0\t0\t0.1\tArial\t.\tMenu.Game.P1_BoolChat\tValue\n", labels,
         "only a choice, wheel, check, slider or edit line names its value"},
        {pages + "InGame\tP\tchat\tTitle\t0\t0\t0.1\tArial\t-\t-\n", labels, "a chat box is named \"Chat\""},
        {pages + "InGame\tP\tchat\tChat\t0\t0\t0.1\tArial\t.\tShow\n", labels + "Chat\tC\tC\n",
         "a chat is bound to nothing"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(ParseMenuTables(c.m_Pages, c.m_Labels, tables, error)) << c.m_Fault;
        EXPECT_NE(error.find(c.m_Fault), std::string::npos) << error;
    }
}

// The tables of data/ themselves: both menus, the main page first, every
// race and option member of the game bound by one chooser of a page; the
// network lobby holds the race page's choosers again (its fleet or match
// chooser named "EnumRace"), the chat box, "Start" and the ways out; the
// main page leads to the network page, which switches networking on, hosts
// and leads to the lobby and the server list.
TEST(MenuTablesTest, TheDataTablesHoldTheGamesPages)
{
    auto read = [](const char* name)
    {
        std::ifstream in(std::string(SALVORIN_DATA_TABLES) + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    SMenuTables tables;
    std::string error;
    ASSERT_TRUE(ParseMenuTables(read("MenuPages.tsv"), read("MenuLabels.tsv"), tables, error)) << error;
    ASSERT_FALSE(tables.m_Menus[0].empty());
    EXPECT_EQ(tables.m_Menus[0][0].m_Name, "Main");
    // Per page, the stacks of its choosers; and every bound control's stack
    // by page and name.
    std::map<std::string, std::set<std::string>> choices;
    std::map<std::string, std::map<std::string, const SMenuControl*>> controls;
    std::set<std::string> stacks;
    for (const std::vector<SMenuPage>& menu : tables.m_Menus)
        for (const SMenuPage& page : menu)
            for (const SMenuControl& control : page.m_Controls)
            {
                controls[page.m_Name][control.m_Name] = &control;
                if (control.m_Kind == EMenuControl::Choice)
                {
                    EXPECT_TRUE(choices[page.m_Name].insert(control.m_Stack).second) << control.m_Stack;
                    stacks.insert(control.m_Stack);
                }
            }
    for (const char* member :
         {"MenuSelectedBoatType", "MenuParcours", "MenuConcurrents", "MenuLongueur", "MenuTours",
          "MenuDepart", "MenuLevel", "MenuWeather", "MenuWindForce", "MenuPlanDeau", "MenuOptionsResolution",
          "MenuOptionsColorDepth", "MenuOptionsTexturesQuality", "MenuOptionsShaderQuality",
          "MenuOptionsAntialiasing", "MenuOptionsSeaQuality", "MenuOptionsShowCharacters",
          "MenuOptionsBoatQuality"})
        EXPECT_EQ(stacks.count(std::string("Menu.Game.") + member), 1u) << member;
    EXPECT_EQ(stacks.size(), 18u);
    // The lobby sets the race up as the race page, but for the opponents: a
    // network race sails its human boats only.
    std::set<std::string> lobbyChoices = choices["Race"];
    EXPECT_EQ(lobbyChoices.erase("Menu.Game.MenuConcurrents"), 1u);
    EXPECT_EQ(choices["ServerPlayerList"], lobbyChoices);
    EXPECT_EQ(choices["Race"].size(), 10u);

    // Each (page, control) holds its kind and its binding.
    const auto expect = [&](const char* page, const char* name, EMenuControl kind, const char* stack,
                            const char* nodPage = nullptr)
    {
        SCOPED_TRACE(std::string(page) + " " + name);
        const SMenuControl* control = controls[page][name];
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->m_Kind, kind);
        EXPECT_EQ(control->m_Stack, stack);
        if (nodPage)
        {
            EXPECT_EQ(tables.m_Menus[0][control->m_NodPage].m_Name, nodPage);
        }
    };
    expect("Main", "Network", EMenuControl::Button, "Show", "NetworkGame");
    expect("Main", "Championship", EMenuControl::Button, "Show", "Championship");
    expect("Main", "Challenge", EMenuControl::Button, "Show", "ChallengeRoom");
    expect("Championship", "ChampionshipTable", EMenuControl::Championship, "");
    expect("Championship", "ChampionshipBack", EMenuControl::Button, "Menu.Back");
    expect("ChallengeRoom", "ChallengeSetup", EMenuControl::ChallengeRoom, "");
    expect("ChallengeRoom", "ChallengeBack", EMenuControl::Button, "Menu.Back");
    expect("NetworkGame", "NetworkOn", EMenuControl::Check, "Menu.Game.IsNetworkEnabled");
    expect("NetworkGame", "HostGame", EMenuControl::Check, "Menu.Game.IsServer");
    expect("NetworkGame", "NetLobby", EMenuControl::Button, "Show", "ServerPlayerList");
    expect("NetworkGame", "JoinGame", EMenuControl::Button, "Show", "ClientServerList");
    expect("ServerPlayerList", "Chat", EMenuControl::Chat, "");
    expect("ServerPlayerList", "RegattaName", EMenuControl::Edit, "Menu.Game.RegattaName");
    expect("ServerPlayerList", "Go", EMenuControl::Button, "Menu.Game.StartNetGame");
    expect("ServerPlayerList", "PlayerList", EMenuControl::PlayerList, "");
    expect("ClientServerList", "ServerList", EMenuControl::ServerList, "");
    expect("ServerPlayerList", "NetLeave", EMenuControl::Button, "Menu.Game.Disconnect");
    expect("ServerPlayerList", "LobbyBack", EMenuControl::Button, "Menu.Back");
    expect("ClientServerList", "ServerListBack", EMenuControl::Button, "Menu.Back");
    expect("ClientServerList", "ServerListTitle", EMenuControl::Label, "");
    expect("NetworkGame", "InternetOn", EMenuControl::Check, "Menu.Game.IsInternet");
    expect("Race", "SplitScreen", EMenuControl::Button, "Menu.Game.StartSplitScreen");
    expect("Options", "Keys", EMenuControl::Button, "Show", "Keys1");
    // The options page's tab: a display page and a sound page, each line
    // bound from the options page.
    const SMenuControl* optionTabs = controls["Options"]["OptionsTabs"];
    ASSERT_NE(optionTabs, nullptr);
    EXPECT_EQ(optionTabs->m_Kind, EMenuControl::Tab);
    ASSERT_EQ(optionTabs->m_TabPages.size(), 2u);
    EXPECT_EQ(tables.m_Menus[0][optionTabs->m_TabPages[0]].m_Name, "OptionsDisplay");
    EXPECT_EQ(tables.m_Menus[0][optionTabs->m_TabPages[1]].m_Name, "OptionsSound");
    expect("OptionsDisplay", "Resolution", EMenuControl::Choice, "Menu.Game.MenuOptionsResolution",
           "Options");
    expect("OptionsDisplay", "Apply", EMenuControl::Button, "Menu.Game.ApplyDisplaySettings", "Options");
    expect("OptionsSound", "SoundOn", EMenuControl::Check, "Menu.Game.SoundToggle", "Options");
    expect("OptionsSound", "Volume", EMenuControl::Slider, "Menu.Game.SoundVolume", "Options");
    EXPECT_EQ(controls["OptionsDisplay"].size(), 9u);
    EXPECT_EQ(controls["OptionsSound"].size(), 2u);
    expect("Keys1", "KeysPlayer2", EMenuControl::Button, "Show", "Keys2");
    expect("Keys1", "DefaultKeys1", EMenuControl::Button, "Menu.Game.ResetKeyBindings");
    expect("Keys2", "DefaultKeys2", EMenuControl::Button, "Menu.Game.ResetKeyBindings");
    expect("Keys1", "P1SailChange1", EMenuControl::Key, "Menu.Game.P1_BoolSailChange1");
    expect("Keys2", "P2BoussolePanel", EMenuControl::Key, "Menu.Game.P2_BoolBoussolePanel");
    expect("Pause", "RecordReplay", EMenuControl::Button, "Menu.Game.StartReplayRecord");
    expect("Pause", "StopRecord", EMenuControl::Button, "Menu.Game.StopReplayRecord");
    expect("Pause", "WatchReplay", EMenuControl::Button, "Menu.Game.PlayReplay");
    // Each keys page: one line per race action of its player, each action once.
    for (const char* page : {"Keys1", "Keys2"})
    {
        std::set<std::string> actions;
        for (const auto& [name, control] : controls[page])
        {
            if (control->m_Kind == EMenuControl::Key)
            {
                EXPECT_TRUE(actions.insert(control->m_Stack).second) << control->m_Stack;
            }
        }
        EXPECT_EQ(actions.size(), 31u) << page;
        const std::string prefix = std::string("Menu.Game.P") + page[4] + "_";
        for (const std::string& stack : actions)
            EXPECT_EQ(stack.rfind(prefix, 0), 0u) << stack;
    }
    u32 raceKinds = 0;
    for (const auto& [name, control] : controls["ServerPlayerList"])
        if (control->m_ValueName == COrqNetGameRoom::RaceKindControl)
        {
            ++raceKinds;
            EXPECT_EQ(control->m_Stack, "Menu.Game.MenuParcours");
        }
    EXPECT_EQ(raceKinds, 1u);
}

// The race set-up page holds the site carousel (the five sites, the race's
// in front), the preview of player 0's boat, player 0's entry line and the
// choosers as enum wheels, the site's among them.
TEST_F(MenusDataTest, RaceSetUpHoldsTheGamesWidgets)
{
    CLogCapture log;
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr) << log.Text();
    CGameMenuFrame* race = main->FindFrame("Race");
    ASSERT_NE(race, nullptr);
    race->Show();

    // The site carousel stands on the site page, which the race page's
    // miniature opens (its Enter goes back from there); the race page
    // chooses the site by its line.
    EXPECT_EQ(FindControl(*race, "Site"), nullptr);
    EXPECT_NE(FindChooser(*race, "SiteChoice"), nullptr);
    CGameMenuFrame* sites = main->FindFrame("Sites");
    ASSERT_NE(sites, nullptr);
    sites->Show();
    CControl* site = FindControl(*sites, "Site");
    ASSERT_NE(site, nullptr);
    ASSERT_TRUE(site->IsKindOf(COrqMenuList3d::ClassId));
    auto* carousel = static_cast<COrqMenuList3d*>(site);
    EXPECT_EQ(carousel->GetItemCount(), game.GetSiteCount());
    EXPECT_EQ(carousel->GetCurrentElem(), game.GetSiteIndex());
    main->Back();

    CControl* preview = FindControl(*race, "BoatPreview");
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->IsKindOf(COrqMenuShow::ClassId));
    auto* show = static_cast<COrqMenuShow*>(preview);
    ASSERT_GT(game.m_CurrentPlayerInfos.GetCount(), 0u);
    const COrqPlayerInfo* player = game.m_CurrentPlayerInfos.m_Elements[0];
    EXPECT_EQ(show->GetShownBoat(), player->m_Boat);
    ASSERT_NE(show->GetButtonShow(), nullptr);
    EXPECT_EQ(show->GetButtonShow()->GetNod(), show);
    EXPECT_EQ(show->GetButtonShow()->GetTextTree(), nullptr) << "the boat's solid in place of the text";
    EXPECT_STRNE(show->GetLabelShow()->GetLabel().GetText(), "Boat") << "the boat's name";

    CControl* line = FindControl(*race, "PlayerEntry");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->IsKindOf(COrqMenuSinglePlayerInfos::ClassId));
    CControl* info = FindControl(*race, "Info1");
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->IsKindOf(COrqMenuPlayerInfos::ClassId));
    auto* entry = static_cast<COrqMenuPlayerInfos*>(info);
    EXPECT_STREQ(entry->GetName().GetText(), player->m_Name.GetText());
    ASSERT_NE(entry->GetEntryName(), nullptr);
    ASSERT_NE(entry->GetButtonFlag(), nullptr);
    ASSERT_NE(entry->GetButtonBoat(), nullptr);
    EXPECT_EQ(entry->GetButtonFlag()->GetNod(), entry);
    EXPECT_GT(entry->GetButtonBoat()->GetMemberPath().GetCount(), 0u);
    EXPECT_TRUE(entry->GetEntryName()->IsVisible());

    CControl* laps = FindControl(*race, "Laps");
    ASSERT_NE(laps, nullptr);
    u32 wheels = 0;
    ForEachControl(*race,
                   [&](CControl& control) { wheels += control.IsKindOf(COrqMenuEnum::ClassId) ? 1 : 0; });
    EXPECT_EQ(wheels, 10u);
    for (const char* text : {"Warning : Control's stack is empty", "Ref error"})
        EXPECT_EQ(log.Text().find(text), std::string::npos) << text << "\n" << log.Text();
    game.ReleaseMenus();
}

// The buttons show their focus: a plain button, a tab's header, a key line's
// key and a competition page's button pulse their text in the focus colour
// while they have the focus and turn white again when it goes; the lobby's
// "Start", coloured by the players' readiness, keeps its own colours.
TEST_F(MenusDataTest, FocusedButtonsPulseInTheFocusColour)
{
    CLogCapture log;
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr) << log.Text();
    const f32 focus[4] = {1.f, 0.85f, 0.3f, 1.f};
    u32 pulsing = 0;
    for (u32 i = 0; i < main->GetFrameCount(); ++i)
        ForEachControl(*main->GetFrame(i),
                       [&](CControl& control)
                       {
                           CControlEffect* effect = control.GetFocusEffect();
                           if (effect == nullptr)
                               return;
                           SCOPED_TRACE(MenuNameOf(control));
                           ASSERT_TRUE(effect->IsKindOf(CGameButtonEffect::ClassId));
                           EXPECT_EQ(effect->GetControl(), &control) << "attached when read";
                           auto* pulse = static_cast<CGameButtonEffect*>(effect);
                           for (u32 c = 0; c < 4; ++c)
                           {
                               EXPECT_FLOAT_EQ(pulse->m_HighlightColor[c], focus[c]);
                               EXPECT_FLOAT_EQ(pulse->m_NormalColor[c], 1.f);
                           }
                           ++pulsing;
                       });
    EXPECT_GT(pulsing, 30u) << "the buttons of every page";
    // A key line's key, which the keys pages walk over.
    CGameMenuFrame* keys = main->FindFrame("Keys1");
    ASSERT_NE(keys, nullptr);
    CControl* line = FindControl(*keys, "P1SailChange1");
    ASSERT_TRUE(line != nullptr && line->IsKindOf(CControlContainer::ClassId));
    auto* keyLine = static_cast<CControlContainer*>(line);
    ASSERT_EQ(keyLine->GetChildCount(), 2u);
    EXPECT_NE(keyLine->GetChild(1)->GetFocusEffect(), nullptr);

    struct SFocused
    {
        const char* m_Page;
        const char* m_Name;
        bool m_Pulses;
    };
    const SFocused buttons[] = {
        {"Main", "SingleRace", true},
        {"Options", "OptionsSoundHeader", true},
        {"Championship", "NextRace", true},
        {"ServerPlayerList", "Go", false},
    };
    for (const SFocused& b : buttons)
    {
        SCOPED_TRACE(b.m_Name);
        CGameMenuFrame* page =
            std::string(b.m_Page) == "Main" ? main->GetMainFrame() : main->FindFrame(b.m_Page);
        ASSERT_NE(page, nullptr);
        CControl* found = FindControl(*page, b.m_Name);
        ASSERT_TRUE(found != nullptr && found->IsKindOf(CControlButton::ClassId));
        auto* button = static_cast<CControlButton*>(found);
        CControlEffect* effect = button->GetFocusEffect();
        ASSERT_EQ(effect != nullptr, b.m_Pulses);
        if (!b.m_Pulses)
            continue;
        effect->Start();
        effect->Update();
        for (u32 c = 0; c < 3; ++c)
            EXPECT_NEAR(button->m_Color[c], focus[c], 0.01f) << "full strength as the focus comes";
        effect->Stop();
        for (u32 c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(button->m_Color[c], 1.f) << "white again";
    }
    game.ReleaseMenus();
}

// The options page's sound line and volume line, on its tab's sound page: a
// check box on the game's SoundToggle and a slider on its SoundVolume, both
// wearing the looks of the data (the shaders they load by name), both acting
// on the game's audio.
TEST_F(MenusDataTest, OptionsSoundToggleAndVolumeActOnTheGame)
{
    CLogCapture log;
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr) << log.Text();
    CGameMenuFrame* options = main->FindFrame("Options");
    ASSERT_NE(options, nullptr);
    options->Show();

    // The page opens on its display tab; the sound tab's header (reached
    // with the keys and pressed) shows the sound lines in place of the
    // display ones.
    auto* tab = static_cast<CControlTab*>(FindControl(*options, "OptionsTabs"));
    ASSERT_TRUE(tab && tab->IsKindOf(CControlTab::ClassId));
    ASSERT_EQ(tab->GetHeaderCount(), 2u);
    EXPECT_EQ(tab->GetOpenIndex(), 0);
    CControl* resolution = FindControl(*options, "Resolution");
    ASSERT_NE(resolution, nullptr);
    EXPECT_NE(resolution->GetSector(), nullptr);
    CControl* soundOn = FindControl(*options, "SoundOn");
    ASSERT_NE(soundOn, nullptr);
    EXPECT_EQ(soundOn->GetSector(), nullptr) << "the sound page is closed";
    CControl* soundHeader = tab->GetHeader(1);
    ASSERT_TRUE(soundHeader->IsKindOf(CControlButton::ClassId));
    EXPECT_STREQ(static_cast<CControlButton*>(soundHeader)->GetLabel().GetText(), "  Sound  ")
        << "between blanks, apart from its neighbour";
    EXPECT_NE(soundHeader->GetSector(), nullptr) << "the headers stand on the page";
    EXPECT_EQ(MenuNameOf(*soundHeader), "OptionsSoundHeader");
    EXPECT_EQ(soundHeader->GetNod(), tab) << "a header opens its tab's page";
    EXPECT_GT(soundHeader->GetMemberPath().GetCount(), 0u);
    // Down, as the page's keys move: the first header, then the second,
    // whose press (Enter) opens its page.
    for (CControl* expected : {tab->GetHeader(0), soundHeader})
    {
        CControl* next = options->FocusNext();
        ASSERT_EQ(next, expected);
        next->GetParent()->SetFocusChild(next);
        EXPECT_TRUE(next->IsFocused());
    }
    soundHeader->DoAction();
    EXPECT_EQ(tab->GetOpenIndex(), 1);
    EXPECT_EQ(resolution->GetSector(), nullptr) << "the display lines left the page";
    EXPECT_NE(soundOn->GetSector(), nullptr) << "the sound lines came";

    auto valueOf = [&](const char* name) -> CControl*
    {
        CControl* line = FindControl(*options, name);
        if (!line || !line->IsKindOf(CGameMenuLabelized::ClassId))
            return nullptr;
        auto* container = static_cast<CGameMenuLabelized*>(line);
        return container->GetChildCount() == 2 ? container->GetChild(1) : nullptr;
    };
    CControl* toggle = valueOf("SoundOn");
    CControl* volume = valueOf("Volume");
    ASSERT_TRUE(toggle && toggle->IsKindOf(CControlCheck::ClassId));
    ASSERT_TRUE(volume && volume->IsKindOf(CControlSlider::ClassId));
    auto* check = static_cast<CControlCheck*>(toggle);
    auto* slider = static_cast<CControlSlider*>(volume);
    for (u32 i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        for (CPlugShader* shader : {check->GetShader(i), slider->GetShader(i)})
        {
            ASSERT_NE(shader, nullptr);
            EXPECT_NE(shader->GetFid(), nullptr) << "a look of the data";
        }
    }

    EXPECT_TRUE(game.IsSoundOn());
    EXPECT_EQ(check->GetBool(), 1u) << "the box reads the game's sound switch";
    check->DoAction();
    EXPECT_FALSE(game.IsSoundOn());
    check->DoAction();
    EXPECT_TRUE(game.IsSoundOn());

    slider->SetRatio(0.5f);
    slider->ApplyRatio();
    EXPECT_NEAR(game.GetSoundVolume(), 0.5f, 0.01f);
    slider->SetRatio(1.f);
    slider->ApplyRatio();
    EXPECT_NEAR(game.GetSoundVolume(), 1.f, 0.01f);
    for (const char* line : {"Warning : Control's stack is empty", "Ref error"})
        EXPECT_EQ(log.Text().find(line), std::string::npos) << line << "\n" << log.Text();
    game.ReleaseMenus();
}

// The player entry's flag and boat buttons open the picker pages; each grid
// lists every flag (or every listed boat of the race's class) with the
// data's badge or icon, and the chosen one shows beside the grid.
TEST_F(MenusDataTest, PickerPagesListEveryFlagAndBoatWithTheirPictures)
{
    CLogCapture log;
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr) << log.Text();
    CGameMenuFrame* race = main->FindFrame("Race");
    ASSERT_NE(race, nullptr);
    race->Show();
    auto* entry = static_cast<COrqMenuPlayerInfos*>(FindControl(*race, "Info1"));
    ASSERT_NE(entry, nullptr);

    struct SPicker
    {
        const char* m_Frame;
        const char* m_Grid;
        u32 m_Type;
    };
    for (const SPicker& picker : {SPicker{"FlagSelect", "FlagGrid", COrqMenuFlagList::FlagList},
                                  SPicker{"BoatSelect", "BoatGrid", COrqMenuFlagList::BoatList}})
    {
        SCOPED_TRACE(picker.m_Frame);
        CControl* opener =
            picker.m_Type == COrqMenuFlagList::FlagList ? entry->GetButtonFlag() : entry->GetButtonBoat();
        ASSERT_NE(opener, nullptr);
        opener->DoAction();
        CGameMenuFrame* frame = main->FindFrame(picker.m_Frame);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(main->GetTopFrame(), frame) << "the entry's button opens the page";
        CControl* control = FindControl(*frame, picker.m_Grid);
        ASSERT_TRUE(control && control->IsKindOf(COrqMenuFlagList::ClassId));
        auto* grid = static_cast<COrqMenuFlagList*>(control);
        EXPECT_EQ(grid->m_ListType, picker.m_Type);
        EXPECT_NE(grid->GetIconView(), nullptr);
        EXPECT_NE(grid->GetIconText(), nullptr);
        grid->CreateList();
        const u32 items = grid->GetItemCount();
        EXPECT_EQ(items, picker.m_Type == COrqMenuFlagList::FlagList ? CSalvorin::BuiltInFlagCount
                                                                     : game.GetBoatCount(game.GetBoatType()));
        EXPECT_EQ(grid->GetChildCount(), std::min<u32>(items, 16u)) << "a page of 4 x 4 cells";
        for (u32 i = 0; i < items; ++i)
        {
            CPlugBitmap* picture = grid->GetItemTexture(i);
            ASSERT_NE(picture, nullptr) << i;
            EXPECT_NE(picture->GetFid(), nullptr) << "a picture of the data: " << i;
        }
        CControlButton* back =
            Button(*frame, picker.m_Type == COrqMenuFlagList::FlagList ? "FlagBack" : "BoatBack");
        ASSERT_NE(back, nullptr);
        back->DoAction();
        EXPECT_EQ(main->GetTopFrame(), race);
    }
    EXPECT_EQ(log.Text().find("Value Error"), std::string::npos) << "the cells fit the grid's box";
    EXPECT_EQ(log.Text().find("No Solid"), std::string::npos);
    game.ReleaseMenus();
}

namespace
{
// The first picture quad of a tree (a quad visual that is not a text),
// depth first.
CPlugVisualQuads2D* FindPictureQuad(CPlugTree* tree)
{
    if (!tree)
        return nullptr;
    CPlugVisual* visual = tree->GetVisual();
    if (visual && visual->IsKindOf(CPlugVisualQuads2D::ClassId) &&
        !visual->IsKindOf(CPlugVisualTextQuaded::ClassId))
        return static_cast<CPlugVisualQuads2D*>(visual);
    for (CPlugTree* child : tree->GetChilds())
        if (CPlugVisualQuads2D* found = FindPictureQuad(child))
            return found;
    return nullptr;
}

// The texture coordinates the renderer draws at the quad's upper left corner
// on the screen (the greatest x: the menus' x grows to the left; the
// greatest y) and at its lower right one: its own first set, or the set a
// shader gives a quad without one.
std::pair<GmVec2, GmVec2> ScreenCornerTexCoords(CPlugVisualQuads2D& quad)
{
    std::unique_ptr<GmVec2[]> made;
    const GmVec2* uv = quad.GetTexCoordSetCount() > 0 ? quad.GetTexCoordSet(0) : nullptr;
    if (uv == nullptr)
    {
        GmVec2* copy = nullptr;
        quad.GetTexCoordsCopy(copy, 0);
        made.reset(copy);
        uv = copy;
    }
    u32 upperLeft = 0, lowerRight = 0;
    for (u32 i = 1; i < 4 && i < quad.GetVertexCount(); ++i)
    {
        const GmVec2& p = quad.GetVertex2D(i).m_Position;
        const GmVec2& ul = quad.GetVertex2D(upperLeft).m_Position;
        const GmVec2& lr = quad.GetVertex2D(lowerRight).m_Position;
        if (p.x >= ul.x && p.y >= ul.y)
            upperLeft = i;
        if (p.x <= lr.x && p.y <= lr.y)
            lowerRight = i;
    }
    return {uv[upperLeft], uv[lowerRight]};
}

void ExpectUpright(CPlugTree* tree, const char* what)
{
    SCOPED_TRACE(what);
    CPlugVisualQuads2D* quad = FindPictureQuad(tree);
    ASSERT_NE(quad, nullptr);
    const auto [upperLeft, lowerRight] = ScreenCornerTexCoords(*quad);
    EXPECT_FLOAT_EQ(upperLeft.x, 0.f);
    EXPECT_FLOAT_EQ(upperLeft.y, 0.f) << "the picture's top row at the top";
    EXPECT_FLOAT_EQ(lowerRight.x, 1.f);
    EXPECT_FLOAT_EQ(lowerRight.y, 1.f);
}

std::string FilePathOf(const CMwNod* nod)
{
    if (!nod || !nod->GetFid())
        return "";
    const CFastString path = CSystemNodArchive::GetFullName(nod->GetFid());
    return path.GetText() ? path.GetText() : "";
}
} // namespace

// Flags and boat icons stand upright wherever the menus show them, as the
// race's badges do (texels from the top row down): the picker's cells and
// large view, and the flag and boat buttons of the race page's player line.
TEST_F(MenusDataTest, MenuPicturesShowTheTopRowAtTheTop)
{
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr);
    CGameMenuFrame* race = main->FindFrame("Race");
    ASSERT_NE(race, nullptr);
    race->Show();
    auto* entry = static_cast<COrqMenuPlayerInfos*>(FindControl(*race, "Info1"));
    ASSERT_NE(entry, nullptr);
    ExpectUpright(entry->GetButtonFlag()->GetTree(), "the player line's flag");
    ExpectUpright(entry->GetButtonBoat()->GetTree(), "the player line's boat");

    entry->GetButtonFlag()->DoAction();
    CGameMenuFrame* flags = main->FindFrame("FlagSelect");
    ASSERT_NE(flags, nullptr);
    auto* grid = static_cast<COrqMenuFlagList*>(FindControl(*flags, "FlagGrid"));
    ASSERT_NE(grid, nullptr);
    grid->CreateList();
    ASSERT_GT(grid->GetChildCount(), 0u);
    ExpectUpright(grid->GetChild(0)->GetTree(), "a picker cell");
    ASSERT_NE(grid->GetIconView(), nullptr);
    ExpectUpright(grid->GetIconView()->GetTree(), "the picker's large view");
    game.ReleaseMenus();
}

// A boat the configuration keeps locked shows in the boat picker under the
// data's unavailable overlay and cannot be focused; an unlocked one shows
// its icon alone.
TEST_F(MenusDataTest, LockedBoatsShowTheUnavailableOverlay)
{
    CLogCapture log;
    CSalvorin& game = MenuGame();
    CMwNodRef<COrqConfig> config = new COrqConfig;
    game.SetConfig(config.Get());
    ASSERT_EQ(config->m_NbBoatsLocked[0], 4u) << "boats 4 to 7 of the first class locked";
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr);
    CGameMenuFrame* boats = main->FindFrame("BoatSelect");
    ASSERT_NE(boats, nullptr);
    boats->Show();
    auto* grid = static_cast<COrqMenuFlagList*>(FindControl(*boats, "BoatGrid"));
    ASSERT_NE(grid, nullptr);
    grid->CreateList();
    ASSERT_EQ(grid->GetChildCount(), 8u);
    for (u32 cell = 0; cell < grid->GetChildCount(); ++cell)
    {
        SCOPED_TRACE(cell);
        CControl* control = grid->GetChild(cell);
        ASSERT_NE(control->GetTree(), nullptr);
        CPlugShader* shader = control->GetTree()->GetShader();
        ASSERT_TRUE(shader && shader->IsKindOf(CPlugShaderApply::ClassId));
        auto* apply = static_cast<CPlugShaderApply*>(shader);
        const bool locked = cell >= 4;
        ASSERT_EQ(apply->GetBitmapApplyCount(), locked ? 2u : 1u);
        EXPECT_EQ(control->HasFlag(CControl::Flag_CanHaveFocus), !locked);
        if (!locked)
            continue;
        const std::string overlay = FilePathOf(apply->GetBitmapApply(1)->GetBitmap());
        EXPECT_NE(overlay.find("Menus\\Media\\Texture\\Icon_Unavailable.Texture.Knv"), std::string::npos)
            << overlay;
    }
    game.ReleaseMenus();
    game.SetConfig(nullptr);
}

// A locked choice answers with the game's "NotAvailable" action: the data's
// notice, a band across the middle of the menus showing white text on dark
// red, upright, shows over the menus.
TEST_F(MenusDataTest, NotAvailableShowsTheNoticeOverTheMenus)
{
    CLogCapture log;
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    ASSERT_NE(game.GetMenuScene2d(), nullptr);
    EXPECT_EQ(MemberSet(game, CSalvorin::Member_NotAvailable, nullptr), MwParam_Ok);
    CSceneToy* toy = game.GetNotAvailableToy();
    ASSERT_NE(toy, nullptr);
    EXPECT_NE(toy->GetSector(), nullptr) << "shown in the menus' scene";
    ASSERT_NE(toy->GetItem(), nullptr);
    const std::string file = FilePathOf(toy->GetItem()->GetSolid());
    EXPECT_NE(file.find("Menus\\Media\\Solid\\NotAvailable.Solid.Knv"), std::string::npos) << file;

    CPlugTree* band = toy->GetTree();
    ASSERT_NE(band, nullptr);
    ExpectUpright(band, "the notice");
    band->UpdateBBox(true);
    EXPECT_NEAR(band->GetBBox().m_Center.x, 0.f, 1e-4f);
    EXPECT_NEAR(band->GetBBox().m_Center.y, 0.f, 1e-4f);
    CPlugShader* shader = band->GetShader();
    ASSERT_TRUE(shader && shader->IsKindOf(CPlugShaderApply::ClassId));
    auto* apply = static_cast<CPlugShaderApply*>(shader);
    ASSERT_EQ(apply->GetBitmapApplyCount(), 1u);
    CPlugBitmap* texture = apply->GetBitmapApply(0)->GetBitmap();
    ASSERT_TRUE(texture && texture->GetImage() && texture->GetImage()->HasData());
    CPlugFileImg* image = texture->GetImage();
    // Dark red at the corners, white ink along the middle row.
    const u8* corner = image->GetPixelAddress(0, 0);
    EXPECT_GT(corner[2], 100);
    EXPECT_LT(corner[1], 40);
    u32 ink = 0;
    for (u32 x = 0; x < image->GetWidth(); ++x)
    {
        const u8* t = image->GetPixelAddress(x, image->GetHeight() / 2);
        ink += t[0] > 200 && t[1] > 200 && t[2] > 200 ? 1 : 0;
    }
    EXPECT_GT(ink, 10u) << "the text";
    game.ReleaseMenus();
}

// With the configuration's default locks (Auckland, San Francisco and Porto
// Cervo), the race page's site line refuses a locked site: the notice shows
// over the menus and the step goes on to the next site that is open, either
// way round; a site unlocked later is taken as it comes.
TEST_F(MenusDataTest, SiteLineRefusesLockedSitesWithTheNotice)
{
    CLogCapture log;
    CSalvorin& game = MenuGame();
    CMwNodRef<COrqConfig> config = new COrqConfig;
    game.SetConfig(config.Get());
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr);
    CGameMenuFrame* race = main->FindFrame("Race");
    ASSERT_NE(race, nullptr);
    race->Show();
    CControlEnum* site = FindChooser(*race, "SiteChoice");
    ASSERT_NE(site, nullptr);
    game.SetSiteIndex(0);
    site->RefreshValue();
    ASSERT_EQ(site->GetEnumIndex(), 0u);
    ASSERT_EQ(game.GetNotAvailableToy(), nullptr);

    struct SSiteStep
    {
        bool m_Up;
        u32 m_Expected;
    };
    // Cowes (0) up over Auckland (1) to La Trinite (2); up over San Francisco
    // and Porto Cervo back to Cowes; down over both to La Trinite.
    for (const SSiteStep& step : {SSiteStep{true, 2}, SSiteStep{true, 0}, SSiteStep{false, 2}})
    {
        SCOPED_TRACE(step.m_Expected);
        if (CSceneToy* toy = game.GetNotAvailableToy())
            toy->Detach();
        step.m_Up ? site->Incr() : site->Decr();
        site->RefreshValue();
        EXPECT_EQ(game.GetSiteIndex(), step.m_Expected);
        EXPECT_EQ(site->GetEnumIndex(), step.m_Expected) << "the line shows the site the game took";
        CSceneToy* toy = game.GetNotAvailableToy();
        ASSERT_NE(toy, nullptr);
        EXPECT_NE(toy->GetSector(), nullptr) << "the notice in the menus' scene";
    }
    game.GetNotAvailableToy()->Detach();
    const u32 open = 1;
    EXPECT_EQ(MemberSet(game, CSalvorin::Member_SiteUnlocked0 + 3, &open), MwParam_Ok);
    site->Incr();
    EXPECT_EQ(game.GetSiteIndex(), 3u) << "San Francisco, unlocked";
    EXPECT_EQ(game.GetNotAvailableToy()->GetSector(), nullptr) << "no notice for an open site";
    game.ReleaseMenus();
    game.SetConfig(nullptr);
}

// Force 7 is locked until the configuration unlocks it: the race page's
// wind line shows it among the forces but a step onto it shows the notice
// over the menus and goes on past it, either way round; once unlocked it is
// taken as it comes, without the notice.
TEST_F(MenusDataTest, WindLineRefusesALockedForce7WithTheNotice)
{
    CSalvorin& game = MenuGame();
    CMwNodRef<COrqConfig> config = new COrqConfig;
    game.SetConfig(config.Get());
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr);
    CGameMenuFrame* race = main->FindFrame("Race");
    ASSERT_NE(race, nullptr);
    race->Show();
    CControlEnum* wind = FindChooser(*race, "WindForce");
    ASSERT_NE(wind, nullptr);
    constexpr u32 random = 0, force6 = 4, force7 = 5;
    ASSERT_EQ(wind->GetValueCount(), 6u) << "Random and Force 3 to Force 7 on the wheel";
    u32 value = force6;
    ASSERT_EQ(MemberSet(game, CSalvorin::Member_MenuWindForce, &value), MwParam_Ok);
    wind->RefreshValue();
    ASSERT_EQ(game.GetNotAvailableToy(), nullptr);

    struct SWindStep
    {
        bool m_Up;
        u32 m_Expected;
    };
    // Force 6 up over Force 7 to Random, and down over it back to Force 6.
    for (const SWindStep& step : {SWindStep{true, random}, SWindStep{false, force6}})
    {
        SCOPED_TRACE(step.m_Expected);
        if (CSceneToy* toy = game.GetNotAvailableToy())
            toy->Detach();
        step.m_Up ? wind->Incr() : wind->Decr();
        wind->RefreshValue();
        EXPECT_EQ(game.GetRaceDesc()->m_WindForce, step.m_Expected);
        EXPECT_EQ(wind->GetEnumIndex(), step.m_Expected) << "the line shows the force the game took";
        CSceneToy* toy = game.GetNotAvailableToy();
        ASSERT_NE(toy, nullptr) << "the notice made";
        EXPECT_NE(toy->GetSector(), nullptr) << "the notice in the menus' scene";
    }
    game.GetNotAvailableToy()->Detach();
    const u32 open = 1;
    EXPECT_EQ(MemberSet(game, CSalvorin::Member_Force7Unlocked, &open), MwParam_Ok);
    wind->Incr();
    EXPECT_EQ(game.GetRaceDesc()->m_WindForce, force7) << "Force 7, unlocked";
    EXPECT_EQ(game.GetNotAvailableToy()->GetSector(), nullptr) << "no notice for an open force";
    game.ReleaseMenus();
    game.SetConfig(nullptr);
}

// The race page's choosers are the data's 3D wheels: an instance of the
// wheel solid with its six faces and two arrows; the front face shows the
// chosen value and its neighbours the values around it; a click on the
// right arrow steps the value up and turns the wheel by a face in half a
// second, the left arrow steps it back down.
TEST_F(MenusDataTest, RacePageChoosersAreWheels)
{
    CLogCapture log;
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr);
    CGameMenuFrame* race = main->FindFrame("Race");
    ASSERT_NE(race, nullptr);
    race->Show();
    for (const char* name : {"BoatType", "RaceKind", "Opponents", "CourseLength", "Laps", "StartDelay",
                             "Level", "Weather", "WindForce", "SiteChoice"})
    {
        SCOPED_TRACE(name);
        CControlEnum* line = FindChooser(*race, name);
        ASSERT_TRUE(line && line->IsKindOf(COrqMenuEnum::ClassId));
        auto* wheel = static_cast<COrqMenuEnum*>(line);
        ASSERT_NE(wheel->GetMainSolid(), nullptr);
        EXPECT_NE(FilePathOf(wheel->GetMainSolid()).find("MenuWheel.Solid.Knv"), std::string::npos);
        EXPECT_EQ(wheel->GetFaceCount(), wheel->m_NbEnumObjects);
        EXPECT_NE(wheel->GetWheelTree(), nullptr);
        EXPECT_NE(wheel->GetDecrTree(), nullptr);
        EXPECT_NE(wheel->GetIncrTree(), nullptr);
        EXPECT_NE(wheel->GetWheelFocusShader(), nullptr);
    }

    auto* laps = static_cast<COrqMenuEnum*>(FindChooser(*race, "Laps"));
    ASSERT_NE(laps, nullptr);
    laps->RefreshValue();
    const u32 before = laps->GetEnumIndex();
    const u32 count = laps->GetValueCount();
    ASSERT_GE(count, 3u);
    // The text shown on a face: the visible "EnumTree<k>" beside face k.
    auto faceText = [&](u32 face) -> CPlugTree*
    {
        CPlugTree* parent = laps->GetFace(face)->GetParent();
        const std::string name = "EnumTree" + std::to_string(face + 1);
        for (u32 i = 0; parent && i < parent->GetChildCount(); ++i)
            if (CPlugTree* child = parent->GetChild(i);
                child && child->GetId().IsName() && name == child->GetId().GetName().GetText())
                return child;
        return nullptr;
    };
    const u32 faces = laps->GetFaceCount();
    const u32 front = laps->GetWheelPosition();
    for (u32 face = 0; face < faces; ++face)
    {
        SCOPED_TRACE(face);
        CPlugTree* text = faceText(face);
        ASSERT_NE(text, nullptr);
        const u32 d = (face + faces - front) % faces;
        EXPECT_EQ(text->IsVisible(), d == 0 || d == 1 || d == faces - 1) << "the value and its neighbours";
    }

    laps->SetPickedItem(laps->GetDecrTree());
    EXPECT_EQ(laps->GetDecrTree()->GetShaderOverride(), laps->GetWheelFocusShader()) << "the arrow lit";
    laps->DoAction();
    EXPECT_EQ(laps->GetEnumIndex(), (before + 1) % count);
    EXPECT_TRUE(laps->IsTurning());
    for (u32 i = 0; i < 12; ++i)
        Frame(50);
    EXPECT_FALSE(laps->IsTurning());
    EXPECT_EQ(laps->GetWheelPosition(), (front + 1) % faces);
    laps->SetPickedItem(laps->GetIncrTree());
    laps->DoAction();
    EXPECT_EQ(laps->GetEnumIndex(), before);
    for (const char* text : {"Warning : Control's stack is empty", "Ref error"})
        EXPECT_EQ(log.Text().find(text), std::string::npos) << text << "\n" << log.Text();
    game.ReleaseMenus();
}

// The race page's carousel chooses the site: a step (its "<<" and ">>"
// buttons) writes the front site into the game's race (a locked site refused with the notice, the circle
// turning on to the next open one either way round, or back where it was
// when no other site is open), and the circle follows a site chosen on the
// site line.
TEST_F(MenusDataTest, SiteCarouselChoosesTheRacesSite)
{
    CLogCapture log;
    CSalvorin& game = MenuGame();
    CMwNodRef<COrqConfig> config = new COrqConfig;
    game.SetConfig(config.Get());
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr);
    CGameMenuFrame* race = main->FindFrame("Race");
    CGameMenuFrame* sites = main->FindFrame("Sites");
    ASSERT_TRUE(race && sites);
    game.SetSiteIndex(0);
    race->Show();
    sites->Show();
    auto* carousel = static_cast<COrqMenuList3d*>(FindControl(*sites, "Site"));
    ASSERT_TRUE(carousel && carousel->IsKindOf(COrqMenuList3d::ClassId));
    ASSERT_TRUE(carousel->WritesBoundMember()) << "bound to the game's site";
    ASSERT_EQ(carousel->GetCurrentElem(), 0u);
    auto settle = [&]
    {
        for (u32 i = 0; i < 40 && carousel->GetRemainingAngle() > 0.f; ++i)
            Frame(50);
    };

    struct SCarouselStep
    {
        s32 m_Direction;
        u32 m_Expected;
        bool m_Notice;
    };
    // The default locks: Auckland (1), San Francisco (3), Porto Cervo (4).
    for (const SCarouselStep& step : {SCarouselStep{+1, 2, true}, SCarouselStep{-1, 0, true},
                                      SCarouselStep{-1, 2, true}, SCarouselStep{+1, 0, true}})
    {
        SCOPED_TRACE(step.m_Expected);
        if (CSceneToy* toy = game.GetNotAvailableToy())
            toy->Detach();
        // The page's step buttons beside the carousel.
        CControlButton* button = Button(*sites, step.m_Direction > 0 ? "SiteNext" : "SitePrevious");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetNod(), carousel);
        button->DoAction();
        EXPECT_EQ(game.GetSiteIndex(), step.m_Expected);
        EXPECT_EQ(carousel->GetCurrentElem(), step.m_Expected) << "the circle on the site the game took";
        CSceneToy* toy = game.GetNotAvailableToy();
        EXPECT_EQ(toy != nullptr && toy->GetSector() != nullptr, step.m_Notice);
        settle();
    }

    // An open neighbour is taken as it comes, without the notice.
    if (CSceneToy* toy = game.GetNotAvailableToy())
        toy->Detach();
    const u32 open = 1;
    EXPECT_EQ(MemberSet(game, CSalvorin::Member_SiteUnlocked0 + 1, &open), MwParam_Ok);
    carousel->Next();
    EXPECT_EQ(game.GetSiteIndex(), 1u);
    EXPECT_EQ(carousel->GetCurrentElem(), 1u);
    EXPECT_TRUE(game.GetNotAvailableToy() == nullptr || game.GetNotAvailableToy()->GetSector() == nullptr);
    settle();

    // The site line moves the circle: at rest it turns to the line's site.
    CControlEnum* line = FindChooser(*race, "SiteChoice");
    ASSERT_NE(line, nullptr);
    line->RefreshValue();
    line->Incr();
    ASSERT_EQ(game.GetSiteIndex(), 2u);
    Frame(50);
    EXPECT_EQ(carousel->GetCurrentElem(), 2u) << "the circle follows the line";
    settle();
    EXPECT_EQ(carousel->GetRemainingAngle(), 0.f);

    // Only the current site open: a step is refused and the circle stays.
    const u32 closed = 0;
    for (u32 site : {0u, 1u})
        EXPECT_EQ(MemberSet(game, CSalvorin::Member_SiteUnlocked0 + site, &closed), MwParam_Ok);
    carousel->Next();
    EXPECT_EQ(game.GetSiteIndex(), 2u);
    EXPECT_EQ(carousel->GetCurrentElem(), 2u);
    EXPECT_EQ(carousel->GetRemainingAngle(), 0.f) << "put back where it was";
    for (const char* text : {"Warning : Control's stack is empty", "Ref error", "invalid stack"})
        EXPECT_EQ(log.Text().find(text), std::string::npos) << text << "\n" << log.Text();
    game.ReleaseMenus();
    game.SetConfig(nullptr);
}

// The race page shows the miniature of the race's site beside the boat: the
// data's "mini" + site solid, named under it, and a new site brings its own
// miniature at the next frame.
TEST_F(MenusDataTest, RacePageShowsTheChosenSitesMiniature)
{
    CLogCapture log;
    CSalvorin& game = MenuGame();
    game.SetSiteIndex(0);
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr);
    CGameMenuFrame* race = main->FindFrame("Race");
    ASSERT_NE(race, nullptr);
    race->Show();
    CControl* control = FindControl(*race, "SitePreview");
    ASSERT_TRUE(control && control->IsKindOf(COrqMenuShow::ClassId));
    auto* show = static_cast<COrqMenuShow*>(control);
    EXPECT_EQ(show->GetShowType(), COrqMenuShow::SiteShow);
    show->Update();
    CControlButton* button = show->GetButtonShow();
    ASSERT_NE(button, nullptr);
    EXPECT_GT(button->GetMemberPath().GetCount(), 0u) << "bound to SelectSite";

    std::vector<CPlugSolid*> shown;
    for (const u32 index : {0u, 2u, 4u})
    {
        SCOPED_TRACE(index);
        game.SetSiteIndex(index);
        show->Update();
        EXPECT_EQ(show->GetShownSite(), index);
        // The miniature named after the site's folder, captioned as the
        // site chooser writes the site.
        const char* name = game.GetSiteNames()[index].GetText();
        EXPECT_STREQ(show->GetLabelShow()->GetLabel().GetText(), CSalvorin::GetSiteTitle(index));
        CPlugSolid* solid = button->GetItem() ? button->GetItem()->GetSolid() : nullptr;
        ASSERT_NE(solid, nullptr) << "the miniature in place of the text";
        EXPECT_EQ(button->GetTextTree(), nullptr);
        for (CPlugSolid* before : shown)
            EXPECT_NE(solid, before) << "a new miniature for a new site";
        shown.push_back(solid);
        // The copy is the data's miniature: as many land patches as it.
        CMwNodRef<CMwNod> mini = LoadNamed(std::string("mini") + name + ".Solid.Knv", CPlugSolid::ClassId);
        ASSERT_TRUE(mini && mini->IsKindOf(CPlugSolid::ClassId));
        CPlugTree* original = static_cast<CPlugSolid*>(mini.Get())->GetTree();
        ASSERT_TRUE(original && solid->GetTree());
        EXPECT_EQ(solid->GetTree()->GetChildCount(), original->GetChildCount());
    }
    for (const char* text : {"Warning : Control's stack is empty", "Ref error"})
        EXPECT_EQ(log.Text().find(text), std::string::npos) << text << "\n" << log.Text();
    game.ReleaseMenus();
}

namespace
{
// The triangles of a flat piece's visual that turn their back to the eye,
// and how many it has. The menus count x to the left and their depth grows
// away from the eye: a piece faces the eye when (b - a) x (c - a) of its
// corners, where the solid puts them, points to -z; the other way round it is
// culled.
std::pair<u32, u32> BackFaces(CPlugTree& tree)
{
    CPlugVisual* visual = tree.GetVisual();
    if (!visual || !visual->IsKindOf(CPlugVisualIndexedTriangles::ClassId))
        return {0, 0};
    auto* triangles = static_cast<CPlugVisualIndexedTriangles*>(visual);
    GmIso4 global;
    tree.GetGlobalLocation(global, true);
    const CFastBuffer<u16>& indices = triangles->GetIndices();
    u32 back = 0;
    u32 all = 0;
    for (u32 t = 0; t + 2 < indices.GetCount(); t += 3)
    {
        GmVec3 p[3];
        for (u32 k = 0; k < 3; ++k)
            if (indices[t + k] < triangles->GetVertexCount())
                p[k].SetTransformed(triangles->GetVertices()[indices[t + k]].m_Position, global);
        const GmVec3 a = p[1] - p[0];
        const GmVec3 b = p[2] - p[0];
        back += a.x * b.y - a.y * b.x >= 0.f ? 1 : 0;
        ++all;
    }
    return {back, all};
}

CPlugTree* FindTree(CPlugTree& tree, const char* name)
{
    if (MenuNameOf(tree) == name)
        return &tree;
    for (u32 i = 0; i < tree.GetChildCount(); ++i)
        if (CPlugTree* child = tree.GetChild(i))
            if (CPlugTree* found = FindTree(*child, name))
                return found;
    return nullptr;
}
} // namespace

// The race page's flat 3D pieces face the eye and are drawn: both arrows of
// the wheels (the down arrow is the up arrow turned over) and the patches of
// each site's miniature, in their own colours.
TEST_F(MenusDataTest, WheelArrowsAndSiteMiniaturesFaceTheEye)
{
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr);
    CGameMenuFrame* race = main->FindFrame("Race");
    ASSERT_NE(race, nullptr);
    auto* laps = static_cast<COrqMenuEnum*>(FindChooser(*race, "Laps"));
    ASSERT_TRUE(laps && laps->IsKindOf(COrqMenuEnum::ClassId));
    CPlugSolid* wheel = laps->GetMainSolid();
    ASSERT_TRUE(wheel && wheel->GetTree());
    for (const char* name : {"EnumDecr", "EnumIncr"})
    {
        SCOPED_TRACE(name);
        CPlugTree* arrow = FindTree(*wheel->GetTree(), name);
        ASSERT_NE(arrow, nullptr);
        EXPECT_NE(arrow->GetShader(), nullptr) << "drawn";
        const auto [back, all] = BackFaces(*arrow);
        EXPECT_EQ(all, 1u);
        EXPECT_EQ(back, 0u);
    }

    for (u32 site = 0; site < game.GetSiteCount(); ++site)
    {
        const std::string name = std::string("mini") + game.GetSiteNames()[site].GetText() + ".Solid.Knv";
        SCOPED_TRACE(name);
        CMwNodRef<CMwNod> mini = LoadNamed(name, CPlugSolid::ClassId);
        ASSERT_TRUE(mini && mini->IsKindOf(CPlugSolid::ClassId));
        CPlugTree* root = static_cast<CPlugSolid*>(mini.Get())->GetTree();
        ASSERT_TRUE(root && root->GetChildCount() >= 2) << "the sea and its land";
        for (u32 i = 0; i < root->GetChildCount(); ++i)
        {
            SCOPED_TRACE(i);
            CPlugTree* patch = root->GetChild(i);
            ASSERT_TRUE(patch && patch->GetVisual());
            EXPECT_NE(patch->GetShader(), nullptr) << "drawn";
            const auto [back, all] = BackFaces(*patch);
            EXPECT_EQ(all, 2u);
            EXPECT_EQ(back, 0u);
            EXPECT_TRUE(patch->GetVisual()->HasFlag(CPlugVisual::Flag_UseColorVertex)) << "in its own colour";
        }
    }
    game.ReleaseMenus();
}

// No drawn control of a page spans the screen: a control without a solid of
// its own that kept the item's default box would be drawn over its
// neighbours (an entry line once covered the race page's choices). Every
// shown control that is not a container stays within a line's size.
TEST_F(MenusDataTest, NoControlCoversThePage)
{
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr);
    u32 checked = 0;
    for (u32 f = 0; f < main->GetFrameCount(); ++f)
    {
        CGameMenuFrame* frame = main->GetFrame(f);
        frame->Show();
        ForEachControl(*frame,
                       [&](CControl& control)
                       {
                           if (control.IsKindOf(CControlContainer::ClassId) || !control.IsVisible())
                               return;
                           GmBox box;
                           box.m_Center = GmVec3{0.f, 0.f, 0.f};
                           box.m_HalfSize = GmVec3{0.f, 0.f, 0.f};
                           control.GetWorldBox(box);
                           ++checked;
                           EXPECT_LT(box.m_HalfSize.x, 0.9f)
                               << MenuNameOf(*frame) << " " << MenuNameOf(control);
                           EXPECT_LT(box.m_HalfSize.y, 0.5f)
                               << MenuNameOf(*frame) << " " << MenuNameOf(control);
                       });
    }
    EXPECT_GT(checked, 40u);
    CGameMenuFrame* race = main->FindFrame("Race");
    ASSERT_NE(race, nullptr);
    race->Show();
    CControl* name = FindControl(*race, "EntryName1");
    ASSERT_NE(name, nullptr);
    GmBox box;
    name->GetWorldBox(box);
    EXPECT_NEAR(box.m_Center.y, 0.66f, 0.05f) << "the entry's text on its own line";
    EXPECT_LT(box.m_HalfSize.y, 0.06f);
    game.ReleaseMenus();
}

namespace
{
std::vector<std::pair<std::string, s32>> s_LobbyChatSent;

void RecordLobbyChat(const char* text, s32 target)
{
    s_LobbyChatSent.emplace_back(text, target);
}

// The member a control's binding ends at (0 without one).
u32 BoundMemberId(CControl& control)
{
    CMwMemberPath& path = control.GetMemberPath();
    if (path.GetCount() == 0)
        return 0;
    const s32 cursor = path.GetCursor();
    path.SetCursor(0);
    const CMwMemberInfo* member = path.GetCurrentMember();
    path.SetCursor(cursor);
    return member ? member->m_MemberId : 0;
}
} // namespace

// From the main page to the network page, whose boxes read and write the
// game's networking and hosting flags; on to the lobby: the race choosers
// on the game's race members (the fleet or match chooser found by its name
// "EnumRace" and greyed when the room locks it), the regatta name written
// back, the chat box registered with the game, sending what is typed and
// showing what comes; "Start" and the ways out bound to the game; the server
// list page and back.
TEST_F(MenusDataTest, NetworkPagesLeadToTheLobbyWithItsChat)
{
    CLogCapture log;
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr) << log.Text();
    CGameMenuFrame& main = *menu->GetMainFrame();
    CGameMenuFrame* network = menu->FindFrame("NetworkGame");
    CGameMenuFrame* lobby = menu->FindFrame(COrqNetGameRoom::PlayerListFrame);
    CGameMenuFrame* servers = menu->FindFrame(CSalvorin::ServerListPage);
    ASSERT_TRUE(network && lobby && servers);

    ASSERT_NE(Button(main, "Network"), nullptr);
    Button(main, "Network")->DoAction();
    ASSERT_EQ(menu->GetTopFrame(), network);
    for (const auto& [name, member] : {std::pair{"NetworkOn", CSalvorin::Member_IsNetworkEnabled},
                                       std::pair{"HostGame", CSalvorin::Member_IsServer}})
    {
        SCOPED_TRACE(name);
        auto* line = static_cast<CGameMenuLabelized*>(FindControl(*network, name));
        ASSERT_TRUE(line && line->IsKindOf(CGameMenuLabelized::ClassId) && line->GetChildCount() == 2);
        CControl* box = line->GetChild(1);
        ASSERT_TRUE(box->IsKindOf(CControlCheck::ClassId));
        EXPECT_EQ(box->GetNod(), network);
        EXPECT_EQ(BoundMemberId(*box), member);
        EXPECT_EQ(static_cast<CControlCheck*>(box)->GetBool(), MemberGet<u32>(game, member));
    }

    ASSERT_NE(Button(*network, "NetLobby"), nullptr);
    Button(*network, "NetLobby")->DoAction();
    ASSERT_EQ(menu->GetTopFrame(), lobby);

    // The race choosers, the race page's 3D wheels, the fleet or match one
    // by its name; none for the opponents, whose count a network race does
    // not take.
    u32 wheels = 0;
    u32 opponents = 0;
    ForEachControl(*lobby,
                   [&](CControl& control)
                   {
                       if (!control.IsKindOf(COrqMenuEnum::ClassId))
                           return;
                       ++wheels;
                       EXPECT_NE(static_cast<COrqMenuEnum&>(control).GetMainSolid(), nullptr)
                           << "a wheel, not a text box: " << MenuNameOf(control);
                       opponents += BoundMemberId(control) == CSalvorin::Member_MenuConcurrents ? 1 : 0;
                   });
    EXPECT_EQ(wheels, 9u);
    EXPECT_EQ(opponents, 0u);
    CControlEnum* raceKind = FindChooser(*lobby, "NetRaceKind");
    ASSERT_NE(raceKind, nullptr);
    EXPECT_EQ(MenuNameOf(*raceKind), COrqNetGameRoom::RaceKindControl);
    EXPECT_EQ(BoundMemberId(*raceKind), CSalvorin::Member_MenuParcours);
    const u32 kind = MemberGet<u32>(game, CSalvorin::Member_MenuParcours);
    raceKind->Incr();
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_MenuParcours), (kind + 1) % raceKind->GetValueCount());
    {
        CMwNodRef<COrqNetGameRoom> room = new COrqNetGameRoom(&game);
        room->AddClient(game.GetMenuParticipant(0));
        room->AddClient(game.GetMenuParticipant(1));
        room->SetRaceKindLocked(true);
        EXPECT_TRUE(raceKind->IsReadOnly());
        EXPECT_FLOAT_EQ(raceKind->m_Color[0], 0.5f);
        room->SetRaceKindLocked(false);
        EXPECT_FALSE(raceKind->IsReadOnly());
        EXPECT_FLOAT_EQ(raceKind->m_Color[0], 1.f);
    }

    // The regatta name's edit line writes the game's member.
    auto* nameLine = static_cast<CGameMenuLabelized*>(FindControl(*lobby, "RegattaName"));
    ASSERT_TRUE(nameLine && nameLine->IsKindOf(CGameMenuLabelized::ClassId) &&
                nameLine->GetChildCount() == 2);
    ASSERT_TRUE(nameLine->GetChild(1)->IsKindOf(CControlEntry::ClassId));
    auto* name = static_cast<CControlEntry*>(nameLine->GetChild(1));
    name->SetText("Cowes Week");
    name->Commit();
    EXPECT_STREQ(MemberGet<CFastString>(game, CSalvorin::Member_RegattaName).GetText(), "Cowes Week");

    // The chat box, registered once its page showed.
    CControl* box = FindControl(*lobby, "Chat");
    ASSERT_TRUE(box && box->IsKindOf(COrqMenuChat::ClassId));
    auto* chat = static_cast<COrqMenuChat*>(box);
    EXPECT_EQ(game.GetMenuChat(), chat);
    CControl* history = FindControl(*lobby, COrqMenuChat::HistoryChildName);
    CControl* text = FindControl(*lobby, COrqMenuChat::TextChildName);
    ASSERT_TRUE(history && history->IsKindOf(CControlLabel::ClassId) && history->GetParent() == chat);
    ASSERT_TRUE(text && text->IsKindOf(CControlEntry::ClassId) && text->GetParent() == chat);
    auto* entry = static_cast<CControlEntry*>(text);
    EXPECT_EQ(entry->GetNod(), chat);
    EXPECT_FALSE(entry->GetValidateOnLostFocus()) << "leaving the line sends nothing";
    chat->DoAction();
    EXPECT_TRUE(entry->IsFocused());
    s_LobbyChatSent.clear();
    COrqChatDock::SetChatSender(&RecordLobbyChat);
    entry->SetText("Ready?");
    entry->Commit();
    COrqChatDock::SetChatSender(nullptr);
    ASSERT_EQ(s_LobbyChatSent.size(), 1u);
    EXPECT_EQ(s_LobbyChatSent[0], (std::pair<std::string, s32>{"Ready?", -1}));
    chat->AddLine("Ann", "hi");
    auto* label = static_cast<CControlLabel*>(history);
    // Networking is off here: the box's last line says so.
    const std::string shown =
        std::string("Ann : hi\n") + COrqLanguage::GetString(COrqLanguage::SlotNetworkOff);
    EXPECT_EQ(std::string(label->GetLabel().GetText()), shown);
    ASSERT_NE(label->GetTextTree(), nullptr);
    EXPECT_EQ(label->GetTextTree()->GetChildCount(), shown.size()) << "one glyph a character";
    EXPECT_EQ(Undrawn(label->GetFont(), "Ann : hi"), "");
    EXPECT_EQ(Undrawn(label->GetFont(), COrqLanguage::GetString(COrqLanguage::SlotNetworkOff)), "");

    for (const auto& [button, stack] :
         {std::pair{"Go", "Menu.Game.StartNetGame"}, std::pair{"NetLeave", "Menu.Game.Disconnect"}})
    {
        CControlButton* control = Button(*lobby, button);
        ASSERT_NE(control, nullptr) << button;
        EXPECT_STREQ(control->GetStackText().GetText(), stack);
        EXPECT_GT(control->GetMemberPath().GetCount(), 0u) << button;
    }
    // "Go": a backdrop "Texte_Fond" whose generic shader the player list
    // colours, under its text written by its font.
    {
        CControlButton* go = Button(*lobby, MenuGoName);
        ASSERT_NE(go, nullptr);
        CPlugTree* back = OrqMenuFindTree(go->GetTree(), "Texte_Fond");
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(back->GetShader() && back->GetShader()->IsKindOf(CPlugShaderGeneric::ClassId));
        auto* shader = static_cast<CPlugShaderGeneric*>(back->GetShader());
        EXPECT_TRUE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissive));
        const f32* emissive = shader->GetColor(SPlugColorBlock::EmissiveRGB);
        EXPECT_EQ((std::vector<f32>{emissive[0], emissive[1], emissive[2]}),
                  (std::vector<f32>{1.0f, 0.1f, 0.1f}))
            << "red until every player is ready";
        ASSERT_NE(back->GetVisual(), nullptr);
        EXPECT_TRUE(back->HasFlag(CPlugTree::Flag_IsPickable)) << "the backdrop takes the clicks";
        ASSERT_EQ(go->GetTree()->GetChildCount(), 2u);
        CPlugTree* text = go->GetTree()->GetChild(1);
        ASSERT_TRUE(text->GetVisual() && text->GetVisual()->IsKindOf(CPlugVisualQuads2D::ClassId));
        // Its text ("Start") is written in its solid: a button with a solid
        // keeps no label of its own.
        EXPECT_EQ(static_cast<CPlugVisualQuads2D*>(text->GetVisual())->GetQuadCount(), 5u);
        // The backdrop is wider than the text it lies under.
        GmBox backBox, textBox;
        ASSERT_TRUE(back->GetLocalBBox(true, backBox) && text->GetLocalBBox(true, textBox));
        EXPECT_GT(backBox.m_HalfSize.x, textBox.m_HalfSize.x);
        EXPECT_GT(backBox.m_HalfSize.y, textBox.m_HalfSize.y);
    }
    // The player list: eight entries and ready boxes bound to its rows.
    CControl* players = FindControl(*lobby, "PlayerList");
    ASSERT_TRUE(players && players->IsKindOf(COrqMenuPlayerList::ClassId));
    for (u32 row = 1; row <= 8; ++row)
    {
        CControl* info = FindControl(*lobby, ("Info" + std::to_string(row)).c_str());
        CControl* ready = FindControl(*lobby, ("Ready" + std::to_string(row)).c_str());
        ASSERT_TRUE(info && info->IsKindOf(COrqMenuPlayerInfos::ClassId) && info->GetParent() == players)
            << row;
        ASSERT_TRUE(ready && ready->IsKindOf(CControlCheck::ClassId)) << row;
        EXPECT_EQ(ready->GetNod(), players);
        EXPECT_EQ(BoundMemberId(*ready), COrqMenuPlayerList::MemberPlayer1Ready + row - 1);
        // An empty box stands out light over the panel and the sail behind;
        // a ticked one green.
        auto* box = static_cast<CControlCheck*>(ready);
        for (u32 shader = 0; shader < 4; ++shader)
            ASSERT_TRUE(box->GetShader(shader) &&
                        box->GetShader(shader)->IsKindOf(CPlugShaderGeneric::ClassId))
                << row << " " << shader;
        const f32* empty =
            static_cast<CPlugShaderGeneric*>(box->GetShader(0))->GetColor(SPlugColorBlock::EmissiveRGB);
        EXPECT_GT(empty[0] + empty[1] + empty[2], 2.f) << row;
        const f32* ticked =
            static_cast<CPlugShaderGeneric*>(box->GetShader(2))->GetColor(SPlugColorBlock::EmissiveRGB);
        EXPECT_GT(ticked[1], ticked[0] + 0.3f) << row;
    }
    Button(*lobby, "LobbyBack")->DoAction();
    EXPECT_EQ(menu->GetTopFrame(), network);

    ASSERT_NE(Button(*network, "JoinGame"), nullptr);
    Button(*network, "JoinGame")->DoAction();
    ASSERT_EQ(menu->GetTopFrame(), servers);
    CControl* title = FindControl(*servers, "ServerListTitle");
    ASSERT_TRUE(title && title->IsKindOf(CControlLabel::ClassId));
    EXPECT_NE(static_cast<CControlLabel*>(title)->GetTextTree(), nullptr);
    // The browser with every child the widget looks for, its commands
    // written with glyphs of their font.
    CControl* browser = FindControl(*servers, "ServerList");
    ASSERT_TRUE(browser && browser->IsKindOf(COrqMenuServerList::ClassId));
    std::vector<std::string> browserChildren = {"StatusLine",      "NbConnectedPlayers", "Refresh",
                                                "Connect",         "ScrollServersUp",    "ScrollServersDown",
                                                "ScrollPlayersUp", "ScrollPlayersDown"};
    for (u32 row = 1; row <= 8; ++row)
        for (const char* prefix :
             {"SelectServer", "ButtonServer", "ServerPing", "ServerPlayers", "ServerRegatta", "InfoPlayer"})
            browserChildren.push_back(prefix + std::to_string(row));
    for (u32 row = 0; row < 25; ++row)
    {
        browserChildren.push_back("Player" + std::to_string(row + 1));
        browserChildren.push_back((row < 10 ? "ButtonClient0" : "ButtonClient") + std::to_string(row));
    }
    for (const std::string& child : browserChildren)
    {
        CControl* control = FindControl(*servers, child.c_str());
        ASSERT_NE(control, nullptr) << child;
        EXPECT_EQ(control->GetParent(), browser) << child;
    }
    EXPECT_TRUE(FindControl(*servers, "InfoPlayer1")->IsKindOf(COrqMenuPlayerInfos::ClassId));
    EXPECT_NE(OrqMenuFindTree(FindControl(*servers, "ButtonServer1")->GetTree(), "selected"), nullptr);
    // The rows' bands select their rows.
    for (const char* band : {"ButtonServer1", "ButtonClient00"})
    {
        CControlButton* button = Button(*servers, band);
        ASSERT_NE(button, nullptr) << band;
        EXPECT_EQ(button->GetNod(), browser) << band;
        EXPECT_GT(button->GetMemberPath().GetCount(), 0u) << band;
    }
    // The column headings, on the page beside the widget (which hides its
    // own children when it shows), written in their font.
    std::vector<std::string> headings;
    for (u32 i = 0; i < servers->GetChildCount(); ++i)
    {
        CControl* child = servers->GetChild(i);
        if (child->IsKindOf(CControlLabel::ClassId) && MenuNameOf(*child).rfind("ServerListHeading", 0) == 0)
        {
            auto* heading = static_cast<CControlLabel*>(child);
            headings.push_back(heading->GetLabel().GetText());
            EXPECT_EQ(Undrawn(heading->GetFont(), heading->GetLabel().GetText()), "");
        }
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Game", "Ping", "Players", "Site", "People"}));
    for (const char* command : {"Refresh", "Connect"})
    {
        CControlButton* button = Button(*servers, command);
        ASSERT_NE(button, nullptr) << command;
        EXPECT_EQ(button->GetNod(), browser);
        EXPECT_STREQ(button->GetLabel().GetText(), command);
        EXPECT_EQ(Undrawn(button->GetFont(), command), "");
    }
    Button(*servers, "ServerListBack")->DoAction();
    EXPECT_EQ(menu->GetTopFrame(), network);
    for (const char* line : {"Warning : Control's stack is empty", "Ref error", "Wrong entry's stack."})
        EXPECT_EQ(log.Text().find(line), std::string::npos) << line << "\n" << log.Text();
    game.SetMenuChat(nullptr);
    game.ReleaseMenus();
}

// The race page's carousel brings the chosen site to the front each time the
// page shows. The menus see the carousel in perspective from the depth 0:
// every item, the front one first, stands at a depth in front of that eye
// (an item at depth 0 is not drawn), the front one nearest, with its label
// built and shown.
TEST_F(MenusDataTest, SiteCarouselDrawsTheChosenSiteInFront)
{
    CSalvorin& game = MenuGame();
    game.ShowMenus();
    CGameMenu* main = game.GetMainMenu();
    ASSERT_NE(main, nullptr);
    CGameMenuFrame* race = main->FindFrame("Race");
    ASSERT_NE(race, nullptr);
    CControlEnum* line = FindChooser(*race, "SiteChoice");
    ASSERT_NE(line, nullptr);
    CGameMenuFrame* sites = main->FindFrame("Sites");
    ASSERT_NE(sites, nullptr);
    for (const u32 chosen : {2u, 4u, 0u})
    {
        SCOPED_TRACE(chosen);
        race->Show();
        line->RefreshValue();
        while (line->GetEnumIndex() != chosen)
            line->Incr();
        ASSERT_EQ(game.GetSiteIndex(), chosen);
        sites->Show();
        auto* carousel = static_cast<COrqMenuList3d*>(FindControl(*sites, "Site"));
        ASSERT_TRUE(carousel && carousel->IsKindOf(COrqMenuList3d::ClassId));
        ASSERT_EQ(carousel->GetCurrentElem(), chosen);
        CControl* front = carousel->GetChild(chosen);
        ASSERT_TRUE(front->IsKindOf(CControlLabel::ClassId));
        static const char* const siteTexts[] = {"Cowes", "Auckland", "La Trinit\xe9", "S.Francisco",
                                                "Porto Cervo"};
        EXPECT_STREQ(static_cast<CControlLabel*>(front)->GetLabel().GetText(), siteTexts[chosen]);
        ASSERT_NE(front->GetTree(), nullptr);
        EXPECT_TRUE(front->IsVisible());
        // Depths seen from the eye of the menus' 3D scene.
        GmIso4 fromEye = GmIso4Identity;
        if (const GmIso4* eye = carousel->GetEye())
            fromEye.SetInverse(*eye);
        const auto depth = [&](CControl& item)
        {
            GmIso4 seen;
            seen.SetProduct(*item.GetLocation(), fromEye);
            return seen.m_Trans.z;
        };
        ASSERT_NE(front->GetLocation(), nullptr);
        const f32 nearest = depth(*front);
        EXPECT_GE(nearest, 0.5f * carousel->m_Radius) << "the front item in front of the eye";
        for (u32 i = 0; i < carousel->GetItemCount(); ++i)
        {
            if (i != chosen)
            {
                EXPECT_GT(depth(*carousel->GetChild(i)), nearest) << i;
            }
        }
        main->Back();
        main->Back();
    }
    game.ReleaseMenus();
}
