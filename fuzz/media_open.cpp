// Fuzz target: outside bytes opened as a media stream from memory and decoded
// to the end (pictures and sound), a few hundred frames at most. Every
// failure must be a refusal or a stream that ends with End or Error.
#include "platform/Media.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    std::unique_ptr<IPlatformMedia> media = PlatformOpenMediaMemory(data, size);
    if (media == nullptr)
        return 0;
    const SPlatformMediaInfo& info = media->GetInfo();
    std::vector<std::uint8_t> pixels;
    std::vector<std::int16_t> samples;
    double time = 0.0;
    for (int frame = 0; frame < 200; ++frame)
    {
        const EPlatformMediaRead read = media->ReadVideoFrame(
            frame % 2 ? EPlatformPixelFormat::Rgba32 : EPlatformPixelFormat::Bgr24, pixels, time);
        if (read != EPlatformMediaRead::Frame)
            break;
        if (pixels.size() != std::size_t{info.m_Width} * info.m_Height * (frame % 2 ? 4 : 3))
            __builtin_trap();
    }
    for (int block = 0; block < 200; ++block)
        if (media->ReadAudio(samples) != EPlatformMediaRead::Frame)
            break;
    return 0;
}
