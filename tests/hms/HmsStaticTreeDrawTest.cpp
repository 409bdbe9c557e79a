// Drawing a zone's static tree: the forward walk's culling (sphere, box,
// subtrees known to be inside), skipped nodes, building nodes, the model and
// wake updates on change only, the level-of-detail choice (including
// malformed level records) and the recording viewport drawing its zones
// through the static tree once the static items are optimised.
#include "hms/HmsDrawWorld.h"
#include "hms/HmsStaticTree.h"
#include "plug/tree/PlugTreeVisualMip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

GmBox BoxAt(f32 x, f32 y, f32 z, f32 h = 1.f)
{
    return {{x, y, z}, {h, h, h}};
}

class HmsStaticTreeDraw : public testing::Test, public SDrawWorld
{
protected:
    HmsStaticTreeDraw()
    {
        PushCameraRecords();
        m_View->m_CurrentZone = m_Zone.Get();
        m_Tree().m_Locations.Add(GmIso4Identity);
    }

    CHmsStaticTree& m_Tree() { return m_Zone->GetStaticTree(); }
    // A static corpus whose tree the hand-made nodes name.
    CHmsCorpus* NewCorpus(CPlugTree* root)
    {
        return Place(root, GmIso4Identity, nullptr, true)->GetCorpus(0);
    }
    CHmsStaticTreeNode& AddNode(CPlugTree* tree, CHmsCorpus* corpus, const GmBox& box, u32 size, u32 step = 1,
                                s32 location = 0)
    {
        CHmsStaticTreeNode node;
        node.m_Tree = tree;
        node.m_Corpus = corpus;
        node.SetBox(box);
        node.m_SubtreeSize = size;
        node.m_Step = step;
        node.m_LocationIndex = tree != nullptr ? location : -1;
        return m_Tree().m_Nodes.Add(node);
    }
    void Walk()
    {
        m_View->ClearLog();
        m_View->RenderZoneStaticTree();
    }
};

TEST_F(HmsStaticTreeDraw, LevelOfDetailChoice)
{
    // A mip node and its three levels as the build lays them out: each level
    // root a leaf whose size and step reach the end of all levels (index 4).
    CTestDrawTree* mip = NewTree();
    CTestDrawTree* levels[3] = {NewTree(mip), NewTree(mip), NewTree(mip)};
    CHmsCorpus* corpus = NewCorpus(mip);
    const GmBox box = BoxAt(0.f, 0.f, 10.f);
    AddNode(mip, corpus, box, 4).m_LevelIndex = 1;
    for (u32 k = 0; k < 3; ++k)
    {
        CHmsStaticTreeNode& level = AddNode(levels[k], corpus, box, 3 - k, 3 - k);
        level.m_LevelSize = 1;
    }
    // The half height of the view at the node's nearest point: slopes of
    // height 2, depth from the near plane to the sphere.
    const CHmsStaticTreeNode& node = m_Tree().m_Nodes[0];
    const f32 nearDistance =
        -m_View->GetTopFrustumRecord()->m_Planes[0].GetDistance(box.m_Center) - node.m_Radius;
    const f32 halfHeight = 2.f * nearDistance * 0.5f;

    struct SCase
    {
        f32 m_T;
        u32 m_LevelCount;
        std::vector<u32> m_Entries;
        s32 m_Drawn; // -1: no level
    };
    const SCase cases[] = {
        {0.000001f, 3, {1, 1}, 0}, // below 0.00001: the first
        {0.999999f, 3, {0, 0}, 2}, // above 0.99999: the last
        {0.25f, 3, {1, 0}, 1},     // t x q = 0.5: the first bucket
        {0.75f, 3, {1, 0}, 0},     // the second bucket
        {0.75f, 3, {1, 7}, 2},     // an entry past the alternatives: the last
        {0.5f, 3, {}, 2},          // no buckets: the last
        {0.5f, 0, {1, 2}, 0},      // no alternatives: the first
        {0.5f, 2, {1, 1}, 1},      // fewer alternatives than levels
    };
    for (const SCase& c : cases)
    {
        CFastBuffer<u32>& table = m_Tree().m_Levels;
        table.SetCount(0);
        // Scale 1: the start puts t where the case wants it.
        table.Add(CHmsStaticTree::FloatWord(halfHeight - c.m_T));
        table.Add(CHmsStaticTree::FloatWord(1.f));
        table.Add(c.m_LevelCount);
        table.Add(static_cast<u32>(c.m_Entries.size()));
        for (u32 entry : c.m_Entries)
            table.Add(entry);
        Walk();
        const std::vector<const void*> expected = {mip, levels[c.m_Drawn]};
        EXPECT_EQ(m_View->ObjectsOf("RenderTree"), expected) << "t " << c.m_T << " n " << c.m_LevelCount;
    }

    // A record cut by the table's end: no buckets left to read.
    CFastBuffer<u32>& table = m_Tree().m_Levels;
    table.SetCount(0);
    for (u32 word : {CHmsStaticTree::FloatWord(halfHeight - 0.5f), CHmsStaticTree::FloatWord(1.f), 3u, 1000u})
        table.Add(word);
    Walk();
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{mip, levels[2]}));
    // A record that does not lie in the table at all: the first level.
    m_Tree().m_Nodes[0].m_LevelIndex = 3;
    Walk();
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{mip, levels[0]}));
    // Levels claimed beyond the array end the skipping at the array's end.
    m_Tree().m_Nodes[0].m_LevelIndex = 1;
    table[1] = CHmsStaticTree::FloatWord(1.f);
    table[2] = 1000000u;
    table[0] = CHmsStaticTree::FloatWord(halfHeight - 2.f); // t = 2: the last
    for (u32 k = 1; k < 4; ++k)
        m_Tree().m_Nodes[k].m_LevelSize = 1;
    Walk();
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{mip}));
}

TEST_F(HmsStaticTreeDraw, BuiltMipTreeDrawsTheLevelOfItsDistance)
{
    CMwNodRef<CPlugVisualVertexs> point(new CPlugVisualVertexs);
    point->SetVertexCount(1);
    point->GetVertices()[0] = CPlugVertex{{0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    point->UpdateBBox();
    CPlugTreeVisualMip* mip = new CPlugTreeVisualMip;
    mip->AddLevelVisual(point.Get(), 10.f);
    mip->AddLevelVisual(point.Get(), 20.f);
    mip->AddLevelVisual(point.Get(), 30.f);
    mip->UpdateLevelTable();
    CHmsItem* item = Place(mip, GmIso4Identity, nullptr, true);
    // The point visuals give the node no size: the nearest point is the
    // centre, 0.5 nearer than its depth. Start 10, one level per 10 units.
    const f32 depths[] = {5.5f, 15.5f, 25.5f};
    for (u32 k = 0; k < 3; ++k)
    {
        item->GetCorpus(0)->SetLocation(DrawAt(0.f, 0.f, depths[k]));
        m_Zone->BuildStaticTree();
        Walk();
        EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{mip->GetLevel(k)})) << k;
    }
}

TEST_F(HmsStaticTreeDraw, CullingBySphereBoxAndInsideSubtrees)
{
    CTestDrawTree* trees[5] = {NewTree(), NewLooseTree(), NewLooseTree(), NewLooseTree(), NewLooseTree()};
    CHmsCorpus* corpus = NewCorpus(trees[0]);
    // 0: a group wholly inside the view; 1: its child, whose own box lies
    // behind the camera, is drawn without a test; 2: past the group, the
    // same box is culled; 3: a thin rod before the near plane, its sphere
    // across it, culled by its box; 4: a node in view.
    AddNode(nullptr, nullptr, BoxAt(0.f, 0.f, 10.f), 2);
    AddNode(trees[1], corpus, BoxAt(0.f, 0.f, -10.f), 1);
    AddNode(trees[2], corpus, BoxAt(0.f, 0.f, -10.f), 1);
    AddNode(trees[3], corpus, {{0.f, 0.f, 0.3f}, {10.f, 0.1f, 0.1f}}, 1);
    AddNode(trees[4], corpus, BoxAt(0.f, 0.f, 10.f), 1);
    Walk();
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{trees[1], trees[4]}));

    // The same rod a little further lies across the near plane: drawn.
    m_Tree().m_Nodes[3].SetBox({{0.f, 0.f, 0.55f}, {10.f, 0.1f, 0.1f}});
    Walk();
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{trees[1], trees[3], trees[4]}));
}

TEST_F(HmsStaticTreeDraw, SkippedNodesAndBuildingUpdates)
{
    // root { hidden { under } }, building { inside }, shown
    CTestDrawTree* root = NewTree(nullptr, false);
    CTestDrawTree* hidden = NewTree(root);
    hidden->SetFlag(CPlugTree::Flag_IsVisible, false);
    CTestDrawTree* under = NewTree(hidden);
    CTestDrawTree* building = NewTree(root);
    CTestDrawTree* inside = NewTree(building);
    CTestDrawTree* shown = NewTree(root);
    CHmsCorpus* corpus = NewCorpus(root);
    const GmBox box = BoxAt(0.f, 0.f, 10.f);
    AddNode(root, corpus, box, 6);
    AddNode(hidden, corpus, box, 2);
    AddNode(under, corpus, box, 1);
    AddNode(building, corpus, box, 2).m_IsBuilding = 1;
    AddNode(inside, corpus, box, 1);
    AddNode(shown, corpus, box, 1);
    m_Tree().m_Locations.Add(DrawAt(0.f, 0.f, 2.f));
    m_Tree().m_Nodes[3].m_LocationIndex = 1;
    Walk();
    // The root has no visual; the hidden node goes with its subtree.
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{building, inside, shown}));
    ASSERT_EQ(building->m_ViewUpdates, 1u);
    EXPECT_EQ(building->m_LastModelView.m_Trans, (GmVec3{0.f, 0.f, 2.f}));
    EXPECT_EQ(building->m_LastViewBox.m_Center, (GmVec3{0.f, 0.f, 10.f}));

    building->m_ViewAnswer = false;
    Walk();
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{shown}));
    EXPECT_EQ(m_View->GetCurrentStaticBox(), nullptr);
}

struct SWakes
{
    u32 m_Calls = 0;
};

TEST_F(HmsStaticTreeDraw, ModelAndWakeServedOnChangeOnly)
{
    CTestDrawTree* a = NewTree();
    CTestDrawTree* aChild = NewTree(a);
    CTestDrawTree* b = NewTree();
    CHmsCorpus* first = NewCorpus(a);
    CHmsCorpus* second = NewCorpus(b);
    SWakes wakes[2];
    for (u32 i = 0; i < 2; ++i)
    {
        CHmsItem* item = (i == 0 ? first : second)->GetItem();
        item->SetCallbackContext(&wakes[i]);
        item->m_WakeCallback = [](void* ctx) { ++static_cast<SWakes*>(ctx)->m_Calls; };
        item->m_IsFrozen = 1;
    }
    m_Tree().m_Locations.Add(DrawAt(1.f, 0.f, 0.f));
    const GmBox box = BoxAt(0.f, 0.f, 10.f);
    AddNode(a, first, box, 2);
    AddNode(aChild, first, box, 1);
    AddNode(b, second, box, 1, 1, 1);
    Walk();
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{a, aChild, b}));
    ASSERT_EQ(m_View->Count("UpdateModel"), 2u);
    EXPECT_EQ(m_View->Find("UpdateModel", 1)->m_Model.m_WorldLocation.m_Trans, (GmVec3{1.f, 0.f, 0.f}));
    EXPECT_EQ(m_View->Find("RenderTree", 2)->m_CurrentCorpus, second);
    EXPECT_EQ(m_View->GetModels().size(), 1u);
    EXPECT_EQ(wakes[0].m_Calls, 1u);
    EXPECT_EQ(wakes[1].m_Calls, 1u);
}

TEST_F(HmsStaticTreeDraw, OptimisedViewportDrawsStaticCorpusesThroughTheTree)
{
    CTestDrawTree* fixed = NewTree();
    CHmsItem* fixedItem = Place(fixed, DrawAt(0.f, 0.f, 10.f), nullptr, true);
    CTestDrawTree* moving = NewTree();
    Place(moving, DrawAt(0.f, 1.f, 10.f));
    AddCamera(GmIso4Identity);
    m_Tree().m_Locations.SetCount(0);
    Frame();
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{fixed, moving}));
    EXPECT_TRUE(m_Tree().IsEmpty());

    // Switching the option on builds the static tree of the zones of the last frame.
    m_View->SetStaticItemOptimized(true);
    ASSERT_FALSE(m_Tree().IsEmpty());
    Frame();
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{fixed, moving}));
    // The static corpus's node is placed by the tree's location table.
    EXPECT_EQ(m_View->Find("RenderTree", 0)->m_Model.m_WorldLocation.m_Trans, (GmVec3{0.f, 0.f, 10.f}));

    // A snapshot: a static corpus moved after the build is drawn where it was.
    fixedItem->GetCorpus(0)->SetLocation(DrawAt(0.f, 0.f, 20.f));
    Frame();
    EXPECT_EQ(m_View->Find("RenderTree", 0)->m_Model.m_WorldLocation.m_Trans, (GmVec3{0.f, 0.f, 10.f}));
}
} // namespace
