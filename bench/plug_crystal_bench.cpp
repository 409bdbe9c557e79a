// The crystal's live update after one face's material change on a
// 2 000-face crystal, beside a full Rebuild of the same crystal measured in
// the same run. A building of 16 x 16 x 4 cells with placed patterns
// regenerated with no change, beside the same building regenerated with
// every instance marked dirty.
#include "SameRunRatio.h"
#include "foundation/nod/MwClassInfo.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalGridCell.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"
#include "plug/generator/BuildingPatternInstance.h"
#include "plug/generator/PlugBuildingKit.h"
#include "plug/generator/PlugBuildingPattern.h"
#include "plug/generator/PlugCrystal.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeBuilding.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr u32 FaceCount = 2000;
// 2 000 faces at 50 to a row give 40 rows.
constexpr u32 RowLength = 50;

double s_RebuildSeconds = 0.0;

// A grid of unit quads, 50 to a row, over shared vertices.
CCrystalMesh* MakeBenchMesh()
{
    CCrystalMesh* mesh = new CCrystalMesh;
    const u32 rows = FaceCount / RowLength;
    // The vertices are shared between neighbouring quads: (50 + 1) × (40 + 1) = 2 091 of them.
    std::vector<CCrystalVertex*> grid((RowLength + 1) * (rows + 1));
    for (u32 j = 0; j <= rows; ++j)
        for (u32 i = 0; i <= RowLength; ++i)
            grid[j * (RowLength + 1) + i] = mesh->AddVertex({f32(i), 0.0f, f32(j)});
    for (u32 j = 0; j < rows; ++j)
        for (u32 i = 0; i < RowLength; ++i)
        {
            // at is the quad's corner (i, j). at + 1 is (i + 1, j), at + 51 is (i, j + 1) and at +
            // 52 is (i + 1, j + 1).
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
    // The crystal is ungenerated from the root before the two references are released.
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
    // Index 1 000 is the first face of row 20, halfway through the mesh.
    CCrystalFace* face = live.m_Crystal->GetMesh()->m_Faces[FaceCount / 2];
    u32 turn = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // turn ^= 1 gives 1, 0, 1, 0 and so on, so every iteration assigns a material different
        // from the previous one. Update therefore always has a real change to apply.
        live.m_Crystal->SetFaceMaterial(face, shaders[turn ^= 1].Get());
        live.m_Crystal->Update();
    }
    const double seconds = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.counters["time_vs_full_rebuild"] = RatioCounter(seconds, s_RebuildSeconds);
}
BENCHMARK(BM_CrystalUpdateOneMaterial)->Unit(benchmark::kMicrosecond);

// A building of 16 x 16 x 4 cells, one in four of the ground cells holding
// an instance of a one-cell pattern, generated once.
struct SBenchBuilding
{
    static constexpr s32 SizeI = 16;
    static constexpr s32 SizeJ = 16;
    // The building holds 16 × 16 × 4 = 1 024 cells.
    static constexpr s32 SizeK = 4;

    SBenchBuilding()
    {
        CMwClassInfo::InitAll();
        m_Tree = new CPlugTreeBuilding;
        m_Kit = new CPlugBuildingKit;
        auto shape = std::make_unique<CCrystalBuilding>();
        // The pattern is a single cell at the origin, in the same state as the ground cells it
        // will be placed on.
        shape->CreateCell(0, 0, 0)->SetState(85);
        CMwNodRef<CPlugSolid> model = new CPlugSolid;
        model->SetTree(new CPlugTree);
        m_Pattern = new CPlugBuildingPattern;
        m_Pattern->SetBuilding(std::move(shape), model.Get());
        m_Kit->AddPattern(m_Pattern.Get());
        m_Tree->AddKit(m_Kit.Get());
        CCrystalBuilding& grid = m_Tree->GetBuilding();
        for (s32 k = 0; k < SizeK; ++k)
            for (s32 j = 0; j < SizeJ; ++j)
                for (s32 i = 0; i < SizeI; ++i)
                {
                    // The ground layer (k = 0) gets state 85 and the three layers above it get 15.
                    grid.CreateCell(i, j, k)->SetState(k == 0 ? 85 : 15);
                    // Only ground cells with even i and even j get an instance: 8 × 8 = 64 of
                    // them, one in four of the 256 ground cells.
                    if (k == 0 && i % 2 == 0 && j % 2 == 0)
                    {
                        auto* instance = new CBuildingPatternInstance;
                        instance->m_PatternId = m_Pattern->GetId();
                        instance->m_Location.m_Trans.Set(-f32(i), 0.f, f32(j));
                        grid.SetCell({i, j, k}, instance, {});
                    }
                }
        // The building is generated once here, so the no-change benchmark starts from placements
        // that are already up to date.
        m_Tree->Generate(false);
    }
    void MarkEveryInstanceDirty()
    {
        // Setting m_IsDirty on the instance of every placement makes the next Generate treat all
        // of them as changed.
        for (const CPlugTreeBuilding::BuildingPlacement& placement : m_Tree->GetPlacements())
            placement.m_Instance->m_IsDirty = 1;
    }
    CMwNodRef<CPlugTreeBuilding> m_Tree;
    CMwNodRef<CPlugBuildingKit> m_Kit;
    CMwNodRef<CPlugBuildingPattern> m_Pattern;
};

// This is the time per all-dirty Generate. BM_BuildingGenerateNoChange divides its own time by it,
// so the all-dirty benchmark must run first.
double s_BuildingAllDirtySeconds = 0.0;

void BM_BuildingGenerateAllDirtyBaseline(benchmark::State& state)
{
    SBenchBuilding building;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        building.MarkEveryInstanceDirty();
        building.m_Tree->Generate(false);
    }
    s_BuildingAllDirtySeconds = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.counters["placements"] = building.m_Tree->GetPlacements().GetCount();
}
BENCHMARK(BM_BuildingGenerateAllDirtyBaseline)->Unit(benchmark::kMillisecond);

void BM_BuildingGenerateNoChange(benchmark::State& state)
{
    SBenchBuilding building;
    const CBenchLoopClock clock;
    for (auto _ : state)
        building.m_Tree->Generate(false);
    const double seconds = clock.SecondsPer(static_cast<double>(state.iterations()));
    // A value well below 1 means a Generate with nothing dirty costs only a small part of
    // regenerating every instance.
    state.counters["time_vs_all_dirty"] = RatioCounter(seconds, s_BuildingAllDirtySeconds);
}
BENCHMARK(BM_BuildingGenerateNoChange)->Unit(benchmark::kMillisecond);
} // namespace
