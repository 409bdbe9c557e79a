/*
 * Registers the point light and describes its three lens-flare members as direct field access,
 * with the intensity ranged 0 to 1. The flare state is archived in three chunk forms: 0x04003000
 * holds three reals that are dropped, 0x04003001 only the flare radius, and 0x04003002, the one
 * declared writable, holds the flag, radius and intensity.
 */
#include "light/GxLightPoint.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(GxLightPoint, GxLightNotAmbient)

struct GxLightPoint::SMwMembers
{
    using C = GxLightPoint;
    static constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo HasLensFlare = MwMemberValue(
        EMwType_Bool, Member_HasLensFlare, "HasLensFlare", MW_FIELD(C, m_HasLensFlare), "LensFlare", Plain);
    static inline CMwMemberInfo FlareRadius = MwMemberValue(EMwType_Real, Member_FlareRadius, "FlareRadius",
                                                            MW_FIELD(C, m_FlareRadius), "FlareRadius", Plain);
    static inline CMwMemberInfoRealRange FlareIntensity =
        MwMemberRealRange(Member_FlareIntensity, "FlareIntensity", MW_FIELD(C, m_FlareIntensity),
                          "FlareIntensity", Plain, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfo* const Table[] = {&HasLensFlare, &FlareRadius, &FlareIntensity};
};
MW_REGISTER_MEMBERS(GxLightPoint, GxLightPoint::SMwMembers::Table)

GxLightPoint::GxLightPoint() : m_HasLensFlare(0), m_FlareRadius(5.0f), m_FlareIntensity(0.5f) {}

u32 GxLightPoint::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case 0x04003000:
    {
        f32 dropped[3] = {};
        // The values are read into a local array and never stored.
        ar.ArchiveReal(dropped, 3);
        return 0;
    }
    case 0x04003001:
        // In this older form, HasLensFlare and the intensity keep their current values.
        ar.ArchiveReal(&m_FlareRadius);
        return 0;
    case 0x04003002:
        ar.ArchiveBool(&m_HasLensFlare);
        ar.ArchiveReal(&m_FlareRadius);
        ar.ArchiveReal(&m_FlareIntensity);
        return 0;
    default:
        return GxLightNotAmbient::ArchiveChunk(ar, chunkId);
    }
}
