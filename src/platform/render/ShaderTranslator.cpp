/*
 * Turns a vertex or pixel shader token stream into GLSL 1.20 source text, and reads vertex
 * declaration token streams. CTranslator parses the whole stream into SInstruction records first,
 * checking the version, instruction lengths, register ranges and modifiers. It emits text only
 * when parsing succeeds, so no partial text is produced. Emit records which constants the program
 * defines before it builds the body, so Register can name them. ShaderDeclarationWalk checks a
 * declaration and hands each constant load to a callback, and ShaderDeclarationParse runs it
 * before laying out the declared inputs and their byte offsets.
 */
#include "platform/render/ShaderTranslator.h"

#include "platform/render/ShaderTokens.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Size of the vertex constant file. It is the length of the emitted uniform array c, the upper
// bound of the clamp on relative addressing, the size of m_Defined, and the limit on declaration
// constant loads.
constexpr uint32_t VertexConstants = 96;

// One decoded operand word. The destination mask and the source swizzle are both read from bit 16
// upward, so only the field matching the operand's role carries meaning.
struct SOperand
{
    uint32_t m_Type;
    uint32_t m_Index;
    bool m_Relative;
    uint32_t m_Mask;     // destination
    uint32_t m_Swizzle;  // source
    uint32_t m_Modifier; // source
};

// One decoded instruction. Up to four operands cover a destination plus the three sources of mad,
// lrp and cnd. m_Def holds the four floats of a def, whose only operand is the constant it sets.
struct SInstruction
{
    uint32_t m_Opcode;
    const SShaderOpcodeInfo* m_Info;
    bool m_CoIssue;
    uint32_t m_Shift;
    bool m_Saturate;
    SOperand m_Operands[4];
    uint32_t m_OperandCount;
    float m_Def[4];
};

// Formats a float as a GLSL literal. %.9g keeps enough digits for a float to read back exactly,
// and ".0" is added when the text has no point, exponent or 'n', so 1.0f becomes "1.0" rather than
// the int "1". Infinities and NaNs become the largest finite float with the input's sign.
std::string FloatText(float value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "%.9g", static_cast<double>(value));
    std::string text = buffer;
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    if (text == "inf" || text == "-inf" || text.find("nan") != std::string::npos)
        text = text[0] == '-' ? "-3.402823466e+38" : "3.402823466e+38";
    return text;
}

// Single-use translator for one token stream. It holds a pointer to the caller's words without
// copying them, so the tokens must outlive Run.
class CTranslator
{
public:
    CTranslator(const uint32_t* tokens, uint32_t wordCount) : m_Tokens(tokens), m_WordCount(wordCount) {}

    // Parse must finish before Emit, because Emit reads m_Program, m_Version and m_IsPixel. On
    // failure text is left untouched and why names the reason and word.
    bool Run(std::string& text, std::string& why)
    {
        if (!Parse(why))
            return false;
        Emit(text);
        return true;
    }

private:
    bool Fail(std::string& why, const std::string& reason, uint32_t at)
    {
        why = reason + " at word " + std::to_string(at);
        return false;
    }

    // Decodes every field whatever the role, then checks them in order. The register number must
    // exist in this version's file. Only a vertex-shader constant source may be relative. The
    // destination bit must match the position. A source modifier must be known. Destinations must
    // be writable registers and sources readable ones.
    bool ReadOperand(uint32_t word, bool destination, SOperand& operand, std::string& why, uint32_t at)
    {
        if ((word & ShaderOperand_Flag) == 0)
            return Fail(why, "operand word expected", at);
        operand.m_Type = (word >> ShaderOperand_TypeShift) & ShaderOperand_TypeMask;
        operand.m_Index = word & ShaderOperand_IndexMask;
        operand.m_Relative = (word & ShaderOperand_Relative) != 0;
        operand.m_Mask = (word >> ShaderOperand_MaskShift) & 0xF;
        operand.m_Swizzle = (word >> ShaderOperand_SwizzleShift) & 0xFF;
        operand.m_Modifier = (word >> ShaderOperand_ModifierShift) & 0xF;
        const uint32_t count = ShaderRegisterCount(m_Version, operand.m_Type);
        // A count of 0 means the version has no registers of this type at all, so any index fails.
        if (count == 0 || operand.m_Index >= count)
            return Fail(why, "register beyond the version", at);
        if (operand.m_Relative && (m_IsPixel || operand.m_Type != ShaderReg_Const || destination))
            return Fail(why, "relative address on a register that takes none", at);
        if (destination != ((word & ShaderOperand_Destination) != 0))
            return Fail(why, destination ? "destination expected" : "source expected", at);
        if (!destination && operand.m_Modifier >= ShaderMod_Count)
            return Fail(why, "unknown source modifier", at);
        if (destination)
        {
            const uint32_t t = operand.m_Type;
            // Pixel programs write only temps and texture registers. Vertex programs write temps,
            // a0 and the three output files.
            const bool writable = m_IsPixel ? t == ShaderReg_Temp || t == ShaderReg_Texture
                                            : t == ShaderReg_Temp || t == ShaderReg_Address ||
                                                  t == ShaderReg_RastOut || t == ShaderReg_ColorOut ||
                                                  t == ShaderReg_TexCoordOut;
            if (!writable)
                return Fail(why, "register not writable", at);
        }
        else if (operand.m_Type == ShaderReg_RastOut || operand.m_Type == ShaderReg_ColorOut ||
                 operand.m_Type == ShaderReg_TexCoordOut || operand.m_Type == ShaderReg_Address)
            return Fail(why, "register not readable", at);
        return true;
    }

    // Walks instruction by instruction from the word after the version. Each instruction word's
    // length field gives the words it owns, so at always lands on the next instruction word or the
    // end word.
    bool Parse(std::string& why)
    {
        if (m_Tokens == nullptr || m_WordCount < 2)
            return Fail(why, "stream cut short", 0);
        m_Version = m_Tokens[0];
        // Every known version has temps, so a zero temp count rejects unknown versions.
        if (ShaderRegisterCount(m_Version, ShaderReg_Temp) == 0)
            return Fail(why, "unknown version", 0);
        m_IsPixel = (m_Version & ShaderToken_KindMask) == ShaderToken_PixelVersion;
        uint32_t at = 1;
        while (true)
        {
            if (at >= m_WordCount)
                return Fail(why, "stream cut short", at);
            const uint32_t word = m_Tokens[at];
            if (word == ShaderToken_End)
                break;
            if (word & ShaderOperand_Flag)
                return Fail(why, "instruction word expected", at);
            SInstruction instruction{};
            instruction.m_Opcode = word & ShaderInstr_OpcodeMask;
            instruction.m_Info = ShaderOpcodeInfo(instruction.m_Opcode);
            const uint8_t kind = m_IsPixel ? ShaderKind_Pixel : ShaderKind_Vertex;
            // The bump-map texture instructions are rejected here even when the opcode table
            // allows them for the shader kind.
            if (instruction.m_Info == nullptr || (instruction.m_Info->m_Kinds & kind) == 0 ||
                instruction.m_Opcode == ShaderOp_TexBem || instruction.m_Opcode == ShaderOp_TexBemL)
                return Fail(why, "unknown instruction " + std::to_string(instruction.m_Opcode), at);
            const uint32_t length = (word >> ShaderInstr_LengthShift) & ShaderInstr_LengthMask;
            const bool isDef = instruction.m_Opcode == ShaderOp_Def;
            // Lengths must match exactly: nop takes 0 words, def 5 (constant plus four floats),
            // and every other instruction one destination plus its sources.
            const uint32_t expected = instruction.m_Opcode == ShaderOp_Nop ? 0
                                      : isDef                              ? 5
                                              : 1u + instruction.m_Info->m_Sources;
            if (length != expected)
                return Fail(why, "instruction length " + std::to_string(length), at);
            // Ensures words at+1 .. at+length lie inside the stream. Example: wordCount 5, at 1,
            // length 3 passes because 3 < 4, reading words 2 to 4. The earlier at < m_WordCount
            // check keeps the subtraction from wrapping.
            if (length >= m_WordCount - at)
                return Fail(why, "stream cut short", at);
            instruction.m_CoIssue = (word & ShaderInstr_CoIssue) != 0;
            instruction.m_Shift = (word >> ShaderInstr_ResultShiftShift) & 3;
            instruction.m_Saturate = (word & ShaderInstr_Saturate) != 0;
            // Co-issue is accepted only in pixel programs and never on the first instruction,
            // because Emit pairs it with the one before.
            if (instruction.m_CoIssue && (!m_IsPixel || m_Program.empty()))
                return Fail(why, "co-issue without an instruction before", at);
            if ((instruction.m_Shift != 0 || instruction.m_Saturate) && !m_IsPixel)
                return Fail(why, "result modifier in a vertex program", at);
            // The target word must be a direct constant register in range. Its destination bit is
            // not examined. The four float words are copied bit for bit.
            if (isDef)
            {
                // def names the constant it sets.
                const uint32_t target = m_Tokens[at + 1];
                SOperand& d = instruction.m_Operands[0];
                d.m_Type = (target >> ShaderOperand_TypeShift) & ShaderOperand_TypeMask;
                d.m_Index = target & ShaderOperand_IndexMask;
                if ((target & ShaderOperand_Flag) == 0 || d.m_Type != ShaderReg_Const ||
                    (target & ShaderOperand_Relative) != 0 ||
                    d.m_Index >= ShaderRegisterCount(m_Version, ShaderReg_Const))
                    return Fail(why, "def of a register other than a constant", at + 1);
                std::memcpy(instruction.m_Def, m_Tokens + at + 2, sizeof(instruction.m_Def));
                instruction.m_OperandCount = 1;
            }
            else
            {
                // Operand 0 is read as the destination and the rest as sources.
                for (uint32_t i = 0; i < length; ++i)
                    if (!ReadOperand(m_Tokens[at + 1 + i], i == 0, instruction.m_Operands[i], why,
                                     at + 1 + i))
                        return false;
                instruction.m_OperandCount = length;
            }
            m_Program.push_back(instruction);
            at += 1 + length;
        }
        // The end word must be the last word of the stream. Any word after it fails.
        if (at + 1 != m_WordCount)
            return Fail(why, "words after the end", at);
        return true;
    }

    // Maps an operand to a GLSL variable name as declared by Emit. Pixel inputs map to v0 as
    // gl_Color and any other to gl_SecondaryColor. Relative constants index c with a0 plus the
    // offset, clamped to 0..95. Constants set by a def read the k<n> constant. Other constants
    // read pc in pixel programs and c in vertex ones.
    std::string Register(const SOperand& operand) const
    {
        const std::string index = std::to_string(operand.m_Index);
        switch (operand.m_Type)
        {
        case ShaderReg_Temp:
            return "r" + index;
        case ShaderReg_Input:
            return m_IsPixel ? (operand.m_Index == 0 ? "gl_Color" : "gl_SecondaryColor") : "v" + index;
        case ShaderReg_Const:
            if (operand.m_Relative)
                return "c[clamp(a0 + " + index + ", 0, " + std::to_string(VertexConstants - 1) + ")]";
            // m_Defined is filled at the start of Emit, before any body text is built, so this
            // sees every def in the program, including ones placed after the read.
            if (m_Defined[operand.m_Index])
                return "k" + index;
            return (m_IsPixel ? "pc[" : "c[") + index + "]";
        case ShaderReg_Address:
            return "vec4(float(a0))";
        case ShaderReg_Texture:
            return "t" + index;
        case ShaderReg_RastOut:
            return operand.m_Index == 0 ? "oPos" : operand.m_Index == 1 ? "oFog" : "oPts";
        case ShaderReg_ColorOut:
            return "oD" + index;
        default:
            return "oT" + index;
        }
    }

    // Appends the swizzle, two bits per component starting at x, then wraps the value in its
    // modifier. The identity 0xE4 adds nothing. 0x00 adds ".xxxx". A bias-negate on r0.x gives
    // "(0.5 - r0.xxxx)".
    std::string Source(const SOperand& operand) const
    {
        std::string value = Register(operand);
        if (operand.m_Swizzle != ShaderSwizzle_Identity)
        {
            value += ".";
            for (int i = 0; i < 4; ++i)
                value += "xyzw"[(operand.m_Swizzle >> (2 * i)) & 3];
        }
        switch (operand.m_Modifier)
        {
        case ShaderMod_Negate:
            return "(-" + value + ")";
        case ShaderMod_Bias:
            return "(" + value + " - 0.5)";
        case ShaderMod_BiasNegate:
            return "(0.5 - " + value + ")";
        case ShaderMod_Sign:
            return "(2.0 * " + value + " - 1.0)";
        case ShaderMod_SignNegate:
            return "(1.0 - 2.0 * " + value + ")";
        case ShaderMod_Complement:
            return "(1.0 - " + value + ")";
        default:
            return value;
        }
    }

    // The vec4 an instruction computes (before the result modifiers).
    std::string Expression(const SInstruction& in) const
    {
        // s(i) is the fully formatted source i. Operand 0 is the destination, so sources start at
        // 1.
        auto s = [&](uint32_t i) { return Source(in.m_Operands[i]); };
        // Scalar instructions read the last selected component.
        auto scalar = [&](uint32_t i) { return s(i) + ".w"; };
        // Each output component is a dot of the first source with consecutive registers starting
        // at the second source's index, and components past rows are 0.0. With three, only xyz
        // take part. Example: m3x3 with c4 gives dot(s.xyz, c4.xyz), then the same with c5 and c6,
        // then 0.0. A direct register past the version's count reads vec4(0.0). Relative rows rely
        // on the clamp in Register.
        auto matrix = [&](uint32_t rows, bool three)
        {
            std::string out = "vec4(";
            const SOperand& base = in.m_Operands[2];
            for (uint32_t row = 0; row < 4; ++row)
            {
                if (row > 0)
                    out += ", ";
                if (row >= rows)
                {
                    out += "0.0";
                    continue;
                }
                SOperand next = base;
                next.m_Index = base.m_Index + row;
                const bool inside =
                    next.m_Relative || next.m_Index < ShaderRegisterCount(m_Version, next.m_Type);
                const std::string reg = inside ? Source(next) : "vec4(0.0)";
                out += three ? "dot(" + s(1) + ".xyz, " + reg + ".xyz)" : "dot(" + s(1) + ", " + reg + ")";
            }
            return out + ")";
        };
        switch (in.m_Opcode)
        {
        case ShaderOp_Mov:
            return s(1);
        case ShaderOp_Add:
            return s(1) + " + " + s(2);
        case ShaderOp_Sub:
            return s(1) + " - " + s(2);
        case ShaderOp_Mad:
            return s(1) + " * " + s(2) + " + " + s(3);
        case ShaderOp_Mul:
            return s(1) + " * " + s(2);
        case ShaderOp_Rcp:
            return "vec4(" + scalar(1) + " == 1.0 ? 1.0 : 1.0 / " + scalar(1) + ")";
        case ShaderOp_Rsq:
            return "vec4(inversesqrt(abs(" + scalar(1) + ")))";
        case ShaderOp_Dp3:
            return "vec4(dot(" + s(1) + ".xyz, " + s(2) + ".xyz))";
        case ShaderOp_Dp4:
            return "vec4(dot(" + s(1) + ", " + s(2) + "))";
        case ShaderOp_Min:
            return "min(" + s(1) + ", " + s(2) + ")";
        case ShaderOp_Max:
            return "max(" + s(1) + ", " + s(2) + ")";
        case ShaderOp_Slt:
            return "vec4(lessThan(" + s(1) + ", " + s(2) + "))";
        case ShaderOp_Sge:
            return "vec4(greaterThanEqual(" + s(1) + ", " + s(2) + "))";
        case ShaderOp_Exp:
        case ShaderOp_Expp:
            return "vec4(exp2(" + scalar(1) + "))";
        case ShaderOp_Log:
        case ShaderOp_Logp:
            // Zero gives the most negative finite float. Anything else gives log2 of its absolute
            // value, so negative inputs do not yield NaN.
            return "vec4(" + scalar(1) + " == 0.0 ? -3.402823466e+38 : log2(abs(" + scalar(1) + ")))";
        case ShaderOp_Lit:
            return "Lit(" + s(1) + ")";
        case ShaderOp_Dst:
            return "vec4(1.0, " + s(1) + ".y * " + s(2) + ".y, " + s(1) + ".z, " + s(2) + ".w)";
        case ShaderOp_Lrp:
            // mix(a, b, f) is a + f*(b - a), so the first source weights the second against the
            // third.
            return "mix(" + s(3) + ", " + s(2) + ", " + s(1) + ")";
        case ShaderOp_Frc:
            return "fract(" + s(1) + ")";
        case ShaderOp_M4x4:
            return matrix(4, false);
        case ShaderOp_M4x3:
            return matrix(3, false);
        case ShaderOp_M3x4:
            return matrix(4, true);
        case ShaderOp_M3x3:
            return matrix(3, true);
        case ShaderOp_M3x2:
            return matrix(2, true);
        case ShaderOp_Cnd:
            // The selector is only the w of the first source after its swizzle and modifier.
            return "(" + s(1) + ".w > 0.5 ? " + s(2) + " : " + s(3) + ")";
        default:
            return "vec4(0.0)";
        }
    }

    // Turns a 4-bit write mask into component letters, x in bit 0. Example: 0b0101 gives "xz".
    static std::string Mask(uint32_t mask)
    {
        std::string text;
        for (int i = 0; i < 4; ++i)
            if (mask & (1u << i))
                text += "xyzw"[i];
        return text;
    }

    // Writes value (a vec4 expression) to the destination under its mask, with
    // the result modifiers of a pixel program.
    std::string Write(const SInstruction& in, const std::string& value) const
    {
        const SOperand& d = in.m_Operands[0];
        std::string result = value;
        if (m_IsPixel)
        {
            static const char* const shifts[] = {"", " * 2.0", " * 4.0", " * 0.5"};
            // The shift is applied before the clamp, and unsaturated results clamp to -1..1.
            // Example: 0.8 under _x2 becomes 1.6 and is stored as 1.0.
            result = "clamp((" + value + ")" + shifts[in.m_Shift] +
                     (in.m_Saturate ? ", 0.0, 1.0)" : ", -1.0, 1.0)");
        }
        // a0 is an int, loaded by rounding x to the nearest integer whatever the mask. Example:
        // 2.6 gives floor(3.1) = 3.
        if (d.m_Type == ShaderReg_Address)
            return "    a0 = int(floor((" + result + ").x + 0.5));\n";
        const std::string mask = Mask(d.m_Mask);
        // With no component selected the instruction emits nothing.
        if (mask.empty())
            return "";
        return "    " + Register(d) + "." + mask + " = (" + result + ")." + mask + ";\n";
    }

    void Emit(std::string& text)
    {
        // Defined constants replace the caller's wherever they are read directly.
        std::string defs;
        // Only the first def of each constant is emitted and marked, so a later def of the same
        // register is ignored.
        for (const SInstruction& in : m_Program)
            if (in.m_Opcode == ShaderOp_Def && !m_Defined[in.m_Operands[0].m_Index])
            {
                m_Defined[in.m_Operands[0].m_Index] = true;
                defs += "const vec4 k" + std::to_string(in.m_Operands[0].m_Index) + " = vec4(" +
                        FloatText(in.m_Def[0]) + ", " + FloatText(in.m_Def[1]) + ", " +
                        FloatText(in.m_Def[2]) + ", " + FloatText(in.m_Def[3]) + ");\n";
            }
        std::string body;
        bool usesLit = false;
        bool writesPointSize = false;
        // Nop and def produce no statements. The three texture instructions write their texture
        // register directly and take no result modifiers. Everything else goes through Expression
        // and Write.
        for (size_t i = 0; i < m_Program.size(); ++i)
        {
            const SInstruction& in = m_Program[i];
            switch (in.m_Opcode)
            {
            case ShaderOp_Nop:
                continue;
            case ShaderOp_Def:
                continue;
            case ShaderOp_TexCoord:
            {
                const std::string t = std::to_string(in.m_Operands[0].m_Index);
                body += "    t" + t + " = clamp(gl_TexCoord[" + t + "], 0.0, 1.0);\n";
                continue;
            }
            case ShaderOp_TexKill:
            {
                const std::string t = std::to_string(in.m_Operands[0].m_Index);
                body += "    if (any(lessThan(gl_TexCoord[" + t + "].xyz, vec3(0.0)))) discard;\n";
                continue;
            }
            case ShaderOp_Tex:
            {
                const std::string t = std::to_string(in.m_Operands[0].m_Index);
                body += "    t" + t + " = Sample" + t + "(gl_TexCoord[" + t + "]);\n";
                continue;
            }
            default:
                break;
            }
            usesLit |= in.m_Opcode == ShaderOp_Lit;
            // oPts is rasterizer output 2. Writing it turns on the point-size uniform and
            // assignment below.
            writesPointSize |= in.m_OperandCount > 0 && in.m_Operands[0].m_Type == ShaderReg_RastOut &&
                               in.m_Operands[0].m_Index == 2;
            // A co-issued pair reads before either writes.
            const bool pairs = i + 1 < m_Program.size() && m_Program[i + 1].m_CoIssue;
            // Both expressions go into locals before either store, so the co-issued instruction
            // still reads values from before its partner's write. The partner is consumed here by
            // the extra ++i.
            if (pairs)
            {
                const SInstruction& next = m_Program[i + 1];
                body += "    {\n    vec4 first = " + Expression(in) +
                        ";\n    vec4 second = " + Expression(next) + ";\n";
                body += "    " + Write(in, "first") + "    " + Write(next, "second") + "    }\n";
                ++i;
                continue;
            }
            body += Write(in, Expression(in));
        }

        text.clear();
        text += "#version 120\n";
        if (m_IsPixel)
        {
            // Per texture stage 0..3, the stage's sampler and its SampleN function are chosen when
            // the shader is compiled. The 2D path uses a projective lookup that divides the
            // coordinate by its w.
            text += "uniform vec4 pc[8];\n";
            // A stage holding a cube texture is compiled with S<n>_CUBE defined.
            for (int i = 0; i < 4; ++i)
            {
                const std::string n = std::to_string(i);
                text += "#ifdef S" + n + "_CUBE\nuniform samplerCube s" + n + ";\nvec4 Sample" + n +
                        "(vec4 c) { return textureCube(s" + n + ", c.xyz); }\n#else\nuniform sampler2D s" +
                        n + ";\nvec4 Sample" + n + "(vec4 c) { return texture2DProj(s" + n +
                        ", c); }\n#endif\n";
            }
            text += defs;
            text += "void main()\n{\n";
            // Pixel programs have only r0 and r1 as temps. The fragment color is r0 clamped to
            // 0..1 after the body.
            text += "    vec4 r0 = vec4(0.0);\n    vec4 r1 = vec4(0.0);\n";
            for (int i = 0; i < 4; ++i)
                text += "    vec4 t" + std::to_string(i) + " = vec4(0.0);\n";
            text += body;
            // Fog follows the program, by the mode compiled in (FOG_LINEAR, FOG_EXP, FOG_EXP2).
            text +=
                "    vec4 color = clamp(r0, 0.0, 1.0);\n"
                "#if defined(FOG_LINEAR)\n"
                "    float fog = (gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale;\n"
                "#elif defined(FOG_EXP)\n"
                "    float fog = exp(-gl_Fog.density * gl_FogFragCoord);\n"
                "#elif defined(FOG_EXP2)\n"
                "    float fog = exp(-(gl_Fog.density * gl_FogFragCoord) * (gl_Fog.density * "
                "gl_FogFragCoord));\n"
                "#else\n"
                "    float fog = 1.0;\n"
                "#endif\n"
                "    gl_FragColor = vec4(mix(gl_Fog.color.rgb, color.rgb, clamp(fog, 0.0, 1.0)), color.a);\n"
                "}\n";
            return;
        }
        // The constant array length must stay equal to VertexConstants, which the relative-address
        // clamp assumes.
        text += "uniform vec4 c[96];\nuniform vec2 s_PixelOffset;\n" + defs;
        if (writesPointSize)
            text += "uniform vec2 s_PointRange;\n";
        // All sixteen input registers are declared as attributes whether the program reads them or
        // not.
        for (int i = 0; i < 16; ++i)
            text += "attribute vec4 v" + std::to_string(i) + ";\n";
        if (usesLit)
            text += "vec4 Lit(vec4 s)\n{\n    float power = clamp(s.w, -128.0, 128.0);\n"
                    "    return vec4(1.0, max(s.x, 0.0), s.x > 0.0 && s.y > 0.0 ? pow(s.y, power) : 0.0, "
                    "1.0);\n}\n";
        text += "void main()\n{\n";
        for (int i = 0; i < 12; ++i)
            text += "    vec4 r" + std::to_string(i) + " = vec4(0.0);\n";
        text += "    int a0 = 0;\n    vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n    vec4 oFog = vec4(1.0);\n"
                "    vec4 oPts = vec4(1.0);\n    vec4 oD0 = vec4(0.0);\n    vec4 oD1 = vec4(0.0);\n";
        for (int i = 0; i < 8; ++i)
            text += "    vec4 oT" + std::to_string(i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
        text += body;
        // Negates y and adds the pixel offset scaled by w, so after the perspective divide the
        // shift is the same in every screen position.
        text +=
            "    gl_Position = vec4(oPos.x + s_PixelOffset.x * oPos.w, -oPos.y + s_PixelOffset.y * oPos.w, "
            "oPos.z, oPos.w);\n";
        // User clip planes apply to the clip-space position.
        text += "    gl_ClipVertex = oPos;\n";
        // oFog.x is clamped to 0..1 and inverted into the fog coordinate that the pixel shader's
        // fog formulas read.
        text += "    gl_FogFragCoord = 1.0 - clamp(oFog.x, 0.0, 1.0);\n";
        // A program that writes oPts sizes its points (within the device's
        // limits); others leave the size to the render state.
        if (writesPointSize)
            text += "    gl_PointSize = clamp(oPts.x, s_PointRange.x, s_PointRange.y);\n";
        text +=
            "    gl_FrontColor = clamp(oD0, 0.0, 1.0);\n    gl_FrontSecondaryColor = clamp(oD1, 0.0, 1.0);\n";
        for (int i = 0; i < 8; ++i)
            text += "    gl_TexCoord[" + std::to_string(i) + "] = oT" + std::to_string(i) + ";\n";
        text += "}\n";
    }

    // Caller-owned tokens, only read.
    const uint32_t* m_Tokens;
    uint32_t m_WordCount;
    uint32_t m_Version = 0;
    bool m_IsPixel = false;
    std::vector<SInstruction> m_Program;
    // Marks constants with a def, indexed by register number. It is filled by Emit and read by
    // Register.
    bool m_Defined[VertexConstants] = {};
};
} // namespace

// Clears both outputs first, so a failed translation leaves text empty and why set.
bool ShaderTranslate(const uint32_t* tokens, uint32_t wordCount, std::string& text, std::string& why)
{
    text.clear();
    why.clear();
    CTranslator translator(tokens, wordCount);
    return translator.Run(text, why);
}

// Reads tokens by their top three bits. Stream and register tokens take one word and are passed
// over. A constant load takes one word plus four floats per register. Each loaded register goes to
// load in ascending order, and load must be callable. Success requires the end token within
// wordCount.
bool ShaderDeclarationWalk(const uint32_t* declaration, uint32_t wordCount,
                           void (*load)(void* context, uint32_t reg, const float* values), void* context,
                           std::string& why)
{
    uint32_t at = 0;
    while (true)
    {
        if (declaration == nullptr || at >= wordCount)
        {
            why = "declaration cut short at word " + std::to_string(at);
            return false;
        }
        const uint32_t word = declaration[at];
        if (word == ShaderDecl_End)
            return true;
        if ((word & 0xE0000000u) == ShaderDecl_Stream || (word & 0xE0000000u) == ShaderDecl_Register)
        {
            ++at;
            continue;
        }
        if ((word & 0xE0000000u) != ShaderDecl_Constant)
        {
            why = "unknown declaration token at word " + std::to_string(at);
            return false;
        }
        const uint32_t count = (word >> ShaderDecl_ConstantCountShift) & 0xF;
        const uint32_t first = word & ShaderDecl_ConstantRegisterMask;
        // first is at most 127 and count at most 15, so the sum cannot wrap. Example: first 90
        // with count 8 fails because 98 > 96.
        if (first + count > VertexConstants)
        {
            why = "constants beyond c95 at word " + std::to_string(at);
            return false;
        }
        // Requires the floats and at least one further word for the next token. Example: at 0 with
        // count 2 needs wordCount above 8. The 64-bit product avoids overflow.
        if (4ull * count >= wordCount - at)
        {
            why = "declaration cut short at word " + std::to_string(at);
            return false;
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            float values[4];
            std::memcpy(values, declaration + at + 1 + 4 * i, sizeof(values));
            load(context, first + i, values);
        }
        at += 1 + 4 * count;
    }
}

// Bytes each declared type occupies in a vertex. The colour and byte types take 4, and short4
// takes 8. Unknown types give 0, which the parser treats as invalid.
uint32_t ShaderDeclTypeBytes(uint32_t type)
{
    static const uint32_t bytes[ShaderDeclType_Count] = {4, 8, 12, 16, 4, 4, 4, 8};
    return type < ShaderDeclType_Count ? bytes[type] : 0;
}

// The walk must succeed first. It proves the end token lies within wordCount, so the loop below
// indexes declaration without bounds checks.
bool ShaderDeclarationParse(const uint32_t* declaration, uint32_t wordCount, SShaderDeclaration& out,
                            std::string& why)
{
    out = {};
    // The constant loads are checked by the walk; the rest is read here.
    if (!ShaderDeclarationWalk(
            declaration, wordCount, [](void*, uint32_t, const float*) {}, nullptr, why))
        return false;
    uint32_t declared = 0;
    uint32_t at = 0;
    auto fail = [&](const char* reason)
    {
        why = std::string(reason) + " at word " + std::to_string(at);
        return false;
    };
    while (declaration[at] != ShaderDecl_End)
    {
        const uint32_t word = declaration[at];
        const uint32_t kind = word & 0xE0000000u;
        if (kind == ShaderDecl_Constant)
        {
            at += 1 + 4 * ((word >> ShaderDecl_ConstantCountShift) & 0xF);
            continue;
        }
        if (kind == ShaderDecl_Stream && (word & ~ShaderDecl_Stream) != 0)
            return fail("stream other than 0");
        // A skip token takes the register kind with bit 28 set. Its bits 16-19 count 4-byte words
        // of the vertex that no register reads.
        if (kind == ShaderDecl_Register && (word & ShaderDecl_Skip) != 0)
        {
            if ((word & ~(ShaderDecl_Register | ShaderDecl_Skip | 0xF0000u)) != 0)
                return fail("unknown skip token");
            out.m_Size += 4 * ((word >> ShaderDecl_TypeShift) & 0xF);
        }
        else if (kind == ShaderDecl_Register)
        {
            const uint32_t reg = word & ShaderDecl_RegisterMask;
            const uint32_t type = (word >> ShaderDecl_TypeShift) & 0xF;
            if ((word & ~(ShaderDecl_Register | 0xF0000u | ShaderDecl_RegisterMask)) != 0 ||
                ShaderDeclTypeBytes(type) == 0)
                return fail("unknown register token");
            // declared keeps one bit per input register, so a register named twice is rejected.
            if (reg >= 16 || (declared & (1u << reg)) != 0)
                return fail("input register beyond v15 or declared twice");
            declared |= 1u << reg;
            // Each input's offset is the vertex size so far. Example: v0 float3 then v3 color
            // gives offsets 0 and 12 and a size of 16.
            out.m_Inputs.push_back({reg, type, out.m_Size});
            out.m_Size += ShaderDeclTypeBytes(type);
        }
        ++at;
    }
    // Counts the words the declaration used, including the end token.
    out.m_Words = at + 1;
    return true;
}
