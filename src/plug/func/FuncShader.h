// CFuncShader: an animated function that a shader holds. Least form: it
// accepts any shader as its owner and applying it does nothing. The shader is
// passed as a plain node (the resource classes live above this module).
#pragma once

#include "anim/FuncPlug.h"
#include "foundation/base/MwTypes.h"

class CFuncShader : public CFuncPlug
{
    MW_DECLARE_CLASS(CFuncShader, 0x05011000)
public:
    CFuncShader();
    ~CFuncShader() override;

    // Whether the function takes the shader as its owner: 1.
    virtual u32 AcceptsShader(CMwNod* shader);
    // Applies the function to the shader at the time (ms); nothing here.
    virtual void UpdateAtTime(u32 timeMs, CMwNod* shader);
    // Sets the shader to the state the function describes at the phase (0 to
    // 1); nothing here.
    virtual void Apply(f32 phase, CMwNod* shader);
    // Takes out of the shader what Apply put there; nothing here.
    virtual void Unapply(CMwNod* shader);
};
