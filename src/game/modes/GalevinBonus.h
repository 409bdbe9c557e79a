// CGalevinBonus: a bonus of the second racing mode's race: a heart (a
// point), a gold pan or a speed boost, taken on contact and back after its
// respawn time.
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

public:
    CGalevinBonus();
    ~CGalevinBonus() override;

    u32 m_BonusType = GalevinBonus_Heart;
};
