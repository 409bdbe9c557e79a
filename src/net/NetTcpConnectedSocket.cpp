/*
 * Wraps one non-blocking stream socket. Open or Attach provides the handle, Connect starts a
 * connection whose outcome Writable reports, and Send and Receive move bytes. Failures become
 * CNetSystemError, with code 1 only for a local address in use (retry on another port);
 * would-block cases return result codes instead.
 */
#include "net/NetTcpConnectedSocket.h"

#include "foundation/base/ClassicBufferMemory.h"
#include "net/NetSocketUtil.h"
#include "net/NetSystem.h"

bool CNetTcpConnectedSocket::Open(u16& localPort)
{
    // A deferred connect error from an earlier socket must not carry over into this one.
    m_ConnectError = 0;
    // Play forms are small and answered: each goes out as it is written.
    return NetOpenSocket(
        m_Socket, EPlatformSocketKind::Stream, localPort, {},
        {&IPlatformSockets::SetLingerZero, &IPlatformSockets::SetNoDelay, &IPlatformSockets::SetNonBlocking});
}

void CNetTcpConnectedSocket::Attach(PlatformSocket socket)
{
    // The previous handle is closed, so taking an accepted socket never leaks one.
    Close();
    m_Socket = socket;
}

void CNetTcpConnectedSocket::Connect(const CNetAddress& address)
{
    m_ConnectError = 0;
    const u32 error = PlatformSockets().Connect(m_Socket, {address.GetAddress(), address.GetPort()});
    // A non-blocking connect normally answers WouldBlock or InProgress; its real outcome comes
    // from Writable.
    if (error == 0 || error == PlatformSocketError_WouldBlock || error == PlatformSocketError_InProgress)
        return;
    // Kept for the next Writable, which throws it with code 1, the same as a connect that fails
    // later.
    if (error == PlatformSocketError_AddressInUse || error == PlatformSocketError_AddressNotAvailable)
    {
        m_ConnectError = error;
        return;
    }
    NetThrow(error, 0, "CNetTcpConnectedSocket::Connect");
}

bool CNetTcpConnectedSocket::Writable()
{
    if (const u32 deferred = m_ConnectError)
    {
        // Cleared before throwing so the error is raised only once.
        m_ConnectError = 0;
        NetThrow(deferred, 1, "CNetTcpConnectedSocket::Writable(2)");
    }
    IPlatformSockets& sockets = PlatformSockets();
    bool writable = false;
    bool failed = false;
    if (const u32 error = sockets.PollWritable(m_Socket, writable, failed))
        NetThrow(error, 0, "CNetTcpConnectedSocket::Writable(1)");
    if (failed)
    {
        u32 pending = 0;
        sockets.GetPendingError(m_Socket, pending);
        if (pending == PlatformSocketError_AddressInUse)
            NetThrow(pending, 1, "CNetTcpConnectedSocket::Writable(2)");
        NetThrow(pending, 0, "CNetTcpConnectedSocket::Writable(3)");
    }
    return writable;
}

u32 CNetTcpConnectedSocket::Send(const void* bytes, u32& count)
{
    u32 sent = 0;
    const u32 error = PlatformSockets().Send(m_Socket, bytes, count, sent);
    // Zero bytes accepted without an error is also treated as would-block, so count is 0 in both
    // cases.
    if (error == PlatformSocketError_WouldBlock || (error == 0 && sent == 0))
    {
        count = 0;
        return Result_WouldBlock;
    }
    if (error != 0)
        NetThrow(error, 0, "CNetTcpConnectedSocket::Send");
    count = sent;
    return Result_Ok;
}

u32 CNetTcpConnectedSocket::Receive(CClassicBufferMemory& stream)
{
    stream.Clear();
    if (!stream.Reserve(ReceiveChunk))
        NetThrow(PlatformSocketError_NoBuffers, 0, "CNetTcpConnectedSocket::Receive(1)");
    u32 received = 0;
    const u32 error = PlatformSockets().Receive(m_Socket, stream.GetData(), ReceiveChunk, received);
    if (error == PlatformSocketError_WouldBlock)
        return Result_Nothing;
    if (error != 0)
        NetThrow(error, 0, "CNetTcpConnectedSocket::Receive(1)");
    // A zero-byte read means the peer closed the stream; it throws with no error to log.
    if (received == 0)
        NetThrow(0, 0, "CNetTcpConnectedSocket::Receive(2)");
    stream.SetSize(received);
    stream.SetPosition(0);
    return Result_Ok;
}

void CNetTcpConnectedSocket::Shutdown()
{
    if (m_Socket == PlatformInvalidSocket)
        return;
    // A failure is only logged; the handle stays open until Close.
    if (const u32 error = PlatformSockets().Shutdown(m_Socket))
        NetReportError(error);
}

void CNetTcpConnectedSocket::Close()
{
    m_ConnectError = 0;
    NetCloseSocket(m_Socket);
}
