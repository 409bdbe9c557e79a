#include "plug/image/PlugFileImg.h"
#include "foundation/nod/MwClassInfo.h"
#include "geometry/GxBicubicGrid.h"
#include "geometry/GxTgaImage.h"
#include "plug/image/PlugFileDds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// A concrete image for the tests of the base (the DDS class adds no field).
std::unique_ptr<CPlugFileImg> NewImage()
{
    return std::unique_ptr<CPlugFileImg>(new CPlugFileDds());
}

// A one-block DXT1 image of the given size (every block the same).
std::unique_ptr<CPlugFileImg> BlockImage(CPlugFileImg::ECompressMode mode, u32 w, u32 h,
                                         const std::vector<u8>& block)
{
    auto img = NewImage();
    const u32 blocks = ((w + 3) / 4) * ((h + 3) / 4);
    u8* data = new u8[blocks * block.size()];
    for (u32 b = 0; b < blocks; ++b)
        std::memcpy(data + b * block.size(), block.data(), block.size());
    img->SetData(w, h, 4, mode, data, static_cast<u32>(blocks * block.size()), false, false, false, nullptr,
                 false);
    return img;
}
} // namespace

TEST(PlugFileImg, NewImageIsThreeComponentBgraWithoutData)
{
    auto img = NewImage();
    EXPECT_EQ(img->GetImgFlags(), 3u);
    EXPECT_FALSE(img->HasData());
    EXPECT_TRUE(img->IsKindOf(CPlugFileImg::ClassId));
    const CMwClassInfo* info = CMwClassRegistry::Global().Find(CPlugFileImg::ClassId);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_Factory, nullptr);
}

TEST(PlugFileImg, MipChainCounts)
{
    struct
    {
        bool m_Blocks;
        u32 m_W, m_H, m_Skip, m_Count, m_Expected;
    } const cases[] = {
        {false, 256, 64, 0, 0, 21847}, {true, 8, 8, 0, 0, 7}, {false, 8, 8, 1, 1, 16},
        {false, 1, 1, 0, 0, 1},        {true, 1, 1, 0, 0, 1}, {false, 4, 1, 5, 0, 1},
        {true, 256, 256, 0, 0, 5463},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.m_Blocks ? CPlugFileImg::GetMipChainBlockCount(c.m_W, c.m_H, c.m_Skip, c.m_Count)
                             : CPlugFileImg::GetMipChainPixelCount(c.m_W, c.m_H, c.m_Skip, c.m_Count),
                  c.m_Expected)
            << c.m_W << "x" << c.m_H;
}

TEST(PlugFileImg, LevelAndFaceAddresses)
{
    auto img = NewImage();
    img->SetData(256, 64, 4, CPlugFileImg::BGRA, nullptr, 0, true, false, false, nullptr, false);
    ASSERT_TRUE(img->HasData());
    u32 size = 0, w = 0, h = 0;
    const u8* level2 = img->GetMipLevelOffset(0, 2, &size, &w, &h);
    EXPECT_EQ(level2 - img->GetData(), (16384 + 4096) * 4);
    EXPECT_EQ(size, 1024u * 4);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 16u);
    // The data holds the whole chain: the last level ends at the data's end.
    const u8* last = img->GetMipLevelOffset(0, 8, &size, &w, &h);
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(last + size - img->GetData(), 21847 * 4);

    img->SetData(16, 16, 3, CPlugFileImg::BGRA, nullptr, 0, true, false, true, nullptr, false);
    const u64 face = CPlugFileImg::GetMipChainPixelCount(16, 16, 0, 0) * 3;
    EXPECT_EQ(img->GetFaceByteSize(), face);
    EXPECT_EQ(img->GetMipLevelOffset(3, 0, nullptr, nullptr, nullptr) - img->GetData(),
              static_cast<s64>(3 * face));
    // Six faces allocated: the last byte of face 5 is inside the data.
    img->GetMipLevelOffset(5, 4, &size, nullptr, nullptr)[size - 1] = 7;

    // A DXT image allocated by the format word gets its whole chain.
    img->SetData(8, 8, 4, CPlugFileImg::DXT5, nullptr, 0, true, false, false, nullptr, false);
    EXPECT_EQ(img->GetDataSize(), 7u * 16);
    EXPECT_EQ(img->GetMipLevelSize(1), 16u);
}

TEST(PlugFileImg, WrappedAddressUsesPositiveModulo)
{
    auto img = NewImage();
    img->SetData(4, 3, 1, CPlugFileImg::BGRA, nullptr, 0, false, false, false, nullptr, false);
    EXPECT_EQ(img->GetWrappedPixelAddress(-1, -1), img->GetPixelAddress(3, 2));
    EXPECT_EQ(img->GetWrappedPixelAddress(9, 7), img->GetPixelAddress(1, 1));
}

TEST(PlugFileImg, DxtVectors)
{
    // DXT1 with c0 <= c1: index 3 is transparent black, index 2 the mean.
    {
        auto img = BlockImage(CPlugFileImg::DXT1, 4, 4, {0x00, 0x00, 0xFF, 0xFF, 0x9F, 0, 0, 0});
        u8 out[64];
        std::memset(out, 0xAA, sizeof(out));
        EXPECT_EQ(img->DecodeDxt(out, 4, 0), 64u);
        const u8 transparent[4] = {0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(out, transparent, 4), 0);
        EXPECT_EQ(std::memcmp(out + 4, transparent, 4), 0);
        const u8 white[4] = {248, 252, 248, 255};
        EXPECT_EQ(std::memcmp(out + 8, white, 4), 0); // colour 1, no bit replication
        const u8 mean[4] = {124, 126, 124, 255};
        EXPECT_EQ(std::memcmp(out + 12, mean, 4), 0);
    }
    // DXT5 alphas 255, 0: every table entry through the indices 0..7 of row 0-1.
    {
        // Indices 0..7 for texels 0..7: bits 3i.
        u32 bits = 0;
        for (u32 i = 0; i < 8; ++i)
            bits |= i << (3 * i);
        std::vector<u8> block = {255,
                                 0,
                                 static_cast<u8>(bits),
                                 static_cast<u8>(bits >> 8),
                                 static_cast<u8>(bits >> 16),
                                 0,
                                 0,
                                 0,
                                 0x1F,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0};
        auto img = BlockImage(CPlugFileImg::DXT5, 4, 4, block);
        u8 out[64] = {};
        img->DecodeDxt(out, 4, 0);
        const u8 expected[8] = {255, 0, 219, 182, 146, 109, 73, 36};
        for (u32 i = 0; i < 8; ++i)
            EXPECT_EQ(out[4 * i + 3], expected[i]) << i;
        EXPECT_EQ(out[0], 248); // blue of colour 0 (0x001F)
    }
    // A 2x2 level returns its size and writes nothing.
    {
        auto img = BlockImage(CPlugFileImg::DXT1, 2, 2, std::vector<u8>(8, 0x55));
        u8 out[16];
        std::memset(out, 0xAA, sizeof(out));
        EXPECT_EQ(img->DecodeDxt(out, 4, 0), 16u);
        for (u8 b : out)
            EXPECT_EQ(b, 0xAA);
    }
}

TEST(PlugFileImg, DxtOfOddSizeWritesOnlyInsideTheLevel)
{
    // 6 x 5 texels, 3 bytes each, in a buffer with a guard area behind it.
    auto img = BlockImage(CPlugFileImg::DXT1, 6, 5, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
    std::vector<u8> out(6 * 5 * 3 + 16, 0xAA);
    EXPECT_EQ(img->DecodeDxt(out.data(), 3, 0), 90u);
    const u8 colour0[3] = {248, 252, 248};
    for (u32 i = 0; i < 90; ++i)
        EXPECT_EQ(out[i], colour0[i % 3]) << i;
    for (u32 i = 90; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xAA) << i;
}

TEST(PlugFileImg, SamplingNearestBilinearAndWidening)
{
    auto img = NewImage();
    u8* data = new u8[4]{10, 20, 30, 40};
    img->SetData(2, 2, 1, CPlugFileImg::BGRA, data, 0, false, false, false, nullptr, false);
    u8 out[4] = {};
    img->SampleTexel(out, 0.75f, 0.25f, false, 4);
    const u8 widened[4] = {20, 20, 20, 255};
    EXPECT_EQ(std::memcmp(out, widened, 4), 0);
    // Far outside the image and negative: wrapped, not outside the data.
    img->SampleTexel(out, -1000.25f, 3.75f, false, 1);
    EXPECT_EQ(out[0], 30);
    // Bilinear at the centre: the mean of the four.
    img->SampleTexel(out, 0.5f, 0.5f, true, 1);
    EXPECT_EQ(out[0], 25);
    // Bilinear at a texel centre next to the left edge wraps to the right column.
    img->SampleTexel(out, -7.75f, 0.25f, true, 1);
    EXPECT_EQ(out[0], 10);
}

TEST(PlugFileImg, ScaleToPowerOfTwo)
{
    struct
    {
        u32 m_W, m_H;
        bool m_Shrink;
        u32 m_ExpectW, m_ExpectH;
    } const cases[] = {
        {100, 64, false, 128, 64}, {100, 64, true, 64, 64}, {64, 64, false, 64, 64}, {3, 5, false, 4, 8}};
    for (const auto& c : cases)
    {
        auto img = NewImage();
        img->SetData(c.m_W, c.m_H, 3, CPlugFileImg::BGRA, nullptr, 0, false, false, false, nullptr, false);
        const u8* before = img->GetData();
        img->ScaleToPowerOfTwo(c.m_Shrink, 1);
        EXPECT_EQ(img->GetWidth(), c.m_ExpectW);
        EXPECT_EQ(img->GetHeight(), c.m_ExpectH);
        if (c.m_W == c.m_ExpectW && c.m_H == c.m_ExpectH)
        {
            EXPECT_EQ(img->GetData(), before);
        }
    }
    // A side of 0 and a block-compressed image do nothing.
    auto zero = NewImage();
    zero->SetData(0, 5, 3, CPlugFileImg::BGRA, nullptr, 0, false, false, false, nullptr, false);
    zero->ScaleToPowerOfTwo(false, 0);
    EXPECT_EQ(zero->GetHeight(), 5u);
    auto dxt = BlockImage(CPlugFileImg::DXT1, 12, 4, std::vector<u8>(8, 0));
    dxt->ScaleToPowerOfTwo(false, 0);
    EXPECT_EQ(dxt->GetWidth(), 12u);
}

TEST(PlugFileImg, ResampleNearestKeepsTexels)
{
    auto img = NewImage();
    u8* data = new u8[2 * 3]{1, 2, 3, 4, 5, 6};
    img->SetData(2, 1, 3, CPlugFileImg::BGRA, data, 0, false, false, false, nullptr, false);
    img->Resample(4, 1, 0);
    const u8 expected[12] = {1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6};
    EXPECT_EQ(std::memcmp(img->GetData(), expected, 12), 0);
}

TEST(PlugFileImg, FromAndToTga)
{
    // A 3-component image lent to a TGA image, written and read back.
    auto img = NewImage();
    u8* data = new u8[2 * 2 * 3]{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    img->SetData(2, 2, 3, CPlugFileImg::BGRA, data, 0, true, false, false, nullptr, false);
    CGxTgaImage tga;
    img->FillTga(tga);
    EXPECT_EQ(tga.GetFormatRef().m_Pixels, img->GetData());
    EXPECT_EQ(tga.GetFormatRef().m_BitsPerPixel, 24u);
    EXPECT_EQ(tga.GetFormatRef().m_Pitch, 6u);
    EXPECT_EQ(tga.GetFormatRef().m_AlphaMask, 0xFF000000u);

    auto copy = NewImage();
    copy->SetData(1, 1, 4, CPlugFileImg::DXT5, nullptr, 0, true, false, true, nullptr, false);
    copy->SetFromTga(tga);
    tga.ForgetBuffers();
    EXPECT_EQ(copy->GetNbComp(), 3u);
    EXPECT_EQ(copy->GetStoreMode(), CPlugFileImg::BGRA);
    EXPECT_FALSE(copy->AreMipMapInSystem());
    EXPECT_FALSE(copy->IsCubeMap());
    EXPECT_EQ(std::memcmp(copy->GetData(), img->GetData(), 12), 0);
}

TEST(PlugFileImg, BicubicGridFromDirectory)
{
    // 4 x 2 texels: the bottom row holds the head and one rectangle (x 1..2, rows 0..1 up).
    auto img = NewImage();
    u8* data = new u8[4 * 2 * 4]();
    img->SetData(4, 2, 4, CPlugFileImg::BGRA, data, 0, false, false, false, nullptr, false);
    u8* head = img->GetPixelAddress(0, 1);
    head[0] = 1;   // one grid
    head[1] = 1;   // selected 0
    head[2] = 255; // scale 4
    head[3] = 0;   // offset 0
    u8* rect = img->GetPixelAddress(1, 1);
    rect[0] = 1, rect[1] = 0, rect[2] = 2, rect[3] = 1;
    img->GetPixelAddress(2, 0)[3] = 255; // row 1 up, column 2: height 2
    std::unique_ptr<CGxBicubicGrid> grid(img->CreateBicubicGrid(0, 0));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->m_GridCount, 1u);
    EXPECT_EQ(grid->m_Widths[0], 2u);
    EXPECT_EQ(grid->m_Heights[0], 2u);
    EXPECT_FLOAT_EQ(grid->m_HeightScale, 4.0f);
    EXPECT_FLOAT_EQ(grid->GetSample(0, 1, 1).m_Height, 2.0f);
    EXPECT_FLOAT_EQ(grid->GetSample(0, 0, 0).m_Extra[3], 1.0f);

    // A count above width - 1, a rectangle outside or inverted: no grid.
    head[0] = 4;
    EXPECT_EQ(img->CreateBicubicGrid(0, 0), nullptr);
    head[0] = 1;
    rect[2] = 4;
    EXPECT_EQ(img->CreateBicubicGrid(0, 0), nullptr);
    rect[2] = 0;
    EXPECT_EQ(img->CreateBicubicGrid(0, 0), nullptr);
}

TEST(PlugFileImg, Members)
{
    auto img = NewImage();
    EXPECT_EQ(img->GetMemberCount(), 8u);
    const char* const labels[] = {"Width", "Height", "NbComp", "Format", "MipMap", "Scale2N"};
    for (u32 i = 0; i < 6; ++i)
    {
        const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(CPlugFileImg::ClassId + i);
        ASSERT_NE(member, nullptr) << i;
        EXPECT_STREQ(member->m_Label, labels[i]);
        EXPECT_EQ(member->m_Flags & MwAccess_Write, i == 5 ? u32(MwAccess_Write) : 0u) << labels[i];
    }
}
