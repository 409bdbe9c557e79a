/*
 * Sets up and runs a sand yacht vehicle. The constructor loads the sand trail bitmap and sound by
 * name and builds a sand particle effect whose force follows the wind, and SetupWheels gives the
 * yacht three wheels and, when full, physics without an engine. A polar table parsed from a VPP
 * text file, times the sail's efficiency at the wind angle relative to the heading, gives the sail
 * drive. Entering a scene places the particle effect in the sector and hooks a repelling flock
 * attractor to a flock manager found by name; leaving undoes both and stops the sand sound.
 * Members are published through a static table: the computed ones are answered by VirtualGet and
 * VirtualSet, and the class chunk carries six zero reals and then the VPP file reference.
 */
#include "scene/toys/SceneToySandYacht.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "hms/HmsItem.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/shader/PlugShaderSprite.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual.h"
#include "plug/visual/PlugVisualSprite.h"
#include "scene/Scene.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"
#include "scene/boat/BoatTokens.h"
#include "scene/toys/SceneExtraFlocking.h"
#include "scene/toys/SceneMobilFlockAttractor.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneToyVehicleTuning.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>
#include <numbers>

MW_REGISTER_CLASS(CSceneToySandYacht, CSceneToyVehicle)

namespace
{
using CYacht = CSceneToySandYacht;
// Plain members are read and written straight to their field. Computed ones, each declared with
// MW_NO_FIELD here, are answered case by case in VirtualGet and VirtualSet.
constexpr u32 YachtPlain = MwAccess_Read | MwAccess_Write;
constexpr u32 YachtComputed = YachtPlain | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr f32 YachtPi = std::numbers::pi_v<f32>;
constexpr f32 YachtTwoPi = 2.f * YachtPi;
constexpr f32 YachtHalfPi = 0.5f * YachtPi;

// These helpers pass the member name twice, so the second name matches the first. The two choquing
// angles below are built directly because their second names differ.
template <class FieldRef>
constexpr CMwMemberInfo YachtReal(u32 id, const char* name, const FieldRef& field, u32 flags = YachtPlain)
{
    return MwMemberValue(EMwType_Real, id, name, field, name, flags);
}
template <class FieldRef>
constexpr CMwMemberInfo Bool(u32 id, const char* name, const FieldRef& field, u32 flags = YachtPlain)
{
    return MwMemberValue(EMwType_Bool, id, name, field, name, flags);
}
template <class FieldRef>
constexpr CMwMemberInfoRealRange Range(u32 id, const char* name, const FieldRef& field, u32 flags, f32 lo,
                                       f32 hi)
{
    return MwMemberRealRange(id, name, field, name, flags, MwToolFlags_Default, lo, hi);
}

// An angle brought into [-pi, pi] by a remainder (never a loop).
f32 WrapAngle(f32 angle)
{
    // Example: 4 rad gives 4 - 2pi = -2.283. A NaN or infinite angle gives NaN, so the callers
    // check for finiteness before or after wrapping.
    return std::remainder(angle, YachtTwoPi);
}

// A node loaded by name through the search folders, held when of the class.
template <class T>
CMwNodRef<T> LoadByName(const char* name)
{
    CMwNod* nod = nullptr;
    // An empty reference is returned when the load fails or when the node is of another class.
    if (!LoadNodByName(name, nod, T::ClassId) || !nod)
        return {};
    const CMwNodRef<CMwNod> loaded(nod); // let go unless kept below
    if (!nod->IsKindOf(T::ClassId))
        return {};
    return CMwNodRef<T>(static_cast<T*>(nod));
}

void SandLog(const char* text)
{
    // The shared line buffer is cleared first, so only this text is flushed.
    LogLine.Clear();
    LogLine.AppendFormat("%s\r\n", text);
    LogFlush();
}
} // namespace

// Gathers the member descriptions in one table for MW_REGISTER_MEMBERS. Range members also carry
// their lower and upper limits.
struct CSceneToySandYacht::SMwMembers
{
    static inline CMwMemberInfoRealRange WindDir =
        Range(Member_WindDir, "WindDir", MW_NO_FIELD, YachtComputed, -YachtPi, YachtPi);
    static inline CMwMemberInfo IsSailAutomatic =
        Bool(Member_IsSailAutomatic, "IsSailAutomatic", MW_NO_FIELD, YachtComputed);
    static inline CMwMemberInfo SailChoquingAngle =
        MwMemberValue(EMwType_Real, Member_SailChoquingAngle, "SailChoquingAngle", MW_NO_FIELD,
                      "ChoquingAngle", YachtComputed);
    static inline CMwMemberInfo SailMaxChoquingAngle =
        MwMemberValue(EMwType_Real, Member_SailMaxChoquingAngle, "SailMaxChoquingAngle", MW_NO_FIELD,
                      "MaxChoquingAngle", YachtComputed);
    static inline CMwMemberInfo WindSpeed =
        YachtReal(Member_WindSpeed, "WindSpeed", MW_FIELD(CYacht, m_GlobalWindSpeed));
    static inline CMwMemberInfoRealRange ElasticiteVoile =
        Range(Member_ElasticiteVoile, "ElasticiteVoile", MW_NO_FIELD, YachtComputed, 0.f, 1.f);
    static inline CMwMemberInfoRealRange AttenuationVoile =
        Range(Member_AttenuationVoile, "AttenuationVoile", MW_NO_FIELD, YachtComputed, 0.f, 1.f);
    static inline CMwMemberInfoClass VppFile =
        MwMemberClass(Member_VppFile, "VppFile", MW_NO_FIELD, "VppFile", YachtComputed, MwToolFlags_Default,
                      &CPlugFileText::s_MwClassInfo);
    static inline CMwMemberInfo JumpIntensity =
        YachtReal(Member_JumpIntensity, "JumpIntensity", MW_FIELD(CYacht, m_JumpIntensity));
    static inline CMwMemberInfo IsParticles =
        Bool(Member_IsParticles, "IsParticles", MW_FIELD(CYacht, m_IsParticles));
    static inline CMwMemberInfo SandEmitPeriod =
        MwMemberValue(EMwType_Natural, Member_SandEmitPeriod, "SandEmitPeriod",
                      MW_FIELD(CYacht, m_FXSandEmitPeriod), "ParticleEmitPeriod", YachtPlain);
    static inline CMwMemberInfoClass FXSand =
        MwMemberClass(Member_FXSand, "FXSand", MW_NO_FIELD, "FXSand", YachtComputed, MwToolFlags_Default,
                      &CSceneMobilParticlesFX::s_MwClassInfo);
    static inline CMwMemberInfo IsTrails = Bool(Member_IsTrails, "IsTrails", MW_NO_FIELD, YachtComputed);
    static inline CMwMemberInfo IsSailDeform =
        Bool(Member_IsSailDeform, "IsSailDeform", MW_NO_FIELD, YachtComputed);
    static inline CMwMemberInfo SailFaseilTimePeriod = YachtReal(
        Member_SailFaseilTimePeriod, "SailFaseilTimePeriod", MW_FIELD(CYacht, m_SailFaseilTimePeriod));
    static inline CMwMemberInfo SailFaseilSpacePeriod = YachtReal(
        Member_SailFaseilSpacePeriod, "SailFaseilSpacePeriod", MW_FIELD(CYacht, m_SailFaseilSpacePeriod));
    static inline CMwMemberInfo SailFaseilAmplitude =
        YachtReal(Member_SailFaseilAmplitude, "SailFaseilAmplitude", MW_FIELD(CYacht, m_SailFaseilAmplitude));
    static inline CMwMemberInfo SailGonflement =
        YachtReal(Member_SailGonflement, "SailGonflement", MW_FIELD(CYacht, m_SailGonflement));
    static inline CMwMemberInfoRealRange SailFermeture =
        Range(Member_SailFermeture, "SailFermeture", MW_FIELD(CYacht, m_SailFermeture), YachtPlain, 0.f, 1.f);
    static inline CMwMemberInfoRealRange MastRelSpeedMultCoef =
        Range(Member_MastRelSpeedMultCoef, "MastRelSpeedMultCoef", MW_FIELD(CYacht, m_MastRelSpeedMultCoef),
              YachtPlain, 0.f, 1.f);
    static inline CMwMemberInfo CanMastCollide =
        Bool(Member_CanMastCollide, "CanMastCollide", MW_FIELD(CYacht, m_CanMastCollide));
    static inline CMwMemberInfo* const Table[] = {&WindDir,
                                                  &IsSailAutomatic,
                                                  &SailChoquingAngle,
                                                  &SailMaxChoquingAngle,
                                                  &WindSpeed,
                                                  &ElasticiteVoile,
                                                  &AttenuationVoile,
                                                  &VppFile,
                                                  &JumpIntensity,
                                                  &IsParticles,
                                                  &SandEmitPeriod,
                                                  &FXSand,
                                                  &IsTrails,
                                                  &IsSailDeform,
                                                  &SailFaseilTimePeriod,
                                                  &SailFaseilSpacePeriod,
                                                  &SailFaseilAmplitude,
                                                  &SailGonflement,
                                                  &SailFermeture,
                                                  &MastRelSpeedMultCoef,
                                                  &CanMastCollide};
};
MW_REGISTER_MEMBERS(CSceneToySandYacht, CSceneToySandYacht::SMwMembers::Table)

CSceneToySandYacht::CSceneToySandYacht()
{
    m_VehicleFlags |= VehicleFlag_Steering;
    m_Voile.m_Sheet.m_Stiffness = 200.f;
    m_Voile.m_Sheet.m_Damping = 15.f;
    // The sheet may open at most a quarter turn.
    m_Voile.m_SheetMax = YachtHalfPi;

    m_SandTrailBitmap = LoadByName<CPlugBitmap>(SandTrailFile);
    // The spray setting shares the trail bitmap; SetSandTrailBitmap keeps the two equal later on.
    m_SandSpraySetting = m_SandTrailBitmap;
    m_SandSound = LoadByName<CPlugSound>(SandSoundFile);

    m_FXSand = CMwNodRef<CSceneMobilParticlesFX>(new CSceneMobilParticlesFX);
    CSceneMobilParticlesFX& fx = *m_FXSand;
    {
        const CMwNodRef<CPlugBitmap> texture = LoadByName<CPlugBitmap>(ParticleSandFile);
        fx.Init(SandParticleCount, texture.Get(), CPlugVisualSprite::ERenderMode_Quad);
        // The shared sprite shader of quads comes with a bitmap apply of its
        // own: the sand's texture goes on the effect's copy.
        if (texture && fx.GetTexture() != texture.Get())
            fx.SetTexture(texture.Get());
    }
    if (CPlugTree* tree = fx.GetTree())
    {
        CPlugShader* shader = tree->GetShader();
        // The built-in sprite shader is shared: the effect blends through a copy.
        if (shader && shader->IsKindOf(CPlugShaderSprite::ClassId) && shader->GetRefCount() > 1)
            shader = tree->SetShaderDuplicate(shader);
        // Only apply shaders take the alpha blend. After the duplication above, the blend lands on
        // the effect's copy, so the shared shader is left unchanged.
        if (shader && shader->IsKindOf(CPlugShaderApply::ClassId))
            static_cast<CPlugShaderApply*>(shader)->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
    }
    // The values from here on are the sand particles' look and motion: lifespan, diameter over
    // time, colour fading to transparent, and start speed.
    fx.SetStandAlone(false);
    fx.m_LifeSpanBase = 250;
    fx.m_LifeSpanCoef = 1500;
    fx.m_Diam0 = 0.4f;
    fx.m_Diam1 = 4.0f;
    fx.m_DiamTime1 = 1.0f;
    fx.m_Col0 = SMwColor{0.968f, 0.843f, 0.65f};
    fx.m_Col0Alpha = 0.3f;
    fx.m_Col1 = SMwColor{0.99f, 0.95f, 0.9f};
    fx.m_Col1Alpha = 0.f;
    fx.m_PosJitter = 0.1f;
    fx.m_SpeedNormBase = 3.f;
    fx.m_SpeedNormCoef = 0.f;
    fx.m_SpeedDirJitter = 0.f;
    fx.m_SpeedNormJitter = 0.f;
    // Until SetWind runs, the force has a fixed horizontal strength of 50 set by the wind
    // direction, plus a constant downward part of 3.
    fx.m_Force = GmVec3{-50.f * std::cos(m_GlobalWindDir), -3.f, 50.f * std::sin(m_GlobalWindDir)};
    fx.m_FluidFriction = 0.f;
    fx.m_PartCountBase = 1;
    fx.m_PartCountCoef = 0;
    // The maximum speed starts at the reference speed.
    SetMaxSpeed(m_ReferenceSpeed);
}

CSceneToySandYacht::~CSceneToySandYacht()
{
    // The sand sound is stopped and the effect taken out of its scene before the sail trees and
    // the polar table are cleared.
    StopSandSound();
    if (m_FXSand && m_FXSand->GetScene())
        m_FXSand->Detach();
    m_Voile.ClearTrees();
    m_Polar.Clear();
}

// ---------------------------------------------------------------- set-up

void CSceneToySandYacht::SetWind(f32 direction, f32 speed)
{
    // A non-finite direction keeps the old one, but the speed is still stored and the force is
    // rebuilt with the kept direction. A direction of 7 is stored as 7 - 2pi = 0.717.
    if (std::isfinite(direction))
        m_GlobalWindDir = WrapAngle(direction);
    m_GlobalWindSpeed = speed;
    if (m_FXSand)
        m_FXSand->m_Force =
            GmVec3{speed * std::sin(m_GlobalWindDir), -3.f, -speed * std::cos(m_GlobalWindDir)};
}

void CSceneToySandYacht::SetupWheels(bool full)
{
    static const char* const Names[] = {"FrontWheel", "LeftWheel", "RightWheel"};
    // Dropping to zero wheels first throws away whatever wheels were there before the three are
    // created.
    SetWheelCount(0);
    SetWheelCount(3);
    for (u32 i = 0; i < 3; ++i)
        GetWheel(i).m_WheelId = MwId::CreateFromName(Names[i]);
    // Without full, only the wheel names are set.
    if (!full)
        return;
    GetWheel(1).m_ArmId = MwId::CreateFromName("LeftAbsorberAngular");
    GetWheel(2).m_ArmId = MwId::CreateFromName("RightAbsorberAngular");
    for (u32 i = 0; i < 3; ++i)
    {
        // No wheel is driven or steering: the sail moves the yacht.
        GetWheel(i).m_IsDriven = 0;
        GetWheel(i).m_IsSteering = 0;
    }
    SetIsTrails(true);
    if (CSceneToyVehicleTuning* tuning = GetCurrentTuning())
    {
        tuning->m_AbsorbingValRest = 0.1308997f;
        tuning->m_AbsorbingValMin = 0.f;
        tuning->m_AbsorbingValMax = 0.2617994f;
        tuning->m_AbsorbingValKi = 50.f;
        tuning->m_AbsorbingValKa = 15.f;
    }
    GetWheel(0).m_Kind = EWheelKind_Rigid;
    GetWheel(1).m_Kind = EWheelKind_SwingArm;
    GetWheel(2).m_Kind = EWheelKind_SwingArm;
    // The full set-up needs the vehicle to have an item, because GetItem() is used without a check
    // here and below.
    BindWheels(GetItem()->GetSolid(), 11);
    // Wheel 0's name is set again after binding, so the front wheel keeps its name whatever the
    // binding wrote.
    GetWheel(0).m_WheelId = MwId::CreateFromName(Names[0]);
    CHmsItem* item = GetItem();
    item->SetDynamicType(EHmsDynamicType_Solid);
    item->SetCollisionGroup(3);
    item->SetContactInterest(2);
    item->SetCountShadowTexCasted(1, true);
    m_VehicleFlags |= VehicleFlag_Steering | VehicleFlag_Physics;
    // Physics and steering are turned on and the engine turned off.
    m_VehicleFlags &= ~VehicleFlag_Engine;
    UpdateInertiaParams();
    SetIsSailDeform(true);
}

// The first token must be VPP_FILE. Otherwise the result is false and the polar is left untouched;
// once the header matches, the result is true whatever the parse finds.
bool CSceneToySandYacht::ReadVppText(const CFastString& text, CBoatPolar& polar)
{
    CBoatTokens tokens(text);
    if (tokens.Next().Compare(CFastString("VPP_FILE")) != 0)
        return false;
    polar.Parse(tokens, false);
    return true;
}

void CSceneToySandYacht::SetVppFile(CPlugFileText* file)
{
    // A null file, the file already held, or a node of another class changes nothing.
    if (!file || file == m_TextVppFile.Get() || !file->IsKindOf(CPlugFileText::ClassId))
        return;
    // The reference keeps the file alive during the parse. The file is stored only when its header
    // reads, though the parse may already have written to m_Polar.
    const CMwNodRef<CPlugFileText> held(file);
    if (ReadVppText(file->GetText(), m_Polar))
        m_TextVppFile = held;
}

bool CSceneToySandYacht::SetFXSand(CMwNod* nod)
{
    // Null is accepted and removes the effect; a node of another class is refused with false.
    if (nod && !nod->IsKindOf(CSceneMobilParticlesFX::ClassId))
        return false;
    auto* fx = static_cast<CSceneMobilParticlesFX*>(nod);
    if (fx == m_FXSand.Get())
        return true;
    // The previous effect is held until it has been detached from its scene.
    const CMwNodRef<CSceneMobilParticlesFX> old(m_FXSand);
    m_FXSand = fx;
    if (old && old->GetScene())
        old->Detach();
    CSceneSector* sector = GetSector();
    // A new effect is added to the sector only if it is not already in a scene, and is then
    // emptied of particles.
    if (m_FXSand && sector && !m_FXSand->GetScene())
    {
        sector->AddMobil(m_FXSand.Get(), GmIso4Identity);
        m_FXSand->Clear();
    }
    m_IsSandActive = 0;
    return true;
}

void CSceneToySandYacht::SetSandTrailBitmap(CPlugBitmap* bitmap)
{
    m_SandTrailBitmap = bitmap;
    m_SandSpraySetting = bitmap;
}

void CSceneToySandYacht::SetSandSound(CPlugSound* sound)
{
    // Stopping before the swap stops the playing sound through its own reference.
    StopSandSound();
    m_SandSound = sound;
}

bool CSceneToySandYacht::GetIsTrails() const
{
    // Trails count as on only when wheel 0 has a trail bitmap.
    return GetWheelCount() != 0 && m_Wheels[0].m_TrailBitmap;
}

void CSceneToySandYacht::SetIsTrails(bool on)
{
    // Switching off clears both the trail and the spray on every wheel. With no wheels yet,
    // nothing happens.
    for (u32 i = 0; i < GetWheelCount(); ++i)
        SetWheelEffects(i, on ? m_SandTrailBitmap.Get() : nullptr, on ? m_SandSpraySetting.Get() : nullptr);
}

void CSceneToySandYacht::SetIsSailDeform(bool on)
{
    // The flag is stored even without a sail visual, so SetSolid can apply it once a sail is
    // found.
    m_IsSailDeform = on ? 1u : 0u;
    CPlugVisual* visual = m_SailTree ? m_SailTree->GetVisual() : nullptr;
    if (!visual)
        return;
    visual->SetIsGeometryStatic(!on);
    if (on)
        visual->AddFlags(CPlugVisual::Flag_GeometryChanged);
}

void CSceneToySandYacht::SetSailElasticity(f32 value)
{
    m_Voile.m_Sheet.m_Stiffness = value;
    // Example: a stiffness of 100 gives a damping of 20; a negative stiffness gives a damping of
    // 0.
    m_Voile.m_Sheet.m_Damping = 2.f * std::sqrt(std::max(value, 0.f));
}

void CSceneToySandYacht::SetSolid(CPlugSolid* solid)
{
    // The sail's links to the old solid are cleared before the base class takes the new one.
    m_Voile.AttachTree(nullptr);
    m_SailTree = nullptr;
    m_MastCollisionTree = nullptr;
    CSceneToyVehicle::SetSolid(solid);
    if (solid)
        m_Voile.AttachTree(solid->FindTreeById(MwId::CreateFromName("Mast")));
    // The log line is written even when the solid is null.
    SandLog(m_Voile.GetVisibleTree() ? "GrandVoile Tree Ok" : "GrandVoile Tree Not Found");
    if (!solid)
        return;
    m_SailTree = solid->FindTreeById(MwId::CreateFromName("Sail"));
    if (m_SailTree && m_SailTree->GetVisual())
        SetIsSailDeform(m_IsSailDeform != 0);
    m_MastCollisionTree = solid->FindTreeById(MwId::CreateFromName("MastCollision"));
}

// ---------------------------------------------------------------- sail and wind

f32 CSceneToySandYacht::GetHeading()
{
    const GmIso4* location = GetLocation();
    if (!location)
        return 0.f;
    // The heading is the angle of the forward (z) column about the vertical: facing +z gives 0,
    // and a column of (-1, 0, 0) gives pi/2. Without a location the heading is 0.
    const GmVec3 z = location->m_Rot.GetColumn(2);
    return std::atan2(-z.x, z.z);
}

f32 CSceneToySandYacht::GetRelativeWindAngle()
{
    return WrapAngle(m_GlobalWindDir - GetHeading());
}

f32 CSceneToySandYacht::GetSailDrive()
{
    // With fewer than two curves in the polar table there is no drive.
    if (m_Polar.GetCurveCount() < 2)
        return 0.f;
    const f32 a = GetRelativeWindAngle();
    if (!std::isfinite(a))
        return 0.f;
    // The polar is read with the angle moved into [0, 2pi), while the sail efficiency takes the
    // signed angle: -pi/2 is looked up at 3pi/2. A tiny negative angle that rounds up to 2pi is
    // read as 0.
    f32 positive = a < 0.f ? a + YachtTwoPi : a;
    if (!(positive < YachtTwoPi))
        positive = 0.f;
    return m_Polar.GetSecondCurveSpeed(positive) * m_Voile.GetEfficiency(a);
}

// ---------------------------------------------------------------- scene

CSceneExtraFlocking* CSceneToySandYacht::FindFlockManager() const
{
    const CScene* scene = GetScene();
    if (!scene)
        return nullptr;
    const MwId name = MwId::CreateFromName(FlockManagerName);
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
    {
        CSceneMobil* mobil = scene->GetMobil(i);
        const MwId* id = mobil ? mobil->GetMwIdPtr() : nullptr;
        // The search stops at the first mobil with the manager's name; if that mobil is not a
        // flocking manager, the result is null.
        if (id && *id == name)
            return mobil->IsKindOf(CSceneExtraFlocking::ClassId) ? static_cast<CSceneExtraFlocking*>(mobil)
                                                                 : nullptr;
    }
    return nullptr;
}

void CSceneToySandYacht::AttachFlockAttractor()
{
    CSceneExtraFlocking* flock = FindFlockManager();
    if (!flock)
        return;
    // The attractor is made once: it repels, is invisible, and is linked 12 units ahead along the
    // yacht's z axis.
    if (!m_FlockAttractor)
    {
        const CMwNodRef<CSceneMobilFlockAttractor> made(new CSceneMobilFlockAttractor);
        made->CreateSolid();
        made->m_SpawnCount = 0;
        made->m_Radius = 100.f;
        made->m_Power = -3.f;
        made->m_IsRepulsor = 1;
        made->SetTreeVisible(false);
        CSceneObjectLink* link = nullptr;
        if (AttachObject(made.Get(), link) != 0 || !link)
            return; // the attractor goes with `made`
        GmIso4 relative = GmIso4Identity;
        relative.m_Trans = GmVec3{0.f, 0.f, 12.f};
        link->SetRelativeLocation(relative);
        link->SwitchOn();
        m_FlockAttractor = made;
    }
    else if (!m_FlockAttractor->GetScene())
    {
        if (CSceneSector* sector = GetSector())
            sector->AddMobil(m_FlockAttractor.Get(), GmIso4Identity);
    }
    // The attractor is added to the manager on each call that finds one.
    flock->AddAttractor(m_FlockAttractor.Get());
}

void CSceneToySandYacht::OnAddedToScene()
{
    CSceneToyVehicle::OnAddedToScene();
    // The sheet settles at its current angle with no speed, so the sail does not swing on entry.
    m_Voile.m_Sheet.m_Value = m_Voile.m_CurrentSheetAngle;
    m_Voile.m_Sheet.m_Target = m_Voile.m_CurrentSheetAngle;
    m_Voile.m_Sheet.m_Speed = 0.f;
    if (m_FXSand)
    {
        if (CSceneSector* sector = GetSector(); sector && !m_FXSand->GetScene())
            sector->AddMobil(m_FXSand.Get(), GmIso4Identity);
        // The effect is emptied even when it was already in a scene, so no particles remain from
        // before.
        m_FXSand->Clear();
    }
    m_IsSandActive = 0;
    AttachFlockAttractor();
    m_IsJumpRequested = 0;
}

void CSceneToySandYacht::OnRemovedFromScene()
{
    CSceneExtraFlocking* flock = FindFlockManager();
    // Only the first entry that matches this yacht's attractor is removed.
    if (flock && m_FlockAttractor)
        for (u32 i = 0; i < flock->GetAttractorCount(); ++i)
            if (flock->GetAttractor(i) == m_FlockAttractor.Get())
            {
                flock->RemoveAttractor(i);
                break;
            }
    if (m_FXSand && m_FXSand->GetScene())
        m_FXSand->Detach();
    StopSandSound();
    // The base class's removal runs last, after the flock, effect and sound have been dealt with.
    CSceneToyVehicle::OnRemovedFromScene();
}

// ---------------------------------------------------------------- members

u32 CSceneToySandYacht::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Booleans are answered as 1 or 0, and members not handled here go to the base class.
    switch (MwCurrentMemberId(path))
    {
    case Member_WindDir:
        return MwAnswerValue<f32>(path, out, m_GlobalWindDir);
    case Member_IsSailAutomatic:
        return MwAnswerValue<u32>(path, out, IsSailAutomatic() ? 1u : 0u);
    case Member_SailChoquingAngle:
        return MwAnswerValue<f32>(path, out, m_Voile.m_AutoWanted);
    case Member_SailMaxChoquingAngle:
        return MwAnswerValue<f32>(path, out, m_Voile.m_AutoUpper);
    case Member_ElasticiteVoile:
        return MwAnswerValue<f32>(path, out, m_Voile.m_Sheet.m_Stiffness);
    case Member_AttenuationVoile:
        return MwAnswerValue<f32>(path, out, m_Voile.m_Sheet.m_Damping);
    case Member_VppFile:
        return MwAnswerNod(path, out, m_TextVppFile.Get());
    case Member_FXSand:
        return MwAnswerNod(path, out, m_FXSand.Get());
    case Member_IsTrails:
        return MwAnswerValue<u32>(path, out, GetIsTrails() ? 1u : 0u);
    case Member_IsSailDeform:
        return MwAnswerValue<u32>(path, out, m_IsSailDeform);
    default:
        return CSceneToyVehicle::VirtualGet(path, out);
    }
}

u32 CSceneToySandYacht::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case Member_VppFile:
    case Member_FXSand:
    {
        u32 result = MwParam_Ok;
        CMwNod* held = id == Member_VppFile ? static_cast<CMwNod*>(m_TextVppFile.Get()) : m_FXSand.Get();
        // When MwForwardPastNod handles the call on the held node, its result is returned;
        // otherwise the value is the new node itself.
        if (MwForwardPastNod(path, held, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        auto* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (id == Member_FXSand)
            return SetFXSand(nod) ? MwParam_Ok : MwParam_NullOrRange;
        if (nod && !nod->IsKindOf(CPlugFileText::ClassId))
            return MwParam_NullOrRange;
        // Null passes the check and answers Ok, but SetVppFile ignores it, so the current file
        // stays. A text without the VPP_FILE header also answers Ok but is not kept.
        SetVppFile(static_cast<CPlugFileText*>(nod));
        return MwParam_Ok;
    }
    case Member_IsSailAutomatic:
    case Member_IsTrails:
    case Member_IsSailDeform:
    {
        u32 flag = 0;
        if (!MwTakeValue(path, value, flag))
            return MwParam_NullOrRange;
        if (id == Member_IsSailAutomatic)
            SetSailAutomatic(flag != 0);
        else if (id == Member_IsTrails)
            SetIsTrails(flag != 0);
        else
            SetIsSailDeform(flag != 0);
        return MwParam_Ok;
    }
    case Member_WindDir:
    case Member_SailChoquingAngle:
    case Member_SailMaxChoquingAngle:
    case Member_ElasticiteVoile:
    case Member_AttenuationVoile:
    {
        f32 real = 0.f;
        if (!MwTakeValue(path, value, real))
            return MwParam_NullOrRange;
        switch (id)
        {
        case Member_WindDir:
            // A non-finite direction is refused; a finite one is wrapped into [-pi, pi].
            if (!std::isfinite(real))
                return MwParam_NullOrRange;
            m_GlobalWindDir = WrapAngle(real);
            break;
        case Member_SailChoquingAngle:
            SetChoquingAngle(real);
            break;
        case Member_SailMaxChoquingAngle:
            // The wanted angle is kept within [lower, upper]: an upper limit
            // below the lower one (or none) is refused.
            if (!(real >= m_Voile.m_AutoLower))
                return MwParam_NullOrRange;
            m_Voile.m_AutoUpper = real;
            break;
        case Member_ElasticiteVoile:
            SetSailElasticity(real);
            break;
        default:
            // Damping is written directly here, with the stiffness left alone; ElasticiteVoile
            // instead derives the damping from the stiffness.
            m_Voile.m_Sheet.m_Damping = real;
            break;
        }
        return MwParam_Ok;
    }
    default:
        return CSceneToyVehicle::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------- chunk

u32 CSceneToySandYacht::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CSceneToyVehicle::ArchiveChunk(ar, chunkId);
    // Six reals are written as zeros; on reading they land in this local array and are discarded.
    f32 zero[6] = {0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
    ar.ArchiveReal(zero, 6);
    CMwNod* nod = m_TextVppFile.Get();
    ar.ArchiveNodRef(nod);
    if (ar.IsWriting())
        return 0;
    // A read node of another class is logged and dropped, and the current file is kept.
    if (nod && !nod->IsKindOf(CPlugFileText::ClassId))
    {
        SandLog("SandYacht: VppFile of another class dropped");
        CSystemNodArchive::DropReadNod(ar, nod);
        return 0;
    }
    // SetVppFile ignores the file already held, so that case passes the check below and is not
    // dropped.
    SetVppFile(static_cast<CPlugFileText*>(nod));
    // A table that does not read is not kept: the load lets the file go.
    if (nod && nod != m_TextVppFile.Get())
        CSystemNodArchive::DropReadNod(ar, nod);
    return 0;
}
