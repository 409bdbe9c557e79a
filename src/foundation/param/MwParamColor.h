// Parameter type of colours (code 9): three floats, red, green, blue.
#pragma once

#include "foundation/param/MwParamStruct.h"

// A colour value as members hold it: three floats, red, green, blue (any
// record of three floats in that order has the same layout).
struct SMwColor
{
    f32 r;
    f32 g;
    f32 b;
};
static_assert(sizeof(SMwColor) == 12, "SMwColor is three floats");

class CMwParamColor : public TMwParamStructOf<CMwParamColor, SMwColor, 3, EMwStructKind::Colour>
{
    MW_DECLARE_CLASS(CMwParamColor, 0x01018000)
    MW_DECLARE_MEMBERS();

public:
    CMwParamColor() = default;
};
