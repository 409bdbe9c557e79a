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
#include "system/SystemMouse.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "control/ControlEngine.h"
#include "control/ControlKeys.h"
#include "control/ControlLabel.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "net/NetServerInfo.h"
#include "regatta/OrqMenuServerList.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetServerListRoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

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

    // A key down for a frame, then up for a frame.
    void Key(const char* name)
    {
        for (u32 i = 0; i < InputKeyCount; ++i)
            if (std::strcmp(GetInputKeyTable()[i].m_Name, name) == 0)
            {
                m_Script.Key(GetInputKeyTable()[i].m_Code, true);
                Frame(RaceFrameMs);
                m_Script.Key(GetInputKeyTable()[i].m_Code, false);
                Frame(RaceFrameMs);
            }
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

    CControlButton* row = MenuFindOf<CControlButton>(page, "SelectServer1");
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->GetLabel().GetText(), "alpha") << "before its query, the host's name";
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
