// Setting a pass's twenty states: sent straight to the (recording) device,
// one by one through the state cache's setters, and as a closed state set
// applied when nothing differs and when one packed field (the source blend)
// differs at every apply. Each reports its time per pass as a ratio to the
// direct device calls measured first.
#include "SameRunRatio.h"

#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderStartup.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8StateSet.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// One entry of the pass: when m_Stage is true the entry goes to the texture-stage setter for stage
// m_StageNumber, otherwise to the render-state setter and m_StageNumber is left at 0 and unused.
struct SState
{
    bool m_Stage;
    u32 m_StageNumber;
    u32 m_Type;
    u32 m_Value;
};

// Packed and unpacked render and stage states, as a textured blended pass sets them.
const std::vector<SState> s_Pass = {
    {false, 0, RenderState_AlphaBlendEnable, 1},
    {false, 0, RenderState_SrcBlend, RenderBlend_SrcAlpha},
    {false, 0, RenderState_DestBlend, RenderBlend_InvSrcAlpha},
    {false, 0, RenderState_AlphaTestEnable, 1},
    {false, 0, RenderState_AlphaFunc, RenderCmp_Greater},
    {false, 0, RenderState_AlphaRef, 8},
    {false, 0, RenderState_CullMode, RenderCull_CW},
    {false, 0, RenderState_Lighting, 0},
    {false, 0, RenderState_ZWriteEnable, 0},
    {false, 0, RenderState_TextureFactor, 0x80FFFFFF},
    {true, 0, RenderStage_ColorOp, RenderTop_Modulate},
    {true, 0, RenderStage_ColorArg1, RenderTa_Texture},
    {true, 0, RenderStage_ColorArg2, RenderTa_Diffuse},
    {true, 0, RenderStage_AlphaOp, RenderTop_Modulate},
    {true, 0, RenderStage_MinFilter, RenderFilter_Linear},
    {true, 0, RenderStage_MagFilter, RenderFilter_Linear},
    {true, 0, RenderStage_MipFilter, RenderFilter_Linear},
    {true, 0, RenderStage_AddressU, RenderAddress_Clamp},
    {true, 1, RenderStage_ColorOp, RenderTop_Disable},
    {true, 1, RenderStage_MaxAnisotropy, 2},
};

// Written only by BM_DirectDeviceCalls and read as the ratio denominator by the three later
// benchmarks, so it must run first; registration order puts it first, and if it is filtered out
// the value stays 0.0.
double s_DirectSecondsPerPass = 0.0;

// Keeps the recording system and its device alive for the whole process; it is allocated once and
// never deleted.
struct SBench
{
    CRenderRef<CRecordingSystem> m_System;
    CRenderRef<CRenderDevice> m_Device;
};

// Builds the device on the first call only, but every call rebinds and resets the state cache, so
// each benchmark starts from the same cache state rather than from whatever the previous one left
// behind.
CRenderDevice* Device()
{
    static SBench* s_Bench = nullptr;
    if (!s_Bench)
    {
        s_Bench = new SBench;
        s_Bench->m_System = RenderCreateRecordingSystem(RenderProfilePc2());
        SRenderPresentParameters params{};
        params.m_BackBufferFormat = RenderFormat_X8R8G8B8;
        params.m_Windowed = 1;
        s_Bench->m_System->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing,
                                        params, s_Bench->m_Device);
        // Turns off the recording log before any timed call, so the millions of state calls are
        // measured without log writes.
        static_cast<CRecordingDevice*>(s_Bench->m_Device.Get())->GetLog().m_Enabled = false;
    }
    Dx8StateCache::SetDevice(s_Bench->m_Device.Get());
    Dx8StateCache::Reset(false, 64.f, 8);
    return s_Bench->m_Device.Get();
}

// Fills the set between Begin and End with the twenty pass states, replacing only the SrcBlend
// value with srcBlend; with RenderBlend_SrcAlpha the set matches s_Pass exactly.
void Record(CDx8StateSet& set, u32 srcBlend)
{
    set.Begin();
    for (const SState& s : s_Pass)
    {
        if (s.m_Stage)
            set.SetStageState(s.m_StageNumber, s.m_Type, s.m_Value);
        else
            set.SetRenderState(s.m_Type, s.m_Type == RenderState_SrcBlend ? srcBlend : s.m_Value);
    }
    set.End();
}

// Baseline: each iteration makes twenty device calls with no filtering, and one iteration counts
// as one pass.
void BM_DirectDeviceCalls(benchmark::State& state)
{
    CRenderDevice* device = Device();
    const CBenchLoopClock clock;
    for (auto _ : state)
        for (const SState& s : s_Pass)
        {
            if (s.m_Stage)
                device->SetTextureStageState(s.m_StageNumber, s.m_Type, s.m_Value);
            else
                device->SetRenderState(s.m_Type, s.m_Value);
        }
    s_DirectSecondsPerPass = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectDeviceCalls);

// The same twenty values repeat every iteration, so from the second pass on no value differs from
// the previous pass.
void BM_CachedSetters(benchmark::State& state)
{
    // Called only for its side effect of binding and resetting the cache; the device pointer it
    // returns is not needed here.
    Device();
    const CBenchLoopClock clock;
    for (auto _ : state)
        for (const SState& s : s_Pass)
        {
            if (s.m_Stage)
                Dx8StateCache::SetStageState(s.m_StageNumber, s.m_Type, s.m_Value);
            else
                Dx8StateCache::SetRenderState(s.m_Type, s.m_Value);
        }
    const double perPass = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
    // Time per pass over the direct time, as the header describes, so 50 ns against 100 ns direct
    // reports 0.5.
    state.counters["ratio_to_direct"] = RatioCounter(perPass, s_DirectSecondsPerPass);
}
BENCHMARK(BM_CachedSetters);

void BM_StateSetNothingDiffers(benchmark::State& state)
{
    Device();
    CDx8StateSet set;
    Record(set, RenderBlend_SrcAlpha);
    // One untimed apply first, so every timed Apply finds the device already in the set's state.
    set.Apply();
    const CBenchLoopClock clock;
    for (auto _ : state)
        set.Apply();
    const double perPass = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
    state.counters["ratio_to_direct"] = RatioCounter(perPass, s_DirectSecondsPerPass);
}
BENCHMARK(BM_StateSetNothingDiffers);

void BM_StateSetOnePackedFieldDiffers(benchmark::State& state)
{
    Device();
    // Two sets that differ only in the source blend.
    CDx8StateSet sets[2];
    Record(sets[0], RenderBlend_SrcAlpha);
    Record(sets[1], RenderBlend_One);
    u32 next = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        sets[next].Apply();
        // Alternates 0, 1, 0, 1, so each Apply follows the other set and the source blend differs
        // every time.
        next ^= 1;
    }
    const double perPass = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
    state.counters["ratio_to_direct"] = RatioCounter(perPass, s_DirectSecondsPerPass);
}
BENCHMARK(BM_StateSetOnePackedFieldDiffers);
} // namespace
