// Sphere-against-mesh collision on a terrain of 100 000 triangles: queries
// through GmCollide (box-tree walk) beside the same sphere-triangle test run
// over every triangle. BM_SphereMeshTree reports brute_over_tree, the time
// of the brute-force loop divided by the tree's, both measured in this run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "geometry/GmCollide.h"
#include "geometry/GmCollideMesh.h"
#include "geometry/GmSurf.h"

namespace
{

constexpr u32 kQuadsX = 250;
// The vertex grid is 251 × 201 = 50 451 points.
constexpr u32 kQuadsY = 200; // 2 x 250 x 200 = 100 000 triangles
constexpr u32 kQueries = 64;
constexpr f32 kRadius = 1.5f;

// Height of the terrain at (x, y).
f32 Height(f32 x, f32 y)
{
    // The two terms bound the height to ±2.5.
    return 2.0f * std::sin(x * 0.11f) * std::cos(y * 0.07f) + 0.5f * std::sin(x * 0.53f + y * 0.31f);
}

const GmSurf& Terrain()
{
    // The static is built on the first call only; both benchmarks call Terrain() before timing so
    // the build stays out of the timed loops.
    static const GmSurf mesh = []
    {
        GmSurf m;
        m.InitMesh();
        m.m_Vertices.SetCount((kQuadsX + 1) * (kQuadsY + 1));
        for (u32 y = 0; y <= kQuadsY; ++y)
            for (u32 x = 0; x <= kQuadsX; ++x)
            {
                const f32 fx = static_cast<f32>(x);
                const f32 fy = static_cast<f32>(y);
                m.m_Vertices[y * (kQuadsX + 1) + x] = {fx, fy, Height(fx, fy)};
            }
        m.m_Triangles.SetCount(2 * kQuadsX * kQuadsY);
        u32 t = 0;
        for (u32 y = 0; y < kQuadsY; ++y)
            for (u32 x = 0; x < kQuadsX; ++x)
            {
                const u32 a = y * (kQuadsX + 1) + x;
                // The quad at a is split along its diagonal: for x = y = 0, a = 0 gives triangles
                // (0, 1, 252) and (0, 252, 251).
                const u32 quad[2][3] = {{a, a + 1, a + kQuadsX + 2}, {a, a + kQuadsX + 2, a + kQuadsX + 1}};
                for (const auto& tri : quad)
                {
                    m.m_Triangles[t] = {{0.0f, 0.0f, 1.0f}, 0.0f, {tri[0], tri[1], tri[2]}, 0, 0};
                    m.ComputeTrianglePlane(t);
                    ++t;
                }
            }
        // The tree is built only after every triangle's plane is computed.
        m.BuildMeshTree();
        return m;
    }();
    return mesh;
}

// Sphere centres just above the terrain, spread over it.
std::vector<GmVec3> Queries()
{
    std::vector<GmVec3> centres;
    // The fixed seed gives the same 64 centres on each call, so the tree and brute-force passes
    // test identical spheres.
    u32 state = 12345u;
    for (u32 i = 0; i < kQueries; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits over 2^24 give [0, 1), which puts x in [5, 245) and y in [5, 195),
        // keeping each sphere inside the grid.
        const f32 x = 5.0f + static_cast<f32>(state >> 8) / static_cast<f32>(1u << 24) * (kQuadsX - 10);
        state = state * 1664525u + 1013904223u;
        const f32 y = 5.0f + static_cast<f32>(state >> 8) / static_cast<f32>(1u << 24) * (kQuadsY - 10);
        // The centre sits 0.8 above the surface, less than the 1.5 radius, so every sphere reaches
        // the terrain.
        centres.push_back({x, y, Height(x, y) + 0.8f});
    }
    return centres;
}

// Contacts of every query through the pair table.
u32 RunTree(const std::vector<GmVec3>& centres, GmContactBuffer& list)
{
    const GmSurf& mesh = Terrain();
    GmSurf sphere;
    sphere.InitSphere();
    sphere.m_Radius = kRadius;
    u32 total = 0;
    for (const GmVec3& c : centres)
    {
        GmIso4 at = GmIso4Identity;
        at.m_Trans = c;
        // The list is reset per query, so total is the sum of the contact counts of all queries.
        list.Reset();
        GmCollide({&sphere, &at, 1}, {&mesh, &GmIso4Identity, 0}, list);
        total += list.GetCount();
    }
    return total;
}

// Contacts of every query with every triangle tested.
u32 RunBruteForce(const std::vector<GmVec3>& centres, GmContactBuffer& list)
{
    const GmSurf& mesh = Terrain();
    u32 total = 0;
    for (const GmVec3& c : centres)
    {
        list.Reset();
        for (const GmMeshTriangle& t : mesh.m_Triangles)
            GmCollideSphereTriangle(c, kRadius, t.m_Normal, mesh.m_Vertices[t.m_Indices[0]],
                                    mesh.m_Vertices[t.m_Indices[1]], mesh.m_Vertices[t.m_Indices[2]], 0,
                                    t.m_Material, list);
        total += list.GetCount();
    }
    return total;
}

using Clock = std::chrono::steady_clock;

void BM_SphereMeshTree(benchmark::State& state)
{
    GmInitCollideTable();
    const std::vector<GmVec3> centres = Queries();
    GmContactBuffer list;
    Terrain();
    double treeSeconds = 0.0;
    u32 contacts = 0;
    for (auto _ : state)
    {
        // Each iteration is also timed by hand so the baseline ratio can use the mean tree time.
        const auto t0 = Clock::now();
        contacts = RunTree(centres, list);
        treeSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(contacts);
    }
    // The baseline, timed in the same run over the same queries.
    const auto t0 = Clock::now();
    const u32 bruteContacts = RunBruteForce(centres, list);
    const double bruteSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // This compares the brute-force count with the last tree iteration's count.
    if (bruteContacts != contacts)
        state.SkipWithError("tree and brute force found different contacts");
    state.counters["contacts"] = contacts;
    // Brute seconds for one pass are divided by the mean tree seconds per pass: 0.2 s over 2 ms
    // gives 100.
    state.counters["brute_over_tree"] =
        bruteSeconds / (treeSeconds / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
}
BENCHMARK(BM_SphereMeshTree)->Unit(benchmark::kMicrosecond);

void BM_SphereMeshBruteForce(benchmark::State& state)
{
    const std::vector<GmVec3> centres = Queries();
    GmContactBuffer list;
    Terrain();
    for (auto _ : state)
        benchmark::DoNotOptimize(RunBruteForce(centres, list));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
}
// Milliseconds suit this benchmark because each pass makes 64 × 100 000 sphere-triangle tests.
BENCHMARK(BM_SphereMeshBruteForce)->Unit(benchmark::kMillisecond);

} // namespace
