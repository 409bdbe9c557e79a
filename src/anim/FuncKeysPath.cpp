#include "anim/FuncKeysPath.h"

MW_REGISTER_CLASS(CFuncKeysPath, CFunc)

CFuncKeysPath::CFuncKeysPath() = default;

CFuncKeysPath::~CFuncKeysPath() = default;
