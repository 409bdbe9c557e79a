// Triangle and quad patches: levels, shared index tables, flat and curved
// builds, colours, borders, texture coordinates and bicubic grids.
#include "CrystalTestUtil.h"

#include "foundation/LogCapture.h"
#include "geometry/GxBicubicGrid.h"
#include "modeling/CrystalEdgeCurve.h"
#include "modeling/CrystalQuadPatch.h"
#include "modeling/CrystalTrianglePatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
using CrystalTest::AddKeyedFace;
using CrystalTest::ExpectNear;
using CrystalTest::SModelingFixture;

// The built-vertex indices of a border in walking order.
std::vector<u32> Walk(const SCrystalBorder& border)
{
    std::vector<u32> out;
    // Walks from m_First and, before each move after the first, adds m_StepIncrement to the step.
    // This lets a border cross rows of shrinking length. In the level-2 triangle below, side 1-2
    // visits 4, 8, 11, 13, 14, which is moves of 4, 3, 2 and 1. The index is signed because
    // backward borders step downwards.
    s32 index = s32(border.m_First);
    s32 step = border.m_Step;
    for (u32 i = 0; i < border.m_Count; ++i)
    {
        if (i)
        {
            step += border.m_StepIncrement;
            index += step;
        }
        out.push_back(u32(index));
    }
    return out;
}

// Writes an RGBA colour into a four-float array. The fixtures give corners their own alphas (0.5,
// 0.25, 1), so a test can tell whose alpha a record took.
void SetColor(f32* color, f32 r, f32 g, f32 b, f32 a)
{
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

// A triangle patch over A (0,0,0), B (4,0,0), C (0,4,0), its corners in
// distinct colours; curved sides get a bordering triangle patch lifted out
// of the plane, so that they really bend.
struct STriangleFixture : SModelingFixture
{
    // The vertices are added while the fixture is constructed, before SetUp runs. The patch stays
    // null until MakeFlat or MakeCurved sets it.
    CCrystalMesh mesh;
    CCrystalVertex* a = mesh.AddVertex({0, 0, 0});
    CCrystalVertex* b = mesh.AddVertex({4, 0, 0});
    CCrystalVertex* c = mesh.AddVertex({0, 4, 0});
    CCrystalTrianglePatch* patch = nullptr;

    void SetUp() override
    {
        // The base SetUp runs first, and the corner colours are set before any patch is built, so
        // every build reads them.
        SModelingFixture::SetUp();
        SetColor(a->m_Color, 1, 0, 0, 0.5f);
        SetColor(b->m_Color, 0, 1, 0, 0.25f);
        SetColor(c->m_Color, 0, 0, 1, 1);
    }
    void MakeFlat()
    {
        // The corners go in the order A, B, C, counter-clockwise seen from +z, so the normal is
        // (0, 0, 1). The normal is updated at once because the winding check in
        // IndexTablesCoverTheGrid compares against m_Normal.
        patch = static_cast<CCrystalTrianglePatch*>(mesh.AddFace(ECrystalFace_TrianglePatch));
        mesh.SetTriangleCorners(patch, a, b, c);
        patch->UpdateNormal();
    }
    void MakeCurved()
    {
        // Each neighbour lists the shared side in the opposite order (b, a for side a-b) and has
        // its apex off the plane (z 1.5, 1 and -1). Every side of the patch thus borders two keyed
        // faces and bends. Keys 1 to 4 tell the faces apart.
        patch =
            static_cast<CCrystalTrianglePatch*>(AddKeyedFace(mesh, ECrystalFace_TrianglePatch, {a, b, c}, 1));
        CCrystalVertex* ab = mesh.AddVertex({2, -2, 1.5f});
        CCrystalVertex* bc = mesh.AddVertex({3, 3, 1});
        CCrystalVertex* ca = mesh.AddVertex({-2, 2, -1});
        AddKeyedFace(mesh, ECrystalFace_TrianglePatch, {b, a, ab}, 2);
        AddKeyedFace(mesh, ECrystalFace_TrianglePatch, {c, b, bc}, 3);
        AddKeyedFace(mesh, ECrystalFace_TrianglePatch, {a, c, ca}, 4);
    }
    void Rebuild(u32 level)
    {
        // SetDefaultSubdivLevel clamps to 5, as the 12-to-5 check below shows. The tests rely on
        // Update then building the patch at that level.
        mesh.SetDefaultSubdivLevel(level);
        mesh.Update();
    }
};

TEST_F(STriangleFixture, LevelsCountsAndClamp)
{
    // A patch made on its own starts at level 3. At level L a side holds n = 2^L + 1 points, the
    // triangular grid n(n + 1) / 2 of them, and there are 4^L triangles. Level 3 gives n = 9, 45
    // points and 64 triangles; level 4 gives 17, 153 and 256.
    CCrystalTrianglePatch fresh;
    EXPECT_EQ(fresh.GetLevel(), 3u);
    EXPECT_EQ(fresh.GetBuiltVertexCount(), 45u);
    EXPECT_EQ(fresh.GetTriangleCount(), 64u);
    fresh.SetLevel(4);
    EXPECT_EQ(fresh.GetBuiltVertexCount(), 153u);
    EXPECT_EQ(fresh.GetTriangleCount(), 256u);
    EXPECT_EQ(fresh.GetGridSize(1), 17u);
    // Levels stay where tables exist.
    fresh.SetLevel(9);
    // Level 9 falls back to 5, the highest level with an index table: n = 33, so 33 · 34 / 2 = 561
    // points.
    EXPECT_EQ(fresh.GetLevel(), 5u);
    EXPECT_EQ(fresh.GetBuiltVertexCount(), 561u);
    EXPECT_NE(fresh.GetTriangleIndices(), nullptr);
    mesh.SetDefaultSubdivLevel(12);
    EXPECT_EQ(mesh.m_DefaultSubdivLevel, 5u);
    // The same n(n + 1) / 2 rule, from level 0 (n = 2, 3 points) up to level 5.
    const u32 Counts[6] = {3, 6, 15, 45, 153, 561};
    for (u32 level = 0; level < 6; ++level)
        EXPECT_EQ(CCrystalTrianglePatch::BuiltCountOf(level), Counts[level]);
}

TEST_F(STriangleFixture, IndexListsOfLevelsZeroAndOne)
{
    // Level 1 has rows 0 1 2, then 3 4, then 5. Its four triangles are the upright ones at the
    // corners (0 1 3, 1 2 4, 3 4 5) and the inverted 3 1 4 in the middle, all wound the same way.
    const u16* zero = CCrystalTrianglePatch::GetIndexTable(0);
    ASSERT_EQ(CCrystalTrianglePatch::GetIndexTableCount(0), 1u);
    EXPECT_EQ(std::vector<u16>(zero, zero + 3), (std::vector<u16>{0, 1, 2}));
    const u16* one = CCrystalTrianglePatch::GetIndexTable(1);
    ASSERT_EQ(CCrystalTrianglePatch::GetIndexTableCount(1), 4u);
    EXPECT_EQ(std::vector<u16>(one, one + 12), (std::vector<u16>{0, 1, 3, 3, 1, 4, 1, 2, 4, 3, 4, 5}));
    // No table exists past level 5.
    EXPECT_EQ(CCrystalTrianglePatch::GetIndexTable(6), nullptr);
    // The tables live between start-up and shut-down.
    ModelingShutdown();
    // After ModelingShutdown the tables are gone. Two ModelingStartup calls in a row must still
    // leave them usable, with level 5 holding 4^5 = 1024 triangles.
    EXPECT_EQ(CCrystalTrianglePatch::GetIndexTable(1), nullptr);
    ModelingStartup();
    ModelingStartup();
    EXPECT_EQ(CCrystalTrianglePatch::GetIndexTableCount(5), 1024u);
}

TEST_F(STriangleFixture, IndexTablesCoverTheGrid)
{
    // For every level this checks: 4^L triangles, indices in range, every point used, winding that
    // agrees with the face normal, and each edge used at most twice, in opposite directions when
    // shared. It also checks 3 · 2^L border edges and V − E + F = 1 as for a disc (level 1: 6 − 9
    // + 4).
    MakeFlat();
    for (u32 level = 0; level <= 5; ++level)
    {
        Rebuild(level);
        const u32 vertices = patch->GetBuiltVertexCount();
        const u32 triangles = patch->GetTriangleCount();
        const u16* indices = patch->GetTriangleIndices();
        ASSERT_EQ(triangles, 1u << (2 * level));
        std::vector<bool> used(vertices, false);
        // Directed uses of every undirected edge.
        std::map<std::pair<u32, u32>, std::vector<std::pair<u32, u32>>> edges;
        u32 windingFaults = 0;
        for (u32 t = 0; t < triangles; ++t)
        {
            const u16* tri = indices + 3 * t;
            for (u32 k = 0; k < 3; ++k)
            {
                ASSERT_LT(tri[k], vertices);
                used[tri[k]] = true;
                const u32 from = tri[k];
                const u32 to = tri[(k + 1) % 3];
                // Keying by the ordered pair puts both directions of an edge in one entry, while
                // the list keeps the directions apart.
                edges[{std::min(from, to), std::max(from, to)}].push_back({from, to});
            }
            const SCrystalBuiltVertex* built = patch->GetBuiltVertices();
            // The cross product of the two edges leaving tri[0] points along the face normal only
            // when the triangle runs counter-clockwise seen from the normal's side.
            const GmVec3 n = (built[tri[1]].m_Position - built[tri[0]].m_Position)
                                 .Cross(built[tri[2]].m_Position - built[tri[0]].m_Position);
            windingFaults += n.Dot(patch->m_Normal) > 0.0f ? 0 : 1;
        }
        EXPECT_EQ(windingFaults, 0u) << level;
        for (u32 i = 0; i < vertices; ++i)
            EXPECT_TRUE(used[i]) << level << " " << i;
        u32 sides = 0;
        for (const auto& [key, uses] : edges)
        {
            ASSERT_LE(uses.size(), 2u);
            if (uses.size() == 1)
                ++sides;
            else
                EXPECT_EQ(uses[0].first, uses[1].second) << level; // opposite directions
        }
        // Each side has 2^L segments, and each segment belongs to one triangle only.
        EXPECT_EQ(sides, 3u << level) << level;
        EXPECT_EQ(s64(vertices) - s64(edges.size()) + s64(triangles), 1) << level;
    }
}

TEST_F(STriangleFixture, FlatBuildLiesInThePlaneWithCornerColours)
{
    MakeFlat();
    Rebuild(3);
    // At level 3 there are 9 points per side, spaced 4 / 8 = 0.5 apart. RowStart gives the first
    // index of row r, which holds n − r points.
    const u32 n = 9;
    const SCrystalBuiltVertex* built = patch->GetBuiltVertices();
    for (u32 r = 0; r < n; ++r)
    {
        for (u32 k = 0; k < n - r; ++k)
        {
            const SCrystalBuiltVertex& v = built[CCrystalTrianglePatch::RowStart(n, r) + k];
            ExpectNear(v.m_Position, {0.5f * f32(k), 0.5f * f32(r), 0.0f});
            EXPECT_EQ(v.m_Normal, (GmVec3{0, 0, 1}));
        }
    }
    // Every corner record carries its corner's colour; the grid blends them
    // with A's alpha.
    EXPECT_EQ(patch->GetBuiltVertexOf(a)->m_Color[0], 1.0f);
    EXPECT_EQ(patch->GetBuiltVertexOf(b)->m_Color[1], 1.0f);
    EXPECT_EQ(patch->GetBuiltVertexOf(c)->m_Color[2], 1.0f);
    // GetBuiltVertex(k) is checked here as corner k's record. B's red is 0, and C's record carries
    // A's alpha, 0.5, not C's own 1.
    EXPECT_EQ(patch->GetBuiltVertex(1)->m_Color[0], 0.0f);
    EXPECT_EQ(patch->GetBuiltVertex(2)->m_Color[3], 0.5f);
    // Row 4, point 2 lies at (1, 2). The weights are B 1/4, C 2/4 and A the remaining 1/4, giving
    // the colour (0.25, 0.25, 0.5).
    const SCrystalBuiltVertex& middle = built[CCrystalTrianglePatch::RowStart(n, 4) + 2];
    EXPECT_NEAR(middle.m_Color[0], 0.25f, 1e-6f);
    EXPECT_NEAR(middle.m_Color[1], 0.25f, 1e-6f);
    EXPECT_NEAR(middle.m_Color[2], 0.5f, 1e-6f);

    // Level 0: the three records are the corners, in their own colours.
    Rebuild(0);
    // At level 0 each record keeps its own corner's alpha (B's 0.25), unlike the grid above.
    EXPECT_EQ(patch->GetBuiltVertex(1)->m_Color[3], 0.25f);
    EXPECT_EQ(patch->GetBuiltVertex(2)->m_Position, c->m_Position);
}

TEST_F(STriangleFixture, CurvedBuildFollowsItsSides)
{
    MakeCurved();
    Rebuild(4);
    // At level 4 each side has 17 points. Row 0 runs from A (index 0) to B (index 16), and the
    // last record is C.
    const u32 n = 17;
    const SCrystalBuiltVertex* built = patch->GetBuiltVertices();
    ExpectNear(built[0].m_Position, a->m_Position);
    ExpectNear(built[n - 1].m_Position, b->m_Position);
    ExpectNear(built[patch->GetBuiltVertexCount() - 1].m_Position, c->m_Position);
    // The sides follow the edges' curves (a mean of three sweeps that meet
    // them there).
    CCrystalEdge* ab = mesh.FindEdge(a, b);
    SCrystalEdgeSample sample;
    // Point 4 of row 0 lies a quarter of the way from A. The edge may run either way, hence 0.25
    // or 0.75. The z check shows the side really left the plane.
    EvaluateEdge(ab, ab->m_VertexA == a ? 0.25f : 0.75f, sample);
    EXPECT_GT(std::fabs(sample.m_Point.z), 0.05f);
    ExpectNear(built[4].m_Position, sample.m_Point, 1e-4f);
    for (u32 i = 0; i < patch->GetBuiltVertexCount(); ++i)
        EXPECT_NEAR(built[i].m_Normal.GetLength(), 1.0f, 1e-5f) << i;
    // Colours: corners exact, apex C alone.
    EXPECT_EQ(built[patch->GetBuiltVertexCount() - 1].m_Color[2], 1.0f);
    EXPECT_EQ(built[patch->GetBuiltVertexCount() - 1].m_Color[0], 0.0f);
    EXPECT_EQ(built[n - 1].m_Color[1], 1.0f);
    EXPECT_EQ(built[0].m_Color[3], 0.5f);

    // One curved side: a single sweep, unscaled, still unit normals.
    for (CCrystalEdge* edge : {mesh.FindEdge(b, c), mesh.FindEdge(c, a)})
        edge->m_IsCurved = 0;
    // Update rebuilds only when m_ChangedFlags is set (see UpdateRebuildsOnceAndKeepsTheCounts),
    // so the flag is set by hand after the direct field edits.
    mesh.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    mesh.Update();
    EvaluateEdge(ab, ab->m_VertexA == a ? 0.25f : 0.75f, sample);
    ExpectNear(built[4].m_Position, sample.m_Point, 1e-4f);
    ExpectNear(built[patch->GetBuiltVertexCount() - 1].m_Position, c->m_Position);
    for (u32 i = 0; i < patch->GetBuiltVertexCount(); ++i)
        EXPECT_NEAR(built[i].m_Normal.GetLength(), 1.0f, 1e-5f) << i;
    // A face colour replaces the corners'.
    patch->m_HasColor = 1;
    SetColor(patch->m_Color, 0.1f, 0.2f, 0.3f, 0.4f);
    mesh.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    mesh.Update();
    // Index 20 is row 1, point 3 (row 1 starts at 17), an inner point. It takes the face's green,
    // 0.2, and the face's alpha, 0.4.
    EXPECT_NEAR(built[20].m_Color[1], 0.2f, 1e-6f);
    EXPECT_EQ(built[20].m_Color[3], 0.4f);
}

TEST_F(STriangleFixture, BordersAndTexCoords)
{
    MakeFlat();
    Rebuild(2);
    // The level-2 rows are 0–4, 5–8, 9–11, 12–13 and 14. Side 0-1 is row 0, side 1-2 the row ends,
    // and side 2-0 the row starts from C back to A. Asking for the reverse pair with false walks
    // the same points backwards.
    const u32 n = 5;
    const u32 last = 14;
    struct SCase
    {
        u32 a, b;
        std::vector<u32> forward;
    };
    const SCase Cases[] = {
        {0, 1, {0, 1, 2, 3, 4}},
        {1, 2, {4, 8, 11, 13, last}},
        {2, 0, {last, 12, 9, 5, 0}},
    };
    for (const SCase& c : Cases)
    {
        SCrystalBorder fwd, bwd;
        patch->GetBorder(fwd, c.a, c.b, true);
        patch->GetBorder(bwd, c.b, c.a, false);
        EXPECT_EQ(fwd.m_Count, n);
        EXPECT_EQ(Walk(fwd), c.forward) << c.a << c.b;
        std::vector<u32> reversed(c.forward.rbegin(), c.forward.rend());
        EXPECT_EQ(Walk(bwd), reversed) << c.a << c.b;
    }
    SCrystalBorder none;
    // A side needs two different corners; naming the same corner twice gives an empty border.
    patch->GetBorder(none, 1, 1, true);
    EXPECT_EQ(none.m_Count, 0u);

    // The first channel gets index 0. Before corners are set, its point 8 (row 1, point 3, at (3,
    // 1)) holds (x / 4, y / 4) = (0.75, 0.25).
    ASSERT_EQ(patch->AddTexCoordChannel(), 0);
    EXPECT_EQ(patch->m_TexCoordChannels[0].m_Built[8], (GmVec2{0.75f, 0.25f}));
    const GmVec2 corners[3] = {{1, 1}, {3, 1}, {1, 5}};
    // With corners (1, 1), (3, 1) and (1, 5), point 8 maps to (1, 1) + 0.75 · (2, 0) + 0.25 · (0,
    // 4) = (2.5, 2), and C's point 14 maps to (1, 5).
    patch->SetChannelCorners(0, corners, 3);
    patch->BuildTexCoords();
    EXPECT_EQ(patch->m_TexCoordChannels[0].m_Built[8], (GmVec2{2.5f, 2.0f}));
    EXPECT_EQ(patch->m_TexCoordChannels[0].m_Built[last], (GmVec2{1, 5}));
    // A new level gives the channel room for its vertices.
    Rebuild(4);
    // At level 4 the last of the 153 points is C, so the channel was rebuilt at the new size.
    EXPECT_EQ(patch->m_TexCoordChannels[0].m_Built[152], (GmVec2{1, 5}));
}

// A quad patch over A (0,0,0), B (2,0,0), C (0,2,0), D (2,2,0), corners in
// distinct colours.
struct SQuadFixture : SModelingFixture
{
    // The corners go in grid order A, B, C, D. A-B faces C-D and A-C faces B-D, while the
    // diagonals A-D and B-C are not sides.
    CCrystalMesh mesh;
    CCrystalVertex* a = mesh.AddVertex({0, 0, 0});
    CCrystalVertex* b = mesh.AddVertex({2, 0, 0});
    CCrystalVertex* c = mesh.AddVertex({0, 2, 0});
    CCrystalVertex* d = mesh.AddVertex({2, 2, 0});
    CCrystalQuadPatch* patch = nullptr;

    void SetUp() override
    {
        SModelingFixture::SetUp();
        SetColor(a->m_Color, 1, 0, 0, 0.5f);
        SetColor(b->m_Color, 0, 1, 0, 0.25f);
        SetColor(c->m_Color, 0, 0, 1, 1);
        SetColor(d->m_Color, 1, 1, 1, 1);
        // The once-only log flag is static, so it is cleared for every test. Otherwise a line
        // written by an earlier test would hide the one checked in
        // BothDirectionsCurvedAndGuideConflictLoggedOnce.
        CCrystalQuadPatch::s_GuideConflictLogged = false;
    }
    // The patch with its four sides as plain edges (no key, not curved).
    void MakeFlat()
    {
        // Key 1 is taken off every edge after the face is added, so no side starts with the
        // patch's key. Bend puts the key back on each side it curves.
        patch = static_cast<CCrystalQuadPatch*>(
            AddKeyedFace(mesh, ECrystalFace_QuadPatch, {a, b, c, d}, 1, false));
        for (CCrystalEdge* edge : mesh.m_Edges)
            edge->RemoveFaceKey(1);
    }
    // Bends the side from x to y with a triangle patch beyond it, the side
    // carrying both faces' keys.
    void Bend(CCrystalVertex* x, CCrystalVertex* y, const GmVec3& beyond, u32 key)
    {
        // The triangle lists the side as y, x, opposite to the quad, with a new vertex beyond it.
        // HasFaceKey keeps key 1 from being added twice when a side is bent again.
        CCrystalEdge* side = mesh.FindEdge(x, y);
        side->m_IsCurved = 1;
        if (!side->HasFaceKey(1))
            side->AddFaceKey(1);
        AddKeyedFace(mesh, ECrystalFace_TrianglePatch, {y, x, mesh.AddVertex(beyond)}, key);
    }
};

TEST_F(SQuadFixture, NewAndFlatPatchHoldTheCorners)
{
    CCrystalQuadPatch fresh;
    // A patch on its own, like one with no curved side, stays at level 0 both ways: just the four
    // corners, with two points per side.
    EXPECT_EQ(fresh.GetBuiltVertexCount(), 4u);
    EXPECT_EQ(fresh.m_LevelU + fresh.m_LevelV, 0u);
    MakeFlat();
    mesh.Update();
    EXPECT_EQ(patch->GetBuiltVertexCount(), 4u);
    for (u32 side = 0; side < 4; ++side)
        EXPECT_EQ(patch->GetGridSize(side), 2u);
    for (u32 k = 0; k < 4; ++k)
    {
        const SCrystalBuiltVertex* v = patch->GetBuiltVertex(k);
        EXPECT_EQ(v->m_Position, patch->GetCorner(k)->m_Position);
        EXPECT_EQ(v->m_Color[3], patch->GetCorner(k)->m_Color[3]);
    }
    // Target levels above 5 are clamped to 5.
    patch->SetTargetLevel(11);
    EXPECT_EQ(patch->GetTargetLevel(), 5u);
}

TEST_F(SQuadFixture, OnlyABCurvedGivesTwoRows)
{
    // With only A-B curved, the U direction gets 17 points and V stays at 2. That gives 17 · 2 =
    // 34 records, in rows of 17.
    MakeFlat();
    Bend(a, b, {1, -1, 1}, 2);
    mesh.Update();
    ASSERT_EQ(patch->GetCountU(), 17u);
    ASSERT_EQ(patch->GetCountV(), 2u);
    ASSERT_EQ(patch->GetBuiltVertexCount(), 34u);
    const SCrystalBuiltVertex* built = patch->GetBuiltVertices();
    CCrystalEdge* ab = mesh.FindEdge(a, b);
    for (u32 i = 0; i < 17; ++i)
    {
        const f32 t = f32(i) / 16.0f;
        SCrystalEdgeSample sample;
        // Row 0 lies on A-B's curve at t = i / 16, with the edge taken in whichever direction it
        // runs.
        EvaluateEdge(ab, ab->m_VertexA == a ? t : 1.0f - t, sample);
        ExpectNear(built[i].m_Position, sample.m_Point, 1e-4f);
        // The second row runs straight from C to D, with the side's chord
        // as its end tangents (entering at half length: not evenly spaced).
        const SCrystalHermite h = SCrystalHermite::At(t);
        // C is at x 0, D at x 2 and both tangents are (1, 0, 0), so x = 2·H01 + H10 + H11. With
        // the usual cubic Hermite basis, t = 0.25 gives 0.3125 + 0.140625 − 0.046875 = 0.40625,
        // not 0.5.
        ExpectNear(built[17 + i].m_Position, {2.0f * h.m_H01 + h.m_H10 + h.m_H11, 2.0f, 0.0f}, 1e-4f);
        EXPECT_NEAR(built[i].m_Normal.GetLength(), 1.0f, 1e-5f);
    }
    // The midpoint of row 0 has left the plane.
    EXPECT_GT(std::fabs(built[8].m_Position.z), 0.05f);
    EXPECT_EQ(patch->GetGridSize(0), 17u);
    EXPECT_EQ(patch->GetGridSize(3), 2u);
    // Corner records carry exactly their corners' colours, alpha of A.
    const f32* colors[4] = {a->m_Color, b->m_Color, c->m_Color, d->m_Color};
    for (u32 k = 0; k < 4; ++k)
    {
        for (u32 ch = 0; ch < 3; ++ch)
            EXPECT_EQ(patch->GetBuiltVertex(k)->m_Color[ch], colors[k][ch]) << k;
        // All four corner records take A's alpha, 0.5, even D's, whose own alpha is 1.
        EXPECT_EQ(patch->GetBuiltVertex(k)->m_Color[3], 0.5f);
    }
}

TEST_F(SQuadFixture, BothDirectionsCurvedAndGuideConflictLoggedOnce)
{
    MakeFlat();
    // Curving A-C as well brings V to 17 points too, so there are 17 · 17 = 289 records.
    Bend(a, b, {1, -1, 1}, 2);
    Bend(c, a, {-1, 1, -1}, 3);
    mesh.Update();
    EXPECT_EQ(patch->GetBuiltVertexCount(), 17u * 17u);
    for (u32 i = 0; i < patch->GetBuiltVertexCount(); ++i)
        EXPECT_NEAR(patch->GetBuiltVertices()[i].m_Normal.GetLength(), 1.0f, 1e-5f) << i;

    // Guides on A-B and on A-C: the line is written once however many
    // patches are built; the vertices then follow the column curves.
    CCrystalEdge* guideU = mesh.AddEdge(mesh.AddVertex({0, -1, 0}), mesh.AddVertex({2, -1, 0}));
    CCrystalEdge* guideV = mesh.AddEdge(mesh.AddVertex({-1, 0, 0}), mesh.AddVertex({-1, 2, 0}));
    // Both guides are straight edges one unit outside the patch. With guides on both A-B and A-C
    // the build reports the incompatibility.
    guideU->m_IsGuide = guideV->m_IsGuide = 1;
    mesh.FindEdge(a, b)->m_Guide = guideU;
    mesh.FindEdge(a, c)->m_Guide = guideV;
    // The capture is opened before the two forced rebuilds, so both are recorded. The second
    // search, started after the first hit, must fail because the static flag stops repeats.
    CLogCapture log;
    mesh.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    mesh.Update();
    mesh.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    mesh.Update();
    const std::string line =
        "Error : Guide not compatible on quad -> You may have graphical discontinuity.\r\n";
    const std::string text = log.Text();
    ASSERT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
    // The guided sides were placed on their guides; the A-B side of the grid
    // lies on it (the column curves meet A-B where it is evaluated).
    for (u32 i = 0; i < 17; ++i)
        EXPECT_NEAR(patch->GetBuiltVertices()[i].m_Position.y, -1.0f, 1e-5f) << i;
}

TEST_F(SQuadFixture, DegenerateStraightSidesUseTheAxes)
{
    // A and B at one place: the A-B tangents become (1, 0, 0), so row 0
    // leaves A along x and comes back.
    b->m_Position = a->m_Position;
    MakeFlat();
    // Only C-D is curved, yet U still gets 17 points even though A-B has zero length.
    Bend(c, d, {1, 3, 1}, 2);
    mesh.Update();
    ASSERT_EQ(patch->GetCountU(), 17u);
    const SCrystalBuiltVertex* built = patch->GetBuiltVertices();
    for (u32 i = 0; i < 17; ++i)
    {
        const f32 t = f32(i) / 16.0f;
        const SCrystalHermite h = SCrystalHermite::At(t);
        // Row 0 starts and ends at A, so its expected x is 0.5 · (H10 + H11). At i = 4 (t = 0.25)
        // that is 0.5 · (0.140625 − 0.046875) ≈ 0.047, hence the check against 0.04 below.
        ExpectNear(built[i].m_Position, {0.5f * (h.m_H10 + h.m_H11), 0, 0});
        // A zero-length side must still give finite normals.
        EXPECT_TRUE(std::isfinite(built[i].m_Normal.GetLength()));
    }
    EXPECT_GT(built[4].m_Position.x, 0.04f);
}

TEST_F(SQuadFixture, BordersForwardAndBackward)
{
    MakeFlat();
    // U is at level 2 and V at level 1: rows of nU = 5 points, three rows, 15 records.
    patch->SetLevels(2, 1);
    const u32 nU = 5;
    const u32 last = 14;
    struct SCase
    {
        u32 a, b;
        std::vector<u32> forward;
    };
    // Forward walks go round the patch in the order A, B, D, C, whichever corner is named first.
    // Side 0-2 runs from C (10) to A, side 2-3 from D (14) to C, and side 1-3 from B (4) to D in
    // steps of nU.
    const SCase Cases[] = {
        {0, 1, {0, 1, 2, 3, 4}},
        {0, 2, {10, 5, 0}},
        {2, 3, {last, 13, 12, 11, 10}},
        {1, 3, {4, 4 + nU, 4 + 2 * nU}},
    };
    for (const SCase& c : Cases)
    {
        SCrystalBorder fwd, bwd;
        patch->GetBorder(fwd, c.a, c.b, true);
        patch->GetBorder(bwd, c.b, c.a, false);
        EXPECT_EQ(Walk(fwd), c.forward) << c.a << c.b;
        std::vector<u32> reversed(c.forward.rbegin(), c.forward.rend());
        EXPECT_EQ(Walk(bwd), reversed) << c.a << c.b;
        // A border points into the patch's own built array.
        EXPECT_EQ(fwd.m_Vertices, patch->GetBuiltVertices());
    }
    SCrystalBorder none;
    // Corners 0 and 3 form a diagonal, so there is no border.
    patch->GetBorder(none, 0, 3, true);
    EXPECT_EQ(none.m_Count, 0u);
}

TEST_F(SQuadFixture, TexCoordsAreBilinear)
{
    MakeFlat();
    // U is at level 1 and V at level 2: rows of 3 points, five rows. Before corners are set, point
    // 5 (row 1, point 2) holds (1, 0.25), its fractions along U and V.
    patch->SetLevels(1, 2);
    ASSERT_EQ(patch->AddTexCoordChannel(), 0);
    EXPECT_EQ(patch->m_TexCoordChannels[0].m_Built[5], (GmVec2{1.0f, 0.25f}));
    const GmVec2 corners[4] = {{0, 0}, {2, 0}, {0, 4}, {2, 4}};
    // The corners map bilinearly. Point 7 (row 2, point 1) sits halfway both ways, giving (1, 2),
    // and point 14, which is D, gets (2, 4).
    patch->SetChannelCorners(0, corners, 4);
    patch->BuildTexCoords();
    EXPECT_EQ(patch->m_TexCoordChannels[0].m_Built[7], (GmVec2{1.0f, 2.0f}));
    EXPECT_EQ(patch->m_TexCoordChannels[0].m_Built[14], (GmVec2{2.0f, 4.0f}));
}

TEST_F(SQuadFixture, GridBuildsItsSubGrid)
{
    MakeFlat();
    patch->UpdateNormal();
    // The grid gets sizes for sub-grids 1 (5 × 5) and 2 (4 × 4). Attaching it drops the target
    // level to 0 and leaves 9 records, a 3 × 3 set whose centre is index 4.
    auto grid = std::make_unique<CGxBicubicGrid>();
    grid->SetDefault();
    grid->SetGridSize(1, 5, 5);
    grid->SetGridSize(2, 4, 4);
    patch->AttachGrid(std::move(grid));
    EXPECT_EQ(patch->GetTargetLevel(), 0u);
    EXPECT_EQ(patch->GetBuiltVertexCount(), 9u);
    mesh.Update();
    // The grid holds D as corner 3, the vectors from D to C and from D to B, and the face normal
    // set by UpdateNormal.
    const CGxBicubicGrid* held = patch->GetGrid();
    EXPECT_EQ(held->m_Corners[3], d->m_Position);
    EXPECT_EQ(held->m_Edges[2], c->m_Position - d->m_Position);
    EXPECT_EQ(held->m_Edges[3], b->m_Position - d->m_Position);
    EXPECT_EQ(held->m_Normal, (GmVec3{0, 0, 1}));
    // The default grid: its centre lifted by 0.2 along the face normal.
    ExpectNear(patch->GetBuiltVertices()[4].m_Position, {1, 1, 0.2f});
    EXPECT_EQ(patch->GetBuiltVertices()[4].m_Color[0], 1.0f);

    // The mesh's level names no sub-grid: the selected one is built.
    mesh.SetDefaultSubdivLevel(4);
    EXPECT_EQ(patch->GetTargetLevel(), 4u);
    // The centre is overwritten so that the check after Update shows the record was written again.
    patch->m_BuiltVertices[4].m_Position.Set(9, 9, 9);
    mesh.Update();
    ExpectNear(patch->GetBuiltVertices()[4].m_Position, {1, 1, 0.2f});

    // A sub-grid of 5 x 5 points builds 25 vertices; one of 4 x 4 (level 0
    // each way) still gets room for all 16 it writes.
    patch->SetTargetLevel(1);
    mesh.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    mesh.Update();
    EXPECT_EQ(patch->GetBuiltVertexCount(), 25u);
    ExpectNear(patch->GetBuiltVertices()[24].m_Position, d->m_Position);
    patch->SetTargetLevel(2);
    mesh.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    mesh.Update();
    EXPECT_EQ(patch->GetBuiltVertexCount(), 4u);
    ExpectNear(patch->GetBuiltVertices()[15].m_Position, d->m_Position);
}
} // namespace
