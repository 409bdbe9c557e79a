/*
 * Operates on row-major 3x3 matrices applied to column vectors. It covers transposes and products,
 * turns about parent axes, conversion from quaternions, bases built from a direction, and cofactor
 * inversion and tests. Each writer that reads its own elements or another matrix after it starts
 * writing copies them into locals first, so arguments may be this.
 */
#include "geometry/GmMat3.h"

#include <cmath>

#include "geometry/GmMath.h"
#include "geometry/GmQuat.h"

namespace
{
// Reference axes used by SetFromDir to pick an up direction.
const GmVec3 kAxisX = {1.0f, 0.0f, 0.0f};
const GmVec3 kAxisY = {0.0f, 1.0f, 0.0f};
} // namespace

void GmMat3::SetIdentity()
{
    *this = GmMat3Identity;
}

void GmMat3::Transpose()
{
    SetTranspose(*this);
}

void GmMat3::SetTranspose(const GmMat3& src)
{
    // The copy allows src to be this, which Transpose relies on.
    const GmMat3 s = src;
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j)
            m[3 * i + j] = s.m[3 * j + i];
}

void GmMat3::Scale(f32 s)
{
    for (f32& v : m)
        v *= s;
}

void GmMat3::SetProduct(const GmMat3& a, const GmMat3& b)
{
    const GmMat3 A = a;
    const GmMat3 B = b;
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j)
            m[3 * i + j] = B.m[3 * i] * A.m[j] + B.m[3 * i + 1] * A.m[3 + j] + B.m[3 * i + 2] * A.m[6 + j];
}

void GmMat3::PreMultiply(const GmMat3& mat)
{
    SetProduct(*this, mat);
}

void GmMat3::PostMultiply(const GmMat3& mat)
{
    SetProduct(mat, *this);
}

void GmMat3::PreMultiplyTranspose(const GmMat3& mat)
{
    GmMat3 t;
    t.SetTranspose(mat);
    // SetProduct(this, Mᵀ) yields Mᵀ this. With M orthonormal this undoes M.
    SetProduct(*this, t);
}

void GmMat3::RotateX(f32 a)
{
    const f32 c = std::cos(a);
    const f32 s = std::sin(a);
    const GmVec3 r1 = GetRow(1);
    const GmVec3 r2 = GetRow(2);
    // Rows 1 and 2 are mixed as Rx(a) M, so the turn happens in the parent frame. RotateY and
    // RotateZ follow the same pattern on their row pairs.
    SetRow(1, r1 * c - r2 * s);
    SetRow(2, r2 * c + r1 * s);
}

void GmMat3::RotateY(f32 a)
{
    const f32 c = std::cos(a);
    const f32 s = std::sin(a);
    const GmVec3 r0 = GetRow(0);
    const GmVec3 r2 = GetRow(2);
    SetRow(0, r0 * c + r2 * s);
    SetRow(2, r2 * c - r0 * s);
}

void GmMat3::RotateZ(f32 a)
{
    const f32 c = std::cos(a);
    const f32 s = std::sin(a);
    const GmVec3 r0 = GetRow(0);
    const GmVec3 r1 = GetRow(1);
    SetRow(0, r0 * c - r1 * s);
    SetRow(1, r1 * c + r0 * s);
}

void GmMat3::SetFromQuat(const GmQuat& quat)
{
    const GmQuat q = quat;
    // The standard unit-quaternion form. A non-unit q yields a scaled, non-orthonormal matrix.
    m[0] = 1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z;
    m[1] = 2.0f * q.x * q.y - 2.0f * q.w * q.z;
    m[2] = 2.0f * q.x * q.z + 2.0f * q.w * q.y;
    m[3] = 2.0f * q.x * q.y + 2.0f * q.w * q.z;
    m[4] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z;
    m[5] = 2.0f * q.y * q.z - 2.0f * q.w * q.x;
    m[6] = 2.0f * q.x * q.z - 2.0f * q.w * q.y;
    m[7] = 2.0f * q.y * q.z + 2.0f * q.w * q.x;
    m[8] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y;
}

void GmMat3::SetSlerp(const GmMat3& a, const GmMat3& b, f32 t)
{
    GmQuat qa;
    GmQuat qb;
    // Both inputs must be rotations for the quaternion round trip to reproduce them at t = 0 and t
    // = 1.
    qa.SetFromMat3(a);
    qb.SetFromMat3(b);
    GmQuat q;
    q.Slerp(qa, qb, t);
    SetFromQuat(q);
}

void GmMat3::SetFromDirUp(const GmVec3& dir, const GmVec3& up)
{
    const GmVec3 d = dir;
    const GmVec3 u = up;
    const GmVec3 z = d.GetNormalized();
    // up × dir is perpendicular to dir, and Z × X of two orthonormal vectors is already unit
    // length. For example, dir (0,0,1) with up (0,1,0) gives X (1,0,0) and Y (0,1,0), the
    // identity.
    const GmVec3 x = u.Cross(d).GetNormalized();
    SetColumn(0, x);
    SetColumn(1, z.Cross(x));
    SetColumn(2, z);
}

void GmMat3::SetFromUpDir(const GmVec3& up, const GmVec3& dir)
{
    const GmVec3 d = dir;
    const GmVec3 u = up;
    const GmVec3 y = u.GetNormalized();
    // dir only selects the X column. Column 2 is X × Y, which can differ from dir when up is not
    // perpendicular to it.
    const GmVec3 x = u.Cross(d).GetNormalized();
    SetColumn(0, x);
    SetColumn(1, y);
    SetColumn(2, x.Cross(y));
}

void GmMat3::SetFromDir(const GmVec3& dir, bool choose)
{
    const GmVec3 d = dir;
    if (!choose)
    {
        // Y serves as up unless dir lies along Y, where up × dir would vanish; then X is used.
        const bool alongY = d.Cross(kAxisY).GetSquaredLength() < GmEpsilon;
        SetFromDirUp(d, alongY ? kAxisX : kAxisY);
        return;
    }
    const f32 crossX = d.Cross(kAxisX).GetSquaredLength();
    const f32 crossY = d.Cross(kAxisY).GetSquaredLength();
    // A smaller cross product with X means dir lies nearer X, so Y is the better up. Otherwise Y
    // is derived from dir × X. For example, dir (0,0,1) ties at 1 and 1 and takes that branch,
    // giving the identity.
    if (crossX < crossY)
    {
        SetFromDirUp(d, kAxisY);
        return;
    }
    const GmVec3 y = d.Cross(kAxisX).GetNormalized();
    const GmVec3 z = d.GetNormalized();
    SetColumn(0, y.Cross(z));
    SetColumn(1, y);
    SetColumn(2, z);
}

bool GmMat3::SetRowsFromDir(const GmVec3& dir)
{
    GmVec3 r2 = dir;
    // A short dir is written unnormalised into row 2 before returning false.
    if (r2.GetSquaredLength() <= GmEpsilon)
    {
        SetRow(2, r2);
        return false;
    }
    r2.Normalize();
    // (z, 0, -x) is Y × row 2. It nears zero when dir is close to ±Y, which the fallback below
    // covers.
    GmVec3 r0 = {r2.z, 0.0f, -r2.x}; // Y × row 2
    GmVec3 r1;
    if (r0.GetLength() >= 0.00001f)
    {
        r1 = r2.Cross(r0).GetNormalized();
        // r1 and r2 are orthonormal, so r0 = r1 × r2 comes out unit length without normalising.
        r0 = r1.Cross(r2);
    }
    else
    {
        // (0, z, -y) is row 2 × X, usable whenever dir lies near Y.
        r1 = {0.0f, r2.z, -r2.y}; // row 2 × X
        r0 = r1.Cross(r2).GetNormalized();
        r1 = r2.Cross(r0);
    }
    SetRow(0, r0);
    SetRow(1, r1);
    SetRow(2, r2);
    return true;
}

void GmMat3::Orthonormalize()
{
    const GmVec3 r0 = GetRow(0).GetNormalized();
    // Row 2 is rebuilt from rows 0 and 1, and its old value is ignored. Row 1 is then r2 × r0,
    // which keeps it in the plane of the old rows 0 and 1.
    const GmVec3 r2 = r0.Cross(GetRow(1)).GetNormalized();
    SetRow(0, r0);
    SetRow(1, r2.Cross(r0));
    SetRow(2, r2);
}

f32 GmMat3::GetDeterminant() const
{
    // Cofactor expansion along row 0.
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

bool GmMat3::Invert()
{
    const f32 det = GetDeterminant();
    if (det == 0.0f)
        return false;
    // The copy is needed because each element is written after the cofactors that read it. For
    // example, diag(2, 4, 8) has det 64 and yields m0 = 32 / 64 = 0.5.
    const GmMat3 s = *this;
    const f32 inv = 1.0f / det;
    m[0] = (s.m[4] * s.m[8] - s.m[5] * s.m[7]) * inv;
    m[1] = (s.m[2] * s.m[7] - s.m[1] * s.m[8]) * inv;
    m[2] = (s.m[1] * s.m[5] - s.m[2] * s.m[4]) * inv;
    m[3] = (s.m[5] * s.m[6] - s.m[3] * s.m[8]) * inv;
    m[4] = (s.m[0] * s.m[8] - s.m[2] * s.m[6]) * inv;
    m[5] = (s.m[2] * s.m[3] - s.m[0] * s.m[5]) * inv;
    m[6] = (s.m[3] * s.m[7] - s.m[4] * s.m[6]) * inv;
    m[7] = (s.m[1] * s.m[6] - s.m[0] * s.m[7]) * inv;
    m[8] = (s.m[0] * s.m[4] - s.m[1] * s.m[3]) * inv;
    return true;
}

bool GmMat3::IsMirror() const
{
    return GetDeterminant() < 0.0f;
}

bool GmMat3::IsOrthogonal() const
{
    const GmVec3 r0 = GetRow(0);
    const GmVec3 r1 = GetRow(1);
    const GmVec3 r2 = GetRow(2);
    return GmAbs(r0.Dot(r1)) < 0.001f && GmAbs(r0.Dot(r2)) < 0.001f && GmAbs(r1.Dot(r2)) < 0.001f;
}

bool GmMat3::IsOrthonormal() const
{
    for (u32 i = 0; i < 3; ++i)
        if (GmAbs(GetRow(i).GetLength() - 1.0f) > 0.001f)
            return false;
    // The length test runs first, so the dot products are computed only when all three rows are
    // unit length within 0.001.
    return IsOrthogonal();
}

bool GmMat3::IsNear(const GmMat3& mat) const
{
    // Stops at the first row that is not near.
    for (u32 i = 0; i < 3; ++i)
        if (!GetRow(i).IsNear(mat.GetRow(i)))
            return false;
    return true;
}
