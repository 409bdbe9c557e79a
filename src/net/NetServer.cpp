/*
 * Runs the server side of a session: a TCP listener that takes new peers, an optional UDP socket,
 * and the handshake that turns an accepted peer into a client slot. Each Tick first advances
 * pending peers, then reads each slot's TCP forms, then UDP datagrams, then accepts new sockets.
 * Forms read from slots are not handled at once: they are queued with their slot index in
 * m_Received, and Poll delivers them through OnFormReceived. Slots are only closed while running,
 * and RemoveClosedClients erases them and renumbers the queued indices. Virtual hooks let a
 * subclass refuse clients, attach per-client data, write game state and react to connections and
 * forms.
 */
#include "net/NetServer.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "net/NetDiscovery.h"
#include "net/NetFormConnectionAdmin.h"
#include "net/NetFormModelerPlugin.h"
#include "net/NetFormNodsContainer.h"
#include "net/NetFormPing.h"
#include "net/NetFormQuerrySessions.h"
#include "net/NetFormTimed.h"
#include "net/NetSystem.h"
#include "platform/SystemInfo.h"

#include <algorithm>

MW_REGISTER_ABSTRACT(CNetServer, CMwNod)

namespace
{
// The forms that load archive files, refused from peers unless the settings accept them.

// The process-wide client id counter.
u32 s_ClientIdCounter = 0;

// Without a command buffer core the receive stamp is 0.
u32 GameTimeNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? *core->GetClock().GetTime() : 0;
}

// Only errors whose code is 0 reach the log file; any other code returns without output.
void ReportSystemError(const CNetSystem::CNetSystemError& error)
{
    if (error.m_Code != 0)
        return;
    CFastString text;
    text.Format("NetEngine: NetSystemError '%s'\r\n", error.m_Operation.GetText());
    CNetSystem::ReportToLogFile(text);
}
} // namespace

CNetServer::CNetServer() = default;

CNetServer::CNetServer(const char* sessionName, const char* appName, const char* appVersion)
    : m_ServerInfo(sessionName, appName, appVersion)
{
}

// The tick command is removed before the object goes away so the update scheme cannot call Tick on
// it; Cleanup runs only if Start got past a successful Startup.
CNetServer::~CNetServer()
{
    m_Received.clear();
    m_Slots.clear();
    m_Pending.clear();
    m_Udp.Close();
    m_Listener.Close();
    RemoveTickCommand();
    if (m_Started)
        CNetSystem::Cleanup();
}

// Start calls this before installing, so a second Start does not leave two tick commands running.
void CNetServer::RemoveTickCommand()
{
    if (!m_TickCmd)
        return;
    m_TickCmd->Uninstall();
    m_TickCmd.Reset();
}

// ---------------------------------------------------------------------------
// Overridable operations

void CNetServer::WriteGameState(CClassicArchive&) {}

// A subclass may refuse by returning false and filling the reason, which is sent to the peer in
// the join answer.
bool CNetServer::CanAcceptClient(CNetClientInfo&, CFastString&)
{
    return true;
}

void CNetServer::OnClientConnected(CNetClientSlot* slot)
{
    const CNetClientInfo& info = *slot->GetClientInfo();
    LogLine.Clear();
    LogLine.AppendFormat("NetEngine(server):  successfully connected from '%s' (IP = %s), user '%s'\r\n",
                         info.m_HostName.GetText(), info.m_PeerAddress.ToString(true).GetText(),
                         info.m_UserName.GetText());
    LogFlush();
}

void CNetServer::OnClientDisconnected(CNetClientSlot* slot)
{
    const CNetClientInfo& info = *slot->GetClientInfo();
    LogLine.Clear();
    LogLine.AppendFormat("Client '%s' from '%s' disconnected\r\n", info.m_UserName.GetText(),
                         info.m_HostName.GetText());
    LogFlush();
}

// A ping from a slot gets a reply only while its connection is open. A current-version Joined form
// from a slot clears m_UdpOk, after which TickDatagrams no longer matches that client's datagrams
// to its slot.
void CNetServer::OnFormReceived(CNetNod* form, CNetClientSlot* slot)
{
    if (form->IsKindOf(CNetFormPing::ClassId))
    {
        CMwNodRef<CNetFormPing> reply = static_cast<CNetFormPing*>(form)->MakeReply();
        if (reply && slot->GetConnection()->GetStatus() != CNetConnection::State_Closed)
            slot->SendForm(*reply);
        return;
    }
    if (form->IsKindOf(CNetFormConnectionAdmin::ClassId))
    {
        const auto* admin = static_cast<CNetFormConnectionAdmin*>(form);
        if (admin->m_Version == CNetFormConnectionAdmin::ProtocolVersion &&
            admin->m_Code == CNetFormConnectionAdmin::Code_Joined)
            slot->GetClientInfo()->m_UdpOk = 0;
    }
}

// The pointer is stored in the new slot and handed back to DeleteClientData when the slot is
// erased.
void* CNetServer::NewClientData(CNetConnection*)
{
    return nullptr;
}

void CNetServer::DeleteClientData(void*) {}

// ---------------------------------------------------------------------------
// Start and accepting

bool CNetServer::Start(bool requireExactPorts, const CNetConfig& config)
{
    // m_Started is set only after Startup succeeds, so each failed return below still leaves
    // Cleanup to the destructor.
    if (!CNetSystem::Startup())
        return false;
    m_Started = true;
    m_Config = config;

    CNetAddressList addresses;
    if (!CNetSystem::GetLocalAddresses(m_ServerInfo.m_HostName, addresses) || addresses.GetCount() == 0)
        return false;
    // The first non-private address wins; if every address is private, the first one is used.
    CNetAddress chosen = addresses[0];
    if (chosen.IsPrivate())
    {
        for (u32 i = 1; i < addresses.GetCount(); ++i)
            if (!addresses[i].IsPrivate())
            {
                chosen = addresses[i];
                break;
            }
    }
    m_ServerInfo.m_UdpAddress = CNetAddress(chosen.GetAddress(), 0);
    m_ServerInfo.m_TcpAddress = CNetAddress(chosen.GetAddress(), 0);

    if (m_Config.m_UseUdp)
    {
        // Open can report a different bound port through port, which is why it is compared with
        // the configured value afterwards.
        u16 port = m_Config.m_ServerUdpPort;
        if (!m_Udp.Open(port))
            return false;
        m_ServerInfo.m_UdpAddress.SetPort(port);
        // The socket stays open until the server is deleted.
        if (requireExactPorts && port != m_Config.m_ServerUdpPort)
            return false;
    }
    u16 port = m_Config.m_ServerTcpPort;
    // A failed or non-exact TCP port also closes the UDP socket opened above.
    if (!m_Listener.Open(port) || (requireExactPorts && port != m_Config.m_ServerTcpPort))
    {
        m_Listener.Close();
        m_Udp.Close();
        return false;
    }
    m_ServerInfo.m_TcpAddress.SetPort(port);

    // With either time sync on, Tick also runs from the update scheme, besides any call through
    // Poll.
    if (m_Config.m_TimeSyncUdp || m_Config.m_TimeSyncTcp)
    {
        RemoveTickCommand();
        m_TickCmd = new CMwCmdFastCall(this, &CNetServer::Tick);
        m_TickCmd->SetScheme(EMwScheme_Update);
        m_TickCmd->Install();
    }
    m_ServerInfo.m_ResolvedTcpAddress = m_ServerInfo.m_TcpAddress;
    m_ServerInfo.m_ResolvedUdpAddress = m_ServerInfo.m_UdpAddress;
    SetAccepting(m_Config.m_AcceptClients != 0);
    return true;
}

// Accepted is the state between an accepted join request and the peer's Joined form.
u32 CNetServer::GetAcceptedPendingCount() const
{
    u32 count = 0;
    for (const auto& pending : m_Pending)
        if (pending->m_Connection->GetRawStatus() == CNetConnection::Status_Accepted)
            ++count;
    return count;
}

void CNetServer::SetAccepting(bool accepting)
{
    // A backlog of 0 is used to stop taking connections; m_Accepting is set even when the listener
    // is not open.
    if (m_Listener.IsOpen())
        m_Listener.Listen(accepting ? AcceptingBacklog : 0);
    m_Accepting = accepting ? 1 : 0;
}

void CNetServer::AcceptClients()
{
    const u32 now = NetFrameTime();
    try
    {
        // At most MaxDatagramsPerTick sockets are taken per call; the rest wait for the next tick.
        for (u32 round = 0; round < MaxDatagramsPerTick; ++round)
        {
            PlatformSocket socket = PlatformInvalidSocket;
            CNetAddress peer;
            if (m_Listener.Accept(socket, peer) != CNetTcpUnconnectedServerSocket::Result_Accepted)
                break;
            // A socket is closed at once when the pending list is full or the peer equals one
            // already pending.
            bool taken = m_Pending.size() < MaxPendingPeers;
            for (const auto& pending : m_Pending)
                if (pending->m_StreamPeer == peer)
                    taken = false;
            if (!taken)
            {
                PlatformSockets().Close(socket);
                continue;
            }
            auto pending = std::make_unique<SPending>();
            pending->m_Info = new CNetClientInfo;
            pending->m_Info->m_PeerAddress = peer;
            pending->m_StreamPeer = peer;
            pending->m_Since = now;
            pending->m_Connection = new CNetConnection(this, pending->m_Info.Get());
            pending->m_Connection->GetTcp().Attach(socket);
            pending->m_Connection->SetStatus(CNetConnection::Status_Connected);
            // Set up before the peer is queued, so it applies from the first form read.
            ApplyNodFormRefusal(m_Config, *pending->m_Connection);
            m_Pending.push_back(std::move(pending));
        }
    }
    catch (const CNetSystem::CNetSystemError& error)
    {
        ReportSystemError(error);
    }
}

// ---------------------------------------------------------------------------
// The tick

void CNetServer::Poll()
{
    Tick();
    // Forms of slots that failed since they were queued are not delivered.
    RemoveClosedClients();
    std::vector<SReceived> received;
    // Swapping first means forms queued while handlers run stay in m_Received for the next Poll
    // instead of changing this loop.
    received.swap(m_Received);
    for (SReceived& entry : received)
    {
        if (entry.m_Slot >= m_Slots.size())
            continue;
        CNetClientSlot* slot = m_Slots[entry.m_Slot].get();
        // A handler can drop a slot during this loop; DropClient only closes it, so later forms
        // for it are skipped here.
        if (slot->GetConnection()->GetStatus() == CNetConnection::State_Closed)
            continue;
        OnFormReceived(entry.m_Form.Get(), slot);
    }
    received.clear();
    RemoveClosedClients();
}

// Pending peers go first, so a peer that joins this tick has its slot read by TickSlots in the
// same tick; new sockets are accepted last and read on the next tick.
void CNetServer::Tick()
{
    TickPending();
    TickSlots();
    if (m_Config.m_UseUdp && m_Udp.IsOpen())
        TickDatagrams();
    if (m_Accepting)
        AcceptClients();
}

void CNetServer::TickPending()
{
    const u32 now = NetFrameTime();
    for (size_t i = 0; i < m_Pending.size();)
    {
        SPending& pending = *m_Pending[i];
        CNetConnection& connection = *pending.m_Connection;
        bool done = false;
        try
        {
            connection.FlushTcp();
            for (u32 round = 0; round < MaxFormsPerTick && !done; ++round)
            {
                // A null form with a higher refusal count is a refused form, so reading goes on;
                // an unchanged count means nothing is waiting.
                const u32 refusals = connection.GetRefusalCount();
                u32 size = 0;
                CMwNodRef<CNetNod> form = connection.ReceiveTcp(size);
                if (!form)
                {
                    // A dropped packet: read on; nothing more waiting: next tick.
                    if (connection.GetRefusalCount() == refusals ||
                        connection.GetRawStatus() == CNetConnection::Status_Closed)
                        break;
                    continue;
                }
                done = OnNewPeerForm(form.Get(), pending);
            }
        }
        catch (const CNetSystem::CNetSystemError& error)
        {
            ReportSystemError(error);
            connection.Close();
            done = true;
        }
        // Unsigned subtraction survives clock wrap: m_Since 4294967000 and now 200 give 496 ms.
        if (!done && (connection.GetRawStatus() == CNetConnection::Status_Closed ||
                      connection.IsOverloaded() || now - pending.m_Since > PendingLimitMs))
        {
            connection.Close();
            done = true;
        }
        // An entry is erased once done, which includes a peer that joined and now lives on as a
        // slot with the same connection and info.
        if (done)
            m_Pending.erase(m_Pending.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void CNetServer::TickSlots()
{
    const u32 now = NetFrameTime();
    for (u32 i = 0; i < m_Slots.size(); ++i)
    {
        CNetClientSlot* slot = m_Slots[i].get();
        CNetConnection& connection = *slot->GetConnection();
        if (connection.GetStatus() == CNetConnection::State_Closed)
            continue;
        try
        {
            // Both states are taken before the flush, so a close during this tick still reports a
            // disconnect for a ready client and Synchronised is entered only once.
            const bool wasReady = connection.GetStatus() == CNetConnection::State_Ready;
            const bool wasSynchronised = connection.GetRawStatus() == CNetConnection::Status_Synchronised;
            const u32 before = connection.GetQueuedBytes();
            connection.FlushTcp();
            // The queued byte count from before the flush lets the slot judge whether the queue
            // drained.
            if (connection.IsOverloaded() || slot->IsStalledAfterFlush(before, now, StalledQueueLimitMs))
            {
                DropClient(slot);
                continue;
            }
            // The first tick that sees Joined moves the client to Synchronised and reports the
            // connection.
            if (!wasSynchronised && connection.GetRawStatus() == CNetConnection::Status_Joined)
            {
                connection.SetStatus(CNetConnection::Status_Synchronised);
                OnClientConnected(slot);
            }
            for (u32 round = 0; round < MaxFormsPerTick; ++round)
            {
                const u32 refusals = connection.GetRefusalCount();
                u32 size = 0;
                CNetNod* form = connection.ReceiveTcp(size);
                if (!form)
                {
                    if (connection.GetRawStatus() == CNetConnection::Status_Closed)
                    {
                        // Closed by the reader (a bad length word): the client is gone.
                        if (wasReady)
                            OnClientDisconnected(slot);
                        break;
                    }
                    if (connection.GetRefusalCount() == refusals)
                        break;
                    continue;
                }
                if (m_Config.m_TimeSyncTcp && form->IsKindOf(CNetFormTimed::ClassId))
                    slot->TakeStamps(static_cast<CNetFormTimed*>(form)->m_SendTime, GameTimeNow());
                // The slot index, not the pointer, is queued; RemoveClosedClients keeps these
                // indices in step with m_Slots.
                QueueForm(i, form);
            }
        }
        catch (const CNetSystem::CNetSystemError& error)
        {
            ReportSystemError(error);
            DropClient(slot);
        }
    }
}

void CNetServer::QueueForm(u32 slot, CNetNod* form)
{
    SReceived entry;
    entry.m_Slot = slot;
    entry.m_Form = form;
    m_Received.push_back(std::move(entry));
}

void CNetServer::TickDatagrams()
{
    // The buffer is reused across datagrams and replaced only after it has been moved into a form.
    const SNetPacketReadOptions options = MakeDatagramReadOptions(m_Config);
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
            // An empty, oversized or failed datagram: dropped, the next read on.
            continue;
        }
        // A datagram belongs to a slot only if that client has UDP enabled, is Ready, and its
        // recorded peer address equals the source.
        u32 slotIndex = 0;
        while (slotIndex < m_Slots.size())
        {
            const CNetClientInfo& info = *m_Slots[slotIndex]->GetClientInfo();
            if (info.m_UdpOk && info.m_PeerAddress == source &&
                m_Slots[slotIndex]->GetConnection()->GetStatus() == CNetConnection::State_Ready)
                break;
            ++slotIndex;
        }
        // Datagrams from no slot are treated as connectionless: session queries and UDP probes.
        if (slotIndex == m_Slots.size())
        {
            try
            {
                HandleDatagram(*stream, source);
            }
            catch (const CNetSystem::CNetSystemError& error)
            {
                ReportSystemError(error);
            }
            continue;
        }
        // Unreadable datagrams are dropped without closing anything.
        CNetNod* form = CNetNod::ReadPacket(*stream, options);
        if (!form)
            continue;
        CNetClientSlot* slot = m_Slots[slotIndex].get();
        if (m_Config.m_TimeSyncUdp && form->IsKindOf(CNetFormTimed::ClassId))
            slot->TakeStamps(static_cast<CNetFormTimed*>(form)->m_SendTime, GameTimeNow());
        if (m_Config.m_KeepPacketBuffers)
            form->SetPacketBuffer(std::move(stream));
        QueueForm(slotIndex, form);
    }
}

void CNetServer::HandleDatagram(CClassicBufferMemory& stream, const CNetAddress& source)
{
    CMwNodRef<CNetNod> form = CNetNod::ReadPacket(stream, MakeDatagramReadOptions(m_Config));
    if (!form)
        return;
    if (form->IsKindOf(CNetFormQuerrySessions::ClassId))
    {
        NetAnswerSessionQuery(m_Udp, m_ServerInfo, *static_cast<CNetFormQuerrySessions*>(form.Get()), source);
        return;
    }
    if (!form->IsKindOf(CNetFormConnectionAdmin::ClassId))
        return;
    const auto* probe = static_cast<CNetFormConnectionAdmin*>(form.Get());
    // Probes need the current version, the probe code and a nonzero id, since 0 means no id has
    // been assigned.
    if (probe->m_Version != CNetFormConnectionAdmin::ProtocolVersion ||
        probe->m_Code != CNetFormConnectionAdmin::Code_Probe || probe->m_ClientId == 0)
        return;
    for (auto& entry : m_Pending)
    {
        SPending& pending = *entry;
        // The probe must come from the same host as the TCP peer, but its port may differ.
        if (pending.m_Connection->GetRawStatus() != CNetConnection::Status_Accepted ||
            pending.m_Info->m_ClientId != probe->m_ClientId ||
            pending.m_StreamPeer.GetAddress() != source.GetAddress())
            continue;
        // This UDP source is what TickDatagrams later compares against if the Joined form keeps
        // UDP on.
        pending.m_Info->m_PeerAddress = source;
        pending.m_Probed = 1;
        CMwNodRef<CNetFormConnectionAdmin> answer =
            new CNetFormConnectionAdmin(CNetFormConnectionAdmin::Code_ProbeAnswer);
        answer->m_ClientId = probe->m_ClientId;
        // The answer goes back over the peer's TCP connection.
        pending.m_Connection->SendForm(*answer);
        return;
    }
}

// ---------------------------------------------------------------------------
// The handshake

void CNetServer::SendToPending(SPending& pending, CNetFormConnectionAdmin& form)
{
    pending.m_Connection->SendForm(form);
}

void CNetServer::DropPending(SPending& pending)
{
    CNetConnection& connection = *pending.m_Connection;
    try
    {
        // Flushing first lets an answer already queued, such as a refusal, reach the peer before
        // the close; a flush error is only reported.
        connection.FlushTcp();
    }
    catch (const CNetSystem::CNetSystemError& error)
    {
        ReportSystemError(error);
    }
    connection.Close();
}

bool CNetServer::IsClientIdInUse(u32 id) const
{
    for (const auto& pending : m_Pending)
        if (pending->m_Info->m_ClientId == id)
            return true;
    for (const auto& slot : m_Slots)
        if (slot->GetClientInfo()->m_ClientId == id)
            return true;
    return false;
}

// The id carries the counter in its low 16 bits and random bits above: counter 3 and random 258
// give 3 + 258·65536 = 16908291.
u32 CNetServer::NewClientId() const
{
    for (;;)
    {
        ++s_ClientIdCounter;
        u16 random = 0;
        if (!PlatformRandomBytes(&random, sizeof(random)))
            random = static_cast<u16>(s_ClientIdCounter * 40503u >> 16);
        const u32 id = s_ClientIdCounter + u32(random) * 65536u;
        // Zero and ids used by any pending peer or slot are skipped, and the loop tries again.
        if (id != 0 && !IsClientIdInUse(id))
            return id;
    }
}

// Returns true when the pending entry is finished, either dropped or promoted to a slot; false
// keeps it pending.
bool CNetServer::OnNewPeerForm(CNetNod* form, SPending& pending)
{
    CNetConnection& connection = *pending.m_Connection;
    CNetClientInfo& info = *pending.m_Info;
    if (form->IsKindOf(CNetFormPing::ClassId))
    {
        if (connection.GetStatus() != CNetConnection::State_Closed)
        {
            CMwNodRef<CNetFormPing> reply = new CNetFormPing;
            reply->m_IsReply = 1;
            reply->m_IsReliable = 1;
            connection.SendForm(*reply);
        }
        return false;
    }
    if (!form->IsKindOf(CNetFormConnectionAdmin::ClassId))
        return false;
    auto* admin = static_cast<CNetFormConnectionAdmin*>(form);
    // A version mismatch gets a refusal with the current id and closes the connection.
    if (admin->m_Version != CNetFormConnectionAdmin::ProtocolVersion)
    {
        CMwNodRef<CNetFormConnectionAdmin> answer =
            new CNetFormConnectionAdmin(CNetFormConnectionAdmin::Code_JoinAnswer);
        answer->m_Accepted = 0;
        answer->m_Reason = "Please upgrade your application.";
        answer->m_ClientId = info.m_ClientId;
        SendToPending(pending, *answer);
        DropPending(pending);
        return true;
    }
    switch (admin->m_Code)
    {
    case CNetFormConnectionAdmin::Code_JoinRequest:
    {
        // A nonzero id means a join request was already handled, so repeats are ignored.
        if (info.m_ClientId != 0)
            return false;
        const CNetClientInfo& request = admin->m_ClientInfo;
        info.m_AppName = request.m_AppName;
        info.m_AppVersion = request.m_AppVersion;
        info.m_UserName = request.m_UserName;
        info.m_Address = request.m_Address;
        info.m_HostName = request.m_HostName;
        info.m_ClientId = NewClientId();
        CMwNodRef<CNetFormConnectionAdmin> answer =
            new CNetFormConnectionAdmin(CNetFormConnectionAdmin::Code_JoinAnswer);
        answer->m_Accepted = CanAcceptClient(info, answer->m_Reason) ? 1 : 0;
        answer->m_ClientId = info.m_ClientId;
        SendToPending(pending, *answer);
        // An accepted peer stays pending in Accepted state until it sends Joined, optionally after
        // a UDP probe.
        if (answer->m_Accepted)
        {
            connection.SetStatus(CNetConnection::Status_Accepted);
            return false;
        }
        DropPending(pending);
        return true;
    }
    case CNetFormConnectionAdmin::Code_Joined:
    {
        // Only after an accepted join request.
        if (connection.GetRawStatus() != CNetConnection::Status_Accepted)
            return false;
        // UDP stays on only if the client asks for it, a probe matched this peer and the socket is
        // open; otherwise the peer address falls back to the TCP peer.
        info.m_UdpOk = admin->m_UdpOk && pending.m_Probed && m_Udp.IsOpen() ? 1 : 0;
        if (!info.m_UdpOk)
            info.m_PeerAddress = pending.m_StreamPeer;
        // The client data is created before the status change and the slot construction that take
        // it.
        void* data = NewClientData(&connection);
        connection.SetStatus(CNetConnection::Status_Joined);
        m_Slots.push_back(std::make_unique<CNetClientSlot>(this, &connection, &info, data, NetFrameTime()));
        return true;
    }
    case CNetFormConnectionAdmin::Code_StateRequest:
    {
        CMwNodRef<CNetFormConnectionAdmin> answer =
            new CNetFormConnectionAdmin(CNetFormConnectionAdmin::Code_StateReply);
        // The request's time is echoed, and the state is written by WriteGameState into the
        // answer's buffer; this is allowed at any point while pending.
        answer->m_Time = admin->m_Time;
        CClassicArchive ar;
        ar.OpenWrite(&answer->m_State);
        WriteGameState(ar);
        ar.CloseWrite();
        SendToPending(pending, *answer);
        return false;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Sending and slots

void CNetServer::SendFormToAll(CNetNod& form)
{
    SendFormToAllExcept(form, nullptr);
}

void CNetServer::SendFormToAllExcept(CNetNod& form, CNetClientSlot* except)
{
    // Only Ready slots receive; except is compared by pointer and may be null.
    for (u32 i = 0; i < m_Slots.size(); ++i)
    {
        CNetClientSlot* slot = m_Slots[i].get();
        if (slot != except && slot->GetConnection()->GetStatus() == CNetConnection::State_Ready)
            slot->SendForm(form);
    }
}

void CNetServer::SendFormToList(CNetNod& form, u32 count, CNetClientSlot* const* slots)
{
    // Null entries and slots that are not Ready are skipped.
    for (u32 i = 0; i < count; ++i)
        if (slots[i] && slots[i]->GetConnection()->GetStatus() == CNetConnection::State_Ready)
            slots[i]->SendForm(form);
}

// The slot only closes here; RemoveClosedClients erases it later. The disconnect callback fires
// only for a slot that was Ready.
void CNetServer::DropClient(CNetClientSlot* slot)
{
    CNetConnection& connection = *slot->GetConnection();
    if (connection.GetStatus() == CNetConnection::State_Closed)
        return;
    const bool wasReady = connection.GetStatus() == CNetConnection::State_Ready;
    connection.Close();
    if (wasReady)
        OnClientDisconnected(slot);
}

void CNetServer::RemoveClosedClients()
{
    for (u32 i = 0; i < m_Slots.size();)
    {
        // After an erase, i is not advanced, so the slot shifted into position i is checked next.
        if (m_Slots[i]->GetConnection()->GetStatus() != CNetConnection::State_Closed)
        {
            ++i;
            continue;
        }
        DeleteClientData(m_Slots[i]->GetUserData());
        m_Slots.erase(m_Slots.begin() + i);
        // Queued forms of the erased slot are dropped and later indices move down: with slot 1
        // erased, an entry for 2 becomes 1.
        std::vector<SReceived> kept;
        kept.reserve(m_Received.size());
        for (SReceived& entry : m_Received)
        {
            if (entry.m_Slot == i)
                continue;
            if (entry.m_Slot > i)
                --entry.m_Slot;
            kept.push_back(std::move(entry));
        }
        m_Received.swap(kept);
    }
}

// The sockets stay open; only the clients are dropped and erased.
void CNetServer::Stop()
{
    for (auto& slot : m_Slots)
        DropClient(slot.get());
    RemoveClosedClients();
}

bool CNetServer::IsSending() const
{
    // A connection counts as sending while it still has queued data or its last send would have
    // blocked.
    for (const auto& slot : m_Slots)
    {
        const CNetConnection& connection = *slot->GetConnection();
        if (connection.GetQueueLength() != 0 || connection.GetWouldBlock())
            return true;
    }
    return false;
}
