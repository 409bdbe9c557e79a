// CCrystalCellPlaceholder: the piece a pasted cell holds while the anchor of
// its piece is not yet known. One shared instance stands for every such cell
// until the links are fixed; it answers like an empty piece and does nothing.
// It is never deleted, written, cloned or asked to leave the grid.
#pragma once

#include "modeling/CrystalCellContent.h"

class CCrystalCellPlaceholder final : public CCrystalCellContent
{
public:
    // The one shared instance.
    static CCrystalCellContent* Get();
    static bool Is(const CCrystalCellContent* piece) { return piece != nullptr && piece == Get(); }

    bool IsVisible() const override { return true; }
    u32 RemoveFromGrid(CCrystalBuilding&, CCrystalGridCell*, CCrystalGridCell*, const SCrystalCellPos&,
                       const SCrystalCellPos&) override
    {
        return 0;
    }
    CCrystalCellContent* CloneRotated(u32, const GmVec3&, const GmVec3&) const override { return nullptr; }
    void Archive(CClassicArchive&, s32) override {}

private:
    CCrystalCellPlaceholder() = default;
};
