// Parameter type of node references (code 5): the field holds a CMwNod pointer
// or null; a member path may go on into the referenced node.
#pragma once

#include "foundation/MwParam.h"

class CMwParamClass : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamClass)
public:
    CMwParamClass() = default;

    // Stores 2 and 2 and returns a.
    u32* ReservedPair(u32* a, u32* b) override;
};
