/*
 * Converts float colour channels to bytes and packs them into 32-bit ARGB words; the opaque
 * variant fixes alpha at 255.
 */
#include "vision/Dx8Color.h"

#include <cmath>
#include <cstdint>

u32 Dx8ColorByte(f32 value)
{
    const double scaled = std::trunc(static_cast<double>(value) * 255.0);
    // The open range of int64: -2^63 is exact, 2^63 is not representable.
    constexpr double kLow = -9223372036854775808.0;
    constexpr double kHigh = 9223372036854775808.0;
    // A NaN fails both comparisons and yields 0, as does any product outside the int64 range; 0.5
    // gives 127.5, truncated to 127.
    if (!(scaled >= kLow && scaled < kHigh))
        return 0;
    const u64 bits = static_cast<u64>(static_cast<int64_t>(scaled));
    return static_cast<u32>(bits & 0xFFu);
}

u32 Dx8ColorWord(f32 red, f32 green, f32 blue, f32 alpha)
{
    return Dx8ColorByte(alpha) << 24 | Dx8ColorByte(red) << 16 | Dx8ColorByte(green) << 8 |
           Dx8ColorByte(blue);
}

u32 Dx8ColorWordOpaque(f32 red, f32 green, f32 blue)
{
    return 0xFF000000u | Dx8ColorByte(red) << 16 | Dx8ColorByte(green) << 8 | Dx8ColorByte(blue);
}
