#include "geometry/GmPlane.h"

#include "geometry/GmIso4.h"
#include "geometry/GmMath.h"

void GmPlane::SetFromNormalPoint(const GmVec3& n, const GmVec3& p)
{
    const GmVec3 normal = n;
    m_D = -normal.Dot(p);
    m_Normal = normal;
}

void GmPlane::SetTransformed(const GmPlane& plane, const GmIso4& iso)
{
    const GmPlane src = plane;
    GmVec3 n;
    n.SetInverseRotated(src.m_Normal, iso);
    m_D = src.m_D - n.Dot(iso.m_Trans);
    m_Normal = n;
}

bool GmPlane::IntersectPlane(const GmPlane& other, GmVec3& point, GmVec3& direction) const
{
    const GmVec3 a = m_Normal;
    const GmVec3 b = other.m_Normal;
    const f32 da = m_D;
    const f32 db = other.m_D;

    GmVec3 dir = a.Cross(b);
    if (dir.GetSquaredLength() <= GmEpsilon)
        return false;
    dir.Normalize();
    direction = dir;

    // The point is taken where coordinate k is zero, k being the first axis
    // the direction leans along by more than 0.5; the other two coordinates
    // (u, w) solve the two plane equations there.
    u32 k = 2;
    if (GmAbs(dir.x) > 0.5f)
        k = 0;
    else if (GmAbs(dir.y) > 0.5f)
        k = 1;
    const u32 iu = k == 0 ? 1 : 0;
    const u32 iw = k == 2 ? 1 : 2;

    const f32 au = a.GetComponent(iu);
    const f32 aw = a.GetComponent(iw);
    const f32 bu = b.GetComponent(iu);
    const f32 bw = b.GetComponent(iw);
    const f32 det = au * bw - aw * bu;
    const f32 du = (-da) * bw - aw * (-db);
    const f32 dw = au * (-db) - (-da) * bu;

    point.SetComponent(k, 0.0f);
    const f32 bound = GmAbs(det) * GmInfinity;
    if (GmAbs(du) < bound && GmAbs(dw) < bound)
    {
        point.SetComponent(iu, du / det);
        point.SetComponent(iw, dw / det);
    }
    return true;
}
