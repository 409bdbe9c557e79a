/*
 * Binds to a bitmap's image and hands a texture fill the pixels of each level and face. Levels
 * come straight from the image, checked against the bytes it holds, or from a private buffer of
 * converted pixels. Each conversion (height to derivative pairs, to normals or palette indices, to
 * displacement triples, or one face of a DDS cube) rebuilds m_Converted with its levels packed
 * back to back from the top. It also sets the size, bytes a pixel, store mode and level count,
 * which GetLevel uses to walk that packing. Bind must come first, and it drops any earlier
 * conversion.
 */
#include "vision/Dx8TextureSource.h"

#include "geometry/GxBicubicGrid.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileDds.h"
#include "plug/image/PlugFileImg.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// One side of the next mip level, never below 1: 5 gives 2, and 1 stays 1.
u32 HalveMipSide(u32 side)
{
    return std::max(side >> 1, 1u);
}

// Levels of a chain down to 1x1, taken from the bit width of the longer side: 256x64 gives
// bit_width(256) = 9 levels; 0x0 counts as one level through the 1u floor.
u32 FullChain(u32 width, u32 height)
{
    return static_cast<u32>(std::bit_width(std::max({width, height, 1u})));
}

bool IsBlockMode(u32 mode)
{
    return mode >= CPlugFileImg::DXT1 && mode <= CPlugFileImg::DXT5;
}

// Block modes are counted in 4x4 blocks rounded up, 8 bytes a block for DXT1 and 16 for the
// others: a 6x2 DXT5 level is 2x1 blocks, 32 bytes. Other modes take w*h*bytesPerPixel.
u32 LevelBytes(u32 mode, u32 bytesPerPixel, u32 w, u32 h)
{
    if (IsBlockMode(mode))
        return ((w + 3) / 4) * ((h + 3) / 4) * (mode == CPlugFileImg::DXT1 ? 8 : 16);
    return w * h * bytesPerPixel;
}
} // namespace

void Dx8TextureSource::Bind(CPlugBitmap* bitmap)
{
    m_Bitmap = bitmap;
    m_Image = bitmap->GetImage();
    m_Width = 0;
    m_Height = 0;
    m_LevelCount = 0;
    m_BytesPerPixel = m_Image ? m_Image->GetNbComp() : 0;
    m_StoreMode = m_Image ? static_cast<u32>(m_Image->GetStoreMode()) : 0u;
    m_IsConverted = false;
    m_Converted.clear();
    m_Palette.clear();
}

bool Dx8TextureSource::HasLevels() const
{
    // Converted pixels count as having levels only when more than one level is held.
    if (m_IsConverted)
        return m_LevelCount > 1;
    return m_Image != nullptr && m_Image->AreMipMapInSystem();
}

u32 Dx8TextureSource::ChainLevels() const
{
    return FullChain(m_Image->GetWidth(), m_Image->GetHeight());
}

u32 Dx8TextureSource::GetLevelCount() const
{
    if (m_IsConverted)
        return m_LevelCount;
    if (m_Image == nullptr || !m_Image->HasData())
        return 0;
    // An image without mip levels in system memory offers its top level only.
    return m_Image->AreMipMapInSystem() ? ChainLevels() : 1;
}

Dx8TextureSource::SLevel Dx8TextureSource::GetLevel(u32 face, u32 level) const
{
    SLevel out;
    // A level out of range gives an SLevel with null bits, which callers read as not held.
    if (level >= GetLevelCount())
        return out;
    if (!m_IsConverted)
    {
        if (face >= m_Image->GetFaceCount())
            return out;
        const u8* bits = m_Image->GetMipLevelOffset(face, level, &out.m_Size, &out.m_Width, &out.m_Height);
        // A level must lie inside the image's bytes: the data size for a block-compressed image,
        // the image byte size otherwise. A null pointer or a level reaching past that end gives an
        // empty SLevel.
        const u64 held = m_Image->IsBlockCompressed() ? m_Image->GetDataSize() : m_Image->GetImageByteSize();
        if (bits == nullptr || static_cast<u64>(bits - m_Image->GetData()) + out.m_Size > held)
            return SLevel{};
        out.m_Bits = bits;
        return out;
    }
    // Converted levels sit top level first, so the offset is the sum of the sizes of the levels
    // above: for 4x4 at 4 bytes a pixel, level 2 starts at 64+16 = 80 and is 1x1, 4 bytes.
    u32 w = m_Width, h = m_Height;
    size_t offset = 0;
    for (u32 l = 0; l < level; ++l)
    {
        offset += LevelBytes(m_StoreMode, m_BytesPerPixel, w, h);
        w = HalveMipSide(w);
        h = HalveMipSide(h);
    }
    out.m_Size = LevelBytes(m_StoreMode, m_BytesPerPixel, w, h);
    // Levels counted in m_LevelCount but never written into m_Converted come back empty here.
    if (offset + out.m_Size > m_Converted.size())
        return SLevel{};
    out.m_Bits = m_Converted.data() + offset;
    out.m_Width = w;
    out.m_Height = h;
    return out;
}

const u8* Dx8TextureSource::GetPalette() const
{
    if (m_IsConverted)
        return m_Palette.empty() ? nullptr : m_Palette.data();
    // An unconverted image gives a palette only in Pal8 mode.
    return m_StoreMode == CPlugFileImg::Pal8 && m_Image ? m_Image->GetPalette() : nullptr;
}

void Dx8TextureSource::ConvertHeights(u32 bytesPerPixel, HeightLevelFunc convert)
{
    // Anything but a BGRA image holding data leaves the source as bound.
    if (m_Image == nullptr || !m_Image->HasData() || m_Image->GetStoreMode() != CPlugFileImg::BGRA)
        return;
    // The whole chain when mip-mapping is wanted, else the top level.
    const u32 levels = m_Bitmap->WantMipMapping() ? GetLevelCount() : std::min(GetLevelCount(), 1u);
    std::vector<u8> out;
    for (u32 level = 0; level < levels; ++level)
    {
        const SLevel source = GetLevel(0, level);
        // Stops at the first level the image does not hold, so m_Converted keeps only the levels
        // before it.
        if (source.m_Bits == nullptr)
            break;
        // The image's component count is the stride, so each height is read from the first byte of
        // its pixel.
        convert(source, m_Image->GetNbComp(), out);
    }
    m_Width = m_Image->GetWidth();
    m_Height = m_Image->GetHeight();
    m_Converted = std::move(out);
    m_BytesPerPixel = bytesPerPixel;
    m_StoreMode = CPlugFileImg::BGRA;
    // The full chain is claimed whatever number of levels was written; GetLevel's size check
    // returns the unwritten ones as empty.
    m_LevelCount = FullChain(m_Width, m_Height);
    m_IsConverted = true;
}

void Dx8TextureSource::HeightToDuDv(u32 /*mode*/)
{
    ConvertHeights(2,
                   [](const SLevel& source, u32 s, std::vector<u8>& out)
                   {
                       // Heights scaled to 0..1 go into a bicubic grid whose tangents give the
                       // slopes along u and v. Each slope times 127 becomes one signed byte, two
                       // bytes a pixel: a slope of 0.5 gives 63.
                       CGxBicubicGrid grid;
                       grid.SetGridSize(0, source.m_Width, source.m_Height);
                       for (u32 y = 0; y < source.m_Height; ++y)
                           for (u32 x = 0; x < source.m_Width; ++x)
                               grid.GetSample(0, x, y).m_Height =
                                   source.m_Bits[(static_cast<size_t>(y) * source.m_Width + x) * s] / 255.0f;
                       grid.ComputeTangents();
                       for (u32 y = 0; y < source.m_Height; ++y)
                           for (u32 x = 0; x < source.m_Width; ++x)
                           {
                               const SGxBicubicSample& sample = grid.GetSample(0, x, y);
                               out.push_back(static_cast<u8>(static_cast<s8>(sample.m_SlopeU * 127.0f)));
                               out.push_back(static_cast<u8>(static_cast<s8>(sample.m_SlopeV * 127.0f)));
                           }
                   });
}

void Dx8TextureSource::HeightToNormals(u32 kind)
{
    std::vector<u8> bytes;
    std::vector<f32> pairs;
    u32 w = 0, h = 0, bytesPerTexel = 0;
    // Kind 2 asks the bitmap for NxNy normals, any other kind for NxNyNz. Kind 3 takes float pairs
    // instead of bytes so they can be quantized.
    const u32 target = kind == 2 ? CPlugBitmap::NxNy : CPlugBitmap::NxNyNz;
    // When the normal map cannot be built, the source keeps what it held.
    if (!m_Bitmap->BuildNormalMap(kind == 3 ? nullptr : &bytes, w, h, bytesPerTexel, target,
                                  kind == 3 ? &pairs : nullptr, nullptr, 0, true))
        return;
    m_Palette.clear();
    if (kind == 3)
    {
        // Kind 3 turns each texel's pair into one index byte. The 256 u32 entries are copied into
        // a 1024-byte palette, and the pixels are stored as Pal8, one byte each.
        const u32 texels = static_cast<u32>(pairs.size() / 2);
        bytes.assign(texels, 0);
        u32 palette[256] = {};
        CPlugBitmap::QuantizeNormals(pairs.data(), texels, bytes.data(), palette);
        m_Palette.resize(1024);
        std::memcpy(m_Palette.data(), palette, sizeof(palette));
        bytesPerTexel = 1;
    }
    m_Converted = std::move(bytes);
    m_Width = w;
    m_Height = h;
    m_BytesPerPixel = bytesPerTexel;
    m_StoreMode = kind == 3 ? CPlugFileImg::Pal8 : CPlugFileImg::BGRA;
    // The full chain when mip-mapping is wanted, else one level; GetLevel returns empty for any
    // level the built bytes do not reach.
    m_LevelCount = m_Bitmap->WantMipMapping() ? FullChain(w, h) : 1;
    m_IsConverted = true;
}

void Dx8TextureSource::HeightToDispHH1()
{
    ConvertHeights(3,
                   [](const SLevel& source, u32 s, std::vector<u8>& out)
                   {
                       const size_t count = static_cast<size_t>(source.m_Width) * source.m_Height;
                       for (size_t i = 0; i < count; ++i)
                       {
                           // Each pixel becomes 3 bytes, 255 and then the height twice: height 40
                           // gives 255, 40, 40.
                           const u8 height = source.m_Bits[i * s];
                           out.insert(out.end(), {255, height, height});
                       }
                   });
}

void Dx8TextureSource::SelectCubeFace(u32 face)
{
    // Only a DDS cube image and a face from 0 to 5 are taken; anything else leaves the source
    // unchanged.
    if (m_Image == nullptr || !m_Image->IsKindOf(CPlugFileDds::ClassId) || !m_Image->IsCubeMap() || face >= 6)
        return;
    const u32 levels = GetLevelCount();
    std::vector<u8> out;
    // The face's levels are copied back to back in the packing GetLevel expects, so GetLevel(0,
    // level) then reads this face.
    for (u32 level = 0; level < levels; ++level)
    {
        const SLevel source = GetLevel(face, level);
        if (source.m_Bits == nullptr)
            break;
        out.insert(out.end(), source.m_Bits, source.m_Bits + source.m_Size);
    }
    m_Width = m_Image->GetWidth();
    m_Height = m_Image->GetHeight();
    m_BytesPerPixel = m_Image->GetNbComp();
    m_StoreMode = m_Image->GetStoreMode();
    m_Converted = std::move(out);
    m_LevelCount = levels;
    m_IsConverted = true;
}
