/*
 * Holds the text helpers the shader files use for parsing. CPlugShaderLines gives non-blank lines;
 * PlugShaderDirectiveOf recognises a Decl, Load or LoadFx comment and its argument start;
 * CPlugShaderArgs splits the arguments; the Read functions turn them into registers, numbers and
 * constant components.
 */
#include "plug/text/PlugShaderText.h"

#include "foundation/base/Log.h"

#include <cstring>

namespace
{
constexpr const char* Blanks = " \t\r\n";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

bool CPlugShaderLines::Next(CFastString& line)
{
    const char* text = m_Text.GetText();
    const u32 length = m_Text.GetLength();
    for (;;)
    {
        // A run of line breaks counts as one break, so "\r\n" and blank lines give no empty lines.
        while (m_Position < length && (text[m_Position] == '\r' || text[m_Position] == '\n'))
            ++m_Position;
        if (m_Position >= length)
            return false;
        u32 end = m_Position;
        while (end < length && text[end] != '\r' && text[end] != '\n')
            ++end;
        line.SetBytes(end - m_Position, text + m_Position);
        m_Position = end;
        // Only leading blanks are removed; a line of blanks alone is skipped and the loop moves to
        // the next line.
        line.TrimLeft(Blanks);
        if (!line.IsEmpty())
            return true;
    }
}

bool CPlugShaderArgs::Next(CFastString& out)
{
    const char* text = m_Line.GetText();
    const u32 length = m_Line.GetLength();
    u32 end = m_Position;
    // The first argument ends only at a comma; later ones also end at ')'. For "Normal, v3)" the
    // calls give "Normal", then " v3", then false.
    while (end < length && text[end] != ',' && (m_First || text[end] != ')'))
        ++end;
    // An argument with no closing comma or ')' before the end of the line is not returned.
    if (end >= length)
        return false;
    out.SetBytes(end - m_Position, text + m_Position);
    m_First = false;
    m_Position = end + 1;
    // With merging on, a run of ',' and ')' after the argument is skipped as well.
    if (m_Merge)
        while (m_Position < length && (text[m_Position] == ',' || text[m_Position] == ')'))
            ++m_Position;
    return true;
}

EPlugShaderDirective PlugShaderDirectiveOf(const CFastString& line, u32& argStart)
{
    // The line has already been left-trimmed by CPlugShaderLines, so the "//" must be its first
    // characters.
    if (!PlugShaderStartsWith(line, "//"))
        return EPlugShaderDirective::None;
    u32 at = 2;
    while (at < line.GetLength() && IsBlank(line.GetText()[at]))
        ++at;
    static constexpr struct
    {
        const char* m_Word;
        EPlugShaderDirective m_Directive;
    } words[] = {
        {"Decl(", EPlugShaderDirective::Decl},
        {"Load(", EPlugShaderDirective::Load},
        {"LoadFx(", EPlugShaderDirective::LoadFx},
    };
    // Each word includes its '(', so "Load(" does not match "LoadFx(" and "Decl (" matches
    // nothing.
    for (const auto& w : words)
        if (PlugShaderStartsWith(line, w.m_Word, at))
        {
            at += static_cast<u32>(std::strlen(w.m_Word));
            while (at < line.GetLength() && IsBlank(line.GetText()[at]))
                ++at;
            // For "// Load( VisualToWorld, c4, c6)" argStart points at "VisualToWorld".
            argStart = at;
            return w.m_Directive;
        }
    return EPlugShaderDirective::None;
}

bool PlugShaderReadNumber(const CFastString& text, s32& out)
{
    CFastString digits(text);
    digits.TrimLeft(Blanks);
    // A register number or a version part: it starts with a digit.
    if (digits.IsEmpty() || digits.GetText()[0] < '0' || digits.GetText()[0] > '9')
        return false;
    // Anything that does not start with a digit after leading blanks fails, so "-3" and "x4" do
    // not pass; negative results are refused too.
    return digits.ToInteger(out) && out >= 0;
}

bool PlugShaderReadRegister(const CFastString& arg, char letter, s32& out)
{
    CFastString text(arg);
    text.TrimLeft(Blanks);
    const char first = text.IsEmpty() ? 0 : text.GetText()[0];
    // The letter is given in lower case; its upper-case form is accepted too, so 'c' matches "c4"
    // and "C4".
    if (first != letter && first != letter - 'a' + 'A')
        return false;
    text.KeepRight(text.GetLength() - 1);
    return PlugShaderReadNumber(text, out);
}

bool PlugShaderReadReal(CPlugShaderArgs& args, f32& out)
{
    CFastString text;
    if (!args.Next(text))
        return false;
    text.TrimLeft(Blanks);
    text.TrimRight(Blanks);
    // An empty or blank argument fails rather than reading as zero.
    return !text.IsEmpty() && text.ToReal(out);
}

GmVec4& PlugShaderConstantAt(CFastBuffer<GmVec4>& constants, u32 offset)
{
    // Missing records are added as (0, 0, 0, 1). For example, an empty table with offset 2 grows
    // to three records.
    while (constants.GetCount() <= offset)
        constants.AddUninit().Set(0.0f, 0.0f, 0.0f, 1.0f);
    return constants[offset];
}

bool PlugShaderReadLoadFxHead(CPlugShaderArgs& args, CFastString& name, s32& reg, CFastString& mask,
                              bool& hasMask)
{
    CFastString arg;
    if (!args.Next(name) || !args.Next(arg))
        return false;
    name.TrimLeft(Blanks);
    name.TrimRight(Blanks);
    arg.TrimLeft(Blanks);
    arg.TrimRight(Blanks);
    if (arg.IsEmpty() || (arg.GetText()[0] != 'c' && arg.GetText()[0] != 'C'))
        return false;
    // "c8.xz" gives register 8 and mask "xz"; "c8" gives register 8 with no mask.
    CFastString number(arg.GetText() + 1);
    const s32 dot = number.FindChar('.');
    hasMask = dot >= 0;
    mask.Clear();
    if (hasMask)
    {
        mask.Set(number.GetText() + dot + 1);
        number.KeepLeft(static_cast<u32>(dot));
    }
    return PlugShaderReadNumber(number, reg);
}

s32 PlugShaderLoadFxOffset(const CFastBuffer<SPlugShaderLoadFx>& records, s32 reg, s32 base)
{
    const s32 offset = reg - base;
    // Reads the last record, so records must hold at least one. With base 8 and a last offset of
    // 0, register 8 or 9 is accepted and register 11 gives -1.
    const s32 last = static_cast<s32>(records[records.GetCount() - 1].m_Packed & 0xFF);
    return offset == last || offset == last + 1 ? offset : -1;
}

bool PlugShaderReadComponents(CPlugShaderArgs& args, CFastBuffer<GmVec4>& constants, u32 offset,
                              u32 components)
{
    GmVec4& record = PlugShaderConstantAt(constants, offset);
    f32* const values[4] = {&record.x, &record.y, &record.z, &record.w};
    // Bits 0 to 3 select x, y, z and w; one real is read per set bit, in that order.
    for (u32 c = 0; c < 4; ++c)
        if ((components & (1u << c)) && !PlugShaderReadReal(args, *values[c]))
            return false;
    return true;
}

bool PlugShaderStartsWith(const CFastString& text, const char* word, u32 at)
{
    const u32 n = static_cast<u32>(std::strlen(word));
    // The length check comes first, so memcmp never reads past the text.
    return at + n <= text.GetLength() && std::memcmp(text.GetText() + at, word, n) == 0;
}

void PlugShaderLog(const char* text)
{
    // Each call writes one line, ending in "\r\n", to the log.
    LogLine.Clear();
    LogLine.Append(text);
    LogLine.Append("\r\n");
    LogFlush();
}
