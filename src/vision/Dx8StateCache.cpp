#include "vision/Dx8StateCache.h"

#include "platform/render/RenderDevice.h"

namespace
{
CRenderDevice* s_Device = nullptr;
} // namespace

void Dx8StateCache::SetDevice(CRenderDevice* device)
{
    s_Device = device;
}

CRenderDevice* Dx8StateCache::GetDevice()
{
    return s_Device;
}

void Dx8StateCache::SetRenderState(u32 state, u32 value)
{
    if (s_Device)
        s_Device->SetRenderState(state, value);
}

void Dx8StateCache::SetStageState(u32 stage, u32 type, u32 value)
{
    if (s_Device)
        s_Device->SetTextureStageState(stage, type, value);
}

void Dx8StateCache::SetStageTexture(CRenderBaseTexture* texture, u32 stage)
{
    if (s_Device)
        s_Device->SetTexture(stage, texture);
}
