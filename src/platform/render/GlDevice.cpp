/*
 * Replays a recording device's calls into OpenGL. Creation calls go to CRecordingDevice first, and
 * only when it succeeds is an OpenGL side attached: texture names, level surfaces, renderbuffers,
 * buffer objects and translated shaders. A draw runs Draw* to CheckDrawable, the base's recording,
 * then Render. Render plans the draw, runs the CPU vertex stage when no program reads the
 * vertices, binds stages and target, applies states and the program, draws, and marks what it
 * wrote as newer in OpenGL. SyncToCpu reads such surfaces back before a lock (through
 * m_BeforeLock) or a CPU copy, and ClaimState drops this device's cached view of the shared
 * context once another drawer has set it.
 */
#include "platform/render/GlDevice.h"

#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "platform/render/GlContext.h"
#include "platform/render/GlFixedProgram.h"
#include "platform/render/GlShaderCache.h"
#include "platform/render/RenderFormat.h"
#include "platform/render/RenderReport.h"
#include "platform/render/RenderTexels.h"
#include "platform/render/RenderVertexPipeline.h"
#include "platform/render/ShaderTokens.h"
#include "platform/render/ShaderTranslator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

namespace
{
// Counts deleted textures and renderbuffers: OpenGL may hand a deleted
// name out again, so what a framebuffer has attached is known only while
// nothing was deleted since.
uint64_t s_GlTargetsDeleted = 0;

// A texture name shared by a texture and its level surfaces.
struct SGlTextureName
{
    GLuint m_Name = 0;
    // Runs when the last holder lets go, that is the texture's data and every level surface
    // sharing the name. The count goes up so that a framebuffer attachment recorded earlier no
    // longer compares equal, because OpenGL may hand this name out again.
    ~SGlTextureName()
    {
        glDeleteTextures(1, &m_Name);
        ++s_GlTargetsDeleted;
    }
};

// A surface's OpenGL side: a level of a texture, or a renderbuffer.
class CGlSurfaceData : public CRenderBackendData
{
public:
    // A texture level's name lives in m_Texture and is deleted by SGlTextureName. Only the
    // renderbuffer of a stand-alone target or depth surface is deleted here, and that deletion is
    // counted too.
    ~CGlSurfaceData() override
    {
        if (m_Renderbuffer != 0)
        {
            Gl().DeleteRenderbuffers(1, &m_Renderbuffer);
            ++s_GlTargetsDeleted;
        }
    }

    // Shared with the texture's CGlTextureData and its other levels; null for a renderbuffer
    // surface.
    std::shared_ptr<SGlTextureName> m_Texture;
    GLenum m_Target = 0; // GL_TEXTURE_2D or a cube face
    GLint m_Level = 0;
    // Nonzero only for surfaces that EnsureSurfaceGl made; AttachColor and AttachDepth use it over
    // the texture when set.
    GLuint m_Renderbuffer = 0;
    // The multisample type clamped to the context's maximum. Above 0, SyncToCpu first resolves
    // into a temporary single-sample renderbuffer, since glReadPixels cannot read a multisampled
    // one.
    GLsizei m_Samples = 0;
    bool m_IsUploaded = false;
    // The surface version the OpenGL copy matches; NeedsUpload compares it with the surface's
    // current version.
    uint32_t m_GpuVersion = 0;
    // A draw changed the OpenGL copy since the bytes were last read back.
    bool m_GpuNewer = false;
};

// The stage states a texture's sampling follows.
constexpr uint32_t GlSamplerStates[] = {
    RenderStage_MagFilter,     RenderStage_MinFilter,   RenderStage_MipFilter,
    RenderStage_AddressU,      RenderStage_AddressV,    RenderStage_BorderColor,
    RenderStage_MipMapLodBias, RenderStage_MaxMipLevel, RenderStage_MaxAnisotropy};
using SGlSamplerKey = std::array<uint32_t, std::size(GlSamplerStates)>;

// The OpenGL side of a texture outside system memory, attached by AttachTextureGl. m_Bind is
// GL_TEXTURE_CUBE_MAP for six faces, else GL_TEXTURE_2D.
class CGlTextureData : public CRenderBackendData
{
public:
    std::shared_ptr<SGlTextureName> m_Texture;
    GLenum m_Bind = GL_TEXTURE_2D;
    // The device's m_PaletteVersion at the last bind. For a paletted texture a mismatch makes
    // BindStageTexture expand and upload every level again.
    uint64_t m_PaletteVersion = 0;
    // The sampling last set on the texture (unset until the first draw).
    SGlSamplerKey m_Sampler{};
    // The cache is kept per texture because filters and wrap modes are state of the texture
    // object, not of the unit it is bound to.
    bool m_HasSampler = false;
};

// Null when no OpenGL side was attached, for example system-memory surfaces. Any backend data
// found is taken to be a CGlSurfaceData.
CGlSurfaceData* SurfaceData(const CRenderSurface& surface)
{
    return static_cast<CGlSurfaceData*>(surface.GetBackendData());
}

// Paletted levels are expanded through the current palette on upload, so a palette change means
// they must be uploaded again.
bool IsPaletted(uint32_t format)
{
    return format == RenderFormat_P8 || format == RenderFormat_A8P8;
}

// Chooses GL_RGBA8 over GL_RGB8 in UploadLevel. Paletted formats count as having alpha, so their
// expanded alpha is kept.
bool HasAlpha(uint32_t format)
{
    switch (format)
    {
    case RenderFormat_A8R8G8B8:
    case RenderFormat_A1R5G5B5:
    case RenderFormat_A4R4G4B4:
    case RenderFormat_A8:
    case RenderFormat_A8L8:
    case RenderFormat_A4L4:
    case RenderFormat_P8:
    case RenderFormat_A8P8:
        return true;
    default:
        return false;
    }
}

// A result of 0 means "not block-compressed", which UploadLevel tests directly. DXT2 shares DXT3's
// block layout and DXT4 shares DXT5's, so each pair maps to one OpenGL format.
GLenum CompressedFormat(uint32_t format)
{
    switch (format)
    {
    case RenderFormat_DXT1:
        return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case RenderFormat_DXT2:
    case RenderFormat_DXT3:
        return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case RenderFormat_DXT4:
    case RenderFormat_DXT5:
        return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default:
        return 0;
    }
}

// Internal format of a render target or depth surface.
GLenum TargetFormat(uint32_t format)
{
    // A result of 0 means the format cannot be a target. EnsureSurfaceGl then makes nothing, and
    // UploadLevel falls back to GL_RGBA8 or GL_RGB8.
    switch (format)
    {
    case RenderFormat_A8R8G8B8:
        return GL_RGBA8;
    case RenderFormat_X8R8G8B8:
        return GL_RGB8;
    case RenderFormat_R5G6B5:
        return GL_RGB565;
    case RenderFormat_D16:
    case RenderFormat_D16Lockable:
        return GL_DEPTH_COMPONENT16;
    case RenderFormat_D24X8:
        return GL_DEPTH_COMPONENT24;
    case RenderFormat_D24S8:
        return GL_DEPTH24_STENCIL8;
    case RenderFormat_D32:
        return GL_DEPTH_COMPONENT32;
    default:
        return 0;
    }
}

// Relies on the RenderCmp_ values running in the same order as GL_NEVER to GL_ALWAYS. For example,
// RenderCmp_Never + 3 gives GL_NEVER + 3, which is GL_LEQUAL. Any value outside the range passes
// every fragment.
GLenum Compare(uint32_t func)
{
    return func >= RenderCmp_Never && func <= RenderCmp_Always ? GL_NEVER + (func - RenderCmp_Never)
                                                               : GL_ALWAYS;
}

// Any value not listed, One included, gives GL_ONE.
GLenum BlendFactor(uint32_t blend)
{
    switch (blend)
    {
    case RenderBlend_Zero:
        return GL_ZERO;
    case RenderBlend_SrcColor:
        return GL_SRC_COLOR;
    case RenderBlend_InvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case RenderBlend_SrcAlpha:
        return GL_SRC_ALPHA;
    case RenderBlend_InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case RenderBlend_DestAlpha:
        return GL_DST_ALPHA;
    case RenderBlend_InvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case RenderBlend_DestColor:
        return GL_DST_COLOR;
    case RenderBlend_InvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    case RenderBlend_SrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

// Values 1 to 8 index the table in order, so 3 gives GL_REPLACE and 7 gives GL_INCR_WRAP. Zero and
// anything above 8 keep the stored value.
GLenum StencilOp(uint32_t op)
{
    static const GLenum ops[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                 GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op >= 1 && op <= 8 ? ops[op - 1] : GL_KEEP;
}

// Wrap and any unknown mode repeat.
GLenum Address(uint32_t address)
{
    switch (address)
    {
    case RenderAddress_Mirror:
        return GL_MIRRORED_REPEAT;
    case RenderAddress_Clamp:
        return GL_CLAMP_TO_EDGE;
    case RenderAddress_Border:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

// Float render and stage states are stored as raw bits; memcpy reinterprets them without breaking
// aliasing rules.
float FloatOf(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Vertices of primitiveCount primitives of a type (0 for an unknown type).
uint32_t VertexCount(uint32_t type, uint32_t primitiveCount)
{
    switch (type)
    {
    case RenderPrim_PointList:
        return primitiveCount;
    case RenderPrim_LineList:
        return primitiveCount * 2;
    case RenderPrim_LineStrip:
        return primitiveCount + 1;
    case RenderPrim_TriangleList:
        return primitiveCount * 3;
    case RenderPrim_TriangleStrip:
    case RenderPrim_TriangleFan:
        // A strip or fan of n triangles shares two vertices, so 5 triangles need 7 vertices. A
        // result of 0 makes Render return before anything reaches OpenGL.
        return primitiveCount + 2;
    default:
        return 0;
    }
}

// The table follows the RenderPrim_ values from PointList on. No range check is made here: Render
// drops a draw whose VertexCount came out 0, so only the six known types arrive.
GLenum PrimitiveMode(uint32_t type)
{
    static const GLenum modes[] = {GL_POINTS,    GL_LINES,          GL_LINE_STRIP,
                                   GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    return modes[type - RenderPrim_PointList];
}

// A vertex as OpenGL draws it: camera-space (transformed geometry) or clip-space
// (pre-transformed) position, lit colours, fog coordinate and texture coordinates.
struct SGlVertex
{
    float m_Position[4];
    float m_Diffuse[4];
    float m_Specular[4];
    // One minus the fog factor, which ApplyFog's linear 0..1 vertex fog turns back into the
    // factor.
    float m_FogCoord;
    // Four components for each of the GlStages stages, fed to unit N by DrawClientVertices.
    float m_Tex[8][4];
};

// Stages the device drives. Unit GlStages itself, which no stage uses, is where Clear and
// BindTarget bind a render-target texture to upload its bytes.
constexpr uint32_t GlStages = 8;

// A vertex shader as the device keeps it: its declaration, the constants it
// loads when set, and its program text (empty: a declaration drawn by the
// fixed-function pipeline through m_Layout).
struct SGlVertexShader
{
    SShaderDeclaration m_Declaration;
    // Register and value pairs taken from the declaration. SetVertexShader loads them every time
    // this shader becomes current.
    std::vector<std::pair<uint32_t, std::array<float, 4>>> m_Constants;
    std::string m_Text;
    // For a shader with a program, only m_Size is filled, for PlanDraw's stride check. Without a
    // program it is the full fixed-function layout.
    SRenderVertexLayout m_Layout;
};

// The fixed-function layout of a declaration without a program: the
// position first, blend weights and indices right after it, the other
// inputs (register = their meaning) anywhere. False when the pipeline cannot
// read it.
bool LayoutOfDeclaration(const SShaderDeclaration& declaration, SRenderVertexLayout& layout, std::string& why)
{
    // Starts from an empty layout, so any field no input sets keeps its default.
    layout = {};
    layout.m_Size = declaration.m_Size;
    bool hasPosition = false;
    for (const SShaderVertexInput& input : declaration.m_Inputs)
    {
        const uint32_t type = input.m_Type;
        // Relies on Float1 to Float4 being the lowest declaration types; the size is then type -
        // Float1 + 1.
        const bool isFloat = type <= ShaderDeclType_Float4;
        bool fits = true;
        switch (input.m_Register)
        {
        case 0:
            // The position must be the first three floats of the vertex.
            fits = type == ShaderDeclType_Float3 && input.m_Offset == 0;
            hasPosition = fits;
            break;
        case 1:
            // Weights must sit right after the position at byte 12, and before any indices in the
            // input list, because indices already raise m_Betas. A Float3 weight input gives
            // m_Betas = 3.
            fits = isFloat && input.m_Offset == 12 && layout.m_Betas == 0;
            layout.m_Betas = type - ShaderDeclType_Float1 + 1;
            break;
        case 2:
            // The four index bytes must follow the weights. With two float weights they sit at 12
            // + 8 = 20 and count as one more beta; without weights they sit at 12.
            fits = type == ShaderDeclType_UByte4 && input.m_Offset == 12 + 4 * layout.m_Betas;
            layout.m_Betas += 1;
            layout.m_LastBetaIndices = true;
            break;
        case 3:
            fits = type == ShaderDeclType_Float3;
            // Offsets of -1 (the layout default) mean absent; FixedAttributes and
            // FromTransformedVertex test for >= 0.
            layout.m_Normal = static_cast<int32_t>(input.m_Offset);
            break;
        case 4:
            fits = type == ShaderDeclType_Float1;
            layout.m_PointSize = static_cast<int32_t>(input.m_Offset);
            break;
        case 5:
        case 6:
            fits = type == ShaderDeclType_Color;
            (input.m_Register == 5 ? layout.m_Diffuse : layout.m_Specular) =
                static_cast<int32_t>(input.m_Offset);
            break;
        default:
            // Registers 7 to 14 carry texture sets 0 to 7. A Float2 input in register 9 sets set 2
            // to two components, and m_TexCount rises to at least 3.
            if (input.m_Register >= 7 && input.m_Register <= 14)
            {
                const uint32_t set = input.m_Register - 7;
                fits = isFloat;
                layout.m_TexOffset[set] = input.m_Offset;
                layout.m_TexDimension[set] = type - ShaderDeclType_Float1 + 1;
                layout.m_TexCount = std::max(layout.m_TexCount, set + 1);
            }
            break; // the second position and normal are not read
        }
        // The first input that does not fit ends the parse, and the reason names its register.
        if (!fits)
        {
            why =
                "input v" + std::to_string(input.m_Register) + " not readable by the fixed-function pipeline";
            return false;
        }
    }
    // Every input may fit and the declaration still be refused, because a position is required.
    if (!hasPosition)
        why = "declaration without a position";
    return hasPosition;
}

// Words of a stream up to and including its end word (at most the
// recording device's own limit).
uint32_t WordsUpTo(const uint32_t* words, uint32_t end)
{
    // Counts words before the end token, then adds one to include it: an end at index 9 gives 10.
    // With no end in the first 65536 words the result stays at 65536.
    constexpr uint32_t Limit = 65536;
    uint32_t count = 0;
    while (count < Limit && words[count] != end)
        ++count;
    return std::min(count + 1, Limit);
}
} // namespace

// A vertex or index buffer's copy in an OpenGL buffer object, and the
// largest index of an index buffer at a version.
class CGlBufferData : public CRenderBackendData
{
public:
    // The buffer object lives as long as the CRenderBuffer holding this data.
    ~CGlBufferData() override { Gl().DeleteBuffers(1, &m_Name); }
    GLuint m_Name = 0;
    // The index buffer's version when m_MaxIndex was counted. DrawFromBuffers counts again once
    // the version changes.
    uint32_t m_MaxIndexVersion = 0;
    bool m_HasMaxIndex = false;
    uint32_t m_MaxIndex = 0;
};

// Binds a buffer's OpenGL copy to target, brought up to date with the
// bytes its locks changed.
CGlBufferData* BindBufferObject(CRenderBuffer& buffer, GLenum target)
{
    // Taking the changed range first clears it even on the first call. There the whole buffer goes
    // up through BufferData, so the range is not needed.
    const SGlFunctions& gl = Gl();
    auto* data = static_cast<CGlBufferData*>(buffer.GetBackendData());
    const std::vector<uint8_t>& bytes = buffer.GetBytes();
    uint32_t begin = 0;
    uint32_t end = 0;
    buffer.TakeChangedBytes(begin, end);
    if (data == nullptr)
    {
        auto made = std::make_unique<CGlBufferData>();
        gl.GenBuffers(1, &made->m_Name);
        gl.BindBuffer(target, made->m_Name);
        SRenderBufferDesc desc{};
        buffer.GetDesc(desc);
        // Dynamic buffers get the dynamic usage hint; everything else is declared static.
        gl.BufferData(target, static_cast<GLsizeiptr>(bytes.size()), bytes.data(),
                      (desc.m_Usage & RenderUsage_Dynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        data = made.get();
        buffer.SetBackendData(std::move(made));
        return data;
    }
    gl.BindBuffer(target, data->m_Name);
    // Only the locked range goes up. An empty range (end == begin) or one reaching past the bytes
    // sends nothing. The buffer stays bound to target afterwards.
    if (end > begin && end <= bytes.size())
        gl.BufferSubData(target, begin, end - begin, bytes.data() + begin);
    return data;
}

// The largest of count indices, 2 or 4 bytes each, read through memcpy so unaligned data is fine.
// Zero indices give 0.
uint32_t MaxIndex(const uint8_t* indices, size_t count, bool index32)
{
    uint32_t largest = 0;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t value = 0;
        if (index32)
            std::memcpy(&value, indices + 4 * i, 4);
        else
        {
            uint16_t half = 0;
            std::memcpy(&half, indices + 2 * i, 2);
            value = half;
        }
        largest = std::max(largest, value);
    }
    return largest;
}

// The inputs of a generated fixed-function program (GlFixedInput_*).
void FixedAttributes(const SRenderVertexLayout& layout, std::vector<SGlAttribute>& out)
{
    out.clear();
    // Pre-transformed positions carry four floats, the fourth being the reciprocal w that
    // FromTransformedVertex divides by; the others carry three.
    out.push_back({GlFixedInput_Position, layout.m_IsTransformed ? 4 : 3, GL_FLOAT, false, 0});
    if (layout.m_Betas != 0)
    {
        // Weights start at byte 12 and take at most four components.
        out.push_back(
            {GlFixedInput_Weights, static_cast<GLint>(std::min(4u, layout.m_Betas)), GL_FLOAT, false, 12});
        // The index bytes are the last beta slot. With m_Betas = 3 they sit at 12 + 4 * 2 = 20.
        if (layout.m_LastBetaIndices)
            out.push_back({GlFixedInput_Indices, 4, GL_UNSIGNED_BYTE, false, 12 + 4 * (layout.m_Betas - 1)});
    }
    if (layout.m_Normal >= 0)
        out.push_back({GlFixedInput_Normal, 3, GL_FLOAT, false, static_cast<uint32_t>(layout.m_Normal)});
    if (layout.m_PointSize >= 0)
        out.push_back(
            {GlFixedInput_PointSize, 1, GL_FLOAT, false, static_cast<uint32_t>(layout.m_PointSize)});
    // Size GL_BGRA with normalized bytes swizzles each packed colour into RGBA. These are the same
    // 0xAARRGGBB colours FromTransformedVertex unpacks on the CPU.
    if (layout.m_Diffuse >= 0)
        out.push_back(
            {GlFixedInput_Diffuse, GL_BGRA, GL_UNSIGNED_BYTE, true, static_cast<uint32_t>(layout.m_Diffuse)});
    if (layout.m_Specular >= 0)
        out.push_back({GlFixedInput_Specular, GL_BGRA, GL_UNSIGNED_BYTE, true,
                       static_cast<uint32_t>(layout.m_Specular)});
    for (uint32_t set = 0; set < layout.m_TexCount; ++set)
        out.push_back({GlFixedInput_Tex0 + set, static_cast<GLint>(layout.m_TexDimension[set]), GL_FLOAT,
                       false, layout.m_TexOffset[set]});
}

// The declared inputs of a vertex program, by their types.
void DeclaredAttributes(const SShaderDeclaration& declaration, std::vector<SGlAttribute>& out)
{
    // The location of each attribute is its declared register, which the translated program's
    // inputs are expected to use.
    out.clear();
    for (const SShaderVertexInput& input : declaration.m_Inputs)
    {
        // Float1 to Float4 keep GL_FLOAT and shrink the size to 1 to 4. Colours are normalized
        // BGRA bytes, and UByte4 is four unnormalized bytes.
        SGlAttribute attribute{input.m_Register, 4, GL_FLOAT, false, input.m_Offset};
        switch (input.m_Type)
        {
        case ShaderDeclType_Float1:
        case ShaderDeclType_Float2:
        case ShaderDeclType_Float3:
        case ShaderDeclType_Float4:
            attribute.m_Size = static_cast<GLint>(input.m_Type - ShaderDeclType_Float1 + 1);
            break;
        case ShaderDeclType_Color:
            attribute = {input.m_Register, GL_BGRA, GL_UNSIGNED_BYTE, true, input.m_Offset};
            break;
        case ShaderDeclType_UByte4:
            attribute = {input.m_Register, 4, GL_UNSIGNED_BYTE, false, input.m_Offset};
            break;
        default: // SHORT2, SHORT4
            attribute = {input.m_Register, input.m_Type == ShaderDeclType_Short2 ? 2 : 4, GL_SHORT, false,
                         input.m_Offset};
            break;
        }
        out.push_back(attribute);
    }
}

// What the draw framebuffer has attached.
struct SGlAttached
{
    // A renderbuffer and a texture level cannot both be set, since a surface has one or the other.
    GLuint m_ColorRenderbuffer = 0;
    GLuint m_ColorTexture = 0;
    GLenum m_ColorTarget = 0;
    GLint m_ColorLevel = 0;
    GLuint m_DepthRenderbuffer = 0;
    GLenum m_DepthAttachment = 0;
    uint64_t m_Deleted = ~uint64_t{0}; // s_GlTargetsDeleted when attached
    // The deletion count is part of the comparison. Equal names attached before a deletion may now
    // mean other objects, so equal names alone are not enough.
    bool operator==(const SGlAttached&) const = default;
};

// No real target equals this value, so after ClaimState every unit's enable state is set again.
constexpr GLenum GlUnitUnknown = ~GLenum{0};

// A unit's combiner as last set: the enabled target (0: none), the
// operations and arguments of both halves and the factor.
struct SGlUnit
{
    // GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, 0 when both are disabled, or GlUnitUnknown.
    GLenum m_Enabled = 0;
    // Colour op and its three arguments, alpha op and its three arguments, then the texture
    // factor, in the order BindStages builds them.
    std::array<uint32_t, 9> m_Combine{};
    bool m_HasCombine = false;
};

// The device's own OpenGL objects.
struct SGlDeviceObjects
{
    SGlAttached m_Attached;
    std::array<SGlUnit, 8> m_Units;
    // Generic vertex arrays enabled (bit per location) and the program in
    // use, unknown after another drawer.
    uint32_t m_EnabledArrays = 0;
    bool m_ArraysKnown = false;
    // ClaimState sets it to ~0 so that the next UseProgram call reaches OpenGL.
    GLuint m_Program = 0;
    // Generated fixed-function program text by GlFixedProgramKey, so each key's text is generated
    // once.
    std::map<std::string, std::string> m_FixedTexts;
    // Scratch lists reused by each draw, so no allocation is made per draw.
    std::vector<SGlAttribute> m_Attributes;
    std::vector<float> m_FixedState;
    std::vector<float> m_FixedWorlds;
    SDL_Window* m_Window = nullptr;
    // Each framebuffer has its own job: draws go to m_DrawFbo, read-backs and Present's source to
    // m_ReadFbo, and m_ResolveFbo holds m_FrontRb, the last presented picture that GetFrontBuffer
    // reads.
    GLuint m_DrawFbo = 0;
    GLuint m_ReadFbo = 0;
    GLuint m_ResolveFbo = 0;
    GLuint m_FrontRb = 0;
    // A 1x1 opaque white texture, bound to stages whose texture has no OpenGL side.
    GLuint m_White = 0;
    // Translated shaders by handle. Entries are removed only when the base deletes the handle.
    std::map<uint32_t, SGlVertexShader> m_VertexShaders;
    std::map<uint32_t, std::string> m_PixelShaders;
    CGlShaderCache m_Programs;
    uint32_t m_FrontWidth = 0;
    uint32_t m_FrontHeight = 0;
    bool m_HasPresented = false;

    // Deleting name 0 is ignored by OpenGL, so objects never made do no harm here.
    ~SGlDeviceObjects()
    {
        const SGlFunctions& gl = Gl();
        gl.DeleteFramebuffers(1, &m_DrawFbo);
        gl.DeleteFramebuffers(1, &m_ReadFbo);
        gl.DeleteFramebuffers(1, &m_ResolveFbo);
        gl.DeleteRenderbuffers(1, &m_FrontRb);
        glDeleteTextures(1, &m_White);
    }
};

// One draw's data, built by each Draw* call and read by Render, VertexAt and DrawFromBuffers.
struct CGlDevice::SDrawSource
{
    // The call's name, used in every refusal message.
    const char* m_Call;
    uint32_t m_Type;
    uint32_t m_VertexCount;
    const uint8_t* m_Vertices;
    size_t m_VertexBytes; // bytes readable at m_Vertices
    uint32_t m_Stride;
    uint32_t m_Start;         // first vertex (non-indexed)
    const uint8_t* m_Indices; // null: not indexed
    // Bytes readable at m_Indices. DrawFromBuffers and VertexAt refuse indices lying past them.
    size_t m_IndexBytes;
    bool m_Index32;
    // Added to each index. Zero for the calls that take indices from memory.
    uint32_t m_BaseVertex;
    // The buffers read from (null: the caller's memory).
    CRenderBuffer* m_VertexBuffer = nullptr;
    CRenderBuffer* m_IndexBuffer = nullptr;
    size_t m_IndexOffset = 0; // bytes into the index buffer
};

namespace
{
// Makes the OpenGL side of a stand-alone render target or depth surface.
CGlSurfaceData* EnsureSurfaceGl(CRenderSurface& surface)
{
    // A texture level already has data from AttachTextureGl and is returned as it is. Otherwise a
    // renderbuffer is made only for a render-target or depth usage with a format TargetFormat
    // knows, and null comes back for any other surface.
    if (CGlSurfaceData* data = SurfaceData(surface))
        return data;
    const GLenum internal = TargetFormat(surface.GetFormat());
    if ((surface.GetUsage() & (RenderUsage_RenderTarget | RenderUsage_DepthStencil)) == 0 || internal == 0)
        return nullptr;
    const SGlFunctions& gl = Gl();
    auto data = std::make_unique<CGlSurfaceData>();
    // For example, a 4-sample surface on a context allowing 2 gets 2; type 0 gives a single-sample
    // renderbuffer.
    data->m_Samples = static_cast<GLsizei>(
        std::min<uint32_t>(surface.GetMultiSampleType(), static_cast<uint32_t>(GlInfo().m_MaxSamples)));
    gl.GenRenderbuffers(1, &data->m_Renderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, data->m_Renderbuffer);
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, data->m_Samples, internal,
                                      static_cast<GLsizei>(surface.GetWidth()),
                                      static_cast<GLsizei>(surface.GetHeight()));
    // Starts as zeros, like the surface's bytes.
    GLuint fbo = 0;
    // A temporary framebuffer serves only the first clear. After its deletion the binding falls
    // back to 0, and BindDrawTarget binds m_DrawFbo again before drawing.
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    const bool depth = RenderFormatIsDepth(surface.GetFormat());
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER,
                               !depth                                         ? GL_COLOR_ATTACHMENT0
                               : RenderFormatStencilBits(surface.GetFormat()) ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                              : GL_DEPTH_ATTACHMENT,
                               GL_RENDERBUFFER, data->m_Renderbuffer);
    // glClear obeys the scissor and write masks, so they are opened up. Later draws set them again
    // in BindTarget and ApplyDrawStates.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Depth 0 and stencil 0 match bytes that are all zero, so the new OpenGL copy equals the CPU
    // copy.
    glClearDepth(0.0);
    glClearStencil(0);
    glClear(depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    gl.DeleteFramebuffers(1, &fbo);
    // Marked as up to date with the current version, so NeedsUpload sends nothing over the zeros
    // just cleared.
    data->m_IsUploaded = true;
    data->m_GpuVersion = surface.GetVersion();
    CGlSurfaceData* raw = data.get();
    surface.SetBackendData(std::move(data));
    return raw;
}

bool IsDepth(const CRenderSurface& surface)
{
    return RenderFormatIsDepth(surface.GetFormat());
}

// Formats with stencil bits use the combined attachment, so both depth and stencil tests see the
// buffer.
GLenum DepthAttachment(const CRenderSurface& surface)
{
    return RenderFormatStencilBits(surface.GetFormat()) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

// Works on whatever framebuffer is bound to GL_FRAMEBUFFER, which is the draw one in
// BindDrawTarget and the read one in SyncToCpu.
void AttachColor(CGlSurfaceData* data)
{
    const SGlFunctions& gl = Gl();
    // Both kinds are detached first, because the point may hold a renderbuffer or a texture from
    // an earlier surface. A null data leaves it empty.
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    if (data == nullptr)
        return;
    if (data->m_Renderbuffer != 0)
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                   data->m_Renderbuffer);
    else
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, data->m_Target, data->m_Texture->m_Name,
                                data->m_Level);
}

// Detaching the combined point clears depth and stencil alike, so a stencil buffer from an earlier
// surface does not stay attached.
void AttachDepth(const CRenderSurface* surface, CGlSurfaceData* data)
{
    const SGlFunctions& gl = Gl();
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (surface != nullptr && data != nullptr)
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, DepthAttachment(*surface), GL_RENDERBUFFER,
                                   data->m_Renderbuffer);
}

// Uploads the level of a texture a surface is (its bytes changed, or were never uploaded).
void UploadLevel(CRenderSurface& surface, CGlSurfaceData& data, const SRenderPaletteEntry* palette)
{
    // The caller must already have bound the level's texture on the active unit through
    // TextureBind.
    const uint32_t format = surface.GetFormat();
    const GLsizei w = static_cast<GLsizei>(surface.GetWidth());
    const GLsizei h = static_cast<GLsizei>(surface.GetHeight());
    // Rows are sent tightly packed with no padding, because the level is copied row by row into a
    // buffer first.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (const GLenum compressed = CompressedFormat(format))
    {
        const size_t rowBytes = RenderRowBytes(format, surface.GetWidth());
        const uint32_t rows = RenderRowCount(format, surface.GetHeight());
        // GetRow may place rows at a pitch, so the block rows are gathered into one contiguous
        // buffer for CompressedTexImage2D.
        std::vector<uint8_t> blocks(rowBytes * rows);
        for (uint32_t row = 0; row < rows; ++row)
            std::memcpy(blocks.data() + row * rowBytes, surface.GetRow(row), rowBytes);
        Gl().CompressedTexImage2D(data.m_Target, data.m_Level, compressed, w, h, 0,
                                  static_cast<GLsizei>(blocks.size()), blocks.data());
    }
    else
    {
        std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
        bool expanded = true;
        for (uint32_t row = 0; row < surface.GetHeight() && expanded; ++row)
            expanded = RenderExpandTexelRow(format, surface.GetRow(row), surface.GetWidth(), palette,
                                            bgra.data() + static_cast<size_t>(row) * w * 4);
        // If any row cannot be expanded, for example a format RenderExpandTexelRow does not read,
        // the whole level goes up as transparent black instead of partly filled.
        if (!expanded)
            std::fill(bgra.begin(), bgra.end(), 0);
        GLenum internal = HasAlpha(format) ? GL_RGBA8 : GL_RGB8;
        // A render-target texture keeps its target format, so an R5G6B5 target gets GL_RGB565
        // instead of GL_RGB8.
        if ((surface.GetUsage() & RenderUsage_RenderTarget) && TargetFormat(format) != 0)
            internal = TargetFormat(format);
        glTexImage2D(data.m_Target, data.m_Level, static_cast<GLint>(internal), w, h, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, bgra.data());
    }
    data.m_IsUploaded = true;
    data.m_GpuVersion = surface.GetVersion();
}

// The binding point of the texture a level belongs to: a cube face's level is
// uploaded with its cube bound, never through the 2D binding point (which a
// cube texture's name cannot take).
GLenum TextureBind(const CGlSurfaceData& data)
{
    return data.m_Target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
}

// While a draw holds newer pixels the bytes are stale, so nothing is uploaded even if the version
// moved. For example, data cleared by Clear (GPU newer) with an old version still gives false.
bool NeedsUpload(const CRenderSurface& surface, const CGlSurfaceData& data)
{
    return !data.m_GpuNewer && (!data.m_IsUploaded || data.m_GpuVersion != surface.GetVersion());
}

// Attaches a texture's GL side to it and its level surfaces.
void AttachTextureGl(CRenderBaseTexture& texture)
{
    // Every level starts with m_IsUploaded false, so the first BindStageTexture uploads it;
    // nothing is sent here.
    auto name = std::make_shared<SGlTextureName>();
    glGenTextures(1, &name->m_Name);
    auto data = std::make_unique<CGlTextureData>();
    data->m_Texture = name;
    data->m_Bind = texture.GetFaceCount() == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(data->m_Bind, name->m_Name);
    // Limits sampling to the levels that exist: a 3-level texture gets max level 2, so it is
    // complete without a full mip chain.
    glTexParameteri(data->m_Bind, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture.GetLevelCount() - 1));
    for (uint32_t face = 0; face < texture.GetFaceCount(); ++face)
    {
        for (uint32_t level = 0; level < texture.GetLevelCount(); ++level)
        {
            auto surfaceData = std::make_unique<CGlSurfaceData>();
            surfaceData->m_Texture = name;
            // Cube face targets are consecutive in OpenGL from POSITIVE_X, so face 2 gets
            // GL_TEXTURE_CUBE_MAP_POSITIVE_Y.
            surfaceData->m_Target =
                texture.GetFaceCount() == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
            surfaceData->m_Level = static_cast<GLint>(level);
            texture.GetSurface(face, level)->SetBackendData(std::move(surfaceData));
        }
    }
    texture.SetBackendData(std::move(data));
}
} // namespace

CGlDevice::CGlDevice(CRecordingSystem* system, uint32_t behaviourFlags,
                     const SRenderPresentParameters& params, void* window)
    : CRecordingDevice(system, behaviourFlags, params), m_Gl(std::make_unique<SGlDeviceObjects>())
{
    m_KeepsDraws = false;
    m_Gl->m_Window = static_cast<SDL_Window*>(window);
    // A null window makes the context current on its own hidden window.
    GlContextUse(m_Gl->m_Window);
    const SGlFunctions& gl = Gl();
    gl.GenFramebuffers(1, &m_Gl->m_DrawFbo);
    gl.GenFramebuffers(1, &m_Gl->m_ReadFbo);
    gl.GenFramebuffers(1, &m_Gl->m_ResolveFbo);
    gl.GenRenderbuffers(1, &m_Gl->m_FrontRb);
    glGenTextures(1, &m_Gl->m_White);
    glBindTexture(GL_TEXTURE_2D, m_Gl->m_White);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Zero-to-one clip depth lets pre-transformed z and the depth range run 0 to 1 without
    // remapping.
    gl.ClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Flat shading takes each primitive's colour from its first vertex.
    gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glDepthRange(0.0, 1.0);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    // Any lock of a surface first reads back pixels a draw left newer in OpenGL.
    Shared().m_BeforeLock = [this](CRenderSurface& surface) { SyncToCpu(surface); };
    m_Gl->m_Programs.m_Report = [this](const std::string& line) { ReportOnce(line + "."); };
    // Sizes the front picture and sets the window and swap interval, all from the present
    // parameters.
    ApplyPresentation();
}

// The hook is cleared so that later locks no longer call into this device.
CGlDevice::~CGlDevice()
{
    Shared().m_BeforeLock = nullptr;
    // Claiming for nobody makes the next claim by any drawer fail, so a device later made at this
    // address does not trust stale caches.
    GlClaimState(nullptr);
}

// The context's state as this device last set it, or forgotten when
// someone else drew since.
void CGlDevice::ClaimState()
{
    if (GlClaimState(this))
        return;
    // Every cache is reset to a value that forces the next call to reach OpenGL: attachments,
    // enabled arrays, the program and each unit's enable and combiner.
    m_Gl->m_Attached = {};
    m_Gl->m_ArraysKnown = false;
    m_Gl->m_Program = ~GLuint{0};
    for (SGlUnit& unit : m_Gl->m_Units)
        unit = {GlUnitUnknown, {}, false};
}

// The framebuffer is bound on every call, because EnsureSurfaceGl, SyncToCpu and Present bind
// others. Attachments are redone only when the snapshot changed or something was deleted since.
void CGlDevice::BindDrawTarget(CRenderSurface& target, CRenderSurface* depth)
{
    CGlSurfaceData* color = SurfaceData(target);
    CGlSurfaceData* depthData = depth != nullptr ? SurfaceData(*depth) : nullptr;
    ClaimState();
    Gl().BindFramebuffer(GL_FRAMEBUFFER, m_Gl->m_DrawFbo);
    SGlAttached attached;
    if (color != nullptr)
    {
        attached.m_ColorRenderbuffer = color->m_Renderbuffer;
        attached.m_ColorTexture = color->m_Texture ? color->m_Texture->m_Name : 0;
        attached.m_ColorTarget = color->m_Target;
        attached.m_ColorLevel = color->m_Level;
    }
    if (depth != nullptr && depthData != nullptr)
    {
        attached.m_DepthRenderbuffer = depthData->m_Renderbuffer;
        attached.m_DepthAttachment = DepthAttachment(*depth);
    }
    attached.m_Deleted = s_GlTargetsDeleted;
    if (attached == m_Gl->m_Attached)
        return;
    AttachColor(color);
    AttachDepth(depth, depthData);
    m_Gl->m_Attached = attached;
}

// The cached name is compared first, so repeated draws with the same program skip the call.
void CGlDevice::UseProgram(GLuint program)
{
    if (m_Gl->m_Program == program)
        return;
    Gl().UseProgram(program);
    m_Gl->m_Program = program;
}

// Handles generic locations 0 to 15. When the enabled set is known, only differing bits are
// touched: known 0b101 and requested 0b011 toggle locations 1 and 2 only.
void CGlDevice::EnableArrays(uint32_t locations)
{
    const SGlFunctions& gl = Gl();
    for (GLuint location = 0; location < 16; ++location)
    {
        const uint32_t bit = 1u << location;
        if (m_Gl->m_ArraysKnown && ((m_Gl->m_EnabledArrays ^ locations) & bit) == 0)
            continue;
        if (locations & bit)
            gl.EnableVertexAttribArray(location);
        else
            gl.DisableVertexAttribArray(location);
    }
    m_Gl->m_EnabledArrays = locations;
    m_Gl->m_ArraysKnown = true;
}

// Range checks run against the CPU bytes. OpenGL reads the bound buffer object, or the caller's
// memory when no buffer is named. Attribute offsets become byte offsets into the buffer, or
// addresses when vertexBase holds the memory pointer.
RenderResult CGlDevice::DrawFromBuffers(const SDrawSource& source, uint32_t vertexSize,
                                        const std::vector<SGlAttribute>& attributes)
{
    const SGlFunctions& gl = Gl();
    // Vertices a draw may name: those lying wholly inside the data.
    const uint64_t available =
        source.m_VertexBytes >= vertexSize ? (source.m_VertexBytes - vertexSize) / source.m_Stride + 1 : 0;
    // The caller's memory is read where it lies (OpenGL copies what the draw needs).
    uintptr_t vertexBase = 0;
    if (source.m_VertexBuffer != nullptr)
        BindBufferObject(*source.m_VertexBuffer, GL_ARRAY_BUFFER);
    else
        vertexBase = reinterpret_cast<uintptr_t>(source.m_Vertices);
    // Without indices the last vertex is start + count - 1; with indices it is replaced below by
    // base + largest index.
    uint64_t last = static_cast<uint64_t>(source.m_Start) + source.m_VertexCount - 1;
    const size_t indexSize = source.m_Index32 ? 4 : 2;
    if (source.m_Indices != nullptr)
    {
        // All the draw's indices must lie within the index bytes. For example, 30 16-bit indices
        // need 60 bytes.
        if (static_cast<uint64_t>(source.m_VertexCount) * indexSize > source.m_IndexBytes)
        {
            RenderReport("OpenGL device: %s refused: indices beyond the index data.", source.m_Call);
            gl.BindBuffer(GL_ARRAY_BUFFER, 0);
            return RenderErr_InvalidCall;
        }
        uint32_t largest = 0;
        if (source.m_IndexBuffer != nullptr)
        {
            // The whole buffer's largest index, counted once per version,
            // spares reading the draw's indices when all lie inside.
            CGlBufferData* data = BindBufferObject(*source.m_IndexBuffer, GL_ELEMENT_ARRAY_BUFFER);
            const std::vector<uint8_t>& bytes = source.m_IndexBuffer->GetBytes();
            if (!data->m_HasMaxIndex || data->m_MaxIndexVersion != source.m_IndexBuffer->GetVersion())
            {
                data->m_MaxIndex = MaxIndex(bytes.data(), bytes.size() / indexSize, source.m_Index32);
                data->m_MaxIndexVersion = source.m_IndexBuffer->GetVersion();
                data->m_HasMaxIndex = true;
            }
            largest = data->m_MaxIndex;
            // The cached whole-buffer maximum may come from indices this draw does not use. Only
            // when it would fail are the draw's own indices scanned. With 100 vertices available,
            // base 10 and buffer maximum 95, the draw's indices are read.
            if (static_cast<uint64_t>(source.m_BaseVertex) + largest >= available)
                largest = MaxIndex(source.m_Indices, source.m_VertexCount, source.m_Index32);
        }
        else
            largest = MaxIndex(source.m_Indices, source.m_VertexCount, source.m_Index32);
        last = static_cast<uint64_t>(source.m_BaseVertex) + largest;
    }
    RenderResult result = RenderOk;
    if (last >= available)
    {
        RenderReport("OpenGL device: %s refused: vertex %llu beyond the vertex data.", source.m_Call,
                     static_cast<unsigned long long>(last));
        result = RenderErr_InvalidCall;
    }
    else
    {
        uint32_t locations = 0;
        for (const SGlAttribute& attribute : attributes)
        {
            // Locations above 15 cannot be set; DeclaredAttributes takes registers and
            // FixedAttributes fixed input numbers.
            locations |= 1u << attribute.m_Location;
            gl.VertexAttribPointer(attribute.m_Location, attribute.m_Size, attribute.m_Type,
                                   attribute.m_Normalized ? GL_TRUE : GL_FALSE,
                                   static_cast<GLsizei>(source.m_Stride),
                                   reinterpret_cast<const void*>(vertexBase + attribute.m_Offset));
        }
        EnableArrays(locations);
        const GLenum mode = PrimitiveMode(source.m_Type);
        if (source.m_Indices == nullptr)
            glDrawArrays(mode, static_cast<GLint>(source.m_Start),
                         static_cast<GLsizei>(source.m_VertexCount));
        else
            gl.DrawElementsBaseVertex(
                mode, static_cast<GLsizei>(source.m_VertexCount),
                source.m_Index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                source.m_IndexBuffer != nullptr
                    ? reinterpret_cast<const void*>(static_cast<uintptr_t>(source.m_IndexOffset))
                    : static_cast<const void*>(source.m_Indices),
                static_cast<GLint>(source.m_BaseVertex));
    }
    // Others draw from memory: no buffer stays bound.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    // Client-memory draws and DrawClientVertices need both buffer bindings at 0, or their pointers
    // would be read as offsets.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return result;
}

// Each distinct line is printed once per device, since m_Reported keeps every line already
// reported.
void CGlDevice::ReportOnce(const std::string& line)
{
    if (m_Reported.insert(line).second)
        RenderReport("OpenGL device: %s", line.c_str());
}

// The window, its full-screen state and swap interval, and the front picture's size.
void CGlDevice::ApplyPresentation()
{
    // Only a device with its own window changes display mode and full-screen state. Setting the
    // mode before the full-screen switch makes entering full screen take that size and refresh
    // rate.
    const SRenderPresentParameters& params = GetPresentParameters();
    SDL_Window* window = m_Gl->m_Window ? m_Gl->m_Window : GlContextOwnWindow();
    if (m_Gl->m_Window != nullptr)
    {
        if (!params.m_Windowed)
        {
            SDL_DisplayMode mode{};
            mode.w = static_cast<int>(params.m_BackBufferWidth);
            mode.h = static_cast<int>(params.m_BackBufferHeight);
            mode.refresh_rate = static_cast<int>(params.m_FullScreenRefreshRate);
            SDL_SetWindowDisplayMode(window, &mode);
        }
        SDL_SetWindowFullscreen(window, params.m_Windowed ? 0u : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN));
    }
    GlContextUse(m_Gl->m_Window);
    // A refused interval (some servers have no vertical sync) is left as it is.
    SDL_GL_SetSwapInterval(params.m_PresentationInterval == RenderPresentInterval_Immediate ? 0 : 1);

    const SGlFunctions& gl = Gl();
    m_Gl->m_FrontWidth = params.m_BackBufferWidth;
    // The front renderbuffer follows the back buffer size. It is single-sample RGB8 and cleared to
    // opaque black, so GetFrontBuffer before the first Present reads black.
    m_Gl->m_FrontHeight = params.m_BackBufferHeight;
    gl.BindRenderbuffer(GL_RENDERBUFFER, m_Gl->m_FrontRb);
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_RGB8, static_cast<GLsizei>(m_Gl->m_FrontWidth),
                                      static_cast<GLsizei>(m_Gl->m_FrontHeight));
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_Gl->m_ResolveFbo);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Gl->m_FrontRb);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_Gl->m_HasPresented = false;
}

// Reads a surface drawn into back into its bytes (resolving samples first).
void CGlDevice::SyncToCpu(CRenderSurface& surface)
{
    // Returns at once unless a draw or clear left OpenGL newer. Afterwards the level counts as
    // uploaded at the current version, so the bytes just read are not sent back.
    CGlSurfaceData* data = SurfaceData(surface);
    if (data == nullptr || !data->m_GpuNewer)
        return;
    const SGlFunctions& gl = Gl();
    const GLsizei w = static_cast<GLsizei>(surface.GetWidth());
    const GLsizei h = static_cast<GLsizei>(surface.GetHeight());
    const bool depth = IsDepth(surface);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_Gl->m_ReadFbo);
    // The unused attachment point is emptied, so the framebuffer reads only this surface.
    if (depth)
    {
        AttachColor(nullptr);
        AttachDepth(&surface, data);
    }
    else
    {
        AttachDepth(nullptr, nullptr);
        AttachColor(data);
    }
    GLuint resolved = 0;
    GLuint resolveFbo = 0;
    // A multisampled renderbuffer cannot be read directly; it is blitted into a single-sample twin
    // first, and the twin is read.
    if (data->m_Samples > 0)
    {
        gl.GenRenderbuffers(1, &resolved);
        gl.BindRenderbuffer(GL_RENDERBUFFER, resolved);
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, TargetFormat(surface.GetFormat()), w, h);
        gl.GenFramebuffers(1, &resolveFbo);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
        gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER,
                                   depth ? DepthAttachment(surface) : GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                   resolved);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_Gl->m_ReadFbo);
        glDisable(GL_SCISSOR_TEST);
        gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, depth ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
        gl.BindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    }
    // Rows are read tightly packed, matching the w x h buffers below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (depth)
    {
        const uint32_t format = surface.GetFormat();
        const bool stencil = RenderFormatStencilBits(format) != 0;
        std::vector<uint32_t> values(static_cast<size_t>(w) * h);
        // D16 reads 16-bit depth; the other depth formats read 32-bit values, combined with
        // stencil when the format has stencil bits.
        if (format == RenderFormat_D16 || format == RenderFormat_D16Lockable)
        {
            std::vector<uint16_t> shorts(values.size());
            glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, shorts.data());
            std::copy(shorts.begin(), shorts.end(), values.begin());
        }
        else if (stencil)
            glReadPixels(0, 0, w, h, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, values.data());
        else
            glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, values.data());
        const uint32_t bpp = RenderFormatBytesPerPixel(format);
        for (GLsizei y = 0; y < h; ++y)
        {
            uint8_t* row = surface.GetRow(static_cast<uint32_t>(y));
            for (GLsizei x = 0; x < w; ++x)
            {
                uint32_t v = values[static_cast<size_t>(y) * w + x];
                // OpenGL packs 24-bit depth above 8-bit stencil, while the surface's bytes hold
                // stencil in the top byte. Depth 0x123456 with stencil 0x78 reads as 0x12345678
                // and is stored as 0x78123456. For D24X8 the 32-bit depth keeps its top 24 bits.
                if (stencil)
                    v = (v & 0xFF) << 24 | v >> 8;
                else if (format == RenderFormat_D24X8)
                    v >>= 8;
                // Bytes are written lowest first, so the stored order does not depend on the
                // host's byte order.
                for (uint32_t b = 0; b < bpp; ++b)
                    row[x * bpp + b] = static_cast<uint8_t>(v >> (8 * b));
            }
        }
    }
    else
    {
        std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
        // OpenGL row y goes to surface row y. UploadLevel sends rows in the same order, so a level
        // survives a read-back and upload unchanged.
        for (GLsizei y = 0; y < h; ++y)
            RenderPackTexelRow(surface.GetFormat(), bgra.data() + static_cast<size_t>(y) * w * 4,
                               surface.GetWidth(), surface.GetRow(static_cast<uint32_t>(y)));
    }
    if (resolved != 0)
    {
        gl.DeleteFramebuffers(1, &resolveFbo);
        gl.DeleteRenderbuffers(1, &resolved);
    }
    data->m_GpuNewer = false;
    data->m_IsUploaded = true;
    data->m_GpuVersion = surface.GetVersion();
}

RenderResult CGlDevice::Reset(SRenderPresentParameters& params)
{
    // The presentation is applied only when the base accepted the new parameters.
    const RenderResult result = CRecordingDevice::Reset(params);
    if (RenderSucceeded(result))
        ApplyPresentation();
    return result;
}

RenderResult CGlDevice::SetGammaRamp(uint32_t flags, const SRenderGammaRamp& ramp)
{
    // The base's result is returned whatever SDL does with the ramp.
    const RenderResult result = CRecordingDevice::SetGammaRamp(flags, ramp);
    // Some servers refuse a ramp; the values are kept all the same.
    if (m_Gl->m_Window != nullptr)
        SDL_SetWindowGammaRamp(m_Gl->m_Window, ramp.m_Red, ramp.m_Green, ramp.m_Blue);
    return result;
}

RenderResult CGlDevice::GetFrontBuffer(CRenderSurface* destination)
{
    RenderResult result = RenderOk;
    // The destination must be system-memory A8R8G8B8 and at least the size of the front picture.
    if (destination == nullptr || destination->GetFormat() != RenderFormat_A8R8G8B8 ||
        destination->GetPool() != RenderPool_SystemMem || destination->GetWidth() < m_Gl->m_FrontWidth ||
        destination->GetHeight() < m_Gl->m_FrontHeight)
        result = RenderErr_InvalidCall;
    else
    {
        Gl().BindFramebuffer(GL_FRAMEBUFFER, m_Gl->m_ResolveFbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The row length in pixels puts each row at the destination's pitch: a pitch of 2560 bytes
        // gives 640 pixels per row. It is reset to 0 afterwards for read-backs that expect tight
        // rows.
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(destination->GetPitch() / 4));
        glReadPixels(0, 0, static_cast<GLsizei>(m_Gl->m_FrontWidth),
                     static_cast<GLsizei>(m_Gl->m_FrontHeight), GL_BGRA, GL_UNSIGNED_BYTE,
                     destination->GetBits());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        destination->MarkWritten();
    }
    Log("GetFrontBuffer", {destination ? destination->GetSerial() : 0}, result);
    return result;
}

RenderResult CGlDevice::CopyRects(CRenderSurface* source, const SRenderRect* rects, uint32_t count,
                                  CRenderSurface* destination, const SRenderPoint* points)
{
    // Both surfaces are read back first, because the base copies between their CPU bytes.
    if (source != nullptr)
        SyncToCpu(*source);
    if (destination != nullptr)
        SyncToCpu(*destination);
    const RenderResult result = CRecordingDevice::CopyRects(source, rects, count, destination, points);
    if (RenderSucceeded(result))
        destination->MarkWritten();
    return result;
}

RenderResult CGlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                      uint32_t format, uint32_t pool, CRenderRef<CRenderTexture>& texture)
{
    const RenderResult result =
        CRecordingDevice::CreateTexture(width, height, levels, usage, format, pool, texture);
    // System-memory textures get no OpenGL side, so BindStageTexture binds the white texture for
    // them.
    if (RenderSucceeded(result) && pool != RenderPool_SystemMem)
        AttachTextureGl(*texture);
    return result;
}

RenderResult CGlDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                          uint32_t pool, CRenderRef<CRenderCubeTexture>& texture)
{
    const RenderResult result =
        CRecordingDevice::CreateCubeTexture(edge, levels, usage, format, pool, texture);
    if (RenderSucceeded(result) && pool != RenderPool_SystemMem)
        AttachTextureGl(*texture);
    return result;
}

RenderResult CGlDevice::UpdateTexture(CRenderBaseTexture* source, CRenderBaseTexture* destination)
{
    // The base copies bytes into the destination. m_GpuNewer is cleared so that NeedsUpload lets
    // those bytes replace pixels a draw left in OpenGL.
    const RenderResult result = CRecordingDevice::UpdateTexture(source, destination);
    if (RenderSucceeded(result))
    {
        for (uint32_t face = 0; face < destination->GetFaceCount(); ++face)
            for (uint32_t level = 0; level < destination->GetLevelCount(); ++level)
            {
                CRenderSurface* surface = destination->GetSurface(face, level);
                if (CGlSurfaceData* data = SurfaceData(*surface))
                    data->m_GpuNewer = false;
                surface->MarkWritten();
            }
    }
    return result;
}

RenderResult CGlDevice::SetPaletteEntries(uint32_t slot, const SRenderPaletteEntry* entries)
{
    // A new palette version makes every paletted texture's levels upload again at its next bind.
    ++m_PaletteVersion;
    return CRecordingDevice::SetPaletteEntries(slot, entries);
}

RenderResult CGlDevice::SetCurrentTexturePalette(uint32_t slot)
{
    ++m_PaletteVersion;
    return CRecordingDevice::SetCurrentTexturePalette(slot);
}

// The declaration is parsed and the program translated before the base records anything, so a
// shader the backend cannot draw is refused (reported once) and never gets a handle. Null
// declaration means nothing is parsed and an empty entry is stored.
RenderResult CGlDevice::CreateVertexShader(const uint32_t* declaration, const uint32_t* function,
                                           uint32_t& handle, uint32_t usage)
{
    SGlVertexShader shader;
    std::string why;
    bool readable = true;
    if (declaration != nullptr)
    {
        const uint32_t words = WordsUpTo(declaration, ShaderDecl_End);
        readable = ShaderDeclarationParse(declaration, words, shader.m_Declaration, why) &&
                   ShaderDeclarationConstants(
                       declaration, words,
                       [&shader](uint32_t reg, const float* values) {
                           shader.m_Constants.push_back({reg, {values[0], values[1], values[2], values[3]}});
                       },
                       why);
        // The program's first word gives its kind; a pixel version here is refused.
        if (readable && function != nullptr &&
            (function[0] & ShaderToken_KindMask) != ShaderToken_VertexVersion)
        {
            why = "a pixel program";
            readable = false;
        }
        else if (readable && function != nullptr)
        {
            readable = ShaderTranslate(function, WordsUpTo(function, ShaderToken_End), shader.m_Text, why);
            // With a program only the size is taken, which PlanDraw compares with the stride.
            shader.m_Layout.m_Size = shader.m_Declaration.m_Size;
        }
        else if (readable)
            readable = LayoutOfDeclaration(shader.m_Declaration, shader.m_Layout, why);
    }
    if (!readable)
    {
        ReportOnce("vertex shader refused: " + why + ".");
        Log("CreateVertexShader", {function != nullptr, usage, 0}, RenderErr_InvalidCall);
        return RenderErr_InvalidCall;
    }
    const RenderResult result = CRecordingDevice::CreateVertexShader(declaration, function, handle, usage);
    // The entry is stored only under a handle the base accepted.
    if (RenderSucceeded(result))
        m_Gl->m_VertexShaders[handle] = std::move(shader);
    return result;
}

RenderResult CGlDevice::DeleteVertexShader(uint32_t handle)
{
    const RenderResult result = CRecordingDevice::DeleteVertexShader(handle);
    // Compiled programs built with the handle are dropped from the cache as well.
    if (RenderSucceeded(result) && m_Gl->m_VertexShaders.erase(handle) != 0)
        m_Gl->m_Programs.Forget(handle);
    return result;
}

RenderResult CGlDevice::SetVertexShader(uint32_t handleOrFvf)
{
    const RenderResult result = CRecordingDevice::SetVertexShader(handleOrFvf);
    // Setting a shader loads the constants its declaration defines.
    auto found = m_Gl->m_VertexShaders.find(handleOrFvf);
    // Constants are loaded only when the state really took this handle. They go through the base's
    // recording call.
    if (RenderSucceeded(result) && found != m_Gl->m_VertexShaders.end() &&
        GetState().m_VertexShader == handleOrFvf)
        for (const auto& [reg, values] : found->second.m_Constants)
            CRecordingDevice::SetVertexShaderConstant(reg, values.data(), 1);
    return result;
}

RenderResult CGlDevice::CreatePixelShader(const uint32_t* function, uint32_t& handle)
{
    std::string text;
    std::string why;
    // A translation failure shows only as a non-empty reason; the function's result is not read. A
    // null function is accepted with empty text.
    if (function != nullptr && (function[0] & ShaderToken_KindMask) != ShaderToken_PixelVersion)
        why = "a vertex program";
    else if (function != nullptr)
        ShaderTranslate(function, WordsUpTo(function, ShaderToken_End), text, why);
    if (!why.empty())
    {
        ReportOnce("pixel shader refused: " + why + ".");
        Log("CreatePixelShader", {0}, RenderErr_InvalidCall);
        return RenderErr_InvalidCall;
    }
    const RenderResult result = CRecordingDevice::CreatePixelShader(function, handle);
    if (RenderSucceeded(result))
        m_Gl->m_PixelShaders[handle] = std::move(text);
    return result;
}

RenderResult CGlDevice::DeletePixelShader(uint32_t handle)
{
    const RenderResult result = CRecordingDevice::DeletePixelShader(handle);
    if (RenderSucceeded(result) && m_Gl->m_PixelShaders.erase(handle) != 0)
        m_Gl->m_Programs.Forget(handle);
    return result;
}

// This device never reports a lost device.
RenderResult CGlDevice::TestCooperativeLevel()
{
    Log("TestCooperativeLevel", {}, RenderOk);
    return RenderOk;
}

namespace
{
// The op must be in the enumerated range and marked rendered in the context's combiner capability
// bits.
bool IsRenderedOp(uint32_t op)
{
    return op >= RenderTop_Disable && op <= RenderTop_Lerp &&
           (GlTextureOpCaps() & RenderTextureOpCap(op)) != 0;
}

// Only the select bits, complement and alpha replicate may be set. The selected source must be
// diffuse, current, texture or factor, the four CombineSource maps.
bool IsRenderedArg(uint32_t arg)
{
    return (arg & ~static_cast<uint32_t>(RenderTa_SelectMask | RenderTa_Complement |
                                         RenderTa_AlphaReplicate)) == 0 &&
           (arg & RenderTa_SelectMask) <= RenderTa_TFactor;
}
} // namespace

// Stages are checked only up to the first whose colour op is Disable, the same stages
// CountActiveStages would draw.
RenderResult CGlDevice::ValidateDevice(uint32_t& passes)
{
    RenderResult result = CRecordingDevice::ValidateDevice(passes);
    const SRecordedState& state = GetState();
    // A pixel program replaces the stages' operations.
    for (uint32_t stage = 0; stage < GlStages && RenderSucceeded(result) && state.m_PixelShader == 0; ++stage)
    {
        const auto& s = state.m_StageStates[stage];
        if (s[RenderStage_ColorOp] == RenderTop_Disable)
            break;
        if (!IsRenderedOp(s[RenderStage_ColorOp]))
            result = RenderErr_UnsupportedColorOperation;
        else if (!IsRenderedOp(s[RenderStage_AlphaOp]))
            result = RenderErr_UnsupportedAlphaOperation;
        else if (!IsRenderedArg(s[RenderStage_ColorArg0]) || !IsRenderedArg(s[RenderStage_ColorArg1]) ||
                 !IsRenderedArg(s[RenderStage_ColorArg2]))
            result = RenderErr_UnsupportedColorArg;
        else if (!IsRenderedArg(s[RenderStage_AlphaArg0]) || !IsRenderedArg(s[RenderStage_AlphaArg1]) ||
                 !IsRenderedArg(s[RenderStage_AlphaArg2]))
            result = RenderErr_UnsupportedAlphaArg;
    }
    const uint32_t shader = state.m_VertexShader;
    SRenderVertexLayout layout;
    // An odd value names a shader handle that must be known here; an even nonzero one is a vertex
    // format that must give a layout. Zero is not checked.
    if (RenderSucceeded(result) && shader != 0 &&
        ((shader & 1) ? m_Gl->m_VertexShaders.count(shader) == 0 : !RenderVertexLayoutOf(shader, layout)))
        result = RenderErr_ConflictingRenderState;
    if (RenderFailed(result))
        passes = 0;
    return result;
}

RenderResult CGlDevice::Present(const SRenderRect* source, const SRenderRect* destination,
                                PlatformWindowHandle window)
{
    const SGlFunctions& gl = Gl();
    CRenderSurface* back = BackBuffer();
    // A back buffer without an OpenGL side gets one here, cleared black, so there is always
    // something to copy.
    CGlSurfaceData* data = EnsureSurfaceGl(*back);
    const GLint w = static_cast<GLint>(back->GetWidth());
    const GLint h = static_cast<GLint>(back->GetHeight());
    {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_Gl->m_ReadFbo);
        gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        // Blitting the back buffer into the single-sample front renderbuffer also resolves any
        // samples. The front picture then stays for GetFrontBuffer.
        gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                   data->m_Renderbuffer);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_Gl->m_ResolveFbo);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    SDL_Window* target = m_Gl->m_Window;
    // A headless platform, or a window without a native handle, presents to the device's own
    // window.
    if (window != nullptr && !PlatformWindowIsHeadless() && window->m_Native != nullptr)
        target = static_cast<SDL_Window*>(window->m_Native);
    GlContextUse(target);
    int drawableW = 0;
    int drawableH = 0;
    SDL_GL_GetDrawableSize(GlContextWindow(), &drawableW, &drawableH);
    SRenderRect from = source ? *source : SRenderRect{0, 0, w, h};
    // By default the whole back buffer goes to the whole drawable.
    SRenderRect to = destination ? *destination : SRenderRect{0, 0, drawableW, drawableH};
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_Gl->m_ResolveFbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Rows run top-down in the picture, bottom-up in the window.
    gl.BlitFramebuffer(from.m_Left, from.m_Top, from.m_Right, from.m_Bottom, to.m_Left, drawableH - to.m_Top,
                       to.m_Right, drawableH - to.m_Bottom, GL_COLOR_BUFFER_BIT,
                       (from.m_Right - from.m_Left == to.m_Right - to.m_Left) ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(GlContextWindow());
    // The context goes back to the device's window, which later draws expect.
    GlContextUse(m_Gl->m_Window);
    m_Gl->m_HasPresented = true;
    Log("Present", {source != nullptr, destination != nullptr}, RenderOk);
    return RenderOk;
}

RenderResult CGlDevice::Clear(uint32_t count, const SRenderRect* rects, uint32_t flags, uint32_t color,
                              float z, uint32_t stencil)
{
    const SRecordedState& state = GetState();
    CRenderSurface* target = state.m_RenderTarget.Get();
    CRenderSurface* depth = state.m_DepthStencil.Get();
    const bool wantsDepth = (flags & (RenderClear_ZBuffer | RenderClear_Stencil)) != 0;
    RenderResult result = RenderOk;
    if (!IsClearValid(count, rects, flags))
        result = RenderErr_InvalidCall;
    else
    {
        // A texture-level target already has data, which EnsureSurfaceGl returns as it is.
        CGlSurfaceData* colorData = EnsureSurfaceGl(*target);
        if (colorData == nullptr)
            colorData = SurfaceData(*target);
        CGlSurfaceData* depthData = depth ? EnsureSurfaceGl(*depth) : nullptr;
        // Stale bytes are uploaded first, so pixels outside the cleared rectangles keep what the
        // CPU last wrote.
        if (colorData != nullptr && NeedsUpload(*target, *colorData) && colorData->m_Texture)
        {
            Gl().ActiveTexture(GL_TEXTURE0 + GlStages);
            glBindTexture(TextureBind(*colorData), colorData->m_Texture->m_Name);
            UploadLevel(*target, *colorData, nullptr);
        }
        BindDrawTarget(*target, depth);
        // glClear obeys the write masks, so all are opened. ApplyDrawStates sets them again at the
        // next draw.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        // The colour is ARGB: 0x80FF0000 clears to red 1, green 0, blue 0, alpha about 0.502.
        glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        GLbitfield mask = 0;
        if (flags & RenderClear_Target)
            mask |= GL_COLOR_BUFFER_BIT;
        if (flags & RenderClear_ZBuffer)
            mask |= GL_DEPTH_BUFFER_BIT;
        if (flags & RenderClear_Stencil)
            mask |= GL_STENCIL_BUFFER_BIT;
        glEnable(GL_SCISSOR_TEST);
        // With no rectangles, one clear runs over what ClearRect gives for index 0.
        const uint32_t n = count == 0 ? 1 : count;
        for (uint32_t i = 0; i < n; ++i)
        {
            const SRenderRect r = ClearRect(count, rects, i);
            if (r.m_Left >= r.m_Right || r.m_Top >= r.m_Bottom)
                continue;
            // Rectangle tops map to OpenGL rows directly, because surface row 0 is OpenGL row 0 in
            // this device's framebuffers.
            glScissor(r.m_Left, r.m_Top, r.m_Right - r.m_Left, r.m_Bottom - r.m_Top);
            glClear(mask);
        }
        // The bytes are not cleared. The OpenGL copy is marked newer, and SyncToCpu reads it back
        // before any lock.
        if ((flags & RenderClear_Target) && colorData != nullptr)
            colorData->m_GpuNewer = true;
        if (wantsDepth && depthData != nullptr)
            depthData->m_GpuNewer = true;
    }
    Log("Clear", {count, flags, color, stencil}, result);
    return result;
}

RenderResult CGlDevice::CheckDrawable(const char* call)
{
    // The same odd-handle or even-format rule as ValidateDevice. A draw with neither recorded nor
    // drawable is refused before the base records it.
    const uint32_t shader = GetState().m_VertexShader;
    SRenderVertexLayout layout;
    if ((shader & 1) != 0 ? m_Gl->m_VertexShaders.count(shader) == 0 : !RenderVertexLayoutOf(shader, layout))
    {
        ReportOnce(std::string(call) + " of vertex format or shader " + std::to_string(shader) +
                   " refused: no vertex layout.");
        return RenderErr_InvalidCall;
    }
    return RenderOk;
}

RenderResult CGlDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount)
{
    RenderResult result = CheckDrawable("DrawPrimitive");
    // Only stream 0 feeds the draw.
    const SRecordedState::SStream& stream = GetState().m_Streams[0];
    if (RenderSucceeded(result) && !stream.m_Buffer)
        result = RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        result = CRecordingDevice::DrawPrimitive(type, startVertex, primitiveCount);
    if (RenderSucceeded(result))
    {
        const std::vector<uint8_t>& bytes = stream.m_Buffer->GetBytes();
        // The stream's CPU bytes serve the range checks, and its buffer object is what OpenGL
        // reads.
        result = Render({"DrawPrimitive", type, VertexCount(type, primitiveCount), bytes.data(), bytes.size(),
                         stream.m_Stride, startVertex, nullptr, 0, false, 0, stream.m_Buffer.Get()});
    }
    return result;
}

RenderResult CGlDevice::DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                             uint32_t startIndex, uint32_t primitiveCount)
{
    RenderResult result = CheckDrawable("DrawIndexedPrimitive");
    const SRecordedState& state = GetState();
    const SRecordedState::SStream& stream = state.m_Streams[0];
    if (RenderSucceeded(result) && !stream.m_Buffer)
        result = RenderErr_InvalidCall;
    if (RenderSucceeded(result))
        result =
            CRecordingDevice::DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount);
    if (RenderSucceeded(result))
    {
        SRenderBufferDesc desc{};
        state.m_Indices->GetDesc(desc);
        const bool index32 = desc.m_Format == RenderFormat_Index32;
        const std::vector<uint8_t>& indices = state.m_Indices->GetBytes();
        // A byte offset: start index 10 with 16-bit indices gives 20. It is clamped so the pointer
        // stays inside the bytes, and an offset past the end leaves 0 bytes, which DrawFromBuffers
        // refuses.
        const size_t offset = static_cast<size_t>(startIndex) * (index32 ? 4 : 2);
        const std::vector<uint8_t>& bytes = stream.m_Buffer->GetBytes();
        result = Render({"DrawIndexedPrimitive", type, VertexCount(type, primitiveCount), bytes.data(),
                         bytes.size(), stream.m_Stride, 0, indices.data() + std::min(offset, indices.size()),
                         offset > indices.size() ? 0 : indices.size() - offset, index32,
                         state.m_BaseVertexIndex, stream.m_Buffer.Get(), state.m_Indices.Get(), offset});
    }
    return result;
}

RenderResult CGlDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                        uint32_t stride)
{
    RenderResult result = CheckDrawable("DrawPrimitiveUP");
    if (RenderSucceeded(result))
        result = CRecordingDevice::DrawPrimitiveUP(type, primitiveCount, vertices, stride);
    if (RenderSucceeded(result))
    {
        const uint32_t count = VertexCount(type, primitiveCount);
        // Exactly count vertices are readable from the caller's memory, starting at the first.
        result = Render({"DrawPrimitiveUP", type, count, static_cast<const uint8_t*>(vertices),
                         static_cast<size_t>(count) * stride, stride, 0, nullptr, 0, false, 0});
    }
    return result;
}

RenderResult CGlDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                               uint32_t primitiveCount, const void* indices,
                                               uint32_t indexFormat, const void* vertices, uint32_t stride)
{
    RenderResult result = CheckDrawable("DrawIndexedPrimitiveUP");
    if (RenderSucceeded(result))
        result = CRecordingDevice::DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount,
                                                          indices, indexFormat, vertices, stride);
    if (RenderSucceeded(result))
    {
        const uint32_t count = VertexCount(type, primitiveCount);
        const bool index32 = indexFormat == RenderFormat_Index32;
        // Readable vertex bytes end at minIndex + vertexCount. With minIndex 4, vertexCount 10 and
        // stride 32, that is 448 bytes, so an index of 14 or more is refused.
        result = Render({"DrawIndexedPrimitiveUP", type, count, static_cast<const uint8_t*>(vertices),
                         static_cast<size_t>(minIndex + vertexCount) * stride, stride, 0,
                         static_cast<const uint8_t*>(indices), static_cast<size_t>(count) * (index32 ? 4 : 2),
                         index32, 0});
    }
    return result;
}

namespace
{
// One combiner input: where it comes from and which channels, complemented or not, it yields.
struct SCombineSource
{
    GLenum m_Source;
    GLenum m_Operand;
};

// The low two select bits pick diffuse, current, texture or factor. The alpha half, or alpha
// replicate, reads alpha, and complement inverts. Texture with complement in the colour half gives
// texture with GL_ONE_MINUS_SRC_COLOR.
SCombineSource CombineSource(uint32_t arg, bool alpha)
{
    static const GLenum sources[] = {GL_PRIMARY_COLOR, GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT};
    const GLenum source = sources[arg & 3];
    const bool complement = (arg & RenderTa_Complement) != 0;
    if (alpha || (arg & RenderTa_AlphaReplicate))
        return {source, static_cast<GLenum>(complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA)};
    return {source, static_cast<GLenum>(complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR)};
}

// The alpha of a source, or its complement.
SCombineSource AlphaOf(SCombineSource source, bool complement = false)
{
    // Keeps the source's own inversion and flips it again when complement is asked. A complemented
    // input asked for its complement alpha therefore gives plain GL_SRC_ALPHA.
    const bool inverted =
        source.m_Operand == GL_ONE_MINUS_SRC_ALPHA || source.m_Operand == GL_ONE_MINUS_SRC_COLOR;
    return {source.m_Source,
            static_cast<GLenum>(inverted != complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA)};
}

// The default branch covers GL_ONE_MINUS_SRC_ALPHA, whose complement is GL_SRC_ALPHA.
SCombineSource Complement(SCombineSource source)
{
    switch (source.m_Operand)
    {
    case GL_SRC_COLOR:
        return {source.m_Source, GL_ONE_MINUS_SRC_COLOR};
    case GL_ONE_MINUS_SRC_COLOR:
        return {source.m_Source, GL_SRC_COLOR};
    case GL_SRC_ALPHA:
        return {source.m_Source, GL_ONE_MINUS_SRC_ALPHA};
    default:
        return {source.m_Source, GL_SRC_ALPHA};
    }
}

// Sets one half (colour or alpha) of a unit's combiner to a stage's
// operation. OpenGL's interpolate gives s0 s2 + s1 (1 - s2), modulate-add
// s0 s2 + s1.
void SetCombine(bool alpha, uint32_t op, uint32_t arg0, uint32_t arg1, uint32_t arg2)
{
    // By default OpenGL's sources 0, 1 and 2 are arguments 1, 2 and 0. Replace then selects
    // argument 1, and the binary operations combine argument 1 with argument 2, as Subtract's
    // argument 1 minus argument 2 shows.
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum src[3] = {static_cast<GLenum>(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB),
                           static_cast<GLenum>(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                           static_cast<GLenum>(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
    const GLenum operand[3] = {static_cast<GLenum>(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                               static_cast<GLenum>(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                               static_cast<GLenum>(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
    const SCombineSource a0 = CombineSource(arg0, alpha);
    const SCombineSource a1 = CombineSource(arg1, alpha);
    const SCombineSource a2 = CombineSource(arg2, alpha);
    SCombineSource sources[3] = {a1, a2, a0};
    GLenum mode = GL_REPLACE;
    float scale = 1.0f;
    auto blend = [&](GLenum source)
    {
        // Interpolation weighs source 0 (argument 1) by the chosen source's alpha, and source 1
        // (argument 2) by one minus it.
        mode = GL_INTERPOLATE;
        sources[2] = {source, GL_SRC_ALPHA};
    };
    auto modulateAdd = [&](SCombineSource product0, SCombineSource product1, SCombineSource added)
    {
        // Modulate-add gives source 0 times source 2, plus source 1, so product1 goes into slot 2
        // and the added term into slot 1.
        mode = GL_MODULATE_ADD_ATI;
        sources[0] = product0;
        sources[2] = product1;
        sources[1] = added;
    };
    switch (op)
    {
    case RenderTop_SelectArg2:
        sources[0] = a2;
        break;
    case RenderTop_Modulate4x:
        // The fall-through doubles twice for 4x and once for 2x: Modulate4x leaves scale 4,
        // Modulate2x scale 2, Modulate scale 1.
        scale *= 2.0f;
        [[fallthrough]];
    case RenderTop_Modulate2x:
        scale *= 2.0f;
        [[fallthrough]];
    case RenderTop_Modulate:
        mode = GL_MODULATE;
        break;
    case RenderTop_Add:
        mode = GL_ADD;
        break;
    case RenderTop_AddSigned2x:
        scale = 2.0f;
        [[fallthrough]];
    case RenderTop_AddSigned:
        mode = GL_ADD_SIGNED;
        break;
    case RenderTop_Subtract:
        mode = GL_SUBTRACT;
        break;
    // Argument 2 times the complement of argument 1, plus argument 1.
    case RenderTop_AddSmooth: // a1 + a2 (1 - a1)
        modulateAdd(a2, Complement(a1), a1);
        break;
    case RenderTop_BlendDiffuseAlpha:
        blend(GL_PRIMARY_COLOR);
        break;
    case RenderTop_BlendTextureAlpha:
        blend(GL_TEXTURE);
        break;
    case RenderTop_BlendFactorAlpha:
        blend(GL_CONSTANT);
        break;
    case RenderTop_BlendCurrentAlpha:
        blend(GL_PREVIOUS);
        break;
    case RenderTop_BlendTextureAlphaPM: // a1 + a2 (1 - texture alpha)
        modulateAdd(a2, {GL_TEXTURE, GL_ONE_MINUS_SRC_ALPHA}, a1);
        break;
    case RenderTop_ModulateAlphaAddColor: // a1 + a1.alpha a2
        modulateAdd(AlphaOf(a1), a2, a1);
        break;
    case RenderTop_ModulateColorAddAlpha: // a1 a2 + a1.alpha
        modulateAdd(a1, a2, AlphaOf(a1));
        break;
    case RenderTop_ModulateInvAlphaAddColor: // (1 - a1.alpha) a2 + a1
        modulateAdd(AlphaOf(a1, true), a2, a1);
        break;
    case RenderTop_ModulateInvColorAddAlpha: // (1 - a1) a2 + a1.alpha
        modulateAdd(Complement(a1), a2, AlphaOf(a1));
        break;
    case RenderTop_DotProduct3:
        mode = alpha ? GL_REPLACE : GL_DOT3_RGBA;
        if (alpha) // the colour's dot product fills alpha too
            sources[0] = {GL_PREVIOUS, GL_SRC_ALPHA};
        break;
    case RenderTop_MultiplyAdd: // a0 + a1 a2
        modulateAdd(a1, a2, a0);
        break;
    case RenderTop_Lerp: // a0 a1 + (1 - a0) a2
        mode = GL_INTERPOLATE;
        sources[0] = a1;
        sources[1] = a2;
        sources[2] = a0;
        break;
    case RenderTop_Disable: // alpha left as it comes
        sources[0] = {GL_PREVIOUS, static_cast<GLenum>(alpha ? GL_SRC_ALPHA : GL_SRC_COLOR)};
        break;
    default:
        break;
    }
    // The scale is set on every call, so a 4x left by an earlier combiner on this unit does not
    // persist.
    glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
    for (int i = 0; i < 3; ++i)
    {
        glTexEnvi(GL_TEXTURE_ENV, src[i], static_cast<GLint>(sources[i].m_Source));
        glTexEnvi(GL_TEXTURE_ENV, operand[i], static_cast<GLint>(sources[i].m_Operand));
    }
}

// Magnification and minification count as linear for any filter at or above Linear, anisotropic
// included. A single-level texture ignores the mip filter.
void SetSampler(GLenum bind, const std::array<uint32_t, RenderStageStateCount>& s, uint32_t levels)
{
    const bool magLinear = s[RenderStage_MagFilter] >= RenderFilter_Linear;
    const bool minLinear = s[RenderStage_MinFilter] >= RenderFilter_Linear;
    const uint32_t mip = levels > 1 ? s[RenderStage_MipFilter] : RenderFilter_None;
    GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    // For example, linear minification with point mip filtering gives GL_LINEAR_MIPMAP_NEAREST.
    if (mip == RenderFilter_Point)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip >= RenderFilter_Linear)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glTexParameteri(bind, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(bind, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glTexParameteri(bind, GL_TEXTURE_WRAP_S, static_cast<GLint>(Address(s[RenderStage_AddressU])));
    glTexParameteri(bind, GL_TEXTURE_WRAP_T, static_cast<GLint>(Address(s[RenderStage_AddressV])));
    const uint32_t border = s[RenderStage_BorderColor];
    // The border colour is ARGB and is reordered to OpenGL's RGBA.
    const GLfloat borderColor[4] = {
        static_cast<float>((border >> 16) & 0xFF) / 255.0f, static_cast<float>((border >> 8) & 0xFF) / 255.0f,
        static_cast<float>(border & 0xFF) / 255.0f, static_cast<float>(border >> 24) / 255.0f};
    glTexParameterfv(bind, GL_TEXTURE_BORDER_COLOR, borderColor);
    glTexParameterf(bind, GL_TEXTURE_LOD_BIAS, FloatOf(s[RenderStage_MipMapLodBias]));
    // The state names the largest level sampled and becomes the base level, limited to the last
    // level: 2 with 5 levels uses level 2 and smaller.
    glTexParameteri(bind, GL_TEXTURE_BASE_LEVEL,
                    static_cast<GLint>(std::min(s[RenderStage_MaxMipLevel], levels - 1)));
    if (GlInfo().m_HasAnisotropy)
    {
        const bool anisotropic = s[RenderStage_MinFilter] == RenderFilter_Anisotropic ||
                                 s[RenderStage_MagFilter] == RenderFilter_Anisotropic;
        // Anisotropy applies only when a filter asks for it, clamped to 1 and the context's
        // maximum. Otherwise it is 1.
        const float amount = anisotropic ? static_cast<float>(std::clamp<uint32_t>(
                                               s[RenderStage_MaxAnisotropy], 1, GlInfo().m_MaxAnisotropy))
                                         : 1.0f;
        glTexParameterf(bind, GL_TEXTURE_MAX_ANISOTROPY_EXT, amount);
    }
}
} // namespace

namespace
{
float StateFloat(uint32_t bits)
{
    return FloatOf(bits);
}

// Vertex fog reads the per-vertex coordinate through linear fog from 0 to 1, which turns it back
// into the factor. Table fog computes per fragment from depth.
void ApplyFog(const std::array<uint32_t, RenderStateCount>& rs, bool tableFog, bool fogEnabled)
{
    const bool vertexFog = fogEnabled && !tableFog;
    if (!fogEnabled)
    {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    const uint32_t color = rs[RenderState_FogColor];
    const GLfloat fogColor[4] = {static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                                 static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                                 static_cast<float>(color & 0xFF) / 255.0f, 1.0f};
    // Fog colour alpha is always 1.
    glFogfv(GL_FOG_COLOR, fogColor);
    if (vertexFog)
    {
        // The factor comes with each vertex: the coordinate is 1 - factor.
        glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
        // With start 0 and end 1, linear fog gives 1 - coordinate. A factor of 0.25 travels as
        // coordinate 0.75 and comes back as 0.25.
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, 0.0f);
        glFogf(GL_FOG_END, 1.0f);
        return;
    }
    // Table fog: per pixel from camera-space depth.
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    const uint32_t mode = rs[RenderState_FogTableMode];
    glFogi(GL_FOG_MODE, mode == RenderFog_Exp ? GL_EXP : mode == RenderFog_Exp2 ? GL_EXP2 : GL_LINEAR);
    // Start, end and density are stored as float bits in the render states.
    glFogf(GL_FOG_START, StateFloat(rs[RenderState_FogStart]));
    glFogf(GL_FOG_END, StateFloat(rs[RenderState_FogEnd]));
    glFogf(GL_FOG_DENSITY, StateFloat(rs[RenderState_FogDensity]));
}

// Projection (transformed geometry arrives in camera space) and user clip planes.
// A vertex program's planes are in clip space, and it makes its own positions.
void ApplyTransforms(const SRecordedState& state, bool isTransformed, bool vertexProgram, int clipPlanes)
{
    // Both matrices start as identity. The CPU stage hands over camera-space positions, so the
    // modelview stays identity for drawing.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const uint32_t enabledPlanes = isTransformed ? 0 : state.m_RenderStates[RenderState_ClipPlaneEnable];
    // OpenGL takes a plane through the inverse of the modelview current when it is set. Loading
    // the view matrix first therefore turns world-space planes into camera space.
    if (enabledPlanes != 0 && !vertexProgram)
    {
        // Planes are given in world space: OpenGL keeps them in camera space.
        auto view = state.m_Transforms.find(RenderTransform_View);
        if (view != state.m_Transforms.end())
            glLoadMatrixf(view->second.m);
    }
    // At most as many planes as both the context and the state have. Pre-transformed draws see no
    // enabled planes, so each plane up to that count is disabled.
    for (int plane = 0; plane < std::min<int>(clipPlanes, static_cast<int>(state.m_ClipPlanes.size()));
         ++plane)
    {
        if ((enabledPlanes & (1u << plane)) == 0)
        {
            glDisable(GL_CLIP_PLANE0 + plane);
            continue;
        }
        const auto& p = state.m_ClipPlanes[static_cast<size_t>(plane)];
        const GLdouble equation[4] = {p[0], p[1], p[2], p[3]};
        glClipPlane(GL_CLIP_PLANE0 + plane, equation);
        glEnable(GL_CLIP_PLANE0 + plane);
    }
    // The modelview returns to identity after the planes, so the vertices are not moved by the
    // view again.
    glLoadIdentity();
    if (isTransformed || vertexProgram)
        return;
    // Direct3D's pixel centres lie on integer coordinates and its rows run
    // top-down: x' = x + w / width, y' = -y + w / height, then the projection.
    const SRenderViewport& vp = state.m_Viewport;
    // Column-major, so the last column holds the offsets. One pixel spans 2 / width in normalized
    // coordinates, so adding w / width moves by half a pixel. At width 640 that is 1/640.
    const GLfloat toTarget[16] = {1,
                                  0,
                                  0,
                                  0,
                                  0,
                                  -1,
                                  0,
                                  0,
                                  0,
                                  0,
                                  1,
                                  0,
                                  1.0f / static_cast<float>(vp.m_Width),
                                  1.0f / static_cast<float>(vp.m_Height),
                                  0,
                                  1};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(toTarget);
    auto projection = state.m_Transforms.find(RenderTransform_Projection);
    // Multiplied on the right: the projection applies first, then the flip and offset.
    if (projection != state.m_Transforms.end())
        glMultMatrixf(projection->second.m);
    glMatrixMode(GL_MODELVIEW);
}
} // namespace

namespace
{
// Marks what a draw wrote as newer in OpenGL than in the bytes.
RenderResult Drawn(CGlSurfaceData* color, CGlSurfaceData* depth, bool depthWritten)
{
    // Depth counts as written when a depth surface is bound and z is enabled, as Render passes it.
    // OK is returned so Render can hand the result straight back.
    if (color != nullptr)
        color->m_GpuNewer = true;
    if (depth != nullptr && depthWritten)
        depth->m_GpuNewer = true;
    return RenderOk;
}
} // namespace

// Gives the bytes of the i-th vertex of the draw, or null with a report when its index or its
// bytes lie outside the data.
const uint8_t* CGlDevice::VertexAt(const SDrawSource& source, uint32_t i, uint32_t size)
{
    uint64_t index = source.m_Start + static_cast<uint64_t>(i);
    if (source.m_Indices != nullptr)
    {
        const size_t at = static_cast<size_t>(i) * (source.m_Index32 ? 4 : 2);
        if (at + (source.m_Index32 ? 4 : 2) > source.m_IndexBytes)
        {
            RenderReport("OpenGL device: %s refused: indices beyond the index data.", source.m_Call);
            return nullptr;
        }
        // Index bytes are read lowest first: 0x34 0x12 gives 0x1234, to which the base vertex is
        // added.
        uint32_t value = static_cast<uint32_t>(source.m_Indices[at]) |
                         (static_cast<uint32_t>(source.m_Indices[at + 1]) << 8);
        if (source.m_Index32)
            value |= static_cast<uint32_t>(source.m_Indices[at + 2]) << 16 |
                     static_cast<uint32_t>(source.m_Indices[at + 3]) << 24;
        index = static_cast<uint64_t>(source.m_BaseVertex) + value;
    }
    const uint64_t offset = index * source.m_Stride;
    // The whole vertex of size bytes must fit. With stride 32 and size 24, vertex 3 needs bytes 96
    // to 119.
    if (offset + size > source.m_VertexBytes)
    {
        RenderReport("OpenGL device: %s refused: vertex %llu beyond the vertex data.", source.m_Call,
                     static_cast<unsigned long long>(index));
        return nullptr;
    }
    return source.m_Vertices + offset;
}

// What a draw was found to need before anything reaches OpenGL, then what
// the steps of Render made of it.
struct CGlDevice::SDrawPlan
{
    // Points into m_VertexShaders. Map entries stay in place, so the pointer holds for the draw.
    const SGlVertexShader* m_VertexShader = nullptr;
    bool m_VertexProgram = false; // the vertex shader brings a program of its own
    const std::string* m_PixelText = nullptr;
    SRenderVertexLayout m_Layout;
    bool m_FogEnabled = false;
    bool m_TableFog = false;
    SGlProgram* m_Program = nullptr;
    // Set only when the cache built the generated program. Otherwise fixed-function vertices run
    // through the CPU stage.
    bool m_FixedProgram = false; // fixed-function vertices through a generated program
    bool m_GpuVertices = false;
    // What the CPU vertex stage made of each vertex, when no program reads them.
    std::vector<SGlVertex> m_Vertices;
    CGlSurfaceData* m_ColorData = nullptr;
    CGlSurfaceData* m_DepthData = nullptr;
    // The point size limits of the states and the context (largest may lie below smallest).
    float m_SmallestPoint = 1.0f;
    float m_LargestPoint = 1.0f;
};

namespace
{
using RenderStateArray = std::array<uint32_t, RenderStateCount>;

// The variant a pixel program is built for: a bit per stage holding a cube
// texture and the fog mode.
uint32_t PixelProgramVariant(const SRecordedState& state, bool fogEnabled, bool tableFog)
{
    // Bits 0 to 3 mark cube textures on the first four stages. The fog field is 0 for none, 1 for
    // vertex or linear table fog, 2 for exp and 3 for exp2. A cube on stage 1 with exp table fog
    // gives 0b10 with 2 in the fog field.
    uint32_t variant = 0;
    for (uint32_t stage = 0; stage < 4; ++stage)
        if (const CRenderBaseTexture* texture = state.m_Textures[stage].Get();
            texture != nullptr && texture->GetFaceCount() == 6)
            variant |= 1u << stage;
    const uint32_t tableMode = state.m_RenderStates[RenderState_FogTableMode];
    const uint32_t fogMode = !fogEnabled                   ? 0
                             : !tableFog                   ? 1
                             : tableMode == RenderFog_Exp  ? 2
                             : tableMode == RenderFog_Exp2 ? 3
                                                           : 1;
    return variant | fogMode << GlVariant_FogShift;
}

// A vertex the CPU stage lit, as OpenGL draws it.
void FromLitVertex(const SRenderLitVertex& lit, SGlVertex& out)
{
    // The same 1 - factor fog coordinate that ApplyFog's linear vertex fog expects.
    std::memcpy(out.m_Position, lit.m_Position, sizeof(out.m_Position));
    std::memcpy(out.m_Diffuse, lit.m_Diffuse, sizeof(out.m_Diffuse));
    std::memcpy(out.m_Specular, lit.m_Specular, sizeof(out.m_Specular));
    out.m_FogCoord = 1.0f - lit.m_Fog;
    for (uint32_t stage = 0; stage < GlStages; ++stage)
        std::memcpy(out.m_Tex[stage], lit.m_Tex[stage], sizeof(out.m_Tex[stage]));
}

// A pre-transformed vertex (a position on a width x height target) in clip
// space, with its colours and the coordinate set each stage reads.
void FromTransformedVertex(const uint8_t* in, const SRenderVertexLayout& layout, const uint32_t* coordSet,
                           float width, float height, SGlVertex& out)
{
    float position[4];
    std::memcpy(position, in, sizeof(position));
    // The fourth float is reciprocal w; 0 is taken as 1. Multiplying x, y and z by w lets OpenGL's
    // divide return the mapped values with perspective-correct interpolation.
    const float w = position[3] != 0.0f ? 1.0f / position[3] : 1.0f;
    // Pixel centres lie on integer coordinates; depth runs 0 to 1.
    out.m_Position[0] = (2.0f * (position[0] + 0.5f) / width - 1.0f) * w;
    out.m_Position[1] = (2.0f * (position[1] + 0.5f) / height - 1.0f) * w;
    out.m_Position[2] = position[2] * w;
    out.m_Position[3] = w;
    // An absent diffuse is opaque white and an absent specular is zero.
    uint32_t colors[2] = {0xFFFFFFFF, 0};
    if (layout.m_Diffuse >= 0)
        std::memcpy(&colors[0], in + layout.m_Diffuse, 4);
    if (layout.m_Specular >= 0)
        std::memcpy(&colors[1], in + layout.m_Specular, 4);
    float* targets[2] = {out.m_Diffuse, out.m_Specular};
    for (int c = 0; c < 2; ++c)
    {
        targets[c][0] = static_cast<float>((colors[c] >> 16) & 0xFF) / 255.0f;
        targets[c][1] = static_cast<float>((colors[c] >> 8) & 0xFF) / 255.0f;
        targets[c][2] = static_cast<float>(colors[c] & 0xFF) / 255.0f;
        targets[c][3] = static_cast<float>(colors[c] >> 24) / 255.0f;
    }
    // Pre-transformed vertices carry their fog factor in the specular alpha.
    out.m_FogCoord = layout.m_Specular >= 0 ? 1.0f - out.m_Specular[3] : 0.0f;
    for (uint32_t stage = 0; stage < GlStages; ++stage)
    {
        float* tex = out.m_Tex[stage];
        tex[0] = tex[1] = tex[2] = 0.0f;
        tex[3] = 1.0f;
        // Up to three components are copied and the fourth stays 1. A stage naming a set beyond
        // the layout reads (0, 0, 0, 1).
        if (coordSet[stage] < layout.m_TexCount)
            std::memcpy(tex, in + layout.m_TexOffset[coordSet[stage]],
                        4 * std::min(3u, layout.m_TexDimension[coordSet[stage]]));
    }
}

// Fill mode, shading and culling.
void ApplyRasterStates(const RenderStateArray& rs)
{
    const uint32_t fill = rs[RenderState_FillMode];
    glPolygonMode(GL_FRONT_AND_BACK, fill == RenderFill_Point       ? GL_POINT
                                     : fill == RenderFill_Wireframe ? GL_LINE
                                                                    : GL_FILL);
    glShadeModel(rs[RenderState_ShadeMode] == RenderShade_Flat ? GL_FLAT : GL_SMOOTH);
    // Seen on the target with y down, clockwise is counter-clockwise to OpenGL.
    const uint32_t cull = rs[RenderState_CullMode];
    // Any other cull mode, None included, disables culling.
    if (cull == RenderCull_CW || cull == RenderCull_CCW)
    {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(cull == RenderCull_CW ? GL_CW : GL_CCW);
    }
    else
        glDisable(GL_CULL_FACE);
}

// Depth and stencil tests against the depth surface (none: both off).
void ApplyDepthStates(const RenderStateArray& rs, const CRenderSurface* depth)
{
    const bool hasDepth = depth != nullptr;
    // Depth writes are set only when the test is on. With the test off OpenGL writes no depth, so
    // the mask does not matter.
    if (hasDepth && rs[RenderState_ZEnable] != RenderZb_False)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(Compare(rs[RenderState_ZFunc]));
        glDepthMask(rs[RenderState_ZWriteEnable] ? GL_TRUE : GL_FALSE);
    }
    else
        glDisable(GL_DEPTH_TEST);
    // Stencil runs only when the depth surface's format has stencil bits, since there is nothing
    // to test otherwise.
    if (hasDepth && rs[RenderState_StencilEnable] && RenderFormatStencilBits(depth->GetFormat()) != 0)
    {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(Compare(rs[RenderState_StencilFunc]), static_cast<GLint>(rs[RenderState_StencilRef]),
                      rs[RenderState_StencilMask]);
        glStencilMask(rs[RenderState_StencilWriteMask]);
        glStencilOp(StencilOp(rs[RenderState_StencilFail]), StencilOp(rs[RenderState_StencilZFail]),
                    StencilOp(rs[RenderState_StencilPass]));
    }
    else
        glDisable(GL_STENCIL_TEST);
}

// Blending, the alpha test, the colour write mask, the depth bias and the
// multisample mask.
void ApplyBlendStates(const RenderStateArray& rs, const CRenderSurface& target)
{
    if (rs[RenderState_AlphaBlendEnable])
    {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactor(rs[RenderState_SrcBlend]), BlendFactor(rs[RenderState_DestBlend]));
    }
    else
        glDisable(GL_BLEND);
    if (rs[RenderState_AlphaTestEnable])
    {
        glEnable(GL_ALPHA_TEST);
        // The reference is the low byte scaled to 0..1: 0x80 gives about 0.502.
        glAlphaFunc(Compare(rs[RenderState_AlphaFunc]),
                    static_cast<float>(rs[RenderState_AlphaRef] & 0xFF) / 255.0f);
    }
    else
        glDisable(GL_ALPHA_TEST);
    const uint32_t mask = rs[RenderState_ColorWriteEnable];
    // Bits 1, 2, 4 and 8 enable red, green, blue and alpha writes.
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    // A larger bias draws nearer.
    const uint32_t zBias = std::min<uint32_t>(rs[RenderState_ZBias], 16);
    if (zBias != 0)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glEnable(GL_POLYGON_OFFSET_POINT);
        // Units only, with no slope term. ZBias 3 gives units -3, pulling depth toward the viewer;
        // values above 16 act as 16.
        glPolygonOffset(0.0f, -static_cast<float>(zBias));
    }
    else
    {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glDisable(GL_POLYGON_OFFSET_POINT);
    }
    // The multisample mask picks the samples a draw writes.
    if (target.GetMultiSampleType() >= 2 && rs[RenderState_MultisampleAntialias])
    {
        glEnable(GL_SAMPLE_MASK);
        // Only with a 2-or-more-sample target and antialiasing on; the mask's bits pick the
        // samples written.
        Gl().SampleMaski(0, rs[RenderState_MultisampleMask]);
    }
    else
        glDisable(GL_SAMPLE_MASK);
}

// Point sizes, their scaling and sprites; sets the plan's point size limits.
void ApplyPointStates(const RenderStateArray& rs, const SRenderViewport& vp, bool scalable, float& smallest,
                      float& largest)
{
    const SGlFunctions& gl = Gl();
    // The smallest size is at least 1 and the largest at most what the context allows; the largest
    // can still end up below the smallest.
    smallest = std::max(1.0f, FloatOf(rs[RenderState_PointSizeMin]));
    largest = std::min(GlInfo().m_MaxPointSize, FloatOf(rs[RenderState_PointSizeMax]));
    // Scaled points: viewport height x size x sqrt(1 / (A + B d + C d^2)) of
    // the camera-space distance d, within the limits.
    const bool pointScale = rs[RenderState_PointScaleEnable] != 0 && scalable;
    const GLfloat attenuation[3] = {pointScale ? FloatOf(rs[RenderState_PointScaleA]) : 1.0f,
                                    pointScale ? FloatOf(rs[RenderState_PointScaleB]) : 0.0f,
                                    pointScale ? FloatOf(rs[RenderState_PointScaleC]) : 0.0f};
    // Without scaling the attenuation is (1, 0, 0), which leaves the size unchanged.
    gl.PointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    gl.PointParameterf(GL_POINT_SIZE_MIN, smallest);
    gl.PointParameterf(GL_POINT_SIZE_MAX, std::max(smallest, largest));
    // Scaled sizes are the viewport height times the state size: height 480 and size 0.1 give 48
    // pixels before attenuation. Unscaled sizes are clamped into the limits, and a non-finite or
    // non-positive size becomes 1.
    const float pointSize = pointScale
                                ? static_cast<float>(vp.m_Height) * FloatOf(rs[RenderState_PointSize])
                                : std::min(std::max(FloatOf(rs[RenderState_PointSize]), smallest), largest);
    glPointSize(std::isfinite(pointSize) && pointSize > 0.0f ? pointSize : 1.0f);
    const bool sprites = rs[RenderState_PointSpriteEnable] != 0;
    // Sprite coordinates start at the top row, OpenGL's lowest.
    gl.PointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    if (sprites)
        glEnable(GL_POINT_SPRITE);
    else
        glDisable(GL_POINT_SPRITE);
    // Coordinate replacement is set on every unit, so each stage's coordinates follow the sprite
    // setting.
    for (uint32_t stage = 0; stage < GlStages; ++stage)
    {
        gl.ActiveTexture(GL_TEXTURE0 + stage);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, sprites ? GL_TRUE : GL_FALSE);
    }
}

// Draws the CPU stage's vertices from client memory.
void DrawClientVertices(uint32_t type, const std::vector<SGlVertex>& vertices)
{
    // The caller must pass at least one vertex. Render drops empty draws, and GatherVertices sizes
    // the list to the draw's count.
    const SGlFunctions& gl = Gl();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    glEnableClientState(GL_FOG_COORD_ARRAY);
    glVertexPointer(4, GL_FLOAT, sizeof(SGlVertex), vertices[0].m_Position);
    glColorPointer(4, GL_FLOAT, sizeof(SGlVertex), vertices[0].m_Diffuse);
    // Three specular components: OpenGL's secondary colour takes no alpha.
    gl.SecondaryColorPointer(3, GL_FLOAT, sizeof(SGlVertex), vertices[0].m_Specular);
    gl.FogCoordPointer(GL_FLOAT, sizeof(SGlVertex), &vertices[0].m_FogCoord);
    for (uint32_t stage = 0; stage < GlStages; ++stage)
    {
        gl.ClientActiveTexture(GL_TEXTURE0 + stage);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(4, GL_FLOAT, sizeof(SGlVertex), vertices[0].m_Tex[stage]);
    }
    glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(vertices.size()));
    // Every array is disabled again, so later drawers and generic-attribute draws do not read this
    // client memory.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glDisableClientState(GL_FOG_COORD_ARRAY);
    for (uint32_t stage = 0; stage < GlStages; ++stage)
    {
        gl.ClientActiveTexture(GL_TEXTURE0 + stage);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}
} // namespace

// Fills the plan without touching OpenGL. A stride shorter than the layout is refused: stride 24
// against a 32-byte layout fails, because each vertex would run into the next.
RenderResult CGlDevice::PlanDraw(const SDrawSource& source, SDrawPlan& plan)
{
    const SRecordedState& state = GetState();
    if (auto found = m_Gl->m_VertexShaders.find(state.m_VertexShader); found != m_Gl->m_VertexShaders.end())
        plan.m_VertexShader = &found->second;
    plan.m_VertexProgram = plan.m_VertexShader != nullptr && !plan.m_VertexShader->m_Text.empty();
    if (auto found = m_Gl->m_PixelShaders.find(state.m_PixelShader); found != m_Gl->m_PixelShaders.end())
        plan.m_PixelText = &found->second;
    if (plan.m_VertexShader != nullptr)
        plan.m_Layout = plan.m_VertexShader->m_Layout;
    else
        RenderVertexLayoutOf(state.m_VertexShader, plan.m_Layout);
    const auto& rs = state.m_RenderStates;
    plan.m_FogEnabled = rs[RenderState_FogEnable] != 0;
    // Table fog needs fog enabled and a table mode other than None; otherwise enabled fog is
    // vertex fog.
    plan.m_TableFog = plan.m_FogEnabled && rs[RenderState_FogTableMode] != RenderFog_None;
    if (source.m_Stride < plan.m_Layout.m_Size)
    {
        ReportOnce(std::string(source.m_Call) + " refused: stride " + std::to_string(source.m_Stride) +
                   " below the vertex size " + std::to_string(plan.m_Layout.m_Size) + ".");
        return RenderErr_InvalidCall;
    }
    return ChooseProgram(plan);
}

// A fixed-function draw tries its generated program first, whose text is generated once per key.
// If that fails, a pixel program is paired with no vertex text, and a vertex program with its own.
// A draw with neither program left unbuilt falls back to the CPU stage, while a failed vertex or
// pixel program refuses the draw.
RenderResult CGlDevice::ChooseProgram(SDrawPlan& plan)
{
    const SRecordedState& state = GetState();
    // Pixel programs are built for the cube textures of their stages and the fog mode.
    const uint32_t variant =
        plan.m_PixelText != nullptr ? PixelProgramVariant(state, plan.m_FogEnabled, plan.m_TableFog) : 0;
    // Fixed-function vertices go through a generated program where it
    // builds, else through the CPU vertex stage.
    if (!plan.m_VertexProgram)
    {
        std::string key = GlFixedProgramKey(state, plan.m_Layout);
        auto [text, added] = m_Gl->m_FixedTexts.try_emplace(key);
        if (added)
            text->second = GlFixedProgramText(key);
        plan.m_Program =
            m_Gl->m_Programs.Get(0, &text->second, state.m_PixelShader, plan.m_PixelText, variant, key);
        plan.m_FixedProgram = plan.m_Program != nullptr;
    }
    if (plan.m_Program == nullptr && (plan.m_VertexProgram || plan.m_PixelText != nullptr))
    {
        plan.m_Program = m_Gl->m_Programs.Get(state.m_VertexShader,
                                              plan.m_VertexProgram ? &plan.m_VertexShader->m_Text : nullptr,
                                              state.m_PixelShader, plan.m_PixelText, variant);
        if (plan.m_Program == nullptr)
            return RenderErr_InvalidCall;
    }
    plan.m_GpuVertices = plan.m_VertexProgram || plan.m_FixedProgram;
    return RenderOk;
}

// Runs only on the CPU path. A vertex outside the data refuses the whole draw before any OpenGL
// state is set.
RenderResult CGlDevice::GatherVertices(const SDrawSource& source, SDrawPlan& plan)
{
    // Every vertex is checked against the bytes it is read from.
    const SRecordedState& state = GetState();
    const SRenderVertexLayout& layout = plan.m_Layout;
    const CRenderSurface* target = state.m_RenderTarget.Get();
    const float width = static_cast<float>(target->GetWidth());
    const float height = static_cast<float>(target->GetHeight());
    plan.m_Vertices.resize(source.m_VertexCount);
    const CRenderVertexPipeline pipeline(state, layout);
    uint32_t coordSet[GlStages];
    for (uint32_t stage = 0; stage < GlStages; ++stage)
        coordSet[stage] = state.m_StageStates[stage][RenderStage_TexCoordIndex] & 0xFFFF;
    for (uint32_t i = 0; i < plan.m_Vertices.size(); ++i)
    {
        const uint8_t* in = VertexAt(source, i, layout.m_Size);
        if (in == nullptr)
            return RenderErr_InvalidCall;
        if (layout.m_IsTransformed)
        {
            FromTransformedVertex(in, layout, coordSet, width, height, plan.m_Vertices[i]);
            continue;
        }
        SRenderLitVertex lit;
        pipeline.Process(in, lit);
        FromLitVertex(lit, plan.m_Vertices[i]);
    }
    return RenderOk;
}

// Stops at the first disabled stage, or at the first one the combiners cannot render, which is
// reported once. Stages 0 to modulate and 1 unsupported give 1 active stage, and stage 2 stays off
// even if it would render.
uint32_t CGlDevice::CountActiveStages(bool pixelProgram)
{
    // A pixel program reads the first four stages whatever their operations.
    if (pixelProgram)
        return 4;
    // Stages: the five operations over diffuse, current, texture and factor.
    const SRecordedState& state = GetState();
    uint32_t activeStages = 0;
    for (uint32_t stage = 0; stage < GlStages; ++stage)
    {
        const auto& s = state.m_StageStates[stage];
        const uint32_t colorOp = s[RenderStage_ColorOp];
        if (colorOp == RenderTop_Disable)
            break;
        if (!IsRenderedOp(colorOp) || !IsRenderedOp(s[RenderStage_AlphaOp]) ||
            !IsRenderedArg(s[RenderStage_ColorArg1]) || !IsRenderedArg(s[RenderStage_ColorArg2]) ||
            !IsRenderedArg(s[RenderStage_AlphaArg1]) || !IsRenderedArg(s[RenderStage_AlphaArg2]) ||
            !IsRenderedArg(s[RenderStage_ColorArg0]) || !IsRenderedArg(s[RenderStage_AlphaArg0]))
        {
            ReportOnce("stage " + std::to_string(stage) + " operation " + std::to_string(colorOp) + "/" +
                       std::to_string(s[RenderStage_AlphaOp]) +
                       " not rendered: drawn with the stage disabled.");
            break;
        }
        ++activeStages;
    }
    return activeStages;
}

// Binds the stage's texture on its unit, uploads stale levels, sets sampling when its states
// changed, and returns the binding point. A stage without an OpenGL-side texture, null included,
// samples the white texture, so its colour reads as 1.
GLenum CGlDevice::BindStageTexture(uint32_t stage, const SRenderPaletteEntry* palette)
{
    const SRecordedState& state = GetState();
    const auto& s = state.m_StageStates[stage];
    Gl().ActiveTexture(GL_TEXTURE0 + stage);
    CRenderBaseTexture* texture = state.m_Textures[stage].Get();
    auto* textureData = texture ? static_cast<CGlTextureData*>(texture->GetBackendData()) : nullptr;
    if (textureData == nullptr)
    {
        glBindTexture(GL_TEXTURE_2D, m_Gl->m_White);
        return GL_TEXTURE_2D;
    }
    const GLenum bind = textureData->m_Bind;
    glBindTexture(bind, textureData->m_Texture->m_Name);
    // Levels whose bytes changed, or whose palette did, go up again.
    const bool paletted = IsPaletted(texture->GetFormat());
    if (paletted && palette == nullptr)
        ReportOnce("paletted texture drawn without a palette.");
    const bool paletteChanged = paletted && textureData->m_PaletteVersion != m_PaletteVersion;
    for (uint32_t face = 0; face < texture->GetFaceCount(); ++face)
        for (uint32_t level = 0; level < texture->GetLevelCount(); ++level)
        {
            CRenderSurface* surface = texture->GetSurface(face, level);
            CGlSurfaceData* data = SurfaceData(*surface);
            // A palette change re-expands every level except those a draw left newer in OpenGL,
            // whose pixels would otherwise be lost.
            if (NeedsUpload(*surface, *data) || (paletteChanged && !data->m_GpuNewer))
                UploadLevel(*surface, *data, palette);
        }
    textureData->m_PaletteVersion = m_PaletteVersion;
    SGlSamplerKey sampler;
    for (size_t i = 0; i < sampler.size(); ++i)
        sampler[i] = s[GlSamplerStates[i]];
    if (!textureData->m_HasSampler || sampler != textureData->m_Sampler)
    {
        SetSampler(bind, s, texture->GetLevelCount());
        textureData->m_Sampler = sampler;
        textureData->m_HasSampler = true;
    }
    return bind;
}

// Claims the state before trusting the unit caches. Units at or past the active count are
// disabled, but their last texture stays bound.
void CGlDevice::BindStages(uint32_t activeStages, bool pixelProgram)
{
    const SRecordedState& state = GetState();
    const auto& rs = state.m_RenderStates;
    const SGlFunctions& gl = Gl();
    const SRenderPaletteEntry* palette = nullptr;
    if (const auto* entries = GetPalette(state.m_CurrentPalette))
        palette = entries->data();
    ClaimState();
    for (uint32_t stage = 0; stage < GlStages; ++stage)
    {
        SGlUnit& unit = m_Gl->m_Units[stage];
        const auto& s = state.m_StageStates[stage];
        GLenum enabled = 0;
        if (stage < activeStages)
        {
            const GLenum bind = BindStageTexture(stage, palette);
            // A pixel program samples its units itself: the fixed combiners stay off.
            if (!pixelProgram)
                enabled = bind;
        }
        if (unit.m_Enabled != enabled)
        {
            gl.ActiveTexture(GL_TEXTURE0 + stage);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_CUBE_MAP);
            if (enabled != 0)
                glEnable(enabled);
            unit.m_Enabled = enabled;
        }
        if (enabled == 0)
            continue;
        const std::array<uint32_t, 9> combine = {
            s[RenderStage_ColorOp],   s[RenderStage_ColorArg0], s[RenderStage_ColorArg1],
            s[RenderStage_ColorArg2], s[RenderStage_AlphaOp],   s[RenderStage_AlphaArg0],
            s[RenderStage_AlphaArg1], s[RenderStage_AlphaArg2], rs[RenderState_TextureFactor]};
        // The texture factor is in the key, because it is sent as the unit's constant colour with
        // the combiner.
        if (unit.m_HasCombine && unit.m_Combine == combine)
            continue;
        gl.ActiveTexture(GL_TEXTURE0 + stage);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        SetCombine(false, s[RenderStage_ColorOp], s[RenderStage_ColorArg0], s[RenderStage_ColorArg1],
                   s[RenderStage_ColorArg2]);
        SetCombine(true, s[RenderStage_AlphaOp], s[RenderStage_AlphaArg0], s[RenderStage_AlphaArg1],
                   s[RenderStage_AlphaArg2]);
        const uint32_t factor = rs[RenderState_TextureFactor];
        const GLfloat factorColor[4] = {static_cast<float>((factor >> 16) & 0xFF) / 255.0f,
                                        static_cast<float>((factor >> 8) & 0xFF) / 255.0f,
                                        static_cast<float>(factor & 0xFF) / 255.0f,
                                        static_cast<float>(factor >> 24) / 255.0f};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factorColor);
        unit.m_Combine = combine;
        unit.m_HasCombine = true;
    }
}

// Makes the target's and depth surface's OpenGL sides, uploads a stale texture target, binds both,
// then sets viewport, depth range and scissor.
void CGlDevice::BindTarget(SDrawPlan& plan)
{
    const SRecordedState& state = GetState();
    CRenderSurface* target = state.m_RenderTarget.Get();
    plan.m_ColorData = EnsureSurfaceGl(*target);
    if (plan.m_ColorData == nullptr)
        plan.m_ColorData = SurfaceData(*target);
    CRenderSurface* depth = state.m_DepthStencil.Get();
    plan.m_DepthData = depth ? EnsureSurfaceGl(*depth) : nullptr;
    // Only a texture level can hold stale bytes here. A renderbuffer's bytes reach OpenGL only
    // through EnsureSurfaceGl's cleared start.
    if (plan.m_ColorData != nullptr && plan.m_ColorData->m_Texture && NeedsUpload(*target, *plan.m_ColorData))
    {
        Gl().ActiveTexture(GL_TEXTURE0 + GlStages);
        glBindTexture(TextureBind(*plan.m_ColorData), plan.m_ColorData->m_Texture->m_Name);
        UploadLevel(*target, *plan.m_ColorData, nullptr);
    }
    BindDrawTarget(*target, depth);
    const SRenderViewport& vp = state.m_Viewport;
    // Pre-transformed positions already address the whole target, with depth 0 to 1.
    if (plan.m_Layout.m_IsTransformed)
    {
        glViewport(0, 0, static_cast<GLsizei>(target->GetWidth()), static_cast<GLsizei>(target->GetHeight()));
        glDepthRange(0.0, 1.0);
    }
    else
    {
        glViewport(static_cast<GLint>(vp.m_X), static_cast<GLint>(vp.m_Y), static_cast<GLsizei>(vp.m_Width),
                   static_cast<GLsizei>(vp.m_Height));
        glDepthRange(vp.m_MinZ, vp.m_MaxZ);
    }
    glEnable(GL_SCISSOR_TEST);
    // The scissor is the viewport cut by the scissor rectangle, offset by the viewport origin.
    // Viewport (10, 20, 100, 50) with scissor (0, 0, 30, 200) gives x 10 to 40 and y 20 to 70. An
    // empty overlap gives zero size and draws nothing.
    GLint x0 = static_cast<GLint>(vp.m_X), y0 = static_cast<GLint>(vp.m_Y);
    GLint x1 = x0 + static_cast<GLint>(vp.m_Width), y1 = y0 + static_cast<GLint>(vp.m_Height);
    if (state.m_HasScissor)
    {
        x0 = std::max(x0, static_cast<GLint>(vp.m_X) + state.m_Scissor.m_Left);
        y0 = std::max(y0, static_cast<GLint>(vp.m_Y) + state.m_Scissor.m_Top);
        x1 = std::min(x1, static_cast<GLint>(vp.m_X) + state.m_Scissor.m_Right);
        y1 = std::min(y1, static_cast<GLint>(vp.m_Y) + state.m_Scissor.m_Bottom);
    }
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void CGlDevice::ApplyDrawStates(SDrawPlan& plan)
{
    const SRecordedState& state = GetState();
    const auto& rs = state.m_RenderStates;
    // Each helper sets all of its own state on every draw, since only units, program, arrays and
    // attachments are cached.
    ApplyRasterStates(rs);
    ApplyDepthStates(rs, state.m_DepthStencil.Get());
    ApplyBlendStates(rs, *state.m_RenderTarget.Get());
    ApplyPointStates(rs, state.m_Viewport, !plan.m_Layout.m_IsTransformed && !plan.m_VertexProgram,
                     plan.m_SmallestPoint, plan.m_LargestPoint);
    // OpenGL lighting stays off: the CPU stage or a program has lit the vertices already.
    glDisable(GL_LIGHTING);
    ApplyFog(rs, plan.m_TableFog, plan.m_FogEnabled);
    if (rs[RenderState_SpecularEnable])
        glEnable(GL_COLOR_SUM);
    else
        glDisable(GL_COLOR_SUM);
    ApplyTransforms(state, plan.m_Layout.m_IsTransformed, plan.m_VertexProgram, GlInfo().m_ClipPlanes);
}

// Program 0 leaves the fixed pipeline. Constants, pixel offset and point range are sent only when
// they differ from what the program last received.
void CGlDevice::UseDrawProgram(const SDrawPlan& plan)
{
    const SRecordedState& state = GetState();
    SGlProgram* program = plan.m_Program;
    UseProgram(program != nullptr ? program->m_Program : 0);
    if (program != nullptr)
    {
        CGlShaderCache::SendConstants(program->m_VertexConstants, program->m_SentVertex,
                                      state.m_VertexConstants.front().data(),
                                      static_cast<uint32_t>(state.m_VertexConstants.size()));
        CGlShaderCache::SendConstants(program->m_PixelConstants, program->m_SentPixel,
                                      state.m_PixelConstants.front().data(),
                                      static_cast<uint32_t>(state.m_PixelConstants.size()));
        const SRenderViewport& vp = state.m_Viewport;
        // Half a pixel in normalized coordinates, as in ApplyTransforms' offset.
        const float offset[2] = {1.0f / static_cast<float>(vp.m_Width),
                                 1.0f / static_cast<float>(vp.m_Height)};
        if (program->m_PixelOffset >= 0 && std::memcmp(offset, program->m_SentOffset, sizeof(offset)) != 0)
        {
            Gl().Uniform2f(program->m_PixelOffset, offset[0], offset[1]);
            std::memcpy(program->m_SentOffset, offset, sizeof(offset));
        }
        // A program's own point size stays within the states' and the context's limits.
        const float range[2] = {plan.m_SmallestPoint, std::max(plan.m_SmallestPoint, plan.m_LargestPoint)};
        if (program->m_PointRange >= 0 && std::memcmp(range, program->m_SentPointRange, sizeof(range)) != 0)
        {
            Gl().Uniform2f(program->m_PointRange, range[0], range[1]);
            std::memcpy(program->m_SentPointRange, range, sizeof(range));
        }
    }
    // ChooseProgram refuses a vertex-program draw whose program did not build, so program is set
    // whenever m_VertexProgram holds.
    if ((plan.m_VertexProgram && program->m_PointRange >= 0) || plan.m_FixedProgram)
        glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    else
        glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
}

// The generated program gets its fixed-function state and, when it has the uniform, the world
// matrices. A vertex program gets its declared inputs.
RenderResult CGlDevice::DrawProgramVertices(const SDrawSource& source, const SDrawPlan& plan)
{
    const SRecordedState& state = GetState();
    std::vector<SGlAttribute>& attributes = m_Gl->m_Attributes;
    if (plan.m_FixedProgram)
    {
        // The generated program reads the fixed-function state from uniforms.
        const CRenderSurface* target = state.m_RenderTarget.Get();
        const SRenderViewport& vp = state.m_Viewport;
        const bool onTarget = plan.m_Layout.m_IsTransformed;
        // Pre-transformed draws are sized by the target and others by the viewport, matching
        // BindTarget's viewport choice.
        GlFixedProgramState(
            state, plan.m_Layout, static_cast<float>(onTarget ? target->GetWidth() : vp.m_Width),
            static_cast<float>(onTarget ? target->GetHeight() : vp.m_Height), plan.m_SmallestPoint,
            std::max(plan.m_SmallestPoint, plan.m_LargestPoint), m_Gl->m_FixedState);
        CGlShaderCache::SendConstants(plan.m_Program->m_FixedState, plan.m_Program->m_SentFixedState,
                                      m_Gl->m_FixedState.data(), GlFixedStateVectors);
        if (plan.m_Program->m_FixedWorlds >= 0)
        {
            GlFixedProgramWorlds(state, m_Gl->m_FixedWorlds);
            CGlShaderCache::SendConstants(plan.m_Program->m_FixedWorlds, plan.m_Program->m_SentFixedWorlds,
                                          m_Gl->m_FixedWorlds.data(), GlFixedWorldVectors);
        }
        FixedAttributes(plan.m_Layout, attributes);
    }
    else
    {
        // A vertex program's undeclared inputs read (0, 0, 0, 1).
        DeclaredAttributes(plan.m_VertexShader->m_Declaration, attributes);
        uint32_t declared = 0;
        for (const SGlAttribute& attribute : attributes)
            declared |= 1u << attribute.m_Location;
        // Locations without a declared input are disabled by EnableArrays, so they read this
        // constant instead.
        for (GLuint reg = 0; reg < 16; ++reg)
            if ((declared & (1u << reg)) == 0)
                Gl().VertexAttrib4f(reg, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    return DrawFromBuffers(source, plan.m_Layout.m_Size, attributes);
}

// Steps run in a fixed order: plan and gather before any OpenGL state, then stages, target, states
// and program, then the draw. Only a finished draw marks its surfaces newer.
RenderResult CGlDevice::Render(const SDrawSource& source)
{
    if (source.m_VertexCount == 0)
        return RenderOk;
    SDrawPlan plan;
    RenderResult result = PlanDraw(source, plan);
    if (RenderFailed(result))
        return result;
    if (!plan.m_GpuVertices && RenderFailed(result = GatherVertices(source, plan)))
        return result;
    BindStages(CountActiveStages(plan.m_PixelText != nullptr), plan.m_PixelText != nullptr);
    BindTarget(plan);
    ApplyDrawStates(plan);
    UseDrawProgram(plan);
    if (plan.m_GpuVertices)
    {
        if (RenderFailed(result = DrawProgramVertices(source, plan)))
            return result;
    }
    else
    {
        // Generic arrays are disabled, so they cannot shadow the client arrays DrawClientVertices
        // enables.
        EnableArrays(0);
        DrawClientVertices(source.m_Type, plan.m_Vertices);
    }
    const SRecordedState& state = GetState();
    return Drawn(plan.m_ColorData, plan.m_DepthData,
                 state.m_DepthStencil.Get() != nullptr &&
                     state.m_RenderStates[RenderState_ZEnable] != RenderZb_False);
}
