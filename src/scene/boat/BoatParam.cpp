/*
 * Describes the boat's tuning values to the member system and to archives. Each member ties an id
 * and a name to a field with plain read and write access, with two exceptions. Three angles are
 * kept in radians but shown in degrees; they have no field and are served by VirtualGet and
 * VirtualSet through DegreeField. WindIndicatorDistance has its writes routed through VirtualSet.
 * ArchiveChunk handles the main block, with or without the follow camera's minimum zoom, and a
 * short block for the two spi limits. Several archived fields have no member.
 */
#include "scene/boat/BoatParam.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwParamStruct.h"
#include "light/GxLightAccess.h"

MW_REGISTER_CLASS(CBoatParam, CMwNod)

namespace
{
// Read and written straight through the field named in the description.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
// Both directions go through VirtualGet and VirtualSet; used by the three degree members, which
// name no field.
constexpr u32 Computed = Plain | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Reads use the field; writes go through VirtualSet.
constexpr u32 SetByNod = Plain | MwAccess_VirtualSet;
// Labels for BoatType's values, in order.
constexpr const char* BoatTypeNames[] = {"MonoCoque", "Catamaran", "Trimaran"};
// 90 degrees becomes 1.5708 radians; RadiansToDegrees undoes it.
constexpr f32 DegreesToRadians = std::numbers::pi_v<f32> * (1.0f / 180.0f);
constexpr f32 RadiansToDegrees = 180.0f / std::numbers::pi_v<f32>;
} // namespace

// One static description per exposed value; the Table at the end lists all 35 of them for
// registration.
struct CBoatParam::SMwMembers
{
    using C = CBoatParam;
    // An enum member over m_BoatType with the labels above; the Catamaran flag lives apart in
    // m_bIsCata, and the two are set and archived independently.
    static inline CMwMemberInfoEnum BoatType =
        MwMemberEnum(Member_BoatType, "BoatType", MW_FIELD(C, m_BoatType), "Boat Type", Plain,
                     MwToolFlags_Default, "EBoatType", BoatTypeNames);
    static inline CMwMemberInfo Catamaran = MwMemberValue(EMwType_Bool, Member_Catamaran, "Catamaran",
                                                          MW_FIELD(C, m_bIsCata), "Catamaran", Plain);
    static inline CMwMemberInfo BoatWidth = MwMemberValue(EMwType_Real, Member_BoatWidth, "BoatWidth",
                                                          MW_FIELD(C, m_fBoatWidth), "BoatWidth", Plain);
    static inline CMwMemberInfo FlotteurDeltaHeight =
        MwMemberValue(EMwType_Real, Member_FlotteurDeltaHeight, "FlotteurDeltaHeight",
                      MW_FIELD(C, m_fFlotteurDeltaHeight), "FlotteurDeltaHeight", Plain);
    static inline CMwMemberInfo CoefAccelCataGite =
        MwMemberValue(EMwType_Real, Member_CoefAccelCataGite, "CoefAccelCataGite",
                      MW_FIELD(C, m_fCoefAccelCataGite), "CoefAccelCataGite", Plain);
    static inline CMwMemberInfo InertieBarre =
        MwMemberValue(EMwType_Real, Member_InertieBarre, "InertieBarre", MW_FIELD(C, m_fInertieBarre),
                      "InertieBarre", Plain);
    static inline CMwMemberInfo AngleDevent = MwMemberValue(
        EMwType_Real, Member_AngleDevent, "AngleDevent", MW_FIELD(C, m_fAngleDevent), "AngleDevent", Plain);
    // Of the sail coefficients, the Code0 and Trink ones archived in the main block have no
    // member.
    static inline CMwMemberInfo GrandVoileCoefDevent =
        MwMemberValue(EMwType_Real, Member_GrandVoileCoefDevent, "GrandVoileCoefDevent",
                      MW_FIELD(C, m_fGrandVoileCoefDevent), "GrandVoileCoefDevent", Plain);
    static inline CMwMemberInfo VoileAvantCoefDevent =
        MwMemberValue(EMwType_Real, Member_VoileAvantCoefDevent, "VoileAvantCoefDevent",
                      MW_FIELD(C, m_fVoileAvantCoefDevent), "VoileAvantCoefDevent", Plain);
    static inline CMwMemberInfo VoileSpiCoefDevent =
        MwMemberValue(EMwType_Real, Member_VoileSpiCoefDevent, "VoileSpiCoefDevent",
                      MW_FIELD(C, m_fVoileSpiCoefDevent), "VoileSpiCoefDevent", Plain);
    // A real member whose description limits it to 0..1, as are InertieBateauDeceleration,
    // InertieGite and LofCoef.
    static inline CMwMemberInfoRealRange InertieBateau =
        MwMemberRealRange(Member_InertieBateau, "InertieBateau", MW_FIELD(C, m_fCoefInertieBateau),
                          "InertieBateau", Plain, MwToolFlags_Default, 0.0f, 1.0f);
    // Its script name and display name differ in word order; both refer to
    // m_fCoefInertieDecelerationBateau.
    static inline CMwMemberInfoRealRange InertieBateauDeceleration =
        MwMemberRealRange(Member_InertieBateauDeceleration, "InertieBateauDeceleration",
                          MW_FIELD(C, m_fCoefInertieDecelerationBateau), "InertieDecelerationBateau", Plain,
                          MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfo RayonGirationMin =
        MwMemberValue(EMwType_Real, Member_RayonGirationMin, "RayonGirationMin",
                      MW_FIELD(C, m_fRayonGirationMin), "RayonGirationMin", Plain);
    static inline CMwMemberInfo CoefSurf =
        MwMemberValue(EMwType_Real, Member_CoefSurf, "CoefSurf", MW_FIELD(C, m_fCoefSurf), "CoefSurf", Plain);
    static inline CMwMemberInfoRealRange InertieGite =
        MwMemberRealRange(Member_InertieGite, "InertieGite", MW_FIELD(C, m_fGiteInertia), "InertieGite",
                          Plain, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfoRealRange LofCoef =
        MwMemberRealRange(Member_LofCoef, "LofCoef", MW_FIELD(C, m_fGiteLofCoef), "LofCoef", Plain,
                          MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfo WreckAngle = MwMemberValue(EMwType_Real, Member_WreckAngle, "WreckAngle",
                                                           MW_FIELD(C, m_fWreckAngle), "WreckAngle", Plain);
    // No field: the value is m_fAngleLimiteSpi in radians, answered in degrees by VirtualGet and
    // archived only in the spi chunk, as radians.
    static inline CMwMemberInfo AngleLimiteSpi = MwMemberValue(
        EMwType_Real, Member_AngleLimiteSpi, "AngleLimiteSpi", MW_NO_FIELD, "AngleLimiteSpi", Computed);
    // Its field is also archived only in the spi chunk.
    static inline CMwMemberInfo RalentitLimiteSpi =
        MwMemberValue(EMwType_Real, Member_RalentitLimiteSpi, "RalentitLimiteSpi",
                      MW_FIELD(C, m_fRalentitLimiteSpi), "RalentitLimiteSpi", Plain);
    static inline CMwMemberInfo Flottaison = MwMemberValue(EMwType_Real, Member_Flottaison, "Flottaison",
                                                           MW_FIELD(C, m_fFlottaison), "Flottaison", Plain);
    static inline CMwMemberInfo OffsetHauteur =
        MwMemberValue(EMwType_Real, Member_OffsetHauteur, "OffsetHauteur", MW_FIELD(C, m_fOffsetHauteur),
                      "OffsetHauteur", Plain);
    static inline CMwMemberInfo CoefRoulis = MwMemberValue(EMwType_Real, Member_CoefRoulis, "CoefRoulis",
                                                           MW_FIELD(C, m_fCoefRoulis), "CoefRoulis", Plain);
    static inline CMwMemberInfo CoefTangage = MwMemberValue(
        EMwType_Real, Member_CoefTangage, "CoefTangage", MW_FIELD(C, m_fCoefTangage), "CoefTangage", Plain);
    static inline CMwMemberInfo InertieTangage =
        MwMemberValue(EMwType_Real, Member_InertieTangage, "InertieTangage", MW_FIELD(C, m_fInertieTangage),
                      "InertieTangage", Plain);
    // Degrees outside, m_fAngleOscillationTangage in radians inside; the main block archives the
    // radians.
    static inline CMwMemberInfo AngleOscillationTangage =
        MwMemberValue(EMwType_Real, Member_AngleOscillationTangage, "AngleOscillationTangage", MW_NO_FIELD,
                      "AngleOscillationTangage", Computed);
    static inline CMwMemberInfo AngleOscillationGite =
        MwMemberValue(EMwType_Real, Member_AngleOscillationGite, "AngleOscillationGite", MW_NO_FIELD,
                      "AngleOscillationGite", Computed);
    static inline CMwMemberInfo SpeedOscillationTangage =
        MwMemberValue(EMwType_Real, Member_SpeedOscillationTangage, "SpeedOscillationTangage",
                      MW_FIELD(C, m_SpeedOscillationTangage), "SpeedOscillationTangage", Plain);
    static inline CMwMemberInfo SpeedOscillationGite =
        MwMemberValue(EMwType_Real, Member_SpeedOscillationGite, "SpeedOscillationGite",
                      MW_FIELD(C, m_SpeedOscillationGite), "SpeedOscillationGite", Plain);
    // Vector members; the main block also archives one extra real after each camera vector, and
    // that real has no member.
    static inline CMwMemberInfoVec3 CameraFollow =
        MwMemberVec3(Member_CameraFollow, "CameraFollow", MW_FIELD(C, m_CameraFollow), "CameraFollow", Plain);
    static inline CMwMemberInfoVec3 CameraInside =
        MwMemberVec3(Member_CameraInside, "CameraInside", MW_FIELD(C, m_CameraInside), "CameraInside", Plain);
    static inline CMwMemberInfoVec3 CameraAerial =
        MwMemberVec3(Member_CameraAerial, "CameraAerial", MW_FIELD(C, m_CameraAerial), "CameraAerial", Plain);
    // Archived only by the main chunk; the old chunk leaves it as it was.
    static inline CMwMemberInfo CameraFollowMinZoom =
        MwMemberValue(EMwType_Real, Member_CameraFollowMinZoom, "CameraFollowMinZoom",
                      MW_FIELD(C, m_CameraFollowMinZoom), "CameraFollowMinZoom", Plain);
    // Writes reach VirtualSet, which accepts the whole vector or one component.
    static inline CMwMemberInfoVec3 WindIndicatorDistance =
        MwMemberVec3(Member_WindIndicatorDistance, "WindIndicatorDistance",
                     MW_FIELD(C, m_WindIndicatorDistance), "WindIndicatorDistance", SetByNod);
    static inline CMwMemberInfo MaxChoquer = MwMemberValue(EMwType_Real, Member_MaxChoquer, "MaxChoquer",
                                                           MW_FIELD(C, m_MaxChoquer), "MaxChoquer", Plain);
    static inline CMwMemberInfo MaxBorder = MwMemberValue(EMwType_Real, Member_MaxBorder, "MaxBorder",
                                                          MW_FIELD(C, m_MaxBorder), "MaxBorder", Plain);
    // Each description appears once; m_fMaxRudderAngle, m_fCode0CoefDevent, m_fTrinkCoefDevent and
    // the camera reals are archived but have no entry.
    static inline CMwMemberInfo* const Table[] = {&BoatType,
                                                  &Catamaran,
                                                  &BoatWidth,
                                                  &FlotteurDeltaHeight,
                                                  &CoefAccelCataGite,
                                                  &InertieBarre,
                                                  &AngleDevent,
                                                  &GrandVoileCoefDevent,
                                                  &VoileAvantCoefDevent,
                                                  &VoileSpiCoefDevent,
                                                  &InertieBateau,
                                                  &InertieBateauDeceleration,
                                                  &RayonGirationMin,
                                                  &CoefSurf,
                                                  &InertieGite,
                                                  &LofCoef,
                                                  &WreckAngle,
                                                  &AngleLimiteSpi,
                                                  &RalentitLimiteSpi,
                                                  &Flottaison,
                                                  &OffsetHauteur,
                                                  &CoefRoulis,
                                                  &CoefTangage,
                                                  &InertieTangage,
                                                  &AngleOscillationTangage,
                                                  &AngleOscillationGite,
                                                  &SpeedOscillationTangage,
                                                  &SpeedOscillationGite,
                                                  &CameraFollow,
                                                  &CameraInside,
                                                  &CameraAerial,
                                                  &CameraFollowMinZoom,
                                                  &WindIndicatorDistance,
                                                  &MaxChoquer,
                                                  &MaxBorder};
};
// Registers the table as the class's members.
MW_REGISTER_MEMBERS(CBoatParam, CBoatParam::SMwMembers::Table)

namespace
{
// The radian field behind a member shown in degrees; null for the others.
f32* DegreeField(CBoatParam& param, u32 id)
{
    // Example: AngleOscillationGite returns &m_fAngleOscillationGite; BoatWidth returns null and
    // is handled as a plain member.
    switch (id)
    {
    case CBoatParam::Member_AngleLimiteSpi:
        return &param.m_fAngleLimiteSpi;
    case CBoatParam::Member_AngleOscillationTangage:
        return &param.m_fAngleOscillationTangage;
    case CBoatParam::Member_AngleOscillationGite:
        return &param.m_fAngleOscillationGite;
    default:
        return nullptr;
    }
}
} // namespace

u32 CBoatParam::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // 0.5236 radians is answered as 30 degrees; members outside DegreeField go to the base class.
    if (f32* radians = DegreeField(*this, MwCurrentMemberId(path)))
        return MwAnswerValue<f32>(path, out, *radians * RadiansToDegrees);
    return CMwNod::VirtualGet(path, out);
}

u32 CBoatParam::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (f32* radians = DegreeField(*this, id))
    {
        // Example: a write of 30 stores 30 * pi / 180 = 0.5236 radians.
        f32 degrees = 0.0f;
        // A value that cannot be taken as a real leaves the field unchanged.
        if (!MwTakeValue(path, value, degrees))
            return MwParam_NullOrRange;
        *radians = degrees * DegreesToRadians;
        return MwParam_Ok;
    }
    if (id == Member_WindIndicatorDistance)
    {
        // A null value is refused before the path is touched.
        if (!value)
            return MwParam_NullOrRange;
        // Drops the member's own step from the path, so what remains names one component or
        // nothing.
        path->Pop(nullptr);
        // The whole vector or the one component the path names.
        return CMwParamStruct::StructSet(&m_WindIndicatorDistance.x, 3, path, value);
    }
    // Every other member falls to the base class.
    return CMwNod::VirtualSet(path, value);
}

u32 CBoatParam::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // ChunkOld and ChunkMain share ArchiveMain; only ChunkMain carries the follow camera's minimum
    // zoom, so reading an old chunk leaves m_CameraFollowMinZoom at its prior value.
    case ChunkOld:
        ArchiveMain(ar, false);
        return 0;
    case ChunkMain:
        ArchiveMain(ar, true);
        return 0;
    case ChunkSpi:
        // Radians as stored; the degree view of AngleLimiteSpi plays no part in archiving.
        ar.ArchiveReal(&m_fAngleLimiteSpi);
        ar.ArchiveReal(&m_fRalentitLimiteSpi);
        return 0;
    default:
        // Chunk ids not handled here go to CMwNod.
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void CBoatParam::ArchiveMain(CClassicArchive& ar, bool withZoom)
{
    // The same sequence serves reading and writing, so the order below is the format: moving or
    // removing one call shifts every later value.
    ar.ArchiveBool(&m_bIsCata);
    ar.ArchiveNat32(&m_BoatType);
    // Each camera is three reals from x followed by its extra real; x, y and z are taken as
    // consecutive floats.
    ar.ArchiveReal(&m_CameraAerial.x, 3);
    ar.ArchiveReal(&m_CameraAerialReal);
    ar.ArchiveReal(&m_CameraFollow.x, 3);
    ar.ArchiveReal(&m_CameraFollowReal);
    ar.ArchiveReal(&m_CameraInside.x, 3);
    ar.ArchiveReal(&m_CameraInsideReal);
    // With the zoom the block holds 12 + 1 + 29 + 3 = 45 reals after the bool and the 32-bit type,
    // and 44 without it.
    if (withZoom)
        ar.ArchiveReal(&m_CameraFollowMinZoom);
    // 29 reals archived one by one in this fixed order; the two oscillation angles are the radian
    // fields behind the degree members.
    f32* const reals[] = {&m_fAngleOscillationGite,
                          &m_fAngleOscillationTangage,
                          &m_fMaxRudderAngle,
                          &m_fAngleDevent,
                          &m_fBoatWidth,
                          &m_fCoefAccelCataGite,
                          &m_fCoefInertieBateau,
                          &m_fCoefInertieDecelerationBateau,
                          &m_fCoefRoulis,
                          &m_fCoefSurf,
                          &m_fCoefTangage,
                          &m_fFlottaison,
                          &m_fFlotteurDeltaHeight,
                          &m_fGiteInertia,
                          &m_fGiteLofCoef,
                          &m_fGrandVoileCoefDevent,
                          &m_fInertieBarre,
                          &m_fInertieTangage,
                          &m_fOffsetHauteur,
                          &m_fRayonGirationMin,
                          &m_fVoileAvantCoefDevent,
                          &m_fCode0CoefDevent,
                          &m_fVoileSpiCoefDevent,
                          &m_fTrinkCoefDevent,
                          &m_fWreckAngle,
                          &m_MaxBorder,
                          &m_MaxChoquer,
                          &m_SpeedOscillationGite,
                          &m_SpeedOscillationTangage};
    for (f32* real : reals)
        ar.ArchiveReal(real);
    // Three reals from x, last in the block.
    ar.ArchiveReal(&m_WindIndicatorDistance.x, 3);
}
