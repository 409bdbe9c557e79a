// Parameter type of actions (code 0): every operation does nothing; the member
// dispatch runs the action's handler on assignment.
#pragma once

#include "foundation/MwParam.h"

class CMwParamAction : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamAction)
public:
    CMwParamAction() = default;

    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
};
