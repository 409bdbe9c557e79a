// CHmsZone's static tree: the build over the static buckets, the walk that
// flattens one corpus's tree into placed nodes, and the split that puts the
// group hierarchy above them.
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeBuilding.h"
#include "plug/tree/PlugTreeVisualMip.h"
#include "plug/visual/PlugVisual.h"

#include <algorithm>
#include <cfloat>

namespace
{
// Below this many subtrees a split list is copied, not split again.
constexpr u32 LeafSubtrees = 8;

// A box held by its corners while it grows; empty until something is added.
struct SBoxBounds
{
    // The corners start inverted, so the first Add sets both of them and IsEmpty holds until it
    // does.
    GmVec3 m_Min{FLT_MAX, FLT_MAX, FLT_MAX};
    GmVec3 m_Max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    bool IsEmpty() const { return m_Min.x > m_Max.x || m_Min.y > m_Max.y || m_Min.z > m_Max.z; }
    // Boxes with a negative half size (never computed) add nothing.
    void Add(const GmBox& box)
    {
        if (box.m_HalfSize.x < 0.f || box.m_HalfSize.y < 0.f || box.m_HalfSize.z < 0.f)
            return;
        const GmVec3 lo = box.GetMin();
        const GmVec3 hi = box.GetMax();
        m_Min = {std::min(m_Min.x, lo.x), std::min(m_Min.y, lo.y), std::min(m_Min.z, lo.z)};
        m_Max = {std::max(m_Max.x, hi.x), std::max(m_Max.y, hi.y), std::max(m_Max.z, hi.z)};
    }
    // The box; an empty one is the point at the origin.
    GmBox GetBox() const
    {
        GmBox box{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
        if (!IsEmpty())
            box.SetCorners(m_Min, m_Max);
        return box;
    }
};

f32 Axis(const GmVec3& v, u32 axis)
{
    // Any axis above 1 reads z.
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// A group node carries only a box; SplitStaticTree sets its subtree size after its contents have
// been written.
CHmsStaticTreeNode GroupNode(const GmBox& box)
{
    CHmsStaticTreeNode node;
    node.SetBox(box);
    return node;
}
} // namespace

// Rebuilds the tree from scratch. Each static-category corpus that has a tree is walked into
// m_Nodes, and the index of its first node is kept as a root. The roots are then regrouped by
// SplitStaticTree into a new buffer that replaces m_Nodes. The location and level tables written
// by the walks are left as they are.
void CHmsZone::BuildStaticTree()
{
    m_StaticTree.Clear();
    CFastBuffer<u32> roots;
    CFastBuffer<SStaticTreeLocation> stack;
    for (u32 bucket = EHmsCorpusCategory_Static; bucket <= EHmsCorpusCategory_StaticEmitter; ++bucket)
    {
        const u32 count = m_Corpuss.GetBucketSize(bucket);
        m_StaticTree.m_Nodes.Reserve(m_StaticTree.m_Nodes.GetCount() + count);
        for (u32 i = 0; i < count; ++i)
        {
            CHmsCorpus* corpus = m_Corpuss.GetElement(bucket, i);
            const CHmsItem* item = corpus->GetItem();
            const CPlugSolid* solid = item ? item->GetSolid() : nullptr;
            CPlugTree* tree = solid ? solid->GetTree() : nullptr;
            if (!tree)
                continue;
            // Each corpus starts with a one-entry stack holding its location with index -1. Its
            // nodes that push no location of their own then share a single location entry.
            stack.SetCount(0);
            stack.Add(SStaticTreeLocation{corpus->GetLocation(), -1});
            const u32 before = m_StaticTree.m_Nodes.GetCount();
            // A walk returns 0 only when it added no node, so such a corpus contributes no root.
            if (WalkStaticTree(tree, stack, corpus) != 0)
                roots.Add(before);
        }
    }
    // No roots means no walk added a node, so m_Nodes stays empty.
    if (roots.GetCount() == 0)
        return;
    CFastBuffer<CHmsStaticTreeNode> out;
    out.Reserve(m_StaticTree.m_Nodes.GetCount() + 3);
    // boxGiven is false, so the top split works out the bounds of all roots itself.
    SplitStaticTree(out, roots, GmBox{}, false);
    m_StaticTree.m_Nodes = out;
}

// Appends the tree and, depth first, its levels and then its children to m_Nodes as one contiguous
// subtree. Returns its node count, or 0 when it added nothing. Each node's box is its local bounds
// transformed by the location on top of the stack.
u32 CHmsZone::WalkStaticTree(CPlugTree* tree, CFastBuffer<SStaticTreeLocation>& stack, CHmsCorpus* corpus)
{
    if (!tree || stack.GetCount() == 0)
        return 0;
    CPlugTreeVisualMip* mip =
        tree->IsKindOf(CPlugTreeVisualMip::ClassId) ? static_cast<CPlugTreeVisualMip*>(tree) : nullptr;
    const u32 levels = mip ? mip->GetLevelCount() : 0;
    // The levels of a mip tree follow its ordinary children in the child
    // accessors: the children are those before them.
    const u32 childs = tree->GetChildCount() - levels;
    // A tree with no visual, no children and no levels adds no node.
    if (!tree->GetVisual() && childs == 0 && levels == 0)
        return 0;

    // A tree with its own location pushes its product with the parent's location, so its nodes get
    // a new location entry; the entry is popped again before returning.
    const bool pushed = tree->UsesLocation();
    if (pushed)
    {
        GmIso4 placed;
        placed.SetProduct(tree->GetLocation(), stack[stack.GetCount() - 1].m_Location);
        stack.Add(SStaticTreeLocation{placed, -1});
    }
    SStaticTreeLocation& top = stack[stack.GetCount() - 1];
    // The location is stored once, by the first node that needs it; later nodes under the same
    // stack entry reuse its index.
    if (top.m_Index < 0)
    {
        top.m_Index = static_cast<s32>(m_StaticTree.m_Locations.GetCount());
        m_StaticTree.m_Locations.Add(top.m_Location);
    }
    const s32 locationIndex = top.m_Index;

    CFastBuffer<CHmsStaticTreeNode>& nodes = m_StaticTree.m_Nodes;
    // The node's slot is taken now so that it comes before its descendants; its size and box are
    // only known after them.
    const u32 self = nodes.GetCount();
    {
        // This reference is used only here; the node is looked up again by index after the walks
        // below have added to nodes.
        CHmsStaticTreeNode& node = nodes.AddUninit();
        node = CHmsStaticTreeNode{};
        node.m_Tree = tree;
        node.m_Corpus = corpus;
        node.m_LocationIndex = locationIndex;
        // Set before the record is appended, so it is one past the record's first word; 0 means
        // the tree has no levels.
        node.m_LevelIndex = levels > 0 ? m_StaticTree.m_Levels.GetCount() + 1 : 0;
        node.m_IsBuilding = tree->IsKindOf(CPlugTreeBuilding::ClassId) ? 1u : 0u;
    }

    SBoxBounds bounds;
    if (const CPlugVisual* visual = tree->GetVisual())
        bounds.Add(visual->GetBBox());
    u32 n = 1;

    if (levels > 0)
    {
        // The level-of-detail record; its level count is cut below to the
        // levels that made it into the array.
        CFastBuffer<u32>& table = m_StaticTree.m_Levels;
        const u32 record = table.GetCount();
        const u32 entries = mip->GetLevelTableLength();
        f32 start = 0.f;
        f32 scale = 0.f;
        // Grows the table by the header words plus the entries, then lets the mip fill the entries
        // after the header and return start and scale.
        table.SetCount(record + CHmsStaticTree::LevelWord_Entries + entries);
        mip->GetLevelTable(start, scale, table.GetData() + record + CHmsStaticTree::LevelWord_Entries);
        table[record + CHmsStaticTree::LevelWord_Start] = CHmsStaticTree::FloatWord(start);
        table[record + CHmsStaticTree::LevelWord_Scale] = CHmsStaticTree::FloatWord(scale);
        table[record + CHmsStaticTree::LevelWord_EntryCount] = entries;

        // Each level is one subtree [S, F); a level that adds nothing ends
        // the list, so that a walker skipping levels by their roots' sizes
        // never lands outside them.
        CFastBuffer<u32> levelStarts;
        for (u32 level = 0; level < levels; ++level)
        {
            CPlugTree* levelTree = mip->GetLevel(level);
            const u32 levelStart = nodes.GetCount();
            // Each level is walked with the same stack and corpus, so its nodes follow on directly
            // in nodes.
            const u32 count = WalkStaticTree(levelTree, stack, corpus);
            if (count == 0)
                break;
            levelStarts.Add(levelStart);
            n += count;
            bounds.Add(levelTree->GetBBox());
        }
        // Stores the number of levels walked before the first empty one.
        table[record + CHmsStaticTree::LevelWord_LevelCount] = std::min(levels, levelStarts.GetCount());

        // Level rewrite: what ended at a level's end now ends after all
        // levels, and each level root keeps its own size.
        const u32 end = nodes.GetCount();
        // Example: levels at [1,4) and [4,6) give end 6. For level 0, f is 4 and grow is 2: its
        // root's size of 3 becomes 5, its LevelSize keeps 3, and any node ending at 4 now ends at
        // 6. Level 1 gets grow 0.
        for (u32 level = 0; level < levelStarts.GetCount(); ++level)
        {
            const u32 s = levelStarts[level];
            const u32 f = s + nodes[s].m_SubtreeSize;
            const u32 grow = end - f;
            nodes[s].m_LevelSize = nodes[s].m_SubtreeSize;
            for (u32 g = s; g < f; ++g)
            {
                CHmsStaticTreeNode& node = nodes[g];
                if (g + node.m_SubtreeSize == f)
                    node.m_SubtreeSize += grow;
                // A node's step is 1 after its own walk, so a last leaf that ends its level is
                // stretched past the remaining levels as well.
                if (g + node.m_Step == f)
                    node.m_Step += grow;
            }
        }
    }

    // Children come after all levels, so a node's descendants are its levels' subtrees followed by
    // its children's.
    for (u32 c = 0; c < childs; ++c)
    {
        CPlugTree* child = tree->GetChild(c);
        if (!child)
            continue;
        n += WalkStaticTree(child, stack, corpus);
        bounds.Add(child->GetBBox());
    }

    CHmsStaticTreeNode& node = nodes[self];
    node.m_SubtreeSize = n;
    // These are reset for this node; an enclosing mip walk may rewrite its size, step and
    // LevelSize afterwards.
    node.m_Step = 1;
    node.m_LevelSize = 0;
    GmBox box;
    // The gathered local bounds, or a zero box at the origin when nothing had valid bounds, are
    // moved by this node's location.
    box.SetTransformed(bounds.GetBox(), m_StaticTree.m_Locations[static_cast<u32>(locationIndex)]);
    node.SetBox(box);

    if (pushed)
        stack.RemoveLast();
    return n;
}

// Writes the listed subtrees into out under up to three group nodes. The split is at the centre of
// the longest axis of their bounds: below, straddling or above. Each group's subtree size covers
// everything written after it.
void CHmsZone::SplitStaticTree(CFastBuffer<CHmsStaticTreeNode>& out, const CFastBuffer<u32>& list,
                               const GmBox& box, bool boxGiven) const
{
    const CFastBuffer<CHmsStaticTreeNode>& nodes = m_StaticTree.m_Nodes;
    GmBox all = box;
    if (!boxGiven)
    {
        SBoxBounds bounds;
        for (u32 index : list)
            bounds.Add(nodes[index].m_Box);
        all = bounds.GetBox();
    }

    const GmVec3& extent = all.m_HalfSize;
    u32 axis = 0;
    // On a tie x wins over y, and z is chosen only when it is strictly the longest.
    if (extent.y > extent.x)
        axis = 1;
    if (extent.z > extent.x && extent.z > extent.y)
        axis = 2;
    const f32 split = Axis(all.m_Center, axis);

    // Below, straddling, above.
    CFastBuffer<u32> parts[3];
    const GmBox none{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
    GmBox partBoxes[3] = {none, none, none};
    for (u32 index : list)
    {
        const GmBox& nodeBox = nodes[index].m_Box;
        const f32 c = Axis(nodeBox.m_Center, axis);
        const f32 h = Axis(nodeBox.m_HalfSize, axis);
        // Example with a split at 0 on x: a box centred at 2 with half size 1 spans 1..3 and goes
        // above. One centred at 0.5 spans -0.5..1.5 and straddles. One centred at -3 goes below.
        const u32 part = c + h < split ? 0 : c - h < split ? 1 : 2;
        // A part's first box is copied rather than added to the zero box, which would otherwise
        // stretch the part's box to the origin.
        if (parts[part].GetCount() == 0)
            partBoxes[part] = nodeBox;
        else
            partBoxes[part].Add(nodeBox);
        parts[part].Add(index);
    }
    u32 filled = 0;
    for (const CFastBuffer<u32>& part : parts)
        filled += part.GetCount() ? 1 : 0;

    for (u32 p = 0; p < 3; ++p)
    {
        if (parts[p].GetCount() == 0)
            continue;
        const u32 group = out.GetCount();
        out.Add(GroupNode(partBoxes[p]));
        // With only one filled part a further split would get the same list again, and small parts
        // are not worth splitting, so both are copied whole; this also ends the recursion.
        if (filled < 2 || parts[p].GetCount() < LeafSubtrees)
        {
            // Each root is copied with its m_SubtreeSize nodes. Sizes and steps count nodes rather
            // than index them, so they still hold at the new place.
            for (u32 index : parts[p])
                for (u32 j = 0; j < nodes[index].m_SubtreeSize; ++j)
                    out.Add(nodes[index + j]);
        }
        else
        {
            // The part's box is passed down, so the next level splits at its centre without
            // measuring again.
            SplitStaticTree(out, parts[p], partBoxes[p], true);
        }
        // The group spans itself plus everything written for its part.
        out[group].m_SubtreeSize = out.GetCount() - group;
    }
}
