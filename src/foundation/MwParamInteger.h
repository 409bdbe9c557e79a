// Parameter type of integers (code 14): an s32.
#pragma once

#include "foundation/MwParam.h"

class CMwParamInteger : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamInteger)
public:
    CMwParamInteger() = default;

    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
};
