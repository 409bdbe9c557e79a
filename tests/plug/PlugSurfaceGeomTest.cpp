/*
 * Tests CPlugSurfaceGeom, a surface holding at most one shape chosen by a type, and
 * CPlugSurfaceCrystal, which holds a triangle mesh. Both are exercised through reflected members,
 * setters, single-chunk archives and full file round trips. Helpers write chunk bodies to a memory
 * archive and read them back, and they build byte bodies in the older polygon-list form.
 * COlderCrystal saves itself in that form, so loading it covers the conversion to a mesh. Class
 * info is initialised once for the suite before any test runs.
 */
#include "plug/solid/PlugSurfaceGeom.h"
#include "PlugFuzzSeed.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmRecordBytes.h"
#include "plug/base/PlugEngine.h"
#include "plug/solid/PlugSurfaceCrystal.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A member read and write through the reflection: the path is the member,
// then the index elements given.
template <class T>
T GetGeom(CMwNod& nod, u32 memberId, std::initializer_list<u32> indices = {})
{
    return MemberGet<T>(nod, memberId, indices);
}

template <class T>
void SetGeom(CMwNod& nod, u32 memberId, T value, std::initializer_list<u32> indices = {})
{
    // The value is taken by copy so a braced temporary can be passed, and its address goes to
    // MemberSet.
    EXPECT_EQ(MemberSet(nod, memberId, &value, indices), MwParam_Ok);
}

void ExpectVec(const GmVec3& v, f32 x, f32 y, f32 z)
{
    // FLOAT_EQ allows a few units in the last place, which covers products such as the ellipsoid
    // volume.
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// Writes the chunks of the surface and reads them into back.
void CopyChunks(CMwNod& from, CMwNod& back, std::initializer_list<u32> chunks)
{
    CClassicBufferMemory stream;
    CClassicArchive out;
    out.OpenWrite(&stream);
    // The chunks are written in the given order and read back in the same order. A remaining count
    // of zero shows that the reads took exactly what the writes produced.
    for (u32 id : chunks)
        EXPECT_EQ(from.ArchiveChunk(out, id), 0u);
    out.CloseWrite();
    stream.Rewind();
    CClassicArchive in;
    in.OpenRead(&stream);
    for (u32 id : chunks)
        EXPECT_EQ(back.ArchiveChunk(in, id), 0u);
    in.CloseRead();
    EXPECT_EQ(stream.GetRemaining(), 0u);
}

// Reads one chunk body given as bytes.
void ReadGeomChunk(CMwNod& nod, u32 chunk, const std::vector<u8>& bytes)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    stream.Rewind();
    CClassicArchive in;
    in.OpenRead(&stream);
    // The archive is closed before the exception is rethrown, so EXPECT_THROW can be used on a
    // chunk that is too short.
    try
    {
        nod.ArchiveChunk(in, chunk);
    }
    catch (...)
    {
        in.CloseRead();
        throw;
    }
    in.CloseRead();
}

void PutU32(std::vector<u8>& bytes, u32 v)
{
    // Little-endian: 255 becomes the bytes ff 00 00 00.
    for (u32 i = 0; i < 4; ++i)
        bytes.push_back(static_cast<u8>(v >> (8 * i)));
}

void PutF32(std::vector<u8>& bytes, f32 v)
{
    u8 b[4];
    GmStoreF32(b, v);
    bytes.insert(bytes.end(), b, b + 4);
}

// One older 72-byte polygon record.
std::vector<u8> PolygonRecord(u16 material, u32 corners, std::initializer_list<GmVec3> points,
                              const GmVec3& normal)
{
    // The layout is: material u16 at byte 0, byte 2 set to 5, up to four points of 12 bytes from
    // byte 4, the corner count at byte 52, and the normal at byte 56. The 0xAB00 bits sit above
    // the corner count, and the tests still expect counts 3, 4 and 5 to be read.
    std::vector<u8> r(CPlugSurfaceCrystal::PolygonRecordBytes, 0);
    GmStoreU16(r.data(), material);
    r[2] = 5;
    u32 k = 0;
    for (const GmVec3& p : points)
        GmStoreVec3(r.data() + 4 + 12 * k++, p);
    GmStoreU32(r.data() + 52, corners | 0xAB00u);
    GmStoreVec3(r.data() + 56, normal);
    return r;
}

// A chunk 0x0900D001 body: the records, then the four discarded fields.
std::vector<u8> PolygonList(const std::vector<std::vector<u8>>& records)
{
    std::vector<u8> bytes;
    PutU32(bytes, static_cast<u32>(records.size()));
    for (const std::vector<u8>& r : records)
        bytes.insert(bytes.end(), r.begin(), r.end());
    // Four trailing fields in this order: flag 1, word 7, real 0.5, last 0.
    PutU32(bytes, 1);
    PutU32(bytes, 7);
    PutF32(bytes, 0.5f);
    PutU32(bytes, 0);
    return bytes;
}

// A crystal surface that saves itself in the older form: the polygon list
// instead of the mesh.
class COlderCrystal : public CPlugSurfaceCrystal
{
public:
    explicit COlderCrystal(std::vector<u8> body) : m_Body(std::move(body)) {}
    u32 GetChunkFlags(u32 chunkId) const override
    {
        // ClassId + 1 becomes writable and ClassId + 2 read-only, so a save writes the polygon
        // list instead of the mesh.
        if (chunkId == ClassId + 1)
            return MwChunk_ReadWrite;
        if (chunkId == ClassId + 2)
            return MwChunk_Read;
        return CPlugSurfaceCrystal::GetChunkFlags(chunkId);
    }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        // Reads, and writes of other chunks, use the normal crystal code.
        if (!ar.IsWriting() || chunkId != ClassId + 1)
            return CPlugSurfaceCrystal::ArchiveChunk(ar, chunkId);
        // Count, records, then the four trailing values, each through the
        // archive so the text form of a save stays readable.
        u32 count = GmLoadU32(m_Body.data());
        ar.ArchiveNat32(&count);
        // Each record is PolygonRecordBytes long. With one record the tail begins at 4 + 72 = 76,
        // and its fields lie at +0, +4, +8 and +12 in the order PolygonList wrote them.
        const u32 records = count * PolygonRecordBytes;
        ar.WriteData(m_Body.data() + 4, records);
        const u8* tail = m_Body.data() + 4 + records;
        u32 flag = GmLoadU32(tail), word = GmLoadU32(tail + 4), last = GmLoadU32(tail + 12);
        f32 real = GmLoadF32(tail + 8);
        ar.ArchiveBool(&flag);
        ar.ArchiveNat32(&word);
        ar.ArchiveReal(&real);
        ar.ArchiveBool(&last);
        return 0;
    }

private:
    std::vector<u8> m_Body;
};

class PlugSurfaceGeomTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
};
} // namespace

TEST_F(PlugSurfaceGeomTest, NewSurfaceHasNoShape)
{
    CMwNodRef<CPlugSurfaceGeom> s = new CPlugSurfaceGeom;
    // A new surface has type -1, and radius and radii read as 1.
    EXPECT_EQ(GetGeom<s32>(*s, CPlugSurfaceGeom::Member_GmSurfType), -1);
    EXPECT_EQ(GetGeom<f32>(*s, CPlugSurfaceGeom::Member_Radius), 1.0f);
    ExpectVec(GetGeom<GmVec3>(*s, CPlugSurfaceGeom::Member_Radii), 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(GetGeom<u32>(*s, CPlugSurfaceGeom::Member_Material), 0u);
    // Routed to the no-contact entry of the surface pairs.
    EXPECT_EQ(s->GetSurfType(), u32(CPlugSurface::SurfType_Base));
    EXPECT_EQ(s->GetGeom(), nullptr);
    EXPECT_EQ(s->GetVolume(), 0.0f);
    // Setting members without a shape changes nothing.
    SetGeom<f32>(*s, CPlugSurfaceGeom::Member_Radius, 3.0f);
    SetGeom<u32>(*s, CPlugSurfaceGeom::Member_Material, 0x0102);
    EXPECT_EQ(s->GetSurf(), nullptr);
    EXPECT_TRUE(s->IsKindOf(CPlugSurface::ClassId));
    EXPECT_EQ(s->GetMemberCount(), 6u);
}

TEST_F(PlugSurfaceGeomTest, ShapesBoxesAndVolumes)
{
    CMwNodRef<CPlugSurfaceGeom> s = new CPlugSurfaceGeom;
    SetGeom<u32>(*s, CPlugSurfaceGeom::Member_GmSurfType, GmSurfType_Box);
    EXPECT_EQ(GetGeom<s32>(*s, CPlugSurfaceGeom::Member_GmSurfType), s32(GmSurfType_Box));
    ExpectVec(s->GetBBox().m_HalfSize, 0.5f, 0.5f, 0.5f);
    // The box defaults to half size 0.5, so its volume is (2 × 0.5)³ = 1.
    EXPECT_FLOAT_EQ(s->GetVolume(), 1.0f);

    s->SetSurfType(GmSurfType_Sphere);
    SetGeom<f32>(*s, CPlugSurfaceGeom::Member_Radius, 2.0f);
    ExpectVec(s->GetBBox().m_HalfSize, 2.0f, 2.0f, 2.0f);
    // Sphere of radius 2: half size 2 on every axis and volume 4/3 × π × 8 ≈ 33.51.
    EXPECT_NEAR(s->GetVolume(), 33.51f, 0.01f);
    // Radii belong to ellipsoids only.
    SetGeom<GmVec3>(*s, CPlugSurfaceGeom::Member_Radii, {5.0f, 5.0f, 5.0f});
    ExpectVec(GetGeom<GmVec3>(*s, CPlugSurfaceGeom::Member_Radii), 1.0f, 1.0f, 1.0f);

    s->SetSurfType(GmSurfType_Ellipsoid);
    SetGeom<GmVec3>(*s, CPlugSurfaceGeom::Member_Radii, {1.0f, 2.0f, 3.0f});
    // The box uses the largest radius, 3, on all axes. Index 1 reads 2, the Length index reads √(1
    // + 4 + 9) = √14, and the volume is 4/3 × π × 1 × 2 × 3.
    ExpectVec(s->GetBBox().m_HalfSize, 3.0f, 3.0f, 3.0f);
    EXPECT_FLOAT_EQ(GetGeom<f32>(*s, CPlugSurfaceGeom::Member_Radii, {1}), 2.0f);
    EXPECT_FLOAT_EQ(GetGeom<f32>(*s, CPlugSurfaceGeom::Member_Radii, {MwPathIndex_Length}), std::sqrt(14.0f));
    EXPECT_FLOAT_EQ(s->GetVolume(), 6.0f * 3.1415927f * 1.3333334f);
    // The radius of a non-sphere reads 1 and ignores sets.
    SetGeom<f32>(*s, CPlugSurfaceGeom::Member_Radius, 9.0f);
    EXPECT_EQ(GetGeom<f32>(*s, CPlugSurfaceGeom::Member_Radius), 1.0f);

    // Setting the same type keeps the shape; another type without defaults
    // drops it and keeps the box.
    s->SetSurfType(GmSurfType_Ellipsoid);
    EXPECT_FLOAT_EQ(s->GetRadii().z, 3.0f);
    // A polygon type has volume 0. Changing to mesh drops the shape but keeps the last box of half
    // size 3.
    s->SetSurfType(GmSurfType_Polygon);
    EXPECT_EQ(s->GetSurfType(), u32(GmSurfType_Polygon));
    EXPECT_EQ(s->GetVolume(), 0.0f);
    s->SetSurfType(GmSurfType_Mesh);
    EXPECT_EQ(s->GetSurf(), nullptr);
    ExpectVec(s->GetBBox().m_HalfSize, 3.0f, 3.0f, 3.0f);
}

TEST_F(PlugSurfaceGeomTest, MaterialWords)
{
    CMwNodRef<CPlugSurfaceGeom> s = new CPlugSurfaceGeom;
    s->SetMaterial(3, 2);
    // SetMaterial is ignored while there is no shape.
    EXPECT_EQ(s->GetMaterialWord(), 0u);
    s->SetSurfType(GmSurfType_Sphere);
    EXPECT_EQ(GetGeom<u32>(*s, CPlugSurfaceGeom::Member_Material), 0u);
    s->SetMaterial(3, 2);
    // SetMaterial(3, 2) puts the second value in the high byte and the first in the low byte,
    // giving 0x0203.
    EXPECT_EQ(GetGeom<u32>(*s, CPlugSurfaceGeom::Member_Material), 0x0203u);
    SetGeom<u32>(*s, CPlugSurfaceGeom::Member_Material, 0x12345u);
    // Only the low 16 bits of the word are kept: 0x12345 becomes 0x2345.
    EXPECT_EQ(s->GetGeom()->m_Material, 0x2345u);
}

TEST_F(PlugSurfaceGeomTest, TransformScalesSphereRadiusOnly)
{
    CMwNodRef<CPlugSurfaceGeom> s = new CPlugSurfaceGeom;
    s->SetSurfType(GmSurfType_Sphere);
    s->SetRadius(2.0f);
    GmIso4 iso;
    iso.SetIdentity();
    for (f32& m : iso.m_Rot.m)
        m *= 3.0f;
    // Every rotation entry is multiplied by 3, so radius 2 becomes 6.
    s->Transform(iso);
    EXPECT_FLOAT_EQ(s->GetRadius(), 6.0f);
    // A turn and a translation keep the radius.
    iso.SetIdentity();
    iso.RotateZ(1.5707964f);
    iso.m_Trans = {10.0f, 4.0f, 0.0f};
    s->Transform(iso);
    EXPECT_FLOAT_EQ(s->GetRadius(), 6.0f);
    // SetDefaultShape sets the radius back to 1.
    s->SetDefaultShape();
    EXPECT_EQ(s->GetRadius(), 1.0f);
}

TEST_F(PlugSurfaceGeomTest, ChunksCarryEachShape)
{
    for (u32 type : {u32(GmSurfType_Sphere), u32(GmSurfType_Ellipsoid), u32(GmSurfType_Box)})
    {
        CMwNodRef<CPlugSurfaceGeom> s = new CPlugSurfaceGeom;
        s->SetSurfType(type);
        // Radius, radii and box are all filled whatever the type, so the chunk has data for each
        // shape.
        s->GetSurf()->m_Radius = 2.5f;
        s->GetSurf()->m_Radii = {1.0f, 4.0f, 2.0f};
        s->GetSurf()->m_Box = {{1.0f, 2.0f, 3.0f}, {0.5f, 1.5f, 2.5f}};
        s->SetMaterial(7, 1);
        s->UpdateBBox();
        CMwNodRef<CPlugSurfaceGeom> back = new CPlugSurfaceGeom;
        CopyChunks(*s, *back, {CPlugSurfaceGeom::ClassId + 2});
        ASSERT_NE(back->GetSurf(), nullptr) << type;
        EXPECT_EQ(back->GetSurfType(), type);
        // SetMaterial(7, 1) gives 0x0107.
        EXPECT_EQ(back->GetMaterialWord(), 0x0107u);
        EXPECT_EQ(back->GetVolume(), s->GetVolume());
        EXPECT_EQ(back->GetBBox().m_Center, s->GetBBox().m_Center);
        EXPECT_EQ(back->GetBBox().m_HalfSize, s->GetBBox().m_HalfSize);
    }
    // Without a shape: type 255 and material 0, read back as no shape.
    CMwNodRef<CPlugSurfaceGeom> none = new CPlugSurfaceGeom;
    CMwNodRef<CPlugSurfaceGeom> back = new CPlugSurfaceGeom;
    CopyChunks(*none, *back, {CPlugSurfaceGeom::ClassId + 2});
    EXPECT_EQ(back->GetSurf(), nullptr);
    // With no shape the chunk is 6 bytes: type 255 as a u32, followed by two zero bytes.
    std::vector<u8> expected;
    PutU32(expected, 255);
    expected.push_back(0);
    expected.push_back(0);
    CClassicBufferMemory stream;
    CClassicArchive out;
    out.OpenWrite(&stream);
    none->ArchiveChunk(out, CPlugSurfaceGeom::ClassId + 2);
    out.CloseWrite();
    EXPECT_EQ(std::vector<u8>(stream.GetData(), stream.GetData() + stream.GetSize()), expected);
}

TEST_F(PlugSurfaceGeomTest, OlderChunkHasNoMaterial)
{
    CMwNodRef<CPlugSurfaceGeom> s = new CPlugSurfaceGeom;
    std::vector<u8> body;
    PutU32(body, GmSurfType_Box);
    for (f32 v : {-1.0f, -2.0f, -3.0f, 3.0f, 2.0f, 1.0f})
        PutF32(body, v);
    ReadGeomChunk(*s, CPlugSurfaceGeom::ClassId + 1, body);
    ASSERT_EQ(s->GetSurfType(), u32(GmSurfType_Box));
    // The six floats are read as min (-1, -2, -3) and max (3, 2, 1). The centre is the midpoint
    // (1, 0, -1), the half size is (2, 2, 2), and the volume is 4³ = 64.
    ExpectVec(s->GetBBox().m_Center, 1.0f, 0.0f, -1.0f);
    ExpectVec(s->GetBBox().m_HalfSize, 2.0f, 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(s->GetVolume(), 64.0f);
    // A type without data keeps the shape.
    body.clear();
    PutU32(body, GmSurfType_Plane);
    // A type that has no data leaves the box shape in place.
    ReadGeomChunk(*s, CPlugSurfaceGeom::ClassId + 1, body);
    EXPECT_EQ(s->GetSurfType(), u32(GmSurfType_Box));
}

TEST_F(PlugSurfaceGeomTest, CrystalFromOlderPolygons)
{
    const GmVec3 up = {0.0f, 0.0f, 1.0f};
    const std::vector<u8> body = PolygonList({
        PolygonRecord(0x0102, 3, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, up),
        PolygonRecord(0x0005, 5, {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}}, up),
        PolygonRecord(0x0003, 4, {{0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}}, up),
    });
    CMwNodRef<CPlugSurfaceCrystal> s = new CPlugSurfaceCrystal;
    ReadGeomChunk(*s, CPlugSurfaceCrystal::ClassId + 1, body);
    const GmSurf& mesh = s->GetMesh();
    // The record with 5 corners is dropped. The triangle adds one triangle and the quad adds two,
    // for 3 triangles with 3 unshared vertices each.
    ASSERT_EQ(mesh.m_Triangles.GetCount(), 3u);
    ASSERT_EQ(mesh.m_Vertices.GetCount(), 9u);
    // (c0, c1, c2), then (c0, c1, c2) and (c0, c2, c3) of the quad.
    const GmVec3 corners[9] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 2}, {2, 0, 2},
                               {2, 2, 2}, {0, 0, 2}, {2, 2, 2}, {0, 2, 2}};
    for (u32 i = 0; i < 9; ++i)
        EXPECT_EQ(mesh.m_Vertices[mesh.m_Triangles[i / 3].m_Indices[i % 3]], corners[i]) << i;
    const u16 materials[3] = {0x0102, 0x0003, 0x0003};
    // D is the negative of normal · point: -1 for the plane at z = 1 and -2 for the plane at z =
    // 2.
    const f32 distances[3] = {-1.0f, -2.0f, -2.0f};
    for (u32 t = 0; t < 3; ++t)
    {
        EXPECT_EQ(mesh.m_Triangles[t].m_Material, materials[t]);
        EXPECT_EQ(mesh.m_Triangles[t].m_Normal, up);
        EXPECT_FLOAT_EQ(mesh.m_Triangles[t].m_D, distances[t]);
    }
    // The box covers only the kept points: x from 0 to 2, y from 0 to 2, z from 1 to 2. The
    // dropped record's (9, 9, 9) corners are not included.
    ExpectVec(s->GetBBox().m_Center, 1.0f, 1.0f, 1.5f);
    ExpectVec(s->GetBBox().m_HalfSize, 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(s->GetSurfType(), u32(GmSurfType_Mesh));

    // SetMaterial rewrites every triangle, giving 0x0104.
    s->SetMaterial(4, 1);
    for (const GmMeshTriangle& tri : mesh.m_Triangles)
        EXPECT_EQ(tri.m_Material, 0x0104u);

    // The current chunk carries the mesh.
    CMwNodRef<CPlugSurfaceCrystal> back = new CPlugSurfaceCrystal;
    CopyChunks(*s, *back, {CPlugSurfaceCrystal::ClassId + 2});
    EXPECT_EQ(back->GetMesh().m_Triangles.GetCount(), 3u);
    EXPECT_EQ(back->GetBBox().m_HalfSize, s->GetBBox().m_HalfSize);

    GmIso4 iso;
    iso.SetIdentity();
    iso.m_Trans = {0.0f, 0.0f, 10.0f};
    // A translation of 10 in z moves the centre from 1.5 to 11.5.
    s->Transform(iso);
    ExpectVec(s->GetBBox().m_Center, 1.0f, 1.0f, 11.5f);
}

TEST_F(PlugSurfaceGeomTest, CrystalRefusesCountsBeyondTheChunk)
{
    std::vector<u8> body;
    // 0x10000000 records of 72 bytes each is far more than the 4-byte body holds.
    PutU32(body, 0x10000000u);
    CMwNodRef<CPlugSurfaceCrystal> s = new CPlugSurfaceCrystal;
    EXPECT_THROW(ReadGeomChunk(*s, CPlugSurfaceCrystal::ClassId + 1, body), CClassicBufferException);
    // After the throw the mesh is still empty.
    EXPECT_EQ(s->GetMesh().m_Triangles.GetCount(), 0u);
}

TEST_F(PlugSurfaceGeomTest, FilesRoundTripBothSurfaces)
{
    CMwNodRef<CPlugSurfaceGeom> geom = new CPlugSurfaceGeom;
    geom->SetSurfType(GmSurfType_Ellipsoid);
    geom->SetRadii({1.0f, 2.0f, 3.0f});
    geom->SetMaterial(2, 0);
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*geom, "surface_geom");
    ASSERT_TRUE(loaded && loaded->GetClassId() == CPlugSurfaceGeom::ClassId);
    const CPlugSurfaceGeom& g = static_cast<const CPlugSurfaceGeom&>(*loaded);
    ExpectVec(g.GetRadii(), 1.0f, 2.0f, 3.0f);
    ExpectVec(g.GetBBox().m_HalfSize, 3.0f, 3.0f, 3.0f);
    // SetMaterial(2, 0) gives the word 2.
    EXPECT_EQ(g.GetMaterialWord(), 2u);

    const std::vector<u8> body =
        PolygonList({PolygonRecord(1, 4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1})});
    CMwNodRef<CPlugSurfaceCrystal> crystal = new CPlugSurfaceCrystal;
    // The pointer skips the 4-byte count, and the one record passed is a quad.
    crystal->SetFromPolygonRecords(body.data() + 4, 1);
    CMwNodRef<CPlugSurfaceCrystal> older = new COlderCrystal(body);
    for (CPlugSurfaceCrystal* saved : {crystal.Get(), older.Get()})
    {
        SCOPED_TRACE(saved == older.Get() ? "older form" : "mesh form");
        loaded = SaveAndLoadWithSeed(*saved,
                                     saved == older.Get() ? "surface_crystal_polygons" : "surface_crystal");
        ASSERT_TRUE(loaded && loaded->GetClassId() == CPlugSurfaceCrystal::ClassId);
        const CPlugSurfaceCrystal& c = static_cast<const CPlugSurfaceCrystal&>(*loaded);
        // The quad becomes two triangles whether the file holds the mesh or the older polygon
        // list.
        EXPECT_EQ(c.GetMesh().m_Triangles.GetCount(), 2u);
        EXPECT_EQ(c.GetBBox().m_HalfSize, crystal->GetBBox().m_HalfSize);
    }
}
