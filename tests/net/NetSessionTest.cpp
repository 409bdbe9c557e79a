// Server and client together: the handshake in every combination of
// datagrams and clock flags, the probe that is never answered, refusals,
// state pings and discovery, on the in-memory sockets and on 127.0.0.1.
#include "NetSessionTestUtil.h"

#include "foundation/LogCapture.h"
#include "net/NetFormConnectionAdmin.h"
#include "net/NetFormEnumSessions.h"
#include "net/NetFormPing.h"
#include "net/NetUDP.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
u32 CountOf(const std::vector<u32>& ids, u32 id)
{
    return static_cast<u32>(std::count(ids.begin(), ids.end(), id));
}

u32 CountPings(const std::vector<CTestNetServer::SForm>& forms)
{
    return static_cast<u32>(std::count_if(forms.begin(), forms.end(),
                                          [](const CTestNetServer::SForm& f)
                                          { return f.m_ClassId == CNetFormPing::ClassId; }));
}

class NetSessionTest : public CNetSessionFixture, public testing::WithParamInterface<bool>
{
protected:
    NetSessionTest()
    {
        if (!GetParam())
            UseMemorySockets();
    }
};
} // namespace

// Every combination of datagrams and the two clock flags: the callbacks in
// order, the datagram flag on both sides, the steps from joined (32) to
// synchronised (64) and the pings of the clock phase (one every 100 ms for
// 500 ms, none without a clock flag; answered when they are requests).
TEST_P(NetSessionTest, HandshakeInEveryCombination)
{
    for (u32 bits = 0; bits < 8; ++bits)
    {
        const bool udp = bits & 1;
        const bool syncUdp = bits & 2;
        const bool syncTcp = bits & 4;
        SCOPED_TRACE("udp " + std::to_string(udp) + " syncUdp " + std::to_string(syncUdp) + " syncTcp " +
                     std::to_string(syncTcp));
        StopAll();
        const CNetConfig config = NetSessionConfig(udp, syncUdp, syncTcp);
        StartBoth(config);
        CTestNetClient& client = Client();
        ASSERT_TRUE(client.Connect(Server().GetServerInfo()));
        EXPECT_EQ(client.GetConnection()->GetRawStatus(), CNetConnection::Status_Connecting);
        ASSERT_TRUE(RunUntil([&] { return client.IsConnected(); }));
        EXPECT_EQ(client.m_Events, (std::vector<std::string>{"connected"}));
        EXPECT_EQ(client.GetConnection()->GetRawStatus(), CNetConnection::Status_Joined);
        u32 steps = 0;
        while (!client.IsSynchronized() && steps < 20)
        {
            Step();
            ++steps;
        }
        EXPECT_EQ(steps, syncUdp || syncTcp ? 6u : 1u);
        // Stream data may wait for the peer's acknowledgement on 127.0.0.1.
        const u32 pings = syncUdp || syncTcp ? 5u : 0u;
        RunUntil([&] { return CountPings(Server().m_Forms) >= pings; });
        RunUntil([&] { return CountOf(client.m_Forms, CNetFormPing::ClassId) >= (syncUdp ? 5u : 0u); });
        RunUntil([&] { return !Server().m_Events.empty(); });
        EXPECT_EQ(client.m_Events, (std::vector<std::string>{"connected", "synchronized"}));
        EXPECT_EQ(Server().m_Events, (std::vector<std::string>{"connected ann"}));
        ASSERT_EQ(Server().GetClientCount(), 1u);
        EXPECT_EQ(Server().GetPendingCount(), 0u);
        EXPECT_EQ(Server().GetClient(0)->GetConnection()->GetRawStatus(),
                  CNetConnection::Status_Synchronised);
        EXPECT_EQ(client.GetClientInfo().m_UdpOk, udp ? 1u : 0u);
        EXPECT_EQ(Server().GetClient(0)->GetClientInfo()->m_UdpOk, udp ? 1u : 0u);
        EXPECT_NE(client.GetClientInfo().m_ClientId, 0u);
        EXPECT_EQ(Server().GetClient(0)->GetClientInfo()->m_ClientId, client.GetClientInfo().m_ClientId);
        EXPECT_EQ(CountPings(Server().m_Forms), pings);
        // Requests (datagram clock flag) are answered; replies are not.
        EXPECT_EQ(CountOf(client.m_Forms, CNetFormPing::ClassId), syncUdp ? 5u : 0u);
        EXPECT_EQ(Server().m_DataMade, 1);

        // Forms both ways once joined.
        CMwNodRef<CNetFormPing> ping = new CNetFormPing;
        ping->m_IsReply = 1;
        Server().SendFormToAll(*ping);
        ASSERT_TRUE(
            RunUntil([&] { return CountOf(client.m_Forms, CNetFormPing::ClassId) > (syncUdp ? 5u : 0u); }));
        const u32 before = CountPings(Server().m_Forms);
        EXPECT_EQ(client.SendForm(*ping), 1u);
        ASSERT_TRUE(RunUntil([&] { return CountPings(Server().m_Forms) > before; }));

        client.Disconnect();
        ASSERT_TRUE(RunUntil([&] { return Server().GetClientCount() == 0; }));
        EXPECT_EQ(client.m_Events.back(), "disconnected");
        EXPECT_EQ(Server().m_Events.back(), "disconnected ann");
        EXPECT_EQ(Server().m_DataDeleted, 1);
    }
}

// A server whose datagram port never answers: about six probes, one every
// 500 ms, then after 3000 ms the client joins without datagrams.
TEST_P(NetSessionTest, ProbeGivesUpAfterThreeSeconds)
{
    const CNetConfig config = NetSessionConfig(true, false, false);
    StartBoth(config);
    CNetUDP silent;
    u16 silentPort = 0;
    ASSERT_TRUE(silent.Open(silentPort));
    CMwNodRef<CNetServerInfo> target = new CNetServerInfo;
    target->CopyFrom(&Server().GetServerInfo());
    target->m_ResolvedUdpAddress = CNetAddress(PlatformLoopbackAddress, silentPort);
    CTestNetClient& client = Client();
    ASSERT_TRUE(client.Connect(*target));
    u32 probes = 0;
    u32 firstProbe = 0;
    u32 joinedAfter = 0;
    for (int i = 0; i < 60 && !client.IsConnected(); ++i)
    {
        Step();
        CClassicBufferMemory datagram;
        CNetAddress from;
        while (silent.ReceiveFrom(datagram, from) == CNetUDP::Result_Ok)
        {
            std::unique_ptr<CNetNod> form(CNetNod::ReadPacket(datagram));
            ASSERT_TRUE(form && form->IsKindOf(CNetFormConnectionAdmin::ClassId));
            EXPECT_EQ(static_cast<CNetFormConnectionAdmin*>(form.get())->m_Code, 2u);
            if (probes++ == 0)
                firstProbe = *m_Core->GetTimer().GetTime();
        }
        joinedAfter = *m_Core->GetTimer().GetTime() - firstProbe;
    }
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(probes, 6u);
    EXPECT_GE(joinedAfter, 3000u);
    EXPECT_LE(joinedAfter, 3100u);
    EXPECT_EQ(client.GetClientInfo().m_UdpOk, 0u);
    ASSERT_TRUE(RunUntil([&] { return Server().GetClientCount() == 1; }));
    EXPECT_EQ(Server().GetClient(0)->GetClientInfo()->m_UdpOk, 0u);
}

// A refusal reaches the client (with the server's reason) before the
// connection closes, and nothing more is reported after it.
TEST_P(NetSessionTest, RefusalReachesTheClientOnce)
{
    StartBoth(NetSessionConfig(true, true, true));
    Server().m_RefuseReason = "The race is full.";
    CTestNetClient& client = Client();
    ASSERT_TRUE(client.Connect(Server().GetServerInfo()));
    ASSERT_TRUE(RunUntil([&] { return !client.m_Events.empty(); }));
    for (int i = 0; i < 5; ++i)
        Step();
    client.Disconnect();
    EXPECT_EQ(client.m_Events, (std::vector<std::string>{"failed The race is full."}));
    EXPECT_EQ(Server().GetClientCount(), 0u);
    EXPECT_EQ(Server().GetPendingCount(), 0u);
    EXPECT_EQ(Server().m_Events.size(), 0u);
}

// Disconnecting while the join is pending reports the server unreachable; a
// server that accepts the stream and never answers keeps the client waiting.
TEST_P(NetSessionTest, DisconnectWhilePendingAndAServerThatNeverAnswers)
{
    const CNetConfig config = NetSessionConfig(false, false, false);
    AddClient(config);
    CNetTcpUnconnectedServerSocket mute;
    u16 port = 0;
    ASSERT_TRUE(mute.Open(port));
    CMwNodRef<CNetServerInfo> target = new CNetServerInfo("Mute", "Salvorin", "2.0");
    target->SetAddresses(CNetAddress(PlatformLoopbackAddress, 0), port, 0, "mute");
    CTestNetClient& client = Client();
    ASSERT_TRUE(client.Connect(*target));
    for (int i = 0; i < 300; ++i)
        Step();
    EXPECT_EQ(client.GetConnection()->GetRawStatus(), CNetConnection::Status_RequestSent);
    EXPECT_TRUE(client.m_Events.empty());
    client.Disconnect();
    client.Disconnect();
    EXPECT_EQ(client.m_Events, (std::vector<std::string>{"failed Server is unreachable."}));
}

// A state ping: code 5 out, code 6 back with the server's game state; the
// pinging peer never joins.
TEST_P(NetSessionTest, StatePingReportsRoundTripAndState)
{
    StartBoth(NetSessionConfig(true, false, false));
    CTestNetClient& client = Client();
    CMwNodRef<CNetServerInfo> target = new CNetServerInfo;
    target->CopyFrom(&Server().GetServerInfo());
    client.PingServer(target.Get());
    EXPECT_EQ(client.GetPingCount(), 1u);
    ASSERT_TRUE(RunUntil([&] { return !client.m_Events.empty(); }, 20, 10));
    ASSERT_EQ(client.m_Events.size(), 1u);
    EXPECT_EQ(client.m_Events[0].substr(0, 5), "ping ");
    EXPECT_NE(client.m_Events[0].find(" " + std::to_string(Server().m_State)), std::string::npos);
    EXPECT_EQ(client.GetPingCount(), 0u);
    EXPECT_EQ(Server().GetClientCount(), 0u);
}

// Discovery: the server answers a query; an answer to no query of this
// client (or one older than 10 s) is ignored.
TEST_P(NetSessionTest, DiscoveryAndUnsolicitedAnswers)
{
    StartBoth(NetSessionConfig(true, false, false));
    CTestNetClient& client = Client();
    CNetConfig queryConfig = NetSessionConfig(true, false, false);
    queryConfig.m_ServerUdpPort = Server().GetServerInfo().m_UdpAddress.GetPort();
    client.SetConfig(queryConfig);

    // An answer nobody asked for, sent from another socket.
    CNetUDP forger;
    u16 forgerPort = 0;
    ASSERT_TRUE(forger.Open(forgerPort));
    CMwNodRef<CNetFormEnumSessions> answer = new CNetFormEnumSessions;
    answer->m_ServerInfo.CopyFrom(&Server().GetServerInfo());
    answer->m_QueryTime = *m_Core->GetTimer().GetTime() + 77;
    CClassicBufferMemory packet;
    answer->WritePacket(packet);
    forger.SendTo(client.GetClientInfo().m_Address, packet);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_TRUE(client.m_Events.empty());

    client.QuerySessions();
    ASSERT_TRUE(RunUntil([&] { return !client.m_Events.empty(); }, 20, 10));
    Step();
    // One answer to each copy of the query (the broadcast target is 127.0.0.1 here).
    const size_t found = client.m_Found.size();
    ASSERT_GE(found, 1u);
    EXPECT_STREQ(client.m_Found[0]->m_SessionName.GetText(), "Race");
    EXPECT_EQ(client.m_Found[0]->m_ResolvedTcpAddress.GetPort(),
              Server().GetServerInfo().m_TcpAddress.GetPort());

    // The same answer again, 11 s later, is no longer taken.
    const u32 queryTime = *m_Core->GetTimer().GetTime();
    Step(11000);
    answer->m_QueryTime = queryTime;
    packet.Clear();
    answer->WritePacket(packet);
    forger.SendTo(client.GetClientInfo().m_Address, packet);
    Step();
    EXPECT_EQ(client.m_Found.size(), found);
}

INSTANTIATE_TEST_SUITE_P(Backends, NetSessionTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "Loopback" : "Memory"; });
