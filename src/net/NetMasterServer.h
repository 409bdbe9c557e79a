// CNetMasterServer: the client of the master server that lists Internet
// games: identification ("/online_game/ident.asp"), keep-alives with this
// machine's advert ("/online_game/live.asp") and the host list
// ("/online_game/publi.asp"), over the HTTP client. Replies are text, maybe
// wrapped in "<html><head></head><body>" and "</body></html>", fields split at
// ";". The server is outside input: periods are kept within 10 s to 10 min,
// at most 256 hosts are read from one list, each decoded into at most 64
// bytes. Passwords go only into the identification query; no query is logged.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "net/NetHttpClient.h"
#include "net/NetMasterHost.h"

#include <string>

class CMwCmdFastCall;

// The reply helpers: the text without its wrappers, and its n-th field
// (from 1) at ";" (empty past the last).
std::string NetMasterStripWrappers(const char* text);
std::string NetMasterField(const std::string& text, u32 n);
// A login or password as the server takes it: digits, letters and "_"
// only, at most 45 characters.
void NetMasterCleanName(CFastString& name);
// Every byte but letters, digits and "-_.~" as "%XX".
std::string NetUrlEncode(const char* text, u32 length);

class CNetMasterServer : public CMwNod
{
    MW_DECLARE_CLASS(CNetMasterServer, 0x12014000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 NameLimit = 45;
    static constexpr u32 DefaultRefreshPeriod = 30000;
    static constexpr u32 MinRefreshPeriod = 10000;
    static constexpr u32 MaxRefreshPeriod = 600000;
    static constexpr u32 MaxListedHosts = 256;
    static constexpr u32 AdvertBytes = 64;
    static constexpr u32 MaxAdvertText = 127; // a list field of 128 characters or more is skipped

    CNetMasterServer();
    ~CNetMasterServer() override;

    // ---- The actions ----
    void Connect();
    void SendAlive();
    void Refresh();

    // ---- Operations added to CMwNod's, in table order ----
    virtual void OnConnectResult(const CFastString& text);
    virtual void OnHostListUpdated();
    virtual CNetMasterHost* NewHost();

    // The keep-alive step (every frame once identified).
    void AliveStep();

    CNetHttpClient* GetHttpClient() const { return m_HttpClient.Get(); }
    CNetMasterHost* GetOwnHost() const { return m_OwnHost.Get(); }
    void SetOwnHost(CNetMasterHost* host) { m_OwnHost = host; }
    bool IsAliveInFlight() const { return m_AliveInFlight; }

    CFastString m_ServerAddr;
    u32 m_ServerPort = 0xFFFFFFFFu; // -1: 80
    CFastString m_ProxyLogin;
    CFastString m_ProxyPass;
    u32 m_UseProxy = 0;
    CFastString m_Login;
    CFastString m_Pass;
    u32 m_IsTryingToConnect = 0;
    u32 m_IsConnected = 0;
    u32 m_ReturnedError = 0;
    CFastString m_ReturnedIP;
    u32 m_RefreshPeriod = DefaultRefreshPeriod;
    CFastBuffer<CMwNodRef<CNetMasterHost>> m_Hosts; // the last list received, each counted
    CMwNodRef<CNetHttpClient> m_HttpClient;
    CFastString m_PrivateGroupName;
    CFastString m_PrivateGroupPass;
    // The protocol text the identification reply's fifth field must match
    // (empty: not checked).
    CFastString m_ExpectedProtocol;

private:
    void OnIdentReply(CNetHttpResult* result);
    void OnAliveReply(CNetHttpResult* result);
    void OnListReply(CNetHttpResult* result);
    // A period field: seconds, kept within the bounds; 0 or not a number
    // leaves the period.
    void TakePeriod(const std::string& field);
    void LogDisconnected();

    CMwNodRef<CNetMasterHost> m_OwnHost;
    u32 m_NextAliveTime = 0;
    u32 m_LastListTime = 0;
    bool m_HasListed = false;
    bool m_AliveInFlight = false;
    CMwNodRef<CMwCmdFastCall> m_AliveCmd;
};
