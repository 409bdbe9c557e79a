// Dx8VertexShaderVariants: program variants per vertex layout and fog mode,
// and the process-wide cache of fixed-function declaration shaders.
#include "vision/Dx8VertexShaderVariants.h"

#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/ShaderAssembler.h"
#include "platform/render/ShaderTokens.h"
#include "plug/text/PlugFileVsh.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cstring>

// Shared by all variant sets: the frame time of the last missing-elements report and whether one
// was made, so the report repeats at most once per MissingReportInterval.
f32 Dx8VertexShaderVariants::s_LastMissingReport = 0.f;
bool Dx8VertexShaderVariants::s_HasReportedMissing = false;

namespace
{
constexpr u32 ElementCount = Dx8VisualRecord::ElementCount;

// The declaration type of an element register (the blend weight's type
// comes from the mask's weight type).
u32 ElementType(u32 reg, u32 mask)
{
    switch (reg)
    {
    case Dx8VisualRecord::Element_BlendWeight:
        // The two weight-type bits at the shift step up from Float1, capped at Float4: weight type
        // 2 gives Float3.
        return std::min<u32>(ShaderDeclType_Float1 + ((mask >> Dx8VisualRecord::Element_WeightTypeShift) & 3),
                             ShaderDeclType_Float4);
    case Dx8VisualRecord::Element_BlendIndices:
        return ShaderDeclType_UByte4;
    case Dx8VisualRecord::Element_PointSize:
        return ShaderDeclType_Float1;
    case Dx8VisualRecord::Element_Diffuse:
    case Dx8VisualRecord::Element_Specular:
        return ShaderDeclType_Color;
    default:
        // Registers from TexCoord0 up to, but not including, Position2 are two-float texture
        // coordinates; any other register not listed above takes Float3.
        return reg >= Dx8VisualRecord::Element_TexCoord0 && reg < Dx8VisualRecord::Element_Position2
                   ? ShaderDeclType_Float2
                   : ShaderDeclType_Float3;
    }
}

// DWORDs of a declaration type. They size the skip token of an element the shader does not read;
// Float4 and unlisted types take 4.
u32 TypeDwords(u32 type)
{
    switch (type)
    {
    case ShaderDeclType_Float1:
    case ShaderDeclType_Color:
    case ShaderDeclType_UByte4:
        return 1;
    case ShaderDeclType_Float2:
        return 2;
    case ShaderDeclType_Float3:
        return 3;
    default:
        return 4;
    }
}

u32 RegisterToken(u32 inputRegister, u32 type)
{
    // The type goes into the type field and the input register is masked into the register field.
    return ShaderDecl_Register | type << ShaderDecl_TypeShift | (inputRegister & ShaderDecl_RegisterMask);
}

u32 FrameTimeMs()
{
    // Time of the command buffer core's timer, or 0 when there is no core instance.
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core != nullptr ? *core->GetTimer().GetTime() : 0;
}

void LogText(const char* text)
{
    // The shared log line is cleared, filled, ended with CRLF and flushed, one line a call.
    LogLine.Clear();
    LogLine.Append(text);
    LogLine.Append("\r\n");
    LogFlush();
}
} // namespace

std::vector<u32> Dx8VertexShaderVariants::BuildDeclaration(const CPlugFileVsh& file, u32 elementMask,
                                                           u32& missingMask)
{
    std::vector<u32> declaration{ShaderDecl_Stream | 0};
    missingMask = 0;
    // An element in the vertex that the shader reads gets a register token. One in the vertex but
    // unread gets a skip token of its size, so later elements keep their offsets. One read but
    // absent sets its missing bit and gets no token. Example: position and normal present, only
    // position read, gives a position register token and a 3-DWORD skip.
    for (u32 i = 0; i < ElementCount; ++i)
    {
        const bool present = (elementMask & (1u << i)) != 0;
        const bool used = file.m_Decl[i].m_Used != 0;
        if (used && !present)
            missingMask |= 1u << i;
        if (!present)
            continue;
        const u32 type = ElementType(i, elementMask);
        declaration.push_back(used ? RegisterToken(file.m_Decl[i].m_Register, type)
                                   : ShaderDecl_Register | ShaderDecl_Skip | TypeDwords(type) << 16);
    }
    // The file's constant tokens follow the elements, before the end token.
    for (u32 i = 0; i < file.m_ConstantTokens.GetCount(); ++i)
        declaration.push_back(file.m_ConstantTokens.GetData()[i]);
    declaration.push_back(ShaderDecl_End);
    return declaration;
}

CFastString Dx8VertexShaderVariants::FogLines(u32 fogMode, u32 positionRegister, u32 constantRegister,
                                              u32 outputIndex)
{
    static const char* const s_Outputs[FogOutputCount] = {"oFog.x", "?Pos", "?Pts", "oT0",
                                                          "oT1",    "oT2",  "oT3"};
    const char* out = outputIndex < FogOutputCount ? s_Outputs[outputIndex] : "?";
    const int p = static_cast<int>(positionRegister);
    const int c = static_cast<int>(constantRegister);
    CFastString lines;
    // Mode 1 takes expp of the position's dot product with the constant and moves r0.z out. Mode 2
    // squares the product before expp of its negation. Mode 3 writes the dot product to the output
    // directly. Any other mode adds no lines.
    switch (fogMode)
    {
    case 1:
        lines.AppendFormat("dp4\tr0,\t\tv%d,\tc%d\r\n", p, c);
        lines.Append("expp\tr0,\t\tr0\r\n");
        lines.AppendFormat("mov\t%s,\t\tr0.z\r\n", out);
        break;
    case 2:
        lines.AppendFormat("dp4\tr0,\t\tv%d,\tc%d\r\n", p, c);
        lines.Append("mul\tr0,\t\tr0,\t\tr0\r\n");
        lines.Append("expp\tr0,\t\t-r0\r\n");
        lines.AppendFormat("mov\t%s,\t\tr0.z\r\n", out);
        break;
    case 3:
        lines.AppendFormat("dp4\t%s,\t\tv%d,\tc%d\r\n", out, p, c);
        break;
    default:
        break;
    }
    return lines;
}

bool Dx8VertexShaderVariants::WasRecompiled() const
{
    // A different token count, or any token that differs, means the file was compiled again since
    // these variants were made.
    const CFastBuffer<u32>& tokens = m_File->m_ShaderTokens;
    return tokens.GetCount() != m_CompiledTokens.size() ||
           !std::equal(m_CompiledTokens.begin(), m_CompiledTokens.end(), tokens.GetData());
}

void Dx8VertexShaderVariants::Clear(CRenderDevice* device)
{
    // Handles are deleted only when a device is given; the list is emptied either way.
    if (device != nullptr)
        for (const SEntry& entry : m_Entries)
            device->DeleteVertexShader(entry.m_Handle);
    m_Entries.clear();
}

bool Dx8VertexShaderVariants::Apply(CRenderDevice* device, u32 elementMask, u32 fogMode, bool software)
{
    if (device == nullptr || m_File == nullptr || m_File->m_ShaderTokens.GetCount() == 0)
        return false;
    if (WasRecompiled())
    {
        // Every variant made from the old tokens is dropped and the new tokens are copied, so
        // later checks and creations use them.
        Clear(device);
        const CFastBuffer<u32>& tokens = m_File->m_ShaderTokens;
        m_CompiledTokens.assign(tokens.GetData(), tokens.GetData() + tokens.GetCount());
    }
    // The mask's own software bit is replaced by the software flag, so hardware and software
    // variants of one layout are cached apart; the key and the fog mode together identify an
    // entry.
    const u32 key = (elementMask & ~SoftwareBit) | (software ? SoftwareBit : 0);
    for (const SEntry& entry : m_Entries)
        if (entry.m_Mask == key && entry.m_FogMode == fogMode)
            return RenderSucceeded(device->SetVertexShader(entry.m_Handle));

    u32 missing = 0;
    const std::vector<u32> declaration = BuildDeclaration(*m_File, elementMask, missing);
    // A shader reading elements the vertex lacks is never created, so this returns false on every
    // call. The list of missing elements is logged only now and then.
    if (missing != 0)
    {
        const u32 now = FrameTimeMs();
        // The first report is always made; later ones only when more than MissingReportInterval
        // has passed since the last, measured in the timer's units.
        if (!s_HasReportedMissing || static_cast<f32>(now) - s_LastMissingReport > MissingReportInterval)
        {
            s_HasReportedMissing = true;
            s_LastMissingReport = static_cast<f32>(now);
            LogText("VertexShader : The following elements are needed in vertices");
            for (u32 i = 0; i < ElementCount; ++i)
                if (missing & (1u << i))
                {
                    CFastString line("\t");
                    line.Append(CPlugFileVsh::s_DeclNames[i]);
                    LogText(line.GetText());
                }
        }
        return false;
    }

    const u32 usage = software ? u32{RenderUsage_SoftwareProcessing} : 0u;
    u32 handle = 0;
    RenderResult created = RenderErr_InvalidCall;
    // Fog mode 0 uses the compiled tokens as they are. Other modes append fog lines to the file's
    // processed text and assemble it again.
    if (fogMode == 0)
        created = device->CreateVertexShader(declaration.data(), m_CompiledTokens.data(), handle, usage);
    else
    {
        // File fog mode 2 picks output 0 (oFog.x), 3 picks output 1, and so on; a mode below 2
        // gives FogOutputCount, which FogLines writes as "?". The position comes from element 0's
        // register.
        const u32 outputIndex = m_File->m_FogMode >= 2 ? m_File->m_FogMode - 2 : FogOutputCount;
        CFastString text(m_File->m_ProcessedText);
        const CFastString fog = FogLines(fogMode, m_File->m_Decl[0].m_Register,
                                         static_cast<u32>(m_File->m_FogRegister), outputIndex);
        text.Append(fog.GetText());
        CRenderRef<CRenderBlob> tokens;
        CRenderRef<CRenderBlob> errors;
        if (RenderFailed(AssembleShader(text.GetText(), text.GetLength(), 0, nullptr, &tokens, &errors)) ||
            !tokens)
        {
            // The assembler's text starts with the line it failed on: "(line)".
            CFastString message("VertexShader : fog variant not assembled : ");
            if (errors && errors->GetBufferSize() != 0)
            {
                const char* error = errors->GetText();
                // The error text may not end in a zero byte, so the copy stops at the first zero
                // or at the buffer's end.
                const void* zero = std::memchr(error, 0, errors->GetBufferSize());
                message.AppendBytes(zero ? static_cast<u32>(static_cast<const char*>(zero) - error)
                                         : errors->GetBufferSize(),
                                    error);
            }
            LogText(message.GetText());
            return false;
        }
        // The token blob is copied into whole DWORDs with a zero-filled tail: 10 bytes make 3
        // DWORDs.
        std::vector<u32> function((tokens->GetBufferSize() + 3) / 4, 0);
        std::memcpy(function.data(), tokens->GetBufferPointer(), tokens->GetBufferSize());
        created = device->CreateVertexShader(declaration.data(), function.data(), handle, usage);
    }
    // A failed creation caches nothing, so the next call with this key tries again.
    if (RenderFailed(created))
        return false;
    m_Entries.push_back({key, fogMode, handle});
    return RenderSucceeded(device->SetVertexShader(handle));
}

namespace
{
struct SDeclarationEntry
{
    u32 m_Mask;
    u32 m_Handle;
};
// Process-wide declaration shaders, keyed like the variants by element mask and software flag.
std::vector<SDeclarationEntry> s_Declarations;
// The device the handles belong to: another device starts an empty cache.
const CRenderDevice* s_DeclarationDevice = nullptr;
} // namespace

std::vector<u32> Dx8DeclarationCache::Declaration(u32 elementMask)
{
    // Only elements below Tangent are declared, each with its element index as its input register.
    std::vector<u32> declaration{ShaderDecl_Stream | 0};
    for (u32 i = 0; i < Dx8VisualRecord::Element_Tangent; ++i)
        if (elementMask & (1u << i))
            declaration.push_back(RegisterToken(i, ElementType(i, elementMask)));
    declaration.push_back(ShaderDecl_End);
    return declaration;
}

u32 Dx8DeclarationCache::FvfOfMask(u32 elementMask)
{
    u32 fvf = 0;
    if (elementMask & (1u << Dx8VisualRecord::Element_Position))
        fvf |= RenderFvf_Xyz;
    if (elementMask & (1u << Dx8VisualRecord::Element_Normal))
        fvf |= RenderFvf_Normal;
    if (elementMask & (1u << Dx8VisualRecord::Element_Diffuse))
        fvf |= RenderFvf_Diffuse;
    // Texture sets count only consecutive TexCoord bits from TexCoord0, up to 8: TexCoord0 and
    // TexCoord2 give one set.
    u32 sets = 0;
    while (sets < 8 && (elementMask & (1u << (Dx8VisualRecord::Element_TexCoord0 + sets))))
        ++sets;
    return fvf | sets << RenderFvf_TexCountShift;
}

bool Dx8DeclarationCache::SetDeclarationShader(CRenderDevice* device, u32 elementMask, bool software)
{
    if (device == nullptr)
        return false;
    // A different device empties the list, which then fills again for that device.
    if (device != s_DeclarationDevice)
    {
        s_Declarations.clear();
        s_DeclarationDevice = device;
    }
    const u32 key = (elementMask & ~Dx8VertexShaderVariants::SoftwareBit) |
                    (software ? Dx8VertexShaderVariants::SoftwareBit : 0);
    auto found = std::find_if(s_Declarations.begin(), s_Declarations.end(),
                              [key](const SDeclarationEntry& entry) { return entry.m_Mask == key; });
    if (found == s_Declarations.end())
    {
        const std::vector<u32> declaration = Declaration(elementMask);
        u32 handle = 0;
        // No function tokens are given, so the shader holds only the declaration.
        if (RenderFailed(device->CreateVertexShader(declaration.data(), nullptr, handle,
                                                    software ? u32{RenderUsage_SoftwareProcessing} : 0u)))
            return false;
        s_Declarations.push_back({key, handle});
        found = s_Declarations.end() - 1;
    }
    // The declaration shader is set only for a mask with Tangent; other masks set the mask's FVF
    // code, though their declaration shader was still created and cached.
    if (elementMask & (1u << Dx8VisualRecord::Element_Tangent))
        return RenderSucceeded(device->SetVertexShader(found->m_Handle));
    return RenderSucceeded(device->SetVertexShader(FvfOfMask(elementMask)));
}

u32 Dx8DeclarationCache::GetCount()
{
    return static_cast<u32>(s_Declarations.size());
}

void Dx8DeclarationCache::Clear()
{
    // The remembered device is kept, so the next call for it creates its shaders anew.
    s_Declarations.clear();
}
