// CGalevinSteering: the smoothed key steering of a land yacht. The target is
// left, centre or right; a move from the previous target to the new one
// follows a half-cosine curve at the state's rate, so the steering never
// jumps when a key changes mid-swing.
#pragma once

#include "foundation/base/MwTypes.h"

struct CGalevinSteering
{
    enum : u32
    {
        Target_Left = 0,
        Target_Centre = 1,
        Target_Right = 2,
        StateCount = 9,
    };

    // Phase per ms of each state (new target + 3 x previous target): 100 ms
    // between the centre and a side, 125 ms from one side to the other.
    f32 m_Rates[StateCount] = {0.f, 0.01f, 0.008f, 0.01f, 0.f, 0.01f, 0.008f, 0.01f, 0.f};
    f32 m_Phase = 0.f;
    u32 m_Target = Target_Centre;
    u32 m_State = 4;

    // The steering (-1 left .. 1 right) of the state at the phase.
    f32 GetValue() const;
    // The phase in 0..1 at which the state's curve has the value.
    static f32 FindPhase(u32 state, f32 value);
    // Steer count (0 left, 1 centre, 2 right; clamped) becomes the target;
    // the new move starts where its curve has the current value.
    void SetTarget(s32 steerCount);
    // Advances the phase by the ms at the state's rate; past 1 the target is
    // held. Answers the value.
    f32 Step(f32 ms);
};
