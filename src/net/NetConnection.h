// CNetConnection: one link between a client and a server, seen from either
// side: a stream for reliable forms plus the owner's datagram socket.
//
// Stream framing: each packet goes as a u32 little-endian length (not
// counting itself) followed by the packet. Sending never blocks: framed
// packets wait in a queue and leave in chunks of at most 16384 bytes per
// FlushTcp. ReceiveTcp gives at most one form a call.
//
// Against peers: a length word of 0 or above the packet limit closes the
// connection before any buffer grows (a split length word is assembled
// first); a packet that gives no form is dropped and counted; the send queue
// holds at most the configured bytes, past which the connection is marked
// overloaded for its owner to drop.
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "net/NetNod.h"
#include "net/NetTcpConnectedSocket.h"

#include <memory>
#include <vector>

class CNetClient;
class CNetClientInfo;
class CNetServer;
class CNetServerInfo;
class CNetUDP;
struct CNetConfig;

class CNetConnection : public CMwNod
{
    MW_DECLARE_CLASS(CNetConnection, 0x1200F000)
public:
    enum : u32
    {
        Status_Created = 0,
        Status_Closed = 1,
        Status_Connecting = 2,
        Status_Connected = 4,
        Status_RequestSent = 8,
        Status_Accepted = 16,
        Status_Joined = 32,
        Status_Synchronised = 64,
    };
    enum : u32
    {
        State_Pending = 0,
        State_Ready = 1,
        State_Closed = 2,
    };

    static constexpr u32 SendChunk = 0x4000;

    // Client side: status 0, queue capacity 32.
    CNetConnection(CNetClient* client, CNetServerInfo* serverInfo);
    // Server side: queue capacity 1000; the server then sets the accepted
    // socket (GetTcp().Attach) and status 4.
    CNetConnection(CNetServer* server, CNetClientInfo* clientInfo);
    ~CNetConnection() override;

    // Queues the form on the stream or sends it as a datagram. False when it
    // was not queued (send limit reached: the connection is then overloaded)
    // or there is no datagram socket. Throws CNetSystemError.
    bool SendForm(CNetNod& form);
    // Writes queued stream data. Throws CNetSystemError.
    void FlushTcp();
    // One received form (count 0) or null. Throws CNetSystemError.
    CNetNod* ReceiveTcp(u32& packetSize);
    // Status 1, the stream shut down and closed.
    void Close();
    // 0 pending, 1 ready, 2 closed.
    u32 GetStatus() const;
    // A packet half received or the send queue not empty.
    bool HasPendingData() const;

    u32 GetRawStatus() const { return m_Status; }
    void SetStatus(u32 status) { m_Status = status; }
    bool IsClientSide() const { return m_IsClientSide != 0; }
    bool GetWouldBlock() const { return m_WouldBlock != 0; }
    u32 GetQueueLength() const { return static_cast<u32>(m_SendQueue.size()); }
    u32 GetQueuedBytes() const { return m_QueuedBytes; }
    bool IsOverloaded() const { return m_Overloaded; }
    u32 GetRefusalCount() const { return m_RefusalCount; }
    ENetPacketRefusal GetLastRefusal() const { return m_LastRefusal; }
    CNetTcpConnectedSocket& GetTcp() { return m_Tcp; }
    // The datagram socket (the owner's; never closed here), or null.
    CNetUDP* GetUdp() const { return m_Udp; }
    void SetUdp(CNetUDP* udp) { m_Udp = udp; }
    // Form classes this connection refuses to receive.
    void SetRefusedIds(const u32* ids, u32 count)
    {
        m_RefusedIds = ids;
        m_RefusedCount = count;
    }

private:
    void Init(u32 queueCapacity, CNetUDP& ownerUdp);
    const CNetConfig& GetConfig() const;
    bool IsStreamUp() const;
    // Largest packet accepted now.
    u32 GetPacketLimit() const;
    void Refuse(ENetPacketRefusal reason);

    CNetUDP* m_Udp = nullptr;
    CNetTcpConnectedSocket m_Tcp;
    u32 m_Status = Status_Created;
    u32 m_WouldBlock = 0;
    std::vector<std::unique_ptr<CClassicBufferMemory>> m_SendQueue;
    std::unique_ptr<CClassicBufferMemory> m_PacketBuffer;
    CClassicBufferMemory m_ReceiveStream;
    u32 m_PacketInProgress = 0;
    u32 m_IsClientSide = 0;
    CNetClient* m_Client = nullptr;
    CNetServerInfo* m_ServerInfo = nullptr;
    CNetClientInfo* m_PeerInfo = nullptr;
    CNetServer* m_Server = nullptr;

    u8 m_LengthBytes[4] = {};
    u32 m_LengthCount = 0; // bytes of the length word received so far
    u32 m_PacketSize = 0;  // length of the packet in progress
    u32 m_QueuedBytes = 0; // bytes of the queue not yet sent
    bool m_Overloaded = false;
    u32 m_RefusalCount = 0;
    ENetPacketRefusal m_LastRefusal = ENetPacketRefusal::None;
    const u32* m_RefusedIds = nullptr;
    u32 m_RefusedCount = 0;
};
