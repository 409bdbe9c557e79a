/*
 * Declares the reflected members of a vehicle tuning and reads and writes its fields in archive
 * chunks. Each member ties a member id to a field, a label (sometimes not the member's name, such
 * as AbsorberValMax shown as "AbsorberLengthMax") and access flags. The two speed members have no
 * field: their flags send every read and write through VirtualGet and VirtualSet, which convert
 * between the stored m/s and km/h. ArchiveChunk gives each chunk id a fixed group of fields in a
 * fixed order. Chunk ClassId + 12 exists only to read an older boolean form of the shock model.
 */
#include "scene/toys/SceneToyVehicleTuning.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"

MW_REGISTER_CLASS(CSceneToyVehicleTuning, CMwNod)

namespace
{
using C = CSceneToyVehicleTuning;
// Members with these flags are read and written straight on their field, with no virtual call.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
// The added virtual flags route every get and set of the member to VirtualGet and VirtualSet,
// which is what lets a member with no field still answer.
constexpr u32 Computed = Plain | MwAccess_VirtualGet | MwAccess_VirtualSet;

// When no label is given, the member's name doubles as its label.
template <class FieldRef>
constexpr CMwMemberInfo Real(u32 id, const char* name, const FieldRef& field, const char* label = nullptr)
{
    return MwMemberValue(EMwType_Real, id, name, field, label ? label : name, Plain);
}
// Declares a real member whose tool range is fixed to [-1, 1], used for the two centre-of-mass
// offsets.
template <class FieldRef>
constexpr CMwMemberInfoRealRange Unit(u32 id, const char* name, const FieldRef& field, const char* label)
{
    return MwMemberRealRange(id, name, field, label, Plain, MwToolFlags_Default, -1.f, 1.f);
}
// The position of each name is the value it names: index 0, 1 and 2 match EShockModel_Demo01,
// Demo02 and Demo03 in the header.
constexpr const char* ShockNames[] = {"Demo01", "Demo02", "Demo03"};
// Same rule as ShockNames: index 0 and 1 match ESteerModel_Steer01 and Steer02.
constexpr const char* SteerNames[] = {"Steer01", "Steer02"};
} // namespace

// Holds one static description per member. Each description refers to the field by offset, so a
// single set serves every instance.
struct CSceneToyVehicleTuning::SMwMembers
{
    static inline CMwMemberInfo TireQuality =
        Real(Member_TireQuality, "TireQuality", MW_FIELD(C, m_TireQuality));
    static inline CMwMemberInfo SideSlipFriction =
        Real(Member_SideSlipFriction, "SideSlipFriction", MW_FIELD(C, m_SideSlipFriction));
    static inline CMwMemberInfo Rollover = Real(Member_Rollover, "Rollover", MW_FIELD(C, m_Rollover));
    // The three absorber lengths and the two absorber factors are labelled with "Length" or
    // without "Val", while the member names and fields keep their own spelling.
    static inline CMwMemberInfo AbsorberValMax =
        Real(Member_AbsorberValMax, "AbsorberValMax", MW_FIELD(C, m_AbsorbingValMax), "AbsorberLengthMax");
    static inline CMwMemberInfo AbsorberValMin =
        Real(Member_AbsorberValMin, "AbsorberValMin", MW_FIELD(C, m_AbsorbingValMin), "AbsorberLengthMin");
    static inline CMwMemberInfo AbsorberValRest = Real(Member_AbsorberValRest, "AbsorberValRest",
                                                       MW_FIELD(C, m_AbsorbingValRest), "AbsorberLengthRest");
    static inline CMwMemberInfo AbsorberValKi =
        Real(Member_AbsorberValKi, "AbsorberValKi", MW_FIELD(C, m_AbsorbingValKi), "AbsorberKi");
    static inline CMwMemberInfo AbsorberValKa =
        Real(Member_AbsorberValKa, "AbsorberValKa", MW_FIELD(C, m_AbsorbingValKa), "AbsorberKa");
    static inline CMwMemberInfo Mass = Real(Member_Mass, "Mass", MW_FIELD(C, m_Mass));
    // The range is a tool limit only; ArchiveChunk and plain writes store any value.
    static inline CMwMemberInfoRealRange CMAftFore =
        Unit(Member_CMAftFore, "CMAftFore", MW_FIELD(C, m_CMAftFore), "CM Fore/Aft[-1,1]");
    static inline CMwMemberInfoRealRange CMDownUp =
        Unit(Member_CMDownUp, "CMDownUp", MW_FIELD(C, m_CMDownUp), "CM Down/Up[-1,1]");
    // With MW_NO_FIELD there is no storage to read directly, so VirtualGet supplies the value in
    // km/h.
    static inline CMwMemberInfo MaxSpeed =
        MwMemberValue(EMwType_Real, Member_MaxSpeed, "MaxSpeed", MW_NO_FIELD, "MaxSpeed", Computed);
    static inline CMwMemberInfo ReverseMaxSpeed = MwMemberValue(
        EMwType_Real, Member_ReverseMaxSpeed, "ReverseMaxSpeed", MW_NO_FIELD, "ReverseMaxSpeed", Computed);
    static inline CMwMemberInfo TurboBoost = Real(Member_TurboBoost, "TurboBoost", MW_FIELD(C, m_TurboBoost));
    // Labelled "EnginePower" although the member and field use the DebugGasCoef name.
    static inline CMwMemberInfo DebugGasCoef =
        Real(Member_DebugGasCoef, "DebugGasCoef", MW_FIELD(C, m_DebugGasCoef), "EnginePower");
    static inline CMwMemberInfo Brake = Real(Member_Brake, "Brake", MW_FIELD(C, m_Brake));
    static inline CMwMemberInfo SteerSpeed = Real(Member_SteerSpeed, "SteerSpeed", MW_FIELD(C, m_SteerSpeed));
    static inline CMwMemberInfo SteerRadiusMin =
        Real(Member_SteerRadiusMin, "SteerRadiusMin", MW_FIELD(C, m_SteerRadiusMin));
    static inline CMwMemberInfo SteerRadiusCoef =
        Real(Member_SteerRadiusCoef, "SteerRadiusCoef", MW_FIELD(C, m_SteerRadiusCoef));
    // A Bool member over a u32 field; ArchiveChunk also treats the field as a boolean.
    static inline CMwMemberInfo IsFakeEngine =
        MwMemberValue(EMwType_Bool, Member_IsFakeEngine, "IsFakeEngine", MW_FIELD(C, m_IsFakeEngine),
                      "IsFakeEngine", Plain);
    static inline CMwMemberInfo GravityCoef =
        Real(Member_GravityCoef, "GravityCoef", MW_FIELD(C, m_GravityCoef));
    static inline CMwMemberInfo DebugAbsorbCoef =
        Real(Member_DebugAbsorbCoef, "DebugAbsorbCoef", MW_FIELD(C, m_DebugAbsorbCoef));
    static inline CMwMemberInfo RelSpeedMultCoef =
        Real(Member_RelSpeedMultCoef, "RelSpeedMultCoef", MW_FIELD(C, m_RelSpeedMultCoef));
    static inline CMwMemberInfo ConcreteSideSlipCoef =
        Real(Member_ConcreteSideSlipCoef, "ConcreteSideSlipCoef", MW_FIELD(C, m_ConcreteSideSlipCoef));
    static inline CMwMemberInfo ConcreteGroundFrictionCoef =
        Real(Member_ConcreteGroundFrictionCoef, "ConcreteGroundFrictionCoef",
             MW_FIELD(C, m_ConcreteGroundFrictionCoef));
    static inline CMwMemberInfo GrassSideSlipCoef =
        Real(Member_GrassSideSlipCoef, "GrassSideSlipCoef", MW_FIELD(C, m_GrassSideSlipCoef));
    static inline CMwMemberInfo GrassGroundFrictionCoef = Real(
        Member_GrassGroundFrictionCoef, "GrassGroundFrictionCoef", MW_FIELD(C, m_GrassGroundFrictionCoef));
    static inline CMwMemberInfo LinearFluidFrictionCoef = Real(
        Member_LinearFluidFrictionCoef, "LinearFluidFrictionCoef", MW_FIELD(C, m_LinearFluidFrictionCoef));
    static inline CMwMemberInfo AngularFluidFrictionCoef = Real(
        Member_AngularFluidFrictionCoef, "AngularFluidFrictionCoef", MW_FIELD(C, m_AngularFluidFrictionCoef));
    static inline CMwMemberInfoVec3 InertiaHalfDiag = MwMemberVec3(
        Member_InertiaHalfDiag, "InertiaHalfDiag", MW_FIELD(C, m_InertiaHalfDiag), "InertiaHalfDiag", Plain);
    static inline CMwMemberInfo InertiaMass =
        Real(Member_InertiaMass, "InertiaMass", MW_FIELD(C, m_InertiaMass));
    // An enum member over the u32 m_ShockModel, with its value names taken from ShockNames.
    static inline CMwMemberInfoEnum ShockModel =
        MwMemberEnum(Member_ShockModel, "ShockModel", MW_FIELD(C, m_ShockModel), "ShockModel", Plain,
                     MwToolFlags_Default, "EShockModel", ShockNames);
    // A plain natural number with no name table, so any u32 can be set.
    static inline CMwMemberInfo TireMaterial =
        MwMemberValue(EMwType_Natural, Member_TireMaterial, "TireMaterial", MW_FIELD(C, m_TireMaterial),
                      "TireMaterial", Plain);
    static inline CMwMemberInfoEnum SteerModel =
        MwMemberEnum(Member_SteerModel, "SteerModel", MW_FIELD(C, m_SteerModel), "SteerModel", Plain,
                     MwToolFlags_Default, "ESteerModel", SteerNames);
    static inline CMwMemberInfo SteerTorqueCoef =
        Real(Member_SteerTorqueCoef, "SteerTorqueCoef", MW_FIELD(C, m_SteerTorqueCoef));
    static inline CMwMemberInfo DriveTorqueCoef =
        Real(Member_DriveTorqueCoef, "DriveTorqueCoef", MW_FIELD(C, m_DriveTorqueCoef));
    // Lists all 36 members in the same order as their ids in the header's enum.
    static inline CMwMemberInfo* const Table[] = {&TireQuality,
                                                  &SideSlipFriction,
                                                  &Rollover,
                                                  &AbsorberValMax,
                                                  &AbsorberValMin,
                                                  &AbsorberValRest,
                                                  &AbsorberValKi,
                                                  &AbsorberValKa,
                                                  &Mass,
                                                  &CMAftFore,
                                                  &CMDownUp,
                                                  &MaxSpeed,
                                                  &ReverseMaxSpeed,
                                                  &TurboBoost,
                                                  &DebugGasCoef,
                                                  &Brake,
                                                  &SteerSpeed,
                                                  &SteerRadiusMin,
                                                  &SteerRadiusCoef,
                                                  &IsFakeEngine,
                                                  &GravityCoef,
                                                  &DebugAbsorbCoef,
                                                  &RelSpeedMultCoef,
                                                  &ConcreteSideSlipCoef,
                                                  &ConcreteGroundFrictionCoef,
                                                  &GrassSideSlipCoef,
                                                  &GrassGroundFrictionCoef,
                                                  &LinearFluidFrictionCoef,
                                                  &AngularFluidFrictionCoef,
                                                  &InertiaHalfDiag,
                                                  &InertiaMass,
                                                  &ShockModel,
                                                  &TireMaterial,
                                                  &SteerModel,
                                                  &SteerTorqueCoef,
                                                  &DriveTorqueCoef};
};
MW_REGISTER_MEMBERS(CSceneToyVehicleTuning, CSceneToyVehicleTuning::SMwMembers::Table)

CSceneToyVehicleTuning::CSceneToyVehicleTuning() = default;
CSceneToyVehicleTuning::~CSceneToyVehicleTuning() = default;

// Answers the two computed speed members in km/h; for example the default m_MaxSpeed of about
// 55.5556 m/s reads back as about 200.
u32 CSceneToyVehicleTuning::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_MaxSpeed:
        return MwAnswerValue<f32>(path, out, m_MaxSpeed * MsToKmh);
    case Member_ReverseMaxSpeed:
        return MwAnswerValue<f32>(path, out, m_ReverseMaxSpeed * MsToKmh);
    default:
        // Every other member id is left to the base class.
        return CMwNod::VirtualGet(path, out);
    }
}

// Only the two speed members are handled here; the incoming value is taken as km/h and stored as
// m/s.
u32 CSceneToyVehicleTuning::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != Member_MaxSpeed && id != Member_ReverseMaxSpeed)
        return CMwNod::VirtualSet(path, value);
    f32 kmh = 0.f;
    // If the value cannot be taken, the call returns before any field changes.
    if (!MwTakeValue(path, value, kmh))
        return MwParam_NullOrRange;
    (id == Member_MaxSpeed ? m_MaxSpeed : m_ReverseMaxSpeed) = kmh * KmhToMs;
    // For example, setting MaxSpeed to 100 stores about 27.7778 m/s in m_MaxSpeed.
    return MwParam_Ok;
}

// The same calls both read and write, so the order of calls inside a case is the file layout of
// that chunk. Reordering or inserting a call shifts every later field in existing files.
u32 CSceneToyVehicleTuning::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
    {
        // The slot is kept so that the fields after it stay at their place in the chunk.
        f32 one = 1.0f; // written as 1, not used when read
        ar.ArchiveReal(&one);
        ar.ArchiveReal(&m_SteerRadiusMin);
        ar.ArchiveReal(&m_SteerRadiusCoef);
        // The file holds m_MaxSpeed in m/s as stored; the km/h conversion belongs to the members
        // only.
        ar.ArchiveReal(&m_MaxSpeed);
        ar.ArchiveReal(&m_AbsorbingValKi);
        ar.ArchiveReal(&m_AbsorbingValKa);
        ar.ArchiveReal(&m_AbsorbingValMin);
        ar.ArchiveReal(&m_AbsorbingValMax);
        ar.ArchiveReal(&m_AbsorbingValRest);
        ar.ArchiveReal(&m_RelSpeedMultCoef);
        ar.ArchiveReal(&m_DebugGasCoef);
        ar.ArchiveReal(&m_DebugAbsorbCoef);
        return 0;
    }
    case ClassId + 1:
        // This is the identifier that GetMwIdPtr returns.
        m_Id.Archive(ar);
        return 0;
    case ClassId + 2:
        ar.ArchiveReal(&m_Mass);
        ar.ArchiveReal(&m_CMAftFore);
        ar.ArchiveReal(&m_CMDownUp);
        return 0;
    case ClassId + 3:
        ar.ArchiveReal(&m_TireQuality);
        ar.ArchiveReal(&m_SideSlipFriction);
        ar.ArchiveReal(&m_Rollover);
        return 0;
    case ClassId + 4:
        ar.ArchiveBool(&m_IsFakeEngine);
        return 0;
    case ClassId + 5:
        ar.ArchiveReal(&m_GravityCoef);
        return 0;
    case ClassId + 6:
        ar.ArchiveReal(&m_ConcreteSideSlipCoef);
        ar.ArchiveReal(&m_ConcreteGroundFrictionCoef);
        ar.ArchiveReal(&m_GrassSideSlipCoef);
        ar.ArchiveReal(&m_GrassGroundFrictionCoef);
        return 0;
    case ClassId + 7:
        ar.ArchiveReal(&m_SteerSpeed);
        return 0;
    case ClassId + 8:
        ar.ArchiveReal(&m_ReverseMaxSpeed);
        ar.ArchiveReal(&m_TurboBoost);
        return 0;
    case ClassId + 9:
        ar.ArchiveReal(&m_Brake);
        return 0;
    case ClassId + 10:
        ar.ArchiveReal(&m_LinearFluidFrictionCoef);
        ar.ArchiveReal(&m_AngularFluidFrictionCoef);
        return 0;
    case ClassId + 11:
        ar.ArchiveReal(&m_InertiaMass);
        // Archives x and the two reals after it as one run of three, so this depends on GmVec3
        // keeping x, y and z next to each other.
        ar.ArchiveReal(&m_InertiaHalfDiag.x, 3);
        return 0;
    // The header lists this chunk as read only, so it is met only in older files. A nonzero flag
    // maps to Demo01 and zero maps to Demo02.
    case ClassId + 12:
    {
        // Older files: a boolean for the absorber model (false "Demo02").
        u32 flag = 1;
        ar.ArchiveBool(&flag);
        if (!ar.IsWriting())
            m_ShockModel = flag ? EShockModel_Demo01 : EShockModel_Demo02;
        return 0;
    }
    case ClassId + 13:
        // Stored as a raw number, the same as the member.
        ar.ArchiveNat32(&m_TireMaterial);
        return 0;
    case ClassId + 14:
        // The full shock model as a raw u32, which allows all three EShockModel values.
        ar.ArchiveNat32(&m_ShockModel);
        return 0;
    case ClassId + 15:
        ar.ArchiveReal(&m_DriveTorqueCoef);
        return 0;
    case ClassId + 16:
        // The steer model comes first and the torque factor after it, inside one chunk.
        ar.ArchiveNat32(&m_SteerModel);
        ar.ArchiveReal(&m_SteerTorqueCoef);
        return 0;
    default:
        // Chunk ids with no case here go to the base class.
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}
