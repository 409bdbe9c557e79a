// A short mp3 file for the music and media tests, encoded in memory with
// FFmpeg's mp3 encoder: a 440 Hz tone at half scale, stereo, 44100 Hz, the
// raw mp3 frames one after the other (an mp3 file needs no container).
#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <cmath>
#include <cstdint>
#include <vector>

constexpr int Mp3TestRate = 44100;

inline std::vector<std::uint8_t> EncodeMp3Tone(double seconds)
{
    std::vector<std::uint8_t> bytes;
    // With no mp3 encoder available, the function returns no bytes; callers can test for an empty
    // vector.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
    if (codec == nullptr)
        return bytes;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // The settings must be made before avcodec_open2, which reads them; the encoder takes planar
    // 16-bit samples, one plane per channel.
    context->sample_rate = Mp3TestRate;
    context->sample_fmt = AV_SAMPLE_FMT_S16P;
    context->bit_rate = 128000;
    av_channel_layout_default(&context->ch_layout, 2);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (avcodec_open2(context, codec, nullptr) == 0)
    {
        // Moves every finished packet into bytes; the encoder may hold several frames back, so it
        // is drained after each frame and again after the flush.
        auto drain = [&]
        {
            while (avcodec_receive_packet(context, packet) == 0)
            {
                bytes.insert(bytes.end(), packet->data, packet->data + packet->size);
                av_packet_unref(packet);
            }
        };
        const int total = static_cast<int>(seconds * Mp3TestRate);
        // The encoder's own frame size is used when it reports one, else 1152 samples. For one
        // second, 44100 samples make 38 full frames and a last frame of 324.
        const int size = context->frame_size > 0 ? context->frame_size : 1152;
        for (int start = 0; start < total; start += size)
        {
            // The last frame is cut to the samples that remain so the tone lasts exactly the asked
            // time.
            frame->nb_samples = std::min(size, total - start);
            frame->format = AV_SAMPLE_FMT_S16P;
            frame->sample_rate = Mp3TestRate;
            av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
            // A fresh buffer is taken for each frame, since av_frame_unref at the loop's end frees
            // the one before.
            av_frame_get_buffer(frame, 0);
            for (int c = 0; c < 2; ++c)
            {
                auto* samples = reinterpret_cast<std::int16_t*>(frame->data[c]);
                for (int i = 0; i < frame->nb_samples; ++i)
                    samples[i] = static_cast<std::int16_t>(
                        16000.0 * std::sin(2.0 * M_PI * 440.0 * (start + i) / Mp3TestRate));
            }
            // Timestamps count samples, matching the sample rate used as the time base.
            frame->pts = start;
            avcodec_send_frame(context, frame);
            drain();
            av_frame_unref(frame);
        }
        // A null frame asks the encoder to flush, and the drain that follows collects its delayed
        // packets.
        avcodec_send_frame(context, nullptr);
        drain();
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return bytes;
}
