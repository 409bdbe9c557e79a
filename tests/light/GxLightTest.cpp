// The light descriptions: the class tree made through the registry, defaults,
// members read and assigned through member paths, clamped setters, the
// intensity warning and the chunks, current and older.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/MwArchiveTestUtil.h"
#include "foundation/base/Log.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "light/GxLight.h"
#include "light/GxLightAmbient.h"
#include "light/GxLightBall.h"
#include "light/GxLightDirectional.h"
#include "light/GxLightFrustrum.h"
#include "light/GxLightNotAmbient.h"
#include "light/GxLightPoint.h"
#include "light/GxLightSpot.h"

namespace
{
// A node made through the registry, held for the test.
template <class T>
CMwNodRef<T> Make()
{
    // Makes the node from its class id through the registry; a null node or one of the wrong kind
    // fails the test, though the cast result is still returned.
    CMwNod* nod = NewNodFromClassId(T::ClassId);
    EXPECT_NE(nod, nullptr);
    EXPECT_TRUE(nod && nod->IsKindOf(T::ClassId));
    return CMwNodRef<T>(static_cast<T*>(nod));
}

// Sets one member, named by its id, through a one-step member path, and returns ParamSet's status,
// where 0 is success.
u32 Set(CMwNod& nod, u32 memberId, const void* value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    return nod.ParamSet(&path, value);
}

template <class T>
T Get(CMwNod& nod, u32 memberId)
{
    // Reads one member through a one-step path; when the holder gets no value, a default T is
    // returned so the test can go on after the failure is recorded.
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    CMwValueHolder holder;
    EXPECT_EQ(nod.ParamGet(&path, &holder), 0u) << std::hex << memberId;
    return holder.m_Value ? *static_cast<const T*>(holder.m_Value) : T{};
}

// Members take their value by pointer, so the real is passed from a local.
u32 SetReal(CMwNod& nod, u32 memberId, f32 value)
{
    return Set(nod, memberId, &value);
}

u32 SetBool(CMwNod& nod, u32 memberId, bool on)
{
    // Boolean members are written as a u32 of 0 or 1.
    const u32 value = on ? 1 : 0;
    return Set(nod, memberId, &value);
}

class GxLightTest : public testing::Test
{
protected:
    // The log collector is cleared for each test, so the warning count covers only this test.
    void SetUp() override { GetLog().GetCollector().Reset(); }
    std::string LogText() const { return GetLog().GetCollector().GetText().GetText(); }
    u32 WarningCount() const
    {
        const std::string text = LogText();
        const std::string line = "GxLight Warning : Intensity >1.f can generate artifacts\r\n";
        u32 count = 0;
        // Each search starts one character past the previous match, so every occurrence of the
        // warning line is counted.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }
};

} // namespace

TEST_F(GxLightTest, ClassTreeThroughTheRegistry)
{
    // For each class: its parent id, light type, member count and chunk count as the registry
    // reports them.
    struct SCase
    {
        u32 m_ClassId;
        u32 m_ParentId;
        u32 m_Kind;
        u32 m_Members;
        u32 m_Chunks;
    };
    const SCase cases[] = {
        {GxLight::ClassId, 0x01001000, 0, 8, 6},
        {GxLightAmbient::ClassId, GxLight::ClassId, 0, 8, 6},
        {GxLightNotAmbient::ClassId, GxLight::ClassId, 0, 8, 6},
        {GxLightDirectional::ClassId, GxLightNotAmbient::ClassId, 1, 8, 7},
        {GxLightPoint::ClassId, GxLightNotAmbient::ClassId, 2, 11, 9},
        {GxLightBall::ClassId, GxLightPoint::ClassId, 3, 15, 11},
        {GxLightFrustrum::ClassId, GxLightBall::ClassId, 4, 26, 14},
        {GxLightSpot::ClassId, GxLightBall::ClassId, 5, 18, 12},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CMwNod> nod(NewNodFromClassId(c.m_ClassId));
        ASSERT_TRUE(nod) << std::hex << c.m_ClassId;
        EXPECT_EQ(nod->GetClassId(), c.m_ClassId);
        EXPECT_TRUE(nod->IsKindOf(c.m_ParentId));
        EXPECT_TRUE(nod->IsKindOf(GxLight::ClassId));
        EXPECT_EQ(nod->GetClassInfo()->GetParent()->GetClassId(), c.m_ParentId);
        EXPECT_EQ(static_cast<GxLight*>(nod.Get())->GetLightType(), c.m_Kind);
        EXPECT_EQ(nod->GetMemberCount(), c.m_Members) << std::hex << c.m_ClassId;
        EXPECT_EQ(nod->GetChunkCount(), c.m_Chunks) << std::hex << c.m_ClassId;
        // Member ids carry a class id in the bits above the low 12: a class with more than
        // GxLight's 8 members has its own id on its last member, and the others have GxLight's.
        EXPECT_EQ(nod->GetMemberId(c.m_Members - 1) & 0xFFFFF000u,
                  c.m_Members > 8 ? c.m_ClassId : GxLight::ClassId);
    }
    // Spot and frustum both derive from ball, but neither derives from the other.
    EXPECT_FALSE(Make<GxLightSpot>()->IsKindOf(GxLightFrustrum::ClassId));
}

TEST_F(GxLightTest, IntensityColourAndFlags)
{
    CMwNodRef<GxLight> light = Make<GxLight>();
    // The default flags 13 are DoLighting (1), IsShadowGen (4) and DoSpecular (8), by the bit
    // table below.
    EXPECT_EQ(light->m_Flags, 13u);
    // The premultiplied colour is colour times intensity, so white at intensity 1 gives (1, 1, 1).
    EXPECT_EQ(light->m_Premultiplied, GmVec3({1, 1, 1}));

    EXPECT_EQ(SetReal(*light, GxLight::Member_Intensity, 0.5f), 0u);
    EXPECT_EQ(light->m_Premultiplied, GmVec3({0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(WarningCount(), 0u);
    // An intensity above 1 is kept, and the warning is logged once.
    EXPECT_EQ(SetReal(*light, GxLight::Member_Intensity, 2.0f), 0u);
    EXPECT_EQ(light->m_Intensity, 2.0f); // kept
    EXPECT_EQ(WarningCount(), 1u);
    EXPECT_EQ(Get<f32>(*light, GxLight::Member_Intensity), 2.0f);

    const GmVec3 red = {1, 0.5f, 0.25f};
    // Colour (1, 0.5, 0.25) times intensity 2 gives a premultiplied (2, 1, 0.5).
    EXPECT_EQ(Set(*light, GxLight::Member_Color, &red), 0u);
    EXPECT_EQ(light->m_Premultiplied, GmVec3({2, 1, 0.5f}));
    EXPECT_EQ(Get<GmVec3>(*light, GxLight::Member_Color), red);
    // One component through the path.
    CMwMemberPath green(2);
    green.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(GxLight::Member_Color)),
                 MwPathKind_Member);
    ASSERT_EQ(green.Append(1, MwPathKind_Index), 0u);
    // Puts the cursor back on the first step so that ParamSet walks the whole path.
    green.ResetCursor();
    const f32 quarter = 0.25f;
    EXPECT_EQ(light->ParamSet(&green, &quarter), 0u);
    // Green 0.25 × 2 = 0.5, while the other two components stay.
    EXPECT_EQ(light->m_Premultiplied, GmVec3({2, 0.5f, 0.5f}));

    // Inverse: the magnitude is not kept.
    light->SetColor({1, 1, 1}, 0.3f);
    // Setting IsInversed gives intensity -1, whatever the 0.3 before it was; clearing it gives 1.
    EXPECT_EQ(SetBool(*light, GxLight::Member_IsInversed, true), 0u);
    EXPECT_EQ(light->m_Intensity, -1.0f);
    EXPECT_EQ(Get<u32>(*light, GxLight::Member_IsInversed), 1u);
    EXPECT_EQ(light->m_Premultiplied, GmVec3({-1, -1, -1}));
    EXPECT_EQ(SetBool(*light, GxLight::Member_IsInversed, false), 0u);
    EXPECT_EQ(light->m_Intensity, 1.0f);

    // Flag members.
    const std::pair<u32, u32> flags[] = {{GxLight::Member_DoLighting, 1},
                                         {GxLight::Member_LightMapOnly, 2},
                                         {GxLight::Member_IsShadowGen, 4},
                                         {GxLight::Member_DoSpecular, 8}};
    // Each flag member flips its own bit in m_Flags, leaves the other bits alone, and reads back
    // as 0 or 1.
    for (const auto& [member, bit] : flags)
    {
        const u32 before = light->m_Flags;
        EXPECT_EQ(SetBool(*light, member, (before & bit) == 0), 0u);
        EXPECT_EQ(light->m_Flags, before ^ bit);
        EXPECT_EQ(Get<u32>(*light, member), (light->m_Flags & bit) ? 1u : 0u);
    }
    // A null value is refused with MwParam_NullOrRange.
    EXPECT_EQ(Set(*light, GxLight::Member_DoLighting, nullptr), u32(MwParam_NullOrRange));

    light->m_Flags = 0xF;
    light->SetDefault();
    // SetDefault gives 0xB: DoLighting, LightMapOnly and DoSpecular, without IsShadowGen.
    EXPECT_EQ(light->m_Flags, 0xBu);
    EXPECT_EQ(light->m_Intensity, 1.0f);
    EXPECT_EQ(light->m_Color, GmVec3({1, 1, 1}));
}

TEST_F(GxLightTest, BallAttenuation)
{
    CMwNodRef<GxLightBall> ball = Make<GxLightBall>();
    EXPECT_EQ(ball->m_Radius, 10.0f);
    EXPECT_EQ(ball->m_Attenuation1, 0.0f);
    // The default quadratic term gives level 0.33 at distance 5, half the radius of 10: 1 / (1 +
    // a2 × 25) = 0.33, so a2 = (1 / 0.33 - 1) / 25.
    EXPECT_NEAR(ball->m_Attenuation2, 4.0f * (1.0f / 0.33f - 1.0f) / 100.0f, 1e-6f);
    EXPECT_NEAR(1.0f / (1.0f + ball->m_Attenuation2 * 25.0f), 0.33f, 1e-5f);
    EXPECT_EQ(ball->m_EmittingRadius, 0.0f);
    EXPECT_EQ(ball->m_FlareRadius, 5.0f);
    EXPECT_EQ(ball->m_FlareIntensity, 0.5f);
    EXPECT_EQ(ball->m_HasLensFlare, 0u);

    // A level of 1 means no falloff, so both coefficients come out 0.
    ball->SetLinearAttenuation(4, 1);
    EXPECT_EQ(ball->m_Attenuation1, 0.0f);
    EXPECT_EQ(ball->m_Attenuation2, 0.0f);
    ball->SetQuadraticAttenuation(4, 1);
    EXPECT_EQ(ball->m_Attenuation2, 0.0f);
    // a1 = (1 / 0.5 - 1) / 4 = 0.25.
    ball->SetLinearAttenuation(4, 0.5f); // level 0.5 at distance 4
    EXPECT_NEAR(1.0f / (1.0f + ball->m_Attenuation1 * 4.0f), 0.5f, 1e-6f);

    // Level 0.5 at half the distance (2) and 0.2 at the distance (4): solving 2·a1 + 4·a2 = 1 and
    // 4·a1 + 16·a2 = 4 gives a1 = 0 and a2 = 0.25.
    ball->SetAttenuationFromLevels(4, 0.5f, 0.2f);
    const f32 a1 = ball->m_Attenuation1, a2 = ball->m_Attenuation2;
    EXPECT_NEAR(1.0f / (1.0f + a1 * 2.0f + a2 * 4.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(1.0f / (1.0f + a1 * 4.0f + a2 * 16.0f), 0.2f, 1e-5f);
    EXPECT_TRUE(GxLightBall::AreLevelsValid(4, 0.5f, 0.2f));
    // For (0.9, 0.1), the same equations give a2 ≈ 1.097 and a1 ≈ -2.139, so the levels are
    // reported invalid.
    EXPECT_FALSE(GxLightBall::AreLevelsValid(4, 0.9f, 0.1f)); // a negative linear term
    // Applying those invalid levels leaves the linear term reading 0.
    ball->SetAttenuationFromLevels(4, 0.9f, 0.1f);
    EXPECT_EQ(ball->m_Attenuation1, 0.0f);

    // Radius alone: the coefficients stay.
    EXPECT_EQ(SetReal(*ball, GxLightBall::Member_Radius, 7.0f), 0u);
    EXPECT_EQ(ball->m_Radius, 7.0f);
    EXPECT_EQ(ball->m_Attenuation1, 0.0f);

    ball->SetDefault();
    // SetDefault also resets the radius and coefficients, to radius 2, linear 10 and quadratic 0,
    // and clears IsShadowGen.
    EXPECT_EQ(ball->m_Radius, 2.0f);
    EXPECT_EQ(ball->m_Attenuation1, 10.0f);
    EXPECT_EQ(ball->m_Attenuation2, 0.0f);
    EXPECT_FALSE(ball->HasFlag(GxLight::Flag_IsShadowGen));
}

TEST_F(GxLightTest, SpotAnglesAreClampedAgainstEachOther)
{
    CMwNodRef<GxLightSpot> spot = Make<GxLightSpot>();
    EXPECT_TRUE(spot->HasFlag(GxLight::Flag_LightMapOnly));
    EXPECT_EQ(spot->m_AngleInner, 30.0f);
    EXPECT_EQ(spot->m_AngleOuter, 45.0f);
    EXPECT_EQ(spot->m_FalloffExp, 1.0f);
    // The stored cosines are of half of each cone angle: 30 gives cos 15° and 45 gives cos 22.5°.
    EXPECT_NEAR(spot->m_CosHalfInner, std::cos(15.0f * 3.14159265f / 180.0f), 1e-6f);
    EXPECT_NEAR(spot->m_CosHalfOuter, std::cos(22.5f * 3.14159265f / 180.0f), 1e-6f);
    EXPECT_EQ(spot->m_Radius, 10.0f);

    // An inner angle above the outer one is clamped to it, 60 down to 45, so the two cosines
    // match.
    EXPECT_EQ(SetReal(*spot, GxLightSpot::Member_AngleInner, 60.0f), 0u);
    EXPECT_EQ(spot->m_AngleInner, 45.0f);
    EXPECT_FLOAT_EQ(spot->m_CosHalfInner, spot->m_CosHalfOuter);
    // An outer angle below the inner one is raised to it: 20 becomes 45.
    EXPECT_EQ(SetReal(*spot, GxLightSpot::Member_AngleOuter, 20.0f), 0u);
    EXPECT_EQ(spot->m_AngleOuter, 45.0f);
    // Outer 90 gives cos 45° = √0.5.
    EXPECT_EQ(SetReal(*spot, GxLightSpot::Member_AngleOuter, 90.0f), 0u);
    EXPECT_NEAR(spot->m_CosHalfOuter, std::sqrt(0.5f), 1e-6f);
    // A negative falloff exponent is raised to the floor of 0.00001.
    EXPECT_EQ(SetReal(*spot, GxLightSpot::Member_FalloffExponent, -1.0f), 0u);
    EXPECT_EQ(spot->m_FalloffExp, 0.00001f);
    EXPECT_EQ(SetReal(*spot, GxLightSpot::Member_FalloffExponent, 3.0f), 0u);
    EXPECT_EQ(spot->m_FalloffExp, 3.0f);

    // SetAngles applies no clamps but still recomputes the cosines: inner 100 gives cos 50°.
    spot->SetAngles(100.0f, 10.0f, -2.0f); // as given
    EXPECT_EQ(spot->m_AngleInner, 100.0f);
    EXPECT_EQ(spot->m_FalloffExp, -2.0f);
    EXPECT_NEAR(spot->m_CosHalfInner, std::cos(50.0f * 3.14159265f / 180.0f), 1e-6f);
}

TEST_F(GxLightTest, ProjectorVolume)
{
    CMwNodRef<GxLightFrustrum> light = Make<GxLightFrustrum>();
    GxLightFrustrum& f = *light;
    // The defaults read through members: a 30° field, ratio 1, near 0.5, far 10, and only the PosZ
    // face.
    EXPECT_NEAR(Get<f32>(f, GxLightFrustrum::Member_FovY), 30.0f, 1e-4f);
    EXPECT_NEAR(Get<f32>(f, GxLightFrustrum::Member_RatioXY), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Get<f32>(f, GxLightFrustrum::Member_NearZ), 0.5f);
    EXPECT_FLOAT_EQ(Get<f32>(f, GxLightFrustrum::Member_FarZ), 10.0f);
    EXPECT_EQ(f.m_FrustumFlags, u32(GxLightFrustrum::Face_PosZ));
    // The bool members from DoAttenuation to UseFaceNegZ have consecutive ids; only UseFacePosZ
    // reads 1.
    for (u32 member = GxLightFrustrum::Member_DoAttenuation; member <= GxLightFrustrum::Member_UseFaceNegZ;
         ++member)
        EXPECT_EQ(Get<u32>(f, member), member == GxLightFrustrum::Member_UseFacePosZ ? 1u : 0u);
    EXPECT_EQ(f.m_Attenuation1, 0.0f);
    EXPECT_EQ(f.m_Attenuation2, 0.0f);
    GmFrustum derived{};
    // The X reciprocal data must equal, byte for byte, what SetReciprocalX makes from the volume.
    derived.SetReciprocalX(f.m_Volume);
    EXPECT_EQ(std::memcmp(&derived, &f.m_DerivedX, sizeof(derived)), 0);

    // A near beyond the far of 10 is held 0.01 below it, at 9.99.
    EXPECT_EQ(SetReal(f, GxLightFrustrum::Member_NearZ, 20.0f), 0u);
    EXPECT_FLOAT_EQ(f.m_Volume.m_Near, 9.99f);
    // A far of 1, below the near of 9.99, leaves the far at 10.
    EXPECT_EQ(SetReal(f, GxLightFrustrum::Member_FarZ, 1.0f), 0u);
    EXPECT_FLOAT_EQ(f.m_Volume.m_Far, 10.0f);
    EXPECT_EQ(SetReal(f, GxLightFrustrum::Member_NearZ, 2.0f), 0u);
    EXPECT_EQ(SetReal(f, GxLightFrustrum::Member_FarZ, 5.0f), 0u);
    EXPECT_FLOAT_EQ(f.m_Volume.m_Near, 2.0f);
    EXPECT_FLOAT_EQ(f.m_Volume.m_Far, 5.0f);

    // Ratio and field of view are read back from the volume, so they only match to a tolerance.
    EXPECT_EQ(SetReal(f, GxLightFrustrum::Member_RatioXY, 2.0f), 0u);
    EXPECT_NEAR(Get<f32>(f, GxLightFrustrum::Member_RatioXY), 2.0f, 1e-5f);
    // Changing the field keeps both the ratio and the near plane.
    EXPECT_EQ(SetReal(f, GxLightFrustrum::Member_FovY, 60.0f), 0u);
    EXPECT_NEAR(Get<f32>(f, GxLightFrustrum::Member_FovY), 60.0f, 1e-4f);
    EXPECT_NEAR(Get<f32>(f, GxLightFrustrum::Member_RatioXY), 2.0f, 1e-5f); // kept
    EXPECT_FLOAT_EQ(f.m_Volume.m_Near, 2.0f);
    EXPECT_EQ(SetReal(f, GxLightFrustrum::Member_FovY, 200.0f), 0u);
    // tan of a single-precision quarter turn is huge and negative: the field
    // is 180 degrees, read back with that sign.
    EXPECT_NEAR(std::fabs(Get<f32>(f, GxLightFrustrum::Member_FovY)), 180.0f, 1e-3f);
    // A field of 0 is raised to 0.01 degrees.
    EXPECT_EQ(SetReal(f, GxLightFrustrum::Member_FovY, 0.0f), 0u);
    EXPECT_NEAR(Get<f32>(f, GxLightFrustrum::Member_FovY), 0.01f, 1e-5f);
    // The Y reciprocal data follows every change and must equal what SetReciprocalY makes.
    derived.SetReciprocalY(f.m_Volume);
    EXPECT_EQ(std::memcmp(&derived, &f.m_DerivedY, sizeof(derived)), 0);

    // NegX and DoAttenuation set and PosZ cleared leave 0x42.
    EXPECT_EQ(SetBool(f, GxLightFrustrum::Member_UseFaceNegX, true), 0u);
    EXPECT_EQ(SetBool(f, GxLightFrustrum::Member_DoAttenuation, true), 0u);
    EXPECT_EQ(SetBool(f, GxLightFrustrum::Member_UseFacePosZ, false), 0u);
    EXPECT_EQ(f.m_FrustumFlags, 0x42u);

    // An orthographic volume: near and far from the box.
    GmFrustum ortho{};
    // A box with centre z 5 and half-size z 3 gives near 5 - 3 = 2 and far 5 + 3 = 8, and a ratio
    // of the x and y half-sizes of 1 / 2 = 0.5.
    ortho.SetOrtho({{0, 0, 5}, {1, 2, 3}});
    f.SetFrustum(ortho);
    EXPECT_FLOAT_EQ(Get<f32>(f, GxLightFrustrum::Member_NearZ), 2.0f);
    EXPECT_FLOAT_EQ(Get<f32>(f, GxLightFrustrum::Member_FarZ), 8.0f);
    EXPECT_FLOAT_EQ(Get<f32>(f, GxLightFrustrum::Member_RatioXY), 0.5f);
}

// ---------------------------------------------------------------------------
TEST_F(GxLightTest, CurrentChunksRoundTrip)
{
    // A spot's binary form: each chunk id, then its 20, 12, 16 and 12 bytes.
    CMwNodRef<GxLightSpot> spot = Make<GxLightSpot>();
    {
        CMemoryArchive ar;
        spot->Archive(ar.Get());
        const std::vector<u8> bytes = ar.Bytes();
        // Four chunks of a 4-byte id plus 20, 12, 16 and 12 bytes, then the end id: 24 + 16 + 20 +
        // 16 + 4 = 80.
        ASSERT_EQ(bytes.size(), 80u);
        // Reads a little-endian u32 at a byte offset.
        auto word = [&](size_t at)
        { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | u32(bytes[at + 3]) << 24; };
        EXPECT_EQ(word(0), 0x04001004u);
        // Offset 20 is the last word of the first chunk, whose 20 bytes follow the id at 0.
        EXPECT_EQ(word(20), 13u | 2u); // the flags word: LightMapOnly added
        // Each id sits right after the previous chunk: 4 + 20 = 24, 24 + 4 + 12 = 40, 40 + 4 + 16
        // = 60 and 60 + 4 + 12 = 76 for the end.
        EXPECT_EQ(word(24), 0x04003002u);
        EXPECT_EQ(word(40), 0x04002001u);
        EXPECT_EQ(word(60), 0x0400B000u);
        EXPECT_EQ(word(76), u32(MwChunk_End));
    }

    // The same values must survive both the binary and the text archive.
    for (bool text : {false, true})
    {
        spot->SetColor({0.25f, 0.5f, 0.75f}, 0.5f);
        spot->m_Flags = 0x5;
        spot->m_HasLensFlare = 1;
        spot->m_FlareRadius = 3;
        spot->m_FlareIntensity = 0.25f;
        // Levels given at distance 6 also set the radius to 6, as the radius read back shows.
        spot->SetAttenuationFromLevels(6, 0.5f, 0.25f);
        spot->m_EmittingRadius = 1.5f;
        spot->SetAngles(20, 40, 2);
        CMemoryArchive ar(text);
        spot->Archive(ar.Get());
        // Rewinds the archive so that the new node reads what was just written.
        ar.Rewind();
        CMwNodRef<GxLightSpot> back = Make<GxLightSpot>();
        back->Archive(ar.Get());
        EXPECT_EQ(back->m_Color, spot->m_Color);
        EXPECT_EQ(back->m_Intensity, 0.5f);
        EXPECT_EQ(back->m_Premultiplied, spot->m_Premultiplied);
        EXPECT_EQ(back->m_Flags, 0x5u);
        EXPECT_EQ(back->m_HasLensFlare, 1u);
        EXPECT_EQ(back->m_FlareRadius, 3.0f);
        EXPECT_EQ(back->m_FlareIntensity, 0.25f);
        EXPECT_NEAR(back->m_Attenuation1, spot->m_Attenuation1, 1e-5f);
        EXPECT_NEAR(back->m_Attenuation2, spot->m_Attenuation2, 1e-5f);
        EXPECT_EQ(back->m_Radius, 6.0f);
        EXPECT_EQ(back->m_EmittingRadius, 1.5f);
        EXPECT_EQ(back->m_AngleOuter, 40.0f);
        // Inner angle 20 gives cos 10° on the loaded spot, so the cosine is derived as the chunk
        // is read.
        EXPECT_NEAR(back->m_CosHalfInner, std::cos(10.0f * 3.14159265f / 180.0f), 1e-6f); // after load
    }

    // Frustums, perspective and orthographic, in both forms.
    for (bool text : {false, true})
        for (bool isOrtho : {false, true})
        {
            CMwNodRef<GxLightFrustrum> f = Make<GxLightFrustrum>();
            GmFrustum volume{};
            if (isOrtho)
                volume.SetOrtho({{1, 2, 6}, {3, 4, 5}});
            else
                volume.SetPerspective(-0.25f, -0.5f, 0.75f, 0.5f, 1.5f, 30.0f);
            f->SetFrustum(volume);
            f->m_FrustumFlags = 0x6A;
            CMemoryArchive ar(text);
            f->Archive(ar.Get());
            ar.Rewind();
            CMwNodRef<GxLightFrustrum> back = Make<GxLightFrustrum>();
            back->Archive(ar.Get());
            // The volume must be byte-identical after reading, and the X reciprocal data equal to
            // the writer's.
            EXPECT_EQ(std::memcmp(&back->m_Volume, &volume, sizeof(volume)), 0) << text << isOrtho;
            EXPECT_EQ(std::memcmp(&back->m_DerivedX, &f->m_DerivedX, sizeof(volume)), 0);
            EXPECT_EQ(back->m_FrustumFlags, 0x6Au);
        }
}

namespace
{
// Writes the chunks of an older file: each id followed by what write() puts.
template <class Fill>
void ReadOld(CMwNod& nod, u32 chunkId, Fill write)
{
    CMemoryArchive ar;
    CClassicArchive& out = ar.Get();
    // The chunk id as one u32, then what the lambda writes, then the end marker so the reader
    // stops.
    out.WriteNat32(&chunkId, 1, true);
    write(out);
    const u32 end = MwChunk_End;
    out.WriteNat32(&end, 1, true);
    ar.Rewind();
    nod.Archive(ar.Get());
}

void WriteWord(CClassicArchive& out, u32 word)
{
    // Raw little-endian bytes, for a flags word written as plain data.
    const u8 bytes[4] = {u8(word), u8(word >> 8), u8(word >> 16), u8(word >> 24)};
    out.WriteData(bytes, 4);
}
} // namespace

TEST_F(GxLightTest, OlderChunksRead)
{
    CMwNodRef<GxLight> light = Make<GxLight>();
    ReadOld(*light, 0x04001001,
            [](CClassicArchive& out)
            {
                // A colour with a negative first component, then 9, then two bools.
                const f32 p[4] = {-0.5f, 0.25f, 0.125f, 9.0f};
                const u32 b[2] = {0, 1};
                out.WriteReal(p, 4);
                out.WriteBool(b, 2);
            });
    // The chunk reads as intensity -1, with the colour stored without its sign.
    EXPECT_EQ(light->m_Intensity, -1.0f);
    EXPECT_EQ(light->m_Color, GmVec3({0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(light->m_Premultiplied, GmVec3({-0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(light->m_Flags, 0xCu); // IsShadowGen, DoSpecular; LightMapOnly cleared

    ReadOld(*light, 0x04001002,
            [](CClassicArchive& out)
            {
                // All three components negative: intensity -1 and a colour of their absolute
                // values.
                const f32 p[3] = {-0.5f, -1.0f, -0.25f};
                out.WriteReal(p, 3);
                WriteWord(out, 0x3);
            });
    EXPECT_EQ(light->m_Intensity, -1.0f);
    EXPECT_EQ(light->m_Color, GmVec3({0.5f, 1.0f, 0.25f}));
    // Word 0x3 leaves only DoLighting, since LightMapOnly (2) is cleared as the chunk is read.
    EXPECT_EQ(light->m_Flags, 0x1u);

    ReadOld(*light, 0x04001003,
            [](CClassicArchive& out)
            {
                // Colour then intensity 2: (0.5, 1, 0.25) × 2 gives (1, 2, 0.5); flags 0xF lose
                // LightMapOnly and become 0xD.
                const f32 p[4] = {0.5f, 1.0f, 0.25f, 2.0f};
                out.WriteReal(p, 4);
                WriteWord(out, 0xF);
            });
    EXPECT_EQ(light->m_Intensity, 2.0f);
    EXPECT_EQ(light->m_Premultiplied, GmVec3({1.0f, 2.0f, 0.5f}));
    EXPECT_EQ(light->m_Flags, 0xDu);
    // The intensity of 2 read from the chunk logs the warning, the only one in this test.
    EXPECT_EQ(WarningCount(), 1u);

    CMwNodRef<GxLightDirectional> directional = Make<GxLightDirectional>();
    ReadOld(*directional, 0x04007000,
            [](CClassicArchive& out)
            {
                const f32 p[3] = {1, 2, 3};
                out.WriteReal(p, 3);
            });
    // The directional chunk of three reals leaves the intensity at 1.
    EXPECT_EQ(directional->m_Intensity, 1.0f);

    CMwNodRef<GxLightFrustrum> f = Make<GxLightFrustrum>();
    ReadOld(*f, 0x04003001,
            [](CClassicArchive& out)
            {
                // One real, read as the flare radius.
                const f32 r = 8.0f;
                out.WriteReal(&r);
            });
    EXPECT_EQ(f->m_FlareRadius, 8.0f);
    ReadOld(*f, 0x04002000,
            [](CClassicArchive& out)
            {
                // Three reals: the radius 3 first and the quadratic term 0.25 last.
                const f32 p[3] = {3, 0.5f, 0.25f};
                out.WriteReal(p, 3);
            });
    EXPECT_EQ(f->m_Radius, 3.0f);
    EXPECT_EQ(f->m_Attenuation2, 0.25f);

    // Perspective corners: (min slope x, min slope y, near), (max ..., far).
    ReadOld(*f, 0x0400A000,
            [](CClassicArchive& out)
            {
                const u32 ortho = 0;
                const f32 corners[6] = {-0.5f, -0.25f, 1.0f, 0.5f, 0.75f, 20.0f};
                const u32 c[2] = {1, 1};
                // A flag of 0 selects the perspective reading of the six corners.
                out.WriteBool(&ortho);
                out.WriteReal(corners, 6);
                out.WriteBool(c, 2);
            });
    EXPECT_FLOAT_EQ(f->m_Volume.m_MinSlopeX, -0.5f);
    EXPECT_FLOAT_EQ(f->m_Volume.m_MaxSlopeY, 0.75f);
    EXPECT_FLOAT_EQ(f->m_Volume.m_Near, 1.0f);
    EXPECT_FLOAT_EQ(f->m_Volume.m_Far, 20.0f);
    EXPECT_EQ(f->m_FrustumFlags, 0x70u); // PosZ kept, NegZ and DoAttenuation set
    GmFrustum derived{};
    // The Y reciprocal data is recomputed from the volume as it is read.
    derived.SetReciprocalY(f->m_Volume);
    EXPECT_EQ(std::memcmp(&derived, &f->m_DerivedY, sizeof(derived)), 0);

    // Orthographic corners become the box.
    ReadOld(*f, 0x0400A001,
            [](CClassicArchive& out)
            {
                const u32 ortho = 1;
                // Corners (-1, -2, 2) and (1, 2, 8): z centre (2 + 8) / 2 = 5, z half-size (8 - 2)
                // / 2 = 3.
                const f32 corners[6] = {-1, -2, 2, 1, 2, 8};
                out.WriteBool(&ortho);
                out.WriteReal(corners, 6);
                // Here the flags come as a raw word, 0x3, which is kept as read.
                WriteWord(out, 0x3);
            });
    EXPECT_TRUE(f->m_Volume.IsOrtho());
    EXPECT_FLOAT_EQ(f->m_Volume.m_Near, 5.0f); // centre z
    EXPECT_FLOAT_EQ(f->m_Volume.m_Far, 3.0f);  // half-size z
    EXPECT_EQ(f->m_FrustumFlags, 0x3u);
}
