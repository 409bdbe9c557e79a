// Fuzz target: arbitrary bytes in arbitrary chunks fed to a connection's
// reassembly through the in-memory sockets. Input: byte 0 is the receive
// limit (0: none); then runs of one length byte (chunk of 1 to 256 bytes)
// and the chunk. Every socket failure is a CNetSystemError; the connection
// either goes on or closes.
#include "NetFuzzCommon.h"

#include "net/NetClient.h"
#include "net/NetConnection.h"
#include "net/NetServer.h"
#include "net/NetSystem.h"
#include "net/NetTcpUnconnectedServerSocket.h"
#include "platform/SocketsMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetFuzzInitOnce();
    if (size == 0)
        return 0;
    CPlatformSocketsMemory sockets;
    CPlatformSocketsScope scope(sockets);

    CNetServer server;
    CNetClientInfo peer;
    CNetTcpUnconnectedServerSocket listener;
    u16 port = 0;
    PlatformSocket raw = PlatformInvalidSocket;
    if (!listener.Open(port) || sockets.Open(EPlatformSocketKind::Stream, raw) != 0)
        std::abort();
    sockets.Connect(raw, {PlatformLoopbackAddress, port});
    PlatformSocket accepted = PlatformInvalidSocket;
    CNetAddress from;
    if (listener.Accept(accepted, from) != CNetTcpUnconnectedServerSocket::Result_Accepted)
        std::abort();
    CNetConnection connection(&server, &peer);
    connection.GetTcp().Attach(accepted);
    // Odd limits: a connection before its peer joined.
    connection.SetStatus(data[0] & 1 ? CNetConnection::Status_Connected : CNetConnection::Status_Joined);
    sockets.SetReceiveLimit(accepted, data[0] >> 1);

    size_t at = 1;
    try
    {
        while (at < size && connection.GetRawStatus() != CNetConnection::Status_Closed)
        {
            const size_t chunk = std::min<size_t>(size_t(data[at]) + 1, size - at - 1);
            ++at;
            u32 sent = 0;
            if (chunk != 0)
                sockets.Send(raw, data + at, static_cast<u32>(chunk), sent);
            at += chunk;
            for (int i = 0; i < 8; ++i)
            {
                u32 packetSize = 0;
                std::unique_ptr<CNetNod> form(connection.ReceiveTcp(packetSize));
                if (form && packetSize == 0)
                    std::abort();
            }
        }
    }
    catch (const CNetSystem::CNetSystemError&)
    {
    }
    sockets.Close(raw);
    return 0;
}
