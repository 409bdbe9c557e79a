/*
 * Runs the match-race tournament. Configure accepts a bracket of PlayersPerMatch boats times two
 * to the levels less one. BuildSteps opens either with qualifying groups, when there are more
 * entrants than bracket places, or with the bracket's first level. Each recorded result moves its
 * best finishers into the qualified pool, and when the boundary match is recorded the next matches
 * are drawn from that pool. StartBracket does this after qualifying and AdvanceBracket inside the
 * bracket, until a single match is the final.
 */
#include "regatta/OrqChallengeTournament.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "regatta/OrqChallengeChampionship.h"

MW_REGISTER_CLASS(COrqChallengeTournament, COrqChallenge)

COrqChallengeTournament::COrqChallengeTournament() = default;

COrqChallengeTournament::~COrqChallengeTournament()
{
    m_BoundaryMatch = nullptr;
}

bool COrqChallengeTournament::GetBracketSize(u32 playersPerMatch, u32 finalSteps, u32& size)
{
    // Levels are kept to 32 so the shift stays inside the 64-bit value.
    if (playersPerMatch == 0 || finalSteps == 0 || finalSteps > 32)
        return false;
    // Example: 2 a match over 3 levels gives 2 << 2 = 8; a result above 32 bits is refused.
    const u64 bracket = static_cast<u64>(playersPerMatch) << (finalSteps - 1);
    if (bracket > 0xFFFFFFFFull)
        return false;
    size = static_cast<u32>(bracket);
    return true;
}

bool COrqChallengeTournament::GetGroupCount(u32 entrants, u32 bracket, u32& groups)
{
    if (bracket == 0)
        return false;
    // The group count starts at entrants divided by 8, rounded up, and climbs to the first divisor
    // of the bracket. For 22 entrants and a bracket of 8, 22/8 + 1 = 3, and 8 % 3 is not 0, so 4
    // groups. An exact multiple of 8 keeps entrants / 8, which must divide the bracket: 16 give 2,
    // 24 give 3 and are refused, 0 give 0 and are refused.
    u32 d = entrants / 8;
    if (entrants % 8 != 0)
    {
        // The search stops at the bracket size: beyond it no count divides.
        d = entrants / 8 + 1;
        while (d <= bracket && bracket % d != 0)
            ++d;
    }
    if (d == 0 || d > bracket || bracket % d != 0)
        return false;
    groups = d;
    return true;
}

bool COrqChallengeTournament::Configure(u32 players, u32 finalSteps, u32 playersPerMatch)
{
    u32 bracket = 0;
    if (playersPerMatch > MaxPlayersPerMatch || !GetBracketSize(playersPerMatch, finalSteps, bracket))
        return false;
    // A next-level match takes PlayersPerMatch entrants from the halves of
    // two matches.
    if (finalSteps > 1 && playersPerMatch % 2 != 0)
        return false;
    // There must be at least a bracket's worth of players, and any surplus must split into groups.
    if (players < bracket)
        return false;
    u32 groups = 0;
    if (players > bracket && !GetGroupCount(players, bracket, groups))
        return false;
    // Nothing is stored unless every check passes.
    m_PlayersPerMatch = playersPerMatch;
    m_TotalPlayer = players;
    m_FinalSteps = finalSteps;
    return true;
}

// ---------------------------------------------------------------------------
void COrqChallengeTournament::LogMatch(u32 index, const SOrqChallengeMatch& match) const
{
    LogLine.Clear();
    LogLine.AppendFormat("Match %d :\r\n", static_cast<s32>(index));
    LogFlush();
    for (const SOrqChallengeMatchEntry* entry : match.m_Entries)
        LogText(entry->m_Entrant != nullptr ? entry->m_Entrant->m_Name.GetText() : "");
}

void COrqChallengeTournament::MakeStep(u32 total, u32 matches, u32 perMatch)
{
    SOrqChallengeStep* step = AddStep();
    m_CurrentStep = step;
    // The pool is refilled with the first total entrants, in entry order.
    m_Qualified.SetCount(0);
    for (u32 i = 0; i < total && i < m_Entrants.GetCount(); ++i)
        m_Qualified.Add(m_Entrants[i]);
    if (matches == 0)
        return;
    // The remainder goes one apiece to the first matches: 22 entrants in 4 groups of 5 give 22 % 4
    // = 2 groups of 6, then two of 5.
    const u32 larger = total % matches;
    for (u32 m = 0; m < matches; ++m)
    {
        SOrqChallengeMatch* match = AddMatch(step);
        DrawEntrants(match, m < larger ? perMatch + 1 : perMatch, m_Qualified, true);
        LogMatch(m, *match);
    }
}

void COrqChallengeTournament::BuildSteps()
{
    const u32 entrants = m_Entrants.GetCount();
    u32 bracket = 0;
    u32 groups = 0;
    if (!GetBracketSize(m_PlayersPerMatch, m_FinalSteps, bracket) || entrants < bracket ||
        (entrants > bracket && !GetGroupCount(entrants, bracket, groups)))
    {
        LogLine.Clear();
        LogLine.AppendFormat("Tournament: %u entrants give no schedule for %u a match over %u levels\r\n",
                             entrants, m_PlayersPerMatch, m_FinalSteps);
        LogFlush();
        return;
    }

    if (entrants == bracket)
    {
        MakeStep(entrants, entrants / m_PlayersPerMatch, m_PlayersPerMatch);
        const CFastBuffer<SOrqChallengeMatch*>& matches = m_CurrentStep->m_Matches;
        // Half of each match goes up a level.
        m_QualifiersPerMatch = m_PlayersPerMatch / 2;
        if (matches.GetCount() == 1)
        {
            // A single match is the final itself.
            m_Phase = Phase_Final;
            m_BoundaryMatch = matches[0];
        }
        else
        {
            m_Phase = Phase_Elimination;
            // The second match is the boundary: once it is recorded, the qualifiers of the first
            // two matches fill one next-level match.
            m_BoundaryMatch = matches[1];
        }
    }
    else
    {
        MakeStep(entrants, groups, entrants / groups);
        m_Phase = Phase_Qualifying;
        // In qualifying the boundary is the last group, so the bracket is drawn only after every
        // group is done.
        m_BoundaryMatch = m_CurrentStep->m_Matches[groups - 1];
        // Each group sends its share of the bracket: 8 places over 4 groups give 2 each.
        m_QualifiersPerMatch = bracket / groups;
    }
    m_CurrentMatch = m_CurrentStep->m_Matches[0];
}

void COrqChallengeTournament::SimulateMatch(SOrqChallengeMatch* match)
{
    if (match == nullptr)
        return;
    CFastBuffer<SOrqChallengeResultRecord> records;
    DrawSimulatedRecords(*match, records);
    RecordFinishingOrder(records);
}

u32 COrqChallengeTournament::GetPlacePoints(u32 place, u32 count) const
{
    // 4 boats give 3, 2, 1, 0; a place past the count gives 0.
    return place < count ? count - 1 - place : 0;
}

void COrqChallengeTournament::CreateDefaultEntrants()
{
    for (u32 i = 0; i < COrqChallengeChampionship::DefaultEntrantCount; ++i)
        AddEntrant(i, CFastString(COrqChallengeChampionship::s_DefaultEntrantNames[i]));
    BuildSteps();
}

// ---------------------------------------------------------------------------
void COrqChallengeTournament::QualifyFinishers(const SOrqChallengeResult& result, u32 count)
{
    // Records are taken in finishing order; a record without an entrant for its id is skipped
    // without a replacement.
    for (u32 i = 0; i < count && i < result.m_Count; ++i)
    {
        const SOrqChallengeResultRecord* record = result.m_Records[i];
        SOrqChallengeEntrant* entrant = record != nullptr ? FindEntrant(record->m_Id) : nullptr;
        if (entrant != nullptr)
            m_Qualified.Add(entrant);
    }
}

void COrqChallengeTournament::RecordMatchResult(const SOrqChallengeResult& result)
{
    // The base records points first; m_CurrentMatch, as it stands after that, is what gets
    // compared with the boundary.
    COrqChallenge::RecordMatchResult(result);
    switch (m_Phase)
    {
    case Phase_Qualifying:
        QualifyFinishers(result, m_QualifiersPerMatch);
        if (m_CurrentMatch != nullptr && m_CurrentMatch == m_BoundaryMatch)
            StartBracket();
        break;
    case Phase_Elimination:
        QualifyFinishers(result, m_QualifiersPerMatch);
        if (m_CurrentMatch != nullptr && m_CurrentMatch == m_BoundaryMatch)
            AdvanceBracket();
        break;
    case Phase_Final:
        QualifyFinishers(result, 1);
        // Only the final's winner is qualified here, and the first qualified is logged as the
        // winner.
        if (m_Qualified.GetCount() != 0)
        {
            LogLine.Clear();
            LogLine.AppendFormat("Tournament winner : %s\r\n", m_Qualified[0]->m_Name.GetText());
            LogFlush();
        }
        break;
    default:
        break;
    }
}

void COrqChallengeTournament::StartBracket()
{
    LogText("Fin des eliminatoires:");
    SOrqChallengeStep* step = AddStep();
    u32 bracket = 0;
    // With 1 a match the bracket size is the first level's match count: 3 levels give 4 matches.
    const u32 matches = GetBracketSize(1, m_FinalSteps, bracket) ? bracket : 0;
    // Qualified holds the whole bracket; a pool that runs out (a schedule
    // read from a file) makes no empty matches.
    for (u32 m = 0; m < matches && m_Qualified.GetCount() != 0; ++m)
    {
        SOrqChallengeMatch* match = AddMatch(step);
        DrawEntrants(match, m_PlayersPerMatch, m_Qualified, true);
        LogMatch(m, *match);
    }
    const u32 made = step->m_Matches.GetCount();
    // From here on half of each match goes up, as in a bracket opened directly.
    m_QualifiersPerMatch = m_PlayersPerMatch / 2;
    if (made == 1)
    {
        m_Phase = Phase_Final;
        m_BoundaryMatch = step->m_Matches[0];
    }
    else
    {
        m_Phase = Phase_Elimination;
        // With no match made there is no boundary, so no later result advances the bracket.
        m_BoundaryMatch = made > 1 ? step->m_Matches[1] : nullptr;
    }
}

void COrqChallengeTournament::AdvanceBracket()
{
    // A current match outside the current step leaves the bracket as it is.
    const u32 index = IndexOfMatch(m_CurrentStep, m_CurrentMatch);
    if (index == NoIndex)
        return;
    // Next-level matches collect in the last step; the first one of a level opens that step.
    SOrqChallengeStep* target = m_Steps[m_Steps.GetCount() - 1];
    if (target == m_CurrentStep)
        target = AddStep();
    SOrqChallengeMatch* match = AddMatch(target);
    // Each call draws one match from the qualifiers of the two matches just finished.
    DrawEntrants(match, m_PlayersPerMatch, m_Qualified, false);
    LogText("New Match Available for next step :");
    for (const SOrqChallengeMatchEntry* entry : match->m_Entries)
        LogText(entry->m_Entrant != nullptr ? entry->m_Entrant->m_Name.GetText() : "");

    const CFastBuffer<SOrqChallengeMatch*>& current = m_CurrentStep->m_Matches;
    // Example with 4 matches in the level: recording match 1 adds the first next-level match and
    // moves the boundary to match 3; recording match 3 ends the level, whose next step then holds
    // two matches, so its match 1 becomes the boundary. A single match in the next level makes it
    // the final.
    if (index + 1 >= current.GetCount())
    {
        if (target->m_Matches.GetCount() == 1)
            m_Phase = Phase_Final;
        else
            m_BoundaryMatch = target->m_Matches[1];
        return;
    }
    m_BoundaryMatch = index + 2 < current.GetCount() ? current[index + 2] : nullptr;
}

// ---------------------------------------------------------------------------
u32 COrqChallengeTournament::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only the bracket and qualified-pool chunks are handled here, each answering 0; any other id
    // goes to the base.
    switch (chunkId)
    {
    case ChunkBracket:
        ArchiveBracket(ar);
        return 0;
    case ChunkQualified:
        ArchiveEntrantList(ar, m_Qualified, "qualified");
        return 0;
    default:
        return COrqChallenge::ArchiveChunk(ar, chunkId);
    }
}

void COrqChallengeTournament::ArchiveBracket(CClassicArchive& ar)
{
    // Reading and writing share this order, so the fields must stay in it.
    ar.ArchiveNat32(&m_PlayersPerMatch);
    ar.ArchiveNat32(&m_FinalSteps);
    ar.ArchiveNat32(&m_QualifiersPerMatch);
    ar.ArchiveNat32(&m_Phase);
    ArchiveMatchPosition(ar, m_BoundaryMatch, "boundary match");
}
