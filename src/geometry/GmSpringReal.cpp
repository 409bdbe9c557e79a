/*
 * Steps a damped scalar spring; the bounded kind then clamps value minus target.
 */
#include "geometry/GmSpringReal.h"

void GmSpringReal::Reset()
{
    m_Value = 0.0f;
    m_Target = 0.0f;
    m_Speed = 0.0f;
}

void GmSpringReal::Step(f32 dt)
{
    // Stiffness 4, target 1 and dt 0.5, starting at rest, give speed 2 and then value 1.
    m_Speed = m_Speed + ((m_Target - m_Value) * m_Stiffness - m_Damping * m_Speed) * dt;
    m_Value = m_Value + m_Speed * dt;
}

void GmSpringRealBounded::StepBounded(f32 dt)
{
    Step(dt);
    const f32 offset = m_Value - m_Target;
    if (offset < m_MinOffset)
        m_Value = m_Target + m_MinOffset;
    else if (offset > m_MaxOffset)
        m_Value = m_Target + m_MaxOffset;
}
