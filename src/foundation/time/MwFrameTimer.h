// CMwFrameTimer: measures the frames of the scheduler on the performance
// counter (through the process's CMwProfiler).
//
// The elapsed time runs from the base counter (set by Reset) to the last
// step, in whole ms. The frame time is the difference between two steps,
// clamped to [minimum, maximum] by ClampFrameTime for the commands that read
// it, while the elapsed time (which the game clock follows) is never clamped.
// StepFixed makes a frame exactly n ms long by moving the base counter.
#pragma once

#include "foundation/base/MwTypes.h"

class CMwFrameTimer
{
public:
    CMwFrameTimer();

    // Base counter = the counter now; times and counters 0; bounds 1 and 100 ms.
    void Reset();
    // Measures a frame.
    void Step();
    // Makes this frame exactly ms long, whatever the real time.
    void StepFixed(u32 ms);
    // Frame time into [minimum, maximum]; the frame seconds follow.
    void ClampFrameTime();

    // Address of the elapsed time.
    const u32* GetTime() const { return &m_ElapsedTime; }
    // ms from the base counter to now.
    u32 GetLiveTime() const;

    u32 GetElapsedTime() const { return m_ElapsedTime; }
    u32 GetFrameTime() const { return m_FrameTime; }
    f32 GetFrameSeconds() const { return m_FrameSeconds; }
    f32 GetFramesPerSecond() const { return m_FramesPerSecond; }

    u32 m_MinFrameTime;
    u32 m_MaxFrameTime;
    u32 m_ElapsedTime;
    u32 m_FrameTime;
    f32 m_FrameSeconds;
    f32 m_FramesPerSecond; // recomputed every 20 frames
    s64 m_BaseCounter;
    s64 m_LastCounterSpan;
    u32 m_FrameTimeSum;
    u32 m_FrameCount; // 0 to 19
};
