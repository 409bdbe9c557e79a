// Dx8PixelShaderRecord: the device pixel shader of one pixel-shader file.
// Least form: no shader is made, the handle stays -1.
#pragma once

#include "foundation/base/MwTypes.h"

struct Dx8PixelShaderRecord
{
    s32 m_Handle = -1;
};
