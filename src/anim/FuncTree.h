// CFuncTree: the base of the functions that animate a scene-graph node.
// Least form: empty and abstract.
#pragma once

#include "anim/FuncPlug.h"

class CFuncTree : public CFuncPlug
{
    MW_DECLARE_CLASS(CFuncTree, 0x0501C000)
public:
    CFuncTree();
    ~CFuncTree() override;
};
