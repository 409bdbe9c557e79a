/*
 * Maps format codes to memory sizes as the layer lays them out. Plain formats get a per-pixel byte
 * count and DXT formats a per-4x4-block byte count. The row, row-count and level helpers pick the
 * block path whenever the block size is nonzero. RenderFormatIsKnown is true when either table
 * lists the format, and the depth and stencil queries are separate lookups.
 */
#include "platform/render/RenderFormat.h"

#include "platform/render/RenderTypes.h"

// Block formats are absent from this switch, so they fall to 0. RenderRowBytes relies on that only
// after it has tried the block path.
uint32_t RenderFormatBytesPerPixel(uint32_t format)
{
    switch (format)
    {
    case RenderFormat_A8R8G8B8:
    case RenderFormat_X8R8G8B8:
    case RenderFormat_X8L8V8U8:
    case RenderFormat_Q8W8V8U8:
    case RenderFormat_V16U16:
    case RenderFormat_W11V11U10:
    case RenderFormat_D32:
    case RenderFormat_D24S8:
    case RenderFormat_D24X8:
    case RenderFormat_D24X4S4:
    case RenderFormat_NVHS:
    case RenderFormat_NVHU:
        return 4;
    case RenderFormat_R8G8B8:
        return 3;
    case RenderFormat_R5G6B5:
    case RenderFormat_X1R5G5B5:
    case RenderFormat_A1R5G5B5:
    case RenderFormat_A4R4G4B4:
    case RenderFormat_A8R3G3B2:
    case RenderFormat_X4R4G4B4:
    case RenderFormat_A8P8:
    case RenderFormat_A8L8:
    case RenderFormat_V8U8:
    case RenderFormat_L6V5U5:
    case RenderFormat_D16Lockable:
    case RenderFormat_D15S1:
    case RenderFormat_D16:
    case RenderFormat_UYVY:
    case RenderFormat_YUY2:
        return 2;
    case RenderFormat_R3G3B2:
    case RenderFormat_A8:
    case RenderFormat_P8:
    case RenderFormat_L8:
    case RenderFormat_A4L4:
        return 1;
    default:
        return 0;
    }
}

uint32_t RenderFormatBlockBytes(uint32_t format)
{
    switch (format)
    {
    case RenderFormat_DXT1:
        return 8;
    case RenderFormat_DXT2:
    case RenderFormat_DXT3:
    case RenderFormat_DXT4:
    case RenderFormat_DXT5:
        return 16;
    default:
        return 0;
    }
}

bool RenderFormatIsKnown(uint32_t format)
{
    return RenderFormatBytesPerPixel(format) != 0 || RenderFormatBlockBytes(format) != 0;
}

// Each depth format here also appears in the 4- or 2-byte group above, so it can be sized as
// pixels.
bool RenderFormatIsDepth(uint32_t format)
{
    switch (format)
    {
    case RenderFormat_D16Lockable:
    case RenderFormat_D32:
    case RenderFormat_D15S1:
    case RenderFormat_D24S8:
    case RenderFormat_D24X8:
    case RenderFormat_D24X4S4:
    case RenderFormat_D16:
        return true;
    default:
        return false;
    }
}

// Depth formats without stencil, and all non-depth formats, give 0.
uint32_t RenderFormatStencilBits(uint32_t format)
{
    switch (format)
    {
    case RenderFormat_D15S1:
        return 1;
    case RenderFormat_D24S8:
        return 8;
    case RenderFormat_D24X4S4:
        return 4;
    default:
        return 0;
    }
}

uint32_t RenderRowBytes(uint32_t format, uint32_t width)
{
    // Width is rounded up to whole 4-pixel blocks. For DXT1 at width 10, (13 / 4) = 3 blocks times
    // 8 gives 24 bytes, and width 1 still takes one full 8-byte block.
    if (const uint32_t block = RenderFormatBlockBytes(format))
        return ((width + 3) / 4) * block;
    // An unknown format gives 0 bytes per pixel, so the row and its level size are also 0.
    return width * RenderFormatBytesPerPixel(format);
}

uint32_t RenderRowCount(uint32_t format, uint32_t height)
{
    // At height 10, a DXT format gives 3 block rows and a plain format gives 10 rows.
    return RenderFormatBlockBytes(format) ? (height + 3) / 4 : height;
}

uint32_t RenderLevelBytes(uint32_t format, uint32_t width, uint32_t height)
{
    // DXT5 at 16x16 gives 4 blocks of 16 bytes, 64 per row, times 4 rows, so 256 bytes. A8R8G8B8
    // at 16x16 gives 64 times 16, so 1024 bytes.
    return RenderRowBytes(format, width) * RenderRowCount(format, height);
}
