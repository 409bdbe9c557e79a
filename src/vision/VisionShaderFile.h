// What the shader compilation reads and fills in a vertex- or pixel-shader
// file: the assembly text, the token buffers and, for a vertex shader, the
// table of its 18 vertex inputs. The shader-file classes are adapted to it
// where they call the viewport's compile hooks.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

#include <vector>

class IVisionShaderFile
{
public:
    // One vertex input: whether the shader declares it, and its register.
    struct SInput
    {
        u32 m_Declared = 0;
        u32 m_Register = 0;
    };
    // "Position", "BlendWeight", "BlendIndices", "Normal", "PointSize",
    // "Diffuse", "Specular", "TexCoord0" to "TexCoord7", "Position2",
    // "Normal2", "Tangent".
    static constexpr u32 InputCount = 18;

    virtual ~IVisionShaderFile() = default;
    // The assembly text and its length, the terminating zero included.
    virtual const char* GetText() const = 0;
    virtual u32 GetTextLength() const = 0;
    virtual std::vector<u32>& GetTokens() = 0;
    // The constant-declaration tokens (vertex shaders).
    virtual std::vector<u32>& GetConstantTokens() = 0;
    // The input table (vertex shaders): InputCount entries.
    virtual const SInput* GetInputs() const = 0;
};

// The compile hook the shader-file classes keep: (function, context). The
// function answers 1 on success; on failure the error line (-1 when unknown)
// and the error text are filled.
using VisionShaderCompileHook = u32 (*)(void* context, IVisionShaderFile* file, s32* errorLine,
                                        CFastString* errorText);
// The pixel-shader file's change hook.
using VisionShaderFileChangeHook = void (*)(void* context, IVisionShaderFile* file);

struct SVisionShaderFileHooks
{
    VisionShaderCompileHook m_VertexCompile = nullptr;
    void* m_VertexCompileContext = nullptr;
    VisionShaderCompileHook m_PixelCompile = nullptr;
    void* m_PixelCompileContext = nullptr;
    VisionShaderFileChangeHook m_PixelChanged = nullptr;
    void* m_PixelChangedContext = nullptr;
};
// The line of an assembler error text: the decimal number between "(" and
// the next ")" when the text starts with "(", else -1.
s32 VisionShaderErrorLine(const char* text, u32 length);

// The hooks the shader-file classes call; set by the Direct3D viewport's
// constructor, cleared by its destructor.
extern SVisionShaderFileHooks g_VisionShaderFileHooks;
