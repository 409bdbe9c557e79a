// The shadow and fog-plane passes on the OpenGL backend (Mesa's software
// rasteriser), read back from the back buffer: a receiver square under a
// caster drawn with the smooth ps.1.0 program and with the ps.1.1
// level-of-detail program is darker where the caster's texture is dark and
// unchanged elsewhere, and a fog plane blends its colour by the fog ramp
// across a receiver. The OpenGL backend has no depth textures: ordinary
// textures stand for the caster's depth levels. The camera sits at the
// origin looking along +z (identity view), its frustum's slopes -0.5 to 0.5,
// so a square of half size 2.5 at depth 5 fills the picture.
#include "../platform/GlTestHarness.h"

#include "hms/HmsCorpusLight.h"
#include "hms/HmsFogPlane.h"
#include "hms/HmsLight.h"
#include "hms/HmsViewRecords.h"
#include "hms/HmsZone.h"
#include "light/GxLightBall.h"
#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "vision/Dx8DrawContext.h"
#include "vision/Dx8DrawSteps.h"
#include "vision/Dx8ShadowPass.h"
#include "vision/Dx8StateCache.h"
#include "vision/ShadowRecord.h"
#include "vision/VisionPlugShaderFile.h"
#include "vision/VisionViewportDx8.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr u32 Size = 32;
constexpr f32 Depth = 5.f;
constexpr f32 Half = 2.5f;

f32 Channel(const SGlPicture& picture, u32 x, u32 y, u32 c)
{
    return picture.At(x, y)[c] / 255.f; // B, G, R
}

class VisionShadowPassGl : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SALVORIN_HEADLESS", "1", 1);
        CMwClassInfo::InitAll();
        GL_TEST_SYSTEM(system);
        m_Device = GlTestDevice(system, GlTestParameters(Size, Size, RenderFormat_D24S8));
        ASSERT_TRUE(m_Device);
        m_Viewport = new CVisionViewportDx8;
        CVisionViewportDx8& v = V();
        v.SetDeviceForTests(system, m_Device.Get());
        v.m_IsSkinningDoneByKernova = 0;
        v.m_DeviceInfo.m_Width = Size;
        v.m_DeviceInfo.m_Height = Size;
        v.CreateDynamicBuffers();
        InstallPlugShaderFileHooks(&v);
        v.m_ShadowResources.Build(v);
        Dx8ShadowPass::ResetState();

        CHmsViewRect whole;
        v.RectToPixels(whole);
        v.PushViewRect(whole);
        GmFrustum frustum{};
        frustum.SetPerspective(-0.5f, -0.5f, 0.5f, 0.5f, 1.f, 100.f);
        v.PushFrustum(frustum);
        v.PushView(CHmsView{});
        v.PushModel(CHmsModelState{});
        CHmsProjectionMatrix projection;
        v.UpdateProjection(projection, frustum);
        v.PushProjection(projection);
        v.ApplyViewState();
        Dx8StateCache::SetRenderState(RenderState_ZEnable, 0);
        Dx8StateCache::SetRenderState(RenderState_CullMode, RenderCull_None);
        Dx8StateCache::SetRenderState(RenderState_Ambient, 0);
    }
    void TearDown() override
    {
        Dx8ShadowPass::ResetState();
        if (m_Viewport)
        {
            V().m_CurrentZone = nullptr;
            V().m_DrawRecords.clear();
            V().m_FogPlaneList.clear();
            ClearPlugShaderFileHooks(m_Viewport.Get());
            V().m_ShadowResources.Release(V(), false);
            V().RemoveAllResources(0);
        }
        m_Casters.clear();
        m_Visuals.clear();
        m_Viewport = nullptr;
        m_Device = nullptr;
        Dx8StateCache::SetDevice(nullptr);
        Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
    }

    CVisionViewportDx8& V() { return *m_Viewport.Get(); }

    // The receiver: a square filling the picture at depth 5, normals towards
    // the camera, white.
    Dx8VisualRecord* Receiver()
    {
        auto* visual = new CPlugVisualIndexedTriangles;
        m_Visuals.emplace_back(visual);
        visual->SetVertexCount(4);
        visual->SetUseNormal(true);
        visual->SetUseColorVertex(true);
        const f32 corners[4][2] = {{-Half, -Half}, {Half, -Half}, {-Half, Half}, {Half, Half}};
        for (u32 i = 0; i < 4; ++i)
            visual->GetVertices()[i] = {
                {corners[i][0], corners[i][1], Depth}, {0.f, 0.f, -1.f}, {1.f, 1.f, 1.f, 1.f}};
        for (u16 index : {0, 2, 1, 1, 2, 3})
            visual->GetIndices().Add(index);
        visual->SetBBox({{0.f, 0.f, Depth}, {Half, Half, 0.f}});
        EXPECT_EQ(V().VisualAdd(visual, 0, 0), 1u);
        return V().FindVisualRecord(visual);
    }
    // A texture of 8 x 8 texels whose left half (texels 0 to 3 across) is
    // black and right half white.
    CPlugBitmapAddress* HalfDark()
    {
        auto* bitmap = new CPlugBitmap;
        const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
        bitmap->InitPlainImage(white, 8, 8, 4, CPlugBitmap::Color);
        CPlugFileImg* image = bitmap->GetImage();
        for (u32 y = 0; y < 8; ++y)
            for (u32 x = 0; x < 4; ++x)
            {
                u8* texel = image->GetPixelAddress(x, y);
                texel[0] = texel[1] = texel[2] = 0;
            }
        auto* address = new CPlugBitmapAddress;
        address->SetBitmap(bitmap);
        return address;
    }
    // A caster whose texture spans the receiver (its own matrix maps zone x
    // and y of -2.5..2.5 to 0..1), lit by a white ball light of a large
    // radius 1 in front of the receiver, its light 5 behind the origin.
    Dx8ShadowGroupRecord* Caster(u32 depthLevels)
    {
        auto* caster = new Dx8ShadowGroupRecord;
        m_Casters.emplace_back(caster);
        caster->m_ColorTextures[0] = HalfDark();
        for (u32 level = 0; level < depthLevels; ++level)
            caster->m_DepthTextures[level] = HalfDark();
        caster->m_IsViewDependent = true;
        caster->m_TextureMatrix.SetRow(0, {0.5f / Half, 0.f, 0.f, 0.5f});
        caster->m_TextureMatrix.SetRow(1, {0.f, 0.5f / Half, 0.f, 0.5f});
        caster->m_TextureMatrix.SetRow(2, {0.f, 0.f, 0.f, 0.5f});
        caster->m_TextureMatrix.SetRow(3, {0.f, 0.f, 0.f, 1.f});
        caster->m_ReceiverVolume.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 50.f);
        caster->m_LightLocation.m_Trans = {0.f, 0.f, -5.f};
        caster->m_LightInverse.SetInverse(caster->m_LightLocation);
        // The ramp at u = 0.2 / 18 x (10 - 1) + 1 / 512: almost black.
        caster->m_CasterBox = {{0.f, 0.f, 3.f}, {18.f, 18.f, 18.f}};
        m_Light = new CHmsLight;
        auto* ball = new GxLightBall;
        ball->m_Radius = 1000.f;
        m_Light->SetGxLight(ball);
        m_CorpusLight = new CHmsCorpusLight;
        m_CorpusLight->SetLight(m_Light.Get());
        GmIso4 at = GmIso4Identity;
        at.m_Trans = {0.f, 0.f, 1.f};
        m_CorpusLight->SetLocation(at);
        caster->m_Light = m_CorpusLight.Get();
        return caster;
    }
    // The fixed-function shadow pass of the receiver with the caster, as
    // DrawShadowReceivers draws one pair.
    SGlPicture ShadowFrame(const Dx8ShadowGroupRecord& caster, u32 clear)
    {
        Dx8VisualRecord* receiver = Receiver();
        EXPECT_EQ(m_Device->BeginScene(), RenderOk);
        m_Device->Clear(0, nullptr, RenderClear_Target | RenderClear_ZBuffer, clear, 1.f, 0);
        V().SetTexture(V().m_ShadowResources.GetRamp(), 1);
        V().EnableLights(false);
        Dx8DrawContext context;
        context.m_VisualRecord = receiver;
        context.m_Model = &m_Model;
        EXPECT_TRUE(V().PrepareVisual(receiver, nullptr, 0, nullptr, 0, 0));
        Dx8SetWorldMatrices(V(), context);
        Dx8ShadowPass::Begin(false, caster.HasDepthTexture());
        Dx8ShadowPass::DrawFixed(V(), caster, GmIso4Identity, context);
        Dx8ShadowPass::End();
        V().EnableLights(true);
        m_Device->EndScene();
        return GlReadBackBuffer(*m_Device);
    }
    // The picture's world x runs from +2.5 at the left column to -2.5 at
    // the right (the screen pass mirrors x): the caster's dark half (zone x
    // below 0) is on the right.
    void ExpectDarkRightHalf(const SGlPicture& picture, f32 background)
    {
        for (u32 c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(Channel(picture, 4, Size / 2, c), background, 3.f / 255.f) << "left, channel " << c;
            EXPECT_LT(Channel(picture, Size - 5, Size / 2, c), background * 0.1f) << "right, channel " << c;
        }
    }

    CRenderRef<CRenderDevice> m_Device;
    CMwNodRef<CVisionViewportDx8> m_Viewport;
    CHmsModelState m_Model;
    CMwNodRef<CHmsLight> m_Light;
    CMwNodRef<CHmsCorpusLight> m_CorpusLight;
    std::vector<CMwNodRef<Dx8ShadowGroupRecord>> m_Casters;
    std::vector<CMwNodRef<CPlugVisual>> m_Visuals;
};
} // namespace

TEST_F(VisionShadowPassGl, SmoothProgramDarkensWhereTheCasterTextureIsDark)
{
    const Dx8ShadowGroupRecord* caster = Caster(1);
    const SGlPicture picture = ShadowFrame(*caster, 0xFF808080);
    EXPECT_TRUE(Dx8ShadowPass::GetState().m_SmoothWorks);
    ExpectDarkRightHalf(picture, 128.f / 255.f);
}

TEST_F(VisionShadowPassGl, LevelOfDetailProgramDarkensWhereTheCasterTexturesAreDark)
{
    Dx8ShadowGroupRecord* caster = Caster(3);
    caster->m_GroupId = 0;
    V().GetShadowGroups()[0].m_LodFactors[0] = 1.f;
    V().GetShadowGroups()[0].m_LodFactors[1] = 0.f;
    V().GetShadowGroups()[0].m_LodFactors[2] = 0.f;
    const SGlPicture picture = ShadowFrame(*caster, 0xFF808080);
    ExpectDarkRightHalf(picture, 128.f / 255.f);
}

TEST_F(VisionShadowPassGl, FogPlaneBlendsItsColourByTheRampAcrossTheReceiver)
{
    CMwNodRef<CHmsZone> zone = new CHmsZone;
    auto* plane = new CHmsFogPlane;
    // u = 0.2 x + 0.5: 0 at the right column, 1 at the left.
    plane->SetPlane({-Half, 0.f, 0.f}, {0.2f, 0.f, 0.f}, 0.001f);
    plane->m_Color = {1.f, 0.f, 0.f};
    zone->AddFogPlane(plane);
    V().m_CurrentZone = zone.Get();
    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    SDx8DrawRecord& record = V().m_DrawRecords.emplace_back();
    record.m_VisualRecord = Receiver();
    record.m_Shader = shader.Get();
    V().m_FogPlaneList = {Dx8DrawKey::Plane(0, false, 0)};

    EXPECT_EQ(m_Device->BeginScene(), RenderOk);
    m_Device->Clear(0, nullptr, RenderClear_Target | RenderClear_ZBuffer, 0xFF0000FF, 1.f, 0);
    V().DrawFogPlanes();
    m_Device->EndScene();
    const SGlPicture picture = GlReadBackBuffer(*m_Device);
    // Red over blue by the ramp's alpha: blue at the right, red at the
    // left, half and half in the middle.
    EXPECT_GT(Channel(picture, 1, Size / 2, 2), 0.9f);
    EXPECT_LT(Channel(picture, 1, Size / 2, 0), 0.1f);
    EXPECT_LT(Channel(picture, Size - 2, Size / 2, 2), 0.1f);
    EXPECT_GT(Channel(picture, Size - 2, Size / 2, 0), 0.9f);
    EXPECT_NEAR(Channel(picture, Size / 2, Size / 2, 2), 0.5f, 0.08f);
    EXPECT_NEAR(Channel(picture, Size / 2, Size / 2, 0), 0.5f, 0.08f);
    // Across the receiver the red rises from right to left.
    for (u32 x = 2; x + 2 < Size; x += 4)
        EXPECT_GE(Channel(picture, x, Size / 2, 2) + 1.f / 255.f, Channel(picture, x + 4, Size / 2, 2));
}
