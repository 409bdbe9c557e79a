/*
 * Registers the natural range type with the natural type as its parent class.
 */
#include "foundation/param/MwParamNaturalRange.h"

MW_REGISTER_CLASS(CMwParamNaturalRange, CMwParamNatural)
