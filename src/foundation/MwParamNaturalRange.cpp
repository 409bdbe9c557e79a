/*
 * Registers natural ranges with the natural type as parent and adds no operations here.
 */
#include "foundation/MwParamNaturalRange.h"

MW_REGISTER_CLASS(CMwParamNaturalRange, 0x01011000, CMwParamNatural)
