// The light functions: the base's wave settings, members and chunk; the
// colour wave (sine, flicker bands, no window without a period); the
// intensity's sine and random flicker kept in the caller's slot; and
// CFuncColor's clamped blend and mixed colour.
#include "anim/FuncColor.h"
#include "anim/FuncEngine.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/FuncLightColor.h"
#include "anim/FuncLightIntensity.h"
#include "foundation/FuzzSeed.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/base/MwRandom.h"
#include "foundation/param/MwMemberPath.h"
#include "light/GxLight.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Sets the member (or one component of it) by reflection.
u32 SetLightMember(CMwNod& nod, u32 memberId, const void* value, s32 component = -1)
{
    // Builds a path of the member id, plus an index step when component is 0 or more. The cursor
    // is reset before ParamSet so the walk begins at the member. Returns ParamSet's status.
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    if (component >= 0)
    {
        path.Reserve(2);
        path.Append(static_cast<uptr>(component), MwPathKind_Index);
    }
    path.ResetCursor();
    return nod.ParamSet(&path, value);
}

// Chunk bodies written by hand.
struct SLightChunkBytes
{
    std::vector<u8> m_Bytes;
    // Nat and Real take their value by copy and hand its address to Raw. Raw appends four bytes in
    // host order, so calls chain to build a chunk body field by field.
    SLightChunkBytes& Nat(u32 v) { return Raw(&v); }
    SLightChunkBytes& Real(f32 v) { return Raw(&v); }
    SLightChunkBytes& Raw(const void* p)
    {
        const u8* b = static_cast<const u8*>(p);
        m_Bytes.insert(m_Bytes.end(), b, b + 4);
        return *this;
    }
};

void ExpectLightColour(const GxLight& light, f32 r, f32 g, f32 b)
{
    // A tolerance of 1e-5 per channel allows for float error in the wave.
    EXPECT_NEAR(light.m_Color.x, r, 1e-5f);
    EXPECT_NEAR(light.m_Color.y, g, 1e-5f);
    EXPECT_NEAR(light.m_Color.z, b, 1e-5f);
}

// A record of another function's kind, left in a slot.
class COtherLightRecord : public CFuncApplyRecord
{
};
} // namespace

TEST(FuncLight, BaseWaveSettingsMembersAndChunk)
{
    CMwNodRef<CFuncLightColor> func = new CFuncLightColor;
    // Defaults: sine wave, flicker window 0.1 and flicker count 2.
    EXPECT_EQ(func->GetFctType(), u32(CFuncLight::EFctType_Sinus));
    EXPECT_EQ(func->GetFlickPeriod(), 0.1f);
    EXPECT_EQ(func->GetFlickCount(), 2u);

    // The base appends its three members and its chunk to the plug
    // function's; each subclass appends its own after them.
    CMwNodRef<CFuncLightIntensity> intensity = new CFuncLightIntensity;
    const u32 members = func->GetMemberCount();
    EXPECT_EQ(intensity->GetMemberCount(), members + 1);
    // The colour class's last five members are the base's three followed by Color0 and Color1. The
    // intensity class reuses the same first three and has one member more, FlickerDuration at base
    // + 5.
    const u32 base = members - 5;
    EXPECT_EQ(func->GetMemberId(base), CFuncLight::MemberFctType);
    EXPECT_EQ(func->GetMemberId(base + 1), CFuncLight::MemberFlickPeriod);
    EXPECT_EQ(func->GetMemberId(base + 2), CFuncLight::MemberFlickCount);
    EXPECT_EQ(func->GetMemberId(base + 3), CFuncLightColor::MemberColor0);
    EXPECT_EQ(func->GetMemberId(base + 4), CFuncLightColor::MemberColor1);
    EXPECT_EQ(intensity->GetMemberId(base + 3), CFuncLightIntensity::MemberIntensity0);
    EXPECT_EQ(intensity->GetMemberId(base + 5), CFuncLightIntensity::MemberFlickerDuration);
    // The last three chunks are the wave chunk, an older read-only chunk, and the class's own
    // chunk. Both subclasses have the same chunk count. An unknown chunk id answers MwChunk_End.
    const u32 chunks = func->GetChunkCount();
    EXPECT_EQ(func->GetChunkId(chunks - 3), CFuncLight::ChunkWave);
    EXPECT_EQ(func->GetChunkId(chunks - 2), CFuncLightColor::ChunkOld);
    EXPECT_EQ(func->GetChunkId(chunks - 1), CFuncLightColor::ChunkColors);
    EXPECT_EQ(func->GetChunkFlags(CFuncLight::ChunkWave), u32(MwChunk_ReadWrite));
    EXPECT_EQ(func->GetChunkFlags(CFuncLightColor::ChunkOld), u32(MwChunk_Read));
    EXPECT_EQ(intensity->GetChunkCount(), chunks);
    EXPECT_EQ(intensity->GetChunkId(chunks - 2), CFuncLightIntensity::ChunkOld);
    EXPECT_EQ(intensity->GetChunkFlags(CFuncLightIntensity::ChunkIntensities), u32(MwChunk_ReadWrite));
    EXPECT_EQ(intensity->GetChunkFlags(0x05018FFF), u32(MwChunk_End));

    // Members set by reflection, as given.
    const u32 flick = CFuncLight::EFctType_Flick;
    EXPECT_EQ(SetLightMember(*func, CFuncLight::MemberFctType, &flick), u32(MwParam_Ok));
    const f32 window = 0.3f;
    EXPECT_EQ(SetLightMember(*func, CFuncLight::MemberFlickPeriod, &window), u32(MwParam_Ok));
    const u32 count = 5;
    EXPECT_EQ(SetLightMember(*func, CFuncLight::MemberFlickCount, &count), u32(MwParam_Ok));
    EXPECT_EQ(func->GetFctType(), flick);
    EXPECT_EQ(func->GetFlickPeriod(), 0.3f);
    EXPECT_EQ(func->GetFlickCount(), 5u);

    // The chunk: type, window and count, stored as read.
    CMemoryArchive in(SLightChunkBytes().Nat(7).Real(-2.0f).Nat(9).m_Bytes);
    EXPECT_EQ(func->ArchiveChunk(in.Get(), CFuncLight::ChunkWave), 0u);
    EXPECT_EQ(func->GetFctType(), 7u);
    EXPECT_EQ(func->GetFlickPeriod(), -2.0f);
    EXPECT_EQ(func->GetFlickCount(), 9u);
    EXPECT_EQ(in.Stream().GetRemaining(), 0u);
}

TEST(FuncLight, ColourFollowsTheSineAndSetsIntensityOne)
{
    CMwNodRef<CFuncLightColor> func = new CFuncLightColor;
    func->SetColor0(0.2f, 0.4f, 0.6f);
    func->SetColor1(1.0f, 0.8f, 0.0f);
    CMwNodRef<GxLight> light = new GxLight;
    light->SetColor({0.5f, 0.5f, 0.5f}, 0.3f);
    FuncApplyState slot;
    // Phase 0.25 gives Color1 and 0.75 gives Color0. Phase 0 gives their midpoint: (0.2+1)/2 =
    // 0.6, (0.4+0.8)/2 = 0.6, (0.6+0)/2 = 0.3. Intensity is forced to 1, so the premultiplied
    // green equals 0.8.
    func->Apply(0.25f, *light, slot);
    ExpectLightColour(*light, 1.0f, 0.8f, 0.0f);
    EXPECT_EQ(light->m_Intensity, 1.0f);
    EXPECT_NEAR(light->m_Premultiplied.y, 0.8f, 1e-5f);
    func->Apply(0.75f, *light, slot);
    ExpectLightColour(*light, 0.2f, 0.4f, 0.6f);
    func->Apply(0.0f, *light, slot);
    ExpectLightColour(*light, 0.6f, 0.6f, 0.3f);
    EXPECT_FALSE(slot) << "the colour keeps nothing in the slot";

    // An unknown wave type gives Color0.
    func->SetFctType(2);
    func->Apply(0.25f, *light, slot);
    ExpectLightColour(*light, 0.2f, 0.4f, 0.6f);
}

TEST(FuncLight, ColourFlicksInBandsInsideTheWindow)
{
    CMwNodRef<CFuncLightColor> func = new CFuncLightColor;
    func->SetFctType(CFuncLight::EFctType_Flick);
    func->SetPeriod(1.0f);
    func->SetFlickPeriod(0.2f);
    func->SetFlickCount(2);
    // Bands of 0.05: off, on, off, on, then off for the rest of the period.
    const struct
    {
        f32 m_Phase;
        f32 m_Wave;
    } cases[] = {{0.0f, 0},  {0.04f, 0}, {0.06f, 1}, {0.09f, 1}, {0.11f, 0}, {0.14f, 0},
                 {0.16f, 1}, {0.19f, 1}, {0.2f, 0},  {0.5f, 0},  {0.99f, 0}};
    CMwNodRef<GxLight> light = new GxLight;
    FuncApplyState slot;
    for (const auto& c : cases)
    {
        EXPECT_EQ(func->GetWave(c.m_Phase), c.m_Wave) << c.m_Phase;
        func->Apply(c.m_Phase, *light, slot);
        const f32 grey = c.m_Wave;
        ExpectLightColour(*light, grey, grey, grey);
    }

    // A longer period shortens the window in phase (0.2 s of 2 s), not
    // its bands.
    func->SetPeriod(2.0f);
    EXPECT_EQ(func->GetWave(0.06f), 1.0f);
    EXPECT_EQ(func->GetWave(0.16f), 0.0f);

    // No period, no window: Color0 all along.
    for (f32 period : {0.0f, 0.00001f})
    {
        func->SetPeriod(period);
        for (f32 phase : {0.0f, 0.06f, 0.5f})
            EXPECT_EQ(func->GetWave(phase), 0.0f) << period << " " << phase;
    }
}

TEST(FuncLight, ColourMembersSetRgbOrOneComponent)
{
    CMwNodRef<CFuncLightColor> func = new CFuncLightColor;
    const f32 rgb[3] = {0.1f, 0.2f, 0.3f};
    // Three reals set RGB only, and alpha keeps its default of 1.
    ASSERT_EQ(SetLightMember(*func, CFuncLightColor::MemberColor1, rgb), u32(MwParam_Ok));
    EXPECT_EQ(func->GetColor1()[0], 0.1f);
    EXPECT_EQ(func->GetColor1()[2], 0.3f);
    EXPECT_EQ(func->GetColor1()[3], 1.0f) << "alpha unchanged";
    const f32 green = 0.9f;
    // With index 1, only green changes, and red keeps its default 0.
    ASSERT_EQ(SetLightMember(*func, CFuncLightColor::MemberColor0, &green, 1), u32(MwParam_Ok));
    EXPECT_EQ(func->GetColor0()[1], 0.9f);
    EXPECT_EQ(func->GetColor0()[0], 0.0f);

    // The older chunk: type, period, both colours, window and count.
    SLightChunkBytes old;
    old.Nat(1).Real(3.0f);
    for (f32 v : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f})
        old.Real(v);
    old.Real(0.5f).Nat(4);
    CMemoryArchive in(old.m_Bytes);
    EXPECT_EQ(func->ArchiveChunk(in.Get(), CFuncLightColor::ChunkOld), 0u);
    EXPECT_EQ(in.Stream().GetRemaining(), 0u);
    EXPECT_EQ(func->GetFctType(), 1u);
    EXPECT_EQ(func->GetPeriod(), 3.0f);
    EXPECT_EQ(func->GetColor0()[3], 0.4f);
    EXPECT_EQ(func->GetColor1()[0], 0.5f);
    EXPECT_EQ(func->GetFlickPeriod(), 0.5f);
    EXPECT_EQ(func->GetFlickCount(), 4u);
}

TEST(FuncLight, IntensityFollowsTheSineAndKeepsTheColour)
{
    CMwNodRef<CFuncLightIntensity> func = new CFuncLightIntensity;
    func->SetIntensity0(0.2f);
    func->SetIntensity1(0.6f);
    CMwNodRef<GxLight> light = new GxLight;
    light->SetColor({0.1f, 0.2f, 0.3f}, 1.0f);
    FuncApplyState slot;
    // Phase 0.25 gives Intensity1 and 0.75 gives Intensity0. The colour is kept and premultiplied
    // by the intensity: 0.3 · 0.6 = 0.18 in blue.
    func->Apply(0.25f, *light, slot);
    EXPECT_NEAR(light->m_Intensity, 0.6f, 1e-6f);
    ExpectLightColour(*light, 0.1f, 0.2f, 0.3f);
    EXPECT_NEAR(light->m_Premultiplied.z, 0.18f, 1e-6f);
    func->Apply(0.75f, *light, slot);
    EXPECT_NEAR(light->m_Intensity, 0.2f, 1e-6f);
    // The sine needs no slot.
    func->ApplyWithoutState(0.0f, *light);
    // Phase 0 gives the midpoint, (0.2 + 0.6) / 2 = 0.4.
    EXPECT_NEAR(light->m_Intensity, 0.4f, 1e-6f);
}

// The flicker changes the intensity to a random value once the random wait
// since the last change has passed, and leaves the light as it is between.
TEST(FuncLight, IntensityFlickersWithTheSharedGeneratorAndItsSlot)
{
    CMwNodRef<CFuncLightIntensity> func = new CFuncLightIntensity;
    func->SetFctType(CFuncLight::EFctType_Flick);
    func->SetIntensity0(0.2f);
    func->SetIntensity1(1.0f);
    func->SetFlickerDuration(0.5f);
    CMwNodRef<GxLight> light = new GxLight;
    light->SetColor({1.0f, 1.0f, 1.0f}, 0.77f);

    // The shared generator and a local one get the same seed, so draw() replays each value the
    // function takes. Dividing by 32767 maps a draw into 0..1.
    GetMwRandom().Seed(1234);
    CMwRandom expected(1234);
    const auto draw = [&expected] { return static_cast<f32>(expected.Next()) / 32767.0f; };

    // Without a slot nothing changes and nothing is drawn.
    func->ApplyWithoutState(0.3f, *light);
    EXPECT_EQ(light->m_Intensity, 0.77f);

    // A slot holding another function's record gets a flicker state.
    FuncApplyState slot = std::make_unique<COtherLightRecord>();
    // A slot holding another class's record is replaced by a flicker state.
    func->Apply(0.1f, *light, slot);
    auto* state = dynamic_cast<CFuncLightIntensityState*>(slot.get());
    ASSERT_NE(state, nullptr);
    // Each change draws the wait first, scaled by FlickerDuration 0.5, then a blend d. The
    // intensity becomes Intensity0 + d·(Intensity1 − Intensity0).
    f32 wait = draw() * 0.5f;
    f32 d = draw();
    EXPECT_NEAR(light->m_Intensity, (1.0f - d) * 0.2f + d * 1.0f, 1e-6f);
    EXPECT_EQ(state->m_LastPhase, 0.1f);
    EXPECT_NEAR(state->m_Wait, wait, 1e-7f);
    // The half-wait and +0.01 steps below must fall on the right sides of the wait.
    ASSERT_GT(wait, 0.02f) << "the seed gives a wait the steps below fit in";

    // Within the wait: the light is left as it is, nothing drawn.
    light->SetColor(light->m_Color, 0.05f);
    func->Apply(0.1f + wait * 0.5f, *light, slot);
    EXPECT_EQ(light->m_Intensity, 0.05f);
    EXPECT_EQ(slot.get(), state) << "the same record is kept";

    // Past the wait: a new value and a new wait.
    const f32 next = 0.1f + wait + 0.01f;
    func->Apply(next, *light, slot);
    wait = draw() * 0.5f;
    d = draw();
    EXPECT_NEAR(light->m_Intensity, (1.0f - d) * 0.2f + d * 1.0f, 1e-6f);
    EXPECT_EQ(state->m_LastPhase, next);
    EXPECT_NEAR(state->m_Wait, wait, 1e-7f);
    // After exactly two draws the shared generator must be level with the replay, so the next
    // values match.
    EXPECT_EQ(GetMwRandom().Next(), expected.Next()) << "two draws a change";

    // A phase that wrapped: elapsed counts from the last change round the end.
    state->m_LastPhase = 0.95f;
    state->m_Wait = 0.08f;
    light->SetColor(light->m_Color, 0.05f);
    // Elapsed time counts round the end of the phase: 0.02 + 1 − 0.95 = 0.07 is under the 0.08
    // wait, so nothing changes. At 0.04 it reaches 0.09 and the light changes.
    func->Apply(0.02f, *light, slot); // 0.07 since the change
    EXPECT_EQ(light->m_Intensity, 0.05f);
    func->Apply(0.04f, *light, slot); // 0.09
    EXPECT_NE(light->m_Intensity, 0.05f);
}

TEST(FuncLight, TheFunctionEngineMakesTheLightFunctions)
{
    CFuncEngine engine;
    for (u32 id : {CFuncLightColor::ClassId, CFuncLightIntensity::ClassId, CFuncColor::ClassId})
    {
        // The engine makes each concrete class by its id, and the made node reports that id.
        CMwNodRef<CMwNod> made(engine.CreateNodByClassId(id, nullptr, nullptr));
        ASSERT_TRUE(made) << std::hex << id;
        EXPECT_EQ(made->GetClassId(), id);
    }
    // The CFuncLight base itself cannot be made and gives a null node.
    EXPECT_FALSE(CMwNodRef<CMwNod>(engine.CreateNodByClassId(CFuncLight::ClassId, nullptr, nullptr)));
}

TEST(FuncLight, IntensityChunksReadTheOlderForm)
{
    CMwNodRef<CFuncLightIntensity> func = new CFuncLightIntensity;
    // The older intensity body holds just two reals, Intensity0 and Intensity1. FlickerDuration is
    // not in it and reads 0.02 afterwards.
    CMemoryArchive old(SLightChunkBytes().Real(0.3f).Real(0.9f).m_Bytes);
    EXPECT_EQ(func->ArchiveChunk(old.Get(), CFuncLightIntensity::ChunkOld), 0u);
    EXPECT_EQ(old.Stream().GetRemaining(), 0u);
    EXPECT_EQ(func->GetIntensity0(), 0.3f);
    EXPECT_EQ(func->GetIntensity1(), 0.9f);
    EXPECT_EQ(func->GetFlickerDuration(), 0.02f);
}

// Every light function and CFuncColor through a file, binary and text.
TEST(FuncLight, RoundTrips)
{
    // Each node is saved in binary, then in text. The bytes are also written as a fuzz seed, then
    // loaded, and the class is checked before the cast.
    CFuncRoundTrip files;
    for (bool text : {false, true})
    {
        CMwNodRef<CFuncLightColor> colour = new CFuncLightColor;
        colour->SetFctType(CFuncLight::EFctType_Flick);
        colour->SetFlickPeriod(0.25f);
        colour->SetFlickCount(3);
        colour->SetColor0(0.1f, 0.2f, 0.3f, 0.4f);
        colour->SetColor1(0.5f, 0.6f, 0.7f, 0.8f);
        const std::vector<u8> colourBytes = files.Save(colour.Get(), text);
        WriteFuzzSeed(text ? "func_light_color_text" : "func_light_color_binary", colourBytes);
        CMwNodRef<CMwNod> loaded = files.Load(colourBytes);
        ASSERT_TRUE(loaded && loaded->IsKindOf(CFuncLightColor::ClassId));
        auto& colour2 = static_cast<CFuncLightColor&>(*loaded);
        EXPECT_EQ(colour2.GetFctType(), 1u);
        EXPECT_EQ(colour2.GetFlickPeriod(), 0.25f);
        EXPECT_EQ(colour2.GetFlickCount(), 3u);
        // Each colour is four floats, compared as 16 bytes.
        EXPECT_EQ(0, std::memcmp(colour2.GetColor0(), colour->GetColor0(), 16));
        EXPECT_EQ(0, std::memcmp(colour2.GetColor1(), colour->GetColor1(), 16));

        CMwNodRef<CFuncLightIntensity> intensity = new CFuncLightIntensity;
        intensity->SetIntensity0(0.25f);
        intensity->SetIntensity1(0.75f);
        intensity->SetFlickerDuration(0.125f);
        const std::vector<u8> intensityBytes = files.Save(intensity.Get(), text);
        WriteFuzzSeed(text ? "func_light_intensity_text" : "func_light_intensity_binary", intensityBytes);
        CMwNodRef<CMwNod> loaded2 = files.Load(intensityBytes);
        ASSERT_TRUE(loaded2 && loaded2->IsKindOf(CFuncLightIntensity::ClassId));
        auto& intensity2 = static_cast<CFuncLightIntensity&>(*loaded2);
        EXPECT_EQ(intensity2.GetIntensity0(), 0.25f);
        EXPECT_EQ(intensity2.GetIntensity1(), 0.75f);
        EXPECT_EQ(intensity2.GetFlickerDuration(), 0.125f);

        CMwNodRef<CFuncColor> mix = new CFuncColor;
        mix->SetColor0(0.0f, 0.2f, 0.4f, 0.5f);
        mix->SetColor1(1.0f, 0.6f, 0.0f, 0.9f);
        mix->SetBlend(0.25f);
        const std::vector<u8> mixBytes = files.Save(mix.Get(), text);
        WriteFuzzSeed(text ? "func_color_text" : "func_color_binary", mixBytes);
        CMwNodRef<CMwNod> loaded3 = files.Load(mixBytes);
        ASSERT_TRUE(loaded3 && loaded3->IsKindOf(CFuncColor::ClassId));
        auto& mix2 = static_cast<CFuncColor&>(*loaded3);
        EXPECT_EQ(mix2.GetBlend(), 0.25f);
        // OutColor is not compared with stored bytes but with the source's mix, so it must be
        // computed again after the load.
        EXPECT_EQ(0, std::memcmp(mix2.GetOutColor(), mix->GetOutColor(), 16)) << "mixed again after reading";
    }
}

TEST(FuncColor, BlendIsClampedAndTheMixFollowsEveryChange)
{
    CMwNodRef<CFuncColor> func = new CFuncColor;
    // The default mix is black with alpha 1.
    EXPECT_EQ(func->GetOutColor()[0], 0.0f);
    EXPECT_EQ(func->GetOutColor()[3], 1.0f);
    const f32 rgb0[3] = {0.2f, 0.4f, 0.6f};
    const f32 rgb1[3] = {1.0f, 0.0f, 0.5f};
    ASSERT_EQ(SetLightMember(*func, CFuncColor::MemberColor0, rgb0), u32(MwParam_Ok));
    ASSERT_EQ(SetLightMember(*func, CFuncColor::MemberColor1, rgb1), u32(MwParam_Ok));
    // Setting either colour by reflection mixes again at once.
    EXPECT_EQ(func->GetOutColor()[1], 0.4f) << "Blend 0 gives Color0";

    const struct
    {
        f32 m_Set;
        f32 m_Stored;
    } blends[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
    for (const auto& b : blends)
    {
        ASSERT_EQ(SetLightMember(*func, CFuncColor::MemberBlend, &b.m_Set), u32(MwParam_Ok));
        EXPECT_EQ(func->GetBlend(), b.m_Stored) << b.m_Set;
        for (u32 i = 0; i < 3; ++i)
            EXPECT_NEAR(func->GetOutColor()[i], rgb0[i] * (1.0f - b.m_Stored) + rgb1[i] * b.m_Stored, 1e-6f);
        EXPECT_EQ(func->GetOutColor()[3], 1.0f) << "alpha from Color0";
    }

    // Blend 1: OutColor is Color1 with Color0's alpha; one component of a
    // colour set alone mixes again.
    func->SetColor0(0.2f, 0.4f, 0.6f, 0.3f);
    const f32 blue = 0.25f;
    // Color1 is now (1, 0, 0.25) and blend is 1, so the mix is (1, 0, 0.25) with Color0's alpha
    // 0.3.
    ASSERT_EQ(SetLightMember(*func, CFuncColor::MemberColor1, &blue, 2), u32(MwParam_Ok));
    EXPECT_EQ(func->GetOutColor()[0], 1.0f);
    EXPECT_EQ(func->GetOutColor()[2], 0.25f);
    EXPECT_EQ(func->GetOutColor()[3], 0.3f);

    // OutColor cannot be set.
    EXPECT_NE(SetLightMember(*func, CFuncColor::MemberOutColor, rgb0), u32(MwParam_Ok));
    EXPECT_EQ(func->GetOutColor()[0], 1.0f);
}
