// CNetTcpConnectedSocket: one non-blocking stream, connected by this side or
// accepted by a listening socket.
#pragma once

#include "foundation/base/MwTypes.h"
#include "net/NetAddress.h"
#include "platform/Sockets.h"

class CClassicBufferMemory;

class CNetTcpConnectedSocket
{
public:
    // Largest receive.
    static constexpr u32 ReceiveChunk = 0x4000;

    enum : u32
    {
        Result_Ok = 0,
        Result_Nothing = 1,    // Receive: nothing waiting
        Result_WouldBlock = 2, // Send: nothing sent
    };

    CNetTcpConnectedSocket() = default;
    ~CNetTcpConnectedSocket() { Close(); }
    CNetTcpConnectedSocket(const CNetTcpConnectedSocket&) = delete;
    CNetTcpConnectedSocket& operator=(const CNetTcpConnectedSocket&) = delete;

    // A stream socket bound to the local port (the next ones while in use;
    // written back), linger on with time 0, non-blocking.
    bool Open(u16& localPort);
    // Takes an accepted socket.
    void Attach(PlatformSocket socket);
    // Starts a non-blocking connect. Throws CNetSystemError.
    void Connect(const CNetAddress& address);
    // Ready for writing. A connect that failed throws code 1 when its local
    // address was in use (retry on another port), else code 0.
    bool Writable();
    // Sends up to count bytes; count becomes how many went. Throws CNetSystemError.
    u32 Send(const void* bytes, u32& count);
    // At most 16384 bytes into the stream (size = count, position 0). Throws
    // CNetSystemError, also when the peer closed the stream.
    u32 Receive(CClassicBufferMemory& stream);
    void Shutdown();
    void Close();
    bool IsOpen() const { return m_Socket != PlatformInvalidSocket; }
    PlatformSocket GetHandle() const { return m_Socket; }

private:
    PlatformSocket m_Socket = PlatformInvalidSocket;
    // A connect the system refused at once because the local address was in
    // use: reported by the next Writable, as a failed connect would be.
    u32 m_ConnectError = 0;
};
