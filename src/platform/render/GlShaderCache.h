// The OpenGL backend's programs: one per (vertex shader, pixel shader,
// variant) made from the translated texts on first use and kept until one
// of its shaders is deleted. A text that does not compile or link is
// reported once and its program stays refused. Constants are sent to a
// program only where they differ from what it last received.
#pragma once

#include "platform/render/GlContext.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

struct SGlProgram
{
    GLuint m_Program = 0;
    GLint m_VertexConstants = -1;
    GLint m_PixelConstants = -1;
    GLint m_PixelOffset = -1;
    // The point size range of a vertex program that writes oPts (-1: none).
    GLint m_PointRange = -1;
    // What the program last received (bit patterns: NaN until the first upload).
    std::vector<float> m_SentVertex;
    std::vector<float> m_SentPixel;
    float m_SentOffset[2] = {0.0f, 0.0f};
    float m_SentPointRange[2] = {0.0f, 0.0f};
    // A generated fixed-function vertex program's uniforms ("u", "u_World").
    GLint m_FixedState = -1;
    GLint m_FixedWorlds = -1;
    std::vector<float> m_SentFixedState;
    std::vector<float> m_SentFixedWorlds;
    ~SGlProgram();
};

// Variant bits: the pixel program's stages holding cube textures (bits 0-3)
// and its fog mode (bits 4-5: 0 none, 1 linear, 2 exp, 3 exp2).
constexpr uint32_t GlVariant_CubeMask = 0xF;
constexpr uint32_t GlVariant_FogShift = 4;

class CGlShaderCache
{
public:
    // The program of a pair (a handle of 0 has no text: the fixed-function
    // side); null when it does not build.
    // fixedKey: the key of a generated fixed-function vertex program whose
    // text vertexText is (vertexHandle is then not part of the key).
    SGlProgram* Get(uint32_t vertexHandle, const std::string* vertexText, uint32_t pixelHandle,
                    const std::string* pixelText, uint32_t variant, const std::string& fixedKey = {});
    // Drops the programs a shader handle takes part in.
    void Forget(uint32_t handle);

    // Sends count registers of 4 floats where they differ from what was sent.
    static void SendConstants(GLint location, std::vector<float>& sent, const float* values, uint32_t count);

    // Where refusals are reported.
    std::function<void(const std::string&)> m_Report;

private:
    using Key = std::tuple<uint32_t, uint32_t, uint32_t, std::string>;
    std::map<Key, std::unique_ptr<SGlProgram>> m_Programs; // null: refused
};
