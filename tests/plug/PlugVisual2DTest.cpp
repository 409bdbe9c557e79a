// The flat visuals: vertex records and their chunk, the quad corner table and
// indices, line appends, the 2D ray test and transform.
#include "PlugFuzzSeed.h"
#include "PlugShaderTestUtil.h"
#include "PlugTestColors.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "geometry/GmRecordBytes.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/visual/PlugVisualIndexedTriangles2D.h"
#include "plug/visual/PlugVisualLines2D.h"
#include "plug/visual/PlugVisualQuads2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Drives the 2D quad, line and indexed-triangle visuals through their setters, the vertex chunk
// 0x0904A000, ray tests and transforms, and compares the results with values traced by hand.
// WriteChunk and ReadChunk move one chunk through a private memory stream. A test can then inspect
// the chunk's bytes with ChunkWord and ChunkReal, or feed altered bytes back in. Positions, corner
// directions and texture coordinates are compared with a small tolerance, colours exactly. s is
// the component of a unit diagonal, so corner directions read as (±s, ±s).
constexpr f32 s = 0.70710677f;
constexpr f32 Green[4] = {0, 1, 0, 1};
// Grey has .5 in every channel, alpha included, so all four colour floats of a Grey vertex record
// are .5f, as the first[] check expects.
constexpr f32 Grey[4] = {.5f, .5f, .5f, .5f};

// Tolerance of 1e-5 because these values come out of float arithmetic such as rotations and the s
// diagonals.
void ExpectVec(const GmVec2& v, f32 x, f32 y)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
}

// Exact per-channel equality: colours are stored as given, not computed. The channel index is
// streamed so a failure names it.
void ExpectColor(const f32* c, const f32 (&want)[4])
{
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(c[i], want[i]) << i;
}

// The chunk's bytes written straight by the visual.
std::string WriteChunk(CPlugVisual2D& visual, u32 chunkId)
{
    // A fresh stream for each call, so the returned string holds this one chunk and nothing else.
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    // The same ArchiveChunk call reads in ReadChunk. Whether it writes or reads is set by the
    // OpenWrite or OpenRead done on the archive.
    visual.ArchiveChunk(ar, chunkId);
    ar.CloseWrite();
    // The length-taking string constructor keeps any zero bytes inside the chunk.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

void ReadChunk(CPlugVisual2D& visual, u32 chunkId, const std::string& bytes)
{
    CClassicBufferMemory stream;
    // The bytes are loaded into the stream first, then the archive is opened on it for reading.
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CClassicArchive ar;
    ar.OpenRead(&stream);
    try
    {
        visual.ArchiveChunk(ar, chunkId);
    }
    catch (const CClassicBufferException&)
    {
        ar.CloseRead();
        throw;
    }
    ar.CloseRead();
}

// The offset must leave four bytes inside bytes; the word is read with GmLoadU32's byte order.
u32 ChunkWord(const std::string& bytes, size_t at)
{
    return GmLoadU32(reinterpret_cast<const u8*>(bytes.data()) + at);
}
// Same precondition as ChunkWord, read as a float by GmLoadF32.
f32 ChunkReal(const std::string& bytes, size_t at)
{
    return GmLoadF32(reinterpret_cast<const u8*>(bytes.data()) + at);
}

using CPlugVisual2DArchiveTest = CShaderArchiveTest;
} // namespace

// Checks the quad visual's identity values and the layout of chunk 0x0904A000: a u32 vertex count
// followed by 32-byte records of eight floats each (position, corner direction, then four colour
// channels).
TEST(PlugVisual2D, ConstructionChunkListAndVertexBytes)
{
    CMwNodRef<CPlugVisualQuads2D> quads = new CPlugVisualQuads2D;
    EXPECT_EQ(quads->GetFlags(), 0x70u);
    EXPECT_TRUE(quads->IsKindOf(CPlugVisual2D::ClassId));
    EXPECT_EQ(quads->GetKind(), 13u);
    EXPECT_EQ(quads->CreateCopy(), nullptr);
    // The chunk ids in the order GetChunkId reports them; the last one is the vertex chunk used
    // below.
    const u32 chunks[] = {0x01001000, 0x09006000, 0x09006001, 0x09006002,
                          0x09006003, 0x09006004, 0x09006005, 0x0904A000};
    ASSERT_EQ(quads->GetChunkCount(), std::size(chunks));
    for (u32 i = 0; i < std::size(chunks); ++i)
        EXPECT_EQ(quads->GetChunkId(i), chunks[i]) << i;
    EXPECT_EQ(quads->GetChunkFlags(0x0904A000), u32(MwChunk_ReadWrite));

    quads->SetQuadCount(1);
    // The 2 and 4 put the corners at x = ±1 and y = ±2, so vertex 0 is (1, -2) and vertex 3 is
    // (-1, 2).
    quads->SetQuadCentered(0, 0, 2, 4, Grey, 0);
    const std::string bytes = WriteChunk(*quads, 0x0904A000);
    // 132 bytes: one count word plus four records of 8 floats × 4 bytes.
    ASSERT_EQ(bytes.size(), 4u + 4 * 32);
    EXPECT_EQ(ChunkWord(bytes, 0), 4u);
    // Record 0: position (1, -2), direction (s, -s), then Grey's four channels.
    const f32 first[8] = {1, -2, s, -s, .5f, .5f, .5f, .5f};
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(ChunkReal(bytes, 4 + 4 * i), first[i]) << i;
    // 4 + 32 × 3 = 100 is the start of record 3; +8 skips its two position floats to reach the
    // direction.
    EXPECT_EQ(ChunkReal(bytes, 4 + 32 * 3 + 8), -s); // last vertex: direction (-s, s)
    EXPECT_EQ(ChunkReal(bytes, 4 + 32 * 3 + 12), s);

    CMwNodRef<CPlugVisualQuads2D> back = new CPlugVisualQuads2D;
    // A fresh quad reads the bytes back; its vertex count and record 3 come from the chunk alone.
    ReadChunk(*back, 0x0904A000, bytes);
    ASSERT_EQ(back->GetVertexCount(), 4u);
    ExpectVec(back->GetVertex2D(3).m_Position, -1, 2);
    ExpectColor(back->GetVertex2D(3).m_Color, Grey);

    // A count beyond the bytes fails the read before anything is sized.
    std::string huge = bytes;
    // Byte 3 of the count word. In either byte order the count becomes far more than the four
    // records present (16 or more).
    huge[3] = 0x10;
    CMwNodRef<CPlugVisualQuads2D> none = new CPlugVisualQuads2D;
    EXPECT_THROW(ReadChunk(*none, 0x0904A000, huge), CClassicBufferException);
    // The fresh quad had no vertices, so 0 shows the failed read left none behind.
    EXPECT_EQ(none->GetVertexCount(), 0u);
}

// Quad corner table: A and B place the vertices; colours go 4th, 3rd, 1st,
// 2nd; texture coordinates follow the positions in every set.
TEST(PlugVisual2D, QuadCornersColoursAndTexCoords)
{
    CMwNodRef<CPlugVisualQuads2D> quads = new CPlugVisualQuads2D;
    quads->SetQuadCount(2);
    // Two texture sets. Quad 0's entries are later read as (1, 1), the value these calls leave
    // where no setter writes.
    quads->AddTexCoords(1, 1, 0, 0);
    quads->AddTexCoords(1, 1, 0, 0);
    // Changed bits are cleared and the rest of the flags captured, so any bit a quad setter raised
    // would show in the comparison.
    quads->ClearChangedFlags(CPlugVisual::Flags_Changed);
    const u32 flags = quads->GetFlags();

    quads->SetQuadCentered(0, 0, 2, 4, White, 0);
    // A = (0, 0), B = (10, 5). Slots 4..7 take (A.x, B.y), B, A and (B.x, A.y), which are (0, 5),
    // (10, 5), (0, 0), (10, 0). Colours go Grey, Blue, Red, Green, and UVs pair A with (.1, .2)
    // and B with (.3, .4) the same way.
    quads->SetQuad(1, {0, 0}, {.1f, .2f}, {10, 5}, {.3f, .4f}, Red, Green, Blue, Grey);
    EXPECT_EQ(quads->GetFlags(), flags); // none of the quad setters marks a change

    struct SCorner
    {
        u32 m_Vertex;
        f32 m_X, m_Y, m_Dx, m_Dy;
    };
    // The directions depend only on the slot within the quad. Both quads get (s, -s), (-s, -s),
    // (s, s), (-s, s) in slots 0..3, wherever A and B put the corners.
    const SCorner corners[] = {
        {0, 1, -2, s, -s}, {1, -1, -2, -s, -s}, {2, 1, 2, s, s}, {3, -1, 2, -s, s},
        {4, 0, 5, s, -s},  {5, 10, 5, -s, -s},  {6, 0, 0, s, s}, {7, 10, 0, -s, s},
    };
    for (const SCorner& c : corners)
    {
        SCOPED_TRACE(c.m_Vertex);
        ExpectVec(quads->GetVertex2D(c.m_Vertex).m_Position, c.m_X, c.m_Y);
        ExpectVec(quads->GetVertex2D(c.m_Vertex).m_CornerDir, c.m_Dx, c.m_Dy);
    }
    ExpectColor(quads->GetVertex2D(4).m_Color, Grey);
    ExpectColor(quads->GetVertex2D(5).m_Color, Blue);
    ExpectColor(quads->GetVertex2D(6).m_Color, Red);
    ExpectColor(quads->GetVertex2D(7).m_Color, Green);
    // SetQuad wrote the same coordinates into both sets.
    for (u32 set = 0; set < 2; ++set)
    {
        const GmVec2* uv = quads->GetTexCoordSet(set);
        ExpectVec(uv[4], .1f, .4f);
        ExpectVec(uv[5], .3f, .4f);
        ExpectVec(uv[6], .1f, .2f);
        ExpectVec(uv[7], .3f, .2f);
        ExpectVec(uv[3], 1, 1); // quad 0 keeps the default
    }

    // SetQuadRect moves the corners and keeps the texture coordinates.
    quads->SetQuadRect(1, {1, 1}, {2, 2}, White, White, White, White);
    // Slot 0 sits at (A.x, B.y) = (1, 2), the same corner rule as SetQuad.
    ExpectVec(quads->GetVertex2D(4).m_Position, 1, 2);
    ExpectVec(quads->GetTexCoordSet(0)[4], .1f, .4f);
    quads->SetQuadColors(1, Red, Green, Blue, Grey);
    // SetQuadColors uses SetQuad's colour order, so slot 3 (vertex 7) takes the second colour.
    ExpectColor(quads->GetVertex2D(7).m_Color, Green);
}

// Six indices per whole quad; a partial quad gives none (the index count and
// the indices written agree).
TEST(PlugVisual2D, QuadIndicesAndDefaultTexCoords)
{
    CMwNodRef<CPlugVisualQuads2D> quads = new CPlugVisualQuads2D;
    struct SCase
    {
        u32 m_Vertices;
        std::vector<u16> m_Indices;
    };
    // Per whole quad with base b the indices are b, b+1, b+2, b+1, b+3, b+2. With 3 vertices no
    // quad is whole, and the 9th vertex is ignored.
    const SCase cases[] = {
        {0, {}},
        {3, {}},
        {8, {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}},
        {9, {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Vertices);
        // Only the vertex count is set; no quad setter runs, so the indices depend on the count
        // alone.
        quads->SetVertexCount(c.m_Vertices);
        // A non-null marker, so nullptr afterwards shows that GetIndexCount writes null through
        // the pointer.
        u16* out = reinterpret_cast<u16*>(1);
        ASSERT_EQ(quads->GetIndexCount(&out), c.m_Indices.size());
        EXPECT_EQ(out, nullptr);
        // The vector holds exactly the expected count, so CopyIndices must write no more entries
        // than GetIndexCount reported.
        std::vector<u16> indices(c.m_Indices.size());
        quads->CopyIndices(indices.data());
        EXPECT_EQ(indices, c.m_Indices);
    }
    GmVec2* uv = nullptr;
    // No texture set was added, so this copy holds the default coordinates. The caller owns the
    // new[] array and frees it below. The last case left 9 vertices; the loop checks the first two
    // quads.
    quads->GetTexCoordsCopy(uv, 0);
    // The defaults repeat every four vertices, in slot order, so the loop indexes them with i % 4.
    const f32 want[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (u32 i = 0; i < 8; ++i)
        ExpectVec(uv[i], want[i % 4][0], want[i % 4][1]);
    delete[] uv;
}

TEST(PlugVisual2D, LinesAppendWithoutChanges)
{
    CMwNodRef<CPlugVisualLines2D> lines = new CPlugVisualLines2D;
    // On an empty visual there is no previous point to draw from, so nothing is added.
    lines->AddLineTo({5, 5}, Red);
    EXPECT_EQ(lines->GetVertexCount(), 0u);
    const u32 flags = lines->GetFlags();
    // AddLine appends two vertices. AddLineTo then appends a copy of the last end, keeping its
    // colour (Red), plus the new point, so every vertex pair is one segment.
    lines->AddLine({0, 0}, {1, 0}, Red);
    lines->AddLineTo({1, 1}, Blue);
    EXPECT_EQ(lines->GetFlags(), flags);
    ASSERT_EQ(lines->GetVertexCount(), 4u);
    ExpectVec(lines->GetVertex2D(2).m_Position, 1, 0);
    ExpectColor(lines->GetVertex2D(2).m_Color, Red);
    ExpectVec(lines->GetVertex2D(3).m_Position, 1, 1);
    ExpectColor(lines->GetVertex2D(3).m_Color, Blue);
    // Unlike the quads' unit diagonals, this direction reads (1, 1).
    ExpectVec(lines->GetVertex2D(3).m_CornerDir, 1, 1);
    EXPECT_EQ(lines->GetKind(), 12u);

    // A marker of 8 that must survive: lines leave the out pointer alone, whereas quads write
    // null.
    u16* untouched = reinterpret_cast<u16*>(8);
    EXPECT_EQ(lines->GetIndexCount(&untouched), 0u);
    EXPECT_EQ(untouched, reinterpret_cast<u16*>(8));
    f32 distance = 0;
    // The normal starts as (1, 1, 1), so a z of -1 after the miss shows the normal is written
    // either way.
    GmVec3 normal{1, 1, 1};
    EXPECT_FALSE(lines->RayIntersect({0.5f, 0, 1}, {0, 0, -1}, false, distance, &normal, nullptr));
    EXPECT_EQ(normal.z, -1.f); // answered hit or not
}

// A quad and its mirror: the two-sided test hits both, the one-sided test one.
TEST(PlugVisual2D, RayIntersectAtZeroBothTests)
{
    CMwNodRef<CPlugVisualQuads2D> quads[2] = {new CPlugVisualQuads2D, new CPlugVisualQuads2D};
    quads[0]->SetQuadCount(1);
    // Quad 1 swaps the x of A and B, mirroring quad 0 and reversing its corner order, so the
    // one-sided test accepts just one of the two.
    quads[0]->SetQuadRect(0, {-1, -1}, {1, 1}, White, White, White, White);
    quads[1]->SetQuadCount(1);
    quads[1]->SetQuadRect(0, {1, -1}, {-1, 1}, White, White, White, White);
    u32 oneSidedHits = 0;
    for (auto& quad : quads)
    {
        f32 distance = 0;
        GmVec3 normal{};
        SPlugRayHit hit{};
        // A ray from height 5 straight down meets the z = 0 plane at distance 5. false asks for
        // the two-sided test.
        EXPECT_TRUE(quad->RayIntersect({0.25f, 0.5f, 5}, {0, 0, -1}, false, distance, &normal, &hit));
        EXPECT_NEAR(distance, 5.f, 1e-5f);
        EXPECT_EQ(normal.z, -1.f);
        // The hit's corner indexes the single quad's four vertices.
        EXPECT_LT(hit.m_Corner[0], 4);
        EXPECT_GE(hit.m_U, 0.f);
        // The bool result adds 0 or 1 to the count; true asks for the one-sided test.
        oneSidedHits += quad->RayIntersect({0.25f, 0.5f, 5}, {0, 0, -1}, true, distance, nullptr, nullptr);
        // x = 3 lies outside the quad's [-1, 1] span.
        EXPECT_FALSE(quad->RayIntersect({3, 0, 5}, {0, 0, -1}, false, distance, nullptr, nullptr));
    }
    EXPECT_EQ(oneSidedHits, 1u);

    // Indexed triangles use their own indices.
    CMwNodRef<CPlugVisualIndexedTriangles2D> triangles = new CPlugVisualIndexedTriangles2D;
    // Triangle (0, 0), (4, 0), (0, 4). The test never frees these arrays or the index array passed
    // to SetGeometry.
    CPlugVertex2D* vertices = new CPlugVertex2D[3]{{{0, 0}, {}, {}}, {{4, 0}, {}, {}}, {{0, 4}, {}, {}}};
    triangles->SetGeometry(3, vertices, 1, new u16[3]{0, 1, 2});
    EXPECT_EQ(triangles->GetIndexCount(nullptr), 3u);
    f32 distance = 0;
    // From (1, 1, -2) along +z, the ray reaches z = 0 inside the triangle after 2 units.
    EXPECT_TRUE(triangles->RayIntersect({1, 1, -2}, {0, 0, 1}, false, distance, nullptr, nullptr));
    EXPECT_NEAR(distance, 2.f, 1e-5f);
    EXPECT_EQ(triangles->CreateCopy(), nullptr);
}

TEST(PlugVisual2D, TransformCopyBoxAndShader)
{
    CMwNodRef<CPlugVisualQuads2D> quads = new CPlugVisualQuads2D;
    quads->UpdateBBox(); // no vertex: the box is kept
    // A half-size of -1 is the box's value before any vertex exists.
    EXPECT_EQ(quads->GetBBox().m_HalfSize.x, -1.f);
    quads->SetQuadCount(1);
    // A = (3, 4) and B = (5, 8) give centre (4, 6) and half-size (1, 2). z stays 0 because the
    // geometry is flat.
    quads->SetQuadRect(0, {3, 4}, {5, 8}, Red, Red, Red, Red);
    quads->UpdateBBox();
    EXPECT_EQ(quads->GetBBox().m_Center.x, 4.f);
    EXPECT_EQ(quads->GetBBox().m_Center.y, 6.f);
    EXPECT_EQ(quads->GetBBox().m_HalfSize.y, 2.f);
    EXPECT_EQ(quads->GetBBox().m_HalfSize.z, 0.f);

    CPlugVertex out[4];
    // CopyVertices widens each 2D vertex to 3D with z = 0 and normal (0, 0, -1), copies the
    // colour, and returns the count.
    ASSERT_EQ(quads->CopyVertices(out), 4u);
    EXPECT_EQ(out[2].m_Position.x, 3.f); // vertex 2 is A = (3, 4)
    EXPECT_EQ(out[2].m_Position.y, 4.f);
    EXPECT_EQ(out[2].m_Position.z, 0.f);
    EXPECT_EQ(out[2].m_Normal.z, -1.f);
    ExpectColor(out[2].m_Color, Red);

    // 90 degrees and a shift: positions move, directions turn.
    quads->ClearChangedFlags(CPlugVisual::Flags_Changed);
    GmIso3 m;
    // Reading m[0..3] as the rows (0, -1) and (1, 0), vertex 2 at (3, 4) turns to (-4, 3), then
    // shifts by (10, 20) to (6, 23).
    m.m_Rot.m[0] = 0;
    m.m_Rot.m[1] = -1;
    m.m_Rot.m[2] = 1;
    m.m_Rot.m[3] = 0;
    m.m_Trans.Set(10, 20);
    quads->Transform2D(m);
    ExpectVec(quads->GetVertex2D(2).m_Position, 10 - 4, 20 + 3);
    ExpectVec(quads->GetVertex2D(2).m_CornerDir, -s, s); // (s, s) turned
    EXPECT_TRUE(quads->HasFlag(CPlugVisual::Flag_GeometryChanged));

    // The 3D transforms leave 2D vertices alone.
    GmIso4 shift;
    shift.SetIdentity();
    shift.m_Trans.Set(1, 1, 1);
    // Both 3D transforms get a (1, 1, 1) shift, yet vertex 2 stays at the 2D result (6, 23).
    quads->Transform(shift);
    quads->TransformRigid(shift);
    ExpectVec(quads->GetVertex2D(2).m_Position, 6, 23);

    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    // AdaptShader turns off the ambient and diffuse flags and sets double-sided.
    quads->AdaptShader(shader.Get());
    EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbient));
    EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuse));
    EXPECT_TRUE(shader->HasFlag(CPlugShader::Flag_IsDoubleSided));
}

// Through the engine file: the vertices come back; a vertex chunk whose count
// differs from the geometry header's brings the texture sets to its count.
TEST_F(CPlugVisual2DArchiveTest, FileRoundTripAndCountOfTheVertexChunk)
{
    CMwNodRef<CPlugVisualQuads2D> quads = new CPlugVisualQuads2D;
    quads->SetQuadCount(2);
    quads->AddTexCoords(1, 1, 0, 0);
    quads->SetQuad(1, {0, 0}, {.5f, .5f}, {10, 5}, {1, 1}, Red, Green, Blue, Grey);
    // Save writes the whole nod to engine-file bytes. The same bytes are also written as the read
    // seed named visual_quads2d.
    const std::string bytes = Save(quads.Get());
    {
        CClassicBufferMemory seed;
        seed.Write(bytes.data(), static_cast<u32>(bytes.size()));
        WriteKnvReadSeed("visual_quads2d", seed);
    }
    // RoundTrip saves and loads in one step, giving a separate nod.
    CMwNodRef<CPlugVisualQuads2D> back = RoundTrip(quads.Get());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetVertexCount(), 8u);
    ExpectVec(back->GetVertex2D(5).m_Position, 10, 5);
    // Slot 2 of quad 1 (vertex 6) takes A's coordinates (.5, .5).
    ExpectVec(back->GetTexCoordSet(0)[6], .5f, .5f);

    // A vertex chunk of 4 read after a header of 8: the sets follow it.
    CMwNodRef<CPlugVisualQuads2D> one = new CPlugVisualQuads2D;
    one->SetQuadCount(1);
    // back holds 8 vertices and an 8-entry set. The chunk carries 4.
    ReadChunk(*back, 0x0904A000, WriteChunk(*one, 0x0904A000));
    CPlugVisualQuads2D* fewer = back.Get();
    EXPECT_EQ(fewer->GetVertexCount(), 4u);
    // Every set has one entry per vertex: writing the last quad's coordinates
    // stays inside the set.
    fewer->SetQuadTexCoords(0, {0, 0}, {.25f, .75f});
    ExpectVec(fewer->GetTexCoordSet(0)[1], .25f, .75f);
    GmVec2* copy = nullptr;
    u32 entries = 0;
    // GetTexCoordsAndCount gives a new[] copy and its entry count, freed below.
    fewer->GetTexCoordsAndCount(copy, entries);
    EXPECT_EQ(entries, 4u);
    delete[] copy;
}

// A larger vertex chunk than the header: the sets grow to it.
TEST(PlugVisual2D, VertexChunkLargerThanTheHeaderGrowsTheSets)
{
    CMwNodRef<CPlugVisualQuads2D> source = new CPlugVisualQuads2D;
    source->SetQuadCount(2);
    // Two quads' worth of vertices: a count of 8.
    const std::string bytes = WriteChunk(*source, 0x0904A000);

    CMwNodRef<CPlugVisualQuads2D> quads = new CPlugVisualQuads2D;
    // The target starts at 4 vertices with one texture set sized to match.
    quads->SetQuadCount(1);
    quads->AddTexCoords(1, 1, 0, 0);
    ReadChunk(*quads, 0x0904A000, bytes);
    ASSERT_EQ(quads->GetVertexCount(), 8u);
    quads->SetQuadTexCoords(1, {0, 0}, {.5f, .5f});
    // Slot 3 of quad 1 (vertex 7) is (B.x, A.y) = (.5, 0). The write lands in entry 7, which
    // exists only because the set grew to 8.
    ExpectVec(quads->GetTexCoordSet(0)[7], .5f, 0);
}
