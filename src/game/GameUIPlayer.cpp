/*
 * Keeps a list of keyed entries, each pairing a display mobil with an owner node, both held by
 * counted references, and shows or hides the mobils all together or by key. Because AddEntry keeps
 * keys unique, FindEntry's linear search finds at most one entry, and FindFirst, FindSecond,
 * ShowEntry and HideEntry build on it and ignore unknown keys. The player member is a plain
 * pointer that the member system can read and write.
 */
#include "game/GameUIPlayer.h"

#include "game/GamePlayer.h"
#include "scene/SceneMobil.h"

MW_REGISTER_CLASS(CGameUIPlayer, CMwNod)

struct CGameUIPlayer::SMwMembers
{
    static inline CMwMemberInfoClass Player =
        MwMemberClass(Member_Player, "Player", MW_FIELD(CGameUIPlayer, m_GamePlayer), "Player",
                      MwAccess_Read | MwAccess_Write, MwToolFlags_Default, &CGamePlayer::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Player};
};
MW_REGISTER_MEMBERS(CGameUIPlayer, CGameUIPlayer::SMwMembers::Table)

CGameUIPlayer::CGameUIPlayer() = default;

CGameUIPlayer::~CGameUIPlayer()
{
    // Both references of each entry are reset before the buffer is cleared.
    for (SEntry& entry : m_Entries)
    {
        entry.m_Element.Reset();
        entry.m_Owner.Reset();
    }
    m_Entries.Clear();
}

void CGameUIPlayer::Update() {}

bool CGameUIPlayer::AddEntry(s32 key, CSceneMobil* element, CMwNod* owner)
{
    // Refusing null nodes means ShowAll and HideAll never meet an entry without an element.
    if (!element || !owner || FindEntry(key) >= 0)
        return false;
    SEntry& entry = m_Entries.Add(SEntry{});
    entry.m_Key = key;
    entry.m_Element = element;
    entry.m_Owner = owner;
    return true;
}

s32 CGameUIPlayer::FindEntry(s32 key) const
{
    // The search is linear in the number of entries and stops at the only match.
    for (u32 i = 0; i < m_Entries.GetCount(); ++i)
        if (m_Entries[i].m_Key == key)
            return static_cast<s32>(i);
    return -1;
}

CSceneMobil* CGameUIPlayer::FindFirst(s32 key) const
{
    const s32 index = FindEntry(key);
    return index >= 0 ? m_Entries[static_cast<u32>(index)].m_Element.Get() : nullptr;
}

CMwNod* CGameUIPlayer::FindSecond(s32 key) const
{
    const s32 index = FindEntry(key);
    return index >= 0 ? m_Entries[static_cast<u32>(index)].m_Owner.Get() : nullptr;
}

void CGameUIPlayer::ShowAll()
{
    for (SEntry& entry : m_Entries)
        entry.m_Element->Show();
}

void CGameUIPlayer::HideAll()
{
    for (SEntry& entry : m_Entries)
        entry.m_Element->Hide();
}

void CGameUIPlayer::ShowEntry(s32 key)
{
    if (CSceneMobil* element = FindFirst(key))
        element->Show();
}

void CGameUIPlayer::HideEntry(s32 key)
{
    if (CSceneMobil* element = FindFirst(key))
        element->Hide();
}
