// The block editor's toys: the cursor's manipulator and cell markers, its
// cell moves and quarter turns; the grid display's floor, lines, outline
// and footprints.
#include "GameEditorTestUtil.h"

#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "plug/visual/PlugVisualQuads.h"

#include <gtest/gtest.h>
#include <utility>

namespace
{
using CursorColor = f32[4];

// Compares all nine entries exactly, with no tolerance, so a quarter turn passes only if it gives
// the very same floats as GmMat3's own RotateX, RotateY or RotateZ started from identity.
bool SameMat3(const GmMat3& a, const GmMat3& b)
{
    for (u32 i = 0; i < 9; ++i)
        if (a.m[i] != b.m[i])
            return false;
    return true;
}

// Gives the tree's shader as a generic shader only when its class derives from CPlugShaderGeneric.
// A null tree or a shader of another class gives nullptr, so callers can assert on the result
// instead of casting blindly.
const CPlugShaderGeneric* ToyGeneric(const CPlugTree* tree)
{
    const CPlugShader* shader = tree ? tree->GetShader() : nullptr;
    return shader && shader->IsKindOf(CPlugShaderGeneric::ClassId)
               ? static_cast<const CPlugShaderGeneric*>(shader)
               : nullptr;
}

// A marker's colour is checked as emissive RGB, with the diffuse RGB channels expected to add up
// to zero and the alpha read from the diffuse alpha. A failed ASSERT here returns from this helper
// only, not from the calling test.
void ExpectMarkerColor(const CPlugTree* tree, f32 r, f32 g, f32 b, f32 a)
{
    const CPlugShaderGeneric* shader = ToyGeneric(tree);
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissive));
    const f32* emissive = shader->GetColor(SPlugColorBlock::EmissiveRGB);
    EXPECT_EQ(emissive[0], r);
    EXPECT_EQ(emissive[1], g);
    EXPECT_EQ(emissive[2], b);
    const f32* diffuse = shader->GetColor(SPlugColorBlock::DiffuseRGB);
    EXPECT_EQ(diffuse[0] + diffuse[1] + diffuse[2], 0.0f);
    EXPECT_EQ(*shader->GetColor(SPlugColorBlock::DiffuseAlpha), a);
}

class GameEditorCursorTest : public CGameEditorFilesFixture
{
protected:
    // The cursor is set up with a cell size of 32 and placed at identity, so in these tests a
    // cell's world position is the cell times 32, with no offset or turn.
    CMwNodRef<CSceneToyBlockCursor> NewCursor()
    {
        CMwNodRef<CSceneToyBlockCursor> cursor(new CSceneToyBlockCursor);
        cursor->Setup(32.0f);
        m_Sector->AddMobil(cursor.Get(), GmIso4Identity);
        return cursor;
    }
};

// With no manipulator file, the cursor logs the missing solid but still has a solid item. It has
// no manipulator, and added cells make no markers.
TEST_F(GameEditorCursorTest, WithoutTheManipulatorFileTheCursorIsEmpty)
{
    CMwNodRef<CSceneToyBlockCursor> cursor = NewCursor();
    EXPECT_TRUE(CKnvTestEngine::Logged("Missing Solid File\r\n"));
    EXPECT_NE(cursor->GetItem()->GetSolid(), nullptr);
    EXPECT_EQ(cursor->GetManipulator(), nullptr);
    cursor->AddCell({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(cursor->GetMarkerCount(), 0u);
    // Moves still work, along the world axes.
    GmVec3 delta;
    cursor->MoveLeft(delta);
    // With no manipulator to follow, MoveLeft steps along world +X.
    EXPECT_EQ(delta, (GmVec3{1.0f, 0.0f, 0.0f}));
}

TEST_F(GameEditorCursorTest, MarkersAreTranslucentGreenCubesAroundTheManipulator)
{
    WriteEditorManipulator(m_Files);
    CMwNodRef<CSceneToyBlockCursor> cursor = NewCursor();
    EXPECT_FALSE(CKnvTestEngine::Logged("Missing Solid File")) << CKnvTestEngine::LogText();
    ASSERT_NE(cursor->GetManipulator(), nullptr);
    ASSERT_EQ(cursor->GetManipulator()->GetChildCount(), 1u);
    // 255 asked: the shader keeps its most.
    EXPECT_EQ(cursor->GetManipulator()->GetChild(0)->GetShader()->GetBiasZ(), 31u);
    // The cell box's half-size is half the 32 cell size set up by NewCursor.
    EXPECT_EQ(cursor->GetCellBox()->GetBBox().m_HalfSize, (GmVec3{16.0f, 16.0f, 16.0f}));

    cursor->AddCell({0.0f, 0.0f, 0.0f});
    cursor->AddCell({1.0f, 0.0f, -1.0f});
    ASSERT_EQ(cursor->GetMarkerCount(), 2u);
    ASSERT_EQ(cursor->GetMarkers()->GetChildCount(), 2u);
    const CPlugTree* second = cursor->GetMarker(1).m_Tree;
    // Cell {1, 0, -1} times the 32 cell size gives {32, 0, -32}.
    EXPECT_EQ(second->GetLocation().m_Trans, (GmVec3{32.0f, 0.0f, -32.0f}));
    EXPECT_TRUE(second->HasFlag(CPlugTree::Flag_UserFlagB));
    ExpectMarkerColor(second, 0.0f, 1.0f, 0.0f, 0.2f);
    ASSERT_TRUE(second->GetShader()->IsKindOf(CPlugShaderMaterial::ClassId));
    EXPECT_TRUE(static_cast<const CPlugShaderMaterial*>(second->GetShader())
                    ->HasMaterialFlag(CPlugShaderMaterial::Flag_IsFrameAdditive));
    EXPECT_FALSE(ToyGeneric(second)->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbient));

    // One cell turned red within the tolerance, then all back to green.
    const CursorColor red = {1.0f, 0.0f, 0.0f, 0.2f};
    // An x of 1.000001 still picks cell {1, 0, -1}, so cells are matched within a tolerance, and
    // the first marker keeps its green.
    cursor->SetCellColor({1.000001f, 0.0f, -1.0f}, red);
    ExpectMarkerColor(second, 1.0f, 0.0f, 0.0f, 0.2f);
    ExpectMarkerColor(cursor->GetMarker(0).m_Tree, 0.0f, 1.0f, 0.0f, 0.2f);
    cursor->SetCellColor({5.0f, 0.0f, 0.0f}, red); // no such marker
    const CursorColor green = {0.0f, 1.0f, 0.0f, 0.2f};
    // SetAllCellColors recolours every marker at once, undoing the single red cell.
    cursor->SetAllCellColors(green);
    ExpectMarkerColor(second, 0.0f, 1.0f, 0.0f, 0.2f);

    // ClearCells must empty both the marker count and the markers' child trees, which are checked
    // separately because each can drift from the other.
    cursor->ClearCells();
    EXPECT_EQ(cursor->GetMarkerCount(), 0u);
    EXPECT_EQ(cursor->GetMarkers()->GetChildCount(), 0u);
}

TEST_F(GameEditorCursorTest, CellMovesAndTruncationTowardZero)
{
    CMwNodRef<CSceneToyBlockCursor> cursor = NewCursor();
    GmVec3 cell;
    // Cells come from position / 32 truncated toward zero: -16 gives -0.5 → 0 (floor would give
    // -1), 40 gives 1.25 → 1, and -40 gives -1.25 → -1.
    cursor->SetPosition({-16.0f, 40.0f, -40.0f});
    cursor->GetCursorCell(cell);
    EXPECT_EQ(cell, (GmVec3{0.0f, 1.0f, -1.0f}));

    cursor->SetCursorCell({2.0f, 0.0f, 2.0f});
    // Each case pairs a move method, called through a member pointer, with the delta that it
    // should write.
    struct SMove
    {
        void (CSceneToyBlockCursor::*m_Move)(GmVec3&);
        GmVec3 m_Delta;
    };
    // With no manipulator the moves follow the world axes: up/down is ±Z, left is +X, right is -X,
    // and the levels are ±Y. The six deltas cancel, so the walk ends back on {2, 0, 2}.
    const SMove moves[] = {
        {&CSceneToyBlockCursor::MoveUp, {0, 0, 1}},         {&CSceneToyBlockCursor::MoveDown, {0, 0, -1}},
        {&CSceneToyBlockCursor::MoveLeft, {1, 0, 0}},       {&CSceneToyBlockCursor::MoveRight, {-1, 0, 0}},
        {&CSceneToyBlockCursor::MoveLevelDown, {0, -1, 0}}, {&CSceneToyBlockCursor::MoveLevelUp, {0, 1, 0}},
    };
    GmVec3 expected = {2.0f, 0.0f, 2.0f};
    for (const SMove& move : moves)
    {
        GmVec3 delta;
        (cursor.Get()->*move.m_Move)(delta);
        EXPECT_EQ(delta, move.m_Delta);
        expected += move.m_Delta;
        cursor->GetCursorCell(cell);
        EXPECT_EQ(cell, expected);
        // The cursor's translation follows its cell. After MoveUp, for example, cell {2, 0, 3}
        // sits at {64, 0, 96}.
        EXPECT_EQ(cursor->GetLocation()->m_Trans, expected * 32.0f);
    }
}

TEST_F(GameEditorCursorTest, QuarterTurnsFollowTheManipulatorsZAxis)
{
    WriteEditorManipulator(m_Files);
    CMwNodRef<CSceneToyBlockCursor> cursor = NewCursor();
    // Builds a single turn about axis 0, 1 or 2 (X, Y or Z), starting from identity.
    auto quarter = [](u32 axis, f32 angle)
    {
        GmMat3 m = GmMat3Identity;
        if (axis == 0)
            m.RotateX(angle);
        else if (axis == 1)
            m.RotateY(angle);
        else
            m.RotateZ(angle);
        return m;
    };
    GmMat3 m;
    // Identity: Z points to +Z.
    cursor->TipUp(m);
    // 1.5707964f is the float nearest π/2. With the manipulator unturned, TipUp turns a quarter
    // about Z and TipDown turns the opposite way.
    EXPECT_TRUE(SameMat3(m, quarter(2, 1.5707964f)));
    cursor->TipDown(m);
    EXPECT_TRUE(SameMat3(m, quarter(2, -1.5707964f)));
    // TurnRight and TurnLeft are static and so ignore the manipulator. They always turn about Y,
    // with right negative and left positive.
    CSceneToyBlockCursor::TurnRight(m);
    EXPECT_TRUE(SameMat3(m, quarter(1, -1.5707964f)));
    CSceneToyBlockCursor::TurnLeft(m);
    EXPECT_TRUE(SameMat3(m, quarter(1, 1.5707964f)));

    // Turned left, Z points to +X: tips about X; the arrows follow the turn.
    cursor->TurnManipulatorLeft();
    // Column 2 of the manipulator's rotation is its Z axis. One left turn carries it from +Z to
    // +X.
    EXPECT_EQ(cursor->GetManipulator()->GetLocation().m_Rot.GetColumn(2), (GmVec3{1.0f, 0.0f, 0.0f}));
    cursor->TipUp(m);
    EXPECT_TRUE(SameMat3(m, quarter(0, 1.5707964f)));
    cursor->TipDown(m);
    EXPECT_TRUE(SameMat3(m, quarter(0, -1.5707964f)));
    GmVec3 delta;
    cursor->MoveUp(delta);
    // The moves follow the turn, so MoveUp now steps along -X instead of +Z.
    EXPECT_EQ(delta, (GmVec3{-1.0f, 0.0f, 0.0f}));
    // Turned right twice from there: Z points to -X.
    cursor->TurnManipulatorRight();
    cursor->TurnManipulatorRight();
    // Two right turns from +X pass through +Z and end on -X.
    EXPECT_EQ(cursor->GetManipulator()->GetLocation().m_Rot.GetColumn(2), (GmVec3{-1.0f, 0.0f, 0.0f}));
    cursor->TipUp(m);
    // With Z on -X, tipping is about X again but with the sign reversed from the +X case.
    EXPECT_TRUE(SameMat3(m, quarter(0, -1.5707964f)));
}

using GameEditorGridToyTest = CGameEditorSceneFixture;

TEST_F(GameEditorGridToyTest, FloorLinesAndOutlineSpanTheGrid)
{
    CMwNodRef<CSceneToyBlockGrid> grid(new CSceneToyBlockGrid);
    // With these arguments the floor spans -16 to 496 on X and Z at height -16. That is 512 = 16 ×
    // 32 units starting half a cell below zero.
    grid->Setup({16.0f, 16.0f, 16.0f}, 32.0f);
    m_Sector->AddMobil(grid.Get(), GmIso4Identity);
    const CPlugVisual* floor = grid->GetFloor()->GetVisual();
    ASSERT_NE(floor, nullptr);
    ASSERT_TRUE(floor->IsKindOf(CPlugVisualQuads::ClassId));
    const auto* quads = static_cast<const CPlugVisualQuads*>(floor);
    ASSERT_EQ(quads->GetVertexCount(), 4u);
    const GmVec3 corners[4] = {{-16, -16, -16}, {-16, -16, 496}, {496, -16, -16}, {496, -16, 496}};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(quads->GetVertices()[i].m_Position, corners[i]);
    ASSERT_TRUE(grid->GetFloor()->GetShader()->IsKindOf(CPlugShaderApply::ClassId));
    const auto* floorShader = static_cast<const CPlugShaderApply*>(grid->GetFloor()->GetShader());
    EXPECT_EQ(floorShader->GetBlendSrc(), 4u);
    EXPECT_EQ(floorShader->GetBlendDst(), 5u);
    EXPECT_TRUE(grid->GetFloor()->HasFlag(CPlugTree::Flag_UserFlagB));

    // 17 lines each way, two vertices a line.
    const CPlugVisual* lines = grid->GetGridLines()->GetVisual();
    ASSERT_TRUE(lines->IsKindOf(CPlugVisualIndexedLines::ClassId));
    // Sixteen cells need 17 lines each way, which makes 34 lines and 68 vertices.
    EXPECT_EQ(lines->GetVertexCount(), 2u * 34u);
    EXPECT_TRUE(grid->GetGridLines()->GetShader()->IsKindOf(CPlugShaderApply::ClassId));

    // The outline encloses the whole volume.
    const GmBox& outline = grid->GetOutline()->GetVisual()->GetBBox();
    // The outline's box reaches from -16 to 496 on every axis, the same span as the floor, now in
    // height too.
    EXPECT_EQ(outline.GetMin(), (GmVec3{-16.0f, -16.0f, -16.0f}));
    EXPECT_EQ(outline.m_Center + outline.m_HalfSize, (GmVec3{496.0f, 496.0f, 496.0f}));

    grid->LevelUp();
    grid->LevelUp();
    grid->LevelDown();
    // Two levels up and one down leave the level one cell, 32 units, above zero.
    EXPECT_EQ(grid->GetLevel()->GetLocation().m_Trans, (GmVec3{0.0f, 32.0f, 0.0f}));
}

// The floor's and the footprints' quads carry, in every vertex, the colour
// they are drawn with (nothing left unwritten for a copy or a merge to read).
TEST_F(GameEditorGridToyTest, QuadVerticesCarryTheirColour)
{
    CMwNodRef<CSceneToyBlockGrid> grid(new CSceneToyBlockGrid);
    grid->Setup({16.0f, 16.0f, 16.0f}, 32.0f);
    // The int serves only as a key through its address; its value is never read.
    int block = 0;
    ASSERT_EQ(grid->AddBlockEntry(&block), 1u);
    ASSERT_EQ(grid->AddFootprint(&block, {1, 0, 1}), 1u);
    struct SCase
    {
        const CPlugTree* m_Tree;
        f32 m_Color[4];
    };
    // The floor is drawn grey-blue at half alpha and a footprint black at alpha 0.8. Each colour
    // must be in all four vertices.
    const SCase cases[] = {
        {grid->GetFloor(), {0.6f, 0.6f, 0.7f, 0.5f}},
        {grid->GetFootprints()->GetChild(0), {0.0f, 0.0f, 0.0f, 0.8f}},
    };
    for (const SCase& c : cases)
    {
        const CPlugVisual* visual = c.m_Tree->GetVisual();
        ASSERT_TRUE(visual && visual->IsKindOf(CPlugVisualQuads::ClassId));
        const auto* quads = static_cast<const CPlugVisualQuads*>(visual);
        ASSERT_EQ(quads->GetVertexCount(), 4u);
        for (u32 v = 0; v < 4; ++v)
            for (u32 k = 0; k < 4; ++k)
                EXPECT_EQ(quads->GetVertices()[v].m_Color[k], c.m_Color[k])
                    << "vertex " << v << " channel " << k;
    }
}

TEST_F(GameEditorGridToyTest, OneFootprintPerFloorPosition)
{
    CMwNodRef<CSceneToyBlockGrid> grid(new CSceneToyBlockGrid);
    grid->Setup({16.0f, 16.0f, 16.0f}, 32.0f);
    // Two distinct addresses act as two block keys, and their values do not matter.
    int blockA = 0;
    int blockB = 0;
    // A footprint for a block with no entry is refused with 0 and nothing is added, and a second
    // entry for the same block is refused too.
    EXPECT_EQ(grid->AddFootprint(&blockA, {0, 0, 0}), 0u); // no entry
    EXPECT_EQ(grid->AddBlockEntry(&blockA), 1u);
    EXPECT_EQ(grid->AddBlockEntry(&blockA), 0u);
    EXPECT_EQ(grid->AddFootprint(&blockA, {2, 0, 3}), 1u);
    // Footprints are keyed by floor position alone: {2, 5, 3} falls on {2, 0, 3}'s spot and is
    // refused.
    EXPECT_EQ(grid->AddFootprint(&blockA, {2, 5, 3}), 0u); // y ignored
    EXPECT_EQ(grid->AddFootprint(&blockA, {3, 0, 3}), 1u);
    // std::as_const selects FindEntry's const overload, which returns a const entry.
    const CSceneToyBlockGrid::SFootprints* entry = std::as_const(*grid).FindEntry(&blockA);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->m_Markers.size(), 2u);
    // Position {2, 0, 3} becomes {2 × 32, floor height -16, 3 × 32} = {64, -16, 96}.
    EXPECT_EQ(entry->m_Markers[0]->GetLocation().m_Trans, (GmVec3{64.0f, -16.0f, 96.0f}));
    const CPlugShaderGeneric* shader = ToyGeneric(entry->m_Markers[0]);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(*shader->GetColor(SPlugColorBlock::DiffuseAlpha), 0.8f);

    EXPECT_EQ(grid->AddBlockEntry(&blockB), 1u);
    // Positions are unique only per block, so another block may take a spot that blockA already
    // holds.
    EXPECT_EQ(grid->AddFootprint(&blockB, {2, 0, 3}), 1u); // another block's own
    EXPECT_EQ(grid->GetFootprints()->GetChildCount(), 3u);
    // Clearing blockA removes both of its footprints but still returns 1, so the return marks a
    // found entry rather than a count. Only blockB's marker is left.
    EXPECT_EQ(grid->ClearFootprint(&blockA), 1u);
    EXPECT_EQ(grid->GetFootprints()->GetChildCount(), 1u);
    EXPECT_EQ(grid->AddFootprint(&blockA, {2, 0, 3}), 1u);
    // Removing the entry also drops the footprint just re-added. After that both remove and clear
    // find nothing and return 0.
    EXPECT_EQ(grid->RemoveBlockEntry(&blockA), 1u);
    EXPECT_EQ(grid->RemoveBlockEntry(&blockA), 0u);
    EXPECT_EQ(grid->ClearFootprint(&blockA), 0u);
    EXPECT_EQ(grid->GetFootprints()->GetChildCount(), 1u);
    // blockB's entry and footprint survive everything done to blockA.
    EXPECT_NE(grid->FindEntry(&blockB), nullptr);
}
} // namespace
