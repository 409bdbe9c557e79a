// Bitmap work, each beside a baseline measured in the same run:
//  - GenerateMipMaps of a 1024 x 1024 RGBA image, in MB/s of the chain's
//    bytes, beside memcpy of as many bytes (vs_memcpy);
//  - AddSpecularLight per texel of a 256 x 256 entry beside ClearTexels of
//    the same rectangle (vs_clear);
//  - FillFrame of a 256 x 256 video frame beside memcpy of the frame's bytes
//    (vs_memcpy).
#include "SameRunRatio.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileAvi.h"
#include "plug/image/PlugFileTga.h"

namespace
{
constexpr u32 kMipSide = 1024;
constexpr u32 kSide = 256;

void InitOnce()
{
    CMwClassInfo::InitAll();
}

CMwNodRef<CPlugBitmap> MakeMipBitmap()
{
    CMwNodRef<CPlugFileTga> tga = new CPlugFileTga;
    // A 1024 x 1024 image with 4 bytes a texel, BGRA, allocated empty and filled below.
    tga->SetData(kMipSide, kMipSide, 4, CPlugFileImg::BGRA, nullptr, 0, false, false, false, nullptr, false);
    u8* data = tga->GetData();
    for (u32 i = 0; i < kMipSide * kMipSide * 4; ++i)
        data[i] = static_cast<u8>(i * 7 + (i >> 12));
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    bitmap->SetImage(tga.Get());
    return bitmap;
}

// The bytes of the whole chain down to 1 x 1.
u64 ChainBytes()
{
    u64 bytes = 0;
    // Halves until 0: 1024 x 1024 x 4 down to 1 x 1 x 4, 11 levels, 5592404 bytes in all.
    for (u32 side = kMipSide; side; side /= 2)
        bytes += u64{side} * side * 4;
    return bytes;
}

// Baselines, each set by a memcpy or clear benchmark registered before the benchmark that reads
// it; a baseline that did not run leaves the ratio 0.
double s_MipMemcpySecondsPerByte = 0.0;
double s_ClearSecondsPerTexel = 0.0;
double s_FrameMemcpySecondsPerByte = 0.0;

// Copies size bytes per pass and stores the seconds per byte in secondsPerByte for the ratio.
void MemcpyBytes(benchmark::State& state, size_t size, double& secondsPerByte)
{
    std::vector<u8> from(size, 1), to(size);
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), size);
        benchmark::ClobberMemory();
        bytes += size;
    }
    secondsPerByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_MemcpyMipChain(benchmark::State& state)
{
    MemcpyBytes(state, static_cast<size_t>(ChainBytes()), s_MipMemcpySecondsPerByte);
}

void BM_GenerateMipMaps(benchmark::State& state)
{
    InitOnce();
    double seconds = 0.0;
    u64 bytes = 0;
    for (auto _ : state)
    {
        // A fresh bitmap each time: a bitmap whose image holds mips keeps them.
        state.PauseTiming();
        CMwNodRef<CPlugBitmap> bitmap = MakeMipBitmap();
        state.ResumeTiming();
        // This clock wraps only GenerateMipMaps, so building the bitmap stays out of the seconds
        // summed for vs_memcpy.
        const CBenchLoopClock clock;
        benchmark::DoNotOptimize(bitmap->GenerateMipMaps());
        seconds += clock.SecondsPer(1.0);
        bytes += ChainBytes();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // With no bytes the per-byte time is 0 rather than a division by zero, and the ratio reads 0.
    state.counters["vs_memcpy"] =
        RatioCounter(bytes ? seconds / static_cast<double>(bytes) : 0.0, s_MipMemcpySecondsPerByte);
}

void BM_ClearTexels(benchmark::State& state)
{
    std::vector<u8> texels(kSide * kSide * 4, 9);
    u64 count = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // Rows are 256 x 4 = 1024 bytes apart, the same pitch as the specular pass.
        CPlugBitmap::ClearTexels(kSide, kSide, 4, texels.data(), kSide * 4);
        benchmark::ClobberMemory();
        count += kSide * kSide;
    }
    s_ClearSecondsPerTexel = clock.SecondsPer(static_cast<double>(count));
}

void BM_AddSpecularLight(benchmark::State& state)
{
    InitOnce();
    std::vector<u8> texels(kSide * kSide * 4, 0);
    u64 count = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // Same rectangle and pitch as ClearTexels, so vs_clear compares the cost per texel of the
        // two.
        CPlugBitmap::AddSpecularLight(kSide, kSide, 4, texels.data(), kSide * 4, GmVec3{0.3f, 0.4f, 0.866f},
                                      0x00FFC080u, 12.0f);
        benchmark::ClobberMemory();
        count += kSide * kSide;
    }
    state.counters["vs_clear"] =
        RatioCounter(clock.SecondsPer(static_cast<double>(count)), s_ClearSecondsPerTexel);
}

// A source whose next time lookup gives the other of two frames, so that
// every fill writes a frame.
class CAlternatingSource : public CVideoSourceScripted
{
public:
    CAlternatingSource() : CVideoSourceScripted(kSide, kSide, 40)
    {
        AddSolidFrame(10, 20, 30);
        AddSolidFrame(40, 50, 60);
    }
    // Counts calls: 1, 2, 3, 4 give 1, 0, 1, 0, so each lookup picks the other frame; mutable
    // since the override is const.
    int32_t TimeToSample(uint32_t) const override { return static_cast<int32_t>(++m_Calls & 1); }

private:
    mutable uint32_t m_Calls = 0;
};

// Ignores the name and always reports success.
std::unique_ptr<IVideoSource> OpenAlternating(const std::string&, IVideoSource::EOpenResult& result)
{
    result = IVideoSource::Open_Ok;
    return std::make_unique<CAlternatingSource>();
}

void BM_MemcpyFrame(benchmark::State& state)
{
    MemcpyBytes(state, size_t{IVideoSource::RowBytes(kSide)} * kSide, s_FrameMemcpySecondsPerByte);
}

void BM_FillFrame(benchmark::State& state)
{
    InitOnce();
    // The opener is swapped only around Open and put back before the result is checked, so later
    // opens use the previous one even when this one fails.
    const VideoSourceOpener old = CPlugFileAvi::s_Opener;
    CPlugFileAvi::s_Opener = &OpenAlternating;
    CMwNodRef<CPlugFileAvi> video = new CPlugFileAvi;
    const bool opened = video->Open("Bench.avi");
    CPlugFileAvi::s_Opener = old;
    if (!opened)
    {
        state.SkipWithError("the video did not open");
        return;
    }
    std::vector<u8> texels(kSide * kSide * 4);
    // Counted with the same RowBytes-based size as BM_MemcpyFrame, so the two per-byte times
    // compare.
    const u64 frameBytes = u64{IVideoSource::RowBytes(kSide)} * kSide;
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        CPlugFileAvi::FillFrame(video.Get(), nullptr, 4, true, texels.data(), kSide * 4);
        benchmark::ClobberMemory();
        bytes += frameBytes;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["vs_memcpy"] =
        RatioCounter(clock.SecondsPer(static_cast<double>(bytes)), s_FrameMemcpySecondsPerByte);
}
} // namespace

BENCHMARK(BM_MemcpyMipChain);
BENCHMARK(BM_GenerateMipMaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearTexels);
BENCHMARK(BM_AddSpecularLight);
BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_FillFrame);
