/*
 * Holds a view volume in one of two forms, chosen by m_IsOrtho. The perspective form has its apex
 * at the origin, looks along +z, and is stored as x and y slopes (x/z, y/z) plus near and far
 * depths. The orthographic form is a box whose centre and half-size reuse the same six fields. The
 * setters build either form from a field of view, a box or an oriented box's corners, and every
 * query branches on IsOrtho to read the fields as slopes or as box data.
 */
#include "geometry/GmFrustum.h"

#include <algorithm>
#include <cmath>

#include "geometry/GmBoxOriented.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMath.h"
#include "geometry/GmPlane.h"

void GmFrustum::SetPerspective(f32 minX, f32 minY, f32 maxX, f32 maxY, f32 near, f32 far)
{
    m_IsOrtho = 0;
    m_MinSlopeX = minX;
    m_MinSlopeY = minY;
    m_Near = near;
    m_MaxSlopeX = maxX;
    m_MaxSlopeY = maxY;
    m_Far = far;
}

// fovY is in degrees, and dividing by 360 halves it, so s is the tangent of the half angle.
// Example: fovY 90 and ratio 1.5 give s 1, x slopes ±1.5 and y slopes ±1.
void GmFrustum::SetPerspectiveFov(f32 fovY, f32 ratio, f32 near, f32 far)
{
    const f32 s = std::tan(fovY * GmPi / 360.0f);
    SetPerspective(-s * ratio, -s, s * ratio, s, near, far);
}

void GmFrustum::SetOrtho(const GmBox& box)
{
    const GmBox b = box;
    m_IsOrtho = 1;
    m_MinSlopeX = b.m_Center.x;
    m_MinSlopeY = b.m_Center.y;
    m_Near = b.m_Center.z;
    m_MaxSlopeX = b.m_HalfSize.x;
    m_MaxSlopeY = b.m_HalfSize.y;
    m_Far = b.m_HalfSize.z;
}

// The box's near-face corners, divided by that depth, become the slopes. Example: centre (0, 0, 5)
// and half-size (1, 1, 4) give slopes ±1, near 1 and far 9.
void GmFrustum::SetPerspectiveFromBox(const GmBox& box)
{
    const GmVec3 lo = box.GetMin();
    const GmVec3 hi = box.GetMax();
    const f32 near = lo.z;
    SetPerspective(lo.x / near, lo.y / near, hi.x / near, hi.y / near, near, hi.z);
}

void GmFrustum::SetSymmetricFromBox(const GmBox& box)
{
    const GmVec3 c = box.m_Center;
    const GmVec3 h = box.m_HalfSize;
    const f32 near = c.z - h.z;
    // With a non-negative half-size this is |c.x| + h.x, the box edge furthest from the axis, so
    // one symmetric slope covers both sides. Example: c.x 1, h.x 2 and near 2 give 3 / 2 = 1.5.
    const f32 sx = std::max(h.x - c.x, c.x + h.x) / near;
    const f32 sy = std::max(h.y - c.y, c.y + h.y) / near;
    SetPerspective(-sx, -sy, sx, sy, near, c.z + h.z);
}

namespace
{
// The eight corners of an oriented box, placed by its iso.
void GetCorners(const GmBoxOriented& obox, GmVec3 (&corners)[8])
{
    const GmVec3 e = obox.m_Extents;
    for (u32 i = 0; i < 8; ++i)
    {
        // Bits 0, 1 and 2 of i choose the sign on x, y and z, so the eight values of i give each
        // corner once.
        const GmVec3 local = {(i & 1) ? e.x : -e.x, (i & 2) ? e.y : -e.y, (i & 4) ? e.z : -e.z};
        corners[i].SetTransformed(local, obox.m_Location);
    }
}
} // namespace

void GmFrustum::SetAroundBox(const GmBoxOriented& obox)
{
    GmVec3 corners[8];
    GetCorners(obox, corners);
    f32 near = corners[0].z;
    f32 far = corners[0].z;
    f32 minX = corners[0].x / corners[0].z;
    f32 maxX = minX;
    f32 minY = corners[0].y / corners[0].z;
    f32 maxY = minY;
    // Corner 0 is visited again here, which changes nothing. Taking each corner's x/z and y/z
    // makes the slopes span the box's whole outline as seen from the apex.
    for (const GmVec3& p : corners)
    {
        const f32 sx = p.x / p.z;
        const f32 sy = p.y / p.z;
        near = std::min(near, p.z);
        far = std::max(far, p.z);
        minX = std::min(minX, sx);
        maxX = std::max(maxX, sx);
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
    }
    SetPerspective(minX, minY, maxX, maxY, near, far);
}

void GmFrustum::SetSymmetricAroundBox(const GmBoxOriented& obox)
{
    GmVec3 corners[8];
    GetCorners(obox, corners);
    f32 near = corners[0].z;
    f32 far = corners[0].z;
    f32 sx = GmAbs(corners[0].x) / corners[0].z;
    f32 sy = GmAbs(corners[0].y) / corners[0].z;
    for (const GmVec3& p : corners)
    {
        near = std::min(near, p.z);
        far = std::max(far, p.z);
        sx = std::max(sx, GmAbs(p.x) / p.z);
        sy = std::max(sy, GmAbs(p.y) / p.z);
    }
    SetPerspective(-sx, -sy, sx, sy, near, far);
}

void GmFrustum::SetZoom(f32 ax, f32 ay)
{
    if (IsOrtho())
    {
        m_MaxSlopeX *= ax;
        m_MaxSlopeY *= ay;
        return;
    }
    const f32 mx = (m_MinSlopeX + m_MaxSlopeX) * 0.5f;
    const f32 my = (m_MinSlopeY + m_MaxSlopeY) * 0.5f;
    const f32 wx = (m_MaxSlopeX - m_MinSlopeX) * 0.5f * ax;
    const f32 wy = (m_MaxSlopeY - m_MinSlopeY) * 0.5f * ay;
    m_MinSlopeX = mx - wx;
    m_MaxSlopeX = mx + wx;
    m_MinSlopeY = my - wy;
    m_MaxSlopeY = my + wy;
}

void GmFrustum::SetRatio(f32 r)
{
    if (IsOrtho())
    {
        // In this form the fields are half-sizes, so the x half-size becomes r times the y
        // half-size.
        m_MaxSlopeX = r * m_MaxSlopeY;
        return;
    }
    const f32 mx = (m_MinSlopeX + m_MaxSlopeX) * 0.5f;
    const f32 wx = r * (m_MaxSlopeY - m_MinSlopeY) * 0.5f;
    m_MinSlopeX = mx - wx;
    m_MaxSlopeX = mx + wx;
}

void GmFrustum::SetReciprocalX(const GmFrustum& src)
{
    // Copying src first lets src be this frustum itself, because SetPerspective overwrites the
    // fields read here. Example: x slopes -1..2 become -0.5..1, while y slopes and depths are
    // kept; the result is always perspective.
    const GmFrustum s = src;
    f32 near;
    f32 far;
    s.GetDepths(near, far);
    SetPerspective(-1.0f / s.m_MaxSlopeX, s.m_MinSlopeY, -1.0f / s.m_MinSlopeX, s.m_MaxSlopeY, near, far);
}

void GmFrustum::SetReciprocalY(const GmFrustum& src)
{
    const GmFrustum s = src;
    f32 near;
    f32 far;
    s.GetDepths(near, far);
    SetPerspective(s.m_MinSlopeX, -1.0f / s.m_MaxSlopeY, s.m_MaxSlopeX, -1.0f / s.m_MinSlopeY, near, far);
}

void GmFrustum::GetDepths(f32& near, f32& far) const
{
    if (IsOrtho())
    {
        near = m_Near - m_Far;
        far = m_Near + m_Far;
        return;
    }
    near = m_Near;
    far = m_Far;
}

bool GmFrustum::ContainsPoint(f32 x, f32 y, f32 z) const
{
    if (IsOrtho())
    {
        const GmBox b = GetBox();
        return GmAbs(x - b.m_Center.x) <= b.m_HalfSize.x && GmAbs(y - b.m_Center.y) <= b.m_HalfSize.y &&
               GmAbs(z - b.m_Center.z) <= b.m_HalfSize.z;
    }
    return z >= m_Near && z <= m_Far && x >= m_MinSlopeX * z && x <= m_MaxSlopeX * z &&
           y >= m_MinSlopeY * z && y <= m_MaxSlopeY * z;
}

bool GmFrustum::IntersectsBox(const GmBox& box, bool noFar) const
{
    const GmVec3 c = box.m_Center;
    const GmVec3 h = box.m_HalfSize;
    if (IsOrtho())
    {
        const GmBox v = GetBox();
        return GmAbs(c.x - v.m_Center.x) <= h.x + v.m_HalfSize.x &&
               GmAbs(c.y - v.m_Center.y) <= h.y + v.m_HalfSize.y &&
               GmAbs(c.z - v.m_Center.z) <= h.z + v.m_HalfSize.z;
    }

    // Depth rejects come first, and noFar drops only the far test. Example for a min-x slope of -1
    // and box depths 2..4: the plane's smallest x is -4, so a box whose x reaches only -5 is
    // rejected.
    const f32 z0 = c.z - h.z;
    const f32 z1 = c.z + h.z;
    if (z1 < m_Near)
        return false;
    if (!noFar && z0 > m_Far)
        return false;
    // Each side plane is tested at the depth where it lies furthest out.
    if (m_MinSlopeX * (m_MinSlopeX < 0.0f ? z1 : z0) > c.x + h.x)
        return false;
    if (m_MaxSlopeX * (m_MaxSlopeX >= 0.0f ? z1 : z0) < c.x - h.x)
        return false;
    if (m_MinSlopeY * (m_MinSlopeY < 0.0f ? z1 : z0) > c.y + h.y)
        return false;
    if (m_MaxSlopeY * (m_MaxSlopeY >= 0.0f ? z1 : z0) < c.y - h.y)
        return false;
    return true;
}

void GmFrustum::GetDepthRangeAt(f32 x, f32 y, f32& near, f32& far) const
{
    if (IsOrtho())
    {
        GetDepths(near, far);
        return;
    }
    // near is the larger, and far the smaller, of the depths at which the min-slope and max-slope
    // planes pass through the given x and y.
    near = std::max(x / m_MinSlopeX, y / m_MinSlopeY);
    far = std::min(x / m_MaxSlopeX, y / m_MaxSlopeY);
}

GmVec3& GmFrustum::GetPointAtDepth(f32 sx, f32 sy, f32 z, GmVec3& out) const
{
    if (IsOrtho())
    {
        // The box's fields are no slopes: screen coordinates span its x and y range.
        const GmBox b = GetBox();
        out.Set(sx * b.m_HalfSize.x + b.m_Center.x, sy * b.m_HalfSize.y + b.m_Center.y, z);
        return out;
    }
    // Screen coordinates are scaled by the max slopes only, so sx -1 meets the min-x plane only
    // when the frustum is symmetric.
    out.Set(sx * m_MaxSlopeX * z, sy * m_MaxSlopeY * z, z);
    return out;
}

GmVec3& GmFrustum::GetPointAtDepthRatio(f32 sx, f32 sy, f32 t, GmVec3& out, bool linear) const
{
    f32 near;
    f32 far;
    GetDepths(near, far);
    if (IsOrtho())
    {
        // An orthographic projection keeps depth linear in z.
        const GmBox b = GetBox();
        out.Set(sx * b.m_HalfSize.x + b.m_Center.x, sy * b.m_HalfSize.y + b.m_Center.y,
                near + (far - near) * t);
        return out;
    }
    // The non-linear form makes 1/z, not z, linear in t: t 0 gives near and t 1 gives far.
    // Example: near 1, far 3 and t 0.5 give 3 / 2 = 1.5.
    const f32 z = linear ? near + (far - near) * t : near * far / (far - (far - near) * t);
    out.Set(sx * z * m_MaxSlopeX, sy * z * m_MaxSlopeY, z);
    return out;
}

// Writes six planes in the order near, far, +x, -x, +y, -y, each normal pointing out of the
// volume, so planes must have room for six.
void GmFrustum::GetPlanes(GmPlane* planes, const GmIso4* iso) const
{
    GmVec3 normals[6];
    GmVec3 points[6];
    f32 near;
    f32 far;
    GetDepths(near, far);
    normals[0].Set(0.0f, 0.0f, -1.0f);
    points[0].Set(0.0f, 0.0f, near);
    normals[1].Set(0.0f, 0.0f, 1.0f);
    points[1].Set(0.0f, 0.0f, far);
    if (IsOrtho())
    {
        // The side planes are the box's faces.
        const GmVec3 lo = GetBox().GetMin();
        const GmVec3 hi = GetBox().GetMax();
        normals[2].Set(1.0f, 0.0f, 0.0f);
        points[2].Set(hi.x, 0.0f, 0.0f);
        normals[3].Set(-1.0f, 0.0f, 0.0f);
        points[3].Set(lo.x, 0.0f, 0.0f);
        normals[4].Set(0.0f, 1.0f, 0.0f);
        points[4].Set(0.0f, hi.y, 0.0f);
        normals[5].Set(0.0f, -1.0f, 0.0f);
        points[5].Set(0.0f, lo.y, 0.0f);
    }
    else
    {
        // The side planes pass through the apex.
        normals[2].Set(1.0f, 0.0f, -m_MaxSlopeX);
        normals[3].Set(-1.0f, 0.0f, m_MinSlopeX);
        normals[4].Set(0.0f, 1.0f, -m_MaxSlopeY);
        normals[5].Set(0.0f, -1.0f, m_MinSlopeY);
        for (u32 i = 2; i < 6; ++i)
        {
            normals[i].Normalize();
            points[i].Set(0.0f, 0.0f, 0.0f);
        }
    }
    for (u32 i = 0; i < 6; ++i)
    {
        if (iso)
        {
            normals[i].SetInverseRotated(normals[i], *iso);
            points[i].SetTransformed(points[i], *iso);
        }
        planes[i].SetFromNormalPoint(normals[i], points[i]);
    }
}
