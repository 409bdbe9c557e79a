// The match-race tournament and the sponsored cup: their schedules, the
// brackets built as results come in, the defender, and their chunks; the
// points each competition gives a match's finishing order.
#include "foundation/base/MwRandom.h"
#include "foundation/param/MwMemberPath.h"
#include "regatta/OrqChallengeArdecup.h"
#include "regatta/OrqChallengeChampionship.h"
#include "regatta/OrqChallengeTestUtil.h"
#include "regatta/OrqChallengeTournament.h"

#include "foundation/LogCapture.h"
#include "plug/PlugFuzzSeed.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace challenge_test;

namespace
{
// Tests the tournament, the cup and, in one test, the championship, by driving them through whole
// competitions on a fixture that reseeds the shared random generator. Small helpers do most of the
// driving. One adds numbered entrants, one records the current match with its first entry winning
// and then advances, one lists match counts per step, and one checks that the steps still point at
// known entrants. Each test builds steps, records results in the order the competition hands out
// matches, and checks the brackets, phases, boundary match and log text that follow. Chunk round
// trips save a competition part way, load it into a new object and go on playing. Hand-built byte
// streams check which malformed references Load rejects.
class OrqCompetitionTest : public testing::Test
{
protected:
    // The shared generator from GetMwRandom, which SimulateCurrentMatch draws from (the cup
    // simulation test relies on this), starts each test at seed 7, so its draws repeat from run to
    // run.
    OrqCompetitionTest() { GetMwRandom().Seed(7); }
    // Reseeding with 1 afterwards means that a test that reseeds the generator itself, as the cup
    // simulation test does, leaves the same generator state for whatever runs next in the process.
    ~OrqCompetitionTest() override { GetMwRandom().Seed(1); }
};

// Entrant i gets id i and the name "E" followed by i, so four entrants are E0 to E3 with ids 0 to
// 3; the playoff test compares these ids directly.
void AddEntrants(COrqChallenge& c, u32 count)
{
    for (u32 i = 0; i < count; ++i)
        c.AddEntrant(i, CFastString(("E" + std::to_string(i)).c_str()));
}

// Records the current match with its entries finishing in entry order (the
// first entry wins: 1 point, the others 0), then moves to the next match.
void FirstEntryWins(COrqChallenge& c)
{
    // ASSERT_NE in a void helper returns only from the helper, so with no current match nothing is
    // recorded and NextMatch is not called; the calling test goes on and is marked failed.
    const SOrqChallengeMatch* match = c.GetCurrentMatch();
    ASSERT_NE(match, nullptr);
    // Each record is {entrant id, points, time}: for a three-entry match this gives (id of entry
    // 0, 1, 1.0), (id of entry 1, 0, 2.0) and (id of entry 2, 0, 3.0), so entry 0 both scores and
    // has the smallest time.
    std::vector<SOrqChallengeResultRecord> records;
    for (u32 i = 0; i < match->m_Entries.GetCount(); ++i)
        records.push_back(
            {match->m_Entries[i]->m_Entrant->m_Id, i == 0 ? 1u : 0u, 1.0f + static_cast<f32>(i)});
    // The pointers are taken only after every record has been pushed, because push_back may
    // reallocate the vector and move earlier records.
    std::vector<SOrqChallengeResultRecord*> pointers;
    for (SOrqChallengeResultRecord& r : records)
        pointers.push_back(&r);
    // The result holds a count and a pointer array into the local vectors, which stay alive until
    // both RecordMatchResult and NextMatch have returned.
    c.RecordMatchResult(SOrqChallengeResult{static_cast<u32>(pointers.size()), pointers.data()});
    c.NextMatch();
}

// One count per step in step order; for example {4, 2} is four first-level matches and two
// semifinals.
std::vector<u32> MatchCounts(const COrqChallenge& c)
{
    std::vector<u32> counts;
    for (const SOrqChallengeStep* step : c.GetSteps())
        counts.push_back(step->m_Matches.GetCount());
    return counts;
}

const SOrqChallengeEntrant* EntrantAt(const SOrqChallengeMatch& match, u32 i)
{
    return match.m_Entries[i]->m_Entrant;
}

// Every entry of every match names an entrant (or the cup's defender), and
// the current match lies in the current step.
bool HoldsTogether(const COrqChallenge& c, const SOrqChallengeEntrant* outsider = nullptr)
{
    // A null current match, as after the last result or when no schedule was built, skips the step
    // check.
    if (c.GetCurrentMatch() != nullptr &&
        COrqChallenge::IndexOfMatch(c.GetCurrentStep(), c.GetCurrentMatch()) == COrqChallenge::NoIndex)
        return false;
    for (const SOrqChallengeStep* step : c.GetSteps())
        for (const SOrqChallengeMatch* m : step->m_Matches)
            for (const SOrqChallengeMatchEntry* entry : m->m_Entries)
                if (entry->m_Entrant != outsider &&
                    c.IndexOfEntrant(entry->m_Entrant) == COrqChallenge::NoIndex)
                    return false;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Tournament.

TEST_F(OrqCompetitionTest, TournamentConfiguration)
{
    // Each case gives players, final levels and players per match, and whether Configure accepts
    // them; with 3 levels and 2 per match the cases accept 8, 9, 12 and 16 and reject 7, 24 and
    // 100.
    const struct
    {
        u32 m_Players, m_Levels, m_PerMatch;
        bool m_Ok;
    } cases[] = {
        {8, 3, 2, true},
        {7, 3, 2, false},
        {16, 3, 2, true},
        {12, 3, 2, true},
        {9, 3, 2, true},
        {100, 3, 2, false},
        {24, 3, 2, false},
        {2, 1, 2, true},
        {12, 2, 3, false},
        {3, 1, 3, true},
        {18, 2, 9, false},
        {8, 3, 0, false},
        {8, 0, 2, false},
        {0xFFFFFFFFu, 32, 2, false},
        {0xFFFFFFFFu, 33, 2, false},
    };
    // A new tournament for each case makes a rejected Configure show the untouched defaults rather
    // than values from an earlier accepted case.
    for (const auto& c : cases)
    {
        CMwNodRef<COrqChallengeTournament> t = new COrqChallengeTournament;
        EXPECT_EQ(t->Configure(c.m_Players, c.m_Levels, c.m_PerMatch), c.m_Ok)
            << c.m_Players << " " << c.m_Levels << " " << c.m_PerMatch;
        // After a rejection the getters report 0 players, 2 per match and 3 final steps.
        EXPECT_EQ(t->GetTotalPlayer(), c.m_Ok ? c.m_Players : 0u);
        EXPECT_EQ(t->GetPlayersPerMatch(), c.m_Ok ? c.m_PerMatch : 2u);
        EXPECT_EQ(t->GetFinalSteps(), c.m_Ok ? c.m_Levels : 3u);
    }
    // Before any schedule exists there are no qualifiers per match, phase 0 and no boundary match.
    CMwNodRef<COrqChallengeTournament> fresh = new COrqChallengeTournament;
    EXPECT_EQ(fresh->GetQualifiersPerMatch(), 0u);
    EXPECT_EQ(fresh->GetPhase(), 0u);
    EXPECT_EQ(fresh->GetBoundaryMatch(), nullptr);
}

TEST_F(OrqCompetitionTest, TournamentOfEightThroughTheBracket)
{
    CMwNodRef<COrqChallengeTournament> t = new COrqChallengeTournament;
    // The capture is made before CreateDefaultEntrants so that the schedule printed while building
    // steps can be searched.
    CLogCapture log;
    t->CreateDefaultEntrants();
    // Default entrants give eight players, two a match, so there is one step of four matches,
    // phase 1, and one qualifier from each match.
    ASSERT_EQ(MatchCounts(*t), (std::vector<u32>{4}));
    EXPECT_EQ(t->GetPhase(), 1u);
    EXPECT_EQ(t->GetQualifiersPerMatch(), 1u);
    // The boundary is the match whose result completes the next pairing: once matches 0 and 1 are
    // recorded, the first semifinal appears, and the boundary moves to match 3.
    EXPECT_EQ(t->GetBoundaryMatch(), t->GetSteps()[0]->m_Matches[1]);
    EXPECT_EQ(t->GetCurrentMatch(), t->GetSteps()[0]->m_Matches[0]);
    std::set<const SOrqChallengeEntrant*> drawn;
    for (const SOrqChallengeMatch* m : t->GetSteps()[0]->m_Matches)
    {
        ASSERT_EQ(m->m_Entries.GetCount(), 2u);
        drawn.insert(EntrantAt(*m, 0));
        drawn.insert(EntrantAt(*m, 1));
    }
    EXPECT_EQ(drawn.size(), 8u);
    EXPECT_NE(log.Text().find("Match 3 :\r\n"), std::string::npos);

    const SOrqChallengeStep& first = *t->GetSteps()[0];
    FirstEntryWins(*t);
    // After only one result no new match exists: winners are paired only when both feeding matches
    // are done.
    EXPECT_EQ(MatchCounts(*t), (std::vector<u32>{4}));
    FirstEntryWins(*t);
    ASSERT_EQ(MatchCounts(*t), (std::vector<u32>{4, 1}));
    const SOrqChallengeMatch& semi = *t->GetSteps()[1]->m_Matches[0];
    // The semifinal pairs the winners of matches 0 and 1 in that order, and under FirstEntryWins
    // each winner is its match's entry 0.
    EXPECT_EQ(EntrantAt(semi, 0), EntrantAt(*first.m_Matches[0], 0));
    EXPECT_EQ(EntrantAt(semi, 1), EntrantAt(*first.m_Matches[1], 0));
    EXPECT_EQ(t->GetBoundaryMatch(), first.m_Matches[3]);
    EXPECT_NE(log.Text().find("New Match Available for next step :\r\n"), std::string::npos);
    FirstEntryWins(*t);
    FirstEntryWins(*t);
    ASSERT_EQ(MatchCounts(*t), (std::vector<u32>{4, 2}));
    // With both semifinals built, the boundary becomes the second semifinal, and play goes on in
    // step order from the first semifinal.
    EXPECT_EQ(t->GetBoundaryMatch(), t->GetSteps()[1]->m_Matches[1]);
    EXPECT_EQ(t->GetCurrentMatch(), t->GetSteps()[1]->m_Matches[0]);
    FirstEntryWins(*t);
    // The phase stays 1 through the semifinals and turns 2 only once the final exists.
    EXPECT_EQ(t->GetPhase(), 1u);
    FirstEntryWins(*t);
    ASSERT_EQ(MatchCounts(*t), (std::vector<u32>{4, 2, 1}));
    EXPECT_EQ(t->GetPhase(), 2u);
    // The finalist is read before the final is recorded; FirstEntryWins makes entry 0 the winner,
    // so the logged winner name must be this entrant's.
    const SOrqChallengeEntrant* finalist = EntrantAt(*t->GetSteps()[2]->m_Matches[0], 0);
    FirstEntryWins(*t);
    EXPECT_TRUE(t->IsFinished());
    EXPECT_NE(log.Text().find("Tournament winner : " + std::string(finalist->m_Name.GetText()) + "\r\n"),
              std::string::npos);
}

TEST_F(OrqCompetitionTest, TournamentQualifyingGroups)
{
    // More than eight entrants first play a qualifying step of two groups; 8 divided by the group
    // count gives 4 qualifiers a group, enough for a bracket of four first-level matches.
    const struct
    {
        u32 m_Entrants, m_Groups, m_GroupSize;
    } cases[] = {{16, 2, 8}, {12, 2, 6}, {9, 2, 4}};
    for (const auto& c : cases)
    {
        CMwNodRef<COrqChallengeTournament> t = new COrqChallengeTournament;
        AddEntrants(*t, c.m_Entrants);
        CLogCapture log;
        t->BuildSteps();
        ASSERT_EQ(MatchCounts(*t), (std::vector<u32>{c.m_Groups})) << c.m_Entrants;
        // Phase 0 is the qualifying step, before the bracket phases seen in the other tests.
        EXPECT_EQ(t->GetPhase(), 0u);
        EXPECT_EQ(t->GetQualifiersPerMatch(), 8u / c.m_Groups);
        EXPECT_EQ(t->GetBoundaryMatch(), t->GetSteps()[0]->m_Matches[c.m_Groups - 1]);
        u32 entered = 0;
        for (const SOrqChallengeMatch* m : t->GetSteps()[0]->m_Matches)
        {
            // Groups need not be equal: 9 entrants give groups with at least 4 each that still add
            // up to 9.
            EXPECT_GE(m->m_Entries.GetCount(), c.m_GroupSize);
            entered += m->m_Entries.GetCount();
        }
        EXPECT_EQ(entered, c.m_Entrants);

        // Each group's first four go on to four first-level matches.
        std::set<const SOrqChallengeEntrant*> qualifiers;
        // The qualifiers are taken before any result is recorded, so they can be compared with
        // whoever the bracket later holds.
        for (const SOrqChallengeMatch* m : t->GetSteps()[0]->m_Matches)
            for (u32 i = 0; i < 4; ++i)
                qualifiers.insert(EntrantAt(*m, i));
        for (u32 g = 0; g < c.m_Groups; ++g)
            FirstEntryWins(*t);
        EXPECT_NE(log.Text().find("Fin des eliminatoires:\r\n"), std::string::npos);
        // Eight qualifiers, two a match, make four first-level matches, and the phase moves from 0
        // to 1.
        ASSERT_EQ(MatchCounts(*t), (std::vector<u32>{c.m_Groups, 4}));
        EXPECT_EQ(t->GetPhase(), 1u);
        EXPECT_EQ(t->GetQualifiersPerMatch(), 1u);
        EXPECT_EQ(t->GetBoundaryMatch(), t->GetSteps()[1]->m_Matches[1]);
        std::set<const SOrqChallengeEntrant*> bracket;
        for (const SOrqChallengeMatch* m : t->GetSteps()[1]->m_Matches)
            for (const SOrqChallengeMatchEntry* e : m->m_Entries)
                bracket.insert(e->m_Entrant);
        // Only the set of entrants is compared, not who is paired with whom.
        EXPECT_EQ(bracket, qualifiers);
        while (!t->IsFinished())
            FirstEntryWins(*t);
        // Played to the end, the steps are the groups, then 4, 2 and 1 matches, the last being the
        // final.
        EXPECT_EQ(MatchCounts(*t), (std::vector<u32>{c.m_Groups, 4, 2, 1}));
    }
}

TEST_F(OrqCompetitionTest, TournamentsWithoutSchedule)
{
    const struct
    {
        u32 m_Entrants, m_Levels, m_PerMatch;
    } cases[] = {{100, 3, 2}, {24, 3, 2}, {5, 3, 2}, {0, 3, 2}};
    for (const auto& c : cases)
    {
        CMwNodRef<COrqChallengeTournament> t = new COrqChallengeTournament;
        AddEntrants(*t, c.m_Entrants);
        CLogCapture log;
        t->BuildSteps();
        // BuildSteps adds no step and leaves no current match, only a log line.
        EXPECT_EQ(t->GetSteps().GetCount(), 0u) << c.m_Entrants;
        EXPECT_EQ(t->GetCurrentMatch(), nullptr);
        EXPECT_NE(log.Text().find("give no schedule"), std::string::npos);
        // Simulating with no current match must leave the tournament unfinished rather than fail.
        t->SimulateCurrentMatch();
        EXPECT_FALSE(t->IsFinished());
    }
}

TEST_F(OrqCompetitionTest, TwoEntrantTournamentIsItsOwnFinal)
{
    CMwNodRef<COrqChallengeTournament> t = new COrqChallengeTournament;
    // With one level of two players the only match is already the final, so the phase starts at 2
    // and skips 1.
    ASSERT_TRUE(t->Configure(2, 1, 2));
    AddEntrants(*t, 2);
    t->BuildSteps();
    ASSERT_EQ(MatchCounts(*t), (std::vector<u32>{1}));
    EXPECT_EQ(t->GetPhase(), 2u);
    // The capture starts after BuildSteps, so only the output of the final's result is searched.
    CLogCapture log;
    const SOrqChallengeEntrant* first = EntrantAt(*t->GetCurrentMatch(), 0);
    FirstEntryWins(*t);
    EXPECT_TRUE(t->IsFinished());
    EXPECT_NE(log.Text().find("Tournament winner : " + std::string(first->m_Name.GetText())),
              std::string::npos);
}

TEST_F(OrqCompetitionTest, TournamentSimulationScoresByPlace)
{
    CMwNodRef<COrqChallengeTournament> t = new COrqChallengeTournament;
    // Three players in one match with one level: this one match is the final.
    ASSERT_TRUE(t->Configure(3, 1, 3));
    AddEntrants(*t, 3);
    t->BuildSteps();
    t->SimulateCurrentMatch();
    std::multiset<u32> points;
    for (const SOrqChallengeEntrant* e : t->GetEntrants())
        points.insert(e->m_Points);
    // Simulated places score the boats beaten, 2, 1 and 0 for three, and the winner is the one
    // qualified entrant.
    EXPECT_EQ(points, (std::multiset<u32>{0, 1, 2}));
    ASSERT_EQ(t->GetQualified().GetCount(), 1u);
    EXPECT_EQ(t->GetQualified()[0]->m_Points, 2u);
}

TEST_F(OrqCompetitionTest, TournamentChunksRoundTrip)
{
    // Before its schedule: the boundary is written as none and read back.
    CMwNodRef<COrqChallengeTournament> empty = new COrqChallengeTournament;
    AddEntrants(*empty, 3);
    EXPECT_EQ(empty->GetChunkCount(), 6u);
    const std::vector<u8> before = Save(*empty);
    // Each saved stream is also kept as a seed with flags for its competition and format.
    WriteSeed("tournament_before_schedule", SeedTournament, before);
    CMwNodRef<COrqChallengeTournament> back = new COrqChallengeTournament;
    ASSERT_TRUE(Load(*back, before));
    EXPECT_EQ(back->GetBoundaryMatch(), nullptr);
    EXPECT_EQ(back->GetEntrants().GetCount(), 3u);

    // Halfway through the first level.
    CMwNodRef<COrqChallengeTournament> t = new COrqChallengeTournament;
    // After matches 0 to 2, one semifinal exists, the winner of match 2 is waiting as the one
    // qualified entrant, and match 3 is both current and boundary.
    t->CreateDefaultEntrants();
    FirstEntryWins(*t);
    FirstEntryWins(*t);
    FirstEntryWins(*t);
    // The same state is checked through the binary and the text form.
    for (bool text : {false, true})
    {
        const std::vector<u8> bytes = Save(*t, text);
        WriteSeed(text ? "tournament_bracket_text" : "tournament_bracket",
                  text ? SeedTournament | SeedText : SeedTournament, bytes);
        CMwNodRef<COrqChallengeTournament> r = new COrqChallengeTournament;
        ASSERT_TRUE(Load(*r, bytes, text));
        EXPECT_EQ(r->GetPlayersPerMatch(), 2u);
        EXPECT_EQ(r->GetFinalSteps(), 3u);
        EXPECT_EQ(r->GetQualifiersPerMatch(), 1u);
        EXPECT_EQ(r->GetPhase(), 1u);
        // The boundary must come back as a pointer into the loaded object's own steps, at index 3
        // of step 0.
        EXPECT_EQ(r->GetBoundaryMatch(), r->GetSteps()[0]->m_Matches[3]);
        ASSERT_EQ(r->GetQualified().GetCount(), 1u);
        // Qualified entrants are compared by index, since the loaded object has its own entrant
        // records.
        EXPECT_EQ(r->IndexOfEntrant(r->GetQualified()[0]), t->IndexOfEntrant(t->GetQualified()[0]));
        // The read tournament goes on as the saved one does.
        FirstEntryWins(*r);
        EXPECT_EQ(MatchCounts(*r), (std::vector<u32>{4, 2}));
    }

    // Every hand-built stream ends with this word.
    const u32 end = 0xFACADE01u;
    const u32 bracket = COrqChallengeTournament::ChunkBracket;
    const u32 qualified = COrqChallengeTournament::ChunkQualified;
    const u32 steps = COrqChallenge::ChunkSteps;
    // Each stream is an entrant chunk for two entrants followed by 32-bit words; Load must accept
    // only the all-ones boundary the case calls none, and reject references to steps, matches or
    // entrants that were not read, and a count larger than the data left.
    const struct
    {
        const char* m_What;
        std::vector<u8> m_Bytes;
        bool m_Reads;
    } cases[] = {
        {"boundary in a step not read", EntrantChunk(2) + Words({bracket, 2, 3, 1, 1, 0, 0, end}), false},
        {"boundary past its step", EntrantChunk(2) + Words({steps, 1, 0, bracket, 2, 3, 1, 1, 0, 0, end}),
         false},
        {"boundary none", EntrantChunk(2) + Words({bracket, 2, 3, 1, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, end}),
         true},
        {"qualified of an entrant not read", EntrantChunk(2) + Words({qualified, 1, 2, end}), false},
        {"qualified count beyond the data", EntrantChunk(2) + Words({qualified, 0x40000000u, end}), false},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<COrqChallengeTournament> r = new COrqChallengeTournament;
        EXPECT_EQ(Load(*r, c.m_Bytes), c.m_Reads) << c.m_What;
    }
    // The stream with the boundary past its step is also kept as a seed.
    WriteSeed("tournament_boundary_past_its_step", SeedTournament, cases[1].m_Bytes);
}

// ---------------------------------------------------------------------------
// Cup.

TEST_F(OrqCompetitionTest, CupConfiguration)
{
    CMwNodRef<COrqChallengeArdecup> cup = new COrqChallengeArdecup;
    // Nine or more players are accepted and eight is not; players per match stays 0 here, and the
    // double round robin test finds 2 after BuildSteps.
    EXPECT_FALSE(cup->Configure(8));
    EXPECT_EQ(cup->GetTotalPlayer(), 0u);
    EXPECT_TRUE(cup->Configure(9));
    EXPECT_EQ(cup->GetTotalPlayer(), 9u);
    EXPECT_EQ(cup->GetPlayersPerMatch(), 0u);
    // The defender is a record held by the cup itself, with id 666.
    EXPECT_EQ(cup->GetDefender().m_Id, 666u);
    EXPECT_EQ(cup->GetRoundsByMatchBeforeFinal(), 7u);
    EXPECT_EQ(cup->GetRoundsByMatchFinal(), 9u);
    EXPECT_EQ(cup->GetRoundsByMatchACup(), 9u);
    // The cup exposes four members; member 1 is the rounds before the final, and member ids
    // address these values in ParamSet paths, as the chunk test does.
    EXPECT_EQ(cup->GetMemberCount(), 4u);
    EXPECT_EQ(cup->GetMemberId(1), COrqChallengeArdecup::MemberRoundsByMatchBeforeFinal);
    EXPECT_EQ(cup->GetChunkCount(), 9u);
}

TEST_F(OrqCompetitionTest, CupDoubleRoundRobin)
{
    const struct
    {
        // The steps number 2(n-1) for even n and 2n for odd n, with floor(n/2) matches each: 10
        // gives 18 steps of 5, and 9 gives 18 steps of 4 with one entrant sitting out each step.
        u32 m_Entrants, m_Steps, m_MatchesAStep;
    } cases[] = {{10, 18, 5}, {9, 18, 4}, {11, 22, 5}, {22, 42, 11}, {8, 14, 4}};
    for (const auto& c : cases)
    {
        CMwNodRef<COrqChallengeArdecup> cup = new COrqChallengeArdecup;
        AddEntrants(*cup, c.m_Entrants);
        cup->BuildSteps();
        ASSERT_EQ(cup->GetSteps().GetCount(), c.m_Steps) << c.m_Entrants;
        // Steps below half form the first leg, and step half+k repeats step k match for match with
        // the two entries swapped.
        const u32 half = c.m_Steps / 2;
        std::map<std::pair<u32, u32>, u32> firstLeg, returnLeg;
        for (u32 k = 0; k < c.m_Steps; ++k)
        {
            const SOrqChallengeStep& step = *cup->GetSteps()[k];
            ASSERT_EQ(step.m_Matches.GetCount(), c.m_MatchesAStep) << c.m_Entrants << " step " << k;
            std::set<u32> sailing;
            for (u32 m = 0; m < step.m_Matches.GetCount(); ++m)
            {
                const SOrqChallengeMatch& match = *step.m_Matches[m];
                const u32 a = cup->IndexOfEntrant(EntrantAt(match, 0));
                const u32 b = cup->IndexOfEntrant(EntrantAt(match, 1));
                // No entrant may sail twice in one step.
                EXPECT_TRUE(sailing.insert(a).second && sailing.insert(b).second) << "twice in step " << k;
                (k < half ? firstLeg : returnLeg)[{a, b}]++;
                if (k < half)
                {
                    // The return leg holds the same pair the other way round.
                    const SOrqChallengeMatch& back = *cup->GetSteps()[half + k]->m_Matches[m];
                    EXPECT_EQ(EntrantAt(back, 0), EntrantAt(match, 1));
                    EXPECT_EQ(EntrantAt(back, 1), EntrantAt(match, 0));
                }
            }
        }
        // Each unordered pair meets once a leg: 10 entrants give 10·9/2 = 45 pairs.
        const u32 pairs = c.m_Entrants * (c.m_Entrants - 1) / 2;
        EXPECT_EQ(firstLeg.size(), pairs) << c.m_Entrants;
        EXPECT_EQ(returnLeg.size(), pairs);
        for (const auto& [pair, count] : firstLeg)
        {
            EXPECT_EQ(count, 1u);
            // Checking the reversed pair keeps a pair from meeting both ways within one leg.
            EXPECT_EQ(firstLeg.count({pair.second, pair.first}), 0u) << "one meeting a leg";
            EXPECT_EQ(returnLeg.count({pair.second, pair.first}), 1u);
        }
        EXPECT_EQ(cup->GetPhase(), 0u);
        EXPECT_EQ(cup->GetPlayersPerMatch(), 2u);
        // The ranking holds every entrant from the start.
        EXPECT_EQ(cup->GetRanking().GetCount(), c.m_Entrants);
        const SOrqChallengeStep& last = *cup->GetSteps()[c.m_Steps - 1];
        // The boundary is the last match of the last round robin step, and its result is what
        // builds the playoff.
        EXPECT_EQ(cup->GetBoundaryMatch(), last.m_Matches[last.m_Matches.GetCount() - 1]);
        EXPECT_EQ(cup->GetCurrentMatch(), cup->GetSteps()[0]->m_Matches[0]);
    }

    // Below eight entrants there is no playoff to fill.
    CMwNodRef<COrqChallengeArdecup> small = new COrqChallengeArdecup;
    AddEntrants(*small, 6);
    CLogCapture log;
    small->BuildSteps();
    EXPECT_EQ(small->GetSteps().GetCount(), 0u);
    EXPECT_NE(log.Text().find("no schedule"), std::string::npos);
}

// The loop tries up to four million seeds for one whose first two draws are equal, and the ASSERT
// fails the test if none is found.
TEST_F(OrqCompetitionTest, CupSimulatedMatchGoesToTheSmallerTime)
{
    // A seed whose two next values are equal: the first entry wins the tie.
    u32 tieSeed = 0;
    for (u32 seed = 1; seed < 4000000u; ++seed)
    {
        CMwRandom probe(seed);
        if (probe.Next() == probe.Next())
        {
            tieSeed = seed;
            break;
        }
    }
    ASSERT_NE(tieSeed, 0u);
    // The tie seed is followed by three ordinary seeds.
    for (u32 seed : {tieSeed, 1u, 2u, 3u})
    {
        CMwNodRef<COrqChallengeArdecup> cup = new COrqChallengeArdecup;
        AddEntrants(*cup, 10);
        cup->BuildSteps();
        const SOrqChallengeMatch& match = *cup->GetCurrentMatch();
        // A private generator with the same seed reproduces the two draws that
        // SimulateCurrentMatch takes from the shared one: the first for entry 0 and the second for
        // entry 1.
        CMwRandom probe(seed);
        const u32 t0 = probe.Next();
        const u32 t1 = probe.Next();
        // The comparison is strict, so equal draws give the win to entry 0.
        const u32 winner = t1 < t0 ? 1 : 0;
        GetMwRandom().Seed(seed);
        cup->SimulateCurrentMatch();
        EXPECT_EQ(EntrantAt(match, winner)->m_Points, 1u) << seed;
        EXPECT_EQ(EntrantAt(match, 1 - winner)->m_Points, 0u) << seed;
        // Time is the draw divided by 32767 plus 0.5, so a draw of 0 gives 0.5 and 32767 gives
        // 1.5; the expression is written in the same order so that exact float equality holds.
        EXPECT_EQ(match.m_Entries[0]->m_Time, static_cast<f32>(t0) * (1.0f / 32767.0f) + 0.5f);
        // After one match the winner, the only one with a point, heads the ranking.
        EXPECT_EQ(cup->GetRanking()[0], EntrantAt(match, winner));
    }
}

TEST_F(OrqCompetitionTest, CupPlayoffThroughToTheDefender)
{
    CMwNodRef<COrqChallengeArdecup> cup = new COrqChallengeArdecup;
    CLogCapture log;
    AddEntrants(*cup, 10);
    cup->BuildSteps();
    // Entrant i beats every higher-numbered entrant: the ranking is E0..E9.
    while (cup->GetCurrentMatch() != cup->GetBoundaryMatch())
    {
        const SOrqChallengeMatch& m = *cup->GetCurrentMatch();
        // Swapping the entry pointers puts the lower id first so that FirstEntryWins gives it the
        // win; const_cast is needed because GetCurrentMatch returns a const match.
        if (EntrantAt(m, 0)->m_Id > EntrantAt(m, 1)->m_Id)
            std::swap(const_cast<SOrqChallengeMatch&>(m).m_Entries[0],
                      const_cast<SOrqChallengeMatch&>(m).m_Entries[1]);
        FirstEntryWins(*cup);
    }
    // The boundary is recorded as it stands, and its result adds the playoff step.
    FirstEntryWins(*cup);
    EXPECT_NE(log.Text().find("Fin des eliminatoires, prochain Matchs:\r\n"), std::string::npos);
    EXPECT_NE(log.Text().find("E0 -> TotalPoint:"), std::string::npos);
    // The 18 round robin steps are followed by one playoff step.
    ASSERT_EQ(cup->GetSteps().GetCount(), 19u);
    const SOrqChallengeStep& playoff = *cup->GetSteps()[18];
    // The playoff opens with two winners-bracket matches for ids 0 to 3 and two losers-bracket
    // matches for ids 4 to 7, while 8 and 9 drop out.
    ASSERT_EQ(playoff.m_Matches.GetCount(), 4u);
    EXPECT_EQ(cup->GetCurrentStep(), &playoff);
    EXPECT_EQ(cup->GetPhase(), 1u);
    // The boundary is playoff match 1, the second winners-bracket match.
    EXPECT_EQ(cup->GetBoundaryMatch(), playoff.m_Matches[1]);
    const auto ids = [](const SOrqChallengeMatch& m) {
        return std::set<u32>{m.m_Entries[0]->m_Entrant->m_Id, m.m_Entries[1]->m_Entrant->m_Id};
    };
    std::set<u32> winners, losers;
    for (u32 m = 0; m < 4; ++m)
        for (u32 id : ids(*playoff.m_Matches[m]))
            (m < 2 ? winners : losers).insert(id);
    EXPECT_EQ(winners, (std::set<u32>{0, 1, 2, 3}));
    EXPECT_EQ(losers, (std::set<u32>{4, 5, 6, 7}));

    // The first entry wins every playoff match from here on.
    std::vector<u32> phases;
    while (!cup->IsFinished())
    {
        phases.push_back(cup->GetPhase());
        FirstEntryWins(*cup);
    }
    // Eleven matches are played after the opening four, each phase read before its match is
    // recorded; the last, phase 5, is the defender match.
    EXPECT_EQ(phases, (std::vector<u32>{1, 1, 2, 2, 3, 3, 1, 2, 3, 4, 5}));
    EXPECT_EQ(MatchCounts(*cup).back(), 1u);
    ASSERT_EQ(cup->GetSteps().GetCount(), 22u);
    // The playoff step grows from 4 to 6 matches as its results come in; then come a 3-match step,
    // the final and the cup match.
    EXPECT_EQ(cup->GetSteps()[18]->m_Matches.GetCount(), 6u);
    EXPECT_EQ(cup->GetSteps()[19]->m_Matches.GetCount(), 3u);
    const SOrqChallengeMatch& final = *cup->GetSteps()[20]->m_Matches[0];
    const SOrqChallengeMatch& cupMatch = *cup->GetSteps()[21]->m_Matches[0];
    // The final's entry 0 wins, then meets the defender as entry 1 of the cup match.
    const SOrqChallengeEntrant* champion = EntrantAt(final, 0);
    EXPECT_EQ(EntrantAt(cupMatch, 0), champion);
    EXPECT_EQ(EntrantAt(cupMatch, 1), &cup->GetDefender());
    // The log headings are matched as literal text, spelling and spaces included.
    for (const char* line : {"FINAL :\r\n", "Winners bracket:\r\n", "Loosers bracket :\r\n", "Loosers :\r\n",
                             "Winners :\r\n", "Winners : \r\n", "Loosers : \r\n"})
        EXPECT_NE(log.Text().find(line), std::string::npos) << line;
    EXPECT_NE(log.Text().find(std::string(champion->m_Name.GetText()) + " successfully won the Ardecup\r\n"),
              std::string::npos);
    EXPECT_NE(log.Text().find(std::string(champion->m_Name.GetText()) + " won the AMERICA CUP !!!!\r\n"),
              std::string::npos);

    // The defender record took the winner's name and score and kept its id.
    EXPECT_EQ(cup->GetDefender().m_Id, 666u);
    EXPECT_STREQ(cup->GetDefender().m_Name.GetText(), champion->m_Name.GetText());
    EXPECT_EQ(cup->GetDefender().m_Points, champion->m_Points);
    // Two records now share the champion's name, and FindEntrant tells them apart by id.
    EXPECT_EQ(cup->FindEntrant(666), &cup->GetDefender());
    EXPECT_EQ(cup->FindEntrant(champion->m_Id), champion);
    EXPECT_TRUE(HoldsTogether(*cup, &cup->GetDefender()));
}

TEST_F(OrqCompetitionTest, CupChunksRoundTrip)
{
    // A cup saved before any schedule comes back with no boundary and a defender that still has id
    // 666.
    CMwNodRef<COrqChallengeArdecup> empty = new COrqChallengeArdecup;
    const std::vector<u8> before = Save(*empty);
    WriteSeed("cup_before_schedule", SeedCup, before);
    CMwNodRef<COrqChallengeArdecup> back = new COrqChallengeArdecup;
    ASSERT_TRUE(Load(*back, before));
    EXPECT_EQ(back->GetBoundaryMatch(), nullptr);
    EXPECT_EQ(back->GetDefender().m_Id, 666u);

    // With the defender match pending: its entry for the defender is written
    // as none and read back as the defender.
    CMwNodRef<COrqChallengeArdecup> cup = new COrqChallengeArdecup;
    // With eight entrants, play continues until phase 5, Phase_Defender, where entry 1 of the
    // current match is the defender.
    AddEntrants(*cup, 8);
    cup->BuildSteps();
    while (cup->GetPhase() != COrqChallengeArdecup::Phase_Defender)
        FirstEntryWins(*cup);
    ASSERT_EQ(EntrantAt(*cup->GetCurrentMatch(), 1), &cup->GetDefender());
    CMwMemberPath path;
    // Setting the rounds of the final to 11 through a member path lets the round trip show that
    // this value is saved.
    path.SetFromMemberIds({COrqChallengeArdecup::MemberRoundsByMatchFinal});
    const u32 rounds = 11;
    ASSERT_EQ(cup->ParamSet(&path, &rounds), 0u);
    for (bool text : {false, true})
    {
        const std::vector<u8> bytes = Save(*cup, text);
        WriteSeed(text ? "cup_defender_pending_text" : "cup_defender_pending",
                  text ? SeedCup | SeedText : SeedCup, bytes);
        CMwNodRef<COrqChallengeArdecup> r = new COrqChallengeArdecup;
        ASSERT_TRUE(Load(*r, bytes, text));
        EXPECT_EQ(r->GetPhase(), 5u);
        EXPECT_EQ(r->GetRoundsByMatchFinal(), 11u);
        EXPECT_EQ(r->GetRanking().GetCount(), 8u);
        ASSERT_NE(r->GetCurrentMatch(), nullptr);
        EXPECT_EQ(EntrantAt(*r->GetCurrentMatch(), 1), &r->GetDefender());
        EXPECT_TRUE(HoldsTogether(*r, &r->GetDefender()));
        FirstEntryWins(*r);
        EXPECT_TRUE(r->IsFinished());
        // Recording the loaded copy's last match copies the name of the saved cup's current entry
        // 0 to its defender.
        EXPECT_STREQ(r->GetDefender().m_Name.GetText(),
                     EntrantAt(*cup->GetCurrentMatch(), 0)->m_Name.GetText());
    }

    // The streams cover a steps chunk whose entry is all-ones, read back as the defender; an
    // entry, a winners pool and a playoff that point past what was read; and a ranking count
    // larger than the data left.
    const u32 end = 0xFACADE01u;
    const struct
    {
        const char* m_What;
        std::vector<u8> m_Bytes;
        bool m_Reads;
    } cases[] = {
        {"defender entry",
         EntrantChunk(2) + Words({COrqChallenge::ChunkSteps, 1, 1, 1, 1, 0xFFFFFFFFu, 0, 0, end}), true},
        {"entry of an entrant not read",
         EntrantChunk(2) + Words({COrqChallenge::ChunkSteps, 1, 1, 1, 1, 2, 0, 0, end}), false},
        {"winners pool of an entrant not read",
         EntrantChunk(2) + Words({COrqChallengeArdecup::ChunkWinnersPool, 1, 5, end}), false},
        {"ranking count beyond the data",
         EntrantChunk(2) + Words({COrqChallengeArdecup::ChunkRanking, 0x10000000u, end}), false},
        {"boundary past the steps",
         EntrantChunk(2) + Words({COrqChallengeArdecup::ChunkPlayoff, 2, 0, 4, 0, 666, 0, 0, 0, end}), false},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<COrqChallengeArdecup> r = new COrqChallengeArdecup;
        EXPECT_EQ(Load(*r, c.m_Bytes), c.m_Reads) << c.m_What;
    }
    // Only the cup has an entrant outside its list.
    CMwNodRef<COrqChallengeTournament> other = new COrqChallengeTournament;
    // A tournament rejects the stream with the defender entry, since it has no entrant outside its
    // list.
    EXPECT_FALSE(Load(*other, cases[0].m_Bytes));
}

TEST_F(OrqCompetitionTest, CompetitionsAsEngineFiles)
{
    CMwNodRef<COrqChallengeArdecup> cup = new COrqChallengeArdecup;
    // Default cup entrants number 22, giving 2·21 = 42 round robin steps; one simulated match
    // leaves a 1-point entrant at the head of the ranking for the reloaded copy.
    cup->CreateDefaultEntrants();
    ASSERT_EQ(cup->GetEntrants().GetCount(), 22u);
    EXPECT_STREQ(cup->GetEntrants()[7]->m_Name.GetText(), "La Bouee");
    cup->SimulateCurrentMatch();
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*cup, "challenge_ardecup");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->GetClassId(), COrqChallengeArdecup::ClassId);
    const auto& c = static_cast<const COrqChallengeArdecup&>(*loaded);
    EXPECT_EQ(c.GetSteps().GetCount(), 42u);
    EXPECT_EQ(c.GetRanking()[0]->m_Points, 1u);

    CMwNodRef<COrqChallengeTournament> t = new COrqChallengeTournament;
    t->CreateDefaultEntrants();
    loaded = SaveAndLoadWithSeed(*t, "challenge_tournament");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->GetClassId(), COrqChallengeTournament::ClassId);
    // The reloaded tournament keeps its own class id and still counts as a COrqChallenge.
    EXPECT_TRUE(loaded->IsKindOf(COrqChallenge::ClassId));
}

// ---------------------------------------------------------------------------
// A match recorded from its finishing order takes each competition's points
// for the places: the championship 6 down (an eighth boat -1), the
// tournament the boats beaten, the cup 1 to the winner; the times are kept.
TEST_F(OrqCompetitionTest, FinishingOrderScoresByTheCompetitionsPoints)
{
    // Each competition is set up so that its first match holds a known count: eight in the
    // one-race championship, four in the one-level tournament and two in the cup.
    CMwNodRef<COrqChallengeChampionship> championship = new COrqChallengeChampionship;
    AddEntrants(*championship, 8);
    championship->AddRace(0, CFastString("Cowes"));
    championship->BuildSteps();
    CMwNodRef<COrqChallengeTournament> tournament = new COrqChallengeTournament;
    ASSERT_TRUE(tournament->Configure(4, 1, 4));
    AddEntrants(*tournament, 4);
    tournament->BuildSteps();
    CMwNodRef<COrqChallengeArdecup> cup = new COrqChallengeArdecup;
    AddEntrants(*cup, 10);
    cup->BuildSteps();

    const struct
    {
        COrqChallenge* m_Challenge;
        std::vector<s32> m_Points; // by finishing place
    } cases[] = {
        {championship.Get(), {6, 5, 4, 3, 2, 1, 0, -1}},
        {tournament.Get(), {3, 2, 1, 0}},
        {cup.Get(), {1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Challenge->GetClassInfo()->GetName());
        const SOrqChallengeMatch* match = c.m_Challenge->GetCurrentMatch();
        ASSERT_NE(match, nullptr);
        const u32 count = match->m_Entries.GetCount();
        ASSERT_EQ(count, c.m_Points.size());
        // The last entry finishes first, the first one last.
        CFastBuffer<SOrqChallengeResultRecord> order;
        order.SetCount(count);
        for (u32 k = 0; k < count; ++k)
        {
            order[k].m_Id = EntrantAt(*match, count - 1 - k)->m_Id;
            order[k].m_Time = 600.0f + 10.0f * static_cast<f32>(k);
        }
        // Only ids and times are given; each competition sets the points itself, and the match
        // must have nothing pending afterwards.
        c.m_Challenge->RecordFinishingOrder(order);
        EXPECT_EQ(match->m_Pending, 0u);
        for (u32 k = 0; k < count; ++k)
        {
            const SOrqChallengeMatchEntry* entry = match->m_Entries[count - 1 - k];
            // The cast to s32 lets the championship's eighth place compare with -1.
            EXPECT_EQ(static_cast<s32>(entry->m_Points), c.m_Points[k]) << "place " << k;
            EXPECT_EQ(static_cast<s32>(entry->m_Entrant->m_Points), c.m_Points[k]) << "place " << k;
            EXPECT_FLOAT_EQ(entry->m_Entrant->m_Time, 600.0f + 10.0f * static_cast<f32>(k));
        }
    }
    // The tournament's one match is its final: the first finisher wins it.
    ASSERT_EQ(tournament->GetQualified().GetCount(), 1u);
    // The first finisher was entry 3, so the final makes it the one qualified entrant.
    EXPECT_EQ(tournament->GetQualified()[0], EntrantAt(*tournament->GetCurrentMatch(), 3));
}
