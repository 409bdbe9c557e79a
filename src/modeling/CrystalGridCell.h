// CCrystalGridCell: one slot of a grid mesh, a unit box whose eight corners
// are filled or empty, with the edge points it owns and the faces and edges
// it generated.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/MwTypes.h"

class CCrystalCellContent;
class CCrystalEdge;
class CCrystalFace;
class CCrystalVertex;

class CCrystalGridCell
{
public:
    static constexpr u32 DirtyState = 3;
    static constexpr u32 DirtySides = 4;
    // The cell's faces, edges and points are built again whatever its state
    // and side mask: set on a cell moved by the grid's growth (the linking
    // pass may find its side mask unchanged, yet its extra-layer bits may
    // have changed) and on a cell whose neighbour dropped or gained a point
    // the cell's sides may use.
    static constexpr u32 DirtyForced = 8;
    static constexpr u32 DirtyPoints = 16;
    static constexpr u32 DirtyRebuild = DirtyState | DirtySides | DirtyForced;

    CCrystalGridCell() = default;
    CCrystalGridCell(const CCrystalGridCell&) = delete;
    CCrystalGridCell& operator=(const CCrystalGridCell&) = delete;

    u32 GetBuiltState() const { return m_StateWord & 0xFF; }
    u32 GetState() const { return (m_StateWord >> 8) & 0xFF; }
    u32 GetBuiltSideMask() const { return (m_StateWord >> 16) & 63; }
    u32 GetSideMask() const { return (m_StateWord >> 22) & 63; }
    // The current state; dirty bits 0-1 follow whether it differs from the
    // built one.
    void SetState(u32 state);
    // The current side mask; dirty bit 2 follows whether it differs from the
    // built one.
    void SetSideMask(u32 mask);
    // The built state and side mask take the current ones.
    void CommitState();

    // The three signed 10-bit offset fields (bits 30-31 are kept).
    s32 GetOffsetI() const { return SignExtend10(m_PatternOffset); }
    s32 GetOffsetJ() const { return SignExtend10(m_PatternOffset >> 10); }
    s32 GetOffsetK() const { return SignExtend10(m_PatternOffset >> 20); }
    void SetOffset(s32 i, s32 j, s32 k)
    {
        m_PatternOffset = (m_PatternOffset & 0xC0000000u) | (u32(i) & 0x3FF) | ((u32(j) & 0x3FF) << 10) |
                          ((u32(k) & 0x3FF) << 20);
    }
    bool HasOffset() const { return (m_PatternOffset & 0x3FFFFFFFu) != 0; }

    CCrystalVertex* m_Points[3] = {nullptr, nullptr, nullptr};
    f32 m_Extra[3] = {0.0f, 0.0f, 0.0f};
    f32 m_PointFractions[3] = {0.5f, 0.5f, 0.5f};
    u32 m_Dirty = 31;
    CExactArray<CCrystalFace*> m_Faces;
    CExactArray<CCrystalEdge*> m_Edges;
    // The two cube-edge ends of the side each edge stands for.
    CExactArray<u16> m_EdgeSides;
    u32 m_StateWord = 0;
    CCrystalCellContent* m_Pattern = nullptr;
    u32 m_PatternOffset = 0;

private:
    static s32 SignExtend10(u32 v)
    {
        v &= 0x3FF;
        return v & 0x200 ? s32(v) - 1024 : s32(v);
    }
};
