// FFmpeg demuxer input over a file or over bytes in memory.
#include "platform/FfmpegInput.h"

extern "C"
{
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// Size of the buffer allocated for the custom I/O context in OpenMemory.
constexpr int s_IoBufferSize = 32 * 1024;
}

CFfmpegInput::~CFfmpegInput()
{
    // Accepts a null context and nulls the pointer, so it also runs after a failed or absent open;
    // custom I/O is freed separately below.
    avformat_close_input(&m_Format);
    if (m_Io != nullptr)
    {
        // The buffer is freed through the context because FFmpeg may replace the original one
        // during reads.
        av_freep(&m_Io->buffer);
        avio_context_free(&m_Io);
    }
}

int CFfmpegInput::OpenFile(const char* path, const AVInputFormat* format)
{
    // A null path becomes an empty string; the result is 0 or a negative AVERROR code.
    return avformat_open_input(&m_Format, path != nullptr ? path : "", format, nullptr);
}

int CFfmpegInput::OpenMemory(const std::uint8_t* data, std::size_t size, const AVInputFormat* format)
{
    // The I/O context keeps the address of this member as its opaque pointer, so the object must
    // not move while the input is open.
    m_Memory = SMemoryReader{data, size, 0};
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(s_IoBufferSize));
    if (buffer == nullptr)
        return AVERROR(ENOMEM);
    // Write flag 0 and no write callback make the context read-only.
    m_Io = avio_alloc_context(buffer, s_IoBufferSize, 0, &m_Memory, &SMemoryReader::Read, nullptr,
                              &SMemoryReader::Seek);
    if (m_Io == nullptr)
    {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    // If this fails, m_Io stays set and the destructor frees it with its buffer.
    m_Format = avformat_alloc_context();
    if (m_Format == nullptr)
        return AVERROR(ENOMEM);
    m_Format->pb = m_Io;
    // With this flag, closing the input leaves pb alone, so m_Io is released only by the
    // destructor.
    m_Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure avformat_open_input frees the context and nulls m_Format;
    // the I/O context stays ours.
    return avformat_open_input(&m_Format, nullptr, format, nullptr);
}

std::string CFfmpegInput::ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The array starts zeroed, so the text is terminated whatever av_strerror writes.
    av_strerror(code, text, sizeof(text));
    return text;
}

int CFfmpegInput::SMemoryReader::Read(void* opaque, std::uint8_t* buffer, int size)
{
    auto* self = static_cast<SMemoryReader*>(opaque);
    // Seek never sets the position past the size, so this does not underflow; a negative size
    // request reads as 0.
    const std::size_t left = self->m_Size - self->m_Position;
    const std::size_t count = std::min(left, static_cast<std::size_t>(std::max(size, 0)));
    // At the end, AVERROR_EOF is returned rather than 0.
    if (count == 0)
        return AVERROR_EOF;
    std::memcpy(buffer, self->m_Data + self->m_Position, count);
    self->m_Position += count;
    return static_cast<int>(count);
}

std::int64_t CFfmpegInput::SMemoryReader::Seek(void* opaque, std::int64_t offset, int whence)
{
    auto* self = static_cast<SMemoryReader*>(opaque);
    // AVSEEK_SIZE asks for the total size without moving the position.
    if (whence & AVSEEK_SIZE)
        return static_cast<std::int64_t>(self->m_Size);
    std::int64_t base = 0;
    // AVSEEK_FORCE is masked off because it changes nothing for memory.
    switch (whence & ~AVSEEK_FORCE)
    {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = static_cast<std::int64_t>(self->m_Position);
        break;
    case SEEK_END:
        base = static_cast<std::int64_t>(self->m_Size);
        break;
    default:
        return -1;
    }
    // Keeps base + offset from overflowing int64; a very negative offset is caught by the target <
    // 0 test next.
    if (offset > std::numeric_limits<std::int64_t>::max() - base)
        return -1;
    const std::int64_t target = base + offset;
    // The position may equal the size: with size 100, SEEK_END and offset -10 it becomes 90, while
    // offset 1 is rejected.
    if (target < 0 || target > static_cast<std::int64_t>(self->m_Size))
        return -1;
    self->m_Position = static_cast<std::size_t>(target);
    return target;
}

CFfmpegScaler::~CFfmpegScaler()
{
    sws_freeContext(m_Context);
}

bool CFfmpegScaler::Scale(const AVFrame& frame, int width, int height, AVPixelFormat format,
                          int bytesPerPixel, std::vector<std::uint8_t>& pixels)
{
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    // Reuses the context when the parameters are unchanged, otherwise replaces it; null when no
    // context can be made.
    m_Context =
        sws_getCachedContext(m_Context, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                             width, height, format, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m_Context == nullptr)
        return false;
    // One packed plane with rows tightly packed: 640 pixels at 4 bytes give a stride of 2560 and
    // 2560 times height bytes.
    const int stride = width * bytesPerPixel;
    pixels.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    std::uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    // sws_scale returns the height of the output slice it wrote; success means all requested rows
    // were filled.
    return sws_scale(m_Context, frame.data, frame.linesize, 0, frame.height, planes, strides) == height;
}
