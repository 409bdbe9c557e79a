// Parameter type of reals (code 36): an f32.
#pragma once

#include "foundation/MwParam.h"

class CMwParamReal : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamReal)
public:
    CMwParamReal() = default;

    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
};
