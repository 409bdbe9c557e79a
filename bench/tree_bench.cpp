// The shared pre-order walk of a tree (WalkAllBegin/WalkAllNext), which the
// mass computation, the id uniqueness and the merger run over whole solids,
// beside a plain recursive visit of the same 100 000-node tree (the
// baseline, run first in the same run); reported: the ratio of the walk's
// time per node to the visit's.
#include "SameRunRatio.h"
#include "TreeBenchUtil.h"
#include "plug/tree/PlugTree.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr u32 NodeCount = 100000;
constexpr u32 Fanout = 6;

double s_VisitSecondsPerNode = 0.0;

// A tree of NodeCount nodes, each tagged with its number.
CPlugTree* MakeTree()
{
    return MakeBreadthFirstTree(NodeCount, Fanout,
                                [](CPlugTree& child, u32 made, u32, u32) { child.SetUserTag(made); });
}

u32 Visit(const CPlugTree* node)
{
    u32 sum = node->GetUserTag();
    const u32 count = node->GetChildCount();
    for (u32 i = 0; i < count; ++i)
        sum += Visit(node->GetChild(i));
    return sum;
}

void BM_RecursiveVisitBaseline(benchmark::State& state)
{
    CMwNodRef<CPlugTree> root = MakeTree();
    const CBenchLoopClock clock;
    for (auto _ : state)
        benchmark::DoNotOptimize(Visit(root.Get()));
    const double items = static_cast<double>(state.iterations()) * NodeCount;
    s_VisitSecondsPerNode = clock.SecondsPer(items);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_RecursiveVisitBaseline);

void BM_SharedWalk(benchmark::State& state)
{
    CMwNodRef<CPlugTree> root = MakeTree();
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        u32 sum = 0;
        s32 counter = root->WalkAllBegin();
        while (counter != -1)
            sum += root->WalkAllNext(counter)->GetUserTag();
        benchmark::DoNotOptimize(sum);
    }
    const double items = static_cast<double>(state.iterations()) * NodeCount;
    state.counters["time_vs_recursive_visit"] = RatioCounter(clock.SecondsPer(items), s_VisitSecondsPerNode);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_SharedWalk);
} // namespace
