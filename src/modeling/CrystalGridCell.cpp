// State bookkeeping of a grid cell.
#include "modeling/CrystalGridCell.h"

void CCrystalGridCell::SetState(u32 state)
{
    // Only the low 8 bits of the state are stored, in bits 8-15; e.g. 0x1A5 stores 0xA5.
    m_StateWord = (m_StateWord & ~0xFF00u) | ((state & 0xFF) << 8);
    if ((state & 0xFF) != GetBuiltState())
        m_Dirty |= DirtyState;
    else
        m_Dirty &= ~DirtyState;
}

void CCrystalGridCell::SetSideMask(u32 mask)
{
    // The current side mask takes bits 22-27, above the built one in bits 16-21.
    m_StateWord = (m_StateWord & ~(63u << 22)) | ((mask & 63) << 22);
    if ((mask & 63) != GetBuiltSideMask())
        m_Dirty |= DirtySides;
    else
        m_Dirty &= ~DirtySides;
}

void CCrystalGridCell::CommitState()
{
    // The dirty bits are left set; BuildCell clears them afterwards.
    m_StateWord =
        (m_StateWord & ~0x3FFFFFu) | (GetState() & 0xFF) | ((GetState() & 0xFF) << 8) | (GetSideMask() << 16);
}
