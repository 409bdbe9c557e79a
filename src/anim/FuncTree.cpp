/*
 * Registers the abstract tree-function base under CFuncPlug, with default construction.
 */
#include "anim/FuncTree.h"

MW_REGISTER_ABSTRACT(CFuncTree, CFuncPlug)

CFuncTree::CFuncTree() = default;

CFuncTree::~CFuncTree() = default;
