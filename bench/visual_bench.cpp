// Visual geometry the renderer and the picking run every frame:
// CPlugVisual3D::SkinVertices (two-bone skinning) per vertex beside
// TransformRigid of the same vertices (the baseline), and
// CPlugVisualIndexedTriangles::RayIntersect on a 10 000-triangle visual beside
// a plain loop of GmIntersectRayTriangle over the same triangles (the
// baseline). Each baseline runs first in the same run; reported: the ratio
// of each operation's time to its baseline's.
#include "SameRunRatio.h"
#include "geometry/GmIntersect.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// 71 × 71 = 5041 vertices form 70 × 70 = 4900 cells, or 9800 triangles; the cell index wraps, so
// triangles 9800 to 9999 repeat cells 0 to 99.
constexpr u32 GridSide = 71; // 71 x 71 vertices, two triangles a cell
constexpr u32 Triangles = 10000;

// Each baseline is written by its baseline benchmark and read by the benchmark registered after
// it, so that order must hold.
double s_RigidSecondsPerVertex = 0.0;
double s_LoopSecondsPerTriangle = 0.0;

// A grid of vertices in the xy plane and Triangles triangles over it (the
// last cells taken twice).
CPlugVisualIndexedTriangles* MakeGrid()
{
    const u32 n = GridSide * GridSide;
    CPlugVertex* v = new CPlugVertex[n];
    for (u32 i = 0; i < n; ++i)
    {
        v[i] = {};
        // Vertex i sits at (i % 71, i / 71, 0); for example, i = 75 gives (4, 1, 0).
        v[i].m_Position.Set(static_cast<f32>(i % GridSide), static_cast<f32>(i / GridSide), 0);
        v[i].m_Normal.Set(0, 0, 1);
    }
    u16* indices = new u16[Triangles * 3];
    for (u32 t = 0; t < Triangles; ++t)
    {
        // For example, t = 145 gives cell 72, so x = 2 and y = 1; then a = 73, b = 74, c = 144 and
        // d = 145. The two triangles split the cell along the a–d diagonal, and t = 9801 wraps
        // back to cell 0.
        const u32 cell = (t / 2) % ((GridSide - 1) * (GridSide - 1));
        const u32 x = cell % (GridSide - 1), y = cell / (GridSide - 1);
        // The largest index is 5040, which fits in u16.
        const u16 a = static_cast<u16>(y * GridSide + x);
        const u16 b = static_cast<u16>(a + 1), c = static_cast<u16>(a + GridSide),
                  d = static_cast<u16>(c + 1);
        const u16 tri[2][3] = {{a, b, d}, {a, d, c}};
        // Even t takes the triangle (a, b, d) and odd t takes (a, d, c).
        std::memcpy(indices + 3 * t, tri[t % 2], sizeof tri[0]);
    }
    auto* visual = new CPlugVisualIndexedTriangles;
    visual->SetGeometry(n, v, Triangles * 3, indices);
    visual->SetSkinCode(2);
    // Eight skin bytes per vertex: two bone bytes alternating 0,1 and 1,0, two zero bytes, then
    // the float weight (i % 7) / 7. For example, i = 3 gives bones 1 and 0 with weight 3/7 ≈
    // 0.4286.
    u8* skin = visual->GetSkinData();
    for (u32 i = 0; i < n; ++i)
    {
        const f32 w = static_cast<f32>(i % 7) / 7.0f;
        skin[8 * i] = static_cast<u8>(i % 2);
        skin[8 * i + 1] = static_cast<u8>((i + 1) % 2);
        skin[8 * i + 2] = skin[8 * i + 3] = 0;
        std::memcpy(skin + 8 * i + 4, &w, 4);
    }
    return visual;
}

void BM_TransformRigidBaseline(benchmark::State& state)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = MakeGrid();
    GmIso4 m;
    m.SetIdentity();
    // A small z rotation, so the transform is not the identity.
    m.m_Rot.RotateZ(0.001f);
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        visual->TransformRigid(m);
        benchmark::DoNotOptimize(visual->GetVertices());
    }
    // Each iteration counts 5041 vertices.
    const double items = static_cast<double>(state.iterations()) * visual->GetVertexCount();
    s_RigidSecondsPerVertex = clock.SecondsPer(items);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_TransformRigidBaseline);

void BM_SkinVertices(benchmark::State& state)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = MakeGrid();
    // Two bones to match the bone bytes 0 and 1 written by MakeGrid: one identity and one turned
    // 0.5 radian about z.
    GmIso4 bones[2];
    bones[0].SetIdentity();
    bones[1].SetIdentity();
    bones[1].m_Rot.RotateZ(0.5f);
    std::vector<CPlugVertex> out(visual->GetVertexCount());
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // Writes one CPlugVertex-sized record per vertex into out, which holds exactly the vertex
        // count.
        visual->SkinVertices(reinterpret_cast<u8*>(out.data()), sizeof(CPlugVertex), bones, 2);
        benchmark::DoNotOptimize(out.data());
    }
    const double items = static_cast<double>(state.iterations()) * visual->GetVertexCount();
    state.counters["time_vs_transform_rigid"] =
        RatioCounter(clock.SecondsPer(items), s_RigidSecondsPerVertex);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_SkinVertices);

void BM_RayTriangleLoopBaseline(benchmark::State& state)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = MakeGrid();
    const CPlugVertex* v = visual->GetVertices();
    const u16* idx = visual->GetIndices().GetData();
    // Straight down onto (35.3, 35.6), which lies in cell 2485 above the a–d diagonal, so it lies
    // only in triangle 4971, 10 units below the origin.
    const GmVec3 origin{35.3f, 35.6f, 10}, dir{0, 0, -1};
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // Starts at the largest finite float, so the first hit always replaces it, and it keeps
        // that value if nothing is hit.
        f32 best = 3.4028235e38f;
        for (u32 t = 0; t < Triangles; ++t)
        {
            f32 u, w, d;
            if (GmIntersectRayTriangle(origin, dir, v[idx[3 * t]].m_Position, v[idx[3 * t + 1]].m_Position,
                                       v[idx[3 * t + 2]].m_Position, u, w, d) &&
                d < best)
                best = d;
        }
        benchmark::DoNotOptimize(best);
    }
    const double items = static_cast<double>(state.iterations()) * Triangles;
    s_LoopSecondsPerTriangle = clock.SecondsPer(items);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_RayTriangleLoopBaseline);

void BM_RayIntersect(benchmark::State& state)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = MakeGrid();
    const GmVec3 origin{35.3f, 35.6f, 10}, dir{0, 0, -1};
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        f32 distance = 0;
        // Both the result and the distance pass through DoNotOptimize so the call cannot be
        // removed.
        benchmark::DoNotOptimize(visual->RayIntersect(origin, dir, true, distance, nullptr, nullptr));
        benchmark::DoNotOptimize(distance);
    }
    const double items = static_cast<double>(state.iterations()) * Triangles;
    // Both times are per triangle, 10 000 to an iteration; 20 µs against 40 µs an iteration
    // reports 0.5.
    state.counters["time_vs_triangle_loop"] = RatioCounter(clock.SecondsPer(items), s_LoopSecondsPerTriangle);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_RayIntersect);
} // namespace
