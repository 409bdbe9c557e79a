// Indexed visuals (welding, edges, neighbours, strips, cleaning, merging),
// sprites, and visuals read from malformed bytes.
#include "PlugShaderTestUtil.h"

#include "plug/base/PlugEngine.h"
#include "plug/visual/PlugBlendShapes.h"
#include "plug/visual/PlugVisualIndexedStrip.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "plug/visual/PlugVisualSprite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A vertex at the given point with normal +z and alpha 1; every other field is zero.
CPlugVertex IndexedVertex(f32 x, f32 y, f32 z)
{
    CPlugVertex v{};
    v.m_Position.Set(x, y, z);
    v.m_Normal.Set(0, 0, 1);
    v.m_Color[3] = 1;
    return v;
}

template <class T>
T* NewIndexed(const std::vector<CPlugVertex>& vertices, const std::vector<u16>& indices)
{
    // Copies both lists into new arrays, or null for an empty list, and passes them with their
    // counts to SetGeometry.
    T* visual = new T;
    CPlugVertex* v = vertices.empty() ? nullptr : new CPlugVertex[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), v);
    u16* i = indices.empty() ? nullptr : new u16[indices.size()];
    std::copy(indices.begin(), indices.end(), i);
    visual->SetGeometry(static_cast<u32>(vertices.size()), v, static_cast<u32>(indices.size()), i);
    return visual;
}

std::vector<u16> Indices(CPlugVisualIndexed& visual)
{
    return {visual.GetIndices().begin(), visual.GetIndices().end()};
}

// Overwrites four bytes at `at` with the value in its in-memory byte order. at + 4 must not pass
// the end of bytes.
void PutU32At(std::string& bytes, size_t at, u32 value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// Returns the offset of the first match of the value's four bytes, or std::string::npos if there
// is none.
size_t FindIndexedU32(const std::string& bytes, u32 value)
{
    return bytes.find(std::string(reinterpret_cast<const char*>(&value), 4));
}

using CPlugVisualFileTest = CShaderArchiveTest;
} // namespace

TEST(PlugVisualIndexed, StripToList)
{
    struct SCase
    {
        std::vector<u16> m_Strip;
        std::vector<u16> m_List;
    };
    // Strip triangles alternate their winding, and any triangle with a repeated index is skipped.
    // So 0,1,2,3,4 gives (0,1,2), then (1,3,2) flipped, then (2,3,4). In 0,1,2,2,3,4 the two
    // middle triangles are skipped, and the fourth, at an odd place, is flipped to (2,4,3). Two
    // indices alone, or only repeats, give nothing.
    const SCase cases[] = {
        {{0, 1, 2, 3, 4}, {0, 1, 2, 1, 3, 2, 2, 3, 4}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 2, 4, 3}},
        {{0, 1}, {}},
        {{5, 5, 5, 6}, {}},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugVisualIndexedStrip> strip = NewIndexed<CPlugVisualIndexedStrip>(
            std::vector<CPlugVertex>(8, IndexedVertex(0, 0, 0)), c.m_Strip);
        // A non-null seed shows that GetIndexCount resets the pointer to null. A strip has no
        // stored list to point at, so its triangles come through CopyIndices.
        u16* direct = reinterpret_cast<u16*>(1);
        ASSERT_EQ(strip->GetIndexCount(&direct), c.m_List.size());
        EXPECT_EQ(direct, nullptr);
        std::vector<u16> list(c.m_List.size());
        strip->CopyIndices(list.data());
        EXPECT_EQ(list, c.m_List);
    }
}

TEST(PlugVisualIndexed, EdgesNeighboursAndInverse)
{
    CMwNodRef<CPlugVisualIndexedTriangles> quad = NewIndexed<CPlugVisualIndexedTriangles>(
        {IndexedVertex(0, 0, 0), IndexedVertex(1, 0, 0), IndexedVertex(1, 1, 0), IndexedVertex(0, 1, 0)},
        {0, 1, 2, 0, 2, 3});
    // Ten indices are five edges: the four sides and the shared diagonal 0-2, counted once.
    ASSERT_EQ(quad->BuildEdgeList(), 10u);
    std::vector<u16> edges(10);
    quad->CopyEdges(edges.data());
    // Each edge is stored end first. Triangle (0,1,2) gives 1-0, 2-1 and 0-2. In (0,2,3) the
    // diagonal comes up again as 2-0 and is skipped, then 3-2 and 0-3 follow.
    EXPECT_EQ(edges, (std::vector<u16>{1, 0, 2, 1, 0, 2, 3, 2, 0, 3}));

    CFastBuffer<u16> neighbours;
    quad->GetVertexNeighbours(0, neighbours);
    EXPECT_EQ(std::vector<u16>(neighbours.begin(), neighbours.end()), (std::vector<u16>{1, 2, 3}));

    quad->ClearChangedFlags(CPlugVisual::Flags_Changed);
    // Inverse swaps the first two indices of each triangle, turning (0,1,2) into (1,0,2) and
    // (0,2,3) into (2,0,3). It also negates the normals and raises change flags.
    quad->Inverse();
    EXPECT_EQ(Indices(*quad), (std::vector<u16>{1, 0, 2, 2, 0, 3}));
    EXPECT_EQ(quad->GetVertices()[0].m_Normal.z, -1);
    EXPECT_TRUE(quad->HasFlag(CPlugVisual::Flags_Changed));
}

TEST(PlugVisualIndexed, WeldSortsByXAndRewritesIndices)
{
    // Two triangles sharing an edge through duplicated vertices.
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewIndexed<CPlugVisualIndexedTriangles>(
        {IndexedVertex(2, 0, 0), IndexedVertex(0, 0, 0), IndexedVertex(1, 1, 0), IndexedVertex(1, 1, 0),
         IndexedVertex(0, 0, 0), IndexedVertex(1, -1, 0)},
        {0, 2, 1, 3, 4, 5});
    // Vertices 2 and 3 share (1, 1), and 1 and 4 share (0, 0). Two vertices are removed and four
    // remain, sorted by x, and the call returns the number removed.
    ASSERT_EQ(visual->WeldVertices(0.001f, 0.1f, 0.1f, 0.1f), 2u);
    ASSERT_EQ(visual->GetVertexCount(), 4u);
    for (u32 i = 1; i < 4; ++i)
        EXPECT_LE(visual->GetVertices()[i - 1].m_Position.x, visual->GetVertices()[i].m_Position.x);
    // Each index slot must still reach a vertex at the same place as before the weld, whatever the
    // new order of the vertices.
    for (u32 t = 0; t < 6; ++t)
    {
        const GmVec3& p = visual->GetVertices()[visual->GetIndices()[t]].m_Position;
        const f32 expected[6][2] = {{2, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 0}, {1, -1}};
        EXPECT_EQ(p.x, expected[t][0]);
        EXPECT_EQ(p.y, expected[t][1]);
    }
    // Nothing close enough: nothing changes.
    EXPECT_EQ(visual->WeldVertices(0.001f, 0.1f, 0.1f, 0.1f), 0u);
    EXPECT_EQ(visual->GetVertexCount(), 4u);
}

TEST_F(CPlugVisualFileTest, CleanLogsDegeneratesAndUnused)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewIndexed<CPlugVisualIndexedTriangles>(
        {IndexedVertex(0, 0, 0), IndexedVertex(1, 0, 0), IndexedVertex(0, 1, 0), IndexedVertex(5, 5, 5)},
        {0, 1, 2, 0, 3, 3});
    // Remapping every vertex onto itself still runs the clean-up. Triangle (0,3,3) is degenerate
    // and goes, which leaves vertex 3 unused, so it goes too, and each removal logs its own
    // warning.
    std::vector<SPlugRemap> identity(4);
    for (u32 i = 0; i < 4; ++i)
        identity[i] = {i, i};
    ClearLog();
    visual->RemapVertices(4, identity.data());
    EXPECT_EQ(Indices(*visual), (std::vector<u16>{0, 1, 2}));
    EXPECT_EQ(visual->GetVertexCount(), 3u);
    EXPECT_EQ(CountInLog("Warning : 1 degenerated triangles removed\r\n"), 1u) << LogText();
    EXPECT_EQ(CountInLog("Warning : 1 unused vertices removed\r\n"), 1u) << LogText();

    // Numbers are grouped by three with spaces.
    std::vector<u16> many;
    // 1200 degenerate triangles (0,0,1) and one good one. The warning writes the count as "1 200".
    for (u32 t = 0; t < 1200; ++t)
        many.insert(many.end(), {0, 0, 1});
    many.insert(many.end(), {0, 1, 2});
    CMwNodRef<CPlugVisualIndexedTriangles> big = NewIndexed<CPlugVisualIndexedTriangles>(
        {IndexedVertex(0, 0, 0), IndexedVertex(1, 0, 0), IndexedVertex(0, 1, 0)}, many);
    ClearLog();
    // With three vertices, only the first three remap entries are used.
    big->RemapVertices(3, identity.data());
    EXPECT_EQ(CountInLog("Warning : 1 200 degenerated triangles removed\r\n"), 1u) << LogText();

    // A single triangle (0,1,1) over two vertices. Nothing survives, and that case has its own
    // warning.
    CMwNodRef<CPlugVisualIndexedTriangles> flat =
        NewIndexed<CPlugVisualIndexedTriangles>({IndexedVertex(0, 0, 0), IndexedVertex(1, 0, 0)}, {0, 1, 1});
    ClearLog();
    flat->RemapVertices(2, identity.data());
    EXPECT_EQ(CountInLog("Warning : all triangles were removed because degenerated => no more visual\r\n"),
              1u);
}

TEST_F(CPlugVisualFileTest, MergeTransformedJoinsPartsAndRefusesWrappedIndices)
{
    CMwNodRef<CPlugVisualIndexedTriangles> a = NewIndexed<CPlugVisualIndexedTriangles>(
        {IndexedVertex(0, 0, 0), IndexedVertex(1, 0, 0), IndexedVertex(0, 1, 0)}, {0, 1, 2});
    CMwNodRef<CPlugVisualIndexedTriangles> b = NewIndexed<CPlugVisualIndexedTriangles>(
        {IndexedVertex(0, 0, 0), IndexedVertex(1, 0, 0), IndexedVertex(0, 1, 0)}, {0, 2, 1});
    a->AddTexCoords(1, 1, 0, 0);
    b->AddTexCoords(1, 1, 0, 0);
    CPlugVisualIndexedTriangles::SMergePart parts[2];
    // Each part pairs a visual with its placement. The second part is moved 5 along z.
    parts[0] = {a.Get(), {}};
    parts[0].m_Location.SetIdentity();
    parts[1] = {b.Get(), {}};
    parts[1].m_Location.SetIdentity();
    parts[1].m_Location.m_Trans.Set(0, 0, 5);
    CMwNodRef<CPlugVisualIndexedTriangles> merged = new CPlugVisualIndexedTriangles;
    ASSERT_TRUE(merged->MergeTransformed(parts, 2));
    // The parts' vertices are appended in order, so b's vertex 1 lands at 4 with z 0 + 5. b's
    // indices 0,2,1 are offset by a's three vertices to 3,5,4.
    EXPECT_EQ(merged->GetVertexCount(), 6u);
    EXPECT_EQ(merged->GetVertices()[4].m_Position.z, 5);
    EXPECT_EQ(Indices(*merged), (std::vector<u16>{0, 1, 2, 3, 5, 4}));
    // The merged visual keeps the parts' single texture set and is flagged as static geometry.
    EXPECT_EQ(merged->GetTexCoordSetCount(), 1u);
    EXPECT_TRUE(merged->HasFlag(CPlugVisual::Flag_IsGeometryStatic));

    // Two parts of 40000 vertices make 80000, more than a u16 index can name. The merge is refused
    // with a warning, and the six vertices of the earlier merge stay.
    CMwNodRef<CPlugVisualIndexedTriangles> large = NewIndexed<CPlugVisualIndexedTriangles>(
        std::vector<CPlugVertex>(40000, IndexedVertex(0, 0, 0)), {0, 1, 2});
    parts[0].m_Part = large.Get();
    parts[1].m_Part = large.Get();
    ClearLog();
    EXPECT_FALSE(merged->MergeTransformed(parts, 2));
    EXPECT_EQ(merged->GetVertexCount(), 6u);
    EXPECT_NE(LogText().find("Warning : "), std::string::npos);
}

TEST(PlugVisualSprite, RecordsModesTransformsAndPicks)
{
    CMwNodRef<CPlugVisualSprite> sprites = new CPlugVisualSprite;
    EXPECT_EQ(sprites->GetFlags(), 0x1F0u);
    const f32 color[4] = {1, 0, 0, 1};
    // Size 2 is the full width: the box centre stays at x 1 and its half size is 1.
    sprites->AddSprite({1, 1, 1}, 2, color, 0, 1);
    sprites->UpdateBBox();
    EXPECT_EQ(sprites->GetBBox().m_Center.x, 1);
    EXPECT_EQ(sprites->GetBBox().m_HalfSize.y, 1);

    sprites->ClearChangedFlags(CPlugVisual::Flags_Changed);
    // Quad is already the mode, so nothing is raised. Switching to RotatedQuad then raises change
    // flags.
    sprites->SetRenderMode(CPlugVisualSprite::ERenderMode_Quad);
    EXPECT_EQ(sprites->GetFlags() & CPlugVisual::Flags_Changed, 0u);
    sprites->SetRenderMode(CPlugVisualSprite::ERenderMode_RotatedQuad);
    EXPECT_EQ(sprites->GetFlags() & CPlugVisual::Flags_Changed, 0x50u);

    // Storage order wins over nearness.
    sprites->AddSprite({0, 0, -10}, 1, color, 0, 1);
    sprites->AddSprite({0, 0, -2}, 1, color, 0, 1);
    f32 distance = 0;
    SPlugRayHit hit{};
    GmVec3 normal;
    ASSERT_TRUE(sprites->RayIntersect({0, 0, 0}, {0, 0, -1}, true, distance, &normal, &hit));
    EXPECT_EQ(distance, 10);
    EXPECT_EQ(hit.m_Corner[2], 1);
    EXPECT_EQ(normal.z, -1);

    GmIso4 scale;
    scale.SetIdentity();
    scale.m_Rot.Scale(2);
    // Scaling by 2 doubles both the size, from 2 to 4, and the centre, from x 1 to 2. The rotation
    // after it keeps the size at 4 within rounding.
    sprites->Transform(scale);
    GmVec3 centre;
    f32 size, c[4];
    sprites->GetSprite(0, centre, size, c);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(centre.x, 2);
    GmIso4 turn;
    turn.SetIdentity();
    turn.m_Rot.RotateZ(1);
    sprites->Transform(turn);
    sprites->GetSprite(0, centre, size, c);
    EXPECT_NEAR(size, 4, 1e-5f);

    // Sprites give no triangle indices and leave the pointer alone. They report four texture
    // entries but take no added texture set.
    u16* untouched = reinterpret_cast<u16*>(8);
    EXPECT_EQ(sprites->GetIndexCount(&untouched), 0u);
    EXPECT_EQ(untouched, reinterpret_cast<u16*>(8));
    EXPECT_EQ(sprites->GetTexCoordEntryCount(), 4u);
    EXPECT_EQ(sprites->AddTexCoords(1, 1, 0, 0), 0);
    EXPECT_EQ(sprites->GetTexCoordSetCount(), 0u);
}

TEST_F(CPlugVisualFileTest, SpriteOldChunkLoadsAndWritesTheNewOne)
{
    CMwNodRef<CPlugVisualSprite> sprites = new CPlugVisualSprite;
    const f32 color[4] = {1, 1, 1, 1};
    sprites->AddSprite({1, 2, 3}, 2, color, 0.5f, 1);
    sprites->SetRenderMode(CPlugVisualSprite::ERenderMode_RotatedQuad);
    sprites->SetSortBackToFront(true);
    std::string bytes = Save(sprites.Get());
    // Turn chunk 0x09010001 into the old 0x09010000: the mode only.
    const size_t at = FindIndexedU32(bytes, 0x09010001u);
    ASSERT_NE(at, std::string::npos);
    // at + 4 holds the mode. Removing the four bytes after it leaves the chunk in the form the old
    // id is read with.
    PutU32At(bytes, at, 0x09010000u);
    bytes.erase(at + 8, 4);
    CMwNodRef<CMwNod> back = Load(bytes);
    ASSERT_TRUE(back && back->IsKindOf(CPlugVisualSprite::ClassId));
    auto* sprite = static_cast<CPlugVisualSprite*>(back.Get());
    // Mode 1 is read from the old chunk, the back-to-front sort it lacks stays off, and a fresh
    // save writes the new chunk id again.
    EXPECT_EQ(sprite->GetRenderMode(), 1u);
    EXPECT_FALSE(sprite->IsSortBackToFront());
    EXPECT_NE(FindIndexedU32(Save(sprite), 0x09010001u), std::string::npos);
}

TEST_F(CPlugVisualFileTest, MalformedVisuals)
{
    CMwNodRef<CPlugVisualIndexedTriangles> quad = NewIndexed<CPlugVisualIndexedTriangles>(
        {IndexedVertex(0, 0, 0), IndexedVertex(1, 0, 0), IndexedVertex(1, 1, 0), IndexedVertex(0, 1, 0)},
        {0, 1, 2, 0, 2, 3});
    quad->GetSubVisuals().SetCount(2);
    quad->GetSubVisuals()[0] = {0, 0, 3};
    quad->GetSubVisuals()[1] = {2, 3, 3};
    const std::string good = Save(quad.Get());
    // Each offset lands just past the first match of a chunk id's four bytes, and the edits below
    // are made relative to it.
    const size_t header = FindIndexedU32(good, 0x09006003u) + 4;
    const size_t vertices = FindIndexedU32(good, 0x0902C001u) + 4;
    const size_t indices = FindIndexedU32(good, 0x0906A000u) + 4;
    const size_t subs = FindIndexedU32(good, 0x09006005u) + 4;

    // Reads that must fail: skin code 5, a vertex count beyond the bytes.
    for (const auto& [at, value] : {std::pair<size_t, u32>{header + 12, 5}, {header + 16, 0x10000000u}})
    {
        std::string bad = good;
        PutU32At(bad, at, value);
        EXPECT_FALSE(Load(bad)) << at;
    }

    // A tangent count other than the vertex count: read and dropped.
    {
        std::string bad = good;
        // Twelve zero bytes are inserted after the new count of 1, so the stream goes on reading
        // past it.
        PutU32At(bad, vertices + 160, 1);
        bad.insert(vertices + 164, std::string(12, '\0'));
        CMwNodRef<CMwNod> back = Load(bad);
        ASSERT_TRUE(back);
        EXPECT_FALSE(static_cast<CPlugVisual3D*>(back.Get())->HasTangents());
    }

    // An index beyond the vertices removes its triangle; a sub-visual beyond
    // the indices is dropped; each with a warning.
    {
        std::string bad = good;
        // Index slots follow four bytes past the id, two bytes each. Slot 4, the 2 in triangle
        // (0,2,3), becomes 9, which is past the four vertices, so that triangle goes and (0,1,2)
        // stays.
        bad[indices + 4 + 2 * 4] = 9;
        // Sets a value of the second sub-visual, {2, 3, 3}, to 40 against six indices, so that
        // sub-visual is dropped and one remains. The two edits give the two warnings.
        PutU32At(bad, subs + 4 + 12 + 8, 40);
        ClearLog();
        CMwNodRef<CMwNod> back = Load(bad);
        ASSERT_TRUE(back);
        auto* visual = static_cast<CPlugVisualIndexedTriangles*>(back.Get());
        EXPECT_EQ(Indices(*visual), (std::vector<u16>{0, 1, 2}));
        EXPECT_EQ(visual->GetSubVisuals().GetCount(), 1u);
        EXPECT_EQ(CountInLog("Warning : "), 2u) << LogText();
    }

    // A strip is cut before its first bad entry.
    {
        CMwNodRef<CPlugVisualIndexedStrip> strip = NewIndexed<CPlugVisualIndexedStrip>(
            {IndexedVertex(0, 0, 0), IndexedVertex(1, 0, 0), IndexedVertex(1, 1, 0), IndexedVertex(0, 1, 0)},
            {0, 1, 2, 3, 0});
        std::string bad = Save(strip.Get());
        const size_t at = FindIndexedU32(bad, 0x0906A000u) + 4;
        // Slot 3, which held vertex 3, becomes 7, past the four vertices. The strip keeps only the
        // three indices before it.
        bad[at + 4 + 2 * 3] = 7;
        CMwNodRef<CMwNod> back = Load(bad);
        ASSERT_TRUE(back);
        EXPECT_EQ(Indices(*static_cast<CPlugVisualIndexed*>(back.Get())), (std::vector<u16>{0, 1, 2}));
    }
}

TEST_F(CPlugVisualFileTest, BlendShapesRoundTripZeroWeights)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual =
        NewIndexed<CPlugVisualIndexedTriangles>({IndexedVertex(0, 0, 0), IndexedVertex(1, 0, 0)}, {});
    CPlugBlendShapes* shapes = new CPlugBlendShapes;
    // The rest pose gets one entry per vertex, and the single target moves vertex 1.
    ASSERT_TRUE(visual->SetBlendShapes(shapes));
    shapes->GetRest().SetCount(2);
    shapes->GetRest()[0] = {{0, 0, 0}, {0, 0, 1}, 0};
    shapes->GetRest()[1] = {{1, 0, 0}, {0, 0, 1}, 0};
    shapes->GetTargets().SetCount(1);
    shapes->GetTargets()[0].m_Deltas.SetCount(1);
    shapes->GetTargets()[0].m_Deltas[0] = {1, {0, 1, 0}, {1, 0, 0}};
    shapes->GetBlendVals().SetCount(1);
    shapes->GetBlendVals()[0] = 0.7f;
    CMwNodRef<CPlugVisualIndexedTriangles> back = RoundTrip(visual.Get());
    ASSERT_TRUE(back && back->GetBlendShapes());
    CPlugBlendShapes* read = back->GetBlendShapes();
    EXPECT_EQ(read->GetVisual(), back.Get());
    ASSERT_EQ(read->GetBlendVals().GetCount(), 1u);
    // The weight 0.7 comes back as 0, while the target's delta on vertex 1 and the link to the
    // loaded visual are kept.
    EXPECT_EQ(read->GetBlendVals()[0], 0);
    ASSERT_EQ(read->GetTargets().GetCount(), 1u);
    EXPECT_EQ(read->GetTargets()[0].m_Deltas[0].m_Vertex, 1u);
    EXPECT_EQ(read->GetTargets()[0].m_Deltas[0].m_Position.y, 1);
}

TEST(PlugVisualIndexed, MadeByTheResourceEngine)
{
    CPlugEngine engine;
    for (u32 id : {0x09010000u, 0x0901E000u, 0x0902A000u, 0x0903E000u})
    {
        // Each of these ids makes a node that reports the same class id.
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, nullptr);
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
    }
    // The engine returns null for the CPlugVisualIndexed class id itself.
    EXPECT_EQ(engine.CreateNodByClassId(CPlugVisualIndexed::ClassId, nullptr), nullptr);
}
