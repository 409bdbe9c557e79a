#include "anim/FuncPlug.h"

MW_REGISTER_ABSTRACT(CFuncPlug, CFunc)

CFuncPlug::CFuncPlug() = default;

CFuncPlug::~CFuncPlug() = default;
