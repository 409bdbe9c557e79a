// CFuncTree: the base of the functions that animate a scene-graph node.
// Least form: empty and abstract.
#pragma once

#include "anim/FuncPlug.h"

class CPlugTree;

class CFuncTree : public CFuncPlug
{
    MW_DECLARE_CLASS(CFuncTree, 0x0501C000)
public:
    CFuncTree();
    ~CFuncTree() override;

    // Whether the function animates its tree: yes here.
    virtual bool IsActive() const;
    // Sets the tree to what the function gives at the phase (0 to 1);
    // nothing here.
    virtual void Apply(f32 phase, CPlugTree* tree, FuncApplyState& state);
};
