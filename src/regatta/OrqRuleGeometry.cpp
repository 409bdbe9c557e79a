#include "regatta/OrqRuleGeometry.h"

#include "geometry/GmMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Squared lengths at or below this count as zero.
constexpr f32 SmallSquared = 1e-10f;
constexpr f32 TwoPi = 2.0f * GmPi;

// The squared distance from p to the segment ab (|b - a|^2 > SmallSquared).
f32 PointSegmentDistanceSquared(const GmVec2& p, const GmVec2& a, const GmVec2& b)
{
    const GmVec2 d = b - a;
    const f32 length2 = d.GetSquaredLength();
    if (length2 <= SmallSquared)
        return OrqRuleGeometry::FarDistance;
    const GmVec2 pa = p - a;
    const GmVec2 pb = p - b;
    const f32 sa = pa.Dot(d);
    const f32 sb = pb.Dot(d);
    if ((sa > 0.0f && sb < 0.0f) || (sa < 0.0f && sb > 0.0f))
    {
        const f32 c = OrqRuleGeometry::Cross(d, pa);
        return c * c / length2;
    }
    return std::min(pa.GetSquaredLength(), pb.GetSquaredLength());
}

bool WithinRange(f64 v, f32 e0, f32 e1)
{
    return v >= static_cast<f64>(std::min(e0, e1)) && v <= static_cast<f64>(std::max(e0, e1));
}
} // namespace

namespace OrqRuleGeometry
{
GmVec2 Forward(f32 angle)
{
    return {-std::sin(angle), std::cos(angle)};
}

f32 VectorAngle(const GmVec2& v)
{
    return std::atan2(-v.x, v.y);
}

f32 NormalizeAngle(f32 angle, bool isSigned)
{
    if (!std::isfinite(angle))
        return angle;
    // Whole turns first, so that a far angle costs no long loop.
    if (std::fabs(angle) > 4.0f * TwoPi)
        angle = std::fmod(angle, TwoPi);
    if (isSigned)
    {
        while (angle > GmPi)
            angle -= TwoPi;
        while (angle <= -GmPi)
            angle += TwoPi;
    }
    else
    {
        while (angle > TwoPi)
            angle -= TwoPi;
        while (angle <= 0.0f)
            angle += TwoPi;
    }
    return angle;
}

f32 Distance(const GmVec2& a, const GmVec2& b)
{
    return std::sqrt((b - a).GetSquaredLength());
}

f32 PointSegmentDistance(const GmVec2& p, const GmVec2& a, const GmVec2& b)
{
    const f32 d2 = PointSegmentDistanceSquared(p, a, b);
    return d2 == FarDistance ? FarDistance : std::sqrt(d2);
}

f32 PointLineDistance(const GmVec2& p, const GmVec2& a, const GmVec2& b)
{
    const GmVec2 d = b - a;
    const f32 length2 = d.GetSquaredLength();
    if (length2 <= SmallSquared)
        return FarDistance;
    return std::fabs(Cross(d, p - a)) / std::sqrt(length2);
}

f32 SegmentDistance(const GmVec2& a, const GmVec2& b, const GmVec2& c, const GmVec2& d)
{
    f32 best = std::min(std::min((a - c).GetSquaredLength(), (a - d).GetSquaredLength()),
                        std::min((b - c).GetSquaredLength(), (b - d).GetSquaredLength()));
    best = std::min(best, PointSegmentDistanceSquared(c, a, b));
    best = std::min(best, PointSegmentDistanceSquared(d, a, b));
    best = std::min(best, PointSegmentDistanceSquared(a, c, d));
    best = std::min(best, PointSegmentDistanceSquared(b, c, d));
    return std::sqrt(best);
}

bool SegmentsIntersect(const GmVec2& a, const GmVec2& b, const GmVec2& c, const GmVec2& d, GmVec2& x)
{
    // Each line as z = m x + k; a segment whose ends share x has none.
    if (a.x == b.x || c.x == d.x)
        return false;
    // The point must lie in the x and z ranges of both segments: ranges
    // apart answer at once.
    if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
        std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
        return false;
    const f64 m1 = (static_cast<f64>(b.y) - a.y) / (static_cast<f64>(b.x) - a.x);
    const f64 m2 = (static_cast<f64>(d.y) - c.y) / (static_cast<f64>(d.x) - c.x);
    if (m1 == m2)
        return false;
    const f64 k1 = a.y - m1 * a.x;
    const f64 k2 = c.y - m2 * c.x;
    const f64 px = (k2 - k1) / (m1 - m2);
    // z from the flatter line, exact on a segment of constant z.
    const f64 pz = std::fabs(m2) < std::fabs(m1) ? m2 * px + k2 : m1 * px + k1;
    if (!WithinRange(px, a.x, b.x) || !WithinRange(px, c.x, d.x) || !WithinRange(pz, a.y, b.y) ||
        !WithinRange(pz, c.y, d.y))
        return false;
    x.Set(static_cast<f32>(px), static_cast<f32>(pz));
    return true;
}

f32 AngleBetween(const GmVec2& u, const GmVec2& v)
{
    GmVec2 nu = u;
    GmVec2 nv = v;
    const f32 lu = u.GetSquaredLength();
    const f32 lv = v.GetSquaredLength();
    if (lu > SmallSquared)
        nu = u * (1.0f / std::sqrt(lu));
    if (lv > SmallSquared)
        nv = v * (1.0f / std::sqrt(lv));
    // Rounding may carry the cross product of unit vectors past 1.
    const f32 s = std::clamp(Cross(nu, nv), -1.0f, 1.0f);
    const f32 p = nu.Dot(nv);
    if (p > 0.0f)
        return NormalizeAngle(std::asin(s), true);
    return NormalizeAngle(GmPi - std::asin(s), true);
}

GmVec2 NearerPoint(const GmVec2& p, const GmVec2& a, const GmVec2& b)
{
    return (b - p).GetSquaredLength() > (a - p).GetSquaredLength() ? a : b;
}

u32 SideCode(const GmVec2& p, const GmVec2& a, const GmVec2& d)
{
    const GmVec2 ap = a - p;
    const f32 c = Cross(d, ap);
    if (ap.Dot(d) > 0.0f)
        return c < 0.0f ? 1u : 0u;
    return c < 0.0f ? 3u : 2u;
}
} // namespace OrqRuleGeometry

void SOrqHullFrame::Compute(const GmVec2& bow, const GmVec2& stern, f32 beam, f32 heading)
{
    m_Bow = bow;
    m_Stern = stern;
    m_Beam = beam;
    m_Heading = heading;
    m_Valid = true;
    m_Axis = bow - stern;
    const f32 length2 = m_Axis.GetSquaredLength();
    const f32 length = std::sqrt(length2);
    // Forward (angle of the axis - pi/2) = (cos, sin) of the axis angle; a
    // null axis has angle 0.
    if (length > 0.0f)
        m_Normal.Set(m_Axis.y / length, -m_Axis.x / length);
    else
        m_Normal.Set(1.0f, 0.0f);
    m_Forward = OrqRuleGeometry::Forward(heading);
    const GmVec2 half = m_Normal * (0.5f * beam);
    m_BowPort = bow + half;
    m_BowStarboard = bow - half;
    m_SternPort = stern + half;
    m_SternStarboard = stern - half;
    m_Centre = (bow + stern) * 0.5f;
    m_Radius = std::sqrt(0.25f * length2 + 0.25f * beam * beam);
}
