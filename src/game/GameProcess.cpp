/*
 * Registers CGameProcess under CMwCmdContainer, adding nothing to it.
 */
#include "game/GameProcess.h"

MW_REGISTER_CLASS(CGameProcess, CMwCmdContainer)

CGameProcess::CGameProcess() = default;

CGameProcess::~CGameProcess() = default;
