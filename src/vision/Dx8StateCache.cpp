#include "vision/Dx8StateCache.h"

#include "platform/render/RenderDevice.h"

namespace
{
CRenderDevice* s_Device = nullptr;
u32 s_RenderStates[Dx8StateCache::RenderStateCount] = {};
CRenderBaseTexture* s_StageTextures[Dx8StateCache::StageCount] = {};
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
    if (state < RenderStateCount)
        s_RenderStates[state] = value;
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
    if (stage < StageCount)
        s_StageTextures[stage] = texture;
    if (s_Device)
        s_Device->SetTexture(stage, texture);
}

u32 Dx8StateCache::GetRenderState(u32 state)
{
    return state < RenderStateCount ? s_RenderStates[state] : 0;
}

CRenderBaseTexture* Dx8StateCache::GetStageTexture(u32 stage)
{
    return stage < StageCount ? s_StageTextures[stage] : nullptr;
}

void Dx8StateCache::ResetRenderStates()
{
    for (u32& value : s_RenderStates)
        value = 0;
    for (CRenderBaseTexture*& texture : s_StageTextures)
        texture = nullptr;
}
