// Primitive visuals: kinds and copies, generated triangle indices, the
// texture-space searches, the builders and the faces they orient.
#include "PlugTestColors.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmRect.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/visual/PlugVisualBoxQuads.h"
#include "plug/visual/PlugVisualLines.h"
#include "plug/visual/PlugVisualStrip.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "plug/visual/PlugVisualVertexs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// A vertex at the given point with normal +z and colour (1, 1, 1, 1).
CPlugVertex PrimitiveVertex(f32 x, f32 y, f32 z)
{
    return {{x, y, z}, {0, 0, 1}, {1, 1, 1, 1}};
}

// Gives the visual n vertices at (i, 2i, 3i) with normal (0, 0, 1) and one
// texture set of the given points.
template <class T>
CMwNodRef<T> NewVisual(u32 n, const std::vector<GmVec2>& uv = {})
{
    // Vertex i sits at (i, 2i, 3i) with colour (i/10, 0, 1, 1). uv must be no longer than n, and
    // its points are copied into a new set of n entries.
    CMwNodRef<T> visual = new T;
    CPlugVertex* vertices = new CPlugVertex[n];
    for (u32 i = 0; i < n; ++i)
    {
        const f32 f = static_cast<f32>(i);
        vertices[i] = {{f, 2 * f, 3 * f}, {0, 0, 1}, {f / 10, 0, 1, 1}};
    }
    visual->SetVertexArray(n, vertices);
    if (!uv.empty())
    {
        GmVec2* set = new GmVec2[n];
        std::copy(uv.begin(), uv.end(), set);
        visual->AddTexCoordSet(set);
    }
    return visual;
}

// The pointer starts non-null so the check can see GetIndexCount clear it. These visuals make
// their indices on request rather than store them, and CopyIndices fills the buffer.
std::vector<u16> GeneratedIndices(CPlugVisual& visual)
{
    u16* stored = reinterpret_cast<u16*>(1);
    std::vector<u16> indices(visual.GetIndexCount(&stored));
    EXPECT_EQ(stored, nullptr);
    visual.CopyIndices(indices.data());
    return indices;
}

bool SameVertices(const CPlugVertex* a, const CPlugVertex* b, u32 n)
{
    // Compares the vertex arrays byte for byte, so equal means every field, not just the
    // positions.
    return std::memcmp(a, b, n * sizeof(CPlugVertex)) == 0;
}

// Every quad's first triangle faces away from `inside` and carries the
// normal of that triangle at its four corners.
void ExpectQuadsFaceOut(CPlugVisualQuads& quads, const GmVec3& inside)
{
    const CPlugVertex* v = quads.GetVertices();
    // Steps four vertices at a time and skips a final group of fewer than four. The face normal
    // comes from corners 0, 1 and 2.
    for (u32 o = 0; o + 3 < quads.GetVertexCount(); o += 4)
    {
        SCOPED_TRACE(o);
        GmVec3 n = (v[o + 1].m_Position - v[o].m_Position).Cross(v[o + 2].m_Position - v[o].m_Position);
        n.Normalize();
        EXPECT_GT(n.Dot(v[o].m_Position - inside), 0);
        for (u32 k = 0; k < 4; ++k)
            EXPECT_NEAR((v[o + k].m_Normal - n).GetLength(), 0, 1e-5f);
    }
}
} // namespace

TEST(PlugVisualPrimitive, KindsAndCopies)
{
    struct SCase
    {
        CMwNodRef<CPlugVisual3D> m_Visual;
        u32 m_Kind;
        u32 m_CopyClass; // 0: no copy
    };
    // Box quads report the quads kind and copy as plain quads, while strips and lines give no
    // copy.
    const SCase cases[] = {
        {NewVisual<CPlugVisualTriangles>(3).Get(), EPlugVisualKind_Triangles, CPlugVisualTriangles::ClassId},
        {NewVisual<CPlugVisualQuads>(4).Get(), EPlugVisualKind_Quads, CPlugVisualQuads::ClassId},
        {NewVisual<CPlugVisualBoxQuads>(4).Get(), EPlugVisualKind_Quads, CPlugVisualQuads::ClassId},
        {NewVisual<CPlugVisualStrip>(4).Get(), EPlugVisualKind_Strip, 0},
        {NewVisual<CPlugVisualLines>(4).Get(), EPlugVisualKind_Lines, 0},
        {NewVisual<CPlugVisualVertexs>(4).Get(), EPlugVisualKind_Vertexs, CPlugVisualVertexs::ClassId},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Visual->GetClassInfo()->GetName());
        EXPECT_EQ(c.m_Visual->GetKind(), c.m_Kind);
        EXPECT_TRUE(c.m_Visual->IsKindOf(CPlugVisual3D::ClassId));
        EXPECT_TRUE(c.m_Visual->IsKindOf(CPlugVisual::ClassId));
        CMwNodRef<CPlugVisual> copy(c.m_Visual->CreateCopy());
        if (!c.m_CopyClass)
        {
            EXPECT_EQ(copy.Get(), nullptr);
            continue;
        }
        ASSERT_NE(copy.Get(), nullptr);
        EXPECT_EQ(copy->GetClassId(), c.m_CopyClass);
        EXPECT_EQ(copy->GetVertexCount(), c.m_Visual->GetVertexCount());
        EXPECT_TRUE(SameVertices(static_cast<CPlugVisual3D*>(copy.Get())->GetVertices(),
                                 c.m_Visual->GetVertices(), c.m_Visual->GetVertexCount()));
    }
    // Box quads are quads, but plain quads are not box quads.
    EXPECT_TRUE(CMwNodRef<CPlugVisualBoxQuads>(new CPlugVisualBoxQuads)->IsKindOf(CPlugVisualQuads::ClassId));
    EXPECT_FALSE(CMwNodRef<CPlugVisualQuads>(new CPlugVisualQuads)->IsKindOf(CPlugVisualBoxQuads::ClassId));
}

TEST(PlugVisualPrimitive, GeneratedIndices)
{
    struct SCase
    {
        CMwNodRef<CPlugVisual> m_Visual;
        std::vector<u16> m_Indices;
    };
    CMwNodRef<CPlugVisualStrip> cylinder = new CPlugVisualStrip;
    // A four-segment cylinder has two rows of five vertices, the last in each row repeating the
    // first, so 10 vertices in all.
    cylinder->SetCylinder(4, 1, {0, 0, 0}, {0, 0, 2}, Red, Blue);
    // The quad a, b, c, d makes (a,b,c) and (b,d,c). With 10 vertices the last two are ignored,
    // and with 3 there is no whole quad.
    const SCase cases[] = {
        {NewVisual<CPlugVisualTriangles>(6).Get(), {0, 1, 2, 3, 4, 5}},
        {NewVisual<CPlugVisualQuads>(8).Get(), {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}},
        // A partial quad read from a file makes no triangles.
        {NewVisual<CPlugVisualQuads>(10).Get(), {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}},
        {NewVisual<CPlugVisualQuads>(3).Get(), {}},
        // A strip whose rows were never set (new or read from a file).
        {NewVisual<CPlugVisualStrip>(6).Get(), {}},
        {new CPlugVisualStrip, {}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(GeneratedIndices(*c.m_Visual), c.m_Indices) << c.m_Visual->GetClassInfo()->GetName();

    EXPECT_EQ(cylinder->GetVertexCount(), 10u);
    const std::vector<u16> band = GeneratedIndices(*cylinder);
    // Four segments times two triangles times three indices gives 24. Segment i joins vertices i
    // and i+1 of the first row with i+5 and i+6 of the second: i = 0 gives (0,5,1),(1,5,6) and i =
    // 3 gives (3,8,4),(4,8,9).
    ASSERT_EQ(band.size(), 24u);
    EXPECT_EQ(std::vector<u16>(band.begin(), band.begin() + 6), (std::vector<u16>{0, 5, 1, 1, 5, 6}));
    EXPECT_EQ(std::vector<u16>(band.end() - 6, band.end()), (std::vector<u16>{3, 8, 4, 4, 8, 9}));

    // Lines and points make no triangles and leave the out pointer alone.
    for (CMwNodRef<CPlugVisual> visual : {CMwNodRef<CPlugVisual>(NewVisual<CPlugVisualLines>(4).Get()),
                                          CMwNodRef<CPlugVisual>(NewVisual<CPlugVisualVertexs>(4).Get())})
    {
        // A marker shows that GetIndexCount leaves the pointer alone for lines and points.
        u16 marker = 7;
        u16* out = &marker;
        EXPECT_EQ(visual->GetIndexCount(&out), 0u);
        EXPECT_EQ(out, &marker);
    }
    EXPECT_EQ(NewVisual<CPlugVisualLines>(4)->GetTexCoordEntryCount(), 0u);
}

TEST(PlugVisualPrimitive, StripRowsAsBlocks)
{
    // Row A at vertices 4..6, row B at 0..2; vertex 3 is not part of the strip.
    CMwNodRef<CPlugVisualStrip> strip = NewVisual<CPlugVisualStrip>(7);
    strip->GetVertices()[3].m_Position.Set(100, 100, 100);
    strip->GetVertices()[6].m_Position.Set(-50, 0, 0);
    // Rows of three vertices, the first at vertex 4 and the second at 0, so six vertices count and
    // vertex 3 is left out.
    strip->SetRows(3, 4, 0);
    EXPECT_EQ(strip->GetVertexCount(), 6u);
    EXPECT_EQ(strip->GetTexCoordEntryCount(), 6u);
    std::vector<CPlugVertex> copied(6);
    // CopyVertices writes the first row, then the second. copied[0] is vertex 4, at x 4, and
    // copied[3] is vertex 0.
    EXPECT_EQ(strip->CopyVertices(copied.data()), 6u);
    EXPECT_EQ(copied[0].m_Position.x, 4);
    EXPECT_EQ(copied[3].m_Position.x, 0);

    std::vector<u32> blocks;
    // Begin gives a cursor. Each Next hands out one row's pointer and length and moves the cursor,
    // which becomes -1 after the last row.
    for (s32 cursor = strip->Vertex3DBlocksBegin(); cursor != -1;)
    {
        u32 count = 0;
        CPlugVertex* data = nullptr;
        strip->Vertex3DBlocksNext(cursor, count, data);
        blocks.push_back(static_cast<u32>(data - strip->GetVertices()));
        EXPECT_EQ(count, 3u);
    }
    EXPECT_EQ(blocks, (std::vector<u32>{4, 0}));

    // The box spans both rows' last vertices and skips vertex 3.
    strip->UpdateBBox();
    EXPECT_EQ(strip->GetBBox().GetMin().x, -50);
    EXPECT_EQ(strip->GetBBox().GetMax().x, 5);

    // Rows reaching past the array describe nothing.
    strip->SetRows(5, 4, 0);
    EXPECT_EQ(strip->GetVertexCount(), 0u);
    EXPECT_EQ(strip->Vertex3DBlocksBegin(), -1);
}

TEST(PlugVisualPrimitive, InverseByClass)
{
    const std::vector<GmVec2> uv = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {9, 9}};
    CMwNodRef<CPlugVisualTriangles> triangles = NewVisual<CPlugVisualTriangles>(7, uv);
    const std::vector<CPlugVertex> before(triangles->GetVertices(), triangles->GetVertices() + 7);
    triangles->ClearChangedFlags(CPlugVisual::Flags_Changed);
    // Inverse swaps the first two vertices of each whole triangle together with their texture
    // points and negates the normals. Vertex 6 is left over and keeps its normal.
    triangles->Inverse();
    EXPECT_TRUE(triangles->HasFlag(CPlugVisual::Flag_GeometryChanged));
    const CPlugVertex* v = triangles->GetVertices();
    EXPECT_EQ(v[0].m_Position.x, 1);
    EXPECT_EQ(v[1].m_Position.x, 0);
    EXPECT_EQ(v[2].m_Normal.z, -1);
    EXPECT_EQ(v[6].m_Normal.z, 1); // not part of a complete triangle
    // Entry 0 of the set becomes the old entry 1, (1, 0), and entry 3 becomes the old entry 4, (2,
    // 1).
    EXPECT_EQ(triangles->GetTexCoordSet(0)[0], (GmVec2{1, 0}));
    EXPECT_EQ(triangles->GetTexCoordSet(0)[3], (GmVec2{2, 1}));
    // A second Inverse restores both the vertices and the texture points byte for byte.
    triangles->Inverse();
    EXPECT_TRUE(SameVertices(triangles->GetVertices(), before.data(), 7));
    EXPECT_TRUE(std::equal(uv.begin(), uv.end(), triangles->GetTexCoordSet(0)));

    CMwNodRef<CPlugVisualVertexs> points = NewVisual<CPlugVisualVertexs>(2);
    // For points, Inverse only negates the normals.
    points->Inverse();
    EXPECT_EQ(points->GetVertices()[1].m_Normal.z, -1);

    CMwNodRef<CPlugVisualQuads> quads = NewVisual<CPlugVisualQuads>(4);
    CMwNodRef<CPlugVisualStrip> strip = new CPlugVisualStrip;
    strip->SetCylinder(3, 1, {0, 0, 0}, {1, 0, 0}, Red, Blue);
    for (CPlugVisual3D* visual :
         {static_cast<CPlugVisual3D*>(quads.Get()), static_cast<CPlugVisual3D*>(strip.Get())})
    {
        const u32 n = visual->GetVertexCount();
        const std::vector<CPlugVertex> kept(visual->GetVertices(), visual->GetVertices() + n);
        // Inverse leaves quads and cylinder strips untouched, and the strip is also left unchanged
        // by Transform and TransformRigid.
        visual->Inverse();
        GmIso4 turn;
        turn.SetIdentity();
        turn.RotateZ(1.0f);
        if (visual == strip.Get())
        {
            visual->Transform(turn);
            visual->TransformRigid(turn);
        }
        EXPECT_TRUE(SameVertices(visual->GetVertices(), kept.data(), n));
    }
}

TEST(PlugVisualPrimitive, TexTriangleAt)
{
    // Two triangles sharing the edge (1, 0)-(0, 1), then one far away.
    CMwNodRef<CPlugVisualTriangles> visual = NewVisual<CPlugVisualTriangles>(
        9, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}, {5, 5}, {6, 5}, {5, 6}});
    struct SCase
    {
        GmVec2 m_Point;
        u32 m_Start;
        bool m_Found;
        u32 m_Triangle;
    };
    // The search starts at the given triangle and wraps from the last one to triangle 0. The point
    // (0.5, 0.5) on the shared edge belongs to whichever of triangles 0 and 3 is tried first, and
    // from 6 the search wraps to 0.
    const SCase cases[] = {
        {{0.5f, 0.5f}, 0, true, 0},    // on the shared edge: the first reached
        {{0.5f, 0.5f}, 3, true, 3},    // ... from the second
        {{0.5f, 0.5f}, 6, true, 0},    // wrapping round from the last
        {{5.25f, 5.25f}, 0, true, 6},  //
        {{0.0f, 0.0f}, 3, true, 0},    // a corner, reached after wrapping
        {{2.0f, 2.0f}, 0, false, 0},   // outside every triangle
        {{0.25f, 0.25f}, 99, true, 0}, // a start past the end wraps at once
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_Point.x << "," << c.m_Point.y << " from " << c.m_Start);
        u32 start = c.m_Start;
        SPlugRayHit hit{};
        ASSERT_EQ(visual->FindTexTriangleAt(c.m_Point, 0, start, &hit), c.m_Found);
        // On a miss, start keeps its value. On a hit it holds the triangle's first vertex, as
        // m_Corner[0] does, with m_Corner[2] two further on.
        if (!c.m_Found)
        {
            EXPECT_EQ(start, c.m_Start);
            continue;
        }
        EXPECT_EQ(start, c.m_Triangle);
        EXPECT_EQ(hit.m_Corner[0], c.m_Triangle);
        EXPECT_EQ(hit.m_Corner[2], c.m_Triangle + 2);
    }

    u32 start = 0;
    SPlugRayHit hit{};
    // In triangle 0, with texture corners (0,0), (1,0) and (0,1), the point (0.25, 0.5) has weight
    // 0.25 on corner 1 and 0.5 on corner 2, which come back as m_U and m_V.
    ASSERT_TRUE(visual->FindTexTriangleAt({0.25f, 0.5f}, 0, start, &hit));
    EXPECT_FLOAT_EQ(hit.m_U, 0.25f);
    EXPECT_FLOAT_EQ(hit.m_V, 0.5f);

    // The vertex at a texture point mixes the corners by the same weights.
    CPlugVertex at{};
    start = 0;
    // Corner 0 takes the remaining 0.25 but sits at x 0 with red 0, so x is 0.25 · 1 + 0.5 · 2 =
    // 1.25 and red is 0.25 · 0.1 + 0.5 · 0.2 = 0.125.
    ASSERT_TRUE(visual->GetVertexAtTexCoord({0.25f, 0.5f}, at, 0, start));
    EXPECT_FLOAT_EQ(at.m_Position.x, 0.25f * 1 + 0.5f * 2);
    EXPECT_FLOAT_EQ(at.m_Color[0], 0.25f * 0.1f + 0.5f * 0.2f);
    EXPECT_FALSE(visual->GetVertexAtTexCoord({0.25f, 0.5f}, at, 1, start)); // no such set

    // A flat texture triangle is refused rather than divided by zero.
    CMwNodRef<CPlugVisualTriangles> flat = NewVisual<CPlugVisualTriangles>(3, {{0, 0}, {1, 1}, {2, 2}});
    start = 0;
    // The three texture points lie on one line, so the triangle has zero area.
    EXPECT_FALSE(flat->FindTexTriangleAt({1, 1}, 0, start, nullptr));
}

TEST(PlugVisualPrimitive, TexTriangleInRect)
{
    // Triangles 0 and 6 hold the rectangle's centre (1, 1); triangle 3 only
    // overlaps the rectangle.
    CMwNodRef<CPlugVisualTriangles> visual = NewVisual<CPlugVisualTriangles>(
        9, {{0, 0}, {4, 0}, {0, 4}, {1.2f, 1.2f}, {3, 1.2f}, {1.2f, 3}, {-1, -1}, {3, -1}, {-1, 3}});
    // A triangle that holds the rectangle's centre wins over one that only overlaps the rectangle.
    const GmRect rect{0.5f, 0.5f, 1.5f, 1.5f};
    struct SCase
    {
        u32 m_Start;
        u32 m_Found;
    };
    // From vertex 7 the search begins with the triangle 6, 7, 8; from 4 it
    // passes the overlapping triangle 3 and goes on to the next.
    for (const SCase& c : {SCase{0, 0}, SCase{7, 6}, SCase{4, 6}, SCase{8, 6}})
    {
        // start is rewritten to the first vertex of the triangle found, and corners receives its
        // three vertices, so corners[1] is one more than start.
        u32 start = c.m_Start;
        u16 corners[3] = {};
        EXPECT_TRUE(visual->FindTexTriangleInRect(rect, 0, start, corners));
        EXPECT_EQ(start, c.m_Found) << c.m_Start;
        EXPECT_EQ(corners[1], c.m_Found + 1);
    }
    // Only an overlap: the answer is the contact, the last one named.
    CMwNodRef<CPlugVisualTriangles> touching = NewVisual<CPlugVisualTriangles>(
        6, {{10, 10}, {11, 10}, {10, 11}, {1.2f, 1.2f}, {3, 1.2f}, {1.2f, 3}});
    u32 start = 0;
    // No triangle holds the centre, so the one that overlaps is taken.
    EXPECT_TRUE(touching->FindTexTriangleInRect(rect, 0, start, nullptr));
    EXPECT_EQ(start, 3u);
    start = 0;
    EXPECT_FALSE(touching->FindTexTriangleInRect(GmRect{20, 20, 21, 21}, 0, start, nullptr));
    // Two vertices make no whole triangle.
    EXPECT_FALSE(
        NewVisual<CPlugVisualTriangles>(2, {{0, 0}, {1, 1}})->FindTexTriangleInRect(rect, 0, start, nullptr));
}

TEST(PlugVisualPrimitive, QuadTexturesAndNeighbours)
{
    // Quad 1 holds the point in its second triangle (c1, c2, c3).
    CMwNodRef<CPlugVisualQuads> quads =
        NewVisual<CPlugVisualQuads>(8, {{5, 5}, {6, 5}, {5, 6}, {6, 6}, {0, 0}, {1, 0}, {0, 1}, {1, 1}});
    CPlugVertex at{};
    u32 start = 12345;
    // For quads, start is neither used nor changed, as the value 12345 shows.
    ASSERT_TRUE(quads->GetVertexAtTexCoord({0.75f, 0.75f}, at, 0, start));
    EXPECT_EQ(start, 12345u);
    // Triangle (5, 6, 7): (0.75, 0.75) has weights 0.25 on 6 and 0.5 on 7.
    EXPECT_FLOAT_EQ(at.m_Position.x, 0.25f * 5 + 0.25f * 6 + 0.5f * 7);
    EXPECT_FALSE(quads->GetVertexAtTexCoord({3, 3}, at, 0, start));
    u32 unused = 0;
    // The triangle search does not find this point on quads.
    EXPECT_FALSE(quads->FindTexTriangleAt({0.75f, 0.75f}, 0, unused, nullptr));

    GmVec2* uv = nullptr;
    // The call allocates the copy and the test takes ownership through unique_ptr. Entries 5 to 7
    // match the set.
    quads->GetTexCoordsCopy(uv, 3);
    const std::unique_ptr<GmVec2[]> owned(uv);
    EXPECT_EQ(uv[0], (GmVec2{0, 0}));
    EXPECT_EQ(uv[5], (GmVec2{1, 0}));
    EXPECT_EQ(uv[6], (GmVec2{0, 1}));
    EXPECT_EQ(uv[7], (GmVec2{1, 1}));

    // Neighbours follow the quad's outline 4-5-7-6 and not its diagonal 5-6, so vertex 5 has only
    // 4 and 7.
    const std::vector<u16> expected[4] = {{5, 6}, {4, 7}, {4, 7}, {5, 6}};
    CFastBuffer<u16> list;
    // list starts with a stray 99 and is reused, so each call replaces its content rather than
    // adding to it.
    list.Add(99);
    for (u16 v = 4; v < 8; ++v)
    {
        quads->GetVertexNeighbours(v, list);
        EXPECT_EQ(std::vector<u16>(list.begin(), list.end()), expected[v - 4]) << v;
    }
}

TEST(PlugVisualPrimitive, QuadBuilders)
{
    CMwNodRef<CPlugVisualQuads> quads = NewVisual<CPlugVisualQuads>(4);
    // The quad spans x 1 ± 2 and y 2 ± 3 at z 3. Corner 0 is (3, -1, 3), corner 3 is (-1, 5, 3),
    // and the quad faces -z, away from a point above it.
    quads->SetQuadXY(1, 2, 3, 4, 6, Red, 0);
    const CPlugVertex* v = quads->GetVertices();
    EXPECT_EQ(v[0].m_Position, (GmVec3{3, -1, 3}));
    EXPECT_EQ(v[3].m_Position, (GmVec3{-1, 5, 3}));
    EXPECT_EQ(v[2].m_Normal, (GmVec3{0, 0, -1}));
    EXPECT_EQ(v[1].m_Color[0], 1);
    ExpectQuadsFaceOut(*quads, {1, 2, 10});

    // An orthographic volume from (-1, -2, 3) to (1, 2, 5).
    GmFrustum ortho{};
    ortho.SetOrtho({{0, 0, 4}, {1, 2, 1}});
    quads->SetFrustumQuads(ortho, Red, Blue);
    // 24 vertices make six quads. The first four are the near face at z 3, facing -z, and the next
    // four the far face at z 5 in the second colour.
    ASSERT_EQ(quads->GetVertexCount(), 24u);
    v = quads->GetVertices();
    for (u32 k = 0; k < 4; ++k)
    {
        EXPECT_EQ(v[k].m_Position.z, 3);
        EXPECT_EQ(v[k].m_Normal, (GmVec3{0, 0, -1}));
        EXPECT_EQ(v[4 + k].m_Position.z, 5);
        EXPECT_EQ(v[4 + k].m_Color[2], 1);
    }
    ExpectQuadsFaceOut(*quads, {0, 0, 4});
    EXPECT_EQ(quads->GetBBox().GetMax(), (GmVec3{1, 2, 5}));

    GmFrustum view{};
    view.SetPerspective(-1, -0.5f, 1, 0.5f, 1, 10);
    quads->SetFrustumQuads(view, Red, Blue);
    ExpectQuadsFaceOut(*quads, {0, 0, 5});
    // The box joins the near depth 1 with the far face at 10, where the extents -1 and -0.5 have
    // grown tenfold to -10 and -5.
    EXPECT_EQ(quads->GetBBox().GetMin(), (GmVec3{-10, -5, 1}));

    // A degenerate quad keeps its normals.
    CMwNodRef<CPlugVisualQuads> flat = NewVisual<CPlugVisualQuads>(4);
    for (u32 k = 0; k < 4; ++k)
        flat->GetVertices()[k].m_Position.Set(1, 1, 1);
    // All four corners coincide, so the face normal has no length and the normals set by NewVisual
    // stay.
    flat->ComputeQuadNormals();
    EXPECT_EQ(flat->GetVertices()[0].m_Normal, (GmVec3{0, 0, 1}));
}

TEST(PlugVisualPrimitive, BoxQuads)
{
    CMwNodRef<CPlugVisualBoxQuads> box = new CPlugVisualBoxQuads;
    // From (-1, -2, -3) to (3, 2, 1) gives centre (1, 0, -1) and half size 2 on each axis, built
    // as six quads of four vertices.
    box->SetBox({-1, -2, -3}, {3, 2, 1});
    ASSERT_EQ(box->GetVertexCount(), 24u);
    ExpectQuadsFaceOut(*box, {1, 0, -1});
    EXPECT_EQ(box->GetBBox().m_Center, (GmVec3{1, 0, -1}));
    EXPECT_EQ(box->GetBBox().m_HalfSize, (GmVec3{2, 2, 2}));
    EXPECT_EQ(box->GetVertices()[5].m_Position, (GmVec3{3, 2, -3}));
    EXPECT_EQ(box->GetVertices()[23].m_Color[1], 1);

    box->SetVerticesColor(0, 1, 0, 1);
    // The box is rebuilt about the origin with half size 1, and the colours set just before are
    // kept.
    box->UpdateBoxHalfSize({1, 1, 1});
    ExpectQuadsFaceOut(*box, {0, 0, 0});
    EXPECT_EQ(box->GetVertices()[0].m_Position, (GmVec3{-1, -1, -1}));
    EXPECT_EQ(box->GetVertices()[0].m_Color[0], 0); // colours kept
    EXPECT_EQ(box->GetBBox().m_HalfSize, (GmVec3{1, 1, 1}));
}

TEST(PlugVisualPrimitive, Cylinder)
{
    struct SCase
    {
        GmVec3 m_A;
        GmVec3 m_B;
    };
    // Along x, along y (the frame then comes from the x axis), slanted.
    for (const SCase& c :
         {SCase{{0, 0, 0}, {4, 0, 0}}, SCase{{1, 0, 1}, {1, 5, 1}}, SCase{{0, 0, 0}, {1, 2, 3}}})
    {
        CMwNodRef<CPlugVisualStrip> strip = new CPlugVisualStrip;
        strip->SetCylinder(8, 0.5f, c.m_A, c.m_B, Red, Blue);
        // Eight segments make rows of nine vertices, the last repeating the first to close the
        // ring.
        ASSERT_EQ(strip->GetRowLength(), 9u);
        const CPlugVertex* v = strip->GetVertices();
        const GmVec3 axis = c.m_B - c.m_A;
        // First and last vertex of each row coincide; row A rings b in colour B.
        EXPECT_NEAR((v[0].m_Position - v[8].m_Position).GetLength(), 0, 1e-5f);
        // The first row rings b at radius 0.5 in the second colour, and the second row, from
        // vertex 9, rings a in the first.
        EXPECT_NEAR((v[0].m_Position - c.m_B).GetLength(), 0.5f, 1e-5f);
        EXPECT_NEAR((v[9].m_Position - c.m_A).GetLength(), 0.5f, 1e-5f);
        EXPECT_EQ(v[0].m_Color[2], 1);
        EXPECT_EQ(v[9].m_Color[0], 1);
        // The normals lie across the axis.
        EXPECT_NEAR(v[4].m_Normal.Dot(axis), 0, 1e-5f);
        // Every band triangle faces out of the tube.
        const std::vector<u16> indices = GeneratedIndices(*strip);
        // Room for two rows of nine vertices.
        std::vector<CPlugVertex> seen(18);
        strip->CopyVertices(seen.data());
        for (u32 t = 0; t < indices.size(); t += 3)
        {
            const GmVec3& p0 = seen[indices[t]].m_Position;
            const GmVec3 n =
                (seen[indices[t + 1]].m_Position - p0).Cross(seen[indices[t + 2]].m_Position - p0);
            // Each band triangle's winding must agree with the normal at its first corner.
            EXPECT_GT(n.Dot(seen[indices[t]].m_Normal), 0) << t;
        }
        const GmVec3 lo = strip->GetBBox().GetMin();
        // The box is the box of the two ends widened by the radius on every axis, even along the
        // axis: from (0,0,0) to (4,0,0) the low x is -0.5.
        EXPECT_FLOAT_EQ(lo.x, std::min(c.m_A.x, c.m_B.x) - 0.5f);
    }
    CMwNodRef<CPlugVisualStrip> none = new CPlugVisualStrip;
    none->SetCylinder(0, 1, {0, 0, 0}, {1, 0, 0}, Red, Blue);
    EXPECT_EQ(none->GetVertexCount(), 0u);
}

TEST(PlugVisualPrimitive, LinesAndPoints)
{
    CMwNodRef<CPlugVisualLines> lines = new CPlugVisualLines;
    lines->AddLine({0, 0, 0}, {10, 0, 0}, Red);
    lines->AddLine({0, 2, 0}, {10, 2, 0}, Blue);
    lines->AddLineVertices(PrimitiveVertex(0, 0, 5), PrimitiveVertex(0, 0, 6));
    ASSERT_EQ(lines->GetVertexCount(), 6u);
    // The end of the first line gets the normal (1, 1, 1), while AddLineVertices keeps its
    // vertices exactly as given.
    EXPECT_EQ(lines->GetVertices()[1].m_Normal, (GmVec3{1, 1, 1}));
    EXPECT_EQ(lines->GetVertices()[2].m_Color[2], 1);
    EXPECT_EQ(lines->GetVertices()[5].m_Normal, (GmVec3{0, 0, 1}));

    struct SCase
    {
        GmVec3 m_Point;
        u32 m_Nearest;
    };
    for (const SCase& c :
         {SCase{{5, 1, 0}, 0}, SCase{{5, 1.5f, 0}, 1}, SCase{{-3, 0, 5.5f}, 2}, SCase{{20, 2, 0}, 1}})
    {
        u32 index = 99;
        EXPECT_TRUE(lines->FindNearestLine(c.m_Point, index));
        EXPECT_EQ(index, c.m_Nearest) << c.m_Point.x << "," << c.m_Point.y;
    }

    // The first argument 2 lands on vertices 2 and 3, the second line, which take the new ends,
    // the normal (1, 1, 1) and White.
    lines->SetLine(2, {1, 1, 1}, {2, 2, 2}, White);
    EXPECT_EQ(lines->GetVertices()[3].m_Position, (GmVec3{2, 2, 2}));
    EXPECT_EQ(lines->GetVertices()[3].m_Normal, (GmVec3{1, 1, 1}));
    EXPECT_EQ(lines->GetVertices()[2].m_Color[0], 1);

    // Growing to five lines keeps the existing vertices.
    lines->SetLineCount(5);
    EXPECT_EQ(lines->GetVertexCount(), 10u);
    EXPECT_EQ(lines->GetVertices()[0].m_Position, (GmVec3{0, 0, 0}));
    lines->ClearLines();
    // ClearLines drops the capacity to 0. With no lines, FindNearestLine fails and sets the index
    // to 0.
    EXPECT_EQ(lines->GetVertexCapacity(), 0u);
    u32 index = 7;
    EXPECT_FALSE(lines->FindNearestLine({0, 0, 0}, index));
    EXPECT_EQ(index, 0u);

    lines->SetTestLine();
    ASSERT_EQ(lines->GetVertexCount(), 2u);
    EXPECT_EQ(lines->GetVertices()[0].m_Position, (GmVec3{-10, -10, -10}));
    EXPECT_EQ(lines->GetVertices()[1].m_Color[0], 0);
    EXPECT_EQ(lines->GetBBox().m_HalfSize, (GmVec3{10, 10, 10}));
    // A segment of no length is measured from its start.
    lines->AddLine({3, -3, 3}, {3, -3, 3}, Red);
    EXPECT_TRUE(lines->FindNearestLine({3, -3, 4}, index));
    EXPECT_EQ(index, 1u);

    CMwNodRef<CPlugVisualVertexs> points = new CPlugVisualVertexs;
    // Three by two points spread over 4 in x and 6 in z about the origin at y 0, with x running
    // fastest, so vertex 1 is (0, 0, -3).
    points->SetPointGrid(3, 2, 4, 6);
    ASSERT_EQ(points->GetVertexCount(), 6u);
    EXPECT_EQ(points->GetVertices()[0].m_Position, (GmVec3{-2, 0, -3}));
    EXPECT_EQ(points->GetVertices()[5].m_Position, (GmVec3{2, 0, 3}));
    EXPECT_EQ(points->GetVertices()[1].m_Position, (GmVec3{0, 0, -3}));
    EXPECT_EQ(points->GetBBox().m_HalfSize, (GmVec3{2, 0, 3}));
    points->SetPointGrid(1, 5, 4, 6);
    EXPECT_EQ(points->GetVertexCount(), 6u);
}

TEST(PlugVisualPrimitive, LinesAndPointsAreUnlit)
{
    for (CMwNodRef<CPlugVisual> visual :
         {CMwNodRef<CPlugVisual>(new CPlugVisualLines), CMwNodRef<CPlugVisual>(new CPlugVisualVertexs)})
    {
        CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
        shader->SetUseAmbientDiffuse(true, true);
        // Lines and points clear both the ambient and the diffuse flag, and a null shader is
        // accepted.
        visual->AdaptShader(shader.Get());
        EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbient));
        EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuse));
        visual->AdaptShader(nullptr);
    }
    CMwNodRef<CPlugShaderApply> lit = new CPlugShaderApply;
    lit->SetUseAmbientDiffuse(true, true);
    // Triangles keep the ambient flag.
    CMwNodRef<CPlugVisualTriangles>(new CPlugVisualTriangles)->AdaptShader(lit.Get());
    EXPECT_TRUE(lit->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbient));
}
