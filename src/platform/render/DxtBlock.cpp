/*
 * Decodes one DXT block into 16 texels of 4 bytes each, texel (x, y) at offset (y*4+x)*4. For DXT2
 * to DXT5 the alpha part is decoded first into every texel's alpha byte; the colour part then
 * fills B, G and R and leaves alpha alone. For DXT1 the colour part also writes alpha.
 */
#include "platform/render/DxtBlock.h"

#include "platform/render/RenderTypes.h"

namespace
{
uint32_t ReadU16(const uint8_t* p)
{
    return p[0] | (static_cast<uint32_t>(p[1]) << 8);
}

// 5:6:5 (red in the top bits) as B, G, R, A; the channels are not replicated.
void Expand565(uint32_t c, uint8_t* out)
{
    // Each channel is shifted up to 8 bits with zero low bits: red 31 becomes 248 and green 63
    // becomes 252.
    out[0] = static_cast<uint8_t>((c & 0x1F) * 8);
    out[1] = static_cast<uint8_t>(((c >> 5) & 0x3F) * 4);
    out[2] = static_cast<uint8_t>((c >> 11) * 8);
    out[3] = 255;
}

// The colour part: 8 bytes; alpha is written only when writeAlpha is set.
void DecodeColour(const uint8_t* part, bool isDxt1, bool writeAlpha, uint8_t* texels)
{
    const uint32_t c0 = ReadU16(part);
    const uint32_t c1 = ReadU16(part + 2);
    uint8_t colours[4][4];
    Expand565(c0, colours[0]);
    Expand565(c1, colours[1]);
    // Only DXT1 has the three-colour mode, chosen when c0 <= c1; DXT2 to DXT5 always use four
    // colours. With a=248 and b=0 the two middle colours are (497)/3=165 and (249)/3=83.
    const bool fourColours = !isDxt1 || c0 > c1;
    for (uint32_t k = 0; k < 3; ++k)
    {
        const uint32_t a = colours[0][k];
        const uint32_t b = colours[1][k];
        if (fourColours)
        {
            colours[2][k] = static_cast<uint8_t>((2 * a + b + 1) / 3);
            colours[3][k] = static_cast<uint8_t>((a + 2 * b + 1) / 3);
        }
        else
        {
            colours[2][k] = static_cast<uint8_t>((a + b) / 2);
            // In three-colour mode index 3 is black with alpha 0, the transparent texel of DXT1.
            colours[3][k] = 0;
        }
    }
    colours[2][3] = 255;
    colours[3][3] = fourColours ? 255 : 0;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            // Byte 4+y holds row y, with two bits per texel starting from the low bits for x = 0.
            const uint8_t* colour = colours[(part[4 + y] >> (2 * x)) & 3];
            uint8_t* texel = texels + (y * 4 + x) * 4;
            texel[0] = colour[0];
            texel[1] = colour[1];
            texel[2] = colour[2];
            if (writeAlpha)
                texel[3] = colour[3];
        }
}

// Explicit alpha (DXT2, DXT3): four u16 rows of 4-bit values.
void DecodeExplicitAlpha(const uint8_t* part, uint8_t* texels)
{
    for (uint32_t y = 0; y < 4; ++y)
    {
        const uint32_t row = ReadU16(part + 2 * y);
        for (uint32_t x = 0; x < 4; ++x)
            texels[(y * 4 + x) * 4 + 3] = static_cast<uint8_t>(((row >> (4 * x)) & 0xF) * 17);
    }
}

// Interpolated alpha (DXT4, DXT5): two end values and 3-bit indexes.
void DecodeInterpolatedAlpha(const uint8_t* part, uint8_t* texels)
{
    const uint32_t a0 = part[0];
    const uint32_t a1 = part[1];
    uint8_t table[8] = {static_cast<uint8_t>(a0), static_cast<uint8_t>(a1)};
    // When a0 > a1 there are six interpolated steps: with 255 and 0, table[2] is (6*255+3)/7 =
    // 219. Otherwise there are four steps, plus a fixed 0 and a fixed 255.
    if (a0 > a1)
        for (uint32_t k = 2; k < 8; ++k)
            table[k] = static_cast<uint8_t>(((8 - k) * a0 + (k - 1) * a1 + 3) / 7);
    else
    {
        for (uint32_t k = 2; k < 6; ++k)
            table[k] = static_cast<uint8_t>(((6 - k) * a0 + (k - 1) * a1 + 2) / 5);
        table[6] = 0;
        table[7] = 255;
    }
    // The 48 index bits are read as two 24-bit little-endian groups, each covering eight texels,
    // that is, two rows.
    for (uint32_t group = 0; group < 2; ++group)
    {
        const uint8_t* bytes = part + 2 + 3 * group;
        const uint32_t bits =
            bytes[0] | (static_cast<uint32_t>(bytes[1]) << 8) | (static_cast<uint32_t>(bytes[2]) << 16);
        for (uint32_t i = 0; i < 8; ++i)
            texels[(group * 8 + i) * 4 + 3] = table[(bits >> (3 * i)) & 7];
    }
}
} // namespace

bool DecodeDxtBlock(uint32_t format, const uint8_t* block, uint8_t texels[64])
{
    switch (format)
    {
    case RenderFormat_DXT1:
        DecodeColour(block, true, true, texels);
        return true;
    case RenderFormat_DXT2:
    case RenderFormat_DXT3:
        DecodeExplicitAlpha(block, texels);
        // The colour part runs second with writeAlpha false, so the alpha just decoded is kept.
        DecodeColour(block + 8, false, false, texels);
        return true;
    case RenderFormat_DXT4:
    case RenderFormat_DXT5:
        DecodeInterpolatedAlpha(block, texels);
        DecodeColour(block + 8, false, false, texels);
        return true;
    default:
        return false;
    }
}
