// The building generator: positions and growth, state codes, piece links,
// unit sizes and the body, with a small piece of the tests' own.
#include "modeling/CrystalBuilding.h"
#include "CrystalFakePiece.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalGridCell.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using CrystalTest::CFakePiece;

// An archive on a stream of the test's own, which it gives back.
class CLentArchive : public CClassicArchive
{
public:
    // The memory belongs to the caller: detaching before the archive goes lets Write and a later
    // Read open fresh archives on one CClassicBufferMemory.
    ~CLentArchive() override { DetachBuffer(); }
};

class CrystalBuilding : public ::testing::Test
{
protected:
    // Test bodies end, destroying their buildings, before TearDown runs, so a zero live count here
    // means each building destroyed every fake piece handed to it.
    void TearDown() override { EXPECT_EQ(CFakePiece::s_Live, 0); }

    // A piece anchored at the anchor covering the listed cells.
    static CFakePiece* Place(CCrystalBuilding& building, const SCrystalCellPos& anchor,
                             const std::vector<SCrystalCellPos>& covered, u32 value)
    {
        // The tests never delete the piece; it passes to the building through SetCell, and the
        // TearDown count checks that the building lets it go.
        auto* piece = new CFakePiece;
        piece->m_Value = value;
        building.SetCell(anchor, piece, {});
        // Each covered cell stores the step from itself back to the anchor: anchor (0,0,0) and
        // covered (2,0,0) give offset (-2,0,0), while the anchor itself holds the empty offset.
        for (const SCrystalCellPos& p : covered)
            building.SetCell(p, piece, {anchor.m_I - p.m_I, anchor.m_J - p.m_J, anchor.m_K - p.m_K});
        return piece;
    }

    // Fills an n×n×n cube whose lowest cell is (i0, j0, k0), with i varying fastest; n = 3 from 0
    // gives cells 0..2 on each axis.
    static void Box(CCrystalBuilding& building, s32 i0, s32 j0, s32 k0, s32 n, u32 state)
    {
        for (s32 k = k0; k < k0 + n; ++k)
            for (s32 j = j0; j < j0 + n; ++j)
                for (s32 i = i0; i < i0 + n; ++i)
                    building.CreateCell(i, j, k)->SetState(state);
    }
};

TEST_F(CrystalBuilding, StateCodesAndLookups)
{
    CCrystalBuilding building;
    // An empty building answers 0 for a cell it lacks rather than failing.
    EXPECT_EQ(building.GetCellState(0, 0, 0), 0u);
    EXPECT_EQ(building.FindCell(0, 0, 0), nullptr);
    building.CreateCell(3, -2, 5);
    // A freshly created cell reads 256, one past the 0..255 states, so it differs both from an
    // absent cell's 0 and from any state set later.
    EXPECT_EQ(building.GetCellState(3, -2, 5), 256u);
    building.FindCell(3, -2, 5)->SetState(77);
    EXPECT_EQ(building.GetCellState(3, -2, 5), 77u);
    EXPECT_EQ(building.GetCellState(4, -2, 5), 0u); // the extra layer is not reached
    CCrystalCellContent* pattern = nullptr;
    SCrystalCellPos offset;
    // GetCell reports presence through its result; pattern and offset are outputs only.
    EXPECT_FALSE(building.GetCell({0, 0, 0}, pattern, offset));
    // Offsets are stored whatever the pattern is; 511 comes back exactly, the largest positive
    // offset a read body accepts, since 512 is refused below.
    building.SetCell({3, -2, 5}, nullptr, {-3, 4, 511});
    // The result follows the cell's existence, not the pattern: a null pattern still returns true.
    ASSERT_TRUE(building.GetCell({3, -2, 5}, pattern, offset));
    EXPECT_EQ(offset, (SCrystalCellPos{-3, 4, 511}));
    EXPECT_EQ(pattern, nullptr);
}

TEST_F(CrystalBuilding, GrowthKeepsOldCells)
{
    CCrystalBuilding building;
    // Only x and z get size 2; y keeps its default.
    building.m_CellSize[0] = building.m_CellSize[2] = 2.0f;
    building.CreateCell(0, 0, 0)->SetState(1);
    building.CreateCell(1, 2, 0)->SetState(2);
    building.Generate();
    CCrystalGridCell* a = building.FindCell(0, 0, 0);
    CCrystalGridCell* b = building.FindCell(1, 2, 0);
    ASSERT_TRUE(a && b);
    // Generate clears the dirty bits it consumes.
    EXPECT_EQ(a->m_Dirty, 0u);

    // Asking for a slot outside the range grows the grid to reach it, from one k layer at 0 to the
    // range read back below.
    ASSERT_NE(building.GetCellSlot(-2, 0, 3), nullptr);
    s32 r[6];
    building.GetCellRange(r[0], r[1], r[2], r[3], r[4], r[5]);
    EXPECT_EQ(r[0], -2);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(r[2], 0);
    EXPECT_EQ(r[3], 2);
    EXPECT_EQ(r[4], 0);
    EXPECT_EQ(r[5], 3);
    // Growth keeps the cell objects themselves: the same pointers come back after the slot count
    // changed.
    EXPECT_EQ(building.FindCell(0, 0, 0), a);
    EXPECT_EQ(building.FindCell(1, 2, 0), b);
    // Growth marks the building for generation (flags 3) and sets dirty bit 4 on the old cells.
    EXPECT_EQ(building.m_GenFlags, 3u);
    EXPECT_NE(a->m_Dirty & 4, 0u);
    // Each axis has one slot more than its cell count: i -2..1 is 4 cells, j 0..2 is 3 and k 0..3
    // is 4, giving 5·4·5 = 100 slots.
    EXPECT_EQ(building.m_SlotCount, 5u * 4u * 5u);
    EXPECT_EQ(building.m_WorldOrigin[0], 4.0f);
    building.Generate();
    // A second Generate with nothing changed clears every flag.
    EXPECT_EQ(building.m_GenFlags, 0u);
}

// A cell so far from the grid that two axes span 2^32 - 1 cells: the slots
// of the grown grid would be 2^64, which must not wrap round to a small count.
TEST_F(CrystalBuilding, GrowthPastTheSlotCapIsRefused)
{
    // INT_MIN to INT_MAX - 1 spans 2^32 - 1 cells on one axis.
    constexpr s32 low = std::numeric_limits<s32>::min();
    constexpr s32 high = std::numeric_limits<s32>::max() - 1;
    CCrystalBuilding building;
    // One cell makes a 2·2·2 grid: the cell plus the extra slot on each axis.
    ASSERT_NE(building.CreateCell(low, low, 0), nullptr);
    EXPECT_EQ(building.GetCellSlot(high, high, 0), nullptr);
    // One axis alone is refused as well: 2^32 - 1 cells plus the extra slot make 2^32 slots, which
    // no u32 holds.
    EXPECT_EQ(building.GetCellSlot(high, 0, 0), nullptr);
    EXPECT_NE(building.FindCell(low, low, 0), nullptr) << "the grid as it was";
    // The refused growth leaves the 8 slots of the one-cell grid.
    EXPECT_EQ(building.m_SlotCount, 8u);
}

TEST_F(CrystalBuilding, RotateOffset)
{
    const SCrystalCellPos p{2, 3, 5};
    // Code 1 is a quarter turn about i: (i, j, k) becomes (i, -k, j), so (2,3,5) gives (2,-5,3).
    EXPECT_EQ(CCrystalBuilding::RotateOffset(p, 1, {}), (SCrystalCellPos{2, -5, 3}));
    // Code 0x10 turns about j: (i, j, k) becomes (k, j, -i).
    EXPECT_EQ(CCrystalBuilding::RotateOffset(p, 0x10, {}), (SCrystalCellPos{5, 3, -2}));
    // Code 4 turns about k: (i, j, k) becomes (-j, i, k).
    EXPECT_EQ(CCrystalBuilding::RotateOffset(p, 4, {}), (SCrystalCellPos{-3, 2, 5}));
    // Three turns and one more about the same axis give the offset back.
    for (u32 once : {1u, 0x10u, 4u})
    {
        // once * 3 gives 3, 0x30 and 12, three quarter turns about the same axis; one more turn
        // must restore p.
        const SCrystalCellPos thrice = CCrystalBuilding::RotateOffset(p, once * 3, {});
        EXPECT_NE(thrice, p);
        EXPECT_EQ(CCrystalBuilding::RotateOffset(thrice, once, {}), p) << once;
    }
    // j first, then i: (2,3,5) -> (5,3,-2) -> (5,2,3); plus the translation.
    EXPECT_EQ(CCrystalBuilding::RotateOffset(p, 0x11, {1, 1, 1}), (SCrystalCellPos{6, 3, 4}));
}

TEST_F(CrystalBuilding, FixPatternLinksOverACutBox)
{
    CCrystalBuilding building;
    // A 3×3×3 box of state-0 cells covering 0..2 on each axis.
    Box(building, 0, 0, 0, 3, 0);
    Place(building, {0, 0, 0}, {{1, 0, 0}, {2, 0, 0}}, 9);
    // The box holds the anchor, so every link into it is kept.
    building.FixPatternLinks({0, 0, 0}, {2, 2, 2});
    CCrystalCellContent* piece = nullptr;
    SCrystalCellPos offset;
    building.GetCell({0, 0, 0}, piece, offset);
    CCrystalCellContent* const anchorPiece = piece;
    building.GetCell({2, 0, 0}, piece, offset);
    EXPECT_EQ(piece, anchorPiece);

    // A box holding (1..2, 0, 0) but not the anchor: its cells let go.
    building.FindCell(1, 0, 0)->m_PatternOffset |= 0x80000000u;
    // The anchor at (0,0,0) lies outside this box, so the covered cells inside it drop both piece
    // and offset.
    building.FixPatternLinks({1, 0, 0}, {2, 2, 2});
    for (s32 i : {1, 2})
    {
        building.GetCell({i, 0, 0}, piece, offset);
        EXPECT_EQ(piece, nullptr);
        EXPECT_EQ(offset, (SCrystalCellPos{}));
    }
    // Only the offset part is cleared: the top bit set above survives the unlinking.
    EXPECT_EQ(building.FindCell(1, 0, 0)->m_PatternOffset, 0x80000000u);
    building.GetCell({0, 0, 0}, piece, offset);
    // Unlinking leaves the anchor's piece in place; the piece is not destroyed.
    EXPECT_EQ(piece, anchorPiece);
}

TEST_F(CrystalBuilding, UnitSizeClearCellsAndVisibility)
{
    CCrystalBuilding building;
    // A 2×2×2 box in which only (0,0,0) gets state 1, one filled corner.
    Box(building, 0, 0, 0, 2, 0);
    building.FindCell(0, 0, 0)->SetState(1);
    CFakePiece* hidden = Place(building, {0, 0, 0}, {{1, 0, 0}}, 1);
    hidden->m_Visible = false;
    Place(building, {0, 1, 0}, {}, 2);
    building.Generate();
    // State 1 builds a single triangle, so the cell holds exactly one face.
    ASSERT_EQ(building.FindCell(0, 0, 0)->m_Faces.GetCount(), 1u);
    // Visibility is written onto the built faces as 0 or 1.
    building.SetFacesVisible(false);
    EXPECT_EQ(building.FindCell(0, 0, 0)->m_Faces[0]->m_IsVisible, 0u);
    building.SetFacesVisible(true);
    EXPECT_EQ(building.FindCell(0, 0, 0)->m_Faces[0]->m_IsVisible, 1u);

    // Cleared so that the next call shows whether SetUnitSize raises flags.
    building.m_GenFlags = 0;
    // Sizes (0, 0) change nothing here: no piece is destroyed and no flag is raised.
    building.SetUnitSize(0, 0);
    EXPECT_EQ(CFakePiece::s_Live, 2);
    EXPECT_EQ(building.m_GenFlags, 0u);
    // A real change drops every piece and pattern link but keeps states, and marks cells with
    // dirty bit 16; cell sizes are powers of two of the units: 2^1 = 2 for x and z, 2^-1 = 0.5 for
    // y.
    building.SetUnitSize(1, -1);
    EXPECT_EQ(CFakePiece::s_Live, 0);
    EXPECT_EQ(building.m_CellSize[0], 2.0f);
    EXPECT_EQ(building.m_CellSize[1], 0.5f);
    EXPECT_EQ(building.m_CellSize[2], 2.0f);
    EXPECT_EQ(building.GetCellState(0, 0, 0), 1u);
    EXPECT_EQ(building.FindCell(1, 0, 0)->m_PatternOffset, 0u);
    EXPECT_NE(building.FindCell(0, 0, 0)->m_Dirty & 16, 0u);
    s32 w = 0, h = 0;
    // GetUnitSize returns the exponents as set, not the sizes.
    building.GetUnitSize(w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, -1);

    Place(building, {1, 1, 1}, {{0, 1, 1}}, 3);
    // ClearCells destroys pieces and resets each state to the fresh 256 but keeps the cells, since
    // an absent cell would read 0.
    building.ClearCells();
    EXPECT_EQ(CFakePiece::s_Live, 0);
    EXPECT_EQ(building.GetCellState(1, 1, 1), 256u);
}

// Writing uses the same Archive call as Read; the archive's open mode decides the direction.
void Write(CCrystalBuilding& building, CClassicBufferMemory& memory)
{
    CLentArchive archive;
    archive.OpenWrite(&memory);
    building.Archive(archive, &CFakePiece::Make);
}

// A CClassicBufferException thrown by Archive becomes false, and other exceptions pass through;
// the factory remakes pieces from the stream.
bool Read(CCrystalBuilding& building, CClassicBufferMemory& memory, CrystalCellContentFactory factory)
{
    CLentArchive archive;
    archive.OpenRead(&memory);
    try
    {
        building.Archive(archive, factory);
        return true;
    }
    catch (const CClassicBufferException&)
    {
        return false;
    }
}

TEST_F(CrystalBuilding, WrittenAndReadBack)
{
    CCrystalBuilding building;
    // Units (2, 1) give sizes 2^2 = 4 on x and z and 2^1 = 2 on y, which the copy is checked for.
    building.SetUnitSize(2, 1);
    // Covers i -1..1, j 4..6 and k 2..4, the ranges the comparison loop walks.
    Box(building, -1, 4, 2, 3, 0);
    building.FindCell(0, 5, 3)->SetState(200);
    building.FindCell(-1, 4, 2)->SetState(1);
    Place(building, {0, 5, 3}, {{1, 5, 3}, {1, 6, 3}}, 42);
    building.Generate();

    CClassicBufferMemory memory;
    Write(building, memory);
    CCrystalBuilding copy;
    ASSERT_TRUE(Read(copy, memory, &CFakePiece::Make));
    // A read grid is flagged for generation like a grown one.
    EXPECT_EQ(copy.m_GenFlags, 3u);
    s32 a[6], b[6];
    building.GetCellRange(a[0], a[1], a[2], a[3], a[4], a[5]);
    copy.GetCellRange(b[0], b[1], b[2], b[3], b[4], b[5]);
    for (u32 n = 0; n < 6; ++n)
        EXPECT_EQ(a[n], b[n]);
    EXPECT_EQ(copy.m_CellSize[0], 4.0f);
    EXPECT_EQ(copy.m_CellSize[1], 2.0f);
    for (s32 k = 2; k < 5; ++k)
        for (s32 j = 4; j < 7; ++j)
            for (s32 i = -1; i < 2; ++i)
            {
                EXPECT_EQ(copy.GetCellState(i, j, k), building.GetCellState(i, j, k));
                CCrystalCellContent *p = nullptr, *q = nullptr;
                SCrystalCellPos o, r;
                building.GetCell({i, j, k}, p, o);
                copy.GetCell({i, j, k}, q, r);
                EXPECT_EQ(o, r);
                // Pieces are compared only by presence, because the read makes new ones through
                // the factory.
                EXPECT_EQ(p == nullptr, q == nullptr);
            }
    CCrystalCellContent* piece = nullptr;
    SCrystalCellPos offset;
    copy.GetCell({1, 6, 3}, piece, offset);
    ASSERT_NE(piece, nullptr);
    // The value 42 travels through the fake piece's own write and Make.
    EXPECT_EQ(static_cast<CFakePiece*>(piece)->m_Value, 42u);
    CCrystalCellContent* anchorPiece = nullptr;
    copy.GetCell({0, 5, 3}, anchorPiece, offset);
    EXPECT_EQ(offset, (SCrystalCellPos{}));
    // The covered cell's offset leads to the anchor, which holds the same new piece.
    EXPECT_EQ(anchorPiece, piece);
    copy.Generate();
    // The regenerated copy builds as many faces as the original.
    EXPECT_EQ(copy.m_Faces.GetCount(), building.m_Faces.GetCount());
}

// Version 3 body by hand: one byte per state code.
TEST_F(CrystalBuilding, VersionThreeBodyHasByteStates)
{
    CClassicBufferMemory memory;
    {
        CLentArchive archive;
        archive.OpenWrite(&memory);
        // The head is the version followed by the grid's lowest cell position on i, j and k.
        const s32 head[4] = {3, 0, 0, 0};
        // One cell per axis gives 2·2·2 = 8 slots with the extra layer: this one slot in full and
        // seven empty ones.
        const u32 counts[3] = {1, 1, 1};
        const f32 origin[3] = {0, 0, 0};
        // The unit-size exponents.
        const s32 units[2] = {0, 0};
        archive.WriteInt32(head, 4);
        archive.WriteNat32(counts, 3);
        archive.WriteReal(origin, 3);
        archive.WriteInt32(units, 2);
        const u8 state = 9;
        archive.WriteNat8(&state);
        const s32 zero[3] = {0, 0, 0};
        // A zero offset marks an anchor, so a piece flag follows.
        archive.WriteInt32(zero, 3);
        const u32 piece = 1, value = 5;
        archive.WriteBool(&piece);
        // The fake piece's payload, read back by CFakePiece::Make.
        archive.WriteNat32(&value);
        const u8 none = 0;
        // A zero state code ends its slot with nothing written after it.
        for (u32 n = 1; n < 8; ++n)
            archive.WriteNat8(&none);
    }
    CCrystalBuilding building;
    ASSERT_TRUE(Read(building, memory, &CFakePiece::Make));
    EXPECT_EQ(building.GetCellState(0, 0, 0), 9u);
    CCrystalCellContent* piece = nullptr;
    SCrystalCellPos offset;
    ASSERT_TRUE(building.GetCell({0, 0, 0}, piece, offset));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(static_cast<CFakePiece*>(piece)->m_Value, 5u);

    // Without a factory the piece cannot be made: the read fails and the
    // building keeps what it held.
    memory.SetPosition(0);
    CCrystalBuilding other;
    other.CreateCell(7, 7, 7)->SetState(3);
    // A piece flag with no factory makes Archive throw, so Read returns false.
    EXPECT_FALSE(Read(other, memory, nullptr));
    EXPECT_EQ(other.GetCellState(7, 7, 7), 3u);
    // Only the piece held by building is alive: the failed read left none behind.
    EXPECT_EQ(CFakePiece::s_Live, 1);
}

// A body may hold cells on an axis of count 0 (only extra-layer slots there):
// growing such a grid keeps them.
TEST_F(CrystalBuilding, GrowingAReadGridWithAnEmptyAxis)
{
    CClassicBufferMemory memory;
    {
        CLentArchive archive;
        archive.OpenWrite(&memory);
        // Version 5, with the lowest cell at i = 10.
        const s32 head[4] = {5, 10, 0, 0};
        // An i count of 0 still gives (0+1)·(1+1)·(1+1) = 4 slots, all in the extra layer on i.
        const u32 counts[3] = {0, 1, 1};
        const f32 origin[3] = {0, 0, 0};
        const s32 units[2] = {0, 0};
        archive.WriteInt32(head, 4);
        archive.WriteNat32(counts, 3);
        archive.WriteReal(origin, 3);
        archive.WriteInt32(units, 2);
        // Version 5 codes are 16 bits; each slot is code 3, a zero offset and no piece.
        for (u32 n = 0; n < 4; ++n)
        {
            const u16 code = 3;
            const s32 zero[3] = {0, 0, 0};
            const u32 none = 0;
            archive.WriteNat16(&code);
            archive.WriteInt32(zero, 3);
            archive.WriteBool(&none);
        }
    }
    // Counts the non-null entries of the slot array, so extra-layer cells count too.
    auto countCells = [](const CCrystalBuilding& b)
    {
        u32 n = 0;
        for (const CCrystalGridCell* cell : b.m_Cells)
            n += cell != nullptr;
        return n;
    };
    // 14 grows above the old cells, 3 below them, and 10 lands on a slot that already holds a
    // cell.
    for (s32 i : {14, 10, 3})
    {
        CCrystalBuilding building;
        ASSERT_TRUE(Read(building, memory, nullptr));
        ASSERT_EQ(countCells(building), 4u);
        ASSERT_NE(building.CreateCell(i, 0, 0), nullptr);
        // At i = 10 CreateCell returns the read cell instead of adding one, so the count stays 4.
        EXPECT_EQ(countCells(building), i == 10 ? 4u : 5u) << i;
        // The old cells stay at i = 10: a regular cell once the range reaches
        // it, else the extra layer beyond i = 9.
        if (i >= 10)
            EXPECT_EQ(building.GetCellState(10, 0, 0), 3u) << i;
        else
            EXPECT_NE(building.GetSlotCell(7, 0, 0), nullptr);
        // Generation must cope with cells left in the extra layer.
        building.Generate();
    }
}

// A lone cell read beyond all three last layers, then a grid grown around it
// and a new cell beside it: every edge and face built has its points.
TEST_F(CrystalBuilding, LoneReadCellGrownAndGenerated)
{
    CClassicBufferMemory memory;
    {
        CLentArchive archive;
        archive.OpenWrite(&memory);
        // The lone cell's position on i, j and k.
        const s32 head[4] = {5, 1281, 131072, 196608};
        // Zero counts leave a single slot, the extra layer on all three axes.
        const u32 counts[3] = {0, 0, 0};
        const f32 origin[3] = {0, 0, 0};
        const s32 units[2] = {0, 0};
        archive.WriteInt32(head, 4);
        archive.WriteNat32(counts, 3);
        archive.WriteReal(origin, 3);
        archive.WriteInt32(units, 2);
        const u16 code = 246;
        // A non-zero offset is no anchor, so no piece flag follows; cell plus offset is i = 1280,
        // where the test later creates a cell.
        const s32 offset[3] = {-1, 0, 0};
        archive.WriteNat16(&code);
        archive.WriteInt32(offset, 3);
    }
    CCrystalBuilding building;
    ASSERT_TRUE(Read(building, memory, nullptr));
    building.Generate();
    // Creating that neighbour grows the grid around the read cell.
    ASSERT_NE(building.CreateCell(1280, 131072, 196608), nullptr);
    building.FindCell(1280, 131072, 196608)->SetState(67);
    building.Generate();
    // Both checks cover everything generated, including what the read cell contributed.
    for (const CCrystalEdge* edge : building.m_Edges)
        EXPECT_TRUE(edge->m_VertexA && edge->m_VertexB);
    for (const CCrystalFace* face : building.m_Faces)
        EXPECT_TRUE(face->HasAllCorners());
}

// Bodies whose counts, versions or offsets are out of bounds are refused
// without allocating for them; nothing is kept of a failed read.
TEST_F(CrystalBuilding, BadBodiesAreRefused)
{
    // Each case writes one head, one first slot and then empty slots; m_Origin fills all three
    // head positions and m_Offset is the first slot's i offset.
    struct SCase
    {
        s32 m_Version;
        u32 m_Counts[3];
        s32 m_Origin;
        s32 m_Offset;
        bool m_Truncate;
    };
    const SCase cases[] = {
        {5, {0xFFFFFFFFu, 0, 0}, 0, 0, false}, // X + 1 wraps to 0
        {5, {0xFFFFFFFEu, 2, 2}, 0, 0, false}, // past 32 bits
        {5, {1000, 1000, 1000}, 0, 0, false},  // more slots than bytes
        {5, {1, 1, 1}, 0x7FFFFFFF, 0, false},  // positions past 32 bits
        // (X + 1) (Y + 1) is 2^64: the slot count wraps round to 0 (a fuzz
        // finding: the read then walked cells it had none of).
        {5, {0xFFFFFFFFu, 0xFFFFFFFFu, 1}, std::numeric_limits<s32>::min(), 0, false},
        {6, {1, 1, 1}, 0, 0, false},    // unknown version
        {-1, {1, 1, 1}, 0, 0, false},   // unknown version
        {5, {1, 1, 1}, 0, 512, false},  // offset out of range
        {5, {1, 1, 1}, 0, -513, false}, // offset out of range
        {5, {1, 1, 1}, 0, 0, true},     // body cut short
    };
    for (const SCase& c : cases)
    {
        // The trace names only the first count, so cases with equal counts are told apart by their
        // order.
        SCOPED_TRACE(c.m_Counts[0]);
        CClassicBufferMemory memory;
        {
            CLentArchive archive;
            archive.OpenWrite(&memory);
            const s32 head[4] = {c.m_Version, c.m_Origin, c.m_Origin, c.m_Origin};
            const f32 origin[3] = {0, 0, 0};
            const s32 units[2] = {0, 0};
            archive.WriteInt32(head, 4);
            archive.WriteNat32(c.m_Counts, 3);
            archive.WriteReal(origin, 3);
            archive.WriteInt32(units, 2);
            const u16 code = 3;
            archive.WriteNat16(&code);
            const s32 offset[3] = {c.m_Offset, 0, 0};
            archive.WriteInt32(offset, 3);
            // Only a zero offset, an anchor, carries the piece flag and value.
            if (c.m_Offset == 0)
            {
                const u32 piece = 1, value = 5;
                archive.WriteBool(&piece);
                archive.WriteNat32(&value);
            }
            const u16 none = 0;
            // Truncation writes two of the seven empty codes, so the body ends partway through the
            // grid.
            for (u32 n = 1; n < (c.m_Truncate ? 3u : 8u); ++n)
                archive.WriteNat16(&none);
        }
        CCrystalBuilding building;
        // This cell must come through every refused read unchanged.
        building.CreateCell(0, 0, 0)->SetState(7);
        EXPECT_FALSE(Read(building, memory, &CFakePiece::Make));
        EXPECT_EQ(building.GetCellState(0, 0, 0), 7u);
        // Even the cases that wrote a piece must leave none alive.
        EXPECT_EQ(CFakePiece::s_Live, 0);
    }
}
} // namespace
