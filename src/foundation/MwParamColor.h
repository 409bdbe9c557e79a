// Parameter type of colours (code 9): three floats, red, green, blue.
#pragma once

#include "foundation/MwParamStruct.h"

class CMwParamColor : public CMwParamStruct
{
    MW_DECLARE_CLASS(CMwParamColor)
    MW_DECLARE_MEMBERS();
public:
    CMwParamColor() = default;
};
