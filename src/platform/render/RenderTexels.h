// Texel rows between the layer's formats and 8-bit B, G, R, A: what a
// backend uploads for formats its graphics library has no form of, and what
// it writes back into a surface read from a render target.
#pragma once

#include "platform/render/RenderRecords.h"

#include <cstdint>

// Expands width texels of one row of format into B, G, R, A bytes (4 per
// texel). Colour formats give their channels (bits widened by replication,
// alpha 255 where the format has none); A8 gives black with its alpha; L8,
// A8L8 and A4L4 the luminance in B, G and R; P8 and A8P8 the palette's
// entry (its flags as alpha for P8). False for a format it does not expand,
// and for a paletted format without a palette.
bool RenderExpandTexelRow(uint32_t format, const uint8_t* row, uint32_t width,
                          const SRenderPaletteEntry* palette, uint8_t* bgra);

// Packs width B, G, R, A texels into one row of a colour format (shifts
// truncate). False for a format it does not pack.
bool RenderPackTexelRow(uint32_t format, const uint8_t* bgra, uint32_t width, uint8_t* row);
