/*
 * Reads the game clock for the racing rules, falling back to 0 when there is no scheduler or
 * timer.
 */
#include "regatta/OrqRuleClock.h"

#include "foundation/cmd/MwCmdBufferCore.h"

f32 OrqRuleNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (core == nullptr || core->GetClock().m_Timer == nullptr)
        return 0.0f;
    return static_cast<f32>(core->GetClock().GetLiveTime());
}

f32 OrqSecondsToStart(u32 startMs)
{
    const u32 now = static_cast<u32>(OrqRuleNow());
    // The unsigned subtraction, cast to signed, gives a negative gap once past the start: start
    // 5000 and now 7000 give -2 seconds.
    return static_cast<f32>(static_cast<s32>(startMs - now)) * 0.001f;
}
