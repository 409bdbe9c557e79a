/*
 * Runs a wheeled toy on a physics item and shows it, whether this instance drives it or a zombie
 * receives it. BindWheels finds each wheel's nodes by identifier in the solid and derives its
 * radius, collision node and arm frame. UpdateInertiaParams then writes mass, centre of mass and
 * inverse inertia from the current tuning into the solid. Behave runs at BehaveScheme each frame:
 * it copies live or interpolated received wheel state into m_Shown, turns the wheel visuals and
 * emits fume along contact segments. Wheel effects and fume are built on scene entry and detached
 * on removal. Tunings are owned through SetOwner.
 */
#include "scene/toys/SceneToyVehicle.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "hms/HmsItem.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurfaceGeom.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneToyVehicleTuning.h"
#include "scene/toys/SceneToyVehicleTunings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

MW_REGISTER_CLASS(CSceneToyVehicle, CSceneToy)

namespace
{
using CVehicle = CSceneToyVehicle;
// Access sets for the member table. Computed sets add the virtual flags so values go through
// VirtualGet and VirtualSet instead of a field.
constexpr u32 VehiclePlain = MwAccess_Read | MwAccess_Write;
constexpr u32 ReadOnly = MwAccess_Read;
constexpr u32 VehicleComputed = VehiclePlain | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr u32 ComputedRead = MwAccess_Read | MwAccess_VirtualGet;
// 2π, to turn a linear speed into revolutions per minute in SetMaxSpeed.
constexpr f32 VehicleTwoPi = 6.2831855f;
// The wheel trails' per-frame buffer.
constexpr u32 TrailScheme = 30;

// A real member whose tool name is the member name, read-write unless flags say otherwise.
template <class FieldRef>
constexpr CMwMemberInfo VehicleReal(u32 id, const char* name, const FieldRef& field, u32 flags = VehiclePlain)
{
    return MwMemberValue(EMwType_Real, id, name, field, name, flags);
}
// A member with no field: its value is answered by VirtualGet and taken by VirtualSet, according
// to its flags.
constexpr CMwMemberInfo Computed32(u32 type, u32 id, const char* name, u32 flags = VehicleComputed)
{
    return MwMemberValue(type, id, name, MW_NO_FIELD, name, flags);
}

// Null for a null node, a node without surface, or a surface of any class other than
// CPlugSurfaceGeom.
CPlugSurfaceGeom* GeomSurface(const CPlugTree* node)
{
    CPlugSurface* surface = node ? node->GetSurface() : nullptr;
    return surface && surface->IsKindOf(CPlugSurfaceGeom::ClassId) ? static_cast<CPlugSurfaceGeom*>(surface)
                                                                   : nullptr;
}

// Thrown as a buffer exception, so a bad state form fails the read the same way a short stream
// does.
void ThrowState(const char* text)
{
    throw CClassicBufferException(0, CFastString(text));
}

// Value-initialised first, so the result is zero whenever Read does not fill it.
template <class T>
T ReadValue(CClassicBuffer& stream)
{
    T value{};
    stream.Read(&value, sizeof(T)); // throws on a short read
    return value;
}
} // namespace

struct CSceneToyVehicle::SMwMembers
{
    static inline CMwMemberInfoClass Tunings =
        MwMemberClass(Member_Tunings, "Tunings", MW_NO_FIELD, "Tunings", VehicleComputed, MwToolFlags_Default,
                      &CSceneToyVehicleTunings::s_MwClassInfo);
    static inline CMwMemberInfoAction UpdateInertiaParams =
        MwMemberAction(Member_UpdateInertiaParams, "UpdateInertiaParams",
                       MW_ACTION(CVehicle, UpdateInertiaParams), "UpdateInertiaParams", MwAccess_Write);
    static inline CMwMemberInfo InputSteer =
        VehicleReal(Member_InputSteer, "InputSteer", MW_FIELD(CVehicle, m_InputSteer), ReadOnly);
    static inline CMwMemberInfo InputGas =
        VehicleReal(Member_InputGas, "InputGas", MW_FIELD(CVehicle, m_InputGas), ReadOnly);
    static inline CMwMemberInfo IsDeclutching =
        Computed32(EMwType_Bool, Member_IsDeclutching, "IsDeclutching");
    static inline CMwMemberInfo MinTorque = Computed32(EMwType_Real, Member_MinTorque, "MinTorque");
    static inline CMwMemberInfo MaxTorque = Computed32(EMwType_Real, Member_MaxTorque, "MaxTorque");
    static inline CMwMemberInfo CurTorque =
        Computed32(EMwType_Real, Member_CurTorque, "CurTorque", ComputedRead);
    static inline CMwMemberInfo CurRPM = Computed32(EMwType_Real, Member_CurRPM, "CurRPM", ComputedRead);
    static inline CMwMemberInfo MaxRPM = Computed32(EMwType_Real, Member_MaxRPM, "MaxRPM");
    static inline CMwMemberInfo EngineAccelerationCoef =
        Computed32(EMwType_Real, Member_EngineAccelerationCoef, "EngineAccelerationCoef");
    static inline CMwMemberInfo FrictionCoef = Computed32(EMwType_Real, Member_FrictionCoef, "FrictionCoef");
    static inline CMwMemberInfo BrakeFeedBackCoef =
        Computed32(EMwType_Real, Member_BrakeFeedBackCoef, "BrakeFeedBackCoef");
    // Registered under the id Member_FrontSpeed with the tool name "Speed". It is read-only and
    // computed by GetFrontSpeed.
    static inline CMwMemberInfo FrontSpeed =
        MwMemberValue(EMwType_Real, Member_FrontSpeed, "FrontSpeed", MW_NO_FIELD, "Speed", ComputedRead);
    static inline CMwMemberInfoAction SetBuggy = MwMemberAction(
        Member_SetBuggy, "SetBuggy", MW_ACTION(CVehicle, SetBuggy), "SetBuggy", MwAccess_Write);
    static inline CMwMemberInfoAction SetMonoWheel =
        MwMemberAction(Member_SetMonoWheel, "SetMonoWheel", MW_ACTION(CVehicle, SetMonoWheel), "SetMonoWheel",
                       MwAccess_Write);
    static inline CMwMemberInfo SeaLevel =
        VehicleReal(Member_SeaLevel, "SeaLevel", MW_FIELD(CVehicle, m_SeaLevel));
    static inline CMwMemberInfo CentralPropulsion =
        MwMemberValue(EMwType_Bool, Member_CentralPropulsion, "CentralPropulsion",
                      MW_FIELD(CVehicle, m_IsCentralPropulsion), "IsCentralPropulsion", VehiclePlain);
    static inline CMwMemberInfo DebugClampAngularSpeed =
        VehicleReal(Member_DebugClampAngularSpeed, "DebugClampAngularSpeed",
                    MW_FIELD(CVehicle, m_DebugClampAngularSpeed));
    static inline CMwMemberInfo AbsorbTension =
        VehicleReal(Member_AbsorbTension, "AbsorbTension", MW_FIELD(CVehicle, m_AbsorbTension));
    static inline CMwMemberInfoClass FumeModel =
        MwMemberClass(Member_FumeModel, "FumeModel", MW_NO_FIELD, "FumeModel", VehicleComputed,
                      MwToolFlags_Default, &CSceneMobilParticlesFX::s_MwClassInfo);
    static inline CMwMemberInfoClass Fume =
        MwMemberClass(Member_Fume, "Fume", MW_NO_FIELD, "Fume", ComputedRead, MwToolFlags_Default,
                      &CSceneMobilParticlesFX::s_MwClassInfo);
    // Table order is the order the members are registered in.
    static inline CMwMemberInfo* const Table[] = {&Tunings,
                                                  &UpdateInertiaParams,
                                                  &InputSteer,
                                                  &InputGas,
                                                  &IsDeclutching,
                                                  &MinTorque,
                                                  &MaxTorque,
                                                  &CurTorque,
                                                  &CurRPM,
                                                  &MaxRPM,
                                                  &EngineAccelerationCoef,
                                                  &FrictionCoef,
                                                  &BrakeFeedBackCoef,
                                                  &FrontSpeed,
                                                  &SetBuggy,
                                                  &SetMonoWheel,
                                                  &SeaLevel,
                                                  &CentralPropulsion,
                                                  &DebugClampAngularSpeed,
                                                  &AbsorbTension,
                                                  &FumeModel,
                                                  &Fume};
};
MW_REGISTER_MEMBERS(CSceneToyVehicle, CSceneToyVehicle::SMwMembers::Table)

CSceneToyVehicle::CSceneToyVehicle()
{
    // Behave is the per-frame step. It needs the wheels bound and the tuning set to do anything
    // beyond presentation.
    m_Mechs.AddFastCall(this, &CSceneToyVehicle::Behave, BehaveScheme);
    EnableContactCallback(true);
    // Installed here and cleared first thing in the destructor, so the item never calls back into
    // a destroyed vehicle.
    GetItem()->m_ForceCallback = &CSceneToyVehicle::ForceCallback;
    // The vehicle creates its own tunings and claims them. SetTunings and the destructor release
    // the claim only while it is still held.
    m_Tunings = CMwNodRef<CSceneToyVehicleTunings>(new CSceneToyVehicleTunings);
    m_Tunings->SetOwner(this);
    // Run after the tunings exist, so each wheel's absorber length can start at the tuning's rest
    // value.
    ResetVehicle();
}

CSceneToyVehicle::~CSceneToyVehicle()
{
    GetItem()->m_ForceCallback = nullptr;
    for (SWheel& wheel : m_Wheels)
        RemoveWheelEffects(wheel);
    DropFume();
    // The tunings may have been handed to another vehicle. The owner is cleared only if it is
    // still this one.
    if (m_Tunings && m_Tunings->GetOwner() == this)
        m_Tunings->SetOwner(nullptr);
}

CSceneToyVehicleTuning* CSceneToyVehicle::GetCurrentTuning() const
{
    return m_Tunings ? m_Tunings->GetCurrent() : nullptr;
}

void CSceneToyVehicle::SetTunings(CSceneToyVehicleTunings* tunings)
{
    // Only tunings this vehicle owns are released. Null is accepted and leaves the vehicle without
    // tuning. UpdateInertiaParams then returns early.
    if (m_Tunings && m_Tunings->GetOwner() == this)
        m_Tunings->SetOwner(nullptr);
    m_Tunings = CMwNodRef<CSceneToyVehicleTunings>(tunings);
    if (m_Tunings)
        m_Tunings->SetOwner(this);
    UpdateInertiaParams();
}

f32 CSceneToyVehicle::GetFakeEnginePower()
{
    const CSceneToyVehicleTuning* tuning = GetCurrentTuning();
    // Zero without a tuning. Otherwise the gas input scaled by the tuning's debug coefficient.
    return tuning ? tuning->m_DebugGasCoef * m_InputGas : 0.f;
}

void CSceneToyVehicle::ResetVehicle()
{
    m_LastFrontSpeed = 0.f;
    const CSceneToyVehicleTuning* tuning = GetCurrentTuning();
    for (SWheel& wheel : m_Wheels)
    {
        wheel.m_Compression = 0.f;
        wheel.m_AbsorberRate = 0.f;
        // The rest length comes from the tuning, or zero without one.
        wheel.m_AbsorberLength = tuning ? tuning->m_AbsorbingValRest : 0.f;
        wheel.m_SpinRate = 0.f;
        wheel.m_SpinAngle = 0.f;
        wheel.m_SteerAngle = 0.f;
    }
    m_Engine.m_Feedback = 0.f;
    m_Engine.m_CurRPM = 0.f;
    m_Engine.m_ResetWord = 1;
    m_InputGas = 0.f;
    m_InputBrake = 0.f;
    m_InputSteer = 0.f;
    m_CurrentSteer = 0.f;
    GetItem()->ResetDynamics();
    // Emission restarts from now, so the next fume emission does not cover the time before the
    // reset.
    m_EmissionTime = GameTimeNow();
}

void CSceneToyVehicle::SetWheelCount(u32 count)
{
    // Wheels beyond MaxWheelCount are never kept.
    count = std::min(count, MaxWheelCount);
    // Effects of the wheels about to be dropped are detached before the resize destroys them.
    for (u32 i = count; i < m_Wheels.size(); ++i)
        RemoveWheelEffects(m_Wheels[i]);
    if (count == 0)
    {
        // Swapping with an empty vector frees the storage as well as the elements.
        std::vector<SWheel>().swap(m_Wheels);
        return;
    }
    // Growing default-constructs new wheels and may reallocate the vector, so pointers into
    // m_Wheels do not survive this call. Existing wheels keep all their fields.
    m_Wheels.resize(count);
    for (SWheel& wheel : m_Wheels)
        wheel.m_Owner = this;
}

// Does nothing without a tuning. Otherwise it stores the speed in m/s and derives MaxRPM from the
// largest driven wheel.
void CSceneToyVehicle::SetMaxSpeed(f32 kmh)
{
    CSceneToyVehicleTuning* tuning = GetCurrentTuning();
    if (!tuning)
        return;
    // Converted with the tuning's own factor, which GetMaxSpeedKmh undoes with 3.6.
    tuning->m_MaxSpeed = kmh * CSceneToyVehicleTuning::KmhToMs;
    f32 radius = 0.f;
    for (const SWheel& wheel : m_Wheels)
        if (wheel.m_IsDriven)
            radius = std::max(radius, wheel.m_Radius);
    // MaxRPM is left as it was when no wheel is driven. Example: 30 m/s on a driven radius of 0.5
    // gives 30·60/(2π·0.5) ≈ 573.
    if (radius > 0.f)
        m_Engine.m_MaxRPM = tuning->m_MaxSpeed * 60.f / (VehicleTwoPi * radius);
}

// Needs a solid, at least one wheel and a tuning. Without any of them the mass properties are left
// untouched. Call it again after the wheel positions or the tuning change.
void CSceneToyVehicle::UpdateInertiaParams()
{
    CPlugSolid* solid = GetItem()->GetSolid();
    const CSceneToyVehicleTuning* tuning = GetCurrentTuning();
    if (!solid || m_Wheels.empty() || !tuning)
        return;
    GmMassProperties& mass = solid->GetMassProperties();
    mass.m_Mass = tuning->m_Mass;
    mass.m_FourthFactor = tuning->m_GravityCoef;
    mass.m_LinearFluidFriction = tuning->m_LinearFluidFrictionCoef;
    mass.m_AngularFluidFriction = tuning->m_AngularFluidFrictionCoef;
    for (const SWheel& wheel : m_Wheels)
        if (CPlugSurfaceGeom* surface = GeomSurface(wheel.m_CollisionNode))
            surface->SetMaterialWord(tuning->m_TireMaterial & 0xFFFFu);
    // Seeded from wheel 0, which exists because of the check above. Only x and z are tracked; y is
    // averaged instead.
    GmVec3 lo = m_Wheels[0].m_BaseLocation.m_Trans;
    GmVec3 hi = lo;
    f32 sumY = 0.f;
    for (const SWheel& wheel : m_Wheels)
    {
        const GmVec3& p = wheel.m_BaseLocation.m_Trans;
        lo.x = std::min(lo.x, p.x);
        lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x);
        hi.z = std::max(hi.z, p.z);
        // Each wheel contributes the height of its lowest point: its rest position minus its
        // radius.
        sumY += p.y - wheel.m_Radius;
    }
    GmVec3 centre;
    centre.x = (lo.x + hi.x) * 0.5f;
    // The z centre is shifted by CMAftFore times half the wheel span. Example: wheels at z −1 and
    // 2 with CMAftFore 0.5 give 0.5 + 1.5·0.5 = 1.25.
    centre.z = (lo.z + hi.z) * 0.5f + (hi.z - lo.z) * 0.5f * tuning->m_CMAftFore;
    centre.y = sumY / static_cast<f32>(m_Wheels.size()) + tuning->m_CMDownUp;
    mass.SetCentreOfMass(centre);
    // Inverse inertia of a solid box with full sides d, using I = m(a² + b²)/12 per axis.
    const f32 m = tuning->m_InertiaMass;
    const GmVec3 d{2.f * tuning->m_InertiaHalfDiag.x, 2.f * tuning->m_InertiaHalfDiag.y,
                   2.f * tuning->m_InertiaHalfDiag.z};
    // A zero or non-finite denominator yields zero for that axis. Example: m = 12 and half
    // diagonal (1, 0.5, 2) give d = (2, 1, 4), so the x term is 12/(12·(1 + 16)) = 1/17.
    const auto term = [m](f32 a, f32 b)
    {
        const f32 denominator = m * (a * a + b * b);
        return denominator != 0.f && std::isfinite(denominator) ? 12.f / denominator : 0.f;
    };
    mass.m_InverseInertia =
        GmMat3{{term(d.y, d.z), 0.f, 0.f, 0.f, term(d.z, d.x), 0.f, 0.f, 0.f, term(d.x, d.y)}};
}

bool CSceneToyVehicle::HasWheelContact() const
{
    return std::any_of(m_Wheels.begin(), m_Wheels.end(), [](const SWheel& w) { return w.m_IsContact != 0; });
}

f32 CSceneToyVehicle::GetFrontSpeed() const
{
    GmVec3 v;
    GetItem()->GetLinearVelocity(v);
    // The z component of the item's linear velocity, scaled by 3.6, the same factor GetMaxSpeedKmh
    // uses.
    return v.z * 3.6f;
}

f32 CSceneToyVehicle::GetMaxSpeedKmh() const
{
    const CSceneToyVehicleTuning* tuning = GetCurrentTuning();
    return tuning ? tuning->m_MaxSpeed * 3.6f : 0.f;
}

s32 CSceneToyVehicle::FindWheelByCollisionNode(const CPlugTree* node) const
{
    for (u32 i = 0; i < m_Wheels.size(); ++i)
        if (node && m_Wheels[i].m_CollisionNode == node)
            return static_cast<s32>(i);
    return -1;
}

bool CSceneToyVehicle::IsAnyWheelOnGround(u32 kind) const
{
    for (const SWheel& wheel : m_Wheels)
        if (wheel.m_IsContact && (wheel.m_ContactMaterial & 0xFFu) == kind)
            return true;
    return false;
}

f32 CSceneToyVehicle::GetTorque(f32 rpm) const
{
    // Written as a negation so that a NaN MaxRPM also returns MinTorque.
    if (!(m_Engine.m_MaxRPM > 0.f))
        return m_Engine.m_MinTorque;
    const f32 x = rpm / m_Engine.m_MaxRPM;
    // A parabola in x = rpm/MaxRPM that reaches MaxTorque at x = 1 and falls back beyond it.
    // Example: Min 100, Max 300, x = 0.5 gives 100 + 200·0.75 = 250; x = 2 gives 100.
    return m_Engine.m_MinTorque + (m_Engine.m_MaxTorque - m_Engine.m_MinTorque) * (2.f * x - x * x);
}

bool CSceneToyVehicle::SetFumeModel(CSceneMobilParticlesFX* model)
{
    // A node of the wrong class is refused, and the current model and fume are kept.
    if (model && !model->IsKindOf(CSceneMobilParticlesFX::ClassId))
        return false;
    // The new model is held in a reference before being stored. Null clears the model and drops
    // the fume.
    const CMwNodRef<CSceneMobilParticlesFX> keep(model);
    m_FumeModel = keep;
    DropFume();
    // A new fume is made only when the vehicle is in a sector, and it is made with stand-alone
    // off.
    if (m_FumeModel && GetSector())
        MakeFume(true);
    return true;
}

void CSceneToyVehicle::DropFume()
{
    if (!m_Fume)
        return;
    // The member is emptied before Detach, while the local reference keeps the fume alive through
    // it.
    const CMwNodRef<CSceneMobilParticlesFX> fume(std::move(m_Fume));
    m_Fume.Reset();
    fume->Detach();
}

void CSceneToyVehicle::MakeFume(bool standAloneOff)
{
    CSceneSector* sector = GetSector();
    if (!m_FumeModel || !sector)
        return;
    // The instance is dropped if it is null or of another class, and m_Fume stays empty.
    const CMwNodRef<CSceneMobil> made(m_FumeModel->Instantiate());
    if (!made || !made->IsKindOf(CSceneMobilParticlesFX::ClassId))
        return;
    m_Fume = CMwNodRef<CSceneMobilParticlesFX>(static_cast<CSceneMobilParticlesFX*>(made.Get()));
    if (standAloneOff)
        m_Fume->SetStandAlone(false);
    // Added at the identity location. Behave emits into it with world-space contact points.
    sector->AddMobil(m_Fume.Get(), GmIso4Identity);
}

void CSceneToyVehicle::OnAddedToScene()
{
    // Effects are built for each wheel before the reset. The fume here keeps the stand-alone
    // setting it was instantiated with.
    CSceneToy::OnAddedToScene();
    for (SWheel& wheel : m_Wheels)
        MakeWheelEffects(wheel);
    ResetVehicle();
    MakeFume(false);
}

void CSceneToyVehicle::OnRemovedFromScene()
{
    // Teardown runs in reverse of OnAddedToScene, before the toy leaves the scene.
    DropFume();
    for (SWheel& wheel : m_Wheels)
        RemoveWheelEffects(wheel);
    CSceneToy::OnRemovedFromScene();
}

// ---------------------------------------------------------------- wheel effects

u32 CSceneToyVehicle::SeaLevelHeight(const void* context, f32, f32, f32& height)
{
    // The coordinates are ignored: the water surface is flat at this vehicle's m_SeaLevel.
    height = static_cast<const CSceneToyVehicle*>(context)->m_SeaLevel;
    return 0;
}

bool CSceneToyVehicle::SetWheelEffects(u32 index, CPlugBitmap* trailBitmap, CPlugBitmap* spraySetting)
{
    // An index outside the wheels fails. The same pair as before succeeds without a rebuild.
    if (index >= m_Wheels.size())
        return false;
    SWheel& wheel = m_Wheels[index];
    if (wheel.m_TrailBitmap.Get() == trailBitmap && wheel.m_SpraySetting.Get() == spraySetting)
        return true;
    wheel.m_TrailBitmap = trailBitmap;
    wheel.m_SpraySetting = spraySetting;
    // Outside a scene the new settings are only stored. OnAddedToScene builds them later.
    if (GetScene())
        MakeWheelEffects(wheel);
    return true;
}

void CSceneToyVehicle::MakeWheelEffects(SWheel& wheel)
{
    // Old effects are removed first, so calling this twice never leaves two trails or sprays on
    // one wheel.
    RemoveWheelEffects(wheel);
    CSceneSector* sector = GetSector();
    if (wheel.m_TrailBitmap)
    {
        // A flat ribbon 0.2 m wide, 140 rings over 10 s, white fading to
        // transparent, on the vehicle's own frame (the fixed location).
        const CMwNodRef<CSceneToyTrail> trail(new CSceneToyTrail);
        // The trail is kept only if Init succeeds. Otherwise the wheel is left without a trail.
        if (trail->Init(TrailScheme, this, wheel.m_WheelNode, GmVec3{0.f, 0.f, 0.f}, GmVec3{0.f, 0.f, 1.f},
                        GmVec3{0.f, 1.f, 0.f}, GmVec2{0.1f, 0.f}, 10.f, 140, 1, 0.5f,
                        wheel.m_TrailBitmap.Get(), false))
        {
            trail->SetTrailColor(1.f, 1.f, 1.f, 1.f);
            trail->SetFadeColor(1.f, 1.f, 1.f, 0.f);
            trail->SetFixedLocation(GmIso4Identity);
            if (CPlugShaderApply* shader = trail->GetTrailShader())
            {
                shader->SetAlphaTest(true, 0);
                shader->SetBlend(GxBlend_DstColor, GxBlend_SrcColor);
            }
            wheel.m_Trail = trail;
            // Without a sector the trail is kept on the wheel but is not added to any sector.
            if (sector)
            {
                sector->AddMobil(trail.Get(), GmIso4Identity);
                trail->SetLocation(GmIso4Identity);
            }
        }
    }
    if (wheel.m_SpraySetting)
    {
        // The spray rides on the vehicle at the wheel and throws water only
        // while the wheel is below the vehicle's sea level.
        const CMwNodRef<CSceneToyStem> spray(new CSceneToyStem);
        spray->BuildGeometry(50, GmVec3{0.f, -10.f, 0.f}, 2000);
        spray->SetHeightSource(this, &CSceneToyVehicle::SeaLevelHeight);
        wheel.m_Spray = spray;
        AttachObject(spray.Get());
        GmVec3 at{0.f, 0.f, 0.f};
        // The spray is placed at the wheel node's global translation, or at the origin when the
        // wheel has no node.
        if (wheel.m_WheelNode)
        {
            GmIso4 global;
            wheel.m_WheelNode->GetGlobalLocation(global, true);
            at = global.m_Trans;
        }
        spray->SetRelativePos(at.x, at.y, at.z);
        spray->m_OnlyUnderSea = 1;
        spray->m_InitialSpeedDir.y = 1.2f;
        spray->m_SplashCoef = 4.0f;
        spray->m_SpeedCoef = 24.0f;
        spray->m_VarCoef = 1.5f;
        spray->m_fStartWidth = 0.001f;
        spray->m_fEndWidth = 2.0f;
        spray->Start();
    }
}

void CSceneToyVehicle::RemoveWheelEffects(SWheel& wheel)
{
    // The same order is used for both effects: take the reference, empty the member, then detach.
    if (wheel.m_Trail)
    {
        const CMwNodRef<CSceneToyTrail> trail(std::move(wheel.m_Trail));
        wheel.m_Trail.Reset();
        trail->Detach();
    }
    if (wheel.m_Spray)
    {
        const CMwNodRef<CSceneToyStem> spray(std::move(wheel.m_Spray));
        wheel.m_Spray.Reset();
        // The spray is stopped and unlinked from this vehicle before it is detached.
        spray->Stop();
        RemoveObjectLink(spray.Get());
        spray->Detach();
        spray->SetHeightSource(nullptr, nullptr); // it no longer reads this vehicle
    }
}

void CSceneToyVehicle::SetSolid(CPlugSolid* solid)
{
    CSceneToy::SetSolid(solid);
    // Wheels are rebound to a new solid with material 11. A null solid leaves the wheel bindings
    // as they were.
    if (solid)
        BindWheels(solid, 11);
}

// Resolves each wheel against solid. A wheel whose node is missing keeps radius 1 and null nodes,
// and its arm fields stay untouched. Ends by recomputing the mass properties.
void CSceneToyVehicle::BindWheels(CPlugSolid* solid, s32 material)
{
    const CSceneToyVehicleTuning* tuning = GetCurrentTuning();
    for (SWheel& wheel : m_Wheels)
    {
        wheel.m_WheelNode = solid ? solid->FindTreeById(wheel.m_WheelId) : nullptr;
        wheel.m_CollisionNode = nullptr;
        wheel.m_VisualNode = nullptr;
        wheel.m_Radius = 1.f;
        CPlugTree* node = wheel.m_WheelNode;
        if (!node)
            continue;
        wheel.m_VisualNode = node;
        CPlugTree* collision = nullptr;
        // The collision node is the wheel node itself, or its first or second child, whichever is
        // checked first and has a geometric surface.
        if (GeomSurface(node))
            collision = node;
        else if (node->GetChildCount() >= 1 && GeomSurface(node->GetChild(0)))
            collision = node->GetChild(0);
        else if (node->GetChildCount() >= 2 && GeomSurface(node->GetChild(1)))
            collision = node->GetChild(1);
        wheel.m_CollisionNode = collision;
        CPlugSurfaceGeom* surface = GeomSurface(collision);
        if (surface)
        {
            // A sphere gives its radius and an ellipsoid its y radius. Any other shape keeps
            // radius 1.
            if (surface->GetSurfTypeMember() == GmSurfType_Sphere)
                wheel.m_Radius = surface->GetRadius();
            else if (surface->GetSurfTypeMember() == GmSurfType_Ellipsoid)
                wheel.m_Radius = surface->GetRadii().y;
            // Material 10 is the default. A material of −1 leaves it in place.
            surface->SetMaterialWord(10);
            if (material != -1)
                surface->SetMaterialWord(static_cast<u32>(material));
        }
        wheel.m_BaseLocation = node->GetLocation();
        if (surface)
        {
            GmBox box = surface->GetBBox();
            const f32 half = wheel.m_Radius + 2.f;
            // The surface box becomes a cube with half side radius + 2. Example: radius 0.4 gives
            // 2.4 on each axis.
            box.m_HalfSize = GmVec3{half, half, half};
            surface->SetBBox(box);
        }
        GmIso4 global;
        node->GetGlobalLocation(global, true);
        wheel.m_ForcePoint = global.m_Trans;
        // solid cannot be null here, because the wheel node was found in it.
        wheel.m_ArmNode = solid->FindTreeById(wheel.m_ArmId);
        if (wheel.m_ArmNode)
        {
            const GmVec3& t = wheel.m_BaseLocation.m_Trans;
            // The arm length is the distance from the solid's frame origin to the wheel's rest
            // position. The side sign is +1 for positive x and −1 otherwise.
            wheel.m_ArmLength = t.GetLength();
            wheel.m_SideSign = t.x > 0.f ? 1.f : -1.f;
            wheel.m_ArmNode->GetGlobalLocation(wheel.m_ArmBaseLocation, true);
            // The arm's base frame is turned about z by the rest absorber value, in opposite
            // directions on each side.
            wheel.m_ArmBaseLocation.RotateZ(
                -((tuning ? tuning->m_AbsorbingValRest : 0.f) * wheel.m_SideSign));
        }
        else if (wheel.m_Kind == EWheelKind_SwingArm)
            wheel.m_Kind = EWheelKind_Rigid;
    }
    UpdateInertiaParams();
}

void CSceneToyVehicle::SetBuggy()
{
    // Indices 0 and 1 are the front wheels. Only they are driven and steering.
    static const char* const Names[] = {"WheelFrontLeft", "WheelFrontRight", "WheelBackRight",
                                        "WheelBackLeft"};
    SetWheelCount(4);
    for (u32 i = 0; i < 4; ++i)
    {
        SWheel& wheel = m_Wheels[i];
        wheel.m_WheelId = MwId::CreateFromName(Names[i]);
        wheel.m_IsDriven = i < 2 ? 1u : 0u;
        wheel.m_IsSteering = i < 2 ? 1u : 0u;
        wheel.m_Kind = EWheelKind_Absorber;
    }
    // The absorber limits and gains are written only when a tuning exists.
    if (CSceneToyVehicleTuning* tuning = GetCurrentTuning())
    {
        tuning->m_AbsorbingValRest = 0.25f;
        tuning->m_AbsorbingValMin = 0.f;
        tuning->m_AbsorbingValMax = 0.5f;
        tuning->m_AbsorbingValKi = 50.f;
        tuning->m_AbsorbingValKa = 15.f;
    }
    // Binding runs after the identifiers are set, because BindWheels looks each wheel up by
    // m_WheelId.
    BindWheels(GetItem()->GetSolid(), 11);
    GetItem()->SetDynamicType(EHmsDynamicType_Solid);
    GetItem()->SetCollisionGroup(3);
    GetItem()->SetContactInterest(2);
    UpdateInertiaParams();
}

void CSceneToyVehicle::SetMonoWheel()
{
    SetWheelCount(1);
    // Only the identifier, driven and steering flags are set. Wheel 0 keeps its kind and arm from
    // before.
    SWheel& wheel = m_Wheels[0];
    wheel.m_WheelId = MwId::CreateFromName("WheelFrontLeft");
    wheel.m_IsDriven = 1;
    wheel.m_IsSteering = 1;
    BindWheels(GetItem()->GetSolid(), 9);
    GetItem()->SetDynamicType(EHmsDynamicType_Point);
    GetItem()->SetCollisionGroup(3);
    GetItem()->SetContactInterest(2);
    // Set after binding, because SetMaxSpeed reads the bound radius of the driven wheel.
    SetMaxSpeed(100.f);
    m_VehicleFlags |= VehicleFlags_Default;
}

// ---------------------------------------------------------------- per frame

GmVec3 CSceneToyVehicle::WorldContactPoint(const SWheel& wheel) const
{
    // The collision node's global translation, lowered by the wheel radius in the solid's frame,
    // then taken into world space by the toy's location. Without a location the point stays local.
    GmVec3 point{0.f, 0.f, 0.f};
    if (wheel.m_CollisionNode)
    {
        GmIso4 global;
        wheel.m_CollisionNode->GetGlobalLocation(global, true);
        point = global.m_Trans;
    }
    point.y -= wheel.m_Radius;
    if (const GmIso4* location = const_cast<CSceneToyVehicle*>(this)->GetLocation())
    {
        const GmMat3& r = location->m_Rot;
        point = GmVec3{r.m[0] * point.x + r.m[1] * point.y + r.m[2] * point.z,
                       r.m[3] * point.x + r.m[4] * point.y + r.m[5] * point.z,
                       r.m[6] * point.x + r.m[7] * point.y + r.m[8] * point.z} +
                location->m_Trans;
    }
    return point;
}

void CSceneToyVehicle::Behave()
{
    const u32 now = GameTimeNow();
    CHmsItem* item = GetItem();
    const bool zombie = IsZombie();
    if (zombie)
    {
        // Zombie: the factor runs from 0 at the older received time to 1 at the newer. Example: t0
        // 1000, t1 1100, now 1050 gives 0.5. It is not clamped, so later times extrapolate. Equal
        // times give 0.
        const u32 t0 = item->GetStateTime(0);
        const u32 t1 = item->GetStateTime(1);
        // The differences are taken as signed, so a time before t0 gives a negative factor rather
        // than a huge one.
        const f32 f = t1 != t0 ? static_cast<f32>(static_cast<s32>(now - t0)) /
                                     static_cast<f32>(static_cast<s32>(t1 - t0))
                               : 0.f;
        m_DisplayedSpeed = m_StateSpeed[0] + (m_StateSpeed[1] - m_StateSpeed[0]) * f;
        for (SWheel& wheel : m_Wheels)
        {
            // Only speed and absorber length are interpolated. Spin, steer, contact and material
            // come from state slot 0 unchanged.
            wheel.m_DisplayedAbsorberLength =
                wheel.m_StateAbsorberLength[0] +
                (wheel.m_StateAbsorberLength[1] - wheel.m_StateAbsorberLength[0]) * f;
            // The last shown contact point is saved, so the fume segment runs from it to the new
            // one.
            wheel.m_PreviousContactPoint = wheel.m_Shown.m_WorldContactPoint;
            const SWheelState& state = wheel.m_States[0];
            wheel.m_Shown.m_SpinAngle = state.m_SpinAngle;
            wheel.m_Shown.m_SteerAngle = state.m_SteerAngle;
            wheel.m_Shown.m_IsContact = state.m_IsContact;
            wheel.m_Shown.m_ContactMaterial = state.m_ContactMaterial;
            if (wheel.m_Shown.m_IsContact)
                wheel.m_Shown.m_WorldContactPoint = WorldContactPoint(wheel);
            wheel.m_Orientation = wheel.m_BaseLocation.m_Rot;
            wheel.m_Orientation.RotateY(wheel.m_Shown.m_SteerAngle);
            wheel.m_Shown.m_Orientation = wheel.m_Orientation;
        }
    }
    else
    {
        // Owner: live values are copied into slot 0 and into the shown state, so a later switch to
        // zombie starts from them.
        m_StateSpeed[0] = GetFrontSpeed();
        m_DisplayedSpeed = m_StateSpeed[0];
        for (SWheel& wheel : m_Wheels)
        {
            wheel.m_StateAbsorberLength[0] = wheel.m_AbsorberLength;
            wheel.m_DisplayedAbsorberLength = wheel.m_AbsorberLength;
            wheel.m_PreviousContactPoint = wheel.m_Shown.m_WorldContactPoint;
            SWheelState& state = wheel.m_Shown;
            state.m_SpinAngle = wheel.m_SpinAngle;
            state.m_Orientation = wheel.m_Orientation;
            state.m_IsContact = wheel.m_IsContact;
            state.m_ContactMaterial = wheel.m_ContactMaterial;
            state.m_SteerAngle = wheel.m_SteerAngle;
            if (state.m_IsContact)
                state.m_WorldContactPoint = WorldContactPoint(wheel);
            wheel.m_States[0] = state;
        }
    }
    // Presentation is refreshed even when the flags below stop the rest of the step.
    OnUpdatePresentation();
    // Wheel posing and fume need the Steering or Physics flag.
    if (!(m_VehicleFlags & (VehicleFlag_Steering | VehicleFlag_Physics)))
        return;
    // Every wheel emits from the same saved start time. m_EmissionTime ends as the last emitting
    // wheel's result.
    m_SavedEmissionTime = m_EmissionTime;
    const f32 maxKmh = GetMaxSpeedKmh();
    for (SWheel& wheel : m_Wheels)
    {
        // Only a zombie sets the wheel translation, lowered by the interpolated absorber length.
        if (zombie && wheel.m_WheelNode)
            wheel.m_WheelNode->SetLocationTranslation(wheel.m_BaseLocation.m_Trans -
                                                      GmVec3{0.f, wheel.m_DisplayedAbsorberLength, 0.f});
        if (wheel.m_VisualNode)
        {
            GmMat3 spin = GmMat3Identity;
            spin.RotateX(wheel.m_Shown.m_SpinAngle);
            GmMat3 rotation;
            // The spin about x is combined with the shown orientation, which holds the steer
            // angle.
            rotation.SetProduct(spin, wheel.m_Shown.m_Orientation);
            wheel.m_VisualNode->SetLocationRotation(rotation);
        }
        if (wheel.m_Spray)
            wheel.m_Spray->SetHeightSource(this, &CSceneToyVehicle::SeaLevelHeight); // at m_SeaLevel
        const u32 ground = wheel.m_Shown.m_ContactMaterial & 0xFFu;
        // Fume needs a fume, a wheel in contact on ground kind 6 or 8, and a positive maximum
        // speed.
        if (!m_Fume || !wheel.m_Shown.m_IsContact || (ground != 6 && ground != 8) || !(maxKmh > 0.f))
            continue;
        // Intensity is the speed over half the maximum, capped at 1. Example: max 200 km/h and
        // speed 50 give 0.5; 100 or more gives 1.
        const f32 intensity = std::min(1.f, std::fabs(m_DisplayedSpeed) / (0.5f * maxKmh));
        if (!(intensity > 0.00001f))
            continue;
        u32 next = m_SavedEmissionTime;
        const GmVec3 up{0.f, 1.f, 0.f};
        m_Fume->EmitAlongSegment(next, now, wheel.m_PreviousContactPoint, wheel.m_Shown.m_WorldContactPoint,
                                 up, up, intensity, intensity);
        m_EmissionTime = next;
    }
    // When nothing was emitted this frame, the time moves to now, so idle frames are not covered
    // by a later segment.
    if (m_EmissionTime == m_SavedEmissionTime)
        m_EmissionTime = now;
}

// ---------------------------------------------------------------- members

u32 CSceneToyVehicle::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Computed members are answered from the engine. CurTorque is the torque curve at the current
    // RPM. Everything else goes to the toy.
    switch (MwCurrentMemberId(path))
    {
    case Member_Tunings:
        return MwAnswerNod(path, out, m_Tunings.Get());
    case Member_FumeModel:
        return MwAnswerNod(path, out, m_FumeModel.Get());
    case Member_Fume:
        return MwAnswerNod(path, out, m_Fume.Get());
    case Member_IsDeclutching:
        return MwAnswerValue<u32>(path, out, m_Engine.m_IsDeclutching ? 1u : 0u);
    case Member_MinTorque:
        return MwAnswerValue<f32>(path, out, m_Engine.m_MinTorque);
    case Member_MaxTorque:
        return MwAnswerValue<f32>(path, out, m_Engine.m_MaxTorque);
    case Member_CurTorque:
        return MwAnswerValue<f32>(path, out, GetTorque(m_Engine.m_CurRPM));
    case Member_CurRPM:
        return MwAnswerValue<f32>(path, out, m_Engine.m_CurRPM);
    case Member_MaxRPM:
        return MwAnswerValue<f32>(path, out, m_Engine.m_MaxRPM);
    case Member_EngineAccelerationCoef:
        return MwAnswerValue<f32>(path, out, m_Engine.m_EngineAccelerationCoef);
    case Member_FrictionCoef:
        return MwAnswerValue<f32>(path, out, m_Engine.m_FrictionCoef);
    case Member_BrakeFeedBackCoef:
        return MwAnswerValue<f32>(path, out, m_Engine.m_BrakeFeedBackCoef);
    case Member_FrontSpeed:
        return MwAnswerValue<f32>(path, out, GetFrontSpeed());
    default:
        return CSceneToy::VirtualGet(path, out);
    }
}

u32 CSceneToyVehicle::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    f32* engineReal = nullptr;
    switch (id)
    {
    // A path that goes on past the tunings node is forwarded into it. Otherwise the value is the
    // node itself: null clears it and another class is refused.
    case Member_Tunings:
    {
        u32 result = MwParam_Ok;
        if (MwForwardPastNod(path, m_Tunings.Get(), result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        auto* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CSceneToyVehicleTunings::ClassId))
            return MwParam_NullOrRange;
        SetTunings(static_cast<CSceneToyVehicleTunings*>(nod));
        return MwParam_Ok;
    }
    case Member_FumeModel:
    {
        u32 result = MwParam_Ok;
        if (MwForwardPastNod(path, m_FumeModel.Get(), result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        {
            // After a change is forwarded into the model, the fume is rebuilt from it. The local
            // reference holds the model while SetFumeModel reassigns m_FumeModel.
            SetFumeModel(CMwNodRef<CSceneMobilParticlesFX>(m_FumeModel.Get()).Get());
            return result;
        }
        auto* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CSceneMobilParticlesFX::ClassId))
            return MwParam_NullOrRange;
        SetFumeModel(static_cast<CSceneMobilParticlesFX*>(nod));
        return MwParam_Ok;
    }
    case Member_IsDeclutching:
    {
        u32 flag = 0;
        if (!MwTakeValue(path, value, flag))
            return MwParam_NullOrRange;
        m_Engine.m_IsDeclutching = flag ? 1u : 0u;
        return MwParam_Ok;
    }
    // The writable engine reals share one take below. Read-only computed members never reach this
    // switch and fall to the toy.
    case Member_MinTorque:
        engineReal = &m_Engine.m_MinTorque;
        break;
    case Member_MaxTorque:
        engineReal = &m_Engine.m_MaxTorque;
        break;
    case Member_MaxRPM:
        engineReal = &m_Engine.m_MaxRPM;
        break;
    case Member_EngineAccelerationCoef:
        engineReal = &m_Engine.m_EngineAccelerationCoef;
        break;
    case Member_FrictionCoef:
        engineReal = &m_Engine.m_FrictionCoef;
        break;
    case Member_BrakeFeedBackCoef:
        engineReal = &m_Engine.m_BrakeFeedBackCoef;
        break;
    default:
        return CSceneToy::VirtualSet(path, value);
    }
    return MwTakeValue(path, value, *engineReal) ? MwParam_Ok : MwParam_NullOrRange;
}

// ---------------------------------------------------------------- state

void CSceneToyVehicle::WriteState(CClassicBuffer& stream, bool full)
{
    // Layout after the toy's state: form byte 0, f32 speed, u8 wheel count, and 18 bytes per wheel
    // (absorber, spin, steer, contact as 4 bytes each, material as 2). Example: 4 wheels make 78
    // bytes.
    CSceneToy::WriteState(stream, full);
    const u8 zero = 0;
    stream.Write(&zero, 1);
    const f32 speed = GetFrontSpeed();
    stream.Write(&speed, 4);
    const u8 count = static_cast<u8>(std::min<size_t>(m_Wheels.size(), MaxWheelCount));
    stream.Write(&count, 1);
    for (u32 i = 0; i < count; ++i)
    {
        const SWheel& wheel = m_Wheels[i];
        stream.Write(&wheel.m_AbsorberLength, 4);
        stream.Write(&wheel.m_SpinAngle, 4);
        stream.Write(&wheel.m_SteerAngle, 4);
        stream.Write(&wheel.m_IsContact, 4);
        stream.Write(&wheel.m_ContactMaterial, 2);
    }
}

void CSceneToyVehicle::ReadState(CClassicBuffer& stream, u32 slot, u32 time)
{
    CSceneToy::ReadState(stream, slot, time);
    // Only form 0 is understood. Anything else fails the read.
    if (ReadValue<u8>(stream) != 0)
        ThrowState("Vehicle: state of an unknown form");
    const f32 speed = ReadValue<f32>(stream);
    const u32 count = ReadValue<u8>(stream);
    struct SRead
    {
        f32 m_Length, m_Spin, m_Steer;
        u32 m_Contact;
        u16 m_Material;
    };
    SRead read[MaxWheelCount];
    // All records are read before anything is applied, so the stream stays in step even when they
    // are dropped.
    for (u32 i = 0; i < count; ++i)
    {
        read[i].m_Length = ReadValue<f32>(stream);
        read[i].m_Spin = ReadValue<f32>(stream);
        read[i].m_Steer = ReadValue<f32>(stream);
        read[i].m_Contact = ReadValue<u32>(stream);
        read[i].m_Material = ReadValue<u16>(stream);
    }
    // A non-zero slot fills index 0 and slot 0 fills index 1, the two ends Behave interpolates
    // between.
    const u32 target = slot ? 0u : 1u;
    m_StateSpeed[target] = speed;
    // Speed is always kept. Wheel records are used only when their count matches the current
    // wheels.
    if (count != m_Wheels.size())
        return;
    for (u32 i = 0; i < count; ++i)
    {
        SWheel& wheel = m_Wheels[i];
        wheel.m_StateAbsorberLength[target] = read[i].m_Length;
        wheel.m_States[target].m_SpinAngle = read[i].m_Spin;
        wheel.m_States[target].m_SteerAngle = read[i].m_Steer;
        wheel.m_States[target].m_IsContact = read[i].m_Contact;
        wheel.m_States[target].m_ContactMaterial = read[i].m_Material;
    }
}

// ---------------------------------------------------------------- chunks

void CSceneToyVehicle::ReadWheelChunk(CClassicArchive& ar, bool withKinds)
{
    u32 count = 0;
    ar.ReadNat32(&count);
    const CClassicBuffer* stream = ar.GetBuffer();
    // The fewest bytes a wheel can take: 4 per field in binary, 2 in text, times 5 fields with
    // kinds. Example: 4 binary wheels with kinds need 80 bytes left.
    const u64 least = (ar.IsText() ? 2u : 4u) * (withKinds ? 5u : 1u);
    if (count > MaxWheelCount || !stream || static_cast<u64>(count) * least > stream->GetRemaining())
    {
        CFastString text;
        text.Format("Vehicle: %u wheels refused", count);
        throw CClassicBufferException(0, text);
    }
    // Read into temporaries, so a failing read leaves the current wheels untouched.
    std::vector<SWheel> read(count);
    for (SWheel& wheel : read)
    {
        if (withKinds)
        {
            wheel.m_ArmId.Archive(ar);
            ar.ArchiveNat32(&wheel.m_Kind);
        }
        wheel.m_WheelId.Archive(ar);
        if (withKinds)
        {
            ar.ArchiveBool(&wheel.m_IsDriven);
            ar.ArchiveBool(&wheel.m_IsSteering);
        }
    }
    // Without kinds only the identifiers are replaced. Existing wheels keep their other fields.
    // The wheels are not rebound to the solid here.
    SetWheelCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        m_Wheels[i].m_WheelId = read[i].m_WheelId;
        if (withKinds)
        {
            m_Wheels[i].m_ArmId = read[i].m_ArmId;
            m_Wheels[i].m_Kind = read[i].m_Kind;
            m_Wheels[i].m_IsDriven = read[i].m_IsDriven;
            m_Wheels[i].m_IsSteering = read[i].m_IsSteering;
        }
    }
    UpdateInertiaParams();
}

u32 CSceneToyVehicle::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // The oldest form carries only the count and wheel identifiers.
    case ClassId:
        ReadWheelChunk(ar, false);
        return 0;
    case ClassId + 1:
    {
        if (!ar.IsWriting())
        {
            ReadWheelChunk(ar, true);
            return 0;
        }
        // Written in the order ReadWheelChunk reads with kinds: arm id, kind, wheel id, driven,
        // steering.
        u32 count = static_cast<u32>(m_Wheels.size());
        ar.WriteNat32(&count);
        for (SWheel& wheel : m_Wheels)
        {
            wheel.m_ArmId.Archive(ar);
            ar.ArchiveNat32(&wheel.m_Kind);
            wheel.m_WheelId.Archive(ar);
            ar.ArchiveBool(&wheel.m_IsDriven);
            ar.ArchiveBool(&wheel.m_IsSteering);
        }
        return 0;
    }
    // An older form whose counted references are read and released. Two u32 values around them are
    // skipped.
    case ClassId + 2:
    {
        u32 ignored = 0;
        ar.ReadNat32(&ignored);
        u32 count = 0;
        ar.ReadNat32(&count);
        const CClassicBuffer* stream = ar.GetBuffer();
        // Each reference needs at least 4 bytes in binary or 2 in text, so the count is checked
        // against what remains before reading.
        if (!stream || static_cast<u64>(count) * (ar.IsText() ? 2u : 4u) > stream->GetRemaining())
        {
            CFastString text;
            text.Format("Vehicle: %u references beyond the bytes that remain", count);
            throw CClassicBufferException(0, text);
        }
        for (u32 k = 0; k < count; ++k)
        {
            CMwNod* nod = nullptr;
            ar.ArchiveNodRef(nod);
            const CMwNodRef<CMwNod> released(nod); // not kept
        }
        ar.ReadNat32(&ignored);
        return 0;
    }
    case ClassId + 3:
    {
        // Written as a reference to the current tunings. On read, a node of another class is
        // logged and replaced by null, so SetTunings leaves the vehicle without tuning.
        CMwNod* nod = m_Tunings.Get();
        ar.ArchiveNodRef(nod);
        if (!ar.IsWriting())
        {
            if (nod && !nod->IsKindOf(CSceneToyVehicleTunings::ClassId))
            {
                LogLine.Clear();
                LogLine.AppendFormat("Vehicle: Tunings of another class dropped\r\n");
                LogFlush();
                nod = nullptr;
            }
            SetTunings(static_cast<CSceneToyVehicleTunings*>(nod));
        }
        return 0;
    }
    case ClassId + 4:
    case ClassId + 5:
    {
        // Both chunk ids carry the fume model reference. ClassId + 5 adds three reals that are
        // written as zeros and discarded when read.
        CMwNod* nod = m_FumeModel.Get();
        ar.ArchiveNodRef(nod);
        if (chunkId == ClassId + 5)
        {
            f32 zero[3] = {0.f, 0.f, 0.f};
            ar.ArchiveReal(zero, 3);
        }
        if (!ar.IsWriting())
        {
            // A model of another class is dropped silently, clearing the model and the fume.
            if (nod && !nod->IsKindOf(CSceneMobilParticlesFX::ClassId))
                nod = nullptr;
            SetFumeModel(static_cast<CSceneMobilParticlesFX*>(nod));
        }
        return 0;
    }
    default:
        return CSceneToy::ArchiveChunk(ar, chunkId);
    }
}
