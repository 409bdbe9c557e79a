/*
 * Turns a solid into a block measured in whole grid cells. SetSolid sizes the block and rebuilds
 * its cells, Rotate turns the cell offsets, rotation and pivot together so they stay consistent,
 * and GetLocation converts the anchor from cells to world units. Clone makes another block that
 * shares the grid and copies the size and cells.
 */
#include "game/modes/GameEditorBlock.h"

#include "game/modes/GameEditorConstants.h"
#include "geometry/GmBox.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

#include <algorithm>
#include <cmath>

using GameEditor::CellSize;

namespace
{
// M v, rows of M by v.
GmVec3 EditorBlockTurn(const GmMat3& m, const GmVec3& v)
{
    return {m.GetRow(0).Dot(v), m.GetRow(1).Dot(v), m.GetRow(2).Dot(v)};
}
} // namespace

CGameEditorBlock::CGameEditorBlock()
{
    m_Location.SetIdentity();
    m_Location.m_Trans.Set(0.0f, 0.0f, 0.0f);
}

CGameEditorBlock::~CGameEditorBlock()
{
    ClearCells();
}

void CGameEditorBlock::SetSolid(CPlugSolid* solid)
{
    m_Solid = solid;
    const f32 half = CellSize * 0.5f;
    GmVec3 lo = {-half, -half, -half};
    GmVec3 hi = {half, half, half};
    // Example, assuming a 32-unit cell: a box spanning x from -40 to 20 grows to -40..20 (the
    // half-cell -16..16 lies inside it), giving a 60-unit extent, ceil(60/32) = 2 cells, and a
    // pivot x of 40 - 16 = 24.
    if (CPlugTree* tree = solid ? solid->GetTree() : nullptr)
    {
        const GmBox& box = tree->GetBBox();
        const GmVec3 boxLo = box.m_Center - box.m_HalfSize;
        const GmVec3 boxHi = box.m_Center + box.m_HalfSize;
        lo.Set(std::min(lo.x, boxLo.x), std::min(lo.y, boxLo.y), std::min(lo.z, boxLo.z));
        hi.Set(std::max(hi.x, boxHi.x), std::max(hi.y, boxHi.y), std::max(hi.z, boxHi.z));
    }
    // c - h is the grown box's low corner; 2h its extent.
    const GmVec3 extent = hi - lo;
    m_Size.Set(std::ceil(extent.x / CellSize), std::ceil(extent.y / CellSize),
               std::ceil(extent.z / CellSize));
    m_Pivot.Set(-lo.x - half, -lo.y - half, -lo.z - half);
    // The old cells are dropped before the new size is laid out; otherwise BuildCells would append
    // to them.
    ClearCells();
    BuildCells();
}

void CGameEditorBlock::BuildCells()
{
    for (f32 y = 0.0f; y < m_Size.y; y += 1.0f)
        for (f32 z = 0.0f; z < m_Size.z; z += 1.0f)
            for (f32 x = 0.0f; x < m_Size.x; x += 1.0f)
                m_Cells.emplace_back(new CGameEditorBlockCell(x, y, z, this));
}

void CGameEditorBlock::ClearCells()
{
    // The back pointer is cleared first so that a cell still held elsewhere never points at a
    // released block.
    for (auto& cell : m_Cells)
        cell->m_Block = nullptr;
    m_Cells.clear();
}

CMwNodRef<CGameEditorBlock> CGameEditorBlock::Clone() const
{
    CMwNodRef<CGameEditorBlock> copy = new CGameEditorBlock;
    if (m_Solid)
        copy->m_Solid = m_Solid->Instantiate();
    copy->m_Grid = m_Grid;
    copy->m_Location.m_Trans = m_Location.m_Trans;
    copy->m_Size = m_Size;
    for (const auto& cell : m_Cells)
        copy->m_Cells.emplace_back(new CGameEditorBlockCell(cell->m_X, cell->m_Y, cell->m_Z, copy.Get()));
    return copy;
}

void CGameEditorBlock::Rotate(const GmMat3& m)
{
    for (auto& cell : m_Cells)
    {
        const GmVec3 turned = EditorBlockTurn(m, {cell->m_X, cell->m_Y, cell->m_Z});
        cell->m_X = turned.x;
        cell->m_Y = turned.y;
        cell->m_Z = turned.z;
    }
    // The turn is applied after any earlier rotation, just as it is for the cell offsets and the
    // pivot.
    m_Location.m_Rot.PreMultiply(m);
    m_Pivot = EditorBlockTurn(m, m_Pivot);
}

void CGameEditorBlock::GetLocation(GmIso4& out) const
{
    out.m_Rot = m_Location.m_Rot;
    out.m_Trans = m_Location.m_Trans * CellSize + m_Pivot;
}
