/*
 * Registers the integer range type with the integer type as its parent class.
 */
#include "foundation/param/MwParamIntegerRange.h"

MW_REGISTER_CLASS(CMwParamIntegerRange, CMwParamInteger)
