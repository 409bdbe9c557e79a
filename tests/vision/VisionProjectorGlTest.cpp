// A frustum projector on the OpenGL backend: a frustum light with a bitmap
// to project, facing a receiver square across the picture, adds its colour
// inside its footprint and leaves the rest as drawn without it.
#include "VisionZoneGlFixture.h"

#include "light/GxLightFrustrum.h"
#include "vision/Dx8ProjectorRecord.h"

namespace
{
class VisionProjectorGl : public VisionZoneGl
{
};
} // namespace

TEST_F(VisionProjectorGl, FrustumLightLightsTheReceiverInsideItsFootprint)
{
    CVisionViewportDx8& v = V();
    ASSERT_NE(v.m_DeviceCaps.m_RenderTargetCubeFormats.GetCount(), 0u);
    // A grey receiver filling the picture at depth 5.
    const f32 grey[4] = {0.25f, 0.25f, 0.25f, 1.f};
    CPlugShaderApply* receiver = Shader(false, true);
    receiver->SetUseAmbientDiffuse(false, false);
    Square({0.f, 0.f, 5.f}, 2.5f, grey, receiver, EHmsCorpusCategory_Movable);
    // The projector at the camera, along +z, of slopes -0.25 to 0.25: its
    // footprint on the receiver is the middle half of the picture.
    GxLightFrustrum* light = Light<GxLightFrustrum>(GmIso4Identity);
    GmFrustum volume{};
    volume.SetPerspective(-0.25f, -0.25f, 0.25f, 0.25f, 1.f, 20.f);
    light->SetFrustum(volume);
    light->m_FrustumFlags = GxLightFrustrum::Face_PosZ;
    light->SetColor({0.5f, 0.25f, 0.f}, 1.f);
    light->m_Flags &= ~u32(GxLight::Flag_IsShadowGen);

    // Without a bitmap nothing is projected: the frame to compare with.
    const SGlPicture plain = Frame();
    EXPECT_TRUE(v.m_ProjectorQueues.empty());
    EXPECT_NEAR(Channel(plain, Size / 2, Size / 2, 2), 0.25f, 2.f / 255.f);
    const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    m_Lights.back()->SetProjectorBitmap(PlainBitmap(white));
    // The second frame reuses the zone's projector records.
    (void)Frame();
    const SGlPicture lit = Frame();
    ASSERT_EQ(m_Zone->m_FrameProjectors.size(), 1u);

    // B, G, R added inside: the light's colour.
    const f32 added[3] = {0.f, 0.25f, 0.5f};
    for (u32 y = 0; y < Size; ++y)
        for (u32 x = 0; x < Size; ++x)
        {
            // Pixel centres more than a pixel inside or outside the footprint
            // (columns and rows 8 to 23).
            const auto away = [](u32 i) { return i <= 6 || i >= 25; };
            const auto within = [](u32 i) { return i >= 9 && i <= 22; };
            for (u32 c = 0; c < 3; ++c)
            {
                const f32 before = Channel(plain, x, y, c);
                const f32 after = Channel(lit, x, y, c);
                if (away(x) || away(y))
                {
                    EXPECT_NEAR(after, before, 1.5f / 255.f) << x << ", " << y << ", channel " << c;
                }
                else if (within(x) && within(y))
                {
                    EXPECT_NEAR(after - before, added[c], 3.f / 255.f) << x << ", " << y << ", channel " << c;
                }
            }
        }
}
