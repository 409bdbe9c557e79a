// Helpers shared by the socket wrappers.
#pragma once

#include "foundation/base/MwTypes.h"
#include "platform/Sockets.h"

#include <initializer_list>

// Records the error as the last one and formats it to the log file.
void NetReportError(u32 error);
// Records and formats the error (when not 0), then throws CNetSystemError {code, operation}.
[[noreturn]] void NetThrow(u32 error, u32 code, const char* operation);
// A setting applied to a socket.
using NetSocketOption = u32 (IPlatformSockets::*)(PlatformSocket);
// Opens a socket of the kind, applies the settings before binding, binds the
// port (the next ones while in use; written back), applies the settings after.
// On a failure the error is reported, the socket closed and the answer false.
bool NetOpenSocket(PlatformSocket& socket, EPlatformSocketKind kind, u16& port,
                   std::initializer_list<NetSocketOption> beforeBind,
                   std::initializer_list<NetSocketOption> afterBind);
// Closes a valid handle and makes it invalid.
void NetCloseSocket(PlatformSocket& socket);
