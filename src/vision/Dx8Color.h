// Colour words of the renderer: each channel of a 0..1 float colour becomes
// one byte (x 255, truncated toward zero, low 8 bits kept), packed as
// alpha << 24 | red << 16 | green << 8 | blue.
#pragma once

#include "foundation/base/MwTypes.h"

// One channel: value x 255 truncated toward zero through a 64-bit integer
// (0 when the product is not a number or lies beyond that integer's range),
// then taken modulo 256 (1.5 gives 126, -0.5 gives 129).
u32 Dx8ColorByte(f32 value);

// The colour word of four channels.
u32 Dx8ColorWord(f32 red, f32 green, f32 blue, f32 alpha);

// The colour word of three channels with alpha 255.
u32 Dx8ColorWordOpaque(f32 red, f32 green, f32 blue);
