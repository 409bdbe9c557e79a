// The motorbike's simulation step and its engine speed curve.
#include "anim/FuncKeysSkel.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsContact.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsItem.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/toys/SceneMotorbikeEnvMaterial.h"
#include "scene/toys/SceneToyMotorbike.h"

#include <algorithm>
#include <cmath>

namespace
{
// Runs one simulation step of the motorbike and models its engine speed as a curve over a time
// parameter. StepPhysics reads the game clock and calls Simulate. Simulate rebuilds the current
// state from the previous one and ramps the steer input. If the rider has not fallen and a body
// exists, it then runs a fixed chain of helpers that share one SimulationStep record: read motion,
// sort contacts, decide ground, drive or fly, turn the body, pose the drawing. Forces are gathered
// in m_StepForce, and rotations are gathered in step.m_Location, which is written to the body once
// per step. MotorbikeEngine keeps its value continuous across mode changes by inverting the curve
// it switches to.
constexpr f32 PhysicsPi = 3.14159265f;
constexpr f32 PhysicsTwoPi = 6.2831855f;
constexpr f32 NormalLoadGravity = 35.f;
constexpr f32 BrakeModelFactor = 6.5f;
constexpr f32 MaxDrivingTerm = 100.f;
constexpr f32 SquaredLengthTolerance = 1e-10f;
// exp of more than this is out of f32's range.
constexpr f32 ExpArgumentLimit = 80.f;

// Row i of m dotted with v. ReadKinematics reads the columns of the rotation as the bike's axes,
// so this takes bike-axis vectors into world axes.
GmVec3 Mul(const GmMat3& r, const GmVec3& v)
{
    return {r.m[0] * v.x + r.m[1] * v.y + r.m[2] * v.z, r.m[3] * v.x + r.m[4] * v.y + r.m[5] * v.z,
            r.m[6] * v.x + r.m[7] * v.y + r.m[8] * v.z};
}

// Multiplies by the transpose, which for a rotation is its inverse, taking world vectors into bike
// axes.
GmVec3 MulTransposed(const GmMat3& r, const GmVec3& v)
{
    return {r.m[0] * v.x + r.m[3] * v.y + r.m[6] * v.z, r.m[1] * v.x + r.m[4] * v.y + r.m[7] * v.z,
            r.m[2] * v.x + r.m[5] * v.y + r.m[8] * v.z};
}

// Normalised in place when long enough; false (unchanged) otherwise.
bool NormaliseIfLong(GmVec3& v)
{
    const f32 squared = v.GetSquaredLength();
    // The tolerance is on the squared length, so lengths below 1e-5 count as zero. The negated
    // comparison also rejects NaN.
    if (!(squared > SquaredLengthTolerance))
        return false;
    v *= 1.f / std::sqrt(squared);
    return true;
}

GmMat3 RotationX(f32 a)
{
    GmMat3 m = GmMat3Identity;
    m.RotateX(a);
    return m;
}

GmMat3 RotationZ(f32 a)
{
    GmMat3 m = GmMat3Identity;
    m.RotateZ(a);
    return m;
}

// a then b: the matrix b a.
GmMat3 Then(const GmMat3& a, const GmMat3& b)
{
    GmMat3 m;
    m.SetProduct(a, b);
    return m;
}

f32 ElapsedSeconds(u32 now, u32 since)
{
    // The u32 difference wraps, and the s32 cast turns it into a signed gap, so a 'since' later
    // than 'now' gives a negative value: now 1000, since 1500 gives -0.5 s.
    return static_cast<f32>(static_cast<s32>(now - since)) * 0.001f;
}

f32 SafeExp(f32 x)
{
    // Only large arguments are capped; very negative ones simply tend to 0.
    return std::exp(std::min(x, ExpArgumentLimit));
}

// The angle less whole turns; a value that is not finite is left.
f32 WrapAngle(f32 angle)
{
    // Angles at or below 2π, negatives included, pass unchanged; only larger ones fold. For
    // example, 7.0 becomes about 0.717.
    if (!std::isfinite(angle) || angle <= PhysicsTwoPi)
        return angle;
    return std::fmod(angle, PhysicsTwoPi);
}
} // namespace

// ---------------------------------------------------------------- engine curve

f32 MotorbikeEngine::GetValue() const
{
    // In Rising mode the value approaches m_RPMMax as time grows: with m_RPMCoef 1 and time 1 it
    // is about 0.632 of the maximum. Falling mode uses the scale and exponent fitted by SetValue.
    switch (m_Mode)
    {
    case Mode_Rising:
        return m_RPMMax * (1.f - std::exp(-m_RPMCoef * m_CurveTime));
    case Mode_Falling:
        return m_DecayScale * (1.f - std::exp(-m_DecayExponent * m_CurveTime));
    default:
        return m_FixedValue;
    }
}

void MotorbikeEngine::SetValue(f32 x)
{
    // The clamp keeps 1 - x/m_RPMMax in [0, 1]. At x equal to the maximum, the log gives an
    // infinite time, so the old time is kept; a zero maximum gives NaN and is also ignored.
    x = std::clamp(x, 0.f, std::max(m_RPMMax, 0.f));
    switch (m_Mode)
    {
    case Mode_Rising:
    {
        // Inverts x = max(1 - e^(-ct)): with max 1000, c 2 and x 500, time = ln 2 / 2 ≈ 0.347.
        const f32 time = -std::log(1.f - x / m_RPMMax) / m_RPMCoef;
        if (std::isfinite(time))
            m_CurveTime = time;
        break;
    }
    case Mode_Falling:
    {
        // Restarts the curve at time 1 with scale x/W and exponent -ln(1-W), so GetValue gives
        // scale·(1-(1-W)) = x at once. The negative rate then carries time to 0, where the value
        // is 0, in m_RPMDecDuration seconds at speed factor 1.
        const f32 rate = -1.f / m_RPMDecDuration;
        const f32 scale = x / m_RPMDecWantedVal;
        const f32 exponent = -std::log(1.f - m_RPMDecWantedVal);
        // Nothing changes unless all three are finite; for example, W of 0 makes the scale
        // infinite.
        if (std::isfinite(rate) && std::isfinite(scale) && std::isfinite(exponent))
        {
            m_CurveTime = 1.f;
            m_DecayRate = rate;
            m_DecayScale = scale;
            m_DecayExponent = exponent;
        }
        break;
    }
    default:
        m_FixedValue = x;
        break;
    }
}

void MotorbikeEngine::SetMode(u32 mode)
{
    // The same mode is a no-op; StepEngine calls this every step, and refitting would restart the
    // falling curve at time 1 each time.
    if (mode == m_Mode)
        return;
    // The value is read under the old mode before switching, so the new curve starts where the old
    // one ended.
    const f32 x = GetValue();
    m_Mode = mode;
    SetValue(std::isfinite(x) ? x : 0.f);
}

// Rising time moves forward by dt·m_RiseTimeScale, and falling time moves back by
// dt·m_DecaySpeedFactor·|m_DecayRate|, floored at 0. Other modes leave time unchanged, and a
// non-finite result is dropped.
void MotorbikeEngine::Step(f32 dt)
{
    f32 time = m_CurveTime;
    if (m_Mode == Mode_Rising)
        time += dt * m_RiseTimeScale;
    else if (m_Mode == Mode_Falling)
    {
        time += dt * m_DecaySpeedFactor * m_DecayRate;
        if (time < 0.f)
            time = 0.f;
    }
    if (std::isfinite(time))
        m_CurveTime = time;
}

// ---------------------------------------------------------------- simulation step

void CSceneToyMotorbike::StepPhysics()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Without a command-buffer core no step runs at all.
    if (!core)
        return;
    const CMwGameClock& clock = core->GetClock();
    Simulate(*clock.GetStepTime(), clock.GetStepPeriod());
}

// The values one simulation step shares between its parts.
struct CSceneToyMotorbike::SimulationStep
{
    // The game clock in ms, used against the contact and skid times.
    u32 m_Now = 0;
    f32 m_Dt = 0.f;
    // A null m_Body makes Simulate skip everything except impacts, wheels and sounds.
    CHmsItem* m_Item = nullptr;
    CHmsCorpus* m_Corpus = nullptr;
    CHmsDynaBody* m_Body = nullptr;
    CPlugSolid* m_Solid = nullptr;
    // The body's location, changed by the step, and the rotation and
    // translation it had at the start.
    GmIso4 m_Location;
    GmMat3 m_Rot;
    GmVec3 m_Trans{0.f, 0.f, 0.f};
    // The velocity in world and bike axes, and the bike's axes.
    GmVec3 m_WorldVelocity{0.f, 0.f, 0.f};
    GmVec3 m_Velocity{0.f, 0.f, 0.f};
    GmVec3 m_X{0.f, 0.f, 0.f};
    GmVec3 m_Y{0.f, 0.f, 0.f};
    GmVec3 m_Z{0.f, 0.f, 0.f};
    f32 m_Mass = 0.f;
    // The contacts of the main placement.
    GmVec3 m_GroundNormalSum{0.f, 0.f, 0.f};
    GmVec3 m_GroundPointSum{0.f, 0.f, 0.f};
    u32 m_GroundCount = 0;
    // Stays at this default unless the mean wall normal can be normalised.
    GmVec3 m_WallNormal{0.f, 1.f, 0.f};
    GmVec3 m_WallPoint{0.f, 0.f, 0.f};
    u32 m_WallCount = 0;
    // Set by any contact, ground or wall, whose normal faces within 45° of the bike's backward
    // axis.
    bool m_FrontalHit = false;
    // True while the wheel's last ground contact lies within m_KeepContactDuration.
    bool m_FrontOnGround = false;
    bool m_BackOnGround = false;
    // On the ground: its material, the normal load and the lateral force.
    const CSceneMotorbikeEnvMaterial* m_GroundMaterial = nullptr;
    f32 m_NormalLoad = 0.f;
    f32 m_Lateral = 0.f;
    // The steering: the yaw axis, the road's share and the steer input.
    GmVec3 m_YawAxis{0.f, 0.f, 0.f};
    // The dot of the bike's X axis with the ground normal, which adds m_RoadSteerCoef·dt to the
    // yaw in SteerAboutPivot.
    f32 m_Road = 0.f;
    f32 m_Steer = 0.f;
};

void CSceneToyMotorbike::Simulate(u32 now, u32 periodMs)
{
    SimulationStep step;
    step.m_Now = now;
    // Period in seconds: 10 ms gives 0.01.
    step.m_Dt = static_cast<f32>(periodMs) * 0.001f;
    step.m_Item = GetItem();
    // Cleared before the early returns, so zombie and V2 steps leave no force behind.
    m_StepForce = GmVec3{0.f, 0.f, 0.f};

    // The previous state; a "MotoV2" bike is a plain rigid body.
    if (IsZombie())
        return;
    // StartState builds the current state from this copy. A V2 bike returns right after it, so its
    // current state keeps the last computed values.
    m_PreviousState = m_CurrentState;
    if (m_MotoVersion == MotoVersion_V2)
        return;

    StartState();
    StepSteerRamp(periodMs);

    step.m_Corpus = step.m_Item->GetMainCorpus();
    step.m_Body = step.m_Corpus ? step.m_Corpus->GetBody() : nullptr;

    // A fallen rider (or a bike without a body) only checks impacts.
    if (!m_IsFallen && step.m_Body)
    {
        // The order matters. FindGround needs the sums from SortContacts and sets the OnGround
        // flag for the branch. StepEngine sets the mass, solid and default yaw settings that the
        // branches override. SteerAboutPivot writes the location only after the rotations from
        // RightOnGround, and StepAirborne copies the final location.
        ReadKinematics(step);
        SortContacts(step);
        FindGround(step);
        StepEngine(step);
        if (m_CurrentState.Has(MotorbikeState::Flag_OnGround))
            StepOnGround(step);
        else
            StepInAir(step);
        CheckWallFall(step);
        ApplyBumpDrag(step);
        SteerAboutPivot(step);
        PoseDrawing(step);
        StepAirborne(step);
        StartTrick();
    }

    // Runs even for a fallen rider or a bike without a body.
    CheckImpacts(step);
    SpinWheels(step);
    StepSounds(m_PreviousState, m_CurrentState, true);
}

void CSceneToyMotorbike::StartState()
{
    // Apart from the wheel angles, lean, wheelie flag and brake carried here, the state starts
    // from ResetState. The engine speed is read before this step's engine update.
    const MotorbikeState& previous = m_PreviousState;
    MotorbikeState& current = m_CurrentState;
    ResetState(current);
    current.m_Airborne = m_AirborneSpring.m_Value;
    current.m_EngineSpeed = m_Engine.GetValue();
    current.m_FrontWheelAngle = previous.m_FrontWheelAngle;
    current.m_BackWheelAngle = previous.m_BackWheelAngle;
    current.m_Lean = previous.m_Lean;
    current.Set(MotorbikeState::Flag_Wheeling, previous.Has(MotorbikeState::Flag_Wheeling));
    current.m_Brake = m_InputBrake;
}

void CSceneToyMotorbike::StepSteerRamp(u32 periodMs)
{
    // As many ms to reach the input as the speed's share of MaxSpeed gives of
    // InputSteerReachMaxDuration, forward or backward.
    m_SteerRampTarget = m_InputSteer;
    f32 steps = 0.f;
    // Ramp length in ms grows with speed: duration 500, m_MaxSpeed 100 and speed 40 give 200
    // steps. Below a speed of 0.2 this is under one step, so the steer jumps straight to the
    // input.
    if (m_MaxSpeed > 0.f)
        steps = std::trunc(static_cast<f32>(m_InputSteerReachMaxDuration) / m_MaxSpeed *
                           std::fabs(m_PreviousState.m_ForwardSpeed));
    // The cap keeps the cast inside u32.
    m_SteerRampSteps = std::isfinite(steps) && steps >= 1.f ? static_cast<u32>(std::min(steps, 4.0e9f)) : 0u;
    if (m_SteerRampSteps == 0)
    {
        m_SteerRampValue = m_SteerRampTarget;
        m_SteerRampRate = 0.f;
    }
    else
        m_SteerRampRate = (m_SteerRampTarget - m_SteerRampValue) / static_cast<f32>(m_SteerRampSteps);
    // A period longer than the ramp overshoots; the test below snaps the value to the target.
    m_SteerRampValue += static_cast<f32>(periodMs) * m_SteerRampRate;
    if ((m_SteerRampRate > 0.f && m_SteerRampValue > m_SteerRampTarget) ||
        (m_SteerRampRate < 0.f && m_SteerRampValue < m_SteerRampTarget))
    {
        m_SteerRampValue = m_SteerRampTarget;
        m_SteerRampRate = 0.f;
    }
}

void CSceneToyMotorbike::ReadKinematics(SimulationStep& step)
{
    step.m_Location = step.m_Body->GetNewerState().m_Location;
    step.m_Rot = step.m_Location.m_Rot;
    step.m_Trans = step.m_Location.m_Trans;
    // The previous step's world velocity, kept so CheckWallFall can measure speed from before this
    // step's contacts.
    m_VelocityBefore = m_LastVelocity;
    step.m_WorldVelocity = step.m_Body->GetLinearVelocity();
    m_LastVelocity = step.m_WorldVelocity;
    step.m_Velocity = MulTransposed(step.m_Rot, step.m_WorldVelocity);
    // Velocity in bike axes, whose z is the forward speed.
    m_CurrentState.m_ForwardSpeed = step.m_Velocity.z;
    step.m_X = step.m_Rot.GetColumn(0);
    step.m_Y = step.m_Rot.GetColumn(1);
    step.m_Z = step.m_Rot.GetColumn(2);
}

void CSceneToyMotorbike::SortContacts(SimulationStep& step)
{
    // Contacts of the main placement: ground or wall.
    const u32 now = step.m_Now;
    MotorbikeState& current = m_CurrentState;
    GmVec3 wallNormalSum{0.f, 0.f, 0.f}, wallPointSum{0.f, 0.f, 0.f};
    const f32 groundCos = std::cos(m_GroundToleranceAngle);
    const f32 frontalCos = std::cos(PhysicsPi / 4.f);
    const u32 materialCount = m_EnvMaterials.GetCount();
    for (const CHmsContact& contact : step.m_Corpus->GetContacts())
    {
        const GmVec3& n = contact.m_Normal;
        // Low byte of the surface id is the material index, next byte its class. An index past the
        // material list falls back to material 0, and the last ground contact's material wins.
        const u32 materialIndex = contact.m_OtherSurfaceId & 0xFFu;
        const u32 materialClass = (contact.m_OtherSurfaceId >> 8) & 0xFFu;
        // Normals are in bike axes: a contact counts as ground within m_GroundToleranceAngle of
        // the bike's up axis (tolerance 0.5 rad gives cos 0.878), or, in walled worlds, whenever
        // its class byte is 0.
        if ((m_IsWallInEnv && materialClass == 0) || n.y > groundCos)
        {
            // Only ground contacts refresh the wheels' contact times.
            if (contact.m_OwnTree && contact.m_OwnTree == m_FrontSphereNode)
                m_FrontWheelContactTime = now;
            if (contact.m_OwnTree && contact.m_OwnTree == m_BackSphereNode)
                m_BackWheelContactTime = now;
            current.m_GroundMaterial = materialIndex < materialCount ? materialIndex : 0;
            step.m_GroundNormalSum += n;
            step.m_GroundPointSum += contact.m_Point;
            ++step.m_GroundCount;
        }
        else
        {
            wallNormalSum += n;
            wallPointSum += contact.m_Point;
            ++step.m_WallCount;
        }
        if (-n.z > frontalCos)
            step.m_FrontalHit = true;
    }

    // Walls.
    if (step.m_WallCount)
    {
        // Opposing walls can cancel to a mean too short to normalise. The wall count is then
        // zeroed, so later helpers see no wall.
        GmVec3 mean = wallNormalSum * (1.f / static_cast<f32>(step.m_WallCount));
        if (NormaliseIfLong(mean))
        {
            step.m_WallNormal = Mul(step.m_Rot, mean);
            step.m_WallPoint =
                Mul(step.m_Rot, wallPointSum * (1.f / static_cast<f32>(step.m_WallCount))) + step.m_Trans;
        }
        else
            step.m_WallCount = 0;
    }
}

void CSceneToyMotorbike::FindGround(SimulationStep& step)
{
    // Ground, with the grace time and, outside walled worlds, walls taken for
    // ground after a while.
    const u32 now = step.m_Now;
    const u32 groundCount = step.m_GroundCount;
    MotorbikeState& current = m_CurrentState;
    GmVec3 groundMean =
        groundCount ? step.m_GroundNormalSum * (1.f / static_cast<f32>(groundCount)) : GmVec3{0.f, 0.f, 0.f};
    // Three cases: a fresh ground mean sets the normal, point and contact time. Within the grace
    // time only the flag is set. Outside walled worlds, after m_WallAsGroundDelay ms without
    // ground, a wall is taken as ground and counts as fresh contact.
    if (groundCount && NormaliseIfLong(groundMean))
    {
        current.m_GroundNormal = Mul(step.m_Rot, groundMean);
        current.m_GroundPoint =
            Mul(step.m_Rot, step.m_GroundPointSum * (1.f / static_cast<f32>(groundCount))) + step.m_Trans;
        current.Set(MotorbikeState::Flag_OnGround, true);
        m_LastGroundContactTime = now;
    }
    else if (now < m_LastGroundContactTime + m_KeepContactDuration)
        current.Set(MotorbikeState::Flag_OnGround, true);
    else if (!m_IsWallInEnv && static_cast<f32>(now - m_LastGroundContactTime) > m_WallAsGroundDelay &&
             step.m_WallCount)
    {
        current.m_GroundNormal = step.m_WallNormal;
        current.m_GroundPoint = step.m_WallPoint;
        current.Set(MotorbikeState::Flag_OnGround, true);
        m_LastGroundContactTime = now;
    }
}

void CSceneToyMotorbike::StepEngine(SimulationStep& step)
{
    // Wheels, mass, engine.
    step.m_FrontOnGround = step.m_Now < m_FrontWheelContactTime + m_KeepContactDuration;
    step.m_BackOnGround = step.m_Now < m_BackWheelContactTime + m_KeepContactDuration;
    step.m_Mass = step.m_Body->GetMassProperties().m_Mass;
    m_Engine.SetMode(m_InputGas > 0.1f ? MotorbikeEngine::Mode_Rising : MotorbikeEngine::Mode_Falling);
    // The engine is stepped before DriveOnGround may raise m_DecaySpeedFactor to 3, so hard
    // braking speeds the decay from the next step on; the reset to 1 follows.
    m_Engine.Step(step.m_Dt);
    m_Engine.m_DecaySpeedFactor = 1.f;
    m_PitchRate = 0.f;

    step.m_Solid = step.m_Item->GetSolid();
    // Air defaults: turn about the bike's Y axis at full ramp steer. StepOnGround and StepInAir
    // replace them.
    step.m_YawAxis = step.m_Y;
    step.m_Road = 0.f;
    step.m_Steer = m_SteerRampValue;
}

void CSceneToyMotorbike::StepOnGround(SimulationStep& step)
{
    const GmVec3 groundNormal = m_CurrentState.m_GroundNormal;
    // Pitch rate of "MotoV3" from the wheels' times off the ground.
    if (m_MotoVersion == MotoVersion_V3)
    {
        // Seconds since the back wheel touched minus seconds since the front did, through exp.
        // Back off 0.5 s with the front touching now gives e^0.5 - 1 ≈ 0.649, clamped to
        // ±m_MaxXAxisSpeed and applied in SteerAboutPivot.
        const f32 rate = SafeExp(ElapsedSeconds(step.m_Now, m_BackWheelContactTime)) -
                         SafeExp(ElapsedSeconds(step.m_Now, m_FrontWheelContactTime));
        m_PitchRate = std::clamp(rate, -m_MaxXAxisSpeed, m_MaxXAxisSpeed);
    }
    GripOnGround(step);
    DriveOnGround(step);
    LeanOnGround(step);
    RightOnGround(step);
    // Ground friction comes from the material, or 1 without one.
    if (step.m_Solid)
        step.m_Solid->GetMassProperties().m_LinearFluidFriction =
            step.m_GroundMaterial ? step.m_GroundMaterial->m_LinearSlowing : 1.f;
    step.m_YawAxis = groundNormal;
    step.m_Road = step.m_X.Dot(groundNormal);
}

void CSceneToyMotorbike::GripOnGround(SimulationStep& step)
{
    // Grip and skid.
    const u32 now = step.m_Now;
    MotorbikeState& current = m_CurrentState;
    const CSceneMotorbikeEnvMaterial* g = GetMaterial(current.m_GroundMaterial);
    step.m_GroundMaterial = g;
    const f32 grip = g ? g->m_Grip : 1.f;
    // Normal load from a fixed gravity term: mass 10 on flat ground gives 350. L is the sideways
    // speed times m_LateralGripGain.
    const f32 N = NormalLoadGravity * step.m_Mass * current.m_GroundNormal.y;
    f32 L = step.m_Velocity.x * m_LateralGripGain;
    const f32 Lmax = std::tan(m_GripAngle) * grip * m_GripFactor * N;
    current.Set(MotorbikeState::Flag_Skidding, false);
    // A skid records the lean for the arcade blend in PoseDrawing. It also grows L from Lmax
    // exponentially with the time since grip was last held: growth rate 2 after 0.5 s gives about
    // 2.72·Lmax.
    if (std::fabs(L) > Lmax)
    {
        m_SkidLean = current.m_Lean;
        current.Set(MotorbikeState::Flag_Skidding, true);
        L = std::copysign(Lmax, L) * SafeExp(ElapsedSeconds(now, m_LastGripTime) * m_SkidGrowthRate);
        m_LastSkidTime = now;
    }
    else
        m_LastGripTime = now;
    step.m_NormalLoad = N;
    step.m_Lateral = L;
}

void CSceneToyMotorbike::DriveOnGround(SimulationStep& step)
{
    MotorbikeState& current = m_CurrentState;
    const GmMat3& R = step.m_Rot;
    const GmVec3& v = step.m_Velocity;
    const f32 dt = step.m_Dt;
    // The driving term.
    const f32 brake = current.m_Brake;
    // Rim speed of the back wheel (rpm·π/30 is rad/s) minus forward speed, with braking cutting
    // drive and raising the speed term. Radius 0.3, 1000 rpm, v.z 20 and no brake give 31.4 - 20 =
    // 11.4; full brake gives -150.
    f32 D = m_BackWheelRadius * current.m_EngineSpeed * PhysicsPi / 30.f * (1.f - brake) -
            (1.f + BrakeModelFactor * brake) * v.z;
    if (brake > 0.5f)
        m_Engine.m_DecaySpeedFactor = 3.f;
    // The floor depends on m_KBrake: with m_KBrake 1 it is -50, so the -150 above becomes -50 and
    // flags a skid.
    const f32 floor = -10.f - 40.f * m_KBrake;
    if (D < floor)
    {
        D = floor;
        current.Set(MotorbikeState::Flag_Skidding, true);
    }
    if (D > MaxDrivingTerm)
    {
        D = MaxDrivingTerm;
        current.Set(MotorbikeState::Flag_Skidding, true);
    }
    // The force in bike axes.
    const GmVec3 drive = step.m_X.Cross(current.m_GroundNormal);
    GmVec3 f = MulTransposed(R, drive * (D * dt / (0.01f * m_ForceScale)));
    // The lateral force from GripOnGround opposes sideways motion, except under constrained
    // steering, where the sideways part is zeroed.
    f.x -= step.m_Lateral;
    if (m_IsConstrainedSteerRadius)
        f.x = 0.f;
    if (m_InputMegaGrip)
        f += MulTransposed(R, GmVec3{0.f, -m_MegaGripForce, 0.f});
    // Jump, constrained steering or the plain force.
    if (m_JumpRequested)
    {
        step.m_Item->AddImpulseAt(MulTransposed(R, m_FollowNormalSpring.m_Value * m_KJump),
                                  GmVec3{0.f, 0.f, 0.f});
        m_JumpRequested = false;
    }
    else if (m_IsConstrainedSteerRadius)
    {
        // The steer radius moves from min to max with the forward speed's share of m_MaxSpeed: a
        // quarter of it gives 0.75·min + 0.25·max.
        const f32 share = m_MaxSpeed > 0.f ? std::clamp(v.z / m_MaxSpeed, 0.f, 1.f) : (v.z > 0.f ? 1.f : 0.f);
        m_CurrentSteerRadius = (1.f - share) * m_SteerRadiusMin + share * m_SteerRadiusMax;
        m_StepForce += GmVec3{0.f, 0.f, f.z};
        const GmVec3 local = MulTransposed(R, step.m_WorldVelocity);
        // Only the forward force is kept, and the bike-axis sideways velocity is removed from the
        // body.
        step.m_Body->SetLinearVelocity(Mul(R, GmVec3{0.f, local.y, local.z}));
    }
    else
        m_StepForce += f;
}

void CSceneToyMotorbike::LeanOnGround(SimulationStep& step)
{
    MotorbikeState& current = m_CurrentState;
    // Lean from the forces ("Base").
    const f32 N = step.m_NormalLoad;
    if (m_GamePlay == GamePlay_Base)
        m_LeanSpring.m_Target = std::fabs(N) < 1e-5f ? 0.f : std::atan(step.m_Lateral / N) * m_KInclination;
    // The wheelie rule.
    const bool wheeling = (current.Has(MotorbikeState::Flag_Wheeling) ||
                           (m_PreviousState.m_Brake > 0.1f && current.m_Brake < 0.1f)) &&
                          m_InputGas > 0.8f;
    current.Set(MotorbikeState::Flag_Wheeling, wheeling);
    m_WheelieSpring.m_Stiffness = 40.f;
    m_WheelieSpring.m_Damping = 2.f * std::sqrt(40.f);
    m_WheelieSpring.m_Target = wheeling ? 1.f : 0.f;
    // The filtered ground normal.
    m_FollowNormalSpring.m_Target = current.m_GroundNormal;
    m_FollowNormalSpring.Step(step.m_Dt);
}

void CSceneToyMotorbike::RightOnGround(SimulationStep& step)
{
    // Back onto the ground.
    const GmVec3 groundNormal = m_CurrentState.m_GroundNormal;
    const GmVec3& X = step.m_X;
    const GmVec3& Z = step.m_Z;
    GmIso4& B = step.m_Location;
    if (m_MotoVersion == MotoVersion_V3)
    {
        // Normal × Z is the direction X would take if the bike sat level on the ground. The
        // 0.99999 factor keeps the acos argument inside its range.
        GmVec3 a = groundNormal.Cross(Z);
        if (NormaliseIfLong(a))
        {
            const f32 angle = std::acos(std::clamp(0.99999f * a.Dot(X), -1.f, 1.f));
            const f32 sign = X.Dot(groundNormal) > 0.f ? -1.f : 1.f;
            // Turns about the bike's own Z axis by m_RollCorrectionFactor of the angle, so each
            // step removes that share of the roll error.
            B.m_Rot = Then(RotationZ(sign * m_RollCorrectionFactor * angle), B.m_Rot);
        }
    }
    else if (m_MotoVersion == MotoVersion_V1)
    {
        // V1 rebuilds the axes outright: up becomes the filtered normal, and X and Z are
        // re-derived to keep the heading. Degenerate vectors leave the rotation unchanged.
        GmVec3 up = m_FollowNormalSpring.m_Value;
        if (NormaliseIfLong(up))
        {
            GmVec3 x = up.Cross(Z);
            if (NormaliseIfLong(x))
            {
                B.m_Rot.SetColumn(0, x);
                B.m_Rot.SetColumn(1, up);
                B.m_Rot.SetColumn(2, x.Cross(up));
            }
        }
    }
}

void CSceneToyMotorbike::StepInAir(SimulationStep& step)
{
    MotorbikeState& current = m_CurrentState;
    current.Set(MotorbikeState::Flag_Wheeling, false);
    m_WheelieSpring.m_Target = 0.f;
    if (step.m_Solid)
        step.m_Solid->GetMassProperties().m_LinearFluidFriction = m_AirSlowing;
    current.Set(MotorbikeState::Flag_Skidding, false);
    if (m_GamePlay == GamePlay_Base)
        m_LeanSpring.m_Target = 0.f;
    step.m_YawAxis = step.m_Y;
    step.m_Road = 0.f;
    // Steering in the air has a tenth of its ground effect, about the bike's Y axis, plus a
    // sideways push of m_AirControlForce per unit steer.
    step.m_Steer = 0.1f * m_SteerRampValue;
    m_StepForce += GmVec3{-m_SteerRampValue * m_AirControlForce, 0.f, 0.f};
}

void CSceneToyMotorbike::CheckWallFall(SimulationStep& step)
{
    // Falls against walls.
    if (!step.m_WallCount)
        return;
    // Speed from the previous step's velocity, saved in ReadKinematics.
    const f32 speed = m_VelocityBefore.GetLength();
    bool fall = false;
    switch (m_FallCondition)
    {
    case FallCondition_Gas:
        fall = m_InputGas > 0.8f;
        break;
    case FallCondition_SpeedAndGas:
        fall = m_InputGas > 0.8f && speed > m_FallSpeedThreshold;
        break;
    case FallCondition_SpeedAndAngle:
        // Facing into the wall: with a 30° threshold, Z·normal must be below -0.866.
        fall =
            speed > m_FallSpeedThreshold && step.m_Z.Dot(step.m_WallNormal) < -std::cos(m_FallAngleThreshold);
        break;
    default:
        break;
    }
    if (fall)
    {
        // m_IsFallen stops every later step before the physics helpers. The body is sent straight
        // up at m_FallImpulseSpeedBase.
        m_IsFallen = true;
        step.m_Body->SetLinearVelocity(GmVec3{0.f, m_FallImpulseSpeedBase, 0.f});
        m_CurrentState.Set(MotorbikeState::Flag_Wheeling, false);
    }
    // Recorded on any wall contact, fall or not, to start the bump drag.
    m_LastWallContactTime = step.m_Now;
}

void CSceneToyMotorbike::ApplyBumpDrag(SimulationStep& step)
{
    // Bump drag after a wall.
    if (step.m_Now < m_LastWallContactTime + m_BumpSlowingDuration)
    {
        // For m_BumpSlowingDuration ms after a wall, a drag of mass·m_BumpSlowing against the
        // velocity, in bike axes.
        m_StepForce += MulTransposed(step.m_Rot, step.m_WorldVelocity * (-step.m_Mass * m_BumpSlowing));
        m_CurrentState.Set(MotorbikeState::Flag_BumpDrag, true);
    }
    else
        m_CurrentState.Set(MotorbikeState::Flag_BumpDrag, false);
}

void CSceneToyMotorbike::SteerAboutPivot(SimulationStep& step)
{
    const f32 dt = step.m_Dt;
    const GmVec3& v = step.m_Velocity;
    GmIso4& B = step.m_Location;
    f32 s = step.m_Steer;
    if (m_MotoVersion == MotoVersion_V3)
        B.m_Rot = Then(RotationX(-dt * m_PitchRate), B.m_Rot);
    if (m_CurrentState.Has(MotorbikeState::Flag_Wheeling))
        s *= m_WheelingSteerCoef;
    f32 yaw = 0.f;
    if (m_IsConstrainedSteerRadius)
    {
        // Yaw equals the arc angle at the steer radius: v.z 10, radius 5 and dt 0.01 give
        // atan(0.02) ≈ 0.02 rad per unit steer. In a frontal hit, gas adds turn when the yaw is
        // near zero.
        const f32 ratio = v.z > 0.f ? v.z / m_CurrentSteerRadius : 0.f;
        yaw = -std::atan(ratio * dt) * s;
        if (std::fabs(yaw) < 0.01f && step.m_FrontalHit)
            yaw -= s * m_InputGas * dt;
    }
    else
    {
        const f32 k = step.m_FrontalHit ? 1.f - m_InputGas : 1.f;
        // e is 1 at standstill and falls with speed, so steering grows with speed. In a frontal
        // hit, k = 1 - gas lets gas turn the bike even at rest.
        f32 e = m_MaxSpeed > 0.f ? std::exp(-std::fabs(v.z) / m_MaxSpeed * m_RotationSpeedThreshold) : 0.f;
        if (!std::isfinite(e))
            e = 0.f;
        yaw = -(1.f - k * e) * m_SteerStrength * s * dt;
    }
    yaw += step.m_Road * m_RoadSteerCoef * dt;
    if (std::fabs(yaw) > 1e-7f && std::isfinite(yaw))
    {
        GmQuat q;
        q.SetScalarVector(std::cos(yaw), step.m_YawAxis * std::sin(yaw));
        GmMat3 Q;
        Q.SetFromQuat(q);
        const GmMat3 before = B.m_Rot;
        GmMat3 turned = Then(before, Q);
        // Shifts the translation so the bike-local point m_SteerPivot stays fixed in world space
        // while turning.
        B.m_Trans -= Mul(turned, m_SteerPivot) - Mul(before, m_SteerPivot);
        turned.Orthonormalize();
        B.m_Rot = turned;
    }
    // The location is written every step, yaw or not, so the roll and pitch changes also reach the
    // body.
    step.m_Body->SetLocation(B);
}

void CSceneToyMotorbike::PoseDrawing(SimulationStep& step)
{
    // Lean and the drawing's pose.
    const u32 now = step.m_Now;
    const f32 dt = step.m_Dt;
    const GmVec3& v = step.m_Velocity;
    MotorbikeState& current = m_CurrentState;
    if (m_GamePlay == GamePlay_Base)
    {
        m_LeanSpring.Step(dt);
        current.m_Lean = m_LeanSpring.m_Value;
    }
    m_WheelieSpring.Step(dt);
    GmIso4 T = GmIso4Identity;
    if (m_GamePlay == GamePlay_Arcade)
    {
        f32 a = 0.f;
        // Arcade lean follows sin(π·v/100) up to full at 50: v.z 25 gives 0.707 of the maximum.
        // Backward speed gives no lean.
        if (v.z > 50.f)
            a = m_SteerRampValue * m_ArcadeLeanMax;
        else if (v.z >= 0.f)
            a = std::sin(PhysicsPi * v.z * 0.01f) * m_ArcadeLeanMax * m_SteerRampValue;
        // The skid lean blends into the steer lean over 800 ms (400 ms gives w 0.5) and fades as
        // the airborne spring rises.
        const f32 w = now > m_LastSkidTime + 800 ? 1.f : static_cast<f32>(now - m_LastSkidTime) * 0.00125f;
        current.m_Lean = ((1.f - w) * m_SkidLean + w * a) * (1.f - m_AirborneSpring.m_Value);
    }
    T.m_Rot = RotationZ(current.m_Lean);
    if (m_MotoVersion == MotoVersion_V1 && m_GamePlay == GamePlay_Arcade && m_WheelieSpring.m_Value > 1e-5f)
    {
        // V1 arcade wheelies pitch the drawing up to a quarter turn and shift it so the back wheel
        // centre stays put.
        const GmMat3 W = RotationX(m_WheelieSpring.m_Value * PhysicsPi * -0.25f);
        T.m_Rot = Then(T.m_Rot, W);
        T.m_Trans = Mul(W, T.m_Trans);
        T.m_Trans -= Mul(W, m_BackWheelCentre) - m_BackWheelCentre;
    }
    // Only the drawing's tree moves; the physical body keeps its location.
    if (CPlugTree* root = step.m_Solid ? step.m_Solid->GetTree() : nullptr)
        root->SetLocation(T);
}

void CSceneToyMotorbike::StepAirborne(SimulationStep& step)
{
    // The airborne factor and the state's location.
    if (!m_CurrentState.Has(MotorbikeState::Flag_OnGround) && step.m_WallCount == 0)
    {
        m_AirborneSpring.m_Stiffness = 40.f;
        m_AirborneSpring.m_Damping = 2.f * std::sqrt(40.f);
        m_AirborneSpring.m_Target = 1.f;
    }
    else
    {
        m_AirborneSpring.m_Stiffness = 200.f;
        m_AirborneSpring.m_Damping = 2.f * std::sqrt(200.f);
        m_AirborneSpring.m_Target = 0.f;
    }
    m_AirborneSpring.Step(step.m_Dt);
    m_CurrentState.m_Location = step.m_Location;
}

void CSceneToyMotorbike::StartTrick()
{
    // Only a trick at the current index starts (binding none would drop the
    // player).
    CFuncKeysSkel* trick =
        m_CurrentTrickIndex < m_TricksKeys.GetCount() ? m_TricksKeys[m_CurrentTrickIndex].Get() : nullptr;
    // A trick starts only on the trick input, with a player that is idle and a valid index; it
    // plays once from phase 0.
    if (m_InputTrick1 && m_TrickPlayer && !m_TrickPlayer->IsPlaying() && trick)
    {
        SetTrick(trick);
        if (CMotionCmdBase* clock = m_TrickPlayer->GetBaseCmd())
        {
            clock->SetOnce(true);
            clock->SetPhase(0.f);
        }
        m_TrickPlayer->Play();
    }
}

void CSceneToyMotorbike::CheckImpacts(SimulationStep& step)
{
    // The first contact stronger than ImpactMin.
    CHmsItem* item = step.m_Item;
    bool impact = false;
    // The break leaves the contact loop and !impact stops the corpus loop, so at most one impact
    // sound plays per step.
    for (u32 i = 0; i < item->GetCorpusCount() && !impact; ++i)
        if (CHmsCorpus* placement = item->GetCorpus(i))
            for (const CHmsContact& contact : placement->GetContacts())
                if (contact.m_Reserved > m_ImpactMin)
                {
                    m_LastImpactStrength = static_cast<f32>(contact.m_Reserved);
                    PlaySoundEvent(SoundEvent_Impact);
                    impact = true;
                    break;
                }
}

void CSceneToyMotorbike::SpinWheels(const SimulationStep& step)
{
    // On the ground the wheel rolls without slip: v.z 12 and radius 0.3 give 40 rad/s. In the air
    // the rate decays 5% per step. The on-ground flags stay false when the physics helpers are
    // skipped, so the wheels then coast down.
    const auto spin = [&](bool onGround, f32 radius, f32& rate, f32& angle)
    {
        if (onGround)
            rate = radius > 0.f ? step.m_Velocity.z / radius : 0.f;
        else
            rate *= 0.95f;
        angle = WrapAngle(angle + step.m_Dt * rate);
    };
    spin(step.m_FrontOnGround, m_FrontWheelRadius, m_FrontWheelSpinRate, m_CurrentState.m_FrontWheelAngle);
    spin(step.m_BackOnGround, m_BackWheelRadius, m_BackWheelSpinRate, m_CurrentState.m_BackWheelAngle);
}
