// Making the rooted ids of a solid unique over 10 000 rooted nodes, beside
// inserting the same ids into a std::unordered_set measured just before it
// (vs_set: 1 is as fast as the set, above 1 slower).
#include "SameRunRatio.h"

#include <benchmark/benchmark.h>

#include <unordered_set>
#include <vector>

#include "foundation/base/FastString.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

namespace
{
// 99 groups of 100 leaves give 9 900 leaves; adding the groups and the root makes 10 000 rooted
// nodes.
constexpr u32 kGroups = 99;
constexpr u32 kPerGroup = 100;

// A root, 99 rooted groups and 100 rooted leaves in each: 10 000 rooted
// nodes, half with number ids and half with names, already unique.
CPlugSolid* Solid()
{
    // The static lambda builds the solid once; AddRef keeps it alive across benchmarks.
    static CPlugSolid* s_Solid = []
    {
        CMwClassInfo::InitAll();
        CPlugSolid* solid = new CPlugSolid;
        solid->AddRef();
        CPlugTree* root = new CPlugTree;
        CFastString name;
        u32 index = 0;
        for (u32 g = 0; g < kGroups; ++g)
        {
            CPlugTree* group = new CPlugTree;
            for (u32 i = 0; i < kPerGroup; ++i)
            {
                CPlugTree* leaf = new CPlugTree;
                name.Format("Part%u", index++);
                // index has already been incremented here, so Part0, Part2 and so on get ids from
                // their names, while Part1, Part3 and so on keep a default-constructed MwId.
                leaf->SetId(index & 1 ? MwId::CreateFromName(name.GetText()) : MwId());
                group->AddChild(leaf);
            }
            root->AddChild(group);
        }
        solid->SetTree(root);
        return solid;
    }();
    return s_Solid;
}

// Depth-first walk with an explicit stack, taking the root, the groups and the leaves; order does
// not matter to the sets.
std::vector<u32> RootedIds()
{
    std::vector<u32> ids;
    std::vector<CPlugTree*> pending = {Solid()->GetTree()};
    while (!pending.empty())
    {
        CPlugTree* node = pending.back();
        pending.pop_back();
        ids.push_back(node->GetId().GetValue());
        for (u32 i = 0; i < node->GetChildCount(); ++i)
            pending.push_back(node->GetChild(i));
    }
    return ids;
}

double s_SetSecondsPerNode = 0.0;

void BM_UnorderedSetInsert(benchmark::State& state)
{
    const std::vector<u32> ids = RootedIds();
    u64 nodes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        std::unordered_set<u32> numbers;
        std::unordered_set<u32> names;
        // Both sets reserve room for every id before inserting, so no rehash occurs inside the
        // timed loop.
        numbers.reserve(ids.size() + 3);
        names.reserve(ids.size() + 3);
        for (u32 id : ids)
            (MwId(id).IsNumber() ? numbers : names).insert(id);
        benchmark::DoNotOptimize(numbers.size() + names.size());
        nodes += ids.size();
    }
    s_SetSecondsPerNode = clock.SecondsPer(static_cast<double>(nodes));
    state.SetItemsProcessed(static_cast<int64_t>(nodes));
}
BENCHMARK(BM_UnorderedSetInsert);

void BM_MakeRootedIdsUnique(benchmark::State& state)
{
    CPlugSolid* solid = Solid();
    const u32 count = solid->GetTree()->CountNodes(false, true);
    u64 nodes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // Each call runs on the tree the previous call left, whose ids are already unique.
        solid->MakeRootedIdsUnique();
        nodes += count;
    }
    state.SetItemsProcessed(static_cast<int64_t>(nodes));
    // Per-node time over the set insert time; 1 means as fast, above 1 slower.
    state.counters["vs_set"] =
        RatioCounter(clock.SecondsPer(static_cast<double>(nodes)), s_SetSecondsPerNode);
}
BENCHMARK(BM_MakeRootedIdsUnique);
} // namespace
