// Dx8PixelShaderRecord: device pixel shaders of the pixel-shader files.
#include "vision/Dx8PixelShaderRecord.h"

#include "platform/render/RenderDevice.h"
#include "plug/text/PlugFilePsh.h"

#include <algorithm>

void Dx8PixelShaderRecord::Update(CRenderDevice* device)
{
    if (m_File == nullptr || device == nullptr)
        return;
    const CFastBuffer<u32>& tokens = m_File->m_ShaderTokens;
    // The file's tokens are compared with the copy the shader was created from. Any difference
    // releases the device shader, so it is created again from the new tokens.
    const bool recompiled = tokens.GetCount() != m_CompiledTokens.size() ||
                            !std::equal(m_CompiledTokens.begin(), m_CompiledTokens.end(), tokens.GetData());
    if (recompiled)
    {
        Release(device);
        m_CompiledTokens.assign(tokens.GetData(), tokens.GetData() + tokens.GetCount());
    }
    // Created once for each token set; an empty token set creates nothing.
    if (m_Handle != -1 || m_CompiledTokens.empty())
        return;
    u32 handle = 0;
    // On failure m_Handle stays -1, and the next Update tries again.
    if (RenderSucceeded(device->CreatePixelShader(m_CompiledTokens.data(), handle)))
        m_Handle = static_cast<s32>(handle);
}

void Dx8PixelShaderRecord::Apply(CRenderDevice* device)
{
    Update(device);
    // Handle 0 is sent when no shader exists.
    if (device != nullptr)
        device->SetPixelShader(m_Handle >= 0 ? static_cast<u32>(m_Handle) : 0);
}

void Dx8PixelShaderRecord::Release(CRenderDevice* device)
{
    if (m_Handle != -1 && device != nullptr)
        device->DeletePixelShader(static_cast<u32>(m_Handle));
    // Reset even without a device.
    m_Handle = -1;
}
