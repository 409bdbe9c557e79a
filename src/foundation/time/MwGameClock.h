// CMwGameClock: the game time in whole ms, derived from a frame timer. It can
// run faster, slower or stop (its speed) and be set to any time.
//
//     game time = (timer time - timer base) x speed + game base
//
// with a signed difference, negative results taken as 0 and results past the
// u32 range as its largest value, truncated to whole ms. Re-basing (SetSpeed,
// SetTime) keeps the formula continuous. The multimedia base ties the same
// time line to the platform's millisecond timer, whose readings stamp input
// events.
#pragma once

#include "foundation/base/MwTypes.h"

class CMwFrameTimer;

class CMwGameClock
{
public:
    CMwGameClock();

    // Binds the timer: timer base = its live time, multimedia base = the ms
    // timer now, game base 0.
    void Init(CMwFrameTimer* timer, f32 speed);
    // Frame time = game time of the timer's elapsed time.
    void Update();
    // Game time of the timer's live time.
    u32 GetLiveTime() const;
    // Changes the speed, keeping the game time continuous (nothing when equal).
    void SetSpeed(f32 speed);
    // Re-bases on the timer's live time with game time t, then Update.
    void SetTime(u32 t);
    // Multimedia base = timer base - the timer's live time + the ms timer now.
    void Resync();

    const u32* GetTime() const { return &m_FrameTime; }
    const u32* GetStepTime() const { return &m_StepTime; }
    u32 GetStepPeriod() const { return m_StepPeriod; }
    f32 GetSpeed() const { return m_Speed; }
    // Game time at which this frame began.
    u32 GetFrameStartTime() const;

    u32 TimerToGameTime(u32 timerMs) const;
    u32 MultimediaToGameTime(u32 multimediaMs) const;
    // The multimedia base while the clock is stopped (speed within 0.00001 of 0).
    u32 GameToMultimediaTime(u32 gameMs) const;
    // The timer base while the clock is stopped.
    u32 GameToTimerTime(u32 gameMs) const;

    // Set by the scheduler.
    void SetFrameTime(u32 t) { m_FrameTime = t; }
    void SetStepTime(u32 t) { m_StepTime = t; }
    void SetStepPeriod(u32 period) { m_StepPeriod = period; }

    CMwFrameTimer* m_Timer;
    u32 m_MultimediaBase;
    f32 m_Speed;
    u32 m_TimerBase;
    u32 m_GameBase;
    u32 m_FrameTime;
    u32 m_StepPeriod;
    u32 m_StepTime;
};

// A time computed in floating point as whole ms: negative values give 0,
// values past the u32 range its largest value, others are truncated.
u32 MwClampTimeMs(f64 ms);
