/*
 * Runs the lobby of a network game: a list of client descriptions kept sorted by participant id, a
 * count of ready ones, and the game's race description. OnClientDescReceived first reads each
 * incoming description into a scratch object. A new peer is then bound to a free menu record of
 * the game, and the fields are copied into the live record. OnRaceDescReceived reads into the
 * game's race description. Each add or remove sorts the list again and republishes the advert with
 * the list's length. A peer joining when two descriptions exist locks the lobby's race-kind
 * choosers, and a removal that leaves two unlocks them. Outgoing forms go through Send, which
 * targets one slot, every guest when hosting, or the host.
 */
#include "regatta/net/OrqNetGameRoom.h"

#include "control/ControlContainer.h"
#include "control/ControlEntry.h"
#include "control/ControlEnum.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "hms/HmsItem.h"
#include "net/NetClientSlot.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"
#include "regatta/net/NetFormOrqGameConfig.h"
#include "regatta/net/OrqNetClient.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetServer.h"

#include <algorithm>
#include <cstring>

MW_REGISTER_CLASS(COrqNetGameRoom, CMwNod)

namespace
{
constexpr u32 NetRoomRead = MwAccess_Read;
// The client list also allows writes through a virtual set, so any write to it reaches VirtualSet
// below.
constexpr u32 NetRoomReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

// A null node, a node without an id, or an id with null text counts as no match.
bool HasIdName(CMwNod* nod, const char* name)
{
    const MwId* id = nod != nullptr ? nod->GetMwIdPtr() : nullptr;
    if (id == nullptr)
        return false;
    const CFastString text = id->GetName();
    return text.GetText() != nullptr && std::strcmp(text.GetText(), name) == 0;
}

// Every control of the tree below the container named so.
void FindNamedControls(CControlContainer& container, const char* name, CFastBuffer<CControl*>& out)
{
    // Depth-first: a matching container is collected, and its children are still searched.
    for (u32 i = 0; i < container.GetChildCount(); ++i)
    {
        CControl* child = container.GetChild(i);
        if (child == nullptr)
            continue;
        if (HasIdName(child, name))
            out.Add(child);
        if (child->IsKindOf(CControlContainer::ClassId))
            FindNamedControls(*static_cast<CControlContainer*>(child), name, out);
    }
}

// A chooser's text colour (red, green, blue): grey while it is locked, white
// when it is free.
void FillChooserGrey(f32* colour, bool lock)
{
    // Only the first three channels are written; any alpha channel is left to the caller.
    std::fill(colour, colour + 3, lock ? 0.5f : 1.0f);
}
} // namespace

struct COrqNetGameRoom::SMwMembers
{
    using C = COrqNetGameRoom;
    static inline CMwMemberInfo NbPlayerReady =
        MwMemberValue(EMwType_Natural, MemberNbPlayerReady, "NbPlayerReady", MW_FIELD(C, m_NbPlayerReady),
                      "NbPlayerReady", NetRoomRead);
    static inline CMwMemberInfoClass ServerInfo =
        MwMemberClass(MemberServerInfo, "ServerInfo", MW_FIELD(C, m_ServerDesc), "Server Desc", NetRoomRead,
                      MwToolFlags_Default, &COrqNetServerDesc::s_MwClassInfo);
    static inline CMwMemberInfoContainer ClientInfos = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberClientInfos, "ClientInfos",
        MW_FIELD(C, m_ClientDescs), "Client Descs", NetRoomReadSet, MwToolFlags_Default, NetRoomReadSet,
        "ClientInfo", &COrqNetClientDesc::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&NbPlayerReady, &ServerInfo, &ClientInfos};
};
MW_REGISTER_MEMBERS(COrqNetGameRoom, COrqNetGameRoom::SMwMembers::Table)

// Made by its class record from the network menus: the one (global) game
// object is its game.
COrqNetGameRoom::COrqNetGameRoom() : COrqNetGameRoom(CSalvorin::Get()) {}

COrqNetGameRoom::COrqNetGameRoom(CSalvorin* game) : m_Game(game)
{
    if (m_Game != nullptr)
        m_ServerDesc = m_Game->GetRaceDesc();
}

COrqNetGameRoom::~COrqNetGameRoom() = default;

u32 COrqNetGameRoom::VirtualSet(CMwMemberPath* path, const void* value)
{
    // Only paths that start at ClientInfos are handled here. Such a path is the member, an index,
    // then a member of that description.
    if (MwCurrentMemberId(path) != MemberClientInfos)
        return CMwNod::VirtualSet(path, value);
    // The ClientInfos member is dropped so that the index becomes the current step of the path.
    path->Pop(nullptr);
    u32 index = 0;
    // A missing or unreadable index, or one past the end, answers NullOrRange. For example, index
    // 3 fails when there are three descriptions.
    if (!path->HasCurrent() || path->PopIndex(&index) != MwParam_Ok || index >= m_ClientDescs.GetCount())
        return MwParam_NullOrRange;
    COrqNetClientDesc* desc = m_ClientDescs[index].Get();
    if (!path->HasCurrent())
        return MwParam_NullOrRange;
    // Members other than Ready are set on the description itself.
    if (MwCurrentMemberId(path) != COrqNetClientDesc::MemberReady)
        return desc->ParamSet(path, value);
    u32 ready = 0;
    if (!MwTakeValue(path, value, ready) || desc->GetInfo() == nullptr)
        return MwParam_NullOrRange;
    const u32 id = desc->GetInfo()->m_Id;
    // Ready goes through SetReady so that m_NbPlayerReady stays in step. The changed description
    // is then sent to the peers.
    SetReady(id, ready != 0);
    SendClientDesc(id);
    return MwParam_Ok;
}

void COrqNetGameRoom::Sort()
{
    // A description without a record sorts last under the key 0xFFFFFFFF. stable_sort keeps equal
    // keys in their current order.
    std::stable_sort(m_ClientDescs.begin(), m_ClientDescs.end(),
                     [](const CMwNodRef<COrqNetClientDesc>& a, const CMwNodRef<COrqNetClientDesc>& b)
                     {
                         const u32 ia = a->GetInfo() != nullptr ? a->GetInfo()->m_Id : 0xFFFFFFFFu;
                         const u32 ib = b->GetInfo() != nullptr ? b->GetInfo()->m_Id : 0xFFFFFFFFu;
                         return ia < ib;
                     });
}

void COrqNetGameRoom::UpdateAdvert()
{
    if (m_Game == nullptr)
        return;
    // The advert's player count is set to the list's length before the advert is published.
    if (COrqNetMasterHost* advert = m_Game->GetNetDesc())
        advert->m_PlayerCount = m_ClientDescs.GetCount();
    m_Game->PublishAdvert(false);
}

COrqNetClientDesc* COrqNetGameRoom::AddClient(COrqPlayerInfo* info)
{
    CMwNodRef<COrqNetClientDesc> desc = new COrqNetClientDesc;
    desc->m_IsReady = 0;
    desc->SetInfo(info);
    // Sort may move the new entry, so its pointer is returned rather than its index.
    m_ClientDescs.Add(desc);
    Sort();
    UpdateAdvert();
    return desc.Get();
}

COrqNetClientDesc* COrqNetGameRoom::FindClient(u32 id) const
{
    const s32 index = IndexOfClient(id);
    return index >= 0 ? m_ClientDescs[static_cast<u32>(index)].Get() : nullptr;
}

s32 COrqNetGameRoom::IndexOfClient(u32 id) const
{
    // Linear search. A description without a record never matches, and no match answers -1.
    for (u32 i = 0; i < m_ClientDescs.GetCount(); ++i)
        if (m_ClientDescs[i]->GetInfo() != nullptr && m_ClientDescs[i]->GetInfo()->m_Id == id)
            return static_cast<s32>(i);
    return -1;
}

void COrqNetGameRoom::RemoveClient(u32 id)
{
    const s32 found = IndexOfClient(id);
    if (found < 0)
        return;
    const u32 index = static_cast<u32>(found);
    // The local reference keeps the description reachable after it leaves the list, so its record
    // can still go to RemoveRaceParticipant.
    CMwNodRef<COrqNetClientDesc> desc = m_ClientDescs[index];
    // The ready count drops only for a ready description, and never below zero.
    if (desc->m_IsReady != 0 && m_NbPlayerReady > 0)
        --m_NbPlayerReady;
    const u32 last = m_ClientDescs.GetCount() - 1;
    // Removal swaps in the last entry, which breaks the order, so Sort follows. For example,
    // removing id 2 from ids 1,2,3,4 gives 1,4,3, and sorting gives 1,3,4.
    if (index != last)
        m_ClientDescs[index] = m_ClientDescs[last];
    m_ClientDescs.RemoveLast();
    Sort();
    if (m_Game != nullptr)
        m_Game->RemoveRaceParticipant(desc->GetInfo());
    desc = nullptr;
    UpdateAdvert();
    // This unlocks only when exactly two descriptions remain after the removal.
    SetRaceKindLocked(false);
}

void COrqNetGameRoom::SetReady(u32 id, bool ready)
{
    COrqNetClientDesc* desc = FindClient(id);
    if (desc == nullptr)
        return;
    const u32 flag = ready ? 1 : 0;
    // The count moves only on a real change. Calling SetReady(id, true) twice counts the
    // participant once.
    if (desc->m_IsReady == 0 && flag != 0)
        ++m_NbPlayerReady;
    else if (desc->m_IsReady != 0 && flag == 0 && m_NbPlayerReady > 0)
        --m_NbPlayerReady;
    desc->m_IsReady = flag;
}

bool COrqNetGameRoom::IsPlayerHuman(u32 id) const
{
    const COrqNetClientDesc* desc = FindClient(id);
    return desc != nullptr && desc->GetInfo() != nullptr &&
           desc->GetInfo()->m_PlayerType == EOrqPlayerType_Human;
}

void COrqNetGameRoom::SetRaceKindLocked(bool lock)
{
    if (m_ClientDescs.GetCount() != 2 || m_Game == nullptr)
        return;
    // The choosers are looked up in the shown menu's player-list frame. With no menu or no frame,
    // nothing changes.
    CGameMenu* menu = m_Game->GetShownMenu();
    CGameMenuFrame* frame = menu != nullptr ? menu->FindFrame(PlayerListFrame) : nullptr;
    if (frame == nullptr)
        return;
    CFastBuffer<CControl*> controls;
    FindNamedControls(*frame, RaceKindControl, controls);
    for (CControl* control : controls)
        SetChooserLocked(*control, lock);
}

void COrqNetGameRoom::SetChooserLocked(CControl& control, bool lock)
{
    // While locked, the control is read-only and can take neither keyboard nor mouse focus.
    control.SetFlag(CControl::Flag_IsReadOnly, lock);
    control.SetFlag(CControl::Flag_CanHaveFocus, !lock);
    control.SetFlag(CControl::Flag_IsMouseFocus, !lock);
    if (control.IsKindOf(CControlEnum::ClassId))
    {
        f32* colour = static_cast<CControlEnum&>(control).m_Color;
        FillChooserGrey(colour, lock);
        // For an enum chooser, the fourth colour channel is kept opaque in both states.
        colour[3] = 1.0f;
    }
    else if (control.IsKindOf(CControlEntry::ClassId))
    {
        FillChooserGrey(static_cast<CControlEntry&>(control).m_Color, lock);
        // Shown read-only when it entered the page, the line lost the
        // cursor's picking: freed, it takes clicks again.
        if (!lock)
            if (CHmsItem* item = control.GetItem())
                item->SetPickable();
    }
    // The control is redrawn after its flags and colour change.
    control.UpdateVisual();
}

COrqPlayerInfo* COrqNetGameRoom::TakeFreeRecord() const
{
    if (m_Game == nullptr)
        return nullptr;
    // The search starts after the local players' records, so those records are never given to a
    // network participant.
    for (u32 i = m_Game->GetLocalPlayerCount(); i < CSalvorin::SetSize; ++i)
    {
        COrqPlayerInfo* record = m_Game->GetMenuParticipant(i);
        if (record == nullptr)
            continue;
        bool held = false;
        // A record already held by any description is skipped.
        for (const CMwNodRef<COrqNetClientDesc>& desc : m_ClientDescs)
            held = held || desc->GetInfo() == record;
        if (!held)
            return record;
    }
    return nullptr;
}

bool COrqNetGameRoom::OnClientDescReceived(CNetFormOrqGameConfig& form)
{
    const u32 id = form.m_PlayerId;
    COrqNetClientDesc* desc = FindClient(id);
    // Read aside first: a short payload changes nothing.
    CMwNodRef<COrqNetClientDesc> read = new COrqNetClientDesc;
    read->SetInfo(CMwNodRef<COrqPlayerInfo>(new COrqPlayerInfo).Get());
    // Seeding the scratch record with the known participant's flag means an out-of-range incoming
    // flag falls back to that participant's current flag, not to the fresh record's flag.
    if (desc != nullptr && desc->GetInfo() != nullptr)
        read->GetInfo()->m_Flag = desc->GetInfo()->m_Flag;
    // ReadFromBuffer reads from the current position without rewinding, so the payload is rewound
    // first.
    form.m_Payload.Rewind();
    try
    {
        read->ReadFromBuffer(form.m_Payload, m_Game);
    }
    catch (const CClassicBufferException&)
    {
        LogLine.Clear();
        LogLine.AppendFormat("NetRoom: short description of player %u dropped\r\n", id);
        LogFlush();
        return false;
    }
    bool added = false;
    if (desc == nullptr)
    {
        // A new peer needs a free record. Without one, the description is refused before any room
        // state changes.
        COrqPlayerInfo* record = TakeFreeRecord();
        if (record == nullptr)
        {
            LogLine.Clear();
            LogLine.AppendFormat("NetRoom: no free participant record for player %u: description refused\r\n",
                                 id);
            LogFlush();
            return false;
        }
        // This lock takes effect only while the list still holds two descriptions, that is, just
        // before a third joins.
        SetRaceKindLocked(true);
        record->m_Id = id;
        record->m_PlayerType = EOrqPlayerType_Net;
        // The buckets are grown up to the spectator type so that the net bucket index exists.
        if (m_Game->m_CurrentPlayerInfos.GetBucketCount() <= EOrqPlayerType_Net)
            m_Game->m_CurrentPlayerInfos.SetBucketCount(EOrqPlayerType_Spectator + 1);
        // A reused record that is already among the current players is not added a second time.
        if (!m_Game->m_CurrentPlayerInfos.Contains(record))
            m_Game->m_CurrentPlayerInfos.AddToBucket(record, EOrqPlayerType_Net);
        desc = AddClient(record);
        added = true;
    }
    COrqPlayerInfo& info = *desc->GetInfo();
    const COrqPlayerInfo& source = *read->GetInfo();
    // Fields are copied one by one into the live record, so the scratch record's id is never used.
    info.m_Name = source.m_Name;
    info.m_Flag = source.m_Flag;
    info.m_Boat = source.m_Boat;
    info.m_Color = source.m_Color;
    info.m_BoatName = source.m_BoatName;
    info.m_Login = source.m_Login;
    info.m_Id = id;
    // The boat is checked after the copied boat value is in place.
    info.CheckBoat();
    // SetReady comes last, so the ready count follows the received switch for both new and known
    // peers.
    SetReady(id, read->m_IsReady != 0);
    return added;
}

void COrqNetGameRoom::OnRaceDescReceived(CNetFormOrqGameConfig& form)
{
    if (m_Game == nullptr || m_Game->GetRaceDesc() == nullptr)
        return;
    // The payload is rewound so that it reads from the start, whatever was read before.
    form.m_Payload.Rewind();
    try
    {
        m_Game->GetRaceDesc()->ReadPayload(form.m_Payload);
    }
    catch (const CClassicBufferException&)
    {
        LogLine.Clear();
        LogLine.Append("NetRoom: short race description\r\n");
        LogFlush();
    }
    // Every participant's boat is checked again after the race description is read, including
    // after a short payload.
    for (const CMwNodRef<COrqNetClientDesc>& desc : m_ClientDescs)
        if (desc->GetInfo() != nullptr)
            desc->GetInfo()->CheckBoat();
}

void COrqNetGameRoom::Send(CNetNod& form, CNetClientSlot* slot)
{
    // A given slot takes precedence; otherwise the role of this machine decides the target.
    if (slot != nullptr)
    {
        slot->SendForm(form);
        return;
    }
    if (m_Game == nullptr)
        return;
    if (m_Game->IsServer())
    {
        if (COrqNetServer* server = m_Game->GetServer())
            server->SendFormToAll(form);
    }
    else if (COrqNetClient* client = m_Game->GetClient())
        client->SendForm(form);
}

void COrqNetGameRoom::SendRaceDesc(CNetClientSlot* slot)
{
    if (m_Game == nullptr || m_Game->GetRaceDesc() == nullptr)
        return;
    CMwNodRef<CNetFormOrqGameConfig> form = new CNetFormOrqGameConfig;
    form->m_Kind = CNetFormOrqGameConfig::Kind_RaceDesc;
    m_Game->GetRaceDesc()->WritePayload(form->m_Payload);
    Send(*form, slot);
}

void COrqNetGameRoom::SendClientDesc(u32 id, CNetClientSlot* slot)
{
    // The id 0xFFFFFFFF is skipped; it is the same key Sort gives to descriptions without a
    // record.
    if (id == 0xFFFFFFFFu)
        return;
    COrqNetClientDesc* desc = FindClient(id);
    if (desc == nullptr)
        return;
    CMwNodRef<CNetFormOrqGameConfig> form = new CNetFormOrqGameConfig;
    form->m_Kind = CNetFormOrqGameConfig::Kind_ClientDesc;
    form->m_PlayerId = id;
    desc->WriteToBuffer(form->m_Payload);
    Send(*form, slot);
}

void COrqNetGameRoom::SendAllClientDescs(CNetClientSlot* slot)
{
    // One form is sent per description that has a record, in the list's id order.
    for (u32 i = 0; i < m_ClientDescs.GetCount(); ++i)
        if (COrqPlayerInfo* info = m_ClientDescs[i]->GetInfo())
            SendClientDesc(info->m_Id, slot);
}
