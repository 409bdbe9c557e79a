// Throughput of the archive (binary and text) and of compressed blocks, beside
// a plain memory copy of the same bytes. Block pack and unpack report their
// speed over liblzo2's own on the same bytes, measured just before them
// (vs_lzo: 1 is as fast as the library, below 1 slower).
#include "SameRunRatio.h"

#include <benchmark/benchmark.h>

#include <lzo/lzo1x.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"

namespace
{

// Each benchmark here archives, packs or copies the bytes of this many records.
constexpr u32 kRecords = 20000;

// One mixed record, as a node chunk would archive it.
struct Record
{
    u32 id;
    s32 offset;
    f32 position[3];
    u32 visible;
    u16 flags[2];
    u8 colour[4];
    CFastString name;
};

// Built on the first call and kept in a function-local static, so every benchmark works on the
// same 20000 records; later calls return the same vector.
std::vector<Record>& Records()
{
    static std::vector<Record> s_Records = []
    {
        std::vector<Record> records(kRecords);
        u32 state = 12345;
        for (u32 i = 0; i < kRecords; ++i)
        {
            // A linear congruential step in unsigned arithmetic, wrapping modulo 2^32, so the
            // fields vary from record to record but come out the same on every run.
            state = state * 214013u + 2531011u;
            Record& r = records[i];
            r.id = 0x0A001000u + i;
            r.offset = static_cast<s32>(state) >> 8;
            r.position[0] = static_cast<f32>(i) * 0.25f;
            // state >> 20 is 0 to 4095, so the second coordinate runs from -4095 to 0.
            r.position[1] = -static_cast<f32>(state >> 20);
            r.position[2] = 1.5f;
            r.visible = i & 1;
            r.flags[0] = static_cast<u16>(state);
            r.flags[1] = static_cast<u16>(i);
            for (u32 c = 0; c < 4; ++c)
                r.colour[c] = static_cast<u8>(state >> (8 * c));
            // Names mix a '|' and a CR LF pair with two numbers, the second 0 to 999, so the
            // strings differ in length and content.
            r.name.Format("Boat|%u\r\nHull %u", i, state % 1000);
        }
        return records;
    }();
    return s_Records;
}

// Used for both directions: the archive's open mode decides whether each call writes the field or
// reads into it, so writing and reading always walk the same field order.
void ArchiveRecords(CClassicArchive& archive, std::vector<Record>& records)
{
    for (Record& r : records)
    {
        archive.ArchiveNat32(&r.id, 1, true);
        archive.ArchiveInt32(&r.offset);
        archive.ArchiveReal(r.position, 3);
        archive.ArchiveBool(&r.visible);
        archive.ArchiveNat16(r.flags, 2);
        archive.ArchiveNat8(r.colour, 4);
        archive.ArchiveString(&r.name);
    }
}

// The archived bytes of the record set in one form.
CClassicBufferMemory* Serialised(bool text)
{
    // The caller owns the returned stream; the callers here hold it in a unique_ptr.
    CClassicBufferMemory* stream = new CClassicBufferMemory();
    CClassicArchive archive;
    archive.OpenWrite(stream, true);
    archive.SetText(text);
    ArchiveRecords(archive, Records());
    archive.CloseWrite();
    return stream;
}

void Write(benchmark::State& state, bool text)
{
    CClassicBufferMemory stream;
    u64 bytes = 0;
    for (auto _ : state)
    {
        CClassicArchive archive;
        archive.OpenWrite(&stream, true);
        archive.SetText(text);
        ArchiveRecords(archive, Records());
        archive.CloseWrite();
        bytes += stream.GetSize();
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void Read(benchmark::State& state, bool text)
{
    // Serialised once before the loop, so only the parsing is timed; each pass reads into its own
    // vector, leaving Records() untouched.
    std::unique_ptr<CClassicBufferMemory> stream(Serialised(text));
    std::vector<Record> records(kRecords);
    u64 bytes = 0;
    for (auto _ : state)
    {
        CClassicArchive archive;
        archive.OpenRead(stream.get(), true);
        archive.SetText(text);
        ArchiveRecords(archive, records);
        archive.CloseRead();
        bytes += stream->GetSize();
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_ArchiveWriteBinary(benchmark::State& state)
{
    Write(state, false);
}
void BM_ArchiveReadBinary(benchmark::State& state)
{
    Read(state, false);
}
void BM_ArchiveWriteText(benchmark::State& state)
{
    Write(state, true);
}
void BM_ArchiveReadText(benchmark::State& state)
{
    Read(state, true);
}

// Block throughput counts the raw (unpacked) bytes.

double s_LzoPackSecondsPerByte = 0.0;
// Set by the library benchmarks and read by the block benchmarks registered after them; they stay
// 0 when a library benchmark is filtered out or fails before any bytes count, and vs_lzo then
// reads 0.
double s_LzoUnpackSecondsPerByte = 0.0;

// The library alone: LZO1X-1 into a buffer and with a work area made once.
void BM_LzoPack(benchmark::State& state)
{
    if (lzo_init() != LZO_E_OK)
    {
        state.SkipWithError("lzo_init failed");
        return;
    }
    std::unique_ptr<CClassicBufferMemory> raw(Serialised(false));
    // Room beyond the input for data that does not compress: a 1000-byte input gets 1000 + 62 + 67
    // = 1129 bytes.
    std::vector<u8> packed(raw->GetSize() + raw->GetSize() / 16 + 67);
    // LZO1X_1_MEM_COMPRESS bytes rounded up to whole lzo_align_t elements, so the work area is
    // aligned for the library.
    std::vector<lzo_align_t> work((LZO1X_1_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t));
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        lzo_uint packedSize = 0;
        lzo1x_1_compress(raw->GetData(), raw->GetSize(), packed.data(), &packedSize, work.data());
        benchmark::DoNotOptimize(packed.data());
        bytes += raw->GetSize();
    }
    s_LzoPackSecondsPerByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_LzoUnpack(benchmark::State& state)
{
    std::unique_ptr<CClassicBufferMemory> raw(Serialised(false));
    CClassicBufferMemory block;
    block.WriteCompressedBlock(*raw);
    // The block's payload goes straight to the library, so the library and BM_BlockUnpack unpack
    // the same compressed bytes.
    const u8* packed = block.GetData() + 8; // after the two sizes
    const lzo_uint packedSize = block.GetSize() - 8;
    std::vector<u8> unpacked(raw->GetSize());
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // In and out: the room in the output buffer going in, the unpacked size coming back; any
        // size other than the raw size counts as failure.
        lzo_uint unpackedSize = unpacked.size();
        if (lzo1x_decompress_safe(packed, packedSize, unpacked.data(), &unpackedSize, nullptr) != LZO_E_OK ||
            unpackedSize != raw->GetSize())
        {
            state.SkipWithError("the library did not unpack the block");
            break;
        }
        benchmark::DoNotOptimize(unpacked.data());
        bytes += unpackedSize;
    }
    s_LzoUnpackSecondsPerByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_BlockPack(benchmark::State& state)
{
    std::unique_ptr<CClassicBufferMemory> raw(Serialised(false));
    CClassicBufferMemory packed;
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // Emptied each pass, so the buffer holds one block after the loop and the size ratio below
        // is that of a single pack.
        packed.Clear();
        packed.WriteCompressedBlock(*raw);
        bytes += raw->GetSize();
        benchmark::DoNotOptimize(packed.GetData());
    }
    const double perByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // Packed size over raw size: 0.4 would mean the block takes 40% of the raw bytes.
    state.counters["ratio"] = static_cast<double>(packed.GetSize()) / raw->GetSize();
    state.counters["vs_lzo"] = RatioCounter(s_LzoPackSecondsPerByte, perByte);
}

void BM_BlockUnpack(benchmark::State& state)
{
    std::unique_ptr<CClassicBufferMemory> raw(Serialised(false));
    CClassicBufferMemory packed;
    packed.WriteCompressedBlock(*raw);
    std::unique_ptr<CClassicBufferMemory> unpacked;
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // Back to the start, so each pass reads the same block.
        packed.Rewind();
        // reset frees the previous pass's buffer; the last one is kept for the check after the
        // loop.
        unpacked.reset(packed.ReadCompressedBlock());
        if (!unpacked)
        {
            state.SkipWithError("the block did not read back");
            break;
        }
        bytes += unpacked->GetSize();
    }
    const double perByte = clock.SecondsPer(static_cast<double>(bytes));
    // Checked after the clock is read, so the comparison stays out of the time; only the last
    // pass's bytes are compared.
    if (unpacked && !unpacked->IsEqual(*raw))
        state.SkipWithError("the block read back different bytes");
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["vs_lzo"] = RatioCounter(s_LzoUnpackSecondsPerByte, perByte);
}

void BM_Memcpy(benchmark::State& state)
{
    std::unique_ptr<CClassicBufferMemory> raw(Serialised(false));
    std::vector<u8> copy(raw->GetSize());
    u64 bytes = 0;
    for (auto _ : state)
    {
        std::memcpy(copy.data(), raw->GetData(), raw->GetSize());
        benchmark::ClobberMemory();
        bytes += raw->GetSize();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

} // namespace

BENCHMARK(BM_ArchiveWriteBinary);
BENCHMARK(BM_ArchiveReadBinary);
BENCHMARK(BM_ArchiveWriteText);
BENCHMARK(BM_ArchiveReadText);
// Each library benchmark is registered just before its block counterpart, which reads the per-byte
// time the library benchmark stores.
BENCHMARK(BM_LzoPack);
BENCHMARK(BM_BlockPack);
BENCHMARK(BM_LzoUnpack);
BENCHMARK(BM_BlockUnpack);
BENCHMARK(BM_Memcpy);
