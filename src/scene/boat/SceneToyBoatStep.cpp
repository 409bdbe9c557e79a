// The boat's frame step: the time step, the flows at the boat, then the
// rudder, manoeuvres, flotation and heel, and the speed-and-heading step that
// turns the wind into a target speed through the polar tables and moves the
// boat along its turning arc. The timed steps around the contact steps carry
// the speed through them.
#include "foundation/cmd/MwCmdBufferCore.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr f32 TwoPi = 2.0f * CSceneToyBoat::Pi;
// The scheme whose period paces a remote boat's received states.
constexpr u32 NetStateScheme = 131;
// Angles further than this from 0 are reduced by fmod before the
// turn-by-turn wrap, which could not move them.
constexpr f32 WrapLimit = 64.0f * CSceneToyBoat::Pi;

CSceneToyMeteo* AsMeteo(CMwNod* nod)
{
    return nod && nod->IsKindOf(CSceneToyMeteo::ClassId) ? static_cast<CSceneToyMeteo*>(nod) : nullptr;
}

bool IsStepSailSet(u32 set)
{
    return set >= CSceneToyBoat::Sail_VoileAvant && set <= CSceneToyBoat::Sail_Trink;
}

// a within [lo, lo + 2 pi] (or (lo, lo + 2 pi] when open at lo), a turn at a
// time; a non-finite angle becomes 0.
f32 WrapAngle(f32 a, f32 lo, bool openAtLo)
{
    if (!std::isfinite(a))
        return 0.0f;
    if (std::fabs(a) > WrapLimit)
        a = std::fmod(a, TwoPi);
    const f32 hi = lo + TwoPi;
    while (openAtLo ? a <= lo : a < lo)
        a += TwoPi;
    while (a > hi)
        a -= TwoPi;
    return a;
}
} // namespace

f32 BoatArcStep(f32 dt, f32 speed, f32& heading, f32 radius, GmVec3& displacement, f32 currentSpeed,
                f32 currentDir)
{
    displacement = GmVec3{0.0f, 0.0f, 0.0f};
    f32 r = 0.0f;
    if (speed != 0.0f)
    {
        const f32 h0 = heading;
        if (radius == 0.0f)
        {
            // No circle to follow: straight ahead along (-sin h, 0, cos h).
            displacement.x = -std::sin(h0) * speed * dt;
            displacement.z = std::cos(h0) * speed * dt;
        }
        else
        {
            r = speed * dt / radius;
            heading = h0 + r;
            // radius (cos(h0 + r) - cos h0) and radius (sin(h0 + r) - sin h0),
            // in the product form that keeps its precision on large radii.
            const f32 chord = 2.0f * std::sin(r * 0.5f);
            displacement.x = -radius * std::sin(h0 + r * 0.5f) * chord;
            displacement.z = radius * std::cos(h0 + r * 0.5f) * chord;
        }
    }
    if (currentSpeed != 0.0f)
    {
        displacement.x += std::sin(currentDir) * currentSpeed * dt;
        displacement.z += std::cos(currentDir) * currentSpeed * dt;
    }
    return r;
}

void CSceneToyBoat::BeginSimulationStep()
{
    m_fContactSpeed = m_fSpeed;
    m_bContactThisStep = 0;
}

void CSceneToyBoat::EndSimulationStep()
{
    m_fSpeed = m_fContactSpeed;
}

void CSceneToyBoat::Update()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    const GmIso4* location = GetLocation(nullptr);
    if (!core || !location)
        return;

    const u32 now = *core->GetClock().GetTime();
    if (m_LastFrameTime == 0 || m_LastFrameTime > now)
        m_LastFrameTime = now;
    const f32 dt = std::clamp(static_cast<f32>(now - m_LastFrameTime) * 0.001f, 0.0f, MaxFrameStep);
    m_LastFrameTime = now;

    const GmVec3 position = location->m_Trans;
    if (const CSceneToyMeteo* wind = AsMeteo(m_Vent.Get()))
        wind->GetFlowAt(position, m_fVentDir, m_fVentIntense, m_fVentIntenseBeforeShadow, this);
    if (const CSceneToyMeteo* current = AsMeteo(m_Courant.Get()))
    {
        f32 unshadowed = 0.0f;
        current->GetFlowAt(position, m_fCurrentDir, m_fCurrentIntensity, unshadowed, this);
    }
    m_fWindFactor = m_fVentIntense * 0.02f + 0.4f;

    UpdateRudder(dt);
    UpdateManoeuvre(dt);
    UpdateFlotation(dt);
    UpdateGite(dt);
    UpdateUpwindFlag();
    UpdateSpeedAndHeading(dt);

    // A remote boat without the timed steps follows its received states;
    // a boat played from a recording follows its recorded ones.
    if (IsZombie() && (!core->IsTimeRunning() || m_bFollowsRecording))
    {
        const u32 period = core->GetSchemePeriodMs(NetStateScheme);
        const u32 later = *core->GetClock().GetTime();
        const f32 t = period ? static_cast<f32>(later % period) / static_cast<f32>(period) : 0.0f;
        m_NetStates[0].Interpolate(m_NetStates[1], m_NetStates[2], t);
        m_NetStates[0].Apply();
    }

    UpdateWindIndicator();
    if (m_bSoundsEnabled)
        UpdateSounds();
    UpdateWindShadow();
    UpdateWake();
}

void CSceneToyBoat::UpdateWindAngles(f32 w, f32 h, f32 s)
{
    const f32 v = m_fSpeed * DisplaySpeedScale;
    const f32 ch = std::cos(h), sh = std::sin(h);
    const f32 cw = std::cos(w), sw = std::sin(w);
    const f32 c = std::clamp(ch * cw + sh * sw, -1.0f, 1.0f);
    const f32 e = cw * sh - ch * sw;

    const f32 x = sh * v + sw * s;
    const f32 z = ch * v + cw * s;
    m_ApparentWind = GmVec3{x, 0.0f, -z};
    m_fApparantWindIntensity = std::sqrt(x * x + z * z);
    f32 ux = x, uz = z;
    if (x * x + z * z > 1e-10f)
    {
        ux /= m_fApparantWindIntensity;
        uz /= m_fApparantWindIntensity;
    }
    m_fApparentWindWorldDir = std::atan2(-x, -z) + Pi;
    const f32 n = std::clamp(ch * uz + sh * ux, -1.0f, 1.0f);

    if (e < 0.0f)
    {
        m_fIncidentWindDir = std::acos(c);
        m_fApparentWindDir = std::acos(n);
        m_bStarboardWind = 1;
        m_bUpwindByAngle = m_fIncidentWindDir < Pi / 2.0f ? 1 : 0;
    }
    else
    {
        m_fIncidentWindDir = -std::acos(c);
        m_fApparentWindDir = -std::acos(n);
        m_bStarboardWind = 0;
        m_bUpwindByAngle = m_fIncidentWindDir > -Pi / 2.0f ? 1 : 0;
    }
    if (m_bStarboardWind)
        m_eCrewPose = m_bUpwindByAngle ? Manoeuvre_PresTribord : Manoeuvre_PortantTribord;
    else
        m_eCrewPose = m_bUpwindByAngle ? Manoeuvre_PresBabord : Manoeuvre_PortantBabord;
}

// 1 - (S2 - S1)^2 C / (|S1 + I| - W) with the mainsail's target S1, current
// angle S2 and luff width W. The sheet is measured against the room the wind
// leaves the sail: with no room (the denominator at or below
// SailEfficiencyEpsilon, head to wind) a sail off its target draws nothing,
// and the factor never exceeds 1.
f32 CSceneToyBoat::ComputeSailEfficiency() const
{
    if (m_bAutoTrim && m_eSailState == 0)
        return 1.0f;
    const CVoile& main = m_Voiles[Sail_GrandVoile];
    const f32 s1 = main.m_TargetSheetAngle;
    const f32 s2 = main.m_CurrentSheetAngle;
    const f32 c = s1 != 0.0f && s2 / s1 < 1.0f ? 0.25f : 1.0f;
    const f32 room = std::fabs(s1 + m_fIncidentWindDir) - main.m_LuffWidthFactor;
    if (!(room > SailEfficiencyEpsilon))
        return s2 == s1 ? 1.0f : 0.0f;
    const f32 error = s2 - s1;
    return std::clamp(1.0f - error * error * c / room, 0.0f, 1.0f);
}

void CSceneToyBoat::UpdateSpeedAndHeading(f32 dt)
{
    const GmIso4* placed = GetLocation(nullptr);
    if (!placed)
        return;
    GmIso4 location = *placed;
    const CBoatParam& param = *m_BoatParam;
    const GmMat3& rotation = location.m_Rot;
    m_fHeading = std::atan2(-rotation.m[2], rotation.m[8]);

    UpdateWindAngles(m_fVentDir, m_fHeading, m_fVentIntense);
    UpdateSailTargets(m_fApparentWindDir, m_fIncidentWindDir, m_fApparantWindIntensity);
    UpdateAutoTurn(dt);
    UpdateSheets();
    UpdateLuffing();
    m_fSailEfficiency = ComputeSailEfficiency();
    UpdateEfficacite();

    // The polar tables cover [0, 2 pi): port incidences are read on the far
    // half.
    f32 a = m_fIncidentWindDir;
    if (a < 0.0f)
        a += TwoPi;
    if (m_fIncidentWindDir != m_fPolarCacheAngle || m_fVentIntense != m_fPolarCacheWind)
    {
        m_fPolarSpeed = IsStepSailSet(m_eVoile) ? GetPolar(m_eVoile).GetBoatSpeed(a, m_fVentIntense) : 0.01f;
        if (m_fPolarSpeed == 0.0f)
            m_fPolarSpeed = 0.01f;
        m_fPolarCacheAngle = m_fIncidentWindDir;
        m_fPolarCacheWind = m_fVentIntense;
    }

    m_fTargetSpeed = 0.0f;
    if (!m_bCapsized)
        m_fTargetSpeed = ApplySurf(m_fGiteSpeedFactor * m_fRudderDrag * m_fSpeedHandicap * m_fSpeedFactor *
                                   m_fPolarSpeed * m_fManoeuvreSlowdown * m_fSailEfficiency);

    if (m_bMoteur)
        m_fSpeed = m_MoteurSpeed * InternalSpeedScale;
    else
    {
        const f32 d = m_fTargetSpeed - m_fSpeed;
        if (d > 0.0f)
            m_fSpeed += std::min(d, param.m_fCoefInertieBateau * m_fAccelFactor * dt);
        else if (d < 0.0f)
        {
            // A spinnaker near the bow stalls: the boat slows faster.
            const f32 limit = param.m_fAngleLimiteSpi;
            f32 k = 1.0f;
            if (m_eVoile == Sail_Spi && (a <= limit || a >= TwoPi - limit))
                k = param.m_fRalentitLimiteSpi * m_fWindFactor;
            m_fSpeed += std::max(
                d, -(param.m_fCoefInertieDecelerationBateau * m_fWindFactor / m_fAccelFactor * k * dt));
        }
    }

    m_fRayonGiration = ComputeTurningRadius(m_fAngleBarre);
    GmVec3 displacement;
    f32 r = BoatArcStep(dt, m_fSpeed, m_fHeading, m_fRayonGiration, displacement, m_fCurrentIntensity,
                        m_fCurrentDir);
    // In irons the wind turns the bow where the rudder cannot.
    const f32 irons = ComputeIronsYawStep(dt, r);
    m_fHeading += irons;
    r += irons;
    m_fYawStep = r;
    m_fYawRate = r / (dt + 0.001f);
    m_fHeading = WrapAngle(m_fHeading, 0.0f, false);

    GmVec3 position = location.m_Trans + displacement;
    m_fDisplacement = displacement.GetLength();
    m_fDisplacementSinceStart += m_fDisplacement;

    const f32 friction = s_ContactForceFluidFrictionCoef;
    m_ContactVelocity = m_ContactVelocity - friction * m_ContactVelocity;
    position = position + dt * m_ContactVelocity;
    if (m_bContactThisStep)
        position = position + m_ContactPush;
    else
        m_ContactPush = GmVec3{0.0f, 0.0f, 0.0f};
    if (!m_bBrake)
        location.m_Trans = position;

    m_fVmgSpeed = std::cos(m_fIncidentWindDir) * m_fSpeed;

    m_fContactRotation = (1.0f - friction) * m_fContactRotation;
    GmMat3 turned = location.m_Rot;
    turned.RotateY(m_fContactRotation * dt - m_fYawStep);
    if (!m_bBrake)
        location.m_Rot = turned;
    SetLocation(location);
}

f32 CSceneToyBoat::MoveAlongArc(f32 dt, GmVec3& displacement) const
{
    f32 heading = m_fHeading;
    BoatArcStep(dt, m_fSpeed, heading, m_fRayonGiration, displacement, m_fCurrentIntensity, m_fCurrentDir);
    return heading;
}

f32 CSceneToyBoat::ApplySurf(f32 speed) const
{
    const f32 s = m_fPitch;
    const f32 c = m_BoatParam->m_fCoefSurf;
    if (m_bUpwind && s < 0.0f)
        return speed * std::max(0.0f, 1.0f + s * c);
    if (!m_bUpwind && s >= 0.0f)
        return speed * (1.0f + 0.5f * s * c);
    return speed;
}

void CSceneToyBoat::UpdateUpwindFlag()
{
    const f32 d = WrapAngle(m_fHeading - m_fVentDir, -Pi, true);
    m_bUpwind = std::fabs(d) < Pi / 2.0f ? 1 : 0;
}
