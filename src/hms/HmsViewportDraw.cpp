// CHmsViewport: drawing inside one zone. A corpus is drawn by walking the
// scene-graph tree of its item's solid with the model records on the stack
// (the skinned walk records every node's transform and defers the nodes
// that name bones); the static part of a zone can instead be drawn from the
// zone's static tree, a flat array walked once with subtree skipping and a
// level-of-detail choice per mip node. Both hand what they keep to the
// renderer's RenderTree, RenderTreeDirect and UpdateModel.
#include "geometry/GmBox.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsStaticTree.h"
#include "hms/HmsViewport.h"
#include "hms/HmsZone.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

#include <algorithm>
#include <cmath>

namespace
{
// Lower bound on the level parameter t in ChooseLevelAlternative: any t below it, or a NaN t,
// picks alternative 0.
constexpr f32 LevelLow = 0.00001f;
// Upper bound on t: above it the last alternative is taken without reading the bucket table.
constexpr f32 LevelHigh = 1.f - 0.00001f;

// The model-view of a location seen through the view (the location first).
GmIso4 ModelView(const GmIso4& location, const CHmsView* view)
{
    // Without a view the world location itself serves as the model-view.
    GmIso4 modelView = location;
    if (view != nullptr)
        modelView.SetProduct(location, view->m_InverseLocation);
    return modelView;
}

// The record pushed for a node placed by its location below the top record.
CHmsModelState ChildModel(const CHmsModelState& parent, const GmIso4& location)
{
    // Copied whole, so any other fields of the parent record carry over unchanged to the child.
    CHmsModelState model = parent;
    model.m_WorldLocation.SetProduct(location, parent.m_WorldLocation);
    model.m_CameraLocation.SetProduct(location, parent.m_CameraLocation);
    return model;
}

// After a drawn corpus: the item's wake callback when it is frozen, else
// its unseen flag cleared (items without the callback are left alone).
void ServeWake(const CHmsCorpus* corpus)
{
    // A null corpus, or a corpus without an item, is ignored.
    CHmsItem* item = corpus != nullptr ? corpus->GetItem() : nullptr;
    if (item == nullptr || item->m_WakeCallback == nullptr)
        return;
    if (item->m_IsFrozen != 0)
        item->m_WakeCallback(item->GetCallbackContext());
    else
        item->m_IsUnseen = 0;
}

} // namespace

// Returns false as soon as the box lies wholly on the negative side of one extra plane. Otherwise
// it sets bit i of m_CorpusClipPlaneMask for each of the first 32 planes the box straddles; planes
// the box clears entirely leave their bit at 0. Example: n=(0,0,1), centre z=0, half size 1 gives
// r=1, so distance -3 rejects the box and distance 0.5 sets the bit.
bool CHmsViewport::PassesExtraClipPlanes(const GmBox& box, const GmIso4& location)
{
    // Reset on every call, so the mask describes only the last box tested; after a rejection it
    // holds just the planes seen before it.
    m_CorpusClipPlaneMask = 0;
    const GmMat3& m = location.m_Rot;
    for (u32 i = 0; i < m_ExtraClipPlanes.GetCount(); ++i)
    {
        // The plane in object space: normal M^T n, distance n.t + d (the
        // plane carried by the inverse of the location, scale included).
        const GmPlane& plane = m_ExtraClipPlanes[i];
        const GmVec3 n{m.GetColumn(0).Dot(plane.m_Normal), m.GetColumn(1).Dot(plane.m_Normal),
                       m.GetColumn(2).Dot(plane.m_Normal)};
        const f32 distance = plane.m_Normal.Dot(location.m_Trans) + plane.m_D;
        const f32 d = n.Dot(box.m_Center) + distance;
        // r is the box's half extent projected on n, so the test is exact for the box and not for
        // its bounding sphere.
        const f32 r = std::fabs(n.x) * box.m_HalfSize.x + std::fabs(n.y) * box.m_HalfSize.y +
                      std::fabs(n.z) * box.m_HalfSize.z;
        if (d < -r)
            return false;
        // Written as !(d > r) so that a NaN distance also marks the plane; planes past the 32nd
        // never get a bit.
        if (i < 32 && !(d > r))
            m_CorpusClipPlaneMask |= 1u << i;
    }
    return true;
}

// The gates run in order: the exclusion list, the item's own render callback (which may veto), the
// visibility mask, and a visible solid tree. Only then is the model stack reset to the corpus
// location. After that the constant-screen-size scale is applied, and one of the two tree walks
// runs.
void CHmsViewport::RenderCorpus(CHmsCorpus* corpus)
{
    for (const CHmsCorpus* excluded : m_ExcludedCorpuses)
        if (excluded == corpus)
            return;
    CHmsItem* item = corpus->GetItem();
    if (item == nullptr)
        return;
    if (item->m_RenderCallback != nullptr)
    {
        bool visible = true;
        item->m_RenderCallback(item->GetCallbackContext(), m_CurrentCamera, &visible);
        if (!visible)
            return;
    }
    // With a mask set, a selecting viewport draws only items whose id shares a bit with it, and
    // any other viewport draws only those that share none. Example: mask 0b0100 and id 0b0110
    // share a bit, so with m_SelectFlag 0 the item is skipped.
    if (m_Mask != 0)
    {
        const bool shares = (item->GetVisibleId() & m_Mask) != 0;
        if (shares != (m_SelectFlag != 0))
            return;
    }
    // An item without a solid tree has nothing to draw.
    CPlugSolid* solid = item->GetSolid();
    CPlugTree* root = solid != nullptr ? solid->GetTree() : nullptr;
    if (root == nullptr || !root->IsVisible())
        return;

    CHmsModelState record;
    record.m_WorldLocation = corpus->GetLocation();
    record.m_CameraLocation = ModelView(record.m_WorldLocation, m_Views.Top());
    // SetOnly leaves this record as the only one on the stack, so the walks below start from the
    // corpus location.
    CHmsModelState& model = m_Models.SetOnly(record);
    UpdateModel(model);

    if (m_IsPickingPossible != 0)
    {
        m_CandidateCorpus = corpus;
        m_PickContextTree = nullptr;
    }

    const CHmsFrustum* frustum = m_Frustums.Top();
    const SHmsConstantScreenSize* constant = item->GetConstantScreenSize();
    // The scale keeps the tree's apparent size fixed. Example: a diagonal of 1 seen where the view
    // spans w=h=2 gives v=1, and an 800x600 rect gives rectSum 1400. With m_ReferenceSize 35 the
    // scale is 35/(1400*0.25)=0.1.
    if (constant != nullptr && constant->m_Enabled != 0 && constant->m_Active != 0 && frustum != nullptr)
    {
        const GmBox& box = root->GetBBox();
        const GmVec3 diagonal = box.m_HalfSize * 2.f;
        const f32 size = std::sqrt(diagonal.Dot(diagonal));
        const GmFrustum& f = frustum->m_Frustum;
        f32 w = 0.f;
        f32 h = 0.f;
        if (f.IsOrtho())
        {
            const GmBox fbox = f.GetBox();
            w = 2.f * fbox.m_HalfSize.x;
            h = 2.f * fbox.m_HalfSize.y;
        }
        else
        {
            GmVec3 centre;
            centre.SetTransformed(box.m_Center, model.m_CameraLocation);
            // The depth is clamped to the near distance, so a centre at or behind the eye still
            // gives a positive extent.
            const f32 depth = std::max(centre.z, f.m_Near);
            w = (f.m_MaxSlopeX - f.m_MinSlopeX) * depth;
            h = (f.m_MaxSlopeY - f.m_MinSlopeY) * depth;
        }
        const f32 v = 2.f * size / ((w + h) * 0.5f);
        const CHmsViewRect* rect = m_ViewRects.Top();
        // With no rect the sum of 4 reduces the divisor to v alone.
        const f32 rectSum = rect != nullptr ? (rect->m_X1 - rect->m_X0) + (rect->m_Y1 - rect->m_Y0) : 4.f;
        const f32 scale = constant->m_ReferenceSize / (rectSum * v * 0.25f);
        // A box of no size (or a view of no extent) has no apparent size to keep.
        if (std::isfinite(scale))
        {
            GmIso4 s = GmIso4Identity;
            // The translation pivot*(1-scale) maps a point at the pivot to itself, since
            // pivot*scale + pivot*(1-scale) = pivot.
            s.SetScale(scale, constant->m_Pivot * (1.f - scale));
            // s comes first, so the scale acts in the corpus's own space before its location.
            model.m_WorldLocation.SetProduct(s, model.m_WorldLocation);
            model.m_CameraLocation = ModelView(model.m_WorldLocation, m_Views.Top());
            UpdateModel(model);
        }
    }

    m_CurrentCorpus = corpus;
    bool drawn = true;
    // Without tree refs, the recursive walk culls each node on its own. With them, only the root
    // is tested. The skinned walk then records every node's transform, and the nodes it defers are
    // drawn after it ends, when m_NodeTransforms is complete.
    if (!solid->HasTreeRefs())
    {
        m_CurrentDeferredTree = nullptr;
        drawn = RenderTreeRecursive(root);
    }
    else
    {
        // Taken as a copy, the same record the recursive walk would read from the stack top.
        const CHmsModelState top = m_Models.back();
        GmBox viewBox;
        viewBox.SetTransformed(root->GetBBox(), top.m_CameraLocation);
        if (root->HasFlag(CPlugTree::Flag_TestBBoxVisibility) && frustum != nullptr)
            drawn = frustum->m_Frustum.IntersectsBox(viewBox, false) &&
                    PassesExtraClipPlanes(root->GetBBox(), top.m_WorldLocation);
        // drawn is passed in and out, so the view update may still hide a root that passed the
        // culling.
        if (root->HasFlag(CPlugTree::Flag_HasViewUpdate) && frustum != nullptr && !m_Views.empty())
            root->UpdateForView(frustum->m_Frustum, viewBox, top.m_CameraLocation, m_Views.back().m_Location,
                                drawn);
        if (drawn)
        {
            RenderTreeSkinned(root, true);
            for (u32 i = 0; i < m_DeferredTrees.GetCount(); ++i)
            {
                m_CurrentDeferredTree = m_DeferredTrees[i];
                RenderTreeDirect(m_DeferredTrees[i]);
            }
        }
        // Both buffers are emptied even when nothing was drawn, so the next corpus starts with
        // none of this one's nodes.
        m_DeferredTrees.SetCount(0);
        m_NodeTransforms.SetCount(0);
    }
    // The wake is served only for a drawn corpus; in the recursive case drawn is false when the
    // root itself was hidden or culled.
    if (drawn)
        ServeWake(corpus);
}

// Returns false only when this node is hidden, culled or hidden by its view update; the children's
// results are ignored.
bool CHmsViewport::RenderTreeRecursive(CPlugTree* tree)
{
    if (!tree->IsVisible())
        return false;
    const CHmsFrustum* frustum = m_Frustums.Top();
    const bool tests = tree->HasFlag(CPlugTree::Flag_TestBBoxVisibility);
    const bool updates = tree->HasFlag(CPlugTree::Flag_HasViewUpdate);
    // Without a frustum or a model record the node is neither culled nor updated for the view.
    if ((tests || updates) && frustum != nullptr && !m_Models.empty())
    {
        const CHmsModelState& top = m_Models.back();
        GmBox viewBox;
        viewBox.SetTransformed(tree->GetBBox(), top.m_CameraLocation);
        if (tests && (!frustum->m_Frustum.IntersectsBox(viewBox, false) ||
                      !PassesExtraClipPlanes(tree->GetBBox(), top.m_WorldLocation)))
            return false;
        if (updates && !m_Views.empty())
        {
            bool visible = true;
            tree->UpdateForView(frustum->m_Frustum, viewBox, top.m_CameraLocation, m_Views.back().m_Location,
                                visible);
            if (!visible)
                return false;
        }
    }

    bool pushed = false;
    if (tree->UsesLocation() && !m_Models.empty())
    {
        UpdateModel(m_Models.Push(ChildModel(m_Models.back(), tree->GetLocation())));
        pushed = true;
    }
    // Example: r=2 scales x by 0.75 and y by 1.5, a ratio of 0.5.
    if (tree->HasFlag(CPlugTree::Flag_IsFixedRatio2D) && !m_Models.empty())
    {
        // x by (1/r + 1) / 2 and y by (r + 1) / 2: their ratio is 1/r, which
        // undoes the rectangle's stretch.
        const f32 r = m_RectRatio;
        GmIso4 s = GmIso4Identity;
        s.SetScaleXYZ({(1.f / r + 1.f) * 0.5f, (r + 1.f) * 0.5f, 1.f}, {0.f, 0.f, 0.f});
        if (!pushed)
        {
            // A copy is pushed so the scale is popped with this node and never reaches its
            // siblings.
            m_Models.Push(m_Models.back());
            pushed = true;
        }
        CHmsModelState& model = m_Models.back();
        model.m_WorldLocation.SetProduct(s, model.m_WorldLocation);
        model.m_CameraLocation = ModelView(model.m_WorldLocation, m_Views.Top());
        UpdateModel(model);
    }
    if (tree->HasFlag(CPlugTree::Flag_IsPickable))
        m_PickContextTree = tree;
    if (tree->GetVisual() != nullptr && (m_ArePortalsActive == 0 || !tree->HasFlag(CPlugTree::Flag_IsPortal)))
        RenderTree(tree);

    CPlugTree* const candidate = m_PickContextTree;
    const CFastBuffer<CPlugTree*>& children = tree->GetChilds();
    for (u32 i = 0; i < children.GetCount(); ++i)
    {
        if (children[i] != nullptr)
            RenderTreeRecursive(children[i]);
        // The candidate is restored after each child, so a pickable node inside one child is never
        // the candidate for its siblings.
        m_PickContextTree = candidate;
    }
    if (CPlugTree* extra = tree->GetRenderSubTree())
    {
        RenderTreeRecursive(extra);
        m_PickContextTree = candidate;
    }
    if (pushed)
        m_Models.Pop();
    return true;
}

// There is no box culling here. A hidden node still pushes its location and records its transform,
// and it passes visible=false down, so its whole subtree is walked but not drawn.
void CHmsViewport::RenderTreeSkinned(CPlugTree* tree, bool visible)
{
    bool result = true;
    const CHmsFrustum* frustum = m_Frustums.Top();
    if (tree->HasFlag(CPlugTree::Flag_HasViewUpdate) && frustum != nullptr && !m_Models.empty() &&
        !m_Views.empty())
    {
        const CHmsModelState& top = m_Models.back();
        GmBox viewBox;
        viewBox.SetTransformed(tree->GetBBox(), top.m_CameraLocation);
        tree->UpdateForView(frustum->m_Frustum, viewBox, top.m_CameraLocation, m_Views.back().m_Location,
                            result);
    }
    visible = visible && result && tree->IsVisible();

    bool pushed = false;
    if (tree->UsesLocation() && !m_Models.empty())
    {
        UpdateModel(m_Models.Push(ChildModel(m_Models.back(), tree->GetLocation())));
        pushed = true;
    }
    if (tree->HasFlag(CPlugTree::Flag_IsPickable))
        m_PickContextTree = tree;
    // Nodes get indices in pre-order, so a parent's index is always below its children's, and each
    // index is the node's slot in m_NodeTransforms.
    tree->SetRenderIndex(static_cast<s32>(m_NodeTransforms.GetCount()));
    // Identity is recorded when the stack is empty, so the indices still line up.
    m_NodeTransforms.Add(m_Models.empty() ? GmIso4Identity : m_Models.back().m_WorldLocation);
    if (visible && tree->GetVisual() != nullptr &&
        (m_ArePortalsActive == 0 || !tree->HasFlag(CPlugTree::Flag_IsPortal)))
    {
        // Nodes with tree refs are only collected here; RenderCorpus draws them after the walk.
        if (tree->GetTreeRefCount() != 0)
            m_DeferredTrees.Add(tree);
        else
            RenderTree(tree);
    }

    CPlugTree* const candidate = m_PickContextTree;
    const CFastBuffer<CPlugTree*>& children = tree->GetChilds();
    for (u32 i = 0; i < children.GetCount(); ++i)
    {
        if (children[i] != nullptr)
            RenderTreeSkinned(children[i], visible);
        m_PickContextTree = candidate;
    }
    if (CPlugTree* extra = tree->GetRenderSubTree())
    {
        RenderTreeSkinned(extra, visible);
        m_PickContextTree = candidate;
    }
    if (pushed)
        m_Models.Pop();
}

// Maps a half height to one of m_LevelCount alternatives. Example: start 10, scale 0.1 and half
// height 15 give t=0.5; with 4 entries that is bucket 2, and entry 2 is clamped to n-1.
u32 CHmsViewport::ChooseLevelAlternative(const SHmsStaticTreeLevel& level, f32 halfHeight)
{
    const f32 t = (halfHeight - level.m_Start) * level.m_Scale;
    const u32 n = level.m_LevelCount;
    const u32 q = level.m_EntryCount;
    if (n == 0 || !(t >= LevelLow))
        return 0;
    if (t > LevelHigh || q == 0)
        return n - 1;
    const u32 bucket = std::min(static_cast<u32>(std::floor(t * static_cast<f32>(q))), q - 1);
    const u32 a = level.m_Entries[bucket];
    return a < n ? a : n - 1;
}

// The nodes form a flat pre-order array. m_SubtreeSize skips a node with all it holds, and m_Step
// moves to the next node inside it. Culled or hidden subtrees are skipped; otherwise grouping
// nodes are stepped into and the others are drawn. Level nodes step past the alternatives not
// chosen.
void CHmsViewport::RenderZoneStaticTree()
{
    const CHmsFrustum* frustum = m_Frustums.Top();
    if (m_CurrentZone == nullptr || frustum == nullptr)
        return;
    const CHmsStaticTree& tree = m_CurrentZone->GetStaticTree();
    const CHmsStaticTreeNode* nodes = tree.m_Nodes.GetData();
    const u32 count = tree.m_Nodes.GetCount();
    const CFastBuffer<GmIso4>& locations = tree.m_Locations;
    const CHmsView* view = m_Views.Top();
    const GmIso4& viewTransform = view != nullptr ? view->m_InverseLocation : GmIso4Identity;
    const GmIso4& cameraLocation = view != nullptr ? view->m_Location : GmIso4Identity;
    const GmFrustum& f = frustum->m_Frustum;
    const GmPlane* planes = frustum->m_Planes;
    const GmVec3* absNormals = frustum->m_AbsNormals;
    // The view's height per unit of depth (an orthographic view takes the
    // depth as its half height, as the mip trees themselves do).
    const f32 slopeHeight = f.IsOrtho() ? 2.f : f.m_MaxSlopeY - f.m_MinSlopeY;

    // A single default record whose front entry is rewritten each time the placement changes.
    m_Models.SetOnly(CHmsModelState());
    // No pickable tree of an earlier corpus stays the candidate of these nodes.
    m_PickContextTree = nullptr;
    // Starting at -2 makes the first node count as moved, even one with index -1.
    s64 lastLocation = -2; // none yet: -1 is a node without a placement
    const CHmsCorpus* lastCorpus = nullptr;
    // Wide enough that no size read from a node wraps the walk round.
    u64 insideEnd = 0;
    u64 i = 0;
    while (i < count)
    {
        const CHmsStaticTreeNode& node = nodes[i];
        // A malformed size of 0 would never move on.
        const u32 skip = std::max(node.m_SubtreeSize, 1u);
        const u32 step = std::max(node.m_Step, 1u);
        if (node.m_Tree != nullptr && !node.m_Tree->IsVisible())
        {
            i += skip;
            continue;
        }
        const GmVec3& centre = node.m_Box.m_Center;
        const f32 radius = node.m_Radius;
        // Distance to plane 0, kept for the level choice even when the plane tests are skipped.
        const f32 d0 = planes[0].GetDistance(centre);
        // Nodes inside a subtree already found wholly inside every plane skip the plane tests
        // until insideEnd.
        if (i >= insideEnd)
        {
            f32 d[CHmsFrustum::PlaneCount];
            bool culled = false;
            bool needsBox = false;
            bool inside = true;
            for (u32 p = 0; p < CHmsFrustum::PlaneCount; ++p)
            {
                d[p] = planes[p].GetDistance(centre);
                // A positive distance beyond the radius puts the sphere wholly outside that plane,
                // which culls the node.
                culled = culled || d[p] > radius;
                needsBox = needsBox || d[p] > node.m_InnerRadius;
                inside = inside && d[p] < -radius;
            }
            // The box test runs only for a sphere that is not culled, crosses a plane past the
            // inner radius, and is more than twice the inner radius.
            needsBox = needsBox && radius > 2.f * node.m_InnerRadius;
            if (!culled && needsBox)
            {
                const GmVec3& h = node.m_Box.m_HalfSize;
                for (u32 p = 0; p < CHmsFrustum::PlaneCount && !culled; ++p)
                {
                    const GmVec3& a = absNormals[p];
                    // Culled when the box's projected half extent on the plane normal is smaller
                    // than its centre's distance.
                    culled = a.x * h.x + a.y * h.y + a.z * h.z < d[p];
                }
            }
            if (culled)
            {
                i += skip;
                continue;
            }
            // insideEnd is set only when the sphere is inside every plane and no box test was
            // needed.
            if (!needsBox && inside)
                insideEnd = i + skip;
        }
        // A node without a tree only groups others, so the walk steps into it.
        if (node.m_Tree == nullptr)
        {
            i += step;
            continue;
        }

        m_TreeWorldBox = &node.m_Box;
        const s32 index = node.m_LocationIndex;
        const GmIso4& location =
            index >= 0 && static_cast<u32>(index) < locations.GetCount() ? locations[index] : GmIso4Identity;
        // When the placement is unchanged, the front record already holds this model-view, so it
        // is recomputed only for moved or building nodes.
        const bool moved = index != lastLocation;
        GmIso4 modelView;
        if (moved || node.m_IsBuilding != 0)
            modelView.SetProduct(location, viewTransform);
        if (node.m_IsBuilding != 0)
        {
            GmBox viewBox;
            viewBox.SetTransformed(node.m_Box, viewTransform);
            bool visible = true;
            node.m_Tree->UpdateForView(f, viewBox, modelView, cameraLocation, visible);
            if (!visible)
            {
                i += skip;
                continue;
            }
        }
        m_CurrentCorpus = node.m_Corpus;
        // The wake is served once per run of consecutive nodes of the same corpus, before the run
        // is drawn.
        if (node.m_Corpus != lastCorpus)
        {
            ServeWake(node.m_Corpus);
            lastCorpus = node.m_Corpus;
        }
        if (moved)
        {
            CHmsModelState& model = m_Models.front();
            model.m_WorldLocation = location;
            model.m_CameraLocation = modelView;
            UpdateModel(model);
            lastLocation = index;
        }
        if (node.m_Tree->GetVisual() != nullptr)
            RenderTree(node.m_Tree);

        u32 alternative = 0;
        SHmsStaticTreeLevel level;
        if (node.m_LevelIndex != 0 && tree.GetLevel(node.m_LevelIndex, level))
            alternative = ChooseLevelAlternative(level, slopeHeight * (-d0 - radius) * 0.5f);
        i += step;
        // Each skipped alternative is one level subtree; a level root without
        // its size (or the end of the array) ends the skipping.
        for (u32 a = 0; a < alternative && i < count && nodes[i].m_LevelSize != 0; ++a)
            i += nodes[i].m_LevelSize;
    }
    // Cleared so m_TreeWorldBox no longer points into the zone's node array after the walk.
    m_TreeWorldBox = nullptr;
}
