// Fuzz target: outside bytes opened as an AVI video from memory, then the
// frames of the first samples (a fixed number at most, whatever count the
// stream claims) fetched in a scattered order and copied into a buffer of the
// size the open reported, as the video image class copies them.
#include "platform/VideoSource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    IVideoSource::EOpenResult result = IVideoSource::Open_Ok;
    std::unique_ptr<IVideoSource> source = PlatformOpenVideoMemory(data, size, result);
    if (source == nullptr)
        return 0;
    const uint32_t width = source->GetWidth();
    const uint32_t height = source->GetHeight();
    if (width == 0 || height == 0 || width > IVideoSource::MaxSide || height > IVideoSource::MaxSide)
        __builtin_trap();
    // Only small pictures are copied: the bound keeps a run fast.
    if (uint64_t{width} * height > 256 * 256)
        return 0;
    std::vector<uint8_t> texels(size_t{width} * height * 4);
    const uint32_t row = IVideoSource::RowBytes(width);
    static const int32_t s_Order[] = {0, 1, 2, 5, 3, 0, 7, 7, 4};
    for (const int32_t step : s_Order)
    {
        const int32_t sample = source->GetFirstSample() + step;
        source->SampleToTime(sample);
        const uint8_t* frame = source->GetFrame(sample);
        if (frame == nullptr)
            continue;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const uint8_t* in = frame + size_t{y} * row + x * 3;
                uint8_t* out = &texels[(size_t{y} * width + x) * 4];
                out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
            }
    }
    return 0;
}
