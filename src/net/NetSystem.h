// CNetSystem: start-up and clean-up of the socket library, error texts, the
// exception socket failures raise, host names and look-ups.
//
// Formatted errors go to the log file only, at most one line a second on the
// platform clock (a peer can cause errors at will).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "net/NetAddress.h"
#include "platform/Sockets.h"

// At most one report a second on the platform clock: what a peer can cause
// at will (socket errors, dumps of refused packets) never floods the log
// file. Each kind of report keeps its own throttle.
class CNetReportThrottle
{
public:
    // True when a report may be written now; it then counts as written.
    bool Allow();

private:
    static constexpr u32 IntervalMs = 1000;
    bool m_Reported = false; // none written yet when false
    u32 m_LastReportMs = 0;  // platform clock of the last one written
};

class CNetSystem
{
public:
    // Thrown by value by the socket wrappers' data operations. Code 1 asks
    // the caller to retry on another local port; every other failure is 0.
    struct CNetSystemError
    {
        u32 m_Code = 0;
        CFastString m_Operation;

        CNetSystemError() = default;
        CNetSystemError(u32 code, const char* operation) : m_Code(code), m_Operation(operation) {}
    };

    // Process-wide settings of the network engine.
    struct SSettings
    {
        // Where session queries are broadcast (host order).
        u32 m_BroadcastAddress = 0xFFFFFFFFu;
        // When not empty, GetLocalAddresses answers these (host order) instead
        // of the interfaces'.
        CFastBuffer<u32> m_PinnedLocalAddresses;
    };
    static SSettings& GetSettings();

    static constexpr u16 LibraryVersion = 0x0202;

    static bool Startup();
    static void Cleanup();
    static bool IsStarted() { return s_Version != 0; }
    static u32 GetUserCount() { return s_UserCount; }
    static u16 GetVersion() { return s_Version; }

    // The text of an error code (0: the last socket error).
    static CFastString GetErrorText(u32 code);
    // "NetEngine error:  (WinSock) %s\n" with the error's text, written to the
    // log file (throttled); answers the text.
    static CFastString FormatError(u32 code);
    // The last error a socket wrapper met (what FormatError(0) formats).
    static void SetLastError(u32 code) { s_LastError = code; }
    static u32 GetLastError() { return s_LastError; }
    // Writes a report line to the log file, at most one a second.
    static void ReportToLogFile(const CFastString& text);

    // This machine's host name and IPv4 addresses (port 0): the interfaces',
    // others first and 127.0.0.1 last, or the pinned list.
    static bool GetLocalAddresses(CFastString& hostName, CNetAddressList& addresses);
    // The IPv4 addresses of a name (port 0).
    static bool Resolve(const char* name, CNetAddressList& addresses);

private:
    static inline u32 s_UserCount = 0;
    static inline u16 s_Version = 0;
    static inline u32 s_LastError = 0;
    static inline CNetReportThrottle s_ErrorReports;
};

// Binds a socket wrapper's port: the port asked for, else the next ones while
// they are in use, never past 65535. Writes the bound port back.
u32 NetBindNextPort(PlatformSocket socket, u16& port);
