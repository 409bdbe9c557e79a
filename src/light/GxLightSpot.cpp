/*
 * Registers the spot light and exposes its cone angles and falloff exponent as members whose
 * writes go through VirtualSet. The cosines of the half angles are kept in step with the angles.
 * The constructor, SetAngles, OnLoaded and VirtualSet all end in UpdateCosines. ArchiveChunk
 * touches only the three stored values, and OnLoaded then recomputes the cosines.
 */
#include "light/GxLightSpot.h"

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmMath.h"
#include "light/GxLightAccess.h"

#include <cmath>

MW_REGISTER_CLASS(GxLightSpot, GxLightBall)

struct GxLightSpot::SMwMembers
{
    using C = GxLightSpot;
    static constexpr u32 SetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfoRealRange AngleInner =
        MwMemberRealRange(Member_AngleInner, "AngleInner", MW_FIELD(C, m_AngleInner), "Inner Angle", SetByNod,
                          MwToolFlags_Default, 0.0f, 179.0f);
    static inline CMwMemberInfoRealRange AngleOuter =
        MwMemberRealRange(Member_AngleOuter, "AngleOuter", MW_FIELD(C, m_AngleOuter), "Outer Angle", SetByNod,
                          MwToolFlags_Default, 0.0f, 179.0f);
    static inline CMwMemberInfo FalloffExponent =
        MwMemberValue(EMwType_Real, Member_FalloffExponent, "FalloffExponent", MW_FIELD(C, m_FalloffExp),
                      "Falloff exp", SetByNod);
    static inline CMwMemberInfo* const Table[] = {&AngleInner, &AngleOuter, &FalloffExponent};
};
MW_REGISTER_MEMBERS(GxLightSpot, GxLightSpot::SMwMembers::Table)

GxLightSpot::GxLightSpot()
    : m_AngleInner(30.0f), m_AngleOuter(45.0f), m_FalloffExp(1.0f), m_CosHalfInner(0.0f), m_CosHalfOuter(0.0f)
{
    // Spots start with the LightMapOnly flag set.
    SetFlag(Flag_LightMapOnly, true);
    UpdateCosines();
}

void GxLightSpot::UpdateCosines()
{
    // Full degrees times π/360 give the half angle in radians: 45° gives cos 22.5° ≈ 0.924, and
    // 30° gives ≈ 0.966.
    m_CosHalfInner = std::cos(m_AngleInner * GmPi / 360.0f);
    m_CosHalfOuter = std::cos(m_AngleOuter * GmPi / 360.0f);
}

void GxLightSpot::SetAngles(f32 inner, f32 outer, f32 falloff)
{
    m_AngleInner = inner;
    m_AngleOuter = outer;
    m_FalloffExp = falloff;
    UpdateCosines();
}

void GxLightSpot::OnLoaded()
{
    GxLightBall::OnLoaded();
    UpdateCosines();
}

u32 GxLightSpot::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != Member_AngleInner && id != Member_AngleOuter && id != Member_FalloffExponent)
        return GxLightBall::VirtualSet(path, value);
    f32 v;
    if (!MwTakeValue(path, value, v))
        return MwParam_NullOrRange;
    switch (id)
    {
    case Member_AngleInner:
        // The inner angle is capped at the current outer one, so with outer 45, asking for 60
        // stores 45. The outer angle is likewise kept at or above the inner one.
        m_AngleInner = v > m_AngleOuter ? m_AngleOuter : v;
        break;
    case Member_AngleOuter:
        m_AngleOuter = v < m_AngleInner ? m_AngleInner : v;
        break;
    default:
        // The exponent is floored at 0.00001.
        m_FalloffExp = v > 0.00001f ? v : 0.00001f;
        break;
    }
    UpdateCosines();
    return MwParam_Ok;
}

u32 GxLightSpot::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != 0x0400B000)
        return GxLightBall::ArchiveChunk(ar, chunkId);
    // Only the three stored values are archived; the cosines are derived afterwards.
    ar.ArchiveReal(&m_AngleInner);
    ar.ArchiveReal(&m_AngleOuter);
    ar.ArchiveReal(&m_FalloffExp);
    return 0;
}
