// Merging a 10 000-node tree (one small triangle list per node, one shared
// shader, each node placed) beside copying the same tree with CopyTree (the
// baseline, run first in the same run); and the level-of-detail node's
// per-frame level choice beside a plain virtual call of the same operation
// on an ordinary node (its baseline). Reported: the ratios of the times per
// node.
#include "SameRunRatio.h"
#include "TreeBenchUtil.h"
#include "foundation/nod/MwClassInfo.h"
#include "geometry/GmFrustum.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeVisualMip.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <benchmark/benchmark.h>

namespace
{
// The merged tree holds NodeCount nodes, each with one 3-vertex triangle, so 30,000 vertices in
// all.
constexpr u32 NodeCount = 10000;
constexpr u32 Fanout = 8;
constexpr u32 ViewNodes = 1024;

// Written by each baseline and read by the benchmark registered after it. If a filter skips the
// baseline, these stay 0.0.
double s_CopySecondsPerNode = 0.0;
double s_VirtualSecondsPerNode = 0.0;

// The vertices sit at (0,0,0), (1,1,0) and (2,0,0), since y is i % 2. Normal is +y and colour
// white.
CPlugVisualIndexedTriangles* NewTriangle()
{
    CPlugVertex* vertices = new CPlugVertex[3];
    for (u32 i = 0; i < 3; ++i)
        vertices[i] =
            CPlugVertex{{static_cast<f32>(i), static_cast<f32>(i % 2), 0.f}, {0.f, 1.f, 0.f}, {1, 1, 1, 1}};
    u16* indices = new u16[3]{0, 1, 2};
    CPlugVisualIndexedTriangles* visual = new CPlugVisualIndexedTriangles;
    visual->SetGeometry(3, vertices, 3, indices);
    // Run after SetGeometry, so the box covers the three vertices just set.
    visual->UpdateBBox();
    return visual;
}

// NodeCount nodes sharing one triangle and the shader, each placed.
CPlugTree* MakeTree(CPlugShader* shader)
{
    // One triangle serves every node. The lambda captures this reference, so it must outlive the
    // MakeBreadthFirstTree call.
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewTriangle();
    return MakeBreadthFirstTree(NodeCount, Fanout,
                                [&](CPlugTree& child, u32, u32 at, u32 i)
                                {
                                    child.SetVisual(visual.Get(), shader, false);
                                    GmIso4 location = GmIso4Identity;
                                    // For example, i = 3 and at = 15 give the translation (3, 0,
                                    // 1).
                                    location.m_Trans.Set(static_cast<f32>(i), 0.f, static_cast<f32>(at % 7));
                                    child.SetLocation(location);
                                    child.SetUseLocation(true);
                                    // Comes after the location is set and enabled, so the box
                                    // reflects the placement.
                                    child.UpdateBBox(true);
                                });
}

// Each benchmark holds its own static of this type, so InitAll runs on the first call of each of
// the two.
struct SClassesReady
{
    SClassesReady() { CMwClassInfo::InitAll(); }
};

void BM_CopyTreeBaseline(benchmark::State& state)
{
    static SClassesReady s_Ready;
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CMwNodRef<CPlugTree> root = MakeTree(shader.Get());
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // The copy's reference ends with each iteration, so releasing it is timed along with the
        // copy.
        CMwNodRef<CPlugTree> copy = root->CopyTree();
        benchmark::DoNotOptimize(copy.Get());
    }
    // For example, 40 iterations count 400,000 nodes.
    const double items = static_cast<double>(state.iterations()) * NodeCount;
    s_CopySecondsPerNode = clock.SecondsPer(items);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_CopyTreeBaseline)->Unit(benchmark::kMillisecond);

void BM_Merge(benchmark::State& state)
{
    static SClassesReady s_Ready;
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CMwNodRef<CPlugTree> root = MakeTree(shader.Get());
    TreeMergeParams params;
    // 30,000 vertices exceed this limit of 10,000.
    params.m_Flags = TreeMergeParams::Flag_LimitVertexCount;
    params.m_MaxVertexCount = 10000;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // Merge writes the result through this pointer. Wrapping it below releases the result
        // inside the timed loop, as the baseline does with its copy.
        CPlugTree* out = nullptr;
        root->Merge(out, params);
        CMwNodRef<CPlugTree> merged = out;
        benchmark::DoNotOptimize(merged.Get());
    }
    const double items = static_cast<double>(state.iterations()) * NodeCount;
    state.counters["time_vs_copy_tree"] = RatioCounter(clock.SecondsPer(items), s_CopySecondsPerNode);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);

// The view update over ViewNodes nodes of one kind, at spread depths.
double RunViewUpdates(benchmark::State& state, CFastBuffer<CPlugTree*>& nodes)
{
    // Zeroed except for the vertical slopes, which the same call passes to every node.
    GmFrustum frustum{};
    frustum.m_MinSlopeY = -0.5f;
    frustum.m_MaxSlopeY = 0.5f;
    const CBenchLoopClock clock;
    u32 frame = 0;
    for (auto _ : state)
    {
        // The depth of the box's first vector runs 0, 1, …, 1999 and wraps. It sweeps past every
        // level distance set below (10 to 1004).
        const GmBox box{{0.f, 0.f, static_cast<f32>(frame++ % 2000)}, {1.f, 1.f, 1.f}};
        // Passed by reference to every node of the frame. It is reset to true only once per frame.
        bool visible = true;
        for (CPlugTree* node : nodes)
            node->UpdateForView(frustum, box, GmIso4Identity, GmIso4Identity, visible);
        benchmark::DoNotOptimize(visible);
        benchmark::ClobberMemory();
    }
    const double items = static_cast<double>(state.iterations()) * ViewNodes;
    state.SetItemsProcessed(static_cast<int64_t>(items));
    return clock.SecondsPer(items);
}

void BM_PlainViewUpdateBaseline(benchmark::State& state)
{
    CFastBuffer<CPlugTree*> nodes;
    for (u32 i = 0; i < ViewNodes; ++i)
        nodes.Add(new CPlugTree);
    // Sets the per-node time that BM_LevelOfDetailViewUpdate divides by. That benchmark is
    // registered after this one.
    s_VirtualSecondsPerNode = RunViewUpdates(state, nodes);
    for (CPlugTree* node : nodes)
        delete node;
}
BENCHMARK(BM_PlainViewUpdateBaseline);

void BM_LevelOfDetailViewUpdate(benchmark::State& state)
{
    CFastBuffer<CPlugTree*> nodes;
    for (u32 i = 0; i < ViewNodes; ++i)
    {
        CPlugTreeVisualMip* mip = new CPlugTreeVisualMip;
        // Each node offsets its four distances by i % 5. Node 7, for example, gets 12, 52, 202 and
        // 1002.
        const f32 distances[4] = {10.f, 50.f, 200.f, 1000.f};
        for (f32 z : distances)
            mip->AddLevel(new CPlugTree, z + static_cast<f32>(i % 5));
        nodes.Add(mip);
    }
    const double seconds = RunViewUpdates(state, nodes);
    state.counters["time_vs_virtual_call"] = RatioCounter(seconds, s_VirtualSecondsPerNode);
    for (CPlugTree* node : nodes)
        delete node;
}
BENCHMARK(BM_LevelOfDetailViewUpdate);
} // namespace
