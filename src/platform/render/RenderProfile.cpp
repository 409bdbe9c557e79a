/*
 * Builds the capability profiles that the recording backend reports. Each profile holds an adapter
 * identity, a hardware, software and reference caps record, per-format support bitmasks, display
 * modes, a multisample mask and memory sizes. KindTwo builds the base PC2 profile. Every other
 * public factory goes through Variant, which copies the base, renames it, applies a lambda and
 * then rebuilds the software and reference records. Format support is a list of (format, mask)
 * pairs that AddSupport merges into, so a format added only through it appears once.
 */
#include "platform/render/RenderProfile.h"

#include "platform/render/RenderTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// This is a linear search. A format that was never added returns 0, the same as one whose bits
// were all removed.
uint32_t SRenderProfile::GetSupport(uint32_t format) const
{
    for (const SRenderFormatSupport& entry : m_Formats)
    {
        if (entry.m_Format == format)
            return entry.m_Support;
    }
    return 0;
}

// Bits are ORed into an existing entry, so successive AddAll calls accumulate. A8R8G8B8 ends with
// texture, cube and surface, then volume, then both render-target bits, then RtCube.
void SRenderProfile::AddSupport(uint32_t format, uint32_t support)
{
    for (SRenderFormatSupport& entry : m_Formats)
    {
        if (entry.m_Format == format)
        {
            entry.m_Support |= support;
            return;
        }
    }
    // New formats are appended in the order they are first added.
    m_Formats.push_back({format, support});
}

// Only bits are cleared and the entry stays. A format with no entry is ignored, so removal never
// creates one.
void SRenderProfile::RemoveSupport(uint32_t format, uint32_t support)
{
    for (SRenderFormatSupport& entry : m_Formats)
    {
        if (entry.m_Format == format)
            entry.m_Support &= ~support;
    }
}

namespace
{
constexpr uint32_t MiB = 1024 * 1024;

void AddAll(SRenderProfile& profile, std::initializer_list<uint32_t> formats, uint32_t support)
{
    for (uint32_t format : formats)
        profile.AddSupport(format, support);
}

void RemoveAll(SRenderProfile& profile, std::initializer_list<uint32_t> formats, uint32_t support)
{
    for (uint32_t format : formats)
        profile.RemoveSupport(format, support);
}

// The identifier is zeroed first so that every field not written below, and every string tail, is
// 0. snprintf truncates to each field's size and always terminates.
void SetIdentity(SRenderProfile& profile, const char* name, uint32_t vendor, uint32_t device)
{
    profile.m_Name = name;
    SRenderAdapterIdentifier& id = profile.m_Identifier;
    std::memset(&id, 0, sizeof(id));
    std::snprintf(id.m_Driver, sizeof(id.m_Driver), "%s", "recording.dll");
    std::snprintf(id.m_Description, sizeof(id.m_Description), "Recording adapter %s", name);
    // Packs four 16-bit parts into one 64-bit value, with the first part in the highest bits.
    id.m_DriverVersion = (6ull << 48) | (14ull << 32) | (10ull << 16) | 4403ull;
    id.m_VendorId = vendor;
    id.m_DeviceId = device;
    id.m_SubSysId = 0x00011043;
    id.m_Revision = 0xA1;
    // The 16 identifier bytes run from 0x10 to 0x1F, the same for every profile whatever its name.
    for (uint32_t i = 0; i < 16; ++i)
        id.m_DeviceIdentifier[i] = static_cast<uint8_t>(0x10 + i);
    id.m_WhqlLevel = 1;
}

// Every texture operation 1..26.
uint32_t AllTextureOps()
{
    // Sets the low RenderTextureOpCount bits, one per operation. The shift is defined only while
    // that count is below 32.
    return (1u << RenderTextureOpCount) - 1;
}

// Starts from a value-initialized record, so every caps field not set below is 0. SetDerivedCaps
// also calls this to build every profile's reference record.
SRenderCaps KindTwoCaps()
{
    SRenderCaps caps{};
    caps.m_DeviceType = RenderDevice_Hal;
    caps.m_Caps2 = 0x20000;
    caps.m_PresentationIntervals = 0x80000003;
    caps.m_DevCaps = 0x001BBEF0 | RenderDevCaps_HwTransformAndLight | RenderDevCaps_PureDevice;
    caps.m_PrimitiveMiscCaps = 0x2FF2;
    caps.m_RasterCaps = RenderRasterCaps_Dither | RenderRasterCaps_FogTable | RenderRasterCaps_MipMapLodBias |
                        RenderRasterCaps_ZBias | 0x000201D0;
    caps.m_ZCmpCaps = 0xFF;
    caps.m_SrcBlendCaps = 0x1FFF;
    caps.m_DestBlendCaps = 0x1FFF;
    caps.m_AlphaCmpCaps = 0xFF;
    caps.m_ShadeCaps = 0x84208;
    caps.m_TextureCaps = RenderTextureCaps_Perspective | RenderTextureCaps_Pow2 | RenderTextureCaps_Alpha |
                         RenderTextureCaps_NonPow2Conditional | RenderTextureCaps_Projected |
                         RenderTextureCaps_CubeMap | RenderTextureCaps_VolumeMap | RenderTextureCaps_MipMap |
                         RenderTextureCaps_MipVolumeMap | RenderTextureCaps_MipCubeMap |
                         RenderTextureCaps_CubeMapPow2;
    caps.m_TextureFilterCaps = 0x03030700;
    caps.m_CubeTextureFilterCaps = 0x03030300;
    caps.m_VolumeTextureFilterCaps = 0x03030300;
    caps.m_TextureAddressCaps = 0x3F;
    caps.m_VolumeTextureAddressCaps = 0x3F;
    caps.m_LineCaps = 0x1F;
    caps.m_MaxTextureWidth = 4096;
    caps.m_MaxTextureHeight = 4096;
    caps.m_MaxVolumeExtent = 512;
    caps.m_MaxTextureRepeat = 8192;
    caps.m_MaxTextureAspectRatio = 4096;
    caps.m_MaxAnisotropy = 8;
    caps.m_MaxVertexW = 1.0e10f;
    caps.m_GuardBandLeft = -1.0e8f;
    caps.m_GuardBandTop = -1.0e8f;
    caps.m_GuardBandRight = 1.0e8f;
    caps.m_GuardBandBottom = 1.0e8f;
    caps.m_StencilCaps = 0xFF;
    caps.m_FvfCaps = 0x80008;
    caps.m_TextureOpCaps = AllTextureOps();
    caps.m_MaxTextureBlendStages = 8;
    caps.m_MaxSimultaneousTextures = 4;
    caps.m_VertexProcessingCaps = 0x3B;
    caps.m_MaxActiveLights = 8;
    caps.m_MaxUserClipPlanes = 6;
    caps.m_MaxVertexBlendMatrices = 4;
    // The hardware record allows blend matrix index 0 only, and the software record raises it to
    // 255.
    caps.m_MaxVertexBlendMatrixIndex = 0;
    caps.m_MaxPointSize = 64.0f;
    caps.m_MaxPrimitiveCount = 0xFFFFF;
    caps.m_MaxVertexIndex = 0xFFFFF;
    caps.m_MaxStreams = 16;
    caps.m_MaxStreamStride = 255;
    caps.m_VertexShaderVersion = RenderVertexShaderVersion(1, 1);
    caps.m_MaxVertexShaderConst = 96;
    caps.m_PixelShaderVersion = RenderPixelShaderVersion(1, 1);
    caps.m_MaxPixelShaderValue = 1.0f;
    return caps;
}

// The reference and software forms of a hardware record.
void SetDerivedCaps(SRenderProfile& profile)
{
    // The software record copies the hardware record after any variant change, so reduced texture
    // counts or formats carry over. It then drops hardware transform-and-light and pure-device. It
    // always reports vertex shader 1.1 with 256 constants, even where the hardware reports none.
    profile.m_SoftCaps = profile.m_HalCaps;
    profile.m_SoftCaps.m_DevCaps &= ~(RenderDevCaps_HwTransformAndLight | RenderDevCaps_PureDevice);
    profile.m_SoftCaps.m_MaxVertexBlendMatrixIndex = 255;
    profile.m_SoftCaps.m_VertexShaderVersion = RenderVertexShaderVersion(1, 1);
    profile.m_SoftCaps.m_MaxVertexShaderConst = 256;
    // The reference record never reads the hardware record: it is rebuilt from KindTwoCaps, so
    // variant changes never reach it. It differs from that base only in device type, 8
    // simultaneous textures and 8192-texel limits.
    profile.m_RefCaps = KindTwoCaps();
    profile.m_RefCaps.m_DeviceType = RenderDevice_Ref;
    profile.m_RefCaps.m_MaxSimultaneousTextures = 8;
    profile.m_RefCaps.m_MaxTextureWidth = 8192;
    profile.m_RefCaps.m_MaxTextureHeight = 8192;
}

// The list is cleared first so that a repeat call replaces it. 2 formats times 4 sizes times 3
// rates gives 24 modes, ordered by format, then size, then rate.
void SetModes(SRenderProfile& profile, uint32_t desktopFormat)
{
    profile.m_Modes.clear();
    const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    for (uint32_t format : {RenderFormat_R5G6B5, RenderFormat_X8R8G8B8})
    {
        for (const auto& size : sizes)
        {
            for (uint32_t rate : {60u, 75u, 85u})
                profile.m_Modes.push_back({size[0], size[1], rate, format});
        }
    }
    // The desktop mode is fixed at 1024x768 and 60 Hz. Only its format comes from the caller, and
    // variants may set it to a format absent from the mode list.
    profile.m_DesktopMode = {1024, 768, 60, desktopFormat};
}

SRenderProfile KindTwo()
{
    SRenderProfile profile;
    SetIdentity(profile, "PC2", 0x10DE, 0x0201);
    profile.m_HalCaps = KindTwoCaps();

    // Textures (cube where noted), surfaces, render targets, depth buffers.
    AddAll(profile,
           {RenderFormat_A8R8G8B8, RenderFormat_X8R8G8B8, RenderFormat_R5G6B5, RenderFormat_X1R5G5B5,
            RenderFormat_A1R5G5B5, RenderFormat_A4R4G4B4, RenderFormat_A8, RenderFormat_L8, RenderFormat_A8L8,
            RenderFormat_DXT1, RenderFormat_DXT2, RenderFormat_DXT3, RenderFormat_DXT4, RenderFormat_DXT5},
           RenderSupport_Texture | RenderSupport_Cube | RenderSupport_Surface);
    // These four formats get texture and surface support but never cube.
    AddAll(profile, {RenderFormat_V8U8, RenderFormat_Q8W8V8U8, RenderFormat_V16U16, RenderFormat_X8L8V8U8},
           RenderSupport_Texture | RenderSupport_Surface);
    // Only these three formats may be volume textures.
    AddAll(profile, {RenderFormat_A8R8G8B8, RenderFormat_X8R8G8B8, RenderFormat_R5G6B5},
           RenderSupport_Volume);
    AddAll(profile, {RenderFormat_A8R8G8B8, RenderFormat_X8R8G8B8, RenderFormat_R5G6B5},
           RenderSupport_RtTexture | RenderSupport_RtSurface);
    AddAll(profile, {RenderFormat_A8R8G8B8, RenderFormat_X8R8G8B8}, RenderSupport_RtCube);
    // X1R5G5B5 can be a render-target surface but not a render-target texture.
    AddAll(profile, {RenderFormat_X1R5G5B5}, RenderSupport_RtSurface);
    // D16Lockable is a depth surface only, never a depth texture. No format gets DsCube in the
    // base profile.
    AddAll(profile, {RenderFormat_D16, RenderFormat_D24X8, RenderFormat_D24S8, RenderFormat_D16Lockable},
           RenderSupport_DsSurface);
    AddAll(profile, {RenderFormat_D16, RenderFormat_D24X8, RenderFormat_D24S8}, RenderSupport_DsTexture);

    profile.m_BackBufferFormats = {RenderFormat_X8R8G8B8, RenderFormat_A8R8G8B8, RenderFormat_R5G6B5,
                                   RenderFormat_X1R5G5B5};
    SetModes(profile, RenderFormat_X8R8G8B8);
    // Bit n allows multisample type n, so types 2 and 4 are allowed.
    profile.m_MultiSampleTypes = (1u << 2) | (1u << 4);
    profile.m_VideoMemory[0] = 60 * MiB;
    profile.m_VideoMemory[1] = 62 * MiB;
    profile.m_VideoMemory[2] = 64 * MiB;
    profile.m_VideoMemory[3] = 128 * MiB;
    profile.m_TextureMemory = 190 * MiB;
    // This runs last so that the software record copies the finished hardware record.
    SetDerivedCaps(profile);
    return profile;
}

// Kind 2 with a change to its hardware record and formats; the reference and software records follow.
template <typename Change>
SRenderProfile Variant(const char* name, Change change)
{
    // The base already carries derived records, but the change may edit m_HalCaps, so
    // SetDerivedCaps runs again after it. Vendor, device, driver and the other identity fields
    // stay PC2's unless the change sets them.
    SRenderProfile profile = KindTwo();
    profile.m_Name = name;
    // SetIdentity wrote PC2's name into the description, so it is rewritten with the variant's
    // name.
    std::snprintf(profile.m_Identifier.m_Description, sizeof(profile.m_Identifier.m_Description),
                  "Recording adapter %s", name);
    change(profile);
    SetDerivedCaps(profile);
    return profile;
}
} // namespace

SRenderProfile RenderProfilePc2()
{
    return KindTwo();
}

SRenderProfile RenderProfilePc1()
{
    return Variant("PC1",
                   [](SRenderProfile& p)
                   {
                       // Keeps hardware transform-and-light but drops pure-device and both shader
                       // versions. It allows 3 textures and multisample type 2 only.
                       p.m_Identifier.m_VendorId = 0x1002;
                       p.m_Identifier.m_DeviceId = 0x5157;
                       p.m_HalCaps.m_VertexShaderVersion = 0;
                       p.m_HalCaps.m_PixelShaderVersion = 0;
                       p.m_HalCaps.m_DevCaps &= ~RenderDevCaps_PureDevice;
                       p.m_HalCaps.m_MaxSimultaneousTextures = 3;
                       p.m_HalCaps.m_MaxTextureBlendStages = 3;
                       p.m_MultiSampleTypes = 1u << 2;
                       p.m_VideoMemory[0] = p.m_VideoMemory[1] = p.m_VideoMemory[2] = 32 * MiB;
                       p.m_VideoMemory[3] = 64 * MiB;
                       p.m_TextureMemory = 94 * MiB;
                   });
}

SRenderProfile RenderProfilePc0()
{
    return Variant(
        "PC0",
        [](SRenderProfile& p)
        {
            p.m_Identifier.m_VendorId = 0x121A;
            p.m_Identifier.m_DeviceId = 0x0005;
            // Unlike PC1, this also drops hardware transform-and-light, so its software record's
            // device caps equal its hardware ones.
            p.m_HalCaps.m_DevCaps &= ~(RenderDevCaps_HwTransformAndLight | RenderDevCaps_PureDevice);
            p.m_HalCaps.m_TextureCaps &= ~(RenderTextureCaps_Projected | RenderTextureCaps_CubeMap |
                                           RenderTextureCaps_MipCubeMap | RenderTextureCaps_CubeMapPow2 |
                                           RenderTextureCaps_VolumeMap | RenderTextureCaps_MipVolumeMap);
            p.m_HalCaps.m_VertexShaderVersion = 0;
            p.m_HalCaps.m_PixelShaderVersion = 0;
            p.m_HalCaps.m_MaxSimultaneousTextures = 2;
            p.m_HalCaps.m_MaxTextureBlendStages = 2;
            p.m_HalCaps.m_MaxTextureWidth = p.m_HalCaps.m_MaxTextureHeight = 2048;
            p.m_HalCaps.m_MaxAnisotropy = 1;
            // Clears the cube, volume, render-target-texture, render-target-cube and depth-texture
            // bits on every format. Texture, surface, RtSurface and DsSurface support remain.
            for (SRenderFormatSupport& entry : p.m_Formats)
                entry.m_Support &= ~(RenderSupport_Cube | RenderSupport_Volume | RenderSupport_RtTexture |
                                     RenderSupport_RtCube | RenderSupport_DsTexture | RenderSupport_DsCube);
            // With a mask of 0, no multisample type is allowed, and the last video memory slot
            // reports 0 bytes.
            p.m_MultiSampleTypes = 0;
            p.m_VideoMemory[0] = p.m_VideoMemory[1] = p.m_VideoMemory[2] = 16 * MiB;
            p.m_VideoMemory[3] = 0;
            p.m_TextureMemory = 14 * MiB;
        });
}

SRenderProfile RenderProfileNoStencil()
{
    return Variant("NoStencil",
                   [](SRenderProfile& p)
                   {
                       // D15S1 and D24X4S4 have no entries, so only D24S8 loses its bits. D32,
                       // which has 0 stencil bits, is added as a depth surface only.
                       RemoveAll(p, {RenderFormat_D24S8, RenderFormat_D15S1, RenderFormat_D24X4S4},
                                 RenderSupport_DsSurface | RenderSupport_DsTexture | RenderSupport_DsCube);
                       p.AddSupport(RenderFormat_D32, RenderSupport_DsSurface);
                       p.m_HalCaps.m_StencilCaps = 0;
                   });
}

SRenderProfile RenderProfileDepth16Only()
{
    return Variant("Depth16Only",
                   [](SRenderProfile& p)
                   {
                       // D16 and D16Lockable remain, so a depth texture is possible only as D16.
                       RemoveAll(
                           p, {RenderFormat_D24S8, RenderFormat_D24X8, RenderFormat_D32, RenderFormat_D15S1},
                           RenderSupport_DsSurface | RenderSupport_DsTexture | RenderSupport_DsCube);
                       p.m_HalCaps.m_StencilCaps = 0;
                   });
}

SRenderProfile RenderProfileNoDepthNeeded()
{
    return Variant("NoDepthNeeded",
                   [](SRenderProfile& p)
                   {
                       p.m_Identifier.m_VendorId = 0x104A;
                       p.m_Identifier.m_DeviceId = 0x0010;
                       // Changes the identity and sets one raster cap bit, and nothing else.
                       p.m_HalCaps.m_RasterCaps |= RenderRasterCaps_ZBufferLessHsr;
                   });
}

SRenderProfile RenderProfileOneTexture()
{
    return RenderProfileTextures(1);
}

SRenderProfile RenderProfileTextures(uint32_t count)
{
    // Only a count of 1 is named OneTexture, and every other count shares the name Textures. A
    // count of 0 is taken as given and sets both limits to 0.
    return Variant(count == 1 ? "OneTexture" : "Textures",
                   [count](SRenderProfile& p)
                   {
                       p.m_HalCaps.m_MaxSimultaneousTextures = count;
                       p.m_HalCaps.m_MaxTextureBlendStages = count;
                   });
}

SRenderProfile RenderProfileNoCube()
{
    return Variant(
        "NoCube",
        [](SRenderProfile& p)
        {
            // Removes the cube caps bits and every format's cube bits, but volume support stays.
            p.m_HalCaps.m_TextureCaps &=
                ~(RenderTextureCaps_CubeMap | RenderTextureCaps_MipCubeMap | RenderTextureCaps_CubeMapPow2);
            for (SRenderFormatSupport& entry : p.m_Formats)
                entry.m_Support &= ~(RenderSupport_Cube | RenderSupport_RtCube | RenderSupport_DsCube);
        });
}

SRenderProfile RenderProfileNoShaders()
{
    return Variant("NoShaders",
                   [](SRenderProfile& p)
                   {
                       p.m_HalCaps.m_VertexShaderVersion = 0;
                       p.m_HalCaps.m_PixelShaderVersion = 0;
                   });
}

SRenderProfile RenderProfileNoTableFog()
{
    return Variant("NoTableFog",
                   [](SRenderProfile& p) { p.m_HalCaps.m_RasterCaps &= ~RenderRasterCaps_FogTable; });
}

SRenderProfile RenderProfileNoDxt()
{
    return Variant("NoDxt",
                   [](SRenderProfile& p)
                   {
                       // ~0u clears every bit, and the DXT entries remain with support 0.
                       // GetSupport then answers for them as for formats never added.
                       RemoveAll(p,
                                 {RenderFormat_DXT1, RenderFormat_DXT2, RenderFormat_DXT3, RenderFormat_DXT4,
                                  RenderFormat_DXT5},
                                 ~0u);
                   });
}

SRenderProfile RenderProfileMax2048()
{
    return Variant("Max2048",
                   [](SRenderProfile& p)
                   {
                       p.m_HalCaps.m_MaxTextureWidth = 2048;
                       p.m_HalCaps.m_MaxTextureHeight = 2048;
                   });
}

SRenderProfile RenderProfilePow2Only()
{
    // Clears only the conditional bit, so the Pow2 bit set by the base stays.
    return Variant("Pow2Only", [](SRenderProfile& p)
                   { p.m_HalCaps.m_TextureCaps &= ~RenderTextureCaps_NonPow2Conditional; });
}

SRenderProfile RenderProfilePow2Conditional()
{
    // KindTwoCaps already sets both bits, so the hardware record equals PC2's and only the name
    // and description differ.
    return Variant(
        "Pow2Conditional", [](SRenderProfile& p)
        { p.m_HalCaps.m_TextureCaps |= RenderTextureCaps_Pow2 | RenderTextureCaps_NonPow2Conditional; });
}

SRenderProfile RenderProfileSquareOnly()
{
    return Variant("SquareOnly",
                   [](SRenderProfile& p) { p.m_HalCaps.m_TextureCaps |= RenderTextureCaps_SquareOnly; });
}

SRenderProfile RenderProfileVendor1002()
{
    return Variant("Vendor1002",
                   [](SRenderProfile& p)
                   {
                       // Changes only the identity, with the same vendor as PC1 but another device
                       // and PC2's caps.
                       p.m_Identifier.m_VendorId = 0x1002;
                       p.m_Identifier.m_DeviceId = 0x4E44;
                   });
}

SRenderProfile RenderProfileNoMultiplyAdd()
{
    // Clears that one operation's bit from the all-operations mask and leaves the others set.
    return Variant("NoMultiplyAdd", [](SRenderProfile& p)
                   { p.m_HalCaps.m_TextureOpCaps &= ~RenderTextureOpCap(RenderTop_MultiplyAdd); });
}

SRenderProfile RenderProfileNoZBias()
{
    return Variant("NoZBias", [](SRenderProfile& p) { p.m_HalCaps.m_RasterCaps &= ~RenderRasterCaps_ZBias; });
}

SRenderProfile RenderProfileDesktop24()
{
    // Only the desktop format changes. The mode list still holds only R5G6B5 and X8R8G8B8, and
    // R8G8B8 has no format-support entry.
    return Variant("Desktop24", [](SRenderProfile& p) { p.m_DesktopMode.m_Format = RenderFormat_R8G8B8; });
}

SRenderProfile RenderProfileDesktop8()
{
    // As above, only the desktop format changes. P8 has no mode and no format-support entry.
    return Variant("Desktop8", [](SRenderProfile& p) { p.m_DesktopMode.m_Format = RenderFormat_P8; });
}
