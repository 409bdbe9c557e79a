/*
 * Runs the Ardecup: a home-and-away round robin over all entrants, then a double-elimination
 * playoff among the best ranked, whose winner finally meets a standing defender record. BuildSteps
 * lays out the whole round robin in advance. After that, each result reported through
 * RecordMatchResult feeds the pools, and when the current match is m_BoundaryMatch, the last match
 * of the running phase, an End* method appends the next matches and moves m_Phase on.
 * m_WinnersPool and m_LosersPool carry entrants between phases, and m_Ranking holds the
 * round-robin standings. m_Defender lives outside the entrant list, so lookups and archived
 * entries reach it separately.
 */
#include "regatta/OrqChallengeArdecup.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"
#include "regatta/OrqChallengeChampionship.h"

MW_REGISTER_CLASS(COrqChallengeArdecup, COrqChallenge)

struct COrqChallengeArdecup::SMwMembers
{
    using C = COrqChallengeArdecup;
    static constexpr u32 Rw = MwAccess_Read | MwAccess_Write;
    // Exposes the three round counts through the member table as natural numbers that can be read
    // and written; ArchiveRounds stores the same three fields.
    static inline CMwMemberInfo RoundsByMatchBeforeFinal =
        MwMemberValue(EMwType_Natural, MemberRoundsByMatchBeforeFinal, "RoundsByMatchBeforeFinal",
                      MW_FIELD(C, m_RoundsByMatchBeforeFinal), "RoundsByMatchBeforeFinal", Rw);
    static inline CMwMemberInfo RoundsByMatchFinal =
        MwMemberValue(EMwType_Natural, MemberRoundsByMatchFinal, "RoundsByMatchFinal",
                      MW_FIELD(C, m_RoundsByMatchFinal), "RoundsByMatchFinal", Rw);
    static inline CMwMemberInfo RoundsByMatchACup =
        MwMemberValue(EMwType_Natural, MemberRoundsByMatchACup, "RoundsByMatchACup",
                      MW_FIELD(C, m_RoundsByMatchACup), "RoundsByMatchACup", Rw);
    static inline CMwMemberInfo* const Table[] = {&RoundsByMatchBeforeFinal, &RoundsByMatchFinal,
                                                  &RoundsByMatchACup};
};
MW_REGISTER_MEMBERS(COrqChallengeArdecup, COrqChallengeArdecup::SMwMembers::Table)

const char* const COrqChallengeArdecup::s_DefenderName = "Le Tenant du Titre";

// The championship's eight, then fourteen more.
const char* const COrqChallengeArdecup::s_DefaultEntrantNames[DefaultEntrantCount] = {
    "Ondine",  "Le Phoque",  "Aurore", "Gros Bill",  "Nadia",  "Petit Mousse", "Yannick", "La Bouee",
    "Gwenola", "Le Goeland", "Maelle", "Tonton Jo",  "Soizic", "Cap-Hornier",  "Erwan",   "La Mouette",
    "Loic",    "Bigorneau",  "Anouk",  "Le Skipper", "Yves",   "Tempete"};
// The comment on the names above counts on the championship having eight default entrants; the
// build stops if that count changes.
static_assert(COrqChallengeChampionship::DefaultEntrantCount == 8);

namespace
{
// Round robin pairing: the round in which entrants r and j (j > r) of a
// table with m + 1 entrants (m odd) meet.
u32 PairingRound(u32 r, u32 j, u32 m)
{
    // Entrant 0 is the fixed pivot of the circle and meets entrant j in round j - 1.
    if (r == 0)
        return j - 1;
    // For r of 1 or more this gives round (r + j - 1) mod m against j < m, and round 2r - 1 mod m
    // against m. With m = 3, round 0 pairs 0-1 and 2-3, round 1 pairs 0-2 and 1-3, and round 2
    // pairs 0-3 and 1-2.
    const u32 s = (2 * r) % m;
    if (j == m)
        return s - 1; // s is never 0: 2r = m cannot hold for an odd m
    return (s + j - r - 1) % m;
}
} // namespace

COrqChallengeArdecup::COrqChallengeArdecup()
{
    // The defender exists from construction, so FindEntrant can answer DefenderId before any
    // playoff.
    ResetDefender();
}

COrqChallengeArdecup::~COrqChallengeArdecup()
{
    // The boundary match is owned by its step; only the pointer is dropped.
    m_BoundaryMatch = nullptr;
}

void COrqChallengeArdecup::ResetDefender()
{
    // Runs at construction, when default entrants are created and before an archived defender is
    // read, so each of these starts from DefenderId, the fixed name and zero totals.
    m_Defender.m_Id = DefenderId;
    m_Defender.m_Name = s_DefenderName;
    m_Defender.m_Points = 0;
    m_Defender.m_Time = 0.0f;
}

bool COrqChallengeArdecup::Configure(u32 players)
{
    // The playoff needs more entrants than it seats, so a count of PlayoffEntrants or below is
    // refused and m_TotalPlayer keeps its value.
    if (players <= PlayoffEntrants)
        return false;
    m_TotalPlayer = players;
    return true;
}

SOrqChallengeEntrant* COrqChallengeArdecup::FindEntrant(u32 id) const
{
    // The defender is not in m_Entrants, so the base lookup cannot find it. It is checked first,
    // so it also wins over an entrant that shares DefenderId.
    if (id == m_Defender.m_Id)
        return const_cast<SOrqChallengeEntrant*>(&m_Defender);
    return COrqChallenge::FindEntrant(id);
}

SOrqChallengeEntrant* COrqChallengeArdecup::EntrantOfEntryIndex(u32 index) const
{
    // Entries read with NoIndex land on this same record, which ArchivePlayoff then refills in
    // place.
    if (index == NoIndex)
        return const_cast<SOrqChallengeEntrant*>(&m_Defender);
    return COrqChallenge::EntrantOfEntryIndex(index);
}

void COrqChallengeArdecup::CreateDefaultEntrants()
{
    // Entrants take ids 0, 1, 2 and so on in name order, and the schedule built right after covers
    // every entrant already in the list.
    for (u32 i = 0; i < DefaultEntrantCount; ++i)
        AddEntrant(i, CFastString(s_DefaultEntrantNames[i]));
    ResetDefender();
    BuildSteps();
}

// ---------------------------------------------------------------------------
void COrqChallengeArdecup::BuildSteps()
{
    const u32 n = m_Entrants.GetCount();
    // With too few entrants nothing is scheduled, and the current step and match stay as they
    // were.
    if (n < PlayoffEntrants)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Ardecup: %u entrants cannot fill the playoff of %u: no schedule\r\n", n,
                             PlayoffEntrants);
        LogFlush();
        return;
    }
    // An odd count is paired as one more entrant, a bye whose matches are
    // left out: one entrant rests in each step.
    const u32 table = n % 2 == 0 ? n : n + 1;
    // m is both the number of rounds in one leg and the highest table index. For n = 5, table is 6
    // and m is 5, so 10 steps of two matches each are added, with one entrant resting in each
    // step.
    const u32 m = table - 1;
    m_PlayersPerMatch = 2;
    // Steps are appended after any existing ones, so the indexing below is relative to firstStep.
    const u32 firstStep = m_Steps.GetCount();
    for (u32 k = 0; k < 2 * m; ++k)
        AddStep();
    // The first m new steps hold the first leg and the next m hold the return leg, with the same
    // pairs in the same rounds but the entry order swapped.
    for (u32 k = 0; k < m; ++k)
    {
        for (u32 j = 0; j < m; ++j)
        {
            // Finds the partner i > j that PairingRound sets against j in round k, so each pair is
            // added once, from its lower index.
            u32 i = j + 1;
            while (i <= m && PairingRound(j, i, m) != k)
                ++i;
            // An i past m means j's partner this round has a lower index and was handled there. An
            // i at n or above is the bye, so that match is left out.
            if (i > m || i >= n || j >= n)
                continue;
            AddPair(m_Steps[firstStep + k], m_Entrants[i], m_Entrants[j]);
            AddPair(m_Steps[firstStep + m + k], m_Entrants[j], m_Entrants[i]);
            LogPair("%s %s", m_Entrants[i], m_Entrants[j]);
        }
    }
    // m_Ranking starts as a copy of the entrant pointers and is re-sorted after each round-robin
    // result.
    m_Ranking = m_Entrants;
    m_Phase = Phase_RoundRobin;
    // The round robin ends on the last match of the last step added. If that step had no match,
    // the boundary would be null and EndRoundRobin would never run.
    const SOrqChallengeStep* last = m_Steps[m_Steps.GetCount() - 1];
    m_BoundaryMatch =
        last->m_Matches.GetCount() != 0 ? last->m_Matches[last->m_Matches.GetCount() - 1] : nullptr;
    // Play starts at the first round-robin step, whatever step was current before.
    m_CurrentStep = m_Steps[firstStep];
    m_CurrentMatch = m_CurrentStep->m_Matches.GetCount() != 0 ? m_CurrentStep->m_Matches[0] : nullptr;
}

SOrqChallengeMatch* COrqChallengeArdecup::AddPair(SOrqChallengeStep* step, SOrqChallengeEntrant* a,
                                                  SOrqChallengeEntrant* b)
{
    // Entries keep argument order: a is entry 0 and b is entry 1.
    SOrqChallengeMatch* match = AddMatch(step);
    AddMatchEntry(match, a);
    AddMatchEntry(match, b);
    return match;
}

void COrqChallengeArdecup::DrawPair(SOrqChallengeStep* step, SOrqChallengeEntrantList& pool)
{
    // An empty pool adds no match. With only one entrant left in the pool, the match gets a single
    // entry.
    if (pool.GetCount() == 0)
        return;
    SOrqChallengeMatch* match = AddMatch(step);
    DrawEntrants(match, 2, pool, true);
    LogPair("%s %s", match->m_Entries[0]->m_Entrant,
            match->m_Entries.GetCount() > 1 ? match->m_Entries[1]->m_Entrant : nullptr);
}

void COrqChallengeArdecup::TakePair(SOrqChallengeStep* step, SOrqChallengeEntrantList& pool)
{
    // Unlike DrawPair, this takes the pool's first two in order, so a pool [A, B, C, D] gives A-B
    // and then C-D.
    if (pool.GetCount() == 0)
        return;
    SOrqChallengeMatch* match = AddMatch(step);
    DrawEntrants(match, 2, pool, false);
    LogPair("%s Vs %s", match->m_Entries[0]->m_Entrant,
            match->m_Entries.GetCount() > 1 ? match->m_Entries[1]->m_Entrant : nullptr);
}

void COrqChallengeArdecup::SimulateMatch(SOrqChallengeMatch* match)
{
    // The records are drawn from match but written through RecordFinishingOrder, which fills the
    // current match; SimulateCurrentMatch passes that same match.
    if (match == nullptr || match->m_Entries.GetCount() == 0)
        return;
    // Times drawn in entry order; the stable sort keeps entry 0 first on
    // equal times.
    CFastBuffer<SOrqChallengeResultRecord> records;
    DrawSimulatedRecords(*match, records);
    RecordFinishingOrder(records);
}

u32 COrqChallengeArdecup::GetPlacePoints(u32 place, u32) const
{
    // The winner gets 1 point and every other entrant 0, whatever the count, so round-robin points
    // count wins and SortStandings breaks ties on accumulated time.
    return place == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
void COrqChallengeArdecup::RecordMatchResult(const SOrqChallengeResult& result)
{
    // The base records points and times first, so the sort below already sees this result.
    COrqChallenge::RecordMatchResult(result);
    auto finisher = [&](u32 k) -> SOrqChallengeEntrant*
    {
        // A missing record, a null record or an Id that matches nobody gives null, and the phase
        // then skips that pool update.
        if (k >= result.m_Count || result.m_Records[k] == nullptr)
            return nullptr;
        return FindEntrant(result.m_Records[k]->m_Id);
    };
    SOrqChallengeEntrant* winner = finisher(0);
    SOrqChallengeEntrant* loser = finisher(1);
    // Only the result of the phase's last match triggers the End* step that builds what follows.
    const bool boundary = m_CurrentMatch != nullptr && m_CurrentMatch == m_BoundaryMatch;

    switch (m_Phase)
    {
    case Phase_RoundRobin:
        SortStandings(m_Ranking);
        LogStandings(m_Ranking);
        if (boundary)
            EndRoundRobin();
        break;
    case Phase_WinnersBracket:
        // A loss in the winners bracket drops the entrant into the losers pool rather than out of
        // the playoff.
        if (winner != nullptr)
            m_WinnersPool.Add(winner);
        if (loser != nullptr)
            m_LosersPool.Add(loser);
        if (boundary)
            EndWinnersMatches();
        break;
    case Phase_LosersBracket:
        // Losers-bracket losers go into no pool and so leave the playoff.
        if (winner != nullptr)
            m_LosersPool.Add(winner);
        if (boundary)
            EndLosersMatches();
        break;
    case Phase_LosersSecond:
        if (winner != nullptr)
            m_LosersPool.Add(winner);
        if (boundary)
            EndLosersSecondMatches();
        break;
    case Phase_Final:
        if (winner == nullptr)
            break;
        // The final's winner challenges the defender in a step of its own, with the defender as
        // entry 1.
        AddPair(AddStep(), winner, &m_Defender);
        m_Phase = Phase_Defender;
        LogLine.Clear();
        LogLine.AppendFormat("%s successfully won the Ardecup\r\n", winner->m_Name.GetText());
        LogFlush();
        break;
    case Phase_Defender:
        if (winner == nullptr)
            break;
        // The defender record takes the winner's place and keeps its id.
        if (winner != &m_Defender)
        {
            // Only the name and totals are copied, so entries that already point at m_Defender now
            // show the new holder.
            m_Defender.m_Name = winner->m_Name;
            m_Defender.m_Points = winner->m_Points;
            m_Defender.m_Time = winner->m_Time;
        }
        LogLine.Clear();
        LogLine.AppendFormat("%s won the AMERICA CUP !!!!\r\n", m_Defender.m_Name.GetText());
        LogFlush();
        break;
    default:
        break;
    }
}

void COrqChallengeArdecup::EndRoundRobin()
{
    LogText("Fin des eliminatoires, prochain Matchs:");
    // The four opening matches share one new step: two winners-bracket draws from the top four
    // ranks, then two losers-bracket draws from the ranks after them up to PlayoffEntrants.
    SOrqChallengeStep* step = AddStep();
    const u32 ranked = m_Ranking.GetCount();
    m_WinnersPool.SetCount(0);
    for (u32 i = 0; i < 4 && i < ranked; ++i)
        m_WinnersPool.Add(m_Ranking[i]);
    LogText("Winners : ");
    DrawPair(step, m_WinnersPool);
    DrawPair(step, m_WinnersPool);
    m_Phase = Phase_WinnersBracket;
    // Drawing has emptied the winners pool, which now collects only winners. The boundary is the
    // second match, the last winners one, so the phase switches before the losers matches of this
    // same step are sailed.
    m_BoundaryMatch = step->m_Matches.GetCount() > 1 ? step->m_Matches[1] : nullptr;
    m_LosersPool.SetCount(0);
    for (u32 i = 4; i < PlayoffEntrants && i < ranked; ++i)
        m_LosersPool.Add(m_Ranking[i]);
    LogText("Loosers : ");
    DrawPair(step, m_LosersPool);
    DrawPair(step, m_LosersPool);
}

void COrqChallengeArdecup::EndWinnersMatches()
{
    m_Phase = Phase_LosersBracket;
    const CFastBuffer<SOrqChallengeMatch*>& matches = m_CurrentStep->m_Matches;
    // No match is added here; the pairing below is only logged. The boundary moves to the step's
    // last match, so the losers matches that follow close the next phase.
    m_BoundaryMatch = matches[matches.GetCount() - 1];
    LogText("Winners :");
    const u32 count = m_WinnersPool.GetCount();
    if (count > 1)
    {
        for (u32 i = 0; i < count / 2; ++i)
            LogPair("%s Vs %s", m_WinnersPool[i], m_WinnersPool[i + 1]);
    }
    else if (count == 1)
    {
        LogText(m_WinnersPool[0]->m_Name.GetText());
    }
}

void COrqChallengeArdecup::EndLosersMatches()
{
    LogText("Loosers :");
    // The pool holds the winners-bracket losers followed by the losers-bracket winners, so pairing
    // i with half + i sets one group against the other: with four entrants, 0 meets 2 and 1 meets
    // 3.
    const u32 half = m_LosersPool.GetCount() / 2;
    for (u32 i = 0; i < half; ++i)
    {
        // The new matches join the current step, after the ones being sailed.
        AddPair(m_CurrentStep, m_LosersPool[i], m_LosersPool[half + i]);
        LogPair("%s Vs %s", m_LosersPool[i], m_LosersPool[half + i]);
    }
    // The pool is emptied so that it collects only the winners of these matches.
    m_LosersPool.SetCount(0);
    m_Phase = Phase_LosersSecond;
    const CFastBuffer<SOrqChallengeMatch*>& matches = m_CurrentStep->m_Matches;
    m_BoundaryMatch = matches[matches.GetCount() - 1];
}

void COrqChallengeArdecup::EndLosersSecondMatches()
{
    const u32 w = m_WinnersPool.GetCount();
    SOrqChallengeStep* step = AddStep();
    // A single winners-bracket survivor means the final, against the last losers-bracket survivor.
    if (w == 1)
    {
        // With no losers-bracket survivor, the new step stays empty and the phase does not change.
        if (m_LosersPool.GetCount() == 0)
            return;
        AddPair(step, m_WinnersPool[0], m_LosersPool[0]);
        LogText("FINAL :");
        LogPair("%s Vs %s", m_WinnersPool[0], m_LosersPool[0]);
        m_WinnersPool.SetCount(0);
        m_LosersPool.SetCount(0);
        m_Phase = Phase_Final;
        return;
    }
    LogText("Winners bracket:");
    // Otherwise the winners are paired in order, the boundary is set on the last winners match,
    // and the losers are paired after it, which reopens the cycle.
    for (u32 i = 0; i < w / 2; ++i)
        TakePair(step, m_WinnersPool);
    m_Phase = Phase_WinnersBracket;
    m_BoundaryMatch =
        step->m_Matches.GetCount() != 0 ? step->m_Matches[step->m_Matches.GetCount() - 1] : nullptr;
    LogText("Loosers bracket :");
    for (u32 i = 0; i < w / 2; ++i)
        TakePair(step, m_LosersPool);
}

// ---------------------------------------------------------------------------
u32 COrqChallengeArdecup::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunks added by this class answer 0 here; any other id goes to the base.
    switch (chunkId)
    {
    case ChunkPlayoff:
        ArchivePlayoff(ar);
        return 0;
    case ChunkWinnersPool:
        // Pools and the ranking are stored as indices into Entrants, so reading them needs the
        // entrants chunk read first.
        ArchiveEntrantList(ar, m_WinnersPool, "winners pool");
        return 0;
    case ChunkLosersPool:
        ArchiveEntrantList(ar, m_LosersPool, "losers pool");
        return 0;
    case ChunkRanking:
        ArchiveEntrantList(ar, m_Ranking, "ranking");
        return 0;
    case ChunkRounds:
        ArchiveRounds(ar);
        return 0;
    default:
        return COrqChallenge::ArchiveChunk(ar, chunkId);
    }
}

void COrqChallengeArdecup::ArchivePlayoff(CClassicArchive& ar)
{
    // This order fixes the chunk layout: players per match, phase, boundary position, then the
    // defender's id, name, points and time.
    ar.ArchiveNat32(&m_PlayersPerMatch);
    ar.ArchiveNat32(&m_Phase);
    // The boundary is stored as step and match indices, so it resolves only against steps already
    // read.
    ArchiveMatchPosition(ar, m_BoundaryMatch, "boundary match");
    // Read into the record in place: entries of the defender match already
    // point at it.
    if (!ar.IsWriting())
        ResetDefender();
    ar.ArchiveNat32(&m_Defender.m_Id);
    ar.ArchiveString(&m_Defender.m_Name);
    ar.ArchiveNat32(&m_Defender.m_Points);
    ar.ArchiveReal(&m_Defender.m_Time);
}

void COrqChallengeArdecup::ArchiveRounds(CClassicArchive& ar)
{
    ar.ArchiveNat32(&m_RoundsByMatchBeforeFinal);
    ar.ArchiveNat32(&m_RoundsByMatchFinal);
    ar.ArchiveNat32(&m_RoundsByMatchACup);
}
