// The challenge room: its competition by type, the totals it computes from
// its players, the player types it lets through, and its start.
#include "regatta/OrqChallengeRoom.h"
#include "foundation/base/MwRandom.h"
#include "foundation/param/MwMemberPath.h"
#include "regatta/OrqChallengeArdecup.h"
#include "regatta/OrqChallengeChampionship.h"
#include "regatta/OrqChallengeTournament.h"
#include "regatta/OrqPlayerInfo.h"

#include "foundation/LogCapture.h"
#include "plug/PlugFuzzSeed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class OrqChallengeRoomTest : public testing::Test
{
protected:
    // Seeds the shared MwRandom generator with 3 so that anything the room draws from it is
    // repeatable, and detaches the room from any game before a test runs.
    OrqChallengeRoomTest()
    {
        GetMwRandom().Seed(3);
        m_Room->SetGame(nullptr);
    }
    // Reseeds the shared generator with 1 after each test, so this fixture's draws do not carry
    // into later tests.
    ~OrqChallengeRoomTest() override { GetMwRandom().Seed(1); }

    // Sets a member of the room through a member path; the dispatch's answer.
    u32 SetMember(u32 memberId, u32 value)
    {
        CMwMemberPath path;
        path.SetFromMemberIds({memberId});
        return m_Room->ParamSet(&path, &value);
    }
    // Sets Players[index].PlayerType through the room.
    u32 SetPlayerType(u32 index, u32 type)
    {
        // The path has three entries: the Players member, the element index, then the PlayerType
        // member of that element. ParamSet walks it from the start once the cursor is reset.
        CMwMemberPath path(3);
        path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(COrqChallengeRoom::MemberPlayers)),
                    MwPathKind_Member);
        path.Append(index, MwPathKind_Index);
        path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(COrqPlayerInfo::MemberPlayerType)),
                    MwPathKind_Member);
        path.ResetCursor();
        return m_Room->ParamSet(&path, &type);
    }
    void AddPlayers(u32 count)
    {
        for (u32 i = 0; i < count; ++i)
            m_Room->AddPlayer();
    }
    // Reads the stored field directly, bypassing the dispatch. The tests expect 0 after Human is
    // set and 1 for a computer.
    u32 PlayerType(u32 index) const { return m_Room->GetPlayers()[index]->m_PlayerType; }

    // Each test starts with a fresh room. Reassigning m_Room in a test drops the previous room,
    // which some tests below check through reference counts.
    CMwNodRef<COrqChallengeRoom> m_Room = new COrqChallengeRoom;
};
} // namespace

TEST_F(OrqChallengeRoomTest, NewRoomAndItsMembers)
{
    EXPECT_EQ(m_Room->GetMode(), 0u);
    EXPECT_EQ(m_Room->GetChallengeType(), 0u);
    // A new room has two players per match, a championship, and no final steps or players.
    EXPECT_EQ(m_Room->GetTotalPlayerPerMatch(), 2u);
    EXPECT_EQ(m_Room->GetTotalFinalStep(), 0u);
    EXPECT_EQ(m_Room->GetTotalPlayer(), 0u);
    ASSERT_NE(m_Room->GetChallenge(), nullptr);
    EXPECT_EQ(m_Room->GetChallenge()->GetClassId(), COrqChallengeChampionship::ClassId);
    EXPECT_EQ(m_Room->GetMemberCount(), 10u);
    const CMwMemberInfo* type = CMwMemberInfo::FromMemberId(COrqChallengeRoom::MemberChallengeType);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->m_Label, "Challenge Type");
    ASSERT_EQ(type->AsEnum()->m_ValueCount, 3u);
    // The trailing space in the first value name is part of the expected text, and so is the
    // spelling of the TotalFinalStep label below.
    EXPECT_STREQ(type->AsEnum()->m_ValueNames[0], "Fleet Championship ");
    EXPECT_STREQ(type->AsEnum()->m_ValueNames[2], "Ardecup");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(COrqChallengeRoom::MemberTotalFinalStep)->m_Label,
                 "TotalFinaStep");

    COrqPlayerInfo* p = m_Room->AddPlayer();
    COrqPlayerInfo* q = m_Room->AddPlayer();
    EXPECT_STREQ(p->m_Name.GetText(), "Player0");
    EXPECT_STREQ(q->m_Name.GetText(), "Player1");
    EXPECT_EQ(q->m_Id, 1u);
    // Added players are named and numbered by their position from 0, and default to type 1.
    EXPECT_EQ(q->m_PlayerType, 1u);
    // The room's list holds the only counted reference; the raw pointers p and q add none.
    EXPECT_EQ(q->GetRefCount(), 1u);
    m_Room->AddPlayer();
    // The last record takes the removed one's place.
    m_Room->RemovePlayer(p);
    ASSERT_EQ(m_Room->GetPlayers().GetCount(), 2u);
    EXPECT_STREQ(m_Room->GetPlayers()[0]->m_Name.GetText(), "Player2");
    EXPECT_EQ(m_Room->GetPlayers()[1].Get(), q);
}

TEST_F(OrqChallengeRoomTest, AutomaticTotals)
{
    // Each row gives: challenge type, players added, then the expected total, final steps, players
    // per match, and the answer of both UpdateTotals and ValidateChallenge. For example, a
    // tournament (1) with five players rounds up to a bracket of eight with three steps at two a
    // match. The Ardecup (2) gives 10 for five players but refuses exactly eight.
    const struct
    {
        u32 m_Type, m_Players, m_Total, m_Levels, m_PerMatch, m_Answer;
    } cases[] = {
        {1, 5, 8, 3, 2, 1}, {1, 2, 2, 1, 2, 1}, {1, 1, 2, 1, 2, 1}, {2, 5, 10, 0, 2, 1},
        {2, 8, 8, 0, 2, 0}, {2, 9, 9, 0, 2, 1}, {0, 3, 3, 0, 3, 1}, {0, 1, 2, 0, 2, 1},
    };
    for (const auto& c : cases)
    {
        // A fresh room for each row, so players from earlier rows are not counted.
        m_Room = new COrqChallengeRoom;
        ASSERT_EQ(SetMember(COrqChallengeRoom::MemberChallengeType, c.m_Type), 0u);
        AddPlayers(c.m_Players);
        EXPECT_EQ(m_Room->UpdateTotals(), c.m_Answer) << c.m_Type << " " << c.m_Players;
        EXPECT_EQ(m_Room->GetTotalPlayer(), c.m_Total) << c.m_Type << " " << c.m_Players;
        EXPECT_EQ(m_Room->GetTotalFinalStep(), c.m_Levels);
        EXPECT_EQ(m_Room->GetTotalPlayerPerMatch(), c.m_PerMatch);
        EXPECT_EQ(m_Room->ValidateChallenge(), c.m_Answer);
    }
}

TEST_F(OrqChallengeRoomTest, ChangingTheTypeReplacesTheCompetition)
{
    AddPlayers(5);
    EXPECT_EQ(m_Room->GetTotalPlayer(), 5u);
    // Keeps its own reference so that, once the type changes, the count shows whether the room
    // still holds the championship.
    CMwNodRef<COrqChallenge> championship = m_Room->GetChallenge();
    ASSERT_EQ(SetMember(COrqChallengeRoom::MemberChallengeType, 1), 0u);
    ASSERT_NE(m_Room->GetChallenge(), nullptr);
    EXPECT_EQ(m_Room->GetChallenge()->GetClassId(), COrqChallengeTournament::ClassId);
    // A count of 1 means only this test's reference is left.
    EXPECT_EQ(championship->GetRefCount(), 1u) << "the room let the championship go";
    EXPECT_EQ(m_Room->GetTotalPlayer(), 8u);
    EXPECT_EQ(m_Room->GetTotalFinalStep(), 3u);
    // The tournament keeps the players a match the championship set (five
    // here, which no bracket of eight takes) until they are set again.
    EXPECT_EQ(m_Room->GetTotalPlayerPerMatch(), 5u);
    // The competition's own total stays 0 until validation copies the room's total into it, as the
    // check after ValidateChallenge shows.
    EXPECT_EQ(m_Room->GetChallenge()->GetTotalPlayer(), 0u);
    ASSERT_EQ(SetMember(COrqChallengeRoom::MemberTotalPlayerPerMatch, 2), 0u);
    EXPECT_EQ(m_Room->ValidateChallenge(), 1u);
    EXPECT_EQ(m_Room->GetChallenge()->GetTotalPlayer(), 8u);

    // A type without competition: nothing to validate or start.
    ASSERT_EQ(SetMember(COrqChallengeRoom::MemberChallengeType, 3), 0u);
    EXPECT_EQ(m_Room->GetChallenge(), nullptr);
    // With no competition, UpdateTotals still answers 1, while validate and start answer 0 and the
    // players are kept.
    EXPECT_EQ(m_Room->UpdateTotals(), 1u);
    EXPECT_EQ(m_Room->ValidateChallenge(), 0u);
    EXPECT_EQ(m_Room->StartChallenge(), 0u);
    EXPECT_EQ(m_Room->GetPlayers().GetCount(), 5u);
}

TEST_F(OrqChallengeRoomTest, PlayerTypesThroughTheRoom)
{
    AddPlayers(4);
    // The total is read before any type change so it can be compared after the refusal.
    const u32 before = m_Room->GetTotalPlayer();
    // Two humans are fine; a third can still be set (the check sees two),
    // after which the championship refuses and a fourth is stored as computer.
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(SetPlayerType(i, EOrqPlayerType_Human), 0u);
        EXPECT_EQ(PlayerType(i), 0u) << i;
    }
    EXPECT_EQ(m_Room->UpdateTotals(), 0u);
    EXPECT_EQ(m_Room->GetTotalPlayer(), before);
    // The set still returns 0 even though the stored type stays 1, so the refusal does not show in
    // the return code.
    EXPECT_EQ(SetPlayerType(3, EOrqPlayerType_Human), 0u);
    EXPECT_EQ(PlayerType(3), 1u);

    // Manual mode stores computer whatever is asked.
    ASSERT_EQ(SetMember(COrqChallengeRoom::MemberMode, 1), 0u);
    ASSERT_EQ(SetMember(COrqChallengeRoom::MemberChallengeType, 1), 0u);
    EXPECT_EQ(SetPlayerType(0, EOrqPlayerType_Human), 0u);
    EXPECT_EQ(PlayerType(0), 1u);
    // Index 9 lies past the four players, so the dispatch answers with a range error instead of
    // storing anything.
    EXPECT_EQ(SetPlayerType(9, EOrqPlayerType_Human), MwParam_NullOrRange);

    // A whole element set keeps the counts right.
    CMwNodRef<COrqPlayerInfo> other = new COrqPlayerInfo;
    CMwNodRef<COrqPlayerInfo> old = m_Room->GetPlayers()[1];
    // Only two entries and no PlayerType member, so the whole element at index 1 is replaced by
    // the node passed as the value.
    CMwMemberPath path(2);
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(COrqChallengeRoom::MemberPlayers)),
                MwPathKind_Member);
    path.Append(1, MwPathKind_Index);
    path.ResetCursor();
    ASSERT_EQ(m_Room->ParamSet(&path, other.Get()), 0u);
    EXPECT_EQ(m_Room->GetPlayers()[1].Get(), other.Get());
    // The room and this test each hold `other`. The replaced player is left with only the test's
    // reference.
    EXPECT_EQ(other->GetRefCount(), 2u);
    EXPECT_EQ(old->GetRefCount(), 1u);
}

TEST_F(OrqChallengeRoomTest, StartFillsThePlacesWithComputers)
{
    ASSERT_EQ(SetMember(COrqChallengeRoom::MemberChallengeType, 1), 0u);
    AddPlayers(5);
    EXPECT_EQ(m_Room->GetTotalPlayer(), 8u);
    // Starting fills the eight-place bracket by appending computers. Their names count from
    // Computer0, and their ids continue from the five existing players.
    EXPECT_EQ(m_Room->StartChallenge(), 1u);
    ASSERT_EQ(m_Room->GetPlayers().GetCount(), 8u);
    for (u32 i = 0; i < 3; ++i)
    {
        const COrqPlayerInfo& added = *m_Room->GetPlayers()[5 + i];
        EXPECT_EQ(added.m_Name.GetText(), "Computer" + std::to_string(i));
        EXPECT_EQ(added.m_PlayerType, 1u);
        EXPECT_EQ(added.m_Id, 5 + i);
    }
    const COrqChallenge& t = *m_Room->GetChallenge();
    ASSERT_EQ(t.GetEntrants().GetCount(), 8u);
    // Entrants follow the room's order, so the second added computer sits at position 6.
    EXPECT_STREQ(t.GetEntrants()[6]->m_Name.GetText(), "Computer1");
    EXPECT_EQ(t.GetSteps().GetCount(), 1u);
    EXPECT_NE(t.GetCurrentMatch(), nullptr);

    // Manual totals below the players: nobody is added, the first enter.
    m_Room = new COrqChallengeRoom;
    m_Room->SetGame(nullptr);
    AddPlayers(10);
    ASSERT_EQ(SetMember(COrqChallengeRoom::MemberMode, 1), 0u);
    // Manual totals of four players and four per match, below the ten players present.
    m_Room->SetTotalPlayer(4);
    m_Room->SetTotalPlayerPerMatch(4);
    // A championship needs a race to have a step to start, as the three-player case at the end of
    // the next test shows.
    m_Room->GetChallenge()->AddRace(0, CFastString("Cowes"));
    EXPECT_EQ(m_Room->StartChallenge(), 1u);
    EXPECT_EQ(m_Room->GetPlayers().GetCount(), 10u);
    EXPECT_EQ(m_Room->GetChallenge()->GetEntrants().GetCount(), 4u);
}

TEST_F(OrqChallengeRoomTest, StartWithoutAMatchHandsNothingOver)
{
    // A cup of six (Manual) has no playoff to fill, so no schedule.
    ASSERT_EQ(SetMember(COrqChallengeRoom::MemberChallengeType, 2), 0u);
    ASSERT_EQ(SetMember(COrqChallengeRoom::MemberMode, 1), 0u);
    AddPlayers(6);
    m_Room->SetTotalPlayer(6);
    // Captures the log so the refusal message can be checked as well as the return value.
    CLogCapture log;
    EXPECT_EQ(m_Room->StartChallenge(), 0u);
    EXPECT_NE(log.Text().find("no match to sail"), std::string::npos);
    // A championship without races has no step either.
    m_Room = new COrqChallengeRoom;
    m_Room->SetGame(nullptr);
    AddPlayers(3);
    EXPECT_EQ(m_Room->StartChallenge(), 0u);
}

TEST_F(OrqChallengeRoomTest, RoomsAsEngineFiles)
{
    // Saves and reloads one room of each competition type, using a seed name built from the type.
    for (u32 type : {0u, 1u, 2u})
    {
        m_Room = new COrqChallengeRoom;
        m_Room->SetGame(nullptr);
        ASSERT_EQ(SetMember(COrqChallengeRoom::MemberChallengeType, type), 0u);
        AddPlayers(3);
        const std::string seed = "challenge_room_" + std::to_string(type);
        CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*m_Room, seed.c_str());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetClassId(), COrqChallengeRoom::ClassId);
        // The room has no chunks of its own: a loaded room starts afresh.
        const auto& room = static_cast<const COrqChallengeRoom&>(*loaded);
        // Whatever type was saved, the loaded room holds a championship, the same as a new room.
        ASSERT_NE(room.GetChallenge(), nullptr);
        EXPECT_EQ(room.GetChallenge()->GetClassId(), COrqChallengeChampionship::ClassId);
    }
}
