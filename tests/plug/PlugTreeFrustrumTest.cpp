// The frustum grid tree: grid building, the projected fill per view, the
// callbacks and the archive.
#include "plug/tree/PlugTreeFrustrum.h"
#include "PlugFuzzSeed.h"
#include "PlugShaderTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmFrustum.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/visual/PlugVisualGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
CPlugVisualGrid* OwnGrid(const CPlugTree& node)
{
    CPlugVisual* visual = node.GetVisual();
    return visual && visual->IsKindOf(CPlugVisualGrid::ClassId) ? static_cast<CPlugVisualGrid*>(visual)
                                                                : nullptr;
}

GmFrustum SquareFrustum()
{
    GmFrustum f{};
    // The update helper passes this same frustum, so WideCorner can rebuild from it the corner
    // rays that the update itself uses.
    f.SetPerspective(-1, -1, 1, 1, 1, 100);
    return f;
}

// The corner direction (x slope, y slope) of the frustum as the update widens it.
GmVec3 WideCorner(bool maxX, bool maxY)
{
    GmFrustum f = SquareFrustum();
    // The expected vertex positions hold only while these factors match the widening the tree
    // applies during the update.
    f.SetZoom(1.02f, 1.2f);
    // Each axis slope is scaled by the far distance and far is used as z, giving a corner
    // direction; normalizing it lets the plane-hit distances below be plain ray lengths.
    GmVec3 d{(maxX ? f.m_MaxSlopeX : f.m_MinSlopeX) * f.m_Far,
             (maxY ? f.m_MaxSlopeY : f.m_MinSlopeY) * f.m_Far, f.m_Far};
    d.Normalize();
    return d;
}

GmIso4 CameraAt(f32 height)
{
    GmIso4 camera;
    // Identity rotation: the camera looks along +z, and `height` raises it above the default
    // ground plane y = 0.
    camera.SetIdentity();
    camera.m_Trans.Set(0, height, 0);
    return camera;
}

void ExpectFrustrumNear(const GmVec3& a, const GmVec3& b, f32 tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void Update(CPlugTreeFrustrum& tree, const GmIso4& camera, bool& visible)
{
    const GmFrustum frustum = SquareFrustum();
    const GmBox box{};
    // The camera is passed as both transforms along with an empty box; `visible` is written by the
    // tree.
    tree.UpdateForView(frustum, box, camera, camera, visible);
}

using PlugTreeFrustrumFile = CShaderArchiveTest;
} // namespace

TEST(PlugTreeFrustrum, DefaultsAndReset)
{
    CMwNodRef<CPlugTreeFrustrum> tree = new CPlugTreeFrustrum;
    EXPECT_EQ(tree->GetGroundPlane().m_Normal, (GmVec3{0, 1, 0}));
    EXPECT_EQ(tree->GetFarZ(), 1000.0f);
    EXPECT_EQ(tree->GetNbVisualX(), 1u);
    EXPECT_EQ(tree->GetNbPointZ(), 50u);
    EXPECT_TRUE(tree->IsUpdated());
    EXPECT_TRUE(tree->HasFlag(CPlugTree::Flag_HasViewUpdate));
    EXPECT_FALSE(tree->HasFlag(CPlugTree::Flag_TestBBoxVisibility));
    EXPECT_EQ(tree->GetChunkCount(), 24u);

    // ResetGrid drops any children and gives the tree its own single 50 by 50 grid and a material
    // shader.
    tree->ResetGrid();
    const CPlugVisualGrid* grid = OwnGrid(*tree);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->GetNbPointX(), 50u);
    EXPECT_EQ(grid->GetNbPointZ(), 50u);
    EXPECT_EQ(grid->GetTexCoordSetCount(), 1u);
    EXPECT_EQ(grid->GetRangeX(), 100.0f);
    ASSERT_TRUE(tree->GetShader());
    EXPECT_TRUE(tree->GetShader()->IsKindOf(CPlugShaderMaterial::ClassId));
    EXPECT_EQ(tree->GetChildCount(), 0u);
}

TEST(PlugTreeFrustrum, BuildGridCases)
{
    struct SCase
    {
        // Requested visuals and points, the expected child count, the last holder's grid size, and
        // the counts the tree stores.
        u32 m_Vx, m_Vz, m_Px, m_Pz;
        u32 m_Children;
        u32 m_GridX, m_GridZ;
        u32 m_NbVisualX, m_NbPointX, m_NbPointZ;
    };
    // Points are split per visual and truncated, with at least 2 per grid. With 3 visuals of 50
    // points, 50/3 = 16 per child and 16·3 = 48 are stored. With 2 visuals of 3 points, 3/2 = 1 is
    // raised to 2, and 4 are stored.
    const SCase cases[] = {
        {2, 2, 50, 50, 4, 25, 25, 2, 50, 50}, {3, 1, 50, 50, 3, 16, 50, 3, 48, 50},
        {0, 1, 50, 50, 0, 50, 50, 1, 50, 50}, // 0 visuals taken as 1
        {1, 1, 1, 0, 0, 2, 2, 1, 2, 2},       // at least 2 points a grid
        {2, 1, 3, 4, 2, 2, 4, 2, 4, 4},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugTreeFrustrum> tree = new CPlugTreeFrustrum;
        tree->ResetGrid();
        // Holding a reference keeps the shader alive through the rebuild, so the pointer
        // comparison below tests identity.
        CMwNodRef<CPlugShader> shader = tree->GetShader();
        OwnGrid(*tree)->SetUseColorVertex(true);
        tree->BuildGrid(c.m_Vx, c.m_Vz, c.m_Px, c.m_Pz);
        EXPECT_EQ(tree->GetChildCount(), c.m_Children);
        EXPECT_EQ(tree->GetNbVisualX(), c.m_NbVisualX);
        EXPECT_EQ(tree->GetNbPointX(), c.m_NbPointX);
        EXPECT_EQ(tree->GetNbPointZ(), c.m_NbPointZ);
        // The last child stands for every child; an unsplit tree is checked through its own grid.
        const CPlugTree& holder = c.m_Children ? *tree->GetChild(c.m_Children - 1) : *tree;
        const CPlugVisualGrid* grid = OwnGrid(holder);
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->GetNbPointX(), c.m_GridX);
        EXPECT_EQ(grid->GetNbPointZ(), c.m_GridZ);
        // The shader and the vertex-colour flag survive the rebuild.
        EXPECT_EQ(holder.GetShader(), shader.Get());
        EXPECT_TRUE(grid->HasFlag(CPlugVisual::Flag_UseColorVertex));
        // The tree keeps a grid of its own exactly when it has no children.
        EXPECT_EQ(c.m_Children == 0, OwnGrid(*tree) != nullptr);
    }
}

TEST(PlugTreeFrustrum, MembersRebuild)
{
    CMwNodRef<CPlugTreeFrustrum> tree = new CPlugTreeFrustrum;
    const u32 two = 2;
    CMwMemberPath path;
    path.SetFromMemberIds({CPlugTreeFrustrum::Member_NbVisualZ});
    path.ResetCursor();
    // Setting NbVisualZ through the member path rebuilds the tree, here into 2 children.
    EXPECT_EQ(tree->ParamSet(&path, &two), MwParam_Ok);
    EXPECT_EQ(tree->GetChildCount(), 2u);
    EXPECT_EQ(tree->GetNbVisualZ(), 2u);
    CMwMemberPath reset;
    reset.SetFromMemberIds({CPlugTreeFrustrum::Member_ResetGrid});
    reset.ResetCursor();
    // The ResetGrid member takes no value and brings back the single default grid.
    tree->ParamSet(&reset, nullptr);
    EXPECT_EQ(tree->GetChildCount(), 0u);
    ASSERT_TRUE(OwnGrid(*tree));
    EXPECT_EQ(OwnGrid(*tree)->GetNbPointX(), 50u);
}

TEST(PlugTreeFrustrum, LookingUpIsInvisible)
{
    CMwNodRef<CPlugTreeFrustrum> tree = new CPlugTreeFrustrum;
    tree->BuildGrid(1, 1, 3, 3);
    GmIso4 camera = CameraAt(10);
    // Turned to look straight up: +z goes to +y.
    camera.m_Rot.m[4] = 0;
    camera.m_Rot.m[5] = 1;
    camera.m_Rot.m[7] = -1;
    camera.m_Rot.m[8] = 0;
    bool visible = true;
    Update(*tree, camera, visible);
    EXPECT_FALSE(visible);
}

TEST(PlugTreeFrustrum, HorizonClosesUpperCorners)
{
    CMwNodRef<CPlugTreeFrustrum> tree = new CPlugTreeFrustrum;
    tree->BuildGrid(1, 1, 3, 3);
    bool visible = true;
    Update(*tree, CameraAt(10), visible);
    EXPECT_TRUE(visible);
    const CPlugVisualGrid* grid = OwnGrid(*tree);
    const CPlugVertex* v = grid->GetVertices();
    // Row 0 runs between the lower corners' hits on the plane.
    const GmVec3 lowLeft = WideCorner(false, false);
    // A ray from height 10 falls by -lowLeft.y per unit of length, so it reaches y = 0 after 10 /
    // -lowLeft.y units.
    const GmVec3 p1 = GmVec3{0, 10, 0} + lowLeft * (10 / -lowLeft.y);
    ExpectFrustrumNear(v[0].m_Position, p1, 1e-3f);
    // The frustum is symmetric in x, so the lower-right hit mirrors the lower-left one.
    ExpectFrustrumNear(v[2].m_Position, GmVec3{-p1.x, 0, p1.z}, 1e-3f);
    // The last row: each upper corner closed 1000 beyond its neighbour's hit,
    // along the line from its own hit behind the camera.
    const GmVec3 upLeft = WideCorner(false, true);
    // The upper corner rises (y > 0), so the length comes out negative and this hit lies behind
    // the camera.
    const GmVec3 behind = GmVec3{0, 10, 0} + upLeft * (10 / -upLeft.y);
    // The default far distance of 1000 (see DefaultsAndReset) sets how far beyond the neighbour's
    // hit the corner is placed.
    const GmVec3 p0 = p1 + (p1 - behind).GetNormalized() * 1000;
    // The looser tolerance covers the float error that grows over 1000 units.
    ExpectFrustrumNear(v[6].m_Position, p0, 0.05f);
    EXPECT_NEAR(v[6].m_Position.y, 0, 1e-3f);
    // Middle row: perspective-corrected between the two edges.
    const f32 w =
        (v[2].m_Position - v[0].m_Position).GetLength() / (v[8].m_Position - v[6].m_Position).GetLength();
    // Perspective weight of the middle row. When w = 1 it gives b = 0.5, the plain midpoint; when
    // w = 0.5 it gives b = 0.25 / 0.75 ≈ 0.33.
    const f32 b = w * 0.5f / ((w - 1) * 0.5f + 1);
    ExpectFrustrumNear(v[3].m_Position, v[0].m_Position + (v[6].m_Position - v[0].m_Position) * b, 1e-2f);
    // Within a row, the middle vertex is the plain average of the row's two ends.
    ExpectFrustrumNear(v[4].m_Position, (v[3].m_Position + v[5].m_Position) * 0.5f, 1e-2f);
    // Texture set 0 follows (x, z).
    EXPECT_EQ(grid->GetTexCoordSet(0)[6].x, v[6].m_Position.x);
    EXPECT_EQ(grid->GetTexCoordSet(0)[6].y, v[6].m_Position.z);
}

TEST(PlugTreeFrustrum, ParallelCornerRays)
{
    CMwNodRef<CPlugTreeFrustrum> tree = new CPlugTreeFrustrum;
    // With 2 by 2 points, vertices 0 and 1 form the lower row and 2 and 3 the upper row.
    tree->BuildGrid(1, 1, 2, 2);
    // A plane tilted so that both upper corner rays run parallel to it.
    const GmVec3 up = WideCorner(false, true);
    GmPlane plane;
    // This normal is perpendicular to any direction with up's y and z parts, whatever its x. Both
    // upper corners differ only in the sign of x, so both upper rays are parallel to the plane.
    plane.m_Normal = GmVec3{0, up.z, -up.y}.GetNormalized();
    plane.m_D = 0;
    tree->SetGroundPlane(plane);
    bool visible = true;
    Update(*tree, CameraAt(10), visible);
    EXPECT_TRUE(visible);
    const CPlugVertex* v = OwnGrid(*tree)->GetVertices();
    // Two lower hits; each parallel corner goes along its own ray from its neighbour's hit.
    ExpectFrustrumNear(v[2].m_Position, v[0].m_Position + up * 1000, 0.05f);
    // The plane passes through the origin (D = 0), so a hit on it has zero dot product with the
    // normal.
    EXPECT_NEAR(plane.m_Normal.Dot(v[0].m_Position), 0, 1e-3f);
}

namespace
{
// Records, in order, the name of each callback that ran with this context.
struct SCalls
{
    std::vector<std::string> m_Names;
};

u32 OnView(void* context, CPlugTreeFrustrum*, const GmFrustum&, const GmBox&, const GmIso4&, const GmIso4&,
           bool& visible)
{
    static_cast<SCalls*>(context)->m_Names.push_back("view");
    visible = false;
    return 1;
}

void OnBefore(void* context, CPlugTreeFrustrum*)
{
    static_cast<SCalls*>(context)->m_Names.push_back("before");
}

u32 OnAfter(void* context, CPlugTreeFrustrum* node)
{
    // Records whether the node still holds its grid visual when the after callback runs.
    static_cast<SCalls*>(context)->m_Names.push_back(node->GetVisual() ? "after" : "after without grid");
    // A distinct value, so the test can see FillGrid return the after callback's result.
    return 7;
}
} // namespace

TEST(PlugTreeFrustrum, Callbacks)
{
    CMwNodRef<CPlugTreeFrustrum> tree = new CPlugTreeFrustrum;
    tree->BuildGrid(1, 1, 2, 2);
    SCalls first, last;
    tree->SetBeforeFillCallback(&first, &OnBefore);
    tree->SetAfterFillCallback(&last, &OnAfter);
    // Both setters store one shared context and the last one wins, so both fill callbacks receive
    // `last` and `first` stays empty.
    EXPECT_EQ(tree->GetCallbackContext(), &last);
    bool visible = true;
    Update(*tree, CameraAt(10), visible);
    EXPECT_TRUE(first.m_Names.empty());
    EXPECT_EQ(last.m_Names, (std::vector<std::string>{"before", "after"}));
    const GmVec3 corners[4] = {};
    EXPECT_EQ(tree->FillGrid(corners), 7u);

    // With IsUpdated off, the update still fills: before and after add two more names, taking the
    // count from 2 to 4.
    tree->SetIsUpdated(false);
    Update(*tree, CameraAt(10), visible);
    EXPECT_EQ(last.m_Names.size(), 4u);
    tree->SetIsUpdated(true);

    // The view callback takes the place of the fill: only "view" is added, and the false it writes
    // to `visible` reaches the caller.
    tree->SetViewUpdateCallback(&last, &OnView);
    Update(*tree, CameraAt(10), visible);
    EXPECT_FALSE(visible);
    EXPECT_EQ(last.m_Names.back(), "view");
    EXPECT_EQ(last.m_Names.size(), 5u);

    // A split grid has no grid of its own to fill.
    tree->SetViewUpdateCallback(nullptr, nullptr);
    tree->BuildGrid(2, 1, 4, 4);
    // A split tree returns 0 here rather than the after callback's 7.
    EXPECT_EQ(tree->FillGrid(corners), 0u);
}

TEST_F(PlugTreeFrustrumFile, ChunksAndAfterLoad)
{
    CMwNodRef<CPlugTreeFrustrum> tree = new CPlugTreeFrustrum;
    tree->BuildGrid(1, 2, 10, 12);
    tree->SetFarZ(250);
    const std::string bytes = Save(tree.Get());
    CClassicBufferMemory seed;
    seed.Write(bytes.data(), static_cast<u32>(bytes.size()));
    WriteKnvReadSeed("tree_frustrum", seed);
    // The same file under the two older chunk ids, as reader seeds.
    for (const u32 chunk : {CPlugTreeFrustrum::ClassId, CPlugTreeFrustrum::ClassId + 1})
    {
        std::string older = bytes;
        const u32 current = CPlugTreeFrustrum::ClassId + 2;
        // The id is searched for in native byte order, and find takes its first occurrence.
        const size_t at = older.find(std::string(reinterpret_cast<const char*>(&current), 4));
        ASSERT_NE(at, std::string::npos);
        older.replace(at, 4, reinterpret_cast<const char*>(&chunk), 4);
        CClassicBufferMemory oldSeed;
        oldSeed.Write(older.data(), static_cast<u32>(older.size()));
        WriteKnvReadSeed(chunk == CPlugTreeFrustrum::ClassId ? "tree_frustrum_0" : "tree_frustrum_1",
                         oldSeed);
    }
    CMwNodRef<CPlugTreeFrustrum> back = RoundTrip(tree.Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetFarZ(), 250.0f);
    EXPECT_EQ(back->GetNbVisualZ(), 2u);
    EXPECT_EQ(back->GetNbPointZ(), 12u);
    EXPECT_EQ(back->GetChildCount(), 2u);

    // An older node without the view-update bit: set, and the child grids
    // get texture coordinates.
    tree->SetFlag(CPlugTree::Flag_HasViewUpdate, false);
    tree->SetFlag(CPlugTree::Flag_TestBBoxVisibility, true);
    tree->GetChild(0)->GetVisual()->RemoveAllTexCoords();
    CMwNodRef<CPlugTreeFrustrum> old = RoundTrip(tree.Get());
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->HasFlag(CPlugTree::Flag_HasViewUpdate));
    EXPECT_FALSE(old->HasFlag(CPlugTree::Flag_TestBBoxVisibility));
    EXPECT_EQ(old->GetChild(0)->GetVisual()->GetTexCoordSetCount(), 1u);
    EXPECT_EQ(old->GetChild(1)->GetVisual()->GetTexCoordSetCount(), 1u);
}

TEST(PlugTreeFrustrum, OldChunksRebuildTwentyByTwenty)
{
    // Chunk ClassId stores the far distance followed by a node reference; ClassId + 1 stores it
    // followed by two words. Either way the read rebuilds a 20 by 20 grid, so the words 7 and 9
    // leave no trace.
    for (const u32 chunk : {CPlugTreeFrustrum::ClassId, CPlugTreeFrustrum::ClassId + 1})
    {
        CClassicBufferMemory stream;
        {
            CClassicArchive ar;
            ar.OpenWrite(&stream);
            f32 farZ = 300;
            ar.ArchiveReal(&farZ);
            u32 words[2] = {7, 9};
            if (chunk == CPlugTreeFrustrum::ClassId)
            {
                CMwNod* none = nullptr;
                ar.ArchiveNodRef(none);
            }
            else
                ar.ArchiveNat32(words, 2);
            ar.CloseWrite();
        }
        CClassicArchive ar;
        ar.OpenRead(&stream);
        CMwNodRef<CPlugTreeFrustrum> tree = new CPlugTreeFrustrum;
        tree->ArchiveChunk(ar, chunk);
        ar.CloseRead();
        EXPECT_EQ(tree->GetFarZ(), 300.0f);
        EXPECT_EQ(tree->GetNbPointX(), 20u);
        EXPECT_EQ(tree->GetNbPointZ(), 20u);
        ASSERT_TRUE(OwnGrid(*tree));
        EXPECT_EQ(OwnGrid(*tree)->GetNbPointX(), 20u);
    }
}
