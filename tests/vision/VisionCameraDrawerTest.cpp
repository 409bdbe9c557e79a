// The camera drawer on the recording backend: reached through the camera,
// its target, the camera texture operations and the blur.
#include "vision/VisionCameraDrawer.h"
#include "VisionFrameFixture.h"
#include "hms/HmsCamera.h"
#include "hms/HmsZone.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderPass.h"
#include "plug/text/PlugFilePsh.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
class VisionCameraDrawerTest : public VisionFrameFixture
{
protected:
    void TearDown() override
    {
        m_Camera = nullptr;
        m_Zone = nullptr;
        m_Bitmaps.clear();
        VisionFrameFixture::TearDown();
    }
    // The viewport and a camera in a zone that draws through its drawer.
    CHmsCameraDrawer* MakeDrawer(const SRenderProfile& profile)
    {
        Make(profile);
        Device()->BeginScene();
        m_Zone = new CHmsZone;
        m_Camera = new CHmsCamera;
        m_Camera->SetZoneAndLocation(m_Zone.Get(), GmIso4Identity);
        m_Camera->SetViewport(m_Viewport.Get());
        return m_Camera->GetDrawer();
    }
    // A registered 16 x 16 render image of the kind.
    CPlugBitmap* Target(u32 kind = CPlugBitmap::Kind_Static)
    {
        CPlugBitmap* bitmap = new CPlugBitmap;
        m_Bitmaps.emplace_back(bitmap);
        bitmap->InitRenderImage(16, 16, 1, false, kind);
        bitmap->SetMipMapOptions(false, false, false, false, false);
        EXPECT_EQ(m_Viewport->BitmapAdd(bitmap), 1u);
        return bitmap;
    }
    static const CRenderSurface* Level0(CPlugBitmap* bitmap)
    {
        return CVisionViewportDx8::GetTextureRecord(bitmap)->GetTexture()->GetSurface(0, 0);
    }

    CMwNodRef<CHmsZone> m_Zone;
    CMwNodRef<CHmsCamera> m_Camera;
    std::vector<CMwNodRef<CPlugBitmap>> m_Bitmaps;
};

// The camera's drawer is the renderer's; texture operations open one target
// of the drawer's own, the screen operations close it.
TEST_F(VisionCameraDrawerTest, DrawerOfTheCameraOpensAndClosesItsTarget)
{
    CHmsCameraDrawer* drawer = MakeDrawer(RenderProfilePc2());
    auto* own = dynamic_cast<CVisionCameraDrawer*>(drawer);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetCamera(), m_Camera.Get());
    EXPECT_EQ(m_Camera->GetDrawer(), drawer);

    CPlugBitmap* target = Target();
    CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    const size_t targets = m_Viewport->GetRenderTargets().size();
    drawer->DrawPass(target, shader.Get());
    drawer->DrawPass(target, shader.Get());
    EXPECT_TRUE(own->IsTargetOpen());
    EXPECT_EQ(m_Viewport->GetRenderTargets().size(), targets + 1);
    ASSERT_EQ(Device()->GetDraws().size(), 2u);
    EXPECT_EQ(Device()->GetDraws()[1].m_State.m_RenderTarget.Get(), Level0(target));

    drawer->DrawToScreen(shader.Get());
    EXPECT_FALSE(own->IsTargetOpen());
    EXPECT_EQ(m_Viewport->GetRenderTargets().size(), targets);
    ASSERT_EQ(Device()->GetDraws().size(), 3u);
    EXPECT_EQ(Device()->GetDraws()[2].m_State.m_RenderTarget.Get(),
              m_Viewport->GetRenderTargets().front().m_Color.Get());
    // Drawing the scene closes the target too.
    drawer->RenderSceneTo(target, 0.f, false, false, false, 0, 0);
    EXPECT_TRUE(own->IsTargetOpen());
    drawer->RenderCamera();
    EXPECT_FALSE(own->IsTargetOpen());
    EXPECT_EQ(m_Viewport->GetRenderTargets().size(), targets);
}

// The camera view's flags: the clear colour and depth clear, the flip's
// culling, the two camera mask bytes; the camera texture with a tree list
// shows every item and clears only when asked.
TEST_F(VisionCameraDrawerTest, CameraViewAndCameraTextureFlags)
{
    CHmsCameraDrawer* drawer = MakeDrawer(RenderProfilePc2());
    CPlugBitmap* target = Target(CPlugBitmap::Kind_RenderTarget);
    Device()->ClearRecords();
    drawer->RenderSceneTo(target, 255.f, true, true, false, 0x0F, 0x3C);
    const SRenderCall* clear = Device()->GetLog().Last("Clear");
    ASSERT_NE(clear, nullptr);
    EXPECT_NE(clear->m_Args[1] & RenderClear_Target, 0u);
    EXPECT_NE(clear->m_Args[1] & RenderClear_ZBuffer, 0u);
    EXPECT_EQ(clear->m_Args[2], 0xFFu);
    EXPECT_EQ(m_Viewport->m_Mask, 0x0F);
    EXPECT_EQ(m_Viewport->m_SelectFlag, 0x0C);
    EXPECT_EQ(Device()->GetState().m_RenderStates[RenderState_CullMode], u32(RenderCull_CCW));

    CMwNodRef<CPlugTree> tree(new CPlugTree);
    for (const bool clearFirst : {false, true})
    {
        Device()->ClearRecords();
        drawer->RenderTreeTo(target, 1.f, tree.Get(), clearFirst, 0.f, true, false);
        EXPECT_EQ(Count("Clear"), clearFirst ? 1u : 0u);
        EXPECT_EQ(m_Viewport->m_Mask, 0);
        if (clearFirst)
        {
            EXPECT_EQ(Device()->GetLog().Last("Clear")->m_Args[1], u64(RenderClear_Target));
        }
    }
}

// The blur's weights: a^-((i - d)/d)^2 scaled to the gain, paired for
// bilinear fetches; nothing for no tap or a falloff of 0 or below.
TEST_F(VisionCameraDrawerTest, BlurWeightsAndPairs)
{
    std::vector<CVisionCameraDrawer::SBlurTap> pairs;
    ASSERT_TRUE(CVisionCameraDrawer::ComputeBlurTaps(5, 4.f, 1.f, pairs));
    const f32 weights[5] = {0.0857864f, 0.2426407f, 0.3431458f, 0.2426407f, 0.0857864f};
    ASSERT_EQ(CVisionCameraDrawer::GetBlurWeights().size(), 5u);
    for (u32 i = 0; i < 5; ++i)
        EXPECT_NEAR(CVisionCameraDrawer::GetBlurWeights()[i], weights[i], 1e-6f) << i;
    const CVisionCameraDrawer::SBlurTap five[3] = {
        {0.3284271f, -0.7612047f}, {0.5857865f, 0.9142136f}, {0.0857864f, 0.5f}};
    ASSERT_EQ(pairs.size(), 3u);
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(pairs[i].m_Weight, five[i].m_Weight, 1e-6f) << i;
        EXPECT_NEAR(pairs[i].m_Offset, five[i].m_Offset, 1e-5f) << i;
    }
    // Two taps: d = 0.5, both weigh 1/a before scaling; one pair.
    ASSERT_TRUE(CVisionCameraDrawer::ComputeBlurTaps(2, 3.f, 2.f, pairs));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_NEAR(pairs[0].m_Weight, 2.f, 1e-6f);
    EXPECT_NEAR(pairs[0].m_Offset, 0.5f, 1e-6f);
    ASSERT_TRUE(CVisionCameraDrawer::ComputeBlurTaps(9, 2.f, 3.f, pairs));
    ASSERT_EQ(pairs.size(), 5u);
    f32 sum = 0.f;
    for (const auto& pair : pairs)
        sum += pair.m_Weight;
    EXPECT_NEAR(sum, 3.f, 1e-5f);
    EXPECT_EQ(pairs[4].m_Offset, 0.5f);

    for (const f32 falloff : {0.f, -2.f, std::nanf("")})
        EXPECT_FALSE(CVisionCameraDrawer::ComputeBlurTaps(5, falloff, 1.f, pairs)) << falloff;
    EXPECT_FALSE(CVisionCameraDrawer::ComputeBlurTaps(0, 2.f, 1.f, pairs));
}

// The blur draws one quad per group of four pairs and direction:
// horizontally into the work bitmap, vertically back into the source; the
// first group replaces (ONE, ZERO), the next ones add (ONE, ONE); the pair
// weights are the constants' alpha and the offsets the stages' texels.
TEST_F(VisionCameraDrawerTest, BlurGroupsAndDirections)
{
    struct SCase
    {
        u32 m_Taps;
        std::vector<bool> m_Added; // per draw: drawn with ONE, ONE
        std::vector<bool> m_IntoWork;
    };
    const SCase cases[] = {{5, {false, false}, {true, false}},
                           {9, {false, true, false, true}, {true, true, false, false}}};
    for (const SCase& c : cases)
    {
        CHmsCameraDrawer* drawer = MakeDrawer(RenderProfilePc2());
        CPlugBitmap* source = Target();
        CPlugBitmap* work = Target();
        Device()->ClearRecords();
        drawer->Blur(source, work, c.m_Taps, 4.f, 1.f);
        const std::vector<SRecordedDraw>& draws = Device()->GetDraws();
        ASSERT_EQ(draws.size(), c.m_Added.size()) << c.m_Taps;
        for (size_t i = 0; i < draws.size(); ++i)
        {
            const auto& states = draws[i].m_State.m_RenderStates;
            if (c.m_Added[i])
            {
                EXPECT_EQ(states[RenderState_AlphaBlendEnable], 1u) << c.m_Taps << " draw " << i;
                EXPECT_EQ(states[RenderState_SrcBlend], u32(RenderBlend_One)) << c.m_Taps << " draw " << i;
                EXPECT_EQ(states[RenderState_DestBlend], u32(RenderBlend_One)) << c.m_Taps << " draw " << i;
            }
            else
                EXPECT_TRUE(states[RenderState_AlphaBlendEnable] == 0 ||
                            (states[RenderState_SrcBlend] == RenderBlend_One &&
                             states[RenderState_DestBlend] == RenderBlend_Zero))
                    << c.m_Taps << " draw " << i;
            EXPECT_EQ(draws[i].m_State.m_RenderTarget.Get(), Level0(c.m_IntoWork[i] ? work : source))
                << c.m_Taps << " draw " << i;
        }
        // Five taps: three pairs in one group, the fourth constant 0.
        if (c.m_Taps == 5)
        {
            const auto& constants = draws[0].m_State.m_PixelConstants;
            ASSERT_GE(constants.size(), 4u);
            const f32 alphas[4] = {0.3284271f, 0.5857865f, 0.0857864f, 0.f};
            for (u32 m = 0; m < 4; ++m)
                EXPECT_NEAR(constants[m][3], alphas[m], 1e-6f) << m;
            const CPlugShaderApply* horizontal = m_Viewport->m_BuiltinShaders[5].Get();
            const CPlugShaderApply* vertical = m_Viewport->m_BuiltinShaders[6].Get();
            ASSERT_EQ(horizontal->GetBitmapApplyCount(), 4u);
            ASSERT_EQ(vertical->GetBitmapApplyCount(), 4u);
            EXPECT_EQ(horizontal->GetBitmapApply(0)->GetBitmap(), source);
            EXPECT_EQ(vertical->GetBitmapApply(0)->GetBitmap(), work);
            const GmIso3* h0 = horizontal->GetBitmapApply(0)->GetTexCoordTransfo();
            const GmIso3* v1 = vertical->GetBitmapApply(1)->GetTexCoordTransfo();
            const GmIso3* h3 = horizontal->GetBitmapApply(3)->GetTexCoordTransfo();
            ASSERT_TRUE(h0 != nullptr && v1 != nullptr && h3 != nullptr);
            // Texel offsets over the 16-texel size.
            EXPECT_NEAR(h0->m_Trans.x, -0.7612047f / 16.f, 1e-6f);
            EXPECT_EQ(h0->m_Trans.y, 0.5f / 16.f);
            EXPECT_EQ(v1->m_Trans.x, 0.5f / 16.f);
            EXPECT_NEAR(v1->m_Trans.y, 0.9142136f / 16.f, 1e-6f);
            EXPECT_EQ(h3->m_Trans.x, 0.5f / 16.f);
            const auto* program = static_cast<const CPlugFilePsh*>(horizontal->GetPass(0)->GetPixelShader());
            ASSERT_NE(program, nullptr);
            EXPECT_STREQ(program->GetText().GetText(), CVisionCameraDrawer::BlurShaderText);
        }
        m_Camera = nullptr;
        m_Bitmaps.clear();
        m_Viewport = nullptr;
    }
}

// No blur without pixel shaders 1.1, nor with a falloff of 0.
TEST_F(VisionCameraDrawerTest, NoBlurWithoutPixelShadersOrFalloff)
{
    struct SCase
    {
        SRenderProfile m_Profile;
        f32 m_Falloff;
    };
    const SCase cases[] = {{RenderProfileNoShaders(), 2.f}, {RenderProfilePc2(), 0.f}};
    for (const SCase& c : cases)
    {
        CHmsCameraDrawer* drawer = MakeDrawer(c.m_Profile);
        CPlugBitmap* source = Target();
        CPlugBitmap* work = Target();
        Device()->ClearRecords();
        drawer->Blur(source, work, 5, c.m_Falloff, 1.f);
        EXPECT_TRUE(Device()->GetDraws().empty());
        EXPECT_FALSE(static_cast<CVisionCameraDrawer*>(drawer)->IsTargetOpen());
        m_Camera = nullptr;
        m_Bitmaps.clear();
        m_Viewport = nullptr;
    }
}

// The blur's pixel shader, byte for byte: tab-padded lines ended by CR LF.
TEST_F(VisionCameraDrawerTest, BlurShaderText)
{
    const char expected[] = "ps.1.1\t\t\t\t\t\r\n"
                            "// Decl(t0, ToBlur)\t\r\n// Decl(t1, ToBlur)\t\r\n"
                            "// Decl(t2, ToBlur)\t\r\n// Decl(t3, ToBlur)\t\r\n"
                            "// LoadFx(Coef0, c0.a, 0.25)\t\r\n// LoadFx(Coef1, c1.a, 0.25)\t\r\n"
                            "// LoadFx(Coef2, c2.a, 0.25)\t\r\n// LoadFx(Coef3, c3.a, 0.25)\t\r\n"
                            "tex t0\t\t\t\t\r\ntex t1\t\t\t\t\r\ntex t2\t\t\t\t\r\ntex t3\t\t\t\t\r\n"
                            "mul\tr0, t0, c0.a\t\t\r\nmad\tr0, t1, c1.a, r0\t\r\n"
                            "mad\tr0, t2, c2.a, r0\t\r\nmad\tr0, t3, c3.a, r0\t\r\n";
    ASSERT_EQ(std::strlen(CVisionCameraDrawer::BlurShaderText), sizeof(expected) - 1);
    EXPECT_EQ(std::memcmp(CVisionCameraDrawer::BlurShaderText, expected, sizeof(expected)), 0);
}
} // namespace
