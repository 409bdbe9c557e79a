// The motorbike's per-frame presentation: which state a frame shows, the
// wheels, the rider pose and the trick player, the environment reflection
// view, the lights' colours, and the trail and particle effects. Nothing
// here allocates once the bike is in a scene: poses blend into the lean and
// rider poses made at load, the trick player is made once.
#include "scene/toys/SceneToyMotorbike.h"

#include "anim/FuncKeysSkel.h"
#include "anim/FuncSkel.h"
#include "anim/FuncSkelValues.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "light/GxLight.h"
#include "light/GxLightPoint.h"
#include "plug/func/MotionSkel.h"
#include "plug/func/MotionSkelMixer.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeLight.h"
#include "scene/SceneCamera.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneMotorbikeEnvMaterial.h"
#include "scene/toys/SceneToyTrail.h"
#include "system/SystemNodArchive.h"
#include "vision/VisionReflectionParams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr f32 DisplayPi = 3.14159265f;
// The point the environment reflection fades from, and its falloff.
constexpr GmVec3 ReflectionCentre{-45.f, 0.f, 45.f};
// The fade drops by 0.01 per unit of distance from the centre. A camera 50 units away gets 0.5,
// and one 100 or more units away gets 0 once the value is clamped.
constexpr f32 ReflectionFalloff = 0.01f;
// The brake input above which the brake trail shows.
constexpr f32 BrakeTrailThreshold = 0.1f;
// The skid marks' height above the back wheel's ground point.
constexpr f32 SkidMarkLift = 0.02f;
// The skid smoke's height above the back wheel's ground point.
constexpr f32 SkidSmokeLift = 0.2f;

// There is no clamping, so x = 0 gives a and x = 1 gives b. Every caller in this file passes x
// within [0, 1].
GmVec3 Lerp(const GmVec3& a, const GmVec3& b, f32 x)
{
    return a * (1.f - x) + b * x;
}

f32 Lerp(f32 a, f32 b, f32 x)
{
    return (1.f - x) * a + x * b;
}

// The light of a light node; null for any other node.
GxLight* NodeLight(CPlugTree* node)
{
    // The kind check comes before the static cast, so a mesh or group node yields null rather than
    // a wrong cast.
    if (!node || !node->IsKindOf(CPlugTreeLight::ClassId))
        return nullptr;
    return static_cast<CPlugTreeLight*>(node)->GetLight();
}

void SetNodeEmissive(CPlugTree* node, const GmVec3& colour)
{
    // Nodes without a shader, or whose shader is not generic, are left unchanged, so a missing
    // glow node costs nothing.
    CPlugShader* shader = node ? node->GetShader() : nullptr;
    if (!shader || !shader->IsKindOf(CPlugShaderGeneric::ClassId))
        return;
    const f32 rgb[3] = {colour.x, colour.y, colour.z};
    static_cast<CPlugShaderGeneric*>(shader)->SetEmissive(true, rgb, false);
}

// The trick's share of the pose at its progress v: rising over the first
// tenth, falling over the last.
f32 TrickWeight(f32 v)
{
    // The ramps meet the flat part exactly: 10 × 0.1 = 1. So v = 0.05 gives 0.5, v = 0.5 gives 1,
    // and v = 0.95 gives 0.5.
    if (v < 0.1f)
        return 10.f * v;
    if (v > 0.9f)
        return 10.f * (1.f - v);
    return 1.f;
}
} // namespace

// ---------------------------------------------------------------- states

void CSceneToyMotorbike::InterpolateState(MotorbikeState& target, const MotorbikeState& a,
                                          const MotorbikeState& b, f32 x)
{
    // Discrete fields cannot be blended, so the flags (masked to the known bits), the reserved
    // word and both materials come from the newer state b.
    target.m_Flags = b.m_Flags & MotorbikeState::Flags_Known;
    target.m_Reserved = b.m_Reserved;
    target.m_GroundMaterial = b.m_GroundMaterial;
    target.m_WallMaterial = b.m_WallMaterial;
    target.m_Lean = Lerp(a.m_Lean, b.m_Lean, x);
    target.m_Airborne = Lerp(a.m_Airborne, b.m_Airborne, x);
    target.m_ForwardSpeed = Lerp(a.m_ForwardSpeed, b.m_ForwardSpeed, x);
    target.m_EngineSpeed = Lerp(a.m_EngineSpeed, b.m_EngineSpeed, x);
    target.m_Brake = Lerp(a.m_Brake, b.m_Brake, x);
    // The rotation snaps to b's while the translation below blends, so within a period the bike
    // slides smoothly but turns in steps.
    target.m_Location.m_Rot = b.m_Location.m_Rot;
    target.m_Location.m_Trans = Lerp(a.m_Location.m_Trans, b.m_Location.m_Trans, x);
    target.m_GroundNormal = Lerp(a.m_GroundNormal, b.m_GroundNormal, x);
    target.m_GroundPoint = Lerp(a.m_GroundPoint, b.m_GroundPoint, x);
    target.m_FrontWheelAngle = Lerp(a.m_FrontWheelAngle, b.m_FrontWheelAngle, x);
    target.m_BackWheelAngle = Lerp(a.m_BackWheelAngle, b.m_BackWheelAngle, x);
}

f32 CSceneToyMotorbike::GetSpeedFraction(const MotorbikeState& state) const
{
    // A zero maximum speed returns 0 instead of dividing by zero.
    if (m_MaxSpeed == 0.f)
        return 0.f;
    const f32 s = state.m_ForwardSpeed / m_MaxSpeed;
    // Reverse or negative speed maps to 0 and overspeed caps at 1. For example, with a maximum of
    // 40, a speed of 10 gives 0.25 and a speed of 60 gives 1.
    return s > 0.f ? std::min(s, 1.f) : 0.f;
}

CSceneMotorbikeEnvMaterial* CSceneToyMotorbike::MaterialAt(u32 index) const
{
    // An index past the material list falls back to material 0 instead of reading out of range.
    return GetMaterial(index < m_EnvMaterials.GetCount() ? index : 0);
}

GmVec3 CSceneToyMotorbike::GetPosition()
{
    const GmIso4* location = GetLocation();
    // Without a location the bike reports the origin.
    return location ? location->m_Trans : GmVec3{0.f, 0.f, 0.f};
}

// ---------------------------------------------------------------- display step

void CSceneToyMotorbike::StepDisplay()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    const u32 now = GameTimeNow();
    // While time runs and the bike is not a zombie, the current state is shown as is. This path
    // skips the lean rotation and the sounds, and it leaves the pending-transition flag untouched
    // for the next blended frame.
    if (!IsZombie() && core && core->IsTimeRunning())
    {
        StepPose(m_PreviousState, m_CurrentState, true);
        m_DisplayState = m_CurrentState;
        return;
    }
    // A period of 0 (a game's period table may hold one) shows the newer state.
    const u32 period = core ? core->GetSchemePeriodMs(BlendScheme) : 0;
    // x is the position within the current period. With a period of 200 ms and now = 1050, x = 50
    // / 200 = 0.25, so x stays in [0, 1) and a new period starts back at the previous state.
    const f32 x = period != 0 ? static_cast<f32>(now % period) / static_cast<f32>(period) : 1.f;
    InterpolateState(m_DisplayState, m_PreviousState, m_CurrentState, x);
    // Only non-V2 bikes lean by rotating the whole solid's root about Z. V2 bikes skip this
    // rotation.
    if (m_MotoVersion != MotoVersion_V2)
    {
        CPlugSolid* solid = GetItem()->GetSolid();
        if (CPlugTree* root = solid ? solid->GetTree() : nullptr)
        {
            GmMat3 rotation = GmMat3Identity;
            rotation.RotateZ(m_DisplayState.m_Lean);
            root->SetLocationRotation(rotation);
        }
    }
    // The pending flag feeds both the pose and the sounds on this frame only. It is cleared
    // afterwards, so landing sparkles and sound transitions fire once per request rather than on
    // every blended frame.
    StepPose(m_PreviousState, m_DisplayState, m_IsSoundTransitionsPending);
    StepSounds(m_PreviousState, m_DisplayState, m_IsSoundTransitionsPending);
    m_IsSoundTransitionsPending = false;
}

void CSceneToyMotorbike::StepPose(const MotorbikeState& previous, const MotorbikeState& shown,
                                  bool transitions)
{
    // 1. Wheels.
    if (m_MotoVersion != MotoVersion_V2)
    {
        // Each frame the node's rotation is replaced, not accumulated, so the state's wheel angle
        // is an absolute angle.
        const auto turn = [](CPlugTree* wheel, f32 angle)
        {
            if (!wheel)
                return;
            GmMat3 rotation = GmMat3Identity;
            rotation.RotateX(angle);
            wheel->SetLocationRotation(rotation);
        };
        turn(m_FrontWheelNode, shown.m_FrontWheelAngle);
        turn(m_BackWheelNode, shown.m_BackWheelAngle);
    }

    // 2. The trick's share and the rider pose's.
    f32 baseWeight = 1.f;
    // The rider pose gets what the trick leaves. At progress 0.05 each takes 0.5. A trick without
    // a clock gets weight 0, leaving the rider pose fully weighted.
    if (IsTrickPlaying())
    {
        const CMotionCmdBase* clock = m_TrickPlayer->GetBaseCmd();
        const f32 w = TrickWeight(clock ? clock->GetNormedValue() : 0.f);
        m_TrickPlayer->SetWeight(w);
        baseWeight = 1.f - w;
    }

    // 3. Rider pose.
    if (m_IsRiderAnimation)
        StepRiderPose(shown, baseWeight);

    // 4. Environment reflection.
    StepEnvironment(shown);

    // 5. Speed colour: wheel lights, wheels, speed trail.
    const f32 s = GetSpeedFraction(shown);
    // The colour reaches the fast colour at half the maximum speed. A fraction of 0.25 gives x =
    // 0.5, halfway between the two colours, and any fraction of 0.5 or more gives the fast colour.
    const GmVec3 speedColour = Lerp(m_SlowLightColour, m_FastLightColour, std::min(2.f * s, 1.f));
    for (CPlugTree* node : {m_BackWheelLightNode, m_FrontWheelLightNode})
        if (GxLight* light = NodeLight(node))
            light->SetColor(speedColour, 1.f);
    SetNodeEmissive(m_BackWheelNode, speedColour);
    SetNodeEmissive(m_FrontWheelNode, speedColour);
    if (CSceneToyTrail* trail = m_SpeedTrail.Get())
        trail->m_TrailColor = SMwColor{speedColour.x, speedColour.y, speedColour.z};

    // 6. Brake colour: the glow and the brake light.
    const f32 b = shown.m_Brake;
    // Only the red channel is set, with a floor of 0.1. A brake of 0 gives 0.1, 0.5 gives 0.55 and
    // 1 gives 1, so the glow never goes fully dark.
    const GmVec3 brakeColour{b + 0.1f * (1.f - b), 0.f, 0.f};
    SetNodeEmissive(m_BrakeGlowNode, brakeColour);
    if (GxLight* light = NodeLight(m_BrakeLightNode))
    {
        light->SetColor(brakeColour, 1.f);
        if (light->IsKindOf(GxLightPoint::ClassId))
            static_cast<GxLightPoint*>(light)->m_FlareRadius = 0.4f * b + 0.01f;
    }

    // 7. Trails and particles.
    StepEffects(previous, shown, transitions, speedColour, brakeColour);
}

void CSceneToyMotorbike::StepRiderPose(const MotorbikeState& shown, f32 baseWeight)
{
    // Without the standard pose's skeleton both blends are skipped, but the weight and the mixer
    // below still update.
    CFuncSkel* skel = m_StandardPose ? m_StandardPose->GetSkel() : nullptr;
    if (skel)
    {
        // Lean toward the full left or right pose.
        const f32 l = m_ArcadeLeanMax != 0.f ? shown.m_Lean / m_ArcadeLeanMax : 0.f;
        CFuncSkelValues* full = l < 0.f ? m_FullLeftPose.Get() : m_FullRightPose.Get();
        if (full && m_LeanPose)
            skel->BlendValues(m_StandardPose->GetValues(), full->GetValues(), m_LeanPose->GetValues(),
                              std::min(std::fabs(l), 1.f));

        // Standing up in the air, shaken by bumps on the ground.
        f32 stand = shown.m_Airborne;
        // On the ground a random jitter is added around the airborne value. It scales with the
        // ground material's bump and with j.
        if (shown.Has(MotorbikeState::Flag_OnGround))
        {
            f32 j = 0.f;
            // j rises along the sine from 0 at rest to sin(π/2) = 1 at a third of the maximum
            // speed, matching the constant 1 used above that speed.
            if (m_MaxSpeed != 0.f)
                j = m_MaxSpeed / 3.f < shown.m_ForwardSpeed
                        ? 1.f
                        : std::sin(shown.m_ForwardSpeed / m_MaxSpeed * DisplayPi * 1.5f);
            const CSceneMotorbikeEnvMaterial* material = MaterialAt(shown.m_GroundMaterial);
            const f32 bump = j * (material ? material->m_Bump : 0.f);
            // Subtracting 0.5 from the scaled random value lets the jitter push the rider both up
            // and down.
            const f32 u = static_cast<f32>(GetMwRandom().Next()) / 32767.f;
            stand += bump * (u - 0.5f);
        }
        stand = std::clamp(stand, 0.f, 1.f);
        // This blend takes the lean pose written above as its input, so it must follow the lean
        // blend.
        if (m_LeanPose && m_FullStandPose)
            skel->BlendValues(m_LeanPose->GetValues(), m_FullStandPose->GetValues(), m_RiderPose->GetValues(),
                              stand);
    }

    // The mixer takes the rider pose at the base weight beside the trick's.
    m_RiderPoseWeight = baseWeight;
    if (!m_HasMixer)
        return;
    // Only the mixer entry for this bike's solid is blended. The search stops at the first match.
    if (CMotionSkelMixer* mixer = CMotionSkelMixer::Get())
        for (u32 i = 0; i < mixer->GetTreeCount(); ++i)
            if (SkelMixerTree* entry = mixer->GetTree(i); entry && entry->m_Solid == m_MixerSolid)
            {
                CMotionSkelMixer::BlendTree(*entry);
                break;
            }
}

void CSceneToyMotorbike::StepEnvironment(const MotorbikeState& shown)
{
    CPlugBitmap* texture = m_EnvTexture && m_EnvTexture->IsKindOf(CPlugBitmap::ClassId)
                               ? static_cast<CPlugBitmap*>(m_EnvTexture.Get())
                               : nullptr;
    SPlugBitmapRender* view = texture ? texture->GetRenderRecord() : nullptr;
    // Every linked camera writes the same render record and the same global fade. With several
    // cameras, the last one's values remain.
    for (u32 i = 0; i < GetObjectLinkCount(); ++i)
    {
        const CSceneObjectLink* link = GetObjectLink(i);
        CSceneObject* object = link ? link->GetObject() : nullptr;
        if (!object || !object->IsKindOf(CSceneCamera::ClassId))
            continue;
        auto* camera = static_cast<CSceneCamera*>(object);
        const CHmsCamera* hmsCamera = camera->GetHmsCamera();
        if (!hmsCamera)
            continue;
        if (view)
        {
            view->m_Frustum.Copy(hmsCamera->GetFrustum());
            // The camera's location is mirrored across the plane through the ground point with the
            // ground normal. This gives the view from below the surface that the reflection
            // texture is rendered from.
            GmIso4 location = view->m_Location;
            camera->GetHmsLocation(location);
            location.Reflect(shown.m_GroundPoint, shown.m_GroundNormal);
            view->m_Location = location;
            view->m_RendererState0 = 0; // the face word
        }
        const f32 fade =
            1.f - ReflectionFalloff * (ReflectionCentre - hmsCamera->GetLocation().m_Trans).GetLength();
        VisionEnvironmentFade().w = fade > 0.f ? fade : 0.f;
        VisionReflectionReference().Set(ReflectionCentre.x, ReflectionCentre.y, ReflectionCentre.z,
                                        ReflectionFalloff);
    }
}

void CSceneToyMotorbike::StepEffects(const MotorbikeState& previous, const MotorbikeState& shown,
                                     bool transitions, const GmVec3& speedColour, const GmVec3& brakeColour)
{
    const u32 now = GameTimeNow();
    const GmIso4* current = GetLocation();
    const GmIso4 location = current ? *current : GmIso4Identity;
    const bool skidding = shown.Has(MotorbikeState::Flag_Skidding);

    // 1. The brake trail follows the live brake input.
    if (CSceneToyTrail* trail = m_TrailRearBreak.Get())
    {
        // The brake trail follows the live input rather than the blended state, and its colour
        // scales with that input. The trail's state changes only when it differs from the wanted
        // one.
        const bool braking = m_InputBrake > BrakeTrailThreshold;
        if (trail->IsActive() != braking)
            trail->SetActive(braking);
        const GmVec3 colour = brakeColour * m_InputBrake;
        trail->m_TrailColor = SMwColor{colour.x, colour.y, colour.z};
    }

    // 2. Skid marks flat on the ground under the back wheel.
    if (CSceneToyTrail* trail = m_SkidMarkTrail.Get())
    {
        trail->m_TrailColor = SMwColor{speedColour.x, speedColour.y, speedColour.z};
        // The trail switches on in the frame skidding starts, but it is first placed under the
        // wheel on the next skidding frame. Once skidding stops it switches off.
        if (trail->IsActive())
        {
            if (!skidding)
                trail->SetActive(false);
            else
            {
                GmVec3 up;
                // The ground normal is turned into the bike's frame so the marks lie flat on the
                // slope.
                up.SetInverseRotated(shown.m_GroundNormal, location);
                GmIso4 frame;
                frame.m_Rot.SetFromUpDir(up, GmVec3{0.f, 0.f, 1.f});
                // The marks sit below the wheel centre by the radius less the lift. With a radius
                // of 0.35 they sit 0.33 below the centre, which is 0.02 above the ground contact.
                frame.m_Trans = m_BackWheelCentre - GmVec3{0.f, m_BackWheelRadius - SkidMarkLift, 0.f};
                trail->SetFixedLocation(frame);
            }
        }
        else if (skidding)
            trail->SetActive(true);
    }

    // 3. Sparkles where the back wheel lands.
    if (CSceneMobilParticlesFX* fx = m_FXSparkles.Get(); fx && transitions &&
                                                         !previous.Has(MotorbikeState::Flag_OnGround) &&
                                                         shown.Has(MotorbikeState::Flag_OnGround))
    {
        GmVec3 contact;
        contact.SetTransformed(m_BackGroundPoint, location);
        fx->EmitBurst(contact, contact, shown.m_GroundNormal, 1.f, 0, fx->m_LastEmissionTime);
        fx->m_LastEmissionTime = now;
    }

    // 4. Smoke along the frame's path while skidding.
    if (skidding)
    {
        if (CSceneMobilParticlesFX* fx = m_FXSkidding.Get())
        {
            // On the first skidding frame the last emission time is reset to now, so the burst
            // does not span the whole gap since the previous skid.
            if (!m_IsSkidEmission)
                fx->m_LastEmissionTime = now;
            const GmVec3 lifted = m_BackGroundPoint + GmVec3{0.f, SkidSmokeLift, 0.f};
            GmVec3 position;
            position.SetTransformed(lifted, location);
            GmVec3 before;
            // The burst runs from where the lifted point was on the last frame to where it is now,
            // so the smoke follows the path the bike travelled.
            before.SetTransformed(lifted, m_PreviousLocation);
            fx->EmitBurst(position, before, GmVec3{1.f, 1.f, 1.f}, 0.f, m_FXSkiddingSplashPeriod,
                          fx->m_LastEmissionTime);
            fx->m_LastEmissionTime = now;
        }
        m_IsSkidEmission = true;
    }
    else
        m_IsSkidEmission = false;

    // 5.
    m_PreviousLocation = location;
}

// ---------------------------------------------------------------- trails

void CSceneToyMotorbike::CreateTrails()
{
    CSceneSector* sector = GetSector();
    // Without a sector no trail can be added, so nothing is made and the slots stay empty.
    if (!sector)
        return;
    CPlugSolid* solid = GetItem()->GetSolid();
    CPlugTree* followed = solid ? solid->GetTree() : nullptr;
    struct STrailSetup
    {
        CMwNodRef<CSceneToyTrail>* m_Slot;
        GmVec3 m_Seed;
        GmVec2 m_Radii;
        f32 m_Duration;
        u32 m_Rings;
        u32 m_Sides;
        f32 m_TileV;
        const char* m_Bitmap;
        f32 m_Colour[4];
        bool m_IsSkidMarks;
    };
    const f32 r = m_BackWheelRadius;
    // The setups cover three trails. The speed trail is seeded at the back wheel centre with radii
    // of 0.3 × and 1 × the wheel radius. The skid marks last longest and use 160 rings.
    const STrailSetup setups[] = {
        {&m_TrailRearBreak,
         {0.f, 0.7f, -0.7f},
         {0.1f, 0.03f},
         8.1f,
         80,
         3,
         1.f,
         TrailTextureFile,
         {0.f, 0.f, 0.f, 1.f},
         false},
        {&m_SpeedTrail,
         m_BackWheelCentre,
         {0.3f * r, r},
         7.f,
         80,
         4,
         1.f,
         TrailTextureFile,
         {0.f, 0.6f, 0.6f, 1.f},
         false},
        {&m_SkidMarkTrail,
         {0.f, 0.f, 0.f},
         {0.1f, 0.f},
         20.f,
         160,
         1,
         0.5f,
         SkidMarkTextureFile,
         {1.f, 1.f, 1.f, 1.f},
         true},
    };
    for (const STrailSetup& setup : setups)
    {
        // Slots that are already filled are skipped, so calling this again does not duplicate
        // trails.
        if (*setup.m_Slot)
            continue;
        CMwNod* loaded = nullptr;
        CPlugBitmap* bitmap = nullptr;
        // A failed load, or a node that is not a bitmap, leaves the trail without a bitmap but
        // still creates it.
        if (LoadNodByName(setup.m_Bitmap, loaded, CPlugBitmap::ClassId) && loaded &&
            loaded->IsKindOf(CPlugBitmap::ClassId))
            bitmap = static_cast<CPlugBitmap*>(loaded);
        const CMwNodRef<CMwNod> held(loaded); // freed here unless the trail keeps it
        CMwNodRef<CSceneToyTrail> trail(new CSceneToyTrail);
        trail->Init(TrailScheme, this, followed, setup.m_Seed, GmVec3{0.f, 0.f, 1.f}, GmVec3{0.f, 1.f, 0.f},
                    setup.m_Radii, setup.m_Duration, setup.m_Rings, setup.m_Sides, setup.m_TileV, bitmap,
                    false);
        trail->SetTrailColor(setup.m_Colour[0], setup.m_Colour[1], setup.m_Colour[2], setup.m_Colour[3]);
        if (setup.m_IsSkidMarks)
        {
            // Skid marks get a fixed identity location here. Each skidding frame then repositions
            // them under the back wheel.
            trail->SetFixedLocation(GmIso4Identity);
            if (CPlugShaderApply* shader = trail->GetTrailShader())
                shader->SetBlend(4, 5);
        }
        trail->SetActive(true);
        *setup.m_Slot = trail;
        // Each trail is added to the sector and given an identity location after it has been
        // stored in its slot.
        sector->AddMobil(trail.Get(), GmIso4Identity);
        trail->SetLocation(GmIso4Identity);
    }
}

void CSceneToyMotorbike::DestroyTrails()
{
    // Each existing trail is detached and its slot emptied, so a later call to CreateTrails can
    // make the trails again.
    for (CMwNodRef<CSceneToyTrail>* slot : {&m_TrailRearBreak, &m_SpeedTrail, &m_SkidMarkTrail})
        if (*slot)
        {
            (*slot)->Detach();
            slot->Reset();
        }
}

// ---------------------------------------------------------------- tricks

void CSceneToyMotorbike::SetTrick(CFuncKeysSkel* trick)
{
    // A null trick drops the player entirely, and IsTrickPlaying then returns false.
    if (!trick)
    {
        m_TrickPlayer.Reset();
        return;
    }
    // The player is built once, with a single skeleton track at index 0, which the rest of this
    // method relies on.
    if (!m_TrickPlayer)
    {
        m_TrickPlayer = CMwNodRef<CMotionPlayer>(new CMotionPlayer);
        m_TrickPlayer->SetOwner(this);
        m_TrickPlayer->AddTrack(new CMotionSkel);
    }
    CMotionTrack* track = m_TrickPlayer->GetTrack(0);
    if (!track || !track->IsKindOf(CMotionSkel::ClassId))
        return;
    auto* skelTrack = static_cast<CMotionSkel*>(track);
    // Setting the same trick again returns early, so its clock period is not reset.
    if (skelTrack->GetKeysSkel() == trick)
        return;
    skelTrack->SetKeysSkel(trick);
    f32 seconds = 0.f;
    if (skelTrack->GetDuration(seconds))
        if (CMotionCmdBase* clock = m_TrickPlayer->GetBaseCmd())
        {
            // Truncated to ms, held within u32 for keys read from a file.
            const f64 ms = std::trunc(static_cast<f64>(seconds) * 1000.0);
            // For example, 1.2345 s becomes 1234 ms. Zero, negative and NaN durations give 0,
            // because the comparison with 0 fails for NaN.
            clock->SetPeriod(ms > 0.0 ? static_cast<u32>(std::min(ms, 4294967295.0)) : 0u);
        }
}

bool CSceneToyMotorbike::IsTrickPlaying() const
{
    // Without a player there is no trick to play, so the result is false.
    return m_TrickPlayer && m_TrickPlayer->IsPlaying();
}
