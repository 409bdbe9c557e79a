// CNetHttpClient: one connection to one HTTP server and the GET requests in
// progress on it, driven by a per-frame poll (the update scheme) over the
// platform's HTTP layer. Every request ends exactly once, through its
// completion: done (status 3) or failed (status 4, the message in its Text
// and in LastError). Credentials go only to the HTTP layer; no path, query or
// password is ever logged.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "net/NetHttpResult.h"

class CMwCmdFastCall;

class CNetHttpClient : public CMwNod
{
    MW_DECLARE_CLASS(CNetHttpClient, 0x12012000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr s32 DefaultPort = 80;
    static constexpr u32 WaitStepMs = 200;
    static constexpr u32 DefaultTimeoutMs = 30000;

    // The failure texts; the number follows them.
    static constexpr const char* TextOpenFailed = "Failed in call to InternetOpen, Error: ";
    static constexpr const char* TextConnectFailed = "Failed in call to InternetConnect, Error:%d";
    static constexpr const char* TextRequestFailed = "Failed in call to HttpOpenRequest, Error: ";
    static constexpr const char* TextAsyncFailed = "Failed in async operation, Error: ";
    static constexpr const char* TextSendFailed = "Failed in call to HttpSendRequest, Error: ";
    static constexpr const char* TextQueryFailed =
        "Failed in call to HttpQueryInfo for HTTP query status code, Error: ";
    static constexpr const char* TextProxyError = "Proxy Error: ";
    static constexpr const char* TextUnknownError = "Request unknown Error: ";
    static constexpr const char* TextReadFailed = "Failed in call to InternetReadFile, Error: ";

    CNetHttpClient();
    ~CNetHttpClient() override;

    void SetCredentials(bool use, const char* user, const char* password);
    // Stores the server and the port (-1: 80). 1, or 0 with LastError set
    // when there is no server to connect to.
    u32 Open(const char* server, s32 port);
    // Finishes every request (first to last), then disconnects.
    void Close();
    // A new request in the list (the list holds it), or null with LastError.
    CNetHttpResult* Get(const char* path);
    u32 GetPendingCount() const { return m_Requests.GetCount(); }
    // Polls until no request is left or the time-out passed on the live
    // clock, sleeping 200 ms between polls.
    void WaitAll(u32 timeoutMs);
    // The per-frame step: moves every request on, in list order.
    void Poll();

    const CFastBuffer<CMwNodRef<CNetHttpResult>>& GetRequests() const { return m_Requests; }

    CFastString m_Server;
    u32 m_Port = DefaultPort;
    CFastString m_HttpUserName;
    CFastString m_HttpPassword;
    CFastString m_LastError;
    u32 m_IsConnected = 0;
    u32 m_UseCredentials = 0;
    u32 m_TimeoutMs = DefaultTimeoutMs; // a transfer's whole time

private:
    void Step(CNetHttpResult* result);
    void Fail(CNetHttpResult* result, const char* text, u32 number);
    void FinishRequest(CNetHttpResult* result);

    CFastBuffer<CMwNodRef<CNetHttpResult>> m_Requests; // in issue order, each counted
    CMwNodRef<CMwCmdFastCall> m_PollCmd;
};
