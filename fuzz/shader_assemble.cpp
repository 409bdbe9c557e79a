// Fuzz target: shader texts from outside bytes through the assembler. What
// assembles must disassemble, and the disassembly must assemble back into
// the same tokens; token buffers hold whole words with the end word last.
// Every program assembled is translated too: the same text twice, and a
// refusal (with its reason) for the words cut short.
#include "platform/render/ShaderAssembler.h"
#include "platform/render/ShaderTokens.h"
#include "platform/render/ShaderTranslator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<uint32_t> Words(const CRenderRef<CRenderBlob>& blob)
{
    if (!blob)
        return {};
    if (blob->GetBufferSize() % 4 != 0)
        __builtin_trap();
    return std::vector<uint32_t>(blob->GetWords(), blob->GetWords() + blob->GetBufferSize() / 4);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 0x10000)
        return 0;
    CRenderRef<CRenderBlob> constants, tokens, errors;
    const RenderResult result = AssembleShader(reinterpret_cast<const char*>(data),
                                               static_cast<uint32_t>(size), 0, &constants, &tokens, &errors);
    if (RenderFailed(result))
    {
        // An error text always begins with a line number in parentheses.
        if (!errors || errors->GetText()[0] != '(' || tokens || constants)
            __builtin_trap();
        return 0;
    }
    const std::vector<uint32_t> words = Words(tokens);
    const std::vector<uint32_t> defs = Words(constants);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == ShaderToken_End)
            __builtin_trap();
    if (words.size() < 2 || words.back() != ShaderToken_End)
        __builtin_trap();
    std::string text;
    if (!DisassembleShader(words.data(), static_cast<uint32_t>(words.size()), defs.data(),
                           static_cast<uint32_t>(defs.size()), text))
        __builtin_trap();
    CRenderRef<CRenderBlob> constantsAgain, tokensAgain;
    if (RenderFailed(AssembleShader(text.c_str(), static_cast<uint32_t>(text.size()), 0, &constantsAgain,
                                    &tokensAgain, nullptr)) ||
        Words(tokensAgain) != words || Words(constantsAgain) != defs)
        __builtin_trap();

    std::string program, programAgain, why;
    const uint32_t count = static_cast<uint32_t>(words.size());
    const bool translated = ShaderTranslate(words.data(), count, program, why);
    if (translated != ShaderTranslate(words.data(), count, programAgain, why) || program != programAgain ||
        (!translated && why.empty()))
        __builtin_trap();
    if (ShaderTranslate(words.data(), count - 1, program, why) || why.empty())
        __builtin_trap();
    if (!defs.empty())
        ShaderDeclarationConstants(
            defs.data(), static_cast<uint32_t>(defs.size()),
            [](uint32_t reg, const float*)
            {
                if (reg >= 96)
                    __builtin_trap();
            },
            why);
    // The raw bytes read as a declaration: every input inside the vertex it describes.
    std::vector<uint32_t> raw(size / 4);
    if (!raw.empty())
        std::memcpy(raw.data(), data, raw.size() * 4);
    SShaderDeclaration declaration;
    if (ShaderDeclarationParse(raw.data(), static_cast<uint32_t>(raw.size()), declaration, why))
        for (const SShaderVertexInput& input : declaration.m_Inputs)
            if (input.m_Register >= 16 ||
                input.m_Offset + ShaderDeclTypeBytes(input.m_Type) > declaration.m_Size)
                __builtin_trap();
    return 0;
}
