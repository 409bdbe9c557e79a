// Parameter type of rigid transforms (code 19): GmIso4, the nine floats of the
// rotation in their stored order, then tx, ty, tz. Adding a transform M to the
// whole value applies M after it (this = M o this); removing applies M's inverse.
#pragma once

#include "foundation/param/MwParamStruct.h"
#include "geometry/GmIso4.h"

class CMwParamIso4 : public TMwParamStructOf<CMwParamIso4, GmIso4, 12, EMwStructKind::Transform>
{
    MW_DECLARE_CLASS(CMwParamIso4, 0x0101A000)
    MW_DECLARE_MEMBERS();

public:
    CMwParamIso4() = default;
};
