// Angles (radians, f32) of the tests above the geometry layer.
#pragma once

#include "foundation/base/MwTypes.h"

#include <numbers>

inline constexpr f32 Pi = std::numbers::pi_v<f32>;
inline constexpr f32 HalfPi = Pi / 2.0f;

// Degrees to radians.
inline constexpr f32 Rad(f32 degrees)
{
    return Pi * (degrees / 180.0f);
}
