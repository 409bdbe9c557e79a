/*
 * Performs session discovery on the owner's datagram socket. The client sends queries; the server
 * filters them by application name and answers to the source; the client turns the answer into
 * addresses and a round trip. The query's frame-timer time travels out and back unchanged, so the
 * round trip uses the client's timer alone.
 */
#include "net/NetDiscovery.h"

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "net/NetClientInfo.h"
#include "net/NetFormEnumSessions.h"
#include "net/NetFormQuerrySessions.h"
#include "net/NetServerInfo.h"
#include "net/NetSystem.h"
#include "net/NetUDP.h"

#include <cstring>

namespace
{
bool SendIgnoringFailure(CNetUDP& udp, const CNetAddress& to, const CClassicBufferMemory& packet)
{
    // System errors become a plain failure, and only Result_Ok counts as sent.
    try
    {
        return udp.SendTo(to, packet) == CNetUDP::Result_Ok;
    }
    catch (const CNetSystem::CNetSystemError&)
    {
        return false;
    }
}
} // namespace

u32 NetFrameTime()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? *core->GetTimer().GetTime() : 0;
}

u32 NetSendSessionQuery(CNetUDP& udp, const CNetClientInfo& client, u16 serverUdpPort,
                        const CNetAddress* target)
{
    CNetFormQuerrySessions query;
    query.m_AppName = client.m_AppName;
    query.m_AppVersion = client.m_AppVersion;
    query.m_Address = client.m_Address;
    query.m_SendTime = NetFrameTime();
    CClassicBufferMemory packet;
    query.WritePacket(packet);

    u32 sent = 0;
    // With a target only that datagram goes (0 or 1); otherwise broadcast and loopback give 0 to
    // 2.
    if (target)
        return SendIgnoringFailure(udp, *target, packet) ? 1 : 0;
    sent += SendIgnoringFailure(udp, CNetAddress(CNetSystem::GetSettings().m_BroadcastAddress, serverUdpPort),
                                packet);
    sent += SendIgnoringFailure(udp, CNetAddress(0x7F000001u, serverUdpPort), packet);
    return sent;
}

bool NetAnswerSessionQuery(CNetUDP& udp, const CNetServerInfo& server, const CNetFormQuerrySessions& query,
                           const CNetAddress& source)
{
    const CFastString& ours = server.m_AppName;
    const CFastString& theirs = query.m_AppName;
    // Lengths are compared first, so memcmp never reads past the shorter name; the version is not
    // compared.
    if (ours.GetLength() != theirs.GetLength() ||
        std::memcmp(ours.GetText(), theirs.GetText(), ours.GetLength()) != 0)
        return false;
    CNetFormEnumSessions answer;
    answer.m_ServerInfo.CopyFrom(&server);
    answer.m_QueryTime = query.m_SendTime;
    CClassicBufferMemory packet;
    answer.WritePacket(packet);
    return SendIgnoringFailure(udp, source, packet);
}

u32 NetTakeSessionAnswer(CNetFormEnumSessions& answer, const CNetAddress& source)
{
    CNetServerInfo& info = answer.m_ServerInfo;
    info.m_ResolvedUdpAddress = CNetAddress(source.GetAddress(), info.m_UdpAddress.GetPort());
    info.m_ResolvedTcpAddress = CNetAddress(source.GetAddress(), info.m_TcpAddress.GetPort());
    // Example: a query stamped 1200 and taken at frame time 1245 gives 45 ms; unsigned subtraction
    // holds across timer wrap.
    return NetFrameTime() - answer.m_QueryTime;
}
