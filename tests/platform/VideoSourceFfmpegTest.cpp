// The FFmpeg video source over a tiny uncompressed AVI the test writes itself
// with libavformat's AVI muxer: size, samples and times, frames by sample in
// any order (bottom-up rows padded to 4 bytes), and the failed steps of an
// open.
#include "platform/VideoSource.h"

extern "C"
{
#include <libavformat/avformat.h>
}

#include "TestTempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr int s_Width = 6;
constexpr int s_Height = 4;
// B, G, R of each frame: distinct solid colours.
constexpr uint8_t s_Colours[][3] = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {90, 90, 90}};
constexpr int s_Frames = 5;

// Writes the AVI (raw B, G, R frames at 10 frames a second) and answers its
// bytes; empty when the muxer is missing.
std::vector<uint8_t> WriteAvi(const std::string& path, bool withVideo = true)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0)
        return {};
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (withVideo)
    {
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
        stream->codecpar->format = AV_PIX_FMT_BGR24;
        stream->codecpar->width = s_Width;
        stream->codecpar->height = s_Height;
        stream->codecpar->bits_per_coded_sample = 24;
    }
    else
    {
        stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        stream->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        stream->codecpar->sample_rate = 8000;
        av_channel_layout_default(&stream->codecpar->ch_layout, 1);
    }
    stream->time_base = AVRational{1, 10};
    bool ok = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(format, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    for (int frame = 0; ok && frame < s_Frames; ++frame)
    {
        // Rows padded to 4 bytes, as uncompressed AVI frames are stored.
        const int row = (s_Width * 3 + 3) & ~3;
        ok = av_new_packet(packet, row * s_Height) >= 0;
        if (!ok)
            break;
        for (int y = 0; y < s_Height; ++y)
            for (int x = 0; x < row; ++x)
                packet->data[y * row + x] = x < s_Width * 3 ? s_Colours[frame][x % 3] : 0;
        packet->stream_index = stream->index;
        packet->pts = packet->dts = withVideo ? frame : frame * 800;
        packet->duration = withVideo ? 1 : 800;
        packet->flags |= AV_PKT_FLAG_KEY;
        ok = av_interleaved_write_frame(format, packet) >= 0;
    }
    av_packet_free(&packet);
    if (ok)
        ok = av_write_trailer(format) >= 0;
    avio_closep(&format->pb);
    avformat_free_context(format);
    if (!ok)
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every pixel of the frame has the colour, and the padding bytes are zero.
void ExpectSolid(const uint8_t* frame, const uint8_t* colour)
{
    ASSERT_NE(frame, nullptr);
    const uint32_t row = IVideoSource::RowBytes(s_Width);
    ASSERT_EQ(row, 20u);
    for (int y = 0; y < s_Height; ++y)
    {
        for (int x = 0; x < s_Width; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(frame[y * row + x * 3 + c], colour[c]) << "x " << x << " y " << y;
        EXPECT_EQ(frame[y * row + 18], 0);
        EXPECT_EQ(frame[y * row + 19], 0);
    }
}

class VideoSourceFfmpeg : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Path = TestTempPath("tiny.avi");
        m_Bytes = WriteAvi(m_Path);
        ASSERT_FALSE(m_Bytes.empty());
        // The file seeds the video_read fuzz target when asked.
        if (const char* folder = std::getenv("SALVORIN_WRITE_FUZZ_SEEDS"))
            std::ofstream(std::string(folder) + "/tiny_raw.avi", std::ios::binary)
                .write(reinterpret_cast<const char*>(m_Bytes.data()),
                       static_cast<std::streamsize>(m_Bytes.size()));
    }
    void TearDown() override { std::remove(m_Path.c_str()); }

    std::string m_Path;
    std::vector<uint8_t> m_Bytes;
};

TEST_F(VideoSourceFfmpeg, FileAndMemoryGiveSizeSamplesTimesAndFramesInAnyOrder)
{
    for (const bool memory : {false, true})
    {
        SCOPED_TRACE(memory ? "memory" : "file");
        IVideoSource::EOpenResult result = IVideoSource::Open_NoFile;
        std::unique_ptr<IVideoSource> source =
            memory ? PlatformOpenVideoMemory(m_Bytes.data(), m_Bytes.size(), result)
                   : PlatformOpenVideoFile(m_Path, result);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(result, IVideoSource::Open_Ok);
        EXPECT_EQ(source->GetWidth(), 6u);
        EXPECT_EQ(source->GetHeight(), 4u);
        EXPECT_EQ(source->GetFirstSample(), 0);
        EXPECT_EQ(source->GetSampleCount(), s_Frames);
        EXPECT_TRUE(source->HasDecoder());
        EXPECT_EQ(source->SampleToTime(3), 300u);
        EXPECT_EQ(source->TimeToSample(250), 2);
        EXPECT_EQ(source->TimeToSample(500), 5);
        // In order, then backwards (a seek), then the same one again.
        for (const int sample : {0, 1, 2, 3, 4, 1, 0, 4, 4, 2})
        {
            SCOPED_TRACE(sample);
            ExpectSolid(source->GetFrame(sample), s_Colours[sample]);
        }
        EXPECT_EQ(source->GetFrame(-1), nullptr);
        EXPECT_EQ(source->GetFrame(s_Frames), nullptr);
    }
}

TEST_F(VideoSourceFfmpeg, FailedOpensTellTheirStep)
{
    IVideoSource::EOpenResult result = IVideoSource::Open_Ok;
    EXPECT_EQ(PlatformOpenVideoFile(TestTempPath("no_such.avi"), result), nullptr);
    EXPECT_EQ(result, IVideoSource::Open_NoFile);

    // Not an AVI at all: no other container is probed.
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', 'v', 'i', 0, 1, 2, 3};
    result = IVideoSource::Open_Ok;
    EXPECT_EQ(PlatformOpenVideoMemory(text.data(), text.size(), result), nullptr);
    EXPECT_EQ(result, IVideoSource::Open_NoFile);

    // An AVI holding sound only.
    const std::string soundPath = TestTempPath("sound_only.avi");
    const std::vector<uint8_t> sound = WriteAvi(soundPath, false);
    std::remove(soundPath.c_str());
    ASSERT_FALSE(sound.empty());
    result = IVideoSource::Open_Ok;
    EXPECT_EQ(PlatformOpenVideoMemory(sound.data(), sound.size(), result), nullptr);
    EXPECT_EQ(result, IVideoSource::Open_NoStream);
}

TEST_F(VideoSourceFfmpeg, CutFileFailsCleanlyOrGivesTheFramesItHolds)
{
    // Cut inside the frames: whatever opens gives only whole frames or none.
    for (size_t size = 16; size < m_Bytes.size(); size += m_Bytes.size() / 9)
    {
        IVideoSource::EOpenResult result = IVideoSource::Open_Ok;
        std::unique_ptr<IVideoSource> source = PlatformOpenVideoMemory(m_Bytes.data(), size, result);
        if (source == nullptr)
        {
            EXPECT_NE(result, IVideoSource::Open_Ok);
            continue;
        }
        for (int sample = 0; sample < source->GetSampleCount(); ++sample)
            if (const uint8_t* frame = source->GetFrame(sample))
                ExpectSolid(frame, s_Colours[sample]);
    }
}
} // namespace
