// The challenge base (entrants, schedule, navigation, result bookkeeping,
// draws, chunks) and the fleet championship built on it.
#include "regatta/OrqChallenge.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/MwRandom.h"
#include "regatta/OrqChallengeChampionship.h"
#include "regatta/OrqChallengeTestUtil.h"

#include "foundation/LogCapture.h"
#include "foundation/MwArchiveTestUtil.h"
#include "plug/PlugFuzzSeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace challenge_test;

namespace
{
// Every test starts and ends with the shared random generator seeded to 1. The seed-1 draws (the
// A, C, E pick and the three race orders) then give the same results whatever ran before, and
// later tests inherit a known state.
class OrqChallengeTest : public testing::Test
{
protected:
    OrqChallengeTest() { GetMwRandom().Seed(1); }
    ~OrqChallengeTest() override { GetMwRandom().Seed(1); }
};

// A base challenge with three entrants and two steps: two matches, then one.
struct SSmallSchedule
{
    // Entrants get Ids 10, 11 and 12, named "A", "B" and "C". Step 0 holds m[0] (A, B) and m[1]
    // (C); step 1 holds m[2] (A, C). Result records refer to entrants by these Ids, so Id 12 means
    // C.
    SSmallSchedule()
    {
        for (u32 i = 0; i < 3; ++i)
            e[i] = c->AddEntrant(10 + i, CFastString(std::string(1, static_cast<char>('A' + i)).c_str()));
        SOrqChallengeStep* first = c->AddStep();
        m[0] = c->AddMatch(first);
        m[1] = c->AddMatch(first);
        m[2] = c->AddMatch(c->AddStep());
        c->AddMatchEntry(m[0], e[0]);
        c->AddMatchEntry(m[0], e[1]);
        c->AddMatchEntry(m[1], e[2]);
        c->AddMatchEntry(m[2], e[0]);
        c->AddMatchEntry(m[2], e[2]);
        // Only m[2] has a race, so the challenge's race list has exactly one element, and
        // GetCurrentMatchInfo reports it only once m[2] is current.
        m[2]->m_Race = c->AddRace(3, CFastString("SanFrancisco"));
    }
    // The e and m arrays keep the pointers returned by the Add calls, so each test can compare
    // them with what the challenge reports.
    CMwNodRef<COrqChallenge> c = new COrqChallenge;
    SOrqChallengeEntrant* e[3] = {};
    SOrqChallengeMatch* m[3] = {};
};
} // namespace

// NextStep from no current step returns 1 and makes step 0's first match current. NextMatch moves
// to the next match, crossing into the following step when a step's matches run out, and returns 1
// each time it finds one.
TEST_F(OrqChallengeTest, NavigationThroughTheSchedule)
{
    SSmallSchedule s;
    COrqChallenge& c = *s.c;
    EXPECT_EQ(c.GetCurrentStep(), nullptr);
    EXPECT_EQ(c.NextStep(), 1u) << "from no step: the first";
    EXPECT_EQ(c.GetCurrentMatch(), s.m[0]);
    EXPECT_EQ(c.NextMatch(), 1u);
    EXPECT_EQ(c.GetCurrentMatch(), s.m[1]);
    EXPECT_EQ(c.NextMatch(), 1u);
    EXPECT_EQ(c.GetCurrentStep(), c.GetSteps()[1]);
    EXPECT_EQ(c.GetCurrentMatch(), s.m[2]);

    // The info is filled from the current match: its race and its entrants in the order their
    // entries were added, here A then C.
    SOrqChallengeMatchInfo info;
    ASSERT_TRUE(c.GetCurrentMatchInfo(info));
    EXPECT_EQ(info.m_Race, c.GetRaces()[0]);
    ASSERT_EQ(info.m_Entrants.GetCount(), 2u);
    EXPECT_EQ(info.m_Entrants[0], s.e[0]);
    EXPECT_EQ(info.m_Entrants[1], s.e[2]);

    EXPECT_FALSE(c.IsFinished());
    // With no match left, NextMatch returns 0 and sets the finished state, without clearing the
    // current match.
    EXPECT_EQ(c.NextMatch(), 0u);
    EXPECT_TRUE(c.IsFinished());
    EXPECT_EQ(c.GetCurrentMatch(), s.m[2]) << "the last match stays current";
}

// With one entrant and no race, BuildSteps adds no step. Every navigation call then returns 0, the
// simulation finds no match and awards no points, and a challenge that never started does not
// count as finished.
TEST_F(OrqChallengeTest, NothingToNavigateWithoutASchedule)
{
    CMwNodRef<COrqChallengeChampionship> c = new COrqChallengeChampionship;
    c->AddEntrant(1, CFastString("A"));
    c->BuildSteps(); // no race: no step
    EXPECT_EQ(c->GetCurrentStep(), nullptr);
    EXPECT_EQ(c->NextStep(), 0u);
    EXPECT_EQ(c->NextMatch(), 0u);
    c->SimulateCurrentMatch();
    EXPECT_FALSE(c->IsFinished());
    EXPECT_EQ(c->GetEntrants()[0]->m_Points, 0u);
    // The stray nullptr entry shows that a failing GetCurrentMatchInfo still empties the entrant
    // list and clears the race, rather than leaving stale values.
    SOrqChallengeMatchInfo info;
    info.m_Entrants.Add(nullptr);
    EXPECT_FALSE(c->GetCurrentMatchInfo(info));
    EXPECT_EQ(info.m_Race, nullptr);
    EXPECT_EQ(info.m_Entrants.GetCount(), 0u);
}

// After NextStep, m[0] (A, B) is current. Each record's points and time are added to its entrant
// only if that entrant has an entry in the current match. Sums wrap as unsigned: 0xFFFFFFFF + 5 +
// 3 gives 7.
TEST_F(OrqChallengeTest, RecordingAResult)
{
    SSmallSchedule s;
    COrqChallenge& c = *s.c;
    c.NextStep();
    s.e[0]->m_Points = 0xFFFFFFFFu; // -1 from an earlier match
    // A twice, C (not in this match) and an unknown Id.
    SOrqChallengeResultRecord records[] = {
        {10, 5, 1.5f}, {12, 9, 9.0f}, {10, 3, 0.25f}, {99, 7, 2.0f}, {11, 0xFFFFFFFEu, 0.5f}};
    // The result carries a record count and an array of record pointers; the count 5 covers all
    // five records.
    SOrqChallengeResultRecord* pointers[] = {&records[0], &records[1], &records[2], &records[3], &records[4]};
    CLogCapture log;
    c.RecordMatchResult(SOrqChallengeResult{5, pointers});

    // Every record is logged, even those not applied. The name is looked up by Id, so the unknown
    // Id 99 prints an empty name. Points print as signed, so B's 0xFFFFFFFE shows as -2.
    EXPECT_EQ(log.Text(), "Match Result : Step:0 Match:0\r\n"
                          "A Point:5 Time:1.500000\r\n"
                          "C Point:9 Time:9.000000\r\n"
                          "A Point:3 Time:0.250000\r\n"
                          " Point:7 Time:2.000000\r\n"
                          "B Point:-2 Time:0.500000\r\n");
    EXPECT_EQ(s.e[0]->m_Points, 7u) << "-1 + 5 + 3";
    EXPECT_FLOAT_EQ(s.e[0]->m_Time, 1.75f);
    // For a duplicate Id, the entrant's totals add both records (time 1.5 + 0.25 = 1.75), but the
    // match entry is overwritten and keeps only the last record.
    const SOrqChallengeMatchEntry* entryA = c.FindMatchEntry(s.m[0], s.e[0]);
    EXPECT_EQ(entryA->m_Points, 3u) << "the last record's values";
    EXPECT_FLOAT_EQ(entryA->m_Time, 0.25f);
    EXPECT_EQ(s.e[1]->m_Points, 0xFFFFFFFEu);
    EXPECT_EQ(s.e[2]->m_Points, 0u) << "not in the current match";
    // Recording sets m[0]'s pending count to 0; m[1], not yet played, stays at 1.
    EXPECT_EQ(s.m[0]->m_Pending, 0u);
    EXPECT_EQ(s.m[1]->m_Pending, 1u);
    EXPECT_EQ(c.GetCurrentMatch(), s.m[0]) << "recording does not move on";
}

// DrawEntrants moves up to the given count of entrants from the pool into the match. A random draw
// removes the picked index and fills the hole with the pool's last entrant. An ordered draw takes
// entrants from the front and shifts the rest down.
TEST_F(OrqChallengeTest, DrawingEntrants)
{
    CMwNodRef<COrqChallenge> c = new COrqChallenge;
    SOrqChallengeEntrant* e[5];
    for (u32 i = 0; i < 5; ++i)
        e[i] = c->AddEntrant(i, CFastString(std::string(1, static_cast<char>('A' + i)).c_str()));
    SOrqChallengeStep* step = c->AddStep();

    // A pool of one: that entrant, whatever the random value.
    for (u32 seed : {1u, 7u, 12345u})
    {
        // Each seed gets a new match in the same step. A one-entrant pool must give up that
        // entrant and end empty.
        GetMwRandom().Seed(seed);
        SOrqChallengeEntrantList pool;
        pool.Add(e[3]);
        SOrqChallengeMatch* match = c->AddMatch(step);
        c->DrawEntrants(match, 1, pool, true);
        ASSERT_EQ(match->m_Entries.GetCount(), 1u);
        EXPECT_EQ(match->m_Entries[0]->m_Entrant, e[3]);
        EXPECT_EQ(pool.GetCount(), 0u);
    }

    // Seed 1 draws 41, 18467 and 6334: indices 0 of 5, 2 of 4, 0 of 3; each
    // hole takes the pool's last entrant.
    GetMwRandom().Seed(1);
    // Trace of the draw: index 0 of [A,B,C,D,E] takes A, and E fills the hole, giving [E,B,C,D].
    // Index 2 takes C, and D fills, giving [E,B,D]. Index 0 takes E, and D fills, leaving [D,B] as
    // checked below.
    SOrqChallengeEntrantList pool;
    for (SOrqChallengeEntrant* entrant : e)
        pool.Add(entrant);
    SOrqChallengeMatch* drawn = c->AddMatch(step);
    c->DrawEntrants(drawn, 3, pool, true);
    EXPECT_EQ(EntrantNames(*drawn), (std::vector<std::string>{"A", "C", "E"}));
    ASSERT_EQ(pool.GetCount(), 2u);
    EXPECT_EQ(pool[0], e[3]);
    EXPECT_EQ(pool[1], e[1]);

    // In order: the first ones, the rest moved down; never more than the pool.
    pool.SetCount(0);
    for (SOrqChallengeEntrant* entrant : e)
        pool.Add(entrant);
    // The ordered draw of 2 takes A and B and leaves [C,D,E], with C moved to the front.
    SOrqChallengeMatch* ordered = c->AddMatch(step);
    c->DrawEntrants(ordered, 2, pool, false);
    EXPECT_EQ(EntrantNames(*ordered), (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(pool.GetCount(), 3u);
    EXPECT_EQ(pool[0], e[2]);
    EXPECT_EQ(pool[2], e[4]);
    // A count of 9 against three pooled entrants takes all three, so the match has its two earlier
    // entries plus three: five.
    c->DrawEntrants(ordered, 9, pool, true);
    EXPECT_EQ(ordered->m_Entries.GetCount(), 5u);
    EXPECT_EQ(pool.GetCount(), 0u);
}

// The base challenge writes four chunks. Current step and match are stored as indices and rebuilt
// as pointers into the loaded schedule. Races are not archived, so match race pointers come back
// null.
TEST_F(OrqChallengeTest, BaseChunksRoundTrip)
{
    SSmallSchedule s;
    COrqChallenge& c = *s.c;
    EXPECT_EQ(c.GetChunkCount(), 4u);
    EXPECT_EQ(c.GetChunkId(1), 0x21014000u);
    EXPECT_EQ(c.GetChunkId(3), 0x21014002u);
    // NextStep then NextMatch makes m[1] current, so the record for Id 12 (C) lands on C's entry
    // there and m[1]'s pending drops to 0.
    c.NextStep();
    c.NextMatch();
    s.e[1]->m_Points = 0xFFFFFFFFu;
    s.e[2]->m_Time = 12.5f;
    SOrqChallengeResultRecord record{12, 4, 3.25f};
    SOrqChallengeResultRecord* pointers[] = {&record};
    c.RecordMatchResult(SOrqChallengeResult{1, pointers});

    for (bool text : {false, true})
    {
        // Only the binary form is kept as a fuzz seed; choice 0 selects the base class in its
        // binary form.
        const std::vector<u8> bytes = Save(c, text);
        if (!text)
            WriteSeed("base_binary", 0, bytes);
        // A fresh node per form ensures nothing read in one pass leaks into the next.
        CMwNodRef<COrqChallenge> back = new COrqChallenge;
        ASSERT_TRUE(Load(*back, bytes, text)) << text;
        ASSERT_EQ(back->GetEntrants().GetCount(), 3u);
        for (u32 i = 0; i < 3; ++i)
        {
            const SOrqChallengeEntrant& a = *c.GetEntrants()[i];
            const SOrqChallengeEntrant& b = *back->GetEntrants()[i];
            EXPECT_EQ(b.m_Id, a.m_Id);
            EXPECT_STREQ(b.m_Name.GetText(), a.m_Name.GetText());
            EXPECT_EQ(b.m_Points, a.m_Points);
            EXPECT_EQ(b.m_Time, a.m_Time);
        }
        ASSERT_EQ(back->GetSteps().GetCount(), 2u);
        ASSERT_EQ(back->GetSteps()[0]->m_Matches.GetCount(), 2u);
        ASSERT_EQ(back->GetSteps()[1]->m_Matches.GetCount(), 1u);
        // m1 is step 0's second match, the one that was played; its entry must point at the loaded
        // entrant C, not at the original challenge's.
        const SOrqChallengeMatch& m1 = *back->GetSteps()[0]->m_Matches[1];
        EXPECT_EQ(m1.m_Pending, 0u);
        EXPECT_EQ(back->GetSteps()[0]->m_Matches[0]->m_Pending, 1u);
        ASSERT_EQ(m1.m_Entries.GetCount(), 1u);
        EXPECT_EQ(m1.m_Entries[0]->m_Entrant, back->GetEntrants()[2]);
        EXPECT_EQ(m1.m_Entries[0]->m_Points, 4u);
        EXPECT_EQ(m1.m_Entries[0]->m_Time, 3.25f);
        EXPECT_EQ(EntrantNames(*back->GetSteps()[1]->m_Matches[0]), (std::vector<std::string>{"A", "C"}));
        EXPECT_EQ(back->GetSteps()[1]->m_Matches[0]->m_Race, nullptr) << "races are not archived";
        // The current match compares by address, which shows it was rebuilt from the stored
        // indices.
        EXPECT_EQ(back->GetCurrentStep(), back->GetSteps()[0]);
        EXPECT_EQ(back->GetCurrentMatch(), &m1);
        EXPECT_EQ(back->GetRaces().GetCount(), 0u);
    }

    // Before any step: both current indices read back as none.
    CMwNodRef<COrqChallenge> empty = new COrqChallenge;
    empty->AddEntrant(5, CFastString("Solo"));
    CMwNodRef<COrqChallenge> back = new COrqChallenge;
    ASSERT_TRUE(Load(*back, Save(*empty)));
    EXPECT_EQ(back->GetCurrentStep(), nullptr);
    EXPECT_EQ(back->GetCurrentMatch(), nullptr);
    EXPECT_STREQ(back->GetEntrants()[0]->m_Name.GetText(), "Solo");
}

// Each case is raw little-endian words read by a fresh championship. Load returns false only when
// a CClassicBufferException is caught, so each false case is a read that throws. Counts larger
// than the remaining data, indices of entrants, steps or matches not read, and chunks the class
// does not know all throw. A current pair of -1, -1 reads as none.
TEST_F(OrqChallengeTest, MalformedChunksFailCleanly)
{
    const u32 end = 0xFACADE01u;
    const u32 steps = COrqChallenge::ChunkSteps;
    const u32 current = COrqChallenge::ChunkCurrent;
    const u32 standings = COrqChallengeChampionship::ChunkStandings;
    const struct
    {
        const char* m_What;
        std::vector<u8> m_Bytes;
        bool m_Reads;
    } cases[] = {
        {"two entrants, nothing else", EntrantChunk(2) + Words({end}), true},
        {"entrant count beyond the data", Words({COrqChallenge::ChunkEntrants, 0x10000000u, 1, 0}), false},
        {"step count beyond the data", Words({steps, 0xFFFFFFFFu, end}), false},
        {"match count beyond the data", Words({steps, 1, 0x40000000u, end}), false},
        {"entry count beyond the data", EntrantChunk(1) + Words({steps, 1, 1, 1, 0x20000000u, end}), false},
        {"entry of an entrant not read", EntrantChunk(2) + Words({steps, 1, 1, 1, 1, 2, 0, 0, end}), false},
        {"entry with no entrant read", Words({steps, 1, 1, 1, 1, 0, 0, 0, end}), false},
        {"current indices -1", EntrantChunk(1) + Words({steps, 1, 0, current, 0xFFFFFFFFu, 0xFFFFFFFFu, end}),
         true},
        {"current step not read", EntrantChunk(1) + Words({steps, 1, 0, current, 1, 0xFFFFFFFFu, end}),
         false},
        {"current match in an empty step", EntrantChunk(1) + Words({steps, 1, 0, current, 0, 0, end}), false},
        {"current match without a step", Words({current, 0xFFFFFFFFu, 0, end}), false},
        {"standings of an entrant not read", EntrantChunk(2) + Words({standings, 2, 1, 2, end}), false},
        {"standings count beyond the data", EntrantChunk(2) + Words({standings, 0x7FFFFFFFu, end}), false},
        {"a tournament chunk", Words({0x21017000u, 0, end}), false},
    };
    // EntrantChunk(n) builds entrants "A", "B"… with Ids 10 + i and points i, so the standings
    // case below can check which entrant came back.
    for (const auto& c : cases)
    {
        CMwNodRef<COrqChallengeChampionship> championship = new COrqChallengeChampionship;
        EXPECT_EQ(Load(*championship, c.m_Bytes), c.m_Reads) << c.m_What;
    }
    // cases[5] and cases[7] are the entry naming an entrant not read and the pair of -1 current
    // indices. They are kept with choice 1 (championship, binary) and choice 0 (base, binary).
    WriteSeed("entry_of_an_entrant_not_read", 1, cases[5].m_Bytes);
    WriteSeed("current_indices_none", 0, cases[7].m_Bytes);
    CMwNodRef<COrqChallengeChampionship> read = new COrqChallengeChampionship;
    // The standings words give a count of 2 followed by entrant indices 1 and 0, so B (Id 11,
    // points 1) comes first.
    ASSERT_TRUE(Load(*read, EntrantChunk(2) + Words({standings, 2, 1, 0, end})));
    ASSERT_EQ(read->GetStandings().GetCount(), 2u);
    EXPECT_STREQ(read->GetStandings()[0]->m_Name.GetText(), "B");
    EXPECT_EQ(read->GetEntrants()[1]->m_Id, 11u);
    EXPECT_EQ(read->GetEntrants()[1]->m_Points, 1u);
    // The base class does not read the championship's chunk.
    CMwNodRef<COrqChallenge> base = new COrqChallenge;
    // The standings chunk is known only to the championship, so the base class's read throws and
    // Load returns false.
    EXPECT_FALSE(Load(*base, EntrantChunk(2) + Words({standings, 0, end})));
}

// In these cases, a configuration is accepted only when players, races and entrants per match are
// all nonzero and entrants per match does not exceed players. Each rejection leaves the total
// player count at 0.
TEST_F(OrqChallengeTest, ChampionshipConfiguration)
{
    const struct
    {
        u32 m_Players;
        u32 m_Races;
        u32 m_PerMatch;
        bool m_Accepted;
    } cases[] = {
        {8, 3, 8, true},  {8, 3, 9, false}, {4, 3, 6, false}, {0, 3, 1, false},
        {8, 0, 2, false}, {8, 3, 0, false}, {3, 1, 3, true},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<COrqChallengeChampionship> championship = new COrqChallengeChampionship;
        EXPECT_EQ(championship->Configure(c.m_Players, c.m_Races, c.m_PerMatch), c.m_Accepted)
            << c.m_Players << ", " << c.m_Races << ", " << c.m_PerMatch;
        EXPECT_EQ(championship->GetTotalPlayer(), c.m_Accepted ? c.m_Players : 0u);
    }
}

// Three races and eight default entrants (Ids 0 to 7) give one step per race, each with a single
// match of all entrants. Three distinct orders in the set show each race's order is drawn
// separately under seed 1.
TEST_F(OrqChallengeTest, ChampionshipScheduleOneMatchARace)
{
    CMwNodRef<COrqChallengeChampionship> c = new COrqChallengeChampionship;
    const char* const sites[] = {"Cowes", "Auckland", "PortoCervo"};
    for (u32 i = 0; i < 3; ++i)
        c->AddRace(i, CFastString(sites[i]));
    c->CreateDefaultEntrants();
    ASSERT_EQ(c->GetEntrants().GetCount(), 8u);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(c->GetEntrants()[i]->m_Id, i);

    ASSERT_EQ(c->GetSteps().GetCount(), 3u);
    std::set<std::vector<std::string>> orders;
    for (u32 s = 0; s < 3; ++s)
    {
        const SOrqChallengeStep& step = *c->GetSteps()[s];
        ASSERT_EQ(step.m_Matches.GetCount(), 1u);
        const SOrqChallengeMatch& match = *step.m_Matches[0];
        EXPECT_EQ(match.m_Race, c->GetRaces()[s]);
        std::vector<std::string> names = EntrantNames(match);
        orders.insert(names);
        // Both lists are sorted so the comparison checks membership only, ignoring the drawn
        // order.
        std::sort(names.begin(), names.end());
        std::vector<std::string> all(std::begin(COrqChallengeChampionship::s_DefaultEntrantNames),
                                     std::end(COrqChallengeChampionship::s_DefaultEntrantNames));
        std::sort(all.begin(), all.end());
        EXPECT_EQ(names, all) << "every entrant, once";
    }
    EXPECT_EQ(orders.size(), 3u) << "an order drawn anew for each race";
    EXPECT_EQ(c->GetCurrentStep(), c->GetSteps()[0]);
    EXPECT_EQ(c->GetCurrentMatch(), c->GetSteps()[0]->m_Matches[0]);
    ASSERT_EQ(c->GetStandings().GetCount(), 8u);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(c->GetStandings()[i], c->GetEntrants()[i]) << "entrant order until a result";
}

TEST_F(OrqChallengeTest, ChampionshipSimulatedRaces)
{
    CMwNodRef<COrqChallengeChampionship> c = new COrqChallengeChampionship;
    for (u32 i = 0; i < 3; ++i)
        c->AddRace(i, CFastString("Site"));
    c->CreateDefaultEntrants();

    CLogCapture log;
    c->SimulateCurrentMatch();
    const SOrqChallengeMatch& first = *c->GetSteps()[0]->m_Matches[0];
    EXPECT_EQ(first.m_Pending, 0u);
    EXPECT_EQ(c->GetCurrentStep(), c->GetSteps()[1]);
    // Points 6 down to -1 by time; the slowest of eight gets -1.
    std::vector<const SOrqChallengeMatchEntry*> byTime(first.m_Entries.begin(), first.m_Entries.end());
    // Sorting a copy of the entries by time recovers the rank. After one race, each entrant's
    // total equals its entry's points.
    std::sort(byTime.begin(), byTime.end(), [](auto a, auto b) { return a->m_Time < b->m_Time; });
    for (u32 k = 0; k < 8; ++k)
    {
        EXPECT_EQ(static_cast<s32>(byTime[k]->m_Points), 6 - static_cast<s32>(k)) << k;
        EXPECT_GE(byTime[k]->m_Time, 0.5f);
        EXPECT_LE(byTime[k]->m_Time, 1.5f);
        EXPECT_EQ(byTime[k]->m_Entrant->m_Points, byTime[k]->m_Points);
    }
    // Standings compare points as signed: stored 0xFFFFFFFF reads as -1 and must come last, not
    // first as an unsigned maximum would.
    const SOrqChallengeEntrant* last = c->GetStandings()[7];
    EXPECT_EQ(last->m_Points, 0xFFFFFFFFu) << "-1 ranks last, not first";
    EXPECT_EQ(c->GetStandings()[0], byTime[0]->m_Entrant);

    const std::string text = log.Text();
    // The log must start with the result header (rfind at position 0), followed later by the
    // "Classement:" block, whose line for the last entrant shows -1.
    EXPECT_EQ(text.rfind("Match Result : Step:0 Match:0\r\n", 0), 0u);
    const size_t standings = text.find("Classement:\r\n");
    ASSERT_NE(standings, std::string::npos);
    const std::string lastLine = std::string(last->m_Name.GetText()) + " -> TotalPoint:-1, TotalTime:";
    EXPECT_NE(text.find(lastLine, standings), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    // Two more simulations play races 2 and 3, finishing the schedule with 3 × 20 = 60 points in
    // all.
    c->SimulateCurrentMatch();
    c->SimulateCurrentMatch();
    EXPECT_TRUE(c->IsFinished());
    s32 total = 0;
    for (const SOrqChallengeEntrant* entrant : c->GetEntrants())
        total += static_cast<s32>(entrant->m_Points);
    EXPECT_EQ(total, 3 * 20);
    // Once finished, another simulation must change no total.
    const u32 before = c->GetEntrants()[0]->m_Points;
    c->SimulateCurrentMatch();
    EXPECT_EQ(c->GetEntrants()[0]->m_Points, before) << "finished: nothing more";

    // Choice 1 is the championship in binary; choice 3 adds the text bit.
    WriteSeed("championship_finished", 1, Save(*c));
    WriteSeed("championship_finished_text", 3, Save(*c, true));
}

// One race, five entrants. Standings sort by signed points, highest first, with ties going to the
// lower total time: Fast (5, 1.0) before Slow (5, 2.0), and Zero (0) before Minus (-1).
TEST_F(OrqChallengeTest, StandingsByPointsThenTime)
{
    CMwNodRef<COrqChallengeChampionship> c = new COrqChallengeChampionship;
    c->AddRace(0, CFastString("Cowes"));
    c->AddEntrant(1, CFastString("Slow"));
    c->AddEntrant(2, CFastString("Fast"));
    c->AddEntrant(3, CFastString("Leader"));
    c->AddEntrant(4, CFastString("Minus"));
    c->AddEntrant(5, CFastString("Zero"));
    c->BuildSteps();
    // The records are in no particular order, so the result must come from the sort, not from
    // record order.
    SOrqChallengeResultRecord records[] = {
        {3, 6, 3.0f}, {1, 5, 2.0f}, {2, 5, 1.0f}, {5, 0, 0.1f}, {4, 0xFFFFFFFFu, 0.1f}};
    SOrqChallengeResultRecord* pointers[] = {&records[0], &records[1], &records[2], &records[3], &records[4]};
    CLogCapture log;
    c->RecordMatchResult(SOrqChallengeResult{5, pointers});
    std::vector<std::string> order;
    for (const SOrqChallengeEntrant* entrant : c->GetStandings())
        order.push_back(entrant->m_Name.GetText());
    EXPECT_EQ(order, (std::vector<std::string>{"Leader", "Fast", "Slow", "Zero", "Minus"}));
    EXPECT_NE(log.Text().find("Classement:\r\n"
                              "Leader -> TotalPoint:6, TotalTime:3.000000\r\n"
                              "Fast -> TotalPoint:5, TotalTime:1.000000\r\n"
                              "Slow -> TotalPoint:5, TotalTime:2.000000\r\n"
                              "Zero -> TotalPoint:0, TotalTime:0.100000\r\n"
                              "Minus -> TotalPoint:-1, TotalTime:0.100000\r\n"),
              std::string::npos);

    // The standings travel by entrant index.
    EXPECT_EQ(c->GetChunkCount(), 5u);
    // The championship adds its standings chunk after the base's four chunks, as the fifth.
    EXPECT_EQ(c->GetChunkId(4), COrqChallengeChampionship::ChunkStandings);
    const std::vector<u8> bytes = Save(*c);
    WriteSeed("championship_one_result", 1, bytes);
    CMwNodRef<COrqChallengeChampionship> back = new COrqChallengeChampionship;
    // Standings are stored as entrant indices and rebuilt as pointers. Leader is the third entrant
    // added, index 2.
    ASSERT_TRUE(Load(*back, bytes));
    ASSERT_EQ(back->GetStandings().GetCount(), 5u);
    for (u32 i = 0; i < 5; ++i)
        EXPECT_STREQ(back->GetStandings()[i]->m_Name.GetText(), order[i].c_str());
    EXPECT_EQ(back->GetStandings()[0], back->GetEntrants()[2]);
}

// NewNodFromClassId creates each class from its Id, and both report being kinds of 0x21014000 and
// 0x01001000. The base is not a kind of 0x21015000.
TEST_F(OrqChallengeTest, FactoriesMakeBothClasses)
{
    for (u32 id : {COrqChallenge::ClassId, COrqChallengeChampionship::ClassId})
    {
        CMwNodRef<CMwNod> nod = NewNodFromClassId(id);
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
        EXPECT_TRUE(nod->IsKindOf(0x21014000u));
        EXPECT_TRUE(nod->IsKindOf(0x01001000u));
    }
    CMwNodRef<CMwNod> base = NewNodFromClassId(COrqChallenge::ClassId);
    EXPECT_FALSE(base->IsKindOf(0x21015000u));
}

// One simulated race out of two leaves the second step current, so the reload must restore a
// mid-schedule position.
TEST_F(OrqChallengeTest, ChampionshipAsAnEngineFile)
{
    CMwNodRef<COrqChallengeChampionship> c = new COrqChallengeChampionship;
    c->AddRace(0, CFastString("Cowes"));
    c->AddRace(1, CFastString("Auckland"));
    c->CreateDefaultEntrants();
    c->SimulateCurrentMatch();
    // SaveAndLoadWithSeed returns a new node whose class Id must be the championship's. Standings
    // order, Ids and points must match those of the saved championship.
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*c, "challenge_championship");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->GetClassId(), COrqChallengeChampionship::ClassId);
    const COrqChallengeChampionship& back = static_cast<const COrqChallengeChampionship&>(*loaded);
    ASSERT_EQ(back.GetEntrants().GetCount(), 8u);
    ASSERT_EQ(back.GetStandings().GetCount(), 8u);
    for (u32 i = 0; i < 8; ++i)
    {
        EXPECT_EQ(back.GetStandings()[i]->m_Id, c->GetStandings()[i]->m_Id);
        EXPECT_EQ(back.GetStandings()[i]->m_Points, c->GetStandings()[i]->m_Points);
    }
    EXPECT_EQ(back.GetSteps().GetCount(), 2u);
    EXPECT_EQ(back.GetCurrentStep(), back.GetSteps()[1]);
}
