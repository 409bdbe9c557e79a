// CFuncTree: the abstract base of the functions that move or switch a
// scene-graph node from a phase (CFuncTreeRotate, CFuncTreeBend,
// CFuncTreeElevator, CFuncTreeSubVisualSequence). A node holds its function
// in its member FuncTree; the tree track calls Apply every frame with its
// clock's phase. The base adds no field, member or chunk to CFuncPlug's.
#pragma once

#include "anim/FuncPlug.h"

class CPlugTree;

class CFuncTree : public CFuncPlug
{
    MW_DECLARE_CLASS(CFuncTree, 0x0501C000)
public:
    CFuncTree();
    ~CFuncTree() override;

    // Whether the function animates its node: true here (the sub-visual
    // sequence answers false).
    virtual bool IsActive() const;
    // Writes the function's effect at the phase (0 to 1) into the node. The
    // state slot is the caller's own for this function (passed unchanged on
    // every call, freed by the caller); nothing here.
    virtual void Apply(f32 phase, CPlugTree* tree, FuncApplyState& state);
};
