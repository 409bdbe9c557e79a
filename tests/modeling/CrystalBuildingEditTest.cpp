// The building's editing operations: states kept equal on shared corners,
// grid points, border layers, quarter turns, copying and pasting regions
// with pieces of the tests' own.
#include "CrystalFakePiece.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalCellPlaceholder.h"
#include "modeling/CrystalGridCell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
using CrystalTest::CFakePiece;

// An archive over a stream of the test's own, which it gives back.
class CBuildingEditArchive : public CClassicArchive
{
public:
    ~CBuildingEditArchive() override { DetachBuffer(); }
};

class CrystalBuildingEdit : public ::testing::Test
{
protected:
    void SetUp() override { CFakePiece::ResetRecords(); }
    void TearDown() override { EXPECT_EQ(CFakePiece::s_Live, 0); }

    // Whether the grid point lies in the cell at pos, and the corner bit it
    // has there (x along i, y along j, z along k: bit x + 2z + 4y).
    static bool CornerOf(const SCrystalCellPos& cell, const SCrystalCellPos& point, u32& bit)
    {
        const s32 x = point.m_I - cell.m_I, y = point.m_J - cell.m_J, z = point.m_K - cell.m_K;
        if (x < 0 || x > 1 || y < 0 || y > 1 || z < 0 || z > 1)
            return false;
        bit = u32(x + 2 * z + 4 * y);
        return true;
    }

    // The state a cell at pos takes from a set of filled grid points.
    static u32 StateFromPoints(const SCrystalCellPos& pos, const std::function<bool(s32, s32, s32)>& filled)
    {
        u32 state = 0;
        for (u32 bit = 0; bit < 8; ++bit)
            if (filled(pos.m_I + s32(bit & 1), pos.m_J + s32((bit >> 2) & 1), pos.m_K + s32((bit >> 1) & 1)))
                state |= 1u << bit;
        return state;
    }

    static u32 CountCells(const CCrystalBuilding& building)
    {
        u32 n = 0;
        for (const CCrystalGridCell* cell : building.m_Cells)
            n += cell ? 1 : 0;
        return n;
    }
};

TEST_F(CrystalBuildingEdit, SetCellStateOneReachesSevenNeighbours)
{
    CCrystalBuilding building;
    building.SetCellState({0, 0, 0}, 1);
    EXPECT_EQ(building.GetCellState(0, 0, 0), 1);
    struct SShared
    {
        SCrystalCellPos pos;
        u32 bit;
    };
    const SShared shared[7] = {{{-1, -1, -1}, 7}, {{-1, -1, 0}, 5}, {{-1, 0, -1}, 3}, {{0, -1, -1}, 6},
                               {{-1, 0, 0}, 1},   {{0, -1, 0}, 4},  {{0, 0, -1}, 2}};
    for (const SShared& s : shared)
        EXPECT_EQ(building.GetCellState(s.pos.m_I, s.pos.m_J, s.pos.m_K), 1u << s.bit);
    const SCrystalCellPos empty[13] = {{-1, 0, 1}, {-1, 1, -1}, {-1, 1, 0}, {-1, 1, 1}, {0, 0, 1},
                                       {0, 1, -1}, {0, 1, 0},   {0, 1, 1},  {1, 0, 0},  {1, 0, 1},
                                       {1, 1, -1}, {1, 1, 0},   {1, 1, 1}};
    for (const SCrystalCellPos& p : empty)
        EXPECT_EQ(building.GetCellState(p.m_I, p.m_J, p.m_K), 256) << p.m_I << p.m_J << p.m_K;
    const SCrystalCellPos missing[6] = {{-1, -1, 1}, {0, -1, 1}, {1, -1, -1},
                                        {1, -1, 0},  {1, -1, 1}, {1, 0, -1}};
    for (const SCrystalCellPos& p : missing)
        EXPECT_EQ(building.GetCellState(p.m_I, p.m_J, p.m_K), 0) << p.m_I << p.m_J << p.m_K;
    EXPECT_EQ(CountCells(building), 21u);
    EXPECT_NE(building.m_GenFlags & CCrystalGridMesh::GenCellsChanged, 0u);

    // Back to 0: every missing neighbour is made, empty.
    building.SetCellState({0, 0, 0}, 0);
    for (s32 k = -1; k <= 1; ++k)
        for (s32 j = -1; j <= 1; ++j)
            for (s32 i = -1; i <= 1; ++i)
                EXPECT_EQ(building.GetCellState(i, j, k), 256);
    // The same state again changes nothing.
    building.SetCellState({5, 0, 0}, 0);
    EXPECT_EQ(building.GetCellState(5, 0, 0), 256);
    EXPECT_EQ(building.GetCellState(6, 0, 0), 0);
}

TEST_F(CrystalBuildingEdit, NeighboursTakeTheSharedCorners)
{
    // For every state: each neighbour that exists holds exactly the bits of
    // the grid points it shares with the cell, and each neighbour sharing a
    // filled point exists.
    for (u32 s = 1; s < 256; ++s)
    {
        CCrystalBuilding building;
        building.SetCellState({0, 0, 0}, u8(s));
        auto filled = [s](s32 i, s32 j, s32 k)
        {
            u32 bit;
            return CornerOf({0, 0, 0}, {i, j, k}, bit) && ((s >> bit) & 1);
        };
        for (s32 dk = -1; dk <= 1; ++dk)
            for (s32 dj = -1; dj <= 1; ++dj)
                for (s32 di = -1; di <= 1; ++di)
                {
                    if (di == 0 && dj == 0 && dk == 0)
                        continue;
                    const u32 expected = StateFromPoints({di, dj, dk}, filled);
                    const u16 code = building.GetCellState(di, dj, dk);
                    if (expected != 0)
                        ASSERT_EQ(code, expected) << s << " " << di << dj << dk;
                    else
                        ASSERT_TRUE(code == 0 || code == 256) << s << " " << di << dj << dk;
                }
    }
}

TEST_F(CrystalBuildingEdit, GrowthKeepsCells)
{
    CCrystalBuilding building;
    building.SetCellState({2, 3, 4}, 255);
    building.SetCellState({-6, 10, 0}, 0x81);
    s32 iMin, iMax, jMin, jMax, kMin, kMax;
    building.GetCellRange(iMin, iMax, jMin, jMax, kMin, kMax);
    EXPECT_LE(iMin, -7);
    EXPECT_GE(jMax, 11);
    EXPECT_EQ(building.GetCellState(-6, 10, 0), 0x81);
    // The first cell and its neighbours kept their positions and states.
    EXPECT_EQ(building.GetCellState(2, 3, 4), 255);
    EXPECT_EQ(building.GetCellState(3, 4, 5), 1);
    EXPECT_EQ(building.GetCellState(1, 2, 3), 0x80);
    EXPECT_NE(building.m_GenFlags & CCrystalGridMesh::GenResized, 0u);
}

TEST_F(CrystalBuildingEdit, SetCornerBitsRules)
{
    CCrystalBuilding building;
    building.SetCornerBits(0, 0, 0, 0x100, 0xFF); // only a bit beyond the byte: stays missing
    EXPECT_EQ(building.GetCellState(0, 0, 0), 0);
    building.SetCornerBits(0, 0, 0, 0, 0x0F); // 0: made empty
    EXPECT_EQ(building.GetCellState(0, 0, 0), 256);
    building.SetCornerBits(0, 0, 0, 0xFF, 0x0F);
    EXPECT_EQ(building.GetCellState(0, 0, 0), 0x0F);
    building.SetCornerBits(0, 0, 0, 0x50, 0xF3);
    EXPECT_EQ(building.GetCellState(0, 0, 0), 0x5C);
    // No neighbour is visited.
    EXPECT_EQ(CountCells(building), 1u);
}

TEST_F(CrystalBuildingEdit, CornersOfGridPoints)
{
    CCrystalBuilding building;
    building.SetCornerAt(true, {1, 1, 1});
    // The eight cells around the point, each with the point's bit.
    for (s32 k = 0; k <= 1; ++k)
        for (s32 j = 0; j <= 1; ++j)
            for (s32 i = 0; i <= 1; ++i)
            {
                u32 bit;
                ASSERT_TRUE(CornerOf({i, j, k}, {1, 1, 1}, bit));
                EXPECT_EQ(building.GetCellState(i, j, k), 1u << bit);
            }
    building.SetCornerAt(false, {1, 1, 1});
    for (s32 k = 0; k <= 1; ++k)
        for (s32 j = 0; j <= 1; ++j)
            for (s32 i = 0; i <= 1; ++i)
                EXPECT_EQ(building.GetCellState(i, j, k), 256);
    // Clearing makes no cell.
    CCrystalBuilding clear;
    clear.SetCornerAt(false, {0, 0, 0});
    EXPECT_EQ(CountCells(clear), 0u);

    // A box of grid points: every cell's state follows from the points.
    CCrystalBuilding box;
    box.SetCornersInBox(true, {0, 0, 0}, {2, 1, 1});
    box.SetCornerAt(false, {1, 0, 1});
    auto filled = [](s32 i, s32 j, s32 k)
    { return i >= 0 && i <= 2 && j >= 0 && j <= 1 && k >= 0 && k <= 1 && !(i == 1 && j == 0 && k == 1); };
    for (s32 k = -1; k <= 2; ++k)
        for (s32 j = -1; j <= 2; ++j)
            for (s32 i = -1; i <= 3; ++i)
            {
                const u32 expected = StateFromPoints({i, j, k}, filled);
                const u16 code = box.GetCellState(i, j, k);
                EXPECT_EQ(code == 256 ? 0u : u32(code), expected) << i << j << k;
            }
}

TEST_F(CrystalBuildingEdit, CopyCornerBits)
{
    CCrystalBuilding building;
    building.CreateCell(0, 0, 0)->SetState(0xFF);
    building.CreateCell(1, 0, 0)->SetState(0x00);
    building.CreateCell(0, 1, 0)->SetState(0x0F);
    // The face of (1, 0, 0) towards -i takes the i+1 corners of (0, 0, 0).
    building.CopyCornerBits({1, 0, 0}, {-1, 0, 0});
    EXPECT_EQ(building.GetCellState(1, 0, 0), 0x55);
    // Towards +j from (0, 0, 0): its y = 1 corners take (0, 1, 0)'s y = 0 ones.
    building.CopyCornerBits({0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(building.GetCellState(0, 0, 0), 0xFF);
    building.FindCell(0, 1, 0)->SetState(0x05);
    building.CopyCornerBits({0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(building.GetCellState(0, 0, 0), 0x5F);
    // An edge direction touches two corners; a missing other cell gives 0.
    building.CopyCornerBits({0, 0, 0}, {-1, 0, -1});
    EXPECT_EQ(building.GetCellState(0, 0, 0), 0x4E);
    // A missing cell beside an existing one is made.
    building.CopyCornerBits({2, 0, 0}, {-1, 0, 0});
    EXPECT_EQ(building.GetCellState(2, 0, 0), 256);
    // Neither cell: nothing.
    const u32 cells = CountCells(building);
    building.CopyCornerBits({7, 7, 7}, {1, 0, 0});
    EXPECT_EQ(CountCells(building), cells);
}

TEST_F(CrystalBuildingEdit, RotateState)
{
    for (u16 code : {u16(0), u16(255), u16(256)})
        for (u32 rotation = 0; rotation < 64; ++rotation)
            EXPECT_EQ(CCrystalBuilding::RotateState(code, rotation), code);
    for (u16 s = 1; s < 255; ++s)
    {
        for (u32 axis : {0u, 2u, 4u})
        {
            u16 turned = s;
            for (u32 t = 0; t < 4; ++t)
                turned = CCrystalBuilding::RotateState(turned, 1u << axis);
            EXPECT_EQ(turned, s);
        }
        // Every code: the filled corners turned about the cell's centre, in
        // doubled coordinates, by RotateOffset.
        for (u32 rotation = 0; rotation < 64; ++rotation)
        {
            u32 expected = 0;
            for (u32 bit = 0; bit < 8; ++bit)
            {
                if (!((s >> bit) & 1))
                    continue;
                const SCrystalCellPos corner = {2 * s32(bit & 1) - 1, 2 * s32((bit >> 2) & 1) - 1,
                                                2 * s32((bit >> 1) & 1) - 1};
                const SCrystalCellPos t = CCrystalBuilding::RotateOffset(corner, rotation, {0, 0, 0});
                expected |= 1u << ((t.m_I + 1) / 2 + 2 * ((t.m_K + 1) / 2) + 4 * ((t.m_J + 1) / 2));
            }
            ASSERT_EQ(CCrystalBuilding::RotateState(s, rotation), expected) << s << " " << rotation;
        }
    }
}

TEST_F(CrystalBuildingEdit, CloseBordersFollowTheGridPoints)
{
    std::mt19937 random(7);
    for (u32 round = 0; round < 20; ++round)
    {
        // A 3 x 2 x 2 grid from random grid points.
        std::vector<bool> points(4 * 3 * 3);
        for (size_t n = 0; n < points.size(); ++n)
            points[n] = (random() & 1) != 0;
        auto filled = [&points](s32 i, s32 j, s32 k) {
            return i >= 0 && i <= 3 && j >= 0 && j <= 2 && k >= 0 && k <= 2 &&
                   points[size_t(i + 4 * (j + 3 * k))];
        };
        CCrystalBuilding building;
        for (s32 k = 0; k < 2; ++k)
            for (s32 j = 0; j < 2; ++j)
                for (s32 i = 0; i < 3; ++i)
                    building.CreateCell(i, j, k)->SetState(StateFromPoints({i, j, k}, filled));
        ASSERT_EQ(building.m_CellCount[0], 3u);
        building.CloseBorders();
        // Each cell of the extra layers holds the points it shares with the
        // grid; those beyond the grid count as empty.
        for (u32 c = 0; c <= 2; ++c)
            for (u32 b = 0; b <= 2; ++b)
                for (u32 a = 0; a <= 3; ++a)
                {
                    if (a < 3 && b < 2 && c < 2)
                        continue;
                    const u32 expected = StateFromPoints({s32(a), s32(b), s32(c)}, filled);
                    const CCrystalGridCell* cell = building.GetSlotCell(a, b, c);
                    EXPECT_EQ(cell ? cell->GetState() : 0u, expected) << a << b << c;
                }
    }
}

TEST_F(CrystalBuildingEdit, UpdatePatternTellsTheAnchor)
{
    CCrystalBuilding building;
    for (s32 i = 0; i < 3; ++i)
        building.CreateCell(i, 0, 0);
    auto* piece = new CFakePiece;
    piece->m_Value = 12;
    piece->m_Cells = {{1, 0, 0}};
    building.SetCell({0, 0, 0}, piece, {0, 0, 0});
    building.SetCell({1, 0, 0}, piece, {-1, 0, 0});
    // A covered cell's change: the anchor's piece hears of it, with the cell,
    // the anchor and the offset back.
    building.SetCellState({1, 0, 0}, 0x0F);
    EXPECT_EQ(CFakePiece::s_Removals, 1u);
    EXPECT_EQ(CFakePiece::s_LastRemoval.m_Value, 12u);
    EXPECT_EQ(CFakePiece::s_LastRemoval.m_Cell, building.FindCell(1, 0, 0));
    EXPECT_EQ(CFakePiece::s_LastRemoval.m_Anchor, building.FindCell(0, 0, 0));
    EXPECT_EQ(CFakePiece::s_LastRemoval.m_AnchorPos, (SCrystalCellPos{0, 0, 0}));
    EXPECT_EQ(CFakePiece::s_LastRemoval.m_OffsetBack, (SCrystalCellPos{1, 0, 0}));
    CCrystalCellContent* left = nullptr;
    SCrystalCellPos leftOffset;
    ASSERT_TRUE(building.GetCell({0, 0, 0}, left, leftOffset));
    EXPECT_EQ(left, nullptr);
    // The placeholder is never told.
    building.SetCell({2, 0, 0}, CCrystalCellPlaceholder::Get(), {-1, 0, 0});
    building.SetCell({1, 0, 0}, CCrystalCellPlaceholder::Get(), {1, 0, 0});
    EXPECT_EQ(building.UpdatePatternAt({2, 0, 0}), 0u);
    building.SetCellState({1, 0, 0}, 0xF0);
    EXPECT_EQ(CFakePiece::s_Removals, 1u);
    // A cell without a piece, or no cell: nothing.
    EXPECT_EQ(building.UpdatePatternAt({0, 0, 0}), 0u);
    EXPECT_EQ(building.UpdatePatternAt({9, 9, 9}), 0u);
    // Clearing the cells and the links leaves the placeholder alone.
    building.ClearCells();
    building.SetFacesVisible(false);
    EXPECT_EQ(CFakePiece::s_Live, 0);
    // Nor does the building delete or write it, even where a cell holds it
    // as its own piece.
    building.SetCell({0, 0, 0}, CCrystalCellPlaceholder::Get(), {0, 0, 0});
    CClassicBufferMemory memory;
    {
        CBuildingEditArchive archive;
        archive.OpenWrite(&memory);
        building.Archive(archive, &CFakePiece::Make);
    }
    memory.SetPosition(0);
    CCrystalBuilding copy;
    {
        CBuildingEditArchive archive;
        archive.OpenRead(&memory);
        copy.Archive(archive, &CFakePiece::Make);
    }
    CCrystalCellContent* read = nullptr;
    SCrystalCellPos readOffset;
    ASSERT_TRUE(copy.GetCell({0, 0, 0}, read, readOffset));
    EXPECT_EQ(read, nullptr);
}

TEST_F(CrystalBuildingEdit, CanPasteAt)
{
    CCrystalBuilding source;
    source.CreateCell(0, 0, 0)->SetState(0); // empty
    CCrystalBuilding target;
    // No cell at the target position: an empty source cell fits.
    EXPECT_TRUE(target.CanPasteAt(source, {5, 5, 5}, 0));
    target.CreateCell(5, 5, 5);
    // An empty cell there does not (256 against byte 0).
    EXPECT_FALSE(target.CanPasteAt(source, {5, 5, 5}, 0));

    // A filled source cell needs the same state, turned, and no piece.
    CCrystalBuilding one;
    one.CreateCell(0, 0, 0)->SetState(0x01);
    CCrystalBuilding other;
    other.CreateCell(2, 0, 0)->SetState(CCrystalBuilding::RotateState(0x01, 0x10));
    EXPECT_TRUE(other.CanPasteAt(one, {2, 0, 0}, 0x10));
    EXPECT_FALSE(other.CanPasteAt(one, {2, 0, 0}, 0));
    auto* piece = new CFakePiece;
    other.SetCell({2, 0, 0}, piece, {0, 0, 0});
    EXPECT_FALSE(other.CanPasteAt(one, {2, 0, 0}, 0x10));
    other.SetCell({2, 0, 0}, nullptr, {0, 0, 0});
    delete piece;
}

TEST_F(CrystalBuildingEdit, CopyRegion)
{
    CCrystalBuilding building;
    building.SetUnitSize(1, 2);
    // Cells at (10..11, 0, 0) and (11, 1, 0); (10, 1, 0) missing.
    building.CreateCell(10, 0, 0)->SetState(0xFF);
    building.CreateCell(11, 0, 0)->SetState(0x55);
    building.CreateCell(11, 1, 0)->SetState(0x0F);
    building.FindCell(11, 0, 0)->m_PointFractions[1] = 0.25f;
    auto* piece = new CFakePiece;
    piece->m_Value = 3;
    building.SetCell({11, 0, 0}, piece, {0, 0, 0});
    building.SetCell({11, 1, 0}, piece, {0, -1, 0});
    // A cell whose anchor lies outside the copied box.
    building.CreateCell(11, 2, 0);
    building.SetCell({11, 2, 0}, piece, {0, -2, 0});

    std::unique_ptr<CCrystalBuilding> copy = building.CopyRegion({10, 1, 0}, {11, 2, 0});
    ASSERT_NE(copy, nullptr);
    s32 iMin, iMax, jMin, jMax, kMin, kMax;
    copy->GetCellRange(iMin, iMax, jMin, jMax, kMin, kMax);
    EXPECT_EQ((std::vector<s32>{iMin, iMax, jMin, jMax, kMin, kMax}), (std::vector<s32>{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(copy->GetCellState(0, 0, 0), 256); // was missing
    EXPECT_EQ(copy->GetCellState(1, 0, 0), 0x0F);
    EXPECT_EQ(copy->GetCellState(1, 1, 0), 256);
    EXPECT_EQ(copy->m_CellSize[1], 4.0f);
    s32 w, h;
    copy->GetUnitSize(w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 2);
    // The anchor was not copied: the covered cells have no piece.
    CCrystalCellContent* got = nullptr;
    SCrystalCellPos offset;
    ASSERT_TRUE(copy->GetCell({1, 0, 0}, got, offset));
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(offset, (SCrystalCellPos{0, 0, 0}));
    // The borders are closed: the cell beyond the last k layer takes the
    // upper corners of (1, 0, 0).
    ASSERT_NE(copy->GetSlotCell(1, 0, 1), nullptr);
    EXPECT_EQ(copy->GetSlotCell(1, 0, 1)->GetState(), 0x03u);

    // Copying the anchor with its cells: the copy gets its own piece, placed
    // from the source position (i Sx, -k Sy, -j Sz).
    std::unique_ptr<CCrystalBuilding> whole = building.CopyRegion({10, 0, 0}, {11, 1, 0});
    EXPECT_EQ(CFakePiece::s_Live, 2);
    EXPECT_EQ(CFakePiece::s_LastClone.m_Rotation, 0u);
    EXPECT_EQ(CFakePiece::s_LastClone.m_Position, (GmVec3{22.0f, 0.0f, 0.0f}));
    EXPECT_EQ(CFakePiece::s_LastClone.m_CellSize, (GmVec3{2.0f, 4.0f, 2.0f}));
    CCrystalCellContent* anchorPiece = nullptr;
    ASSERT_TRUE(whole->GetCell({1, 0, 0}, anchorPiece, offset));
    ASSERT_NE(anchorPiece, nullptr);
    EXPECT_NE(anchorPiece, piece);
    EXPECT_EQ(static_cast<CFakePiece*>(anchorPiece)->m_Value, 3u);
    ASSERT_TRUE(whole->GetCell({1, 1, 0}, got, offset));
    EXPECT_EQ(got, anchorPiece);
    EXPECT_EQ(offset, (SCrystalCellPos{0, -1, 0}));
    EXPECT_EQ(whole->FindCell(1, 0, 0)->m_PointFractions[1], 0.25f);
    EXPECT_EQ(whole->GetCellState(0, 1, 0), 256);
    whole.reset();
    EXPECT_EQ(CFakePiece::s_Live, 1);
    building.ClearCells();
}

TEST_F(CrystalBuildingEdit, PasteTurnsStatesAndPieces)
{
    // A source of two cells along i, the piece anchored at the first and
    // covering the second.
    CCrystalBuilding source;
    source.SetCornersInBox(true, {0, 0, 0}, {2, 1, 1});
    auto* piece = new CFakePiece;
    piece->m_Value = 8;
    piece->m_Cells = {{1, 0, 0}};
    source.SetCell({0, 0, 0}, piece, {0, 0, 0});
    source.SetCell({1, 0, 0}, piece, {-1, 0, 0});

    CCrystalBuilding target;
    const u32 rotation = 0x04; // one quarter turn about k: (x, y, z) -> (-y, x, z)
    const SCrystalCellPos offset = {10, 20, 30};
    s32 iMin, iMax, jMin, jMax, kMin, kMax;
    source.GetCellRange(iMin, iMax, jMin, jMax, kMin, kMax);
    target.Paste(source, offset, rotation);
    // Every regular source cell is at its turned and moved place, with its
    // state turned.
    for (s32 k = kMin; k <= kMax; ++k)
        for (s32 j = jMin; j <= jMax; ++j)
            for (s32 i = iMin; i <= iMax; ++i)
            {
                const SCrystalCellPos q = CCrystalBuilding::RotateOffset({i, j, k}, rotation, offset);
                const u16 code = source.GetCellState(i, j, k);
                const u16 turned = CCrystalBuilding::RotateState(code == 0 ? 256 : code, rotation);
                EXPECT_EQ(target.GetCellState(q.m_I, q.m_J, q.m_K), turned) << i << j << k;
            }
    // The anchor got a placed copy; the covered cell links to it, with its
    // offset turned.
    const SCrystalCellPos anchorAt = CCrystalBuilding::RotateOffset({0, 0, 0}, rotation, offset);
    const SCrystalCellPos coveredAt = CCrystalBuilding::RotateOffset({1, 0, 0}, rotation, offset);
    CCrystalCellContent* anchorPiece = nullptr;
    CCrystalCellContent* coveredPiece = nullptr;
    SCrystalCellPos anchorOffset, coveredOffset;
    ASSERT_TRUE(target.GetCell(anchorAt, anchorPiece, anchorOffset));
    ASSERT_TRUE(target.GetCell(coveredAt, coveredPiece, coveredOffset));
    ASSERT_NE(anchorPiece, nullptr);
    EXPECT_FALSE(CCrystalCellPlaceholder::Is(anchorPiece));
    EXPECT_EQ(coveredPiece, anchorPiece);
    EXPECT_EQ(coveredOffset, (SCrystalCellPos{0, -1, 0}));
    EXPECT_EQ(CFakePiece::s_LastClone.m_Rotation, rotation);
    EXPECT_EQ(CFakePiece::s_LastClone.m_Position, (GmVec3{-10.0f, 30.0f, 20.0f}));
    // No placeholder is left anywhere.
    for (const CCrystalGridCell* cell : target.m_Cells)
        EXPECT_TRUE(!cell || !CCrystalCellPlaceholder::Is(cell->m_Pattern));
    EXPECT_NE(target.m_GenFlags & CCrystalGridMesh::GenCellsChanged, 0u);
    // The covered cell's change reaches the pasted piece.
    target.SetCellState(coveredAt, 0);
    EXPECT_EQ(CFakePiece::s_Removals, 1u);
    EXPECT_EQ(CFakePiece::s_LastRemoval.m_Value, 8u);
    EXPECT_EQ(CFakePiece::s_LastRemoval.m_AnchorPos, anchorAt);
    source.ClearCells();
}

// A building pasted into itself would write the cells it is still reading
// (and, growing its grid, move them): refused with a log line, nothing changed.
TEST_F(CrystalBuildingEdit, PasteIntoItselfIsRefused)
{
    CCrystalBuilding building;
    building.SetCornersInBox(true, {0, 0, 0}, {2, 1, 1});
    auto* piece = new CFakePiece;
    building.SetCell({0, 0, 0}, piece, {0, 0, 0});
    s32 iMin, iMax, jMin, jMax, kMin, kMax;
    building.GetCellRange(iMin, iMax, jMin, jMax, kMin, kMax);
    const auto states = [&]
    {
        std::vector<u16> out;
        for (s32 k = kMin - 1; k <= kMax + 8; ++k)
            for (s32 j = jMin - 1; j <= jMax + 8; ++j)
                for (s32 i = iMin - 8; i <= iMax + 1; ++i)
                    out.push_back(building.GetCellState(i, j, k));
        return out;
    };
    const std::vector<u16> before = states();
    const u32 cellsBefore = CountCells(building);

    EXPECT_FALSE(building.CanPasteAt(building, {0, 0, 0}, 0));
    GetLog().GetCollector().Reset();
    // Far enough away that the grid would grow, and turned.
    building.Paste(building, {0, 5, 5}, 0x04);
    EXPECT_NE(std::strstr(GetLog().GetCollector().GetText().GetText(),
                          "Building paste refused: a building cannot be pasted into itself"),
              nullptr);
    EXPECT_EQ(CountCells(building), cellsBefore);
    EXPECT_EQ(states(), before);
    EXPECT_EQ(CFakePiece::s_Live, 1);
    building.SetCell({0, 0, 0}, nullptr, {0, 0, 0});
    delete piece;
}
} // namespace
