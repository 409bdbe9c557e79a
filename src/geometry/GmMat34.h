// 3x4 matrix, row-major: the three rows [R | t] of a rigid transform
// without the constant last row.
#pragma once

#include "foundation/base/MwTypes.h"

struct GmIso4;

struct GmMat34
{
    f32 m[12];

    // Sets [I | 0].
    void SetIdentity();
    // Rows (R0, tx), (R1, ty), (R2, tz).
    void SetIso4(const GmIso4& iso);
};

static_assert(sizeof(GmMat34) == 48, "GmMat34 is twelve floats");
