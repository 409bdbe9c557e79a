/*
 * Implements a recording system and device behind the rendering interface, with all work done in
 * CPU memory. CRecordingSystem answers adapter, format, mode and memory queries from a fixed
 * SRenderProfile, and creates a device once its flags and present parameters pass.
 * CRecordingDevice holds one SRecordedState and checks each call against the profile's caps. It
 * clears, copies and presents in software, and stores each draw with a copy of the state. Set
 * calls go through Record, which applies a change at once or, between BeginStateBlock and
 * EndStateBlock, stores it in the block. Every call is logged with its arguments and result, and
 * counters in the profile's fault settings make chosen calls fail.
 */
#include "platform/render/RecordingDevice.h"

#include "platform/render/RenderDefaults.h"
#include "platform/render/RenderFormat.h"
#include "platform/render/RenderReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Largest resource the backend makes; larger asks are refused as out of memory.
constexpr uint64_t MaxResourceBytes = 512ull * 1024 * 1024;
// CopyTokens refuses any stream with no end token within this many tokens.
constexpr uint32_t MaxShaderTokens = 65536;
// SetVertexShaderConstant and SetPixelShaderConstant bound writes by these register counts, at
// four floats per register.
constexpr uint32_t VertexConstantCount = 256;
constexpr uint32_t PixelConstantCount = 8;
// CopyTokens stops at one of these markers: the first ends a shader function, the second a
// declaration.
constexpr uint32_t ShaderEndToken = 0x0000FFFF;
constexpr uint32_t DeclarationEndToken = 0xFFFFFFFF;

uint64_t Ptr(const void* pointer)
{
    // Pointers become integers so they can go in the numeric log arguments.
    return reinterpret_cast<uintptr_t>(pointer);
}

uint64_t Serial(const CRenderResource* resource)
{
    // A null resource logs as serial 0.
    return resource ? resource->GetSerial() : 0;
}

uint32_t ColorBits(uint32_t format)
{
    // Only these five formats have a bit count; all others give 0, and callers also require a
    // display format, so two unknown formats never pass together.
    switch (format)
    {
    case RenderFormat_A8R8G8B8:
    case RenderFormat_X8R8G8B8:
        return 32;
    case RenderFormat_R5G6B5:
    case RenderFormat_X1R5G5B5:
    case RenderFormat_A1R5G5B5:
        return 16;
    default:
        return 0;
    }
}

bool IsDisplayFormat(uint32_t format)
{
    // A8R8G8B8 is not listed, so a full-screen A8R8G8B8 back buffer has no display format and is
    // refused.
    return format == RenderFormat_X8R8G8B8 || format == RenderFormat_R5G6B5 ||
           format == RenderFormat_X1R5G5B5;
}

// Writes an A8R8G8B8 colour as one pixel of a format (little-endian).
void WriteColor(uint8_t* p, uint32_t format, uint32_t color)
{
    // R5G6B5 keeps the top bits of each channel; 0xFFFF8040 packs to (31 << 11) | (32 << 5) | 8 =
    // 0xFC08.
    const uint32_t a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    uint32_t value = color;
    switch (format)
    {
    case RenderFormat_R8G8B8:
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
        return;
    case RenderFormat_R5G6B5:
        value = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        break;
    case RenderFormat_X1R5G5B5:
    case RenderFormat_A1R5G5B5:
        value = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        break;
    case RenderFormat_A4R4G4B4:
    case RenderFormat_X4R4G4B4:
        value = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        break;
    default:
        break;
    }
    // Formats not listed keep value equal to the colour and receive its low bytes, at most four.
    const uint32_t size = RenderFormatBytesPerPixel(format);
    for (uint32_t i = 0; i < size && i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads one pixel of a format as A8R8G8B8 (alpha 0xFF where the format has none).
uint32_t ReadColor(const uint8_t* p, uint32_t format)
{
    // The top bits are repeated into the low bits, so 5-bit 31 becomes 248 | 7 = 255 and 6-bit 32
    // becomes 128 | 2 = 130.
    auto expand = [](uint32_t v, uint32_t bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); };
    switch (format)
    {
    case RenderFormat_A8R8G8B8:
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    case RenderFormat_X8R8G8B8:
        return p[0] | (p[1] << 8) | (p[2] << 16) | 0xFF000000u;
    case RenderFormat_R5G6B5:
    {
        const uint32_t v = p[0] | (p[1] << 8);
        return 0xFF000000u | (expand(v >> 11, 5) << 16) | (expand((v >> 5) & 63, 6) << 8) | expand(v & 31, 5);
    }
    case RenderFormat_X1R5G5B5:
    case RenderFormat_A1R5G5B5:
    {
        const uint32_t v = p[0] | (p[1] << 8);
        // X1R5G5B5 is always opaque; A1R5G5B5 is opaque only when its top bit is set.
        const uint32_t a = format == RenderFormat_X1R5G5B5 || (v & 0x8000) ? 0xFF000000u : 0;
        return a | (expand((v >> 10) & 31, 5) << 16) | (expand((v >> 5) & 31, 5) << 8) | expand(v & 31, 5);
    }
    default:
        // Only the three 16-bit formats reach this reader from RowToArgb; any other format reads
        // as 0.
        return 0;
    }
}

// Writes depth z (0..1) and stencil into one depth pixel; masks say which to change.
void WriteDepth(uint8_t* p, uint32_t format, bool depth, float z, bool stencil, uint32_t s)
{
    // Depth outside 0..1 is clamped before scaling.
    const double zc = std::clamp(static_cast<double>(z), 0.0, 1.0);
    uint32_t value = 0;
    // The pixel's current bytes are loaded first, so fields not written (the stencil on a
    // depth-only clear, or X bits) keep their values.
    for (uint32_t i = 0; i < RenderFormatBytesPerPixel(format); ++i)
        value |= static_cast<uint32_t>(p[i]) << (8 * i);
    auto put = [&](uint32_t bits, uint32_t shift, uint32_t v)
    {
        // 32 bits is handled separately because shifting 1u by 32 is undefined.
        const uint32_t mask = (bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1)) << shift;
        value = (value & ~mask) | ((v << shift) & mask);
    };
    auto scaled = [&](uint32_t bits)
    {
        const double max = bits == 32 ? 4294967295.0 : static_cast<double>((1u << bits) - 1);
        // Scaling rounds to nearest; z = 0.5 at 16 bits gives 0.5 * 65535 + 0.5 = 32768.
        return static_cast<uint32_t>(zc * max + 0.5);
    };
    switch (format)
    {
    case RenderFormat_D16:
    case RenderFormat_D16Lockable:
        if (depth)
            put(16, 0, scaled(16));
        break;
    case RenderFormat_D15S1:
        if (depth)
            put(15, 0, scaled(15));
        if (stencil)
            put(1, 15, s);
        break;
    case RenderFormat_D24S8:
    case RenderFormat_D24X8:
    case RenderFormat_D24X4S4:
        if (depth)
            put(24, 0, scaled(24));
        // D24X8 has no stencil to write, and D24X4S4 takes only four stencil bits.
        if (stencil && format == RenderFormat_D24S8)
            put(8, 24, s);
        if (stencil && format == RenderFormat_D24X4S4)
            put(4, 24, s);
        break;
    case RenderFormat_D32:
        if (depth)
            put(32, 0, scaled(32));
        break;
    default:
        break;
    }
    for (uint32_t i = 0; i < RenderFormatBytesPerPixel(format); ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writes one pixel of bpp bytes over a clipped rectangle: the pixel is
// repeated along one row, which is then copied to every row.
void FillRows(CRenderSurface& surface, const SRenderRect& r, const uint8_t* pixel, uint32_t bpp)
{
    // The rectangle must already be clipped and non-empty; one row is built once and copied to
    // each row.
    const size_t width = static_cast<size_t>(r.m_Right - r.m_Left);
    std::vector<uint8_t> row(width * bpp);
    for (size_t x = 0; x < width; ++x)
        std::memcpy(row.data() + x * bpp, pixel, bpp);
    for (int32_t y = r.m_Top; y < r.m_Bottom; ++y)
        std::memcpy(surface.GetRow(static_cast<uint32_t>(y)) + static_cast<size_t>(r.m_Left) * bpp,
                    row.data(), row.size());
}

// Fills a clipped rectangle of a colour surface with a colour in its format.
void FillColor(CRenderSurface& surface, const SRenderRect& r, uint32_t color)
{
    const uint32_t bpp = RenderFormatBytesPerPixel(surface.GetFormat());
    if (bpp == 0)
        return;
    uint8_t pixel[4] = {};
    WriteColor(pixel, surface.GetFormat(), color);
    FillRows(surface, r, pixel, bpp);
}

// Fills a clipped rectangle of a depth surface. The one-pixel writer, run
// once over all-zero and once over all-one bytes, gives the bits it sets and
// the bits it keeps; a pixel with no kept bit is one fixed value, else each
// pixel keeps its own bits.
void FillDepth(CRenderSurface& surface, const SRenderRect& r, bool depth, float z, bool stencil, uint32_t s)
{
    const uint32_t bpp = RenderFormatBytesPerPixel(surface.GetFormat());
    if (bpp == 0)
        return;
    uint8_t zeros[4] = {}, ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    WriteDepth(zeros, surface.GetFormat(), depth, z, stencil, s);
    WriteDepth(ones, surface.GetFormat(), depth, z, stencil, s);
    // Depth-only on D24S8: the zeros pixel keeps 0x00 in the top byte and the ones pixel keeps
    // 0xFF, so keep is 0xFF000000 and bits is the depth value written.
    uint32_t keep = 0, bits = 0;
    for (uint32_t i = 0; i < bpp; ++i)
    {
        // A bit that is 0 after writing zeros but 1 after writing ones was left alone by the
        // writer and is kept.
        keep |= static_cast<uint32_t>(~zeros[i] & ones[i] & 0xFF) << (8 * i);
        // A bit that is 1 in both runs is set by the writer; bits 1 in neither are written as 0.
        bits |= static_cast<uint32_t>(zeros[i] & ones[i]) << (8 * i);
    }
    // When depth and stencil are both written, nothing is kept and the whole rectangle takes one
    // fixed value.
    if (keep == 0)
    {
        FillRows(surface, r, zeros, bpp);
        return;
    }
    for (int32_t y = r.m_Top; y < r.m_Bottom; ++y)
    {
        uint8_t* p = surface.GetRow(static_cast<uint32_t>(y)) + static_cast<size_t>(r.m_Left) * bpp;
        for (int32_t x = r.m_Left; x < r.m_Right; ++x, p += bpp)
        {
            uint32_t value = 0;
            for (uint32_t i = 0; i < bpp; ++i)
                value |= static_cast<uint32_t>(p[i]) << (8 * i);
            // Existing stencil or padding bits survive, and the written bits are replaced.
            value = (value & keep) | bits;
            for (uint32_t i = 0; i < bpp; ++i)
                p[i] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
}

// Reads a row of width pixels of a format as A8R8G8B8 bytes, the format
// chosen once for the row.
void RowToArgb(const uint8_t* in, uint32_t format, uint32_t width, uint8_t* out)
{
    switch (format)
    {
    case RenderFormat_A8R8G8B8:
        // A8R8G8B8 pixels are little-endian B, G, R, A bytes, the same as the output, so the row
        // is copied as is.
        std::memcpy(out, in, static_cast<size_t>(width) * 4);
        return;
    case RenderFormat_X8R8G8B8:
        std::memcpy(out, in, static_cast<size_t>(width) * 4);
        for (uint32_t x = 0; x < width; ++x)
            out[static_cast<size_t>(x) * 4 + 3] = 0xFF;
        return;
    case RenderFormat_R5G6B5:
    case RenderFormat_X1R5G5B5:
    case RenderFormat_A1R5G5B5:
        // 16-bit formats are widened through ReadColor and written back as A8R8G8B8 bytes.
        for (uint32_t x = 0; x < width; ++x)
            WriteColor(out + static_cast<size_t>(x) * 4, RenderFormat_A8R8G8B8,
                       ReadColor(in + static_cast<size_t>(x) * 2, format));
        return;
    default:
        // Any other format reads as transparent black.
        std::memset(out, 0, static_cast<size_t>(width) * 4);
        return;
    }
}

// The rectangle r clipped to [0, w) x [0, h); false when nothing is left.
bool Clip(SRenderRect& r, int32_t w, int32_t h)
{
    // The rectangle is changed in place; callers compare it with a copy to see whether clipping
    // cut it.
    r.m_Left = std::max(r.m_Left, 0);
    r.m_Top = std::max(r.m_Top, 0);
    r.m_Right = std::min(r.m_Right, w);
    r.m_Bottom = std::min(r.m_Bottom, h);
    return r.m_Left < r.m_Right && r.m_Top < r.m_Bottom;
}

bool ValidTransform(uint32_t type)
{
    // Valid types are view, projection, eight texture transforms and 256 world slots.
    return type == RenderTransform_View || type == RenderTransform_Projection ||
           (type >= RenderTransform_Texture0 && type < RenderTransform_Texture0 + 8) ||
           (type >= RenderTransform_World && type < RenderTransform_World + 256);
}

// Copies a token stream up to and including its end token; false when none within the limit.
bool CopyTokens(const uint32_t* tokens, uint32_t endToken, std::vector<uint32_t>& out)
{
    // Tokens are appended without clearing out, so CreateVertexShader stores the declaration
    // followed by the function in one vector.
    for (uint32_t i = 0; i < MaxShaderTokens; ++i)
    {
        out.push_back(tokens[i]);
        if (tokens[i] == endToken)
            return true;
    }
    return false;
}
} // namespace

// ---------------------------------------------------------------------------
// The Direct3D object
// ---------------------------------------------------------------------------

CRecordingSystem::CRecordingSystem(const SRenderProfile& profile) : m_Profile(profile) {}

void CRecordingSystem::Log(const char* name, std::initializer_list<uint64_t> args, RenderResult result)
{
    // System calls go to the system's own log, not the devices' shared one.
    m_Log.Add(name, args, result);
}

RenderResult CRecordingSystem::GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                                    SRenderAdapterIdentifier& id)
{
    // Only adapter 0 exists.
    const RenderResult result = adapter == 0 ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        id = m_Profile.m_Identifier;
    Log("GetAdapterIdentifier", {adapter, flags}, result);
    return result;
}

RenderResult CRecordingSystem::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, SRenderCaps& caps)
{
    RenderResult result = RenderOk;
    // Adapter errors take priority over device-type errors.
    if (adapter != 0)
        result = RenderErr_InvalidCall;
    else if (deviceType == RenderDevice_Hal)
        caps = m_Profile.m_HalCaps;
    else if (deviceType == RenderDevice_Ref)
        caps = m_Profile.m_RefCaps;
    else
        result = RenderErr_InvalidDevice;
    Log("GetDeviceCaps", {adapter, deviceType}, result);
    return result;
}

RenderResult CRecordingSystem::GetAdapterDisplayMode(uint32_t adapter, SRenderDisplayMode& mode)
{
    const RenderResult result = adapter == 0 ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        mode = m_Profile.m_DesktopMode;
    Log("GetAdapterDisplayMode", {adapter}, result);
    return result;
}

uint32_t CRecordingSystem::GetAdapterModeCount(uint32_t adapter)
{
    // Not logged; any adapter other than 0 has no modes.
    return adapter == 0 ? static_cast<uint32_t>(m_Profile.m_Modes.size()) : 0;
}

RenderResult CRecordingSystem::EnumAdapterModes(uint32_t adapter, uint32_t index, SRenderDisplayMode& mode)
{
    const RenderResult result =
        adapter == 0 && index < m_Profile.m_Modes.size() ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        mode = m_Profile.m_Modes[index];
    Log("EnumAdapterModes", {adapter, index}, result);
    return result;
}

RenderResult CRecordingSystem::CheckDeviceFormat(uint32_t adapter, uint32_t deviceType,
                                                 uint32_t adapterFormat, uint32_t usage,
                                                 uint32_t resourceType, uint32_t format)
{
    RenderResult result = RenderOk;
    // Only the render-target and depth-stencil usage bits choose the support bit.
    const uint32_t kinds = usage & (RenderUsage_RenderTarget | RenderUsage_DepthStencil);
    uint32_t bit = 0;
    // For example, a texture with render-target usage needs RtTexture, while a volume texture is
    // supported only without either usage.
    switch (resourceType)
    {
    case RenderResource_Surface:
        bit = kinds == RenderUsage_RenderTarget   ? RenderSupport_RtSurface
              : kinds == RenderUsage_DepthStencil ? RenderSupport_DsSurface
                                                  : RenderSupport_Surface;
        break;
    case RenderResource_Texture:
        bit = kinds == RenderUsage_RenderTarget   ? RenderSupport_RtTexture
              : kinds == RenderUsage_DepthStencil ? RenderSupport_DsTexture
                                                  : RenderSupport_Texture;
        break;
    case RenderResource_CubeTexture:
        bit = kinds == RenderUsage_RenderTarget   ? RenderSupport_RtCube
              : kinds == RenderUsage_DepthStencil ? RenderSupport_DsCube
                                                  : RenderSupport_Cube;
        break;
    case RenderResource_VolumeTexture:
        bit = kinds == 0 ? static_cast<uint32_t>(RenderSupport_Volume) : 0u;
        break;
    default:
        break;
    }
    // Checks run in order: a bad call or unsupported resource kind, then an unknown device type,
    // then format support against a display format.
    if (adapter != 0 || bit == 0 || kinds == (RenderUsage_RenderTarget | RenderUsage_DepthStencil))
        result = RenderErr_InvalidCall;
    else if (deviceType != RenderDevice_Hal && deviceType != RenderDevice_Ref)
        result = RenderErr_InvalidDevice;
    else if (!IsDisplayFormat(adapterFormat) || (m_Profile.GetSupport(format) & bit) == 0)
        result = RenderErr_NotAvailable;
    Log("CheckDeviceFormat", {adapter, deviceType, adapterFormat, usage, resourceType, format}, result);
    return result;
}

RenderResult CRecordingSystem::CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                                               uint32_t backBufferFormat, uint32_t windowed)
{
    RenderResult result = RenderOk;
    const std::vector<uint32_t>& formats = m_Profile.m_BackBufferFormats;
    if (adapter != 0)
        result = RenderErr_InvalidCall;
    else if (deviceType != RenderDevice_Hal && deviceType != RenderDevice_Ref)
        result = RenderErr_InvalidDevice;
    else if (!IsDisplayFormat(displayFormat) || ColorBits(displayFormat) != ColorBits(backBufferFormat) ||
             std::find(formats.begin(), formats.end(), backBufferFormat) == formats.end())
        result = RenderErr_NotAvailable;
    Log("CheckDeviceType", {adapter, deviceType, displayFormat, backBufferFormat, windowed}, result);
    return result;
}

RenderResult CRecordingSystem::CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType,
                                                      uint32_t adapterFormat, uint32_t renderTargetFormat,
                                                      uint32_t depthStencilFormat)
{
    RenderResult result = RenderOk;
    // deviceType is logged but not checked here.
    if (adapter != 0)
        result = RenderErr_InvalidCall;
    else if (!IsDisplayFormat(adapterFormat) ||
             (m_Profile.GetSupport(renderTargetFormat) &
              (RenderSupport_RtSurface | RenderSupport_RtTexture)) == 0 ||
             (m_Profile.GetSupport(depthStencilFormat) & RenderSupport_DsSurface) == 0)
        result = RenderErr_NotAvailable;
    Log("CheckDepthStencilMatch",
        {adapter, deviceType, adapterFormat, renderTargetFormat, depthStencilFormat}, result);
    return result;
}

RenderResult CRecordingSystem::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType,
                                                          uint32_t surfaceFormat, uint32_t windowed,
                                                          uint32_t multiSampleType)
{
    RenderResult result = RenderOk;
    // Types 2..16 are valid, and the profile must list the count; the surface format must be a
    // render-target or depth surface format.
    if (adapter != 0 || multiSampleType < 2 || multiSampleType > 16)
        result = RenderErr_InvalidCall;
    else if ((m_Profile.m_MultiSampleTypes & (1u << multiSampleType)) == 0 ||
             (m_Profile.GetSupport(surfaceFormat) & (RenderSupport_RtSurface | RenderSupport_DsSurface)) == 0)
        result = RenderErr_NotAvailable;
    Log("CheckDeviceMultiSampleType", {adapter, deviceType, surfaceFormat, windowed, multiSampleType},
        result);
    return result;
}

RenderResult CRecordingSystem::CheckPresentParameters(SRenderPresentParameters& params)
{
    // Windowed zero sizes take the window size recorded in the profile; the caller's params are
    // changed and are logged as changed.
    if (params.m_Windowed && params.m_BackBufferWidth == 0)
        params.m_BackBufferWidth = m_Profile.m_WindowWidth;
    if (params.m_Windowed && params.m_BackBufferHeight == 0)
        params.m_BackBufferHeight = m_Profile.m_WindowHeight;
    // Windowed mode runs in the desktop format; full-screen mode runs in the back buffer format
    // itself, which must then be a display format.
    const uint32_t display = params.m_Windowed ? m_Profile.m_DesktopMode.m_Format : params.m_BackBufferFormat;
    const std::vector<uint32_t>& formats = m_Profile.m_BackBufferFormats;
    if (params.m_BackBufferWidth == 0 || params.m_BackBufferHeight == 0 || params.m_BackBufferWidth > 8192 ||
        params.m_BackBufferHeight > 8192 || params.m_BackBufferCount > 3 || !IsDisplayFormat(display) ||
        ColorBits(display) != ColorBits(params.m_BackBufferFormat) ||
        std::find(formats.begin(), formats.end(), params.m_BackBufferFormat) == formats.end())
        return RenderErr_InvalidCall;
    // Full screen needs a listed mode with the same size and format; a refresh rate of 0 matches
    // any mode's rate.
    if (!params.m_Windowed)
    {
        bool found = false;
        for (const SRenderDisplayMode& mode : m_Profile.m_Modes)
        {
            found |=
                mode.m_Width == params.m_BackBufferWidth && mode.m_Height == params.m_BackBufferHeight &&
                mode.m_Format == params.m_BackBufferFormat &&
                (params.m_FullScreenRefreshRate == 0 || params.m_FullScreenRefreshRate == mode.m_RefreshRate);
        }
        if (!found)
            return RenderErr_InvalidCall;
    }
    // 0 means no multisampling; 1 and values over 16 are refused.
    if (params.m_MultiSampleType != 0 &&
        (params.m_MultiSampleType > 16 || params.m_MultiSampleType < 2 ||
         (m_Profile.m_MultiSampleTypes & (1u << params.m_MultiSampleType)) == 0))
        return RenderErr_InvalidCall;
    if (params.m_EnableAutoDepthStencil &&
        (m_Profile.GetSupport(params.m_AutoDepthStencilFormat) & RenderSupport_DsSurface) == 0)
        return RenderErr_InvalidCall;
    // The injected failure comes after all parameter checks, so only otherwise valid requests
    // reach it.
    if (m_Profile.m_Faults.m_OutOfMemoryWhenMultisampled && params.m_MultiSampleType != 0)
    {
        RenderReport("Recording device: out of memory with %u samples (injected).", params.m_MultiSampleType);
        return RenderErr_OutOfMemory;
    }
    return RenderOk;
}

RenderResult CRecordingSystem::CreateDevice(uint32_t adapter, uint32_t deviceType,
                                            PlatformWindowHandle focusWindow, uint32_t behaviourFlags,
                                            SRenderPresentParameters& params,
                                            CRenderRef<CRenderDevice>& device)
{
    device.Reset();
    RenderResult result = RenderOk;
    // Exactly one of the three processing flags must be set; none or two of them are refused.
    const uint32_t processing =
        behaviourFlags & (RenderCreate_SoftwareVertexProcessing | RenderCreate_HardwareVertexProcessing |
                          RenderCreate_MixedVertexProcessing);
    const bool hasTnL = (m_Profile.m_HalCaps.m_DevCaps & RenderDevCaps_HwTransformAndLight) != 0;
    if (adapter != 0 || (deviceType != RenderDevice_Hal && deviceType != RenderDevice_Ref))
        result = RenderErr_InvalidCall;
    else if (processing != RenderCreate_SoftwareVertexProcessing &&
             processing != RenderCreate_HardwareVertexProcessing &&
             processing != RenderCreate_MixedVertexProcessing)
        result = RenderErr_InvalidCall;
    else if (processing != RenderCreate_SoftwareVertexProcessing && !hasTnL)
        result = RenderErr_InvalidCall;
    else if ((behaviourFlags & RenderCreate_PureDevice) &&
             (processing != RenderCreate_HardwareVertexProcessing ||
              (m_Profile.m_HalCaps.m_DevCaps & RenderDevCaps_PureDevice) == 0))
        result = RenderErr_InvalidCall;
    else
        result = CheckPresentParameters(params);
    if (RenderSucceeded(result))
    {
        // Derived systems supply the device through MakeDevice; null is reported as not available.
        CRecordingDevice* made = MakeDevice(behaviourFlags, params);
        if (made == nullptr)
            result = RenderErr_NotAvailable;
        else
        {
            device = CRenderRef<CRenderDevice>::Adopt(made);
            // Non-owning; the device's destructor clears it.
            m_LastDevice = made;
        }
    }
    // Logged after CheckPresentParameters, so windowed zero sizes appear already filled.
    Log("CreateDevice",
        {adapter, deviceType, Ptr(focusWindow), behaviourFlags, params.m_BackBufferWidth,
         params.m_BackBufferHeight, params.m_BackBufferFormat, params.m_MultiSampleType, params.m_Windowed,
         params.m_EnableAutoDepthStencil, params.m_AutoDepthStencilFormat},
        result);
    return result;
}

CRecordingDevice* CRecordingSystem::MakeDevice(uint32_t behaviourFlags,
                                               const SRenderPresentParameters& params)
{
    return new CRecordingDevice(this, behaviourFlags, params);
}

RenderResult CRecordingSystem::GetAvailableVidMem(uint32_t mask, uint32_t& total, uint32_t& free)
{
    // The mask must equal one of these four exactly; its position picks the entry of
    // m_VideoMemory.
    const uint32_t masks[4] = {RenderVidMem_Local3dTextures, RenderVidMem_LocalTextures,
                               RenderVidMem_LocalOffscreen, RenderVidMem_NonLocalTextures};
    RenderResult result = RenderErr_InvalidArg;
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (masks[i] == mask)
        {
            total = m_Profile.m_VideoMemory[i];
            // Nothing is subtracted here; a derived system may lower free.
            free = total;
            result = RenderOk;
        }
    }
    Log("GetAvailableVidMem", {mask}, result);
    return result;
}

// ---------------------------------------------------------------------------
// State blocks
// ---------------------------------------------------------------------------

struct CRecordingDevice::SBlockEntry
{
    // Each kind selects the state field that an entry sets and captures.
    enum EKind
    {
        RenderState,
        StageState,
        Texture,
        Transform,
        Material,
        VertexShader,
        PixelShader,
    };
    SBlockEntry(EKind kind, uint32_t index = 0, uint32_t type = 0, uint32_t value = 0)
        : m_Kind(kind), m_Index(index), m_Type(type), m_Value(value)
    {
    }

    EKind m_Kind;
    // Zero for kinds without an index (material and shaders), so there is one slot each for those.
    uint32_t m_Index = 0; // state, stage or transform type
    uint32_t m_Type = 0;  // stage-state type
    uint32_t m_Value = 0;
    CRenderRef<CRenderBaseTexture> m_Texture;
    SRenderMatrix m_Matrix{};
    SRenderMaterial m_Material{};

    // The value is ignored, so setting the same slot twice while recording replaces the first
    // entry.
    bool SameSlot(const SBlockEntry& other) const
    {
        return m_Kind == other.m_Kind && m_Index == other.m_Index && m_Type == other.m_Type;
    }
};

class CRecordingDevice::CBlock : public CRenderStateBlock
{
public:
    // Entries in first-set order; applying replays them in that order.
    std::vector<SBlockEntry> m_Entries;
    // The device that made the block; capture and apply refuse blocks of other devices.
    CRecordingDevice* m_Device = nullptr;
};

bool CRecordingDevice::Record(const SBlockEntry& entry)
{
    // Outside recording the change goes straight into the device state, and the result is true.
    if (m_RecordingBlock == nullptr)
    {
        ApplyEntry(entry);
        return true;
    }
    // While recording, the device state is left untouched; an existing slot is overwritten in
    // place and keeps its position.
    for (SBlockEntry& kept : m_RecordingBlock->m_Entries)
    {
        if (kept.SameSlot(entry))
        {
            kept = entry;
            return false;
        }
    }
    m_RecordingBlock->m_Entries.push_back(entry);
    return false;
}

void CRecordingDevice::ApplyEntry(const SBlockEntry& entry)
{
    switch (entry.m_Kind)
    {
    case SBlockEntry::RenderState:
        // Index ranges are checked by the Set calls before entries are made.
        m_State.m_RenderStates[entry.m_Index] = entry.m_Value;
        break;
    case SBlockEntry::StageState:
        m_State.m_StageStates[entry.m_Index][entry.m_Type] = entry.m_Value;
        break;
    case SBlockEntry::Texture:
        m_State.m_Textures[entry.m_Index] = entry.m_Texture;
        break;
    case SBlockEntry::Transform:
        // Transforms are kept by type, so setting one adds it to the device's transforms.
        m_State.m_Transforms[entry.m_Index] = entry.m_Matrix;
        break;
    case SBlockEntry::Material:
        m_State.m_Material = entry.m_Material;
        break;
    case SBlockEntry::VertexShader:
        m_State.m_VertexShader = entry.m_Value;
        break;
    case SBlockEntry::PixelShader:
        m_State.m_PixelShader = entry.m_Value;
        break;
    }
}

CRecordingDevice::SBlockEntry CRecordingDevice::Capture(const SBlockEntry& slot) const
{
    // The slot's kind and index are kept, and only the value is read from the current state.
    SBlockEntry entry = slot;
    switch (entry.m_Kind)
    {
    case SBlockEntry::RenderState:
        entry.m_Value = m_State.m_RenderStates[entry.m_Index];
        break;
    case SBlockEntry::StageState:
        entry.m_Value = m_State.m_StageStates[entry.m_Index][entry.m_Type];
        break;
    case SBlockEntry::Texture:
        entry.m_Texture = m_State.m_Textures[entry.m_Index];
        break;
    case SBlockEntry::Transform:
    {
        // A transform not present in the state leaves the matrix the entry already had.
        auto it = m_State.m_Transforms.find(entry.m_Index);
        if (it != m_State.m_Transforms.end())
            entry.m_Matrix = it->second;
        break;
    }
    case SBlockEntry::Material:
        entry.m_Material = m_State.m_Material;
        break;
    case SBlockEntry::VertexShader:
        entry.m_Value = m_State.m_VertexShader;
        break;
    case SBlockEntry::PixelShader:
        entry.m_Value = m_State.m_PixelShader;
        break;
    }
    return entry;
}

RenderResult CRecordingDevice::BeginStateBlock()
{
    RenderResult result = RenderOk;
    // Nested recording is refused.
    if (m_RecordingBlock != nullptr)
        result = RenderErr_InvalidCall;
    else
    {
        // The device owns the recording block until EndStateBlock hands it over; the destructor or
        // Reset deletes a block still recording.
        m_RecordingBlock = new CBlock;
        m_RecordingBlock->m_Device = this;
    }
    Log("BeginStateBlock", {}, result);
    return result;
}

RenderResult CRecordingDevice::EndStateBlock(CRenderRef<CRenderStateBlock>& block)
{
    RenderResult result = RenderOk;
    if (m_RecordingBlock == nullptr)
        result = RenderErr_InvalidCall;
    else
        block = CRenderRef<CRenderStateBlock>::Adopt(std::exchange(m_RecordingBlock, nullptr));
    Log("EndStateBlock", {}, result);
    return result;
}

RenderResult CRecordingDevice::CreateStateBlock(uint32_t type, CRenderRef<CRenderStateBlock>& block)
{
    RenderResult result = RenderOk;
    // Refused for out-of-range types and while a block is recording.
    if (type < RenderStateBlock_All || type > RenderStateBlock_VertexState || m_RecordingBlock != nullptr)
        result = RenderErr_InvalidCall;
    else
    {
        CBlock* made = new CBlock;
        made->m_Device = this;
        // All captures both halves; the pixel type skips vertex data, and the vertex type skips
        // pixel data.
        const bool pixel = type != RenderStateBlock_VertexState;
        const bool vertex = type != RenderStateBlock_PixelState;
        // Every render state is captured for each type; indices start at 1 because Set refuses
        // state 0.
        for (uint32_t state = 1; state < RenderStateCount; ++state)
            made->m_Entries.push_back(Capture({SBlockEntry::RenderState, state}));
        if (pixel)
        {
            for (uint32_t stage = 0; stage < RenderMaxStages; ++stage)
            {
                for (uint32_t t = 1; t < RenderStageStateCount; ++t)
                    made->m_Entries.push_back(Capture({SBlockEntry::StageState, stage, t}));
                made->m_Entries.push_back(Capture({SBlockEntry::Texture, stage}));
            }
            made->m_Entries.push_back(Capture({SBlockEntry::PixelShader}));
        }
        if (vertex)
        {
            // Only transforms set so far are captured; lights, constants, viewport and palettes
            // are not.
            for (const auto& transform : m_State.m_Transforms)
                made->m_Entries.push_back(Capture({SBlockEntry::Transform, transform.first}));
            made->m_Entries.push_back(Capture({SBlockEntry::Material}));
            made->m_Entries.push_back(Capture({SBlockEntry::VertexShader}));
        }
        block = CRenderRef<CRenderStateBlock>::Adopt(made);
    }
    Log("CreateStateBlock", {type}, result);
    return result;
}

RenderResult CRecordingDevice::CaptureStateBlock(CRenderStateBlock* block)
{
    CBlock* own = static_cast<CBlock*>(block);
    // Only a block made by this device is accepted.
    const RenderResult result = own && own->m_Device == this ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        for (SBlockEntry& entry : own->m_Entries)
            entry = Capture(entry);
    }
    Log("CaptureStateBlock", {Ptr(block)}, result);
    return result;
}

RenderResult CRecordingDevice::ApplyStateBlock(CRenderStateBlock* block)
{
    CBlock* own = static_cast<CBlock*>(block);
    const RenderResult result = own && own->m_Device == this ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        for (const SBlockEntry& entry : own->m_Entries)
            Record(entry);
    }
    Log("ApplyStateBlock", {Ptr(block)}, result);
    return result;
}

// ---------------------------------------------------------------------------
// The device
// ---------------------------------------------------------------------------

CRecordingDevice::CRecordingDevice(CRecordingSystem* system, uint32_t behaviourFlags,
                                   const SRenderPresentParameters& params)
    : m_System(system), m_Shared(std::make_shared<SRenderDeviceShared>()), m_BehaviourFlags(behaviourFlags),
      m_Params(params)
{
    // An identity ramp: i * 257 maps 0..255 to 0..65535, since 255 * 257 = 65535.
    for (uint32_t i = 0; i < 256; ++i)
        m_Gamma.m_Red[i] = m_Gamma.m_Green[i] = m_Gamma.m_Blue[i] = static_cast<uint16_t>(i * 257);
    // Creates the back buffers and the auto depth surface, then resets the state to them.
    MakeSwapChain();
}

CRecordingDevice::~CRecordingDevice()
{
    // The system's last-device pointer is cleared so the system never asks a destroyed device for
    // memory use.
    delete m_RecordingBlock;
    if (m_System && m_System->m_LastDevice == this)
        m_System->m_LastDevice = nullptr;
}

void CRecordingDevice::Log(const char* name, std::initializer_list<uint64_t> args, RenderResult result)
{
    m_Shared->m_Log.Add(name, args, result);
}

void CRecordingDevice::MakeSwapChain()
{
    m_BackBuffers.clear();
    // At least one back buffer is made, even for a count of 0.
    const uint32_t count = std::max(1u, m_Params.m_BackBufferCount);
    for (uint32_t i = 0; i < count; ++i)
    {
        m_BackBuffers.push_back(CRenderRef<CRenderSurface>::Adopt(
            new CRenderSurface(m_Shared, m_Params.m_BackBufferFormat, m_Params.m_BackBufferWidth,
                               m_Params.m_BackBufferHeight, RenderUsage_RenderTarget, RenderPool_Default,
                               m_Params.m_MultiSampleType, Profile().m_RowPadding, 0)));
    }
    m_AutoDepth.Reset();
    if (m_Params.m_EnableAutoDepthStencil)
    {
        m_AutoDepth = CRenderRef<CRenderSurface>::Adopt(
            new CRenderSurface(m_Shared, m_Params.m_AutoDepthStencilFormat, m_Params.m_BackBufferWidth,
                               m_Params.m_BackBufferHeight, RenderUsage_DepthStencil, RenderPool_Default,
                               m_Params.m_MultiSampleType, Profile().m_RowPadding, 0));
    }
    m_FrontWidth = m_Params.m_BackBufferWidth;
    m_FrontHeight = m_Params.m_BackBufferHeight;
    // The front image starts black with zero alpha until the first Present.
    m_FrontImage.assign(static_cast<size_t>(m_FrontWidth) * m_FrontHeight * 4, 0);
    // Runs last because the fresh state binds the first back buffer and the auto depth surface
    // made above.
    ResetState();
}

void CRecordingDevice::ReleaseBindings(SRecordedState& state)
{
    // References are dropped so their resources can go while the device still holds the state.
    for (CRenderRef<CRenderBaseTexture>& texture : state.m_Textures)
        texture.Reset();
    for (SRecordedState::SStream& stream : state.m_Streams)
        stream.m_Buffer.Reset();
    state.m_Indices.Reset();
    state.m_RenderTarget.Reset();
    state.m_DepthStencil.Reset();
}

void CRecordingDevice::ResetState()
{
    // The state is built fresh and moved in, so nothing set earlier survives.
    SRecordedState state;
    std::copy(RenderDefaultRenderStates.begin(), RenderDefaultRenderStates.end(),
              state.m_RenderStates.begin());
    // Depth testing starts on only when there is an auto depth surface.
    state.m_RenderStates[RenderState_ZEnable] =
        m_Params.m_EnableAutoDepthStencil ? RenderZb_True : RenderZb_False;
    state.m_RenderStates[RenderState_SoftwareVertexProcessing] =
        (m_BehaviourFlags & RenderCreate_SoftwareVertexProcessing) ? 1 : 0;
    for (uint32_t stage = 0; stage < RenderMaxStages; ++stage)
    {
        for (uint32_t type = 0; type < RenderStageStateCount; ++type)
            state.m_StageStates[stage][type] = RenderInitialStageState(stage, type);
    }
    // All constant registers start at zero.
    state.m_VertexConstants.assign(VertexConstantCount, {});
    state.m_PixelConstants.assign(PixelConstantCount, {});
    state.m_RenderTarget = m_BackBuffers.front();
    state.m_DepthStencil = m_AutoDepth;
    // The viewport covers the whole back buffer with depth 0..1.
    state.m_Viewport = {0, 0, m_Params.m_BackBufferWidth, m_Params.m_BackBufferHeight, 0.0f, 1.0f};
    m_State = std::move(state);
    // Any open scene is ended.
    m_IsInScene = false;
}

RenderResult CRecordingDevice::TestCooperativeLevel()
{
    RenderResult result = RenderOk;
    // Each call while the counter is positive makes the device lost; with a count of 2, two calls
    // return lost and later calls return not-reset until a Reset succeeds.
    if (Faults().m_CooperativeLostCalls > 0)
    {
        --Faults().m_CooperativeLostCalls;
        m_IsLost = true;
        result = RenderErr_DeviceLost;
    }
    else if (m_IsLost)
        result = RenderErr_DeviceNotReset;
    Log("TestCooperativeLevel", {}, result);
    return result;
}

RenderResult CRecordingDevice::Reset(SRenderPresentParameters& params)
{
    // The device's own bindings, and those kept with the recorded draws, go first:
    // only what the caller still holds can refuse the reset.
    ReleaseBindings(m_State);
    for (SRecordedDraw& draw : m_Draws)
        ReleaseBindings(draw.m_State);
    // A block still recording is discarded.
    delete std::exchange(m_RecordingBlock, nullptr);

    RenderResult result = RenderOk;
    if (Faults().m_ResetFailures > 0)
    {
        --Faults().m_ResetFailures;
        result = Faults().m_ResetResult;
        RenderReport("Recording device: Reset fails with %s (injected).", RenderResultName(result));
    }
    else if (m_Shared->m_DefaultPoolResources != 0)
    {
        RenderReport("Recording device: Reset refused, %u default-pool resources still held.",
                     m_Shared->m_DefaultPoolResources);
        result = RenderErr_InvalidCall;
    }
    else
        result = m_System->CheckPresentParameters(params);
    if (RenderSucceeded(result))
    {
        m_Params = params;
        m_IsLost = false;
        // Rebuilds the swap chain and resets all state to the new parameters.
        MakeSwapChain();
    }
    else
    {
        // The device stays lost and rebinds the existing swap chain, so calls that read the render
        // target still find one.
        m_IsLost = true;
        m_State.m_RenderTarget = m_BackBuffers.front();
        m_State.m_DepthStencil = m_AutoDepth;
    }
    Log("Reset",
        {params.m_BackBufferWidth, params.m_BackBufferHeight, params.m_BackBufferFormat,
         params.m_MultiSampleType, params.m_Windowed},
        result);
    return result;
}

uint32_t CRecordingDevice::GetAvailableTextureMem()
{
    const uint64_t total = Profile().m_TextureMemory;
    const uint64_t used = m_Shared->m_VideoBytesUsed;
    // Free is clamped at 0 when use passes the profile's texture memory; the result is also logged
    // as the call's result.
    const uint32_t free = used >= total ? 0 : static_cast<uint32_t>(total - used);
    Log("GetAvailableTextureMem", {}, free);
    return free;
}

RenderResult CRecordingDevice::GetDeviceCaps(SRenderCaps& caps)
{
    // Software caps apply to a software device, or to a mixed device whose software-processing
    // render state is set.
    const bool software = (m_BehaviourFlags & RenderCreate_SoftwareVertexProcessing) ||
                          ((m_BehaviourFlags & RenderCreate_MixedVertexProcessing) &&
                           m_State.m_RenderStates[RenderState_SoftwareVertexProcessing] != 0);
    caps = software ? Profile().m_SoftCaps : Profile().m_HalCaps;
    Log("GetDeviceCaps", {software}, RenderOk);
    return RenderOk;
}

RenderResult CRecordingDevice::GetDisplayMode(SRenderDisplayMode& mode)
{
    // Windowed devices report the desktop mode; full-screen devices report their own back buffer
    // mode.
    if (m_Params.m_Windowed)
        mode = Profile().m_DesktopMode;
    else
        mode = {m_Params.m_BackBufferWidth, m_Params.m_BackBufferHeight, m_Params.m_FullScreenRefreshRate,
                m_Params.m_BackBufferFormat};
    Log("GetDisplayMode", {}, RenderOk);
    return RenderOk;
}

RenderResult CRecordingDevice::SetGammaRamp(uint32_t flags, const SRenderGammaRamp& ramp)
{
    m_Gamma = ramp;
    // Only the first and last red entries are logged.
    Log("SetGammaRamp", {flags, ramp.m_Red[0], ramp.m_Red[255]}, RenderOk);
    return RenderOk;
}

RenderResult CRecordingDevice::GetGammaRamp(SRenderGammaRamp& ramp)
{
    ramp = m_Gamma;
    Log("GetGammaRamp", {}, RenderOk);
    return RenderOk;
}

// ---- Surfaces and targets ----

RenderResult CRecordingDevice::GetRenderTarget(CRenderRef<CRenderSurface>& surface)
{
    surface = m_State.m_RenderTarget;
    Log("GetRenderTarget", {Serial(surface.Get())}, RenderOk);
    return RenderOk;
}

RenderResult CRecordingDevice::GetDepthStencilSurface(CRenderRef<CRenderSurface>& surface)
{
    surface = m_State.m_DepthStencil;
    // No depth surface gives NotFound and an empty reference.
    const RenderResult result = surface ? RenderOk : RenderErr_NotFound;
    Log("GetDepthStencilSurface", {Serial(surface.Get())}, result);
    return result;
}

RenderResult CRecordingDevice::SetRenderTarget(CRenderSurface* target, CRenderSurface* depthStencil)
{
    RenderResult result = RenderOk;
    SRenderSurfaceDesc desc{};
    // The comma expression fills desc before its usage is tested.
    if (target != nullptr && (target->GetDesc(desc), (desc.m_Usage & RenderUsage_RenderTarget) == 0))
        result = RenderErr_InvalidCall;
    else if (depthStencil != nullptr &&
             (depthStencil->GetDesc(desc), (desc.m_Usage & RenderUsage_DepthStencil) == 0))
        result = RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        // A null target keeps the current one, but the depth surface is always replaced, so null
        // unbinds it.
        if (target != nullptr)
            m_State.m_RenderTarget = target;
        m_State.m_DepthStencil = depthStencil;
        // Any target change resets the viewport to the whole target.
        m_State.m_Viewport = {
            0, 0, m_State.m_RenderTarget->GetWidth(), m_State.m_RenderTarget->GetHeight(), 0.0f, 1.0f};
    }
    Log("SetRenderTarget", {Serial(target), Serial(depthStencil)}, result);
    return result;
}

RenderResult CRecordingDevice::GetBackBuffer(uint32_t index, uint32_t type,
                                             CRenderRef<CRenderSurface>& surface)
{
    // The type argument is only logged.
    const RenderResult result = index < m_BackBuffers.size() ? RenderOk : RenderErr_InvalidCall;
    surface = RenderSucceeded(result) ? m_BackBuffers[index] : CRenderRef<CRenderSurface>();
    Log("GetBackBuffer", {index, type}, result);
    return result;
}

RenderResult CRecordingDevice::GetFrontBuffer(CRenderSurface* destination)
{
    RenderResult result = RenderOk;
    // The destination must be A8R8G8B8 system memory at least the size of the front image.
    if (destination == nullptr || destination->GetFormat() != RenderFormat_A8R8G8B8 ||
        destination->GetPool() != RenderPool_SystemMem || destination->GetWidth() < m_FrontWidth ||
        destination->GetHeight() < m_FrontHeight)
        result = RenderErr_InvalidCall;
    else
    {
        // Copies the image saved by the last Present, not the current back buffer.
        for (uint32_t y = 0; y < m_FrontHeight; ++y)
            std::memcpy(destination->GetRow(y),
                        m_FrontImage.data() + static_cast<size_t>(y) * m_FrontWidth * 4,
                        static_cast<size_t>(m_FrontWidth) * 4);
    }
    Log("GetFrontBuffer", {Serial(destination)}, result);
    return result;
}

RenderResult CRecordingDevice::CheckBudget(uint64_t bytes, uint32_t pool, const char* what)
{
    // Over 512 MiB is refused in every pool.
    if (bytes > MaxResourceBytes)
    {
        RenderReport("Recording device: %s of %llu bytes refused.", what,
                     static_cast<unsigned long long>(bytes));
        return RenderErr_OutOfMemory;
    }
    const uint64_t budget = Faults().m_TextureBudget;
    // The injected budget applies only outside system memory and is off at 0; with a 16 MiB budget
    // and 12 MiB used, an 8 MiB request is refused.
    if (pool != RenderPool_SystemMem && budget != 0 && m_Shared->m_VideoBytesUsed + bytes > budget)
    {
        RenderReport("Recording device: %s of %llu bytes beyond the texture budget (injected).", what,
                     static_cast<unsigned long long>(bytes));
        return RenderErr_OutOfVideoMemory;
    }
    return RenderOk;
}

RenderResult CRecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                         uint32_t multiSampleType,
                                                         CRenderRef<CRenderSurface>& surface)
{
    surface.Reset();
    RenderResult result = RenderOk;
    // Depth surfaces are limited to 8192 a side, and the format must be a depth surface format.
    if (width == 0 || height == 0 || width > 8192 || height > 8192 ||
        (Profile().GetSupport(format) & RenderSupport_DsSurface) == 0)
        result = RenderErr_InvalidCall;
    else if (Faults().m_DepthStencilOutOfVideoMemory > 0)
    {
        --Faults().m_DepthStencilOutOfVideoMemory;
        RenderReport("Recording device: depth surface %ux%u out of video memory (injected).", width, height);
        result = RenderErr_OutOfVideoMemory;
    }
    else
        result = CheckBudget(RenderLevelBytes(format, width, height), RenderPool_Default, "depth surface");
    if (RenderSucceeded(result))
        surface = CRenderRef<CRenderSurface>::Adopt(new CRenderSurface(
            m_Shared, format, width, height, RenderUsage_DepthStencil, RenderPool_Default, multiSampleType,
            Profile().m_RowPadding, RenderLevelBytes(format, width, height)));
    if (surface)
        surface->CountAsDefaultPool();
    Log("CreateDepthStencilSurface", {width, height, format, multiSampleType, Serial(surface.Get())}, result);
    return result;
}

RenderResult CRecordingDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                                  uint32_t multiSampleType, uint32_t lockable,
                                                  CRenderRef<CRenderSurface>& surface)
{
    surface.Reset();
    RenderResult result = RenderOk;
    // Render targets have the same size limit and need render-target surface support.
    if (width == 0 || height == 0 || width > 8192 || height > 8192 ||
        (Profile().GetSupport(format) & RenderSupport_RtSurface) == 0)
        result = RenderErr_InvalidCall;
    else
        result = CheckBudget(RenderLevelBytes(format, width, height), RenderPool_Default, "render target");
    if (RenderSucceeded(result))
        surface = CRenderRef<CRenderSurface>::Adopt(new CRenderSurface(
            m_Shared, format, width, height, RenderUsage_RenderTarget, RenderPool_Default, multiSampleType,
            Profile().m_RowPadding, RenderLevelBytes(format, width, height)));
    if (surface)
        surface->CountAsDefaultPool();
    Log("CreateRenderTarget", {width, height, format, multiSampleType, lockable, Serial(surface.Get())},
        result);
    return result;
}

RenderResult CRecordingDevice::CreateImageSurface(uint32_t width, uint32_t height, uint32_t format,
                                                  CRenderRef<CRenderSurface>& surface)
{
    surface.Reset();
    RenderResult result = RenderOk;
    // Image surfaces may be up to 16384 a side, in any known format, and live in system memory, so
    // only the 512 MiB cap applies.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || !RenderFormatIsKnown(format))
        result = RenderErr_InvalidCall;
    else
        result = CheckBudget(RenderLevelBytes(format, width, height), RenderPool_SystemMem, "image surface");
    if (RenderSucceeded(result))
        surface = CRenderRef<CRenderSurface>::Adopt(new CRenderSurface(
            m_Shared, format, width, height, 0, RenderPool_SystemMem, 0, Profile().m_RowPadding, 0));
    Log("CreateImageSurface", {width, height, format, Serial(surface.Get())}, result);
    return result;
}

RenderResult CRecordingDevice::CopyRects(CRenderSurface* source, const SRenderRect* rects, uint32_t count,
                                         CRenderSurface* destination, const SRenderPoint* points)
{
    RenderResult result = RenderOk;
    if (source == nullptr || destination == nullptr || source == destination ||
        source->GetFormat() != destination->GetFormat() ||
        RenderFormatBytesPerPixel(source->GetFormat()) == 0)
        result = RenderErr_InvalidCall;
    else
    {
        const uint32_t bpp = RenderFormatBytesPerPixel(source->GetFormat());
        const SRenderRect whole{0, 0, static_cast<int32_t>(source->GetWidth()),
                                static_cast<int32_t>(source->GetHeight())};
        // Without rectangles, one copy of the whole source is made.
        const uint32_t n = rects == nullptr || count == 0 ? 1 : count;
        for (uint32_t i = 0; i < n && RenderSucceeded(result); ++i)
        {
            SRenderRect from = rects == nullptr || count == 0 ? whole : rects[i];
            // With no points, each rectangle lands at the same position in the destination; the
            // whole-source copy lands at (0, 0).
            const SRenderPoint at = points ? points[i] : SRenderPoint{from.m_Left, from.m_Top};
            SRenderRect to{at.m_X, at.m_Y, at.m_X + (from.m_Right - from.m_Left),
                           at.m_Y + (from.m_Bottom - from.m_Top)};
            SRenderRect clippedFrom = from;
            SRenderRect clippedTo = to;
            // Any part outside either surface refuses the call; a 10x10 rectangle at (95, 0) in a
            // 100-wide destination clips its right edge to 100 instead of 105.
            if (!Clip(clippedFrom, whole.m_Right, whole.m_Bottom) ||
                !Clip(clippedTo, static_cast<int32_t>(destination->GetWidth()),
                      static_cast<int32_t>(destination->GetHeight())) ||
                clippedFrom.m_Left != from.m_Left || clippedFrom.m_Top != from.m_Top ||
                clippedFrom.m_Right != from.m_Right || clippedFrom.m_Bottom != from.m_Bottom ||
                clippedTo.m_Right != to.m_Right || clippedTo.m_Bottom != to.m_Bottom || to.m_Left < 0 ||
                to.m_Top < 0)
            {
                // Rectangles copied before a refused one stay copied.
                result = RenderErr_InvalidCall;
                break;
            }
            const size_t rowBytes = static_cast<size_t>(from.m_Right - from.m_Left) * bpp;
            for (int32_t y = 0; y < from.m_Bottom - from.m_Top; ++y)
                std::memcpy(destination->GetRow(static_cast<uint32_t>(to.m_Top + y)) +
                                static_cast<size_t>(to.m_Left) * bpp,
                            source->GetRow(static_cast<uint32_t>(from.m_Top + y)) +
                                static_cast<size_t>(from.m_Left) * bpp,
                            rowBytes);
        }
    }
    Log("CopyRects", {Serial(source), count, Serial(destination)}, result);
    return result;
}

// ---- Textures and buffers ----

RenderResult CRecordingDevice::CheckTextureSize(uint32_t width, uint32_t height, uint32_t levels,
                                                uint32_t usage, uint32_t format, uint32_t pool,
                                                uint32_t supportPlain, uint32_t supportRt, uint32_t supportDs)
{
    const SRenderCaps& caps = Profile().m_HalCaps;
    const uint32_t kinds = usage & (RenderUsage_RenderTarget | RenderUsage_DepthStencil);
    // The needed support bit depends on usage, as in CheckDeviceFormat.
    const uint32_t needed = kinds == RenderUsage_RenderTarget   ? supportRt
                            : kinds == RenderUsage_DepthStencil ? supportDs
                                                                : supportPlain;
    // A power of two has one bit set: 64 & 63 is 0, while 48 & 47 is not.
    const bool pow2 = (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
    // Render-target and depth usages need the default pool, and pools above system memory are
    // refused.
    if (width == 0 || height == 0 || kinds == (RenderUsage_RenderTarget | RenderUsage_DepthStencil) ||
        pool > RenderPool_SystemMem || (kinds != 0 && pool != RenderPool_Default))
        return RenderErr_InvalidCall;
    if (width > caps.m_MaxTextureWidth || height > caps.m_MaxTextureHeight)
    {
        RenderReport("Recording device: texture %ux%u beyond the maximum %ux%u.", width, height,
                     caps.m_MaxTextureWidth, caps.m_MaxTextureHeight);
        return RenderErr_InvalidCall;
    }
    if ((Profile().GetSupport(format) & needed) == 0)
        return RenderErr_InvalidCall;
    if ((caps.m_TextureCaps & RenderTextureCaps_SquareOnly) && width != height)
        return RenderErr_InvalidCall;
    // With conditional support a non-power-of-two size is allowed only for exactly one level; 0
    // means a full chain and is refused.
    if ((caps.m_TextureCaps & RenderTextureCaps_Pow2) && !pow2 &&
        ((caps.m_TextureCaps & RenderTextureCaps_NonPow2Conditional) == 0 || levels != 1))
        return RenderErr_InvalidCall;
    return RenderOk;
}

RenderResult CRecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                             uint32_t format, uint32_t pool,
                                             CRenderRef<CRenderTexture>& texture)
{
    texture.Reset();
    RenderResult result = CheckTextureSize(width, height, levels, usage, format, pool, RenderSupport_Texture,
                                           RenderSupport_RtTexture, RenderSupport_DsTexture);
    uint64_t bytes = 0;
    if (RenderSucceeded(result))
    {
        // Levels 0 means a full chain; larger requests are cut to the full chain.
        const uint32_t count = levels == 0
                                   ? CRenderBaseTexture::FullChainLevels(width, height)
                                   : std::min(levels, CRenderBaseTexture::FullChainLevels(width, height));
        // Each level halves both sides, with a floor of 1, and adds its bytes to the budget check.
        for (uint32_t level = 0, w = width, h = height; level < count;
             ++level, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
            bytes += RenderLevelBytes(format, w, h);
        result = CheckBudget(bytes, pool, "texture");
    }
    if (RenderSucceeded(result))
        texture = CRenderRef<CRenderTexture>::Adopt(
            new CRenderTexture(m_Shared, width, height, levels, usage, format, pool, Profile().m_RowPadding,
                               pool == RenderPool_SystemMem ? 0 : bytes));
    if (texture)
        texture->CountAsDefaultPool();
    Log("CreateTexture", {width, height, levels, usage, format, pool, Serial(texture.Get())}, result);
    return result;
}

RenderResult CRecordingDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage,
                                                 uint32_t format, uint32_t pool,
                                                 CRenderRef<CRenderCubeTexture>& texture)
{
    texture.Reset();
    // Cube textures are refused outright without the cube map cap.
    RenderResult result = (Profile().m_HalCaps.m_TextureCaps & RenderTextureCaps_CubeMap) == 0
                              ? RenderErr_InvalidCall
                              : CheckTextureSize(edge, edge, levels, usage, format, pool, RenderSupport_Cube,
                                                 RenderSupport_RtCube, RenderSupport_DsCube);
    uint64_t bytes = 0;
    if (RenderSucceeded(result))
    {
        const uint32_t count = levels == 0
                                   ? CRenderBaseTexture::FullChainLevels(edge, edge)
                                   : std::min(levels, CRenderBaseTexture::FullChainLevels(edge, edge));
        for (uint32_t level = 0, e = edge; level < count; ++level, e = std::max(1u, e / 2))
            bytes += 6ull * RenderLevelBytes(format, e, e);
        result = CheckBudget(bytes, pool, "cube texture");
    }
    if (RenderSucceeded(result))
        texture = CRenderRef<CRenderCubeTexture>::Adopt(
            new CRenderCubeTexture(m_Shared, edge, levels, usage, format, pool, Profile().m_RowPadding,
                                   pool == RenderPool_SystemMem ? 0 : bytes));
    if (texture)
        texture->CountAsDefaultPool();
    Log("CreateCubeTexture", {edge, levels, usage, format, pool, Serial(texture.Get())}, result);
    return result;
}

RenderResult CRecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                                  uint32_t pool, CRenderRef<CRenderVertexBuffer>& buffer)
{
    buffer.Reset();
    // Any pool up to system memory is accepted, and the length must be non-zero.
    RenderResult result = length == 0 || pool > RenderPool_SystemMem ? RenderErr_InvalidCall : RenderOk;
    if (RenderSucceeded(result))
        result = CheckBudget(length, RenderPool_SystemMem, "vertex buffer");
    if (RenderSucceeded(result))
        buffer = CRenderRef<CRenderVertexBuffer>::Adopt(
            new CRenderVertexBuffer(m_Shared, length, usage, fvf, pool, 0));
    if (buffer)
        buffer->CountAsDefaultPool();
    Log("CreateVertexBuffer", {length, usage, fvf, pool, Serial(buffer.Get())}, result);
    return result;
}

RenderResult CRecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format,
                                                 uint32_t pool, CRenderRef<CRenderIndexBuffer>& buffer)
{
    buffer.Reset();
    // The index format must be 16- or 32-bit.
    RenderResult result = length == 0 || pool > RenderPool_SystemMem ||
                                  (format != RenderFormat_Index16 && format != RenderFormat_Index32)
                              ? RenderErr_InvalidCall
                              : RenderOk;
    if (RenderSucceeded(result))
        result = CheckBudget(length, RenderPool_SystemMem, "index buffer");
    if (RenderSucceeded(result))
        buffer = CRenderRef<CRenderIndexBuffer>::Adopt(
            new CRenderIndexBuffer(m_Shared, length, usage, format, pool, 0));
    if (buffer)
        buffer->CountAsDefaultPool();
    Log("CreateIndexBuffer", {length, usage, format, pool, Serial(buffer.Get())}, result);
    return result;
}

RenderResult CRecordingDevice::UpdateTexture(CRenderBaseTexture* source, CRenderBaseTexture* destination)
{
    RenderResult result = RenderOk;
    // Needs a system-memory source and a default-pool destination of the same type, format and
    // top-level size.
    if (source == nullptr || destination == nullptr || source->GetPool() != RenderPool_SystemMem ||
        destination->GetPool() != RenderPool_Default || source->GetType() != destination->GetType() ||
        source->GetFormat() != destination->GetFormat() ||
        source->GetSurface(0, 0)->GetWidth() != destination->GetSurface(0, 0)->GetWidth() ||
        source->GetSurface(0, 0)->GetHeight() != destination->GetSurface(0, 0)->GetHeight())
        result = RenderErr_InvalidCall;
    else
    {
        // Only the levels both textures have are copied.
        const uint32_t levels = std::min(source->GetLevelCount(), destination->GetLevelCount());
        for (uint32_t face = 0; face < source->GetFaceCount(); ++face)
        {
            for (uint32_t level = 0; level < levels; ++level)
            {
                CRenderSurface* from = source->GetSurface(face, level);
                CRenderSurface* to = destination->GetSurface(face, level);
                const size_t rowBytes = RenderRowBytes(from->GetFormat(), from->GetWidth());
                // Rows are copied one at a time, so row padding on either side is respected;
                // RenderRowCount gives the number of stored rows for the format.
                for (uint32_t row = 0; row < RenderRowCount(from->GetFormat(), from->GetHeight()); ++row)
                    std::memcpy(to->GetRow(row), from->GetRow(row), rowBytes);
            }
        }
    }
    Log("UpdateTexture", {Serial(source), Serial(destination)}, result);
    return result;
}

// ---- Shaders ----

RenderResult CRecordingDevice::CreateVertexShader(const uint32_t* declaration, const uint32_t* function,
                                                  uint32_t& handle, uint32_t usage)
{
    RenderResult result = RenderOk;
    std::vector<uint32_t> tokens;
    const bool hardware = (m_BehaviourFlags & RenderCreate_HardwareVertexProcessing) != 0;
    const bool hasShaders = (Profile().m_HalCaps.m_VertexShaderVersion & 0xFFFF) >= 0x101;
    // A declaration is required; a declaration without a function is accepted.
    if (declaration == nullptr || !CopyTokens(declaration, DeclarationEndToken, tokens))
        result = RenderErr_InvalidCall;
    else if (function != nullptr &&
             ((hardware && !hasShaders) || !CopyTokens(function, ShaderEndToken, tokens)))
        result = RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        // Vertex and pixel shaders share one counter stepping by 2, so their handles never collide
        // and keep the parity of the first handle.
        handle = m_NextShaderHandle;
        m_NextShaderHandle += 2;
        m_VertexShaders[handle] = std::move(tokens);
    }
    Log("CreateVertexShader", {function != nullptr, usage, RenderSucceeded(result) ? handle : 0}, result);
    return result;
}

RenderResult CRecordingDevice::DeleteVertexShader(uint32_t handle)
{
    const RenderResult result = m_VertexShaders.erase(handle) ? RenderOk : RenderErr_InvalidCall;
    // Deleting the current shader unbinds it; blocks holding the handle are left as they are.
    if (RenderSucceeded(result) && m_State.m_VertexShader == handle)
        m_State.m_VertexShader = 0;
    Log("DeleteVertexShader", {handle}, result);
    return result;
}

RenderResult CRecordingDevice::SetVertexShader(uint32_t handleOrFvf)
{
    // Odd values must name an existing vertex shader; even values pass unchecked.
    const bool isHandle = (handleOrFvf & 1) != 0;
    const RenderResult result = isHandle && m_VertexShaders.find(handleOrFvf) == m_VertexShaders.end()
                                    ? RenderErr_InvalidCall
                                    : RenderOk;
    if (RenderSucceeded(result))
        Record({SBlockEntry::VertexShader, 0, 0, handleOrFvf});
    Log("SetVertexShader", {handleOrFvf}, result);
    return result;
}

RenderResult CRecordingDevice::SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count)
{
    // The sum is taken in 64 bits so large values cannot wrap; register 250 with count 6 fits, and
    // count 7 is refused.
    const RenderResult result = data != nullptr && static_cast<uint64_t>(reg) + count <= VertexConstantCount
                                    ? RenderOk
                                    : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        std::memcpy(m_State.m_VertexConstants[reg].data(), data, static_cast<size_t>(count) * 16);
    Log("SetVertexShaderConstant", {reg, count}, result);
    return result;
}

RenderResult CRecordingDevice::CreatePixelShader(const uint32_t* function, uint32_t& handle)
{
    RenderResult result = RenderOk;
    std::vector<uint32_t> tokens;
    // Refused when the caps lack pixel shaders, the function is null, or it has no end token.
    if ((Profile().m_HalCaps.m_PixelShaderVersion & 0xFFFF) < 0x101 || function == nullptr ||
        !CopyTokens(function, ShaderEndToken, tokens))
        result = RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        handle = m_NextShaderHandle;
        m_NextShaderHandle += 2;
        m_PixelShaders[handle] = std::move(tokens);
    }
    Log("CreatePixelShader", {RenderSucceeded(result) ? handle : 0}, result);
    return result;
}

RenderResult CRecordingDevice::DeletePixelShader(uint32_t handle)
{
    const RenderResult result = m_PixelShaders.erase(handle) ? RenderOk : RenderErr_InvalidCall;
    // Deleting the bound pixel shader unbinds it.
    if (RenderSucceeded(result) && m_State.m_PixelShader == handle)
        m_State.m_PixelShader = 0;
    Log("DeletePixelShader", {handle}, result);
    return result;
}

RenderResult CRecordingDevice::SetPixelShader(uint32_t handle)
{
    // Handle 0 passes and unbinds the pixel shader.
    const RenderResult result =
        handle != 0 && m_PixelShaders.find(handle) == m_PixelShaders.end() ? RenderErr_InvalidCall : RenderOk;
    if (RenderSucceeded(result))
        Record({SBlockEntry::PixelShader, 0, 0, handle});
    Log("SetPixelShader", {handle}, result);
    return result;
}

RenderResult CRecordingDevice::SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count)
{
    const RenderResult result = data != nullptr && static_cast<uint64_t>(reg) + count <= PixelConstantCount
                                    ? RenderOk
                                    : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        std::memcpy(m_State.m_PixelConstants[reg].data(), data, static_cast<size_t>(count) * 16);
    Log("SetPixelShaderConstant", {reg, count}, result);
    return result;
}

// ---- States ----

RenderResult CRecordingDevice::SetRenderState(uint32_t state, uint32_t value)
{
    // Set refuses state 0, while GetRenderState accepts it.
    const RenderResult result = state != 0 && state < RenderStateCount ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        Record({SBlockEntry::RenderState, state, 0, value});
    Log("SetRenderState", {state, value}, result);
    return result;
}

RenderResult CRecordingDevice::GetRenderState(uint32_t state, uint32_t& value)
{
    const RenderResult result = state < RenderStateCount ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        value = m_State.m_RenderStates[state];
    Log("GetRenderState", {state}, result);
    return result;
}

RenderResult CRecordingDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    // Stage-state type 0 is refused on set but readable on get.
    const RenderResult result = stage < RenderMaxStages && type != 0 && type < RenderStageStateCount
                                    ? RenderOk
                                    : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        Record({SBlockEntry::StageState, stage, type, value});
    Log("SetTextureStageState", {stage, type, value}, result);
    return result;
}

RenderResult CRecordingDevice::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t& value)
{
    const RenderResult result =
        stage < RenderMaxStages && type < RenderStageStateCount ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        value = m_State.m_StageStates[stage][type];
    Log("GetTextureStageState", {stage, type}, result);
    return result;
}

RenderResult CRecordingDevice::SetTexture(uint32_t stage, CRenderBaseTexture* texture)
{
    const RenderResult result = stage < RenderMaxStages ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        SBlockEntry entry{SBlockEntry::Texture, stage};
        entry.m_Texture = texture;
        Record(entry);
    }
    Log("SetTexture", {stage, Serial(texture)}, result);
    return result;
}

RenderResult CRecordingDevice::SetMaterial(const SRenderMaterial& material)
{
    SBlockEntry entry{SBlockEntry::Material};
    entry.m_Material = material;
    Record(entry);
    Log("SetMaterial",
        {RenderFloatBits(material.m_Diffuse.r), RenderFloatBits(material.m_Diffuse.g),
         RenderFloatBits(material.m_Diffuse.b), RenderFloatBits(material.m_Diffuse.a)},
        RenderOk);
    return RenderOk;
}

RenderResult CRecordingDevice::SetTransform(uint32_t type, const SRenderMatrix& matrix)
{
    const RenderResult result = ValidTransform(type) ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        SBlockEntry entry{SBlockEntry::Transform, type};
        entry.m_Matrix = matrix;
        Record(entry);
    }
    Log("SetTransform",
        {type, RenderFloatBits(matrix.m[12]), RenderFloatBits(matrix.m[13]), RenderFloatBits(matrix.m[14])},
        result);
    return result;
}

RenderResult CRecordingDevice::GetTransform(uint32_t type, SRenderMatrix& matrix)
{
    const RenderResult result = ValidTransform(type) ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        auto it = m_State.m_Transforms.find(type);
        // A transform never set reads as identity.
        matrix = SRenderMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        if (it != m_State.m_Transforms.end())
            matrix = it->second;
    }
    Log("GetTransform", {type}, result);
    return result;
}

RenderResult CRecordingDevice::SetPaletteEntries(uint32_t slot, const SRenderPaletteEntry* entries)
{
    // Always reads 256 entries; the slot's palette is created or replaced.
    const RenderResult result = entries != nullptr && slot < 0x10000 ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        std::copy(entries, entries + 256, m_Palettes[slot].begin());
    Log("SetPaletteEntries", {slot}, result);
    return result;
}

const std::array<SRenderPaletteEntry, 256>* CRecordingDevice::GetPalette(uint32_t slot) const
{
    auto it = m_Palettes.find(slot);
    return it == m_Palettes.end() ? nullptr : &it->second;
}

RenderResult CRecordingDevice::SetCurrentTexturePalette(uint32_t slot)
{
    // A palette must be set with SetPaletteEntries before it can be made current.
    const RenderResult result = m_Palettes.count(slot) ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        m_State.m_CurrentPalette = slot;
    Log("SetCurrentTexturePalette", {slot}, result);
    return result;
}

RenderResult CRecordingDevice::SetViewport(const SRenderViewport& viewport)
{
    const CRenderSurface* target = m_State.m_RenderTarget.Get();
    // The viewport must be non-empty and lie inside the current target; on a 640-wide target, X
    // 600 with width 50 reaches 650 and is refused.
    const RenderResult result =
        viewport.m_Width != 0 && viewport.m_Height != 0 &&
                static_cast<uint64_t>(viewport.m_X) + viewport.m_Width <= target->GetWidth() &&
                static_cast<uint64_t>(viewport.m_Y) + viewport.m_Height <= target->GetHeight()
            ? RenderOk
            : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        m_State.m_Viewport = viewport;
    Log("SetViewport",
        {viewport.m_X, viewport.m_Y, viewport.m_Width, viewport.m_Height, RenderFloatBits(viewport.m_MinZ),
         RenderFloatBits(viewport.m_MaxZ)},
        result);
    return result;
}

RenderResult CRecordingDevice::SetScissorRect(const SRenderRect* rect)
{
    // Null turns the scissor off; a rectangle must have positive width and height.
    const RenderResult result =
        rect == nullptr || (rect->m_Left < rect->m_Right && rect->m_Top < rect->m_Bottom)
            ? RenderOk
            : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        m_State.m_HasScissor = rect != nullptr;
        m_State.m_Scissor = rect != nullptr ? *rect : SRenderRect{};
    }
    if (rect == nullptr)
        Log("SetScissorRect", {}, result);
    else
        Log("SetScissorRect",
            {static_cast<uint32_t>(rect->m_Left), static_cast<uint32_t>(rect->m_Top),
             static_cast<uint32_t>(rect->m_Right), static_cast<uint32_t>(rect->m_Bottom)},
            result);
    return result;
}

RenderResult CRecordingDevice::GetViewport(SRenderViewport& viewport)
{
    viewport = m_State.m_Viewport;
    Log("GetViewport", {}, RenderOk);
    return RenderOk;
}

RenderResult CRecordingDevice::SetLight(uint32_t index, const SRenderLight& light)
{
    // Indices up to 4095 and the point through directional light types are accepted.
    const RenderResult result =
        index < 4096 && light.m_Type >= RenderLight_Point && light.m_Type <= RenderLight_Directional
            ? RenderOk
            : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        m_State.m_Lights[index] = light;
    Log("SetLight", {index, light.m_Type}, result);
    return result;
}

RenderResult CRecordingDevice::LightEnable(uint32_t index, uint32_t enable)
{
    const RenderResult result = index < 4096 ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        // Enabling a light never set first stores a white directional light facing +z.
        if (m_State.m_Lights.find(index) == m_State.m_Lights.end())
        {
            SRenderLight light{};
            light.m_Type = RenderLight_Directional;
            light.m_Diffuse = {1, 1, 1, 0};
            light.m_Direction = {0, 0, 1};
            m_State.m_Lights[index] = light;
        }
        m_State.m_LightEnabled[index] = enable != 0;
    }
    Log("LightEnable", {index, enable}, result);
    return result;
}

RenderResult CRecordingDevice::SetClipPlane(uint32_t index, const float* plane)
{
    // Limited by the caps and by the six slots of the state.
    const RenderResult result =
        plane != nullptr && index < Profile().m_HalCaps.m_MaxUserClipPlanes && index < 6
            ? RenderOk
            : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        std::copy(plane, plane + 4, m_State.m_ClipPlanes[index].begin());
    Log("SetClipPlane", {index}, result);
    return result;
}

RenderResult CRecordingDevice::SetStreamSource(uint32_t stream, CRenderVertexBuffer* buffer, uint32_t stride)
{
    // Up to 16 streams are accepted, whatever the caps' stream count.
    const RenderResult result = stream < 16 ? RenderOk : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        m_State.m_Streams[stream].m_Buffer = buffer;
        m_State.m_Streams[stream].m_Stride = stride;
    }
    Log("SetStreamSource", {stream, Serial(buffer), stride}, result);
    return result;
}

RenderResult CRecordingDevice::SetIndices(CRenderIndexBuffer* buffer, uint32_t baseVertexIndex)
{
    // Stores the buffer and base index unchecked; a null buffer makes indexed draws fail.
    m_State.m_Indices = buffer;
    m_State.m_BaseVertexIndex = baseVertexIndex;
    Log("SetIndices", {Serial(buffer), baseVertexIndex}, RenderOk);
    return RenderOk;
}

RenderResult CRecordingDevice::ValidateDevice(uint32_t& passes)
{
    RenderResult result = RenderOk;
    const SRenderCaps& caps = Profile().m_HalCaps;
    if (Faults().m_ValidateDeviceFails)
    {
        RenderReport("Recording device: ValidateDevice fails (injected).");
        result = RenderErr_UnsupportedColorOperation;
    }
    // Stages are checked in order until the first disabled colour op; the first failure ends the
    // walk.
    for (uint32_t stage = 0; stage < RenderMaxStages && RenderSucceeded(result); ++stage)
    {
        const auto& s = m_State.m_StageStates[stage];
        const uint32_t colorOp = s[RenderStage_ColorOp];
        if (colorOp == RenderTop_Disable)
            break;
        // Stages beyond the blend stage limit, or a bound texture beyond the texture limit, are
        // too many.
        if (stage >= caps.m_MaxTextureBlendStages ||
            (m_State.m_Textures[stage] && stage >= caps.m_MaxSimultaneousTextures))
            result = RenderErr_TooManyOperations;
        else if (colorOp == 0 || colorOp > RenderTextureOpCount ||
                 (caps.m_TextureOpCaps & RenderTextureOpCap(colorOp)) == 0 ||
                 ((Profile().m_UnvalidatedTextureOps & RenderTextureOpCap(colorOp)) &&
                  (s[RenderStage_ColorArg2] & RenderTa_SelectMask) == RenderTa_Texture))
            result = RenderErr_UnsupportedColorOperation;
        else if (s[RenderStage_AlphaOp] == 0 || s[RenderStage_AlphaOp] > RenderTextureOpCount ||
                 (caps.m_TextureOpCaps & RenderTextureOpCap(s[RenderStage_AlphaOp])) == 0)
            result = RenderErr_UnsupportedAlphaOperation;
    }
    // One pass on success, none on failure.
    passes = RenderSucceeded(result) ? 1 : 0;
    Log("ValidateDevice", {passes}, result);
    return result;
}

// ---- Frames and drawing ----

RenderResult CRecordingDevice::BeginScene()
{
    RenderResult result = RenderOk;
    // Nested scenes are refused.
    if (m_IsInScene)
        result = RenderErr_InvalidCall;
    else if (Faults().m_BeginSceneFailures > 0)
    {
        --Faults().m_BeginSceneFailures;
        RenderReport("Recording device: BeginScene fails (injected).");
        result = RenderErr_InvalidCall;
    }
    else
        m_IsInScene = true;
    Log("BeginScene", {}, result);
    return result;
}

RenderResult CRecordingDevice::EndScene()
{
    const RenderResult result = m_IsInScene ? RenderOk : RenderErr_InvalidCall;
    // The scene ends even when the call is refused.
    m_IsInScene = false;
    Log("EndScene", {}, result);
    return result;
}

RenderResult CRecordingDevice::Present(const SRenderRect* source, const SRenderRect* destination,
                                       PlatformWindowHandle window)
{
    RenderResult result = RenderOk;
    // A lost device presents nothing until a Reset succeeds.
    if (m_IsLost)
        result = RenderErr_DeviceLost;
    else if (Faults().m_PresentLostCalls > 0)
    {
        --Faults().m_PresentLostCalls;
        m_IsLost = true;
        RenderReport("Recording device: Present loses the device (injected).");
        result = RenderErr_DeviceLost;
    }
    else
    {
        // Converts the first back buffer row by row into the A8R8G8B8 front image that
        // GetFrontBuffer returns; rectangles and window are only logged.
        CRenderSurface* back = m_BackBuffers.front().Get();
        for (uint32_t y = 0; y < m_FrontHeight; ++y)
            RowToArgb(back->GetRow(y), back->GetFormat(), m_FrontWidth,
                      m_FrontImage.data() + static_cast<size_t>(y) * m_FrontWidth * 4);
        ++m_PresentCount;
    }
    // Counts every call, failed ones too.
    ++m_Shared->m_FrameNumber;
    Log("Present", {source != nullptr, destination != nullptr, Ptr(window)}, result);
    return result;
}

bool CRecordingDevice::IsClearValid(uint32_t count, const SRenderRect* rects, uint32_t flags) const
{
    const CRenderSurface* depth = m_State.m_DepthStencil.Get();
    const bool wantsDepth = (flags & (RenderClear_ZBuffer | RenderClear_Stencil)) != 0;
    // Only the three low flag bits are allowed; rectangles are needed when count is non-zero,
    // depth flags need a depth surface, and stencil needs stencil bits.
    return (flags & ~7u) == 0 && (count == 0 || rects != nullptr) && (!wantsDepth || depth != nullptr) &&
           !((flags & RenderClear_Stencil) && depth && RenderFormatStencilBits(depth->GetFormat()) == 0);
}

SRenderRect CRecordingDevice::ClearRect(uint32_t count, const SRenderRect* rects, uint32_t i) const
{
    const SRenderViewport& vp = m_State.m_Viewport;
    const SRenderRect view{static_cast<int32_t>(vp.m_X), static_cast<int32_t>(vp.m_Y),
                           static_cast<int32_t>(vp.m_X + vp.m_Width),
                           static_cast<int32_t>(vp.m_Y + vp.m_Height)};
    // No rectangles clears the whole viewport; each rectangle is cut to it and may become empty.
    SRenderRect r = count == 0 ? view : rects[i];
    r.m_Left = std::max(r.m_Left, view.m_Left);
    r.m_Top = std::max(r.m_Top, view.m_Top);
    r.m_Right = std::min(r.m_Right, view.m_Right);
    r.m_Bottom = std::min(r.m_Bottom, view.m_Bottom);
    return r;
}

RenderResult CRecordingDevice::Clear(uint32_t count, const SRenderRect* rects, uint32_t flags, uint32_t color,
                                     float z, uint32_t stencil)
{
    RenderResult result = RenderOk;
    CRenderSurface* target = m_State.m_RenderTarget.Get();
    CRenderSurface* depth = m_State.m_DepthStencil.Get();
    const bool wantsDepth = (flags & (RenderClear_ZBuffer | RenderClear_Stencil)) != 0;
    if (!IsClearValid(count, rects, flags))
        result = RenderErr_InvalidCall;
    else
    {
        const uint32_t n = count == 0 ? 1 : count;
        for (uint32_t i = 0; i < n; ++i)
        {
            SRenderRect r = ClearRect(count, rects, i);
            // r is clipped in place, so the depth clear uses the rectangle already cut to the
            // target.
            if ((flags & RenderClear_Target) &&
                Clip(r, static_cast<int32_t>(target->GetWidth()), static_cast<int32_t>(target->GetHeight())))
                FillColor(*target, r, color);
            if (wantsDepth &&
                Clip(r, static_cast<int32_t>(depth->GetWidth()), static_cast<int32_t>(depth->GetHeight())))
                FillDepth(*depth, r, (flags & RenderClear_ZBuffer) != 0, z,
                          (flags & RenderClear_Stencil) != 0, stencil);
        }
    }
    Log("Clear", {count, flags, color, RenderFloatBits(z), stencil}, result);
    return result;
}

void CRecordingDevice::RecordDraw(const char* name, uint32_t type, uint32_t count, uint32_t start,
                                  uint32_t vertices, uint32_t stride)
{
    // Every draw is counted; a copy is kept only while m_KeepsDraws is set and below
    // RecordingDrawLimit.
    ++m_DrawCount;
    if (m_KeepsDraws && m_Draws.size() < RecordingDrawLimit)
        m_Draws.push_back(SRecordedDraw{name, type, count, start, vertices, stride, m_State});
}

RenderResult CRecordingDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount)
{
    // Drawing needs an open scene and a known primitive type; no vertex data is checked.
    const RenderResult result = m_IsInScene && type >= RenderPrim_PointList && type <= RenderPrim_TriangleFan
                                    ? RenderOk
                                    : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        RecordDraw("DrawPrimitive", type, primitiveCount, startVertex, 0, 0);
    Log("DrawPrimitive", {type, startVertex, primitiveCount}, result);
    return result;
}

RenderResult CRecordingDevice::DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                                    uint32_t startIndex, uint32_t primitiveCount)
{
    const RenderResult result =
        m_IsInScene && m_State.m_Indices && type >= RenderPrim_PointList && type <= RenderPrim_TriangleFan
            ? RenderOk
            : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        RecordDraw("DrawIndexedPrimitive", type, primitiveCount, startIndex, vertexCount, 0);
    Log("DrawIndexedPrimitive", {type, minIndex, vertexCount, startIndex, primitiveCount}, result);
    return result;
}

RenderResult CRecordingDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                               uint32_t stride)
{
    const RenderResult result = m_IsInScene && vertices != nullptr && stride != 0 &&
                                        type >= RenderPrim_PointList && type <= RenderPrim_TriangleFan
                                    ? RenderOk
                                    : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        RecordDraw("DrawPrimitiveUP", type, primitiveCount, 0, 0, stride);
        // After a user-pointer draw, stream 0 is left unbound.
        m_State.m_Streams[0] = {};
    }
    Log("DrawPrimitiveUP", {type, primitiveCount, stride}, result);
    return result;
}

RenderResult CRecordingDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                                      uint32_t primitiveCount, const void* indices,
                                                      uint32_t indexFormat, const void* vertices,
                                                      uint32_t stride)
{
    const RenderResult result =
        m_IsInScene && vertices != nullptr && indices != nullptr && stride != 0 &&
                (indexFormat == RenderFormat_Index16 || indexFormat == RenderFormat_Index32) &&
                type >= RenderPrim_PointList && type <= RenderPrim_TriangleFan
            ? RenderOk
            : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        RecordDraw("DrawIndexedPrimitiveUP", type, primitiveCount, minIndex, vertexCount, stride);
        m_State.m_Streams[0] = {};
        // The indexed user-pointer draw also unbinds the indices.
        m_State.m_Indices.Reset();
    }
    Log("DrawIndexedPrimitiveUP", {type, minIndex, vertexCount, primitiveCount, indexFormat, stride}, result);
    return result;
}
