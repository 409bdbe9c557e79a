/*
 * Runs a network client's session with one server over TCP, with optional UDP datagrams and clock
 * synchronisation. Start sets up the system and sockets, and installs a tick command when a time
 * sync is configured; otherwise Poll calls Tick. Tick advances the server pings, walks the main
 * connection through Connected, RequestSent, Accepted, Joined and Synchronised, and reads
 * datagrams. Non-admin forms are queued in m_Received and handed to OnFormReceived in the next
 * Poll. m_Deadline, m_NextSend and m_Gain are a single set shared by the probe and sync phases and
 * by SyncClock; OpenAndConnect resets them.
 */
#include "net/NetClient.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "net/NetDiscovery.h"
#include "net/NetFormConnectionAdmin.h"
#include "net/NetFormEnumSessions.h"
#include "net/NetFormModelerPlugin.h"
#include "net/NetFormNodsContainer.h"
#include "net/NetFormPing.h"
#include "net/NetFormTimed.h"
#include "net/NetSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

MW_REGISTER_ABSTRACT(CNetClient, CMwNod)

namespace
{
// This value goes to OnServerPing as the round trip of a ping that failed; printed as s32 it shows
// -1.
constexpr u32 NoRoundTrip = 0xFFFFFFFFu;
// TCP port retries after error code 1 stop at this port.
constexpr u32 HighestPort = 0xFFFF;

// The clock speed the process ran at when the clock was first slewed.
bool s_HasReferenceSpeed = false;
// It is shared by every client in the process and set once, on the first SyncClock that gets past
// its checks.
f32 s_ReferenceSpeed = 1.0f;

bool IsTimeReached(u32 now, u32 time)
{
    // The difference is taken as signed, so wrap-around is handled. For example, now 5 and time
    // 0xFFFFFFF0 give 21, which counts as reached. This holds for gaps under 2^31 ms.
    return static_cast<s32>(now - time) >= 0;
}

// A deadline is never 0 (0 means none).
u32 Deadline(u32 now, u32 ms)
{
    // For example, now 0xFFFFFFFF plus 1 ms wraps to 0 and becomes 1, so a real deadline is never
    // mistaken for none.
    const u32 t = now + ms;
    return t != 0 ? t : 1;
}

bool IsStreamStatus(u32 status)
{
    // The range relies on the numeric order of the status values from Connected to Synchronised.
    return status >= CNetConnection::Status_Connected && status <= CNetConnection::Status_Synchronised;
}

bool IsAdmin(const CNetNod* form, u32 code)
{
    if (!form->IsKindOf(CNetFormConnectionAdmin::ClassId))
        return false;
    const auto* admin = static_cast<const CNetFormConnectionAdmin*>(form);
    return admin->m_Version == CNetFormConnectionAdmin::ProtocolVersion && admin->m_Code == code;
}
} // namespace

CNetClient::CNetClient() = default;

CNetClient::CNetClient(const char* appName, const char* appVersion) : m_ClientInfo(appName, appVersion) {}

CNetClient::~CNetClient()
{
    // The qualified call runs this class's own Disconnect, so a connected client reports
    // OnDisconnected while it is being destroyed.
    CNetClient::Disconnect();
    m_Udp.Close();
    m_Pings.clear();
    m_Received.clear();
    m_Connection.Reset();
    m_Server.Reset();
    RemoveTickCommand();
    // m_Started is set only after Startup succeeded, so each Startup is matched by one Cleanup.
    if (m_Started)
        CNetSystem::Cleanup();
}

void CNetClient::RemoveTickCommand()
{
    // Calling this again does nothing, so Start can call it before installing a new command.
    if (!m_TickCmd)
        return;
    m_TickCmd->Uninstall();
    m_TickCmd.Reset();
}

// ---------------------------------------------------------------------------
// Overridable operations

void CNetClient::OnServerFound(CNetServerInfo*, u32) {}

void CNetClient::OnServerPing(CNetServerInfo* info, u32 roundTripMs, CClassicArchive*)
{
    LogLine.Clear();
    LogLine.AppendFormat("NetEngine (client):  server '%s' (IP = %s): ping = %d ms\r\n",
                         info->m_HostName.GetText(), info->m_ResolvedTcpAddress.ToString(true).GetText(),
                         static_cast<s32>(roundTripMs));
    LogFlush();
}

void CNetClient::OnFormReceived(CNetNod* form)
{
    if (form->IsKindOf(CNetFormPing::ClassId))
    {
        // A ping from the server is answered with its reply unless the main connection is closed.
        CMwNodRef<CNetFormPing> reply = static_cast<CNetFormPing*>(form)->MakeReply();
        if (reply && m_Connection && m_Connection->GetStatus() != CNetConnection::State_Closed)
            SendForm(*reply);
        return;
    }
    // Other form kinds, and admin forms arriving with no connection, are ignored here.
    if (!form->IsKindOf(CNetFormConnectionAdmin::ClassId) || !m_Connection)
        return;
    const auto* admin = static_cast<CNetFormConnectionAdmin*>(form);
    if (admin->m_Version != CNetFormConnectionAdmin::ProtocolVersion)
        return;
    const u32 status = m_Connection->GetRawStatus();
    switch (admin->m_Code)
    {
    case CNetFormConnectionAdmin::Code_JoinAnswer:
        // Only the answer to the request sent.
        if (status != CNetConnection::Status_RequestSent)
            return;
        // Passing false keeps CloseMain from adding the generic "unreachable" report, so only the
        // server's reason is reported.
        if (!admin->m_Accepted)
        {
            CloseMain(false);
            OnConnectFailed(admin->m_Reason.GetText());
            return;
        }
        // The server-given id is what probes carry and what probe answers must match.
        m_ClientInfo.m_ClientId = admin->m_ClientId;
        m_Connection->SetStatus(CNetConnection::Status_Accepted);
        return;
    case CNetFormConnectionAdmin::Code_ProbeAnswer:
        // A probe answer arriving over TCP also completes the datagram join.
        if (status == CNetConnection::Status_Accepted && admin->m_ClientId == m_ClientInfo.m_ClientId)
            JoinWithDatagrams();
        return;
    case CNetFormConnectionAdmin::Code_Joined:
        // Clearing the flag makes TickDatagrams treat later datagrams from the server as unknown.
        m_ClientInfo.m_UdpOk = 0;
        return;
    default:
        return;
    }
}

void CNetClient::OnConnected()
{
    LogLine.Clear();
    LogLine.AppendFormat("NetEngine (client):  successfully connected to '%s' (IP = %s), session '%s'\r\n",
                         m_Server->m_HostName.GetText(),
                         m_Server->m_ResolvedTcpAddress.ToString(true).GetText(),
                         m_Server->m_SessionName.GetText());
    LogFlush();
}

void CNetClient::OnSynchronized()
{
    LogLine.Clear();
    LogLine.Append("Synchro done.\r\n");
    LogFlush();
}

void CNetClient::OnDisconnected()
{
    LogLine.Clear();
    LogLine.Append("Server Disconnected\r\n");
    LogFlush();
}

void CNetClient::OnConnectFailed(const char* reason)
{
    LogLine.Clear();
    LogLine.Append("Could not connect. Reason: ");
    LogLine.Append(reason);
    LogLine.Append("\r\n");
    LogFlush();
}

// ---------------------------------------------------------------------------
// Start, queries, connects

bool CNetClient::Start(const CNetConfig& config)
{
    if (!CNetSystem::Startup())
        return false;
    // The flag is set before the later steps can fail, so the destructor still calls Cleanup.
    m_Started = true;
    CNetAddressList addresses;
    if (!CNetSystem::GetLocalAddresses(m_ClientInfo.m_HostName, addresses) || addresses.GetCount() == 0)
        return false;
    // The first local address becomes the client's address; with UDP its port is set to the UDP
    // port.
    m_ClientInfo.m_Address = addresses[0];
    m_Config = config;
    if (m_Config.m_UseUdp)
    {
        u16 port = m_Config.m_ClientUdpPort;
        if (!m_Udp.Open(port))
            return false;
        // The port stored is whatever Open left in the variable.
        m_ClientInfo.m_Address.SetPort(port);
    }
    m_ClientInfo.m_TcpPort = m_Config.m_ClientTcpPort;
    // Without a time sync, no command is installed and Poll has to call Tick itself.
    if (m_Config.m_TimeSyncUdp || m_Config.m_TimeSyncTcp)
    {
        RemoveTickCommand();
        m_TickCmd = new CMwCmdFastCall(this, &CNetClient::Tick);
        m_TickCmd->SetScheme(EMwScheme_Update);
        m_TickCmd->Install();
    }
    return true;
}

void CNetClient::QuerySessions(const CNetAddress* address)
{
    if (!m_Udp.IsOpen())
        return;
    const u32 now = NetFrameTime();
    // Unsigned subtraction keeps this right across clock wrap. Times already present are not added
    // twice, and at MaxQueries the oldest (front) entry makes room.
    std::erase_if(m_QueryTimes, [now](u32 t) { return now - t > QueryLifeMs; });
    if (std::find(m_QueryTimes.begin(), m_QueryTimes.end(), now) == m_QueryTimes.end())
    {
        if (m_QueryTimes.size() >= MaxQueries)
            m_QueryTimes.erase(m_QueryTimes.begin());
        m_QueryTimes.push_back(now);
    }
    NetSendSessionQuery(m_Udp, m_ClientInfo, m_Config.m_ServerUdpPort, address);
}

bool CNetClient::IsRecentQuery(u32 time)
{
    const u32 now = NetFrameTime();
    // An answer counts only if it echoes a kept query time that is still within QueryLifeMs.
    for (u32 t : m_QueryTimes)
        if (t == time && now - t <= QueryLifeMs)
            return true;
    return false;
}

bool CNetClient::OpenAndConnect(CNetConnection& connection, const CNetServerInfo& server)
{
    const u32 status = connection.GetRawStatus();
    // Connecting is allowed so that a retry on the next TCP port can reuse a connection already in
    // progress.
    if (status != CNetConnection::Status_Created && status != CNetConnection::Status_Closed &&
        status != CNetConnection::Status_Connecting)
        return false;
    // Open may change the port, and the new value is kept for the next connection.
    u16 port = static_cast<u16>(m_ClientInfo.m_TcpPort);
    if (!connection.GetTcp().Open(port))
        return false;
    m_ClientInfo.m_TcpPort = port;
    connection.SetStatus(CNetConnection::Status_Connecting);
    // These reset the probe and sync deadlines and the clock-correction gain, for pings as well as
    // for the main connection.
    m_Deadline = 0;
    m_NextSend = 0;
    m_Gain = 1.0f;
    connection.GetTcp().Connect(server.m_ResolvedTcpAddress);
    return true;
}

bool CNetClient::Connect(const CNetServerInfo& server)
{
    // An open connection is closed first, which reports OnDisconnected or a failure.
    if (m_Connection && m_Connection->GetStatus() != CNetConnection::State_Closed)
        Disconnect();
    m_Connection.Reset();
    // The client keeps its own copy of the server info, and the connection points at that copy.
    m_Server = new CNetServerInfo;
    m_Server->CopyFrom(&server);
    m_ClientInfo.m_ClientId = 0;
    m_ClientInfo.m_UdpOk = 0;
    m_Connection = new CNetConnection(this, m_Server.Get());
    ApplyNodFormRefusal(m_Config, *m_Connection);
    bool opened = false;
    try
    {
        opened = OpenAndConnect(*m_Connection, *m_Server);
    }
    catch (const CNetSystem::CNetSystemError&)
    {
        opened = false;
    }
    if (!opened)
    {
        // The generic "Server is unreachable." failure is reported unless the connection was
        // already closed.
        CloseMain(true);
        return false;
    }
    return true;
}

void CNetClient::CloseMain(bool report)
{
    if (!m_Connection)
        return;
    // The local reference keeps the connection alive while the hooks run, since they may replace
    // m_Connection.
    CMwNodRef<CNetConnection> connection = m_Connection;
    // Both states are read before Close changes them. Only a closed connection reports nothing.
    const bool wasReady = connection->GetStatus() == CNetConnection::State_Ready;
    const bool wasClosed = connection->GetStatus() == CNetConnection::State_Closed;
    connection->Close();
    if (wasReady)
        OnDisconnected();
    else if (report && !wasClosed)
        OnConnectFailed("Server is unreachable.");
}

void CNetClient::Disconnect()
{
    CloseMain(true);
}

void CNetClient::PingServer(CNetServerInfo* info)
{
    if (!info)
        return;
    // Each ping has its own connection. If opening fails, the caller is told at once with
    // NoRoundTrip; otherwise Tick drives the ping until it is answered or fails.
    auto ping = std::make_unique<SPing>();
    ping->m_Info = info;
    ping->m_Connection = new CNetConnection(this, info);
    ApplyNodFormRefusal(m_Config, *ping->m_Connection);
    bool opened = false;
    try
    {
        opened = OpenAndConnect(*ping->m_Connection, *info);
    }
    catch (const CNetSystem::CNetSystemError&)
    {
        opened = false;
    }
    if (!opened)
    {
        ping->m_Connection->Close();
        ping.reset();
        OnServerPing(info, NoRoundTrip, nullptr);
        return;
    }
    m_Pings.push_back(std::move(ping));
}

void CNetClient::CancelPing(CNetServerInfo* info)
{
    // Only the first ping for this info is closed and removed, and no hook is called.
    for (auto it = m_Pings.begin(); it != m_Pings.end(); ++it)
    {
        if ((*it)->m_Info != info)
            continue;
        (*it)->m_Connection->Close();
        m_Pings.erase(it);
        return;
    }
}

u32 CNetClient::SendForm(CNetNod& form)
{
    // The result is 1 when the connection accepted the form and 0 otherwise.
    if (!m_Connection || m_Connection->GetStatus() == CNetConnection::State_Closed)
        return 0;
    if (form.IsKindOf(CNetFormTimed::ClassId))
    {
        // Reliable forms are stamped with the game clock's time when TCP sync is on; unreliable
        // forms are stamped when UDP sync is on.
        const bool stamp = form.IsReliable() ? m_Config.m_TimeSyncTcp != 0 : m_Config.m_TimeSyncUdp != 0;
        CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
        if (stamp && core)
            static_cast<CNetFormTimed&>(form).m_SendTime = *core->GetClock().GetTime();
    }
    try
    {
        return m_Connection->SendForm(form) ? 1 : 0;
    }
    catch (const CNetSystem::CNetSystemError&)
    {
        // A system error while sending closes the main connection and reports it.
        CloseMain(true);
        return 0;
    }
}

// ---------------------------------------------------------------------------
// The tick

void CNetClient::Poll()
{
    // When a tick command is installed, Tick runs from it rather than here.
    if (!m_Config.m_TimeSyncUdp && !m_Config.m_TimeSyncTcp)
        Tick();
    std::vector<CMwNodRef<CNetNod>> received;
    // Swapping gives the loop a fixed list, while forms queued meanwhile land in m_Received for
    // the next Poll.
    received.swap(m_Received);
    for (CMwNodRef<CNetNod>& form : received)
        OnFormReceived(form.Get());
}

void CNetClient::Tick()
{
    // Pings: a callback may add or cancel pings, so each is looked up again.
    std::vector<SPing*> pings;
    // The list is a snapshot of raw pointers, because the hooks can add to or erase from m_Pings
    // while it is walked.
    for (const auto& ping : m_Pings)
        pings.push_back(ping.get());
    for (SPing* ping : pings)
    {
        auto find = [this](SPing* p)
        { return std::find_if(m_Pings.begin(), m_Pings.end(), [p](const auto& q) { return q.get() == p; }); };
        if (find(ping) == m_Pings.end())
            continue;
        // True means the ping has finished, answered or failed, and its connection is closed and
        // dropped.
        if (!TickPing(*ping))
            continue;
        const auto it = find(ping);
        if (it != m_Pings.end())
        {
            (*it)->m_Connection->Close();
            m_Pings.erase(it);
        }
    }
    TickMain();
    if (m_Config.m_UseUdp && m_Udp.IsOpen())
        TickDatagrams();
}

// The result is true when the ping is over, and OnServerPing has then been called exactly once.
bool CNetClient::TickPing(SPing& ping)
{
    CMwNodRef<CNetConnection> connection = ping.m_Connection;
    CNetServerInfo* info = ping.m_Info;
    try
    {
        connection->FlushTcp();
        if (connection->GetRawStatus() == CNetConnection::Status_Connected)
        {
            CMwNodRef<CNetFormConnectionAdmin> request =
                new CNetFormConnectionAdmin(CNetFormConnectionAdmin::Code_StateRequest);
            request->m_Time = NetFrameTime();
            connection->SendForm(*request);
            connection->SetStatus(CNetConnection::Status_RequestSent);
            connection->FlushTcp();
        }
        // A null form with a changed refusal count means a refused form was skipped, so reading
        // goes on. With the count unchanged there is nothing left this tick.
        for (u32 round = 0; round < MaxFormsPerTick && IsStreamStatus(connection->GetRawStatus()); ++round)
        {
            const u32 refusals = connection->GetRefusalCount();
            u32 size = 0;
            CMwNodRef<CNetNod> form = connection->ReceiveTcp(size);
            if (!form)
            {
                if (connection->GetRefusalCount() == refusals)
                    break;
                continue;
            }
            if (!IsAdmin(form.Get(), CNetFormConnectionAdmin::Code_StateReply))
                continue;
            auto* reply = static_cast<CNetFormConnectionAdmin*>(form.Get());
            // The server echoes the request time. For example, sent at 1000 and answered at 1042
            // gives 42 ms.
            const u32 roundTrip = NetFrameTime() - reply->m_Time;
            CClassicArchive ar;
            // The archive is open only for the duration of the hook.
            ar.OpenRead(&reply->m_State);
            OnServerPing(info, roundTrip, &ar);
            ar.CloseRead();
            return true;
        }
        // A connection still open is kept for the next tick; a closed one falls through to the
        // failure report.
        if (connection->GetRawStatus() != CNetConnection::Status_Closed)
            return false;
    }
    catch (const CNetSystem::CNetSystemError& error)
    {
        // On error code 1 the same connection is reopened on the next TCP port, and the ping stays
        // alive if that succeeds.
        if (error.m_Code == 1 && m_ClientInfo.m_TcpPort < HighestPort)
        {
            ++m_ClientInfo.m_TcpPort;
            try
            {
                if (OpenAndConnect(*connection, *info))
                    return false;
            }
            catch (const CNetSystem::CNetSystemError&)
            {
            }
        }
    }
    OnServerPing(info, NoRoundTrip, nullptr);
    return true;
}

void CNetClient::TickMain()
{
    // Nothing happens when there is no connection or it is closed.
    if (!m_Connection || m_Connection->GetRawStatus() == CNetConnection::Status_Closed)
        return;
    CMwNodRef<CNetConnection> connection = m_Connection;
    try
    {
        TickMainStatus();
    }
    catch (const CNetSystem::CNetSystemError& error)
    {
        // If a hook replaced m_Connection before the error came out, the error belongs to the old
        // connection and is ignored.
        if (m_Connection.Get() != connection.Get())
            return;
        // Error code 1 retries on the next TCP port; if that fails or no port is left, the
        // connection is closed with a report.
        if (error.m_Code == 1)
        {
            bool reopened = false;
            if (m_ClientInfo.m_TcpPort < HighestPort)
            {
                ++m_ClientInfo.m_TcpPort;
                try
                {
                    reopened = OpenAndConnect(*connection, *m_Server);
                }
                catch (const CNetSystem::CNetSystemError&)
                {
                    reopened = false;
                }
            }
            if (!reopened)
                CloseMain(true);
            return;
        }
        // Errors with code 0 are also written to the log file before closing.
        if (error.m_Code == 0)
        {
            CFastString text;
            text.Format("NetEngine: NetSystemError '%s'\r\n", error.m_Operation.GetText());
            CNetSystem::ReportToLogFile(text);
        }
        CloseMain(true);
    }
}

void CNetClient::SendAdmin(u32 code)
{
    CMwNodRef<CNetFormConnectionAdmin> form = new CNetFormConnectionAdmin(code);
    switch (code)
    {
    case CNetFormConnectionAdmin::Code_JoinRequest:
        form->m_ClientInfo.CopyFrom(&m_ClientInfo);
        break;
    case CNetFormConnectionAdmin::Code_Probe:
        form->m_ClientId = m_ClientInfo.m_ClientId;
        break;
    case CNetFormConnectionAdmin::Code_Joined:
        form->m_UdpOk = m_ClientInfo.m_UdpOk;
        break;
    default:
        break;
    }
    // The form goes to m_Connection, so callers must have a connection.
    m_Connection->SendForm(*form);
}

void CNetClient::JoinWithDatagrams()
{
    // The datagram flag is set before the Joined form is sent, so the server receives UdpOk 1.
    m_ClientInfo.m_UdpOk = 1;
    SendAdmin(CNetFormConnectionAdmin::Code_Joined);
    m_Deadline = 0;
    m_Connection->SetStatus(CNetConnection::Status_Joined);
    OnConnected();
}

void CNetClient::TickMainStatus()
{
    CMwNodRef<CNetConnection> connection = m_Connection;
    connection->FlushTcp();
    const u32 now = NetFrameTime();
    switch (connection->GetRawStatus())
    {
    case CNetConnection::Status_Connected:
        // The join request carries a copy of this client's info.
        SendAdmin(CNetFormConnectionAdmin::Code_JoinRequest);
        connection->SetStatus(CNetConnection::Status_RequestSent);
        break;
    case CNetConnection::Status_Accepted:
        // With UDP, a probe is sent at once and then every ProbeIntervalMs until ProbeLimitMs
        // after the first. A probe answer leads to JoinWithDatagrams; when the limit passes, the
        // join goes ahead without datagrams.
        if (m_Config.m_UseUdp && m_Udp.IsOpen() && !(m_Deadline != 0 && IsTimeReached(now, m_Deadline)))
        {
            if (m_Deadline == 0 || IsTimeReached(now, m_NextSend))
            {
                SendAdmin(CNetFormConnectionAdmin::Code_Probe);
                if (m_Deadline == 0)
                    m_Deadline = Deadline(now, ProbeLimitMs);
                m_NextSend = now + ProbeIntervalMs;
            }
            break;
        }
        // No datagrams, or the probe was never answered.
        m_ClientInfo.m_UdpOk = 0;
        SendAdmin(CNetFormConnectionAdmin::Code_Joined);
        m_Deadline = 0;
        connection->SetStatus(CNetConnection::Status_Joined);
        OnConnected();
        break;
    case CNetConnection::Status_Joined:
        // Without a time sync, a joined connection becomes synchronised at once. With one, sync
        // pings go out every ProbeIntervalMs-style interval of SyncIntervalMs until SyncLimitMs
        // after the first.
        if ((!m_Config.m_TimeSyncUdp && !m_Config.m_TimeSyncTcp) ||
            (m_Deadline != 0 && IsTimeReached(now, m_Deadline)))
        {
            m_Deadline = 0;
            connection->SetStatus(CNetConnection::Status_Synchronised);
            OnSynchronized();
            break;
        }
        if (m_Deadline == 0 || IsTimeReached(now, m_NextSend))
        {
            CMwNodRef<CNetFormPing> ping = new CNetFormPing;
            // The field is set to 0 when UDP sync is on and to 1 otherwise.
            ping->m_IsReply = m_Config.m_TimeSyncUdp ? 0 : 1;
            ping->m_IsReliable = 0;
            if (m_Deadline == 0)
                m_Deadline = Deadline(now, SyncLimitMs);
            m_NextSend = now + SyncIntervalMs;
            SendForm(*ping);
        }
        break;
    default:
        break;
    }
    // OnConnected or OnSynchronized may have replaced the connection, in which case this tick
    // stops.
    if (m_Connection.Get() != connection.Get())
        return;
    if (IsStreamStatus(connection->GetRawStatus()))
        connection->FlushTcp();

    // Refused forms are skipped as in TickPing. Admin forms are handled at once, and others are
    // queued for Poll.
    for (u32 round = 0; round < MaxFormsPerTick && IsStreamStatus(connection->GetRawStatus()); ++round)
    {
        const u32 refusals = connection->GetRefusalCount();
        const bool wasReady = connection->GetStatus() == CNetConnection::State_Ready;
        u32 size = 0;
        CMwNodRef<CNetNod> form = connection->ReceiveTcp(size);
        if (!form)
        {
            if (connection->GetRawStatus() == CNetConnection::Status_Closed)
            {
                // Closed by the reader (a bad length word): a failure of the stream.
                if (wasReady)
                    OnDisconnected();
                else
                    OnConnectFailed("Server is unreachable.");
                return;
            }
            if (connection->GetRefusalCount() == refusals)
                break;
            continue;
        }
        // With TCP sync on, every timed form corrects the clock before it is dispatched.
        if (m_Config.m_TimeSyncTcp && form->IsKindOf(CNetFormTimed::ClassId))
            SyncClock(*static_cast<CNetFormTimed*>(form.Get()));
        if (form->IsKindOf(CNetFormConnectionAdmin::ClassId))
        {
            OnFormReceived(form.Get());
            // Handling an admin form can close or replace the connection, so reading stops when
            // that happens.
            if (m_Connection.Get() != connection.Get())
                return;
        }
        else
            m_Received.push_back(form);
    }
}

void CNetClient::TickDatagrams()
{
    const SNetPacketReadOptions options = MakeDatagramReadOptions(m_Config);
    // One buffer is reused across reads until a kept form takes ownership of it; then a new one is
    // made.
    std::unique_ptr<CClassicBufferMemory> stream;
    for (u32 round = 0; round < MaxDatagramsPerTick; ++round)
    {
        if (!stream)
            stream = std::make_unique<CClassicBufferMemory>();
        CNetAddress source;
        try
        {
            if (m_Udp.ReceiveFrom(*stream, source) != CNetUDP::Result_Ok)
                break;
        }
        catch (const CNetSystem::CNetSystemError&)
        {
            continue; // an empty, oversized or failed datagram: dropped, the next read on
        }
        const u32 status = m_Connection ? m_Connection->GetRawStatus() : CNetConnection::Status_Created;
        // A datagram counts as the server's only if it comes from the server's UDP address, after
        // a datagram join, and while the status is Connecting through Synchronised.
        const bool fromServer = m_Server && source == m_Server->m_ResolvedUdpAddress &&
                                m_ClientInfo.m_UdpOk && status >= CNetConnection::Status_Connecting &&
                                status <= CNetConnection::Status_Synchronised;
        if (!fromServer)
        {
            HandleUnknownDatagram(*stream, source);
            continue;
        }
        CMwNodRef<CNetNod> form = CNetNod::ReadPacket(*stream, options);
        // Packets that do not parse are dropped.
        if (!form)
            continue;
        if (m_Config.m_TimeSyncUdp && form->IsKindOf(CNetFormTimed::ClassId))
            SyncClock(*static_cast<CNetFormTimed*>(form.Get()));
        if (m_Config.m_KeepPacketBuffers)
            form->SetPacketBuffer(std::move(stream));
        m_Received.push_back(form);
    }
}

void CNetClient::HandleUnknownDatagram(CClassicBufferMemory& stream, const CNetAddress& source)
{
    // This handles session answers from any sender and datagram probe answers from the server.
    CMwNodRef<CNetNod> form = CNetNod::ReadPacket(stream, MakeDatagramReadOptions(m_Config));
    if (!form)
        return;
    if (form->IsKindOf(CNetFormEnumSessions::ClassId))
    {
        auto* answer = static_cast<CNetFormEnumSessions*>(form.Get());
        // Answers to unknown or expired queries are ignored.
        if (!IsRecentQuery(answer->m_QueryTime))
            return;
        const u32 roundTrip = NetTakeSessionAnswer(*answer, source);
        OnServerFound(&answer->m_ServerInfo, roundTrip);
        return;
    }
    if (!form->IsKindOf(CNetFormConnectionAdmin::ClassId))
        return;
    // Admin forms from any other address are only logged.
    if (!m_Server || !(source == m_Server->m_ResolvedUdpAddress))
    {
        CFastString text;
        text.Format(
            "NetEngine (Client): Unexpected CNetFormConnectionAdmin message from unknown address (%s)\r\n",
            source.ToString(true).GetText());
        CNetSystem::ReportToLogFile(text);
        return;
    }
    const auto* admin = static_cast<CNetFormConnectionAdmin*>(form.Get());
    // A datagram probe answer must carry this client's nonzero id and arrive while the connection
    // is Accepted.
    if (IsAdmin(admin, CNetFormConnectionAdmin::Code_ProbeAnswer) && m_Connection &&
        admin->m_ClientId == m_ClientInfo.m_ClientId && admin->m_ClientId != 0 &&
        m_Connection->GetRawStatus() == CNetConnection::Status_Accepted)
        JoinWithDatagrams();
}

// ---------------------------------------------------------------------------
// Clock

void CNetClient::SyncClock(const CNetFormTimed& form)
{
    // The offset uses the four timestamps as ((t2 - t1) + (t3 - t4)) / 2. For example, 1000, 1530,
    // 1540 and 1070 give (530 + 470) / 2 = 500 ms. A peer speed that is not finite, not positive
    // or above MaxPeerSpeed is ignored.
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    const f32 speed = form.m_TimeSpeed;
    if (!core || !std::isfinite(speed) || !(speed > 0.0f) || speed > MaxPeerSpeed)
        return;
    CMwGameClock& clock = core->GetClock();
    const u32 t1 = form.m_EchoTime;
    const u32 t2 = form.m_EchoReceiveTime;
    const u32 t3 = form.m_SendTime;
    const u32 t4 = *clock.GetTime();
    // Zero echo times are rejected, and so are out-of-order pairs, using plain unsigned
    // comparisons.
    if (t1 == 0 || t2 == 0 || t3 < t2 || t1 > t4)
        return;
    const s32 offset = static_cast<s32>((t2 - t1) + (t3 - t4)) / 2;
    // Offsets over 5000 ms make the clock jump directly and take the peer's speed, and the gain
    // restarts at 0.8.
    if (std::abs(static_cast<s64>(offset)) > 5000)
    {
        core->SetTime(t4 + static_cast<u32>(offset));
        if (clock.GetSpeed() != speed)
            core->SetTimeSpeed(speed);
        m_Gain = 0.8f;
        return;
    }
    // The correction is scaled by the gain. For example, an offset of 500 at gain 1 gives c = 500,
    // which is over 20, so the clock jumps.
    const s32 c = static_cast<s32>(static_cast<f32>(offset) * m_Gain);
    const u32 target = t4 + static_cast<u32>(c);
    if (!s_HasReferenceSpeed)
    {
        s_HasReferenceSpeed = true;
        s_ReferenceSpeed = clock.GetSpeed();
    }
    // Small corrections are slewed toward the target over a lead of 500 * speed ms, using the
    // speed (c + lead) / 500. For example, speed 1 and c = 10 give 510 * 0.002 = 1.02. A target
    // plus lead of at most t4 + 25 jumps instead.
    const u32 lead = static_cast<u32>(500.0f * speed);
    if (std::abs(c) > 20 || target + lead <= t4 + 25)
    {
        core->SetTime(target);
        if (speed != s_ReferenceSpeed)
            core->SetTimeSpeed(speed);
    }
    else
    {
        const f32 slew = static_cast<f32>(static_cast<f64>(target + lead - t4) * 0.002);
        if (slew != s_ReferenceSpeed)
            core->SetTimeSpeed(slew);
    }
    // The gain decays toward 0.05. For example, 1.0 becomes 0.95 * 0.95 + 0.05 = 0.9525.
    m_Gain = (m_Gain - 0.05f) * 0.95f + 0.05f;
}

// ---------------------------------------------------------------------------
// State

bool CNetClient::IsConnected() const
{
    return m_Connection && m_Connection->GetStatus() == CNetConnection::State_Ready;
}

bool CNetClient::IsSynchronized() const
{
    return m_Connection && m_Connection->GetRawStatus() == CNetConnection::Status_Synchronised;
}

bool CNetClient::IsSending() const
{
    // The client counts as sending while forms are queued or the last write would have blocked.
    return m_Connection && (m_Connection->GetQueueLength() != 0 || m_Connection->GetWouldBlock());
}

bool CNetClient::HasPendingData() const
{
    return m_Connection && m_Connection->HasPendingData();
}
