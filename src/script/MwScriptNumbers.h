// Number conversions shared by the script classes.
#pragma once

#include "foundation/base/MwTypes.h"

#include <cmath>

// A Real made an Integer: truncated toward zero through a 64-bit integer and
// reduced to its low 32 bits (wrapping, as the integer operators do). NaN,
// the infinities and magnitudes of 2^63 or more, which no 64-bit integer
// holds, give 0. Every conversion of a script Real to an Integer goes here.
inline s32 ScriptRealToInteger(f64 value)
{
    constexpr f64 Limit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(value) || !(std::fabs(value) < Limit))
        return 0;
    return static_cast<s32>(static_cast<u32>(static_cast<u64>(static_cast<s64>(value))));
}

// Integer operations modulo 2^32 (signed overflow is undefined in C++).
inline s32 ScriptWrapAdd(s32 a, s32 b)
{
    return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b));
}

inline s32 ScriptWrapSub(s32 a, s32 b)
{
    return static_cast<s32>(static_cast<u32>(a) - static_cast<u32>(b));
}

inline s32 ScriptWrapMult(s32 a, s32 b)
{
    return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b));
}

inline s32 ScriptWrapNeg(s32 a)
{
    return static_cast<s32>(0u - static_cast<u32>(a));
}

// Truncating division; a zero divisor gives 0 and -2147483648 / -1 gives
// -2147483648 (both trap on the processor).
inline s32 ScriptIntegerDiv(s32 a, s32 b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return ScriptWrapNeg(a);
    return a / b;
}

// Vector and transform operators compute in double and store floats.
inline f64 ScriptWide(f32 value)
{
    return static_cast<f64>(value);
}

inline f32 ScriptNarrow(f64 value)
{
    return static_cast<f32>(value);
}
