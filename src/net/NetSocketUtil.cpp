#include "net/NetSocketUtil.h"

#include "net/NetSystem.h"

void NetReportError(u32 error)
{
    CNetSystem::SetLastError(error);
    CNetSystem::FormatError(error);
}

void NetThrow(u32 error, u32 code, const char* operation)
{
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
