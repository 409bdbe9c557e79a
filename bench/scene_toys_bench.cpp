// The weather particles' per-frame update, beside a baseline measured in the
// same run: UpdateAroundCamera over 400 and 4000 rain particles per call,
// per particle, beside a plain loop that writes the same number of sprite
// records into a sprite visual. Both run one scheduler frame (16 ms on a
// manual clock) per call, so particles expire and recycle as in the game.
//
// The particle effect's per-frame step over 10 000 live particles beside a
// plain loop integrating the same number of positions, and a trail's grid
// rebuild (140 rings of a 4-sided tube) beside a plain copy of as many
// vertices, each as a ratio.
//
// The bird flock's neighbour step over 200 birds, every one due at each step,
// beside a plain O(n^2) loop of squared distances over the same positions.
#include "BenchSchedulerClock.h"
#include "SameRunRatio.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsCamera.h"
#include "plug/image/PlugBitmap.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualSprite.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneExtraFlocking.h"
#include "scene/toys/SceneMobilFlockAttractor.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneMobilSnow.h"
#include "scene/toys/SceneToyTrail.h"

#include <vector>

#include <benchmark/benchmark.h>

namespace
{
double s_WriteSecondsPerSprite[2] = {0.0, 0.0};

u32 SlotOf(u32 count)
{
    // A count of 400 maps to slot 0 and 4000 to slot 1, so each rain size is compared with the
    // baseline of the same count; any count above 400 would share slot 1.
    return count > 400 ? 1 : 0;
}

void BM_SpriteWriteBaseline(benchmark::State& state)
{
    const u32 count = static_cast<u32>(state.range(0));
    CBenchSchedulerClock clock;
    // The visual is filled with count sprites before timing, so every SetSprite index from 0 to
    // count-1 already exists and the timed loop only overwrites records.
    CMwNodRef<CPlugVisualSprite> visual(new CPlugVisualSprite);
    const f32 colour[4] = {1, 1, 1, 0.5f};
    for (u32 i = 0; i < count; ++i)
        visual->AddSprite({0, 0, 0}, 2.5f, colour, 0.f, 0.005f);
    const CBenchLoopClock timer;
    u32 frame = 0;
    for (auto _ : state)
    {
        // The baseline also steps the scheduler frame, so its per-sprite time includes the same
        // frame cost that UpdateAroundCamera pays.
        clock.Frame(16);
        ++frame;
        for (u32 i = 0; i < count; ++i)
            visual->SetSprite(i, GmVec3{static_cast<f32>(i), static_cast<f32>(frame), 1.f}, 2.5f, colour,
                              0.1f, 0.005f);
        benchmark::ClobberMemory();
    }
    // Items are iterations times sprites, e.g. 1000 iterations of 4000 give 4 000 000, so
    // SecondsPer yields seconds per sprite; the result lands in the slot for this count.
    const double items = static_cast<double>(state.iterations()) * count;
    s_WriteSecondsPerSprite[SlotOf(count)] = timer.SecondsPer(items);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_SpriteWriteBaseline)->Arg(400)->Arg(4000);

void BM_UpdateAroundCamera(benchmark::State& state)
{
    const u32 count = static_cast<u32>(state.range(0));
    CBenchSchedulerClock clock;
    // Seeding the shared generator with 1 makes the random draws start from the same point in
    // every run.
    GetMwRandom().Seed(1);
    CMwNodRef<CSceneMobilSnow> rain(new CSceneMobilSnow);
    CMwNodRef<CPlugBitmap> texture(new CPlugBitmap);
    CPlugBitmap* textures[] = {texture.Get()};
    const u32 counts[] = {count};
    // One texture and one count, each in a one-element array, so the rain kind is set up with
    // exactly count particles.
    rain->SetupKind(CSceneMobilSnow::Kind_Rain, textures, counts);
    CMwNodRef<CHmsCamera> camera(new CHmsCamera);
    const CBenchLoopClock timer;
    for (auto _ : state)
    {
        clock.Frame(16);
        rain->UpdateAroundCamera(camera.Get());
        benchmark::ClobberMemory();
    }
    const double items = static_cast<double>(state.iterations()) * count;
    // Time per particle divided by the sprite-write time stored for the same count by
    // BM_SpriteWriteBaseline.
    state.counters["time_vs_sprite_writes"] =
        RatioCounter(timer.SecondsPer(items), s_WriteSecondsPerSprite[SlotOf(count)]);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_UpdateAroundCamera)->Arg(400)->Arg(4000);

// ---- Particle effects ----
constexpr u32 ParticleCount = 10000;
// Written by BM_ParticleIntegrateBaseline and read by BM_ParticlesUpdate as the denominator of its
// ratio.
double s_IntegrateSecondsPerParticle = 0.0;

void BM_ParticleIntegrateBaseline(benchmark::State& state)
{
    std::vector<GmVec3> positions(ParticleCount, GmVec3{0.f, 0.f, 0.f});
    std::vector<GmVec3> velocities(ParticleCount, GmVec3{1.f, 2.f, 3.f});
    const GmVec3 force{0.f, -1.5f, 0.f};
    const f32 dt = 0.016f;
    const CBenchLoopClock timer;
    for (auto _ : state)
    {
        for (u32 i = 0; i < ParticleCount; ++i)
        {
            // Position is advanced with the old velocity before the velocity takes the force: an
            // explicit Euler step with dt matching the 16 ms frame.
            positions[i] += velocities[i] * dt;
            velocities[i] += force * dt;
        }
        // DoNotOptimize on the data pointer plus ClobberMemory keep the stores from being dropped
        // as unused.
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
    const double items = static_cast<double>(state.iterations()) * ParticleCount;
    s_IntegrateSecondsPerParticle = timer.SecondsPer(items);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_ParticleIntegrateBaseline);

void BM_ParticlesUpdate(benchmark::State& state)
{
    CBenchSchedulerClock clock;
    GetMwRandom().Seed(1);
    CMwNodRef<CSceneMobilParticlesFX> fx(new CSceneMobilParticlesFX);
    fx->Init(ParticleCount, nullptr, CPlugVisualSprite::ERenderMode_RotatedQuad);
    fx->SetStandAlone(false);
    fx->m_LifeSpanBase = 100000000; // every particle lives through the run
    fx->m_PartCountBase = ParticleCount;
    fx->m_PartCountCoef = 0;
    fx->m_DiamTime1 = 0.3f;
    fx->m_DiamTime2 = 0.6f;
    fx->m_ColTime1 = 0.3f;
    fx->m_ColTime2 = 0.6f;
    // One frame is stepped before the burst, outside the timed loop.
    clock.Frame(16);
    // The burst fills the effect before timing, so each timed Update steps live particles rather
    // than an empty pool.
    fx->EmitBurst({0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 1.f, 0, 0);
    const CBenchLoopClock timer;
    for (auto _ : state)
    {
        clock.Frame(16);
        fx->Update();
        benchmark::ClobberMemory();
    }
    const double items = static_cast<double>(state.iterations()) * ParticleCount;
    state.counters["time_vs_integration"] =
        RatioCounter(timer.SecondsPer(items), s_IntegrateSecondsPerParticle);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_ParticlesUpdate);

// ---- Trails ----
constexpr u32 TrailRings = 140;
constexpr u32 TrailSides = 4;
// (140 + 1) * (4 + 1) = 705 vertices, the count both trail benchmarks divide by.
constexpr u32 TrailVertices = (TrailRings + 1) * (TrailSides + 1);
// Per-vertex copy time from BM_TrailCopyBaseline, the denominator of BM_TrailBuildGeometry's
// ratio.
double s_CopySecondsPerVertex = 0.0;

void BM_TrailCopyBaseline(benchmark::State& state)
{
    std::vector<CPlugVertex> from(TrailVertices, CPlugVertex{{1.f, 2.f, 3.f}, {0.f, 1.f, 0.f}, {1, 1, 1, 1}});
    std::vector<CPlugVertex> to(TrailVertices);
    const CBenchLoopClock timer;
    for (auto _ : state)
    {
        // A plain copy of 705 vertices is the floor the grid rebuild is compared against.
        std::copy(from.begin(), from.end(), to.begin());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    const double items = static_cast<double>(state.iterations()) * TrailVertices;
    s_CopySecondsPerVertex = timer.SecondsPer(items);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_TrailCopyBaseline);

void BM_TrailBuildGeometry(benchmark::State& state)
{
    CBenchSchedulerClock clock;
    CMwNodRef<CSceneMobil> owner(new CSceneMobil);
    CMwNodRef<CSceneToyTrail> trail(new CSceneToyTrail);
    trail->Init(22, owner.Get(), nullptr, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, {0.5f, 0.3f},
                10.f, TrailRings, TrailSides, 1.f, nullptr, false);
    trail->SetActive(true);
    // 150 frames of 80 ms, ten more than there are rings, are stepped before timing.
    for (u32 k = 0; k < TrailRings + 10; ++k)
        clock.Frame(80); // every ring pushed once
    // Rebuilds are timed from the core clock's current time, so the times passed in continue after
    // the warm-up frames.
    u32 now = *clock.GetCore()->GetClock().GetTime();
    const CBenchLoopClock timer;
    for (auto _ : state)
    {
        // Pre-incrementing gives BuildGeometry a strictly increasing time on each call.
        trail->BuildGeometry(++now);
        benchmark::ClobberMemory();
    }
    const double items = static_cast<double>(state.iterations()) * TrailVertices;
    state.counters["time_vs_vertex_copy"] = RatioCounter(timer.SecondsPer(items), s_CopySecondsPerVertex);
    // The rows in use are reported beside the ratio, so a run can be checked for a filled trail.
    state.counters["rows"] = trail->GetRowsInUse();
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_TrailBuildGeometry);

// ---- Bird flocks ----
constexpr u32 FlockBirds = 200;
// Per-bird time of the O(n^2) baseline, read by BM_FlockStepNeighbours.
double s_PairSecondsPerBird = 0.0;

// The birds' places: a 120 x 60 x 120 box above the ground, the same each run.
std::vector<GmVec3> FlockPlaces()
{
    // A local generator with its own fixed seed gives both flock benchmarks the same 200 places on
    // every call.
    CMwRandom random(5);
    // Each draw divides the raw value by 32767 and scales it by size; x and z are then shifted by
    // -60 and y by +20.
    const auto draw = [&](f32 size) { return static_cast<f32>(random.Next()) / 32767.f * size; };
    std::vector<GmVec3> places;
    for (u32 i = 0; i < FlockBirds; ++i)
        places.push_back({draw(120.f) - 60.f, 20.f + draw(60.f), draw(120.f) - 60.f});
    return places;
}

void BM_FlockPairDistancesBaseline(benchmark::State& state)
{
    const std::vector<GmVec3> places = FlockPlaces();
    // Squared lengths are compared with 100 * 100 = 10 000, so no square root is taken.
    const f32 range2 = 100.f * 100.f;
    const CBenchLoopClock timer;
    for (auto _ : state)
    {
        u32 within = 0;
        // Every ordered pair is tested, 200 * 199 = 39 800 per iteration, so each close pair
        // counts twice.
        for (u32 i = 0; i < FlockBirds; ++i)
            for (u32 j = 0; j < FlockBirds; ++j)
                if (j != i && (places[i] - places[j]).GetSquaredLength() <= range2)
                    ++within;
        benchmark::DoNotOptimize(within);
    }
    const double items = static_cast<double>(state.iterations()) * FlockBirds;
    s_PairSecondsPerBird = timer.SecondsPer(items);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_FlockPairDistancesBaseline);

void BM_FlockStepNeighbours(benchmark::State& state)
{
    CBenchSchedulerClock clock;
    GetMwRandom().Seed(1);
    CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* sector = scene->AddNewSector(0);
    CPlugTree* root = new CPlugTree;
    root->AddChild(new CPlugTree);
    root->AddChild(new CPlugTree);
    CMwNodRef<CPlugSolid> model(new CPlugSolid);
    model->SetTree(root);
    // The attractor's spawn count is set to FlockBirds before it joins the sector and the flock.
    CMwNodRef<CSceneMobilFlockAttractor> home(new CSceneMobilFlockAttractor);
    home->m_SpawnCount = FlockBirds;
    GmIso4 at = GmIso4Identity;
    sector->AddMobil(home.Get(), at);
    CMwNodRef<CSceneExtraFlocking> flock(new CSceneExtraFlocking);
    flock->SetBirdModel(model.Get());
    flock->AddAttractor(home.Get());
    flock->m_UpdateFrequency = 0; // Wait(0) is 0: every bird is due at every step
    flock->Start();
    const std::vector<GmVec3> places = FlockPlaces();
    // Bounded by both the flock's real count and the place table, so a flock with fewer birds
    // still indexes only valid places.
    for (u32 i = 0; i < flock->GetBirdCount() && i < FlockBirds; ++i)
    {
        // The identity rotation is kept; only the translation changes per bird.
        at.m_Trans = places[i];
        flock->GetBird(i)->SetLocation(at, sector);
    }
    const CBenchLoopClock timer;
    for (auto _ : state)
    {
        flock->StepNeighbours();
        benchmark::ClobberMemory();
    }
    const double items = static_cast<double>(state.iterations()) * FlockBirds;
    state.counters["time_vs_pair_distances"] = RatioCounter(timer.SecondsPer(items), s_PairSecondsPerBird);
    // The actual bird count is reported, since items are computed as if there were 200 birds.
    state.counters["birds"] = flock->GetBirdCount();
    state.SetItemsProcessed(static_cast<int64_t>(items));
    // The flock is stopped before its attractor is removed from the sector.
    flock->Stop();
    sector->RemoveMobil(home.Get());
}
BENCHMARK(BM_FlockStepNeighbours);
} // namespace
