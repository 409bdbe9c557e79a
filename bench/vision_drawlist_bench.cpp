// Queuing 20,000 trees in a zone's draw lists and flushing the lists on the
// recording backend, beside a baseline that only sorts the same keys (by
// their low 15 bits, with the radix sorter the lists use). The ratio tells
// what the queuing (shader choice, records, keys) and the flushes (record
// lookups, pass runs) add to the sort itself.
#include "SameRunRatio.h"
#include "VisionBenchViewport.h"

#include "foundation/base/RadixSorter.h"
#include "platform/render/RenderProfile.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionShaderRecord.h"
#include "vision/VisionViewportDx8.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr u32 TreeCount = 20000;
constexpr u32 ShaderCount = 12;
constexpr u32 VisualCount = 16;

double s_SortSecondsPerZone = 0.0;

// The benchmark viewport with 20,000 trees:
// opaque shaders of one to three passes, translucent and custom ones, at
// depths spread over the frustum.
struct SScene
{
    SVisionBenchViewport m_Bench;
    std::vector<CMwNodRef<CPlugShaderApply>> m_Shaders;
    std::vector<CMwNodRef<CPlugVisualQuads2D>> m_Visuals;
    std::vector<CMwNodRef<CPlugTree>> m_Trees;

    SScene()
    {
        CVisionViewportDx8* viewport = m_Bench.m_Viewport.Get();
        GmFrustum frustum{};
        frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 1000.f);
        viewport->PushFrustum(frustum);
        viewport->PushView(CHmsView{});

        for (u32 i = 0; i < ShaderCount; ++i)
        {
            auto* shader = new CPlugShaderApply;
            m_Shaders.emplace_back(shader);
            const f32 rgba[4] = {f32(i) / ShaderCount, 0.5f, 0.25f, 1.f};
            shader->SetColors(rgba, true, true);
            if (i % 4 == 1)
                shader->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
            else if (i % 4 == 3)
                shader->SetSortParams(true, 0, i, false, false);
            viewport->GetShaderRecord(shader, nullptr)->SetPassCount(1 + i % 3);
        }
        for (u32 i = 0; i < VisualCount; ++i)
        {
            m_Visuals.emplace_back(new CPlugVisualQuads2D);
            m_Visuals.back()->SetQuadCount(1);
        }
        for (u32 i = 0; i < TreeCount; ++i)
        {
            auto* tree = new CPlugTree;
            m_Trees.emplace_back(tree);
            tree->SetVisual(m_Visuals[i % VisualCount].Get(), m_Shaders[(i * 7) % ShaderCount].Get(), false);
            tree->SetFlag(CPlugTree::Flag_IsVisible, true);
            tree->SetBBox({{0.f, 0.f, f32((i * 37) % 1200)}, {1.f, 1.f, 1.f}});
        }
    }
};

SScene& Scene()
{
    static SScene* s_Scene = new SScene;
    Dx8StateCache::SetDevice(s_Scene->m_Bench.m_Device.Get());
    return *s_Scene;
}

void QueueAll(CVisionViewportDx8& viewport, const std::vector<CMwNodRef<CPlugTree>>& trees)
{
    viewport.ClearDrawLists();
    viewport.m_DeferredMode = CVisionViewportDx8::Deferred_Queue;
    for (const CMwNodRef<CPlugTree>& tree : trees)
        viewport.RenderTree(tree.Get());
    viewport.m_DeferredMode = CVisionViewportDx8::Deferred_DrawNow;
}

void BM_SortKeysOnly(benchmark::State& state)
{
    SScene& scene = Scene();
    CVisionViewportDx8& viewport = *scene.m_Bench.m_Viewport.Get();
    QueueAll(viewport, scene.m_Trees);
    const std::vector<std::vector<u32>> lists = {viewport.m_CustomLists[0], viewport.m_OpaqueList,
                                                 viewport.m_TranslucentList};
    std::vector<u32> masked;
    CRadixSorter sorter;
    const CBenchLoopClock clock;
    for (auto _ : state)
        for (const std::vector<u32>& list : lists)
        {
            masked.resize(list.size());
            for (size_t i = 0; i < list.size(); ++i)
                masked[i] = list[i] & 0x7FFF;
            sorter.SortIntegers(masked.data(), static_cast<u32>(masked.size()), false);
            benchmark::DoNotOptimize(sorter.GetRanks());
        }
    s_SortSecondsPerZone = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * TreeCount);
}
BENCHMARK(BM_SortKeysOnly);

void BM_QueueAndFlush(benchmark::State& state)
{
    SScene& scene = Scene();
    CVisionViewportDx8& viewport = *scene.m_Bench.m_Viewport.Get();
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        QueueAll(viewport, scene.m_Trees);
        viewport.FlushCustomList(viewport.m_CustomLists[0]);
        viewport.FlushOpaqueList(viewport.m_OpaqueList);
        viewport.FlushTranslucentList(viewport.m_TranslucentList);
    }
    const double perZone = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * TreeCount);
    state.counters["ratio_to_sort"] = RatioCounter(perZone, s_SortSecondsPerZone);
}
BENCHMARK(BM_QueueAndFlush);
} // namespace
