// Small linear systems.
#pragma once

#include "foundation/base/MwTypes.h"

// Solves a11 x + a12 y = b1, a21 x + a22 y = b2 by Cramer's rule. Returns
// true and writes x, y only when both numerators are smaller in magnitude
// than 100000 times the determinant's magnitude (so a zero determinant always
// fails); otherwise returns false and writes nothing.
bool GmSolve2x2(f32& x, f32& y, f32 a11, f32 a12, f32 b1, f32 a21, f32 a22, f32 b2);

// Returns false when |a| * 1e-5 is not below |b|, the division then being
// too ill-conditioned to trust; otherwise true with t = a / b.
bool GmDivideGuarded(f32& t, f32 a, f32 b);

// The same system, a x + b y = c, d x + e y = f; returns 1 when solved, 0 when
// refused.
inline s32 SolveLinear2x2(f32 a, f32 b, f32 c, f32 d, f32 e, f32 f, f32& x, f32& y)
{
    return GmSolve2x2(x, y, a, b, c, d, e, f) ? 1 : 0;
}
