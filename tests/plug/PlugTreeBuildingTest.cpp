// The building tree: its twelve children, kit and pattern rules with their
// log lines and ids, the chunk choice, and Generate's walls and placements
// (kept, replaced, sorted by shape and rotation, parks).
#include "plug/tree/PlugTreeBuilding.h"

#include "foundation/LogCapture.h"
#include "foundation/base/Log.h"
#include "geometry/GmBox.h"
#include "geometry/GmFrustum.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalCellTables.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalGridCell.h"
#include "modeling/CrystalVertex.h"
#include "plug/PlugBuildingTestUtil.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/base/PlugEngine.h"
#include "plug/generator/BuildingPatternInstance.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// An anchored instance of the pattern id in a new cell of the state.
CBuildingPatternInstance* PlaceBuildingTestInstance(CCrystalBuilding& grid, SCrystalCellPos pos, u8 state,
                                                    u32 patternId)
{
    // The cell is created and given its state before the instance is attached with a zero offset,
    // which makes that cell the instance's anchor. The caller gets a raw pointer and does not
    // delete it.
    grid.CreateCell(pos.m_I, pos.m_J, pos.m_K)->SetState(state);
    auto* instance = new CBuildingPatternInstance;
    instance->m_PatternId = patternId;
    grid.SetCell(pos, instance, {});
    return instance;
}

// Making a tree takes at least one reference on the shared cell tables, and releasing it returns
// the count to where it was. Children 0 to 11 have fixed names, and only Hidden (index 11) starts
// out invisible.
TEST(PlugTreeBuilding, EngineMakesTheClassesAndTheTwelveChildren)
{
    CPlugEngine engine;
    for (u32 id : {CPlugTreeBuilding::ClassId, CPlugBuildingKit::ClassId, CPlugBuildingPattern::ClassId})
    {
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, nullptr);
        ASSERT_NE(nod.Get(), nullptr);
        EXPECT_EQ(nod->GetClassId(), id);
        EXPECT_TRUE(nod->IsKindOf(0x0902B000));
    }
    // The count is sampled before the tree exists, so the check at the end of the test isolates
    // this tree's reference.
    const u32 refs = GetCellTablesRefCount();
    CMwNodRef<CPlugTreeBuilding> tree = new CPlugTreeBuilding;
    EXPECT_GE(GetCellTablesRefCount(), refs + 1);
    EXPECT_TRUE(tree->IsKindOf(0x0904F000));
    EXPECT_TRUE(tree->HasFlag(CPlugTree::Flag_HasViewUpdate));
    const char* names[12] = {"Scenery", "Various", "Group_0", "Group_1", "Group_2", "Group_3",
                             "Group_4", "Group_5", "Group_6", "Group_7", "Group_8", "Hidden"};
    ASSERT_EQ(tree->GetChildCount(), 12u);
    for (u32 i = 0; i < 12; ++i)
    {
        EXPECT_EQ(tree->GetChild(i)->GetId(), MwId::CreateFromName(names[i])) << names[i];
        EXPECT_EQ(tree->GetChild(i)->IsVisible(), i != 11);
    }
    // The list cannot be changed from outside.
    CPlugTree outsider;
    tree->AddChild(&outsider);
    tree->DeleteChild(0u);
    tree->DeleteAllChilds();
    EXPECT_EQ(tree->RemoveChild(0u), nullptr);
    EXPECT_EQ(tree->GetChildCount(), 12u);
    // Dropping the only reference destroys the tree, which must also release its table reference.
    tree = nullptr;
    EXPECT_EQ(GetCellTablesRefCount(), refs);
}

// A pattern id is (pattern index | kit index << 16) + 1. For example, pattern 1 of kit 1 gives
// 0x10001 + 1. Kits whose size differs from the unit size are refused with a log line, while a kit
// with no patterns fits any size.
TEST(PlugTreeBuilding, KitRulesAndRenumbering)
{
    CMwNodRef<CPlugTreeBuilding> tree = new CPlugTreeBuilding;
    tree->SetUnitSize(1, 0);
    const CMwNodRef<CPlugBuildingKit> wrong = MakeBuildingTestKit(2, 3, 1);
    const CMwNodRef<CPlugBuildingKit> empty = MakeBuildingTestKit(5, 5, 0);
    const CMwNodRef<CPlugBuildingKit> right = MakeBuildingTestKit(1, 0, 2);

    GetLog().GetCollector().Reset();
    // LogText reads the collector that was just reset, so only this call's line can match.
    EXPECT_EQ(tree->AddKit(wrong.Get()), CPlugTreeBuilding::Refused);
    EXPECT_NE(LogText().find("The kit cannot be used for this building: size (2,3) is <> from required size "
                             "(1,0) !\r\n"),
              std::string::npos);
    EXPECT_EQ(tree->AddKit(empty.Get()), 0); // no patterns: any unit size
    EXPECT_EQ(tree->AddKit(right.Get()), 1);
    EXPECT_EQ(right->GetPattern(1)->GetId(), (1u | 1u << 16) + 1);
    GetLog().GetCollector().Reset();
    // Adding the same kit again returns its existing index and logs, rather than adding it twice.
    EXPECT_EQ(tree->AddKit(right.Get()), 1);
    EXPECT_NE(LogText().find("This kit is already in the building (n\xC2\xB0 1)."), std::string::npos);

    // Patterns: ids, lookups and refusals.
    const CMwNodRef<CPlugBuildingPattern> added = MakeBuildingTestPattern(1, 0);
    // The added pattern becomes index 2 of kit 1, so its id is (2 | 1 << 16) + 1.
    EXPECT_EQ(tree->AddPattern(1, added.Get()), (2u | 1u << 16) + 1);
    EXPECT_EQ(tree->FindPatternId(added.Get()), (2u | 1u << 16) + 1);
    EXPECT_EQ(tree->GetPatternById((2u | 1u << 16) + 1), added.Get());
    const CMwNodRef<CPlugBuildingPattern> tall = MakeBuildingTestPattern(1, 1);
    GetLog().GetCollector().Reset();
    // AddPattern returns 0 both for a size mismatch and for a kit index that does not exist.
    EXPECT_EQ(tree->AddPattern(1, tall.Get()), 0u);
    EXPECT_NE(
        LogText().find("The pattern cannot be used for this building: size (1,1) is <> from required size "
                       "(1,0) !\r\n"),
        std::string::npos);
    EXPECT_EQ(tree->AddPattern(7, added.Get()), 0u) << "no such kit";
    // The first kit is empty: an unknown id finds nothing.
    EXPECT_EQ(tree->GetPatternById(0x00050001), nullptr);

    // Removing kit 0: the later kit is renumbered with its patterns' ids.
    tree->RemoveKit(0);
    // After kit 0 is removed, kit 1 moves to index 0 and its pattern ids are rewritten. The added
    // pattern goes from (2 | 1 << 16) + 1 to 2 + 1 = 3.
    ASSERT_EQ(tree->GetKitCount(), 1u);
    EXPECT_EQ(right->GetKitIndex(), 0);
    EXPECT_EQ(added->GetId(), 2u + 1);
    EXPECT_EQ(tree->FindPatternId(added.Get()), 3u);
    // Once removed, the empty kit is held only by this test's reference.
    EXPECT_EQ(empty->GetRefCount(), 1u);
    // Now the first kit has patterns: an unknown id falls back to its first.
    EXPECT_EQ(tree->GetPatternById(0x00050001), right->GetPattern(0));

    // Removing a pattern drops its id to 0 and leaves the kit with the two patterns it was made
    // with.
    tree->RemovePattern(added.Get());
    EXPECT_EQ(tree->FindPatternId(added.Get()), 0u);
    EXPECT_EQ(right->GetPatternCount(), 2u);
}

// An empty grid hides the tree after Generate and saves its children chunk. Once cells exist, the
// two chunks swap roles and the building chunk becomes the one that is written.
TEST(PlugTreeBuilding, EmptyGridIsHiddenAndTheChunkFollowsTheCells)
{
    CSystemEngine system;
    CMwNodRef<CPlugTreeBuilding> tree = new CPlugTreeBuilding;
    tree->Generate(false);
    EXPECT_FALSE(tree->IsVisible());
    EXPECT_EQ(tree->GetChunkFlags(CPlugTree::Chunk_Childs), u32(MwChunk_ReadWrite));
    EXPECT_EQ(tree->GetChunkFlags(CPlugTreeBuilding::Chunk_Building), u32(MwChunk_Read));
    EXPECT_EQ(tree->GetChunkCount(), 24u);
    EXPECT_EQ(tree->GetChunkId(23), 0x09061002u);

    // A saved empty building comes back with its twelve children.
    CMwNod* copy = tree.Get();
    // DuplicateNod replaces the pointer in copy with the duplicate, which the next line takes
    // ownership of.
    ASSERT_TRUE(DuplicateNod(copy, false));
    CMwNodRef<CPlugTreeBuilding> emptyCopy(static_cast<CPlugTreeBuilding*>(copy));
    ASSERT_EQ(emptyCopy->GetChildCount(), 12u);
    EXPECT_EQ(emptyCopy->GetChild(11)->GetId(), MwId::CreateFromName("Hidden"));

    const CMwNodRef<CPlugBuildingKit> kit = MakeBuildingTestKit(0, 0, 2);
    ASSERT_EQ(tree->AddKit(kit.Get()), 0);
    // Shader index 3, the kit, the anchored instance and the plain state-85 cell are each checked
    // after the round trip.
    tree->SetShaderToBeUsed(3);
    PlaceBuildingTestInstance(tree->GetBuilding(), {0, 0, 0}, 85, 2);
    tree->GetBuilding().CreateCell(1, 0, 0)->SetState(85);
    // The chunk choice follows the cells as they change, with no Generate call needed.
    EXPECT_EQ(tree->GetChunkFlags(CPlugTree::Chunk_Childs), u32(MwChunk_Read));
    EXPECT_EQ(tree->GetChunkFlags(CPlugTreeBuilding::Chunk_Building), u32(MwChunk_ReadWrite));

    copy = tree.Get();
    ASSERT_TRUE(DuplicateNod(copy, false));
    CMwNodRef<CPlugTreeBuilding> read(static_cast<CPlugTreeBuilding*>(copy));
    ASSERT_EQ(read->GetKitCount(), 1u);
    EXPECT_EQ(read->GetKit(0)->GetPatternCount(), 2u);
    EXPECT_EQ(read->GetKit(0)->GetKitIndex(), 0);
    EXPECT_EQ(read->GetShaderToBeUsed(), 3u);
    EXPECT_EQ(read->GetBuilding().GetCellState(1, 0, 0), 85u);
    CCrystalCellContent* piece = nullptr;
    SCrystalCellPos offset;
    ASSERT_TRUE(read->GetBuilding().GetCell({0, 0, 0}, piece, offset));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(static_cast<CBuildingPatternInstance*>(piece)->m_PatternId, 2u);
    EXPECT_TRUE(read->HasFlag(CPlugTree::Flag_HasViewUpdate));
}

// Each test starts with an empty building holding one kit of two single-cell patterns: a flat one
// of state 85 and a corner one of state 10.
class PlugTreeBuildingPlacement : public ::testing::Test
{
protected:
    PlugTreeBuildingPlacement()
    {
        m_Tree = new CPlugTreeBuilding;
        m_Kit = new CPlugBuildingKit;
        // The four numbers describe one cell of the pattern, with state 85 last.
        m_Flat = MakeBuildingTestPattern(0, 0, {{0, 0, 0, 85}});   // code 2
        m_Corner = MakeBuildingTestPattern(0, 0, {{0, 0, 0, 10}}); // code 5
        m_Kit->AddPattern(m_Flat.Get());
        m_Kit->AddPattern(m_Corner.Get());
        m_Tree->AddKit(m_Kit.Get());
    }
    CCrystalBuilding& Grid() { return m_Tree->GetBuilding(); }
    // This counts the placed trees under one group child. A group code c goes to child c + 1, so
    // code 2 lands under child 3 (Group_1).
    u32 ChildCount(u32 child) const { return m_Tree->GetChild(child)->GetChildCount(); }

    CMwNodRef<CPlugTreeBuilding> m_Tree;
    CMwNodRef<CPlugBuildingKit> m_Kit;
    CMwNodRef<CPlugBuildingPattern> m_Flat;
    CMwNodRef<CPlugBuildingPattern> m_Corner;
};

// Generating again with nothing dirty must keep every placed tree and use no new serial. Marking b
// dirty replaces only b's tree and clears its flag.
TEST_F(PlugTreeBuildingPlacement, RegenerationKeepsTreesAndReplacesTheDirtyOne)
{
    CBuildingPatternInstance* a = PlaceBuildingTestInstance(Grid(), {0, 0, 0}, 85, m_Flat->GetId());
    CBuildingPatternInstance* b = PlaceBuildingTestInstance(Grid(), {2, 0, 0}, 85, m_Flat->GetId());
    m_Tree->Generate(false);
    ASSERT_EQ(m_Tree->GetPlacements().GetCount(), 2u);
    EXPECT_EQ(ChildCount(3), 2u) << "code 2 goes to Group_1";
    // Generate gives each placed instance a serial.
    EXPECT_GE(a->m_Serial, 0);
    // Held, so that a tree the regeneration frees cannot hand its address to
    // a new one.
    std::vector<CMwNodRef<CPlugTree>> before;
    for (const auto& record : m_Tree->GetPlacements())
        before.emplace_back(record.m_Tree);
    const auto wasBefore = [&before](const CPlugTree* tree)
    {
        return std::any_of(before.begin(), before.end(),
                           [tree](const auto& held) { return held.Get() == tree; });
    };

    // The next serial is shared across all buildings, so an unchanged count shows that nothing was
    // placed again.
    const u32 serials = CPlugTreeBuilding::GetNextPlacementSerial();
    m_Tree->Generate(false);
    EXPECT_EQ(CPlugTreeBuilding::GetNextPlacementSerial(), serials);
    ASSERT_EQ(m_Tree->GetPlacements().GetCount(), 2u);
    for (const auto& record : m_Tree->GetPlacements())
        EXPECT_TRUE(wasBefore(record.m_Tree));

    b->m_IsDirty = 1;
    m_Tree->Generate(false);
    EXPECT_EQ(b->m_IsDirty, 0u);
    ASSERT_EQ(ChildCount(3), 2u);
    for (const auto& record : m_Tree->GetPlacements())
    {
        // Only the record of the untouched instance a still points to a tree that existed before.
        EXPECT_EQ(wasBefore(record.m_Tree), record.m_Instance == a);
    }
}

// The turned corner moves from code 5 to code 7, so it lands under child 8 instead of child 6. A
// park kit sends every placement to Various (child 1) and leaves the group children empty.
TEST_F(PlugTreeBuildingPlacement, RotationsSelectTheGroupAndParksGoToVarious)
{
    CBuildingPatternInstance* turned = PlaceBuildingTestInstance(Grid(), {0, 0, 0}, 10, m_Corner->GetId());
    // First row (0, 0, -1), second row (0, 1, 0).
    turned->m_Location.m_Rot = GmMat3{{0.f, 0.f, -1.f, 0.f, 1.f, 0.f, 1.f, 0.f, 0.f}};
    PlaceBuildingTestInstance(Grid(), {2, 0, 0}, 10, m_Corner->GetId());
    m_Tree->Generate(false);
    EXPECT_EQ(ChildCount(8), 1u) << "code 5 turned becomes 7: Group_6";
    EXPECT_EQ(ChildCount(6), 1u) << "code 5 unturned: Group_4";
    EXPECT_TRUE(m_Tree->GetChild(8)->HasFlag(CPlugTree::Flag_IsCollidable));
    // These two cases check RotateGroupCode directly: code 3 turned by the first matrix gives 4,
    // and by the second gives 0.
    EXPECT_EQ(CPlugTreeBuilding::RotateGroupCode(3, GmMat3{{-1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, -1.f}}),
              4u);
    EXPECT_EQ(CPlugTreeBuilding::RotateGroupCode(3, GmMat3{{1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, -1.f, 0.f}}),
              0u);

    m_Kit->SetIsPark(true);
    // GetPlacements returns a const list, so the cast lets the test mark each instance dirty and
    // force it to be placed again.
    for (auto& record :
         const_cast<CFastBuffer<CPlugTreeBuilding::BuildingPlacement>&>(m_Tree->GetPlacements()))
        record.m_Instance->m_IsDirty = 1;
    m_Tree->Generate(false);
    EXPECT_EQ(ChildCount(1), 2u);
    EXPECT_EQ(ChildCount(8), 0u);
    EXPECT_EQ(ChildCount(6), 0u);
    // A park changes nothing per view.
    m_Tree->GetChild(1)->SetFlag(CPlugTree::Flag_IsVisible, false);
    GmFrustum frustum{0, -1.f, -1.f, 1.f, 1.f, 1.f, 100.f};
    GmBox box;
    box.SetCorners({-1.f, -1.f, 5.f}, {1.f, 1.f, 7.f});
    bool visible = true;
    // Various is hidden beforehand, so a visible result would show that the view update had
    // touched it.
    m_Tree->UpdateForView(frustum, box, GmIso4Identity, GmIso4Identity, visible);
    EXPECT_FALSE(m_Tree->GetChild(1)->IsVisible());
}

// A group with content is shown when the view passes its test, an empty group stays hidden, and
// Hidden is never shown.
TEST_F(PlugTreeBuildingPlacement, UpdateForViewShowsGroupsFacingTheView)
{
    PlaceBuildingTestInstance(Grid(), {0, 0, 0}, 85, m_Flat->GetId());
    m_Tree->Generate(false);
    GmFrustum frustum{0, -1.f, -1.f, 1.f, 1.f, 1.f, 100.f};
    GmBox box;
    box.SetCorners({-1.f, -1.f, 5.f}, {1.f, 1.f, 7.f});
    bool visible = true;
    // Identity: R20 = 0 <= X(-1) holds for Group_0 and Group_1 alike.
    m_Tree->UpdateForView(frustum, box, GmIso4Identity, GmIso4Identity, visible);
    EXPECT_TRUE(m_Tree->GetChild(3)->IsVisible());
    EXPECT_FALSE(m_Tree->GetChild(2)->IsVisible()) << "no content";
    EXPECT_FALSE(m_Tree->GetChild(11)->IsVisible());
    // Turned so that R20 = 1 and R00 = 0: -R20 <= X(0) is -1 <= B.
    GmIso4 view = GmIso4Identity;
    view.m_Rot = GmMat3{{0.f, 0.f, -1.f, 0.f, 1.f, 0.f, 1.f, 0.f, 0.f}};
    m_Tree->UpdateForView(frustum, box, view, GmIso4Identity, visible);
    EXPECT_TRUE(m_Tree->GetChild(3)->IsVisible());
    // A NaN rotation fails every test.
    view.m_Rot.m[6] = std::nanf("");
    view.m_Rot.m[0] = std::nanf("");
    m_Tree->UpdateForView(frustum, box, view, GmIso4Identity, visible);
    // Every comparison with NaN is false, so no group test can pass and child 3 turns invisible.
    EXPECT_FALSE(m_Tree->GetChild(3)->IsVisible());
}

// Heights from a building with no kit give the points as the grid places them. With an amplitude
// of 1, only points whose faces are all visible may move, and regenerating must not let them
// drift.
TEST_F(PlugTreeBuildingPlacement, HiddenFacesAreNotDisplaced)
{
    // Without a kit the points lie where the grid puts them.
    CMwNodRef<CPlugTreeBuilding> plain = new CPlugTreeBuilding;
    plain->GetBuilding().CreateCell(0, 0, 0)->SetState(1);
    plain->GetBuilding().CreateCell(3, 0, 0)->SetState(1);
    plain->Generate(false);
    std::vector<f32> heights;
    for (CCrystalVertex* v : plain->GetBuilding().m_Vertices)
        heights.push_back(v->m_Position.y);

    m_Kit->SetDisplacementAmplitude(1.f);
    Grid().CreateCell(0, 0, 0)->SetState(1);
    PlaceBuildingTestInstance(Grid(), {3, 0, 0}, 1, m_Flat->GetId());
    m_Tree->Generate(false);
    EXPECT_TRUE(m_Tree->IsVisible());
    // The cell without an instance produces walls under Scenery (child 0), either as children or
    // as a visual.
    EXPECT_NE(m_Tree->GetChild(0)->GetChildCount() + (m_Tree->GetChild(0)->GetVisual() ? 1u : 0u), 0u)
        << "the walls of the cell without an instance";
    const auto& vertices = Grid().m_Vertices;
    // Both buildings have cells at the same places, so the vertex lists line up index by index.
    ASSERT_EQ(vertices.GetCount(), heights.size());
    u32 moved = 0;
    for (u32 n = 0; n < vertices.GetCount(); ++n)
    {
        bool hidden = false;
        for (const CCrystalFace* face : vertices[n]->m_Faces)
            hidden = hidden || !face->m_IsVisible;
        // A point that touches any invisible face must keep its exact grid height.
        if (hidden)
            EXPECT_EQ(vertices[n]->m_Position.y, heights[n]);
        else
            moved += vertices[n]->m_Position.y != heights[n];
    }
    EXPECT_GT(moved, 0u);
    // Generating again starts from the grid's places: no drift beyond h a.
    m_Tree->Generate(false);
    // The bound is the amplitude of 1 plus a little float slack. This holds only because Generate
    // starts again from the grid positions and does not add to the previous displacement.
    for (u32 n = 0; n < vertices.GetCount(); ++n)
        EXPECT_LE(std::fabs(vertices[n]->m_Position.y - heights[n]), 1.0001f);
}

TEST_F(PlugTreeBuildingPlacement, MergeMakesANewBuilding)
{
    PlaceBuildingTestInstance(Grid(), {0, 0, 0}, 85, m_Flat->GetId());
    m_Tree->Generate(false);
    CPlugTree* merged = nullptr;
    // Merge writes a new node into merged. The next lines take a reference on it and check that it
    // is a fresh building with no kits and an empty Hidden child.
    m_Tree->Merge(merged, TreeMergeParams{});
    ASSERT_NE(merged, nullptr);
    CMwNodRef<CPlugTree> held(merged);
    ASSERT_TRUE(merged->IsKindOf(CPlugTreeBuilding::ClassId));
    auto* building = static_cast<CPlugTreeBuilding*>(merged);
    EXPECT_EQ(building->GetKitCount(), 0u);
    EXPECT_EQ(building->GetChildCount(), 12u);
    EXPECT_EQ(building->GetChild(11)->GetChildCount(), 0u);
}

// Engine files of an empty building and of one with cells and placed
// patterns, kept as seeds of the knv_read target.
TEST_F(PlugTreeBuildingPlacement, SavedBuildingsAsSeeds)
{
    CMwNodRef<CPlugTreeBuilding> empty = new CPlugTreeBuilding;
    // The empty building is written and read back, and must still have its twelve children.
    CMwNodRef<CMwNod> read = SaveAndLoadWithSeed(*empty, "building-empty");
    ASSERT_TRUE(read && read->IsKindOf(CPlugTreeBuilding::ClassId));
    EXPECT_EQ(static_cast<CPlugTree&>(*read).GetChildCount(), 12u);

    PlaceBuildingTestInstance(Grid(), {0, 0, 0}, 85, m_Flat->GetId());
    CBuildingPatternInstance* turned = PlaceBuildingTestInstance(Grid(), {0, 1, 0}, 10, m_Corner->GetId());
    // The corner instance covers j = 1 and j = 2. Cell (0, 2, 0) points back to the same instance
    // with offset (0, -1, 0), so it resolves to the anchor at (0, 1, 0).
    turned->m_CellMax[1] = 1;
    Grid().CreateCell(0, 2, 0)->SetState(10);
    Grid().SetCell({0, 2, 0}, turned, {0, -1, 0});
    Grid().CreateCell(2, 0, 1)->SetState(51);
    m_Tree->Generate(false);
    read = SaveAndLoadWithSeed(*m_Tree, "building-cells-and-patterns");
    ASSERT_TRUE(read);
    auto& building = static_cast<CPlugTreeBuilding&>(*read);
    ASSERT_EQ(building.GetKitCount(), 1u);
    EXPECT_EQ(building.GetKit(0)->GetPatternCount(), 2u);
    CCrystalCellContent* piece = nullptr;
    SCrystalCellPos offset;
    // The round trip keeps the offset and the pattern id of the cell that is not the anchor.
    ASSERT_TRUE(building.GetBuilding().GetCell({0, 2, 0}, piece, offset));
    EXPECT_EQ(offset, (SCrystalCellPos{0, -1, 0}));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(static_cast<CBuildingPatternInstance*>(piece)->m_PatternId, m_Corner->GetId());
    // Two placements result, one per instance, so the instance that spans two cells is placed
    // once.
    building.Generate(false);
    EXPECT_EQ(building.GetPlacements().GetCount(), 2u);
}

// The first kit's default shader brings its texture corners and material
// code to the walls; ids are searched in "Hidden" only.
TEST_F(PlugTreeBuildingPlacement, KitDefaultsReachTheWallsAndIdSearches)
{
    // The first kit's default shader, texture corner and material code reach the grid when
    // Generate builds the walls of a plain cell.
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    m_Kit->SetDefaultShader(shader.Get());
    m_Kit->SetTexCorner(0, 0.5f);
    m_Kit->SetDefaultMaterial(9);
    Grid().CreateCell(0, 0, 0)->SetState(1);
    m_Tree->Generate(false);
    EXPECT_EQ(Grid().m_ChannelCorners[0], 0.5f);
    ASSERT_NE(Grid().m_Faces.GetCount(), 0u);
    for (const CCrystalFace* face : Grid().m_Faces)
    {
        EXPECT_EQ(face->m_Material.Get(), shader.Get());
        // Only the low 16 bits of the surface id carry the material code.
        EXPECT_EQ(face->m_SurfaceId & 0xFFFF, 9u);
    }

    m_Tree->SetId(MwId::CreateFromName("Block"));
    EXPECT_EQ(m_Tree->FindById(MwId::CreateFromName("Block")), m_Tree.Get());
    CPlugTree* hidden = new CPlugTree;
    hidden->SetId(MwId::CreateFromName("Copy"));
    // The Hidden child takes a new node here, while the next one goes under Various.
    m_Tree->GetChild(CPlugTreeBuilding::Child_Hidden)->AddChild(hidden);
    CPlugTree* various = new CPlugTree;
    various->SetId(MwId::CreateFromName("Elsewhere"));
    m_Tree->GetChild(CPlugTreeBuilding::Child_Various)->AddChild(various);
    // FindById finds the tree's own id and nodes under Hidden, but not nodes under Various.
    EXPECT_EQ(m_Tree->FindById(MwId::CreateFromName("Copy")), hidden);
    EXPECT_EQ(m_Tree->FindById(MwId::CreateFromName("Elsewhere")), nullptr);
    EXPECT_EQ(m_Tree->FindByModelId(MwId::CreateFromName("Block")), nullptr) << "no model";
}
} // namespace
