// The block editor's model: measuring solids into cells, the blocking test
// at the grid's edges and against placed blocks, quarter turns, placing
// copies (twice on the same cells, never written past the occupancy) and
// welding crystal road pieces at their links.
#include "GameEditorTestUtil.h"

#include "game/modes/GameEditorConstants.h"
#include "geometry/GmMat3.h"
#include "scene/SceneMobil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr GmVec3 EditorGridDims = {16.0f, 16.0f, 16.0f};

class GameEditorGridTest : public CGameEditorSceneFixture
{
protected:
    GameEditorGridTest() { m_Grid.Init(EditorGridDims, m_Scene.Get()); }

    // A block of the solid added as current at the anchor; answers the
    // add's result through placeable.
    CMwNodRef<CGameEditorBlock> AddBlock(CPlugSolid* solid, const GmVec3& anchor, u32* placeable = nullptr)
    {
        CMwNodRef<CGameEditorBlock> block(new CGameEditorBlock);
        block->SetSolid(solid);
        const u32 result = m_Grid.AddCurrentBlock(block.Get(), anchor);
        if (placeable)
            *placeable = result;
        return block;
    }

    std::vector<GmVec3> BlockingOffsets(CGameEditorBlock* block) const
    {
        std::vector<GmVec3> out;
        for (u32 i = 0; i < m_Grid.GetBlockingCellCount(block); ++i)
        {
            const CGameEditorBlockCell* cell = m_Grid.GetBlockingCell(block, i);
            out.push_back({cell->m_X, cell->m_Y, cell->m_Z});
        }
        return out;
    }

    // Declared after the fixture's scene: the grid goes first.
    CGameEditorGrid m_Grid;
};

TEST(GameEditorConstants, CellIndexTruncatesTowardZero)
{
    EXPECT_EQ(GameEditor::CellIndex(0.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(GameEditor::CellIndex(3.0f, 2.0f, 1.0f), 3 + 16 + 512);
    EXPECT_EQ(GameEditor::CellIndex(15.0f, 15.0f, 15.0f), 4095);
    EXPECT_EQ(GameEditor::CellIndex(0.9f, 0.0f, 0.0f), 0);
    EXPECT_EQ(GameEditor::CellIndex(-0.9f, 0.0f, 0.0f), 0);
}

TEST(GameEditorBlock, MeasuresTheSolidIntoCells)
{
    struct SCase
    {
        GmVec3 lo, hi, size, pivot;
    };
    const SCase cases[] = {
        // Smaller than a cell: the anchor cell only.
        {{-2.0f, -2.0f, -2.0f}, {3.0f, 3.0f, 3.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
        // 64 long on x from -16: two cells, no pivot.
        {{-16.0f, -16.0f, -16.0f}, {48.0f, 16.0f, 16.0f}, {2.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
        // Reaching below the origin cell: the low corner comes to the anchor's.
        {{-40.0f, -4.0f, -16.0f}, {8.0f, 70.0f, 16.0f}, {2.0f, 3.0f, 1.0f}, {24.0f, 0.0f, 0.0f}},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CGameEditorBlock> block(new CGameEditorBlock);
        block->SetSolid(NewEditorBoxSolid(c.lo, c.hi).Get());
        EXPECT_EQ(block->m_Size, c.size);
        EXPECT_EQ(block->m_Pivot, c.pivot);
        EXPECT_EQ(block->GetCellCount(), static_cast<u32>(c.size.x * c.size.y * c.size.z));
    }
    // y outermost, then z, then x.
    CMwNodRef<CGameEditorBlock> block(new CGameEditorBlock);
    block->SetSolid(NewEditorBoxSolid({-16.0f, -16.0f, -16.0f}, {48.0f, 48.0f, 48.0f}).Get());
    ASSERT_EQ(block->GetCellCount(), 8u);
    const GmVec3 order[8] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1},
                             {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}};
    for (u32 i = 0; i < 8; ++i)
    {
        const CGameEditorBlockCell* cell = block->GetCell(i);
        EXPECT_EQ((GmVec3{cell->m_X, cell->m_Y, cell->m_Z}), order[i]) << i;
        EXPECT_EQ(cell->m_Block, block.Get());
    }
    // The world location: 32 x anchor + pivot.
    block->SetAnchor({2.0f, 1.0f, 3.0f});
    GmIso4 at;
    block->GetLocation(at);
    EXPECT_EQ(at.m_Trans, (GmVec3{64.0f, 32.0f, 96.0f}));
}

TEST(GameEditorBlock, CloneKeepsTheAnchorAndCellsButNotTheTurn)
{
    CMwNodRef<CPlugSolid> solid = NewEditorBoxSolid({-40.0f, -16.0f, -16.0f}, {8.0f, 16.0f, 16.0f});
    CMwNodRef<CGameEditorBlock> block(new CGameEditorBlock);
    block->SetSolid(solid.Get());
    GmMat3 turn = GmMat3Identity;
    turn.RotateY(1.5707964f);
    block->Rotate(turn);
    block->SetAnchor({4.0f, 0.0f, 5.0f});
    CMwNodRef<CGameEditorBlock> copy = block->Clone();
    EXPECT_NE(copy->GetSolid(), solid.Get());
    EXPECT_EQ(copy->GetSolid()->GetModel(), solid.Get());
    EXPECT_EQ(copy->GetAnchor(), block->GetAnchor());
    EXPECT_TRUE(copy->m_Location.m_Rot.IsNear(GmMat3Identity));
    EXPECT_EQ(copy->m_Pivot, (GmVec3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(copy->m_Size, block->m_Size);
    ASSERT_EQ(copy->GetCellCount(), block->GetCellCount());
    for (u32 i = 0; i < copy->GetCellCount(); ++i)
    {
        EXPECT_EQ(copy->GetCell(i)->m_X, block->GetCell(i)->m_X);
        EXPECT_EQ(copy->GetCell(i)->m_Z, block->GetCell(i)->m_Z);
        EXPECT_EQ(copy->GetCell(i)->m_Block, copy.Get());
    }
}

TEST_F(GameEditorGridTest, OneCellOutsideOnAnySideBlocksThatCellOnly)
{
    const CMwNodRef<CPlugSolid> solid = NewEditorBoxSolid({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    u32 placeable = 9;
    CMwNodRef<CGameEditorBlock> block = AddBlock(solid.Get(), {0.0f, 0.0f, 0.0f}, &placeable);
    EXPECT_EQ(placeable, 1u);
    const GmVec3 outside[] = {{-1, 0, 0}, {16, 0, 0}, {0, -1, 0}, {0, 16, 0}, {0, 0, -1}, {0, 0, 16}};
    for (const GmVec3& at : outside)
    {
        const GmVec3 delta = at - block->GetAnchor();
        EXPECT_EQ(m_Grid.MoveCurrentBlock(block.Get(), delta), 0u);
        EXPECT_EQ(m_Grid.GetBlockingCellCount(block.Get()), 1u);
        // Back inside at the opposite edge: free again.
        EXPECT_EQ(m_Grid.MoveCurrentBlock(block.Get(), GmVec3{0.0f, 0.0f, 0.0f} - block->GetAnchor() +
                                                           GmVec3{15.0f, 15.0f, 15.0f}),
                  1u);
        EXPECT_EQ(m_Grid.GetBlockingCellCount(block.Get()), 0u);
    }
    // The mobil follows the block's world location.
    const CMwNodRef<CSceneMobil> mobil = CGameEditorGrid::GetBlockMobil(block.Get());
    ASSERT_NE(mobil.Get(), nullptr);
    EXPECT_EQ(mobil->GetSector(), m_Sector);
    EXPECT_EQ(mobil->GetLocation()->m_Trans, (GmVec3{480.0f, 480.0f, 480.0f}));
    EXPECT_EQ(mobil->GetItem()->GetCollisionGroup(), 4u);
    // Not current any more: nothing moves, nothing is listed.
    EXPECT_EQ(m_Grid.AddCurrentBlock(block.Get(), {0, 0, 0}), 0u);
    EXPECT_EQ(m_Grid.RemoveCurrentBlock(block.Get()), 1u);
    EXPECT_EQ(m_Grid.RemoveCurrentBlock(block.Get()), 0u);
    EXPECT_EQ(m_Grid.MoveCurrentBlock(block.Get(), {1, 0, 0}), 0u);
    EXPECT_EQ(m_Grid.GetBlockingCell(block.Get(), 0), nullptr);
    EXPECT_EQ(mobil->GetSector(), nullptr);
}

TEST_F(GameEditorGridTest, TwoCellsWideAtTheLastColumnIsBlockedByItsSecondCell)
{
    const CMwNodRef<CPlugSolid> solid = NewEditorBoxSolid({-16.0f, -16.0f, -16.0f}, {48.0f, 16.0f, 16.0f});
    CMwNodRef<CGameEditorBlock> block = AddBlock(solid.Get(), {14.0f, 0.0f, 0.0f});
    EXPECT_EQ(m_Grid.GetBlockingCellCount(block.Get()), 0u);
    EXPECT_EQ(m_Grid.MoveCurrentBlock(block.Get(), {1.0f, 0.0f, 0.0f}), 0u);
    const std::vector<GmVec3> blocking = BlockingOffsets(block.Get());
    ASSERT_EQ(blocking.size(), 1u);
    EXPECT_EQ(blocking[0], (GmVec3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(m_Grid.PlaceBlock(block.Get(), block->GetAnchor()), 0u);
    EXPECT_EQ(m_Grid.GetPlacedCount(), 0u);
}

TEST_F(GameEditorGridTest, AQuarterTurnCarriesTheSecondCellAcrossAndMayMeetTheEdge)
{
    const CMwNodRef<CPlugSolid> solid = NewEditorBoxSolid({-16.0f, -16.0f, -16.0f}, {48.0f, 16.0f, 16.0f});
    CMwNodRef<CGameEditorBlock> block = AddBlock(solid.Get(), {0.0f, 0.0f, 0.0f});
    GmMat3 turn = GmMat3Identity;
    turn.RotateY(1.5707964f);
    const u32 placeable = m_Grid.RotateCurrentBlock(block.Get(), turn);
    const CGameEditorBlockCell* second = block->GetCell(1);
    EXPECT_NEAR(second->m_X, 0.0f, 1e-6f);
    EXPECT_NEAR(second->m_Y, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(second->m_Z), 1.0f, 1e-6f);
    // The size stays; the pivot and the rotation turn with the cells.
    EXPECT_EQ(block->m_Size, (GmVec3{2.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(block->m_Location.m_Rot.IsNear(turn));
    // At the corner, a cell turned to z = -1 leaves the grid.
    EXPECT_EQ(placeable, second->m_Z < 0.0f ? 0u : 1u);
    EXPECT_EQ(m_Grid.GetBlockingCellCount(block.Get()), second->m_Z < 0.0f ? 1u : 0u);
}

TEST_F(GameEditorGridTest, PlacingTwiceWithoutMovingStacksASecondCopy)
{
    const CMwNodRef<CPlugSolid> solid = NewEditorBoxSolid({-16.0f, -16.0f, -16.0f}, {48.0f, 16.0f, 16.0f});
    CMwNodRef<CGameEditorBlock> block = AddBlock(solid.Get(), {3.0f, 2.0f, 5.0f});
    ASSERT_EQ(m_Grid.PlaceBlock(block.Get(), block->GetAnchor()), 1u);
    CGameEditorBlock* first = m_Grid.GetPlaced(0);
    EXPECT_EQ(m_Grid.GetOccupant({3, 2, 5})->m_Block, first);
    EXPECT_EQ(m_Grid.GetOccupant({4, 2, 5})->m_Block, first);
    EXPECT_EQ(m_Grid.GetOccupant({5, 2, 5}), nullptr);
    // The copy is shown where the current block stands.
    CSceneMobil* shown = CGameEditorGrid::GetBlockMobil(first);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetLocation()->m_Trans, (GmVec3{96.0f, 64.0f, 160.0f}));
    // The blocking cells were not recomputed: a second copy on the same cells.
    ASSERT_EQ(m_Grid.PlaceBlock(block.Get(), block->GetAnchor()), 1u);
    EXPECT_EQ(m_Grid.GetPlacedCount(), 2u);
    EXPECT_EQ(m_Grid.GetOccupant({3, 2, 5})->m_Block, m_Grid.GetPlaced(1));
    // The block stays current; a move that keeps it there finds it blocked.
    EXPECT_EQ(m_Grid.GetCurrentCount(), 1u);
    EXPECT_EQ(m_Grid.MoveCurrentBlock(block.Get(), {0, 0, 0}), 0u);
    EXPECT_EQ(m_Grid.GetBlockingCellCount(block.Get()), 2u);
    EXPECT_EQ(m_Grid.PlaceBlock(block.Get(), block->GetAnchor()), 0u);
    EXPECT_EQ(m_Grid.MoveCurrentBlock(block.Get(), {0, 1, 0}), 1u);
}

// A copy placed at an anchor its cells do not fit (the grid only tests the
// block where it stands) fills the slots inside the grid and no other.
TEST_F(GameEditorGridTest, CellsOfAPlacementOutsideTheGridAreSkipped)
{
    const CMwNodRef<CPlugSolid> solid = NewEditorBoxSolid({-16.0f, -16.0f, -16.0f}, {48.0f, 16.0f, 16.0f});
    CMwNodRef<CGameEditorBlock> block = AddBlock(solid.Get(), {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(m_Grid.PlaceBlock(block.Get(), {15.0f, 15.0f, 15.0f}), 1u);
    CGameEditorBlock* copy = m_Grid.GetPlaced(0);
    EXPECT_EQ(m_Grid.GetOccupant({15, 15, 15})->m_Block, copy);
    // Slot 4096 would lie past the array; slot 16 of (16, 0, 0) is (0, 0, 1)'s.
    ASSERT_EQ(m_Grid.PlaceBlock(block.Get(), {15.0f, 0.0f, 0.0f}), 1u);
    EXPECT_EQ(m_Grid.GetOccupant({0, 0, 1}), nullptr);
    EXPECT_EQ(m_Grid.GetOccupant({15, 0, 0})->m_Block, m_Grid.GetPlaced(1));
}

TEST_F(GameEditorGridTest, RoadPiecesJoinFromTheSecondPlacementOn)
{
    const CMwNodRef<CPlugSolid> roadA = NewEditorRoadSolid(-16.0f, 16.0f);
    const CMwNodRef<CPlugSolid> roadB = NewEditorRoadSolid(-16.0f, 16.0f);
    CMwNodRef<CGameEditorBlock> block = AddBlock(roadA.Get(), {2.0f, 0.0f, 0.0f});
    // The entry link of the current road is marked.
    EXPECT_EQ(m_Grid.GetCurrentLink(), EditorTestMeshOf(roadA.Get())->m_Links[0]);
    ASSERT_NE(m_Grid.GetCurrentMarker(), nullptr);
    EXPECT_EQ(m_Grid.GetCurrentMarker()->GetLocation()->m_Trans, (GmVec3{64.0f, -16.0f, -16.0f}));

    ASSERT_EQ(m_Grid.PlaceBlock(block.Get(), block->GetAnchor()), 1u);
    CGameEditorBlock* first = m_Grid.GetPlaced(0);
    CCrystalMesh* firstMesh = EditorTestMeshOf(first->GetSolid());
    ASSERT_NE(firstMesh, nullptr);
    for (CCrystalLink* link : firstMesh->m_Links)
        EXPECT_EQ(link->m_Partner, nullptr);
    // The next marker stands at the exit's centre.
    EXPECT_EQ(m_Grid.GetNextLink(), firstMesh->m_Links[1]);
    ASSERT_NE(m_Grid.GetNextMarker(), nullptr);
    EXPECT_EQ(m_Grid.GetNextMarker()->GetLocation()->m_Trans, (GmVec3{64.0f, -16.0f, 16.0f}));

    // The second road, one cell further on z, is welded to the first.
    ASSERT_EQ(m_Grid.RemoveCurrentBlock(block.Get()), 1u);
    block = AddBlock(roadB.Get(), {2.0f, 0.0f, 1.0f});
    ASSERT_EQ(m_Grid.PlaceBlock(block.Get(), block->GetAnchor()), 1u);
    CGameEditorBlock* second = m_Grid.GetPlaced(1);
    EXPECT_FALSE(first->GetSolid()->GetUseModel());
    EXPECT_FALSE(second->GetSolid()->GetUseModel());
    CCrystalLink* exit = EditorTestMeshOf(roadA.Get())->m_Links[1];
    CCrystalLink* entry = EditorTestMeshOf(roadB.Get())->m_Links[0];
    EXPECT_EQ(exit->m_Partner, entry);
    EXPECT_EQ(entry->m_Partner, exit);
    EXPECT_EQ(m_Grid.GetNextMarker()->GetLocation()->m_Trans, (GmVec3{64.0f, -16.0f, 48.0f}));
}

TEST_F(GameEditorGridTest, SolidsWithoutCrystalArePlacedWithoutMarkers)
{
    const CMwNodRef<CPlugSolid> solid = NewEditorBoxSolid({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    CMwNodRef<CGameEditorBlock> block = AddBlock(solid.Get(), {1.0f, 1.0f, 1.0f});
    const CMwNodRef<CSceneMobil> mobil = CGameEditorGrid::GetBlockMobil(block.Get());
    EXPECT_EQ(m_Grid.GetCurrentMarker(), nullptr);
    ASSERT_EQ(m_Grid.PlaceBlock(block.Get(), block->GetAnchor()), 1u);
    ASSERT_EQ(m_Grid.PlaceBlock(block.Get(), block->GetAnchor()), 1u);
    EXPECT_EQ(m_Grid.GetNextMarker(), nullptr);
    EXPECT_EQ(m_Grid.GetNextLink(), nullptr);
    m_Grid.CloseLoop();
    m_Grid.ClearCurrentBlocks();
    EXPECT_EQ(m_Grid.GetCurrentCount(), 0u);
    EXPECT_EQ(mobil->GetSector(), nullptr);
}

// A road piece like NewEditorRoadSolid but with its entry link only.
CMwNodRef<CPlugSolid> NewEditorDeadEndSolid()
{
    CMwNodRef<CPlugSolid> solid = NewEditorRoadSolid(-16.0f, 16.0f);
    CCrystalMesh* mesh = EditorTestMeshOf(solid.Get());
    mesh->RemoveLink(mesh->m_Links[1]);
    return solid;
}

TEST_F(GameEditorGridTest, CloseLoopJoinsTheLastExitToTheFirstEntry)
{
    // Three pieces one after the other on z, each of its own mesh.
    std::vector<CMwNodRef<CPlugSolid>> roads;
    for (u32 i = 0; i < 3; ++i)
    {
        roads.push_back(NewEditorRoadSolid(-16.0f, 16.0f));
        CMwNodRef<CGameEditorBlock> block = AddBlock(roads.back().Get(), {4.0f, 0.0f, static_cast<f32>(i)});
        ASSERT_EQ(m_Grid.PlaceBlock(block.Get(), block->GetAnchor()), 1u);
        ASSERT_EQ(m_Grid.RemoveCurrentBlock(block.Get()), 1u);
        // Nothing to close before a second piece.
        if (i == 0)
        {
            m_Grid.CloseLoop();
            for (CCrystalLink* link : EditorTestMeshOf(roads[0].Get())->m_Links)
                EXPECT_EQ(link->m_Partner, nullptr);
        }
    }
    CCrystalLink* firstEntry = EditorTestMeshOf(roads[0].Get())->m_Links[0];
    CCrystalLink* lastExit = EditorTestMeshOf(roads[2].Get())->m_Links[1];
    EXPECT_EQ(firstEntry->m_Partner, nullptr);
    EXPECT_EQ(lastExit->m_Partner, nullptr);
    m_Grid.CloseLoop();
    EXPECT_EQ(firstEntry->m_Partner, lastExit);
    EXPECT_EQ(lastExit->m_Partner, firstEntry);
    // The joins made while placing stay.
    EXPECT_EQ(EditorTestMeshOf(roads[0].Get())->m_Links[1]->m_Partner,
              EditorTestMeshOf(roads[1].Get())->m_Links[0]);
    EXPECT_EQ(EditorTestMeshOf(roads[1].Get())->m_Links[1]->m_Partner,
              EditorTestMeshOf(roads[2].Get())->m_Links[0]);
    EXPECT_FALSE(m_Grid.GetPlaced(0)->GetSolid()->GetUseModel());
    EXPECT_FALSE(m_Grid.GetPlaced(2)->GetSolid()->GetUseModel());
}

TEST_F(GameEditorGridTest, CloseLoopNeedsAnExitOnTheLastAndAnEntryOnTheFirst)
{
    struct SCase
    {
        const char* m_What;
        bool m_FirstIsCrystal;
        bool m_LastHasExit;
    };
    const SCase cases[] = {
        {"first block without a crystal", false, true},
        {"last block with one link only", true, false},
    };
    for (const SCase& c : cases)
    {
        CGameEditorGrid grid;
        grid.Init(EditorGridDims, m_Scene.Get());
        const CMwNodRef<CPlugSolid> first =
            c.m_FirstIsCrystal ? NewEditorRoadSolid(-16.0f, 16.0f)
                               : NewEditorBoxSolid({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
        const CMwNodRef<CPlugSolid> last =
            c.m_LastHasExit ? NewEditorRoadSolid(-16.0f, 16.0f) : NewEditorDeadEndSolid();
        CPlugSolid* solids[2] = {first.Get(), last.Get()};
        for (u32 i = 0; i < 2; ++i)
        {
            CMwNodRef<CGameEditorBlock> block(new CGameEditorBlock);
            block->SetSolid(solids[i]);
            ASSERT_EQ(grid.AddCurrentBlock(block.Get(), {1.0f, 0.0f, static_cast<f32>(3 * i)}), 1u)
                << c.m_What;
            ASSERT_EQ(grid.PlaceBlock(block.Get(), block->GetAnchor()), 1u) << c.m_What;
            ASSERT_EQ(grid.RemoveCurrentBlock(block.Get()), 1u) << c.m_What;
        }
        grid.CloseLoop();
        // The end that exists stays free.
        if (c.m_FirstIsCrystal)
        {
            EXPECT_EQ(EditorTestMeshOf(first.Get())->m_Links[0]->m_Partner, nullptr) << c.m_What;
        }
        if (c.m_LastHasExit)
        {
            EXPECT_EQ(EditorTestMeshOf(last.Get())->m_Links[1]->m_Partner, nullptr) << c.m_What;
        }
    }
}
} // namespace
