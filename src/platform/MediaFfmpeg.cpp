// FFmpeg backend of the media decoding layer: libavformat reads the
// container, libavcodec decodes, libswscale converts the picture and
// libswresample the sound.
#include "platform/FfmpegInput.h"
#include "platform/Media.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <deque>

namespace
{
// Packets of one stream kept while the other stream is being read; beyond
// this the oldest are dropped so that a file read for one stream only never
// grows without bound.
constexpr std::size_t s_MaxQueuedPackets = 512;
// Pictures larger than this each way are refused (bounds the frame buffers).
constexpr int s_MaxPictureSide = 8192;

std::string ErrorText(int code)
{
    return CFfmpegInput::ErrorText(code);
}

// Decoding state for one stream. It owns its codec context and the packets read ahead for it, and
// frees both on destruction.
struct SStream
{
    // -1 when the file has no usable stream of this kind. No packet carries that index, so
    // FillQueue never routes to it.
    int m_Index = -1;
    AVCodecContext* m_Codec = nullptr;
    std::deque<AVPacket*> m_Queue;
    bool m_Flushed = false; // the decoder was told of the end
    bool m_Done = false;    // End or Error was returned

    ~SStream()
    {
        for (AVPacket* packet : m_Queue)
            av_packet_free(&packet);
        avcodec_free_context(&m_Codec);
    }
};

// A media object built by Open or OpenMemory and then read through NextFrame. Video and audio
// share one demuxer, one packet and one frame, so reading one stream queues the other's packets
// for later.
class CFfmpegMedia : public IPlatformMedia
{
public:
    ~CFfmpegMedia() override
    {
        swr_free(&m_Resampler);
        av_frame_free(&m_Frame);
        av_packet_free(&m_Packet);
        // The decoders and their queued packets go with m_Video and m_Audio.
        // m_Input closes the demuxer after them.
    }

    bool Open(const char* path, std::string& error);
    bool OpenMemory(const std::uint8_t* data, std::size_t size, std::string& error);

    const SPlatformMediaInfo& GetInfo() const override { return m_Info; }
    EPlatformMediaRead ReadVideoFrame(EPlatformPixelFormat format, std::vector<std::uint8_t>& pixels,
                                      double& time) override;
    EPlatformMediaRead ReadAudio(std::vector<std::int16_t>& samples) override;
    bool Rewind() override;

private:
    bool OpenStreams(std::string& error);
    bool OpenDecoder(SStream& stream, AVMediaType type, std::string& error);
    // Decodes the next frame of the stream into m_Frame.
    EPlatformMediaRead NextFrame(SStream& stream);
    // Reads packets until one of the stream is queued; false at the end of
    // the input or on a read error (m_ReadError).
    bool FillQueue(SStream& stream);

    SPlatformMediaInfo m_Info;
    CFfmpegInput m_Input;
    // Taken from m_Input.Get(); the destructor does not free it itself.
    AVFormatContext* m_Format = nullptr;
    SStream m_Video;
    SStream m_Audio;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;
    CFfmpegScaler m_Scaler;
    SwrContext* m_Resampler = nullptr;
    // Set once av_read_frame has failed; it stops further reads until Rewind.
    bool m_InputEnded = false;
    // Distinguishes a real read failure from a clean end of file, so NextFrame reports Error
    // instead of End once the decoder drains.
    bool m_ReadError = false;
    // -1 until a video frame has been read; it gives the fallback time for frames without a
    // timestamp.
    double m_LastVideoTime = -1.0;
};

bool CFfmpegMedia::Open(const char* path, std::string& error)
{
    const int result = m_Input.OpenFile(path, nullptr);
    if (result < 0)
    {
        error = std::string("cannot open ") + path + ": " + ErrorText(result);
        return false;
    }
    m_Format = m_Input.Get();
    return OpenStreams(error);
}

bool CFfmpegMedia::OpenMemory(const std::uint8_t* data, std::size_t size, std::string& error)
{
    const int result = m_Input.OpenMemory(data, size, nullptr);
    if (result < 0)
    {
        error = result == AVERROR(ENOMEM) ? "out of memory" : "cannot open the stream: " + ErrorText(result);
        return false;
    }
    m_Format = m_Input.Get();
    return OpenStreams(error);
}

bool CFfmpegMedia::OpenStreams(std::string& error)
{
    // Probes the container so the codec parameters (size, rate, channels) are filled in before the
    // decoders open.
    const int found = avformat_find_stream_info(m_Format, nullptr);
    if (found < 0)
    {
        error = "cannot read the stream: " + ErrorText(found);
        return false;
    }
    std::string videoError;
    std::string audioError;
    // Each decoder opens independently; the file is usable if either stream opens.
    m_Info.m_HasVideo = OpenDecoder(m_Video, AVMEDIA_TYPE_VIDEO, videoError);
    m_Info.m_HasAudio = OpenDecoder(m_Audio, AVMEDIA_TYPE_AUDIO, audioError);
    if (!m_Info.m_HasVideo && !m_Info.m_HasAudio)
    {
        // When neither opens, the video reason is preferred.
        error = videoError.empty() ? audioError : videoError;
        return false;
    }
    m_Packet = av_packet_alloc();
    m_Frame = av_frame_alloc();
    if (m_Packet == nullptr || m_Frame == nullptr)
    {
        error = "out of memory";
        return false;
    }
    if (m_Info.m_HasVideo)
    {
        m_Info.m_Width = static_cast<std::uint32_t>(m_Video.m_Codec->width);
        m_Info.m_Height = static_cast<std::uint32_t>(m_Video.m_Codec->height);
        const AVRational rate = av_guess_frame_rate(m_Format, m_Format->streams[m_Video.m_Index], nullptr);
        m_Info.m_FrameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    }
    if (m_Info.m_HasAudio)
    {
        m_Info.m_SampleRate = static_cast<std::uint32_t>(m_Audio.m_Codec->sample_rate);
        m_Info.m_Channels = static_cast<std::uint32_t>(m_Audio.m_Codec->ch_layout.nb_channels);
    }
    return true;
}

bool CFfmpegMedia::OpenDecoder(SStream& stream, AVMediaType type, std::string& error)
{
    // FFmpeg picks the best stream of the type; only that one stream is decoded.
    const int index = av_find_best_stream(m_Format, type, -1, -1, nullptr, 0);
    if (index < 0)
    {
        error = "no stream to decode";
        return false;
    }
    const AVCodecParameters* parameters = m_Format->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr)
    {
        error = "no decoder for the stream";
        return false;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr)
    {
        error = "out of memory";
        return false;
    }
    int result = avcodec_parameters_to_context(context, parameters);
    if (result >= 0)
        result = avcodec_open2(context, codec, nullptr);
    // Video must have a size between 1 and s_MaxPictureSide each way; audio needs a positive rate
    // and 1 to AV_NUM_DATA_POINTERS channels.
    const bool sizeOk = type != AVMEDIA_TYPE_VIDEO ||
                        (context->width > 0 && context->height > 0 && context->width <= s_MaxPictureSide &&
                         context->height <= s_MaxPictureSide);
    const bool soundOk =
        type != AVMEDIA_TYPE_AUDIO || (context->sample_rate > 0 && context->ch_layout.nb_channels > 0 &&
                                       context->ch_layout.nb_channels <= AV_NUM_DATA_POINTERS);
    if (result < 0 || !sizeOk || !soundOk)
    {
        error = result < 0 ? "cannot open the decoder: " + ErrorText(result) : "unusable stream parameters";
        // On failure the context is freed here and the stream keeps index -1 and a null codec, so
        // NextFrame returns End for it.
        avcodec_free_context(&context);
        return false;
    }
    stream.m_Index = index;
    stream.m_Codec = context;
    return true;
}

// Packets of the other open stream are queued for later. Packets of unknown streams, or of a
// stream already done, are dropped.
bool CFfmpegMedia::FillQueue(SStream& stream)
{
    while (stream.m_Queue.empty())
    {
        if (m_InputEnded)
            return false;
        const int result = av_read_frame(m_Format, m_Packet);
        if (result < 0)
        {
            m_InputEnded = true;
            m_ReadError = result != AVERROR_EOF;
            return false;
        }
        SStream* target = m_Packet->stream_index == m_Video.m_Index   ? &m_Video
                          : m_Packet->stream_index == m_Audio.m_Index ? &m_Audio
                                                                      : nullptr;
        if (target == nullptr || target->m_Done)
        {
            av_packet_unref(m_Packet);
            continue;
        }
        AVPacket* queued = av_packet_alloc();
        if (queued == nullptr)
        {
            av_packet_unref(m_Packet);
            m_InputEnded = true;
            m_ReadError = true;
            return false;
        }
        av_packet_move_ref(queued, m_Packet);
        // At 512 queued packets the oldest is freed before the new one is added, so a reader
        // taking only video loses old audio packets.
        if (target->m_Queue.size() >= s_MaxQueuedPackets)
        {
            av_packet_free(&target->m_Queue.front());
            target->m_Queue.pop_front();
        }
        target->m_Queue.push_back(queued);
    }
    return true;
}

// Alternates receive and send until a frame comes out. EAGAIN means the decoder wants input: the
// next queued packet, or a null flush packet once the input is exhausted.
EPlatformMediaRead CFfmpegMedia::NextFrame(SStream& stream)
{
    if (stream.m_Codec == nullptr || stream.m_Done)
        return EPlatformMediaRead::End;
    for (;;)
    {
        const int received = avcodec_receive_frame(stream.m_Codec, m_Frame);
        if (received >= 0)
            return EPlatformMediaRead::Frame;
        // The decoder has drained after the flush. A read error recorded earlier makes this end an
        // Error.
        if (received == AVERROR_EOF)
        {
            stream.m_Done = true;
            return m_ReadError ? EPlatformMediaRead::Error : EPlatformMediaRead::End;
        }
        if (received != AVERROR(EAGAIN))
        {
            stream.m_Done = true;
            return EPlatformMediaRead::Error;
        }
        // The decoder wants input after the flush was already sent, so nothing more can come.
        if (stream.m_Flushed)
        {
            stream.m_Done = true;
            return EPlatformMediaRead::End;
        }
        int sent = 0;
        if (FillQueue(stream))
        {
            AVPacket* packet = stream.m_Queue.front();
            stream.m_Queue.pop_front();
            sent = avcodec_send_packet(stream.m_Codec, packet);
            av_packet_free(&packet);
        }
        else
        {
            stream.m_Flushed = true;
            sent = avcodec_send_packet(stream.m_Codec, nullptr);
        }
        // A damaged packet is an error of the stream, not of the program.
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
        {
            stream.m_Done = true;
            return EPlatformMediaRead::Error;
        }
    }
}

EPlatformMediaRead CFfmpegMedia::ReadVideoFrame(EPlatformPixelFormat format,
                                                std::vector<std::uint8_t>& pixels, double& time)
{
    const EPlatformMediaRead read = NextFrame(m_Video);
    if (read != EPlatformMediaRead::Frame)
        return read;
    const int width = static_cast<int>(m_Info.m_Width);
    const int height = static_cast<int>(m_Info.m_Height);
    // A frame whose size differs from the stream's is scaled to it.
    const bool bgr = format == EPlatformPixelFormat::Bgr24;
    // The scaler converts to the requested layout at the stream size. A failure ends the video
    // stream with Error.
    if (!m_Scaler.Scale(*m_Frame, width, height, bgr ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGBA, bgr ? 3 : 4,
                        pixels))
    {
        av_frame_unref(m_Frame);
        m_Video.m_Done = true;
        return EPlatformMediaRead::Error;
    }
    // A frame without a time (a raw stream's last one) follows the one
    // before it by one frame's duration.
    const AVStream* stream = m_Format->streams[m_Video.m_Index];
    // Time is measured from the stream's start. For example, pts 3003 with start 0 and time base
    // 1/30000 gives 0.1001 s.
    const std::int64_t pts = m_Frame->best_effort_timestamp;
    const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    if (pts != AV_NOPTS_VALUE)
        time = static_cast<double>(pts - start) * av_q2d(stream->time_base);
    else if (m_LastVideoTime >= 0.0)
        time = m_LastVideoTime + (m_Info.m_FrameRate > 0.0 ? 1.0 / m_Info.m_FrameRate : 0.0);
    else
        time = 0.0;
    m_LastVideoTime = time;
    av_frame_unref(m_Frame);
    return EPlatformMediaRead::Frame;
}

EPlatformMediaRead CFfmpegMedia::ReadAudio(std::vector<std::int16_t>& samples)
{
    const EPlatformMediaRead read = NextFrame(m_Audio);
    if (read != EPlatformMediaRead::Frame)
        return read;
    AVCodecContext* codec = m_Audio.m_Codec;
    // Built lazily on the first audio frame. It changes only the sample format to signed 16-bit
    // and keeps the rate and channel layout.
    if (m_Resampler == nullptr)
    {
        const int made =
            swr_alloc_set_opts2(&m_Resampler, &codec->ch_layout, AV_SAMPLE_FMT_S16, codec->sample_rate,
                                &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr);
        if (made < 0 || swr_init(m_Resampler) < 0)
        {
            av_frame_unref(m_Frame);
            m_Audio.m_Done = true;
            return EPlatformMediaRead::Error;
        }
    }
    const int channels = static_cast<int>(m_Info.m_Channels);
    const int room = swr_get_out_samples(m_Resampler, m_Frame->nb_samples);
    // A frame whose channel count differs from the stream's would not fit the buffer sized below,
    // so it ends the stream with Error.
    if (room < 0 || m_Frame->ch_layout.nb_channels != channels)
    {
        av_frame_unref(m_Frame);
        m_Audio.m_Done = true;
        return EPlatformMediaRead::Error;
    }
    // Sized for the most samples swr_convert may return, then shrunk to what it actually wrote.
    samples.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(channels));
    auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
    const int converted =
        swr_convert(m_Resampler, &out, room, const_cast<const std::uint8_t**>(m_Frame->extended_data),
                    m_Frame->nb_samples);
    av_frame_unref(m_Frame);
    if (converted < 0)
    {
        m_Audio.m_Done = true;
        return EPlatformMediaRead::Error;
    }
    samples.resize(static_cast<std::size_t>(converted) * static_cast<std::size_t>(channels));
    return EPlatformMediaRead::Frame;
}

bool CFfmpegMedia::Rewind()
{
    // Seeks by time first and falls back to the general seek API. If both fail, no state is
    // touched and reading goes on.
    if (av_seek_frame(m_Format, -1, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(m_Format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
        return false;
    // Queued packets and decoder buffers belong to the old position, so both streams are cleared
    // and can be read again.
    for (SStream* stream : {&m_Video, &m_Audio})
    {
        for (AVPacket* packet : stream->m_Queue)
            av_packet_free(&packet);
        stream->m_Queue.clear();
        if (stream->m_Codec != nullptr)
            avcodec_flush_buffers(stream->m_Codec);
        stream->m_Flushed = false;
        stream->m_Done = false;
    }
    // The resampler's delayed samples belong to the old position.
    swr_free(&m_Resampler);
    m_InputEnded = false;
    m_ReadError = false;
    m_LastVideoTime = -1.0;
    return true;
}

// Log output is silenced globally on every open. On failure the partly opened media is destroyed
// here, which releases everything it opened.
template <typename Open>
std::unique_ptr<IPlatformMedia> OpenWith(std::string* error, Open open)
{
    av_log_set_level(AV_LOG_QUIET);
    auto media = std::make_unique<CFfmpegMedia>();
    std::string text;
    if (!open(*media, text))
    {
        if (error != nullptr)
            *error = text;
        return nullptr;
    }
    return media;
}
} // namespace

std::unique_ptr<IPlatformMedia> PlatformOpenMediaFile(const char* path, std::string* error)
{
    // A null path is opened as an empty one, so it fails through the normal error path.
    return OpenWith(error, [&](CFfmpegMedia& media, std::string& text)
                    { return media.Open(path != nullptr ? path : "", text); });
}

std::unique_ptr<IPlatformMedia> PlatformOpenMediaMemory(const std::uint8_t* data, std::size_t size,
                                                        std::string* error)
{
    return OpenWith(error, [&](CFfmpegMedia& media, std::string& text)
                    { return media.OpenMemory(data, size, text); });
}
