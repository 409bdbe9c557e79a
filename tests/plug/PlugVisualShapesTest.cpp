/*
 * Unit tests for procedurally built shape visuals: UV spheres and their subdivision helpers,
 * boxes, arrows, axis arrows, an axes-plane tree and an axis-gizmo tree. The anonymous-namespace
 * helpers read a visual's index buffer back as corner triples and check its winding in one of two
 * ways: by a summed signed volume, or by testing each face normal against a centre point. Each
 * test builds a node, either with its builder call or through CPlugEngine::CreateNodByClassId. It
 * then checks counts, positions, normals, colours, texture coordinates and bounding boxes against
 * worked values. Class info is initialised once per suite before any node is built, and one test
 * round-trips a sphere through CSystemNodArchive.
 */
#include "PlugFuzzSeed.h"
#include "PlugTestColors.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "plug/base/PlugEngine.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/visual/PlugTreeAxesPlane.h"
#include "plug/visual/PlugTreeAxisGizmo.h"
#include "plug/visual/PlugVisualArrows.h"
#include "plug/visual/PlugVisualBox.h"
#include "plug/visual/PlugVisualLines.h"
#include "plug/visual/PlugVisualQuads.h"
#include "plug/visual/PlugVisualSphere.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// The triangles of an indexed or plain triangle visual as corner triples.
std::vector<u16> Corners(CPlugVisual& visual)
{
    // The vector is sized from GetIndexCount before CopyIndices fills it, so the copy is bounded
    // by that count; a visual with no indices yields an empty vector.
    std::vector<u16> out(visual.GetIndexCount(nullptr));
    visual.CopyIndices(out.data());
    return out;
}

// Six times the signed volume the triangles enclose: positive for a closed
// surface whose every face points out.
f32 SignedVolume(const CPlugVisual3D& visual, const std::vector<u16>& corners)
{
    // Each triple adds a·(b×c), the scalar triple product of its corners. Summed over a closed
    // mesh, the origin's position cancels, so the result does not depend on where the mesh sits.
    // The t + 3 <= size guard skips a trailing partial triple.
    const CPlugVertex* v = visual.GetVertices();
    f32 sum = 0.0f;
    for (size_t t = 0; t + 3 <= corners.size(); t += 3)
    {
        const GmVec3& a = v[corners[t]].m_Position;
        sum += a.Dot(v[corners[t + 1]].m_Position.Cross(v[corners[t + 2]].m_Position));
    }
    return sum;
}

// Whether every triangle's face normal points away from the centre.
bool AllFacingOut(const CPlugVisual3D& visual, const std::vector<u16>& corners, const GmVec3& centre)
{
    const CPlugVertex* v = visual.GetVertices();
    for (size_t t = 0; t + 3 <= corners.size(); t += 3)
    {
        const GmVec3& a = v[corners[t]].m_Position;
        // n is the unnormalised face normal given by the winding a→b→c, and mid is the centroid. A
        // degenerate triangle gives a zero n and fails, because the test below uses <= 0. An empty
        // corner list returns true.
        const GmVec3 n = (v[corners[t + 1]].m_Position - a).Cross(v[corners[t + 2]].m_Position - a);
        const GmVec3 mid = (a + v[corners[t + 1]].m_Position + v[corners[t + 2]].m_Position) * (1.0f / 3.0f);
        if (n.Dot(mid - centre) <= 0.0f)
            return false;
    }
    return true;
}

// Each channel is compared separately, so a mismatch names the failing channel and the test
// carries on with the remaining checks.
void ExpectColor(const CPlugVertex& v, f32 r, f32 g, f32 b, f32 a)
{
    EXPECT_FLOAT_EQ(v.m_Color[0], r);
    EXPECT_FLOAT_EQ(v.m_Color[1], g);
    EXPECT_FLOAT_EQ(v.m_Color[2], b);
    EXPECT_FLOAT_EQ(v.m_Color[3], a);
}

class PlugVisualShapesTest : public testing::Test
{
protected:
    // Runs once before the suite's first test, so class info is set up before any test creates a
    // node or looks one up by class id.
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
};
} // namespace

// ---------------------------------------------------------------- sphere

TEST_F(PlugVisualShapesTest, UVSphereCounts)
{
    struct SCase
    {
        u32 m_Segments;
        u32 m_Vertices;
        u32 m_Triangles;
    };
    // For s segments these cases fit 2s−2 pole copies per pole plus s−2 rings of 2s−1 vertices.
    // For s=4 that is 6+6+14=26 vertices, with 12 cap triangles and 12 band triangles. For s=8 it
    // is 118 vertices and 28+140=168 triangles. Counts of 0 and 2 give the same mesh as 3.
    for (const SCase& c :
         {SCase{0, 13, 8}, SCase{2, 13, 8}, SCase{3, 13, 8}, SCase{4, 26, 24}, SCase{8, 118, 168}})
    {
        CMwNodRef<CPlugVisualSphere> s = new CPlugVisualSphere;
        s->BuildUVSphere(c.m_Segments, 2.0f, White);
        EXPECT_EQ(s->GetVertexCount(), c.m_Vertices) << c.m_Segments;
        const std::vector<u16> corners = Corners(*s);
        EXPECT_EQ(corners.size(), 3 * c.m_Triangles) << c.m_Segments;
        EXPECT_TRUE(AllFacingOut(*s, corners, {0.0f, 0.0f, 0.0f})) << c.m_Segments;
        for (u32 i = 0; i < s->GetVertexCount(); ++i)
            EXPECT_NEAR(s->GetVertices()[i].m_Position.GetLength(), 2.0f, 1e-5f);
        // With radius 2 every vertex lies at length 2, so the box is a cube of half size 2 around
        // the origin.
        EXPECT_EQ(s->GetBBox().m_HalfSize, (GmVec3{2.0f, 2.0f, 2.0f}));
    }
}

TEST_F(PlugVisualShapesTest, UVSphereLayout)
{
    CMwNodRef<CPlugVisualSphere> s = new CPlugVisualSphere;
    s->BuildUVSphere(4, 1.0f, White);
    const CPlugVertex* v = s->GetVertices();
    // Six north-pole copies, then rings of 7 whose first and last coincide.
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(v[i].m_Position, (GmVec3{0.0f, 1.0f, 0.0f}));
    // v[6] and v[12] are the first and last entries of the first ring (6+7−1=12), and they share
    // one position, forming the seam.
    EXPECT_NEAR((v[6].m_Position - v[12].m_Position).GetLength(), 0.0f, 1e-6f);
    // Rings are spaced by π/(s−1) in polar angle, so for s=4 the first ring sits at height
    // cos(π/3) on a unit sphere.
    EXPECT_NEAR(v[6].m_Position.y, std::cos(3.1415927f / 3), 1e-6f);
    const std::vector<u16> corners = Corners(*s);
    // The first cap triangle joins north-pole copy 0 to the first two entries of ring one.
    EXPECT_EQ(std::vector<u16>(corners.begin(), corners.begin() + 3), (std::vector<u16>{0, 6, 7}));
    // The 26 vertices end with six south-pole copies at 20..25; the last of them points straight
    // down.
    EXPECT_EQ(v[25].m_Normal, (GmVec3{0.0f, -1.0f, 0.0f}));

    // BuildDefault gives the 8-segment counts from UVSphereCounts and colours every vertex blue.
    s->BuildDefault();
    EXPECT_EQ(s->GetVertexCount(), 118u);
    EXPECT_EQ(s->GetIndexCount(nullptr), 3u * 168);
    for (u32 i = 0; i < s->GetVertexCount(); ++i)
        ExpectColor(s->GetVertices()[i], 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(s->GetKind(), u32(EPlugVisualKind_IndexedTriangles));
}

TEST_F(PlugVisualShapesTest, UVSphereTexCoords)
{
    CMwNodRef<CPlugVisualSphere> s = new CPlugVisualSphere;
    s->BuildDefault();
    GmVec2* set = nullptr;
    // GetTexCoordsCopy allocates the array with new[], and the unique_ptr<GmVec2[]> frees it with
    // delete[] when the test ends.
    s->GetTexCoordsCopy(set, 5);
    std::unique_ptr<GmVec2[]> held(set);
    // 14 pole copies a cap, 6 rings of 15.
    for (u32 i = 0; i < 14; ++i)
    {
        // Pole copy i sits at u = (i + 0.5)/14, the middle of its column: i=0 gives 1/28 and i=1
        // gives 3/28. The south copies start at 118−14=104 and have v = 0.
        EXPECT_FLOAT_EQ(set[i].x, (2.0f * i + 1.0f) / 28.0f) << i;
        EXPECT_EQ(set[i].y, 1.0f);
        EXPECT_EQ(set[104 + i].y, 0.0f);
    }
    for (u32 k = 1; k <= 6; ++k)
        for (u32 m = 0; m < 15; ++m)
        {
            // Ring k starts at 14 + (k−1)·15. Its v maps cos(kπ/7) from [−1,1] onto [0,1], and u
            // runs m/14, so the seam duplicate m=14 gets u = 1.
            const GmVec2& t = set[14 + (k - 1) * 15 + m];
            EXPECT_NEAR(t.y, (std::cos(k * 3.1415927f / 7) + 1.0f) / 2, 1e-6f);
            EXPECT_FLOAT_EQ(t.x, m / 14.0f);
        }

    // A set the sphere already has is refilled by the builder.
    const s32 index = s->AddTexCoordSet(new GmVec2[118]());
    ASSERT_GE(index, 0);
    s->BuildDefault();
    // Entry 1 is the second north-pole copy, so reading 3/28 shows the rebuild wrote into the
    // extra set as well.
    EXPECT_FLOAT_EQ(s->GetTexCoordSet(index)[1].x, 3.0f / 28.0f);
}

TEST_F(PlugVisualShapesTest, TexCoordsOfASphereWithFewVertices)
{
    // A sphere from a file may hold any number of vertices: no entry is
    // written beyond them.
    for (u32 n : {0u, 1u, 5u, 14u})
    {
        CMwNodRef<CPlugVisualSphere> s = new CPlugVisualSphere;
        s->SetVertexCount(n);
        for (u32 i = 0; i < n; ++i)
            s->GetVertices()[i] = {{0, 1, 0}, {0, 1, 0}, {1, 1, 1, 1}};
        // One sentinel entry past the n vertices is preset to −7; it must survive the fill for
        // each n, including n = 0.
        std::vector<GmVec2> set(n + 1, GmVec2{-7.0f, -7.0f});
        s->FillUVSphereTexCoords(set.data());
        EXPECT_EQ(set[n].x, -7.0f) << n;
        GmVec2* copy = nullptr;
        // The copy is taken from the same short vertex array and released with delete[].
        s->GetTexCoordsCopy(copy, 0);
        delete[] copy;
    }
}

TEST_F(PlugVisualShapesTest, SphereWithFewVerticesLoads)
{
    CMwNodRef<CPlugVisualSphere> s = new CPlugVisualSphere;
    // A 3-segment sphere (13 vertices, 8 triangles) is shrunk to 5 vertices and a single triangle
    // whose last two indices are set here.
    s->BuildUVSphere(3, 1.0f, Blue);
    s->SetVertexCount(5);
    s->GetIndices().SetCount(3);
    s->GetIndices()[1] = 1;
    s->GetIndices()[2] = 2;
    CSystemEngine engine;
    CClassicBufferMemory stream;
    ASSERT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, s.Get(), 0));
    // The saved stream is also handed to WriteKnvReadSeed under this name before it is reloaded
    // below.
    WriteKnvReadSeed("visual_sphere_few_vertices", stream);
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    ASSERT_TRUE(loader.LoadFromMemoryKeepFid(&stream, out));
    // held keeps a reference to the loaded node for the rest of the test, including when an
    // assertion below returns early.
    CMwNodRef<CMwNod> held = out;
    ASSERT_EQ(out->GetClassId(), CPlugVisualSphere::ClassId);
    CPlugVisualSphere& back = static_cast<CPlugVisualSphere&>(*out);
    EXPECT_EQ(back.GetVertexCount(), 5u);
    GmVec2* copy = nullptr;
    back.GetTexCoordsCopy(copy, 0);
    delete[] copy;
}

TEST_F(PlugVisualShapesTest, SphereRadiusAndCopy)
{
    CMwNodRef<CPlugVisualSphere> s = new CPlugVisualSphere;
    s->BuildUVSphere(5, 2.0f, White);
    const GmVec3 normal = s->GetVertices()[20].m_Normal;
    // SetRadius moves vertex 20 out to length 3 but leaves its normal as built, and the box grows
    // to half size 3.
    s->SetRadius(3.0f);
    EXPECT_NEAR(s->GetVertices()[20].m_Position.GetLength(), 3.0f, 1e-5f);
    EXPECT_EQ(s->GetVertices()[20].m_Normal, normal);
    EXPECT_EQ(s->GetBBox().m_HalfSize, (GmVec3{3.0f, 3.0f, 3.0f}));

    // These build counters get arbitrary values here, so the copy can show that CreateCopy carries
    // them over along with the vertex count.
    s->m_BuildVertexCount = 4;
    s->m_BuildIndexCount = 9;
    CMwNodRef<CPlugVisual> copy = s->CreateCopy();
    ASSERT_EQ(copy->GetClassId(), CPlugVisualSphere::ClassId);
    const CPlugVisualSphere& c = static_cast<const CPlugVisualSphere&>(*copy);
    EXPECT_EQ(c.m_BuildVertexCount, 4u);
    EXPECT_EQ(c.m_BuildIndexCount, 9u);
    EXPECT_EQ(c.GetVertexCount(), s->GetVertexCount());
}

TEST_F(PlugVisualShapesTest, SubdividedOctant)
{
    struct SCase
    {
        u32 m_Level;
        u32 m_Vertices;
    };
    for (const SCase& c : {SCase{0, 3}, SCase{1, 6}, SCase{2, 15}})
    {
        // Level L yields 4^L triangles. The vertex counts 3, 6 and 15 are (n+1)(n+2)/2 for n = 2^L
        // points per edge, which shows shared edge midpoints are merged rather than duplicated.
        const u32 triangles = 1u << (2 * c.m_Level);
        CMwNodRef<CPlugVisualSphere> s = new CPlugVisualSphere;
        // The arrays are presized for the largest case (15 vertices), and the index count matches
        // 3·4^L exactly, so Corners reads only the triangles Subdivide wrote.
        s->SetVertexCount(16);
        s->GetIndices().SetCount(3 * triangles);
        const GmVec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (u32 i = 0; i < 3; ++i)
            s->GetVertices()[i] = {axes[i], axes[i], {1, 1, 1, 1}};
        // The three octant corners are counted as already built, so new vertices are appended
        // after them.
        s->m_BuildVertexCount = 3;
        s->Subdivide(c.m_Level, 0, 1, 2);
        EXPECT_EQ(s->m_BuildVertexCount, c.m_Vertices) << c.m_Level;
        EXPECT_EQ(s->m_BuildIndexCount, 3 * triangles) << c.m_Level;
        const std::vector<u16> corners = Corners(*s);
        EXPECT_TRUE(AllFacingOut(*s, corners, {0.0f, 0.0f, 0.0f})) << c.m_Level;
        for (u32 i = 0; i < c.m_Vertices; ++i)
            EXPECT_NEAR(s->GetVertices()[i].m_Position.GetLength(), 1.0f, 1e-6f);
    }
}

TEST_F(PlugVisualShapesTest, AddUniqueVertexTolerance)
{
    CMwNodRef<CPlugVisualSphere> s = new CPlugVisualSphere;
    s->SetVertexCount(4);
    s->GetVertices()[0] = {{1, 0, 0}, {1, 0, 0}, {1, 1, 1, 1}};
    s->m_BuildVertexCount = 1;
    // This probe differs from vertex 0 by 5e-6 on each axis, so it is merged and returns 0 without
    // growing the count.
    EXPECT_EQ(s->AddUniqueVertex({{1.000005f, 0.000005f, -0.000005f}, {}, {}}), 0u);
    EXPECT_EQ(s->m_BuildVertexCount, 1u);
    // A 1.5e-5 offset in y is outside the match, so the probe is appended as vertex 1.
    EXPECT_EQ(s->AddUniqueVertex({{1.0f, 0.000015f, 0.0f}, {}, {}}), 1u);
    EXPECT_EQ(s->m_BuildVertexCount, 2u);
    // The midpoint of vertices 0 and 1 lies 7.5e-6 from vertex 0 in y and is merged into it, so no
    // third vertex is added.
    EXPECT_EQ(s->AddMidpointVertex(0, 1), 0u);
}

// ---------------------------------------------------------------- box

TEST_F(PlugVisualShapesTest, BoxLayout)
{
    CMwNodRef<CPlugVisualBox> box = new CPlugVisualBox;
    box->SetHalfSize({1.0f, 2.0f, 3.0f}, Blue);
    // 12 triangles of 3 vertices each give 36 unshared vertices; the capacity shows no spare room
    // is kept.
    ASSERT_EQ(box->GetVertexCount(), 36u);
    EXPECT_EQ(box->GetVertexCapacity(), 36u);
    const CPlugVertex* v = box->GetVertices();
    EXPECT_EQ(v[0].m_Position, (GmVec3{-1.0f, -2.0f, -3.0f}));
    // The first face is the −y face, and its first two corners are opposite corners of that face.
    EXPECT_EQ(v[1].m_Position, (GmVec3{1.0f, -2.0f, 3.0f}));
    EXPECT_EQ(v[0].m_Normal, (GmVec3{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(v[1].m_Normal, (GmVec3{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(box->GetBBox().m_HalfSize, (GmVec3{1.0f, 2.0f, 3.0f}));
    // Each triangle points out along its vertices' normal.
    for (u32 t = 0; t < 12; ++t)
    {
        const GmVec3& a = v[3 * t].m_Position;
        const GmVec3 n = (v[3 * t + 1].m_Position - a).Cross(v[3 * t + 2].m_Position - a);
        // The face normal from the winding must agree with the stored normal; the stored normals
        // of corners 0 and 2 must also match.
        EXPECT_GT(n.Dot(v[3 * t].m_Normal), 0.0f) << t;
        EXPECT_EQ(v[3 * t].m_Normal, v[3 * t + 2].m_Normal);
    }
    EXPECT_EQ(box->GetIndexCount(nullptr), 36u);

    // v is used again below, so the test relies on SetFromBBox and SetColor rewriting the same
    // vertex storage. Centre (1,1,1) with half size 1 moves the box onto [0,2] on each axis while
    // keeping the blue colour.
    box->SetFromBBox({{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}});
    EXPECT_EQ(v[0].m_Position, (GmVec3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(v[1].m_Position, (GmVec3{2.0f, 0.0f, 2.0f}));
    EXPECT_EQ(v[0].m_Normal, (GmVec3{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(box->GetBBox().m_Center, (GmVec3{1.0f, 1.0f, 1.0f}));
    ExpectColor(v[20], 0.0f, 0.0f, 1.0f, 1.0f);
    box->SetColor(White);
    ExpectColor(v[35], 1.0f, 1.0f, 1.0f, 1.0f);
}

TEST_F(PlugVisualShapesTest, BoxTextureLayouts)
{
    CMwNodRef<CPlugVisualBox> box = new CPlugVisualBox;
    box->SetHalfSize({1.0f, 1.0f, 1.0f}, White);
    struct SCase
    {
        u32 m_Layout;
        u32 m_Entry;
        GmVec2 m_Expected;
    };
    // Each case fetches a fresh copy for one layout and compares one entry exactly. Values such as
    // 0.6666667f must therefore match the builder bit for bit.
    const SCase cases[] = {
        {0, 0, {0, 0}},
        {0, 1, {1, 1}},
        {0, 8, {1, 1}},
        {0, 18, {1, 1}},
        {0, 32, {0, 1}},
        {1, 0, {0.6666667f, 0}},
        {1, 1, {1, 0.5f}},
        {2, 13, {0.33333334f, 0.5f}},
        {2, 20, {0.6666667f, 0.5f}},
        {1, 29, {0, 1}},
        {1, 35, {0.33333334f, 0.5f}},
        {7, 5, {0, 0}},
    };
    for (const SCase& c : cases)
    {
        GmVec2* set = nullptr;
        box->GetTexCoordsCopy(set, c.m_Layout);
        std::unique_ptr<GmVec2[]> held(set);
        EXPECT_EQ(set[c.m_Entry].x, c.m_Expected.x) << c.m_Layout << " " << c.m_Entry;
        EXPECT_EQ(set[c.m_Entry].y, c.m_Expected.y) << c.m_Layout << " " << c.m_Entry;
    }
}

TEST_F(PlugVisualShapesTest, UnregisteredShapesReportTheirParent)
{
    CPlugEngine engine;
    struct SCase
    {
        u32 m_Id;
        u32 m_Reported;
    };
    // A resource class id builds the derived C++ type, but GetClassId reports another id; the
    // sphere reports its own id, and the gizmo reports CPlugTree::ClassId.
    for (const SCase& c : {SCase{CPlugVisualBox::ResourceClassId, 0x09028000},
                           SCase{CPlugVisualAxisArrows::ResourceClassId, 0x0901E000},
                           SCase{CPlugVisualSphere::ClassId, CPlugVisualSphere::ClassId},
                           SCase{CPlugTreeAxisGizmo::ResourceClassId, CPlugTree::ClassId}})
    {
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(c.m_Id, nullptr);
        ASSERT_NE(nod.Get(), nullptr) << std::hex << c.m_Id;
        EXPECT_EQ(nod->GetClassId(), c.m_Reported);
    }
    CMwNodRef<CMwNod> box = engine.CreateNodByClassId(CPlugVisualBox::ResourceClassId, nullptr);
    EXPECT_NE(dynamic_cast<CPlugVisualBox*>(box.Get()), nullptr);
    // CreateCopy keeps the derived type, and for the arrows it also keeps the colour-vertex flag
    // set at construction.
    CMwNodRef<CPlugVisual> copy = static_cast<CPlugVisual*>(box.Get())->CreateCopy();
    EXPECT_NE(dynamic_cast<CPlugVisualBox*>(copy.Get()), nullptr);
    CMwNodRef<CMwNod> arrows = engine.CreateNodByClassId(CPlugVisualAxisArrows::ResourceClassId, nullptr);
    copy = static_cast<CPlugVisual*>(arrows.Get())->CreateCopy();
    EXPECT_NE(dynamic_cast<CPlugVisualAxisArrows*>(copy.Get()), nullptr);
    EXPECT_TRUE(copy->HasFlag(CPlugVisual::Flag_UseColorVertex));
}

// ---------------------------------------------------------------- arrows

TEST_F(PlugVisualShapesTest, ArrowsAppend)
{
    CMwNodRef<CPlugVisualArrows> a = new CPlugVisualArrows;
    EXPECT_TRUE(a->HasFlag(CPlugVisual::Flag_UseColorVertex));
    a->AddArrow(White, nullptr, 2.0f, 0.25f, 0.75f, 0.5f);
    a->AddArrow(Blue, nullptr, 1.0f, 0.25f, 0.75f, 0.5f);
    // Each AddArrow appends 10 vertices and 48 indices (16 triangles). The second arrow's indices
    // are the first arrow's shifted by 10, as the loop below checks.
    EXPECT_EQ(a->GetVertexCount(), 20u);
    const std::vector<u16> corners = Corners(*a);
    ASSERT_EQ(corners.size(), 96u);
    EXPECT_EQ(std::vector<u16>(corners.begin(), corners.begin() + 6), (std::vector<u16>{1, 3, 2, 1, 4, 3}));
    for (u32 i = 0; i < 48; ++i)
        EXPECT_EQ(corners[48 + i], corners[i] + 10) << i;
    // Closed and facing out.
    EXPECT_GT(SignedVolume(*a, std::vector<u16>(corners.begin(), corners.begin() + 48)), 0.0f);
    // L 2: head radius 0.5, head base 1.5, shaft radius 0.25.
    const CPlugVertex* v = a->GetVertices();
    EXPECT_EQ(v[0].m_Position, (GmVec3{0.0f, 0.0f, 2.0f}));
    // The tip normal equals the tip position (0, 0, 2), which is not unit length.
    EXPECT_EQ(v[0].m_Normal, (GmVec3{0.0f, 0.0f, 2.0f}));
    EXPECT_FLOAT_EQ(v[3].m_Position.y, 0.25f);
    EXPECT_FLOAT_EQ(v[6].m_Position.z, 1.5f);
    EXPECT_FLOAT_EQ(v[9].m_Position.y, 0.5f);
    // Some vertices take half of the arrow colour and others the full colour; for the blue arrow,
    // v[13] is half and v[19] is full.
    ExpectColor(v[0], 0.5f, 0.5f, 0.5f, 1.0f);
    ExpectColor(v[6], 0.5f, 0.5f, 0.5f, 1.0f);
    ExpectColor(v[7], 1.0f, 1.0f, 1.0f, 1.0f);
    ExpectColor(v[13], 0.0f, 0.0f, 0.5f, 1.0f);
    ExpectColor(v[19], 0.0f, 0.0f, 1.0f, 1.0f);
    // Both arrows run along z from 0 to at most 2, which gives a half size of 1 in z.
    EXPECT_FLOAT_EQ(a->GetBBox().m_HalfSize.z, 1.0f);

    // The index count is rounded down to whole triangles before appending.
    a->GetIndices().SetCount(97);
    a->AddArrowAbsolute(White, nullptr, 3.0f, 1.0f, 0.5f, 0.25f);
    EXPECT_EQ(a->GetIndices().GetCount(), 96u + 48u);
    // The 97th index is dropped, so the new arrow's indices start at 96. Its first index is 21:
    // the first arrow's leading index 1 plus the 20 existing vertices.
    EXPECT_EQ(a->GetIndices()[96], 21u);
    EXPECT_FLOAT_EQ(a->GetVertices()[24].m_Position.z, 2.5f);
    EXPECT_FLOAT_EQ(a->GetVertices()[29].m_Position.y, 1.0f);
}

TEST_F(PlugVisualShapesTest, AxisArrowsPointAlongTheAxes)
{
    CMwNodRef<CPlugVisualAxisArrows> a = new CPlugVisualAxisArrows;
    a->BuildAxisArrows(0.8f, 2.0f, 0.2f, 0.8f, 0.5f);
    // Three arrows of 10 vertices, one per axis; vertex 10k is the tip of axis k and vertex 10k+8
    // carries that axis's colour only.
    ASSERT_EQ(a->GetVertexCount(), 30u);
    const GmVec3 tips[3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    const CPlugVertex* v = a->GetVertices();
    for (u32 k = 0; k < 3; ++k)
    {
        const CPlugVertex& tip = v[10 * k];
        EXPECT_NEAR((tip.m_Position - tips[k]).GetLength(), 0.0f, 1e-6f) << k;
        EXPECT_NEAR((tip.m_Normal - tips[k]).GetLength(), 0.0f, 1e-6f) << k;
        const CPlugVertex& head = v[10 * k + 8];
        for (u32 c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(head.m_Color[c], c == k ? 0.8f : 0.0f);
    }
    const std::vector<u16> corners = Corners(*a);
    EXPECT_GT(SignedVolume(*a, corners), 0.0f);

    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    shader->SetUseAmbientDiffuse(true, true);
    // The ambient and diffuse flags are set first, so that clearing both can only be due to
    // AdaptShader.
    a->AdaptShader(shader.Get());
    EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbient));
    EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuse));
}

// ---------------------------------------------------------------- axes plane

TEST_F(PlugVisualShapesTest, AxesPlaneConstruction)
{
    CMwNodRef<CPlugTreeAxesPlane> plane = new CPlugTreeAxesPlane;
    // The axes plane reports the generic tree class id and owns exactly two children. The plane
    // child carries the quad and the plane shader; the lines child carries a CPlugShaderApply.
    EXPECT_EQ(plane->GetClassId(), CPlugTree::ClassId);
    ASSERT_EQ(plane->GetChildCount(), 2u);
    EXPECT_EQ(plane->GetPlaneChild()->GetVisual(), plane->GetPlaneQuad());
    EXPECT_EQ(plane->GetLinesChild()->GetVisual(), plane->GetPlaneLines());
    EXPECT_TRUE(plane->GetPlaneChild()->HasFlag(CPlugTreeAxesPlane::Flag_PlaneChild));
    EXPECT_FALSE(plane->GetLinesChild()->HasFlag(CPlugTreeAxesPlane::Flag_PlaneChild));
    EXPECT_EQ(plane->GetPlaneQuad()->GetVertexCount(), 0u);
    EXPECT_EQ(plane->GetPlaneLines()->GetVertexCount(), 0u);
    ASSERT_EQ(plane->GetPlaneChild()->GetShader(), plane->GetPlaneShader());
    f32 color[4];
    plane->GetShaderColor(color);
    EXPECT_FLOAT_EQ(color[0], 0.4f);
    EXPECT_FLOAT_EQ(color[3], 0.2f);
    plane->GetPlaneColor(color);
    EXPECT_FLOAT_EQ(color[2], 0.7f);
    // Plane and lines sort at the end, the plane first, blended by alpha.
    u32 src = 0;
    u32 dst = 0;
    plane->GetPlaneShader()->GetBlendFactors(src, dst);
    EXPECT_EQ(src, 4u);
    EXPECT_EQ(dst, 5u);
    const CPlugShader* lines = plane->GetLinesChild()->GetShader();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->GetClassId(), CPlugShaderApply::ClassId);
    EXPECT_EQ(plane->GetPlaneShader()->GetSortIndex(), 62u);
    EXPECT_EQ(lines->GetSortIndex(), 63u);

    // A negative channel leaves that channel unchanged: red keeps 0.4 while green becomes 0.5.
    plane->SetPlaneColor(-1.0f, 0.5f, -1.0f, -1.0f);
    plane->GetPlaneColor(color);
    EXPECT_FLOAT_EQ(color[0], 0.4f);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    // The same rule holds for the shader colour: channel 1 stays at 0.4 while red and alpha are
    // replaced.
    plane->SetShaderColor(1.0f, -1.0f, -1.0f, 0.75f);
    plane->GetShaderColor(color);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(color[1], 0.4f);
    EXPECT_FLOAT_EQ(color[3], 0.75f);
}

TEST_F(PlugVisualShapesTest, AxesPlaneDefault)
{
    CMwNodRef<CPlugTreeAxesPlane> plane = new CPlugTreeAxesPlane;
    plane->SetDefault();
    EXPECT_EQ(plane->GetLineCountU(), 5u);
    EXPECT_EQ(plane->GetLineCountV(), 5u);
    const CPlugVisualLines& lines = *plane->GetPlaneLines();
    // The lines hold 8 border vertices plus 2 for each grid line: 8 + 2·(5+5) = 28.
    ASSERT_EQ(lines.GetVertexCount(), 28u);
    ASSERT_EQ(plane->GetPlaneQuad()->GetVertexCount(), 4u);
    EXPECT_EQ(plane->GetPlaneQuad()->GetVertices(), plane->GetQuadVertices());
    // Corners c0 = (+u, -v), c1 = (-u, -v), c2 = (+u, +v), c3 = (-u, +v),
    // lifted 0.01 towards +z; normals (0, 0, -1).
    const GmVec3 corners[4] = {
        {2.5f, -2.5f, 0.01f}, {-2.5f, -2.5f, 0.01f}, {2.5f, 2.5f, 0.01f}, {-2.5f, 2.5f, 0.01f}};
    for (u32 i = 0; i < 4; ++i)
    {
        const CPlugVertex& q = plane->GetQuadVertices()[i];
        EXPECT_EQ(q.m_Position, corners[i]) << i;
        EXPECT_EQ(q.m_Normal, (GmVec3{0.0f, 0.0f, -1.0f}));
        EXPECT_FLOAT_EQ(q.m_Color[3], 0.2f);
    }
    const CPlugVertex* v = lines.GetVertices();
    const u32 border[8] = {0, 1, 1, 3, 3, 2, 2, 0};
    // The border draws the loop c0→c1→c3→c2, at z 0 rather than the quad's lifted height.
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(v[i].m_Position, (corners[border[i]] - GmVec3{0.0f, 0.0f, 0.01f})) << i;
    for (u32 i = 0; i < 28; ++i)
    {
        ExpectColor(v[i], 0.0f, 0.0f, 0.0f, 0.5f);
        EXPECT_EQ(v[i].m_Normal, (GmVec3{0.0f, 0.0f, -1.0f}));
    }
    // The first grid line along U is one spacing in; the last of each
    // direction lies on the border.
    EXPECT_EQ(v[8].m_Position, (GmVec3{-1.5f, -2.5f, 0.0f}));
    EXPECT_EQ(v[9].m_Position, (GmVec3{-1.5f, 2.5f, 0.0f}));
    EXPECT_EQ(v[16].m_Position, (GmVec3{2.5f, -2.5f, 0.0f}));
    EXPECT_EQ(v[26].m_Position, (GmVec3{-2.5f, 2.5f, 0.0f}));
    EXPECT_EQ(v[27].m_Position, (GmVec3{2.5f, 2.5f, 0.0f}));
    EXPECT_EQ(plane->GetBBox().m_HalfSize, (GmVec3{2.5f, 2.5f, 0.0f}));
    EXPECT_EQ(lines.GetBBox().m_HalfSize, (GmVec3{2.5f, 2.5f, 0.0f}));
}

TEST_F(PlugVisualShapesTest, AxesPlaneReallocatesLinesOnlyOnChange)
{
    CMwNodRef<CPlugTreeAxesPlane> plane = new CPlugTreeAxesPlane;
    plane->SetDefault();
    // A line added by hand survives a rebuild with the same sizes.
    plane->GetPlaneLines()->AddLine({0, 0, 0}, {1, 1, 1}, White);
    plane->SetPlane(0, false, {5.0f, 5.0f}, {1.0f, 1.0f}, {0.0f, 0.0f});
    // 28 grid vertices plus the 2 added by hand are kept, because the same extent and spacing need
    // no reallocation.
    EXPECT_EQ(plane->GetPlaneLines()->GetVertexCount(), 30u);
    // Type 0 negative: U (0, 0, 1), V (0, 1, 0), N (-1, 0, 0).
    EXPECT_EQ(plane->GetQuadVertices()[0].m_Position, (GmVec3{-0.01f, -2.5f, 2.5f}));
    EXPECT_EQ(plane->GetQuadVertices()[0].m_Normal, (GmVec3{1.0f, 0.0f, 0.0f}));
    // A new spacing reallocates: 2 + 2 grid lines.
    plane->SetPlane(0, false, {5.0f, 5.0f}, {2.0f, 2.0f}, {0.0f, 0.0f});
    // With extent 5 and spacing 2, the lines fall at −0.5 and 1.5 in each direction, so 8 + 2·4 =
    // 16 vertices.
    EXPECT_EQ(plane->GetPlaneLines()->GetVertexCount(), 16u);
    // A zero spacing gives no grid lines.
    plane->SetPlane(1, true, {4.0f, 2.0f}, {0.0f, 1.0f}, {0.0f, 0.5f});
    EXPECT_EQ(plane->GetLineCountU(), 0u);
    EXPECT_EQ(plane->GetLineCountV(), 1u);
    // No U lines and one V line leave 8 + 2 = 10 vertices.
    EXPECT_EQ(plane->GetPlaneLines()->GetVertexCount(), 10u);
}

TEST_F(PlugVisualShapesTest, AxesPlaneAxes)
{
    struct SCase
    {
        u32 m_Type;
        bool m_Positive;
        GmVec3 m_U, m_V, m_N;
    };
    const SCase cases[] = {
        {0, false, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},  {0, true, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {1, false, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  {1, true, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {2, false, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {2, true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const SCase& c : cases)
    {
        GmVec3 u, v, n;
        CPlugTreeAxesPlane::GetPlaneAxes(c.m_Type, c.m_Positive, u, v, n);
        // In all six cases N = U × V; for example, type 0 negative gives (0,0,1)×(0,1,0) =
        // (−1,0,0).
        EXPECT_EQ(u, c.m_U) << c.m_Type << c.m_Positive;
        EXPECT_EQ(v, c.m_V) << c.m_Type << c.m_Positive;
        EXPECT_EQ(n, c.m_N) << c.m_Type << c.m_Positive;
    }
    GmVec3 u = {7, 7, 7}, v = u, n = u;
    // Type 3 matches no case, and the outputs keep their preset values.
    CPlugTreeAxesPlane::GetPlaneAxes(3, true, u, v, n);
    EXPECT_EQ(u, (GmVec3{7, 7, 7}));
    EXPECT_EQ(n, (GmVec3{7, 7, 7}));
}

// ---------------------------------------------------------------- axis gizmo

TEST_F(PlugVisualShapesTest, AxisGizmoBuildsAndPlacesItsAxes)
{
    CPlugEngine engine;
    CMwNodRef<CMwNod> made = engine.CreateNodByClassId(CPlugTreeAxisGizmo::ResourceClassId, nullptr);
    CPlugTreeAxisGizmo* gizmo = dynamic_cast<CPlugTreeAxisGizmo*>(made.Get());
    ASSERT_NE(gizmo, nullptr);
    ASSERT_EQ(gizmo->GetChildCount(), 2u);
    EXPECT_EQ(gizmo->GetChild(0), gizmo->GetAxesPlane());
    EXPECT_EQ(gizmo->GetChild(1)->GetVisual(), gizmo->GetAxesVisual());
    CPlugVisualLines* lines = gizmo->GetAxesVisual();
    EXPECT_EQ(lines->GetVertexCount(), 0u);
    EXPECT_TRUE(lines->HasFlag(CPlugVisual::Flag_UseColorVertex));
    // Nothing built yet: placing touches neither lines nor plane.
    gizmo->PlaceAt({1, 2, 3}, 1, true);
    EXPECT_EQ(lines->GetVertexCount(), 0u);

    gizmo->BuildAxes();
    EXPECT_EQ(gizmo->GetAxisLength(), 5.0f);
    ASSERT_EQ(lines->GetVertexCount(), 6u);
    const CPlugVertex* v = lines->GetVertices();
    // Each axis gets one segment from −5 to +5; pair i/2 takes that axis's colour and every normal
    // is +y.
    const GmVec3 ends[6] = {{-5, 0, 0}, {5, 0, 0}, {0, -5, 0}, {0, 5, 0}, {0, 0, -5}, {0, 0, 5}};
    const f32 colors[3][4] = {{1, 0.5f, 0.8f, 1}, {0.5f, 1, 0.8f, 1}, {0.5f, 0.5f, 1, 1}};
    for (u32 i = 0; i < 6; ++i)
    {
        EXPECT_EQ(v[i].m_Position, ends[i]) << i;
        EXPECT_EQ(v[i].m_Normal, GmVec3(0, 1, 0)) << i;
        for (u32 c = 0; c < 4; ++c)
            EXPECT_EQ(v[i].m_Color[c], colors[i / 2][c]) << i;
    }
    EXPECT_EQ(gizmo->GetBBox().m_Center, GmVec3(0, 0, 0));
    EXPECT_EQ(gizmo->GetBBox().m_HalfSize, GmVec3(5, 5, 5));

    gizmo->SetSize({4.0f, 12.0f});
    // After SetSize({4, 12}) the axis length is 6, and PlaceAt spans the centre ± 6 on each axis:
    // x runs from 1−6 = −5 to 1+6 = 7.
    EXPECT_EQ(gizmo->GetAxisLength(), 6.0f);
    gizmo->PlaceAt({1, 2, 3}, 1, false);
    const GmVec3 placed[6] = {{-5, 2, 3}, {7, 2, 3}, {1, -4, 3}, {1, 8, 3}, {1, 2, -3}, {1, 2, 9}};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(v[i].m_Position, placed[i]) << i;
    const CPlugVertex* quad = gizmo->GetAxesPlane()->GetQuadVertices();
    for (u32 i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(quad[i].m_Position.y, 1.995f) << i;
    CPlugVisualLines* grid = gizmo->GetAxesPlane()->GetPlaneLines();
    ASSERT_GT(grid->GetVertexCount(), 0u);
    for (u32 i = 0; i < grid->GetVertexCount(); ++i)
        EXPECT_FLOAT_EQ(grid->GetVertices()[i].m_Position.y, 1.995f) << i;
    EXPECT_EQ(gizmo->GetBBox().m_HalfSize.x, 6.0f);
}
