// A depth surface the viewport made for render targets whose size differs
// from the back buffer's; one per distinct size and format.
#pragma once

#include "foundation/base/MwTypes.h"
#include "platform/render/RenderRef.h"
#include "platform/render/RenderResources.h"

struct SDx8DepthBuffer
{
    u32 m_Width = 0;
    u32 m_Height = 0;
    s64 m_Bytes = 0;
    u32 m_Format = 0;
    CRenderRef<CRenderSurface> m_Surface;
};
