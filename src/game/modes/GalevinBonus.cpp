/*
 * Registers the bonus class with one editable member, the type named Heart, Gold or Special, and
 * stores it in the class's own chunk. Once loaded, the type picks the respawn delay. On activation
 * the base bonus runs first, then the Galevin application's bonus rule if it owns the stage.
 */
#include "game/modes/GalevinBonus.h"

#include "foundation/base/ClassicArchive.h"
#include "game/GameStage.h"
#include "game/GameStageTriggers.h"
#include "game/modes/Galevin.h"

MW_REGISTER_CLASS(CGalevinBonus, CGameTriggerBonus)

namespace
{
const char* const s_BonusTypeNames[] = {"Heart", "Gold", "Special"};
} // namespace

struct CGalevinBonus::SMwMembers
{
    using C = CGalevinBonus;
    static inline CMwMemberInfoEnum BonusType = MwMemberEnum(
        Member_BonusType, "BonusType", MW_FIELD(C, m_BonusType), "Bonus Type", MwAccess_Read | MwAccess_Write,
        MwToolFlags_Default, "EGalevinBonusType", s_BonusTypeNames);
    static inline CMwMemberInfo* Table[] = {&BonusType};
};
MW_REGISTER_MEMBERS(CGalevinBonus, CGalevinBonus::SMwMembers::Table)

CGalevinBonus::CGalevinBonus()
{
    m_IsRespawning = 1;
}

CGalevinBonus::~CGalevinBonus() = default;

u32 CGalevinBonus::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Base-class chunks go to the base; this class's own chunk holds only the type, read or
    // written as one u32.
    if (chunkId != ClassId)
        return CGameTriggerBonus::ArchiveChunk(ar, chunkId);
    ar.ArchiveNat32(&m_BonusType);
    return 0;
}

void CGalevinBonus::OnLoaded()
{
    CGameTriggerBonus::OnLoaded();
    // Set again after the base step, whatever the loaded chunks held.
    m_IsRespawning = 1;
    switch (m_BonusType)
    {
    case GalevinBonus_Heart:
        m_RespawningTime = HeartRespawnSeconds;
        break;
    case GalevinBonus_Gold:
        m_RespawningTime = GoldRespawnSeconds;
        break;
    case GalevinBonus_Special:
        m_RespawningTime = SpecialRespawnSeconds;
        break;
    // A type outside the enum, such as 7 from a file, keeps the stored respawn time.
    default:
        break;
    }
}

void CGalevinBonus::Activate()
{
    // The script may let go of this bonus: it stays for the rule.
    const CMwNodRef<CGalevinBonus> keep(this);
    CGameTriggerBonus::Activate();
    CGameStageTriggers* prop = GetStageProp();
    CGameStage* stage = prop ? prop->GetStage() : nullptr;
    CGameApp* game = stage ? stage->GetGame() : nullptr;
    if (game && game->IsKindOf(CGalevin::ClassId))
        static_cast<CGalevin*>(game)->OnBonus(this);
}
