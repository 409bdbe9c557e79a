// Fuzz target: DXT blocks from outside bytes loaded into a surface with a
// padded pitch. Header bytes: source format, destination format, width and
// height (1..64), surface row padding, extra source pitch; then the blocks,
// copied into a buffer of exactly the bytes the load may read (so a read
// past them is caught). Every load must succeed and leave the padding as it was.
#include "platform/render/RenderFormat.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/SurfaceLoader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static constexpr uint32_t s_Sources[] = {RenderFormat_DXT1, RenderFormat_DXT2, RenderFormat_DXT3,
                                             RenderFormat_DXT4, RenderFormat_DXT5};
    static constexpr uint32_t s_Destinations[] = {
        RenderFormat_A8R8G8B8, RenderFormat_X8R8G8B8, RenderFormat_R8G8B8,   RenderFormat_R5G6B5,
        RenderFormat_X1R5G5B5, RenderFormat_A1R5G5B5, RenderFormat_A4R4G4B4, RenderFormat_X4R4G4B4};
    if (size < 6)
        return 0;
    const uint32_t source = s_Sources[data[0] % 5];
    const uint32_t destination = s_Destinations[data[1] % 8];
    const uint32_t width = 1 + data[2] % 64;
    const uint32_t height = 1 + data[3] % 64;
    const uint32_t padding = data[4] % 16;
    const uint32_t rowBytes = RenderFormatBlockBytes(source) * ((width + 3) / 4);
    const uint32_t pitch = rowBytes + data[5] % 16;
    const size_t need = static_cast<size_t>((height + 3) / 4 - 1) * pitch + rowBytes;
    if (size - 6 < need)
        return 0;
    const std::vector<uint8_t> blocks(data + 6, data + 6 + need);

    CRenderSurface surface(std::make_shared<SRenderDeviceShared>(), destination, width, height, 0,
                           RenderPool_SystemMem, 0, padding, 0);
    const uint32_t used = width * RenderFormatBytesPerPixel(destination);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = used; x < surface.GetPitch(); ++x)
            surface.GetRow(y)[x] = 0xCD;
    const SRenderRect rect = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    if (LoadSurfaceFromMemory(&surface, nullptr, nullptr, blocks.data(), source, pitch, nullptr, &rect,
                              RenderLoadFilter_None, 0) != RenderOk)
        __builtin_trap();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = used; x < surface.GetPitch(); ++x)
            if (surface.GetRow(y)[x] != 0xCD)
                __builtin_trap();
    return 0;
}
