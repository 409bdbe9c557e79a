// SDx8DrawState: the numbers of the draw being prepared: written by the
// stream and index preparation of a visual, read by its draw call.
#pragma once

#include "foundation/base/MwTypes.h"

class CRenderIndexBuffer;

struct SDx8DrawState
{
    u32 m_Fvf = 0;
    u32 m_ElementMask = 0;
    u32 m_IndexCount = 0;
    u32 m_StartIndex = 0;
    u32 m_VertexCount = 0;
    u32 m_BaseVertex = 0;
    // False when the stream or the indices could not be bound: nothing is drawn.
    bool m_IsReady = false;
    // Quads drawn from the shared quad indices: their number (drawn in
    // chunks the shared buffer holds).
    u32 m_SharedQuadCount = 0;
};
