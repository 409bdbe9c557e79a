// Image decoding, each beside a baseline measured in the same run:
//  - DecodeDxt of a 1024 x 1024 DXT5 level, in MB/s of decoded bytes, beside a
//    memcpy of as many bytes (vs_memcpy: time per byte over memcpy's);
//  - loading a 1024 x 1024 DXT5 DDS file with its mips (written by
//    CPlugFileDds::Save from generated blocks) beside a plain read of the
//    same file (vs_read);
//  - importing the 1024 x 1024 colour JPEG fixture, in MB/s of decoded bytes,
//    beside the JPEG layer's decoding alone of the same bytes (vs_decoder).
#include "SameRunRatio.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "platform/JpegDecoder.h"
#include "plug/image/PlugFileDds.h"
#include "plug/image/PlugFileJpg.h"
#include "system/SystemFileStream.h"
#include "SalvorinPaths.h"

namespace
{
// A decoded level is kSide × kSide × 4 bytes: 1024 × 1024 × 4 = 4 194 304.
constexpr u32 kSide = 1024;

void InitOnce()
{
    CMwClassInfo::InitAll();
}

// A DXT5 image of the side with mips, every block different.
void MakeDxt5(CPlugFileDds& dds)
{
    // Class info is registered before the DDS node is filled.
    InitOnce();
    dds.SetData(kSide, kSide, 4, CPlugFileImg::DXT5, nullptr, 0, true, false, false, nullptr, false);
    // Each byte is taken from bits 16 to 23 of a 32-bit linear congruential state that wraps on
    // overflow. Seed 1 makes the data the same on every run: the first step gives 2 745 024, whose
    // bits 16 to 23 are 41.
    u32 state = 1;
    u8* data = dds.GetData();
    for (u32 i = 0; i < dds.GetDataSize(); ++i)
    {
        state = state * 214013 + 2531011;
        data[i] = static_cast<u8>(state >> 16);
    }
}

std::string DdsPath()
{
    // The lambda runs once per process, on the first call, and writes the file then; later calls
    // return the same path without saving again.
    static const std::string s_Path = []
    {
        const std::string native =
            (std::filesystem::temp_directory_path() / "salvorin_image_bench.dds").string();
        CPlugFileDds dds;
        MakeDxt5(dds);
        dds.Save(CFastString(native.c_str()));
        return native;
    }();
    return s_Path;
}

std::vector<u8> JpegBytes()
{
    // If the fixture cannot be opened, the iterator is at its end at once, the vector is empty and
    // both JPEG benchmarks skip with an error.
    std::ifstream in(std::string(SALVORIN_TEST_DATA) + "/images/big1024.jpg", std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

double s_MemcpySecondsPerByte = 0.0;
double s_ReadSecondsPerFile = 0.0;
double s_DecoderSecondsPerByte = 0.0;

void BM_MemcpyDecodedBytes(benchmark::State& state)
{
    // Copies as many bytes as one decoded level; the source is filled with 1.
    std::vector<u8> from(kSide * kSide * 4, 1), to(from.size());
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        // ClobberMemory keeps the copy from being dropped as unused.
        benchmark::ClobberMemory();
        bytes += from.size();
    }
    s_MemcpySecondsPerByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_DecodeDxt5(benchmark::State& state)
{
    CPlugFileDds dds;
    MakeDxt5(dds);
    std::vector<u8> out(kSide * kSide * 4);
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // The byte count DecodeDxt returns is what the MB/s and the ratio are based on.
        bytes += dds.DecodeDxt(out.data(), 4, 0);
        benchmark::ClobberMemory();
    }
    const double perByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["vs_memcpy"] = RatioCounter(perByte, s_MemcpySecondsPerByte);
}

void BM_ReadDdsFilePlain(benchmark::State& state)
{
    const std::string path = DdsPath();
    // The buffer is sized to the file once, outside the timed loop, so each pass only opens, reads
    // and closes.
    std::vector<u8> bytes(static_cast<size_t>(std::filesystem::file_size(path)));
    u64 files = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        CSystemFileStream file;
        file.Open(path.c_str(), false, false, false);
        file.Read(bytes.data(), static_cast<u32>(bytes.size()));
        file.Close();
        benchmark::ClobberMemory();
        ++files;
    }
    s_ReadSecondsPerFile = clock.SecondsPer(static_cast<double>(files));
    // Bytes are whole files read, which gives this baseline a rate too.
    state.SetBytesProcessed(static_cast<int64_t>(files * bytes.size()));
}

void BM_LoadDdsWithMips(benchmark::State& state)
{
    const std::string path = DdsPath();
    u64 files = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // A fresh node each pass, so every load starts from empty.
        CPlugFileDds dds;
        if (!dds.Load(CFastString(path.c_str())))
        {
            state.SkipWithError("the file did not load");
            break;
        }
        ++files;
    }
    const double perFile = clock.SecondsPer(static_cast<double>(files));
    // vs_read compares per-file times: the full load over a plain read of the same file.
    state.counters["vs_read"] = RatioCounter(perFile, s_ReadSecondsPerFile);
}

void BM_JpegDecoderAlone(benchmark::State& state)
{
    const std::vector<u8> jpeg = JpegBytes();
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        SJpegImage image;
        if (!JpegDecode(jpeg.data(), jpeg.size(), CPlugFileImg::MaxSide, CLASSIC_BLOCK_MAX_RAW_SIZE, image))
        {
            state.SkipWithError("the fixture did not decode");
            break;
        }
        // Counted by the decoded pixel buffer's size, as the import below counts its image size,
        // so both per-byte times measure decoded bytes.
        bytes += image.m_Pixels.size();
    }
    s_DecoderSecondsPerByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_JpegImport(benchmark::State& state)
{
    InitOnce();
    const CFastString path((std::string(SALVORIN_TEST_DATA) + "/images/big1024.jpg").c_str());
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        CPlugFileJpg jpg;
        if (!jpg.ImportFromFile(path))
        {
            state.SkipWithError("the fixture did not import");
            break;
        }
        bytes += jpg.GetImageByteSize();
    }
    const double perByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["vs_decoder"] = RatioCounter(perByte, s_DecoderSecondsPerByte);
}
} // namespace

// Each baseline is registered before the benchmark that reads it.
BENCHMARK(BM_MemcpyDecodedBytes);
BENCHMARK(BM_DecodeDxt5);
BENCHMARK(BM_ReadDdsFilePlain);
BENCHMARK(BM_LoadDdsWithMips);
BENCHMARK(BM_JpegDecoderAlone);
BENCHMARK(BM_JpegImport);
