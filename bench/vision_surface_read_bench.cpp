// The surface read of the screenshot: a 1024 x 768 recording-backend surface
// in a 32-bit and a 16-bit format turned into 24-bit rows, bottom-up, beside
// a plain memory copy of the same surface bytes (vs_memcpy: seconds per
// surface byte over memcpy's).
#include "SameRunRatio.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderProfile.h"
#include "platform/render/RenderStartup.h"
#include "vision/VisionViewportDx8.h"

namespace
{
// The rows buffer for this size is 1024 × 768 × 3 = 2,359,296 bytes, whatever the surface format.
constexpr u32 kWidth = 1024;
constexpr u32 kHeight = 768;

// Set by BM_MemcpySurfaceBytes and read by ReadSurface; the registration order at the end runs the
// copy first.
double s_MemcpySecondsPerByte = 0.0;

// A device of the recording backend and one image surface of the format,
// filled with the project's generator.
struct SSurface
{
    // Each instance builds its own recording system and device; if the device or the surface
    // cannot be made, m_Surface stays empty and the callers skip the benchmark.
    explicit SSurface(u32 format) : m_System(RenderCreateRecordingSystem(RenderProfilePc2()))
    {
        SRenderPresentParameters params{};
        params.m_BackBufferFormat = RenderFormat_X8R8G8B8;
        params.m_Windowed = 1;
        m_System->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing, params,
                               m_Device);
        if (m_Device)
            m_Device->CreateImageSurface(kWidth, kHeight, format, m_Surface);
        if (!m_Surface)
            return;
        // Fills every byte up to the pitch with a fixed-seed linear congruential sequence, taking
        // bits 16 to 23, so both formats and every run see the same bytes.
        u32 state = 12345;
        for (u32 y = 0; y < kHeight; ++y)
        {
            u8* row = m_Surface->GetRow(y);
            for (u32 x = 0; x < m_Surface->GetPitch(); ++x)
            {
                state = state * 214013u + 2531011u;
                row[x] = static_cast<u8>(state >> 16);
            }
        }
    }
    // Counts the whole pitch, padding included; a pitch of 4096 bytes would give 3,145,728. Only
    // valid once m_Surface exists.
    size_t Bytes() const { return size_t(m_Surface->GetPitch()) * kHeight; }

    CRenderRef<CRecordingSystem> m_System;
    CRenderRef<CRenderDevice> m_Device;
    CRenderRef<CRenderSurface> m_Surface;
};

// Copies the 32-bit surface only, and its seconds per byte serve as the denominator for both read
// formats.
void BM_MemcpySurfaceBytes(benchmark::State& state)
{
    SSurface surface(RenderFormat_X8R8G8B8);
    if (!surface.m_Surface)
    {
        state.SkipWithError("no surface");
        return;
    }
    std::vector<u8> to(surface.Bytes());
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        std::memcpy(to.data(), surface.m_Surface->GetBits(), to.size());
        // Keeps the copy from being dropped as unused.
        benchmark::ClobberMemory();
        bytes += to.size();
    }
    s_MemcpySecondsPerByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// The output is always 3 bytes a pixel, but the counted bytes are the source surface's, so the
// 16-bit read is compared per source byte against memcpy.
void ReadSurface(benchmark::State& state, u32 format)
{
    SSurface surface(format);
    if (!surface.m_Surface)
    {
        state.SkipWithError("no surface");
        return;
    }
    std::vector<u8> rows(size_t(kWidth) * kHeight * 3);
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        CVisionViewportDx8::ReadSurfaceRgb(surface.m_Surface.Get(), rows.data(), true);
        benchmark::ClobberMemory();
        bytes += surface.Bytes();
    }
    const double perByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["vs_memcpy"] = RatioCounter(perByte, s_MemcpySecondsPerByte);
}

void BM_ReadSurfaceRgbX8R8G8B8(benchmark::State& state)
{
    ReadSurface(state, RenderFormat_X8R8G8B8);
}

void BM_ReadSurfaceRgbR5G6B5(benchmark::State& state)
{
    ReadSurface(state, RenderFormat_R5G6B5);
}
} // namespace

// The memcpy benchmark must stay first so the reads have a nonzero denominator.
BENCHMARK(BM_MemcpySurfaceBytes);
BENCHMARK(BM_ReadSurfaceRgbX8R8G8B8);
BENCHMARK(BM_ReadSurfaceRgbR5G6B5);
