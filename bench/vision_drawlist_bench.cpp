// Queuing 20,000 trees in a zone's draw lists and flushing the lists on the
// recording backend, beside a baseline that only sorts the same keys (by
// their low 15 bits, with the radix sorter the lists use). The ratio tells
// what the queuing (shader choice, records, keys) and the flushes (record
// lookups, pass runs) add to the sort itself.
// Also a frame preparation whose shadow pass draws four groups' textures,
// beside the same frame with the groups disabled.
#include "SameRunRatio.h"
#include "VisionBenchViewport.h"

#include "foundation/base/RadixSorter.h"
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "hms/HmsLight.h"
#include "hms/HmsZone.h"
#include "light/GxLightDirectional.h"
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderProfile.h"
#include "platform/render/RenderStartup.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "system/SystemWindow.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionShaderRecord.h"
#include "vision/VisionViewportDx8.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{
// TreeCount = 12 × 1666 + 8, so eight shaders are used by 1667 trees and four by 1666.
constexpr u32 TreeCount = 20000;
constexpr u32 ShaderCount = 12;
constexpr u32 VisualCount = 16;

// Time of one iteration, which sorts all three lists. That matches the unit of BM_QueueAndFlush,
// whose iteration queues and flushes them once.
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
        // Pushed once when the scene is built. It stays in place for every later queue and flush
        // on this viewport.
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
            // Shaders with i % 4 == 1 blend with source alpha, and those with i % 4 == 3 get sort
            // parameters. The rest (0, 2, 4, 6, 8, 10) keep neither. Their pass counts are 1, 3,
            // 2, 1, 3 and 2.
            if (i % 4 == 1)
                shader->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
            else if (i % 4 == 3)
                shader->SetSortParams(true, 0, i, false, false);
            // Creates each shader's record during set-up and fixes its pass count before any tree
            // is queued. Pass counts are 1 + i % 3: shader 8 gets 3, and shader 4 gets 2.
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
            // Tree i takes visual i % 16 and shader (i × 7) % 12. Because 7 and 12 share no
            // factor, every 12 consecutive trees use all 12 shaders. Tree 5, for example, takes
            // shader 11.
            tree->SetVisual(m_Visuals[i % VisualCount].Get(), m_Shaders[(i * 7) % ShaderCount].Get(), false);
            tree->SetFlag(CPlugTree::Flag_IsVisible, true);
            // Depths run 0 to 1199. Tree 40, for example, sits at 1480 % 1200 = 280.
            tree->SetBBox({{0.f, 0.f, f32((i * 37) % 1200)}, {1.f, 1.f, 1.f}});
        }
    }
};

SScene& Scene()
{
    // Built on first use and never deleted, so the trees persist across both benchmarks.
    static SScene* s_Scene = new SScene;
    // Reset on every call, because ShadowScene() points the same state cache at its own device.
    Dx8StateCache::SetDevice(s_Scene->m_Bench.m_Device.Get());
    return *s_Scene;
}

void QueueAll(CVisionViewportDx8& viewport, const std::vector<CMwNodRef<CPlugTree>>& trees)
{
    // Lists from an earlier call are cleared first, so each call queues exactly the 20,000 trees.
    viewport.ClearDrawLists();
    // In Queue mode RenderTree adds to the lists instead of drawing. The mode is set back to
    // DrawNow afterwards so later RenderTree calls draw at once.
    viewport.m_DeferredMode = CVisionViewportDx8::Deferred_Queue;
    for (const CMwNodRef<CPlugTree>& tree : trees)
        viewport.RenderTree(tree.Get());
    viewport.m_DeferredMode = CVisionViewportDx8::Deferred_DrawNow;
}

void BM_SortKeysOnly(benchmark::State& state)
{
    SScene& scene = Scene();
    CVisionViewportDx8& viewport = *scene.m_Bench.m_Viewport.Get();
    // Queued once, outside the timing. The three lists are then copied and kept fixed for every
    // iteration.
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
            // The ranks are the sort's output. Touching them keeps the sort from being optimised
            // away.
            benchmark::DoNotOptimize(sorter.GetRanks());
        }
    s_SortSecondsPerZone = clock.SecondsPer(static_cast<double>(state.iterations()));
    // Items are counted as TreeCount per iteration, the same count BM_QueueAndFlush reports.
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
        // Queuing is timed here, unlike in the baseline. The flushes then run custom, opaque,
        // translucent, the same list order the baseline sorts.
        QueueAll(viewport, scene.m_Trees);
        viewport.FlushCustomList(viewport.m_CustomLists[0]);
        viewport.FlushOpaqueList(viewport.m_OpaqueList);
        viewport.FlushTranslucentList(viewport.m_TranslucentList);
    }
    const double perZone = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * TreeCount);
    // Divides by the baseline's time per iteration. It is 0.0 if BM_SortKeysOnly did not run
    // before this.
    state.counters["ratio_to_sort"] = RatioCounter(perZone, s_SortSecondsPerZone);
}
BENCHMARK(BM_QueueAndFlush);
} // namespace

// ---- Shadow textures ----
// A frame preparation of a zone with 16 casters in 4 shadow groups and one
// shadow-casting directional light (the groups' textures drawn every frame),
// beside the same frame with the 4 groups disabled (the zone walk and the
// lights only). The ratio tells what drawing the 4 shadow textures adds.
namespace
{
constexpr u32 ShadowCasterCount = 16;
constexpr u32 ShadowGroupCount = 4;

double s_FrameWithoutShadowsSeconds = 0.0;

struct SShadowScene
{
    CMwNodRef<CSystemWindow> m_Window;
    CMwNodRef<CVisionViewportDx8> m_Viewport;
    CMwNodRef<CHmsZone> m_Zone;
    CMwNodRef<CPlugShaderApply> m_Shader;
    std::vector<CMwNodRef<CHmsItem>> m_Items;
    CMwNodRef<CHmsLight> m_Light;
    CHmsCamera m_Camera;

    SShadowScene()
    {
        // Set before class initialisation and before the window and viewport are created.
        setenv("SALVORIN_HEADLESS", "1", 1);
        CMwClassInfo::InitAll();
        SRenderProfile profile = RenderProfilePc2();
        profile.m_WindowWidth = 640;
        profile.m_WindowHeight = 480;
        // The profile's window size matches the window's 640 × 480 below.
        SetRenderStartupProfile(profile);
        m_Window = new CSystemWindow;
        m_Window->m_SizeX = 640;
        m_Window->m_SizeY = 480;
        m_Viewport = new CVisionViewportDx8;
        m_Viewport->Init(m_Window.Get());
        // The frame begin's whole-target rectangle, which the shadow pass's target push copies.
        CHmsViewRect whole;
        m_Viewport->RectToPixels(whole);
        m_Viewport->PushViewRect(whole);
        // Logging is switched off so that writing the log is not part of the timed frames.
        static_cast<CRecordingDevice*>(m_Viewport->GetDevice())->GetLog().m_Enabled = false;

        CExactArray<CHmsShadowGroup>& groups = m_Viewport->GetShadowGroups();
        // Copies of group 0 fill slots 1 to 4, so the array ends with five groups. Group 0 keeps
        // its own settings and is never switched by EnableGroups.
        const CHmsShadowGroup first = groups[0];
        groups.SetCount(ShadowGroupCount + 1);
        for (u32 i = 1; i <= ShadowGroupCount; ++i)
            groups[i] = first;

        m_Zone = new CHmsZone;
        m_Shader = new CPlugShaderApply;
        for (u32 i = 0; i < ShadowCasterCount; ++i)
        {
            CMwNodRef<CPlugVisualQuads2D> visual = new CPlugVisualQuads2D;
            visual->SetQuadCount(4);
            auto* tree = new CPlugTree;
            tree->SetVisual(visual.Get(), m_Shader.Get(), false);
            tree->SetFlag(CPlugTree::Flag_IsVisible, true);
            tree->SetFlag(CPlugTree::Flag_TestBBoxVisibility, false);
            CMwNodRef<CPlugSolid> solid = new CPlugSolid;
            solid->SetTree(tree);
            auto* item = new CHmsItem;
            m_Items.emplace_back(item);
            item->SetSolid(solid.Get());
            item->SetCountShadowTexCasted(1, true);
            // Casters cycle through groups 1 to 4. Caster 6, for example, goes to group 3, so each
            // group gets four casters.
            item->SetShadowCasterGroupId(1 + i % ShadowGroupCount);
            GmIso4 location = GmIso4Identity;
            // A 4 × 4 grid 3 apart. Caster 15, for example, sits at x = 9, z = 19.
            location.m_Trans = {f32(i % 4) * 3.f, 0.f, f32(i / 4) * 3.f + 10.f};
            m_Zone->AddItem(item, location);
            // Moves the corpus that AddItem left last on the item into the shadow-caster category.
            m_Zone->MoveCorpusToCategory(item->GetCorpus(item->GetCorpusCount() - 1),
                                         EHmsCorpusCategory_ShadowCaster);
        }
        auto* sun = new GxLightDirectional;
        // Without this flag on the light, the frame has no shadow-casting light.
        sun->m_Flags |= GxLight::Flag_IsShadowGen;
        m_Light = new CHmsLight;
        m_Light->SetGxLight(sun);
        GmIso4 down = GmIso4Identity;
        down.m_Rot.SetFromDir({0.2f, -1.f, 0.3f});
        m_Zone->AddLight(m_Light.Get(), down);

        m_Camera.SetZone(m_Zone.Get());
        m_Camera.SetViewport(m_Viewport.Get());
        // The camera ties the zone to the viewport whose PrepareFrame both benchmarks time.
        m_Viewport->CameraAdd(&m_Camera);
    }
    // Only groups 1 to 4 are switched. Both benchmarks share one scene, so each sets the groups
    // before its loop.
    void EnableGroups(bool on)
    {
        CExactArray<CHmsShadowGroup>& groups = m_Viewport->GetShadowGroups();
        for (u32 i = 1; i <= ShadowGroupCount; ++i)
            groups[i].SetFlag(CHmsShadowGroup::Flag_Enable, on);
    }
};

SShadowScene& ShadowScene()
{
    static SShadowScene* s_Scene = new SShadowScene;
    // Points the state cache back at this scene's device, which Scene() may have replaced.
    Dx8StateCache::SetDevice(s_Scene->m_Viewport->GetDevice());
    return *s_Scene;
}

void BM_ShadowFrameGroupsDisabled(benchmark::State& state)
{
    SShadowScene& scene = ShadowScene();
    scene.EnableGroups(false);
    const CBenchLoopClock clock;
    for (auto _ : state)
        scene.m_Viewport->PrepareFrame();
    // Time per prepared frame, read by BM_ShadowFrameFourGroups as its denominator.
    s_FrameWithoutShadowsSeconds = clock.SecondsPer(static_cast<double>(state.iterations()));
    benchmark::DoNotOptimize(scene.m_Zone->m_FrameShadows.size());
}
BENCHMARK(BM_ShadowFrameGroupsDisabled);

void BM_ShadowFrameFourGroups(benchmark::State& state)
{
    SShadowScene& scene = ShadowScene();
    scene.EnableGroups(true);
    const CBenchLoopClock clock;
    for (auto _ : state)
        scene.m_Viewport->PrepareFrame();
    const double perFrame = clock.SecondsPer(static_cast<double>(state.iterations()));
    // Checked after the loop, so it tests the list left by the last timed frame. The ratio counter
    // below is still set when this check fails.
    if (scene.m_Zone->m_FrameShadows.size() != ShadowGroupCount)
        state.SkipWithError("the frame did not list one shadow record per group");
    state.counters["ratio_to_no_shadows"] = RatioCounter(perFrame, s_FrameWithoutShadowsSeconds);
}
BENCHMARK(BM_ShadowFrameFourGroups);
} // namespace
