// Test helper: pixels of a race picture read back from the viewport (see
// ViewportShot.h) by points and rectangles of the in-race display's field
// (x from 5.5 at the left edge to -5.5 at the right, y from 4.125 at the top
// to -4.125 at the bottom, over the whole window), and the field boxes of
// the display's trees.
#pragma once

#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "platform/GlTestHarness.h"
#include "plug/tree/PlugTree.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace RaceShot
{
struct SPixel
{
    u32 m_X, m_Y;
};

struct SRgb
{
    int r, g, b;
};

inline SPixel FieldPixel(f32 x, f32 y, u32 width, u32 height)
{
    const f32 wx = (x + 5.5f) / 11.f;
    const f32 wy = (y + 4.125f) / 8.25f;
    const auto clamp = [](f32 v, u32 size) { return std::min(size - 1, u32(std::max(0.f, v))); };
    return {clamp((1.f - wx) * f32(width), width), clamp((1.f - wy) * f32(height), height)};
}

inline SRgb At(const SGlPicture& picture, u32 x, u32 y)
{
    const u8* bgra = picture.At(x, y);
    return {bgra[2], bgra[1], bgra[0]};
}

inline int Luminance(SRgb c)
{
    return (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
}

// Calls the visitor with each pixel of a field rectangle (its corners in any
// order).
inline void ForEachPixel(const SGlPicture& picture, f32 x0, f32 y0, f32 x1, f32 y1,
                         const std::function<void(u32, u32, SRgb)>& visit)
{
    const SPixel a = FieldPixel(x0, y0, picture.m_Width, picture.m_Height);
    const SPixel b = FieldPixel(x1, y1, picture.m_Width, picture.m_Height);
    for (u32 y = std::min(a.m_Y, b.m_Y); y <= std::max(a.m_Y, b.m_Y); ++y)
        for (u32 x = std::min(a.m_X, b.m_X); x <= std::max(a.m_X, b.m_X); ++x)
            visit(x, y, At(picture, x, y));
}

// The pixels of a field rectangle that pass a test.
inline u32 Count(const SGlPicture& picture, const GmBox& box, const std::function<bool(SRgb)>& test)
{
    const GmVec3 lo = box.GetMin();
    const GmVec3 hi = box.GetMax();
    u32 count = 0;
    ForEachPixel(picture, hi.x, hi.y, lo.x, lo.y, [&](u32, u32, SRgb c) { count += test(c) ? 1 : 0; });
    return count;
}

// A tree's box in the field, its own location and its children's boxes
// refreshed.
inline GmBox FieldBox(CPlugTree* tree)
{
    tree->UpdateBBox(true);
    GmIso4 global;
    tree->GetGlobalLocation(global, false);
    GmBox box;
    box.SetTransformed(tree->GetBBox(), global);
    return box;
}

inline bool IsRed(SRgb c)
{
    return c.r >= 200 && c.g <= 90 && c.b <= 90;
}
} // namespace RaceShot
