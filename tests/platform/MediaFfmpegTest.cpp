// The FFmpeg media layer over a small MPEG-1 file the test encodes itself:
// frame count and size, the end of the stream, and the same file cut short
// or damaged failing cleanly (the leak check sees anything left open).
#include "platform/Media.h"

// FFmpeg's headers are C, so they need C linkage to link from this C++ file.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "Mp3TestFile.h"
#include "TestTempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// 12 frames of 64 by 48 pixels, encoded at 25 frames a second below.
constexpr int s_MediaWidth = 64;
constexpr int s_MediaHeight = 48;
constexpr int s_MediaFrames = 12;

// An MPEG-1 video stream of s_MediaFrames pictures: a grey ramp whose brightness
// rises frame by frame.
std::vector<std::uint8_t> EncodeMpeg1()
{
    std::vector<std::uint8_t> bytes;
    // With no MPEG-1 encoder, or when the encoder fails to open, the result stays empty and each
    // test's SetUp fails.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (codec == nullptr)
        return bytes;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = s_MediaWidth;
    context->height = s_MediaHeight;
    context->time_base = AVRational{1, 25};
    context->framerate = AVRational{25, 1};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // A keyframe every 4 frames and no B-frames, so packets come out in the order the frames went
    // in.
    context->gop_size = 4;
    context->max_b_frames = 0;
    context->bit_rate = 400000;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (avcodec_open2(context, codec, nullptr) == 0)
    {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = s_MediaWidth;
        frame->height = s_MediaHeight;
        av_frame_get_buffer(frame, 0);
        auto drain = [&]
        {
            while (avcodec_receive_packet(context, packet) == 0)
            {
                bytes.insert(bytes.end(), packet->data, packet->data + packet->size);
                av_packet_unref(packet);
            }
        };
        for (int i = 0; i < s_MediaFrames; ++i)
        {
            // The encoder may still hold the buffer from the previous frame, so it is made
            // writable before it is overwritten.
            av_frame_make_writable(frame);
            for (int y = 0; y < s_MediaHeight; ++y)
                for (int x = 0; x < s_MediaWidth; ++x)
                    frame->data[0][y * frame->linesize[0] + x] = static_cast<std::uint8_t>(16 + 8 * i + x);
            for (int p = 1; p < 3; ++p)
                for (int y = 0; y < s_MediaHeight / 2; ++y)
                    for (int x = 0; x < s_MediaWidth / 2; ++x)
                        frame->data[p][y * frame->linesize[p] + x] = 128;
            frame->pts = i;
            avcodec_send_frame(context, frame);
            drain();
        }
        // A null frame flushes the encoder, and the last drain collects the packets it held back.
        avcodec_send_frame(context, nullptr);
        drain();
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return bytes;
}

class MediaFfmpegTest : public testing::Test
{
protected:
    // Encoded once for the whole suite; SetUp then fails each test if the stream is missing or too
    // short to be real.
    static void SetUpTestSuite() { s_Bytes = EncodeMpeg1(); }
    void SetUp() override { ASSERT_GT(s_Bytes.size(), 100u); }

    static std::string WriteFile(const char* name, std::size_t size)
    {
        const std::string path = TestTempPath(name);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the test opens it; a size below s_Bytes.size() writes only a prefix.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(s_Bytes.data()), static_cast<std::streamsize>(size));
        return path;
    }

    static std::vector<std::uint8_t> s_Bytes;
};
std::vector<std::uint8_t> MediaFfmpegTest::s_Bytes;

TEST_F(MediaFfmpegTest, DecodesEveryFrameThenEnds)
{
    const std::string path = WriteFile("media_whole.mpeg", s_Bytes.size());
    std::string error;
    std::unique_ptr<IPlatformMedia> media = PlatformOpenMediaFile(path.c_str(), &error);
    ASSERT_NE(media, nullptr) << error;
    const SPlatformMediaInfo& info = media->GetInfo();
    EXPECT_TRUE(info.m_HasVideo);
    EXPECT_FALSE(info.m_HasAudio);
    EXPECT_EQ(info.m_Width, 64u);
    EXPECT_EQ(info.m_Height, 48u);
    EXPECT_DOUBLE_EQ(info.m_FrameRate, 25.0);

    std::vector<std::uint8_t> pixels;
    double time = -1.0;
    int frames = 0;
    int lastMiddle = -1;
    double lastTime = -1.0;
    EPlatformMediaRead read;
    // Formats alternate, Bgr24 on even frames and Rgba32 on odd, so both conversions are checked
    // on the same stream.
    while (
        (read = media->ReadVideoFrame(frames % 2 ? EPlatformPixelFormat::Rgba32 : EPlatformPixelFormat::Bgr24,
                                      pixels, time)) == EPlatformMediaRead::Frame)
    {
        const std::size_t bytesPerPixel = frames % 2 ? 4 : 3;
        ASSERT_EQ(pixels.size(), 64u * 48u * bytesPerPixel);
        // Grey: the three colour bytes agree; alpha is opaque; the picture
        // brightens frame by frame, time moves on.
        const std::size_t middle = (24u * 64u + 32u) * bytesPerPixel;
        // The tolerance of 6 leaves room for rounding in the conversion from YUV.
        EXPECT_NEAR(pixels[middle], pixels[middle + 1], 6);
        EXPECT_NEAR(pixels[middle + 1], pixels[middle + 2], 6);
        if (bytesPerPixel == 4)
        {
            EXPECT_EQ(pixels[middle + 3], 255);
        }
        // lastMiddle and lastTime start at -1 so the first frame passes both checks.
        EXPECT_GT(pixels[middle], lastMiddle);
        EXPECT_GT(time, lastTime);
        lastMiddle = pixels[middle];
        lastTime = time;
        ++frames;
    }
    EXPECT_EQ(read, EPlatformMediaRead::End);
    EXPECT_EQ(frames, s_MediaFrames);
    // The last of 12 frames at 25 per second is stamped (12 - 1) / 25 = 0.44 s.
    EXPECT_NEAR(lastTime, (s_MediaFrames - 1) / 25.0, 1e-6);
    // The end is final; there is no sound to read.
    EXPECT_EQ(media->ReadVideoFrame(EPlatformPixelFormat::Bgr24, pixels, time), EPlatformMediaRead::End);
    std::vector<std::int16_t> samples;
    EXPECT_EQ(media->ReadAudio(samples), EPlatformMediaRead::End);
}

TEST_F(MediaFfmpegTest, MemoryStreamGivesTheSameFrames)
{
    std::unique_ptr<IPlatformMedia> media = PlatformOpenMediaMemory(s_Bytes.data(), s_Bytes.size());
    ASSERT_NE(media, nullptr);
    std::vector<std::uint8_t> pixels;
    double time = 0.0;
    int frames = 0;
    while (media->ReadVideoFrame(EPlatformPixelFormat::Bgr24, pixels, time) == EPlatformMediaRead::Frame)
        ++frames;
    EXPECT_EQ(frames, s_MediaFrames);
}

// Cut short: either the open fails with a reason, or fewer frames come and
// the stream ends (End or Error) without anything left allocated.
TEST_F(MediaFfmpegTest, TruncatedFileFailsCleanly)
{
    // From an empty file to half the stream; each size may fail at open or part way through
    // decoding, and either outcome is accepted.
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{40}, s_Bytes.size() / 2})
    {
        SCOPED_TRACE(size);
        const std::string path = WriteFile("media_cut.mpeg", size);
        std::string error;
        std::unique_ptr<IPlatformMedia> media = PlatformOpenMediaFile(path.c_str(), &error);
        if (media == nullptr)
        {
            EXPECT_FALSE(error.empty());
            continue;
        }
        std::vector<std::uint8_t> pixels;
        double time = 0.0;
        int frames = 0;
        EPlatformMediaRead read;
        while ((read = media->ReadVideoFrame(EPlatformPixelFormat::Rgba32, pixels, time)) ==
               EPlatformMediaRead::Frame)
            ++frames;
        EXPECT_LT(frames, s_MediaFrames);
        // Whatever ended the loop, End or an error, repeats on the next read instead of decoding
        // again.
        EXPECT_EQ(media->ReadVideoFrame(EPlatformPixelFormat::Rgba32, pixels, time), read);
    }
}

// Rewind starts the stream over after its end, pictures and sound alike: the
// same frames again, the same samples again (an mp3 tone from memory).
TEST_F(MediaFfmpegTest, RewindStartsTheStreamOverAfterItsEnd)
{
    std::unique_ptr<IPlatformMedia> video = PlatformOpenMediaMemory(s_Bytes.data(), s_Bytes.size());
    ASSERT_NE(video, nullptr);
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> first;
    double time = 0.0;
    for (int pass = 0; pass < 2; ++pass)
    {
        int frames = 0;
        while (video->ReadVideoFrame(EPlatformPixelFormat::Bgr24, pixels, time) == EPlatformMediaRead::Frame)
        {
            if (frames++ == 0)
            {
                if (pass == 0)
                    first = pixels;
                else
                    EXPECT_EQ(pixels, first);
            }
        }
        EXPECT_EQ(frames, s_MediaFrames) << pass;
        // Rewind is asserted after each pass, so the second pass shows that a rewind from the end
        // gives the first frame again.
        ASSERT_TRUE(video->Rewind());
    }

    const std::vector<std::uint8_t> mp3 = EncodeMp3Tone(0.5);
    ASSERT_GT(mp3.size(), 1000u);
    std::unique_ptr<IPlatformMedia> sound = PlatformOpenMediaMemory(mp3.data(), mp3.size());
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetInfo().m_SampleRate, 44100u);
    EXPECT_EQ(sound->GetInfo().m_Channels, 2u);
    std::vector<std::int16_t> passes[2];
    std::vector<std::int16_t> block;
    // Halfway through, then whole twice: each rewind gives the same samples.
    for (int i = 0; i < 5 && sound->ReadAudio(block) == EPlatformMediaRead::Frame; ++i)
    {
    }
    // Five blocks are read first so the first rewind starts from mid-stream; both full passes must
    // then be identical.
    for (auto& pass : passes)
    {
        ASSERT_TRUE(sound->Rewind());
        while (sound->ReadAudio(block) == EPlatformMediaRead::Frame)
            pass.insert(pass.end(), block.begin(), block.end());
    }
    // Half a second at 44100 Hz in two channels is 44100 interleaved samples.
    EXPECT_GE(passes[0].size(), 44100u); // half a second of stereo samples at least
    EXPECT_EQ(passes[0], passes[1]);
}

TEST_F(MediaFfmpegTest, MissingOrForeignFileIsRefused)
{
    std::string error;
    // A file that does not exist and 300 bytes of 'x' in no media format are both refused with a
    // reason.
    EXPECT_EQ(PlatformOpenMediaFile((testing::TempDir() + "no_such_video.mpeg").c_str(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    const std::vector<std::uint8_t> text(300, 'x');
    error.clear();
    EXPECT_EQ(PlatformOpenMediaMemory(text.data(), text.size(), &error), nullptr);
    EXPECT_FALSE(error.empty());
}
// The sound output on SDL's dummy sound device; sound it cannot take is
// refused.
TEST(MediaSoundQueueTest, QueuesOnTheDummyDevice)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL_AUDIODRIVER, set just above, selects the dummy device, so no sound card is opened.
    std::unique_ptr<IPlatformSoundQueue> sound = PlatformOpenSoundQueue(8000, 2);
    ASSERT_NE(sound, nullptr);
    const std::vector<std::int16_t> samples(1600, 100);
    EXPECT_TRUE(sound->Queue(samples.data(), samples.size()));
    // 1600 samples in 2 channels are 800 frames, 0.1 s at 8000 Hz, so no more than that can be
    // waiting.
    EXPECT_LE(sound->QueuedSeconds(), 0.1 + 1e-9);
    sound.reset();
    // A zero sample rate or zero channels is refused with null.
    EXPECT_EQ(PlatformOpenSoundQueue(0, 2), nullptr);
    EXPECT_EQ(PlatformOpenSoundQueue(8000, 0), nullptr);
    ::unsetenv("SDL_AUDIODRIVER");
}
} // namespace
