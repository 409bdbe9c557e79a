// Axis-aligned 2-D rectangle given by its minimum corner (x0, y0) and maximum
// corner (x1, y1); the empty rectangle is (1, 1, 0, 0). Screen rectangles use
// the normalised coordinates -1..1 of a view volume.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec2.h"

struct GmRect
{
    f32 m_X0;
    f32 m_Y0;
    f32 m_X1;
    f32 m_Y1;

    // Sets the empty rectangle (1, 1, 0, 0).
    void SetEmpty()
    {
        m_X0 = 1.0f;
        m_Y0 = 1.0f;
        m_X1 = 0.0f;
        m_Y1 = 0.0f;
    }
    // Returns the centre.
    GmVec2 GetCenter() const { return {(m_X0 + m_X1) * 0.5f, (m_Y0 + m_Y1) * 0.5f}; }

    // this = the bounding rectangle of the points; then each point becomes
    // s (p - minimum corner) with s = min(1 / width, 1 / height), so the points
    // fit the unit square with their aspect kept (all on one spot: (0, 0)).
    // Returns count.
    u32 NormalizePoints(u32 count, GmVec2* points);
    // Returns whether the 2-D segment a-b touches the closed rectangle.
    bool IntersectsSegment(const GmVec2& a, const GmVec2& b) const;
    // Returns whether the triangle and the rectangle overlap. inside is 1 when
    // the rectangle's centre lies in the triangle, else 0. u, v and solved are
    // optional: the centre's coordinates in the triangle's frame and whether
    // they could be solved; with edgeCoords, the foot of the centre on the
    // first touching edge when the centre is outside.
    bool IntersectsTriangle(const GmVec2& p0, const GmVec2& p1, const GmVec2& p2, u32& inside,
                            f32* u = nullptr, f32* v = nullptr, u32* solved = nullptr,
                            bool edgeCoords = false) const;
};

static_assert(sizeof(GmRect) == 16, "GmRect is four floats");
