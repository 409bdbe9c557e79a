/*
 * Ray–triangle hit tests, a 2-D projection of a point onto an edge, and a planarity check for
 * quads given by edge vectors. Both ray tests follow one scheme. They compare the unnormalised
 * barycentric numerators against the determinant and divide only after every rejection test has
 * passed, so a miss costs no division.
 */
#include "geometry/GmIntersect.h"

#include <algorithm>
#include <cmath>

#include "geometry/GmMath.h"

namespace
{
// Determinant floor: below it the ray counts as parallel to the plane, and in the one-sided test a
// negative value also means the back face.
constexpr f32 kTolerance = 0.00001f;
} // namespace

bool GmIntersectRayTriangle(const GmVec3& o, const GmVec3& dir, const GmVec3& p0, const GmVec3& p1,
                            const GmVec3& p2, f32& u, f32& v, f32& t)
{
    const GmVec3 e1 = p1 - p0;
    const GmVec3 e2 = p2 - p0;
    const GmVec3 p = dir.Cross(e2);
    const f32 det = e1.Dot(p);
    if (det < kTolerance)
        return false;
    const GmVec3 s = o - p0;
    const f32 uu = s.Dot(p);
    // Comparing uu with det rather than uu / det with 1 works because det is known positive here.
    if (uu < 0.0f || uu > det)
        return false;
    const GmVec3 q = s.Cross(e1);
    const f32 vv = dir.Dot(q);
    if (vv < 0.0f || uu + vv > det)
        return false;
    u = uu / det;
    v = vv / det;
    t = e2.Dot(q) / det;
    return true;
}

bool GmIntersectRayTriangleTwoSided(const GmVec3& o, const GmVec3& dir, const GmVec3& p0, const GmVec3& p1,
                                    const GmVec3& p2, f32& u, f32& v, f32& t)
{
    const GmVec3 e1 = p1 - p0;
    const GmVec3 e2 = p2 - p0;
    const GmVec3 p = dir.Cross(e2);
    const f32 det = e1.Dot(p);
    const f32 absDet = GmAbs(det);
    if (absDet < kTolerance)
        return false;
    // Folding det's sign into uu and vv lets one set of range tests serve both windings. t keeps
    // the signed det because the ray parameter does not depend on which face is hit.
    const f32 sign = det < 0.0f ? -1.0f : 1.0f;
    const GmVec3 s = o - p0;
    const f32 uu = s.Dot(p) * sign;
    if (uu < 0.0f || uu > absDet)
        return false;
    const GmVec3 q = s.Cross(e1);
    const f32 vv = dir.Dot(q) * sign;
    if (vv < 0.0f || uu + vv > absDet)
        return false;
    u = uu / absDet;
    v = vv / absDet;
    t = e2.Dot(q) / det;
    return true;
}

bool GmProjectOnEdge(const GmVec2& a, const GmVec2& b, const GmVec2& c, f32& t)
{
    // Double precision keeps the squared length of a tiny edge from
    // underflowing to zero.
    const f64 ex = f64(b.x) - a.x;
    const f64 ey = f64(b.y) - a.y;
    const f64 dot = ex * (f64(c.x) - a.x) + ey * (f64(c.y) - a.y);
    const f64 sq = ex * ex + ey * ey;
    // Rejects a zero-length edge, and any c whose distance along the edge line, |dot| / |e|,
    // reaches 100000. For example, a unit edge with c two units along gives dot 2 and t = 2.
    if (std::sqrt(sq) <= 0.00001 * std::fabs(dot) || sq == 0.0)
        return false;
    t = f32(dot / sq);
    return true;
}

bool GmIsQuadPlanar(const GmVec3& a, const GmVec3& b, const GmVec3& c, const GmVec3& d)
{
    GmVec3 m = a.Cross(b);
    GmVec3 q = c.Cross(d);
    // Squared normal lengths under GmEpsilon mark a degenerate triangle, which is refused before
    // Normalize divides by that length.
    if (m.GetSquaredLength() < GmEpsilon || q.GetSquaredLength() < GmEpsilon)
        return false;
    m.Normalize();
    q.Normalize();
    // 0.999 is the cosine of the widest angle allowed between the two unit normals.
    return m.Dot(q) >= 0.999f;
}
