// The land yacht's physics slots (the sail before the forces; the pull, the
// kinematic yaw, the jump and the air control after them), its contact rule
// and its per-frame presentation (the sail's ripple, the rolling sound and
// the sand thrown by the side wheels). Vectors of the physics are in the
// item's own axes.
#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugSound.h"
#include "hms/HmsContact.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual3D.h"
#include "plug/visual/PlugVisualGrid.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneToySandYacht.h"
#include "scene/toys/SceneToyVehicleTuning.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace
{
constexpr f32 YachtStepPi = std::numbers::pi_v<f32>;
constexpr f32 YachtStepTwoPi = 2.f * YachtStepPi;
} // namespace

// ---------------------------------------------------------------- physics

void CSceneToySandYacht::OnBeforeForces()
{
    // The sail steps its spring in 0.01 s steps up to the step's duration.
    const f32 dt = std::isfinite(m_StepTime) ? std::min(m_StepTime, 1.f) : 0.f;
    // The step time is capped at 1 s, and a non-finite step time gives 0 so the sheet does not
    // move.
    m_Voile.UpdateAutomaticSheet(GetRelativeWindAngle(), m_GlobalWindSpeed, dt);
    // Cleared each step; OnContact sets it again whenever a contact involves the mast's collision
    // tree.
    m_IsMastTouched = 0;
}

// In the air, pitch and yaw come straight from the inputs. On the ground, the yacht is pulled
// towards its sail-driven speed, stripped of sideways speed, yawed kinematically and may jump.
void CSceneToySandYacht::OnAfterForces()
{
    CHmsItem* item = GetItem();
    const CSceneToyVehicleTuning* tuning = GetCurrentTuning();
    GmVec3 w;
    item->GetAngularVelocity(w);
    // A missing tuning is handled like being airborne.
    if (!HasWheelContact() || !tuning)
    {
        if (m_IsAirControlLocked)
        {
            // Only pitch and yaw stop; the roll rate is kept.
            w.x = 0.f;
            w.y = 0.f;
        }
        else
        {
            // Full steer gives -2 pi rad/s of yaw, one turn a second. Gas 1 with no brake pitches
            // at 2 pi rad/s.
            w.y = -YachtStepTwoPi * m_InputSteer;
            w.x = YachtStepTwoPi * (m_InputGas - m_InputBrake);
        }
        item->SetAngularVelocity(w);
        m_IsLanded = 0;
        return;
    }
    m_IsLanded = 1;
    GmVec3 v;
    item->GetLinearVelocity(v);
    // For example, a drive of 0.8 with a maximum speed of 50 aims for 40.
    const f32 target = GetSailDrive() * tuning->m_MaxSpeed;
    const f32 c = target - v.z;
    // Below the target the whole gap is the pull; above it only 0.4 of it. With a target of 40, 30
    // gives +10 and 50 gives -4.
    f32 pull = c >= 0.f ? c : 0.4f * c;
    // A brake above half adds a backward pull proportional to its input.
    if (m_InputBrake > 0.5f)
        pull -= tuning->m_DebugGasCoef * m_InputBrake;
    item->AddForce(GmVec3{0.f, 0.f, pull});
    // The sideways component is cleared so the wheels do not slide on the ground.
    v.x = 0.f;
    item->SetLinearVelocity(v);
    // A turning radius at or below 0 gives no ground yaw.
    const f32 radius = tuning->m_SteerRadiusMin;
    // A non-finite radius also gives 0. For example, radius 10, full steer and 20 forward give a
    // yaw rate of -2 rad/s.
    w.y = radius > 0.f && std::isfinite(radius) ? -(1.f / radius) * m_InputSteer * v.z : 0.f;
    item->SetAngularVelocity(w);
    // The presentation step compares this with SandSpeed; it keeps its last ground value while
    // airborne.
    m_LastFrontSpeed = v.z;
    // A request made in the air stays pending until a step with ground contact.
    if (m_IsJumpRequested)
    {
        m_IsJumpRequested = 0;
        // The impulse acts at the centre of mass, so it lifts without spinning.
        item->AddImpulseAt(GmVec3{0.f, m_JumpIntensity, 0.f}, GetCentreOfMass());
    }
}

void CSceneToySandYacht::OnContact(CHmsContact* contact)
{
    if (!contact)
        return;
    // Contacts with the pass-through ground kind are refused and give no push apart.
    if ((contact->m_OtherSurfaceId & 0xFFu) == GroundPassThrough)
    {
        contact->m_Accepted = 0;
        contact->m_Separation = GmVec3{0.f, 0.f, 0.f};
        return;
    }
    // Mast contacts never push back; they only mark the mast as touched.
    if (m_MastCollisionTree && contact->m_OwnTree == m_MastCollisionTree)
    {
        contact->m_Accepted = 0;
        m_IsMastTouched = 1;
        return;
    }
    CSceneToyVehicle::OnContact(contact);
}

// ---------------------------------------------------------------- per frame

void CSceneToySandYacht::OnUpdatePresentation()
{
    // The sail, the sound and the sand all use the same game time for a frame.
    const u32 now = GameTimeNow();
    RippleSail(now);
    UpdateSandSound();
    ThrowSand(now);
}

void CSceneToySandYacht::RippleSail(u32 t)
{
    if (!m_IsSailDeform || !m_SailTree)
        return;
    CPlugVisual* visual = m_SailTree->GetVisual();
    if (!visual || !visual->IsKindOf(CPlugVisual3D::ClassId))
        return;
    auto* mesh = static_cast<CPlugVisual3D*>(visual);
    u32 n = SailColumns;
    u32 r = SailRows;
    // A grid gives its own size; any other 3D visual must have exactly 11 x 19 = 209 vertices,
    // otherwise nothing is rippled.
    if (visual->IsKindOf(CPlugVisualGrid::ClassId))
    {
        n = static_cast<CPlugVisualGrid*>(visual)->GetNbPointX();
        r = static_cast<CPlugVisualGrid*>(visual)->GetNbPointZ();
    }
    // The product is taken in 64 bits so it cannot wrap before the comparison.
    if (n == 0 || r == 0 || static_cast<u64>(n) * r != mesh->GetVertexCount())
        return;
    CPlugVertex* vertices = mesh->GetVertices();
    // The wave's phase grows with time and wind. For example, 0.3 x 10 m/s x 2000 ms x 0.001 gives
    // 6.
    const f32 m = m_SailFaseilTimePeriod * m_GlobalWindSpeed * static_cast<f32>(t) * 0.001f;
    const f32 o = m_Voile.m_LuffCoef * m_SailFaseilAmplitude;
    const f32 g = m_Voile.m_Inflation * m_SailGonflement;
    const f32 q = m_SailFermeture + 1.f;
    const f32 space = m_SailFaseilSpacePeriod;
    for (u32 i = 0; i < r; ++i)
    {
        CPlugVertex* row = vertices + static_cast<size_t>(i) * n;
        const f32 d = row[n - 1].m_Position.x - row[0].m_Position.x;
        // A row whose ends share their x has no width to ripple across.
        if (d == 0.f || !std::isfinite(d))
            continue;
        const f32 b = 1.f / d;
        // Row 0 has w = 0 and so stays flat; the wave and the bulge grow towards the last rows.
        const f32 w = static_cast<f32>(i) / static_cast<f32>(r);
        const f32 cw = std::sin(w * YachtStepPi / 2.f);
        for (u32 j = 0; j < n; ++j)
        {
            // e times b is j/n, so the last column reaches (n-1)/n of the row's width, 10/11 for
            // 11 columns.
            const f32 e = static_cast<f32>(j) / static_cast<f32>(n) * d;
            const f32 a = e * q * b * YachtStepPi / 2.f;
            const f32 a2 = m + e * b * space;
            // y is a travelling wave (j/n) sin(m + (j/n) space) w o plus a bulge sin((j/n) q pi/2)
            // cw g.
            row[j].m_Position.y = e * b * std::sin(a2) * w * o + std::sin(a) * cw * g;
            // k is minus the slope of y with respect to x, so (k, 1, 0) is normal to the surface
            // in the x-y plane.
            const f32 k = -(o * w * (e * space * b * b * std::cos(a2) + b * std::sin(a2)) +
                            g * cw * q * b * std::cos(a) * YachtStepPi / 2.f);
            const GmVec3 normal{k, 1.f, 0.f};
            if (normal.GetSquaredLength() > 1e-10f)
                row[j].m_Normal = normal.GetNormalized();
        }
    }
    // The visual is flagged after every vertex of every usable row has been rewritten.
    visual->AddFlags(CPlugVisual::Flag_GeometryChanged);
}

void CSceneToySandYacht::StopSandSound()
{
    if (!m_PlayingSandSound)
        return;
    // The instance is moved out first, so the member is already null while it is stopped and
    // released.
    const CMwNodRef<CPlugSound> sound = std::move(m_PlayingSandSound);
    if (CAudioPort* port = CAudioEngine::GetGlobalPort())
        port->StopSound(sound.Get());
    sound->ReleaseInstance();
}

void CSceneToySandYacht::UpdateSandSound()
{
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    // The side wheels are indices 1 and 2, so at least three wheels are needed.
    if (!m_SandSound || !port || GetWheelCount() <= 2)
        return;
    const bool touching = m_Wheels[1].m_Shown.m_IsContact || m_Wheels[2].m_Shown.m_IsContact;
    // The negated test also stops the sound when the speed is NaN.
    if (!touching || !(m_LastFrontSpeed > SandSpeed))
    {
        StopSandSound();
        return;
    }
    if (!m_PlayingSandSound)
    {
        CPlugSound* instance = nullptr;
        // A failed acquire leaves nothing playing, and the acquire is tried again next frame.
        if (!port->AcquireSoundInstance(m_SandSound.Get(), instance) || !instance)
            return;
        m_PlayingSandSound = instance;
        instance->SetIsLooping(true);
        instance->SetType3d(CPlugSound::EType3d_Soft3dNoAttenuation);
        CSceneSector* sector = GetSector();
        port->PlaySound(instance, sector ? sector->GetZone() : nullptr);
    }
    // The playing instance is moved to the yacht every frame.
    if (const GmIso4* location = GetLocation())
        m_PlayingSandSound->SetPosition(location->m_Trans, true);
}

void CSceneToySandYacht::ThrowSand(u32 now)
{
    const GmIso4* location = GetLocation();
    bool throws[2] = {false, false};
    // A side that cannot be computed keeps its point from the last frame.
    GmVec3 points[2] = {m_PreviousSandPoints[0], m_PreviousSandPoints[1]};
    if (location && GetWheelCount() > 2)
        for (u32 side = 0; side < 2; ++side)
        {
            const SWheel& wheel = m_Wheels[side + 1];
            const GmMat3& rot = location->m_Rot;
            const GmVec3& p = wheel.m_ForcePoint;
            // The wheel's force point is rotated by the location and moved by its translation into
            // world space.
            points[side] = GmVec3{rot.m[0] * p.x + rot.m[1] * p.y + rot.m[2] * p.z,
                                  rot.m[3] * p.x + rot.m[4] * p.y + rot.m[5] * p.z,
                                  rot.m[6] * p.x + rot.m[7] * p.y + rot.m[8] * p.z} +
                           location->m_Trans;
            throws[side] = points[side].y > m_SeaLevel && wheel.m_Shown.m_IsContact &&
                           (wheel.m_Shown.m_ContactMaterial & 0xFFu) == GroundSand;
        }
    CSceneMobilParticlesFX* fx = m_FXSand.Get();
    if (fx && m_IsParticles && (throws[0] || throws[1]) && m_LastFrontSpeed > SandSpeed)
    {
        // A new run restarts the emission clock at now, so no backlog from an idle time is thrown.
        if (!m_IsSandActive)
            fx->m_LastEmissionTime = now;
        GmVec3 direction = location->m_Rot.GetColumn(1) * 0.6f - location->m_Rot.GetColumn(2) * 0.4f;
        if (direction.GetSquaredLength() > 1e-10f)
            direction.Normalize();
        // The strength is 0.075 per m/s and full from about 13.3 m/s on; for example, 8 m/s gives
        // 0.6.
        const f32 strength = std::clamp(m_LastFrontSpeed * 0.075f, 0.f, 1.f);
        // A period of 0 counts as 1 ms; no more emissions a frame than the
        // pool holds particles (older ones would be overwritten anyway).
        const u32 period = std::max<u32>(m_FXSandEmitPeriod, 1);
        const u32 span = now - m_LastSandTime;
        u32 t = fx->m_LastEmissionTime;
        // The signed difference keeps working when the millisecond clock wraps. For example, with
        // a period of 20, a last emission at 1000 and now at 1050, it emits at 1000, 1020 and 1040
        // and ends with t = 1060.
        for (u32 emitted = 0; static_cast<s32>(now - t) > 0 && emitted < SandParticleCount; ++emitted)
        {
            // f places each emission between last frame's point and this frame's by the share of
            // the frame's time, clamped to [0, 1].
            const f32 f = span != 0 ? std::clamp(static_cast<f32>(static_cast<s32>(t - m_LastSandTime)) /
                                                     static_cast<f32>(span),
                                                 0.f, 1.f)
                                    : 1.f;
            for (u32 side = 0; side < 2; ++side)
                if (throws[side])
                    fx->EmitOne(m_PreviousSandPoints[side] + (points[side] - m_PreviousSandPoints[side]) * f,
                                direction, strength, t, now);
            t += period;
        }
        if (static_cast<s32>(now - t) > 0)
            t = now; // the frame's share is thrown; the rest is dropped
        fx->m_LastEmissionTime = t;
        // The side points are stored only while sand flies.
        m_PreviousSandPoints[0] = points[0];
        m_PreviousSandPoints[1] = points[1];
        m_IsSandActive = 1;
    }
    else
        m_IsSandActive = 0;
    // The frame time is stored every frame, thrown or not.
    m_LastSandTime = now;
}
