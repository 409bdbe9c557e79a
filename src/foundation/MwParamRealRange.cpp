#include "foundation/MwParamRealRange.h"

MW_REGISTER_CLASS(CMwParamRealRange, 0x01014000, CMwParamReal)
