// The weather particles' per-frame update, beside a baseline measured in the
// same run: UpdateAroundCamera over 400 and 4000 rain particles per call,
// per particle, beside a plain loop that writes the same number of sprite
// records into a sprite visual. Both run one scheduler frame (16 ms on a
// manual clock) per call, so particles expire and recycle as in the game.
#include "BenchSchedulerClock.h"
#include "SameRunRatio.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsCamera.h"
#include "plug/image/PlugBitmap.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualSprite.h"
#include "scene/toys/SceneMobilSnow.h"

#include <benchmark/benchmark.h>

namespace
{
double s_WriteSecondsPerSprite[2] = {0.0, 0.0};

u32 SlotOf(u32 count)
{
    return count > 400 ? 1 : 0;
}

void BM_SpriteWriteBaseline(benchmark::State& state)
{
    const u32 count = static_cast<u32>(state.range(0));
    CBenchSchedulerClock clock;
    CMwNodRef<CPlugVisualSprite> visual(new CPlugVisualSprite);
    const f32 colour[4] = {1, 1, 1, 0.5f};
    for (u32 i = 0; i < count; ++i)
        visual->AddSprite({0, 0, 0}, 2.5f, colour, 0.f, 0.005f);
    const CBenchLoopClock timer;
    u32 frame = 0;
    for (auto _ : state)
    {
        clock.Frame(16);
        ++frame;
        for (u32 i = 0; i < count; ++i)
            visual->SetSprite(i, GmVec3{static_cast<f32>(i), static_cast<f32>(frame), 1.f}, 2.5f, colour,
                              0.1f, 0.005f);
        benchmark::ClobberMemory();
    }
    const double items = static_cast<double>(state.iterations()) * count;
    s_WriteSecondsPerSprite[SlotOf(count)] = timer.SecondsPer(items);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_SpriteWriteBaseline)->Arg(400)->Arg(4000);

void BM_UpdateAroundCamera(benchmark::State& state)
{
    const u32 count = static_cast<u32>(state.range(0));
    CBenchSchedulerClock clock;
    GetMwRandom().Seed(1);
    CMwNodRef<CSceneMobilSnow> rain(new CSceneMobilSnow);
    CMwNodRef<CPlugBitmap> texture(new CPlugBitmap);
    CPlugBitmap* textures[] = {texture.Get()};
    const u32 counts[] = {count};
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
    state.counters["time_vs_sprite_writes"] =
        RatioCounter(timer.SecondsPer(items), s_WriteSecondsPerSprite[SlotOf(count)]);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_UpdateAroundCamera)->Arg(400)->Arg(4000);
} // namespace
