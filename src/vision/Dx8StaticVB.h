// SDx8StaticVB: a managed vertex buffer holding the static geometry of one or
// more visuals of the same stride and usage, back to back.
#pragma once

#include "foundation/base/MwTypes.h"
#include "platform/render/RenderRef.h"
#include "platform/render/RenderResources.h"

#include <utility>
#include <vector>

struct Dx8VisualRecord;

struct SDx8StaticVB
{
    u32 m_Stride = 0;
    u32 m_BytesToCreate = 0; // 0: the buffer must be made (again)
    u32 m_BytesUsed = 0;
    u32 m_Usage = 0;
    u32 m_RefCount = 0; // one per visual slot using it
    CRenderRef<CRenderVertexBuffer> m_Buffer;
    // The visual slots it holds, in their order in the buffer.
    std::vector<std::pair<Dx8VisualRecord*, u32>> m_Visuals;
};
