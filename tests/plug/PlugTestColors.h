// Colours (red, green, blue, alpha) the plug tests give vertices and materials.
#pragma once

#include "foundation/base/MwTypes.h"

inline constexpr f32 White[4] = {1, 1, 1, 1};
inline constexpr f32 Red[4] = {1, 0, 0, 1};
inline constexpr f32 Blue[4] = {0, 0, 1, 1};
