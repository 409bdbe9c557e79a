// A received network record put on the boat: prediction along its arc,
// smoothing when near, a snap when far, the fields taken (the rudder within
// the boat's range), capsizing, and records the reader refuses.
#include "foundation/LogCapture.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "scene/boat/SceneToyBoat.h"

#include "BoatSceneTestUtil.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// Reads the heading back from the forward axis (column 2) as atan2(-x, z), so a forward axis of
// (-sin h, 0, cos h) gives h. For example, forward +z is 0 and forward -x is pi/2.
f32 HeadingOf(CSceneMobil& mobil)
{
    const GmVec3 f = mobil.GetLocation(nullptr)->m_Rot.GetColumn(2);
    return std::atan2(-f.x, f.z);
}

class BoatNetApplyTest : public CBoatSceneFixture
{
protected:
    // The sender's record, written and rewound.
    void Record(CSceneToyBoat& sender, CClassicBufferMemory& stream)
    {
        sender.WriteNetState(&stream);
        // ApplyNetState reads from the stream's current position, so the stream is rewound to the
        // record's first byte after writing.
        stream.SetPosition(0);
    }
};
} // namespace

TEST_F(BoatNetApplyTest, NetStateSmoothedNearAndSnappedFar)
{
    CSceneToyBoat* boat = NewBoat(0, 0, 0);
    CSceneToyBoat* sender = NewBoat(0.5f, 0, 0);
    CClassicBufferMemory stream;
    Record(*sender, stream);
    // The sender is 0.5 away and the latency is zero, so there is no prediction and the gap counts
    // as near.
    ASSERT_TRUE(boat->ApplyNetState(&stream, 0.0f));
    const GmVec3 near = boat->GetLocation(nullptr)->m_Trans;
    // Near, the boat is not put on the record. It moves only a quarter of the 0.5 gap, to 0.125,
    // and its y stays 0.
    EXPECT_NEAR(near.x, 0.125f, 1e-6f);
    EXPECT_EQ(near.y, 0.0f);
    EXPECT_NEAR(near.z, 0.0f, 1e-6f);

    // 3 away and moving at 2: half a second later it is 1 further along
    // its heading, and the boat is put there at once.
    sender->SetLocation(BoatAt(3, 0, 0), nullptr);
    sender->m_fSpeed = 2.0f;
    CClassicBufferMemory far;
    Record(*sender, far);
    // The boat is at 0.125, about 3 from the record. The predicted point is 0.5 s × speed 2 = 1
    // along heading 0, which is +z. The gap is far, so the boat snaps there instead of being
    // smoothed.
    ASSERT_TRUE(boat->ApplyNetState(&far, 0.5f));
    const GmVec3 snapped = boat->GetLocation(nullptr)->m_Trans;
    // The tolerances allow for the speed being quantised in the record before the prediction uses
    // it.
    EXPECT_NEAR(snapped.x, 3.0f, 5e-3f);
    EXPECT_NEAR(snapped.z, 1.0f, 1e-3f);
    EXPECT_NEAR(boat->m_fSpeed, 2.0f, 1e-3f);

    // A negative latency predicts nothing.
    CClassicBufferMemory late;
    Record(*sender, late);
    // The boat is first moved 17 away, so the result can only be the snap, which shows where the
    // record is put.
    boat->SetLocation(BoatAt(20, 0, 0), nullptr);
    ASSERT_TRUE(boat->ApplyNetState(&late, -1.0f));
    // With latency -1 the boat lands exactly on the recorded (3, 0, 0), with no step along +z.
    EXPECT_NEAR(boat->GetLocation(nullptr)->m_Trans.x, 3.0f, 1e-6f);
    EXPECT_NEAR(boat->GetLocation(nullptr)->m_Trans.z, 0.0f, 1e-6f);
}

TEST_F(BoatNetApplyTest, NetStateFieldsAndHeading)
{
    CSceneToyBoat* boat = NewBoat(0, 0, 0);
    CSceneToyBoat* sender = NewBoat(10, 10, 1.0f);
    // The rudder travels in the record as it is. The receiving boat limits it to its own
    // m_fMaxRudderAngle, for both the current and the target angle.
    sender->m_fAngleBarre = 2.0f; // beyond any rudder
    sender->m_fCurrentIntensity = 1.5f;
    sender->m_fCurrentDir = 0.5f;
    sender->m_bAutoTrim = 0;
    sender->m_fSheetLetOut = 0.7f;
    CClassicBufferMemory stream;
    Record(*sender, stream);
    ASSERT_TRUE(boat->ApplyNetState(&stream, 0.0f));
    const f32 maxRudder = boat->GetBoatParam()->m_fMaxRudderAngle;
    EXPECT_EQ(boat->m_fAngleBarre, maxRudder);
    EXPECT_EQ(boat->m_fTargetAngleBarre, maxRudder);
    EXPECT_NEAR(boat->m_fCurrentIntensity, 1.5f, 1e-3f);
    EXPECT_NEAR(boat->m_fCurrentDir, 0.5f, 1e-3f);
    EXPECT_EQ(boat->m_bAutoTrim, 0u);
    // The let-out travels in one byte, a step of 2pi/255 ≈ 0.025, hence the looser 0.03 tolerance.
    EXPECT_NEAR(boat->m_fSheetLetOut, 0.7f, 0.03f);
    EXPECT_NEAR(HeadingOf(*boat), 1.0f, 1e-3f);
    const GmIso4& location = *boat->GetLocation(nullptr);
    // Only the heading is sent, so the received boat stands upright (up axis y = 1) whatever its
    // heading.
    EXPECT_NEAR(location.m_Rot.GetColumn(1).y, 1.0f, 1e-6f) << "upright";
    EXPECT_EQ(location.m_Trans, (GmVec3{10, 0, 10}));
}

TEST_F(BoatNetApplyTest, NetStateCapsize)
{
    CSceneToyBoat* boat = NewBoat(0, 0, 0);
    CSceneToyBoat* sender = NewBoat(0, 0, 0);
    struct SCase
    {
        u32 m_Type;
        u32 m_Capsized;
        f32 m_Heel;
        u32 m_CapsizedAfter, m_Unwreck;
    };
    // Each case reads: hull type, capsized before, sender's heel target, capsized after, unwreck
    // requested. In this table a catamaran capsizes at heel 2 but not at heel 1, and a monocoque
    // does not capsize at heel 2. An already capsized monocoque at heel 0 stays capsized and
    // requests an unwreck, while a capsized trimaran at heel 1 stays capsized with no request.
    const SCase cases[] = {
        {CBoatParam::BoatType_Catamaran, 0, 2.0f, 1, 0}, {CBoatParam::BoatType_MonoCoque, 0, 2.0f, 0, 0},
        {CBoatParam::BoatType_Catamaran, 0, 1.0f, 0, 0}, {CBoatParam::BoatType_MonoCoque, 1, 0.0f, 1, 1},
        {CBoatParam::BoatType_Trimaran, 1, 1.0f, 1, 0},
    };
    for (const SCase& c : cases)
    {
        // The hull type is the receiving boat's own parameter; only the heel target comes from the
        // sender.
        boat->GetBoatParam()->m_BoatType = c.m_Type;
        boat->m_bCapsized = c.m_Capsized;
        // Cleared on every pass so each expectation reflects that one apply alone.
        boat->m_bUnwreckRequested = 0;
        sender->m_fGiteTarget = c.m_Heel;
        CClassicBufferMemory stream;
        Record(*sender, stream);
        ASSERT_TRUE(boat->ApplyNetState(&stream, 0.0f));
        EXPECT_EQ(boat->m_bCapsized, c.m_CapsizedAfter) << c.m_Type << " " << c.m_Heel;
        EXPECT_EQ(boat->m_bUnwreckRequested, c.m_Unwreck) << c.m_Type << " " << c.m_Heel;
    }
}

TEST_F(BoatNetApplyTest, RefusedRecordsAreNotApplied)
{
    CSceneToyBoat* boat = NewBoat(1, 2, 0);
    boat->m_fSpeed = 4.0f;
    CSceneToyBoat* sender = NewBoat(0, 0, 0);
    CClassicBufferMemory stream;
    Record(*sender, stream);
    // The position's x (bytes 6 to 9) not a number.
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    // Position x is the float at bytes 6 to 9 of the record. A NaN there makes the record refused.
    std::memcpy(stream.GetData() + 6, &nan, 4);
    // A refused record changes neither the speed nor the location.
    EXPECT_FALSE(boat->ApplyNetState(&stream, 0.0f));
    EXPECT_EQ(boat->m_fSpeed, 4.0f);
    EXPECT_EQ(boat->GetLocation(nullptr)->m_Trans, (GmVec3{1, 0, 2}));

    CClassicBufferMemory shortStream;
    // Ten bytes is fewer than the record needs, so the reader refuses it and logs a line, which
    // CLogCapture collects.
    const u8 bytes[10] = {};
    shortStream.Write(bytes, sizeof(bytes));
    shortStream.SetPosition(0);
    CLogCapture log;
    EXPECT_FALSE(boat->ApplyNetState(&shortStream, 0.0f));
    EXPECT_NE(log.Text().find("Boat state record too short\r\n"), std::string::npos);
    EXPECT_EQ(boat->m_fSpeed, 4.0f);
}

TEST_F(BoatNetApplyTest, RecordsReadIntoTheirSlots)
{
    CSceneToyBoat* boat = NewBoat(0, 0, 0);
    CSceneToyBoat* sender = NewBoat(0, 0, 0);
    const struct
    {
        u32 m_Slot;
        u32 m_Record; // 1 previous, 2 last received
        f32 m_X;
    } cases[] = {{1, 1, 5.0f}, {0, 2, 7.0f}, {3, 1, 9.0f}};
    for (const auto& c : cases)
    {
        sender->SetLocation(BoatAt(c.m_X, 0, 0), nullptr);
        CClassicBufferMemory stream;
        Record(*sender, stream);
        CClassicBuffer& plain = stream;
        boat->ReadState(plain, c.m_Slot, 1234);
        EXPECT_EQ(boat->m_NetStates[c.m_Record].m_Location.m_Trans.x, c.m_X) << c.m_Slot;
    }
    sender->SetLocation(BoatAt(11, 0, 0), nullptr);
    CClassicBufferMemory stream;
    Record(*sender, stream);
    CClassicBuffer& plain = stream;
    // ReadStateNow fills m_NetStates[0] only. The boat's location stays where it was.
    boat->ReadStateNow(plain);
    EXPECT_EQ(boat->m_NetStates[0].m_Location.m_Trans.x, 11.0f);
    EXPECT_EQ(boat->GetLocation(nullptr)->m_Trans.x, 0.0f) << "reading does not move the boat";
}
