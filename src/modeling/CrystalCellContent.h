// What a building cell may hold besides its corners: a piece (wall, window,
// roof) anchored in one cell and covering a block of cells. The building
// generator calls the pieces only through this interface and makes them only
// through the factory its caller passes to CCrystalBuilding::Archive; the
// building resources above this module implement both.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

class CClassicArchive;
class CCrystalBuilding;
class CCrystalGridCell;

// A cell position or an offset between cells, in grid coordinates.
struct SCrystalCellPos
{
    s32 m_I = 0;
    s32 m_J = 0;
    s32 m_K = 0;

    bool operator==(const SCrystalCellPos& other) const = default;
};

class CCrystalCellContent
{
public:
    // Slot 0.
    virtual ~CCrystalCellContent() = default;
    // Slot 1: whether the faces of the cells holding it stay visible
    // (asked by CCrystalBuilding::SetFacesVisible).
    virtual bool IsVisible() const = 0;
    // Slot 2: a covered cell's state changed. The building resources' answer
    // clears the covered cells and deletes this instance, so the caller
    // touches it no more; the result is then 0.
    virtual u32 RemoveFromGrid(CCrystalBuilding& building, CCrystalGridCell* cell, CCrystalGridCell* anchor,
                               const SCrystalCellPos& anchorPos, const SCrystalCellPos& offsetBack) = 0;
    // Slot 3: a new instance placed with the rotation code at the world
    // position for the cell size (a pasted cell).
    virtual CCrystalCellContent* CloneRotated(u32 rotation, const GmVec3& position,
                                              const GmVec3& cellSize) const = 0;
    // Slot 4: the instance's own body in a building body of that version.
    virtual void Archive(CClassicArchive& archive, s32 version) = 0;
};

// Makes a new, empty instance for the reader to fill; null when it cannot.
using CrystalCellContentFactory = CCrystalCellContent* (*)();
