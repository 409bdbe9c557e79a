// Parameter type of integer ranges (code 18): an s32 with a declared range,
// which is data for the menus; it behaves exactly as the integer type.
#pragma once

#include "foundation/param/MwParamInteger.h"

class CMwParamIntegerRange : public CMwParamInteger
{
    MW_DECLARE_CLASS(CMwParamIntegerRange, 0x0100F000)
public:
    CMwParamIntegerRange() = default;
};
