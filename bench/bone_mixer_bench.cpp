// The bone mixer's blend of one solid's 50 bones with 3 inputs each (three
// poses of weights 0.5, 0.3 and 0.2: the running weighted lerp and slerp,
// then the node's location and the tree's box), per bone, beside a plain
// loop of the same lerps and slerps over arrays (the baseline, measured
// first in the same run). Reported: seconds per bone and blend_vs_plain_loop
// (the mixer's time per bone over the loop's).
#include "BenchSchedulerClock.h"
#include "SameRunRatio.h"
#include "anim/FuncSkel.h"
#include "anim/FuncSkelValues.h"
#include "foundation/base/FastString.h"
#include "plug/func/MotionSkelMixer.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{
constexpr u32 BoneCount = 50;
constexpr u32 InputCount = 3;
const f32 s_Weights[InputCount] = {0.5f, 0.3f, 0.2f};

double s_BaselineSecondsPerBone = 0.0;

TransQuat Value(u32 input, u32 bone)
{
    TransQuat v;
    v.m_Quat.SetAxisAngle(0.01f * static_cast<f32>(bone + 7 * input), GmVec3{0.0f, 1.0f, 0.0f});
    v.m_Trans = GmVec3{static_cast<f32>(bone), static_cast<f32>(input), 0.5f};
    return v;
}

benchmark::Counter PerBone()
{
    return benchmark::Counter(BoneCount,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlainBlendOfArrays(benchmark::State& state)
{
    std::vector<TransQuat> values[InputCount];
    for (u32 k = 0; k < InputCount; ++k)
        for (u32 i = 0; i < BoneCount; ++i)
            values[k].push_back(Value(k, i));
    std::vector<TransQuat> out(BoneCount);
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        for (u32 i = 0; i < BoneCount; ++i)
        {
            f32 total = s_Weights[0] + s_Weights[1];
            const f32 b = s_Weights[0] / total;
            TransQuat r;
            r.m_Trans = values[0][i].m_Trans * b + values[1][i].m_Trans * (1.0f - b);
            r.m_Quat.Slerp(values[1][i].m_Quat, values[0][i].m_Quat, b);
            for (u32 k = 2; k < InputCount; ++k)
            {
                const f32 sum = total + s_Weights[k];
                const f32 s = s_Weights[k] / sum;
                r.m_Trans = r.m_Trans * (1.0f - s) + values[k][i].m_Trans * s;
                const GmQuat q = r.m_Quat;
                r.m_Quat.Slerp(q, values[k][i].m_Quat, s);
                total = sum;
            }
            out[i] = r;
        }
        benchmark::ClobberMemory();
    }
    s_BaselineSecondsPerBone = clock.SecondsPer(static_cast<double>(state.iterations()) * BoneCount);
    benchmark::DoNotOptimize(out[BoneCount - 1].m_Trans.x);
    state.counters["per_bone"] = PerBone();
}
BENCHMARK(BM_PlainBlendOfArrays);

// CMotionSkelMixer::BlendTree on an entry of the solid's 50 bones, each with
// an input from each of the three poses.
void BM_MixerBlendPerBone(benchmark::State& state)
{
    CBenchSchedulerClock scheduler;
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    CMwNodRef<CFuncSkel> skel(new CFuncSkel);
    skel->GetBoneIds().SetCount(BoneCount);
    auto* root = new CPlugTree;
    for (u32 i = 0; i < BoneCount; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "Bone%u", i);
        auto* node = new CPlugTree;
        node->SetId(MwId::CreateFromName(name));
        node->SetIsRooted(true);
        root->AddChild(node);
        skel->GetBoneIds()[i] = MwId::CreateFromName(name);
    }
    solid->SetTree(root);
    std::vector<CMwNodRef<CFuncSkelValues>> poses;
    SkelMixerTree entry;
    entry.m_Solid = solid.Get();
    for (u32 k = 0; k < InputCount; ++k)
    {
        poses.emplace_back(new CFuncSkelValues);
        poses.back()->SetSkel(skel.Get());
        for (u32 i = 0; i < BoneCount; ++i)
            poses.back()->GetValues()[i] = Value(k, i);
        CMotionSkelMixer::AddBones(entry, poses.back().Get(), poses.back().Get(), &s_Weights[k]);
    }
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        CMotionSkelMixer::BlendTree(entry);
        benchmark::ClobberMemory();
    }
    const double seconds = clock.SecondsPer(static_cast<double>(state.iterations()) * BoneCount);
    benchmark::DoNotOptimize(root->GetChild(BoneCount - 1)->GetLocation().m_Trans.x);
    state.counters["per_bone"] = PerBone();
    state.counters["blend_vs_plain_loop"] = RatioCounter(seconds, s_BaselineSecondsPerBone);
}
BENCHMARK(BM_MixerBlendPerBone);
} // namespace
