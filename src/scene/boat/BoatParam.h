// CBoatParam: the tuning record of one boat model (hull, inertias, turning,
// wind shadow per sail, capsize and spinnaker limits, oscillations, camera
// placements). AngleLimiteSpi and the two oscillation angles are held in
// radians and shown in degrees; the archive stores radians. The [0, 1]
// ranges are declared for editors and not enforced.
#pragma once

#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"

#include <numbers>

// Registers the class under id 0x0A10E000. Every chunk id and member id below is that value plus a
// small offset, so changing it renumbers all of them at once.
class CBoatParam : public CMwNod
{
    MW_DECLARE_CLASS(CBoatParam, 0x0A10E000)
    MW_DECLARE_MEMBERS();
    // Lists three chunks. ClassId is marked read-only, while ClassId + 1 and ClassId + 2 are
    // marked read-write.
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    // These are the hull kinds. m_BoatType stores them as a plain u32, and m_bIsCata is a separate
    // u32 flag beside it, so the two are set independently of each other.
    enum EBoatType : u32
    {
        BoatType_MonoCoque = 0,
        BoatType_Catamaran = 1,
        BoatType_Trimaran = 2,
    };
    // Both the chunk ids and the member ids start at ClassId. As a result, ChunkOld, ChunkMain and
    // ChunkSpi have the same values as Member_BoatType, Member_Catamaran and Member_BoatWidth.
    static constexpr u32 ChunkOld = ClassId;
    static constexpr u32 ChunkMain = ClassId + 1;
    static constexpr u32 ChunkSpi = ClassId + 2;
    // The member ids run from ClassId + 0x00 to ClassId + 0x22 with no gap, which makes 35 ids.
    // Their names and order follow the 35 fields from m_BoatType to m_MaxBorder.
    static constexpr u32 Member_BoatType = ClassId + 0x00;
    static constexpr u32 Member_Catamaran = ClassId + 0x01;
    static constexpr u32 Member_BoatWidth = ClassId + 0x02;
    static constexpr u32 Member_FlotteurDeltaHeight = ClassId + 0x03;
    static constexpr u32 Member_CoefAccelCataGite = ClassId + 0x04;
    static constexpr u32 Member_InertieBarre = ClassId + 0x05;
    static constexpr u32 Member_AngleDevent = ClassId + 0x06;
    static constexpr u32 Member_GrandVoileCoefDevent = ClassId + 0x07;
    static constexpr u32 Member_VoileAvantCoefDevent = ClassId + 0x08;
    static constexpr u32 Member_VoileSpiCoefDevent = ClassId + 0x09;
    static constexpr u32 Member_InertieBateau = ClassId + 0x0A;
    static constexpr u32 Member_InertieBateauDeceleration = ClassId + 0x0B;
    static constexpr u32 Member_RayonGirationMin = ClassId + 0x0C;
    static constexpr u32 Member_CoefSurf = ClassId + 0x0D;
    static constexpr u32 Member_InertieGite = ClassId + 0x0E;
    static constexpr u32 Member_LofCoef = ClassId + 0x0F;
    static constexpr u32 Member_WreckAngle = ClassId + 0x10;
    static constexpr u32 Member_AngleLimiteSpi = ClassId + 0x11;
    static constexpr u32 Member_RalentitLimiteSpi = ClassId + 0x12;
    static constexpr u32 Member_Flottaison = ClassId + 0x13;
    static constexpr u32 Member_OffsetHauteur = ClassId + 0x14;
    static constexpr u32 Member_CoefRoulis = ClassId + 0x15;
    static constexpr u32 Member_CoefTangage = ClassId + 0x16;
    static constexpr u32 Member_InertieTangage = ClassId + 0x17;
    static constexpr u32 Member_AngleOscillationTangage = ClassId + 0x18;
    static constexpr u32 Member_AngleOscillationGite = ClassId + 0x19;
    static constexpr u32 Member_SpeedOscillationTangage = ClassId + 0x1A;
    static constexpr u32 Member_SpeedOscillationGite = ClassId + 0x1B;
    static constexpr u32 Member_CameraFollow = ClassId + 0x1C;
    static constexpr u32 Member_CameraInside = ClassId + 0x1D;
    static constexpr u32 Member_CameraAerial = ClassId + 0x1E;
    static constexpr u32 Member_CameraFollowMinZoom = ClassId + 0x1F;
    static constexpr u32 Member_WindIndicatorDistance = ClassId + 0x20;
    static constexpr u32 Member_MaxChoquer = ClassId + 0x21;
    static constexpr u32 Member_MaxBorder = ClassId + 0x22;

    CBoatParam() = default;
    ~CBoatParam() override = default;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // With these defaults the record is a complete monohull (type 0, flag 0) before any chunk is
    // read.
    u32 m_BoatType = 0;
    u32 m_bIsCata = 0;
    f32 m_fBoatWidth = 10.0f;
    f32 m_fFlotteurDeltaHeight = 0.0f;
    f32 m_fCoefAccelCataGite = 0.3f;
    f32 m_fInertieBarre = 1.0f;
    f32 m_fAngleDevent = 10.0f;
    f32 m_fGrandVoileCoefDevent = 5.0f;
    f32 m_fVoileAvantCoefDevent = 5.0f;
    f32 m_fVoileSpiCoefDevent = 10.0f;
    f32 m_fCoefInertieBateau = 0.2f;
    f32 m_fCoefInertieDecelerationBateau = 0.6f;
    f32 m_fRayonGirationMin = 30.0f;
    f32 m_fCoefSurf = 10.0f;
    f32 m_fGiteInertia = 1.0f;
    f32 m_fGiteLofCoef = 1.0f;
    f32 m_fWreckAngle = 1.13f;
    // Pi / 6 radians is shown as 30 degrees. The two oscillation angles below default to Pi / 180,
    // which is shown as 1 degree.
    f32 m_fAngleLimiteSpi = Pi / 6.0f;
    f32 m_fRalentitLimiteSpi = 6.5f;
    f32 m_fFlottaison = 500.01f;
    f32 m_fOffsetHauteur = 0.0f;
    f32 m_fCoefRoulis = 0.1f;
    f32 m_fCoefTangage = 1.0f;
    f32 m_fInertieTangage = 1.0f;
    f32 m_fAngleOscillationTangage = Pi / 180.0f;
    f32 m_fAngleOscillationGite = Pi / 180.0f;
    f32 m_SpeedOscillationTangage = 2.0f;
    f32 m_SpeedOscillationGite = 2.0f;
    GmVec3 m_CameraFollow{4.0f, 20.0f, -90.0f};
    GmVec3 m_CameraInside{0.0f, 2.0f, -8.0f};
    GmVec3 m_CameraAerial{0.0f, 180.0f, -5.0f};
    f32 m_CameraFollowMinZoom = 12.0f;
    GmVec3 m_WindIndicatorDistance{0.0f, 5.0f, 5.0f};
    f32 m_MaxChoquer = Pi / 2.0f;
    f32 m_MaxBorder = 0.0f;
    // Not reflected.
    f32 m_fMaxRudderAngle = 0.8726f;
    // None of these fields has a member id, so only code assigns them. The two extra sail
    // coefficients start equal to the main and front sail ones (5.0).
    f32 m_fCode0CoefDevent = 5.0f;
    f32 m_fTrinkCoefDevent = 5.0f;
    f32 m_CameraFollowReal = 4.0f;
    f32 m_CameraInsideReal = 1.0f;
    f32 m_CameraAerialReal = 1.0f;

private:
    // Pi is declared after the fields that use it. This is allowed because default member
    // initialisers are evaluated with the class complete. Being private, it is not visible to
    // users of the class.
    static constexpr f32 Pi = std::numbers::pi_v<f32>;
    // The chunks 0x0A10E000 (without the zoom) and 0x0A10E001.
    void ArchiveMain(CClassicArchive& ar, bool withZoom);
};
