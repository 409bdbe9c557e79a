#pragma once

#include "foundation/cmd/MwCmdBufferCore.h"
#include "input/InputHistory.h"
#include "input/InputPort.h"

// Hands the input samples of the scheduler's last timed step to route, oldest
// first, until route answers false. Nothing before the first whole step, and
// nothing without a scheduler or a port.
template <class Route>
void RouteLastStepSamples(CInputPort* port, Route&& route)
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!core || !port)
        return;
    const u32 t = *core->GetClock().GetStepTime();
    const u32 p = core->GetClock().GetStepPeriod();
    if (p == 0 || t < p)
        return;
    CInputSampleRange range = port->GetSampleRange(t - p, t);
    while (const CInputSample* sample = range.Next())
        if (!route(*sample))
            return;
}
