// Parameter type of natural ranges (code 31): a u32 with a declared range,
// which is data for the menus; it behaves exactly as the natural type.
#pragma once

#include "foundation/param/MwParamNatural.h"

class CMwParamNaturalRange : public CMwParamNatural
{
    MW_DECLARE_CLASS(CMwParamNaturalRange, 0x01011000)
public:
    CMwParamNaturalRange() = default;
};
