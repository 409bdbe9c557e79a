// CBuildingPatternInstance: one placement of a building pattern in the cells
// of a building grid (CCrystalBuilding). The instance is anchored in one cell,
// which owns it, and covers the cells of its box (relative to the anchor);
// every covered cell holds it with the offset back to the anchor.
//
// The grid reaches it only through the cell-content interface:
//   IsVisible     the faces of the cells holding it stay visible: IsEmpty;
//   RemoveFromGrid (building, cell, anchor, anchor position, offset back):
//                 RemoveFromGrid (building, anchor position), answers 0;
//   CloneRotated  (rotation code, world position, cell size): the placed copy,
//                 the world position being the translation;
//   Archive       the instance's own body.
// Not a node: the grid makes instances through Create when it reads a body.
#pragma once

#include "foundation/nod/MwId.h"
#include "geometry/GmIso4.h"
#include "modeling/CrystalCellContent.h"

class CBuildingPatternInstance final : public CCrystalCellContent
{
public:
    // The pattern id of a pattern's own main instance, and of an empty one.
    static constexpr u32 MainInstanceId = 0xFFFFFFFEu;
    static constexpr u32 NoPatternId = 0;
    // A quarter turn as the placement turns it (not exactly pi / 2).
    static constexpr f32 QuarterTurn = 1.570795f;

    CBuildingPatternInstance() = default;
    ~CBuildingPatternInstance() override = default;

    // The grid's factory: a new empty instance.
    static CCrystalCellContent* Create();

    bool IsEmpty() const { return m_PatternId == NoPatternId; }

    // ---- The cell-content interface ----
    bool IsVisible() const override { return IsEmpty(); }
    u32 RemoveFromGrid(CCrystalBuilding& building, CCrystalGridCell* cell, CCrystalGridCell* anchor,
                       const SCrystalCellPos& anchorPos, const SCrystalCellPos& offsetBack) override;
    // A new instance of the same pattern, marked dirty: the cell box turned by
    // the rotation code about the anchor, the location followed by the turn R
    // about (-sx/2, sy/2, sz/2) and the translation, where
    // R = Ry(k2 a) Rx(-k0 a) Rz(k4 a), k0 = b & 3, k2 = (b >> 2) & 3,
    // k4 = (b >> 4) & 3 and a = QuarterTurn. Turns are right-handed.
    CCrystalCellContent* CloneRotated(u32 rotation, const GmVec3& translation,
                                      const GmVec3& cellSize) const override;
    // u32 pattern id, six i32 (box min then max), twelve reals (the
    // location), and above version 4 the two tree ids.
    void Archive(CClassicArchive& archive, s32 version) override;

    // Every cell of the box around the anchor that lies in the grid and holds
    // an instance pointing back to the anchor lets go of it (no instance,
    // offset 0); then this instance is deleted.
    void RemoveFromGrid(CCrystalBuilding& building, const SCrystalCellPos& anchorPos);

    u32 m_PatternId = NoPatternId;
    GmIso4 m_Location = GmIso4Identity;
    s32 m_CellMin[3] = {0, 0, 0};
    s32 m_CellMax[3] = {0, 0, 0};
    MwId m_TreeId;
    MwId m_HiddenTreeId;
    u32 m_IsDirty = 0;
    s32 m_Serial = -1;
};
