/*
 * Implements the out-of-line GmVec3 operations: length, guarded normalisation, transforms by an
 * iso's row-major 3x3 rotation plus translation, the near test, angles and slerp. SetTransformed
 * and SetInverseRotated multiply by the matrix rows (R v), and SetRotated by its columns (Rᵀ v).
 * Each transform copies its input first, so the argument may be this vector itself, as in
 * TransformMesh.
 */
#include "geometry/GmVec3.h"

#include <algorithm>
#include <cmath>

#include "geometry/GmIso4.h"
#include "geometry/GmMat3.h"
#include "geometry/GmMath.h"

f32 GmVec3::GetLength() const
{
    return std::sqrt(GetSquaredLength());
}

f32 GmVec3::Normalize()
{
    const f32 sq = GetSquaredLength();
    // The GmEpsilon guard avoids dividing by zero; the squared length is returned either way.
    if (sq > GmEpsilon)
        *this *= 1.0f / std::sqrt(sq);
    return sq;
}

void GmVec3::SetTransformed(const GmVec3& p, const GmIso4& iso)
{
    const f32* m = iso.m_Rot.m;
    const GmVec3 src = p;
    const GmVec3 t = iso.m_Trans;
    x = m[0] * src.x + m[1] * src.y + m[2] * src.z + t.x;
    y = m[3] * src.x + m[4] * src.y + m[5] * src.z + t.y;
    z = m[6] * src.x + m[7] * src.y + m[8] * src.z + t.z;
}

void GmVec3::SetInverseRotated(const GmVec3& v, const GmMat3& mat)
{
    const f32* m = mat.m;
    const GmVec3 src = v;
    x = m[0] * src.x + m[1] * src.y + m[2] * src.z;
    y = m[3] * src.x + m[4] * src.y + m[5] * src.z;
    z = m[6] * src.x + m[7] * src.y + m[8] * src.z;
}

void GmVec3::SetInverseRotated(const GmVec3& v, const GmIso4& iso)
{
    SetInverseRotated(v, iso.m_Rot);
}

void GmVec3::SetRotated(const GmVec3& v, const GmMat3& mat)
{
    const f32* m = mat.m;
    const GmVec3 src = v;
    // Reads the matrix by columns, the transpose of SetInverseRotated.
    x = src.x * m[0] + src.y * m[3] + src.z * m[6];
    y = src.x * m[1] + src.y * m[4] + src.z * m[7];
    z = src.x * m[2] + src.y * m[5] + src.z * m[8];
}

void GmVec3::SetRotated(const GmVec3& v, const GmIso4& iso)
{
    SetRotated(v, iso.m_Rot);
}

void GmVec3::Rotate(const GmIso4& iso)
{
    SetInverseRotated(*this, iso.m_Rot);
}

bool GmVec3::IsNear(const GmVec3& v) const
{
    return (*this - v).GetSquaredLength() < GmEpsilon;
}

f32 GmVec3::GetAngle(const GmVec3& a, const GmVec3& b)
{
    // Scaling by 0.99999 keeps the acos argument under 1 when unit vectors round slightly long.
    // Equal vectors give acos(0.99999), about 0.0045 radians.
    return std::acos(a.Dot(b) * (1.0f - 0.00001f));
}

f32 GmVec3::GetSignedAngle(const GmVec3& a, const GmVec3& b)
{
    const f32 angle = GetAngle(a, b);
    // Near-zero angles keep their sign. Otherwise the sign comes from the y component of the cross
    // product of the normalised inputs.
    if (angle > 0.00001f && a.GetNormalized().Cross(b.GetNormalized()).y < 0.0f)
        return -angle;
    return angle;
}

bool GmVec3::SetSlerp(const GmVec3& a, const GmVec3& b, f32 t)
{
    const GmVec3 from = a;
    const GmVec3 to = b;
    const GmVec3 n = from.Cross(to);
    // A cross product shorter than 0.00001 means the inputs are parallel or opposite; the method
    // then returns without touching this vector.
    if (n.GetLength() < 0.00001f)
        return false;
    // p is the unit vector in the plane of from and to, perpendicular to from and pointing toward
    // to, so cos and sin of t·theta trace the arc.
    const GmVec3 p = n.Cross(from).GetNormalized();
    // Rounding can push the dot product of unit vectors just past 1.
    const f32 theta = std::acos(std::clamp(from.Dot(to), -1.0f, 1.0f));
    *this = from * std::cos(t * theta) + p * std::sin(t * theta);
    return true;
}
