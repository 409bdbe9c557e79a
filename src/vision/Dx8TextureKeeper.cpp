/*
 * Owns one bitmap's device texture over its life. Upload chooses the format and pixel layout,
 * storage, size and level count, then creates the texture, retrying as video memory is freed. Fill
 * writes the pixels, and Update chains Release, Upload and Fill. Count and Uncount keep the
 * viewport's texture totals; the m_IsCounted flag makes each of them act at most once in a row.
 * Device loss, Restore, FreeVideoBytes and ReallocVideoBytes rebuild the texture with a different
 * number of freed levels.
 */
#include "vision/Dx8TextureKeeper.h"

#include "foundation/base/Log.h"
#include "foundation/base/NumericLocale.h"
#include "platform/render/RenderFormat.h"
#include "plug/image/PlugBitmap.h"
#include "vision/Dx8TextureFormat.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <bit>

namespace
{
void WriteLog(const char* text)
{
    LogLine.Clear();
    LogLine << text;
    LogLine << "\r\n";
    LogFlush();
}

template <class... Args>
void WriteLogFormat(const char* format, Args... args)
{
    CNumericLocaleScope locale;
    LogLine.Clear();
    LogLine.AppendFormat(format, args...);
    LogLine << "\r\n";
    LogFlush();
}

// True for exactly one bit set; 0 is not a power of two.
bool IsPow2(u32 value)
{
    return std::has_single_bit(value);
}

// Per-format layout: bytes per pixel, alpha, red, green, blue bits, depth and stencil bits.
struct SLayout
{
    // m_Bytes is 0 for block formats, whose size is not per pixel.
    u32 m_Format;
    u32 m_Bytes, m_A, m_R, m_G, m_B, m_Depth, m_Stencil;
};
// Formats not in this table leave the pixel layout and flags untouched in SetLayoutOfFormat.
constexpr SLayout s_Layouts[] = {
    {RenderFormat_R8G8B8, 3, 0, 8, 8, 8, 0, 0},   {RenderFormat_A8R8G8B8, 4, 8, 8, 8, 8, 0, 0},
    {RenderFormat_X8R8G8B8, 4, 0, 8, 8, 8, 0, 0}, {RenderFormat_Q8W8V8U8, 4, 0, 8, 8, 8, 0, 0},
    {RenderFormat_R5G6B5, 2, 0, 5, 6, 5, 0, 0},   {RenderFormat_X1R5G5B5, 2, 0, 5, 5, 5, 0, 0},
    {RenderFormat_A1R5G5B5, 2, 1, 5, 5, 5, 0, 0}, {RenderFormat_A4R4G4B4, 2, 4, 4, 4, 4, 0, 0},
    {RenderFormat_R3G3B2, 1, 0, 3, 3, 2, 0, 0},   {RenderFormat_A8R3G3B2, 2, 8, 3, 3, 2, 0, 0},
    {RenderFormat_X4R4G4B4, 2, 0, 4, 4, 4, 0, 0}, {RenderFormat_P8, 1, 8, 8, 8, 8, 0, 0},
    {RenderFormat_L8, 1, 0, 8, 8, 8, 0, 0},       {RenderFormat_D32, 4, 0, 0, 0, 0, 32, 0},
    {RenderFormat_D15S1, 2, 0, 0, 0, 0, 15, 1},   {RenderFormat_D24S8, 4, 0, 0, 0, 0, 24, 8},
    {RenderFormat_D24X8, 4, 0, 0, 0, 0, 24, 0},   {RenderFormat_D24X4S4, 4, 0, 0, 0, 0, 24, 4},
    {RenderFormat_D16, 2, 0, 0, 0, 0, 16, 0},     {RenderFormat_DXT1, 0, 0, 0, 0, 0, 0, 0},
    {RenderFormat_DXT2, 0, 0, 0, 0, 0, 0, 0},     {RenderFormat_DXT3, 0, 0, 0, 0, 0, 0, 0},
    {RenderFormat_DXT4, 0, 0, 0, 0, 0, 0, 0},     {RenderFormat_DXT5, 0, 0, 0, 0, 0, 0, 0},
    {RenderFormat_NVHS, 4, 0, 0, 0, 0, 0, 0},     {RenderFormat_NVHU, 4, 0, 0, 0, 0, 0, 0},
};

// Halving never goes below 1, so a 1 x 8 side pair goes to 1 x 4.
u32 Halve(u32 side)
{
    return std::max(side >> 1, 1u);
}

// Both kinds of memory failure lead to the free-and-retry path in Upload.
bool IsOutOfMemory(RenderResult result)
{
    return result == RenderErr_OutOfMemory || result == RenderErr_OutOfVideoMemory;
}

// The number of the last texture made by any keeper.
u32 s_KeeperLastTextureSerial = 0;
} // namespace

// Packs the format's sizes into m_PixelLayout. Bytes take bits 0 to 7, then alpha, red, green and
// blue take four bits each from bit 8, and depth starts at bit 24. The top two bits are kept.
void CDx8TextureKeeper::SetLayoutOfFormat(u32 format)
{
    for (const SLayout& layout : s_Layouts)
    {
        if (layout.m_Format != format)
            continue;
        // Depth 32 shifted by 24 is 0x20000000, still below the two preserved top bits.
        m_PixelLayout = (m_PixelLayout & 0xC0000000u) | layout.m_Bytes | layout.m_A << 8 | layout.m_R << 12 |
                        layout.m_G << 16 | layout.m_B << 20 | layout.m_Depth << 24;
        const bool depth = RenderFormatIsDepth(format);
        const bool nvh = format == RenderFormat_NVHS || format == RenderFormat_NVHU;
        // The stencil bits and the default-pool fill flag are reset first, so a format change
        // leaves none from the previous format.
        m_Flags &= ~(StencilMask | Flag_DefaultPoolFill);
        if (depth)
            m_Flags |= layout.m_Stencil;
        if (nvh)
            m_Flags |= Flag_DefaultPoolFill;
        return;
    }
}

// Bytes of a whole level chain, times six faces for a cube. levels 0 means down to 1 x 1. Example:
// 256 x 256 with levels 0 adds 9 levels (256, 128, ... 1).
u32 CDx8TextureKeeper::ChainBytes(u32 width, u32 height, u32 levels) const
{
    const u32 faces = m_ResourceType == RenderResource_CubeTexture ? 6 : 1;
    u64 bytes = 0;
    for (u32 level = 0;; ++level)
    {
        bytes += RenderLevelBytes(m_Format, width, height);
        // The stop test is at the end, so at least one level is always counted.
        if ((levels != 0 && level + 1 >= levels) || (width == 1 && height == 1))
            break;
        width = Halve(width);
        height = Halve(height);
    }
    // The 64-bit sum is clamped so a huge chain cannot wrap in the 32-bit result.
    return static_cast<u32>(std::min<u64>(bytes * faces, 0xFFFFFFFFu));
}

// m_VideoBytes must be final before counting, because Uncount subtracts the same value.
void CDx8TextureKeeper::Count()
{
    if (m_IsCounted)
        return;
    m_Viewport->m_UsedTextureCount += 1;
    m_Viewport->m_BytesUsedByTextures += m_VideoBytes;
    m_Viewport->m_VideoByteFree -= static_cast<s32>(m_VideoBytes);
    m_IsCounted = true;
}

// Gives back exactly what Count added, so m_VideoBytes must not change while counted.
void CDx8TextureKeeper::Uncount()
{
    if (!m_IsCounted)
        return;
    m_Viewport->m_UsedTextureCount -= 1;
    m_Viewport->m_BytesUsedByTextures -= m_VideoBytes;
    m_Viewport->m_VideoByteFree += static_cast<s32>(m_VideoBytes);
    m_IsCounted = false;
}

// ---------------------------------------------------------------------------
bool CDx8TextureKeeper::Upload(CPlugBitmap* bitmap)
{
    // Creates the texture without pixels; the caller fills it. False leaves no texture.
    const CPlugFileImg* image = bitmap->GetImage();
    CRenderDevice* device = m_Viewport->GetDevice();
    if (image == nullptr || device == nullptr)
        return false;
    // The byte size is about to change, so the old amount leaves the viewport totals first.
    Uncount();
    // The slot is only forgotten here, not given back; Restore saves it around this call.
    SetPaletteSlot(NoPalette);
    bool cube = bitmap->IsCubeMap();
    // cube may be turned off here, and the resource type follows the result.
    const u32 format = Dx8ChooseTextureFormat(*m_Viewport, *bitmap, cube);
    if (format == RenderFormat_Unknown)
        return false;
    m_Format = format;
    m_ResourceType = cube ? RenderResource_CubeTexture : RenderResource_Texture;
    // This must come before ChooseStorage, which reads the default-pool fill flag set here.
    SetLayoutOfFormat(format);

    const u32 kind = bitmap->GetDynamicKind();
    u32 pool = RenderPool_Managed;
    bool oneLevel = !bitmap->WantMipMapping();
    bool systemCopy = false;
    ChooseStorage(*bitmap, pool, oneLevel, systemCopy);
    const u32 mipCap = cube ? RenderTextureCaps_MipCubeMap : RenderTextureCaps_MipMap;
    // A device without mipmaps (of cubes, for a cube) always gets a single level.
    const bool mipCapable = (m_Viewport->m_ActiveCaps->m_TextureCaps & mipCap) != 0;
    if (!mipCapable)
        oneLevel = true;

    // Sized, then created; when video memory runs out, levels are given up
    // elsewhere and the size is worked out again, once more after nothing
    // could be freed.
    const u32 quality = std::min(CPlugBitmap::s_TextureQuality, 2u);
    bool retry = false;
    for (;;)
    {
        // Size and levels are recomputed on each pass because FreeVideoMemory may have changed
        // this keeper's freed levels.
        u32 w = image->GetWidth();
        u32 h = cube ? w : image->GetHeight();
        u32 levels = oneLevel ? 1 : 0;
        SkipLevels(bitmap, quality, levels, w, h);
        if (!FitToCaps(*bitmap, mipCapable, w, h, levels))
            return false;
        m_Width = w;
        m_Height = h;
        m_VideoBytes = ChainBytes(w, h, levels);
        const RenderResult result = CreateTextures(*device, bitmap, cube, systemCopy, pool, levels, retry);
        // Success needs both a non-negative result and a texture.
        if (result >= 0 && m_Texture)
            break;
        // Only memory failures are retried; any other error ends the upload.
        if (!IsOutOfMemory(result))
            return false;
        WriteLog("CDx8TextureKeeper: Out of video memory => trying to free miplevels...");
        // Each pass that frees something tries again. Two passes that free nothing in a row (the
        // second after retry is set) end the upload.
        if (m_Viewport->FreeVideoMemory() == 0)
        {
            // After the first empty pass, retry makes CreateTextures skip its pre-check and really
            // try the device.
            if (retry)
            {
                WriteLog("CDx8TextureKeeper: Unable to create texture (not enough memory)");
                m_VideoBytes = 0;
                return false;
            }
            retry = true;
        }
    }
    // Reached only with m_Texture set, which FinishUpload dereferences.
    FinishUpload(bitmap, kind);
    return true;
}

// Targets go to the default pool, and depth maps have one level. Other textures use the managed
// pool unless the format needs a default-pool fill. Dynamic kinds ask for a system-memory copy.
void CDx8TextureKeeper::ChooseStorage(const CPlugBitmap& bitmap, u32& pool, bool& oneLevel, bool& systemCopy)
{
    const u32 mapStore = bitmap.GetMapStore();
    if (mapStore == CPlugBitmap::Depth)
    {
        m_Usage = RenderUsage_DepthStencil;
        m_StorageMode = Storage_Target;
        pool = RenderPool_Default;
        oneLevel = true;
    }
    else if (mapStore == CPlugBitmap::Render)
    {
        m_Usage = RenderUsage_RenderTarget;
        m_StorageMode = Storage_Target;
        pool = RenderPool_Default;
    }
    else
    {
        m_Usage = 0;
        const bool defaultFill = IsDefaultPoolFill();
        m_StorageMode = defaultFill ? Storage_Default : Storage_Managed;
        pool = defaultFill ? RenderPool_Default : RenderPool_Managed;
        const u32 kind = bitmap.GetDynamicKind();
        systemCopy = kind == CPlugBitmap::Kind_Video || kind == CPlugBitmap::Kind_SphereEnv ||
                     kind == CPlugBitmap::Kind_Specular;
    }
}

// Halves w and h for skipped levels and records their number, capped at 15. levels is read only
// for the wanted byte count.
void CDx8TextureKeeper::SkipLevels(CPlugBitmap* bitmap, u32 quality, u32 levels, u32& w, u32& h)
{
    const SRenderCaps& caps = *m_Viewport->m_ActiveCaps;
    // A plain, non-mipmapped texture over the hardware limit is switched to mipmapping, so levels
    // can be skipped to fit.
    if (!bitmap->WantMipMapping() && m_Usage == 0 &&
        (w > caps.m_MaxTextureWidth || h > caps.m_MaxTextureHeight))
    {
        WriteLog("Dx8TextureKeeper : Forcing MipMapping on too big Bitmap (exceed hardware limit).");
        bitmap->SetMipMapOptions(true, false, false, false, false);
    }
    // Non-mipmapped plain textures keep their full size and skip nothing.
    if (!bitmap->WantMipMapping() && m_Usage == 0)
    {
        SetSkippedLevels(0);
        return;
    }
    // The quality discards (the bytes wanted are those of what they leave),
    // the levels given up for memory, those of the linked bitmap, then the
    // hardware's largest size.
    u32 n = 0;
    // Quality 1 adds the Low1 shift and quality 2 adds both shifts; each is read through
    // GetQuality.
    if (quality >= 1)
        n += bitmap->GetQuality(CPlugBitmap::Q_Low1MipShift, 3);
    if (quality >= 2)
        n += bitmap->GetQuality(CPlugBitmap::Q_Low2MipShift, 3);
    u32 qw = w, qh = h;
    for (u32 i = 0; i < n; ++i)
    {
        qw = Halve(qw);
        qh = Halve(qh);
    }
    // m_WantedBytes covers only the quality discards, not levels freed for memory or hardware
    // limits.
    m_WantedBytes = ChainBytes(qw, qh, levels);
    n += GetFreedLevels();
    // A linked bitmap's keeper raises the count to at least its own, so both textures skip the
    // same levels.
    const CPlugBitmap* linked = bitmap->GetLinkedBitmap();
    if (linked != nullptr && linked->m_RendererData != nullptr)
        n = std::max(n, static_cast<const CDx8TextureKeeper*>(linked->m_RendererData)->GetSkippedLevels());
    u32 skipped = n;
    for (u32 i = 0; i < n; ++i)
    {
        w = Halve(w);
        h = Halve(h);
    }
    u32 i = 0;
    // Example: 8192 x 4096 with a 4096 limit halves once to 4096 x 2048, adding 1 skipped level. A
    // 1 x 1 size stops the loop even above the limit.
    while (w > caps.m_MaxTextureWidth || h > caps.m_MaxTextureHeight)
    {
        if (w == 1 && h == 1)
            break;
        w = Halve(w);
        h = Halve(h);
        ++i;
    }
    if (i > 0)
    {
        WriteLogFormat("Dx8TextureKeeper : %u levels skipped due to hardware max. size.", i);
        skipped += i;
    }
    SetSkippedLevels(std::min(skipped, 15u));
}

// Checks the size against the device rules, making it square where required, and may cap the level
// count of a mipmapped render target. False only for a rejected non-power-of-two size.
bool CDx8TextureKeeper::FitToCaps(const CPlugBitmap& bitmap, bool mipCapable, u32& w, u32& h,
                                  u32& levels) const
{
    const SRenderCaps& caps = *m_Viewport->m_ActiveCaps;
    // Power-of-two devices accept other sizes only under conditional support and with the bitmap's
    // Flag_AllowNonPow2.
    if ((caps.m_TextureCaps & RenderTextureCaps_Pow2) != 0 && (!IsPow2(w) || !IsPow2(h)))
    {
        if ((caps.m_TextureCaps & RenderTextureCaps_NonPow2Conditional) != 0 &&
            bitmap.HasFlag(CPlugBitmap::Flag_AllowNonPow2))
        {
            WriteLog("Non-Pow2 conditional texture created");
        }
        else
        {
            WriteLogFormat("Texture pas en 2^n (%u, %u) => non charg\xE9"
                           "e",
                           w, h);
            return false;
        }
    }
    // A square-only device gets both sides set to the larger one.
    if ((caps.m_TextureCaps & RenderTextureCaps_SquareOnly) != 0)
        w = h = std::max(w, h);
    // A mipmapped render target stops three levels above 1 x 1.
    if (m_Usage == RenderUsage_RenderTarget && bitmap.WantMipMapping() && mipCapable &&
        m_Viewport->m_DeviceCaps.m_AdapterIdentifier.m_VendorId != 0x1002)
    {
        // Example: 256 x 256 gives bit_width 9, so 9 - 1 - 3 = 5 levels; sizes with fewer than 2
        // levels left get 1.
        const s32 count = static_cast<s32>(std::bit_width(std::min(w, h))) - 1 - 3;
        levels = count < 2 ? 1 : static_cast<u32>(count);
    }
    return true;
}

// Sets m_Texture (and m_FillTexture for a system copy) and returns the device result. m_Texture is
// overwritten even on failure.
RenderResult CDx8TextureKeeper::CreateTextures(CRenderDevice& device, const CPlugBitmap* bitmap, bool cube,
                                               bool systemCopy, u32 pool, u32 levels, bool retry)
{
    // Short of memory at the first try, levels that can be given up are
    // given up before anything is created.
    if (!retry && static_cast<s64>(m_Viewport->m_VideoByteFree) < static_cast<s64>(m_VideoBytes) &&
        CanFreeLevels(bitmap))
        return RenderErr_OutOfMemory;
    // A cube texture has one edge length, m_Width.
    if (cube)
    {
        CRenderRef<CRenderCubeTexture> texture;
        const RenderResult result =
            device.CreateCubeTexture(m_Width, levels, m_Usage, m_Format, pool, texture);
        m_Texture = texture.Get();
        return result;
    }
    if (!systemCopy)
    {
        CRenderRef<CRenderTexture> texture;
        const RenderResult result =
            device.CreateTexture(m_Width, m_Height, levels, m_Usage, m_Format, pool, texture);
        m_Texture = texture.Get();
        return result;
    }
    // A system-memory copy is filled and the default-pool texture updated from it.
    m_StorageMode = Storage_SystemCopy;
    RenderResult result = RenderOk;
    // The system-memory copy is made only once, so a retry after the default texture failed does
    // not create it again.
    if (!m_FillTexture)
    {
        CRenderRef<CRenderTexture> copy;
        result = device.CreateTexture(m_Width, m_Height, levels, 0, m_Format, RenderPool_SystemMem, copy);
        m_FillTexture = copy.Get();
    }
    if (result >= 0)
    {
        CRenderRef<CRenderTexture> texture;
        result = device.CreateTexture(m_Width, m_Height, levels, 0, m_Format, RenderPool_Default, texture);
        m_Texture = texture.Get();
        // When the default texture cannot be made, the copy is dropped too, so the next pass
        // starts from both missing.
        if (result < 0)
            m_FillTexture = nullptr;
    }
    return result;
}

// Managed and default storage fill the texture itself. The byte count is then taken from the
// device's level sizes, and the texture gets a new serial and is counted.
void CDx8TextureKeeper::FinishUpload(CPlugBitmap* bitmap, u32 kind)
{
    if (m_StorageMode == Storage_Managed || m_StorageMode == Storage_Default)
        m_FillTexture = m_Texture;
    const u32 levelCount = m_Texture->GetLevelCount();
    u32 bytes = 0;
    for (u32 level = 0; level < levelCount; ++level)
        bytes += GetLevelBytes(level);
    m_VideoBytes = bytes;
    // The serial is shared by all keepers, so each new texture has a number above every earlier
    // one.
    m_TextureSerial = ++s_KeeperLastTextureSerial;
    Count();
    bitmap->SetDirty(0);
    // A render target not drawn each frame is marked to draw now, so its new texture gets content.
    if (kind == CPlugBitmap::Kind_RenderTarget)
    {
        if (SPlugBitmapRender* render = bitmap->GetRenderRecord();
            render != nullptr && !render->HasFlag(SPlugBitmapRender::Flag_EachFrame))
            render->SetFlag(SPlugBitmapRender::Flag_RenderNow, true);
    }
}

// Drops the texture, the palette slot and the counted bytes; a target keeps m_FillTexture.
void CDx8TextureKeeper::Release()
{
    Uncount();
    if (GetPaletteSlot() != NoPalette)
    {
        m_Viewport->FreePaletteSlot(GetPaletteSlot());
        SetPaletteSlot(NoPalette);
    }
    m_Texture = nullptr;
    if (m_StorageMode != Storage_Target)
        m_FillTexture = nullptr;
    m_VideoBytes = 0;
}

// Fill runs only when a fill texture exists; without one the upload alone is success.
bool CDx8TextureKeeper::Update(CPlugBitmap* bitmap)
{
    Release();
    if (!Upload(bitmap))
        return false;
    return !m_FillTexture || Fill(bitmap);
}

// Managed textures survive device loss. Default-pool ones are dropped. A system copy keeps its
// memory copy, so Restore can push it again.
void CDx8TextureKeeper::OnDeviceLost()
{
    switch (m_StorageMode)
    {
    case Storage_SystemCopy:
    case Storage_Target:
        m_Texture = nullptr;
        break;
    case Storage_Default:
        m_Texture = nullptr;
        m_FillTexture = nullptr;
        break;
    default:
        break;
    }
    Uncount();
}

// Recreates what device loss dropped and pushes the pixels back.
void CDx8TextureKeeper::Restore(CPlugBitmap* bitmap)
{
    // A surviving texture was only uncounted, so counting it again is enough.
    if (m_Texture)
    {
        Count();
        return;
    }
    // The palette slot is the keeper's still (a fill registers it again):
    // the upload, which starts a texture without one, must not lose it.
    const u32 palette = GetPaletteSlot();
    const bool uploaded = Upload(bitmap);
    SetPaletteSlot(palette);
    if (!uploaded)
        return;
    // Default-pool fill textures lost their pixels and are filled again from the bitmap.
    if (IsDefaultPoolFill())
        Fill(bitmap);
    else if (m_StorageMode == Storage_SystemCopy && m_FillTexture && m_FillTexture != m_Texture)
        m_Viewport->GetDevice()->UpdateTexture(m_FillTexture.Get(), m_Texture.Get());
}

// One level's bytes times its faces, read from the device when a texture exists, else computed
// from the stored size.
u32 CDx8TextureKeeper::GetLevelBytes(u32 level) const
{
    const u32 faces = m_ResourceType == RenderResource_CubeTexture ? 6 : 1;
    if (m_Texture)
    {
        SRenderSurfaceDesc desc{};
        if (m_Texture->GetLevelDesc(level, desc) < 0)
            return 0;
        return desc.m_Size * faces;
    }
    // Shifts of 32 or more are undefined for u32, so such levels are taken as 1 pixel.
    const u32 w = level >= 32 ? 1 : std::max(m_Width >> level, 1u);
    const u32 h = level >= 32 ? 1 : std::max(m_Height >> level, 1u);
    return RenderLevelBytes(m_Format, w, h) * faces;
}

// Levels can be freed while fewer than quality + 1 are freed (quality 0: one, 2: three), and only
// for mipmapped bitmaps or targets.
bool CDx8TextureKeeper::CanFreeLevels(const CPlugBitmap* bitmap) const
{
    const u32 quality = std::min(CPlugBitmap::s_TextureQuality, 2u);
    const u32 mapStore = bitmap->GetMapStore();
    return GetFreedLevels() < quality + 1 &&
           (bitmap->WantMipMapping() || mapStore == CPlugBitmap::Render || mapStore == CPlugBitmap::Depth);
}

void CDx8TextureKeeper::FreeVideoBytes(CPlugBitmap* bitmap, u32 count)
{
    if (!CanFreeLevels(bitmap))
        return;
    // The logged amount is level 0's size before the change.
    const u32 bytes = GetLevelBytes(0);
    const u32 freed = std::min(GetFreedLevels() + count, 7u);
    // With a texture it is rebuilt smaller now; without one the freed count waits for the next
    // upload. The count is capped at 7.
    if (m_Texture)
    {
        Release();
        SetFreedLevels(freed);
        if (!Upload(bitmap))
            return;
        if (m_FillTexture)
            Fill(bitmap);
        WriteLogFormat("TextureKeeperDx8:: %u video bytes successfully deallocated.", bytes);
        return;
    }
    WriteLogFormat("TextureKeeperDx8:: %u video bytes allocation skipped.", bytes);
    SetFreedLevels(freed);
}

// Gives back up to count freed levels, never below 0, and rebuilds the texture larger.
void CDx8TextureKeeper::ReallocVideoBytes(CPlugBitmap* bitmap, u32 count)
{
    if (GetFreedLevels() == 0)
        return;
    Release();
    SetFreedLevels(GetFreedLevels() > count ? GetFreedLevels() - count : 0);
    if (!Upload(bitmap))
        return;
    if (m_FillTexture)
        Fill(bitmap);
    WriteLogFormat("TextureKeeperDx8:: %u video bytes successfully reallocated.", GetLevelBytes(0));
}
