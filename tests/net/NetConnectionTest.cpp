// Connections: framing, the send queue, reassembly, the path rule and the
// status, over the in-memory backend (where a case needs the socket under
// control) and over a real stream pair on 127.0.0.1.
#include "NetConnectionPair.h"
#include "NetTestForms.h"

#include "net/NetFormConnectionAdmin.h"
#include "net/NetFormPing.h"
#include "net/NetSystem.h"
#include "platform/SocketsMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace
{
class NetConnectionTest : public testing::Test
{
protected:
    NetConnectionTest() : m_Scope(m_Sockets) {}

    void Open(const CNetConfig& config = CNetConfig())
    {
        m_Pair.Open(config);
        ASSERT_TRUE(m_Pair.m_Client && m_Pair.m_Server);
    }
    CNetConnection& Client() { return *m_Pair.m_Client; }
    CNetConnection& Server() { return *m_Pair.m_Server; }

    CPlatformSocketsMemory m_Sockets;
    CPlatformSocketsScope m_Scope;
    CNetConnectionPair m_Pair;
};

u32 BlobSize(const CNetNodPtr& form)
{
    return static_cast<u32>(static_cast<CNetTestBlobForm*>(form.get())->m_Bytes.size());
}
} // namespace

// 100 bytes of packet leave as 64 00 00 00 and the packet.
TEST_F(NetConnectionTest, StreamFramingIsALengthWordAndThePacket)
{
    Open();
    std::unique_ptr<CNetTestBlobForm> form(NewBlobWithPacketSize(100));
    ASSERT_TRUE(Client().SendForm(*form));
    EXPECT_EQ(Client().GetQueueLength(), 1u);
    EXPECT_EQ(Client().GetQueuedBytes(), 104u);
    EXPECT_TRUE(Client().HasPendingData());
    Client().FlushTcp();
    EXPECT_EQ(Client().GetQueueLength(), 0u);
    const PlatformSocket peer = Server().GetTcp().GetHandle();
    ASSERT_EQ(m_Sockets.GetPendingBytes(peer), 104u);
    u8 head[12] = {};
    u32 received = 0;
    ASSERT_EQ(m_Sockets.Receive(peer, head, 12, received), 0u);
    const u8 expected[12] = {0x64, 0, 0, 0, 0, 0, 1, 0, 0x00, 0x10, 0xFF, 0x12};
    EXPECT_EQ(std::memcmp(head, expected, 12), 0);
}

// Three forms sent before one flush arrive in order, one per receive call; a
// kept packet buffer lives with its form.
TEST_F(NetConnectionTest, ThreeFormsInOrderWithKeptBuffers)
{
    CNetConfig config;
    config.m_KeepPacketBuffers = 1;
    Open(config);
    for (u32 size : {20u, 300u, 45u})
    {
        std::unique_ptr<CNetTestBlobForm> form(NewBlobWithPacketSize(size));
        Client().SendForm(*form);
    }
    Client().FlushTcp();
    u32 packetSize = 0;
    for (u32 size : {20u, 300u, 45u})
    {
        CNetNodPtr form(Server().ReceiveTcp(packetSize));
        ASSERT_TRUE(form);
        EXPECT_EQ(packetSize, size);
        EXPECT_EQ(BlobSize(form), size - 12);
        ASSERT_TRUE(form->GetPacketBuffer());
        EXPECT_EQ(form->GetPacketBuffer()->GetSize(), size);
    }
    EXPECT_EQ(Server().ReceiveTcp(packetSize), nullptr);
    EXPECT_FALSE(Server().HasPendingData());
}

// A 40000-byte packet leaves in chunks of at most 16384 over several flushes
// and is put back together over several receives.
TEST_F(NetConnectionTest, LargePacketOverSeveralFlushesAndReceives)
{
    Open();
    std::unique_ptr<CNetTestBlobForm> form(NewBlobWithPacketSize(40000));
    Client().SendForm(*form);
    const PlatformSocket clientSocket = Client().GetTcp().GetHandle();
    u32 flushes = 0;
    u32 size = 0;
    CNetNodPtr back;
    for (u32 i = 0; i < 20 && !back; ++i)
    {
        m_Sockets.SetSendBudget(clientSocket, 10000);
        Client().FlushTcp();
        ++flushes;
        back.reset(Server().ReceiveTcp(size));
    }
    ASSERT_TRUE(back);
    EXPECT_GE(flushes, 4u);
    EXPECT_LE(m_Sockets.GetLargestSend(clientSocket), CNetConnection::SendChunk);
    EXPECT_EQ(static_cast<CNetTestBlobForm*>(back.get())->m_Bytes, form->m_Bytes);

    // Unbounded sends still go in chunks of 16384.
    Client().SendForm(*form);
    m_Sockets.SetSendBudget(clientSocket, 1000000);
    Client().FlushTcp();
    EXPECT_EQ(m_Sockets.GetLargestSend(clientSocket), CNetConnection::SendChunk);
    EXPECT_EQ(Client().GetQueueLength(), 0u);
}

// The length word arriving one byte at a time, and sends of 1 to 3 bytes
// that leave a packet's first chunk in pieces, both go on.
TEST_F(NetConnectionTest, ByteByByteReceivesAndShortSends)
{
    Open();
    for (u32 limit : {1u, 2u, 3u})
    {
        m_Sockets.SetSendLimit(Client().GetTcp().GetHandle(), limit);
        m_Sockets.SetReceiveLimit(Server().GetTcp().GetHandle(), limit);
        for (u32 size : {13u, 60u})
        {
            std::unique_ptr<CNetTestBlobForm> form(NewBlobWithPacketSize(size));
            Client().SendForm(*form);
        }
        const auto forms = CNetConnectionPair::Deliver(Client(), Server(), 2, 1000);
        ASSERT_EQ(forms.size(), 2u) << limit;
        EXPECT_EQ(BlobSize(forms[0]), 1u);
        EXPECT_EQ(BlobSize(forms[1]), 48u);
        EXPECT_EQ(Client().GetRawStatus(), CNetConnection::Status_Joined);
    }
}

// A packet of another version is skipped; the next one reads normally.
TEST_F(NetConnectionTest, UnknownVersionIsSkipped)
{
    Open();
    std::vector<u8> raw;
    PutU32(raw, 12);
    PutU32(raw, 0x00020000);
    PutU32(raw, CNetTestBlobForm::ClassId);
    PutU32(raw, 0);
    std::unique_ptr<CNetTestBlobForm> good(NewBlobWithPacketSize(30));
    CClassicBufferMemory packet;
    good->WritePacket(packet);
    PutU32(raw, packet.GetSize());
    raw.insert(raw.end(), packet.GetData(), packet.GetData() + packet.GetSize());
    u32 sent = 0;
    ASSERT_EQ(m_Sockets.Send(Server().GetTcp().GetHandle(), raw.data(), static_cast<u32>(raw.size()), sent),
              0u);

    u32 size = 0;
    EXPECT_EQ(Client().ReceiveTcp(size), nullptr);
    EXPECT_EQ(Client().GetRefusalCount(), 1u);
    EXPECT_EQ(Client().GetLastRefusal(), ENetPacketRefusal::OtherVersion);
    CNetNodPtr form(Client().ReceiveTcp(size));
    ASSERT_TRUE(form);
    EXPECT_EQ(BlobSize(form), 18u);
}

// Unreliable forms take the stream until the datagram probe succeeded; the
// probe's admin codes always go as datagrams; reliable forms always stream.
TEST_F(NetConnectionTest, PathChoiceBeforeAndAfterUdpOk)
{
    CNetConfig config;
    config.m_UseUdp = 1;
    Open(config);
    CNetUDP& serverUdp = m_Pair.m_ServerOwner.GetUdp();
    CClassicBufferMemory datagram;
    CNetAddress source;
    auto datagramArrived = [&] { return serverUdp.ReceiveFrom(datagram, source) == CNetUDP::Result_Ok; };

    CNetFormPing unreliable;
    CNetFormPing reliable;
    reliable.m_IsReliable = 1;
    CNetFormConnectionAdmin probe(2);
    CNetFormConnectionAdmin join(5);

    struct SCase
    {
        CNetNod* m_Form;
        bool m_UdpOk;
        bool m_Datagram;
    };
    const SCase cases[] = {
        {&unreliable, false, false}, {&reliable, false, false}, {&probe, false, true}, {&join, false, false},
        {&unreliable, true, true},   {&reliable, true, false},  {&probe, true, true},  {&join, true, false},
    };
    for (const SCase& c : cases)
    {
        m_Pair.m_ClientOwner.GetClientInfo().m_UdpOk = c.m_UdpOk ? 1 : 0;
        const u32 queued = Client().GetQueueLength();
        ASSERT_TRUE(Client().SendForm(*c.m_Form));
        EXPECT_EQ(Client().GetQueueLength(), queued + (c.m_Datagram ? 0 : 1));
        ASSERT_EQ(datagramArrived(), c.m_Datagram);
        if (c.m_Datagram)
        {
            CNetNodPtr form(CNetNod::ReadPacket(datagram));
            ASSERT_TRUE(form);
            EXPECT_EQ(form->GetClassId(), c.m_Form->GetClassId());
        }
    }
    // The server side follows its peer's description and sends to its address.
    m_Pair.m_PeerInfo.m_UdpOk = 1;
    ASSERT_TRUE(Server().SendForm(unreliable));
    CNetUDP& clientUdp = m_Pair.m_ClientOwner.GetUdp();
    EXPECT_EQ(clientUdp.ReceiveFrom(datagram, source), CNetUDP::Result_Ok);
    EXPECT_EQ(source.GetPort(), m_Pair.m_ServerSeen.m_ResolvedUdpAddress.GetPort());
}

TEST(NetConnectionStatus, GetStatusMapping)
{
    CNetClient owner;
    CNetServerInfo server;
    CNetConnection connection(&owner, &server);
    EXPECT_EQ(connection.GetRawStatus(), 0u);
    EXPECT_TRUE(connection.IsClientSide());
    const std::pair<u32, u32> cases[] = {{0, 0}, {2, 0}, {4, 0}, {8, 0}, {16, 0}, {32, 1}, {64, 1}, {1, 2}};
    for (const auto& [status, state] : cases)
    {
        connection.SetStatus(status);
        EXPECT_EQ(connection.GetStatus(), state) << status;
    }
    // A closed connection neither flushes nor receives.
    connection.SetStatus(CNetConnection::Status_Closed);
    connection.FlushTcp();
    u32 size = 0;
    EXPECT_EQ(connection.ReceiveTcp(size), nullptr);
}

// Past the send limit a form is not queued and the connection is overloaded.
TEST_F(NetConnectionTest, SendQueueLimit)
{
    CNetConfig config;
    config.m_SendQueueLimit = 250;
    Open(config);
    std::unique_ptr<CNetTestBlobForm> form(NewBlobWithPacketSize(100));
    m_Sockets.SetWritable(Client().GetTcp().GetHandle(), false);
    EXPECT_TRUE(Client().SendForm(*form));
    EXPECT_TRUE(Client().SendForm(*form));
    EXPECT_FALSE(Client().IsOverloaded());
    EXPECT_FALSE(Client().SendForm(*form));
    EXPECT_TRUE(Client().IsOverloaded());
    EXPECT_EQ(Client().GetQueueLength(), 2u);
    m_Sockets.SetWritable(Client().GetTcp().GetHandle(), true);
    EXPECT_EQ(CNetConnectionPair::Deliver(Client(), Server(), 2).size(), 2u);
    EXPECT_EQ(Client().GetQueuedBytes(), 0u);
}

// Over a real stream pair on 127.0.0.1: three forms in order, and a packet
// above 16384 bytes.
TEST(NetConnectionLoopback, FormsInOrderAndALargePacket)
{
    CNetConnectionPair pair;
    pair.Open(CNetConfig());
    ASSERT_TRUE(pair.m_Client && pair.m_Server);
    for (u32 size : {20u, 40000u, 45u})
    {
        std::unique_ptr<CNetTestBlobForm> form(NewBlobWithPacketSize(size));
        pair.m_Client->SendForm(*form);
    }
    const auto forms = CNetConnectionPair::Deliver(*pair.m_Client, *pair.m_Server, 3);
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(BlobSize(forms[0]), 8u);
    EXPECT_EQ(BlobSize(forms[1]), 39988u);
    EXPECT_EQ(BlobSize(forms[2]), 33u);

    // And back the other way, a ping over the stream.
    CNetFormPing ping;
    ping.m_IsReliable = 1;
    ping.m_SendTime = 1234;
    pair.m_Server->SendForm(ping);
    const auto back = CNetConnectionPair::Deliver(*pair.m_Server, *pair.m_Client, 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(static_cast<CNetFormPing*>(back[0].get())->m_SendTime, 1234u);
}

// Play traffic is small forms waiting for answers: both ends of a stream,
// the connecting one and the accepted one, send each write at once.
TEST(NetConnectionLoopback, BothEndsSendWithoutDelay)
{
    CNetConnectionPair pair;
    pair.Open(CNetConfig());
    ASSERT_TRUE(pair.m_Client && pair.m_Server);
    for (CNetConnection* side : {pair.m_Client.get(), pair.m_Server.get()})
    {
        int value = 0;
        socklen_t size = sizeof(value);
        ASSERT_EQ(
            getsockopt(static_cast<int>(side->GetTcp().GetHandle()), IPPROTO_TCP, TCP_NODELAY, &value, &size),
            0);
        EXPECT_NE(value, 0) << (side == pair.m_Client.get() ? "connecting end" : "accepted end");
    }
}

// Connect failures: refused at once throws from Connect; an address in use at
// connect (at once or pending) is the retry case of Writable; a refusal
// seen later is its third failure.
TEST(NetTcpConnectedSocket, ConnectFailures)
{
    CPlatformSocketsMemory sockets;
    CPlatformSocketsScope scope(sockets);
    struct SCase
    {
        u32 m_Injected; // 0: nothing listens at the target
        const char* m_Thrower;
        u32 m_Code;
    };
    const SCase cases[] = {
        {PlatformSocketError_ConnectionRefused, "CNetTcpConnectedSocket::Connect", 0},
        {PlatformSocketError_AddressInUse, "CNetTcpConnectedSocket::Writable(2)", 1},
        {PlatformSocketError_AddressNotAvailable, "CNetTcpConnectedSocket::Writable(2)", 1},
        {0, "CNetTcpConnectedSocket::Writable(3)", 0},
    };
    for (const SCase& c : cases)
    {
        CNetTcpConnectedSocket socket;
        u16 port = 0;
        ASSERT_TRUE(socket.Open(port));
        if (c.m_Injected)
            sockets.FailNextConnect(c.m_Injected);
        CNetSystem::CNetSystemError caught;
        bool thrown = false;
        try
        {
            socket.Connect(CNetAddress(0x7F000001, 9));
            socket.Writable();
        }
        catch (const CNetSystem::CNetSystemError& e)
        {
            caught = e;
            thrown = true;
        }
        ASSERT_TRUE(thrown) << c.m_Thrower;
        EXPECT_STREQ(caught.m_Operation.GetText(), c.m_Thrower);
        EXPECT_EQ(caught.m_Code, c.m_Code) << c.m_Thrower;
    }
}
