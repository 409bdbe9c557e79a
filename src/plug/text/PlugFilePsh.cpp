/*
 * Parses a pixel shader text into its texture stage names, constant loads and effect-value
 * constants, then hands it to the compile hook. Parse reads every line into a fresh CPlugFilePsh,
 * so a rejected text leaves this object's tables as they were. Only the version line writes
 * straight into this object. Across one parse the directive parsers share an fxBase, which fixes
 * the register of the first LoadFx. CopyResultsFrom moves the tables across once Parse accepts
 * them, and the static hooks, shared by every instance, are called only when set.
 */
#include "plug/text/PlugFilePsh.h"

#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"

#include <cstring>

MW_REGISTER_CLASS(CPlugFilePsh, CPlugFileText)

struct CPlugFilePsh::SMwMembers
{
    static inline CMwMemberInfo VersionId =
        MwMemberValue(EMwType_Natural, Member_VersionId, "VersionId", MW_FIELD(CPlugFilePsh, m_VersionId),
                      "Version", MwAccess_Read);
    static inline CMwMemberInfoAction Compile =
        MwMemberAction(Member_Compile, "Compile", MW_VIRTUAL_HANDLER_ACTION, "Compile",
                       MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo* Table[] = {&VersionId, &Compile};
};
MW_REGISTER_MEMBERS(CPlugFilePsh, CPlugFilePsh::SMwMembers::Table)

const char* const CPlugFilePsh::s_LoadNames[LoadNameCount] = {
    "LightAmbient", "LightD1Rgb", "LightB1Rgb", "LightB2Rgb", "FogRGB", "Fx1Value", "Fx2Value",
};

CPlugFilePsh::SHook CPlugFilePsh::s_CompileHook;
CPlugFilePsh::SAfterCompileHook CPlugFilePsh::s_AfterCompileHook;
GmVec4 CPlugFilePsh::s_Fx1Value = {0.0f, 0.0f, 0.0f, 0.7f};
GmVec4 CPlugFilePsh::s_Fx2Value = {0.0f, 0.0f, 0.0f, 0.7f};

namespace
{
constexpr const char* Blanks = " \t\r\n";
} // namespace

CPlugFilePsh::CPlugFilePsh() : m_VersionId(0x101), m_IsCompiled(0), m_DeviceData(nullptr) {}

CPlugFilePsh::~CPlugFilePsh() = default;

u32 CPlugFilePsh::VirtualSet(CMwMemberPath* path, const void* value)
{
    return PlugShaderVirtualSet(*this, path, value);
}

u32 CPlugFilePsh::ImportFromFile(const CFastString& path)
{
    if (!Load(path))
        return 0;
    Parse(path.GetText());
    return 1;
}

u32 CPlugFilePsh::GetSecondaryMemberId(u32 index) const
{
    return Member_VersionId + index;
}

u32 CPlugFilePsh::GetSecondaryMemberCount() const
{
    return 1;
}

const char* CPlugFilePsh::GetSaveExtension() const
{
    return "psh.txt";
}

u32 CPlugFilePsh::CheckLoads(u32 count, const u32* loadIndexes) const
{
    // The loads must match loadIndexes one for one and sit in c0, c1, c2... in that order. For
    // example, loadIndexes {0, 4} passes only for LightAmbient in c0 and FogRGB in c1.
    bool ok = m_Loads.GetCount() == count;
    for (u32 i = 0; ok && i < count; ++i)
        ok = m_Loads[i].m_LoadIndex == loadIndexes[i] && m_Loads[i].m_Register == i;
    if (!ok)
        PlugShaderLog("Bad load desc. in .psh file");
    return ok ? 1 : 0;
}

u32 CPlugFilePsh::Parse(const char*)
{
    if (m_Text.IsEmpty())
        return 0;
    // Parsing fills a separate object, so directive or compile errors discard the new tables
    // instead of leaving this file half updated.
    CMwNodRef<CPlugFilePsh> parsed = new CPlugFilePsh;
    bool ok = true;
    s32 fxBase = 0;
    CPlugShaderLines lines(m_Text);
    CFastString line;
    while (lines.Next(line))
        if (!ParseLine(line, *parsed, fxBase))
            ok = false;

    // Without a compile hook, the parsed tables are taken even when a directive line failed, and
    // the file is marked uncompiled.
    if (!s_CompileHook.m_Function)
    {
        CopyResultsFrom(*parsed);
        m_IsCompiled = 0;
        return 1;
    }
    parsed->m_Text = m_Text;
    s32 errorLine = -1;
    CFastString errorText;
    // A hook failure or any directive error rejects the whole parse and keeps the previous
    // results. errorLine and errorText are filled for the hook but not read afterwards.
    if (!s_CompileHook.m_Function(s_CompileHook.m_Context, parsed.Get(), &errorLine, &errorText) || !ok)
        return 0;
    CopyResultsFrom(*parsed);
    m_IsCompiled = 1;
    // The after-compile hook gets this file after its tables have been replaced, so the renderer
    // sees the new results.
    if (s_AfterCompileHook.m_Function)
        s_AfterCompileHook.m_Function(s_AfterCompileHook.m_Context, this);
    return 1;
}

bool CPlugFilePsh::ParseLine(const CFastString& line, CPlugFilePsh& parsed, s32& fxBase)
{
    // The version line is applied to this file, not to parsed, so it takes effect even if the
    // parse is later rejected.
    if (PlugShaderStartsWith(line, "ps."))
        return ParseVersion(line);
    u32 argStart = 0;
    const EPlugShaderDirective directive = PlugShaderDirectiveOf(line, argStart);
    if (directive == EPlugShaderDirective::None)
        return true; // any other line
    CPlugShaderArgs args(line, argStart, false);
    switch (directive)
    {
    case EPlugShaderDirective::Decl:
        return parsed.ParseDecl(args);
    case EPlugShaderDirective::Load:
        return parsed.ParseLoad(args);
    default:
        return parsed.ParseLoadFx(args, fxBase);
    }
}

bool CPlugFilePsh::ParseVersion(const CFastString& line)
{
    // Worked case: "ps.1.4" gives major "1" and minor "4", so the version becomes 1*256+4 = 0x104.
    // A 0x100 result is stored as 0x101, the constructor's value.
    CFastString major(line.GetText() + 3);
    const s32 dot = major.FindChar('.');
    if (dot < 0)
        return false;
    CFastString minor(major.GetText() + dot + 1);
    major.KeepLeft(static_cast<u32>(dot));
    s32 high = 0;
    s32 low = 0;
    if (!PlugShaderReadNumber(major, high) || !PlugShaderReadNumber(minor, low) || high > 0xFF || low > 0xFF)
        return false;
    m_VersionId = static_cast<u32>(high * 256 + low);
    if (m_VersionId == 0x100)
        m_VersionId = 0x101;
    return true;
}

bool CPlugFilePsh::ParseDecl(CPlugShaderArgs& args)
{
    CFastString stage;
    CFastString name;
    s32 t = 0;
    if (!args.Next(stage) || !args.Next(name))
        return false;
    if (!PlugShaderReadRegister(stage, 't', t) || t >= static_cast<s32>(StageCount))
        return false;
    name.TrimLeft(Blanks);
    name.TrimRight(Blanks);
    m_StageNames[t] = name;
    return true;
}

bool CPlugFilePsh::ParseLoad(CPlugShaderArgs& args)
{
    CFastString reg;
    CFastString name;
    s32 r = 0;
    if (!args.Next(reg) || !args.Next(name) || !PlugShaderReadRegister(reg, 'c', r))
        return false;
    name.TrimLeft(Blanks);
    name.TrimRight(Blanks);
    u32 index = 0;
    while (index < LoadNameCount && std::strcmp(s_LoadNames[index], name.GetText()) != 0)
        ++index;
    if (index == LoadNameCount)
        return false;
    // Each Load after the first must take the register right after the previous one, e.g. c0 then
    // c1. A gap or a repeat fails the line.
    if (m_Loads.GetCount() && static_cast<u32>(r) != m_Loads[m_Loads.GetCount() - 1].m_Register + 1)
        return false;
    m_Loads.Add(SLoad{index, static_cast<u32>(r)});
    return true;
}

bool CPlugFilePsh::ParseLoadFx(CPlugShaderArgs& args, s32& fxBase)
{
    CFastString name;
    CFastString mask;
    bool hasMask = false;
    s32 r = 0;
    if (!PlugShaderReadLoadFxHead(args, name, r, mask, hasMask))
        return false;

    s32 offset = 0;
    if (!m_LoadFxs.GetCount())
    {
        // The register after the last Load, counted wide: a Load of the
        // highest register number has none after it that r could be.
        const s64 afterLoads =
            m_Loads.GetCount() ? static_cast<s64>(m_Loads[m_Loads.GetCount() - 1].m_Register) + 1 : 0;
        // The first LoadFx must take the register right after the last Load, or c0 when there are
        // none; for example, Loads in c0 and c1 make c2 the base. Elsewhere it is ignored without
        // an error.
        if (static_cast<s64>(r) != afterLoads)
            return true; // out of place: skipped
        fxBase = r;
    }
    else if ((offset = PlugShaderLoadFxOffset(m_LoadFxs, r, fxBase)) < 0)
        return true; // out of place: skipped
    // The offset is stored in 8 bits.
    if (offset > static_cast<s32>(LoadFx_OffsetMask))
        return false;

    // Components: r, g, b (colour) and a (alpha).
    u32 components = 0;
    // An empty mask or rgba takes all four components, rgb the first three and a only the fourth.
    // Any other mask fails the line.
    if (mask.IsEmpty() || mask.CompareNoCase("rgba") == 0)
        components = 0xF;
    else if (mask.CompareNoCase("rgb") == 0)
        components = 0x7;
    else if (mask.CompareNoCase("a") == 0)
        components = 0x8;
    else
        return false;
    if (!PlugShaderReadComponents(args, m_Constants, static_cast<u32>(offset), components))
        return false;
    // Worked case: offset 1 with mask rgb packs to 1 | LoadFx_Colour = 0x101. With rgba, both the
    // colour and alpha bits are set.
    const u32 packed = static_cast<u32>(offset) | ((components & 0x7) ? u32(LoadFx_Colour) : 0u) |
                       ((components & 0x8) ? u32(LoadFx_Alpha) : 0u);
    // An unnamed LoadFx still fills its constants but adds no record.
    if (!name.IsEmpty())
        m_LoadFxs.Add(SPlugShaderLoadFx{name, packed});
    return true;
}

void CPlugFilePsh::CopyResultsFrom(const CPlugFilePsh& parsed)
{
    // The version is not copied here, because ParseVersion already wrote it into this file.
    // Listeners are told of it below.
    m_ShaderTokens = parsed.m_ShaderTokens;
    for (u32 i = 0; i < StageCount; ++i)
        m_StageNames[i] = parsed.m_StageNames[i];
    m_Loads = parsed.m_Loads;
    m_LoadFxs = parsed.m_LoadFxs;
    m_Constants = parsed.m_Constants;
    NotifyListeners(Member_VersionId, &m_VersionId);
}
