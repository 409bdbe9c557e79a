// Writing a bitmap's pixels into its texture: every face and level, copied
// or converted, only over what the image and the level both have; the rest
// of a level is cleared.
#include "foundation/base/Log.h"
#include "foundation/base/NumericLocale.h"
#include "platform/render/RenderFormat.h"
#include "platform/render/SurfaceLoader.h"
#include "plug/image/PlugBitmap.h"
#include "vision/Dx8Format.h"
#include "vision/Dx8TextureFormat.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/Dx8TextureSource.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Block formats are recognised by having a non-zero block size.
bool IsBlockFormat(u32 format)
{
    return RenderFormatBlockBytes(format) != 0;
}

// The derivative pairs (two signed bytes a pixel) into the bump formats.
bool ConvertDerivatives(u32 format, u8* destination, const u8* source, u32 width)
{
    // The switch is on format, the same for every pixel, so a false return happens on the first
    // pixel before anything is written.
    for (u32 x = 0; x < width; ++x, source += 2)
    {
        const s8 du = static_cast<s8>(source[0]);
        const s8 dv = static_cast<s8>(source[1]);
        switch (format)
        {
        // V8U8 keeps the signed pair byte for byte.
        case RenderFormat_V8U8:
            destination[0] = source[0];
            destination[1] = source[1];
            destination += 2;
            break;
        case RenderFormat_L6V5U5:
        {
            // Each signed byte keeps its top five bits by an arithmetic shift and is masked to
            // five bits, with luminance fixed at 63. For example du -16 gives -2, so 0x1E.
            const u32 value =
                (static_cast<u32>(du >> 3) & 0x1F) | (static_cast<u32>(dv >> 3) & 0x1F) << 5 | 63u << 10;
            destination[0] = static_cast<u8>(value);
            destination[1] = static_cast<u8>(value >> 8);
            destination += 2;
            break;
        }
        // X8L8V8U8 keeps U and V, with luminance 255 in byte 2 and 0 in byte 3.
        case RenderFormat_X8L8V8U8:
            destination[0] = source[0];
            destination[1] = source[1];
            destination[2] = 255;
            destination[3] = 0;
            destination += 4;
            break;
        case RenderFormat_V16U16:
        {
            // Widening by 256 keeps the sign: du -1 becomes 0xFF00.
            const u16 u = static_cast<u16>(du * 256);
            const u16 v = static_cast<u16>(dv * 256);
            destination[0] = static_cast<u8>(u);
            destination[1] = static_cast<u8>(u >> 8);
            destination[2] = static_cast<u8>(v);
            destination[3] = static_cast<u8>(v >> 8);
            destination += 4;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// The whole pitch is cleared, row padding included, which is pitch times rows bytes.
void ClearLocked(u8* bits, u32 pitch, u32 rows)
{
    std::memset(bits, 0, static_cast<size_t>(pitch) * rows);
}

// Gives back the keeper's palette slot, then registers the palette (256
// entries B, G, R, A) with the viewport, when there is one.
void RegisterPalette(CDx8TextureKeeper& keeper, CVisionViewportDx8& viewport, const u8* palette)
{
    // The old slot is given back first, so filling again replaces the keeper's slot rather than
    // taking a second one.
    if (keeper.GetPaletteSlot() != CDx8TextureKeeper::NoPalette)
        viewport.FreePaletteSlot(keeper.GetPaletteSlot());
    keeper.SetPaletteSlot(CDx8TextureKeeper::NoPalette);
    // A null palette leaves the keeper without a slot.
    if (palette == nullptr)
        return;
    SRenderPaletteEntry entries[256];
    // Each entry's bytes are taken in the order 2, 1, 0, 3 of the source's four.
    for (u32 i = 0; i < 256; ++i)
        entries[i] = {palette[4 * i + 2], palette[4 * i + 1], palette[4 * i], palette[4 * i + 3]};
    keeper.SetPaletteSlot(viewport.AllocPaletteSlot(entries));
}

void LogNoConversion(u32 format, u32 sourceBytes)
{
    CFastString name;
    Dx8FormatName(name, format);
    // The locale scope holds while the message is formatted, so the number is written in a fixed
    // style.
    CNumericLocaleScope locale;
    LogLine.Clear();
    LogLine.AppendFormat("Dx8TextureKeeper : no conversion of %u-byte pixels into %s, level cleared.",
                         sourceBytes, name.GetText());
    LogLine << "\r\n";
    LogFlush();
}
} // namespace

// Fills every face and level of m_FillTexture from the bitmap, after any conversion the map store
// needs. A mipmapped bitmap whose source lacks levels fails before anything is written.
bool CDx8TextureKeeper::Fill(CPlugBitmap* bitmap)
{
    // With no fill texture (no upload yet) nothing can be written.
    if (!m_FillTexture || !bitmap->IsReadyForUpload())
        return false;
    Dx8TextureSource source;
    source.Bind(bitmap);
    if (bitmap->WantMipMapping() && !source.HasLevels())
        return false;
    const CPlugFileImg* image = bitmap->GetImage();
    // Index images register their palette. Height maps are turned into derivatives, normals or
    // displacement first, so the source that follows may be converted.
    if (image->GetStoreMode() == CPlugFileImg::Pal8)
    {
        RegisterPalette(*this, *m_Viewport, source.GetPalette());
    }
    else
    {
        switch (bitmap->GetMapStore())
        {
        case CPlugBitmap::Height2DuDv:
            source.HeightToDuDv(0);
            break;
        case CPlugBitmap::Height2DuDvLumi:
            source.HeightToDuDv(1);
            break;
        case CPlugBitmap::Height2NxNyNz:
        case CPlugBitmap::Height2NxNy:
        case CPlugBitmap::Height2NormPal8b:
            // The normal mode depends on the texture format chosen at upload. Other formats leave
            // the heights unconverted.
            if (m_Format == RenderFormat_A8R8G8B8 || m_Format == RenderFormat_X8R8G8B8)
                source.HeightToNormals(0);
            else if (m_Format == RenderFormat_NVHU)
                source.HeightToNormals(2);
            else if (m_Format == RenderFormat_P8)
            {
                source.HeightToNormals(3);
                // A P8 texture of normals needs the palette that the conversion built; it is
                // registered only when the conversion happened.
                if (source.IsConverted())
                    RegisterPalette(*this, *m_Viewport, source.GetPalette());
            }
            break;
        case CPlugBitmap::DispHH1:
            source.HeightToDispHH1();
            break;
        default:
            break;
        }
    }
    // A cube image being filled into a plain texture (cube turned off at upload) takes the face
    // named by Q_CubeFaceShift. Quality value n picks face n - 1, and 0 keeps the default.
    if (image->IsCubeMap() && m_ResourceType == RenderResource_Texture)
    {
        const u32 face = bitmap->GetQuality(CPlugBitmap::Q_CubeFaceShift, 3);
        if (face > 0)
            source.SelectCubeFace(face - 1);
    }
    bool filled = true;
    const u32 faces = m_FillTexture->GetFaceCount();
    const u32 levels = m_FillTexture->GetLevelCount();
    for (u32 face = 0; face < faces; ++face)
        for (u32 level = 0; level < levels; ++level)
            filled = FillLevel(source, face, level) && filled;
    // A system-memory copy is pushed into the default-pool texture once all levels are written.
    if (m_StorageMode == Storage_SystemCopy && m_Texture && m_FillTexture != m_Texture)
        m_Viewport->GetDevice()->UpdateTexture(m_FillTexture.Get(), m_Texture.Get());
    return filled;
}

// Writes one level of one face. Only the area both the image and the level have is copied; the
// rest is zeroed. False when the level cannot be described, locked or converted.
bool CDx8TextureKeeper::FillLevel(const Dx8TextureSource& source, u32 face, u32 level)
{
    SRenderSurfaceDesc desc{};
    if (m_FillTexture->GetLevelDesc(level, desc) < 0)
        return false;
    CRenderSurface* surface = m_FillTexture->GetSurface(face, level);
    if (surface == nullptr)
        return false;
    const u32 w = desc.m_Width;
    const u32 h = desc.m_Height;
    const u32 format = desc.m_Format;
    // Texture level 0 reads source level GetSkippedLevels(), so skipped levels drop the largest
    // images. A converted source is read from face 0 for every face.
    const Dx8TextureSource::SLevel from =
        source.GetLevel(source.IsConverted() ? 0 : face, level + GetSkippedLevels());
    const u32 storeMode = source.GetStoreMode();
    const bool blockSource = storeMode >= CPlugFileImg::DXT1 && storeMode <= CPlugFileImg::DXT5;
    // The same formula as in Dx8ChooseTextureFormat, so a block source matches a block texture
    // format only when they name the same compression.
    const u32 sourceBlockFormat = RenderFormat_DXT1 + ((storeMode - 1) << 24);
    const u32 blockBytes = storeMode == CPlugFileImg::DXT1 ? 8 : 16;

    // Compressed source into an uncompressed texture: the decoding is left to
    // LoadSurfaceFromMemory.
    if (blockSource && !IsBlockFormat(format) && from.m_Bits != nullptr)
    {
        // Blocks of the destination's size: the source's where it has them, zero elsewhere.
        const u32 across = (w + 3) / 4, down = (h + 3) / 4;
        // Example: a 64 x 64 level has 16 x 16 blocks. A 32 x 32 DXT1 source has 8 x 8, so 8 rows
        // of 64 bytes are copied and the rest stays zero.
        const u32 fromAcross = (from.m_Width + 3) / 4, fromDown = (from.m_Height + 3) / 4;
        // The buffer has the destination's block count, so the loader always reads a whole level
        // even when the source is smaller.
        std::vector<u8> blocks(static_cast<size_t>(across) * down * blockBytes, 0);
        const u32 copy = std::min(across, fromAcross) * blockBytes;
        for (u32 row = 0; row < std::min(down, fromDown); ++row)
            std::memcpy(&blocks[static_cast<size_t>(row) * across * blockBytes],
                        from.m_Bits + static_cast<size_t>(row) * fromAcross * blockBytes, copy);
        // The source rectangle is the destination size, so no scaling happens.
        const SRenderRect rect{0, 0, static_cast<s32>(w), static_cast<s32>(h)};
        return LoadSurfaceFromMemory(surface, nullptr, nullptr, blocks.data(), sourceBlockFormat,
                                     across * blockBytes, nullptr, &rect, RenderLoadFilter_None, 0) >= 0;
    }

    SRenderLockedRect locked{};
    if (surface->LockRect(locked, nullptr, 0) < 0)
        return false;
    u8* bits = static_cast<u8*>(locked.m_Bits);
    const u32 pitch = static_cast<u32>(locked.m_Pitch);
    // The row count is in the format's rows (block rows for block formats), and both the clear and
    // copy bounds use it.
    const u32 rows = RenderRowCount(format, h);
    const u32 rowBytes = RenderRowBytes(format, w);
    bool done = true;
    // A source level that does not exist leaves the level zeroed, which still counts as done.
    if (from.m_Bits == nullptr)
    {
        ClearLocked(bits, pitch, rows);
    }
    else if (blockSource || IsBlockFormat(format))
    {
        // Block rows of the source: each block row spans four pixel rows.
        const u32 fromAcross = (from.m_Width + 3) / 4, fromDown = (from.m_Height + 3) / 4;
        const u32 fromRow = fromAcross * blockBytes;
        // Blocks cannot be converted between formats, and pixels cannot be turned into blocks, so
        // such a level is cleared and reported as not done.
        if (!blockSource || sourceBlockFormat != format)
        {
            ClearLocked(bits, pitch, rows);
            done = false;
        }
        else if (fromRow == pitch && fromRow == rowBytes && fromDown >= rows)
        {
            // When pitch and row size match and the source has at least as many block rows, one
            // copy fills the level.
            std::memcpy(bits, from.m_Bits, static_cast<size_t>(pitch) * rows);
        }
        else
        {
            // Otherwise each shared block row is copied up to the narrower width, and the rest
            // stays zero.
            ClearLocked(bits, pitch, rows);
            const u32 copy = std::min(fromRow, rowBytes);
            for (u32 row = 0; row < std::min(rows, fromDown); ++row)
                std::memcpy(bits + static_cast<size_t>(row) * pitch,
                            from.m_Bits + static_cast<size_t>(row) * fromRow, copy);
        }
    }
    else
    {
        // s is the source's bytes per pixel, and rows of the source are packed without padding.
        const u32 s = source.GetBytesPerPixel();
        const u32 fromRow = from.m_Width * s;
        const u32 width = std::min(w, from.m_Width);
        const u32 height = std::min(h, from.m_Height);
        // These pairs need no conversion: 4-byte B, G, R, A into A8R8G8B8 or the two NV layouts,
        // and 3 bytes into R8G8B8.
        const bool sameLayout = (format == RenderFormat_A8R8G8B8 && s == 4) ||
                                (format == RenderFormat_R8G8B8 && s == 3) ||
                                ((format == RenderFormat_NVHS || format == RenderFormat_NVHU) && s == 4);
        // The palette is used only to expand Pal8 indices into a non-P8 format; P8 keeps the
        // indices.
        const u8* palette =
            storeMode == CPlugFileImg::Pal8 && format != RenderFormat_P8 ? source.GetPalette() : nullptr;
        // The single copy needs equal pitch and row size and the full height; a narrower source
        // still goes through the row loop.
        if (sameLayout && fromRow == pitch && fromRow == rowBytes && height == h)
        {
            std::memcpy(bits, from.m_Bits, static_cast<size_t>(pitch) * h);
        }
        else
        {
            // The level is zeroed first, so parts beyond the image's width or height stay zero.
            ClearLocked(bits, pitch, rows);
            // The loop stops at the first row that cannot be converted. A 2-byte source into a
            // non-bump format fails ConvertDerivatives without writing and falls through to
            // Dx8ConvertRow.
            for (u32 row = 0; row < height && done; ++row)
            {
                u8* to = bits + static_cast<size_t>(row) * pitch;
                const u8* in = from.m_Bits + static_cast<size_t>(row) * fromRow;
                if (sameLayout)
                    std::memcpy(to, in, static_cast<size_t>(width) * s);
                else if (s == 2 && ConvertDerivatives(format, to, in, width))
                    continue;
                else
                    done = Dx8ConvertRow(format, to, in, width, s, palette);
            }
            // A failed conversion leaves no partial rows: the level is cleared again and the pair
            // is logged.
            if (!done)
            {
                ClearLocked(bits, pitch, rows);
                LogNoConversion(format, s);
            }
        }
    }
    surface->UnlockRect();
    return done;
}
