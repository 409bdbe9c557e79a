// The boat's rudder and turning radius.
#include "scene/boat/SceneToyBoat.h"

#include <algorithm>
#include <cmath>

// Only the target is clamped here, to plus or minus m_fMaxRudderAngle; UpdateRudder moves the
// actual angle. With a maximum of 30, an angle of 45 becomes 30.
void CSceneToyBoat::SetTargetAngleBarre(f32 angle)
{
    const f32 maxRudder = m_BoatParam->m_fMaxRudderAngle;
    if (angle <= -maxRudder)
        angle = -maxRudder;
    else if (angle >= maxRudder)
        angle = maxRudder;
    m_fTargetAngleBarre = angle;
}

void CSceneToyBoat::UpdateRudder(f32 dt)
{
    // Within RudderEpsilon of the target nothing moves, and m_fRudderDrag keeps its last value.
    if (std::fabs(m_fTargetAngleBarre - m_fAngleBarre) <= RudderEpsilon)
        return;
    // The rudder moves at most m_fInertieBarre * dt per call and snaps onto the target once it is
    // nearer than one step. With steps of 1, an angle of 0 moves towards a target of 2.5 as 1,
    // then 2, then 2.5.
    const f32 d = m_BoatParam->m_fInertieBarre * dt;
    if (m_fTargetAngleBarre <= m_fAngleBarre - d)
        m_fAngleBarre -= d;
    else if (m_fTargetAngleBarre >= m_fAngleBarre + d)
        m_fAngleBarre += d;
    else
        m_fAngleBarre = m_fTargetAngleBarre;
    // The drag factor falls as the rudder opens. At |angle| 0 it is about 0.99; at 20 the atan is
    // 0 and the factor is 1/6 + 0.69; at large angles it approaches 0.69. Each value is then
    // scaled by m_fRudderDragScale.
    const f32 bend = std::atan((std::fabs(m_fAngleBarre) * 0.5f - 10.0f) * (1.0f / 3.0f));
    m_fRudderDrag = ((Pi / 2.0f - bend) / (3.0f * Pi) + 0.69f) * m_fRudderDragScale;
}

f32 CSceneToyBoat::GetMinTurningRadius() const
{
    const CBoatParam& param = *m_BoatParam;
    const f32 r = param.m_fRayonGirationMin;
    if (param.m_BoatType == CBoatParam::BoatType_MonoCoque)
        return r;
    // Boats other than monohulls scale the radius by (a - 0.5)(a - 1.05) + 0.1. For example, a = 0
    // gives 0.625 and a = 0.5 gives 0.1. The factor stays positive, with its least value, about
    // 0.024, at a = 0.775.
    const f32 a = std::fabs(2.0f * m_fFloatOffset[0] / param.m_fBoatWidth);
    return r * ((a - 0.5f) * (a - 1.05f) + 0.1f);
}

f32 CSceneToyBoat::GetRadiusForRudderAngle(f32 a) const
{
    // The radius shrinks as the rudder magnitude a grows and is floored at MinTurnRadius. a must
    // be nonzero; ComputeTurningRadius ensures this with its epsilon test.
    return std::max(GetMinTurningRadius() / a - RudderRadiusOffset, MinTurnRadius);
}

f32 CSceneToyBoat::ComputeTurningRadius(f32 angle) const
{
    if (std::fabs(angle) <= RudderEpsilon)
        return StraightRadius;
    const f32 b = GetRadiusForRudderAngle(std::fabs(angle));
    // The sign comes from the current rudder m_fAngleBarre, not from the argument: a positive
    // rudder gives a negative radius.
    return m_fAngleBarre > 0.0f ? -b : b;
}

f32 CSceneToyBoat::GetRudderAngleForRadius(f32 radius) const
{
    // This inverts GetRadiusForRudderAngle without its floor; the result is not clamped to the
    // maximum rudder angle.
    const f32 d = radius + RudderRadiusOffset;
    if (d == 0.0f)
        return m_BoatParam->m_fMaxRudderAngle;
    return GetMinTurningRadius() / d;
}

f32 CSceneToyBoat::ComputeIronsYawStep(f32 dt, f32 r) const
{
    const f32 best = m_fPolarSpeedEfficacite;
    // There is no drift when capsized, under engine, without wind, when not upwind by angle, or
    // when the best polar efficiency is 0.01 or less.
    if (m_bCapsized || m_bMoteur || !(m_fVentIntense > 0.0f) || !m_bUpwindByAngle || !(best > 0.01f))
        return 0.0f;
    // Each factor is positive only below its fraction of the best polar speed. For example, a
    // speed at half its threshold gives noWay 0.5. If either factor reaches zero, the drift stops.
    const f32 noWay = 1.0f - m_fSpeed / (IronsSpeedFraction * best);
    const f32 noDrive = 1.0f - m_fPolarSpeed / (IronsPolarFraction * best);
    if (!(noWay > 0.0f) || !(noDrive > 0.0f))
        return 0.0f;
    const f32 fall = IronsYawRate * std::min(noWay, 1.0f) * std::min(noDrive, 1.0f) * dt;
    // The drift acts only beyond the rudder's own step r, and only the excess is returned.
    if (!(fall > std::fabs(r)))
        return 0.0f;
    // A positive rudder turns the heading down; the wind on the starboard
    // side (a positive incident angle) falls further off as the heading
    // goes down.
    f32 side = m_bStarboardWind ? -1.0f : 1.0f;
    // A rudder off centre picks the side; a centred rudder falls back to the wind side.
    if (std::fabs(m_fAngleBarre) > RudderEpsilon)
        side = m_fAngleBarre > 0.0f ? -1.0f : 1.0f;
    return side * (fall - std::fabs(r));
}

void CSceneToyBoat::UpdateAutoTurn(f32 dt)
{
    // Modes 1 and 2 steer with a fixed rudder until the incident wind direction reaches
    // m_fAutoTurnTarget, then centre the rudder and clear the mode. For example, with a target of
    // 40, an incident of 30 keeps steering and an incident of 40 stops it.
    if (m_eAutoTurn == 1 || m_eAutoTurn == 2)
    {
        // Towards a positive target mode 2 holds the rudder negative and mode
        // 1 positive; towards a negative target the other way round.
        const f32 helm = m_eAutoTurn == 2 ? -AutoTurnRudder : AutoTurnRudder;
        const f32 incident = m_fIncidentWindDir;
        const f32 target = m_fAutoTurnTarget;
        if (target >= 0.0f && incident < target)
            SetTargetAngleBarre(helm);
        else if (target < 0.0f && incident > target)
            SetTargetAngleBarre(-helm);
        else
        {
            SetTargetAngleBarre(0.0f);
            m_eAutoTurn = 0;
        }
    }
    // The crew and the manoeuvre timeline advance on every call, whether an auto-turn runs or not.
    UpdateCrew(dt);
}
