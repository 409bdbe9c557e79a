// CCrystalBuilding: the model behind the procedural buildings, a grid mesh
// whose cells are placed at absolute grid positions and carry pieces
// (CCrystalCellContent) anchored in one cell and covering a block of cells.
//
// Cell state code: 0 no cell, 256 a cell whose state byte is 0, 1 to 255 a
// cell with that state.
#pragma once

#include "modeling/CrystalCellContent.h"
#include "modeling/CrystalGridMesh.h"

#include <memory>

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

    // Editing (CrystalBuildingEdit.cpp). Faces are left to the next Generate.
    // The cell's state (made when missing, the grid grown to hold it); when it
    // changes, the cell's piece is told and the 26 neighbours take the corners
    // they share with it. Nothing when the grid cannot grow that far.
    void SetCellState(const SCrystalCellPos& pos, u8 state);
    // The masked corners of one cell take bits (the low byte of bits & mask);
    // no neighbour is visited. A missing cell is made empty when bits is 0,
    // left missing when only bits outside the mask are set.
    void SetCornerBits(s32 i, s32 j, s32 k, u32 bits, u32 mask);
    // Tells the piece anchored at pos + the cell's offset that a cell it
    // covers changed (the piece may be gone afterwards); its answer, or 0.
    u32 UpdatePatternAt(const SCrystalCellPos& pos);
    // Fills (or clears) the grid point in each of the eight cells around it;
    // clearing makes no cell.
    void SetCornerAt(bool fill, const SCrystalCellPos& point);
    // SetCornerAt for every grid point of the box, k outermost, then j, then i.
    void SetCornersInBox(bool fill, const SCrystalCellPos& min, const SCrystalCellPos& max);
    // The corners of the cell at pos that face the direction (components -1,
    // 0 or +1) take the bits of the same grid points in the cell at pos +
    // direction (0 when it is missing); nothing when neither cell exists.
    void CopyCornerBits(const SCrystalCellPos& pos, const SCrystalCellPos& direction);
    // A new building holding the box's cells from (0, 0, 0) on, a missing
    // cell becoming an empty one, with closed borders and fixed links.
    std::unique_ptr<CCrystalBuilding> CopyRegion(const SCrystalCellPos& min,
                                                 const SCrystalCellPos& max) const;
    // The cells of the extra layers take the corners they share with their
    // neighbours towards the grid (a missing neighbour counts as state 0).
    void CloseBorders();
    // Pastes one cell (or none) at the target, turned by the rotation code.
    // With propagate the state goes through SetCellState; without it the
    // cell is made with the state alone. A covered cell holds the shared
    // placeholder piece until FixPatternLinks; an anchor gets the source
    // piece's copy placed at the world position.
    void PasteCell(const CCrystalGridCell* source, const SCrystalCellPos& target, u32 rotation,
                   bool propagate, const GmVec3& placement);
    // Whether every regular cell of the source, turned and moved, finds the
    // same state here (a missing and an empty source cell both need no cell
    // here) and, where it is not empty, a cell without a piece. False for
    // this building itself, which Paste refuses.
    bool CanPasteAt(const CCrystalBuilding& source, const SCrystalCellPos& offset, u32 rotation) const;
    // Pastes every regular cell of another building, turned by the rotation
    // code and moved by the offset, then fixes the links and closes the
    // borders. A building pasted into itself is refused with a log line and
    // nothing changes.
    void Paste(const CCrystalBuilding& source, const SCrystalCellPos& offset, u32 rotation);
    // The state code (0 no cell, 256 empty, 1 to 255) with its corners turned
    // by the rotation code; 0, 255 and 256 stay.
    static u16 RotateState(u16 code, u32 rotation);

    s32 m_UnitExpW = 0;
    s32 m_UnitExpH = 0;
    s32 m_OriginCell[3] = {0, 0, 0};

private:
    void ApplyUnitSize();
    void Read(CClassicArchive& archive, CrystalCellContentFactory factory);
    void Write(CClassicArchive& archive);
};
