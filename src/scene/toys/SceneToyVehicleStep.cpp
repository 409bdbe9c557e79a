// The vehicle's physics step (the item's force callback, run in every
// sub-step of the rigid-body step after gravity and fluid friction), its
// wheel update and the contact handler. Vectors are in the item's own axes
// (X right, Y up, Z forward).
#include "hms/HmsContact.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/toys/SceneToyVehicle.h"
#include "scene/toys/SceneToyVehicleTuning.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
using Tuning = CSceneToyVehicleTuning;
// Limits each steered wheel's turn to plus or minus 30 degrees in UpdateWheels.
constexpr f32 SteerLimit = 0.5235988f; // pi / 6
// The period WrapSpin keeps wheel spin angles within.
constexpr f32 VehicleStepTwoPi = 6.2831855f;
// An airborne wheel keeps 95% of its spin rate per step; after 14 steps it is near half.
constexpr f32 SpinDecay = 0.95f;
// With a fake engine, each driven contact wheel receives a quarter of the drive force.
constexpr f32 WheelShare = 0.25f;
// Material kind passed to IsAnyWheelOnGround to choose the grass friction and slip coefficients
// over the concrete ones.
constexpr u32 GroundGrass = 2;
// Squared length below which a normal sum, or a projected axis, is treated as zero and no contact
// frame is built.
constexpr f32 NormalThreshold = 1e-10f;
// Minimum impulse direction length in OnContact. In Demo03 wheel contacts, it is also the
// tolerance that lets a slightly negative AbsorbingValMin still bottom out.
constexpr f32 ImpulseThreshold = 0.00001f;

// Matrix times vector with m.m[0..2] as the first row.
GmVec3 Mul(const GmMat3& m, const GmVec3& v)
{
    return {m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z,
            m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z};
}

// Multiplies by the transpose; for a rotation this is the inverse, which brings a world-space axis
// into the item's axes.
GmVec3 MulTranspose(const GmMat3& m, const GmVec3& v)
{
    return {m.m[0] * v.x + m.m[3] * v.y + m.m[6] * v.z, m.m[1] * v.x + m.m[4] * v.y + m.m[7] * v.z,
            m.m[2] * v.x + m.m[5] * v.y + m.m[8] * v.z};
}

// Stores x, y and z as the columns 0, 1 and 2, matching GetColumn as the step reads it.
void SetColumns(GmMat3& m, const GmVec3& x, const GmVec3& y, const GmVec3& z)
{
    m.m[0] = x.x, m.m[3] = x.y, m.m[6] = x.z;
    m.m[1] = y.x, m.m[4] = y.y, m.m[7] = y.z;
    m.m[2] = z.x, m.m[5] = z.y, m.m[8] = z.z;
}

// The "subtract 2 pi while above" wrap as a remainder; a non-finite angle is left alone.
f32 WrapSpin(f32 angle)
{
    // Example: 7.0 becomes 7.0 - 6.2832 = 0.7168. Negative angles are not wrapped.
    if (std::isfinite(angle) && angle > VehicleStepTwoPi)
        angle = std::fmod(angle, VehicleStepTwoPi);
    return angle;
}

// 1 / R of the steering radius; 0 when R is not positive and finite.
f32 InverseRadius(const Tuning& tuning, f32 vz)
{
    // The radius grows with forward speed. Example: vz = 10, coefficient 0.5 and minimum 5 give R
    // = 10, so 0.1.
    const f32 r = std::fabs(vz) * tuning.m_SteerRadiusCoef + tuning.m_SteerRadiusMin;
    return r > 0.f && std::isfinite(r) ? 1.f / r : 0.f;
}

bool IsDemo01(const Tuning& tuning)
{
    // Any shock model other than Demo02 and Demo03, including unknown values, follows the Demo01
    // rules.
    return tuning.m_ShockModel != Tuning::EShockModel_Demo02 &&
           tuning.m_ShockModel != Tuning::EShockModel_Demo03;
}
} // namespace

// The context registered with the force callback must be the vehicle itself.
void CSceneToyVehicle::ForceCallback(void* context, f32 h)
{
    static_cast<CSceneToyVehicle*>(context)->PhysicsStep(h);
}

GmVec3 CSceneToyVehicle::GetCentreOfMass() const
{
    // Without a solid, the item origin stands in as the centre.
    const CPlugSolid* solid = GetItem()->GetSolid();
    return solid ? solid->GetMassProperties().m_CentreOfMass : GmVec3{0.f, 0.f, 0.f};
}

// Every force applied through these helpers is also logged in m_Forces with its point; PhysicsStep
// clears the log each sub-step.
void CSceneToyVehicle::AddCentralForce(const GmVec3& force)
{
    GetItem()->AddForce(force);
    m_Forces.Add(SForce{force, GetCentreOfMass()});
}

void CSceneToyVehicle::AddForceAt(const GmVec3& force, const GmVec3& point)
{
    GetItem()->AddForceAtPoint(force, point);
    m_Forces.Add(SForce{force, point});
}

// The rpm moves toward gas x MaxRPM with the acceleration coefficient when rising and the friction
// coefficient when falling, plus the brake feedback from the last step. Example: gas 1, MaxRPM
// 6000, CurRPM 1000, coefficient 2, feedback 0, h 0.01 give 1000 + 5000 x 2 x 0.01 = 1100. The
// result is clamped to [0, MaxRPM].
void CSceneToyVehicle::UpdateEngine(f32 gas, f32 h)
{
    SEngine& e = m_Engine;
    const f32 d = gas * e.m_MaxRPM - e.m_CurRPM;
    e.m_CurRPM += (d * (d > 0.f ? e.m_EngineAccelerationCoef : e.m_FrictionCoef) + e.m_Feedback) * h;
    e.m_CurRPM = std::max(0.f, std::min(e.m_CurRPM, e.m_MaxRPM));
}

// Runs before the forces and uses the contacts recorded during the last collision pass, because
// PhysicsStep clears them only at its end.
void CSceneToyVehicle::UpdateWheels(f32 h)
{
    const Tuning* tuning = GetCurrentTuning();
    GmVec3 v;
    GetItem()->GetLinearVelocity(v);
    const f32 inverseRadius = tuning ? InverseRadius(*tuning, v.z) : 0.f;
    for (SWheel& wheel : m_Wheels)
    {
        if (m_VehicleFlags & VehicleFlag_Steering)
        {
            // Each step starts from the base orientation, so steering angles never accumulate.
            wheel.m_Orientation = wheel.m_BaseLocation.m_Rot;
            wheel.m_SteerAngle = 0.f;
            if (wheel.m_IsSteering)
            {
                // Wheels ahead of the origin (positive Z) turn opposite to wheels behind it.
                // Example: z = 1.5, 1/R = 0.1 and steer 1 give -0.15 rad, inside the clamp.
                const f32 angle = -(wheel.m_BaseLocation.m_Trans.z * inverseRadius) * m_CurrentSteer;
                wheel.m_SteerAngle = std::isfinite(angle) ? std::clamp(angle, -SteerLimit, SteerLimit) : 0.f;
                wheel.m_Orientation.RotateY(wheel.m_SteerAngle);
            }
        }
        // A touching wheel spins to roll at the forward speed of the last step; a zero radius
        // gives no spin.
        if (wheel.m_IsContact)
            wheel.m_SpinRate = wheel.m_Radius != 0.f ? m_LastFrontSpeed / wheel.m_Radius : 0.f;
        else
            wheel.m_SpinRate *= SpinDecay;
        wheel.m_SpinAngle = WrapSpin(wheel.m_SpinAngle + h * wheel.m_SpinRate);
        // The contact frame is Y along the mean contact normal and X along the item's X with its Y
        // part removed, which makes it perpendicular to Y; Z is X cross Y. A normal almost along X
        // leaves the old frame in place.
        if (wheel.m_ContactNormalSum.GetSquaredLength() > NormalThreshold)
        {
            const GmVec3 y = wheel.m_ContactNormalSum.GetNormalized();
            GmVec3 x = GmVec3{1.f, 0.f, 0.f} - y * y.x;
            if (x.GetSquaredLength() > NormalThreshold)
            {
                x.Normalize();
                SetColumns(wheel.m_ContactFrame, x, y, x.Cross(y));
            }
        }
    }
    // The absorbers only move while physics is enabled and a tuning exists.
    if ((m_VehicleFlags & VehicleFlag_Physics) && tuning)
        for (SWheel& wheel : m_Wheels)
            IntegrateAbsorber(wheel, *tuning, h);
    if (m_VehicleFlags & VehicleFlag_Engine)
        UpdateEngine(m_InputGas, h);
    if (tuning)
    {
        // A zero, negative or NaN steer speed snaps the steer to the input; otherwise it moves at
        // most SteerSpeed x h per step.
        if (!(tuning->m_SteerSpeed > 0.f))
            m_CurrentSteer = m_InputSteer;
        else
        {
            // An input within rounding of one step is reached (five steps
            // of 0.2 reach 1 exactly).
            const f32 step = tuning->m_SteerSpeed * h;
            const f32 gap = m_InputSteer - m_CurrentSteer;
            const f32 slack = 4.f * FLT_EPSILON * std::max(1.f, std::fabs(m_InputSteer));
            if (std::fabs(gap) <= step + slack)
                m_CurrentSteer = m_InputSteer;
            else
                m_CurrentSteer += gap > 0.f ? step : -step;
        }
    }
    // Set only when at least one wheel touches and every touching wheel's normal sum points down
    // in item axes.
    bool touching = false;
    bool descending = true;
    for (const SWheel& wheel : m_Wheels)
        if (wheel.m_IsContact)
        {
            touching = true;
            descending = descending && wheel.m_ContactNormalSum.y < 0.f;
        }
    m_AllContactWheelsDescending = touching && descending ? 1u : 0u;
    // The wheels moved: the tree's box follows (the surfaces' boxes are kept).
    if (CPlugTree* tree = GetTree())
        tree->UpdateBBox(false);
}

// Consumes the compression OnWheelContact recorded and resets it to 0, so each sub-step sees only
// fresh penetration.
void CSceneToyVehicle::IntegrateAbsorber(SWheel& wheel, const Tuning& tuning, f32 h)
{
    const f32 rest = tuning.m_AbsorbingValRest;
    const f32 ki = tuning.m_AbsorbingValKi;
    const f32 ka = tuning.m_AbsorbingValKa;
    const f32 c = wheel.m_Compression;
    wheel.m_Compression = 0.f;
    if (wheel.m_Kind == EWheelKind_Absorber)
    {
        const f32 l = wheel.m_AbsorberLength - c;
        if (IsDemo01(tuning))
        {
            // Demo01 and swing arms use a spring (Ki toward rest) and a damper (Ka on rate),
            // integrated with explicit Euler.
            wheel.m_AbsorberRate += h * ((rest - l) * ki - ka * wheel.m_AbsorberRate);
            wheel.m_AbsorberLength = l + h * wheel.m_AbsorberRate;
        }
        else
        {
            // Demo02 and Demo03 move exponentially toward rest instead. Example: rest 0.3, length
            // 0.2, h 0.01 and tension 10 give 0.2 + 0.01 x 0.1 x 10 = 0.21. The rate is then
            // derived from the change.
            const f32 next = l + h * (rest - l) * m_AbsorbTension;
            wheel.m_AbsorberRate = h != 0.f ? (next - wheel.m_AbsorberLength) / h : 0.f;
            wheel.m_AbsorberLength = next;
        }
        // The visible wheel sits below its base position by the absorber length.
        if (wheel.m_WheelNode)
            wheel.m_WheelNode->SetLocationTranslation(wheel.m_BaseLocation.m_Trans -
                                                      GmVec3{0.f, wheel.m_AbsorberLength, 0.f});
    }
    else if (wheel.m_Kind == EWheelKind_SwingArm)
    {
        // An arm length of 0 absorbs no compression.
        const f32 l = wheel.m_AbsorberLength - (wheel.m_ArmLength != 0.f ? c / wheel.m_ArmLength : 0.f);
        wheel.m_AbsorberRate += h * ((rest - l) * ki - ka * wheel.m_AbsorberRate);
        wheel.m_AbsorberLength = l + h * wheel.m_AbsorberRate;
        if (wheel.m_ArmNode)
        {
            GmMat3 rotation = wheel.m_ArmBaseLocation.m_Rot;
            // The side sign mirrors the rotation, so arms on both sides swing the same way.
            rotation.RotateZ((rest - wheel.m_AbsorberLength) * wheel.m_SideSign);
            wheel.m_ArmNode->SetLocationRotation(rotation);
        }
    }
}

// Adds the spring push of a touching wheel at its force point. f0 is the force sum on the item
// before the vehicle's own forces.
void CSceneToyVehicle::ApplySuspension(SWheel& wheel, const Tuning& tuning, const GmVec3& f0)
{
    if (!wheel.m_IsContact)
        return;
    const f32 rest = tuning.m_AbsorbingValRest;
    const f32 ki = tuning.m_AbsorbingValKi;
    const f32 c = tuning.m_DebugAbsorbCoef;
    if (wheel.m_Kind == EWheelKind_Absorber)
    {
        // Demo01 uses the spring alone scaled by DebugAbsorbCoef; the other models subtract the
        // damping from the absorber rate.
        const f32 y = IsDemo01(tuning) ? (rest - wheel.m_AbsorberLength) * c * ki
                                       : (rest - wheel.m_AbsorberLength) * ki -
                                             tuning.m_AbsorbingValKa * wheel.m_AbsorberRate;
        AddForceAt(GmVec3{0.f, y, 0.f}, wheel.m_ForcePoint);
    }
    else if (wheel.m_Kind == EWheelKind_SwingArm)
    {
        // A swing arm pushes along the direction of f0, weighted by its Y part; with no force
        // there is no direction.
        if (f0.GetSquaredLength() == 0.f)
            return;
        const GmVec3 u = f0.GetNormalized();
        const f32 s = (rest - wheel.m_AbsorberLength) * c * ki * u.y;
        AddForceAt(u * s, wheel.m_ForcePoint);
    }
}

void CSceneToyVehicle::PhysicsStep(f32 h)
{
    // The sub-step length is kept in m_StepTime for the rest of the vehicle code.
    m_StepTime = h;
    UpdateWheels(h);
    // Cleared after UpdateWheels, so the log holds only this step's forces.
    m_Forces.Clear();
    if (!(m_VehicleFlags & VehicleFlag_Physics))
        return; // the contact records are kept
    CHmsItem* item = GetItem();
    const Tuning* tuning = GetCurrentTuning();
    if (tuning)
    {
        OnBeforeForces();
        tuning = GetCurrentTuning(); // the slot may have changed the list
    }
    // Without a tuning, no force is applied and the contacts are cleared below.
    if (!tuning)
    {
    }
    else if (m_VehicleFlags & VehicleFlag_FrozenRotation)
        item->SetAngularVelocity(GmVec3{0.f, 0.f, 0.f});
    else if (m_VehicleFlags & VehicleFlag_VerticalOnly)
    {
        GmVec3 v;
        item->GetLinearVelocity(v);
        item->SetLinearVelocity(GmVec3{0.f, v.y, 0.f});
    }
    else
    {
        const bool grass = IsAnyWheelOnGround(GroundGrass);
        const f32 ssc = grass ? tuning->m_GrassSideSlipCoef : tuning->m_ConcreteSideSlipCoef;
        const f32 gf = grass ? tuning->m_GrassGroundFrictionCoef : tuning->m_ConcreteGroundFrictionCoef;
        GmVec3 f0;
        item->GetForceSum(f0);
        GmVec3 v;
        item->GetLinearVelocity(v);
        const GmVec3 centre = GetCentreOfMass();
        // Logs the forces already on the item as one entry at the centre.
        m_Forces.Add(SForce{f0, centre});
        const f32 torque = m_Engine.m_IsDeclutching ? 0.f : GetTorque(m_Engine.m_CurRPM);
        // Stays 0 unless a wheel touches; the value is used by UpdateEngine on the next step.
        m_Engine.m_Feedback = 0.f;

        const bool fake = tuning->m_IsFakeEngine != 0;
        f32 drive = 0.f;
        if ((m_VehicleFlags & VehicleFlag_Engine) && fake)
        {
            // The brake scale from the tuning applies only when moving forward; otherwise brake
            // input pushes with factor 1.
            const f32 b = v.z > 0.f ? tuning->m_Brake : 1.f;
            const f32 power = GetFakeEnginePower() - tuning->m_DebugGasCoef * m_InputBrake * b;
            const f32 vmax = v.z > 0.f ? tuning->m_MaxSpeed : tuning->m_ReverseMaxSpeed;
            const f32 denominator = (1.f - gf) * vmax;
            drive = power;
            // Drive falls linearly with speed and reaches zero at (1 - friction) x max speed.
            // Example: power 10, vmax 50 and friction 0.2 give 40; at v.z = 20 the drive is 10 -
            // 10 x 20 / 40 = 5.
            if (denominator > 0.f && std::isfinite(denominator))
                drive -= std::fabs(power) * v.z / denominator;
        }
        for (SWheel& wheel : m_Wheels)
            ApplySuspension(wheel, *tuning, f0);

        bool drivenContact = false;
        // Uses the count of all wheels, touching or not, for the per-wheel shares.
        const f32 n = static_cast<f32>(m_Wheels.size());
        for (SWheel& wheel : m_Wheels)
        {
            if (!wheel.m_IsContact)
                continue;
            if (tuning->m_SideSlipFriction >= 0.f)
            {
                const GmVec3 x = wheel.m_ContactFrame.GetColumn(0);
                // Opposes the lateral velocity along the contact frame's X; the ground's slip
                // coefficient weakens it. The tipping torque is scaled by Rollover.
                const GmVec3 side = x * (-v.Dot(x) * tuning->m_SideSlipFriction * (1.f - ssc));
                AddCentralForce(side);
                item->AddTorque((wheel.m_ContactPoint - centre).Cross(side) * tuning->m_Rollover);
            }
            m_Engine.m_Feedback = -m_Engine.m_BrakeFeedBackCoef * m_InputBrake;
            if (!wheel.m_IsDriven)
                continue;
            const GmVec3 z = wheel.m_ContactFrame.GetColumn(2);
            if (fake)
            {
                if (!m_IsCentralPropulsion)
                    AddForceAt(z * (WheelShare * drive), wheel.m_ContactPoint);
            }
            else
            {
                // Splits the engine torque over all wheels and divides by radius. Example: torque
                // 400, 4 wheels and radius 0.5 give 200; load 150 with tire quality 1 caps it at
                // 150. Brake 40 at full input removes 40 / 4, leaving 140.
                const f32 nr = n * wheel.m_Radius;
                f32 share = nr != 0.f ? torque / nr : 0.f;
                const f32 load = -f0.Dot(wheel.m_ContactFrame.GetColumn(1));
                if (load > 0.f)
                    share = std::min(share, load * tuning->m_TireQuality);
                const f32 force = share - tuning->m_Brake * m_InputBrake / n;
                AddForceAt(z * force, wheel.m_ContactPoint);
            }
            drivenContact = true;
        }
        if (drivenContact)
        {
            if (fake && m_IsCentralPropulsion)
                AddCentralForce(GmVec3{0.f, 0.f, drive});
            // A negative side-slip friction removes the X velocity outright instead of applying a
            // force.
            if (tuning->m_SideSlipFriction < 0.f)
                item->SetLinearVelocity(GmVec3{0.f, v.y, v.z});
        }

        GmVec3 w;
        item->GetAngularVelocity(w);
        const f32 inverseRadius = InverseRadius(*tuning, v.z);
        if (tuning->m_SteerModel == Tuning::ESteerModel_Steer02)
        {
            if (drivenContact)
            {
                // Steer02 applies a yaw torque toward the turn plus a damping torque on the whole
                // spin.
                const f32 k = -inverseRadius * tuning->m_SteerTorqueCoef * m_CurrentSteer * v.z;
                item->AddTorque(w * -tuning->m_DriveTorqueCoef + GmVec3{0.f, k, 0.f});
            }
        }
        else
        {
            // Other steer models set the yaw rate directly. Example: 1/R 0.1, steer 0.5 and v.z 10
            // give -0.5. A small yaw below the clamp is zeroed first.
            if (std::fabs(w.y) < m_DebugClampAngularSpeed)
                w.y = 0.f;
            if (drivenContact && inverseRadius != 0.f)
                w.y = -inverseRadius * m_CurrentSteer * v.z;
            item->SetAngularVelocity(w);
        }
        // Kept for UpdateWheels, which rolls the touching wheels with it on the next step.
        m_LastFrontSpeed = v.z;
        OnAfterForces();
    }
    // Clears the contact records so the next collision pass refills them from scratch.
    for (SWheel& wheel : m_Wheels)
    {
        wheel.m_IsContact = 0;
        wheel.m_ContactCount = 0;
        wheel.m_ContactPoint = GmVec3{0.f, 0.f, 0.f};
        wheel.m_ContactNormalSum = GmVec3{0.f, 0.f, 0.f};
        wheel.m_ContactMaterial = 0;
    }
}

// Impulse magnitude along d at offset r: numerator / (1/m + d . ((I^-1 (r x d)) x r)). Returns 0
// without a solid, with a non-positive mass, or with a non-positive or non-finite denominator.
f32 CSceneToyVehicle::ImpulseSize(const GmVec3& d, const GmVec3& r, f32 numerator) const
{
    const CPlugSolid* solid = GetItem()->GetSolid();
    if (!solid)
        return 0.f;
    const GmMassProperties& mass = solid->GetMassProperties();
    if (!(mass.m_Mass > 0.f))
        return 0.f;
    const f32 denominator = 1.f / mass.m_Mass + d.Dot(Mul(mass.m_InverseInertia, r.Cross(d)).Cross(r));
    if (!(denominator > 0.f) || !std::isfinite(denominator))
        return 0.f;
    return numerator / denominator;
}

void CSceneToyVehicle::OnContact(CHmsContact* contact)
{
    if (!contact)
        return;
    // Contacts on a wheel's collision node go to OnWheelContact. Other contacts use the default
    // handler unless the shock model is Demo03.
    const s32 index = FindWheelByCollisionNode(contact->m_OwnTree);
    if (index >= 0)
    {
        OnWheelContact(m_Wheels[index], *contact);
        return;
    }
    const Tuning* tuning = GetCurrentTuning();
    if (!tuning || tuning->m_ShockModel != Tuning::EShockModel_Demo03)
    {
        CSceneToy::OnContact(contact);
        return;
    }
    const GmVec3& w = contact->m_RelativeVelocity;
    const GmVec3& n = contact->m_Normal;
    const f32 wn = w.Dot(n);
    if (wn < 0.f)
    {
        // Splits the approach velocity into normal and tangent parts and limits the tangent to the
        // normal's length. Example: normal 2 and tangent 5 scale the tangent to 2. The impulse
        // then cancels the velocity along the combined direction.
        const GmVec3 normal = n * wn;
        GmVec3 tangent = w - normal;
        const f32 normalLength = normal.GetLength();
        const f32 tangentLength = tangent.GetLength();
        if (normalLength < tangentLength && tangentLength > 0.f)
            tangent *= normalLength / tangentLength;
        GmVec3 d = -(tangent + normal);
        if (d.GetLength() > ImpulseThreshold)
        {
            d.Normalize();
            const f32 j = ImpulseSize(d, contact->m_Point - GetCentreOfMass(), -d.Dot(w));
            if (j != 0.f)
                GetItem()->AddImpulseAt(d * j, contact->m_Point);
        }
    }
    // Demo03 handles the body contact with its own impulse and rejects the contact, even when the
    // bodies are separating.
    contact->m_Accepted = 0;
}

void CSceneToyVehicle::OnWheelContact(SWheel& wheel, CHmsContact& contact)
{
    // Normals add up across the contacts of a step; material and point keep the last contact's
    // values.
    wheel.m_IsContact = 1;
    ++wheel.m_ContactCount;
    wheel.m_ContactNormalSum += contact.m_Normal;
    wheel.m_ContactMaterial = contact.m_OtherSurfaceId;
    wheel.m_ContactPoint = contact.m_Point;
    // The contact element axis: the Z axis of the other corpus's location,
    // into the vehicle's axes.
    if (contact.m_OtherCorpus)
    {
        const GmVec3 axis = contact.m_OtherCorpus->GetLocation().m_Rot.GetColumn(2);
        const GmIso4* own = GetLocation();
        // Stays in world axes when the vehicle has no location.
        wheel.m_ContactElementAxis = own ? MulTranspose(own->m_Rot, axis) : axis;
    }
    const Tuning* tuning = GetCurrentTuning();
    // Rigid wheels, or wheels without a tuning, only record the contact and leave it unchanged.
    if (!tuning || wheel.m_Kind == EWheelKind_Rigid)
        return;
    GmVec3& s = contact.m_Separation;
    GmVec3& w = contact.m_RelativeVelocity;
    const f32 minimum = tuning->m_AbsorbingValMin;
    if (wheel.m_Kind == EWheelKind_SwingArm)
    {
        bool bottomed = false;
        if (s.y > 0.f)
        {
            // An arm absorbs at most its remaining travel. Any extra penetration stays in the
            // separation, and then the approach speed is kept.
            const f32 travel = (wheel.m_AbsorberLength - minimum) * wheel.m_ArmLength;
            bottomed = travel <= s.y;
            const f32 absorbed = bottomed ? travel : s.y;
            wheel.m_Compression = std::max(wheel.m_Compression, absorbed);
            s.y -= absorbed;
        }
        // The rate is zeroed because the integrator rebuilds it from the absorbed compression.
        wheel.m_AbsorberRate = 0.f;
        if (!bottomed && w.y < 0.f)
            w.y = 0.f;
        return;
    }
    // Demo02 absorbs all penetration with no bottoming, scales the relative velocity and removes
    // any downward part.
    if (tuning->m_ShockModel == Tuning::EShockModel_Demo02)
    {
        if (s.y > 0.f)
        {
            wheel.m_Compression = std::max(wheel.m_Compression, s.y);
            s.y = 0.f;
        }
        w *= tuning->m_RelSpeedMultCoef;
        if (w.y < 0.f)
            w.y = 0.f;
        return;
    }
    if (tuning->m_ShockModel == Tuning::EShockModel_Demo03)
    {
        // Demo03 counts as bottomed when there is no penetration, or when the travel runs out and
        // the minimum is not below the tolerance.
        bool bottomed = true;
        if (s.y > 0.f)
        {
            bottomed = false;
            f32 absorbed = s.y;
            const f32 travel = wheel.m_AbsorberLength - minimum;
            if (minimum >= -ImpulseThreshold && travel <= s.y)
            {
                bottomed = true;
                absorbed = travel;
            }
            wheel.m_Compression = std::max(wheel.m_Compression, absorbed);
            s.y -= absorbed;
        }
        const GmVec3& n = contact.m_Normal;
        GmVec3 position = wheel.m_ForcePoint;
        if (wheel.m_WheelNode)
        {
            GmIso4 global;
            wheel.m_WheelNode->GetGlobalLocation(global, true);
            position = global.m_Trans;
        }
        GmVec3 u;
        GetItem()->GetPointVelocity(position, u);
        const f32 un = u.Dot(n);
        if (un < 0.f)
        {
            const f32 approachY = (n * un).y;
            GmVec3 velocity = u;
            // Only when approaching downward and not bottomed does the test use the contact's
            // relative velocity without the approach's Y part. Otherwise the wheel point's own
            // velocity is used.
            if (!(approachY >= 0.f || bottomed))
                velocity = w - GmVec3{0.f, approachY, 0.f};
            const f32 vn = velocity.Dot(n);
            if (vn < 0.f)
            {
                // Pushes along the normal to cancel RelSpeedMultCoef times the approach speed,
                // then rejects the contact.
                const f32 j = ImpulseSize(n, position - GetCentreOfMass(), -tuning->m_RelSpeedMultCoef * vn);
                if (j != 0.f)
                    GetItem()->AddImpulseAt(n * j, position);
            }
        }
        contact.m_Accepted = 0;
        return;
    }
    // "Demo01"
    bool bottomed = false;
    // Demo01 absorbs as the swing arm does but with unscaled travel, and also scales the relative
    // velocity by RelSpeedMultCoef.
    if (s.y > 0.f)
    {
        const f32 travel = wheel.m_AbsorberLength - minimum;
        bottomed = travel <= s.y;
        const f32 absorbed = bottomed ? travel : s.y;
        wheel.m_Compression = std::max(wheel.m_Compression, absorbed);
        s.y -= absorbed;
    }
    wheel.m_AbsorberRate = 0.f;
    w *= tuning->m_RelSpeedMultCoef;
    if (!bottomed && w.y < 0.f)
        w.y = 0.f;
}
