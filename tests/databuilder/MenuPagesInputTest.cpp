// The race page and the keys page of the built menus driven as a player
// drives them: the game's viewport draws every frame on the recording
// backend (so that the cursor's picking runs as on screen), the keys come
// through the game's input port from a scripted keyboard, the clicks from a
// scripted mouse pointed at a control, and the characters a player types
// from the game's keyboard node. The keys walk onto the race page's wheels
// and the wheel they reach shows it; a wheel's arrows take a click whatever
// boat the preview beside them shows; the site's miniature is captioned with
// the site's name; the name typed on the page stays when Escape leaves it,
// an empty one leaves the name before, the line never types from its
// placeholder, and the name kept is the one shown and the network
// session's at the next start, also for two copies sharing the settings
// file; a click anywhere on a key line starts the capture of its key, which
// a short tap gives.
#include "BuiltWindowGame.h"
#include "MenuFind.h"
#include "foundation/LogCapture.h"

#include "InputEngine/Source/InputKeyTable.h"
#include "audio/PlugSound.h"
#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "control/ControlEngine.h"
#include "control/ControlEntry.h"
#include "control/ControlLabel.h"
#include "control/ControlSlider.h"
#include "control/ControlTab.h"
#include "control/GameMenuLabelized.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "geometry/GmBox.h"
#include "net/NetClientInfo.h"
#include "platform/Registry.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqMenuEnum.h"
#include "regatta/OrqMenuKeyBinding.h"
#include "regatta/OrqMenuShow.h"
#include "regatta/OrqMenuUtil.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/net/OrqNetClient.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "system/SystemKeyboard.h"
#include "system/SystemWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The mouse's left button: the first button of the scripted mouse; its x
// motion.
constexpr u32 MenuPagesMouseLeft = 12;
constexpr u32 MenuPagesMouseX = 0;
// A pointer's move of about 10 pixels across a 1024-pixel-wide window, in
// the menus' field (-1 to 1).
constexpr f32 MenuPagesTenPixels = 0.02f;

// The line of the page that has the focus, or none.
CControl* MenuPagesFocusedLine(CControlContainer& page)
{
    for (u32 i = 0; i < page.GetChildCount(); ++i)
        if (CControl* child = page.GetChild(i); child != nullptr && child->IsFocused())
            return child;
    return nullptr;
}

// The chooser of a choice line of the page.
COrqMenuEnum* MenuPagesWheel(CGameMenuFrame* page, const char* line)
{
    auto* found = MenuFindOf<CGameMenuLabelized>(page, line);
    CControl* chooser = found != nullptr && found->GetChildCount() == 2 ? found->GetChild(1) : nullptr;
    return chooser != nullptr && chooser->IsKindOf(COrqMenuEnum::ClassId)
               ? static_cast<COrqMenuEnum*>(chooser)
               : nullptr;
}

// The colour of the value a wheel shows on its front face (red, green,
// blue); {-1, -1, -1} when it shows none.
struct SMenuPagesRgb
{
    f32 r = -1.f, g = -1.f, b = -1.f;
};
SMenuPagesRgb MenuPagesFrontRgb(COrqMenuEnum& wheel)
{
    const u32 position = wheel.GetWheelPosition();
    if (position >= wheel.GetFaceCount())
        return {};
    char name[24];
    std::snprintf(name, sizeof(name), "EnumTree%u", position + 1);
    CPlugTree* text = OrqMenuFindTree(wheel.GetFace(position)->GetParent(), name);
    CPlugVisual* visual = text != nullptr ? text->GetVisual() : nullptr;
    if (visual == nullptr || !visual->IsKindOf(CPlugVisualQuads2D::ClassId))
        return {};
    const auto* quads = static_cast<CPlugVisualQuads2D*>(visual);
    if (quads->GetQuadCount() == 0)
        return {};
    const f32* c = quads->GetVertex2D(0).m_Color;
    return {c[0], c[1], c[2]};
}

bool MenuPagesIsYellow(const SMenuPagesRgb& c)
{
    return c.r > 0.8f && c.g > 0.6f && c.b < 0.5f;
}

bool MenuPagesIsWhite(const SMenuPagesRgb& c)
{
    return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f;
}

// The box of a tree where the menus draw it: the tree's place in its
// control's solid, moved by the control's place on the page.
GmBox MenuPagesPlacedBox(CPlugTree& tree, CControl& control)
{
    tree.UpdateBBox(true);
    GmIso4 global;
    tree.GetGlobalLocation(global, false);
    GmBox box;
    box.SetTransformed(tree.GetBBox(), global);
    if (const GmIso4* at = control.GetLocation())
        box.m_Center += at->m_Trans;
    return box;
}

// Whether two boxes of the menus overlap as the player sees them (x and y).
bool MenuPagesOverlap(const GmBox& a, const GmBox& b)
{
    return std::fabs(a.m_Center.x - b.m_Center.x) < a.m_HalfSize.x + b.m_HalfSize.x &&
           std::fabs(a.m_Center.y - b.m_Center.y) < a.m_HalfSize.y + b.m_HalfSize.y;
}

std::string MenuPagesText(const CFastString& text)
{
    return text.GetText() != nullptr ? text.GetText() : "";
}

u32 MenuPagesSetNatural(CSalvorin& game, u32 memberId, u32 value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    return game.ParamSet(&path, &value);
}
} // namespace

class MenuPagesInputTest : public CBuiltWindowGameFixture
{
protected:
    // The game on its window and device, its settings read from the data
    // folder (the keyboard's default keys bound), the mouse attached, the
    // keyboard node the menus type from, its menus shown.
    void MakeGame()
    {
        MakeWindowGame();
        if (HasFatalFailure())
            return;
        AttachMouse();
        m_Game->SetInputDevice(m_Keyboard.Get());
        m_Game->SetupSearchFolders(m_Engine.Get());
        m_Game->LoadConfig();
        m_Game->ShowMenus();
        m_Game->AttachPicker();
        ASSERT_NE(m_Game->GetMainMenu(), nullptr);
    }

    // A main-page button pressed: the page it opens.
    CGameMenuFrame* Open(const char* button)
    {
        CGameMenu* menu = Game().GetMainMenu();
        if (CControlButton* open = MenuFindOf<CControlButton>(menu->GetMainFrame(), button))
            open->DoAction();
        Frame(RaceFrameMs);
        return menu->GetTopFrame();
    }

    // Characters typed on the keyboard node for one frame.
    void Type(const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c)
            m_Keyboard->GetEvents().Add(SSystemKeyEvent{-1, static_cast<u8>(*c), 0});
        Frame(RaceFrameMs);
        m_Keyboard->GetEvents().Clear();
        m_Keyboard->Reset();
    }

    // Return tapped as the player's window gives it: down and up between two
    // frames on the window's keyboard, which the keyboard node the entries
    // read takes once a frame; the input port sees the tap too.
    void TapReturn()
    {
        constexpr u32 VkReturn = 0x0D;
        constexpr u32 ReturnKey = 0x1C;
        m_KeyWindow->SetSourceKeyboard(m_WindowKeyboard.Get());
        m_Keyboard->SetSourceWindow(m_KeyWindow.Get());
        SystemKeyboardOnKeyDown(m_WindowKeyboard.Get(), VkReturn, ReturnKey << 16);
        SystemKeyboardOnKeyUp(m_WindowKeyboard.Get(), VkReturn, ReturnKey << 16);
        m_Script.Key(ReturnKey, true);
        m_Script.Key(ReturnKey, false);
        for (u32 i = 0; i < 2; ++i)
        {
            m_Keyboard->Update();
            Frame(RaceFrameMs);
        }
        m_Keyboard->SetSourceWindow(nullptr);
    }

    // The cursor over a point of the menus' field, a few frames for the
    // picking.
    void PointAt(const GmVec3& field)
    {
        m_Mouse->m_CoordX = 0.5f * (1.f - field.x);
        m_Mouse->m_CoordY = 0.5f * (1.f + field.y);
        for (u32 i = 0; i < 3; ++i)
            Frame(RaceFrameMs);
    }

    // A left click through the input port, then a few frames.
    void Click()
    {
        m_Script.Send(CPlatformInputScript::MouseSlot, MenuPagesMouseLeft, 0x80);
        Frame(RaceFrameMs);
        m_Script.Send(CPlatformInputScript::MouseSlot, MenuPagesMouseLeft, 0);
        for (u32 i = 0; i < 3; ++i)
            Frame(RaceFrameMs);
    }

    // The cursor moved onto a point and the left button pressed and
    // released within the same frame (a quick click, or a slow frame), then
    // a few frames.
    void MoveAndClick(const GmVec3& field)
    {
        m_Mouse->m_CoordX = 0.5f * (1.f - field.x);
        m_Mouse->m_CoordY = 0.5f * (1.f + field.y);
        m_Script.Send(CPlatformInputScript::MouseSlot, MenuPagesMouseLeft, 0x80);
        m_Script.Send(CPlatformInputScript::MouseSlot, MenuPagesMouseLeft, 0);
        for (u32 i = 0; i < 3; ++i)
            Frame(RaceFrameMs);
    }

    // The pointer moved by dx along the field's x within the frame to come,
    // as the window's mouse moves it: a motion sample of the pointer's
    // device comes with it.
    void MoveBy(f32 dx)
    {
        m_Mouse->m_CoordX -= 0.5f * dx;
        m_Script.Send(CPlatformInputScript::MouseSlot, MenuPagesMouseX,
                      dx < 0.f ? 10u : static_cast<u32>(-10));
    }

    // The options page's sound tab opened by a click on its header: the
    // volume line's slider.
    CControlSlider* OpenVolumeSlider()
    {
        CGameMenuFrame* options = Open("Options");
        auto* tab = MenuFindOf<CControlTab>(options, "OptionsTabs");
        if (tab == nullptr || tab->GetHeaderCount() < 2)
            return nullptr;
        PointAt(FieldCentre(*tab->GetHeader(1)));
        Click();
        auto* line = MenuFindOf<CGameMenuLabelized>(tab->GetOpenPage(), "Volume");
        CControl* chooser = line != nullptr && line->GetChildCount() == 2 ? line->GetChild(1) : nullptr;
        return chooser != nullptr && chooser->IsKindOf(CControlSlider::ClassId)
                   ? static_cast<CControlSlider*>(chooser)
                   : nullptr;
    }

    static GmVec3 FieldCentre(CControl& control)
    {
        GmBox box;
        control.GetWorldBox(box);
        return box.m_Center;
    }

    // Backspace pressed that many times on the keyboard node, in one frame.
    void Erase(u32 count)
    {
        for (u32 i = 0; i < count; ++i)
            m_Keyboard->GetEvents().Add(SSystemKeyEvent{CControlEditString::Key_Backspace, 0, 0});
        Frame(RaceFrameMs);
        m_Keyboard->GetEvents().Clear();
        m_Keyboard->Reset();
    }

    // The name line of the race page, and the text it holds.
    static CControlEntry* NameLine(CGameMenuFrame* race)
    {
        return MenuFindOf<CControlEntry>(race, "EntryName1");
    }
    static std::string NameShown(CGameMenuFrame* race)
    {
        CControlEntry* line = NameLine(race);
        return line != nullptr ? MenuPagesText(line->GetEdit().GetText()) : "(no name line)";
    }
    // The name on the race page clicked, erased when asked, the text typed
    // after what is left, then Return.
    void TypeName(CGameMenuFrame* race, bool erase, const char* text)
    {
        CControlEntry* line = NameLine(race);
        ASSERT_NE(line, nullptr);
        PointAt(FieldCentre(*line));
        Click();
        ASSERT_TRUE(line->IsFocused()) << "the click puts the cursor in the name";
        if (erase)
            Erase(line->GetEdit().GetLength() + 1);
        if (text[0] != '\0')
            Type(text);
        TapReturn();
    }

    // "Quit" on the main page (the game writes its settings file), then the
    // game started again on the same data folder, its menus shown.
    void QuitAndStartAgain()
    {
        CGameMenu* menu = Game().GetMainMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->GetTopFrame(), menu->GetMainFrame());
        auto* quit = MenuFindOf<CControlButton>(menu->GetMainFrame(), "Quit");
        ASSERT_NE(quit, nullptr);
        quit->DoAction();
        DropWindowGame();
        MakeGame();
    }

    // "Network" ticked on the network page (this machine a guest, nothing
    // hosted), then back to the main page.
    void SwitchNetworkOn()
    {
        CGameMenu* menu = Game().GetMainMenu();
        MenuFindOf<CControlButton>(menu->GetMainFrame(), "Network")->DoAction();
        CGameMenuFrame* network = menu->GetTopFrame();
        ASSERT_EQ(network, menu->FindFrame("NetworkGame"));
        auto* line = MenuFindOf<CGameMenuLabelized>(network, "NetworkOn");
        ASSERT_TRUE(line != nullptr && line->GetChildCount() == 2);
        PointAt(FieldCentre(*line->GetChild(1)));
        Click();
        ASSERT_NE(Game().GetClient(), nullptr) << "networking on";
        Key("ESCAPE");
        ASSERT_EQ(menu->GetTopFrame(), menu->GetMainFrame());
    }
    // The name of this machine's network session: the player's name, "_"
    // and a number.
    std::string SessionName()
    {
        COrqNetClient* client = Game().GetClient();
        return client != nullptr ? MenuPagesText(client->GetClientInfo().m_UserName) : "(networking off)";
    }

    CMwNodRef<CSystemKeyboard> m_Keyboard{new CSystemKeyboard};
    CMwNodRef<CSystemWindow> m_KeyWindow{new CSystemWindow};
    CMwNodRef<CSystemKeyboard> m_WindowKeyboard{new CSystemKeyboard};
};

// Down walks the race page's lines one by one; the wheel line it reaches
// shows its value in the focus colour while the others stay white, and
// turns white again when Down goes on; Left and Right step the line that
// shows it.
TEST_F(MenuPagesInputTest, TheWheelTheKeysReachShowsTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CGameMenuFrame* race = Open("SingleRace");
    ASSERT_EQ(race, Game().GetMainMenu()->FindFrame("Race"));
    COrqMenuEnum* laps = MenuPagesWheel(race, "Laps");
    COrqMenuEnum* length = MenuPagesWheel(race, "CourseLength");
    ASSERT_TRUE(laps != nullptr && length != nullptr);
    EXPECT_TRUE(MenuPagesIsWhite(MenuPagesFrontRgb(*laps)));

    CControl* line = nullptr;
    for (u32 i = 0; i < 12 && (line == nullptr || MenuNameOf(*line) != "Laps"); ++i)
    {
        Key("DOWN");
        line = MenuPagesFocusedLine(*race);
    }
    ASSERT_TRUE(line != nullptr && MenuNameOf(*line) == "Laps") << "Down reaches the laps line";
    const SMenuPagesRgb focused = MenuPagesFrontRgb(*laps);
    EXPECT_TRUE(MenuPagesIsYellow(focused)) << focused.r << " " << focused.g << " " << focused.b;
    EXPECT_TRUE(MenuPagesIsWhite(MenuPagesFrontRgb(*length))) << "the other wheels stay white";

    const u32 before = Game().GetRaceDesc()->m_Laps;
    Key("RIGHT");
    EXPECT_NE(Game().GetRaceDesc()->m_Laps, before) << "the focused wheel steps";

    Key("DOWN");
    EXPECT_EQ(MenuNameOf(*MenuPagesFocusedLine(*race)), "StartDelay");
    EXPECT_TRUE(MenuPagesIsWhite(MenuPagesFrontRgb(*laps))) << "white again once the focus goes";
    EXPECT_TRUE(MenuPagesIsYellow(MenuPagesFrontRgb(*MenuPagesWheel(race, "StartDelay"))));
}

// The boat preview beside the wheels stands clear of their arrows and
// values whichever class's boat it shows (the Melges 24's rig is the
// tallest): nothing of it lies over an arrow (a click there would open the
// boat page instead of stepping the wheel); and a click on the laps wheel's
// down arrow steps the laps down and stays on the page.
TEST_F(MenuPagesInputTest, TheBoatPreviewLeavesTheWheelsArrowsFree)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CSalvorin& game = Game();
    CGameMenuFrame* race = Open("SingleRace");
    ASSERT_EQ(race, game.GetMainMenu()->FindFrame("Race"));
    auto* preview = MenuFindOf<COrqMenuShow>(race, "BoatPreview");
    ASSERT_TRUE(preview != nullptr && preview->GetButtonShow() != nullptr);
    const char* const wheels[] = {"BoatType",   "RaceKind", "Opponents", "CourseLength", "Laps",
                                  "StartDelay", "Level",    "Weather",   "WindForce",    "SiteChoice"};
    for (u32 boatClass = 0; boatClass < CSalvorin::BoatClassCount; ++boatClass)
    {
        SCOPED_TRACE(boatClass);
        ASSERT_EQ(MenuPagesSetNatural(game, CSalvorin::Member_MenuSelectedBoatType, boatClass), 0u);
        for (u32 i = 0; i < 3; ++i)
            Frame(RaceFrameMs);
        ASSERT_EQ(preview->GetShownClass(), boatClass);
        GmBox boat;
        preview->GetButtonShow()->GetWorldBox(boat);
        ASSERT_GT(boat.m_HalfSize.x, 0.05f) << "the boat shown";
        for (const char* name : wheels)
        {
            COrqMenuEnum* wheel = MenuPagesWheel(race, name);
            ASSERT_TRUE(wheel != nullptr && wheel->GetDecrTree() != nullptr &&
                        wheel->GetIncrTree() != nullptr);
            for (CPlugTree* arrow : {wheel->GetDecrTree(), wheel->GetIncrTree()})
                EXPECT_FALSE(MenuPagesOverlap(boat, MenuPagesPlacedBox(*arrow, *wheel)))
                    << name << "'s arrow under the boat";
        }
    }
    COrqMenuEnum* laps = MenuPagesWheel(race, "Laps");
    const u32 count = laps->GetValueCount();
    const u32 before = laps->GetEnumIndex();
    PointAt(MenuPagesPlacedBox(*laps->GetIncrTree(), *laps).m_Center);
    Click();
    ASSERT_EQ(game.GetMainMenu()->GetTopFrame(), race) << "the click opened another page";
    EXPECT_EQ(laps->GetEnumIndex(), (before + count - 1) % count) << "the laps stepped down";
}

// The site's miniature is captioned with the site's name as the site wheel
// writes it, not with the name of its folder.
TEST_F(MenuPagesInputTest, TheSiteMiniatureIsCaptionedWithTheSitesName)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CSalvorin& game = Game();
    CGameMenuFrame* race = Open("SingleRace");
    ASSERT_EQ(race, game.GetMainMenu()->FindFrame("Race"));
    auto* mini = MenuFindOf<COrqMenuShow>(race, "SitePreview");
    ASSERT_TRUE(mini != nullptr && mini->GetLabelShow() != nullptr);
    const struct
    {
        u32 m_Site;
        const char* m_Caption;
    } sites[] = {{2, "La Trinit\xE9"}, {4, "Porto Cervo"}, {0, "Cowes"}};
    for (const auto& site : sites)
    {
        game.GetConfig()->m_SiteUnlocked[site.m_Site] = 1;
        ASSERT_EQ(MenuPagesSetNatural(game, CSalvorin::Member_MenuPlanDeau, site.m_Site), 0u);
        Frame(RaceFrameMs);
        EXPECT_EQ(mini->GetShownSite(), site.m_Site);
        EXPECT_EQ(MenuPagesText(mini->GetLabelShow()->GetLabel()), site.m_Caption);
        EXPECT_EQ(MenuPagesText(MenuPagesWheel(race, "SiteChoice")->GetLabel()), site.m_Caption)
            << "as the wheel says";
    }
}

// The player clicks the name on the race page, types a few letters and
// leaves the page with Escape: the name typed is the player's, shown again
// when the page comes back.
TEST_F(MenuPagesInputTest, EscapeKeepsTheNameTypedOnTheRacePage)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CSalvorin& game = Game();
    CGameMenuFrame* race = Open("SingleRace");
    ASSERT_EQ(race, game.GetMainMenu()->FindFrame("Race"));
    auto* name = MenuFindOf<CControlEntry>(race, "EntryName1");
    ASSERT_NE(name, nullptr);
    const std::string before = MenuPagesText(game.GetRaceParticipant(0)->m_Name);
    ASSERT_FALSE(before.empty());
    PointAt(FieldCentre(*name));
    Click();
    ASSERT_TRUE(name->IsFocused()) << "the click puts the cursor in the name";
    Type("Ann");
    Key("ESCAPE");
    ASSERT_EQ(game.GetMainMenu()->GetTopFrame(), game.GetMainMenu()->GetMainFrame())
        << "Escape left the page";
    EXPECT_FALSE(name->IsFocused());
    EXPECT_EQ(MenuPagesText(game.GetRaceParticipant(0)->m_Name), before + "Ann");

    race = Open("SingleRace");
    Frame(RaceFrameMs);
    EXPECT_EQ(MenuPagesText(name->GetEdit().GetText()), before + "Ann") << "shown again";
}

// The player clicks the name on the race page, erases it (or leaves only
// blanks), presses Return, leaves the page with Escape and quits: an empty
// name is no name, so the name before stays, on the page and at the next
// start.
TEST_F(MenuPagesInputTest, AnEmptyNameLeavesTheNameBeforeItAlsoAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    for (const char* blanks : {"", "   "})
    {
        SCOPED_TRACE(std::string("typed \"") + blanks + "\"");
        CGameMenuFrame* race = Open("SingleRace");
        ASSERT_EQ(race, Game().GetMainMenu()->FindFrame("Race"));
        const std::string before = MenuPagesText(Game().GetRaceParticipant(0)->m_Name);
        ASSERT_FALSE(before.empty());
        ASSERT_NO_FATAL_FAILURE(TypeName(race, true, blanks));
        EXPECT_EQ(MenuPagesText(Game().GetRaceParticipant(0)->m_Name), before);
        Frame(RaceFrameMs);
        EXPECT_EQ(NameShown(race), before) << "shown again";
        Key("ESCAPE");
        ASSERT_NO_FATAL_FAILURE(QuitAndStartAgain());
        race = Open("SingleRace");
        Frame(RaceFrameMs);
        EXPECT_EQ(MenuPagesText(Game().GetRaceParticipant(0)->m_Name), before) << "at the next start";
        EXPECT_EQ(NameShown(race), before) << "at the next start";
        Key("ESCAPE");
    }
}

// A settings file that holds an empty name for the player (an older game
// kept an erased name): at the next start the line shows the player's name,
// never its placeholder "Empty entry", and what the player types there
// starts from the text shown.
TEST_F(MenuPagesInputTest, TypingOnTheNameNeverStartsFromThePlaceholder)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CSalvorin& first = Game();
    first.GetProfileRecord()->m_Name = "";
    for (u32 list = 0; list < CSalvorin::SavedListCount; ++list)
        first.GetSavedListLead(list)->m_Name = "";
    ASSERT_NO_FATAL_FAILURE(QuitAndStartAgain());

    CGameMenuFrame* race = Open("SingleRace");
    Frame(RaceFrameMs);
    const std::string shown = NameShown(race);
    EXPECT_EQ(shown.find("Empty entry"), std::string::npos) << shown;
    EXPECT_EQ(shown, MenuPagesText(Game().GetRaceParticipant(0)->m_Name)) << "the line shows the name";
    ASSERT_NO_FATAL_FAILURE(TypeName(race, false, "Kip"));
    EXPECT_EQ(MenuPagesText(Game().GetRaceParticipant(0)->m_Name), shown + "Kip");
    Frame(RaceFrameMs);
    EXPECT_EQ(NameShown(race), shown + "Kip");
}

// A copy that has been a guest (networking still on: the race page then
// names the network player) gets a few letters typed after its name on the
// race page; the player leaves the page and quits with networking on. At
// the next start the page shows the name typed, and the network session
// takes it; a name typed later with networking off is the one the session
// after the next start takes too.
TEST_F(MenuPagesInputTest, TheNameTypedAsAGuestIsTheOneShownAndUsedAtTheNextStart)
{
    CNetPagesLoopback loopback;
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    ASSERT_NO_FATAL_FAILURE(SwitchNetworkOn());
    CGameMenuFrame* race = Open("SingleRace");
    const std::string typed = NameShown(race) + "Kip";
    ASSERT_NO_FATAL_FAILURE(TypeName(race, false, "Kip"));
    EXPECT_EQ(NameShown(race), typed);
    Key("ESCAPE");
    ASSERT_NO_FATAL_FAILURE(QuitAndStartAgain());

    race = Open("SingleRace");
    Frame(RaceFrameMs);
    EXPECT_EQ(NameShown(race), typed) << "the name typed, at the next start";
    Key("ESCAPE");
    ASSERT_NO_FATAL_FAILURE(SwitchNetworkOn());
    EXPECT_EQ(SessionName().rfind(typed + "_", 0), 0u) << SessionName();
    EXPECT_EQ(MenuPagesText(Game().GetMenuParticipant(0)->m_Name), typed) << "the lobby's name";
    Game().SetNetworkEnabled(false);

    race = Open("SingleRace");
    ASSERT_NO_FATAL_FAILURE(TypeName(race, true, "Kip"));
    Key("ESCAPE");
    ASSERT_NO_FATAL_FAILURE(QuitAndStartAgain());
    race = Open("SingleRace");
    Frame(RaceFrameMs);
    EXPECT_EQ(NameShown(race), "Kip");
    Key("ESCAPE");
    ASSERT_NO_FATAL_FAILURE(SwitchNetworkOn());
    EXPECT_EQ(SessionName().rfind("Kip_", 0), 0u) << SessionName();
    EXPECT_EQ(MenuPagesText(Game().GetMenuParticipant(0)->m_Name), "Kip") << "the lobby's name";
    Game().SetNetworkEnabled(false);
}

// Two copies of the game on one machine, each with its own configuration
// folder, share the settings file of the data folder: the copy that quits
// last writes it. Copy A's player names it "Ann" and quits; copy B, started
// after, names its player "Kip" and quits last. At their next starts each
// copy shows the name its own player typed and names its network session
// after it.
TEST_F(MenuPagesInputTest, TwoCopiesSharingTheSettingsFileKeepTheirOwnNames)
{
    CNetPagesLoopback loopback;
    const std::string folders[2] = {m_Root.Native() + "/CopyA", m_Root.Native() + "/CopyB"};
    const char* const names[2] = {"Ann", "Kip"};
    struct SFolderBack
    {
        std::string m_Folder;
        ~SFolderBack() { SetPlatformConfigFolder(m_Folder); }
    } back{m_ConfigFolder.Path()};
    for (u32 copy = 0; copy < 2; ++copy)
    {
        SetPlatformConfigFolder(folders[copy]);
        if (copy == 0)
            ASSERT_NO_FATAL_FAILURE(MakeGame());
        else
            ASSERT_NO_FATAL_FAILURE(QuitAndStartAgain());
        CGameMenuFrame* race = Open("SingleRace");
        ASSERT_NO_FATAL_FAILURE(TypeName(race, true, names[copy]));
        Key("ESCAPE");
    }
    for (u32 copy = 0; copy < 2; ++copy)
    {
        SCOPED_TRACE(names[copy]);
        SetPlatformConfigFolder(folders[copy]);
        ASSERT_NO_FATAL_FAILURE(QuitAndStartAgain());
        CGameMenuFrame* race = Open("SingleRace");
        Frame(RaceFrameMs);
        EXPECT_EQ(NameShown(race), names[copy]);
        Key("ESCAPE");
        ASSERT_NO_FATAL_FAILURE(SwitchNetworkOn());
        EXPECT_EQ(SessionName().rfind(std::string(names[copy]) + "_", 0), 0u) << SessionName();
        Game().SetNetworkEnabled(false);
    }
}

// On the keys page a click on an action's name starts the capture of its
// key as a click on its key does; a tap (down and up within one frame)
// gives the new key.
TEST_F(MenuPagesInputTest, AClickOnAnActionsNameStartsItsBindingAndATapGivesTheKey)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CSalvorin& game = Game();
    CGameMenu* menu = game.GetMainMenu();
    MenuFindOf<CControlButton>(menu->GetMainFrame(), "Options")->DoAction();
    MenuFindOf<CControlButton>(menu->GetTopFrame(), "Keys")->DoAction();
    CGameMenuFrame* keys = menu->GetTopFrame();
    ASSERT_EQ(keys, menu->FindFrame("Keys1"));
    Frame(RaceFrameMs);

    const struct
    {
        const char* m_Line;
        const char* m_Tapped;
        const char* m_Shown;
    } lines[] = {{"P1SailChange1", "K", "K"}, {"P1CameraOrbitRight", "J", "J"}, {"P1SailBorder", "H", "H"}};
    for (const auto& line : lines)
    {
        SCOPED_TRACE(line.m_Line);
        auto* found = MenuFindOf<CGameMenuLabelized>(keys, line.m_Line);
        ASSERT_TRUE(found != nullptr && found->GetChildCount() == 2);
        auto* key = static_cast<COrqMenuKeyBinding*>(found->GetChild(1));
        ASSERT_TRUE(key->IsKindOf(COrqMenuKeyBinding::ClassId));
        PointAt(FieldCentre(*found->GetChild(0)));
        EXPECT_TRUE(key->IsFocused()) << "the cursor over the name reaches the key";
        Click();
        ASSERT_TRUE(game.GetBindingCaptureCommand()->IsInstalled()) << "the capture started";
        EXPECT_EQ(MenuPagesText(key->GetLabel()), "???");
        Frame(150);
        for (u32 i = 0; i < InputKeyCount; ++i)
            if (std::strcmp(GetInputKeyTable()[i].m_Name, line.m_Tapped) == 0)
            {
                m_Script.Key(GetInputKeyTable()[i].m_Code, true);
                m_Script.Key(GetInputKeyTable()[i].m_Code, false);
            }
        Frame(RaceFrameMs);
        Frame(RaceFrameMs);
        EXPECT_FALSE(game.GetBindingCaptureCommand()->IsInstalled());
        EXPECT_EQ(MenuPagesText(key->GetLabel()), line.m_Shown);
        PointAt(GmVec3{0.f, -0.95f, 0.f});
    }
}

// The cursor rests on a line and the keys move the focus to another: a click
// without moving the cursor acts at once on the line under it (the main
// page's "Single race" opens its page; on the keys page, after a key was
// bound, "Default keys" gives the default keys back), never on the line the
// keys reached, and never later.
TEST_F(MenuPagesInputTest, AClickActsAtOnceOnTheLineUnderTheCursor)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CSalvorin& game = Game();
    CGameMenu* menu = game.GetMainMenu();
    CGameMenuFrame* main = menu->GetMainFrame();
    auto* race = MenuFindOf<CControlButton>(main, "SingleRace");
    auto* championship = MenuFindOf<CControlButton>(main, "Championship");
    ASSERT_TRUE(race != nullptr && championship != nullptr);
    PointAt(FieldCentre(*race));
    ASSERT_TRUE(race->IsFocused()) << "the cursor rests on the line";
    Key("UP");
    ASSERT_TRUE(championship->IsFocused() && !race->IsFocused()) << "Up moved the focus";
    Click();
    EXPECT_EQ(menu->GetTopFrame(), menu->FindFrame("Race"))
        << "the click opened the page of the line under it";

    menu->Back();
    Frame(RaceFrameMs);
    MenuFindOf<CControlButton>(menu->GetMainFrame(), "Options")->DoAction();
    MenuFindOf<CControlButton>(menu->GetTopFrame(), "Keys")->DoAction();
    CGameMenuFrame* keys = menu->GetTopFrame();
    ASSERT_EQ(keys, menu->FindFrame("Keys1"));
    Frame(RaceFrameMs);
    auto* line = MenuFindOf<CGameMenuLabelized>(keys, "P1SailChange1");
    ASSERT_TRUE(line != nullptr && line->GetChildCount() == 2);
    auto* key = static_cast<COrqMenuKeyBinding*>(line->GetChild(1));
    const std::string defaultKey = MenuPagesText(key->GetLabel());
    PointAt(FieldCentre(*line->GetChild(0)));
    Click();
    ASSERT_TRUE(game.GetBindingCaptureCommand()->IsInstalled()) << "the capture started";
    Frame(150);
    const SInputKey* tapped = FindInputKey("K");
    ASSERT_NE(tapped, nullptr);
    m_Script.Key(tapped->m_Code, true);
    m_Script.Key(tapped->m_Code, false);
    Frame(RaceFrameMs);
    Frame(RaceFrameMs);
    ASSERT_EQ(MenuPagesText(key->GetLabel()), "K") << "the key bound";
    ASSERT_NE(defaultKey, "K");

    auto* defaults = MenuFindOf<CControlButton>(keys, "DefaultKeys1");
    ASSERT_NE(defaults, nullptr);
    PointAt(FieldCentre(*defaults));
    ASSERT_TRUE(defaults->IsFocused()) << "the cursor rests on the line";
    Key("UP");
    ASSERT_FALSE(defaults->IsFocused()) << "Up moved the focus";
    Click();
    EXPECT_EQ(MenuPagesText(key->GetLabel()), defaultKey) << "the default keys given back at once";
    EXPECT_EQ(menu->GetTopFrame(), keys);
    EXPECT_FALSE(game.GetBindingCaptureCommand()->IsInstalled()) << "no line the keys reached acted";
}

// The cursor reaches a line and clicks in the same frame: the click acts on
// that line, not on what was under the cursor before it moved (nothing);
// the same on the race page's "Back", and on "Single race" again after it.
TEST_F(MenuPagesInputTest, AClickInTheFrameTheCursorMovesActsOnTheLineItReached)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CGameMenu* menu = Game().GetMainMenu();
    CGameMenuFrame* main = menu->GetMainFrame();
    auto* race = MenuFindOf<CControlButton>(main, "SingleRace");
    ASSERT_NE(race, nullptr);
    const GmVec3 raceAt = FieldCentre(*race);

    PointAt(GmVec3{0.f, -0.95f, 0.f});
    ASSERT_EQ(menu->GetTopFrame(), main);
    MoveAndClick(raceAt);
    EXPECT_EQ(menu->GetTopFrame(), menu->FindFrame("Race"))
        << "the click from nowhere opened the line it reached";

    CGameMenuFrame* racePage = menu->GetTopFrame();
    auto* back = MenuFindOf<CControlButton>(racePage, "RaceBack");
    ASSERT_NE(back, nullptr);
    MoveAndClick(FieldCentre(*back));
    EXPECT_EQ(menu->GetTopFrame(), main) << "the click on Back went back";
    MoveAndClick(raceAt);
    EXPECT_EQ(menu->GetTopFrame(), menu->FindFrame("Race")) << "the first click after Back acted";
}

// The options page's lines stand on the pages of its tab: Down walks past
// the headers onto the display lines, and Right and Left step the texture
// line it reaches; a click on a chooser's value steps it too. On the sound
// page a click on the box switches the sound, and Right moves the slider the
// keys reach.
TEST_F(MenuPagesInputTest, TheOptionsTabsLinesTakeTheKeysAndTheClicks)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CSalvorin& game = Game();
    CGameMenuFrame* options = Open("Options");
    ASSERT_EQ(options, game.GetMainMenu()->FindFrame("Options"));
    auto* tab = MenuFindOf<CControlTab>(options, "OptionsTabs");
    ASSERT_TRUE(tab != nullptr && tab->GetOpenPage() != nullptr);
    CControlContainer* display = tab->GetOpenPage();

    CControl* line = nullptr;
    for (u32 i = 0; i < 12 && (line == nullptr || MenuNameOf(*line) != "Textures"); ++i)
    {
        Key("DOWN");
        line = MenuPagesFocusedLine(*display);
    }
    ASSERT_TRUE(line != nullptr && MenuNameOf(*line) == "Textures") << "Down reaches the texture line";
    const u32 textures = game.m_MenuOptionsTexturesQuality;
    Key("RIGHT");
    EXPECT_NE(game.m_MenuOptionsTexturesQuality, textures) << "Right steps the focused line";
    Key("LEFT");
    EXPECT_EQ(game.m_MenuOptionsTexturesQuality, textures) << "Left steps it back";

    auto* sea = MenuFindOf<CGameMenuLabelized>(display, "SeaQuality");
    ASSERT_TRUE(sea != nullptr && sea->GetChildCount() == 2);
    const u32 seaQuality = game.m_MenuOptionsSeaQuality;
    PointAt(FieldCentre(*sea->GetChild(1)));
    Click();
    EXPECT_EQ(game.GetMainMenu()->GetTopFrame(), options);
    EXPECT_NE(game.m_MenuOptionsSeaQuality, seaQuality) << "a click on the value steps it";

    PointAt(FieldCentre(*tab->GetHeader(1)));
    Click();
    ASSERT_EQ(tab->GetOpenIndex(), 1) << "a click on the sound header opens its page";
    CControlContainer* sound = tab->GetOpenPage();
    auto* soundOn = MenuFindOf<CGameMenuLabelized>(sound, "SoundOn");
    ASSERT_TRUE(soundOn != nullptr && soundOn->GetChildCount() == 2);
    const bool wasOn = game.IsSoundOn();
    PointAt(FieldCentre(*soundOn->GetChild(1)));
    Click();
    EXPECT_NE(game.IsSoundOn(), wasOn) << "a click on the box switches the sound";

    line = nullptr;
    for (u32 i = 0; i < 6 && (line == nullptr || MenuNameOf(*line) != "Volume"); ++i)
    {
        Key("DOWN");
        line = MenuPagesFocusedLine(*sound);
    }
    ASSERT_TRUE(line != nullptr && MenuNameOf(*line) == "Volume") << "Down reaches the volume line";
    game.SetSoundVolume(0.5f);
    Frame(RaceFrameMs);
    Key("RIGHT");
    EXPECT_GT(std::fabs(game.GetSoundVolume() - 0.5f), 0.05f) << "Right moves the volume";
}

// The name on the race page validated with a quick tap of Return (down and
// up within one frame): the name is taken, the entry lets the focus go and
// its "_" caret goes with it at once, though the cursor still stands over
// the name; a click on it brings the caret back.
TEST_F(MenuPagesInputTest, ReturnOnTheNameTakesItsCaretAway)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CSalvorin& game = Game();
    CGameMenuFrame* race = Open("SingleRace");
    ASSERT_EQ(race, game.GetMainMenu()->FindFrame("Race"));
    auto* name = MenuFindOf<CControlEntry>(race, "EntryName1");
    ASSERT_NE(name, nullptr);
    const std::string before = MenuPagesText(game.GetRaceParticipant(0)->m_Name);
    PointAt(FieldCentre(*name));
    Click();
    ASSERT_TRUE(name->IsFocused());
    ASSERT_NE(name->GetCaretTree(), nullptr) << "the caret while the name is typed";
    Type("Bo");
    TapReturn();
    EXPECT_EQ(MenuPagesText(game.GetRaceParticipant(0)->m_Name), before + "Bo") << "validated";
    EXPECT_FALSE(name->IsFocused());
    for (u32 i = 0; i < 4; ++i)
    {
        Frame(RaceFrameMs);
        const CPlugTree* caret = name->GetCaretTree();
        EXPECT_TRUE(caret == nullptr || !caret->IsVisible()) << "frame " << i << ": the caret stayed";
    }
    Click();
    EXPECT_TRUE(name->IsFocused());
    EXPECT_NE(name->GetCaretTree(), nullptr) << "back with the focus";
}

// On the keys page the player clicks "Default keys", moves the cursor off
// the lines and walks onto the first line with Down: Return on it starts
// the capture of its key (what the cursor did before does not matter), and
// a key tapped then is the action's new key.
TEST_F(MenuPagesInputTest, ReturnOnTheLineTheKeysReachedStartsItsCaptureAfterAClick)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CSalvorin& game = Game();
    CGameMenu* menu = game.GetMainMenu();
    MenuFindOf<CControlButton>(menu->GetMainFrame(), "Options")->DoAction();
    MenuFindOf<CControlButton>(menu->GetTopFrame(), "Keys")->DoAction();
    CGameMenuFrame* keys = menu->GetTopFrame();
    ASSERT_EQ(keys, menu->FindFrame("Keys1"));
    Frame(RaceFrameMs);
    auto* defaults = MenuFindOf<CControlButton>(keys, "DefaultKeys1");
    ASSERT_NE(defaults, nullptr);
    PointAt(FieldCentre(*defaults));
    Click();
    ASSERT_EQ(menu->GetTopFrame(), keys);
    PointAt(GmVec3{0.f, -0.95f, 0.f});

    Key("DOWN");
    CControl* line = MenuPagesFocusedLine(*keys);
    ASSERT_TRUE(line != nullptr && MenuNameOf(*line) == "P1TrillerLeft") << "Down reaches the first line";
    auto* labelized = static_cast<CGameMenuLabelized*>(line);
    ASSERT_EQ(labelized->GetChildCount(), 2u);
    auto* key = static_cast<COrqMenuKeyBinding*>(labelized->GetChild(1));
    ASSERT_TRUE(key->IsKindOf(COrqMenuKeyBinding::ClassId));
    Key("RETURN");
    Frame(RaceFrameMs);
    ASSERT_TRUE(game.GetBindingCaptureCommand()->IsInstalled()) << "Return starts the capture";
    EXPECT_EQ(MenuPagesText(key->GetLabel()), "???");
    Frame(150);
    Key("M");
    EXPECT_FALSE(game.GetBindingCaptureCommand()->IsInstalled());
    EXPECT_EQ(MenuPagesText(key->GetLabel()), "M") << "the key taken";
}

// The player presses the volume slider's knob and drags it at once, the
// pointer moving about 10 pixels a frame from the frame of the press: the
// press reaches the knob (it acts where it was made) and the knob is dragged
// (its slide sound, started at every drag, plays); the release lets it go,
// and the pointer moving on afterwards drags nothing. A click on the knob
// within one frame ends released too.
TEST_F(MenuPagesInputTest, AQuickPressAndDragOnTheVolumeKnobMovesIt)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CSalvorin& game = Game();
    CControlSlider* slider = OpenVolumeSlider();
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(slider->GetKnobTree(), nullptr);
    CMwNodRef<CPlugSound> slide = new CPlugSound;
    slider->SetSlideSound(slide.Get());
    PointAt(MenuPagesPlacedBox(*slider->GetKnobTree(), *slider).m_Center);
    slide->SetIsLooping(true);

    m_Script.Send(CPlatformInputScript::MouseSlot, MenuPagesMouseLeft, 0x80);
    bool held = true;
    for (u32 i = 0; i < 6; ++i)
    {
        MoveBy(MenuPagesTenPixels);
        Frame(RaceFrameMs);
        held = held && game.GetPressedControl() == slider;
    }
    EXPECT_TRUE(held) << "the press reached the knob and held it";
    EXPECT_FALSE(slide->IsLooping()) << "the knob was dragged";
    m_Script.Send(CPlatformInputScript::MouseSlot, MenuPagesMouseLeft, 0);
    Frame(RaceFrameMs);
    EXPECT_EQ(game.GetPressedControl(), nullptr) << "the release let it go";
    slide->SetIsLooping(true);
    for (u32 i = 0; i < 3; ++i)
    {
        MoveBy(-MenuPagesTenPixels);
        Frame(RaceFrameMs);
    }
    EXPECT_TRUE(slide->IsLooping()) << "the pointer moving on drags nothing";

    PointAt(MenuPagesPlacedBox(*slider->GetKnobTree(), *slider).m_Center);
    m_Script.Send(CPlatformInputScript::MouseSlot, MenuPagesMouseLeft, 0x80);
    m_Script.Send(CPlatformInputScript::MouseSlot, MenuPagesMouseLeft, 0);
    Frame(RaceFrameMs);
    EXPECT_EQ(game.GetPressedControl(), nullptr) << "a click within a frame ends released";
    slide->SetIsLooping(true);
    for (u32 i = 0; i < 3; ++i)
    {
        MoveBy(MenuPagesTenPixels);
        Frame(RaceFrameMs);
    }
    EXPECT_TRUE(slide->IsLooping()) << "no drag after the click";
}

// The pointer sweeps across "Single race" about 10 pixels a frame and
// never stops: a click made on the way, the button going down in one frame
// and up in the next, opens the race page.
TEST_F(MenuPagesInputTest, AClickWithAMovingPointerIsNeverDropped)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CGameMenu* menu = Game().GetMainMenu();
    auto* race = MenuFindOf<CControlButton>(menu->GetMainFrame(), "SingleRace");
    ASSERT_NE(race, nullptr);
    GmBox box;
    race->GetWorldBox(box);
    ASSERT_GT(box.m_HalfSize.x, 4.f * MenuPagesTenPixels) << "room for the sweep on the button";
    PointAt(GmVec3{box.m_Center.x + 3.f * MenuPagesTenPixels, box.m_Center.y, 0.f});
    MoveBy(-MenuPagesTenPixels);
    m_Script.Send(CPlatformInputScript::MouseSlot, MenuPagesMouseLeft, 0x80);
    Frame(RaceFrameMs);
    MoveBy(-MenuPagesTenPixels);
    m_Script.Send(CPlatformInputScript::MouseSlot, MenuPagesMouseLeft, 0);
    Frame(RaceFrameMs);
    for (u32 i = 0; i < 4; ++i)
    {
        MoveBy(-MenuPagesTenPixels);
        Frame(RaceFrameMs);
    }
    EXPECT_EQ(menu->GetTopFrame(), menu->FindFrame("Race")) << "the click on the way acted";
}
