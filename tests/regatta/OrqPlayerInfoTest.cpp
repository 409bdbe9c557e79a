/*
 * Checks COrqPlayerInfo: its defaults and member table, and setting Boat through a member path,
 * which only takes an index the game object knows and then reports the record as changed. It also
 * checks each archive chunk byte for byte and read back, the boat lookup by name when the boat and
 * login chunk is read, and CopyFrom keeping the target's type and id. Each test starts from
 * MakeRecord's filled record, and a CCatalogueGame stands in as the game object where one is
 * needed.
 */
#include "regatta/OrqPlayerInfo.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "regatta/RegattaTestUtil.h"
#include "regatta/net/OrqNetServerDesc.h"

#include <gtest/gtest.h>

namespace
{
// Boat 2 with the name "Sirocco" is the value a refused set must leave in place.
CMwNodRef<COrqPlayerInfo> MakeRecord()
{
    CMwNodRef<COrqPlayerInfo> info = new COrqPlayerInfo;
    info->m_Name = "Ola";
    info->m_Flag = 7;
    info->m_Boat = 2;
    info->m_Color = GmColorRgba{0.5f, 0.25f, 1.0f, 0.75f};
    info->m_BoatName = "Sirocco";
    info->m_Login = "ola99";
    return info;
}

// Parses the single name "Boat" into a path on this record, then resets the cursor so ParamSet
// starts from that name. Returns ParamSet's result code.
u32 SetBoatByMember(COrqPlayerInfo* info, u32 value)
{
    const char* names[] = {"Boat"};
    CMwMemberPath path;
    EXPECT_EQ(path.ParseNamesOnNod(info, 1, names), 0u);
    path.ResetCursor();
    return info->ParamSet(&path, &value);
}
} // namespace

TEST(OrqPlayerInfo, DefaultsAndMemberTable)
{
    CMwNodRef<COrqPlayerInfo> info = new COrqPlayerInfo;
    EXPECT_EQ(info->m_Flag, 123u);
    EXPECT_EQ(info->m_Boat, 0u);
    EXPECT_EQ(info->m_Color.r + info->m_Color.g + info->m_Color.b + info->m_Color.a, 4.0f);
    EXPECT_TRUE(info->IsKindOf(0x2102A000));
    EXPECT_TRUE(info->IsKindOf(0x01001000));
    EXPECT_STREQ(info->GetClassInfo()->GetName(), "COrqPlayerInfo");

    const char* names[] = {"Name", "Flag", "Boat", "CumuledScore", "Score", "Color", "PlayerType", "Id"};
    // The record has nine member ids: the base class's id first, then the class's eight members
    // numbered up from 0x2102A000 in table order.
    ASSERT_EQ(info->GetMemberCount(), 9u);
    EXPECT_EQ(info->GetMemberId(0), 0x01001000u);
    const CMwClassInfo* classInfo = info->GetClassInfo();
    ASSERT_EQ(classInfo->GetMemberCount(), 8u);
    for (u32 i = 0; i < 8; ++i)
    {
        EXPECT_EQ(info->GetMemberId(i + 1), 0x2102A000u + i);
        const CMwMemberInfo* member = classInfo->GetMemberTable()[i];
        EXPECT_EQ(member->m_MemberId, 0x2102A000u + i);
        EXPECT_STREQ(member->m_Name, names[i]);
        EXPECT_STREQ(member->m_Label, names[i]);
    }
    // Member 6, PlayerType, is an enum of four values whose last name is "Spectator".
    const CMwMemberInfo* type = classInfo->GetMemberTable()[6];
    ASSERT_EQ(type->m_TypeCode, static_cast<u32>(EMwType_Enum));
    const auto* typeEnum = static_cast<const CMwMemberInfoEnum*>(type);
    ASSERT_EQ(typeEnum->m_ValueCount, 4u);
    EXPECT_STREQ(typeEnum->m_ValueNames[3], "Spectator");
}

TEST(OrqPlayerInfo, BoatIsSetOnlyWhenTheGameKnowsTheIndex)
{
    // No game object: nothing is valid, the set still succeeds.
    CMwNodRef<COrqPlayerInfo> alone = MakeRecord();
    EXPECT_EQ(SetBoatByMember(alone.Get(), 1), static_cast<u32>(MwParam_Ok));
    EXPECT_EQ(alone->m_Boat, 2u);

    CMwNodRef<CCatalogueGame> game = new CCatalogueGame;
    CMwNodRef<COrqPlayerInfo> info = MakeRecord();
    EXPECT_EQ(SetBoatByMember(info.Get(), 3), static_cast<u32>(MwParam_Ok)); // not below the count
    EXPECT_EQ(info->m_Boat, 2u);
    EXPECT_STREQ(info->m_BoatName.GetText(), "Sirocco");
    EXPECT_TRUE(game->m_Changed.empty());

    // Index 1 is accepted: the boat name becomes "Zephyr" and the game records this one record in
    // m_Changed.
    EXPECT_EQ(SetBoatByMember(info.Get(), 1), static_cast<u32>(MwParam_Ok));
    EXPECT_EQ(info->m_Boat, 1u);
    EXPECT_STREQ(info->m_BoatName.GetText(), "Zephyr");
    ASSERT_EQ(game->m_Changed.size(), 1u);
    EXPECT_EQ(game->m_Changed[0], info.Get());
    // Not the first menu participant: the remembered names stay.
    for (const CFastString& name : game->m_ChosenBoatNames)
        EXPECT_TRUE(name.IsEmpty());

    // The local player with a race description: its class remembers the name.
    CMwNodRef<COrqNetServerDesc> desc = new COrqNetServerDesc;
    desc->SetBoatType(2);
    game->SetRaceDesc(desc.Get());
    // With a race description of boat type 2, setting menu participant 0's boat stores its name at
    // index 2 only.
    game->GetMenuParticipant(0)->SetBoat(2);
    EXPECT_STREQ(game->m_ChosenBoatNames[2].GetText(), "Sirocco");
    EXPECT_TRUE(game->m_ChosenBoatNames[0].IsEmpty());
    game->SetRaceDesc(nullptr);

    // CheckBoat: out of range gives boat 0 and keeps the name.
    info->m_Boat = 9;
    EXPECT_FALSE(info->CheckBoat());
    EXPECT_EQ(info->m_Boat, 0u);
    EXPECT_STREQ(info->m_BoatName.GetText(), "Zephyr");
    info->m_Boat = 2;
    EXPECT_TRUE(info->CheckBoat());
    EXPECT_EQ(info->m_Boat, 2u);
}

TEST(OrqPlayerInfo, ChunkBodiesAreByteExact)
{
    CMwNodRef<COrqPlayerInfo> info = MakeRecord();
    // Chunks 0x2102A000 to 0x2102A003 begin with name, flag and boat and end with the four colour
    // floats. The first adds one zero word before the colour, the second adds two, and the next
    // two add none. Chunk 0x2102A004 holds only the boat name and the login.
    const auto head = [] { return CBytes().Str("Ola").U32(7).U32(2); };
    const auto color = [](CBytes b) { return b.F32(0.5f).F32(0.25f).F32(1.0f).F32(0.75f).m_Bytes; };
    const std::pair<u32, std::vector<u8>> cases[] = {
        {0x2102A000, color(head().U32(0))},
        {0x2102A001, color(head().U32(0).U32(0))},
        {0x2102A002, color(head())},
        {0x2102A003, color(head())},
        {0x2102A004, CBytes().Str("Sirocco").Str("ola99").m_Bytes},
    };
    for (const auto& [chunk, expected] : cases)
    {
        CMemoryArchive out;
        EXPECT_EQ(info->ArchiveChunk(out.Get(), chunk), 0u);
        EXPECT_EQ(out.Bytes(), expected) << std::hex << chunk;

        // Read back into a fresh record (the reserved words are dropped).
        CMwNodRef<COrqPlayerInfo> back = new COrqPlayerInfo;
        CMemoryArchive in(expected);
        back->ArchiveChunk(in.Get(), chunk);
        if (chunk == 0x2102A004)
        {
            EXPECT_STREQ(back->m_BoatName.GetText(), "Sirocco");
            EXPECT_STREQ(back->m_Login.GetText(), "ola99");
            continue;
        }
        EXPECT_STREQ(back->m_Name.GetText(), "Ola");
        EXPECT_EQ(back->m_Flag, 7u);
        EXPECT_EQ(back->m_Boat, 2u);
        EXPECT_EQ(back->m_Color.a, 0.75f);
    }

    // The chunk loop writes 0x2102A002 alone; the network descriptions write
    // 0x2102A000 and 0x2102A004 with their ids.
    CMemoryArchive whole;
    // Archive writes the 0x2102A002 id and its body, followed by one more word.
    info->Archive(whole.Get());
    CBytes expected = CBytes().U32(0x2102A002).Str("Ola").U32(7).U32(2);
    expected.F32(0.5f).F32(0.25f).F32(1.0f).F32(0.75f).U32(0xFACADE01);
    EXPECT_EQ(whole.Bytes(), expected.m_Bytes);

    CMemoryArchive direct;
    info->WriteChunkRecordReserved(direct.Get());
    info->WriteChunkBoatLogin(direct.Get());
    CBytes both = CBytes().U32(0x2102A000).Str("Ola").U32(7).U32(2).U32(0);
    both.F32(0.5f).F32(0.25f).F32(1.0f).F32(0.75f).U32(0x2102A004).Str("Sirocco").Str("ola99");
    EXPECT_EQ(direct.Bytes(), both.m_Bytes);
    // Six chunks; 0x2102A000 has flags 1 and 0x2102A002 has flags 3.
    EXPECT_EQ(info->GetChunkCount(), 6u);
    EXPECT_EQ(info->GetChunkFlags(0x2102A000), 1u);
    EXPECT_EQ(info->GetChunkFlags(0x2102A002), 3u);
}

TEST(OrqPlayerInfo, BoatLoginChunkLooksTheBoatUpByName)
{
    CMwNodRef<CCatalogueGame> game = new CCatalogueGame;
    // "sirocco" finds boat 2, so the lookup ignores case. An unknown name gives boat 0. Each case
    // keeps the name as read.
    const std::pair<const char*, u32> cases[] = {{"sirocco", 2}, {"Zephyr", 1}, {"Unknown", 0}};
    for (const auto& [name, boat] : cases)
    {
        CMwNodRef<COrqPlayerInfo> info = MakeRecord();
        CMemoryArchive in(CBytes().Str(name).Str("x").m_Bytes);
        info->ArchiveChunk(in.Get(), 0x2102A004);
        EXPECT_EQ(info->m_Boat, boat) << name;
        EXPECT_STREQ(info->m_BoatName.GetText(), name);
    }
}

TEST(OrqPlayerInfo, CopyFromKeepsTypeAndId)
{
    CMwNodRef<COrqPlayerInfo> source = MakeRecord();
    source->m_Score = 11;
    source->m_CumuledScore = 40;
    source->m_PlayerType = EOrqPlayerType_Net;
    source->m_Id = 5;
    CMwNodRef<COrqPlayerInfo> target = new COrqPlayerInfo;
    target->m_PlayerType = EOrqPlayerType_Computer;
    target->m_Id = 3;
    // Everything is copied except m_PlayerType and m_Id, which keep the target's Computer and 3.
    target->CopyFrom(source.Get());
    EXPECT_STREQ(target->m_Name.GetText(), "Ola");
    EXPECT_EQ(target->m_Flag, 7u);
    EXPECT_EQ(target->m_Boat, 2u);
    EXPECT_STREQ(target->m_BoatName.GetText(), "Sirocco");
    EXPECT_STREQ(target->m_Login.GetText(), "ola99");
    EXPECT_EQ(target->m_Score, 11u);
    EXPECT_EQ(target->m_CumuledScore, 40u);
    EXPECT_EQ(target->m_Color.g, 0.25f);
    EXPECT_EQ(target->m_PlayerType, static_cast<u32>(EOrqPlayerType_Computer));
    EXPECT_EQ(target->m_Id, 3u);
}
