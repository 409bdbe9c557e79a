// Dx8IndexBuffer: a buffer of 16-bit indices and its size.
#pragma once

#include "foundation/base/MwTypes.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderRef.h"
#include "platform/render/RenderResources.h"
#include "platform/render/RenderTypes.h"

struct Dx8IndexBuffer
{
    u32 m_Count = 0;
    u32 m_Bytes = 0;
    CRenderRef<CRenderIndexBuffer> m_Buffer;

    // A write-only buffer of count indices; false (no buffer) when refused.
    bool Create(CRenderDevice* device, u32 count, u32 usage, u32 pool)
    {
        m_Count = count;
        m_Bytes = count * 2;
        m_Buffer = nullptr;
        if (device == nullptr || count == 0 ||
            RenderFailed(device->CreateIndexBuffer(m_Bytes, usage | RenderUsage_WriteOnly,
                                                   RenderFormat_Index16, pool, m_Buffer)))
        {
            m_Buffer = nullptr;
            return false;
        }
        return true;
    }
};
