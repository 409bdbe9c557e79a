// Parameter type of untyped pointers (code 32).
#pragma once

#include "foundation/MwParam.h"

class CMwParamPointer : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamPointer)
public:
    CMwParamPointer() = default;

    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
};
