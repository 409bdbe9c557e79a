// CGameEditorBlock: a solid measured in whole cells of the editor's grid.
// Its location holds the rotation of the block and, as translation, its
// anchor cell (in cells, not world units); the pivot carries the anchor
// cell's centre to the solid's origin. A counted node with no class of its
// own (it reports CMwNod's).
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "game/modes/GameEditorBlockCell.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat3.h"
#include "geometry/GmVec3.h"

#include <vector>

class CGameEditorGrid;
class CPlugSolid;

class CGameEditorBlock : public CMwNod
{
public:
    CGameEditorBlock();
    ~CGameEditorBlock() override;

    // Keeps the solid, measures its tree's box and rebuilds the cells: the
    // box grown to the half-cell cube at the origin, ceil(2h / cell) cells
    // per axis, the pivot bringing the box's low corner to the anchor
    // cell's low corner. Without a solid or a tree the block covers its
    // anchor cell only, with no pivot.
    void SetSolid(CPlugSolid* solid);
    // One cell per (x, y, z) below the size, y outermost, then z, then x.
    void BuildCells();
    void ClearCells();
    // A new block showing a new instance of the solid, with the same grid,
    // anchor (not the rotation nor the pivot), size and cell offsets.
    CMwNodRef<CGameEditorBlock> Clone() const;
    void SetAnchor(const GmVec3& cell) { m_Location.m_Trans = cell; }
    void Translate(const GmVec3& delta) { m_Location.m_Trans += delta; }
    // Cell offsets, rotation and pivot turned by the matrix; the size stays.
    void Rotate(const GmMat3& m);
    // Rotation, and as translation cell size x anchor + pivot.
    void GetLocation(GmIso4& out) const;

    const GmVec3& GetAnchor() const { return m_Location.m_Trans; }
    CPlugSolid* GetSolid() const { return m_Solid.Get(); }
    u32 GetCellCount() const { return static_cast<u32>(m_Cells.size()); }
    CGameEditorBlockCell* GetCell(u32 i) const { return i < m_Cells.size() ? m_Cells[i].Get() : nullptr; }

    GmIso4 m_Location;
    // The grid the block was added to as a current block (not counted).
    CGameEditorGrid* m_Grid = nullptr;
    CMwNodRef<CPlugSolid> m_Solid;
    GmVec3 m_Size = {1.0f, 1.0f, 1.0f};
    GmVec3 m_Pivot = {0.0f, 0.0f, 0.0f};
    std::vector<CMwNodRef<CGameEditorBlockCell>> m_Cells;
};
