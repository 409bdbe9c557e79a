// CSceneToyVehicleTuning: one named set of driving parameters of a wheeled
// vehicle (mass and inertia, suspension, grip, engine and steering). The
// vehicle reads its current tuning afresh on every force computation, so a
// change made through a member, a script or a file shows on the next step.
// The speed limits are stored in m/s; their members read and write km/h.
#pragma once

#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"

class CSceneToyVehicleTuning : public CMwNod
{
    // ClassId is the base of both numberings used below: chunk ids run from ClassId to ClassId +
    // 16, and member ids start at ClassId.
    MW_DECLARE_CLASS(CSceneToyVehicleTuning, 0x0A029000)
    MW_DECLARE_MEMBERS();
    // Declares 17 chunks. All of them are read and written except ClassId + 12, which is read
    // only.
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_ReadWrite},
                  {ClassId + 4, MwChunk_ReadWrite}, {ClassId + 5, MwChunk_ReadWrite},
                  {ClassId + 6, MwChunk_ReadWrite}, {ClassId + 7, MwChunk_ReadWrite},
                  {ClassId + 8, MwChunk_ReadWrite}, {ClassId + 9, MwChunk_ReadWrite},
                  {ClassId + 10, MwChunk_ReadWrite}, {ClassId + 11, MwChunk_ReadWrite},
                  {ClassId + 12, MwChunk_Read}, {ClassId + 13, MwChunk_ReadWrite},
                  {ClassId + 14, MwChunk_ReadWrite}, {ClassId + 15, MwChunk_ReadWrite},
                  {ClassId + 16, MwChunk_ReadWrite})

public:
    // The ids are consecutive from ClassId, so inserting an entry in the middle shifts every later
    // id. The .cpp's member descriptions use these ids by name.
    enum : u32
    {
        Member_TireQuality = ClassId,
        Member_SideSlipFriction,
        Member_Rollover,
        Member_AbsorberValMax,
        Member_AbsorberValMin,
        Member_AbsorberValRest,
        Member_AbsorberValKi,
        Member_AbsorberValKa,
        Member_Mass,
        Member_CMAftFore,
        Member_CMDownUp,
        Member_MaxSpeed,
        Member_ReverseMaxSpeed,
        Member_TurboBoost,
        Member_DebugGasCoef,
        Member_Brake,
        Member_SteerSpeed,
        Member_SteerRadiusMin,
        Member_SteerRadiusCoef,
        Member_IsFakeEngine,
        Member_GravityCoef,
        Member_DebugAbsorbCoef,
        Member_RelSpeedMultCoef,
        Member_ConcreteSideSlipCoef,
        Member_ConcreteGroundFrictionCoef,
        Member_GrassSideSlipCoef,
        Member_GrassGroundFrictionCoef,
        Member_LinearFluidFrictionCoef,
        Member_AngularFluidFrictionCoef,
        Member_InertiaHalfDiag,
        Member_InertiaMass,
        Member_ShockModel,
        Member_TireMaterial,
        Member_SteerModel,
        Member_SteerTorqueCoef,
        Member_DriveTorqueCoef,
    };
    // Stored in the u32 m_ShockModel. The values are the indexes of ShockNames in the .cpp.
    enum EShockModel : u32
    {
        EShockModel_Demo01 = 0,
        EShockModel_Demo02 = 1,
        EShockModel_Demo03 = 2,
    };
    // Stored in the u32 m_SteerModel. The values are the indexes of SteerNames.
    enum ESteerModel : u32
    {
        ESteerModel_Steer01 = 0,
        ESteerModel_Steer02 = 1,
    };
    // km/h to m/s as stored (the float nearest 1/3.6), and back.
    static constexpr f32 KmhToMs = 0.2777778f;
    // For example, the default m_ReverseMaxSpeed of 50 x KmhToMs, about 13.8889 m/s, reads back as
    // about 50.
    static constexpr f32 MsToKmh = 3.6f;

    CSceneToyVehicleTuning();
    ~CSceneToyVehicleTuning() override;

    // Hands out the m_Id that chunk ClassId + 1 archives.
    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    f32 m_SteerRadiusMin = 1.0f;
    f32 m_SteerRadiusCoef = 0.5f;
    f32 m_TireQuality = 1.0f;
    f32 m_SideSlipFriction = -1.0f;
    f32 m_Rollover = 0.0f;
    f32 m_DebugGasCoef = 50.0f;
    f32 m_DebugAbsorbCoef = 0.2f;
    // The default of 200 km/h is stored as about 55.5556 m/s; members see 200.
    f32 m_MaxSpeed = 200.0f * KmhToMs;       // m/s
    f32 m_ReverseMaxSpeed = 50.0f * KmhToMs; // m/s
    f32 m_TurboBoost = 3.0f;
    f32 m_AbsorbingValKi = 0.0f;
    f32 m_AbsorbingValKa = 0.0f;
    f32 m_AbsorbingValMin = 0.0f;
    f32 m_AbsorbingValMax = 0.0f;
    f32 m_AbsorbingValRest = 0.0f;
    f32 m_RelSpeedMultCoef = 0.1f;
    f32 m_Mass = 800.0f;
    f32 m_CMAftFore = 0.0f;
    f32 m_CMDownUp = 0.0f;
    // Kept as a u32 but exposed and archived as a boolean.
    u32 m_IsFakeEngine = 1;
    f32 m_GravityCoef = 1.0f;
    f32 m_Brake = 20.0f;
    f32 m_SteerSpeed = 20.0f;
    f32 m_ConcreteSideSlipCoef = 0.0f;
    f32 m_ConcreteGroundFrictionCoef = 0.0f;
    f32 m_GrassSideSlipCoef = 0.0f;
    f32 m_GrassGroundFrictionCoef = 0.0f;
    f32 m_LinearFluidFrictionCoef = 0.1f;
    f32 m_AngularFluidFrictionCoef = 0.3f;
    f32 m_InertiaMass = 1.0f;
    // Archived as three consecutive reals starting at x, in chunk ClassId + 11.
    GmVec3 m_InertiaHalfDiag{0.5f, 0.5f, 0.5f};
    // Holds an EShockModel value. It is set either from chunk ClassId + 14 or from the older chunk
    // ClassId + 12.
    u32 m_ShockModel = EShockModel_Demo01;
    u32 m_TireMaterial = 9;
    // Holds an ESteerModel value.
    u32 m_SteerModel = ESteerModel_Steer01;
    f32 m_SteerTorqueCoef = 1.0f;
    f32 m_DriveTorqueCoef = 1.0f;
    MwId m_Id;
};
