#include "anim/FuncLight.h"

MW_REGISTER_ABSTRACT(CFuncLight, CFuncPlug)

CFuncLight::CFuncLight() = default;

CFuncLight::~CFuncLight() = default;
