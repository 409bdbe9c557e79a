/*
 * Turns a crystal mesh it owns into plug tree content, either once as a merged static child
 * (Generate) or live, under a root tree (m_Root) whose four generated subtrees it builds and then
 * patches as the mesh changes. Live output keeps one node per face: ungrouped faces sit under a
 * faces subtree, and faces with a flat group sit under a per-group node in a groups subtree. A
 * guides subtree holds one path per line edge, and a merged-groups subtree holds one merged visual
 * per group, shown instead of the groups while m_IsGroupsMerged is set. Face visuals are handed
 * the face's built vertex and tex-coord arrays, so each path that rebuilds the mesh or drops nodes
 * reclaims those arrays from the visuals first. Faces and edges point back at their nodes
 * (m_Visual, m_LineVisual), and faces keep their node's shader in m_Material. Edits are queued as
 * update flags and change lists, which Update applies and then clears.
 */
#include "plug/generator/PlugCrystal.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalVertex.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSurfaceCrystal.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualGrid.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "plug/visual/PlugVisualPath.h"
#include "plug/visual/PlugVisualQuads.h"
#include "plug/visual/PlugVisualTriangles.h"

#include <memory>

MW_REGISTER_CLASS(CPlugCrystal, CPlugTreeGenerator)

namespace
{
// Generated nodes are marked not rooted; HasGeneratedChild and the DeleteNonRootedChilds call in
// Ungenerate tell them apart from the tree's own children by that flag.
CPlugTree* NewGeneratedNode()
{
    CPlugTree* node = new CPlugTree;
    node->SetIsRooted(false);
    return node;
}

// Checks direct children only; a root that already holds a generated child has been built before,
// which is how Rebuild chooses between RegenerateFaces and FirstBuild.
bool HasGeneratedChild(const CPlugTree* tree)
{
    for (CPlugTree* child : tree->GetChilds())
        if (!child->HasFlag(CPlugTree::Flag_IsRooted))
            return true;
    return false;
}

// Null or a nod of another class gives null, so a face whose material is not a shader keeps the
// node's own shader.
CPlugShader* AsShader(CMwNod* nod)
{
    return nod && nod->IsKindOf(CPlugShader::ClassId) ? static_cast<CPlugShader*>(nod) : nullptr;
}

// Recursive over the whole subtree, the given node included.
void ClearPickableBelow(CPlugTree* tree)
{
    tree->SetFlag(CPlugTree::Flag_IsPickable, false);
    for (CPlugTree* child : tree->GetChilds())
        ClearPickableBelow(child);
}

// LogLine is shared, so it is cleared before the line is written.
void LogShaderDuplicated()
{
    LogLine.Clear();
    LogLine << CPlugCrystal::ShaderDuplicatedLine << "\r\n";
    LogFlush();
}
} // namespace

// Starts with no mesh and no live root; a mesh comes from SetMesh, CreateDefaultMesh or the mesh
// chunk.
CPlugCrystal::CPlugCrystal()
    : m_UpdateFlags(0), m_Mesh(nullptr), m_IsGroupsMerged(0), m_ShowGuides(0), m_Root(nullptr),
      m_FacesTree(nullptr), m_GuidesTree(nullptr), m_GroupsTree(nullptr), m_MergedGroupsTree(nullptr)
{
}

CPlugCrystal::~CPlugCrystal()
{
    // The live output is torn down first, so its visuals give back the face arrays before the mesh
    // holding those arrays is deleted.
    if (m_Root)
        Ungenerate(m_Root);
    ClearChangeBuffers();
    if (m_Mesh)
    {
        ReleaseFaceMaterials();
        m_Mesh->m_Owner = nullptr;
        delete m_Mesh;
        m_Mesh = nullptr;
    }
}

CPlugTree* CPlugCrystal::GetFaceNode(const CCrystalFace* face)
{
    // m_Visual may hold any nod; only a tree counts as the face's node.
    CMwNod* nod = face ? face->m_Visual : nullptr;
    return nod && nod->IsKindOf(CPlugTree::ClassId) ? static_cast<CPlugTree*>(nod) : nullptr;
}

void CPlugCrystal::ReleaseFaceMaterials()
{
    // Drops the faces' shader references; callers run it only with a mesh, just before deleting
    // it.
    for (CCrystalFace* face : m_Mesh->m_Faces)
        if (face)
            face->m_Material = nullptr;
}

void CPlugCrystal::ClearChangeBuffers()
{
    // Material changes hold shader references, released here before the list is emptied; face
    // changes hold none.
    for (CrystalMaterialChange& change : m_MaterialChanges)
        MwStoreRef(change.m_Shader, nullptr);
    m_MaterialChanges.SetCount(0);
    m_FaceChanges.SetCount(0);
}

// ---------------------------------------------------------------------------
// Archive

u32 CPlugCrystal::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case Chunk_Mesh:
        // A missing mesh is written as an empty default mesh, so the chunk always reads back as a
        // mesh.
        if (ar.IsWriting())
        {
            if (m_Mesh)
                m_Mesh->Archive(ar);
            else
            {
                CCrystalMesh empty;
                empty.Archive(ar);
            }
        }
        else
        {
            // The unique pointer frees the new mesh if Archive throws part way; after a full read,
            // SetMesh takes it and deletes the previous mesh.
            std::unique_ptr<CCrystalMesh> mesh = std::make_unique<CCrystalMesh>();
            mesh->Archive(ar);
            SetMesh(mesh.release());
        }
        return 0;
    case Chunk_Materials:
        // One reference per face of the mesh read before; without a mesh
        // there is no count to read by.
        if (!m_Mesh)
        {
            if (ar.IsWriting())
                return 0;
            throw CClassicBufferException(0, CFastString("crystal face materials without a mesh"));
        }
        // Faces are visited in mesh order both ways, so writing and reading match as long as the
        // mesh chunk comes first.
        for (CCrystalFace* face : m_Mesh->m_Faces)
            PlugArchiveRef(ar, face->m_Material, CPlugShader::ClassId);
        return 0;
    default:
        return CPlugTreeGenerator::ArchiveChunk(ar, chunkId);
    }
}

// ---------------------------------------------------------------------------
// Mesh

void CPlugCrystal::SetMesh(CCrystalMesh* mesh)
{
    // Setting the current mesh again does nothing, so it is not deleted under the caller; a
    // different mesh, or null, replaces it after the old one is taken out of the live output,
    // stripped of shader references and deleted.
    if (mesh == m_Mesh)
        return;
    if (m_Mesh)
    {
        m_Mesh->m_Owner = nullptr;
        if (m_Root)
            Ungenerate(m_Root);
        ClearChangeBuffers();
        ReleaseFaceMaterials();
        delete m_Mesh;
    }
    m_Mesh = mesh;
    if (m_Mesh)
        m_Mesh->m_Owner = this;
}

void CPlugCrystal::CreateDefaultMesh()
{
    CCrystalMesh* mesh = new CCrystalMesh;
    mesh->ResetToDefaultShape();
    SetMesh(mesh);
}

// ---------------------------------------------------------------------------
// Static output

TreeMergeParams CPlugCrystal::GetGenerateMergeParams()
{
    // Used only by Generate: the one-off output is made static and welded within the given
    // position, angle, colour and tex-coord tolerances.
    TreeMergeParams params;
    // Extent and vertex-count limits both on: the vertex limit applies only
    // with its flag.
    params.m_Flags = 8 | TreeMergeParams::Flag_LimitVertexCount;
    params.m_SkipAttachedGenerators = 0;
    params.m_MakeStatic = 1;
    params.m_Weld = 1;
    params.m_Replace = 1;
    params.m_ReplaceValue = 0;
    params.m_MaxExtent = 50.0f;
    params.m_MaxVertexCount = 10000;
    params.m_WeldPosition = 0.001f;
    params.m_WeldAngle = 0.05f;
    params.m_WeldColor = 0.05f;
    params.m_WeldTexCoord = 0.01f;
    params.m_Word13 = 30;
    params.m_MaxInstanceVertexCount = 300;
    return params;
}

void CPlugCrystal::Generate(CPlugTree* node)
{
    // A null node is ignored; otherwise its earlier generated children are removed first, so
    // without a mesh the node is left bare.
    if (!node)
        return;
    Ungenerate(node);
    if (!m_Mesh)
        return;
    // A temporary work tree becomes the live root so Rebuild can build the full live layout into
    // it, which Merge then flattens into one result.
    CMwNodRef<CPlugTree> work = new CPlugTree;
    m_Root = work.Get();
    work->SetGenerator(this, false);
    Rebuild();
    CPlugTree* merged = nullptr;
    work->Merge(merged, GetGenerateMergeParams());
    // Merge may give nothing; otherwise the result joins the node as a generated, non-pickable
    // child.
    if (merged)
    {
        merged->SetIsRooted(false);
        merged->SetFlag(CPlugTree::Flag_IsPickable, false);
        node->AddChild(merged);
    }
    // Ungenerating the work tree while it is still m_Root reclaims the face arrays from its
    // visuals, clears the faces' back-pointers and leaves m_Root null, so after Generate the
    // crystal has no live output.
    Ungenerate(work.Get());
    work->SetGenerator(nullptr, false);
    work = nullptr;
    // Pickability is then cleared on the whole node tree, not only on the merged child.
    node->UpdateBBox(true);
    ClearPickableBelow(node);
}

void CPlugCrystal::Ungenerate(CPlugTree* node)
{
    if (!node)
        return;
    // Only tearing down the live root resets the live state; reclaiming comes first because the
    // subtrees are deleted below together with their visuals.
    if (node == m_Root)
    {
        if (m_GroupsTree)
            ReclaimSubtree(m_GroupsTree);
        if (m_FacesTree)
            ReclaimSubtree(m_FacesTree);
        ClearChangeBuffers();
        m_UpdateFlags = 0;
        m_Root = nullptr;
        m_FacesTree = m_GuidesTree = m_GroupsTree = nullptr;
        m_IsGroupsMerged = 0;
    }
    // Back-pointers are cleared only when no live root remains; ungenerating some other node while
    // a root is live leaves them pointing at the live nodes.
    if (m_Mesh && !m_Root)
    {
        for (CCrystalFace* face : m_Mesh->m_Faces)
            face->m_Visual = nullptr;
        for (CCrystalEdge* edge : m_Mesh->m_Edges)
            if (edge)
                edge->m_LineVisual = nullptr;
    }
    // Only generated (non-rooted) children go; the node's own children stay. Visual and surface
    // are cleared on every call.
    node->DeleteNonRootedChilds();
    node->SetVisual(nullptr, nullptr, false);
    node->SetSurface(nullptr);
    m_MergedGroupsTree = nullptr;
}

void CPlugCrystal::CollectLeaves(TreeBatchList& list, const TreeMergeParams& params,
                                 const TreeCollectLocation& location, CPlugTree* node)
{
    // Without live output the node is copied like any other tree.
    if (!m_Root)
    {
        AddTreeBatch(list, TreeBatch::Kind_Copy, true, node, location);
        return;
    }
    // With live output and attached generators skipped, nothing is collected for this node.
    if (params.m_SkipAttachedGenerators)
        return;
    // The root's batch carries no shader and zero counts, with the root's flags less the rooted
    // flag. Face nodes are collected by shader beneath it; guides are not collected.
    TreeBatch* batch = AddTreeBatch(list, TreeBatch::Kind_Merge, false, m_Root, location);
    batch->m_Shader = nullptr;
    batch->m_Flags = m_Root->GetFlags() & ~CPlugTree::Flag_IsRooted;
    batch->m_IndexCount = batch->m_TexCoordEntryCount = batch->m_VertexCount = 0;
    if (m_FacesTree)
        m_FacesTree->CollectByShader(list, params, location);
    // Groups go in as copies of the merged visuals, merged first if needed; the loop counts down,
    // so for three merged children the copies are added as 2, 1, 0.
    if (m_GroupsTree && m_GroupsTree->GetChildCount() && m_MergedGroupsTree)
    {
        BuildMergedGroups();
        CPlugTree* holder = NewGeneratedNode();
        const u32 count = m_MergedGroupsTree->GetChildCount();
        for (u32 i = count; i-- > 0;)
            if (CPlugTree* copy = m_MergedGroupsTree->GetChild(i)->CopyTree())
                holder->AddChild(copy);
        TreeBatch* merged = AddTreeBatch(list, TreeBatch::Kind_AsIs, true, holder, location);
        merged->m_Flags = m_MergedGroupsTree->GetFlags();
    }
}

// ---------------------------------------------------------------------------
// Live output

void CPlugCrystal::AttachTo(CPlugTree* tree)
{
    if (!tree)
        return;
    // Stripping the tree first also resets the state when it already was the root, so Rebuild
    // takes the FirstBuild path.
    Ungenerate(tree);
    m_Root = tree;
    Rebuild();
    tree->UpdateBBox(true);
}

void CPlugCrystal::SetShowGuides(bool show)
{
    m_ShowGuides = show ? 1 : 0;
    // The flag only hides or shows existing guides; BuildGuides skips hidden guides, so Rebuild
    // refreshes the paths only while they are shown.
    if (m_GuidesTree)
        m_GuidesTree->SetFlag(CPlugTree::Flag_IsVisible, show);
    Rebuild();
}

void CPlugCrystal::Rebuild()
{
    if (!m_Root || !m_Mesh)
        return;
    // Merged groups are undone first so the groups subtree is visible and whole again before faces
    // are rebuilt; they are merged again at the end.
    UndoMergedGroups();
    // The mesh builds its vertex arrays before any visual is given them.
    m_Mesh->Update();
    if (HasGeneratedChild(m_Root))
        RegenerateFaces();
    else
        FirstBuild();
    // The surface, guides and colours all need the new face nodes, so they follow the face build.
    RebuildSurface();
    BuildGuides();
    for (CCrystalFace* face : m_Mesh->m_Faces)
        SetupFaceColors(face);
    m_Root->HideEmpty();
    m_Root->UpdateBBox(true);
    BuildMergedGroups();
}

void CPlugCrystal::FirstBuild()
{
    // The four subtrees are added in this order; the faces and groups subtrees must exist before
    // the loop, since PlaceFaceNode adds into them.
    m_GuidesTree = NewGeneratedNode();
    m_Root->AddChild(m_GuidesTree);
    m_MergedGroupsTree = NewGeneratedNode();
    m_Root->AddChild(m_MergedGroupsTree);
    m_FacesTree = NewGeneratedNode();
    m_Root->AddChild(m_FacesTree);
    m_GroupsTree = NewGeneratedNode();
    m_Root->AddChild(m_GroupsTree);
    for (CCrystalFace* face : m_Mesh->m_Faces)
        BuildFaceNodeWithMaterial(face, nullptr);
}

void CPlugCrystal::RegenerateFaces()
{
    CPlugTree* oldFaces = m_FacesTree;
    CPlugTree* oldGroups = m_GroupsTree;
    // The old subtrees give back their face arrays first, but their nodes stay alive until the new
    // ones are built.
    if (oldFaces)
        ReclaimSubtree(oldFaces);
    if (oldGroups)
        ReclaimSubtree(oldGroups);
    // Each face's shader override is read from its old node while m_Visual still points there; the
    // rebuild loop overwrites m_Visual, after which the overrides could no longer be found.
    std::vector<CMwNodRef<CPlugShader>> overrides(m_Mesh->m_Faces.GetCount());
    for (u32 i = 0; i < m_Mesh->m_Faces.GetCount(); ++i)
        if (CPlugTree* old = GetFaceNode(m_Mesh->m_Faces[i]))
            overrides[i] = old->GetShaderOverride();
    m_FacesTree = NewGeneratedNode();
    m_GroupsTree = NewGeneratedNode();
    // The new subtrees are filled before they are attached, and the old ones are deleted only once
    // every face points at a new node.
    for (u32 i = 0; i < m_Mesh->m_Faces.GetCount(); ++i)
        BuildFaceNodeWithMaterial(m_Mesh->m_Faces[i], overrides[i].Get());
    if (oldFaces)
        m_Root->DeleteChild(oldFaces);
    if (oldGroups)
        m_Root->DeleteChild(oldGroups);
    m_Root->AddChild(m_FacesTree);
    m_Root->AddChild(m_GroupsTree);
    // Guides and merged-groups subtrees are kept when present and made only when missing.
    if (!m_GuidesTree)
    {
        m_GuidesTree = NewGeneratedNode();
        m_Root->AddChild(m_GuidesTree);
    }
    if (!m_MergedGroupsTree)
    {
        m_MergedGroupsTree = NewGeneratedNode();
        m_Root->AddChild(m_MergedGroupsTree);
    }
}

void CPlugCrystal::BuildFaceNodeWithMaterial(CCrystalFace* face, CPlugShader* previousOverride)
{
    CPlugTree* node = NewGeneratedNode();
    BuildFaceNode(node, face);
    // The face's stored material wins over the node's shader; whatever shader the node ends with
    // is written back, so face and node agree. An earlier override is then pushed on top.
    if (CPlugShader* material = AsShader(face->m_Material.Get()))
        node->SetShader(material);
    if (CPlugShader* shader = node->GetShader())
        face->m_Material = shader;
    face->m_Visual = node;
    if (previousOverride)
        node->AddShaderOverride(previousOverride);
}

void CPlugCrystal::LendGeometry(CPlugVisual* visual, CCrystalFace* face)
{
    // The visual is handed the face's own arrays; the static casts rely on the visual having been
    // made by MakeFaceVisual for the same face kind.
    const u32 count = face->GetBuiltVertexCount();
    CPlugVertex* vertices = face->GetBuiltVertices();
    switch (face->GetKind())
    {
    case ECrystalFace_Quad:
        static_cast<CPlugVisualQuads*>(visual)->SetVertexArray(count, vertices);
        break;
    case ECrystalFace_QuadPatch:
        static_cast<CPlugVisualGrid*>(visual)->SetGridVertices(face->GetGridSize(0), face->GetGridSize(1),
                                                               vertices);
        break;
    case ECrystalFace_Triangle:
        static_cast<CPlugVisualTriangles*>(visual)->SetVertexArray(count, vertices);
        break;
    case ECrystalFace_TrianglePatch:
        // Indices come three per triangle: a patch of 4 triangles passes 12 indices.
        static_cast<CPlugVisualIndexedTriangles*>(visual)->SetGeometry(
            count, vertices, 3 * face->GetTriangleCount(), const_cast<u16*>(face->GetTriangleIndices()));
        break;
    default:
        break;
    }
    // One tex-coord set per channel, in channel order.
    for (const SCrystalTexCoordChannel& channel : face->m_TexCoordChannels)
        visual->AddTexCoordSet(channel.m_Built);
    visual->UpdateBBox();
}

void CPlugCrystal::ReclaimGeometry(CPlugVisual* visual)
{
    // Undoes LendGeometry so the visual no longer refers to the face's arrays; done before such a
    // visual is deleted or given fresh arrays.
    visual->DetachAllTexCoords();
    visual->ClearGeometry();
}

void CPlugCrystal::ReclaimSubtree(CPlugTree* tree)
{
    // Group nodes carry no visual; the recursion reaches the face nodes below them.
    if (CPlugVisual* visual = tree->GetVisual())
        ReclaimGeometry(visual);
    for (CPlugTree* child : tree->GetChilds())
        ReclaimSubtree(child);
}

CMwNodRef<CPlugVisual> CPlugCrystal::MakeFaceVisual(CCrystalFace* face)
{
    CMwNodRef<CPlugVisual> visual;
    switch (face->GetKind())
    {
    case ECrystalFace_Quad:
        visual = new CPlugVisualQuads;
        break;
    case ECrystalFace_QuadPatch:
        visual = new CPlugVisualGrid;
        break;
    case ECrystalFace_Triangle:
        visual = new CPlugVisualTriangles;
        break;
    case ECrystalFace_TrianglePatch:
        visual = new CPlugVisualIndexedTriangles;
        break;
    // An unknown kind leaves the reference empty, so the node gets no visual and no geometry is
    // lent.
    default:
        break;
    }
    if (visual)
        LendGeometry(visual.Get(), face);
    return visual;
}

void CPlugCrystal::BuildFaceNode(CPlugTree* node, CCrystalFace* face)
{
    CMwNodRef<CPlugVisual> visual = MakeFaceVisual(face);
    node->SetVisual(visual.Get(), nullptr, true);
    node->SetIsRooted(false);
    PlaceFaceNode(node, face);
}

void CPlugCrystal::PlaceFaceNode(CPlugTree* node, CCrystalFace* face)
{
    // A flat group of -1 means ungrouped: the node goes straight under the faces subtree.
    if (face->m_FlatGroup == -1)
    {
        m_FacesTree->AddChild(node);
        return;
    }
    // Faces whose masked group values match share one group node, made on the first such face; for
    // group 5 the node's id value is 5.
    const MwId id(static_cast<u32>(face->m_FlatGroup) & MwId::ValueMask);
    CPlugTree* group = m_GroupsTree->GetChildById(id);
    if (!group)
    {
        group = NewGeneratedNode();
        group->SetId(id);
        m_GroupsTree->AddChild(group);
    }
    group->AddChild(node);
}

void CPlugCrystal::RemoveFaceNode(CPlugTree* node)
{
    if (!node)
        return;
    // Geometry is reclaimed even when the node lies in neither subtree, in which case the node
    // stays attached. Emptied group nodes are not removed.
    if (CPlugVisual* visual = node->GetVisual())
        ReclaimGeometry(visual);
    if (m_FacesTree && m_FacesTree->Contains(node))
    {
        if (CPlugTree* parent = node->GetParent())
            parent->DeleteChild(node);
        return;
    }
    if (m_GroupsTree)
        for (CPlugTree* group : m_GroupsTree->GetChilds())
            if (group->Contains(node))
            {
                if (CPlugTree* parent = node->GetParent())
                    parent->DeleteChild(node);
                return;
            }
}

void CPlugCrystal::RebuildSurface()
{
    if (!m_Root || !m_Mesh)
        return;
    CPlugSurface* surface = m_Root->GetSurface();
    // With no surface, a crystal surface is made and the root turned collidable; a surface of
    // another class is kept and left unbuilt.
    if (!surface)
    {
        CMwNodRef<CPlugSurfaceCrystal> made = new CPlugSurfaceCrystal;
        m_Root->SetFlag(CPlugTree::Flag_IsCollidable, true);
        m_Root->SetSurface(made.Get());
        surface = made.Get();
    }
    if (surface->IsKindOf(CPlugSurfaceCrystal::ClassId))
        static_cast<CPlugSurfaceCrystal*>(surface)->BuildFromMesh(*m_Mesh);
}

void CPlugCrystal::BuildGuides()
{
    if (!m_ShowGuides || !m_GuidesTree || !m_Mesh)
        return;
    // All line visuals are cleared first, so an edge that no longer has a line points at no stale
    // node.
    for (CCrystalEdge* edge : m_Mesh->m_Edges)
        if (edge)
            edge->m_LineVisual = nullptr;
    // The child count is matched to the line-edge count by dropping from the end or adding path
    // nodes, so existing nodes are reused.
    const u32 n = m_Mesh->CountLineEdges();
    while (m_GuidesTree->GetChildCount() > n)
        m_GuidesTree->DeleteChild(m_GuidesTree->GetChildCount() - 1);
    while (m_GuidesTree->GetChildCount() < n)
    {
        CPlugTree* node = NewGeneratedNode();
        CMwNodRef<CPlugVisualPath> path = new CPlugVisualPath;
        node->SetVisual(path.Get(), nullptr, true);
        if (CPlugShader* shader = node->GetShader(); shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
            static_cast<CPlugShaderGeneric*>(shader)->SetVertexColorLighting(true, true);
        m_GuidesTree->AddChild(node);
    }
    static constexpr f32 White[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr f32 Blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    u32 j = 0;
    for (CCrystalEdge* edge : m_Mesh->m_Edges)
    {
        // Nodes go to edges in edge order, skipping edges without a line id; j stays below n even
        // if more edges have one than CountLineEdges counted.
        if (!edge || edge->m_LineId == 0 || j >= n)
            continue;
        CPlugTree* node = m_GuidesTree->GetChild(j++);
        edge->m_LineVisual = node;
        CPlugVisual* visual = node->GetVisual();
        if (!visual || !visual->IsKindOf(CPlugVisualPath::ClassId) || !edge->m_VertexA || !edge->m_VertexB)
            continue;
        CPlugVisualPath* path = static_cast<CPlugVisualPath*>(visual);
        const GmVec3& a = edge->m_VertexA->m_Position;
        const GmVec3& b = edge->m_VertexB->m_Position;
        // Unoriented edges get a white line with no head; oriented edges a blue arrow from the
        // edge's start to its end, so BToA swaps the ends.
        switch (edge->m_Orientation)
        {
        case ECrystalOrientation_None:
            path->SetArrow(a, b, false, 0.1f, White);
            break;
        case ECrystalOrientation_AToB:
            path->SetArrow(a, b, true, 0.1f, Blue);
            break;
        case ECrystalOrientation_BToA:
            path->SetArrow(b, a, true, 0.1f, Blue);
            break;
        default:
            break;
        }
    }
    // Applied after the per-path colours, over the whole guides subtree.
    m_GuidesTree->SetGenericColorRecursive(0.8f, 0.8f, 0.8f);
}

void CPlugCrystal::SetupFaceColors(CCrystalFace* face)
{
    CPlugTree* node = GetFaceNode(face);
    if (!node)
        return;
    CPlugShader* shader = node->GetShader();
    if (shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
    {
        CPlugShaderGeneric* generic = static_cast<CPlugShaderGeneric*>(shader);
        // A face counts as coloured when it uses vertex colours or has a colour of its own.
        const bool coloured = face->m_UseVertexColors != 0 || face->m_HasColor != 0;
        const bool a = generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbient) ||
                       generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuse);
        const bool c = generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbientCV) ||
                       generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuseCV);
        const bool e = generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissive);
        const bool ec = generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissiveCV);
        enum
        {
            None,
            OffBlack,
            OffCurrent,
            OnCurrent
        } change = None;
        // Decision table for the emissive term. Example: ambient used without its colour-vertex
        // variant, face coloured, emissive off: the second branch gives OnCurrent, turning
        // emissive on with its current colour.
        if (!a)
            change = coloured && e ? OffBlack : None;
        else if (!c)
            change = !coloured ? (e || ec ? OffCurrent : None) : (e && ec ? None : OnCurrent);
        else
            change = e ? OffBlack : None;
        if (change != None)
        {
            // A shader with a fid is duplicated, bitmaps shared, before it is changed, and the
            // node switches to the copy; hold keeps a reference to the copy for this scope.
            if (generic->GetFid())
                if (CPlugShader* copy = generic->DuplicateSharingBitmaps())
                {
                    CMwNodRef<CPlugShader> hold = copy;
                    if (copy->IsKindOf(CPlugShaderGeneric::ClassId))
                    {
                        node->SetShader(copy);
                        generic = static_cast<CPlugShaderGeneric*>(copy);
                        LogShaderDuplicated();
                    }
                }
            const f32* current = generic->GetColor(SPlugColorBlock::EmissiveRGB);
            const f32 black[3] = {0.0f, 0.0f, 0.0f};
            // The current colour is copied before SetEmissive, so the setter is not handed a
            // pointer into the block it writes.
            const f32 keep[3] = {current[0], current[1], current[2]};
            switch (change)
            {
            case OffBlack:
                generic->SetEmissive(false, black, false);
                break;
            case OffCurrent:
                generic->SetEmissive(false, keep, false);
                break;
            case OnCurrent:
                generic->SetEmissive(true, keep, true);
                break;
            default:
                break;
            }
        }
        if (CPlugVisual* visual = node->GetVisual())
            visual->SetUseColorVertex(coloured);
        // The face takes the node's shader, which may now be the duplicate.
        face->m_Material = node->GetShader();
    }
    // Visibility follows the face for every node, generic shader or not.
    node->SetFlag(CPlugTree::Flag_IsVisible, face->m_IsVisible != 0);
}

void CPlugCrystal::BuildMergedGroups()
{
    // Runs once until undone: m_IsGroupsMerged blocks a second merge, and a root without generated
    // children or an empty groups subtree has nothing to merge.
    if (!m_Root || m_IsGroupsMerged || !m_GroupsTree || !m_MergedGroupsTree || !HasGeneratedChild(m_Root) ||
        m_GroupsTree->GetChildCount() == 0)
        return;
    m_IsGroupsMerged = 1;
    // The merged visuals replace the per-face groups on display; the groups are hidden, not
    // deleted, so UndoMergedGroups can show them again.
    m_GroupsTree->SetFlag(CPlugTree::Flag_IsVisible, false);
    m_MergedGroupsTree->SetFlag(CPlugTree::Flag_IsVisible, true);
    for (CPlugTree* group : m_GroupsTree->GetChilds())
    {
        if (group->GetChildCount() == 0)
            continue;
        CFastBuffer<CPlugVisual*> visuals;
        for (s32 counter = group->WalkVisualsBegin(); counter != -1;)
            if (CPlugVisual* visual = group->WalkVisualsNext(counter))
                visuals.Add(visual);
        // The first child decides both the id (its face's flat group, else the group's id) and the
        // single shader used for the whole merged visual.
        CPlugTree* first = group->GetChild(0);
        const CCrystalFace* face = FindFaceOfNode(first);
        const u32 number = face ? static_cast<u32>(face->m_FlatGroup) : group->GetId().GetValue();
        CPlugTree* merged = NewGeneratedNode();
        merged->SetId(MwId(number & MwId::ValueMask));
        m_MergedGroupsTree->AddChild(merged);
        merged->SetMergedVisual(first->GetShader(), visuals);
        // Merged groups are flagged as portals; UndoMergedGroups clears the flag before deleting
        // them.
        merged->SetFlag(CPlugTree::Flag_IsPortal, true);
    }
    m_MergedGroupsTree->UpdateBBox(true);
}

void CPlugCrystal::UndoMergedGroups()
{
    if (!m_IsGroupsMerged)
        return;
    // The flag is reset even when the trees are gone, so a later BuildMergedGroups can run.
    m_IsGroupsMerged = 0;
    if (!m_Root || !HasGeneratedChild(m_Root) || !m_MergedGroupsTree)
        return;
    for (CPlugTree* merged : m_MergedGroupsTree->GetChilds())
        merged->SetFlag(CPlugTree::Flag_IsPortal, false);
    m_MergedGroupsTree->DeleteAllChilds();
    if (m_GroupsTree)
        m_GroupsTree->SetFlag(CPlugTree::Flag_IsVisible, true);
    m_MergedGroupsTree->SetFlag(CPlugTree::Flag_IsVisible, false);
    m_MergedGroupsTree->UpdateBBox(true);
}

CCrystalFace* CPlugCrystal::FindFaceOfNode(const CPlugTree* node) const
{
    if (!m_Mesh || !node)
        return nullptr;
    // A linear search over the faces, comparing each face's node pointer.
    for (CCrystalFace* face : m_Mesh->m_Faces)
        if (face->m_Visual == node)
            return face;
    return nullptr;
}

void CPlugCrystal::RefreshBorrowedGeometry()
{
    // Called only with a mesh; each face visual is reattached to the arrays the mesh has just
    // built.
    for (CCrystalFace* face : m_Mesh->m_Faces)
        if (CPlugTree* node = GetFaceNode(face))
            if (CPlugVisual* visual = node->GetVisual())
            {
                ReclaimGeometry(visual);
                LendGeometry(visual, face);
            }
}

void CPlugCrystal::ApplyMaterialChange(const CrystalMaterialChange& change)
{
    CCrystalFace* face = change.m_Face;
    CPlugTree* node = GetFaceNode(face);
    if (!node)
        return;
    if (CPlugVisual* visual = node->GetVisual())
    {
        // Tex-coord sets are rebound from the face's current channels before the shader changes.
        visual->DetachAllTexCoords();
        for (const SCrystalTexCoordChannel& channel : face->m_TexCoordChannels)
            visual->AddTexCoordSet(channel.m_Built);
    }
    switch (change.m_Kind)
    {
    // A Set without a shader leaves node and face as they are.
    case CrystalMaterialChange::Kind_Set:
        if (change.m_Shader)
        {
            node->SetShader(change.m_Shader);
            face->m_Material = change.m_Shader;
        }
        break;
    // After an override is pushed or removed, the face keeps whatever shader the node then
    // reports.
    case CrystalMaterialChange::Kind_PushOverride:
        node->AddShaderOverride(change.m_Shader);
        face->m_Material = node->GetShader();
        break;
    case CrystalMaterialChange::Kind_RemoveOverride:
        node->RemoveShaderOverride(change.m_Shader);
        face->m_Material = node->GetShader();
        break;
    default:
        break;
    }
}

void CPlugCrystal::Update()
{
    if (!m_Root || !m_Mesh)
        return;
    // Flags are copied so the steps below can add implied work without touching m_UpdateFlags,
    // which is zeroed at the end.
    u32 flags = m_UpdateFlags;
    if (flags & Update_Mesh)
    {
        m_Mesh->Update();
        // The rebuild may have given a face new arrays: its visual must not
        // keep the freed ones.
        RefreshBorrowedGeometry();
    }
    // A full rebuild repeats Rebuild's steps but always regenerates the face subtrees; the queued
    // face and material changes are then dropped unapplied by the clearing below.
    if (flags & Update_FullRebuild)
    {
        UndoMergedGroups();
        m_Mesh->Update();
        RegenerateFaces();
        RebuildSurface();
        BuildGuides();
        for (CCrystalFace* face : m_Mesh->m_Faces)
            SetupFaceColors(face);
        m_Root->HideEmpty();
        m_Root->UpdateBBox(true);
        BuildMergedGroups();
    }
    else
    {
        // Without a full rebuild, a changed mesh refreshes the surface only when one already
        // exists.
        if ((flags & Update_Mesh) && m_Root->GetSurface())
            RebuildSurface();
        if (flags & Update_FaceChanges)
        {
            for (const CrystalFaceChange& change : m_FaceChanges)
            {
                // A created face gets a node placed by its flat group; a removed one loses its
                // node through RemoveFaceNode.
                if (change.m_Kind == CrystalFaceChange::Kind_Created && change.m_Face)
                {
                    CPlugTree* node = NewGeneratedNode();
                    BuildFaceNode(node, change.m_Face);
                    change.m_Face->m_Visual = node;
                }
                else if (change.m_Kind == CrystalFaceChange::Kind_Removed)
                    RemoveFaceNode(change.m_Node);
            }
            // Face changes imply bounds, visibility and colour updates.
            flags |= Update_BBox | Update_Visibility | Update_ColorSetup;
        }
        if (flags & Update_MaterialChanges)
        {
            for (const CrystalMaterialChange& change : m_MaterialChanges)
                ApplyMaterialChange(change);
            flags |= Update_ColorSetup;
        }
        if (flags & Update_Visibility)
            for (CPlugTree* tree : {m_FacesTree, m_GuidesTree, m_GroupsTree, m_MergedGroupsTree})
                if (tree)
                    tree->UpdateVisibility();
        if (flags & Update_BBox)
            m_Root->UpdateBBox(true);
        // Colours are redone only for created faces and for Set and ColorSetup material changes;
        // pushed or removed overrides are not recoloured here.
        if (flags & Update_ColorSetup)
        {
            for (const CrystalFaceChange& change : m_FaceChanges)
                if (change.m_Kind == CrystalFaceChange::Kind_Created && change.m_Face)
                    SetupFaceColors(change.m_Face);
            for (const CrystalMaterialChange& change : m_MaterialChanges)
                if (change.m_Kind == CrystalMaterialChange::Kind_Set ||
                    change.m_Kind == CrystalMaterialChange::Kind_ColorSetup)
                    SetupFaceColors(change.m_Face);
        }
    }
    // Every path ends by dropping the queued changes with their shader references and zeroing the
    // flags.
    ClearChangeBuffers();
    m_UpdateFlags = 0;
}
