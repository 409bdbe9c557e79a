// The grid mesh's generation: the linking pass between neighbouring cells,
// the removal sweep that reconciles the changed cells' edges and points, and
// the build sweep that places points and makes the faces.
#include "modeling/CrystalGridMesh.h"
#include "modeling/CrystalCellTables.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalGridCell.h"
#include "modeling/CrystalVertex.h"

#include <unordered_set>

namespace
{
// Block index of the cell owning each step (di, dj, dk) in {0, 1}.
u32 BlockIndexOfStep(u32 di, u32 dj, u32 dk)
{
    // The entries follow the order in which GetCellBlock fills m_Cells: (1,0,0) gives 1, (0,1,0)
    // 2, (0,0,1) 3, (1,0,1) 4, (1,1,0) 5, (0,1,1) 6 and the zero step 0.
    static constexpr u8 Index[2][2][2] = {{{0, 3}, {2, 6}}, {{1, 4}, {5, 0xFF}}};
    return Index[di][dj][dk];
}

// Removes every listed element from the mesh list in one pass, keeping the
// order of the others.
template <class T>
void TakeOutAll(CExactArray<T*>& list, const std::unordered_set<const void*>& gone)
{
    // With nothing to remove, the list is left untouched and no lookups are made.
    if (gone.empty())
        return;
    // The list is compacted in place. kept is the write position and is never ahead of n, so each
    // survivor moves at most once and keeps its relative order; e.g. removing B from A,B,C,D gives
    // A,C,D with count 3.
    u32 kept = 0;
    for (u32 n = 0; n < list.GetCount(); ++n)
        if (!gone.count(list[n]))
            list[kept++] = list[n];
    list.SetCount(kept);
}
} // namespace

CCrystalGridMesh::CCrystalGridMesh()
{
    // A fresh mesh has one empty slot until ResetGrid sizes the grid.
    m_Cells.SetCount(1);
    m_Cells[0] = nullptr;
    // Paired with ReleaseCellTables in the destructor.
    AcquireCellTables();
}

CCrystalGridMesh::~CCrystalGridMesh()
{
    for (CCrystalGridCell* cell : m_Cells)
        delete cell;
    m_Cells.Clear();
    ReleaseCellTables();
}

CCrystalGridMesh::SSlotPos CCrystalGridMesh::SlotPos(u32 slot) const
{
    // Slots are laid out as a + b*row + c*layer, with row = X+1 and layer = (X+1)(Y+1); e.g. X=2
    // and Y=1 give row 3 and layer 6, and slot 10 decodes to (1, 1, 1).
    const u32 row = m_CellCount[0] + 1;
    return {slot % row, (slot % m_LayerSize) / row, slot / m_LayerSize};
}

u32 CCrystalGridMesh::GetAxisBits(u32 a, u32 b, u32 c) const
{
    // An index equal to the cell count on an axis is the extra upper layer. The bits are 1 for a,
    // 2 for c and 4 for b, the same bits LinkCells passes for neighbours along those axes.
    return (a == m_CellCount[0] ? 1u : 0u) | (c == m_CellCount[2] ? 2u : 0u) |
           (b == m_CellCount[1] ? 4u : 0u);
}

CCrystalGridCell* CCrystalGridMesh::GetSlotCell(u32 a, u32 b, u32 c) const
{
    // Indices up to and including the cell count are valid, because each axis has count+1 slots;
    // anything past that returns null instead of indexing m_Cells.
    if (a > m_CellCount[0] || b > m_CellCount[1] || c > m_CellCount[2])
        return nullptr;
    return m_Cells[GetSlotIndex(a, b, c)];
}

CCrystalGridCell* CCrystalGridMesh::EnsureSlotCell(u32 a, u32 b, u32 c)
{
    if (a > m_CellCount[0] || b > m_CellCount[1] || c > m_CellCount[2])
        return nullptr;
    CCrystalGridCell*& cell = m_Cells[GetSlotIndex(a, b, c)];
    if (!cell)
        cell = new CCrystalGridCell;
    // The flag is set even when the cell already existed, so any call makes Generate run the face
    // pass.
    m_GenFlags |= GenCellsChanged;
    return cell;
}

void CCrystalGridMesh::DeleteCells()
{
    std::unordered_set<const void*> edges, vertices;
    // Faces go straight to RemoveFace; edges and points are gathered in sets, so a pointer reached
    // twice is freed once.
    for (CCrystalGridCell*& cell : m_Cells)
    {
        if (!cell)
            continue;
        for (CCrystalFace* face : cell->m_Faces)
            RemoveFace(face);
        for (CCrystalEdge* edge : cell->m_Edges)
            edges.insert(edge);
        for (CCrystalVertex* point : cell->m_Points)
            if (point)
                vertices.insert(point);
    }
    // The mesh lists drop them before they are deleted, so the lists never hold a freed pointer.
    TakeOutAll(m_Edges, edges);
    TakeOutAll(m_Vertices, vertices);
    for (const void* edge : edges)
        delete static_cast<const CCrystalEdge*>(edge);
    for (const void* vertex : vertices)
        delete static_cast<const CCrystalVertex*>(vertex);
    for (CCrystalGridCell*& cell : m_Cells)
    {
        delete cell;
        cell = nullptr;
    }
}

void CCrystalGridMesh::ResetGrid(u32 x, u32 y, u32 z)
{
    // DeleteCells walks the old array, so it has to run before the counts and m_Cells change.
    DeleteCells();
    m_CellCount[0] = x;
    m_CellCount[1] = y;
    m_CellCount[2] = z;
    // Each axis has one slot more than its cell count; e.g. x=2, y=1, z=1 give a layer of 6 and 12
    // slots.
    m_LayerSize = (x + 1) * (y + 1);
    m_SlotCount = m_LayerSize * (z + 1);
    m_Cells.Clear();
    m_Cells.SetCount(m_SlotCount);
    for (CCrystalGridCell*& cell : m_Cells)
        cell = nullptr;
    m_GenFlags |= GenResized | GenCellsChanged;
}

void CCrystalGridMesh::GetCellBlock(u32 slot, SCellBlock& block, bool skipI, bool skipJ, bool skipK) const
{
    const SSlotPos p = SlotPos(slot);
    const f32 sx = m_CellSize[0], sy = m_CellSize[1], sz = m_CellSize[2];
    // Grid axis a runs along world -x, b along +z and c along +y; m_StepI, m_StepJ and m_StepK are
    // the world steps for a, b and c.
    block.m_StepI = {-sx, 0.0f, 0.0f};
    block.m_StepK = {0.0f, sy, 0.0f};
    block.m_StepJ = {0.0f, 0.0f, sz};
    // The corner is the slot's own grid point; e.g. slot (1, 0, 2) with unit cell size lies at
    // origin + (-1, 2, 0).
    block.m_Corner = {m_WorldOrigin[0] - f32(p.m_A) * sx, m_WorldOrigin[1] + f32(p.m_C) * sy,
                      m_WorldOrigin[2] + f32(p.m_B) * sz};
    // A slot on an upper boundary has no neighbour along that axis; without the skip, slot+1 from
    // a = X would land on a = 0 of the next row.
    skipI = skipI || p.m_A >= m_CellCount[0];
    skipJ = skipJ || p.m_B >= m_CellCount[1];
    skipK = skipK || p.m_C >= m_CellCount[2];
    const u32 di = 1, dj = m_CellCount[0] + 1, dk = m_LayerSize;
    auto at = [&](bool stepI, bool stepJ, bool stepK) -> CCrystalGridCell*
    {
        if ((stepI && skipI) || (stepJ && skipJ) || (stepK && skipK))
            return nullptr;
        return m_Cells[slot + (stepI ? di : 0) + (stepJ ? dj : 0) + (stepK ? dk : 0)];
    };
    // The block order is self, +a, +b, +c, +a+c, +a+b and +b+c; BlockIndexOfStep maps steps to
    // these positions.
    block.m_Cells[0] = m_Cells[slot];
    block.m_Cells[1] = at(true, false, false);
    block.m_Cells[2] = at(false, true, false);
    block.m_Cells[3] = at(false, false, true);
    block.m_Cells[4] = at(true, false, true);
    block.m_Cells[5] = at(true, true, false);
    block.m_Cells[6] = at(false, true, true);
}

void CCrystalGridMesh::BlockForSlot(u32 slot, SCellBlock& block, u32* ownerAxisBits) const
{
    const SSlotPos p = SlotPos(slot);
    const u32 axis = GetAxisBits(p.m_A, p.m_B, p.m_C);
    // The axis bits come as a=1, c=2, b=4, which is why the masks passed for skipJ and skipK look
    // crossed.
    GetCellBlock(slot, block, axis & 1, axis & 4, axis & 2);
    const u32 steps[7][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 1}};
    // Each present cell gets its own boundary bits. An absent one gets 7, which would clear every
    // own point in OwnPointsOf.
    for (u32 n = 0; n < 7; ++n)
        ownerAxisBits[n] = block.m_Cells[n]
                               ? GetAxisBits(p.m_A + steps[n][0], p.m_B + steps[n][1], p.m_C + steps[n][2])
                               : 7u;
}

u32 CCrystalGridMesh::OwnPointsOf(const CCrystalGridCell* cell, u32 axisBits)
{
    // A cell on the a, c or b boundary cannot own point 0, 1 or 2 respectively, the point lying
    // along that axis; e.g. own points 0b111 at a = X give 0b110.
    return GetCellOwnPoints(cell->GetState()) & ~axisBits & 7u;
}

bool CCrystalGridMesh::HasEdgePoint(const SCellBlock& block, const u32* ownerAxisBits, u32 edge) const
{
    // Each of the 12 cube edges is owned by one cell of the block and by one of that cell's three
    // points.
    const SCrystalEdgeOwner& owner = CubeEdgeOwners[edge];
    const u32 index = BlockIndexOfStep(owner.m_Di, owner.m_Dj, owner.m_Dk);
    const CCrystalGridCell* cell = block.m_Cells[index];
    // False when the owning cell is absent or does not own that point in its current state.
    return cell && ((OwnPointsOf(cell, ownerAxisBits[index]) >> owner.m_Point) & 1);
}

CCrystalVertex* CCrystalGridMesh::EdgePoint(const SCellBlock& block, const u32* ownerAxisBits, u32 edge) const
{
    if (!HasEdgePoint(block, ownerAxisBits, edge))
        return nullptr;
    const SCrystalEdgeOwner& owner = CubeEdgeOwners[edge];
    return block.m_Cells[BlockIndexOfStep(owner.m_Di, owner.m_Dj, owner.m_Dk)]->m_Points[owner.m_Point];
}

void CCrystalGridMesh::SelectSides(u32 slot, u32 state, u32 mask, std::vector<u16>& out) const
{
    out.clear();
    const SSlotPos p = SlotPos(slot);
    const u32 axis = GetAxisBits(p.m_A, p.m_B, p.m_C);
    // Axis values 3, 5, 6 and 7 mean two or three upper boundaries; such cells get an empty list.
    if (axis != 0 && axis != 1 && axis != 2 && axis != 4)
        return; // a corner cell has no side
    SCellBlock block;
    u32 ownerAxis[7];
    BlockForSlot(slot, block, ownerAxis);
    const SCrystalCellSides& sides = GetCellSides(state);
    // Each kept side is packed with its first end in the low byte and its second in the high byte;
    // e.g. ends 3 and 7 give 0x0703.
    for (u32 n = 0; n < sides.m_Count; ++n)
    {
        const SCrystalCellSide& side = sides.m_Sides[n];
        bool selected;
        // An inner cell takes a side whose face-only bits meet the mask, or a side that lies on no
        // high face and is not face-only. A one-boundary cell takes only sides on the low face of
        // its own axis.
        if (axis == 0)
            selected = (side.m_FaceOnly & mask) != 0 ||
                       (HighFacesOfEdges(side.m_Ends[0], side.m_Ends[1]) == 0 && side.m_FaceOnly == 0);
        else
            selected = (side.m_LowFaces & axis) != 0;
        // A side whose point the owner cell lacks (a grid whose neighbours
        // disagree on a shared corner) is left out.
        if (selected && HasEdgePoint(block, ownerAxis, side.m_Ends[0]) &&
            HasEdgePoint(block, ownerAxis, side.m_Ends[1]))
            out.push_back(u16(side.m_Ends[0] | (side.m_Ends[1] << 8)));
    }
}

void CCrystalGridMesh::LinkPair(CCrystalGridCell* lower, CCrystalGridCell* upper, u32 bit)
{
    // Both masks come from the polygon tables for the current states, not from the side masks
    // stored in the cells.
    const u32 mA = GetCellPolygons(lower->GetState()).m_SideMask;
    const u32 mB = GetCellPolygons(upper->GetState()).m_SideMask;
    // The shared face is always taken off the lower cell's high side. Bits 1, 2 and 4 are high
    // faces; 8, 16 and 32 are the matching low faces.
    lower->SetSideMask(lower->GetSideMask() & ~bit);
    const bool a = (mA & bit) != 0, b = (mB & (8 * bit)) != 0;
    const u32 upperMask = upper->GetSideMask();
    // The upper cell keeps the shared face on its low side only when exactly one of the two states
    // has a side there; e.g. if lower's table has bit 1 and upper's lacks bit 8, upper gains bit
    // 8. SetSideMask keeps the dirty bits in step.
    upper->SetSideMask(a != b ? upperMask | 8 * bit : upperMask & ~(8 * bit));
}

void CCrystalGridMesh::LinkCells()
{
    const u32 stepJ = m_CellCount[0] + 1;
    // There is one pass per axis, each visiting every slot; a pair is linked only along that
    // pass's axis.
    for (u32 axis = 0; axis < 3; ++axis) // along i, then j, then k
    {
        for (u32 slot = 0; slot < m_SlotCount; ++slot)
        {
            CCrystalGridCell* lower = m_Cells[slot];
            if (!lower)
                continue;
            const SSlotPos p = SlotPos(slot);
            // The index tests keep slot+1, slot+row and slot+layer inside the same row, layer and
            // array.
            if (axis == 0 && p.m_A < m_CellCount[0] && m_Cells[slot + 1])
                LinkPair(lower, m_Cells[slot + 1], 1);
            else if (axis == 1 && p.m_B < m_CellCount[1] && m_Cells[slot + stepJ])
                LinkPair(lower, m_Cells[slot + stepJ], 4);
            else if (axis == 2 && p.m_C < m_CellCount[2] && m_Cells[slot + m_LayerSize])
                LinkPair(lower, m_Cells[slot + m_LayerSize], 2);
        }
    }
}

void CCrystalGridMesh::Generate()
{
    PrepareCells();
    LinkCells();
    // After a resize, the linking runs a second time.
    if (m_GenFlags & GenResized)
    {
        LinkCells();
        m_GenFlags &= ~GenResized;
    }
    // With no generation flags left, only Update runs; faces, edges and points stay as they are.
    if (m_GenFlags == 0)
    {
        Update();
        return;
    }
    if (m_GenFlags & GenCellsChanged)
        FacePass();
    m_GenFlags = 0;
    // Texture coordinates are marked as changed after any rebuild.
    m_ChangedFlags = ChangedTexCoords;
    NormalizeEdgeOrder();
    Update();
}

void CCrystalGridMesh::ReconcileCell(u32 slot, std::vector<CCrystalEdge*>& deadEdges,
                                     std::vector<CCrystalVertex*>& deadVertices)
{
    CCrystalGridCell* cell = m_Cells[slot];
    std::vector<u16> sides;
    // Sides are chosen from the current state and mask, because CommitState has not run yet.
    SelectSides(slot, cell->GetState(), cell->GetSideMask(), sides);

    const u32 oldCount = cell->m_Edges.GetCount();
    std::vector<CCrystalEdge*> old(cell->m_Edges.begin(), cell->m_Edges.end());
    std::vector<u16> oldSides(cell->m_EdgeSides.begin(), cell->m_EdgeSides.end());
    cell->m_Edges.Clear();
    cell->m_EdgeSides.Clear();
    cell->m_Edges.SetCount(u32(sides.size()));
    cell->m_EdgeSides.SetCount(u32(sides.size()));
    for (u32 n = 0; n < sides.size(); ++n)
    {
        const u16 s = sides[n];
        const u16 flipped = u16((s >> 8) | ((s & 0xFF) << 8));
        CCrystalEdge* edge = nullptr;
        // An old edge is reused when it stood for the same side in either direction; e.g. a stored
        // 0x0307 matches a new side 0x0703. It is nulled so it is reused at most once.
        for (u32 o = 0; o < oldCount && !edge; ++o)
        {
            if (old[o] && (oldSides[o] == s || oldSides[o] == flipped))
            {
                edge = old[o];
                old[o] = nullptr;
            }
        }
        cell->m_Edges[n] = edge ? edge : NewEdge();
        cell->m_EdgeSides[n] = s;
    }
    // Old edges left unmatched are handed back for the caller to delete.
    for (CCrystalEdge* edge : old)
        if (edge)
            deadEdges.push_back(edge);

    const SSlotPos p = SlotPos(slot);
    // Points follow the cell's own-point bits: missing ones are made, unneeded ones are handed
    // back and kept ones stay.
    const u32 word = OwnPointsOf(cell, GetAxisBits(p.m_A, p.m_B, p.m_C));
    for (u32 n = 0; n < 3; ++n)
    {
        const bool named = (word >> n) & 1;
        if (named && !cell->m_Points[n])
            cell->m_Points[n] = NewVertex();
        else if (!named && cell->m_Points[n])
        {
            deadVertices.push_back(cell->m_Points[n]);
            cell->m_Points[n] = nullptr;
        }
    }
    // New and kept points alike get their positions placed by BuildCell.
    cell->m_Dirty |= CCrystalGridCell::DirtyPoints;
}

void CCrystalGridMesh::FacePass()
{
    // A cell whose own points change has its neighbours that use them built
    // again; in a grid whose cells agree on shared corners those changed
    // state too and nothing is added.
    std::vector<u32> changed;
    for (u32 slot = 0; slot < m_SlotCount; ++slot)
        if (m_Cells[slot] && (m_Cells[slot]->m_Dirty & CCrystalGridCell::DirtyRebuild))
            changed.push_back(slot);
    for (u32 slot : changed)
    {
        const CCrystalGridCell* cell = m_Cells[slot];
        const SSlotPos p = SlotPos(slot);
        u32 present = 0;
        for (u32 n = 0; n < 3; ++n)
            present |= cell->m_Points[n] ? 1u << n : 0u;
        // moved holds the point bits that ReconcileCell will add or drop for this cell.
        const u32 moved = present ^ OwnPointsOf(cell, GetAxisBits(p.m_A, p.m_B, p.m_C));
        if (!moved)
            continue;
        for (u32 e = 0; e < 12; ++e)
        {
            const SCrystalEdgeOwner& owner = CubeEdgeOwners[e];
            // A point owned at step (di, dj, dk) is used by the cell that far below this one; the
            // index tests keep the subtraction from wrapping below zero.
            if (!((moved >> owner.m_Point) & 1) || p.m_A < owner.m_Di || p.m_B < owner.m_Dj ||
                p.m_C < owner.m_Dk)
                continue;
            // Cells already being rebuilt are left as they are; others get DirtyForced, which is
            // part of DirtyRebuild.
            if (CCrystalGridCell* user =
                    GetSlotCell(p.m_A - owner.m_Di, p.m_B - owner.m_Dj, p.m_C - owner.m_Dk))
                if (!(user->m_Dirty & CCrystalGridCell::DirtyRebuild))
                    user->m_Dirty |= CCrystalGridCell::DirtyForced;
        }
    }
    // The second scan also picks up the cells just forced.
    changed.clear();
    for (u32 slot = 0; slot < m_SlotCount; ++slot)
        if (m_Cells[slot] && (m_Cells[slot]->m_Dirty & CCrystalGridCell::DirtyRebuild))
            changed.push_back(slot);

    // Removal sweep: faces first (they may use points of other changed
    // cells), then edges and points.
    for (u32 slot : changed)
    {
        CCrystalGridCell* cell = m_Cells[slot];
        for (CCrystalFace* face : cell->m_Faces)
            RemoveFace(face);
        cell->m_Faces.Clear();
    }
    // The sets take every edge and point the changed cells held before reconciling, reused ones
    // included, so all of them leave the lists.
    std::unordered_set<const void*> oldEdges, oldVertices;
    std::vector<CCrystalEdge*> deadEdges;
    std::vector<CCrystalVertex*> deadVertices;
    for (u32 slot : changed)
    {
        CCrystalGridCell* cell = m_Cells[slot];
        for (CCrystalEdge* edge : cell->m_Edges)
            oldEdges.insert(edge);
        for (CCrystalVertex* point : cell->m_Points)
            if (point)
                oldVertices.insert(point);
        ReconcileCell(slot, deadEdges, deadVertices);
    }
    // Each changed cell's edges and points move together to the lists' ends.
    TakeOutAll(m_Edges, oldEdges);
    TakeOutAll(m_Vertices, oldVertices);
    // Dead edges and points are freed only after the lists have dropped them.
    for (CCrystalEdge* edge : deadEdges)
        delete edge;
    for (CCrystalVertex* vertex : deadVertices)
        delete vertex;
    // The new list lengths are the untouched entries plus each changed cell's edges and points
    // after reconciling.
    u32 edgeCount = m_Edges.GetCount(), vertexCount = m_Vertices.GetCount();
    for (u32 slot : changed)
    {
        edgeCount += m_Cells[slot]->m_Edges.GetCount();
        for (CCrystalVertex* point : m_Cells[slot]->m_Points)
            vertexCount += point ? 1 : 0;
    }
    // The changed cells' entries are written after the untouched ones, cell by cell in slot order.
    u32 nextEdge = m_Edges.GetCount(), nextVertex = m_Vertices.GetCount();
    m_Edges.SetCount(edgeCount);
    m_Vertices.SetCount(vertexCount);
    for (u32 slot : changed)
    {
        CCrystalGridCell* cell = m_Cells[slot];
        for (CCrystalEdge* edge : cell->m_Edges)
            m_Edges[nextEdge++] = edge;
        for (CCrystalVertex* point : cell->m_Points)
            if (point)
                m_Vertices[nextVertex++] = point;
    }

    // Build sweep: the corner cell, the edge rows downward, the layers, then
    // the inner cells, each group in decreasing slot order. The new faces
    // join the mesh's list together at the end.
    const u32 X = m_CellCount[0], Y = m_CellCount[1], Z = m_CellCount[2];
    auto visit = [&](u32 slot)
    {
        if (m_Cells[slot] && m_Cells[slot]->m_Dirty)
            BuildCell(slot);
    };
    // The corner cell (X, Y, Z) comes first.
    visit(GetSlotIndex(X, Y, Z));
    // Next come the three boundary rows that meet at the corner, each running from the cell beside
    // the corner down to index 0.
    for (u32 i = X; i-- > 0;)
        visit(GetSlotIndex(i, Y, Z));
    for (u32 j = Y; j-- > 0;)
        visit(GetSlotIndex(X, j, Z));
    for (u32 k = Z; k-- > 0;)
        visit(GetSlotIndex(X, Y, k));
    // The groups are the c boundary layer (axis 2), then b (4), then a (1), then the inner cells
    // (0). Slots on two boundaries lie on the rows above and match no group.
    for (u32 group = 0; group < 4; ++group)
    {
        for (u32 slot = m_SlotCount; slot-- > 0;)
        {
            const SSlotPos p = SlotPos(slot);
            const u32 axis = GetAxisBits(p.m_A, p.m_B, p.m_C);
            static constexpr u32 GroupAxis[4] = {2, 4, 1, 0};
            if (axis == GroupAxis[group])
                visit(slot);
        }
    }
    // The faces built in this pass are appended to the mesh list in build order.
    const u32 faceCount = m_Faces.GetCount();
    m_Faces.SetCount(faceCount + u32(m_NewFaces.size()));
    for (u32 n = 0; n < m_NewFaces.size(); ++n)
        m_Faces[faceCount + n] = m_NewFaces[n];
    m_NewFaces.clear();
}

void CCrystalGridMesh::BuildCell(u32 slot)
{
    CCrystalGridCell* cell = m_Cells[slot];
    SCellBlock block;
    u32 ownerAxis[7];
    BlockForSlot(slot, block, ownerAxis);
    const SSlotPos p = SlotPos(slot);
    const u32 axis = GetAxisBits(p.m_A, p.m_B, p.m_C);

    // A rebuilt cell adopts its current state as built and rewires its edges and faces; a cell
    // with only DirtyPoints goes straight to placing points.
    if (cell->m_Dirty & CCrystalGridCell::DirtyRebuild)
    {
        cell->CommitState();
        // Each edge's ends are the owner points of its two cube edges. Every changed cell was
        // reconciled before the build sweep, so the neighbours' points are current.
        for (u32 n = 0; n < cell->m_Edges.GetCount(); ++n)
        {
            const u16 s = cell->m_EdgeSides[n];
            cell->m_Edges[n]->SetVertices(EdgePoint(block, ownerAxis, s & 0xFF),
                                          EdgePoint(block, ownerAxis, s >> 8));
        }
        // Cells on two or three boundaries make no polygons.
        const bool inner = axis == 0;
        const bool oneAxis = axis == 1 || axis == 2 || axis == 4;
        const u32 mask = cell->GetBuiltSideMask();
        const SCrystalCellPolygons& polygons = GetCellPolygons(cell->GetBuiltState());
        for (u32 n = 0; n < polygons.m_Count && (inner || oneAxis); ++n)
        {
            const SCrystalCellPolygon& polygon = polygons.m_Polygons[n];
            bool selected;
            // An inner cell keeps polygons with no face bits or whose bits meet the built mask. A
            // one-boundary cell keeps polygons that meet the mask and lie on its axis's low face
            // (axis << 3, e.g. 4 gives 32).
            if (inner)
                selected = polygon.m_FaceMask == 0 || (polygon.m_FaceMask & mask) != 0;
            else
                selected = (polygon.m_FaceMask & mask) != 0 && (polygon.m_FaceMask & (axis << 3)) != 0;
            if (!selected)
                continue;
            CCrystalVertex* corners[4] = {};
            bool complete = true;
            for (u32 c = 0; c < polygon.m_CornerCount; ++c)
            {
                corners[c] = EdgePoint(block, ownerAxis, polygon.m_Corners[c]);
                complete = complete && corners[c];
            }
            if (!complete)
                continue; // a point its owner lacks: the polygon is left out
            const bool quad = polygon.m_CornerCount == 4;
            CCrystalFace* face = NewFace(quad ? ECrystalFace_Quad : ECrystalFace_Triangle);
            // Each face gets one channel whose corners are the first three or four pairs of
            // m_ChannelCorners; a negative index skips writing them.
            const s32 channel = face->AddTexCoordChannel();
            const GmVec2 pairs[4] = {{m_ChannelCorners[0], m_ChannelCorners[1]},
                                     {m_ChannelCorners[2], m_ChannelCorners[3]},
                                     {m_ChannelCorners[4], m_ChannelCorners[5]},
                                     {m_ChannelCorners[6], m_ChannelCorners[7]}};
            if (channel >= 0)
                face->SetChannelCorners(u32(channel), pairs, quad ? 4 : 3);
            face->m_Mesh = this;
            m_NewFaces.push_back(face);
            CrystalAppend(cell->m_Faces, face);
            if (quad)
            {
                // The cyclic polygon becomes the grid-order corners A, B, D, C.
                face->SetVertex(corners[0], 0);
                face->SetVertex(corners[1], 1);
                face->SetVertex(corners[2], 3);
                face->SetVertex(corners[3], 2);
            }
            else
            {
                for (u32 c = 0; c < 3; ++c)
                    face->SetVertex(corners[c], c);
            }
        }
    }
    // Each point is placed on its cube edge at its fraction: point 0 along a, point 1 along c and
    // point 2 along b. For example, a cell size of 2 on a with fraction 0.5 puts point 0 one unit
    // towards -x from the corner.
    if (cell->m_Dirty & CCrystalGridCell::DirtyPoints)
    {
        const f32* f = cell->m_PointFractions;
        if (cell->m_Points[0])
            cell->m_Points[0]->m_Position = block.m_Corner + block.m_StepI * f[0];
        if (cell->m_Points[1])
            cell->m_Points[1]->m_Position = block.m_Corner + block.m_StepK * f[1];
        if (cell->m_Points[2])
            cell->m_Points[2]->m_Position = block.m_Corner + block.m_StepJ * f[2];
    }
    // Every dirty bit is cleared, forced included, so the cell is skipped until something marks it
    // again.
    cell->m_Dirty = 0;
}
