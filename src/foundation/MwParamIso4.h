// Parameter type of rigid transforms (code 19): GmIso4, the nine floats of the
// rotation in their stored order, then tx, ty, tz.
#pragma once

#include "foundation/MwParamStruct.h"

class CMwParamIso4 : public CMwParamStruct
{
    MW_DECLARE_CLASS(CMwParamIso4)
    MW_DECLARE_MEMBERS();
public:
    CMwParamIso4() = default;
};
