// The land-yacht mode's network forms: the admin and game-state bodies byte
// by byte, their kinds, and the reading of state records against an
// application (the checks on a peer's player indices and short records).
#include "../../foundation/FuzzSeed.h"
#include "GalevinNetTestUtil.h"

#include <cstring>
#include <string>

namespace
{
std::vector<u8> GalevinPacketBytes(CNetNod& form)
{
    CClassicBufferMemory packet;
    form.WritePacket(packet);
    return std::vector<u8>(packet.GetData(), packet.GetData() + packet.GetSize());
}

CMwNodRef<CNetNod> GalevinReadBack(const std::vector<u8>& bytes)
{
    CClassicBufferMemory packet;
    packet.Write(bytes.data(), static_cast<u32>(bytes.size()));
    packet.Rewind();
    return CMwNodRef<CNetNod>(CNetNod::ReadPacket(packet));
}
} // namespace

TEST(GalevinNetForms, AdminBodyFieldByField)
{
    CMwClassInfo::InitAll();
    CMwNodRef<CNetFormGalevinAdmin> form(new CNetFormGalevinAdmin(6, 7, 9, "ab"));
    EXPECT_TRUE(form->IsReliable());
    EXPECT_FALSE(form->IsCompressed());
    for (u32 id : {0x03065000u, 0x12001000u, 0x01001000u})
        EXPECT_TRUE(form->IsKindOf(id)) << std::hex << id;
    EXPECT_FALSE(form->IsKindOf(0x12004000u));

    const std::vector<u8> expected = {0x00, 0x00, 0x01, 0x00, 0x00, 0x50, 0x06, 0x03, // header, class id
                                      0x06,                                           // kind
                                      0x07, 0x00, 0x00, 0x00,                         // number
                                      0x02, 0x00, 0x00, 0x00, 'a',  'b',              // text
                                      0x09, 0x00, 0x00, 0x00};                        // value
    EXPECT_EQ(GalevinPacketBytes(*form), expected);
    CMwNodRef<CNetNod> read = GalevinReadBack(expected);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetClassId(), CNetFormGalevinAdmin::ClassId);
    auto* admin = static_cast<CNetFormGalevinAdmin*>(read.Get());
    EXPECT_EQ(admin->m_Kind, 6);
    EXPECT_EQ(admin->m_Number, 7u);
    EXPECT_STREQ(admin->m_Text.GetText(), "ab");
    EXPECT_EQ(admin->m_Value, 9u);

    // A text longer than the body is a short read: no form.
    std::vector<u8> cut = expected;
    cut[13] = 0x40;
    EXPECT_FALSE(GalevinReadBack(cut));

    // Seeds of the forms target (first byte 0: an admin body): one of each
    // kind, the race file name on kind 6, a number on 7 and 8, a value on 3.
    for (u8 kind = 0; kind < CNetFormGalevinAdmin::Kind_Count; ++kind)
    {
        CMwNodRef<CNetFormGalevinAdmin> seed(
            new CNetFormGalevinAdmin(kind, kind == 7 || kind == 8 ? 1 : 0, kind == 3 ? 4 : 0,
                                     kind == 6 ? "Level01.Galevin.Knv" : nullptr));
        const std::vector<u8> bytes = GalevinPacketBytes(*seed);
        const std::string name = "admin_" + std::to_string(kind);
        WriteFuzzSeed(name.c_str(), bytes.data() + 8, bytes.size() - 8, std::string(1, '\0'));
    }

    // The kinds a guest sends.
    for (u32 kind = 0; kind < 20; ++kind)
        EXPECT_EQ(CNetFormGalevinAdmin::IsGuestKind(kind),
                  kind == 0 || kind == 3 || kind == 4 || kind == 10 || kind == 11 || kind == 14)
            << kind;
}

TEST(GalevinNetForms, GameStateBodyFieldByField)
{
    CMwClassInfo::InitAll();
    CMwNodRef<CNetFormGalevinGameState> form = GalevinStateForm(0x01020304);
    EXPECT_FALSE(form->IsReliable());
    EXPECT_FALSE(form->IsCompressed());
    for (u32 id : {0x03066000u, 0x12004000u, 0x12001000u, 0x01001000u})
        EXPECT_TRUE(form->IsKindOf(id)) << std::hex << id;
    form->m_EchoTime = 1;
    form->m_EchoReceiveTime = 2;
    form->m_SendTime = 3;
    form->m_TimeSpeed = 1.0f;
    GalevinAddRecord(*form, 2, 5.5f);
    GalevinAddRecord(*form, 1, -1.f);

    std::vector<u8> expected = {0x00, 0x00, 0x01, 0x00, 0x00, 0x60, 0x06, 0x03, // header, class id
                                1,    0,    0,    0,    2,    0,    0,    0,    // echo, echo receive
                                3,    0,    0,    0,    0x00, 0x00, 0x80, 0x3F, // send time, speed 1.0
                                0x04, 0x03, 0x02, 0x01};                        // game time
    const u8 records[] = {2, 0, 0, 0, 0, 0x00, 0x00, 0xB0, 0x40, 0, 1, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0xBF, 0};
    expected.insert(expected.end(), std::begin(records), std::end(records));
    EXPECT_EQ(GalevinPacketBytes(*form), expected);

    CMwNodRef<CNetNod> read = GalevinReadBack(expected);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetClassId(), CNetFormGalevinGameState::ClassId);
    auto* state = static_cast<CNetFormGalevinGameState*>(read.Get());
    EXPECT_EQ(state->m_GameTime, 0x01020304u);
    EXPECT_EQ(state->m_SendTime, 3u);
    EXPECT_EQ(state->m_Records.GetPosition(), 0u);
    const std::vector<std::pair<u32, f32>> want = {{2, 5.5f}, {1, -1.f}};
    EXPECT_EQ(GalevinRecordsOf(*state), want);

    // Seeds of the forms target: the two records as a guest gets them from
    // its host (first byte 1), and as the host gets its guest's (2).
    const std::vector<u8> body(expected.begin() + 8, expected.end());
    WriteFuzzSeed("state_two_records", body.data(), body.size(), std::string(1, '\1'));
    CMwNodRef<CNetFormGalevinGameState> fromGuest = GalevinStateForm(600);
    GalevinAddRecord(*fromGuest, 1, 42.f);
    GalevinAddRecord(*fromGuest, 2, 43.f);
    const std::vector<u8> guestBytes = GalevinPacketBytes(*fromGuest);
    WriteFuzzSeed("state_from_guest", guestBytes.data() + 8, guestBytes.size() - 8, std::string(1, '\2'));

    // No records: the header and the game time only.
    CMwNodRef<CNetFormGalevinGameState> empty = GalevinStateForm(5);
    EXPECT_FALSE(empty->HasRecords());
    EXPECT_EQ(GalevinPacketBytes(*empty).size(), 8u + 16u + 4u);
}

class GalevinNetApply : public CGalevinAppFixture
{
protected:
    // Three race players with bare yachts; this computer drives player 0.
    GalevinNetApply()
    {
        m_Game->m_GameKind = GalevinGame_Guest;
        for (u32 i = 0; i < 3; ++i)
        {
            m_Game->AddPlayer(CMwNodRef<CGamePlayer>(new CGamePlayer).Get());
            CSceneToySandYacht* yacht = GiveYacht(i);
            yacht->SetZombie(i != 0);
        }
        // A fourth player without a yacht.
        m_Game->AddPlayer(CMwNodRef<CGamePlayer>(new CGamePlayer).Get());
        m_Game->m_PlayerCount = 4;
    }
    f32 Speed(u32 i) { return m_Game->GetYacht(i)->m_StateSpeed[0]; }
    u32 Time(u32 i) { return m_Game->GetYacht(i)->GetItem()->GetStateTime(0); }
};

// Records are read while bytes remain; the first refused one ends the form,
// leaving its yacht and every later record alone.
TEST_F(GalevinNetApply, RecordChecks)
{
    struct SCase
    {
        const char* m_Name;
        std::vector<std::pair<u32, u32>> m_Records; // index, bytes cut from its end
        s64 m_Sender;
        u32 m_Applied;
        EGalevinStateStop m_Stop;
    };
    const SCase cases[] = {
        {"two zombies", {{1, 0}, {2, 0}}, -1, 2, EGalevinStateStop::None},
        {"the sender's own", {{1, 0}}, 1, 1, EGalevinStateStop::None},
        {"another guest's index", {{2, 0}, {1, 0}}, 1, 0, EGalevinStateStop::NotSender},
        {"the yacht simulated here", {{0, 0}, {1, 0}}, -1, 0, EGalevinStateStop::Simulated},
        {"the host's yacht from a guest", {{0, 0}}, 1, 0, EGalevinStateStop::NotSender},
        {"past the players", {{1, 0}, {7, 0}}, -1, 1, EGalevinStateStop::BadIndex},
        {"a huge index", {{0x7FFFFFFF, 0}}, -1, 0, EGalevinStateStop::BadIndex},
        {"a player without yacht", {{3, 0}}, -1, 0, EGalevinStateStop::BadIndex},
        {"a truncated state", {{2, 0}, {1, 1}}, -1, 1, EGalevinStateStop::ShortRecord},
        {"a bare index cut short", {{1, 8}}, -1, 0, EGalevinStateStop::ShortRecord},
    };
    u32 time = 100;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        time += 10;
        const f32 before[3] = {Speed(0), Speed(1), Speed(2)};
        const u32 timesBefore[3] = {Time(0), Time(1), Time(2)};
        CMwNodRef<CNetFormGalevinGameState> form = GalevinStateForm(time);
        f32 speed = static_cast<f32>(time);
        for (const auto& [index, cut] : c.m_Records)
            GalevinAddRecord(*form, index, speed + static_cast<f32>(index), cut);
        form->m_Records.Rewind();
        CMwNodRef<CNetFormGalevinGameState> accepted = GalevinStateForm(time);
        const SGalevinStateResult result = ApplyGalevinGameState(*m_Game, *form, c.m_Sender, accepted.Get());
        EXPECT_EQ(result.m_Applied, c.m_Applied);
        EXPECT_EQ(result.m_Stop, c.m_Stop);
        EXPECT_EQ(form->m_Records.GetRemaining(), 0u);
        // The accepted records are the first ones, whole, and only they moved
        // their yachts (both state slots, at the form's time).
        std::vector<std::pair<u32, f32>> want;
        for (u32 r = 0; r < c.m_Applied; ++r)
            want.emplace_back(c.m_Records[r].first, speed + static_cast<f32>(c.m_Records[r].first));
        EXPECT_EQ(GalevinRecordsOf(*accepted), want);
        for (u32 i = 0; i < 3; ++i)
        {
            bool applied = false;
            for (const auto& [index, s] : want)
                applied |= index == i;
            if (applied)
            {
                EXPECT_EQ(Speed(i), speed + static_cast<f32>(i)) << i;
                EXPECT_EQ(m_Game->GetYacht(i)->m_StateSpeed[1], Speed(i)) << i;
                EXPECT_EQ(Time(i), time) << i;
                EXPECT_EQ(m_Game->GetYacht(i)->GetItem()->GetStateTime(1), time) << i;
            }
            else
            {
                EXPECT_EQ(Speed(i), before[i]) << i;
                EXPECT_EQ(Time(i), timesBefore[i]) << i;
            }
        }
    }
}

// A record written from a yacht reads back into another one.
TEST_F(GalevinNetApply, WrittenRecordReadsBack)
{
    CMwNodRef<CSceneToySandYacht> writer(new CSceneToySandYacht);
    CMwNodRef<CNetFormGalevinGameState> form = GalevinStateForm(77);
    form->WriteGalevinPlayerState(2, *writer);
    form->WriteGalevinPlayerState(1, *writer);
    ASSERT_EQ(form->m_Records.GetSize(), 2u * 10u);
    m_Game->GetYacht(2)->m_StateSpeed[0] = 9.f;
    form->m_Records.Rewind();
    const SGalevinStateResult result = ApplyGalevinGameState(*m_Game, *form);
    EXPECT_EQ(result.m_Applied, 2u);
    EXPECT_EQ(Speed(2), writer->GetFrontSpeed());
    EXPECT_EQ(Time(1), 77u);
    EXPECT_EQ(Time(2), 77u);
}
