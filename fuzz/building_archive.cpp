// Feeds outside bytes to a building body, in binary and in text form, with a
// piece factory of the target's own, and generates the faces of whatever was
// read: neighbouring cells of a body need not agree on their shared corners.
// Each read either succeeds or throws CClassicBufferException; none may
// overrun a buffer or allocate without bound.
#include <cstddef>
#include <cstdint>

#include "FuzzStream.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalGridCell.h"

#include <climits>

namespace
{
class CFuzzPiece : public CCrystalCellContent
{
public:
    bool IsVisible() const override { return (m_Value & 1) != 0; }
    u32 RemoveFromGrid(CCrystalBuilding&, CCrystalGridCell*, CCrystalGridCell*, const SCrystalCellPos&,
                       const SCrystalCellPos&) override
    {
        delete this;
        return 0;
    }
    CCrystalCellContent* CloneRotated(u32, const GmVec3&, const GmVec3&) const override
    {
        return new CFuzzPiece(*this);
    }
    void Archive(CClassicArchive& archive, s32) override { archive.ArchiveNat32(&m_Value); }

    u32 m_Value = 0;
};

CCrystalCellContent* MakePiece()
{
    return new CFuzzPiece;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool text : {false, true})
    {
        CCrystalBuilding building;
        CClassicArchive archive;
        archive.SetBuffer(FuzzStreamOf(data, size));
        archive.SetText(text);
        archive.SetWriting(false);
        try
        {
            building.Archive(archive, &MakePiece);
        }
        catch (const CClassicBufferException&)
        {
            continue;
        }
        building.Generate();
        // Grow the grid read by one cell before its range and generate again.
        s32 r[6];
        building.GetCellRange(r[0], r[1], r[2], r[3], r[4], r[5]);
        if (building.m_SlotCount <= 65536 && r[0] > INT32_MIN && r[5] < INT32_MAX)
            if (CCrystalGridCell* cell = building.CreateCell(r[0] - 1, r[2], r[5] + 1))
            {
                cell->SetState(u32(size) & 0xFF);
                building.Generate();
            }
        building.SetFacesVisible(false);
        building.ClearCells();
    }
    return 0;
}
