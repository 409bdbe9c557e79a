// Feeds outside bytes to the mesh reader (binary and text archives) or, when
// the first byte's top bit is set, to the polygon-record reader (a u32 count
// of records, then the records); whatever was read is then queried with a
// segment and collided with a sphere. A read either succeeds or throws
// CClassicBufferException; none may overrun a buffer or allocate without bound.
#include <cstddef>
#include <cstdint>

#include "FuzzStream.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "geometry/GmCollide.h"
#include "geometry/GmSurf.h"

namespace
{

// A segment through the surface's box and a sphere at its centre.
void Query(const GmSurf& surf)
{
    GmBox box = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    if (surf.m_Type == GmSurfType_Polygon)
        surf.GetPolygonBox(box);
    else
        surf.GetLocalBox(box);
    const GmVec3 start = box.m_Center - box.m_HalfSize * 1.5f;
    f32 t = 1.0f;
    GmSurf::IntersectSegment(start, box.m_HalfSize * 3.0f, t, surf, GmIso4Identity);

    GmSurf sphere;
    sphere.InitSphere();
    sphere.m_Radius = 0.5f * (box.m_HalfSize.x + box.m_HalfSize.y + box.m_HalfSize.z) + 0.1f;
    GmIso4 at = GmIso4Identity;
    at.m_Trans = box.m_Center;
    GmContactBuffer contacts;
    GmCollide({&sphere, &at, 1}, {&surf, &GmIso4Identity, 0}, contacts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_TableReady = (GmInitCollideTable(), true);
    (void)s_TableReady;
    if (size == 0)
        return 0;
    const bool polygons = (data[0] & 0x80) != 0;
    ++data;
    --size;

    if (polygons)
    {
        CClassicArchive archive;
        archive.SetBuffer(FuzzStreamOf(data, size));
        archive.SetWriting(false);
        try
        {
            u32 count = 0;
            archive.ReadNat32(&count);
            for (u32 i = 0; i < count; ++i)
            {
                GmSurf polygon;
                polygon.ArchivePolygonRecord(archive);
                Query(polygon);
            }
        }
        catch (const CClassicBufferException&)
        {
        }
        return 0;
    }

    for (bool text : {false, true})
    {
        CClassicArchive archive;
        archive.SetBuffer(FuzzStreamOf(data, size));
        archive.SetText(text);
        archive.SetWriting(false);
        GmSurf mesh;
        mesh.InitMesh();
        try
        {
            mesh.ArchiveMesh(archive);
        }
        catch (const CClassicBufferException&)
        {
        }
        Query(mesh);
    }
    return 0;
}
