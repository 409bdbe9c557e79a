// CNetClient: the joining side of a network session. It finds servers (a
// session query, state pings over the stream), joins one through the
// handshake (CNetFormConnectionAdmin, see NetServer.h), keeps its game clock
// in step with the server's through the stamps of timed forms, sends forms
// and receives them over the stream and as datagrams. Only subclasses are
// made (the game's guest); they override the seven operations.
//
// Main connection, client side: 2 connecting -> 4 connected: code 0 sent ->
// 8 -> code 1 accepted -> 16: a datagram probe (code 2) every 500 ms for at
// most 3000 ms, until code 3 answers (datagrams work) or the time runs out
// (they do not); code 4 -> 32 (OnConnected): a ping every 100 ms for 500 ms
// while a clock flag is set -> 64 (OnSynchronized).
//
// Against peers: stamps whose speed is not finite or not in (0, 64] leave the
// clock alone; a session answer counts only when it echoes a query sent in
// the last 10 s; each tick reads at most 256 datagrams, dropping bad ones and
// reading on; a connect the system refuses at once ends as a failed connect.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "net/NetClientInfo.h"
#include "net/NetConfig.h"
#include "net/NetConnection.h"
#include "net/NetServerInfo.h"
#include "net/NetUDP.h"

#include <memory>
#include <vector>

class CClassicArchive;
class CClassicBufferMemory;
class CMwCmdFastCall;
class CNetFormTimed;

class CNetClient : public CMwNod
{
    MW_DECLARE_CLASS(CNetClient, 0x1200D000)
public:
    static constexpr u32 ProbeIntervalMs = 500;
    static constexpr u32 ProbeLimitMs = 3000;
    static constexpr u32 SyncIntervalMs = 100;
    static constexpr u32 SyncLimitMs = 500;
    static constexpr u32 QueryLifeMs = 10000;
    static constexpr u32 MaxQueries = 32;
    static constexpr u32 MaxDatagramsPerTick = 256;
    static constexpr u32 MaxFormsPerTick = 256;
    static constexpr f32 MaxPeerSpeed = 64.0f;

    CNetClient();
    CNetClient(const char* appName, const char* appVersion);
    ~CNetClient() override;

    // ---- Operations added to CMwNod's, in table order ----
    // A server answered a session query (the info belongs to the answer: copy what is kept).
    virtual void OnServerFound(CNetServerInfo* info, u32 roundTripMs);
    // A state ping ended: round trip or 0xFFFFFFFF, an archive on the state or null.
    virtual void OnServerPing(CNetServerInfo* info, u32 roundTripMs, CClassicArchive* state);
    // A form from the server (default: pings answered, admin codes 1, 3 and 4).
    virtual void OnFormReceived(CNetNod* form);
    virtual void OnConnected();
    virtual void OnSynchronized();
    virtual void OnDisconnected();
    virtual void OnConnectFailed(const char* reason);

    bool Start(const CNetConfig& config);
    // One session query (no address: to the broadcast target and to 127.0.0.1).
    void QuerySessions(const CNetAddress* address = nullptr);
    bool Connect(const CNetServerInfo& server);
    // Closes the main connection with reporting.
    void Disconnect();
    // The info must stay alive until OnServerPing reports it.
    void PingServer(CNetServerInfo* info);
    void CancelPing(CNetServerInfo* info);
    // 1 when the form was queued or sent, else 0 (a failure closes the connection).
    u32 SendForm(CNetNod& form);
    // A tick first when no clock flag is set, then the queued forms in arrival order.
    void Poll();
    void Tick();

    bool IsConnected() const;
    bool IsSynchronized() const;
    bool IsSending() const;
    bool HasPendingData() const;

    u32 GetPingCount() const { return static_cast<u32>(m_Pings.size()); }
    u32 GetQueuedFormCount() const { return static_cast<u32>(m_Received.size()); }
    CNetConnection* GetConnection() const { return m_Connection.Get(); }
    CNetServerInfo* GetServer() const { return m_Server.Get(); }
    f32 GetClockGain() const { return m_Gain; }

    const CNetConfig& GetConfig() const { return m_Config; }
    void SetConfig(const CNetConfig& config) { m_Config = config; }
    CNetUDP& GetUdp() { return m_Udp; }
    CNetClientInfo& GetClientInfo() { return m_ClientInfo; }

protected:
    // Moves the game clock toward the server's from a received timed form.
    void SyncClock(const CNetFormTimed& form);

private:
    struct SPing
    {
        CNetServerInfo* m_Info = nullptr; // the caller's
        CMwNodRef<CNetConnection> m_Connection;
    };

    // Opens the stream and starts the connect (status 0, 1 or 2 only).
    // Throws CNetSystemError when the system refuses the connect at once.
    bool OpenAndConnect(CNetConnection& connection, const CNetServerInfo& server);
    void CloseMain(bool report);
    // True when the ping is finished or failed.
    bool TickPing(SPing& ping);
    void TickMain();
    void TickMainStatus();
    void TickDatagrams();
    void HandleUnknownDatagram(CClassicBufferMemory& stream, const CNetAddress& source);
    void JoinWithDatagrams();
    void SendAdmin(u32 code);
    bool IsRecentQuery(u32 time);
    void RemoveTickCommand();

    CNetClientInfo m_ClientInfo;
    CNetConfig m_Config;
    CNetUDP m_Udp;
    CMwNodRef<CNetServerInfo> m_Server;
    CMwNodRef<CNetConnection> m_Connection;
    f32 m_Gain = 1.0f;
    u32 m_Deadline = 0;
    u32 m_NextSend = 0;
    CMwNodRef<CMwCmdFastCall> m_TickCmd;
    std::vector<std::unique_ptr<SPing>> m_Pings;
    std::vector<CMwNodRef<CNetNod>> m_Received;
    std::vector<u32> m_QueryTimes; // frame-timer ms of the queries sent lately
    bool m_Started = false;
};
