/*
 * Holds the collision pair table and its dispatcher. GmInitCollideTable fills every entry with
 * GmCollideNone and then registers each tested pair under both orders; GmCollide calls the routine
 * with the smaller type first and, when that meant swapping the surfaces, flips the contacts the
 * routine appended so they read for the caller's order. The table must be filled before any
 * lookup.
 */
#include "geometry/GmCollide.h"

#include "geometry/GmCollideAnalytic.h"
#include "geometry/GmCollideMesh.h"
#include "geometry/GmSurf.h"

namespace
{
GmCollideFunc s_CollideTable[GmSurfTypeCount * GmSurfTypeCount];

// Sets the entries (a, b) and (b, a).
void SetPair(u32 a, u32 b, GmCollideFunc func)
{
    s_CollideTable[GmSurfTypeCount * a + b] = func;
    s_CollideTable[GmSurfTypeCount * b + a] = func;
}
} // namespace

s32 GmCollideNone(const GmPlacedSurf&, const GmPlacedSurf&, GmContactList&)
{
    return 0;
}

void GmInitCollideTable()
{
    for (GmCollideFunc& entry : s_CollideTable)
        entry = GmCollideNone;
    SetPair(GmSurfType_Sphere, GmSurfType_Sphere, GmCollideSphereSphere);
    SetPair(GmSurfType_Sphere, GmSurfType_Ellipsoid, GmCollideSphereEllipsoid);
    SetPair(GmSurfType_Sphere, GmSurfType_Polygon, GmCollideSpherePolygon);
    SetPair(GmSurfType_Sphere, GmSurfType_Box, GmCollideSphereBox);
    SetPair(GmSurfType_Sphere, GmSurfType_Mesh, GmCollideSphereMesh);
    SetPair(GmSurfType_Ellipsoid, GmSurfType_Polygon, GmCollideEllipsoidPolygon);
    SetPair(GmSurfType_Ellipsoid, GmSurfType_Mesh, GmCollideEllipsoidMesh);
    SetPair(GmSurfType_Box, GmSurfType_Box, GmCollideBoxBox);
    SetPair(GmSurfType_Box, GmSurfType_Mesh, GmCollideBoxMesh);
    SetPair(GmSurfType_Mesh, GmSurfType_Mesh, GmCollideMeshMesh);
}

GmCollideFunc GmGetCollideFunc(u32 typeA, u32 typeB)
{
    return s_CollideTable[GmSurfTypeCount * typeA + typeB];
}

s32 GmCollide(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list)
{
    const u32 typeA = a.m_Surf->m_Type;
    const u32 typeB = b.m_Surf->m_Type;
    // Out-of-range types return 0 before the table is indexed.
    if (typeA >= GmSurfTypeCount || typeB >= GmSurfTypeCount)
        return 0;
    if (typeA <= typeB)
        return GmGetCollideFunc(typeA, typeB)(a, b, list);

    // Only the contacts appended by this call, from count0 on, are flipped.
    const u32 count0 = list.GetCount();
    if (GmGetCollideFunc(typeB, typeA)(b, a, list) == 0)
        return 0;
    GmFlipContacts(list, count0);
    return 1;
}
