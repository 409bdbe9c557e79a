/*
 * Implements a motorbike toy on top of CSceneToy: a reflected member table for tuning, inputs,
 * effects, poses, tricks and sounds; a lifecycle that builds particle effects, binds named nodes
 * of the solid, and acquires or releases sounds, the mixer entry and trails as the toy enters and
 * leaves a scene; and archive and state-stream code. Members that have a field are read and
 * written straight through it, while members with virtual access are served by VirtualGet,
 * VirtualSet, VirtualAdd and VirtualSub. Those convert between edited units (km/h, degrees, 0..1
 * sliders) and stored ones through SetTuningReal. BindNodes must run again whenever the solid,
 * version or animation scale changes, since wheel radii, ground points, the steer pivot and the
 * active trick are derived there. Per-step state lives in previous, current and display
 * MotorbikeState records that serialise to a fixed little-endian layout, and ReadState feeds their
 * rotation into the physics body's older or newer state.
 */
#include "scene/toys/SceneToyMotorbike.h"

#include "anim/FuncKeysSkel.h"
#include "anim/FuncSkelValues.h"
#include "anim/MotionPlayer.h"
#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/param/MwMemberSteps.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsItem.h"
#include "plug/func/MotionSkelMixer.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurfaceGeom.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneMotorbikeEnvMaterial.h"
#include "scene/toys/SceneToyTrail.h"
#include "system/SystemNodArchive.h"

#include <cmath>
#include <cstring>
#include <utility>

// Registers the class under CSceneToy, which VirtualGet, VirtualSet, VirtualAdd, VirtualSub,
// ArchiveChunk and the lifecycle methods fall back to for anything they don't handle themselves.
MW_REGISTER_CLASS(CSceneToyMotorbike, CSceneToy)

static_assert(sizeof(CMwNodRef<CSceneMotorbikeEnvMaterial>) == sizeof(CMwNod*),
              "EnvMaterials is reflected as an array of nodes");
// Both asserts require a node reference to be exactly one pointer wide, so reflection can walk
// m_EnvMaterials and m_TricksKeys as arrays of node pointers.
static_assert(sizeof(CMwNodRef<CFuncKeysSkel>) == sizeof(CMwNod*),
              "TricksKeys is reflected as a buffer of nodes");

namespace
{
using C = CSceneToyMotorbike;
// Access for members backed by a field, which reflection reads and writes directly with no call
// into this class.
constexpr u32 MotorbikePlain = MwAccess_Read | MwAccess_Write;
// Access for members with no field: reads and writes are routed to VirtualGet and VirtualSet,
// which compute or convert the value.
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr f32 MotorbikePi = 3.14159265f;
// Angles are edited in degrees and stored in radians; for example 30 degrees becomes about 0.5236.
constexpr f32 DegToRad = MotorbikePi / 180.f;
constexpr f32 RadToDeg = 180.f / MotorbikePi;

// Names shown for the FallCondition, GamePlay and MotoVersion enum members, handed to MwMemberEnum
// in the table below.
const char* const s_FallConditionNames[] = {"Never", "Gas", "SpeedAndGas", "SpeedAndAngle"};
const char* const s_GamePlayNames[] = {"Base", "Arcade"};
const char* const s_MotoVersionNames[] = {"MotoV1", "MotoV2", "MotoV3"};

// Each helper uses the member name as its label when none is given; Real, Natural and Bool bind a
// field with plain access.
template <class FieldRef>
constexpr CMwMemberInfo Real(u32 id, const char* name, const FieldRef& field, const char* label = nullptr)
{
    return MwMemberValue(EMwType_Real, id, name, field, label ? label : name, MotorbikePlain);
}
template <class FieldRef>
constexpr CMwMemberInfo Natural(u32 id, const char* name, const FieldRef& field, const char* label = nullptr)
{
    return MwMemberValue(EMwType_Natural, id, name, field, label ? label : name, MotorbikePlain);
}
template <class FieldRef>
constexpr CMwMemberInfo Bool(u32 id, const char* name, const FieldRef& field, const char* label = nullptr)
{
    return MwMemberValue(EMwType_Bool, id, name, field, label ? label : name, MotorbikePlain);
}
// A real with no field: its value lives elsewhere, for instance in m_Engine or in converted units,
// and only VirtualGet and VirtualSet reach it.
constexpr CMwMemberInfo ComputedReal(u32 id, const char* name, const char* label = nullptr)
{
    return MwMemberValue(EMwType_Real, id, name, MW_NO_FIELD, label ? label : name, Computed);
}
// A real with a 0..1 range; callers pass Computed as flags when the slider is a converted view of
// some other field.
template <class FieldRef>
constexpr CMwMemberInfoRealRange Unit(u32 id, const char* name, const FieldRef& field,
                                      u32 flags = MotorbikePlain, const char* label = nullptr)
{
    return MwMemberRealRange(id, name, field, label ? label : name, flags, MwToolFlags_Default, 0.f, 1.f);
}
// A node-valued member with no field, so reading, replacing and forwarding into the node all go
// through the virtual accessors.
constexpr CMwMemberInfoClass Node(u32 id, const char* name, const CMwClassInfo* info,
                                  const char* label = nullptr)
{
    return MwMemberClass(id, name, MW_NO_FIELD, label ? label : name, Computed, MwToolFlags_Default, info);
}

// Every node of the tree, the root first.
template <class F>
void ForEachTree(CPlugTree* tree, F&& visit)
{
    // A null tree or null child ends that branch; the walk is depth first and recursive, visiting
    // each node before its children.
    if (!tree)
        return;
    visit(*tree);
    for (u32 i = 0; i < tree->GetChildCount(); ++i)
        ForEachTree(tree->GetChild(i), visit);
}

// Yields the node's surface only when it is a geometric surface; a null node, a missing surface or
// another surface class all give null.
CPlugSurfaceGeom* GeomSurface(const CPlugTree* node)
{
    CPlugSurface* surface = node ? node->GetSurface() : nullptr;
    return surface && surface->IsKindOf(CPlugSurfaceGeom::ClassId) ? static_cast<CPlugSurfaceGeom*>(surface)
                                                                   : nullptr;
}

// Checked downcast: null in gives null out, and a node of the wrong class also gives null.
template <class T>
T* As(CMwNod* nod)
{
    return nod && nod->IsKindOf(T::ClassId) ? static_cast<T*>(nod) : nullptr;
}

// Node members receive their value as the node pointer itself, not as a pointer to a pointer, so
// the cast only strips const.
CMwNod* NodValue(const void* value)
{
    return static_cast<CMwNod*>(const_cast<void*>(value));
}

// Writes the least significant byte first whatever the host's byte order; 0x11223344 becomes the
// bytes 44 33 22 11.
void PutU32(u8* at, u32 v)
{
    for (int k = 0; k < 4; ++k)
        at[k] = static_cast<u8>(v >> (8 * k));
}
// Stores the float's raw bit pattern; memcpy copies the bits without reading the float through an
// integer pointer.
void PutF32(u8* at, f32 v)
{
    u32 bits;
    std::memcpy(&bits, &v, 4);
    PutU32(at, bits);
}
// Inverse of PutU32: the bytes 44 33 22 11 read back as 0x11223344.
u32 GetU32(const u8* at)
{
    return static_cast<u32>(at[0]) | static_cast<u32>(at[1]) << 8 | static_cast<u32>(at[2]) << 16 |
           static_cast<u32>(at[3]) << 24;
}
f32 GetF32(const u8* at)
{
    const u32 bits = GetU32(at);
    f32 v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// The particle mobils' set-up, one row per mobil.
struct SParticleSetup
{
    // Fields are copied one for one onto the effect in NewParticleMobil; m_Count goes to Init,
    // m_Bitmap is a node name to load, and m_ForceY becomes the Y of a force whose X and Z are
    // zero.
    u32 m_Count;
    const char* m_Bitmap;
    u32 m_BlendSrc, m_BlendDst;
    f32 m_Diam0, m_Diam1, m_DiamTime1;
    u32 m_LifeSpanBase, m_LifeSpanCoef;
    f32 m_Col0[3], m_Col0Alpha, m_Col1[3], m_Col1Alpha;
    f32 m_PosJitter;
    f32 m_SpeedNormBase, m_SpeedNormCoef, m_SpeedDirJitter, m_SpeedNormJitter;
    u32 m_PartCountBase, m_PartCountCoef;
    f32 m_ForceY;
    f32 m_FluidFriction;
};
// Sparkles: 50 particles, blend factors 1 and 1, start alpha 1 and end alpha 0, and a force of
// -1.5 along Y.
constexpr SParticleSetup s_Sparkles = {50,    "ParticleAdd.Texture.knv",
                                       1,     1,
                                       0.01f, 0.01f,
                                       1.f,   1000,
                                       2000,  {1.f, 0.8f, 0.3f},
                                       1.f,   {0.5f, 0.3f, 0.1f},
                                       0.f,   0.25f,
                                       10.f,  5.f,
                                       0.5f,  0.2f,
                                       60,    40,
                                       -1.5f, 0.f};
// The water and smoke rows are identical except for their two colours.
constexpr SParticleSetup s_Water = {100,  "ParticleSmoke.Texture.knv",
                                    4,    5,
                                    0.4f, 3.f,
                                    1.f,  250,
                                    2000, {0.71f, 0.81f, 0.89f},
                                    0.3f, {0.71f, 0.81f, 0.89f},
                                    0.f,  0.1f,
                                    3.f,  0.f,
                                    0.f,  0.f,
                                    1,    0,
                                    -3.f, 0.f};
constexpr SParticleSetup s_Smoke = {100,  "ParticleSmoke.Texture.knv",
                                    4,    5,
                                    0.4f, 3.f,
                                    1.f,  250,
                                    2000, {0.f, 0.f, 0.f},
                                    0.3f, {0.f, 0.f, 0.f},
                                    0.f,  0.1f,
                                    3.f,  0.f,
                                    0.f,  0.f,
                                    1,    0,
                                    -3.f, 0.f};

// Callers wrap the returned effect in a CMwNodRef at once, as MakeParticleMobils does.
CSceneMobilParticlesFX* NewParticleMobil(const SParticleSetup& setup)
{
    auto* fx = new CSceneMobilParticlesFX;
    CMwNod* loaded = nullptr;
    CPlugBitmap* bitmap = nullptr;
    // When the bitmap can't be loaded or isn't a bitmap, Init receives null and the effect is
    // built without one.
    if (LoadNodByName(setup.m_Bitmap, loaded, CPlugBitmap::ClassId))
        bitmap = As<CPlugBitmap>(loaded);
    const CMwNodRef<CMwNod> held(loaded); // freed here unless the effect keeps it
    fx->Init(setup.m_Count, bitmap, 0);
    // Blend factors are applied only when the effect's shader is a CPlugShaderApply; any other
    // shader keeps its own blending.
    if (auto* apply = As<CPlugShaderApply>(fx->GetShader()))
        apply->SetBlend(setup.m_BlendSrc, setup.m_BlendDst);
    fx->SetStandAlone(false);
    fx->m_Diam0 = setup.m_Diam0;
    fx->m_Diam1 = setup.m_Diam1;
    fx->m_DiamTime1 = setup.m_DiamTime1;
    fx->m_LifeSpanBase = setup.m_LifeSpanBase;
    fx->m_LifeSpanCoef = setup.m_LifeSpanCoef;
    fx->m_Col0 = SMwColor{setup.m_Col0[0], setup.m_Col0[1], setup.m_Col0[2]};
    fx->m_Col0Alpha = setup.m_Col0Alpha;
    fx->m_Col1 = SMwColor{setup.m_Col1[0], setup.m_Col1[1], setup.m_Col1[2]};
    fx->m_Col1Alpha = setup.m_Col1Alpha;
    fx->m_PosJitter = setup.m_PosJitter;
    fx->m_SpeedNormBase = setup.m_SpeedNormBase;
    fx->m_SpeedNormCoef = setup.m_SpeedNormCoef;
    fx->m_SpeedDirJitter = setup.m_SpeedDirJitter;
    fx->m_SpeedNormJitter = setup.m_SpeedNormJitter;
    fx->m_PartCountBase = setup.m_PartCountBase;
    fx->m_PartCountCoef = setup.m_PartCountCoef;
    fx->m_Force = GmVec3{0.f, setup.m_ForceY, 0.f};
    fx->m_FluidFriction = setup.m_FluidFriction;
    return fx;
}
} // namespace

// ---------------------------------------------------------------- state record

void MotorbikeState::Write(CClassicBuffer& stream) const
{
    // Fields are packed one by one at fixed offsets rather than copied as a struct, so padding and
    // host byte order never reach the stream; the offsets used run from 0 to 115.
    u8 bytes[StreamSize];
    PutU32(bytes + 0, m_Reserved);
    PutU32(bytes + 4, m_GroundMaterial);
    PutU32(bytes + 8, m_WallMaterial);
    PutF32(bytes + 12, m_Lean);
    PutF32(bytes + 16, m_Airborne);
    PutF32(bytes + 20, m_ForwardSpeed);
    PutF32(bytes + 24, m_EngineSpeed);
    PutF32(bytes + 28, m_Brake);
    // The nine rotation entries go at bytes 32 to 67 in the order of m_Rot.m, and the translation
    // follows at 68.
    for (u32 k = 0; k < 9; ++k)
        PutF32(bytes + 32 + 4 * k, m_Location.m_Rot.m[k]);
    PutF32(bytes + 68, m_Location.m_Trans.x);
    PutF32(bytes + 72, m_Location.m_Trans.y);
    PutF32(bytes + 76, m_Location.m_Trans.z);
    PutF32(bytes + 80, m_GroundNormal.x);
    PutF32(bytes + 84, m_GroundNormal.y);
    PutF32(bytes + 88, m_GroundNormal.z);
    PutF32(bytes + 92, m_GroundPoint.x);
    PutF32(bytes + 96, m_GroundPoint.y);
    PutF32(bytes + 100, m_GroundPoint.z);
    PutF32(bytes + 104, m_FrontWheelAngle);
    PutF32(bytes + 108, m_BackWheelAngle);
    PutU32(bytes + 112, m_Flags);
    stream.Write(bytes, StreamSize);
}

void MotorbikeState::Read(CClassicBuffer& stream, u32 materialCount)
{
    u8 bytes[StreamSize];
    stream.Read(bytes, StreamSize); // throws on a short read, having read nothing
    // Decoding into a local and assigning only at the end means a Read that throws leaves this
    // record as it was.
    MotorbikeState read;
    read.m_Reserved = GetU32(bytes + 0);
    read.m_GroundMaterial = GetU32(bytes + 4);
    read.m_WallMaterial = GetU32(bytes + 8);
    read.m_Lean = GetF32(bytes + 12);
    read.m_Airborne = GetF32(bytes + 16);
    read.m_ForwardSpeed = GetF32(bytes + 20);
    read.m_EngineSpeed = GetF32(bytes + 24);
    read.m_Brake = GetF32(bytes + 28);
    for (u32 k = 0; k < 9; ++k)
        read.m_Location.m_Rot.m[k] = GetF32(bytes + 32 + 4 * k);
    read.m_Location.m_Trans = GmVec3{GetF32(bytes + 68), GetF32(bytes + 72), GetF32(bytes + 76)};
    read.m_GroundNormal = GmVec3{GetF32(bytes + 80), GetF32(bytes + 84), GetF32(bytes + 88)};
    read.m_GroundPoint = GmVec3{GetF32(bytes + 92), GetF32(bytes + 96), GetF32(bytes + 100)};
    read.m_FrontWheelAngle = GetF32(bytes + 104);
    read.m_BackWheelAngle = GetF32(bytes + 108);
    // Flag bits outside Flags_Known are dropped, so unknown bits from the stream never reach the
    // state.
    read.m_Flags = GetU32(bytes + 112) & Flags_Known;
    // Material indices must address m_EnvMaterials; any out-of-range value, and every value when
    // materialCount is 0, falls back to material 0.
    if (read.m_GroundMaterial >= materialCount)
        read.m_GroundMaterial = 0;
    if (read.m_WallMaterial >= materialCount)
        read.m_WallMaterial = 0;
    *this = read;
}

// ---------------------------------------------------------------- members

struct CSceneToyMotorbike::SMwMembers
{
    // One static descriptor per member, gathered in Table for MW_REGISTER_MEMBERS. MaxSpeed is
    // computed: VirtualGet reports m_MaxSpeed in km/h and VirtualSet converts back.
    static inline CMwMemberInfo MaxSpeed = ComputedReal(Member_MaxSpeed, "MaxSpeed");
    static inline CMwMemberInfoRealRange Acceleration =
        Unit(Member_Acceleration, "Acceleration", MW_NO_FIELD, Computed);
    // Brake is a 0..1 field bound straight to m_KBrake, unlike Acceleration, Steer and AirControl,
    // which are converted views.
    static inline CMwMemberInfoRealRange Brake = Unit(Member_Brake, "Brake", MW_FIELD(C, m_KBrake));
    static inline CMwMemberInfoRealRange Steer = Unit(Member_Steer, "Steer", MW_NO_FIELD, Computed);
    static inline CMwMemberInfoRealRange AirControl =
        Unit(Member_AirControl, "AirControl", MW_NO_FIELD, Computed);
    static inline CMwMemberInfoRealRange BumpSlowing =
        Unit(Member_BumpSlowing, "BumpSlowing", MW_NO_FIELD, Computed);
    static inline CMwMemberInfo BumpSlowingDuration =
        Natural(Member_BumpSlowingDuration, "BumpSlowingDuration", MW_FIELD(C, m_BumpSlowingDuration));
    static inline CMwMemberInfo KJump = Real(Member_KJump, "KJump", MW_FIELD(C, m_KJump));
    static inline CMwMemberInfo AirSlowing = Real(Member_AirSlowing, "AirSlowing", MW_FIELD(C, m_AirSlowing));
    static inline CMwMemberInfo KeepContactDuration =
        Natural(Member_KeepContactDuration, "KeepContactDuration", MW_FIELD(C, m_KeepContactDuration),
                "Keep contact duration");
    // Exact array: the element count is set by the toy (DefaultMaterialCount at construction), and
    // only elements can be replaced, through VirtualSet.
    static inline CMwMemberInfoContainer EnvMaterials = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_EnvMaterials, "EnvMaterials",
        MW_FIELD(C, m_EnvMaterials), "Materials", MwAccess_Read | MwAccess_VirtualSet, MwToolFlags_Default,
        MwAccess_Read | MwAccess_Write, "Mat", &CSceneMotorbikeEnvMaterial::s_MwClassInfo);
    static inline CMwMemberInfo RPMMax = ComputedReal(Member_RPMMax, "RPMMax", "RPM Max");
    static inline CMwMemberInfo RPMCoef = ComputedReal(Member_RPMCoef, "RPMCoef", "RPM Coef");
    static inline CMwMemberInfo RPMDecDuration =
        ComputedReal(Member_RPMDecDuration, "RPMDecDuration", "RPM DecDuration");
    static inline CMwMemberInfo RPMDecWantedVal =
        ComputedReal(Member_RPMDecWantedVal, "RPMDecWantedVal", "RPM DecWantedVal");
    static inline CMwMemberInfo InputSteerReachMaxDuration =
        Natural(Member_InputSteerReachMaxDuration, "InputSteerReachMaxDuration",
                MW_FIELD(C, m_InputSteerReachMaxDuration), "InputSteerMaxDuration");
    static inline CMwMemberInfo SteerRadiusMin =
        Real(Member_SteerRadiusMin, "SteerRadiusMin", MW_FIELD(C, m_SteerRadiusMin));
    static inline CMwMemberInfo SteerRadiusMax =
        Real(Member_SteerRadiusMax, "SteerRadiusMax", MW_FIELD(C, m_SteerRadiusMax));
    static inline CMwMemberInfo ConstrainedSteerRadius = Bool(
        Member_ConstrainedSteerRadius, "ConstrainedSteerRadius", MW_FIELD(C, m_IsConstrainedSteerRadius));
    static inline CMwMemberInfoRealRange WheelingSteerCoef =
        Unit(Member_WheelingSteerCoef, "WheelingSteerCoef", MW_FIELD(C, m_WheelingSteerCoef), MotorbikePlain,
             "WheelingSteer");
    static inline CMwMemberInfoRealRange WheelingMaxSpeedCoef =
        Unit(Member_WheelingMaxSpeedCoef, "WheelingMaxSpeedCoef", MW_FIELD(C, m_WheelingMaxSpeedCoef),
             MotorbikePlain, "WheelingMaxSpeed");
    static inline CMwMemberInfo SteerPivot = ComputedReal(Member_SteerPivot, "SteerPivot");
    static inline CMwMemberInfo MaxXAxisSpeed =
        Real(Member_MaxXAxisSpeed, "MaxXAxisSpeed", MW_FIELD(C, m_MaxXAxisSpeed));
    static inline CMwMemberInfo RoadSteerCoef =
        Real(Member_RoadSteerCoef, "RoadSteerCoef", MW_FIELD(C, m_RoadSteerCoef), "RoadSteer");
    static inline CMwMemberInfo InputMegaGrip =
        Bool(Member_InputMegaGrip, "InputMegaGrip", MW_FIELD(C, m_InputMegaGrip), "MegaGrip");
    static inline CMwMemberInfo MegaGripForce =
        Real(Member_MegaGripForce, "MegaGripForce", MW_FIELD(C, m_MegaGripForce));
    static inline CMwMemberInfo WheelingThreshold =
        Real(Member_WheelingThreshold, "WheelingThreshold", MW_FIELD(C, m_WheelingThreshold),
             "Wheeling Threshold");
    static inline CMwMemberInfo WheelingSpeedThreshold =
        Real(Member_WheelingSpeedThreshold, "WheelingSpeedThreshold", MW_FIELD(C, m_WheelingSpeedThreshold),
             "Wheeling SpeedThreshold");
    static inline CMwMemberInfo RotationSpeedThreshold =
        Real(Member_RotationSpeedThreshold, "RotationSpeedThreshold", MW_FIELD(C, m_RotationSpeedThreshold),
             "Rotation SpeedThreshold");
    static inline CMwMemberInfo GroundToleranceAngle =
        ComputedReal(Member_GroundToleranceAngle, "GroundToleranceAngle", "GroundTolerance");
    static inline CMwMemberInfo DeclutchingBrakeValue =
        Real(Member_DeclutchingBrakeValue, "DeclutchingBrakeValue", MW_FIELD(C, m_DeclutchingBrakeValue),
             "Declutching");
    static inline CMwMemberInfo FollowNormalKi = ComputedReal(Member_FollowNormalKi, "FollowNormalKi");
    static inline CMwMemberInfo FollowNormalKa = ComputedReal(Member_FollowNormalKa, "FollowNormalKa");
    static inline CMwMemberInfo KInclination =
        Real(Member_KInclination, "KInclination", MW_FIELD(C, m_KInclination));
    static inline CMwMemberInfoEnum FallCondition =
        MwMemberEnum(Member_FallCondition, "FallCondition", MW_FIELD(C, m_FallCondition), "FallCondition",
                     MotorbikePlain, MwToolFlags_Default, "EFallCondition", s_FallConditionNames);
    static inline CMwMemberInfo FallSpeedThreshold =
        ComputedReal(Member_FallSpeedThreshold, "FallSpeedThreshold");
    static inline CMwMemberInfo FallAngleThreshold =
        ComputedReal(Member_FallAngleThreshold, "FallAngleThreshold");
    static inline CMwMemberInfo FallImpulseSpeedBase =
        Real(Member_FallImpulseSpeedBase, "FallImpulseSpeedBase", MW_FIELD(C, m_FallImpulseSpeedBase));
    static inline CMwMemberInfo FallImpulseSpeedCoef =
        Real(Member_FallImpulseSpeedCoef, "FallImpulseSpeedCoef", MW_FIELD(C, m_FallImpulseSpeedCoef));
    static inline CMwMemberInfo FallImpulseDirUp =
        Real(Member_FallImpulseDirUp, "FallImpulseDirUp", MW_FIELD(C, m_FallImpulseDirUp));
    static inline CMwMemberInfo FallFluidFrictionCoef =
        Real(Member_FallFluidFrictionCoef, "FallFluidFrictionCoef", MW_FIELD(C, m_FallFluidFrictionCoef));
    static inline CMwMemberInfo IsRiderAnimation =
        Bool(Member_IsRiderAnimation, "IsRiderAnimation", MW_FIELD(C, m_IsRiderAnimation));
    static inline CMwMemberInfo InputGas = Real(Member_InputGas, "InputGas", MW_FIELD(C, m_InputGas), "Gas");
    static inline CMwMemberInfo InputBrake =
        Real(Member_InputBrake, "InputBrake", MW_FIELD(C, m_InputBrake), "Brake");
    static inline CMwMemberInfo InputSteer =
        Real(Member_InputSteer, "InputSteer", MW_FIELD(C, m_InputSteer), "Steer");
    static inline CMwMemberInfo InputDriverLeftRight =
        Real(Member_InputDriverLeftRight, "InputDriverLeftRight", MW_FIELD(C, m_InputDriverLeftRight),
             "DriverLeftRight");
    static inline CMwMemberInfo InputDriverBackFront =
        Real(Member_InputDriverBackFront, "InputDriverBackFront", MW_FIELD(C, m_InputDriverBackFront),
             "DriverBackFront");
    static inline CMwMemberInfo InputTrick1 =
        Bool(Member_InputTrick1, "InputTrick1", MW_FIELD(C, m_InputTrick1), "Trick1");
    // Computed, so writes go through SetCurrentTrickIndex, which ignores indices past the last
    // trick.
    static inline CMwMemberInfo CurrentTrickIndex =
        MwMemberValue(EMwType_Natural, Member_CurrentTrickIndex, "CurrentTrickIndex", MW_NO_FIELD,
                      "CurrentTrickIndex", Computed);
    static inline CMwMemberInfoEnum GamePlay =
        MwMemberEnum(Member_GamePlay, "GamePlay", MW_FIELD(C, m_GamePlay), "GamePlay", MotorbikePlain,
                     MwToolFlags_Default, "EGamePlay", s_GamePlayNames);
    // No field: writes go through SetMotoVersion, which rebinds the nodes.
    static inline CMwMemberInfoEnum MotoVersion =
        MwMemberEnum(Member_MotoVersion, "MotoVersion", MW_NO_FIELD, "MotoVersion", Computed,
                     MwToolFlags_Default, "EMotoVersion", s_MotoVersionNames);
    static inline CMwMemberInfo IsWallInEnv =
        Bool(Member_IsWallInEnv, "IsWallInEnv", MW_FIELD(C, m_IsWallInEnv));
    // Computed, so toggling goes through SetIsLowQuality, which builds or tears down the trails.
    static inline CMwMemberInfo IsLowQuality =
        MwMemberValue(EMwType_Bool, Member_IsLowQuality, "IsLowQuality", MW_NO_FIELD, "Low", Computed);
    static inline CMwMemberInfoRealRange FXWaterAngle =
        Unit(Member_FXWaterAngle, "FXWaterAngle", MW_FIELD(C, m_FXWaterAngle));
    static inline CMwMemberInfo FXWaterSplashPeriod =
        Natural(Member_FXWaterSplashPeriod, "FXWaterSplashPeriod", MW_FIELD(C, m_FXWaterSplashPeriod));
    static inline CMwMemberInfoClass FXWater =
        Node(Member_FXWater, "FXWater", &CSceneMobilParticlesFX::s_MwClassInfo);
    static inline CMwMemberInfo FXSkiddingSplashPeriod = Natural(
        Member_FXSkiddingSplashPeriod, "FXSkiddingSplashPeriod", MW_FIELD(C, m_FXSkiddingSplashPeriod));
    static inline CMwMemberInfoClass FXSkidding =
        Node(Member_FXSkidding, "FXSkidding", &CSceneMobilParticlesFX::s_MwClassInfo);
    static inline CMwMemberInfoClass FXSparkles =
        Node(Member_FXSparkles, "FXSparkles", &CSceneMobilParticlesFX::s_MwClassInfo);
    static inline CMwMemberInfoClass TrailRearBreak =
        Node(Member_TrailRearBreak, "TrailRearBreak", &CSceneToyTrail::s_MwClassInfo, "Trail Break");
    static inline CMwMemberInfo ImpactMin = Natural(Member_ImpactMin, "ImpactMin", MW_FIELD(C, m_ImpactMin));
    static inline CMwMemberInfo ImpactMax = Natural(Member_ImpactMax, "ImpactMax", MW_FIELD(C, m_ImpactMax));
    static inline CMwMemberInfoClass StandardPose =
        Node(Member_StandardPose, "StandardPose", &CFuncSkelValues::s_MwClassInfo);
    static inline CMwMemberInfoClass FullLeftPose =
        Node(Member_FullLeftPose, "FullLeftPose", &CFuncSkelValues::s_MwClassInfo);
    static inline CMwMemberInfoClass FullRightPose =
        Node(Member_FullRightPose, "FullRightPose", &CFuncSkelValues::s_MwClassInfo);
    static inline CMwMemberInfoClass FullStandPose =
        Node(Member_FullStandPose, "FullStandPose", &CFuncSkelValues::s_MwClassInfo);
    // A buffer of tricks with virtual add and sub, so growing and shrinking the list runs through
    // VirtualAdd and VirtualSub.
    static inline CMwMemberInfoContainer TricksKeys = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_TricksKeys, "TricksKeys",
        MW_FIELD(C, m_TricksKeys), "TricksKeys",
        MwAccess_Read | MwAccess_VirtualSet | MwAccess_Add | MwAccess_VirtualAdd | MwAccess_Sub |
            MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read | MwAccess_Write, "Trick", &CFuncKeysSkel::s_MwClassInfo);
    static inline CMwMemberInfo EngineLoudness =
        Natural(Member_EngineLoudness, "EngineLoudness", MW_FIELD(C, m_SoundEngineLoudness));
    static inline CMwMemberInfo SoundEngineMinFreq = Natural(
        Member_SoundEngineMinFreq, "SoundEngineMinFreq", MW_FIELD(C, m_SoundEngineMinFreq), "EngineMinFreq");
    static inline CMwMemberInfo SoundEngineMaxFreq = Natural(
        Member_SoundEngineMaxFreq, "SoundEngineMaxFreq", MW_FIELD(C, m_SoundEngineMaxFreq), "EngineMaxFreq");
    static inline CMwMemberInfo ImpactLoudness =
        Natural(Member_ImpactLoudness, "ImpactLoudness", MW_FIELD(C, m_ImpactLoudness));
    static inline CMwMemberInfoClass SoundEngine =
        Node(Member_SoundEngine, "SoundEngine", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundJumping =
        Node(Member_SoundJumping, "SoundJumping", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundLanding =
        Node(Member_SoundLanding, "SoundLanding", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundImpact =
        Node(Member_SoundImpact, "SoundImpact", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundShot =
        Node(Member_SoundShot, "SoundShot", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundShock =
        Node(Member_SoundShock, "SoundShock", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundDefaultGround =
        Node(Member_SoundDefaultGround, "SoundDefaultGround", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundDefaultSkidding =
        Node(Member_SoundDefaultSkidding, "SoundDefaultSkidding", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundDefaultChafing =
        Node(Member_SoundDefaultChafing, "SoundDefaultChafing", &CPlugSound::s_MwClassInfo);

    // One pointer per descriptor. Adding a member needs both its id and its descriptor here, or
    // the assert below fails; the assert checks only the count of entries, not which descriptor
    // sits where.
    static inline CMwMemberInfo* const Table[] = {&MaxSpeed,
                                                  &Acceleration,
                                                  &Brake,
                                                  &Steer,
                                                  &AirControl,
                                                  &BumpSlowing,
                                                  &BumpSlowingDuration,
                                                  &KJump,
                                                  &AirSlowing,
                                                  &KeepContactDuration,
                                                  &EnvMaterials,
                                                  &RPMMax,
                                                  &RPMCoef,
                                                  &RPMDecDuration,
                                                  &RPMDecWantedVal,
                                                  &InputSteerReachMaxDuration,
                                                  &SteerRadiusMin,
                                                  &SteerRadiusMax,
                                                  &ConstrainedSteerRadius,
                                                  &WheelingSteerCoef,
                                                  &WheelingMaxSpeedCoef,
                                                  &SteerPivot,
                                                  &MaxXAxisSpeed,
                                                  &RoadSteerCoef,
                                                  &InputMegaGrip,
                                                  &MegaGripForce,
                                                  &WheelingThreshold,
                                                  &WheelingSpeedThreshold,
                                                  &RotationSpeedThreshold,
                                                  &GroundToleranceAngle,
                                                  &DeclutchingBrakeValue,
                                                  &FollowNormalKi,
                                                  &FollowNormalKa,
                                                  &KInclination,
                                                  &FallCondition,
                                                  &FallSpeedThreshold,
                                                  &FallAngleThreshold,
                                                  &FallImpulseSpeedBase,
                                                  &FallImpulseSpeedCoef,
                                                  &FallImpulseDirUp,
                                                  &FallFluidFrictionCoef,
                                                  &IsRiderAnimation,
                                                  &InputGas,
                                                  &InputBrake,
                                                  &InputSteer,
                                                  &InputDriverLeftRight,
                                                  &InputDriverBackFront,
                                                  &InputTrick1,
                                                  &CurrentTrickIndex,
                                                  &GamePlay,
                                                  &MotoVersion,
                                                  &IsWallInEnv,
                                                  &IsLowQuality,
                                                  &FXWaterAngle,
                                                  &FXWaterSplashPeriod,
                                                  &FXWater,
                                                  &FXSkiddingSplashPeriod,
                                                  &FXSkidding,
                                                  &FXSparkles,
                                                  &TrailRearBreak,
                                                  &ImpactMin,
                                                  &ImpactMax,
                                                  &StandardPose,
                                                  &FullLeftPose,
                                                  &FullRightPose,
                                                  &FullStandPose,
                                                  &TricksKeys,
                                                  &EngineLoudness,
                                                  &SoundEngineMinFreq,
                                                  &SoundEngineMaxFreq,
                                                  &ImpactLoudness,
                                                  &SoundEngine,
                                                  &SoundJumping,
                                                  &SoundLanding,
                                                  &SoundImpact,
                                                  &SoundShot,
                                                  &SoundShock,
                                                  &SoundDefaultGround,
                                                  &SoundDefaultSkidding,
                                                  &SoundDefaultChafing};
    static_assert(std::size(Table) == Member_End - ClassId, "one descriptor per member id");
};
MW_REGISTER_MEMBERS(CSceneToyMotorbike, CSceneToyMotorbike::SMwMembers::Table)

// ---------------------------------------------------------------- life

CSceneToyMotorbike::CSceneToyMotorbike()
{
    // Springs start from their reset state; the follow-normal spring is a vector spring whose
    // value and target are then both set along +Y.
    for (GmSpringReal* spring : {&m_LeanSpring, &m_WheelieSpring, &m_AirborneSpring})
        spring->Reset();
    m_FollowNormalSpring.Reset();
    m_FollowNormalSpring.m_Value = m_FollowNormalSpring.m_Target = GmVec3{0.f, 1.f, 0.f};
    // The rider pose is owned here and filled from the standard pose by MakeMixerEntry; its weight
    // of 1 is handed to the mixer by address.
    m_RiderPose = CMwNodRef<CFuncSkelValues>(new CFuncSkelValues);
    m_RiderPoseWeight = 1.f;
    // Every slot starts with its own new material, and SetMaterial refuses null, so the slots stay
    // filled.
    m_EnvMaterials.SetCount(DefaultMaterialCount);
    for (auto& material : m_EnvMaterials)
        material = CMwNodRef<CSceneMotorbikeEnvMaterial>(new CSceneMotorbikeEnvMaterial);
    // The effects are built before the toy is in a scene; OnAddedToScene later adds them to the
    // sector.
    MakeParticleMobils();
    m_EnvTexture = LoadPresentSystemNod(EnvTextureSystemFile, CPlugBitmap::ClassId);
    // The physics and display steps are registered as separate fast calls, each on its own scheme.
    m_Mechs.AddFastCall(this, &CSceneToyMotorbike::StepPhysics, PhysicsScheme);
    m_Mechs.AddFastCall(this, &CSceneToyMotorbike::StepDisplay, DisplayScheme);
    // ForceCallback treats its context as this toy; the destructor clears this pointer again.
    GetItem()->m_ForceCallback = &CSceneToyMotorbike::ForceCallback;
    ResetState(m_PreviousState);
    ResetState(m_CurrentState);
    ResetState(m_DisplayState);
    // Defaults run here and, because of m_IsDefaultsPending, once more in the first
    // OnAddedToScene. The assignments below override some of them until then: m_IsWallInEnv is 1
    // after SetDefaultTuning but 0 after the next line.
    SetDefaultTuning();
    m_IsWallInEnv = 0;
    m_FallCondition = FallCondition_Never;
    m_SkidGrowthRate = 0.f;
    m_IsRiderAnimation = 1;
    m_GripFactor = 1.f;
    m_IsLowQuality = 0;
    m_InputMegaGrip = 0;
    m_RoadSteerCoef = 0.f;
    m_MaxXAxisSpeed = 2.f;
    m_RollCorrectionFactor = 0.1f;
    m_MegaGripForce = 5000.f;
    // Makes the first OnAddedToScene call SetDefaultTuning again, overwriting every field that
    // function sets, including values written since construction.
    m_IsDefaultsPending = true;
}

CSceneToyMotorbike::~CSceneToyMotorbike()
{
    // The callback is detached first, so the item no longer calls into this toy while the rest of
    // the teardown runs.
    GetItem()->m_ForceCallback = nullptr;
    ReleaseSoundInstances();
    for (auto& material : m_EnvMaterials)
        if (material)
            material->ReleaseSounds();
    DropMixerEntry();
}

// Replacing the refs releases whatever effects were held before, including ones installed through
// SetFX.
void CSceneToyMotorbike::MakeParticleMobils()
{
    m_FXSparkles = CMwNodRef<CSceneMobilParticlesFX>(NewParticleMobil(s_Sparkles));
    m_FXWater = CMwNodRef<CSceneMobilParticlesFX>(NewParticleMobil(s_Water));
    m_FXSkidding = CMwNodRef<CSceneMobilParticlesFX>(NewParticleMobil(s_Smoke));
}

void CSceneToyMotorbike::ForceCallback(void* context, f32)
{
    // A zero force is skipped, so the item only receives a force on steps where m_StepForce is
    // non-zero.
    auto* bike = static_cast<CSceneToyMotorbike*>(context);
    if (bike && bike->m_StepForce.GetSquaredLength() > 0.f)
        bike->GetItem()->AddForce(bike->m_StepForce);
}

void CSceneToyMotorbike::ResetState(MotorbikeState& state) const
{
    state.m_Reserved = 0;
    state.m_GroundMaterial = 0;
    state.m_WallMaterial = 0;
    state.m_Lean = 0.f;
    state.m_Airborne = 0.f;
    state.m_ForwardSpeed = 0.f;
    state.m_EngineSpeed = 0.f;
    state.m_Brake = 0.f;
    // Only the low five flag bits are cleared; higher bits survive a reset.
    state.m_Flags &= ~0x1Fu;
    state.m_Location = GmIso4Identity;
    state.m_GroundNormal = GmVec3{0.f, 1.f, 0.f};
    state.m_GroundPoint = GmVec3{0.f, 0.f, 0.f};
    state.m_FrontWheelAngle = 0.f;
    state.m_BackWheelAngle = 0.f;
}

void CSceneToyMotorbike::SetDefaultTuning()
{
    // Version 2 gets a far stronger steer and a doubled jump; every other version shares the same
    // values.
    const bool v2 = m_MotoVersion == MotoVersion_V2;
    m_WheelingSteerCoef = 0.2f;
    m_WheelingMaxSpeedCoef = 1.f;
    m_IsConstrainedSteerRadius = 0;
    // Stored in m/s; VirtualGet reports it as 280 (77.777779 × 3.6).
    m_MaxSpeed = 77.777779f;
    m_LateralGripGain = 500.f;
    m_ReservedReal = 3000.f;
    m_GripAngle = MotorbikePi / 3.f;
    m_WheelingThreshold = 40.f;
    m_WheelingSpeedThreshold = 2.f;
    m_SteerStrength = v2 ? 12000.f : 0.8f;
    m_SteerRadiusMin = 1.f;
    m_SteerRadiusMax = 60.f;
    m_CurrentSteerRadius = 0.f;
    m_KJump = v2 ? 2000.f : 1000.f;
    m_Engine.m_RiseTimeScale = 2.f;
    m_Engine.m_DecayRate = 2.f;
    m_AirSlowing = 2.f;
    m_Engine.m_RPMCoef = 0.175f;
    m_DeclutchingBrakeValue = 0.95f;
    m_ForceScale = 0.01f;
    // 4666.6665 equals m_MaxSpeed × 60, so this matches what SetMaxSpeedKmh gives for 280 km/h. It
    // uses whatever m_BackWheelRadius holds at the time of the call, which BindNodes sets.
    m_Engine.m_RPMMax = 4666.6665f / (2.f * MotorbikePi * m_BackWheelRadius);
    m_SoundEngineMinFreq = 11000;
    m_SoundEngineMaxFreq = 40000;
    m_SoundEngineLoudness = 1000;
    m_ImpactMin = 300;
    // Reads as 30 degrees through VirtualGet; the fall angle below likewise reads as 30.
    m_GroundToleranceAngle = MotorbikePi / 6.f;
    m_ImpactMax = 2500;
    m_ImpactLoudness = 3000;
    m_RotationSpeedThreshold = 100.f;
    m_KeepContactDuration = 200;
    m_WallAsGroundDelay = 1000.f;
    m_KInclination = 0.4f;
    m_AirControlForce = 1000.f;
    m_BumpSlowing = 0.1f;
    m_BumpSlowingDuration = 100;
    m_KBrake = 0.5f;
    m_Engine.m_RPMDecDuration = 3.f;
    m_IsWallInEnv = 1;
    m_ArcadeLeanMax = MotorbikePi / 5.f;
    m_GamePlay = GamePlay_Arcade;
    // Reads as 50 km/h through VirtualGet (13.888889 × 3.6).
    m_FallSpeedThreshold = 13.888889f;
    m_FallAngleThreshold = MotorbikePi / 6.f;
    m_FallImpulseSpeedCoef = 0.5f;
    m_FallImpulseSpeedBase = 0.f;
    m_FallImpulseDirUp = 1.f;
    m_FallFluidFrictionCoef = 0.1f;
    m_InputSteerReachMaxDuration = 400;
}

void CSceneToyMotorbike::SetMaxSpeedKmh(f32 kmh)
{
    // For example 72 km/h gives 20 m/s and, with a back wheel radius of 0.6, RPMMax = 1200 /
    // 3.7699 ≈ 318.3 turns per minute. Any RPMMax set earlier is overwritten.
    m_MaxSpeed = kmh / 3.6f;
    m_Engine.m_RPMMax = m_MaxSpeed * 60.f / (2.f * MotorbikePi * m_BackWheelRadius);
}

void CSceneToyMotorbike::BindNodes()
{
    CPlugSolid* solid = GetItem()->GetSolid();
    // Lookups go by name id; a missing node, or a missing solid, leaves the pointer null, and the
    // code after it checks for that.
    const auto find = [solid](const char* name)
    { return solid ? solid->FindTreeById(MwId::CreateFromName(name)) : nullptr; };
    m_FrontWheelNode = find("WheelFront");
    m_FrontSphereNode = find("Sphere01");
    m_BackWheelNode = find("WheelBack");
    m_BackSphereNode = find("Sphere02");
    m_HandleBarNode = find("HandleBar");
    m_RiderNode = find("ROGUE");
    m_BackWheelLightNode = find("BackWheelLight");
    m_FrontWheelLightNode = find("FrontWheelLight");
    m_BrakeLightNode = find("BrakeLight");
    m_BrakeGlowNode = find("(1) ");
    const auto bindSphere = [](CPlugTree* sphere, f32& radius, GmVec3& centre)
    {
        // The radius falls back to 0.6 when the sphere is absent or its surface is neither a
        // sphere nor an ellipsoid; when the sphere is absent the centre keeps its old value.
        radius = 0.6f;
        if (!sphere)
            return;
        GmIso4 global;
        sphere->GetGlobalLocation(global, true);
        centre = global.m_Trans;
        if (CPlugSurfaceGeom* surface = GeomSurface(sphere))
        {
            // For an ellipsoid the Y radius is used, the same axis along which the ground points
            // are derived below.
            if (surface->GetSurfTypeMember() == GmSurfType_Sphere)
                radius = surface->GetRadius();
            else if (surface->GetSurfTypeMember() == GmSurfType_Ellipsoid)
                radius = surface->GetRadii().y;
            // Every geometric surface found on a wheel sphere, whatever its type, is given
            // material word 10.
            surface->SetMaterialWord(10);
        }
    };
    bindSphere(m_FrontSphereNode, m_FrontWheelRadius, m_FrontWheelCentre);
    bindSphere(m_BackSphereNode, m_BackWheelRadius, m_BackWheelCentre);
    // Ground points sit one radius below each wheel centre. With centres (0, 0.6, 1) and (0, 0.6,
    // -1) and radius 0.6 they are (0, 0, 1) and (0, 0, -1), and the pivot below is their midpoint
    // (0, 0, 0).
    m_FrontGroundPoint = m_FrontWheelCentre - GmVec3{0.f, m_FrontWheelRadius, 0.f};
    m_BackGroundPoint = m_BackWheelCentre - GmVec3{0.f, m_BackWheelRadius, 0.f};
    // This overwrites any SteerPivot value set through VirtualSet, so such a value lasts only
    // until the next BindNodes.
    m_SteerPivot = (m_FrontGroundPoint + m_BackGroundPoint) * 0.5f;
    if (m_HandleBarNode)
        m_HandleBarRestRotation = m_HandleBarNode->GetLocation().m_Rot;
    if (CPlugTree* root = solid ? solid->GetTree() : nullptr)
        root->SetUseLocation(true);
    // Each rebind resets the active trick to the first one, or to none when the list is empty.
    SetTrick(m_TricksKeys.GetCount() ? m_TricksKeys[0].Get() : nullptr);
    if (solid)
    {
        GmMassProperties& mass = solid->GetMassProperties();
        // Mass properties are recomputed from the solid's surfaces, and the centre of mass is
        // cached in m_SolidCentre.
        mass.ComputeFromSurfaces(1.f, false);
        m_SolidCentre = mass.m_CentreOfMass;
    }
}

void CSceneToyMotorbike::OnLoaded()
{
    CSceneToy::OnLoaded();
    BindNodes();
    // The lean pose is created on demand and takes the standard pose's skeleton when a standard
    // pose was loaded.
    if (!m_LeanPose)
        m_LeanPose = CMwNodRef<CFuncSkelValues>(new CFuncSkelValues);
    if (m_StandardPose)
        m_LeanPose->SetSkel(m_StandardPose->GetSkel());
    ApplyDefaultSounds();
    CPlugSolid* solid = GetItem()->GetSolid();
    // Static lighting is turned off on every shader in the solid's tree, root included.
    ForEachTree(solid ? solid->GetTree() : nullptr,
                [](CPlugTree& tree)
                {
                    if (CPlugShader* shader = tree.GetShader())
                        shader->SetStaticLighting(false);
                });
    // Two shadow textures, the same count SetIsLowQuality restores when leaving low quality.
    GetItem()->SetCountShadowTexCasted(2, true);
}

void CSceneToyMotorbike::MakeMixerEntry()
{
    // Dropping first keeps at most one mixer entry per toy, even when this is called twice.
    DropMixerEntry();
    CPlugSolid* solid = GetItem()->GetSolid();
    if (!solid || !m_StandardPose)
        return;
    CMotionSkelMixer* mixer = CMotionSkelMixer::Acquire();
    // m_HasMixer is set right after Acquire, so DropMixerEntry pairs every Acquire with one
    // Release, even when the solid has no tree entry in the mixer.
    m_HasMixer = true;
    m_MixerSolid = solid;
    m_RiderPose->CopyValues(*m_StandardPose);
    if (SkelMixerTree* entry = mixer->GetTreeEntry(solid))
    {
        // The rider pose, just copied from the standard pose, is registered with the address of
        // m_RiderPoseWeight, and the tree is then blended once.
        CMotionSkelMixer::AddBones(*entry, this, m_RiderPose.Get(), &m_RiderPoseWeight);
        CMotionSkelMixer::BlendTree(*entry);
    }
}

void CSceneToyMotorbike::DropMixerEntry()
{
    // Returns at once unless MakeMixerEntry acquired the mixer, so both the destructor and
    // OnRemovedFromScene can call it.
    if (!m_HasMixer)
        return;
    if (CMotionSkelMixer* mixer = CMotionSkelMixer::Get())
        mixer->UnregisterTrack(this);
    // Release balances the Acquire in MakeMixerEntry; the flag is cleared afterwards, so a second
    // call returns early.
    CMotionSkelMixer::Release();
    m_HasMixer = false;
    m_MixerSolid = nullptr;
}

void CSceneToyMotorbike::ReleaseSoundInstances()
{
    for (CMwNodRef<CPlugSound>& instance : m_SoundInstances)
        instance.Reset();
}

void CSceneToyMotorbike::OnAddedToScene()
{
    CHmsItem* item = GetItem();
    // Each entry into a scene starts from cleared inputs, springs, counters and states, so nothing
    // from an earlier stay in a scene carries over.
    item->SetCollisionGroup(EHmsCollisionGroup_Actor);
    item->SetContactInterest(EHmsContactInterest_Standard);
    m_InputSteer = m_InputGas = m_InputBrake = 0.f;
    m_InputDriverLeftRight = m_InputDriverBackFront = 0.f;
    m_SteerRampSteps = 0;
    m_SteerRampValue = m_SteerRampTarget = m_SteerRampRate = 0.f;
    m_WheelieSpring.m_Value = 0.f;
    m_WheelieSpring.m_Speed = 0.f;
    m_JumpRequested = false;
    m_InputTrick1 = 0;
    m_LastWallContactTime = 0;
    // 28.284271 is 2·√200.
    m_FollowNormalSpring.m_Stiffness = 200.f;
    m_FollowNormalSpring.m_Damping = 28.284271f;
    m_FollowNormalSpring.m_Value = m_FollowNormalSpring.m_Target = GmVec3{0.f, 1.f, 0.f};
    m_FollowNormalSpring.m_Speed = GmVec3{0.f, 0.f, 0.f};
    m_Engine.m_FixedValue = 0.f;
    m_Engine.m_CurveTime = 0.f;
    m_Engine.m_Mode = MotorbikeEngine::Mode_Fixed;
    // Only the first entry applies the defaults; later entries keep whatever tuning was set in the
    // meantime.
    if (m_IsDefaultsPending)
    {
        SetDefaultTuning();
        m_IsDefaultsPending = false;
    }
    // Version 2 is simulated as a solid body and every other version as a point.
    item->SetDynamicType(m_MotoVersion == MotoVersion_V2 ? EHmsDynamicType_Solid : EHmsDynamicType_Point);
    CreateTrails();
    // The effects are added only when the toy has a sector; the clear below runs either way.
    if (CSceneSector* sector = GetSector())
        for (CSceneMobilParticlesFX* fx : {m_FXWater.Get(), m_FXSkidding.Get(), m_FXSparkles.Get()})
            sector->AddMobil(fx, GmIso4Identity);
    MakeMixerEntry();
    m_CurrentTrickIndex = 0;
    m_FrontWheelContactTime = m_BackWheelContactTime = 0;
    m_FrontWheelSpinRate = m_BackWheelSpinRate = 0.f;
    for (CSceneMobilParticlesFX* fx : {m_FXWater.Get(), m_FXSkidding.Get(), m_FXSparkles.Get()})
        fx->Clear();
    m_SkidLean = 0.f;
    m_LastSkidTime = m_LastGripTime = 0;
    m_LastGroundContactTime = 0;
    m_IsFallen = false;
    m_LastVelocity = m_VelocityBefore = GmVec3{0.f, 0.f, 0.f};
    m_StepForce = GmVec3{0.f, 0.f, 0.f};
    // The display state is not reset here.
    ResetState(m_PreviousState);
    ResetState(m_CurrentState);
    ReleaseSoundInstances();
    // Each slot with sound data gets its own instance from the global port. Slots with no sound, a
    // failed acquire or no port at all stay empty after the release above.
    if (CAudioPort* port = CAudioEngine::GetGlobalPort())
        for (u32 slot = 0; slot < SoundCount; ++slot)
        {
            CPlugSound* instance = nullptr;
            if (SoundRef(slot) && port->AcquireSoundInstance(SoundRef(slot).Get(), instance) && instance)
            {
                instance->SetType3d(CSceneMotorbikeEnvMaterial::InstanceType3d);
                m_SoundInstances[slot] = instance;
            }
        }
    for (auto& material : m_EnvMaterials)
        if (material)
            material->AcquireSounds();
    // The start event is sent once the instances exist and before the base class runs.
    PlaySoundEvent(SoundEvent_EngineStart);
    CSceneToy::OnAddedToScene();
}

void CSceneToyMotorbike::OnRemovedFromScene()
{
    // Teardown mirrors OnAddedToScene: the stop event goes out while the sound instances still
    // exist, then sounds, effects and the mixer entry are released before the base class runs, and
    // trails go last.
    PlaySoundEvent(SoundEvent_EngineStop);
    ReleaseSoundInstances();
    for (auto& material : m_EnvMaterials)
        if (material)
            material->ReleaseSounds();
    for (CSceneMobilParticlesFX* fx : {m_FXWater.Get(), m_FXSkidding.Get(), m_FXSparkles.Get()})
        fx->Detach();
    DropMixerEntry();
    CSceneToy::OnRemovedFromScene();
    DestroyTrails();
}

void CSceneToyMotorbike::SetSolid(CPlugSolid* solid)
{
    // Trails are torn down while the old solid is still set and rebuilt only after the new solid's
    // nodes are bound.
    DestroyTrails();
    CSceneToy::SetSolid(solid);
    BindNodes();
    CreateTrails();
}

void CSceneToyMotorbike::Show()
{
    CSceneToy::Show();
    // Trail slots can be empty, for instance after low quality destroyed them, so null trails are
    // skipped; Hide does the same.
    for (CSceneToyTrail* trail : {m_TrailRearBreak.Get(), m_SpeedTrail.Get(), m_SkidMarkTrail.Get()})
        if (trail)
            trail->Show();
}

void CSceneToyMotorbike::Hide()
{
    CSceneToy::Hide();
    for (CSceneToyTrail* trail : {m_TrailRearBreak.Get(), m_SpeedTrail.Get(), m_SkidMarkTrail.Get()})
        if (trail)
            trail->Hide();
}

void CSceneToyMotorbike::SetIsLowQuality(bool low)
{
    // Returns early when the quality doesn't change, so trails are never destroyed or created
    // twice in a row.
    if ((m_IsLowQuality != 0) == low)
        return;
    m_IsLowQuality = low ? 1u : 0u;
    if (low)
    {
        DestroyTrails();
        // Low quality casts no shadow textures, and normal quality casts two.
        GetItem()->SetCountShadowTexCasted(0, true);
    }
    else
    {
        CreateTrails();
        GetItem()->SetCountShadowTexCasted(2, true);
    }
}

void CSceneToyMotorbike::SetMotoVersion(u32 version)
{
    m_MotoVersion = version;
    BindNodes();
}

void CSceneToyMotorbike::SetCurrentTrickIndex(u32 index)
{
    // An index past the last trick is ignored and the current index kept; with no tricks, every
    // index is ignored.
    if (index < m_TricksKeys.GetCount())
        m_CurrentTrickIndex = index;
}

void CSceneToyMotorbike::ScaleAnimations(f32 factor)
{
    // A uniform scale by factor with no translation, applied to every trick and pose, the lean
    // pose included. BindNodes then re-derives the wheel data and resets the trick.
    GmIso4 scale;
    scale.SetIdentity();
    scale.m_Rot.Scale(factor);
    for (auto& trick : m_TricksKeys)
        if (trick)
            trick->Transform(scale);
    for (CFuncSkelValues* pose : {m_StandardPose.Get(), m_FullLeftPose.Get(), m_FullRightPose.Get(),
                                  m_FullStandPose.Get(), m_LeanPose.Get()})
        if (pose)
            pose->Transform(scale);
    BindNodes();
}

// ---------------------------------------------------------------- references

CSceneMotorbikeEnvMaterial* CSceneToyMotorbike::GetMaterial(u32 index) const
{
    // An out-of-range index gives null.
    return index < m_EnvMaterials.GetCount() ? m_EnvMaterials[index].Get() : nullptr;
}

bool CSceneToyMotorbike::SetMaterial(u32 index, CMwNod* material)
{
    auto* typed = As<CSceneMotorbikeEnvMaterial>(material);
    // Refuses null, nodes that aren't materials and indices past the count; the count itself never
    // changes here.
    if (index >= m_EnvMaterials.GetCount() || !typed)
        return false;
    m_EnvMaterials[index] = typed;
    return true;
}

CMwNodRef<CPlugSound>& CSceneToyMotorbike::SoundRef(u32 slot)
{
    // The slot order matches the member ids Member_SoundEngine through Member_SoundDefaultChafing,
    // which VirtualGet and VirtualSet map to slots by subtracting Member_SoundEngine.
    CMwNodRef<CPlugSound>* refs[SoundCount] = {&m_DataSoundEngine,        &m_DataSoundJumping,
                                               &m_DataSoundLanding,       &m_DataSoundImpact,
                                               &m_DataSoundShot,          &m_DataSoundShock,
                                               &m_DataSoundDefaultGround, &m_DataSoundDefaultSkidding,
                                               &m_DataSoundDefaultChafing};
    // An out-of-range slot falls back to slot 0, the engine sound, so GetSound and SetSound check
    // the range before calling.
    return *refs[slot < SoundCount ? slot : 0];
}

const CMwNodRef<CPlugSound>& CSceneToyMotorbike::SoundRef(u32 slot) const
{
    // Reuses the non-const lookup; nothing is written through it.
    return const_cast<CSceneToyMotorbike*>(this)->SoundRef(slot);
}

CPlugSound* CSceneToyMotorbike::GetSound(u32 slot) const
{
    return slot < SoundCount ? SoundRef(slot).Get() : nullptr;
}

bool CSceneToyMotorbike::SetSound(u32 slot, CMwNod* sound)
{
    // Null clears the slot, while a node that isn't a sound is refused and the slot kept.
    if (slot >= SoundCount || (sound && !sound->IsKindOf(CPlugSound::ClassId)))
        return false;
    SoundRef(slot) = static_cast<CPlugSound*>(sound);
    return true;
}

CMwNodRef<CFuncSkelValues>* CSceneToyMotorbike::PoseSlot(u32 member)
{
    // Only the four pose members have a slot; VirtualGet and VirtualSet test this first, so poses
    // are caught before their own switches.
    switch (member)
    {
    case Member_StandardPose:
        return &m_StandardPose;
    case Member_FullLeftPose:
        return &m_FullLeftPose;
    case Member_FullRightPose:
        return &m_FullRightPose;
    case Member_FullStandPose:
        return &m_FullStandPose;
    default:
        return nullptr;
    }
}

CFuncSkelValues* CSceneToyMotorbike::GetPose(u32 member) const
{
    CMwNodRef<CFuncSkelValues>* slot = const_cast<CSceneToyMotorbike*>(this)->PoseSlot(member);
    return slot ? slot->Get() : nullptr;
}

bool CSceneToyMotorbike::SetPose(u32 member, CMwNod* pose)
{
    CMwNodRef<CFuncSkelValues>* slot = PoseSlot(member);
    // Null clears the slot; an unknown member id or a node that isn't a pose is refused.
    if (!slot || (pose && !pose->IsKindOf(CFuncSkelValues::ClassId)))
        return false;
    *slot = static_cast<CFuncSkelValues*>(pose);
    return true;
}

bool CSceneToyMotorbike::AddTrick(CMwNod* trick)
{
    auto* typed = As<CFuncKeysSkel>(trick);
    if (!typed)
        return false;
    // Appends to the end; the same trick can be added more than once.
    m_TricksKeys.Add(CMwNodRef<CFuncKeysSkel>(typed));
    return true;
}

bool CSceneToyMotorbike::SetFX(CMwNodRef<CSceneMobilParticlesFX>& slot, CMwNod* fx)
{
    auto* typed = As<CSceneMobilParticlesFX>(fx);
    // Null clears the slot, while a node of another class is refused and the slot kept.
    if (fx && !typed)
        return false;
    slot = typed;
    return true;
}

// ---------------------------------------------------------------- computed members

u32 CSceneToyMotorbike::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    // Poses and sounds are matched first, by slot lookup and by id range; everything else is
    // matched by id in the switch.
    if (CMwNodRef<CFuncSkelValues>* pose = PoseSlot(id))
        return MwAnswerNod(path, out, pose->Get());
    if (id >= Member_SoundEngine && id <= Member_SoundDefaultChafing)
        return MwAnswerNod(path, out, SoundRef(id - Member_SoundEngine).Get());
    switch (id)
    {
    case Member_MaxSpeed:
        // Converted values: m/s to km/h here, and below radians to degrees and the inverse slider
        // formulas, each the exact inverse of SetTuningReal.
        return MwAnswerValue<f32>(path, out, m_MaxSpeed * 3.6f);
    case Member_Acceleration:
        // With the default RPMCoef of 0.175 this reads (0.175 - 0.05) / 0.25 = 0.5.
        return MwAnswerValue<f32>(path, out, (m_Engine.m_RPMCoef - 0.05f) / 0.25f);
    case Member_Steer:
        // With the non-V2 default of 0.8 this reads (0.8 - 0.4) / 0.8 = 0.5; AirControl's default
        // of 1000 likewise reads 0.5.
        return MwAnswerValue<f32>(path, out, (m_SteerStrength - 0.4f) / 0.8f);
    case Member_AirControl:
        return MwAnswerValue<f32>(path, out, (m_AirControlForce - 500.f) / 1000.f);
    case Member_BumpSlowing:
        return MwAnswerValue<f32>(path, out, m_BumpSlowing);
    case Member_RPMMax:
        return MwAnswerValue<f32>(path, out, m_Engine.m_RPMMax);
    case Member_RPMCoef:
        return MwAnswerValue<f32>(path, out, m_Engine.m_RPMCoef);
    case Member_RPMDecDuration:
        return MwAnswerValue<f32>(path, out, m_Engine.m_RPMDecDuration);
    case Member_RPMDecWantedVal:
        return MwAnswerValue<f32>(path, out, m_Engine.m_RPMDecWantedVal);
    case Member_SteerPivot:
        // Only the Z of the pivot is exposed.
        return MwAnswerValue<f32>(path, out, m_SteerPivot.z);
    case Member_GroundToleranceAngle:
        return MwAnswerValue<f32>(path, out, m_GroundToleranceAngle * RadToDeg);
    case Member_FollowNormalKi:
        return MwAnswerValue<f32>(path, out, m_FollowNormalSpring.m_Stiffness);
    case Member_FollowNormalKa:
        return MwAnswerValue<f32>(path, out, m_FollowNormalSpring.m_Damping);
    case Member_FallSpeedThreshold:
        // The default of 13.888889 m/s reads as 50 km/h.
        return MwAnswerValue<f32>(path, out, m_FallSpeedThreshold * 3.6f);
    case Member_FallAngleThreshold:
        return MwAnswerValue<f32>(path, out, m_FallAngleThreshold * RadToDeg);
    case Member_CurrentTrickIndex:
        return MwAnswerValue<u32>(path, out, m_CurrentTrickIndex);
    case Member_MotoVersion:
        return MwAnswerValue<u32>(path, out, m_MotoVersion);
    case Member_IsLowQuality:
        return MwAnswerValue<u32>(path, out, m_IsLowQuality);
    case Member_FXWater:
        // Effect and trail nodes are returned as held, or null when the slot is empty.
        return MwAnswerNod(path, out, m_FXWater.Get());
    case Member_FXSkidding:
        return MwAnswerNod(path, out, m_FXSkidding.Get());
    case Member_FXSparkles:
        return MwAnswerNod(path, out, m_FXSparkles.Get());
    case Member_TrailRearBreak:
        return MwAnswerNod(path, out, m_TrailRearBreak.Get());
    default:
        return CSceneToy::VirtualGet(path, out);
    }
}

u32 CSceneToyMotorbike::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // Node members: a path that goes on past the node sets the node's member.
    const auto nodeMember = [&](CMwNod* held, auto&& store) -> u32
    {
        u32 result = MwParam_Ok;
        if (MwForwardPastNod(path, held, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        // With nothing left on the path, the value is the new node itself.
        return store(NodValue(value)) ? MwParam_Ok : MwParam_NullOrRange;
    };
    // Poses and sounds reuse nodeMember with their own setters, so the same class checks apply as
    // in SetPose and SetSound.
    if (CMwNodRef<CFuncSkelValues>* pose = PoseSlot(id))
        return nodeMember(pose->Get(), [&](CMwNod* nod) { return SetPose(id, nod); });
    if (id >= Member_SoundEngine && id <= Member_SoundDefaultChafing)
        return nodeMember(SoundRef(id - Member_SoundEngine).Get(),
                          [&](CMwNod* nod) { return SetSound(id - Member_SoundEngine, nod); });
    switch (id)
    {
    case Member_FXWater:
        return nodeMember(m_FXWater.Get(), [&](CMwNod* nod) { return SetFX(m_FXWater, nod); });
    case Member_FXSkidding:
        return nodeMember(m_FXSkidding.Get(), [&](CMwNod* nod) { return SetFX(m_FXSkidding, nod); });
    case Member_FXSparkles:
        return nodeMember(m_FXSparkles.Get(), [&](CMwNod* nod) { return SetFX(m_FXSparkles, nod); });
    case Member_TrailRearBreak:
        // Works like SetFX: null clears the trail, and a node of another class is refused.
        return nodeMember(m_TrailRearBreak.Get(),
                          [&](CMwNod* nod)
                          {
                              auto* trail = As<CSceneToyTrail>(nod);
                              if (nod && !trail)
                                  return false;
                              m_TrailRearBreak = trail;
                              return true;
                          });
    case Member_EnvMaterials:
    case Member_TricksKeys:
    {
        // Pops the container member, then the element index; a missing index, or one at or past
        // the count, is refused.
        path->Pop(nullptr);
        u32 index = 0;
        const u32 count = id == Member_EnvMaterials ? m_EnvMaterials.GetCount() : m_TricksKeys.GetCount();
        if (path->PopIndex(&index) != MwParam_Ok || index >= count)
            return MwParam_NullOrRange;
        CMwNod* element = id == Member_EnvMaterials ? static_cast<CMwNod*>(m_EnvMaterials[index].Get())
                                                    : static_cast<CMwNod*>(m_TricksKeys[index].Get());
        // A path that continues past the index sets a member of that element; an empty element
        // refuses.
        if (path->HasCurrent())
            return element ? element->ParamSet(path, value) : MwParam_NullOrRange;
        // Replacing a material goes through SetMaterial and so refuses null; a replacement trick
        // must be a CFuncKeysSkel.
        if (id == Member_EnvMaterials)
            return SetMaterial(index, NodValue(value)) ? MwParam_Ok : MwParam_NullOrRange;
        auto* trick = As<CFuncKeysSkel>(NodValue(value));
        if (!trick)
            return MwParam_NullOrRange;
        m_TricksKeys[index] = trick;
        return MwParam_Ok;
    }
    default:
        break;
    }

    // These three naturals have setters with side effects, so they are taken here rather than
    // passed through SetTuningReal.
    if (id == Member_CurrentTrickIndex || id == Member_MotoVersion || id == Member_IsLowQuality)
    {
        u32 natural = 0;
        if (!MwTakeValue(path, value, natural))
            return MwParam_NullOrRange;
        if (id == Member_CurrentTrickIndex)
            SetCurrentTrickIndex(natural);
        else if (id == Member_MotoVersion)
        {
            // Versions above MotoVersion_V3 are refused; a valid one rebinds nodes but doesn't
            // re-run the version-dependent defaults.
            if (natural > MotoVersion_V3)
                return MwParam_NullOrRange;
            SetMotoVersion(natural);
        }
        else
            SetIsLowQuality(natural != 0);
        // An out-of-range trick index still answers Ok, because SetCurrentTrickIndex ignores it
        // without reporting.
        return MwParam_Ok;
    }

    // All computed reals share one path: the value is taken as f32 and stored by SetTuningReal,
    // and any id not listed goes to the base class.
    f32 v = 0.f;
    switch (id)
    {
    case Member_MaxSpeed:
    case Member_Acceleration:
    case Member_Steer:
    case Member_AirControl:
    case Member_BumpSlowing:
    case Member_RPMMax:
    case Member_RPMCoef:
    case Member_RPMDecDuration:
    case Member_RPMDecWantedVal:
    case Member_SteerPivot:
    case Member_GroundToleranceAngle:
    case Member_FollowNormalKi:
    case Member_FollowNormalKa:
    case Member_FallSpeedThreshold:
    case Member_FallAngleThreshold:
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        break;
    default:
        return CSceneToy::VirtualSet(path, value);
    }
    SetTuningReal(id, v);
    return MwParam_Ok;
}

// Stores a computed real given in edited units, inverting the conversions in VirtualGet; an id not
// listed does nothing.
void CSceneToyMotorbike::SetTuningReal(u32 id, f32 v)
{
    switch (id)
    {
    // MaxSpeed also recomputes RPMMax, so a custom RPMMax must be set after MaxSpeed to survive.
    case Member_MaxSpeed:
        SetMaxSpeedKmh(v);
        break;
    case Member_Acceleration:
        // The 0..1 slider maps to 0.05..0.3; 0.5 gives 0.175, the default.
        m_Engine.m_RPMCoef = 0.05f + 0.25f * v;
        break;
    case Member_Steer:
        // 0..1 maps to 0.4..1.2 here, and AirControl below maps to 500..1500.
        m_SteerStrength = 0.4f + 0.8f * v;
        break;
    case Member_AirControl:
        m_AirControlForce = 500.f + 1000.f * v;
        break;
    case Member_BumpSlowing:
        m_BumpSlowing = v;
        break;
    case Member_RPMMax:
        m_Engine.m_RPMMax = v;
        break;
    case Member_RPMCoef:
        m_Engine.m_RPMCoef = v;
        break;
    case Member_RPMDecDuration:
        m_Engine.m_RPMDecDuration = v;
        break;
    case Member_RPMDecWantedVal:
        m_Engine.m_RPMDecWantedVal = v;
        break;
    case Member_SteerPivot:
        m_SteerPivot.z = v;
        break;
    case Member_GroundToleranceAngle:
        // Degrees in, radians stored: 30 becomes about 0.5236.
        m_GroundToleranceAngle = v * DegToRad;
        break;
    case Member_FollowNormalKi:
        m_FollowNormalSpring.m_Stiffness = v;
        break;
    case Member_FollowNormalKa:
        m_FollowNormalSpring.m_Damping = v;
        break;
    case Member_FallSpeedThreshold:
        m_FallSpeedThreshold = v / 3.6f;
        break;
    case Member_FallAngleThreshold:
        m_FallAngleThreshold = v * DegToRad;
        break;
    default:
        break;
    }
}

u32 CSceneToyMotorbike::VirtualAdd(CMwMemberPath* path, const void* value)
{
    // Only TricksKeys can grow; any other member goes to the base class.
    if (MwCurrentMemberId(path) != Member_TricksKeys)
        return CSceneToy::VirtualAdd(path, value);
    path->Pop(nullptr);
    // With more path after the member, an index and a further member are required, and the add
    // goes into that trick; an empty slot refuses.
    if (path->HasCurrent())
    {
        u32 index = 0;
        if (path->PopIndex(&index) != MwParam_Ok || index >= m_TricksKeys.GetCount() || !path->HasCurrent() ||
            !m_TricksKeys[index])
            return MwParam_NullOrRange;
        return m_TricksKeys[index]->ParamAdd(path, value);
    }
    // With nothing after the member, the value is the trick to append, refused when null or not a
    // CFuncKeysSkel.
    return AddTrick(NodValue(value)) ? MwParam_Ok : MwParam_NullOrRange;
}

u32 CSceneToyMotorbike::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_TricksKeys)
        return CSceneToy::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    const u32 count = m_TricksKeys.GetCount();
    // The element to remove is taken from the path or the value; an out-of-range index, including
    // any index on an empty list, is refused.
    if (!MwPopElementIndex(path, value, index) || index >= count)
        return MwParam_NullOrRange;
    // Later tricks shift down one place so the order is kept: removing index 0 from [a, b, c]
    // gives [b, c], the last slot being reset before it is removed.
    for (u32 k = index; k + 1 < count; ++k)
        m_TricksKeys[k] = std::move(m_TricksKeys[k + 1]);
    m_TricksKeys[count - 1].Reset();
    m_TricksKeys.RemoveLast();
    // The current index resets only when it is now out of range; removing an earlier trick shifts
    // which trick an in-range index names.
    if (m_CurrentTrickIndex >= m_TricksKeys.GetCount())
        m_CurrentTrickIndex = 0;
    return MwParam_Ok;
}

// ---------------------------------------------------------------- chunks

u32 CSceneToyMotorbike::ReadCount(CClassicArchive& ar, const char* what)
{
    // Reads a count and checks it against the bytes left before any loop uses it, throwing rather
    // than reading past the end.
    u32 count = 0;
    ar.ReadNat32(&count);
    // Each reference takes at least 4 bytes (a text line at least 2).
    const CClassicBuffer* stream = ar.GetBuffer();
    // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass the check. A missing buffer throws as well.
    if (!stream || static_cast<u64>(count) * (ar.IsText() ? 2u : 4u) > stream->GetRemaining())
    {
        CFastString text;
        text.Format("Motorbike: %u %s beyond the bytes that remain", count, what);
        throw CClassicBufferException(0, text);
    }
    return count;
}

void CSceneToyMotorbike::ReadPoses(CClassicArchive& ar, u32 count)
{
    // count must be at most 4; the chunks pass only 3 or 4.
    CMwNodRef<CFuncSkelValues>* slots[4] = {&m_StandardPose, &m_FullLeftPose, &m_FullRightPose,
                                            &m_FullStandPose};
    // References fill the slots in order, and a reference that isn't a CFuncSkelValues clears its
    // slot.
    for (u32 k = 0; k < count; ++k)
    {
        CMwNod* nod = nullptr;
        ar.ArchiveNodRef(nod);
        *slots[k] = As<CFuncSkelValues>(nod);
    }
    // When the full-stand pose is absent from the chunk or came back null, it shares the standard
    // pose.
    if (count < 4 || !m_FullStandPose)
        m_FullStandPose = m_StandardPose;
}

u32 CSceneToyMotorbike::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Reads one node reference and lets it go at the end of the scope; used for references the toy
    // doesn't keep.
    const auto dropOne = [&ar]()
    {
        CMwNod* nod = nullptr;
        ar.ArchiveNodRef(nod);
        const CMwNodRef<CMwNod> released(nod); // not kept
    };
    switch (chunkId)
    {
    // Each of these chunks holds a single reference, which is discarded.
    case ClassId:
    case ClassId + 4:
        dropOne();
        return 0;
    // Three poses only, so the full-stand pose falls back to the standard pose.
    case ClassId + 1:
        ReadPoses(ar, 3);
        return 0;
    // Written as a count followed by one reference per material. Read back through SetMaterial, so
    // references past the material count, or that aren't materials, are consumed but dropped.
    case ClassId + 2:
    {
        if (ar.IsWriting())
        {
            u32 count = m_EnvMaterials.GetCount();
            ar.WriteNat32(&count);
            for (auto& material : m_EnvMaterials)
            {
                CMwNod* nod = material.Get();
                ar.ArchiveNodRef(nod);
            }
            return 0;
        }
        const u32 count = ReadCount(ar, "materials");
        for (u32 k = 0; k < count; ++k)
        {
            CMwNod* nod = nullptr;
            ar.ArchiveNodRef(nod);
            const CMwNodRef<CMwNod> held(nod); // released unless kept
            // SetMaterial never grows the array.
            SetMaterial(k, nod);
        }
        return 0;
    }
    // Four poses followed by two references that are read and dropped.
    case ClassId + 3:
        ReadPoses(ar, 4);
        dropOne();
        dropOne();
        return 0;
    // Appends one trick, so repeated chunks add up; a reference that isn't a trick is released by
    // held.
    case ClassId + 5:
    {
        CMwNod* nod = nullptr;
        ar.ArchiveNodRef(nod);
        const CMwNodRef<CMwNod> held(nod);
        AddTrick(nod);
        return 0;
    }
    // Layout: four pose references, a version word, a trick count, then the trick references, in
    // the same order for writing and reading.
    case ClassId + 6:
    {
        if (ar.IsWriting())
        {
            for (CFuncSkelValues* pose :
                 {m_StandardPose.Get(), m_FullLeftPose.Get(), m_FullRightPose.Get(), m_FullStandPose.Get()})
            {
                CMwNod* nod = pose;
                ar.ArchiveNodRef(nod);
            }
            u32 version = PoseChunkVersion;
            ar.WriteNat32(&version);
            u32 count = m_TricksKeys.GetCount();
            ar.WriteNat32(&count);
            for (auto& trick : m_TricksKeys)
            {
                CMwNod* nod = trick.Get();
                ar.ArchiveNodRef(nod);
            }
            return 0;
        }
        // Reading replaces the whole trick list; references that aren't tricks are skipped, so the
        // list can end up shorter than count.
        ReadPoses(ar, 4);
        u32 version = 0;
        ar.ReadNat32(&version);
        const u32 count = ReadCount(ar, "tricks");
        CFastBuffer<CMwNodRef<CFuncKeysSkel>> read;
        for (u32 k = 0; k < count; ++k)
        {
            CMwNod* nod = nullptr;
            ar.ArchiveNodRef(nod);
            if (auto* trick = As<CFuncKeysSkel>(nod))
                read.Add(CMwNodRef<CFuncKeysSkel>(trick));
        }
        // The list is swapped in only after every reference is read, so a throw part way through
        // the chunk leaves the old list in place.
        m_TricksKeys = std::move(read);
        if (m_CurrentTrickIndex >= m_TricksKeys.GetCount())
            m_CurrentTrickIndex = 0;
        return 0;
    }
    case ClassId + 7:
    {
        if (ar.IsWriting())
        {
            u32 count = SoundCount;
            ar.WriteNat32(&count);
            for (u32 slot = 0; slot < SoundCount; ++slot)
            {
                CMwNod* nod = SoundRef(slot).Get();
                ar.ArchiveNodRef(nod);
            }
            return 0;
        }
        // Slots fill by position: references past SoundCount are read and dropped, a reference of
        // the wrong class empties its slot, and slots the chunk doesn't reach are emptied too.
        const u32 count = ReadCount(ar, "sounds");
        for (u32 k = 0; k < count; ++k)
        {
            CMwNod* nod = nullptr;
            ar.ArchiveNodRef(nod);
            const CMwNodRef<CMwNod> held(nod); // released unless kept
            if (k < SoundCount && !SetSound(k, nod))
                SoundRef(k).Reset();
        }
        for (u32 k = count; k < SoundCount; ++k)
            SoundRef(k).Reset();
        return 0;
    }
    default:
        return CSceneToy::ArchiveChunk(ar, chunkId);
    }
}

// ---------------------------------------------------------------- state streams

void CSceneToyMotorbike::WriteMotorbikeState(CClassicBuffer& stream)
{
    // Only the current state is written; ReadState decides which record it comes back into.
    m_CurrentState.Write(stream);
}

u32 CSceneToyMotorbike::GetStateKind()
{
    // Kind 1 is the only kind ReadState accepts for a newer state.
    return 1;
}

void CSceneToyMotorbike::ReadState(CClassicBuffer& stream, u32 first, u32 kind)
{
    CHmsCorpus* corpus = GetItem()->GetCorpus(0);
    CHmsDynaBody* body = corpus ? corpus->GetBody() : nullptr;
    // The first record fills the previous state and the body's older state, and later ones fill
    // the current state and the body's newer state. Only the rotation goes into the body, with its
    // orientation rebuilt from the same matrix.
    if (first)
    {
        m_PreviousState.Read(stream, m_EnvMaterials.GetCount());
        if (body)
        {
            body->GetOlderState().m_Location.m_Rot = m_PreviousState.m_Location.m_Rot;
            body->GetOlderState().m_Orientation.SetFromMat3(m_PreviousState.m_Location.m_Rot);
        }
        return;
    }
    // Any other kind returns without consuming the stream.
    if (kind != 1)
        return;
    m_CurrentState.Read(stream, m_EnvMaterials.GetCount());
    if (body)
    {
        body->GetNewerState().m_Location.m_Rot = m_CurrentState.m_Location.m_Rot;
        body->GetNewerState().m_Orientation.SetFromMat3(m_CurrentState.m_Location.m_Rot);
    }
    // Set only for a newer state, never for the first record.
    m_IsSoundTransitionsPending = true;
}

void CSceneToyMotorbike::ReadStateNow(CClassicBuffer& stream)
{
    // Passes first = 1, so this always fills the previous state and the body's older state.
    ReadState(stream, 1, GetStateKind());
}
