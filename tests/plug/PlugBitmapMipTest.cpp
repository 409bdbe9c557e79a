/*
 * Tests mipmap generation and the normal-map and sphere-map helpers of CPlugBitmap on small images
 * built in memory. MakeBitmap fills a TGA image row by row with components interleaved and wraps
 * it in a bitmap; the tests then generate mip levels and read them back with GetMipLevelOffset,
 * checking chain sizes, the filter kernel, alpha fading, fixed borders and images that are not
 * filtered. Further tests build normal maps from height maps, quantize normals into a palette, and
 * check that sphere-map tables are cached per size and used by the light and clearing routines.
 */
#include "foundation/param/MwMemberPath.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileTga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A bitmap over a w x h image of nbComp components filled by texel(x, y, c).
template <class F>
CMwNodRef<CPlugBitmap> MakeBitmap(u32 w, u32 h, u32 nbComp, F texel)
{
    CMwNodRef<CPlugFileTga> tga = new CPlugFileTga;
    // The image is given no data here and filled below; byte (y·w + x)·nbComp + c holds component
    // c of texel (x, y).
    tga->SetData(w, h, nbComp, CPlugFileImg::BGRA, nullptr, 0, false, false, false, nullptr, false);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
            for (u32 c = 0; c < nbComp; ++c)
                tga->GetData()[(y * w + x) * nbComp + c] = static_cast<u8>(texel(x, y, c));
    CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
    b->SetImage(tga.Get());
    return b;
}
} // namespace

TEST(PlugBitmapMips, KernelValues)
{
    const f32(&k)[4][4] = CPlugBitmap::GetMipKernel();
    EXPECT_EQ(&k, &CPlugBitmap::GetMipKernel()); // computed once
    EXPECT_NEAR(k[1][1], 0.2269, 1e-4);
    EXPECT_NEAR(k[0][1], 0.01127, 1e-4);
    EXPECT_NEAR(k[0][0], 0.00056, 1e-5);
    f32 sum = 0.0f;
    for (const auto& row : k)
        for (f32 v : row)
            sum += v;
    // The weights sum to 1, so filtering a uniform image keeps it uniform.
    EXPECT_NEAR(sum, 1.0f, 1e-6);
}

TEST(PlugBitmapMips, ChainSizesAndWrapping)
{
    // 4x2 gives 4x2, 2x1, 1x1; a uniform image stays uniform, and the 1x1
    // level takes half of each of the two texels above it.
    CMwNodRef<CPlugBitmap> b = MakeBitmap(4, 2, 3, [](u32 x, u32, u32) { return x < 2 ? 200 : 100; });
    ASSERT_TRUE(b->GenerateMipMaps());
    const CPlugFileImg* image = b->GetImage();
    EXPECT_TRUE(image->AreMipMapInSystem());
    // 4x2, 2x1 and 1x1 hold 8 + 2 + 1 texels of 3 bytes, 33 bytes, read from the data size or,
    // when that is 0, from the image size.
    EXPECT_EQ(image->GetDataSize() == 0 ? image->GetImageByteSize() : image->GetDataSize(), (8u + 2 + 1) * 3);
    u32 w = 0, h = 0;
    const u8* last = image->GetMipLevelOffset(0, 2, nullptr, &w, &h);
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(h, 1u);
    const u8* level1 = image->GetMipLevelOffset(0, 1, nullptr, nullptr, nullptr);
    // Bytes 0 and 3 of level 1 are the first component of its two texels, 3 bytes apart.
    EXPECT_EQ(last[0], static_cast<u8>((level1[0] + level1[3]) / 2));
    // A second call on a bitmap that already has its levels still returns true.
    EXPECT_TRUE(b->GenerateMipMaps()); // already held
}

TEST(PlugBitmapMips, AlphaFadeAndFixedBorders)
{
    for (f32 lower : {0.0f, 1.0f})
    {
        CMwNodRef<CPlugBitmap> b = MakeBitmap(256, 256, 4, [](u32, u32, u32) { return 255; });
        b->SetMipMapOptions(true, false, false, false, false);
        // Enabling the flag makes the fade follow MipMapLowerAlpha, set through its member just
        // below.
        b->SetFlags(b->GetFlags() | CPlugBitmap::Flag_LowerAlphaEnable);
        CMwMemberPath path;
        path.SetFromMemberIds({CPlugBitmap::Member_MipMapLowerAlpha});
        b->ParamSet(&path, &lower);
        ASSERT_TRUE(b->GenerateMipMaps());
        const u8* level1 = b->GetImage()->GetMipLevelOffset(0, 1, nullptr, nullptr, nullptr);
        const u8* last = b->GetImage()->GetMipLevelOffset(0, 8, nullptr, nullptr, nullptr);
        // With 0 the alpha of an all-white image drops to 223 at level 1 and to 0 at level 8, the
        // 1x1 level of 256x256; with 1 it stays 255, and the colour stays 255 either way.
        EXPECT_EQ(level1[3], lower == 0.0f ? 223 : 255);
        EXPECT_EQ(last[3], static_cast<u8>(lower * 255));
        EXPECT_EQ(level1[0], 255);
    }
    // Fixed U borders: both columns of the 2x2 level copy the source's edge
    // columns at the first and last rows.
    CMwNodRef<CPlugBitmap> f = MakeBitmap(4, 4, 3, [](u32 x, u32 y, u32) { return 10 * x + 50 * y; });
    f->SetMipMapOptions(true, true, false, true, false);
    ASSERT_TRUE(f->GenerateMipMaps());
    const u8* level1 = f->GetImage()->GetMipLevelOffset(0, 1, nullptr, nullptr, nullptr);
    // Level-1 texels have 3 bytes: texel (1,0) at byte 3 takes source (3,0), 10·3 = 30; texel
    // (0,1) at byte 6 takes (0,3), 50·3 = 150; texel (1,1) takes (3,3), 30 + 150 = 180.
    EXPECT_EQ(level1[0], 0);
    EXPECT_EQ(level1[3], 30);
    EXPECT_EQ(level1[6], 150);
    EXPECT_EQ(level1[9], 180);
}

TEST(PlugBitmapMips, ImagesThatAreNotFiltered)
{
    CMwNodRef<CPlugFileTga> cube = new CPlugFileTga;
    cube->SetData(4, 4, 4, CPlugFileImg::BGRA, nullptr, 0, false, false, true, nullptr, false);
    CMwNodRef<CPlugFileTga> pal = new CPlugFileTga;
    pal->SetData(4, 4, 1, CPlugFileImg::Pal8, nullptr, 0, false, false, false, nullptr, false);
    CMwNodRef<CPlugFileTga> dxt = new CPlugFileTga;
    dxt->SetData(4, 4, 4, CPlugFileImg::DXT1, nullptr, 0, false, false, false, nullptr, false);
    for (CPlugFileImg* image : {static_cast<CPlugFileImg*>(cube.Get()), static_cast<CPlugFileImg*>(pal.Get()),
                                static_cast<CPlugFileImg*>(dxt.Get())})
    {
        CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
        b->SetImage(image);
        // A cube, a palette and a DXT1 image each make the bitmap want no mipmaps, and generation
        // fails without putting levels in system memory.
        EXPECT_FALSE(b->WantMipMapping()); // follows the image
        EXPECT_FALSE(b->GenerateMipMaps());
        EXPECT_FALSE(image->AreMipMapInSystem());
    }
}

TEST(PlugBitmapMips, NormalMapsFromAFlatHeightMap)
{
    CMwNodRef<CPlugBitmap> b = MakeBitmap(4, 4, 1, [](u32, u32, u32) { return 90; });
    std::vector<u8> bytes;
    u32 w = 0, h = 0, bpt = 0;
    // A flat height map gives one normal everywhere; with mipmaps, 16 + 4 + 1 texels of 3 bytes
    // are built.
    ASSERT_TRUE(b->BuildNormalMap(&bytes, w, h, bpt, CPlugBitmap::NxNyNz, nullptr, nullptr, 0, true));
    EXPECT_EQ(bpt, 3u);
    ASSERT_EQ(bytes.size(), (16u + 4 + 1) * 3);
    EXPECT_EQ((std::vector<u8>{bytes[0], bytes[1], bytes[2]}), (std::vector<u8>{255, 127, 127}));
    // Without mipmaps NxNy stores two 16-bit values per texel, low byte first, each 32767 for a
    // flat map.
    ASSERT_TRUE(b->BuildNormalMap(&bytes, w, h, bpt, CPlugBitmap::NxNy, nullptr, nullptr, 0, false));
    ASSERT_EQ(bytes.size(), 16u * 4);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 32767);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 32767);

    // A slope along x tilts the normal against it.
    CMwNodRef<CPlugBitmap> s = MakeBitmap(4, 1, 1, [](u32 x, u32, u32) { return 60 * x; });
    s->SetMipMapOptions(false, false, false, false, false);
    s->SetMapStore(CPlugBitmap::Height2NxNyNz);
    std::vector<f32> floats;
    ASSERT_TRUE(s->GetNormalsAsFloats(floats, w, h, 0, true));
    ASSERT_EQ(floats.size(), 12u);
    const f32 dU = (120.0f - 0.0f) / 255.0f; // texel 1: h(2) - h(0)
    // With heights 0, 60, 120, 180 the difference at texel 1 is 120/255 ≈ 0.471, so len = √(0.886
    // + 16) ≈ 4.109, giving x ≈ −0.229 and z ≈ 0.973 at floats 3 and 5, three floats per texel.
    const f32 len = std::sqrt(4 * dU * dU + 16.0f);
    EXPECT_NEAR(floats[3], -2 * dU / len, 1e-6);
    EXPECT_NEAR(floats[5], 4.0f / len, 1e-6);
}

TEST(PlugBitmapMips, QuantizeNormals)
{
    std::vector<f32> same(2000, 0.25f);
    std::vector<u8> indices(1000, 7);
    u32 palette[256] = {};
    palette[1] = 0x12345678;
    // 1000 normals of two floats each, all equal, so one palette entry serves them all.
    CPlugBitmap::QuantizeNormals(same.data(), 1000, indices.data(), palette);
    EXPECT_EQ(std::count(indices.begin(), indices.end(), 0), 1000);
    // Entry 1 is left as it was when only one entry is used.
    EXPECT_EQ(palette[1], 0x12345678u);
    const u8* bytes = reinterpret_cast<const u8*>(&palette[0]);
    EXPECT_EQ(bytes[3], 255);
    // sin(0.25) ≈ 0.247, so byte 0 is 1.247·127.5 ≈ 159.
    EXPECT_EQ(bytes[0], static_cast<u8>((std::sin(0.25f) + 1) * 127.5f));

    // Two clusters split into two boxes; the flat normal is (127, 127, 255).
    const std::vector<f32> two = {0.0f, 0.0f, 0.6f, 0.0f, 0.0f, 0.0f, 0.6f, 0.0f};
    u8 idx[4] = {};
    CPlugBitmap::QuantizeNormals(two.data(), 4, idx, palette);
    // Normals 0 and 2 are (0, 0) and normals 1 and 3 are (0.6, 0): the same pair gets the same
    // index.
    EXPECT_EQ(idx[0], idx[2]);
    EXPECT_EQ(idx[1], idx[3]);
    EXPECT_NE(idx[0], idx[1]);
    EXPECT_EQ(palette[idx[0]], 0xFFFF7F7Fu);
}

TEST(PlugBitmapSphereMaps, TablesAreCachedPerSize)
{
    const GmVec3* two = CPlugBitmap::GetSphereMapNormals(2);
    EXPECT_EQ(two, CPlugBitmap::GetSphereMapNormals(2));
    for (u32 i = 0; i < 4; ++i)
    {
        // Size 2 has 4 texels, each 0.5 from the centre on both axes with the first row at y −0.5,
        // so z is √(1 − 0.25 − 0.25) ≈ 0.7071.
        EXPECT_FLOAT_EQ(std::fabs(two[i].x), 0.5f);
        EXPECT_FLOAT_EQ(two[i].y, i < 2 ? -0.5f : 0.5f);
        EXPECT_NEAR(two[i].z, 0.70710678, 1e-6);
    }
    // Size 8: the corner texel is outside; the texel beside the rim is on it.
    const GmVec3* eight = CPlugBitmap::GetSphereMapNormals(8);
    // A texel outside the disc holds 2.0 in x.
    EXPECT_EQ(eight[0].x, 2.0f);
    EXPECT_NE(eight, two);
    const GmVec3* reflections = CPlugBitmap::GetSphereMapReflections(2);
    // Reflecting the view (0, 0, 1) gives 2·nz·n − (0, 0, 1): z = 2·0.5 − 1 = 0 and x =
    // 2·0.7071·(−0.5).
    EXPECT_NEAR(reflections[0].z, 2 * 0.5 - 1, 1e-6);
    EXPECT_NEAR(reflections[0].x, 2 * -0.5 * 0.70710678, 1e-6);
    EXPECT_EQ(CPlugBitmap::GetSphereMapReflections(8)[0].x, 2.0f);
}

TEST(PlugBitmapSphereMaps, LightSplatsAndClearing)
{
    // Diffuse red from the view axis: d = 0.7071 on every texel of size 2.
    std::vector<u8> map(2 * 8, 0); // 2 rows of 2 texels of 4 bytes
    const f32 red[3] = {1.0f, 0.0f, 0.0f};
    // A size-2 entry with 4 bytes per texel and rows 8 bytes apart; light along the view lights
    // each texel by nz ≈ 0.7071, so red gets 255·0.7071 ≈ 180, in byte 2.
    CPlugBitmap::AddDiffuseLight(2, 4, map.data(), 8, GmVec3{0, 0, 1}, red);
    EXPECT_EQ((std::vector<u8>{map[0], map[1], map[2], map[3]}), (std::vector<u8>{0, 0, 180, 0}));
    CPlugBitmap::AddDiffuseLight(2, 4, map.data(), 8, GmVec3{0, 0, 1}, red);
    // A second splat would reach 360; it stops at 255.
    EXPECT_EQ(map[14], 255); // clamped
    // Specular into an entry taller than wide reads the table of its height.
    std::vector<u8> tall(4 * 2 * 3, 0);
    // The entry is 2 wide and 4 tall, 3 bytes per texel, rows 6 bytes apart, so the size-4 table
    // is read; row 1 texel 1 starts at byte 9 and reads reflection 1·4 + 1.
    CPlugBitmap::AddSpecularLight(2, 4, 3, tall.data(), 6, GmVec3{0, 0, 1}, 0x0000FFu, 1.0f);
    const GmVec3 r = CPlugBitmap::GetSphereMapReflections(4)[1 * 4 + 1];
    EXPECT_EQ(tall[1 * 6 + 3], static_cast<u8>(255.0f * r.z));
    EXPECT_EQ(tall[1 * 6 + 5], 0);
    // Clearing leaves the bytes beyond each row.
    CPlugBitmap::ClearTexels(1, 2, 4, map.data(), 8);
    EXPECT_EQ(map[2], 0);
    EXPECT_EQ(map[10], 0);
    EXPECT_EQ(map[6], 255);
    EXPECT_EQ(map[14], 255);
}
