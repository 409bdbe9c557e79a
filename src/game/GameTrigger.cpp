#include "game/GameTrigger.h"

MW_REGISTER_ABSTRACT(CGameTrigger, CMwNod)

CGameTrigger::CGameTrigger() = default;

CGameTrigger::~CGameTrigger() = default;
