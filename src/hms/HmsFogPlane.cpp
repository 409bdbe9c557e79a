/*
 * Holds a fog plane and keeps a density-scaled copy of it in step. SetPlane and every chunk read
 * rebuild the scaled plane from the plane and the density. The oldest chunk stores the two planes
 * but no density, so the density is recovered from their ratio.
 */
#include "hms/HmsFogPlane.h"

#include "foundation/base/ClassicArchive.h"

#include <cmath>

MW_REGISTER_CLASS(CHmsFogPlane, CHmsZoneElem)

CHmsFogPlane::CHmsFogPlane() = default;

CHmsFogPlane::~CHmsFogPlane() = default;

void CHmsFogPlane::UpdateScaledPlane()
{
    // Each of the four plane values is multiplied by the density; this runs after any change to
    // the plane or the density.
    m_ScaledPlane[0] = m_Density * m_Plane.m_Normal.x;
    m_ScaledPlane[1] = m_Density * m_Plane.m_Normal.y;
    m_ScaledPlane[2] = m_Density * m_Plane.m_Normal.z;
    m_ScaledPlane[3] = m_Density * m_Plane.m_D;
}

void CHmsFogPlane::SetPlane(const GmVec3& point, const GmVec3& normal, f32 density)
{
    // Example: point (0,5,0), normal (0,1,0) and density -2 give normal (0,-1,0), distance 5,
    // density 2 and scaled plane (0,-2,0,10).
    GmVec3 n = normal;
    if (density < 0.0f)
        n = GmVec3{-n.x, -n.y, -n.z};
    m_Plane.m_Normal = n;
    m_Plane.m_D = -(n.x * point.x + n.y * point.y + n.z * point.z);
    m_Density = std::fabs(density);
    UpdateScaledPlane();
}

u32 CHmsFogPlane::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
    {
        // Plane, scaled plane, colour; the density is the factor between
        // the two planes, taken on the plane's largest component (a plane
        // through the origin has distance 0).
        ar.ArchiveReal(&m_Plane.m_Normal.x, 3);
        ar.ArchiveReal(&m_Plane.m_D);
        ar.ArchiveReal(m_ScaledPlane, 4);
        ar.ArchiveReal(&m_Color.x, 3);
        const f32 plane[4] = {m_Plane.m_Normal.x, m_Plane.m_Normal.y, m_Plane.m_Normal.z, m_Plane.m_D};
        // Example: plane (0,1,0,-3) and scaled plane (0,0.5,0,-1.5). The distance -3 is the
        // largest component, so density = -1.5 / -3 = 0.5. A tie keeps the earlier component, and
        // an all-zero plane leaves the density as it was.
        u32 largest = 0;
        for (u32 i = 1; i < 4; ++i)
            if (std::fabs(plane[i]) > std::fabs(plane[largest]))
                largest = i;
        if (plane[largest] != 0.0f)
            m_Density = m_ScaledPlane[largest] / plane[largest];
        m_RangeFactor = m_Density;
        return 0;
    }
    case ClassId + 0x1:
    case ClassId + 0x2:
        ar.ArchiveReal(&m_Plane.m_Normal.x, 3);
        ar.ArchiveReal(&m_Plane.m_D);
        ar.ArchiveReal(&m_Density);
        ar.ArchiveReal(&m_RangeFactor);
        ar.ArchiveReal(&m_Color.x, 3);
        // Only the newest chunk carries the two blend modes; the older ones leave the current
        // values.
        if (chunkId == ClassId + 0x2)
        {
            ar.ArchiveNat32(&m_SrcBlend);
            ar.ArchiveNat32(&m_DstBlend);
        }
        // Only on reading: these chunks do not store the scaled plane, so it is rebuilt from the
        // plane and density just read.
        if (!ar.IsWriting())
            UpdateScaledPlane();
        return 0;
    default:
        return CHmsZoneElem::ArchiveChunk(ar, chunkId);
    }
}
