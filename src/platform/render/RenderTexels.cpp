/*
 * Converts single texel rows between the layer's packed formats and 8-bit B, G, R, A quadruples.
 * Expansion reads 16-bit texels as little-endian words and widens each narrow channel by repeating
 * its bits, so a full channel becomes 255. Packing keeps only the top bits by shifting, so a
 * channel that is expanded and then packed comes back unchanged. Both functions walk the row texel
 * by texel and return false for a format they do not handle.
 */
#include "platform/render/RenderTexels.h"

namespace
{
// Repeats the value's bits down from the top of the byte. For bits 5 and value 16: shift 3 gives
// 128, shift -2 gives 4, so the result is 132; value 31 gives 248 | 7 = 255. The mask lets callers
// pass a shifted word without clearing the higher channels.
uint8_t Widen(uint32_t value, uint32_t bits)
{
    value &= (1u << bits) - 1;
    uint32_t out = 0;
    for (int shift = 8 - static_cast<int>(bits); shift > -static_cast<int>(bits);
         shift -= static_cast<int>(bits))
        out |= shift >= 0 ? value << shift : value >> -shift;
    return static_cast<uint8_t>(out);
}

void Put(uint8_t* out, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    out[0] = b;
    out[1] = g;
    out[2] = r;
    out[3] = a;
}

// Byte 0 holds the low eight bits, whatever the host's byte order.
uint32_t Read16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

void Write16(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
} // namespace

bool RenderExpandTexelRow(uint32_t format, const uint8_t* row, uint32_t width,
                          const SRenderPaletteEntry* palette, uint8_t* bgra)
{
    if ((format == RenderFormat_P8 || format == RenderFormat_A8P8) && palette == nullptr)
        return false;
    // The format is the same for every texel, so an unsupported one fails at x = 0 before any
    // output is written. Width 0 returns true for any format.
    for (uint32_t x = 0; x < width; ++x)
    {
        uint8_t* out = bgra + static_cast<size_t>(x) * 4;
        switch (format)
        {
        case RenderFormat_A8R8G8B8:
            Put(out, row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]);
            break;
        case RenderFormat_X8R8G8B8:
            Put(out, row[x * 4], row[x * 4 + 1], row[x * 4 + 2], 255);
            break;
        case RenderFormat_R8G8B8:
            Put(out, row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255);
            break;
        case RenderFormat_R5G6B5:
        {
            const uint32_t v = Read16(row + x * 2);
            Put(out, Widen(v, 5), Widen(v >> 5, 6), Widen(v >> 11, 5), 255);
            break;
        }
        case RenderFormat_X1R5G5B5:
        case RenderFormat_A1R5G5B5:
        {
            const uint32_t v = Read16(row + x * 2);
            // X1 ignores the top bit; A1 turns it into alpha 0 or 255.
            const uint8_t a = format == RenderFormat_X1R5G5B5 || (v & 0x8000) ? 255 : 0;
            Put(out, Widen(v, 5), Widen(v >> 5, 5), Widen(v >> 10, 5), a);
            break;
        }
        case RenderFormat_A4R4G4B4:
        case RenderFormat_X4R4G4B4:
        {
            const uint32_t v = Read16(row + x * 2);
            const uint8_t a = format == RenderFormat_X4R4G4B4 ? 255 : Widen(v >> 12, 4);
            Put(out, Widen(v, 4), Widen(v >> 4, 4), Widen(v >> 8, 4), a);
            break;
        }
        case RenderFormat_A8:
            Put(out, 0, 0, 0, row[x]);
            break;
        case RenderFormat_L8:
            Put(out, row[x], row[x], row[x], 255);
            break;
        case RenderFormat_A8L8:
            Put(out, row[x * 2], row[x * 2], row[x * 2], row[x * 2 + 1]);
            break;
        case RenderFormat_A4L4:
        {
            // The low nibble is luminance and the high nibble is alpha.
            const uint8_t l = Widen(row[x], 4);
            Put(out, l, l, l, Widen(static_cast<uint32_t>(row[x]) >> 4, 4));
            break;
        }
        case RenderFormat_P8:
        {
            // row[x] indexes the palette directly, so the palette must hold an entry for every
            // index the row uses.
            const SRenderPaletteEntry& e = palette[row[x]];
            Put(out, e.m_Blue, e.m_Green, e.m_Red, e.m_Flags);
            break;
        }
        case RenderFormat_A8P8:
        {
            const SRenderPaletteEntry& e = palette[row[x * 2]];
            Put(out, e.m_Blue, e.m_Green, e.m_Red, row[x * 2 + 1]);
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

bool RenderPackTexelRow(uint32_t format, const uint8_t* bgra, uint32_t width, uint8_t* row)
{
    for (uint32_t x = 0; x < width; ++x)
    {
        const uint8_t* in = bgra + static_cast<size_t>(x) * 4;
        const uint32_t b = in[0];
        const uint32_t g = in[1];
        const uint32_t r = in[2];
        const uint32_t a = in[3];
        switch (format)
        {
        case RenderFormat_A8R8G8B8:
        case RenderFormat_X8R8G8B8:
            row[x * 4] = in[0];
            row[x * 4 + 1] = in[1];
            row[x * 4 + 2] = in[2];
            row[x * 4 + 3] = format == RenderFormat_X8R8G8B8 ? 255 : in[3];
            break;
        // Alpha is dropped: three bytes per texel.
        case RenderFormat_R8G8B8:
            row[x * 3] = in[0];
            row[x * 3 + 1] = in[1];
            row[x * 3 + 2] = in[2];
            break;
        case RenderFormat_R5G6B5:
            // Example: r 255, g 128, b 0 gives 31 << 11 | 32 << 5 = 0xFC00. Low bits are dropped,
            // not rounded.
            Write16(row + x * 2, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            break;
        case RenderFormat_X1R5G5B5:
        case RenderFormat_A1R5G5B5:
            // Only the top bit of alpha survives: an a of 128 or more sets bit 15.
            Write16(row + x * 2, (format == RenderFormat_X1R5G5B5 ? 1u : a >> 7) << 15 | (r >> 3) << 10 |
                                     (g >> 3) << 5 | b >> 3);
            break;
        case RenderFormat_A4R4G4B4:
        case RenderFormat_X4R4G4B4:
            Write16(row + x * 2, (format == RenderFormat_X4R4G4B4 ? 15u : a >> 4) << 12 | (r >> 4) << 8 |
                                     (g >> 4) << 4 | b >> 4);
            break;
        // Paletted, luminance and alpha-only formats have no packing, so a row read back into them
        // fails here.
        default:
            return false;
        }
    }
    return true;
}
