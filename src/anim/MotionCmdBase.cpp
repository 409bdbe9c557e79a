#include "anim/MotionCmdBase.h"

#include <cmath>

MW_REGISTER_CLASS(CMotionCmdBase, CMwCmd)

f32 CMotionCmdBase::Wave(u32 waveType, f32 t)
{
    switch (waveType)
    {
    case EWave_Sin:
        return (std::sin(2.0f * 3.1415927f * t) + 1.0f) * 0.5f;
    case EWave_Triangle:
        return t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t;
    case EWave_Square:
        return t < 0.5f ? 0.0f : 1.0f;
    case EWave_InverseSawTooth:
        return 1.0f - t;
    default:
        return t;
    }
}

void CMotionCmdBase::SetPeriod(u32 ms)
{
    if (ms == 0)
        ms = 1;
    const double now = Now();
    const double d =
        m_Phase + now * (static_cast<double>(ms) - m_Period) / (static_cast<double>(ms) * m_Period);
    const double phase = d >= 0.0 ? d - std::trunc(d) : d - std::trunc(d - 1.0);
    m_Phase = static_cast<f32>(phase);
    m_Period = ms;
    m_LoopIndex = (static_cast<u32>(static_cast<double>(ms) * m_Phase) + Now()) / ms;
}

void CMotionCmdBase::SetPhase(f32 p)
{
    const f32 clamped = p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f; // not a number: 0
    if (m_IsAbsolutePhase)
    {
        m_Phase = clamped;
        return;
    }
    if (IsInstalled())
        return;
    const u32 period = m_Period ? m_Period : 1000u;
    m_ResumePosition =
        (m_ResumePosition / period) * period + static_cast<u32>(static_cast<double>(period) * clamped);
    m_NormedValue = Wave(m_WaveType, p);
    m_Phase = clamped;
}
