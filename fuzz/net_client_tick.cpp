// Fuzz target: a client joining a server through the in-memory sockets, fed
// arbitrary bytes as the server's stream and as datagrams. Input: byte 0 the
// settings' flags (NetFuzzSession.h); then records: kind % 3 = 0 stream bytes
// from the server, 1 a datagram (kind bit 2: from another address, bit 3:
// from another port than the server's), 2 a frame of (first byte x 10) ms
// and a poll.
#include "NetFuzzSession.h"

#include "net/NetClient.h"
#include "net/NetServerInfo.h"
#include "net/NetTcpUnconnectedServerSocket.h"

#include <cstdlib>

namespace
{
class CFuzzClient : public CNetClient
{
public:
    CFuzzClient() : CNetClient("Salvorin", "2.0") {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CNetFuzzSession session;
    CPlatformSocketsMemory& sockets = session.m_Sockets;
    {
        CNetTcpUnconnectedServerSocket listener;
        u16 tcpPort = 0;
        if (!listener.Open(tcpPort))
            std::abort();
        const u16 serverUdpPort = 7002;
        CMwNodRef<CNetServerInfo> server = new CNetServerInfo("Race", "Salvorin", "2.0");
        server->SetAddresses(CNetAddress(PlatformLoopbackAddress, 0), tcpPort, serverUdpPort, "host");

        CMwNodRef<CFuzzClient> client = new CFuzzClient;
        if (!client->Start(CNetFuzzSession::Config(data[0])) || !client->Connect(*server))
            std::abort();
        PlatformSocket accepted = PlatformInvalidSocket;
        CNetAddress peer;
        if (listener.Accept(accepted, peer) != CNetTcpUnconnectedServerSocket::Result_Accepted)
            std::abort();
        const u16 clientUdpPort = client->GetClientInfo().m_Address.GetPort();
        client->QuerySessions();

        size_t at = 1;
        SNetFuzzRecord record;
        while (NetFuzzNextRecord(data, size, at, record))
        {
            switch (record.m_Kind % 3)
            {
            case 0:
            {
                u32 sent = 0;
                if (record.m_Size != 0)
                    sockets.Send(accepted, record.m_Bytes, record.m_Size, sent);
                break;
            }
            case 1:
                if (clientUdpPort != 0)
                {
                    const u32 address = record.m_Kind & 4 ? 0x0A000009u : PlatformLoopbackAddress;
                    const u16 port = record.m_Kind & 8 ? u16(serverUdpPort + 1) : serverUdpPort;
                    sockets.InjectDatagram(clientUdpPort, {address, port}, record.m_Bytes, record.m_Size);
                }
                break;
            default:
                session.Frame(record.m_Size != 0 ? record.m_Bytes[0] * 10u : 1u);
                client->Poll();
                break;
            }
        }
        client->Poll();
        client->Disconnect();
        sockets.Close(accepted);
    }
    return 0;
}
