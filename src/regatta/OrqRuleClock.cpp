#include "regatta/OrqRuleClock.h"

#include "foundation/cmd/MwCmdBufferCore.h"

f32 OrqRuleNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (core == nullptr || core->GetClock().m_Timer == nullptr)
        return 0.0f;
    return static_cast<f32>(core->GetClock().GetLiveTime());
}
