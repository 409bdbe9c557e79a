/*
 * Abstract base prop: its game and scene change hooks do nothing.
 */
#include "game/GameStageProps.h"

MW_REGISTER_ABSTRACT(CGameStageProps, CMwNod)

CGameStageProps::CGameStageProps() = default;

CGameStageProps::~CGameStageProps() = default;

void CGameStageProps::OnGameSet() {}

void CGameStageProps::OnSceneSet() {}
