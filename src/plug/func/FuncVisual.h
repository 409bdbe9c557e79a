// CFuncVisual: an animated function that a visual links. Least form: the
// class and its place under CFuncPlug; the visual holds it and releases it.
#pragma once

#include "anim/FuncPlug.h"

class CPlugVisual;

class CFuncVisual : public CFuncPlug
{
    MW_DECLARE_CLASS(CFuncVisual, 0x0501B000)
public:
    CFuncVisual();
    ~CFuncVisual() override;

    // Sets the visual to what the function gives at the phase (0 to 1);
    // nothing here.
    virtual void Apply(f32 phase, CPlugVisual* visual, FuncApplyState& state);
};
