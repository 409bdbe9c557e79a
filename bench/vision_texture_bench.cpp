// The pixel conversion of a texture fill: a 1024 x 1024 image of 3-byte
// pixels packed into R5G6B5 rows, beside a plain memory copy of the same
// source bytes (vs_memcpy: seconds per source byte over memcpy's).
// The camera drawer's blur of a 256 x 256 render texture with 9 taps on the
// recording backend, beside one plain DrawPass of the same texture
// (vs_draw_pass: seconds per blur over seconds per pass; four draws a blur).
#include "SameRunRatio.h"
#include "VisionBenchViewport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "vision/Dx8TextureFormat.h"
#include "vision/VisionCameraDrawer.h"

namespace
{
constexpr u32 kSide = 1024;

double s_MemcpySecondsPerByte = 0.0;

std::vector<u8> SourcePixels()
{
    std::vector<u8> pixels(static_cast<size_t>(kSide) * kSide * 3);
    u32 state = 12345;
    for (u8& byte : pixels)
    {
        state = state * 214013u + 2531011u;
        byte = static_cast<u8>(state >> 16);
    }
    return pixels;
}

void BM_MemcpyImageBytes(benchmark::State& state)
{
    const std::vector<u8> from = SourcePixels();
    std::vector<u8> to(from.size());
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
        bytes += from.size();
    }
    s_MemcpySecondsPerByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_ConvertRgbToR5G6B5(benchmark::State& state)
{
    const std::vector<u8> from = SourcePixels();
    std::vector<u8> to(static_cast<size_t>(kSide) * kSide * 2);
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        for (u32 row = 0; row < kSide; ++row)
            Dx8ConvertRow(RenderFormat_R5G6B5, to.data() + static_cast<size_t>(row) * kSide * 2,
                          from.data() + static_cast<size_t>(row) * kSide * 3, kSide, 3, nullptr);
        benchmark::ClobberMemory();
        bytes += from.size();
    }
    const double perByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["vs_memcpy"] = RatioCounter(perByte, s_MemcpySecondsPerByte);
}

// Two 256 x 256 render textures on a recording viewport, a drawer and a
// shader sampling the first.
struct SBlurBench
{
    static constexpr u32 Side = 256;
    SVisionBenchViewport m_Bench;
    CMwNodRef<CPlugBitmap> m_Source;
    CMwNodRef<CPlugBitmap> m_Work;
    CMwNodRef<CPlugShaderApply> m_Shader;
    CVisionCameraDrawer m_Drawer;

    SBlurBench() : m_Drawer(m_Bench.m_Viewport.Get(), nullptr)
    {
        CVisionViewportDx8& v = *m_Bench.m_Viewport.Get();
        v.CreateDeviceResources();
        v.m_VideoByteFree = 64 << 20;
        v.PrepareDefaultRecords();
        CHmsViewRect whole;
        v.RectToPixels(whole);
        v.PushViewRect(whole);
        m_Source = Texture(v);
        m_Work = Texture(v);
        m_Shader = new CPlugShaderApply;
        m_Shader->AddBitmapApply(m_Source.Get(), 1, 0);
        // The recording device copies its state with each of its first
        // draws: both loops run past them.
        for (size_t i = 0; i < RecordingDrawLimit; ++i)
            m_Drawer.DrawPass(m_Work.Get(), m_Shader.Get());
    }
    static CPlugBitmap* Texture(CVisionViewportDx8& v)
    {
        CPlugBitmap* bitmap = new CPlugBitmap;
        bitmap->InitRenderImage(Side, Side, 1, false, CPlugBitmap::Kind_Static);
        bitmap->SetMipMapOptions(false, false, false, false, false);
        v.BitmapAdd(bitmap);
        return bitmap;
    }
};

double s_DrawPassSeconds = 0.0;

void BM_DrawPass256(benchmark::State& state)
{
    SBlurBench bench;
    u64 passes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        bench.m_Drawer.DrawPass(bench.m_Work.Get(), bench.m_Shader.Get());
        ++passes;
    }
    s_DrawPassSeconds = clock.SecondsPer(static_cast<double>(passes));
}

void BM_Blur9Taps256(benchmark::State& state)
{
    SBlurBench bench;
    u64 blurs = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        bench.m_Drawer.Blur(bench.m_Source.Get(), bench.m_Work.Get(), 9, 4.f, 1.f);
        ++blurs;
    }
    state.counters["vs_draw_pass"] =
        RatioCounter(clock.SecondsPer(static_cast<double>(blurs)), s_DrawPassSeconds);
}
} // namespace

BENCHMARK(BM_MemcpyImageBytes);
BENCHMARK(BM_ConvertRgbToR5G6B5);
BENCHMARK(BM_DrawPass256);
BENCHMARK(BM_Blur9Taps256);
