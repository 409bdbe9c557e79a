// Damped vector spring pulling a value towards a target each step, with the
// law of GmSpringReal on each component.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

struct GmSpringVec3
{
    f32 m_Stiffness;
    f32 m_Damping;
    GmVec3 m_Value;
    GmVec3 m_Target;
    GmVec3 m_Speed;

    // Value, target and speed to zero vectors; stiffness and damping kept.
    void Reset();
    // Advances each component by dt with the law of GmSpringReal::Step.
    void Step(f32 dt);
};

// A vector spring whose value stays within a maximum distance of its target.
struct GmSpringVec3Bounded : GmSpringVec3
{
    f32 m_Reserved; // not used by the spring operations
    f32 m_MaxDistance;

    // Step, then pulls value back to the maximum distance (speed unchanged).
    void StepBounded(f32 dt);
};
