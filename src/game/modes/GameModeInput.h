#pragma once

#include "foundation/cmd/MwCmdBufferCore.h"
#include "input/InputHistory.h"
#include "input/InputPort.h"

// The scheduler's last timed step: its time and its period. False before the
// first whole step and without a scheduler.
inline bool GetLastModeStep(u32& time, u32& period)
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!core)
        return false;
    time = *core->GetClock().GetStepTime();
    period = core->GetClock().GetStepPeriod();
    return period != 0 && time >= period;
}

// Hands the input samples of the scheduler's last timed step to route, oldest
// first, until route answers false. Nothing before the first whole step, and
// nothing without a scheduler or a port.
template <class Route>
void RouteLastStepSamples(CInputPort* port, Route&& route)
{
    u32 t = 0;
    u32 p = 0;
    if (!port || !GetLastModeStep(t, p))
        return;
    CInputSampleRange range = port->GetSampleRange(t - p, t);
    while (const CInputSample* sample = range.Next())
        if (!route(*sample))
            return;
}
