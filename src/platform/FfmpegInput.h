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
