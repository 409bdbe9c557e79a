/*
 * Converts colours between RGB and the HSV and HSL models, with hues as fractions of one turn.
 * Both RGB-to-model routines share HueOf, which finds the sector from the largest channel. Both
 * model-to-RGB routines first call SetGrey, which writes alpha and settles a zero-saturation
 * colour as a grey before any hue is used. HSL back to RGB evaluates GmColorHueToChannel at hues a
 * third of a turn apart; HSV back to RGB picks one row of a six-sector table.
 */
#include "geometry/GmColor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr f32 kColorTolerance = 0.00001f;
constexpr f32 kSixth = 0.16666667f;
constexpr f32 kTwoThirds = 0.6666667f;
constexpr f32 kThird = 0.33333334f;

// The hue of an RGB colour whose largest channel is max and whose channel
// spread is d (not zero), as a fraction of a turn.
f32 HueOf(const GmVec3& rgb, f32 max, f32 d)
{
    f32 hue;
    // The tolerance compare finds which channel equals max, and each case offsets the hue by its
    // sector (0, 2 or 4 sixths). Example: rgb (1, 0, 0.5) gives (0 - 0.5) / 1 = -0.5, then -0.0833
    // after the sixth, then 0.9167 after the wrap.
    if (std::fabs(rgb.x - max) < kColorTolerance)
        hue = (rgb.y - rgb.z) / d;
    else if (std::fabs(rgb.y - max) < kColorTolerance)
        hue = (rgb.z - rgb.x) / d + 2.0f;
    else
        hue = (rgb.x - rgb.y) / d + 4.0f;
    hue *= kSixth;
    if (hue < 0.0f)
        hue += 1.0f;
    return hue;
}
// An unsaturated colour is the grey of the given level: true when it is.
bool SetGrey(f32 saturation, f32 level, u32 alpha, GmColorRgbAlpha& out)
{
    // Alpha is written even when the colour is not grey, so a caller that returns early afterwards
    // still carries it.
    out.alpha = alpha;
    if (std::fabs(saturation) >= kColorTolerance)
        return false;
    out.r = out.g = out.b = level;
    return true;
}
} // namespace

void GmColorRgbToHsv(const GmVec3& rgb, GmVec3& out)
{
    const f32 value = std::max({rgb.x, rgb.y, rgb.z});
    const f32 d = value - std::min({rgb.x, rgb.y, rgb.z});
    // A black colour has value 0 and would divide by zero, so it is taken as unsaturated.
    const f32 saturation = std::fabs(value) < kColorTolerance ? 0.0f : d / value;
    const f32 hue = std::fabs(saturation) < kColorTolerance ? 0.5f : HueOf(rgb, value, d);
    out.Set(hue, saturation, value);
}

void GmColorRgbToHsl(const GmVec3& rgb, GmVec3& out)
{
    const f32 max = std::max({rgb.x, rgb.y, rgb.z});
    const f32 min = std::min({rgb.x, rgb.y, rgb.z});
    const f32 lightness = (min + max) * 0.5f;
    if (std::fabs(min - max) < kColorTolerance)
    {
        out.Set(0.5f, lightness, 0.0f);
        return;
    }
    // Example: rgb (1, 0, 0) gives lightness 0.5 and saturation 1 / 1 = 1.
    const f32 saturation = lightness <= 0.5f ? (max - min) / (min + max) : (max - min) / (2.0f - (min + max));
    out.Set(HueOf(rgb, max, max - min), lightness, saturation);
}

f32 GmColorHueToChannel(f32 p, f32 q, f32 t)
{
    if (t > 1.0f)
        t -= 1.0f;
    else if (t < 0.0f)
        t += 1.0f;
    if (t < kSixth)
        return p + (q - p) * 6.0f * t;
    if (t < 0.5f)
        return q;
    if (t < kTwoThirds)
        return p + (q - p) * (kTwoThirds - t) * 6.0f;
    return p;
}

void GmColorHslToRgb(const GmVec3& hsl, u32 alpha, GmColorRgbAlpha& out)
{
    const f32 hue = hsl.x;
    const f32 lightness = hsl.y;
    const f32 saturation = hsl.z;
    if (SetGrey(saturation, lightness, alpha, out))
        return;
    const f32 q =
        lightness <= 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    const f32 p = 2.0f * lightness - q;
    out.r = GmColorHueToChannel(p, q, hue + kThird);
    out.g = GmColorHueToChannel(p, q, hue);
    out.b = GmColorHueToChannel(p, q, hue - kThird);
}

void GmColorHsvToRgb(const GmVec3& hsv, u32 alpha, GmColorRgbAlpha& out)
{
    const f32 hue = hsv.x;
    const f32 saturation = hsv.y;
    const f32 value = hsv.z;
    if (SetGrey(saturation, value, alpha, out))
        return;
    // A hue within tolerance of a full turn is folded to 0 so that it lands in sector 0 rather
    // than 6. Example: hsv (0.25, 1, 1) gives h6 1.5, sector 1, f 0.5, p 0 and q 0.5, so row 1
    // yields (0.5, 1, 0).
    const f32 h6 = std::fabs(hue - 1.0f) < kColorTolerance ? 0.0f : 6.0f * hue;
    const f32 sector = std::floor(h6);
    const f32 f = h6 - sector;
    const f32 p = value * (1.0f - saturation);
    const f32 q = value * (1.0f - saturation * f);
    const f32 t = value * (1.0f - saturation * (1.0f - f));
    // A hue outside 0..1 (or not a number) names no sector: no conversion.
    if (!(sector >= 0.0f && sector <= 5.0f))
        return;
    const f32 channels[6][3] = {{value, t, p}, {q, value, p}, {p, value, t},
                                {p, q, value}, {t, p, value}, {value, p, q}};
    const f32* c = channels[static_cast<u32>(sector)];
    out.r = c[0];
    out.g = c[1];
    out.b = c[2];
}
