// Building and exporting a crystal mesh of 100 x 100 plain quads, each
// figure a ratio to a baseline run in the same iterations: building with
// edges beside building without them (the edges add the pair index), and
// exporting the flat form beside a plain copy of the positions.
#include "modeling/CrystalFlat.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
constexpr u32 GridSize = 100;

// The grid's (n + 1)^2 positions and n^2 quads with corners in grid order.
void MakeGridFlat(CCrystalFlatMesh& flat, u32 n)
{
    const u32 row = n + 1;
    flat.AllocPositions(row * row);
    flat.AllocNormals(row * row);
    for (u32 j = 0; j < row; ++j)
    {
        for (u32 i = 0; i < row; ++i)
        {
            flat.m_Positions[j * row + i].Set(f32(i), 0.0f, f32(j));
            flat.m_Normals[j * row + i].Set(0.0f, 1.0f, 0.0f);
        }
    }
    flat.AllocFaces(n * n);
    for (u32 j = 0; j < n; ++j)
    {
        for (u32 i = 0; i < n; ++i)
        {
            SCrystalFlatFace& face = flat.m_Faces[j * n + i];
            face.m_CornerCount = 4;
            const u32 corners[4] = {j * row + i, j * row + i + 1, (j + 1) * row + i, (j + 1) * row + i + 1};
            for (u32 k = 0; k < 4; ++k)
            {
                face.m_PositionIndices[k] = corners[k];
                face.m_NormalIndices[k] = corners[k];
                for (f32& c : face.m_CornerColors[k])
                    c = 1.0f;
            }
        }
    }
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Runs baseline then target in every iteration; the iteration time is the
// target's, the counter "ratio" the target's total over the baseline's.
template <class Target, class Baseline>
void RunWithBaseline(benchmark::State& state, Target target, Baseline baseline)
{
    double targetTotal = 0.0;
    double baselineTotal = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        baseline();
        const Clock::time_point t1 = Clock::now();
        target();
        const Clock::time_point t2 = Clock::now();
        baselineTotal += Seconds(t0, t1);
        targetTotal += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    state.counters["ratio"] = baselineTotal > 0.0 ? targetTotal / baselineTotal : 0.0;
}

void BM_MakeFromFlatWithEdges(benchmark::State& state)
{
    CCrystalFlatMesh flat;
    MakeGridFlat(flat, GridSize);
    std::unique_ptr<CCrystalMesh> withEdges;
    std::unique_ptr<CCrystalMesh> without;
    RunWithBaseline(
        state,
        [&]
        {
            withEdges = std::make_unique<CCrystalMesh>();
            withEdges->MakeFromFlat(flat, nullptr, true);
            benchmark::DoNotOptimize(withEdges->m_Edges.GetData());
        },
        [&]
        {
            without = std::make_unique<CCrystalMesh>();
            without->MakeFromFlat(flat, nullptr, false);
            benchmark::DoNotOptimize(without->m_Faces.GetData());
        });
    state.counters["edges"] = withEdges ? double(withEdges->m_Edges.GetCount()) : 0.0;
}
BENCHMARK(BM_MakeFromFlatWithEdges)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExportToFlat(benchmark::State& state)
{
    CCrystalFlatMesh grid;
    MakeGridFlat(grid, GridSize);
    CCrystalMesh mesh;
    mesh.MakeFromFlat(grid, nullptr, true);
    std::vector<GmVec3> copy(mesh.m_Vertices.GetCount());
    RunWithBaseline(
        state,
        [&]
        {
            CCrystalFlatMesh out;
            mesh.ExportToFlat(out);
            benchmark::DoNotOptimize(out.m_Faces.get());
        },
        [&]
        {
            for (u32 i = 0; i < mesh.m_Vertices.GetCount(); ++i)
                copy[i] = mesh.m_Vertices[i]->m_Position;
            benchmark::DoNotOptimize(copy.data());
        });
}
BENCHMARK(BM_ExportToFlat)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
