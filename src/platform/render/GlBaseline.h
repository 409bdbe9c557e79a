// Plain OpenGL drawing on the backend's context, for the benchmarks that
// weigh the device layer against the calls a minimal renderer would make
// for the same geometry. Only the OpenGL backend's context is used; callers
// need no OpenGL header.
#pragma once

#include <cstdint>

// Draws count textured triangles (three vertices each, screen-space
// positions in a size x size target of its own), binding one of two
// textures and switching blending between draws as the benchmark's layer
// side does. False when there is no context.
bool GlBaselineDraw(uint32_t count, uint32_t size);

// Waits until every command given to the context has been carried out.
void GlBaselineFinish();
