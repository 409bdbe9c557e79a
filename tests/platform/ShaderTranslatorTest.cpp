// The shader translator, without a display: what it refuses (unknown
// tokens, registers beyond the version, streams cut short, declarations
// loading outside c0..c95) and that the same tokens give the same text.
// What the programs compute is checked by drawing.
#include "platform/render/ShaderTranslator.h"
#include "platform/render/ShaderAssembler.h"
#include "platform/render/ShaderTokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Assembles the text and returns its tokens as 32-bit words, the byte size divided by 4. A failed
// assembly is reported through EXPECT_EQ together with the source text, and it gives an empty
// vector.
std::vector<uint32_t> AssembleWords(const char* text)
{
    CRenderRef<CRenderBlob> tokens;
    EXPECT_EQ(AssembleShader(text, static_cast<uint32_t>(std::strlen(text)), 0, nullptr, &tokens, nullptr),
              RenderOk)
        << text;
    // With no blob, the caller gets an empty vector, so the size check in RefusesMalformedStreams
    // stops that test instead of indexing past the end.
    if (!tokens)
        return {};
    return std::vector<uint32_t>(tokens->GetWords(), tokens->GetWords() + tokens->GetBufferSize() / 4);
}

// Exercises relative addressing through a0.x, a matrix macro, lit, a colour output with a
// replicated source, a masked texture output and the fog register, so several kinds of operand
// appear in the token stream.
const char* const VertexText = "vs.1.1\n"
                               "mov a0.x, v1.x\n"
                               "m4x4 oPos, v0, c[a0.x + 4]\n"
                               "dp3 r0.x, v2, c1\n"
                               "lit r1, r0\n"
                               "mul oD0, r1.y, c2\n"
                               "mov oT0.xy, v3\n"
                               "rcp oFog.x, r0.x\n";
// Uses a def constant, a texture load, the _x4 and _d2_sat modifiers, a _bx2 source, a 1- source,
// and a co-issued alpha instruction marked by the leading +.
const char* const PixelText = "ps.1.1\n"
                              "def c3, 0.5, 0.25, 1.0, 0.75\n"
                              "tex t0\n"
                              "mul_x4 r0.rgb, t0_bx2, c3\n"
                              "+add_d2_sat r0.a, v0.a, 1-c3.a\n";
} // namespace

TEST(ShaderTranslatorTest, SameTokensGiveTheSameText)
{
    // Both programs are translated twice from the same words. The two texts must match exactly,
    // and neither may be empty.
    for (const char* source : {VertexText, PixelText})
    {
        const std::vector<uint32_t> words = AssembleWords(source);
        std::string first, second, why;
        ASSERT_TRUE(ShaderTranslate(words.data(), static_cast<uint32_t>(words.size()), first, why)) << why;
        ASSERT_TRUE(ShaderTranslate(words.data(), static_cast<uint32_t>(words.size()), second, why)) << why;
        EXPECT_EQ(first, second);
        EXPECT_FALSE(first.empty());
        // Another program, another text.
        std::vector<uint32_t> other = words;
        // Flips bit 0 of the word before the end, so the program changes by a single register
        // number.
        other[other.size() - 2] ^= 1; // the last operand's register number
        std::string third;
        // The changed register may lie outside what the version allows, so a refusal is accepted
        // here. Only a successful translation is compared.
        if (ShaderTranslate(other.data(), static_cast<uint32_t>(other.size()), third, why))
        {
            EXPECT_NE(first, third);
        }
    }
}

TEST(ShaderTranslatorTest, RefusesMalformedStreams)
{
    const std::vector<uint32_t> vertex = AssembleWords(VertexText);
    const std::vector<uint32_t> pixel = AssembleWords(PixelText);
    ASSERT_GT(vertex.size(), 4u);
    struct SCase
    {
        const char* m_Name;
        std::vector<uint32_t> m_Words;
        // A count shorter than the vector makes the translator see a stream that stops early while
        // the memory after it is still valid.
        uint32_t m_Count; // words readable (0: all)
    };
    std::vector<SCase> cases;
    // Takes the words by value, so each case patches its own copy and the vertex and pixel vectors
    // are left unchanged.
    auto with = [](std::vector<uint32_t> words, size_t at, uint32_t value)
    {
        words[at] = value;
        return words;
    };
    cases.push_back({"unknown version", with(vertex, 0, 0xFFFE0203), 0});
    // Keeps the upper 24 bits of the first instruction token and puts 0xEE in its low byte.
    cases.push_back({"unknown opcode", with(vertex, 1, (vertex[1] & ~0xFFu) | 0xEE), 0});
    // The first instruction (mov a0.x, v1.x) with its source made r12 (vs.1.1 has r0..r11).
    cases.push_back({"register beyond the version", with(vertex, 3, (vertex[3] & ~0xFFFu) | 0x000 | 12), 0});
    // Sets bits 8 to 11 of the first instruction token to all ones. The case name calls this a
    // length that runs past the end of the stream.
    cases.push_back({"length beyond the end", with(vertex, 1, (vertex[1] & ~0xF00u) | 0xF00), 0});
    // Hides only the last word, so every instruction is complete but the stream has no final word.
    cases.push_back({"cut short", vertex, static_cast<uint32_t>(vertex.size() - 1)});
    // Three words are the version, the mov token and its destination, so the stream stops before
    // the mov's source operand.
    cases.push_back({"cut before the first instruction ends", vertex, 3});
    cases.push_back({"version only", vertex, 1});
    // The pixel program's first instruction token is replaced by a word with only bit 31 set,
    // which the scan below treats as an operand bit.
    cases.push_back({"operand where an instruction goes", with(pixel, 1, 0x80000000u), 0});
    // c8 in a pixel program (c0..c7).
    std::vector<uint32_t> beyondConst = pixel;
    // Finds the first word after the version, but not the last word, that has bit 31 set, bits 8
    // to 11 equal to 2 and bit 13 clear. Its low byte is set to 8, which gives c8 as the comment
    // above describes. The break changes only that one word.
    for (size_t i = 1; i + 1 < beyondConst.size(); ++i)
        if ((beyondConst[i] & 0x80000000u) && ((beyondConst[i] >> 8) & 0xF) == 2 &&
            (beyondConst[i] & 0x2000u) == 0)
        {
            beyondConst[i] = (beyondConst[i] & ~0xFFu) | 8;
            break;
        }
    cases.push_back({"pixel constant beyond c7", beyondConst, 0});
    for (const SCase& c : cases)
    {
        std::string text, why;
        // A stored count of 0 means the whole vector is passed.
        const uint32_t count = c.m_Count != 0 ? c.m_Count : static_cast<uint32_t>(c.m_Words.size());
        EXPECT_FALSE(ShaderTranslate(c.m_Words.data(), count, text, why)) << c.m_Name;
        // Each refusal must give a reason and leave the output text empty, so no partial text
        // reaches a caller.
        EXPECT_FALSE(why.empty()) << c.m_Name;
        EXPECT_TRUE(text.empty()) << c.m_Name;
    }
    std::string text, why;
    // A null stream with zero words is refused like any other.
    EXPECT_FALSE(ShaderTranslate(nullptr, 0, text, why));
}

TEST(ShaderTranslatorTest, DeclarationConstantsStayInsideTheRegisters)
{
    // Copies the float's bytes into a word, giving the token value without breaking aliasing
    // rules.
    auto bits = [](float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return word;
    };
    // Stream 0, v0 as float3, then two constants from c94: c94 and c95.
    const std::vector<uint32_t> inside = {0x20000000u, 0x40020000u, 0x80000000u | 2u << 25 | 94,
                                          bits(1),     bits(2),     bits(3),
                                          bits(4),     bits(5),     bits(6),
                                          bits(7),     bits(8),     0xFFFFFFFFu};
    // The first word after the constant token is read as c94's four floats 1 to 4, and the next as
    // c95's floats 5 to 8.
    std::vector<std::pair<uint32_t, float>> loaded;
    std::string why;
    // The callback gets the register and a pointer to its four floats. Only the fourth float is
    // kept, and 4 then 8 show that each register received its own group of four.
    EXPECT_TRUE(ShaderDeclarationConstants(
        inside.data(), static_cast<uint32_t>(inside.size()),
        [&](uint32_t reg, const float* values) { loaded.emplace_back(reg, values[3]); }, why))
        << why;
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], std::make_pair(94u, 4.0f));
    EXPECT_EQ(loaded[1], std::make_pair(95u, 8.0f));

    std::vector<uint32_t> beyond = inside;
    // Starting at c95, two constants need c95 and c96, and c96 is past the last register the
    // declaration may load.
    beyond[2] = 0x80000000u | 2u << 25 | 95; // c95 and c96
    // Six words keep the constant token but only three floats of c94, so the data stops short.
    std::vector<uint32_t> shortened(inside.begin(), inside.begin() + 6);
    // Drops the final 0xFFFFFFFF word, so the declaration is never closed.
    std::vector<uint32_t> unterminated(inside.begin(), inside.end() - 1);
    for (const auto* words : {&beyond, &shortened, &unterminated})
    {
        loaded.clear();
        why.clear();
        EXPECT_FALSE(ShaderDeclarationConstants(
            words->data(), static_cast<uint32_t>(words->size()),
            [&](uint32_t reg, const float*) { loaded.emplace_back(reg, 0.0f); }, why));
        EXPECT_FALSE(why.empty());
        // Only the unterminated stream may have delivered constants, because its data is complete
        // and the missing end is found after the load.
        EXPECT_TRUE(loaded.empty() || words == &unterminated);
    }
}

TEST(ShaderTranslatorTest, DeclarationInputsLieWhereTheirTokensAndSkipsPutThem)
{
    // Builds a register token from the type and the input register number.
    auto reg = [](uint32_t type, uint32_t r)
    { return ShaderDecl_Register | type << ShaderDecl_TypeShift | r; };
    // A skip puts its word count where a register token keeps its type, so skip(3) means three
    // words.
    auto skip = [](uint32_t words)
    { return ShaderDecl_Register | ShaderDecl_Skip | words << ShaderDecl_TypeShift; };
    // Position read, normal and diffuse skipped, the first texture coordinates read.
    const uint32_t words[] = {ShaderDecl_Stream,
                              reg(ShaderDeclType_Float3, 0),
                              skip(3),
                              skip(1),
                              reg(ShaderDeclType_Float2, 7),
                              ShaderDecl_Constant | 1u << ShaderDecl_ConstantCountShift | 4,
                              0,
                              0,
                              0,
                              0,
                              reg(ShaderDeclType_Color, 5),
                              ShaderDecl_End};
    SShaderDeclaration declaration;
    std::string why;
    // Offsets follow the bytes of the stream. The float3 at v0 fills 0 to 12, skip(3) jumps 12
    // bytes to 24 and skip(1) 4 more to 28, where v7 sits. The float2 then takes 8 bytes to 36,
    // where v5's colour starts. The 4-byte colour ends the stream at 40. The constant block inside
    // moves no offset, and all 12 words, the end included, are counted.
    ASSERT_TRUE(ShaderDeclarationParse(words, 12, declaration, why)) << why;
    ASSERT_EQ(declaration.m_Inputs.size(), 3u);
    EXPECT_EQ(declaration.m_Inputs[0].m_Offset, 0u);
    EXPECT_EQ(declaration.m_Inputs[1].m_Register, 7u);
    EXPECT_EQ(declaration.m_Inputs[1].m_Offset, 28u);
    EXPECT_EQ(declaration.m_Inputs[2].m_Offset, 36u);
    EXPECT_EQ(declaration.m_Size, 40u);
    EXPECT_EQ(declaration.m_Words, 12u);

    struct SCase
    {
        const char* m_Name;
        std::vector<uint32_t> m_Words;
    };
    // Each case is refused on its own.
    const SCase refused[] = {
        {"second stream", {ShaderDecl_Stream | 1, reg(ShaderDeclType_Float3, 0), ShaderDecl_End}},
        {"unknown type", {ShaderDecl_Stream, reg(9, 0), ShaderDecl_End}},
        {"register beyond v15", {ShaderDecl_Stream, reg(ShaderDeclType_Float3, 16), ShaderDecl_End}},
        {"declared twice",
         {ShaderDecl_Stream, reg(ShaderDeclType_Float3, 2), reg(ShaderDeclType_Float1, 2), ShaderDecl_End}},
        {"cut short", {ShaderDecl_Stream, reg(ShaderDeclType_Float3, 0)}},
    };
    for (const SCase& c : refused)
        EXPECT_FALSE(ShaderDeclarationParse(c.m_Words.data(), static_cast<uint32_t>(c.m_Words.size()),
                                            declaration, why))
            << c.m_Name;
}
