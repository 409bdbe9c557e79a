// Indexed lines: building, widths in the box, the ray test, transforms and
// what a file brings.
#include "PlugFuzzSeed.h"
#include "PlugShaderTestUtil.h"

#include "PlugTestColors.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/visual/PlugVisualIndexedLines.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Copies the stored index buffer into a vector so that expectations can compare and print it
// whole.
std::vector<u16> Indices(CPlugVisualIndexedLines& lines)
{
    return {lines.GetIndices().begin(), lines.GetIndices().end()};
}

// A polyline through the points with the given half widths.
CMwNodRef<CPlugVisualIndexedLines> Polyline(const std::vector<GmVec3>& points, const std::vector<f32>& widths)
{
    // Needs at least two points and one width per point. The first two points go to AddLine with
    // the colours Red and Blue, and each later point is appended by ContinueLine in Red, so n
    // points make n - 1 joined segments.
    CMwNodRef<CPlugVisualIndexedLines> lines = new CPlugVisualIndexedLines;
    lines->AddLine(points[0], points[1], Red, Blue, widths[0], widths[1], 0, 0);
    for (size_t i = 2; i < points.size(); ++i)
        lines->ContinueLine(points[i], Red, widths[i], 0);
    return lines;
}

using CPlugVisualIndexedLinesFileTest = CShaderArchiveTest;
} // namespace

TEST(PlugVisualIndexedLines, Building)
{
    CMwNodRef<CPlugVisualIndexedLines> lines = new CPlugVisualIndexedLines;
    EXPECT_EQ(lines->GetKind(), EPlugVisualKind_IndexedLines);
    EXPECT_EQ(lines->GetMode(), 0u);
    // The half widths 0.5 and 0.25 and the extra values 7 and 8 are kept per vertex in the
    // normal's x and y, as the checks of v[0] and v[1] below show.
    lines->AddLine({0, 0, 0}, {1, 0, 0}, Red, Blue, 0.5f, 0.25f, 7, 8);
    lines->AddLine({0, 1, 0}, {1, 1, 0}, Red, Blue, 0, 0, 0, 0);
    // ContinueLine joins the last vertex, 3, to a new vertex 4. AddPoint then joins the named
    // vertex 0 to a new vertex 5, giving the pairs 0-1, 2-3, 3-4 and 0-5.
    lines->ContinueLine({2, 2, 0}, Blue, 3, 4);
    lines->AddPoint(0, {5, 5, 5}, Red, 1, 2);
    EXPECT_EQ(Indices(*lines), (std::vector<u16>{0, 1, 2, 3, 3, 4, 0, 5}));
    ASSERT_EQ(lines->GetVertexCount(), 6u);
    const CPlugVertex* v = lines->GetVertices();
    EXPECT_EQ(v[0].m_Normal, (GmVec3{0.5f, 7, 0}));
    EXPECT_EQ(v[1].m_Normal, (GmVec3{0.25f, 8, 0}));
    // The end vertex of AddLine takes the second colour, Blue.
    EXPECT_EQ(v[1].m_Color[2], 1);
    EXPECT_EQ(v[4].m_Normal, (GmVec3{3, 4, 0}));

    // No triangles, no copy, nothing to inverse.
    u16 marker = 0;
    // out points at a marker so the check below can see that GetIndexCount leaves the pointer as
    // it was when there are no triangles.
    u16* out = &marker;
    EXPECT_EQ(lines->GetIndexCount(&out), 0u);
    EXPECT_EQ(out, &marker);
    EXPECT_EQ(lines->GetTexCoordEntryCount(), 0u);
    EXPECT_EQ(lines->CreateCopy(), nullptr);

    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    shader->SetUseAmbientDiffuse(true, true);
    // Lines clear the diffuse flag even though ambient and diffuse were both asked for.
    lines->AdaptShader(shader.Get());
    EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuse));

    // The mode marks a change only when it changes.
    lines->ClearChangedFlags(CPlugVisual::Flags_Changed);
    // Going from 0 to 1 raises both the geometry and the indexation flag.
    lines->SetMode(1);
    EXPECT_TRUE(lines->HasFlag(CPlugVisual::Flag_GeometryChanged));
    EXPECT_TRUE(lines->HasFlag(CPlugVisual::Flag_IndexationChanged));
    lines->ClearChangedFlags(CPlugVisual::Flags_Changed);
    lines->SetMode(1);
    EXPECT_EQ(lines->GetFlags() & CPlugVisual::Flags_Changed, 0u);
}

TEST(PlugVisualIndexedLines, BoxWithWidths)
{
    CMwNodRef<CPlugVisualIndexedLines> lines = Polyline({{0, 0, 0}, {10, 0, 0}}, {1, 2});
    lines->UpdateBBox();
    EXPECT_EQ(lines->GetBBox().GetMin(), (GmVec3{0, 0, 0}));
    EXPECT_EQ(lines->GetBBox().GetMax(), (GmVec3{10, 0, 0}));
    // In mode 1 each vertex widens the box by its half width on every axis. Vertex 0 spans -1..1
    // and vertex 1 at x 10 spans 8..12 with y and z in -2..2, so the union runs from (-1, -2, -2)
    // to (12, 2, 2).
    lines->SetMode(1);
    lines->UpdateBBox();
    EXPECT_EQ(lines->GetBBox().GetMin(), (GmVec3{-1, -2, -2}));
    EXPECT_EQ(lines->GetBBox().GetMax(), (GmVec3{12, 2, 2}));

    // Without vertices the box stays.
    CMwNodRef<CPlugVisualIndexedLines> empty = new CPlugVisualIndexedLines;
    // The box is given as centre (1, 2, 3) and half size (4, 5, 6). With no vertices, UpdateBBox
    // leaves it as it was.
    empty->SetBBox({{1, 2, 3}, {4, 5, 6}});
    empty->UpdateBBox();
    EXPECT_EQ(empty->GetBBox().m_Center, (GmVec3{1, 2, 3}));
}

TEST(PlugVisualIndexedLines, RayTakesFirstSegment)
{
    // Segments 0-1 and 1-2 of a polyline, each 4 long: a thin ray passes
    // within (4 + w + w) / 4 of the midpoint.
    CMwNodRef<CPlugVisualIndexedLines> lines = Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, {0, 0, 0});
    // Each case casts a ray along +z from m_Origin. m_Corner names the first vertex of the segment
    // that is hit.
    struct SCase
    {
        GmVec3 m_Origin;
        bool m_Hit;
        f32 m_Distance;
        u16 m_Corner;
    };
    // For the second case the segment (4, 0, 0)-(4, 4, 0) has its midpoint at (4, 2, 0) and a
    // reach of (4 + 0 + 0) / 4 = 1. A ray at x 4.9 passes 0.9 away and hits 3 units on from z -3,
    // while one at x 5.1 passes 1.1 away and misses.
    const SCase cases[] = {
        {{4, 2, -10}, true, 10, 1},   // through the second segment's midpoint
        {{4.9f, 2, -3}, true, 3, 1},  // within the radius 1
        {{5.1f, 2, -3}, false, 0, 0}, // just beyond it
        {{2, 0, -5}, true, 5, 0},     // the first segment
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_Origin.x << "," << c.m_Origin.y);
        f32 distance = -1;
        GmVec3 normal{};
        // Distance, normal and hit start with values that no answer gives, so each check shows
        // that its field was written.
        SPlugRayHit hit{{9, 9, 9}, 5, 5};
        ASSERT_EQ(lines->RayIntersect(c.m_Origin, {0, 0, 1}, true, distance, &normal, &hit), c.m_Hit);
        if (!c.m_Hit)
            continue;
        EXPECT_FLOAT_EQ(distance, c.m_Distance);
        EXPECT_EQ(hit.m_Corner[0], c.m_Corner);
        EXPECT_EQ(hit.m_Corner[2], c.m_Corner);
        // m_U is written as 0, and the normal points back along the ray.
        EXPECT_EQ(hit.m_U, 0);
        EXPECT_EQ(normal, (GmVec3{0, 0, -1}));
    }
    // The first segment that qualifies answers, not the nearest.
    CMwNodRef<CPlugVisualIndexedLines> folded = Polyline({{0, 0, 10}, {4, 0, 10}, {0, 0, 0}}, {0, 0, 0});
    f32 first = 0;
    ASSERT_TRUE(folded->RayIntersect({2, 0, -5}, {0, 0, 1}, true, first, nullptr, nullptr));
    EXPECT_FLOAT_EQ(first, 15);

    // Widths widen the reach.
    CMwNodRef<CPlugVisualIndexedLines> wide = Polyline({{0, 0, 0}, {4, 0, 0}}, {2, 2});
    f32 distance = 0;
    EXPECT_TRUE(wide->RayIntersect({2, 1.9f, -1}, {0, 0, 1}, false, distance, nullptr, nullptr));
    EXPECT_FALSE(Polyline({{0, 0, 0}, {4, 0, 0}}, {0, 0})
                     ->RayIntersect({2, 1.9f, -1}, {0, 0, 1}, false, distance, nullptr, nullptr));
}

TEST(PlugVisualIndexedLines, Transform)
{
    struct SCase
    {
        f32 m_Angle;
        f32 m_Scale;
        GmVec3 m_Translation;
        GmVec3 m_Second;
        f32 m_Width;
    };
    // The expected width is vertex 1's half width 2 times the first element of the rotation: 2 · 2
    // = 4 when scaled, 2 · 1 = 2 when only moved, and 2 · cos(π/2), near 0, after the quarter
    // turn.
    const SCase cases[] = {
        {0, 2, {0, 0, 0}, {20, 0, 0}, 4},
        {0, 1, {1, 2, 3}, {11, 2, 3}, 2},
        // A quarter turn about z: the first element of the rotation is 0.
        {1.5707964f, 1, {0, 0, 0}, {0, 10, 0}, 0},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugVisualIndexedLines> lines = Polyline({{0, 0, 0}, {10, 0, 0}}, {1, 2});
        GmIso4 m;
        m.SetIdentity();
        m.RotateZ(c.m_Angle);
        m.m_Rot.Scale(c.m_Scale);
        m.SetTranslation(c.m_Translation);
        // Clearing the flags first lets the last check see the geometry change that Transform
        // itself raises.
        lines->ClearChangedFlags(CPlugVisual::Flags_Changed);
        lines->Transform(m);
        const CPlugVertex* v = lines->GetVertices();
        EXPECT_NEAR((v[1].m_Position - c.m_Second).GetLength(), 0, 1e-5f) << c.m_Angle;
        EXPECT_NEAR(v[1].m_Normal.x, c.m_Width, 1e-5f);
        EXPECT_EQ(v[1].m_Normal.y, 0);
        EXPECT_TRUE(lines->HasFlag(CPlugVisual::Flag_GeometryChanged));
    }
}

TEST(PlugVisualIndexedLines, BoxOutlines)
{
    CMwNodRef<CPlugVisualIndexedLines> lines = Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 0, 0});
    // The polyline's three vertices give way to the box's eight corners and twelve edges. With
    // centre (1, 2, 3) and half size 1, corner k takes the high x for bit 0, the high y for bit 1
    // and the high z for bit 2: corner 0 is (0, 1, 2), corner 2 is (0, 3, 2) and corner 5 is (2,
    // 1, 4).
    lines->BuildBoxOutline({{1, 2, 3}, {1, 1, 1}}, Blue);
    ASSERT_EQ(lines->GetVertexCount(), 8u);
    // Corner pairs: the four edges of the low-z face, the four of the high-z face, then the four
    // that join them.
    const std::vector<u16> edges = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    EXPECT_EQ(Indices(*lines), edges);
    const CPlugVertex* v = lines->GetVertices();
    EXPECT_EQ(v[0].m_Position, (GmVec3{0, 1, 2}));
    EXPECT_EQ(v[5].m_Position, (GmVec3{2, 1, 4}));
    EXPECT_EQ(v[2].m_Position, (GmVec3{0, 3, 2}));
    EXPECT_EQ(v[7].m_Normal, (GmVec3{1, 0, 0}));
    EXPECT_EQ(v[7].m_Color[2], 1);
    // Every edge joins corners that differ on one axis.
    for (size_t e = 0; e < edges.size(); e += 2)
    {
        const GmVec3 d = v[edges[e]].m_Position - v[edges[e + 1]].m_Position;
        EXPECT_FLOAT_EQ(d.GetLength(), 2) << e;
    }

    GmIso4 m;
    m.SetIdentity();
    m.SetTranslation(10, 0, 0);
    // The oriented form keeps the same edge list. In the two corners checked, x rises with bit 0
    // while y and z fall: with half size (1, 2, 3) about (10, 0, 0), corner 0 is (9, 2, 3) and
    // corner 7 is (11, -2, -3).
    lines->BuildOrientedBoxOutline(m, {1, 2, 3});
    EXPECT_EQ(Indices(*lines), edges);
    v = lines->GetVertices();
    EXPECT_EQ(v[0].m_Position, (GmVec3{9, 2, 3}));
    EXPECT_EQ(v[7].m_Position, (GmVec3{11, -2, -3}));
    EXPECT_EQ(v[7].m_Color[2], 1); // colours not written
}

TEST_F(CPlugVisualIndexedLinesFileTest, FileForms)
{
    // Mode and segments come back.
    CMwNodRef<CPlugVisualIndexedLines> lines =
        Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0.5f, 0.5f, 0.5f});
    lines->SetMode(1);
    // RoundTrip saves and reloads the visual, and mode 1 with the segments 0-1 and 1-2 must come
    // back.
    CMwNodRef<CPlugVisualIndexedLines> back = RoundTrip(lines.Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetMode(), 1u);
    EXPECT_EQ(Indices(*back), (std::vector<u16>{0, 1, 1, 2}));

    // Vertices without segments: the first two are joined; one vertex alone
    // gets nothing.
    for (u32 count : {5u, 1u})
    {
        CMwNodRef<CPlugVisualIndexedLines> bare = new CPlugVisualIndexedLines;
        CPlugVertex* vertices = new CPlugVertex[count]();
        bare->SetGeometry(count, vertices, 0, nullptr);
        const std::string bytes = Save(bare.Get());
        if (count == 5)
        {
            CClassicBufferMemory stream;
            stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
            // The five-vertex bytes are also passed to WriteKnvReadSeed under the given name.
            WriteKnvReadSeed("indexed_lines_without_indices", stream);
        }
        CMwNodRef<CMwNod> loaded = Load(bytes);
        ASSERT_TRUE(loaded && loaded->IsKindOf(CPlugVisualIndexedLines::ClassId));
        CPlugVisualIndexedLines& read = *static_cast<CPlugVisualIndexedLines*>(loaded.Get());
        const std::vector<u16> expected = count == 5 ? std::vector<u16>{0, 1} : std::vector<u16>{};
        EXPECT_EQ(Indices(read), expected) << count;
    }

    // A segment naming a vertex that is not there is removed.
    CMwNodRef<CPlugVisualIndexedLines> broken = new CPlugVisualIndexedLines;
    // Three vertices with the pairs 0-1, 1-7 and 2-0. After the round trip the pair that names
    // vertex 7 is gone and 0, 1, 2, 0 remain.
    broken->SetGeometry(3, new CPlugVertex[3](), 6, new u16[6]{0, 1, 1, 7, 2, 0});
    CMwNodRef<CPlugVisualIndexedLines> mended = RoundTrip(broken.Get());
    ASSERT_TRUE(mended);
    EXPECT_EQ(Indices(*mended), (std::vector<u16>{0, 1, 2, 0}));
}
