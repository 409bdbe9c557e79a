/*
 * Keeps two RGBA colours and a blend factor, and recomputes OutColor each time one of them
 * changes, whether through a setter, a member set by path or an archive load. Color0, Color1 and
 * Blend are registered with VirtualSet access, so writes by name pass through VirtualSet and the
 * mix stays current. OutColor can only be read.
 */
#include "anim/FuncColor.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/param/MwParamStruct.h"

MW_REGISTER_CLASS(CFuncColor, CFunc)

namespace
{
// Read and write access, with writes routed through VirtualSet rather than stored straight into
// the field.
constexpr u32 SetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

void SetRgba(f32* colour, f32 r, f32 g, f32 b, f32 a)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}
} // namespace

struct CFuncColor::SMwMembers
{
    using C = CFuncColor;
    static inline CMwMemberInfo Blend =
        MwMemberValue(EMwType_Real, MemberBlend, "Blend", MW_FIELD(C, m_Blend), "Blend", SetByNod);
    static inline CMwMemberInfo Color0 = MwMemberValue(
        EMwType_Color, MemberColor0, "Color0", MW_FIELD_HEAD(C, m_Color0, f32[3]), "Color0", SetByNod);
    static inline CMwMemberInfo Color1 = MwMemberValue(
        EMwType_Color, MemberColor1, "Color1", MW_FIELD_HEAD(C, m_Color1, f32[3]), "Color1", SetByNod);
    static inline CMwMemberInfo OutColor =
        MwMemberValue(EMwType_Color, MemberOutColor, "OutColor", MW_FIELD_HEAD(C, m_OutColor, f32[3]),
                      "OutColor", MwAccess_Read | MwAccess_VirtualSet);
    static inline CMwMemberInfo* const Table[] = {&Blend, &Color0, &Color1, &OutColor};
};
MW_REGISTER_MEMBERS(CFuncColor, CFuncColor::SMwMembers::Table)

CFuncColor::CFuncColor() = default;

CFuncColor::~CFuncColor() = default;

void CFuncColor::SetBlend(f32 blend)
{
    // A NaN fails both comparisons and becomes 0; 1.5 becomes 1 and -0.2 becomes 0.
    m_Blend = blend > 1.0f ? 1.0f : (blend >= 0.0f ? blend : 0.0f);
    UpdateOutColor();
}

void CFuncColor::SetColor0(f32 r, f32 g, f32 b, f32 a)
{
    SetRgba(m_Color0, r, g, b, a);
    UpdateOutColor();
}

void CFuncColor::SetColor1(f32 r, f32 g, f32 b, f32 a)
{
    SetRgba(m_Color1, r, g, b, a);
    UpdateOutColor();
}

void CFuncColor::UpdateOutColor()
{
    for (u32 i = 0; i < 3; ++i)
        m_OutColor[i] = m_Color0[i] * (1.0f - m_Blend) + m_Color1[i] * m_Blend;
    m_OutColor[3] = m_Color0[3];
}

u32 CFuncColor::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == MemberBlend)
    {
        f32 blend;
        if (!MwTakeValue(path, value, blend))
            return MwParam_NullOrRange;
        SetBlend(blend);
        return MwParam_Ok;
    }
    if (id == MemberColor0 || id == MemberColor1)
    {
        if (!value)
            return MwParam_NullOrRange;
        // Dropping the member step leaves StructSet only the rest of the path: nothing for the
        // whole colour, or a component index. Only 3 components are offered, so alpha cannot be
        // set by path.
        path->Pop(nullptr);
        // The whole colour (r, g, b) or the one component the path names.
        const u32 result =
            CMwParamStruct::StructSet(id == MemberColor0 ? m_Color0 : m_Color1, 3, path, value);
        UpdateOutColor();
        return result;
    }
    if (id == MemberOutColor)
        return MwParam_NotFound; // read only: always the mix
    return CFunc::VirtualSet(path, value);
}

u32 CFuncColor::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkColors)
        return CFunc::ArchiveChunk(ar, chunkId);
    ar.ArchiveReal(m_Color0, 4);
    ar.ArchiveReal(m_Color1, 4);
    ar.ArchiveReal(&m_Blend);
    // OutColor is not archived, so it is rebuilt after loading.
    if (!ar.IsWriting())
        UpdateOutColor();
    return 0;
}
