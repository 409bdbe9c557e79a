// The client alone: the clock synchronisation on the manual clock, connects
// the system refuses at once, the port retries' end, and admin datagrams
// from addresses other than the server's.
#include "NetSessionTestUtil.h"

#include "net/NetFormConnectionAdmin.h"
#include "net/NetFormPing.h"
#include "net/NetUDP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
class NetClientTest : public CNetSessionFixture
{
protected:
    NetClientTest() { UseMemorySockets(); }
};

// A stamp with the offset x (ms) as seen at the clock's time now.
CMwNodRef<CNetFormPing> Stamp(u32 now, s32 x, f32 speed)
{
    CMwNodRef<CNetFormPing> form = new CNetFormPing;
    form->m_EchoTime = now - 10;
    form->m_EchoReceiveTime = now - 5 + static_cast<u32>(x);
    form->m_SendTime = now - 5 + static_cast<u32>(x);
    form->m_TimeSpeed = speed;
    return form;
}
} // namespace

// The clock synchronisation, case by case on the manual clock: nothing for
// missing or inconsistent stamps and for speeds that are not finite or not
// in (0, 64]; a jump above 5000 ms (gain 0.8) or above 20 ms of correction;
// a slew to cover small offsets in 500 ms.
TEST_F(NetClientTest, SyncClockCases)
{
    struct SCase
    {
        const char* m_Name;
        s32 m_Offset;
        f32 m_Speed;
        int m_Field; // 0: none cleared, 1: T1 = 0, 2: T2 = 0, 3: T3 < T2, 4: T1 > T4
        s32 m_TimeMoved;
        f32 m_ClockSpeed;
        f32 m_Gain;
    };
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    const SCase cases[] = {
        {"slew 15 ms", 15, 1.0f, 0, 0, 1.03f, 0.9525f},
        {"slew -15 ms", -15, 1.0f, 0, 0, 0.97f, 0.9525f},
        {"no offset", 0, 1.0f, 0, 0, 1.0f, 0.9525f},
        {"jump 100 ms", 100, 1.0f, 0, 100, 1.0f, 0.9525f},
        {"jump 6000 ms", 6000, 1.0f, 0, 6000, 1.0f, 0.8f},
        {"jump -6000 ms", -6000, 1.0f, 0, -6000, 1.0f, 0.8f},
        {"jump 6000 ms at speed 2", 6000, 2.0f, 0, 6000, 2.0f, 0.8f},
        {"T1 0", 15, 1.0f, 1, 0, 1.0f, 1.0f},
        {"T2 0", 15, 1.0f, 2, 0, 1.0f, 1.0f},
        {"T3 before T2", 15, 1.0f, 3, 0, 1.0f, 1.0f},
        {"T1 after T4", 15, 1.0f, 4, 0, 1.0f, 1.0f},
        {"NaN speed", 6000, nan, 0, 0, 1.0f, 1.0f},
        {"infinite speed", 6000, inf, 0, 0, 1.0f, 1.0f},
        {"negative speed", 6000, -1.0f, 0, 0, 1.0f, 1.0f},
        {"zero speed", 6000, 0.0f, 0, 0, 1.0f, 1.0f},
        {"huge speed", 6000, 1e30f, 0, 0, 1.0f, 1.0f},
        {"speed 64", 15, 64.0f, 0, 0, 1.0f + 0.0f, 0.9525f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        m_Core->SetTimeSpeed(1.0f);
        m_Core->SetTime(100000);
        Frame(10);
        CMwNodRef<CTestNetClient> client = new CTestNetClient;
        const u32 now = GameTime();
        CMwNodRef<CNetFormPing> form = Stamp(now, c.m_Offset, c.m_Speed);
        if (c.m_Field == 1)
            form->m_EchoTime = 0;
        else if (c.m_Field == 2)
            form->m_EchoReceiveTime = 0;
        else if (c.m_Field == 3)
            form->m_SendTime = form->m_EchoReceiveTime - 1;
        else if (c.m_Field == 4)
            form->m_EchoTime = now + 1;
        client->SyncClock(*form);
        if (std::string(c.m_Name) == "speed 64")
        {
            // 500 x 64 ms ahead: a slew toward a speed the clock takes as is.
            EXPECT_NEAR(m_Core->GetClock().GetSpeed(), (15 + 32000) * 0.002f, 0.01f);
            EXPECT_EQ(GameTime(), now);
            continue;
        }
        EXPECT_EQ(static_cast<s32>(GameTime() - now), c.m_TimeMoved);
        EXPECT_NEAR(m_Core->GetClock().GetSpeed(), c.m_ClockSpeed, 1e-5f);
        EXPECT_NEAR(client->GetClockGain(), c.m_Gain, 1e-5f);
    }
    m_Core->SetTimeSpeed(1.0f);
}

// The gain falls toward 0.05 with each synchronisation: the same 15 ms
// offset slews less each time.
TEST_F(NetClientTest, SyncClockGainFalls)
{
    m_Core->SetTime(100000);
    Frame(10);
    CMwNodRef<CTestNetClient> client = new CTestNetClient;
    f32 gain = 1.0f;
    for (int i = 0; i < 4; ++i)
    {
        m_Core->SetTimeSpeed(1.0f);
        client->SyncClock(*Stamp(GameTime(), 15, 1.0f));
        const s32 c = static_cast<s32>(15.0f * gain);
        EXPECT_NEAR(m_Core->GetClock().GetSpeed(), (c + 500) * 0.002f, 1e-5f) << i;
        gain = (gain - 0.05f) * 0.95f + 0.05f;
        EXPECT_NEAR(client->GetClockGain(), gain, 1e-5f);
    }
    m_Core->SetTimeSpeed(1.0f);
}

// A connect the system refuses at once ends in Connect: one failure report,
// false, nothing more on Disconnect; a ping refused at once reports -1.
TEST_F(NetClientTest, ConnectRefusedAtOnce)
{
    StartBoth(NetSessionConfig(true, true, true));
    CTestNetClient& client = Client();
    m_Sockets.FailNextConnect(PlatformSocketError_ConnectionRefused);
    EXPECT_FALSE(client.Connect(Server().GetServerInfo()));
    Step();
    client.Disconnect();
    EXPECT_EQ(client.m_Events, (std::vector<std::string>{"failed Server is unreachable."}));

    m_Sockets.FailNextConnect(PlatformSocketError_ConnectionRefused);
    CMwNodRef<CNetServerInfo> target = new CNetServerInfo;
    target->CopyFrom(&Server().GetServerInfo());
    client.PingServer(target.Get());
    EXPECT_EQ(client.GetPingCount(), 0u);
    EXPECT_EQ(client.m_Events.back(), "ping -1 0");

    // The next connect goes through.
    ASSERT_TRUE(Join(client));
}

// A local port in use moves the connect to the next port, never past 65535.
TEST_F(NetClientTest, PortRetriesStopAtTheLastPort)
{
    for (const u16 first : {u16(65534), u16(65535)})
    {
        SCOPED_TRACE(first);
        StopAll();
        CNetConfig config = NetSessionConfig(false, false, false);
        config.m_ClientTcpPort = first;
        StartBoth(config);
        CTestNetClient& client = Client();
        m_Sockets.FailNextConnect(PlatformSocketError_AddressInUse);
        ASSERT_TRUE(client.Connect(Server().GetServerInfo()));
        RunUntil([&] { return client.IsSynchronized() || client.GetConnection()->GetRawStatus() == 1; }, 20);
        if (first == 65534)
        {
            EXPECT_TRUE(client.IsSynchronized());
            EXPECT_EQ(client.GetClientInfo().m_TcpPort, 65535u);
        }
        else
        {
            for (int i = 0; i < 5; ++i)
                Step();
            EXPECT_EQ(client.m_Events, (std::vector<std::string>{"failed Server is unreachable."}));
        }
    }
}

// While the client probes, an admin datagram from another address (even a
// probe answer with its id) is ignored; the server's own answer joins it.
TEST_F(NetClientTest, AdminDatagramsFromOtherAddressesAreIgnored)
{
    StartBoth(NetSessionConfig(true, false, false));
    CNetUDP silent;
    u16 silentPort = 0;
    ASSERT_TRUE(silent.Open(silentPort));
    CMwNodRef<CNetServerInfo> target = new CNetServerInfo;
    target->CopyFrom(&Server().GetServerInfo());
    target->m_ResolvedUdpAddress = CNetAddress(PlatformLoopbackAddress, silentPort);
    CTestNetClient& client = Client();
    ASSERT_TRUE(client.Connect(*target));
    ASSERT_TRUE(
        RunUntil([&] { return client.GetConnection()->GetRawStatus() == CNetConnection::Status_Accepted; }));
    CMwNodRef<CNetFormConnectionAdmin> answer = new CNetFormConnectionAdmin(3);
    answer->m_ClientId = client.GetClientInfo().m_ClientId;
    CClassicBufferMemory packet;
    answer->WritePacket(packet);
    const u16 clientPort = client.GetClientInfo().m_Address.GetPort();
    for (const SPlatformAddress& from : {SPlatformAddress{0x0A000009, silentPort},
                                         SPlatformAddress{PlatformLoopbackAddress, u16(silentPort + 1)}})
    {
        m_Sockets.InjectDatagram(clientPort, from, packet.GetData(), packet.GetSize());
        Step();
        EXPECT_FALSE(client.IsConnected());
    }
    m_Sockets.InjectDatagram(clientPort, {PlatformLoopbackAddress, silentPort}, packet.GetData(),
                             packet.GetSize());
    Step();
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.GetClientInfo().m_UdpOk, 1u);
}
