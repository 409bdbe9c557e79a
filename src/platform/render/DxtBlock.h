// The DXT block decoder shared by the surface loader and the image
// resources' software decoding: one 4x4 block into its texels.
#pragma once

#include <cstdint>

// Decodes one block of format RenderFormat_DXT1 (8 bytes) or DXT2..DXT5 (16
// bytes: the alpha part, then the colour part) into 16 texels, row after
// row from the top, each 4 bytes B, G, R, A. False, writing nothing, for any
// other format. DXT2 and DXT4 decode like DXT3 and DXT5.
bool DecodeDxtBlock(uint32_t format, const uint8_t* block, uint8_t texels[64]);
