// The building's editing operations: cell states kept equal on the corners
// that neighbouring cells share, grid points filled or cleared, regions
// copied, and buildings pasted into others by quarter turns.
#include "foundation/base/Log.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalCellPlaceholder.h"
#include "modeling/CrystalGridCell.h"

#include <limits>

namespace
{
// How a cell's state reaches a neighbour: shifted so that each corner lands
// on the bit of the same grid point in the neighbour (a positive shift is a
// left shift), and the neighbour's corners that the two share.
struct SCrystalNeighbourShare
{
    // Neighbour offset along i, j and k; each is -1, 0 or +1, and SetCellState adds it to the
    // changed cell's position in 64-bit arithmetic.
    s8 m_Di, m_Dj, m_Dk;
    // Positive values shift left and negative ones shift right by the magnitude. A left shift can
    // carry bits past bit 7 or outside m_Mask; SetCornerBits then drops those bits.
    s8 m_Shift;
    // Example {0, 0, 1, -2, 0x33}: the changed cell's z = 1 corners (bits 2, 3, 6, 7) shift right
    // by 2 onto bits 0, 1, 4, 5 of the +k neighbour. Those are exactly 0x33, its z = 0 corners,
    // and only they change.
    u8 m_Mask;
};

// The 26 neighbours: di, then dj, then dk running -1, 0, +1.
constexpr SCrystalNeighbourShare NeighbourShares[26] = {
    {-1, -1, -1, 7, 0x80}, {-1, -1, 0, 5, 0xA0}, {-1, -1, 1, 3, 0x20},  {-1, 0, -1, 3, 0x88},
    {-1, 0, 0, 1, 0xAA},   {-1, 0, 1, -1, 0x22}, {-1, 1, -1, -1, 0x08}, {-1, 1, 0, -3, 0x0A},
    {-1, 1, 1, -5, 0x02},  {0, -1, -1, 6, 0xC0}, {0, -1, 0, 4, 0xF0},   {0, -1, 1, 2, 0x30},
    {0, 0, -1, 2, 0xCC},   {0, 0, 1, -2, 0x33},  {0, 1, -1, -2, 0x0C},  {0, 1, 0, -4, 0x0F},
    {0, 1, 1, -6, 0x03},   {1, -1, -1, 5, 0x40}, {1, -1, 0, 3, 0x50},   {1, -1, 1, 1, 0x10},
    {1, 0, -1, 1, 0x44},   {1, 0, 0, -1, 0x55},  {1, 0, 1, -3, 0x11},   {1, 1, -1, -3, 0x04},
    {1, 1, 0, -5, 0x05},   {1, 1, 1, -7, 0x01},
};

// The eight cells around a grid point (offsets from the point) and the
// corner bit the point has in each.
struct SCrystalPointCell
{
    s8 m_Di, m_Dj, m_Dk;
    // The corner index is x + 2z + 4y, where an axis offset of -1 puts the point at coordinate 1
    // and 0 puts it at 0. Example: cell {-1, 0, -1} has x = 1, y = 0, z = 1, giving bit 3.
    u8 m_Bit;
};
constexpr SCrystalPointCell PointCells[8] = {{-1, -1, -1, 7}, {-1, 0, -1, 3}, {0, -1, -1, 6}, {0, 0, -1, 2},
                                             {-1, -1, 0, 5},  {-1, 0, 0, 1},  {0, -1, 0, 4},  {0, 0, 0, 0}};

// New bit n takes old bit Turn[n] for one quarter turn about each axis.
constexpr u8 TurnAboutJ[8] = {1, 3, 0, 2, 5, 7, 4, 6};
constexpr u8 TurnAboutI[8] = {2, 3, 6, 7, 0, 1, 4, 5};
constexpr u8 TurnAboutK[8] = {4, 0, 6, 2, 5, 1, 7, 3};

// Each pass builds a byte whose bit n is the old bit turn[n], so a pass keeps only bits 0 to 7;
// times 0 returns state untouched.
u32 TurnBits(u32 state, const u8* turn, u32 times)
{
    for (u32 t = 0; t < times; ++t)
    {
        u32 turned = 0;
        for (u32 n = 0; n < 8; ++n)
            turned |= ((state >> turn[n]) & 1) << n;
        state = turned;
    }
    return state;
}

// Callers sum a 32-bit position and a small offset in 64 bits and skip any position this rejects
// instead of letting it wrap, e.g. i = 2147483647 plus 1.
bool FitsPosition(s64 i, s64 j, s64 k)
{
    constexpr s64 lo = std::numeric_limits<s32>::min(), hi = std::numeric_limits<s32>::max();
    return i >= lo && i <= hi && j >= lo && j <= hi && k >= lo && k <= hi;
}

// The state code of a cell: 0 none, 256 empty, else its state.
u16 CodeOf(const CCrystalGridCell* cell)
{
    if (!cell)
        return 0;
    // A state byte of 0 maps to 256, so an empty cell stays distinct from a missing one (0).
    return cell->GetState() == 0 ? 256 : u16(cell->GetState());
}
} // namespace

u16 CCrystalBuilding::RotateState(u16 code, u32 rotation)
{
    // 0 and 256 have no corners and 255 has all eight, so turning cannot change them; a TurnBits
    // pass would also reduce 256 to 0.
    if (code == 0 || code >= 255)
        return code;
    // Each axis takes its own two-bit count. Rotation 0x12 gives one turn about j (bits 4-5 = 1),
    // two about i (bits 0-1 = 2) and none about k, applied in the order j, i, k.
    u32 state = TurnBits(code, TurnAboutJ, (rotation >> 4) & 3);
    state = TurnBits(state, TurnAboutI, rotation & 3);
    state = TurnBits(state, TurnAboutK, (rotation >> 2) & 3);
    return u16(state);
}

void CCrystalBuilding::SetCellState(const SCrystalCellPos& pos, u8 state)
{
    CCrystalGridCell* cell = CreateCell(pos.m_I, pos.m_J, pos.m_K);
    // CreateCell is null when the grid cannot grow to the position. An unchanged state also
    // returns here, so nothing propagates and no piece is told.
    if (!cell || cell->GetState() == state)
        return;
    cell->SetState(state);
    // The piece covering this cell hears of the change before any neighbour is touched.
    UpdatePatternAt(pos);
    // Neighbours receive only shared corners through SetCornerBits, which never calls
    // SetCellState, so this does not recurse. Example: state 0x01 sends 0x01 << 7 = 0x80 into mask
    // 0x80 of the (-1, -1, -1) neighbour, its corner at the same grid point.
    for (const SCrystalNeighbourShare& n : NeighbourShares)
    {
        const s64 i = s64(pos.m_I) + n.m_Di, j = s64(pos.m_J) + n.m_Dj, k = s64(pos.m_K) + n.m_Dk;
        if (!FitsPosition(i, j, k))
            continue;
        // A left shift keeps every bit: a value with bits beyond the byte
        // leaves a missing neighbour missing.
        const u32 value = n.m_Shift >= 0 ? u32(state) << n.m_Shift : u32(state) >> -n.m_Shift;
        SetCornerBits(s32(i), s32(j), s32(k), value, n.m_Mask);
    }
}

void CCrystalBuilding::SetCornerBits(s32 i, s32 j, s32 k, u32 bits, u32 mask)
{
    // Only the low byte of the mask counts, so filled never exceeds 0xFF.
    mask &= 0xFF;
    const u32 filled = bits & mask;
    // A missing cell is made empty only when bits is 0, e.g. state 0x01 shifted right by 1 for the
    // +i neighbour. State 0x02 shifted left by 1 for the -i neighbour gives 0x04, outside mask
    // 0xAA, and leaves that cell missing.
    if (filled == 0 && !FindCell(i, j, k))
    {
        if (bits == 0)
            CreateCell(i, j, k);
        return;
    }
    CCrystalGridCell* cell = CreateCell(i, j, k);
    if (!cell)
        return;
    const u32 state = cell->GetState();
    // Already matching: nothing is written and the piece is not told.
    if ((state & mask) == filled)
        return;
    // Corners outside the mask keep their bits.
    cell->SetState(filled | (state & ~mask & 0xFF));
    UpdatePatternAt({i, j, k});
}

u32 CCrystalBuilding::UpdatePatternAt(const SCrystalCellPos& pos)
{
    // The cell's offset leads from the cell to its piece's anchor. A missing cell, an anchor
    // beyond 32-bit positions or an anchor without a real piece gives 0.
    CCrystalGridCell* cell = FindCell(pos.m_I, pos.m_J, pos.m_K);
    if (!cell)
        return 0;
    const SCrystalCellPos offset = {cell->GetOffsetI(), cell->GetOffsetJ(), cell->GetOffsetK()};
    const s64 ai = s64(pos.m_I) + offset.m_I, aj = s64(pos.m_J) + offset.m_J, ak = s64(pos.m_K) + offset.m_K;
    if (!FitsPosition(ai, aj, ak))
        return 0;
    const SCrystalCellPos anchorPos = {s32(ai), s32(aj), s32(ak)};
    CCrystalGridCell* anchor = FindCell(anchorPos.m_I, anchorPos.m_J, anchorPos.m_K);
    // A pasted cell's placeholder stands for a piece not linked yet: there
    // is nobody to tell.
    if (!anchor || !anchor->m_Pattern || CCrystalCellPlaceholder::Is(anchor->m_Pattern))
        return 0;
    // offsetBack is the negated offset, leading from the anchor back to the changed cell. The
    // answer may delete the piece, so nothing reads it afterwards.
    return anchor->m_Pattern->RemoveFromGrid(*this, cell, anchor, anchorPos,
                                             {-offset.m_I, -offset.m_J, -offset.m_K});
}

void CCrystalBuilding::SetCornerAt(bool fill, const SCrystalCellPos& point)
{
    // Each of the eight cells takes the point's bit through SetCellState. Its neighbour sharing
    // also writes the bit into the other cells around the point, so later iterations can find the
    // state already equal and return early.
    for (const SCrystalPointCell& around : PointCells)
    {
        const s64 i = s64(point.m_I) + around.m_Di, j = s64(point.m_J) + around.m_Dj,
                  k = s64(point.m_K) + around.m_Dk;
        if (!FitsPosition(i, j, k))
            continue;
        const SCrystalCellPos pos = {s32(i), s32(j), s32(k)};
        const u32 bit = 1u << around.m_Bit;
        if (const CCrystalGridCell* cell = FindCell(pos.m_I, pos.m_J, pos.m_K))
            SetCellState(pos, u8(fill ? cell->GetState() | bit : cell->GetState() & ~bit));
        else if (fill)
            SetCellState(pos, u8(bit));
    }
}

void CCrystalBuilding::SetCornersInBox(bool fill, const SCrystalCellPos& min, const SCrystalCellPos& max)
{
    // The 64-bit counters let the inclusive bounds reach the 32-bit maximum without wrapping. A
    // min above max on any axis visits nothing.
    for (s64 k = min.m_K; k <= max.m_K; ++k)
        for (s64 j = min.m_J; j <= max.m_J; ++j)
            for (s64 i = min.m_I; i <= max.m_I; ++i)
                SetCornerAt(fill, {s32(i), s32(j), s32(k)});
}

void CCrystalBuilding::CopyCornerBits(const SCrystalCellPos& pos, const SCrystalCellPos& direction)
{
    const s32 d[3] = {direction.m_I, direction.m_J, direction.m_K};
    for (s32 c : d)
        if (c < -1 || c > 1)
            return;
    const s64 oi = s64(pos.m_I) + d[0], oj = s64(pos.m_J) + d[1], ok = s64(pos.m_K) + d[2];
    if (!FitsPosition(oi, oj, ok))
        return;
    const CCrystalGridCell* cell = FindCell(pos.m_I, pos.m_J, pos.m_K);
    const CCrystalGridCell* other = FindCell(s32(oi), s32(oj), s32(ok));
    if (!cell && !other)
        return;
    // A missing cell starts from 0 and a missing other cell supplies 0 bits, so copying from
    // nothing clears the facing corners.
    u32 state = cell ? cell->GetState() : 0;
    const u32 otherState = other ? other->GetState() : 0;
    for (u32 corner = 0; corner < 8; ++corner)
    {
        // Corner (x, y, z) is bit x + 2z + 4y; x runs along i, y along j, z
        // along k.
        const s32 x = s32(corner & 1), z = s32((corner >> 1) & 1), y = s32((corner >> 2) & 1);
        // A corner faces the direction when its coordinate is 1 for a positive component and 0 for
        // a negative one; a zero component lets both values through. Direction (1, 0, 0) selects
        // bits 1, 3, 5, 7.
        const bool facing = (d[0] == 0 || x == (d[0] > 0 ? 1 : 0)) &&
                            (d[1] == 0 || y == (d[1] > 0 ? 1 : 0)) && (d[2] == 0 || z == (d[2] > 0 ? 1 : 0));
        if (!facing)
            continue;
        // For a facing corner, each coordinate minus its component is 0 or 1, which indexes the
        // same grid point in the other cell. With direction (1, 0, 0), corner 1 reads bit 0 there.
        const u32 there = u32(x - d[0]) + 2 * u32(z - d[2]) + 4 * u32(y - d[1]);
        const u32 bit = (otherState >> there) & 1;
        state = (state & ~(1u << corner)) | (bit << corner);
    }
    // Mask 0xFF writes the whole byte and no neighbour is updated. A missing cell whose result is
    // 0 is made empty.
    SetCornerBits(pos.m_I, pos.m_J, pos.m_K, state, 0xFF);
}

std::unique_ptr<CCrystalBuilding> CCrystalBuilding::CopyRegion(const SCrystalCellPos& min,
                                                               const SCrystalCellPos& max) const
{
    auto copy = std::make_unique<CCrystalBuilding>();
    copy->m_UnitExpW = m_UnitExpW;
    copy->m_UnitExpH = m_UnitExpH;
    for (u32 n = 0; n < 3; ++n)
        copy->m_CellSize[n] = m_CellSize[n];
    for (s64 k = min.m_K; k <= max.m_K; ++k)
        for (s64 j = min.m_J; j <= max.m_J; ++j)
            for (s64 i = min.m_I; i <= max.m_I; ++i)
            {
                // Targets start at (0, 0, 0); a position whose distance from min passes 32 bits is
                // skipped.
                const s64 ti = i - min.m_I, tj = j - min.m_J, tk = k - min.m_K;
                if (!FitsPosition(ti, tj, tk))
                    continue;
                // The piece copy is placed at the source cell's position: i, -k and -j times the
                // cell size.
                const GmVec3 placement = {f32(i) * m_CellSize[0], -f32(k) * m_CellSize[1],
                                          -f32(j) * m_CellSize[2]};
                // With rotation 0 and no propagation, each state is written as it stands and a
                // missing source cell becomes an empty one.
                copy->PasteCell(FindCell(s32(i), s32(j), s32(k)), {s32(ti), s32(tj), s32(tk)}, 0, false,
                                placement);
            }
    // Borders are closed before the links are fixed. Link fixing runs only when the box's span
    // fits 32 bits.
    copy->CloseBorders();
    const s64 span[3] = {s64(max.m_I) - min.m_I, s64(max.m_J) - min.m_J, s64(max.m_K) - min.m_K};
    if (FitsPosition(span[0], span[1], span[2]))
        copy->FixPatternLinks({0, 0, 0}, {s32(span[0]), s32(span[1]), s32(span[2])});
    return copy;
}

void CCrystalBuilding::CloseBorders()
{
    // Index X, Y or Z on an axis is the extra layer just past the last regular cell.
    const s64 X = m_CellCount[0], Y = m_CellCount[1], Z = m_CellCount[2];
    // Positions from the grid's first cell, extra layers included.
    auto stateAt = [&](s64 a, s64 b, s64 c) -> u32
    {
        // Anything outside 0..count on an axis reads as state 0.
        if (a < 0 || b < 0 || c < 0 || a > X || b > Y || c > Z)
            return 0;
        const CCrystalGridCell* cell = GetSlotCell(u32(a), u32(b), u32(c));
        return cell ? cell->GetState() : 0;
    };
    auto put = [&](s64 a, s64 b, s64 c, u32 value)
    {
        CCrystalGridCell* cell = GetSlotCell(u32(a), u32(b), u32(c));
        // A zero value never creates a cell. EnsureSlotCell may still return null, and the slot
        // then stays empty.
        if (!cell && value == 0)
            return;
        if (!cell)
            cell = EnsureSlotCell(u32(a), u32(b), u32(c));
        if (cell && cell->GetState() != value)
        {
            cell->SetState(value);
            m_GenFlags |= GenCellsChanged;
        }
    };
    // Each extra cell's whole state is replaced by the corners it shares with the regular cell
    // before it. State 0x82 at (X - 1, j, k) has bits 1 and 7 at x = 1, and (0x82 >> 1) & 0x55 =
    // 0x41 puts them on bits 0 and 6.
    for (s64 k = 0; k <= Z; ++k)
    {
        for (s64 j = 0; j <= Y; ++j)
            put(X, j, k, (stateAt(X - 1, j, k) >> 1) & 0x55);
        for (s64 i = 0; i <= X; ++i)
            put(i, Y, k, stateAt(i, Y - 1, k) >> 4);
    }
    for (s64 i = 0; i <= X; ++i)
        for (s64 j = 0; j <= Y; ++j)
            put(i, j, Z, (stateAt(i, j, Z - 1) >> 2) & 0x33);
    // Edge cells of the extra layers are written again after the faces, so they keep only the
    // corners shared with the diagonal regular cell: here bits 5 and 7 become bits 0 and 2.
    for (s64 k = 0; k <= Z; ++k)
        put(X, Y, k, (stateAt(X - 1, Y - 1, k) >> 5) & 0x05);
    for (s64 j = 0; j <= Y; ++j)
        put(X, j, Z, (stateAt(X - 1, j, Z - 1) >> 3) & 0x11);
    for (s64 i = 0; i <= X; ++i)
        put(i, Y, Z, stateAt(i, Y - 1, Z - 1) >> 6);
    // The far corner cell keeps only bit 7 of the last regular cell, moved to bit 0.
    put(X, Y, Z, stateAt(X - 1, Y - 1, Z - 1) >> 7);
}

void CCrystalBuilding::PasteCell(const CCrystalGridCell* source, const SCrystalCellPos& target, u32 rotation,
                                 bool propagate, const GmVec3& placement)
{
    // A missing source counts as empty: code 256 turns unchanged and masks to state 0.
    const u8 state = u8(RotateState(source ? CodeOf(source) : 256, rotation) & 0xFF);
    if (propagate)
    {
        // If the grid cannot grow, the FindCell below returns null and the paste stops there.
        SetCellState(target, state);
        if (!source)
        {
            m_GenFlags |= GenCellsChanged;
            return;
        }
    }
    else
    {
        CCrystalGridCell* cell = CreateCell(target.m_I, target.m_J, target.m_K);
        if (!cell)
            return;
        cell->SetState(state);
        m_GenFlags |= GenCellsChanged;
    }
    // The piece the target held is told of the overwrite and may be removed before the new one is
    // assigned.
    UpdatePatternAt(target);
    CCrystalGridCell* cell = FindCell(target.m_I, target.m_J, target.m_K);
    if (!cell)
        return;
    if (source)
    {
        for (u32 n = 0; n < 3; ++n)
        {
            cell->m_Extra[n] = source->m_Extra[n];
            cell->m_PointFractions[n] = source->m_PointFractions[n];
        }
        cell->m_PatternOffset = source->m_PatternOffset;
    }
    // The covered cell's offset is turned by the same code with zero translation, so it reaches
    // the anchor's turned position.
    if (cell->HasOffset())
    {
        const SCrystalCellPos turned =
            RotateOffset({cell->GetOffsetI(), cell->GetOffsetJ(), cell->GetOffsetK()}, rotation, {0, 0, 0});
        cell->SetOffset(turned.m_I, turned.m_J, turned.m_K);
        // The anchor may not be pasted yet: FixPatternLinks gives the cell
        // its piece.
        cell->m_Pattern = CCrystalCellPlaceholder::Get();
    }
    else
    {
        // An anchor gets a turned clone of the source piece at the given world position. A
        // placeholder or a missing piece leaves the cell without one.
        const CCrystalCellContent* piece = source ? source->m_Pattern : nullptr;
        const GmVec3 cellSize = {m_CellSize[0], m_CellSize[1], m_CellSize[2]};
        cell->m_Pattern = piece && !CCrystalCellPlaceholder::Is(piece)
                              ? piece->CloneRotated(rotation, placement, cellSize)
                              : nullptr;
    }
    cell->m_Dirty |= CCrystalGridCell::DirtyPoints;
}

bool CCrystalBuilding::CanPasteAt(const CCrystalBuilding& source, const SCrystalCellPos& offset,
                                  u32 rotation) const
{
    // Paste refuses a building into itself: it does not fit anywhere.
    if (&source == this)
        return false;
    s32 iMin, iMax, jMin, jMax, kMin, kMax;
    source.GetCellRange(iMin, iMax, jMin, jMax, kMin, kMax);
    for (s64 k = kMin; k <= kMax; ++k)
        for (s64 j = jMin; j <= jMax; ++j)
            for (s64 i = iMin; i <= iMax; ++i)
            {
                // Source positions are turned and then moved by offset, the same mapping Paste
                // uses.
                const SCrystalCellPos q = RotateOffset({s32(i), s32(j), s32(k)}, rotation, offset);
                // An empty cell's code 256 does not fit the byte: it counts
                // as 0, like a missing cell.
                const u32 state =
                    RotateState(CodeOf(source.FindCell(s32(i), s32(j), s32(k))), rotation) & 0xFF;
                // The target must give the same code: 1 to 255 must match exactly, and a source
                // cell counted as 0 needs GetCellState to return 0.
                if (state != GetCellState(q.m_I, q.m_J, q.m_K))
                    return false;
                CCrystalCellContent* piece = nullptr;
                SCrystalCellPos pieceOffset;
                // A non-empty target cell that already holds a piece blocks the paste.
                if (state != 0 && GetCell(q, piece, pieceOffset) && piece)
                    return false;
            }
    return true;
}

void CCrystalBuilding::Paste(const CCrystalBuilding& source, const SCrystalCellPos& offset, u32 rotation)
{
    // The cells pasted would be written into the grid being read (a grown
    // grid moves the cells still to be read): refused.
    if (&source == this)
    {
        LogLine.Clear();
        LogLine.Append("Building paste refused: a building cannot be pasted into itself\r\n");
        LogFlush();
        return;
    }
    s32 iMin, iMax, jMin, jMax, kMin, kMax;
    source.GetCellRange(iMin, iMax, jMin, jMax, kMin, kMax);
    for (s64 k = kMin; k <= kMax; ++k)
        for (s64 j = jMin; j <= jMax; ++j)
            for (s64 i = iMin; i <= iMax; ++i)
            {
                const SCrystalCellPos q = RotateOffset({s32(i), s32(j), s32(k)}, rotation, offset);
                // The piece copy is placed at the target's position: -i, k and j times the cell
                // size.
                const GmVec3 placement = {-f32(q.m_I) * m_CellSize[0], f32(q.m_K) * m_CellSize[1],
                                          f32(q.m_J) * m_CellSize[2]};
                // Each cell goes through SetCellState, so its neighbours take the shared corners
                // as it lands.
                PasteCell(source.FindCell(s32(i), s32(j), s32(k)), q, rotation, true, placement);
            }
    // The range is read again because pasting may have grown the grid. Links are then fixed over
    // all of it, replacing placeholders, before the borders are closed.
    GetCellRange(iMin, iMax, jMin, jMax, kMin, kMax);
    FixPatternLinks({iMin, jMin, kMin}, {iMax, jMax, kMax});
    CloseBorders();
}
