// The building generator: absolute cell positions, growth of the grid, the
// pieces' links and the body.
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalCellPlaceholder.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalGridCell.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace
{
// Read aborts malformed bodies through this exception and frees its partial cells before letting
// it pass on.
[[noreturn]] void Fail(const char* text)
{
    throw CClassicBufferException(0, CFastString(text));
}

// Keeps origin plus count within s32, so the last cell's position and GetCellRange's end cannot
// wrap.
bool FitsS32(s64 v)
{
    return v >= std::numeric_limits<s32>::min() && v <= std::numeric_limits<s32>::max();
}

// The slots of a grid of these cell counts (one more than the count on each
// axis); past the cap, the cap + 1, the product never wrapping round.
u64 SlotCountOf(u64 a, u64 b, u64 c)
{
    constexpr u64 cap = CCrystalBuilding::MaxSlotCount;
    u64 slots = 1;
    for (const u64 count : {a, b, c})
    {
        if (count >= cap)
            return cap + 1;
        // Each axis has one more slot than cells, so counts 2, 3 and 4 give 3·4·5 = 60 slots. A
        // count at the cap returns early, so count + 1 never wraps.
        slots *= count + 1;
        if (slots > cap)
            return cap + 1;
    }
    return slots;
}

// The cell is the anchor of a piece it owns (the shared placeholder is
// nobody's).
bool OwnsPiece(const CCrystalGridCell* cell)
{
    // Cells with an offset share their anchor's pointer, so only the anchor may delete the piece.
    return cell->m_Pattern && !cell->HasOffset() && !CCrystalCellPlaceholder::Is(cell->m_Pattern);
}
} // namespace

CCrystalBuilding::CCrystalBuilding() = default;

CCrystalBuilding::~CCrystalBuilding()
{
    // Only owned pieces are deleted, and every pointer, shared ones included, is cleared.
    for (CCrystalGridCell* cell : m_Cells)
    {
        if (cell && OwnsPiece(cell))
            delete cell->m_Pattern;
        if (cell)
            cell->m_Pattern = nullptr;
    }
}

void CCrystalBuilding::ApplyUnitSize()
{
    // Cell sizes are powers of two: width exponent 3 gives 8 on axes 0 and 2, and height exponent
    // −1 gives 0.5 on axis 1.
    m_CellSize[0] = m_CellSize[2] = std::ldexp(1.0f, m_UnitExpW);
    m_CellSize[1] = std::ldexp(1.0f, m_UnitExpH);
}

void CCrystalBuilding::SetUnitSize(s32 w, s32 h)
{
    // With the same exponents, pieces and offsets stay as they are.
    if (w == m_UnitExpW && h == m_UnitExpH)
        return;
    m_UnitExpW = w;
    m_UnitExpH = h;
    ApplyUnitSize();
    m_GenFlags |= GenCellsChanged;
    // Changed sizes drop every piece: each cell loses its piece and offset and has its points
    // marked dirty.
    for (u32 c = 0; c < m_CellCount[2]; ++c)
        for (u32 b = 0; b < m_CellCount[1]; ++b)
            for (u32 a = 0; a < m_CellCount[0]; ++a)
            {
                CCrystalGridCell* cell = GetSlotCell(a, b, c);
                if (!cell)
                    continue;
                // OwnsPiece reads the offset, so it must run before the offset and pointer are
                // cleared.
                if (OwnsPiece(cell))
                    delete cell->m_Pattern;
                cell->m_Pattern = nullptr;
                cell->SetOffset(0, 0, 0);
                cell->m_Dirty |= CCrystalGridCell::DirtyPoints;
            }
}

void CCrystalBuilding::GetCellRange(s32& iMin, s32& iMax, s32& jMin, s32& jMax, s32& kMin, s32& kMax) const
{
    iMin = m_OriginCell[0];
    jMin = m_OriginCell[1];
    kMin = m_OriginCell[2];
    // Computed in s64: origin −2 and count 5 give −2..2, and a count of 0 gives an end one below
    // the start.
    iMax = s32(s64(iMin) + m_CellCount[0] - 1);
    jMax = s32(s64(jMin) + m_CellCount[1] - 1);
    kMax = s32(s64(kMin) + m_CellCount[2] - 1);
}

CCrystalGridCell* CCrystalBuilding::FindCell(s32 i, s32 j, s32 k) const
{
    // The s64 differences keep positions far from the origin from wrapping; anything outside the
    // counts gives null.
    const s64 a = s64(i) - m_OriginCell[0], b = s64(j) - m_OriginCell[1], c = s64(k) - m_OriginCell[2];
    if (a < 0 || b < 0 || c < 0 || a >= m_CellCount[0] || b >= m_CellCount[1] || c >= m_CellCount[2])
        return nullptr;
    return GetSlotCell(u32(a), u32(b), u32(c));
}

CCrystalGridCell** CCrystalBuilding::GetCellSlot(s32 i, s32 j, s32 k)
{
    const s32 pos[3] = {i, j, k};
    // A grid without any cell starts at the position; otherwise the old
    // cells, those of the extra layers included, keep their positions (a
    // body read from a file may hold cells on an axis of count 0).
    bool empty = m_CellCount[0] == 0 || m_CellCount[1] == 0 || m_CellCount[2] == 0;
    for (u32 slot = 0; empty && slot < m_Cells.GetCount(); ++slot)
        empty = m_Cells[slot] == nullptr;
    s64 newMin[3], newCount[3];
    bool grows = false;
    for (u32 n = 0; n < 3; ++n)
    {
        // In an empty grid, an axis without cells starts at the position with one cell.
        if (empty && m_CellCount[n] == 0)
        {
            newMin[n] = pos[n];
            newCount[n] = 1;
            grows = true;
            continue;
        }
        const s64 lo = m_OriginCell[n], hi = lo + s64(m_CellCount[n]) - 1;
        newMin[n] = std::min<s64>(lo, pos[n]);
        // Otherwise the range widens to include the position: origin 0, count 3 (0..2) and
        // position −2 give origin −2 and count 2 − (−2) + 1 = 5.
        newCount[n] = std::max<s64>(hi, pos[n]) - newMin[n] + 1;
        grows = grows || newMin[n] != lo || newCount[n] != m_CellCount[n];
    }
    if (grows)
    {
        const u64 slots = SlotCountOf(u64(newCount[0]), u64(newCount[1]), u64(newCount[2]));
        // Too many slots, or an end past s32, refuses the cell and returns null with the grid
        // unchanged.
        if (slots > MaxSlotCount || !FitsS32(newMin[0] + newCount[0]) || !FitsS32(newMin[1] + newCount[1]) ||
            !FitsS32(newMin[2] + newCount[2]))
            return nullptr;
        // The old strides and origin are saved before the members change, so old slot indices can
        // still be decoded.
        const u32 oldRow = m_CellCount[0] + 1, oldLayer = m_LayerSize;
        const s32 oldOrigin[3] = {m_OriginCell[0], m_OriginCell[1], m_OriginCell[2]};
        CExactArray<CCrystalGridCell*> old;
        old.SetCount(m_Cells.GetCount());
        for (u32 n = 0; n < m_Cells.GetCount(); ++n)
            old[n] = m_Cells[n];
        for (u32 n = 0; n < 3; ++n)
        {
            m_OriginCell[n] = s32(newMin[n]);
            m_CellCount[n] = u32(newCount[n]);
        }
        // Slots run i fastest, then j, then k, with strides count[0] + 1 and m_LayerSize.
        m_LayerSize = (m_CellCount[0] + 1) * (m_CellCount[1] + 1);
        m_SlotCount = u32(slots);
        // The world origin takes x from −i, y from k and z from j, each times its cell size, so
        // origin (2, 0, 3) with sizes 1, 0.5, 1 gives (−2, 1.5, 0).
        m_WorldOrigin[0] = -f32(m_OriginCell[0]) * m_CellSize[0];
        m_WorldOrigin[1] = f32(m_OriginCell[2]) * m_CellSize[1];
        m_WorldOrigin[2] = f32(m_OriginCell[1]) * m_CellSize[2];
        m_Cells.Clear();
        m_Cells.SetCount(m_SlotCount);
        for (CCrystalGridCell*& cell : m_Cells)
            cell = nullptr;
        for (u32 slot = 0; slot < old.GetCount(); ++slot)
        {
            CCrystalGridCell* cell = old[slot];
            if (!cell)
                continue;
            // An old slot decodes with the old strides and shifts into the new grid: row 4, layer
            // 20 and slot 27 give (3, 1, 1) from the old origin.
            const s64 pi = s64(oldOrigin[0]) + slot % oldRow - m_OriginCell[0];
            const s64 pj = s64(oldOrigin[1]) + (slot % oldLayer) / oldRow - m_OriginCell[1];
            const s64 pk = s64(oldOrigin[2]) + slot / oldLayer - m_OriginCell[2];
            // Moved cells lose their side masks and are marked to have their sides rebuilt,
            // forced.
            cell->SetSideMask(0);
            cell->m_Dirty |= CCrystalGridCell::DirtySides | CCrystalGridCell::DirtyForced;
            m_Cells[GetSlotIndex(u32(pi), u32(pj), u32(pk))] = cell;
        }
        m_GenFlags |= GenResized;
    }
    // The grid is marked as changed even without growth, since the caller gets a writable slot.
    m_GenFlags |= GenCellsChanged;
    return &m_Cells[GetSlotIndex(u32(s64(i) - m_OriginCell[0]), u32(s64(j) - m_OriginCell[1]),
                                 u32(s64(k) - m_OriginCell[2]))];
}

CCrystalGridCell* CCrystalBuilding::CreateCell(s32 i, s32 j, s32 k)
{
    CCrystalGridCell** slot = GetCellSlot(i, j, k);
    if (!slot)
        return nullptr;
    // An existing cell is reused; a refused position gives null.
    if (!*slot)
        *slot = new CCrystalGridCell;
    return *slot;
}

u16 CCrystalBuilding::GetCellState(s32 i, s32 j, s32 k) const
{
    const CCrystalGridCell* cell = FindCell(i, j, k);
    if (!cell)
        return 0;
    // State 0 is reported as 256 so that 0 can mean no cell; Write uses the same code.
    return cell->GetState() == 0 ? 256 : u16(cell->GetState());
}

bool CCrystalBuilding::GetCell(const SCrystalCellPos& pos, CCrystalCellContent*& pattern,
                               SCrystalCellPos& offset) const
{
    const CCrystalGridCell* cell = FindCell(pos.m_I, pos.m_J, pos.m_K);
    if (!cell)
        return false;
    // A non-anchor cell reports its anchor's shared piece along with its offset to that anchor.
    pattern = cell->m_Pattern;
    offset = {cell->GetOffsetI(), cell->GetOffsetJ(), cell->GetOffsetK()};
    return true;
}

void CCrystalBuilding::SetCell(const SCrystalCellPos& pos, CCrystalCellContent* pattern,
                               const SCrystalCellPos& offset)
{
    CCrystalGridCell* cell = FindCell(pos.m_I, pos.m_J, pos.m_K);
    if (!cell)
        return;
    // Only existing cells are set. A pattern stored with zero offset that is not the placeholder
    // counts as owned, and ClearCells, SetUnitSize, Read or the destructor later deletes it.
    cell->m_Pattern = pattern;
    cell->SetOffset(offset.m_I, offset.m_J, offset.m_K);
}

void CCrystalBuilding::ClearCells()
{
    for (u32 c = 0; c < m_CellCount[2]; ++c)
        for (u32 b = 0; b < m_CellCount[1]; ++b)
            for (u32 a = 0; a < m_CellCount[0]; ++a)
                if (CCrystalGridCell* cell = GetSlotCell(a, b, c))
                {
                    if (OwnsPiece(cell))
                        delete cell->m_Pattern;
                    cell->m_Pattern = nullptr;
                    cell->SetOffset(0, 0, 0);
                }
}

void CCrystalBuilding::SetFacesVisible(bool force)
{
    for (u32 c = 0; c < m_CellCount[2]; ++c)
        for (u32 b = 0; b < m_CellCount[1]; ++b)
            for (u32 a = 0; a < m_CellCount[0]; ++a)
                if (CCrystalGridCell* cell = GetSlotCell(a, b, c))
                {
                    // Forcing shows all faces; otherwise a cell without a piece shows its faces
                    // and a cell with one follows the piece.
                    const bool visible = force || !cell->m_Pattern || cell->m_Pattern->IsVisible();
                    for (CCrystalFace* face : cell->m_Faces)
                        face->m_IsVisible = visible ? 1 : 0;
                }
}

void CCrystalBuilding::FixPatternLinks(const SCrystalCellPos& min, const SCrystalCellPos& max)
{
    // The s64 counters let a range ending at the s32 maximum stop instead of wrapping.
    for (s64 k = min.m_K; k <= max.m_K; ++k)
        for (s64 j = min.m_J; j <= max.m_J; ++j)
            for (s64 i = min.m_I; i <= max.m_I; ++i)
            {
                CCrystalGridCell* cell = FindCell(s32(i), s32(j), s32(k));
                if (!cell || !cell->HasOffset())
                    continue;
                // The anchor lies at the cell's position plus its offset.
                const s64 ai = i + cell->GetOffsetI(), aj = j + cell->GetOffsetJ(),
                          ak = k + cell->GetOffsetK();
                const bool inside = ai >= min.m_I && ai <= max.m_I && aj >= min.m_J && aj <= max.m_J &&
                                    ak >= min.m_K && ak <= max.m_K;
                // An anchor outside the range, even an existing one, unlinks the cell.
                const CCrystalGridCell* anchor = inside ? FindCell(s32(ai), s32(aj), s32(ak)) : nullptr;
                // A placeholder is no piece: a cell never keeps it past here.
                if (!anchor || !anchor->m_Pattern || CCrystalCellPlaceholder::Is(anchor->m_Pattern))
                {
                    cell->SetOffset(0, 0, 0);
                    cell->m_Pattern = nullptr;
                }
                else
                    cell->m_Pattern = anchor->m_Pattern;
            }
}

SCrystalCellPos CCrystalBuilding::RotateOffset(const SCrystalCellPos& offset, u32 rotation,
                                               const SCrystalCellPos& translation)
{
    s32 x = offset.m_I, y = offset.m_J, z = offset.m_K;
    // Quarter turns about j from bits 4–5 come first, then bits 0–1 about i, then bits 2–3 about
    // k, then the translation. Rotation 0x10 takes (1, 0, 0) to (0, 0, −1).
    for (u32 t = (rotation >> 4) & 3; t > 0; --t) // about j: (z, y, -x)
    {
        const s32 nx = z, nz = -x;
        x = nx;
        z = nz;
    }
    for (u32 t = rotation & 3; t > 0; --t) // about i: (x, -z, y)
    {
        const s32 ny = -z, nz = y;
        y = ny;
        z = nz;
    }
    for (u32 t = (rotation >> 2) & 3; t > 0; --t) // about k: (-y, x, z)
    {
        const s32 nx = -y, ny = x;
        x = nx;
        y = ny;
    }
    return {x + translation.m_I, y + translation.m_J, z + translation.m_K};
}

void CCrystalBuilding::Archive(CClassicArchive& archive, CrystalCellContentFactory factory)
{
    if (archive.IsWriting())
        Write(archive);
    else
        Read(archive, factory);
}

void CCrystalBuilding::Write(CClassicArchive& archive)
{
    // Layout: version, origin, counts, world origin and the two unit exponents, then one record
    // per slot in slot order.
    s32 version = ArchiveVersion;
    archive.WriteInt32(&version);
    archive.WriteInt32(m_OriginCell, 3);
    archive.WriteNat32(m_CellCount, 3);
    archive.WriteReal(m_WorldOrigin, 3);
    archive.WriteInt32(&m_UnitExpW);
    archive.WriteInt32(&m_UnitExpH);
    for (u32 slot = 0; slot < m_SlotCount; ++slot)
    {
        const CCrystalGridCell* cell = m_Cells[slot];
        // The code is 0 for an empty slot, 256 for state 0, and otherwise the state, matching
        // GetCellState.
        u16 code = !cell ? 0 : cell->GetState() == 0 ? 256 : u16(cell->GetState());
        archive.WriteNat16(&code);
        if (code == 0)
            continue; // a slot without a cell carries nothing more, not even the piece flag
        const s32 offset[3] = {cell->GetOffsetI(), cell->GetOffsetJ(), cell->GetOffsetK()};
        archive.WriteInt32(offset, 3);
        // A cell with an offset stores nothing more, and Read relinks it through FixPatternLinks.
        if (offset[0] != 0 || offset[1] != 0 || offset[2] != 0)
            continue;
        // A zero-offset cell holding the placeholder or nothing writes a 0 flag.
        u32 hasPattern = OwnsPiece(cell) ? 1 : 0;
        archive.WriteBool(&hasPattern);
        if (hasPattern)
            cell->m_Pattern->Archive(archive, version);
    }
}

void CCrystalBuilding::Read(CClassicArchive& archive, CrystalCellContentFactory factory)
{
    s32 version = 0;
    archive.ReadInt32(&version);
    // Versions from 0 to ArchiveVersion are accepted.
    if (version < 0 || version > ArchiveVersion)
        Fail("building: unknown version");
    s32 origin[3];
    u32 count[3];
    f32 worldOrigin[3];
    s32 unitW = 0, unitH = 0;
    archive.ReadInt32(origin, 3);
    archive.ReadNat32(count, 3);
    archive.ReadReal(worldOrigin, 3);
    archive.ReadInt32(&unitW);
    archive.ReadInt32(&unitH);

    // Every slot takes at least one byte, so the count must fit what is left.
    const u64 slots = SlotCountOf(count[0], count[1], count[2]);
    const CClassicBuffer* buffer = archive.GetBuffer();
    // Without a buffer the remaining-bytes check is skipped, but the cap still applies.
    if (slots > MaxSlotCount || (buffer && slots > buffer->GetRemaining()))
        Fail("building: cell counts do not fit the body");
    // Origin plus count must fit s32, the same guard GetCellSlot applies when growing.
    for (u32 n = 0; n < 3; ++n)
        if (!FitsS32(s64(origin[n]) + count[n]))
            Fail("building: cells beyond the grid's positions");

    // Cells are built in a local vector so that a failed read leaves the building untouched.
    std::vector<CCrystalGridCell*> cells(slots, nullptr);
    auto freeCells = [&cells]
    {
        for (CCrystalGridCell*& cell : cells)
        {
            if (cell)
                delete cell->m_Pattern; // only anchors hold a piece while reading
            delete cell;
            cell = nullptr;
        }
    };
    try
    {
        for (u64 slot = 0; slot < slots; ++slot)
        {
            u16 code = 0;
            // From version 4 each code is 16 bits; older bodies use 8-bit codes, which cannot hold
            // 256.
            if (version >= 4)
                archive.ReadNat16(&code);
            else
            {
                u8 byte = 0;
                archive.ReadNat8(&byte);
                code = byte;
            }
            if (code == 0)
                continue; // no cell, and no piece flag
            CCrystalGridCell* cell = new CCrystalGridCell;
            cells[slot] = cell;
            // Code 256 stands for state 0, and codes 1 to 255 are the state itself.
            cell->SetState(code > 255 ? 0 : code);
            s32 offset[3];
            archive.ReadInt32(offset, 3);
            // Each offset component must lie in −512..511 before SetOffset takes it.
            for (s32 o : offset)
                if (o < -512 || o > 511)
                    Fail("building: cell offset out of range");
            cell->SetOffset(offset[0], offset[1], offset[2]);
            if (offset[0] != 0 || offset[1] != 0 || offset[2] != 0)
                continue;
            u32 hasPattern = 0;
            archive.ReadBool(&hasPattern);
            if (!hasPattern)
                continue;
            // A missing factory or a null piece aborts the read.
            CCrystalCellContent* pattern = factory ? factory() : nullptr;
            if (!pattern)
                Fail("building: a piece that cannot be made");
            // The piece is attached before it reads, so freeCells deletes it if its Archive
            // throws.
            cell->m_Pattern = pattern;
            pattern->Archive(archive, version);
        }
    }
    catch (...)
    {
        // Everything built so far is freed and the exception passes on.
        freeCells();
        throw;
    }

    // The read succeeded: the old cells and pieces give way to the new ones.
    for (CCrystalGridCell* cell : m_Cells)
        if (cell)
        {
            // The old owned pieces go before DeleteCells.
            if (OwnsPiece(cell))
                delete cell->m_Pattern;
            cell->m_Pattern = nullptr;
        }
    DeleteCells();
    for (u32 n = 0; n < 3; ++n)
    {
        m_OriginCell[n] = origin[n];
        m_CellCount[n] = count[n];
        m_WorldOrigin[n] = worldOrigin[n];
    }
    m_UnitExpW = unitW;
    m_UnitExpH = unitH;
    ApplyUnitSize();
    // Strides come from the read counts, as in GetCellSlot.
    m_LayerSize = (count[0] + 1) * (count[1] + 1);
    m_SlotCount = u32(slots);
    m_Cells.Clear();
    m_Cells.SetCount(m_SlotCount);
    for (u32 slot = 0; slot < m_SlotCount; ++slot)
        m_Cells[slot] = cells[slot];
    // The flags are replaced, not added to, marking both a resize and changed cells.
    m_GenFlags = GenResized | GenCellsChanged;
    // A count of 0 on any axis leaves no regular cell (and its range's end
    // would wrap round at the lowest origin).
    if (count[0] != 0 && count[1] != 0 && count[2] != 0)
    {
        s32 iMin, iMax, jMin, jMax, kMin, kMax;
        GetCellRange(iMin, iMax, jMin, jMax, kMin, kMax);
        // Cells with offsets take up their anchors' pieces, and links to missing anchors or
        // placeholders are cleared.
        FixPatternLinks({iMin, jMin, kMin}, {iMax, jMax, kMax});
    }
}
