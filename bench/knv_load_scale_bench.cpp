// Loading a .Knv scene of 1 000, 10 000 and 100 000 nodes through memory,
// where every node's reader asks the load about a node it read: a tree asks
// whether its model is still being read, a shader apply lets its bitmap
// apply's load reference go. Each size reports per_node_vs_1000, its load
// time per node over the 1 000-node scene's in the same run: a load whose
// cost grows with the number of nodes keeps it near 1 (under 2), one whose
// lookups scan the node table grows it with the scene.
#include "SameRunRatio.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwRefBuffer.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

namespace
{
CSystemEngine& Engine()
{
    static CSystemEngine* s_Engine = []
    {
        CMwClassInfo::InitAll();
        return new CSystemEngine;
    }();
    return *s_Engine;
}

struct SSavedScene
{
    std::unique_ptr<CClassicBufferMemory> m_Stream;
    u32 m_NodeCount = 0;
};

// A buffer of units of three nodes (a tree whose model is the one shared
// solid, a shader apply and its bitmap apply), about nodes in all, saved once.
const SSavedScene& Saved(u32 nodes)
{
    static std::map<u32, SSavedScene> s_Scenes;
    SSavedScene& saved = s_Scenes[nodes];
    if (saved.m_Stream)
        return saved;
    Engine();
    CMwNodRef<CMwRefBuffer> scene = new CMwRefBuffer;
    CMwNodRef<CPlugSolid> model = new CPlugSolid;
    const u32 units = nodes / 3;
    for (u32 i = 0; i < units; ++i)
    {
        CPlugTree* tree = new CPlugTree;
        tree->SetModel(model.Get());
        scene->Add(tree);
        CPlugShaderApply* apply = new CPlugShaderApply;
        apply->AddBitmapApplyFrom(nullptr, 0);
        scene->Add(apply);
    }
    saved.m_Stream = std::make_unique<CClassicBufferMemory>();
    saved.m_NodeCount = 2 + 3 * units;
    CSystemNodArchive archive(&Engine());
    if (!archive.SaveToMemoryKeepFid(saved.m_Stream.get(), scene.Get(), CSystemNodArchive::Option_RFlag))
        saved.m_Stream.reset();
    return saved;
}

double s_SecondsPerNodeAt1000 = 0.0;

void BM_KnvLoadScene(benchmark::State& state)
{
    const u32 nodes = static_cast<u32>(state.range(0));
    const SSavedScene& saved = Saved(nodes);
    if (!saved.m_Stream)
    {
        state.SkipWithError("the save failed");
        return;
    }
    u64 loaded = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        CSystemNodArchive archive(&Engine());
        CMwNod* nod = nullptr;
        saved.m_Stream->SetPosition(0);
        if (!archive.LoadFromMemoryKeepFid(saved.m_Stream.get(), nod))
        {
            state.SkipWithError("the load failed");
            break;
        }
        CMwNodRef<CMwNod> release = nod;
        loaded += saved.m_NodeCount;
    }
    const double perNode = clock.SecondsPer(static_cast<double>(loaded));
    if (nodes == 1000)
        s_SecondsPerNodeAt1000 = perNode;
    state.SetItemsProcessed(static_cast<int64_t>(loaded));
    state.counters["per_node_vs_1000"] = RatioCounter(perNode, s_SecondsPerNodeAt1000);
}
BENCHMARK(BM_KnvLoadScene)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
} // namespace
