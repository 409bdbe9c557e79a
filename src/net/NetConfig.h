// CNetConfig: the settings a client or server and their connections read for
// their whole life (owned by the caller). The limits after the ten fields
// guard against peers: a connection refuses longer packets and stops queueing
// past its send limit.
#pragma once

#include "foundation/base/MwTypes.h"
#include "net/NetNod.h"

class CNetConnection;

struct CNetConfig
{
    u32 m_Unused = 0;
    u32 m_UseUdp = 0;            // open a datagram socket; unreliable forms as datagrams once probed
    u32 m_TimeSyncUdp = 0;       // stamp and synchronise on timed forms that travel as datagrams
    u32 m_TimeSyncTcp = 0;       // the same on the stream
    u32 m_KeepPacketBuffers = 0; // received forms keep their packet's stream
    u32 m_AcceptClients = 0;     // the server accepts peers
    u16 m_ServerTcpPort = 0;
    u16 m_ServerUdpPort = 0; // where session queries go
    u16 m_ClientTcpPort = 0; // the first local port the client binds
    u16 m_ClientUdpPort = 0;

    u32 m_PacketLimit = NetDefaultPacketLimit;
    u32 m_PacketLimitUnjoined = 4u * 1024u; // server side, before the peer has joined
    u32 m_SendQueueLimit = 1024u * 1024u;   // bytes queued on one connection
    // The nod-carrying forms load whole archive files: refused from peers
    // unless this is set (the game never sets it).
    u32 m_AcceptNodForms = 0;

    // The game's record: 1, 1, 1, 1, 0, 1; ports set by the caller.
    static CNetConfig MakeGameRecord()
    {
        CNetConfig config;
        config.m_Unused = 1;
        config.m_UseUdp = 1;
        config.m_TimeSyncUdp = 1;
        config.m_TimeSyncTcp = 1;
        config.m_KeepPacketBuffers = 0;
        config.m_AcceptClients = 1;
        return config;
    }
};

// The forms a peer's connection refuses under these settings: the
// nod-carrying forms unless they are accepted.
void ApplyNodFormRefusal(const CNetConfig& config, CNetConnection& connection);
// How a datagram is read under these settings: at most the packet limit (and
// a datagram's size), the nod-carrying forms refused unless accepted.
SNetPacketReadOptions MakeDatagramReadOptions(const CNetConfig& config);
