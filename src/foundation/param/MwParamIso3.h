// Parameter type of 2-D transforms (code 23): GmIso3, the four floats of the
// 2x2 rotation in their stored order, then tx, ty. Adding a transform M to the
// whole value applies M after it (this = M o this); removing applies M's inverse.
#pragma once

#include "foundation/param/MwParamStruct.h"
#include "geometry/GmIso3.h"

class CMwParamIso3 : public TMwParamStructOf<CMwParamIso3, GmIso3, 6, EMwStructKind::Transform>
{
    MW_DECLARE_CLASS(CMwParamIso3, 0x01017000)
    MW_DECLARE_MEMBERS();

public:
    CMwParamIso3() = default;
};
