// CNetTcpUnconnectedServerSocket: the non-blocking listening socket.
#pragma once

#include "foundation/base/MwTypes.h"
#include "net/NetAddress.h"
#include "platform/Sockets.h"

class CNetTcpUnconnectedServerSocket
{
public:
    enum : u32
    {
        Result_Accepted = 0,
        Result_Nothing = 1,
    };

    CNetTcpUnconnectedServerSocket() = default;
    ~CNetTcpUnconnectedServerSocket() { Close(); }
    CNetTcpUnconnectedServerSocket(const CNetTcpUnconnectedServerSocket&) = delete;
    CNetTcpUnconnectedServerSocket& operator=(const CNetTcpUnconnectedServerSocket&) = delete;

    // Binds the port (the next ones while in use; written back), linger on
    // with time 0, non-blocking, listening with a backlog of 0.
    bool Open(u16& port);
    // Listens again with another backlog; a failure is only formatted.
    void Listen(s32 backlog);
    // A waiting peer's socket (linger on with time 0) and address. Throws CNetSystemError.
    u32 Accept(PlatformSocket& socket, CNetAddress& peer);
    void Close();
    bool IsOpen() const { return m_Socket != PlatformInvalidSocket; }
    PlatformSocket GetHandle() const { return m_Socket; }

private:
    PlatformSocket m_Socket = PlatformInvalidSocket;
};
