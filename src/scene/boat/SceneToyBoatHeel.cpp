// The boat's heel (towards the heel curve's angle, with oscillation,
// inertia, the spinnaker's broach, capsize and recovery) and its flotation
// on the sea (height from the hull points, pitch and roll from the sea's
// slopes).
#include "foundation/base/Log.h"
#include "geometry/GmQuat.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual3D.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToySea.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr f32 HalfPi = CSceneToyBoat::Pi / 2.0f;
// Squared length under which a horizontal axis has no direction.
constexpr f32 AxisEpsilon = 1e-10f;
// Variances within this give no slope.
constexpr f32 VarianceEpsilon = 0.00001f;

// asin of a rotation element, which rounding may carry past 1.
f32 SafeAsin(f32 v)
{
    // Clamping keeps asin defined, e.g. 1.0000001 becomes 1 and gives Pi/2 instead of NaN.
    return std::asin(std::clamp(v, -1.0f, 1.0f));
}

// The axis projected on the horizontal and normalised; false when it is
// (nearly) vertical.
bool HorizontalAxis(const GmVec3& axis, GmVec3& out)
{
    out = GmVec3{axis.x, 0.0f, axis.z};
    if (out.GetSquaredLength() <= AxisEpsilon)
        return false;
    out.Normalize();
    return true;
}

// v turned by angle about the horizontal projection of axis.
void TurnAboutHorizontal(GmVec3& v, const GmVec3& axis, f32 angle)
{
    // A (nearly) vertical axis leaves v unchanged.
    GmVec3 h;
    if (!HorizontalAxis(axis, h))
        return;
    GmQuat q;
    q.SetAxisAngle(angle, h);
    GmMat3 turn;
    turn.SetFromQuat(q);
    GmVec3 turned;
    turned.SetInverseRotated(v, turn); // turn x v
    v = turned;
}

// Rebuilds the rotation from its lateral and forward axes: Y = Z x X
// normalised, X = Y x Z.
void SetAxes(GmMat3& rotation, const GmVec3& lateral, const GmVec3& forward)
{
    // Forward is kept as given and is not normalised, so it is expected to arrive with unit
    // length; lateral is rebuilt square to the other two axes.
    GmVec3 up = forward.Cross(lateral);
    up.Normalize();
    rotation.SetColumn(0, up.Cross(forward));
    rotation.SetColumn(1, up);
    rotation.SetColumn(2, forward);
}

CSceneToySea* AsSea(CMwNod* nod)
{
    return nod && nod->IsKindOf(CSceneToySea::ClassId) ? static_cast<CSceneToySea*>(nod) : nullptr;
}
} // namespace

// ---- Heel ----

f32 CSceneToyBoat::ComputeGite(f32 incidentAngle, f32 windSpeed, u32 sailSet)
{
    // Worked: curve 0.2 at wind 10 gives d = 0.2 x 1.0 = 0.2; a negative angle negates it and the
    // spinnaker doubles it. The sign is then flipped and clamped to a quarter turn, so angle -0.5
    // gives heel +0.2.
    f32 heel = 0.0f;
    u32 lower = 0;
    m_Performance.GetGiteCurve().GetValue(std::fabs(incidentAngle), heel, lower);
    f32 d = heel * (windSpeed * 0.05f + 0.5f);
    if (incidentAngle < 0.0f)
        d = -d;
    if (sailSet == Sail_Spi)
        d *= 2.0f;
    if (d <= -HalfPi)
        return HalfPi;
    if (d >= HalfPi)
        return -HalfPi;
    return -d;
}

void CSceneToyBoat::UpdateCurveGite(f32 incidentAngle, f32 windSpeed)
{
    // Sail state 1, which capsizing also sets, gives no curve heel unless the spinnaker is flown.
    if (m_eSailState == 1 && m_eVoile != Sail_Spi)
    {
        m_fCurveGite = 0.0f;
        return;
    }
    // The spinnaker doubles the heel only with trimmed sheets.
    const u32 set = m_eSailState == 0 ? m_eVoile : Sail_VoileAvant;
    m_fCurveGite = ComputeGite(incidentAngle, windSpeed, set);
}

f32 CSceneToyBoat::ComputeLofTerm(f32 heel, u32 sailSet, u32 capsized, f32 dt) const
{
    // Heel to the fifth power keeps its sign. Worked: heel 0.5 gives 0.03125 x coefficient x dt x
    // 10.
    if (sailSet != Sail_Spi || capsized != 0)
        return 0.0f;
    const f32 h2 = heel * heel;
    return h2 * h2 * heel * m_BoatParam->m_fGiteLofCoef * dt * 10.0f;
}

f32 CSceneToyBoat::ComputeGiteSpeedFactor(f32 heel) const
{
    // Worked for heel h: up to 0.16 the factor is 1; from 1.02 c at 0.16 it grows to 1 + c near
    // 0.3, then falls from 1 + 0.95 c to 1 - 0.19 c at 0.87. With a wreck angle of 1.2, h = 1.0
    // gives (1 - 0.2 / 0.33) x (1 - 0.19 c) = 0.39 x (1 - 0.19 c); at the wreck angle and beyond
    // it is 0.
    if (m_bAutoTrim)
        return 1.0f;
    const f32 h = std::fabs(heel);
    const f32 c = m_BoatParam->m_fCoefAccelCataGite;
    const f32 w = m_BoatParam->m_fWreckAngle;
    if (h <= 0.16f)
        return 1.0f;
    if (h < 0.3f)
        return 1.0f + (7.0f * h - 1.1f) * c;
    if (h < 0.87f)
        return 1.0f + (1.55f - 2.0f * h) * c;
    if (h < w)
        return (1.0f - std::min(1.0f, w - h) / (w - 0.87f)) * (1.0f - 0.19f * c);
    return 0.0f;
}

void CSceneToyBoat::UnWreckShip()
{
    // Only a capsized boat past UnwreckMinHeel asks for recovery, and only once until it is
    // cleared.
    if (m_bCapsized && !m_bUnwreckRequested && std::fabs(m_fGite) > UnwreckMinHeel)
        m_bUnwreckRequested = 1;
}

void CSceneToyBoat::UpdateGite(f32 dt)
{
    const GmIso4* placed = GetLocation(nullptr);
    if (!placed)
        return;
    GmIso4 location = *placed;
    const CBoatParam& param = *m_BoatParam;
    GmVec3 lateral = location.m_Rot.GetColumn(0);
    const GmVec3 up = location.m_Rot.GetColumn(1);
    const GmVec3 forward = location.m_Rot.GetColumn(2);

    // The heel the boat has now, beyond a quarter turn once upside down.
    f32 r = SafeAsin(lateral.y);
    // Upside down, the heel is carried past a quarter turn, e.g. asin 0.3 becomes Pi - 0.3 = 2.84.
    if (up.y < 0.0f)
        r = r >= 0.0f ? Pi - r : -Pi - r;

    const f32 wreck = param.m_fWreckAngle;
    const bool multihull = param.m_BoatType != CBoatParam::BoatType_MonoCoque;
    if (m_bCapsized)
    {
        if (m_bUnwreckRequested)
        {
            m_fGiteTarget = 0.0f;
            // Capsize and request both clear once the heel is back within RecoveredHeel of
            // upright.
            if (m_fGite > -RecoveredHeel && m_fGite < RecoveredHeel)
                m_bCapsized = m_bUnwreckRequested = 0;
        }
        else
            m_fGiteTarget = r >= 0.0f ? Pi : -Pi;
    }
    else if (r > wreck || r < -wreck)
    {
        // Past the wreck angle a multihull capsizes and drops its sails, while a monohull's target
        // is held at the wreck angle.
        const f32 side = r > wreck ? 1.0f : -1.0f;
        if (multihull)
        {
            m_fGiteTarget = side * Pi;
            m_bCapsized = 1;
            m_eSailState = 1;
        }
        else
            m_fGiteTarget = side * wreck;
    }
    else
    {
        UpdateCurveGite(m_fIncidentWindDir, m_fVentIntense);
        if (m_bAutoTrim)
            m_fGiteTarget = m_fCurveGite;
        else
        {
            // How far the mainsail's sheet stands from its target.
            const f32 s1 = m_Voiles[Sail_GrandVoile].m_TargetSheetAngle;
            const f32 s2 = m_Voiles[Sail_GrandVoile].m_CurrentSheetAngle;
            const f32 j = 1.0f / HalfPi;
            f32 f = 0.0f;
            // Worked: target 0.5 and current sheet 0.3 give f = 0.2 x 0.637 x 10 + 1 = 2.27. A
            // zero denominator in the other branches gives f = 0.
            if (s2 >= 0.0f && s2 < s1)
                f = (s1 - s2) * j * 10.0f + 1.0f;
            else if (s2 >= 0.0f)
            {
                const f32 v = -m_fIncidentWindDir - s1;
                f = v == 0.0f ? 0.0f : 1.0f - (s2 - s1) / v;
            }
            else if (s2 > s1)
                f = 1.0f - (s1 - s2) * j * 10.0f;
            else
            {
                const f32 v = s1 + m_fIncidentWindDir;
                f = v == 0.0f ? 0.0f : 1.0f + (s2 - s1) / v;
            }
            // The target shrinks as the heel grows and is zero at a quarter turn.
            m_fGiteTarget = (1.0f - std::fabs(m_fGite) / HalfPi) * f * m_fCurveGite;
        }
    }

    // The wind rocks the boat.
    m_fGiteClock += dt;
    const f32 wf = m_fWindFactor;
    m_fGiteTarget += std::sin((m_fGiteClock + m_fOscillationPhase) * param.m_SpeedOscillationGite * wf) *
                     param.m_fAngleOscillationGite * wf;

    // The boat covers this fraction of the gap per step, e.g. inertia 2 and dt 0.1 close 20%; a
    // product of 1 or more reaches the target at once.
    const f32 delta = (m_fGiteTarget - r) * std::clamp(param.m_fGiteInertia * dt, 0.0f, 1.0f);
    TurnAboutHorizontal(lateral, forward, delta);
    SetAxes(location.m_Rot, lateral, forward);
    // The new heel is taken as r plus the turn, not read back from the rebuilt axes.
    m_fGite = r + delta;
    m_fLofTerm = ComputeLofTerm(m_fGite, m_eVoile, m_bCapsized, dt);
    if (m_fLofTerm != 0.0f)
        location.m_Rot.RotateY(m_fLofTerm);

    const f32 h = std::fabs(m_fGite);
    m_fGiteSpeedFactor = ComputeGiteSpeedFactor(h);

    // A multihull lifting a hull sails faster.
    m_fAccelFactor = 1.0f;
    if (param.m_BoatType == CBoatParam::BoatType_Catamaran ||
        param.m_BoatType == CBoatParam::BoatType_Trimaran)
    {
        const f32 width = param.m_fBoatWidth;
        // Worked: width 4 and heel 0.3 give a horizontal float offset of 3.82 and a lift of 1.18;
        // on a trimaran FlotteurDeltaHeight is subtracted, and a negative or NaN lift becomes 0.
        m_fFloatOffset[0] = width * std::cos(h);
        f32 lift = width * std::sin(h);
        if (param.m_BoatType == CBoatParam::BoatType_Trimaran)
        {
            lift -= param.m_fFlotteurDeltaHeight;
            if (!(lift > 0.0f))
                lift = 0.0f;
        }
        m_fFloatOffset[1] = lift;
        if (lift > 0.0f)
        {
            m_fAccelFactor = 2.0f;
            // With a sea the lift is added to the current height; without one the height is set to
            // the lift itself.
            location.m_Trans.y = m_Sea ? location.m_Trans.y + lift : lift;
        }
    }
    SetLocation(location);
}

// ---- Hull points ----

void CSceneToyBoat::CollectHullPoints()
{
    // Gathers the vertices of every 3D visual under the "Assiette" tree, merging near duplicates,
    // then keeps their mean and variance in x and z for the slope fit. Without that tree the
    // previous points stay.
    CPlugTree* root = GetTree();
    CPlugTree* hull = root ? root->FindById(MwId::CreateFromName("Assiette")) : nullptr;
    if (!hull)
    {
        LogLine.Clear();
        LogLine << "Tree Assiette not found\r\n";
        LogFlush();
        return;
    }

    std::vector<GmVec3> points;
    s32 counter = hull->WalkAllBegin();
    // WalkAllNext advances the counter itself, so skipping a tree with no 3D visual still moves
    // the walk on until -1.
    while (counter != -1)
    {
        const auto* visual = dynamic_cast<const CPlugVisual3D*>(hull->WalkAllNext(counter)->GetVisual());
        if (!visual)
            continue;
        const CPlugVertex* vertices = visual->GetVertices();
        for (u32 i = 0; i < visual->GetVertexCount(); ++i)
        {
            const GmVec3& p = vertices[i].m_Position;
            // Each vertex is checked against every point kept so far, so the cost grows with the
            // square of the count.
            if (std::none_of(points.begin(), points.end(), [&](const GmVec3& q) { return q.IsNear(p); }))
                points.push_back(p);
        }
    }

    const u32 n = static_cast<u32>(points.size());
    m_HullPoints.Clear();
    m_HullPoints.SetCount(n);
    f32 sumX = 0.0f, sumZ = 0.0f;
    for (u32 i = 0; i < n; ++i)
    {
        // The fourth value, the sea height, starts at 0 and is filled in by SampleSea.
        m_HullPoints[i] = SHullPoint{points[i].x, points[i].y, points[i].z, 0.0f};
        sumX += points[i].x;
        sumZ += points[i].z;
    }
    // Means and variances are divided by n and are zero with no points. Worked: x values -1 and 1
    // give mean 0 and variance 1.
    m_fHullMeanX = n ? sumX / static_cast<f32>(n) : 0.0f;
    m_fHullMeanZ = n ? sumZ / static_cast<f32>(n) : 0.0f;
    f32 varX = 0.0f, varZ = 0.0f;
    for (u32 i = 0; i < n; ++i)
    {
        const f32 dx = points[i].x - m_fHullMeanX;
        const f32 dz = points[i].z - m_fHullMeanZ;
        varX += dx * dx;
        varZ += dz * dz;
    }
    m_fHullVarianceX = n ? varX / static_cast<f32>(n) : 0.0f;
    m_fHullVarianceZ = n ? varZ / static_cast<f32>(n) : 0.0f;
}

// ---- Flotation ----

void CSceneToyBoat::UpdateFlotation(f32 dt)
{
    // Without points there is no mean to float at: height and attitude stay.
    if (!AsSea(m_Sea.Get()) || m_HullPoints.GetCount() == 0 || !GetLocation(nullptr))
        return;
    // Sampling comes first because FloatOnSea reads the heights and the mean it stores.
    SampleSea();
    FloatOnSea(dt);
}

void CSceneToyBoat::SampleSea()
{
    CSceneToySea* sea = AsSea(m_Sea.Get());
    const GmIso4* location = GetLocation(nullptr);
    const u32 n = m_HullPoints.GetCount();
    if (!sea || !location || n == 0)
        return;
    f32 sum = 0.0f;
    // Each point is placed in the world and the sea height under its x and z is stored in the
    // point.
    for (SHullPoint& point : m_HullPoints)
    {
        GmVec3 world;
        world.SetTransformed(GmVec3{point.m_X, point.m_Y, point.m_Z}, *location);
        sea->GetHeight(world.x, world.z, point.m_SeaHeight);
        sum += point.m_SeaHeight;
    }
    m_fHullMeanSeaHeight = sum / static_cast<f32>(n);

    const CBoatParam& param = *m_BoatParam;
    if (param.m_BoatType != CBoatParam::BoatType_Trimaran)
        return;
    // The lifted float may ride higher than the hull.
    const f32 l = m_bStarboardWind ? m_fFloatOffset[0] : -m_fFloatOffset[0];
    const f32 half = m_RealBoatLength / 2.0f;
    f32 floatSum = 0.0f;
    for (f32 z : {half, 0.0f, -half})
    {
        GmVec3 world;
        world.SetTransformed(GmVec3{l, 0.0f, z}, *location);
        f32 height = 0.0f;
        sea->GetHeight(world.x, world.z, height);
        floatSum += height;
    }
    const f32 floatHeight = floatSum / 3.0f - param.m_fFlotteurDeltaHeight;
    // The float lowered by its delta height replaces the hull mean only when it rides higher.
    if (floatHeight > m_fHullMeanSeaHeight)
        m_fHullMeanSeaHeight = floatHeight;
}

void CSceneToyBoat::ComputeSeaSlopes(f32& pitchSlope, f32& rollSlope) const
{
    // A least-squares slope of sea height against z and x, turned into an angle. Worked: z = -1
    // and 1 with heights 0 and 0.2 give byZ = 0.2, divided by 2 points and a variance of 1 gives
    // atan(0.1) = 0.0997. A variance within VarianceEpsilon leaves that slope at 0.
    pitchSlope = rollSlope = 0.0f;
    const u32 n = m_HullPoints.GetCount();
    if (n == 0)
        return;
    f32 byZ = 0.0f, byX = 0.0f;
    for (const SHullPoint& point : m_HullPoints)
    {
        const f32 dh = point.m_SeaHeight - m_fHullMeanSeaHeight;
        byZ += dh * (point.m_Z - m_fHullMeanZ);
        byX += dh * (point.m_X - m_fHullMeanX);
    }
    const f32 count = static_cast<f32>(n);
    if (std::fabs(m_fHullVarianceZ) >= VarianceEpsilon)
        pitchSlope = std::atan(byZ / count / m_fHullVarianceZ);
    if (std::fabs(m_fHullVarianceX) >= VarianceEpsilon)
        rollSlope = std::atan(byX / count / m_fHullVarianceX);
}

void CSceneToyBoat::FloatOnSea(f32 dt)
{
    const GmIso4* placed = GetLocation(nullptr);
    if (!placed || m_HullPoints.GetCount() == 0)
        return;
    GmIso4 location = *placed;
    const CBoatParam& param = *m_BoatParam;
    f32 pitchSlope = 0.0f, rollSlope = 0.0f;
    ComputeSeaSlopes(pitchSlope, rollSlope);

    // A zero m_fFlottaison leaves the height alone. Rising is limited per step while sinking
    // snaps, e.g. rest 1, height 0.5, rate 2, dt 0.1 gives 0.7.
    if (param.m_fFlottaison != 0.0f)
    {
        const f32 rest = m_fHullMeanSeaHeight + param.m_fOffsetHauteur;
        const f32 e = rest - location.m_Trans.y;
        if (e > 0.0f)
            location.m_Trans.y += std::min(e, param.m_fFlottaison * dt);
        else
            location.m_Trans.y = rest;
    }

    GmVec3 lateral = location.m_Rot.GetColumn(0);
    GmVec3 forward = location.m_Rot.GetColumn(2);
    m_fPitch = SafeAsin(-forward.y);
    m_fRoll = SafeAsin(lateral.y);

    if (param.m_fCoefTangage != 0.0f && !m_bCapsized)
    {
        m_fPitchClock += dt;
        const f32 wf = m_fWindFactor;
        const f32 t = pitchSlope;
        const f32 a =
            t + wf * std::sin((m_fPitchClock + m_fOscillationPhase) * param.m_SpeedOscillationTangage * wf) *
                    param.m_fAngleOscillationTangage;
        const f32 k = std::clamp(param.m_fInertieTangage * dt, 0.0f, 1.0f);
        // The result is kept within PitchSlopeBand of the sea slope, and only its offset from the
        // target is turned. Worked: a = 0.1, pitch 0, k 0.5 and coefficient 1 give d = 0.05, a
        // turn of -0.05.
        const f32 d = std::clamp(a + k * (-a - m_fPitch) * param.m_fCoefTangage, t - PitchSlopeBand,
                                 t + PitchSlopeBand);
        TurnAboutHorizontal(forward, lateral, d - a);
        m_fPitch += d - a;
    }
    if (param.m_fCoefRoulis != 0.0f && !m_bCapsized)
    {
        const f32 limit = param.m_fCoefRoulis * dt;
        // Roll moves towards the sea's roll slope by at most m_fCoefRoulis x dt per step, e.g. a
        // gap of 0.3 with 1 x 0.1 moves 0.1.
        const f32 d = std::clamp(rollSlope - m_fRoll, -limit, limit);
        TurnAboutHorizontal(lateral, forward, d);
    }

    // Axes are rebuilt only when a turn could have been applied; while capsized the attitude set
    // by UpdateGite is kept.
    if ((param.m_fCoefTangage != 0.0f || param.m_fCoefRoulis != 0.0f) && !m_bCapsized)
        SetAxes(location.m_Rot, lateral, forward);
    SetLocation(location);
}
