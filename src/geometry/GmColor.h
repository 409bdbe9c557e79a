// Colour conversions between RGB and hue-saturation-lightness (HSL) or
// hue-saturation-value (HSV). An RGB colour is a GmVec3 (r, g, b in 0..1); an
// HSL triple is (hue, lightness, saturation) and an HSV triple (hue,
// saturation, value), both as GmVec3, the hue running over 0..1 (one turn).
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

// Output of the conversions back to RGB: three floats and an alpha word that
// is copied from the caller unchanged.
struct GmColorRgbAlpha
{
    f32 r;
    f32 g;
    f32 b;
    u32 alpha;
};
static_assert(sizeof(GmColorRgbAlpha) == 16, "GmColorRgbAlpha is four 32-bit fields");

// RGB to (hue, lightness, saturation); a grey gives hue 0.5 and saturation 0.
void GmColorRgbToHsl(const GmVec3& rgb, GmVec3& out);
// (hue, lightness, saturation) to RGB; alpha is copied.
void GmColorHslToRgb(const GmVec3& hsl, u32 alpha, GmColorRgbAlpha& out);
// RGB to (hue, saturation, value); a grey gives hue 0.5 and saturation 0.
void GmColorRgbToHsv(const GmVec3& rgb, GmVec3& out);
// (hue, saturation, value) to RGB; alpha is copied. A sector outside 0..5
// (a hue outside 0..1) leaves r, g and b as they were.
void GmColorHsvToRgb(const GmVec3& hsv, u32 alpha, GmColorRgbAlpha& out);
// One channel of the HSL conversion for the hue t (brought once into 0..1).
f32 GmColorHueToChannel(f32 p, f32 q, f32 t);
