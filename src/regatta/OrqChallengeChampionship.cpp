#include "regatta/OrqChallengeChampionship.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "foundation/base/NumericLocale.h"

#include <algorithm>

MW_REGISTER_CLASS(COrqChallengeChampionship, COrqChallenge)

const char* const COrqChallengeChampionship::s_DefaultEntrantNames[DefaultEntrantCount] = {
    "Ondine", "Le Phoque", "Aurore", "Gros Bill", "Nadia", "Petit Mousse", "Yannick", "La Bouee"};

COrqChallengeChampionship::COrqChallengeChampionship() = default;

COrqChallengeChampionship::~COrqChallengeChampionship() = default;

bool COrqChallengeChampionship::Configure(u32 players, u32 races, u32 playersPerMatch)
{
    if (players == 0 || races == 0 || playersPerMatch == 0 || players < playersPerMatch ||
        playersPerMatch > MaxPlayersPerMatch)
        return false;
    m_TotalPlayer = players;
    return true;
}

void COrqChallengeChampionship::BuildSteps()
{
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
    m_CurrentMatch = m_CurrentStep->m_Matches.GetCount() != 0 ? m_CurrentStep->m_Matches[0] : nullptr;
}

void COrqChallengeChampionship::SimulateMatch(SOrqChallengeMatch* match)
{
    if (match == nullptr)
        return;
    const u32 count = match->m_Entries.GetCount();
    CFastBuffer<SOrqChallengeResultRecord> records;
    records.SetCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        const SOrqChallengeEntrant* entrant = match->m_Entries[i]->m_Entrant;
        records[i].m_Id = entrant != nullptr ? entrant->m_Id : 0;
        records[i].m_Points = 0;
        records[i].m_Time = static_cast<f32>(GetMwRandom().Next()) * (1.0f / 32767.0f) + 0.5f;
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const SOrqChallengeResultRecord& a, const SOrqChallengeResultRecord& b)
                     { return a.m_Time < b.m_Time; });
    CFastBuffer<SOrqChallengeResultRecord*> pointers;
    pointers.SetCount(count);
    for (u32 k = 0; k < count; ++k)
    {
        // 6, 5, ... 0, then -1 for an eighth boat (wrapping, as points do).
        records[k].m_Points = 6u - k;
        pointers[k] = &records[k];
    }
    SOrqChallengeResult result;
    result.m_Count = count;
    result.m_Records = pointers.GetData();
    RecordMatchResult(result);
}

void COrqChallengeChampionship::RecordMatchResult(const SOrqChallengeResult& result)
{
    COrqChallenge::RecordMatchResult(result);
    SortStandings();

    LogLine.Clear();
    LogLine << "Classement:\r\n";
    LogFlush();
    CNumericLocaleScope locale;
    for (const SOrqChallengeEntrant* entrant : m_Standings)
    {
        LogLine.Clear();
        LogLine.AppendFormat("%s -> TotalPoint:%d, TotalTime:%f\r\n", entrant->m_Name.GetText(),
                             static_cast<s32>(entrant->m_Points), static_cast<double>(entrant->m_Time));
        LogFlush();
    }
}

void COrqChallengeChampionship::SortStandings()
{
    // Points wrap modulo 2^32: read as signed, a boat at -1 is last.
    std::stable_sort(m_Standings.begin(), m_Standings.end(),
                     [](const SOrqChallengeEntrant* a, const SOrqChallengeEntrant* b)
                     {
                         const s32 pa = static_cast<s32>(a->m_Points);
                         const s32 pb = static_cast<s32>(b->m_Points);
                         if (pa != pb)
                             return pa > pb;
                         return a->m_Time < b->m_Time;
                     });
}

void COrqChallengeChampionship::CreateDefaultEntrants()
{
    for (u32 i = 0; i < DefaultEntrantCount; ++i)
        AddEntrant(i, CFastString(s_DefaultEntrantNames[i]));
    BuildSteps();
}

u32 COrqChallengeChampionship::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkStandings)
        return COrqChallenge::ArchiveChunk(ar, chunkId);
    ArchiveStandings(ar);
    return 0;
}

void COrqChallengeChampionship::ArchiveStandings(CClassicArchive& ar)
{
    u32 count = m_Standings.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (const SOrqChallengeEntrant* entrant : m_Standings)
        {
            u32 index = IndexOfEntrant(entrant);
            ar.ArchiveNat32(&index);
        }
        return;
    }
    CheckCount(ar, "standings count", count, 1);
    SOrqChallengeEntrantList standings;
    standings.SetCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        u32 index = 0;
        ar.ArchiveNat32(&index);
        if (index >= m_Entrants.GetCount())
            FailChunk("standings index", index);
        standings[i] = m_Entrants[index];
    }
    m_Standings = standings;
}
