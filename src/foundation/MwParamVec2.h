// Parameter type of 2-vectors (code 45): GmVec2 {x, y}; the index -1 in a
// path reads its length.
#pragma once

#include "foundation/MwParamStruct.h"

class CMwParamVec2 : public CMwParamStruct
{
    MW_DECLARE_CLASS(CMwParamVec2)
    MW_DECLARE_MEMBERS();
public:
    CMwParamVec2() = default;
};
