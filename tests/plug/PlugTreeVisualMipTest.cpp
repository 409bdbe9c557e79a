/*
 * Tests for the mip tree node. They check that levels stay sorted by far distance, that the view
 * depth picks a level, and how the level table is quantised. They also check that child accessors
 * list ordinary children before the levels, that copies hold empty level slots until cloned, and
 * that malformed archives lose their bad levels or fail to read. The helpers build a mip with one
 * plain tree per distance, drive a single view update, read the table into a buffer sized
 * beforehand, and set one far distance through a member path.
 */
#include "plug/tree/PlugTreeVisualMip.h"
#include "PlugFuzzSeed.h"
#include "PlugShaderTestUtil.h"
#include "PlugTreeTestUtil.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmFrustum.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using PlugTreeVisualMipTest = CShaderArchiveTest;

CMwNodRef<CPlugTreeVisualMip> MipWith(const std::vector<f32>& distances)
{
    // Each distance adds one level holding a fresh plain tree, so the levels come out sorted by
    // distance.
    CMwNodRef<CPlugTreeVisualMip> mip = new CPlugTreeVisualMip;
    for (f32 z : distances)
        mip->AddLevel(new CPlugTree, z);
    return mip;
}

// The level chosen for a nearest-face depth seen through a frustum whose
// vertical slopes span `slopes` (orthographic when 0).
s32 LevelAt(CPlugTreeVisualMip& mip, f32 depth, f32 slopes = 0.f)
{
    // A zero slope span selects an orthographic frustum; otherwise the vertical slopes are set
    // symmetrically about zero.
    GmFrustum frustum{};
    frustum.m_IsOrtho = slopes == 0.f;
    frustum.m_MinSlopeY = -slopes / 2;
    frustum.m_MaxSlopeY = slopes / 2;
    // The z offset of one matches the box's extent of one, which, as the comment above says, puts
    // the nearest face at `depth`. Both transforms are identity, so view and world space agree.
    const GmBox box{{0.f, 0.f, depth + 1.f}, {1.f, 1.f, 1.f}};
    bool visible = true;
    mip.UpdateForView(frustum, box, GmIso4Identity, GmIso4Identity, visible);
    EXPECT_TRUE(visible);
    return mip.GetCurrentLevel();
}

std::vector<u32> TableOf(const CPlugTreeVisualMip& mip, f32& start, f32& scale)
{
    // The buffer is sized from the table length before GetLevelTable writes through data(),
    // because that call is given only a pointer.
    std::vector<u32> entries(mip.GetLevelTableLength());
    mip.GetLevelTable(start, scale, entries.data());
    return entries;
}

u32 SetFarZElement(CPlugTreeVisualMip& mip, u32 index, f32 value)
{
    // The path names the far-distance member, then one element index. The cursor is rewound before
    // ParamSet reads the path.
    CMwMemberPath path(2);
    path.SetFromMemberIds({CPlugTreeVisualMip::Member_LevelsFarZ});
    EXPECT_EQ(path.Append(index, MwPathKind_Index), MwParam_Ok);
    path.ResetCursor();
    return mip.ParamSet(&path, &value);
}
} // namespace

TEST_F(PlugTreeVisualMipTest, LevelTableQuantisesTheDistances)
{
    struct
    {
        std::vector<f32> distances;
        f32 start;
        f32 scale;
        std::vector<u32> entries;
    } const cases[] = {
        {{10, 50, 200, 1000}, 10.f, 1.f / 190.f, {1, 1, 2, 2, 2}},
        {{30, 1000}, 30.f, 100000.f, {0}},
        {{7}, 3.4028235e37f, 100000.f, {0}},
        {{10, 20, 40}, 10.f, 0.1f, {1}},
        {{10, 20, 30, 40, 50, 60, 70}, 10.f, 1.f / 50.f, {1, 1, 2, 3, 4}},
        // Equal distances leave no range: the scale of two levels.
        {{10, 10, 10, 10}, 10.f, 100000.f, {1, 1, 1, 1, 1}},
        {{10, 10, 20}, 10.f, 100000.f, {1}},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugTreeVisualMip> mip = MipWith(c.distances);
        f32 start = 0.f;
        f32 scale = 0.f;
        EXPECT_EQ(TableOf(*mip, start, scale), c.entries) << c.distances.size();
        EXPECT_FLOAT_EQ(start, c.start) << c.distances.size();
        EXPECT_FLOAT_EQ(scale, c.scale) << c.distances.size();
    }
}

TEST_F(PlugTreeVisualMipTest, ViewDepthChoosesTheLevel)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct
    {
        std::vector<f32> distances;
        f32 depth;
        f32 slopes;
        s32 level;
    } const cases[] = {
        {{10, 50, 200, 1000}, 5.f, 0.f, 0},
        {{10, 50, 200, 1000}, 250.f, 0.f, 3},
        {{10, 50, 200, 1000}, 100.f, 0.f, 2},
        {{10, 50, 200, 1000}, 40.f, 0.f, 1},
        // Zooming out (wider slopes) moves to coarser levels.
        {{10, 50, 200, 1000}, 100.f, 0.5f, 1},
        {{30, 1000}, 29.9f, 0.f, 0},
        {{30, 1000}, 30.5f, 0.f, 1},
        {{30}, 1e6f, 0.f, 0},
        {{10, 10, 10, 10}, 10.f, 0.f, 0},
        {{10, 10, 10, 10}, nan, 0.f, 0},
        {{10, 10, 10, 10}, INFINITY, 0.f, 3},
        {{}, 5.f, 0.f, -1},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugTreeVisualMip> mip = MipWith(c.distances);
        EXPECT_EQ(LevelAt(*mip, c.depth, c.slopes), c.level) << c.distances.size() << " at " << c.depth;
        // The render subtree must always be the chosen level's tree, including for the empty mip.
        EXPECT_EQ(mip->GetRenderSubTree(), mip->GetLevel(static_cast<u32>(c.level)));
    }
}

TEST_F(PlugTreeVisualMipTest, LevelsAreAddedInOrderAndDistancesStayIncreasing)
{
    CMwNodRef<CPlugTreeVisualMip> mip = new CPlugTreeVisualMip;
    EXPECT_TRUE(mip->HasFlag(CPlugTree::Flag_HasViewUpdate));
    EXPECT_EQ(mip->GetCurrentLevel(), -1);
    CPlugTree* a = new CPlugTree;
    CPlugTree* b = new CPlugTree;
    CPlugTree* c = new CPlugTree;
    // AddLevel inserts by distance, and an equal distance goes after the existing one. The first
    // level added becomes the current one.
    mip->AddLevel(a, 50.f);
    EXPECT_EQ(mip->GetCurrentLevel(), 0);
    mip->AddLevel(b, 10.f);
    mip->AddLevel(c, 50.f); // after the equal distance
    ASSERT_EQ(mip->GetLevelCount(), 3u);
    EXPECT_EQ(mip->GetLevel(0), b);
    EXPECT_EQ(mip->GetLevel(1), a);
    EXPECT_EQ(mip->GetLevel(2), c);
    EXPECT_EQ(c->GetParent(), mip.Get());

    CMwNodRef<CPlugTreeVisualMip> z = MipWith({10, 50, 200});
    struct
    {
        u32 index;
        f32 value;
        bool stored;
    } const cases[] = {{1, 5.f, false},   {3, 500.f, false}, {1, 100.f, true},
                       {0, 100.f, false}, {2, 100.f, false}, {2, 300.f, true}};
    for (const auto& s : cases)
    {
        // The old value is read only for indices in range. Index 3 is passed to the setter alone,
        // to show that it is ignored.
        const f32 before = s.index < 3 ? z->GetLevelFarZ(s.index) : 0.f;
        z->SetLevelFarZ(s.index, s.value);
        if (s.index < 3)
        {
            EXPECT_EQ(z->GetLevelFarZ(s.index), s.stored ? s.value : before) << s.index << " " << s.value;
        }
    }
    // Through the member: one element at a time; the whole member is not set.
    EXPECT_EQ(SetFarZElement(*z, 0, 99.f), MwParam_Ok);
    EXPECT_EQ(z->GetLevelFarZ(0), 99.f);
    // ParamSet reports Ok even when the ordering rule rejects the value: 1 would fall below level
    // 0's 99, so 100 stays.
    EXPECT_EQ(SetFarZElement(*z, 1, 1.f), MwParam_Ok);
    EXPECT_EQ(z->GetLevelFarZ(1), 100.f);
    CMwMemberPath path;
    path.SetFromMemberIds({CPlugTreeVisualMip::Member_LevelsFarZ});
    path.ResetCursor();
    const f32 whole[1] = {1.f};
    // Setting the whole member returns Ok but changes no distance.
    EXPECT_EQ(z->ParamSet(&path, whole), MwParam_Ok);
    EXPECT_EQ(z->GetLevelFarZ(0), 99.f);
    EXPECT_EQ(z->GetMemberCount(), 28u);
    EXPECT_EQ(z->GetChunkCount(), 24u);
}

TEST_F(PlugTreeVisualMipTest, LevelsFollowTheChildrenInTheChildAccessors)
{
    CMwNodRef<CPlugTreeVisualMip> mip = MipWith({10, 20, 30});
    // Ordinary children come first in the child accessors, so the levels shift to indices 1 to 3.
    CPlugTree* child = AddNamedChild(*mip, 1);
    ASSERT_EQ(mip->GetChildCount(), 4u);
    EXPECT_EQ(mip->GetChild(0), child);
    EXPECT_EQ(mip->GetChild(1), mip->GetLevel(0));
    EXPECT_EQ(mip->GetChildIndex(mip->GetLevel(2)), 3);
    EXPECT_EQ(mip->GetChildIndex(mip.Get()), -1);
    // Removing a level by pointer does nothing and returns null. Only the index form below removes
    // one.
    EXPECT_EQ(mip->RemoveChild(mip->GetLevel(0)), nullptr);
    EXPECT_EQ(mip->GetLevelCount(), 3u);

    // The current level after removing a level.
    struct
    {
        std::vector<f32> distances;
        s32 current;
        u32 removed;
        s32 expected;
    } const cases[] = {
        {{10, 20, 30}, 2, 2, 1}, {{10, 20, 30}, 0, 0, 0}, {{10, 20, 30}, 2, 0, 2},
        {{10, 20, 30}, 1, 2, 1}, {{10}, 0, 0, -1},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugTreeVisualMip> m = MipWith(c.distances);
        m->SetCurrentLevel(c.current);
        CPlugTree* removed = m->GetLevel(c.removed);
        // When the removed level is not the last, the next level's distance should move into its
        // index. Zero marks the last level, and the check is skipped.
        const f32 next = c.removed + 1 < c.distances.size() ? c.distances[c.removed + 1] : 0.f;
        // With no ordinary children here, the child index equals the level index. The removed tree
        // is handed back detached from its parent.
        CMwNodRef<CPlugTree> held = m->RemoveChild(c.removed);
        EXPECT_EQ(held.Get(), removed);
        EXPECT_EQ(held->GetParent(), nullptr);
        EXPECT_EQ(m->GetCurrentLevel(), c.expected) << c.current << " " << c.removed;
        if (next != 0.f)
        {
            EXPECT_EQ(m->GetLevelFarZ(c.removed), next);
        }
    }

    // Replacing and deleting destroy the levels.
    CCountedTree::s_Deleted = 0;
    CMwNodRef<CPlugTreeVisualMip> owner = new CPlugTreeVisualMip;
    owner->AddLevel(new CCountedTree, 10.f);
    owner->AddLevel(new CCountedTree, 20.f);
    owner->AddChild(new CCountedTree);
    CPlugTree* replacement = new CCountedTree;
    // With one ordinary child at index 0, child index 2 is level 1. Its tree is deleted and
    // replaced.
    owner->SetChild(replacement, 2);
    EXPECT_EQ(CCountedTree::s_Deleted, 1u);
    EXPECT_EQ(owner->GetLevel(1), replacement);
    EXPECT_EQ(replacement->GetParent(), owner.Get());
    owner->DeleteAllChilds();
    // Four counted trees were made: the replaced one was deleted earlier, and the other three go
    // here.
    EXPECT_EQ(CCountedTree::s_Deleted, 4u);
    EXPECT_EQ(owner->GetChildCount(), 0u);
    EXPECT_EQ(owner->GetCurrentLevel(), -1);
}

TEST_F(PlugTreeVisualMipTest, CopiesHaveEmptyLevelSlotsUntilCloned)
{
    CMwNodRef<CPlugTree> root = new CPlugTree;
    CPlugTreeVisualMip* mip = new CPlugTreeVisualMip;
    root->AddChild(mip);
    mip->AddLevelVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), 10.f);
    mip->AddLevelVisual(NewBoxVisual({0, 0, 0}, {2, 2, 2}), 100.f);
    AddNamedChild(*mip, 3);

    // CopyNode keeps the distances but not the trees. Both level slots are null, and the ordinary
    // child is not copied.
    CMwNodRef<CPlugTree> copy = mip->CopyNode();
    ASSERT_TRUE(copy->IsKindOf(CPlugTreeVisualMip::ClassId));
    auto* copied = static_cast<CPlugTreeVisualMip*>(copy.Get());
    ASSERT_EQ(copied->GetChildCount(), 2u);
    EXPECT_EQ(copied->GetChild(0), nullptr);
    EXPECT_EQ(copied->GetLevelFarZ(1), 100.f);
    f32 start = 0.f;
    f32 scale = 0.f;
    TableOf(*copied, start, scale);
    EXPECT_EQ(start, 10.f);
    // Every consumer of the child accessors steps over the empty slots.
    copy->AddChild(new CPlugTree);
    // Only the copy and its new ordinary child are counted; the null slots are skipped.
    EXPECT_EQ(copy->CountNodes(false, false), 2u);
    u32 walked = 0;
    s32 counter = copy->WalkAllBegin();
    while (counter != -1)
        walked += copy->WalkAllNext(counter) != nullptr;
    EXPECT_EQ(walked, 2u);
    copy->UpdateBBox(true);
    // Updating the bounds and generating must also pass over the null slots without effect.
    copy->Generate(true);
    // The level is still chosen from the kept distances, even though its render subtree is null.
    EXPECT_EQ(LevelAt(*copied, 50.f), 1);
    EXPECT_EQ(copied->GetRenderSubTree(), nullptr);
    CPlugTree* merged = nullptr;
    copy->Merge(merged, TreeMergeParams{});
    CMwNodRef<CPlugTree> keep = merged;
    ASSERT_TRUE(keep);
    copy->DeleteAllChilds();

    // A clone fills the slots with clones of the levels and keeps the child.
    CMwNodRef<CPlugTree> clone = root->Clone();
    ASSERT_EQ(clone->GetChildCount(), 1u);
    auto* cloned = static_cast<CPlugTreeVisualMip*>(clone->GetChild(0));
    ASSERT_EQ(cloned->GetLevelCount(), 2u);
    ASSERT_NE(cloned->GetLevel(1), nullptr);
    EXPECT_NE(cloned->GetLevel(1), mip->GetLevel(1));
    EXPECT_EQ(cloned->GetLevel(1)->GetParent(), cloned);
    EXPECT_EQ(cloned->GetLevel(1)->GetVisual(), mip->GetLevel(1)->GetVisual());
    // The clone holds the two cloned levels plus the ordinary child. The cloned level shares its
    // visual with the source level.
    EXPECT_EQ(cloned->GetChildCount(), 3u);
}

TEST_F(PlugTreeVisualMipTest, LevelsRoundTripAndBadLevelsAreDropped)
{
    CMwNodRef<CPlugTreeVisualMip> mip = MipWith({10, 20});
    mip->GetLevel(0)->SetId(MwId(5));
    // The flag is cleared before saving, yet it is set after reading.
    mip->SetFlag(CPlugTree::Flag_HasViewUpdate, false);
    CMwNodRef<CPlugTreeVisualMip> back = RoundTrip(mip.Get());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetLevelCount(), 2u);
    EXPECT_EQ(back->GetLevel(0)->GetId(), MwId(5));
    EXPECT_EQ(back->GetLevel(1)->GetParent(), back.Get());
    EXPECT_EQ(back->GetLevelFarZ(1), 20.f);
    // The flag chunk does not turn the view update off.
    EXPECT_TRUE(back->HasFlag(CPlugTree::Flag_HasViewUpdate));
    WriteKnvReadSeedBytes("visual_mip", Save(mip.Get()));
    WriteKnvReadSeedBytes("visual_mip_text",
                          Save(mip.Get(), CSystemNodArchive::Option_Text | CSystemNodArchive::Option_RFlag));

    // An empty slot, a level that holds the node, and a level repeated.
    CMwNodRef<CPlugTreeVisualMip> bad = MipWith({10, 20, 30});
    CMwNodRef<CPlugTree> copy = bad->CopyNode();
    auto* slots = static_cast<CPlugTreeVisualMip*>(copy.Get());
    CCountedTree* holder = new CCountedTree;
    // The slots become five levels: 10 filled, 20 left null, 30 a holder whose child is the mip
    // itself, and 40 and 50 sharing one tree.
    slots->SetChild(bad->GetLevel(0)->CopyNode(), 0);
    slots->SetChild(holder, 2);
    holder->Childs().Add(slots);
    CPlugTree* repeated = new CPlugTree;
    slots->AddLevel(repeated, 40.f);
    slots->AddLevel(repeated, 50.f);
    const std::string withHolder = Save(slots);
    // After the save, the back link and the repeated entry are undone, so the in-memory tree can
    // be destroyed without a cycle.
    holder->Childs().RemoveLast();
    slots->RemoveChild(4u);
    ClearLog();
    CMwNodRef<CMwNod> read = Load(withHolder);
    ASSERT_TRUE(read && read->IsKindOf(CPlugTreeVisualMip::ClassId));
    auto* readMip = static_cast<CPlugTreeVisualMip*>(read.Get());
    // Reading drops the null slot and the second use of the repeated tree, keeping 10, 30 and 40.
    // The holder's child that points back to the mip is dropped, and one log line is written for
    // each case.
    ASSERT_EQ(readMip->GetLevelCount(), 3u);
    EXPECT_EQ(readMip->GetLevelFarZ(0), 10.f);
    EXPECT_EQ(readMip->GetLevelFarZ(1), 30.f);
    EXPECT_EQ(readMip->GetLevelFarZ(2), 40.f);
    EXPECT_EQ(readMip->GetLevel(1)->GetChildCount(), 0u);
    EXPECT_EQ(CountInLog("Tree: a null child is dropped"), 1u);
    EXPECT_EQ(CountInLog("Tree: a child that holds its parent is dropped"), 1u);
    EXPECT_EQ(CountInLog("Tree: a child that already has a place is dropped"), 1u);
    WriteKnvReadSeedBytes("visual_mip_bad_levels", withHolder);
}

TEST_F(PlugTreeVisualMipTest, ALevelCountBeyondTheBytesFailsTheRead)
{
    CMwNodRef<CPlugTreeVisualMip> mip = MipWith({10, 20});
    std::string bytes = Save(mip.Get());
    const char id[4] = {0x02, 0x50, 0x01, 0x09};
    // The saved bytes must contain this sequence. The four bytes after it are overwritten with a
    // large value, and the read must then fail.
    const size_t at = bytes.find(std::string(id, 4));
    ASSERT_NE(at, std::string::npos);
    const char huge[4] = {0x00, 0x00, 0x00, 0x10};
    bytes.replace(at + 4, 4, std::string(huge, 4));
    WriteKnvReadSeedBytes("visual_mip_huge_count", bytes);
    EXPECT_FALSE(Load(bytes));
}
