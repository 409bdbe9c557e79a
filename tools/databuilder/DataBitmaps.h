// Bitmaps whose texels the builder makes itself: the image is a "Pixels"
// generated image, so the texels travel inline in the bitmap's file.
#pragma once

#include "foundation/base/MwTypes.h"

#include <vector>

class CPlugBitmap;

// A new bitmap (no reference held) of a w x h image of 4-byte texels
// (B, G, R, A, rows from the top).
CPlugBitmap* NewPixelsBitmap(u32 width, u32 height, const std::vector<u8>& texels, bool mipMapping);
