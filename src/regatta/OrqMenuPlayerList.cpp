/*
 * Mirrors the game room's clients into eight rows each frame and sends local ready ticks back to
 * the room. Update walks rows 0 to 7: rows below the room's client count show their entry and
 * ready box, editable only for a human player, and take their ready flag from the room's client
 * description; the other rows hide their controls. A box's edit reaches VirtualSet, which stores
 * the flag in the row's field through s_ReadyFields, and SetReady publishes it. After the rows,
 * UpdateGo and UpdateRaceSettings adjust sibling controls on the parent page.
 */
#include "regatta/OrqMenuPlayerList.h"

#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqMenuPlayerInfos.h"
#include "regatta/OrqMenuUtil.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetClientDesc.h"
#include "regatta/net/OrqNetGameRoom.h"

#include <cstdio>
#include <vector>

MW_REGISTER_CLASS(COrqMenuPlayerList, COrqMenuObject)

#define ORQ_PLAYER_READY(n)                                                            \
    static inline CMwMemberInfo Player##n##Ready =                                     \
        MwMemberValue(EMwType_Bool, MemberPlayer1Ready + (n - 1), "Player" #n "Ready", \
                      MW_FIELD(C, m_Player##n##Ready), "Player" #n " Ready", ReadSet);

struct COrqMenuPlayerList::SMwMembers
{
    using C = COrqMenuPlayerList;
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    // Each expansion builds one member: n = 3 gives id MemberPlayer1Ready + 2, name "Player3Ready"
    // and field m_Player3Ready, so an id minus MemberPlayer1Ready is the row that VirtualSet
    // indexes.
    ORQ_PLAYER_READY(1)
    ORQ_PLAYER_READY(2)
    ORQ_PLAYER_READY(3)
    ORQ_PLAYER_READY(4)
    ORQ_PLAYER_READY(5)
    ORQ_PLAYER_READY(6)
    ORQ_PLAYER_READY(7)
    ORQ_PLAYER_READY(8)
    static inline CMwMemberInfo* const Table[] = {&Player1Ready, &Player2Ready, &Player3Ready, &Player4Ready,
                                                  &Player5Ready, &Player6Ready, &Player7Ready, &Player8Ready};
};
MW_REGISTER_MEMBERS(COrqMenuPlayerList, COrqMenuPlayerList::SMwMembers::Table)
#undef ORQ_PLAYER_READY

namespace
{
CControl* PlayerListChild(const CControlContainer& list, const char* prefix, u32 number)
{
    // snprintf bounds the name to the 24-character buffer, truncating a longer one.
    char name[24];
    std::snprintf(name, sizeof(name), "%s%u", prefix, number);
    return OrqMenuFindChild(list, name);
}

COrqMenuPlayerInfos* PlayerListEntry(const CControlContainer& list, u32 row)
{
    // Row 0 looks for "Info1"; a child of another class counts as absent.
    CControl* child = PlayerListChild(list, "Info", row + 1);
    return child && child->IsKindOf(COrqMenuPlayerInfos::ClassId) ? static_cast<COrqMenuPlayerInfos*>(child)
                                                                  : nullptr;
}

// The row's record: the game's participant record of that row (the first
// one past them).
COrqPlayerInfo* PlayerListRecord(const CSalvorin* game, u32 row)
{
    // A row without its own record falls back to record 0, so it shows and acts on that player.
    if (COrqPlayerInfo* record = OrqMenuRecord(game, row))
        return record;
    return OrqMenuRecord(game, 0);
}

// The member a control's value is bound to (the last of its path); 0 while
// its path is not resolved.
u32 BoundMemberId(CControl& control)
{
    const CMwMemberPath& path = control.GetMemberPath();
    // The path's first step must be a member with a resolved value; that value is the member's
    // info, whose id is returned.
    if (path.GetCount() == 0 || path.GetKind(0) != MwPathKind_Member || path.GetValue(0) == 0)
        return 0;
    return reinterpret_cast<const CMwMemberInfo*>(path.GetValue(0))->m_MemberId;
}

// The controls below the container, the list itself left out, that set the
// race description.
void FindRaceSettingControls(CControlContainer& container, const CControl* list, std::vector<CControl*>& out)
{
    // Depth-first over the whole subtree: a container bound to a race setting is collected and
    // still searched, while the list and everything below it are skipped.
    for (u32 i = 0; i < container.GetChildCount(); ++i)
    {
        CControl* child = container.GetChild(i);
        if (child == nullptr || child == list)
            continue;
        if (CSalvorin::IsRaceSettingMember(BoundMemberId(*child)))
            out.push_back(child);
        if (child->IsKindOf(CControlContainer::ClassId))
            FindRaceSettingControls(*static_cast<CControlContainer*>(child), list, out);
    }
}

bool IsRaceKindChooser(CControl& control)
{
    const MwId* id = control.GetMwIdPtr();
    return id != nullptr && OrqMenuHasName(*id, COrqNetGameRoom::RaceKindControl);
}
} // namespace

COrqMenuPlayerList::COrqMenuPlayerList() = default;

COrqMenuPlayerList::~COrqMenuPlayerList() = default;

COrqNetGameRoom* COrqMenuPlayerList::GetRoom() const
{
    CSalvorin* game = GetGame();
    return game ? game->GetNetRoom() : nullptr;
}

u32 COrqMenuPlayerList::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // Ids outside the eight ready members go to the base; for example id MemberPlayer1Ready + 4 is
    // row 4, field m_Player5Ready.
    if (id < MemberPlayer1Ready || id >= MemberPlayer1Ready + RowCount)
        return COrqMenuObject::VirtualSet(path, value);
    u32 ready = 0;
    if (!MwTakeValue(path, value, ready))
        return MwParam_NullOrRange;
    const u32 row = id - MemberPlayer1Ready;
    // Any nonzero value is stored as 1, so IsReady and the room see only 0 or 1.
    this->*s_ReadyFields[row] = ready ? 1 : 0;
    SetReady(row);
    return MwParam_Ok;
}

void COrqMenuPlayerList::SetReady(u32 row)
{
    COrqNetGameRoom* room = GetRoom();
    // A row past the room's clients, or whose record is not a human of the room, keeps the stored
    // flag but sends nothing.
    if (!room || row >= room->GetClientCount() || row >= RowCount)
        return;
    const COrqPlayerInfo* record = PlayerListRecord(GetGame(), row);
    if (!record || !room->IsPlayerHuman(record->m_Id))
        return;
    room->SetReady(record->m_Id, this->*s_ReadyFields[row] != 0);
    // The flag is set in the room before the player's client description is sent.
    room->SendClientDesc(record->m_Id);
}

void COrqMenuPlayerList::OnAddedToScene()
{
    // The base's entry already ran one Update, so the rows it showed are hidden here until the
    // next frame's Update shows them again.
    COrqMenuObject::OnAddedToScene();
    for (u32 i = 0; i < GetChildCount(); ++i)
        if (CControl* child = GetChild(i))
            child->Hide();
}

void COrqMenuPlayerList::Update()
{
    COrqNetGameRoom* room = GetRoom();
    CSalvorin* game = GetGame();
    const u32 players = room ? room->GetClientCount() : 0;
    for (u32 row = 0; row < RowCount; ++row)
    {
        COrqMenuPlayerInfos* entry = PlayerListEntry(*this, row);
        CControl* box = PlayerListChild(*this, "Ready", row + 1);
        if (row < players)
        {
            const COrqPlayerInfo* record = PlayerListRecord(game, row);
            const COrqNetClientDesc* desc = record ? room->FindClient(record->m_Id) : nullptr;
            // The room's flag overwrites the stored one every frame, so a tick that SetReady did
            // not publish is undone on the next frame.
            this->*s_ReadyFields[row] = desc && desc->m_IsReady ? 1 : 0;
            const bool human = record && room->IsPlayerHuman(record->m_Id);
            if (entry)
            {
                entry->Show();
                entry->ShowControls(true);
                entry->SetReadOnly(!human);
            }
            if (box)
            {
                box->Show();
                box->SetIsReadOnly(!human);
                box->SetIsMouseFocus(human);
            }
        }
        else
        {
            // Rows past the client count keep their entry container but hide its three controls
            // and their ready box.
            if (entry)
            {
                entry->ShowControls(false);
                entry->SetReadOnly(true);
            }
            if (box)
            {
                box->Hide();
                box->SetIsReadOnly(true);
                box->SetIsMouseFocus(false);
            }
        }
    }
    UpdateGo(room);
    UpdateRaceSettings(room);
}

void COrqMenuPlayerList::UpdateRaceSettings(COrqNetGameRoom* room)
{
    CControlContainer* parent = GetParent();
    CSalvorin* game = GetGame();
    if (!parent || !game)
        return;
    const bool guest = game->IsNetworkGuest();
    // A host with nothing locked returns at once; a pass runs on every guest frame and on the
    // first host frame after a guest one, to unlock.
    if (!guest && !m_RaceSettingsLocked)
        return;
    std::vector<CControl*> controls;
    FindRaceSettingControls(*parent, this, controls);
    // Crowded means more than two clients: three clients on a host keep the race kind chooser
    // locked while the other choosers are freed.
    const bool crowded = room && room->GetClientCount() > 2;
    for (CControl* control : controls)
    {
        // The host's race kind stays locked while more than two sail.
        const bool lock = guest || (crowded && IsRaceKindChooser(*control));
        // Only a control whose read-only state differs is changed, so once locked a guest's pass
        // touches nothing.
        if (control->IsReadOnly() != lock)
            COrqNetGameRoom::SetChooserLocked(*control, lock);
    }
    m_RaceSettingsLocked = guest;
}

void COrqMenuPlayerList::UpdateGo(COrqNetGameRoom* room)
{
    CControlContainer* parent = GetParent();
    CControl* go = parent ? OrqMenuFindChild(*parent, "Go") : nullptr;
    if (!go)
        return;
    CSalvorin* game = GetGame();
    const COrqNetClientDesc* first = room && room->GetClientCount() > 0 ? room->GetClient(0) : nullptr;
    // Go appears only on the server, once client 0 is ready.
    const bool shown = first && game && game->IsServer() && first->m_IsReady;
    if (!shown)
    {
        go->Hide();
        return;
    }
    go->Show();
    CPlugTree* back = OrqMenuFindTree(go->GetTree(), "Texte_Fond");
    CPlugShader* shader = back ? back->GetShader() : nullptr;
    if (shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
    {
        static constexpr f32 s_AllReady[3] = {0.1f, 1.0f, 0.1f};
        static constexpr f32 s_Waiting[3] = {1.0f, 0.1f, 0.1f};
        // Green when every client is ready, red otherwise: three clients with two ready show red.
        const bool all = room->GetNbPlayerReady() == room->GetClientCount();
        static_cast<CPlugShaderGeneric*>(shader)->SetEmissive(true, all ? s_AllReady : s_Waiting, false);
    }
}
