/*
 * Parses a Windows bitmap from the stream's current position into an SBmpImage. Every size is
 * checked against the bytes the stream still holds before anything is read or allocated. The
 * headers are read as one 54-byte block. After them come any remainder of a longer info header,
 * bit-field masks that lie outside it, the palette of an 8-bit file and the bytes up to the pixel
 * offset. Each row is then converted to B, G, R or B, G, R, A texels; MaskByte turns each 32-bit
 * channel mask into the byte index that picks that channel out of a pixel.
 */
#include "plug/image/BmpReader.h"

#include "foundation/base/ClassicBuffer.h"
#include "geometry/GmRecordBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace
{
constexpr u32 FileHeaderSize = 14;
constexpr u32 InfoHeaderSize = 40;
constexpr u32 MaxSide = 16384;
constexpr u32 CompressionRgb = 0;
constexpr u32 CompressionBitFields = 3;
constexpr u32 CompressionAlphaBitFields = 6;

// The byte of a 32-bit pixel that a mask selects: 0..3, or -1 for a mask
// that is not one whole byte.
int MaskByte(u32 mask)
{
    // Only a mask of exactly one full byte matches: 0x0000FF00 gives 1 and 0xFF000000 gives 3,
    // while 0x00FFFF00 or 0x7C00 give -1.
    for (int k = 0; k < 4; ++k)
        if (mask == 0xFFu << (8 * k))
            return k;
    return -1;
}

} // namespace

bool ReadBmpImage(CClassicBuffer& stream, SBmpImage& out)
{
    const u64 available = stream.GetRemaining();
    // Checked first, so the fixed 54-byte read below never runs past the end of the stream.
    if (available < FileHeaderSize + InfoHeaderSize)
        return false;
    u8 header[FileHeaderSize + InfoHeaderSize];
    stream.Read(header, sizeof(header));
    if (header[0] != 'B' || header[1] != 'M')
        return false;
    const u32 dataOffset = GmLoadU32(header + 10);
    const u8* info = header + FileHeaderSize;
    const u32 infoSize = GmLoadU32(info);
    const s32 width = static_cast<s32>(GmLoadU32(info + 4));
    const s32 height = static_cast<s32>(GmLoadU32(info + 8));
    const u32 bits = GmLoadU16(info + 14);
    const u32 compression = GmLoadU32(info + 16);
    u32 paletteCount = GmLoadU32(info + 32);
    // INT32_MIN is refused because negating it on the next lines would overflow.
    if (infoSize < InfoHeaderSize || width <= 0 || height == 0 || height == INT32_MIN)
        return false;
    const u32 w = static_cast<u32>(width);
    const u32 h = static_cast<u32>(height < 0 ? -height : height);
    const bool topDown = height < 0;
    if (w > MaxSide || h > MaxSide)
        return false;

    // The rest of a larger info header; masks that follow a 40-byte one.
    u64 position = FileHeaderSize + InfoHeaderSize;
    // Computed in 64 bits so that a huge infoSize cannot wrap; the whole info header must lie
    // within the stream.
    const u64 headerEnd = static_cast<u64>(FileHeaderSize) + infoSize;
    if (headerEnd > available)
        return false;
    std::vector<u8> extra(static_cast<size_t>(headerEnd - position));
    if (!extra.empty())
        stream.Read(extra.data(), static_cast<u32>(extra.size()));
    position = headerEnd;

    u32 masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0}; // red, green, blue, alpha
    bool hasAlpha = false;
    if (compression == CompressionBitFields || compression == CompressionAlphaBitFields)
    {
        if (bits != 32)
            return false;
        const u32 maskCount = compression == CompressionAlphaBitFields ? 4 : 3;
        u8 maskBytes[16] = {};
        // A header long enough to hold the masks carries them right after its first 40 bytes, so
        // they are copied from extra; with a shorter header they follow in the stream. Slots of
        // maskBytes that are not read stay zero.
        if (infoSize >= InfoHeaderSize + 4 * maskCount)
            std::memcpy(maskBytes, extra.data(), std::min<size_t>(16, extra.size()));
        else
        {
            if (position + 4 * maskCount > available)
                return false;
            stream.Read(maskBytes, 4 * maskCount);
            position += 4 * maskCount;
        }
        for (u32 k = 0; k < 4; ++k)
            masks[k] = GmLoadU32(maskBytes + 4 * k);
        // Plain bit fields take an alpha mask only from a header long enough to hold a fourth
        // mask; otherwise the image has no alpha.
        if (maskCount == 3 && infoSize < InfoHeaderSize + 16)
            masks[3] = 0;
        hasAlpha = masks[3] != 0;
    }
    else if (compression != CompressionRgb)
    {
        return false;
    }
    if (bits != 8 && bits != 24 && bits != 32)
        return false;

    int maskBytes[4];
    for (u32 k = 0; k < 4; ++k)
    {
        // A zero mask gives -1 and is allowed; a nonzero mask that is not one whole byte refuses
        // the file.
        maskBytes[k] = masks[k] ? MaskByte(masks[k]) : -1;
        if (masks[k] && maskBytes[k] < 0)
            return false;
    }
    // Plain RGB compression keeps the default masks, so a 32-bit pixel reads blue from byte 0,
    // green from byte 1 and red from byte 2, and its alpha is 255.
    if (bits == 32 && (maskBytes[0] < 0 || maskBytes[1] < 0 || maskBytes[2] < 0))
        return false;

    // The palette of an 8-bit file: entries B, G, R, reserved.
    u8 palette[256][4] = {};
    if (bits == 8)
    {
        // A count of 0 means a full 256-entry palette. Indices past a shorter palette read its
        // zeroed entries.
        if (paletteCount == 0)
            paletteCount = 256;
        if (paletteCount > 256 || position + 4ull * paletteCount > available)
            return false;
        stream.Read(palette, 4 * paletteCount);
        position += 4ull * paletteCount;
    }

    // Each row is padded to a multiple of 4 bytes: 24 bits at width 5 give (120 + 31) / 32 * 4 =
    // 16 bytes.
    const u64 rowSize = (static_cast<u64>(bits) * w + 31) / 32 * 4;
    const u32 nbComp = bits == 32 ? 4 : 3;
    // The pixel offset may not point back into the headers or the palette, and every padded row
    // must be present in the stream.
    if (dataOffset < position || static_cast<u64>(dataOffset) + rowSize * h > available)
        return false;
    if (static_cast<u64>(w) * h * nbComp > CLASSIC_BLOCK_MAX_RAW_SIZE)
        return false;
    // The bytes up to the texels (within the file, checked above).
    std::vector<u8> gap(dataOffset - position);
    if (!gap.empty())
        stream.Read(gap.data(), static_cast<u32>(gap.size()));

    std::unique_ptr<u8[]> texels(new u8[static_cast<u64>(w) * h * nbComp]);
    std::vector<u8> row(static_cast<size_t>(rowSize));
    bool binary = true;
    for (u32 r = 0; r < h; ++r)
    {
        stream.Read(row.data(), static_cast<u32>(rowSize));
        // A bottom-up file's first row is already row 0; a top-down file's first row goes to h -
        // 1.
        const u32 y = topDown ? h - 1 - r : r; // row 0 the bottom row
        u8* dst = texels.get() + static_cast<u64>(y) * w * nbComp;
        for (u32 x = 0; x < w; ++x, dst += nbComp)
        {
            if (bits == 8)
                std::memcpy(dst, palette[row[x]], 3);
            else if (bits == 24)
                std::memcpy(dst, row.data() + 3 * x, 3);
            else
            {
                const u8* p = row.data() + 4 * x;
                // The output is always B, G, R, A, whatever order the masks give the bytes of the
                // pixel.
                dst[0] = p[maskBytes[2]];
                dst[1] = p[maskBytes[1]];
                dst[2] = p[maskBytes[0]];
                dst[3] = hasAlpha ? p[maskBytes[3]] : 255;
                binary = binary && (dst[3] == 0 || dst[3] == 255);
            }
        }
    }
    out.m_Width = w;
    out.m_Height = h;
    out.m_NbComp = nbComp;
    out.m_Texels = std::move(texels);
    // binary is only tracked for 32-bit input, so a three-component image always reports false.
    out.m_AlphaIsBinary = nbComp == 4 && binary;
    return true;
}
