/*
 * Measures frames in whole ms from the performance counter. Step converts the counter span since
 * the base counter into an elapsed time and takes the frame time as its change since the previous
 * step. Every 20 steps, the summed frame times give a frames-per-second value. StepFixed moves the
 * base counter back before stepping, so that the measured frame has a chosen length.
 * ClampFrameTime bounds only the last frame time, never the elapsed time. The constructor calls
 * Reset, so a base counter exists before the first Step.
 */
#include "foundation/time/MwFrameTimer.h"

#include "foundation/time/MwProfiler.h"

namespace
{
// Frames summed for each frames-per-second value.
constexpr u32 FramesPerRateSample = 20;

s64 CounterNow()
{
    s64 counter = 0;
    // The success flag is ignored; without a counter the reading stays 0.
    CMwProfiler::QueryCounter(counter);
    return counter;
}
} // namespace

CMwFrameTimer::CMwFrameTimer() : m_FramesPerSecond(0.0f)
{
    Reset();
}

void CMwFrameTimer::Reset()
{
    m_BaseCounter = CounterNow();
    m_ElapsedTime = 0;
    m_FrameTime = 0;
    m_FrameSeconds = 0.0f;
    m_LastCounterSpan = 0;
    m_MinFrameTime = 1;
    m_MaxFrameTime = 100;
    m_FrameTimeSum = 0;
    m_FrameCount = 0;
}

u32 CMwFrameTimer::GetLiveTime() const
{
    return static_cast<u32>(CMwProfiler::GetStatic().CounterToMs(CounterNow() - m_BaseCounter));
}

void CMwFrameTimer::Step()
{
    // The previous elapsed time is kept to derive the frame time, e.g. 1000 then 1016 gives 16 ms
    // and 0.016 s.
    const u32 previous = m_ElapsedTime;
    m_LastCounterSpan = CounterNow() - m_BaseCounter;
    m_ElapsedTime = static_cast<u32>(CMwProfiler::GetStatic().CounterToMs(m_LastCounterSpan));
    m_FrameTime = m_ElapsedTime - previous;
    m_FrameSeconds = static_cast<f32>(m_FrameTime) * 0.001f;

    m_FrameTimeSum += m_FrameTime;
    m_FrameCount += 1;
    if (m_FrameCount >= FramesPerRateSample)
    {
        // e.g. 20 frames summing 400 ms give 20 / 0.4 = 50 frames per second.
        m_FramesPerSecond =
            static_cast<f32>(FramesPerRateSample) / (static_cast<f32>(m_FrameTimeSum) * 0.001f);
        m_FrameTimeSum = 0;
        m_FrameCount = 0;
    }
}

void CMwFrameTimer::StepFixed(u32 ms)
{
    // d ms must be added to the live time for the next measurement to find
    // the frame ms long.
    const s64 d = static_cast<s64>(ms) + static_cast<s32>(m_ElapsedTime - GetLiveTime());
    const f64 frequency = static_cast<f64>(CMwProfiler::GetFrequency());
    // ms to counter ticks: d x 0.001 x frequency.
    m_BaseCounter -= static_cast<s64>(static_cast<f64>(d) * 0.001 * frequency);
    Step();
}

void CMwFrameTimer::ClampFrameTime()
{
    // The maximum is applied first, so when the minimum exceeds the maximum, the minimum wins.
    if (m_FrameTime > m_MaxFrameTime)
        m_FrameTime = m_MaxFrameTime;
    if (m_FrameTime < m_MinFrameTime)
        m_FrameTime = m_MinFrameTime;
    m_FrameSeconds = static_cast<f32>(m_FrameTime) * 0.001f;
}
