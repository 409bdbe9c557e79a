/*
 * Implements GmVec4's scaling, full row-major 4x4 transform, per-component tolerance test and
 * projection to three dimensions. SetScaled and SetTransformed copy their input first, so Scale
 * and Transform can pass this vector itself.
 */
#include "geometry/GmVec4.h"

#include "geometry/GmMat4.h"
#include "geometry/GmMath.h"

GmVec4& GmVec4::SetScaled(f32 s, const GmVec4& v)
{
    const GmVec4 src = v;
    x = s * src.x;
    y = s * src.y;
    z = s * src.z;
    w = s * src.w;
    return *this;
}

void GmVec4::Scale(f32 s)
{
    SetScaled(s, *this);
}

void GmVec4::SetTransformed(const GmVec4& v, const GmMat4& mat)
{
    const GmVec4 src = v;
    const f32* m = mat.m;
    x = m[0] * src.x + m[1] * src.y + m[2] * src.z + m[3] * src.w;
    y = m[4] * src.x + m[5] * src.y + m[6] * src.z + m[7] * src.w;
    z = m[8] * src.x + m[9] * src.y + m[10] * src.z + m[11] * src.w;
    w = m[12] * src.x + m[13] * src.y + m[14] * src.z + m[15] * src.w;
}

void GmVec4::Transform(const GmMat4& mat)
{
    SetTransformed(*this, mat);
}

bool GmVec4::IsNear(const GmVec4& v) const
{
    const f32 tol = 0.00001f;
    return GmAbs(x - v.x) < tol && GmAbs(y - v.y) < tol && GmAbs(z - v.z) < tol && GmAbs(w - v.w) < tol;
}

GmVec3& GmVec4::GetProjected(GmVec3& out) const
{
    // Dividing by |w| keeps the sign of x, y and z even when w is negative. For example, (2, 4, 6,
    // -2) projects to (1, 2, 3).
    const f32 inv = 1.0f / GmAbs(w);
    out.Set(x * inv, y * inv, z * inv);
    return out;
}
