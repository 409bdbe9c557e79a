/*
 * Decodes DXT blocks on the CPU and writes them into a surface of an uncompressed format.
 * LoadSurfaceFromMemory checks the arguments and locks the destination. It then decodes each block
 * into 16 B, G, R, A texels and passes those inside the surface to WriteTexel. IsWritable admits
 * only the formats WriteTexel has a case for. The surface is unlocked at the end, and the unlock's
 * result is the call's result.
 */
#include "platform/render/SurfaceLoader.h"

#include "platform/render/DxtBlock.h"
#include "platform/render/RenderFormat.h"
#include "platform/render/RenderTypes.h"

namespace
{
// Stores the low 16 bits little-endian, so 0xFC02 is written as the bytes 02, FC.
void WriteU16(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

// One B, G, R, A texel in the destination format (bytes per pixel from
// RenderFormatBytesPerPixel). Unused bits (X) are written as ones.
void WriteTexel(uint32_t format, const uint8_t* bgra, uint8_t* out)
{
    const uint32_t b = bgra[0];
    const uint32_t g = bgra[1];
    const uint32_t r = bgra[2];
    const uint32_t a = bgra[3];
    // Each narrow format keeps the top bits of each channel: r = 0xFF, g = 0x80, b = 0x10 gives
    // R5G6B5 31 << 11 | 32 << 5 | 2 = 0xFC02.
    switch (format)
    {
    case RenderFormat_A8R8G8B8:
    case RenderFormat_X8R8G8B8:
        out[0] = bgra[0];
        out[1] = bgra[1];
        out[2] = bgra[2];
        // X8R8G8B8 gets 0xFF in its fourth byte whatever the source alpha is.
        out[3] = format == RenderFormat_A8R8G8B8 ? bgra[3] : 0xFF;
        break;
    case RenderFormat_R8G8B8:
        out[0] = bgra[0];
        out[1] = bgra[1];
        out[2] = bgra[2];
        break;
    case RenderFormat_R5G6B5:
        WriteU16(out, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
        break;
    case RenderFormat_X1R5G5B5:
    case RenderFormat_A1R5G5B5:
        // A1R5G5B5 keeps only alpha's top bit, so alpha 0x80..0xFF becomes 1 and anything lower
        // becomes 0; the X1 format always writes 1.
        WriteU16(out, (format == RenderFormat_A1R5G5B5 ? a >> 7 : 1) << 15 | (r >> 3) << 10 | (g >> 3) << 5 |
                          b >> 3);
        break;
    case RenderFormat_A4R4G4B4:
    case RenderFormat_X4R4G4B4:
        WriteU16(out, (format == RenderFormat_A4R4G4B4 ? a >> 4 : 0xF) << 12 | (r >> 4) << 8 | (g >> 4) << 4 |
                          b >> 4);
        break;
    // Formats without a case write nothing; the loader keeps them out through IsWritable.
    default:
        break;
    }
}

// The formats WriteTexel can write; the loader refuses any other destination before it locks
// anything.
bool IsWritable(uint32_t format)
{
    switch (format)
    {
    case RenderFormat_A8R8G8B8:
    case RenderFormat_X8R8G8B8:
    case RenderFormat_R8G8B8:
    case RenderFormat_R5G6B5:
    case RenderFormat_X1R5G5B5:
    case RenderFormat_A1R5G5B5:
    case RenderFormat_A4R4G4B4:
    case RenderFormat_X4R4G4B4:
        return true;
    default:
        return false;
    }
}
} // namespace

RenderResult LoadSurfaceFromMemory(CRenderSurface* destination, const SRenderPaletteEntry* destinationPalette,
                                   const SRenderRect* destinationRect, const void* source,
                                   uint32_t sourceFormat, uint32_t sourcePitch,
                                   const SRenderPaletteEntry* sourcePalette, const SRenderRect* sourceRect,
                                   uint32_t filter, uint32_t colorKey)
{
    // Only the plain whole-surface load is offered: a palette, destination rectangle, other filter
    // or colour key is refused before the surface is touched.
    if (destination == nullptr || source == nullptr || sourceRect == nullptr ||
        destinationPalette != nullptr || sourcePalette != nullptr || destinationRect != nullptr ||
        filter != RenderLoadFilter_None || colorKey != 0)
        return RenderErr_InvalidCall;
    // 0 for a source format that is not a block format, which the next check refuses.
    const uint32_t blockBytes = RenderFormatBlockBytes(sourceFormat);
    const uint32_t format = destination->GetFormat();
    const uint32_t width = destination->GetWidth();
    const uint32_t height = destination->GetHeight();
    // The source rectangle must be exactly the destination's size; negative edges are refused
    // before the unsigned casts.
    if (blockBytes == 0 || !IsWritable(format) || sourceRect->m_Left != 0 || sourceRect->m_Top != 0 ||
        sourceRect->m_Right < 0 || sourceRect->m_Bottom < 0 ||
        static_cast<uint32_t>(sourceRect->m_Right) != width ||
        static_cast<uint32_t>(sourceRect->m_Bottom) != height)
        return RenderErr_InvalidCall;
    // Rounds up to whole blocks: a width of 10 needs 3 block columns, the last covering x 8..11,
    // of which only 8 and 9 are written.
    const uint32_t blockColumns = (width + 3) / 4;
    // One block row must fit in the pitch: with 16-byte blocks and width 10 the pitch must be at
    // least 48.
    if (sourcePitch < blockBytes * blockColumns)
        return RenderErr_InvalidCall;

    SRenderLockedRect locked{};
    // A failed lock is returned as it came, with nothing written.
    const RenderResult result = destination->LockRect(locked, nullptr, 0);
    if (RenderFailed(result))
        return result;
    const uint32_t bytesPerPixel = RenderFormatBytesPerPixel(format);
    // One decoded block: 16 texels of four bytes each, row by row.
    uint8_t texels[64];
    for (uint32_t by = 0; by < (height + 3) / 4; ++by)
    {
        const uint8_t* blockRow = static_cast<const uint8_t*>(source) + static_cast<size_t>(by) * sourcePitch;
        for (uint32_t bx = 0; bx < blockColumns; ++bx)
        {
            DecodeDxtBlock(sourceFormat, blockRow + bx * blockBytes, texels);
            for (uint32_t y = 4 * by; y < 4 * by + 4 && y < height; ++y)
            {
                // Rows step by the locked pitch, which may be wider than width × bytes per pixel.
                uint8_t* row = static_cast<uint8_t*>(locked.m_Bits) + static_cast<size_t>(y) * locked.m_Pitch;
                // Texel (x, y) of a block lies at ((y mod 4) × 4 + x mod 4) × 4 in texels, so row
                // 2, column 1 starts at byte 36; the bounds clip blocks on the right and bottom
                // edges.
                for (uint32_t x = 4 * bx; x < 4 * bx + 4 && x < width; ++x)
                    WriteTexel(format, texels + ((y - 4 * by) * 4 + (x - 4 * bx)) * 4,
                               row + x * bytesPerPixel);
            }
        }
    }
    return destination->UnlockRect();
}
