/*
 * Checks the rigid body that keeps an older and a newer dynamic state: Integrate fills the newer
 * state from the older one's values, SnapshotState copies newer into older, and a spare copy can
 * put an older state back. Mass comes from a given mass record, or from a shared default of mass 1
 * when none is given; zero, negative, infinite and NaN masses all make the body immovable.
 * Position corrections are merged with a 0.01 dead zone before they are applied. State records are
 * written from the older state and read into whichever state the caller picks. Their size is set
 * by flag bits, and a malformed record is refused without touching the body.
 */
#include "hms/HmsDynaBody.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "geometry/GmRecordBytes.h"
#include "hms/HmsExpectNear.h"
#include "plug/solid/GmMassProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Rotates the identity about y first and only then sets the translation, so the position is not
// turned by the angle.
GmIso4 RotatedAbout(f32 angleY, const GmVec3& position)
{
    GmIso4 iso = GmIso4Identity;
    iso.RotateY(angleY);
    iso.m_Trans = position;
    return iso;
}

// Copies the whole buffer from its start, whatever the stream position, so tests can index bytes
// by record offset.
std::vector<u8> Bytes(const CClassicBufferMemory& stream)
{
    return {stream.GetData(), stream.GetData() + stream.GetSize()};
}
} // namespace

TEST(HmsDynaBody, TranslationBodyMovesWithOldVelocityAndNeverRotates)
{
    GmMassProperties mass;
    mass.m_Mass = 2.f;
    CHmsDynaBody body(&mass);
    body.SetMode(CHmsDynaBody::Mode_Translation);
    const GmIso4 start = RotatedAbout(0.3f, {1.f, 2.f, 3.f});
    body.SetLocation(start);
    body.SetLinearVelocity({1.f, 0.f, 0.f});
    body.SetAngularVelocity({0.f, 5.f, 0.f});
    body.SetForce({0.f, -4.f, 0.f});
    body.SetCorrectionVelocity({0.f, 0.f, 2.f});
    // With dt 0.5, x moves by 1 * 0.5 and z by the correction velocity 2 * 0.5. The force (0,-4,0)
    // over mass 2 changes the y velocity by -1 only after the move. The correction velocity is
    // spent by the step, and the angular velocity is kept though no rotation is applied.
    body.Integrate(0.5f);

    const CHmsDynaState& n = body.GetNewerState();
    // Explicit: the position uses the velocities from before the step.
    ExpectNear(n.m_Location.m_Trans, {1.5f, 2.f, 4.f});
    ExpectNear(n.m_LinearVelocity, {1.f, -1.f, 0.f});
    ExpectNear(n.m_CorrectionVelocity, {0.f, 0.f, 0.f});
    EXPECT_TRUE(n.m_Location.m_Rot.IsNear(start.m_Rot));
    ExpectNear(n.m_AngularVelocity, {0.f, 5.f, 0.f});
}

TEST(HmsDynaBody, FullBodyRotatesAboutItsCentreOfMass)
{
    GmMassProperties mass;
    mass.m_CentreOfMass = {1.f, 0.f, 0.f};
    CHmsDynaBody body(&mass);
    body.SetMode(CHmsDynaBody::Mode_FullBody);
    body.SetLocation(GmIso4Identity);
    body.SetAngularVelocity({0.f, 1.f, 0.f});
    // 100 steps of 0.01 s at 1 rad/s make one radian about y. The location's origin swings round
    // the local centre (1,0,0) instead of the centre moving.
    for (int i = 0; i < 100; ++i)
        body.Integrate(0.01f);
    const CHmsDynaState& n = body.GetNewerState();
    // The centre of mass stays where it was; the body turned about 1 rad.
    ExpectNear(body.GetWorldCentreOfMass(n), {1.f, 0.f, 0.f}, 1e-4f);
    const GmVec3 x = n.m_Location.m_Rot.GetColumn(0);
    // Angle of the local x axis about y; the 1e-2 tolerance leaves room for error built up over
    // the steps.
    EXPECT_NEAR(std::atan2(-x.z, x.x), 1.f, 1e-2f);
    // Checks that the repeated rotation updates did not let the matrix drift from orthonormal.
    EXPECT_TRUE(n.m_Location.m_Rot.IsOrthonormal());
}

TEST(HmsDynaBody, TinyAngularSpeedKeepsOrientationExactly)
{
    CHmsDynaBody body;
    body.SetLocation(RotatedAbout(0.7f, {0.f, 0.f, 0.f}));
    const CHmsDynaState before = body.GetNewerState();
    body.SetAngularVelocity({0.f, 1e-5f, 0.f}); // squared 1e-10: not above
    body.Integrate(0.1f);
    const CHmsDynaState& n = body.GetNewerState();
    // Compared bitwise: under the threshold no rotation step runs at all, so not even rounding may
    // touch the matrix or the quaternion.
    EXPECT_EQ(0, std::memcmp(&before.m_Location.m_Rot, &n.m_Location.m_Rot, sizeof(GmMat3)));
    EXPECT_EQ(0, std::memcmp(&before.m_Orientation, &n.m_Orientation, sizeof(GmQuat)));
}

TEST(HmsDynaBody, NoIntegrationModeIgnoresStepAndImpulsesButTakesCorrections)
{
    CHmsDynaBody body;
    body.SetMode(CHmsDynaBody::Mode_None);
    body.SetLinearVelocity({1.f, 0.f, 0.f});
    // Mode none keeps the velocity as set but moves nothing and ignores the impulse, and
    // PointVelocity reports zero for any point.
    body.ApplyImpulse({5.f, 0.f, 0.f});
    body.Integrate(1.f);
    ExpectNear(body.GetNewerState().m_Location.m_Trans, {0.f, 0.f, 0.f});
    ExpectNear(body.GetLinearVelocity(), {1.f, 0.f, 0.f});
    ExpectNear(body.PointVelocity({3.f, 0.f, 0.f}), {0.f, 0.f, 0.f});
    // Corrections still apply in this mode: 0.015 less the 0.01 dead zone leaves 0.005.
    body.AddCorrection({0.f, 0.015f, 0.f});
    body.ApplyCorrections();
    ExpectNear(body.GetNewerState().m_Location.m_Trans, {0.f, 0.005f, 0.f});
}

TEST(HmsDynaBody, CorrectionsMergeWithDeadZone)
{
    // The merged vector is shortened by 0.01 and dropped when it is no longer than that. So 0.1
    // becomes 0.09, and the partly covered (0.125, 0.075), of length about 0.1458, scales to about
    // 0.1358.
    const GmVec3 d{0.f, 0.f, 0.1f};
    struct SCase
    {
        const char* m_Name;
        std::vector<GmVec3> m_Corrections;
        GmVec3 m_Expected;
    } cases[] = {
        {"none", {}, {0.f, 0.f, 0.f}},
        {"0.015 gives 0.005", {{0.015f, 0.f, 0.f}}, {0.005f, 0.f, 0.f}},
        {"0.01 gives nothing", {{0.f, 0.01f, 0.f}}, {0.f, 0.f, 0.f}},
        {"d and d give d, shortened", {d, d}, {0.f, 0.f, 0.09f}},
        {"d and -d give nothing", {d, -d}, {0.f, 0.f, 0.f}},
        // c . d / |c|^2 = 1/4 of the first is dropped: (0.125, 0.075, 0), shortened.
        {"partly covered", {{0.1f, 0.1f, 0.f}, {0.05f, 0.f, 0.f}}, {0.116425f, 0.069855f, 0.f}},
        // A second that covers the first wholly replaces it.
        {"wholly covered", {{0.1f, 0.1f, 0.f}, {0.2f, 0.f, 0.f}}, {0.19f, 0.f, 0.f}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        CHmsDynaBody body;
        for (const GmVec3& correction : c.m_Corrections)
            body.AddCorrection(correction);
        ExpectNear(body.MergeCorrections(), c.m_Expected);
        // Integration drops the pending corrections.
        body.Integrate(0.f);
        EXPECT_EQ(0u, body.GetCorrectionCount());
    }
}

TEST(HmsDynaBody, ImpulsesAtPointsSpinAFullBodyOnly)
{
    GmMassProperties mass;
    mass.m_Mass = 2.f;
    mass.m_InverseInertia.SetIdentity();
    for (u32 mode : {CHmsDynaBody::Mode_Translation, CHmsDynaBody::Mode_FullBody})
    {
        SCOPED_TRACE(mode);
        CHmsDynaBody body(&mass);
        body.SetMode(mode);
        // An impulse (0,0,2) on mass 2 gives (0,0,1) in both modes; only a full body turns the
        // arm's moment into spin, through the identity inverse inertia.
        body.ApplyImpulseAt({0.f, 0.f, 2.f}, {1.f, 0.f, 0.f});
        ExpectNear(body.GetLinearVelocity(), {0.f, 0.f, 1.f});
        // (1, 0, 0) x (0, 0, 2) = (0, -2, 0).
        ExpectNear(body.GetAngularVelocity(),
                   mode == CHmsDynaBody::Mode_FullBody ? GmVec3{0.f, -2.f, 0.f} : GmVec3{0.f, 0.f, 0.f});
    }
}

TEST(HmsDynaBody, LocalFormsTurnIntoWorldAxes)
{
    GmMassProperties mass;
    mass.m_InverseInertia.SetIdentity();
    CHmsDynaBody body(&mass);
    // A quarter turn about y: local x is world -z.
    body.SetLocation(RotatedAbout(1.5707964f, {0.f, 0.f, 5.f}));
    body.SetLocalLinearVelocity({1.f, 0.f, 0.f});
    ExpectNear(body.GetLinearVelocity(), {0.f, 0.f, -1.f});
    // A force along local y stays world y under a turn about y, and the local point gives the arm
    // from the body centre at (0,0,5).
    body.AddLocalForceAtLocalPoint({0.f, 1.f, 0.f}, {1.f, 0.f, 0.f});
    ExpectNear(body.GetForceSum(), {0.f, 1.f, 0.f});
    // Arm (0, 0, -1) in world axes: (0, 0, -1) x (0, 1, 0) = (1, 0, 0).
    ExpectNear(body.GetTorqueSum(), {1.f, 0.f, 0.f});
    // The expected point velocity adds the linear velocity (0,0,-1) set above to w x r, with r =
    // (1,0,0) from the centre at (0,0,5).
    body.SetAngularVelocity({0.f, 1.f, 0.f});
    // Point one unit along world x from the centre: w x r = (0, 0, -1).
    ExpectNear(body.PointVelocity({1.f, 0.f, 5.f}), {0.f, 0.f, -1.f - 1.f});
}

TEST(HmsDynaBody, ImmovableMassIgnoresForcesAndImpulses)
{
    // Force, torque and the impulse leave the velocities as set, yet the body still moves by its
    // velocity: one unit over the 1 s step.
    for (f32 m : {0.f, -1.f, std::numeric_limits<f32>::infinity(), std::numeric_limits<f32>::quiet_NaN()})
    {
        SCOPED_TRACE(m);
        GmMassProperties mass;
        mass.m_Mass = m;
        CHmsDynaBody body(&mass);
        body.SetLinearVelocity({1.f, 0.f, 0.f});
        body.SetForce({0.f, 10.f, 0.f});
        body.SetTorque({0.f, 10.f, 0.f});
        body.ApplyImpulseAt({0.f, 3.f, 0.f}, {1.f, 0.f, 0.f});
        body.Integrate(1.f);
        ExpectNear(body.GetLinearVelocity(), {1.f, 0.f, 0.f});
        ExpectNear(body.GetAngularVelocity(), {0.f, 0.f, 0.f});
        ExpectNear(body.GetNewerState().m_Location.m_Trans, {1.f, 0.f, 0.f});
    }
}

TEST(HmsDynaBody, WithoutSolidReadsDefaultMassRecord)
{
    CHmsDynaBody body(nullptr);
    // Without a mass record the body points at the shared default one, so an impulse of 2 over
    // mass 1 gives velocity 2.
    EXPECT_EQ(&CHmsDynaBody::GetDefaultMassProperties(), &body.GetMassProperties());
    EXPECT_EQ(1.f, body.GetMassProperties().m_Mass);
    body.ApplyImpulse({2.f, 0.f, 0.f});
    ExpectNear(body.GetLinearVelocity(), {2.f, 0.f, 0.f});
}

TEST(HmsDynaBody, StatesAndResetKeepTheirRoles)
{
    CHmsDynaBody body;
    body.SetLocation(RotatedAbout(0.5f, {1.f, 1.f, 1.f}));
    body.SetLinearVelocity({3.f, 0.f, 0.f});
    // Integrate writes only the newer state. (1,1,1) plus 3 along x for 1 s gives (4,1,1), which
    // the older state receives only at SnapshotState.
    body.Integrate(1.f);
    ExpectNear(body.GetOlderState().m_Location.m_Trans, {1.f, 1.f, 1.f});
    body.SnapshotState();
    ExpectNear(body.GetOlderState().m_Location.m_Trans, {4.f, 1.f, 1.f});
    // The spare keeps the older state at (4,1,1). A second step and snapshot move the older state
    // to (7,1,1), and RestoreOlderFromSpare brings back (4,1,1).
    body.SaveSpare();
    body.Integrate(1.f);
    body.SnapshotState();
    body.RestoreOlderFromSpare();
    ExpectNear(body.GetOlderState().m_Location.m_Trans, {4.f, 1.f, 1.f});
    body.SetPositionBoth({0.f, 9.f, 0.f});
    ExpectNear(body.GetOlderState().m_Location.m_Trans, {0.f, 9.f, 0.f});
    ExpectNear(body.GetNewerState().m_Location.m_Trans, {0.f, 9.f, 0.f});
    body.AddCorrection({1.f, 0.f, 0.f});
    // Reset drops pending corrections and velocities but keeps the location.
    body.Reset();
    EXPECT_EQ(0u, body.GetCorrectionCount());
    ExpectNear(body.GetLinearVelocity(), {0.f, 0.f, 0.f});
    ExpectNear(body.GetNewerState().m_Location.m_Trans, {0.f, 9.f, 0.f});
}

TEST(HmsDynaBody, WriteStateSizesAndBytes)
{
    // One flag byte and a 12-byte position make 13. A full body adds a 16-byte orientation (0x40,
    // up to 29). Velocities (0x20) add 12 bytes of linear velocity and, for a full body only, 12
    // of angular, so 53 with both. Mode none writes like translation.
    struct SCase
    {
        u32 m_Mode;
        bool m_Velocities;
        u8 m_Flags;
        u32 m_Size;
    } cases[] = {
        {CHmsDynaBody::Mode_Translation, false, 0x00, 13}, {CHmsDynaBody::Mode_FullBody, false, 0x40, 29},
        {CHmsDynaBody::Mode_Translation, true, 0x20, 25},  {CHmsDynaBody::Mode_FullBody, true, 0x60, 53},
        {CHmsDynaBody::Mode_None, false, 0x00, 13},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Size);
        CHmsDynaBody body;
        body.SetMode(c.m_Mode);
        body.SetLocation(RotatedAbout(1.f, {1.f, -2.f, 3.5f}));
        body.SetAngularVelocity({0.f, 0.25f, 0.f});
        body.SetLinearVelocity({4.f, 5.f, 6.f});
        body.SnapshotState();
        body.SetLinearVelocity({7.f, 7.f, 7.f}); // the newer state is not written
        CClassicBufferMemory stream;
        body.WriteState(stream, c.m_Velocities);
        const std::vector<u8> bytes = Bytes(stream);
        ASSERT_EQ(c.m_Size, bytes.size());
        EXPECT_EQ(c.m_Flags, bytes[0]);
        ExpectNear(GmLoadVec3(&bytes[1]), {1.f, -2.f, 3.5f});
        // Velocities follow the position, or the orientation when present, so they start at 13 or
        // 29; in the full record, angular follows linear at 41.
        u32 at = 13;
        if (c.m_Flags & 0x40)
        {
            const GmQuat& q = body.GetOlderState().m_Orientation;
            // Compared exactly, not near, so orientation floats are stored as they are,
            // unquantized.
            EXPECT_EQ(q.w, GmLoadF32(&bytes[13]));
            EXPECT_EQ(q.y, GmLoadF32(&bytes[21]));
            at = 29;
        }
        if (c.m_Velocities)
            ExpectNear(GmLoadVec3(&bytes[at]), {4.f, 5.f, 6.f});
        if (c.m_Size == 53)
            ExpectNear(GmLoadVec3(&bytes[41]), {0.f, 0.25f, 0.f});
    }
}

TEST(HmsDynaBody, WriteStateGoesThroughTheStreamAtItsPosition)
{
    CHmsDynaBody body;
    CClassicBufferMemory stream;
    const u8 head[3] = {9, 9, 9};
    stream.Write(head, 3);
    // A default body writes full-body records (flag 0x40, 29 bytes) after what the stream already
    // holds, so the second record starts at 3 + 29 = 32.
    body.WriteState(stream, false);
    body.WriteState(stream, false);
    EXPECT_EQ(3u + 2u * 29u, stream.GetSize());
    EXPECT_EQ(0x40, stream.GetData()[3]);
    EXPECT_EQ(0x40, stream.GetData()[32]);
}

TEST(HmsDynaBody, ReadStateRoundTripTouchesOnlyTheChosenState)
{
    CHmsDynaBody source;
    source.SetLocation(RotatedAbout(0.8f, {1.f, 2.f, 3.f}));
    source.SetLinearVelocity({4.f, 5.f, 6.f});
    source.SetAngularVelocity({0.f, 0.5f, 0.f});
    source.SnapshotState();
    CClassicBufferMemory stream;
    source.WriteState(stream, true);
    stream.Rewind();

    CHmsDynaBody target;
    target.SetTorque({1.f, 1.f, 1.f});
    const CHmsDynaState newerBefore = target.GetNewerState();
    target.GetOlderState().m_Force = {8.f, 8.f, 8.f};
    // true picks the older state: location, orientation and both velocities are read, while the
    // older force stays (8,8,8). The newer state, torque included, is left alone, and all 53 bytes
    // are consumed.
    ASSERT_TRUE(target.ReadState(stream, true));
    EXPECT_EQ(53u, stream.GetPosition());
    const CHmsDynaState& older = target.GetOlderState();
    ExpectNear(older.m_Location.m_Trans, {1.f, 2.f, 3.f});
    EXPECT_TRUE(older.m_Location.m_Rot.IsNear(source.GetOlderState().m_Location.m_Rot));
    ExpectNear(older.m_LinearVelocity, {4.f, 5.f, 6.f});
    ExpectNear(older.m_AngularVelocity, {0.f, 0.5f, 0.f});
    ExpectNear(older.m_Force, {8.f, 8.f, 8.f});
    EXPECT_EQ(0, std::memcmp(&newerBefore.m_Location, &target.GetNewerState().m_Location, sizeof(GmIso4)));
    ExpectNear(target.GetNewerState().m_LinearVelocity, {0.f, 0.f, 0.f});
}

TEST(HmsDynaBody, ReadStateDecodesCompressedRecords)
{
    // Position codes 0, 65535, 32767; orientation: half angle 128 pi / 255,
    // azimuth 0, elevation 0 (about a half turn about x); linear velocity
    // code 0 (speed 1) at azimuth 127 (a half turn: -x); angular code -32768
    // (zero); then the 8 bytes the record size counts beyond its fields.
    const u8 record[26] = {0x70, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x7F,
                           0x00, 0x00, 0x80, 0x05, 0x06, 1,    2,    3,    4,    5,    6,    7,    8};
    CClassicBufferMemory stream;
    stream.Write(record, sizeof(record));
    stream.Rewind();
    CHmsDynaBody body;
    // false reads into the newer state; the position check proves the trailing counted bytes are
    // skipped too.
    ASSERT_TRUE(body.ReadState(stream, false));
    EXPECT_EQ(26u, stream.GetPosition());
    const CHmsDynaState& s = body.GetNewerState();
    // The expected z follows the linear mapping of codes 0..65535 onto -100..100 that the first
    // two codes pin down.
    ExpectNear(s.m_Location.m_Trans, {-100.f, 100.f, 32767.f / 65535.f * 200.f - 100.f}, 1e-3f);
    EXPECT_NEAR(0.f, s.m_Orientation.w, 1e-2f);
    EXPECT_NEAR(1.f, s.m_Orientation.x, 1e-3f);
    ExpectNear(s.m_LinearVelocity, {-1.f, 0.f, 0.f}, 1e-4f);
    ExpectNear(s.m_AngularVelocity, {0.f, 0.f, 0.f});

    const struct
    {
        u8 m_Flags;
        u32 m_Size;
    } sizes[] = {{0x10, 7},  {0x50, 10}, {0x30, 11}, {0x70, 26},
                 {0x00, 13}, {0x40, 29}, {0x20, 25}, {0x60, 53}};
    // Flag 0x10 selects compressed records: one flag byte and three 2-byte position codes make 7,
    // against 13 uncompressed.
    for (const auto& c : sizes)
        EXPECT_EQ(c.m_Size, CHmsDynaBody::GetStateRecordSize(c.m_Flags)) << int(c.m_Flags);
}

TEST(HmsDynaBody, ReadStateRefusesShortMalformedAndNonFiniteRecords)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    auto plain = [](u8 flags, u32 size)
    {
        std::vector<u8> bytes(size, 0);
        bytes[0] = flags;
        return bytes;
    };
    // Puts one float at a byte offset into a zeroed record. Offsets 5, 13, 21 and 49 fall inside
    // the position, orientation, linear and angular fields of their layouts.
    auto withFloat = [&](u8 flags, u32 size, u32 at, f32 value)
    {
        std::vector<u8> bytes = plain(flags, size);
        GmStoreF32(&bytes[at], value);
        return bytes;
    };
    struct SCase
    {
        const char* m_Name;
        std::vector<u8> m_Bytes;
    } cases[] = {
        {"empty", {}},
        {"plain position short by one", plain(0x00, 12)},
        {"full plain short", plain(0x60, 52)},
        {"compressed full short", plain(0x70, 25)},
        {"compressed position short", plain(0x10, 6)},
        {"unknown flag bit", plain(0x01, 13)},
        {"high flag bit", plain(0x80, 13)},
        {"position not finite", withFloat(0x00, 13, 5, nan)},
        {"orientation infinite", withFloat(0x40, 29, 13, std::numeric_limits<f32>::infinity())},
        {"linear velocity not finite", withFloat(0x20, 25, 21, nan)},
        {"angular velocity not finite", withFloat(0x60, 53, 49, nan)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        CHmsDynaBody body;
        body.SetLocation(RotatedAbout(0.4f, {5.f, 6.f, 7.f}));
        body.SetLinearVelocity({1.f, 2.f, 3.f});
        const CHmsDynaState before = body.GetNewerState();
        CClassicBufferMemory stream;
        if (!c.m_Bytes.empty())
            stream.Write(c.m_Bytes.data(), static_cast<u32>(c.m_Bytes.size()));
        stream.Rewind();
        // A refused record leaves the stream position within its data and the state bitwise as
        // before, so no field of a rejected record reaches the body.
        EXPECT_FALSE(body.ReadState(stream, false));
        EXPECT_LE(stream.GetPosition(), stream.GetSize());
        const CHmsDynaState& after = body.GetNewerState();
        EXPECT_EQ(0, std::memcmp(&before.m_Location, &after.m_Location, sizeof(GmIso4)));
        EXPECT_EQ(0, std::memcmp(&before.m_Orientation, &after.m_Orientation, sizeof(GmQuat)));
        EXPECT_EQ(0, std::memcmp(&before.m_LinearVelocity, &after.m_LinearVelocity, sizeof(GmVec3)));
        EXPECT_EQ(0, std::memcmp(&before.m_AngularVelocity, &after.m_AngularVelocity, sizeof(GmVec3)));
    }
}
