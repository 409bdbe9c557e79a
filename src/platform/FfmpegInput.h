// Inside the platform layer only: an FFmpeg demuxer opened over a file or
// over bytes held in memory, with everything it opened released by its
// destructor. Shared by the media layer and the video sources.
#pragma once

extern "C"
{
#include <libavformat/avformat.h>
}

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SwsContext;

class CFfmpegInput
{
public:
    CFfmpegInput() = default;
    CFfmpegInput(const CFfmpegInput&) = delete;
    CFfmpegInput& operator=(const CFfmpegInput&) = delete;
    ~CFfmpegInput();

    // format: the one demuxer to use, or null to probe. The answers are
    // FFmpeg's error codes (negative on failure).
    int OpenFile(const char* path, const AVInputFormat* format);
    // The bytes must outlive this object.
    int OpenMemory(const std::uint8_t* data, std::size_t size, const AVInputFormat* format);

    AVFormatContext* Get() const { return m_Format; }

    static std::string ErrorText(int code);

private:
    struct SMemoryReader
    {
        const std::uint8_t* m_Data = nullptr;
        std::size_t m_Size = 0;
        std::size_t m_Position = 0;
        static int Read(void* opaque, std::uint8_t* buffer, int size);
        static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);
    };

    AVFormatContext* m_Format = nullptr;
    AVIOContext* m_Io = nullptr;
    SMemoryReader m_Memory;
};

// Converts decoded pictures to packed pixels of a fixed size, keeping its
// conversion context between frames.
class CFfmpegScaler
{
public:
    CFfmpegScaler() = default;
    CFfmpegScaler(const CFfmpegScaler&) = delete;
    CFfmpegScaler& operator=(const CFfmpegScaler&) = delete;
    ~CFfmpegScaler();

    // The frame as width x height pixels of the format (bytesPerPixel each),
    // rows packed, top row first; a frame of another size is scaled to it.
    // False when the frame cannot be converted.
    bool Scale(const AVFrame& frame, int width, int height, AVPixelFormat format, int bytesPerPixel,
               std::vector<std::uint8_t>& pixels);

private:
    SwsContext* m_Context = nullptr;
};
