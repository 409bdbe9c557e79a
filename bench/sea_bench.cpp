// The sea's two hot paths.
//
// CSceneToySea::BuildViewGrid, run for every view that draws the sea: the
// 50 x 50 grid over two moving swells and one fixed swell, beside the same
// grid over an empty swell table (the baseline, measured first in the same
// run: only the corner rays, the fade and the vertex writes are left).
// Reported: time_vs_empty_table and frame_fraction, the share of a 16.7 ms
// frame that one build takes.
//
// CSceneToySea::GetHeight, asked for every hull point of every boat each
// frame: the three-swell table's sum beside one swell's own sample (the
// baseline). Reported: time_vs_one_swell.
#include "SameRunRatio.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmFrustum.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileImg.h"
#include "plug/tree/PlugTreeFrustrum.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToySeaHoule.h"
#include "scene/boat/SceneToySeaHouleFixe.h"
#include "scene/boat/SceneToySeaHouleTable.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double FrameSeconds = 0.0167;
constexpr u32 Queries = 4096;

double s_EmptyGridSeconds = 0.0;
double s_OneSwellSeconds = 0.0;

void Init()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    if (!GetMwIdNameTable())
        CreateMwIdNameTable();
    CMwClassInfo::InitAll();
    s_Done = true;
}

// A 64 x 64 swell texture of rolling heights and some foam.
CMwNodRef<CPlugBitmap> SwellBitmap(u32 seed)
{
    constexpr u32 Size = 64;
    CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
    bitmap->InitEmptyTgaImage(Size, Size, 4, 0);
    for (u32 y = 0; y < Size; ++y)
        for (u32 x = 0; x < Size; ++x)
        {
            u8* texel = bitmap->GetImage()->GetPixelAddress(x, y);
            const f32 wave =
                std::sin(static_cast<f32>(x + seed) * 0.2f) * std::cos(static_cast<f32>(y) * 0.1f);
            texel[2] = static_cast<u8>((x * 7 + y * 13 + seed) & 0xFF);
            texel[3] = static_cast<u8>(128.0f + 100.0f * wave);
        }
    return bitmap;
}

// A sea with its surface; with swells, two moving ones and one fixed one
// across the middle of the view.
struct SBenchSea
{
    explicit SBenchSea(bool withSwells)
    {
        m_Sea->CreateSurface();
        if (!withSwells)
            return;
        CSceneToySeaHouleTable& table = *m_Sea->GetHouleTable();
        m_Houle = table.AddHouleWithTexture(m_First.Get(), 120.0f, 80.0f, 4.0f, 6.0f);
        table.AddHouleWithTexture(m_Second.Get(), 45.0f, 30.0f, 1.5f, 3.0f)->SetDeltaWindAngle(0.7f);
        CMwNodRef<CSceneToySeaHouleFixe> fixe(new CSceneToySeaHouleFixe);
        fixe->SetTexture(m_First.Get());
        fixe->SetRect(-100.0f, 20.0f, 200.0f, 150.0f);
        table.AppendHoule(fixe.Get());
    }

    CMwNodRef<CPlugBitmap> m_First = SwellBitmap(0);
    CMwNodRef<CPlugBitmap> m_Second = SwellBitmap(17);
    CMwNodRef<CSceneToySea> m_Sea{new CSceneToySea};
    CSceneToySeaHoule* m_Houle = nullptr;
};

// A camera 12 above the water looking ahead along +z, 0.3 rad down.
GmIso4 BenchCamera()
{
    GmIso4 iso = GmIso4Identity;
    const f32 c = std::cos(0.3f), s = std::sin(0.3f);
    const f32 rows[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    for (u32 i = 0; i < 9; ++i)
        iso.m_Rot.m[i] = rows[i];
    iso.m_Trans = {0.0f, 12.0f, 0.0f};
    return iso;
}

double RunBuilds(benchmark::State& state, CSceneToySea& sea)
{
    GmFrustum frustum{};
    frustum.SetPerspectiveFov(60.0f, 4.0f / 3.0f, 0.5f, 3000.0f);
    const GmIso4 camera = BenchCamera();
    const CBenchLoopClock clock;
    for (auto _ : state)
        benchmark::DoNotOptimize(sea.BuildViewGrid(sea.GetSeaTree(), frustum, camera));
    const double builds = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(builds));
    return clock.SecondsPer(builds);
}

void BM_SeaGridEmptyTableBaseline(benchmark::State& state)
{
    Init();
    SBenchSea sea(false);
    s_EmptyGridSeconds = RunBuilds(state, *sea.m_Sea);
}
BENCHMARK(BM_SeaGridEmptyTableBaseline);

void BM_SeaGridThreeSwells(benchmark::State& state)
{
    Init();
    SBenchSea sea(true);
    const double perBuild = RunBuilds(state, *sea.m_Sea);
    state.counters["time_vs_empty_table"] = RatioCounter(perBuild, s_EmptyGridSeconds);
    state.counters["frame_fraction"] = RatioCounter(perBuild, FrameSeconds);
}
BENCHMARK(BM_SeaGridThreeSwells);

// Heights at spread points; seconds per query.
template <class Query>
double RunQueries(benchmark::State& state, Query query)
{
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        f32 sum = 0.0f;
        for (u32 k = 0; k < Queries; ++k)
        {
            const f32 x = static_cast<f32>((k * 37) % 400) - 200.0f;
            const f32 z = static_cast<f32>((k * 91) % 400) - 200.0f;
            sum += query(x, z);
        }
        benchmark::DoNotOptimize(sum);
    }
    const double queries = static_cast<double>(state.iterations()) * Queries;
    state.SetItemsProcessed(static_cast<int64_t>(queries));
    return clock.SecondsPer(queries);
}

void BM_OneSwellSampleBaseline(benchmark::State& state)
{
    Init();
    SBenchSea sea(true);
    const CSceneToySeaHoule& houle = *sea.m_Houle;
    s_OneSwellSeconds = RunQueries(state,
                                   [&](f32 x, f32 z)
                                   {
                                       f32 h = 0.0f;
                                       houle.GetHeight(x, z, h, 1.5f);
                                       return h;
                                   });
}
BENCHMARK(BM_OneSwellSampleBaseline);

void BM_SeaGetHeight(benchmark::State& state)
{
    Init();
    SBenchSea sea(true);
    sea.m_Sea->SetClock(1.5f);
    const CSceneToySea& seaToy = *sea.m_Sea;
    const double perQuery = RunQueries(state,
                                       [&](f32 x, f32 z)
                                       {
                                           f32 h = 0.0f;
                                           seaToy.GetHeight(x, z, h);
                                           return h;
                                       });
    state.counters["time_vs_one_swell"] = RatioCounter(perQuery, s_OneSwellSeconds);
}
BENCHMARK(BM_SeaGetHeight);
} // namespace
