// The game object's network session on 127.0.0.1: networking on and off,
// the server's name, the advert's address, hosting and back to a guest,
// hosting refused on taken ports, chat lines shown, host migration, the
// host's race load and its race news to the guests.
#include "foundation/LogCapture.h"
#include "foundation/base/MwRandom.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqMenuChat.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "regatta/net/OrqNetServerListRoom.h"

#include "OrqNetTestUtil.h"
#include "SalvorinTestPort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class SalvorinNetSessionTest : public COrqNetGameFixture
{
protected:
    void SetUp() override
    {
        m_Port = SalvorinFreeTestPort();
        ASSERT_NE(m_Port, 0u);
        Game().m_ConfigDefaultServerPort = m_Port;
        Game().GetMenuParticipant(0)->m_Name = "Ann";
    }
    void TearDown() override
    {
        m_Server = nullptr;
        m_Client = nullptr;
        Game().SetNetworkEnabled(false);
    }
    // The fixture's steps drive the game's own sessions.
    void UseGameSessions()
    {
        m_Server = Game().GetServer();
        m_Client = Game().GetClient();
    }

    u16 m_Port = 0;
};

TEST_F(SalvorinNetSessionTest, NetworkingOnTwiceMakesOneGuestNamedAfterTheFirstPlayer)
{
    CSalvorin& game = Game();
    game.SetNetworkEnabled(true);
    COrqNetServer* server = game.GetServer();
    COrqNetClient* client = game.GetClient();
    ASSERT_NE(server, nullptr);
    ASSERT_NE(client, nullptr);
    game.SetNetworkEnabled(true);
    EXPECT_EQ(game.GetServer(), server);
    EXPECT_EQ(game.GetClient(), client);

    // "Ann_" and a number below 32 768 names both sessions; the advert is
    // the host session's own description.
    const std::string name = client->GetClientInfo().m_UserName.GetText();
    ASSERT_EQ(name.rfind("Ann_", 0), 0u) << name;
    const std::string number = name.substr(4);
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_LT(std::stoul(number), 32768u);
    EXPECT_STREQ(server->GetServerInfo().m_SessionName.GetText(), name.c_str());
    EXPECT_STREQ(game.GetNetDesc()->m_HostName.GetText(), server->GetServerInfo().m_HostName.GetText());

    // A guest at first: the host session gone, no lobby, the browser's room.
    EXPECT_TRUE(game.IsNetServerStarted());
    EXPECT_EQ(server->GetServerInfo().m_TcpAddress.GetPort(), m_Port);
    EXPECT_FALSE(game.IsServer());
    EXPECT_EQ(server->GetState(), COrqNetServer::State_Gone);
    EXPECT_EQ(game.GetNetRoom(), nullptr);
    EXPECT_NE(game.GetNetServerListRoom(), nullptr);
    EXPECT_EQ(game.GetNetDesc()->m_IsAccepting, 1u);

    game.SetNetworkEnabled(false);
    EXPECT_EQ(game.GetServer(), nullptr);
    EXPECT_EQ(game.GetClient(), nullptr);
    EXPECT_EQ(game.GetNetServerListRoom(), nullptr);
    EXPECT_FALSE(game.IsNetworkGame());
}

// Networking switched off (leaving a network race does it) ends hosting: a
// later lobby is not a host's without a session behind it.
TEST_F(SalvorinNetSessionTest, HostingEndsWithTheNetwork)
{
    CSalvorin& game = Game();
    game.SetNetworkEnabled(true);
    game.SetServer(true);
    ASSERT_TRUE(game.IsServer());
    game.SetNetworkEnabled(false);
    EXPECT_FALSE(game.IsServer());
    EXPECT_EQ(game.GetNetRoom(), nullptr);
    // On again: a guest until the player hosts once more.
    game.SetNetworkEnabled(true);
    EXPECT_FALSE(game.IsServer());
    game.SetServer(true);
    EXPECT_TRUE(game.IsServer());
    game.SetNetworkEnabled(false);
}

TEST_F(SalvorinNetSessionTest, HostingThenGuestAgainDropsTheGuestsAndTheLobby)
{
    CSalvorin& game = Game();
    game.SetNetworkEnabled(true);
    game.SetServer(true);
    UseGameSessions();
    EXPECT_TRUE(game.IsServer());
    EXPECT_EQ(m_Server->GetState(), COrqNetServer::State_Lobby);
    ASSERT_NE(game.GetNetRoom(), nullptr);
    EXPECT_EQ(game.GetMenuParticipant(0)->m_Id, 0u);
    EXPECT_EQ(game.GetNetRoom()->GetClientCount(), 1u);
    EXPECT_EQ(game.GetNetDesc()->m_PlayerCount, 1u);
    ASSERT_NE(game.GetNetDesc()->GetRaceDesc(), nullptr);

    COrqScriptedGuest& bob = NewGuest("bob");
    const u32 bobId = JoinLobby(bob);
    EXPECT_EQ(bobId, 1u);
    EXPECT_EQ(game.GetNetRoom()->GetClientCount(), 2u);

    game.SetServer(false);
    EXPECT_FALSE(game.IsServer());
    EXPECT_EQ(m_Server->GetState(), COrqNetServer::State_Gone);
    EXPECT_EQ(m_Server->GetClientCount(), 0u);
    EXPECT_EQ(game.GetNetRoom(), nullptr);
    EXPECT_EQ(game.GetMenuParticipant(0)->m_Id, 0xFFFFFFFFu);
    ASSERT_TRUE(RunUntil([&] { return !bob.IsConnected(); }));
}

// The exact ports taken by another server: networking still comes on, the
// log says why, and hosting is refused.
TEST_F(SalvorinNetSessionTest, HostingIsRefusedWhenTheServerPortsAreTaken)
{
    CMwNodRef<CNetServer> squatter = new CNetServer("squatter", "Other", "1");
    CNetConfig config = CNetConfig::MakeGameRecord();
    config.m_ServerTcpPort = m_Port;
    config.m_ServerUdpPort = m_Port;
    ASSERT_TRUE(squatter->Start(true, config));

    CSalvorin& game = Game();
    std::string log;
    {
        CLogCapture capture;
        game.SetNetworkEnabled(true);
        game.SetServer(true);
        log = capture.Text();
    }
    EXPECT_NE(game.GetClient(), nullptr);
    EXPECT_FALSE(game.IsNetServerStarted());
    EXPECT_FALSE(game.IsServer());
    EXPECT_EQ(game.GetNetRoom(), nullptr);
    EXPECT_NE(log.find("could not be taken"), std::string::npos) << log;
    EXPECT_NE(log.find("hosting refused"), std::string::npos) << log;
    squatter->Stop();
}

// With a master server: its login names the server, the configuration gets
// the connection values back, and the advert's address follows the choice.
TEST_F(SalvorinNetSessionTest, InternetGameNamesAndAddressesTheAdvert)
{
    CSalvorin& game = Game();
    CMwNodRef<COrqConfig> config = new COrqConfig;
    game.SetConfig(config.Get());
    game.SetInternet(true);
    COrqNetMasterServer* master = game.GetMasterServer();
    ASSERT_NE(master, nullptr);
    master->m_Login = "skipper";
    master->m_ProxyLogin = "proxy";
    master->m_ReturnedIP = "192.0.2.7:4000";
    game.m_ConfigForceServerAddress = "0.0.0.0:0";
    game.SetNetworkEnabled(true);
    EXPECT_STREQ(game.GetClient()->GetClientInfo().m_UserName.GetText(), "skipper");
    ASSERT_NE(game.GetConfig(), nullptr);
    EXPECT_STREQ(game.GetConfig()->m_Login.GetText(), "skipper");
    EXPECT_STREQ(game.GetConfig()->m_ProxyLogin.GetText(), "proxy");
    EXPECT_STREQ(game.GetNetDesc()->m_Address.ToString(true).GetText(), "192.0.2.7:4000");

    const CNetAddress own = game.GetServer()->GetServerInfo().m_TcpAddress;
    struct SCase
    {
        const char* m_Forced;
        const char* m_Returned;
        u32 m_UseProxy;
        CNetAddress m_Expected;
    };
    CNetAddress ownAt4000 = own;
    ownAt4000.SetPort(4000);
    const SCase cases[] = {
        {"0.0.0.0:0", "192.0.2.7:4000", 0, CNetAddress::FromString("192.0.2.7:4000")},
        {"", "192.0.2.0:4000", 0, ownAt4000},
        {"", "", 0, own},
        {"198.51.100.9:1234", "192.0.2.7:4000", 0, CNetAddress::FromString("198.51.100.9:1234")},
        {"", "192.0.2.7:4000", 1, own},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.m_Forced) + " / " + c.m_Returned);
        game.m_ConfigForceServerAddress = c.m_Forced;
        master->m_ReturnedIP = c.m_Returned;
        master->m_UseProxy = c.m_UseProxy;
        EXPECT_STREQ(game.ChooseAdvertAddress().ToString(true).GetText(),
                     c.m_Expected.ToString(true).GetText());
    }
    game.SetNetworkEnabled(false);
    game.SetInternet(false);
}

// A master server given no login names nothing: networking switched on
// with "Internet" ticked and no login names the sessions after the first
// player as a LAN game does, and the game hosted once "Internet" is off
// again carries that name as its host's and its own, as the other
// machines list them.
TEST_F(SalvorinNetSessionTest, AMasterServerWithoutLoginLeavesTheLanName)
{
    CSalvorin& game = Game();
    CMwNodRef<COrqConfig> config = new COrqConfig;
    game.SetConfig(config.Get());
    game.SetInternet(true);
    ASSERT_NE(game.GetMasterServer(), nullptr);
    ASSERT_EQ(game.GetMasterServer()->m_Login.GetLength(), 0u);
    game.SetNetworkEnabled(true);
    game.SetInternet(false);
    game.SetServer(true);
    ASSERT_TRUE(game.IsServer());

    const std::string name = game.GetClient()->GetClientInfo().m_UserName.GetText();
    EXPECT_EQ(name.rfind("Ann_", 0), 0u) << name;
    EXPECT_STREQ(game.GetServer()->GetServerInfo().m_SessionName.GetText(), name.c_str());
    const COrqNetMasterHost* advert = game.GetNetDesc();
    EXPECT_STREQ(advert->m_HostName.GetText(), name.c_str());
    EXPECT_STREQ(advert->m_RegattaName.GetText(), name.c_str());
    EXPECT_STREQ(game.GetRaceDesc()->m_RegattaName.GetText(), name.c_str());
    game.SetNetworkEnabled(false);
}

// Shown only for a sender the lobby knows: the race chat dock gets
// "name : text" in dark red, a registered menu chat takes the lines
// instead, a system line is no chat line.
TEST_F(SalvorinNetSessionTest, ChatLinesGoWhereTheyAreShown)
{
    CSalvorin& game = Game();
    game.SetNetworkEnabled(true);
    game.SetServer(true);
    CMwNodRef<COrqChatDock> dock = new COrqChatDock;
    game.SetRaceTextDisplay(dock.Get());
    const u8 me = static_cast<u8>(game.GetMenuParticipant(0)->m_Id);

    game.ShowChatLine(*OrqTestChat(CNetFormOrqChat::Kind_Line, 42, "stranger"));
    EXPECT_TRUE(dock->GetEntries().empty());
    EXPECT_EQ(game.GetShownChatLines().GetCount(), 0u);

    game.ShowChatLine(*OrqTestChat(CNetFormOrqChat::Kind_Line, me, "hi"));
    ASSERT_EQ(dock->GetEntries().size(), 1u);
    EXPECT_STREQ(dock->GetLastLine(), "Ann : hi");
    EXPECT_EQ(dock->GetLastColour().r, 0.1f) << "dark red";
    EXPECT_EQ(dock->GetLastColour().g, 0.0f);
    EXPECT_EQ(dock->GetLastColour().b, 0.0f);
    game.ShowChatLine(*OrqTestChat(CNetFormOrqChat::Kind_System, me, "Bob joined"));
    EXPECT_EQ(dock->GetEntries().size(), 1u);

    // Typed here: sent and shown at once.
    game.SendChat("ready?", -1);
    EXPECT_STREQ(dock->GetLastLine(), "Ann : ready?");

    CMwNodRef<COrqMenuChat> menuChat = new COrqMenuChat;
    game.SetMenuChat(menuChat.Get());
    game.ShowChatLine(*OrqTestChat(CNetFormOrqChat::Kind_Line, me, "lobby"));
    game.ShowChatLine(*OrqTestChat(CNetFormOrqChat::Kind_System, me, "Bob left"));
    EXPECT_EQ(dock->GetEntries().size(), 2u);
    EXPECT_EQ(game.GetShownChatLines().GetCount(), 5u);
    EXPECT_EQ(std::string(menuChat->GetHistory().GetText()), "Ann : lobby\nBob left");

    // What the menu chat and the race dock send goes through the session
    // while networking is on.
    ASSERT_EQ(COrqChatDock::GetChatSender(), &CSalvorin::SendChatFromControls);
    menuChat->SetText("from the lobby");
    EXPECT_EQ(std::string(menuChat->GetHistory().GetText()), "Ann : lobby\nBob left\nAnn : from the lobby");
    game.SetNetworkEnabled(false);
    EXPECT_EQ(COrqChatDock::GetChatSender(), nullptr);
    game.SetMenuChat(nullptr);
    game.SetRaceTextDisplay(nullptr);
}

// A guest that lost its host while racing: the first candidate that is this
// machine hosts at once; another machine is joined; none left ends there.
TEST_F(SalvorinNetSessionTest, HostMigrationTakesTheFirstCandidate)
{
    CSalvorin& game = Game();
    game.SetNetworkEnabled(true);
    UseGameSessions();
    game.GetMenuParticipant(0)->m_Id = 3;
    auto candidate = [](u32 id, const char* name, u16 port)
    {
        COrqNetClient::SCandidate entry;
        entry.m_PlayerId = id;
        entry.m_Name = name;
        entry.m_Reachability = 5;
        entry.m_ServerInfo = new CNetServerInfo;
        entry.m_ServerInfo->SetAddresses(CNetAddress::FromString("127.0.0.1:0"), port, port, name);
        return entry;
    };
    auto hostLeft = [&]
    { m_Client->OnFormReceived(OrqTestAdminIds(CNetFormOrqAdmin::Command_HostPlayerIds, {0}).Get()); };

    // Another machine first: it is joined.
    m_Client->GetCandidates() = {candidate(5, "bob", SalvorinFreeTestPort()), candidate(3, "me", m_Port)};
    hostLeft();
    {
        CLogCapture capture;
        game.MigrateHost();
        EXPECT_NE(capture.Text().find("Connecting to new server..."), std::string::npos);
    }
    EXPECT_EQ(m_Client->GetCandidates()[0].m_Reachability, COrqNetClient::Unreachable);
    EXPECT_TRUE(m_Client->IsConnecting());
    EXPECT_FALSE(game.IsServer());

    // This machine next: it hosts the race at once.
    {
        CLogCapture capture;
        game.MigrateHost();
        EXPECT_NE(capture.Text().find("Becomming server..."), std::string::npos);
    }
    EXPECT_TRUE(game.IsServer());
    EXPECT_EQ(m_Server->GetState(), COrqNetServer::State_Racing);
    EXPECT_TRUE(m_Server->IsBroadcastInstalled());
    EXPECT_EQ(game.m_IsLastServerAvailable, 0u);

    // Nothing left: no more server.
    m_Client->GetCandidates().clear();
    game.MigrateHost();
    EXPECT_EQ(game.m_IsLastServerAvailable, 1u);
}

// The host loads the race: participants by ascending id, each its own
// player; the start scheduled; the takeover candidates are the guests'
// machines on port 2350, being measured.
TEST_F(SalvorinNetSessionTest, HostLoadsTheRaceAndMeasuresTheGuestsMachines)
{
    CSalvorin& game = Game();
    game.SetNetworkEnabled(true);
    game.SetServer(true);
    UseGameSessions();
    COrqScriptedGuest& bob = NewGuest("bob");
    const u32 bobId = JoinLobby(bob);

    game.StartNetGame();
    EXPECT_EQ(game.GetLoadNetRaceCalls(), 1u);
    ASSERT_EQ(game.GetPlayerCount(), 2u);
    EXPECT_EQ(game.GetPlayer(0)->m_PlayerId, 0);
    EXPECT_EQ(game.GetPlayer(1)->m_PlayerId, static_cast<s32>(bobId));
    EXPECT_TRUE(game.GetPlayer(1)->GetControl()->IsKindOf(COrqControlPlayerNet::ClassId));
    EXPECT_FALSE(game.GetPlayer(0)->GetControl()->IsKindOf(COrqControlPlayerNet::ClassId));
    ASSERT_NE(game.GetRaceRegatta(), nullptr);
    EXPECT_GT(game.GetRaceRegatta()->GetStartTime(), GameTime());

    EXPECT_EQ(m_Client->GetState(), COrqNetClient::State_Measuring);
    ASSERT_EQ(m_Client->GetCandidates().size(), 1u);
    const COrqNetClient::SCandidate& candidate = m_Client->GetCandidates()[0];
    EXPECT_EQ(candidate.m_PlayerId, bobId);
    EXPECT_STREQ(candidate.m_Name.GetText(), "bob");
    ASSERT_TRUE(candidate.m_ServerInfo);
    EXPECT_EQ(candidate.m_ServerInfo->m_TcpAddress.GetPort(), 2350u);
    EXPECT_EQ(candidate.m_ServerInfo->m_UdpAddress.GetPort(), 2350u);
    EXPECT_EQ(candidate.m_ServerInfo->m_TcpAddress.GetAddress(), 0x7F000001u);
}

// A finish and a penalty of the host's own boat go to every guest as admin
// commands 7 and 8 with the boat's player id; the finish carries the record
// as it archives itself (its tag, then its race time).
TEST_F(SalvorinNetSessionTest, RaceNewsGoesFromTheHostToItsGuests)
{
    CSalvorin& game = Game();
    game.SetNetworkEnabled(true);
    game.SetServer(true);
    UseGameSessions();
    COrqScriptedGuest& bob = NewGuest("bob");
    JoinLobby(bob);
    game.StartNetGame();
    ASSERT_NE(game.GetReferee(), nullptr);
    COrqCompetitor* own = game.GetReferee()->FindCompetitor(static_cast<COrqPlayer*>(game.GetPlayer(0)));
    ASSERT_NE(own, nullptr);

    CMwNodRef<COrqPairRecord> result = new COrqPairRecord;
    result->m_Time = 99.5f;
    result->m_Tag = 6;
    game.SendFinishResult(result.Get(), own);
    CMwNodRef<COrqIncident> incident = new COrqIncident;
    game.SendAddPenalty(incident.Get(), own);
    ASSERT_TRUE(RunUntil([&] { return !bob.Admins(CNetFormOrqAdmin::Command_AddPenalty).empty(); }));
    ASSERT_EQ(bob.Admins(CNetFormOrqAdmin::Command_Finish).size(), 1u);
    CNetFormOrqAdmin* finish = bob.Admins(CNetFormOrqAdmin::Command_Finish)[0];
    finish->m_Payload.Rewind();
    u32 id = 99;
    u32 word = 0;
    f32 time = 0.0f;
    finish->m_Payload.Read(&id, 4);
    finish->m_Payload.Read(&word, 4);
    finish->m_Payload.Read(&time, 4);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(word, 6u);
    EXPECT_EQ(time, 99.5f);
    EXPECT_EQ(finish->m_Payload.GetSize(), 12u);
    CNetFormOrqAdmin* penalty = bob.Admins(CNetFormOrqAdmin::Command_AddPenalty)[0];
    penalty->m_Payload.Rewind();
    penalty->m_Payload.Read(&id, 4);
    EXPECT_EQ(id, 0u);
}
