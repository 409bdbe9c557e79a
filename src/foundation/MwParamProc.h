// Parameter type of procedures (code 53): assigning calls the procedure (the
// member dispatch runs its handler); the arguments travel in the member path.
#pragma once

#include "foundation/MwParam.h"

class CMwParamProc : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamProc)
public:
    CMwParamProc() = default;

    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
};
