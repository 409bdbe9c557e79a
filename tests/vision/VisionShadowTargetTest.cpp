// Shadow textures as render targets: their making through the texture
// layer, the binding of a shadow record's level with its clear flags, and
// the texture projection of a level (its rows for a known volume, and the
// turned view of the lower levels of detail).
#include "VisionFrameFixture.h"
#include "platform/render/RenderProfile.h"
#include "plug/image/PlugBitmapAddress.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/ShadowRecord.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The standard profile whose first 32-bit depth-texture format has stencil
// bits (D24X8 taken away).
SRenderProfile StencilDepthTextureProfile()
{
    SRenderProfile profile = RenderProfilePc2();
    profile.RemoveSupport(RenderFormat_D24X8, RenderSupport_DsTexture);
    return profile;
}

class VisionShadowTargetTest : public VisionFrameFixture
{
protected:
    // Level k of the record gets a colour (and, when asked, a depth) address
    // with textures made for the size.
    u32 MakeLevel(Dx8ShadowGroupRecord& record, u32 k, bool withDepth, bool depth32, u32 width, u32 height)
    {
        record.m_ColorTextures[k] = new CPlugBitmapAddress;
        if (withDepth)
            record.m_DepthTextures[k] = new CPlugBitmapAddress;
        return CVisionViewportDx8::CreateShadowTextures(record.m_ColorTextures[k].Get(),
                                                        record.m_DepthTextures[k].Get(), *m_Viewport.Get(),
                                                        depth32, width, height);
    }
    static const CDx8TextureKeeper* Texture(const CMwNodRef<CPlugBitmapAddress>& address)
    {
        return static_cast<const CDx8TextureKeeper*>(address->GetBitmap()->m_RendererData);
    }
    static u64 LevelZero(const CMwNodRef<CPlugBitmapAddress>& address)
    {
        return Texture(address)->GetTexture()->GetSurface(0, 0)->GetSerial();
    }
    // The projection row r, as set on the level's colour address (kept there
    // in the device's transposed form).
    static GmVec4 Row(const Dx8ShadowGroupRecord& record, u32 level, u32 r)
    {
        const GmMat4* device = record.m_ColorTextures[level]->GetTexCoordTransfoMat4();
        EXPECT_NE(device, nullptr);
        return device != nullptr ? device->GetColumn(r) : GmVec4{};
    }
    static void ExpectRow(const GmVec4& row, f32 x, f32 y, f32 z, f32 w)
    {
        EXPECT_FLOAT_EQ(row.x, x);
        EXPECT_FLOAT_EQ(row.y, y);
        EXPECT_FLOAT_EQ(row.z, z);
        EXPECT_FLOAT_EQ(row.w, w);
    }
};
} // namespace

TEST_F(VisionShadowTargetTest, ColourTextureAloneBindsWithoutDepthAndPopsBack)
{
    CVisionViewportDx8* viewport = Make(StencilDepthTextureProfile(), 1024, 768);
    Dx8ShadowGroupRecord record;
    u32 kind = 99;
    EXPECT_EQ(viewport->SetShadowRenderTarget(record, 0, kind), 0u); // no texture yet
    EXPECT_EQ(viewport->SetShadowRenderTarget(record, 3, kind), 0u); // no such level
    EXPECT_EQ(kind, 99u);

    // Size 0: the first shadow group's (128 x 128 by default).
    ASSERT_EQ(MakeLevel(record, 0, false, false, 0, 0), 1u);
    CPlugBitmap* color = record.m_ColorTextures[0]->GetBitmap();
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->GetMapStore(), u32(CPlugBitmap::Render));
    EXPECT_EQ(color->GetWantedColorDepth(), 0u);
    EXPECT_EQ(record.m_ColorTextures[0]->GetTexAddressU(), 2u);
    EXPECT_EQ(record.m_ColorTextures[0]->GetTexAddressV(), 2u);
    ASSERT_NE(Texture(record.m_ColorTextures[0]), nullptr);
    EXPECT_EQ(Texture(record.m_ColorTextures[0])->m_Width, 128u);
    EXPECT_EQ(Texture(record.m_ColorTextures[0])->m_Height, 128u);

    const SDx8RenderTarget back = viewport->GetRenderTargets().front();
    ASSERT_EQ(viewport->PushRenderTarget(), 1u);
    EXPECT_EQ(viewport->SetShadowRenderTarget(record, 0, kind), 1u);
    EXPECT_EQ(kind, u32(RenderClear_Target));
    const SRenderCall* set = Device()->GetLog().Last("SetRenderTarget");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_Args[0], LevelZero(record.m_ColorTextures[0]));
    EXPECT_EQ(set->m_Args[1], 0u);
    EXPECT_EQ(viewport->GetRenderTargets().back().m_Owner, &record);
    EXPECT_EQ(viewport->GetTopViewRect()->m_Width, 128u);
    EXPECT_EQ(viewport->GetTopViewRect()->m_Height, 128u);
    EXPECT_EQ(Dx8StateCache::GetRenderState(CVisionViewportDx8::State_ZEnable), 0u);

    viewport->PopRenderTarget();
    set = Device()->GetLog().Last("SetRenderTarget");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_Args[0], back.m_Color->GetSerial());
    EXPECT_EQ(set->m_Args[1], back.m_Depth->GetSerial());
    EXPECT_EQ(viewport->m_DeviceInfo.m_Width, 1024u);
}

TEST_F(VisionShadowTargetTest, DepthTexturesArePartnersAndGiveTheirClearFlags)
{
    struct SCase
    {
        bool m_Depth32;
        u32 m_Format;
        u32 m_Kind; // stencil cleared only where the format has some
    };
    const SCase cases[] = {{true, RenderFormat_D24S8, 6}, {false, RenderFormat_D16, 2}};
    CVisionViewportDx8* viewport = Make(StencilDepthTextureProfile(), 1024, 768);
    for (const SCase& c : cases)
    {
        Dx8ShadowGroupRecord record;
        ASSERT_EQ(MakeLevel(record, 0, true, c.m_Depth32, 64, 32), 1u) << c.m_Depth32;
        CPlugBitmap* color = record.m_ColorTextures[0]->GetBitmap();
        CPlugBitmap* depth = record.m_DepthTextures[0]->GetBitmap();
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(color->GetLinkedBitmap(), depth);
        EXPECT_EQ(depth->GetLinkedBitmap(), color);
        EXPECT_EQ(depth->GetMapStore(), u32(CPlugBitmap::Depth));
        EXPECT_EQ(color->GetWantedColorDepth(), c.m_Depth32 ? 2u : 1u);
        EXPECT_EQ(record.m_DepthTextures[0]->GetTexAddressU(), 2u);
        EXPECT_EQ(record.m_DepthTextures[0]->GetTexAddressV(), 2u);
        ASSERT_NE(Texture(record.m_DepthTextures[0]), nullptr);
        EXPECT_EQ(Texture(record.m_DepthTextures[0])->m_Format, c.m_Format);

        ASSERT_EQ(viewport->PushRenderTarget(), 1u);
        const size_t setsBefore = Device()->GetLog().Count("SetRenderTarget");
        u32 kind = 0;
        ASSERT_EQ(viewport->SetShadowRenderTarget(record, 0, kind), 1u);
        EXPECT_EQ(kind, c.m_Kind);
        const SRenderCall* set = Device()->GetLog().Last("SetRenderTarget");
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->m_Args[0], LevelZero(record.m_ColorTextures[0]));
        EXPECT_EQ(set->m_Args[1], LevelZero(record.m_DepthTextures[0]));
        EXPECT_EQ(viewport->GetRenderTargets().back().m_DepthFormat, c.m_Format);
        EXPECT_EQ(Dx8StateCache::GetRenderState(CVisionViewportDx8::State_ZEnable), 1u);
        // The texture's own depth: no depth buffer of the cache is made.
        EXPECT_TRUE(viewport->GetDepthBuffers().empty());

        // A record that is not bound only reports its flags.
        record.m_IsNoBind = true;
        kind = 0;
        EXPECT_EQ(viewport->SetShadowRenderTarget(record, 0, kind), 1u);
        EXPECT_EQ(kind, c.m_Kind);
        EXPECT_EQ(Device()->GetLog().Count("SetRenderTarget"), setsBefore + 1);
        viewport->PopRenderTarget();
    }
}

TEST_F(VisionShadowTargetTest, DepthMatrixRowsOfAKnownVolume)
{
    CVisionViewportDx8* viewport = Make(StencilDepthTextureProfile(), 1024, 768);
    viewport->m_ShadowDepthBiasFactor = 0.1f;
    Dx8ShadowGroupRecord record;
    // 16-bit depth: d = 65535; a = 128, b = 64.
    ASSERT_EQ(MakeLevel(record, 0, true, false, 128, 64), 1u);
    // The volume whose projection is the identity: x, y in -1..1, z in 0..1.
    record.m_ReceiverVolume.SetOrtho({{0.f, 0.f, 0.5f}, {1.f, 1.f, 0.5f}});
    viewport->SetupShadowDepthMatrix(record, 0);
    const f32 d = 65535.f;
    ExpectRow(Row(record, 0, 0), -0.5f * 126.f / 128.f, 0.f, 0.f, 0.5f + 0.5f / 128.f);
    ExpectRow(Row(record, 0, 1), 0.f, -0.5f * 62.f / 64.f, 0.f, 0.5f + 0.5f / 64.f);
    ExpectRow(Row(record, 0, 2), 0.f, 0.f, d, -d * 0.1f * 2.f / 192.f);
    ExpectRow(Row(record, 0, 3), 0.f, 0.f, 0.f, 1.f);

    // Without a depth texture c = 1, so d = 1; the light's view comes first:
    // a light 10 units behind the zone origin sees it at depth 10.
    Dx8ShadowGroupRecord plain;
    ASSERT_EQ(MakeLevel(plain, 0, false, false, 128, 128), 1u);
    plain.m_ReceiverVolume.SetOrtho({{0.f, 0.f, 10.f}, {4.f, 4.f, 10.f}});
    plain.m_LightLocation.m_Trans = {0.f, 0.f, -10.f};
    plain.m_LightInverse.SetInverse(plain.m_LightLocation);
    viewport->SetupShadowDepthMatrix(plain, 0);
    const GmVec4 zRow = Row(plain, 0, 2);
    // Zone point (0, 0, 0): light depth 10, projected 0.5, less the bias.
    EXPECT_FLOAT_EQ(zRow.w, 0.5f - 0.1f * 2.f / 256.f);
    EXPECT_FLOAT_EQ(zRow.z, 1.f / 20.f);
}

TEST_F(VisionShadowTargetTest, LowerLevelsTurnTheLightViewByTheGroupRotation)
{
    CVisionViewportDx8* viewport = Make(StencilDepthTextureProfile(), 1024, 768);
    viewport->GetShadowGroups()[0].m_LodRotations[0] = 2.f; // 90 degrees for level 1
    Dx8ShadowGroupRecord record;
    record.m_GroupId = 0;
    ASSERT_EQ(MakeLevel(record, 0, false, false, 64, 64), 1u);
    ASSERT_EQ(MakeLevel(record, 1, false, false, 32, 16), 1u);
    record.m_ReceiverVolume.SetOrtho({{0.f, 0.f, 0.5f}, {1.f, 1.f, 0.5f}});
    // The light looks along zone -y (its y axis is zone z).
    record.m_LightLocation.m_Rot.RotateX(1.5707963f);
    record.m_LightInverse.SetInverse(record.m_LightLocation);
    viewport->PushView(CHmsView{});
    const size_t viewsBefore = Device()->GetLog().Count("SetTransform");

    viewport->SetupShadowDepthMatrix(record, 1);
    // The view turned a quarter about the light's own axis: its x axis
    // takes the place of its y axis, which is zone z.
    const CHmsView* top = viewport->GetTopView();
    ASSERT_NE(top, nullptr);
    EXPECT_NEAR(top->m_Location.m_Rot.GetColumn(0).z, 1.f, 1e-6f);
    EXPECT_EQ(Device()->GetLog().Count("SetTransform"), viewsBefore + 1);
    // Zone point (1, -0.5, 0) lies at light (0, -1, 0.5): u = the centre,
    // v = the far side of a 32 x 16 texture.
    const GmVec4 u = Row(record, 1, 0);
    const GmVec4 v = Row(record, 1, 1);
    EXPECT_NEAR(u.x - 0.5f * u.y + u.w, 0.5f + 0.5f / 32.f, 1e-6f);
    EXPECT_NEAR(v.x - 0.5f * v.y + v.w, 0.5f * 14.f / 16.f + 0.5f + 0.5f / 16.f, 1e-6f);

    // A group beyond the table: the record's own view, nothing sent; zone
    // x is still light x.
    record.m_GroupId = 5;
    viewport->SetupShadowDepthMatrix(record, 1);
    EXPECT_EQ(Device()->GetLog().Count("SetTransform"), viewsBefore + 1);
    EXPECT_NEAR(Row(record, 1, 0).x, -0.5f * 30.f / 32.f, 1e-6f);
}

TEST_F(VisionShadowTargetTest, DeviceWithoutDepthTexturesRefusesTheDepthHalf)
{
    SRenderProfile profile = RenderProfilePc2();
    for (const u32 format : {RenderFormat_D16, RenderFormat_D24X8, RenderFormat_D24S8})
        profile.RemoveSupport(format, RenderSupport_DsTexture);
    CVisionViewportDx8* viewport = Make(profile, 1024, 768);
    Dx8ShadowGroupRecord record;
    EXPECT_EQ(MakeLevel(record, 0, true, true, 64, 64), 0u);
    // The colour half stands; the depth bitmap is not registered nor linked.
    ASSERT_NE(Texture(record.m_ColorTextures[0]), nullptr);
    CPlugBitmap* depth = record.m_DepthTextures[0]->GetBitmap();
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->m_RendererData, nullptr);
    EXPECT_EQ(record.m_ColorTextures[0]->GetBitmap()->GetLinkedBitmap(), nullptr);
    // Bound, it draws into the colour texture alone.
    ASSERT_EQ(viewport->PushRenderTarget(), 1u);
    u32 kind = 0;
    EXPECT_EQ(viewport->SetShadowRenderTarget(record, 0, kind), 1u);
    EXPECT_EQ(kind, u32(RenderClear_Target));
    const SRenderCall* set = Device()->GetLog().Last("SetRenderTarget");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_Args[1], 0u);
    viewport->PopRenderTarget();
}
