// An in-memory socket backend: sockets paired inside the process, with the
// same answers and error codes as the POSIX backend, a scripted resolver and
// interface list, and injectable answers for tests and fuzz targets.
//
// Datagram and stream sockets have separate port spaces. A datagram sent to a
// port goes to the datagram socket bound there when the address is 127.0.0.1,
// one of the scripted interface addresses or 255.255.255.255 (otherwise it is
// lost, as on a network); it arrives from 127.0.0.1 and the sender's port. A
// stream connect to a listening port completes at once (the accepted end waits
// in the listener's queue); to a port where nothing listens it fails later
// with a refused connection, seen by the writable poll.
#pragma once

#include "platform/Sockets.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

class CPlatformSocketsMemory : public IPlatformSockets
{
public:
    CPlatformSocketsMemory();

    // ---- Script ----
    void SetHostName(const std::string& name) { m_HostName = name; }
    // A name the resolver knows (others are not found).
    void AddHost(const std::string& name, const std::vector<std::uint32_t>& addresses);
    void SetInterfaceAddresses(const std::vector<std::uint32_t>& addresses) { m_Interfaces = addresses; }

    // ---- Injected answers ----
    // The next count sends and receives of the socket would block.
    void InjectWouldBlock(PlatformSocket socket, std::uint32_t count);
    // Every stream send of the socket takes at most limit bytes (0: no limit).
    void SetSendLimit(PlatformSocket socket, std::uint32_t limit);
    // Every stream receive of the socket gives at most limit bytes (0: no limit).
    void SetReceiveLimit(PlatformSocket socket, std::uint32_t limit);
    // The stream socket takes budget more bytes, then its sends would block
    // until a new budget is set (the default is no budget).
    void SetSendBudget(PlatformSocket socket, std::uint32_t budget);
    // The largest count one stream send of the socket has taken.
    std::uint32_t GetLargestSend(PlatformSocket socket) const;
    // A stream socket that is not writable answers would-block to sends.
    void SetWritable(PlatformSocket socket, bool writable);
    // The next connect answers this code at once (for instance a refused
    // connection, or an address in use).
    void FailNextConnect(std::uint32_t code) { m_NextConnectError = code; }
    // A datagram for the socket bound on the port, from a chosen source.
    void InjectDatagram(std::uint16_t port, const SPlatformAddress& from, const void* bytes,
                        std::uint32_t size);

    std::uint32_t GetOpenCount() const { return static_cast<std::uint32_t>(m_Sockets.size()); }
    // Bytes waiting to be received on a stream socket.
    std::uint32_t GetPendingBytes(PlatformSocket socket) const;

    std::uint32_t Open(EPlatformSocketKind kind, PlatformSocket& socket) override;
    std::uint32_t Close(PlatformSocket socket) override;
    std::uint32_t Bind(PlatformSocket socket, std::uint16_t port) override;
    std::uint32_t GetBoundPort(PlatformSocket socket, std::uint16_t& port) override;
    std::uint32_t SetNonBlocking(PlatformSocket socket) override;
    std::uint32_t SetBroadcast(PlatformSocket socket) override;
    std::uint32_t SetLingerZero(PlatformSocket socket) override;
    std::uint32_t SetReuseAddress(PlatformSocket socket) override;
    std::uint32_t SetNoDelay(PlatformSocket socket) override;
    std::uint32_t SendTo(PlatformSocket socket, const SPlatformAddress& to, const void* bytes,
                         std::uint32_t size, std::uint32_t& sent) override;
    std::uint32_t ReceiveFrom(PlatformSocket socket, void* bytes, std::uint32_t capacity, std::uint32_t& size,
                              SPlatformAddress& from) override;
    std::uint32_t Listen(PlatformSocket socket, std::int32_t backlog) override;
    std::uint32_t Accept(PlatformSocket socket, PlatformSocket& accepted, SPlatformAddress& peer) override;
    std::uint32_t Connect(PlatformSocket socket, const SPlatformAddress& to) override;
    std::uint32_t PollWritable(PlatformSocket socket, bool& writable, bool& failed) override;
    std::uint32_t GetPendingError(PlatformSocket socket, std::uint32_t& error) override;
    std::uint32_t Send(PlatformSocket socket, const void* bytes, std::uint32_t size,
                       std::uint32_t& sent) override;
    std::uint32_t Receive(PlatformSocket socket, void* bytes, std::uint32_t capacity,
                          std::uint32_t& received) override;
    std::uint32_t Shutdown(PlatformSocket socket) override;
    std::uint32_t GetHostName(std::string& name) override;
    std::uint32_t Resolve(const char* name, std::vector<std::uint32_t>& addresses) override;
    std::uint32_t GetInterfaceAddresses(std::vector<std::uint32_t>& addresses) override;

private:
    struct SDatagram
    {
        SPlatformAddress m_From;
        std::vector<std::uint8_t> m_Bytes;
    };
    struct SSocket
    {
        EPlatformSocketKind m_Kind = EPlatformSocketKind::Datagram;
        std::uint16_t m_Port = 0; // 0: not bound
        bool m_Listening = false;
        bool m_Connected = false;
        bool m_PeerGone = false; // the other end closed or shut down
        bool m_Shutdown = false;
        bool m_Writable = true;
        PlatformSocket m_Peer = PlatformInvalidSocket;
        std::uint32_t m_PendingError = 0;
        std::uint32_t m_WouldBlockCount = 0;
        std::uint32_t m_SendLimit = 0;
        std::uint32_t m_ReceiveLimit = 0;
        bool m_HasBudget = false;
        std::uint32_t m_Budget = 0;
        std::uint32_t m_LargestSend = 0;
        std::deque<SDatagram> m_Datagrams;
        std::deque<std::uint8_t> m_Inbox;
        std::deque<PlatformSocket> m_AcceptQueue;
    };

    SSocket* Find(PlatformSocket socket);
    // Sets one field of a socket; nothing for an unknown handle.
    template <typename T>
    void SetField(PlatformSocket socket, T SSocket::*field, T value)
    {
        if (SSocket* s = Find(socket))
            s->*field = value;
    }
    const SSocket* Find(PlatformSocket socket) const;
    // The socket of a kind bound on a port, or null.
    PlatformSocket FindBound(EPlatformSocketKind kind, std::uint16_t port) const;
    bool IsLocal(std::uint32_t address) const;
    // Binds an unbound socket to a free port; false when none is left.
    bool BindAny(SSocket& s);
    // Tells the peer of a stream end that this end is gone.
    void Detach(SSocket& s);

    std::map<PlatformSocket, SSocket> m_Sockets;
    PlatformSocket m_NextHandle = 3;
    std::uint32_t m_NextConnectError = 0;
    std::string m_HostName = "memhost";
    std::map<std::string, std::vector<std::uint32_t>> m_Hosts;
    std::vector<std::uint32_t> m_Interfaces;
};
