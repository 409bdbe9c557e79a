#include "scene/SceneEngine.h"

#include "scene/SceneMotionAccess.h"

MW_REGISTER_ABSTRACT(CSceneEngine, CMwEngine)

CSceneEngine::CSceneEngine() = default;

CSceneEngine::~CSceneEngine() = default;

u32 CSceneEngine::GetInstanceListCount() const
{
    return 3;
}

u32 CSceneEngine::Init()
{
    CSceneMotionAccess::Install();
    return 0;
}

void CSceneEngine::Shutdown()
{
    CSceneMotionAccess::Uninstall();
    CMwEngine::Shutdown();
}
