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
constexpr f32 Pi = 3.14159265f;
constexpr f32 TwoPi = 6.2831855f;
constexpr f32 NormalLoadGravity = 35.f;
constexpr f32 BrakeModelFactor = 6.5f;
constexpr f32 MaxDrivingTerm = 100.f;
constexpr f32 SquaredLengthTolerance = 1e-10f;
// exp of more than this is out of f32's range.
constexpr f32 ExpArgumentLimit = 80.f;

GmVec3 Mul(const GmMat3& r, const GmVec3& v)
{
    return {r.m[0] * v.x + r.m[1] * v.y + r.m[2] * v.z, r.m[3] * v.x + r.m[4] * v.y + r.m[5] * v.z,
            r.m[6] * v.x + r.m[7] * v.y + r.m[8] * v.z};
}

GmVec3 MulTransposed(const GmMat3& r, const GmVec3& v)
{
    return {r.m[0] * v.x + r.m[3] * v.y + r.m[6] * v.z, r.m[1] * v.x + r.m[4] * v.y + r.m[7] * v.z,
            r.m[2] * v.x + r.m[5] * v.y + r.m[8] * v.z};
}

// Normalised in place when long enough; false (unchanged) otherwise.
bool NormaliseIfLong(GmVec3& v)
{
    const f32 squared = v.GetSquaredLength();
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
    return static_cast<f32>(static_cast<s32>(now - since)) * 0.001f;
}

f32 SafeExp(f32 x)
{
    return std::exp(std::min(x, ExpArgumentLimit));
}

// The angle less whole turns; a value that is not finite is left.
f32 WrapAngle(f32 angle)
{
    if (!std::isfinite(angle) || angle <= TwoPi)
        return angle;
    return std::fmod(angle, TwoPi);
}
} // namespace

// ---------------------------------------------------------------- engine curve

f32 MotorbikeEngine::GetValue() const
{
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
    x = std::clamp(x, 0.f, std::max(m_RPMMax, 0.f));
    switch (m_Mode)
    {
    case Mode_Rising:
    {
        const f32 time = -std::log(1.f - x / m_RPMMax) / m_RPMCoef;
        if (std::isfinite(time))
            m_CurveTime = time;
        break;
    }
    case Mode_Falling:
    {
        const f32 rate = -1.f / m_RPMDecDuration;
        const f32 scale = x / m_RPMDecWantedVal;
        const f32 exponent = -std::log(1.f - m_RPMDecWantedVal);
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
    if (mode == m_Mode)
        return;
    const f32 x = GetValue();
    m_Mode = mode;
    SetValue(std::isfinite(x) ? x : 0.f);
}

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
    if (!core)
        return;
    const CMwGameClock& clock = core->GetClock();
    Simulate(*clock.GetStepTime(), clock.GetStepPeriod());
}

void CSceneToyMotorbike::Simulate(u32 now, u32 periodMs)
{
    const f32 dt = static_cast<f32>(periodMs) * 0.001f;
    CHmsItem* item = GetItem();
    m_StepForce = GmVec3{0.f, 0.f, 0.f};

    // 1. The previous state; a "MotoV2" bike is a plain rigid body.
    if (IsZombie())
        return;
    m_PreviousState = m_CurrentState;
    if (m_MotoVersion == MotoVersion_V2)
        return;
    const MotorbikeState& previous = m_PreviousState;
    MotorbikeState& current = m_CurrentState;

    // 2. The new state.
    ResetState(current);
    current.m_Airborne = m_AirborneSpring.m_Value;
    current.m_EngineSpeed = m_Engine.GetValue();
    current.m_FrontWheelAngle = previous.m_FrontWheelAngle;
    current.m_BackWheelAngle = previous.m_BackWheelAngle;
    current.m_Lean = previous.m_Lean;
    current.Set(MotorbikeState::Flag_Wheeling, previous.Has(MotorbikeState::Flag_Wheeling));
    current.m_Brake = m_InputBrake;

    // 3. The steer ramp: as many ms to reach the input as the speed's share
    // of MaxSpeed gives of InputSteerReachMaxDuration, forward or backward.
    m_SteerRampTarget = m_InputSteer;
    f32 steps = 0.f;
    if (m_MaxSpeed > 0.f)
        steps = std::trunc(static_cast<f32>(m_InputSteerReachMaxDuration) / m_MaxSpeed *
                           std::fabs(previous.m_ForwardSpeed));
    m_SteerRampSteps = std::isfinite(steps) && steps >= 1.f ? static_cast<u32>(std::min(steps, 4.0e9f)) : 0u;
    if (m_SteerRampSteps == 0)
    {
        m_SteerRampValue = m_SteerRampTarget;
        m_SteerRampRate = 0.f;
    }
    else
        m_SteerRampRate = (m_SteerRampTarget - m_SteerRampValue) / static_cast<f32>(m_SteerRampSteps);
    m_SteerRampValue += static_cast<f32>(periodMs) * m_SteerRampRate;
    if ((m_SteerRampRate > 0.f && m_SteerRampValue > m_SteerRampTarget) ||
        (m_SteerRampRate < 0.f && m_SteerRampValue < m_SteerRampTarget))
    {
        m_SteerRampValue = m_SteerRampTarget;
        m_SteerRampRate = 0.f;
    }

    CHmsCorpus* corpus = item->GetMainCorpus();
    CHmsDynaBody* body = corpus ? corpus->GetBody() : nullptr;
    bool frontOnGround = false;
    bool backOnGround = false;
    GmVec3 v{0.f, 0.f, 0.f};

    // 4. A fallen rider (or a bike without a body) only checks impacts.
    if (!m_IsFallen && body)
    {
        // 5. Kinematics.
        GmIso4 B = body->GetNewerState().m_Location;
        const GmMat3 R = B.m_Rot;
        const GmVec3 t = B.m_Trans;
        m_VelocityBefore = m_LastVelocity;
        const GmVec3 vw = body->GetLinearVelocity();
        m_LastVelocity = vw;
        v = MulTransposed(R, vw);
        current.m_ForwardSpeed = v.z;
        const GmVec3 X = R.GetColumn(0);
        const GmVec3 Y = R.GetColumn(1);
        const GmVec3 Z = R.GetColumn(2);

        // 6. Contacts of the main placement: ground or wall.
        GmVec3 groundNormalSum{0.f, 0.f, 0.f}, groundPointSum{0.f, 0.f, 0.f};
        GmVec3 wallNormalSum{0.f, 0.f, 0.f}, wallPointSum{0.f, 0.f, 0.f};
        u32 groundCount = 0;
        u32 wallCount = 0;
        bool frontalHit = false;
        const f32 groundCos = std::cos(m_GroundToleranceAngle);
        const f32 frontalCos = std::cos(Pi / 4.f);
        const u32 materialCount = m_EnvMaterials.GetCount();
        for (const CHmsContact& contact : corpus->GetContacts())
        {
            const GmVec3& n = contact.m_Normal;
            const u32 materialIndex = contact.m_OtherSurfaceId & 0xFFu;
            const u32 materialClass = (contact.m_OtherSurfaceId >> 8) & 0xFFu;
            if ((m_IsWallInEnv && materialClass == 0) || n.y > groundCos)
            {
                if (contact.m_OwnTree && contact.m_OwnTree == m_FrontSphereNode)
                    m_FrontWheelContactTime = now;
                if (contact.m_OwnTree && contact.m_OwnTree == m_BackSphereNode)
                    m_BackWheelContactTime = now;
                current.m_GroundMaterial = materialIndex < materialCount ? materialIndex : 0;
                groundNormalSum += n;
                groundPointSum += contact.m_Point;
                ++groundCount;
            }
            else
            {
                wallNormalSum += n;
                wallPointSum += contact.m_Point;
                ++wallCount;
            }
            if (-n.z > frontalCos)
                frontalHit = true;
        }

        // 7. Walls.
        GmVec3 wallNormal{0.f, 1.f, 0.f};
        GmVec3 wallPoint{0.f, 0.f, 0.f};
        if (wallCount)
        {
            GmVec3 mean = wallNormalSum * (1.f / static_cast<f32>(wallCount));
            if (NormaliseIfLong(mean))
            {
                wallNormal = Mul(R, mean);
                wallPoint = Mul(R, wallPointSum * (1.f / static_cast<f32>(wallCount))) + t;
            }
            else
                wallCount = 0;
        }

        // 8. Ground, with the grace time and, outside walled worlds, walls
        // taken for ground after a while.
        GmVec3 groundMean =
            groundCount ? groundNormalSum * (1.f / static_cast<f32>(groundCount)) : GmVec3{0.f, 0.f, 0.f};
        if (groundCount && NormaliseIfLong(groundMean))
        {
            current.m_GroundNormal = Mul(R, groundMean);
            current.m_GroundPoint = Mul(R, groundPointSum * (1.f / static_cast<f32>(groundCount))) + t;
            current.Set(MotorbikeState::Flag_OnGround, true);
            m_LastGroundContactTime = now;
        }
        else if (now < m_LastGroundContactTime + m_KeepContactDuration)
            current.Set(MotorbikeState::Flag_OnGround, true);
        else if (!m_IsWallInEnv && static_cast<f32>(now - m_LastGroundContactTime) > m_WallAsGroundDelay &&
                 wallCount)
        {
            current.m_GroundNormal = wallNormal;
            current.m_GroundPoint = wallPoint;
            current.Set(MotorbikeState::Flag_OnGround, true);
            m_LastGroundContactTime = now;
        }

        // 9. Wheels, mass, engine.
        frontOnGround = now < m_FrontWheelContactTime + m_KeepContactDuration;
        backOnGround = now < m_BackWheelContactTime + m_KeepContactDuration;
        const f32 m = body->GetMassProperties().m_Mass;
        m_Engine.SetMode(m_InputGas > 0.1f ? MotorbikeEngine::Mode_Rising : MotorbikeEngine::Mode_Falling);
        m_Engine.Step(dt);
        m_Engine.m_DecaySpeedFactor = 1.f;
        m_PitchRate = 0.f;

        CPlugSolid* solid = item->GetSolid();
        GmVec3 yawAxis = Y;
        f32 road = 0.f;
        f32 s = m_SteerRampValue;
        if (current.Has(MotorbikeState::Flag_OnGround))
        {
            const GmVec3 groundNormal = current.m_GroundNormal;
            // 10.1 Pitch rate of "MotoV3" from the wheels' times off the ground.
            if (m_MotoVersion == MotoVersion_V3)
            {
                const f32 rate = SafeExp(ElapsedSeconds(now, m_BackWheelContactTime)) -
                                 SafeExp(ElapsedSeconds(now, m_FrontWheelContactTime));
                m_PitchRate = std::clamp(rate, -m_MaxXAxisSpeed, m_MaxXAxisSpeed);
            }
            // 10.2-3 Grip and skid.
            const CSceneMotorbikeEnvMaterial* g = GetMaterial(current.m_GroundMaterial);
            const f32 grip = g ? g->m_Grip : 1.f;
            const f32 N = NormalLoadGravity * m * groundNormal.y;
            f32 L = v.x * m_LateralGripGain;
            const f32 Lmax = std::tan(m_GripAngle) * grip * m_GripFactor * N;
            current.Set(MotorbikeState::Flag_Skidding, false);
            if (std::fabs(L) > Lmax)
            {
                m_SkidLean = current.m_Lean;
                current.Set(MotorbikeState::Flag_Skidding, true);
                L = std::copysign(Lmax, L) * SafeExp(ElapsedSeconds(now, m_LastGripTime) * m_SkidGrowthRate);
                m_LastSkidTime = now;
            }
            else
                m_LastGripTime = now;
            // 10.4 The driving term.
            const f32 brake = current.m_Brake;
            f32 D = m_BackWheelRadius * current.m_EngineSpeed * Pi / 30.f * (1.f - brake) -
                    (1.f + BrakeModelFactor * brake) * v.z;
            if (brake > 0.5f)
                m_Engine.m_DecaySpeedFactor = 3.f;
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
            // 10.5 The force in bike axes.
            const GmVec3 drive = X.Cross(groundNormal);
            GmVec3 f = MulTransposed(R, drive * (D * dt / (0.01f * m_ForceScale)));
            f.x -= L;
            if (m_IsConstrainedSteerRadius)
                f.x = 0.f;
            if (m_InputMegaGrip)
                f += MulTransposed(R, GmVec3{0.f, -m_MegaGripForce, 0.f});
            // 10.6 Jump, constrained steering or the plain force.
            if (m_JumpRequested)
            {
                item->AddImpulseAt(MulTransposed(R, m_FollowNormalSpring.m_Value * m_KJump),
                                   GmVec3{0.f, 0.f, 0.f});
                m_JumpRequested = false;
            }
            else if (m_IsConstrainedSteerRadius)
            {
                const f32 share =
                    m_MaxSpeed > 0.f ? std::clamp(v.z / m_MaxSpeed, 0.f, 1.f) : (v.z > 0.f ? 1.f : 0.f);
                m_CurrentSteerRadius = (1.f - share) * m_SteerRadiusMin + share * m_SteerRadiusMax;
                m_StepForce += GmVec3{0.f, 0.f, f.z};
                const GmVec3 local = MulTransposed(R, vw);
                body->SetLinearVelocity(Mul(R, GmVec3{0.f, local.y, local.z}));
            }
            else
                m_StepForce += f;
            // 10.7 Lean from the forces ("Base").
            if (m_GamePlay == GamePlay_Base)
                m_LeanSpring.m_Target = std::fabs(N) < 1e-5f ? 0.f : std::atan(L / N) * m_KInclination;
            // 10.8 The wheelie rule.
            const bool wheeling = (current.Has(MotorbikeState::Flag_Wheeling) ||
                                   (previous.m_Brake > 0.1f && current.m_Brake < 0.1f)) &&
                                  m_InputGas > 0.8f;
            current.Set(MotorbikeState::Flag_Wheeling, wheeling);
            m_WheelieSpring.m_Stiffness = 40.f;
            m_WheelieSpring.m_Damping = 2.f * std::sqrt(40.f);
            m_WheelieSpring.m_Target = wheeling ? 1.f : 0.f;
            // 10.9 The filtered ground normal.
            m_FollowNormalSpring.m_Target = groundNormal;
            m_FollowNormalSpring.Step(dt);
            // 10.10 Back onto the ground.
            if (m_MotoVersion == MotoVersion_V3)
            {
                GmVec3 a = groundNormal.Cross(Z);
                if (NormaliseIfLong(a))
                {
                    const f32 angle = std::acos(std::clamp(0.99999f * a.Dot(X), -1.f, 1.f));
                    const f32 sign = X.Dot(groundNormal) > 0.f ? -1.f : 1.f;
                    B.m_Rot = Then(RotationZ(sign * m_RollCorrectionFactor * angle), B.m_Rot);
                }
            }
            else if (m_MotoVersion == MotoVersion_V1)
            {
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
            // 10.11-12
            if (solid)
                solid->GetMassProperties().m_LinearFluidFriction = g ? g->m_LinearSlowing : 1.f;
            yawAxis = groundNormal;
            road = X.Dot(groundNormal);
        }
        else
        {
            // 11. In the air.
            current.Set(MotorbikeState::Flag_Wheeling, false);
            m_WheelieSpring.m_Target = 0.f;
            if (solid)
                solid->GetMassProperties().m_LinearFluidFriction = m_AirSlowing;
            current.Set(MotorbikeState::Flag_Skidding, false);
            if (m_GamePlay == GamePlay_Base)
                m_LeanSpring.m_Target = 0.f;
            yawAxis = Y;
            road = 0.f;
            s = 0.1f * m_SteerRampValue;
            m_StepForce += GmVec3{-m_SteerRampValue * m_AirControlForce, 0.f, 0.f};
        }

        // 12. Falls against walls.
        if (wallCount)
        {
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
                fall = speed > m_FallSpeedThreshold && Z.Dot(wallNormal) < -std::cos(m_FallAngleThreshold);
                break;
            default:
                break;
            }
            if (fall)
            {
                m_IsFallen = true;
                body->SetLinearVelocity(GmVec3{0.f, m_FallImpulseSpeedBase, 0.f});
                current.Set(MotorbikeState::Flag_Wheeling, false);
            }
            m_LastWallContactTime = now;
        }

        // 13. Bump drag after a wall.
        if (now < m_LastWallContactTime + m_BumpSlowingDuration)
        {
            m_StepForce += MulTransposed(R, vw * (-m * m_BumpSlowing));
            current.Set(MotorbikeState::Flag_BumpDrag, true);
        }
        else
            current.Set(MotorbikeState::Flag_BumpDrag, false);

        // 14. Steering about the pivot.
        if (m_MotoVersion == MotoVersion_V3)
            B.m_Rot = Then(RotationX(-dt * m_PitchRate), B.m_Rot);
        if (current.Has(MotorbikeState::Flag_Wheeling))
            s *= m_WheelingSteerCoef;
        f32 yaw = 0.f;
        if (m_IsConstrainedSteerRadius)
        {
            const f32 ratio = v.z > 0.f ? v.z / m_CurrentSteerRadius : 0.f;
            yaw = -std::atan(ratio * dt) * s;
            if (std::fabs(yaw) < 0.01f && frontalHit)
                yaw -= s * m_InputGas * dt;
        }
        else
        {
            const f32 k = frontalHit ? 1.f - m_InputGas : 1.f;
            f32 e =
                m_MaxSpeed > 0.f ? std::exp(-std::fabs(v.z) / m_MaxSpeed * m_RotationSpeedThreshold) : 0.f;
            if (!std::isfinite(e))
                e = 0.f;
            yaw = -(1.f - k * e) * m_SteerStrength * s * dt;
        }
        yaw += road * m_RoadSteerCoef * dt;
        if (std::fabs(yaw) > 1e-7f && std::isfinite(yaw))
        {
            GmQuat q;
            q.SetScalarVector(std::cos(yaw), yawAxis * std::sin(yaw));
            GmMat3 Q;
            Q.SetFromQuat(q);
            const GmMat3 before = B.m_Rot;
            GmMat3 turned = Then(before, Q);
            B.m_Trans -= Mul(turned, m_SteerPivot) - Mul(before, m_SteerPivot);
            turned.Orthonormalize();
            B.m_Rot = turned;
        }
        body->SetLocation(B);

        // 15. Lean and the drawing's pose.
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
            if (v.z > 50.f)
                a = m_SteerRampValue * m_ArcadeLeanMax;
            else if (v.z >= 0.f)
                a = std::sin(Pi * v.z * 0.01f) * m_ArcadeLeanMax * m_SteerRampValue;
            const f32 w =
                now > m_LastSkidTime + 800 ? 1.f : static_cast<f32>(now - m_LastSkidTime) * 0.00125f;
            current.m_Lean = ((1.f - w) * m_SkidLean + w * a) * (1.f - m_AirborneSpring.m_Value);
        }
        T.m_Rot = RotationZ(current.m_Lean);
        if (m_MotoVersion == MotoVersion_V1 && m_GamePlay == GamePlay_Arcade &&
            m_WheelieSpring.m_Value > 1e-5f)
        {
            const GmMat3 W = RotationX(m_WheelieSpring.m_Value * Pi * -0.25f);
            T.m_Rot = Then(T.m_Rot, W);
            T.m_Trans = Mul(W, T.m_Trans);
            T.m_Trans -= Mul(W, m_BackWheelCentre) - m_BackWheelCentre;
        }
        if (CPlugTree* root = solid ? solid->GetTree() : nullptr)
            root->SetLocation(T);

        // 16. The airborne factor, the state's location, a trick.
        if (!current.Has(MotorbikeState::Flag_OnGround) && wallCount == 0)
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
        m_AirborneSpring.Step(dt);
        current.m_Location = B;
        // Only a trick at the current index starts (binding none would drop
        // the player).
        CFuncKeysSkel* trick =
            m_CurrentTrickIndex < m_TricksKeys.GetCount() ? m_TricksKeys[m_CurrentTrickIndex].Get() : nullptr;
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

    // 17. Impacts: the first contact stronger than ImpactMin.
    bool impact = false;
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

    // 18. Wheels.
    const auto spin = [&](bool onGround, f32 radius, f32& rate, f32& angle)
    {
        if (onGround)
            rate = radius > 0.f ? v.z / radius : 0.f;
        else
            rate *= 0.95f;
        angle = WrapAngle(angle + dt * rate);
    };
    spin(frontOnGround, m_FrontWheelRadius, m_FrontWheelSpinRate, current.m_FrontWheelAngle);
    spin(backOnGround, m_BackWheelRadius, m_BackWheelSpinRate, current.m_BackWheelAngle);

    // 19. Sounds.
    StepSounds(m_PreviousState, m_CurrentState, true);
}
