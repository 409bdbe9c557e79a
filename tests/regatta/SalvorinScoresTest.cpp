// The game object's race scoring: the result list, the championship points,
// progress and race table, the network points with their submission, and
// the scores log.
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqReferee.h"
#include "regatta/net/OrqNetMasterServer.h"

#include "SalvorinGameFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Tests start from an empty participant list and build their race through Participant, Finish and
// Compete; the fixture's vectors and lists keep each created object referenced until the fixture
// ends.
class SalvorinScores : public SalvorinGameFixture
{
protected:
    // The race participants are the test's own.
    SalvorinScores() { Game().m_CurrentPlayerInfos.RemoveAll(); }
    // The body runs before the members are destroyed, so the game drops its pointers to the
    // participants and the config while m_Infos and m_Config still hold them; m_Desc is put back
    // because selecting a championship points the game at the config's race descriptions.
    ~SalvorinScores() override
    {
        if (m_Game)
        {
            m_Game->m_CurrentPlayerInfos.RemoveAll();
            m_Game->SetConfig(nullptr);
            m_Game->SetRaceDesc(m_Desc.Get());
        }
    }

    // A race participant of that kind (the first one added is the local
    // player).
    COrqPlayerInfo* Participant(const char* name, const char* login = "", u32 type = EOrqPlayerType_Computer)
    {
        // m_Infos holds the info for the fixture's life, while the game's bucket for the given
        // type only points at it; the defaults make a computer participant with an empty login.
        COrqPlayerInfo* info = new COrqPlayerInfo;
        m_Infos.emplace_back(info);
        info->m_Name = name;
        info->m_Login = login;
        info->m_PlayerType = type;
        Game().m_CurrentPlayerInfos.AddToBucket(info, type);
        return info;
    }
    // A finishing result at that race clock (negative after the start).
    void Finish(COrqPlayerInfo* info, f32 time)
    {
        // Results keep their call order in m_Finishers; a clock of -100 formats as 00:01:40.00.
        CMwNodRef<COrqPairRecord> result = new COrqPairRecord;
        result->m_PlayerInfo = info;
        result->m_Time = time;
        m_Finishers.Add(result);
    }
    // A referee competitor sailing for the participant.
    void Compete(COrqPlayerInfo* info, u32 position)
    {
        // The player wraps the info and stays alive in m_Players; the competitor's race position
        // is what orders boats that have not finished.
        CMwNodRef<COrqPlayer> player = new COrqPlayer;
        player->SetPlayerInfo(info);
        m_Players.emplace_back(player);
        CMwNodRef<COrqCompetitor> competitor = new COrqCompetitor(player.Get(), 0);
        competitor->m_RacePosition = position;
        m_Competitors.Add(competitor);
    }
    COrqConfig& Config()
    {
        // Created and handed to the game on the first call only; later calls return the same
        // config.
        if (!m_Config)
        {
            m_Config = new COrqConfig;
            Game().SetConfig(m_Config.Get());
        }
        return *m_Config;
    }

    std::vector<CMwNodRef<COrqPlayerInfo>> m_Infos;
    std::vector<CMwNodRef<COrqPlayer>> m_Players;
    CSalvorin::RaceFinisherList m_Finishers;
    CSalvorin::RaceCompetitorList m_Competitors;
    CMwNodRef<COrqConfig> m_Config;
};

// The current folder moved to a temporary one while the scope lives.
class CCurrentFolderScope
{
public:
    // The old folder is taken before the change and put back by the destructor; declared after a
    // CSystemTempFolder, the scope ends first, so the current folder leaves the temporary one
    // before that folder goes out of scope.
    explicit CCurrentFolderScope(const std::string& folder) : m_Old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CCurrentFolderScope() { std::filesystem::current_path(m_Old); }

private:
    std::filesystem::path m_Old;
};

std::string ReadFile(const std::filesystem::path& path)
{
    // Read in binary so the \r\n line ends reach the comparison unchanged.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(SalvorinRaceTime, Texts)
{
    // -3725.5 is 3600 + 120 + 5.5 seconds, hence 01:02:05.50; a positive clock and NaN give zero,
    // and a far too long time is capped at 99:59:59.99.
    const struct
    {
        f32 m_Time;
        const char* m_Text;
    } cases[] = {
        {-3725.5f, "01:02:05.50"},   {0.0f, "00:00:00.00"},
        {-59.99f, "00:00:59.99"},    {-3600.0f, "01:00:00.00"},
        {-86399.25f, "23:59:59.25"}, {12.0f, "00:00:00.00"}, // before the start
        {-1.0e30f, "99:59:59.99"},   {std::numeric_limits<f32>::quiet_NaN(), "00:00:00.00"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CSalvorin::FormatRaceTime(c.m_Time).GetText(), c.m_Text) << c.m_Time;
}

TEST_F(SalvorinScores, ResultKeysAndTheLocalPlayersPlace)
{
    // The expected keys: finishers get 100 then 99 in finish order, boats still racing rank by
    // position (Dora at 0 gets 10, Carl at 3 gets 7), and the local player gets 0; sorting puts
    // the highest key first.
    COrqPlayerInfo* local = Participant("Local", "", EOrqPlayerType_Human);
    COrqPlayerInfo* anna = Participant("Anna");
    COrqPlayerInfo* bruno = Participant("Bruno");
    COrqPlayerInfo* carl = Participant("Carl");
    COrqPlayerInfo* dora = Participant("Dora");
    Finish(bruno, -100.0f);
    Finish(anna, -120.25f);
    // The local player is racing in second place, yet comes last.
    Compete(local, 2);
    // Anna and Bruno sail as competitors too, yet the list holds five entries: a finisher appears
    // once, with its finish key.
    Compete(anna, 0);
    Compete(bruno, 0);
    Compete(carl, 3);
    Compete(dora, 0); // no longer racing: before the racing boats

    CSalvorin::RaceResultList list;
    ASSERT_TRUE(Game().BuildRaceResults(list, m_Finishers, m_Competitors));
    CSalvorin::SortRaceResults(list);
    const struct
    {
        u32 m_Key;
        COrqPlayerInfo* m_Info;
        const char* m_Time;
    } expected[] = {{100, bruno, "00:01:40.00"},
                    {99, anna, "00:02:00.25"},
                    {10, dora, "---"},
                    {7, carl, "---"},
                    {0, local, "---"}};
    ASSERT_EQ(list.GetCount(), std::size(expected));
    for (u32 i = 0; i < list.GetCount(); ++i)
    {
        EXPECT_EQ(list[i].m_Key, expected[i].m_Key) << i;
        EXPECT_EQ(list[i].m_PlayerInfo, expected[i].m_Info) << i;
        // Finishers get their formatted clock, every other boat gets "---".
        EXPECT_STREQ(list[i].m_PlayerInfo->m_RaceTimeText.GetText(), expected[i].m_Time) << i;
    }
}

TEST_F(SalvorinScores, NoFinisherGivesNoResultsPointsOrProgress)
{
    COrqPlayerInfo* local = Participant("Local", "", EOrqPlayerType_Human);
    COrqPlayerInfo* anna = Participant("Anna");
    Compete(anna, 1);
    local->m_Score = 7;
    local->m_RaceTimeText = "00:00:01.00";
    CSalvorin::RaceResultList list;
    // With no finisher the build fails and the list stays empty, yet the local player's score and
    // time text are still reset.
    EXPECT_FALSE(Game().BuildRaceResults(list, m_Finishers, m_Competitors));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(local->m_Score, 0u);
    EXPECT_STREQ(local->m_RaceTimeText.GetText(), "---");

    Config();
    Game().SetCurrentChampionship(1);
    // Nor does the championship race count: the progress and the cumulated score stay as they
    // were.
    EXPECT_FALSE(Game().FinishChampionshipRace(m_Finishers, m_Competitors));
    EXPECT_EQ(Game().m_ChampionshipProgress[0], 0u);
    EXPECT_EQ(local->m_CumuledScore, 0u);
}

TEST_F(SalvorinScores, ChampionshipPointsThreeBoatsTwoFinishers)
{
    Config();
    // Championship 2 keeps its progress in slot 1 of m_ChampionshipProgress.
    Game().SetCurrentChampionship(2);
    COrqPlayerInfo* local = Participant("Local", "", EOrqPlayerType_Human);
    COrqPlayerInfo* anna = Participant("Anna");
    COrqPlayerInfo* bruno = Participant("Bruno");
    Finish(anna, -300.0f);
    Finish(bruno, -310.0f);
    Compete(local, 3);
    Compete(anna, 0);
    Compete(bruno, 0);
    local->m_CumuledScore = 4;

    // Three boats give 10, 6 and 3 points by place; the unfinished local player takes 3, so its
    // cumulated score goes from 4 to 7.
    ASSERT_TRUE(Game().FinishChampionshipRace(m_Finishers, m_Competitors));
    EXPECT_EQ(anna->m_Score, 10u);
    EXPECT_EQ(bruno->m_Score, 6u);
    EXPECT_EQ(local->m_Score, 3u);
    EXPECT_EQ(anna->m_CumuledScore, 10u);
    EXPECT_EQ(local->m_CumuledScore, 7u);
    EXPECT_EQ(Game().m_ChampionshipProgress[1], 1u);

    // The next race: the local player wins.
    m_Finishers.SetCount(0);
    // The same competitors remain; the local player is now the sole finisher, and Anna and Bruno,
    // both at race position 0, take the places after it.
    Finish(local, -200.0f);
    ASSERT_TRUE(Game().FinishChampionshipRace(m_Finishers, m_Competitors));
    EXPECT_EQ(local->m_CumuledScore, 17u);
    EXPECT_EQ(anna->m_CumuledScore, 10u + 6u) << "first unfinished, by race position 0";
    EXPECT_EQ(Game().m_ChampionshipProgress[1], 2u);
}

TEST_F(SalvorinScores, SelectingAChampionship)
{
    COrqConfig& config = Config();
    CSalvorin& game = Game();
    game.m_MenuConcurrents = 5;
    // Selecting championship 3 loads the config's guest race description, boat type 2 and three
    // races, and cuts the menu opponent count from 5 to 2.
    game.SetCurrentChampionship(3);
    EXPECT_EQ(game.m_CurrentChampionship, 3u);
    EXPECT_EQ(game.GetRaceDesc(), config.GetGuestRaceDesc());
    EXPECT_EQ(game.GetBoatType(), 2u);
    EXPECT_EQ(game.m_ChampRaceCount, 3u);
    EXPECT_EQ(game.m_MenuConcurrents, 2u);

    game.m_MenuConcurrents = 4;
    game.SetCurrentChampionship(3);
    EXPECT_EQ(game.m_MenuConcurrents, 4u) << "already current: nothing";
    game.SetCurrentChampionship(9);
    EXPECT_EQ(game.m_CurrentChampionship, 3u) << "no such championship";

    // The single race gets its own opponents back, not the championship's.
    game.SetCurrentChampionship(0);
    EXPECT_EQ(game.GetRaceDesc(), config.GetSoloRaceDesc());
    // The 5 held when the championship was first selected comes back, not the 4 set meanwhile.
    EXPECT_EQ(game.m_MenuConcurrents, 5u);
}

TEST_F(SalvorinScores, ChampionshipRaceTable)
{
    Config();
    CSalvorin& game = Game();
    const struct
    {
        u32 m_Championship;
        u32 m_Race;
        u32 m_Values[8]; // site, length, laps, weather, wind, course, start, level
    } rows[] = {
        {1, 0, {1, 2, 1, 0, 3, 1, 1, 1}}, {1, 4, {4, 2, 1, 0, 3, 1, 1, 1}}, {2, 0, {4, 3, 1, 0, 4, 1, 1, 2}},
        {2, 3, {3, 3, 1, 0, 4, 1, 1, 2}}, {3, 1, {2, 0, 1, 0, 1, 1, 1, 0}}, {3, 2, {3, 0, 1, 0, 1, 1, 1, 0}},
        {4, 0, {3, 1, 1, 0, 2, 1, 1, 0}}, {4, 3, {1, 1, 1, 0, 2, 1, 1, 0}},
    };
    // Each row selects its championship, sets progress slot (championship - 1) to the race index,
    // and checks that PrepareChampionshipRace wrote all eight fields from that row.
    for (const auto& row : rows)
    {
        game.SetCurrentChampionship(row.m_Championship);
        COrqNetServerDesc& desc = *game.GetRaceDesc();
        // Values no row holds, so that every field is seen written.
        desc.m_Site = desc.m_Length = desc.m_Laps = desc.m_Weather = 7;
        desc.m_WindForce = desc.m_FleetRace = desc.m_StartDelay = desc.m_Level = 7;
        game.m_ChampionshipProgress[row.m_Championship - 1] = row.m_Race;
        game.PrepareChampionshipRace();
        const u32 got[8] = {desc.m_Site,      desc.m_Length,    desc.m_Laps,       desc.m_Weather,
                            desc.m_WindForce, desc.m_FleetRace, desc.m_StartDelay, desc.m_Level};
        for (u32 i = 0; i < 8; ++i)
            EXPECT_EQ(got[i], row.m_Values[i]) << row.m_Championship << "/" << row.m_Race << " value " << i;
    }
    // A progress beyond the championship's races loads nothing.
    game.SetCurrentChampionship(3);
    game.GetRaceDesc()->m_Site = 7;
    // Championship 3 holds three races, 0 to 2, so progress 3 is past its end.
    game.m_ChampionshipProgress[2] = 3;
    game.PrepareChampionshipRace();
    EXPECT_EQ(game.GetRaceDesc()->m_Site, 7u);
}

TEST_F(SalvorinScores, ChampionshipRunsToItsEndAndStartsOver)
{
    Config();
    CSalvorin& game = Game();
    game.SetCurrentChampionship(1);
    COrqPlayerInfo* local = Participant("Local", "", EOrqPlayerType_Human);
    Finish(local, -60.0f);
    // Championship 1 holds five races; the single finisher wins each for 10 points, so after the
    // fifth the progress is the finished mark rather than 5, and the total is 50.
    for (u32 race = 1; race <= 5; ++race)
    {
        game.PrepareChampionshipRace();
        ASSERT_TRUE(game.FinishChampionshipRace(m_Finishers, m_Competitors));
        EXPECT_EQ(game.m_ChampionshipProgress[0], race < 5 ? race : CSalvorin::ChampionshipFinished);
    }
    EXPECT_EQ(local->m_CumuledScore, 50u);

    COrqNetServerDesc& desc = *game.GetRaceDesc();
    desc.m_Site = 6;
    game.PrepareChampionshipRace();
    EXPECT_EQ(desc.m_Site, 6u) << "a finished championship loads no race";
    // Finishing again once the championship is over keeps the finished mark.
    game.FinishChampionshipRace(m_Finishers, m_Competitors);
    EXPECT_EQ(game.m_ChampionshipProgress[0], CSalvorin::ChampionshipFinished);

    // The reset clears both scores of the entrant got with (0, 3) and leaves the cumulated score
    // of the one got with (1, 3).
    COrqPlayerInfo* entrant = game.GetChampionshipEntrant(0, 3);
    entrant->m_Score = 6;
    entrant->m_CumuledScore = 21;
    COrqPlayerInfo* other = game.GetChampionshipEntrant(1, 3);
    other->m_CumuledScore = 5;
    game.ResetCurrentChampionship();
    EXPECT_EQ(game.m_ChampionshipProgress[0], 0u);
    EXPECT_EQ(entrant->m_Score, 0u);
    EXPECT_EQ(entrant->m_CumuledScore, 0u);
    EXPECT_EQ(other->m_CumuledScore, 5u) << "another class's championship";
    // After the reset the first race loads again: site 1, as in the table's row for championship
    // 1, race 0.
    game.PrepareChampionshipRace();
    EXPECT_EQ(desc.m_Site, 1u);
}

TEST_F(SalvorinScores, NetworkPoints)
{
    CSalvorin& game = Game();
    // With the internet on, the game has a master server session whose sent submissions the test
    // reads back.
    game.SetInternet(true);
    COrqNetMasterServer* session = game.GetMasterServer();
    ASSERT_NE(session, nullptr);
    const char* const names[] = {"A", "B", "C", "D", "E", "F", "G", "H"};

    const struct
    {
        u32 m_Boats;
        u32 m_Finishers;
        std::vector<u32> m_Points;
    } cases[] = {
        {8, 8, {12, 10, 8, 6, 4, 2, 1, 0}},
        {8, 5, {12, 10, 8, 6, 4, 0, 0, 0}},
        {4, 4, {4, 2, 1, 0}},
        {3, 3, {2, 1, 0}},
        {3, 1, {2, 0, 0}},
    };
    // A is the human and the rest are net players; the first m_Finishers of them finish in order,
    // the others race at position i + 1. n boats get the last n values of the eight-value table (4
    // boats: 4, 2, 1, 0), and a boat that did not finish gets 0 even where the table has points,
    // as F does in the 8/5 case.
    for (const auto& c : cases)
    {
        game.m_CurrentPlayerInfos.RemoveAll();
        m_Finishers.SetCount(0);
        m_Competitors.SetCount(0);
        for (u32 i = 0; i < c.m_Boats; ++i)
        {
            COrqPlayerInfo* info =
                Participant(names[i], names[i], i == 0 ? EOrqPlayerType_Human : EOrqPlayerType_Net);
            if (i < c.m_Finishers)
                Finish(info, -100.0f - static_cast<f32>(i));
            else
                Compete(info, i + 1);
        }
        // Each scoring sends exactly one submission, with every boat's login and points in place
        // order.
        const u32 before = session->GetScoresResultsSent().GetCount();
        ASSERT_TRUE(game.ComputeRaceScores(m_Finishers, m_Competitors));
        ASSERT_EQ(session->GetScoresResultsSent().GetCount(), before + 1);
        const COrqNetMasterServer::SScoresResults& sent = session->GetScoresResultsSent()[before];
        ASSERT_EQ(sent.m_Scores.GetCount(), c.m_Boats);
        for (u32 i = 0; i < c.m_Boats; ++i)
        {
            EXPECT_STREQ(sent.m_Logins[i].GetText(), names[i]) << c.m_Boats << "/" << c.m_Finishers;
            EXPECT_EQ(sent.m_Scores[i], c.m_Points[i]) << c.m_Boats << "/" << c.m_Finishers << " place " << i;
        }
    }
}

TEST_F(SalvorinScores, NetworkLeaversAndStaleMarks)
{
    CSalvorin& game = Game();
    game.SetInternet(true);
    COrqNetMasterServer* session = game.GetMasterServer();
    COrqPlayerInfo* menu[3];
    for (u32 i = 0; i < 3; ++i)
    {
        menu[i] = game.GetMenuParticipant(i);
        menu[i]->m_Login.Format("login%u", i);
        game.m_CurrentPlayerInfos.AddToBucket(menu[i], i == 0 ? EOrqPlayerType_Human : EOrqPlayerType_Net);
    }
    game.GetMenuParticipant(5)->m_Score = 3;
    // Marking puts the mark on participant 1, in the race as a net player, and clears participant
    // 5, who is not in it, from 3 to 0.
    game.MarkNetParticipants();
    EXPECT_EQ(menu[1]->m_Score, CSalvorin::NetParticipantMark);
    EXPECT_EQ(game.GetMenuParticipant(5)->m_Score, 0u);

    // Participant 2 leaves during the race.
    game.m_CurrentPlayerInfos.RemoveAll();
    game.m_CurrentPlayerInfos.AddToBucket(menu[0], EOrqPlayerType_Human);
    game.m_CurrentPlayerInfos.AddToBucket(menu[1], EOrqPlayerType_Net);
    Finish(menu[1], -50.0f);
    Finish(menu[0], -51.0f);
    // The leaver is still sent as a third entry, with its login and 0 points, and its time text
    // becomes "xxx".
    ASSERT_TRUE(game.ComputeRaceScores(m_Finishers, m_Competitors));
    const COrqNetMasterServer::SScoresResults& sent = session->GetScoresResultsSent()[0];
    ASSERT_EQ(sent.m_Logins.GetCount(), 3u);
    EXPECT_STREQ(sent.m_Logins[2].GetText(), "login2");
    // Three entries, the leaver included: the table from its sixth value.
    EXPECT_EQ(sent.m_Scores[0], 2u);
    EXPECT_EQ(sent.m_Scores[1], 1u);
    EXPECT_EQ(sent.m_Scores[2], 0u);
    EXPECT_STREQ(menu[2]->m_RaceTimeText.GetText(), "xxx");

    // A race left before any finish keeps no leaver marks for the next one.
    game.MarkNetParticipants();
    game.m_CurrentPlayerInfos.RemoveAll();
    game.m_CurrentPlayerInfos.AddToBucket(menu[0], EOrqPlayerType_Human);
    m_Finishers.SetCount(0);
    // With no finisher nothing is sent and every mark is cleared, so the next race sends only its
    // one participant.
    EXPECT_FALSE(game.ComputeRaceScores(m_Finishers, m_Competitors));
    for (COrqPlayerInfo* info : menu)
        EXPECT_NE(info->m_Score, CSalvorin::NetParticipantMark);
    Finish(menu[0], -10.0f);
    ASSERT_TRUE(game.ComputeRaceScores(m_Finishers, m_Competitors));
    EXPECT_EQ(session->GetScoresResultsSent().GetCount(), 2u);
    EXPECT_EQ(session->GetScoresResultsSent()[1].m_Logins.GetCount(), 1u);
}

TEST_F(SalvorinScores, MoreThanEightEntriesGetPointsOnlyFromTheTable)
{
    CSalvorin& game = Game();
    game.SetInternet(true);
    // Eight racing participants and, left marked by an earlier race, one
    // more menu participant: nine entries.
    for (u32 i = 0; i < 8; ++i)
    {
        COrqPlayerInfo* info = Participant("Boat", "x", i == 0 ? EOrqPlayerType_Human : EOrqPlayerType_Net);
        Finish(info, -100.0f - static_cast<f32>(i));
    }
    // The marked participant makes nine entries; the sent scores are a 0 followed by the whole
    // eight-value table.
    game.GetMenuParticipant(7)->m_Score = CSalvorin::NetParticipantMark;
    ASSERT_TRUE(game.ComputeRaceScores(m_Finishers, m_Competitors));
    const COrqNetMasterServer::SScoresResults& sent = game.GetMasterServer()->GetScoresResultsSent()[0];
    const u32 expected[] = {0, 12, 10, 8, 6, 4, 2, 1, 0};
    ASSERT_EQ(sent.m_Scores.GetCount(), std::size(expected));
    for (u32 i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(sent.m_Scores[i], expected[i]) << i;
}

TEST_F(SalvorinScores, NothingScoredWithoutSessionOrLogFlag)
{
    COrqPlayerInfo* local = Participant("Local", "", EOrqPlayerType_Human);
    Finish(local, -10.0f);
    local->m_Score = 9;
    COrqPlayerInfo* left = Game().GetMenuParticipant(4);
    left->m_Score = CSalvorin::NetParticipantMark;
    // Without a session or the log flag nothing is scored and the local score stays 9, yet the
    // leaver's mark is still cleared.
    EXPECT_FALSE(Game().ComputeRaceScores(m_Finishers, m_Competitors));
    EXPECT_EQ(local->m_Score, 9u);
    EXPECT_EQ(left->m_Score, 0u) << "no leaver mark outlives the race";
}

TEST_F(SalvorinScores, ScoresLogFileByteForByte)
{
    CSystemTempFolder folder;
    CCurrentFolderScope scope(folder.Native());
    CSalvorin& game = Game();
    // The log flag alone makes the game write the scores file; no session is opened here.
    game.m_ConfigLogScoresToFile = 1;
    COrqNetServerDesc& desc = *game.GetRaceDesc();
    // The id is written into the file as it is, but in the file name '.', '/' and space each
    // become '_': "../Cup 7/x" gives Scores____Cup_7_x.txt.
    desc.m_RaceId = MwId::CreateFromName("../Cup 7/x");
    // Each line break character in a text becomes one space: "Summer\r\nCup" is written "Summer
    // Cup", and the login "anna\r" as "anna ".
    desc.m_RegattaName = "Summer\r\nCup";
    desc.SetBoatType(2);
    desc.m_FleetRace = 1;
    desc.m_Site = 3;
    desc.m_WindForce = 4;
    desc.m_Length = 1;
    desc.m_Weather = 2;
    desc.m_StartDelay = 0;
    desc.SetLevel(3);

    COrqPlayerInfo* local = Participant("Me\nmyself", "me", EOrqPlayerType_Human);
    COrqPlayerInfo* anna = Participant("Anna", "anna\r", EOrqPlayerType_Net);
    COrqPlayerInfo* bruno = Participant("Bruno", "bruno", EOrqPlayerType_Net);
    Finish(anna, -3725.5f);
    Compete(local, 2);
    Compete(bruno, 1);
    // Three boats and one finisher: Anna gets 2, then Bruno (racing at 1) and the local player
    // (last) get 0 with "---".
    ASSERT_TRUE(game.ComputeRaceScores(m_Finishers, m_Competitors));

    const std::filesystem::path file = std::filesystem::path(folder.Native()) / "Scores____Cup_7_x.txt";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(ReadFile(file), "RegattaId: ../Cup 7/x\r\n"
                              "Name: Summer  Cup\r\n"
                              "BoatType: 2\r\n"
                              "Race: 1\r\n"
                              "Site: 3\r\n"
                              "WindForce: 4\r\n"
                              "Length: 1\r\n"
                              "Weather: 2\r\n"
                              "StartTime: 0\r\n"
                              "DifficultyLevel: 3\r\n"
                              "\r\n\r\nLogin ; Name ; Time ; Score\r\n"
                              "anna  ; Anna ; 01:02:05.50 ; 2\r\n"
                              "bruno ; Bruno ; --- ; 0\r\n"
                              "me ; Me myself ; --- ; 0\r\n");
    // The slashes in the id make no subfolders: the log is the only entry, in the current folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Native()),
                            std::filesystem::directory_iterator()),
              1)
        << "one file, in the current folder";

    // Created anew: a second race replaces the text.
    m_Finishers.SetCount(0);
    Finish(bruno, -1.0f);
    ASSERT_TRUE(game.ComputeRaceScores(m_Finishers, m_Competitors));
    EXPECT_NE(ReadFile(file).find("bruno ; Bruno ; 00:00:01.00 ; 1\r\n"), std::string::npos);
    // The file is rewritten, not appended: the first race's time is gone.
    EXPECT_EQ(ReadFile(file).find("01:02:05.50"), std::string::npos);
}

TEST_F(SalvorinScores, ScoresLogThatCannotBeCreatedLeavesTheSubmission)
{
    CSystemTempFolder folder;
    CCurrentFolderScope scope(folder.Native());
    CSalvorin& game = Game();
    game.m_ConfigLogScoresToFile = 1;
    game.SetInternet(true);
    game.GetRaceDesc()->m_RaceId = MwId::CreateFromName("Blocked");
    // A folder of the log's name: the file cannot be opened.
    std::filesystem::create_directory(std::filesystem::path(folder.Native()) / "Scores_Blocked.txt");
    COrqPlayerInfo* local = Participant("Local", "me", EOrqPlayerType_Human);
    Finish(local, -5.0f);
    // A log that cannot be opened does not stop the scoring: it still returns true and sends the
    // submission, and the folder in the way is left as it was.
    ASSERT_TRUE(game.ComputeRaceScores(m_Finishers, m_Competitors));
    ASSERT_EQ(game.GetMasterServer()->GetScoresResultsSent().GetCount(), 1u);
    EXPECT_STREQ(game.GetMasterServer()->GetScoresResultsSent()[0].m_RaceId.GetText(), "Blocked");
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(folder.Native()) / "Scores_Blocked.txt"));
}

TEST_F(SalvorinScores, LeavingARaceScoresFromItsRefereeAndRulesEngine)
{
    Config();
    CSalvorin& game = Game();
    game.SetCurrentChampionship(4);
    // Only this test's participants sail (not the championship's entrants).
    game.m_CurrentPlayerInfos.RemoveAll();
    COrqPlayerInfo* local = Participant("Local", "", EOrqPlayerType_Human);
    COrqPlayerInfo* anna = Participant("Anna");

    // No race under way: no finisher, nothing scored.
    game.FinishChampionshipRace();
    EXPECT_EQ(game.m_ChampionshipProgress[3], 0u);

    CMwNodRef<COrqReferee> referee = new COrqReferee;
    CMwNodRef<COrqISAFRuleEngine> engine = new COrqISAFRuleEngine(referee.Get());
    referee->m_RulesEngine = engine.Get();
    Finish(anna, -42.0f);
    // Each list is assigned after the calls that fill it, so the referee sees Anna's finish and
    // both competitors.
    engine->m_Results = m_Finishers;
    Compete(local, 1);
    Compete(anna, 0);
    referee->m_Competitors = m_Competitors;

    // Without lists the race is scored from the referee: two boats give 10 and 6, and progress
    // slot 3 moves to 1.
    game.FinishChampionshipRace();
    EXPECT_EQ(anna->m_CumuledScore, 10u);
    EXPECT_EQ(local->m_CumuledScore, 6u);
    EXPECT_EQ(game.m_ChampionshipProgress[3], 1u);

    CSystemTempFolder folder;
    CCurrentFolderScope scope(folder.Native());
    game.m_ConfigLogScoresToFile = 1;
    game.GetRaceDesc()->m_RaceId = MwId::CreateFromName("Leave");
    // The call without lists reads the same results; with two entries Anna, the finisher, gets 1.
    game.ComputeRaceScores();
    EXPECT_NE(ReadFile(std::filesystem::path(folder.Native()) / "Scores_Leave.txt")
                  .find("; Anna ; 00:00:42.00 ; 1\r\n"),
              std::string::npos);
}
