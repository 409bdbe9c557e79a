/*
 * Solves 2x2 systems and divides, refusing any quotient whose magnitude is 100000 or more.
 */
#include "geometry/GmSolve.h"

#include "geometry/GmMath.h"

bool GmSolve2x2(f32& x, f32& y, f32 a11, f32 a12, f32 b1, f32 a21, f32 a22, f32 b2)
{
    const f32 det = a11 * a22 - a12 * a21;
    const f32 nx = b1 * a22 - a12 * b2;
    const f32 ny = a11 * b2 - b1 * a21;
    const f32 bound = GmAbs(det) * 100000.0f;
    // The negated comparison also rejects NaN; a zero determinant gives bound 0, so every
    // numerator fails.
    if (!(GmAbs(nx) < bound && GmAbs(ny) < bound))
        return false;
    x = nx / det;
    y = ny / det;
    return true;
}

bool GmDivideGuarded(f32& t, f32 a, f32 b)
{
    if (!(GmAbs(a) * 0.00001f < GmAbs(b)))
        return false;
    t = a / b;
    return true;
}
