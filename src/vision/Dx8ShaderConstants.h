// Dx8ShaderConstants: the constant registers of vertex- and pixel-shader
// draws. Two module-level growing arrays of 4-float registers are reused
// from draw to draw: the draw buffer serves whole draws of a shader record,
// the pass buffer the pass-by-pass draws (emptied each time the viewport
// starts a zone's contents, so that a multi-pass draw finds its registers
// again for its later passes).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmVec4.h"

using Dx8ConstantBuffer = CFastBuffer<GmVec4>;

namespace Dx8ShaderConstants
{
Dx8ConstantBuffer& GetDrawBuffer();
Dx8ConstantBuffer& GetPassBuffer();
// Count 0, storage kept.
void ResetDrawBuffer();
void ResetPassBuffer();
} // namespace Dx8ShaderConstants
