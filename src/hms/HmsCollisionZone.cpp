/*
 * Keeps one rigid-body zone's corpuses in five collision groups, finds the contacts of one corpus
 * against everything its group links to, and answers segment casts. AddCorpus, RemoveCorpus and
 * BuildGroupTree keep each group's corpus list, movable list and static tree in step. AddMovable
 * and RemoveMovable keep each link's pair mask at one row per own movable and one column per
 * partner movable. PrepareStep rewrites speeds and masks. CollideCorpus then reads one mask row,
 * walks node trees and static trees through TestSurfaces, and merges staged sphere contacts before
 * it clears the member context it set, so its calls must not nest.
 */
#include "hms/HmsCollisionZone.h"

#include "geometry/GmSurf.h"
#include "hms/HmsCollisionManager.h"
#include "hms/HmsContactList.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsItem.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurface.h"
#include "plug/solid/PlugSurfaceGeom.h"
#include "plug/tree/PlugTree.h"

#include <cmath>
#include <iterator>

namespace
{
// A corpus tests a pair from its own side when its squared speed exceeds the partner's by more
// than this; equal speeds fall through to the other rules in PrepareStep.
constexpr f32 SpeedMargin = 0.00001f;

// A null node counts as not collidable, so missing trees and their whole subtrees are skipped by
// every walk.
bool IsCollidable(const CPlugTree* node)
{
    return node && node->HasFlag(CPlugTree::Flag_IsCollidable);
}

// The node's placed location under its parent's placement.
GmIso4 PlaceNode(const CPlugTree& node, const GmIso4& parent)
{
    // A node that does not use its location shares its parent's placement; otherwise its location
    // is composed with the parent's.
    if (!node.UsesLocation())
        return parent;
    GmIso4 placed;
    placed.SetProduct(node.GetLocation(), parent);
    return placed;
}

// Walks compare boxes only after a node's local box has been placed through this, so
// HmsBoxesOverlap always sees both boxes in the same frame.
GmBox PlaceBox(const GmBox& box, const GmIso4& placement)
{
    GmBox placed;
    placed.SetTransformed(box, placement);
    return placed;
}

// Indexes 0 and 1 give x and y; any other index gives z.
f32 Axis(const GmVec3& v, u32 axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Index of the corpus in the list, or the list's count.
u32 FindCorpus(const CFastBuffer<CHmsCorpus*>& corpuses, const CHmsCorpus* corpus)
{
    // Linear search; a miss returns GetCount(), which callers compare against.
    u32 i = 0;
    while (i < corpuses.GetCount() && corpuses[i] != corpus)
        ++i;
    return i;
}

bool IsSphereSurface(const CPlugSurface* surface)
{
    // Only geometric sphere surfaces qualify; TestSurfaces routes their contacts to a per-node
    // collector rather than straight into the list.
    return surface->GetSurfType() == GmSurfType_Sphere && surface->IsKindOf(CPlugSurfaceGeom::ClassId);
}

// Appends the elements as leaves of the tree.
void AppendLeaves(std::vector<CHmsStaticElem>& tree, const std::vector<CHmsStaticElem>& elements)
{
    for (const CHmsStaticElem& element : elements)
    {
        tree.push_back(element);
        // The copy may carry any skip value, so it is forced to 1: a walk that advances by m_Skip
        // then moves on to the next node.
        tree.back().m_Skip = 1;
    }
}

u32 BuildTree(std::vector<CHmsStaticElem>& tree, u32 parent, const std::vector<CHmsStaticElem>& elements,
              u32 depth, u32 maxDepth, u32 maxLeaves, f32 minVolume);

// One side of a split: a single element is a leaf, more get an inner node
// and a subtree. Returns the nodes added.
u32 AppendSide(std::vector<CHmsStaticElem>& tree, const std::vector<CHmsStaticElem>& side, u32 depth,
               u32 maxDepth, u32 maxLeaves, f32 minVolume)
{
    // An empty side adds no node, and a single element becomes a leaf with no inner node above it.
    if (side.empty())
        return 0;
    if (side.size() == 1)
    {
        AppendLeaves(tree, side);
        return 1;
    }
    // The inner node is addressed by index, not by reference, because BuildTree pushes more nodes
    // and may reallocate the vector.
    const u32 inner = static_cast<u32>(tree.size());
    tree.push_back(CHmsStaticElem{});
    const u32 count = BuildTree(tree, inner, side, depth + 1, maxDepth, maxLeaves, minVolume);
    // BuildTree fills the parent's box but not its skip, so the caller writes it. For example,
    // three elements that end as leaves give 4 nodes, and a walk that misses the inner node jumps
    // 4.
    tree[inner].m_Skip = count;
    return count;
}

// Appends the subtree of the elements after the inner node parent; returns
// its node count, parent included.
u32 BuildTree(std::vector<CHmsStaticElem>& tree, u32 parent, const std::vector<CHmsStaticElem>& elements,
              u32 depth, u32 maxDepth, u32 maxLeaves, f32 minVolume)
{
    const u32 count = static_cast<u32>(elements.size());
    // No elements means no nodes, and the parent's box stays as it was.
    if (count == 0)
        return 0;
    GmBox bounds = elements[0].m_Box;
    for (u32 i = 1; i < count; ++i)
        bounds.Add(elements[i].m_Box);
    tree[parent].m_Box = bounds;

    const GmVec3& h = bounds.m_HalfSize;
    // The half sizes are doubled on each axis: half sizes (1, 2, 3) give a volume of 8 * 6 = 48.
    const f32 volume = 8.0f * h.x * h.y * h.z;
    // Each limit is disabled by zero. BuildGroupTree passes zeros, so only a box of zero size or a
    // one-sided split below stops the recursion there. The count returned covers the leaves plus
    // the parent.
    if ((maxDepth != 0 && depth >= maxDepth) || (maxLeaves != 0 && count <= maxLeaves) ||
        (minVolume > 0.00001f && volume < minVolume) || (h.x == 0.0f && h.y == 0.0f && h.z == 0.0f))
    {
        AppendLeaves(tree, elements);
        return count + 1;
    }

    // Picks the longest axis, and a tie keeps the lower index: half sizes (2, 5, 5) pick y,
    // because z is not greater.
    u32 axis = 0;
    if (h.y > Axis(h, axis))
        axis = 1;
    if (h.z > Axis(h, axis))
        axis = 2;
    const f32 split = Axis(bounds.m_Center, axis);
    std::vector<CHmsStaticElem> left;
    std::vector<CHmsStaticElem> right;
    std::vector<CHmsStaticElem> straddling;
    for (const CHmsStaticElem& element : elements)
    {
        const f32 min = Axis(element.m_Box.m_Center, axis) - Axis(element.m_Box.m_HalfSize, axis);
        const f32 max = Axis(element.m_Box.m_Center, axis) + Axis(element.m_Box.m_HalfSize, axis);
        // An element whose extent ends exactly on the split goes left, one that starts on it goes
        // right, and one that crosses it straddles.
        if (max <= split)
            left.push_back(element);
        else if (min >= split)
            right.push_back(element);
        else
            straddling.push_back(element);
    }
    // Extents too small for the coordinates' precision can send every
    // element to one side: those stay leaves rather than split forever.
    if (left.size() == count || right.size() == count)
    {
        AppendLeaves(tree, elements);
        return count + 1;
    }

    // The 1 counts the parent node itself.
    u32 result = 1;
    result += AppendSide(tree, left, depth, maxDepth, maxLeaves, minVolume);
    result += AppendSide(tree, right, depth, maxDepth, maxLeaves, minVolume);
    // When every element straddles, a subtree over them would get the same bounds and the same
    // split again, so they stay leaves of this node. A single straddler also needs no inner node.
    if (straddling.size() == count || straddling.size() < 2)
    {
        AppendLeaves(tree, straddling);
        result += static_cast<u32>(straddling.size());
    }
    else
        result += AppendSide(tree, straddling, depth, maxDepth, maxLeaves, minVolume);
    return result;
}

// Collects an element for every surface of the collidable part of the
// subtree, children first.
void CollectStaticElements(CPlugTree* node, const GmIso4& parent, CHmsCorpus* corpus,
                           std::vector<CHmsStaticElem>& elements)
{
    // A node that is not collidable excludes its whole subtree, surfaces included.
    if (!IsCollidable(node))
        return;
    const GmIso4 placed = PlaceNode(*node, parent);
    // Children are collected first, so a subtree's elements come before the node's own element.
    for (CPlugTree* child : node->GetChilds())
        CollectStaticElements(child, placed, corpus, elements);
    if (CPlugSurface* surface = node->GetSurface())
    {
        CHmsStaticElem element;
        // The box gives the element's world-axes bounds for pruning. m_Location keeps the
        // placement that the exact surface test needs.
        element.m_Box = PlaceBox(surface->GetBBox(), placed);
        element.m_Location = placed;
        element.m_Surface = surface;
        element.m_Tree = node;
        element.m_Corpus = corpus;
        elements.push_back(element);
    }
}

// The segment's tests against one node placed under its parent's placement
// and its subtree; keeps the smallest hit parameter.
void CastSubtree(const CPlugTree* node, const GmIso4& parent, const GmVec3& start, const GmVec3& vector,
                 const GmVec3& middle, bool& hit, f32& best)
{
    // The node's own box is placed with the parent's placement, the same way CollideNodes prunes.
    // middle and vector describe the segment for IntersectsSegment.
    if (!IsCollidable(node) || !PlaceBox(node->GetBBox(), parent).IntersectsSegment(middle, vector))
        return;
    const GmIso4 placed = PlaceNode(*node, parent);
    const CPlugSurface* surface = node->GetSurface();
    const GmSurf* geom = surface ? surface->GetGeom() : nullptr;
    // A parameter is kept only when the geometry reports a hit and it beats the best so far; hit
    // and best are shared across every tree that is cast.
    f32 t = 1.0f;
    if (geom && GmSurf::IntersectSegment(start, vector, t, *geom, placed) && (!hit || t < best))
    {
        hit = true;
        best = t;
    }
    // Children are walked even after the node's own surface is hit, because a nearer hit may lie
    // deeper in the tree.
    for (const CPlugTree* child : node->GetChilds())
        CastSubtree(child, placed, start, vector, middle, hit, best);
}
} // namespace

CHmsCollisionZone::CHmsCollisionZone(CHmsZone* zone, CHmsCollisionManager* manager)
    : m_Zone(zone), m_Manager(manager)
{
    for (u32 i = 0; i < GroupCount; ++i)
    {
        m_Groups[i].m_Index = i;
        // A group's index equals its slot. Only the Build group is marked not stepped.
        m_Groups[i].m_NotStepped = i == BuildGroupIndex ? 1u : 0u;
    }
    for (const CHmsCollisionPair& pair : CHmsItem::s_CollisionGroupPairs)
    {
        // The table numbers groups from 1; rows whose groups map outside the five slots are
        // skipped.
        if (pair.m_GroupA - 1 >= GroupCount || pair.m_GroupB - 1 >= GroupCount)
            continue;
        const u32 a = pair.m_GroupA - 1;
        const u32 b = pair.m_GroupB - 1;
        // The link points into the item's pair table, and its mask starts empty; rows and columns
        // are added as movables arrive. A row that pairs a group with itself gives that group a
        // single link.
        m_Groups[a].m_Links.push_back({b, &pair, {}});
        if (b != a)
            m_Groups[b].m_Links.push_back({a, &pair, {}});
    }
}

CHmsCollisionZone::~CHmsCollisionZone() = default;

s32 CHmsCollisionZone::GetGroupIndex(const CHmsCorpus* corpus)
{
    const CHmsItem* item = corpus ? corpus->GetItem() : nullptr;
    if (!item)
        return -1;
    const u32 group = item->GetCollisionGroup();
    // CollisionGroup 1 to 5 maps to indices 0 to 4. A value of 0, a value above 5, a null corpus
    // or a corpus without an item gives -1.
    return group >= 1 && group <= GroupCount ? static_cast<s32>(group - 1) : -1;
}

const GmIso4& CHmsCollisionZone::GetPlacement(const CHmsCorpus* corpus)
{
    // Returns a reference into the body or the corpus, which is valid only as long as they are.
    if (const CHmsDynaBody* body = corpus->GetBody())
        return body->GetNewerState().m_Location;
    return corpus->GetLocation();
}

CPlugTree* CHmsCollisionZone::GetRootTree(const CHmsCorpus* corpus)
{
    const CHmsItem* item = corpus ? corpus->GetItem() : nullptr;
    const CPlugSolid* solid = item ? item->GetSolid() : nullptr;
    return solid ? solid->GetTree() : nullptr;
}

// ---------------------------------------------------------------- lists

void CHmsCollisionZone::AddCorpus(CHmsCorpus* corpus)
{
    const s32 index = GetGroupIndex(corpus);
    // A corpus without a group is not tracked at all, and RemoveCorpus will later find it in no
    // group.
    if (index < 0)
        return;
    CHmsCollisionGroup& group = m_Groups[index];
    // Every corpus arrives movable; only BuildGroupTree makes one static.
    group.m_Corpuses.Add(corpus);
    AddMovable(group, corpus);
}

void CHmsCollisionZone::RemoveCorpus(CHmsCorpus* corpus)
{
    if (!corpus)
        return;
    // Its item's group first; a group changed behind the zone's back is
    // found by looking through them all.
    CHmsCollisionGroup* found = nullptr;
    // The lambda leaves i at the found corpus's position, and the shift below uses it.
    u32 i = 0;
    auto lookIn = [&](CHmsCollisionGroup& group)
    {
        i = FindCorpus(group.m_Corpuses, corpus);
        if (i < group.m_Corpuses.GetCount())
            found = &group;
    };
    const s32 expected = GetGroupIndex(corpus);
    if (expected >= 0)
        lookIn(m_Groups[expected]);
    for (u32 g = 0; !found && g < GroupCount; ++g)
        lookIn(m_Groups[g]);
    if (!found)
        return;
    CHmsCollisionGroup& group = *found;
    CFastBuffer<CHmsCorpus*>& corpuses = group.m_Corpuses;
    // Shifting rather than swapping keeps the corpus list in order of arrival.
    for (; i + 1 < corpuses.GetCount(); ++i)
        corpuses[i] = corpuses[i + 1];
    corpuses.RemoveLast();

    // A corpus that is validly movable here leaves the masks. Any other corpus was static, and its
    // surfaces are still in the group's tree, so ClearStatic drops that tree and makes the
    // remaining static corpuses movable. The leaving corpus is no longer listed, so it is not
    // re-added.
    const s32 movable = corpus->GetMovableIndex();
    if (movable >= 0 && static_cast<u32>(movable) < group.m_Movables.GetCount() &&
        group.m_Movables[movable] == corpus)
        RemoveMovable(group, static_cast<u32>(movable));
    else
        ClearStatic(group.m_Index);
    corpus->SetMovableIndex(-1);
}

void CHmsCollisionZone::AddMovable(CHmsCollisionGroup& group, CHmsCorpus* corpus)
{
    // A new column in every link that looks at this group, then a new row
    // (as wide as the partner's movable list) in each of its own links.
    for (CHmsCollisionGroup& other : m_Groups)
        for (CHmsCollisionLink& link : other.m_Links)
            if (link.m_Partner == group.m_Index)
                for (std::vector<u32>& row : link.m_Mask)
                    row.push_back(0);
    // The index is set before Add, so it equals the corpus's slot in the movable list.
    corpus->SetMovableIndex(static_cast<s32>(group.m_Movables.GetCount()));
    group.m_Movables.Add(corpus);
    // A new speed reads 0 until the next PrepareStep.
    group.m_Speeds.Add(0.0f);
    // This runs after Add. For a self link, the loop above has already widened the existing rows,
    // and the partner count now includes the new corpus, so the new row matches them: n rows of
    // width n become n + 1 rows of width n + 1.
    for (CHmsCollisionLink& link : group.m_Links)
        link.m_Mask.emplace_back(m_Groups[link.m_Partner].m_Movables.GetCount(), 0u);
}

void CHmsCollisionZone::RemoveMovable(CHmsCollisionGroup& group, u32 index)
{
    // Removal swaps the last entry into the slot, in own-link rows, in the columns of links
    // towards this group and in the lists. For example, removing index 0 from [P, Q, R] gives [R,
    // Q], with R's index 0 and P's index -1.
    const u32 last = group.m_Movables.GetCount() - 1;
    for (CHmsCollisionLink& link : group.m_Links)
    {
        link.m_Mask[index] = link.m_Mask[last];
        link.m_Mask.pop_back();
    }
    for (CHmsCollisionGroup& other : m_Groups)
        for (CHmsCollisionLink& link : other.m_Links)
            if (link.m_Partner == group.m_Index)
                for (std::vector<u32>& row : link.m_Mask)
                {
                    row[index] = row[last];
                    row.pop_back();
                }
    CHmsCorpus* removed = group.m_Movables[index];
    group.m_Movables[index] = group.m_Movables[last];
    group.m_Speeds[index] = group.m_Speeds[last];
    group.m_Movables[index]->SetMovableIndex(static_cast<s32>(index));
    group.m_Movables.RemoveLast();
    group.m_Speeds.RemoveLast();
    // This comes after the moved corpus's index is set, so when index equals last, the removed
    // corpus still ends at -1.
    removed->SetMovableIndex(-1);
}

void CHmsCollisionZone::ClearStatic(u32 groupIndex)
{
    if (groupIndex >= GroupCount)
        return;
    CHmsCollisionGroup& group = m_Groups[groupIndex];
    // A negative movable index marks a static corpus; each one is made movable again before the
    // tree is dropped.
    for (CHmsCorpus* corpus : group.m_Corpuses)
        if (corpus->GetMovableIndex() < 0)
            AddMovable(group, corpus);
    group.m_StaticTree.clear();
}

void CHmsCollisionZone::BuildGroupTree(u32 groupIndex, u32)
{
    if (groupIndex >= GroupCount)
        return;
    // Clearing first makes every corpus of the group movable with a valid index, which the
    // RemoveMovable call below relies on.
    ClearStatic(groupIndex);
    CHmsCollisionGroup& group = m_Groups[groupIndex];
    std::vector<CHmsStaticElem> elements;
    for (CHmsCorpus* corpus : group.m_Corpuses)
    {
        const CHmsItem* item = corpus->GetItem();
        if (!item || !item->GetIsCollisionStatic())
            continue;
        RemoveMovable(group, static_cast<u32>(corpus->GetMovableIndex()));
        if (CPlugTree* root = GetRootTree(corpus))
            CollectStaticElements(root, corpus->GetLocation(), corpus, elements);
    }
    group.m_StaticTree.clear();
    // The root is an inner node whose box BuildTree fills. Its skip is the whole size, so a miss
    // on the root ends a walk. With no elements the tree is the root alone, which CollideCorpus
    // skips because the size is not above 1.
    group.m_StaticTree.push_back(CHmsStaticElem{});
    BuildTree(group.m_StaticTree, 0, elements, 0, 0, 0, 0.0f);
    group.m_StaticTree[0].m_Skip = static_cast<u32>(group.m_StaticTree.size());
}

// ---------------------------------------------------------------- step

void CHmsCollisionZone::PrepareStep()
{
    for (CHmsCollisionGroup& group : m_Groups)
    {
        // Groups that are not stepped get neither speeds nor masks rewritten here.
        if (group.m_NotStepped)
            continue;
        for (u32 j = 0; j < group.m_Movables.GetCount(); ++j)
        {
            const CHmsDynaBody* body = group.m_Movables[j]->GetBody();
            group.m_Speeds[j] = body ? body->GetLinearVelocity().GetSquaredLength() : 0.0f;
        }
    }
    for (CHmsCollisionGroup& group : m_Groups)
    {
        if (group.m_NotStepped)
            continue;
        for (CHmsCollisionLink& link : group.m_Links)
        {
            const CHmsCollisionGroup& partner = m_Groups[link.m_Partner];
            const bool same = &partner == &group;
            const bool lower = group.m_Index < partner.m_Index;
            for (u32 j = 0; j < link.m_Mask.size(); ++j)
            {
                std::vector<u32>& row = link.m_Mask[j];
                for (u32 k = 0; k < row.size(); ++k)
                {
                    // Rows aimed at a group that is not stepped are always set. Otherwise a pair
                    // is set when this corpus is faster by more than SpeedMargin, when it is a
                    // different corpus of the same group, or when this group's index is lower. A
                    // corpus against itself gives a speed difference of 0, so its diagonal entry
                    // is 0.
                    if (partner.m_NotStepped)
                        row[k] = 1;
                    else
                        row[k] = (group.m_Speeds[j] - partner.m_Speeds[k] > SpeedMargin || (same && j != k) ||
                                  lower)
                                     ? 1u
                                     : 0u;
                }
            }
        }
    }
}

void CHmsCollisionZone::CollideCorpus(CHmsContactList& list, CHmsCorpus* corpus)
{
    // The context set here is cleared at the end. Pending collectors merge even when the corpus is
    // skipped, which empties the queue into the list.
    m_List = &list;
    const s32 groupIndex = GetGroupIndex(corpus);
    const s32 j = corpus ? corpus->GetMovableIndex() : -1;
    CPlugTree* rootA = GetRootTree(corpus);
    if (groupIndex >= 0 && j >= 0 && rootA)
    {
        CHmsCollisionGroup& group = m_Groups[groupIndex];
        // A stale movable index, or a static corpus, fails this check and collides with nothing.
        if (static_cast<u32>(j) < group.m_Movables.GetCount() && group.m_Movables[j] == corpus)
        {
            // The placement is copied, because GetPlacement returns a reference.
            const GmIso4 placementA = GetPlacement(corpus);
            m_CorpusA = corpus;
            for (CHmsCollisionLink& link : group.m_Links)
            {
                m_Pair = link.m_Pair;
                m_Partner = &m_Groups[link.m_Partner];
                const std::vector<u32>& row = link.m_Mask[j];
                for (u32 k = 0; k < row.size(); ++k)
                {
                    if (!row[k])
                        continue;
                    m_CorpusB = m_Partner->m_Movables[k];
                    if (CPlugTree* rootB = GetRootTree(m_CorpusB))
                        CollideNodes(rootA, placementA, rootB, GetPlacement(m_CorpusB));
                }
                // A size above 1 means the partner's tree holds elements beyond its root.
                if (m_Partner->m_StaticTree.size() > 1)
                    CollideStatic(rootA, placementA, m_Partner->m_StaticTree);
            }
        }
    }
    MergePendingCollectors();
    m_Pair = nullptr;
    m_CorpusA = nullptr;
    m_CorpusB = nullptr;
    m_Partner = nullptr;
    m_List = nullptr;
}

bool CHmsCollisionZone::CollideNodes(CPlugTree* a, const GmIso4& placementA, CPlugTree* b,
                                     const GmIso4& placementB)
{
    // One node that is not collidable stops both subtrees.
    if (!IsCollidable(a) || !IsCollidable(b))
        return false;
    // Each node's box is placed with the incoming placement; PlaceNode then gives the placement
    // that its surface and children use.
    const GmBox boxA = PlaceBox(a->GetBBox(), placementA);
    const GmBox boxB = PlaceBox(b->GetBBox(), placementB);
    if (!HmsBoxesOverlap(boxA, boxB))
        return false;
    // Comparing the counter gives the result: whether this pair or any pair below it found
    // contacts.
    const u32 before = m_Found;
    const GmIso4 oA = PlaceNode(*a, placementA);
    const GmIso4 oB = PlaceNode(*b, placementB);
    // Together these cover each surface pair across the two trees: node against node, each node
    // against the other's descendants, and child pairs by recursion.
    if (a->GetSurface() && b->GetSurface())
        TestSurfaces(a, oA, b, oB, m_CorpusB);
    if (a->GetSurface())
        for (CPlugTree* child : b->GetChilds())
            CollideSubtree(a, oA, boxA, child, oB, true);
    if (b->GetSurface())
        for (CPlugTree* child : a->GetChilds())
            CollideSubtree(b, oB, boxB, child, oA, false);
    for (CPlugTree* childA : a->GetChilds())
        for (CPlugTree* childB : b->GetChilds())
            CollideNodes(childA, oA, childB, oB);
    return m_Found != before;
}

void CHmsCollisionZone::CollideSubtree(CPlugTree* fixed, const GmIso4& fixedLocation, const GmBox& fixedBox,
                                       CPlugTree* node, const GmIso4& placement, bool fixedIsA)
{
    if (!IsCollidable(node) || !HmsBoxesOverlap(PlaceBox(node->GetBBox(), placement), fixedBox))
        return;
    const GmIso4 placed = PlaceNode(*node, placement);
    if (node->GetSurface())
    {
        // fixedIsA keeps the argument order, so contact records always carry the colliding corpus
        // as A.
        if (fixedIsA)
            TestSurfaces(fixed, fixedLocation, node, placed, m_CorpusB);
        else
            TestSurfaces(node, placed, fixed, fixedLocation, m_CorpusB);
    }
    for (CPlugTree* child : node->GetChilds())
        CollideSubtree(fixed, fixedLocation, fixedBox, child, placed, fixedIsA);
}

void CHmsCollisionZone::CollideStatic(CPlugTree* a, const GmIso4& placementA,
                                      const std::vector<CHmsStaticElem>& tree)
{
    if (!IsCollidable(a))
        return;
    const GmIso4 oA = PlaceNode(*a, placementA);
    for (CPlugTree* child : a->GetChilds())
        CollideStatic(child, oA, tree);
    if (!a->GetSurface())
        return;
    // The box is placed with the parent's placement, as in CollideNodes.
    const GmBox boxA = PlaceBox(a->GetBBox(), placementA);
    const u32 count = static_cast<u32>(tree.size());
    u32 i = 0;
    while (i < count)
    {
        const CHmsStaticElem& node = tree[i];
        if (!HmsBoxesOverlap(node.m_Box, boxA))
        {
            // A miss on an inner node jumps past its whole subtree; a leaf's skip is 1. For
            // example, a missed root with skip 7 sets i to 7, the end.
            i += node.m_Skip ? node.m_Skip : 1;
            continue;
        }
        // An overlap with an inner node only steps into its children, which follow it in the
        // array. The collidable flag is read again at test time.
        if (node.m_Surface && IsCollidable(node.m_Tree))
            TestSurfaces(a, oA, node.m_Tree, node.m_Location, node.m_Corpus);
        ++i;
    }
}

void CHmsCollisionZone::TestSurfaces(CPlugTree* treeA, const GmIso4& locationA, CPlugTree* treeB,
                                     const GmIso4& locationB, CHmsCorpus* corpusB)
{
    const CPlugSurface* surfaceA = treeA->GetSurface();
    const CPlugSurface* surfaceB = treeB->GetSurface();
    CHmsContactList* list = m_List;
    CHmsContactList* collector = nullptr;
    // A sphere surface on side A sends its contacts to the node's collector when the zone has a
    // manager; MergeCollector filters them later.
    if (IsSphereSurface(surfaceA) && m_Manager)
    {
        collector = &m_Manager->GetSphereCollector(treeA);
        list = collector;
    }
    // Records from first onward are the ones this test appends.
    const u32 first = list->GetCount();
    if (!CPlugSurface::Collide(*surfaceA, locationA, *surfaceB, locationB, *list))
        return;
    ++m_Found;
    for (u32 i = first; i < list->GetCount(); ++i)
    {
        CHmsRawContact& record = list->GetRecord(i);
        record.m_CorpusA = m_CorpusA;
        record.m_TreeA = treeA;
        record.m_CorpusB = corpusB;
        record.m_TreeB = treeB;
        record.m_Pair = m_Pair;
    }
    // m_Queued keeps a collector in m_Pending only once per CollideCorpus call, however many
    // surfaces it meets.
    if (collector && !collector->m_Queued)
    {
        collector->m_Queued = 1;
        m_Pending.push_back(collector);
    }
}

void CHmsCollisionZone::MergePendingCollectors()
{
    // Merging goes into m_List, so this must run before CollideCorpus clears it.
    for (CHmsContactList* collector : m_Pending)
        MergeCollector(*m_List, *collector);
    m_Pending.clear();
}

void CHmsCollisionZone::MergeCollector(CHmsContactList& list, CHmsContactList& collector)
{
    const f32 threshold = CHmsCollisionManager::s_SphereContactMergeThreshold;
    // Records a to e are the face contacts of this collector only; earlier records in the list are
    // not compared. With a threshold of 0.866, an edge normal whose dot with one of them is 0.9 is
    // dropped, and one at 0.5 is kept.
    const u32 a = list.GetCount();
    for (u32 i = 0; i < collector.GetCount(); ++i)
        if (collector.GetRecord(i).m_Contact.m_OnFace != 0)
            list.AddRecord(collector.GetRecord(i));
    const u32 e = list.GetCount();
    for (u32 i = 0; i < collector.GetCount(); ++i)
    {
        const CHmsRawContact& record = collector.GetRecord(i);
        if (record.m_Contact.m_OnFace != 0)
            continue;
        bool merged = false;
        for (u32 r = a; r < e && !merged; ++r)
            merged = list.GetRecord(r).m_Contact.m_Normal.Dot(record.m_Contact.m_Normal) > threshold;
        if (!merged)
            list.AddRecord(record);
    }
    collector.Reset();
    collector.m_Queued = 0;
}

// ---------------------------------------------------------------- casts

bool CHmsCollisionZone::CastSegment(u32 groupNumber, const GmVec3& start, const GmVec3& vector,
                                    f32& param) const
{
    // Groups are numbered 1 to 5 here; 0 or anything above 5 returns false.
    if (groupNumber < 1 || groupNumber > GroupCount)
        return false;
    const CHmsCollisionGroup& group = m_Groups[groupNumber - 1];
    const GmVec3 middle = start + vector * 0.5f;
    bool hit = false;
    f32 best = 0.0f;
    const u32 count = static_cast<u32>(group.m_StaticTree.size());
    u32 i = 0;
    // The same skip walk as CollideStatic; inner nodes have no surface, so they only pass the walk
    // down to their children.
    while (i < count)
    {
        const CHmsStaticElem& node = group.m_StaticTree[i];
        if (!node.m_Box.IntersectsSegment(middle, vector))
        {
            i += node.m_Skip ? node.m_Skip : 1;
            continue;
        }
        const GmSurf* geom = node.m_Surface ? node.m_Surface->GetGeom() : nullptr;
        f32 t = 1.0f;
        if (geom && GmSurf::IntersectSegment(start, vector, t, *geom, node.m_Location) && (!hit || t < best))
        {
            hit = true;
            best = t;
        }
        ++i;
    }
    // Movable corpuses are not in the static tree, so each one's node tree is cast at its current
    // placement.
    for (const CHmsCorpus* corpus : group.m_Movables)
        if (const CPlugTree* root = GetRootTree(corpus))
            CastSubtree(root, GetPlacement(corpus), start, vector, middle, hit, best);
    // On a miss, param keeps its incoming value.
    if (hit)
        param = best;
    return hit;
}
