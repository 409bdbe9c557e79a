// CFuncVisual: the abstract base of the functions that deform a visual from
// a phase (CFuncVisualShiver, CFuncVisualBlendShapeSequence). A visual holds
// its function in its function link (member FuncVisual), with the undeformed
// copy of its geometry and the scheduler tick of its last deformation; the
// visual track calls Apply every frame with its clock's phase. The base adds
// no field, member or chunk to CFuncPlug's.
#pragma once

#include "anim/FuncPlug.h"

class CPlugVisual;

class CFuncVisual : public CFuncPlug
{
    MW_DECLARE_CLASS(CFuncVisual, 0x0501B000)
public:
    CFuncVisual();
    ~CFuncVisual() override;

    // Writes the function's effect at the phase (0 to 1) into the visual.
    // The state slot is the caller's own for this function (passed unchanged
    // on every call, freed by the caller); nothing here.
    virtual void Apply(f32 phase, CPlugVisual* visual, FuncApplyState& state);
};
