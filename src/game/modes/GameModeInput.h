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

// A copy of some of a port's samples, oldest first: routing them may clear
// the port's history (a restart) and the copy still holds the rest.
struct SModeInputSamples
{
    CInputSample m_Samples[CInputHistory::Capacity];
    u32 m_Count = 0;
};

// Copies the port's samples with from < stamp <= to.
inline void CopyModeInputSamples(CInputPort& port, u32 from, u32 to, SModeInputSamples& copy)
{
    copy.m_Count = 0;
    CInputSampleRange range = port.GetSampleRange(from, to);
    while (const CInputSample* sample = range.Next())
        if (copy.m_Count < CInputHistory::Capacity)
            copy.m_Samples[copy.m_Count++] = *sample;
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
    SModeInputSamples samples;
    CopyModeInputSamples(*port, t - p, t, samples);
    for (u32 i = 0; i < samples.m_Count; ++i)
        if (!route(samples.m_Samples[i]))
            return;
}
