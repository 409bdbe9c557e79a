// The OpenGL backend's Direct3D object: a recording system whose profile is
// read from the OpenGL context and SDL's display modes, and whose devices
// are OpenGL devices.
#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "platform/render/GlContext.h"
#include "platform/render/GlDevice.h"
#include "platform/render/RenderReport.h"
#include "platform/render/RenderStartup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Read by ProfileOf when the system is created, so SetRenderGlMemoryBudget must run before
// RenderCreateGlSystem to affect a profile.
uint64_t s_GlMemoryBudget = 256ull * 1024 * 1024;

// Capability bits of the caps record this backend sets (the numbering of
// the interface it answers).
enum : uint32_t
{
    // Values repeat across names (0x1 for a present interval, texture generation and wrap
    // addressing) because each bit belongs to a different caps field.
    CapsPresentIntervalOne = 0x1,
    RasterFogVertex = 0x80,
    RasterWFog = 0x100000,
    VertexTexGen = 0x1,
    VertexMaterialSource = 0x2,
    VertexDirectionalLights = 0x8,
    VertexPositionalLights = 0x10,
    VertexLocalViewer = 0x20,
    CapsPresentIntervalImmediate = 0x80000000,
    Caps2FullScreenGamma = 0x20000,
    FilterMinPoint = 0x100,
    FilterMinLinear = 0x200,
    FilterMinAnisotropic = 0x400,
    FilterMipPoint = 0x10000,
    FilterMipLinear = 0x20000,
    FilterMagPoint = 0x1000000,
    FilterMagLinear = 0x2000000,
    FilterMagAnisotropic = 0x4000000,
    AddressWrap = 0x1,
    AddressMirror = 0x2,
    AddressClamp = 0x4,
    AddressBorder = 0x8,
    AddressIndependentUV = 0x10,
    FvfTexCoordCountMask = 0xFFFF,
    PrimitiveMaskZ = 0x2,
    PrimitiveCullNone = 0x10,
    PrimitiveCullCW = 0x20,
    PrimitiveCullCCW = 0x40,
    PrimitiveColorWriteEnable = 0x80,
    ShadeColorGouraudRgb = 0x8,
    ShadeAlphaGouraudBlend = 0x4000,
    StencilAllOps = 0xFF,
};

// Formats with exactly 16 bits per pixel report R5G6B5, and every other depth reports X8R8G8B8.
uint32_t DisplayFormat(Uint32 sdlFormat)
{
    return SDL_BITSPERPIXEL(sdlFormat) == 16 ? RenderFormat_R5G6B5 : RenderFormat_X8R8G8B8;
}

SRenderDisplayMode ModeOf(const SDL_DisplayMode& mode)
{
    // SDL's refresh rate passes through as given; CheckPresentParameters matches a requested rate
    // of 0 against any mode.
    return {static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h),
            static_cast<uint32_t>(mode.refresh_rate), DisplayFormat(mode.format)};
}

void CopyText(char (&to)[SRenderAdapterIdentifier::TextSize], const std::string& text)
{
    // The field is zero-filled first and at most TextSize - 1 bytes are copied, so longer text is
    // cut and the field always ends with a zero.
    std::memset(to, 0, sizeof(to));
    std::memcpy(to, text.data(), std::min<size_t>(text.size(), sizeof(to) - 1));
}

SRenderCaps CapsOf(const SGlContextInfo& info)
{
    // Most fields are fixed; only the texture size, anisotropy, texture unit count, clip plane
    // count and point size come from the context.
    SRenderCaps caps{};
    caps.m_DeviceType = RenderDevice_Hal;
    caps.m_Caps2 = Caps2FullScreenGamma;
    caps.m_PresentationIntervals = CapsPresentIntervalOne | CapsPresentIntervalImmediate;
    caps.m_PrimitiveMiscCaps =
        PrimitiveMaskZ | PrimitiveCullNone | PrimitiveCullCW | PrimitiveCullCCW | PrimitiveColorWriteEnable;
    caps.m_RasterCaps = RenderRasterCaps_MipMapLodBias | RenderRasterCaps_FogTable | RasterFogVertex |
                        RenderRasterCaps_ZBias | RasterWFog;
    // Sets all eight low bits.
    caps.m_ZCmpCaps = 0xFF;
    caps.m_AlphaCmpCaps = 0xFF;
    // The shift minus one sets every bit below bit RenderBlend_SrcAlphaSat, but not that bit.
    caps.m_SrcBlendCaps = (1u << RenderBlend_SrcAlphaSat) - 1;
    caps.m_DestBlendCaps = (1u << RenderBlend_InvDestColor) - 1;
    caps.m_ShadeCaps = ShadeColorGouraudRgb | ShadeAlphaGouraudBlend;
    caps.m_TextureCaps = RenderTextureCaps_Perspective | RenderTextureCaps_Alpha | RenderTextureCaps_MipMap |
                         RenderTextureCaps_CubeMap | RenderTextureCaps_MipCubeMap |
                         RenderTextureCaps_Projected | RenderTextureCaps_NonPow2Conditional;
    const uint32_t filters = FilterMinPoint | FilterMinLinear | FilterMipPoint | FilterMipLinear |
                             FilterMagPoint | FilterMagLinear;
    const uint32_t anisotropic = info.m_HasAnisotropy ? FilterMinAnisotropic | FilterMagAnisotropic : 0;
    caps.m_TextureFilterCaps = filters | anisotropic;
    // Cube textures get the same filters without anisotropy, even when the context supports it.
    caps.m_CubeTextureFilterCaps = filters;
    caps.m_TextureAddressCaps =
        AddressWrap | AddressMirror | AddressClamp | AddressBorder | AddressIndependentUV;
    caps.m_MaxTextureWidth = static_cast<uint32_t>(info.m_MaxTextureSize);
    caps.m_MaxTextureHeight = static_cast<uint32_t>(info.m_MaxTextureSize);
    caps.m_MaxTextureRepeat = 8192;
    caps.m_MaxTextureAspectRatio = static_cast<uint32_t>(info.m_MaxTextureSize);
    // The floor of 1 keeps the reported maximum valid when the context reports 0 or no anisotropy.
    caps.m_MaxAnisotropy = static_cast<uint32_t>(std::max(1, info.m_MaxAnisotropy));
    caps.m_MaxVertexW = 1.0e10f;
    caps.m_GuardBandLeft = -8192.0f;
    caps.m_GuardBandTop = -8192.0f;
    caps.m_GuardBandRight = 8192.0f;
    caps.m_GuardBandBottom = 8192.0f;
    caps.m_StencilCaps = StencilAllOps;
    caps.m_FvfCaps = 8; // texture coordinate sets
    caps.m_TextureOpCaps = GlTextureOpCaps();
    // The unit count is held to 2..8; a context with 16 units reports 8 stages, and one with 1
    // reports 2.
    const uint32_t stages = static_cast<uint32_t>(std::clamp(info.m_TextureUnits, 2, 8));
    caps.m_MaxTextureBlendStages = stages;
    caps.m_MaxSimultaneousTextures = stages;
    // SetClipPlane also refuses any index at or above this value.
    caps.m_MaxUserClipPlanes = static_cast<uint32_t>(std::clamp(info.m_ClipPlanes, 0, 6));
    caps.m_MaxPointSize = info.m_MaxPointSize;
    caps.m_DevCaps |= RenderDevCaps_HwTransformAndLight;
    caps.m_VertexShaderVersion = RenderVertexShaderVersion(1, 1);
    caps.m_MaxVertexShaderConst = 96;
    caps.m_PixelShaderVersion = RenderPixelShaderVersion(1, 1);
    caps.m_MaxPixelShaderValue = 1.0f;
    caps.m_MaxActiveLights = 8;
    caps.m_VertexProcessingCaps = VertexTexGen | VertexMaterialSource | VertexDirectionalLights |
                                  VertexPositionalLights | VertexLocalViewer;
    // Four blend matrices indexed up to 255 match the 256 world matrices a generated program
    // receives in u_World.
    caps.m_MaxVertexBlendMatrices = 4;
    caps.m_MaxVertexBlendMatrixIndex = 255;
    caps.m_MaxPrimitiveCount = 0xFFFFF;
    caps.m_MaxVertexIndex = 0xFFFFF;
    // Only one vertex stream with a stride of at most 255 bytes is advertised.
    caps.m_MaxStreams = 1;
    caps.m_MaxStreamStride = 255;
    return caps;
}

SRenderProfile ProfileOf(const SGlContextInfo& info)
{
    SRenderProfile profile;
    profile.m_Name = "OpenGL";
    SRenderAdapterIdentifier& id = profile.m_Identifier;
    std::memset(&id, 0, sizeof(id));
    CopyText(id.m_Driver, info.m_Version);
    CopyText(id.m_Description, info.m_Renderer);
    profile.m_HalCaps = CapsOf(info);
    // The reference caps equal the hardware caps except for the device type; the software caps are
    // the same set unchanged.
    profile.m_RefCaps = profile.m_HalCaps;
    profile.m_RefCaps.m_DeviceType = RenderDevice_Ref;
    profile.m_SoftCaps = profile.m_HalCaps;

    const uint32_t plain = RenderSupport_Texture | RenderSupport_Cube;
    const uint32_t target = RenderSupport_RtTexture | RenderSupport_RtCube | RenderSupport_RtSurface;
    // Only these three formats are also allowed as render targets; the formats in the next list
    // are plain and cube textures only.
    for (uint32_t format : {RenderFormat_A8R8G8B8, RenderFormat_X8R8G8B8, RenderFormat_R5G6B5})
        profile.AddSupport(format, plain | target);
    for (uint32_t format : {RenderFormat_R8G8B8, RenderFormat_X1R5G5B5, RenderFormat_A1R5G5B5,
                            RenderFormat_A4R4G4B4, RenderFormat_X4R4G4B4, RenderFormat_A8, RenderFormat_L8,
                            RenderFormat_A8L8, RenderFormat_A4L4, RenderFormat_P8, RenderFormat_A8P8})
        profile.AddSupport(format, plain);
    // Block-compressed formats are added only when the context has S3TC.
    if (info.m_HasS3tc)
    {
        for (uint32_t format :
             {RenderFormat_DXT1, RenderFormat_DXT2, RenderFormat_DXT3, RenderFormat_DXT4, RenderFormat_DXT5})
            profile.AddSupport(format, plain);
    }
    for (uint32_t format : {RenderFormat_D16, RenderFormat_D16Lockable, RenderFormat_D24S8,
                            RenderFormat_D24X8, RenderFormat_D32})
        profile.AddSupport(format, RenderSupport_DsSurface);
    profile.m_BackBufferFormats = {RenderFormat_X8R8G8B8, RenderFormat_A8R8G8B8, RenderFormat_R5G6B5};
    // Bit n is set for each n from 2 up to min(16, max samples); for example, 4 samples sets bits
    // 2, 3 and 4 (0x1C), and fewer than 2 sets none.
    for (int samples = 2; samples <= std::min(16, info.m_MaxSamples); ++samples)
        profile.m_MultiSampleTypes |= 1u << samples;

    SDL_DisplayMode desktop{};
    // SDL returns 0 on success; otherwise the desktop is taken as 1024x768 at an unknown refresh
    // rate.
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
        profile.m_DesktopMode = ModeOf(desktop);
    else
        profile.m_DesktopMode = {1024, 768, 0, RenderFormat_X8R8G8B8};
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
            profile.m_Modes.push_back(ModeOf(mode));
    }
    // At least one mode is kept, so a full-screen request at the desktop size can still match in
    // CheckPresentParameters.
    if (profile.m_Modes.empty())
        profile.m_Modes.push_back(profile.m_DesktopMode);

    // Sizes are 32-bit here, so a budget of 8 GiB reports 0xFFFFFFFF bytes.
    const uint32_t budget = static_cast<uint32_t>(std::min<uint64_t>(s_GlMemoryBudget, 0xFFFFFFFFu));
    for (uint32_t& total : profile.m_VideoMemory)
        total = budget;
    profile.m_TextureMemory = budget;
    profile.m_RuntimeVersion = 0x801;
    return profile;
}

SDL_Window* SdlWindowOf(PlatformWindowHandle window)
{
    // Null means there is no window to measure; CreateDevice then measures GlContextOwnWindow
    // instead.
    if (window == nullptr || PlatformWindowIsHeadless())
        return nullptr;
    return static_cast<SDL_Window*>(window->m_Native);
}

class CGlSystem : public CRecordingSystem
{
public:
    using CRecordingSystem::CRecordingSystem;

    RenderResult CreateDevice(uint32_t adapter, uint32_t deviceType, PlatformWindowHandle focusWindow,
                              uint32_t behaviourFlags, SRenderPresentParameters& params,
                              CRenderRef<CRenderDevice>& device) override
    {
        // The device window wins over the focus window, and the choice is kept for MakeDevice.
        m_Window = SdlWindowOf(params.m_DeviceWindow ? params.m_DeviceWindow : focusWindow);
        int w = 0;
        int h = 0;
        // The window size goes into the profile before the base CreateDevice runs, because
        // CheckPresentParameters fills windowed zero sizes from m_WindowWidth and m_WindowHeight.
        SDL_GetWindowSize(m_Window ? m_Window : GlContextOwnWindow(), &w, &h);
        m_Profile.m_WindowWidth = static_cast<uint32_t>(w);
        m_Profile.m_WindowHeight = static_cast<uint32_t>(h);
        return CRecordingSystem::CreateDevice(adapter, deviceType, focusWindow, behaviourFlags, params,
                                              device);
    }

    RenderResult GetAvailableVidMem(uint32_t mask, uint32_t& total, uint32_t& free) override
    {
        const RenderResult result = CRecordingSystem::GetAvailableVidMem(mask, total, free);
        // The base class leaves free equal to total; the bytes the last device reports are
        // subtracted, with a floor of 0, so 300 MiB used against 256 MiB gives 0.
        const uint64_t used = m_LastDevice ? m_LastDevice->GetVideoBytesUsed() : 0;
        if (RenderSucceeded(result))
            free = used >= total ? 0 : static_cast<uint32_t>(total - used);
        return result;
    }

protected:
    CRecordingDevice* MakeDevice(uint32_t behaviourFlags, const SRenderPresentParameters& params) override
    {
        // Depends on m_Window, which CreateDevice sets before the base class calls this.
        return new CGlDevice(this, behaviourFlags, params, m_Window);
    }

private:
    SDL_Window* m_Window = nullptr;
};
} // namespace

CRenderRef<CRecordingSystem> RenderCreateGlSystem(std::string& why)
{
    // On failure why holds the reason from GlContextOpen and no system is made.
    if (!GlContextOpen(why))
        return nullptr;
    GlContextUse(nullptr);
    // The profile is read from the context info once, here; later budget changes do not reach this
    // system.
    return CRenderRef<CRecordingSystem>::Adopt(new CGlSystem(ProfileOf(GlInfo())));
}

void SetRenderGlMemoryBudget(uint64_t bytes)
{
    s_GlMemoryBudget = bytes;
}
