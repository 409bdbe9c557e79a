// CGameEditorBlockCell: one cubic cell covered by an editor block, as an
// offset in cells from the block's anchor cell. A counted node with no class
// of its own (it reports CMwNod's), made only by its block.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

class CGameEditorBlock;

class CGameEditorBlockCell : public CMwNod
{
public:
    CGameEditorBlockCell() = default;
    CGameEditorBlockCell(f32 x, f32 y, f32 z, CGameEditorBlock* block)
        : m_X(x), m_Y(y), m_Z(z), m_Block(block)
    {
    }

    f32 m_X = 0.0f;
    f32 m_Y = 0.0f;
    f32 m_Z = 0.0f;
    // Not counted: the block owns its cells.
    CGameEditorBlock* m_Block = nullptr;
};
