// A matrix in the device's form (row-vector convention, as GmMat4's
// SetIso4Transposed gives it) as the device layer takes it.
#pragma once

#include "geometry/GmMat4.h"
#include "platform/render/RenderRecords.h"

inline SRenderMatrix Dx8RenderMatrix(const GmMat4& matrix)
{
    SRenderMatrix out{};
    for (u32 i = 0; i < 16; ++i)
        out.m[i] = matrix.m[i];
    return out;
}
