// The shadow-receiver and fog-plane passes on the recording backend: the
// built-in sets and programs with their Build and Release, the depth ramp,
// the collection of shadow pairs (the skip rules, the index limits), the
// fixed-function and level-of-detail draws, the one-time validation, the
// missing program, and the fog plane's texture matrix.
#include "VisionDrawListFixture.h"
#include "VisionTestViewport.h"

#include "geometry/PlugVertex.h"
#include "hms/HmsCamera.h"
#include "hms/HmsShadowGroup.h"
#include "light/GxLightFrustrum.h"
#include "plug/image/PlugFileImg.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/visual/PlugVisualGrid.h"
#include "vision/Dx8ProjectorRecord.h"
#include "vision/Dx8ShadowPass.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/ShadowRecord.h"

#include <array>
#include <cmath>
#include <set>
#include <string>

namespace
{
// Fixture over the draw-list fixture for the shadow-receiver and fog-plane passes; the pass state
// and the viewport's one-time warning flags are static, so each test clears them to count its own
// "logged once" messages and see its own validation verdict.
class VisionShadowPass : public VisionDrawList
{
protected:
    void SetUp() override
    {
        VisionDrawList::SetUp();
        // The device draws only inside a scene.
        Device()->BeginScene();
        // The pass keeps its state statically across viewports, so it is cleared before and after
        // every test; otherwise a validation failure in one test would decide the set used in the
        // next.
        Dx8ShadowPass::ResetState();
        // Both warning flags are static, so without this reset a warning printed by an earlier
        // test would hide the single occurrence counted here.
        CVisionViewportDx8::s_PairIndexWarned = false;
        CVisionViewportDx8::s_MissingProgramWarned = false;
    }
    void TearDown() override
    {
        // Cleared again on the way out, before the base fixture tears the viewport down.
        Dx8ShadowPass::ResetState();
        // The fault flag lives on the system profile, which outlives the test, so it is switched
        // off here; the null check covers a base setup that made no system.
        if (System() != nullptr)
            System()->m_Profile.m_Faults.m_ValidateDeviceFails = false;
        VisionDrawList::TearDown();
    }

    // A shadow record whose volume lies in front of the origin (the
    // receivers stand there) or far away; with a shadow texture and depth
    // textures of that many levels when asked.
    Dx8ShadowGroupRecord* Caster(bool meets = true, u32 depthLevels = 0, bool withTexture = false)
    {
        // Held by m_Casters below; the zone's frame list gets plain pointers, so the fixture's
        // reference keeps each record alive for the whole test.
        auto* record = new Dx8ShadowGroupRecord;
        m_Casters.emplace_back(record);
        // The receiver volume is a light-space perspective from -1 to 1 at depth 1 out to depth
        // 20, measured along the light's z axis.
        record->m_ReceiverVolume.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 20.f);
        // With the light at z = -5 looking along z, the origin lies 5 units down the axis, inside
        // the 1 to 20 depth range; at x = 100 the volume's half width would have to reach 100,
        // which it does not short of the far end, so the receivers at the origin stay outside.
        record->m_LightLocation.m_Trans = {meets ? 0.f : 100.f, 0.f, -5.f};
        // The inverse is set by hand to match the location, since the record is filled field by
        // field rather than through a setter.
        record->m_LightInverse.SetInverse(record->m_LightLocation);
        record->m_CasterBox = {{0.f, 0.f, -2.f}, {1.f, 1.f, 1.f}};
        // Slot 0 is the bitmap that GetShadowBitmap returns later, compared against stage 0 of the
        // plain draw.
        if (withTexture)
            record->m_ColorTextures[0] = Address();
        // One depth address per level; a caster with at least one level takes the depth branches
        // of the skip rules and the depth register layout.
        for (u32 level = 0; level < depthLevels; ++level)
            record->m_DepthTextures[level] = Address();
        return record;
    }
    CPlugBitmapAddress* Address()
    {
        auto* address = new CPlugBitmapAddress;
        // WithImage gives the bitmap an image so the renderer can make a texture for it.
        CMwNodRef<CPlugBitmap> bitmap = WithImage(new CPlugBitmap);
        address->SetBitmap(bitmap.Get());
        return address;
    }
    const CRenderBaseTexture* TextureOf(const CPlugBitmap* bitmap)
    {
        // The renderer keeps the device texture in a CDx8TextureKeeper hung on the bitmap's
        // renderer data; a bitmap never loaded gives null, so the comparison against a recorded
        // texture fails instead of crashing.
        const auto* keeper = static_cast<const CDx8TextureKeeper*>(bitmap->m_RendererData);
        return keeper != nullptr ? keeper->GetTexture() : nullptr;
    }
    // The caster indexes of the shadow-receiver entries of the trace.
    std::vector<s32> TracedCasters()
    {
        // For ShadowReceiver entries the trace's m_Pass field carries the caster's index in the
        // zone's frame-shadow list, which is why the order of this vector is the caster order.
        std::vector<s32> casters;
        for (const SDx8DrawTraceEntry& entry : V().m_DrawTrace)
            if (entry.m_Op == EDx8DrawOp::ShadowReceiver)
                casters.push_back(entry.m_Pass);
        return casters;
    }
    // The draws made with the shadow multiply (destination colour x source,
    // blending on).
    std::vector<const SRecordedDraw*> ShadowDraws()
    {
        std::vector<const SRecordedDraw*> draws;
        // The blend test singles out the shadow draws from the ordinary colour draws made in the
        // same frame, since only the shadow sets use this destination-colour multiply.
        for (const SRecordedDraw& draw : Device()->GetDraws())
            if (draw.m_State.m_RenderStates[RenderState_AlphaBlendEnable] == 1 &&
                draw.m_State.m_RenderStates[RenderState_SrcBlend] == RenderBlend_DestColor &&
                draw.m_State.m_RenderStates[RenderState_DestBlend] == RenderBlend_Zero)
                draws.push_back(&draw);
        return draws;
    }
    // A zone with one receiver corpus (its item returned through item).
    CHmsZone* ReceiverZone(CHmsCorpus** corpus = nullptr)
    {
        CHmsZone* zone = Zone();
        // The ShadowReceiver flag on the shader is what makes the corpus eligible for shadow
        // pairs; the movable category matches the other receivers built in these tests.
        CHmsCorpus* made =
            AddCorpus(zone, Tree(Shader(CPlugShader::Flag_ShadowReceiver)), EHmsCorpusCategory_Movable);
        if (corpus != nullptr)
            *corpus = made;
        return zone;
    }

    // References to every caster record made by Caster, released with the fixture.
    std::vector<CMwNodRef<Dx8ShadowGroupRecord>> m_Casters;
};
} // namespace

TEST_F(VisionShadowPass, BuildClosesTheSetsAndReleaseKeepsThePlainAndFogSets)
{
    // The fixture's viewport has already built the resources, so the sets must be closed and the
    // programs compiled before the test touches them.
    Dx8ShadowResources& resources = V().m_ShadowResources;
    const u32 textures = V().m_ActiveCaps->m_MaxSimultaneousTextures;
    // One plain set per simultaneous texture stage the caps allow, so the plain pass can take as
    // many stages as the device has.
    ASSERT_EQ(resources.m_PlainCount, textures);
    for (u32 k = 0; k < textures; ++k)
        EXPECT_EQ(resources.m_Plain[k].GetState(), CDx8StateSet::State_Closed) << k;
    for (CDx8StateSet* set : {&resources.m_SmoothPlain, &resources.m_VertexProgramSet, &resources.m_Smooth,
                              &resources.m_SmoothLod, &resources.m_Overlay, &resources.m_FogPlane})
        EXPECT_EQ(set->GetState(), CDx8StateSet::State_Closed);
    ASSERT_TRUE(resources.m_VertexProgram);
    EXPECT_EQ(resources.m_VertexProgram->m_IsCompiled, 1u);
    ASSERT_TRUE(resources.m_SmoothPixel);
    ASSERT_TRUE(resources.m_SmoothLodPixel);
    EXPECT_EQ(resources.m_SmoothPixel->m_IsCompiled, 1u);
    EXPECT_EQ(resources.m_SmoothLodPixel->m_IsCompiled, 1u);
    // The smooth and level-of-detail sets carry the built-in pixel programs; this identity is what
    // the release and rebuild below must restore.
    EXPECT_EQ(resources.m_Smooth.GetPixelShader(), resources.m_SmoothPixel.Get());
    EXPECT_EQ(resources.m_SmoothLod.GetPixelShader(), resources.m_SmoothLodPixel.Get());

    // A loss: the sets stay, the built-in program's file stays.
    CPlugFilePsh* pixel = resources.m_SmoothPixel.Get();
    // The true argument is the device-loss case: the sets and the program objects survive so that
    // the restored device can use them again without a rebuild.
    resources.Release(V(), true);
    EXPECT_EQ(resources.m_SmoothPlain.GetState(), CDx8StateSet::State_Closed);
    EXPECT_TRUE(resources.m_VertexProgram);
    EXPECT_EQ(resources.m_SmoothPixel.Get(), pixel);
    // A full release: the smooth, vertex-program and overlay sets and the
    // pixel programs go; the plain and fog-plane sets stay.
    resources.Release(V(), false);
    for (CDx8StateSet* set : {&resources.m_SmoothPlain, &resources.m_VertexProgramSet, &resources.m_Smooth,
                              &resources.m_SmoothLod, &resources.m_Overlay})
        EXPECT_EQ(set->GetState(), CDx8StateSet::State_Empty);
    EXPECT_EQ(resources.m_Plain[0].GetState(), CDx8StateSet::State_Closed);
    EXPECT_EQ(resources.m_FogPlane.GetState(), CDx8StateSet::State_Closed);
    EXPECT_FALSE(resources.m_SmoothPixel);
    EXPECT_FALSE(resources.m_SmoothLodPixel);
    // Build makes them again, with new programs.
    resources.Build(V());
    EXPECT_EQ(resources.m_Smooth.GetState(), CDx8StateSet::State_Closed);
    ASSERT_TRUE(resources.m_SmoothPixel);
    EXPECT_EQ(resources.m_Smooth.GetPixelShader(), resources.m_SmoothPixel.Get());
}

TEST_F(VisionShadowPass, ViewportReleaseClearsTheSetsThatNeedPrograms)
{
    Dx8ShadowResources& resources = V().m_ShadowResources;
    // Releasing the viewport's device goes through the full release, matching the state checked
    // after Release(V(), false) above.
    V().ReleaseDevice();
    EXPECT_EQ(resources.m_SmoothLod.GetState(), CDx8StateSet::State_Empty);
    EXPECT_EQ(resources.m_Plain[0].GetState(), CDx8StateSet::State_Closed);
    EXPECT_EQ(resources.m_FogPlane.GetState(), CDx8StateSet::State_Closed);
    EXPECT_FALSE(resources.m_SmoothPixel);
}

TEST_F(VisionShadowPass, PlainAndFogSetsSendTheirStages)
{
    Dx8ShadowResources& resources = V().m_ShadowResources;
    // m_Plain[1] drives two stages and disables the third, the pattern of index k using k + 1
    // stages that the validation test relies on for m_Plain[0].
    resources.m_Plain[1].Apply();
    const SRecordedState& state = Device()->GetState();
    EXPECT_EQ(state.m_RenderStates[RenderState_Lighting], 0u);
    EXPECT_EQ(state.m_RenderStates[RenderState_AlphaTestEnable], 1u);
    EXPECT_EQ(state.m_RenderStates[RenderState_AlphaFunc], u32(RenderCmp_NotEqual));
    EXPECT_EQ(state.m_RenderStates[RenderState_SrcBlend], u32(RenderBlend_DestColor));
    EXPECT_EQ(state.m_RenderStates[RenderState_DestBlend], u32(RenderBlend_Zero));
    EXPECT_EQ(state.m_StageStates[0][RenderStage_ColorOp], u32(RenderTop_SelectArg1));
    EXPECT_EQ(state.m_StageStates[1][RenderStage_ColorOp], u32(RenderTop_Modulate));
    EXPECT_EQ(state.m_StageStates[1][RenderStage_AlphaOp], u32(RenderTop_Add));
    // Stage 1 generates its coordinates from the camera-space position, written into coordinate
    // set 1, so the texture matrix can project the receiver from the light.
    EXPECT_EQ(state.m_StageStates[1][RenderStage_TexCoordIndex], u32(RenderTci_CameraSpacePosition | 1));
    EXPECT_EQ(state.m_StageStates[1][RenderStage_AddressU], u32(RenderAddress_Clamp));
    EXPECT_EQ(state.m_StageStates[1][RenderStage_MinFilter], u32(RenderFilter_Linear));
    EXPECT_EQ(state.m_StageStates[2][RenderStage_ColorOp], u32(RenderTop_Disable));
    EXPECT_EQ(state.m_StageStates[2][RenderStage_TexCoordIndex], 2u);

    // The recorded state is read through a live reference, so after the fog set is applied only
    // the states it sends have changed; every value checked below must be one the fog set sets
    // itself.
    resources.m_FogPlane.Apply();
    EXPECT_EQ(state.m_RenderStates[RenderState_SrcBlend], u32(RenderBlend_SrcAlpha));
    EXPECT_EQ(state.m_RenderStates[RenderState_DestBlend], u32(RenderBlend_InvSrcAlpha));
    // The fog colour comes from the texture factor as argument 2; the fog draw test finds its draw
    // by this same pair of stage states.
    EXPECT_EQ(state.m_StageStates[0][RenderStage_ColorOp], u32(RenderTop_SelectArg2));
    EXPECT_EQ(state.m_StageStates[0][RenderStage_ColorArg2], u32(RenderTa_TFactor));
    EXPECT_EQ(state.m_StageStates[0][RenderStage_TextureTransformFlags], u32(RenderTtff_Count2));
    EXPECT_EQ(state.m_StageStates[1][RenderStage_ColorOp], u32(RenderTop_Disable));
}

TEST(Dx8ShadowResources, GeneratedRampRisesFromWhiteTransparentToWhite)
{
    // MakeGeneratedRamp is static and needs no device, which is why this is a plain test without
    // the fixture.
    CMwNodRef<CPlugBitmap> ramp = Dx8ShadowResources::MakeGeneratedRamp();
    const CPlugFileImg* image = ramp->GetImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 512u);
    // Each texel is four bytes, three colour channels and alpha at index 3.
    auto texel = [&](u32 x) { return image->GetPixelAddress(x, 0); };
    for (u32 c = 0; c < 3; ++c)
    {
        // Texel 0 is the exception to the curve, white with zero alpha, where the curve alone
        // would give black.
        EXPECT_EQ(texel(0)[c], 255u);
        EXPECT_EQ(texel(511)[c], 255u);
    }
    EXPECT_EQ(texel(0)[3], 0u);
    EXPECT_EQ(texel(511)[3], 255u);
    // Texel 1 is almost black, the middle (1 - cos(pi / 4)) x 255.
    EXPECT_EQ(texel(1)[0], 0u);
    EXPECT_EQ(texel(1)[3], 255u);
    // Worked: 256 / 511 x pi / 2 is about 0.787 rad, cos is about 0.706, and (1 - 0.706) x 255 is
    // about 75; texel 1 gives under 0.003, hence the 0 above.
    const f32 middle = (1.f - std::cos(256.f / 511.f * 3.14159265f / 2.f)) * 255.f;
    EXPECT_NEAR(texel(256)[0], middle, 1.f);
}

TEST_F(VisionShadowPass, RampIsKeptAndProgramTextsAreTheBuiltInOnes)
{
    Dx8ShadowResources& resources = V().m_ShadowResources;
    // GetRamp builds the ramp on first use and hands the same bitmap back afterwards, so the
    // second call must return the same pointer.
    CPlugBitmap* ramp = resources.GetRamp();
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(resources.GetRamp(), ramp);
    EXPECT_EQ(std::string(resources.m_VertexProgram->GetText().GetText()),
              Dx8ShadowResources::VertexProgramText);
    EXPECT_EQ(std::string(resources.m_SmoothPixel->GetText().GetText()), Dx8ShadowResources::SmoothPixelText);
    // Tabs and "\r\n" as written.
    EXPECT_EQ(std::string(Dx8ShadowResources::SmoothPixelText).substr(0, 14), "ps.1.0\r\n// v0.");
    EXPECT_NE(
        std::string(Dx8ShadowResources::SmoothLodPixelText).find("mad_d2\t\t\tr1, t3_bx2,\tc3.a,\tr1\t\r\n"),
        std::string::npos);
}

TEST_F(VisionShadowPass, ReceiverTouchedByTwoCastersIsDrawnTwiceInCasterOrder)
{
    CHmsZone* zone = ReceiverZone();
    // Casters 0 and 2 meet the receiver and caster 1 stands far away, so the trace shows the index
    // of each caster that was drawn, in list order.
    zone->m_FrameShadows = {Caster(), Caster(false), Caster()};
    V().RenderZoneContents(zone);
    EXPECT_EQ(TracedCasters(), (std::vector<s32>{0, 2}));
    EXPECT_EQ(ShadowDraws().size(), 2u);
    // Shadows off: no pair.
    V().m_DrawTrace.clear();
    // With shadows disabled on the viewport, collection makes no pairs even though the zone's
    // casters are unchanged.
    V().m_EnableShadows = 0;
    V().RenderZoneContents(zone);
    EXPECT_TRUE(TracedCasters().empty());
}

TEST_F(VisionShadowPass, SkipRulesOfTheCastersOwnCorpusAndGroup)
{
    struct SCase
    {
        const char* m_Name;
        bool m_OwnCorpus;
        s32 m_CasterGroup;
        u32 m_ItemGroup;
        bool m_Depth;
        bool m_SelfShadow;
        bool m_Drawn;
    };
    // Rules traced by the cases: the caster's own corpus is never shadowed, even with depth; a
    // shared non-zero group is skipped unless the caster has depth textures and the item can
    // shadow itself; differing groups are drawn, and group 0 never counts as shared.
    const SCase cases[] = {
        {"own corpus", true, -1, 0, false, true, false},
        {"own corpus with depth", true, 3, 3, true, true, false},
        {"other group", false, 3, 4, false, true, true},
        {"same group", false, 3, 3, false, true, false},
        {"same group, depth, self-shadowing", false, 3, 3, true, true, true},
        {"same group, depth, not self-shadowing", false, 3, 3, true, false, false},
        {"group 0 is no group", false, 0, 0, false, false, true},
    };
    for (const SCase& c : cases)
    {
        CHmsCorpus* corpus = nullptr;
        // Each case builds a new zone and receiver, and the trace is cleared, so one case's pairs
        // cannot be counted in another.
        CHmsZone* zone = ReceiverZone(&corpus);
        corpus->GetItem()->SetShadowCasterGroupId(c.m_ItemGroup);
        corpus->GetItem()->SetCanSelfShadow(c.m_SelfShadow);
        Dx8ShadowGroupRecord* caster = Caster(true, c.m_Depth ? 1 : 0);
        caster->m_GroupId = c.m_CasterGroup;
        // m_FirstCaster pointing at the receiver's own corpus is what the "own corpus" cases test.
        caster->m_FirstCaster = c.m_OwnCorpus ? corpus : nullptr;
        zone->m_FrameShadows = {caster};
        V().m_DrawTrace.clear();
        V().RenderZoneContents(zone);
        EXPECT_EQ(TracedCasters().size(), c.m_Drawn ? 1u : 0u) << c.m_Name;
    }
}

TEST_F(VisionShadowPass, CastersBeyondTheKeyIndexAreNotCollectedAndLoggedOnce)
{
    CHmsZone* zone = ReceiverZone();
    // A second receiver in the same zone, so the pair list holds the pairs of two receivers.
    AddCorpus(zone, Tree(Shader(CPlugShader::Flag_ShadowReceiver)), EHmsCorpusCategory_Movable);
    // Two casters more than the key can number; those with an index of MaxPlanes or above cannot
    // be encoded in the key and are dropped.
    for (u32 i = 0; i < Dx8DrawKey::MaxPlanes + 2; ++i)
        zone->m_FrameShadows.push_back(Caster());
    V().RenderZoneContents(zone);
    // 128 pairs a receiver, none taken as another caster.
    EXPECT_EQ(V().m_ShadowReceiverList.size(), 2 * size_t(Dx8DrawKey::MaxPlanes));
    for (const u32 key : V().m_ShadowReceiverList)
        EXPECT_LT(key & (Dx8DrawKey::MaxPlanes - 1), Dx8DrawKey::MaxPlanes);
    // Both receivers overflow, yet the static warning flag lets the message out only once.
    EXPECT_EQ(Occurrences("more shadow casters or receivers than the pair list can number"), 1u);
}

TEST_F(VisionShadowPass, FailedValidationSwitchesToThePlainSetForTheRestOfTheRun)
{
    // The validation fault is set before the first draw, so the first smooth attempt fails and the
    // verdict is fixed from then on.
    System()->m_Profile.m_Faults.m_ValidateDeviceFails = true;
    CHmsZone* zone = ReceiverZone();
    Dx8ShadowGroupRecord* caster = Caster(true, 0, true);
    zone->m_FrameShadows = {caster};
    // Two frames, the second showing that the plain set is kept without a second validation
    // attempt or a second log line.
    for (u32 frame = 0; frame < 2; ++frame)
    {
        // Records are cleared each frame so ShadowDraws sees only that frame's draw.
        Device()->ClearRecords();
        V().RenderZoneContents(zone);
        const std::vector<const SRecordedDraw*> draws = ShadowDraws();
        ASSERT_EQ(draws.size(), 1u) << frame;
        const SRecordedState& state = draws[0]->m_State;
        // The plain set of one stage, holding the shadow texture.
        EXPECT_EQ(state.m_Textures[0].Get(), TextureOf(caster->GetShadowBitmap())) << frame;
        EXPECT_EQ(state.m_StageStates[0][RenderStage_ColorOp], u32(RenderTop_SelectArg1)) << frame;
        EXPECT_EQ(state.m_StageStates[1][RenderStage_ColorOp], u32(RenderTop_Disable)) << frame;
        // The projective output moved into the third coordinate.
        EXPECT_EQ(state.m_StageStates[0][RenderStage_TextureTransformFlags],
                  u32(RenderTtff_Count3 | RenderTtff_Projected));
    }
    // No ValidateDevice call reaches the recording device's log under the injected fault, yet the
    // failure is reported.
    EXPECT_EQ(Device()->GetLog().Count("ValidateDevice"), 0u);
    // The message is matched with its trailing "\r\n", and the two detail lines below must each
    // appear once as well.
    EXPECT_EQ(Occurrences("Device does not supports smooth shadows => switching to plain shadows\r\n"), 1u);
    EXPECT_EQ(Occurrences("\tDxErrorString = D3DERR_UNSUPPORTEDCOLOROPERATION\r\n"), 1u);
    EXPECT_EQ(Occurrences("\tDxErrorDescription = "), 1u);
    EXPECT_FALSE(Dx8ShadowPass::GetState().m_SmoothWorks);
}

TEST_F(VisionShadowPass, ValidatedDeviceDrawsTheSmoothPlainSetWithTheRamp)
{
    CHmsZone* zone = ReceiverZone();
    Dx8ShadowGroupRecord* caster = Caster(true, 0, true);
    zone->m_FrameShadows = {caster};
    // Without the fault the first draw validates the smooth set and records the verdict.
    V().RenderZoneContents(zone);
    const std::vector<const SRecordedDraw*> draws = ShadowDraws();
    ASSERT_EQ(draws.size(), 1u);
    const SRecordedState& state = draws[0]->m_State;
    EXPECT_TRUE(Dx8ShadowPass::GetState().m_SmoothWorks);
    // The smooth plain set puts the shadow texture on stage 0 and the ramp on stage 1, added to
    // it.
    EXPECT_EQ(state.m_Textures[1].Get(), TextureOf(V().m_ShadowResources.m_Ramp.Get()));
    EXPECT_EQ(state.m_StageStates[1][RenderStage_ColorOp], u32(RenderTop_Add));
    EXPECT_EQ(state.m_StageStates[1][RenderStage_TextureTransformFlags], u32(RenderTtff_Count2));
    // The ramp row: u = 0.2 / 1 x (depth - near 1) + 1 / 512 in camera space
    // (the camera at the origin): the caster's axis is zone z, its light at z = -5.
    const SRenderMatrix& ramp = state.m_Transforms.at(RenderTransform_Texture0 + 1);
    EXPECT_FLOAT_EQ(ramp.m[2 * 4 + 0], 0.2f);                             // z's weight in u
    // Worked: with the camera at the origin, depth along the light axis is z + 5; u = 0.2 x (z + 5
    // - 1) + 1 / 512 gives 0.2 for z and 0.8 + 0.00195 = 0.80195 as the constant.
    EXPECT_FLOAT_EQ(ramp.m[3 * 4 + 0], 0.2f * (5.f - 1.f) + 1.f / 512.f); // the constant of u
}

TEST_F(VisionShadowPass, LevelFactorsOfTheGroupGoToTheLodProgram)
{
    // Group 0 of the viewport's shadow groups gets three level factors, one for each depth level
    // the caster below has.
    V().GetShadowGroups()[0].m_LodFactors[0] = 0.5f;
    V().GetShadowGroups()[0].m_LodFactors[1] = 0.3f;
    V().GetShadowGroups()[0].m_LodFactors[2] = 0.2f;
    CHmsZone* zone = ReceiverZone();
    Dx8ShadowGroupRecord* caster = Caster(true, 3, true);
    // The caster joins group 0 so its factors come from the table entry set above.
    caster->m_GroupId = 0;
    zone->m_FrameShadows = {caster};
    V().RenderZoneContents(zone);
    const std::vector<const SRecordedDraw*> draws = ShadowDraws();
    ASSERT_EQ(draws.size(), 1u);
    const SRecordedState& state = draws[0]->m_State;
    ASSERT_GE(state.m_PixelConstants.size(), 4u);
    // c1 carries the first factor in x and alpha, c2 and c3 the next two in alpha, as the
    // level-of-detail pixel program reads them.
    EXPECT_FLOAT_EQ(state.m_PixelConstants[1][0], 0.5f);
    EXPECT_FLOAT_EQ(state.m_PixelConstants[1][3], 0.5f);
    EXPECT_FLOAT_EQ(state.m_PixelConstants[2][3], 0.3f);
    EXPECT_FLOAT_EQ(state.m_PixelConstants[3][3], 0.2f);
    // The depth levels on stages 0, 2 and 3, the ramp on 1.
    EXPECT_EQ(state.m_Textures[0].Get(), TextureOf(caster->GetDepthBitmap(0)));
    EXPECT_EQ(state.m_Textures[2].Get(), TextureOf(caster->GetDepthBitmap(1)));
    EXPECT_EQ(state.m_Textures[3].Get(), TextureOf(caster->GetDepthBitmap(2)));
    EXPECT_EQ(state.m_Textures[1].Get(), TextureOf(V().m_ShadowResources.m_Ramp.Get()));
    EXPECT_NE(state.m_PixelShader, 0u);

    // A group outside the table: a third each.
    caster->m_GroupId = 7;
    Device()->ClearRecords();
    V().RenderZoneContents(zone);
    ASSERT_EQ(ShadowDraws().size(), 1u);
    for (u32 r = 1; r < 4; ++r)
        EXPECT_FLOAT_EQ(ShadowDraws()[0]->m_State.m_PixelConstants[r][3], 1.f / 3.f);
}

TEST_F(VisionShadowPass, PairNeedingAMissingProgramIsSkippedAndLoggedOnce)
{
    CHmsZone* zone = ReceiverZone();
    zone->m_FrameShadows = {Caster(true, 0, true)};
    V().RenderZoneContents(zone);
    // The smooth vertex program comes from a system file that this environment does not provide,
    // so the pointer stays empty.
    ASSERT_FALSE(V().m_ShadowResources.m_ShadowSmoothProgram); // no system file 30 here
    // The receiver as if its shader drew through a vertex program.
    const u64 drawsBefore = Device()->GetDrawCount();
    for (u32 i = 0; i < 2; ++i)
    {
        // The list is filled again before each call, so both calls start from the same single
        // hand-made key for caster 0 and record 0.
        V().m_ShadowReceiverList = {Dx8DrawKey::Plane(0, true, 0)};
        V().DrawShadowReceivers();
    }
    // A pair whose program is absent is skipped outright, with no fallback draw.
    EXPECT_EQ(Device()->GetDrawCount(), drawsBefore);
    EXPECT_EQ(Occurrences("a built-in vertex program is missing"), 1u);
}

TEST_F(VisionShadowPass, FogPlaneMatrixGivesThePlaneDistanceAndTheCameraDepth)
{
    CMwNodRef<CHmsFogPlane> plane = new CHmsFogPlane;
    // The plane passes through (0, -10, 0) facing +y, with a scale of 0.25 applied to camera
    // depth.
    plane->SetPlane({0.f, -10.f, 0.f}, {0.f, 1.f, 0.f}, 0.25f);
    // A camera turned a quarter about y, standing at (3, 5, 7).
    GmIso4 camera = GmIso4Identity;
    camera.m_Rot.RotateY(1.5707963f);
    camera.m_Trans = {3.f, 5.f, 7.f};
    GmIso4 toCamera;
    toCamera.SetInverse(camera);
    // FogPlaneTextureMatrix works on camera-space positions, so each world point is first brought
    // into camera space with the inverse of the camera.
    const GmMat4 m = CVisionViewportDx8::FogPlaneTextureMatrix(*plane, camera);
    for (const GmVec3& world : {GmVec3{0.f, 0.f, 0.f}, GmVec3{4.f, -12.f, 1.f}, GmVec3{-3.f, 20.f, 9.f}})
    {
        GmVec3 p;
        p.SetTransformed(world, toCamera);
        // This matrix is read as rows dotted with (p, 1), row 0 giving u and row 1 giving v,
        // unlike the transposed layout of the recorded device matrix in the ramp test.
        const f32 u = m.m[0] * p.x + m.m[1] * p.y + m.m[2] * p.z + m.m[3];
        const f32 v = m.m[4] * p.x + m.m[5] * p.y + m.m[6] * p.z + m.m[7];
        // u is the signed height above the plane: the origin gives 10, (4, -12, 1) gives -2 below
        // it, and (-3, 20, 9) gives 30, wherever the turned camera stands.
        EXPECT_NEAR(u, world.y + 10.f, 1e-4f);
        // v is a quarter of the point's depth in front of the camera, so fog grows with distance
        // along the view.
        EXPECT_NEAR(v, 0.25f * p.z, 1e-5f);
    }
}

TEST_F(VisionShadowPass, FogPlaneDrawsWithItsColourAndBlend)
{
    CHmsZone* zone = Zone();
    auto* plane = new CHmsFogPlane;
    plane->SetPlane({0.f, -10.f, 0.f}, {0.f, 1.f, 0.f}, 1.f);
    plane->m_Color = {1.f, 0.5f, 0.25f};
    plane->m_SrcBlend = GxBlend_SrcAlpha;
    plane->m_DstBlend = GxBlend_InvSrcAlpha;
    zone->AddFogPlane(plane);
    // Only a corpus whose shader enables fog planes is drawn under the zone's fog plane.
    AddCorpus(zone, Tree(Shader(CPlugShader::Flag_IsFogPlaneEnable)), EHmsCorpusCategory_Movable);
    V().RenderZoneContents(zone);
    const SRecordedDraw* fog = nullptr;
    // The last draw that takes its colour from the texture factor as argument 2 is the fog draw,
    // the pattern the fog set sends.
    for (const SRecordedDraw& draw : Device()->GetDraws())
        if (draw.m_State.m_StageStates[0][RenderStage_ColorArg2] == RenderTa_TFactor &&
            draw.m_State.m_StageStates[0][RenderStage_ColorOp] == RenderTop_SelectArg2)
            fog = &draw;
    ASSERT_NE(fog, nullptr);
    // The texture factor packs full alpha with the colour (1, 0.5, 0.25), each channel scaled by
    // 255 and cut to a byte: 0.5 gives 0x7F and 0.25 gives 0x3F.
    EXPECT_EQ(fog->m_State.m_RenderStates[RenderState_TextureFactor], 0xFFFF7F3Fu);
    EXPECT_EQ(fog->m_State.m_RenderStates[RenderState_SrcBlend], u32(RenderBlend_SrcAlpha));
    EXPECT_EQ(fog->m_State.m_RenderStates[RenderState_DestBlend], u32(RenderBlend_InvSrcAlpha));
    EXPECT_EQ(fog->m_State.m_Textures[0].Get(), TextureOf(V().m_ShadowResources.m_FogRamp.Get()));
    // The fog plane is drawn fixed-function, with its ramp texture on stage 0 and no pixel
    // program.
    EXPECT_EQ(fog->m_State.m_PixelShader, 0u);
}

TEST_F(VisionShadowPass, DeviceResetReleasesTheProgramShadersAndBuildsAgain)
{
    Dx8ShadowResources& resources = V().m_ShadowResources;
    CPlugFileVsh* program = resources.m_VertexProgram.Get();
    CPlugFilePsh* pixel = resources.m_SmoothPixel.Get();
    ASSERT_NE(program, nullptr);
    // The built-in program is registered with the viewport like any other, so it has device
    // variants that the loss must drop.
    V().VertexShaderAdd(program);
    ASSERT_NE(V().FindVertexShaderVariants(program), nullptr);
    // ResizeDevice returns 1 when the device is restored; the shadow resources go through the loss
    // release rather than the full one.
    ASSERT_EQ(V().ResizeDevice(), 1u);
    // The built-in program's device shaders went with the loss; the file,
    // the pixel programs and every set stay for the restored device.
    EXPECT_EQ(V().FindVertexShaderVariants(program), nullptr);
    EXPECT_EQ(resources.m_VertexProgram.Get(), program);
    EXPECT_EQ(resources.m_SmoothPixel.Get(), pixel);
    EXPECT_EQ(resources.m_SmoothLod.GetState(), CDx8StateSet::State_Closed);
    EXPECT_EQ(resources.m_Plain[0].GetState(), CDx8StateSet::State_Closed);
}

TEST_F(VisionShadowPass, ProjectorReceiversAreQueuedByProjectorAndShadowFlag)
{
    CMwNodRef<GxLightFrustrum> light = new GxLightFrustrum;
    GmFrustum volume{};
    volume.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 20.f);
    light->SetFrustum(volume);
    // Only the +z face is enabled, so the light reaches forward along z alone.
    light->m_FrustumFlags = GxLightFrustrum::Face_PosZ;
    // The shadow-generation flag starts cleared; the second half of the test sets it on the same
    // light object.
    light->m_Flags &= ~u32(GxLight::Flag_IsShadowGen);
    CMwNodRef<Dx8ProjectorRecord> projector = new Dx8ProjectorRecord;
    projector->m_Light = light.Get();
    GmIso4 at = GmIso4Identity;
    at.m_Trans = {0.f, 0.f, -5.f};
    // At z = -5 looking along +z, the receivers at the origin lie inside the 1 to 20 depth range.
    projector->SetLocation(at);
    // Behind the light: lights nothing.
    CMwNodRef<Dx8ProjectorRecord> behind = new Dx8ProjectorRecord;
    behind->m_Light = light.Get();
    at.m_Trans = {0.f, 0.f, 5.f};
    // At z = +5 the origin lies behind the only face, so this projector must get no queue.
    behind->SetLocation(at);

    CHmsZone* zone = Zone();
    zone->m_FrameProjectors = {projector.Get(), behind.Get()};
    AddCorpus(zone, Tree(Shader(CPlugShader::Flag_ProjectorReceiver)), EHmsCorpusCategory_Movable);
    // A corpus that is both projector and shadow receiver, the one that moves to a bucket of its
    // own once the light casts shadows.
    CHmsCorpus* both =
        AddCorpus(zone, Tree(Shader(CPlugShader::Flag_ProjectorReceiver | CPlugShader::Flag_ShadowReceiver)),
                  EHmsCorpusCategory_Movable);
    (void)both;
    // Without the light's shadow flag one bucket holds both receivers.
    V().RenderZoneContents(zone);
    // One queue, for the lighting projector, holding both receivers; the projector behind the
    // light makes none.
    ASSERT_EQ(V().m_ProjectorQueues.size(), 1u);
    EXPECT_EQ(V().m_ProjectorQueues[0].m_Projector, projector.Get());
    EXPECT_FALSE(V().m_ProjectorQueues[0].m_Shadow);
    ASSERT_EQ(V().m_ProjectorQueues[0].m_Draws.size(), 2u);
    // The fixed-function draw keeps the receiver's world matrix.
    const CVisionViewportDx8::SDx8ProjectorDraw& draw = V().m_ProjectorQueues[0].m_Draws[0];
    GmMat4 world;
    world.SetIso4(V().m_DrawRecords[draw.m_Record].m_Transform.m_WorldLocation);
    // The fixed-function path passes the receiver's world matrix unchanged, built from the draw
    // record's world location.
    EXPECT_EQ(draw.m_Matrix, world);
    EXPECT_FALSE(draw.m_VertexProgram);

    // A shadow-generating light: the shadow receiver goes to its own bucket.
    light->m_Flags |= GxLight::Flag_IsShadowGen;
    V().RenderZoneContents(zone);
    ASSERT_EQ(V().m_ProjectorQueues.size(), 2u);
    for (const CVisionViewportDx8::SDx8ProjectorQueue& queue : V().m_ProjectorQueues)
        EXPECT_EQ(queue.m_Draws.size(), 1u);
}

TEST_F(VisionShadowPass, VertexProgramPassLaysOutItsRegisters)
{
    Dx8ShadowResources& resources = V().m_ShadowResources;
    // A compiled stand-in for system file 30: it reads the position only.
    resources.m_ShadowSmoothProgram = new CPlugFileVsh;
    resources.m_ShadowSmoothProgram->SetText("vs.1.1\n// Decl(Position, v0)\nm4x4 oPos, vPosition, c0\n"
                                             "dp4 oT0.x, vPosition, c4\ndp4 oT1.x, vPosition, c7\n");
    ASSERT_EQ(resources.m_ShadowSmoothProgram->Parse(), 1u);
    ASSERT_EQ(resources.m_ShadowSmoothProgram->m_IsCompiled, 1u);
    CHmsZone* zone = ReceiverZone();
    Dx8ShadowGroupRecord* plain = Caster(true, 0, true);
    Dx8ShadowGroupRecord* depth = Caster(true, 1, true);
    // Only view-dependent casters are drawn through the vertex program, so both are marked.
    plain->m_IsViewDependent = depth->m_IsViewDependent = true;
    for (u32 r = 0; r < 4; ++r)
    {
        const f32 v = static_cast<f32>(r + 1);
        // Each row is (v, 10v, 100v, 1000v) with v = r + 1, so every row is different and a
        // misplaced register shows up; row 1 is (2, 20, 200, 2000).
        plain->m_TextureMatrix.SetRow(r, {v, 10.f * v, 100.f * v, 1000.f * v});
        depth->m_TextureMatrix.SetRow(r, {v, 10.f * v, 100.f * v, 1000.f * v});
    }
    zone->m_FrameShadows = {plain, depth};
    V().RenderZoneContents(zone);
    // The record index is taken from the first collected key and reused in the hand-made keys
    // below, so both casters draw the same receiver.
    const u32 record = Dx8DrawKey::Record(V().m_ShadowReceiverList.front());
    const SDx8DrawRecord& drawRecord = V().m_DrawRecords[record];
    // The expected c0 to c3 are the rows of the visual-to-clip matrix for the receiver's world
    // location.
    const GmMat4 clip = V().VisualToClip(drawRecord.m_Transform.m_WorldLocation);
    auto constant = [&](const SRecordedDraw& draw, u32 reg)
    {
        const auto& c = draw.m_State.m_VertexConstants[reg];
        return GmVec4{c[0], c[1], c[2], c[3]};
    };
    for (u32 caster = 0; caster < 2; ++caster)
    {
        SCOPED_TRACE(caster);
        Device()->ClearRecords();
        // The pass state is reset in each iteration, so both casters go through validation and
        // set-up from the start.
        Dx8ShadowPass::ResetState();
        V().m_ShadowReceiverList = {Dx8DrawKey::Plane(caster, true, record)};
        V().DrawShadowReceivers();
        const std::vector<const SRecordedDraw*> draws = ShadowDraws();
        ASSERT_EQ(draws.size(), 1u);
        const SRecordedDraw& draw = *draws[0];
        // Nine registers are needed: four for clip space, then the texture rows, the ramp row in
        // c7 and, with depth, c8.
        ASSERT_GE(draw.m_State.m_VertexConstants.size(), 9u);
        for (u32 r = 0; r < 4; ++r)
            EXPECT_EQ(constant(draw, r), clip.GetRow(r)) << "c" << r;
        // The model is the identity here: the rows are the caster's own.
        const GmMat4& m = caster == 0 ? plain->m_TextureMatrix : depth->m_TextureMatrix;
        EXPECT_EQ(constant(draw, 4), m.GetRow(0));
        EXPECT_EQ(constant(draw, 5), m.GetRow(1));
        // The plain caster puts texture row 3 in c6 after rows 0 and 1; the depth caster puts row
        // 2 in c6 and row 3 in c8, leaving c7 to the ramp.
        if (caster == 0)
            EXPECT_EQ(constant(draw, 6), m.GetRow(3));
        else
        {
            EXPECT_EQ(constant(draw, 6), m.GetRow(2));
            EXPECT_EQ(constant(draw, 8), m.GetRow(3));
            // The depth branch turns alpha testing off, where the plain shadow set tests alpha.
            EXPECT_EQ(draw.m_State.m_RenderStates[RenderState_AlphaTestEnable], 0u);
        }
        // RampRow is computed for the identity model, which holds here because the receiver stands
        // at the origin.
        const GmVec4 ramp = Dx8ShadowPass::RampRow(caster == 0 ? *plain : *depth, GmIso4Identity);
        EXPECT_EQ(constant(draw, 7), ramp);
        // Stage 0 the shadow (or depth) texture, stage 1 the ramp.
        EXPECT_EQ(draw.m_State.m_Textures[1].Get(), TextureOf(resources.m_Ramp.Get()));
        // The recorded vertex shader value has its low bit set when it is a program handle.
        EXPECT_NE(draw.m_State.m_VertexShader & 1u, 0u); // a program handle
    }
}

TEST_F(VisionShadowPass, ProjectorDrawNeedingAMissingProgramIsNotQueuedAndLoggedOnce)
{
    CMwNodRef<GxLightFrustrum> light = new GxLightFrustrum;
    // All of the light's frustum face flags are given here, unlike the single face of the other
    // projector test.
    light->m_FrustumFlags = 0x3F;
    CMwNodRef<Dx8ProjectorRecord> projector = new Dx8ProjectorRecord;
    projector->m_Light = light.Get();
    GmIso4 at = GmIso4Identity;
    at.m_Trans = {0.f, 0.f, -5.f};
    projector->SetLocation(at);
    // A receiver drawn through a vertex program of its own.
    CPlugShader::s_MaxPixelShaderVersion = 0x101;
    CMwNodRef<CPlugFileVsh> program = new CPlugFileVsh;
    program->SetText("vs.1.1\n// Decl(Position, v0)\nm4x4 oPos, vPosition, c0\n");
    ASSERT_EQ(program->Parse(), 1u);
    CPlugShaderApply* shader = Shader(CPlugShader::Flag_ProjectorReceiver);
    shader->SetPassVertexShader(0, program.Get());
    CHmsZone* zone = Zone();
    zone->m_FrameProjectors = {projector.Get()};
    AddCorpus(zone, Tree(shader), EHmsCorpusCategory_Movable);
    // Two receivers share the shader, each needing the absent projector program, yet the warning
    // appears once.
    AddCorpus(zone, Tree(shader), EHmsCorpusCategory_Movable);
    // The projector vertex program comes from a system file that this environment does not
    // provide.
    ASSERT_FALSE(V().m_ShadowResources.m_ProjectorProgram); // no system file 31 here
    V().RenderZoneContents(zone);
    CPlugShader::s_MaxPixelShaderVersion = 0;
    // Receivers that would need the absent program are left out of every queue, so no queue is
    // made.
    EXPECT_TRUE(V().m_ProjectorQueues.empty());
    EXPECT_EQ(Occurrences("a built-in vertex program is missing"), 1u);
}

// A camera at the origin looking along +z (x and y over depth), a flat
// receiver ten units ahead and a parallel caster whose texture square
// covers x in [x0, x0 + 2] and y in [-1, 1] on it.
namespace
{
// One case of the shadow-area test: the receiver box's depth range, where the caster's square
// starts in x, and the area kind expected.
struct SAreaCase
{
    const char* m_Name;
    f32 m_BoxNearZ, m_BoxFarZ;
    f32 m_SquareX0;
    Dx8ShadowPass::EShadowArea m_Kind;
};

GmMat4 LookAlongZ()
{
    // Clip x and y stay as they are and w is z, so the screen position is x / z and y / z; depth
    // is (z - 0.1) / z, 0.99 at z = 10.
    GmMat4 clip = GmMat4Identity;
    clip.SetRow(2, {0.f, 0.f, 1.f, -0.1f});
    clip.SetRow(3, {0.f, 0.f, 1.f, 0.f});
    return clip;
}

GmMat4 SquareAt(f32 x0)
{
    // A parallel projection along z: u = 0.5 x - 0.5 x0 runs 0 to 1 for x in [x0, x0 + 2], and v =
    // 0.5 y + 0.5 runs 0 to 1 for y in [-1, 1].
    GmMat4 texture = GmMat4Identity;
    texture.SetRow(0, {0.5f, 0.f, 0.f, -0.5f * x0});
    texture.SetRow(1, {0.f, 0.5f, 0.f, 0.5f});
    return texture;
}

} // namespace

TEST(Dx8ShadowArea, AreaOfAParallelShadowOnAReceiver)
{
    using Dx8ShadowPass::EShadowArea;
    // A 640 x 480 viewport with depth 0 to 1, so the centre is (320, 240) and the half sizes are
    // 320 and 240.
    const SRenderViewport whole{0, 0, 640, 480, 0.f, 1.f};
    // A square at x0 = 30 projects beyond x / z = 30 / 10.1, about 2.97, past the right edge at 1;
    // a box reaching to z = -5 cannot be projected, so the whole viewport is taken.
    const SAreaCase cases[] = {
        {"square ahead", 9.9f, 10.1f, 1.f, EShadowArea::Part},
        {"square beyond the right edge", 9.9f, 10.1f, 30.f, EShadowArea::Nothing},
        {"receiver reaching behind the camera", -5.f, 10.1f, 1.f, EShadowArea::Whole},
    };
    for (const SAreaCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        GmBox box;
        box.SetCorners({-1000.f, -1000.f, c.m_BoxNearZ}, {1000.f, 1000.f, c.m_BoxFarZ});
        // The area is written only for Part, so only that case checks it.
        SRenderViewport area{};
        EXPECT_EQ(Dx8ShadowPass::ShadowArea(SquareAt(c.m_SquareX0), box, LookAlongZ(), whole, area),
                  c.m_Kind);
        if (c.m_Kind != EShadowArea::Part)
            continue;
        // x from 1 / 10.1 to 3 / 9.9 of the half width right of the middle,
        // y within 1 / 9.9 of the half height: a pixel of margin each side.
        const f32 left = 320.f * (1.f + 1.f / 10.1f), right = 320.f * (1.f + 3.f / 9.9f);
        // Screen y grows downwards, so y = 1 at the near depth gives the top, about 215.8, and y =
        // -1 the bottom, about 264.2.
        const f32 top = 240.f * (1.f - 1.f / 9.9f), bottom = 240.f * (1.f + 1.f / 9.9f);
        EXPECT_NEAR(f32(area.m_X), left - 1.f, 1.f);
        EXPECT_NEAR(f32(area.m_X + area.m_Width), right + 1.f, 1.f);
        EXPECT_NEAR(f32(area.m_Y), top - 1.f, 1.f);
        EXPECT_NEAR(f32(area.m_Y + area.m_Height), bottom + 1.f, 1.f);
    }
}

// A pass under an area draws the grid's cell rows whose pixels can meet the
// area: the rows' pixel spans (a row reaching behind the camera spans every
// pixel row) and the cell rows they give.
TEST(Dx8ShadowArea, GridRowsUnderAnArea)
{
    // Four vertices a row, one under the eye line, rows receding from z 10
    // to 14: their pixel rows rise towards the horizon (264, 261.8, 260,
    // 258.5, 257.1).
    constexpr u32 Columns = 4, Rows = 5;
    // All vertices sit at y = -1, so the pixel row is 240 x (1 + 1 / z): 264 at z = 10 and 260 at
    // z = 12.
    std::array<CPlugVertex, Columns * Rows> vertices{};
    for (u32 row = 0; row < Rows; ++row)
        for (u32 col = 0; col < Columns; ++col)
            vertices[row * Columns + col].m_Position = {f32(col) - 1.5f, -1.f, 10.f + f32(row)};
    std::vector<f32> spans;
    Dx8ShadowPass::GridRowSpans(vertices.data(), Columns, Rows, LookAlongZ(), 480.f, spans);
    // Two values a row, its lowest and highest pixel rows; they match here because a row lies at a
    // single depth.
    ASSERT_EQ(spans.size(), 2u * Rows);
    EXPECT_NEAR(spans[0], 264.f, 1e-3f);
    EXPECT_NEAR(spans[1], 264.f, 1e-3f);
    // spans[4] is the first value of vertex row 2, at z = 12.
    EXPECT_NEAR(spans[4], 260.f, 1e-3f);

    struct Case
    {
        const char* m_Name;
        f32 m_Top, m_Bottom;
        u32 m_First, m_Count;
    };
    // Cell row i lies between vertex rows i and i + 1: 259.5 to 260.5 meets cell rows 1 (261.8 to
    // 260) and 2 (260 to 258.5), while 257.5 to 258 meets only cell row 3 (258.5 to 257.1).
    const Case cases[] = {
        {"across the middle row", 259.5f, 260.5f, 1, 2},   {"below the nearest row", 265.f, 480.f, 0, 0},
        {"above the horizon", 0.f, 240.f, 0, 0},           {"the whole view", 0.f, 480.f, 0, 4},
        {"within the last cell row", 257.5f, 258.f, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        // first and count start at 99 so a call that fails to write them is caught; first is
        // checked only when some rows are drawn.
        u32 first = 99, count = 99;
        Dx8ShadowPass::GridCellRowsIn(spans, c.m_Top, c.m_Bottom, first, count);
        EXPECT_EQ(count, c.m_Count);
        if (c.m_Count != 0)
        {
            EXPECT_EQ(first, c.m_First);
        }
    }

    // A vertex of the first row behind the camera: that row spans the view.
    vertices[1].m_Position.z = -1.f;
    Dx8ShadowPass::GridRowSpans(vertices.data(), Columns, Rows, LookAlongZ(), 480.f, spans);
    u32 first = 99, count = 99;
    Dx8ShadowPass::GridCellRowsIn(spans, 0.f, 100.f, first, count);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 1u);
}

// The part of the grid's strip for some cell rows draws exactly the
// triangles, with their winding, that the whole strip draws over those rows.
TEST_F(VisionShadowPass, GridStripPartDrawsTheTrianglesOfItsRows)
{
    constexpr u32 Columns = 4, Rows = 5;
    CMwNodRef<CPlugVisualGrid> grid = new CPlugVisualGrid;
    grid->Build(Columns, Rows, 1.f, 1.f);
    Dx8VisualRecord record(V(), grid.Get(), false, false);
    u16* data = nullptr;
    // The index count and data of the grid's whole strip, copied below into strip for comparison.
    const u32 count = V().GetIndexList(record, &data);
    ASSERT_GT(count, 0u);
    std::vector<u16> strip(count);
    V().FillIndexList(record, count, data, strip.data());

    // Triangles (in drawn order of winding) of a strip window whose vertices
    // lie in the vertex rows [low, high].
    using STriangle = std::array<u16, 3>;
    auto triangles = [&](u32 start, u32 primitives, u32 low, u32 high)
    {
        std::set<STriangle> out;
        for (u32 t = 0; t < primitives; ++t)
        {
            const u32 k = start + t;
            // Odd triangles of a strip have their first two indexes swapped to keep one winding,
            // so the sets compare triangles as drawn.
            STriangle tri = (t % 2 == 0) ? STriangle{strip[k], strip[k + 1], strip[k + 2]}
                                         : STriangle{strip[k + 1], strip[k], strip[k + 2]};
            // Degenerate triangles that join the strip's rows draw nothing and are left out of
            // both sets.
            if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2])
                continue;
            bool inside = true;
            for (const u16 v : tri)
                inside = inside && v / Columns >= low && v / Columns <= high;
            if (inside)
                out.insert(tri);
        }
        return out;
    };
    // Every run of whole cell rows, from one row up to the rest of the grid; the grid has Rows - 1
    // = 4 cell rows.
    for (u32 first = 0; first + 1 < Rows; ++first)
        for (u32 rows = 1; first + rows < Rows; ++rows)
        {
            SCOPED_TRACE(testing::Message() << first << " + " << rows);
            u32 start = 0, primitives = 0;
            Dx8ShadowPass::GridStripPart(Columns, first, rows, start, primitives);
            // An even start keeps the strip's winding parity, so the part's odd triangles flip
            // exactly as in the whole strip.
            ASSERT_EQ(start % 2, 0u);
            ASSERT_LE(start + primitives + 2, count);
            // The part's window is taken with no row filter, so any triangle outside its rows
            // would make it larger than expected.
            const auto part = triangles(start, primitives, 0, Rows);
            // Two triangles a cell: with four columns, 3 cells a row, so two cell rows give 12.
            EXPECT_EQ(part.size(), 2u * (Columns - 1) * rows);
            // The same triangles, with the same winding, that the whole strip draws over vertex
            // rows first to first + rows.
            EXPECT_EQ(part, triangles(0, count - 2, first, first + rows));
        }
}
