// Throughput of the archive (binary and text) and of compressed blocks, beside
// a plain memory copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"

namespace
{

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

std::vector<Record>& Records()
{
    static std::vector<Record> s_Records = []
    {
        std::vector<Record> records(kRecords);
        u32 state = 12345;
        for (u32 i = 0; i < kRecords; ++i)
        {
            state = state * 214013u + 2531011u;
            Record& r = records[i];
            r.id = 0x0A001000u + i;
            r.offset = static_cast<s32>(state) >> 8;
            r.position[0] = static_cast<f32>(i) * 0.25f;
            r.position[1] = -static_cast<f32>(state >> 20);
            r.position[2] = 1.5f;
            r.visible = i & 1;
            r.flags[0] = static_cast<u16>(state);
            r.flags[1] = static_cast<u16>(i);
            for (u32 c = 0; c < 4; ++c)
                r.colour[c] = static_cast<u8>(state >> (8 * c));
            r.name.Format("Boat|%u\r\nHull %u", i, state % 1000);
        }
        return records;
    }();
    return s_Records;
}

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
void BM_BlockPack(benchmark::State& state)
{
    std::unique_ptr<CClassicBufferMemory> raw(Serialised(false));
    CClassicBufferMemory packed;
    u64 bytes = 0;
    for (auto _ : state)
    {
        packed.Clear();
        packed.WriteCompressedBlock(*raw);
        bytes += raw->GetSize();
        benchmark::DoNotOptimize(packed.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["ratio"] = static_cast<double>(packed.GetSize()) / raw->GetSize();
}

void BM_BlockUnpack(benchmark::State& state)
{
    std::unique_ptr<CClassicBufferMemory> raw(Serialised(false));
    CClassicBufferMemory packed;
    packed.WriteCompressedBlock(*raw);
    u64 bytes = 0;
    for (auto _ : state)
    {
        packed.Rewind();
        std::unique_ptr<CClassicBufferMemory> unpacked(packed.ReadCompressedBlock());
        if (!unpacked || !unpacked->IsEqual(*raw))
        {
            state.SkipWithError("the block did not read back");
            break;
        }
        bytes += unpacked->GetSize();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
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
BENCHMARK(BM_BlockPack);
BENCHMARK(BM_BlockUnpack);
BENCHMARK(BM_Memcpy);
