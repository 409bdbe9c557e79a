#include "game/GameStage.h"

MW_REGISTER_ABSTRACT(CGameStage, CMwNod)

CGameStage::CGameStage() = default;

CGameStage::~CGameStage() = default;
