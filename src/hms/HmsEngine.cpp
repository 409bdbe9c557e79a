#include "hms/HmsEngine.h"

CHmsEngine::CHmsEngine() = default;

CHmsEngine::~CHmsEngine() = default;

u32 CHmsEngine::GetInstanceListCount() const
{
    return 0;
}
