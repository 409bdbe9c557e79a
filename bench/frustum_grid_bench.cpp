// The projected sea grid per frame: CPlugTreeFrustrum::UpdateForView with
// its fill of a 50 x 50 grid, beside writing the same 2,500 vertices in a
// plain loop (the baseline, measured first in the same run). Reported:
// seconds per frame and time_vs_plain_loop.
#include "SameRunRatio.h"
#include "foundation/nod/MwClassInfo.h"
#include "geometry/GmFrustum.h"
#include "plug/tree/PlugTreeFrustrum.h"
#include "plug/visual/PlugVisualGrid.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr u32 Points = 50;

// Set only by the baseline and read by BM_FrustumTreeUpdateForView; if the baseline is filtered
// out of a run it stays 0.0.
double s_BaselineSecondsPerFrame = 0.0;

// Identity rotation with the camera 10 up and moved along x by frame modulo 100, so frame 137 puts
// it at (37, 10, 0); the period matches the baseline's shift.
GmIso4 Camera(u32 frame)
{
    GmIso4 camera;
    camera.SetIdentity();
    camera.m_Trans.Set(static_cast<f32>(frame % 100), 10, 0);
    return camera;
}

void BM_PlainVertexLoopBaseline(benchmark::State& state)
{
    std::vector<CPlugVertex> vertices(Points * Points);
    std::vector<GmVec2> uv(Points * Points);
    u32 frame = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // Same 0..99 cycle as Camera's x, so both benchmarks move the grid by the same step per
        // frame.
        const f32 shift = static_cast<f32>(frame++ % 100);
        for (u32 i = 0; i < Points; ++i)
            for (u32 j = 0; j < Points; ++j)
            {
                CPlugVertex& v = vertices[i * Points + j];
                // Row i runs along z in steps of 3 and column j along x from the shift, and the uv
                // copies x and z; for example, frame 7, i = 2 and j = 5 give position (12, 0, 6)
                // and uv (12, 6).
                v.m_Position.Set(shift + static_cast<f32>(j), 0, static_cast<f32>(i) * 3);
                uv[i * Points + j] = {v.m_Position.x, v.m_Position.z};
            }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(uv.data());
    }
    // Per-frame seconds: the loop's total time divided by the iteration count.
    s_BaselineSecondsPerFrame = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PlainVertexLoopBaseline);

void BM_FrustumTreeUpdateForView(benchmark::State& state)
{
    CMwClassInfo::InitAll();
    CMwNodRef<CPlugTreeFrustrum> tree = new CPlugTreeFrustrum;
    // A Points by Points grid, the same 2,500 vertices the baseline writes.
    tree->BuildGrid(1, 1, Points, Points);
    GmFrustum frustum{};
    // The extents -1..1 by -0.75..0.75 keep a 4:3 shape, with depth from 1 to 1000.
    frustum.SetPerspective(-1, -0.75f, 1, 0.75f, 1, 1000);
    const GmBox box{};
    u32 frame = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        const GmIso4 camera = Camera(frame++);
        bool visible = true;
        // The same camera goes in both positions; visible is written by the call and kept live by
        // DoNotOptimize.
        tree->UpdateForView(frustum, box, camera, camera, visible);
        benchmark::DoNotOptimize(visible);
    }
    const double perFrame = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    // Both sides are seconds per frame, so a value of 2 means each frame costs twice the plain
    // loop.
    state.counters["time_vs_plain_loop"] = RatioCounter(perFrame, s_BaselineSecondsPerFrame);
}
BENCHMARK(BM_FrustumTreeUpdateForView);
} // namespace
