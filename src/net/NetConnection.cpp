/*
 * Carries forms over one client-server link in either role, taking config, datagram socket and
 * description from the owning client or server by the side flag. SendForm frames reliable forms
 * into a byte-limited send queue or sends datagrams; FlushTcp completes the connect (status 2 to
 * 4) and drains the queue; ReceiveTcp rebuilds length-framed packets across calls. Owners advance
 * the status through the handshake, and GetStatus folds it into pending, ready and closed.
 */
#include "net/NetConnection.h"

#include "net/NetClient.h"
#include "net/NetClientInfo.h"
#include "net/NetConfig.h"
#include "net/NetFormConnectionAdmin.h"
#include "net/NetServer.h"
#include "net/NetServerInfo.h"
#include "net/NetUDP.h"

#include <algorithm>

MW_REGISTER_ABSTRACT(CNetConnection, CMwNod)

namespace
{
constexpr u32 LengthWordSize = 4;
constexpr u32 ClientQueueCapacity = 32;
constexpr u32 ServerQueueCapacity = 1000;

} // namespace

// Runs from the constructors' bodies after the side flag and owner pointer are set, since
// GetConfig reads them. The datagram socket is borrowed only when datagrams are configured and the
// owner's socket is open.
void CNetConnection::Init(u32 queueCapacity, CNetUDP& ownerUdp)
{
    const CNetConfig& config = GetConfig();
    m_SendQueue.reserve(queueCapacity);
    m_Udp = config.m_UseUdp && ownerUdp.IsOpen() ? &ownerUdp : nullptr;
    // One buffer for every packet, unless each form keeps its own.
    if (!config.m_KeepPacketBuffers)
        m_PacketBuffer = std::make_unique<CClassicBufferMemory>();
}

CNetConnection::CNetConnection(CNetClient* client, CNetServerInfo* serverInfo)
    : m_IsClientSide(1), m_Client(client), m_ServerInfo(serverInfo)
{
    Init(ClientQueueCapacity, client->GetUdp());
}

CNetConnection::CNetConnection(CNetServer* server, CNetClientInfo* clientInfo)
    : m_IsClientSide(0), m_PeerInfo(clientInfo), m_Server(server)
{
    Init(ServerQueueCapacity, server->GetUdp());
}

CNetConnection::~CNetConnection() = default;

const CNetConfig& CNetConnection::GetConfig() const
{
    return m_IsClientSide ? m_Client->GetConfig() : m_Server->GetConfig();
}

bool CNetConnection::IsStreamUp() const
{
    return m_Status == Status_Connected || m_Status == Status_RequestSent || m_Status == Status_Accepted ||
           m_Status == Status_Joined || m_Status == Status_Synchronised;
}

u32 CNetConnection::GetPacketLimit() const
{
    const CNetConfig& config = GetConfig();
    const bool joined = m_Status == Status_Joined || m_Status == Status_Synchronised;
    // Example: server side before join, an unjoined limit of 4096 and a larger packet limit give
    // 4096. Once joined, or on the client side, the full packet limit applies.
    return !m_IsClientSide && !joined ? std::min(config.m_PacketLimitUnjoined, config.m_PacketLimit)
                                      : config.m_PacketLimit;
}

void CNetConnection::Refuse(ENetPacketRefusal reason)
{
    ++m_RefusalCount;
    m_LastRefusal = reason;
}

bool CNetConnection::SendForm(CNetNod& form)
{
    const CNetClientInfo* description = m_IsClientSide ? &m_Client->GetClientInfo() : m_PeerInfo;
    const bool udpOk = description && description->m_UdpOk;
    const bool isAdmin = form.IsKindOf(CNetFormConnectionAdmin::ClassId);
    // Reliable forms always take the stream. Unreliable ones take it too until datagrams are known
    // to pass, except admin forms, which go as datagrams regardless.
    if (form.IsReliable() || (!isAdmin && !udpOk))
    {
        auto stream = std::make_unique<CClassicBufferMemory>();
        const u8 placeholder[LengthWordSize] = {};
        // The length is known only after writing, so a zero word is reserved and then patched
        // little-endian: a 300-byte packet gives 2C 01 00 00.
        stream->Write(placeholder, LengthWordSize);
        form.WritePacket(*stream);
        const u32 size = stream->GetSize();
        const u32 length = size - LengthWordSize;
        u8* data = stream->GetData();
        for (u32 i = 0; i < LengthWordSize; ++i)
            data[i] = static_cast<u8>(length >> (8 * i));
        stream->Rewind();
        // Free room is the limit minus the queued bytes, with min keeping that from wrapping. With
        // a 1048576 limit and 1048000 queued, 576 remain, so a 600-byte packet is refused.
        if (size > GetConfig().m_SendQueueLimit - std::min(m_QueuedBytes, GetConfig().m_SendQueueLimit))
        {
            m_Overloaded = true;
            return false;
        }
        m_QueuedBytes += size;
        m_SendQueue.push_back(std::move(stream));
        return true;
    }
    if (!m_Udp)
        return false;
    const CNetAddress& target =
        m_IsClientSide ? m_ServerInfo->m_ResolvedUdpAddress : m_PeerInfo->m_PeerAddress;
    CClassicBufferMemory packet;
    form.WritePacket(packet);
    // A datagram is never queued: it counts as sent even when the socket would block, which only
    // sets the flag.
    m_WouldBlock = m_Udp->SendTo(target, packet) == CNetUDP::Result_WouldBlock ? 1 : 0;
    return true;
}

void CNetConnection::FlushTcp()
{
    m_WouldBlock = 0;
    // A writable socket while connecting means the connect has completed.
    if (m_Status == Status_Connecting && m_Tcp.Writable())
        m_Status = Status_Connected;
    if (!IsStreamUp())
        return;
    while (!m_SendQueue.empty() && m_Tcp.Writable())
    {
        CClassicBufferMemory& stream = *m_SendQueue.front();
        const u32 position = stream.GetPosition();
        // Each Send gets at most SendChunk bytes, and the loop goes on while the socket stays
        // writable: 40000 bytes may leave as 16384, 16384 and 7232.
        u32 count = std::min(stream.GetSize() - position, SendChunk);
        // Any progress counts, even a part of the length word.
        if (m_Tcp.Send(stream.GetData() + position, count) == CNetTcpConnectedSocket::Result_WouldBlock)
            break;
        stream.SetPosition(position + count);
        m_QueuedBytes -= count;
        if (stream.GetPosition() >= stream.GetSize())
            m_SendQueue.erase(m_SendQueue.begin());
    }
}

CNetNod* CNetConnection::ReceiveTcp(u32& packetSize)
{
    if (!IsStreamUp())
        return nullptr;
    for (;;)
    {
        // The socket is read only once buffered bytes are used up. Leftover bytes serve the next
        // call, so a call yields at most one form.
        if (m_ReceiveStream.GetRemaining() == 0)
        {
            if (m_Tcp.Receive(m_ReceiveStream) == CNetTcpConnectedSocket::Result_Nothing)
                return nullptr;
        }
        if (!m_PacketInProgress)
        {
            // The length word may arrive split across reads, so its bytes and count persist
            // between calls.
            while (m_LengthCount < LengthWordSize && m_ReceiveStream.GetRemaining() != 0)
                m_ReceiveStream.Read(&m_LengthBytes[m_LengthCount++], 1);
            if (m_LengthCount < LengthWordSize)
                continue;
            m_LengthCount = 0;
            const u32 length = u32(m_LengthBytes[0]) | (u32(m_LengthBytes[1]) << 8) |
                               (u32(m_LengthBytes[2]) << 16) | (u32(m_LengthBytes[3]) << 24);
            // Checked before reserving, so the buffer never grows past the limit. An empty packet
            // also closes the connection.
            if (length == 0 || length > GetPacketLimit())
            {
                Refuse(ENetPacketRefusal::Oversized);
                Close();
                return nullptr;
            }
            // Recreated when the previous form took the buffer with it.
            if (!m_PacketBuffer)
                m_PacketBuffer = std::make_unique<CClassicBufferMemory>();
            m_PacketBuffer->Clear();
            if (!m_PacketBuffer->Reserve(length))
            {
                Refuse(ENetPacketRefusal::Oversized);
                Close();
                return nullptr;
            }
            m_PacketSize = length;
            m_PacketInProgress = 1;
        }

        const u32 missing = m_PacketSize - m_PacketBuffer->GetSize();
        const u32 count = std::min(missing, m_ReceiveStream.GetRemaining());
        m_PacketBuffer->Write(m_ReceiveStream.GetData() + m_ReceiveStream.GetPosition(), count);
        m_ReceiveStream.Skip(count);
        if (m_ReceiveStream.GetRemaining() == 0)
            m_ReceiveStream.Clear();
        if (m_PacketBuffer->GetSize() < m_PacketSize)
            continue;

        m_PacketInProgress = 0;
        packetSize = m_PacketSize;
        SNetPacketReadOptions options;
        options.m_MaxSize = GetPacketLimit();
        options.m_RefusedIds = m_RefusedIds;
        options.m_RefusedCount = m_RefusedCount;
        CNetNod* form = CNetNod::ReadPacket(*m_PacketBuffer, options);
        if (!form)
        {
            // An unreadable or refused packet is dropped and counted, but the connection stays
            // open.
            Refuse(CNetNod::GetLastRefusal());
            return nullptr;
        }
        if (GetConfig().m_KeepPacketBuffers)
            form->SetPacketBuffer(std::move(m_PacketBuffer));
        return form;
    }
}

void CNetConnection::Close()
{
    m_Status = Status_Closed;
    m_Tcp.Shutdown();
    m_Tcp.Close();
}

u32 CNetConnection::GetStatus() const
{
    switch (m_Status)
    {
    case Status_Created:
    case Status_Connecting:
    case Status_Connected:
    case Status_RequestSent:
    case Status_Accepted:
        return State_Pending;
    case Status_Joined:
    case Status_Synchronised:
        return State_Ready;
    default:
        return State_Closed;
    }
}

bool CNetConnection::HasPendingData() const
{
    return m_PacketInProgress != 0 || m_LengthCount != 0 || !m_SendQueue.empty();
}
