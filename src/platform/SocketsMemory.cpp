/*
 * Simulates the socket layer in memory. Each handle maps to an SSocket record in m_Sockets, and
 * datagrams are queued on the socket bound to the destination port. A stream connect creates the
 * server end at once and queues it on the listener; the two ends are linked through m_Peer, and a
 * Send appends to the other end's inbox. Only local addresses reach any socket: sends to other
 * addresses vanish, and connects to them are refused. The setters at the top set per-socket
 * would-block counts, limits and budgets that the send and receive calls consume.
 */
#include "platform/SocketsMemory.h"

#include <algorithm>
#include <cstring>

namespace
{
// Ports for an implicit or port-0 bind start here and climb to 65535; the first port not in use by
// a socket of the same kind is taken.
constexpr std::uint16_t FirstEphemeralPort = 49152;
// The broadcast address counts as local, so a broadcast reaches whichever datagram socket is bound
// to the target port.
constexpr std::uint32_t BroadcastAddress = 0xFFFFFFFFu;
// The largest UDP payload over IPv4; SendTo answers MessageSize for anything longer.
constexpr std::uint32_t LargestDatagram = 65507;
} // namespace

// Starts with loopback as the only interface address.
CPlatformSocketsMemory::CPlatformSocketsMemory() : m_Interfaces{PlatformLoopbackAddress} {}

void CPlatformSocketsMemory::AddHost(const std::string& name, const std::vector<std::uint32_t>& addresses)
{
    // Replaces any earlier list for that name.
    m_Hosts[name] = addresses;
}

void CPlatformSocketsMemory::InjectWouldBlock(PlatformSocket socket, std::uint32_t count)
{
    SetField(socket, &SSocket::m_WouldBlockCount, count);
}

void CPlatformSocketsMemory::SetSendLimit(PlatformSocket socket, std::uint32_t limit)
{
    SetField(socket, &SSocket::m_SendLimit, limit);
}

void CPlatformSocketsMemory::SetReceiveLimit(PlatformSocket socket, std::uint32_t limit)
{
    SetField(socket, &SSocket::m_ReceiveLimit, limit);
}

// Turns the budget on as well as setting it, and nothing here turns it off again. Send spends the
// budget, and once it reaches 0 Send answers WouldBlock.
void CPlatformSocketsMemory::SetSendBudget(PlatformSocket socket, std::uint32_t budget)
{
    SetField(socket, &SSocket::m_HasBudget, true);
    SetField(socket, &SSocket::m_Budget, budget);
}

std::uint32_t CPlatformSocketsMemory::GetLargestSend(PlatformSocket socket) const
{
    const SSocket* s = Find(socket);
    // The largest single Send so far, or 0 for an unknown handle or a socket that has not sent.
    return s ? s->m_LargestSend : 0;
}

void CPlatformSocketsMemory::SetWritable(PlatformSocket socket, bool writable)
{
    SetField(socket, &SSocket::m_Writable, writable);
}

void CPlatformSocketsMemory::InjectDatagram(std::uint16_t port, const SPlatformAddress& from,
                                            const void* bytes, std::uint32_t size)
{
    // Delivers to the datagram socket bound to the port, as if sent from the given address. With
    // no such socket, or with port 0, the datagram is dropped silently.
    SSocket* target = Find(FindBound(EPlatformSocketKind::Datagram, port));
    if (!target)
        return;
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    target->m_Datagrams.push_back({from, std::vector<std::uint8_t>(b, b + size)});
}

std::uint32_t CPlatformSocketsMemory::GetPendingBytes(PlatformSocket socket) const
{
    const SSocket* s = Find(socket);
    // Counts the bytes waiting in the stream inbox, not queued datagrams.
    return s ? static_cast<std::uint32_t>(s->m_Inbox.size()) : 0;
}

CPlatformSocketsMemory::SSocket* CPlatformSocketsMemory::Find(PlatformSocket socket)
{
    auto it = m_Sockets.find(socket);
    return it == m_Sockets.end() ? nullptr : &it->second;
}

const CPlatformSocketsMemory::SSocket* CPlatformSocketsMemory::Find(PlatformSocket socket) const
{
    auto it = m_Sockets.find(socket);
    return it == m_Sockets.end() ? nullptr : &it->second;
}

PlatformSocket CPlatformSocketsMemory::FindBound(EPlatformSocketKind kind, std::uint16_t port) const
{
    // Port 0 never matches, because unbound sockets carry port 0.
    if (port == 0)
        return PlatformInvalidSocket;
    // Answers the first socket of that kind on the port. Datagram and stream sockets have separate
    // port spaces.
    for (const auto& [handle, s] : m_Sockets)
        if (s.m_Kind == kind && s.m_Port == port)
            return handle;
    return PlatformInvalidSocket;
}

bool CPlatformSocketsMemory::IsLocal(std::uint32_t address) const
{
    // Loopback, broadcast and every address in m_Interfaces count as this machine.
    return address == PlatformLoopbackAddress || address == BroadcastAddress ||
           std::find(m_Interfaces.begin(), m_Interfaces.end(), address) != m_Interfaces.end();
}

bool CPlatformSocketsMemory::BindAny(SSocket& s)
{
    // The counter is 32 bits so that port <= 0xFFFF can become false; a 16-bit counter would wrap
    // to 0. With all 16384 ports taken, the loop answers false.
    for (std::uint32_t port = FirstEphemeralPort; port <= 0xFFFF; ++port)
    {
        if (FindBound(s.m_Kind, static_cast<std::uint16_t>(port)) == PlatformInvalidSocket)
        {
            s.m_Port = static_cast<std::uint16_t>(port);
            return true;
        }
    }
    return false;
}

void CPlatformSocketsMemory::Detach(SSocket& s)
{
    // Breaks the link in both directions. The peer gets m_PeerGone, so its Receive answers 0 once
    // its inbox is empty, and its Send answers ConnectionReset.
    if (SSocket* peer = Find(s.m_Peer))
    {
        peer->m_PeerGone = true;
        peer->m_Peer = PlatformInvalidSocket;
    }
    s.m_Peer = PlatformInvalidSocket;
}

std::uint32_t CPlatformSocketsMemory::Open(EPlatformSocketKind kind, PlatformSocket& socket)
{
    // Handles only grow, so a closed handle is never handed out again. A new socket starts
    // unbound, with port 0.
    socket = m_NextHandle++;
    m_Sockets[socket].m_Kind = kind;
    return 0;
}

std::uint32_t CPlatformSocketsMemory::Close(PlatformSocket socket)
{
    SSocket* s = Find(socket);
    if (!s)
        return PlatformSocketError_NotSocket;
    // Detach must come before the erase, because it reads this record's m_Peer.
    Detach(*s);
    // The accept queue is copied before the erase frees the record. Server ends that were never
    // accepted are then closed too, which marks their client ends as gone.
    const std::deque<PlatformSocket> waiting = s->m_AcceptQueue;
    m_Sockets.erase(socket);
    for (PlatformSocket pending : waiting)
        Close(pending);
    return 0;
}

std::uint32_t CPlatformSocketsMemory::Bind(PlatformSocket socket, std::uint16_t port)
{
    SSocket* s = Find(socket);
    if (!s)
        return PlatformSocketError_NotSocket;
    // A socket binds only once. A second Bind, or one after an implicit bind by SendTo, Listen or
    // Connect, answers Invalid.
    if (s->m_Port != 0)
        return PlatformSocketError_Invalid;
    if (port == 0)
        return BindAny(*s) ? 0 : PlatformSocketError_AddressInUse;
    if (FindBound(s->m_Kind, port) != PlatformInvalidSocket)
        return PlatformSocketError_AddressInUse;
    s->m_Port = port;
    return 0;
}

std::uint32_t CPlatformSocketsMemory::GetBoundPort(PlatformSocket socket, std::uint16_t& port)
{
    const SSocket* s = Find(socket);
    if (!s)
        return PlatformSocketError_NotSocket;
    port = s->m_Port;
    // An unbound socket gives port 0 together with Invalid.
    return s->m_Port == 0 ? PlatformSocketError_Invalid : 0;
}

std::uint32_t CPlatformSocketsMemory::SetNonBlocking(PlatformSocket socket)
{
    // Blocking mode is not simulated, since every call behaves as non-blocking, so this only
    // checks the handle.
    return Find(socket) ? 0 : PlatformSocketError_NotSocket;
}

std::uint32_t CPlatformSocketsMemory::SetBroadcast(PlatformSocket socket)
{
    // Broadcast, linger and reuse have no effect here; like SetNonBlocking, each only checks the
    // handle.
    return SetNonBlocking(socket);
}

std::uint32_t CPlatformSocketsMemory::SetLingerZero(PlatformSocket socket)
{
    return SetNonBlocking(socket);
}

std::uint32_t CPlatformSocketsMemory::SetReuseAddress(PlatformSocket socket)
{
    return SetNonBlocking(socket);
}

std::uint32_t CPlatformSocketsMemory::SetNoDelay(PlatformSocket socket)
{
    // As on a real stack: a stream option, refused on a datagram socket.
    const SSocket* s = Find(socket);
    if (!s)
        return PlatformSocketError_NotSocket;
    return s->m_Kind == EPlatformSocketKind::Stream ? 0 : PlatformSocketError_NoProtocolOption;
}

std::uint32_t CPlatformSocketsMemory::SendTo(PlatformSocket socket, const SPlatformAddress& to,
                                             const void* bytes, std::uint32_t size, std::uint32_t& sent)
{
    sent = 0;
    SSocket* s = Find(socket);
    if (!s || s->m_Kind != EPlatformSocketKind::Datagram)
        return PlatformSocketError_NotSocket;
    // Each injected count makes one call fail with WouldBlock before the size and bind checks. For
    // example, a count of 2 fails two sends and lets the third through.
    if (s->m_WouldBlockCount != 0)
    {
        --s->m_WouldBlockCount;
        return PlatformSocketError_WouldBlock;
    }
    if (size > LargestDatagram)
        return PlatformSocketError_MessageSize;
    // An unbound sender gets an ephemeral port first, so the receiver sees a nonzero source port.
    if (s->m_Port == 0 && !BindAny(*s))
        return PlatformSocketError_AddressInUse;
    // The whole datagram counts as sent even when it is dropped, either because the destination is
    // not local or because no socket is bound to the port.
    sent = size;
    if (!IsLocal(to.m_Address))
        return 0;
    SSocket* target = Find(FindBound(EPlatformSocketKind::Datagram, to.m_Port));
    if (target)
    {
        const auto* b = static_cast<const std::uint8_t*>(bytes);
        target->m_Datagrams.push_back(
            {{PlatformLoopbackAddress, s->m_Port}, std::vector<std::uint8_t>(b, b + size)});
    }
    return 0;
}

std::uint32_t CPlatformSocketsMemory::ReceiveFrom(PlatformSocket socket, void* bytes, std::uint32_t capacity,
                                                  std::uint32_t& size, SPlatformAddress& from)
{
    size = 0;
    SSocket* s = Find(socket);
    if (!s || s->m_Kind != EPlatformSocketKind::Datagram)
        return PlatformSocketError_NotSocket;
    if (s->m_WouldBlockCount != 0)
    {
        --s->m_WouldBlockCount;
        return PlatformSocketError_WouldBlock;
    }
    if (s->m_Datagrams.empty())
        return PlatformSocketError_WouldBlock;
    const SDatagram& d = s->m_Datagrams.front();
    size = static_cast<std::uint32_t>(d.m_Bytes.size());
    from = d.m_From;
    // Copies at most capacity bytes but answers the full length, as the POSIX backend does with
    // MSG_TRUNC. For example, a 100-byte datagram read with capacity 40 gives size 100 and copies
    // 40 bytes; the datagram is removed either way.
    if (size != 0)
        std::memcpy(bytes, d.m_Bytes.data(), std::min(size, capacity));
    s->m_Datagrams.pop_front();
    return 0;
}

// The backlog is ignored, because the accept queue has no bound.
std::uint32_t CPlatformSocketsMemory::Listen(PlatformSocket socket, std::int32_t)
{
    SSocket* s = Find(socket);
    if (!s || s->m_Kind != EPlatformSocketKind::Stream)
        return PlatformSocketError_NotSocket;
    // An unbound listener gets an ephemeral port, which GetBoundPort then reports.
    if (s->m_Port == 0 && !BindAny(*s))
        return PlatformSocketError_AddressInUse;
    s->m_Listening = true;
    return 0;
}

std::uint32_t CPlatformSocketsMemory::Accept(PlatformSocket socket, PlatformSocket& accepted,
                                             SPlatformAddress& peer)
{
    accepted = PlatformInvalidSocket;
    SSocket* s = Find(socket);
    // Checks only m_Listening, so an unknown handle answers Invalid here rather than NotSocket.
    if (!s || !s->m_Listening)
        return PlatformSocketError_Invalid;
    if (s->m_AcceptQueue.empty())
        return PlatformSocketError_WouldBlock;
    accepted = s->m_AcceptQueue.front();
    s->m_AcceptQueue.pop_front();
    // The peer port is the client end's port. If the client has already closed, m_Peer is invalid
    // and the port reads 0.
    const SSocket* client = Find(Find(accepted)->m_Peer);
    peer = {PlatformLoopbackAddress, client ? client->m_Port : std::uint16_t(0)};
    return 0;
}

std::uint32_t CPlatformSocketsMemory::Connect(PlatformSocket socket, const SPlatformAddress& to)
{
    SSocket* s = Find(socket);
    if (!s || s->m_Kind != EPlatformSocketKind::Stream)
        return PlatformSocketError_NotSocket;
    // A set connect error is answered once, before any state check, and then cleared.
    if (const std::uint32_t code = m_NextConnectError)
    {
        m_NextConnectError = 0;
        return code;
    }
    if (s->m_Connected || s->m_Peer != PlatformInvalidSocket)
        return PlatformSocketError_Already;
    if (s->m_Port == 0 && !BindAny(*s))
        return PlatformSocketError_AddressNotAvailable;
    // Only a stream socket listening on that port at a local address accepts. Otherwise the
    // failure is deferred: InProgress now, and ConnectionRefused later from GetPendingError, with
    // PollWritable reporting failed in the meantime.
    const PlatformSocket listenerHandle =
        IsLocal(to.m_Address) ? FindBound(EPlatformSocketKind::Stream, to.m_Port) : PlatformInvalidSocket;
    SSocket* listener = Find(listenerHandle);
    if (!listener || !listener->m_Listening)
    {
        s->m_PendingError = PlatformSocketError_ConnectionRefused;
        return PlatformSocketError_InProgress;
    }
    // The server end is made here, already connected, rather than in Accept. The client is marked
    // connected at once even though InProgress is answered.
    PlatformSocket endHandle = m_NextHandle++;
    SSocket& end = m_Sockets[endHandle]; // may move no other entry: std::map
    end.m_Kind = EPlatformSocketKind::Stream;
    end.m_Connected = true;
    end.m_Peer = socket;
    s = Find(socket);
    s->m_Peer = endHandle;
    s->m_Connected = true;
    Find(listenerHandle)->m_AcceptQueue.push_back(endHandle);
    return PlatformSocketError_InProgress;
}

std::uint32_t CPlatformSocketsMemory::PollWritable(PlatformSocket socket, bool& writable, bool& failed)
{
    writable = false;
    failed = false;
    const SSocket* s = Find(socket);
    if (!s)
        return PlatformSocketError_NotSocket;
    // Datagram sockets always report writable.
    if (s->m_Kind == EPlatformSocketKind::Datagram)
    {
        writable = true;
        return 0;
    }
    failed = s->m_PendingError != 0;
    // A stream is writable only when it is connected, not failed, not turned off by SetWritable,
    // and has budget left when a budget is set; after SetSendBudget(s, 0), for example, it stays
    // unwritable.
    writable = !failed && s->m_Connected && s->m_Writable && (!s->m_HasBudget || s->m_Budget != 0);
    return 0;
}

std::uint32_t CPlatformSocketsMemory::GetPendingError(PlatformSocket socket, std::uint32_t& error)
{
    SSocket* s = Find(socket);
    if (!s)
        return PlatformSocketError_NotSocket;
    // Reading the error clears it, so a second call answers 0.
    error = s->m_PendingError;
    s->m_PendingError = 0;
    return 0;
}

std::uint32_t CPlatformSocketsMemory::Send(PlatformSocket socket, const void* bytes, std::uint32_t size,
                                           std::uint32_t& sent)
{
    sent = 0;
    SSocket* s = Find(socket);
    if (!s || s->m_Kind != EPlatformSocketKind::Stream)
        return PlatformSocketError_NotSocket;
    if (!s->m_Connected)
        return PlatformSocketError_NotConnected;
    if (s->m_Shutdown)
        return PlatformSocketError_Shutdown;
    if (s->m_WouldBlockCount != 0)
    {
        --s->m_WouldBlockCount;
        return PlatformSocketError_WouldBlock;
    }
    SSocket* peer = Find(s->m_Peer);
    // A peer that closed or shut down leaves m_Peer invalid, so the send answers ConnectionReset.
    if (!peer)
        return PlatformSocketError_ConnectionReset;
    if (!s->m_Writable || (s->m_HasBudget && s->m_Budget == 0))
        return PlatformSocketError_WouldBlock;
    // For example, size 100 with send limit 30 and budget 20 sends 20 bytes and leaves the budget
    // at 0; a limit of 0 means no limit.
    std::uint32_t n = s->m_SendLimit != 0 ? std::min(size, s->m_SendLimit) : size;
    if (s->m_HasBudget)
    {
        n = std::min(n, s->m_Budget);
        s->m_Budget -= n;
    }
    s->m_LargestSend = std::max(s->m_LargestSend, n);
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    // Bytes land in the peer's inbox at once, since nothing is held in flight.
    peer->m_Inbox.insert(peer->m_Inbox.end(), b, b + n);
    sent = n;
    return 0;
}

std::uint32_t CPlatformSocketsMemory::Receive(PlatformSocket socket, void* bytes, std::uint32_t capacity,
                                              std::uint32_t& received)
{
    received = 0;
    SSocket* s = Find(socket);
    if (!s || s->m_Kind != EPlatformSocketKind::Stream)
        return PlatformSocketError_NotSocket;
    if (!s->m_Connected)
        return PlatformSocketError_NotConnected;
    if (s->m_WouldBlockCount != 0)
    {
        --s->m_WouldBlockCount;
        return PlatformSocketError_WouldBlock;
    }
    if (s->m_Inbox.empty())
        return s->m_PeerGone || s->m_Shutdown ? 0 : PlatformSocketError_WouldBlock;
    // For example, an inbox of 50 bytes with capacity 64 and receive limit 16 gives 16 bytes, and
    // the rest stays queued.
    std::uint32_t n = std::min(capacity, static_cast<std::uint32_t>(s->m_Inbox.size()));
    if (s->m_ReceiveLimit != 0)
        n = std::min(n, s->m_ReceiveLimit);
    std::copy_n(s->m_Inbox.begin(), n, static_cast<std::uint8_t*>(bytes));
    s->m_Inbox.erase(s->m_Inbox.begin(), s->m_Inbox.begin() + n);
    received = n;
    return 0;
}

std::uint32_t CPlatformSocketsMemory::Shutdown(PlatformSocket socket)
{
    SSocket* s = Find(socket);
    if (!s)
        return PlatformSocketError_NotSocket;
    if (!s->m_Connected)
        return PlatformSocketError_NotConnected;
    // Keeps the record but detaches both ends. Later sends answer Shutdown, while Receive drains
    // what is left and then answers 0.
    s->m_Shutdown = true;
    Detach(*s);
    return 0;
}

std::uint32_t CPlatformSocketsMemory::GetHostName(std::string& name)
{
    name = m_HostName;
    return 0;
}

std::uint32_t CPlatformSocketsMemory::Resolve(const char* name, std::vector<std::uint32_t>& addresses)
{
    // A null name is looked up as an empty name. Found addresses are appended to the caller's
    // vector rather than replacing it.
    auto it = m_Hosts.find(name ? name : "");
    if (it == m_Hosts.end())
        return PlatformSocketError_HostNotFound;
    addresses.insert(addresses.end(), it->second.begin(), it->second.end());
    return 0;
}

std::uint32_t CPlatformSocketsMemory::GetInterfaceAddresses(std::vector<std::uint32_t>& addresses)
{
    // Appends m_Interfaces to the caller's vector in their stored order.
    addresses.insert(addresses.end(), m_Interfaces.begin(), m_Interfaces.end());
    return 0;
}
