// COrqNetServerListRoom: the server browser's data: the hosts found on the
// network or listed by the master server, with their ping results. Hosts
// are told apart by the resolved stream address and port of their server
// description. At most MaxHosts are kept (each found host opens a stream
// ping); the hosts past them are dropped.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "regatta/net/OrqNetMasterHost.h"

class CNetServerInfo;
class COrqNetClient;
class COrqNetMasterServer;

class COrqNetServerListRoom : public CMwNod
{
    MW_DECLARE_CLASS(COrqNetServerListRoom, 0x21011000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 MemberFindServers = ClassId;
    static constexpr u32 MemberHostsInfos = ClassId + 1;
    static constexpr u32 MaxHosts = 256;

    // The factory's room has no client and no master server.
    COrqNetServerListRoom();
    COrqNetServerListRoom(COrqNetClient* client, COrqNetMasterServer* master);
    // The hosts cleared; the master server forgets the room.
    ~COrqNetServerListRoom() override;

    // With a master server: attached to it and its list asked for; one not
    // identified (nor identifying) is asked to identify again first, when
    // it has an address. Without: the list emptied, then a session query.
    void FindServers();
    // The master server's list came (it may have held no host): counted,
    // and the room marked changed.
    void OnHostListAnswered();
    u32 GetListAnswerCount() const { return m_ListAnswers; }
    void ClearHosts();
    // A host answering a session query; nothing when listed already (the
    // same resolved stream address, or the same advertised description: one
    // server answering from another of its addresses) or full.
    void AddFoundServer(const CNetServerInfo& info);
    // A listed host taken over (counted); dropped when listed already or full.
    void AddHost(COrqNetMasterHost* host);
    void PingHost(u32 index);
    bool IsHostJoinable(u32 index) const;
    bool JoinHost(u32 index);

    u32 GetHostCount() const { return m_HostsInfos.GetCount(); }
    COrqNetMasterHost* GetHost(u32 index) const
    {
        return index < m_HostsInfos.GetCount() ? m_HostsInfos[index].Get() : nullptr;
    }
    CNetServerInfo* GetHostServerInfo(u32 index) const;
    u32 CountHostingHosts() const;
    // Same resolved stream address and port; -1 when none.
    s32 FindHostByServerInfo(const CNetServerInfo& info) const;
    // Case-insensitive, stable. The same hosts in another order: the room is
    // not marked changed (the page that sorts them after redrawing them
    // would otherwise redraw every frame).
    void SortHostsByName();
    // Exact match; -1 for an empty name or when absent.
    s32 FindHostByName(const char* name) const;

    bool IsChanged() const { return m_Changed != 0; }
    void SetChanged(bool changed) { m_Changed = changed ? 1 : 0; }
    COrqNetClient* GetClient() const { return m_Client; }
    COrqNetMasterServer* GetMasterServer() const { return m_MasterServer; }
    // The master server goes (or changes): the room stops feeding from it.
    void ForgetMasterServer(COrqNetMasterServer* master);
    // The game's master server now (none: the local network): the room asks
    // it from the next FindServers on.
    void SetMasterServer(COrqNetMasterServer* master);

    CFastBuffer<CMwNodRef<COrqNetMasterHost>> m_HostsInfos;

private:
    u32 m_Changed = 1;
    u32 m_ListAnswers = 0;
    COrqNetClient* m_Client = nullptr;             // not counted: the game owns it
    COrqNetMasterServer* m_MasterServer = nullptr; // not counted: the game owns it
};
