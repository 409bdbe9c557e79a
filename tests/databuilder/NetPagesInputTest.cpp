// The network pages driven as a player drives them, on a copy of the built
// data: the game's viewport draws every frame on the recording backend (so
// that the cursor's picking runs as on screen), the keys come through the
// game's input port from a scripted keyboard, the clicks from a scripted
// mouse pointed at the middle of a control's box. The server browser's
// buttons (its host rows, "Connect", "Refresh") answer both; the keys walk
// only over the controls shown. The lobby's ready boxes stand inside the
// window.
#include "BuiltWindowGame.h"
#include "MenuFind.h"

#include "InputEngine/Source/InputKeyTable.h"
#include "input/InputEngine.h"
#include "platform/InputDevicesScripted.h"
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderProfile.h"
#include "platform/render/RenderStartup.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"
#include "system/SystemWindow.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include "control/ControlButton.h"
#include "control/ControlCheck.h"
#include "control/ControlContainer.h"
#include "control/ControlEngine.h"
#include "control/ControlEntry.h"
#include "control/ControlKeys.h"
#include "control/ControlLabel.h"
#include "control/GameMenuLabelized.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "net/NetServerInfo.h"
#include "net/NetSystem.h"
#include "platform/Sockets.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMenuChat.h"
#include "regatta/OrqMenuEnum.h"
#include "regatta/OrqMenuServerList.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "regatta/net/OrqNetServerListRoom.h"

#include "../regatta/OrqNetTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace
{
// The name of the focused control at the end of the focus chain below a
// container; empty when nothing is focused.
std::string NetFocused(CControlContainer& container)
{
    for (u32 i = 0; i < container.GetChildCount(); ++i)
    {
        CControl* child = container.GetChild(i);
        if (child == nullptr || !child->IsFocused())
            continue;
        if (child->IsKindOf(CControlContainer::ClassId))
        {
            const std::string inner = NetFocused(*static_cast<CControlContainer*>(child));
            if (!inner.empty())
                return inner;
        }
        return MenuNameOf(*child);
    }
    return "";
}

} // namespace

// The mouse's left button: the first button of the scripted mouse.
constexpr u32 NetMouseLeftOffset = 12;

class NetPagesInputTest : public CBuiltWindowGameFixture
{
protected:
    // The game on its window and device, the mouse attached, its menus
    // shown.
    void MakeGame()
    {
        MakeWindowGame();
        if (HasFatalFailure())
            return;
        AttachMouse();
        m_Game->SetupSearchFolders(m_Engine.Get());
        m_Game->SetConfig(m_Config.Get());
        m_Game->ShowMenus();
        m_Game->AttachPicker();
    }

    CGameMenuFrame* OpenServerList()
    {
        CSalvorin& game = Game();
        game.CreateServerListRoom();
        CGameMenu* menu = game.GetMainMenu();
        if (menu == nullptr)
            return nullptr;
        MenuFindOf<CControlButton>(menu->GetMainFrame(), "Network")->DoAction();
        MenuFindOf<CControlButton>(menu->GetTopFrame(), "JoinGame")->DoAction();
        if (menu->GetTopFrame() != menu->FindFrame(CSalvorin::ServerListPage))
            return nullptr;
        Frame(RaceFrameMs);
        return menu->GetTopFrame();
    }

    // The "Network game" page, opened from the main page (the game on the
    // free port the fixture gave it).
    void OpenNetworkPage(CGameMenuFrame*& network)
    {
        CSalvorin& game = Game();
        ASSERT_NE(game.m_ConfigDefaultServerPort, 0u);
        CGameMenu* menu = game.GetMainMenu();
        ASSERT_NE(menu, nullptr);
        MenuFindOf<CControlButton>(menu->GetMainFrame(), "Network")->DoAction();
        network = menu->GetTopFrame();
        ASSERT_EQ(network, menu->FindFrame("NetworkGame"));
    }

    // A click on a box of the page's line, which ticks it.
    void TickBox(CGameMenuFrame* page, const char* name)
    {
        auto* line = MenuFindOf<CGameMenuLabelized>(page, name);
        ASSERT_TRUE(line != nullptr && line->GetChildCount() == 2) << name;
        ClickOn(line->GetChild(1));
        ASSERT_TRUE(static_cast<CControlCheck*>(line->GetChild(1))->GetBool()) << name;
    }

    // A host found on the network, accepting players, shown on the next
    // frame.
    COrqNetMasterHost* AddHost(const char* name)
    {
        COrqNetServerListRoom* room = Game().GetNetServerListRoom();
        CMwNodRef<CNetServerInfo> info = new CNetServerInfo;
        info->SetAddresses(CNetAddress(0x7F000001u, 0), 2350, 2350, name);
        room->AddFoundServer(*info);
        COrqNetMasterHost* host = room->GetHost(room->GetHostCount() - 1);
        host->m_IsAccepting = 1;
        Frame(RaceFrameMs);
        return host;
    }

    COrqMenuServerList* Browser(CGameMenuFrame* page)
    {
        CControl* browser = MenuFind(page, "ServerList");
        return browser != nullptr && browser->IsKindOf(COrqMenuServerList::ClassId)
                   ? static_cast<COrqMenuServerList*>(browser)
                   : nullptr;
    }

    // The middle of a control's box in the menus' 2D field.
    static GmVec3 FieldCentre(CControl* control)
    {
        GmBox box;
        control->GetWorldBox(box);
        return box.m_Center;
    }

    // The cursor over the middle of the control, a few frames for the
    // picking; then a left click through the input port.
    void ClickOn(CControl* control)
    {
        const GmVec3 field = FieldCentre(control);
        m_Mouse->m_CoordX = 0.5f * (1.f - field.x);
        m_Mouse->m_CoordY = 0.5f * (1.f + field.y);
        for (u32 i = 0; i < 3; ++i)
            Frame(RaceFrameMs);
        EXPECT_TRUE(control->IsFocused())
            << MenuNameOf(*control) << ": the cursor over it gives it the focus";
        m_Script.Send(CPlatformInputScript::MouseSlot, NetMouseLeftOffset, 0x80);
        Frame(RaceFrameMs);
        m_Script.Send(CPlatformInputScript::MouseSlot, NetMouseLeftOffset, 0);
        for (u32 i = 0; i < 3; ++i)
            Frame(RaceFrameMs);
    }

    // The cursor at a point of the menus' 2D field, a few frames for the
    // picking, then a left click through the input port.
    void ClickAt(const GmVec3& field)
    {
        m_Mouse->m_CoordX = 0.5f * (1.f - field.x);
        m_Mouse->m_CoordY = 0.5f * (1.f + field.y);
        for (u32 i = 0; i < 3; ++i)
            Frame(RaceFrameMs);
        m_Script.Send(CPlatformInputScript::MouseSlot, NetMouseLeftOffset, 0x80);
        Frame(RaceFrameMs);
        m_Script.Send(CPlatformInputScript::MouseSlot, NetMouseLeftOffset, 0);
        for (u32 i = 0; i < 3; ++i)
            Frame(RaceFrameMs);
    }

    // Characters typed, one frame for them, on a keyboard of the test's
    // that the controls read (the game here has no window's keyboard).
    void Type(const char* text)
    {
        CMwNodRef<CSystemKeyboard> keyboard = new CSystemKeyboard;
        CSystemKeyboard* before = CControlEngine::GetCurrentKeyboard();
        CControlEngine::SetCurrentKeyboard(keyboard.Get());
        for (const char* c = text; *c; ++c)
            keyboard->GetEvents().Add(SSystemKeyEvent{-1, static_cast<u8>(*c), 0});
        Frame(RaceFrameMs);
        keyboard->GetEvents().SetCount(0);
        Frame(RaceFrameMs);
        CControlEngine::SetCurrentKeyboard(before);
    }

    // The main menu's lobby page, shown; a room made, its first row the
    // player's own.
    CGameMenuFrame* OpenLobby()
    {
        CGameMenu* menu = Game().GetMainMenu();
        if (menu == nullptr)
            return nullptr;
        MenuFindOf<CControlButton>(menu->GetMainFrame(), "Network")->DoAction();
        MenuFindOf<CControlButton>(menu->GetTopFrame(), "NetLobby")->DoAction();
        if (menu->GetTopFrame() != menu->FindFrame(CSalvorin::LobbyPage))
            return nullptr;
        Game().CreateGameRoom();
        for (u32 i = 0; i < 3; ++i)
            Frame(RaceFrameMs);
        return menu->GetTopFrame();
    }

    std::string Status(CGameMenuFrame* page)
    {
        CControl* status = MenuFind(page, "StatusLine");
        if (status == nullptr || !status->IsKindOf(CControlLabel::ClassId) || !status->IsVisible())
            return "";
        const char* text = static_cast<CControlLabel*>(status)->GetLabel().GetText();
        return text ? text : "";
    }
};

// The keys walk over the controls shown only: Down from the top reaches
// the host row's button, then the person row's, then "Refresh" (not the
// hidden rows, the players' lines or "Connect" between them); Up comes back.
// Return on the host row selects the host (its query goes out), on
// "Refresh" queries the network again (the hosts found are forgotten).
TEST_F(NetPagesInputTest, KeysWalkTheShownBrowserButtonsAndReturnPressesThem)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CGameMenuFrame* page = OpenServerList();
    ASSERT_NE(page, nullptr);
    COrqMenuServerList* browser = Browser(page);
    ASSERT_NE(browser, nullptr);
    COrqNetMasterHost* host = AddHost("alpha");
    ASSERT_EQ(browser->GetServerRowRecord(0), 0);

    Key("DOWN");
    EXPECT_EQ(NetFocused(*page), "SelectServer1");
    Key("RETURN");
    EXPECT_EQ(browser->GetSelected(), 0);
    EXPECT_EQ(host->m_PingPending, 1u) << "the selected host is queried";
    EXPECT_EQ(Status(page), "Connecting to 'alpha'...");

    // The selection let the row's focus go: the walk starts again from the
    // top of the page.
    EXPECT_EQ(NetFocused(*page), "");
    for (const char* next : {"SelectServer1", "ButtonClient00", "Refresh"})
    {
        Key("DOWN");
        EXPECT_EQ(NetFocused(*page), next);
    }
    Key("UP");
    EXPECT_EQ(NetFocused(*page), "ButtonClient00");
    Key("DOWN");
    ASSERT_EQ(NetFocused(*page), "Refresh");
    Key("RETURN");
    EXPECT_EQ(Game().GetNetServerListRoom()->GetHostCount(), 0u) << "Refresh queries the network afresh";
    EXPECT_EQ(browser->GetSelected(), -1);
}

// The mouse: a click on a host row (which shows the host's name before the
// host tells its race) selects it and queries it; once the host answers,
// "Connect" shows and takes a click (the join starts); a click on the
// host's person row selects it again; a click on "Refresh" queries the
// network again.
TEST_F(NetPagesInputTest, ClicksPressTheHostRowConnectAndRefresh)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CGameMenuFrame* page = OpenServerList();
    ASSERT_NE(page, nullptr);
    COrqMenuServerList* browser = Browser(page);
    ASSERT_NE(browser, nullptr);
    COrqNetMasterHost* host = AddHost("alpha");

    CControlButton* name = MenuFindOf<CControlButton>(page, "SelectServer1");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->GetLabel().GetText(), "alpha") << "before its query, the host's name";
    // The row's band, under the name, takes the cursor.
    CControlButton* row = MenuFindOf<CControlButton>(page, "ButtonServer1");
    ASSERT_NE(row, nullptr);
    ClickOn(row);
    EXPECT_EQ(browser->GetSelected(), 0);
    EXPECT_EQ(host->m_PingPending, 1u);
    CControlButton* connect = MenuFindOf<CControlButton>(page, "Connect");
    ASSERT_NE(connect, nullptr);
    EXPECT_FALSE(connect->IsVisible()) << "not before the host answers";

    // The host's answer.
    host->m_PingPending = 0;
    host->m_IsReachable = 1;
    Game().GetNetServerListRoom()->SetChanged(true);
    Frame(RaceFrameMs);
    ASSERT_TRUE(connect->IsVisible());
    ClickOn(connect);
    EXPECT_EQ(Status(page), "Connecting...");
    EXPECT_EQ(browser->GetSelected(), -1);

    // The person row selects the host the person hosts.
    ClickOn(MenuFindOf<CControlButton>(page, "ButtonClient00"));
    EXPECT_EQ(browser->GetSelected(), 0);

    ClickOn(MenuFindOf<CControlButton>(page, "Refresh"));
    EXPECT_EQ(Game().GetNetServerListRoom()->GetHostCount(), 0u) << "Refresh queries the network afresh";
}

// A click anywhere on a host's row selects it (the row's band takes it),
// not only on the race's name at its start.
TEST_F(NetPagesInputTest, AClickAnywhereOnAHostRowSelectsIt)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CGameMenuFrame* page = OpenServerList();
    ASSERT_NE(page, nullptr);
    COrqMenuServerList* browser = Browser(page);
    ASSERT_NE(browser, nullptr);
    COrqNetMasterHost* host = AddHost("alpha");
    CControl* name = MenuFind(page, "SelectServer1");
    CControl* row = MenuFind(page, "ButtonServer1");
    ASSERT_TRUE(name != nullptr && row != nullptr);
    GmBox nameBox, rowBox;
    name->GetWorldBox(nameBox);
    row->GetWorldBox(rowBox);
    // Between the name's end and the row's other end (x grows to the left).
    const f32 nameEnd = nameBox.m_Center.x - nameBox.m_HalfSize.x;
    const f32 rowEnd = rowBox.m_Center.x - rowBox.m_HalfSize.x;
    ASSERT_LT(rowEnd, nameEnd - 0.2f) << "the row reaches well past the name";
    ClickAt(GmVec3{0.5f * (nameEnd + rowEnd), nameBox.m_Center.y, 0.f});
    EXPECT_EQ(browser->GetSelected(), 0);
    EXPECT_EQ(host->m_PingPending, 1u) << "the selected host is queried";
    EXPECT_EQ(Status(page), "Connecting to 'alpha'...");
}

// The lobby's chat box: a click anywhere on it, even where nothing is
// typed yet, puts the cursor in its line, though the player's name had the
// focus; what is typed goes there. Escape leaves the line and the page
// stays; a second Escape leaves the page.
TEST_F(NetPagesInputTest, AClickOnTheLobbyChatTypesThereAndEscapeLeavesTheLineFirst)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CGameMenuFrame* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    CControlEntry* name = MenuFindOf<CControlEntry>(lobby, "EntryName1");
    CControl* chat = MenuFind(lobby, "Chat");
    CControlEntry* line = MenuFindOf<CControlEntry>(lobby, "Text");
    ASSERT_TRUE(name != nullptr && chat != nullptr && line != nullptr);
    ASSERT_TRUE(name->IsVisible()) << "the player's own row";
    const std::string ownName = name->GetText().GetText();

    ClickAt(FieldCentre(name));
    ASSERT_TRUE(name->IsFocused()) << "a click puts the cursor in the name";

    // On the chat's line, well right of the prompt and of its (empty) text.
    GmBox chatBox, lineBox;
    chat->GetWorldBox(chatBox);
    line->GetWorldBox(lineBox);
    ClickAt(GmVec3{chatBox.m_Center.x - 0.6f * chatBox.m_HalfSize.x, lineBox.m_Center.y, 0.f});
    EXPECT_TRUE(line->IsFocused());
    EXPECT_FALSE(name->IsFocused());
    Type("hi all");
    EXPECT_STREQ(line->GetText().GetText(), "hi all");
    EXPECT_STREQ(name->GetText().GetText(), ownName.c_str()) << "nothing typed into the name";

    CGameMenu* menu = Game().GetMainMenu();
    Key("ESCAPE");
    EXPECT_EQ(menu->GetTopFrame(), lobby) << "Escape left the line, not the lobby";
    EXPECT_FALSE(line->IsFocused());
    EXPECT_STREQ(line->GetText().GetText(), "hi all") << "kept, unsent";
    Key("ESCAPE");
    EXPECT_EQ(menu->GetTopFrame(), menu->FindFrame("NetworkGame"));
}

// The lobby's ready boxes stand inside the window with the rest of their
// rows (the window's field runs from -1 to 1 across).
TEST_F(NetPagesInputTest, TheLobbyReadyBoxesStandInsideTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CGameMenu* menu = Game().GetMainMenu();
    ASSERT_NE(menu, nullptr);
    MenuFindOf<CControlButton>(menu->GetMainFrame(), "Network")->DoAction();
    MenuFindOf<CControlButton>(menu->GetTopFrame(), "NetLobby")->DoAction();
    CGameMenuFrame* lobby = menu->GetTopFrame();
    ASSERT_EQ(lobby, menu->FindFrame(CSalvorin::LobbyPage));
    Frame(RaceFrameMs);
    for (u32 row = 1; row <= 8; ++row)
    {
        const std::string name = "Ready" + std::to_string(row);
        CControl* box = MenuFind(lobby, name.c_str());
        ASSERT_NE(box, nullptr) << name;
        GmBox world;
        box->GetWorldBox(world);
        EXPECT_GT(world.m_HalfSize.x, 0.f) << name;
        EXPECT_LT(std::fabs(world.m_Center.x) + world.m_HalfSize.x, 0.9f) << name << ": a margin to the edge";
    }
}

// Every "Refresh" gets its answer on the status line: with only the
// Internet box ticked (networking off) that networking is off; with a room
// whose master server has no address, that none is set. No player row of
// the selected game shows while no game is selected.
TEST_F(NetPagesInputTest, RefreshAlwaysAnswersAndNoPlayerRowShowsWithoutASelection)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CSalvorin& game = Game();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    MenuFindOf<CControlButton>(menu->GetMainFrame(), "Network")->DoAction();
    game.m_MasterServerAddress = "";
    game.SetInternet(true);
    ASSERT_TRUE(game.IsInternet());
    ASSERT_EQ(game.GetNetServerListRoom(), nullptr) << "networking is off";
    MenuFindOf<CControlButton>(menu->GetTopFrame(), "JoinGame")->DoAction();
    CGameMenuFrame* page = menu->GetTopFrame();
    ASSERT_EQ(page, menu->FindFrame(CSalvorin::ServerListPage));
    for (u32 i = 0; i < 3; ++i)
        Frame(RaceFrameMs);

    const auto expectNoPlayerRow = [&](const char* when)
    {
        for (u32 row = 1; row <= COrqMenuServerList::InfoRows; ++row)
            for (const char* prefix : {"EntryName", "ButtonFlag", "ButtonBoat"})
            {
                const std::string name = prefix + std::to_string(row);
                CControl* control = MenuFind(page, name.c_str());
                ASSERT_NE(control, nullptr) << name;
                EXPECT_FALSE(control->IsVisible()) << when << ": " << name << " shows";
            }
    };
    expectNoPlayerRow("networking off");

    CControlButton* refresh = MenuFindOf<CControlButton>(page, "Refresh");
    ASSERT_NE(refresh, nullptr);
    ClickOn(refresh);
    EXPECT_EQ(Status(page), "Networking is off: tick \"Network\" first");
    expectNoPlayerRow("after Refresh");

    // A room asking a master server without an address: the answer says so.
    game.CreateServerListRoom();
    ASSERT_NE(game.GetNetServerListRoom(), nullptr);
    Frame(RaceFrameMs);
    ClickOn(refresh);
    for (u32 i = 0; i < 3; ++i)
        Frame(RaceFrameMs);
    EXPECT_EQ(Status(page), "No master server is set");
    expectNoPlayerRow("with a room");
}

// A line typed in the lobby's chat and sent with a quick tap of Return (down
// and up between two frames, as a player's window gives it): the line goes
// out through the game's chat and the box is empty again.
TEST_F(NetPagesInputTest, AQuickReturnSendsTheLobbyChatLine)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CGameMenuFrame* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    CControl* chat = MenuFind(lobby, "Chat");
    CControlEntry* line = MenuFindOf<CControlEntry>(lobby, "Text");
    ASSERT_TRUE(chat != nullptr && line != nullptr);
    GmBox chatBox, lineBox;
    chat->GetWorldBox(chatBox);
    line->GetWorldBox(lineBox);
    ClickAt(GmVec3{chatBox.m_Center.x - 0.6f * chatBox.m_HalfSize.x, lineBox.m_Center.y, 0.f});
    ASSERT_TRUE(line->IsFocused());

    static std::string s_Sent;
    s_Sent.clear();
    const COrqChatDock::FChatSender before = COrqChatDock::GetChatSender();
    COrqChatDock::SetChatSender([](const char* text, s32) { s_Sent = text; });

    // The player's keyboard: the window's, read by the keyboard node the
    // controls take their keys from once a frame.
    CMwNodRef<CSystemWindow> window = new CSystemWindow;
    CMwNodRef<CSystemKeyboard> windowKeyboard = new CSystemKeyboard;
    CMwNodRef<CSystemKeyboard> keyboard = new CSystemKeyboard;
    window->SetSourceKeyboard(windowKeyboard.Get());
    keyboard->SetSourceWindow(window.Get());
    CSystemKeyboard* current = CControlEngine::GetCurrentKeyboard();
    CControlEngine::SetCurrentKeyboard(keyboard.Get());
    const auto frame = [&]
    {
        keyboard->Update();
        Frame(RaceFrameMs);
    };
    for (const char* c = "hi all"; *c != '\0'; ++c)
        SystemKeyboardOnChar(windowKeyboard.Get(), static_cast<u8>(*c), 0);
    frame();
    ASSERT_STREQ(line->GetText().GetText(), "hi all");
    constexpr u32 VkReturn = 0x0D;
    SystemKeyboardOnKeyDown(windowKeyboard.Get(), VkReturn, 0x1C << 16);
    SystemKeyboardOnKeyUp(windowKeyboard.Get(), VkReturn, 0x1C << 16);
    frame();
    frame();
    CControlEngine::SetCurrentKeyboard(current);
    COrqChatDock::SetChatSender(before);

    EXPECT_EQ(s_Sent, "hi all") << "the line went out";
    EXPECT_STREQ(line->GetText().GetText(), "") << "the box is empty again";
}

// With only "Network" ticked (no master server) every "Refresh" of the
// games list is answered on the line under the list: "Querying servers..."
// while the local network answers, then whether a game was found. This
// machine answers the query too, on its own port: while it hosts nothing it
// is listed among the people only and no game is found; once it hosts, its
// game is found.
TEST_F(NetPagesInputTest, RefreshWithOnlyTheNetworkBoxAnswersEachTime)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CNetPagesLoopback loopback;
    CSalvorin& game = Game();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    CGameMenuFrame* network = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenNetworkPage(network));
    const auto tick = [&](const char* name) { TickBox(network, name); };
    ASSERT_NO_FATAL_FAILURE(tick("NetworkOn"));
    ASSERT_FALSE(game.IsInternet());
    ASSERT_NE(game.GetNetServerListRoom(), nullptr);
    MenuFindOf<CControlButton>(network, "JoinGame")->DoAction();
    CGameMenuFrame* page = menu->GetTopFrame();
    ASSERT_EQ(page, menu->FindFrame(CSalvorin::ServerListPage));
    COrqNetServerListRoom* room = game.GetNetServerListRoom();
    CControlButton* refresh = MenuFindOf<CControlButton>(page, "Refresh");
    ASSERT_NE(refresh, nullptr);

    const std::string querying = COrqLanguage::GetString(COrqMenuServerList::SlotQuerying);
    // Frames of the game's network steps, with the time for the loopback's
    // datagrams between them, until the line leaves "Querying servers..."
    // (bounded: twice the wait for answers).
    const auto answer = [&]
    {
        for (u32 ms = 0; ms < 2 * COrqMenuServerList::LanAnswerWaitMs && Status(page) == querying;
             ms += RaceFrameMs)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame(RaceFrameMs);
        }
        return Status(page);
    };
    for (u32 round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ClickOn(refresh);
        EXPECT_EQ(Status(page), querying) << "the query is told at once";
        EXPECT_EQ(answer(), COrqLanguage::GetString(COrqLanguage::SlotNoGameFound));
        EXPECT_EQ(room->CountHostingHosts(), 0u);
        EXPECT_EQ(room->GetHostCount(), 1u) << "this machine, among the people";
    }

    menu->Back();
    ASSERT_NO_FATAL_FAILURE(tick("HostGame"));
    ASSERT_TRUE(game.IsServer());
    MenuFindOf<CControlButton>(network, "JoinGame")->DoAction();
    ASSERT_EQ(menu->GetTopFrame(), page);
    ClickOn(refresh);
    EXPECT_EQ(Status(page), querying);
    EXPECT_EQ(answer(), COrqLanguage::GetString(COrqMenuServerList::SlotServerFound));
    EXPECT_EQ(room->CountHostingHosts(), 1u) << "this machine's game";
    game.SetNetworkEnabled(false);
}

// The people listed right of the games can be read: each name is written
// as large as the games' rows, at least 9 pixels high on the 480 lines of
// the window, within its row's band, and the 25 rows overlap neither one
// another nor the page's "Back".
TEST_F(NetPagesInputTest, ThePeopleRowsCanBeRead)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CGameMenuFrame* page = OpenServerList();
    ASSERT_NE(page, nullptr);
    COrqNetServerListRoom* room = Game().GetNetServerListRoom();
    for (u32 i = 0; i < COrqMenuServerList::PersonRows; ++i)
    {
        CMwNodRef<CNetServerInfo> info = new CNetServerInfo;
        const std::string name = "skipper" + std::to_string(10 + i);
        info->SetAddresses(CNetAddress(0x7F000001u, 0), static_cast<u16>(2400 + i), 2350, name.c_str());
        room->AddFoundServer(*info);
    }
    Frame(RaceFrameMs);
    constexpr f32 WindowLines = 480.f;
    GmBox back;
    CControl* backButton = MenuFind(page, "ServerListBack");
    ASSERT_NE(backButton, nullptr);
    backButton->GetWorldBox(back);
    auto* gameRow = MenuFindOf<CControlLabel>(page, "ServerRegatta1");
    ASSERT_NE(gameRow, nullptr);
    const f32 gameText = gameRow->GetHeight();
    f32 previousBottom = 1.f;
    for (u32 row = 0; row < COrqMenuServerList::PersonRows; ++row)
    {
        SCOPED_TRACE(row);
        auto* label = MenuFindOf<CControlLabel>(page, ("Player" + std::to_string(row + 1)).c_str());
        char bandName[32];
        std::snprintf(bandName, sizeof(bandName), "ButtonClient%02u", row);
        CControl* band = MenuFind(page, bandName);
        ASSERT_TRUE(label != nullptr && band != nullptr);
        ASSERT_TRUE(label->IsVisible() && band->IsVisible());
        EXPECT_EQ(std::string(label->GetLabel().GetText()), "skipper" + std::to_string(10 + row));
        EXPECT_GE(label->GetHeight() * WindowLines / 2.f, 9.f) << "the name's height in pixels";
        EXPECT_EQ(label->GetHeight(), gameText) << "written as large as the games' rows";
        GmBox text, bandBox;
        label->GetWorldBox(text);
        band->GetWorldBox(bandBox);
        EXPECT_GE(text.GetMin().y, bandBox.GetMin().y - 0.002f) << "the name within its band";
        EXPECT_LE(text.GetMax().y, bandBox.GetMax().y + 0.002f) << "the name within its band";
        EXPECT_LE(bandBox.GetMax().y, previousBottom + 0.0001f) << "below the row above";
        previousBottom = bandBox.GetMin().y;
        const bool besideBack = bandBox.GetMin().x < back.GetMax().x && bandBox.GetMax().x > back.GetMin().x;
        EXPECT_FALSE(besideBack && bandBox.GetMin().y < back.GetMax().y) << "over the page's Back";
    }
}

// The lobby opened with networking off says so in its chat box, above the
// line to type in; a line typed there goes nowhere, and the notice still
// says why. Once networking is on, the notice goes.
TEST_F(NetPagesInputTest, TheLobbySaysWhenNetworkingIsOff)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CSalvorin& game = Game();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    MenuFindOf<CControlButton>(menu->GetMainFrame(), "Network")->DoAction();
    MenuFindOf<CControlButton>(menu->GetTopFrame(), "NetLobby")->DoAction();
    CGameMenuFrame* lobby = menu->GetTopFrame();
    ASSERT_EQ(lobby, menu->FindFrame(CSalvorin::LobbyPage));
    Frame(RaceFrameMs);
    auto* chat = MenuFindOf<COrqMenuChat>(lobby, COrqMenuChat::IdName);
    auto* history = MenuFindOf<CControlLabel>(lobby, COrqMenuChat::HistoryChildName);
    ASSERT_TRUE(chat != nullptr && history != nullptr);
    const std::string off = COrqLanguage::GetString(COrqLanguage::SlotNetworkOff);
    const auto shown = [&]
    { return std::string(history->GetLabel().GetText() ? history->GetLabel().GetText() : ""); };
    const auto count = [&](const std::string& text)
    {
        u32 n = 0;
        for (size_t at = text.find(off); at != std::string::npos; at = text.find(off, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(shown()), 1u) << shown();

    chat->SetText("anyone there?");
    Frame(RaceFrameMs);
    EXPECT_EQ(count(shown()), 1u) << shown();
    EXPECT_EQ(count(std::string(chat->GetHistory().GetText() ? chat->GetHistory().GetText() : "")), 0u)
        << "the notice is no line of the history";

    CNetPagesLoopback loopback;
    game.SetNetworkEnabled(true);
    Frame(RaceFrameMs);
    EXPECT_EQ(count(shown()), 0u) << shown();
    game.SetNetworkEnabled(false);
    Frame(RaceFrameMs);
    EXPECT_EQ(count(shown()), 1u) << shown();
}

// The lobby's race settings on a guest look as locked as they are: the
// wheels' arrows wear their read-only look and take no click, the race's
// name is grey like the wheels' values. Hosting frees them: an arrow's
// click steps its wheel and a click on the name puts the cursor there,
// also when the lobby was last shown locked (the host clicked "Leave",
// went back and hosted again).
TEST_F(NetPagesInputTest, TheLobbysRaceSettingsAreLockedOnAGuestAndAnswerTheHostAgain)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CNetPagesLoopback loopback;
    CSalvorin& game = Game();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    CGameMenuFrame* network = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenNetworkPage(network));
    const auto tick = [&](const char* name) { TickBox(network, name); };
    const auto openLobby = [&]
    {
        MenuFindOf<CControlButton>(network, "NetLobby")->DoAction();
        CGameMenuFrame* lobby = menu->GetTopFrame();
        EXPECT_EQ(lobby, menu->FindFrame(CSalvorin::LobbyPage));
        for (u32 i = 0; i < 3; ++i)
            Frame(RaceFrameMs);
        return lobby;
    };
    ASSERT_NO_FATAL_FAILURE(tick("NetworkOn"));
    ASSERT_FALSE(game.IsServer());
    CGameMenuFrame* lobby = openLobby();
    ASSERT_NE(lobby, nullptr);
    auto* lapsLine = MenuFindOf<CGameMenuLabelized>(lobby, "NetLaps");
    auto* nameLine = MenuFindOf<CGameMenuLabelized>(lobby, "RegattaName");
    ASSERT_TRUE(lapsLine != nullptr && nameLine != nullptr);
    ASSERT_TRUE(lapsLine->GetChildCount() == 2 && lapsLine->GetChild(1)->IsKindOf(COrqMenuEnum::ClassId));
    ASSERT_TRUE(nameLine->GetChildCount() == 2 && nameLine->GetChild(1)->IsKindOf(CControlEntry::ClassId));
    auto* laps = static_cast<COrqMenuEnum*>(lapsLine->GetChild(1));
    auto* name = static_cast<CControlEntry*>(nameLine->GetChild(1));
    ASSERT_TRUE(laps->GetDecrTree() != nullptr && laps->GetIncrTree() != nullptr);
    ASSERT_NE(laps->GetReadOnlyShader(), nullptr) << "the wheels' locked look";

    const auto expectLocked = [&](bool locked, const char* when)
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(laps->IsReadOnly(), locked);
        for (CPlugTree* arrow : {laps->GetDecrTree(), laps->GetIncrTree()})
        {
            EXPECT_EQ(arrow->HasFlag(CPlugTree::Flag_IsPickable), !locked);
            EXPECT_EQ(arrow->GetShaderOverride() == laps->GetReadOnlyShader(), locked) << "the arrow's look";
        }
        EXPECT_EQ(laps->m_Color[0], locked ? 0.5f : 1.f) << "the values";
        EXPECT_EQ(name->m_Color[0], locked ? 0.5f : 1.f) << "the race's name";
    };
    // The arrow stepping the laps up, clicked where it shows.
    const auto clickUpArrow = [&]
    {
        GmBox box = laps->GetDecrTree()->GetBBox();
        const GmIso4* at = laps->GetLocation(laps->GetSector());
        ASSERT_NE(at, nullptr);
        box.Transform(*at);
        ClickAt(box.m_Center);
        // The wheel's turn ends before the next click.
        for (u32 ms = 0; ms <= COrqMenuEnum::TurnDuration; ms += RaceFrameMs)
            Frame(RaceFrameMs);
    };
    const auto expectAnswers = [&](const char* when)
    {
        SCOPED_TRACE(when);
        expectLocked(false, "hosting");
        const u32 before = game.GetRaceDesc()->m_Laps;
        clickUpArrow();
        EXPECT_NE(game.GetRaceDesc()->m_Laps, before) << "the arrow's click steps the laps";
        ClickAt(FieldCentre(name));
        EXPECT_TRUE(name->IsFocused()) << "a click puts the cursor in the race's name";
        name->GetParent()->ClearFocusChild(name);
    };
    expectLocked(true, "a guest's lobby");
    const u32 guestLaps = game.GetRaceDesc()->m_Laps;
    clickUpArrow();
    EXPECT_EQ(game.GetRaceDesc()->m_Laps, guestLaps) << "a locked arrow takes no click";

    menu->Back();
    ASSERT_NO_FATAL_FAILURE(tick("HostGame"));
    ASSERT_TRUE(game.IsServer());
    ASSERT_EQ(openLobby(), lobby);
    expectAnswers("hosting after the guest's lobby");

    MenuFindOf<CControlButton>(lobby, "NetLeave")->DoAction();
    Frame(RaceFrameMs);
    ASSERT_FALSE(game.IsServer());
    expectLocked(true, "left");
    menu->Back();
    ASSERT_NO_FATAL_FAILURE(tick("HostGame"));
    ASSERT_TRUE(game.IsServer());
    ASSERT_EQ(openLobby(), lobby);
    expectAnswers("hosting again after Leave");
    game.SetNetworkEnabled(false);
}

// A chat line wider than the lobby's chat box goes on over the next rows of
// its history, broken between words: every row stands within the box's
// panel and every word shows.
TEST_F(NetPagesInputTest, TheLobbyChatBreaksLongLinesWithinItsPanel)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    CNetPagesLoopback loopback;
    CSalvorin& game = Game();
    ASSERT_NE(game.m_ConfigDefaultServerPort, 0u);
    game.SetNetworkEnabled(true);
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    MenuFindOf<CControlButton>(menu->GetMainFrame(), "Network")->DoAction();
    MenuFindOf<CControlButton>(menu->GetTopFrame(), "NetLobby")->DoAction();
    CGameMenuFrame* lobby = menu->GetTopFrame();
    ASSERT_EQ(lobby, menu->FindFrame(CSalvorin::LobbyPage));
    Frame(RaceFrameMs);
    auto* chat = MenuFindOf<COrqMenuChat>(lobby, COrqMenuChat::IdName);
    auto* history = MenuFindOf<CControlLabel>(lobby, COrqMenuChat::HistoryChildName);
    ASSERT_TRUE(chat != nullptr && history != nullptr);
    CPlugTree* panelTree = nullptr;
    for (u32 i = 0; chat->GetTree() != nullptr && i < chat->GetTree()->GetChildCount() && !panelTree; ++i)
        if (CPlugTree* child = chat->GetTree()->GetChild(i);
            child->GetId().IsName() &&
            std::string(child->GetId().GetName().GetText()) == COrqMenuChat::PanelTreeName)
            panelTree = child;
    ASSERT_NE(panelTree, nullptr);
    GmBox panel = panelTree->GetBBox();
    ASSERT_NE(chat->GetLocation(chat->GetSector()), nullptr);
    panel.Transform(*chat->GetLocation(chat->GetSector()));

    const std::string lines[] = {"Meet at the windward mark after the first lap",
                                 "The wind backs twenty degrees near the top mark so keep left of the course "
                                 "until the layline"};
    for (const std::string& text : lines)
    {
        SCOPED_TRACE(text.size());
        chat->ClearHistory();
        chat->AddChatLine("Ann", text.c_str());
        Frame(RaceFrameMs);
        const std::string shown = history->GetLabel().GetText() ? history->GetLabel().GetText() : "";
        std::string joined = shown;
        for (char& c : joined)
            c = c == '\n' ? ' ' : c;
        EXPECT_EQ(joined, "Ann : " + text) << "every word, in order";
        EXPECT_NE(shown.find('\n'), std::string::npos) << "over several rows";
        GmBox rows;
        history->GetWorldBox(rows);
        EXPECT_GE(rows.GetMin().x, panel.GetMin().x) << shown;
        EXPECT_LE(rows.GetMax().x, panel.GetMax().x) << shown;
    }

    // Twelve rows show: a long line's rows push the oldest lines out of
    // the label, not out of the history.
    chat->ClearHistory();
    for (u32 i = 1; i <= COrqMenuChat::ShownLineCount; ++i)
        chat->AddLine(("line " + std::to_string(i)).c_str());
    chat->AddChatLine("Ann", lines[1].c_str());
    Frame(RaceFrameMs);
    const std::string shown = history->GetLabel().GetText() ? history->GetLabel().GetText() : "";
    EXPECT_EQ(COrqMenuChat::CountLines(CFastString(shown.c_str())), COrqMenuChat::ShownLineCount) << shown;
    EXPECT_EQ(COrqMenuChat::CountLines(chat->GetHistory()), COrqMenuChat::ShownLineCount + 1);
    EXPECT_NE(shown.find("line 12\nAnn : "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("line 1\n"), std::string::npos) << "the oldest line gone from the label";
    game.SetNetworkEnabled(false);
}
