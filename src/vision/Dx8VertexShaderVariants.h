// Dx8VertexShaderVariants: the device vertex shaders made from one vertex-
// shader file. Least form: none are made yet.
#pragma once

struct Dx8VertexShaderVariants
{
};
