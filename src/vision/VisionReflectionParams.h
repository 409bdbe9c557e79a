// The two reflection four-vectors the renderer reads when it sets up its
// shader constants; a mobil that draws an environment reflection (the
// motorbike) writes them each frame.
// - The environment fade: w is the strength of the environment reflection
//   (x, y, z unused); initial (0, 0, 0, 0.7).
// - The reflection reference: x, y, z a point in world coordinates, turned
//   as a point into the shader constants; w a falloff passed unchanged;
//   initial (0, 0, 0, 0.5).
// Process-wide, main thread only.
#pragma once

#include "geometry/GmVec4.h"

GmVec4& VisionEnvironmentFade();
GmVec4& VisionReflectionReference();
// Both back to their initial values.
void VisionResetReflectionParams();
