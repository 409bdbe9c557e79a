// Parameter type of enums (code 13): a u32 index into the descriptor's value names.
#pragma once

#include "foundation/MwParam.h"

class CMwParamEnum : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamEnum)
public:
    CMwParamEnum() = default;

    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
};
