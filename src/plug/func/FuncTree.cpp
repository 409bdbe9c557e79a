/*
 * Gives the base tree function its defaults: it is active, and its Apply changes nothing.
 */
#include "plug/func/FuncTree.h"

MW_REGISTER_ABSTRACT(CFuncTree, CFuncPlug)

CFuncTree::CFuncTree() = default;

CFuncTree::~CFuncTree() = default;

bool CFuncTree::IsActive() const
{
    return true;
}

void CFuncTree::Apply(f32, CPlugTree*, FuncApplyState&) {}
