// The crystal's live update after one face's material change on a
// 2 000-face crystal, beside a full Rebuild of the same crystal measured in
// the same run.
#include "SameRunRatio.h"
#include "foundation/nod/MwClassInfo.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"
#include "plug/generator/PlugCrystal.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/tree/PlugTree.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr u32 FaceCount = 2000;
constexpr u32 RowLength = 50;

double s_RebuildSeconds = 0.0;

// A grid of unit quads, 50 to a row, over shared vertices.
CCrystalMesh* MakeBenchMesh()
{
    CCrystalMesh* mesh = new CCrystalMesh;
    const u32 rows = FaceCount / RowLength;
    std::vector<CCrystalVertex*> grid((RowLength + 1) * (rows + 1));
    for (u32 j = 0; j <= rows; ++j)
        for (u32 i = 0; i <= RowLength; ++i)
            grid[j * (RowLength + 1) + i] = mesh->AddVertex({f32(i), 0.0f, f32(j)});
    for (u32 j = 0; j < rows; ++j)
        for (u32 i = 0; i < RowLength; ++i)
        {
            const u32 at = j * (RowLength + 1) + i;
            mesh->AddQuad(grid[at], grid[at + 1], grid[at + RowLength + 1], grid[at + RowLength + 2]);
        }
    mesh->m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    return mesh;
}

struct SLiveCrystal
{
    SLiveCrystal()
    {
        CMwClassInfo::InitAll();
        m_Crystal = new CPlugCrystal;
        m_Crystal->SetMesh(MakeBenchMesh());
        m_Root = new CPlugTree;
        m_Crystal->AttachTo(m_Root.Get());
    }
    ~SLiveCrystal() { m_Crystal->Ungenerate(m_Root.Get()); }
    CMwNodRef<CPlugCrystal> m_Crystal;
    CMwNodRef<CPlugTree> m_Root;
};

void BM_CrystalFullRebuildBaseline(benchmark::State& state)
{
    SLiveCrystal live;
    const CBenchLoopClock clock;
    for (auto _ : state)
        live.m_Crystal->Rebuild();
    s_RebuildSeconds = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.counters["faces"] = FaceCount;
}
BENCHMARK(BM_CrystalFullRebuildBaseline)->Unit(benchmark::kMillisecond);

void BM_CrystalUpdateOneMaterial(benchmark::State& state)
{
    SLiveCrystal live;
    CMwNodRef<CPlugShaderMaterial> shaders[2] = {new CPlugShaderMaterial, new CPlugShaderMaterial};
    CCrystalFace* face = live.m_Crystal->GetMesh()->m_Faces[FaceCount / 2];
    u32 turn = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        live.m_Crystal->SetFaceMaterial(face, shaders[turn ^= 1].Get());
        live.m_Crystal->Update();
    }
    const double seconds = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.counters["time_vs_full_rebuild"] = RatioCounter(seconds, s_RebuildSeconds);
}
BENCHMARK(BM_CrystalUpdateOneMaterial)->Unit(benchmark::kMicrosecond);
} // namespace
