// CCrystalGridMesh: a crystal mesh whose faces are generated from a
// three-dimensional grid of cells (CCrystalGridCell) through the cell case
// tables. Generation is incremental: only cells whose state or neighbourhood
// changed have their faces, edges and points rebuilt.
//
// Grid axis i runs along world -x, j along +z, k (the vertical) along +y.
#pragma once

#include "modeling/CrystalMesh.h"

#include <vector>

class CCrystalGridCell;

class CCrystalGridMesh : public CCrystalMesh
{
public:
    // m_GenFlags: the grid was resized (the linking pass runs twice), cells
    // changed (the face pass runs).
    static constexpr u32 GenResized = 1;
    static constexpr u32 GenCellsChanged = 2;

    // The working record with which one cell is generated.
    struct SCellBlock
    {
        GmVec3 m_StepI; // (-Sx, 0, 0)
        GmVec3 m_StepK; // (0, Sy, 0)
        GmVec3 m_StepJ; // (0, 0, Sz)
        GmVec3 m_Corner;
        // The cell, then its neighbours (i+1), (j+1), (k+1), (i+1, k+1),
        // (i+1, j+1), (j+1, k+1).
        CCrystalGridCell* m_Cells[7];
    };

    CCrystalGridMesh();
    ~CCrystalGridMesh() override;

    // Rebuilds the faces of the changed cells.
    void Generate();
    // Fills the block's cells of the slot; a neighbour whose step goes along
    // a flagged axis is left out.
    void GetCellBlock(u32 slot, SCellBlock& block, bool skipI, bool skipJ, bool skipK) const;
    void GetCellBlock(u32 slot, SCellBlock& block) const { GetCellBlock(slot, block, false, false, false); }

    // Grid set-up for the owners and the checks: an empty grid of X, Y, Z
    // cells (every old cell deleted with its faces, edges and points).
    void ResetGrid(u32 x, u32 y, u32 z);
    u32 GetSlotIndex(u32 a, u32 b, u32 c) const { return a + b * (m_CellCount[0] + 1) + c * m_LayerSize; }
    // The cell of a slot (extra layers included), or null.
    CCrystalGridCell* GetSlotCell(u32 a, u32 b, u32 c) const;
    // The cell of the slot, created (fully dirty) when missing; cells changed.
    CCrystalGridCell* EnsureSlotCell(u32 a, u32 b, u32 c);
    // Extra-layer bits of a slot: 1 beyond the last i layer, 2 beyond k, 4
    // beyond j.
    u32 GetAxisBits(u32 a, u32 b, u32 c) const;

    f32 m_CellSize[3] = {1.0f, 1.0f, 1.0f};
    f32 m_ChannelCorners[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    u32 m_GenFlags = 0;
    u32 m_CellCount[3] = {0, 0, 0};
    u32 m_LayerSize = 1;
    u32 m_SlotCount = 1;
    f32 m_WorldOrigin[3] = {0.0f, 0.0f, 0.0f};
    CExactArray<CCrystalGridCell*> m_Cells;

protected:
    // Deletes the cells' faces, edges and points from the mesh and the cells.
    void DeleteCells();

private:
    struct SSlotPos
    {
        u32 m_A, m_B, m_C;
    };
    SSlotPos SlotPos(u32 slot) const;
    void PrepareCells() {}
    void LinkCells();
    void LinkPair(CCrystalGridCell* lower, CCrystalGridCell* upper, u32 bit);
    void FacePass();
    // Own-point word of the cell's current state, less the points that leave
    // the grid.
    static u32 OwnPointsOf(const CCrystalGridCell* cell, u32 axisBits);
    // The edge point of a cube edge through the block; null when the owner
    // cell is missing or does not hold that point in its current state.
    CCrystalVertex* EdgePoint(const SCellBlock& block, const u32* ownerAxisBits, u32 edge) const;
    bool HasEdgePoint(const SCellBlock& block, const u32* ownerAxisBits, u32 edge) const;
    void SelectSides(u32 slot, u32 state, u32 mask, std::vector<u16>& out) const;
    void ReconcileCell(u32 slot, std::vector<CCrystalEdge*>& deadEdges,
                       std::vector<CCrystalVertex*>& deadVertices);
    void BuildCell(u32 slot);
    void BlockForSlot(u32 slot, SCellBlock& block, u32* ownerAxisBits) const;

    // Faces made by the build sweep, appended to m_Faces when it ends.
    std::vector<CCrystalFace*> m_NewFaces;
};
