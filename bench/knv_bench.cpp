// Reading and writing a .Knv archive of 100 000 small nodes (a reference
// buffer of expressions, each with one chunk), plain and with a compressed
// body, through memory. Beside them, on the same bytes in the same run: a
// memcpy of the archive (the plain forms report vs_memcpy, their time per
// byte over memcpy's) and liblzo2's own pack and unpack of the body (the
// compressed forms report vs_lzo, their time per byte over the library's).
#include "SameRunRatio.h"

#include <benchmark/benchmark.h>

#include <lzo/lzo1x.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwRefBuffer.h"
#include "script/MwCmdScriptClasses.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

namespace
{
constexpr u32 kNodes = 100000;

CSystemEngine& Engine()
{
    // Class info is set up once, on the first call, before the single engine is built.
    static CSystemEngine* s_Engine = []
    {
        CMwClassInfo::InitAll();
        return new CSystemEngine;
    }();
    return *s_Engine;
}

CMwRefBuffer* Scene()
{
    static CMwRefBuffer* s_Scene = []
    {
        // Engine() runs first so class info exists before any node is made.
        Engine();
        CMwRefBuffer* scene = new CMwRefBuffer;
        scene->AddRef();
        for (u32 i = 0; i < kNodes; ++i)
        {
            CMwCmdExpClass* nod = new CMwCmdExpClass;
            // Expected class ids cycle through 4096 values. For example, i = 5000 gives 5000 &
            // 0xFFF = 904, so the id is 0x0A001000 + 904.
            nod->SetExpectedClassId(0x0A001000u + (i & 0xFFF));
            scene->Add(nod);
        }
        return scene;
    }();
    return s_Scene;
}

// The archive of the scene in the form of the options.
std::unique_ptr<CClassicBufferMemory> Saved(u32 options)
{
    // Every call saves the scene afresh into a new stream owned by the caller.
    auto stream = std::make_unique<CClassicBufferMemory>();
    CSystemNodArchive archive(&Engine());
    archive.SaveToMemoryKeepFid(stream.get(), Scene(), options);
    return stream;
}

// The body of the scene: the chunks a compressed archive packs.
std::unique_ptr<CClassicBufferMemory> Body()
{
    std::unique_ptr<CClassicBufferMemory> plain = Saved(CSystemNodArchive::Option_RFlag);
    const u32 header = 21; // header and an empty reference list
    auto body = std::make_unique<CClassicBufferMemory>();
    // The plain archive minus its first 21 bytes: for an archive of N bytes, the body is N − 21
    // bytes.
    body->Write(plain->GetData() + header, plain->GetSize() - header);
    return body;
}

double s_MemcpySecondsPerByte = 0.0;
double s_LzoPackSecondsPerByte = 0.0;
double s_LzoUnpackSecondsPerByte = 0.0;

void BM_Memcpy(benchmark::State& state)
{
    // The memcpy copies the whole plain archive, header included.
    std::unique_ptr<CClassicBufferMemory> raw = Saved(CSystemNodArchive::Option_RFlag);
    std::vector<u8> copy(raw->GetSize());
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        std::memcpy(copy.data(), raw->GetData(), raw->GetSize());
        benchmark::ClobberMemory();
        bytes += raw->GetSize();
    }
    s_MemcpySecondsPerByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_LzoPack(benchmark::State& state)
{
    // lzo_init must succeed before any other LZO call.
    if (lzo_init() != LZO_E_OK)
    {
        state.SkipWithError("lzo_init failed");
        return;
    }
    std::unique_ptr<CClassicBufferMemory> body = Body();
    // Body size plus a sixteenth plus 67 covers LZO1X's worst-case growth on input that does not
    // compress. For example, a 1 600 000-byte body gets 1 700 067 bytes.
    std::vector<u8> packed(body->GetSize() + body->GetSize() / 16 + 67);
    // Work memory rounded up to whole lzo_align_t units, which keeps it aligned for the
    // compressor.
    std::vector<lzo_align_t> work((LZO1X_1_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t));
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        lzo_uint packedSize = 0;
        lzo1x_1_compress(body->GetData(), body->GetSize(), packed.data(), &packedSize, work.data());
        benchmark::DoNotOptimize(packed.data());
        bytes += body->GetSize();
    }
    s_LzoPackSecondsPerByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_LzoUnpack(benchmark::State& state)
{
    std::unique_ptr<CClassicBufferMemory> body = Body();
    CClassicBufferMemory block;
    block.WriteCompressedBlock(*body);
    // The first 8 bytes the block writes come before the LZO data, so the library is given only
    // what follows them.
    const u8* packed = block.GetData() + 8;
    const lzo_uint packedSize = block.GetSize() - 8;
    std::vector<u8> unpacked(body->GetSize());
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // Goes in as the capacity and comes out as the produced size, so it is reset on every
        // pass.
        lzo_uint unpackedSize = unpacked.size();
        if (lzo1x_decompress_safe(packed, packedSize, unpacked.data(), &unpackedSize, nullptr) != LZO_E_OK)
        {
            state.SkipWithError("the library did not unpack the body");
            break;
        }
        benchmark::DoNotOptimize(unpacked.data());
        // Counting the size the library reports makes the bytes match the body's raw size.
        bytes += unpackedSize;
    }
    s_LzoUnpackSecondsPerByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Bytes count at the body's raw size in both forms.
void Write(benchmark::State& state, u32 options, const double& baseline, const char* counter)
{
    // Both plain and compressed writes count the body's raw size per pass, so the per-byte times
    // line up with memcpy's and liblzo2's.
    const u64 rawBytes = Body()->GetSize();
    CClassicBufferMemory stream;
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // A new archive object each pass, so none of its state carries from one save to the next.
        CSystemNodArchive archive(&Engine());
        if (!archive.SaveToMemoryKeepFid(&stream, Scene(), options))
        {
            state.SkipWithError("the save failed");
            break;
        }
        bytes += rawBytes;
    }
    const double perByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters[counter] = RatioCounter(perByte, baseline);
}

void Read(benchmark::State& state, u32 options, const double& baseline, const char* counter)
{
    const u64 rawBytes = Body()->GetSize();
    // Saved once, outside the timed loop, in the same form as the write.
    std::unique_ptr<CClassicBufferMemory> stream = Saved(options);
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        CSystemNodArchive archive(&Engine());
        CMwNod* nod = nullptr;
        if (!archive.LoadFromMemoryKeepFid(stream.get(), nod))
        {
            state.SkipWithError("the load failed");
            break;
        }
        // The loaded root is held only until the end of the pass, so nodes do not pile up across
        // passes.
        CMwNodRef<CMwNod> release = nod;
        bytes += rawBytes;
    }
    const double perByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters[counter] = RatioCounter(perByte, baseline);
}

void BM_KnvWrite(benchmark::State& state)
{
    // Plain forms are compared with memcpy of the archive.
    Write(state, CSystemNodArchive::Option_RFlag, s_MemcpySecondsPerByte, "vs_memcpy");
}
void BM_KnvRead(benchmark::State& state)
{
    Read(state, CSystemNodArchive::Option_RFlag, s_MemcpySecondsPerByte, "vs_memcpy");
}
void BM_KnvWriteCompressed(benchmark::State& state)
{
    // Compressed forms are compared with liblzo2's own pack and unpack of the body.
    Write(state, CSystemNodArchive::Option_RFlag | CSystemNodArchive::Option_Compressed,
          s_LzoPackSecondsPerByte, "vs_lzo");
}
void BM_KnvReadCompressed(benchmark::State& state)
{
    Read(state, CSystemNodArchive::Option_RFlag | CSystemNodArchive::Option_Compressed,
         s_LzoUnpackSecondsPerByte, "vs_lzo");
}
} // namespace

// Baselines come first so the archive benchmarks read values set in this run.
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_LzoPack);
BENCHMARK(BM_LzoUnpack);
BENCHMARK(BM_KnvWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnvRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnvWriteCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnvReadCompressed)->Unit(benchmark::kMillisecond);
