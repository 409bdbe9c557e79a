/*
 * Wraps the host's listening stream socket. Open binds it and starts listening, Listen changes the
 * backlog later, and Accept hands each waiting peer over as a configured non-blocking socket with
 * its address.
 */
#include "net/NetTcpUnconnectedServerSocket.h"

#include "net/NetSocketUtil.h"
#include "net/NetSystem.h"

bool CNetTcpUnconnectedServerSocket::Open(u16& port)
{
    // A host restarted at once gets its exact port back.
    if (!NetOpenSocket(m_Socket, EPlatformSocketKind::Stream, port, {&IPlatformSockets::SetReuseAddress},
                       {&IPlatformSockets::SetLingerZero, &IPlatformSockets::SetNonBlocking}))
        return false;
    // If listening fails the socket is closed, so a false Open leaves nothing open.
    if (const u32 error = PlatformSockets().Listen(m_Socket, 0))
    {
        NetReportError(error);
        Close();
        return false;
    }
    return true;
}

void CNetTcpUnconnectedServerSocket::Listen(s32 backlog)
{
    if (const u32 error = PlatformSockets().Listen(m_Socket, backlog))
        NetReportError(error);
}

u32 CNetTcpUnconnectedServerSocket::Accept(PlatformSocket& socket, CNetAddress& peer)
{
    IPlatformSockets& sockets = PlatformSockets();
    SPlatformAddress from;
    const u32 error = sockets.Accept(m_Socket, socket, from);
    // On a non-blocking socket, no waiting peer is an ordinary answer, not a failure.
    if (error == PlatformSocketError_WouldBlock)
        return Result_Nothing;
    if (error != 0)
        NetThrow(error, 0, "CNetTcpUnconnectedServerSocket::Accept");
    // A failed setting on the accepted socket is only logged; the peer is still accepted and
    // returned.
    if (const u32 lingerError = sockets.SetLingerZero(socket))
        NetReportError(lingerError);
    // Play forms are small and answered: each goes out as it is written.
    if (const u32 delayError = sockets.SetNoDelay(socket))
        NetReportError(delayError);
    if (const u32 blockError = sockets.SetNonBlocking(socket))
        NetReportError(blockError);
    peer = CNetAddress(from.m_Address, from.m_Port);
    return Result_Accepted;
}

void CNetTcpUnconnectedServerSocket::Close()
{
    NetCloseSocket(m_Socket);
}
