/*
 * Talks to the master server over the HTTP client through three GET queries: identification,
 * keep-alive and listing. Connect sends the identification. On success, its reply installs the
 * per-frame AliveStep command, which calls SendAlive every 5/4 of the server's refresh period.
 * Refresh fetches the host list; OnListReply decodes each field into a host made by NewHost and
 * keeps the available ones. Every reply is stripped of its HTML wrappers and split at ";". The
 * period fields pass through TakePeriod, and the flags m_IsConnected and m_AliveInFlight control
 * which calls send anything. OnConnectResult and OnHostListUpdated are the hooks that report
 * results.
 */
#include "net/NetMasterServer.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "net/NetRadix63.h"
#include "platform/Clock.h"

#include <cstdlib>
#include <cstring>
#include <vector>

MW_REGISTER_CLASS(CNetMasterServer, CMwNod)

static_assert(sizeof(CMwNodRef<CNetMasterHost>) == sizeof(CMwNod*),
              "Hosts is reflected as a buffer of nodes");

namespace
{
// Members with read and write access through reflection. The password members use write access
// only, so they cannot be read back.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
constexpr const char* WrapperHead = "<html><head></head><body>";
constexpr const char* WrapperTail = "</body></html>";

void RemoveAll(std::string& text, const char* part)
{
    const size_t length = std::strlen(part);
    // The search restarts at the erase point, so text that follows a removed wrapper is checked
    // too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, length);
}

// A field as an integer (atoi: 0 when it is not a number).
s32 ToInteger(const std::string& field)
{
    // Anything that is not a number, including an empty field, gives 0, so an unreadable error
    // field reads as no error.
    return static_cast<s32>(std::strtol(field.c_str(), nullptr, 10));
}

bool IsNumber(const std::string& field)
{
    // At most 9 digits keeps the value within 999,999,999, which a u32 holds.
    if (field.empty() || field.size() > 9)
        return false;
    for (char c : field)
        if (c < '0' || c > '9')
            return false;
    return true;
}

u32 Now()
{
    return PlatformClock().GetMilliseconds();
}
} // namespace

std::string NetMasterStripWrappers(const char* text)
{
    // A null reply text is treated as empty.
    std::string stripped = text != nullptr ? text : "";
    RemoveAll(stripped, WrapperHead);
    RemoveAll(stripped, WrapperTail);
    return stripped;
}

std::string NetMasterField(const std::string& text, u32 n)
{
    size_t start = 0;
    for (u32 i = 1; i < n; ++i)
    {
        const size_t next = text.find(';', start);
        if (next == std::string::npos)
            return std::string();
        start = next + 1;
    }
    const size_t end = text.find(';', start);
    // With no ";" after the start, the rest of the text is the field.
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void NetMasterCleanName(CFastString& name)
{
    std::string clean;
    // Drops every other character rather than replacing it, and stops at 45 kept characters. For
    // example, "a b-c" becomes "abc".
    for (u32 i = 0; i < name.GetLength() && clean.size() < CNetMasterServer::NameLimit; ++i)
    {
        const char c = name.GetText()[i];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
            clean.push_back(c);
    }
    name.SetBytes(static_cast<u32>(clean.size()), clean.data());
}

std::string NetUrlEncode(const char* text, u32 length)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (u32 i = 0; i < length; ++i)
    {
        const u8 c = static_cast<u8>(text[i]);
        // These are the unreserved characters of RFC 3986. Each other byte becomes "%" and two
        // upper-case hex digits; for example, a space becomes "%20".
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
            c == '_' || c == '.' || c == '~')
            encoded.push_back(static_cast<char>(c));
        else
        {
            encoded.push_back('%');
            encoded.push_back(Hex[c >> 4]);
            encoded.push_back(Hex[c & 0xF]);
        }
    }
    return encoded;
}

namespace
{
std::string Encoded(const CFastString& text)
{
    return NetUrlEncode(text.GetText(), text.GetLength());
}
} // namespace

// The member ids run from ClassId to ClassId + 18 in table order. Reflection finds each field and
// action through this table.
struct CNetMasterServer::SMwMembers
{
    using C = CNetMasterServer;
    static constexpr u32 Read = MwAccess_Read;
    static inline CMwMemberInfo ServerAddr =
        MwMemberValue(EMwType_String, ClassId, "ServerAddr", MW_FIELD(C, m_ServerAddr), "ServerAddr", Plain);
    static inline CMwMemberInfo ServerPort = MwMemberValue(EMwType_Natural, ClassId + 1, "ServerPort",
                                                           MW_FIELD(C, m_ServerPort), "ServerPort", Plain);
    static inline CMwMemberInfo ProxyLogin = MwMemberValue(EMwType_String, ClassId + 2, "ProxyLogin",
                                                           MW_FIELD(C, m_ProxyLogin), "ProxyLogin", Plain);
    static inline CMwMemberInfo ProxyPass = MwMemberValue(
        EMwType_String, ClassId + 3, "ProxyPass", MW_FIELD(C, m_ProxyPass), "ProxyPass", MwAccess_Write);
    static inline CMwMemberInfo UseProxy =
        MwMemberValue(EMwType_Bool, ClassId + 4, "UseProxy", MW_FIELD(C, m_UseProxy), "UseProxy", Plain);
    static inline CMwMemberInfo Login =
        MwMemberValue(EMwType_String, ClassId + 5, "Login", MW_FIELD(C, m_Login), "Login", Plain);
    static inline CMwMemberInfo Pass =
        MwMemberValue(EMwType_String, ClassId + 6, "Pass", MW_FIELD(C, m_Pass), "Pass", MwAccess_Write);
    static inline CMwMemberInfoAction Connect =
        MwMemberAction(ClassId + 7, "Connect", MW_ACTION(C, Connect), "Connect", MwAccess_Write);
    static inline CMwMemberInfo IsTryingToConnect =
        MwMemberValue(EMwType_Bool, ClassId + 8, "IsTryingToConnect", MW_FIELD(C, m_IsTryingToConnect),
                      "IsTryingToConnect", Read);
    static inline CMwMemberInfo IsConnected = MwMemberValue(EMwType_Bool, ClassId + 9, "IsConnected",
                                                            MW_FIELD(C, m_IsConnected), "IsConnected", Read);
    static inline CMwMemberInfo ReturnedError = MwMemberValue(
        EMwType_Natural, ClassId + 10, "ReturnedError", MW_FIELD(C, m_ReturnedError), "ReturnedError", Read);
    static inline CMwMemberInfo ReturnedIP = MwMemberValue(EMwType_String, ClassId + 11, "ReturnedIP",
                                                           MW_FIELD(C, m_ReturnedIP), "ReturnedIP", Read);
    static inline CMwMemberInfo RefreshPeriod = MwMemberValue(
        EMwType_Natural, ClassId + 12, "RefreshPeriod", MW_FIELD(C, m_RefreshPeriod), "RefreshPeriod", Read);
    // Hosts is reflected as a read-only fast buffer of CNetMasterHost nodes. The static_assert
    // above keeps each element pointer-sized, as that form requires.
    static inline CMwMemberInfoContainer Hosts = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), ClassId + 13, "Hosts", MW_FIELD(C, m_Hosts),
        "Hosts", Read, MwToolFlags_Default, Read, "Host", &CNetMasterHost::s_MwClassInfo);
    static inline CMwMemberInfoAction SendAlive =
        MwMemberAction(ClassId + 14, "SendAlive", MW_ACTION(C, SendAlive), "SendAlive", MwAccess_Write);
    static inline CMwMemberInfoAction Refresh =
        MwMemberAction(ClassId + 15, "Refresh", MW_ACTION(C, Refresh), "Refresh", MwAccess_Write);
    static inline CMwMemberInfoClass HttpClient =
        MwMemberClass(ClassId + 16, "HttpClient", MW_FIELD(C, m_HttpClient), "HttpClient", Read,
                      MwToolFlags_Default, &CNetHttpClient::s_MwClassInfo);
    static inline CMwMemberInfo GroupName = MwMemberValue(
        EMwType_String, ClassId + 17, "GroupName", MW_FIELD(C, m_PrivateGroupName), "GroupName", Plain);
    static inline CMwMemberInfo GroupPass =
        MwMemberValue(EMwType_String, ClassId + 18, "GroupPass", MW_FIELD(C, m_PrivateGroupPass), "GroupPass",
                      MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {
        &ServerAddr, &ServerPort,        &ProxyLogin,  &ProxyPass,     &UseProxy,   &Login,         &Pass,
        &Connect,    &IsTryingToConnect, &IsConnected, &ReturnedError, &ReturnedIP, &RefreshPeriod, &Hosts,
        &SendAlive,  &Refresh,           &HttpClient,  &GroupName,     &GroupPass};
};
MW_REGISTER_MEMBERS(CNetMasterServer, CNetMasterServer::SMwMembers::Table)

CNetMasterServer::CNetMasterServer() : m_HttpClient(new CNetHttpClient), m_OwnHost(new CNetMasterHost)
{
    // The command is only created here. OnIdentReply installs it after a successful
    // identification, and from then on it runs on each update.
    m_AliveCmd = new CMwCmdFastCall(this, &CNetMasterServer::AliveStep);
    m_AliveCmd->SetScheme(EMwScheme_Update);
}

CNetMasterServer::~CNetMasterServer()
{
    if (m_AliveCmd)
    {
        // Uninstalling first stops AliveStep from starting a new keep-alive while the object is
        // torn down.
        m_AliveCmd->Uninstall();
        m_AliveCmd.Reset();
    }
    // The last requests end without calling back into a dying object.
    m_HttpClient->WaitAll(0);
    for (const CMwNodRef<CNetHttpResult>& result : m_HttpClient->GetRequests())
        result->m_Completion = SNetHttpCompletion();
    m_HttpClient->Close();
}

void CNetMasterServer::Connect()
{
    // A non-zero m_UseProxy turns the proxy on.
    m_HttpClient->SetCredentials(m_UseProxy != 0, m_ProxyLogin.GetText(), m_ProxyPass.GetText());
    m_HttpClient->Open(m_ServerAddr.GetText(), static_cast<s32>(m_ServerPort));
    // Both flags are reset before the query. m_IsTryingToConnect stays 1 until the reply or a
    // failed Get.
    m_IsConnected = 0;
    m_IsTryingToConnect = 1;
    // The login and password are cleaned in place before use, so the query, the own host's name
    // and later reads all see the cleaned text.
    NetMasterCleanName(m_Login);
    NetMasterCleanName(m_Pass);
    if (m_OwnHost)
        m_OwnHost->SetHostName(m_Login.GetText());
    std::string path = "/online_game/ident.asp?data2=" + Encoded(m_Login) + "&data3=" + Encoded(m_Pass);
    // The group arguments are added only when the group name has more than two characters at this
    // point.
    if (m_PrivateGroupName.GetLength() > 2)
    {
        NetMasterCleanName(m_PrivateGroupName);
        NetMasterCleanName(m_PrivateGroupPass);
        path += "&data4=" + Encoded(m_PrivateGroupName) + "&data5=" + Encoded(m_PrivateGroupPass);
    }
    CNetHttpResult* result = m_HttpClient->Get(path.c_str());
    if (result == nullptr)
    {
        // Get gave no request, so there will be no reply. The hook is called at once with empty
        // text and the error is left as it was.
        m_IsTryingToConnect = 0;
        OnConnectResult(CFastString(""));
        return;
    }
    // The reply arrives later through OnIdentReply.
    result->SetCompletion(this, &CNetMasterServer::OnIdentReply);
}

void CNetMasterServer::OnIdentReply(CNetHttpResult* result)
{
    LogLine.Clear();
    LogLine << "ConnectCallback: Status = " << result->m_Status << ", httperror = " << result->m_Error
            << "\r\n";
    // Only the reply is logged, never the query with the password.
    LogLine << "ConnectCallback: Text = " << result->m_Text.GetText() << "\r\n";
    LogFlush();
    if (result->m_Status == CNetHttpResult::Status_Done)
    {
        const std::string text = NetMasterStripWrappers(result->m_Text.GetText());
        const std::string first = NetMasterField(text, 1);
        // A first field of exactly "0" is success; the second field gives the period and the
        // fourth gives this machine's address as the server sees it.
        if (first == "0")
        {
            m_IsConnected = 1;
            TakePeriod(NetMasterField(text, 2));
            const std::string address = NetMasterField(text, 4);
            m_ReturnedIP.SetBytes(static_cast<u32>(address.size()), address.data());
            m_AliveCmd->Install();
            // With the next keep-alive due now, the first AliveStep after identification sends one
            // at once.
            m_NextAliveTime = Now();
        }
        // The error is the first field as a number. Text that is not a number counts as 0.
        m_ReturnedError = static_cast<u32>(ToInteger(first));
        const std::string protocol = NetMasterField(text, 5);
        // A non-empty fifth field that differs from the expected protocol turns a success code
        // into error 1. An empty expected protocol or an empty field skips the check.
        if (m_ReturnedError == 0 && m_ExpectedProtocol.GetLength() != 0 && !protocol.empty() &&
            protocol != m_ExpectedProtocol.GetText())
            m_ReturnedError = 1;
    }
    else
        m_ReturnedError = result->m_Error;
    // m_IsTryingToConnect is cleared on every reply, and the hook gets the raw, unstripped reply
    // text.
    m_IsTryingToConnect = 0;
    OnConnectResult(result->m_Text);
}

void CNetMasterServer::TakePeriod(const std::string& field)
{
    if (!IsNumber(field))
        return;
    const u32 seconds = static_cast<u32>(std::strtoul(field.c_str(), nullptr, 10));
    if (seconds == 0)
        return;
    // The seconds are compared before they are multiplied, so large values cannot overflow. For
    // example, "5" gives 5000 and is raised to 10000, "45" gives 45000, and "700" gives 600000.
    u32 period = seconds >= MaxRefreshPeriod / 1000 ? MaxRefreshPeriod : seconds * 1000;
    if (period < MinRefreshPeriod)
        period = MinRefreshPeriod;
    m_RefreshPeriod = period;
}

void CNetMasterServer::AliveStep()
{
    if (m_IsConnected == 0)
        return;
    const u32 now = Now();
    // The signed difference lets the millisecond clock wrap. For example, a due time of 0xFFFFFF00
    // and a now of 0x10 give +0x110, so the keep-alive is due.
    if (static_cast<s32>(now - m_NextAliveTime) < 0)
        return;
    // The next keep-alive comes at 5/4 of the period. The default 30000 gives 37500 ms, and the
    // largest, 600000, gives 750000, which a u32 holds.
    m_NextAliveTime = now + m_RefreshPeriod * 5 / 4;
    SendAlive();
}

void CNetMasterServer::SendAlive()
{
    // Only one keep-alive is out at a time. One sent by hand while another is waiting does
    // nothing.
    if (m_IsConnected == 0 || !m_OwnHost || m_AliveInFlight)
        return;
    // The advert is made only when Update has emptied it, then reused for every later keep-alive.
    if (m_OwnHost->m_Advert.GetLength() == 0)
    {
        bool shortened = false;
        // A name cut to fit 64 bytes is only logged; the advert is sent anyway.
        m_OwnHost->m_Advert = m_OwnHost->MakeAdvert(AdvertBytes, shortened);
        if (shortened)
        {
            LogLine.Clear();
            LogLine << "CNetMasterServer: the advert's names were shortened to fit " << AdvertBytes
                    << " bytes.\r\n";
            LogFlush();
        }
    }
    // The radix-63 advert is URL-encoded again for the query.
    const std::string path = "/online_game/live.asp?data2=" + Encoded(m_OwnHost->m_Advert);
    CNetHttpResult* result = m_HttpClient->Get(path.c_str());
    // When Get fails, m_AliveInFlight stays false and AliveStep tries again when the next
    // keep-alive is due.
    if (result == nullptr)
        return;
    m_AliveInFlight = true;
    result->SetCompletion(this, &CNetMasterServer::OnAliveReply);
}

void CNetMasterServer::OnAliveReply(CNetHttpResult* result)
{
    // Cleared first, so any reply, good or bad, allows the next keep-alive.
    m_AliveInFlight = false;
    if (result->m_Status == CNetHttpResult::Status_Done)
    {
        const std::string text = NetMasterStripWrappers(result->m_Text.GetText());
        m_ReturnedError = static_cast<u32>(ToInteger(NetMasterField(text, 1)));
        // Any non-zero code, or a failed request, marks this machine disconnected. AliveStep stays
        // installed but sends nothing until Connect succeeds again.
        if (m_ReturnedError != 0)
            m_IsConnected = 0;
        else
        {
            m_IsConnected = 1;
            TakePeriod(NetMasterField(text, 2));
        }
    }
    else
    {
        m_ReturnedError = result->m_Error;
        m_IsConnected = 0;
    }
    if (m_IsConnected == 0)
        LogDisconnected();
}

void CNetMasterServer::LogDisconnected()
{
    LogLine.Clear();
    LogLine << "CNetMasterServer: Disconnected from server! err=" << m_ReturnedError << "\r\n";
    LogFlush();
}

void CNetMasterServer::Refresh()
{
    if (m_IsConnected == 0)
        return;
    const u32 now = Now();
    // A call within a quarter period of the last listing reuses the current list. For example,
    // with a 30000 ms period, a call 5 s later only calls the hook.
    if (m_HasListed && now - m_LastListTime < m_RefreshPeriod / 4)
    {
        OnHostListUpdated();
        return;
    }
    m_LastListTime = now;
    m_HasListed = true;
    // The old list is emptied before the request, so it stays empty until OnListReply fills it.
    m_Hosts.Clear();
    CNetHttpResult* result = m_HttpClient->Get("/online_game/publi.asp");
    if (result == nullptr)
    {
        // No request was made, so the hook reports the now-empty list at once.
        OnHostListUpdated();
        return;
    }
    result->SetCompletion(this, &CNetMasterServer::OnListReply);
}

void CNetMasterServer::OnListReply(CNetHttpResult* result)
{
    if (result->m_Status == CNetHttpResult::Status_Done)
    {
        const std::string text = NetMasterStripWrappers(result->m_Text.GetText());
        std::vector<u8> bytes;
        // Reads at most 256 fields, and the first empty field ends the list, even when later
        // fields follow.
        for (u32 n = 1; n <= MaxListedHosts; ++n)
        {
            const std::string field = NetMasterField(text, n);
            if (field.empty())
                break;
            // Fields of 128 characters or more, and fields that do not decode within the 64-byte
            // limit, are skipped without ending the list.
            if (field.size() > MaxAdvertText ||
                !NetRadix63Decode(field.data(), static_cast<u32>(field.size()), bytes, AdvertBytes))
                continue;
            // A short advert is padded with zeros to 64 bytes so the host's archive always reads a
            // full record.
            u8 advert[AdvertBytes] = {};
            if (!bytes.empty())
                std::memcpy(advert, bytes.data(), bytes.size());
            CClassicBufferMemory stream;
            stream.Write(advert, AdvertBytes);
            stream.Rewind();
            // NewHost lets a derived class supply its own kind of host. A null host is skipped.
            CMwNodRef<CNetMasterHost> host = NewHost();
            if (!host)
                continue;
            CClassicArchive ar;
            ar.OpenRead(&stream, false);
            bool read = true;
            try
            {
                // A record that runs past the buffer throws. The host is then dropped, and the
                // list goes on.
                host->Archive(ar);
            }
            catch (const CClassicBufferException&)
            {
                read = false;
            }
            ar.CloseRead();
            // Hosts whose kind byte is 32 or more are read but not listed.
            if (read && host->IsAvailable())
                m_Hosts.Add(host);
        }
    }
    // The hook runs whether or not the request succeeded; on failure the list stays empty.
    OnHostListUpdated();
}

void CNetMasterServer::OnConnectResult(const CFastString&) {}

void CNetMasterServer::OnHostListUpdated() {}

CNetMasterHost* CNetMasterServer::NewHost()
{
    return new CNetMasterHost;
}
