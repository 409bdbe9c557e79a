// A dynamic vertex or index buffer of the renderer: refilled every frame,
// made after every device creation or reset and dropped before the next.
// Vertex buffers are appended to front to back within a frame without
// overwriting what the frame already drew from, and discarded by the first
// append of the next frame (or when an append no longer fits).
#pragma once

#include "foundation/base/MwTypes.h"
#include "platform/render/RenderRef.h"
#include "platform/render/RenderResources.h"

class CRenderDevice;

struct SDx8DynamicBuffer
{
    // What the buffer serves.
    enum : u32
    {
        Use_Slot = 0,         // a vertex-processing slot's vertices or indices
        Use_PointSprites = 1, // point-sprite vertices
    };

    CRenderRef<CRenderVertexBuffer> m_Vertices; // for a vertex buffer
    CRenderRef<CRenderIndexBuffer> m_Indices;   // for an index buffer
    u32 m_Size = 0;                             // capacity in bytes
    u32 m_Stride = 0;
    bool m_IsSoftware = false; // made for software vertex processing
    u32 m_Use = Use_Slot;
    u32 m_Usage = 0; // creation usage, dynamic and write-only included
    u32 m_WritePosition = 0;
    u32 m_DiscardCount = 0;
    bool m_IsDiscardPending = false; // the next lock discards

    // A new frame begins: the discard count goes up and the next lock discards.
    void NewFrame()
    {
        ++m_DiscardCount;
        m_IsDiscardPending = true;
    }

    // Releases the vertex buffer and makes one of the given size; false
    // (and no buffer) when the device refuses it.
    bool Reallocate(CRenderDevice* device, u32 bytes);

    // Locks room for count vertices of the stride behind what the frame
    // wrote (from 0 with a discard when a discard is pending or they do not
    // fit). A buffer too small is made again to the needed size with a
    // warning, unless growing is refused. Null when there is no buffer, the
    // buffer is too small and may not grow, or the lock fails.
    u8* Append(CRenderDevice* device, u32 count, u32 stride, u32& startVertex, bool mayGrow = true);
    // Unlocks after Append.
    void Unlock();
};
