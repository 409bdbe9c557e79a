// Helpers shared by the socket wrappers.
#pragma once

#include "foundation/base/MwTypes.h"
#include "platform/Sockets.h"

// Records the error as the last one and formats it to the log file.
void NetReportError(u32 error);
// Records and formats the error (when not 0), then throws CNetSystemError {code, operation}.
[[noreturn]] void NetThrow(u32 error, u32 code, const char* operation);
// Closes a valid handle and makes it invalid.
void NetCloseSocket(PlatformSocket& socket);
