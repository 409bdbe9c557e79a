// The boat's network record: its 25 bytes, the clamps and reductions
// written back, the decoding, the blend, and records refused on reading.
#include "scene/boat/BoatNetState.h"

#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "scene/boat/SceneToyBoat.h"

#include "../SceneTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>

namespace
{
// Builds a level location whose forward axis is (-sin h, 0, cos h). Heading 0 faces +z and pi/2
// faces -x, the inverse of an atan2(-x, z) reading.
GmIso4 Heading(f32 h, f32 x = 0, f32 y = 0, f32 z = 0)
{
    GmIso4 location;
    location.SetIdentity();
    location.m_Rot.SetFromDir(GmVec3{-std::sin(h), 0.0f, std::cos(h)}, false);
    location.SetTranslation(GmVec3{x, y, z});
    return location;
}

// The record written after a 3-byte prefix; the bytes of the record.
struct SWritten
{
    // The record's bytes as found after the 3-byte prefix.
    u8 m_Bytes[CBoatNetState::RecordSize];
    // The whole stream's size, prefix included, so a check against 3 + RecordSize shows exactly
    // one record was written.
    u32 m_Size;

    // Little-endian: the low byte comes first, so bytes 0xFE, 0xFF give 65534.
    u16 Word(u32 offset) const { return static_cast<u16>(m_Bytes[offset] | (m_Bytes[offset + 1] << 8)); }
};

SWritten WriteRecord(CBoatNetState& record)
{
    CClassicBufferMemory stream;
    // The prefix makes the record start at position 3. This shows Write appends at the stream's
    // position rather than at zero.
    const u8 prefix[3] = {7, 8, 9};
    stream.Write(prefix, 3);
    record.Write(&stream);
    SWritten out{};
    out.m_Size = stream.GetSize();
    stream.SetPosition(3);
    stream.Read(out.m_Bytes, CBoatNetState::RecordSize);
    return out;
}

// With SALVORIN_WRITE_FUZZ_SEEDS naming a folder, the record is also kept
// there as a seed of the boat_net_state_read fuzz target.
void WriteSeed(const char* name, const SWritten& written)
{
    const char* folder = std::getenv("SALVORIN_WRITE_FUZZ_SEEDS");
    // Without the variable, nothing is written and the test runs as usual.
    if (folder == nullptr)
        return;
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(written.m_Bytes), CBoatNetState::RecordSize);
}

CBoatNetState ReadRecord(const u8* bytes, u32 size)
{
    CClassicBufferMemory stream;
    stream.Write(bytes, size);
    // The stream is rewound so Read starts at the record's first byte.
    stream.SetPosition(0);
    CBoatNetState record;
    record.Read(&stream);
    return record;
}

class BoatNetStateApplyTest : public CSceneFixture
{
};

class BoatNetStateTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
};
} // namespace

TEST_F(BoatNetStateTest, FreshRecord)
{
    CBoatNetState record;
    EXPECT_EQ(record.m_Boat, nullptr);
    EXPECT_EQ(record.m_fSpeed, 0.0f);
    EXPECT_EQ(record.m_fAngleBarre, 0.0f);
    // A fresh record has automatic trim on and faces +z with the identity rotation.
    EXPECT_EQ(record.m_bAutoTrim, 1u);
    EXPECT_EQ(record.m_eSailType, 0u);
    EXPECT_EQ(record.m_Location.m_Rot.GetColumn(2).z, 1.0f);
}

// Quantised fields: the stored word, the value read back and the record's
// own field after writing.
TEST_F(BoatNetStateTest, QuantisedFields)
{
    struct SCase
    {
        const char* m_What;
        f32 CBoatNetState::*m_Field;
        f32 m_Value;
        u32 m_Offset;
        u16 m_Word;
        f32 m_Read;
        f32 m_Kept;
    };
    // Each case is a field, its value, its word offset, the stored word, the value read back and
    // the field's value after Write. Speed is clamped to [-10, 90]: 100 is kept as 90 and stored
    // as 65534, which reads back as -10 + 65534 × 100/65535 ≈ 89.9985. Current intensity is
    // clamped to [0, 40]. The current direction is wrapped into [-pi, pi): 4 becomes 4 - 2pi ≈
    // -2.283, stored as (-2.283 + pi)/2pi × 65535 ≈ 8953, and pi becomes -pi, word 0. The rudder
    // is wrapped only in the bytes; the record keeps its 4.
    const SCase cases[] = {
        {"speed 100", &CBoatNetState::m_fSpeed, 100, 0, 65534, 89.9985f, 90},
        {"speed -20", &CBoatNetState::m_fSpeed, -20, 0, 0, -10, -10},
        {"current 41", &CBoatNetState::m_fCurrentIntensity, 41, 4, 65535, 40, 40},
        {"current -1", &CBoatNetState::m_fCurrentIntensity, -1, 4, 0, 0, 0},
        {"current direction 4", &CBoatNetState::m_fCurrentDir, 4, 2, 8953, 4 - 2 * Pi, 4 - 2 * Pi},
        {"current direction pi", &CBoatNetState::m_fCurrentDir, Pi, 2, 0, -Pi, -Pi},
        {"rudder 0", &CBoatNetState::m_fAngleBarre, 0, 20, 32767, 0, 0},
        {"rudder 4, not reduced", &CBoatNetState::m_fAngleBarre, 4, 20, 8952, -2.2833f, 4},
    };
    for (const SCase& c : cases)
    {
        CBoatNetState record;
        record.*c.m_Field = c.m_Value;
        const SWritten w = WriteRecord(record);
        // Every field gives the same 25-byte record after the 3-byte prefix.
        EXPECT_EQ(w.m_Size, 3 + CBoatNetState::RecordSize) << c.m_What;
        EXPECT_EQ(w.Word(c.m_Offset), c.m_Word) << c.m_What;
        // Write changes the record itself: clamps and wraps are written back into the field (the
        // "kept" column).
        EXPECT_NEAR(record.*c.m_Field, c.m_Kept, 1e-5f) << c.m_What;
        const CBoatNetState back = ReadRecord(w.m_Bytes, CBoatNetState::RecordSize);
        EXPECT_NEAR(back.*c.m_Field, c.m_Read, 1e-3f) << c.m_What;
    }
}

// Heading -pi goes as 0, heading 0 as 32767 (32767.5 truncated); the
// position goes as is and the rotation comes back level.
TEST_F(BoatNetStateTest, HeadingAndPosition)
{
    CBoatNetState record;
    record.m_Location.SetIdentity();
    record.m_Location.m_Rot.SetFromDir(GmVec3{0.0f, 0.0f, -1.0f}, false);
    // Forward -z is heading -pi, the bottom of the range, so its word is 0.
    EXPECT_EQ(WriteRecord(record).Word(18), 0u);
    record.m_Location = Heading(0.0f);
    EXPECT_EQ(WriteRecord(record).Word(18), 32767u);

    // A large z such as 1e6 comes back exactly, because the position's three floats (bytes 6, 10
    // and 14) are copied raw.
    record.m_Location = Heading(1.0f, 12.5f, -3.25f, 1e6f);
    // A heeled boat: the same forward axis, the up axis leaning (not sent).
    record.m_Location.m_Rot.SetFromDirUp(record.m_Location.m_Rot.GetColumn(2), GmVec3{0.3f, 1.0f, 0.0f});
    const SWritten w = WriteRecord(record);
    WriteSeed("heading.bin", w);
    f32 x = 0;
    std::memcpy(&x, w.m_Bytes + 6, 4);
    EXPECT_EQ(x, 12.5f);
    const CBoatNetState back = ReadRecord(w.m_Bytes, CBoatNetState::RecordSize);
    EXPECT_EQ(back.m_Location.m_Trans.y, -3.25f);
    EXPECT_EQ(back.m_Location.m_Trans.z, 1e6f);
    const GmVec3 forward = back.m_Location.m_Rot.GetColumn(2);
    const GmVec3 up = back.m_Location.m_Rot.GetColumn(1);
    EXPECT_NEAR(forward.x, -std::sin(1.0f), 1e-4f);
    EXPECT_NEAR(forward.z, std::cos(1.0f), 1e-4f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-6f);
    // The heel of the sent rotation is lost. The rotation read back is built from the heading
    // alone, so up is +y again.
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);
}

TEST_F(BoatNetStateTest, FlagsAndBytes)
{
    CBoatNetState record;
    record.m_eSailType = 0x7F;
    record.m_bAutoTrim = 0;
    record.m_eSailState = 1;
    record.m_fSheetLetOut = Pi / 2;
    record.m_fGiteTarget = -4.0f;
    const SWritten w = WriteRecord(record);
    WriteSeed("flags.bin", w);
    // 0xBF is binary 1011 1111. The low 6 bits are the sail type, so 0x7F is cut to 0x3F; bit 6
    // clear means no automatic trim; bit 7 set is sail state 1.
    EXPECT_EQ(w.m_Bytes[22], 0xBF) << "6 sail bits, no auto trim, eased";
    // The let-out byte maps [-pi, pi) onto 0..255: (pi/2 + pi)/2pi × 255 = 191.25, stored as 191.
    EXPECT_EQ(w.m_Bytes[23], 191);
    // The heel target -4 is wrapped in the record itself to 2pi - 4 ≈ 2.283.
    EXPECT_NEAR(record.m_fGiteTarget, 2 * Pi - 4.0f, 1e-5f);

    const CBoatNetState back = ReadRecord(w.m_Bytes, CBoatNetState::RecordSize);
    EXPECT_EQ(back.m_eSailType, 0x3Fu);
    EXPECT_EQ(back.m_bAutoTrim, 0u);
    EXPECT_EQ(back.m_eSailState, 1u);
    // One byte step of 2pi/255 is the most the let-out and heel may drift.
    EXPECT_NEAR(back.m_fSheetLetOut, Pi / 2, 2 * Pi / 255);
    EXPECT_NEAR(back.m_fGiteTarget, 2 * Pi - 4.0f, 2 * Pi / 255);

    u8 bytes[CBoatNetState::RecordSize];
    std::memcpy(bytes, w.m_Bytes, sizeof bytes);
    // 0x42 is binary 0100 0010: sail type 2, bit 6 set for automatic trim, bit 7 clear for state
    // 0.
    bytes[22] = 0x42;
    const CBoatNetState auto2 = ReadRecord(bytes, sizeof bytes);
    EXPECT_EQ(auto2.m_eSailType, 2u);
    EXPECT_EQ(auto2.m_bAutoTrim, 1u);
    EXPECT_EQ(auto2.m_eSailState, 0u);
}

// The record of a boat captures the boat's fields before encoding.
TEST_F(BoatNetStateTest, WriteCapturesTheBoat)
{
    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    // A boat's record 0 points back at the boat, so writing it first copies the boat's current
    // fields.
    CBoatNetState& record = boat->m_NetStates[0];
    EXPECT_EQ(record.m_Boat, boat.Get());
    boat->m_fSpeed = 12.0f;
    // The boat's wanted sail is what goes into the record's sail type.
    boat->m_eVoileWanted = 2;
    boat->m_eSailState = 1;
    boat->m_fAngleBarre = -0.3f;
    boat->m_fCurrentIntensity = 1.5f;
    boat->m_bAutoTrim = 0;
    const SWritten w = WriteRecord(record);
    WriteSeed("boat.bin", w);
    EXPECT_EQ(record.m_fSpeed, 12.0f);
    EXPECT_EQ(record.m_fAngleBarre, -0.3f);
    const CBoatNetState back = ReadRecord(w.m_Bytes, CBoatNetState::RecordSize);
    // The tolerances cover one quantisation step: speed 100/65535 ≈ 0.0015, rudder 2pi/65535 ≈
    // 0.0001, current 40/65535 ≈ 0.0006.
    EXPECT_NEAR(back.m_fSpeed, 12.0f, 0.002f);
    EXPECT_NEAR(back.m_fAngleBarre, -0.3f, 0.0002f);
    EXPECT_NEAR(back.m_fCurrentIntensity, 1.5f, 0.001f);
    EXPECT_EQ(back.m_eSailType, 2u);
    EXPECT_EQ(back.m_eSailState, 1u);
    EXPECT_EQ(back.m_bAutoTrim, 0u);
}

// At t = 0.5 the sail type, sail state and trim are a's, the current
// direction b's; the reals blend linearly.
TEST_F(BoatNetStateTest, BlendAtHalf)
{
    CBoatNetState a, b, blend;
    a.m_Location = Heading(0.0f, 0, 0, 0);
    b.m_Location = Heading(0.0f, 10, 0, 20);
    a.m_eSailType = 1;
    b.m_eSailType = 2;
    a.m_eSailState = 0;
    b.m_eSailState = 1;
    a.m_bAutoTrim = 1;
    b.m_bAutoTrim = 0;
    a.m_fCurrentDir = 0.5f;
    b.m_fCurrentDir = 1.5f;
    a.m_fSpeed = 4.0f;
    b.m_fSpeed = 8.0f;
    a.m_fGiteTarget = -1.0f;
    b.m_fGiteTarget = 1.0f;
    blend.Interpolate(a, b, 0.5f);
    // The discrete fields stay with a until t passes 0.5. The current direction takes b's value
    // from t = 0.5 on, and a's below it, as 0.25 shows.
    EXPECT_EQ(blend.m_eSailType, 1u);
    EXPECT_EQ(blend.m_eSailState, 0u);
    EXPECT_EQ(blend.m_bAutoTrim, 1u);
    EXPECT_EQ(blend.m_fCurrentDir, 1.5f);
    EXPECT_FLOAT_EQ(blend.m_fSpeed, 6.0f);
    EXPECT_FLOAT_EQ(blend.m_fGiteTarget, 0.0f);
    EXPECT_FLOAT_EQ(blend.m_Location.m_Trans.x, 5.0f);
    EXPECT_FLOAT_EQ(blend.m_Location.m_Trans.z, 10.0f);

    blend.Interpolate(a, b, 0.75f);
    EXPECT_EQ(blend.m_eSailType, 2u);
    EXPECT_EQ(blend.m_fCurrentDir, 1.5f);
    blend.Interpolate(a, b, 0.25f);
    EXPECT_EQ(blend.m_fCurrentDir, 0.5f);
}

// A short record raises the stream's exception with the stream still the
// caller's; short or non-finite records leave the record as it was.
TEST_F(BoatNetStateTest, RefusedRecords)
{
    CBoatNetState sent;
    sent.m_fSpeed = 30.0f;
    const SWritten w = WriteRecord(sent);

    CBoatNetState record;
    record.m_fSpeed = 5.0f;
    CClassicBufferMemory stream;
    stream.Write(w.m_Bytes, CBoatNetState::RecordSize - 1);
    stream.SetPosition(0);
    // 24 bytes are one short. Read throws, and the stream keeps its size and stays usable for a
    // full record afterwards.
    EXPECT_THROW(record.Read(&stream), CClassicBufferException);
    EXPECT_EQ(record.m_fSpeed, 5.0f);
    EXPECT_EQ(stream.GetSize(), CBoatNetState::RecordSize - 1);
    stream.SetPosition(0);
    stream.Write(w.m_Bytes, CBoatNetState::RecordSize);
    stream.SetPosition(0);
    record.Read(&stream);
    EXPECT_NEAR(record.m_fSpeed, 30.0f, 0.002f) << "the stream still works";

    for (f32 bad : {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity()})
    {
        u8 bytes[CBoatNetState::RecordSize];
        std::memcpy(bytes, w.m_Bytes, sizeof bytes);
        // Bytes 10 to 13 are position y. A NaN or infinity there leaves the record untouched, yet
        // the read still moves past all 25 bytes.
        std::memcpy(bytes + 10, &bad, 4);
        CClassicBufferMemory badStream;
        badStream.Write(bytes, sizeof bytes);
        badStream.SetPosition(0);
        CBoatNetState kept;
        kept.m_fSpeed = 5.0f;
        kept.Read(&badStream);
        EXPECT_EQ(kept.m_fSpeed, 5.0f);
        EXPECT_EQ(badStream.GetPosition(), CBoatNetState::RecordSize) << "the bytes are consumed";
    }
}

// Apply moves the boat and copies the record's fields, never the rudder, and
// the let-out only without automatic trim; a differing sail type starts a
// change of sails.
TEST_F(BoatNetStateApplyTest, ApplyToTheBoat)
{
    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    // The boat is placed in the sector so Apply has a location to move.
    m_Sector->AddMobil(boat.Get(), SceneAt(0, 0, 0));
    CMwNodRef<CVoile> spi(new CVoile);
    spi->m_eSailType = 2;
    CVoile* const sails[] = {spi.Get()};
    boat->SetSails(sails, 1);
    boat->m_fAngleBarre = 0.2f;
    boat->m_fSheetLetOut = 0.7f;

    CBoatNetState& record = boat->m_NetStates[1];
    record.m_Boat = boat.Get();
    record.m_Location = Heading(0.5f, 3, 0, 4);
    record.m_eSailType = 2;
    record.m_eSailState = 1;
    record.m_fSpeed = 9.0f;
    record.m_fAngleBarre = -0.6f;
    record.m_fCurrentDir = 1.0f;
    record.m_fCurrentIntensity = 2.0f;
    record.m_fGiteTarget = 0.1f;
    record.m_fSheetLetOut = 0.3f;
    record.m_bAutoTrim = 1;
    // Apply moves the boat and copies speed, current, heel target and sail state. The rudder stays
    // at 0.2, and with automatic trim on the let-out stays at 0.7.
    record.Apply();
    EXPECT_EQ(boat->GetLocation(nullptr)->m_Trans.z, 4.0f);
    EXPECT_EQ(boat->m_eVoileWanted, 2u);
    // A sail type that differs from the wanted one starts a manoeuvre.
    EXPECT_EQ(boat->m_bManoeuvre, 1u);
    EXPECT_EQ(boat->m_eSailState, 1u);
    EXPECT_EQ(boat->m_fSpeed, 9.0f);
    EXPECT_EQ(boat->m_fCurrentDir, 1.0f);
    EXPECT_EQ(boat->m_fCurrentIntensity, 2.0f);
    EXPECT_EQ(boat->m_fGiteTarget, 0.1f);
    EXPECT_EQ(boat->m_fAngleBarre, 0.2f) << "the rudder is not applied";
    EXPECT_EQ(boat->m_fSheetLetOut, 0.7f) << "automatic trim keeps the let-out";

    record.m_bAutoTrim = 0;
    // With automatic trim off, the let-out 0.3 is taken. The sail state is already 1, so it is not
    // toggled.
    record.Apply();
    EXPECT_EQ(boat->m_eSailState, 1u) << "the same state: no toggle";
    EXPECT_EQ(boat->m_bAutoTrim, 0u);
    EXPECT_EQ(boat->m_fSheetLetOut, 0.3f);

    // The boat's own record captures its location when written.
    CClassicBufferMemory stream;
    boat->m_NetStates[0].Write(&stream);
    // Writing record 0 copies the boat's location, now (3, 0, 4) after Apply.
    EXPECT_EQ(boat->m_NetStates[0].m_Location.m_Trans.x, 3.0f);
    m_Sector->RemoveMobil(boat.Get());
}
