/*
 * Runs HTTP GET requests on one server over the platform HTTP layer. Open stores the server and
 * port. Get starts a transfer and adds its result to m_Requests. A poll command installed in the
 * update scheme calls Poll every frame. Poll performs the layer's work, then Steps each request:
 * Step appends body bytes, advances the status, and on an end or error goes to FinishRequest or
 * Fail. FinishRequest removes the request and then runs its completion. The member table exposes
 * the fields to reflection, with Password write-only and LastError, Connected and Requests
 * read-only.
 */
#include "net/NetHttpClient.h"

#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "platform/Clock.h"
#include "platform/Http.h"

#include <algorithm>
#include <cstdio>
#include <string>

MW_REGISTER_CLASS(CNetHttpClient, CMwNod)

static_assert(sizeof(CMwNodRef<CNetHttpResult>) == sizeof(CMwNod*),
              "Requests is reflected as a buffer of nodes");

namespace
{
// Readable and writable, used by the members a tool may both see and set.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;

// The request's place in the list; -1 when it is not there.
s32 Find(const CFastBuffer<CMwNodRef<CNetHttpResult>>& list, const CNetHttpResult* result)
{
    for (u32 i = 0; i < list.GetCount(); ++i)
        if (list[i].Get() == result)
            return static_cast<s32>(i);
    return -1;
}
} // namespace

// The reflected members, with ids from ClassId to ClassId + 6 in table order.
struct CNetHttpClient::SMwMembers
{
    using C = CNetHttpClient;
    static inline CMwMemberInfo Server =
        MwMemberValue(EMwType_String, ClassId, "Server", MW_FIELD(C, m_Server), "Server", Plain);
    static inline CMwMemberInfo Port =
        MwMemberValue(EMwType_Natural, ClassId + 1, "Port", MW_FIELD(C, m_Port), "Port", Plain);
    static inline CMwMemberInfo UserName = MwMemberValue(EMwType_String, ClassId + 2, "UserName",
                                                         MW_FIELD(C, m_HttpUserName), "UserName", Plain);
    static inline CMwMemberInfo Password = MwMemberValue(
        EMwType_String, ClassId + 3, "Password", MW_FIELD(C, m_HttpPassword), "Password", MwAccess_Write);
    static inline CMwMemberInfo LastError = MwMemberValue(
        EMwType_String, ClassId + 4, "LastError", MW_FIELD(C, m_LastError), "LastError", MwAccess_Read);
    static inline CMwMemberInfo Connected = MwMemberValue(
        EMwType_Bool, ClassId + 5, "Connected", MW_FIELD(C, m_IsConnected), "Connected", MwAccess_Read);
    static inline CMwMemberInfoContainer Requests =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), ClassId + 6, "Requests",
                          MW_FIELD(C, m_Requests), "Requests", MwAccess_Read, MwToolFlags_Default,
                          MwAccess_Read, "Request", &CNetHttpResult::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Server,    &Port,      &UserName, &Password,
                                                  &LastError, &Connected, &Requests};
};
MW_REGISTER_MEMBERS(CNetHttpClient, CNetHttpClient::SMwMembers::Table)

CNetHttpClient::CNetHttpClient()
{
    // Installing the poll command makes Poll run each update without the owner calling it.
    m_PollCmd = new CMwCmdFastCall(this, &CNetHttpClient::Poll);
    m_PollCmd->SetScheme(EMwScheme_Update);
    m_PollCmd->Install();
}

CNetHttpClient::~CNetHttpClient()
{
    // Close runs every pending completion before the poll command is uninstalled.
    Close();
    if (m_PollCmd)
    {
        m_PollCmd->Uninstall();
        m_PollCmd.Reset();
    }
}

void CNetHttpClient::SetCredentials(bool use, const char* user, const char* password)
{
    m_UseCredentials = use ? 1 : 0;
    m_HttpUserName = user != nullptr ? user : "";
    m_HttpPassword = password != nullptr ? password : "";
}

u32 CNetHttpClient::Open(const char* server, s32 port)
{
    m_Server = server != nullptr ? server : "";
    // The port is stored even when it is rejected. Example: Open("host", 0) stores 0 and returns
    // 0; port -1 stores 80.
    m_Port = static_cast<u32>(port == -1 ? DefaultPort : port);
    // Accepted only with a non-empty server and a port of -1 or 1..65535.
    if (m_Server.GetLength() == 0 || port < -1 || port == 0 || port > 65535)
    {
        char text[96];
        // The format's %d receives 3, so LastError ends in "Error:3".
        std::snprintf(text, sizeof(text), TextConnectFailed, 3); // a URL that cannot be made
        m_LastError = text;
        m_IsConnected = 0;
        return 0;
    }
    m_IsConnected = 1;
    return 1;
}

void CNetHttpClient::Close()
{
    // Index 0 is always taken because FinishRequest removes the entry. Requests that completions
    // add during Close are finished by the same loop.
    while (m_Requests.GetCount() != 0)
        FinishRequest(m_Requests[0].Get());
    m_IsConnected = 0;
}

CNetHttpResult* CNetHttpClient::Get(const char* path)
{
    // A local reference holds the result, so on the null return it is released with the reference.
    CMwNodRef<CNetHttpResult> result = new CNetHttpResult(m_Server.GetText(), path);
    result->m_Client = this;
    // 3 is reported when the client is not connected, the same number Open's failure message
    // carries.
    u32 error = 3;
    if (m_IsConnected != 0)
    {
        SPlatformHttpRequest request;
        request.m_Host = m_Server.GetText();
        request.m_Port = static_cast<s32>(m_Port);
        request.m_Path = path != nullptr ? path : "";
        request.m_UseCredentials = m_UseCredentials != 0;
        if (request.m_UseCredentials)
        {
            request.m_User = m_HttpUserName.GetText();
            request.m_Password = m_HttpPassword.GetText();
        }
        request.m_TimeoutMs = m_TimeoutMs;
        result->m_Handle = PlatformHttp().Start(request, error);
    }
    if (result->m_Handle == 0)
    {
        // The message is the request-failed text followed by the error number.
        m_LastError = CFastString(TextRequestFailed, std::to_string(error).c_str(), "");
        result->m_Status = CNetHttpResult::Status_Error;
        return nullptr;
    }
    m_Requests.Add(result);
    // The list's reference keeps the returned pointer alive until the request finishes.
    return result.Get();
}

void CNetHttpClient::WaitAll(u32 timeoutMs)
{
    const u32 start = PlatformClock().GetMilliseconds();
    for (;;)
    {
        // Polling comes before the time check, so WaitAll(0) still polls once.
        Poll();
        if (m_Requests.GetCount() == 0 || PlatformClock().GetMilliseconds() - start >= timeoutMs)
            return;
        // 200 ms is passed as 200,000,000, the unit Sleep takes here; the cast makes the product
        // 64-bit.
        PlatformClock().Sleep(static_cast<std::int64_t>(WaitStepMs) * 1000000);
    }
}

void CNetHttpClient::Poll()
{
    // With nothing pending, the HTTP layer is not run at all.
    if (m_Requests.GetCount() == 0)
        return;
    PlatformHttp().Perform();
    // A completion may issue new requests: those wait for the next poll.
    const CFastBuffer<CMwNodRef<CNetHttpResult>> current = m_Requests;
    for (const CMwNodRef<CNetHttpResult>& result : current)
        if (Find(m_Requests, result.Get()) >= 0)
            Step(result.Get());
}

void CNetHttpClient::Step(CNetHttpResult* result)
{
    std::string body;
    // The returned progress comes with the body bytes received since the last Take.
    const SPlatformHttpProgress progress = PlatformHttp().Take(result->m_Handle, body);
    if (!body.empty())
    {
        // The text is rebuilt by length, so body bytes are kept as they are, zero bytes included.
        std::string text(result->m_Text.GetText(), result->m_Text.GetLength());
        text += body;
        result->m_Text.SetBytes(static_cast<u32>(text.size()), text.data());
    }
    // A request's first step moves it to Request; if the status line has also come, the next test
    // moves it straight on to Downloading.
    if (result->m_Status == CNetHttpResult::Status_Connecting)
        result->m_Status = CNetHttpResult::Status_Request;
    if (result->m_Status == CNetHttpResult::Status_Request && progress.m_StatusReceived)
    {
        result->m_Status = CNetHttpResult::Status_Downloading;
        result->m_HttpCode = progress.m_StatusCode;
        const u32 code = progress.m_StatusCode;
        // 401 and 407 get the proxy text; only 100 and 200 pass. Example: 404 fails with "Request
        // unknown Error: 404".
        if (code == 401 || code == 407)
            return Fail(result, TextProxyError, code);
        if (code != 100 && code != 200)
            return Fail(result, TextUnknownError, code);
    }
    // A transfer that has not ended waits for a later poll.
    if (!progress.m_Ended)
        return;
    // A too-large body is reported with the read-failed text; any other error number gets the
    // async text.
    if (progress.m_Error == PlatformHttpError_BodyTooLarge)
        return Fail(result, TextReadFailed, progress.m_Error);
    if (progress.m_Error != 0)
        return Fail(result, TextAsyncFailed, progress.m_Error);
    result->m_Status = CNetHttpResult::Status_Done;
    FinishRequest(result);
}

void CNetHttpClient::Fail(CNetHttpResult* result, const char* text, u32 number)
{
    // The error text also replaces whatever body had been gathered in the result's Text.
    m_LastError = CFastString(text, std::to_string(number).c_str(), "");
    result->m_Error = number;
    result->m_Status = CNetHttpResult::Status_Error;
    result->m_Text = m_LastError;
    // Only the failure text and its number are logged, never the path or the credentials.
    LogLine.Clear();
    LogLine << "CNetHttpClient: " << m_LastError.GetText() << "\r\n";
    LogFlush();
    FinishRequest(result);
}

void CNetHttpClient::FinishRequest(CNetHttpResult* result)
{
    // A request no longer in the list is ignored, so a second finish can never run the completion
    // again.
    const s32 found = Find(m_Requests, result);
    if (found < 0)
        return;
    // This reference keeps the result alive after RemoveAt drops the list's reference, including
    // through the completion.
    CMwNodRef<CNetHttpResult> held = m_Requests[static_cast<u32>(found)]; // kept through the completion
    m_Requests.RemoveAt(static_cast<u32>(found));
    // The transfer is released and the request is already out of the list before the completion
    // runs, so the completion sees the pending count without it.
    PlatformHttp().Finish(held->m_Handle);
    held->m_Handle = 0;
    held->m_Completion(held.Get());
}
