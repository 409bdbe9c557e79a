#include "anim/FuncLight.h"

MW_REGISTER_ABSTRACT(CFuncLight, CFuncPlug)

CFuncLight::CFuncLight() = default;

CFuncLight::~CFuncLight() = default;

void CFuncLight::Apply(f32, GxLight&, FuncApplyState&) {}
