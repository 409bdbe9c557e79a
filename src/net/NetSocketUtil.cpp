/*
 * Shared error and socket helpers: errors are recorded and logged through CNetSystem, and
 * NetOpenSocket chains opening, settings and NetBindNextPort, stopping at the first failure.
 */
#include "net/NetSocketUtil.h"

#include "net/NetSystem.h"

void NetReportError(u32 error)
{
    CNetSystem::SetLastError(error);
    CNetSystem::FormatError(error);
}

void NetThrow(u32 error, u32 code, const char* operation)
{
    // Error 0, as when a peer closed its stream, throws without touching the last error or the
    // log.
    if (error != 0)
        NetReportError(error);
    throw CNetSystem::CNetSystemError(code, operation);
}

void NetCloseSocket(PlatformSocket& socket)
{
    if (socket != PlatformInvalidSocket)
        PlatformSockets().Close(socket);
    socket = PlatformInvalidSocket;
}

bool NetOpenSocket(PlatformSocket& socket, EPlatformSocketKind kind, u16& port,
                   std::initializer_list<NetSocketOption> beforeBind,
                   std::initializer_list<NetSocketOption> afterBind)
{
    // Closing first means reopening a wrapper never leaks its previous handle.
    NetCloseSocket(socket);
    IPlatformSockets& sockets = PlatformSockets();
    u32 error = sockets.Open(kind, socket);
    // Each step runs only while error is still 0, so the first failure skips the rest and is the
    // one reported.
    for (NetSocketOption option : beforeBind)
        if (error == 0)
            error = (sockets.*option)(socket);
    if (error == 0)
        error = NetBindNextPort(socket, port);
    for (NetSocketOption option : afterBind)
        if (error == 0)
            error = (sockets.*option)(socket);
    if (error == 0)
        return true;
    NetReportError(error);
    NetCloseSocket(socket);
    return false;
}
