// The keyed curves the sailing model reads every frame: CFuncKeysReal::GetValue
// on a 1,000-key curve at increasing times with the caller's index kept, beside
// std::upper_bound plus the same interpolation on the same keys (the baseline,
// measured first in the same run). Reported: seconds per evaluation and
// time_vs_upper_bound (this search's time over the baseline's).
#include "SameRunRatio.h"
#include "anim/FuncKeysReal.h"
#include "foundation/nod/MwNod.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr u32 KeyCount = 1000;
constexpr u32 Evaluations = 20000;

double s_BaselineSecondsPerEval = 0.0;

// Keys at uneven times (0 .. about 1000), values a smooth curve.
CFuncKeysReal* MakeCurve()
{
    CFuncKeysReal* curve = new CFuncKeysReal;
    curve->GetXs().SetCount(KeyCount);
    curve->GetYs().SetCount(KeyCount);
    f32 t = 0.0f;
    for (u32 i = 0; i < KeyCount; ++i)
    {
        curve->GetXs()[i] = t;
        curve->GetYs()[i] = std::sin(0.01f * t);
        t += 0.5f + 0.001f * static_cast<f32>(i % 1000);
    }
    return curve;
}

f32 TimeOf(u32 k, f32 last)
{
    return last * static_cast<f32>(k) / static_cast<f32>(Evaluations);
}

void BM_UpperBoundBaseline(benchmark::State& state)
{
    CMwNodRef<CFuncKeysReal> curve = MakeCurve();
    const f32* x = curve->GetXs().GetData();
    const f32* y = curve->GetYs().GetData();
    const f32 last = x[KeyCount - 1];
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        f32 sum = 0.0f;
        for (u32 k = 0; k < Evaluations; ++k)
        {
            const f32 t = TimeOf(k, last);
            const f32* it = std::upper_bound(x, x + KeyCount, t);
            const u32 upper = std::min<u32>(static_cast<u32>(it - x), KeyCount - 1);
            const u32 lower = upper == 0 ? 0 : upper - 1;
            const f32 d = x[upper] - x[lower];
            const f32 f = d > 0.0f ? (t - x[lower]) / d : 0.0f;
            sum += (1.0f - f) * y[lower] + f * y[upper];
        }
        benchmark::DoNotOptimize(sum);
    }
    const double evals = static_cast<double>(state.iterations()) * Evaluations;
    s_BaselineSecondsPerEval = clock.SecondsPer(evals);
    state.SetItemsProcessed(static_cast<int64_t>(evals));
}
BENCHMARK(BM_UpperBoundBaseline);

void BM_FuncKeysRealIncreasingTimes(benchmark::State& state)
{
    CMwNodRef<CFuncKeysReal> curve = MakeCurve();
    const f32 last = curve->GetXs()[KeyCount - 1];
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        f32 sum = 0.0f;
        u32 lower = 0;
        for (u32 k = 0; k < Evaluations; ++k)
        {
            f32 value = 0.0f;
            curve->GetValue(TimeOf(k, last), value, lower);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    const double evals = static_cast<double>(state.iterations()) * Evaluations;
    const double perEval = clock.SecondsPer(evals);
    state.SetItemsProcessed(static_cast<int64_t>(evals));
    state.counters["time_vs_upper_bound"] = RatioCounter(perEval, s_BaselineSecondsPerEval);
}
BENCHMARK(BM_FuncKeysRealIncreasingTimes);
} // namespace
