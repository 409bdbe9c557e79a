// TGA images: header checks, row order, the pixel conversions, writing, and
// the files a reader must refuse or read safely.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "geometry/GxTgaImage.h"

namespace
{
using TgaBytes = std::vector<u8>;

// These are the 18-byte TGA header's fields, defaulting to an uncompressed true-colour (type 2) 1
// x 1 picture of 24 bits with descriptor 0. Cases set only the fields they test, through
// designated initialisers.
struct STgaHeader
{
    u8 m_IdLength = 0;
    u8 m_MapType = 0;
    u8 m_Type = 2;
    u16 m_MapFirst = 0;
    u16 m_MapLength = 0;
    u8 m_MapBits = 0;
    u16 m_Width = 1;
    u16 m_Height = 1;
    u8 m_Depth = 24;
    u8 m_Descriptor = 0;
};

// The header is laid out byte by byte, 16-bit fields low byte first (a width of 0x0102 becomes
// 0x02, 0x01), with the x and y origin as four zero bytes. The body is appended unchanged, so a
// short body gives a truncated file.
TgaBytes MakeTga(const STgaHeader& h, const TgaBytes& body = {})
{
    TgaBytes b = {h.m_IdLength,
                  h.m_MapType,
                  h.m_Type,
                  static_cast<u8>(h.m_MapFirst),
                  static_cast<u8>(h.m_MapFirst >> 8),
                  static_cast<u8>(h.m_MapLength),
                  static_cast<u8>(h.m_MapLength >> 8),
                  h.m_MapBits,
                  0,
                  0,
                  0,
                  0,
                  static_cast<u8>(h.m_Width),
                  static_cast<u8>(h.m_Width >> 8),
                  static_cast<u8>(h.m_Height),
                  static_cast<u8>(h.m_Height >> 8),
                  h.m_Depth,
                  h.m_Descriptor};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Reads bytes into the image; the stream's exception propagates.
bool Read(CGxTgaImage& image, const TgaBytes& bytes)
{
    CClassicBufferMemory stream;
    // An empty byte list is not written at all, leaving the stream empty; Rewind puts the read
    // position at the start for ReadTga.
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    stream.Rewind();
    return image.ReadTga(stream);
}

// Copies m_Pitch x m_Height bytes from m_Pixels, for example 6 x 2 = 12 for 2 x 2 pixels of 24
// bits.
TgaBytes Pixels(const CGxTgaImage& image)
{
    const SGxTgaFormat& f = image.GetFormatRef();
    return TgaBytes(f.m_Pixels, f.m_Pixels + static_cast<size_t>(f.m_Pitch) * f.m_Height);
}

// A failed WriteTga is reported through EXPECT_TRUE, and the stream's bytes are returned anyway.
TgaBytes Write(const CGxTgaImage& image)
{
    CClassicBufferMemory stream;
    EXPECT_TRUE(image.WriteTga(stream));
    return TgaBytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

// The round-trip files are the seeds of the TGA fuzz target: with
// SALVORIN_WRITE_FUZZ_SEEDS naming a folder, they are written there.
void KeepSeed(const char* name, const TgaBytes& bytes)
{
    const char* folder = std::getenv("SALVORIN_WRITE_FUZZ_SEEDS");
    // Nothing is written unless the variable is set; otherwise the file takes name inside that
    // folder and is opened in binary mode.
    if (!folder)
        return;
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 2 x 2 picture of 24 bits: bottom row (1, 2), top row (3, 4), each pixel
// three bytes of its number.
const TgaBytes s_BottomRows = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
// This is the same picture with its top row first, as a file with descriptor bit 0x20 stores it.
const TgaBytes s_TopRows = {3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2};
} // namespace

// Pitch 6 is 2 pixels x 3 bytes, and the masks put red in the third byte and blue in the first of
// each pixel, with no alpha.
TEST(GxTgaImageTest, RowsAreStoredBottomFirstWhateverTheFileOrder)
{
    CGxTgaImage bottomUp;
    ASSERT_TRUE(Read(bottomUp, MakeTga({.m_Width = 2, .m_Height = 2}, s_BottomRows)));
    const SGxTgaFormat& f = bottomUp.GetFormatRef();
    EXPECT_EQ(f.m_Pitch, 6u);
    EXPECT_EQ(f.m_BitsPerPixel, 24u);
    EXPECT_EQ(f.m_IsTrueColor, 1u);
    EXPECT_EQ(f.m_Count1, 1u);
    EXPECT_EQ(f.m_Count2, 1u);
    EXPECT_EQ(f.m_RedMask, 0xFF0000u);
    EXPECT_EQ(f.m_BlueMask, 0xFFu);
    EXPECT_EQ(f.m_AlphaMask, 0u);
    EXPECT_EQ(Pixels(bottomUp), s_BottomRows);

    CGxTgaImage topDown;
    ASSERT_TRUE(Read(topDown, MakeTga({.m_Width = 2, .m_Height = 2, .m_Descriptor = 0x20}, s_TopRows)));
    EXPECT_EQ(Pixels(topDown), s_BottomRows);
}

// Each header is followed by 64 zero bytes of body, so the refusal comes from the header, and the
// image is left with no pixel buffer. In the map case, first entry 200 plus 57 entries reaches
// 257.
TEST(GxTgaImageTest, RefusedHeadersAllocateNothing)
{
    struct SCase
    {
        const char* m_What;
        STgaHeader m_Header;
    };
    const SCase cases[] = {
        {"alpha bits 4", {.m_Descriptor = 0x04}},
        {"descriptor bit 4", {.m_Descriptor = 0x10}},
        {"interleaved", {.m_Descriptor = 0x40}},
        {"colour-map type 2", {.m_MapType = 2}},
        {"depth 0", {.m_Depth = 0}},
        {"depth 33", {.m_Depth = 33}},
        {"true colour of 8 bits", {.m_Depth = 8}},
        {"grey of 16 bits", {.m_Type = 3, .m_Depth = 16}},
        {"colour-mapped of 16 bits",
         {.m_MapType = 1, .m_Type = 1, .m_MapLength = 1, .m_MapBits = 24, .m_Depth = 16}},
        {"colour-mapped without map", {.m_Type = 1, .m_Depth = 8}},
        {"map past 256 entries",
         {.m_MapType = 1, .m_Type = 1, .m_MapFirst = 200, .m_MapLength = 57, .m_MapBits = 24, .m_Depth = 8}},
        {"map entries of 8 bits",
         {.m_MapType = 1, .m_Type = 1, .m_MapLength = 1, .m_MapBits = 8, .m_Depth = 8}},
        {"no image", {.m_Type = 0}},
        {"type 4", {.m_Type = 4}},
        {"type 12", {.m_Type = 12}},
    };
    for (const SCase& c : cases)
    {
        CGxTgaImage image;
        EXPECT_FALSE(Read(image, MakeTga(c.m_Header, TgaBytes(64, 0)))) << c.m_What;
        EXPECT_EQ(image.GetFormatRef().m_Pixels, nullptr) << c.m_What;
    }
}

// Two cases are short: 4 x 4 x 3 = 48 bytes are wanted and 10 given, and an ID of 200 bytes has
// 10. Raw and run-length files alike ask 65535 x 65535 x 4 ≈ 17 GB against 100 bytes, and the last
// file has 10 bytes, fewer than the 18 of a header.
TEST(GxTgaImageTest, ShortFilesFailWithTheStreamsException)
{
    // Missing pixel bytes, and sizes no file of this length can hold (which
    // must fail before the buffer is made, not by running out of memory).
    const TgaBytes cases[] = {
        MakeTga({.m_Width = 4, .m_Height = 4}, TgaBytes(10, 7)),
        MakeTga({.m_Width = 0xFFFF, .m_Height = 0xFFFF, .m_Depth = 32}, TgaBytes(100, 7)),
        MakeTga({.m_Type = 10, .m_Width = 0xFFFF, .m_Height = 0xFFFF, .m_Depth = 32}, TgaBytes(100, 7)),
        MakeTga({.m_IdLength = 200}, TgaBytes(10, 7)),
        TgaBytes(10, 0),
    };
    for (const TgaBytes& bytes : cases)
    {
        CGxTgaImage image;
        EXPECT_THROW(Read(image, bytes), CClassicBufferException);
        // After the throw the image still has no pixel buffer.
        EXPECT_EQ(image.GetFormatRef().m_Pixels, nullptr);
    }
}

// Type 2 does not use its declared colour map, so the 3 ID bytes and the 2 x 3 map bytes are
// passed over. The pixels start at byte 18 + 3 + 6 = 27.
TEST(GxTgaImageTest, ImageIdAndDeclaredColourMapAreSkipped)
{
    TgaBytes body = {'a', 'b', 'c'};             // image ID
    body.insert(body.end(), {9, 9, 9, 8, 8, 8}); // two map entries of 24 bits
    body.insert(body.end(), s_BottomRows.begin(), s_BottomRows.end());
    CGxTgaImage image;
    ASSERT_TRUE(Read(
        image,
        MakeTga(
            {.m_IdLength = 3, .m_MapType = 1, .m_MapLength = 2, .m_MapBits = 24, .m_Width = 2, .m_Height = 2},
            body)));
    EXPECT_EQ(Pixels(image), s_BottomRows);
}

TEST(GxTgaImageTest, ColourMappedImagesKeepTheirPalette)
{
    // Entries 1 and 2 of a 24-bit map (first entry 1): red and green; index
    // 0 has no entry.
    STgaHeader h{.m_MapType = 1,
                 .m_Type = 1,
                 .m_MapFirst = 1,
                 .m_MapLength = 2,
                 .m_MapBits = 24,
                 .m_Width = 2,
                 .m_Height = 2,
                 .m_Depth = 8};
    // Map entries are stored blue, green, red, so 00 00 FF is red and 00 FF 00 green; the four
    // 8-bit indices 0, 1, 2, 1 follow.
    const TgaBytes body = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 1, 2, 1};
    KeepSeed("mapped8.tga", MakeTga(h, body));
    CGxTgaImage image;
    ASSERT_TRUE(Read(image, MakeTga(h, body)));
    const SGxTgaFormat& f = image.GetFormatRef();
    // The palette has 256 entries though the file declares 2.
    EXPECT_EQ(f.m_PaletteCount, 256u);
    ASSERT_NE(f.m_Palette, nullptr);
    u8 bgr[12] = {};
    ASSERT_TRUE(image.ToBGR(bgr));
    // ToBGR gives each index's palette colour in stored order: black for index 0, which has no
    // entry, then red (0, 0, 255), green and red.
    const u8 expected[12] = {0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 255};
    EXPECT_EQ(TgaBytes(bgr, bgr + 12), TgaBytes(expected, expected + 12));

    // A 16-bit map entry: 5-5-5 with the alpha bit (0x83E0: green 31, alpha set).
    h.m_MapBits = 16;
    h.m_MapLength = 1;
    CGxTgaImage sixteen;
    // One 16-bit map entry, low byte first, is followed by four indices 1. 0x83E0 has bit 15 set
    // and bits 5 to 9 all ones, so green 31 shifted left by 3 gives 248. The palette entry holds
    // alpha, red, green, blue from high byte to low.
    ASSERT_TRUE(Read(sixteen, MakeTga(h, {0xE0, 0x83, 1, 1, 1, 1})));
    EXPECT_EQ(sixteen.GetFormatRef().m_Palette[1], 0xFF00F800u); // green 248, alpha 255
}

// A packet header with bit 7 set repeats one pixel, and one without it copies raw pixels; the low
// 7 bits are the count minus one. So 0x83 is 4 copies of (1, 2, 3), 0x00 one raw pixel, and 0x02
// three raw pixels of which only (7, 8, 9) fit.
TEST(GxTgaImageTest, RunLengthImagesDecodeWithinTheBuffer)
{
    // 3 x 2 pixels of 24 bits: a run of 4, then raw packets; the last packet
    // claims three pixels where one is left and is cut there.
    const TgaBytes body = {0x83, 1, 2, 3, 0x00, 4, 5, 6, 0x02, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    CGxTgaImage image;
    ASSERT_TRUE(Read(image, MakeTga({.m_Type = 10, .m_Width = 3, .m_Height = 2}, body)));
    const TgaBytes expected = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(Pixels(image), expected);
    KeepSeed("rle24.tga", MakeTga({.m_Type = 10, .m_Width = 3, .m_Height = 2}, body));

    // Grey, stored top first.
    CGxTgaImage grey;
    // 0x81 gives two pixels of 5 and 0x01 the raw pair 6, 7. The file's top row is 5, 5, so the
    // bottom-first buffer reads 6, 7, 5, 5.
    ASSERT_TRUE(
        Read(grey, MakeTga({.m_Type = 11, .m_Width = 2, .m_Height = 2, .m_Depth = 8, .m_Descriptor = 0x20},
                           {0x81, 5, 0x01, 6, 7})));
    EXPECT_EQ(Pixels(grey), TgaBytes({6, 7, 5, 5}));

    // Packets that end before the picture does.
    CGxTgaImage shortImage;
    // 0x81 gives two pixels of (1, 2, 3), then another run header has no pixel bytes behind it
    // while four pixels are still owed.
    EXPECT_THROW(
        Read(shortImage, MakeTga({.m_Type = 10, .m_Width = 3, .m_Height = 2}, {0x81, 1, 2, 3, 0x81})),
        CClassicBufferException);
    EXPECT_EQ(shortImage.GetFormatRef().m_Pixels, nullptr);
}

// Pixels are low byte first, with red in bits 11 to 15, green in 5 to 10 and blue in 0 to 4. Each
// channel is shifted to the top of its byte, so five one bits give 248 and six give 252. With no
// alpha mask, alpha is 0, which still counts as binary.
TEST(GxTgaImageTest, SixteenBitPixelsAreFiveSixFive)
{
    // 0xFFFF, pure green 0x07E0, pure red 0xF800, pure blue 0x001F.
    const TgaBytes body = {0xFF, 0xFF, 0xE0, 0x07, 0x00, 0xF8, 0x1F, 0x00};
    CGxTgaImage image;
    ASSERT_TRUE(Read(image, MakeTga({.m_Width = 2, .m_Height = 2, .m_Depth = 16}, body)));
    KeepSeed("rgb565.tga", MakeTga({.m_Width = 2, .m_Height = 2, .m_Depth = 16}, body));
    u8 bgra[16] = {};
    bool binary = false;
    ASSERT_TRUE(image.ToBGRA(bgra, binary));
    const u8 expected[16] = {248, 252, 248, 0, 0, 252, 0, 0, 0, 0, 248, 0, 248, 0, 0, 0};
    EXPECT_EQ(TgaBytes(bgra, bgra + 16), TgaBytes(expected, expected + 16));
    EXPECT_TRUE(binary);

    // ToBGR gives the same channels without the alpha byte.
    u8 bgr[12] = {};
    ASSERT_TRUE(image.ToBGR(bgr));
    const u8 expectedBgr[12] = {248, 252, 248, 0, 252, 0, 0, 0, 248, 248, 0, 0};
    EXPECT_EQ(TgaBytes(bgr, bgr + 12), TgaBytes(expectedBgr, expectedBgr + 12));
}

TEST(GxTgaImageTest, AlphaIsBinaryOnlyWhenEveryAlphaIsZeroOrFull)
{
    for (u8 alpha : {u8(0), u8(255), u8(128)})
    {
        // The first pixel's alpha is 255. A second alpha of 0 or 255 keeps alpha binary, and 128
        // makes it not; the bytes come out unchanged, already in blue, green, red, alpha order.
        const TgaBytes body = {1, 2, 3, 255, 4, 5, 6, alpha};
        CGxTgaImage image;
        ASSERT_TRUE(Read(image, MakeTga({.m_Width = 2, .m_Height = 1, .m_Depth = 32}, body)));
        u8 bgra[8] = {};
        bool binary = false;
        ASSERT_TRUE(image.ToBGRA(bgra, binary));
        EXPECT_EQ(TgaBytes(bgra, bgra + 8), body);
        EXPECT_EQ(binary, alpha != 128) << int(alpha);
    }
}

TEST(GxTgaImageTest, ChannelsWithoutByteIndexComeOutZero)
{
    // A 32-bit layout of the caller's: red and blue exchanged, no alpha, and a
    // 24-bit one whose green is not a whole byte.
    u8* pixels = new u8[8]{10, 20, 30, 40, 50, 60, 70, 80};
    CGxTgaImage image;
    SGxTgaFormat f{};
    f.m_Width = 2;
    f.m_Height = 1;
    f.m_BitsPerPixel = 32;
    f.m_Pitch = 8;
    f.m_Pixels = pixels;
    f.m_RedMask = 0xFF;
    f.m_GreenMask = 0xFF00;
    f.m_BlueMask = 0xFF0000;
    ASSERT_TRUE(image.SetFormat(f));
    u8 bgra[8] = {};
    bool binary = false;
    ASSERT_TRUE(image.ToBGRA(bgra, binary));
    EXPECT_EQ(TgaBytes(bgra, bgra + 8), TgaBytes({30, 20, 10, 0, 70, 60, 50, 0}));
    EXPECT_TRUE(binary);

    // Green of four bits has no byte; blue names byte 3, outside a 3-byte pixel.
    f.m_BitsPerPixel = 24;
    f.m_Pitch = 6;
    f.m_GreenMask = 0xF0;
    f.m_BlueMask = 0xFF000000;
    ASSERT_TRUE(image.SetFormat(f));
    u8 bgr[6] = {};
    ASSERT_TRUE(image.ToBGR(bgr));
    EXPECT_EQ(TgaBytes(bgr, bgr + 6), TgaBytes({0, 0, 10, 0, 0, 40}));
    EXPECT_FALSE(image.ToBGRA(bgra, binary)); // 24 bits: no four-byte output
}

// Right shift is the mask's lowest set bit (32 for an empty mask), and left shift tops a channel
// of fewer than 8 bits up to a byte. For example, 0xF800 has 5 bits from bit 11, so right 11 and
// left 3. Byte index is the byte holding the channel, or 255 for none, as for the twelve-bit
// 0x0FFF.
TEST(GxTgaImageTest, ShiftsFromMasks)
{
    struct SCase
    {
        u32 m_Mask;
        u8 m_Left, m_Right, m_Index;
    };
    const SCase cases[] = {
        {0, 8, 32, 255},      {0xF800, 3, 11, 255},   {0x07E0, 2, 5, 255}, {0x001F, 3, 0, 255},
        {0xFF0000, 0, 16, 2}, {0xFF000000, 0, 24, 3}, {0x0FF0, 0, 4, 0},   {0x0FFF, 0, 4, 255},
    };
    for (const SCase& c : cases)
    {
        CGxTgaImage image;
        SGxTgaFormat f{};
        f.m_RedMask = c.m_Mask;
        image.SetFormat(f);
        // Channel 2 is the one the red mask fills.
        const CGxTgaImage::SChannel& red = image.GetChannel(2);
        EXPECT_EQ(red.m_LeftShift, c.m_Left) << std::hex << c.m_Mask;
        EXPECT_EQ(red.m_RightShift, c.m_Right) << std::hex << c.m_Mask;
        EXPECT_EQ(red.m_ByteIndex, c.m_Index) << std::hex << c.m_Mask;
    }
}

// The round trip covers 3 x 2 pixels at 15, 16, 24 and 32 bits. The bytes 17i + 3 mod 256 all
// differ for these at most 24 bytes, so any moved byte shows.
TEST(GxTgaImageTest, WrittenFilesReadBack)
{
    struct SCase
    {
        const char* m_Seed;
        u8 m_Depth;
        u32 m_BytesPerPixel;
    };
    const SCase cases[] = {
        {"rgb24.tga", 24, 3}, {"rgba32.tga", 32, 4}, {"rgb16.tga", 16, 2}, {"rgb15.tga", 15, 2}};
    for (const SCase& c : cases)
    {
        TgaBytes body(3 * 2 * c.m_BytesPerPixel);
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<u8>(17 * i + 3);
        CGxTgaImage image;
        ASSERT_TRUE(Read(image, MakeTga({.m_Width = 3, .m_Height = 2, .m_Depth = c.m_Depth}, body)));
        const TgaBytes file = Write(image);
        ASSERT_EQ(file.size(), 18 + body.size()) << c.m_Seed;
        // The written header has type 2 at byte 2, the low bytes of width 3 and height 2 at 12 and
        // 14, the depth at 16, and descriptor 0, bottom row first, at 17. There is no ID or map,
        // so the pixels follow at 18 in the order they are held.
        EXPECT_EQ(file[2], 2);
        EXPECT_EQ(file[12], 3);
        EXPECT_EQ(file[14], 2);
        EXPECT_EQ(file[16], c.m_Depth);
        EXPECT_EQ(file[17], 0);
        EXPECT_EQ(TgaBytes(file.begin() + 18, file.end()), body) << c.m_Seed;
        KeepSeed(c.m_Seed, file);

        // The written file must read back to the same bytes, and it is kept as a fuzz seed.
        CGxTgaImage again;
        ASSERT_TRUE(Read(again, file)) << c.m_Seed;
        EXPECT_EQ(Pixels(again), body) << c.m_Seed;
    }
}

TEST(GxTgaImageTest, GreyImagesCopyTheirBytes)
{
    const TgaBytes body = {1, 2, 3, 4, 5, 6};
    CGxTgaImage image;
    ASSERT_TRUE(Read(image, MakeTga({.m_Type = 3, .m_Width = 3, .m_Height = 2, .m_Depth = 8}, body)));
    KeepSeed("grey8.tga", MakeTga({.m_Type = 3, .m_Width = 3, .m_Height = 2, .m_Depth = 8}, body));
    u8 out[6] = {};
    // An 8-bit grey image is copied byte for byte by CopyBytes, while ToBGR fails for it, as it
    // has no palette.
    image.CopyBytes(out);
    EXPECT_EQ(TgaBytes(out, out + 6), body);
    u8 bgr[18] = {};
    EXPECT_FALSE(image.ToBGR(bgr)); // no palette
    CClassicBufferMemory notJpeg;
    notJpeg.Write("not a jpeg", 10);
    notJpeg.Rewind();
    // Bytes that are not a JPEG make ReadJpeg fail, and the earlier picture's width of 3 stays in
    // place.
    EXPECT_FALSE(image.ReadJpeg(notJpeg, 16384, CLASSIC_BLOCK_MAX_RAW_SIZE));
    EXPECT_EQ(image.GetFormatRef().m_Width, 3u);
}

// A picture of width 0 and height 2, or width 3 and height 0, reads from a header alone.
// Converting or copying to a null buffer succeeds with binary alpha, and writing gives only the
// header.
TEST(GxTgaImageTest, PicturesWithoutPixelsConvertToNothing)
{
    for (u16 width : {u16(0), u16(3)})
    {
        CGxTgaImage image;
        const u16 height = width ? 0 : 2;
        ASSERT_TRUE(Read(image, MakeTga({.m_Width = width, .m_Height = height, .m_Depth = 32})));
        bool binary = false;
        EXPECT_TRUE(image.ToBGRA(nullptr, binary));
        EXPECT_TRUE(binary);
        image.CopyBytes(nullptr);
        CClassicBufferMemory stream;
        EXPECT_TRUE(image.WriteTga(stream));
        EXPECT_EQ(stream.GetSize(), CGxTgaImage::HeaderSize);
    }
}
