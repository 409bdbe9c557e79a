#include "anim/MotionEngine.h"

CMotionEngine::CMotionEngine() = default;

CMotionEngine::~CMotionEngine() = default;

u32 CMotionEngine::GetInstanceListCount() const
{
    return 3;
}
