/*
 * Registers CGameRule under CGameProcess, adding nothing to it.
 */
#include "game/GameRule.h"

MW_REGISTER_CLASS(CGameRule, CGameProcess)

CGameRule::CGameRule() = default;

CGameRule::~CGameRule() = default;
