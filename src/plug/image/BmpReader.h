// The Windows bitmap reader of CPlugFileBmp: a 14-byte file header, an info
// header of 40 bytes or more, an optional palette and rows padded to 4 bytes,
// stored bottom row first (top row first when the height is negative).
// Reads uncompressed 8-bit palettised, 24-bit and 32-bit files (32-bit plain
// or with byte-aligned bit-field masks); refuses every other form.
#pragma once

#include "foundation/base/MwTypes.h"

#include <memory>

class CClassicBuffer;

struct SBmpImage
{
    u32 m_Width = 0;
    u32 m_Height = 0;
    u32 m_NbComp = 0; // 3 (B, G, R) or 4 (B, G, R, A)
    // Row 0 the bottom row; width x height x m_NbComp bytes.
    std::unique_ptr<u8[]> m_Texels;
    bool m_AlphaIsBinary = false; // every alpha 0 or 255
};

// Reads a file from the stream's position (the file's first byte). False for
// a form refused or sizes out of range, checked against the bytes the stream
// holds before anything is allocated; out is then unchanged. Sides from 1 to
// 16384 and at most CLASSIC_BLOCK_MAX_RAW_SIZE bytes of texels.
bool ReadBmpImage(CClassicBuffer& stream, SBmpImage& out);
