#include "anim/FuncEngine.h"

CFuncEngine::CFuncEngine() = default;

CFuncEngine::~CFuncEngine() = default;

u32 CFuncEngine::GetInstanceListCount() const
{
    return 0;
}
