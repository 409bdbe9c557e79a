/*
 * Checks how a tree of plug nodes is merged into fewer nodes and visuals. Small helpers build
 * triangle lists, crystal surfaces and geometry children, and MergeOf runs CPlugTree::Merge and
 * holds its output in a node reference. The tests cover a single node, located siblings, the flags
 * and limits that split batches, and joining a batch by near lights and shader content. They also
 * cover nodes that cannot merge, surface-only nodes, welding, level-of-detail children,
 * SetMergedVisual and the joining of texture coordinates and tangents.
 */
#include "PlugShaderTestUtil.h"
#include "PlugTreeTestUtil.h"
#include "geometry/GmMath.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSurfaceCrystal.h"
#include "plug/solid/PlugSurfaceGeom.h"
#include "plug/tree/PlugTreeVisualMip.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{
using PlugTreeMergeTest = CShaderArchiveTest;

// A triangle list of `triangles` triangles over 3 vertices each, placed from
// `origin` along x; normals of length 2 along +x (to see they are turned but
// not renormalised).
CPlugVisualIndexedTriangles* NewMergeTriangles(const GmVec3& origin, u32 triangles = 1,
                                               bool degenerate = false)
{
    // Each triangle has three vertices of its own and index i points at vertex i, so two triangles
    // give six vertices indexed 0 to 5.
    const u32 n = 3 * triangles;
    CPlugVertex* vertices = new CPlugVertex[n];
    u16* indices = new u16[n];
    for (u32 i = 0; i < n; ++i)
    {
        // A degenerate list puts every vertex on `origin`, because both the x step and the y
        // offset become zero, so welding can collapse the triangle.
        const f32 step = degenerate ? 0.f : static_cast<f32>(i);
        vertices[i] = CPlugVertex{
            {origin.x + step, origin.y + (i % 3 == 1 ? 1.f : 0.f) * (degenerate ? 0.f : 1.f), origin.z},
            {2.f, 0.f, 0.f},
            {1.f, 1.f, 1.f, 1.f}};
        // Indices are 16-bit. The largest list used below, 21845 triangles, gives 65535 vertices,
        // which still fits.
        indices[i] = static_cast<u16>(i);
    }
    CPlugVisualIndexedTriangles* visual = new CPlugVisualIndexedTriangles;
    visual->SetGeometry(n, vertices, n, indices);
    // The bounds are computed after the geometry is set, so the box matches the new vertices.
    visual->UpdateBBox();
    return visual;
}

CPlugTree* AddGeometryChild(CPlugTree& parent, CPlugVisual* visual, CPlugShader* shader)
{
    CPlugTree* child = new CPlugTree;
    child->SetVisual(visual, shader, false);
    parent.AddChild(child);
    // The child's box is updated after it is attached to the parent.
    child->UpdateBBox(true);
    return child;
}

// One triangle in the z = 0 plane, spanning x to x + 1 along x and 0 to 1 along y, with normal +z.
CPlugSurfaceCrystal* NewCrystal(f32 x)
{
    CPlugSurfaceCrystal* surface = new CPlugSurfaceCrystal;
    GmSurf& mesh = surface->GetMesh();
    mesh.InitMesh();
    mesh.m_Vertices.SetCount(3);
    mesh.m_Vertices[0] = {x, 0.f, 0.f};
    mesh.m_Vertices[1] = {x + 1.f, 0.f, 0.f};
    mesh.m_Vertices[2] = {x, 1.f, 0.f};
    mesh.m_Triangles.SetCount(1);
    mesh.m_Triangles[0] = GmMeshTriangle{{0.f, 0.f, 1.f}, 0.f, {0, 1, 2}, 0, 0};
    // The mesh tree is built from the filled vertices and triangles before the surface box is
    // updated.
    mesh.BuildMeshTree();
    surface->UpdateBBox();
    return surface;
}

CMwNodRef<CPlugTree> MergeOf(CPlugTree& root, const TreeMergeParams& params = {})
{
    CPlugTree* out = nullptr;
    // Merge writes its result through `out`. If it writes nothing, the returned reference is
    // empty, which the tests check with ASSERT_TRUE.
    root.Merge(out, params);
    return CMwNodRef<CPlugTree>(out);
}

const CPlugVertex* VerticesOf(const CPlugTree& node)
{
    // The node's visual must be a CPlugVisual3D, because the cast is not checked.
    return static_cast<const CPlugVisual3D*>(node.GetVisual())->GetVertices();
}

std::vector<u16> IndicesOf(const CPlugTree& node)
{
    CFastBuffer<u16>& indices = static_cast<CPlugVisualIndexed*>(node.GetVisual())->GetIndices();
    // The indices are copied into a std::vector so that EXPECT_EQ can compare them with a list.
    return std::vector<u16>(indices.begin(), indices.end());
}
} // namespace

TEST_F(PlugTreeMergeTest, OneNodeGivesOneMergedNodeNotAGroup)
{
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CMwNodRef<CPlugTree> root = new CPlugTree;
    root->SetVisual(NewMergeTriangles({0, 0, 0}), shader.Get(), false);

    CMwNodRef<CPlugTree> merged = MergeOf(*root);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->GetChildCount(), 0u);
    ASSERT_NE(merged->GetVisual(), nullptr);
    // The merged node gets a visual of its own, not the source's, but it keeps the same class,
    // vertex count and shader.
    EXPECT_NE(merged->GetVisual(), root->GetVisual());
    EXPECT_EQ(merged->GetVisual()->GetClassId(), CPlugVisualIndexedTriangles::ClassId);
    EXPECT_EQ(merged->GetVisual()->GetVertexCount(), 3u);
    EXPECT_EQ(merged->GetShader(), shader.Get());
}

TEST_F(PlugTreeMergeTest, SiblingsJoinInCollectionOrderMovedByTheirLocations)
{
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CMwNodRef<CPlugTree> root = new CPlugTree;
    CPlugTree* a = AddGeometryChild(*root, NewMergeTriangles({0, 0, 0}), shader.Get());
    AddGeometryChild(*root, NewMergeTriangles({5, 0, 0}, 2), shader.Get());
    // A quarter turn about z and a move of 10 along y.
    GmIso4 location = GmIso4Identity;
    location.RotateZ(GmPi / 2);
    location.m_Trans.Set(0.f, 10.f, 0.f);
    a->SetLocation(location);
    a->SetUseLocation(true);
    a->UpdateBBox(true);

    CMwNodRef<CPlugTree> merged = MergeOf(*root);
    ASSERT_TRUE(merged && merged->GetVisual());
    // Vertex count: 3 from a plus 6 from the two-triangle sibling gives 9.
    ASSERT_EQ(merged->GetVisual()->GetVertexCount(), 9u);
    const CPlugVertex* v = VerticesOf(*merged);
    // a's vertex 1 (1, 1, 0) turned and moved; its normal turned, length 2 kept.
    GmVec3 expected;
    // The expected point comes from the same location, so the test does not depend on the
    // rotation's sign convention.
    expected.SetTransformed({1.f, 1.f, 0.f}, location);
    EXPECT_NEAR(v[1].m_Position.x, expected.x, 1e-5f);
    EXPECT_NEAR(v[1].m_Position.y, expected.y, 1e-5f);
    EXPECT_NEAR(v[0].m_Normal.GetLength(), 2.f, 1e-5f);
    // The normal (2, 0, 0) turned a quarter about z lies along y. fabs accepts either sign, and a
    // length of 2 shows it was not renormalised.
    EXPECT_NEAR(std::fabs(v[0].m_Normal.y), 2.f, 1e-5f);
    // The second sibling's vertices follow unmoved, its indices offset by 3.
    EXPECT_EQ(v[3].m_Position.x, 5.f);
    // The sibling's own indices 0 to 5 become 3 to 8 after a's three vertices.
    EXPECT_EQ(IndicesOf(*merged), (std::vector<u16>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The source is untouched.
    EXPECT_EQ(static_cast<CPlugVisual3D*>(a->GetVisual())->GetVertices()[1].m_Position.x, 1.f);
}

TEST_F(PlugTreeMergeTest, FlagsAndLimitsSplitBatches)
{
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    struct
    {
        const char* name;
        u32 flags;
        f32 maxExtent;
        u32 maxVertices;
        bool hideSecond;
        // This field counts triangles per node, each with 3 vertices, not vertices.
        u32 vertices; // per node, in triangles of 3
        u32 expectedBatches;
    } const cases[] = {
        {"no limits", 0, 0.f, 0, true, 1, 1},
        {"visibility matched", TreeMergeParams::Flag_MatchFlags, 0.f, 0, true, 1, 2},
        {"extent too small", TreeMergeParams::Flag_LimitExtent, 5.f, 0, false, 1, 2},
        {"extent large enough", TreeMergeParams::Flag_LimitExtent, 100.f, 0, false, 1, 1},
        {"vertex limit", TreeMergeParams::Flag_LimitVertexCount, 0.f, 5, false, 1, 2},
        {"16-bit indices without a limit", TreeMergeParams::Flag_MatchFlags, 0.f, 0, false, 13334, 2},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugTree> root = new CPlugTree;
        AddGeometryChild(*root, NewMergeTriangles({0, 0, 0}, c.vertices), shader.Get());
        CPlugTree* second = AddGeometryChild(*root, NewMergeTriangles({20, 0, 0}, c.vertices), shader.Get());
        second->SetFlag(CPlugTree::Flag_IsVisible, !c.hideSecond);
        TreeMergeParams params;
        params.m_Flags = c.flags;
        params.m_MaxExtent = c.maxExtent;
        params.m_MaxVertexCount = c.maxVertices;
        CMwNodRef<CPlugTree> merged = MergeOf(*root, params);
        // A merge that yields one batch returns a leaf with no children, so zero children counts
        // as one batch.
        const u32 batches = merged->GetChildCount() ? merged->GetChildCount() : 1;
        EXPECT_EQ(batches, c.expectedBatches) << c.name;
        if (batches == 2)
        {
            // When the merge splits, the group node is expected to stay rooted and visible.
            EXPECT_TRUE(merged->HasFlag(CPlugTree::Flag_IsRooted)) << c.name;
            EXPECT_TRUE(merged->IsVisible()) << c.name;
            for (u32 i = 0; i < 2; ++i)
                EXPECT_LE(merged->GetChild(i)->GetVisual()->GetVertexCount(), 0xFFFFu) << c.name;
        }
        // With no limits, the hidden second node still joins (one batch). Matching flags keeps it
        // apart, and its batch comes second and stays hidden.
        if (c.flags & TreeMergeParams::Flag_MatchFlags && c.hideSecond)
        {
            EXPECT_FALSE(merged->GetChild(1)->IsVisible()) << c.name;
        }
    }
}

TEST_F(PlugTreeMergeTest, JoiningFollowsLightsAndShaderContent)
{
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CMwNodRef<CPlugShaderMaterial> sameContent = new CPlugShaderMaterial;
    CMwNodRef<CPlugShaderMaterial> otherContent = new CPlugShaderMaterial;
    const f32 red[4] = {1.f, 0.f, 0.f, 1.f};
    otherContent->SetDiffuse(false, red);

    // 0xFFFF stands for no near light in a slot.
    constexpr u16 None = 0xFFFF;
    struct
    {
        const char* name;
        std::vector<std::pair<u16, u16>> batchLights;
        std::pair<u16, u16> nodeLights;
        CPlugShader* nodeShader;
        bool joins;
    } const cases[] = {
        {"no light on the node", {{1, 2}}, {None, 5}, shader.Get(), true},
        {"same pair", {{1, 2}}, {1, 2}, shader.Get(), true},
        {"pair reversed", {{1, 2}}, {2, 1}, shader.Get(), true},
        {"first matches, second differs", {{1, 2}}, {1, 3}, shader.Get(), false},
        {"a third light", {{1, 2}}, {3, None}, shader.Get(), false},
        {"one light in the batch, new second", {{1, None}}, {1, 4}, shader.Get(), true},
        {"one light in the batch, node's second is it", {{1, None}}, {4, 1}, shader.Get(), true},
        {"one light in the batch, unrelated", {{1, None}}, {4, 5}, shader.Get(), false},
        {"lights spread over entries", {{None, 1}, {2, None}}, {2, 1}, shader.Get(), true},
        {"shaders with equal content", {}, {None, None}, sameContent.Get(), true},
        {"shaders with other content", {}, {None, None}, otherContent.Get(), false},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugTree> root = new CPlugTree;
        std::vector<CPlugTree*> entries;
        for (const auto& lights : c.batchLights)
        {
            entries.push_back(AddGeometryChild(*root, NewMergeTriangles({0, 0, 0}), shader.Get()));
            entries.back()->SetNearLights(lights.first, lights.second);
        }
        if (entries.empty())
            entries.push_back(AddGeometryChild(*root, NewMergeTriangles({0, 0, 0}), shader.Get()));
        TreeBatchList list;
        TreeBatch* batch =
            AddTreeBatch(list, TreeBatch::Kind_Merge, false, entries[0], TreeCollectLocation{});
        for (size_t i = 1; i < entries.size(); ++i)
            batch->m_Entries.Add(TreeBatchEntry{entries[i], 0, GmIso4Identity});
        CPlugTree* node = AddGeometryChild(*root, NewMergeTriangles({0, 0, 0}), c.nodeShader);
        node->SetNearLights(c.nodeLights.first, c.nodeLights.second);
        TreeMergeParams params;
        params.m_Flags = TreeMergeParams::Flag_MatchNearLights;
        const u32 before = batch->m_VertexCount;
        EXPECT_EQ(node->CanJoinBatch(*batch, params), c.joins) << c.name;
        // A successful join adds the node's vertices to the batch count (3 for one triangle). A
        // refusal leaves the count alone.
        EXPECT_EQ(batch->m_VertexCount, before + (c.joins ? 3u : 0u)) << c.name;
        // A closed batch refuses every node, even one that was just accepted.
        batch->m_Closed = 1;
        EXPECT_FALSE(node->CanJoinBatch(*batch, params)) << c.name;
        FreeTreeBatches(list);
    }
}

TEST_F(PlugTreeMergeTest, UnmergeableNodesAreKeptAndStillGrouped)
{
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CMwNodRef<CPlugTree> root = new CPlugTree;
    // The last argument gives the box visual two sub-visuals, which keeps the node out of merging.
    CPlugTree* split = AddGeometryChild(*root, NewBoxVisual({0, 0, 0}, {1, 1, 1}, 2), shader.Get());
    split->SetId(MwId(7));

    // Two sub-visuals: a copy of the node first, then the merged batch.
    CMwNodRef<CPlugTree> merged = MergeOf(*root);
    ASSERT_EQ(merged->GetChildCount(), 2u);
    // The kept node comes first, sharing the source visual and its id 7. The merged batch follows
    // with a visual of its own holding 2 vertices.
    EXPECT_EQ(merged->GetChild(0)->GetVisual(), split->GetVisual());
    EXPECT_EQ(merged->GetChild(0)->GetId(), MwId(7));
    EXPECT_NE(merged->GetChild(1)->GetVisual(), split->GetVisual());
    EXPECT_EQ(merged->GetChild(1)->GetVisual()->GetVertexCount(), 2u);
}

TEST_F(PlugTreeMergeTest, SurfaceOnlyNodesMergeTheirCrystalsOrShareTheSurface)
{
    CMwNodRef<CPlugTree> root = new CPlugTree;
    CPlugTree* a = new CPlugTree;
    a->SetSurface(NewCrystal(0.f));
    root->AddChild(a);
    CPlugTree* b = new CPlugTree;
    b->SetSurface(NewCrystal(5.f));
    GmIso4 moved = GmIso4Identity;
    // b is lifted by 3 along z, and merging is expected to apply that lift to its crystal's
    // vertices.
    moved.m_Trans.Set(0.f, 0.f, 3.f);
    b->SetLocation(moved);
    b->SetUseLocation(true);
    root->AddChild(b);
    root->UpdateBBox(true);

    CMwNodRef<CPlugTree> merged = MergeOf(*root);
    // Surface-only nodes give a leaf with no visual that is marked collidable. It holds one
    // crystal with both triangles.
    ASSERT_EQ(merged->GetChildCount(), 0u);
    EXPECT_EQ(merged->GetVisual(), nullptr);
    EXPECT_TRUE(merged->HasFlag(CPlugTree::Flag_IsCollidable));
    ASSERT_TRUE(merged->GetSurface() && merged->GetSurface()->IsKindOf(CPlugSurfaceCrystal::ClassId));
    const GmSurf& mesh = static_cast<CPlugSurfaceCrystal*>(merged->GetSurface())->GetMesh();
    ASSERT_EQ(mesh.m_Triangles.GetCount(), 2u);
    // Vertex 3 is b's first vertex, at z 0 + 3 = 3.
    EXPECT_EQ(mesh.m_Vertices[3].z, 3.f);

    // Another kind of surface is shared.
    CMwNodRef<CPlugSurfaceGeom> geom = new CPlugSurfaceGeom;
    CMwNodRef<CPlugTree> single = new CPlugTree;
    single->SetSurface(geom.Get());
    // A surface that is not a crystal is passed through as the same object.
    EXPECT_EQ(MergeOf(*single)->GetSurface(), geom.Get());
}

TEST_F(PlugTreeMergeTest, WeldingThatEmptiesAVisualHidesItsNode)
{
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CMwNodRef<CPlugTree> root = new CPlugTree;
    // All three vertices sit at (1, 1, 1), so welding within 0.001 collapses the only triangle.
    root->SetVisual(NewMergeTriangles({1, 1, 1}, 1, true), shader.Get(), false);
    TreeMergeParams params;
    params.m_Weld = 1;
    params.m_WeldPosition = 0.001f;
    params.m_WeldAngle = 0.1f;
    params.m_WeldColor = 0.01f;
    params.m_WeldTexCoord = 0.01f;
    CMwNodRef<CPlugTree> merged = MergeOf(*root, params);
    // The emptied merged node is hidden, while the source root keeps its visibility.
    EXPECT_FALSE(merged->IsVisible());
    EXPECT_TRUE(root->IsVisible());
}

TEST_F(PlugTreeMergeTest, LevelOfDetailChildrenCombineTheirLastLevels)
{
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CMwNodRef<CPlugTree> root = new CPlugTree;
    const f32 switches[2] = {30.f, 20.f};
    for (u32 k = 0; k < 2; ++k)
    {
        CPlugTreeVisualMip* mip = new CPlugTreeVisualMip;
        for (u32 level = 0; level < 2; ++level)
        {
            CPlugTree* node = new CPlugTree;
            // Level 0 has two triangles (6 vertices) and level 1 has one (3 vertices). Each mip
            // sits 10 further along x.
            node->SetVisual(NewMergeTriangles({10.f * k, 0, 0}, level ? 1 : 2), shader.Get(), false);
            node->UpdateBBox(true);
            // Level 0 switches at 30 for the first mip and 20 for the second. The last level's
            // 1000 does not survive the merge, whose last level reaches FLT_MAX.
            mip->AddLevel(node, level ? 1000.f : switches[k]);
        }
        root->AddChild(mip);
    }

    CMwNodRef<CPlugTree> merged = MergeOf(*root);
    ASSERT_TRUE(merged && merged->IsKindOf(CPlugTreeVisualMip::ClassId));
    auto* combined = static_cast<CPlugTreeVisualMip*>(merged.Get());
    ASSERT_EQ(combined->GetLevelCount(), 2u);
    // Both mips switch at or below 30, so the combined near level ends at 30.
    EXPECT_EQ(combined->GetLevelFarZ(0), 30.f);
    EXPECT_EQ(combined->GetLevelFarZ(1), FLT_MAX);
    // Near: the two level-of-detail nodes, each merged level by level.
    CPlugTree* nearLevel = combined->GetLevel(0);
    ASSERT_EQ(nearLevel->GetChildCount(), 2u);
    for (u32 k = 0; k < 2; ++k)
    {
        CPlugTree* own = nearLevel->GetChild(k);
        ASSERT_TRUE(own->IsKindOf(CPlugTreeVisualMip::ClassId));
        EXPECT_EQ(static_cast<CPlugTreeVisualMip*>(own)->GetLevelFarZ(0), switches[k]);
        EXPECT_FALSE(
            static_cast<CPlugTreeVisualMip*>(own)->GetLevel(1)->HasFlag(CPlugTree::Flag_IsCollidable));
    }
    // Far: both last levels in one merged visual, not collidable.
    CPlugTree* farLevel = combined->GetLevel(1);
    ASSERT_NE(farLevel->GetVisual(), nullptr);
    // The two last levels of 3 vertices each are joined into one visual of 6.
    EXPECT_EQ(farLevel->GetVisual()->GetVertexCount(), 6u);
    EXPECT_FALSE(farLevel->HasFlag(CPlugTree::Flag_IsCollidable));
}

TEST_F(PlugTreeMergeTest, SetMergedVisualJoinsVisualsWithinSixteenBitIndices)
{
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CMwNodRef<CPlugTree> node = new CPlugTree;
    CMwNodRef<CPlugVisual> a = NewMergeTriangles({0, 0, 0});
    CMwNodRef<CPlugVisual> b = NewMergeTriangles({5, 0, 0});
    a->SetUseColorVertex(true);
    CFastBuffer<CPlugVisual*> visuals;
    // An empty list fails, and so does a null shader with visuals present.
    EXPECT_FALSE(node->SetMergedVisual(shader.Get(), visuals));
    visuals.Add(a.Get());
    visuals.Add(b.Get());
    EXPECT_FALSE(node->SetMergedVisual(nullptr, visuals));
    ASSERT_TRUE(node->SetMergedVisual(shader.Get(), visuals));
    EXPECT_EQ(node->GetShader(), shader.Get());
    EXPECT_EQ(node->GetVisual()->GetVertexCount(), 6u);
    // a's vertex colour flag is not carried into the joined visual.
    EXPECT_FALSE(node->GetVisual()->HasFlag(CPlugVisual::Flag_UseColorVertex));
    EXPECT_EQ(IndicesOf(*node), (std::vector<u16>{0, 1, 2, 3, 4, 5}));

    // 21845 triangles give 65535 vertices, and 6 more make 65541. That is over what 16-bit indices
    // can address, so the join fails, keeps the old visual and logs once.
    CMwNodRef<CPlugVisual> large = NewMergeTriangles({0, 0, 0}, 21845);
    visuals.Add(large.Get());
    ClearLog();
    CPlugVisual* before = node->GetVisual();
    EXPECT_FALSE(node->SetMergedVisual(shader.Get(), visuals));
    EXPECT_EQ(node->GetVisual(), before);
    EXPECT_EQ(CountInLog("too many vertices for 16-bit indices"), 1u);
}

namespace
{
// A material whose vertex shader would take tangents.
class CTangentShader : public CPlugShaderMaterial
{
public:
    CTangentShader()
    {
        // The shader asks for tangents and two texture coordinate sets. The merge is expected to
        // produce both for the joined visual.
        SetFlag(Flag_UsesVertexTangent, true);
        SetTexCoordCount(2);
    }
};
} // namespace

TEST_F(PlugTreeMergeTest, TexCoordsAreJoinedAndTangentsCopiedUnturned)
{
    CMwNodRef<CTangentShader> shader = new CTangentShader;
    CMwNodRef<CPlugTree> root = new CPlugTree;
    CPlugVisualIndexedTriangles* turned = NewMergeTriangles({0, 0, 0});
    turned->AddTexCoordSet(new GmVec2[3]{{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}});
    // Only the turned part has tangents, all along +x.
    turned->GetTangents().SetCount(3);
    for (GmVec3& t : turned->GetTangents())
        t = {1.f, 0.f, 0.f};
    CPlugTree* a = AddGeometryChild(*root, turned, shader.Get());
    GmIso4 location = GmIso4Identity;
    location.RotateZ(GmPi / 2);
    a->SetLocation(location);
    a->SetUseLocation(true);
    a->UpdateBBox(true);
    CPlugVisualIndexedTriangles* plain = NewMergeTriangles({5, 0, 0});
    plain->AddTexCoordSet(new GmVec2[3]{{0.5f, 0.5f}, {1.f, 0.5f}, {0.5f, 1.f}});
    CPlugTree* b = AddGeometryChild(*root, plain, shader.Get());

    CMwNodRef<CPlugTree> merged = MergeOf(*root);
    ASSERT_TRUE(merged->GetVisual() && merged->GetVisual()->IsKindOf(CPlugVisual3D::ClassId));
    auto* visual = static_cast<CPlugVisual3D*>(merged->GetVisual());
    // Set 0 joined in order; set 1, which no part has, is zeros.
    ASSERT_EQ(visual->GetTexCoordSetCount(), 2u);
    // Entry 2 is a's third coordinate (0, 1), and entry 3 is b's first (0.5, 0.5).
    EXPECT_EQ(visual->GetTexCoordSet(0)[2].y, 1.f);
    EXPECT_EQ(visual->GetTexCoordSet(0)[3].x, 0.5f);
    EXPECT_EQ(visual->GetTexCoordSet(1)[4].x, 0.f);
    // The tangents of the turned part are copied as they are; the other
    // part's are computed for it.
    ASSERT_EQ(visual->GetTangents().GetCount(), 6u);
    // a's tangent stays (1, 0, 0) although a is turned a quarter about z.
    EXPECT_EQ(visual->GetTangents()[0].x, 1.f);
    EXPECT_EQ(visual->GetTangents()[0].y, 0.f);
    // b had no tangents. After the merge its own visual has them, and the merged copy starts at
    // entry 3.
    EXPECT_TRUE(static_cast<CPlugVisual3D*>(b->GetVisual())->HasTangents());
    EXPECT_EQ(visual->GetTangents()[3].x, static_cast<CPlugVisual3D*>(b->GetVisual())->GetTangents()[0].x);
}
