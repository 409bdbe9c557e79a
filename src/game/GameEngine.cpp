#include "game/GameEngine.h"

MW_REGISTER_ABSTRACT(CGameEngine, CMwEngine)

CGameEngine::CGameEngine() = default;

CGameEngine::~CGameEngine() = default;

u32 CGameEngine::GetInstanceListCount() const
{
    return 0;
}

u32 CGameEngine::Init()
{
    return 0;
}
