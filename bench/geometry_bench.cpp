// Hot paths of the geometry value types: carrying point arrays by a rigid
// transform and culling boxes against a view frustum.
#include <benchmark/benchmark.h>

#include <vector>

#include "geometry/GmBox.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"

namespace
{
// Deterministic values in [lo, hi) from a small linear congruence.
class CValueSource
{
public:
    f32 Next(f32 lo, f32 hi)
    {
        // Unsigned arithmetic wraps, so the state advances modulo 2^32 without overflow handling.
        m_State = m_State * 1664525u + 1013904223u;
        // The top 24 bits of the state fit an f32 exactly, so dividing by 2^24 gives a fraction in
        // [0, 1) that is then scaled into [lo, hi); a fraction of 0.5 with lo = -100 and hi = 100
        // gives 0.
        return lo + (hi - lo) * f32(m_State >> 8) / f32(1u << 24);
    }

private:
    // Every source starts from this seed, so each MakeBoxes call returns the same boxes and every
    // run sees the same points.
    u32 m_State = 12345u;
};

GmIso4 MakeIso()
{
    GmIso4 iso = GmIso4Identity;
    iso.RotateY(0.7f);
    iso.RotateX(-0.3f);
    iso.m_Trans.Set(12.0f, -3.0f, 40.0f);
    return iso;
}

void BM_TransformPoints(benchmark::State& state)
{
    // The Arg values registered below give 1,024, 65,536 and 1,048,576 points.
    const size_t count = size_t(state.range(0));
    CValueSource source;
    std::vector<GmVec3> points(count);
    for (GmVec3& p : points)
        p.Set(source.Next(-100, 100), source.Next(-100, 100), source.Next(-100, 100));
    std::vector<GmVec3> out(count);
    const GmIso4 iso = MakeIso();
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
            out[i].SetTransformed(points[i], iso);
        benchmark::DoNotOptimize(out.data());
        // Makes the stores into out count as observed, so the transform loop cannot be dropped.
        benchmark::ClobberMemory();
    }
    // Counting one item per point makes the reported rate comparable across the three sizes.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_TransformPoints)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

std::vector<GmBox> MakeBoxes(size_t count)
{
    CValueSource source;
    std::vector<GmBox> boxes(count);
    for (GmBox& b : boxes)
    {
        // The z range runs past both the 0.5 near and 300 far distances used by the perspective
        // cases, so the boxes fall on both sides of each plane.
        b.m_Center.Set(source.Next(-200, 200), source.Next(-200, 200), source.Next(-50, 400));
        b.m_HalfSize.Set(source.Next(0.5f, 10), source.Next(0.5f, 10), source.Next(0.5f, 10));
    }
    return boxes;
}

void BoxFrustum(benchmark::State& state, const GmFrustum& frustum)
{
    const std::vector<GmBox> boxes = MakeBoxes(4096);
    size_t visible = 0;
    for (auto _ : state)
    {
        for (const GmBox& b : boxes)
            visible += frustum.IntersectsBox(b, false) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(boxes.size()));
}

void BM_BoxFrustumPerspective(benchmark::State& state)
{
    GmFrustum f;
    f.SetPerspectiveFov(60.0f, 4.0f / 3.0f, 0.5f, 300.0f);
    BoxFrustum(state, f);
}
BENCHMARK(BM_BoxFrustumPerspective);

void BM_BoxFrustumOrtho(benchmark::State& state)
{
    GmFrustum f;
    f.SetOrtho({{0, 0, 150}, {100, 75, 150}});
    BoxFrustum(state, f);
}
BENCHMARK(BM_BoxFrustumOrtho);

// Boxes placed in the world, moved into view space, then culled: the
// per-object cost of a frame's visibility pass.
void BM_PlacedBoxCulling(benchmark::State& state)
{
    const std::vector<GmBox> boxes = MakeBoxes(4096);
    GmFrustum f;
    f.SetPerspectiveFov(60.0f, 4.0f / 3.0f, 0.5f, 300.0f);
    const GmIso4 view = MakeIso();
    size_t visible = 0;
    for (auto _ : state)
    {
        for (const GmBox& b : boxes)
        {
            GmBox inView;
            // The move into view space sits inside the loop, so its cost counts with the cull for
            // every box.
            inView.SetTransformed(b, view);
            visible += f.IntersectsBox(inView, false) ? 1 : 0;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(boxes.size()));
}
BENCHMARK(BM_PlacedBoxCulling);
} // namespace
