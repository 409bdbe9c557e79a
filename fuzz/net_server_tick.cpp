// Fuzz target: a started server fed arbitrary bytes as a pending peer's
// stream and as datagrams, through the in-memory sockets. Input: byte 0 the
// settings' flags (NetFuzzSession.h); then records: kind % 4 = 0 stream bytes
// of peer A, 1 stream bytes of peer B, 2 a datagram (kind bit 2: from another
// address, bit 3: from peer A's own port), 3 a frame of (first byte x 10) ms
// and a poll. No slot may exist without an accepted join request.
#include "NetFuzzSession.h"

#include "net/NetServer.h"
#include "net/NetTcpConnectedSocket.h"

#include <cstdlib>

namespace
{
class CFuzzServer : public CNetServer
{
public:
    CFuzzServer() : CNetServer("Race", "Salvorin", "2.0") {}
    void OnFormReceived(CNetNod* form, CNetClientSlot* slot) override
    {
        if (!slot || slot->GetClientInfo()->m_ClientId == 0)
            std::abort();
        CNetServer::OnFormReceived(form, slot);
    }
};

PlatformSocket ConnectPeer(CPlatformSocketsMemory& sockets, u16 port, u16& localPort)
{
    PlatformSocket socket = PlatformInvalidSocket;
    if (sockets.Open(EPlatformSocketKind::Stream, socket) != 0 || sockets.Bind(socket, 0) != 0)
        std::abort();
    sockets.GetBoundPort(socket, localPort);
    sockets.Connect(socket, {PlatformLoopbackAddress, port});
    return socket;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CNetFuzzSession session;
    CPlatformSocketsMemory& sockets = session.m_Sockets;
    {
        CMwNodRef<CFuzzServer> server = new CFuzzServer;
        if (!server->Start(false, CNetFuzzSession::Config(data[0])))
            std::abort();
        const u16 tcpPort = server->GetServerInfo().m_TcpAddress.GetPort();
        const u16 udpPort = server->GetServerInfo().m_UdpAddress.GetPort();
        u16 portA = 0;
        u16 portB = 0;
        const PlatformSocket peers[2] = {ConnectPeer(sockets, tcpPort, portA),
                                         ConnectPeer(sockets, tcpPort, portB)};
        server->Poll();

        size_t at = 1;
        SNetFuzzRecord record;
        while (NetFuzzNextRecord(data, size, at, record))
        {
            switch (record.m_Kind % 4)
            {
            case 0:
            case 1:
            {
                u32 sent = 0;
                if (record.m_Size != 0)
                    sockets.Send(peers[record.m_Kind % 4], record.m_Bytes, record.m_Size, sent);
                break;
            }
            case 2:
            {
                const u32 address = record.m_Kind & 4 ? 0x0A000009u : PlatformLoopbackAddress;
                const u16 port = record.m_Kind & 8 ? portA : u16(40000 + (record.m_Kind >> 4));
                sockets.InjectDatagram(udpPort, {address, port}, record.m_Bytes, record.m_Size);
                break;
            }
            default:
                session.Frame(record.m_Size != 0 ? record.m_Bytes[0] * 10u : 1u);
                server->Poll();
                break;
            }
        }
        server->Poll();
        if (server->GetClientCount() + server->GetPendingCount() > 2)
            std::abort();
        server->Stop();
    }
    return 0;
}
