// The zone's lights as device lights: ambient colour, numbering, always-on
// and per-object lights, the direction repair and its one warning, and the
// switches around unlit passes.
#include "VisionFrameFixture.h"
#include "light/GxLightAmbient.h"
#include "light/GxLightBall.h"
#include "light/GxLightDirectional.h"
#include "light/GxLightPoint.h"
#include "plug/shader/PlugShaderApply.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace
{
class VisionLightsTest : public VisionFrameFixture
{
protected:
    // Reads the device's recorded enable map; an index that was never touched counts as off, the
    // same as one set to false.
    bool Enabled(u32 index) const
    {
        const auto& on = Device()->GetState().m_LightEnabled;
        auto it = on.find(index);
        return it != on.end() && it->second;
    }
    // The indices that got LightEnable(index, FALSE) since the records were cleared.
    std::vector<u64> SwitchedOff() const
    {
        std::vector<u64> out;
        // Walks the log in call order, so indices come out in the order they were switched off and
        // one disabled twice shows twice; only calls with exactly two arguments and a zero second
        // one count.
        for (const SRenderCall& call : Device()->GetLog().GetCalls())
            if (call.m_Name == "LightEnable" && call.m_Args.size() == 2 && call.m_Args[1] == 0)
                out.push_back(call.m_Args[0]);
        return out;
    }
};

// Two directionals, one point and three balls give six device lights, numbered directionals first
// (0, 1), then the point (2), then the balls (3 to 5); only the first three are always on.
TEST_F(VisionLightsTest, NumberingDirectionalPointBallAndSwitchingOffTheRest)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    SVisionTestZone zone;
    GmIso4 at = GmIso4Identity;
    at.m_Trans.Set(1.f, 2.f, 3.f);
    // Filed out of order: the numbering follows the kinds, not the filing.
    GxLightBall* ball = zone.AddLight<GxLightBall>({1.f, 0.5f, 0.25f}, 0.5f, at);
    ball->m_Radius = 7.f;
    ball->m_Attenuation1 = 0.25f;
    ball->m_Attenuation2 = 0.125f;
    zone.AddLight<GxLightDirectional>({1.f, 1.f, 1.f}, 1.f);
    zone.AddLight<GxLightPoint>({0.f, 1.f, 0.f}, 0.5f, at);
    zone.AddLight<GxLightDirectional>({1.f, 0.f, 0.f}, 1.f);
    zone.AddLight<GxLightBall>({1.f, 1.f, 1.f}, 1.f);
    zone.AddLight<GxLightBall>({1.f, 1.f, 1.f}, 1.f);
    // The second argument allows the ambient colour; there is no ambient light here, so it only
    // matters in the ambient test.
    viewport->SetZoneLights(&zone.m_Buckets, true);

    const auto& lights = Device()->GetState().m_Lights;
    ASSERT_EQ(lights.size(), 6u);
    // Ball lights get device slots but stay off here, so only 0 to 2 read as enabled.
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(Enabled(i), i < 3) << i;
    EXPECT_EQ(viewport->m_AlwaysOnLightCount, 3u);
    EXPECT_EQ(viewport->m_LightsOnCount, 3u);
    EXPECT_EQ(viewport->m_BallLights.size(), 3u);
    EXPECT_EQ(viewport->m_FirstBallLight, zone.m_Corpus[0].get());

    const SRenderLight& dir = lights.at(0);
    EXPECT_EQ(dir.m_Type, u32(RenderLight_Directional));
    // The point light with no radius set is expected to carry the same range bits as the
    // directional.
    EXPECT_EQ(std::bit_cast<u32>(dir.m_Range), 0x5F7FFFFFu);
    EXPECT_EQ(dir.m_Direction.z, 1.f);
    const SRenderLight& point = lights.at(2);
    EXPECT_EQ(point.m_Type, u32(RenderLight_Point));
    // Diffuse is colour times intensity with alpha left at 1: (0, 1, 0) x 0.5 gives g = 0.5, and
    // for the ball (1, 0.5, 0.25) x 0.5 gives r = 0.5 and b = 0.125.
    EXPECT_EQ(point.m_Diffuse.g, 0.5f);
    EXPECT_EQ(point.m_Diffuse.a, 1.f);
    // The position comes from the transform's translation (1, 2, 3).
    EXPECT_EQ(point.m_Position.z, 3.f);
    EXPECT_EQ(std::bit_cast<u32>(point.m_Range), 0x5F7FFFFFu);
    // A point light gets constant attenuation 1 and no falloff, while a ball copies its radius and
    // its two attenuation fields and keeps the constant term at 1.
    EXPECT_EQ(point.m_Attenuation0, 1.f);
    EXPECT_EQ(point.m_Attenuation1, 0.f);
    EXPECT_EQ(point.m_Attenuation2, 0.f);
    const SRenderLight& first = lights.at(3);
    EXPECT_EQ(first.m_Type, u32(RenderLight_Point));
    EXPECT_EQ(first.m_Diffuse.r, 0.5f);
    EXPECT_EQ(first.m_Diffuse.b, 0.125f);
    EXPECT_EQ(first.m_Range, 7.f);
    EXPECT_EQ(first.m_Attenuation0, 1.f);
    EXPECT_EQ(first.m_Attenuation1, 0.25f);
    EXPECT_EQ(first.m_Attenuation2, 0.125f);
    // Specular and ambient channels stay black for zone lights.
    EXPECT_EQ(first.m_Specular.r, 0.f);
    EXPECT_EQ(first.m_Ambient.g, 0.f);

    // The next zone has one light: indices 1 to 5 are switched off.
    Device()->ClearRecords();
    SVisionTestZone next;
    next.AddLight<GxLightPoint>({1.f, 1.f, 1.f}, 1.f);
    viewport->SetZoneLights(&next.m_Buckets, true);
    // The previous zone filled six slots; the new one fills only slot 0, so the five above it are
    // disabled while slot 0 is reused and left on.
    EXPECT_EQ(SwitchedOff(), (std::vector<u64>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(Enabled(0));

    // A light without DoLighting gets no device light.
    Device()->ClearRecords();
    SVisionTestZone dark;
    // Clearing the flags drops DoLighting, so the slot left from the previous zone goes off and
    // nothing takes its place.
    dark.AddLight<GxLightPoint>({1.f, 1.f, 1.f}, 1.f)->m_Flags = 0;
    viewport->SetZoneLights(&dark.m_Buckets, true);
    EXPECT_EQ(SwitchedOff(), (std::vector<u64>{0}));
    EXPECT_EQ(viewport->m_LightCount, 0u);
}

// Only the first ambient light filed is used: the blue second one never shows, even when the first
// loses DoLighting and the second keeps its flags.
TEST_F(VisionLightsTest, AmbientColourOnlyWhenAllowedAndLighting)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    SVisionTestZone zone;
    GxLight* ambient = zone.AddLight<GxLightAmbient>({1.f, 0.5f, 0.25f}, 1.f);
    zone.AddLight<GxLightAmbient>({0.f, 0.f, 1.f}, 1.f);
    struct SCase
    {
        bool m_Allowed;
        bool m_Lighting;
        u32 m_Expected;
    };
    // 0.5 x 255 = 127.5 and 0.25 x 255 = 63.75 are truncated.
    const SCase cases[] = {{true, true, 0xFFFF7F3Fu}, {false, true, 0xFF000000u}, {true, false, 0xFF000000u}};
    for (const SCase& c : cases)
    {
        // The same zone is passed again in each case, so every SetZoneLights call recomputes the
        // ambient state from the flags and the permission alone.
        ambient->m_Flags = c.m_Lighting ? u32(GxLight::Flag_DoLighting) : 0u;
        viewport->SetZoneLights(&zone.m_Buckets, c.m_Allowed);
        EXPECT_EQ(Device()->GetState().m_RenderStates[RenderState_Ambient], c.m_Expected);
        // Opaque black is what every refused case writes, and it comes with no ambient light
        // remembered.
        EXPECT_EQ(viewport->m_AmbientLight, c.m_Expected == 0xFF000000u ? nullptr : ambient);
    }
}

TEST_F(VisionLightsTest, DirectionIsRepairedAndReportedOncePerRun)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    // The warning flag is static and outlives a test, so it is cleared here for the single report
    // to be observable.
    CVisionViewportDx8::s_DirectionWarned = false;
    SVisionTestZone zone;
    GmIso4 twice = GmIso4Identity;
    // Column 2 of the rotation is entries 2, 5 and 8; its length 2 is normalised in place to (0,
    // 1, 0), and the translation is kept.
    twice.m_Rot.m[2] = 0.f;
    twice.m_Rot.m[5] = 2.f; // z axis (0, 2, 0)
    twice.m_Rot.m[8] = 0.f;
    twice.m_Trans.Set(4.f, 5.f, 6.f);
    GmIso4 flat = GmIso4Identity;
    // A zero-length axis cannot be normalised, so this light's whole location is reset to
    // identity: translation x becomes 0 and the axis becomes (0, 0, 1).
    flat.m_Rot.m[8] = 0.f; // z axis of length 0
    flat.m_Trans.Set(1.f, 1.f, 1.f);
    zone.AddLight<GxLightDirectional>({1.f, 1.f, 1.f}, 1.f, twice);
    zone.AddLight<GxLightDirectional>({1.f, 1.f, 1.f}, 1.f, flat);
    viewport->SetZoneLights(&zone.m_Buckets, true);

    const SRenderLight& first = Device()->GetState().m_Lights.at(0);
    EXPECT_FLOAT_EQ(first.m_Direction.y, 1.f);
    EXPECT_FLOAT_EQ(first.m_Direction.x, 0.f);
    const GmIso4& repaired = zone.m_Corpus[0]->GetLocation();
    EXPECT_FLOAT_EQ(repaired.m_Rot.GetColumn(2).y, 1.f);
    EXPECT_NEAR(repaired.m_Rot.GetColumn(2).GetSquaredLength(), 1.f, 1e-6f);
    EXPECT_EQ(repaired.m_Trans.z, 6.f);

    const SRenderLight& second = Device()->GetState().m_Lights.at(1);
    EXPECT_EQ(second.m_Direction.z, 1.f);
    const GmIso4& reset = zone.m_Corpus[1]->GetLocation();
    EXPECT_EQ(reset.m_Trans.x, 0.f);
    EXPECT_EQ(reset.m_Rot.GetColumn(2).z, 1.f);

    // Two lights were bad, but the flag set by the first report, the length-2 one, silences the
    // second.
    EXPECT_EQ(Occurrences("Warning : Directionnal light vector not normalized, Length = "), 1u);
    EXPECT_EQ(Occurrences("Length = 2"), 1u);
    // A repaired light passes afterwards; a new bad one stays silent.
    viewport->SetZoneLights(&zone.m_Buckets, true);
    EXPECT_EQ(Occurrences("Warning : Directionnal"), 1u);
}

TEST_F(VisionLightsTest, EnableLightsAndResetAroundUnlitPasses)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    SVisionTestZone zone;
    zone.AddLight<GxLightAmbient>({1.f, 1.f, 1.f}, 1.f);
    zone.AddLight<GxLightDirectional>({1.f, 1.f, 1.f}, 1.f);
    zone.AddLight<GxLightPoint>({1.f, 1.f, 1.f}, 1.f);
    zone.AddLight<GxLightBall>({1.f, 1.f, 1.f}, 1.f);
    viewport->SetZoneLights(&zone.m_Buckets, true);
    // The ambient light takes no index, so the directional is 0, the point 1 and the ball 2.
    viewport->m_ObjectLightSlots[0] = 2; // the state layer switched the ball light on
    Device()->LightEnable(2, 1);

    viewport->EnableLights(false);
    EXPECT_EQ(Device()->GetState().m_RenderStates[RenderState_Ambient], 0u);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_FALSE(Enabled(i)) << i;
    // Switching the lights off also clears the per-object slot, to -1.
    EXPECT_EQ(viewport->m_ObjectLightSlots[0], -1);
    EXPECT_EQ(viewport->m_LightsOnCount, 0u);

    Device()->ClearRecords();
    viewport->EnableLights(false); // already off: no device call
    EXPECT_EQ(Count("LightEnable"), 0u);

    // Switching back on restores the white ambient and the always-on lights 0 and 1, but not the
    // ball at 2, whose slot was cleared above.
    viewport->EnableLights(true);
    EXPECT_EQ(Device()->GetState().m_RenderStates[RenderState_Ambient], 0xFFFFFFFFu);
    EXPECT_TRUE(Enabled(0));
    EXPECT_TRUE(Enabled(1));
    EXPECT_FALSE(Enabled(2));

    // ResetLights forgets the zone entirely: its buckets, its ball list and its light count go,
    // and the device lights go off.
    viewport->ResetLights();
    EXPECT_FALSE(Enabled(0));
    EXPECT_EQ(viewport->m_LightBuckets, nullptr);
    EXPECT_TRUE(viewport->m_BallLights.empty());
    EXPECT_EQ(viewport->m_LightCount, 0u);
}

// The frame preparation starts every frame with the lights off and forgotten.
TEST_F(VisionLightsTest, PrepareFrameSwitchesTheZoneLightsOff)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    SVisionTestZone zone;
    zone.AddLight<GxLightDirectional>({1.f, 1.f, 1.f}, 1.f);
    zone.AddLight<GxLightPoint>({1.f, 1.f, 1.f}, 1.f);
    zone.AddLight<GxLightBall>({1.f, 1.f, 1.f}, 1.f);
    viewport->SetZoneLights(&zone.m_Buckets, true);
    // Both always-on lights must be on first, so that the off states below come from PrepareFrame.
    ASSERT_TRUE(Enabled(0) && Enabled(1));

    viewport->PrepareFrame();
    EXPECT_FALSE(Enabled(0));
    EXPECT_FALSE(Enabled(1));
    EXPECT_EQ(viewport->m_LightBuckets, nullptr);
    EXPECT_TRUE(viewport->m_DirectionalLights.empty());
    EXPECT_TRUE(viewport->m_BallLights.empty());
    EXPECT_EQ(viewport->m_LightCount, 0u);
    EXPECT_EQ(viewport->m_LightsOnCount, 0u);
}

// A new Lighting value marks every registered shader changed, so each gets a
// new device record; the same value marks none.
TEST_F(VisionLightsTest, SetLightingMarksEveryShaderChangedOnlyOnAChange)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    CMwNodRef<CPlugShaderApply> shaders[2] = {new CPlugShaderApply, new CPlugShaderApply};
    // Being double-sided gives this shader a record distinct from the first's.
    shaders[1]->SetIsDoubleSided(true); // its own record
    for (auto& shader : shaders)
        ASSERT_NE(viewport->GetShaderRecord(shader.Get(), nullptr), nullptr);
    // The list is emptied so that only the marks made by SetLighting are counted.
    viewport->m_DirtyShaders.clear();

    const u32 lighting = viewport->m_Lighting;
    viewport->SetLighting(lighting);
    EXPECT_EQ(viewport->m_Lighting, lighting);
    EXPECT_TRUE(viewport->m_DirtyShaders.empty());

    // Flipping the low bit guarantees a value different from the current one.
    viewport->SetLighting(lighting ^ 1);
    EXPECT_EQ(viewport->m_Lighting, lighting ^ 1);
    ASSERT_EQ(viewport->m_DirtyShaders.size(), 2u);
    for (auto& shader : shaders)
        EXPECT_NE(std::find(viewport->m_DirtyShaders.begin(), viewport->m_DirtyShaders.end(), shader.Get()),
                  viewport->m_DirtyShaders.end());

    // At the next frame begin they lose their records.
    viewport->ProcessDirtyShaders();
    for (auto& shader : shaders)
        EXPECT_EQ(viewport->FindShaderRecord(shader.Get()), nullptr);
    // The records still held are released while the shader references are alive.
    viewport->RemoveAllResources(0);
}
} // namespace
