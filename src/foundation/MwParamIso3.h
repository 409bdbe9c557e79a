// Parameter type of 2-D transforms (code 23): GmIso3, the four floats of the
// 2x2 rotation in their stored order, then tx, ty.
#pragma once

#include "foundation/MwParamStruct.h"

class CMwParamIso3 : public CMwParamStruct
{
    MW_DECLARE_CLASS(CMwParamIso3)
    MW_DECLARE_MEMBERS();
public:
    CMwParamIso3() = default;
};
