// A see-through portal on the OpenGL backend: the zone behind it is drawn
// into the portal's texture, which is laid over the opening at the portal's
// opacity, blending with what was there; the rest of the picture is left.
#include "VisionZoneGlFixture.h"

#include "hms/HmsPortal.h"

namespace
{
class VisionPortalGl : public VisionZoneGl
{
protected:
    void TearDown() override
    {
        if (m_Portal)
            m_Portal->Detach();
        m_Portal = nullptr;
        m_Behind = nullptr;
        VisionZoneGl::TearDown();
    }

    CMwNodRef<CHmsPortal> m_Portal;
    CMwNodRef<CHmsZone> m_Behind;
};
} // namespace

TEST_F(VisionPortalGl, SeeThroughPortalBlendsTheZoneBehindAtHalfOpacity)
{
    CVisionViewportDx8& v = V();
    // The opening: the middle half of the picture (columns and rows 8 to 23).
    const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    CHmsItem* carrier =
        Square({0.f, 0.f, 5.f}, 1.25f, white, Shader(false, false), EHmsCorpusCategory_PortalCarrier);
    m_Portal = new CHmsPortal;
    m_Portal->Attach(carrier, carrier->GetSolid()->GetTree());
    m_Portal->m_CanSeeThrough = 1;
    m_Portal->m_SeeThroughOpacity = 0.5f;
    // Behind it a red square filling the picture, drawn in its vertex colours.
    m_Behind = new CHmsZone;
    const f32 red[4] = {1.f, 0.f, 0.f, 1.f};
    CPlugShaderApply* unlit = Shader(false, false);
    unlit->SetUseAmbientDiffuse(false, false);
    Square({0.f, 0.f, 8.f}, 4.f, red, unlit, EHmsCorpusCategory_Movable, false, m_Behind.Get());

    ASSERT_EQ(m_Device->BeginScene(), RenderOk);
    m_Device->Clear(0, nullptr, RenderClear_Target | RenderClear_ZBuffer, 0xFF0000FFu, 1.f, 0); // blue
    ASSERT_TRUE(v.BeginPortal(m_Portal.Get()));
    ASSERT_TRUE(v.m_IsPortalSeeThrough);
    v.RenderZone(m_Behind.Get());
    v.EndZone(m_Behind.Get());
    v.EndPortal(m_Portal.Get());
    m_Device->EndScene();
    EXPECT_FALSE(v.m_IsPortalSeeThrough);
    EXPECT_EQ(v.m_SeeThroughFree, 0u);
    const SGlPicture picture = GlReadBackBuffer(*m_Device);

    const auto away = [](u32 i) { return i <= 6 || i >= 25; };
    const auto within = [](u32 i) { return i >= 9 && i <= 22; };
    for (u32 y = 0; y < Size; ++y)
        for (u32 x = 0; x < Size; ++x)
        {
            const f32 b = Channel(picture, x, y, 0);
            const f32 g = Channel(picture, x, y, 1);
            const f32 r = Channel(picture, x, y, 2);
            if (away(x) || away(y))
            {
                // Blue as cleared.
                EXPECT_EQ(b, 1.f) << x << ", " << y;
                EXPECT_EQ(g + r, 0.f) << x << ", " << y;
            }
            else if (within(x) && within(y))
            {
                // Half-way between the blue and the red behind.
                EXPECT_NEAR(b, 0.5f, 3.f / 255.f) << x << ", " << y;
                EXPECT_NEAR(r, 0.5f, 3.f / 255.f) << x << ", " << y;
                EXPECT_NEAR(g, 0.f, 1.f / 255.f) << x << ", " << y;
            }
        }
}
