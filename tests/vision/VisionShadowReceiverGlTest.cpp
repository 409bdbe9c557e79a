// A shadow on the OpenGL backend, from the shadow pass to the picture: a
// caster under an oblique sun is drawn into its colour-only shadow texture,
// and the receiver square behind it comes out darker where the caster's
// shadow falls and as without the shadow elsewhere.
#include "VisionZoneGlFixture.h"

#include "hms/HmsShadowGroup.h"
#include "light/GxLightDirectional.h"

#include <cmath>

namespace
{
class VisionShadowReceiverGl : public VisionZoneGl
{
};
} // namespace

TEST_F(VisionShadowReceiverGl, ReceiverIsDarkerWhereTheCasterShadowFalls)
{
    CVisionViewportDx8& v = V();
    ASSERT_NE(v.m_DeviceCaps.m_RenderTargetTextureFormats.GetCount(), 0u);
    CHmsShadowGroup& group = v.GetShadowGroups()[0];
    group.SetSize(Size, Size);
    group.SetFlag(CHmsShadowGroup::Flag_Self, false);
    group.SetFlag(CHmsShadowGroup::Flag_UseLod, false);

    // The receiver fills the picture at depth 5.
    const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    Square({0.f, 0.f, 5.f}, 2.5f, white, Shader(true, false), EHmsCorpusCategory_Static);
    // The caster, x 1 to 3 and y -1 to 1 at depth 4, both faces drawn.
    const f32 blue[4] = {0.f, 0.f, 1.f, 1.f};
    CHmsItem* caster =
        Square({2.f, 0.f, 4.f}, 1.f, blue, Shader(false, false), EHmsCorpusCategory_ShadowCaster, true);
    caster->SetCountShadowTexCasted(1, false);
    // The sun shines along (-1, 0, 1): the shadow falls on the receiver at x
    // 0 to 2 (columns 3 to 16), y -1 to 1 (rows 10 to 22).
    GmIso4 location = GmIso4Identity;
    const f32 r = 1.f / std::sqrt(2.f);
    location.m_Rot.SetFromDir({-r, 0.f, r});
    auto* sun = Light<GxLightDirectional>(location);
    sun->SetColor({1.f, 1.f, 1.f}, 1.f);

    // Without the shadow flag there is no shadow: the frame to compare with.
    sun->m_Flags &= ~u32(GxLight::Flag_IsShadowGen);
    const SGlPicture plain = Frame(0xFF000000u);
    EXPECT_TRUE(m_Zone->m_FrameShadows.empty());
    sun->m_Flags |= GxLight::Flag_IsShadowGen;
    const SGlPicture shadowed = Frame(0xFF000000u);
    ASSERT_EQ(m_Zone->m_FrameShadows.size(), 1u);

    for (u32 y = 0; y < Size; ++y)
        for (u32 x = 0; x < Size; ++x)
        {
            // Well inside the shadow: columns 10 to 15, rows 12 to 20; well
            // outside it: columns from 18, rows to 8 and from 24.
            const bool inside = x >= 10 && x <= 15 && y >= 12 && y <= 20;
            const bool outside = x >= 18 || y <= 8 || y >= 24;
            for (u32 c = 0; c < 3; ++c)
            {
                const f32 before = Channel(plain, x, y, c);
                const f32 after = Channel(shadowed, x, y, c);
                if (outside)
                {
                    EXPECT_NEAR(after, before, 2.f / 255.f) << x << ", " << y << ", channel " << c;
                }
                else if (inside && c == 2)
                {
                    EXPECT_LT(after, before * 0.8f) << x << ", " << y;
                }
            }
        }
    // The receiver is lit where the shadow does not fall.
    EXPECT_GT(Channel(plain, Size - 4, Size / 2, 2), 0.2f);
}
