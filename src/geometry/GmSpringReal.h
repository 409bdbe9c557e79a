// Damped real spring pulling a value towards a target each step
// (semi-implicit Euler).
#pragma once

#include "foundation/base/MwTypes.h"

struct GmSpringReal
{
    f32 m_Stiffness;
    f32 m_Damping;
    f32 m_Value;
    f32 m_Target;
    f32 m_Speed;

    // Value, target and speed to 0; stiffness and damping kept.
    void Reset();
    // Advances by dt: speed first, then value with the new speed.
    void Step(f32 dt);
};

// A real spring whose value − target is kept within [min offset, max offset].
struct GmSpringRealBounded : GmSpringReal
{
    f32 m_MinOffset;
    f32 m_MaxOffset;

    // Step, then clamps value − target to the offsets (speed unchanged).
    void StepBounded(f32 dt);
};
