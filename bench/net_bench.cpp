// The network engine's layers beside plain baselines measured in the same
// run: packet write and read beside memcpy of the same bytes, framing and
// reassembly through the in-memory sockets beside memcpy, and ping round
// trips over a connection pair on 127.0.0.1 beside a raw echo of the same
// bytes through the socket layer alone. Each figure's "ratio" counter is its
// time per operation over its baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "SameRunRatio.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "net/NetClient.h"
#include "net/NetConnection.h"
#include "net/NetFormPing.h"
#include "net/NetServer.h"
#include "net/NetSystem.h"
#include "net/NetTcpUnconnectedServerSocket.h"
#include "net/NetUDP.h"
#include "platform/SocketsMemory.h"

namespace
{
// A form carrying a block of bytes, plain or compressed.
class CBenchBlobForm : public CNetNod
{
    // The class is registered under CNetNod by MW_REGISTER_CLASS after the anonymous namespace
    // closes. The form's whole payload is m_Bytes, archived as one byte block.
    MW_DECLARE_CLASS(CBenchBlobForm, 0x12FF8000)
public:
    u32 Archive(CClassicArchive& ar) override
    {
        ArchiveByteBlock(ar, m_Bytes);
        return 0;
    }
    bool IsReliable() const override { return true; }
    std::vector<u8> m_Bytes;
};

// Differs from CBenchBlobForm only in IsCompressed, so range(1) compares identical bytes sent
// plain and compressed.
class CBenchPackedForm : public CBenchBlobForm
{
    MW_DECLARE_CLASS(CBenchPackedForm, 0x12FF9000)
public:
    bool IsCompressed() const override { return true; }
};
} // namespace

MW_REGISTER_CLASS(CBenchBlobForm, CNetNod)
MW_REGISTER_CLASS(CBenchPackedForm, CBenchBlobForm)

namespace
{
using Clock = std::chrono::steady_clock;

// Each benchmark calls this before it creates any form.
void InitOnce()
{
    CMwClassInfo::InitAll();
}

// Seconds per memcpy of size bytes, over a bounded count.
double MemcpySeconds(u32 size)
{
    // A single timed pass of 2000 copies. Elapsed time over Rounds gives seconds per copy, so 0.4
    // ms gives 0.2 µs. DoNotOptimize and ClobberMemory keep the copies from being removed.
    std::vector<u8> from(size, 0x5A);
    std::vector<u8> to(size);
    constexpr int Rounds = 2000;
    const auto start = Clock::now();
    for (int i = 0; i < Rounds; ++i)
    {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / Rounds;
}

void Fill(CBenchBlobForm& form, u32 size)
{
    form.m_Bytes.resize(size);
    // Byte i is the low byte of (i × 31) XOR (i >> 5). For example, i = 1 gives 31, and i = 40
    // gives 1241, whose low byte is 217.
    for (u32 i = 0; i < size; ++i)
        form.m_Bytes[i] = static_cast<u8>((i * 31) ^ (i >> 5)); // some repetition to compress
}

// Packet write and read of a form of range(0) bytes; range(1): compressed.
void BM_PacketWriteRead(benchmark::State& state)
{
    InitOnce();
    const u32 size = static_cast<u32>(state.range(0));
    std::unique_ptr<CBenchBlobForm> form(state.range(1) ? new CBenchPackedForm : new CBenchBlobForm);
    Fill(*form, size);
    // The baseline is measured once, before the timed loop, on the same byte count.
    const double baseline = MemcpySeconds(size);
    CClassicBufferMemory stream;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        // The stream is cleared before each write, so the read sees only this iteration's packet.
        stream.Clear();
        form->WritePacket(stream);
        // The node that is read back is held by a unique_ptr and deleted at the end of each
        // iteration.
        std::unique_ptr<CNetNod> back(CNetNod::ReadPacket(stream));
        benchmark::DoNotOptimize(back.get());
    }
    // packets_per_s is the inverse of the time per write-and-read. The ratio divides that time by
    // one memcpy: 2 µs against 0.1 µs gives 20.
    const double perOp = std::chrono::duration<double>(Clock::now() - start).count() / state.iterations();
    state.counters["packets_per_s"] = 1.0 / perOp;
    state.counters["ratio"] = perOp / baseline;
}
// Three cases: 240 bytes plain, 16384 plain and 16384 compressed, each with a fixed 2000
// iterations.
BENCHMARK(BM_PacketWriteRead)->Args({240, 0})->Args({16384, 0})->Args({16384, 1})->Iterations(2000);

// An accepted stream pair between two connections, on the current backend.
struct SPair
{
    // The connections point at the owners and info fields. Because m_Client and m_Server are
    // declared last, they are destroyed first, while what they point at still exists.
    CNetClient m_ClientOwner;
    CNetServer m_ServerOwner;
    CNetServerInfo m_ServerSeen;
    CNetClientInfo m_PeerInfo;
    CNetTcpUnconnectedServerSocket m_Listener;
    std::unique_ptr<CNetConnection> m_Client;
    std::unique_ptr<CNetConnection> m_Server;

    // Returns false at the first step that fails. The port variables start at 0 and are passed to
    // the Open calls before the addresses and Connect use them.
    bool Open(const CNetConfig& config)
    {
        m_ClientOwner.SetConfig(config);
        m_ServerOwner.SetConfig(config);
        u16 port = 0;
        u16 clientUdp = 0;
        u16 serverUdp = 0;
        // The UDP sockets are opened only when the config asks for them, and both sides are then
        // marked UDP-capable.
        if (config.m_UseUdp)
        {
            if (!m_ClientOwner.GetUdp().Open(clientUdp) || !m_ServerOwner.GetUdp().Open(serverUdp))
                return false;
            m_ServerSeen.m_ResolvedUdpAddress = CNetAddress(0x7F000001, serverUdp);
            m_PeerInfo.m_PeerAddress = CNetAddress(0x7F000001, clientUdp);
            m_ClientOwner.GetClientInfo().m_UdpOk = 1;
            m_PeerInfo.m_UdpOk = 1;
        }
        if (!m_Listener.Open(port))
            return false;
        m_Client = std::make_unique<CNetConnection>(&m_ClientOwner, &m_ServerSeen);
        u16 local = 0;
        if (!m_Client->GetTcp().Open(local))
            return false;
        m_Client->GetTcp().Connect(CNetAddress(0x7F000001, port));
        m_Client->SetStatus(CNetConnection::Status_Connecting);
        PlatformSocket accepted = PlatformInvalidSocket;
        CNetAddress peer;
        // Accept is polled up to 400 times, with a 2 ms sleep after each nonzero result, so the
        // wait for the peer is about 0.8 s at most.
        for (int i = 0; i < 400 && accepted == PlatformInvalidSocket; ++i)
            if (m_Listener.Accept(accepted, peer) != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (accepted == PlatformInvalidSocket)
            return false;
        m_Server = std::make_unique<CNetConnection>(&m_ServerOwner, &m_PeerInfo);
        m_Server->GetTcp().Attach(accepted);
        // The client flushes until it leaves Connecting or 400 tries pass. Both ends are then set
        // straight to Joined.
        for (int i = 0; i < 400 && m_Client->GetRawStatus() == CNetConnection::Status_Connecting; ++i)
            m_Client->FlushTcp();
        m_Client->SetStatus(CNetConnection::Status_Joined);
        m_Server->SetStatus(CNetConnection::Status_Joined);
        return true;
    }
};

// Framing and reassembly of 16 KiB forms through the in-memory sockets, in MB/s.
void BM_StreamFraming(benchmark::State& state)
{
    InitOnce();
    CPlatformSocketsMemory sockets;
    CPlatformSocketsScope scope(sockets);
    SPair pair;
    // The default config sends over the stream, not UDP.
    if (!pair.Open(CNetConfig()))
    {
        state.SkipWithError("no connection pair");
        return;
    }
    CBenchBlobForm form;
    Fill(form, 16384);
    // The baseline copies the 16 KiB payload plus 16 bytes.
    const double baseline = MemcpySeconds(16384 + 16);
    const auto start = Clock::now();
    for (auto _ : state)
    {
        pair.m_Client->SendForm(form);
        pair.m_Client->FlushTcp();
        u32 size = 0;
        std::unique_ptr<CNetNod> back;
        // Up to 8 receive attempts are made for the whole form. An iteration still counts if back
        // stays null.
        for (int i = 0; i < 8 && !back; ++i)
            back.reset(pair.m_Server->ReceiveTcp(size));
        benchmark::DoNotOptimize(back.get());
    }
    const double perOp = std::chrono::duration<double>(Clock::now() - start).count() / state.iterations();
    // For example, 10 µs per form gives 16384 / 1e-5 / 1e6 ≈ 1638 MB/s.
    state.counters["MB_per_s"] = 16384.0 / perOp / 1e6;
    state.counters["ratio"] = perOp / baseline;
}
BENCHMARK(BM_StreamFraming)->Iterations(2000);

// Seconds per raw round trip of size bytes between two datagram sockets on 127.0.0.1.
double RawEchoSeconds(u32 size, int rounds)
{
    // Uses whichever socket backend is current; BM_PingRoundTrip sets no memory scope before
    // calling this.
    IPlatformSockets& s = PlatformSockets();
    PlatformSocket a = PlatformInvalidSocket;
    PlatformSocket b = PlatformInvalidSocket;
    s.Open(EPlatformSocketKind::Datagram, a);
    s.Open(EPlatformSocketKind::Datagram, b);
    // Both sockets bind to port 0, and GetBoundPort then reads back the ports they were given.
    s.Bind(a, 0);
    s.Bind(b, 0);
    s.SetNonBlocking(a);
    s.SetNonBlocking(b);
    u16 portA = 0;
    u16 portB = 0;
    s.GetBoundPort(a, portA);
    s.GetBoundPort(b, portB);
    std::vector<u8> bytes(size, 1);
    std::vector<u8> room(512);
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r)
    {
        u32 n = 0;
        SPlatformAddress from;
        // Each round sends a to b, spins up to 100000 receive attempts until one returns 0, then
        // repeats from b to a. One round is one round trip.
        s.SendTo(a, {PlatformLoopbackAddress, portB}, bytes.data(), size, n);
        for (int i = 0; i < 100000 && s.ReceiveFrom(b, room.data(), 512, n, from) != 0; ++i)
        {
        }
        s.SendTo(b, {PlatformLoopbackAddress, portA}, bytes.data(), size, n);
        for (int i = 0; i < 100000 && s.ReceiveFrom(a, room.data(), 512, n, from) != 0; ++i)
        {
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / rounds;
    s.Close(a);
    s.Close(b);
    return seconds;
}

// Ping round trips over a pair on 127.0.0.1: range(0) 1 stream, 0 datagram.
void BM_PingRoundTrip(benchmark::State& state)
{
    InitOnce();
    // range(0) 1 selects the stream path with UDP off; 0 selects datagrams.
    const bool stream = state.range(0) != 0;
    CNetConfig config;
    config.m_UseUdp = stream ? 0 : 1;
    SPair pair;
    if (!pair.Open(config))
    {
        state.SkipWithError("no connection pair");
        return;
    }
    CNetFormPing ping;
    ping.m_IsReliable = stream ? 1 : 0;
    CClassicBufferMemory packet;
    // The ping is written once, only to learn its packet size for the raw echo baseline.
    ping.WritePacket(packet);
    const double baseline = RawEchoSeconds(packet.GetSize(), 200);

    CClassicBufferMemory datagram;
    CNetAddress source;
    // Polls up to 100000 times. The stream path reads framed forms, and the datagram path reads
    // from the given UDP socket and decodes with ReadPacket. Returns null if nothing arrives. The
    // datagram buffer and source are reused across calls.
    auto receive = [&](CNetConnection& to, CNetUDP& udp) -> CNetNod*
    {
        for (int i = 0; i < 100000; ++i)
        {
            if (stream)
            {
                u32 size = 0;
                if (CNetNod* form = to.ReceiveTcp(size))
                    return form;
            }
            else if (udp.ReceiveFrom(datagram, source) == CNetUDP::Result_Ok)
                return CNetNod::ReadPacket(datagram);
        }
        return nullptr;
    };
    const auto start = Clock::now();
    for (auto _ : state)
    {
        pair.m_Client->SendForm(ping);
        pair.m_Client->FlushTcp();
        std::unique_ptr<CNetNod> request(receive(*pair.m_Server, pair.m_ServerOwner.GetUdp()));
        if (!request)
        {
            state.SkipWithError("lost request");
            return;
        }
        // The request is taken as a CNetFormPing, and its reply goes back over the same connection
        // pair.
        std::unique_ptr<CNetFormPing> reply(static_cast<CNetFormPing*>(request.get())->MakeReply());
        pair.m_Server->SendForm(*reply);
        pair.m_Server->FlushTcp();
        // The reply is not checked, so a lost reply still counts as an iteration.
        std::unique_ptr<CNetNod> back(receive(*pair.m_Client, pair.m_ClientOwner.GetUdp()));
        benchmark::DoNotOptimize(back.get());
    }
    const double perOp = std::chrono::duration<double>(Clock::now() - start).count() / state.iterations();
    state.counters["round_trips_per_s"] = 1.0 / perOp;
    state.counters["ratio"] = perOp / baseline;
}
// The stream case runs first, then the datagram case, with 500 round trips each.
BENCHMARK(BM_PingRoundTrip)->Arg(1)->Arg(0)->Iterations(500);

// The server's fan-out beside one connection's send, both through the
// in-memory sockets and measured in the same run: a ping sent, flushed and
// read back on one connection (the baseline), and a server tick delivering a
// ping to 8 ready slots (SendFormToAll, the slots' flush, each client reading
// it). Its "ratio" is the tick's time over the single send's (about 8 when
// the fan-out costs no more than its sends).
double s_SingleSendSeconds = 0.0;

// Measures the server-to-client direction, the same direction the fan-out tick uses.
void BM_SingleConnectionSend(benchmark::State& state)
{
    InitOnce();
    CPlatformSocketsMemory sockets;
    CPlatformSocketsScope scope(sockets);
    SPair pair;
    if (!pair.Open(CNetConfig()))
    {
        state.SkipWithError("no connection pair");
        return;
    }
    CNetFormPing ping;
    ping.m_IsReliable = 1;
    CBenchLoopClock clock;
    for (auto _ : state)
    {
        pair.m_Server->SendForm(ping);
        pair.m_Server->FlushTcp();
        u32 size = 0;
        std::unique_ptr<CNetNod> back(pair.m_Client->ReceiveTcp(size));
        benchmark::DoNotOptimize(back.get());
    }
    // Read by BM_ServerTickToEightSlots, which is registered after this benchmark.
    s_SingleSendSeconds = clock.SecondsPer(static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SingleConnectionSend)->Iterations(20000);

class CBenchServer : public CNetServer
{
public:
    CBenchServer() : CNetServer("Bench", "Salvorin", "2.0") {}
};

class CBenchClient : public CNetClient
{
public:
    CBenchClient() : CNetClient("Salvorin", "2.0") {}
    // Counts every form before the base client handles it. The benchmark checks this count on the
    // last client.
    void OnFormReceived(CNetNod* form) override
    {
        ++m_Received;
        CNetClient::OnFormReceived(form);
    }
    u32 m_Received = 0;
};

void BM_ServerTickToEightSlots(benchmark::State& state)
{
    InitOnce();
    CPlatformSocketsMemory sockets;
    CPlatformSocketsScope scope(sockets);
    // Pins local addresses to the loopback only. The list is emptied again at the end of a run
    // that reaches the timed loop.
    CNetSystem::GetSettings().m_PinnedLocalAddresses.SetCount(0);
    CNetSystem::GetSettings().m_PinnedLocalAddresses.Add(PlatformLoopbackAddress);
    CNetConfig config;
    config.m_AcceptClients = 1;
    CMwNodRef<CBenchServer> server = new CBenchServer;
    std::vector<CMwNodRef<CBenchClient>> clients;
    // Each start and connect runs only while every earlier one has succeeded.
    bool ready = server->Start(false, config);
    for (int i = 0; i < 8 && ready; ++i)
    {
        clients.emplace_back(new CBenchClient);
        ready = clients.back()->Start(config) && clients.back()->Connect(server->GetServerInfo());
    }
    // Up to 50 poll rounds for the eight connections to complete.
    for (int round = 0; round < 50 && ready; ++round)
    {
        server->Poll();
        for (auto& client : clients)
            client->Poll();
    }
    for (auto& client : clients)
        ready = ready && client->IsSynchronized();
    // Every client must report synchronised, and the server must count exactly 8 clients.
    if (!ready || server->GetClientCount() != 8)
    {
        state.SkipWithError("no 8 joined clients");
        return;
    }
    // One more Poll before the clock starts.
    server->Poll();
    CMwNodRef<CNetFormPing> ping = new CNetFormPing;
    ping->m_IsReliable = 1;
    ping->m_IsReply = 1;
    CBenchLoopClock clock;
    for (auto _ : state)
    {
        // Each iteration queues the ping for every slot, ticks the server, and polls each client.
        server->SendFormToAll(*ping);
        server->Tick();
        for (auto& client : clients)
            client->Poll();
    }
    const double perTick = clock.SecondsPer(static_cast<double>(state.iterations()));
    // Guards against dividing by a zero tick time.
    state.counters["ticks_per_s"] = perTick > 0 ? 1.0 / perTick : 0.0;
    // A 9 µs tick over a 1.1 µs single send gives about 8.2.
    state.counters["ratio"] = RatioCounter(perTick, s_SingleSendSeconds);
    // Only the last client's count is compared with the number of iterations.
    if (clients[7]->m_Received < state.iterations())
        state.SkipWithError("pings lost");
    // The server stops and the clients are released while the memory sockets scope is still
    // active, and only then is the pinned list emptied.
    server->Stop();
    clients.clear();
    CNetSystem::GetSettings().m_PinnedLocalAddresses.SetCount(0);
}
BENCHMARK(BM_ServerTickToEightSlots)->Iterations(5000);
} // namespace
