#include "game/modes/GalevinSteering.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr f32 Pi = std::numbers::pi_v<f32>;

// The phase of the half-cosine (cos(pi t) + 1) / 2 = x.
f32 HalfCosinePhase(f32 x)
{
    return std::acos(std::clamp(2.f * x - 1.f, -1.f, 1.f)) / Pi;
}
} // namespace

f32 CGalevinSteering::GetValue() const
{
    const f32 c = std::cos(Pi * m_Phase);
    switch (m_State)
    {
    case 0:
        return -1.f;
    case 1:
        return -(c + 1.f) / 2.f;
    case 2:
        return -c;
    case 3:
        return (c + 1.f) / 2.f - 1.f;
    case 5:
        return 1.f - (c + 1.f) / 2.f;
    case 6:
        return c;
    case 7:
        return (c + 1.f) / 2.f;
    case 8:
        return 1.f;
    default:
        return 0.f;
    }
}

f32 CGalevinSteering::FindPhase(u32 state, f32 v)
{
    if (std::isnan(v))
        v = 0.f;
    switch (state)
    {
    case 1:
        return HalfCosinePhase(std::clamp(-v, 0.f, 1.f));
    case 2:
        return v <= -1.f ? 0.f : v >= 1.f ? 1.f : std::acos(-v) / Pi;
    case 3:
        return HalfCosinePhase(std::clamp(v, -1.f, 0.f) + 1.f);
    case 5:
        // Centre to right: x = 1 - v, so a value at or below 0 is the start
        // of the move (x = 1, phase 0) and one at or above 1 its end (x = 0,
        // phase 1).
        return HalfCosinePhase(v <= 0.f ? 1.f : v >= 1.f ? 0.f : 1.f - v);
    case 6:
        return v <= -1.f ? 1.f : v >= 1.f ? 0.f : std::acos(v) / Pi;
    case 7:
        return HalfCosinePhase(std::clamp(v, 0.f, 1.f));
    default:
        return 0.f;
    }
}

void CGalevinSteering::SetTarget(s32 steerCount)
{
    const u32 previous = m_Target;
    m_Target = static_cast<u32>(std::clamp(steerCount, 0, 2));
    const f32 v = GetValue();
    m_State = m_Target + 3 * previous;
    // A move toward a side that starts on the other side's half swings
    // from side to side instead.
    if (v > 0.f && m_State == 3)
        m_State = 6;
    else if (v < 0.f && m_State == 5)
        m_State = 2;
    m_Phase = FindPhase(m_State, v);
}

f32 CGalevinSteering::Step(f32 ms)
{
    m_Phase += ms * m_Rates[m_State < StateCount ? m_State : 4];
    if (m_Phase > 1.f)
    {
        m_Phase = 1.f;
        m_State = (m_State % 3) * 4;
    }
    return GetValue();
}
