// Parameter type of integer ranges (code 18): an s32 with a declared range,
// which is data for the menus; it behaves exactly as the integer type.
#pragma once

#include "foundation/MwParamInteger.h"

class CMwParamIntegerRange : public CMwParamInteger
{
    MW_DECLARE_CLASS(CMwParamIntegerRange)
public:
    CMwParamIntegerRange() = default;
};
