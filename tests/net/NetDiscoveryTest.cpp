// Session discovery on 127.0.0.1 with the real sockets, and the ping echo.
#include "net/NetDiscovery.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "net/NetClientInfo.h"
#include "net/NetFormEnumSessions.h"
#include "net/NetFormPing.h"
#include "net/NetFormQuerrySessions.h"
#include "net/NetServerInfo.h"
#include "net/NetSystem.h"
#include "net/NetUDP.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace
{
// A scheduler on a manual clock and the broadcast target on 127.0.0.1.
class NetDiscoveryTest : public testing::Test
{
protected:
    NetDiscoveryTest() : m_ClockScope(m_Clock)
    {
        m_Clock.SetMilliseconds(1000);
        m_Core = CMwCmdBufferCore::CreateInstance();
        m_Core->GetTimer().Reset();
        m_SavedBroadcast = CNetSystem::GetSettings().m_BroadcastAddress;
        CNetSystem::GetSettings().m_BroadcastAddress = 0x7F000001;
    }
    // Restores the broadcast address before the core is deleted, so later tests see the setting
    // they started with.
    ~NetDiscoveryTest() override
    {
        CNetSystem::GetSettings().m_BroadcastAddress = m_SavedBroadcast;
        CMwCmdBufferCore::DeleteInstance();
    }

    // Moves the manual clock and lets the timer take the step, so sending and taking answers read
    // the advanced time.
    void Frame(u32 ms)
    {
        m_Clock.StepMilliseconds(ms);
        m_Core->GetTimer().Step();
    }

    // The next datagram's form, waiting a bounded time; null when none came.
    static CNetNod* Receive(CNetUDP& udp, CNetAddress& source, int polls = 400)
    {
        // Up to 400 polls with 5 ms sleeps, about two seconds, since real sockets may deliver
        // late. The caller owns the returned form.
        CClassicBufferMemory datagram;
        for (int i = 0; i < polls; ++i)
        {
            if (udp.ReceiveFrom(datagram, source) == CNetUDP::Result_Ok)
                return CNetNod::ReadPacket(datagram);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return nullptr;
    }

    CPlatformClockManual m_Clock;
    CPlatformClockScope m_ClockScope;
    CMwCmdBufferCore* m_Core = nullptr;
    u32 m_SavedBroadcast = 0;
};
} // namespace

TEST_F(NetDiscoveryTest, QueryAnswerAndRoundTrip)
{
    CNetUDP server;
    CNetUDP client;
    u16 serverPort = 0;
    u16 clientPort = 0;
    ASSERT_TRUE(server.Open(serverPort));
    ASSERT_TRUE(client.Open(clientPort));

    CNetServerInfo info("Bay race", "Salvorin", "4 - 20/02/03");
    info.SetAddresses(CNetAddress(0x0A000001, 0), 7001, 7002, "harbour");
    CNetClientInfo me("Salvorin", "another version");
    me.m_Address = CNetAddress(0x0A000009, clientPort);

    // The timer now reads 250, which each query carries as its send time.
    Frame(250);
    // Without a target: the broadcast target and 127.0.0.1, both here.
    EXPECT_EQ(NetSendSessionQuery(client, me, serverPort), 2u);
    for (int copy = 0; copy < 2; ++copy)
    {
        CNetAddress source;
        std::unique_ptr<CNetNod> form(Receive(server, source));
        ASSERT_TRUE(form && form->GetClassId() == CNetFormQuerrySessions::ClassId);
        auto* query = static_cast<CNetFormQuerrySessions*>(form.get());
        EXPECT_EQ(query->m_SendTime, 250u);
        EXPECT_EQ(query->m_Address, me.m_Address);
        EXPECT_EQ(source, CNetAddress(0x7F000001, clientPort));
        EXPECT_TRUE(NetAnswerSessionQuery(server, info, *query, source));
    }

    // Each answer echoes the query time 250; taken at 287, its round trip is 287 - 250 = 37 ms.
    Frame(37);
    for (int copy = 0; copy < 2; ++copy)
    {
        CNetAddress source;
        std::unique_ptr<CNetNod> form(Receive(client, source));
        ASSERT_TRUE(form && form->GetClassId() == CNetFormEnumSessions::ClassId);
        auto* answer = static_cast<CNetFormEnumSessions*>(form.get());
        EXPECT_EQ(NetTakeSessionAnswer(*answer, source), 37u);
        const CNetServerInfo& found = answer->m_ServerInfo;
        EXPECT_STREQ(found.m_SessionName.GetText(), "Bay race");
        // The resolved addresses pair the answer's source host with the announced ports 7001 and
        // 7002, while the announced TCP address keeps the host the server set.
        EXPECT_EQ(found.m_ResolvedUdpAddress, CNetAddress(0x7F000001, 7002));
        EXPECT_EQ(found.m_ResolvedTcpAddress, CNetAddress(0x7F000001, 7001));
        EXPECT_EQ(found.m_TcpAddress, CNetAddress(0x0A000001, 7001));
    }

    // An application name that differs only in case gets no answer.
    CNetClientInfo stranger("salvorin", "4 - 20/02/03");
    const CNetAddress target(0x7F000001, serverPort);
    // With a target given, only that address is queried, so one datagram goes out.
    EXPECT_EQ(NetSendSessionQuery(client, stranger, serverPort, &target), 1u);
    CNetAddress source;
    std::unique_ptr<CNetNod> form(Receive(server, source));
    ASSERT_TRUE(form);
    EXPECT_FALSE(
        NetAnswerSessionQuery(server, info, *static_cast<CNetFormQuerrySessions*>(form.get()), source));
    // 20 polls, about 100 ms, bound the wait for an answer that must not come.
    std::unique_ptr<CNetNod> none(Receive(client, source, 20));
    EXPECT_FALSE(none);
}

// A request is answered with a reply of the same reliability; replies are not echoed.
TEST(NetPing, EchoKeepsReliabilityAndStopsAtReplies)
{
    // Runs once unreliable and once reliable, with send time 99.
    for (u32 reliable : {0u, 1u})
    {
        CNetFormPing request;
        request.m_IsReliable = reliable;
        request.m_SendTime = 99;
        std::unique_ptr<CNetFormPing> reply(request.MakeReply());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->m_IsReply, 1u);
        EXPECT_EQ(reply->IsReliable(), reliable != 0);
        // The reply holds no references, so the unique_ptr is its only owner.
        EXPECT_EQ(reply->GetRefCount(), 0u);
        EXPECT_EQ(reply->MakeReply(), nullptr);
    }
}
