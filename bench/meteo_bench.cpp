// The wind a boat asks for every step: CSceneToyMeteo::GetFlowAt on a field
// with 16 registered boats casting their wind shadows and 50 gusts and
// lulls, beside the same query on a bare field (no boats, no gusts: the
// baseline, measured first in the same run). A 16-boat fleet asks it 16
// times a frame. Reported: seconds per query and time_vs_bare_field.
#include "SameRunRatio.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyDeventIndicator.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToyMeteoElements.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr u32 BoatCount = 16;
constexpr u32 Queries = 4096;

double s_BaselineSecondsPerQuery = 0.0;

void Init()
{
    CMwClassInfo::InitAll();
}

// A spread of query points over the race area.
GmVec3 QueryPoint(u32 k)
{
    return GmVec3{static_cast<f32>((k * 37) % 400) - 200.0f, 0.0f, static_cast<f32>((k * 91) % 400) - 200.0f};
}

// A boat at (x, z) with a mainsail and a genoa and its shadow computed.
struct SBenchBoat
{
    SBenchBoat(f32 x, f32 z)
    {
        for (u32 kind : {CSceneToyBoat::Sail_GrandVoile, CSceneToyBoat::Sail_VoileAvant})
        {
            CMwNodRef<CPlugTree> tree(new CPlugTree);
            CMwNodRef<CPlugVisualTriangles> visual(new CPlugVisualTriangles);
            visual->SetVertexCount(3);
            const f32 z0 = kind == CSceneToyBoat::Sail_GrandVoile ? -1.0f : 5.0f;
            visual->GetVertices()[0].m_Position = GmVec3{0, 0, z0 + 4};
            visual->GetVertices()[1].m_Position = GmVec3{0, 10, z0};
            visual->GetVertices()[2].m_Position = GmVec3{0, 0, z0};
            tree->SetVisual(visual.Get(), nullptr, false);
            GmIso4 location;
            location.SetIdentity();
            location.SetTranslation(x, 0, z);
            tree->SetLocation(location);
            tree->SetUseLocation(true);
            m_Boat->GetBuiltInSail(kind).AttachTree(tree.Get());
            m_Trees.push_back(tree);
        }
        m_Boat->SetDeventToy(m_Indicator.Get());
        m_Boat->m_fApparantWindIntensity = 10.0f;
        m_Boat->m_fApparentWindDir = 0.5f;
        m_Boat->UpdateWindShadow();
    }

    std::vector<CMwNodRef<CPlugTree>> m_Trees;
    CMwNodRef<CSceneToyBoat> m_Boat{new CSceneToyBoat};
    CMwNodRef<CSceneToyDeventIndicator> m_Indicator{new CSceneToyDeventIndicator};
};

// Asks the field Queries times per iteration; seconds per query.
double RunQueries(benchmark::State& state, const CSceneToyMeteo& field)
{
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        f32 sum = 0.0f;
        for (u32 k = 0; k < Queries; ++k)
        {
            f32 direction = 0.0f, speed = 0.0f, before = 0.0f;
            field.GetFlowAt(QueryPoint(k), direction, speed, before, nullptr);
            sum += direction + speed;
        }
        benchmark::DoNotOptimize(sum);
    }
    const double queries = static_cast<double>(state.iterations()) * Queries;
    state.SetItemsProcessed(static_cast<int64_t>(queries));
    return clock.SecondsPer(queries);
}

void BM_BareFieldBaseline(benchmark::State& state)
{
    Init();
    CMwNodRef<CSceneToyMeteo> field(new CSceneToyMeteo);
    s_BaselineSecondsPerQuery = RunQueries(state, *field);
}
BENCHMARK(BM_BareFieldBaseline);

void BM_FieldWithShadowsAndGusts(benchmark::State& state)
{
    Init();
    CMwNodRef<CSceneToyMeteo> field(new CSceneToyMeteo);
    std::vector<std::unique_ptr<SBenchBoat>> boats;
    for (u32 i = 0; i < BoatCount; ++i)
    {
        boats.push_back(std::make_unique<SBenchBoat>(static_cast<f32>(i % 4) * 100.0f - 150.0f,
                                                     static_cast<f32>(i / 4) * 100.0f - 150.0f));
        boats.back()->m_Boat->SetVent(field.Get());
    }
    // Back and forth from a current: the field makes its gusts and uses them.
    field->SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
    field->SetMeteoType(CSceneToyMeteo::MeteoType_Vent);
    field->m_bUseOscillation = 0;
    CSceneToyMeteoElements* gusts = field->GetMeteoElements();
    gusts->m_MinPosMeteoElement = GmVec2{-200.0f, -200.0f};
    gusts->m_MaxPosMeteoElement = GmVec2{200.0f, 200.0f};
    gusts->Rebuild();
    // Full size: every element acts over its whole box.
    for (u32 i = 0; i < gusts->GetGustCount(); ++i)
        gusts->GetGust(i).m_Life = gusts->GetGust(i).m_TotalLife * 0.5f;
    for (u32 i = 0; i < gusts->GetLullCount(); ++i)
        gusts->GetLull(i).m_Life = gusts->GetLull(i).m_TotalLife * 0.5f;
    gusts->Step();

    const double perQuery = RunQueries(state, *field);
    state.counters["time_vs_bare_field"] = RatioCounter(perQuery, s_BaselineSecondsPerQuery);
    for (auto& boat : boats)
        boat->m_Boat->SetVent(nullptr);
}
BENCHMARK(BM_FieldWithShadowsAndGusts);
} // namespace
