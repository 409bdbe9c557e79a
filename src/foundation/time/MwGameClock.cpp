/*
 * Maps between three time lines: frame-timer ms, the platform's millisecond timer and game ms.
 * Each conversion applies its base and the speed in f64 and returns through MwClampTimeMs. Init
 * must bind the timer before any method that reads m_Timer. SetSpeed and SetTime re-base at one
 * live instant, so game time stays continuous across the change.
 */
#include "foundation/time/MwGameClock.h"

#include "foundation/time/MwFrameTimer.h"
#include "platform/Clock.h"

#include <cmath>

namespace
{
// Speeds smaller than this in magnitude count as stopped, so the inverse conversions never divide
// by a speed near 0.
constexpr f32 StoppedSpeed = 0.00001f;

u32 MultimediaNow()
{
    return PlatformClock().GetMilliseconds();
}

// A signed distance between two u32 times (wrapping).
f64 Distance(u32 from, u32 to)
{
    // The difference wraps in u32 and is then read as s32. E.g. from 0xFFFFFFF0 to 0x10 gives 32,
    // and a time before from gives a negative value.
    return static_cast<f64>(static_cast<s32>(to - from));
}

bool IsStopped(f32 speed)
{
    return std::fabs(speed) < StoppedSpeed;
}
} // namespace

u32 MwClampTimeMs(f64 ms)
{
    // Comparisons with NaN are false, so NaN also gives 0.
    if (!(ms > 0.0)) // negative, zero or not a number
        return 0;
    if (ms >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<u32>(ms);
}

CMwGameClock::CMwGameClock()
    : m_Timer(nullptr), m_MultimediaBase(0), m_Speed(1.0f), m_TimerBase(0), m_GameBase(0), m_FrameTime(0),
      m_StepPeriod(0), m_StepTime(0)
{
}

void CMwGameClock::Init(CMwFrameTimer* timer, f32 speed)
{
    m_Timer = timer;
    m_Speed = speed;
    m_TimerBase = timer->GetLiveTime();
    m_MultimediaBase = MultimediaNow();
    m_GameBase = 0;
}

u32 CMwGameClock::TimerToGameTime(u32 timerMs) const
{
    // e.g. timer base 1000, game base 5000, speed 2 and timer 1500 give 500 x 2 + 5000 = 6000.
    return MwClampTimeMs(Distance(m_TimerBase, timerMs) * static_cast<f64>(m_Speed) +
                         static_cast<f64>(m_GameBase));
}

u32 CMwGameClock::MultimediaToGameTime(u32 multimediaMs) const
{
    return MwClampTimeMs(Distance(m_MultimediaBase, multimediaMs) * static_cast<f64>(m_Speed) +
                         static_cast<f64>(m_GameBase));
}

u32 CMwGameClock::GameToMultimediaTime(u32 gameMs) const
{
    // While stopped, every game time maps to the base.
    if (IsStopped(m_Speed))
        return m_MultimediaBase;
    return MwClampTimeMs(Distance(m_GameBase, gameMs) / static_cast<f64>(m_Speed) +
                         static_cast<f64>(m_MultimediaBase));
}

u32 CMwGameClock::GameToTimerTime(u32 gameMs) const
{
    if (IsStopped(m_Speed))
        return m_TimerBase;
    return MwClampTimeMs(Distance(m_GameBase, gameMs) / static_cast<f64>(m_Speed) +
                         static_cast<f64>(m_TimerBase));
}

void CMwGameClock::Update()
{
    m_FrameTime = TimerToGameTime(m_Timer->GetElapsedTime());
}

u32 CMwGameClock::GetLiveTime() const
{
    return TimerToGameTime(m_Timer->GetLiveTime());
}

u32 CMwGameClock::GetFrameStartTime() const
{
    // Uses the timer's frame time as it stands, so after ClampFrameTime the start can differ from
    // the previous step's elapsed time.
    return TimerToGameTime(m_Timer->GetElapsedTime() - m_Timer->GetFrameTime());
}

void CMwGameClock::SetSpeed(f32 speed)
{
    // Exact float equality: an equal speed keeps the current bases.
    if (speed == m_Speed)
        return;
    const u32 live = m_Timer->GetLiveTime();
    // The new game base must come from the old speed and timer base, before either is replaced.
    m_GameBase = TimerToGameTime(live);
    m_TimerBase = live;
    m_MultimediaBase = MultimediaNow();
    m_Speed = speed;
}

void CMwGameClock::SetTime(u32 t)
{
    m_TimerBase = m_Timer->GetLiveTime();
    m_MultimediaBase = MultimediaNow();
    m_GameBase = t;
    Update();
}

void CMwGameClock::Resync()
{
    // Wrapping u32 arithmetic: the timer base is carried onto the millisecond timer's line through
    // the current offset between that timer and the frame timer's live time.
    m_MultimediaBase = m_TimerBase - m_Timer->GetLiveTime() + MultimediaNow();
}
