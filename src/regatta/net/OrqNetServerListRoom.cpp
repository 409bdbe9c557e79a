/*
 * Keeps the server browser's host list, filled in one of two ways. With a master server,
 * FindServers attaches the room to it and asks it to refresh, or to connect first when it is
 * neither connected nor connecting. With no master server, FindServers empties the list and has
 * the client query sessions on the network. Hosts arrive through AddFoundServer for session
 * answers and AddHost for master server entries, and each is refused when its resolved stream
 * address is listed already or MaxHosts are held. Changes to the list set m_Changed so a page can
 * poll IsChanged, but sorting does not.
 */
#include "regatta/net/OrqNetServerListRoom.h"

#include "foundation/base/Log.h"
#include "net/NetServerInfo.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetClient.h"
#include "regatta/net/OrqNetMasterServer.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

MW_REGISTER_CLASS(COrqNetServerListRoom, CMwNod)

namespace
{
// A listed host is identified by its resolved stream address alone, so two descriptions that
// differ in name or UDP address but resolve to the same address count as one host.
bool SameStreamAddress(const CNetServerInfo& a, const CNetServerInfo& b)
{
    return a.m_ResolvedTcpAddress == b.m_ResolvedTcpAddress;
}

bool SameText(const CFastString& a, const CFastString& b)
{
    // A null text compares as an empty one, so null never reaches strcmp and two unset names count
    // as equal.
    return std::strcmp(a.GetText() ? a.GetText() : "", b.GetText() ? b.GetText() : "") == 0;
}

// One server answering from two of its addresses (a query goes out by
// broadcast and to 127.0.0.1, so a server on this machine answers both): the
// description it advertises is the same, only the source differs.
bool SameAdvertisedServer(const CNetServerInfo& a, const CNetServerInfo& b)
{
    // This compares the unresolved advertised addresses and all three names, so any difference,
    // even in the session name alone, keeps both entries.
    return a.m_TcpAddress == b.m_TcpAddress && a.m_UdpAddress == b.m_UdpAddress &&
           SameText(a.m_HostName, b.m_HostName) && SameText(a.m_SessionName, b.m_SessionName) &&
           SameText(a.m_AppName, b.m_AppName);
}
} // namespace

struct COrqNetServerListRoom::SMwMembers
{
    using C = COrqNetServerListRoom;
    static inline CMwMemberInfoAction FindServers = MwMemberAction(
        MemberFindServers, "FindServers", MW_ACTION(C, FindServers), "FindServers", MwAccess_Write);
    static inline CMwMemberInfoContainer HostsInfos =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberHostsInfos, "HostsInfos",
                          MW_FIELD(C, m_HostsInfos), "Hosts Infos", MwAccess_Read, MwToolFlags_Default,
                          MwAccess_Read, "HostInfo", &COrqNetMasterHost::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&FindServers, &HostsInfos};
};
MW_REGISTER_MEMBERS(COrqNetServerListRoom, COrqNetServerListRoom::SMwMembers::Table)

COrqNetServerListRoom::COrqNetServerListRoom() = default;

COrqNetServerListRoom::COrqNetServerListRoom(COrqNetClient* client, COrqNetMasterServer* master)
    : m_Client(client), m_MasterServer(master)
{
}

COrqNetServerListRoom::~COrqNetServerListRoom()
{
    ClearHosts();
    if (m_MasterServer != nullptr)
        m_MasterServer->SetRoom(nullptr);
}

void COrqNetServerListRoom::ForgetMasterServer(COrqNetMasterServer* master)
{
    // Only the master server that matches is forgotten, so a call for one that was already
    // replaced leaves the current pointer alone; the master server's link back to the room is not
    // touched.
    if (m_MasterServer == master)
        m_MasterServer = nullptr;
}

void COrqNetServerListRoom::SetMasterServer(COrqNetMasterServer* master)
{
    if (m_MasterServer == master)
        return;
    // The old master server is detached here, and the new one is only attached when FindServers
    // calls SetRoom(this).
    if (m_MasterServer != nullptr)
        m_MasterServer->SetRoom(nullptr);
    m_MasterServer = master;
}

void COrqNetServerListRoom::FindServers()
{
    if (m_MasterServer != nullptr)
    {
        m_MasterServer->SetRoom(this);
        // Not identified: the list is asked for once the identification
        // answers (the browser asks again then).
        if (m_MasterServer->m_IsConnected == 0)
        {
            // Connect is called only when no attempt is under way and an address is set; in every
            // case the call returns without a list request, and the hosts already shown stay.
            if (m_MasterServer->m_IsTryingToConnect == 0 && m_MasterServer->m_ServerAddr.GetLength() != 0)
                m_MasterServer->Connect();
            return;
        }
        // Unlike the network path below, this path does not clear the list.
        m_MasterServer->Refresh();
        return;
    }
    // On the network path, the old hosts' pings are cancelled and the list is emptied before the
    // query, so the answers rebuild it from nothing.
    ClearHosts();
    if (m_Client != nullptr)
        m_Client->QuerySessions();
}

void COrqNetServerListRoom::OnHostListAnswered()
{
    // This is a count rather than a flag, so a new answer can be told apart from an earlier one
    // even when it added no host.
    ++m_ListAnswers;
    m_Changed = 1;
}

void COrqNetServerListRoom::ClearHosts()
{
    // Each host's pending ping is cancelled with the same server info that PingHost handed the
    // client; with no client, only the list is emptied.
    for (CMwNodRef<COrqNetMasterHost>& host : m_HostsInfos)
        if (m_Client != nullptr)
            m_Client->CancelPing(host->GetServerInfo());
    m_HostsInfos.SetCount(0);
    m_Changed = 1;
}

s32 COrqNetServerListRoom::FindHostByServerInfo(const CNetServerInfo& info) const
{
    // This is a linear scan where the first match wins, and hosts with no server info never match.
    for (u32 i = 0; i < m_HostsInfos.GetCount(); ++i)
        if (m_HostsInfos[i]->GetServerInfo() != nullptr &&
            SameStreamAddress(*m_HostsInfos[i]->GetServerInfo(), info))
            return static_cast<s32>(i);
    return -1;
}

void COrqNetServerListRoom::AddFoundServer(const CNetServerInfo& info)
{
    if (FindHostByServerInfo(info) >= 0 || m_HostsInfos.GetCount() >= MaxHosts)
        return;
    for (const CMwNodRef<COrqNetMasterHost>& host : m_HostsInfos)
        if (host->m_IsGuest == 0 && host->GetServerInfo() != nullptr &&
            SameAdvertisedServer(*host->GetServerInfo(), info))
            return;
    CMwNodRef<COrqNetMasterHost> host = new COrqNetMasterHost;
    host->SetFromServerInfo(info);
    // A found server is always marked hosting, so it counts in CountHostingHosts and can be
    // joinable.
    host->m_IsGuest = 0;
    m_HostsInfos.Add(host);
    m_Changed = 1;
}

void COrqNetServerListRoom::AddHost(COrqNetMasterHost* host)
{
    // A host that is refused is let go when held goes out of scope, in the same way that a kept
    // host's reference passes to the list.
    CMwNodRef<COrqNetMasterHost> held = host;
    if (host != nullptr && host->GetServerInfo() != nullptr &&
        FindHostByServerInfo(*host->GetServerInfo()) < 0 && m_HostsInfos.GetCount() < MaxHosts)
        m_HostsInfos.Add(held);
    // The change flag is set even when the host was refused.
    m_Changed = 1;
}

void COrqNetServerListRoom::PingHost(u32 index)
{
    COrqNetMasterHost* host = GetHost(index);
    if (host == nullptr)
        return;
    // This is cleared before the ping, so the host reads as not joinable until something sets it
    // again; with no client, it stays pending.
    host->m_IsReachable = 0;
    host->m_PingPending = 1;
    if (m_Client != nullptr)
        m_Client->PingServer(host->GetServerInfo());
}

bool COrqNetServerListRoom::IsHostJoinable(u32 index) const
{
    const COrqNetMasterHost* host = GetHost(index);
    // An index out of range gives false through GetHost's null.
    return host != nullptr && host->m_IsReachable != 0 && host->m_IsAccepting != 0 && host->m_IsGuest == 0;
}

bool COrqNetServerListRoom::JoinHost(u32 index)
{
    COrqNetMasterHost* host = GetHost(index);
    if (host == nullptr || host->GetServerInfo() == nullptr || m_Client == nullptr)
        return false;
    // The host name is recorded whatever Connect returns, so a failed attempt still sets
    // m_JoinedHostName.
    const bool connecting = m_Client->Connect(*host->GetServerInfo());
    // The client's game, whose advert names the host joined.
    CSalvorin* game = m_Client->GetGame();
    if (game != nullptr && game->GetNetDesc() != nullptr)
        game->GetNetDesc()->m_JoinedHostName = host->m_HostName;
    return connecting;
}

CNetServerInfo* COrqNetServerListRoom::GetHostServerInfo(u32 index) const
{
    COrqNetMasterHost* host = GetHost(index);
    return host != nullptr ? host->GetServerInfo() : nullptr;
}

u32 COrqNetServerListRoom::CountHostingHosts() const
{
    u32 count = 0;
    // Guests are skipped, so the result is at most GetHostCount.
    for (const CMwNodRef<COrqNetMasterHost>& host : m_HostsInfos)
        count += host->m_IsGuest == 0 ? 1 : 0;
    return count;
}

void COrqNetServerListRoom::SortHostsByName()
{
    // Names that compare equal regardless of case keep their current order, and a null name sorts
    // as an empty one, ahead of every other name.
    std::stable_sort(m_HostsInfos.begin(), m_HostsInfos.end(),
                     [](const CMwNodRef<COrqNetMasterHost>& a, const CMwNodRef<COrqNetMasterHost>& b)
                     {
                         const char* na = a->m_HostName.GetText() ? a->m_HostName.GetText() : "";
                         const char* nb = b->m_HostName.GetText() ? b->m_HostName.GetText() : "";
                         return strcasecmp(na, nb) < 0;
                     });
}

s32 COrqNetServerListRoom::FindHostByName(const char* name) const
{
    // Unlike the sort, this lookup is case-sensitive, so "Alpha" does not find "alpha".
    if (name == nullptr || name[0] == 0)
        return -1;
    for (u32 i = 0; i < m_HostsInfos.GetCount(); ++i)
    {
        const char* hostName = m_HostsInfos[i]->m_HostName.GetText();
        // Hosts with a null name are skipped rather than matched.
        if (hostName != nullptr && std::strcmp(hostName, name) == 0)
            return static_cast<s32>(i);
    }
    return -1;
}
