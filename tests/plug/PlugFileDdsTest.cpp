/*
 * Tests CPlugFileDds reading and writing DDS images. Helpers build a file in memory: a 4-byte
 * magic and a 124-byte header holding width, height, pixel-format flags, a four-character code and
 * a bit count, followed by the raw data. ReadDds reads a stream and reports failure through a
 * string, while ImportFromFile works on a path and logs its errors. On read, the level layout
 * (mips, cube faces) is deduced from the data size, and DXT blocks are flipped vertically;
 * WriteDds and FlipVertically flip them back. Compression runs CompressBegin, then CompressFace
 * for each face, then CompressEnd, and DecodeDxt turns the blocks back into texels.
 */
#include "plug/image/PlugFileDds.h"
#include "foundation/LogCapture.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "system/SystemTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<u8>;

// Stores v little-endian at byte offset at; the buffer must already hold at + 4 bytes.
void Put32(Bytes& b, u32 at, u32 v)
{
    for (u32 k = 0; k < 4; ++k)
        b[at + k] = static_cast<u8>(v >> (8 * k));
}

u32 Get32(const Bytes& b, u32 at)
{
    // The top byte is widened to u32 before it is shifted by 24, so its high bit does not pass
    // through a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

// Magic and header of a file with a four-character code (or pixel-format flags), then the data.
Bytes DdsFile(u32 w, u32 h, const char* code, const Bytes& data, u32 pfFlags = 0x04, u32 bitCount = 0)
{
    // The header's 128 bytes, the data after them.
    Bytes b(128 + data.size(), 0);
    // The data starts right after the 4-byte magic and the 124-byte header, whose size is written
    // at offset 4.
    std::copy(data.begin(), data.end(), b.begin() + 128);
    Put32(b, 0, 0x20534444);
    Put32(b, 4, 124);
    Put32(b, 12, h);
    Put32(b, 16, w);
    // The default flags 0x04 go with a four-character code; palettised files pass their own flags,
    // no code and a bit count.
    Put32(b, 80, pfFlags);
    if (code)
        std::memcpy(&b[84], code, 4);
    Put32(b, 88, bitCount);
    return b;
}

std::string AsString(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Blocks with distinct bytes, so that flips and copies show.
Bytes Counting(u32 n)
{
    Bytes b(n);
    for (u32 i = 0; i < n; ++i)
        b[i] = static_cast<u8>(i * 7 + 1);
    return b;
}
} // namespace

TEST(PlugFileDds, LevelTableOf256Dxt1)
{
    CPlugFileDds dds;
    dds.SetData(256, 256, 3, CPlugFileImg::DXT1, nullptr, 0, true, false, false, nullptr, false);
    u32 count = 0, blocks = 0, bytes = 0;
    std::vector<CPlugFileDds::SLevel> table;
    // A 256 x 256 image has 9 levels down to 1 x 1. In 4 x 4 blocks they hold 4096 + 1024 + 256 +
    // 64 + 16 + 4 + 1 + 1 + 1 = 5463 blocks, which at 8 bytes a DXT1 block is 43704 bytes.
    dds.GetLevelTable(count, table, blocks, bytes);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(blocks, 5463u);
    EXPECT_EQ(bytes, 43704u);
    EXPECT_EQ(table[8].m_Width, 1u);
    EXPECT_EQ(table[8].m_BlockCount, 1u);
}

TEST(PlugFileDds, LayoutIsDeducedFromTheDataSize)
{
    struct
    {
        u32 m_Factor;
        bool m_Mips;
        bool m_Cube;
        bool m_Level0Only;
    } const cases[] = {
        {6, true, true, false}, {1, true, false, false}, {6, false, true, true}, {1, false, false, true}};
    for (const auto& c : cases)
    {
        // The full chain is 43704 bytes and level 0 alone is 4096 x 8 = 32768 bytes, each times 6
        // for a cube; the header written here carries no mip or cube flags, so only the size tells
        // the layouts apart.
        const u32 size = (c.m_Level0Only ? 4096 * 8 : 43704) * c.m_Factor;
        CClassicBufferMemory stream;
        const Bytes file = DdsFile(256, 256, "DXT1", Bytes(size, 0));
        stream.Write(file.data(), static_cast<u32>(file.size()));
        stream.Rewind();
        CPlugFileDds dds;
        CFastString error;
        ASSERT_TRUE(dds.ReadDds(stream, error)) << error.GetText();
        EXPECT_EQ(dds.AreMipMapInSystem(), c.m_Mips);
        EXPECT_EQ(dds.IsCubeMap(), c.m_Cube);
        EXPECT_EQ(dds.GetDataSize(), size);
    }
}

TEST(PlugFileDds, ErrorsAreLoggedAndLeaveTheImage)
{
    const Bytes dxt5Level0(16, 0);
    Bytes badMagic = DdsFile(4, 4, "DXT5", dxt5Level0);
    // The first magic byte is corrupted here, and below the header size is set to 100 instead of
    // 124.
    badMagic[0] = 'X';
    Bytes badSize = DdsFile(4, 4, "DXT5", dxt5Level0);
    Put32(badSize, 4, 100);
    // An 8 x 8 DXT5 image is 4 blocks at level 0 and 7 with its mips, so 17 blocks of 16 bytes
    // fits neither layout and is refused; a zero width and a width of 16385 are refused as bad
    // headers.
    const struct
    {
        Bytes m_File;
        const char* m_Text;
    } cases[] = {
        {Bytes(128, 0), "Bad DDS file size"},
        {badMagic, "Bad DDS file header"},
        {badSize, "Bad DDS file size"},
        {DdsFile(0, 4, "DXT5", dxt5Level0), "Bad DDS file header"},
        {DdsFile(16385, 4, "DXT5", dxt5Level0), "Bad DDS file header"},
        {DdsFile(4, 4, "DXT2", dxt5Level0), "Premultiplied alpha (here DXT2) is not supported"},
        {DdsFile(4, 4, "DXT4", dxt5Level0), "Premultiplied alpha (here DXT4) is not supported"},
        {DdsFile(4, 4, "ATI2", dxt5Level0), "Unknown texture format"},
        {DdsFile(8, 8, "DXT5", Bytes(17 * 16, 0)), "Bad file size"},
        {DdsFile(4, 4, nullptr, Bytes(16 + 1024, 0), 0x40, 8), "Only DXT1, DXT3, DXT5 & Pal8b are supported"},
        {DdsFile(4, 4, nullptr, Bytes(16 + 1024, 0), 0x60, 16), "Bad Pal8 format"},
        {DdsFile(4, 4, nullptr, Bytes(17 + 1024, 0), 0x60, 8), "Bad file size"},
    };
    CSystemTempFolder tmp;
    for (const auto& c : cases)
    {
        tmp.Write("Bad.dds", AsString(c.m_File));
        const std::string path = tmp.Win() + "Bad.dds";
        CPlugFileDds dds;
        // There is already an 8 x 8 DXT1 image, so a failed import must leave its data pointer,
        // width and mode unchanged.
        dds.SetData(8, 8, 3, CPlugFileImg::DXT1, nullptr, 0, false, false, false, nullptr, false);
        const u8* before = dds.GetData();
        EXPECT_EQ(dds.ImportFromFile(CFastString(path.c_str())), 0u) << c.m_Text;
        const std::string expected = "Error in " + path + "\r\n" + c.m_Text + "\r\n";
        const std::string log = LogText();
        // Only the tail of the log is compared, where the file line and the error line were
        // written last.
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), expected.size())), expected);
        EXPECT_EQ(dds.GetData(), before);
        EXPECT_EQ(dds.GetWidth(), 8u);
        EXPECT_EQ(dds.GetStoreMode(), CPlugFileImg::DXT1);
    }
}

TEST(PlugFileDds, Dxt1TransparencyScan)
{
    // c0 > c1 with every index 3: opaque; c0 <= c1 using index 3: one-bit alpha.
    const struct
    {
        Bytes m_Block;
        u32 m_NbComp;
    } cases[] = {{{0x01, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 3},
                 {{0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x00, 0xC0}, 4},
                 {{0x00, 0x00, 0x01, 0x80, 0x55, 0x55, 0x55, 0x55}, 3}};
    // Endpoints are little-endian 16-bit words. Case 1 has c0 = 0x8001 > c1 = 0 with every index
    // 3, so it is opaque. Case 2 has c0 = 0 <= c1 = 0x8001, and index byte 0xC0 gives its last
    // texel index 3, so it has one-bit alpha and 4 components. Case 3 uses only index 1 (0x55), so
    // it stays opaque.
    for (const auto& c : cases)
    {
        CClassicBufferMemory stream;
        const Bytes file = DdsFile(4, 4, "DXT1", c.m_Block);
        stream.Write(file.data(), static_cast<u32>(file.size()));
        stream.Rewind();
        CPlugFileDds dds;
        CFastString error;
        ASSERT_TRUE(dds.ReadDds(stream, error));
        EXPECT_EQ(dds.GetNbComp(), c.m_NbComp);
        EXPECT_EQ(dds.HasOneBitAlpha(), c.m_NbComp == 4);
    }
}

TEST(PlugFileDds, FlipOfShortLevelsAndRoundTrip)
{
    // A 4x2 DXT1 level: the two index rows swap, the colours stay.
    {
        // A 4 x 2 level uses only index rows 0 and 1 (0xA0, 0xB0); those two swap, while rows 2
        // and 3 stay where they are.
        const Bytes block = {1, 2, 3, 4, 0xA0, 0xB0, 0xC0, 0xD0};
        CClassicBufferMemory stream;
        const Bytes file = DdsFile(4, 2, "DXT1", block);
        stream.Write(file.data(), static_cast<u32>(file.size()));
        stream.Rewind();
        CPlugFileDds dds;
        CFastString error;
        ASSERT_TRUE(dds.ReadDds(stream, error));
        const Bytes expected = {1, 2, 3, 4, 0xB0, 0xA0, 0xC0, 0xD0};
        EXPECT_EQ(Bytes(dds.GetData(), dds.GetData() + 8), expected);
    }
    // An 8x8 DXT5 block row order and rows inside blocks are reversed, and a
    // read then write gives the file's bytes back.
    const Bytes data = Counting(CPlugFileImg::GetMipChainBlockCount(8, 8, 0, 0) * 16);
    const Bytes file = DdsFile(8, 8, "DXT5", data);
    CClassicBufferMemory stream;
    stream.Write(file.data(), static_cast<u32>(file.size()));
    stream.Rewind();
    CPlugFileDds dds;
    CFastString error;
    ASSERT_TRUE(dds.ReadDds(stream, error));
    // Block 0 in memory is block 2 of the file (block rows reversed), its
    // explicit alpha indices regrouped: 12-bit row groups in reverse order.
    const u8* held = dds.GetData();
    // The alpha endpoints (bytes 0 and 1) and the colour endpoints (bytes 8 to 11) are kept as
    // they are, while colour index bytes 12 to 15 reverse, so held byte 12 is byte 15 of the same
    // file block.
    EXPECT_EQ(held[0], data[32]);
    EXPECT_EQ(held[8], data[40]);
    EXPECT_EQ(held[12], data[32 + 15]);
    u64 fileBits = 0, heldBits = 0;
    // Bytes 2 to 7 hold sixteen 3-bit alpha indices as four rows of 12 bits, and row r in memory
    // must equal row 3 - r of the file.
    for (u32 k = 0; k < 6; ++k)
    {
        fileBits |= static_cast<u64>(data[32 + 2 + k]) << (8 * k);
        heldBits |= static_cast<u64>(held[2 + k]) << (8 * k);
    }
    for (u32 r = 0; r < 4; ++r)
        EXPECT_EQ((heldBits >> (12 * r)) & 0xFFF, (fileBits >> (12 * (3 - r))) & 0xFFF);
    CClassicBufferMemory written;
    ASSERT_TRUE(dds.WriteDds(written));
    // Writing flips the blocks back, so the data after the 128-byte header equals the input.
    EXPECT_EQ(Bytes(written.GetData() + 128, written.GetData() + written.GetSize()), data);
    // The renderer's flipped copy of face 0 is the file's order again.
    u32 count = 0, blocks = 0, bytes = 0;
    std::vector<CPlugFileDds::SLevel> table;
    dds.GetLevelTable(count, table, blocks, bytes);
    // FlipVertically returns a new copy of one face in the file's order, or null for a face the
    // image does not have.
    auto copy = dds.FlipVertically(count, table.data(), bytes, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bytes(copy.get(), copy.get() + bytes), data);
    EXPECT_EQ(dds.FlipVertically(count, table.data(), bytes, 1), nullptr); // no second face
}

TEST(PlugFileDds, SavedHeader)
{
    const struct
    {
        CPlugFileImg::ECompressMode m_Mode;
        bool m_Mips, m_Cube;
        const char* m_Code;
        u32 m_Linear, m_Levels, m_Caps1, m_Caps2;
    } cases[] = {
        {CPlugFileImg::DXT1, true, false, "DXT1", 43704, 9, 0x401008, 0},
        {CPlugFileImg::DXT3, false, false, "DXT3", 65536, 1, 0x1000, 0},
        {CPlugFileImg::DXT5, true, true, "DXT5", 87408, 9, 0x401008 | 0x08, 0xFE00},
    };
    // The linear size covers one face: DXT1 with mips is 43704, DXT3 level 0 is 4096 x 16 = 65536,
    // and DXT5 with mips is 5463 x 16 = 87408 even for the cube, whose caps add 0x08 and 0xFE00.
    for (const auto& c : cases)
    {
        CPlugFileDds dds;
        dds.SetData(256, 256, 4, c.m_Mode, nullptr, 0, c.m_Mips, false, c.m_Cube, nullptr, false);
        CClassicBufferMemory out;
        ASSERT_TRUE(dds.WriteDds(out));
        const Bytes b(out.GetData(), out.GetData() + out.GetSize());
        EXPECT_EQ(Get32(b, 0), 0x20534444u);
        EXPECT_EQ(Get32(b, 4), 124u);
        EXPECT_EQ(Get32(b, 8), 0x000A1007u);
        EXPECT_EQ(Get32(b, 12), 256u);
        EXPECT_EQ(Get32(b, 16), 256u);
        EXPECT_EQ(Get32(b, 20), c.m_Linear);
        EXPECT_EQ(Get32(b, 28), c.m_Levels);
        EXPECT_EQ(Get32(b, 76), 32u);
        EXPECT_EQ(Get32(b, 80), 0x04u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[84]), 4), c.m_Code);
        EXPECT_EQ(Get32(b, 108), c.m_Caps1);
        EXPECT_EQ(Get32(b, 112), c.m_Caps2);
        // The file holds exactly the header plus GetImageByteSize bytes.
        EXPECT_EQ(b.size(), 128 + dds.GetImageByteSize());
    }
}

TEST(PlugFileDds, SaveRefusesOtherModesAndCreatesNoFile)
{
    CSystemTempFolder tmp;
    const std::string path = tmp.Win() + "Out.dds";
    for (CPlugFileImg::ECompressMode mode : {CPlugFileImg::Pal8, CPlugFileImg::BGRA, CPlugFileImg::DXT2})
    {
        CPlugFileDds dds;
        dds.SetData(4, 4, 4, mode, nullptr, 0, false, false, false, nullptr, false);
        EXPECT_EQ(dds.ExportToFile(CFastString(path.c_str())), 0u);
        // A refused mode returns 0 without creating the file.
        EXPECT_FALSE(std::filesystem::exists(tmp.Native() + "/Out.dds"));
    }
    // A DXT5 image saves and loads back.
    CPlugFileDds dds;
    // An 8 x 4 image is two DXT5 blocks, 32 bytes, of which only the first three bytes are
    // non-zero.
    dds.SetData(8, 4, 4, CPlugFileImg::DXT5, new u8[32]{1, 2, 3}, 32, false, false, false, nullptr, false);
    ASSERT_EQ(dds.ExportToFile(CFastString(path.c_str())), 1u);
    CPlugFileDds back;
    ASSERT_EQ(back.ImportFromFile(CFastString(path.c_str())), 1u);
    EXPECT_EQ(Bytes(back.GetData(), back.GetData() + 32), Bytes(dds.GetData(), dds.GetData() + 32));
}

TEST(PlugFileDds, PalettisedForm)
{
    // The levels take 16 + 4 + 1 = 21 bytes for 4 x 4, 2 x 2 and 1 x 1, followed by 256 palette
    // entries of 4 bytes each.
    Bytes data = Counting(4 * 4 + 4 + 1 + 1024); // 4x4 with mips, then the palette
    CClassicBufferMemory stream;
    // Flags 0x61 with 8 bits per texel make a palettised file, read as Pal8 with one component and
    // palette alpha.
    const Bytes file = DdsFile(4, 4, nullptr, data, 0x61, 8);
    stream.Write(file.data(), static_cast<u32>(file.size()));
    stream.Rewind();
    CPlugFileDds dds;
    CFastString error;
    ASSERT_TRUE(dds.ReadDds(stream, error)) << error.GetText();
    EXPECT_EQ(dds.GetStoreMode(), CPlugFileImg::Pal8);
    EXPECT_EQ(dds.GetNbComp(), 1u);
    EXPECT_TRUE(dds.AreMipMapInSystem());
    EXPECT_TRUE(dds.HasPaletteAlpha());
    // Palettised levels are kept in file order: the first 21 bytes match the file unchanged.
    EXPECT_EQ(Bytes(dds.GetData(), dds.GetData() + 21), Bytes(data.begin(), data.begin() + 21));
    EXPECT_EQ(Bytes(dds.GetPalette(), dds.GetPalette() + 1024), Bytes(data.begin() + 21, data.end()));
}

TEST(PlugFileDds, CompressionInterface)
{
    CPlugFileDds dds;
    dds.SetData(4, 4, 3, CPlugFileImg::DXT1, nullptr, 0, false, false, true, nullptr, false);
    ASSERT_TRUE(dds.CompressBegin());
    EXPECT_EQ(CPlugFileDds::GetCompressFormat(), CPlugFileDds::CompressDxt1);
    dds.CompressFace(nullptr, 4, 4, 4, 0, 0);
    dds.CompressEnd();
    // Compressing a null face leaves the image without data.
    EXPECT_FALSE(dds.HasData());
    EXPECT_EQ(dds.GetDataSize(), 0u);
    CPlugFileDds bgra;
    // An image never given data through SetData cannot begin compression.
    EXPECT_FALSE(bgra.CompressBegin());
}

// A face of two colours a block compresses to blocks that decode to the same
// texels (to 5:6:5 precision), in each format (the 3-byte face read as
// opaque).
TEST(PlugFileDds, CompressFaceKeepsTwoColourBlocks)
{
    struct SCase
    {
        CPlugFileImg::ECompressMode m_Mode;
        u32 m_NbComp;
        u32 m_BytesPerTexel;
        u32 m_BlockSize;
    };
    const SCase cases[] = {
        {CPlugFileImg::DXT1, 3, 3, 8}, {CPlugFileImg::DXT3, 4, 4, 16}, {CPlugFileImg::DXT5, 4, 4, 16}};
    // B, G, R, A: the left block red and see-through blue, the right one
    // white and black.
    const u8 colours[4][4] = {{0, 0, 255, 255}, {255, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 255}};
    for (const SCase& c : cases)
    {
        const u32 b = c.m_BytesPerTexel;
        Bytes face(8 * 4 * b);
        for (u32 y = 0; y < 4; ++y)
            for (u32 x = 0; x < 8; ++x)
                std::memcpy(&face[(y * 8 + x) * b], colours[(x >= 4 ? 2 : 0) + (x + y) % 2], b);
        CPlugFileDds dds;
        dds.SetData(8, 4, c.m_NbComp, c.m_Mode, nullptr, 0, false, false, false, nullptr, false);
        ASSERT_TRUE(dds.CompressBegin());
        // The face is 8 texels wide and 4 high with b bytes per texel, in the format that
        // CompressBegin chose.
        dds.CompressFace(face.data(), 8, 4, b, CPlugFileDds::GetCompressFormat(), 0);
        dds.CompressEnd();
        // 8 x 4 texels make two 4 x 4 blocks.
        ASSERT_EQ(dds.GetDataSize(), 2 * c.m_BlockSize) << c.m_Mode;
        Bytes decoded(8 * 4 * b);
        dds.DecodeDxt(decoded.data(), b, 0);
        Bytes expected = face;
        for (size_t i = 0; i < expected.size(); i += b)
        {
            // Blue and red keep their top 5 bits and green its top 6, the 5:6:5 endpoint
            // precision; alpha, where present, must come back exactly.
            expected[i] &= 0xF8;
            expected[i + 1] &= 0xFC;
            expected[i + 2] &= 0xF8;
        }
        EXPECT_EQ(decoded, expected) << c.m_Mode;
    }
}
