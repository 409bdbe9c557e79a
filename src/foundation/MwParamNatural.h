// Parameter type of naturals (code 27): a u32.
#pragma once

#include "foundation/MwParam.h"

class CMwParamNatural : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamNatural)
public:
    CMwParamNatural() = default;

    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
};
