// GxLightFrustrum: a projector: a ball light whose volume is a view frustum
// (or an orthographic box), with face flags and two derived frustums (the
// reciprocals in x and in y of the volume) kept in step with it.
#pragma once

#include "geometry/GmFrustum.h"
#include "light/GxLightBall.h"

class GxLightFrustrum : public GxLightBall
{
    MW_DECLARE_CLASS(GxLightFrustrum, 0x0400A000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(GxLightBall, {0x0400A000, MwChunk_Read}, {0x0400A001, MwChunk_Read},
                  {0x0400A002, MwChunk_ReadWrite})

public:
    // Frustum flag bits.
    enum : u32
    {
        Face_PosX = 0x01,
        Face_NegX = 0x02,
        Face_PosY = 0x04,
        Face_NegY = 0x08,
        Face_PosZ = 0x10,
        Face_NegZ = 0x20,
        Face_DoAttenuation = 0x40,
    };
    enum : u32
    {
        Member_NearZ = ClassId,
        Member_FarZ,
        Member_FovY,
        Member_RatioXY,
        Member_DoAttenuation,
        Member_UseFacePosX,
        Member_UseFaceNegX,
        Member_UseFacePosY,
        Member_UseFaceNegY,
        Member_UseFacePosZ,
        Member_UseFaceNegZ,
    };

    // The ball's defaults; a perspective of 30 degrees, ratio 1, from 0.5 to
    // 10; no attenuation coefficients; only UseFacePosZ.
    GxLightFrustrum();
    u32 GetLightType() const override { return Kind_Frustrum; }
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // NearZ and FarZ stay 0.01 apart; FovY within 0.01..180.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    void SetFrustum(const GmFrustum& frustum);
    // The derived frustums from the volume.
    void UpdateDerived();

    f32 GetNear() const;
    f32 GetFar() const;
    f32 GetFovY() const;
    f32 GetRatioXY() const { return m_Volume.m_MaxSlopeX / m_Volume.m_MaxSlopeY; }

    u32 m_FrustumFlags;
    GmFrustum m_Volume;
    GmFrustum m_DerivedX;
    GmFrustum m_DerivedY;

private:
    // Reads a volume stored by its corners: (min slope x, min slope y, near)
    // and (max slope x, max slope y, far) for a perspective.
    void ReadCornerVolume(CClassicArchive& ar);
};
