// Parameter type of 2-vectors (code 45): GmVec2 {x, y}; the index -1 in a
// path reads its length.
#pragma once

#include "foundation/param/MwParamStruct.h"
#include "geometry/GmVec2.h"

class CMwParamVec2 : public TMwParamStructOf<CMwParamVec2, GmVec2, 2, EMwStructKind::Vector>
{
    MW_DECLARE_CLASS(CMwParamVec2, 0x01019000)
    MW_DECLARE_MEMBERS();

public:
    CMwParamVec2() = default;
};
