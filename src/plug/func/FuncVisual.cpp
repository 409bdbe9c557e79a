/*
 * Registers the abstract visual function and gives Apply an empty default body.
 */
#include "plug/func/FuncVisual.h"

MW_REGISTER_ABSTRACT(CFuncVisual, CFuncPlug)

CFuncVisual::CFuncVisual() = default;
CFuncVisual::~CFuncVisual() = default;

void CFuncVisual::Apply(f32, CPlugVisual*, FuncApplyState&) {}
