// Dx8VisualRecord: the buffer record of a visual (its vertex and index
// buffers) and its slot in the viewport's visual list. Least form: no
// buffers yet; the slot is what the visual slots write back.
#pragma once

#include "foundation/base/MwTypes.h"

class CMwNod;

struct Dx8VisualRecord
{
    CMwNod* m_Visual = nullptr;
    u32 m_Slot = 0;
};
