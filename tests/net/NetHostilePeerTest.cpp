// A hostile peer: truncated, oversized and forged packets each get their
// refusal; good packets around a dropped one still arrive and other
// connections are untouched. The program runs under an allocation cap
// (NetEnvironment.cpp), so an allocation sized from a peer's word fails it.
#include "NetConnectionPair.h"
#include "NetSessionTestUtil.h"
#include "NetTestForms.h"

#include "foundation/nod/MwNodReal.h"
#include "net/NetClientInfo.h"
#include "net/NetFormConnectionAdmin.h"
#include "net/NetFormEnumSessions.h"
#include "net/NetFormModelerPlugin.h"
#include "net/NetFormNodsContainer.h"
#include "net/NetFormPing.h"
#include "net/NetFormQuerrySessions.h"
#include "net/NetServerInfo.h"
#include "net/NetSystem.h"
#include "net/NetUDP.h"
#include "platform/SocketsMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace
{
using Bytes = std::vector<u8>;

// Builds one of each of six engine form types with small field values, so every packet has a body
// to cut; the caller owns them through the unique_ptrs.
std::vector<std::unique_ptr<CNetNod>> SampleEngineForms()
{
    std::vector<std::unique_ptr<CNetNod>> forms;
    auto* server = new CNetServerInfo("Race", "App", "1");
    server->SetAddresses(CNetAddress(0x0A000001, 0), 1, 2, "host");
    forms.emplace_back(server);
    auto* client = new CNetClientInfo("App", "1");
    client->m_UserName = "me";
    forms.emplace_back(client);
    auto* query = new CNetFormQuerrySessions;
    query->m_AppName = "App";
    forms.emplace_back(query);
    auto* answer = new CNetFormEnumSessions;
    // The session answer copies the server info above, so its packet also carries that nested info
    // and gives more cut offsets.
    answer->m_ServerInfo.CopyFrom(server);
    forms.emplace_back(answer);
    forms.emplace_back(new CNetFormPing);
    forms.emplace_back(new CNetFormConnectionAdmin(4));
    return forms;
}

// Prefixes the packet with a four-byte length word holding its size. For example, a 50-byte packet
// becomes 54 bytes.
Bytes Frame(const Bytes& packet)
{
    Bytes framed;
    PutU32(framed, static_cast<u32>(packet.size()));
    framed.insert(framed.end(), packet.begin(), packet.end());
    return framed;
}

// Writes a header word and a class id word, then zero bytes for the body. For example, a body of
// 16 gives a 24-byte packet. The stream tests expect header 0x00010000 to pass this check and
// 0x00020000 to be refused as another version.
Bytes PacketWithClass(u32 header, u32 classId, u32 bodyBytes)
{
    Bytes packet;
    PutU32(packet, header);
    PutU32(packet, classId);
    packet.resize(packet.size() + bodyBytes, 0);
    return packet;
}

// Writes raw bytes on a stream socket, in as many sends as it takes.
void SendRaw(PlatformSocket socket, const Bytes& bytes)
{
    // Retries up to 400 times. WouldBlock is accepted and simply sends nothing, in which case the
    // loop pauses before trying again. A failing ASSERT here returns from SendRaw only, not from
    // the test that called it.
    u32 done = 0;
    for (int i = 0; i < 400 && done < bytes.size(); ++i)
    {
        u32 sent = 0;
        const u32 error =
            PlatformSockets().Send(socket, bytes.data() + done, static_cast<u32>(bytes.size()) - done, sent);
        ASSERT_TRUE(error == 0 || error == PlatformSocketError_WouldBlock) << error;
        done += sent;
        if (sent == 0)
            CNetConnectionPair::Pause();
    }
    // Fails if the 400 tries ran out before every byte was written.
    ASSERT_EQ(done, bytes.size());
}

// Every engine form cut at every offset gives no form, for a short body.
TEST(NetHostilePeer, TruncatedPacketsAreShortBodies)
{
    // The same stream object is refilled for every prefix of every form.
    for (const auto& form : SampleEngineForms())
    {
        CClassicBufferMemory stream;
        form->WritePacket(stream);
        const Bytes packet = StreamBytes(stream);
        // Each cut runs from 0 bytes to one byte short of the whole packet, and every one must be
        // refused as ShortBody.
        for (u32 cut = 0; cut < packet.size(); ++cut)
        {
            FillStream(stream, Bytes(packet.begin(), packet.begin() + cut));
            EXPECT_EQ(CNetNod::ReadPacket(stream), nullptr) << form->GetClassInfo()->GetName() << " " << cut;
            EXPECT_EQ(CNetNod::GetLastRefusal(), ENetPacketRefusal::ShortBody);
        }
        // The whole packet must still parse. This shows the refusals came from the cuts and not
        // from the way the stream was filled.
        FillStream(stream, packet);
        std::unique_ptr<CNetNod> whole(CNetNod::ReadPacket(stream));
        EXPECT_TRUE(whole);
    }
}

// Compressed packets announcing a raw size above the limit are refused before
// anything is allocated.
TEST(NetHostilePeer, OversizedCompressedPackets)
{
    // Three announced raw sizes, all above the limit, up to the largest u32.
    for (u32 raw : {0xFFFFFFFFu, NetDefaultPacketLimit + 1, 0x7FFFFFFFu})
    {
        // The four header bytes are followed by the raw size word, then a word of 4 and four
        // filler bytes.
        Bytes packet = {1, 0, 1, 0};
        PutU32(packet, raw);
        PutU32(packet, 4);
        PutU32(packet, 0x11111111);
        CClassicBufferMemory stream;
        FillStream(stream, packet);
        EXPECT_EQ(CNetNod::ReadPacket(stream), nullptr) << raw;
        EXPECT_EQ(CNetNod::GetLastRefusal(), ENetPacketRefusal::Oversized);
    }
    // An uncompressed packet one byte longer than the limit is also refused as Oversized.
    Bytes plain(NetDefaultPacketLimit + 1, 0);
    plain[2] = 1;
    CClassicBufferMemory stream;
    FillStream(stream, plain);
    EXPECT_EQ(CNetNod::ReadPacket(stream), nullptr);
    EXPECT_EQ(CNetNod::GetLastRefusal(), ENetPacketRefusal::Oversized);
}

// Datagrams above 512 bytes fail as the receive's first error, never cut;
// an empty one as its second.
TEST(NetHostilePeer, LongAndEmptyDatagrams)
{
    // Tries up to 400 times. It returns "ok" with the stream size on a good receive, the operation
    // text of a thrown CNetSystemError, or "nothing" if no datagram arrived.
    auto receiveError = [](CNetUDP& udp) -> std::string
    {
        CClassicBufferMemory stream;
        CNetAddress source;
        for (int i = 0; i < 400; ++i)
        {
            try
            {
                if (udp.ReceiveFrom(stream, source) == CNetUDP::Result_Ok)
                    return "ok " + std::to_string(stream.GetSize());
            }
            catch (const CNetSystem::CNetSystemError& e)
            {
                return e.m_Operation.GetText();
            }
            CNetConnectionPair::Pause();
        }
        return "nothing";
    };
    {
        // Installs the in-memory sockets for this block only, so the datagrams can be injected
        // directly.
        CPlatformSocketsMemory sockets;
        CPlatformSocketsScope scope(sockets);
        CNetUDP udp;
        u16 port = 0;
        // Open writes the bound port into port, and the injections and sends below target that
        // port.
        ASSERT_TRUE(udp.Open(port));
        const Bytes big(513, 1);
        sockets.InjectDatagram(port, {0x0A000001, 5}, big.data(), 513);
        EXPECT_EQ(receiveError(udp), "CNetUDP::ReceiveFrom(1)");
        sockets.InjectDatagram(port, {0x0A000001, 5}, big.data(), 0);
        EXPECT_EQ(receiveError(udp), "CNetUDP::ReceiveFrom(2)");
        // Exactly 512 bytes is the largest datagram received whole.
        sockets.InjectDatagram(port, {0x0A000001, 5}, big.data(), 512);
        EXPECT_EQ(receiveError(udp), "ok 512");
    }
    // The same on 127.0.0.1.
    CNetUDP receiver;
    CNetUDP sender;
    u16 port = 0;
    u16 senderPort = 0;
    ASSERT_TRUE(receiver.Open(port));
    ASSERT_TRUE(sender.Open(senderPort));
    // Both 513 and 2000 bytes must fail with the first error. The 512-byte datagram arrives whole.
    for (u32 size : {513u, 2000u, 512u})
    {
        CClassicBufferMemory datagram;
        const Bytes bytes(size, 0x33);
        datagram.Write(bytes.data(), size);
        ASSERT_EQ(sender.SendTo(CNetAddress(0x7F000001, port), datagram), CNetUDP::Result_Ok);
        EXPECT_EQ(receiveError(receiver), size > 512 ? "CNetUDP::ReceiveFrom(1)" : "ok 512") << size;
    }
}

// A length word of 0 or above the limit closes the connection at once; the
// other connection goes on.
class NetHostileStreamTest : public testing::TestWithParam<bool>
{
protected:
    // A parameter of false installs the in-memory sockets for the fixture's life. True leaves the
    // real loopback sockets in place.
    NetHostileStreamTest()
    {
        if (!GetParam())
            m_Scope = std::make_unique<CPlatformSocketsScope>(m_Sockets);
    }

    // Declared before m_Scope, so the scope is destroyed first and never outlives the sockets it
    // installed.
    CPlatformSocketsMemory m_Sockets;
    std::unique_ptr<CPlatformSocketsScope> m_Scope;
};

TEST_P(NetHostileStreamTest, BadLengthWordsCloseOnlyTheirConnection)
{
    struct SCase
    {
        const char* m_Name;
        u32 m_Length;
        bool m_Joined;
    };
    // The last case uses a connection that has not joined yet. Its length word, 4 KiB plus one, is
    // refused even though it is far below the general packet limit. All four cases expect the
    // Oversized refusal, including zero.
    const SCase cases[] = {
        {"zero", 0, true},
        {"all ones", 0xFFFFFFFFu, true},
        {"above the packet limit", NetDefaultPacketLimit + 1, true},
        {"above the limit before joining", 4 * 1024 + 1, false},
    };
    // This pair stays open across every case, to show that closing one connection leaves the
    // others working.
    CNetConnectionPair other;
    other.Open(CNetConfig());
    ASSERT_TRUE(other.m_Server);
    for (const SCase& c : cases)
    {
        CNetConnectionPair pair;
        pair.Open(CNetConfig(), c.m_Joined);
        ASSERT_TRUE(pair.m_Server) << c.m_Name;
        Bytes raw;
        PutU32(raw, c.m_Length);
        // Pads the stream to 64 bytes so that bytes follow the bad length word.
        raw.resize(64, 0xAB);
        SendRaw(pair.m_Client->GetTcp().GetHandle(), raw);
        u32 size = 0;
        // Polls up to 400 times until the raw status is closed. No receive along the way may yield
        // a form.
        for (int i = 0; i < 400 && pair.m_Server->GetRawStatus() != CNetConnection::Status_Closed; ++i)
        {
            EXPECT_EQ(pair.m_Server->ReceiveTcp(size), nullptr);
            CNetConnectionPair::Pause();
        }
        EXPECT_EQ(pair.m_Server->GetStatus(), CNetConnection::State_Closed) << c.m_Name;
        EXPECT_EQ(pair.m_Server->GetLastRefusal(), ENetPacketRefusal::Oversized) << c.m_Name;

        // After each bad connection closes, a 40-byte form must still cross the other pair.
        std::unique_ptr<CNetTestBlobForm> good(NewBlobWithPacketSize(40));
        other.m_Client->SendForm(*good);
        EXPECT_EQ(CNetConnectionPair::Deliver(*other.m_Client, *other.m_Server, 1).size(), 1u) << c.m_Name;
    }
}

// Forged and truncated packets between good ones: each is dropped with its
// reason and every good packet arrives, in order.
TEST_P(NetHostileStreamTest, ForgedPacketsAreDroppedBetweenGoodOnes)
{
    CNetConnectionPair pair;
    pair.Open(CNetConfig());
    ASSERT_TRUE(pair.m_Server);
    const u32 refused[] = {CNetFormPing::ClassId};
    // Ping is refused on this server, which gives the RefusedClass case below.
    pair.m_Server->SetRefusedIds(refused, 1);

    std::unique_ptr<CNetTestBlobForm> good(NewBlobWithPacketSize(50));
    const Bytes goodFrame = Frame(PacketOf(*good));
    const Bytes goodPacket = PacketOf(*good);
    // Each entry matches the refusal reason at the same index in reasons. A registered class that
    // is not a form is refused as UnknownClass. The class ids here do not change that. The header
    // 0x00020000 gives OtherVersion. The good packet minus its last byte gives ShortBody. The
    // compressed packet announcing an all-ones raw size gives Oversized.
    const Bytes forged[] = {
        PacketWithClass(0x00010000, CMwNodReal::ClassId, 16),
        PacketWithClass(0x00010000, CNetFormPing::ClassId, 24),
        PacketWithClass(0x00020000, CNetTestBlobForm::ClassId, 4),
        PacketWithClass(0x00010000, 0x12FFF000, 4),
        Bytes(goodPacket.begin(), goodPacket.end() - 1),
        Bytes{1, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 1, 2, 3, 4},
    };
    // Must stay the same length and order as forged.
    const ENetPacketRefusal reasons[] = {ENetPacketRefusal::UnknownClass, ENetPacketRefusal::RefusedClass,
                                         ENetPacketRefusal::OtherVersion, ENetPacketRefusal::UnknownClass,
                                         ENetPacketRefusal::ShortBody,    ENetPacketRefusal::Oversized};
    // Each round sends a good frame, a forged frame and another good frame. Exactly the two good
    // forms must come out, with one new refusal, and the connection must stay open.
    for (u32 i = 0; i < std::size(forged); ++i)
    {
        SendRaw(pair.m_Client->GetTcp().GetHandle(), goodFrame);
        SendRaw(pair.m_Client->GetTcp().GetHandle(), Frame(forged[i]));
        SendRaw(pair.m_Client->GetTcp().GetHandle(), goodFrame);
        // Read just before Deliver returns the forms, and compared with the count afterwards.
        const u32 before = pair.m_Server->GetRefusalCount();
        const auto forms = CNetConnectionPair::Deliver(*pair.m_Client, *pair.m_Server, 2);
        ASSERT_EQ(forms.size(), 2u) << i;
        for (const auto& form : forms)
            EXPECT_EQ(form->GetClassId(), CNetTestBlobForm::ClassId);
        EXPECT_EQ(pair.m_Server->GetRefusalCount(), before + 1) << i;
        EXPECT_EQ(pair.m_Server->GetLastRefusal(), reasons[i]) << i;
        EXPECT_NE(pair.m_Server->GetStatus(), CNetConnection::State_Closed);
    }
}

// The parameter names the instances: false is "Memory" and true is "Loopback".
INSTANTIATE_TEST_SUITE_P(Backends, NetHostileStreamTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "Loopback" : "Memory"; });

// The stream framing of a packet (named apart from the fixture's frame step).
Bytes FramePacket(const Bytes& packet)
{
    return Frame(packet);
}

// A started server on 127.0.0.1 driven by raw sockets while a well-behaved
// client stays joined: after every hostile stream no slot exists without an
// accepted join and the good client still exchanges forms.
class NetHostileServerTest : public CNetSessionFixture
{
protected:
    // Starts the server and the good client, then joins the client. A failed join ends the test
    // before its body runs.
    void SetUp() override
    {
        StartBoth(NetSessionConfig(true, true, true));
        ASSERT_TRUE(Join(Client()));
    }

    // A raw stream to the server's port.
    std::unique_ptr<CNetTcpConnectedSocket> Connect()
    {
        // Connects to the server's resolved TCP address and waits up to 400 pauses for the socket
        // to become writable. The socket is returned even if it never became writable.
        auto socket = std::make_unique<CNetTcpConnectedSocket>();
        u16 port = 0;
        EXPECT_TRUE(socket->Open(port));
        socket->Connect(Server().GetServerInfo().m_ResolvedTcpAddress);
        for (int i = 0; i < 400 && !socket->Writable(); ++i)
            CNetConnectionPair::Pause();
        return socket;
    }

    // The good client sends a ping request and gets its answer.
    void ExpectGoodClientWorks(const std::string& name)
    {
        // Counts the Ping class ids in the client's received forms, so only a new answer raises
        // the count.
        const auto pings = [&]
        { return std::count(Client().m_Forms.begin(), Client().m_Forms.end(), CNetFormPing::ClassId); };
        const auto before = pings();
        CMwNodRef<CNetFormPing> ping = new CNetFormPing;
        ping->m_IsReliable = 1;
        EXPECT_EQ(Client().SendForm(*ping), 1u) << name;
        EXPECT_TRUE(RunUntil([&] { return pings() > before; }, 200, 10)) << name;
        EXPECT_TRUE(Client().IsSynchronized()) << name;
        // m_Joined holds how many clients a test expects to be joined. Tests raise it when they
        // add clients on purpose.
        EXPECT_EQ(Server().GetClientCount(), m_Joined) << name;
    }

    // One, the good client joined in SetUp.
    u32 m_Joined = 1;
};

TEST_F(NetHostileServerTest, MalformedTruncatedAndOversizedStreams)
{
    // Each named stream is sent on its own new connection.
    std::vector<std::pair<std::string, Bytes>> streams;
    {
        // Every engine form cut at every offset, each cut sent as a whole packet.
        Bytes cuts;
        for (const auto& form : SampleEngineForms())
        {
            const Bytes packet = PacketOf(*form);
            // Cuts start at 1 byte. A cut of 0 would frame a zero length word, which closes the
            // connection, so the later cuts in the same stream would never be read.
            for (u32 cut = 1; cut < packet.size(); ++cut)
            {
                const Bytes framed = FramePacket(Bytes(packet.begin(), packet.begin() + cut));
                cuts.insert(cuts.end(), framed.begin(), framed.end());
            }
        }
        streams.push_back({"every form cut at every offset", cuts});
    }
    streams.push_back(
        {"other version", FramePacket(PacketWithClass(0x00020000, CNetFormConnectionAdmin::ClassId, 8))});
    streams.push_back({"unknown class", FramePacket(PacketWithClass(0x00010000, 0x12FFE000, 8))});
    streams.push_back({"registered class that is no form",
                       FramePacket(PacketWithClass(0x00010000, CMwNodReal::ClassId, 8))});
    {
        // Both packets go in one stream, one after the other.
        CMwNodRef<CNetFormNodsContainer> container = new CNetFormNodsContainer;
        CMwNodRef<CNetFormModelerPlugin> plugin = new CNetFormModelerPlugin("x");
        Bytes both = FramePacket(PacketOf(*container));
        const Bytes second = FramePacket(PacketOf(*plugin));
        both.insert(both.end(), second.begin(), second.end());
        streams.push_back({"nod-carrying forms while refused", both});
    }
    {
        Bytes packed = {1, 0, 1, 0};
        PutU32(packed, 0xFFFFFFFF);
        PutU32(packed, 4);
        PutU32(packed, 0x11111111);
        streams.push_back({"compressed raw size all ones", FramePacket(packed)});
    }
    // All ones, the pre-join limit plus one, the packet limit plus one, and zero.
    for (u32 length : {0xFFFFFFFFu, 4u * 1024u + 1u, NetDefaultPacketLimit + 1, 0u})
    {
        Bytes raw;
        PutU32(raw, length);
        raw.resize(64, 0xAB);
        streams.push_back({"length word " + std::to_string(length), raw});
    }
    {
        // A code 4 form sent with no code 0 request before it, the same pair of codes that the
        // handshake replay uses.
        CMwNodRef<CNetFormConnectionAdmin> joined = new CNetFormConnectionAdmin(4);
        joined->m_UdpOk = 1;
        streams.push_back({"code 4 without a join request", FramePacket(PacketOf(*joined))});
    }
    // After each stream and five frames, the server must still have only the good client. The raw
    // socket is then closed and the good client must still get its ping answer.
    for (const auto& [name, bytes] : streams)
    {
        auto socket = Connect();
        SendRaw(socket->GetHandle(), bytes);
        for (int i = 0; i < 5; ++i)
            Step(10);
        EXPECT_EQ(Server().GetClientCount(), 1u) << name;
        socket.reset();
        ExpectGoodClientWorks(name);
    }
    // Every raw connection must eventually leave the pending list.
    ASSERT_TRUE(RunUntil([&] { return Server().GetPendingCount() == 0; }, 50, 10));
}

// A length word followed by silence, and idle peers past the 16 pending: the
// pending peers go after 15 s on the frame timer, the good client stays.
TEST_F(NetHostileServerTest, SilentAndFloodingPeers)
{
    std::vector<std::unique_ptr<CNetTcpConnectedSocket>> sockets;
    auto first = Connect();
    // Announces a 100-byte packet and never sends it, so this connection stays pending.
    Bytes word;
    PutU32(word, 100);
    SendRaw(first->GetHandle(), word);
    sockets.push_back(std::move(first));
    // Forty more idle connections, more than the server keeps pending.
    for (int i = 0; i < 40; ++i)
        sockets.push_back(Connect());
    for (int i = 0; i < 10; ++i)
        Step(10);
    // The pending count is bounded by MaxPendingPeers, but the silent peers must not all have been
    // dropped at once.
    EXPECT_LE(Server().GetPendingCount(), CNetServer::MaxPendingPeers);
    EXPECT_GT(Server().GetPendingCount(), 0u);
    ExpectGoodClientWorks("while flooded");
    // Moves past 15 s, then one more frame runs after that time.
    Step(15100);
    Step(10);
    EXPECT_EQ(Server().GetPendingCount(), 0u);
    ExpectGoodClientWorks("after the flood");
}

// A recorded join request and confirmation replayed on the joined connection
// make no second slot; replayed on a new connection they are a new join (it
// gets its own id).
TEST_F(NetHostileServerTest, ReplayedHandshake)
{
    // A code 0 request followed by a code 4 confirmation, framed back to back into one replay
    // stream.
    CMwNodRef<CNetFormConnectionAdmin> request = new CNetFormConnectionAdmin(0);
    request->m_ClientInfo.m_UserName = "mallory";
    CMwNodRef<CNetFormConnectionAdmin> joined = new CNetFormConnectionAdmin(4);
    Bytes replay = FramePacket(PacketOf(*request));
    const Bytes confirm = FramePacket(PacketOf(*joined));
    replay.insert(replay.end(), confirm.begin(), confirm.end());

    auto socket = Connect();
    SendRaw(socket->GetHandle(), replay);
    // The first replay on a new connection joins as a second client.
    ASSERT_TRUE(RunUntil([&] { return Server().GetClientCount() == 2; }, 50, 10));
    m_Joined = 2;
    // Two more replays on the same connection must leave the count at 2. ExpectGoodClientWorks
    // checks this through m_Joined.
    SendRaw(socket->GetHandle(), replay);
    SendRaw(socket->GetHandle(), replay);
    for (int i = 0; i < 5; ++i)
        Step(10);
    ExpectGoodClientWorks("replayed on the joined connection");
    auto second = Connect();
    SendRaw(second->GetHandle(), replay);
    ASSERT_TRUE(RunUntil([&] { return Server().GetClientCount() == 3; }, 50, 10));
    m_Joined = 3;
    // The clients at indices 1 and 2 must carry different client ids.
    EXPECT_NE(Server().GetClient(1)->GetClientInfo()->m_ClientId,
              Server().GetClient(2)->GetClientInfo()->m_ClientId);
    ExpectGoodClientWorks("replayed on a second connection");
}

// Bursts of empty datagrams and datagrams of 513 bytes and more.
TEST_F(NetHostileServerTest, DatagramFloods)
{
    CNetUDP flooder;
    u16 port = 0;
    ASSERT_TRUE(flooder.Open(port));
    const CNetAddress target = Server().GetServerInfo().m_ResolvedUdpAddress;
    for (int round = 0; round < 3; ++round)
    {
        // Sizes of zero and above 512 bytes. A size of zero writes nothing, so that datagram is
        // empty.
        for (u32 size : {0u, 513u, 1400u, 0u, 600u})
        {
            CClassicBufferMemory datagram;
            const Bytes bytes(size, 0x5C);
            if (size != 0)
                datagram.Write(bytes.data(), size);
            // One hundred sends of each size every round. The send results are ignored.
            for (int i = 0; i < 100; ++i)
                flooder.SendTo(target, datagram);
        }
        Step(10);
        ExpectGoodClientWorks("datagram flood " + std::to_string(round));
    }
}
} // namespace
