// A building piece of the tests' own: one number in its body, a count of the
// live ones, and a record of the last time it was told that a cell it covers
// changed (it then lets go of its cells and deletes itself, as the building
// resources' pieces do) or was copied.
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalCellContent.h"

#include <vector>

namespace CrystalTest
{
// What RemoveFromGrid was last called with.
struct SFakePieceRemoval
{
    const CCrystalGridCell* m_Cell = nullptr;
    const CCrystalGridCell* m_Anchor = nullptr;
    SCrystalCellPos m_AnchorPos;
    SCrystalCellPos m_OffsetBack;
    u32 m_Value = 0;
};
// What CloneRotated was last called with.
struct SFakePieceClone
{
    u32 m_Rotation = 0;
    GmVec3 m_Position = {0.0f, 0.0f, 0.0f};
    GmVec3 m_CellSize = {0.0f, 0.0f, 0.0f};
};

class CFakePiece : public CCrystalCellContent
{
public:
    CFakePiece() { ++s_Live; }
    ~CFakePiece() override { --s_Live; }
    bool IsVisible() const override { return m_Visible; }
    u32 RemoveFromGrid(CCrystalBuilding& building, CCrystalGridCell* cell, CCrystalGridCell* anchor,
                       const SCrystalCellPos& anchorPos, const SCrystalCellPos& offsetBack) override
    {
        ++s_Removals;
        s_LastRemoval = {cell, anchor, anchorPos, offsetBack, m_Value};
        building.SetCell(anchorPos, nullptr, {});
        building.SetCell(
            {anchorPos.m_I + offsetBack.m_I, anchorPos.m_J + offsetBack.m_J, anchorPos.m_K + offsetBack.m_K},
            nullptr, {});
        for (const SCrystalCellPos& p : m_Cells)
            building.SetCell({anchorPos.m_I + p.m_I, anchorPos.m_J + p.m_J, anchorPos.m_K + p.m_K}, nullptr,
                             {});
        delete this;
        return 0;
    }
    CCrystalCellContent* CloneRotated(u32 rotation, const GmVec3& position,
                                      const GmVec3& cellSize) const override
    {
        s_LastClone = {rotation, position, cellSize};
        auto* copy = new CFakePiece;
        copy->m_Value = m_Value;
        for (const SCrystalCellPos& p : m_Cells)
            copy->m_Cells.push_back(CCrystalBuilding::RotateOffset(p, rotation, {0, 0, 0}));
        return copy;
    }
    void Archive(CClassicArchive& archive, s32) override { archive.ArchiveNat32(&m_Value); }

    static CCrystalCellContent* Make() { return new CFakePiece; }
    static void ResetRecords()
    {
        s_Removals = 0;
        s_LastRemoval = {};
        s_LastClone = {};
    }

    u32 m_Value = 0;
    bool m_Visible = true;
    // The cells covered besides the anchor, from the anchor.
    std::vector<SCrystalCellPos> m_Cells;
    static inline s32 s_Live = 0;
    static inline u32 s_Removals = 0;
    static inline SFakePieceRemoval s_LastRemoval;
    static inline SFakePieceClone s_LastClone;
};
} // namespace CrystalTest
