#include "PlugTreeTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTreeIterator.h"
#include "plug/tree/PlugTreeRef.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// root (id 1) with A (2, child A1 3) and B (4).
struct SSmallTree
{
    SSmallTree()
    {
        root->SetId(MwId(1));
        a = AddNamedChild(*root, 2);
        a1 = AddNamedChild(*a, 3);
        b = AddNamedChild(*root, 4);
    }
    CMwNodRef<CPlugTree> root = new CPlugTree;
    CPlugTree* a;
    CPlugTree* a1;
    CPlugTree* b;
};

std::vector<CPlugTree*> WalkAll(CPlugTree& node, std::vector<s32>* counters = nullptr)
{
    std::vector<CPlugTree*> out;
    s32 counter = node.WalkAllBegin();
    while (counter != -1)
    {
        out.push_back(node.WalkAllNext(counter));
        if (counters)
            counters->push_back(counter);
    }
    return out;
}

std::vector<CPlugTree*> WalkChilds(CPlugTree& node)
{
    std::vector<CPlugTree*> out;
    s32 counter = node.WalkChildsBegin();
    while (counter != -1)
        out.push_back(node.WalkChildsNext(counter));
    return out;
}
} // namespace

TEST(PlugTreeWalk, SharedWalksVisitInPreOrder)
{
    SSmallTree t;
    std::vector<s32> counters;
    EXPECT_EQ(WalkAll(*t.root, &counters), (std::vector<CPlugTree*>{t.root.Get(), t.a, t.a1, t.b}));
    EXPECT_EQ(counters, (std::vector<s32>{1, 2, 3, -1}));
    EXPECT_EQ(WalkChilds(*t.root), (std::vector<CPlugTree*>{t.a, t.a1, t.b}));
    // A subtree's walk stays below it.
    EXPECT_EQ(WalkAll(*t.a), (std::vector<CPlugTree*>{t.a, t.a1}));

    // A leaf has no descendants; walking all of it gives itself.
    EXPECT_EQ(t.b->WalkChildsBegin(), -1);
    EXPECT_EQ(WalkAll(*t.b), (std::vector<CPlugTree*>{t.b}));

    // A walk left early is ended so that the next may start.
    s32 counter = t.root->WalkAllBegin();
    t.root->WalkAllNext(counter);
    t.root->WalkAllNext(counter);
    t.root->WalkEnd();
    EXPECT_EQ(WalkChilds(*t.a), (std::vector<CPlugTree*>{t.a1}));
}

TEST(PlugTreeWalk, VisualWalkGivesEachVisualOnce)
{
    SSmallTree t;
    CMwNodRef<CPlugVisual> shared = NewBoxVisual({0, 0, 0}, {1, 1, 1});
    CMwNodRef<CPlugVisual> own = NewBoxVisual({0, 0, 0}, {2, 2, 2});
    t.a->SetVisual(shared.Get(), nullptr, true);
    t.a1->SetVisual(own.Get(), nullptr, true);
    t.b->SetVisual(shared.Get(), nullptr, true);

    std::vector<CPlugVisual*> seen;
    s32 counter = t.root->WalkVisualsBegin();
    while (counter != -1)
        seen.push_back(t.root->WalkVisualsNext(counter));
    EXPECT_EQ(seen, (std::vector<CPlugVisual*>{shared.Get(), own.Get()}));

    // Starting on a node with a visual returns it first.
    seen.clear();
    counter = t.a->WalkVisualsBegin();
    while (counter != -1)
        seen.push_back(t.a->WalkVisualsNext(counter));
    EXPECT_EQ(seen, (std::vector<CPlugVisual*>{shared.Get(), own.Get()}));

    CMwNodRef<CPlugTree> bare = new CPlugTree;
    EXPECT_EQ(bare->WalkVisualsBegin(), -1);
}

TEST(PlugTreeWalk, IteratorStepsOverNodesWithoutTheResource)
{
    SSmallTree t;
    t.a1->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), nullptr, true);
    t.b->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), nullptr, true);

    TreeIterator all(t.root.Get(), true);
    std::vector<CPlugTree*> order;
    while (CPlugTree* node = all.Step())
        order.push_back(node);
    EXPECT_EQ(order, (std::vector<CPlugTree*>{t.a, t.a1, t.b}));

    TreeIterator visuals(t.root.Get(), false);
    std::vector<CPlugTree*> holders;
    CPlugTree* node = nullptr;
    for (CPlugVisual* v = visuals.FirstVisual(node); v; v = visuals.NextVisual(node))
    {
        EXPECT_EQ(v, node->GetVisual());
        holders.push_back(node);
    }
    EXPECT_EQ(holders, (std::vector<CPlugTree*>{t.a1, t.b}));
    TreeIterator surfaces(t.root.Get(), false);
    EXPECT_EQ(surfaces.FirstSurface(node), nullptr);
    EXPECT_EQ(node, nullptr);
}

TEST(PlugTreeWalk, SearchesFindOnlyAuthoredContent)
{
    SSmallTree t;
    EXPECT_EQ(t.root->FindById(MwId(3)), t.a1);
    EXPECT_EQ(t.root->FindById(MwId(9)), nullptr);
    // The unassigned id names a parentless root; below, the search goes on.
    EXPECT_EQ(t.root->FindById(MwId()), t.root.Get());
    EXPECT_EQ(t.a->FindById(MwId()), nullptr);
    // Nothing below a node that is not rooted is found, even by its own id.
    t.a->SetIsRooted(false);
    EXPECT_EQ(t.root->FindById(MwId(3)), nullptr);
    EXPECT_EQ(t.root->FindById(MwId(2)), nullptr);
    t.a->SetIsRooted(true);

    t.b->SetModelNodeId(MwId(40));
    EXPECT_EQ(t.root->FindByModelId(MwId(40)), t.b);
    EXPECT_EQ(t.root->GetChildById(MwId(4)), t.b);
    EXPECT_EQ(t.root->GetChildById(MwId(3)), nullptr);
}

TEST(PlugTreeWalk, CountsAndGlobalLocation)
{
    SSmallTree t;
    t.a1->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), nullptr, true);
    t.b->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), nullptr, true);
    t.a1->SetIsRooted(false);
    t.b->SetFlag(CPlugTree::Flag_IsVisible, false);
    struct
    {
        bool visible, rooted;
        u32 count;
    } const cases[] = {{false, false, 4}, {true, false, 3}, {false, true, 3}, {true, true, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(t.root->CountNodes(c.visible, c.rooted), c.count) << c.visible << c.rooted;
    EXPECT_EQ(t.root->CountVertices(false), 4u);
    EXPECT_EQ(t.root->CountVertices(true), 2u);
    EXPECT_EQ(t.root->CountRootedChilds(), 2u);

    // Locations compose from the root down, each node's own applied first.
    GmIso4 turn = GmIso4Identity;
    turn.RotateZ(std::acos(0.f));
    t.root->SetLocation(turn);
    t.root->SetUseLocation(true);
    GmIso4 shift = GmIso4Identity;
    shift.m_Trans.Set(1.f, 0.f, 0.f);
    t.a->SetLocation(shift);
    t.a->SetUseLocation(true);
    GmIso4 global;
    t.a1->GetGlobalLocation(global, true);
    GmVec3 origin;
    origin.SetTransformed(GmVec3{0.f, 0.f, 0.f}, global);
    GmVec3 expected;
    expected.SetTransformed(GmVec3{1.f, 0.f, 0.f}, turn);
    EXPECT_NEAR(origin.x, expected.x, 1e-6f);
    EXPECT_NEAR(origin.y, expected.y, 1e-6f);
    t.a->GetGlobalLocation(global, false);
    EXPECT_TRUE(global.IsNear(turn));
    t.root->GetGlobalLocation(global, false);
    EXPECT_TRUE(global.IsNear(GmIso4Identity));
}

TEST(PlugTreeWalk, TreeReferences)
{
    // A solid whose rooted node 7 has rooted child 8 and generated content:
    // group node G with children [x, groups]; the groups hold id 30.
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    // Number ids stay as they are only below the solid's next id.
    solid->SetNextId(100);
    CPlugTree* root = new CPlugTree;
    CPlugTree* target = AddNamedChild(*root, 7);
    AddNamedChild(*target, 8);
    CPlugTree* generated = AddNamedChild(*target, 20);
    generated->SetIsRooted(false);
    AddNamedChild(*generated, 21)->SetIsRooted(false);
    CPlugTree* groups = AddNamedChild(*generated, 22);
    groups->SetIsRooted(false);
    CPlugTree* face = AddNamedChild(*groups, 30);
    face->SetIsRooted(false);
    solid->SetTree(root);

    CPlugTreeRef ref;
    CPlugTreeRef::Make(*face, 1, ref);
    EXPECT_EQ(ref.m_RootedId, MwId(7));
    EXPECT_EQ(ref.m_NodeId, MwId(30));
    EXPECT_EQ(ref.Resolve(), face);
    CPlugTreeRef::Make(*target, 0, ref);
    EXPECT_TRUE(ref.m_NodeId.IsUnassigned());
    EXPECT_EQ(ref.Resolve(), target);

    // Archived as the depth and the two ids; the reader gives the solid.
    CPlugTreeRef::Make(*face, 1, ref);
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    ref.Archive(ar, nullptr);
    ar.CloseWrite();
    EXPECT_EQ(stream.GetSize(), 4u + 2 * 8u); // each id: version, value
    CPlugTreeRef back;
    ar.OpenRead(&stream);
    back.Archive(ar, solid.Get());
    ar.CloseRead();
    EXPECT_EQ(back.m_Depth, 1u);
    EXPECT_EQ(back.Resolve(), face);

    // Records from files: a depth-1 name whose generated node lacks the
    // group child, an unknown id, another depth, no solid.
    generated->DeleteChild(groups);
    EXPECT_EQ(back.Resolve(), nullptr);
    back.m_Depth = 2;
    EXPECT_EQ(back.Resolve(), nullptr);
    back.m_Depth = 0;
    back.m_RootedId = MwId(99);
    EXPECT_EQ(back.Resolve(), nullptr);
    back.m_Solid = nullptr;
    EXPECT_EQ(back.Resolve(), nullptr);
}

TEST(PlugTreeWalk, ReferencesResolveInTheSolid)
{
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    // Number ids stay as they are only below the solid's next id.
    solid->SetNextId(100);
    CPlugTree* root = new CPlugTree;
    CPlugTree* target = AddNamedChild(*root, 2);
    solid->SetTree(root);

    // A node read with references to ids 2 and 99, then added in the solid.
    CClassicBufferMemory stream;
    const u32 words[] = {CPlugTree::Chunk_TreeRefs, 2, 2, 2, 2, 99, MwChunk_End}; // version 2, then the value
    stream.Write(words, sizeof(words));
    CClassicArchive ar;
    ar.OpenRead(&stream);
    CPlugTree* holder = new CPlugTree;
    holder->Archive(ar);
    ar.CloseRead();
    ASSERT_TRUE(holder->HasFlag(CPlugTree::Flag_RefsUnresolved));
    EXPECT_EQ(holder->GetTreeRefId(1), MwId(99));
    root->AddChild(holder);
    EXPECT_FALSE(holder->HasFlag(CPlugTree::Flag_RefsUnresolved));
    EXPECT_EQ(holder->GetTreeRef(0), target);
    EXPECT_EQ(holder->GetTreeRef(1), holder); // an unknown id names the node itself
    EXPECT_TRUE(solid->HasTreeRefs());

    // A copy takes the ids, to be resolved where it lands.
    CMwNodRef<CPlugTree> copy = new CPlugTree;
    copy->CopyFrom(holder, true);
    EXPECT_TRUE(copy->HasFlag(CPlugTree::Flag_RefsUnresolved));
    EXPECT_EQ(copy->GetTreeRefId(0), MwId(2));
    // The holder got a number id of its own when the solid attached it.
    EXPECT_EQ(copy->GetTreeRefId(1), holder->GetId());
    EXPECT_TRUE(holder->GetId().IsNumber());
}

TEST(PlugTreeWalk, IdsReadBeforeAFlagsWordCutShortStayIds)
{
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    solid->SetNextId(100);
    CPlugTree* root = new CPlugTree;
    CPlugTree* target = AddNamedChild(*root, 2);
    solid->SetTree(root);

    // References to ids 2 and 99, then a flags word without RefsUnresolved
    // that asks for a location the file no longer holds: the word is taken
    // whole before the read fails.
    CClassicBufferMemory stream;
    const u32 words[] = {CPlugTree::Chunk_TreeRefs,   2,         2, 2, 2, 99, CPlugTree::Chunk_Flags,
                         CPlugTree::Flag_UseLocation, 0x3F800000};
    stream.Write(words, sizeof(words));
    CClassicArchive ar;
    ar.OpenRead(&stream);
    CPlugTree* holder = new CPlugTree;
    EXPECT_THROW(holder->Archive(ar), CClassicBufferException);
    ar.CloseRead();
    EXPECT_FALSE(holder->HasFlag(CPlugTree::Flag_RefsUnresolved));

    // The entries are still the ids read, never taken for nodes, and they
    // resolve once the node is in the solid.
    ASSERT_EQ(holder->GetTreeRefCount(), 2u);
    EXPECT_EQ(holder->GetTreeRef(0), nullptr);
    EXPECT_EQ(holder->GetTreeRefId(0), MwId(2));
    EXPECT_EQ(holder->GetTreeRefId(1), MwId(99));
    root->AddChild(holder);
    EXPECT_EQ(holder->GetTreeRef(0), target);
    EXPECT_EQ(holder->GetTreeRef(1), holder);
    EXPECT_EQ(holder->GetTreeRefId(0), MwId(2));
}
