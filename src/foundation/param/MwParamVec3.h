// Parameter type of 3-vectors (code 49): GmVec3 {x, y, z}; the index -1 in a
// path reads its length.
#pragma once

#include "foundation/param/MwParamStruct.h"
#include "geometry/GmVec3.h"

class CMwParamVec3 : public TMwParamStructOf<CMwParamVec3, GmVec3, 3, EMwStructKind::Vector>
{
    MW_DECLARE_CLASS(CMwParamVec3, 0x01016000)
    MW_DECLARE_MEMBERS();

public:
    CMwParamVec3() = default;
};
