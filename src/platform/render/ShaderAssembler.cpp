/*
 * Assembles vertex and pixel shader text (versions 1.0 and 1.1) into token words, and disassembles
 * tokens back into text. CAssembler::Run feeds the text line by line to Line, which strips
 * comments and lowercases. The first non-empty line must be a version line; after that,
 * Instruction parses each line and encodes its operands through Destination, Source and Register,
 * while Count enforces per-kind limits. Every error goes through Fail, and a single error means no
 * tokens are returned. Vertex-shader definitions go to a separate constants stream, pixel ones
 * into the tokens. The disassembler rejects any word it cannot fully account for.
 */
#include "platform/render/ShaderAssembler.h"

#include "platform/render/ShaderTokens.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Beyond 32 error lines, one "too many errors" line is written and the rest are only counted.
constexpr uint32_t MaxErrorLines = 32;
// Limits: 128 instruction slots for vertex shaders; 4 texture and 8 arithmetic instructions for
// pixel shaders; 96 constant registers tracked by m_Defined.
constexpr uint32_t VertexSlotLimit = 128;
constexpr uint32_t PixelTextureLimit = 4;
constexpr uint32_t PixelArithmeticLimit = 8;
constexpr uint32_t MaxConstants = 96;
// Pixel write masks: bits 0..2 are .rgb and bit 3 is .a; these are the only partial masks pixel
// shaders accept, and co-issued pairs must use them.
constexpr uint32_t MaskRgb = 0x7;
constexpr uint32_t MaskAlpha = 0x8;

// Newline is excluded because Run has already split lines at '\n'.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Only lowercase letters count, because Line lowercases the text before anything parses it.
bool IsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A word of the text as an error line shows it: quoted, at most 32 characters.
std::string Quote(std::string_view word)
{
    std::string quoted = "\"";
    quoted.append(word.substr(0, 32));
    if (word.size() > 32)
        quoted += "...";
    return quoted + "\"";
}

// Decimal register number of 1 to 3 digits covering the whole text.
bool ParseNumber(std::string_view s, uint32_t& value)
{
    if (s.empty() || s.size() > 3)
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

// Component of a mask or swizzle letter (x y z w or r g b a); -1 otherwise.
int Component(char c)
{
    switch (c)
    {
    case 'x':
    case 'r':
        return 0;
    case 'y':
    case 'g':
        return 1;
    case 'z':
    case 'b':
        return 2;
    case 'w':
    case 'a':
        return 3;
    default:
        return -1;
    }
}

// The array order must follow the ShaderReg numbering; unknown types print as "?".
const char* RegisterPrefix(uint32_t type)
{
    static constexpr const char* s_Prefixes[ShaderReg_Count] = {"r", "v", "c", "a", "t", "o", "oD", "oT"};
    return type < ShaderReg_Count ? s_Prefixes[type] : "?";
}

const char* RastOutName(uint32_t index)
{
    static constexpr const char* s_Names[3] = {"oPos", "oFog", "oPts"};
    return index < 3 ? s_Names[index] : "?";
}

// A register parsed from text; m_IsRelative is set only for c[...] forms that include a0.x.
struct SRegister
{
    uint32_t m_Type = 0;
    uint32_t m_Index = 0;
    bool m_IsRelative = false;
};

// Holds parse state that spans lines (version, counters, pairing, defined constants). The public
// vectors and string are the results Run leaves behind.
class CAssembler
{
public:
    explicit CAssembler(std::string_view text) : m_Text(text) {}

    bool Run();

    std::vector<uint32_t> m_Tokens;
    std::vector<uint32_t> m_Constants;
    std::string m_Errors;

private:
    bool Fail(const std::string& message);
    void Line(std::string_view line);
    bool Version(std::string_view word);
    bool Instruction(std::string_view line);
    bool Define(const std::vector<std::string_view>& operands);
    bool Register(std::string_view text, SRegister& reg);
    bool Destination(std::string_view text, uint32_t opcode, const SShaderOpcodeInfo& info, uint32_t& word,
                     uint32_t& mask);
    bool Source(std::string_view text, uint32_t& word, SRegister& reg);
    bool Count(const SShaderOpcodeInfo& info, bool coIssue, uint32_t mask);

    std::string_view m_Text;
    // Counts every line, including blank ones, so error lines match the text's line numbers.
    uint32_t m_LineNumber = 0;
    // 0 until a version line is accepted; non-zero later means every line goes to Instruction.
    uint32_t m_Version = 0;
    bool m_IsPixel = false;
    // Set when the first non-empty line is not a valid version, which ends the run at once.
    bool m_Stop = false;
    uint32_t m_ErrorCount = 0;
    bool m_SeenInstruction = false;
    bool m_SeenArithmetic = false;
    // Ensures the slot overflow is reported once, not on every later instruction.
    bool m_SlotsReported = false;
    uint32_t m_Slots = 0;
    uint32_t m_TextureCount = 0;
    uint32_t m_ArithmeticCount = 0;
    bool m_CanPair = false; // the last instruction can take a co-issued one
    uint32_t m_LastMask = 0;
    bool m_Defined[MaxConstants] = {};
};

// Always returns false, so callers can write return Fail(...). The count keeps rising past the cap
// so Run still sees the failure.
bool CAssembler::Fail(const std::string& message)
{
    if (m_ErrorCount < MaxErrorLines)
        m_Errors += "(" + std::to_string(m_LineNumber) + "): " + message + "\n";
    else if (m_ErrorCount == MaxErrorLines)
        m_Errors += "(" + std::to_string(m_LineNumber) + "): too many errors\n";
    ++m_ErrorCount;
    return false;
}

bool CAssembler::Run()
{
    size_t start = 0;
    // A final line without '\n' is still processed; a trailing '\n' does not add an empty extra
    // line.
    while (start < m_Text.size() && !m_Stop)
    {
        size_t end = m_Text.find('\n', start);
        if (end == std::string_view::npos)
            end = m_Text.size();
        ++m_LineNumber;
        Line(m_Text.substr(start, end - start));
        start = end + 1;
    }
    if (m_Version == 0 && !m_Stop)
    {
        m_LineNumber = m_LineNumber == 0 ? 1 : m_LineNumber;
        Fail("missing version line");
    }
    // Any error means no end token and no output.
    if (m_ErrorCount != 0)
        return false;
    m_Tokens.push_back(ShaderToken_End);
    return true;
}

void CAssembler::Line(std::string_view line)
{
    // Comments run from "//" or ';' to the end of the line.
    const size_t slashes = line.find("//");
    if (slashes != std::string_view::npos)
        line = line.substr(0, slashes);
    const size_t semicolon = line.find(';');
    if (semicolon != std::string_view::npos)
        line = line.substr(0, semicolon);
    line = Trim(line);
    if (line.empty())
        return;
    // All later matching uses this lowercase copy, so "MOV R0, V0" and "mov r0, v0" assemble the
    // same.
    std::string lower(line);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (m_Version == 0)
    {
        if (!Version(lower))
            m_Stop = true;
        return;
    }
    // A second version line is an error, but the run continues.
    if (lower.starts_with("vs.") || lower.starts_with("ps."))
    {
        Fail("version line repeated");
        return;
    }
    Instruction(lower);
}

// Index i gives the kind (i >= 2 means pixel) and the minor version (i & 1); 0x100 is major
// version 1. For example "ps.1.1" has i = 3 and becomes PixelVersion | 0x101.
bool CAssembler::Version(std::string_view word)
{
    static constexpr const char* s_Versions[] = {"vs.1.0", "vs.1.1", "ps.1.0", "ps.1.1"};
    for (uint32_t i = 0; i < 4; ++i)
        if (word == s_Versions[i])
        {
            m_IsPixel = i >= 2;
            m_Version = (m_IsPixel ? ShaderToken_PixelVersion : ShaderToken_VertexVersion) | 0x100 | (i & 1);
            m_Tokens.push_back(m_Version);
            return true;
        }
    if (word.starts_with("vs.") || word.starts_with("ps."))
        return Fail("unsupported shader version " + Quote(word));
    return Fail("version line expected before " + Quote(word));
}

bool CAssembler::Register(std::string_view text, SRegister& reg)
{
    reg = SRegister();
    uint32_t index = 0;
    std::string_view digits;
    // Rasteriser outputs have fixed names and no number.
    if (text == "opos" || text == "ofog" || text == "opts")
    {
        reg.m_Type = ShaderReg_RastOut;
        reg.m_Index = text == "opos" ? 0 : text == "ofog" ? 1 : 2;
        return true;
    }
    // oD and oT take their number from the text after the two letters.
    if (text.starts_with("od") || text.starts_with("ot"))
    {
        reg.m_Type = text[1] == 'd' ? ShaderReg_ColorOut : ShaderReg_TexCoordOut;
        digits = text.substr(2);
    }
    else if (text.starts_with("c["))
    {
        if (text.back() != ']')
            return Fail("bad constant index " + Quote(text));
        reg.m_Type = ShaderReg_Const;
        std::string_view inside = text.substr(2, text.size() - 3);
        bool hasNumber = false;
        while (!inside.empty())
        {
            const size_t plus = inside.find('+');
            const std::string_view term = inside.substr(0, plus);
            if (term == "a0.x" && !reg.m_IsRelative)
                reg.m_IsRelative = true;
            else if (!hasNumber && ParseNumber(term, index))
                hasNumber = true;
            else
                return Fail("bad constant index " + Quote(text));
            if (plus == std::string_view::npos)
                break;
            inside.remove_prefix(plus + 1);
            if (inside.empty())
                return Fail("bad constant index " + Quote(text));
        }
        if (!hasNumber && !reg.m_IsRelative)
            return Fail("bad constant index " + Quote(text));
        if (reg.m_IsRelative && m_IsPixel)
            return Fail("relative addressing is not available in pixel shaders");
    }
    else if (!text.empty() && std::strchr("rvcta", text[0]) != nullptr)
    {
        static constexpr char s_Letters[] = "rvcat";
        static constexpr uint32_t s_Types[] = {ShaderReg_Temp, ShaderReg_Input, ShaderReg_Const,
                                               ShaderReg_Address, ShaderReg_Texture};
        reg.m_Type = s_Types[std::strchr(s_Letters, text[0]) - s_Letters];
        digits = text.substr(1);
    }
    else
        return Fail("unknown register " + Quote(text));
    // The c[...] form already parsed its number, or has index 0 when it only names a0.x.
    if (!text.starts_with("c[") && !ParseNumber(digits, index))
        return Fail("unknown register " + Quote(text));
    // A count of 0 means this shader kind and version have no registers of this type.
    const uint32_t count = ShaderRegisterCount(m_Version, reg.m_Type);
    if (count == 0)
        return Fail("register " + Quote(text) + " is not available in " +
                    (m_IsPixel ? "pixel shaders" : "vertex shaders"));
    if (index >= count)
        return Fail("register " + Quote(text) + " out of range (" + RegisterPrefix(reg.m_Type) + "0 to " +
                    RegisterPrefix(reg.m_Type) + std::to_string(count - 1) + ")");
    reg.m_Index = index;
    return true;
}

bool CAssembler::Destination(std::string_view text, uint32_t opcode, const SShaderOpcodeInfo& info,
                             uint32_t& word, uint32_t& mask)
{
    // Everything before the first '.' is the register; the letters after it are the write mask.
    const size_t dot = text.find('.');
    SRegister reg;
    if (!Register(text.substr(0, dot), reg))
        return false;
    mask = ShaderMask_All;
    if (dot != std::string_view::npos)
    {
        const std::string_view letters = text.substr(dot + 1);
        mask = 0;
        int last = -1;
        // Mask letters must come in strictly increasing component order: "xyz" is accepted, "zx",
        // "xx" and unknown letters (-1) are not, and "r0." with no letters leaves mask 0 and
        // fails.
        for (char c : letters)
        {
            const int component = Component(c);
            if (component <= last)
                return Fail("bad write mask " + Quote(text));
            mask |= 1u << component;
            last = component;
        }
        if (mask == 0)
            return Fail("bad write mask " + Quote(text));
    }
    // Pixel shaders write only temporaries and texture registers. Vertex shaders write temporaries
    // and outputs, and a0 only through mov.
    bool writable = false;
    if (m_IsPixel)
        writable = reg.m_Type == ShaderReg_Temp || reg.m_Type == ShaderReg_Texture;
    else
        writable = reg.m_Type == ShaderReg_Temp || reg.m_Type >= ShaderReg_RastOut ||
                   (reg.m_Type == ShaderReg_Address && opcode == ShaderOp_Mov);
    if (!writable)
        return Fail("register " + Quote(text.substr(0, dot)) + " cannot be written by " + Quote(info.m_Name));
    // Texture instructions must name a t register with no mask.
    if (info.m_IsTexture && (reg.m_Type != ShaderReg_Texture || dot != std::string_view::npos))
        return Fail(Quote(info.m_Name) + " writes a whole texture register, not " + Quote(text));
    if (m_IsPixel && mask != ShaderMask_All && mask != MaskRgb && mask != MaskAlpha)
        return Fail("bad write mask " + Quote(text));
    if (reg.m_Type == ShaderReg_Address && mask != 1)
        return Fail("bad write mask " + Quote(text) + " (a0.x expected)");
    // oFog and oPts are scalar: no mask becomes .x, and any other mask fails.
    if (reg.m_Type == ShaderReg_RastOut && reg.m_Index != 0)
    {
        if (mask == ShaderMask_All)
            mask = 1;
        if (mask != 1)
            return Fail("bad write mask " + Quote(text));
    }
    // An opcode with a fixed write mask uses it as the default and accepts any subset of it.
    if (info.m_WriteMask != 0)
    {
        if (mask == ShaderMask_All)
            mask = info.m_WriteMask;
        if ((mask & ~static_cast<uint32_t>(info.m_WriteMask)) != 0)
            return Fail("bad write mask " + Quote(text) + " for " + Quote(info.m_Name));
    }
    // Index, type and mask are packed into one word flagged as the destination.
    word = ShaderOperand_Flag | ShaderOperand_Destination | reg.m_Index |
           (reg.m_Type << ShaderOperand_TypeShift) | (mask << ShaderOperand_MaskShift);
    return true;
}

bool CAssembler::Source(std::string_view text, uint32_t& word, SRegister& reg)
{
    const std::string_view whole = text;
    bool negate = false;
    bool complement = false;
    // "1-" is tested before "-" so that a complement is not taken as negation.
    if (text.starts_with("1-"))
    {
        complement = true;
        text.remove_prefix(2);
    }
    else if (text.starts_with("-"))
    {
        negate = true;
        text.remove_prefix(1);
    }
    // The register name ends at ']' for the bracket form, or at the first character that is not a
    // lowercase letter or digit.
    size_t end = 0;
    if (text.starts_with("c["))
    {
        end = text.find(']');
        end = end == std::string_view::npos ? text.size() : end + 1;
    }
    else
        while (end < text.size() && IsAlnum(text[end]))
            ++end;
    if (!Register(text.substr(0, end), reg))
        return false;
    text.remove_prefix(end);
    uint32_t modifier = ShaderMod_None;
    uint32_t swizzle = ShaderSwizzle_Identity;
    bool hasSwizzle = false;
    // After the register come at most one _bx2 or _bias and at most one swizzle, in either order;
    // anything else fails.
    while (!text.empty())
    {
        if ((text.starts_with("_bx2") || text.starts_with("_bias")) && modifier == ShaderMod_None)
        {
            modifier = text.starts_with("_bx2") ? ShaderMod_Sign : ShaderMod_Bias;
            text.remove_prefix(text.starts_with("_bx2") ? 4 : 5);
        }
        else if (text[0] == '.' && !hasSwizzle)
        {
            // Short swizzles repeat their last letter: ".xy" means x y y y. Each component takes 2
            // bits, so ".w" encodes as 0xFF and ".z" as 0xAA.
            size_t n = 1;
            while (n < text.size() && text[n] != '_')
                ++n;
            const std::string_view letters = text.substr(1, n - 1);
            if (letters.empty() || letters.size() > 4)
                return Fail("bad swizzle " + Quote(whole));
            swizzle = 0;
            for (uint32_t i = 0; i < 4; ++i)
            {
                const int component = Component(letters[i < letters.size() ? i : letters.size() - 1]);
                if (component < 0)
                    return Fail("bad swizzle " + Quote(whole));
                swizzle |= static_cast<uint32_t>(component) << (2 * i);
            }
            hasSwizzle = true;
            text.remove_prefix(n);
        }
        else
            return Fail("bad source modifier " + Quote(whole));
    }
    // A complement cannot be combined with _bias or _bx2.
    if (complement)
    {
        if (modifier != ShaderMod_None)
            return Fail("bad source modifier " + Quote(whole));
        modifier = ShaderMod_Complement;
    }
    else if (negate)
        modifier += 1; // None, Bias, Sign to their negated forms
    // Vertex shaders accept only plain or negated sources.
    if (!m_IsPixel && modifier != ShaderMod_None && modifier != ShaderMod_Negate)
        return Fail("bad source modifier " + Quote(whole) + " in a vertex shader");
    // Pixel shaders accept only the identity, the .a replicate (0xFF), and .b (0xAA), the last
    // only in ps.1.1.
    if (m_IsPixel && swizzle != ShaderSwizzle_Identity && swizzle != 0xFF &&
        !(swizzle == 0xAA && m_Version == (ShaderToken_PixelVersion | 0x101)))
        return Fail("bad swizzle " + Quote(whole));
    // a0 and output registers cannot be sources.
    if (reg.m_Type == ShaderReg_Address || reg.m_Type >= ShaderReg_RastOut)
        return Fail("register " + Quote(whole) + " cannot be read");
    word = ShaderOperand_Flag | reg.m_Index | (reg.m_Type << ShaderOperand_TypeShift) |
           (reg.m_IsRelative ? ShaderOperand_Relative : 0) | (swizzle << ShaderOperand_SwizzleShift) |
           (modifier << ShaderOperand_ModifierShift);
    return true;
}

bool CAssembler::Define(const std::vector<std::string_view>& operands)
{
    // A pixel shader's definitions lead its function; a vertex shader's go to
    // its declaration, wherever they stand.
    if (m_SeenInstruction && m_IsPixel)
        return Fail("def after the first instruction");
    SRegister reg;
    if (!Register(operands[0], reg))
        return false;
    // Only the plain cN form is accepted; "c[4]" is rejected even though it names a fixed
    // register.
    if (reg.m_Type != ShaderReg_Const || reg.m_IsRelative || operands[0].starts_with("c["))
        return Fail("def needs a constant register, not " + Quote(operands[0]));
    if (m_Defined[reg.m_Index])
        return Fail("constant " + Quote(operands[0]) + " defined twice");
    uint32_t values[4];
    for (uint32_t i = 0; i < 4; ++i)
    {
        // A leading '+' and a trailing 'f' are stripped, so "+2" and "1.5f" work. The whole
        // remainder must parse, and infinities and NaN are rejected.
        std::string_view number = operands[1 + i];
        if (number.starts_with("+"))
            number.remove_prefix(1);
        if (number.ends_with("f"))
            number.remove_suffix(1);
        float value = 0;
        const auto [end, ec] =
            std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
        if (number.empty() || ec != std::errc() || end != number.data() + number.size() ||
            !std::isfinite(value))
            return Fail("bad value " + Quote(operands[1 + i]));
        // Denormals are stored as zero (so that no word equals an end token).
        if (std::fpclassify(value) == FP_SUBNORMAL)
            value = std::copysign(0.0f, value);
        // The float's bits are stored unchanged as the token word.
        std::memcpy(&values[i], &value, 4);
    }
    m_Defined[reg.m_Index] = true;
    // In pixel shaders, def becomes a 5-word instruction (destination plus four values) in the
    // token stream. In vertex shaders it becomes a one-register constant declaration followed by
    // the four values in m_Constants.
    std::vector<uint32_t>& out = m_IsPixel ? m_Tokens : m_Constants;
    if (m_IsPixel)
    {
        out.push_back(ShaderOp_Def | (5u << ShaderInstr_LengthShift));
        out.push_back(ShaderOperand_Flag | ShaderOperand_Destination | reg.m_Index |
                      (ShaderReg_Const << ShaderOperand_TypeShift) |
                      (ShaderMask_All << ShaderOperand_MaskShift));
    }
    else
        out.push_back(ShaderDecl_Constant | (1u << ShaderDecl_ConstantCountShift) | reg.m_Index);
    out.insert(out.end(), values, values + 4);
    return true;
}

// Instruction budgets and the pairing of co-issued instructions.
bool CAssembler::Count(const SShaderOpcodeInfo& info, bool coIssue, uint32_t mask)
{
    if (!m_IsPixel)
    {
        m_Slots += info.m_Slots;
        if (m_Slots > VertexSlotLimit && !m_SlotsReported)
        {
            m_SlotsReported = true;
            return Fail("too many instructions (" + std::to_string(VertexSlotLimit) + " slots)");
        }
        return true;
    }
    if (info.m_IsTexture)
    {
        if (m_SeenArithmetic)
            return Fail("texture instruction " + Quote(info.m_Name) + " after an arithmetic instruction");
        if (++m_TextureCount > PixelTextureLimit)
            return Fail("too many texture instructions (" + std::to_string(PixelTextureLimit) + ")");
        return true;
    }
    m_SeenArithmetic = true;
    if (coIssue)
    {
        const bool paired =
            (m_LastMask == MaskRgb && mask == MaskAlpha) || (m_LastMask == MaskAlpha && mask == MaskRgb);
        if (!m_CanPair || !paired)
            return Fail("co-issued instructions must write .rgb and .a of a pair");
        // Clearing m_CanPair limits a pair to two instructions; the next non-co-issued arithmetic
        // instruction re-arms it.
        m_CanPair = false;
        return true;
    }
    m_CanPair = true;
    m_LastMask = mask;
    if (++m_ArithmeticCount > PixelArithmeticLimit)
        return Fail("too many arithmetic instructions (" + std::to_string(PixelArithmeticLimit) + ")");
    return true;
}

bool CAssembler::Instruction(std::string_view line)
{
    bool coIssue = false;
    if (line.starts_with("+"))
    {
        coIssue = true;
        line = Trim(line.substr(1));
        if (!m_IsPixel)
            return Fail("co-issue is not available in vertex shaders");
    }
    size_t nameEnd = 0;
    while (nameEnd < line.size() && !IsBlank(line[nameEnd]))
        ++nameEnd;
    // The mnemonic ends at the first blank. Modifiers follow its first underscore, so "mul_x2_sat"
    // is looked up as "mul" with "_x2" and "_sat".
    const std::string_view word = line.substr(0, nameEnd);
    const size_t underscore = word.find('_');
    uint32_t opcode = 0;
    const SShaderOpcodeInfo* info = ShaderOpcodeByName(word.substr(0, underscore), opcode);
    if (info == nullptr)
        return Fail("unknown instruction " + Quote(word));
    if ((info->m_Kinds & (m_IsPixel ? ShaderKind_Pixel : ShaderKind_Vertex)) == 0)
        return Fail("instruction " + Quote(info->m_Name) + " is not available in " +
                    (m_IsPixel ? "pixel shaders" : "vertex shaders"));
    uint32_t shift = ShaderShift_None;
    bool saturate = false;
    std::string_view modifiers = underscore == std::string_view::npos ? "" : word.substr(underscore);
    while (!modifiers.empty())
    {
        const size_t next = modifiers.find('_', 1);
        const std::string_view modifier = modifiers.substr(0, next);
        // Modifiers apply only to pixel arithmetic instructions: at most one of _x2, _x4 or _d2,
        // and at most one _sat.
        const bool arithmetic =
            m_IsPixel && !info->m_IsTexture && opcode != ShaderOp_Def && opcode != ShaderOp_Nop;
        if (arithmetic && shift == ShaderShift_None &&
            (modifier == "_x2" || modifier == "_x4" || modifier == "_d2"))
            shift = modifier == "_x2" ? ShaderShift_X2 : modifier == "_x4" ? ShaderShift_X4 : ShaderShift_D2;
        else if (arithmetic && !saturate && modifier == "_sat")
            saturate = true;
        else
            return Fail("bad modifier " + Quote(modifier) + " on " + Quote(info->m_Name));
        modifiers = next == std::string_view::npos ? "" : modifiers.substr(next);
    }
    // Operands: separated by commas, blanks inside them dropped ("c[ 4 + a0.x ]").
    std::vector<std::string_view> operands;
    // Operand text with the blanks removed is owned here. The views in operands are taken only
    // after storage stops growing, because reallocation could move short strings and leave earlier
    // views dangling.
    std::vector<std::string> storage;
    const std::string_view rest = Trim(line.substr(nameEnd));
    if (!rest.empty())
    {
        size_t start = 0;
        while (true)
        {
            const size_t comma = rest.find(',', start);
            std::string operand;
            for (char c :
                 rest.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start))
                if (!IsBlank(c))
                    operand += c;
            if (operand.empty())
                return Fail("missing operand in " + Quote(line));
            storage.push_back(std::move(operand));
            // More than five operands is rejected as soon as the sixth is read.
            if (storage.size() > 5)
                return Fail("too many operands in " + Quote(line));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
    }
    for (const std::string& operand : storage)
        operands.push_back(operand);
    // def takes a register plus four values, nop takes nothing, and every other instruction takes
    // a destination plus its sources.
    const uint32_t expected = opcode == ShaderOp_Def ? 5 : opcode == ShaderOp_Nop ? 0 : 1u + info->m_Sources;
    if (operands.size() != expected)
        return Fail(Quote(info->m_Name) + " takes " + std::to_string(expected) + " operands, " +
                    std::to_string(operands.size()) + " given");
    if (opcode == ShaderOp_Def)
        return coIssue ? Fail("def cannot be co-issued") : Define(operands);

    std::vector<uint32_t> words;
    uint32_t mask = 0;
    if (!operands.empty())
    {
        uint32_t word = 0;
        if (!Destination(operands[0], opcode, *info, word, mask))
            return false;
        words.push_back(word);
    }
    for (size_t i = 1; i < operands.size(); ++i)
    {
        uint32_t word = 0;
        SRegister reg;
        if (!Source(operands[i], word, reg))
            return false;
        if (info->m_IsTexture)
        {
            // texbem and texbeml read an earlier texture register as it is.
            const uint32_t destination = words[0] & ShaderOperand_IndexMask;
            // For example "texbem t2, t1" is accepted, but "texbem t2, t2" or a swizzled source is
            // not.
            if (reg.m_Type != ShaderReg_Texture || reg.m_Index >= destination ||
                ((word >> ShaderOperand_SwizzleShift) & 0xFFF) != ShaderSwizzle_Identity)
                return Fail(Quote(info->m_Name) + " needs an earlier texture register, not " +
                            Quote(operands[i]));
        }
        // The second source of a matrix instruction names the first of m_Rows consecutive
        // registers, so index + rows must not exceed the register count.
        if (info->m_Rows != 0 && i == 2)
        {
            if (((word >> ShaderOperand_SwizzleShift) & 0xFFF) != ShaderSwizzle_Identity)
                return Fail("bad matrix operand " + Quote(operands[i]));
            if (reg.m_Index + info->m_Rows > ShaderRegisterCount(m_Version, reg.m_Type))
                return Fail("matrix " + Quote(operands[i]) + " runs past the last register");
        }
        words.push_back(word);
    }
    if (coIssue && info->m_IsTexture)
        return Fail("texture instructions cannot be co-issued");
    // Limits are checked before anything is emitted, so a failing instruction adds no tokens.
    if (!Count(*info, coIssue, mask))
        return false;
    m_SeenInstruction = true;
    // The instruction word carries the opcode, the operand count, the co-issue flag, the result
    // shift and saturate; the operand words follow.
    m_Tokens.push_back(opcode | (static_cast<uint32_t>(words.size()) << ShaderInstr_LengthShift) |
                       (coIssue ? ShaderInstr_CoIssue : 0) | (shift << ShaderInstr_ResultShiftShift) |
                       (saturate ? ShaderInstr_Saturate : 0));
    m_Tokens.insert(m_Tokens.end(), words.begin(), words.end());
    return true;
}

// ---- Disassembly ----

std::string FormatFloat(uint32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, 4);
    char buffer[32];
    // to_chars without a precision gives the shortest text that reads back to the same float, so
    // def values round-trip; a failure prints "0".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Only constants may be relative, and relative ones print as "c[a0.x]" or "c[a0.x + N]". The index
// is checked against the register count for this version and type.
bool FormatRegister(uint32_t word, uint32_t version, std::string& out)
{
    const uint32_t type = (word >> ShaderOperand_TypeShift) & ShaderOperand_TypeMask;
    const uint32_t index = word & ShaderOperand_IndexMask;
    const bool relative = (word & ShaderOperand_Relative) != 0;
    const uint32_t count = ShaderRegisterCount(version, type);
    if (count == 0 || (relative && type != ShaderReg_Const))
        return false;
    if (relative)
    {
        if (index >= count)
            return false;
        out += index == 0 ? "c[a0.x]" : "c[a0.x + " + std::to_string(index) + "]";
        return true;
    }
    if (index >= count)
        return false;
    if (type == ShaderReg_RastOut)
        out += RastOutName(index);
    else
        out += RegisterPrefix(type) + std::to_string(index);
    return true;
}

bool FormatDestination(uint32_t word, uint32_t version, std::string& out)
{
    // Needs both the operand flag and the destination flag. Any set bit in the masked reserved
    // range, or the relative bit, makes the word invalid.
    if ((word & (ShaderOperand_Flag | ShaderOperand_Destination)) !=
            (ShaderOperand_Flag | ShaderOperand_Destination) ||
        (word & 0xFFF0C000u & ~ShaderOperand_Flag) != 0 || (word & ShaderOperand_Relative) != 0)
        return false;
    if (!FormatRegister(word, version, out))
        return false;
    const uint32_t mask = (word >> ShaderOperand_MaskShift) & 0xF;
    // A zero mask cannot come from the assembler, so it is rejected.
    if (mask == 0)
        return false;
    if (mask != ShaderMask_All)
    {
        const char* letters = (version & ShaderToken_KindMask) == ShaderToken_PixelVersion ? "rgba" : "xyzw";
        out += '.';
        for (uint32_t i = 0; i < 4; ++i)
            if (mask & (1u << i))
                out += letters[i];
    }
    return true;
}

bool FormatSource(uint32_t word, uint32_t version, std::string& out)
{
    // Needs the operand flag without the destination flag; words with bits in the masked reserved
    // range are rejected.
    if ((word & (ShaderOperand_Flag | ShaderOperand_Destination)) != ShaderOperand_Flag ||
        (word & 0x7000C000u) != 0)
        return false;
    const uint32_t modifier = (word >> ShaderOperand_ModifierShift) & 0xF;
    const uint32_t swizzle = (word >> ShaderOperand_SwizzleShift) & 0xFF;
    if (modifier >= ShaderMod_Count)
        return false;
    if (modifier == ShaderMod_Complement)
        out += "1-";
    else if (modifier == ShaderMod_Negate || modifier == ShaderMod_BiasNegate ||
             modifier == ShaderMod_SignNegate)
        out += '-';
    if (!FormatRegister(word, version, out))
        return false;
    if (modifier == ShaderMod_Bias || modifier == ShaderMod_BiasNegate)
        out += "_bias";
    else if (modifier == ShaderMod_Sign || modifier == ShaderMod_SignNegate)
        out += "_bx2";
    if (swizzle != ShaderSwizzle_Identity)
    {
        const char* letters = (version & ShaderToken_KindMask) == ShaderToken_PixelVersion ? "rgba" : "xyzw";
        out += '.';
        // A swizzle whose four 2-bit fields are equal is printed as one letter, for example 0xAA
        // as ".z" or ".b". Any other swizzle prints all four letters, so ".xy" comes back as
        // ".xyyy".
        const bool replicate = swizzle == (swizzle & 3) * 0x55;
        for (uint32_t i = 0; i < (replicate ? 1u : 4u); ++i)
            out += letters[(swizzle >> (2 * i)) & 3];
    }
    return true;
}

std::string DefineLine(uint32_t reg, const uint32_t* values)
{
    std::string line = "def c" + std::to_string(reg);
    for (uint32_t i = 0; i < 4; ++i)
        line += ", " + FormatFloat(values[i]);
    return line + "\n";
}
} // namespace

// All outputs are reset first, so a failure never leaves stale blobs. Text is read up to length or
// the first null character, whichever comes first. A failure fills only errors, and constants is
// filled only when vertex-shader definitions exist.
RenderResult AssembleShader(const char* text, uint32_t length, uint32_t flags,
                            CRenderRef<CRenderBlob>* constants, CRenderRef<CRenderBlob>* tokens,
                            CRenderRef<CRenderBlob>* errors)
{
    for (CRenderRef<CRenderBlob>* out : {constants, tokens, errors})
        if (out != nullptr)
            out->Reset();
    if (text == nullptr || flags != 0)
        return RenderErr_InvalidCall;
    CAssembler assembler(std::string_view(text, strnlen(text, length)));
    if (!assembler.Run())
    {
        if (errors != nullptr)
            *errors = CRenderBlob::FromText(assembler.m_Errors);
        return RenderErr_Fail;
    }
    if (tokens != nullptr)
        *tokens = CRenderBlob::FromWords(std::move(assembler.m_Tokens));
    if (constants != nullptr && !assembler.m_Constants.empty())
        *constants = CRenderBlob::FromWords(std::move(assembler.m_Constants));
    return RenderOk;
}

bool DisassembleShader(const uint32_t* tokens, uint32_t wordCount, const uint32_t* constants,
                       uint32_t constantWordCount, std::string& text)
{
    text.clear();
    // At least a version word and an end token are required.
    if (tokens == nullptr || wordCount < 2)
        return false;
    const uint32_t version = tokens[0];
    // A version with no temporary registers is not one the assembler supports.
    if (ShaderRegisterCount(version, ShaderReg_Temp) == 0)
        return false;
    const bool isPixel = (version & ShaderToken_KindMask) == ShaderToken_PixelVersion;
    text = std::string(isPixel ? "ps." : "vs.") + std::to_string((version >> 8) & 0xFF) + "." +
           std::to_string(version & 0xFF) + "\n";
    // Each constants entry is one declaration word followed by 4 values per register. Pixel
    // shaders must have no entries; the count must be 1 or more, the registers must stay within
    // 96, and the values must fit in the words left.
    for (uint32_t i = 0; constants != nullptr && i < constantWordCount;)
    {
        const uint32_t word = constants[i];
        const uint32_t count = (word >> ShaderDecl_ConstantCountShift) & 0xF;
        const uint32_t reg = word & ShaderDecl_ConstantRegisterMask;
        if (isPixel || (word & 0xE1FFFF80u) != ShaderDecl_Constant || count == 0 ||
            reg + count > MaxConstants || constantWordCount - i - 1 < 4 * count)
            return false;
        for (uint32_t k = 0; k < count; ++k)
            text += DefineLine(reg + k, constants + i + 1 + 4 * k);
        i += 1 + 4 * count;
    }
    for (uint32_t i = 1; i < wordCount;)
    {
        const uint32_t word = tokens[i];
        // The end token must be the last word; running past wordCount without meeting it returns
        // false.
        if (word == ShaderToken_End)
            return i + 1 == wordCount;
        const SShaderOpcodeInfo* info = ShaderOpcodeInfo(word & ShaderInstr_OpcodeMask);
        const uint32_t length = (word >> ShaderInstr_LengthShift) & ShaderInstr_LengthMask;
        // Instruction words with any of the upper 16 bits set, unknown opcodes, operands that run
        // past the end, or opcodes not allowed for this shader kind are rejected.
        if (info == nullptr || (word & 0xFFFF0000u) != 0 || wordCount - i - 1 < length ||
            (info->m_Kinds & (isPixel ? ShaderKind_Pixel : ShaderKind_Vertex)) == 0)
            return false;
        const uint32_t* operands = tokens + i + 1;
        const uint32_t opcode = word & ShaderInstr_OpcodeMask;
        if (opcode == ShaderOp_Def)
        {
            const uint32_t expected = ShaderOperand_Flag | ShaderOperand_Destination |
                                      (ShaderReg_Const << ShaderOperand_TypeShift) |
                                      (ShaderMask_All << ShaderOperand_MaskShift);
            // A def must match the exact word the assembler writes and name an in-range constant;
            // it then takes 6 words.
            if (!isPixel || length != 5 || word != (ShaderOp_Def | (5u << ShaderInstr_LengthShift)) ||
                (operands[0] & ~ShaderOperand_IndexMask) != expected ||
                (operands[0] & ShaderOperand_IndexMask) >= ShaderRegisterCount(version, ShaderReg_Const))
                return false;
            text += DefineLine(operands[0] & ShaderOperand_IndexMask, operands + 1);
            i += 6;
            continue;
        }
        // The operand count must match what the assembler would have written for this opcode.
        if (length != (opcode == ShaderOp_Nop ? 0u : 1u + info->m_Sources))
            return false;
        std::string line = (word & ShaderInstr_CoIssue) ? "+" : "";
        line += info->m_Name;
        // Indexed by the 2-bit result-shift field, matching the shift values the assembler
        // encodes.
        static constexpr const char* s_Shifts[] = {"", "_x2", "_x4", "_d2"};
        line += s_Shifts[(word >> ShaderInstr_ResultShiftShift) & 3];
        if (word & ShaderInstr_Saturate)
            line += "_sat";
        for (uint32_t k = 0; k < length; ++k)
        {
            line += k == 0 ? " " : ", ";
            if (!(k == 0 ? FormatDestination(operands[k], version, line)
                         : FormatSource(operands[k], version, line)))
                return false;
        }
        text += line + "\n";
        i += 1 + length;
    }
    return false;
}
