// CGameUIPlayer: the holder of a player's display parts, by key. Each entry
// keeps an element (a mobil shown and hidden with the display) and an owner
// node kept alive with it (the 2D scene that shows the element).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CGamePlayer;
class CSceneMobil;

class CGameUIPlayer : public CMwNod
{
    MW_DECLARE_CLASS(CGameUIPlayer, 0x03036000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Player = ClassId,
    };
    struct SEntry
    {
        s32 m_Key = 0;
        CMwNodRef<CSceneMobil> m_Element;
        CMwNodRef<CMwNod> m_Owner;
    };

    CGameUIPlayer();
    ~CGameUIPlayer() override;

    // ---- Operation added ----
    // The display's per-frame step (nothing here).
    virtual void Update();

    // False, changing nothing, when an entry has the key (or a node is none);
    // else appends the entry, keeping both nodes (counted).
    bool AddEntry(s32 key, CSceneMobil* element, CMwNod* owner);
    // The index of the entry with the key, or -1.
    s32 FindEntry(s32 key) const;
    CSceneMobil* FindFirst(s32 key) const;
    CMwNod* FindSecond(s32 key) const;
    void ShowAll();
    void HideAll();
    void ShowEntry(s32 key);
    void HideEntry(s32 key);

    u32 GetEntryCount() const { return m_Entries.GetCount(); }
    CGamePlayer* GetGamePlayer() const { return m_GamePlayer; }
    void SetGamePlayer(CGamePlayer* player) { m_GamePlayer = player; }

    CGamePlayer* m_GamePlayer = nullptr; // not counted
    CFastBuffer<SEntry> m_Entries;
};
