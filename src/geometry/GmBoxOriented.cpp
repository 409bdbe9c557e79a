/*
 * Builds oriented boxes from axis-aligned ones, tests a point or another oriented box against one,
 * and archives them. Intersects works in this box's frame: it re-expresses the other box's
 * placement relative to this one and passes both boxes, centred at the origin with their extents
 * as half-sizes, to GmBox::IntersectsPlacedBox.
 */
#include "geometry/GmBoxOriented.h"

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmBox.h"
#include "geometry/GmMath.h"

void GmBoxOriented::SetFromBox(const GmBox& box)
{
    const GmBox src = box;
    m_Location.SetIdentity();
    m_Location.m_Trans = src.m_Center;
    m_Extents = src.m_HalfSize;
}

void GmBoxOriented::SetFromBox(const GmBox& box, const GmIso4& location)
{
    const GmBox src = box;
    const GmIso4 loc = location;
    m_Location.m_Rot = loc.m_Rot;
    m_Location.m_Trans.SetTransformed(src.m_Center, loc);
    m_Extents = src.m_HalfSize;
}

bool GmBoxOriented::Contains(const GmVec3& p) const
{
    GmVec3 d;
    // The offset from the centre is rotated by the location and compared with the extents; the
    // comparisons are strict, so a point on a face counts as outside.
    d.SetRotated(p - m_Location.m_Trans, m_Location);
    return GmAbs(d.x) < m_Extents.x && GmAbs(d.y) < m_Extents.y && GmAbs(d.z) < m_Extents.z;
}

bool GmBoxOriented::Intersects(const GmBoxOriented& other) const
{
    // Other's frame expressed in this box's frame, both boxes centred there.
    GmIso4 rel = other.m_Location;
    // rel now places other's local frame inside this box's frame.
    rel.PreMultiplyInverse(m_Location);
    const GmBox a = {{0.0f, 0.0f, 0.0f}, m_Extents};
    const GmBox b = {{0.0f, 0.0f, 0.0f}, other.m_Extents};
    return GmBox::IntersectsPlacedBox(a, b, rel);
}

void GmBoxOriented::Archive(CClassicArchive& archive)
{
    // Read into a copy so that a short read leaves the box as it was.
    const f32* r = m_Location.m_Rot.m;
    const GmVec3 t = m_Location.m_Trans;
    f32 v[15] = {r[0], r[1], r[2], r[3], r[4],        r[5],        r[6],       r[7],
                 r[8], t.x,  t.y,  t.z,  m_Extents.x, m_Extents.y, m_Extents.z};
    for (f32& value : v)
        archive.ArchiveReal(&value, 1);
    if (archive.IsWriting())
        return;
    for (u32 i = 0; i < 9; ++i)
        m_Location.m_Rot.m[i] = v[i];
    m_Location.m_Trans.Set(v[9], v[10], v[11]);
    m_Extents.Set(v[12], v[13], v[14]);
}
