// Class ids of the control classes that other code names before their own
// headers exist (argument types of the container's procedures, the controls
// CreateControl and the container's New operations make, the engine's table).
// A class that has a header is named by its ClassId instead.
#pragma once

#include "foundation/base/MwTypes.h"

namespace ControlClassId
{
inline constexpr u32 Enum = 0x0700A000;
inline constexpr u32 Window = 0x0700C000;
inline constexpr u32 Frame = 0x0700D000;
inline constexpr u32 Tree = 0x0700E000;
inline constexpr u32 List = 0x0700F000;
inline constexpr u32 LayerList = 0x07010000;
inline constexpr u32 Tab = 0x07011000;
inline constexpr u32 LayerTab = 0x07012000;
inline constexpr u32 Overlay = 0x07013000;
inline constexpr u32 GridLabel = 0x07016000;
} // namespace ControlClassId
