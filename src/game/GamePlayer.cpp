/*
 * Registers CGamePlayer and exposes four members (Control, Mobil, UI, Name) through a static
 * member table. The player holds counted references to a control, a display holder and a mobil.
 * SetControl and SetUI link each one back to this player, while SetMobil stores a duplicate rather
 * than the mobil it is given. Update forwards to the holder and then to the control. The
 * destructor releases all three, and a mobil that still has a sector is detached first.
 */
#include "game/GamePlayer.h"

#include "game/GameControlPlayer.h"
#include "game/GameMemberSet.h"
#include "game/GameUIPlayer.h"
#include "scene/SceneMobil.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CGamePlayer, CGameNod)

struct CGamePlayer::SMwMembers
{
    using C = CGamePlayer;
    // Control carries MwAccess_VirtualSet, so writes through a member path reach VirtualSet
    // instead of overwriting m_Control directly, and the new control gets its player link.
    static inline CMwMemberInfoClass Control =
        MwMemberClass(Member_Control, "Control", MW_FIELD(C, m_Control), "Control",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CGameControlPlayer::s_MwClassInfo);
    static inline CMwMemberInfoClass Mobil =
        MwMemberClass(Member_Mobil, "Mobil", MW_FIELD(C, m_Mobil), "Mobil", MwAccess_Read,
                      MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoClass UI =
        MwMemberClass(Member_UI, "UI", MW_FIELD(C, m_UI), "UI", MwAccess_Read, MwToolFlags_Default,
                      &CGameUIPlayer::s_MwClassInfo);
    static inline CMwMemberInfo Name = MwMemberValue(EMwType_String, Member_Name, "Name", MW_FIELD(C, m_Name),
                                                     "Name", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Control, &Mobil, &UI, &Name};
};
MW_REGISTER_MEMBERS(CGamePlayer, CGamePlayer::SMwMembers::Table)

CGamePlayer::CGamePlayer() = default;

CGamePlayer::~CGamePlayer()
{
    MwStoreRef(m_UI, nullptr);
    MwStoreRef(m_Control, nullptr);
    // Detaching happens before the release, so the mobil leaves its sector while this player still
    // holds it.
    if (m_Mobil && m_Mobil->GetSector())
        m_Mobil->Detach();
    MwStoreRef(m_Mobil, nullptr);
}

u32 CGamePlayer::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // A null path, a path with no current member and every member other than Control fall through
    // to the base class.
    if (!member || member->m_MemberId != Member_Control)
        return CGameNod::VirtualSet(path, value);
    return GameSetNodMember(path, value, m_Control,
                            [this](CGameControlPlayer* control) { SetControl(control); });
}

bool CGamePlayer::IsActive()
{
    return true;
}

void CGamePlayer::Update()
{
    if (m_UI)
        m_UI->Update();
    if (m_Control)
        m_Control->Update();
}

void CGamePlayer::SetControl(CGameControlPlayer* control)
{
    // The link is made before the reference is stored, so a null control simply clears m_Control.
    if (control)
        control->SetGamePlayer(this);
    MwStoreRef(m_Control, control);
}

void CGamePlayer::SetUI(CGameUIPlayer* ui)
{
    if (ui)
        ui->SetGamePlayer(this);
    MwStoreRef(m_UI, ui);
}

void CGamePlayer::SetMobil(CSceneMobil* mobil)
{
    // The old mobil is released before anything else, so a null argument or a failed duplication
    // leaves the player with no mobil.
    MwStoreRef(m_Mobil, nullptr);
    if (!mobil)
        return;
    // The copy is read back from the mobil's own archive: same class.
    CMwNod* copy = mobil;
    // On success, copy names the new node and that is what is kept; the caller's mobil is never
    // stored.
    if (DuplicateNod(copy, false))
        MwStoreRef(m_Mobil, static_cast<CSceneMobil*>(copy));
}

void CGamePlayer::SetName(const char* text)
{
    m_Name.Set(text);
}
