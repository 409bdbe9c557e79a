/*
 * Tests the compressed block format of CClassicBufferMemory, in which WriteCompressedBlock stores
 * a little-endian raw size, then a packed size, then the packed bytes. ReadCompressedBlock turns
 * such a block back into a new stream, or returns null when it refuses the block. Small helpers
 * build blocks from byte vectors, read header words and wrap bytes in rewound streams. The tests
 * cover layout and round trips, thread independence, damaged data, refused sizes, short headers,
 * and a subclass whose own Read and Write carry the block. After each refusal the tests check
 * where the position stops, so that the next block can still be read.
 */
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Copies the whole contents from byte 0 to GetSize, whatever the current position is.
std::vector<u8> Bytes(const CClassicBufferMemory& stream)
{
    return std::vector<u8>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Little-endian: bytes 0x78 0x56 0x34 0x12 give 0x12345678. The top byte is widened to u32 before
// the shift by 24, so a byte above 0x7F cannot reach the sign bit of an int.
u32 GetU32(const std::vector<u8>& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<u32>(bytes[at + 3]) << 24);
}

// Lowest byte first, the inverse of GetU32; the vector must already hold four bytes from at.
void PutU32(std::vector<u8>& bytes, size_t at, u32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<u8>(value >> (8 * i));
}

// The compressed block of the given raw bytes, as stored.
std::vector<u8> Compress(const std::vector<u8>& raw)
{
    CClassicBufferMemory source;
    // An empty input writes nothing to the source, so the block is packed from an empty stream.
    if (!raw.empty())
        source.Write(raw.data(), static_cast<u32>(raw.size()));
    CClassicBufferMemory target;
    target.WriteCompressedBlock(source);
    return Bytes(target);
}

std::unique_ptr<CClassicBufferMemory> StreamOf(const std::vector<u8>& bytes)
{
    auto stream = std::make_unique<CClassicBufferMemory>();
    if (!bytes.empty())
        stream->Write(bytes.data(), static_cast<u32>(bytes.size()));
    // Write leaves the position at the end, so the stream is rewound for reading from the first
    // byte.
    stream->Rewind();
    return stream;
}

std::vector<u8> TextBytes(const std::string& text)
{
    return std::vector<u8>(text.begin(), text.end());
}

// Pseudo-random bytes from a fixed-seed xorshift with shifts 13, 17 and 5, keeping the top byte of
// each state. Equal n always gives equal bytes, which the thread test relies on when it compares
// blocks.
std::vector<u8> Incompressible(u32 n)
{
    std::vector<u8> bytes(n);
    u32 state = 2463534242u;
    for (u32 i = 0; i < n; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<u8>(state >> 24);
    }
    return bytes;
}

} // namespace

TEST(CompressedBlock, StoresRawSizePackedSizeThenTheDataAndReadsBack)
{
    // 200 copies of a 28-byte phrase make 5600 bytes, so the block must come under 1400 bytes.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "the wind backs to the west; ";
    const std::vector<u8> raw = TextBytes(text);
    const std::vector<u8> block = Compress(raw);

    ASSERT_GE(block.size(), 8u);
    EXPECT_EQ(GetU32(block, 0), raw.size());
    // The packed size counts only the bytes after the 8-byte header.
    EXPECT_EQ(GetU32(block, 4), block.size() - 8);
    EXPECT_LT(block.size(), raw.size() / 4); // repetitive text packs well

    // Two blocks in a row, then a trailing byte: each read leaves the position after its block.
    std::vector<u8> two = block;
    const std::vector<u8> second = Compress(TextBytes("second"));
    two.insert(two.end(), second.begin(), second.end());
    two.push_back(0x5A);
    auto stream = StreamOf(two);

    // The caller owns the returned stream, and that stream starts rewound at position 0.
    std::unique_ptr<CClassicBufferMemory> first(stream->ReadCompressedBlock());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Bytes(*first), raw);
    EXPECT_EQ(first->GetPosition(), 0u);
    EXPECT_EQ(stream->GetPosition(), block.size());

    std::unique_ptr<CClassicBufferMemory> next(stream->ReadCompressedBlock());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(Bytes(*next), TextBytes("second"));
    // Only the trailing 0x5A byte is left after the two blocks.
    EXPECT_EQ(stream->GetRemaining(), 1u);
}

TEST(CompressedBlock, EmptyStreamHasRawSizeZeroAndReadsBackEmpty)
{
    // Even an empty input gets packed bytes, because the refused-sizes test shows that a packed
    // size of 0 is never read back.
    const std::vector<u8> block = Compress({});
    ASSERT_GE(block.size(), 8u);
    EXPECT_EQ(GetU32(block, 0), 0u);
    EXPECT_EQ(GetU32(block, 4), block.size() - 8);

    auto stream = StreamOf(block);
    std::unique_ptr<CClassicBufferMemory> result(stream->ReadCompressedBlock());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetSize(), 0u);
    EXPECT_EQ(result->GetPosition(), 0u);
}

TEST(CompressedBlock, IncompressibleInputGrowsWithinTheWorstCaseAndReadsBack)
{
    const std::vector<u8> raw = Incompressible(100000);
    const std::vector<u8> block = Compress(raw);
    const u32 packed = GetU32(block, 4);
    EXPECT_GT(packed, 100000u);
    // For 100000 bytes the bound is 100000 + 6250 + 67 = 106317.
    EXPECT_LE(packed, 100000u + 100000u / 16 + 67);

    auto stream = StreamOf(block);
    std::unique_ptr<CClassicBufferMemory> result(stream->ReadCompressedBlock());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Bytes(*result), raw);
}

TEST(CompressedBlock, ThreadsPackingAtOnceGiveTheSameBlocksAsOneThread)
{
    // Each thread keeps a work area of its own across its blocks: blocks
    // written side by side come out as they do alone, and read back.
    std::vector<std::vector<u8>> raws;
    for (u32 i = 0; i < 4; ++i)
    {
        // Sizes 20000 to 23000, with every third byte set to a letter of its own per thread.
        std::vector<u8> raw = Incompressible(20000 + 1000 * i);
        for (size_t at = 0; at < raw.size(); at += 3)
            raw[at] = static_cast<u8>('a' + i); // compressible, different for each thread
        raws.push_back(raw);
    }
    std::vector<std::vector<u8>> alone;
    for (const std::vector<u8>& raw : raws)
        alone.push_back(Compress(raw));

    // Each thread pushes only into its own together[t], so no lock is needed.
    std::vector<std::vector<std::vector<u8>>> together(raws.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < raws.size(); ++t)
        threads.emplace_back(
            [&, t]
            {
                // Twenty rounds reuse one thread's work area across many blocks.
                for (int round = 0; round < 20; ++round)
                    together[t].push_back(Compress(raws[t]));
            });
    for (std::thread& thread : threads)
        thread.join();

    for (size_t t = 0; t < raws.size(); ++t)
    {
        for (const std::vector<u8>& block : together[t])
            ASSERT_EQ(block, alone[t]) << "thread " << t;
        auto stream = StreamOf(together[t].back());
        std::unique_ptr<CClassicBufferMemory> result(stream->ReadCompressedBlock());
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(Bytes(*result), raws[t]);
    }
}

TEST(CompressedBlock, DamagedDataReadsAsNullAndTheStreamGoesOn)
{
    // 300 'x', 17 bytes of text and 300 'y' make 617 raw bytes.
    const std::vector<u8> raw =
        TextBytes(std::string(300, 'x').append("tail of the block").append(300, 'y'));
    const std::vector<u8> good = Compress(raw);
    const std::vector<u8> after = Compress(TextBytes("after"));

    struct SCase
    {
        const char* m_Name;
        std::vector<u8> m_Block;
    };
    std::vector<SCase> cases;

    std::vector<u8> garbage = good;
    // The header stays intact while every packed byte becomes 0xFF.
    for (size_t i = 8; i < garbage.size(); ++i)
        garbage[i] = 0xFF;
    cases.push_back({"packed bytes overwritten", garbage});

    std::vector<u8> cut = good;
    cut.pop_back();
    // The packed size is lowered along with the cut, so the header matches the stream but the data
    // ends early.
    PutU32(cut, 4, GetU32(cut, 4) - 1);
    cases.push_back({"packed data cut short", cut});

    std::vector<u8> trailing = good;
    trailing.push_back(0);
    // The extra zero byte is counted as packed data, but the decompressor finishes before reaching
    // it.
    PutU32(trailing, 4, GetU32(trailing, 4) + 1);
    cases.push_back({"bytes after the end of the packed data", trailing});

    std::vector<u8> shrunk = good;
    // The stated raw size becomes 617 / 2 = 308, below what the data decompresses to.
    PutU32(shrunk, 0, static_cast<u32>(raw.size()) / 2);
    cases.push_back({"decompressed length above the raw size", shrunk});

    for (const SCase& c : cases)
    {
        std::vector<u8> bytes = c.m_Block;
        // A sound block follows each damaged one, to show that reading can go on after a refusal.
        bytes.insert(bytes.end(), after.begin(), after.end());
        auto stream = StreamOf(bytes);

        EXPECT_EQ(stream->ReadCompressedBlock(), nullptr) << c.m_Name;
        // A block refused for its data is still skipped whole: header plus stated packed size.
        EXPECT_EQ(stream->GetPosition(), c.m_Block.size()) << c.m_Name;
        std::unique_ptr<CClassicBufferMemory> next(stream->ReadCompressedBlock());
        ASSERT_NE(next, nullptr) << c.m_Name;
        EXPECT_EQ(Bytes(*next), TextBytes("after")) << c.m_Name;
    }
}

TEST(CompressedBlock, SizesThatNoSoundBlockHasAreRefusedBeforeAllocating)
{
    const std::vector<u8> small = Compress(TextBytes("a short block"));
    const u32 packed = GetU32(small, 4);

    struct SCase
    {
        const char* m_Name;
        u32 m_RawSize;
        u32 m_PackedSize;
        u32 m_BytesPresent; // packed bytes actually in the stream
    };
    const SCase cases[] = {
        {"raw size just above the cap", CLASSIC_BLOCK_MAX_RAW_SIZE + 1, packed, packed},
        {"raw size of all ones", 0xFFFFFFFFu, packed, packed},
        {"packed size beyond the stream", 13, 0xFFFFFFF0u, packed},
        {"packed size one beyond the stream", 13, packed + 1, packed},
        {"packed size above the worst case of its raw size", 1, 100, 100},
        {"no packed bytes for an empty block", 0, 0, 0},
        {"no packed bytes for a non-empty block", 5, 0, 0},
    };
    for (const SCase& c : cases)
    {
        // Header plus m_BytesPresent bytes, the first ones copied from the real packed data and
        // any beyond it left zero.
        std::vector<u8> bytes(8 + c.m_BytesPresent, 0);
        PutU32(bytes, 0, c.m_RawSize);
        PutU32(bytes, 4, c.m_PackedSize);
        std::copy(small.begin() + 8, small.begin() + 8 + std::min(packed, c.m_BytesPresent),
                  bytes.begin() + 8);
        auto stream = StreamOf(bytes);

        EXPECT_EQ(stream->ReadCompressedBlock(), nullptr) << c.m_Name;
        // Only the header was consumed; the rest can still be read.
        EXPECT_EQ(stream->GetPosition(), 8u) << c.m_Name;
        std::vector<u8> rest(c.m_BytesPresent);
        // Because only the header was taken, every present packed byte can still be read.
        EXPECT_EQ(stream->Read(rest.data(), c.m_BytesPresent), c.m_BytesPresent) << c.m_Name;
    }

    // The cap itself is accepted.
    std::vector<u8> atCap = small;
    // With the raw size at the cap, the block still decodes to 13 bytes and is accepted. The raw
    // size therefore bounds the result rather than fixing it, while a longer result was refused
    // above.
    PutU32(atCap, 0, CLASSIC_BLOCK_MAX_RAW_SIZE);
    auto stream = StreamOf(atCap);
    std::unique_ptr<CClassicBufferMemory> result(stream->ReadCompressedBlock());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Bytes(*result), TextBytes("a short block"));
}

TEST(CompressedBlock, ShortHeaderReadsAsNullConsumingNothing)
{
    // Every header length from 0 to 7 bytes.
    for (u32 present = 0; present < 8; ++present)
    {
        std::vector<u8> bytes(present, 0);
        auto stream = StreamOf(bytes);
        EXPECT_EQ(stream->ReadCompressedBlock(), nullptr) << present;
        EXPECT_EQ(stream->GetPosition(), 0u) << present;
    }
}

namespace
{
// A stream of another class: blocks go through its Read and Write, as they do
// for file streams, rather than being packed and unpacked in place.
class CCountingStream : public CClassicBufferMemory
{
public:
    // Counts each call before handing it to the base class, so the test can see that blocks went
    // through these overrides.
    u32 Read(void* dst, u32 n) override
    {
        ++m_Reads;
        return CClassicBufferMemory::Read(dst, n);
    }
    u32 Write(const void* src, u32 n) override
    {
        ++m_Writes;
        return CClassicBufferMemory::Write(src, n);
    }
    u32 m_Reads = 0;
    u32 m_Writes = 0;
};
} // namespace

TEST(CompressedBlock, InPlaceAndStreamedBlocksAreTheSameBytes)
{
    const std::vector<u8> raw = Incompressible(5000);
    CClassicBufferMemory source;
    source.Write(raw.data(), static_cast<u32>(raw.size()));

    // Both written after a gap: a block in place fills it with zeros as Write does.
    const std::vector<u8> lead = TextBytes("lead");
    CClassicBufferMemory plain;
    CCountingStream other;
    // Each stream gets "lead" at bytes 0 to 3, then the position jumps to 10, leaving a six-byte
    // gap before the block.
    for (CClassicBufferMemory* stream : {&plain, static_cast<CClassicBufferMemory*>(&other)})
    {
        stream->Write(lead.data(), 4);
        stream->SetPosition(10);
        stream->WriteCompressedBlock(source);
    }
    // The block reached the subclass through more than one Write call.
    EXPECT_GT(other.m_Writes, 1u);
    ASSERT_EQ(Bytes(plain), Bytes(other));
    EXPECT_EQ(plain.GetPosition(), plain.GetSize());
    const std::vector<u8> written = Bytes(plain);
    // The block proper starts after the gap at byte 10.
    const std::vector<u8> block(written.begin() + 10, written.end());
    EXPECT_EQ(block, Compress(raw));
    for (u32 i = 4; i < 10; ++i)
        EXPECT_EQ(plain.GetData()[i], 0) << i;

    // Read back both ways, each leaving the position after its block.
    for (CClassicBufferMemory* stream : {&plain, static_cast<CClassicBufferMemory*>(&other)})
    {
        // Each stream is set back to the start of its block before reading it.
        stream->SetPosition(10);
        std::unique_ptr<CClassicBufferMemory> back(stream->ReadCompressedBlock());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Bytes(*back), raw);
        EXPECT_EQ(stream->GetRemaining(), 0u);
    }
    // Reading also went through the overridden Read, more than once.
    EXPECT_GT(other.m_Reads, 1u);
}
