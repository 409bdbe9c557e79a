// CCrystalBuilding: the model behind the procedural buildings, a grid mesh
// whose cells are placed at absolute grid positions and carry pieces
// (CCrystalCellContent) anchored in one cell and covering a block of cells.
//
// Cell state code: 0 no cell, 256 a cell whose state byte is 0, 1 to 255 a
// cell with that state.
#pragma once

#include "modeling/CrystalCellContent.h"
#include "modeling/CrystalGridMesh.h"

class CClassicArchive;

class CCrystalBuilding : public CCrystalGridMesh
{
public:
    static constexpr s32 ArchiveVersion = 5;
    // Most slots a building read from a file may have.
    static constexpr u64 MaxSlotCount = u64(1) << 22;

    CCrystalBuilding();
    // Deletes the anchored pieces, then the grid mesh.
    ~CCrystalBuilding() override;

    void GetUnitSize(s32& w, s32& h) const
    {
        w = m_UnitExpW;
        h = m_UnitExpH;
    }
    // New exponents: the cell size follows and every piece leaves the cells
    // (the anchored ones are deleted); the same ones change nothing.
    void SetUnitSize(s32 w, s32 h);
    void GetCellRange(s32& iMin, s32& iMax, s32& jMin, s32& jMax, s32& kMin, s32& kMax) const;
    // The cell of a regular position; null outside the regular range or for
    // an empty slot.
    CCrystalGridCell* FindCell(s32 i, s32 j, s32 k) const;
    // The slot of a position (extra layers not counting), the grid grown to
    // include it; on an empty grid the position becomes its first cell. Null
    // when the grown grid would pass MaxSlotCount or 32-bit positions.
    // Marks the cells changed.
    CCrystalGridCell** GetCellSlot(s32 i, s32 j, s32 k);
    // The cell at the position, made (fully dirty, state 0) when missing;
    // null as GetCellSlot.
    CCrystalGridCell* CreateCell(s32 i, s32 j, s32 k);
    u16 GetCellState(s32 i, s32 j, s32 k) const;
    bool GetCell(const SCrystalCellPos& pos, CCrystalCellContent*& pattern, SCrystalCellPos& offset) const;
    // Requires an existing cell at the position.
    void SetCell(const SCrystalCellPos& pos, CCrystalCellContent* pattern, const SCrystalCellPos& offset);
    // Every piece leaves the regular cells (anchored ones deleted); cells and
    // states stay.
    void ClearCells();
    void SetFacesVisible(bool force);
    // Cells of the box whose anchor lies outside it, or whose anchor holds no
    // piece, let go of their piece; the others take the anchor's.
    void FixPatternLinks(const SCrystalCellPos& min, const SCrystalCellPos& max);
    // Quarter turns about j (bits 4-5), i (bits 0-1) and k (bits 2-3), in
    // that order, plus the translation.
    static SCrystalCellPos RotateOffset(const SCrystalCellPos& offset, u32 rotation,
                                        const SCrystalCellPos& translation);
    // The body (version 5). Reading takes new pieces from the factory (null:
    // a body naming a piece fails); a failed read throws
    // CClassicBufferException, frees what it made and leaves the building as
    // it was.
    void Archive(CClassicArchive& archive, CrystalCellContentFactory factory);

    s32 m_UnitExpW = 0;
    s32 m_UnitExpH = 0;
    s32 m_OriginCell[3] = {0, 0, 0};

private:
    void ApplyUnitSize();
    void Read(CClassicArchive& archive, CrystalCellContentFactory factory);
    void Write(CClassicArchive& archive);
};
