/*
 * Runs the fleet championship: Configure only checks the figures, BuildSteps turns each race into
 * a one-match step holding every entrant, a simulated match draws records and records them as a
 * finishing order, and each recorded result re-sorts and logs the standings. The standings travel
 * in their own archive chunk.
 */
#include "regatta/OrqChallengeChampionship.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(COrqChallengeChampionship, COrqChallenge)

const char* const COrqChallengeChampionship::s_DefaultEntrantNames[DefaultEntrantCount] = {
    "Ondine", "Le Phoque", "Aurore", "Gros Bill", "Nadia", "Petit Mousse", "Yannick", "La Bouee"};

COrqChallengeChampionship::COrqChallengeChampionship() = default;

COrqChallengeChampionship::~COrqChallengeChampionship() = default;

bool COrqChallengeChampionship::Configure(u32 players, u32 races, u32 playersPerMatch)
{
    // Each test refuses on its own: 3 players with 4 a match fail, and so do 9 a match whatever
    // the player count.
    if (players == 0 || races == 0 || playersPerMatch == 0 || players < playersPerMatch ||
        playersPerMatch > MaxPlayersPerMatch)
        return false;
    m_TotalPlayer = players;
    return true;
}

void COrqChallengeChampionship::BuildSteps()
{
    // The standings double as the draw pool. Refilling them from the entrants after each race lets
    // every race draw all entrants again, and leaves them holding every entrant once the schedule
    // is built.
    m_Standings = m_Entrants;
    for (SOrqChallengeRace* race : m_Races)
    {
        SOrqChallengeMatch* match = AddMatch(AddStep());
        DrawEntrants(match, m_Entrants.GetCount(), m_Standings, true);
        match->m_Race = race;
        m_Standings = m_Entrants;
    }
    // Without a race there is no step to start from.
    if (m_Steps.GetCount() == 0)
        return;
    m_CurrentStep = m_Steps[0];
    // A step without matches leaves no current match.
    m_CurrentMatch = m_CurrentStep->m_Matches.GetCount() != 0 ? m_CurrentStep->m_Matches[0] : nullptr;
}

void COrqChallengeChampionship::SimulateMatch(SOrqChallengeMatch* match)
{
    if (match == nullptr)
        return;
    CFastBuffer<SOrqChallengeResultRecord> records;
    DrawSimulatedRecords(*match, records);
    RecordFinishingOrder(records);
}

u32 COrqChallengeChampionship::GetPlacePoints(u32 place, u32) const
{
    return 6u - place;
}

void COrqChallengeChampionship::RecordMatchResult(const SOrqChallengeResult& result)
{
    // The base records points and times first, so the sort sees this result.
    COrqChallenge::RecordMatchResult(result);
    SortStandings(m_Standings);
    LogStandings(m_Standings);
}

void COrqChallengeChampionship::CreateDefaultEntrants()
{
    for (u32 i = 0; i < DefaultEntrantCount; ++i)
        AddEntrant(i, CFastString(s_DefaultEntrantNames[i]));
    BuildSteps();
}

u32 COrqChallengeChampionship::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only the standings chunk is handled here; any other id goes to the base, whose answer is
    // returned.
    if (chunkId != ChunkStandings)
        return COrqChallenge::ArchiveChunk(ar, chunkId);
    ArchiveStandings(ar);
    return 0;
}

void COrqChallengeChampionship::ArchiveStandings(CClassicArchive& ar)
{
    ArchiveEntrantList(ar, m_Standings, "standings");
}
