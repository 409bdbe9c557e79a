#include "scene/SceneEngine.h"

MW_REGISTER_ABSTRACT(CSceneEngine, CMwEngine)

CSceneEngine::CSceneEngine() = default;

CSceneEngine::~CSceneEngine() = default;

u32 CSceneEngine::GetInstanceListCount() const
{
    return 3;
}

u32 CSceneEngine::Init()
{
    return 0;
}
