// The pixel conversion of a texture fill: a 1024 x 1024 image of 3-byte
// pixels packed into R5G6B5 rows, beside a plain memory copy of the same
// source bytes (vs_memcpy: seconds per source byte over memcpy's).
#include "SameRunRatio.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/render/RenderTypes.h"
#include "vision/Dx8TextureFormat.h"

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
} // namespace

BENCHMARK(BM_MemcpyImageBytes);
BENCHMARK(BM_ConvertRgbToR5G6B5);
