// Merging a tree into few draw batches: the collection of nodes into
// batches, the joining rule, the nodes built for the batches (merged visuals
// and collision meshes, copies, clones, nodes built by the collection) and
// the weld and replace pass over the result.
#include "plug/tree/PlugTreeMerge.h"

#include "foundation/base/Log.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSurfaceCrystal.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeGenerator.h"
#include "plug/tree/PlugTreeVisualMip.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "plug/visual/PlugVisualMath.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cfloat>
#include <vector>

namespace
{
// Marks an unset near light.
constexpr u16 NoLight = 0xFFFF;
// The flags a group of batch nodes takes from each of its children.
constexpr u32 GroupFlags = CPlugTree::Flag_IsCollidable | CPlugTree::Flag_IsVisible |
                           CPlugTree::Flag_UserFlagA | CPlugTree::Flag_UserFlagB | CPlugTree::Flag_IsPickable;
// The flags a batch's node takes from the batch when flags are matched.
constexpr u32 MatchedNodeFlags = CPlugTree::Flag_IsFixedRatio2D | CPlugTree::Flag_IsPortal |
                                 CPlugTree::Flag_UserFlagA | CPlugTree::Flag_UserFlagB |
                                 CPlugTree::Flag_IsVisible | CPlugTree::Flag_IsRooted |
                                 CPlugTree::Flag_RefsUnresolved | CPlugTree::Flag_IsPickable;
// The flags two nodes must share to join with flags matched.
constexpr u32 JoinFlags = CPlugTree::Flag_IsRooted | CPlugTree::Flag_IsVisible | CPlugTree::Flag_UserFlagA |
                          CPlugTree::Flag_UserFlagB;

void LogMergeLine(const char* text)
{
    // Clears the shared line first so earlier text is not written again.
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

// One visual of a merge and the location its vertices are moved by (null:
// they stay where they are).
struct SMergePiece
{
    CPlugVisual* m_Visual;
    const GmIso4* m_Location;
};

// A new triangle list holding the pieces' vertices and triangle-list indices
// in order, the indices offset by the running vertex base.
CPlugVisualIndexedTriangles* ConcatenatePieces(const std::vector<SMergePiece>& pieces, u32 vertexCount,
                                               u32 indexCount)
{
    // Value-initialised, so slots left unfilled after a break stay zero.
    CPlugVertex* vertices = vertexCount ? new CPlugVertex[vertexCount]() : nullptr;
    u16* indices = indexCount ? new u16[indexCount]() : nullptr;
    u32 vertexBase = 0;
    u32 indexBase = 0;
    for (const SMergePiece& piece : pieces)
    {
        CPlugVisual* visual = piece.m_Visual;
        const u32 n = visual->GetVertexCount();
        const u32 k = visual->GetIndexCount(nullptr);
        // The counts were taken when the batch was built: a visual that grew
        // since is not copied past the arrays.
        if (vertexBase + n > vertexCount || indexBase + k > indexCount)
            break;
        // The piece's vertices are copied first, then moved in place when it has a location.
        visual->CopyVertices(vertices + vertexBase);
        if (piece.m_Location)
        {
            const GmIso4& m = *piece.m_Location;
            for (u32 i = vertexBase; i < vertexBase + n; ++i)
            {
                GmVec3 moved;
                moved.SetTransformed(vertices[i].m_Position, m);
                vertices[i].m_Position = moved;
                // Normals are only rotated, never translated.
                vertices[i].m_Normal = PlugRotate(m.m_Rot, vertices[i].m_Normal);
            }
        }
        if (k)
        {
            visual->CopyIndices(indices + indexBase);
            for (u32 i = indexBase; i < indexBase + k; ++i)
                indices[i] = static_cast<u16>(indices[i] + vertexBase);
        }
        vertexBase += n;
        indexBase += k;
    }
    CPlugVisualIndexedTriangles* result = new CPlugVisualIndexedTriangles;
    result->SetGeometry(vertexCount, vertices, indexCount, indices);
    return result;
}

// Texture-coordinate set j of every piece in order (zeros for a piece that
// lacks it), given to the result.
void AddConcatenatedTexCoordSets(CPlugVisual* result, const std::vector<SMergePiece>& pieces, u32 setCount,
                                 u32 entryCount)
{
    for (u32 j = 0; j < setCount; ++j)
    {
        // At least one entry is allocated, even for a count of 0.
        GmVec2* set = new GmVec2[entryCount ? entryCount : 1]();
        u32 at = 0;
        for (const SMergePiece& piece : pieces)
        {
            const u32 n = piece.m_Visual->GetTexCoordEntryCount();
            if (at + n > entryCount)
                break;
            // A piece without set j leaves zeros but still advances by its entry count, so later
            // pieces stay aligned with their vertices.
            if (j < piece.m_Visual->GetTexCoordSetCount() && piece.m_Visual->GetTexCoordSet(j))
                std::copy_n(piece.m_Visual->GetTexCoordSet(j), n, set + at);
            at += n;
        }
        result->AddTexCoordSet(set);
    }
}

// The near-light values of a batch's entries: the first two set, in order.
void FindBatchLights(const TreeBatch& batch, u16& first, u16& second)
{
    // Both stay NoLight when no entry has a near light.
    first = NoLight;
    second = NoLight;
    for (const TreeBatchEntry& entry : batch.m_Entries)
        for (u32 k = 0; k < 2; ++k)
        {
            const u16 value = entry.m_Node->GetNearLight(k);
            if (value == NoLight)
                continue;
            // Entries (3, none) and (3, 7) give first 3 and second 3: repeated values are counted
            // twice.
            if (first == NoLight)
                first = value;
            else
            {
                second = value;
                return;
            }
        }
}

bool RefusesNearLights(const TreeBatch& batch, u16 x0, u16 x1)
{
    u16 f = NoLight;
    u16 s = NoLight;
    FindBatchLights(batch, f, s);
    // Batch (3,7) accepts node (3,7) and (7,3) but refuses (3,5); batch (3,none) accepts (5,3) and
    // refuses (5,4); a batch with no lights accepts any node.
    if (x0 == f)
        return s != NoLight && s != x1;
    if (x0 == s)
        return f != NoLight && f != x1;
    return s != NoLight || (f != NoLight && f != x1);
}

// The node of a list of built nodes: the single node, or a group of them.
CPlugTree* GroupBuiltNodes(TreeBatchList& list, const TreeMergeParams& params, bool mergeRoot)
{
    // A single batch gives its node directly, with no group and no rooting.
    if (list.GetCount() == 1)
        return BuildBatchNode(*list[0], params);
    CPlugTree* group = new CPlugTree;
    if (mergeRoot)
        group->SetIsRooted(true);
    for (TreeBatch* batch : list)
    {
        CPlugTree* node = BuildBatchNode(*batch, params);
        group->AddChild(node);
        if (mergeRoot)
            group->SetFlag(node->GetFlags() & GroupFlags, true);
    }
    return group;
}

// Welds and offers for replacement the visuals of the merged tree.
void WeldAndReplace(CPlugTree* root, const TreeMergeParams& params)
{
    // The node's shared walk; −1 marks its end.
    s32 counter = root->WalkAllBegin();
    while (counter != -1)
    {
        CPlugTree* node = root->WalkAllNext(counter);
        CPlugVisual* visual = node ? node->GetVisual() : nullptr;
        // Model instances and nodes without a visual are left untouched.
        if (!visual || node->GetModel())
            continue;
        if (params.m_Weld)
        {
            visual->WeldVertices(params.m_WeldPosition, params.m_WeldAngle, params.m_WeldColor,
                                 params.m_WeldTexCoord);
            if (visual->IsKindOf(CPlugVisualIndexed::ClassId) &&
                static_cast<CPlugVisualIndexed*>(visual)->GetIndices().GetCount() == 0)
            {
                // A visual welded down to no indices is hidden and not offered for replacement.
                node->SetFlag(CPlugTree::Flag_IsVisible, false);
                continue;
            }
        }
        if (params.m_Replace)
            if (CPlugVisual* replacement = visual->CreateReplacement(params.m_ReplaceValue, 16))
                node->SetVisual(replacement, node->GetShader(), true);
    }
}
} // namespace

// ---------------------------------------------------------------- batches

TreeBatch* AddTreeBatch(TreeBatchList& list, u32 kind, bool closed, CPlugTree* node,
                        const TreeCollectLocation& location)
{
    TreeBatch* batch = new TreeBatch;
    batch->m_Kind = kind;
    batch->m_Closed = closed ? 1 : 0;
    batch->m_Shader = node->GetShader();
    batch->m_Surface = node->GetSurface();
    batch->m_Flags = node->GetFlags();
    batch->m_BBox = node->GetBBox();
    // Only Merge batches take the visual's counts, which CanJoinBatch later adds to.
    if (kind == TreeBatch::Kind_Merge)
        if (CPlugVisual* visual = node->GetVisual())
        {
            batch->m_IndexCount = visual->GetIndexCount(nullptr);
            batch->m_TexCoordEntryCount = visual->GetTexCoordEntryCount();
            batch->m_VertexCount = visual->GetVertexCount();
        }
    batch->m_Entries.Add(TreeBatchEntry{node, location.m_HasLocation, location.m_Location});
    list.Add(batch);
    return batch;
}

void AddBuiltTreeBatch(TreeBatchList& list, CPlugTree* node, u32 flags)
{
    // An empty location: the built node already sits where it belongs.
    TreeBatch* batch = AddTreeBatch(list, TreeBatch::Kind_AsIs, true, node, TreeCollectLocation{});
    // The given flags replace those the node had.
    batch->m_Flags = flags;
}

void FreeTreeBatches(TreeBatchList& list)
{
    for (TreeBatch* batch : list)
    {
        // AsIs nodes that nobody took (no parent, no references) are deleted; BuildBatchNode nulls
        // the entries it takes.
        if (batch->m_Kind == TreeBatch::Kind_AsIs)
            for (const TreeBatchEntry& entry : batch->m_Entries)
                if (entry.m_Node && !entry.m_Node->GetParent() && entry.m_Node->GetRefCount() == 0)
                    delete entry.m_Node;
        delete batch;
    }
    list.SetCount(0);
}

CPlugTree* BuildBatchListNode(TreeBatchList& list, const TreeMergeParams& params)
{
    return GroupBuiltNodes(list, params, false);
}

CPlugTree* BuildBatchNode(TreeBatch& batch, const TreeMergeParams& params)
{
    // Copy, Clone and AsIs batches use only their first entry.
    TreeBatchEntry& first = batch.m_Entries[0];
    CPlugTree* node = nullptr;
    switch (batch.m_Kind)
    {
    case TreeBatch::Kind_Merge:
    {
        node = new CPlugTree;
        node->SetSurface(MergeBatchSurfaces(batch));
        // Held by reference across SetVisual.
        CMwNodRef<CPlugVisual> visual = MergeBatchVisuals(batch);
        node->SetVisual(visual.Get(), batch.m_Shader, true);
        break;
    }
    case TreeBatch::Kind_Copy:
    case TreeBatch::Kind_Clone:
        node = batch.m_Kind == TreeBatch::Kind_Copy ? first.m_Node->CopyOrInstantiateNode()
                                                    : first.m_Node->Clone();
        // The copy takes the accumulated location of the first entry.
        node->SetFlag(CPlugTree::Flag_UseLocation, first.m_HasLocation != 0);
        node->SetLocation(first.m_Location);
        break;
    default:
        // The node built by the collection now belongs to the result.
        node = first.m_Node;
        // Nulled so that FreeTreeBatches leaves the node alone.
        first.m_Node = nullptr;
        break;
    }
    node->UpdateBBox(true);
    if (node->GetSurface())
        node->SetFlag(CPlugTree::Flag_IsCollidable, true);
    CPlugVisual* visual = node->GetVisual();
    // Marked static and changed, unless it already was static.
    if (params.m_MakeStatic && visual && !visual->HasFlag(CPlugVisual::Flag_IsGeometryStatic))
        visual->AddFlags(CPlugVisual::Flag_IsGeometryStatic | CPlugVisual::Flag_GeometryChanged);
    if (params.m_Flags & TreeMergeParams::Flag_MatchFlags)
    {
        // Cleared, then set, so the node's matched flags become exactly the batch's.
        node->SetFlag(MatchedNodeFlags, false);
        node->SetFlag(batch.m_Flags & MatchedNodeFlags, true);
    }
    return node;
}

CPlugVisual* MergeBatchVisuals(TreeBatch& batch)
{
    CPlugShader* shader = batch.m_Shader;
    if (!shader)
        return nullptr;
    std::vector<SMergePiece> pieces;
    bool useColorVertex = false;
    for (const TreeBatchEntry& entry : batch.m_Entries)
        if (CPlugVisual* visual = entry.m_Node->GetVisual())
        {
            // The flag ends up as that of the last entry that has a visual.
            useColorVertex = visual->HasFlag(CPlugVisual::Flag_UseColorVertex);
            // The entry's location is passed only when it has one; otherwise the vertices stay as
            // they are.
            pieces.push_back(SMergePiece{visual, entry.m_HasLocation ? &entry.m_Location : nullptr});
        }
    // The array sizes are the totals that CanJoinBatch summed.
    CPlugVisualIndexedTriangles* result = ConcatenatePieces(pieces, batch.m_VertexCount, batch.m_IndexCount);
    result->SetUseColorVertex(useColorVertex);
    AddConcatenatedTexCoordSets(result, pieces, shader->GetTexCoordCount(), batch.m_TexCoordEntryCount);
    if (shader->HasFlag(CPlugShader::Flag_UsesVertexTangent))
    {
        CExactArray<GmVec3>& tangents = result->GetTangents();
        // One tangent per vertex, zeroed first.
        tangents.SetCount(batch.m_VertexCount);
        std::fill_n(tangents.GetData(), tangents.GetCount(), GmVec3{0.f, 0.f, 0.f});
        u32 at = 0;
        for (const SMergePiece& piece : pieces)
        {
            const u32 n = piece.m_Visual->GetVertexCount();
            if (at + n > tangents.GetCount())
                break;
            if (piece.m_Visual->IsKindOf(CPlugVisual3D::ClassId))
            {
                CPlugVisual3D* visual = static_cast<CPlugVisual3D*>(piece.m_Visual);
                if (!visual->HasTangents())
                    visual->UpdateTangents(0, false);
                if (visual->GetTangents().GetCount() == n)
                    std::copy_n(visual->GetTangents().GetData(), n, tangents.GetData() + at);
            }
            at += n;
        }
    }
    return result;
}

CPlugSurface* MergeBatchSurfaces(TreeBatch& batch)
{
    // A surface that is not a crystal is returned as it is and shared.
    if (!batch.m_Surface || !batch.m_Surface->IsKindOf(CPlugSurfaceCrystal::ClassId))
        return batch.m_Surface;
    std::vector<GmMeshPlacement> meshes;
    for (const TreeBatchEntry& entry : batch.m_Entries)
    {
        CPlugSurface* surface = entry.m_Node->GetSurface();
        // Each crystal mesh is placed by its entry's location.
        if (surface && surface->IsKindOf(CPlugSurfaceCrystal::ClassId))
            meshes.push_back(
                GmMeshPlacement{&static_cast<CPlugSurfaceCrystal*>(surface)->GetMesh(), entry.m_Location});
    }
    // With no crystal mesh among the entries, the node gets no surface.
    if (meshes.empty())
        return nullptr;
    CPlugSurfaceCrystal* merged = new CPlugSurfaceCrystal;
    merged->GetMesh().MergeMeshes(static_cast<u32>(meshes.size()), meshes.data());
    merged->UpdateBBox();
    return merged;
}

// ---------------------------------------------------------------- the tree's part

bool CPlugTree::KeepsModelInstance(const TreeMergeParams& params) const
{
    // False only for a model instance with a visual above the limit, for example 5000 vertices
    // against a maximum of 4000.
    return !(m_Model && m_Visual && m_Visual->GetVertexCount() > params.m_MaxInstanceVertexCount);
}

TreeCollectLocation CPlugTree::AccumulateLocation(const TreeCollectLocation& parent) const
{
    // Without a location of its own, the node passes on the parent's unchanged.
    TreeCollectLocation location = parent;
    if (UsesLocation())
    {
        location.m_HasLocation = 1;
        location.m_Location.SetProduct(m_Location, parent.m_Location);
    }
    return location;
}

bool CPlugTree::CanJoinBatch(TreeBatch& batch, const TreeMergeParams& params) const
{
    // A closed batch accepts no one.
    if (batch.m_Closed)
        return false;
    // XOR picks out the join flags in which the node and the batch differ.
    if ((params.m_Flags & TreeMergeParams::Flag_MatchFlags) && ((m_Flags ^ batch.m_Flags) & JoinFlags))
        return false;
    const u32 n = m_Visual ? m_Visual->GetVertexCount() : 0;
    // Summed in 64 bits so that the total cannot wrap.
    const u64 vertices = static_cast<u64>(batch.m_VertexCount) + n;
    if ((params.m_Flags & TreeMergeParams::Flag_LimitVertexCount) && vertices > params.m_MaxVertexCount)
        return false;
    if (vertices > TreeBatchMaxVertexCount)
        return false;
    GmBox united = batch.m_BBox;
    united.Add(m_BBox);
    if (params.m_Flags & TreeMergeParams::Flag_LimitExtent)
    {
        const GmVec3& h = united.m_HalfSize;
        // Full extent is twice the half size: a half size of 3 gives 6, refused with a maximum of
        // 5.
        if (2 * h.x > params.m_MaxExtent || 2 * h.y > params.m_MaxExtent || 2 * h.z > params.m_MaxExtent)
            return false;
    }
    if (batch.m_Surface && m_Surface && !m_Surface->IsCrystalPair(batch.m_Surface))
        return false;
    // Checked only when the node has a first near light.
    if ((params.m_Flags & TreeMergeParams::Flag_MatchNearLights) && m_NearLights[0] != NoLight &&
        RefusesNearLights(batch, m_NearLights[0], m_NearLights[1]))
        return false;
    if (batch.m_Shader && m_Shader && batch.m_Shader != m_Shader)
    {
        bool equal = false;
        // Different shader objects must compare equal by content; a compare that fails also
        // refuses.
        if (!CompareNodsByContent(batch.m_Shader, m_Shader, equal) || !equal)
            return false;
    }
    // The batch changes only after every test has passed.
    batch.m_BBox = united;
    if (m_Visual)
    {
        batch.m_IndexCount += m_Visual->GetIndexCount(nullptr);
        batch.m_TexCoordEntryCount += m_Visual->GetTexCoordEntryCount();
        batch.m_VertexCount += n;
    }
    return true;
}

void CPlugTree::CollectByShader(TreeBatchList& list, const TreeMergeParams& params,
                                const TreeCollectLocation& parent)
{
    const TreeCollectLocation location = AccumulateLocation(parent);
    // A node that cannot be merged is kept as a copy (a visual that is not
    // one triangle list, or too large an instance).
    if (m_Visual && (!KeepsModelInstance(params) || m_Visual->GetIndexCount(nullptr) == 0 ||
                     m_Visual->GetSubVisuals().GetCount() > 1))
        AddTreeBatch(list, TreeBatch::Kind_Copy, true, this, location);
    const bool generated = m_Generator != nullptr;
    if (generated)
        m_Generator->CollectLeaves(list, params, location, this);
    else if (m_Shader || m_Surface)
    {
        bool joined = false;
        // The first batch in list order that accepts the node takes it.
        for (TreeBatch* batch : list)
            if (CanJoinBatch(*batch, params))
            {
                batch->m_Entries.Add(TreeBatchEntry{this, location.m_HasLocation, location.m_Location});
                // A batch that lacked a surface or shader takes the node's.
                if (!batch->m_Surface)
                    batch->m_Surface = m_Surface;
                if (!batch->m_Shader)
                    batch->m_Shader = m_Shader;
                joined = true;
                break;
            }
        if (!joined)
            AddTreeBatch(list, TreeBatch::Kind_Merge, false, this, location);
    }

    // Level-of-detail children: their last levels are merged together into
    // one far level, the nodes themselves make the near level.
    TreeBatchList nearList;
    TreeBatchList farList;
    f32 switchDistance = 0.f;
    u32 keptFlags = 0;
    const u32 count = GetChildCount();
    for (u32 i = 0; i < count; ++i)
    {
        CPlugTree* child = GetChild(i);
        // Below a generator, only rooted children are collected here.
        if (!child || (generated && !child->HasFlag(Flag_IsRooted)))
            continue;
        CPlugTreeVisualMip* mip =
            child->IsKindOf(CPlugTreeVisualMip::ClassId) ? static_cast<CPlugTreeVisualMip*>(child) : nullptr;
        const u32 levels = mip ? mip->GetLevelCount() : 0;
        // Only mips with at least two levels are split into near and far.
        CPlugTree* last = levels > 1 ? mip->GetLevel(levels - 1) : nullptr;
        if (!last || !last->KeepsModelInstance(params))
        {
            child->CollectByShader(list, params, location);
            continue;
        }
        // The switch distance is the far Z of the second-last level.
        const f32 distance = mip->GetLevelFarZ(levels - 2);
        // The first split mip sets the distance and the kept flags; later ones only raise the
        // distance.
        if (farList.GetCount() == 0)
        {
            switchDistance = distance;
            keptFlags = mip->GetFlags();
        }
        else
            switchDistance = std::max(switchDistance, distance);
        // The last level goes into the far list, placed by the mip's location.
        last->CollectByShader(farList, params, mip->AccumulateLocation(location));
        mip->CollectByShader(nearList, params, location);
    }
    if (farList.GetCount())
    {
        CPlugTreeVisualMip* combined = new CPlugTreeVisualMip;
        // The near nodes show up to the switch distance and the merged far level beyond it.
        combined->AddLevel(BuildBatchListNode(nearList, params), switchDistance);
        CPlugTree* farLevel = BuildBatchListNode(farList, params);
        // The far level never collides, leaving collision to the near level.
        farLevel->SetFlag(Flag_IsCollidable, false);
        combined->AddLevel(farLevel, FLT_MAX);
        AddBuiltTreeBatch(list, combined, keptFlags);
    }
    // The built nodes are taken by now; this frees the batches and any AsIs nodes left over.
    FreeTreeBatches(nearList);
    FreeTreeBatches(farList);
}

void CPlugTree::Merge(CPlugTree*& out, const TreeMergeParams& params)
{
    TreeBatchList list;
    list.Reserve(50);
    CollectByShader(list, params, TreeCollectLocation{});
    // Built as the merge root: rooted, and gathering its children's flags.
    CPlugTree* result = GroupBuiltNodes(list, params, true);
    FreeTreeBatches(list);
    // The weld and replace pass runs only on request.
    if (params.m_Weld || params.m_Replace)
        WeldAndReplace(result, params);
    result->UpdateBBox(true);
    out = result;
}

bool CPlugTree::SetMergedVisual(CPlugShader* shader, const CFastBuffer<CPlugVisual*>& visuals)
{
    if (!shader || visuals.GetCount() == 0)
        return false;
    std::vector<SMergePiece> pieces;
    // The node's own visual may be among them: held until the end.
    std::vector<CMwNodRef<CPlugVisual>> held;
    u64 vertexCount = 0;
    u64 indexCount = 0;
    u64 entryCount = 0;
    for (CPlugVisual* visual : visuals)
    {
        if (!visual)
            continue;
        pieces.push_back(SMergePiece{visual, nullptr});
        // Each visual is held until the merge is done.
        held.emplace_back(visual);
        vertexCount += visual->GetVertexCount();
        indexCount += visual->GetIndexCount(nullptr);
        entryCount += visual->GetTexCoordEntryCount();
    }
    // The 64-bit totals are checked before they are narrowed to 32 bits.
    if (vertexCount > TreeBatchMaxVertexCount || indexCount > 0xFFFFFFFFu || entryCount > 0xFFFFFFFFu)
    {
        LogMergeLine("Tree: the merged visuals have too many vertices for 16-bit indices; nothing merged");
        return false;
    }
    CMwNodRef<CPlugVisualIndexedTriangles> merged =
        ConcatenatePieces(pieces, static_cast<u32>(vertexCount), static_cast<u32>(indexCount));
    // The merged visual never uses vertex colour.
    merged->SetUseColorVertex(false);
    SetVisual(merged.Get(), nullptr, true);
    UpdateBBox(true);
    // Texture coordinates are added after the visual is set, in the shader's number of sets.
    AddConcatenatedTexCoordSets(merged.Get(), pieces, shader->GetTexCoordCount(),
                                static_cast<u32>(entryCount));
    // The shader is set last, since SetVisual was given none.
    SetShader(shader);
    return true;
}
