#include "regatta/OrqEngine.h"

COrqEngine::COrqEngine() = default;

COrqEngine::~COrqEngine() = default;

u32 COrqEngine::GetInstanceListCount() const
{
    return 0;
}
