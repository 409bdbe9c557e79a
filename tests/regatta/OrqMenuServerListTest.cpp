// The server browser: the page of eight servers and 25 people drawn from the
// game's server list room (sorted by name, clamped scrolling, colours, the
// players' count), selection by the focused row's name (at most one query
// every two seconds, the pending-ping line, a person's server scrolled
// fifth), the player entries of the selected server, the commands, and
// hostile host adverts drawn within the rows.
#include "OrqMenuWidgetsTestUtil.h"

#include "control/ControlButton.h"
#include "control/ControlLabel.h"
#include "foundation/base/Log.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqMenuPlayerInfos.h"
#include "regatta/OrqMenuServerList.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "regatta/net/OrqNetServerListRoom.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::string ServerListLabelText(CControl* control)
{
    if (!control)
        return "<none>";
    const CFastString* text = nullptr;
    if (control->IsKindOf(CControlLabel::ClassId))
        text = &static_cast<CControlLabel*>(control)->GetLabel();
    else if (control->IsKindOf(CControlButton::ClassId))
        text = &static_cast<CControlButton*>(control)->GetLabel();
    return text && text->GetText() ? text->GetText() : "";
}

class OrqMenuServerListTest : public OrqMenuWidgetTest
{
protected:
    OrqMenuServerListTest()
    {
        CSalvorin& game = GameWithRecords(1);
        game.CreateServerListRoom();
        m_Room = game.GetNetServerListRoom();
        m_List = NewList();
    }

    static void AddNamed(COrqMenuServerList& list, CControl* control, const std::string& name)
    {
        control->SetIdName(name.c_str());
        list.AddChild(control);
    }
    static CControl* NewLabel()
    {
        auto* label = new CControlLabel;
        label->SetLabelAndFont("", nullptr, 0.04f, 1.f);
        return label;
    }

    // Every named child of the page, as the menu file lays it out.
    static CMwNodRef<COrqMenuServerList> NewList()
    {
        CMwNodRef<COrqMenuServerList> list = new COrqMenuServerList;
        char name[32];
        for (u32 row = 1; row <= 8; ++row)
        {
            std::snprintf(name, sizeof(name), "SelectServer%u", row);
            AddNamed(*list, new CControlButton, name);
            for (const char* prefix : {"ButtonServer", "ServerPing", "ServerPlayers", "ServerRegatta"})
            {
                std::snprintf(name, sizeof(name), "%s%u", prefix, row);
                AddNamed(*list, NewLabel(), name);
            }
            std::snprintf(name, sizeof(name), "InfoPlayer%u", row);
            AddNamed(*list, new COrqMenuPlayerInfos, name);
        }
        for (u32 row = 0; row < 25; ++row)
        {
            std::snprintf(name, sizeof(name), "Player%u", row + 1);
            AddNamed(*list, NewLabel(), name);
            std::snprintf(name, sizeof(name), "ButtonClient%02u", row);
            AddNamed(*list, NewLabel(), name);
        }
        for (const char* label : {"StatusLine", "NbConnectedPlayers"})
            AddNamed(*list, NewLabel(), label);
        for (const char* button : {"Refresh", "Connect", "ScrollServersUp", "ScrollServersDown",
                                   "ScrollPlayersUp", "ScrollPlayersDown"})
            AddNamed(*list, new CControlButton, button);
        return list;
    }

    COrqNetMasterHost* AddHost(const std::string& name, bool guest = false, bool accepting = true,
                               const std::string& joinedHost = "")
    {
        CMwNodRef<COrqNetMasterHost> host = new COrqNetMasterHost;
        host->m_HostName = CFastString(name.c_str());
        host->m_IsGuest = guest ? 1 : 0;
        host->m_IsAccepting = accepting ? 1 : 0;
        host->m_IsReachable = 1;
        host->m_JoinedHostName = CFastString(joinedHost.c_str());
        host->m_RegattaName = CFastString(("Race of " + name).c_str());
        host->m_RaceDesc = new COrqNetServerDesc;
        m_Room->m_HostsInfos.Add(host);
        m_Room->SetChanged(true);
        return host.Get();
    }
    // Hosts "Server01".. in reverse order (the page sorts them).
    void AddServers(u32 count)
    {
        for (u32 i = count; i > 0; --i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "server%02u", i);
            AddHost(name);
        }
    }

    CControl* Child(const char* format, u32 number) const
    {
        char name[32];
        std::snprintf(name, sizeof(name), format, number);
        for (u32 i = 0; i < m_List->GetChildCount(); ++i)
        {
            CControl* child = m_List->GetChild(i);
            const MwId* id = child->GetMwIdPtr();
            if (id && id->IsName() && std::string(id->GetName().GetText()) == name)
                return child;
        }
        return nullptr;
    }
    CControl* ChildNamed(const char* name) const
    {
        for (u32 i = 0; i < m_List->GetChildCount(); ++i)
        {
            CControl* child = m_List->GetChild(i);
            const MwId* id = child->GetMwIdPtr();
            if (id && id->IsName() && std::string(id->GetName().GetText()) == name)
                return child;
        }
        return nullptr;
    }
    std::string Text(const char* format, u32 row) const { return ServerListLabelText(Child(format, row)); }
    std::string Status() const { return ServerListLabelText(ChildNamed("StatusLine")); }
    std::vector<std::string> ShownServers() const
    {
        std::vector<std::string> names;
        for (u32 row = 1; row <= 8; ++row)
            if (Child("SelectServer%u", row)->IsVisible())
                names.push_back(Text("SelectServer%u", row));
        return names;
    }
    void Focus(const char* name) { m_List->SetFocusChild(ChildNamed(name)); }
    static std::array<f32, 3> Colour(CControl* control)
    {
        const f32(&c)[3] = static_cast<CControlLabel*>(control)->GetColor();
        return {c[0], c[1], c[2]};
    }

    COrqNetServerListRoom* m_Room = nullptr;
    CMwNodRef<COrqMenuServerList> m_List;
};
} // namespace

TEST_F(OrqMenuServerListTest, EnteringTheSceneLeavesOnlyRefreshAndTheScrollButtons)
{
    m_Sector->AddMobil(m_List.Get(), GmIso4Identity);
    for (u32 i = 0; i < m_List->GetChildCount(); ++i)
    {
        CControl* child = m_List->GetChild(i);
        const std::string name = child->GetMwIdPtr()->GetName().GetText();
        const bool kept = name == "Refresh" || name.rfind("Scroll", 0) == 0;
        EXPECT_EQ(child->IsVisible(), kept) << name;
    }
    EXPECT_EQ(m_List->GetSelected(), -1);
}

TEST_F(OrqMenuServerListTest, TwelveServersScrollDownClampsToTheLastPageAndUpReturnsToTheTop)
{
    AddServers(12);
    m_List->Update();
    EXPECT_EQ(ShownServers().front(), "Race of server01") << "sorted by name";
    EXPECT_EQ(ShownServers().back(), "Race of server08");

    m_List->ScrollServersDown();
    EXPECT_EQ(m_List->GetFirstServer(), 4u) << "8, clamped to 12 - 8";
    const std::vector<std::string> shown = ShownServers();
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown.front(), "Race of server05");
    EXPECT_EQ(shown.back(), "Race of server12");

    m_List->ScrollServersUp();
    EXPECT_EQ(m_List->GetFirstServer(), 0u) << "4 is below 7";
    EXPECT_EQ(ShownServers().front(), "Race of server01");
}

// The status line answers what the player asked for and keeps the answer
// while the page is drawn again: a query on the local network says
// "Querying servers..." all through the wait for answers (a host listed
// within it does not end it: this machine answers first as a host until its
// advert says it hosts nothing), then that a game was found or that none
// was; a host's query says "Connecting to '...'..." until the host answers.
// It never says "Connected": no client is.
TEST_F(OrqMenuServerListTest, TheStatusLineAnswersEachRequestAndClaimsNoConnection)
{
    // The texts compared are the English table's, whatever ran before.
    COrqLanguages::Get().BuildBuiltInTables();
    ASSERT_NE(COrqLanguages::Get().Select("English"), nullptr);
    const std::string connected = COrqLanguage::GetString(COrqMenuServerList::SlotConnected);
    const std::string querying = COrqLanguage::GetString(COrqMenuServerList::SlotQuerying);
    const std::string noGame = COrqLanguage::GetString(COrqLanguage::SlotNoGameFound);
    const std::string found = COrqLanguage::GetString(COrqMenuServerList::SlotServerFound);
    EXPECT_EQ(noGame, "No game found");
    EXPECT_EQ(found, "Server found");

    m_List->RefreshServers();
    EXPECT_EQ(Status(), querying);
    Frame(COrqMenuServerList::LanAnswerWaitMs - 500);
    m_List->Update();
    EXPECT_EQ(Status(), querying) << "still waiting for answers";
    Frame(1000);
    m_List->Update();
    EXPECT_EQ(Status(), noGame);
    EXPECT_TRUE(ChildNamed("StatusLine")->IsVisible());

    // This machine answers as a host, then its advert says it is a guest.
    m_List->RefreshServers();
    COrqNetMasterHost* self = AddHost("self");
    m_List->Update();
    EXPECT_EQ(Status(), querying) << "a host listed early does not end the wait";
    self->m_IsGuest = 1;
    m_Room->SetChanged(true);
    Frame(COrqMenuServerList::LanAnswerWaitMs);
    m_List->Update();
    EXPECT_EQ(Status(), noGame) << "a guest hosts no game";

    m_List->RefreshServers();
    m_List->Update();
    EXPECT_EQ(Status(), querying);
    AddServers(2);
    m_List->Update();
    EXPECT_EQ(Status(), querying);
    Frame(COrqMenuServerList::LanAnswerWaitMs);
    m_List->Update();
    EXPECT_EQ(Status(), found) << "the games listed answer the query";
    EXPECT_TRUE(ChildNamed("StatusLine")->IsVisible());
    Frame(COrqMenuServerList::LanAnswerWaitMs * 2);
    m_List->Update();
    EXPECT_EQ(Status(), found) << "the answer stays";

    Focus("SelectServer1");
    m_List->SelectServer();
    const std::string asking =
        std::string(COrqLanguage::GetString(COrqMenuServerList::SlotConnectingTo)) + " 'server01'...";
    EXPECT_EQ(Status(), asking);
    m_List->Update();
    m_List->Update();
    EXPECT_EQ(Status(), asking) << "redrawing the page keeps the line";
    EXPECT_NE(Status(), connected);
    // The host answers without a status text of its own: the line clears.
    COrqNetMasterHost* host = m_Room->GetHost(static_cast<u32>(m_List->GetSelected()));
    host->m_PingPending = 0;
    m_Room->SetChanged(true);
    m_List->Update();
    EXPECT_EQ(Status(), "");
}

TEST_F(OrqMenuServerListTest, FiveServersFillFiveRowsInTheirColoursAndCounts)
{
    AddServers(4);
    COrqNetMasterHost* closed = AddHost("server05", false, false);
    closed->m_RaceDesc->m_FleetRace = 0;
    closed->m_PlayerCount = 2;
    AddHost("watcher", true, true);
    m_List->Update();

    EXPECT_EQ(ShownServers().size(), 5u);
    for (u32 row = 6; row <= 8; ++row)
        for (const char* format :
             {"SelectServer%u", "ButtonServer%u", "ServerPing%u", "ServerPlayers%u", "ServerRegatta%u"})
            EXPECT_FALSE(Child(format, row)->IsVisible()) << format << row;
    EXPECT_EQ(m_List->GetServerRowRecord(5), -1);
    EXPECT_EQ(Text("ServerPlayers%u", 1), "1/8");
    EXPECT_EQ(Text("ServerPlayers%u", 5), "2/2") << "a duel";
    EXPECT_EQ(Colour(Child("ServerPing%u", 1)), (std::array<f32, 3>{0.f, 1.f, 0.f}));
    EXPECT_EQ(Colour(Child("ServerPing%u", 5)), (std::array<f32, 3>{1.f, 0.f, 0.f})) << "not accepting";
    EXPECT_EQ(ServerListLabelText(ChildNamed("NbConnectedPlayers")), "6");
    EXPECT_TRUE(Child("Player%u", 6)->IsVisible()) << "people include the guest";
    EXPECT_FALSE(Child("Player%u", 7)->IsVisible());
    EXPECT_FALSE(Child("ButtonClient%02u", 6)->IsVisible());
    EXPECT_FALSE(ChildNamed("Connect")->IsVisible()) << "nothing selected";
}

TEST_F(OrqMenuServerListTest, PeopleAreColouredByTheirStateAndAGuestLeadsToHisServer)
{
    // Sorted: "a-guest" (on no server), "b-guest" (on server09), "c-closed",
    // then the servers.
    AddHost("a-guest", true, true);
    AddHost("b-guest", true, true, "server09");
    AddHost("c-closed", true, false);
    AddServers(12);
    m_List->Update();
    EXPECT_EQ(Text("Player%u", 1), "a-guest");
    EXPECT_EQ(Colour(Child("Player%u", 1)), (std::array<f32, 3>{1.f, 1.f, 1.f}));
    EXPECT_EQ(Colour(Child("Player%u", 2)), (std::array<f32, 3>{0.f, 1.f, 0.f}));
    EXPECT_EQ(Colour(Child("Player%u", 3)), (std::array<f32, 3>{1.f, 0.f, 0.f}));

    Focus("ButtonClient00");
    m_List->SelectPlayer();
    EXPECT_EQ(m_List->GetSelected(), -1) << "a guest on no server selects nothing";
    EXPECT_FALSE(ChildNamed("ButtonClient00")->IsFocused());

    // server09 is the ninth of twelve servers, off the first page: it comes
    // fifth.
    Frame(2500);
    GetLog().GetCollector().Reset();
    Focus("ButtonClient01");
    m_List->SelectPlayer();
    EXPECT_EQ(m_List->GetFirstServer(), 4u);
    EXPECT_EQ(Text("SelectServer%u", 5), "Race of server09");
    ASSERT_GE(m_List->GetSelected(), 0);
    EXPECT_EQ(m_List->GetServerRowRecord(4), m_List->GetSelected());
    const std::string log = GetLog().GetCollector().GetText().GetText();
    EXPECT_NE(log.find("Client : b-guest is selected. (1)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Server : server09 is selected.\r\n"), std::string::npos) << log;

    // A server among the first five: the page goes back to the top.
    Focus("Player1");
    m_List->ScrollServersDown();
    const s32 person = m_List->GetPersonRowRecord(3); // server01, a hosting record
    ASSERT_GE(person, 0);
    m_List->SelectRecord(person);
    EXPECT_EQ(m_List->GetFirstServer(), 0u);
    EXPECT_EQ(m_List->GetSelected(), person);
}

TEST_F(OrqMenuServerListTest, ASelectionQueriesAtMostOnceEveryTwoSeconds)
{
    AddServers(3);
    m_List->Update();
    Frame(100);
    Focus("SelectServer2");
    m_List->SelectServer();
    const s32 second = m_List->GetServerRowRecord(1);
    EXPECT_EQ(m_List->GetSelected(), second);
    COrqNetMasterHost* host = m_Room->GetHost(static_cast<u32>(second));
    EXPECT_EQ(host->m_PingPending, 1u) << "queried";
    EXPECT_EQ(Status(),
              std::string(COrqLanguage::GetString(COrqMenuServerList::SlotConnectingTo)) + " 'server02'...");
    m_List->Update();
    EXPECT_TRUE(Child("ButtonServer%u", 2)->IsVisible());

    // Within two seconds: the selection moves, nothing else.
    Frame(1000);
    m_List->SetStatusLine("kept");
    Focus("SelectServer3");
    m_List->SelectServer();
    EXPECT_EQ(m_List->GetSelected(), m_List->GetServerRowRecord(2));
    EXPECT_EQ(m_Room->GetHost(static_cast<u32>(m_List->GetSelected()))->m_PingPending, 0u);
    EXPECT_EQ(Status(), "kept");

    // Later, the first one still pending: the waiting line, no new query.
    Frame(1500);
    Focus("SelectServer2");
    m_List->SelectServer();
    EXPECT_EQ(Status(),
              std::string(COrqLanguage::GetString(COrqMenuServerList::SlotAlreadyWaiting)) + " 'server02'.");
}

TEST_F(OrqMenuServerListTest, ARowNameOutsideTheTableSelectsNothing)
{
    AddServers(3);
    m_List->Update();
    Frame(5000);
    m_List->SelectServer(); // no focused child
    m_List->SelectPlayer();
    EXPECT_EQ(m_List->GetSelected(), -1);
    // Children whose names end in a row outside the tables.
    struct SBadRow
    {
        const char* m_Name;
        bool m_Server;
    };
    for (const SBadRow& bad :
         {SBadRow{"SelectServer9", true}, SBadRow{"SelectServer0", true}, SBadRow{"Refresh", true},
          SBadRow{"ButtonClient25", false}, SBadRow{"Player1", false}, SBadRow{"Refresh", false}})
    {
        CControl* child = ChildNamed(bad.m_Name);
        if (!child)
        {
            AddNamed(*m_List, NewLabel(), bad.m_Name);
            child = ChildNamed(bad.m_Name);
        }
        m_List->SetFocusChild(child);
        if (bad.m_Server)
            m_List->SelectServer();
        else
            m_List->SelectPlayer();
        EXPECT_EQ(m_List->GetSelected(), -1) << bad.m_Name;
    }
}

TEST_F(OrqMenuServerListTest, RefreshAndConnectDriveTheRoom)
{
    AddServers(2);
    m_List->Update();
    Focus("SelectServer1");
    m_List->SelectServer();
    m_List->Update();
    EXPECT_FALSE(ChildNamed("Connect")->IsVisible()) << "not reachable before the ping's answer";
    // The answer arrives.
    COrqNetMasterHost* host = m_Room->GetHost(static_cast<u32>(m_List->GetSelected()));
    host->m_IsReachable = 1;
    host->m_PingPending = 0;
    m_Room->SetChanged(true);
    m_List->Update();
    EXPECT_TRUE(ChildNamed("Connect")->IsVisible()) << "reachable, accepting host";

    m_List->ConnectServer();
    EXPECT_EQ(Status(), COrqLanguage::GetString(COrqMenuServerList::SlotConnecting));
    EXPECT_EQ(m_List->m_IsConnecting, 1u);
    EXPECT_EQ(m_List->GetSelected(), -1);
    // The next frames redraw nothing while nothing changes: the line keeps
    // saying the client is connecting.
    m_List->Update();
    m_List->Update();
    EXPECT_FALSE(m_Room->IsChanged());
    EXPECT_EQ(Status(), COrqLanguage::GetString(COrqMenuServerList::SlotConnecting));

    Focus("SelectServer1");
    Frame(2500);
    m_List->SelectServer();
    m_List->RefreshServers();
    EXPECT_EQ(m_List->GetSelected(), -1);
    EXPECT_EQ(Status(), COrqLanguage::GetString(COrqMenuServerList::SlotQuerying));

    // Without a room (networking off) nothing is asked or joined, but the
    // refresh is answered: networking is off.
    Game().ReleaseServerListRoom();
    m_List->SetStatusLine("");
    m_List->ConnectServer();
    EXPECT_EQ(Status(), "");
    m_List->RefreshServers();
    EXPECT_EQ(Status(), COrqLanguage::GetString(COrqLanguage::SlotNetworkOff));
}

// Host adverts come from other machines: long names with control bytes,
// more participants than entries, a long status text.
TEST_F(OrqMenuServerListTest, HostileAdvertsDrawWithinTheRows)
{
    std::string longName(255, 'n');
    longName[3] = '\x01';
    longName[10] = '\n';
    COrqNetMasterHost* host = AddHost(longName);
    host->m_RegattaName = CFastString(longName.c_str());
    host->m_PlayerCount = 200;
    host->m_HasPlayerList = 1;
    host->m_StatusText = CFastString(std::string(255, 's').c_str());
    for (u32 i = 0; i < 12; ++i)
    {
        CMwNodRef<COrqPlayerInfo> info = new COrqPlayerInfo;
        info->m_Name = CFastString(longName.c_str());
        info->m_Flag = 0xFFFFFFF0u;
        info->m_Boat = 99999;
        host->m_Participants.emplace_back(info.Get());
    }
    m_List->Update();
    Focus("SelectServer1");
    m_List->SelectServer();
    m_List->Update();
    EXPECT_EQ(Text("SelectServer%u", 1), longName);
    EXPECT_EQ(Status(), std::string(255, 's'));
    for (u32 row = 1; row <= 8; ++row)
    {
        auto* entry = static_cast<COrqMenuPlayerInfos*>(Child("InfoPlayer%u", row));
        EXPECT_EQ(std::string(entry->GetName().GetText()), longName) << row;
        EXPECT_FALSE(entry->IsFollowing());
    }
}
