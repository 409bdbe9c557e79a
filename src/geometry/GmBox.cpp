/*
 * Works on an axis-aligned box stored as a centre and a half size. It converts to and from
 * corners, unions and containment, transformed and blended boxes, separating-axis tests against a
 * segment and against another placed box, projection to a normalized screen rectangle, and two
 * archive layouts. Several methods first copy their inputs into locals, so passing this box itself
 * as an argument still gives the right result.
 */
#include "geometry/GmBox.h"

#include <algorithm>

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmBoxOriented.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMath.h"
#include "geometry/GmRect.h"

void GmBox::SetCorners(const GmVec3& min, const GmVec3& max)
{
    // Copies guard against min or max referring to this box's own fields, which are written next.
    const GmVec3 lo = min;
    const GmVec3 hi = max;
    m_Center = (lo + hi) * 0.5f;
    m_HalfSize = (hi - lo) * 0.5f;
}

void GmBox::Add(const GmBox& other)
{
    const GmVec3 aMin = GetMin();
    const GmVec3 aMax = GetMax();
    const GmVec3 bMin = other.GetMin();
    const GmVec3 bMax = other.GetMax();
    // The result is the smallest box holding both: x ranges [0, 2] and [1, 5] give [0, 5].
    const GmVec3 lo = {std::min(aMin.x, bMin.x), std::min(aMin.y, bMin.y), std::min(aMin.z, bMin.z)};
    const GmVec3 hi = {std::max(aMax.x, bMax.x), std::max(aMax.y, bMax.y), std::max(aMax.z, bMax.z)};
    SetCorners(lo, hi);
}

bool GmBox::IsInside(const GmBox& other) const
{
    const GmVec3 aMin = GetMin();
    const GmVec3 aMax = GetMax();
    const GmVec3 bMin = other.GetMin();
    const GmVec3 bMax = other.GetMax();
    // True when this box lies within the other; touching faces still count as inside.
    return aMin.x >= bMin.x && aMin.y >= bMin.y && aMin.z >= bMin.z && aMax.x <= bMax.x && aMax.y <= bMax.y &&
           aMax.z <= bMax.z;
}

void GmBox::SetLerp(const GmBox& a, const GmBox& b, f32 t)
{
    // The copies let a or b be this box.
    const GmBox A = a;
    const GmBox B = b;
    m_Center = A.m_Center * (1.0f - t) + B.m_Center * t;
    m_HalfSize = A.m_HalfSize * (1.0f - t) + B.m_HalfSize * t;
}

void GmBox::SetTransformed(const GmBox& box, const GmIso4& iso)
{
    // The copy lets Transform pass this box itself.
    const GmBox src = box;
    const f32* r = iso.m_Rot.m;
    const GmVec3 h = src.m_HalfSize;
    m_Center.SetTransformed(src.m_Center, iso);
    // Each new half size sums the absolute rotation entries times the old half sizes, giving the
    // tight axis-aligned bound: h = (1, 2, 3) turned 45° about Z gives x and y halves of 0.707·1 +
    // 0.707·2 ≈ 2.12, with z still 3.
    m_HalfSize.Set(GmAbs(r[0]) * h.x + GmAbs(r[1]) * h.y + GmAbs(r[2]) * h.z,
                   GmAbs(r[3]) * h.x + GmAbs(r[4]) * h.y + GmAbs(r[5]) * h.z,
                   GmAbs(r[6]) * h.x + GmAbs(r[7]) * h.y + GmAbs(r[8]) * h.z);
}

void GmBox::Transform(const GmIso4& iso)
{
    SetTransformed(*this, iso);
}

void GmBox::SetFromOriented(const GmBoxOriented& obox)
{
    // The oriented box is treated as a box centred at the origin with its extents as half sizes,
    // then placed by its location.
    const GmBox local = {{0.0f, 0.0f, 0.0f}, obox.m_Extents};
    SetTransformed(local, obox.m_Location);
}

bool GmBox::IntersectsSegment(const GmVec3& mid, const GmVec3& d) const
{
    // The segment is given by its midpoint and its full span d; the first test uses half of |d| on
    // each box axis.
    const GmVec3 D = m_Center - mid;
    const GmVec3 h = m_HalfSize;
    const GmVec3 ad = {GmAbs(d.x), GmAbs(d.y), GmAbs(d.z)};

    if (GmAbs(D.x) > 0.5f * ad.x + h.x || GmAbs(D.y) > 0.5f * ad.y + h.y || GmAbs(D.z) > 0.5f * ad.z + h.z)
        return false;
    // The remaining three tests use the cross products of d with the box axes, on which the
    // segment projects to a point; touching counts as intersecting.
    if (GmAbs(D.y * d.z - d.y * D.z) > h.y * ad.z + h.z * ad.y)
        return false;
    if (GmAbs(d.x * D.z - D.x * d.z) > h.x * ad.z + h.z * ad.x)
        return false;
    if (GmAbs(D.x * d.y - d.x * D.y) > h.x * ad.y + h.y * ad.x)
        return false;
    return true;
}

bool GmBox::IntersectsPlacedBox(const GmBox& a, const GmBox& b, GmIso4 iso)
{
    f32 R[3][3];
    f32 AR[3][3];
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j)
        {
            // R and AR hold b's rotation in a's frame and its absolute values, indexed as m[3i +
            // j].
            R[i][j] = iso.m_Rot.m[3 * i + j];
            AR[i][j] = GmAbs(R[i][j]);
        }
    GmVec3 tv;
    tv.SetTransformed(b.m_Center, iso);
    tv -= a.m_Center;
    // T is the offset from a's centre to b's placed centre, in a's frame.
    const f32 T[3] = {tv.x, tv.y, tv.z};
    const f32 ha[3] = {a.m_HalfSize.x, a.m_HalfSize.y, a.m_HalfSize.z};
    const f32 hb[3] = {b.m_HalfSize.x, b.m_HalfSize.y, b.m_HalfSize.z};

    // A's axes.
    for (u32 i = 0; i < 3; ++i)
        if (GmAbs(T[i]) > ha[i] + AR[i][0] * hb[0] + AR[i][1] * hb[1] + AR[i][2] * hb[2])
            return false;
    // B's axes.
    for (u32 j = 0; j < 3; ++j)
    {
        // The offset projected onto b's axis j.
        const f32 dist = R[0][j] * T[0] + R[1][j] * T[1] + R[2][j] * T[2];
        if (GmAbs(dist) > hb[j] + AR[0][j] * ha[0] + AR[1][j] * ha[1] + AR[2][j] * ha[2])
            return false;
    }
    // Cross axes A_i × B_j, with (i, k, l) and (j, m, n) cyclic.
    for (u32 i = 0; i < 3; ++i)
    {
        const u32 k = (i + 1) % 3;
        const u32 l = (i + 2) % 3;
        for (u32 j = 0; j < 3; ++j)
        {
            const u32 mm = (j + 1) % 3;
            const u32 n = (j + 2) % 3;
            const f32 dist = T[k] * R[l][j] - T[l] * R[k][j];
            // The cross-axis radius comes from the two other axes of each box, picked by the
            // cyclic index pairs.
            const f32 radius = ha[k] * AR[l][j] + ha[l] * AR[k][j] + hb[mm] * AR[i][n] + hb[n] * AR[i][mm];
            if (GmAbs(dist) > radius)
                return false;
        }
    }
    return true;
}

void GmBox::GetProjectedRect(const GmBox& box, const GmFrustum& volume, GmRect& out)
{
    const GmVec3 c = box.m_Center;
    const GmVec3 h = box.m_HalfSize;
    if (volume.IsOrtho())
    {
        const GmBox view = volume.GetBox();
        const GmVec3 C = view.m_Center;
        const GmVec3 H = view.m_HalfSize;
        // A box wholly before or beyond the view's depth range, touching included, gives an empty
        // rectangle.
        if (c.z + h.z <= C.z - H.z || c.z - h.z >= C.z + H.z)
        {
            out.SetEmpty();
            return;
        }
        // X and Y map to -1..1 across the view box and are not clamped.
        out.m_X0 = (c.x - h.x - C.x) / H.x;
        out.m_X1 = (c.x + h.x - C.x) / H.x;
        out.m_Y0 = (c.y - h.y - C.y) / H.y;
        out.m_Y1 = (c.y + h.y - C.y) / H.y;
        return;
    }

    const f32 n = volume.m_Near;
    const f32 f = volume.m_Far;
    if (c.z + h.z <= n || c.z - h.z >= f)
    {
        out.SetEmpty();
        return;
    }
    // The near depth is clamped to the near plane, so a box crossing it is projected from there.
    const f32 zMin = std::max(c.z - h.z, n);
    const f32 zMax = c.z + h.z;
    // mx, my and wx, wy are the centre and half width of the slope range, used to map slopes onto
    // -1..1.
    const f32 mx = (volume.m_MinSlopeX + volume.m_MaxSlopeX) * 0.5f;
    const f32 my = (volume.m_MinSlopeY + volume.m_MaxSlopeY) * 0.5f;
    const f32 wx = (volume.m_MaxSlopeX - volume.m_MinSlopeX) * 0.5f;
    const f32 wy = (volume.m_MaxSlopeY - volume.m_MinSlopeY) * 0.5f;

    // Each edge is divided by the depth that pushes it furthest out.
    const f32 xLo = c.x - h.x;
    const f32 xHi = c.x + h.x;
    const f32 yLo = c.y - h.y;
    const f32 yHi = c.y + h.y;
    // Example: xLo = -2 with zMin = 1 and zMax = 4 gives -2/1 = -2 rather than -0.5, so the
    // rectangle encloses the box at every depth in range.
    out.m_X0 = (xLo / (xLo >= 0.0f ? zMax : zMin) - mx) / wx;
    out.m_X1 = (xHi / (xHi < 0.0f ? zMax : zMin) - mx) / wx;
    out.m_Y0 = (yLo / (yLo >= 0.0f ? zMax : zMin) - my) / wy;
    out.m_Y1 = (yHi / (yHi < 0.0f ? zMax : zMin) - my) / wy;
}

void GmBox::Archive(CClassicArchive& archive)
{
    GmVec3 lo = GetMin();
    GmVec3 hi = GetMax();
    // The stored layout is the six reals of the min corner then the max corner; on reading,
    // SetCorners turns them back into centre and half size.
    f32 v[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    for (f32& value : v)
        archive.ArchiveReal(&value, 1);
    if (!archive.IsWriting())
        SetCorners({v[0], v[1], v[2]}, {v[3], v[4], v[5]});
}

void GmBox::ArchiveRaw(CClassicArchive& archive)
{
    // Read into a copy so that a short read leaves the box as it was.
    f32 v[6] = {m_Center.x, m_Center.y, m_Center.z, m_HalfSize.x, m_HalfSize.y, m_HalfSize.z};
    for (f32& value : v)
        archive.ArchiveReal(&value, 1);
    if (!archive.IsWriting())
    {
        m_Center.Set(v[0], v[1], v[2]);
        m_HalfSize.Set(v[3], v[4], v[5]);
    }
}
