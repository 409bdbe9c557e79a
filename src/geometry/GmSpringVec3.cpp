/*
 * Steps a damped vector spring; the bounded kind then pulls the offset back to the maximum
 * distance.
 */
#include "geometry/GmSpringVec3.h"

void GmSpringVec3::Reset()
{
    m_Value.Set(0.0f, 0.0f, 0.0f);
    m_Target.Set(0.0f, 0.0f, 0.0f);
    m_Speed.Set(0.0f, 0.0f, 0.0f);
}

void GmSpringVec3::Step(f32 dt)
{
    m_Speed = m_Speed + ((m_Target - m_Value) * m_Stiffness - m_Speed * m_Damping) * dt;
    m_Value = m_Value + m_Speed * dt;
}

void GmSpringVec3Bounded::StepBounded(f32 dt)
{
    Step(dt);
    const GmVec3 offset = m_Value - m_Target;
    const f32 d = offset.GetLength();
    // Direction is kept and length set to the maximum: offset (3, 4, 0) with maximum 2.5 becomes
    // (1.5, 2, 0).
    if (d > m_MaxDistance)
        m_Value = m_Target + offset * (m_MaxDistance / d);
}
