// CVisionViewportDx8: the vertex- and pixel-shader compilation behind the
// shader-file hooks, and the pixel-shader file's change hook.
#include "vision/Dx8ShaderRecord.h"
#include "vision/VisionShaderFile.h"
#include "vision/VisionViewportDx8.h"

#include "platform/render/ShaderAssembler.h"
#include "vision/Dx8StateCache.h"

#include <algorithm>
#include <cstring>

SVisionShaderFileHooks g_VisionShaderFileHooks;

namespace
{
// Vertex data types of the 18 inputs, in table order.
constexpr u32 VertexFloat1 = 0;
constexpr u32 VertexFloat2 = 1;
constexpr u32 VertexFloat3 = 2;
constexpr u32 VertexColor = 4;
constexpr u32 VertexUbyte4 = 5;
constexpr u32 s_InputTypes[IVisionShaderFile::InputCount] = {
    VertexFloat3, VertexFloat1, VertexUbyte4, VertexFloat3, VertexFloat1, VertexColor,
    VertexColor,  VertexFloat2, VertexFloat2, VertexFloat2, VertexFloat2, VertexFloat2,
    VertexFloat2, VertexFloat2, VertexFloat2, VertexFloat3, VertexFloat3, VertexFloat3};

constexpr u32 DeclStream0 = 0x20000000;
constexpr u32 DeclRegister = 0x40000000;
constexpr u32 DeclEnd = 0xFFFFFFFF;
constexpr u32 UsageSoftwareProcessing = 0x10;

// The assembler's output words in place of a buffer's, when it gave any
// (byte count / 4, a remainder counting one more word).
void ReplaceTokens(const CRenderRef<CRenderBlob>& blob, std::vector<u32>& tokens)
{
    // Without assembler output, the file keeps its previous words rather than being emptied.
    if (!blob || blob->GetBufferSize() == 0)
        return;
    // Example: 10 bytes give (10 + 3) / 4 = 3 words. The assign zeroes the vector first, so the
    // last word's two unused bytes stay zero after the copy.
    const u32 words = (blob->GetBufferSize() + 3) / 4;
    tokens.assign(words, 0);
    std::memcpy(tokens.data(), blob->GetBufferPointer(), blob->GetBufferSize());
}

// The assembler's error text up to its first zero byte, and its line: the
// number between "(" and the next ")" when the text starts with "(", else -1.
void ReportErrors(const CRenderRef<CRenderBlob>& errors, bool failed, s32* errorLine, CFastString* errorText)
{
    // Both outputs are cleared first, so a successful assembly leaves an empty text and line -1
    // rather than what an earlier failed compile wrote.
    if (errorText != nullptr)
        errorText->Set("");
    if (errorLine != nullptr)
        *errorLine = -1;
    if (!failed || !errors || errors->GetBufferSize() == 0)
        return;
    const char* text = errors->GetText();
    const u32 size = errors->GetBufferSize();
    // The error buffer need not end in a zero byte; without one, the whole buffer size counts as
    // the length.
    const void* zero = std::memchr(text, 0, size);
    const u32 length = zero ? static_cast<u32>(static_cast<const char*>(zero) - text) : size;
    if (errorText != nullptr)
        errorText->SetBytes(length, text);
    if (errorLine != nullptr)
        *errorLine = VisionShaderErrorLine(text, length);
}

} // namespace

s32 VisionShaderErrorLine(const char* text, u32 length)
{
    // Example: "(12): bad operand" gives 12; a text not starting with '(' or with no ')' in the
    // length gives -1.
    if (length == 0 || text[0] != '(')
        return -1;
    const char* close = static_cast<const char*>(std::memchr(text, ')', length));
    if (close == nullptr)
        return -1;
    s64 line = 0;
    // Digits stop at the first non-digit, so "(12,4)" gives 12 and "(x)" gives 0. The value is
    // clamped to 0x7FFFFFFF at each step, so a long run of digits cannot overflow the s64 or the
    // returned s32.
    for (const char* digit = text + 1; digit < close && *digit >= '0' && *digit <= '9'; ++digit)
        line = std::min<s64>(line * 10 + (*digit - '0'), 0x7FFFFFFF);
    return static_cast<s32>(line);
}

namespace
{
// The text length the assembler gets: without the terminating zero.
u32 AssembledLength(const IVisionShaderFile& file)
{
    // Example: a stored length of 100 that counts the terminator passes 99; a stored length of 0
    // passes 0 instead of wrapping below zero.
    return file.GetTextLength() > 0 ? file.GetTextLength() - 1 : 0;
}
} // namespace

u32 CVisionViewportDx8::VertexShaderCompile(IVisionShaderFile* file, s32* errorLine, CFastString* errorText)
{
    CRenderRef<CRenderBlob> constants;
    CRenderRef<CRenderBlob> tokens;
    CRenderRef<CRenderBlob> errors;
    const bool failed = RenderFailed(
        AssembleShader(file->GetText(), AssembledLength(*file), 0, &constants, &tokens, &errors));
    // Both token lists are refreshed before the failure check, so a failed assembly that still
    // produced output replaces the file's words.
    ReplaceTokens(constants, file->GetConstantTokens());
    ReplaceTokens(tokens, file->GetTokens());
    ReportErrors(errors, failed, errorLine, errorText);
    // With no device or a lost one, the result is 0 even after a successful assembly, because the
    // device acceptance check below cannot run.
    if (failed || !m_Device || m_DeviceInfo.m_IsDeviceLost)
        return 0;

    std::vector<u32> declaration{DeclStream0};
    const IVisionShaderFile::SInput* inputs = file->GetInputs();
    // Each declared input adds one word: DeclRegister, its type in bits 16 and up, and its
    // register. Example: input 0 declared on register 0 adds 0x40000000 | 2 << 16 | 0 =
    // 0x40020000. A null input table gives a declaration with only the stream word, the constants
    // and the end word.
    for (u32 i = 0; inputs != nullptr && i < IVisionShaderFile::InputCount; ++i)
        if (inputs[i].m_Declared != 0)
            declaration.push_back(DeclRegister | s_InputTypes[i] << 16 | inputs[i].m_Register);
    const std::vector<u32>& constantTokens = file->GetConstantTokens();
    declaration.insert(declaration.end(), constantTokens.begin(), constantTokens.end());
    declaration.push_back(DeclEnd);

    u32 usage = 0;
    // A mixed device without vertex-shader support must create the shader with software processing
    // switched on and the soft capabilities active.
    const bool switchToSoftware = m_VertexProcessing == Processing_Mixed && !m_AreVertexShadersSupported;
    if (m_VertexProcessing == Processing_Software || switchToSoftware)
        usage = UsageSoftwareProcessing;
    // The previous state and caps pointer are saved so both are put back after the creation,
    // whether it succeeds or fails.
    const SRenderCaps* previousCaps = m_ActiveCaps;
    const u32 previousState = Dx8StateCache::GetRenderState(State_SoftwareVertexProcessing);
    if (switchToSoftware)
    {
        Dx8StateCache::SetRenderState(State_SoftwareVertexProcessing, 1);
        m_ActiveCaps = &m_DeviceCaps.m_SoftCaps;
    }
    u32 handle = 0;
    const bool created = RenderSucceeded(
        m_Device->CreateVertexShader(declaration.data(), file->GetTokens().data(), handle, usage));
    if (switchToSoftware)
    {
        Dx8StateCache::SetRenderState(State_SoftwareVertexProcessing, previousState);
        m_ActiveCaps = previousCaps;
    }
    if (!created)
        return 0;
    // The handle only tests whether the device accepts the declaration and tokens; it is deleted
    // at once, and 1 reports success.
    m_Device->DeleteVertexShader(handle);
    return 1;
}

u32 CVisionViewportDx8::PixelShaderCompile(IVisionShaderFile* file, s32* errorLine, CFastString* errorText)
{
    CRenderRef<CRenderBlob> tokens;
    CRenderRef<CRenderBlob> errors;
    // Pixel shaders get no constant tokens and no device check, so the result only tells whether
    // assembly succeeded.
    const bool failed =
        RenderFailed(AssembleShader(file->GetText(), AssembledLength(*file), 0, nullptr, &tokens, &errors));
    ReplaceTokens(tokens, file->GetTokens());
    ReportErrors(errors, failed, errorLine, errorText);
    return failed ? 0 : 1;
}

void CVisionViewportDx8::OnPixelShaderFileChanged(IVisionShaderFile* file)
{
    // A copy of the list is walked, so the loop does not depend on m_Shaders staying unchanged
    // while shaders are marked.
    const ResourceList shaders = m_Shaders;
    for (CMwNod* shader : shaders)
    {
        const auto* record = static_cast<const CDx8ShaderRecord*>(FindShaderRecord(shader));
        // Only shaders whose record uses pixel shaders and this particular file are marked;
        // shaders without a record are skipped.
        if (record != nullptr && record->UsesPixelShaders() && record->UsesPixelShaderFile(file))
            MarkShaderChanged(shader);
    }
}
