// The block editor's grid: cubic cells of one edge, a fixed number of cells
// along each axis, and the occupancy slot of a cell position.
#pragma once

#include "foundation/base/MwTypes.h"

namespace GameEditor
{
inline constexpr f32 CellSize = 32.0f;
inline constexpr f32 GridX = 16.0f;
inline constexpr f32 GridY = 16.0f;
inline constexpr f32 GridZ = 16.0f;

// x + 16 z + 256 y in floating point, truncated toward zero.
inline s32 CellIndex(f32 x, f32 y, f32 z)
{
    return static_cast<s32>(x + GridX * z + GridX * GridZ * y);
}
} // namespace GameEditor
