// The texture keeper on the recording backend: sizing rules, the log lines,
// the counters across loss, restore and release, and out of memory.
#include "VisionTestViewport.h"

#include "foundation/LogCapture.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/image/PlugBitmap.h"
#include "vision/Dx8TextureKeeper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Sets one bitmap member through a one-element member path and the generic parameter interface.
// The ASSERT_EQ can only return from this helper, so a refused member lets the calling test run
// on.
void SetBitmapMember(CPlugBitmap* bitmap, u32 memberId, u32 value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    ASSERT_EQ(bitmap->ParamSet(&path, &value), MwParam_Ok);
}

// Builds a uniform grey image of the given size and component count. Only the first flag of
// SetMipMapOptions is set, and it decides whether mip mapping is wanted. The bitmap comes back as
// a raw new pointer, and each caller here stores it in a CMwNodRef.
CPlugBitmap* PlainBitmap(u32 width, u32 height, u32 nbComp, bool mips)
{
    auto* bitmap = new CPlugBitmap;
    constexpr f32 grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    bitmap->InitPlainImage(grey, width, height, nbComp, CPlugBitmap::Color);
    bitmap->SetMipMapOptions(mips, false, false, false, false);
    return bitmap;
}

// The keeper that BitmapAdd leaves in the bitmap's renderer data. The cast assumes that keeper
// type, and the pointer is null for a bitmap that was never uploaded, as the last test checks.
CDx8TextureKeeper* KeeperOf(const CPlugBitmap* bitmap)
{
    return static_cast<CDx8TextureKeeper*>(bitmap->m_RendererData);
}

// One snapshot of the viewport's three texture counters, compared all at once through the
// defaulted ==. m_Free is signed because the free byte count can go below zero.
struct SCounters
{
    u32 m_Count;
    u32 m_Bytes;
    s32 m_Free;
    bool operator==(const SCounters&) const = default;
};

SCounters CountersOf(const CVisionViewportDx8& viewport)
{
    return {viewport.m_UsedTextureCount, viewport.m_BytesUsedByTextures, viewport.m_VideoByteFree};
}

class Dx8TextureKeeperTest : public testing::Test
{
protected:
    // The log collector is shared, so each test starts from an empty log and LogText shows only
    // its own lines.
    void SetUp() override { GetLog().GetCollector().Reset(); }
    // s_TextureQuality is static, and one test sets it to 2; without this reset that quality would
    // reach every later test.
    void TearDown() override { CPlugBitmap::s_TextureQuality = 0; }
};
} // namespace

// A 4096 x 4096 bitmap that does not want mips still gets mip mapping forced. Dropping one level
// halves it to 2048 x 2048, which fits the profile.
TEST_F(Dx8TextureKeeperTest, TooLargeBitmapGetsMipMappingForcedAndALevelSkipped)
{
    SVisionTestViewport viewport(RenderProfileMax2048());
    CMwNodRef<CPlugBitmap> bitmap = PlainBitmap(4096, 4096, 1, false);
    CDx8TextureKeeper keeper(viewport.m_Viewport.Get());
    // Upload is called on a keeper owned by the test rather than through BitmapAdd, so the test
    // must Release it before the viewport goes.
    ASSERT_TRUE(keeper.Upload(bitmap.Get()));
    EXPECT_TRUE(bitmap->WantMipMapping());
    EXPECT_EQ(keeper.m_Width, 2048u);
    EXPECT_EQ(keeper.m_Height, 2048u);
    EXPECT_EQ(keeper.GetSkippedLevels(), 1u);
    EXPECT_EQ(::LogText(),
              "Dx8TextureKeeper : Forcing MipMapping on too big Bitmap (exceed hardware limit).\r\n"
              "Dx8TextureKeeper : 1 levels skipped due to hardware max. size.\r\n");
    keeper.Release();
}

// With quality 2 and the two discard counts 1 and 2, the expected skip is 3 levels, their sum. 64
// goes to 32, 16 and then 8, which leaves the four levels 8, 4, 2 and 1.
TEST_F(Dx8TextureKeeperTest, QualityDiscardsDropTheTopLevelsAndSetWantedBytes)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    CMwNodRef<CPlugBitmap> bitmap = PlainBitmap(64, 64, 4, true);
    SetBitmapMember(bitmap.Get(), CPlugBitmap::Member_QualityLow1NbMipDiscard, 1);
    SetBitmapMember(bitmap.Get(), CPlugBitmap::Member_QualityLow2NbMipDiscard, 2);
    CPlugBitmap::s_TextureQuality = 2;
    ASSERT_EQ(viewport->BitmapAdd(bitmap.Get()), 1u);
    const CDx8TextureKeeper* keeper = KeeperOf(bitmap.Get());
    EXPECT_EQ(keeper->GetSkippedLevels(), 3u);
    EXPECT_EQ(keeper->m_Width, 8u);
    EXPECT_EQ(keeper->GetTexture()->GetLevelCount(), 4u);
    // The wanted bytes are the kept chain only: 8 x 8 + 4 x 4 + 2 x 2 + 1 x 1 gives 85 texels,
    // times 4 components, which is 340 bytes.
    EXPECT_EQ(keeper->m_WantedBytes, (64u + 16 + 4 + 1) * 4);
    EXPECT_EQ(keeper->m_VideoBytes, (64u + 16 + 4 + 1) * 4);
    EXPECT_EQ(viewport->m_BytesWantedByTextures, keeper->m_WantedBytes);
    // Argument 0 removes the keepers that BitmapAdd created for good.
    viewport->RemoveAllResources(0);
}

// A 640 x 480 bitmap under each profile. Pow2Only refuses it even with Flag_AllowNonPow2, and
// Conditional loads it only when that flag is set.
TEST_F(Dx8TextureKeeperTest, PowerOfTwoRefusalAndConditionalTextures)
{
    struct SCase
    {
        SRenderProfile (*m_Profile)();
        bool m_AllowNonPow2;
        bool m_Uploaded;
        const char* m_Log;
    };
    const SCase cases[] = {
        {RenderProfilePow2Only, true, false,
         "Texture pas en 2^n (640, 480) => non charg\xE9"
         "e\r\n"},
        {RenderProfilePow2Conditional, false, false,
         "Texture pas en 2^n (640, 480) => non charg\xE9"
         "e\r\n"},
        {RenderProfilePow2Conditional, true, true, "Non-Pow2 conditional texture created\r\n"},
    };
    for (const SCase& c : cases)
    {
        // SetUp runs once for the whole loop, so each case clears the log itself.
        GetLog().GetCollector().Reset();
        SVisionTestViewport viewport(c.m_Profile());
        CMwNodRef<CPlugBitmap> bitmap = PlainBitmap(640, 480, 1, false);
        if (c.m_AllowNonPow2)
            bitmap->SetFlags(bitmap->GetFlags() | CPlugBitmap::Flag_AllowNonPow2);
        CDx8TextureKeeper keeper(viewport.m_Viewport.Get());
        EXPECT_EQ(keeper.Upload(bitmap.Get()), c.m_Uploaded);
        EXPECT_EQ(::LogText(), c.m_Log);
        keeper.Release();
    }
}

// Square-only hardware grows 256 x 64 to 256 x 256. Only the first 64 rows of the fill texture
// hold image data, and the rest stay zero.
TEST_F(Dx8TextureKeeperTest, SquareOnlyGrowsTheShortSideAndFillsOnlyWhatTheImageHas)
{
    SVisionTestViewport viewport(RenderProfileSquareOnly());
    CMwNodRef<CPlugBitmap> bitmap = PlainBitmap(256, 64, 4, false);
    const u8* image = bitmap->GetImage()->GetData();
    // Row 63 of the image runs from byte 63 * 256 * 4 = 64512 to byte 65536.
    const std::vector<u8> lastRow(image + 63 * 256 * 4, image + 64 * 256 * 4);
    ASSERT_EQ(viewport->BitmapAdd(bitmap.Get()), 1u);
    const CDx8TextureKeeper* keeper = KeeperOf(bitmap.Get());
    EXPECT_EQ(keeper->m_Width, 256u);
    EXPECT_EQ(keeper->m_Height, 256u);
    CRenderSurface* surface = keeper->GetFillTexture()->GetSurface(0, 0);
    EXPECT_EQ(std::memcmp(surface->GetRow(63), lastRow.data(), lastRow.size()), 0);
    EXPECT_EQ(surface->GetRow(64)[0], 0u);
    // Byte 1023 is the last byte of the last 1024-byte row.
    EXPECT_EQ(surface->GetRow(255)[1023], 0u);
    viewport->RemoveAllResources(0);
}

// On Pc2 the mip chain of a render target ends at 16 x 16: 256 gives five levels from 256 down to
// 16, and 16 gives one. The 1002 profile gets the full nine levels down to 1 x 1.
TEST_F(Dx8TextureKeeperTest, MipMappedRenderTargetLevelsDependOnTheVendor)
{
    struct SCase
    {
        SRenderProfile (*m_Profile)();
        u32 m_Size;
        u32 m_Levels;
    };
    const SCase cases[] = {
        {RenderProfilePc2, 256, 5}, {RenderProfileVendor1002, 256, 9}, {RenderProfilePc2, 16, 1}};
    for (const SCase& c : cases)
    {
        SVisionTestViewport viewport(c.m_Profile());
        CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
        bitmap->InitRenderImage(c.m_Size, c.m_Size, 0, false, CPlugBitmap::Kind_RenderTarget);
        bitmap->SetMipMapOptions(true, false, false, false, false);
        CDx8TextureKeeper keeper(viewport.m_Viewport.Get());
        ASSERT_TRUE(keeper.Upload(bitmap.Get()));
        EXPECT_EQ(keeper.m_StorageMode, u32(CDx8TextureKeeper::Storage_Target));
        EXPECT_EQ(keeper.GetTexture()->GetLevelCount(), c.m_Levels) << c.m_Size;
        keeper.Release();
    }
}

// Freeing one level of the 64 x 64 four-component chain gives back its top level, 64 * 64 * 4 =
// 16384 bytes, and halves the width to 32.
TEST_F(Dx8TextureKeeperTest, FreeingLevelsIsBoundByQuality)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    CMwNodRef<CPlugBitmap> bitmap = PlainBitmap(64, 64, 4, true);
    ASSERT_EQ(viewport->BitmapAdd(bitmap.Get()), 1u);
    CDx8TextureKeeper* keeper = KeeperOf(bitmap.Get());
    ASSERT_TRUE(keeper->CanFreeLevels(bitmap.Get()));
    keeper->FreeVideoBytes(bitmap.Get(), 1);
    EXPECT_EQ(keeper->GetFreedLevels(), 1u);
    EXPECT_EQ(keeper->m_Width, 32u);
    EXPECT_EQ(::LogText(), "TextureKeeperDx8:: 16384 video bytes successfully deallocated.\r\n");
    // The viewport's byte count follows the keeper's smaller total.
    EXPECT_EQ(viewport->m_BytesUsedByTextures, keeper->m_VideoBytes);

    // Quality 0 allows one freed level: nothing more happens.
    GetLog().GetCollector().Reset();
    // A second free is refused, and calling FreeVideoBytes anyway changes nothing and logs
    // nothing.
    EXPECT_FALSE(keeper->CanFreeLevels(bitmap.Get()));
    keeper->FreeVideoBytes(bitmap.Get(), 1);
    EXPECT_EQ(keeper->GetFreedLevels(), 1u);
    EXPECT_EQ(keeper->m_Width, 32u);
    EXPECT_EQ(::LogText(), "");
    viewport->RemoveAllResources(0);
}

TEST_F(Dx8TextureKeeperTest, CountersStayExactAcrossLossRestoreAndRelease)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    // The baseline is taken before any texture is loaded, so every later snapshot compares with a
    // device that holds no textures.
    const SCounters empty = CountersOf(*viewport.m_Viewport);
    CMwNodRef<CPlugBitmap> managed = PlainBitmap(32, 32, 4, true);
    CMwNodRef<CPlugBitmap> target = new CPlugBitmap;
    target->InitRenderImage(64, 64, 0, false, CPlugBitmap::Kind_RenderTarget);
    ASSERT_EQ(viewport->BitmapAdd(managed.Get()), 1u);
    ASSERT_EQ(viewport->BitmapAdd(target.Get()), 1u);
    const SCounters loaded = CountersOf(*viewport.m_Viewport);
    EXPECT_EQ(loaded.m_Count, 2u);
    EXPECT_EQ(loaded.m_Bytes, KeeperOf(managed.Get())->m_VideoBytes + KeeperOf(target.Get())->m_VideoBytes);
    // The free count drops by exactly the bytes now in use.
    EXPECT_EQ(loaded.m_Free, empty.m_Free - s32(loaded.m_Bytes));

    // After the loss every counter is back to empty, even though the managed texture keeps its
    // texture object.
    viewport->RemoveAllResources(1); // the device is lost
    EXPECT_EQ(CountersOf(*viewport.m_Viewport), empty);
    EXPECT_NE(KeeperOf(managed.Get())->GetTexture(), nullptr); // managed: survives
    EXPECT_EQ(KeeperOf(target.Get())->GetTexture(), nullptr);
    // The restore counts both textures in again, with exactly the bytes they had before the loss.
    viewport->RestoreBitmapTextures();
    EXPECT_EQ(CountersOf(*viewport.m_Viewport), loaded);

    // Lost, then removed for good without a restore: counted off once only.
    viewport->RemoveAllResources(1);
    // A loss followed by a final removal with no restore in between subtracts each texture only
    // once.
    viewport->RemoveAllResources(0);
    EXPECT_EQ(CountersOf(*viewport.m_Viewport), empty);
}

// The full 128 x 128 four-component chain takes (16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1) * 4
// = 87380 bytes. That leaves 1000 bytes, and the second texture needs 16384.
TEST_F(Dx8TextureKeeperTest, OutOfMemoryFreesLevelsElsewhereAndRetries)
{
    SRenderProfile profile = RenderProfilePc2();
    // The whole 128 x 128 chain and a little: a 64 x 64 texture does not fit beside it.
    profile.m_Faults.m_TextureBudget = 87380 + 1000;
    SVisionTestViewport viewport(profile);
    CMwNodRef<CPlugBitmap> first = PlainBitmap(128, 128, 4, true);
    ASSERT_EQ(viewport->BitmapAdd(first.Get()), 1u);
    GetLog().GetCollector().Reset();

    CMwNodRef<CPlugBitmap> second = PlainBitmap(64, 64, 4, false);
    ASSERT_EQ(viewport->BitmapAdd(second.Get()), 1u);
    // Freeing the first bitmap's top level gives back 128 * 128 * 4 = 65536 bytes, which is enough
    // to make room.
    EXPECT_EQ(KeeperOf(first.Get())->GetFreedLevels(), 1u);
    EXPECT_EQ(KeeperOf(first.Get())->m_Width, 64u);
    EXPECT_EQ(::LogText(), "CDx8TextureKeeper: Out of video memory => trying to free miplevels...\r\n"
                           "TextureKeeperDx8:: 65536 video bytes successfully deallocated.\r\n");

    // Nothing left to free: one retry without the budget test, then the end.
    GetLog().GetCollector().Reset();
    // This bitmap needs 65536 bytes, but only 88380 - 21844 - 16384 = 50152 are left. The first
    // bitmap has already used its one freed level, so nothing more can be freed.
    CMwNodRef<CPlugBitmap> third = PlainBitmap(128, 128, 4, false);
    EXPECT_EQ(viewport->BitmapAdd(third.Get()), 0u);
    const std::string oom = "CDx8TextureKeeper: Out of video memory => trying to free miplevels...\r\n";
    const std::string none = "ViewportDx8::Warning : can't free video memory from loaded textures\r\n";
    EXPECT_NE(::LogText().find(oom), std::string::npos);
    EXPECT_TRUE(
        ::LogText().ends_with(none + "CDx8TextureKeeper: Unable to create texture (not enough memory)\r\n"));
    // The failed third upload is not counted, so the count stays at 2.
    EXPECT_EQ(viewport->m_UsedTextureCount, 2u);
    viewport->RemoveAllResources(0);
}

// A free count of -1 must be treated as too little memory and not wrap around to a huge unsigned
// value.
TEST_F(Dx8TextureKeeperTest, BudgetBelowZeroCountsAsShortWithoutWrapping)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    viewport->m_VideoByteFree = -1;
    CMwNodRef<CPlugBitmap> bitmap = PlainBitmap(16, 16, 4, true);
    const size_t createsBefore = viewport.Recording().GetLog().Count("CreateTexture");
    CDx8TextureKeeper keeper(viewport.m_Viewport.Get());
    ASSERT_TRUE(keeper.Upload(bitmap.Get())); // the retry skips the budget test
    // Exactly one CreateTexture is recorded, so the budget test refused the first attempt before
    // anything was created, and only the retry created the texture.
    EXPECT_EQ(viewport.Recording().GetLog().Count("CreateTexture"), createsBefore + 1);
    EXPECT_EQ(::LogText(), "CDx8TextureKeeper: Out of video memory => trying to free miplevels...\r\n"
                           "ViewportDx8::Warning : can't free video memory from loaded textures\r\n");
    keeper.Release();
    // Release adds back exactly what the upload took, so the count returns to -1.
    EXPECT_EQ(viewport->m_VideoByteFree, -1);
}

// A bitmap that has no image gets no keeper, no list entry and no count.
TEST_F(Dx8TextureKeeperTest, BitmapWithoutImageIsNotUploaded)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    EXPECT_EQ(viewport->BitmapAdd(bitmap.Get()), 0u);
    EXPECT_EQ(bitmap->m_RendererData, nullptr);
    EXPECT_TRUE(viewport->m_Bitmaps.empty());
    EXPECT_EQ(viewport->m_UsedTextureCount, 0u);
}
