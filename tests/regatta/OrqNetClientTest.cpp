// The game's guest: refusals, joining a scripted host on 127.0.0.1, the
// boats' states it takes and sends, takeover candidates, a lost host, and a
// host that sends what a host should not.
#include "regatta/net/OrqNetClient.h"

#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "control/ControlEntry.h"
#include "control/ControlLabel.h"
#include "foundation/base/Log.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMenuEnum.h"
#include "regatta/OrqMenuPlayerList.h"
#include "regatta/OrqMenuServerList.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqRegatta.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetServerListRoom.h"
#include "scene/Scene2d.h"

#include "OrqNetTestUtil.h"

#include <gtest/gtest.h>

class OrqNetClientTest : public COrqNetGameFixture
{
protected:
    void SetUp() override { MakeSessions(false); }

    void StartHost(const char* refusal = "")
    {
        m_Host = new COrqScriptedHost;
        m_Host->m_Refusal = refusal;
        ASSERT_TRUE(m_Host->Start(false, OrqNetTestConfig()));
    }
    CNetClientSlot* HostSlot() const
    {
        return m_Host->GetClientCount() != 0 ? m_Host->GetClient(0) : nullptr;
    }
    void HostSends(CNetNod& form)
    {
        ASSERT_NE(HostSlot(), nullptr);
        HostSlot()->SendForm(form);
    }
    // Connected, ids given (the local player gets `id`), in the lobby.
    void JoinAsGuest(u32 id)
    {
        StartHost();
        ASSERT_TRUE(m_Client->Connect(m_Host->GetServerInfo()));
        ASSERT_TRUE(RunUntil([&] { return !m_Host->Admins(CNetFormOrqAdmin::Command_PlayerIds).empty(); }));
        HostSends(*OrqTestAdminIds(CNetFormOrqAdmin::Command_PlayerIds, {id}));
        ASSERT_TRUE(
            RunUntil([&] { return !m_Host->Admins(CNetFormOrqAdmin::Command_PlayersJoined).empty(); }));
        HostSends(*OrqTestAdminPlayers(CNetFormOrqAdmin::Command_PlayersJoined, {{id, "Guesty"}}));
        ASSERT_TRUE(RunUntil([&] { return m_Client->GetState() == COrqNetClient::State_Lobby; }));
    }
    static CFastString Reason(u32 slot) { return CFastString(COrqLanguage::GetString(slot)); }
};

TEST_F(OrqNetClientTest, ConnectFailuresKeepTheirReasonTranslated)
{
    struct SCase
    {
        const char* m_Reason;
        std::string m_Kept;
    };
    const SCase cases[] = {
        {"Please upgrade: your exe version does not match the server version.", Reason(72).GetText()},
        {"This server has not upgraded to current version.", Reason(73).GetText()},
        {"Your exe version does not match.", Reason(73).GetText()},
        {"Already racing...", "Already racing..."},
        {"There are too many players.", "There are too many players."},
    };
    for (const SCase& c : cases)
    {
        m_Host = nullptr;
        StartHost(c.m_Reason);
        m_Client->SetConnecting(true);
        ASSERT_TRUE(m_Client->Connect(m_Host->GetServerInfo()));
        ASSERT_TRUE(RunUntil([&] { return !m_Client->IsConnecting(); })) << c.m_Reason;
        EXPECT_EQ(std::string(m_Client->GetLastRefusal().GetText()), c.m_Kept);
        m_Host->Stop();
    }
    EXPECT_EQ(std::string(Reason(72).GetText()),
              "Please upgrade: your game version does not match the server version.");
}

TEST_F(OrqNetClientTest, JoiningAsksForIdsAndEntersTheLobby)
{
    JoinAsGuest(5);
    CNetFormOrqAdmin* ask = m_Host->Admins(CNetFormOrqAdmin::Command_PlayerIds)[0];
    u32 count = 0;
    ask->m_Payload.Rewind();
    ask->m_Payload.Read(&count, 4);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Game().GetMenuParticipant(0)->m_Id, 5u);
    ASSERT_NE(Game().GetNetRoom(), nullptr);
    EXPECT_EQ(Game().GetNetRoom()->GetClientCount(), 1u);
    ASSERT_TRUE(RunUntil([&] { return m_Host->Count(CNetFormOrqGameConfig::ClassId) != 0; }));

    // Host ids: appended once each, at most eight; longer lists refused.
    HostSends(*OrqTestAdminIds(CNetFormOrqAdmin::Command_HostPlayerIds, {0, 1}));
    HostSends(*OrqTestAdminIds(CNetFormOrqAdmin::Command_HostPlayerIds, {1, 2}));
    CMwNodRef<CNetFormOrqAdmin> nine = new CNetFormOrqAdmin;
    nine->m_Command = CNetFormOrqAdmin::Command_HostPlayerIds;
    const u32 words[10] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    nine->m_Payload.Write(words, sizeof(words));
    nine->m_Payload.Rewind();
    HostSends(*nine);
    RunUntil([&] { return m_Client->GetHostPlayerIds().size() >= 3; });
    Settle();
    EXPECT_EQ(m_Client->GetHostPlayerIds(), (std::vector<u32>{0, 1, 2}));
}

TEST_F(OrqNetClientTest, LoadAndStartFollowTheHost)
{
    Game().SetCurrentRegatta(CMwNodRef<COrqRegatta>(new COrqRegatta).Get());
    JoinAsGuest(3);
    CMwNodRef<COrqNetServerDesc> race = new COrqNetServerDesc;
    race->m_Laps = 3;
    race->m_Site = 2;
    HostSends(*OrqTestAdminWords(CNetFormOrqAdmin::Command_LoadRace, {race->PackSettings(), 0x12345678u}));
    ASSERT_TRUE(RunUntil([&] { return m_Client->GetState() == COrqNetClient::State_Loaded; }));
    EXPECT_EQ(Game().GetLoadNetRaceCalls(), 1u);
    EXPECT_EQ(Game().GetRaceDesc()->m_Laps, 3u);
    EXPECT_EQ(Game().GetRaceDesc()->m_Site, 2u);
    EXPECT_EQ(static_cast<CNetRaceGame&>(Game()).m_RandomAtSceneBuild, 0x12345678u);
    EXPECT_EQ(Game().GetRaceRegatta()->GetStartTime(), 35999000u);
    ASSERT_TRUE(RunUntil([&] { return !m_Host->Admins(CNetFormOrqAdmin::Command_LoadRace).empty(); }));

    HostSends(*OrqTestAdminWords(CNetFormOrqAdmin::Command_Start, {123456}));
    ASSERT_TRUE(RunUntil([&] { return m_Client->GetState() == COrqNetClient::State_Racing; }));
    EXPECT_EQ(Game().GetRaceRegatta()->GetStartTime(), 123456u);
    EXPECT_TRUE(m_Client->IsStateSenderInstalled());
    // A second start changes nothing.
    HostSends(*OrqTestAdminWords(CNetFormOrqAdmin::Command_Start, {999}));
    Settle();
    EXPECT_EQ(Game().GetRaceRegatta()->GetStartTime(), 123456u);
}

// Entries for every player or none; never this machine's own boats; ids
// that name nobody skipped.
TEST_F(OrqNetClientTest, HostStatesSkipOwnBoatsAndUnknownIds)
{
    COrqPlayerInfo* me = Game().GetMenuParticipant(0);
    me->m_Id = 7;
    CMwNodRef<COrqPlayerInfo> other = new COrqPlayerInfo;
    other->m_PlayerType = EOrqPlayerType_Net;
    COrqPlayer* mine = AddRacePlayer(7, false, me, 0.0f);
    COrqPlayer* three = AddRacePlayer(3, true, other.Get(), 100.0f);
    COrqPlayer* nine = AddRacePlayer(9, true, other.Get(), 200.0f);
    COrqPlayer* four = AddRacePlayer(4, true, other.Get(), 300.0f);
    const std::vector<u8> far = BoatRecord(-500.0f, 0.0f);
    u32 stamp = GameTime();

    // 3 entries for 4 players: ignored entirely.
    m_Client->OnFormReceived(OrqTestGameState(++stamp, {{3, far}, {9, far}, {4, far}}).Get());
    EXPECT_EQ(BoatX(three), 100.0f);
    // The discard marker.
    CMwNodRef<CNetFormOrqGameState> discarded =
        OrqTestGameState(++stamp, {{3, far}, {9, far}, {4, far}, {7, far}});
    discarded->m_Discard = 1;
    m_Client->OnFormReceived(discarded.Get());
    EXPECT_EQ(BoatX(three), 100.0f);
    // Own entry first, an unknown id, then the others still read in place.
    m_Client->OnFormReceived(OrqTestGameState(++stamp, {{7, far}, {3, far}, {42, far}, {9, far}}).Get());
    EXPECT_EQ(BoatX(mine), 0.0f);
    EXPECT_LT(BoatX(three), 0.0f);
    EXPECT_LT(BoatX(nine), 0.0f);
    EXPECT_EQ(BoatX(four), 300.0f);
}

// With players 3, 7 and 9 and the local player 7, one state every third
// step, each delivered to the host with the one local boat. The sender waits
// while the connection still has data queued (the join's own forms at
// first), so each step is followed by the poll that flushes it, as the
// scheduler runs them.
TEST_F(OrqNetClientTest, SenderSendsEveryThirdStepAmongThreePlayers)
{
    JoinAsGuest(7);
    CMwNodRef<COrqPlayerInfo> other = new COrqPlayerInfo;
    other->m_PlayerType = EOrqPlayerType_Net;
    AddRacePlayer(9, true, other.Get(), 0.0f);
    AddRacePlayer(7, false, Game().GetMenuParticipant(0), 10.0f);
    AddRacePlayer(3, true, other.Get(), 20.0f);
    ASSERT_TRUE(RunUntil([&] { return !m_Client->IsSending(); }));
    const u32 before = m_Host->Count(CNetFormOrqGameState::ClassId);
    std::vector<u32> sentAt;
    for (u32 i = 0; i < 9; ++i)
    {
        const u32 queued = m_Client->GetConnection()->GetQueueLength();
        m_Client->SenderStep();
        if (m_Client->GetConnection()->GetQueueLength() > queued)
            sentAt.push_back(i);
        ASSERT_TRUE(RunUntil([&] { return !m_Client->IsSending(); }));
    }
    EXPECT_EQ(sentAt, (std::vector<u32>{0, 3, 6}));
    ASSERT_TRUE(RunUntil([&] { return m_Host->Count(CNetFormOrqGameState::ClassId) >= before + 3; }));
    Settle();
    EXPECT_EQ(m_Host->Count(CNetFormOrqGameState::ClassId), before + 3);
    for (const CMwNodRef<CNetNod>& form : m_Host->m_Forms)
        if (form->GetClassId() == CNetFormOrqGameState::ClassId)
        {
            EXPECT_EQ(static_cast<CNetFormOrqGameState*>(form.Get())->m_EntryCount, 1u);
        }
}

// Measured at 40 ms, 0 ms, no answer, and this machine: sent as 1, 40, then
// the two unreachable entries; the log counts two of four.
TEST_F(OrqNetClientTest, CandidatesAreMeasuredSortedAndSent)
{
    Game().GetNetDesc()->m_IsGuest = 0;
    m_Server->SetState(COrqNetServer::State_Lobby);
    ASSERT_TRUE(m_Server->Start(false, OrqNetTestConfig()));
    COrqScriptedGuest& peer = NewGuest("peer");
    ASSERT_TRUE(Connect(peer));

    std::vector<COrqNetClient::SCandidate> candidates(4);
    const char* names[4] = {"slow", "quick", "silent", "self"};
    for (u32 i = 0; i < 4; ++i)
    {
        candidates[i].m_PlayerId = i + 1;
        candidates[i].m_Name = names[i];
        candidates[i].m_ServerInfo = new CNetServerInfo;
        candidates[i].m_ServerInfo->SetAddresses(CNetAddress(0x7F000002u + i, 0),
                                                 COrqNetClient::CandidatePort, COrqNetClient::CandidatePort,
                                                 names[i]);
    }
    candidates[3].m_ServerInfo->m_ResolvedTcpAddress = m_Server->GetServerInfo().m_ResolvedTcpAddress;
    m_Client->SetState(COrqNetClient::State_Measuring);
    m_Client->GetCandidates() = candidates;
    const u32 answers[4] = {40, 0, COrqNetClient::Unreachable, 5};
    for (u32 i = 0; i < 4; ++i)
        m_Client->OnServerPing(candidates[i].m_ServerInfo.Get(), answers[i], nullptr);

    std::vector<u32> order;
    for (const COrqNetClient::SCandidate& c : m_Client->GetCandidates())
        order.push_back(c.m_Reachability);
    EXPECT_EQ(order, (std::vector<u32>{1, 40, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    EXPECT_STREQ(m_Client->GetCandidates()[0].m_Name.GetText(), "quick");

    // The guest gets the list with the resolved addresses.
    ASSERT_TRUE(RunUntil([&] { return !peer.Admins(CNetFormOrqAdmin::Command_Candidates).empty(); }));
    CMwNodRef<COrqNetClient> reader = new COrqNetClient(nullptr, "reader");
    CNetFormOrqAdmin* list = peer.Admins(CNetFormOrqAdmin::Command_Candidates)[0];
    list->m_Payload.Rewind();
    CClassicArchive ar;
    ar.OpenRead(&list->m_Payload, false);
    reader->ArchiveCandidates(ar);
    ar.CloseRead();
    ASSERT_EQ(reader->GetCandidates().size(), 4u);
    EXPECT_EQ(reader->GetCandidates()[0].m_Reachability, 1u);
    EXPECT_EQ(reader->GetCandidates()[0].m_ServerInfo->m_ResolvedTcpAddress,
              CNetAddress(0x7F000003u, COrqNetClient::CandidatePort));
    EXPECT_STREQ(reader->GetCandidates()[3].m_Name.GetText(), "self");
}

// Taken in by the host, the guest's menus open the lobby page over the
// server list, once: where its players tick their ready boxes.
TEST_F(OrqNetClientTest, ATakenInGuestOpensTheLobbyPage)
{
    CMwNodRef<CScene2d> scene = new CScene2d;
    scene->CreateSector(-1, -1, 1, 1);
    Game().SetMenuScene2d(scene.Get());
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    menu->SetScene2d(scene.Get());
    CGameMenuFrame* list = menu->NewFrame();
    *list->GetMwIdPtr() = MwId::CreateFromName(CSalvorin::ServerListPage);
    CGameMenuFrame* lobby = menu->NewFrame();
    *lobby->GetMwIdPtr() = MwId::CreateFromName(CSalvorin::LobbyPage);
    Game().ShowMenu(menu.Get(), false);
    ASSERT_EQ(menu->GetTopFrame(), list);

    JoinAsGuest(4);
    EXPECT_EQ(menu->GetTopFrame(), lobby);
    ASSERT_EQ(menu->GetStack().size(), 2u);
    // Another guest's arrival, and this one's told again, open nothing more.
    HostSends(*OrqTestAdminPlayers(CNetFormOrqAdmin::Command_PlayersJoined, {{9, "other"}}));
    HostSends(*OrqTestAdminPlayers(CNetFormOrqAdmin::Command_PlayersJoined, {{4, "Guesty"}}));
    Settle();
    EXPECT_EQ(menu->GetStack().size(), 2u);
    // Gone back to the browser by hand, the guest stays there.
    menu->Back();
    HostSends(*OrqTestAdminPlayers(CNetFormOrqAdmin::Command_PlayersJoined, {{4, "Guesty"}}));
    Settle();
    EXPECT_EQ(menu->GetTopFrame(), list);
}

// The browser's join through the game's client: the line says
// "Connecting..." until the host takes the client in ("Connected") or
// refuses it (its reason, as the client keeps it); the host's answer to the
// row's query never reads as a connection.
TEST_F(OrqNetClientTest, TheBrowserSaysWhatBecameOfAJoin)
{
    Game().CreateServerListRoom();
    COrqNetServerListRoom* room = Game().GetNetServerListRoom();
    ASSERT_NE(room, nullptr);
    CMwNodRef<COrqMenuServerList> browser = new COrqMenuServerList;
    for (const char* name : {"SelectServer1", "Connect"})
    {
        auto* button = new CControlButton;
        button->SetIdName(name);
        browser->AddChild(button);
    }
    auto* status = new CControlLabel;
    status->SetIdName("StatusLine");
    status->SetLabelAndFont("", nullptr, 0.04f, 1.f);
    browser->AddChild(status);
    const auto line = [&] { return std::string(status->GetLabel().GetText()); };
    const std::string connected = COrqLanguage::GetString(COrqMenuServerList::SlotConnected);
    const std::string connecting = COrqLanguage::GetString(COrqMenuServerList::SlotConnecting);
    for (const char* refusal : {"There are too many players.", ""})
    {
        SCOPED_TRACE(*refusal != '\0' ? refusal : "taken in");
        m_Host = nullptr;
        StartHost(refusal);
        room->ClearHosts();
        room->AddFoundServer(m_Host->GetServerInfo());
        // The host's answer to the row's query.
        Frame(COrqMenuServerList::QueryIntervalMs + 100);
        browser->Update();
        browser->SetFocusChild(browser->GetChild(0));
        browser->SelectServer();
        ASSERT_GE(browser->GetSelected(), 0);
        COrqNetMasterHost* host = room->GetHost(static_cast<u32>(browser->GetSelected()));
        host->m_PingPending = 0;
        host->m_IsReachable = 1;
        host->m_IsAccepting = 1;
        room->SetChanged(true);
        browser->Update();
        EXPECT_NE(line(), connected) << "answered, not connected";
        browser->ConnectServer();
        EXPECT_EQ(line(), connecting);
        ASSERT_TRUE(RunUntil(
            [&]
            {
                browser->Update();
                return !m_Client->IsConnecting();
            }));
        browser->Update();
        EXPECT_EQ(line(), *refusal != '\0' ? std::string(refusal) : connected);
        m_Client->Disconnect();
        Settle();
        m_Host->Stop();
    }
    // The room holds the fixture's client uncounted: it goes first.
    Game().ReleaseServerListRoom();
}

// A lost host in the lobby: the menus go back to the server list page.
TEST_F(OrqNetClientTest, ALostHostTakesTheMenusBackToTheServerList)
{
    CMwNodRef<CScene2d> scene = new CScene2d;
    scene->CreateSector(-1, -1, 1, 1);
    Game().SetMenuScene2d(scene.Get());
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    menu->SetScene2d(scene.Get());
    CGameMenuFrame* list = menu->NewFrame();
    *list->GetMwIdPtr() = MwId::CreateFromName(CSalvorin::ServerListPage);
    CGameMenuFrame* lobby = menu->NewFrame();
    *lobby->GetMwIdPtr() = MwId::CreateFromName("ServerPlayerList");
    Game().ShowMenu(menu.Get(), false);
    menu->PushFrame(lobby);
    ASSERT_EQ(menu->GetTopFrame(), lobby);

    JoinAsGuest(4);
    m_Host->Stop();
    ASSERT_TRUE(RunUntil([&] { return m_Client->GetState() == COrqNetClient::State_Idle; }));
    EXPECT_STREQ(Game().GetNetMenuRequest().GetText(), "ClientServerList");
    EXPECT_EQ(menu->GetTopFrame(), list);
    EXPECT_EQ(Game().GetNetRoom(), nullptr);
    EXPECT_EQ(Game().GetMigrateHostCalls(), 0u);
}

// Sent back to the server list from the lobby, the guest is told why: the
// host left its players out of the race (command 11, then the connection
// closed), or the host was lost without a word. The line says it once, and
// the host's row is asked again, and taken as full when it raced without
// this machine, so that it is not joined on what it said before. A guest
// that leaves on its own ("Leave") goes back to the list too, and no line
// tells it of a lost connection.
TEST_F(OrqNetClientTest, AGuestSentBackFromTheLobbyIsToldWhy)
{
    CMwNodRef<CScene2d> scene = new CScene2d;
    scene->CreateSector(-1, -1, 1, 1);
    Game().SetMenuScene2d(scene.Get());
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    menu->SetScene2d(scene.Get());
    CGameMenuFrame* listPage = menu->NewFrame();
    *listPage->GetMwIdPtr() = MwId::CreateFromName(CSalvorin::ServerListPage);
    CGameMenuFrame* lobby = menu->NewFrame();
    *lobby->GetMwIdPtr() = MwId::CreateFromName(CSalvorin::LobbyPage);
    auto* browser = new COrqMenuServerList;
    auto* status = new CControlLabel;
    status->SetIdName("StatusLine");
    status->SetLabelAndFont("", nullptr, 0.04f, 1.f);
    browser->AddChild(status);
    listPage->AddChild(browser);
    Game().ShowMenu(menu.Get(), false);
    Game().CreateServerListRoom();
    COrqNetServerListRoom* room = Game().GetNetServerListRoom();
    ASSERT_NE(room, nullptr);

    enum class EEnd
    {
        LeftOut,
        HostLost,
        GuestLeaves,
    };
    struct SCase
    {
        EEnd m_End;
        const char* m_Name;
        const char* m_Line; // the status line's text after the return
    };
    const SCase cases[] = {
        {EEnd::LeftOut, "left out", COrqLanguage::GetString(COrqLanguage::SlotLeftOutNotReady)},
        {EEnd::HostLost, "host lost", COrqLanguage::GetString(COrqLanguage::SlotHostLost)},
        {EEnd::GuestLeaves, "guest leaves", ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        status->SetLabel("");
        menu->PushFrame(lobby);
        m_Host = nullptr;
        JoinAsGuest(4);
        // The host as the browser last heard of it: open to joins.
        room->ClearHosts();
        room->AddFoundServer(m_Host->GetServerInfo());
        ASSERT_EQ(room->GetHostCount(), 1u);
        room->GetHost(0)->m_IsReachable = 1;
        room->GetHost(0)->m_IsAccepting = 1;
        ASSERT_TRUE(room->IsHostJoinable(0));

        // The host reads what the guest sent last before it closes (an
        // unread close resets the stream, losing what it sent).
        Settle();
        if (c.m_End == EEnd::LeftOut)
            HostSends(*OrqTestAdmin(CNetFormOrqAdmin::Command_LeftOut));
        if (c.m_End == EEnd::GuestLeaves)
            Game().Disconnect();
        else
        {
            HostSlot()->GetConnection()->FlushTcp();
            m_Host->DropClient(HostSlot());
        }
        ASSERT_TRUE(RunUntil([&] { return m_Client->GetState() == COrqNetClient::State_Idle; }));
        EXPECT_EQ(menu->GetTopFrame(), listPage);
        browser->Update();
        EXPECT_EQ(std::string(status->GetLabel().GetText()), c.m_Line);
        if (*c.m_Line != '\0')
        {
            EXPECT_TRUE(status->IsVisible()) << "the page shown again hides the line but this";
        }
        EXPECT_FALSE(m_Client->HasLeaveNotice()) << "said once";
        EXPECT_FALSE(room->IsHostJoinable(0));
        EXPECT_EQ(room->GetHost(0)->m_PingPending, 1u) << "asked again";
        EXPECT_EQ(room->GetHost(0)->m_IsAccepting, c.m_End == EEnd::LeftOut ? 0u : 1u);
        m_Host->Stop();
        Settle();
    }
    // A line for another reason is not taken for this one.
    EXPECT_NE(std::string(COrqLanguage::GetString(COrqLanguage::SlotLeftOutNotReady)),
              COrqLanguage::GetString(COrqLanguage::SlotHostLost));
    // The room holds the fixture's client uncounted: it goes first.
    Game().ReleaseServerListRoom();
}

// On a guest the lobby's choosers and name of the race are the host's:
// read-only, unfocusable and grey, showing what the host sent, and a step
// changes nothing; hosting frees them, but for the race kind while more
// than two sail.
TEST_F(OrqNetClientTest, AGuestsLobbyChoosersFollowTheHost)
{
    CMwNodRef<CControlContainer> page = new CControlContainer;
    CMwNodRef<COrqMenuPlayerList> list = new COrqMenuPlayerList;
    page->AddChild(list.Get());
    auto* boatType = new COrqMenuEnum;
    ASSERT_TRUE(boatType->BindMember(&Game(), "MenuSelectedBoatType"));
    page->AddChild(boatType);
    // The race kind sits in its labelled line, as the menus build it.
    auto* line = new CControlContainer;
    auto* raceKind = new COrqMenuEnum;
    raceKind->SetIdName(COrqNetGameRoom::RaceKindControl);
    ASSERT_TRUE(raceKind->BindMember(&Game(), "MenuParcours"));
    line->AddChild(raceKind);
    page->AddChild(line);
    auto* name = new CControlEntry;
    ASSERT_TRUE(name->BindMember(&Game(), "RegattaName"));
    page->AddChild(name);
    const std::vector<CControl*> race = {boatType, raceKind, name};
    boatType->SetWrap(true);
    raceKind->SetWrap(true);
    for (CControl* control : race)
        control->SetFlag(CControl::Flag_CanHaveFocus | CControl::Flag_IsMouseFocus, true);
    const auto expectLocked = [](CControl* control, bool locked)
    {
        EXPECT_EQ(control->IsReadOnly(), locked);
        EXPECT_EQ(control->HasFlag(CControl::Flag_CanHaveFocus), !locked);
        EXPECT_EQ(control->HasFlag(CControl::Flag_IsMouseFocus), !locked);
        if (control->IsKindOf(CControlEnum::ClassId))
        {
            EXPECT_EQ(static_cast<CControlEnum*>(control)->m_Color[0], locked ? 0.5f : 1.0f);
        }
    };

    JoinAsGuest(4);
    CMwNodRef<COrqNetServerDesc> hosts = new COrqNetServerDesc;
    hosts->m_BoatType = 2;
    hosts->m_FleetRace = 1;
    CMwNodRef<CNetFormOrqGameConfig> form = new CNetFormOrqGameConfig;
    form->m_Kind = CNetFormOrqGameConfig::Kind_RaceDesc;
    hosts->WritePayload(form->m_Payload);
    form->m_Payload.Rewind();
    HostSends(*form);
    ASSERT_TRUE(RunUntil([&] { return Game().GetRaceDesc()->m_BoatType == 2; }));

    list->Update();
    for (CControl* control : race)
    {
        SCOPED_TRACE(control->GetClassInfo()->m_Name);
        expectLocked(control, true);
    }
    boatType->RefreshValue();
    raceKind->RefreshValue();
    EXPECT_EQ(boatType->GetEnumIndex(), 2u) << "the host's class shows";
    boatType->Incr();
    raceKind->Incr();
    EXPECT_EQ(Game().GetRaceDesc()->m_BoatType, 2u);
    EXPECT_EQ(Game().GetRaceDesc()->m_FleetRace, 1u);
    EXPECT_EQ(boatType->GetEnumIndex(), 2u);

    // Hosting: free again; the race kind stays locked while three sail.
    Game().GetNetDesc()->m_IsGuest = 0;
    list->Update();
    for (CControl* control : race)
        expectLocked(control, false);
    Game().GetNetRoom()->OnClientDescReceived(*OrqTestClientDesc(7, "seven", false));
    Game().GetNetRoom()->OnClientDescReceived(*OrqTestClientDesc(8, "eight", false));
    Game().GetNetDesc()->m_IsGuest = 1;
    list->Update();
    expectLocked(raceKind, true);
    Game().GetNetDesc()->m_IsGuest = 0;
    list->Update();
    expectLocked(boatType, false);
    expectLocked(name, false);
    expectLocked(raceKind, true);
    boatType->Decr();
    EXPECT_EQ(Game().GetRaceDesc()->m_BoatType, 1u) << "the host's own choice";
}

// The guest's finish goes to the host as admin command 7: the player id,
// then the record as it archives itself (its tag, then its race time).
TEST_F(OrqNetClientTest, FinishCarriesTheRecordsTag)
{
    JoinAsGuest(4);
    CMwNodRef<COrqPairRecord> record = new COrqPairRecord;
    record->m_Tag = 3;
    record->m_Time = 251.25f;
    m_Client->SendFinish(4, *record);
    ASSERT_TRUE(RunUntil([&] { return !m_Host->Admins(CNetFormOrqAdmin::Command_Finish).empty(); }));
    CClassicBufferMemory& payload = m_Host->Admins(CNetFormOrqAdmin::Command_Finish)[0]->m_Payload;
    ASSERT_EQ(payload.GetSize(), 12u);
    payload.Rewind();
    u32 words[2] = {};
    f32 time = 0.0f;
    payload.Read(words, 8);
    payload.Read(&time, 4);
    EXPECT_EQ(words[0], 4u);
    EXPECT_EQ(words[1], 3u);
    EXPECT_EQ(time, 251.25f);
}

// The host's word on this machine's own player (a description under its id,
// as a host may echo it with another name) renames nothing here: the
// player's records keep the name typed on this machine; another player's
// description fills a record that is none of the local player's.
TEST_F(OrqNetClientTest, TheHostsWordNeverRenamesThisMachinesPlayer)
{
    JoinAsGuest(4);
    COrqNetGameRoom* room = Game().GetNetRoom();
    HostSends(*OrqTestClientDesc(4, "Player 1", true));
    HostSends(*OrqTestClientDesc(9, "Ann", true));
    ASSERT_TRUE(RunUntil([&] { return room->FindClient(9) != nullptr; }));
    Settle();
    EXPECT_STREQ(Game().GetProfileRecord()->m_Name.GetText(), "Guesty");
    EXPECT_STREQ(room->FindClient(4)->GetInfo()->m_Name.GetText(), "Guesty");
    const COrqPlayerInfo* other = room->FindClient(9)->GetInfo();
    EXPECT_STREQ(other->m_Name.GetText(), "Ann");
    EXPECT_NE(other, Game().GetProfileRecord());
    for (u32 list = 0; list < CSalvorin::SavedListCount; ++list)
        EXPECT_NE(other, Game().GetSavedListLead(list)) << list;
}

// A hostile host: its word never drops this machine's own player, and
// while racing a stranger's answer is not joined; a host gone silent
// mid-race starts the takeover.
TEST_F(OrqNetClientTest, AHostileHostCannotDropTheOwnPlayerNorLureTheGuest)
{
    JoinAsGuest(6);
    COrqNetGameRoom* room = Game().GetNetRoom();
    HostSends(*OrqTestClientDesc(8, "other", true));
    ASSERT_TRUE(RunUntil([&] { return room->FindClient(8) != nullptr; }));
    HostSends(*OrqTestAdminPlayers(CNetFormOrqAdmin::Command_PlayersLeft, {{6, "Guesty"}, {8, "other"}}));
    ASSERT_TRUE(RunUntil([&] { return room->FindClient(8) == nullptr; }));
    EXPECT_NE(room->FindClient(6), nullptr);

    // Candidate lists longer than eight are refused whole.
    CMwNodRef<CNetFormOrqAdmin> many = new CNetFormOrqAdmin;
    many->m_Command = CNetFormOrqAdmin::Command_Candidates;
    const u32 count = 9;
    many->m_Payload.Write(&count, 4);
    std::vector<u8> zeros(9 * 64, 0);
    many->m_Payload.Write(zeros.data(), static_cast<u32>(zeros.size()));
    many->m_Payload.Rewind();
    HostSends(*many);
    Settle();
    EXPECT_TRUE(m_Client->GetCandidates().empty());

    // Racing: a stranger's session answer is not joined.
    m_Client->SetState(COrqNetClient::State_Racing);
    CMwNodRef<CNetServerInfo> stranger = new CNetServerInfo;
    stranger->SetAddresses(CNetAddress(0x7F000009u, 0), 2350, 2350, "stranger");
    CNetConnection* before = m_Client->GetConnection();
    m_Client->OnServerFound(stranger.Get(), 1);
    EXPECT_EQ(m_Client->GetConnection(), before);

    // The host goes silent: the next tick drops the host's players and
    // starts the takeover.
    m_Host->Stop();
    ASSERT_TRUE(RunUntil([&] { return Game().GetMigrateHostCalls() == 1; }));
    EXPECT_FALSE(m_Client->IsStateSenderInstalled());
}
