// Parameter type of booleans (code 1): a u32, 0 or 1.
#pragma once

#include "foundation/MwParam.h"

class CMwParamBool : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamBool)
public:
    CMwParamBool() = default;

    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
};
