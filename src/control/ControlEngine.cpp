#include "control/ControlEngine.h"

CControlEngine::CControlEngine() = default;

CControlEngine::~CControlEngine() = default;

u32 CControlEngine::GetInstanceListCount() const
{
    return 0;
}
