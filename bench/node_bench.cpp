// Node creation and release, and creation by class id, per second.
#include "foundation/engine/MwEngine.h"
#include "foundation/engine/MwFoundationEngine.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwClassInfoViewer.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "script/MwCmdScriptClasses.h"

#include <benchmark/benchmark.h>

namespace
{
// A mix of plain, engine, viewer and script classes.
constexpr u32 s_ClassIds[] = {CMwNod::ClassId, CMwEngine::ClassId, CMwClassInfoViewer::ClassId,
                              CMwCmdExpStringConcat::ClassId, CMwCmdBlockMain::ClassId};

void Init()
{
    CMwClassInfo::InitAll();
}

// new, add-ref, release (deleted at 0).
void BM_NodCreateRelease(benchmark::State& state)
{
    for (auto _ : state)
    {
        CMwNod* nod = new CMwNod;
        nod->AddRef();
        benchmark::DoNotOptimize(nod->Release());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NodCreateRelease);

// A node with two dependants: released to 0, told, collected.
void BM_NodReleaseWithDependants(benchmark::State& state)
{
    CMwNod first, second;
    for (auto _ : state)
    {
        CMwNod* nod = new CMwNod;
        nod->DependantAdd(&first);
        nod->DependantAdd(&second);
        nod->AddRef();
        benchmark::DoNotOptimize(nod->Release());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NodReleaseWithDependants);

// Makes a node of each class id in turn through create, held and dropped.
template <class Create>
void MakeAndDrop(benchmark::State& state, Create create)
{
    u32 i = 0;
    for (auto _ : state)
        CMwNodRef<CMwNod> held = create(s_ClassIds[i++ % 5]);
    state.SetItemsProcessed(state.iterations());
}

// Through the class registry: lookup, factory, add-ref, release.
void BM_NewNodFromClassId(benchmark::State& state)
{
    Init();
    MakeAndDrop(state, [](u32 classId) { return NewNodFromClassId(classId); });
}
BENCHMARK(BM_NewNodFromClassId);

// Through the foundation engine's table.
void BM_FoundationCreateNodByClassId(benchmark::State& state)
{
    Init();
    CMwFoundationEngine engine;
    MakeAndDrop(state, [&engine](u32 classId) { return engine.CreateNodByClassId(classId, nullptr); });
}
BENCHMARK(BM_FoundationCreateNodByClassId);

void BM_ClassLookup(benchmark::State& state)
{
    Init();
    u32 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CMwClassInfo::FromClassId((i++ & 1) ? CMwClassInfoViewer::ClassId : CMwCmdBlockMain::ClassId));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassLookup);
} // namespace
