// The WAV reader and the sound sample: headers, malformed files, whole loads
// and streamed blocks (wraps, end of data, silence after the last piece).
#include "audio/SoundSample.h"
#include "AudioWavFixture.h"
#include "audio/AudioWaveReader.h"
#include "foundation/LogCapture.h"
#include "foundation/base/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Counts every match, overlapping ones included, because each search resumes one character after
// the previous hit: "aa" in "aaa" counts 2.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Builds a valid PCM fixture with the given bits and channels whose data is
// SWavFixture::Pattern(dataBytes); the tests below read each data byte as its own offset, so after
// skipping 10 bytes the next byte is 10.
SWavFixture Fixture(size_t dataBytes, uint16_t bits = 8, uint16_t channels = 1)
{
    SWavFixture f;
    f.m_BitsPerSample = bits;
    f.m_Channels = channels;
    f.m_Data = SWavFixture::Pattern(dataBytes);
    return f;
}

// Copies the first n bytes of the sample's current block; n must not exceed the block the last
// load or stream read filled.
std::vector<u8> BlockOf(const CSoundSample& sample, u32 n)
{
    return std::vector<u8>(sample.GetBytes(), sample.GetBytes() + n);
}
} // namespace

// Each case writes a fixture with a different chunk layout: an odd chunk first, an unknown chunk
// before the data, or the data before the format chunk. Open must find the format and data chunks
// regardless of their order.
TEST(AudioWaveReader, ReadsPcmFilesWhateverTheirChunkOrder)
{
    struct SCase
    {
        const char* m_Name;
        uint16_t m_Bits, m_Channels;
        size_t m_Bytes;
        bool m_OddFirst, m_UnknownBeforeData, m_DataFirst;
    };
    const SCase cases[] = {
        {"mono8", 8, 1, 101, false, false, false},  {"stereo8", 8, 2, 64, true, false, false},
        {"mono16", 16, 1, 50, false, true, false},  {"stereo16", 16, 2, 80, true, true, false},
        {"datafirst", 8, 1, 33, true, false, true},
    };
    for (const SCase& c : cases)
    {
        SWavFixture f = Fixture(c.m_Bytes, c.m_Bits, c.m_Channels);
        f.m_OddChunkFirst = c.m_OddFirst;
        f.m_UnknownBeforeData = c.m_UnknownBeforeData;
        f.m_DataBeforeFormat = c.m_DataFirst;
        CAudioWaveReader reader;
        ASSERT_TRUE(reader.Open(f.Write(std::string(c.m_Name) + ".wav").c_str())) << c.m_Name;
        EXPECT_EQ(reader.GetFormat().m_Channels, c.m_Channels) << c.m_Name;
        EXPECT_EQ(reader.GetFormat().m_BitsPerSample, c.m_Bits) << c.m_Name;
        EXPECT_EQ(reader.GetFormat().m_SamplesPerSec, 22050u) << c.m_Name;
        // Block align is channels times bytes per sample: stereo16 gives 2 * 16 / 8 = 4.
        EXPECT_EQ(reader.GetFormat().m_BlockAlign, c.m_Channels * c.m_Bits / 8) << c.m_Name;
        ASSERT_EQ(reader.GetDataSize(), c.m_Bytes) << c.m_Name;
        EXPECT_FALSE(reader.IsDataTruncated());
        // The buffer is 8 bytes longer than the data and prefilled with 0xEE, so a return of
        // exactly c.m_Bytes shows the read stops at the end of the data chunk.
        std::vector<u8> bytes(c.m_Bytes + 8, 0xEE);
        EXPECT_EQ(reader.Read(bytes.data(), u32(bytes.size())), c.m_Bytes) << c.m_Name;
        // Drops the unused 0xEE tail before comparing with the written data.
        bytes.resize(c.m_Bytes);
        EXPECT_EQ(bytes, f.m_Data) << c.m_Name;
    }
}

// On 40 bytes: Skip(10) then reading 2 leaves the position at 12, so Skip(100) is clamped to the
// 28 bytes left; Read then returns 0, and Reset returns to byte 0 of the data.
TEST(AudioWaveReader, ReadSkipAndResetStayInTheData)
{
    CAudioWaveReader reader;
    ASSERT_TRUE(reader.Open(Fixture(40).Write("rsr.wav").c_str()));
    u8 b[8] = {};
    EXPECT_EQ(reader.Skip(10), 10u);
    ASSERT_EQ(reader.Read(b, 2), 2u);
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(reader.Skip(100), 28u);
    EXPECT_EQ(reader.Read(b, 8), 0u);
    reader.Reset();
    ASSERT_EQ(reader.Read(b, 1), 1u);
    EXPECT_EQ(b[0], 0);
}

// Each case spoils one thing in an otherwise valid 16-byte fixture, and both the reader and
// CSoundSample must refuse the file.
TEST(AudioWaveReader, RefusesFilesThatAreNotReadablePcm)
{
    struct SCase
    {
        const char* m_Name;
        void (*m_Spoil)(SWavFixture&);
    };
    const SCase cases[] = {
        {"float", [](SWavFixture& f) { f.m_FormatTag = 3; }},
        {"bits24", [](SWavFixture& f) { f.m_BitsPerSample = 24; }},
        {"channels0",
         [](SWavFixture& f)
         {
             // Block align is set to 1 here, so the zero channel count is the only zero field in
             // the format.
             f.m_Channels = 0;
             f.m_BlockAlign = 1;
         }},
        {"rate0",
         [](SWavFixture& f)
         {
             // The average byte rate is kept non-zero, so only the sample rate is zero.
             f.m_SamplesPerSec = 0;
             f.m_AvgBytesPerSec = 1;
         }},
        {"align0",
         [](SWavFixture& f)
         {
             // The average byte rate is kept non-zero, so only the block align is zero.
             f.m_ForceZeroBlockAlign = true;
             f.m_AvgBytesPerSec = 1;
         }},
        {"avg0", [](SWavFixture& f) { f.m_ForceZeroAvgBytes = true; }},
        {"empty", [](SWavFixture& f) { f.m_Data.clear(); }},
        {"nodata", [](SWavFixture& f) { f.m_TruncateTo = 12 + 24; }},
        {"halfheader", [](SWavFixture& f) { f.m_TruncateTo = 20; }},
        {"shortfmt", [](SWavFixture& f) { f.m_TruncateTo = 12 + 8 + 10; }},
        {"nothing", [](SWavFixture& f) { f.m_TruncateTo = 0; }},
    };
    for (const SCase& c : cases)
    {
        SWavFixture f = Fixture(16);
        c.m_Spoil(f);
        CAudioWaveReader reader;
        EXPECT_FALSE(reader.Open(f.Write(std::string(c.m_Name) + ".wav").c_str())) << c.m_Name;
        EXPECT_FALSE(reader.IsOpen()) << c.m_Name;
        CSoundSample sample;
        // The same file, opened through the sample, must fail as well.
        EXPECT_FALSE(sample.Open(TestTempPath(std::string(c.m_Name) + ".wav").c_str())) << c.m_Name;
    }
    std::vector<u8> notRiff = Fixture(16).Bytes();
    // A RIFX signature in place of RIFF must be refused.
    std::memcpy(notRiff.data(), "RIFX", 4);
    CAudioWaveReader reader;
    EXPECT_FALSE(reader.Open(SWavFixture::WriteBytes("rifx.wav", notRiff).c_str()));
    EXPECT_FALSE(reader.Open(TestTempPath("absent.wav").c_str()));
}

// With 300 bytes of stereo 16-bit data, Open fills only the description and format: no bytes are
// loaded, no reader stays open, the position is -1, and the sample alone holds its data block.
TEST(SoundSample, OpenReadsOnlyTheHeader)
{
    SWavFixture f = Fixture(300, 16, 2);
    CSoundSample sample;
    ASSERT_TRUE(sample.Open(f.Write("header.wav").c_str()));
    const SSoundBufferDesc& desc = sample.GetDescription();
    // 36 is the description's own size; m_BufferBytes is the data size.
    EXPECT_EQ(desc.m_Size, 36u);
    EXPECT_EQ(desc.m_BufferBytes, 300u);
    EXPECT_EQ(desc.m_Reserved, 0u);
    EXPECT_EQ(desc.m_Format, sample.GetFormat());
    EXPECT_EQ(std::vector<u8>(desc.m_Algorithm3d, desc.m_Algorithm3d + 16), std::vector<u8>(16, 0));
    const SSoundWaveFormat* format = sample.GetFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->m_FormatTag, 1);
    EXPECT_EQ(format->m_Channels, 2);
    EXPECT_EQ(format->m_SamplesPerSec, 22050u);
    // The average byte rate is the sample rate times the block align of 4.
    EXPECT_EQ(format->m_AvgBytesPerSec, 22050u * 4);
    EXPECT_EQ(format->m_BlockAlign, 4);
    EXPECT_EQ(format->m_BitsPerSample, 16);
    EXPECT_EQ(format->m_ExtraSize, 0);
    EXPECT_EQ(sample.GetBytes(), nullptr);
    EXPECT_FALSE(sample.IsReaderOpen());
    EXPECT_EQ(sample.GetReaderPosition(), -1);
    EXPECT_EQ(sample.GetDataBlock()->GetRefCount(), 1u);
}

// From the data size - 10, 100 bytes: the end is reached with a tail of 10;
// a looping read goes on from the start, a plain one stops and closes.
TEST(SoundSample, StreamReadAtTheEndOfTheData)
{
    const u32 size = 200;
    for (bool loop : {true, false})
    {
        SWavFixture f = Fixture(size);
        CSoundSample sample;
        ASSERT_TRUE(sample.Open(f.Write("end.wav").c_str()));
        sample.SetBlockSize(100);
        u32 bytesRead = 0, next = 0, tail = 0;
        // Starting at 190 with a 100-byte block, only 10 bytes remain, so tail is 10 and the call
        // returns true because the end was reached.
        EXPECT_TRUE(sample.StreamRead(size - 10, 100, loop, bytesRead, next, tail));
        EXPECT_EQ(tail, 10u);
        std::vector<u8> expected(f.m_Data.end() - 10, f.m_Data.end());
        if (loop)
        {
            EXPECT_EQ(bytesRead, 100u);
            EXPECT_EQ(next, 90u);
            EXPECT_TRUE(sample.IsReaderOpen());
            EXPECT_EQ(sample.GetReaderPosition(), 90);
            expected.insert(expected.end(), f.m_Data.begin(), f.m_Data.begin() + 90);
        }
        else
        {
            EXPECT_EQ(bytesRead, 10u);
            EXPECT_EQ(next, 0u);
            EXPECT_FALSE(sample.IsReaderOpen());
            // The non-looping block is padded with 0x80, the silence value for 8-bit data.
            expected.resize(100, 0x80);
        }
        EXPECT_EQ(BlockOf(sample, 100), expected) << loop;
    }
}

// Over 50 bytes read in blocks of 20, the reads at 0 and 20 end before the data does and return
// false. The read at 40 ends exactly at byte 50, which counts as reaching the end: it returns true
// with tail 10 and next 0.
TEST(SoundSample, StreamReadOfExactlyTheRestIsTheEnd)
{
    CSoundSample sample;
    ASSERT_TRUE(sample.Open(Fixture(50).Write("rest.wav").c_str()));
    sample.SetBlockSize(20);
    u32 bytesRead = 0, next = 0, tail = 0;
    EXPECT_FALSE(sample.StreamRead(0, 20, false, bytesRead, next, tail));
    EXPECT_EQ(next, 20u);
    EXPECT_FALSE(sample.StreamRead(20, 20, false, bytesRead, next, tail));
    EXPECT_EQ(tail, 0u);
    EXPECT_TRUE(sample.StreamRead(40, 10, false, bytesRead, next, tail));
    EXPECT_EQ(bytesRead, 10u);
    EXPECT_EQ(tail, 10u);
    EXPECT_EQ(next, 0u);
}

// A block longer than the data: a looping read wraps three times and fills it.
TEST(SoundSample, LoopingReadWrapsAsOftenAsNeeded)
{
    SWavFixture f = Fixture(40);
    CSoundSample sample;
    ASSERT_TRUE(sample.Open(f.Write("wrap.wav").c_str()));
    sample.SetBlockSize(110);
    u32 bytesRead = 0, next = 0, tail = 0;
    // From 30, the first 10 bytes reach the end (tail 10), and 110 bytes end at 140 % 40 = 20.
    EXPECT_TRUE(sample.StreamRead(30, 110, true, bytesRead, next, tail));
    EXPECT_EQ(bytesRead, 110u);
    EXPECT_EQ(next, (30u + 110u) % 40u);
    EXPECT_EQ(tail, 10u);
    std::vector<u8> expected;
    for (u32 i = 0; i < 110; ++i)
        expected.push_back(f.m_Data[(30 + i) % 40]);
    EXPECT_EQ(BlockOf(sample, 110), expected);
    // The stream goes on where it stopped.
    EXPECT_TRUE(sample.StreamRead(next, 110, true, bytesRead, next, tail));
    // Continuing from 20, the block begins with data byte 20, and next becomes 130 % 40 = 10.
    EXPECT_EQ(sample.GetBytes()[0], f.m_Data[20]);
    EXPECT_EQ(next, (20u + 110u) % 40u);
    // From the start, a whole round and more.
    EXPECT_TRUE(sample.StreamRead(0, 90, true, bytesRead, next, tail));
    EXPECT_EQ(bytesRead, 90u);
    EXPECT_EQ(next, 10u);
    // Block byte 85 is data byte 85 % 40 = 5.
    EXPECT_EQ(sample.GetBytes()[85], f.m_Data[5]);
}

// After a non-looping last piece the block holds silence, not the bytes of
// the previous read.
TEST(SoundSample, LastPieceIsFollowedBySilence)
{
    // The second read of 30 from 30 gets only bytes 30..39; the rest of the block is 0x80 for
    // 8-bit data and 0 for 16-bit data.
    for (uint16_t bits : {uint16_t(8), uint16_t(16)})
    {
        CSoundSample sample;
        ASSERT_TRUE(sample.Open(Fixture(40, bits).Write("silence.wav").c_str()));
        sample.SetBlockSize(30);
        u32 bytesRead = 0, next = 0, tail = 0;
        sample.StreamRead(0, 30, false, bytesRead, next, tail);
        EXPECT_TRUE(sample.StreamRead(30, 30, false, bytesRead, next, tail));
        EXPECT_EQ(bytesRead, 10u);
        EXPECT_EQ(sample.GetBytes()[9], 39);
        EXPECT_EQ(BlockOf(sample, 30),
                  [&]
                  {
                      std::vector<u8> v = SWavFixture::Pattern(10, 30);
                      v.resize(30, bits == 8 ? 0x80 : 0);
                      return v;
                  }())
            << bits;
    }
}

TEST(SoundSample, StreamReadRepositionsForwardAndBack)
{
    SWavFixture f = Fixture(100);
    CSoundSample sample;
    ASSERT_TRUE(sample.Open(f.Write("seek.wav").c_str()));
    sample.SetBlockSize(10);
    u32 bytesRead = 0, next = 0, tail = 0;
    // The starts go forward (0 to 50) and then back (50 to 20), so each read must reposition the
    // reader rather than continue from where it stopped.
    for (u32 from : {0u, 50u, 20u, 30u})
    {
        sample.StreamRead(from, 10, true, bytesRead, next, tail);
        EXPECT_EQ(BlockOf(sample, 10), SWavFixture::Pattern(10, u8(from))) << from;
        EXPECT_EQ(next, from + 10);
    }
}

TEST(SoundSample, LoadAllReadsTheFileOnce)
{
    SWavFixture f = Fixture(64, 16);
    const std::string path = f.Write("once.wav");
    CSoundSample sample;
    ASSERT_TRUE(sample.Open(path.c_str()));
    // LoadAll sets the block size to the whole data size and closes the reader afterwards.
    sample.LoadAll();
    ASSERT_EQ(sample.GetBlockSize(), 64u);
    EXPECT_EQ(BlockOf(sample, 64), f.m_Data);
    EXPECT_FALSE(sample.IsReaderOpen());
    SWavFixture other = f;
    other.m_Data = SWavFixture::Pattern(64, 100);
    // The file is rewritten with other bytes; a second LoadAll must keep the first bytes, showing
    // the file is read only once.
    other.Write("once.wav");
    sample.LoadAll();
    EXPECT_EQ(BlockOf(sample, 64), f.m_Data);
}

// A data chunk claiming more than the file holds: the bytes present play,
// the log says so once, and nothing is allocated for the claimed size.
TEST(SoundSample, DataClaimingMoreThanTheFileGivesTheBytesPresent)
{
    SWavFixture f = Fixture(100);
    f.m_ClaimedDataSize = 0xFFFFFFF0;
    const std::string path = f.Write("big.wav");
    const size_t before = CountOf(LogText(), "claims");
    CSoundSample sample;
    ASSERT_TRUE(sample.Open(path.c_str()));
    EXPECT_EQ(sample.GetDataSize(), 100u);
    sample.LoadAll();
    EXPECT_EQ(BlockOf(sample, 100), f.m_Data);
    CSoundSample streamed;
    ASSERT_TRUE(streamed.Open(path.c_str()));
    // A requested block of 0xFFFFFFFF is clamped to at most MaxStreamBlockBeyondData.
    streamed.SetBlockSize(0xFFFFFFFF);
    EXPECT_LE(streamed.GetBlockSize(), CSoundSample::MaxStreamBlockBeyondData);
    u32 bytesRead = 0, next = 0, tail = 0;
    // A looping read of 300 bytes over the 100 present wraps until the block is full.
    EXPECT_TRUE(streamed.StreamRead(0, 300, true, bytesRead, next, tail));
    EXPECT_EQ(bytesRead, 300u);
    EXPECT_EQ(CountOf(LogText(), "claims"), before + 2); // one line for each Open
}

TEST(SoundSample, CloneSharesTheDataBlock)
{
    CSoundSample sample;
    ASSERT_TRUE(sample.Open(Fixture(20).Write("clone.wav").c_str()));
    sample.LoadAll();
    std::unique_ptr<CSoundSample> copy(sample.Clone());
    EXPECT_EQ(copy->GetDataBlock(), sample.GetDataBlock());
    // The clone holds a second reference to the same block, and closing the original leaves the
    // clone as sole holder, with its bytes and format intact.
    EXPECT_EQ(sample.GetDataBlock()->GetRefCount(), 2u);
    sample.Close();
    EXPECT_EQ(copy->GetDataBlock()->GetRefCount(), 1u);
    EXPECT_EQ(copy->GetBytes()[19], 19);
    EXPECT_EQ(copy->GetFormat()->m_BitsPerSample, 8);
}

// A file cut shorter after its header was read: nothing is read past the
// bytes present and the block plays silence.
TEST(SoundSample, FileCutAfterOpenReadsNothingStale)
{
    SWavFixture f = Fixture(60);
    const std::string path = f.Write("cut.wav");
    CSoundSample sample;
    ASSERT_TRUE(sample.Open(path.c_str()));
    sample.SetBlockSize(20);
    SWavFixture shorter = f;
    shorter.m_Data = SWavFixture::Pattern(10);
    // The header read at Open still claims 60 bytes, but the file now holds only 10.
    shorter.Write("cut.wav");
    u32 bytesRead = 0, next = 0, tail = 0;
    EXPECT_TRUE(sample.StreamRead(0, 20, true, bytesRead, next, tail));
    // The read returns true with 0 bytes, fills the block with 0x80 silence and closes the reader.
    EXPECT_EQ(bytesRead, 0u);
    EXPECT_EQ(BlockOf(sample, 20), std::vector<u8>(20, 0x80));
    EXPECT_FALSE(sample.IsReaderOpen());
}
