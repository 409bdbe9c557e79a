// Memory sizes of the formats as the layer lays them out.
#pragma once

#include <cstdint>

// Bytes of one pixel; 0 for the 4x4-block compressed formats and unknown ones.
uint32_t RenderFormatBytesPerPixel(uint32_t format);
// Bytes of one 4x4 block (8 for DXT1, 16 for DXT2..DXT5); 0 for other formats.
uint32_t RenderFormatBlockBytes(uint32_t format);
// True for a format the layer can size (pixels or blocks).
bool RenderFormatIsKnown(uint32_t format);
bool RenderFormatIsDepth(uint32_t format);
// Stencil bits of a depth format.
uint32_t RenderFormatStencilBits(uint32_t format);
// Bytes of one row of pixels (or of 4x4 blocks) of a level width pixels wide.
uint32_t RenderRowBytes(uint32_t format, uint32_t width);
// Rows of a level height pixels high (pixel rows, or block rows).
uint32_t RenderRowCount(uint32_t format, uint32_t height);
// Bytes of a whole width x height level without padding (a level's Size).
uint32_t RenderLevelBytes(uint32_t format, uint32_t width, uint32_t height);
