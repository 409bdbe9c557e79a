/*
 * Chooses a bitmap's texture format and converts its pixels into it. Dx8ChooseTextureFormat picks
 * a colour depth (Dx8TextureColorDepth), a device format list for the map store and cube setting,
 * and a candidate row (Dx8TextureCandidates). Dx8FindSupportedFormat then returns the first
 * candidate the device lists. Compressed images skip the candidate rows entirely when the device
 * reports their block format. Dx8ConvertRow turns one row of B, G, R, A image bytes into the
 * chosen layout; ReadPixel first widens every source pixel to four bytes.
 */
#include "vision/Dx8TextureFormat.h"

#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
// One row of the candidate table: the 32-bit list, then the 16-bit list.
struct SCandidates
{
    // Only the first m_Count32 entries of m_List32 are read; the rest of the six slots are zero
    // padding. The same holds for the 16-bit pair.
    u32 m_Count32;
    u32 m_List32[6];
    u32 m_Count16;
    u32 m_List16[6];
};

// Palettised rows try P8 first so indices stay indices, then fall back to 32-bit formats that Fill
// expands through the palette.
constexpr SCandidates s_Palettised = {3,
                                      {RenderFormat_P8, RenderFormat_X8R8G8B8, RenderFormat_A8R8G8B8},
                                      3,
                                      {RenderFormat_P8, RenderFormat_X8R8G8B8, RenderFormat_A8R8G8B8}};
constexpr SCandidates s_Grey = {3,
                                {RenderFormat_L8, RenderFormat_R8G8B8, RenderFormat_X8R8G8B8},
                                3,
                                {RenderFormat_L8, RenderFormat_X1R5G5B5, RenderFormat_R5G6B5}};
// For 16-bit depth the 16-bit formats lead and the 24/32-bit ones remain as fallbacks; the 32-bit
// list is the reverse.
constexpr SCandidates s_Rgb = {
    4,
    {RenderFormat_R8G8B8, RenderFormat_X8R8G8B8, RenderFormat_R5G6B5, RenderFormat_X1R5G5B5},
    4,
    {RenderFormat_R5G6B5, RenderFormat_X1R5G5B5, RenderFormat_R8G8B8, RenderFormat_X8R8G8B8}};
constexpr SCandidates s_OneBitAlpha = {3,
                                       {RenderFormat_A8R8G8B8, RenderFormat_A1R5G5B5, RenderFormat_A4R4G4B4},
                                       3,
                                       {RenderFormat_A1R5G5B5, RenderFormat_A4R4G4B4, RenderFormat_A8R8G8B8}};
constexpr SCandidates s_Alpha = {3,
                                 {RenderFormat_A8R8G8B8, RenderFormat_A4R4G4B4, RenderFormat_A1R5G5B5},
                                 3,
                                 {RenderFormat_A4R4G4B4, RenderFormat_A1R5G5B5, RenderFormat_A8R8G8B8}};
// Two-byte height derivatives: the 32-bit list leads with V16U16, which ConvertDerivatives widens
// from the signed byte pairs.
constexpr SCandidates s_DuDv2 = {
    4,
    {RenderFormat_V16U16, RenderFormat_W11V11U10, RenderFormat_Q8W8V8U8, RenderFormat_X8L8V8U8},
    2,
    {RenderFormat_V8U8, RenderFormat_L6V5U5}};
constexpr SCandidates s_DuDv = {
    2, {RenderFormat_X8L8V8U8, RenderFormat_L6V5U5}, 2, {RenderFormat_L6V5U5, RenderFormat_X8L8V8U8}};
constexpr SCandidates s_Render3 = {
    4,
    {RenderFormat_X8R8G8B8, RenderFormat_A8R8G8B8, RenderFormat_R5G6B5, RenderFormat_X1R5G5B5},
    4,
    {RenderFormat_R5G6B5, RenderFormat_X1R5G5B5, RenderFormat_X8R8G8B8, RenderFormat_A8R8G8B8}};
constexpr SCandidates s_Render = {
    4,
    {RenderFormat_A8R8G8B8, RenderFormat_X8R8G8B8, RenderFormat_R5G6B5, RenderFormat_X1R5G5B5},
    4,
    {RenderFormat_A8R8G8B8, RenderFormat_R5G6B5, RenderFormat_X1R5G5B5, RenderFormat_X8R8G8B8}};
constexpr SCandidates s_HiLo = {3,
                                {RenderFormat_NVHU, RenderFormat_X8R8G8B8, RenderFormat_A8R8G8B8},
                                3,
                                {RenderFormat_NVHU, RenderFormat_X8R8G8B8, RenderFormat_A8R8G8B8}};
// Every depth format appears in both lists; only the preference order changes with the colour
// depth.
constexpr SCandidates s_Depth = {6,
                                 {RenderFormat_D32, RenderFormat_D24X8, RenderFormat_D24X4S4,
                                  RenderFormat_D24S8, RenderFormat_D16, RenderFormat_D15S1},
                                 6,
                                 {RenderFormat_D16, RenderFormat_D15S1, RenderFormat_D32, RenderFormat_D24X8,
                                  RenderFormat_D24X4S4, RenderFormat_D24S8}};
constexpr SCandidates s_Normals = {
    2, {RenderFormat_X8R8G8B8, RenderFormat_A8R8G8B8}, 2, {RenderFormat_X8R8G8B8, RenderFormat_A8R8G8B8}};

// g is the image's component count (bytes per pixel). A null row gives Dx8TextureCandidates a
// count of 0, so no format is found.
const SCandidates* CandidatesOf(u32 mapStore, u32 g, bool palettised, bool oneBitAlpha)
{
    switch (mapStore)
    {
    case CPlugBitmap::Color:
    case CPlugBitmap::Light:
        // One-component colour images are either palette indices or grey levels.
        if (g == 1)
            return palettised ? &s_Palettised : &s_Grey;
        if (g == 3)
            return &s_Rgb;
        // Two- and four-component images land here; one-bit alpha prefers A1R5G5B5 in its 16-bit
        // list, otherwise A4R4G4B4 leads.
        return oneBitAlpha ? &s_OneBitAlpha : &s_Alpha;
    case CPlugBitmap::Height2DuDv:
    case CPlugBitmap::Height2DuDvLumi:
        // Only a two-byte source can feed the V16U16 or V8U8 formats directly; any other component
        // count uses the lists with luminance.
        return g == 2 ? &s_DuDv2 : &s_DuDv;
    case CPlugBitmap::Render:
        return g == 3 ? &s_Render3 : &s_Render;
    case CPlugBitmap::Height2NxNy:
    case CPlugBitmap::NxNy:
        return &s_HiLo;
    case CPlugBitmap::Depth:
        return &s_Depth;
    case CPlugBitmap::Height2NormPal8b:
    case CPlugBitmap::NormPal8b: // an index image of normals: kept as indices where the device can
        return &s_Palettised;
    case CPlugBitmap::Height2NxNyNz:
    case CPlugBitmap::DispHH1:
    case CPlugBitmap::NxNyNz:
        return &s_Normals;
    default: // NormPal16b: no format holds its 16-bit indices
        return nullptr;
    }
}

// A source pixel as B, G, R, A: 3 and 4 bytes as they are (alpha 255 for
// 3), 2 bytes grey and alpha, 1 byte grey or its palette entry.
void ReadPixel(const u8* pixel, u32 bytes, const u8* palette, u8 out[4])
{
    // Three or four bytes are already in B, G, R(, A) order and are copied unchanged.
    if (bytes >= 3)
    {
        out[0] = pixel[0];
        out[1] = pixel[1];
        out[2] = pixel[2];
        out[3] = bytes >= 4 ? pixel[3] : 255;
        return;
    }
    // An index pixel with a palette takes all four bytes of its entry, so the palette must hold
    // 256 entries of four bytes.
    if (bytes == 1 && palette != nullptr)
    {
        std::memcpy(out, palette + 4 * pixel[0], 4);
        return;
    }
    // A one-byte pixel without a palette is grey with full alpha; a two-byte pixel is grey plus
    // alpha.
    out[0] = out[1] = out[2] = pixel[0];
    out[3] = bytes == 2 ? pixel[1] : 255;
}

// Writes the 16-bit value low byte first.
void Store16(u8* destination, u32 value)
{
    destination[0] = static_cast<u8>(value);
    destination[1] = static_cast<u8>(value >> 8);
}
} // namespace

// Candidate order decides, not the device list's order. With count 0 the candidates pointer is
// never read, so a null list is harmless.
u32 Dx8FindSupportedFormat(const CExactArray<u32>& supported, u32 count, const u32* candidates)
{
    for (u32 i = 0; i < count; ++i)
        for (u32 k = 0; k < supported.GetCount(); ++k)
            if (supported[k] == candidates[i])
                return candidates[i];
    return RenderFormat_Unknown;
}

// The order of tests sets the priority: dynamic kinds are always 32-bit and also record wanted
// depth 2. The low-quality force flags come next, then the bitmap's own wish. Only wish 0 or any
// other value follows the viewport's colour bits.
u32 Dx8TextureColorDepth(const CVisionViewportDx8& viewport, CPlugBitmap& bitmap)
{
    const u32 kind = bitmap.GetDynamicKind();
    // Video, sphere-environment and specular bitmaps have their wanted depth overwritten here.
    if (kind == CPlugBitmap::Kind_Video || kind == CPlugBitmap::Kind_SphereEnv ||
        kind == CPlugBitmap::Kind_Specular)
    {
        bitmap.SetWantedColorDepth(2);
        return 32;
    }
    // Quality 1 checks only Q_Low1Force16b and quality 2 only Q_Low2Force16b; other quality values
    // never force 16 bits.
    const u32 quality = CPlugBitmap::s_TextureQuality;
    if ((quality == 1 && (bitmap.GetQualityFlags() & CPlugBitmap::Q_Low1Force16b) != 0) ||
        (quality == 2 && (bitmap.GetQualityFlags() & CPlugBitmap::Q_Low2Force16b) != 0))
        return 16;
    switch (bitmap.GetWantedColorDepth())
    {
    case 1:
        return 16;
    case 2:
        return 32;
    default:
        return viewport.m_ColorBits == 16 ? 16 : 32;
    }
}

// count is always written, so callers can pass an uninitialised variable.
const u32* Dx8TextureCandidates(u32 mapStore, u32 bytesPerPixel, bool palettised, bool oneBitAlpha,
                                bool depth16, u32& count)
{
    const SCandidates* row = CandidatesOf(mapStore, bytesPerPixel, palettised, oneBitAlpha);
    if (row == nullptr)
    {
        count = 0;
        return nullptr;
    }
    count = depth16 ? row->m_Count16 : row->m_Count32;
    return depth16 ? row->m_List16 : row->m_List32;
}

// cube is read and may be cleared. The cleared value chooses the device list below, and the caller
// uses it for the resource type.
u32 Dx8ChooseTextureFormat(const CVisionViewportDx8& viewport, CPlugBitmap& bitmap, bool& cube)
{
    const CPlugFileImg* image = bitmap.GetImage();
    if (image == nullptr)
        return RenderFormat_Unknown;
    const u32 depth = Dx8TextureColorDepth(viewport, bitmap);
    // CDx8DeviceCaps keeps its lists as members; the reader functions are not const.
    auto& caps = const_cast<CDx8DeviceCaps&>(viewport.m_DeviceCaps);
    // A cube bitmap that names a face, on a device with no cube formats, becomes a plain texture;
    // Fill then picks that face.
    if (cube && bitmap.GetQuality(CPlugBitmap::Q_CubeFaceShift, 3) != 0 &&
        caps.m_CubeTextureFormats.GetCount() == 0)
        cube = false;
    const u32 mapStore = bitmap.GetMapStore();
    const CExactArray<u32>* supported = nullptr;
    // Render targets and depth maps have their own device lists, separate from the sampled-texture
    // lists.
    if (mapStore == CPlugBitmap::Render)
        supported = cube ? &caps.m_RenderTargetCubeFormats : &caps.m_RenderTargetTextureFormats;
    else if (mapStore == CPlugBitmap::Depth)
        supported = cube ? &caps.m_DepthCubeTextureFormats : &caps.m_DepthTextureFormats;
    else
        supported = cube ? &caps.m_CubeTextureFormats : &caps.m_TextureFormats;

    const u32 storeMode = image->GetStoreMode();
    // Compressed images use their block format whenever the device flags it. The per-store-mode
    // flag is indexed from DXT1 at 0, and the result uses the same formula as FillLevel's
    // sourceBlockFormat.
    if (storeMode >= CPlugFileImg::DXT1 && storeMode <= CPlugFileImg::DXT5 &&
        caps.m_IsDxtSupported[storeMode - 1] != 0)
        return RenderFormat_DXT1 + ((storeMode - 1) << 24);

    u32 count = 0;
    // The image's component count selects the row; Pal8 images and one-bit alpha bitmaps change
    // the row only within the Color and Light stores.
    const u32* candidates =
        Dx8TextureCandidates(mapStore, image->GetNbComp(), storeMode == CPlugFileImg::Pal8,
                             bitmap.IsOneBitAlpha(), depth == 16, count);
    return Dx8FindSupportedFormat(*supported, count, candidates);
}

bool Dx8ConvertRow(u32 destinationFormat, u8* destination, const u8* source, u32 width, u32 sourceBytes,
                   const u8* palette)
{
    // The source pointer advances by s bytes per pixel and the destination by the format's size.
    // Widths are not checked against buffer sizes; the caller sizes both rows.
    const u32 s = sourceBytes;
    u8 p[4];
    switch (destinationFormat)
    {
    case RenderFormat_A8R8G8B8:
        for (u32 x = 0; x < width; ++x, source += s, destination += 4)
            ReadPixel(source, s, palette, destination);
        return true;
    case RenderFormat_X8R8G8B8:
    case RenderFormat_R8G8B8:
    {
        // Both formats share the conversion; only the destination step differs (3 or 4 bytes).
        const u32 step = destinationFormat == RenderFormat_R8G8B8 ? 3 : 4;
        for (u32 x = 0; x < width; ++x, source += s, destination += step)
        {
            ReadPixel(source, s, palette, p);
            std::memcpy(destination, p, 3); // the fourth byte of X8R8G8B8 is left as it is
        }
        return true;
    }
    // Example: B 0xFF, G 0x80, R 0x40 gives (8 << 11) | (32 << 5) | 31 = 0x441F.
    case RenderFormat_R5G6B5:
        for (u32 x = 0; x < width; ++x, source += s, destination += 2)
        {
            ReadPixel(source, s, palette, p);
            Store16(destination, (p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
        }
        return true;
    case RenderFormat_X1R5G5B5:
        for (u32 x = 0; x < width; ++x, source += s, destination += 2)
        {
            ReadPixel(source, s, palette, p);
            Store16(destination, (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3);
        }
        return true;
    case RenderFormat_A1R5G5B5:
        for (u32 x = 0; x < width; ++x, source += s, destination += 2)
        {
            ReadPixel(source, s, palette, p);
            Store16(destination, (p[3] >> 7) << 15 | (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3);
        }
        return true;
    case RenderFormat_A4R4G4B4:
        for (u32 x = 0; x < width; ++x, source += s, destination += 2)
        {
            ReadPixel(source, s, palette, p);
            // p[1] & 0xF0 already sits at bits 4 to 7, the same as (p[1] >> 4) << 4.
            Store16(destination, (p[3] >> 4) << 12 | (p[2] >> 4) << 8 | (p[1] & 0xF0) | p[0] >> 4);
        }
        return true;
    // Only the first byte of each source pixel is kept and the palette is ignored, so a Pal8 image
    // into P8 stays as indices.
    case RenderFormat_P8:
    case RenderFormat_L8:
        for (u32 x = 0; x < width; ++x, source += s)
            destination[x] = source[0];
        return true;
    // Up to three source bytes are copied and any missing ones become 0; the fourth byte is always
    // 0.
    case RenderFormat_Q8W8V8U8:
        for (u32 x = 0; x < width; ++x, source += s, destination += 4)
        {
            for (u32 k = 0; k < 3; ++k)
                destination[k] = k < s ? source[k] : 0;
            destination[3] = 0;
        }
        return true;
    default:
        return false;
    }
}
