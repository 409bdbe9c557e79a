// The server's edge cases and its guards against peers, over the in-memory
// sockets: exact ports, the handshake driven by hand, the probe's address
// rule, queued forms of a failed slot, pending and slow peers, datagram loops.
#include "NetSessionTestUtil.h"

#include "foundation/LogCapture.h"

#include "net/NetFormConnectionAdmin.h"
#include "net/NetFormEnumSessions.h"
#include "net/NetFormPing.h"
#include "net/NetFormQuerrySessions.h"
#include "net/NetUDP.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class NetServerTest : public CNetSessionFixture
{
protected:
    NetServerTest() { UseMemorySockets(); }

    // The admin forms among forms.
    static std::vector<CNetFormConnectionAdmin*> Admins(const std::vector<CMwNodRef<CNetNod>>& forms)
    {
        std::vector<CNetFormConnectionAdmin*> admins;
        for (const auto& form : forms)
            if (form->IsKindOf(CNetFormConnectionAdmin::ClassId))
                admins.push_back(static_cast<CNetFormConnectionAdmin*>(form.Get()));
        return admins;
    }

    // A datagram from a source into the server's datagram port.
    void InjectToServer(const SPlatformAddress& from, CNetNod& form)
    {
        CClassicBufferMemory packet;
        form.WritePacket(packet);
        m_Sockets.InjectDatagram(Server().GetServerInfo().m_UdpAddress.GetPort(), from, packet.GetData(),
                                 packet.GetSize());
    }

    static std::vector<CMwNodRef<CNetNod>> Datagrams(CNetUDP& udp,
                                                     std::vector<CNetAddress>* sources = nullptr)
    {
        std::vector<CMwNodRef<CNetNod>> forms;
        CClassicBufferMemory datagram;
        CNetAddress from;
        while (udp.ReceiveFrom(datagram, from) == CNetUDP::Result_Ok)
        {
            forms.emplace_back(CNetNod::ReadPacket(datagram));
            if (sources)
                sources->push_back(from);
        }
        return forms;
    }
};
} // namespace

// With exact ports required a port in use fails the start; without, the next
// free port is taken and advertised.
TEST_F(NetServerTest, ExactPorts)
{
    CNetUDP taken;
    u16 udpPort = 0;
    ASSERT_TRUE(taken.Open(udpPort));
    CNetTcpUnconnectedServerSocket takenTcp;
    u16 tcpPort = 0;
    ASSERT_TRUE(takenTcp.Open(tcpPort));
    CNetUDP probe;
    u16 freeUdpPort = 0;
    ASSERT_TRUE(probe.Open(freeUdpPort));
    probe.Close();
    struct SCase
    {
        bool m_UdpTaken;
        bool m_Exact;
        bool m_Started;
    };
    for (const SCase& c : {SCase{true, true, false}, SCase{false, true, false}, SCase{true, false, true}})
    {
        CNetConfig config = NetSessionConfig(true, false, false);
        config.m_ServerUdpPort = c.m_UdpTaken ? udpPort : freeUdpPort;
        config.m_ServerTcpPort = c.m_UdpTaken ? 0 : tcpPort;
        CMwNodRef<CTestNetServer> server = new CTestNetServer;
        EXPECT_EQ(server->Start(c.m_Exact, config), c.m_Started) << c.m_UdpTaken << c.m_Exact;
        if (c.m_Started)
        {
            EXPECT_NE(server->GetServerInfo().m_UdpAddress.GetPort(), udpPort);
            EXPECT_EQ(server->GetServerInfo().m_UdpAddress.GetAddress(), PlatformLoopbackAddress);
            EXPECT_EQ(server->GetServerInfo().m_ResolvedTcpAddress, server->GetServerInfo().m_TcpAddress);
        }
        // A failed listening step closes the datagram socket at once.
        if (!c.m_UdpTaken)
        {
            EXPECT_FALSE(server->GetUdp().IsOpen());
        }
    }
}

// The handshake driven by hand: code 4 before an accepted code 0 is ignored;
// a second code 0 is ignored; probes only with the peer's id from its
// address (any port); a pending peer gets nothing of SendFormToAll.
TEST_F(NetServerTest, HandshakeByHand)
{
    const CNetConfig config = NetSessionConfig(true, false, false);
    StartBoth(config);
    ASSERT_TRUE(Join(Client()));
    CNetRawPeer peer(Server().GetServerInfo());
    CNetUDP peerUdp;
    u16 peerUdpPort = 0;
    ASSERT_TRUE(peerUdp.Open(peerUdpPort));
    ASSERT_TRUE(RunUntil([&] { return Server().GetPendingCount() == 1; }));

    CMwNodRef<CNetFormConnectionAdmin> joined = new CNetFormConnectionAdmin(4);
    joined->m_UdpOk = 1;
    peer.Send(*joined);
    Step();
    EXPECT_EQ(Server().GetClientCount(), 1u);
    EXPECT_EQ(Server().GetPendingCount(), 1u);

    CMwNodRef<CNetFormConnectionAdmin> request = new CNetFormConnectionAdmin(0);
    request->m_ClientInfo.m_UserName = "eve";
    peer.Send(*request);
    peer.Send(*request);
    Step();
    Step();
    const auto received = peer.Receive();
    auto answers = Admins(received);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->m_Code, 1u);
    EXPECT_EQ(answers[0]->m_Accepted, 1u);
    const u32 id = answers[0]->m_ClientId;
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, Client().GetClientInfo().m_ClientId);

    // Probes: a wrong id, id 0, the right id from another address: no answer.
    for (const auto& [probeId, from] :
         {std::pair{id + 1, SPlatformAddress{PlatformLoopbackAddress, peerUdpPort}},
          std::pair{0u, SPlatformAddress{PlatformLoopbackAddress, peerUdpPort}},
          std::pair{id, SPlatformAddress{0x0A000009, peerUdpPort}}})
    {
        CMwNodRef<CNetFormConnectionAdmin> probe = new CNetFormConnectionAdmin(2);
        probe->m_ClientId = probeId;
        InjectToServer(from, *probe);
        Step();
        EXPECT_TRUE(Datagrams(peerUdp).empty()) << probeId << " " << from.m_Address;
    }
    // The pending peer gets nothing of a form to all.
    CMwNodRef<CNetFormPing> ping = new CNetFormPing;
    ping->m_IsReply = 1;
    ping->m_IsReliable = 1;
    Server().SendFormToAll(*ping);
    ASSERT_TRUE(RunUntil(
        [&] {
            return std::count(Client().m_Forms.begin(), Client().m_Forms.end(), CNetFormPing::ClassId) == 1;
        }));
    EXPECT_TRUE(peer.Receive().empty());

    // The right id from the peer's address, from any port: answered there.
    CMwNodRef<CNetFormConnectionAdmin> probe = new CNetFormConnectionAdmin(2);
    probe->m_ClientId = id;
    CClassicBufferMemory packet;
    probe->WritePacket(packet);
    peerUdp.SendTo(Server().GetServerInfo().m_ResolvedUdpAddress, packet);
    Step();
    auto probeAnswers = Datagrams(peerUdp);
    ASSERT_EQ(probeAnswers.size(), 1u);
    ASSERT_TRUE(probeAnswers[0]->IsKindOf(CNetFormConnectionAdmin::ClassId));
    EXPECT_EQ(static_cast<CNetFormConnectionAdmin*>(probeAnswers[0].Get())->m_Code, 3u);
    EXPECT_EQ(static_cast<CNetFormConnectionAdmin*>(probeAnswers[0].Get())->m_ClientId, id);

    peer.Send(*joined);
    ASSERT_TRUE(RunUntil([&] { return Server().GetClientCount() == 2; }));
    EXPECT_EQ(Server().GetPendingCount(), 0u);
    EXPECT_EQ(Server().GetClient(1)->GetClientInfo()->m_UdpOk, 1u);
    EXPECT_EQ(Server().GetClient(1)->GetClientInfo()->m_PeerAddress,
              CNetAddress(PlatformLoopbackAddress, peerUdpPort));
    Step();
    EXPECT_EQ(Server().m_Events.back(), "connected eve");
}

// A join request of another protocol version is refused with "Please upgrade
// your application." and the stream closed.
TEST_F(NetServerTest, OtherVersionIsToldToUpgrade)
{
    StartServer(NetSessionConfig(false, false, false));
    CNetRawPeer peer(Server().GetServerInfo());
    CMwNodRef<CNetFormConnectionAdmin> request = new CNetFormConnectionAdmin(0);
    request->m_Version = 2;
    peer.Send(*request);
    Step();
    Step();
    const auto received = peer.Receive();
    auto answers = Admins(received);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->m_Code, 1u);
    EXPECT_EQ(answers[0]->m_Accepted, 0u);
    EXPECT_STREQ(answers[0]->m_Reason.GetText(), "Please upgrade your application.");
    EXPECT_EQ(answers[0]->m_ClientId, 0u);
    EXPECT_TRUE(peer.IsClosed());
    EXPECT_EQ(Server().GetPendingCount(), 0u);
}

// Forms queued by the frame's tick from a slot that fails before the poll
// are not delivered; the later slot's forms come with its new index.
TEST_F(NetServerTest, QueuedFormsOfAFailedSlotAreDropped)
{
    const CNetConfig config = NetSessionConfig(false, false, true);
    StartServer(config);
    AddClient(config, "ann");
    AddClient(config, "bob");
    ASSERT_TRUE(Join(Client(0)));
    ASSERT_TRUE(Join(Client(1)));
    ASSERT_EQ(Server().GetClientCount(), 2u);
    Server().m_Forms.clear();
    Server().m_FormUsers.clear();
    for (u32 i = 0; i < 2; ++i)
    {
        CMwNodRef<CNetFormPing> ping = new CNetFormPing;
        ping->m_IsReply = 1;
        ping->m_IsReliable = 1;
        Client(i).SendForm(*ping);
        Client(i).SendForm(*ping);
    }
    for (int i = 0; i < 3; ++i)
        Frame(10); // the ticks on the frame buffer queue them, nothing delivers
    ASSERT_EQ(Server().GetQueuedFormCount(), 4u);
    Server().DropClient(Server().GetClient(0));
    EXPECT_EQ(Server().m_Events.back(), "disconnected ann");
    Server().Poll();
    ASSERT_EQ(Server().m_Forms.size(), 2u);
    for (u32 i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Server().m_Forms[i].m_Slot, 0u);
        EXPECT_EQ(Server().m_FormUsers[i], "bob");
    }
    EXPECT_EQ(Server().GetClientCount(), 1u);
}

// A peer that never joins goes after 15 s on the frame timer; at most 16
// peers wait at once, the others are closed at once.
TEST_F(NetServerTest, PendingPeersAreLimited)
{
    StartServer(NetSessionConfig(false, false, false));
    std::vector<std::unique_ptr<CNetRawPeer>> peers;
    for (int i = 0; i < 20; ++i)
        peers.push_back(std::make_unique<CNetRawPeer>(Server().GetServerInfo()));
    Step();
    EXPECT_EQ(Server().GetPendingCount(), 16u);
    u32 closed = 0;
    for (auto& peer : peers)
        closed += peer->IsClosed() ? 1 : 0;
    EXPECT_EQ(closed, 4u);
    Step(14000);
    EXPECT_EQ(Server().GetPendingCount(), 16u);
    Step(1100);
    EXPECT_EQ(Server().GetPendingCount(), 0u);
    for (auto& peer : peers)
        EXPECT_TRUE(peer->IsClosed());
    // Accepting again once they are gone; while not accepting, nobody is taken.
    Server().SetAccepting(false);
    CNetRawPeer late(Server().GetServerInfo());
    Step();
    EXPECT_EQ(Server().GetPendingCount(), 0u);
    Server().SetAccepting(true);
    Step();
    EXPECT_EQ(Server().GetPendingCount(), 1u);
}

// A joined client that stops reading: dropped once its queue is over the
// limit, or once it has not moved for 30 s.
TEST_F(NetServerTest, SlowReadersAreDropped)
{
    for (const bool overload : {false, true})
    {
        SCOPED_TRACE(overload ? "overloaded" : "stalled");
        StopAll();
        CNetConfig config = NetSessionConfig(false, false, false);
        if (overload)
            config.m_SendQueueLimit = 4096;
        StartBoth(config);
        ASSERT_TRUE(Join(Client()));
        CNetConnection& connection = *Server().GetClient(0)->GetConnection();
        m_Sockets.SetWritable(connection.GetTcp().GetHandle(), false);
        CMwNodRef<CNetFormPing> ping = new CNetFormPing;
        ping->m_IsReliable = 1;
        ping->m_IsReply = 1;
        u32 elapsed = 0;
        while (Server().GetClientCount() == 1 && elapsed < 40000)
        {
            for (int i = 0; i < 50; ++i)
                Server().SendFormToAll(*ping);
            Step(1000);
            elapsed += 1000;
        }
        EXPECT_EQ(Server().GetClientCount(), 0u);
        EXPECT_EQ(Server().m_Events.back(), "disconnected ann");
        EXPECT_TRUE(overload ? elapsed < 5000 : elapsed >= 30000) << elapsed;
    }
}

// Empty, oversized and unreadable datagrams are dropped and the loop reads
// on: a session query behind them is answered in the same tick.
TEST_F(NetServerTest, BadDatagramsDoNotStallTheLoop)
{
    StartServer(NetSessionConfig(true, false, false));
    CNetUDP asker;
    u16 askerPort = 0;
    ASSERT_TRUE(asker.Open(askerPort));
    const u16 serverPort = Server().GetServerInfo().m_UdpAddress.GetPort();
    const std::vector<u8> big(600, 0x41);
    for (int i = 0; i < 20; ++i)
    {
        m_Sockets.InjectDatagram(serverPort, {PlatformLoopbackAddress, askerPort}, big.data(), 0);
        m_Sockets.InjectDatagram(serverPort, {PlatformLoopbackAddress, askerPort}, big.data(), 513);
        m_Sockets.InjectDatagram(serverPort, {PlatformLoopbackAddress, askerPort}, big.data(), 40);
    }
    CMwNodRef<CNetFormQuerrySessions> query = new CNetFormQuerrySessions;
    query->m_AppName = "Salvorin";
    query->m_SendTime = 1234;
    InjectToServer({PlatformLoopbackAddress, askerPort}, *query);
    Step();
    auto answers = Datagrams(asker);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0] && answers[0]->IsKindOf(CNetFormEnumSessions::ClassId));
    EXPECT_EQ(static_cast<CNetFormEnumSessions*>(answers[0].Get())->m_QueryTime, 1234u);

    // At most 256 a tick: a flood is read over several ticks.
    for (int i = 0; i < 600; ++i)
        m_Sockets.InjectDatagram(serverPort, {PlatformLoopbackAddress, askerPort}, big.data(), 0);
    InjectToServer({PlatformLoopbackAddress, askerPort}, *query);
    Step();
    Step();
    EXPECT_TRUE(Datagrams(asker).empty());
    Step();
    EXPECT_EQ(Datagrams(asker).size(), 1u);
}

// The chosen local address: the first one, unless it is private and a later
// one is not.
TEST_F(NetServerTest, AddressChoice)
{
    struct SCase
    {
        std::vector<u32> m_Addresses;
        u32 m_Chosen;
    };
    const SCase cases[] = {
        {{0xC0A80102, 0x08080404, 0x7F000001}, 0x08080404},
        {{0x08080808, 0xC0A80102}, 0x08080808},
        {{0xC0A80102, 0x0A000001, 0x7F000001}, 0xC0A80102},
        {{0x0A000005, 0xAC100001, 0x51000001, 0x52000001}, 0x51000001},
    };
    for (const SCase& c : cases)
    {
        CNetSystem::SSettings& settings = CNetSystem::GetSettings();
        settings.m_PinnedLocalAddresses.SetCount(0);
        for (u32 a : c.m_Addresses)
            settings.m_PinnedLocalAddresses.Add(a);
        CMwNodRef<CTestNetServer> server = new CTestNetServer;
        ASSERT_TRUE(server->Start(false, NetSessionConfig(true, false, false)));
        EXPECT_EQ(server->GetServerInfo().m_UdpAddress.GetAddress(), c.m_Chosen) << std::hex << c.m_Chosen;
        EXPECT_EQ(server->GetServerInfo().m_TcpAddress.GetAddress(), c.m_Chosen);
        EXPECT_STREQ(server->GetServerInfo().m_HostName.GetText(), "memhost");
    }
}

// The default operations' log lines, each ending "\r\n".
TEST_F(NetServerTest, DefaultLogLines)
{
    CLogCapture log;
    StartBoth(NetSessionConfig(false, false, false));
    CTestNetClient& client = Client();
    ASSERT_TRUE(Join(client));
    const std::string serverAt = Server().GetServerInfo().m_ResolvedTcpAddress.ToString(true).GetText();
    const std::string clientAt =
        Server().GetClient(0)->GetClientInfo()->m_PeerAddress.ToString(true).GetText();
    client.Disconnect();
    ASSERT_TRUE(RunUntil([&] { return Server().GetClientCount() == 0; }));
    Server().m_RefuseReason = "Closed.";
    client.Connect(Server().GetServerInfo());
    ASSERT_TRUE(
        RunUntil([&] { return client.GetConnection()->GetRawStatus() == CNetConnection::Status_Closed; }));
    CMwNodRef<CNetServerInfo> nowhere = new CNetServerInfo("None", "Salvorin", "2.0");
    nowhere->SetAddresses(CNetAddress(PlatformLoopbackAddress, 0), 9, 0, "nohost");
    m_Sockets.FailNextConnect(PlatformSocketError_ConnectionRefused);
    client.PingServer(nowhere.Get());
    // The two sides' lines interleave by tick; each side's come in order.
    std::vector<std::string> lines;
    const std::string text = log.Text();
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::vector<std::string> expected = {
        "NetEngine (client):  successfully connected to 'memhost' (IP = " + serverAt + "), session 'Race'",
        "Synchro done.",
        "NetEngine(server):  successfully connected from 'memhost' (IP = " + clientAt + "), user 'ann'",
        "Server Disconnected",
        "Client 'ann' from 'memhost' disconnected",
        "Could not connect. Reason: Closed.",
        "NetEngine (client):  server 'nohost' (IP = 127.0.0.1:9): ping = -1 ms",
    };
    EXPECT_EQ(lines.front(), expected.front());
    EXPECT_EQ(lines.back(), expected.back());
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

// A peer seen from the same address and port as a pending peer is not taken,
// and its socket is closed at once (two peers gone before they were accepted
// are both seen from 127.0.0.1 port 0 on the in-memory sockets).
TEST_F(NetServerTest, PeerWithAPendingPeersAddressIsClosed)
{
    StartServer(NetSessionConfig(false, false, false));
    const u32 before = m_Sockets.GetOpenCount();
    for (int i = 0; i < 2; ++i)
    {
        PlatformSocket socket = PlatformInvalidSocket;
        ASSERT_EQ(m_Sockets.Open(EPlatformSocketKind::Stream, socket), 0u);
        m_Sockets.Connect(socket, {PlatformLoopbackAddress, Server().GetServerInfo().m_TcpAddress.GetPort()});
        m_Sockets.Close(socket);
    }
    EXPECT_EQ(m_Sockets.GetOpenCount(), before + 2); // the two accepted ends wait
    Step();
    EXPECT_EQ(Server().GetPendingCount(), 1u);
    EXPECT_EQ(m_Sockets.GetOpenCount(), before + 1);
    Step();
    EXPECT_EQ(Server().GetPendingCount(), 0u);
    EXPECT_EQ(m_Sockets.GetOpenCount(), before);
}
