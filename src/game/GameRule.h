// CGameRule: a process that plays a rule of the game (the player controls
// derive from it).
#pragma once

#include "game/GameProcess.h"

class CGameRule : public CGameProcess
{
    MW_DECLARE_CLASS(CGameRule, 0x03001000)
public:
    CGameRule();
    ~CGameRule() override;
};
