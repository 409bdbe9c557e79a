/*
 * Keeps the process-wide socket state: a use count for start-up and clean-up, the last error, its
 * text from a switch or a name table, and throttled logging of formatted errors. Host and name
 * look-ups go through the platform sockets and append port-0 addresses. NetBindNextPort walks up
 * from a requested port until a bind succeeds.
 */
#include "net/NetSystem.h"

#include "foundation/base/Log.h"
#include "platform/Clock.h"
#include "platform/Sockets.h"

#include <string>
#include <vector>

namespace
{
struct SErrorName
{
    u32 m_Code;
    const char* m_Name;
};

// The library's constant names of the codes that have no text of their own.
constexpr SErrorName s_ErrorNames[] = {
    {10004, "WSAEINTR"},
    {10009, "WSAEBADF"},
    {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"},
    {10024, "WSAEMFILE"},
    {10036, "WSAEINPROGRESS"},
    {10037, "WSAEALREADY"},
    {10038, "WSAENOTSOCK"},
    {10039, "WSAEDESTADDRREQ"},
    {10040, "WSAEMSGSIZE"},
    {10041, "WSAEPROTOTYPE"},
    {10042, "WSAENOPROTOOPT"},
    {10043, "WSAEPROTONOSUPPORT"},
    {10044, "WSAESOCKTNOSUPPORT"},
    {10045, "WSAEOPNOTSUPP"},
    {10046, "WSAEPFNOSUPPORT"},
    {10047, "WSAEAFNOSUPPORT"},
    {10048, "WSAEADDRINUSE"},
    {10049, "WSAEADDRNOTAVAIL"},
    {10050, "WSAENETDOWN"},
    {10051, "WSAENETUNREACH"},
    {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},
    {10054, "WSAECONNRESET"},
    {10055, "WSAENOBUFS"},
    {10056, "WSAEISCONN"},
    {10057, "WSAENOTCONN"},
    {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"},
    {10060, "WSAETIMEDOUT"},
    {10061, "WSAECONNREFUSED"},
    {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"},
    {10064, "WSAEHOSTDOWN"},
    {10065, "WSAEHOSTUNREACH"},
    {10066, "WSAENOTEMPTY"},
    {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"},
    {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},
    {10091, "WSASYSNOTREADY"},
    {10092, "WSAVERNOTSUPPORTED"},
    {10101, "WSAEDISCON"},
    {10102, "WSAENOMORE"},
    {10103, "WSAECANCELLED"},
    {10104, "WSAEINVALIDPROCTABLE"},
    {10105, "WSAEINVALIDPROVIDER"},
    {10107, "WSASYSCALLFAILURE"},
    {10108, "WSASERVICE_NOT_FOUND"},
    {10109, "WSATYPE_NOT_FOUND"},
    {10110, "WSA_E_NO_MORE"},
    {10111, "WSA_E_CANCELLED"},
    {10112, "WSAEREFUSED"},
    {11002, "WSATRY_AGAIN"},
    {11003, "WSANO_RECOVERY"},
    {11004, "WSANO_DATA"},
};

// Appends and never clears, so a caller's list grows with each call.
void AppendAddresses(const std::vector<u32>& found, CNetAddressList& addresses)
{
    for (u32 a : found)
        addresses.Add(CNetAddress(a, 0));
}
} // namespace

CNetSystem::SSettings& CNetSystem::GetSettings()
{
    static SSettings s_Settings;
    return s_Settings;
}

bool CNetSystem::Startup()
{
    // Each Startup needs one Cleanup; only a Startup made while the version is 0 sets it, and it
    // stays set while the count is above 0.
    ++s_UserCount;
    // Nothing to start on this platform: the version record says it is.
    if (s_Version == 0)
        s_Version = LibraryVersion;
    return true;
}

void CNetSystem::Cleanup()
{
    // Extra Cleanup calls never take the count below 0; the version goes back to 0 whenever the
    // count is 0 after the call.
    if (s_UserCount != 0)
        --s_UserCount;
    if (s_UserCount == 0)
        s_Version = 0;
}

CFastString CNetSystem::GetErrorText(u32 code)
{
    // Code 0 stands for the last recorded error, as set by NetReportError.
    if (code == 0)
        code = s_LastError;
    switch (code)
    {
    case 10013:
        return "The requested address is a broadcast address, but the appropriate flag was not set";
    case 10035:
        return "The operation requested would block a non blocking socket";
    case 10093:
        return "WinSock not initilized";
    case 11001:
        return "No such host.";
    default:
        break;
    }
    // Codes not handled by the switch are looked up by name; a code found in neither gets the
    // fallback text with the code in hexadecimal.
    for (const SErrorName& entry : s_ErrorNames)
        if (entry.m_Code == code)
            return entry.m_Name;
    CFastString text;
    text.Format("Erreur WinSock inconnue n\xB0 %x", code);
    return text;
}

CFastString CNetSystem::FormatError(u32 code)
{
    CFastString text;
    // The text is returned even when the throttle keeps it out of the log.
    text.Format("NetEngine error:  (WinSock) %s\n", GetErrorText(code).GetText());
    ReportToLogFile(text);
    return text;
}

bool CNetReportThrottle::Allow()
{
    const u32 now = PlatformClock().GetMilliseconds();
    // Unsigned subtraction keeps the interval right across a clock wrap. Example: last report at
    // 5000 ms, now 5400 gives 400 < 1000, refused; at 6000 it is allowed and 6000 becomes the new
    // mark. The first report always passes.
    if (m_Reported && now - m_LastReportMs < IntervalMs)
        return false;
    m_Reported = true;
    m_LastReportMs = now;
    return true;
}

void CNetSystem::ReportToLogFile(const CFastString& text)
{
    // One throttle covers all formatted errors, so a second, different error within the same
    // second is dropped too.
    if (!s_ErrorReports.Allow())
        return;
    // LogLine is shared, so it is emptied before this report is put in.
    LogLine.Clear();
    LogLine.Append(text);
    LogWriteToFile();
}

bool CNetSystem::GetLocalAddresses(CFastString& hostName, CNetAddressList& addresses)
{
    IPlatformSockets& sockets = PlatformSockets();
    std::string name;
    if (const u32 error = sockets.GetHostName(name))
    {
        SetLastError(error);
        FormatError(error);
        return false;
    }
    // The host name is cut to 128 characters before it is stored.
    if (name.size() > 128)
        name.resize(128);
    hostName = name.c_str();

    const SSettings& settings = GetSettings();
    std::vector<u32> found;
    // A non-empty pinned list replaces the interface query entirely; no system call is made for
    // the addresses.
    if (settings.m_PinnedLocalAddresses.GetCount() != 0)
    {
        found.assign(settings.m_PinnedLocalAddresses.begin(), settings.m_PinnedLocalAddresses.end());
    }
    else if (const u32 error = sockets.GetInterfaceAddresses(found))
    {
        SetLastError(error);
        FormatError(error);
        return false;
    }
    AppendAddresses(found, addresses);
    // False also when the query worked but found nothing; the host name has still been written.
    return !found.empty();
}

bool CNetSystem::Resolve(const char* name, CNetAddressList& addresses)
{
    std::vector<u32> found;
    if (const u32 error = PlatformSockets().Resolve(name, found))
    {
        SetLastError(error);
        FormatError(error);
        return false;
    }
    AppendAddresses(found, addresses);
    // Likewise false when the name resolves to no address.
    return !found.empty();
}

u32 NetBindNextPort(PlatformSocket socket, u16& port)
{
    IPlatformSockets& sockets = PlatformSockets();
    u32 candidate = port;
    // Example: port 5000 in use and 5001 free means the bind at 5001 succeeds and port becomes
    // 5001. Any other error, or port 65535 in use, ends the walk with that error.
    for (;;)
    {
        const u32 error = sockets.Bind(socket, static_cast<u16>(candidate));
        if (error == 0)
            break;
        // Port 0 asks for any free port: there is no next one to try.
        if (error != PlatformSocketError_AddressInUse || candidate == 0 || candidate >= 0xFFFF)
            return error;
        ++candidate;
    }
    u16 bound = static_cast<u16>(candidate);
    // Reading the bound port back matters for port 0, where the system chose the port; if the
    // platform answers Invalid, the candidate that bound is used instead.
    const u32 error = sockets.GetBoundPort(socket, bound);
    if (error != 0 && error != PlatformSocketError_Invalid)
        return error;
    port = error == 0 ? bound : static_cast<u16>(candidate);
    return 0;
}
