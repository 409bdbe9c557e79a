/*
 * Parses a vertex shader text into input declarations, constant loads and effect-value constants,
 * rewrites their names in the text as register names, and hands the result to the compile hook.
 * Parse runs ParseLine on a fresh CPlugFileVsh, which also counts instruction slots and written
 * output registers. ReplaceAliases then builds the processed text from those tables, and
 * CopyResultsFrom moves everything across only when the text is accepted. Loads must form one
 * contiguous run of registers, sized by s_LoadRegisterCounts, and the first LoadFx must follow
 * right after it. The compile hook is static and shared by every instance.
 */
#include "plug/text/PlugFileVsh.h"

#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

MW_REGISTER_CLASS(CPlugFileVsh, CPlugFileText)

struct CPlugFileVsh::SMwMembers
{
    static inline CMwMemberInfo VersionId =
        MwMemberValue(EMwType_Natural, Member_VersionId, "VersionId", MW_FIELD(CPlugFileVsh, m_VersionId),
                      "Version", MwAccess_Read);
    static inline CMwMemberInfoAction Compile =
        MwMemberAction(Member_Compile, "Compile", MW_VIRTUAL_HANDLER_ACTION, "Compile",
                       MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo* Table[] = {&VersionId, &Compile};
};
MW_REGISTER_MEMBERS(CPlugFileVsh, CPlugFileVsh::SMwMembers::Table)

const char* const CPlugFileVsh::s_DeclNames[DeclCount] = {
    "Position",  "BlendWeight", "BlendIndices", "Normal",    "PointSize", "Diffuse",
    "Specular",  "TexCoord0",   "TexCoord1",    "TexCoord2", "TexCoord3", "TexCoord4",
    "TexCoord5", "TexCoord6",   "TexCoord7",    "Position2", "Normal2",   "Tangent",
};

const char* const CPlugFileVsh::s_LoadNames[LoadNameCount] = {
    "VisualPrCamera",
    "VisualToCamera",
    "VisualToWorld",
    "VisualToCube1",
    "WorldPrCamera",
    "BonesToWorlds",
    "SpriteScaleVect",
    "EyeInVisual",
    "EyeInWorld",
    "LightAmbient",
    "LightD1Rgb",
    "LightD1Dir",
    "LightB1RgbIRad2",
    "LightB1PosRad2",
    "LightB2RgbIRad2",
    "LightB2PosRad2",
    "Time",
    "KeyCount",
    "KeyPositions",
    "VisualPrShadow1",
    "VisualToShadow1I",
    "VisualPrProjector1",
    "DistortGeometry",
    "VisualToFogTnL",
    "VisualToFogTex0",
    "VisualToFogTex1",
    "VisualToFogTex2",
    "VisualToFogTex3",
    "FogBall1",
    "Fx1InVisual",
};

// These are the registers each load takes, indexed like s_LoadNames. CheckLoads, ParseLoad and
// ReplaceAliases all rely on it, so the two tables must stay in step.
const u32 CPlugFileVsh::s_LoadRegisterCounts[LoadNameCount] = {
    4, 3, 3, 3, 4, 60, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 30, 3, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1,
};

const char* const CPlugFileVsh::s_OutputNames[OutputCount] = {
    "D0", "D1", "Fog", "Pos", "Pts", "T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7",
};

CPlugFileVsh::SHook CPlugFileVsh::s_CompileHook;
GmVec4 CPlugFileVsh::s_Fx1Param = {0.0f, 0.0f, 0.0f, 0.5f};

namespace
{
constexpr const char* VshBlanks = " \t\r\n";
constexpr u32 DeclPosition = 0;
constexpr u32 DeclTexCoord0 = 7;
// The fog loads: VisualToFogTnL, VisualToFogTex0..3, and the fog mode of each.
constexpr u32 FirstFogLoad = 23;
// Gives the fog mode of each of those five loads, by offset from FirstFogLoad.
constexpr u32 s_FogModes[] = {2, 5, 6, 7, 8};

bool IsAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

s32 FindName(const char* const* names, u32 count, const CFastString& name)
{
    for (u32 i = 0; i < count; ++i)
        if (std::strcmp(names[i], name.GetText()) == 0)
            return static_cast<s32>(i);
    return -1;
}

// A register's name: its letter, then its number ("v3", "c12"). The number is
// appended to the letter: gcc 12 at -O3 reports a false overlap (-Wrestrict)
// in the insert at the front that `"v" + std::to_string(n)` inlines.
std::string RegisterName(char letter, s64 number)
{
    std::string name(1, letter);
    name += std::to_string(number);
    return name;
}
} // namespace

// m_LoadFxBase and m_FogRegister start at -1 until a parse sets them. m_FogMode starts at 2, which
// a parse keeps when it finds no fog load.
CPlugFileVsh::CPlugFileVsh()
    : m_VersionId(0x101), m_LoadFxBase(-1), m_InstructionCount(0), m_TexCoordCount(0), m_OutputMask(0),
      m_FogMode(2), m_HasFogLoad(0), m_FogRegister(-1), m_IsCompiled(0), m_DeviceData(nullptr)
{
    for (SDecl& decl : m_Decl)
        decl = SDecl{0, 0};
}

CPlugFileVsh::~CPlugFileVsh() = default;

u32 CPlugFileVsh::VirtualSet(CMwMemberPath* path, const void* value)
{
    return PlugShaderVirtualSet(*this, path, value);
}

u32 CPlugFileVsh::ImportFromFile(const CFastString& path)
{
    if (!Load(path))
        return 0;
    // The declaration flags, loads and token buffers are cleared before parsing, so a text that
    // Parse rejects leaves them empty rather than stale.
    for (SDecl& decl : m_Decl)
        decl.m_Used = 0;
    m_Loads.Clear();
    m_ConstantTokens.Clear();
    m_ShaderTokens.Clear();
    Parse(path.GetText());
    return 1;
}

const char* CPlugFileVsh::GetSaveExtension() const
{
    return "vsh.txt";
}

s32 CPlugFileVsh::FindLoadName(const CFastString& name)
{
    return FindName(s_LoadNames, LoadNameCount, name);
}

u32 CPlugFileVsh::GetTexCoordCount() const
{
    // Returns one past the highest used TexCoord, counting gaps: with TexCoord0 and TexCoord2
    // used, the result is 3.
    for (u32 i = 8; i > 0; --i)
        if (m_Decl[DeclTexCoord0 + i - 1].m_Used)
            return i;
    return 0;
}

u32 CPlugFileVsh::CheckLoads(u32 count, const u32* loadIndexes) const
{
    bool ok = m_Loads.GetCount() == count;
    u32 next = 0;
    for (u32 i = 0; ok && i < count; ++i)
    {
        // Each load must start where the previous one ended. For example, VisualPrCamera (4
        // registers) then VisualToWorld (3) must sit at c0 and c4.
        ok = m_Loads[i].m_LoadIndex == loadIndexes[i] && m_Loads[i].m_FirstRegister == next;
        next += ok ? s_LoadRegisterCounts[m_Loads[i].m_LoadIndex] : 0;
    }
    if (!ok)
        PlugShaderLog("Bad load desc. in .vsh file");
    return ok ? 1 : 0;
}

u32 CPlugFileVsh::Parse(const char*)
{
    if (m_Text.IsEmpty())
        return 0;
    CMwNodRef<CPlugFileVsh> parsed = new CPlugFileVsh;
    bool ok = true;
    CPlugShaderLines lines(m_Text);
    CFastString line;
    while (lines.Next(line))
        if (!parsed->ParseLine(line))
            ok = false;
    // Any directive error, or a text that does not declare Position, rejects the parse.
    if (!ok || !parsed->m_Decl[DeclPosition].m_Used)
        return 0;

    CFastString processed(m_Text);
    if (!parsed->ReplaceAliases(processed))
        return 0;
    // The processed text is stored before compiling, so it is kept even when the hook then fails.
    m_ProcessedText = processed;
    if (s_CompileHook.m_Function)
    {
        parsed->m_ProcessedText = processed;
        s32 errorLine = -1;
        CFastString errorText;
        if (!s_CompileHook.m_Function(s_CompileHook.m_Context, parsed.Get(), &errorLine, &errorText))
            return 0;
        CopyResultsFrom(*parsed);
        m_IsCompiled = 1;
        return 1;
    }
    CopyResultsFrom(*parsed);
    m_IsCompiled = 0;
    return 1;
}

bool CPlugFileVsh::ParseLine(const CFastString& line)
{
    u32 argStart = 0;
    const EPlugShaderDirective directive = PlugShaderDirectiveOf(line, argStart);
    if (directive == EPlugShaderDirective::None)
    {
        if (!PlugShaderStartsWith(line, "//"))
            CountInstruction(line);
        return true;
    }
    CPlugShaderArgs args(line, argStart, true);
    switch (directive)
    {
    case EPlugShaderDirective::Decl:
        return ParseDecl(args);
    case EPlugShaderDirective::Load:
        return ParseLoad(args);
    default:
        return ParseLoadFx(args);
    }
}

bool CPlugFileVsh::ParseDecl(CPlugShaderArgs& args)
{
    CFastString name;
    CFastString reg;
    s32 number = 0;
    if (!args.Next(name) || !args.Next(reg))
        return false;
    name.TrimRight(VshBlanks);
    const s32 index = FindName(s_DeclNames, DeclCount, name);
    // The input register must read as vN with N below 17.
    if (index < 0 || !PlugShaderReadRegister(reg, 'v', number) || number >= 17)
        return false;
    m_Decl[index] = SDecl{1, static_cast<u32>(number)};
    return true;
}

bool CPlugFileVsh::ParseLoad(CPlugShaderArgs& args)
{
    CFastString name;
    CFastString firstArg;
    CFastString lastArg;
    s32 first = 0;
    s32 last = 0;
    if (!args.Next(name) || !args.Next(firstArg) || !args.Next(lastArg))
        return false;
    name.TrimRight(VshBlanks);
    const s32 index = FindLoadName(name);
    if (index < 0 || !PlugShaderReadRegister(firstArg, 'c', first) ||
        !PlugShaderReadRegister(lastArg, 'c', last))
        return false;
    if (m_Loads.GetCount())
    {
        const SLoad& previous = m_Loads[m_Loads.GetCount() - 1];
        // A load that does not start right after the previous one ends is dropped without failing
        // the line.
        if (static_cast<u32>(first) != previous.m_FirstRegister + s_LoadRegisterCounts[previous.m_LoadIndex])
            return true; // out of order: ignored
    }
    // A last register past LastConstantRegister fails the line.
    if (last > LastConstantRegister)
        return false;
    // A range whose size differs from the load's register count is dropped; for example,
    // VisualToWorld in c4 to c5 covers 2 registers, not 3.
    if (last - first + 1 != static_cast<s32>(s_LoadRegisterCounts[index]))
        return true; // wrong size: ignored
    m_Loads.Add(SLoad{static_cast<u32>(index), static_cast<u32>(first)});
    // Unsigned subtraction makes this large for loads before FirstFogLoad, so only the five fog
    // loads pass. For example, VisualToFogTex1 (index 25) gives 2, which selects fog mode 6.
    const u32 fog = static_cast<u32>(index) - FirstFogLoad;
    if (fog < std::size(s_FogModes))
    {
        m_HasFogLoad = 1;
        m_FogMode = s_FogModes[fog];
        m_FogRegister = first;
    }
    else if (m_HasFogLoad)
        m_FogRegister = first;
    return true;
}

bool CPlugFileVsh::ParseLoadFx(CPlugShaderArgs& args)
{
    CFastString name;
    CFastString mask;
    bool hasMask = false;
    s32 r = 0;
    // A register beyond the last constant would load outside the block.
    if (!PlugShaderReadLoadFxHead(args, name, r, mask, hasMask) || !hasMask || !m_Loads.GetCount() ||
        r > LastConstantRegister)
        return false;

    s32 offset = 0;
    // m_LoadFxBase takes the first LoadFx's register even when that LoadFx is then skipped for not
    // following the last load.
    if (!m_LoadFxs.GetCount())
    {
        const SLoad& last = m_Loads[m_Loads.GetCount() - 1];
        m_LoadFxBase = r;
        if (static_cast<u32>(r) != last.m_FirstRegister + s_LoadRegisterCounts[last.m_LoadIndex])
            return true; // out of place: skipped
    }
    else if ((offset = PlugShaderLoadFxOffset(m_LoadFxs, r, m_LoadFxBase)) < 0)
        return true; // out of place: skipped
    // The offset is stored in 8 bits.
    if (offset > static_cast<s32>(LoadFx_OffsetMask))
        return false;

    u32 components = 0;
    u32 packed = static_cast<u32>(offset);
    // Each of x, y, z and w sets its component bit, starting with x at bit 0. An n in either case
    // sets LoadFx_N, and other characters are ignored, so "xyz" gives 0x7.
    for (const char* m = mask.GetText(); *m; ++m)
    {
        const char* const letters = "xyzw";
        const char lower = (*m >= 'A' && *m <= 'Z') ? static_cast<char>(*m - 'A' + 'a') : *m;
        if (lower == 'n')
            packed |= LoadFx_N;
        else if (lower && std::strchr(letters, lower))
            components |= 1u << (std::strchr(letters, lower) - letters);
    }
    if (!components || !PlugShaderReadComponents(args, m_Constants, static_cast<u32>(offset), components))
        return false;
    const u32 count = static_cast<u32>(__builtin_popcount(components));
    // Worked case: mask "xyz" at offset 2 packs to 2 | 3 << LoadFx_CountShift | 0x7 <<
    // LoadFx_ComponentShift.
    packed |= (count << LoadFx_CountShift) | (components << LoadFx_ComponentShift);
    if (!name.IsEmpty())
        m_LoadFxs.Add(SPlugShaderLoadFx{name, packed});
    return true;
}

void CPlugFileVsh::CountInstruction(const CFastString& line)
{
    // Lines under 3 characters, ';' comments, the vs. version line and def lines take no slot.
    if (line.GetLength() < 3 || line.GetText()[0] == ';' || PlugShaderStartsWith(line, "vs.") ||
        PlugShaderStartsWith(line, "def"))
        return;
    static constexpr struct
    {
        const char* m_Prefix;
        u32 m_Slots;
    } matrices[] = {{"m3x2", 2}, {"m3x3", 3}, {"m3x4", 4}, {"m4x3", 3}, {"m4x4", 4}};
    u32 slots = 1;
    for (const auto& m : matrices)
        if (PlugShaderStartsWith(line, m.m_Prefix))
        {
            slots = m.m_Slots;
            break;
        }
    m_InstructionCount += slots;

    // The second word names the output register written, if any.
    const char* text = line.GetText();
    u32 at = 0;
    while (text[at] && text[at] != ' ' && text[at] != '\t')
        ++at;
    while (text[at] == ' ' || text[at] == '\t')
        ++at;
    u32 end = at;
    while (text[end] && text[end] != ' ' && text[end] != '\t')
        ++end;
    // Only a second word of at least three characters that starts with 'o' names an output.
    if (end - at < 3 || text[at] != 'o')
        return;
    for (u32 i = 0; i < OutputCount; ++i)
    {
        const u32 n = static_cast<u32>(std::strlen(s_OutputNames[i]));
        // The first name that prefixes the rest of the word wins. "mov oD0, r0" has the word
        // "oD0," and sets bit 0, while "oT3.xy" sets bit 8 for T3.
        if (end - at - 1 >= n && std::memcmp(text + at + 1, s_OutputNames[i], n) == 0)
        {
            m_OutputMask |= 1u << i;
            return;
        }
    }
}

bool CPlugFileVsh::ReplaceAliases(CFastString& processed) const
{
    std::string text(processed.GetText(), processed.GetLength());

    // vName: the declared input register. A name followed by a letter or a
    // digit is another name (vPosition2 is not vPosition's).
    for (u32 i = 0; i < DeclCount; ++i)
    {
        if (!m_Decl[i].m_Used)
            continue;
        const std::string alias = std::string("v") + s_DeclNames[i];
        const std::string reg = RegisterName('v', m_Decl[i].m_Register);
        for (size_t p = text.find(alias); p != std::string::npos; p = text.find(alias, p))
        {
            const size_t after = p + alias.size();
            // Worked case: with Position in v0, "vPosition.x" becomes "v0.x", but "vPosition2" is
            // skipped because a digit follows.
            if (after < text.size() && IsAlnum(text[after]))
            {
                ++p;
                continue;
            }
            text.replace(p, alias.size(), reg);
            p += 2;
        }
    }

    // cName<d> or c[Name<d>: register d of the loaded value.
    for (const SLoad& load : m_Loads)
    {
        const std::string name = s_LoadNames[load.m_LoadIndex];
        const u32 count = s_LoadRegisterCounts[load.m_LoadIndex];
        for (size_t p = text.find(name); p != std::string::npos; p = text.find(name, p))
        {
            const size_t digit = p + name.size();
            const bool prefixed =
                p >= 2 && (text[p - 1] == 'c' || (text[p - 2] == 'c' && text[p - 1] == '['));
            // A name is replaced only when c or c[ comes before it and a digit follows, with at
            // least one more character after that digit.
            if (!prefixed || digit + 2 > text.size() || text[digit] < '0' || text[digit] > '9')
            {
                ++p;
                continue;
            }
            const u32 d = static_cast<u32>(text[digit] - '0');
            // A digit beyond the load's register count rejects the whole text.
            if (d >= count)
                return false;
            const std::string reg = std::to_string(load.m_FirstRegister + d);
            // The name and its digit become the register number, and the c stays. With
            // VisualToWorld at c4, "cVisualToWorld2" becomes "c6".
            text.replace(p, name.size() + 1, reg);
            p += reg.size();
        }
    }

    // cName of an effect value: its register in the LoadFx block.
    for (const SPlugShaderLoadFx& fx : m_LoadFxs)
    {
        const std::string alias = std::string("c") + fx.m_Name.GetText();
        const std::string reg =
            RegisterName('c', m_LoadFxBase + static_cast<s32>(fx.m_Packed & LoadFx_OffsetMask));
        for (size_t p = text.find(alias); p != std::string::npos; p = text.find(alias, p))
        {
            const size_t after = p + alias.size();
            // An alias followed by anything other than ; , . or whitespace is left alone, unless
            // it sits at or next to the end of the text.
            if (after + 1 < text.size() &&
                std::string_view(";,.\r\t\n ").find(text[after]) == std::string_view::npos)
            {
                ++p;
                continue;
            }
            text.replace(p, alias.size(), reg);
            p += reg.size();
        }
    }
    processed.SetBytes(static_cast<u32>(text.size()), text.data());
    return true;
}

void CPlugFileVsh::CopyResultsFrom(const CPlugFileVsh& parsed)
{
    for (u32 i = 0; i < DeclCount; ++i)
        m_Decl[i] = parsed.m_Decl[i];
    m_Loads = parsed.m_Loads;
    m_LoadFxs = parsed.m_LoadFxs;
    m_Constants = parsed.m_Constants;
    m_ConstantTokens = parsed.m_ConstantTokens;
    m_ShaderTokens = parsed.m_ShaderTokens;
    m_LoadFxBase = parsed.m_LoadFxBase;
    m_InstructionCount = parsed.m_InstructionCount;
    m_OutputMask = parsed.m_OutputMask;
    m_FogMode = parsed.m_FogMode;
    m_HasFogLoad = parsed.m_HasFogLoad;
    m_FogRegister = parsed.m_FogRegister;
    // The texcoord count is recomputed from the copied declarations rather than copied.
    m_TexCoordCount = GetTexCoordCount();
}
