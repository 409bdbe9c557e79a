// Parameter type of strings (code 41): a CFastString (also MwId members,
// which their node converts to and from their name text).
#pragma once

#include "foundation/MwParam.h"

class CMwParamString : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamString)
public:
    CMwParamString() = default;

    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
};
