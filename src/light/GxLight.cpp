/*
 * Exposes a light's colour, intensity and pass flags to the member system and the archive.
 * m_Premultiplied is recomputed as colour times intensity whenever either is set through SetColor,
 * VirtualSet or the two newest chunks. Boolean members map to flag bits through FlagOfMember,
 * except IsInversed, which is the sign of the intensity. Reading the older chunks turns a stored
 * premultiplied colour back into a colour plus a unit intensity of the same sign.
 */
#include "light/GxLight.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwParamStruct.h"
#include "light/GxLightAccess.h"

#include <cmath>

MW_REGISTER_CLASS(GxLight, CMwNod)

namespace
{
constexpr u32 ByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr u32 SetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

// The flag bit each boolean member stands for.
u32 FlagOfMember(u32 memberId)
{
    switch (memberId)
    {
    case GxLight::Member_DoLighting:
        return GxLight::Flag_DoLighting;
    case GxLight::Member_LightMapOnly:
        return GxLight::Flag_LightMapOnly;
    case GxLight::Member_IsShadowGen:
        return GxLight::Flag_IsShadowGen;
    case GxLight::Member_DoSpecular:
        return GxLight::Flag_DoSpecular;
    default:
        return 0;
    }
}
} // namespace

struct GxLight::SMwMembers
{
    using C = GxLight;
    static inline CMwMemberInfo Color =
        MwMemberValue(EMwType_Color, Member_Color, "Color", MW_NO_FIELD, "Color", ByNod);
    // The only member with a field and without the virtual-get flag; VirtualGet has no case for
    // it, while VirtualSet does.
    static inline CMwMemberInfoRealRange Intensity =
        MwMemberRealRange(Member_Intensity, "Intensity", MW_FIELD(C, m_Intensity), "Intensity", SetByNod,
                          MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfo DoLighting =
        MwMemberValue(EMwType_Bool, Member_DoLighting, "DoLighting", MW_NO_FIELD, "DoLighting", ByNod);
    static inline CMwMemberInfo LightMapOnly =
        MwMemberValue(EMwType_Bool, Member_LightMapOnly, "LightMapOnly", MW_NO_FIELD, "LightMapOnly", ByNod);
    static inline CMwMemberInfo IsInversed =
        MwMemberValue(EMwType_Bool, Member_IsInversed, "IsInversed", MW_NO_FIELD, "Inverse", ByNod);
    static inline CMwMemberInfo IsShadowGen =
        MwMemberValue(EMwType_Bool, Member_IsShadowGen, "IsShadowGen", MW_NO_FIELD, "GenShadows", ByNod);
    static inline CMwMemberInfo DoSpecular =
        MwMemberValue(EMwType_Bool, Member_DoSpecular, "DoSpecular", MW_NO_FIELD, "DoSpecular", ByNod);
    static inline CMwMemberInfo* const Table[] = {&Color,      &Intensity,   &DoLighting, &LightMapOnly,
                                                  &IsInversed, &IsShadowGen, &DoSpecular};
};
MW_REGISTER_MEMBERS(GxLight, GxLight::SMwMembers::Table)

GxLight::GxLight()
    : m_Flags(Flag_DoLighting | Flag_IsShadowGen | Flag_DoSpecular), m_Color{1.0f, 1.0f, 1.0f},
      m_Intensity(1.0f), m_Premultiplied{1.0f, 1.0f, 1.0f}
{
}

u32 GxLight::GetLightType() const
{
    return Kind_Plain;
}

void GxLight::SetDefault()
{
    SetColor({1.0f, 1.0f, 1.0f}, 1.0f);
    SetFlag(Flag_IsShadowGen, false);
}

void GxLight::SetColor(const GmVec3& colour, f32 intensity)
{
    m_Color = colour;
    m_Intensity = intensity;
    UpdatePremultiplied();
}

void GxLight::WarnIntensity(f32 intensity)
{
    // A NaN intensity fails this test and logs nothing.
    if (!(intensity > 1.0f))
        return;
    LogLine.Clear();
    LogLine << "GxLight Warning : Intensity >1.f can generate artifacts\r\n";
    LogFlush();
}

// ---------------------------------------------------------------------------
u32 GxLight::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == Member_Color)
    {
        // The Color id is popped so that StructGet sees only what follows it in the path.
        path->Pop(nullptr);
        return CMwParamStruct::StructGet(&m_Color.x, 3, false, path, out);
    }
    if (id == Member_IsInversed)
        return MwAnswerValue<u32>(path, out, IsInversed() ? 1u : 0u);
    if (const u32 flag = FlagOfMember(id))
        return MwAnswerValue<u32>(path, out, HasFlag(flag) ? 1u : 0u);
    return CMwNod::VirtualGet(path, out);
}

u32 GxLight::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == Member_Color)
    {
        // A null value is refused before the path is popped, so the path is left untouched.
        if (!value)
            return MwParam_NullOrRange;
        path->Pop(nullptr);
        // The whole colour or the one component the path names.
        const u32 result = CMwParamStruct::StructSet(&m_Color.x, 3, path, value);
        if (result != MwParam_Ok)
            return result;
        // Recomputed after a one-component write too, since any of the three components changes
        // the product.
        UpdatePremultiplied();
        return MwParam_Ok;
    }
    if (id == Member_Intensity)
    {
        f32 intensity;
        if (!MwTakeValue(path, value, intensity))
            return MwParam_NullOrRange;
        // Negative values are stored as well and make the light inverted, so IsInversed reads true
        // afterwards.
        m_Intensity = intensity;
        UpdatePremultiplied();
        WarnIntensity(intensity);
        return MwParam_Ok;
    }
    const u32 flag = FlagOfMember(id);
    if (id == Member_IsInversed || flag)
    {
        u32 on;
        if (!MwTakeValue(path, value, on))
            return MwParam_NullOrRange;
        if (flag)
            SetFlag(flag, on != 0);
        else
        {
            // The magnitude is lost: a light of intensity 0.5 that is set inverted gets intensity
            // -1, and its premultiplied colour becomes minus its colour.
            m_Intensity = on ? -1.0f : 1.0f;
            UpdatePremultiplied();
        }
        return MwParam_Ok;
    }
    return CMwNod::VirtualSet(path, value);
}

// ---------------------------------------------------------------------------
u32 GxLight::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Nothing is read for this chunk.
    case 0x04001000:
        return 0;
    case 0x04001001:
    {
        // Premultiplied colour and two flags; the sign of red marks an inverted light.
        f32 p[4];
        u32 b[2];
        ar.ArchiveReal(p, 4);
        ar.ArchiveBool(b, 2);
        m_Premultiplied = {p[0], p[1], p[2]};
        // Example: p = {-0.5, -0.2, -0.1} gives intensity -1 and colour {0.5, 0.2, 0.1}, so colour
        // times intensity equals the stored premultiplied colour again.
        m_Intensity = p[0] < 0.0f ? -1.0f : 1.0f;
        m_Color = {std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])};
        SetFlag(Flag_DoLighting, b[0] != 0);
        SetFlag(Flag_IsShadowGen, b[1] != 0);
        // These chunks carry no specular or light-map flag, so specular is set on and
        // light-map-only off.
        SetFlag(Flag_DoSpecular, true);
        SetFlag(Flag_LightMapOnly, false);
        return 0;
    }
    case 0x04001002:
    {
        // Premultiplied colour and the flags word; bit 1 then marked an inverted light.
        ar.ArchiveReal(&m_Premultiplied.x, 3);
        GxArchiveRawWord(ar, m_Flags);
        // Example: flags 0x6 give intensity -1 and, after the clear below, flags 0x4.
        m_Intensity = HasFlag(Flag_LightMapOnly) ? -1.0f : 1.0f;
        m_Color = {std::fabs(m_Premultiplied.x), std::fabs(m_Premultiplied.y), std::fabs(m_Premultiplied.z)};
        // Cleared so that the inversion bit does not also read as LightMapOnly.
        SetFlag(Flag_LightMapOnly, false);
        return 0;
    }
    case 0x04001003:
    case 0x04001004:
        // Colour, intensity and flags are archived in this order in both directions; only the
        // second of these two chunks is marked writable.
        ar.ArchiveReal(&m_Color.x, 3);
        ar.ArchiveReal(&m_Intensity, 1);
        GxArchiveRawWord(ar, m_Flags);
        // When reading, the product is rebuilt from the loaded colour and intensity, and an
        // intensity above 1 logs the warning.
        if (!ar.IsWriting())
        {
            UpdatePremultiplied();
            // Chunk 0x04001003 has its LightMapOnly bit dropped, like the two chunks before it.
            if (chunkId == 0x04001003)
                SetFlag(Flag_LightMapOnly, false);
            WarnIntensity(m_Intensity);
        }
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}
