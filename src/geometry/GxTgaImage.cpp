/*
 * Loads TGA and JPEG data into an owned pixel buffer described by SGxTgaFormat, writes
 * uncompressed TGA back, and converts pixels to blue-green-red byte rows. Both readers build a
 * complete new format and buffer before touching the image. Only then do they free the old
 * buffers, install the new ones and call ComputeShifts. The conversions rely on the derived
 * channel shifts, so anything that replaces masks must go through SetFormat or call ComputeShifts.
 * m_OwnPalette backs colour-mapped images, whose format points at it rather than owning a copy.
 */
#include "geometry/GxTgaImage.h"

#include "foundation/base/ClassicBuffer.h"
#include "platform/JpegDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Image types of the header (run-length forms are these plus 8).
enum : u32
{
    TgaColorMapped = 1,
    TgaTrueColor = 2,
    TgaGrey = 3,
    TgaRunLength = 8,
};
// Descriptor bit 5 set: the first stored row is the top of the picture.
constexpr u8 DescriptorTopFirst = 0x20;
// Bits 4, 6 and 7. Any of them set makes ReadTga return false.
constexpr u8 DescriptorRefused = 0xD0;

u16 ReadU16(const u8* p)
{
    // Little-endian, as every multi-byte field of the header is.
    return static_cast<u16>(p[0] | (p[1] << 8));
}

void WriteU16(u8* p, u32 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

// Reads and drops n bytes (the image ID, a colour map not kept).
void SkipBytes(CClassicBuffer& stream, u64 n)
{
    // A fixed stack buffer reads long skips in chunks without allocating.
    u8 scratch[4096];
    while (n > 0)
    {
        const u32 step = static_cast<u32>(std::min<u64>(n, sizeof(scratch)));
        stream.Read(scratch, step);
        n -= step;
    }
}

// The stream holds fewer bytes than the image needs: fails as a short read of
// that stream does, by reading past its end, without allocating the image.
[[noreturn]] void FailShort(CClassicBuffer& stream)
{
    // Reading one byte past the remainder triggers the stream's own short-read failure. Callers
    // thus see the same exception a truncated read would raise later.
    SkipBytes(stream, static_cast<u64>(stream.GetRemaining()) + 1);
    throw CClassicBufferException(0, CFastString()); // a stream that did not throw
}

// A colour-map entry of the file as a palette entry (red in the low byte).
u32 PaletteEntry(const u8* e, u32 entryBits)
{
    // Alpha defaults to opaque; only 16- and 32-bit entries carry one, 16-bit ones in bit 15.
    u32 r, g, b, a = 0xFF;
    if (entryBits <= 16)
    {
        const u32 v = ReadU16(e);
        // Five bits per colour, blue lowest and red in bits 10..14, each shifted left 3 to fill a
        // byte: 0x7FFF gives 0xF8 in every channel, not 0xFF.
        b = (v & 0x1F) << 3;
        g = ((v >> 5) & 0x1F) << 3;
        r = ((v >> 10) & 0x1F) << 3;
        if (entryBits == 16)
            a = (v & 0x8000) ? 0xFF : 0;
    }
    else
    {
        b = e[0];
        g = e[1];
        r = e[2];
        if (entryBits == 32)
            a = e[3];
    }
    // Red is packed low, matching the m_Palette layout; ToBGR unpacks it in the opposite order.
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Decodes run-length packets into out (pixelCount pixels of bpp bytes). A
// packet running past the last pixel is cut there.
void DecodeRunLength(CClassicBuffer& stream, u8* out, u64 pixelCount, u32 bpp)
{
    u64 filled = 0;
    u8 pixel[4];
    while (filled < pixelCount)
    {
        u8 header = 0;
        stream.Read(&header, 1);
        // The low seven bits hold count - 1, so a packet covers 1 to 128 pixels. Clamping to what
        // remains keeps a final packet inside out. With 3 pixels left and header 0x05 (6 raw
        // pixels), only 3 are read, and the bytes of the dropped pixels stay unread.
        const u32 count = static_cast<u32>(std::min<u64>((header & 0x7F) + 1u, pixelCount - filled));
        u8* at = out + filled * bpp;
        // Bit 7 set marks a run: one pixel value copied count times. Bit 7 clear means count
        // literal pixels read straight into place.
        if (header & 0x80)
        {
            stream.Read(pixel, bpp);
            for (u32 i = 0; i < count; ++i)
                std::memcpy(at + i * bpp, pixel, bpp);
        }
        else
        {
            stream.Read(at, count * bpp);
        }
        filled += count;
    }
}
} // namespace

// ComputeShifts on the zeroed masks starts every channel as absent: byte index 255, right shift
// 32.
CGxTgaImage::CGxTgaImage() : m_Format{}, m_Extra(0), m_Channels{}, m_OwnPalette{}
{
    ComputeShifts();
}

CGxTgaImage::~CGxTgaImage()
{
    FreeBuffers();
}

void CGxTgaImage::FreeBuffers()
{
    delete[] m_Format.m_Pixels;
    delete[] m_Format.m_Second;
    m_Format.m_Pixels = nullptr;
    m_Format.m_Second = nullptr;
}

bool CGxTgaImage::GetFormat(SGxTgaFormat& out) const
{
    // The copy shares the buffer pointers; the image still owns and frees them.
    out = m_Format;
    return true;
}

bool CGxTgaImage::SetFormat(const SGxTgaFormat& format)
{
    // Each old buffer is freed only if neither field of the new format reuses it. Passing back a
    // format from GetFormat, even with its two buffers swapped, therefore frees nothing.
    if (m_Format.m_Pixels != format.m_Pixels && m_Format.m_Pixels != format.m_Second)
        delete[] m_Format.m_Pixels;
    if (m_Format.m_Second != format.m_Pixels && m_Format.m_Second != format.m_Second)
        delete[] m_Format.m_Second;
    m_Format = format;
    // The masks may have changed, so the channel shifts are rederived.
    ComputeShifts();
    return true;
}

void CGxTgaImage::ComputeShifts()
{
    const u32 masks[4] = {m_Format.m_BlueMask, m_Format.m_GreenMask, m_Format.m_RedMask,
                          m_Format.m_AlphaMask};
    for (u32 k = 0; k < 4; ++k)
    {
        SChannel& c = m_Channels[k];
        const u32 mask = masks[k];
        if (mask == 0)
        {
            // A channel without a mask gets byte index 255 and right shift 32, which make both
            // ChannelOfBytes and ChannelOfValue yield 0.
            c = {8, 32, 255};
            continue;
        }
        // For the 5-6-5 green mask 0x07E0: 5 trailing zeros, 6 bits, so right shift 5, left shift
        // 2, and byte index 255.
        u32 right = static_cast<u32>(std::countr_zero(mask));
        const u32 bits = static_cast<u32>(std::popcount(mask));
        // A byte index is given only to channels of exactly eight bits. Red 0xFF0000 has 16
        // trailing zeros, so it is byte 2 of a little-endian pixel.
        c.m_ByteIndex = bits == 8 ? static_cast<u8>(right / 8) : 255;
        // A channel wider than a byte keeps its top eight bits.
        if (bits > 8)
            right += bits - 8;
        c.m_RightShift = static_cast<u8>(right);
        // Narrow channels are shifted up so their top bit lands on bit 7: 5 bits get 3, 6 bits get
        // 2.
        c.m_LeftShift = static_cast<u8>(bits >= 8 ? 0 : 8 - bits);
    }
}

bool CGxTgaImage::ReadJpeg(CClassicBuffer& stream, u32 maxSide, u32 maxBytes)
{
    // The file's bytes, as many as the stream holds.
    std::vector<u8> bytes(stream.GetRemaining());
    if (!bytes.empty())
        stream.Read(bytes.data(), static_cast<u32>(bytes.size()));
    SJpegImage jpeg;
    // Decoding comes before FreeBuffers, so a refused file leaves the current image untouched.
    if (!JpegDecode(bytes.data(), bytes.size(), maxSide, maxBytes, jpeg))
        return false;
    SGxTgaFormat format{};
    format.m_Width = jpeg.m_Width;
    format.m_Height = jpeg.m_Height;
    format.m_Count1 = 1;
    format.m_Count2 = 1;
    format.m_BitsPerPixel = 8 * jpeg.m_Components;
    format.m_Pitch = jpeg.m_Width * jpeg.m_Components;
    // A grey result keeps all masks zero and has no palette, so ToBGR and ToBGRA refuse it while
    // CopyBytes copies its bytes.
    if (jpeg.m_Components == 3)
    {
        format.m_IsTrueColor = 1;
        format.m_RedMask = 0xFF0000;
        format.m_GreenMask = 0x00FF00;
        format.m_BlueMask = 0x0000FF;
    }
    // The decoded pixels are copied into a new[] buffer because the image frees its buffers with
    // delete[]. The unique_ptr holds the buffer until it is installed.
    std::unique_ptr<u8[]> pixels(new u8[jpeg.m_Pixels.size()]);
    std::memcpy(pixels.get(), jpeg.m_Pixels.data(), jpeg.m_Pixels.size());
    // Old buffers go only after the new one exists, so a failed allocation above leaves the image
    // as it was.
    FreeBuffers();
    format.m_Pixels = pixels.release();
    m_Format = format;
    ComputeShifts();
    return true;
}

void CGxTgaImage::ForgetBuffers()
{
    // Sizes, masks and palette stay; only ownership of the two buffers is dropped.
    m_Format.m_Pixels = nullptr;
    m_Format.m_Second = nullptr;
}

// ---------------------------------------------------------------------------
bool CGxTgaImage::ReadTga(CClassicBuffer& stream)
{
    u8 header[HeaderSize];
    // Header offsets read below: 0 ID length, 1 map type, 2 image type, 3..4 first map entry, 5..6
    // map length, 7 entry bits, 12..15 width and height, 16 depth, 17 descriptor. Bytes 8..11 are
    // not used.
    stream.Read(header, HeaderSize);
    const u32 idLength = header[0];
    const u32 mapType = header[1];
    u32 type = header[2];
    const u32 mapFirst = ReadU16(header + 3);
    const u32 mapLength = ReadU16(header + 5);
    const u32 mapEntryBits = header[7];
    const u32 width = ReadU16(header + 12);
    const u32 height = ReadU16(header + 14);
    const u32 depth = header[16];
    const u8 descriptor = header[17];

    // Map types above 1 and depths outside 1..32 are refused before anything else is read.
    if (mapType > 1 || depth == 0 || depth > 32)
        return false;
    // The low four descriptor bits are the attribute bit count; only 0 and 8 are accepted.
    if ((descriptor & 0x0F) != 0 && (descriptor & 0x0F) != 8)
        return false;
    if (descriptor & DescriptorRefused)
        return false;
    // Types 9 to 11 are the run-length forms; subtracting 8 leaves the base type for the switch.
    // Type 8 itself is not above 8, so it reaches the default refusal, as do types above 11.
    const bool runLength = type > TgaRunLength;
    if (runLength)
        type -= TgaRunLength;

    SGxTgaFormat format{};
    format.m_Width = width;
    format.m_Height = height;
    format.m_Count1 = 1;
    format.m_Count2 = 1;
    u32 bytesPerPixel = 1;
    switch (type)
    {
    case TgaColorMapped:
        // 8-bit indices into a map of the file, kept as the image's palette.
        if (depth != 8 || mapType != 1 || mapFirst + mapLength > PaletteSize)
            return false;
        // Together with mapFirst + mapLength ≤ 256 above, which keeps every palette[mapFirst + i]
        // write in range, only entry sizes that PaletteEntry decodes pass.
        if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
            return false;
        format.m_BitsPerPixel = 8;
        // The format always claims all 256 entries. Those the file leaves out stay 0 from the
        // zeroed local palette.
        format.m_PaletteCount = PaletteSize;
        // Points at the image's own array, which is filled only after the pixels have been read.
        format.m_Palette = m_OwnPalette;
        break;
    case TgaGrey:
        if (depth != 8)
            return false;
        format.m_BitsPerPixel = 8;
        break;
    case TgaTrueColor:
        format.m_BitsPerPixel = depth;
        format.m_IsTrueColor = 1;
        switch (depth)
        {
        case 15:
            format.m_RedMask = 0xF800;
            format.m_GreenMask = 0x07C0;
            format.m_BlueMask = 0x003E;
            bytesPerPixel = 2;
            break;
        case 16: // 5-6-5
            format.m_RedMask = 0xF800;
            format.m_GreenMask = 0x07E0;
            format.m_BlueMask = 0x001F;
            bytesPerPixel = 2;
            break;
        case 24:
        case 32:
            format.m_RedMask = 0xFF0000;
            format.m_GreenMask = 0x00FF00;
            format.m_BlueMask = 0x0000FF;
            // Only 32-bit pixels get an alpha mask; 24-bit alpha reads as absent, so it comes out
            // 0.
            format.m_AlphaMask = depth == 32 ? 0xFF000000u : 0u;
            bytesPerPixel = depth / 8;
            break;
        default:
            return false;
        }
        break;
    default:
        return false;
    }
    // Colour-mapped and grey pixels keep one byte each.
    format.m_Pitch = width * bytesPerPixel;

    // The image ID, then the colour map: kept for a colour-mapped image,
    // skipped otherwise.
    SkipBytes(stream, idLength);
    // Rounded up to whole bytes: 15 and 16 bits take 2, 24 takes 3, 32 takes 4.
    const u32 mapEntryBytes = (mapEntryBits + 7) / 8;
    u32 palette[PaletteSize] = {};
    // Entries are decoded into the local array, so a later throw leaves m_OwnPalette unchanged.
    if (type == TgaColorMapped)
    {
        for (u32 i = 0; i < mapLength; ++i)
        {
            u8 entry[4];
            stream.Read(entry, mapEntryBytes);
            palette[mapFirst + i] = PaletteEntry(entry, mapEntryBits);
        }
    }
    else if (mapType == 1)
    {
        // An image of another type may still carry a map. It is skipped so the pixel data is read
        // from the right byte.
        SkipBytes(stream, static_cast<u64>(mapLength) * mapEntryBytes);
    }

    // The least the pixel data can take, before anything is allocated.
    const u64 pixelCount = static_cast<u64>(width) * height;
    const u64 bytes = static_cast<u64>(format.m_Pitch) * height;
    // Each run-length packet covers at most 128 pixels and takes at least one header byte plus one
    // pixel value. N pixels therefore need at least ceil(N / 128) × (1 + bpp) bytes. 300 pixels of
    // 3 bytes need 3 packets, so at least 12 bytes.
    const u64 least = runLength ? (pixelCount + 127) / 128 * (1u + bytesPerPixel) : bytes;
    // Failing here, before new[], stops a header that claims huge sides from allocating that size
    // when the stream is short.
    if (least > stream.GetRemaining())
        FailShort(stream);

    // The trailing () zero-fills, and the unique_ptr frees the buffer if a later Read throws.
    std::unique_ptr<u8[]> pixels(new u8[bytes]());
    if (runLength)
        DecodeRunLength(stream, pixels.get(), pixelCount, bytesPerPixel);
    else if (bytes > 0)
        stream.Read(pixels.get(), static_cast<u32>(bytes));
    // Bit 5 clear already means bottom-first storage, matching the buffer. A single row needs no
    // flip, and the middle row of an odd height stays in place.
    if ((descriptor & DescriptorTopFirst) && height > 1)
    {
        // The first stored row is the top one: buffer row 0 must be the bottom.
        for (u32 top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(pixels.get() + static_cast<u64>(top) * format.m_Pitch,
                             pixels.get() + static_cast<u64>(top + 1) * format.m_Pitch,
                             pixels.get() + static_cast<u64>(bottom) * format.m_Pitch);
    }

    // The image changes only from here on: old buffers freed, palette copied in, then the new
    // format installed and its shifts derived.
    FreeBuffers();
    if (type == TgaColorMapped)
        std::memcpy(m_OwnPalette, palette, sizeof(palette));
    format.m_Pixels = pixels.release();
    m_Format = format;
    ComputeShifts();
    return true;
}

bool CGxTgaImage::WriteTga(CClassicBuffer& stream) const
{
    const SGxTgaFormat& f = m_Format;
    // The 0xFFFF limits come from the 16-bit width and height fields of the header.
    if (!f.m_Pixels || f.m_Width > 0xFFFF || f.m_Height > 0xFFFF || f.m_BitsPerPixel > 32)
        return false;
    const u32 bytesPerPixel = (f.m_BitsPerPixel + 7) / 8;
    const u32 rowBytes = f.m_Width * bytesPerPixel;
    // A pitch shorter than the packed row is refused, since each row is written as rowBytes read
    // from that row's start.
    if (rowBytes > f.m_Pitch)
        return false;
    u8 header[HeaderSize] = {};
    // The header is always type 2 with no ID, no map and descriptor 0, which means bottom row
    // first and matches the buffer order. 8-bit images are written under the same type.
    header[2] = TgaTrueColor;
    WriteU16(header + 12, f.m_Width);
    WriteU16(header + 14, f.m_Height);
    header[16] = static_cast<u8>(f.m_BitsPerPixel);
    stream.Write(header, HeaderSize);
    for (u32 y = 0; y < f.m_Height; ++y)
        stream.Write(f.m_Pixels + static_cast<u64>(y) * f.m_Pitch, rowBytes);
    return true;
}

// ---------------------------------------------------------------------------
u8 CGxTgaImage::ChannelOfValue(u32 value, u32 k) const
{
    const SChannel& c = m_Channels[k];
    // A right shift of 32 marks a channel without a mask; shifting a u32 by 32 is undefined in
    // C++.
    if (c.m_RightShift >= 32)
        return 0;
    // No mask is applied: the u8 cast drops the channels above. Green 0x07E0 on value 0xFFFF gives
    // (0x7FF << 2) & 0xFF = 0xFC.
    return static_cast<u8>((value >> c.m_RightShift) << c.m_LeftShift);
}

u8 CGxTgaImage::ChannelOfBytes(const u8* pixel, u32 bytesPerPixel, u32 k) const
{
    const u32 index = m_Channels[k].m_ByteIndex;
    // Index 255 is never below bytesPerPixel, so a channel that is not a whole byte gives 0.
    return index < bytesPerPixel ? pixel[index] : 0;
}

void CGxTgaImage::ConvertRow(const u8* src, u8* out, u32 channels) const
{
    // 16-bit pixels are decoded through the masks; every other depth reads whole bytes by byte
    // index.
    const u32 bytesPerPixel = m_Format.m_BitsPerPixel / 8;
    for (u32 x = 0; x < m_Format.m_Width; ++x, src += bytesPerPixel, out += channels)
    {
        const u32 value = bytesPerPixel == 2 ? ReadU16(src) : 0;
        for (u32 k = 0; k < channels; ++k)
            out[k] = bytesPerPixel == 2 ? ChannelOfValue(value, k) : ChannelOfBytes(src, bytesPerPixel, k);
    }
}

bool CGxTgaImage::HasByteLayout(u32 channels) const
{
    // The layout holds when output channel k is byte k of each pixel for every k below channels,
    // so a row can be copied unchanged. ReadTga's 32-bit masks give byte indexes 0, 1, 2, 3 for
    // blue, green, red and alpha.
    for (u32 k = 0; k < channels; ++k)
        if (m_Channels[k].m_ByteIndex != k)
            return false;
    return true;
}

bool CGxTgaImage::ToBGRA(u8* dst, bool& alphaIsBinary) const
{
    const SGxTgaFormat& f = m_Format;
    if (!f.m_Pixels || (f.m_BitsPerPixel != 32 && f.m_BitsPerPixel != 16))
        return false;
    // Set before the empty check, so an empty image still reports binary alpha.
    alphaIsBinary = true;
    if (f.m_Width == 0 || f.m_Height == 0)
        return true;
    const u32 outRow = 4 * f.m_Width;
    for (u32 y = 0; y < f.m_Height; ++y)
    {
        const u8* src = f.m_Pixels + static_cast<u64>(y) * f.m_Pitch;
        u8* out = dst + static_cast<u64>(y) * outRow;
        // A 16-bit image has no alpha mask, so its alpha bytes come out 0 and stay binary.
        if (f.m_BitsPerPixel == 32 && HasByteLayout(4))
            std::memcpy(out, src, outRow);
        else
            ConvertRow(src, out, 4);
    }
    const u64 total = static_cast<u64>(f.m_Width) * f.m_Height;
    // The scan stops at the first alpha other than 0 or 255.
    for (u64 i = 0; i < total; ++i)
    {
        const u8 a = dst[4 * i + 3];
        if (a != 0 && a != 255)
        {
            alphaIsBinary = false;
            break;
        }
    }
    return true;
}

bool CGxTgaImage::ToBGR(u8* dst) const
{
    const SGxTgaFormat& f = m_Format;
    const u32 bpp = f.m_BitsPerPixel;
    if (!f.m_Pixels || (bpp != 24 && bpp != 16 && bpp != 8))
        return false;
    // An 8-bit image needs a palette; a grey one has none and is refused.
    if (bpp == 8 && (f.m_PaletteCount == 0 || !f.m_Palette))
        return false;
    if (f.m_Width == 0 || f.m_Height == 0)
        return true;
    const u32 outRow = 3 * f.m_Width;
    for (u32 y = 0; y < f.m_Height; ++y)
    {
        const u8* src = f.m_Pixels + static_cast<u64>(y) * f.m_Pitch;
        u8* out = dst + static_cast<u64>(y) * outRow;
        if (bpp == 24 && HasByteLayout(3))
            std::memcpy(out, src, outRow);
        else if (bpp == 16 || bpp == 24)
            ConvertRow(src, out, 3);
        else
            for (u32 x = 0; x < f.m_Width; ++x, out += 3)
            {
                // Indexes at or past the palette count map to black. Entries hold red in the low
                // byte, so blue (bits 16..23) is written first.
                const u32 entry = src[x] < f.m_PaletteCount ? f.m_Palette[src[x]] : 0;
                out[0] = static_cast<u8>(entry >> 16);
                out[1] = static_cast<u8>(entry >> 8);
                out[2] = static_cast<u8>(entry);
            }
    }
    return true;
}

void CGxTgaImage::CopyBytes(u8* dst) const
{
    const SGxTgaFormat& f = m_Format;
    if (!f.m_Pixels || f.m_Width == 0)
        return;
    // Width is the byte count of an 8-bit row. Taking the minimum with the pitch keeps each copy
    // inside its source row, while output rows are packed at width bytes.
    const u32 row = std::min(f.m_Width, f.m_Pitch);
    for (u32 y = 0; y < f.m_Height; ++y)
        std::memcpy(dst + static_cast<u64>(y) * f.m_Width, f.m_Pixels + static_cast<u64>(y) * f.m_Pitch, row);
}
