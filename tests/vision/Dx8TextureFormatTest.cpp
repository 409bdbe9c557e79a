// Format choice and pixel conversion through the whole upload and fill, on
// the recording backend: one table of image kinds, device lists and the
// first texel each must give.
#include "VisionTestViewport.h"
#include "platform/GlTestHarness.h"

#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileDds.h"
#include "plug/image/PlugFileTga.h"
#include "vision/Dx8TextureFormat.h"
#include "vision/Dx8TextureKeeper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Checks how the Dx8 texture path picks a device format for a bitmap and converts its pixels into
// that format on upload and fill, using the recording backend and, in the last test, an OpenGL
// test device. Each row of the main table builds a viewport whose capability list holds exactly
// the row's formats. It then checks Dx8ChooseTextureFormat, adds the bitmap through BitmapAdd and
// reads the first and last texel of the keeper's fill surface. Other tests cover candidate lists,
// a fill with no conversion, skipped mip levels, DXT pass-through and decoding, and the fallback
// from cube map to a single face.
constexpr u32 Side = 4;

// A bitmap of a Side x Side image whose every pixel is `pixel` (an index
// into a palette of entries {k, 2k, 3k, 200} for a palettised image).
CPlugBitmap* MakeBitmap(u32 mapStore, const std::vector<u8>& pixel, bool palettised, u32 depth)
{
    // Bytes per pixel come from the pixel pattern's length, so {B, G, R} gives 3 and the buffer is
    // 4 x 4 x 3 = 48 bytes.
    const u32 bytes = static_cast<u32>(pixel.size());
    u8* data = new u8[Side * Side * bytes];
    for (u32 i = 0; i < Side * Side; ++i)
        std::memcpy(data + i * bytes, pixel.data(), bytes);
    u8* palette = nullptr;
    if (palettised)
    {
        // There are 256 palette entries of 4 bytes each, in B, G, R, A order. The OpenGL case with
        // index 3 expects 0xC8090603 (A=200, R=9, G=6, B=3) from the entry {3, 6, 9, 200}.
        palette = new u8[1024];
        for (u32 k = 0; k < 256; ++k)
        {
            palette[4 * k] = static_cast<u8>(k);
            palette[4 * k + 1] = static_cast<u8>(2 * k);
            palette[4 * k + 2] = static_cast<u8>(3 * k);
            palette[4 * k + 3] = 200;
        }
    }
    CMwNodRef<CPlugFileTga> image = new CPlugFileTga;
    // Palettised images are passed as Pal8 with the palette attached, and all others as BGRA with
    // no palette.
    image->SetData(Side, Side, bytes, palettised ? CPlugFileImg::Pal8 : CPlugFileImg::BGRA, data,
                   Side * Side * bytes, false, false, false, palette, false);
    auto* bitmap = new CPlugBitmap;
    bitmap->SetImage(image.Get());
    // The masked bits are cleared before mapStore is ORed in, so the bitmap carries only the
    // requested map store and no mip-mapping request.
    bitmap->SetFlags((bitmap->GetFlags() & ~(CPlugBitmap::MapStoreMask | CPlugBitmap::Flag_WantMipMapping |
                                             CPlugBitmap::Flag_DeleteSystemMem)) |
                     mapStore);
    // The colour depth is passed through unchanged and steers the choice: 1 selects the 16-bit
    // candidates, as in the R5G6B5 and A4R4G4B4 rows.
    bitmap->SetWantedColorDepth(depth);
    return bitmap;
}

struct SCase
{
    const char* m_Name;
    u32 m_MapStore;
    std::vector<u8> m_Pixel;
    bool m_Palettised;
    u32 m_Depth; // 1: 16 bits, 2: 32 bits
    // These formats go into the device capability list in this order, and the profile is told that
    // each one is supported.
    std::vector<u32> m_Supported;
    u32 m_Format; // 0: the choice fails
    // The texel bytes are given in memory order. An empty vector skips the surface check, as for
    // depth textures and for rows where the choice fails.
    std::vector<u8> m_Texel;
};

// The sample channels make truncation visible. For R5G6B5, 0xF8>>3=31, 0x44>>2=17 and 0x18>>3=3,
// so 31<<11 | 17<<5 | 3 = 0xFA23, stored little-endian as {0x23, 0xFA}. For X1R5G5B5, green is
// 0x44>>3=8, giving 0x7D03.
const u8 B = 0x18, G = 0x44, R = 0xF8, A = 0x80, C = 0x80;

// More worked texels. Grey 0x80 becomes 16 per 5-bit channel, so X1R5G5B5 is 0x4210 and R5G6B5 is
// 0x8410. With alpha 0x80, A1R5G5B5 sets the top bit (0xFD03), and A4R4G4B4 packs 8, F, 4, 1 into
// 0x8F41. Grey 0x80 with alpha 0x40 gives 0x4888. Palette index 5 expands to the entry {5, 10, 15,
// 200}.
const SCase s_Cases[] = {
    {"rgb at 16 bits takes the second candidate",
     CPlugBitmap::Color,
     {B, G, R},
     false,
     1,
     {RenderFormat_X8R8G8B8, RenderFormat_R5G6B5},
     RenderFormat_R5G6B5,
     {0x23, 0xFA}},
    {"rgb into X1R5G5B5",
     CPlugBitmap::Color,
     {B, G, R},
     false,
     1,
     {RenderFormat_X1R5G5B5},
     RenderFormat_X1R5G5B5,
     {0x03, 0x7D}},
    {"rgb copied into R8G8B8",
     CPlugBitmap::Light,
     {B, G, R},
     false,
     2,
     {RenderFormat_R8G8B8, RenderFormat_X8R8G8B8},
     RenderFormat_R8G8B8,
     {B, G, R}},
    {"rgb into X8R8G8B8 leaves the fourth byte",
     CPlugBitmap::Color,
     {B, G, R},
     false,
     2,
     {RenderFormat_X8R8G8B8},
     RenderFormat_X8R8G8B8,
     {B, G, R, 0}},
    {"grey into L8",
     CPlugBitmap::Color,
     {C},
     false,
     2,
     {RenderFormat_X8R8G8B8, RenderFormat_L8},
     RenderFormat_L8,
     {C}},
    {"grey into X8R8G8B8",
     CPlugBitmap::Color,
     {C},
     false,
     2,
     {RenderFormat_X8R8G8B8},
     RenderFormat_X8R8G8B8,
     {C, C, C, 0}},
    {"grey into R8G8B8",
     CPlugBitmap::Color,
     {C},
     false,
     2,
     {RenderFormat_R8G8B8},
     RenderFormat_R8G8B8,
     {C, C, C}},
    {"grey into X1R5G5B5",
     CPlugBitmap::Color,
     {C},
     false,
     1,
     {RenderFormat_X1R5G5B5},
     RenderFormat_X1R5G5B5,
     {0x10, 0x42}},
    {"grey into R5G6B5",
     CPlugBitmap::Color,
     {C},
     false,
     1,
     {RenderFormat_R5G6B5},
     RenderFormat_R5G6B5,
     {0x10, 0x84}},
    {"argb copied into A8R8G8B8",
     CPlugBitmap::Color,
     {B, G, R, A},
     false,
     2,
     {RenderFormat_A4R4G4B4, RenderFormat_A8R8G8B8},
     RenderFormat_A8R8G8B8,
     {B, G, R, A}},
    {"argb into A1R5G5B5",
     CPlugBitmap::Color,
     {B, G, R, A},
     false,
     2,
     {RenderFormat_A1R5G5B5},
     RenderFormat_A1R5G5B5,
     {0x03, 0xFD}},
    {"argb at 16 bits into A4R4G4B4",
     CPlugBitmap::Color,
     {B, G, R, A},
     false,
     1,
     {RenderFormat_A8R8G8B8, RenderFormat_A4R4G4B4},
     RenderFormat_A4R4G4B4,
     {0x41, 0x8F}},
    {"grey and alpha into A8R8G8B8",
     CPlugBitmap::Color,
     {C, 0x40},
     false,
     2,
     {RenderFormat_A8R8G8B8},
     RenderFormat_A8R8G8B8,
     {C, C, C, 0x40}},
    {"grey and alpha into A4R4G4B4",
     CPlugBitmap::Color,
     {C, 0x40},
     false,
     2,
     {RenderFormat_A4R4G4B4},
     RenderFormat_A4R4G4B4,
     {0x88, 0x48}},
    {"indices kept in P8",
     CPlugBitmap::Color,
     {5},
     true,
     2,
     {RenderFormat_X8R8G8B8, RenderFormat_P8},
     RenderFormat_P8,
     {5}},
    {"indices expanded into X8R8G8B8",
     CPlugBitmap::Color,
     {5},
     true,
     2,
     {RenderFormat_X8R8G8B8},
     RenderFormat_X8R8G8B8,
     {5, 10, 15, 0}},
    {"indices expanded into A8R8G8B8",
     CPlugBitmap::Color,
     {5},
     true,
     2,
     {RenderFormat_A8R8G8B8},
     RenderFormat_A8R8G8B8,
     {5, 10, 15, 200}},
    {"normals into A8R8G8B8 get alpha 255",
     CPlugBitmap::NxNyNz,
     {B, G, R},
     false,
     2,
     {RenderFormat_A8R8G8B8},
     RenderFormat_A8R8G8B8,
     {B, G, R, 255}},
    {"heights into displacement",
     CPlugBitmap::DispHH1,
     {0x30},
     false,
     2,
     {RenderFormat_X8R8G8B8},
     RenderFormat_X8R8G8B8,
     {255, 0x30, 0x30, 0}},
    {"flat heights into derivatives",
     CPlugBitmap::Height2DuDv,
     {0x30},
     false,
     2,
     {RenderFormat_L6V5U5, RenderFormat_X8L8V8U8},
     RenderFormat_X8L8V8U8,
     {0, 0, 255, 0}},
    {"no candidate supported", CPlugBitmap::Color, {B, G, R}, false, 2, {RenderFormat_A8R8G8B8}, 0, {}},
    {"depth textures",
     CPlugBitmap::Depth,
     {0},
     false,
     1,
     {RenderFormat_D24S8, RenderFormat_D16},
     RenderFormat_D16,
     {}},
};
} // namespace

TEST(Dx8TextureFormat, ChoiceAndConversionTable)
{
    for (const SCase& c : s_Cases)
    {
        // Each case's name is attached to its failures, so a failing row can be told apart inside
        // the loop.
        SCOPED_TRACE(c.m_Name);
        // Support is registered as depth-stencil texture support for Depth map stores and as plain
        // texture support otherwise. This must match the capability list chosen below.
        SRenderProfile profile = RenderProfilePc2();
        for (const u32 format : c.m_Supported)
            profile.AddSupport(format, c.m_MapStore == CPlugBitmap::Depth ? RenderSupport_DsTexture
                                                                          : RenderSupport_Texture);
        SVisionTestViewport viewport(profile);
        // The capability list is overwritten with exactly the row's formats, so candidates outside
        // it cannot be picked.
        CExactArray<u32>& list = c.m_MapStore == CPlugBitmap::Depth
                                     ? viewport->m_DeviceCaps.m_DepthTextureFormats
                                     : viewport->m_DeviceCaps.m_TextureFormats;
        list.SetCount(static_cast<u32>(c.m_Supported.size()));
        for (u32 i = 0; i < list.GetCount(); ++i)
            list[i] = c.m_Supported[i];
        CMwNodRef<CPlugBitmap> bitmap = MakeBitmap(c.m_MapStore, c.m_Pixel, c.m_Palettised, c.m_Depth);
        bool cube = false;
        // The cube flag is an output of the choice and is not checked here.
        EXPECT_EQ(Dx8ChooseTextureFormat(*viewport.m_Viewport, *bitmap, cube), c.m_Format);
        const u32 added = viewport->BitmapAdd(bitmap.Get());
        // BitmapAdd adds one texture exactly when a format could be chosen. A row with format 0
        // must add nothing and goes straight to the next case.
        ASSERT_EQ(added, c.m_Format != 0 ? 1u : 0u);
        if (added == 0)
            continue;
        // After a successful BitmapAdd, the bitmap's renderer data holds its texture keeper.
        const CDx8TextureKeeper* keeper = static_cast<CDx8TextureKeeper*>(bitmap->m_RendererData);
        // Given the table, where P8 appears only in palettised rows, the expression expects
        // palette slot 0 for every palettised image, whether it is kept as P8 or expanded. Every
        // other image expects NoPalette.
        EXPECT_EQ(keeper->GetPaletteSlot(),
                  c.m_Format == RenderFormat_P8 || (c.m_Palettised && c.m_Format != RenderFormat_P8)
                      ? 0u
                      : u32(CDx8TextureKeeper::NoPalette));
        if (!c.m_Texel.empty())
        {
            CRenderSurface* surface = keeper->GetFillTexture()->GetSurface(0, 0);
            // The last texel is found through GetRow rather than an offset from the first one, so
            // a padded pitch is taken into account. With 3-byte texels it lies 9 bytes into row 3.
            const u8* last = surface->GetRow(Side - 1) + (Side - 1) * c.m_Texel.size();
            EXPECT_EQ(std::vector<u8>(surface->GetBits(), surface->GetBits() + c.m_Texel.size()), c.m_Texel);
            EXPECT_EQ(std::vector<u8>(last, last + c.m_Texel.size()), c.m_Texel);
        }
        // All resources are released so the next row starts from an empty viewport.
        viewport->RemoveAllResources(0);
    }
}

TEST(Dx8TextureFormat, CandidateListsByDepth)
{
    u32 count = 0;
    // A depth-texture request at depth 4 returns all six depth formats, in the order below.
    const u32* list = Dx8TextureCandidates(CPlugBitmap::Depth, 4, false, false, true, count);
    ASSERT_EQ(count, 6u);
    EXPECT_EQ(std::vector<u32>(list, list + count),
              (std::vector<u32>{RenderFormat_D16, RenderFormat_D15S1, RenderFormat_D32, RenderFormat_D24X8,
                                RenderFormat_D24X4S4, RenderFormat_D24S8}));
    // A colour request with alpha returns the three alpha formats, 32-bit first.
    list = Dx8TextureCandidates(CPlugBitmap::Color, 4, false, true, false, count);
    EXPECT_EQ(std::vector<u32>(list, list + count),
              (std::vector<u32>{RenderFormat_A8R8G8B8, RenderFormat_A1R5G5B5, RenderFormat_A4R4G4B4}));
    // NormPal16b has no candidate list: the call returns null and sets count to 0.
    EXPECT_EQ(Dx8TextureCandidates(CPlugBitmap::NormPal16b, 2, false, false, false, count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(Dx8TextureFormat, PairWithoutConversionClearsTheLevelAndFails)
{
    SRenderProfile profile = RenderProfilePc2();
    // The only supported format is W11V11U10, and there is no conversion from 2-byte Height2DuDv
    // pixels into it.
    profile.AddSupport(RenderFormat_W11V11U10, RenderSupport_Texture);
    SVisionTestViewport viewport(profile);
    CExactArray<u32>& list = viewport->m_DeviceCaps.m_TextureFormats;
    list.SetCount(1);
    list[0] = RenderFormat_W11V11U10;
    CMwNodRef<CPlugBitmap> bitmap = MakeBitmap(CPlugBitmap::Height2DuDv, {0x30, 0x30}, false, 2);
    // The log collector is reset so the exact text check below sees only this fill's message.
    GetLog().GetCollector().Reset();
    CDx8TextureKeeper keeper(viewport.m_Viewport.Get());
    // The upload still succeeds, because it only creates the texture. The missing conversion shows
    // up at Fill.
    ASSERT_TRUE(keeper.Upload(bitmap.Get()));
    CRenderSurface* surface = keeper.GetFillTexture()->GetSurface(0, 0);
    // The level is filled with 0xAB so that a cleared level can be told apart from one left
    // untouched.
    std::memset(surface->GetBits(), 0xAB, surface->GetPitch() * Side);
    EXPECT_FALSE(keeper.Fill(bitmap.Get()));
    EXPECT_EQ(surface->GetBits()[0], 0u);
    EXPECT_EQ(std::string(GetLog().GetCollector().GetText().GetText()),
              "Dx8TextureKeeper : no conversion of 2-byte pixels into W11V11U10, level cleared.\r\n");
    keeper.Release();
}

TEST(Dx8TextureFormat, LevelsTheImageDoesNotHaveAreClearedNotRead)
{
    // Quality discards skip three levels of a 4 x 4 chain of three: the
    // texture's only level has no source level.
    SVisionTestViewport viewport(RenderProfilePc2());
    CMwNodRef<CPlugBitmap> bitmap = MakeBitmap(CPlugBitmap::Color, {B, G, R, A}, false, 2);
    bitmap->SetMipMapOptions(true, false, false, false, false);
    ASSERT_TRUE(bitmap->GenerateMipMaps());
    for (const auto& [member, value] : {std::pair{CPlugBitmap::Member_QualityLow1NbMipDiscard, 1u},
                                        {CPlugBitmap::Member_QualityLow2NbMipDiscard, 2u}})
    {
        CMwMemberPath path;
        path.SetFromMemberIds({member});
        ASSERT_EQ(bitmap->ParamSet(&path, &value), MwParam_Ok);
    }
    // Texture quality is a static shared by all bitmaps. It is put back to 0 before the assertion,
    // so a failing upload cannot leave the quality setting raised for later tests.
    CPlugBitmap::s_TextureQuality = 2;
    CDx8TextureKeeper keeper(viewport.m_Viewport.Get());
    const bool uploaded = keeper.Upload(bitmap.Get());
    CPlugBitmap::s_TextureQuality = 0;
    ASSERT_TRUE(uploaded);
    ASSERT_EQ(keeper.GetSkippedLevels(), 3u);
    CRenderSurface* surface = keeper.GetFillTexture()->GetSurface(0, 0);
    // Garbage is written over the single RGBA texel, so the zeros checked below must come from
    // Fill clearing the level.
    std::memset(surface->GetBits(), 0xAB, 4);
    EXPECT_TRUE(keeper.Fill(bitmap.Get()));
    EXPECT_EQ(std::vector<u8>(surface->GetBits(), surface->GetBits() + 4), std::vector<u8>(4, 0));
    keeper.Release();
}

namespace
{
CPlugBitmap* BlockBitmap(CPlugFileImg* image, u32 mode, u32 side, const u8* blocks, u32 bytes)
{
    // The blocks are copied into a new heap buffer, which is handed to SetData.
    u8* data = new u8[bytes];
    std::memcpy(data, blocks, bytes);
    // The mode number is cast to the image compression mode. The bytes-per-pixel argument is 4
    // whatever the block format.
    image->SetData(side, side, 4, static_cast<CPlugFileImg::ECompressMode>(mode), data, bytes, false, false,
                   false, nullptr, false);
    auto* bitmap = new CPlugBitmap;
    bitmap->SetImage(image);
    bitmap->SetFlags(bitmap->GetFlags() &
                     ~(CPlugBitmap::Flag_WantMipMapping | CPlugBitmap::Flag_DeleteSystemMem));
    return bitmap;
}
} // namespace

TEST(Dx8TextureFormat, DxtBlocksPassThroughRowByRowOnAPaddedPitch)
{
    SRenderProfile profile = RenderProfilePc2();
    // Four bytes of padding per row make the pitch differ from the packed row size. A 64-wide DXT5
    // image has 16 blocks of 16 bytes per row, 256 bytes, so the pitch becomes 260.
    profile.m_RowPadding = 4;
    SVisionTestViewport viewport(profile);
    std::vector<u8> blocks(16 * 16 * 16);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<u8>(i % 251);
    CMwNodRef<CPlugFileTga> image = new CPlugFileTga;
    CMwNodRef<CPlugBitmap> bitmap =
        BlockBitmap(image.Get(), CPlugFileImg::DXT5, 64, blocks.data(), static_cast<u32>(blocks.size()));
    ASSERT_EQ(viewport->BitmapAdd(bitmap.Get()), 1u);
    const auto* keeper = static_cast<CDx8TextureKeeper*>(bitmap->m_RendererData);
    EXPECT_EQ(keeper->m_Format, u32(RenderFormat_DXT5));
    CRenderSurface* surface = keeper->GetFillTexture()->GetSurface(0, 0);
    ASSERT_EQ(surface->GetPitch(), 260u);
    for (u32 row = 0; row < 16; ++row)
        EXPECT_EQ(std::memcmp(surface->GetRow(row), blocks.data() + row * 256, 256), 0) << row;
    viewport->RemoveAllResources(0);
}

TEST(Dx8TextureFormat, DxtWithoutDeviceSupportIsDecodedIntoTheChosenFormat)
{
    SVisionTestViewport viewport(RenderProfileNoDxt());
    // Four DXT1 blocks of plain red (both end colours 0xF800, every index 0).
    const u8 red[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    u8 blocks[32];
    for (u32 i = 0; i < 4; ++i)
        std::memcpy(blocks + 8 * i, red, 8);
    CMwNodRef<CPlugFileTga> image = new CPlugFileTga;
    CMwNodRef<CPlugBitmap> bitmap = BlockBitmap(image.Get(), CPlugFileImg::DXT1, 8, blocks, sizeof(blocks));
    ASSERT_EQ(viewport->BitmapAdd(bitmap.Get()), 1u);
    const auto* keeper = static_cast<CDx8TextureKeeper*>(bitmap->m_RendererData);
    EXPECT_EQ(keeper->m_Format, u32(RenderFormat_A8R8G8B8));
    CRenderSurface* surface = keeper->GetFillTexture()->GetSurface(0, 0);
    // The last pixel is in row 7, column 7, at 4 bytes per A8R8G8B8 texel.
    const u8* last = surface->GetRow(7) + 7 * 4;
    // The shared block decoder widens 5-bit red 31 to 0xF8.
    EXPECT_EQ(std::vector<u8>(last, last + 4), (std::vector<u8>{0, 0, 0xF8, 255}));
    viewport->RemoveAllResources(0);
}

TEST(Dx8TextureFormat, CubeBecomesTheChosenFaceWithoutCubeTextures)
{
    SVisionTestViewport viewport(RenderProfileNoCube());
    u8* data = new u8[6 * Side * Side * 4];
    for (u32 face = 0; face < 6; ++face)
        std::memset(data + face * Side * Side * 4, static_cast<int>(10 * face), Side * Side * 4);
    CMwNodRef<CPlugFileDds> image = new CPlugFileDds;
    image->SetData(Side, Side, 4, CPlugFileImg::BGRA, data, 6 * Side * Side * 4, false, false, true, nullptr,
                   false);
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    bitmap->SetImage(image.Get());
    bitmap->SetFlags(bitmap->GetFlags() &
                     ~(CPlugBitmap::Flag_WantMipMapping | CPlugBitmap::Flag_DeleteSystemMem));
    ASSERT_TRUE(bitmap->IsCubeMap());
    CMwMemberPath path;
    path.SetFromMemberIds({CPlugBitmap::Member_CubeMapAuto2dFace});
    const u32 face = 3; // faces are counted from 1: the third, +Y
    ASSERT_EQ(bitmap->ParamSet(&path, &face), MwParam_Ok);
    ASSERT_EQ(viewport->BitmapAdd(bitmap.Get()), 1u);
    const auto* keeper = static_cast<CDx8TextureKeeper*>(bitmap->m_RendererData);
    EXPECT_EQ(keeper->m_ResourceType, u32(RenderResource_Texture));
    // Face 3, counted from 1, is stored at index 2, whose bytes are 10*2 = 20.
    EXPECT_EQ(keeper->GetFillTexture()->GetSurface(0, 0)->GetBits()[0], 20u);
    viewport->RemoveAllResources(0);
}

TEST(Dx8TextureFormat, UploadedTexturesDrawTheirTexelsThroughOpenGl)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(Side, Side));
    ASSERT_TRUE(device);
    CMwNodRef<CVisionViewportDx8> viewport = new CVisionViewportDx8;
    viewport->SetDeviceForTests(system, device.Get());
    // The video budget is set so BitmapAdd has room to create the textures.
    viewport->m_VideoByteFree = s32(SVisionTestViewport::VideoBudget);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    // Colour and alpha both come straight from the texture, so each pixel read back is the sampled
    // texel, unchanged by the white vertex colour.
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_SelectArg1);
    device->SetTextureStageState(0, RenderStage_ColorArg1, RenderTa_Texture);
    device->SetTextureStageState(0, RenderStage_AlphaOp, RenderTop_SelectArg1);
    device->SetTextureStageState(0, RenderStage_AlphaArg1, RenderTa_Texture);

    struct SGlCase
    {
        const char* m_Name;
        std::vector<u8> m_Pixel;
        bool m_Palettised;
        u32 m_Format;
        u32 m_Expected; // A, R, G, B
    };
    // The expected colours are in A, R, G, B order. Formats without alpha read back as 0xFF, and
    // 5-bit red 31 reads back as 0xFF.
    const SGlCase cases[] = {
        {"32-bit", {0x30, 0x20, 0x10, 0x40}, false, RenderFormat_A8R8G8B8, 0x40102030},
        {"16-bit", {0x00, 0x00, 0xF8}, false, RenderFormat_R5G6B5, 0xFFFF0000},
        {"L8", {0x40}, false, RenderFormat_L8, 0xFF404040},
        {"P8", {3}, true, RenderFormat_P8, 0xC8090603},
    };
    for (const SGlCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        CExactArray<u32>& list = viewport->m_DeviceCaps.m_TextureFormats;
        list.SetCount(1);
        list[0] = c.m_Format;
        CMwNodRef<CPlugBitmap> bitmap = MakeBitmap(CPlugBitmap::Color, c.m_Pixel, c.m_Palettised, 2);
        ASSERT_EQ(viewport->BitmapAdd(bitmap.Get()), 1u);
        const auto* keeper = static_cast<CDx8TextureKeeper*>(bitmap->m_RendererData);
        ASSERT_EQ(keeper->m_Format, c.m_Format);
        // The palette is made current only for keepers that hold a palette slot, as the P8 case
        // does.
        if (keeper->GetPaletteSlot() != CDx8TextureKeeper::NoPalette)
            device->SetCurrentTexturePalette(keeper->GetPaletteSlot());
        device->SetTexture(0, keeper->GetTexture());
        // The target is cleared to a colour that no case expects, so any pixel left undrawn fails
        // the comparison.
        device->Clear(0, nullptr, RenderClear_Target, 0xFF336699, 1.0f, 0);
        device->BeginScene();
        EXPECT_EQ(GlDrawQuad(*device, -0.5f, -0.5f, Side - 0.5f, Side - 0.5f, 0xFFFFFFFF), RenderOk);
        device->EndScene();
        device->SetTexture(0, nullptr);
        // The quad covers every pixel, so every position in the expected picture is the same
        // colour.
        SGlPicture expected(Side, Side);
        for (u32 i = 0; i < Side * Side; ++i)
            expected.Set(i % Side, i / Side, c.m_Expected);
        EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, std::string("keeper-") + c.m_Name, 1,
                                  0, true));
        // Resources are removed before the next case reuses the same capability list.
        viewport->RemoveAllResources(0);
    }

    // A DXT1 image the device takes as it is: one plain red block.
    const u8 red[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    viewport->m_DeviceCaps.m_TextureFormats.SetCount(1);
    viewport->m_DeviceCaps.m_TextureFormats[0] = RenderFormat_DXT1;
    // DXT support has to be flagged in the capabilities as well as listed, or the DXT1 format
    // would not be taken as it is.
    viewport->m_DeviceCaps.m_IsDxtSupported[0] = 1;
    CMwNodRef<CPlugFileTga> image = new CPlugFileTga;
    CMwNodRef<CPlugBitmap> bitmap = BlockBitmap(image.Get(), CPlugFileImg::DXT1, Side, red, sizeof(red));
    ASSERT_EQ(viewport->BitmapAdd(bitmap.Get()), 1u);
    const auto* keeper = static_cast<CDx8TextureKeeper*>(bitmap->m_RendererData);
    EXPECT_EQ(keeper->m_Format, u32(RenderFormat_DXT1));
    device->SetTexture(0, keeper->GetTexture());
    device->BeginScene();
    GlDrawQuad(*device, -0.5f, -0.5f, Side - 0.5f, Side - 0.5f, 0xFFFFFFFF);
    device->EndScene();
    device->SetTexture(0, nullptr);
    SGlPicture expected(Side, Side);
    for (u32 i = 0; i < Side * Side; ++i)
        expected.Set(i % Side, i / Side, 0xFFF80000);
    // The comparison here is passed 7 where the earlier cases pass 1, and the expected red is
    // 0xF8, not 0xFF.
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "keeper-dxt1", 7, 0, true));
    viewport->RemoveAllResources(0);
    // The viewport is dropped before the state cache is detached from the device and reset, so
    // later tests do not see this device's state.
    viewport = nullptr;
    Dx8StateCache::SetDevice(nullptr);
    Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
}
