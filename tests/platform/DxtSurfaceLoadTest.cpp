// The DXT block decoder and the surface loader: hand-made blocks decoded to
// the texels the block rules give, converted into 32- and 16-bit formats,
// and small or odd-sized levels filled exactly on padded pitches.
#include "platform/render/DxtBlock.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/SurfaceLoader.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
using Texel = std::array<uint8_t, 4>; // B, G, R, A

// The 64 output bytes are prefilled with 0xCD, so any byte the decoder leaves unwritten shows up.
// Texel i is read from bytes 4*i to 4*i+3, in B, G, R, A order.
std::array<Texel, 16> Decode(uint32_t format, const std::vector<uint8_t>& block)
{
    uint8_t bytes[64];
    std::fill(std::begin(bytes), std::end(bytes), 0xCD);
    EXPECT_TRUE(DecodeDxtBlock(format, block.data(), bytes));
    std::array<Texel, 16> texels;
    for (int i = 0; i < 16; ++i)
        texels[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
    return texels;
}

// A colour part: c0, c1 (little-endian 5:6:5) and four row bytes.
std::vector<uint8_t> ColourPart(uint16_t c0, uint16_t c1, std::array<uint8_t, 4> rows)
{
    // Each 16-bit colour goes low byte first, followed by the four row index bytes.
    return {static_cast<uint8_t>(c0),
            static_cast<uint8_t>(c0 >> 8),
            static_cast<uint8_t>(c1),
            static_cast<uint8_t>(c1 >> 8),
            rows[0],
            rows[1],
            rows[2],
            rows[3]};
}

// a is taken by value, so the returned vector is a's copy with b appended.
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Rows 0xE4: texels 0..3 of each row take colours 0, 1, 2, 3.
constexpr std::array<uint8_t, 4> s_EachColourPerRow = {0xE4, 0xE4, 0xE4, 0xE4};

// Each surface gets its own freshly made shared device state.
std::shared_ptr<SRenderDeviceShared> Shared()
{
    return std::make_shared<SRenderDeviceShared>();
}

// Reads a little-endian 16-bit value.
uint32_t ReadU16(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}
} // namespace

TEST(DxtBlock, Dxt1FourAndThreeColourBlocks)
{
    // Red (0xF800) above blue (0x001F): four colours, 2 and 3 at thirds, rounded.
    const auto four = Decode(RenderFormat_DXT1, ColourPart(0xF800, 0x001F, s_EachColourPerRow));
    // Red 0xF800 expands to R 248 and blue 0x001F to B 248. Colour 2 is (2*248 + 0)/3 = 165.3,
    // giving R 165, and its blue is 248/3 = 82.7, rounded to 83. Colour 3 mirrors these.
    const Texel expectedFour[4] = {{0, 0, 248, 255}, {248, 0, 0, 255}, {83, 0, 165, 255}, {165, 0, 83, 255}};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(four[i], expectedFour[i % 4]) << i;

    // c0 <= c1 (as u16): three colours, the half-way colour and transparent black.
    for (const uint16_t c1 : {uint16_t(0xF800), uint16_t(0x001F)})
    {
        // c0 is 0x001F; c1 is either larger (0xF800) or equal, and both cases take the
        // three-colour path.
        const auto three = Decode(RenderFormat_DXT1, ColourPart(0x001F, c1, s_EachColourPerRow));
        const Texel c1Texel = c1 == 0xF800 ? Texel{0, 0, 248, 255} : Texel{248, 0, 0, 255};
        // The half-way colour of blue and red is 248/2 = 124 in each channel. With equal colours
        // it is blue itself.
        const Texel half = c1 == 0xF800 ? Texel{124, 0, 124, 255} : Texel{248, 0, 0, 255};
        const Texel expectedThree[4] = {{248, 0, 0, 255}, c1Texel, half, {0, 0, 0, 0}};
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(three[i], expectedThree[i % 4]) << i;
    }

    // Green expands by 4, red and blue by 8, without replication.
    const auto channels = Decode(RenderFormat_DXT1, ColourPart(0x07E0, 0x0821, {0x00, 0x55, 0x00, 0x55}));
    // Row byte 0x00 gives row 0 index 0, which is c0: green 63 expands to 63*4 = 252.
    EXPECT_EQ(channels[0], (Texel{0, 252, 0, 255}));
    // Row byte 0x55 gives row 1 index 1, which is c1 0x0821: channels of 1, 1 and 1 expand to R 8,
    // G 4 and B 8.
    EXPECT_EQ(channels[4], (Texel{8, 4, 8, 255}));

    uint8_t untouched[64] = {};
    // A format that is not DXT is refused, and the output is left unwritten.
    EXPECT_FALSE(DecodeDxtBlock(RenderFormat_A8R8G8B8, ColourPart(0, 0, {}).data(), untouched));
    EXPECT_EQ(untouched[0], 0);
}

TEST(DxtBlock, Dxt3AndDxt5AlphaOverFourColours)
{
    // Explicit alpha: nibble i of row y, times 17. The colour part has four
    // colours even with c0 < c1.
    const std::vector<uint8_t> explicitAlpha = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    // c0 is blue and c1 is red, with c0 < c1, yet the colour part of these formats still decodes
    // to four colours.
    const std::vector<uint8_t> colour = ColourPart(0x001F, 0xF800, s_EachColourPerRow);
    // The alpha of 0 in each colour is a placeholder; each test overwrites it per texel.
    const Texel colours[4] = {{248, 0, 0, 0}, {0, 0, 248, 0}, {165, 0, 83, 0}, {83, 0, 165, 0}};
    for (const uint32_t format : {RenderFormat_DXT2, RenderFormat_DXT3})
    {
        const auto texels = Decode(format, Join(explicitAlpha, colour));
        for (int i = 0; i < 16; ++i)
        {
            Texel expected = colours[i % 4];
            // The nibbles are read low nibble first: byte 0x10 gives texel 0 the value 0 and texel
            // 1 the value 1. Nibble 15 times 17 is 255.
            expected[3] = static_cast<uint8_t>(17 * i);
            EXPECT_EQ(texels[i], expected) << i;
        }
    }

    // Interpolated alpha: texel i takes index i mod 8 (0xFAC688 in each 24-bit group).
    struct SCase
    {
        uint8_t m_A0, m_A1;
        uint8_t m_Table[8];
    };
    // With A0 > A1 there are six interpolated alphas: (6*255)/7 = 218.6 gives 219, then 182, 146,
    // 109, 73 and 36. With A0 <= A1, including equal values, there are four steps in fifths (255/5
    // = 51), then 0 and 255.
    const SCase tables[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {90, 90, {90, 90, 90, 90, 90, 90, 0, 255}},
    };
    for (const SCase& c : tables)
        for (const uint32_t format : {RenderFormat_DXT4, RenderFormat_DXT5})
        {
            // Read 3 bits at a time from bit 0, 0xFAC688 gives 0, 1, 2, 3, 4, 5, 6, 7.
            const std::vector<uint8_t> alpha = {c.m_A0, c.m_A1, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
            const auto texels = Decode(format, Join(alpha, colour));
            for (int i = 0; i < 16; ++i)
            {
                Texel expected = colours[i % 4];
                expected[3] = c.m_Table[i % 8];
                EXPECT_EQ(texels[i], expected) << int(c.m_A0) << " " << i;
            }
        }
}

TEST(SurfaceLoader, ConvertsDecodedTexelsIntoEachFormat)
{
    // Texels of a three-colour DXT1 block: c0 (blue), c1 (red), half-way, transparent black.
    const std::vector<uint8_t> block = ColourPart(0x001F, 0xF800, s_EachColourPerRow);
    struct SCase
    {
        uint32_t m_Format;
        uint32_t m_Expected[4]; // little-endian texel values of colours 0..3
    };
    const SCase cases[] = {
        {RenderFormat_A8R8G8B8, {0xFF0000F8, 0xFFF80000, 0xFF7C007C, 0x00000000}},
        {RenderFormat_X8R8G8B8, {0xFF0000F8, 0xFFF80000, 0xFF7C007C, 0xFF000000}},
        {RenderFormat_R8G8B8, {0x0000F8, 0xF80000, 0x7C007C, 0x000000}},
        {RenderFormat_R5G6B5, {0x001F, 0xF800, 0x780F, 0x0000}},
        {RenderFormat_X1R5G5B5, {0x801F, 0xFC00, 0xBC0F, 0x8000}},
        {RenderFormat_A1R5G5B5, {0x801F, 0xFC00, 0xBC0F, 0x0000}},
        {RenderFormat_A4R4G4B4, {0xF00F, 0xFF00, 0xF707, 0x0000}},
        {RenderFormat_X4R4G4B4, {0xF00F, 0xFF00, 0xF707, 0xF000}},
    };
    const SRenderRect rect = {0, 0, 4, 4};
    for (const SCase& c : cases)
    {
        CRenderSurface surface(Shared(), c.m_Format, 4, 4, 0, RenderPool_SystemMem, 0, 0, 0);
        // A source pitch of 8 is one DXT1 block row for a 4-wide level.
        ASSERT_EQ(LoadSurfaceFromMemory(&surface, nullptr, nullptr, block.data(), RenderFormat_DXT1, 8,
                                        nullptr, &rect, RenderLoadFilter_None, 0),
                  RenderOk);
        // Byte size per texel: 3 for R8G8B8. Formats numbered no higher than X8R8G8B8 are taken as
        // 4 bytes, and the rest as 2.
        const uint32_t bpp = c.m_Format == RenderFormat_R8G8B8     ? 3
                             : c.m_Format <= RenderFormat_X8R8G8B8 ? 4
                                                                   : 2;
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
            {
                const uint8_t* p = surface.GetRow(y) + x * bpp;
                uint32_t value = 0;
                for (uint32_t k = 0; k < bpp; ++k)
                    value |= static_cast<uint32_t>(p[k]) << (8 * k);
                // Every row byte is 0xE4, so column x always holds colour x.
                EXPECT_EQ(value, c.m_Expected[x]) << c.m_Format << " " << x << "," << y;
            }
        // The load leaves the surface unlocked.
        EXPECT_FALSE(surface.IsLocked());
    }
}

TEST(SurfaceLoader, SmallAndOddLevelsAreFilledExactlyOnPaddedPitches)
{
    // 2x2 from one DXT1 block, A8R8G8B8 with 3 bytes of padding per row.
    {
        CRenderSurface surface(Shared(), RenderFormat_A8R8G8B8, 2, 2, 0, RenderPool_SystemMem, 0, 3, 0);
        // 2 texels of 4 bytes plus 3 padding bytes give a pitch of 11.
        ASSERT_EQ(surface.GetPitch(), 11u);
        std::fill(surface.GetBits(), surface.GetBits() + 22, 0xCD);
        // Row byte 0x04 gives indices 0 and 1 for the first two texels. Row byte 0x0B gives
        // indices 3 and 2. Only the top-left 2x2 texels of the block are used.
        const std::vector<uint8_t> block = ColourPart(0xF800, 0x001F, {0x04, 0x0B, 0xFF, 0xFF});
        const SRenderRect rect = {0, 0, 2, 2};
        ASSERT_EQ(LoadSurfaceFromMemory(&surface, nullptr, nullptr, block.data(), RenderFormat_DXT1, 8,
                                        nullptr, &rect, RenderLoadFilter_None, 0),
                  RenderOk);
        // Both rows end with three untouched 0xCD padding bytes.
        const uint8_t expected[22] = {0,   0, 248, 255, 248, 0, 0,   255, 0xCD, 0xCD, 0xCD,
                                      165, 0, 83,  255, 83,  0, 165, 255, 0xCD, 0xCD, 0xCD};
        EXPECT_TRUE(std::equal(expected, expected + 22, surface.GetBits()));
    }

    // 6x6 from 2x2 DXT5 blocks, each one solid colour and alpha, on a source
    // pitch of 37 bytes and an R5G6B5 surface with 1 byte of padding per row.
    {
        // Two block rows sit in one buffer: blocks 0 and 1 at offsets 0 and 16, and blocks 2 and 3
        // at 37 and 53. The buffer ends at 69, which is pitch + 32.
        const uint32_t pitch = 37;
        std::vector<uint8_t> source(pitch + 32, 0xEE);
        const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
        const uint8_t alphas[4] = {10, 20, 30, 40};
        for (uint32_t b = 0; b < 4; ++b)
        {
            const std::vector<uint8_t> block =
                Join({alphas[b], 0, 0, 0, 0, 0, 0, 0}, ColourPart(colours[b], 0, {0, 0, 0, 0}));
            std::copy(block.begin(), block.end(), source.begin() + (b / 2) * pitch + (b % 2) * 16);
        }
        source.resize(pitch + 32); // the last block row ends the buffer: no read past it
        for (const uint32_t format : {RenderFormat_R5G6B5, RenderFormat_A8R8G8B8})
        {
            const uint32_t bpp = format == RenderFormat_R5G6B5 ? 2 : 4;
            CRenderSurface surface(Shared(), format, 6, 6, 0, RenderPool_SystemMem, 0, 1, 0);
            std::fill(surface.GetBits(), surface.GetBits() + 6 * surface.GetPitch(), 0xCD);
            const SRenderRect rect = {0, 0, 6, 6};
            ASSERT_EQ(LoadSurfaceFromMemory(&surface, nullptr, nullptr, source.data(), RenderFormat_DXT5,
                                            pitch, nullptr, &rect, RenderLoadFilter_None, 0),
                      RenderOk);
            const uint32_t expected16[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
            // Each value is the block's alpha over its expanded colour. Alpha 10 is 0x0A and red
            // is 0xF8. White 0xFFFF expands only to F8 FC F8, because no low bits are replicated.
            const uint32_t expected32[4] = {0x0AF80000, 0x1400FC00, 0x1E0000F8, 0x28F8FCF8};
            for (uint32_t y = 0; y < 6; ++y)
            {
                const uint8_t* row = surface.GetRow(y);
                for (uint32_t x = 0; x < 6; ++x)
                {
                    // Blocks are 4 texels wide, so columns and rows 4 and 5 come from the first
                    // two columns or rows of the second block.
                    const uint32_t b = (y / 4) * 2 + x / 4;
                    const uint8_t* p = row + x * bpp;
                    const uint32_t value =
                        bpp == 2 ? ReadU16(p)
                                 : p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
                    EXPECT_EQ(value, bpp == 2 ? expected16[b] : expected32[b]) << x << "," << y;
                }
                // The byte after the last texel of each row is padding, and it keeps its 0xCD.
                EXPECT_EQ(row[6 * bpp], 0xCD) << y; // the padding stays
            }
        }
    }
}

TEST(SurfaceLoader, RefusesWhatItCannotLoad)
{
    // An 8x4 DXT1 level is two blocks per row, which is 16 bytes per block row.
    const std::vector<uint8_t> blocks(64, 0);
    const SRenderRect rect = {0, 0, 8, 4};
    CRenderSurface surface(Shared(), RenderFormat_A8R8G8B8, 8, 4, 0, RenderPool_SystemMem, 0, 0, 0);
    const auto load = [&](CRenderSurface* s, uint32_t format, uint32_t pitch, const SRenderRect* r,
                          uint32_t filter = RenderLoadFilter_None, uint32_t key = 0) {
        return LoadSurfaceFromMemory(s, nullptr, nullptr, blocks.data(), format, pitch, nullptr, r, filter,
                                     key);
    };
    EXPECT_EQ(load(&surface, RenderFormat_DXT1, 16, &rect), RenderOk);
    EXPECT_EQ(load(&surface, RenderFormat_DXT1, 15, &rect), RenderErr_InvalidCall); // pitch below a block row
    // DXT3 blocks are 16 bytes, so two of them need 32.
    EXPECT_EQ(load(&surface, RenderFormat_DXT3, 31, &rect), RenderErr_InvalidCall);
    EXPECT_EQ(load(&surface, RenderFormat_A8R8G8B8, 32, &rect), RenderErr_InvalidCall);
    const SRenderRect smaller = {0, 0, 4, 4};
    const SRenderRect shifted = {1, 0, 9, 4};
    // The rect must cover the whole 8x4 surface, starting at 0.
    EXPECT_EQ(load(&surface, RenderFormat_DXT1, 16, &smaller), RenderErr_InvalidCall);
    EXPECT_EQ(load(&surface, RenderFormat_DXT1, 16, &shifted), RenderErr_InvalidCall);
    EXPECT_EQ(load(&surface, RenderFormat_DXT1, 16, nullptr), RenderErr_InvalidCall);
    // Filter value 2 is refused, as is a colour key of 0xFF000000.
    EXPECT_EQ(load(&surface, RenderFormat_DXT1, 16, &rect, 2), RenderErr_InvalidCall);
    EXPECT_EQ(load(&surface, RenderFormat_DXT1, 16, &rect, RenderLoadFilter_None, 0xFF000000),
              RenderErr_InvalidCall);
    CRenderSurface grey(Shared(), RenderFormat_L8, 8, 4, 0, RenderPool_SystemMem, 0, 0, 0);
    // An L8 destination is refused.
    EXPECT_EQ(load(&grey, RenderFormat_DXT1, 16, &rect), RenderErr_InvalidCall);
    SRenderLockedRect locked{};
    ASSERT_EQ(surface.LockRect(locked, nullptr, 0), RenderOk);
    // A surface that is locked is refused.
    EXPECT_EQ(load(&surface, RenderFormat_DXT1, 16, &rect), RenderErr_InvalidCall);
}
