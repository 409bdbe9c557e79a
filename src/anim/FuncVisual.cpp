/*
 * Registers CFuncVisual as an abstract class under CFuncPlug and gives it default construction and
 * destruction.
 */
#include "anim/FuncVisual.h"

MW_REGISTER_ABSTRACT(CFuncVisual, CFuncPlug)

CFuncVisual::CFuncVisual() = default;
CFuncVisual::~CFuncVisual() = default;
