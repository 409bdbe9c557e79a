// The zone's static tree as the build leaves it: the node array, the
// location table and the level records.
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsStaticTree.h"
#include "hms/HmsZone.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeVisualMip.h"
#include "plug/visual/PlugVisualVertexs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
GmIso4 At(f32 x, f32 y, f32 z)
{
    GmIso4 iso = GmIso4Identity;
    iso.m_Trans = {x, y, z};
    return iso;
}

// A tree node whose visual has the box (centre, half size).
CPlugTree* BoxTree(const GmVec3& centre, const GmVec3& half)
{
    CPlugVisualVertexs* visual = new CPlugVisualVertexs;
    visual->SetBBox(GmBox{centre, half});
    CPlugTree* tree = new CPlugTree;
    tree->SetVisual(visual, nullptr, false);
    return tree;
}

// A zone of static items, each with its own solid, by name.
class CStaticZone
{
public:
    CStaticZone() : m_Zone(new CHmsZone) {}
    ~CStaticZone()
    {
        for (auto& item : m_Items)
            m_Zone->RemoveItem(item.Get());
    }

    // A static item placed at the location, whose solid has the tree (none:
    // no solid).
    CHmsItem* Add(const std::string& name, CPlugTree* tree, const GmIso4& location = GmIso4Identity)
    {
        CHmsItem* item = new CHmsItem;
        m_Items.emplace_back(item);
        item->SetIsVisionStatic(true);
        if (tree)
        {
            CPlugSolid* solid = new CPlugSolid;
            solid->SetTree(tree);
            tree->UpdateBBox(false);
            item->SetSolid(solid);
        }
        m_Zone->AddItem(item, location);
        m_Names[item] = name;
        return item;
    }
    // A unit box (half size 0.5, or the half size given) at the centre.
    CHmsItem* AddBox(const std::string& name, const GmVec3& centre, const GmVec3& half = {0.5f, 0.5f, 0.5f})
    {
        return Add(name, BoxTree({0.f, 0.f, 0.f}, half), At(centre.x, centre.y, centre.z));
    }

    const CHmsStaticTree& Build()
    {
        m_Zone->BuildStaticTree();
        return m_Zone->GetStaticTree();
    }

    // The node array as text: "G<size>" for a group, the corpus name for a
    // tree root node, one space between.
    std::string Layout() const
    {
        std::string s;
        for (const CHmsStaticTreeNode& node : m_Zone->GetStaticTree().m_Nodes)
        {
            if (!s.empty())
                s += ' ';
            if (node.IsGroup())
                s += "G" + std::to_string(node.m_SubtreeSize);
            else
                s += m_Names.at(node.m_Corpus->GetItem());
        }
        return s;
    }

    CMwNodRef<CHmsZone> m_Zone;
    std::vector<CMwNodRef<CHmsItem>> m_Items;
    std::map<const CHmsItem*, std::string> m_Names;
};

void ExpectBox(const GmBox& box, const GmVec3& centre, const GmVec3& half)
{
    EXPECT_FLOAT_EQ(centre.x, box.m_Center.x);
    EXPECT_FLOAT_EQ(centre.y, box.m_Center.y);
    EXPECT_FLOAT_EQ(centre.z, box.m_Center.z);
    EXPECT_FLOAT_EQ(half.x, box.m_HalfSize.x);
    EXPECT_FLOAT_EQ(half.y, box.m_HalfSize.y);
    EXPECT_FLOAT_EQ(half.z, box.m_HalfSize.z);
}
} // namespace

TEST(HmsZoneStaticTree, SevenCorpusesGiveOneGroupPerListWithCopiedSubtrees)
{
    CStaticZone z;
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g"};
    for (u32 i = 0; i < 7; ++i)
        z.AddBox(names[i], {2.f * static_cast<f32>(i), 0.f, 0.f});
    // The union spans x -0.5..12.5: split at 6 on x; d (5.5..6.5) straddles.
    const CHmsStaticTree& tree = z.Build();
    EXPECT_EQ("G4 a b c G2 d G4 e f g", z.Layout());
    const CHmsStaticTreeNode& below = tree.m_Nodes[0];
    ExpectBox(below.m_Box, {2.f, 0.f, 0.f}, {2.5f, 0.5f, 0.5f});
    EXPECT_FLOAT_EQ(std::sqrt(2.5f * 2.5f + 0.5f), below.m_Radius);
    EXPECT_FLOAT_EQ(0.5f, below.m_InnerRadius);
    EXPECT_EQ(-1, below.m_LocationIndex);
    EXPECT_EQ(1u, below.m_Step);
    for (const CHmsStaticTreeNode& node : tree.m_Nodes)
    {
        if (!node.IsGroup())
        {
            EXPECT_EQ(1u, node.m_SubtreeSize);
        }
    }
    EXPECT_EQ(7u, tree.m_Locations.GetCount());
    EXPECT_EQ(0u, tree.m_Levels.GetCount());

    // A new build replaces the arrays whole.
    z.Build();
    EXPECT_EQ("G4 a b c G2 d G4 e f g", z.Layout());
    EXPECT_EQ(7u, tree.m_Locations.GetCount());
}

TEST(HmsZoneStaticTree, ListsOfEightSplitAgainUnlessAllStraddle)
{
    // Eight long boxes across x = 0 all straddle the split: one group.
    CStaticZone straddle;
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (u32 i = 0; i < 8; ++i)
        straddle.AddBox(names[i], {0.f, static_cast<f32>(i), 0.f}, {10.f, 0.5f, 0.5f});
    straddle.Build();
    EXPECT_EQ("G9 a b c d e f g h", straddle.Layout());

    // Eight boxes below and one above: the eight are split again, on x at
    // their own centre 3.5 (d, 2.5..3.5, touches it with its maximum).
    CStaticZone deep;
    for (u32 i = 0; i < 8; ++i)
        deep.AddBox(names[i], {static_cast<f32>(i), 0.f, 0.f});
    deep.AddBox("z", {100.f, 0.f, 0.f});
    deep.Build();
    EXPECT_EQ("G12 G4 a b c G2 d G5 e f g h G2 z", deep.Layout());
}

TEST(HmsZoneStaticTree, BoxTouchingTheSplitStraddlesWithItsMaximumAndIsAboveWithItsMinimum)
{
    CStaticZone z;
    z.AddBox("a", {0.f, 0.f, 0.f}, {1.f, 0.5f, 0.5f});  // -1..1
    z.AddBox("b", {10.f, 0.f, 0.f}, {1.f, 0.5f, 0.5f}); // 9..11: split at 5
    z.AddBox("c", {4.f, 0.f, 0.f}, {1.f, 0.5f, 0.5f});  // 3..5: maximum on the split
    z.AddBox("d", {6.f, 0.f, 0.f}, {1.f, 0.5f, 0.5f});  // 5..7: minimum on the split
    z.Build();
    EXPECT_EQ("G2 a G2 c G3 b d", z.Layout());
}

TEST(HmsZoneStaticTree, SplitAxisIsTheLargestExtentWithTiesToX)
{
    // a is below the split on x; b is below on y and on z.
    const struct
    {
        const char* m_Case;
        GmVec3 m_A;
        GmVec3 m_B;
        const char* m_Layout;
    } cases[] = {
        {"x and y equal", {0.f, 4.f, 0.f}, {4.f, 0.f, 0.f}, "G2 a G2 b"},
        {"all three equal", {0.f, 4.f, 4.f}, {4.f, 0.f, 0.f}, "G2 a G2 b"},
        {"y larger", {0.f, 4.f, 0.f}, {3.f, 0.f, 0.f}, "G2 b G2 a"},
        {"z larger than both", {0.f, 3.f, 4.f}, {3.f, 0.f, 0.f}, "G2 b G2 a"},
        {"x and z equal, y smaller", {0.f, 0.f, 4.f}, {4.f, 3.f, 0.f}, "G2 a G2 b"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Case);
        CStaticZone z;
        z.AddBox("a", c.m_A);
        z.AddBox("b", c.m_B);
        z.Build();
        EXPECT_EQ(c.m_Layout, z.Layout());
    }
}

TEST(HmsZoneStaticTree, PlacementsEnterTheLocationTableOnceAndBoxesAreInZoneSpace)
{
    CStaticZone z;
    CPlugTree* root = BoxTree({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
    CPlugTree* shared = BoxTree({2.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
    CPlugTree* placed = BoxTree({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
    placed->SetUseLocation(true);
    placed->SetLocation(At(0.f, 5.f, 0.f));
    CPlugTree* empty = new CPlugTree; // placed, but nothing to draw
    empty->SetUseLocation(true);
    empty->SetLocation(At(0.f, 50.f, 0.f));
    root->AddChild(shared);
    root->AddChild(placed);
    root->AddChild(empty);
    z.Add("a", root, At(10.f, 0.f, 0.f));

    const CHmsStaticTree& tree = z.Build();
    ASSERT_EQ(4u, tree.m_Nodes.GetCount()); // group, root, shared, placed
    ASSERT_EQ(2u, tree.m_Locations.GetCount());
    EXPECT_FLOAT_EQ(10.f, tree.m_Locations[0].m_Trans.x);
    EXPECT_FLOAT_EQ(10.f, tree.m_Locations[1].m_Trans.x);
    EXPECT_FLOAT_EQ(5.f, tree.m_Locations[1].m_Trans.y);

    const CHmsStaticTreeNode& r = tree.m_Nodes[1];
    EXPECT_EQ(root, r.m_Tree);
    EXPECT_EQ(3u, r.m_SubtreeSize);
    EXPECT_EQ(0, r.m_LocationIndex);
    ExpectBox(r.m_Box, {11.f, 2.5f, 0.f}, {2.f, 3.5f, 1.f});
    EXPECT_EQ(shared, tree.m_Nodes[2].m_Tree);
    EXPECT_EQ(0, tree.m_Nodes[2].m_LocationIndex);
    ExpectBox(tree.m_Nodes[2].m_Box, {12.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
    EXPECT_EQ(placed, tree.m_Nodes[3].m_Tree);
    EXPECT_EQ(1, tree.m_Nodes[3].m_LocationIndex);
    ExpectBox(tree.m_Nodes[3].m_Box, {10.f, 5.f, 0.f}, {1.f, 1.f, 1.f});
    for (u32 i = 1; i < 4; ++i)
        EXPECT_EQ(z.m_Items[0]->GetMainCorpus(), tree.m_Nodes[i].m_Corpus);
    ExpectBox(tree.m_Nodes[0].m_Box, r.m_Box.m_Center, r.m_Box.m_HalfSize);
}

TEST(HmsZoneStaticTree, CorpusesWithNothingToDrawContributeNoNode)
{
    CStaticZone z;
    z.Add("bare", new CPlugTree); // no visual, no children, no levels
    z.Add("no solid", nullptr);
    CHmsItem* noTree = z.Add("no tree", nullptr);
    noTree->SetSolid(new CPlugSolid);
    const CHmsStaticTree& tree = z.Build();
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_EQ(0u, tree.m_Locations.GetCount());

    z.AddBox("a", {0.f, 0.f, 0.f});
    z.Build();
    EXPECT_EQ("G2 a", z.Layout());

    // Movable items are not in the static tree.
    CHmsItem* movable = z.AddBox("m", {5.f, 0.f, 0.f});
    movable->SetIsVisionStatic(false);
    z.Build();
    EXPECT_EQ("G2 a", z.Layout());
}

namespace
{
// A mip tree of three levels (sizes 3, 2 and 1 nodes), the far distances
// given, and one ordinary child after them.
struct SMipTree
{
    SMipTree(std::initializer_list<f32> farZ, bool emptyLast = false)
    {
        m_Mip = new CPlugTreeVisualMip;
        std::vector<f32> z(farZ);
        CPlugTree* level0 = BoxTree({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
        level0->AddChild(BoxTree({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}));
        level0->AddChild(BoxTree({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}));
        CPlugTree* level1 = BoxTree({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
        level1->AddChild(BoxTree({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}));
        CPlugTree* level2 = emptyLast ? new CPlugTree : BoxTree({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
        m_Mip->AddLevel(level0, z[0]);
        m_Mip->AddLevel(level1, z[1]);
        m_Mip->AddLevel(level2, z[2]);
        m_Child = BoxTree({0.f, 3.f, 0.f}, {1.f, 1.f, 1.f});
        m_Mip->AddChild(m_Child);
    }
    CPlugTreeVisualMip* m_Mip;
    CPlugTree* m_Child;
};
} // namespace

TEST(HmsZoneStaticTree, MipLevelsAreRewrittenSoThatAWalkerSkipsToTheEndOfAllLevels)
{
    CStaticZone z;
    SMipTree mip({10.f, 20.f, 40.f});
    z.Add("mip", mip.m_Mip);
    const CHmsStaticTree& tree = z.Build();
    // group, mip, level 0 (3 nodes), level 1 (2), level 2 (1), child.
    ASSERT_EQ(9u, tree.m_Nodes.GetCount());
    const u32 m = 1;
    const u32 end = m + 7; // after the last level: the ordinary child
    const CHmsStaticTreeNode& node = tree.m_Nodes[m];
    EXPECT_EQ(mip.m_Mip, node.m_Tree);
    EXPECT_EQ(8u, node.m_SubtreeSize);
    EXPECT_EQ(1u, node.m_Step);
    EXPECT_EQ(0u, node.m_LevelSize);
    EXPECT_EQ(mip.m_Child, tree.m_Nodes[end].m_Tree);

    // Level roots: adding their own sizes walks from level to level.
    const u32 level0 = m + node.m_Step;
    const u32 level1 = level0 + tree.m_Nodes[level0].m_LevelSize;
    const u32 level2 = level1 + tree.m_Nodes[level1].m_LevelSize;
    EXPECT_EQ(mip.m_Mip->GetLevel(0), tree.m_Nodes[level0].m_Tree);
    EXPECT_EQ(mip.m_Mip->GetLevel(1), tree.m_Nodes[level1].m_Tree);
    EXPECT_EQ(mip.m_Mip->GetLevel(2), tree.m_Nodes[level2].m_Tree);
    EXPECT_EQ(1u, tree.m_Nodes[level2].m_LevelSize);
    // Whatever ended at a level's end now ends after all levels; what did
    // not is untouched.
    EXPECT_EQ(end, level0 + tree.m_Nodes[level0].m_SubtreeSize);
    EXPECT_EQ(end, level1 + tree.m_Nodes[level1].m_SubtreeSize);
    EXPECT_EQ(end, level2 + tree.m_Nodes[level2].m_SubtreeSize);
    EXPECT_EQ(1u, tree.m_Nodes[level0 + 1].m_SubtreeSize);
    EXPECT_EQ(1u, tree.m_Nodes[level0 + 1].m_Step);
    const CHmsStaticTreeNode& lastOfFirst = tree.m_Nodes[level1 - 1];
    EXPECT_EQ(end, level1 - 1 + lastOfFirst.m_SubtreeSize);
    EXPECT_EQ(end, level1 - 1 + lastOfFirst.m_Step);
    EXPECT_EQ(1u, tree.m_Nodes[level0].m_Step);
    EXPECT_EQ(1u, tree.m_Nodes[end].m_SubtreeSize);
    EXPECT_EQ(0u, tree.m_Nodes[end].m_LevelIndex);

    // The level-of-detail record: start, scale, level count, entries.
    ASSERT_EQ(1u, node.m_LevelIndex);
    f32 start = 0.f;
    f32 scale = 0.f;
    std::vector<u32> entries(mip.m_Mip->GetLevelTableLength());
    mip.m_Mip->GetLevelTable(start, scale, entries.data());
    SHmsStaticTreeLevel level;
    ASSERT_TRUE(tree.GetLevel(node.m_LevelIndex, level));
    EXPECT_EQ(start, level.m_Start);
    EXPECT_EQ(scale, level.m_Scale);
    EXPECT_EQ(3u, level.m_LevelCount);
    ASSERT_EQ(entries.size(), level.m_EntryCount);
    EXPECT_EQ(4u + entries.size(), tree.m_Levels.GetCount());
    for (u32 i = 0; i < level.m_EntryCount; ++i)
        EXPECT_EQ(entries[i], level.m_Entries[i]);
}

TEST(HmsZoneStaticTree, LevelCountIsCutToTheLevelsWalked)
{
    CStaticZone z;
    SMipTree mip({10.f, 20.f, 40.f}, true);
    z.Add("mip", mip.m_Mip);
    const CHmsStaticTree& tree = z.Build();
    ASSERT_EQ(8u, tree.m_Nodes.GetCount()); // the empty last level adds nothing
    SHmsStaticTreeLevel level;
    ASSERT_TRUE(tree.GetLevel(tree.m_Nodes[1].m_LevelIndex, level));
    EXPECT_EQ(2u, level.m_LevelCount);
    // The second level's end now reaches the ordinary child.
    const u32 level1 = 2 + tree.m_Nodes[2].m_LevelSize;
    EXPECT_EQ(7u, level1 + tree.m_Nodes[level1].m_SubtreeSize);
}

TEST(HmsZoneStaticTree, LevelRecordsOutsideTheTableAreRefused)
{
    CHmsStaticTree tree;
    SHmsStaticTreeLevel level;
    EXPECT_FALSE(tree.GetLevel(0, level));
    EXPECT_FALSE(tree.GetLevel(1, level));
    // Head words present, m = 5 with two entries in the table.
    for (u32 w : {CHmsStaticTree::FloatWord(1.f), CHmsStaticTree::FloatWord(2.f), 3u, 5u, 7u, 8u})
        tree.m_Levels.Add(w);
    ASSERT_TRUE(tree.GetLevel(1, level));
    EXPECT_EQ(1.f, level.m_Start);
    EXPECT_EQ(2.f, level.m_Scale);
    EXPECT_EQ(3u, level.m_LevelCount);
    EXPECT_EQ(2u, level.m_EntryCount);
    EXPECT_EQ(8u, level.m_Entries[1]);
    EXPECT_FALSE(tree.GetLevel(4, level)); // only two words from there
    EXPECT_FALSE(tree.GetLevel(0xFFFFFFFFu, level));
}
