// The game's network data: the race and client descriptions, the four game
// forms and the payloads they carry, written, read back and read from
// hostile peers (cut short, lengths and counts past the bytes left).
#include "RegattaTestUtil.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/net/NetFormOrqAdmin.h"
#include "regatta/net/NetFormOrqChat.h"
#include "regatta/net/NetFormOrqGameConfig.h"
#include "regatta/net/NetFormOrqGameState.h"
#include "regatta/net/OrqNetClientDesc.h"
#include "regatta/net/OrqNetPayload.h"
#include "regatta/net/OrqNetServerDesc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<u8>;

// Replaces the stream's contents with the given bytes and rewinds, so the next read starts at
// offset 0. An empty vector skips the Write and leaves a cleared stream, which is how the
// truncation loops test a cut at offset 0.
void Load(CClassicBufferMemory& stream, const Bytes& bytes)
{
    stream.Clear();
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    stream.Rewind();
}

// Copies GetSize bytes from GetData whatever the read position is, so it returns everything
// written even after a partial read.
Bytes Contents(const CClassicBufferMemory& stream)
{
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Writes the form through WritePacket into a fresh stream and returns the header and body bytes.
// The tests compare these byte for byte, or cut and forge them before passing them to Read.
Bytes Packet(CNetNod& form)
{
    CClassicBufferMemory stream;
    form.WritePacket(stream);
    return Contents(stream);
}

// Takes ownership of whatever CNetNod::ReadPacket builds. A null result means the packet was
// refused, which the hostile-peer test checks with EXPECT_FALSE.
std::unique_ptr<CNetNod> Read(const Bytes& packet)
{
    CClassicBufferMemory stream;
    Load(stream, packet);
    return std::unique_ptr<CNetNod>(CNetNod::ReadPacket(stream));
}

template <class T>
std::unique_ptr<T> ReadAs(const Bytes& packet)
{
    std::unique_ptr<CNetNod> form = Read(packet);
    if (!form || form->GetClassId() != T::ClassId)
        return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(form.release()));
}

// Writes v least significant byte first, e.g. 0x01020304 becomes 04 03 02 01, to plant forged
// lengths. The caller must keep at + 4 within b.
void PutU32(Bytes& b, size_t at, u32 v)
{
    for (u32 i = 0; i < 4; ++i)
        b[at + i] = static_cast<u8>(v >> (8 * i));
}

// A game object with the built-in flags and a three-boat catalogue; its
// first race participant is a local human record.
class OrqNetData : public testing::Test
{
protected:
    // Installs m_Local as the only race participant. The destructor empties the list with
    // (nullptr, 0) before the two refs are released.
    OrqNetData()
    {
        m_Game = new CCatalogueGame;
        m_Local = new COrqPlayerInfo;
        m_Local->m_PlayerType = EOrqPlayerType_Human;
        m_Local->m_Name = "Ola";
        COrqPlayerInfo* infos[] = {m_Local.Get()};
        m_Game->SetRaceParticipants(infos, 1);
    }
    ~OrqNetData() override { m_Game->SetRaceParticipants(nullptr, 0); }

    CMwNodRef<CCatalogueGame> m_Game;
    CMwNodRef<COrqPlayerInfo> m_Local;
};
} // namespace

// ---- The race description ----

TEST_F(OrqNetData, RaceDescDefaultsMembersAndSiteNames)
{
    CMwNodRef<COrqNetServerDesc> desc = new COrqNetServerDesc;
    // The default settings word. The truncation loop in the payload test compares against this
    // same value to show a refused read left the fields alone.
    EXPECT_EQ(desc->PackSettings(), 0x00030020u);
    EXPECT_TRUE(desc->GetMwIdPtr()->IsUnassigned());
    // The description reports seven members while its class info lists six enum members.
    // GetMemberId(i + 1) is checked against ClassId + i, so class member i sits at description
    // member i + 1.
    ASSERT_EQ(desc->GetMemberCount(), 7u);
    const CMwClassInfo* info = desc->GetClassInfo();
    const char* names[] = {"PlanDeau", "Longueur", "Tours", "Weather", "WindForce", "BoatType"};
    const u32 valueCounts[] = {5, 3, 4, 4, 5, 3};
    ASSERT_EQ(info->GetMemberCount(), 6u);
    for (u32 i = 0; i < 6; ++i)
    {
        // Each table entry is taken as an enum member, and its name and value count are checked in
        // table order.
        const auto* member = static_cast<const CMwMemberInfoEnum*>(info->GetMemberTable()[i]);
        EXPECT_EQ(desc->GetMemberId(i + 1), COrqNetServerDesc::ClassId + i);
        EXPECT_STREQ(member->m_Name, names[i]);
        EXPECT_EQ(member->m_ValueCount, valueCounts[i]) << names[i];
    }
    const auto* site = static_cast<const CMwMemberInfoEnum*>(info->GetMemberTable()[0]);
    EXPECT_STREQ(site->m_ValueNames[2], "La Trinit\xE9 sur Mer");

    // Site codes 0 to 7 have short names and code 8 gives an empty string. The short name at index
    // 2 differs from the enum's value name checked just above.
    const char* sites[] = {"Cowes",       "Auckland",    "La Trinit\xE9",
                           "S.Francisco", "Porto Cervo", "Le Cap",
                           "Goetborg",    "Sydney",      ""};
    // m_Site is assigned directly so the loop can reach code 8.
    for (u32 i = 0; i < 9; ++i)
    {
        desc->m_Site = i;
        EXPECT_STREQ(desc->GetSiteName(), sites[i]) << i;
    }
}

TEST_F(OrqNetData, RaceDescArchiveIsTheSettingsWordAloneAndCopyKeepsTheName)
{
    CMwNodRef<COrqNetServerDesc> desc = new COrqNetServerDesc;
    desc->m_Site = 6;
    desc->m_Length = 3;
    desc->m_Level = 2;
    desc->m_RegattaName = "Evening";
    desc->m_RaceId = MwId(42);
    CClassicBufferMemory stream;
    // The archive form carries only the packed settings word, 4 bytes with no name and no race id.
    desc->WriteToBuffer(stream);
    ASSERT_EQ(stream.GetSize(), 4u);
    const u32 word = desc->PackSettings();
    EXPECT_EQ(Contents(stream), (CBytes().U32(word).m_Bytes));

    // Bits 22-31 are ignored; the name and the race id are not in the word.
    CMwNodRef<COrqNetServerDesc> read = new COrqNetServerDesc;
    // OR-ing 0xFFC00000 sets exactly bits 22 to 31. PackSettings equal to the original word
    // afterwards shows those bits are not kept.
    Load(stream, CBytes().U32(word | 0xFFC00000u).m_Bytes);
    read->ReadFromBuffer(stream);
    EXPECT_EQ(read->PackSettings(), word);
    EXPECT_STREQ(read->m_RegattaName.GetText(), "");
    EXPECT_TRUE(read->m_RaceId.IsUnassigned());
    // The read description's m_RegattaName is empty, so this file name comes from what was read
    // from the word, not from a name.
    EXPECT_STREQ(read->GetRegattaFileName().GetText(), "Very_Long_Fleet.Regatta.Knv");

    CMwNodRef<COrqNetServerDesc> copy = new COrqNetServerDesc;
    copy->m_RegattaName = "Mine";
    // CopyFrom takes the settings and the race id but leaves the copy's own regatta name, "Mine".
    copy->CopyFrom(desc.Get());
    EXPECT_EQ(copy->PackSettings(), word);
    EXPECT_EQ(copy->m_RaceId, MwId(42));
    EXPECT_STREQ(copy->m_RegattaName.GetText(), "Mine");
}

TEST_F(OrqNetData, RacePayloadRoundTripsAndKeepsPeerCodesInRange)
{
    CMwNodRef<COrqNetServerDesc> desc = new COrqNetServerDesc;
    desc->m_Site = 7;
    desc->m_Length = 3;
    desc->m_Laps = 3;
    desc->m_Weather = 3;
    desc->m_WindForce = 4;
    desc->m_StartDelay = 2;
    desc->m_Level = 3;
    desc->m_FleetRace = 0;
    desc->m_RegattaName = "Cup";
    desc->m_RaceId = MwId::CreateFromName("race-1");
    CClassicBufferMemory stream;
    // Unlike WriteToBuffer, the payload carries the regatta name and the race id after the
    // settings word.
    desc->WritePayload(stream);
    stream.Rewind();
    CMwNodRef<COrqNetServerDesc> read = new COrqNetServerDesc;
    read->ReadPayload(stream);
    // Each field is set to the highest code its list accepts, and the packed words must still
    // match after the round trip.
    EXPECT_EQ(read->PackSettings(), desc->PackSettings()) << "the last codes of each list stay";
    EXPECT_STREQ(read->m_RegattaName.GetText(), "Cup");
    EXPECT_EQ(read->m_RaceId, desc->m_RaceId);

    // A code past its list takes the default.
    struct SCase
    {
        u32 shift, code;
        u32 COrqNetServerDesc::*field;
        u32 expected;
    };
    const SCase cases[] = {
        {5, 4, &COrqNetServerDesc::m_Laps, 1},       {10, 4, &COrqNetServerDesc::m_Weather, 0},
        {13, 5, &COrqNetServerDesc::m_WindForce, 0}, {17, 3, &COrqNetServerDesc::m_StartDelay, 1},
        {19, 4, &COrqNetServerDesc::m_Level, 0},     {19, 7, &COrqNetServerDesc::m_Level, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.shift);
        // Each case payload is the settings word, the name "x", then an id of two u32 words. Only
        // the chosen field is checked.
        Load(stream, CBytes().U32(c.code << c.shift).Str("x").U32(2).U32(0xFFFFFFFFu).m_Bytes);
        CMwNodRef<COrqNetServerDesc> peer = new COrqNetServerDesc;
        peer->ReadPayload(stream);
        EXPECT_EQ((*peer).*c.field, c.expected);
    }

    // Cut at every offset: refused, nothing changed.
    desc->m_RaceId = MwId(5);
    stream.Clear();
    desc->WritePayload(stream);
    const Bytes whole = Contents(stream);
    // Every proper prefix is tried, including the empty one. The full length is left out because
    // that one parses.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        CMwNodRef<COrqNetServerDesc> peer = new COrqNetServerDesc;
        Load(stream, Bytes(whole.begin(), whole.begin() + cut));
        EXPECT_THROW(peer->ReadPayload(stream), CClassicBufferException) << cut;
        // Matching the default word shows the settings are applied only after the whole payload
        // has been read, not field by field.
        EXPECT_EQ(peer->PackSettings(), 0x00030020u) << cut;
    }
}

TEST_F(OrqNetData, PeerRaceIdsAddBoundedNamesToTheNameTable)
{
    CClassicBufferMemory stream;
    // Builds a payload with settings 0, name "x" and a name-kind race id carrying the given
    // string. The position check shows the id text is consumed even when the name is refused, so
    // the stream stays aligned.
    const auto readRaceId = [&stream](const std::string& name)
    {
        Load(stream, CBytes().U32(0).Str("x").U32(2).U32(MwId::KindName).Str(name.c_str()).m_Bytes);
        CMwNodRef<COrqNetServerDesc> peer = new COrqNetServerDesc;
        peer->ReadPayload(stream);
        EXPECT_EQ(stream.GetPosition(), stream.GetSize()) << "the whole id is read: " << name;
        return peer->m_RaceId;
    };
    // Counts an absent name table as empty, so before/after differences work from the first call.
    const auto tableSize = [] { return GetMwIdNameTable() != nullptr ? GetMwIdNameTable()->GetCount() : 0u; };

    // A 65-byte name gives an unassigned id while 64 bytes is accepted, so the limit is inclusive
    // at 64.
    EXPECT_TRUE(readRaceId(std::string(65, 'r')).IsUnassigned()) << "longer than 64 bytes";
    EXPECT_STREQ(readRaceId(std::string(64, 'r')).GetName().GetText(), std::string(64, 'r').c_str());

    // New names stop being added after a few hundred; names already known still read.
    const MwId known = MwId::CreateFromName("peer-race-known");
    // Only table growth is summed, so the bound holds whether or not earlier tests already added
    // names.
    u32 added = 0;
    for (u32 i = 0; i < 1000; ++i)
    {
        const u32 before = tableSize();
        readRaceId("peer-race-" + std::to_string(i));
        added += tableSize() - before;
    }
    EXPECT_LT(added, 1000u);
    const u32 full = tableSize();
    EXPECT_TRUE(readRaceId("peer-race-new").IsUnassigned());
    EXPECT_EQ(tableSize(), full);
    EXPECT_EQ(readRaceId("peer-race-known"), known);
}

TEST_F(OrqNetData, BoatTypeRemembersTheLocalBoatPerType)
{
    CMwNodRef<COrqNetServerDesc> desc = new COrqNetServerDesc;
    m_Local->m_BoatName = "Zephyr";
    m_Local->m_Boat = 1;
    // SetBoatType stores the local boat for the old type and restores the one remembered for the
    // new type. A never-used type gives boat 0, and the record is reported in m_Changed.
    desc->SetBoatType(2);
    EXPECT_EQ(desc->GetBoatType(), 2u);
    EXPECT_EQ(m_Local->m_Boat, 0u) << "nothing remembered for the new type: the first boat";
    ASSERT_EQ(m_Game->m_Changed.size(), 1u);
    EXPECT_EQ(m_Game->m_Changed[0], m_Local.Get());

    m_Local->m_BoatName = "Sirocco";
    m_Local->m_Boat = 2;
    // Type 0 had boat 1 "Zephyr" when the type changed to 2, so returning to type 0 restores
    // exactly that pair.
    desc->SetBoatType(4); // masked to 2 bits: type 0
    EXPECT_EQ(desc->GetBoatType(), 0u);
    EXPECT_EQ(m_Local->m_Boat, 1u);
    EXPECT_STREQ(m_Local->m_BoatName.GetText(), "Zephyr");

    // Reading a word of another boat type goes through the memory.
    CClassicBufferMemory stream;
    // 2u << 8 puts boat type 2 at bit 8 with every other setting 0. Reading it brings back type
    // 2's boat 2 and adds a third m_Changed entry.
    Load(stream, CBytes().U32(2u << 8).m_Bytes);
    desc->ReadFromBuffer(stream);
    EXPECT_EQ(desc->GetBoatType(), 2u);
    EXPECT_EQ(m_Local->m_Boat, 2u);
    EXPECT_EQ(m_Game->m_Changed.size(), 3u);

    // A first participant that is not local keeps its boat.
    m_Local->m_PlayerType = EOrqPlayerType_Net;
    COrqPlayerInfo* infos[] = {m_Local.Get()};
    m_Game->SetRaceParticipants(infos, 1);
    desc->SetBoatType(0);
    EXPECT_EQ(desc->GetBoatType(), 0u);
    EXPECT_EQ(m_Local->m_Boat, 2u);
}

// ---- The client description ----

TEST_F(OrqNetData, ClientDescRecordRulesAndRoundTrip)
{
    CClassicBufferMemory stream;
    // Writing without a record sends "???" and tells the game object.
    CMwNodRef<COrqNetClientDesc> empty = new COrqNetClientDesc;
    empty->WriteToBuffer(stream);
    ASSERT_NE(empty->GetInfo(), nullptr);
    EXPECT_STREQ(empty->GetInfo()->m_Name.GetText(), "???");
    ASSERT_EQ(m_Game->m_Changed.size(), 1u);
    EXPECT_EQ(m_Game->m_Changed[0], empty->GetInfo());

    m_Local->m_Id = 3;
    m_Local->m_Flag = 44;
    m_Local->m_Boat = 2;
    m_Local->m_BoatName = "Sirocco";
    m_Local->m_Login = "ola_99";
    m_Local->m_Color = GmColorRgba{0.5f, 0.25f, 1.0f, 0.75f};
    CMwNodRef<COrqNetClientDesc> desc = new COrqNetClientDesc;
    desc->SetInfo(m_Local.Get());
    desc->m_IsReady = 1;
    stream.Clear();
    desc->WriteToBuffer(stream);
    CBytes expected;
    // Wire order: id, ready flag, name, flag code, boat, the four colour components in declaration
    // order, boat name, login.
    expected.U32(3).U32(1).Str("Ola").U32(44).U32(2).F32(0.5f).F32(0.25f).F32(1.0f).F32(0.75f);
    expected.Str("Sirocco").Str("ola_99");
    EXPECT_EQ(Contents(stream), expected.m_Bytes);

    // Reading into a description without a record makes one.
    stream.Rewind();
    CMwNodRef<COrqNetClientDesc> read = new COrqNetClientDesc;
    // The game argument supplies the flag list that the next test checks incoming flag codes
    // against.
    read->ReadFromBuffer(stream, m_Game.Get());
    ASSERT_NE(read->GetInfo(), nullptr);
    EXPECT_EQ(read->m_IsReady, 1u);
    EXPECT_EQ(read->GetInfo()->m_Id, 3u);
    EXPECT_STREQ(read->GetInfo()->m_Name.GetText(), "Ola");
    EXPECT_EQ(read->GetInfo()->m_Flag, 44u);
    EXPECT_EQ(read->GetInfo()->m_Boat, 2u);
    EXPECT_STREQ(read->GetInfo()->m_Login.GetText(), "ola_99");
    EXPECT_EQ(read->GetInfo()->m_Color.a, 0.75f);

    CMwNodRef<COrqNetClientDesc> shared = new COrqNetClientDesc;
    // SetFrom shares the same record instead of copying it, as the pointer equality shows.
    shared->SetFrom(*read);
    EXPECT_EQ(shared->GetInfo(), read->GetInfo());
    EXPECT_EQ(shared->m_IsReady, 1u);
}

TEST_F(OrqNetData, ClientDescFromAPeerKeepsTheFlagWhenOutOfRangeAndRefusesShortPayloads)
{
    CMwNodRef<COrqNetClientDesc> desc = new COrqNetClientDesc;
    desc->SetInfo(m_Local.Get());
    m_Local->m_Flag = 9;
    // flagCount is the first code past the list and 0xFFFFFFFF the largest. Both leave the flag at
    // 9 while the name "Eve" is still taken.
    const u32 flagCount = m_Game->GetFlagCodes().GetCount();
    for (u32 flag : {flagCount, 0xFFFFFFFFu})
    {
        CBytes b;
        b.U32(1).U32(0).Str("Eve").U32(flag).U32(0).F32(1).F32(1).F32(1).F32(1).Str("Zephyr").Str("eve");
        CClassicBufferMemory stream;
        Load(stream, b.m_Bytes);
        desc->ReadFromBuffer(stream, m_Game.Get());
        EXPECT_EQ(m_Local->m_Flag, 9u) << flag;
        EXPECT_STREQ(m_Local->m_Name.GetText(), "Eve");
    }
    // Read with no game to check against, even a known flag is not taken.
    {
        CBytes b;
        b.U32(1).U32(0).Str("Eve").U32(5).U32(0).F32(1).F32(1).F32(1).F32(1).Str("Zephyr").Str("eve");
        CClassicBufferMemory stream;
        Load(stream, b.m_Bytes);
        // With no game the flag code is ignored. The same bytes read with the game accept code 5,
        // and the flag is reset to 9 afterwards.
        desc->ReadFromBuffer(stream, nullptr);
        EXPECT_EQ(m_Local->m_Flag, 9u);
        Load(stream, b.m_Bytes);
        desc->ReadFromBuffer(stream, m_Game.Get());
        EXPECT_EQ(m_Local->m_Flag, 5u);
        m_Local->m_Flag = 9;
    }

    CBytes whole;
    whole.U32(1).U32(1).Str("Eve").U32(5).U32(1).F32(1).F32(1).F32(1).F32(1).Str("Zephyr").Str("eve");
    // Every prefix throws, so each field through the login is required.
    for (size_t cut = 0; cut < whole.m_Bytes.size(); ++cut)
    {
        CClassicBufferMemory stream;
        Load(stream, Bytes(whole.m_Bytes.begin(), whole.m_Bytes.begin() + cut));
        CMwNodRef<COrqNetClientDesc> peer = new COrqNetClientDesc;
        EXPECT_THROW(peer->ReadFromBuffer(stream, m_Game.Get()), CClassicBufferException) << cut;
    }
    // A name length of 0xFFFFFFFF is refused before anything is allocated.
    CBytes huge;
    // The id and ready words come first, then a name length claiming 0xFFFFFFFF bytes with nothing
    // after it.
    huge.U32(1).U32(1).U32(0xFFFFFFFFu);
    CClassicBufferMemory stream;
    Load(stream, huge.m_Bytes);
    EXPECT_THROW(desc->ReadFromBuffer(stream, m_Game.Get()), CClassicBufferException);
}

// ---- The game forms ----

TEST_F(OrqNetData, FormsAreRegisteredAndRoundTripThroughThePacketReader)
{
    CNetFormOrqAdmin admin;
    admin.m_Command = CNetFormOrqAdmin::Command_Start;
    // p refers to the form's own payload buffer, so the four bytes written go straight into the
    // form.
    CClassicBufferMemory& p = admin.m_Payload;
    const Bytes start = CBytes().U32(123456).m_Bytes;
    p.Write(start.data(), 4);
    EXPECT_GE(admin.m_Payload.GetCapacity(), 512u);
    const Bytes adminPacket = Packet(admin);
    // After two header words (8 bytes) come the command byte, a u32 payload length of 4 and the
    // payload itself. Command_Start comes back as 6.
    Bytes expected = CBytes().U32(0x00010000).U32(0x2100A000).m_Bytes;
    expected.push_back(6);
    const Bytes body = CBytes().U32(4).U32(123456).m_Bytes;
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(adminPacket, expected);
    auto readAdmin = ReadAs<CNetFormOrqAdmin>(adminPacket);
    ASSERT_TRUE(readAdmin);
    EXPECT_TRUE(readAdmin->IsReliable());
    EXPECT_EQ(readAdmin->m_Command, 6);
    // The receiver's payload is rewound, so a reader such as ReadFromBuffer can parse it from the
    // start.
    EXPECT_EQ(readAdmin->m_Payload.GetPosition(), 0u) << "rewound for the receiver";
    EXPECT_EQ(Contents(readAdmin->m_Payload), start);

    CNetFormOrqGameConfig config;
    config.m_Kind = CNetFormOrqGameConfig::Kind_ClientDesc;
    config.m_PlayerId = 7;
    CMwNodRef<COrqNetClientDesc> desc = new COrqNetClientDesc;
    desc->SetInfo(m_Local.Get());
    desc->WriteToBuffer(config.m_Payload);
    EXPECT_GE(config.m_Payload.GetCapacity(), 1024u);
    auto readConfig = ReadAs<CNetFormOrqGameConfig>(Packet(config));
    ASSERT_TRUE(readConfig);
    EXPECT_EQ(readConfig->m_PlayerId, 7u);
    EXPECT_EQ(Contents(readConfig->m_Payload), Contents(config.m_Payload));
    CMwNodRef<COrqNetClientDesc> received = new COrqNetClientDesc;
    received->ReadFromBuffer(readConfig->m_Payload, m_Game.Get());
    EXPECT_STREQ(received->GetInfo()->m_Name.GetText(), "Ola");

    // An empty game state carries a u16 length of 0.
    CNetFormOrqGameState state;
    state.m_SendTime = 900;
    state.m_StateTime = 1234;
    EXPECT_GE(state.m_Payload.GetCapacity(), 2048u);
    const Bytes statePacket = Packet(state);
    // The u16 payload length is the last two bytes, at offset 8 + 16 + 5 = 29, the same offset the
    // hostile-peer test forges.
    ASSERT_EQ(statePacket.size(), 8u + 16u + 4u + 1u + 2u);
    EXPECT_EQ(statePacket[statePacket.size() - 1], 0);
    EXPECT_EQ(statePacket[statePacket.size() - 2], 0);
    auto readState = ReadAs<CNetFormOrqGameState>(statePacket);
    ASSERT_TRUE(readState);
    EXPECT_FALSE(readState->IsReliable());
    // IsKindOf follows the parent classes, so a game state is also a timed form and a CNetNod.
    EXPECT_TRUE(readState->IsKindOf(CNetFormTimed::ClassId));
    EXPECT_TRUE(readState->IsKindOf(CNetNod::ClassId));
    EXPECT_EQ(readState->m_StateTime, 1234u);
    EXPECT_EQ(readState->m_SendTime, 900u);
    EXPECT_EQ(readState->m_Discard, 0);

    // Two entries of 27 bytes.
    state.m_EntryCount = 2;
    // 54 = 2 × 27, exactly the bytes two entries need.
    const Bytes entries(54, 0xAB);
    state.m_Payload.Write(entries.data(), 54);
    readState = ReadAs<CNetFormOrqGameState>(Packet(state));
    ASSERT_TRUE(readState);
    EXPECT_EQ(readState->m_EntryCount, 2);
    EXPECT_EQ(Contents(readState->m_Payload), entries);

    // The target byte travels for kind 1 only.
    CNetFormOrqChat chat;
    // Sender and target both default to 255.
    EXPECT_EQ(chat.m_Sender, 255);
    EXPECT_EQ(chat.m_Target, 255);
    chat.m_Text = "hello";
    chat.m_Sender = 2;
    chat.m_Target = 4;
    const Bytes line = Packet(chat);
    chat.m_Kind = CNetFormOrqChat::Kind_Private;
    const Bytes privateLine = Packet(chat);
    // A private line is one byte longer, the target byte.
    EXPECT_EQ(privateLine.size(), line.size() + 1);
    auto readChat = ReadAs<CNetFormOrqChat>(privateLine);
    ASSERT_TRUE(readChat);
    EXPECT_EQ(readChat->m_Target, 4);
    EXPECT_STREQ(readChat->m_Text.GetText(), "hello");
    readChat = ReadAs<CNetFormOrqChat>(line);
    ASSERT_TRUE(readChat);
    // Reading the kind-0 line leaves the target at its default of 255.
    EXPECT_EQ(readChat->m_Target, 255) << "no target byte for kind 0";
    EXPECT_EQ(readChat->m_Sender, 2);
}

TEST_F(OrqNetData, FormsFromHostilePeersAreDroppedWhole)
{
    CNetFormOrqAdmin admin;
    admin.m_Command = 2;
    OrqNetWritePlayerList(admin.m_Payload, {{1, CFastString("Ola")}, {2, CFastString("Eve")}});
    CNetFormOrqGameConfig config;
    config.m_Kind = 1;
    CMwNodRef<COrqNetServerDesc> desc = new COrqNetServerDesc;
    desc->WritePayload(config.m_Payload);
    CNetFormOrqGameState state;
    state.m_EntryCount = 1;
    const Bytes entry(27, 1);
    state.m_Payload.Write(entry.data(), 27);
    CNetFormOrqChat chat;
    chat.m_Kind = 1;
    chat.m_Text = "psst";

    struct SForm
    {
        CNetNod* form;
        size_t lengthAt; // offset of the payload length in the packet (0: none)
        u32 lengthBytes;
    };
    // lengthAt is the header's 8 bytes plus the fixed fields before the length: 9 for admin (one
    // command byte), 13 for config, 29 for state. Chat has no length to forge, so its entry is 0.
    const SForm forms[] = {{&admin, 9, 4}, {&config, 13, 4}, {&state, 8 + 16 + 5, 2}, {&chat, 0, 0}};
    for (const SForm& f : forms)
    {
        SCOPED_TRACE(f.form->GetClassInfo()->GetName());
        const Bytes whole = Packet(*f.form);
        ASSERT_TRUE(Read(whole));
        // Cuts start at 8 so the header survives and the form's own reader meets every shorter
        // body.
        for (size_t cut = 8; cut < whole.size(); ++cut)
            EXPECT_FALSE(Read(Bytes(whole.begin(), whole.begin() + cut))) << cut;
        if (f.lengthAt == 0)
            continue;
        // left is the payload bytes really present. For the state form: 58 - 29 - 2 = 27, so the
        // forged lengths are 28 and, cut to 16 bits, 0xFFFF.
        const u32 left = static_cast<u32>(whole.size() - f.lengthAt - f.lengthBytes);
        for (u32 length : {left + 1, 0xFFFFFFFFu})
        {
            Bytes bad = whole;
            if (f.lengthBytes == 4)
                PutU32(bad, f.lengthAt, length);
            else
            {
                // The game-state length is a u16 written low byte first.
                bad[f.lengthAt] = static_cast<u8>(length);
                bad[f.lengthAt + 1] = static_cast<u8>(length >> 8);
            }
            EXPECT_FALSE(Read(bad)) << length;
        }
    }
    // More game-state entries than the payload holds.
    state.m_EntryCount = 2;
    EXPECT_FALSE(Read(Packet(state)));
}

TEST(OrqNetPayload, ListsRoundTripAndRefuseCountsPastTheDataOrAboveEight)
{
    CClassicBufferMemory stream;
    OrqNetWriteIdList(stream, {4, 5, 6});
    stream.Rewind();
    EXPECT_EQ(OrqNetReadIdList(stream), (std::vector<u32>{4, 5, 6}));
    EXPECT_EQ(stream.GetRemaining(), 0u);

    stream.Clear();
    // A player entry is an id followed by a name, and an empty name is accepted.
    OrqNetWritePlayerList(stream, {{3, CFastString("Ola")}, {9, CFastString("")}});
    stream.Rewind();
    const std::vector<SOrqNetPlayerEntry> players = OrqNetReadPlayerList(stream);
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].m_Id, 3u);
    EXPECT_STREQ(players[0].m_Name.GetText(), "Ola");
    EXPECT_EQ(players[1].m_Id, 9u);

    // Nine ids, or a count past the bytes left, or the largest count.
    CBytes nine;
    nine.U32(9);
    for (u32 i = 0; i < 9; ++i)
        nine.U32(i);
    // Three cases: nine ids, a count of 3 with only two ids, and the largest count. Both list
    // readers must refuse each one.
    const Bytes idCases[] = {nine.m_Bytes, CBytes().U32(3).U32(1).U32(2).m_Bytes,
                             CBytes().U32(0xFFFFFFFFu).m_Bytes};
    for (const Bytes& b : idCases)
    {
        Load(stream, b);
        EXPECT_THROW(OrqNetReadIdList(stream), CClassicBufferException);
        Load(stream, b);
        EXPECT_THROW(OrqNetReadPlayerList(stream), CClassicBufferException);
    }
    // The count is 2 but the second entry has its id and no name.
    Load(stream, CBytes().U32(2).U32(1).Str("A").U32(2).m_Bytes);
    EXPECT_THROW(OrqNetReadPlayerList(stream), CClassicBufferException);

    // Candidate counts: at most eight, each entry within the bytes left.
    Load(stream, CBytes().U32(1).U32(1).U32(2).U32(3).m_Bytes);
    EXPECT_EQ(OrqNetReadCandidateCount(stream), 1u);
    Load(stream, CBytes().U32(2).U32(1).U32(2).U32(3).m_Bytes);
    EXPECT_THROW(OrqNetReadCandidateCount(stream), CClassicBufferException);
    // Nine entries of 40 bytes each, more than the 12 bytes that were enough for one candidate.
    // Only the limit of eight refuses this count.
    Bytes nineCandidates = CBytes().U32(9).m_Bytes;
    nineCandidates.resize(4 + 9 * 40);
    Load(stream, nineCandidates);
    EXPECT_THROW(OrqNetReadCandidateCount(stream), CClassicBufferException);
}
