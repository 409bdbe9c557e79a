// The plug function base (period, phase, their chunks), the shader function's
// run from the game time, the effect factors and the shader function lists.
#include "FuncShaderTestUtil.h"
#include "anim/FuncEngine.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "plug/func/FuncShaderFxFactor.h"
#include "plug/func/FuncShaderLayerUV.h"
#include "plug/func/FuncShaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using Fx = CFuncShaderFxFactor;
// Map slots used both to build test materials with MaterialWithMaps and to read back the fx values
// stored under each slot.
constexpr u32 SelfIllum = CPlugShaderMaterial::Map_SelfIllum;
constexpr u32 LightMap = CPlugShaderMaterial::Map_LightMap;

// A linear factor on the self-illumination map: its value is the phase.
CMwNodRef<Fx> LinearFactor(u32 mapFx = Fx::MapFx_SelfIllumLuminance, f32 period = 1.0f)
{
    CMwNodRef<Fx> fx = new Fx;
    fx->SetType(Fx::Type_Linear);
    fx->SetMapFx(mapFx);
    // Period is in seconds of game time while UpdateAtTime takes milliseconds: the expectations
    // below fit phase = fractional part of (time / 1000 / period), e.g. 5000 at period 2 gives
    // 2.5, so 0.5.
    fx->SetPeriod(period);
    return fx;
}

f32 ValueAt(const CPlugShaderMaterial& material, u32 slot, u32 key)
{
    const std::vector<f32> v = FxValueOf(material, slot, key);
    // -1 marks "no value", so a test can tell a missing fx value from a stored 0; otherwise only
    // the first of the four components is returned.
    return v.empty() ? -1.0f : v[0];
}
} // namespace

TEST(FuncPlug, TheFunctionEngineMakesTheShaderFunctionsById)
{
    CFuncEngine engine;
    // Each id must give a node that reports that same id and derives from CFuncShader, so the
    // engine can make all three shader function classes.
    for (u32 id : {0x05014000u, 0x05015000u, 0x05016000u})
    {
        CMwNod* out = nullptr;
        CMwNodRef<CMwNod> made = engine.CreateNodByClassId(id, &out, nullptr);
        ASSERT_TRUE(made) << std::hex << id;
        EXPECT_EQ(made->GetClassId(), id);
        EXPECT_TRUE(made->IsKindOf(CFuncShader::ClassId));
    }
}

TEST(FuncPlug, PeriodAndPhaseSetRules)
{
    CMwNodRef<Fx> fx = new Fx;
    // Defaults before any set: period 1, phase 0.
    EXPECT_EQ(fx->GetPeriod(), 1.0f);
    EXPECT_EQ(fx->GetPhase(), 0.0f);
    struct SCase
    {
        f32 m_Set, m_Period, m_Phase;
    };
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    // Each case writes the same value to both members, then checks what the set rules kept: period
    // turns negatives and NaN into 0 but keeps values above 1 (1.7), while phase is also held to
    // at most 1 (1.7 gives 1.0).
    for (const SCase& c : {SCase{-2.0f, 0.0f, 0.0f}, SCase{0.0f, 0.0f, 0.0f}, SCase{0.5f, 0.5f, 0.5f},
                           SCase{-0.3f, 0.0f, 0.0f}, SCase{1.7f, 1.7f, 1.0f}, SCase{0.25f, 0.25f, 0.25f},
                           SCase{nan, 0.0f, 0.0f}})
    {
        CMwMemberPath path;
        PathTo(path, CFuncPlug::MemberPeriod);
        ASSERT_EQ(fx->ParamSet(&path, &c.m_Set), MwParam_Ok);
        PathTo(path, CFuncPlug::MemberPhase);
        ASSERT_EQ(fx->ParamSet(&path, &c.m_Set), MwParam_Ok);
        EXPECT_EQ(fx->GetPeriod(), c.m_Period) << c.m_Set;
        EXPECT_EQ(fx->GetPhase(), c.m_Phase) << c.m_Set;
    }
    CMwMemberPath path;
    CMwValueHolder out;
    PathTo(path, CFuncPlug::MemberPeriod);
    ASSERT_EQ(fx->ParamGet(&path, &out), MwParam_Ok);
    // The last case was NaN, so the period read back through ParamGet is the 0 the set rule
    // stored.
    EXPECT_EQ(*static_cast<const f32*>(out.m_Value), 0.0f);
}

TEST(FuncPlug, MemberAndChunkLists)
{
    CMwNodRef<Fx> fx = new Fx;
    const u32 members[] = {0x01001000, 0x0500B000, 0x0500B001, 0x05016000,
                           0x05016001, 0x05016002, 0x05016003, 0x05016004};
    // The expected member and chunk ids are listed in the order the class must report them; index
    // i maps to the i-th id.
    ASSERT_EQ(fx->GetMemberCount(), 8u);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(fx->GetMemberId(i), members[i]);
    const u32 chunks[] = {0x01001000, 0x0500B000, 0x0500B001, 0x0500B002, 0x05016000, 0x05016001};
    ASSERT_EQ(fx->GetChunkCount(), 6u);
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(fx->GetChunkId(i), chunks[i]);
    // Chunk flags split the listed ids into those only read and those both read and written; an id
    // outside the list reports MwChunk_End.
    for (u32 id : {0x0500B000u, 0x0500B001u, 0x05016000u})
        EXPECT_EQ(fx->GetChunkFlags(id), MwChunk_Read) << std::hex << id;
    for (u32 id : {0x0500B002u, 0x05016001u})
        EXPECT_EQ(fx->GetChunkFlags(id), MwChunk_ReadWrite) << std::hex << id;
    EXPECT_EQ(fx->GetChunkFlags(0x0500B003), MwChunk_End);

    CMwNodRef<CFuncShaders> list = new CFuncShaders;
    // The list class reports its own member and chunk as the last entries, after the ones it
    // inherits.
    EXPECT_EQ(list->GetMemberCount(), 4u);
    EXPECT_EQ(list->GetMemberId(3), 0x05014000u);
    EXPECT_EQ(list->GetChunkCount(), 5u);
    EXPECT_EQ(list->GetChunkId(4), 0x05014000u);
}

TEST(FuncPlug, ChunksKeepValuesAsReadAndTheOldNameIsDropped)
{
    CMwNodRef<Fx> fx = new Fx;
    // 0x0500B001: a period, then an identifier (version 2, a plain value).
    std::vector<u8> bytes;
    // -3 is chosen because the period set rule would turn it into 0, so reading it back as -3
    // shows the chunk read goes around that rule.
    f32 period = -3.0f;
    u32 word = 0;
    std::memcpy(&word, &period, 4);
    PutU32(bytes, word);
    PutU32(bytes, 2);
    PutU32(bytes, 5); // a number identifier
    CMemoryArchive in(bytes);
    ASSERT_EQ(fx->ArchiveChunk(in.Get(), CFuncPlug::ChunkPeriodName), 0u);
    // All 12 bytes (period, version word, identifier) must be consumed, or the next chunk in a
    // real archive would be read from the wrong place.
    EXPECT_EQ(in.Stream().GetRemaining(), 0u);
    EXPECT_EQ(fx->GetPeriod(), -3.0f) << "no set rule on reading";

    // The next save writes 0x0500B002 with the period and phase.
    CMemoryArchive out;
    ASSERT_EQ(fx->ArchiveChunk(out.Get(), CFuncPlug::ChunkPeriodPhase), 0u);
    const std::vector<u8> written = out.Bytes();
    // Exactly two floats, period then phase: the identifier read from the older chunk is not
    // written back.
    ASSERT_EQ(written.size(), 8u);
    f32 values[2];
    std::memcpy(values, written.data(), 8);
    EXPECT_EQ(values[0], -3.0f);
    EXPECT_EQ(values[1], 0.0f);

    // The old factor chunk carries the period after the five values.
    CMemoryArchive old(
        std::vector<u8>{1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0xC0});
    // The older factor chunk fills map fx, type, base, amplitude and period in one read; -2 again
    // keeps its sign, so no set rule runs here either.
    ASSERT_EQ(fx->ArchiveChunk(old.Get(), Fx::ChunkOld), 0u);
    EXPECT_EQ(fx->GetMapFx(), 1u);
    EXPECT_EQ(fx->GetType(), 2u);
    EXPECT_EQ(fx->GetBase(), 1.0f);
    EXPECT_EQ(fx->GetAmplitude(), 2.0f);
    EXPECT_EQ(fx->GetPeriod(), -2.0f);
}

TEST(FuncPlug, UpdateAtTimeAppliesThePhaseOfTheTime)
{
    CMwNodRef<CPlugShaderMaterial> material = MaterialWithMaps({SelfIllum});
    CMwNodRef<Fx> fx = LinearFactor(Fx::MapFx_SelfIllumLuminance, 2.0f);
    fx->SetPhase(0.75f); // plays no part
    // Phase comes from the time alone: 5000 ms at period 2 is 2.5 cycles, so 0.5, and the set
    // phase of 0.75 is ignored. The value is stored as three equal components and a trailing 0.
    fx->UpdateAtTime(5000, material.Get());
    EXPECT_EQ(FxValueOf(*material, SelfIllum, Fx::FxKeySelfIllum),
              (std::vector<f32>{0.5f, 0.5f, 0.5f, 0.0f}));
    // 4000 ms at period 2 is exactly two cycles, so the phase wraps to 0.
    fx->UpdateAtTime(4000, material.Get());
    EXPECT_EQ(ValueAt(*material, SelfIllum, Fx::FxKeySelfIllum), 0.0f);
    // Even the largest u32 time must give a phase in [0, 1), not 1, NaN or a negative.
    fx->UpdateAtTime(0xFFFFFFFFu, material.Get());
    const f32 phase = ValueAt(*material, SelfIllum, Fx::FxKeySelfIllum);
    EXPECT_TRUE(phase >= 0.0f && phase < 1.0f) << phase;

    // Period 0 (the set rule allows it): nothing is applied.
    CMwNodRef<CPlugShaderMaterial> untouched = MaterialWithMaps({SelfIllum});
    fx->SetPeriod(0.0f);
    fx->UpdateAtTime(5000, untouched.Get());
    EXPECT_TRUE(FxValueOf(*untouched, SelfIllum, Fx::FxKeySelfIllum).empty());
    f32 out = 7.0f;
    // For period 0 or NaN, PhaseAtTime returns false and leaves its output untouched (still 7), so
    // UpdateAtTime applies nothing.
    EXPECT_FALSE(CFuncShader::PhaseAtTime(5000, 0.0f, out));
    EXPECT_FALSE(CFuncShader::PhaseAtTime(5000, std::numeric_limits<f32>::quiet_NaN(), out));
    EXPECT_EQ(out, 7.0f);
}

TEST(FuncShaderFxFactor, ValuesByType)
{
    CMwNodRef<Fx> fx = new Fx;
    // A new factor defaults to the smooth type.
    EXPECT_EQ(fx->GetType(), u32{Fx::Type_Smooth});
    struct SCase
    {
        u32 m_Type;
        f32 m_Base, m_Amplitude, m_Offset, m_Phase, m_Value;
    };
    // Expected values show linear results staying between 0 and 1 (base 0, amplitude 2 at phase
    // 0.75 gives 1), while smooth can reach 1.5. Offset shifts the phase: linear with offset 0.5
    // at phase 0.75 gives 0.25. An unknown type (7) gives 0.
    for (const SCase& c :
         {SCase{Fx::Type_Linear, 0.0f, 2.0f, 0.0f, 0.25f, 0.5f},
          SCase{Fx::Type_Linear, 0.0f, 2.0f, 0.0f, 0.75f, 1.0f},
          SCase{Fx::Type_Linear, -1.0f, 1.0f, 0.0f, 0.5f, 0.0f},
          SCase{Fx::Type_Linear, 0.0f, 1.0f, 0.5f, 0.75f, 0.25f},
          SCase{Fx::Type_Smooth, 0.5f, 1.0f, 0.0f, 0.25f, 1.5f},
          SCase{Fx::Type_Smooth, 0.0f, 2.0f, 0.25f, 0.5f, 0.0f},
          SCase{Fx::Type_RefreshGlow, 1.0f, 4.0f, 0.0f, 0.5f, 1.0f},
          SCase{Fx::Type_RefreshGlow, 1.0f, 4.0f, 0.0f, 0.0f, 0.0f}, SCase{7, 1.0f, 4.0f, 0.0f, 0.5f, 0.0f}})
    {
        fx->SetType(c.m_Type);
        fx->SetBase(c.m_Base);
        fx->SetAmplitude(c.m_Amplitude);
        fx->SetOffset(c.m_Offset);
        EXPECT_NEAR(fx->ComputeValue(c.m_Phase), c.m_Value, 1e-5f) << c.m_Type << " at " << c.m_Phase;
    }
}

TEST(FuncShaderFxFactor, ChangesOnlyAMaterialWithTheMapAndUnapplyRemovesTheValue)
{
    CMwNodRef<CPlugShaderMaterial> material = MaterialWithMaps({SelfIllum, LightMap});
    CMwNodRef<Fx> light = LinearFactor(Fx::MapFx_LightMapIntensity);
    // A light map factor writes only under the light map key; the self-illumination map stays
    // empty even though the material has it.
    light->Apply(0.25f, material.Get());
    EXPECT_EQ(FxValueOf(*material, LightMap, Fx::FxKeyLightMap),
              (std::vector<f32>{0.25f, 0.25f, 0.25f, 0.0f}));
    EXPECT_TRUE(FxValueOf(*material, SelfIllum, Fx::FxKeySelfIllum).empty());
    light->Apply(0.5f, material.Get());
    // Applying again overwrites the existing entry instead of adding a second one.
    EXPECT_EQ(material->GetMap(LightMap)->GetFxValues().GetCount(), 1u) << "one value, updated";
    EXPECT_EQ(ValueAt(*material, LightMap, Fx::FxKeyLightMap), 0.5f);
    light->Unapply(material.Get());
    EXPECT_TRUE(FxValueOf(*material, LightMap, Fx::FxKeyLightMap).empty());

    // No map, another MapFx, another class of shader: nothing changes.
    CMwNodRef<CPlugShaderMaterial> bare = MaterialWithMaps({LightMap});
    // The material has no self-illumination map, so this apply must add nothing.
    LinearFactor(Fx::MapFx_SelfIllumLuminance)->Apply(0.5f, bare.Get());
    // Map fx 5 is not one the factor handles, so applying it leaves every map unchanged.
    CMwNodRef<Fx> odd = LinearFactor(5);
    odd->Apply(0.5f, material.Get());
    EXPECT_EQ(material->GetMap(SelfIllum)->GetFxValues().GetCount(), 0u);
    EXPECT_EQ(bare->GetMap(LightMap)->GetFxValues().GetCount(), 0u);
    CMwNodRef<CFuncShaders> notAShader = new CFuncShaders;
    // A node that is not a shader, and null, are ignored; these calls pass if they neither crash
    // nor change anything.
    light->Apply(0.5f, notAShader.Get());
    light->Apply(0.5f, nullptr);
    light->Unapply(nullptr);
}

TEST(FuncShaderFxFactor, RoundTripsInBothForms)
{
    CFuncRoundTrip roundTrip;
    for (bool text : {false, true})
    {
        CMwNodRef<Fx> fx = new Fx;
        fx->SetMapFx(Fx::MapFx_LightMapIntensity);
        fx->SetType(Fx::Type_RefreshGlow);
        fx->SetBase(0.5f);
        fx->SetAmplitude(3.0f);
        fx->SetOffset(0.25f);
        fx->SetPeriod(4.0f);
        fx->SetPhase(0.5f);
        // Each form writes to and reads from its own seed name; every field is compared
        // afterwards, including period and phase, which the set rules could otherwise change.
        CMwNodRef<Fx> copy = CopyWithFuncSeed(roundTrip, fx.Get(), text,
                                              text ? "shader_fx_factor_text" : "shader_fx_factor_binary");
        ASSERT_TRUE(copy);
        // Map fx and type come back as the raw numbers 1 and 2, the values these enum names hold.
        EXPECT_EQ(copy->GetMapFx(), 1u);
        EXPECT_EQ(copy->GetType(), 2u);
        EXPECT_EQ(copy->GetBase(), 0.5f);
        EXPECT_EQ(copy->GetAmplitude(), 3.0f);
        EXPECT_EQ(copy->GetOffset(), 0.25f);
        EXPECT_EQ(copy->GetPeriod(), 4.0f);
        EXPECT_EQ(copy->GetPhase(), 0.5f);
    }
}

TEST(FuncShaders, NoDuplicatesAndNoListAsAnElement)
{
    CMwNodRef<CFuncShaders> list = new CFuncShaders;
    CMwNodRef<Fx> a = LinearFactor();
    CMwNodRef<Fx> b = LinearFactor();
    // A second add of the same node, any list, and the list itself are refused and return false.
    EXPECT_TRUE(list->AddFuncShader(a.Get()));
    EXPECT_FALSE(list->AddFuncShader(a.Get()));
    CMwNodRef<CFuncShaders> inner = new CFuncShaders;
    EXPECT_FALSE(list->AddFuncShader(inner.Get()));
    EXPECT_FALSE(list->AddFuncShader(list.Get()));
    EXPECT_EQ(list->GetFuncShaderCount(), 1u);
    // Two references: the test's own and the one the list took on its single successful add.
    EXPECT_EQ(a->GetRefCount(), 2u);

    // Member add: a function, not a list; with an index it goes to the element.
    CMwMemberPath path;
    PathTo(path, CFuncShaders::MemberFuncShaders);
    // The member add path applies the same rule as AddFuncShader: a list is refused, a function is
    // appended.
    EXPECT_NE(list->ParamAdd(&path, inner.Get()), MwParam_Ok);
    PathTo(path, CFuncShaders::MemberFuncShaders);
    EXPECT_EQ(list->ParamAdd(&path, b.Get()), MwParam_Ok);
    EXPECT_EQ(list->GetFuncShaderCount(), 2u);

    // Set of element i: a list (even the list itself) or a listed function changes nothing.
    for (CMwNod* refused :
         {static_cast<CMwNod*>(inner.Get()), static_cast<CMwNod*>(list.Get()), static_cast<CMwNod*>(a.Get())})
    {
        // Index 1 selects element b. A list, the list itself and a (already at index 0) are each
        // refused, and b must stay in place after every attempt.
        PathTo(path, CFuncShaders::MemberFuncShaders, 1);
        EXPECT_NE(list->ParamSet(&path, refused), MwParam_Ok);
        EXPECT_EQ(list->GetFuncShader(1), b.Get());
    }
    // Set to none: the entry stays, empty, and every operation skips it.
    PathTo(path, CFuncShaders::MemberFuncShaders, 1);
    EXPECT_EQ(list->ParamSet(&path, nullptr), MwParam_Ok);
    // Setting an element to null releases b (back to the test's single reference) but keeps the
    // slot.
    EXPECT_EQ(b->GetRefCount(), 1u);
    EXPECT_EQ(list->GetFuncShader(1), nullptr);
    CMwNodRef<CPlugShaderMaterial> material = MaterialWithMaps({SelfIllum});
    list->Apply(0.5f, material.Get());
    list->UpdateAtTime(250, material.Get());
    // The null slot is skipped. a (period 1) at 250 ms gives 0.25, which replaces the 0.5 from
    // Apply.
    EXPECT_EQ(ValueAt(*material, SelfIllum, Fx::FxKeySelfIllum), 0.25f);
    // A null element does not block acceptance.
    EXPECT_EQ(list->AcceptsShader(material.Get()), 1u);
    list->Unapply(material.Get());

    // Remove of element i: released, the others keep their order.
    PathTo(path, CFuncShaders::MemberFuncShaders, 0);
    // Removing index 0 drops a and releases its reference. The null slot that was at index 1 moves
    // down to index 0.
    EXPECT_EQ(list->ParamSub(&path, nullptr), MwParam_Ok);
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(list->GetFuncShaderCount(), 1u);
    EXPECT_EQ(list->GetFuncShader(0), nullptr);
}

TEST(FuncShaders, EachFunctionAtItsOwnPeriod)
{
    CMwNodRef<CPlugShaderMaterial> material = MaterialWithMaps({SelfIllum, LightMap});
    CMwNodRef<CFuncShaders> list = new CFuncShaders;
    list->AddFuncShader(LinearFactor(Fx::MapFx_SelfIllumLuminance, 1.0f).Get());
    list->AddFuncShader(LinearFactor(Fx::MapFx_LightMapIntensity, 2.0f).Get());
    // Each element uses its own period at 1500 ms: 1.5 cycles gives 0.5 at period 1, and 0.75
    // cycles gives 0.75 at period 2.
    list->UpdateAtTime(1500, material.Get());
    EXPECT_EQ(ValueAt(*material, SelfIllum, Fx::FxKeySelfIllum), 0.5f);
    EXPECT_EQ(ValueAt(*material, LightMap, Fx::FxKeyLightMap), 0.75f);
    list->Unapply(material.Get());
    EXPECT_TRUE(FxValueOf(*material, SelfIllum, Fx::FxKeySelfIllum).empty());
    EXPECT_TRUE(FxValueOf(*material, LightMap, Fx::FxKeyLightMap).empty());

    // With element periods 1 and 2, the list takes 2.
    list->UpdatePeriodFromElements();
    EXPECT_EQ(list->GetPeriod(), 2.0f);
    list->RemoveFuncShader(1);
    list->RemoveFuncShader(0);
    // A remove on an already empty list must be harmless.
    list->RemoveFuncShader(0);
    list->UpdatePeriodFromElements();
    // With no elements, the list falls back to a period of 1.
    EXPECT_EQ(list->GetPeriod(), 1.0f);
}

TEST(FuncShaders, AcceptsAShaderOnlyWhenEveryFunctionDoes)
{
    CMwNodRef<CPlugShaderMaterial> material = MaterialWithMaps({});
    CMwNodRef<CFuncShaders> list = new CFuncShaders;
    // An empty list accepts any shader; a factor also accepts a material without its map, since
    // Apply simply does nothing there.
    EXPECT_EQ(list->AcceptsShader(material.Get()), 1u);
    list->AddFuncShader(LinearFactor().Get());
    EXPECT_EQ(list->AcceptsShader(material.Get()), 1u);
    // The shader asks the list before it takes it; a list takes the single
    // function the shader held before.
    CMwNodRef<Fx> single = LinearFactor();
    material->SetFuncShader(single.Get());
    CMwMemberPath path;
    PathTo(path, CPlugShader::Member_FuncShader);
    // Setting the list through the shader's member keeps the list as the shader's function and
    // appends the function the shader held before, so single ends up at index 1 after the existing
    // factor.
    ASSERT_EQ(material->ParamSet(&path, list.Get()), MwParam_Ok);
    EXPECT_EQ(material->GetFuncShader(), list.Get());
    EXPECT_EQ(list->GetFuncShaderCount(), 2u);
    EXPECT_EQ(list->GetFuncShader(1), single.Get());
}

TEST(FuncShaders, ChunkRefusesListsAndCountsBeyondTheBytes)
{
    CMwNodRef<CFuncShaders> list = new CFuncShaders;
    CMwNodRef<Fx> fx = LinearFactor();
    CMwNodRef<CFuncShaders> inner = new CFuncShaders;
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    const std::vector<u8> two = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Both refs are valid nodes, yet a list among them fails the whole read.
    EXPECT_TRUE(
        CListedRefsArchive(two, {fx.Get(), inner.Get()}).ReadFails(*list, CFuncShaders::ChunkFuncShaders));
    // The list itself and a bitmap (not a shader function) are refused as elements too.
    EXPECT_TRUE(CListedRefsArchive(two, {list.Get()}).ReadFails(*list, CFuncShaders::ChunkFuncShaders));
    EXPECT_TRUE(CListedRefsArchive(two, {bitmap.Get()}).ReadFails(*list, CFuncShaders::ChunkFuncShaders));
    // A count larger than the remaining bytes can hold fails the read.
    EXPECT_TRUE(CListedRefsArchive({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, {})
                    .ReadFails(*list, CFuncShaders::ChunkFuncShaders));
    // After every failed read the list is still empty and fx keeps only the test's reference, so
    // nothing from a refused read is kept, even the valid first entry.
    EXPECT_EQ(list->GetFuncShaderCount(), 0u);
    EXPECT_EQ(fx->GetRefCount(), 1u);
    // Null entries are read as such.
    EXPECT_FALSE(
        CListedRefsArchive(two, {fx.Get(), nullptr}).ReadFails(*list, CFuncShaders::ChunkFuncShaders));
    EXPECT_EQ(list->GetFuncShaderCount(), 2u);
    EXPECT_EQ(list->GetFuncShader(0), fx.Get());
    EXPECT_EQ(fx->GetRefCount(), 2u);
}

TEST(FuncShaders, RoundTripsInBothForms)
{
    CFuncRoundTrip roundTrip;
    for (bool text : {false, true})
    {
        CMwNodRef<CFuncShaders> list = new CFuncShaders;
        // Two element classes check that the list writes and rebuilds each element with its own
        // class and data.
        list->AddFuncShader(LinearFactor(Fx::MapFx_LightMapIntensity, 2.0f).Get());
        CMwNodRef<CFuncShaderLayerUV> uv = new CFuncShaderLayerUV;
        uv->SetSignalType(CFuncShaderLayerUV::Type_Rotate);
        list->AddFuncShader(uv.Get());
        CMwNodRef<CFuncShaders> copy =
            CopyWithFuncSeed(roundTrip, list.Get(), text, text ? "shader_list_text" : "shader_list_binary");
        ASSERT_TRUE(copy);
        ASSERT_EQ(copy->GetFuncShaderCount(), 2u);
        ASSERT_TRUE(copy->GetFuncShader(0)->IsKindOf(Fx::ClassId));
        EXPECT_EQ(copy->GetFuncShader(0)->GetPeriod(), 2.0f);
        // A single reference means only the copy's list holds the rebuilt element.
        EXPECT_EQ(copy->GetFuncShader(0)->GetRefCount(), 1u);
        ASSERT_TRUE(copy->GetFuncShader(1)->IsKindOf(CFuncShaderLayerUV::ClassId));
        // The rotate signal type must come back as 2.
        EXPECT_EQ(static_cast<CFuncShaderLayerUV*>(copy->GetFuncShader(1))->GetSignalType(), 2u);
    }
}
