// The shader assembler and disassembler: golden token streams of the
// renderer's built-in shader texts, def lines, the disassembly round trip
// and the error lines of malformed texts.
#include "platform/render/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Words by the documented layout (written out here, not taken from the header).
constexpr uint32_t Instr(uint32_t opcode, uint32_t length, uint32_t flags = 0)
{
    // Instruction word: the opcode in the low byte, the operand word count from bit 8, and flags
    // OR-ed in. For example, Instr(Mad, 4) is 0x0404.
    return opcode | length << 8 | flags;
}
constexpr uint32_t Dst(uint32_t type, uint32_t index, uint32_t mask = 0xF)
{
    // Destination word: the top bit and 0x2000 are always set, the type sits from bit 8, the index
    // in the low bits, and the write mask from bit 16. The cases show .x/.y/.z/.w as 1/2/4/8, .rgb
    // as 7, .a as 8, and a full write as 0xF.
    return 0x80000000u | 0x2000u | type << 8 | index | mask << 16;
}
constexpr uint32_t Src(uint32_t type, uint32_t index, uint32_t swizzle = 0xE4, uint32_t modifier = 0)
{
    // Source word: like Dst but without 0x2000, with the swizzle from bit 16 and a modifier from
    // bit 24. An operand with no suffix gets swizzle 0xE4.
    return 0x80000000u | type << 8 | index | swizzle << 16 | modifier << 24;
}
// Opcodes, register types, flags.
constexpr uint32_t Mov = 1, Add = 2, Mad = 4, Mul = 5, Dp4 = 9, M4x4 = 20, Expp = 25, Def = 28, Tex = 31;
constexpr uint32_t R = 0, V = 1, C = 2, T = 4, RastOut = 5, OT = 7;
// In the cases, the "_x4", "_d2" and "_sat" suffixes map to these flags, and a leading "+" maps to
// CoIssue.
constexpr uint32_t CoIssue = 0x1000, X4 = 2 << 13, D2 = 3 << 13, Sat = 0x8000;
// As source swizzles, ".a" becomes Alpha and ".z" becomes ZZZZ.
constexpr uint32_t Alpha = 0xFF, ZZZZ = 0xAA;
// In the cases, "-r0" maps to Negate, "_bx2" to Sign and "1-r0" to Complement.
constexpr uint32_t Negate = 1, Sign = 4, Complement = 6;
// The last word of every token stream; the disassembler refuses a stream without it or with words
// after it.
constexpr uint32_t End = 0x0000FFFF;

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The words of several instructions (or runs of them), one list each.
std::vector<uint32_t> Cat(std::initializer_list<std::vector<uint32_t>> parts)
{
    std::vector<uint32_t> words;
    for (const auto& part : parts)
        words.insert(words.end(), part.begin(), part.end());
    return words;
}

// m_HasConstants records whether a constants blob came back at all, which an empty m_Constants
// vector alone cannot show.
struct SAssembled
{
    RenderResult m_Result;
    std::vector<uint32_t> m_Tokens;
    std::vector<uint32_t> m_Constants;
    std::string m_Errors;
    bool m_HasConstants;
};

SAssembled Assemble(const std::string& text, uint32_t length = ~0u)
{
    // The references start empty, so any output the assembler leaves unfilled stays null and reads
    // as absent below.
    CRenderRef<CRenderBlob> constants, tokens, errors;
    SAssembled out{};
    // ~0u is the sentinel for "use the whole string"; any other value is passed on as the length
    // to read.
    out.m_Result = AssembleShader(text.c_str(), length == ~0u ? static_cast<uint32_t>(text.size()) : length,
                                  0, &constants, &tokens, &errors);
    if (tokens)
    {
        // Blob sizes must be whole 32-bit words.
        EXPECT_EQ(tokens->GetBufferSize() % 4, 0u);
        out.m_Tokens.assign(tokens->GetWords(), tokens->GetWords() + tokens->GetBufferSize() / 4);
    }
    out.m_HasConstants = static_cast<bool>(constants);
    if (constants)
    {
        EXPECT_EQ(constants->GetBufferSize() % 4, 0u);
        out.m_Constants.assign(constants->GetWords(), constants->GetWords() + constants->GetBufferSize() / 4);
    }
    if (errors)
        out.m_Errors.assign(errors->GetText());
    return out;
}

// The built-in shadow vertex program after its aliases were replaced.
const char* const s_ShadowVertex =
    "vs.1.0\r\n// Decl(Position,\tv0)\r\n// Load(VisualPrCamera,\t\tc0 , c3 )\r\n"
    "// Load(VisualPrShadow1,\t\tc4 , c6 )\r\n// Load(VisualToShadow1I,\t\tc7 , c7 )\r\n"
    "m4x4\toPos,\t\tv0,\t\tc0\r\ndp4\toT0.x,\t\tv0,\t\tc4\r\ndp4\toT0.y,\t\tv0,\t\tc5\r\n"
    "dp4\toT0.z,\t\tv0,\t\tc6\r\ndp4\toT0.w,\t\tv0,\t\tc8\r\ndp4\toT1.x,\t\tv0,\t\tc7\r\n";

// In these texts the "//" lines, "// def" ones included, are comments and give neither tokens nor
// constants, as the golden streams and the m_HasConstants check show. The tabs and CR LF line ends
// are kept as written.
const char* const s_Blur =
    "ps.1.1\t\t\t\t\t\r\n// Decl(t0, ToBlur)\t\r\n// Decl(t1, ToBlur)\t\r\n// Decl(t2, ToBlur)\t\r\n"
    "// Decl(t3, ToBlur)\t\r\n// LoadFx(Coef0, c0.a, 0.25)\t\r\n// LoadFx(Coef1, c1.a, 0.25)\t\r\n"
    "// LoadFx(Coef2, c2.a, 0.25)\t\r\n// LoadFx(Coef3, c3.a, 0.25)\t\r\ntex t0\t\t\t\t\r\ntex t1\t\t\t\t\r\n"
    "tex t2\t\t\t\t\r\ntex t3\t\t\t\t\r\nmul\tr0, t0, c0.a\t\t\r\nmad\tr0, t1, c1.a, r0\t\r\n"
    "mad\tr0, t2, c2.a, r0\t\r\nmad\tr0, t3, c3.a, r0\t\r\n";

// "+mov" co-issues with the add before it, writing .a next to its .rgb, and "1-r0" uses the
// Complement modifier.
const char* const s_ShadowSmooth =
    "ps.1.0\r\n// v0.rgb\t= L.N\r\n// v0.a\t\t= 1\r\n// Decl(t0,\tDepth)\r\n// Decl(t1,\tShadowSmooth)\r\n"
    "// def\tc0,\t1-Li,1-Li,1-Li, -0.10f\r\ntex t0\r\ntex t1\r\nadd_x4_sat\tr0,\tv0,\tc0.a\t\t\r\n"
    "add\t\tr0,\tt0,\t1-r0\t\t\r\nadd\t\tr0,\tr0,\tt1\t\t\t\r\nadd\t\tr0.rgb,\tr0,\t\tc0\t\r\n"
    "+mov\t\tr0.a,\tt1\t\t\t\r\n";

// Also uses "_bx2" (Sign) and "mad_d2", and shares its last three instructions with the smooth
// program.
const char* const s_ShadowLod =
    "ps.1.1\r\n// v0.rgb\t= L.N\r\n// v0.a\t\t= 1\r\n// Decl(t0,\tDepth1)\r\n// Decl(t1,\tShadowSmooth)\r\n"
    "// Decl(t2,\tDepth2)\r\n// Decl(t3,\tDepth3)\r\n// def\tc0,\t1-Li,1-Li,1-Li,\t-0.10f\r\n"
    "// def c1, 0.5,0.5,0.5,\t0.3333f\r\n// def c2, 0,0,0,\t\t\t0.3333f\r\n// def c3, 0,0,0,\t\t\t0.3333f\r\n"
    "tex t0\r\ntex t1\r\ntex t2\r\ntex t3\r\nmul\t\t\tr1, t0_bx2, c1.a\t\t\r\nmad\t\t\tr1, "
    "t2_bx2,\tc2.a,\tr1\t\r\n"
    "mad_d2\t\t\tr1, t3_bx2,\tc3.a,\tr1\t\r\nadd_sat\t\tr1,\tr1,\t\tc1\t\t\t\r\n"
    "add_x4_sat\t\tr0,\tv0,\t\tc0.a\t\t\r\nadd\t\t\tr0,\tr1,\t\t1-r0\t\t\r\nadd\t\t\tr0,\tr0,\t\tt1\t\t\t\r\n"
    "add\t\t\tr0.rgb,\tr0,\t\tc0\t\t\t\r\n+mov\t\t\tr0.a,\tt1\t\t\t\t\t\r\n";

// A small program with the fog lines of each fog mode appended (position in v0, fog constant c9).
const std::string s_FogBody = "vs.1.1\r\nm4x4\toPos,\tv0,\tc0\r\n";
} // namespace

TEST(ShaderAssembler, BuiltInTextsGiveTheirGoldenTokens)
{
    struct SCase
    {
        const char* m_Name;
        std::string m_Text;
        std::vector<uint32_t> m_Expected;
    };
    // Texture loads shared by several programs; each tex word has one destination operand and no
    // source.
    const std::vector<uint32_t> texT0T1 = Cat({{Instr(Tex, 1), Dst(T, 0)}, {Instr(Tex, 1), Dst(T, 1)}});
    const std::vector<uint32_t> texT2T3 = Cat({{Instr(Tex, 1), Dst(T, 2)}, {Instr(Tex, 1), Dst(T, 3)}});
    // Both smooth shadow programs end alike.
    const std::vector<uint32_t> shadowTail = Cat({
        {Instr(Add, 3), Dst(R, 0), Src(R, 0), Src(T, 1)},
        {Instr(Add, 3), Dst(R, 0, 7), Src(R, 0), Src(C, 0)},
        {Instr(Mov, 2, CoIssue), Dst(R, 0, 8), Src(T, 1), End},
    });
    // "c0.a" as a source becomes Src(C, 0, Alpha), and "_x4_sat" OR-s both flags into the
    // instruction word.
    const std::vector<uint32_t> addX4Sat = {Instr(Add, 3, X4 | Sat), Dst(R, 0), Src(V, 0), Src(C, 0, Alpha)};
    // vs.1.1 gives version word 0xFFFE0101, against vs.1.0's 0xFFFE0100 and ps.1.1's 0xFFFF0101 in
    // the cases. oPos is RastOut register 0.
    const std::vector<uint32_t> fogBody = {0xFFFE0101, Instr(M4x4, 3), Dst(RastOut, 0), Src(V, 0), Src(C, 0)};
    const std::vector<uint32_t> dp4Fog = {Instr(Dp4, 3), Dst(R, 0), Src(V, 0), Src(C, 9)};
    // oFog.x is RastOut register 1 with mask 1, and the source r0.z is swizzle ZZZZ; End closes
    // the stream.
    const std::vector<uint32_t> movFog = {Instr(Mov, 2), Dst(RastOut, 1, 1), Src(R, 0, ZZZZ), End};
    const SCase cases[] = {
        {"shadow vertex program", s_ShadowVertex,
         Cat({
             {0xFFFE0100, Instr(M4x4, 3), Dst(RastOut, 0), Src(V, 0), Src(C, 0)},
             {Instr(Dp4, 3), Dst(OT, 0, 1), Src(V, 0), Src(C, 4)},
             {Instr(Dp4, 3), Dst(OT, 0, 2), Src(V, 0), Src(C, 5)},
             {Instr(Dp4, 3), Dst(OT, 0, 4), Src(V, 0), Src(C, 6)},
             {Instr(Dp4, 3), Dst(OT, 0, 8), Src(V, 0), Src(C, 8)},
             {Instr(Dp4, 3), Dst(OT, 1, 1), Src(V, 0), Src(C, 7), End},
         })},
        {"blur", s_Blur,
         Cat({{0xFFFF0101},
              texT0T1,
              texT2T3,
              Cat({
                  {Instr(Mul, 3), Dst(R, 0), Src(T, 0), Src(C, 0, Alpha)},
                  {Instr(Mad, 4), Dst(R, 0), Src(T, 1), Src(C, 1, Alpha), Src(R, 0)},
                  {Instr(Mad, 4), Dst(R, 0), Src(T, 2), Src(C, 2, Alpha), Src(R, 0)},
                  {Instr(Mad, 4), Dst(R, 0), Src(T, 3), Src(C, 3, Alpha), Src(R, 0), End},
              })})},
        {"smooth shadow pixel program", s_ShadowSmooth,
         Cat({{0xFFFF0100},
              texT0T1,
              addX4Sat,
              {Instr(Add, 3), Dst(R, 0), Src(T, 0), Src(R, 0, 0xE4, Complement)},
              shadowTail})},
        {"smooth shadow level-of-detail program", s_ShadowLod,
         Cat({{0xFFFF0101},
              texT0T1,
              texT2T3,
              Cat({
                  {Instr(Mul, 3), Dst(R, 1), Src(T, 0, 0xE4, Sign), Src(C, 1, Alpha)},
                  {Instr(Mad, 4), Dst(R, 1), Src(T, 2, 0xE4, Sign), Src(C, 2, Alpha), Src(R, 1)},
                  {Instr(Mad, 4, D2), Dst(R, 1), Src(T, 3, 0xE4, Sign), Src(C, 3, Alpha), Src(R, 1)},
                  {Instr(Add, 3, Sat), Dst(R, 1), Src(R, 1), Src(C, 1)},
              }),
              addX4Sat,
              {Instr(Add, 3), Dst(R, 0), Src(R, 1), Src(R, 0, 0xE4, Complement)},
              shadowTail})},
        // The fog lines of the three fog modes, on outputs oFog.x and oT1.
        {"fog mode 1", s_FogBody + "dp4\tr0,\t\tv0,\tc9\r\nexpp\tr0,\t\tr0\r\nmov\toFog.x,\t\tr0.z\r\n",
         Cat({fogBody, dp4Fog, {Instr(Expp, 2), Dst(R, 0), Src(R, 0)}, movFog})},
        {"fog mode 2",
         s_FogBody +
             "dp4\tr0,\t\tv0,\tc9\r\nmul\tr0,\t\tr0,\t\tr0\r\nexpp\tr0,\t\t-r0\r\nmov\toFog.x,\t\tr0.z\r\n",
         Cat({fogBody,
              dp4Fog,
              {Instr(Mul, 3), Dst(R, 0), Src(R, 0), Src(R, 0)},
              {Instr(Expp, 2), Dst(R, 0), Src(R, 0, 0xE4, Negate)},
              movFog})},
        {"fog mode 3", s_FogBody + "dp4\toT1,\t\tv0,\tc9\r\n",
         Cat({fogBody, {Instr(Dp4, 3), Dst(OT, 1), Src(V, 0), Src(C, 9), End}})},
    };

    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        const SAssembled first = Assemble(c.m_Text);
        ASSERT_EQ(first.m_Result, RenderOk) << first.m_Errors;
        EXPECT_EQ(first.m_Tokens, c.m_Expected);
        EXPECT_FALSE(first.m_HasConstants);
        // The same text assembled twice must give identical words.
        EXPECT_EQ(Assemble(c.m_Text).m_Tokens, first.m_Tokens); // the same text, the same tokens

        // The canonical text assembles back into the same tokens.
        std::string text;
        // No constants are passed, since none of these programs produces a constants blob.
        ASSERT_TRUE(DisassembleShader(first.m_Tokens.data(), static_cast<uint32_t>(first.m_Tokens.size()),
                                      nullptr, 0, text));
        const SAssembled again = Assemble(text);
        ASSERT_EQ(again.m_Result, RenderOk) << text << again.m_Errors;
        // Disassembling and reassembling must give back the same words, so the disassembler's text
        // is a lossless form of the stream.
        EXPECT_EQ(again.m_Tokens, first.m_Tokens) << text;
    }
}

TEST(ShaderAssembler, DisassemblyIsCanonicalText)
{
    const SAssembled lod = Assemble(s_ShadowLod);
    std::string text;
    ASSERT_TRUE(
        DisassembleShader(lod.m_Tokens.data(), static_cast<uint32_t>(lod.m_Tokens.size()), nullptr, 0, text));
    // The canonical text drops comments and extra whitespace, separates operands with ", ", and
    // ends each line with "\n".
    EXPECT_EQ(text,
              "ps.1.1\ntex t0\ntex t1\ntex t2\ntex t3\nmul r1, t0_bx2, c1.a\nmad r1, t2_bx2, c2.a, r1\n"
              "mad_d2 r1, t3_bx2, c3.a, r1\nadd_sat r1, r1, c1\nadd_x4_sat r0, v0, c0.a\nadd r0, r1, 1-r0\n"
              "add r0, r0, t1\nadd r0.rgb, r0, c0\n+mov r0.a, t1\n");

    // Vertex-only syntax: a def line, the a0.x address register and relative indexing c[a0.x + n],
    // with uneven spacing.
    const SAssembled vs =
        Assemble("vs.1.1\ndef c3, 1, -0.5, 0.25f, 1e3\nmov a0.x, v1.x\n"
                 "m3x3 r1, v0, c[a0.x + 10]\nmul r2.xw, -r1.yzzx, c[4]\nmov oD0, c[ 2+a0.x ]\n");
    ASSERT_EQ(vs.m_Result, RenderOk) << vs.m_Errors;
    ASSERT_TRUE(DisassembleShader(vs.m_Tokens.data(), static_cast<uint32_t>(vs.m_Tokens.size()),
                                  vs.m_Constants.data(), static_cast<uint32_t>(vs.m_Constants.size()), text));
    // The canonical form writes "0.25f" as 0.25, "1e3" as 1000 and c[4] as c4, reorders c[ 2+a0.x
    // ] to c[a0.x + 2], and shows the xyz mask that m3x3's destination gets.
    EXPECT_EQ(text, "vs.1.1\ndef c3, 1, -0.5, 0.25, 1000\nmov a0.x, v1.x\nm3x3 r1.xyz, v0, c[a0.x + 10]\n"
                    "mul r2.xw, -r1.yzzx, c4\nmov oD0, c[a0.x + 2]\n");
    const SAssembled again = Assemble(text);
    EXPECT_EQ(again.m_Tokens, vs.m_Tokens);
    // Passing the constants back in makes the def line reappear, so a reassembly also reproduces
    // the constants blob.
    EXPECT_EQ(again.m_Constants, vs.m_Constants);

    // Words the assembler never makes are refused.
    const std::vector<std::vector<uint32_t>> bad = {
        {0xFFFE0101},                                      // no end
        {0xFFFE0101, Instr(Mov, 2), Dst(R, 0), Src(V, 0)}, // no end
        {0xFFFE0200, End},                                 // unknown version
        {0xFFFE0101, Instr(Mov, 3), Dst(R, 0), Src(V, 0), Src(V, 1), End},
        {0xFFFE0101, Instr(Mov, 2), Dst(R, 12), Src(V, 0), End}, // register out of range
        {0xFFFE0101, Instr(Tex, 1), Dst(T, 0), End},             // pixel instruction in a vertex stream
        {0xFFFE0101, Instr(60, 0), End},                         // unknown opcode
        {0xFFFE0101, End, End},                                  // words after the end
    };
    // Each stream is refused: no End, an unknown version, a mov with three operand words, r12, a
    // tex word in a vertex stream, opcode 60, or words after End. The text is printed only to help
    // diagnose a failure.
    for (const std::vector<uint32_t>& words : bad)
        EXPECT_FALSE(DisassembleShader(words.data(), static_cast<uint32_t>(words.size()), nullptr, 0, text))
            << text;
}

TEST(ShaderAssembler, DefLinesGiveConstantDefinitionTokens)
{
    // Vertex shaders: declaration tokens, one per def line in text order; the function has none.
    const SAssembled vs = Assemble("vs.1.1\r\ndef c5, 1.5, -2, 0.25f, 1e3\r\nmov oPos, c5\r\n"
                                   "def c95, 0, +1, -0, 3.5e-2\r\n");
    ASSERT_EQ(vs.m_Result, RenderOk) << vs.m_Errors;
    // Each def gives a declaration word and four value bits; the low byte carries the register
    // index (c5 → 0x05, c95 → 0x5F). "-0" keeps its sign bit, "+1", "0.25f" and "1e3" are
    // accepted, and a vertex def after an instruction is allowed.
    EXPECT_EQ(vs.m_Constants,
              (std::vector<uint32_t>{0x82000005, Bits(1.5f), Bits(-2.0f), Bits(0.25f), Bits(1000.0f),
                                     0x8200005F, Bits(0.0f), Bits(1.0f), Bits(-0.0f), Bits(3.5e-2f)}));
    // The function stream holds only the version, the mov and End, with no trace of the def lines.
    EXPECT_EQ(vs.m_Tokens,
              (std::vector<uint32_t>{0xFFFE0101, Instr(Mov, 2), Dst(RastOut, 0), Src(C, 5), End}));

    // Pixel shaders keep their def lines in the function stream.
    const SAssembled ps = Assemble("ps.1.1\ndef c7, 1, 0.5, 0, 1\nmov r0, c7\n");
    ASSERT_EQ(ps.m_Result, RenderOk) << ps.m_Errors;
    EXPECT_FALSE(ps.m_HasConstants);
    // Here def is an instruction of length 5: the constant destination followed by four value
    // words.
    EXPECT_EQ(ps.m_Tokens,
              (std::vector<uint32_t>{0xFFFF0101, Instr(Def, 5), Dst(C, 7), Bits(1.0f), Bits(0.5f), Bits(0.0f),
                                     Bits(1.0f), Instr(Mov, 2), Dst(R, 0), Src(C, 7), End}));

    // A denormal value is stored as zero, so no word of a stream is the end token.
    const SAssembled tiny = Assemble("ps.1.1\ndef c0, 9.18e-41, 0, 0, 0\nmov r0, c0\n");
    ASSERT_EQ(tiny.m_Result, RenderOk) << tiny.m_Errors;
    // Word 3 is the first value word, after the version, the def instruction and its destination;
    // it must be 0.
    EXPECT_EQ(tiny.m_Tokens[3], 0u);
}

TEST(ShaderAssembler, MalformedLinesGiveErrorsWithTheirLineNumbers)
{
    struct SCase
    {
        const char* m_Text;
        const char* m_Error; // the whole error text
    };
    // Each error line reads "(line): message\n". Lines count from 1, including blank and comment
    // lines, and a CR LF ends a line only once. Register names appear lower-cased, and the allowed
    // ranges follow the shader kind and version.
    const SCase cases[] = {
        // unknown instruction, counted after blank and comment lines and CR LF ends
        {"vs.1.1\r\n\r\n// comment\r\nmov r0, v0\r\nfoo r0, v0\r\n", "(5): unknown instruction \"foo\"\n"},
        {"vs.1.1\nmov ?Pos, r0.z\n", "(2): unknown register \"?pos\"\n"},
        {"vs.1.1\nmov ?Pts, r0.z\n", "(2): unknown register \"?pts\"\n"},
        {"ps.1.1\nm4x4 r0, v0, c0\n", "(2): instruction \"m4x4\" is not available in pixel shaders\n"},
        {"vs.1.1\ntex t0\n", "(2): instruction \"tex\" is not available in vertex shaders\n"},
        // registers out of range, by version
        {"vs.1.1\nmov r12, v0\n", "(2): register \"r12\" out of range (r0 to r11)\n"},
        {"vs.1.0\nmov r0, v16\n", "(2): register \"v16\" out of range (v0 to v15)\n"},
        {"vs.1.1\nmov r0, c96\n", "(2): register \"c96\" out of range (c0 to c95)\n"},
        {"vs.1.1\nmov oT8, v0\n", "(2): register \"ot8\" out of range (oT0 to oT7)\n"},
        {"vs.1.1\nm4x4 oPos, v0, c93\n", "(2): matrix \"c93\" runs past the last register\n"},
        {"ps.1.1\ntex t4\n", "(2): register \"t4\" out of range (t0 to t3)\n"},
        {"ps.1.0\nmov r2, v0\n", "(2): register \"r2\" out of range (r0 to r1)\n"},
        {"ps.1.1\nmov r0, c8\n", "(2): register \"c8\" out of range (c0 to c7)\n"},
        {"ps.1.1\nmov r0, c[a0.x]\n", "(2): relative addressing is not available in pixel shaders\n"},
        // versions
        {"ps.1.4\nmov r0, v0\n", "(1): unsupported shader version \"ps.1.4\"\n"},
        {"vs.2.0\n", "(1): unsupported shader version \"vs.2.0\"\n"},
        {"// only a comment\n\nmov r0, v0\n", "(3): version line expected before \"mov r0, v0\"\n"},
        {"", "(1): missing version line\n"},
        {"vs.1.1\nvs.1.1\n", "(2): version line repeated\n"},
        // modifiers
        {"vs.1.1\nadd_sat r0, v0, v1\n", "(2): bad modifier \"_sat\" on \"add\"\n"},
        {"ps.1.1\nadd_x3 r0, v0, v1\n", "(2): bad modifier \"_x3\" on \"add\"\n"},
        {"ps.1.1\nadd_x2_x4 r0, v0, v1\n", "(2): bad modifier \"_x4\" on \"add\"\n"},
        {"ps.1.1\ntex_sat t0\n", "(2): bad modifier \"_sat\" on \"tex\"\n"},
        {"ps.1.1\nmul r0, v0_bx3, v1\n", "(2): bad source modifier \"v0_bx3\"\n"},
        {"vs.1.1\nmov r0, v0_bx2\n", "(2): bad source modifier \"v0_bx2\" in a vertex shader\n"},
        {"ps.1.1\nmov r0, 1-v0_bx2\n", "(2): bad source modifier \"1-v0_bx2\"\n"},
        // masks, swizzles, operands
        {"vs.1.1\nmov r0.yx, v0\n", "(2): bad write mask \"r0.yx\"\n"},
        {"ps.1.1\nmov r0.rg, v0\n", "(2): bad write mask \"r0.rg\"\n"},
        {"ps.1.0\nmov r0, v0.b\n", "(2): bad swizzle \"v0.b\"\n"},
        {"vs.1.1\nmov r0, v0.xyzwx\n", "(2): bad swizzle \"v0.xyzwx\"\n"},
        {"vs.1.1\nmov v0, r0\n", "(2): register \"v0\" cannot be written by \"mov\"\n"},
        {"vs.1.1\nadd a0.x, v0, v1\n", "(2): register \"a0\" cannot be written by \"add\"\n"},
        {"vs.1.1\nmov r0, oPos\n", "(2): register \"opos\" cannot be read\n"},
        {"vs.1.1\nmov oFog.y, r0\n", "(2): bad write mask \"ofog.y\"\n"},
        {"vs.1.1\nmov r0, v0, v1\n", "(2): \"mov\" takes 2 operands, 3 given\n"},
        {"vs.1.1\nadd r0, , v1\n", "(2): missing operand in \"add r0, , v1\"\n"},
        {"vs.1.1\nmov r0, c[a0.y]\n", "(2): bad constant index \"c[a0.y]\"\n"},
        // def
        {"vs.1.1\ndef r0, 1, 2, 3, 4\n", "(2): def needs a constant register, not \"r0\"\n"},
        {"vs.1.1\ndef c0, 1, 2, x, 4\n", "(2): bad value \"x\"\n"},
        {"vs.1.1\ndef c0, 1, 2, inf, 4\n", "(2): bad value \"inf\"\n"},
        {"ps.1.1\ndef c0, 1, 2, 3, 4\ndef c0, 1, 2, 3, 4\n", "(3): constant \"c0\" defined twice\n"},
        {"ps.1.1\nmov r0, v0\ndef c0, 1, 2, 3, 4\n", "(3): def after the first instruction\n"},
        // pixel-shader order, budgets and co-issue
        {"ps.1.1\nmov r0, v0\ntex t0\n",
         "(3): texture instruction \"tex\" after an arithmetic instruction\n"},
        {"ps.1.1\ntex t0\ntex t1\ntex t2\ntex t3\ntex t3\n", "(6): too many texture instructions (4)\n"},
        {"ps.1.1\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov "
         "r0, v0\n"
         "mov r0, v0\n",
         "(10): too many arithmetic instructions (8)\n"},
        {"ps.1.1\nmov r0, v0\n+mov r0.a, v1\n",
         "(3): co-issued instructions must write .rgb and .a of a pair\n"},
        {"ps.1.1\nmov r0.rgb, v0\n+mov r0.rgb, v1\n",
         "(3): co-issued instructions must write .rgb and .a of a pair\n"},
        {"vs.1.1\nmov r0, v0\n+mov r1, v0\n", "(3): co-issue is not available in vertex shaders\n"},
        {"ps.1.1\ntex t0\ntexbem t1, t2\n",
         "(3): \"texbem\" needs an earlier texture register, not \"t2\"\n"},
        // several faulty lines, one error line each
        {"vs.1.1\nfoo\nmov r0, v0\nmov r99, v0\n",
         "(2): unknown instruction \"foo\"\n(4): register \"r99\" out of range (r0 to r11)\n"},
    };
    for (const SCase& c : cases)
    {
        const SAssembled out = Assemble(c.m_Text);
        // Any error fails the whole call with RenderErr_Fail and no tokens, while every faulty
        // line still gets its own error line.
        EXPECT_EQ(out.m_Result, RenderErr_Fail) << c.m_Text;
        EXPECT_TRUE(out.m_Tokens.empty()) << c.m_Text;
        EXPECT_EQ(out.m_Errors, c.m_Error) << c.m_Text;
    }

    // A vertex shader past 128 instruction slots: m4x4 takes 4 of them.
    std::string longText = "vs.1.1\n";
    for (int i = 0; i < 33; ++i)
        longText += "m4x4 r0, v0, c0\n";
    EXPECT_EQ(Assemble(longText).m_Errors, "(34): too many instructions (128 slots)\n");
}

TEST(ShaderAssembler, ReadsNoFurtherThanTheLengthOrAZero)
{
    // Everything after the length, or after a zero byte, is not read.
    const std::string text = std::string("vs.1.1\nmov r0, v0\n") + '\0' + "garbage\n";
    const SAssembled zero = Assemble(text, static_cast<uint32_t>(text.size()));
    ASSERT_EQ(zero.m_Result, RenderOk) << zero.m_Errors;
    EXPECT_EQ(zero.m_Tokens, (std::vector<uint32_t>{0xFFFE0101, Instr(Mov, 2), Dst(R, 0), Src(V, 0), End}));

    // A length of 7 covers only "vs.1.1\n", so "foo" is never seen and the stream is just the
    // version and End.
    const SAssembled cut = Assemble("vs.1.1\nfoo r0\n", 7);
    ASSERT_EQ(cut.m_Result, RenderOk) << cut.m_Errors;
    EXPECT_EQ(cut.m_Tokens, (std::vector<uint32_t>{0xFFFE0101, End}));

    // Upper case, comments after instructions, trailing tabs.
    const SAssembled mixed = Assemble("VS.1.1\t\nMOV oPos, V0 ; position\t\t\nmov r0, v1 // copy\n");
    ASSERT_EQ(mixed.m_Result, RenderOk) << mixed.m_Errors;
    // Upper-case mnemonics and registers assemble like lower case, and both ";" and "//" start a
    // comment after an instruction.
    EXPECT_EQ(mixed.m_Tokens, (std::vector<uint32_t>{0xFFFE0101, Instr(Mov, 2), Dst(RastOut, 0), Src(V, 0),
                                                     Instr(Mov, 2), Dst(R, 0), Src(V, 1), End}));

    // Flags must be 0 and text present; unfilled outputs are reset.
    CRenderRef<CRenderBlob> tokens = CRenderBlob::FromWords({1, 2});
    // Flags other than 0 are refused as an invalid call.
    EXPECT_EQ(AssembleShader("vs.1.1\n", 7, 1, nullptr, &tokens, nullptr), RenderErr_InvalidCall);
    EXPECT_FALSE(tokens);
    // A null text is refused as an invalid call, even with all outputs null.
    EXPECT_EQ(AssembleShader(nullptr, 0, 0, nullptr, nullptr, nullptr), RenderErr_InvalidCall);
}
