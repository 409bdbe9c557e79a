/*
 * Registers integer ranges with the integer type as parent and adds no operations here.
 */
#include "foundation/MwParamIntegerRange.h"

MW_REGISTER_CLASS(CMwParamIntegerRange, 0x0100F000, CMwParamInteger)
