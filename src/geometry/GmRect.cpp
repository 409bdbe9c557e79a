#include "geometry/GmRect.h"

#include <algorithm>

#include "geometry/GmIntersect.h"
#include "geometry/GmMath.h"
#include "geometry/GmSolve.h"

u32 GmRect::NormalizePoints(u32 count, GmVec2* points)
{
    if (count == 0)
    {
        SetEmpty();
        return 0;
    }
    m_X0 = m_X1 = points[0].x;
    m_Y0 = m_Y1 = points[0].y;
    for (u32 i = 1; i < count; ++i)
    {
        m_X0 = std::min(m_X0, points[i].x);
        m_X1 = std::max(m_X1, points[i].x);
        m_Y0 = std::min(m_Y0, points[i].y);
        m_Y1 = std::max(m_Y1, points[i].y);
    }
    // min(1 / width, 1 / height) is 1 / the larger side; points all on one
    // spot have no finite scale and collapse onto the origin.
    const f32 side = std::max(m_X1 - m_X0, m_Y1 - m_Y0);
    const f32 s = side > 0.0f ? 1.0f / side : 0.0f;
    const GmVec2 lo = {m_X0, m_Y0};
    for (u32 i = 0; i < count; ++i)
        points[i] = (points[i] - lo) * s;
    return count;
}

namespace
{
// 1 below the range, 2 above it, 0 within (bounds included).
u32 OutCode(f32 value, f32 lo, f32 hi)
{
    return value < lo ? 1u : (value > hi ? 2u : 0u);
}
} // namespace

bool GmRect::IntersectsSegment(const GmVec2& a, const GmVec2& b) const
{
    const u32 ax = OutCode(a.x, m_X0, m_X1);
    const u32 ay = OutCode(a.y, m_Y0, m_Y1);
    const u32 bx = OutCode(b.x, m_X0, m_X1);
    const u32 by = OutCode(b.y, m_Y0, m_Y1);
    if ((ax == 0 && ay == 0) || (bx == 0 && by == 0))
        return true;
    if (ax == bx && ay == by)
        return false;
    if (ax == bx)
        return ax == 0;
    if (ay == by)
        return ay == 0;

    const f32 dx = b.x - a.x;
    const f32 dy = b.y - a.y;
    // Whether the segment's line crosses the line y = e within the x range.
    const auto crossesHorizontal = [&](f32 e)
    {
        if (GmAbs(dx) * 0.00001f >= GmAbs(dy))
            return false;
        const f32 x = a.x + (e - a.y) * dx / dy;
        return x >= m_X0 && x <= m_X1;
    };
    // Whether the segment's line crosses the line x = e within the y range.
    const auto crossesVertical = [&](f32 e)
    {
        if (GmAbs(dy) * 0.00001f >= GmAbs(dx))
            return false;
        const f32 y = a.y + (e - a.x) * dy / dx;
        return y >= m_Y0 && y <= m_Y1;
    };
    const auto horizontalOn = [&](u32 code) { return crossesHorizontal(code == 1 ? m_Y0 : m_Y1); };
    const auto verticalOn = [&](u32 code) { return crossesVertical(code == 1 ? m_X0 : m_X1); };

    if (ax == 0)
        return horizontalOn(ay);
    if (ay == 0)
        return verticalOn(ax);
    // a lies beyond a corner.
    if (bx == 0)
        return horizontalOn(by);
    if (by == 0)
        return verticalOn(bx);
    return horizontalOn(ay) || verticalOn(ax);
}

bool GmRect::IntersectsTriangle(const GmVec2& p0, const GmVec2& p1, const GmVec2& p2, u32& inside, f32* u,
                                f32* v, u32* solved, bool edgeCoords) const
{
    inside = 1;
    const GmVec2 c = GetCenter();
    const GmVec2 e1 = p1 - p0;
    const GmVec2 e2 = p2 - p0;
    const GmVec2 d = c - p0;
    f32 cu = 0.0f;
    f32 cv = 0.0f;
    const bool isSolved = GmSolve2x2(cu, cv, e1.x, e2.x, d.x, e1.y, e2.y, d.y);
    if (isSolved && cu >= 0.0f && cv >= 0.0f && cu + cv <= 1.0f)
    {
        if (u)
            *u = cu;
        if (v)
            *v = cv;
        if (solved)
            *solved = 1;
        return true;
    }
    if (solved)
        *solved = isSolved ? 1 : 0;
    inside = 0;

    // Edges p0-p1, p2-p1, p0-p2 and the triangle coordinates of a point
    // t along each (measured from its first end).
    const GmVec2* const starts[3] = {&p0, &p2, &p0};
    const GmVec2* const ends[3] = {&p1, &p1, &p2};
    for (u32 i = 0; i < 3; ++i)
    {
        if (!IntersectsSegment(*starts[i], *ends[i]))
            continue;
        f32 t = 0.0f;
        if (edgeCoords && u && v && GmProjectOnEdge(*starts[i], *ends[i], c, t))
        {
            t = std::clamp(t, 0.0f, 1.0f);
            if (i == 0)
            {
                *u = t;
                *v = 0.0f;
            }
            else if (i == 1)
            {
                *u = t;
                *v = 1.0f - t;
            }
            else
            {
                *u = 0.0f;
                *v = t;
            }
        }
        return true;
    }
    return false;
}
