// SDx8DynamicBuffer: the append discipline of the dynamic vertex buffers.
#include "vision/Dx8DynamicBuffer.h"

#include "foundation/base/Log.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderTypes.h"

// Sets the size, clears the buffer and write position and marks a discard before creating. A
// failed creation still keeps the new size, and the next Append finds no buffer and returns null.
bool SDx8DynamicBuffer::Reallocate(CRenderDevice* device, u32 bytes)
{
    m_Size = bytes;
    m_Vertices = nullptr;
    m_WritePosition = 0;
    m_IsDiscardPending = true;
    if (device == nullptr)
        return false;
    const u32 usage = m_Usage | RenderUsage_Dynamic | RenderUsage_WriteOnly;
    if (RenderFailed(device->CreateVertexBuffer(bytes, usage, 0, RenderPool_Default, m_Vertices)))
    {
        m_Vertices = nullptr;
        return false;
    }
    return true;
}

u8* SDx8DynamicBuffer::Append(CRenderDevice* device, u32 count, u32 stride, u32& startVertex, bool mayGrow)
{
    startVertex = 0;
    if (stride == 0 || count == 0)
        return nullptr;
    // The product is taken in 64 bits: 70000 vertices of 64000 bytes would pass u32, and such
    // requests return null.
    const u64 needed64 = static_cast<u64>(count) * stride;
    if (needed64 > 0xFFFFFFFFu)
        return nullptr;
    const u32 needed = static_cast<u32>(needed64);
    if (m_Size < needed)
    {
        if (!mayGrow)
            return nullptr;
        LogLine.Clear();
        LogLine.AppendFormat(
            "Dx8DynamicVB Warning : reallocating vertex buffer up to %u vertices (%u byte size, "
            "%u total)\r\n",
            count, stride, needed);
        LogFlush();
        // The result is not checked here; the buffer test below returns null after a failure.
        Reallocate(device, needed);
    }
    if (!m_Vertices)
        return nullptr;

    // The start is rounded up to a whole vertex of this stride. A write position of 100 with
    // stride 32 gives vertex 4 at byte 128, so appends of different strides can share the buffer.
    u64 start = (static_cast<u64>(m_WritePosition) + stride - 1) / stride;
    u64 offset = start * stride;
    u32 flags = RenderLock_NoOverwrite | RenderLock_NoSysLock;
    // A pending discard, or a range past the end, restarts at 0 with a discard lock. Otherwise
    // no-overwrite keeps the data the frame already drew from.
    if (m_IsDiscardPending || offset + needed > m_Size)
    {
        offset = 0;
        start = 0;
        m_IsDiscardPending = false;
        ++m_DiscardCount;
        flags = RenderLock_Discard | RenderLock_NoSysLock;
    }
    u8* data = nullptr;
    if (RenderFailed(m_Vertices->Lock(static_cast<u32>(offset), needed, &data, flags)) || data == nullptr)
        return nullptr;
    // The next Append starts past this lock's range.
    m_WritePosition = static_cast<u32>(offset) + needed;
    startVertex = static_cast<u32>(start);
    return data;
}

void SDx8DynamicBuffer::Unlock()
{
    if (m_Vertices)
        m_Vertices->Unlock();
}
