// The clock of the pulsing control effects: the scheduler's frame timer in
// unsigned 32-bit milliseconds (0 without a scheduler), and pi as the effects
// round it.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/cmd/MwCmdBufferCore.h"

inline constexpr f32 ControlEffectPi = 3.1415927f;

inline u32 ControlEffectNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? *core->GetTimer().GetTime() : 0u;
}
