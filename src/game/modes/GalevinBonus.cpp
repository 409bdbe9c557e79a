#include "game/modes/GalevinBonus.h"

MW_REGISTER_CLASS(CGalevinBonus, CGameTriggerBonus)

CGalevinBonus::CGalevinBonus()
{
    m_IsRespawning = 1;
}

CGalevinBonus::~CGalevinBonus() = default;
