// CFuncLight: the base of the functions that animate a light. Least form:
// empty and abstract; a light node holds, stores, archives and duplicates it.
#pragma once

#include "anim/FuncPlug.h"

class GxLight;

class CFuncLight : public CFuncPlug
{
    MW_DECLARE_CLASS(CFuncLight, 0x05018000)
public:
    CFuncLight();
    ~CFuncLight() override;

    // Sets the light to what the function gives at the phase (0 to 1);
    // nothing here.
    virtual void Apply(f32 phase, GxLight& light, FuncApplyState& state);
};
