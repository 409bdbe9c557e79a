// CGalevinBonus: a bonus of the second racing mode's race: a heart (a
// point), a gold pan or a speed boost, taken on contact and back after its
// respawn time, which its type sets once the bonus is loaded (2 s for a
// heart, 5 s for gold, 30 s for the special).
//
// Chunk ClassId: u32 BonusType.
#pragma once

#include "game/GameTriggerBonus.h"

enum EGalevinBonusType : u32
{
    GalevinBonus_Heart = 0,
    GalevinBonus_Gold = 1,
    GalevinBonus_Special = 2,
};

class CGalevinBonus : public CGameTriggerBonus
{
    MW_DECLARE_CLASS(CGalevinBonus, 0x03064000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameTriggerBonus, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_BonusType = ClassId,
    };
    static constexpr f32 HeartRespawnSeconds = 2.f;
    static constexpr f32 GoldRespawnSeconds = 5.f;
    static constexpr f32 SpecialRespawnSeconds = 30.f;

    CGalevinBonus();
    ~CGalevinBonus() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The node's after-load step, then respawning on, after the time of the
    // type (another type keeps the time stored).
    void OnLoaded() override;
    // The bonus's own activation (script, off, respawn), then the
    // application's bonus rule.
    void Activate() override;

    u32 m_BonusType = GalevinBonus_Heart;
};
