// Translation of the render layer's shader token streams (ShaderTokens.h)
// into OpenGL Shading Language text for the compatibility context. A pure
// function of the words: no context is needed, the same words always give
// the same text. Nothing is trusted: every instruction's length, opcode,
// register type and index is checked against the version and the end of
// the words before it is read.
//
// Vertex programs read inputs v0..v15 as attributes "v0".."v15" (bound by
// the device to the declaration's registers), constants c0..c95 from
// "uniform vec4 c[96]" (relative addresses clamped inside), and write oPos
// through "uniform vec2 s_PixelOffset" (the target's half-pixel shift and
// row order); oFog becomes the fog coordinate (1 - factor), oD0/oD1 the
// colours, oT0..oT7 the texture coordinates. Pixel programs read c0..c7 from
// "uniform vec4 pc[8]", sample "s0".."s3" (2D textures, or cube textures for
// the stages whose S<n>_CUBE is defined), hold every value within -1..1 as
// ps.1.x does, write r0 as the colour and fog it by the mode defined
// (FOG_LINEAR, FOG_EXP, FOG_EXP2). Vertex programs also write gl_ClipVertex
// (oPos), so user clip planes apply in clip space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// wordCount: the words readable at tokens. False with why set when the
// words are not a program this translator renders.
bool ShaderTranslate(const uint32_t* tokens, uint32_t wordCount, std::string& text, std::string& why);

// A vertex declaration's inputs as they lie in a vertex of stream 0.
struct SShaderVertexInput
{
    uint32_t m_Register; // v0..v15
    uint32_t m_Type;     // EShaderDeclType
    uint32_t m_Offset;   // bytes into the vertex
};

struct SShaderDeclaration
{
    std::vector<SShaderVertexInput> m_Inputs;
    uint32_t m_Size = 0;  // bytes a vertex takes
    uint32_t m_Words = 0; // words up to and including the end token
};

// Bytes an input of a declaration type takes (0: unknown type).
uint32_t ShaderDeclTypeBytes(uint32_t type);

// Reads a declaration's stream, register and skip tokens (constant loads
// are checked and passed over). False with why for an unknown token or
// type, a register beyond v15 or declared twice, a stream other than 0, or
// words ending before the end token.
bool ShaderDeclarationParse(const uint32_t* declaration, uint32_t wordCount, SShaderDeclaration& out,
                            std::string& why);

// A vertex declaration's constant loads, checked to stay inside c0..c95:
// calls load(register, four floats) for each. False with why when a token is
// unknown, a load leaves the registers or the words end before the end token.
template <typename FLoad>
bool ShaderDeclarationConstants(const uint32_t* declaration, uint32_t wordCount, FLoad&& load,
                                std::string& why);

bool ShaderDeclarationWalk(const uint32_t* declaration, uint32_t wordCount,
                           void (*load)(void* context, uint32_t reg, const float* values), void* context,
                           std::string& why);

template <typename FLoad>
bool ShaderDeclarationConstants(const uint32_t* declaration, uint32_t wordCount, FLoad&& load,
                                std::string& why)
{
    return ShaderDeclarationWalk(
        declaration, wordCount,
        [](void* context, uint32_t reg, const float* values)
        { (*static_cast<FLoad*>(context))(reg, values); },
        &load, why);
}
