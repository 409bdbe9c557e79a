// Class ids of the control classes that other code names before their own
// headers exist (argument types of the container's procedures, the controls
// CreateControl and the container's New operations make, the engine's table).
// A class that has a header is named by its ClassId instead.
#pragma once

#include "foundation/base/MwTypes.h"

namespace ControlClassId
{
inline constexpr u32 Enum = 0x0700A000;
} // namespace ControlClassId
