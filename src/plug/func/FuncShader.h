// CFuncShader: the base of the functions that animate a shader (its layers'
// texture coordinates, its effect values). The shader is passed as a plain
// node: each function checks the class it acts on.
//
// A shader track drives a function with its clock's phase (Apply) and takes
// its effect back when it ends (Unapply); a render-to-texture bitmap of the
// shader kind drives its shader's function from the game time instead
// (UpdateAtTime).
#pragma once

#include "anim/FuncPlug.h"
#include "foundation/base/MwTypes.h"

class CFuncShader : public CFuncPlug
{
    MW_DECLARE_CLASS(CFuncShader, 0x05011000)
public:
    CFuncShader();
    ~CFuncShader() override;

    // Whether the function takes the shader as its owner: 1 here. A shader
    // keeps its function when the new one answers 0.
    virtual u32 AcceptsShader(CMwNod* shader);
    // Applies the function at the phase the time (ms) gives over its period:
    // x = t / Period x 0.001 (rounded to a float), phase = x less its integer
    // part (period 2 s at 5000 ms: 0.5). With a period of 0 (or a time that
    // gives no finite x) nothing is applied. The start phase plays no part.
    virtual void UpdateAtTime(u32 timeMs, CMwNod* shader);
    // Sets the shader to the state the function describes at the phase (0 to
    // 1); nothing here.
    virtual void Apply(f32 phase, CMwNod* shader);
    // Takes out of the shader what Apply put there; nothing here.
    virtual void Unapply(CMwNod* shader);

    // The phase UpdateAtTime applies at the time for the period; false when
    // there is none (period 0, or x not finite).
    static bool PhaseAtTime(u32 timeMs, f32 periodSeconds, f32& phase);
};
