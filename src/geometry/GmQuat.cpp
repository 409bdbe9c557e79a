/*
 * Implements quaternion algebra with w as the scalar part and (x, y, z) as the vector part:
 * products, conjugates, axis-angle and per-axis rotations, conversion from a 3x3 matrix, and
 * interpolation. Slerp blends two quaternions along the shorter arc. Squad nests three slerps
 * between the endpoints and inner control points. SplineInterpolate derives those control points
 * from the neighbouring keys through the local log and exp and then calls Squad. SetProduct,
 * SetFromMat3 and Slerp copy their inputs first, so any of their arguments may be this.
 */
#include "geometry/GmQuat.h"

#include <cmath>

#include "geometry/GmMat3.h"
#include "geometry/GmMath.h"

namespace
{
// Tolerance of the slerp, the log and the exp.
constexpr f32 kQuatTolerance = 0.00001f;

// Log of a unit quaternion: the vector part scaled to the half angle.
GmVec3 QuatLog(const GmQuat& q)
{
    const GmVec3 v = q.GetVector();
    const f32 len = v.GetLength();
    // Rounding can leave a unit quaternion's vector part a hair longer than 1;
    // asin is only defined up to 1.
    const f32 theta = std::asin(len < 1.0f ? len : 1.0f);
    if (len > kQuatTolerance)
        return v * (theta / len);
    // Below the tolerance theta is about len, so a near-zero vector along x is returned.
    return {theta, 0.0f, 0.0f};
}

// Exp of a vector: the unit quaternion of the half angle |u| about u.
GmQuat QuatExp(const GmVec3& u)
{
    // For example, u = (π/4, 0, 0) gives (cos π/4, sin π/4, 0, 0).
    const f32 phi = u.GetLength();
    GmQuat q;
    if (phi > kQuatTolerance)
        q.SetScalarVector(std::cos(phi), u * (std::sin(phi) / phi));
    else
        q.SetIdentity();
    return q;
}

// Inner control point of q between its neighbours prev and next.
GmQuat SplineControl(const GmQuat& prev, const GmQuat& q, const GmQuat& next)
{
    GmQuat toNext;
    GmQuat toPrev;
    GmQuat conj;
    // For a unit q the conjugate is its inverse. s = q · exp(-(log(q*·next) + log(q*·prev)) / 4).
    conj.SetConjugate(q);
    toNext.SetProduct(conj, next);
    toPrev.SetProduct(conj, prev);
    const GmVec3 sum = QuatLog(toNext) + QuatLog(toPrev);
    GmQuat s;
    s.SetProduct(q, QuatExp(sum * -0.25f));
    return s;
}
} // namespace

bool GmQuat::IsUnit() const
{
    // The squared norm must lie within 0.0001 of 1.
    return GmAbs(Dot(*this) - 1.0f) < 0.0001f;
}

void GmQuat::Normalize()
{
    Scale(1.0f / std::sqrt(Dot(*this)));
}

void GmQuat::Scale(f32 s)
{
    w *= s;
    x *= s;
    y *= s;
    z *= s;
}

void GmQuat::SetNegated(const GmQuat& q)
{
    Set(-q.w, -q.x, -q.y, -q.z);
}

void GmQuat::SetConjugate(const GmQuat& q)
{
    Set(q.w, -q.x, -q.y, -q.z);
}

void GmQuat::Conjugate()
{
    SetConjugate(*this);
}

void GmQuat::SetAxisAngle(f32 a, const GmVec3& axis)
{
    const f32 s = std::sin(a * 0.5f);
    // The result is unit only for a unit axis; for example, a = π gives (0, axis).
    Set(std::cos(a * 0.5f), axis.x * s, axis.y * s, axis.z * s);
}

void GmQuat::SetFromCross(const GmVec3& a, const GmVec3& b)
{
    const GmVec3 c = a.Cross(b);
    // For unit a and b at angle θ ≤ 90°, c has length sin θ, so the result is (cos θ, sin θ · n).
    // w is never negative.
    Set(std::sqrt(1.0f - c.Dot(c)), c.x, c.y, c.z);
}

void GmQuat::SetProduct(const GmQuat& p, const GmQuat& q)
{
    // The copies let p or q be this, because x, y and z are written after w.
    const GmQuat P = p;
    const GmQuat Q = q;
    w = P.w * Q.w - (P.x * Q.x + P.y * Q.y + P.z * Q.z);
    x = P.w * Q.x + P.x * Q.w + P.y * Q.z - P.z * Q.y;
    y = P.w * Q.y + P.y * Q.w + P.z * Q.x - P.x * Q.z;
    z = P.w * Q.z + P.z * Q.w + P.x * Q.y - P.y * Q.x;
}

void GmQuat::SetProductConjugate(const GmQuat& p, const GmQuat& q)
{
    GmQuat conj;
    conj.SetConjugate(q);
    SetProduct(p, conj);
}

void GmQuat::SetPureProduct(const GmVec3& v, const GmQuat& q)
{
    GmQuat pure;
    pure.SetScalarVector(0.0f, v);
    SetProduct(pure, q);
}

void GmQuat::PostMultiply(const GmQuat& q)
{
    SetProduct(*this, q);
}

void GmQuat::RotateX(f32 a)
{
    PostMultiply({std::cos(a * 0.5f), std::sin(a * 0.5f), 0.0f, 0.0f});
}

void GmQuat::RotateY(f32 a)
{
    PostMultiply({std::cos(a * 0.5f), 0.0f, std::sin(a * 0.5f), 0.0f});
}

void GmQuat::RotateZ(f32 a)
{
    PostMultiply({std::cos(a * 0.5f), 0.0f, 0.0f, std::sin(a * 0.5f)});
}

void GmQuat::SetFromMat3(const GmMat3& mat)
{
    const GmMat3 M = mat;
    auto e = [&M](u32 r, u32 c) { return M.m[3 * r + c]; };
    const f32 trace = e(0, 0) + e(1, 1) + e(2, 2);
    // For the identity, trace 3 gives s = 2 and w = 1; then s becomes 0.25 and the vector part is
    // 0.
    if (trace > 0.0f)
    {
        f32 s = std::sqrt(trace + 1.0f);
        w = s * 0.5f;
        s = 0.5f / s;
        x = (e(2, 1) - e(1, 2)) * s;
        y = (e(0, 2) - e(2, 0)) * s;
        z = (e(1, 0) - e(0, 1)) * s;
        return;
    }
    static constexpr u32 kNext[3] = {1, 2, 0};
    u32 i = 0;
    // Building from the largest diagonal element keeps the square root's argument large. For
    // example, diagonal (1, -1, -1) gives i = 0, s = 2, x = 1 and w = 0.
    if (e(1, 1) > e(0, 0))
        i = 1;
    if (e(2, 2) > e(i, i))
        i = 2;
    const u32 j = kNext[i];
    const u32 k = kNext[j];
    f32 v[3];
    f32 s = std::sqrt(e(i, i) - (e(j, j) + e(k, k)) + 1.0f);
    v[i] = s * 0.5f;
    s = 0.5f / s;
    w = (e(k, j) - e(j, k)) * s;
    v[j] = (e(j, i) + e(i, j)) * s;
    v[k] = (e(k, i) + e(i, k)) * s;
    x = v[0];
    y = v[1];
    z = v[2];
}

void GmQuat::Slerp(GmQuat q0, const GmQuat& q1, f32 t)
{
    const GmQuat Q1 = q1;
    f32 c = q0.Dot(Q1);
    // q and -q are the same rotation; flipping q0 makes the blend take the shorter arc.
    if (c < 0.0f)
    {
        q0.SetNegated(q0);
        c = -c;
    }
    f32 k0;
    f32 k1;
    // Near-equal inputs fall back to a linear blend that is not renormalised, which avoids
    // dividing by a sin θ near zero.
    if (1.0f - c > kQuatTolerance)
    {
        const f32 theta = std::acos(c);
        const f32 sinTheta = std::sin(theta);
        k0 = std::sin((1.0f - t) * theta) / sinTheta;
        k1 = std::sin(t * theta) / sinTheta;
    }
    else
    {
        k0 = 1.0f - t;
        k1 = t;
    }
    Set(k0 * q0.w + k1 * Q1.w, k0 * q0.x + k1 * Q1.x, k0 * q0.y + k1 * Q1.y, k0 * q0.z + k1 * Q1.z);
}

void GmQuat::Squad(GmQuat q0, const GmQuat& s0, const GmQuat& s1, const GmQuat& q1, f32 t)
{
    GmQuat a;
    GmQuat b;
    a.Slerp(q0, q1, t);
    b.Slerp(s0, s1, t);
    // The weight 2t(1 - t) is 0 at both ends and 0.5 at t = 0.5, so the curve passes through q0
    // and q1.
    Slerp(a, b, 2.0f * t * (1.0f - t));
}

void GmQuat::SplineInterpolate(const GmQuat& qPrev, const GmQuat& q0, const GmQuat& q1, const GmQuat& qNext,
                               f32 t)
{
    const GmQuat Q0 = q0;
    const GmQuat Q1 = q1;
    // Each key's control point uses its two neighbours, so the segment q0→q1 needs qPrev and
    // qNext.
    const GmQuat s0 = SplineControl(qPrev, Q0, Q1);
    const GmQuat s1 = SplineControl(Q0, Q1, qNext);
    Squad(Q0, s0, s1, Q1, t);
}
