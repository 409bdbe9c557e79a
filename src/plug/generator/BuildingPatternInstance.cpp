/*
 * Carries out a pattern placement's share of the cell-content interface: removal from a grid, a
 * rotated copy, and reading or writing its body. Removal walks the instance's box clipped to the
 * grid and clears the cells whose offset leads back to the anchor. It then deletes the instance
 * itself, so callers must not touch it afterwards. The copy turns the cell box with
 * CCrystalBuilding::RotateOffset and builds a matching turn for the location.
 */
#include "plug/generator/BuildingPatternInstance.h"

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmMat3.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalGridCell.h"

#include <algorithm>

namespace
{
GmVec3 TurnedByInstanceRotation(const GmMat3& r, const GmVec3& v)
{
    // Row-major product: m[0..2] form the first row.
    return {r.m[0] * v.x + r.m[1] * v.y + r.m[2] * v.z, r.m[3] * v.x + r.m[4] * v.y + r.m[5] * v.z,
            r.m[6] * v.x + r.m[7] * v.y + r.m[8] * v.z};
}
} // namespace

CCrystalCellContent* CBuildingPatternInstance::Create()
{
    return new CBuildingPatternInstance;
}

u32 CBuildingPatternInstance::RemoveFromGrid(CCrystalBuilding& building, CCrystalGridCell*, CCrystalGridCell*,
                                             const SCrystalCellPos& anchorPos, const SCrystalCellPos&)
{
    // The cells passed in are not used, and the answer is always 0.
    RemoveFromGrid(building, anchorPos);
    return 0;
}

void CBuildingPatternInstance::RemoveFromGrid(CCrystalBuilding& building, const SCrystalCellPos& anchorPos)
{
    // Without a cell on every axis there is no regular cell to visit.
    if (building.m_CellCount[0] == 0 || building.m_CellCount[1] == 0 || building.m_CellCount[2] == 0)
    {
        // The instance is deleted on this path too.
        delete this;
        return;
    }
    s32 range[6] = {};
    // Filled as a min and max pair per axis, read as range[2a] and range[2a + 1].
    building.GetCellRange(range[0], range[1], range[2], range[3], range[4], range[5]);
    const s32 anchor[3] = {anchorPos.m_I, anchorPos.m_J, anchorPos.m_K};
    // Only the part of the box inside the grid is visited: a box read from a
    // file may be of any size.
    s64 lo[3], hi[3];
    for (u32 a = 0; a < 3; ++a)
    {
        // The sum is taken in s64 so that a large box bound cannot overflow s32. For example,
        // anchor 5, box -2..3 and grid 0..6 give cells 3..6.
        lo[a] = std::max<s64>(s64(anchor[a]) + m_CellMin[a], range[2 * a]);
        hi[a] = std::min<s64>(s64(anchor[a]) + m_CellMax[a], range[2 * a + 1]);
    }
    for (s64 k = lo[2]; k <= hi[2]; ++k)
        for (s64 j = lo[1]; j <= hi[1]; ++j)
            for (s64 i = lo[0]; i <= hi[0]; ++i)
            {
                const SCrystalCellPos pos{s32(i), s32(j), s32(k)};
                CCrystalCellContent* held = nullptr;
                SCrystalCellPos offset;
                if (!building.GetCell(pos, held, offset) || !held)
                    continue;
                // Only cells whose offset leads back to this anchor are cleared; cells held for
                // other anchors are left alone.
                if (pos.m_I + offset.m_I == anchorPos.m_I && pos.m_J + offset.m_J == anchorPos.m_J &&
                    pos.m_K + offset.m_K == anchorPos.m_K)
                    building.SetCell(pos, nullptr, SCrystalCellPos{});
            }
    delete this;
}

CCrystalCellContent* CBuildingPatternInstance::CloneRotated(u32 rotation, const GmVec3& translation,
                                                            const GmVec3& cellSize) const
{
    auto* copy = new CBuildingPatternInstance;
    copy->m_PatternId = m_PatternId;
    copy->m_IsDirty = 1;
    const SCrystalCellPos zero{};
    const SCrystalCellPos a =
        CCrystalBuilding::RotateOffset({m_CellMin[0], m_CellMin[1], m_CellMin[2]}, rotation, zero);
    const SCrystalCellPos b =
        CCrystalBuilding::RotateOffset({m_CellMax[0], m_CellMax[1], m_CellMax[2]}, rotation, zero);
    // The turn may swap or negate the bounds, so each axis is reordered. For example, if the
    // bounds 0 and 2 turn into 0 and -2, the box becomes -2 to 0.
    copy->m_CellMin[0] = std::min(a.m_I, b.m_I);
    copy->m_CellMin[1] = std::min(a.m_J, b.m_J);
    copy->m_CellMin[2] = std::min(a.m_K, b.m_K);
    copy->m_CellMax[0] = std::max(a.m_I, b.m_I);
    copy->m_CellMax[1] = std::max(a.m_J, b.m_J);
    copy->m_CellMax[2] = std::max(a.m_K, b.m_K);

    // Two bits per axis, each a count of quarter turns.
    const u32 k0 = rotation & 3;
    const u32 k2 = (rotation >> 2) & 3;
    const u32 k4 = (rotation >> 4) & 3;
    // R = Ry(k2 a) Rx(-k0 a) Rz(k4 a): Rz applied first.
    GmMat3 r = GmMat3Identity;
    r.RotateZ(f32(k4) * QuarterTurn);
    r.RotateX(-f32(k0) * QuarterTurn);
    r.RotateY(f32(k2) * QuarterTurn);
    const GmVec3 centre{-0.5f * cellSize.x, 0.5f * cellSize.y, 0.5f * cellSize.z};
    // S(p) = R (p - c) + c + t.
    GmIso4 s;
    s.m_Rot = r;
    // Keeps the centre fixed up to the translation, S(c) = c + t; with rotation 0, R is the
    // identity and the shift is just t.
    s.m_Trans = centre - TurnedByInstanceRotation(r, centre) + translation;
    copy->m_Location.SetProduct(m_Location, s);
    return copy;
}

void CBuildingPatternInstance::Archive(CClassicArchive& archive, s32 version)
{
    archive.ArchiveNat32(&m_PatternId);
    archive.ArchiveInt32(m_CellMin, 3);
    archive.ArchiveInt32(m_CellMax, 3);
    // One buffer serves both directions: it is packed before a write and unpacked after a read.
    f32 words[12];
    if (archive.IsWriting())
    {
        for (u32 n = 0; n < 9; ++n)
            words[n] = m_Location.m_Rot.m[n];
        words[9] = m_Location.m_Trans.x;
        words[10] = m_Location.m_Trans.y;
        words[11] = m_Location.m_Trans.z;
    }
    archive.ArchiveReal(words, 12);
    if (!archive.IsWriting())
    {
        for (u32 n = 0; n < 9; ++n)
            m_Location.m_Rot.m[n] = words[n];
        m_Location.m_Trans.Set(words[9], words[10], words[11]);
    }
    // Bodies of version 4 or lower leave both tree ids as they were.
    if (version > 4)
    {
        m_TreeId.Archive(archive);
        m_HiddenTreeId.Archive(archive);
    }
}
