// One entry of the viewport's render-target stack: the surfaces drawn into,
// their size and formats, what the target draws for, and whether pushing it
// also pushed a viewport rectangle.
#pragma once

#include "foundation/base/MwTypes.h"
#include "platform/render/RenderRef.h"
#include "platform/render/RenderResources.h"

struct SDx8RenderTarget
{
    u32 m_Width = 0;
    u32 m_Height = 0;
    u32 m_ColorFormat = 0;
    u32 m_DepthFormat = 0; // 0 without depth
    CRenderRef<CRenderSurface> m_Color;
    CRenderRef<CRenderSurface> m_Depth; // none allowed
    const void* m_Owner = nullptr;      // the bitmap or record the target draws for
    bool m_IsViewportPushed = false;

    bool HasSameSurfaces(const SDx8RenderTarget& other) const
    {
        return m_Color.Get() == other.m_Color.Get() && m_Depth.Get() == other.m_Depth.Get();
    }
};
