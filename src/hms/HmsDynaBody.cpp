/*
 * Simulates a rigid body on two state records: m_Older and m_Newer point at m_StateA and m_StateB,
 * and Reset puts them back in that order. Forces, torques, impulses and velocity settings act on
 * the newer state; Integrate advances the newer state from a copy of itself and then drops the
 * gathered position corrections, so ApplyCorrections must run before it for them to count. The
 * mode picks the work: none leaves the states alone, translation moves without turning, full body
 * also integrates orientation and inertia. State records are a flags byte followed by fields;
 * WriteState emits the raw form of the older state, while ReadState takes raw or compressed forms
 * and stores nothing unless every value is finite.
 */
#include "hms/HmsDynaBody.h"

#include "foundation/base/ClassicBuffer.h"
#include "geometry/GmRecordBytes.h"
#include "plug/solid/GmMassProperties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace
{
// M v.
GmVec3 Apply(const GmMat3& m, const GmVec3& v)
{
    GmVec3 out;
    out.SetInverseRotated(v, m);
    return out;
}

// A B (B applied first).
GmMat3 Mul(const GmMat3& a, const GmMat3& b)
{
    GmMat3 out;
    out.SetProduct(b, a);
    return out;
}

bool IsFinite(const GmVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Any other bit in the flags byte makes ReadState refuse the record.
constexpr u8 KnownStateFlags = CHmsDynaBody::StateFlag_Compressed | CHmsDynaBody::StateFlag_Velocities |
                               CHmsDynaBody::StateFlag_FullBody;

// Compressed forms, read only.
constexpr f32 CompressedBoxMin = -100.f;
constexpr f32 CompressedBoxMax = 100.f;

GmVec3 DecodeDirection(u8 azimuthByte, u8 elevationByte)
{
    // The byte is read signed, so 127 gives about pi and azimuths cover roughly -pi to pi.
    const f32 azimuth =
        static_cast<f32>(static_cast<s8>(azimuthByte)) * 2.f * std::numbers::pi_v<f32> / 254.f;
    // Here 127 gives about pi/2, so elevations cover roughly -pi/2 to pi/2.
    const f32 elevation = static_cast<f32>(static_cast<s8>(elevationByte)) * std::numbers::pi_v<f32> / 254.f;
    return {std::cos(azimuth) * std::cos(elevation), std::sin(azimuth) * std::cos(elevation),
            std::sin(elevation)};
}

// Signed 16-bit log magnitude then a direction: 4 bytes.
GmVec3 DecodeVelocity(const u8* p)
{
    const s16 m = static_cast<s16>(GmLoadU16(p));
    // The magnitude is exp(m / 1000): m = 0 gives 1 and m = 2303 about 10; -32768 is kept for an
    // exact zero.
    const f32 magnitude = m == -32768 ? 0.f : std::exp(static_cast<f32>(m) / 1000.f);
    return DecodeDirection(p[2], p[3]) * magnitude;
}

struct SDecodedState
{
    GmVec3 m_Position;
    GmQuat m_Orientation;
    GmVec3 m_LinearVelocity;
    GmVec3 m_AngularVelocity;
};

// p holds the fields after the flags byte.
SDecodedState DecodeRecord(u8 flags, const u8* p)
{
    const bool full = (flags & CHmsDynaBody::StateFlag_FullBody) != 0;
    const bool velocities = (flags & CHmsDynaBody::StateFlag_Velocities) != 0;
    SDecodedState s{};
    if ((flags & CHmsDynaBody::StateFlag_Compressed) == 0)
    {
        // Raw layout: position 12 bytes, quaternion w x y z 16, linear velocity 12, angular 12,
        // matching WriteState.
        s.m_Position = GmLoadVec3(p);
        p += 12;
        if (full)
        {
            s.m_Orientation.Set(GmLoadF32(p), GmLoadF32(p + 4), GmLoadF32(p + 8), GmLoadF32(p + 12));
            p += 16;
        }
        if (velocities)
        {
            s.m_LinearVelocity = GmLoadVec3(p);
            p += 12;
            if (full)
                s.m_AngularVelocity = GmLoadVec3(p);
        }
        return s;
    }
    // Each u16 maps 0..65535 onto -100..100: 0 gives -100 and 65535 gives 100.
    for (u32 i = 0; i < 3; ++i)
        s.m_Position.SetComponent(i, static_cast<f32>(GmLoadU16(p + 2 * i)) / 65535.f *
                                             (CompressedBoxMax - CompressedBoxMin) +
                                         CompressedBoxMin);
    p += 6;
    if (full)
    {
        // The byte is the half angle over 0..pi, so 255 is a full turn; the axis comes from the
        // two direction bytes.
        const f32 half = static_cast<f32>(p[0]) * std::numbers::pi_v<f32> / 255.f;
        s.m_Orientation.SetScalarVector(std::cos(half), DecodeDirection(p[1], p[2]) * std::sin(half));
        p += 3;
    }
    if (velocities)
    {
        s.m_LinearVelocity = DecodeVelocity(p);
        p += 4;
        if (full)
            s.m_AngularVelocity = DecodeVelocity(p);
    }
    return s;
}
} // namespace

CHmsDynaBody::CHmsDynaBody(const GmMassProperties* massProperties)
    : m_MassProperties(massProperties ? massProperties : &GetDefaultMassProperties())
{
    // Every state, the spare included, points back at this body.
    m_StateA.m_Body = this;
    m_StateB.m_Body = this;
    m_Spare.m_Body = this;
    // The world inverse inertia starts from each state's rotation at construction.
    UpdateWorldInverseInertia(m_StateA);
    UpdateWorldInverseInertia(m_StateB);
}

const GmMassProperties& CHmsDynaBody::GetDefaultMassProperties()
{
    // Built once, on first use, and shared by every body made without a mass record.
    static const GmMassProperties s_Default;
    return s_Default;
}

void CHmsDynaBody::SetMassProperties(const GmMassProperties* massProperties)
{
    m_MassProperties = massProperties ? massProperties : &GetDefaultMassProperties();
}

bool CHmsDynaBody::IsMovable() const
{
    const f32 mass = m_MassProperties->m_Mass;
    // Zero, negative, infinite or NaN mass makes the body immovable: Integrate keeps its
    // velocities and impulses are ignored.
    return std::isfinite(mass) && mass > 0.f;
}

void CHmsDynaBody::SetMode(u32 mode)
{
    // A mode change zeroes angular velocity and torque in both states; linear velocity and force
    // are kept.
    m_Mode = mode;
    for (CHmsDynaState* state : {&m_StateA, &m_StateB})
    {
        state->m_AngularVelocity = {0.f, 0.f, 0.f};
        state->m_Torque = {0.f, 0.f, 0.f};
    }
}

void CHmsDynaBody::Reset()
{
    for (CHmsDynaState* state : {&m_StateA, &m_StateB})
    {
        state->m_LinearVelocity = {0.f, 0.f, 0.f};
        state->m_CorrectionVelocity = {0.f, 0.f, 0.f};
        state->m_AngularVelocity = {0.f, 0.f, 0.f};
        state->m_Force = {0.f, 0.f, 0.f};
        state->m_Torque = {0.f, 0.f, 0.f};
    }
    // Locations are kept; only motion, the state order and the pending corrections are reset.
    m_Older = &m_StateA;
    m_Newer = &m_StateB;
    m_Corrections.clear();
}

void CHmsDynaBody::UpdateWorldInverseInertia(CHmsDynaState& state) const
{
    GmMat3 transposed;
    transposed.SetTranspose(state.m_Location.m_Rot);
    // R times the body-space inverse inertia times R transposed: the inverse inertia turned into
    // world axes.
    state.m_WorldInverseInertia =
        Mul(Mul(state.m_Location.m_Rot, m_MassProperties->m_InverseInertia), transposed);
}

void CHmsDynaBody::SetLocation(const GmIso4& location)
{
    CHmsDynaState& older = *m_Older;
    // The older state is set first and then copied into the newer, so both agree; velocities are
    // not touched.
    older.m_Orientation.SetFromMat3(location.m_Rot);
    older.m_Location = location;
    UpdateWorldInverseInertia(older);
    m_Newer->m_Orientation = older.m_Orientation;
    m_Newer->m_Location = older.m_Location;
    m_Newer->m_WorldInverseInertia = older.m_WorldInverseInertia;
}

void CHmsDynaBody::SetPositionBoth(const GmVec3& position)
{
    // Both states are written by name, whichever is older; rotation and inertia are unchanged.
    m_StateA.m_Location.m_Trans = position;
    m_StateB.m_Location.m_Trans = position;
}

void CHmsDynaBody::Integrate(f32 h)
{
    if (m_Mode != Mode_None)
    {
        // The copy makes every update below read start-of-step values, not ones already changed in
        // n.
        const CHmsDynaState s = *m_Newer;
        CHmsDynaState& n = *m_Newer;
        const bool movable = IsMovable();
        // Position moves with the start velocity before the force is added; h = 0.01 and velocity
        // (2, 0, 0) move it 0.02 along x. The correction velocity counts once and is cleared.
        n.m_Location.m_Trans = s.m_Location.m_Trans + h * s.m_LinearVelocity + h * s.m_CorrectionVelocity;
        n.m_CorrectionVelocity = {0.f, 0.f, 0.f};
        if (movable)
            n.m_LinearVelocity = s.m_LinearVelocity + s.m_Force * (h / m_MassProperties->m_Mass);
        // Translation mode keeps the rotation and skips the angular velocity and inertia updates.
        if (m_Mode == Mode_Translation)
            n.m_Location.m_Rot = s.m_Location.m_Rot;
        else
        {
            const GmVec3 alpha = Apply(s.m_WorldInverseInertia, s.m_Torque);
            // With a squared angular speed at or below 1e-10 (speed under 1e-5), the orientation
            // is carried over unchanged.
            if (s.m_AngularVelocity.GetSquaredLength() > 1e-10f)
            {
                GmQuat spin;
                // A first-order step q + h/2 (w q), normalised below so the quaternion stays unit
                // length.
                spin.SetPureProduct(s.m_AngularVelocity, s.m_Orientation);
                n.m_Orientation.Set(
                    s.m_Orientation.w + h * 0.5f * spin.w, s.m_Orientation.x + h * 0.5f * spin.x,
                    s.m_Orientation.y + h * 0.5f * spin.y, s.m_Orientation.z + h * 0.5f * spin.z);
                n.m_Orientation.Normalize();
                n.m_Location.m_Rot.SetFromQuat(n.m_Orientation);
                const GmVec3& c = m_MassProperties->m_CentreOfMass;
                // Shifts the translation by the change in the rotated centre of mass, so the body
                // turns about its centre of mass.
                n.m_Location.m_Trans -= Apply(n.m_Location.m_Rot, c) - Apply(s.m_Location.m_Rot, c);
            }
            else
            {
                n.m_Location.m_Rot = s.m_Location.m_Rot;
                n.m_Orientation = s.m_Orientation;
            }
            if (movable)
                n.m_AngularVelocity = s.m_AngularVelocity + h * alpha;
            // Refreshed from the new rotation so the next step and impulses use it.
            UpdateWorldInverseInertia(n);
        }
    }
    // Corrections are dropped every step, even in Mode_None.
    m_Corrections.clear();
}

GmVec3 CHmsDynaBody::MergeCorrections() const
{
    if (m_Corrections.empty())
        return {0.f, 0.f, 0.f};
    // Before each further correction is added, the running total's part along it, up to the
    // correction's own length, is removed. Worked example: c = (1,0,0) and d = (1,0,0) give
    // (1,0,0), not (2,0,0); d = (0.5,0,0) also gives (1,0,0); opposing corrections add in full.
    GmVec3 c = m_Corrections.front();
    for (size_t i = 1; i < m_Corrections.size(); ++i)
    {
        const GmVec3& d = m_Corrections[i];
        const f32 dot = c.Dot(d);
        const f32 squared = c.GetSquaredLength();
        if (dot > 0.f && squared > 1e-10f)
            c -= c * (std::min(dot, squared) / squared);
        c += d;
    }
    const f32 length = c.GetLength();
    // A total of length L above s_EpsilonRepl comes back with length L minus s_EpsilonRepl;
    // shorter totals give zero.
    if (length > s_EpsilonRepl)
        return c - c * (s_EpsilonRepl / length);
    return {0.f, 0.f, 0.f};
}

void CHmsDynaBody::ApplyCorrections()
{
    // Only the newer translation moves; the older state and velocities stay.
    m_Newer->m_Location.m_Trans += MergeCorrections();
}

GmVec3 CHmsDynaBody::ToWorld(const GmVec3& v) const
{
    // Body-local to world axes with the newer rotation; ToWorldPoint also adds the newer
    // translation.
    return Apply(m_Newer->m_Location.m_Rot, v);
}

GmVec3 CHmsDynaBody::ToWorldPoint(const GmVec3& p) const
{
    return ToWorld(p) + m_Newer->m_Location.m_Trans;
}

GmVec3 CHmsDynaBody::GetWorldCentreOfMass(const CHmsDynaState& state) const
{
    return Apply(state.m_Location.m_Rot, m_MassProperties->m_CentreOfMass) + state.m_Location.m_Trans;
}

void CHmsDynaBody::AddForceAtPoint(const GmVec3& f, const GmVec3& point)
{
    m_Newer->m_Force += f;
    // The lever arm runs from the newer state's world centre of mass to the point.
    m_Newer->m_Torque += (point - GetWorldCentreOfMass(*m_Newer)).Cross(f);
}

void CHmsDynaBody::AddLocalForce(const GmVec3& f)
{
    AddForce(ToWorld(f));
}

void CHmsDynaBody::AddLocalTorque(const GmVec3& t)
{
    AddTorque(ToWorld(t));
}

void CHmsDynaBody::AddLocalForceAtLocalPoint(const GmVec3& f, const GmVec3& point)
{
    AddForceAtPoint(ToWorld(f), ToWorldPoint(point));
}

void CHmsDynaBody::SetLocalLinearVelocity(const GmVec3& v)
{
    m_Newer->m_LinearVelocity = ToWorld(v);
}

void CHmsDynaBody::SetLocalAngularVelocity(const GmVec3& w)
{
    m_Newer->m_AngularVelocity = ToWorld(w);
}

GmVec3 CHmsDynaBody::PointVelocity(const GmVec3& point) const
{
    // Mode_None bodies report zero, and translation bodies report their linear velocity at any
    // point.
    if (m_Mode == Mode_None)
        return {0.f, 0.f, 0.f};
    if (m_Mode == Mode_Translation)
        return m_Newer->m_LinearVelocity;
    return m_Newer->m_LinearVelocity +
           m_Newer->m_AngularVelocity.Cross(point - GetWorldCentreOfMass(*m_Newer));
}

void CHmsDynaBody::ApplyImpulse(const GmVec3& j)
{
    if (m_Mode == Mode_None || !IsMovable())
        return;
    // Only linear velocity changes, in any mode; angular velocity is left alone.
    m_Newer->m_LinearVelocity += j * (1.f / m_MassProperties->m_Mass);
}

void CHmsDynaBody::ApplyImpulseAt(const GmVec3& j, const GmVec3& point)
{
    if (m_Mode == Mode_None || !IsMovable())
        return;
    m_Newer->m_LinearVelocity += j * (1.f / m_MassProperties->m_Mass);
    // Only in full-body mode does the impulse also turn the body: the change is the world inverse
    // inertia times (r x j).
    if (m_Mode == Mode_FullBody)
        m_Newer->m_AngularVelocity +=
            Apply(m_Newer->m_WorldInverseInertia, (point - GetWorldCentreOfMass(*m_Newer)).Cross(j));
}

void CHmsDynaBody::ApplyLocalImpulse(const GmVec3& j)
{
    ApplyImpulse(ToWorld(j));
}

void CHmsDynaBody::ApplyLocalImpulseAtLocalPoint(const GmVec3& j, const GmVec3& point)
{
    ApplyImpulseAt(ToWorld(j), ToWorldPoint(point));
}

void CHmsDynaBody::RotateBy(const GmMat3& m)
{
    // Post-multiplied, so the turn is in the body's own axes; only the newer state's rotation
    // matrix changes.
    m_Newer->m_Location.m_Rot = Mul(m_Newer->m_Location.m_Rot, m);
    m_Newer->m_Location.m_Rot.Orthonormalize();
}

u32 CHmsDynaBody::GetStateRecordSize(u8 flags)
{
    const bool full = (flags & StateFlag_FullBody) != 0;
    const bool velocities = (flags & StateFlag_Velocities) != 0;
    if ((flags & StateFlag_Compressed) != 0)
        return full ? (velocities ? 26 : 10) : (velocities ? 11 : 7);
    return full ? (velocities ? 53 : 29) : (velocities ? 25 : 13);
}

void CHmsDynaBody::WriteState(CClassicBuffer& stream, bool velocities) const
{
    // The older state is what is written.
    const CHmsDynaState& s = *m_Older;
    const bool full = m_Mode == Mode_FullBody;
    // The compressed flag is never set, so written records are always raw.
    const u8 flags =
        static_cast<u8>((full ? StateFlag_FullBody : 0) | (velocities ? StateFlag_Velocities : 0));
    // Sized for the largest record; only the filled prefix is written.
    std::array<u8, MaxStateRecordSize> bytes{};
    u8* p = bytes.data();
    *p++ = flags;
    GmStoreVec3(p, s.m_Location.m_Trans);
    p += 12;
    if (full)
    {
        GmStoreF32(p, s.m_Orientation.w);
        GmStoreF32(p + 4, s.m_Orientation.x);
        GmStoreF32(p + 8, s.m_Orientation.y);
        GmStoreF32(p + 12, s.m_Orientation.z);
        p += 16;
    }
    if (velocities)
    {
        GmStoreVec3(p, s.m_LinearVelocity);
        p += 12;
        if (full)
        {
            GmStoreVec3(p, s.m_AngularVelocity);
            p += 12;
        }
    }
    stream.Write(bytes.data(), static_cast<u32>(p - bytes.data()));
}

bool CHmsDynaBody::ReadState(CClassicBuffer& stream, bool older)
{
    // An empty stream is refused before any byte is read.
    if (stream.GetRemaining() < 1)
        return false;
    u8 flags = 0;
    stream.Read(&flags, 1);
    // From here on, a refusal has already consumed the flags byte.
    if ((flags & ~KnownStateFlags) != 0)
        return false;
    const u32 rest = GetStateRecordSize(flags) - 1;
    // The record is read only when all of it is present.
    if (stream.GetRemaining() < rest)
        return false;
    std::array<u8, MaxStateRecordSize> bytes{};
    stream.Read(bytes.data(), rest);
    const SDecodedState decoded = DecodeRecord(flags, bytes.data());
    const bool full = (flags & StateFlag_FullBody) != 0;
    const bool velocities = (flags & StateFlag_Velocities) != 0;
    const GmQuat& q = decoded.m_Orientation;
    // A NaN or infinity anywhere refuses the whole record and leaves both states as they were;
    // fields not in the record are zero and pass.
    if (!IsFinite(decoded.m_Position) || !IsFinite(decoded.m_LinearVelocity) ||
        !IsFinite(decoded.m_AngularVelocity) ||
        (full && !(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))))
        return false;
    CHmsDynaState& state = older ? *m_Older : *m_Newer;
    state.m_Location.m_Trans = decoded.m_Position;
    // Records without the full-body flag keep the current rotation and angular velocity.
    if (full)
    {
        state.m_Orientation = q;
        state.m_Location.m_Rot.SetFromQuat(q);
    }
    if (velocities)
    {
        state.m_LinearVelocity = decoded.m_LinearVelocity;
        if (full)
            state.m_AngularVelocity = decoded.m_AngularVelocity;
    }
    return true;
}

// Nothing is read or written; the stream stays where it is.
void CHmsDynaBody::ArchiveStateExtra(CClassicBuffer& /*stream*/, u32 /*value*/) {}
