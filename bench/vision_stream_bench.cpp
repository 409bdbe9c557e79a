// The per-frame vertex streams of the renderer on the recording backend (its
// log off): a 10,000-vertex dynamic visual (position, normal, one texture
// set) prepared and drawn each frame beside a memcpy of the same bytes, and
// 10,000 sorted point sprites each frame beside std::sort of the same keys
// plus the same writes. Each reports its time per frame as a ratio to its
// baseline measured first in the same run, and the vertex bytes per second.
#include "SameRunRatio.h"
#include "VisionBenchViewport.h"

#include "plug/visual/PlugVisualSprite.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionViewportDx8.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr u32 VertexCount = 10000;
constexpr u32 VertexBytes = 32; // XYZ | NORMAL | TEX1
constexpr u32 SpriteBytes = 20;

double s_MemcpySecondsPerFrame = 0.0;
double s_SortSecondsPerFrame = 0.0;

struct SBench : SVisionBenchViewport
{
    CMwNodRef<CPlugVisualTriangles> m_Triangles;
    CMwNodRef<CPlugVisualSprite> m_Sprites;
};

SBench& Bench()
{
    static SBench* s_Bench = nullptr;
    if (s_Bench != nullptr)
        return *s_Bench;
    s_Bench = new SBench;
    CVisionViewportDx8& viewport = *s_Bench->m_Viewport.Get();

    auto* triangles = new CPlugVisualTriangles;
    triangles->SetVertexCount(VertexCount);
    triangles->AddFlags(CPlugVisual::Flag_UseNormal);
    triangles->AddTexCoords(1.f, 1.f, 0.f, 0.f);
    for (u32 i = 0; i < VertexCount; ++i)
        triangles->GetVertices()[i] = {{f32(i), 1.f, 2.f}, {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
    s_Bench->m_Triangles = triangles;
    viewport.VisualAdd(triangles, 0, 0);

    auto* sprites = new CPlugVisualSprite;
    constexpr f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    for (u32 i = 0; i < VertexCount; ++i)
        sprites->AddSprite({f32(i % 97), f32(i % 13), f32((i * 7919) % 10007)}, 1.f, white, 0.f, 1.f);
    sprites->SetSortBackToFront(true);
    s_Bench->m_Sprites = sprites;
    viewport.VisualAdd(sprites, 0, 0);
    return *s_Bench;
}

// A frame's start as the viewport's frame begin makes it for the buffers.
void NextFrame(CVisionViewportDx8& viewport)
{
    ++viewport.m_FrameCount;
    for (SDx8DynamicBuffer& buffer : viewport.m_DynamicVertexBuffers)
        buffer.NewFrame();
}

void BM_MemcpyVertices(benchmark::State& state)
{
    std::vector<u8> source(VertexCount * VertexBytes, 1);
    std::vector<u8> target(source.size());
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    s_MemcpySecondsPerFrame = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * VertexCount * VertexBytes);
}
BENCHMARK(BM_MemcpyVertices);

// Prepares and draws the visual once a frame; the seconds per frame.
double DrawEachFrame(benchmark::State& state, CPlugVisual* visual)
{
    CVisionViewportDx8& viewport = *Bench().m_Viewport.Get();
    Dx8VisualRecord* record = viewport.FindVisualRecord(visual);
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        NextFrame(viewport);
        viewport.PrepareVisual(record, nullptr, 0, nullptr, 0);
        viewport.DrawVisual(record, 0);
    }
    return clock.SecondsPer(static_cast<double>(state.iterations()));
}

void BM_DynamicVisualPerFrame(benchmark::State& state)
{
    const double perFrame = DrawEachFrame(state, Bench().m_Triangles.Get());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * VertexCount * VertexBytes);
    state.counters["ratio_to_memcpy"] = RatioCounter(perFrame, s_MemcpySecondsPerFrame);
}
BENCHMARK(BM_DynamicVisualPerFrame);

void BM_StdSortAndWrites(benchmark::State& state)
{
    std::vector<f32> keys(VertexCount);
    for (u32 i = 0; i < VertexCount; ++i)
        keys[i] = -f32((i * 7919) % 10007);
    std::vector<u32> order(VertexCount);
    std::vector<u8> target(VertexCount * SpriteBytes);
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        for (u32 i = 0; i < VertexCount; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](u32 a, u32 b) { return keys[a] < keys[b]; });
        u8* out = target.data();
        for (u32 i : order)
        {
            const f32 record[5] = {keys[i], 0.f, 0.f, 1.f, 0.f};
            std::memcpy(out, record, SpriteBytes);
            out += SpriteBytes;
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    s_SortSecondsPerFrame = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * VertexCount);
}
BENCHMARK(BM_StdSortAndWrites);

void BM_SortedSpritesPerFrame(benchmark::State& state)
{
    const double perFrame = DrawEachFrame(state, Bench().m_Sprites.Get());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * VertexCount);
    state.counters["ratio_to_std_sort"] = RatioCounter(perFrame, s_SortSecondsPerFrame);
}
BENCHMARK(BM_SortedSpritesPerFrame);
} // namespace
