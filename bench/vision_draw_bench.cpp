// Drawing visuals with a shader record on the recording backend (its log
// off): 1,000 static indexed visuals a frame, each placed on its own and
// drawn with one lit two-stage record (Modulate, then Add) among three
// point lights, beside a loop that only issues the device's
// DrawIndexedPrimitive for the same visuals. The record's time per draw is
// reported as a ratio to that baseline, measured first in the same run: the
// drawing code's overhead. The device counts the draws of both loops without
// keeping a copy of its state with each (that copy would cost more than
// anything timed here).
#include "SameRunRatio.h"
#include "VisionBenchViewport.h"

#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "vision/Dx8DrawContext.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionViewportDx8.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr u32 VisualCount = 1000;
constexpr u32 VertexCount = 24;
constexpr u32 IndexCount = 36;

double s_DrawCallSecondsPerVisual = 0.0;

struct SBench : SVisionBenchViewport
{
    CMwNodRef<CPlugShaderApply> m_Shader;
    std::vector<CMwNodRef<CPlugBitmap>> m_Bitmaps;
    std::vector<CMwNodRef<CPlugVisualIndexedTriangles>> m_Visuals;
    std::vector<CHmsModelState> m_Models;
    std::vector<Dx8DrawContext> m_Contexts;
    CDx8ShaderRecord* m_Record = nullptr;
};

SRenderLight PointLight(f32 x, f32 z)
{
    SRenderLight light{};
    light.m_Type = RenderLight_Point;
    light.m_Diffuse = {1.f, 1.f, 1.f, 1.f};
    light.m_Position = {x, 2.f, z};
    light.m_Range = 10.f;
    return light;
}

SBench& Bench()
{
    static SBench* s_Bench = nullptr;
    if (s_Bench != nullptr)
        return *s_Bench;
    s_Bench = new SBench;
    SBench& b = *s_Bench;
    CVisionViewportDx8& viewport = *b.m_Viewport.Get();
    viewport.m_IsSkinningDoneByKernova = 0;
    viewport.PushView(CHmsView{});
    viewport.PushProjection(CHmsProjectionMatrix{});
    viewport.PushViewRect(CHmsViewRect{});
    for (const SRenderLight& light : {PointLight(0.f, 0.f), PointLight(20.f, 5.f), PointLight(-20.f, 40.f)})
        viewport.m_BallLights.push_back({nullptr, light});

    // Lit, Modulate then Add.
    b.m_Shader = new CPlugShaderApply;
    for (u32 op : {u32{1}, u32{3}})
    {
        constexpr f32 grey[4] = {0.5f, 0.5f, 0.5f, 1.f};
        auto* bitmap = new CPlugBitmap;
        bitmap->InitPlainImage(grey, 8, 8, 4, CPlugBitmap::Color);
        b.m_Bitmaps.emplace_back(bitmap);
        b.m_Shader->AddBitmapApply(bitmap, op, 0);
    }
    b.m_Record = static_cast<CDx8ShaderRecord*>(viewport.GetShaderRecord(b.m_Shader.Get(), nullptr));

    b.m_Models.resize(VisualCount);
    b.m_Contexts.resize(VisualCount);
    for (u32 v = 0; v < VisualCount; ++v)
    {
        auto* visual = new CPlugVisualIndexedTriangles;
        visual->SetVertexCount(VertexCount);
        visual->AddFlags(CPlugVisual::Flag_UseNormal);
        for (u32 i = 0; i < VertexCount; ++i)
            visual->GetVertices()[i] = {
                {f32(i % 2), f32(i / 2 % 2), f32(i / 4)}, {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
        for (u32 i = 0; i < IndexCount; ++i)
            visual->GetIndices().Add(static_cast<u16>((i * 7) % VertexCount));
        visual->SetBBox({{0.5f, 0.5f, 3.f}, {0.5f, 0.5f, 3.f}});
        b.m_Visuals.emplace_back(visual);
        viewport.VisualAdd(visual, 0, 0);
        b.m_Models[v].m_WorldLocation.SetTranslation(f32(v % 40), 0.f, f32(v / 40));
        Dx8DrawContext& context = b.m_Contexts[v];
        context.m_VisualRecord = viewport.FindVisualRecord(visual);
        context.m_Model = &b.m_Models[v];
        context.m_Shader = b.m_Shader.Get();
    }
    // The baseline draws with the first visual's stream and indices bound.
    viewport.PrepareVisual(b.m_Contexts[0].m_VisualRecord, nullptr, 0, nullptr, 0);
    b.Recording().SetKeepsDraws(false);
    b.Recording().ClearRecords();
    return b;
}

void BM_DrawIndexedPrimitiveOnly(benchmark::State& state)
{
    SBench& b = Bench();
    CRecordingDevice* device = &b.Recording();
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        for (u32 v = 0; v < VisualCount; ++v)
            device->DrawIndexedPrimitive(RenderPrim_TriangleList, 0, VertexCount, 0, IndexCount / 3);
    }
    s_DrawCallSecondsPerVisual = clock.SecondsPer(static_cast<double>(state.iterations()) * VisualCount);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * VisualCount);
}
BENCHMARK(BM_DrawIndexedPrimitiveOnly);

void BM_ShaderRecordDraw(benchmark::State& state)
{
    SBench& b = Bench();
    CVisionViewportDx8& viewport = *b.m_Viewport.Get();
    // One untimed frame: every visual must reach the device once.
    const uint64_t before = b.Recording().GetDrawCount();
    for (Dx8DrawContext& context : b.m_Contexts)
    {
        b.m_Record->ApplyFirstPass();
        b.m_Record->Draw(context);
    }
    if (b.Recording().GetDrawCount() - before != VisualCount)
    {
        state.SkipWithError("the record's draws do not reach the device");
        return;
    }
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        ++viewport.m_FrameCount;
        for (Dx8DrawContext& context : b.m_Contexts)
        {
            context.m_IsModelMatrixChanged = true;
            b.m_Record->ApplyFirstPass();
            b.m_Record->Draw(context);
        }
    }
    const double perDraw = clock.SecondsPer(static_cast<double>(state.iterations()) * VisualCount);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * VisualCount);
    state.counters["ratio_to_draw_call"] = RatioCounter(perDraw, s_DrawCallSecondsPerVisual);
}
BENCHMARK(BM_ShaderRecordDraw);
} // namespace
