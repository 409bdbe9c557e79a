// CHmsDynaBody: the rigid body of one corpus. It keeps two states, the older
// (what the corpus shows and what WriteState writes) and the newer (what the
// dynamic zone integrates), a spare one for sub-stepped steps, and the
// position corrections that contacts add during a step. The mass record is
// the solid's, read live; without one the body reads a default record.
//
// A body whose mass is not positive or not finite is immovable: forces,
// torques and impulses leave its velocities alone.
//
// Body-state record (ghosts and network forms): a flags byte (0x40 full
// body, 0x20 velocities, 0x10 compressed) then, little-endian, the position,
// the orientation (full body), the linear velocity (velocities) and the
// angular velocity (both). Plain records are 13, 29, 25 or 53 bytes;
// compressed ones, only ever read, 7, 10, 11 or 26.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat3.h"
#include "geometry/GmQuat.h"
#include "geometry/GmVec3.h"

#include <vector>

class CClassicBuffer;
class CHmsDynaBody;
struct GmMassProperties;

struct CHmsDynaState
{
    GmQuat m_Orientation{1.f, 0.f, 0.f, 0.f};
    // Rotation, then the position of the body origin.
    GmIso4 m_Location = GmIso4Identity;
    // Of the centre of mass.
    GmVec3 m_LinearVelocity{0.f, 0.f, 0.f};
    // Moves the position in the next integration only.
    GmVec3 m_CorrectionVelocity{0.f, 0.f, 0.f};
    // World axes, rad/s.
    GmVec3 m_AngularVelocity{0.f, 0.f, 0.f};
    GmVec3 m_Force{0.f, 0.f, 0.f};
    GmVec3 m_Torque{0.f, 0.f, 0.f};
    // rotation x body inverse inertia x transposed rotation.
    GmMat3 m_WorldInverseInertia{{1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}};
    CHmsDynaBody* m_Body = nullptr;
};

class CHmsDynaBody
{
public:
    enum EMode : u32
    {
        Mode_Translation = 0,
        Mode_FullBody = 1,
        Mode_None = 2,
    };

    enum : u8
    {
        StateFlag_Compressed = 0x10,
        StateFlag_Velocities = 0x20,
        StateFlag_FullBody = 0x40,
    };
    static constexpr u32 MaxStateRecordSize = 53;

    // The record is read live; null reads the default record (mass 1...).
    explicit CHmsDynaBody(const GmMassProperties* massProperties = nullptr);
    CHmsDynaBody(const CHmsDynaBody&) = delete;
    CHmsDynaBody& operator=(const CHmsDynaBody&) = delete;

    // The mass record of a body whose item has no solid.
    static const GmMassProperties& GetDefaultMassProperties();
    const GmMassProperties& GetMassProperties() const { return *m_MassProperties; }
    void SetMassProperties(const GmMassProperties* massProperties);

    // The dead zone of merged corrections, shared by every body.
    static f32 GetEpsilonRepl() { return s_EpsilonRepl; }
    static void SetEpsilonRepl(f32 value) { s_EpsilonRepl = value; }

    u32 GetMode() const { return m_Mode; }
    // Also zeroes both states' angular velocity and torque.
    void SetMode(u32 mode);
    // False when the mass is not positive or not finite.
    bool IsMovable() const;

    CHmsDynaState& GetOlderState() { return *m_Older; }
    const CHmsDynaState& GetOlderState() const { return *m_Older; }
    CHmsDynaState& GetNewerState() { return *m_Newer; }
    const CHmsDynaState& GetNewerState() const { return *m_Newer; }
    const CHmsDynaState& GetSpareState() const { return m_Spare; }

    // Zero velocities, force and torque in both states; A older, B newer;
    // the pending corrections dropped.
    void Reset();
    // The older state takes the location (and its orientation and world
    // inverse inertia); the newer one copies them.
    void SetLocation(const GmIso4& location);
    void SetPositionBoth(const GmVec3& position);
    void SnapshotState() { *m_Older = *m_Newer; }
    void SaveSpare() { m_Spare = *m_Newer; }
    void RestoreOlderFromSpare() { *m_Older = m_Spare; }

    // Explicit step of h seconds of the newer state; drops the corrections.
    void Integrate(f32 h);
    void AddCorrection(const GmVec3& d) { m_Corrections.push_back(d); }
    u32 GetCorrectionCount() const { return static_cast<u32>(m_Corrections.size()); }
    // The pending corrections merged and shortened by EpsilonRepl.
    GmVec3 MergeCorrections() const;
    // Adds MergeCorrections to the newer position.
    void ApplyCorrections();

    void SetForce(const GmVec3& f) { m_Newer->m_Force = f; }
    void SetTorque(const GmVec3& t) { m_Newer->m_Torque = t; }
    void AddForce(const GmVec3& f) { m_Newer->m_Force += f; }
    void AddTorque(const GmVec3& t) { m_Newer->m_Torque += t; }
    void AddForceAtPoint(const GmVec3& f, const GmVec3& point);
    void AddLocalForce(const GmVec3& f);
    void AddLocalTorque(const GmVec3& t);
    void AddLocalForceAtLocalPoint(const GmVec3& f, const GmVec3& point);
    const GmVec3& GetForceSum() const { return m_Newer->m_Force; }
    const GmVec3& GetTorqueSum() const { return m_Newer->m_Torque; }

    const GmVec3& GetLinearVelocity() const { return m_Newer->m_LinearVelocity; }
    void SetLinearVelocity(const GmVec3& v) { m_Newer->m_LinearVelocity = v; }
    const GmVec3& GetAngularVelocity() const { return m_Newer->m_AngularVelocity; }
    void SetAngularVelocity(const GmVec3& w) { m_Newer->m_AngularVelocity = w; }
    void SetLocalLinearVelocity(const GmVec3& v);
    void SetLocalAngularVelocity(const GmVec3& w);
    void SetCorrectionVelocity(const GmVec3& v) { m_Newer->m_CorrectionVelocity = v; }
    // Velocity of a world point moving with the newer state.
    GmVec3 PointVelocity(const GmVec3& point) const;
    // World centre of mass of a state.
    GmVec3 GetWorldCentreOfMass(const CHmsDynaState& state) const;

    void ApplyImpulse(const GmVec3& j);
    void ApplyImpulseAt(const GmVec3& j, const GmVec3& point);
    void ApplyLocalImpulse(const GmVec3& j);
    void ApplyLocalImpulseAtLocalPoint(const GmVec3& j, const GmVec3& point);
    // Newer rotation := rotation x m, re-orthonormalised (orientation kept).
    void RotateBy(const GmMat3& m);

    // Writes the older state as a plain record at the stream's position.
    void WriteState(CClassicBuffer& stream, bool velocities) const;
    // Reads a record into the older or the newer state. A short record, one
    // with unknown flag bits or with a value that is not finite is refused:
    // false, the state unchanged, nothing read past the end.
    bool ReadState(CClassicBuffer& stream, bool older);
    // Follows the state record in the corpus's archive; holds nothing.
    void ArchiveStateExtra(CClassicBuffer& stream, u32 value);

    // Bytes of a record with these flags (valid flags only).
    static u32 GetStateRecordSize(u8 flags);

private:
    void UpdateWorldInverseInertia(CHmsDynaState& state) const;
    GmVec3 ToWorld(const GmVec3& v) const;
    GmVec3 ToWorldPoint(const GmVec3& p) const;

    static inline f32 s_EpsilonRepl = 0.01f;

    const GmMassProperties* m_MassProperties;
    CHmsDynaState m_StateA;
    CHmsDynaState m_StateB;
    CHmsDynaState m_Spare;
    CHmsDynaState* m_Older = &m_StateA;
    CHmsDynaState* m_Newer = &m_StateB;
    std::vector<GmVec3> m_Corrections;
    u32 m_Mode = Mode_FullBody;
};
