// Draws per second through the OpenGL device: batches of small textured
// triangles with a texture and a blend state changed between draws, beside
// a baseline drawing the same geometry with plain OpenGL calls in the same
// run (ratio_to_plain: the layer's seconds per draw over the baseline's).
// Needs a display: run by hand under xvfb-run with the bench preset.
#include "SameRunRatio.h"

#include "platform/render/GlBaseline.h"
#include "platform/render/RenderStartup.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace
{
// Draws per timed iteration, the same for the plain and layer benchmarks.
constexpr uint32_t Batch = 256;
// The back buffer is Size by Size pixels, and the triangle side is Size / 8, which is 8 pixels.
constexpr uint32_t Size = 64;
// Written by BM_PlainGlDraws and read by BM_LayerDraws; it stays 0.0 if the plain benchmark skips.
double s_PlainSecondsPerDraw = 0.0;

// Passed with sizeof(SQuadVertex) as the stride, so the field order and sizes decide how each
// vertex is read.
struct SQuadVertex
{
    float m_X, m_Y, m_Z, m_Rhw;
    uint32_t m_Diffuse;
    float m_U0, m_V0, m_U1, m_V1;
};

struct SLayer
{
    CRenderRef<CRecordingSystem> m_System;
    CRenderRef<CRenderDevice> m_Device;
    CRenderRef<CRenderTexture> m_Textures[2];
};

SLayer* Layer()
{
    // Built on the first call and kept for the process; a failed system creation returns null
    // without caching, so a later call tries again.
    static SLayer* s_Layer = nullptr;
    if (s_Layer != nullptr)
        return s_Layer;
    // Receives the failure reason from RenderCreateGlSystem, which this function does not report.
    std::string why;
    CRenderRef<CRecordingSystem> system = RenderCreateGlSystem(why);
    if (!system)
        return nullptr;
    SRenderPresentParameters params{};
    params.m_BackBufferWidth = Size;
    params.m_BackBufferHeight = Size;
    params.m_BackBufferFormat = RenderFormat_A8R8G8B8;
    params.m_BackBufferCount = 1;
    params.m_SwapEffect = RenderSwap_Discard;
    params.m_Windowed = 1;
    params.m_PresentationInterval = RenderPresentInterval_Immediate;
    // Cached even if CreateDevice then fails, so callers must check m_Device as BM_LayerDraws
    // does.
    s_Layer = new SLayer;
    s_Layer->m_System = system;
    system->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_SoftwareVertexProcessing, params,
                         s_Layer->m_Device);
    // One solid fill per texture, so alternating the textures between draws changes the bound
    // texture on every draw.
    const uint32_t colors[2] = {0xFFFF0000u, 0xFF00FF00u};
    // Stops at once when no device was created, leaving both texture refs empty.
    for (int i = 0; i < 2 && s_Layer->m_Device; ++i)
    {
        s_Layer->m_Device->CreateTexture(4, 4, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Managed,
                                         s_Layer->m_Textures[i]);
        SRenderLockedRect locked{};
        // A failed lock leaves that texture unfilled, and the benchmark still binds it.
        if (s_Layer->m_Textures[i] && s_Layer->m_Textures[i]->LockRect(0, locked, nullptr, 0) == RenderOk)
        {
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                    std::memcpy(static_cast<uint8_t*>(locked.m_Bits) + y * locked.m_Pitch + x * 4, &colors[i],
                                4);
            s_Layer->m_Textures[i]->UnlockRect(0);
        }
    }
    return s_Layer;
}

void BM_PlainGlDraws(benchmark::State& state)
{
    // A single-draw probe before timing; if it fails, the benchmark is skipped and the ratio's
    // baseline stays 0.0.
    if (Layer() == nullptr || !GlBaselineDraw(1, Size))
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        GlBaselineDraw(Batch, Size);
        // Both benchmarks call this after every batch, so each is timed to the same point.
        GlBaselineFinish();
    }
    // Seconds per draw: the total time divided by iterations times Batch.
    s_PlainSecondsPerDraw = clock.SecondsPer(static_cast<double>(state.iterations()) * Batch);
    state.SetItemsProcessed(state.iterations() * Batch);
}
BENCHMARK(BM_PlainGlDraws);

void BM_LayerDraws(benchmark::State& state)
{
    SLayer* layer = Layer();
    if (layer == nullptr || !layer->m_Device)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    CRenderDevice& device = *layer->m_Device;
    const float s = static_cast<float>(Size) / 8;
    const SQuadVertex triangle[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                                     {s, 0, 0, 1, 0xFFFFFFFF, 1, 0, 1, 0},
                                     {0, s, 0, 1, 0xFFFFFFFF, 0, 1, 0, 1}};
    device.SetVertexShader(RenderFvf_ScreenQuad);
    device.SetRenderState(RenderState_SrcBlend, RenderBlend_SrcAlpha);
    device.SetRenderState(RenderState_DestBlend, RenderBlend_InvSrcAlpha);
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        device.BeginScene();
        for (uint32_t i = 0; i < Batch; ++i)
        {
            // Bit 0 of i alternates the texture on every draw.
            device.SetTexture(0, layer->m_Textures[i & 1].Get());
            // Bit 1 of i switches blending off for draws 0 and 1, on for 2 and 3, and so on, so
            // the blend state changes every second draw.
            device.SetRenderState(RenderState_AlphaBlendEnable, (i & 2) ? 1 : 0);
            device.DrawPrimitiveUP(RenderPrim_TriangleList, 1, triangle, sizeof(SQuadVertex));
        }
        device.EndScene();
        GlBaselineFinish();
    }
    const double perDraw = clock.SecondsPer(static_cast<double>(state.iterations()) * Batch);
    state.SetItemsProcessed(state.iterations() * Batch);
    // Both sides are seconds per draw, so 1.5 means the layer costs half again as much as the
    // plain calls.
    state.counters["ratio_to_plain"] = RatioCounter(perDraw, s_PlainSecondsPerDraw);
}
BENCHMARK(BM_LayerDraws);
} // namespace
