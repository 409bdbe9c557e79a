// The plain records of the render layer: the adapter identifier, the device
// capability record, display modes, present parameters, matrices, viewports,
// materials, lights, rectangles and surface descriptions.
//
// The adapter identifier (1068 bytes) and the capability record (212 bytes)
// are also stored in archives: they are written and read field by field,
// little-endian, in the order their declarations give (docs/render-device.md).
#pragma once

#include "platform/WindowHandle.h"
#include "platform/render/RenderTypes.h"

#include <cstddef>
#include <cstdint>

struct SRenderAdapterIdentifier
{
    static constexpr uint32_t TextSize = 512;
    static constexpr uint32_t ByteSize = 1068;

    char m_Driver[TextSize];      // driver file name, zero-terminated
    char m_Description[TextSize]; // adapter description, zero-terminated
    uint64_t m_DriverVersion;     // four 16-bit parts, most significant first
    uint32_t m_VendorId;
    uint32_t m_DeviceId;
    uint32_t m_SubSysId;
    uint32_t m_Revision;
    uint8_t m_DeviceIdentifier[16];
    uint32_t m_WhqlLevel;
};

// Writes the record's 1068 bytes; reads them back (the texts are copied as
// stored: a reader that shows them terminates them itself).
void RenderWriteAdapterIdentifier(const SRenderAdapterIdentifier& record,
                                  uint8_t (&bytes)[SRenderAdapterIdentifier::ByteSize]);
void RenderReadAdapterIdentifier(const uint8_t (&bytes)[SRenderAdapterIdentifier::ByteSize],
                                 SRenderAdapterIdentifier& record);

// The device capability record: 53 fields of 4 bytes (u32 or float), 212 bytes.
struct SRenderCaps
{
    static constexpr uint32_t ByteSize = 212;

    uint32_t m_DeviceType;
    uint32_t m_AdapterOrdinal;
    uint32_t m_Caps;
    uint32_t m_Caps2;
    uint32_t m_Caps3;
    uint32_t m_PresentationIntervals;
    uint32_t m_CursorCaps;
    uint32_t m_DevCaps;
    uint32_t m_PrimitiveMiscCaps;
    uint32_t m_RasterCaps;
    uint32_t m_ZCmpCaps;
    uint32_t m_SrcBlendCaps;
    uint32_t m_DestBlendCaps;
    uint32_t m_AlphaCmpCaps;
    uint32_t m_ShadeCaps;
    uint32_t m_TextureCaps;
    uint32_t m_TextureFilterCaps;
    uint32_t m_CubeTextureFilterCaps;
    uint32_t m_VolumeTextureFilterCaps;
    uint32_t m_TextureAddressCaps;
    uint32_t m_VolumeTextureAddressCaps;
    uint32_t m_LineCaps;
    uint32_t m_MaxTextureWidth;
    uint32_t m_MaxTextureHeight;
    uint32_t m_MaxVolumeExtent;
    uint32_t m_MaxTextureRepeat;
    uint32_t m_MaxTextureAspectRatio;
    uint32_t m_MaxAnisotropy;
    float m_MaxVertexW;
    float m_GuardBandLeft;
    float m_GuardBandTop;
    float m_GuardBandRight;
    float m_GuardBandBottom;
    float m_ExtentsAdjust;
    uint32_t m_StencilCaps;
    uint32_t m_FvfCaps;
    uint32_t m_TextureOpCaps;
    uint32_t m_MaxTextureBlendStages;
    uint32_t m_MaxSimultaneousTextures;
    uint32_t m_VertexProcessingCaps;
    uint32_t m_MaxActiveLights;
    uint32_t m_MaxUserClipPlanes;
    uint32_t m_MaxVertexBlendMatrices;
    uint32_t m_MaxVertexBlendMatrixIndex;
    float m_MaxPointSize;
    uint32_t m_MaxPrimitiveCount;
    uint32_t m_MaxVertexIndex;
    uint32_t m_MaxStreams;
    uint32_t m_MaxStreamStride;
    uint32_t m_VertexShaderVersion;
    uint32_t m_MaxVertexShaderConst;
    uint32_t m_PixelShaderVersion;
    float m_MaxPixelShaderValue;

    // Calls visit(field) for every field in record order (const and mutable forms).
    template <typename Record, typename Visit>
    static void ForEachField(Record& r, Visit&& visit);
};

void RenderWriteCaps(const SRenderCaps& record, uint8_t (&bytes)[SRenderCaps::ByteSize]);
void RenderReadCaps(const uint8_t (&bytes)[SRenderCaps::ByteSize], SRenderCaps& record);

struct SRenderDisplayMode
{
    uint32_t m_Width;
    uint32_t m_Height;
    uint32_t m_RefreshRate;
    uint32_t m_Format;
};

struct SRenderPresentParameters
{
    uint32_t m_BackBufferWidth;
    uint32_t m_BackBufferHeight;
    uint32_t m_BackBufferFormat;
    uint32_t m_BackBufferCount;
    uint32_t m_MultiSampleType; // 0 none, 2..16 samples
    uint32_t m_SwapEffect;
    PlatformWindowHandle m_DeviceWindow;
    uint32_t m_Windowed;
    uint32_t m_EnableAutoDepthStencil;
    uint32_t m_AutoDepthStencilFormat;
    uint32_t m_Flags;
    uint32_t m_FullScreenRefreshRate; // 0: the default rate
    uint32_t m_PresentationInterval;  // 1, or RenderPresentInterval_Immediate
};

// A 4x4 matrix in row-vector layout: m[row * 4 + column], the translation in
// elements 12, 13, 14.
struct SRenderMatrix
{
    float m[16];
};

struct SRenderViewport
{
    uint32_t m_X;
    uint32_t m_Y;
    uint32_t m_Width;
    uint32_t m_Height;
    float m_MinZ;
    float m_MaxZ;
};

struct SRenderColorValue
{
    float r, g, b, a;
};

struct SRenderVector
{
    float x, y, z;
};

// 17 floats: diffuse, ambient, specular, emissive, power.
struct SRenderMaterial
{
    SRenderColorValue m_Diffuse;
    SRenderColorValue m_Ambient;
    SRenderColorValue m_Specular;
    SRenderColorValue m_Emissive;
    float m_Power;
};

struct SRenderLight
{
    uint32_t m_Type; // ERenderLightType
    SRenderColorValue m_Diffuse;
    SRenderColorValue m_Specular;
    SRenderColorValue m_Ambient;
    SRenderVector m_Position;
    SRenderVector m_Direction;
    float m_Range;
    float m_Falloff;
    float m_Attenuation0;
    float m_Attenuation1;
    float m_Attenuation2;
    float m_Theta;
    float m_Phi;
};

struct SRenderRect
{
    int32_t m_Left;
    int32_t m_Top;
    int32_t m_Right;
    int32_t m_Bottom;
};

struct SRenderPoint
{
    int32_t m_X;
    int32_t m_Y;
};

struct SRenderLockedRect
{
    int32_t m_Pitch; // bytes from one row (of pixels, or of 4x4 blocks) to the next
    void* m_Bits;
};

struct SRenderSurfaceDesc
{
    uint32_t m_Format;
    uint32_t m_Type; // ERenderResourceType
    uint32_t m_Usage;
    uint32_t m_Pool;
    uint32_t m_Size; // bytes of the level: width x height x bytes per pixel, or its 4x4 blocks
    uint32_t m_MultiSampleType;
    uint32_t m_Width;
    uint32_t m_Height;
};

struct SRenderBufferDesc
{
    uint32_t m_Format; // RenderFormat_VertexData, Index16 or Index32
    uint32_t m_Type;   // ERenderResourceType
    uint32_t m_Usage;
    uint32_t m_Pool;
    uint32_t m_Size;
    uint32_t m_Fvf; // vertex buffers
};

// 256 entries per channel.
struct SRenderGammaRamp
{
    uint16_t m_Red[256];
    uint16_t m_Green[256];
    uint16_t m_Blue[256];
};

// One palette entry (red, green, blue, flags).
struct SRenderPaletteEntry
{
    uint8_t m_Red;
    uint8_t m_Green;
    uint8_t m_Blue;
    uint8_t m_Flags;
};

// ---- Field order of the capability record ----

template <typename Record, typename Visit>
void SRenderCaps::ForEachField(Record& r, Visit&& visit)
{
    visit(r.m_DeviceType);
    visit(r.m_AdapterOrdinal);
    visit(r.m_Caps);
    visit(r.m_Caps2);
    visit(r.m_Caps3);
    visit(r.m_PresentationIntervals);
    visit(r.m_CursorCaps);
    visit(r.m_DevCaps);
    visit(r.m_PrimitiveMiscCaps);
    visit(r.m_RasterCaps);
    visit(r.m_ZCmpCaps);
    visit(r.m_SrcBlendCaps);
    visit(r.m_DestBlendCaps);
    visit(r.m_AlphaCmpCaps);
    visit(r.m_ShadeCaps);
    visit(r.m_TextureCaps);
    visit(r.m_TextureFilterCaps);
    visit(r.m_CubeTextureFilterCaps);
    visit(r.m_VolumeTextureFilterCaps);
    visit(r.m_TextureAddressCaps);
    visit(r.m_VolumeTextureAddressCaps);
    visit(r.m_LineCaps);
    visit(r.m_MaxTextureWidth);
    visit(r.m_MaxTextureHeight);
    visit(r.m_MaxVolumeExtent);
    visit(r.m_MaxTextureRepeat);
    visit(r.m_MaxTextureAspectRatio);
    visit(r.m_MaxAnisotropy);
    visit(r.m_MaxVertexW);
    visit(r.m_GuardBandLeft);
    visit(r.m_GuardBandTop);
    visit(r.m_GuardBandRight);
    visit(r.m_GuardBandBottom);
    visit(r.m_ExtentsAdjust);
    visit(r.m_StencilCaps);
    visit(r.m_FvfCaps);
    visit(r.m_TextureOpCaps);
    visit(r.m_MaxTextureBlendStages);
    visit(r.m_MaxSimultaneousTextures);
    visit(r.m_VertexProcessingCaps);
    visit(r.m_MaxActiveLights);
    visit(r.m_MaxUserClipPlanes);
    visit(r.m_MaxVertexBlendMatrices);
    visit(r.m_MaxVertexBlendMatrixIndex);
    visit(r.m_MaxPointSize);
    visit(r.m_MaxPrimitiveCount);
    visit(r.m_MaxVertexIndex);
    visit(r.m_MaxStreams);
    visit(r.m_MaxStreamStride);
    visit(r.m_VertexShaderVersion);
    visit(r.m_MaxVertexShaderConst);
    visit(r.m_PixelShaderVersion);
    visit(r.m_MaxPixelShaderValue);
}

static_assert(sizeof(SRenderCaps) == SRenderCaps::ByteSize, "the capability record holds 53 4-byte fields");
static_assert(sizeof(SRenderMaterial) == 17 * 4, "a material is 17 floats");
static_assert(sizeof(SRenderMatrix) == 64, "a matrix is 16 floats");
