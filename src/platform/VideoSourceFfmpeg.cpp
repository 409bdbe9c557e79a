// FFmpeg backend of the video sources: the AVI demuxer, the stream's own
// decoder, libswscale to 24-bit B, G, R, and frames fetched by sample with a
// seek whenever the sample asked for is not the next one decoded.
#include "platform/FfmpegInput.h"
#include "platform/VideoSource.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
}

#include <cstring>
#include <limits>

namespace
{
// Packets read for one frame before the stream is taken as broken: bounds
// the work a damaged file can ask for.
constexpr int s_MaxPacketsPerFrame = 64;

class CFfmpegVideoSource : public IVideoSource
{
public:
    // The codec, packet and frame are freed here. m_Scaler and m_Input are destroyed after this
    // body, in reverse order of declaration, so the decoder is gone before the input closes.
    ~CFfmpegVideoSource() override
    {
        av_frame_free(&m_Frame);
        av_packet_free(&m_Packet);
        avcodec_free_context(&m_Codec);
    }

    EOpenResult Open(bool memory, const std::string& path, const uint8_t* data, size_t size);

    uint32_t GetWidth() const override { return m_Width; }
    uint32_t GetHeight() const override { return m_Height; }
    int32_t GetFirstSample() const override { return m_FirstSample; }
    int32_t GetSampleCount() const override { return m_SampleCount; }
    // Samples are stream timestamps in m_TimeBase units. With a time base of 1/25, sample 50 gives
    // 2000 ms. Negative samples count as 0, and results past the uint32 range are clamped.
    uint32_t SampleToTime(int32_t sample) const override
    {
        const int64_t ms = av_rescale_q(sample > 0 ? sample : 0, m_TimeBase, AVRational{1, 1000});
        return ms > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                         : static_cast<uint32_t>(ms);
    }
    int32_t TimeToSample(uint32_t timeMs) const override
    {
        // Rounds down, so with 1/25, 2039 ms (50.97 samples) gives sample 50.
        const int64_t sample = av_rescale_q_rnd(timeMs, AVRational{1, 1000}, m_TimeBase, AV_ROUND_DOWN);
        return sample > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                            : static_cast<int32_t>(sample);
    }
    bool HasDecoder() const override { return m_Codec != nullptr; }
    const uint8_t* GetFrame(int32_t sample) override;

private:
    bool OpenDecoder(const AVCodecParameters* parameters);
    // Decodes the next frame into m_Frame; false at the end or on an error.
    bool DecodeNext();
    bool Seek(int32_t sample);
    bool CopyFrame();

    CFfmpegInput m_Input;
    AVFormatContext* m_Format = nullptr;
    int m_StreamIndex = -1;
    AVCodecContext* m_Codec = nullptr;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;
    CFfmpegScaler m_Scaler;
    AVRational m_TimeBase{1, 1};
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    int32_t m_FirstSample = 0;
    int32_t m_SampleCount = 0;
    // The minimum value means no sample is held yet.
    int32_t m_LastSample = std::numeric_limits<int32_t>::min(); // the sample in m_Pixels
    // The minimum value means the position is unknown, as after a seek or a failed decode.
    // GetFrame then falls back to the asked sample for frames without a timestamp.
    int32_t m_NextSample = std::numeric_limits<int32_t>::min(); // the next one decoding gives
    // Set once the demuxer has run out and the drain packet was sent, so DecodeNext stops asking
    // for more packets. Seek clears it.
    bool m_Flushed = false;
    std::vector<uint8_t> m_Bgr;    // top-down, unpadded
    std::vector<uint8_t> m_Pixels; // bottom-up, rows padded to 4 bytes
};

// Each early return names the step that failed, in the order of EOpenResult. Members set before a
// failure are released by the destructor.
IVideoSource::EOpenResult CFfmpegVideoSource::Open(bool memory, const std::string& path, const uint8_t* data,
                                                   size_t size)
{
    const AVInputFormat* avi = av_find_input_format("avi");
    if (avi == nullptr)
        return Open_NoFile;
    const int opened = memory ? m_Input.OpenMemory(data, size, avi) : m_Input.OpenFile(path.c_str(), avi);
    if (opened < 0)
        return Open_NoFile;
    m_Format = m_Input.Get();
    if (avformat_find_stream_info(m_Format, nullptr) < 0)
        return Open_NoFileInfo;
    const int index = av_find_best_stream(m_Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return Open_NoStream;
    const AVStream* stream = m_Format->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > int(MaxSide) ||
        parameters->height > int(MaxSide))
        return Open_NoFileInfo;
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return Open_NoStreamInfo;
    // The frame count comes from nb_frames, or else from the duration in time-base units. If
    // neither is known, the count stays 0 and GetFrame always answers null.
    int64_t count = stream->nb_frames;
    if (count <= 0 && stream->duration != AV_NOPTS_VALUE)
        count = stream->duration;
    const int64_t first = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // Keeps first + count within int32, so sample - m_FirstSample and the range test in GetFrame
    // cannot overflow.
    if (count < 0 || count > std::numeric_limits<int32_t>::max() || first < 0 ||
        first > std::numeric_limits<int32_t>::max() - count)
        return Open_NoStreamInfo;
    m_StreamIndex = index;
    m_TimeBase = stream->time_base;
    m_Width = static_cast<uint32_t>(parameters->width);
    m_Height = static_cast<uint32_t>(parameters->height);
    m_FirstSample = static_cast<int32_t>(first);
    m_SampleCount = static_cast<int32_t>(count);
    m_Packet = av_packet_alloc();
    m_Frame = av_frame_alloc();
    if (m_Packet == nullptr || m_Frame == nullptr)
        return Open_NoFile;
    // A stream without a usable decoder still opens: it has no frames.
    if (!OpenDecoder(parameters))
        avcodec_free_context(&m_Codec);
    // Starting at the first sample lets the first sequential read skip a seek. Each padded row is
    // rounded up to 4 bytes: a width of 5 gives 15 bytes, padded to 16.
    m_NextSample = m_FirstSample;
    m_Pixels.assign(static_cast<size_t>(RowBytes(m_Width)) * m_Height, 0);
    return Open_Ok;
}

// Can leave an allocated context behind when a later step fails; Open frees it.
bool CFfmpegVideoSource::OpenDecoder(const AVCodecParameters* parameters)
{
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr)
        return false;
    m_Codec = avcodec_alloc_context3(codec);
    if (m_Codec == nullptr)
        return false;
    return avcodec_parameters_to_context(m_Codec, parameters) >= 0 &&
           avcodec_open2(m_Codec, codec, nullptr) >= 0;
}

// Asks the decoder for a frame first, because one packet can yield several frames. EAGAIN means
// the decoder needs input, so packets of other streams are skipped and the next video packet is
// sent. When the demuxer ends, a null packet drains the decoder, and after that any answer other
// than a frame returns false. The packet counter bounds how much a damaged stream can read.
bool CFfmpegVideoSource::DecodeNext()
{
    int packets = 0;
    for (;;)
    {
        const int received = avcodec_receive_frame(m_Codec, m_Frame);
        if (received >= 0)
            return true;
        if (received != AVERROR(EAGAIN) || m_Flushed || ++packets > s_MaxPacketsPerFrame)
            return false;
        int read = av_read_frame(m_Format, m_Packet);
        while (read >= 0 && m_Packet->stream_index != m_StreamIndex)
        {
            av_packet_unref(m_Packet);
            read = av_read_frame(m_Format, m_Packet);
        }
        if (read < 0)
        {
            m_Flushed = true;
            avcodec_send_packet(m_Codec, nullptr);
            continue;
        }
        const int sent = avcodec_send_packet(m_Codec, m_Packet);
        av_packet_unref(m_Packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return false;
    }
}

bool CFfmpegVideoSource::Seek(int32_t sample)
{
    // AVSEEK_FLAG_BACKWARD lands on the key frame at or before the sample, counted in stream
    // timestamps. Flushing drops frames decoded from the old position.
    if (av_seek_frame(m_Format, m_StreamIndex, sample, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(m_Codec);
    m_Flushed = false;
    m_NextSample = std::numeric_limits<int32_t>::min();
    return true;
}

// A sample already in m_Pixels is returned without decoding. A sample equal to m_NextSample
// continues the current decode, and any other sample seeks first.
const uint8_t* CFfmpegVideoSource::GetFrame(int32_t sample)
{
    if (m_Codec == nullptr || sample < m_FirstSample || sample - m_FirstSample >= m_SampleCount)
        return nullptr;
    if (sample == m_LastSample)
        return m_Pixels.data();
    if (sample != m_NextSample && !Seek(sample))
        return nullptr;
    // Decode up to the frame of the sample (a seek lands on the key frame
    // before it); bounded by the stream's own length.
    for (int32_t steps = 0; steps <= m_SampleCount; ++steps)
    {
        if (!DecodeNext())
        {
            // Marks the position as unknown, so the next call seeks instead of trusting the
            // decoder's state.
            m_NextSample = std::numeric_limits<int32_t>::min();
            return nullptr;
        }
        const int64_t pts = m_Frame->best_effort_timestamp;
        // A frame without a usable timestamp counts on from m_NextSample. Right after a seek, it
        // is taken as the asked sample.
        const int32_t at = pts == AV_NOPTS_VALUE || pts < std::numeric_limits<int32_t>::min() ||
                                   pts > std::numeric_limits<int32_t>::max()
                               ? (m_NextSample == std::numeric_limits<int32_t>::min() ? sample : m_NextSample)
                               : static_cast<int32_t>(pts);
        // Guards the +1 against int32 overflow.
        m_NextSample = at == std::numeric_limits<int32_t>::max() ? at : at + 1;
        // A frame at or past the asked sample is accepted. A sample with no frame of its own
        // therefore gets the next frame, cached under the asked number.
        if (at >= sample)
        {
            const bool copied = CopyFrame();
            av_frame_unref(m_Frame);
            if (!copied)
                return nullptr;
            m_LastSample = sample;
            return m_Pixels.data();
        }
        av_frame_unref(m_Frame);
    }
    return nullptr;
}

// The scaler writes top-down, unpadded rows into m_Bgr. The loop copies them into padded rows from
// the bottom up: with a height of 3, source row 0 lands in row 2.
bool CFfmpegVideoSource::CopyFrame()
{
    // A frame whose size differs from the stream's is scaled back to it.
    const int width = static_cast<int>(m_Width);
    const int height = static_cast<int>(m_Height);
    if (!m_Scaler.Scale(*m_Frame, width, height, AV_PIX_FMT_BGR24, 3, m_Bgr))
        return false;
    const int stride = width * 3;
    const size_t padded = RowBytes(m_Width);
    for (int y = 0; y < height; ++y)
        std::memcpy(&m_Pixels[static_cast<size_t>(height - 1 - y) * padded],
                    &m_Bgr[static_cast<size_t>(y) * stride], static_cast<size_t>(stride));
    return true;
}

std::unique_ptr<IVideoSource> OpenSource(bool memory, const std::string& path, const uint8_t* data,
                                         size_t size, IVideoSource::EOpenResult& result)
{
    // Sets FFmpeg's logging level for the whole process, not just this source.
    av_log_set_level(AV_LOG_QUIET);
    auto source = std::make_unique<CFfmpegVideoSource>();
    result = source->Open(memory, path, data, size);
    if (result != IVideoSource::Open_Ok)
        return nullptr;
    return source;
}
} // namespace

std::unique_ptr<IVideoSource> PlatformOpenVideoFile(const std::string& path,
                                                    IVideoSource::EOpenResult& result)
{
    return OpenSource(false, path, nullptr, 0, result);
}

std::unique_ptr<IVideoSource> PlatformOpenVideoMemory(const uint8_t* data, size_t size,
                                                      IVideoSource::EOpenResult& result)
{
    return OpenSource(true, std::string(), data, size, result);
}
