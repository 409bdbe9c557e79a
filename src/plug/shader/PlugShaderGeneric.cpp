/*
 * CPlugShaderGeneric keeps all its fixed-function lighting colours and its eight switch bits in
 * one SPlugColorBlock. The definitions here read and change that block. Each setter writes the
 * block and then reports the change through SetDirty. Most setters pass (true, true). An emissive
 * colour change, and a diffuse alpha change that starts below 0.99, go through SetValueDirty
 * instead, which keeps the current IsChanged state. The reflected members have no field:
 * VirtualGet and VirtualSet look the member id up in two tables (switch to flag bit, colour or
 * real to block offset) and forward unknown ids to CPlugShader. ArchiveChunk moves the whole block
 * through its 88-byte form.
 */
#include "plug/shader/PlugShaderGeneric.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwParamStruct.h"
#include "geometry/GmRecordBytes.h"
#include "plug/shader/PlugReflect.h"

#include <cmath>

MW_REGISTER_ABSTRACT(CPlugShaderGeneric, CPlugShader)

namespace
{
// Every generic member is declared with MW_NO_FIELD, so reads and writes can only go through
// VirtualGet and VirtualSet, never through a field.
constexpr u32 GenericComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// A stored diffuse alpha at or above this value counts as opaque in SetDiffuseAlpha.
constexpr f32 OpaqueAlpha = 0.99f;
// Absolute per-channel tolerance. GetColors uses it for its black test and SetDiffuse for its
// same-colour test.
constexpr f32 GenericTolerance = 0.00001f;
// Compared with a sum of squared channel differences. For example, a change of 0.00001 in one
// channel gives 1e-10, which is not greater than this, so SetEmissive and SetHighlight ignore it.
constexpr f32 SquaredTolerance = 1e-10f;

// Bool members: the flag bit of each.
struct SBoolMember
{
    u32 m_MemberId;
    u32 m_Flag;
};
// Maps each Bool member id to the flag bit it reads and writes; FindMember searches it in order.
constexpr SBoolMember s_BoolMembers[] = {
    {CPlugShaderGeneric::Member_UseAmbient, CPlugShaderGeneric::Flag_UseAmbient},
    {CPlugShaderGeneric::Member_UseAmbientCV, CPlugShaderGeneric::Flag_UseAmbientCV},
    {CPlugShaderGeneric::Member_UseDiffuse, CPlugShaderGeneric::Flag_UseDiffuse},
    {CPlugShaderGeneric::Member_UseDiffuseCV, CPlugShaderGeneric::Flag_UseDiffuseCV},
    {CPlugShaderGeneric::Member_UseSpecular, CPlugShaderGeneric::Flag_UseSpecular},
    {CPlugShaderGeneric::Member_UseEmissive, CPlugShaderGeneric::Flag_UseEmissive},
    {CPlugShaderGeneric::Member_UseEmissiveCV, CPlugShaderGeneric::Flag_UseEmissiveCV},
    {CPlugShaderGeneric::Member_NormalizeNs, CPlugShaderGeneric::Flag_NormalizeNs},
};

// Colour and real members: their place in the block and float count.
struct SValueMember
{
    u32 m_MemberId;
    u32 m_Offset;
    u32 m_Count;
};
// Entries with count 3 are RGB triples served as a three-float struct; count 1 entries are single
// reals. HighlightRGB has no entry, so these virtual accessors do not serve it.
constexpr SValueMember s_ValueMembers[] = {
    {CPlugShaderGeneric::Member_AmbientRGB, SPlugColorBlock::AmbientRGB, 3},
    {CPlugShaderGeneric::Member_DiffuseRGB, SPlugColorBlock::DiffuseRGB, 3},
    {CPlugShaderGeneric::Member_DiffuseAlpha, SPlugColorBlock::DiffuseAlpha, 1},
    {CPlugShaderGeneric::Member_SpecularRGB, SPlugColorBlock::SpecularRGB, 3},
    {CPlugShaderGeneric::Member_SpecularExp, SPlugColorBlock::SpecularExp, 1},
    {CPlugShaderGeneric::Member_EmissiveRGB, SPlugColorBlock::EmissiveRGB, 3},
    {CPlugShaderGeneric::Member_WireRGB, SPlugColorBlock::WireRGB, 3},
    {CPlugShaderGeneric::Member_WireAlpha, SPlugColorBlock::WireAlpha, 1},
};

// Linear search that returns the first entry with the id, or null so the caller can fall back to
// the base class.
template <class T, size_t N>
const T* FindMember(const T (&table)[N], u32 id)
{
    for (const T& m : table)
        if (m.m_MemberId == id)
            return &m;
    return nullptr;
}

// Uses only the first three floats of each pointer and takes no square root, so it is compared
// against a squared tolerance.
f32 SquaredDistance(const f32* a, const f32* b)
{
    f32 sum = 0.0f;
    for (u32 i = 0; i < 3; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}
} // namespace

// Writes the 21 floats at 4-byte steps (offsets 0 to 83) and then the flag word at offset 84.
// FromBytes reads the same layout back, so the two must keep the same order for archives.
void SPlugColorBlock::ToBytes(u8 (&bytes)[Bytes]) const
{
    for (u32 i = 0; i < FloatCount; ++i)
        GmStoreF32(bytes + 4 * i, m_Values[i]);
    GmStoreU32(bytes + 4 * FloatCount, m_GenericFlags);
}

void SPlugColorBlock::FromBytes(const u8 (&bytes)[Bytes])
{
    for (u32 i = 0; i < FloatCount; ++i)
        m_Values[i] = GmLoadF32(bytes + 4 * i);
    m_GenericFlags = GmLoadU32(bytes + 4 * FloatCount);
}

struct CPlugShaderGeneric::SMwMembers
{
    // The display names given here differ from the member names for the switches, for example
    // "Ambient" for UseAmbient.
    static inline CMwMemberInfo UseAmbient =
        MwMemberValue(EMwType_Bool, Member_UseAmbient, "UseAmbient", MW_NO_FIELD, "Ambient", GenericComputed);
    static inline CMwMemberInfo UseAmbientCV = MwMemberValue(
        EMwType_Bool, Member_UseAmbientCV, "UseAmbientCV", MW_NO_FIELD, "AmbientCV", GenericComputed);
    static inline CMwMemberInfo AmbientRGB = MwMemberValue(EMwType_Color, Member_AmbientRGB, "AmbientRGB",
                                                           MW_NO_FIELD, "AmbientRGB", GenericComputed);
    static inline CMwMemberInfo UseDiffuse =
        MwMemberValue(EMwType_Bool, Member_UseDiffuse, "UseDiffuse", MW_NO_FIELD, "Diffuse", GenericComputed);
    static inline CMwMemberInfo UseDiffuseCV = MwMemberValue(
        EMwType_Bool, Member_UseDiffuseCV, "UseDiffuseCV", MW_NO_FIELD, "DiffuseCV", GenericComputed);
    static inline CMwMemberInfo DiffuseRGB = MwMemberValue(EMwType_Color, Member_DiffuseRGB, "DiffuseRGB",
                                                           MW_NO_FIELD, "DiffuseRGB", GenericComputed);
    // DiffuseAlpha and WireAlpha declare a 0..1 range, and SpecularExp declares 0.5..90.
    static inline CMwMemberInfoRealRange DiffuseAlpha =
        MwMemberRealRange(Member_DiffuseAlpha, "DiffuseAlpha", MW_NO_FIELD, "DiffuseAlpha", GenericComputed,
                          MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfo UseSpecular = MwMemberValue(EMwType_Bool, Member_UseSpecular, "UseSpecular",
                                                            MW_NO_FIELD, "Specular", GenericComputed);
    static inline CMwMemberInfo SpecularRGB = MwMemberValue(EMwType_Color, Member_SpecularRGB, "SpecularRGB",
                                                            MW_NO_FIELD, "SpecularRGB", GenericComputed);
    static inline CMwMemberInfoRealRange SpecularExp =
        MwMemberRealRange(Member_SpecularExp, "SpecularExp", MW_NO_FIELD, "SpecularExp", GenericComputed,
                          MwToolFlags_Default, 0.5f, 90.0f);
    static inline CMwMemberInfo UseEmissive = MwMemberValue(EMwType_Bool, Member_UseEmissive, "UseEmissive",
                                                            MW_NO_FIELD, "Emissive", GenericComputed);
    static inline CMwMemberInfo UseEmissiveCV = MwMemberValue(
        EMwType_Bool, Member_UseEmissiveCV, "UseEmissiveCV", MW_NO_FIELD, "EmissiveCV", GenericComputed);
    static inline CMwMemberInfo EmissiveRGB = MwMemberValue(EMwType_Color, Member_EmissiveRGB, "EmissiveRGB",
                                                            MW_NO_FIELD, "EmisiveRGB", GenericComputed);
    static inline CMwMemberInfo NormalizeNs = MwMemberValue(EMwType_Bool, Member_NormalizeNs, "NormalizeNs",
                                                            MW_NO_FIELD, "NormalizeNs", GenericComputed);
    static inline CMwMemberInfo WireRGB =
        MwMemberValue(EMwType_Color, Member_WireRGB, "WireRGB", MW_NO_FIELD, "WireRGB", GenericComputed);
    static inline CMwMemberInfoRealRange WireAlpha =
        MwMemberRealRange(Member_WireAlpha, "WireAlpha", MW_NO_FIELD, "WireAlpha", GenericComputed,
                          MwToolFlags_Default, 0.0f, 1.0f);
    // Registration order for the members. The ids themselves are consecutive from ClassId in the
    // header enum, which the lookup tables above use.
    static inline CMwMemberInfo* const Table[] = {&UseAmbient,   &UseAmbientCV, &AmbientRGB,   &UseDiffuse,
                                                  &UseDiffuseCV, &DiffuseRGB,   &DiffuseAlpha, &UseSpecular,
                                                  &SpecularRGB,  &SpecularExp,  &UseEmissive,  &UseEmissiveCV,
                                                  &EmissiveRGB,  &NormalizeNs,  &WireRGB,      &WireAlpha};
};
MW_REGISTER_MEMBERS(CPlugShaderGeneric, CPlugShaderGeneric::SMwMembers::Table)

CPlugShaderGeneric::CPlugShaderGeneric()
{
    // Traced by offset: ambient, diffuse and alpha are 1; specular is 1,1,1 with exponent 20;
    // emissive and highlight are 0; wire and wire alpha are 1. Flags 5 turn on UseAmbient and
    // UseDiffuse.
    constexpr f32 defaults[SPlugColorBlock::FloatCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 20,
                                                           0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (u32 i = 0; i < SPlugColorBlock::FloatCount; ++i)
        m_Colors.m_Values[i] = defaults[i];
    m_Colors.m_GenericFlags = DefaultGenericFlags;
}

CPlugShaderGeneric::~CPlugShaderGeneric() = default;

// Sets or clears every bit in flag at once, so callers can pass several bits. It does not mark the
// shader dirty; callers do that.
void CPlugShaderGeneric::SetGenericFlag(u32 flag, bool on)
{
    m_Colors.m_GenericFlags = on ? (m_Colors.m_GenericFlags | flag) : (m_Colors.m_GenericFlags & ~flag);
}

void CPlugShaderGeneric::SetValueDirty()
{
    // Passes the current IsChanged bit back in, so the state is kept as it was instead of being
    // raised.
    SetDirty(HasFlag(Flag_IsChanged), true);
}

void CPlugShaderGeneric::SetDiffuseAlpha(f32 alpha)
{
    f32& stored = m_Colors.m_Values[SPlugColorBlock::DiffuseAlpha];
    // The test uses the old alpha, not the new one. Going from 1.0 to 0.5 gives a full SetDirty;
    // going from 0.5 to 0.3 only gives a value change.
    const bool wasOpaque = stored >= OpaqueAlpha;
    stored = alpha;
    if (wasOpaque)
        SetDirty(true, true);
    else
        SetValueDirty();
}

void CPlugShaderGeneric::SetColorBlock(const SPlugColorBlock& block)
{
    m_Colors = block;
    // Drops any bits above 0xFF that the copied block carried.
    m_Colors.m_GenericFlags &= GenericFlagsMask;
    SetDirty(true, true);
}

void CPlugShaderGeneric::SetColors(const f32 (&rgba)[4], bool ambient, bool diffuse)
{
    f32* v = m_Colors.m_Values;
    SetGenericFlag(Flag_UseAmbient, ambient);
    // Vertex-colour sources for ambient and diffuse are always switched off and diffuse lighting
    // always on. With diffuse false, the diffuse RGB is written as black, which GetColors reads
    // back as diffuse false.
    SetGenericFlag(Flag_UseAmbientCV | Flag_UseDiffuseCV, false);
    SetGenericFlag(Flag_UseDiffuse, true);
    for (u32 i = 0; i < 3; ++i)
    {
        v[SPlugColorBlock::AmbientRGB + i] = rgba[i];
        v[SPlugColorBlock::DiffuseRGB + i] = diffuse ? rgba[i] : 0.0f;
    }
    v[SPlugColorBlock::DiffuseAlpha] = rgba[3];
    // With neither ambient nor diffuse, the colour is moved into emissive. Otherwise emissive is
    // switched off and its stored colour is left untouched.
    if (ambient || diffuse)
        SetGenericFlag(Flag_UseEmissive, false);
    else
    {
        SetGenericFlag(Flag_UseEmissive, true);
        SetGenericFlag(Flag_UseEmissiveCV, false);
        for (u32 i = 0; i < 3; ++i)
            v[SPlugColorBlock::EmissiveRGB + i] = rgba[i];
    }
    SetDirty(true, true);
}

bool CPlugShaderGeneric::GetColors(f32 (&rgba)[4], bool& ambient, bool& diffuse) const
{
    // Returns false, leaving the outputs untouched, when diffuse is off or any in-use source comes
    // from vertex colours.
    if (!HasGenericFlag(Flag_UseDiffuse) || HasGenericFlag(Flag_UseDiffuseCV) ||
        (HasGenericFlag(Flag_UseAmbient) && HasGenericFlag(Flag_UseAmbientCV)) ||
        (HasGenericFlag(Flag_UseEmissive) && HasGenericFlag(Flag_UseEmissiveCV)))
        return false;
    const f32* v = m_Colors.m_Values;
    ambient = HasGenericFlag(Flag_UseAmbient);
    bool black = true;
    for (u32 i = 0; i < 3; ++i)
        black = black && std::fabs(v[SPlugColorBlock::DiffuseRGB + i]) < GenericTolerance;
    diffuse = !black;
    // A black diffuse (every channel within tolerance of 0) means the colour was placed in
    // emissive, so RGB is read from there. Alpha always comes from DiffuseAlpha.
    const u32 from = black ? SPlugColorBlock::EmissiveRGB : SPlugColorBlock::DiffuseRGB;
    for (u32 i = 0; i < 3; ++i)
        rgba[i] = v[from + i];
    rgba[3] = v[SPlugColorBlock::DiffuseAlpha];
    return true;
}

void CPlugShaderGeneric::SetVertexColorLighting(bool ambient, bool diffuse)
{
    // Both vertex-colour flags are set whatever the arguments are; the arguments only choose which
    // lighting terms are on. No colour value changes.
    SetGenericFlag(Flag_UseAmbientCV | Flag_UseDiffuseCV, true);
    SetGenericFlag(Flag_UseAmbient, ambient);
    SetGenericFlag(Flag_UseDiffuse, diffuse);
    SetGenericFlag(Flag_UseEmissive, false);
    SetDirty(true, true);
}

void CPlugShaderGeneric::SetUseAmbientDiffuse(bool ambient, bool diffuse)
{
    // Returns early without SetDirty when both switches already match.
    if (HasGenericFlag(Flag_UseAmbient) == ambient && HasGenericFlag(Flag_UseDiffuse) == diffuse)
        return;
    SetGenericFlag(Flag_UseAmbient, ambient);
    SetGenericFlag(Flag_UseDiffuse, diffuse);
    SetDirty(true, true);
}

void CPlugShaderGeneric::SetAmbient(bool useCV, const f32 (&rgb)[3])
{
    SetGenericFlag(Flag_UseAmbientCV, useCV);
    for (u32 i = 0; i < 3; ++i)
        m_Colors.m_Values[SPlugColorBlock::AmbientRGB + i] = rgb[i];
    SetDirty(true, true);
}

void CPlugShaderGeneric::SetDiffuse(bool useCV, const f32 (&rgba)[4])
{
    f32* v = m_Colors.m_Values;
    // Counts as the same colour only if the vertex-colour flag matches and each RGB channel is
    // within tolerance. In that case only the alpha is compared (exactly), and it goes through
    // SetDiffuseAlpha.
    bool sameRgb = HasGenericFlag(Flag_UseDiffuseCV) == useCV;
    for (u32 i = 0; i < 3 && sameRgb; ++i)
        sameRgb = std::fabs(v[SPlugColorBlock::DiffuseRGB + i] - rgba[i]) < GenericTolerance;
    if (sameRgb)
    {
        if (v[SPlugColorBlock::DiffuseAlpha] != rgba[3])
            SetDiffuseAlpha(rgba[3]);
        return;
    }
    SetGenericFlag(Flag_UseDiffuseCV, useCV);
    for (u32 i = 0; i < 3; ++i)
        v[SPlugColorBlock::DiffuseRGB + i] = rgba[i];
    // In the full-change path the alpha is stored directly, so SetDiffuseAlpha's opaque test is
    // skipped and a full SetDirty follows.
    v[SPlugColorBlock::DiffuseAlpha] = rgba[3];
    SetDirty(true, true);
}

void CPlugShaderGeneric::SetSpecular(bool use, const f32 (&rgb)[3], f32 exponent)
{
    SetGenericFlag(Flag_UseSpecular, use);
    for (u32 i = 0; i < 3; ++i)
        m_Colors.m_Values[SPlugColorBlock::SpecularRGB + i] = rgb[i];
    m_Colors.m_Values[SPlugColorBlock::SpecularExp] = exponent;
    SetDirty(true, true);
}

void CPlugShaderGeneric::SetEmissive(bool use, const f32 (&rgb)[3], bool useCV)
{
    // Switch changes give a full SetDirty on their own, separate from the colour check below.
    if (HasGenericFlag(Flag_UseEmissive) != use || HasGenericFlag(Flag_UseEmissiveCV) != useCV)
    {
        SetGenericFlag(Flag_UseEmissive, use);
        SetGenericFlag(Flag_UseEmissiveCV, useCV);
        SetDirty(true, true);
    }
    f32* emissive = &m_Colors.m_Values[SPlugColorBlock::EmissiveRGB];
    // The colour is stored only while emissive is on and not from vertex colours, and only when it
    // moved beyond tolerance. The negated comparison also returns when the distance is NaN.
    if (!HasGenericFlag(Flag_UseEmissive) || HasGenericFlag(Flag_UseEmissiveCV) ||
        !(SquaredDistance(rgb, emissive) > SquaredTolerance))
        return;
    for (u32 i = 0; i < 3; ++i)
        emissive[i] = rgb[i];
    SetValueDirty();
}

void CPlugShaderGeneric::SetNormalizeNs(bool on)
{
    SetGenericFlag(Flag_NormalizeNs, on);
    SetDirty(true, true);
}

void CPlugShaderGeneric::SetWire(const f32 (&rgba)[4])
{
    for (u32 i = 0; i < 3; ++i)
        m_Colors.m_Values[SPlugColorBlock::WireRGB + i] = rgba[i];
    m_Colors.m_Values[SPlugColorBlock::WireAlpha] = rgba[3];
    SetDirty(true, true);
}

void CPlugShaderGeneric::SetHighlight(const f32 (&rgb)[3])
{
    f32* highlight = &m_Colors.m_Values[SPlugColorBlock::HighlightRGB];
    // Changes under the squared tolerance are ignored with no dirty report. ClearHighlight goes
    // through this path, so clearing an already-black highlight does nothing.
    if (!(SquaredDistance(rgb, highlight) > SquaredTolerance))
        return;
    for (u32 i = 0; i < 3; ++i)
        highlight[i] = rgb[i];
    SetDirty(true, true);
}

void CPlugShaderGeneric::ClearHighlight()
{
    constexpr f32 zero[3] = {0.0f, 0.0f, 0.0f};
    SetHighlight(zero);
}

// ---------------------------------------------------------------------------
u32 CPlugShaderGeneric::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Bool members are answered as a u32 of 0 or 1 from their flag bit.
    const u32 id = MwCurrentMemberId(path);
    if (const SBoolMember* flag = FindMember(s_BoolMembers, id))
        return MwAnswerValue<u32>(path, out, HasGenericFlag(flag->m_Flag) ? 1u : 0u);
    const SValueMember* member = FindMember(s_ValueMembers, id);
    if (!member)
        return CPlugShader::VirtualGet(path, out);
    f32* floats = &m_Colors.m_Values[member->m_Offset];
    if (member->m_Count == 1)
        return MwAnswerValue<f32>(path, out, *floats);
    // Pops the member level so StructGet can resolve any remaining component path over the three
    // floats.
    path->Pop(nullptr);
    return CMwParamStruct::StructGet(floats, 3, false, path, out);
}

u32 CPlugShaderGeneric::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (const SBoolMember* flag = FindMember(s_BoolMembers, id))
    {
        // Any non-zero value turns the flag on. A value MwTakeValue cannot take is reported as
        // null or out of range.
        u32 on;
        if (!MwTakeValue(path, value, on))
            return MwParam_NullOrRange;
        SetGenericFlag(flag->m_Flag, on != 0);
        SetDirty(true, true);
        return MwParam_Ok;
    }
    const SValueMember* member = FindMember(s_ValueMembers, id);
    if (!member)
        return CPlugShader::VirtualSet(path, value);
    // A null value is rejected before any float is touched.
    if (!value)
        return MwParam_NullOrRange;
    f32* floats = &m_Colors.m_Values[member->m_Offset];
    if (member->m_Count == 1)
    {
        f32 real;
        MwTakeValue(path, value, real);
        // DiffuseAlpha goes through SetDiffuseAlpha so it gets the same opacity-dependent dirty
        // report as the setters.
        if (id == Member_DiffuseAlpha)
        {
            SetDiffuseAlpha(real);
            return MwParam_Ok;
        }
        *floats = real;
        SetDirty(true, true);
        return MwParam_Ok;
    }
    path->Pop(nullptr);
    const u32 result = CMwParamStruct::StructSet(floats, 3, path, value);
    if (result != MwParam_Ok)
        return result;
    // EmissiveRGB gets a value-only dirty report, as in SetEmissive; other triples get a full one.
    if (id == Member_EmissiveRGB)
        SetValueDirty();
    else
        SetDirty(true, true);
    return MwParam_Ok;
}

u32 CPlugShaderGeneric::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Handles two chunk ids: ClassId through ArchiveNat8 and ClassId + 1 as raw data. Any other
    // chunk goes to CPlugShader.
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return CPlugShader::ArchiveChunk(ar, chunkId);
    // Masking before ToBytes keeps stray high flag bits out of a written block. ToBytes runs in
    // both directions, and when reading the archive overwrites the buffer before FromBytes copies
    // it in.
    m_Colors.m_GenericFlags &= GenericFlagsMask;
    u8 bytes[SPlugColorBlock::Bytes];
    m_Colors.ToBytes(bytes);
    if (chunkId == ClassId)
        ar.ArchiveNat8(bytes, SPlugColorBlock::Bytes, true);
    else
        ar.ArchiveData(bytes, SPlugColorBlock::Bytes);
    if (!ar.IsWriting())
        m_Colors.FromBytes(bytes);
    // Masks again after a read so loaded bits above 0xFF are dropped.
    m_Colors.m_GenericFlags &= GenericFlagsMask;
    return 0;
}
