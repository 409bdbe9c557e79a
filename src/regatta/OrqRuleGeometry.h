// Plain horizontal geometry of the racing rules. A point is the (x, z) of a
// world position held in a GmVec2 (x, y); angles are radians, a heading h
// faces Forward (h) = (-sin h, cos h).
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec2.h"

namespace OrqRuleGeometry
{

// The distance answered for a degenerate segment or line.
inline constexpr f32 FarDistance = 3.4028235e38f;

// (-sin angle, cos angle).
GmVec2 Forward(f32 angle);
// The angle of v: atan2(-v.x, v.z), so that the angle of Forward (a) is a.
f32 VectorAngle(const GmVec2& v);
// Signed into (-pi, pi], unsigned into (0, 2 pi], by whole turns.
f32 NormalizeAngle(f32 angle, bool isSigned);
// a.x * b.z - a.z * b.x.
inline f32 Cross(const GmVec2& a, const GmVec2& b)
{
    return a.x * b.y - a.y * b.x;
}
// |b - a|.
f32 Distance(const GmVec2& a, const GmVec2& b);
// Distance from p to the segment ab (the nearer end when the foot of the
// perpendicular is not strictly between them); FarDistance when
// |b - a|^2 <= 1e-10.
f32 PointSegmentDistance(const GmVec2& p, const GmVec2& a, const GmVec2& b);
// Distance from p to the infinite line ab; FarDistance when degenerate.
f32 PointLineDistance(const GmVec2& p, const GmVec2& a, const GmVec2& b);
// The smallest of the four end-to-end distances and the four end-to-segment
// distances (crossing segments are not recognised as such).
f32 SegmentDistance(const GmVec2& a, const GmVec2& b, const GmVec2& c, const GmVec2& d);
// Whether the lines ab and cd meet at a point x within the x and z ranges of
// both segments (ends included). A segment whose ends share x never
// intersects; parallel and collinear segments never do.
bool SegmentsIntersect(const GmVec2& a, const GmVec2& b, const GmVec2& c, const GmVec2& d, GmVec2& x);
// The signed angle from u to v in (-pi, pi].
f32 AngleBetween(const GmVec2& u, const GmVec2& v);
// a when |b - p| > |a - p|, otherwise b.
GmVec2 NearerPoint(const GmVec2& p, const GmVec2& a, const GmVec2& b);
// With c = d x (a - p): 1 when c < 0 and 0 otherwise if (a - p) . d > 0,
// else 3 when c < 0 and 2 otherwise.
u32 SideCode(const GmVec2& p, const GmVec2& a, const GmVec2& d);

} // namespace OrqRuleGeometry

// The per-frame geometry of one hull, computed once from its centre line,
// beam and heading and reused by every pair test of the frame.
struct SOrqHullFrame
{
    // The values it was computed from.
    GmVec2 m_Bow{0.0f, 0.0f};
    GmVec2 m_Stern{0.0f, 0.0f};
    f32 m_Beam = 0.0f;
    f32 m_Heading = 0.0f;
    bool m_Valid = false;

    GmVec2 m_Axis{0.0f, 0.0f};    // Bow - Stern
    GmVec2 m_Normal{1.0f, 0.0f};  // unit, toward port: Forward (angle of axis - pi/2)
    GmVec2 m_Forward{0.0f, 1.0f}; // Forward (heading)
    GmVec2 m_BowPort{0.0f, 0.0f};
    GmVec2 m_BowStarboard{0.0f, 0.0f};
    GmVec2 m_SternPort{0.0f, 0.0f};
    GmVec2 m_SternStarboard{0.0f, 0.0f};
    // The circle holding the four corners.
    GmVec2 m_Centre{0.0f, 0.0f};
    f32 m_Radius = 0.0f;

    // Recomputes when any of the values differs from the last ones.
    void Refresh(const GmVec2& bow, const GmVec2& stern, f32 beam, f32 heading)
    {
        if (m_Valid && m_Bow == bow && m_Stern == stern && m_Beam == beam && m_Heading == heading)
            return;
        Compute(bow, stern, beam, heading);
    }
    void Compute(const GmVec2& bow, const GmVec2& stern, f32 beam, f32 heading);
};
