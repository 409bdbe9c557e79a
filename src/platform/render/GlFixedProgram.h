// The fixed-function vertex stage as generated OpenGL Shading Language
// vertex programs, so that vertices are read where they lie (the buffer
// objects of the OpenGL device) and processed by OpenGL. Each program is
// made for a key (the vertex layout and the states that change the
// program's shape); the other states go in one array of uniforms, filled
// here. The formulas are the CPU vertex stage's (RenderVertexPipeline.h):
// blending over up to four world matrices (indexed by the vertex's bytes),
// lighting with material sources, vertex fog, generated and transformed
// texture coordinates, scaled point sizes. No context is needed.
#pragma once

#include "platform/render/RenderVertexPipeline.h"

#include <cstdint>
#include <string>
#include <vector>

// Vertex inputs of a generated program, as attributes "v0".."v14": the
// position (v0), blend weights (v1), blend indices (v2), normal (v3), point
// size (v4), diffuse and specular (v5, v6, 4 bytes B, G, R, A read as
// normalised R, G, B, A) and texture sets 0..7 (v7..v14).
enum : uint32_t
{
    GlFixedInput_Position = 0,
    GlFixedInput_Weights = 1,
    GlFixedInput_Indices = 2,
    GlFixedInput_Normal = 3,
    GlFixedInput_PointSize = 4,
    GlFixedInput_Diffuse = 5,
    GlFixedInput_Specular = 6,
    GlFixedInput_Tex0 = 7,
};

// The uniform arrays of a generated program: "u" (GlFixedStateVectors
// vec4s) and, for indexed blending, "u_World" (the 256 world matrices, four
// vec4s each).
constexpr uint32_t GlFixedStateVectors = 128;
constexpr uint32_t GlFixedWorldVectors = 1024;

// The key of the program that draws a layout with a state: bytes, equal
// for states that the same program draws.
std::string GlFixedProgramKey(const SRecordedState& state, const SRenderVertexLayout& layout);

// The program text of a key.
std::string GlFixedProgramText(const std::string& key);

// Whether a key's program reads the indexed world matrices.
bool GlFixedProgramIsIndexed(const std::string& key);

// Fills the "u" array (GlFixedStateVectors x 4 floats) for a draw:
// viewport size in pixels (the half-pixel shift and point scaling), the
// state's matrices, material, lights and fog.
void GlFixedProgramState(const SRecordedState& state, const SRenderVertexLayout& layout, float viewportWidth,
                         float viewportHeight, float pointMin, float pointMax, std::vector<float>& out);

// Fills the "u_World" array: the 256 world matrices.
void GlFixedProgramWorlds(const SRecordedState& state, std::vector<float>& out);
