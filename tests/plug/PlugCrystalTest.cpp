/*
 * Exercises CPlugCrystal, which turns a crystal mesh into plug tree nodes: attaching it to a root
 * builds four subtrees (guides, merged groups, ungrouped faces, groups), a node per face whose
 * visual borrows the face's built vertices, and a collision surface of the faces that take part.
 * Editing calls change the mesh and record face changes, material changes and update flags, which
 * Update applies and clears, so each check reads the records before it calls Update. The tests
 * also cover grouping, tree import, diagnostic trees, generation into a host tree and the archive
 * chunks. They build meshes from quad rows, use a fixture that ungenerates on destruction, and use
 * a fake face of a chosen kind and size.
 */
#include "plug/generator/PlugCrystal.h"

#include "PlugShaderTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSurfaceCrystal.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeCrystal.h"
#include "plug/visual/PlugVisual3D.h"
#include "plug/visual/PlugVisualGrid.h"
#include "plug/visual/PlugVisualIndexed.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "plug/visual/PlugVisualPath.h"
#include "plug/visual/PlugVisualQuads.h"
#include "system/SystemFidFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A row of unit quads along x in the plane y = 0 (normal up), each over its
// own four vertices, with the given flat groups.
CCrystalMesh* MakeCrystalQuadRow(std::initializer_list<s32> groups)
{
    // Each quad gets four vertices of its own and starts 2 units after the previous one, so no two
    // quads share a vertex: {5, -1} gives quads over x in [0,1] and [2,3].
    CCrystalMesh* mesh = new CCrystalMesh;
    f32 x = 0.0f;
    for (s32 group : groups)
    {
        CCrystalVertex* a = mesh->AddVertex({x, 0.0f, 0.0f});
        CCrystalVertex* b = mesh->AddVertex({x + 1.0f, 0.0f, 0.0f});
        CCrystalVertex* c = mesh->AddVertex({x, 0.0f, 1.0f});
        CCrystalVertex* d = mesh->AddVertex({x + 1.0f, 0.0f, 1.0f});
        CCrystalFace* face = mesh->AddQuad(a, b, c, d);
        face->m_FlatGroup = group;
        x += 2.0f;
    }
    // The geometry change flag is set before the crystal takes the mesh.
    mesh->m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    return mesh;
}

// Gives 0 when the root has no surface or a surface of another class; otherwise gives the crystal
// surface's triangle count.
u32 CrystalSurfaceTriangles(const CPlugTree* root)
{
    const CPlugSurface* surface = root->GetSurface();
    if (!surface || !surface->IsKindOf(CPlugSurfaceCrystal::ClassId))
        return 0;
    return static_cast<const CPlugSurfaceCrystal*>(surface)->GetMesh().m_Triangles.GetCount();
}

struct SCrystalFixture
{
    // Setting the mesh and attaching to the root builds the subtrees; the destructor ungenerates
    // from the same root while both refs are still held.
    explicit SCrystalFixture(CCrystalMesh* mesh)
    {
        m_Crystal = new CPlugCrystal;
        m_Crystal->SetMesh(mesh);
        m_Root = new CPlugTree;
        m_Crystal->AttachTo(m_Root.Get());
    }
    ~SCrystalFixture() { m_Crystal->Ungenerate(m_Root.Get()); }
    CCrystalMesh& Mesh() { return *m_Crystal->GetMesh(); }
    CCrystalFace* Face(u32 i) { return Mesh().m_Faces[i]; }
    CMwNodRef<CPlugCrystal> m_Crystal;
    CMwNodRef<CPlugTree> m_Root;
};

// A face of a chosen kind and grid size with a given built vertex array, for
// the surface's triangle orders.
class CCrystalSurfaceFakeFace : public CCrystalFace
{
public:
    CCrystalSurfaceFakeFace(u32 kind, u32 w, u32 h) : m_Kind(kind), m_W(w), m_H(h)
    {
        // Quad 4, triangle 3, kind 1 w*h, and any other kind w(w+1)/2 built vertices: a triangle
        // patch of size 4 gets 4*5/2 = 10. Vertex i sits at (i, i*i, i/2), so no two coincide.
        const u32 n = kind == ECrystalFace_Quad       ? 4
                      : kind == ECrystalFace_Triangle ? 3
                      : kind == 1                     ? w * h
                                                      : w * (w + 1) / 2;
        m_Built.resize(n);
        for (u32 i = 0; i < n; ++i)
            m_Built[i] = CPlugVertex{{f32(i), f32(i * i), 0.5f * f32(i)}, {0, 1, 0}, {1, 1, 1, 1}};
    }
    u32 GetKind() const override { return m_Kind; }
    u32 GetGridSize(u32 axis) const override { return axis ? m_H : m_W; }
    u32 GetBuiltVertexCount() const override { return static_cast<u32>(m_Built.size()); }
    SCrystalBuiltVertex* GetBuiltVertices() override { return m_Built.data(); }

private:
    u32 m_Kind, m_W, m_H;
    std::vector<CPlugVertex> m_Built;
};
} // namespace

// A nod made from the crystal's class id is a kind of the other class and has three chunks, the
// first with flags 3; the tree class has 29 chunks, and its first eight chunk ids carry
// MwChunk_Read only.
TEST(PlugCrystal, Registration)
{
    CMwNodRef<CMwNod> crystal = NewNodFromClassId(0x09003000);
    ASSERT_TRUE(crystal);
    EXPECT_TRUE(crystal->IsKindOf(0x09051000));
    EXPECT_EQ(crystal->GetChunkCount(), 3u);
    EXPECT_EQ(crystal->GetChunkFlags(0x09003001), 3u);
    CMwNodRef<CMwNod> tree = NewNodFromClassId(0x09019000);
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->IsKindOf(CPlugTree::ClassId));
    EXPECT_EQ(tree->GetChunkCount(), 29u);
    for (u32 id = 0x09019000; id <= 0x09019007; ++id)
        EXPECT_EQ(tree->GetChunkFlags(id), u32(MwChunk_Read)) << std::hex << id;
}

TEST(PlugCrystal, EmptyMeshBuildsEmptySubtreesAndSurface)
{
    // An empty mesh still builds all four subtrees, each childless and not rooted, under a
    // collidable root whose surface has 0 triangles.
    SCrystalFixture f(new CCrystalMesh);
    for (CPlugTree* sub : {f.m_Crystal->GetGuidesTree(), f.m_Crystal->GetMergedGroupsTree(),
                           f.m_Crystal->GetFacesTree(), f.m_Crystal->GetGroupsTree()})
    {
        ASSERT_TRUE(sub);
        EXPECT_EQ(sub->GetChildCount(), 0u);
        EXPECT_FALSE(sub->HasFlag(CPlugTree::Flag_IsRooted));
    }
    // Order under the root: guides, merged groups, ungrouped faces, groups.
    ASSERT_EQ(f.m_Root->GetChildCount(), 4u);
    EXPECT_EQ(f.m_Root->GetChild(0), f.m_Crystal->GetGuidesTree());
    EXPECT_EQ(f.m_Root->GetChild(1), f.m_Crystal->GetMergedGroupsTree());
    EXPECT_EQ(f.m_Root->GetChild(2), f.m_Crystal->GetFacesTree());
    EXPECT_EQ(f.m_Root->GetChild(3), f.m_Crystal->GetGroupsTree());
    EXPECT_TRUE(f.m_Root->HasFlag(CPlugTree::Flag_IsCollidable));
    EXPECT_EQ(CrystalSurfaceTriangles(f.m_Root.Get()), 0u);
}

TEST(PlugCrystal, GroupsGatherFaceNodesAndMergedView)
{
    // Groups {5,-1,5,2}: only the ungrouped quad gets a face node, and group nodes come in
    // first-seen order, 5 with two face nodes and 2 with one.
    SCrystalFixture f(MakeCrystalQuadRow({5, -1, 5, 2}));
    CPlugTree* faces = f.m_Crystal->GetFacesTree();
    CPlugTree* groups = f.m_Crystal->GetGroupsTree();
    ASSERT_EQ(faces->GetChildCount(), 1u);
    ASSERT_EQ(groups->GetChildCount(), 2u);
    EXPECT_EQ(groups->GetChild(0)->GetId(), MwId(5));
    EXPECT_EQ(groups->GetChild(1)->GetId(), MwId(2));
    EXPECT_EQ(groups->GetChild(0)->GetChildCount(), 2u);
    EXPECT_EQ(groups->GetChild(1)->GetChildCount(), 1u);
    EXPECT_TRUE(faces->GetChild(0)->GetVisual()->IsKindOf(CPlugVisualQuads::ClassId));

    // The merged view: one portal node per group, the groups hidden.
    EXPECT_TRUE(f.m_Crystal->IsGroupsMerged());
    CPlugTree* merged = f.m_Crystal->GetMergedGroupsTree();
    ASSERT_EQ(merged->GetChildCount(), 2u);
    EXPECT_EQ(merged->GetChild(0)->GetId(), MwId(5));
    EXPECT_TRUE(merged->GetChild(0)->HasFlag(CPlugTree::Flag_IsPortal));
    EXPECT_EQ(merged->GetChild(0)->GetVisual()->GetVertexCount(), 8u);
    EXPECT_FALSE(groups->IsVisible());
    // Grouped faces stay out of the collision surface.
    EXPECT_EQ(CrystalSurfaceTriangles(f.m_Root.Get()), 2u);

    // A rebuild undoes and rebuilds the view.
    f.m_Crystal->Rebuild();
    EXPECT_EQ(f.m_Crystal->GetMergedGroupsTree()->GetChildCount(), 2u);
    EXPECT_EQ(f.m_Crystal->GetGroupsTree()->GetChildCount(), 2u);
}

TEST(PlugCrystal, FaceWithoutMaterialTakesTheNodeShader)
{
    // A face with no material gets a new CPlugShaderMaterial, stored both on its node and on the
    // face, hence two references.
    SCrystalFixture f(MakeCrystalQuadRow({-1}));
    CPlugTree* node = CPlugCrystal::GetFaceNode(f.Face(0));
    ASSERT_TRUE(node);
    ASSERT_TRUE(node->GetShader());
    EXPECT_TRUE(node->GetShader()->IsKindOf(CPlugShaderMaterial::ClassId));
    EXPECT_EQ(f.Face(0)->m_Material.Get(), node->GetShader());
    // Held by the node and by the face.
    EXPECT_EQ(node->GetShader()->GetRefCount(), 2u);
    // The visual borrows the face's own vertices.
    CPlugVisual3D* visual = static_cast<CPlugVisual3D*>(node->GetVisual());
    EXPECT_EQ(visual->GetVertices(), f.Face(0)->GetBuiltVertices());
}

TEST(PlugCrystal, GuidesFollowTheLineEdges)
{
    SCrystalFixture f(MakeCrystalQuadRow({-1, -1}));
    // The first five edges get line ids 1 to 5 and orientations id % 3; showing guides builds one
    // path node per lined edge, and each edge keeps a pointer to its node.
    u32 id = 1;
    for (CCrystalEdge* edge : f.Mesh().m_Edges)
        if (id <= 5)
        {
            edge->m_LineId = id;
            edge->m_Orientation = id % 3;
            ++id;
        }
    f.m_Crystal->SetShowGuides(true);
    CPlugTree* guides = f.m_Crystal->GetGuidesTree();
    ASSERT_EQ(guides->GetChildCount(), 5u);
    EXPECT_TRUE(guides->GetChild(0)->GetVisual()->IsKindOf(CPlugVisualPath::ClassId));
    EXPECT_EQ(f.Mesh().m_Edges[0]->m_LineVisual, guides->GetChild(0));
    // kept counts the lined edges; from the third one on, the line id is cleared, so Rebuild
    // leaves two guide nodes.
    u32 kept = 0;
    for (CCrystalEdge* edge : f.Mesh().m_Edges)
        if (edge->m_LineId && ++kept > 2)
            edge->m_LineId = 0;
    f.m_Crystal->Rebuild();
    EXPECT_EQ(f.m_Crystal->GetGuidesTree()->GetChildCount(), 2u);
}

// The fixture from CShaderArchiveTest supplies the log and seed helpers used below.
class PlugCrystalArchive : public CShaderArchiveTest
{
};

TEST_F(PlugCrystalArchive, FileShaderGetsAPrivateCopyOnce)
{
    CCrystalMesh* mesh = MakeCrystalQuadRow({-1, -1});
    // A shader with a file id is a file shader; this one is lit and emissive, with no
    // colour-vertex use.
    CMwNodRef<CPlugShaderMaterial> fileShader = new CPlugShaderMaterial;
    CMwNodRef<CSystemFidFile> fid = new CSystemFidFile;
    fid->SetName("Stone.Shader.Gbx");
    fileShader->SetFid(fid.Get());
    // Lit, no colour-vertex lighting, emissive on: a coloured face needs it
    // switched on with its colour-vertex use.
    fileShader->SetUseAmbientDiffuse(true, true);
    const f32 glow[3] = {0.25f, 0.5f, 0.75f};
    fileShader->SetEmissive(true, glow, false);
    mesh->m_Faces[0]->m_Material = fileShader.Get();
    // Face 0 uses vertex colours, which needs emissive colour-vertex use that the file shader
    // lacks; face 1 is hidden.
    mesh->m_Faces[0]->m_UseVertexColors = 1;
    mesh->m_Faces[1]->m_IsVisible = 0;

    ASSERT_TRUE(fileShader->GetFid());
    EXPECT_TRUE(fileShader->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissive));
    EXPECT_FALSE(fileShader->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbientCV));
    EXPECT_FALSE(fileShader->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuseCV));
    ClearLog();
    // The build gives face 0 a private generic copy with emissive CV on, leaves the file shader
    // unchanged, points the face at the copy, turns on colour vertices in the visual, and logs the
    // warning exactly once.
    SCrystalFixture f(mesh);
    CPlugTree* node = CPlugCrystal::GetFaceNode(f.Face(0));
    ASSERT_NE(node->GetShader(), fileShader.Get());
    ASSERT_TRUE(node->GetShader()->IsKindOf(CPlugShaderGeneric::ClassId));
    const CPlugShaderGeneric* copy = static_cast<const CPlugShaderGeneric*>(node->GetShader());
    EXPECT_TRUE(copy->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissiveCV));
    EXPECT_FALSE(fileShader->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissiveCV));
    EXPECT_EQ(f.Face(0)->m_Material.Get(), copy);
    EXPECT_TRUE(node->GetVisual()->HasFlag(CPlugVisual::Flag_UseColorVertex));
    EXPECT_EQ(CountInLog("Warning : Shader duplicated because of properties change\r\n"), 1u);

    // The hidden face: its node hidden, its triangles out of the surface.
    EXPECT_FALSE(CPlugCrystal::GetFaceNode(f.Face(1))->IsVisible());
    // Only face 0 takes part in the surface: 2 triangles.
    EXPECT_EQ(CrystalSurfaceTriangles(f.m_Root.Get()), 2u);
}

TEST(PlugCrystal, GenerateLeavesNothingPickableAndTheCrystalDetached)
{
    CMwNodRef<CPlugCrystal> crystal = new CPlugCrystal;
    crystal->SetMesh(MakeCrystalQuadRow({-1, 3, -1}));
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    // The host tree is pickable before generation.
    tree->SetFlag(CPlugTree::Flag_IsPickable, true);
    // Generating through SetGenerator leaves the crystal with no root and marks the tree as
    // crystal generated, with one unrooted child.
    tree->SetGenerator(crystal.Get(), true);
    EXPECT_EQ(crystal->GetRoot(), nullptr);
    EXPECT_TRUE(tree->IsCrystalGenerated());
    ASSERT_EQ(tree->GetChildCount(), 1u);
    EXPECT_FALSE(tree->GetChild(0)->HasFlag(CPlugTree::Flag_IsRooted));
    // A depth-first walk over every node checks that none is pickable and sums the visual vertex
    // counts, which must come out above 0.
    std::vector<CPlugTree*> pending{tree.Get()};
    u32 vertices = 0;
    while (!pending.empty())
    {
        CPlugTree* node = pending.back();
        pending.pop_back();
        EXPECT_FALSE(node->HasFlag(CPlugTree::Flag_IsPickable));
        if (node->GetVisual())
            vertices += node->GetVisual()->GetVertexCount();
        for (CPlugTree* child : node->GetChilds())
            pending.push_back(child);
    }
    EXPECT_GT(vertices, 0u);
    // The merge used for generation sets the vertex-count limit flag with a maximum of 10000.
    const TreeMergeParams params = CPlugCrystal::GetGenerateMergeParams();
    EXPECT_TRUE(params.m_Flags & TreeMergeParams::Flag_LimitVertexCount);
    EXPECT_EQ(params.m_MaxVertexCount, 10000u);
    // Ungenerating removes the merged content.
    tree->SetGenerator(nullptr, true);
    EXPECT_EQ(tree->GetChildCount(), 0u);
}

TEST(PlugCrystal, SurfaceTriangleCountsAndOrders)
{
    struct SCase
    {
        u32 m_Kind, m_W, m_H, m_Triangles;
    };
    // Quad 2; quad patch 3 by 2 gives (3-1) x (2-1) cells x 2 = 4; triangle 1; triangle patch of
    // size 4 gives (4-1)^2 = 9.
    const SCase cases[] = {{ECrystalFace_Quad, 0, 0, 2},
                           {ECrystalFace_QuadPatch, 3, 2, 4},
                           {ECrystalFace_Triangle, 0, 0, 1},
                           {ECrystalFace_TrianglePatch, 4, 0, 9}};
    for (const SCase& c : cases)
    {
        CCrystalSurfaceFakeFace face(c.m_Kind, c.m_W, c.m_H);
        EXPECT_EQ(CPlugSurfaceCrystal::CountFaceTriangles(face), c.m_Triangles) << c.m_Kind;
    }
    // Faces left out: grouped, hidden, material flags byte 3.
    CCrystalSurfaceFakeFace face(ECrystalFace_Quad, 0, 0);
    EXPECT_TRUE(CPlugSurfaceCrystal::TakesPart(face));
    face.m_SurfaceId = 0x0305;
    EXPECT_FALSE(CPlugSurfaceCrystal::TakesPart(face));
    face.m_SurfaceId = 0x0205;
    face.m_FlatGroup = 1;
    EXPECT_FALSE(CPlugSurfaceCrystal::TakesPart(face));
    face.m_FlatGroup = -1;
    face.m_IsVisible = 0;
    EXPECT_FALSE(CPlugSurfaceCrystal::TakesPart(face));

    // The quad patch's second triangle is (V[0,0], V[1,1], V[0,1]); the
    // material word is the code's low 16 bits.
    CCrystalMesh mesh;
    // One 3 by 2 quad patch with surface id 0x12340207 is built into a surface.
    CCrystalSurfaceFakeFace* patch = new CCrystalSurfaceFakeFace(ECrystalFace_QuadPatch, 3, 2);
    patch->m_SurfaceId = 0x12340207;
    mesh.m_Faces.SetCount(1);
    mesh.m_Faces[0] = patch;
    CMwNodRef<CPlugSurfaceCrystal> surface = new CPlugSurfaceCrystal;
    surface->BuildFromMesh(mesh);
    const GmSurf& m = surface->GetMesh();
    ASSERT_EQ(m.m_Triangles.GetCount(), 4u);
    EXPECT_EQ(m.m_Triangles[1].m_Material, 0x0207);
    // Shared corners merged: 6 grid points.
    EXPECT_EQ(m.m_Vertices.GetCount(), 6u);
    // Built vertex i sits at x = i, so x = 3 identifies index 3.
    const GmVec3& third = m.m_Vertices[m.m_Triangles[1].m_Indices[2]];
    EXPECT_EQ(third.x, 3.0f); // V[0, 1] is point 3
}

TEST(PlugCrystal, EditingRecordsAndBits)
{
    SCrystalFixture f(MakeCrystalQuadRow({-1, -1}));
    CPlugCrystal& c = *f.m_Crystal;
    // Builds a face list from the fixture's faces by index.
    auto faceList = [&](std::initializer_list<u32> indices)
    {
        CCrystalFaceList list;
        for (u32 i : indices)
            list.Add(f.Face(i));
        return list;
    };
    struct SExpect
    {
        const char* m_Name;
        u32 m_Bits;
        u32 m_Created, m_Removed, m_MaterialSet, m_Other;
    };
    // Counts face changes as created or other and material changes as set or other, compares them
    // and the update flags with the expectation, then calls Update and checks that the flags and
    // both lists are empty. Each step therefore starts clean, and a step's records must be checked
    // before the next edit.
    auto check = [&](const SExpect& e)
    {
        u32 created = 0, removed = 0, set = 0, other = 0;
        for (const CrystalFaceChange& change : c.GetFaceChanges())
            (change.m_Kind == CrystalFaceChange::Kind_Created ? created : removed)++;
        for (const CrystalMaterialChange& change : c.GetMaterialChanges())
            (change.m_Kind == CrystalMaterialChange::Kind_Set ? set : other)++;
        EXPECT_EQ(c.GetUpdateFlags(), e.m_Bits) << e.m_Name;
        EXPECT_EQ(created, e.m_Created) << e.m_Name;
        EXPECT_EQ(removed, e.m_Removed) << e.m_Name;
        EXPECT_EQ(set, e.m_MaterialSet) << e.m_Name;
        EXPECT_EQ(other, e.m_Other) << e.m_Name;
        c.Update();
        EXPECT_EQ(c.GetUpdateFlags(), 0u);
        EXPECT_EQ(c.GetFaceChanges().GetCount() + c.GetMaterialChanges().GetCount(), 0u);
    };

    CCrystalFace* added = nullptr;
    // One triangle over three existing vertices records one created face; its node is checked
    // after the Update inside check.
    c.AddTriangleFace(added, f.Mesh().m_Vertices[0], f.Mesh().m_Vertices[1], f.Mesh().m_Vertices[2]);
    check({"AddTriangleFace", 0x05, 1, 0, 0, 0});
    EXPECT_TRUE(CPlugCrystal::GetFaceNode(added));

    CCrystalVertexList moved;
    moved.Add(f.Mesh().m_Vertices[0]);
    // Moving vertex 0 sets only flags, with no face or material records.
    c.MoveVertices(moved, {0.0f, 1.0f, 0.0f});
    check({"MoveVertices", 0x11, 0, 0, 0, 0});

    // Duplicating one face records one created face and one material set.
    c.DuplicateFaces(faceList({0}), nullptr);
    check({"DuplicateFaces", 0x0D, 1, 0, 1, 0});

    // Flipping one face records 1 created, 1 removed and 1 material set.
    c.FlipFaces(faceList({1}), nullptr);
    check({"FlipFaces", 0x0D, 1, 1, 1, 0});

    // Mirroring two faces replaces both: 2 created, 2 removed, 2 material sets.
    c.MirrorFaces({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, faceList({0, 1}), nullptr);
    check({"MirrorFaces", 0x0D, 2, 2, 2, 0});

    // Colour switches record one material change that is not a set.
    c.SetFaceColorSwitches(f.Face(0), false, true);
    check({"SetFaceColorSwitches", 0x41, 0, 0, 0, 1});

    // Visibility hides the face node at once, before Update.
    c.SetFaceVisible(f.Face(0), false);
    EXPECT_FALSE(CPlugCrystal::GetFaceNode(f.Face(0))->IsVisible());
    check({"SetFaceVisible", 0x01, 0, 0, 0, 0});

    c.AddEdge(f.Mesh().m_Vertices[0], f.Mesh().m_Vertices[5]);
    check({"AddEdge", 0x11, 0, 0, 0, 0});

    // AddDisc fills made with its new faces, and each one is recorded as created.
    CCrystalFaceList made;
    c.AddDisc({0.0f, 2.0f, 0.0f}, 1.0f, 6, {0.0f, 1.0f, 0.0f}, true, &made);
    ASSERT_GT(made.GetCount(), 0u);
    check({"AddDisc", 0x0D, made.GetCount(), 0, 0, 0});

    c.RotateFaceCorners(true, true, faceList({1}), nullptr);
    check({"RotateFaceCorners", 0x0D, 1, 1, 1, 0});

    // ExtrudeFaces refills made; the created and material-set counts both equal its count.
    c.ExtrudeFaces(false, faceList({0}), &made);
    check({"ExtrudeFaces", 0x0D, made.GetCount(), 0, made.GetCount(), 0});

    CMwNodRef<CPlugShaderMaterial> overlay = new CPlugShaderMaterial;
    // Setting an override records a non-set material change and the node shows it after Update;
    // clearing it with nullptr records another.
    c.SetFaceShaderOverride(f.Face(0), overlay.Get());
    check({"SetFaceShaderOverride", 0x08, 0, 0, 0, 1});
    EXPECT_EQ(CPlugCrystal::GetFaceNode(f.Face(0))->GetShaderOverride(), overlay.Get());
    c.SetFaceShaderOverride(f.Face(0), nullptr);
    check({"SetFaceShaderOverride removed", 0x08, 0, 0, 0, 1});
    EXPECT_EQ(CPlugCrystal::GetFaceNode(f.Face(0))->GetShaderOverride(), nullptr);

    // Converting to a patch and back records only flags; the patch is taken as the mesh's last
    // face.
    c.ConvertFacesToPatches(faceList({0}), nullptr);
    check({"ConvertFacesToPatches", 0x02, 0, 0, 0, 0});
    c.ConvertPatchesToFaces(faceList({static_cast<u32>(f.Mesh().m_Faces.GetCount() - 1)}), nullptr);
    check({"ConvertPatchesToFaces", 0x02, 0, 0, 0, 0});

    // moved still holds vertex 0; rotating and scaling set the same flags as MoveVertices.
    c.RotateVertices(moved, 90.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    check({"RotateVertices", 0x11, 0, 0, 0, 0});
    c.ScaleVertices(moved, {2.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f});
    check({"ScaleVertices", 0x11, 0, 0, 0, 0});
    CCrystalEdgeList edgeList;
    edgeList.Add(f.Mesh().m_Edges[0]);
    const u32 edgesBefore = f.Mesh().m_Edges.GetCount();
    // DuplicateEdges adds one edge, and the new last edge is then deleted.
    c.DuplicateEdges(edgeList, nullptr);
    EXPECT_EQ(f.Mesh().m_Edges.GetCount(), edgesBefore + 1);
    check({"DuplicateEdges", 0x11, 0, 0, 0, 0});
    c.DeleteEdge(f.Mesh().m_Edges[f.Mesh().m_Edges.GetCount() - 1]);
    check({"DeleteEdge", 0x11, 0, 0, 0, 0});

    // Pending overrides of a face are withdrawn, the others stay.
    c.SetFaceShaderOverride(f.Face(0), overlay.Get());
    c.SetFaceShaderOverride(f.Face(1), overlay.Get());
    c.RemovePendingOverrides(f.Face(0));
    ASSERT_EQ(c.GetMaterialChanges().GetCount(), 1u);
    EXPECT_EQ(c.GetMaterialChanges()[0].m_Face, f.Face(1));
    check({"RemovePendingOverrides", 0x08, 0, 0, 0, 1});

    // Two quads are no triangles to join: nothing recorded.
    EXPECT_FALSE(c.JoinTrianglesToQuads(faceList({0, 1}), nullptr));
    check({"JoinTrianglesToQuads refused", 0, 0, 0, 0, 0});

    const u32 before = f.Mesh().m_Faces.GetCount();
    // Splitting one quad creates 2 triangles, removes the quad, records 2 material sets, and
    // leaves one more face in the mesh.
    EXPECT_TRUE(c.SplitQuadsToTriangles(faceList({0}), nullptr));
    check({"SplitQuadsToTriangles", 0x0D, 2, 1, 2, 0});
    EXPECT_EQ(f.Mesh().m_Faces.GetCount(), before + 1);

    c.DeleteFace(f.Face(0));
    check({"DeleteFace", 0x11, 0, 0, 0, 0});

    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    // SetFaceMaterial records one set; after Update the node's shader and the face's material are
    // both the new shader.
    c.SetFaceMaterial(f.Face(0), shader.Get());
    check({"SetFaceMaterial", 0x08, 0, 0, 1, 0});
    EXPECT_EQ(CPlugCrystal::GetFaceNode(f.Face(0))->GetShader(), shader.Get());
    EXPECT_EQ(f.Face(0)->m_Material.Get(), shader.Get());
}

TEST(PlugCrystal, PendingRecordsOfFreedFacesAreDropped)
{
    SCrystalFixture f(MakeCrystalQuadRow({-1, -1}));
    CPlugCrystal& c = *f.m_Crystal;
    // A face added, then deleted before the update: its node was never built.
    CCrystalFace* added = nullptr;
    c.AddQuadFace(added, f.Mesh().m_Vertices[0], f.Mesh().m_Vertices[1], f.Mesh().m_Vertices[2],
                  f.Mesh().m_Vertices[3]);
    c.DeleteFace(added);
    EXPECT_EQ(c.GetFaceChanges().GetCount(), 0u);
    // A material set, then the face mirrored: the pending change named the
    // freed face.
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    // The pending material change names face 0; mirroring frees that face, so no change may still
    // name its address (list[0]) when Update runs.
    c.SetFaceMaterial(f.Face(0), shader.Get());
    CCrystalFaceList list;
    list.Add(f.Face(0));
    c.MirrorFaces({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, list, nullptr);
    for (const CrystalMaterialChange& change : c.GetMaterialChanges())
        EXPECT_NE(change.m_Face, list[0]);
    // After Update the mesh and the faces tree each hold two faces, and the mirrored face at index
    // 1 keeps the material set earlier.
    c.Update();
    EXPECT_EQ(f.Mesh().m_Faces.GetCount(), 2u);
    EXPECT_EQ(f.m_Crystal->GetFacesTree()->GetChildCount(), 2u);
    // The mirrored face keeps the material.
    EXPECT_EQ(CPlugCrystal::GetFaceNode(f.Face(1))->GetShader(), shader.Get());
}

TEST(PlugCrystal, MeshRebuildLendsTheNewArrays)
{
    SCrystalFixture f(MakeCrystalQuadRow({-1, -1}));
    CCrystalFaceList list;
    list.Add(f.Face(0));
    // Face 0 becomes a quad patch, whose node gets a grid visual after Update.
    f.m_Crystal->ConvertFacesToPatches(list, nullptr);
    f.m_Crystal->Update();
    CCrystalFace* patch = nullptr;
    for (CCrystalFace* face : f.Mesh().m_Faces)
        if (face->GetKind() == ECrystalFace_QuadPatch)
            patch = face;
    ASSERT_TRUE(patch);
    EXPECT_TRUE(CPlugCrystal::GetFaceNode(patch)->GetVisual()->IsKindOf(CPlugVisualGrid::ClassId));
    // A curved edge raises the patch's level: new arrays after the rebuild.
    for (CCrystalEdge* edge : f.Mesh().m_Edges)
        if (patch->UsesEdge(edge))
            edge->m_IsCurved = 1;
    CCrystalVertexList moved;
    moved.Add(patch->GetCorner(0));
    f.m_Crystal->MoveVertices(moved, {0.0f, 0.5f, 0.0f});
    f.m_Crystal->Update();
    CPlugVisual3D* visual = static_cast<CPlugVisual3D*>(CPlugCrystal::GetFaceNode(patch)->GetVisual());
    EXPECT_EQ(visual->GetVertices(), patch->GetBuiltVertices());
    EXPECT_EQ(visual->GetVertexCount(), patch->GetBuiltVertexCount());
}

TEST(PlugCrystal, GroupingRefusalsAndNumbers)
{
    SCrystalFixture f(MakeCrystalQuadRow({-1, -1, -1, -1}));
    CPlugCrystal& c = *f.m_Crystal;
    auto pair = [&](u32 a, u32 b)
    {
        CCrystalFaceList list;
        list.Add(f.Face(a));
        list.Add(f.Face(b));
        return list;
    };
    // An empty list is refused; normals differing by 0.00002 in x are refused too and leave the
    // faces ungrouped.
    EXPECT_FALSE(c.GroupFaces(CCrystalFaceList(), nullptr));
    f.Face(1)->m_Normal.x += 0.00002f;
    EXPECT_FALSE(c.GroupFaces(pair(0, 1), nullptr));
    EXPECT_EQ(f.Face(0)->m_FlatGroup, -1);
    f.Face(1)->m_Normal = f.Face(0)->m_Normal;

    // Group ids come from m_NextFlatGroupId: the first group gets it, the second gets it plus one.
    const u32 first = f.Mesh().m_NextFlatGroupId;
    CCrystalFaceList out;
    EXPECT_TRUE(c.GroupFaces(pair(0, 1), &out));
    EXPECT_EQ(out.GetCount(), 2u);
    EXPECT_TRUE(c.GroupFaces(pair(2, 3), nullptr));
    EXPECT_EQ(f.Face(0)->m_FlatGroup, s32(first));
    EXPECT_EQ(f.Face(2)->m_FlatGroup, s32(first + 1));
    // Before Update the flags read 0x30, and the trees already show all four faces moved into two
    // group nodes.
    EXPECT_EQ(c.GetUpdateFlags(), 0x30u);
    EXPECT_EQ(c.GetFacesTree()->GetChildCount(), 0u);
    ASSERT_EQ(c.GetGroupsTree()->GetChildCount(), 2u);
    EXPECT_EQ(c.GetGroupsTree()->GetChild(1)->GetId(), MwId(first + 1));
    // Grouped faces cannot be grouped again; mixed groups cannot be ungrouped.
    EXPECT_FALSE(c.GroupFaces(pair(0, 1), nullptr));
    EXPECT_FALSE(c.UngroupFaces(pair(1, 2), nullptr));
    c.Update();

    out.SetCount(0);
    // Ungrouping faces 0 and 1 sets both back to flat group -1, gives two face nodes, and leaves
    // one group.
    EXPECT_TRUE(c.UngroupFaces(pair(0, 1), &out));
    EXPECT_EQ(out.GetCount(), 2u);
    EXPECT_EQ(f.Face(0)->m_FlatGroup, -1);
    EXPECT_EQ(c.GetFacesTree()->GetChildCount(), 2u);
    EXPECT_EQ(c.GetGroupsTree()->GetChildCount(), 1u);
    c.Update();
}

TEST(PlugCrystal, ImportTreeJoinsTwoTrianglesIntoAQuad)
{
    CMwNodRef<CPlugTree> source = new CPlugTree;
    CMwNodRef<CPlugVisualIndexedTriangles> visual = new CPlugVisualIndexedTriangles;
    CPlugVertex* v = new CPlugVertex[4];
    const GmVec3 p[4] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    for (u32 i = 0; i < 4; ++i)
        v[i] = CPlugVertex{p[i], {0, 1, 0}, {1, 1, 1, 1}};
    // Two triangles over the shared side 1-2, both facing up.
    u16* indices = new u16[6]{0, 2, 1, 1, 2, 3};
    // Triangles (0,2,1) and (1,2,3) share side 1-2 and lie in y = 0 facing up, so the import joins
    // them into one quad over four vertices, with the source node's shader as its material.
    visual->SetGeometry(4, v, 6, indices);
    source->SetVisual(visual.Get(), nullptr, true);

    CMwNodRef<CPlugCrystal> crystal = new CPlugCrystal;
    crystal->ImportTree(source.Get(), GmIso4Identity);
    ASSERT_TRUE(crystal->GetMesh());
    CCrystalMesh& mesh = *crystal->GetMesh();
    ASSERT_EQ(mesh.m_Faces.GetCount(), 1u);
    EXPECT_EQ(mesh.m_Faces[0]->GetKind(), u32(ECrystalFace_Quad));
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 4u);
    EXPECT_EQ(mesh.m_Faces[0]->m_Material.Get(), source->GetShader());
}

TEST(PlugCrystal, DiagnosticTrees)
{
    CMwNodRef<CPlugCrystal> crystal = new CPlugCrystal;
    crystal->SetMesh(MakeCrystalQuadRow({-1, -1}));
    CCrystalMesh& mesh = *crystal->GetMesh();
    mesh.Update();
    const u32 edges = mesh.m_Edges.GetCount();
    // An edge to a vertex that is not in the mesh is left out.
    CCrystalVertex stray(&mesh);
    CCrystalEdge* bad = mesh.AddEdge(mesh.m_Vertices[0], &stray);
    CMwNodRef<CPlugTree> lines = crystal->BuildEdgeLinesTree();
    ASSERT_TRUE(lines->GetVisual());
    CPlugVisualIndexed* indexed = static_cast<CPlugVisualIndexed*>(lines->GetVisual());
    EXPECT_EQ(indexed->GetIndices().GetCount(), 2 * edges);
    for (u16 index : indexed->GetIndices())
        EXPECT_LT(index, mesh.m_Vertices.GetCount());
    // The edge is pointed back at mesh vertices so that nothing refers to the stack vertex once it
    // leaves scope.
    bad->SetVertices(mesh.m_Vertices[0], mesh.m_Vertices[5]);

    // One code node per face; the first node is unlit (no diffuse) and has four vertices.
    mesh.m_Faces[0]->m_SurfaceId = 4;
    mesh.m_Faces[1]->m_SurfaceId = 0x0100 | 62;
    CMwNodRef<CPlugTree> codes = crystal->BuildFaceCodeTree();
    ASSERT_EQ(codes->GetChildCount(), 2u);
    // d = 5 (bits 0 and 2): r = 1/3, g = 0, b = 1/3.
    const CPlugShaderGeneric* first = static_cast<const CPlugShaderGeneric*>(codes->GetChild(0)->GetShader());
    const f32* e = first->GetColor(SPlugColorBlock::EmissiveRGB);
    EXPECT_FLOAT_EQ(e[0], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(e[1], 0.0f);
    EXPECT_FLOAT_EQ(e[2], 1.0f / 3.0f);
    EXPECT_FALSE(first->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuse));
    EXPECT_EQ(codes->GetChild(0)->GetVisual()->GetVertexCount(), 4u);
}

TEST(PlugCrystal, ChunksRoundTripAndFailWithoutMesh)
{
    // The mesh chunk is written and read back through a memory stream: two faces, and the read
    // mesh's owner is the reading crystal.
    CMwNodRef<CPlugCrystal> source = new CPlugCrystal;
    source->SetMesh(MakeCrystalQuadRow({-1, 4}));
    CClassicBufferMemory stream;
    CClassicArchive out;
    out.OpenWrite(&stream);
    source->ArchiveChunk(out, CPlugCrystal::Chunk_Mesh);
    out.CloseWrite();
    stream.Rewind();
    CClassicArchive in;
    in.OpenRead(&stream);
    CMwNodRef<CPlugCrystal> back = new CPlugCrystal;
    back->ArchiveChunk(in, CPlugCrystal::Chunk_Mesh);
    in.CloseRead();
    ASSERT_TRUE(back->GetMesh());
    EXPECT_EQ(back->GetMesh()->m_Faces.GetCount(), 2u);
    EXPECT_EQ(back->GetMesh()->m_Owner, back.Get());

    // The material chunk needs the face count of a mesh read before.
    CClassicBufferMemory empty;
    CClassicArchive none;
    none.OpenRead(&empty);
    CMwNodRef<CPlugCrystal> bare = new CPlugCrystal;
    EXPECT_THROW(bare->ArchiveChunk(none, CPlugCrystal::Chunk_Materials), CClassicBufferException);
    none.CloseRead();
}

TEST(PlugCrystal, OlderCrystalTreeReadsAndGenerates)
{
    CMwNodRef<CPlugCrystal> source = new CPlugCrystal;
    source->SetMesh(MakeCrystalQuadRow({-1, -1}));
    CClassicBufferMemory stream;
    CClassicArchive out;
    out.OpenWrite(&stream);
    source->ArchiveChunk(out, CPlugCrystal::Chunk_Mesh);
    // The zero u32 written after the mesh chunk is what the crystal tree's Ids chunk reads.
    const u32 zero = 0;
    out.WriteNat32(&zero);
    out.CloseWrite();
    stream.Rewind();

    CMwNodRef<CPlugTreeCrystal> tree = new CPlugTreeCrystal;
    CClassicArchive in;
    in.OpenRead(&stream);
    // The Mesh and Ids chunks give the tree a crystal but no children; OnLoaded generates one.
    tree->ArchiveChunk(in, CPlugTreeCrystal::Chunk_Mesh);
    tree->ArchiveChunk(in, CPlugTreeCrystal::Chunk_Ids);
    in.CloseRead();
    ASSERT_TRUE(tree->GetCrystal());
    EXPECT_EQ(tree->GetChildCount(), 0u);
    tree->OnLoaded();
    EXPECT_EQ(tree->GetChildCount(), 1u);
    // Copies are plain trees; nothing of the class is written.
    CMwNodRef<CPlugTree> copy = tree->CopyNode();
    EXPECT_EQ(copy->GetClassId(), CPlugTree::ClassId);

    // Materials without a crystal mesh fail the read.
    CClassicBufferMemory ids;
    CClassicArchive w;
    w.OpenWrite(&ids);
    w.WriteNat32(&zero);
    w.CloseWrite();
    ids.Rewind();
    CClassicArchive r;
    r.OpenRead(&ids);
    // The materials chunk throws without a crystal, and OnLoaded then generates nothing.
    CMwNodRef<CPlugTreeCrystal> bare = new CPlugTreeCrystal;
    EXPECT_THROW(bare->ArchiveChunk(r, CPlugTreeCrystal::Chunk_Materials), CClassicBufferException);
    r.CloseRead();
    // No crystal: loading generates nothing.
    bare->OnLoaded();
    EXPECT_EQ(bare->GetChildCount(), 0u);

    CMwNodRef<CPlugTreeCrystal> fresh = new CPlugTreeCrystal;
    // CreateDefaultCrystal builds a five-face mesh and generates one child.
    fresh->CreateDefaultCrystal();
    ASSERT_TRUE(fresh->GetCrystal());
    EXPECT_EQ(fresh->GetCrystal()->GetMesh()->m_Faces.GetCount(), 5u);
    EXPECT_EQ(fresh->GetChildCount(), 1u);
}

TEST_F(PlugCrystalArchive, SavedCrystalKeepsItsFaceMaterials)
{
    CMwNodRef<CPlugCrystal> crystal = new CPlugCrystal;
    crystal->SetMesh(MakeCrystalQuadRow({-1, 7}));
    {
        // A live build gives the faces without a material the node's shader.
        CMwNodRef<CPlugTree> root = new CPlugTree;
        crystal->AttachTo(root.Get());
        crystal->Ungenerate(root.Get());
    }
    // Saved as a seed and round-tripped: every face has a CPlugShaderMaterial, and flat group 7 is
    // kept.
    SaveSeed("plug_crystal_faces", crystal.Get());
    CMwNodRef<CPlugCrystal> back = RoundTrip(crystal.Get());
    ASSERT_TRUE(back && back->GetMesh());
    ASSERT_EQ(back->GetMesh()->m_Faces.GetCount(), 2u);
    for (CCrystalFace* face : back->GetMesh()->m_Faces)
    {
        ASSERT_TRUE(face->m_Material);
        EXPECT_TRUE(face->m_Material->IsKindOf(CPlugShaderMaterial::ClassId));
    }
    EXPECT_EQ(back->GetMesh()->m_Faces[1]->m_FlatGroup, 7);
}
