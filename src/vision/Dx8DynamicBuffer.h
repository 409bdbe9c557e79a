// A dynamic vertex or index buffer of the renderer: refilled every frame,
// made after every device creation or reset and dropped before the next.
#pragma once

#include "foundation/base/MwTypes.h"
#include "platform/render/RenderRef.h"
#include "platform/render/RenderResources.h"

struct SDx8DynamicBuffer
{
    CRenderRef<CRenderVertexBuffer> m_Vertices; // for a vertex buffer
    CRenderRef<CRenderIndexBuffer> m_Indices;   // for an index buffer
    u32 m_Size = 0;
    u32 m_Stride = 0;
    bool m_IsSoftware = false; // made for software vertex processing
    u32 m_FrameNumber = 0;
    bool m_IsDiscardPending = false; // the next lock of the frame discards

    // A new frame begins: its number goes up and the next lock discards.
    void NewFrame()
    {
        ++m_FrameNumber;
        m_IsDiscardPending = true;
    }
};
