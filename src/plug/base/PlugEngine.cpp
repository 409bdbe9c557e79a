#include "plug/base/PlugEngine.h"

CPlugEngine::CPlugEngine() = default;

CPlugEngine::~CPlugEngine() = default;

u32 CPlugEngine::GetInstanceListCount() const
{
    return 1;
}
