// Parameter type of real ranges (code 40): an f32 with a declared range,
// which is data for the menus; it behaves exactly as the real type.
#pragma once

#include "foundation/param/MwParamReal.h"

class CMwParamRealRange : public CMwParamReal
{
    MW_DECLARE_CLASS(CMwParamRealRange, 0x01014000)
public:
    CMwParamRealRange() = default;
};
