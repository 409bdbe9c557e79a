// The game object's race scoring: the ranked result list of a race, the
// championship points and progress, the network points with their
// submission to the master server and the scores log; and the championship
// selection with its table of races.
#include "regatta/Salvorin.h"

#include "foundation/base/Log.h"
#include "foundation/base/NumericLocale.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqReferee.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "system/SystemFileStream.h"

#include <algorithm>
#include <cmath>

// Races per championship, indexed by championship - 1; each count is how many leading rows of that
// class in s_ChampionshipRaces are filled.
const u32 CSalvorin::s_ChampionshipRaceCounts[BoatClassCount] = {5, 5, 3, 4};
// Championship points by sorted place: places four to eight all get 1, and a place past the eighth
// gets 0.
const u32 CSalvorin::s_ChampionshipPoints[SetSize] = {10, 6, 3, 1, 1, 1, 1, 1};
// Read from its end by ComputeRaceScores, so the last entry of a short list gets the last value
// here.
const u32 CSalvorin::s_NetworkPoints[SetSize] = {12, 10, 8, 6, 4, 2, 1, 0};

namespace
{
// One race of a championship: site, length, laps value, weather, wind force,
// course, start delay, level.
struct SChampionshipRace
{
    u32 m_Site;
    u32 m_Length;
    u32 m_Laps;
    u32 m_Weather;
    u32 m_WindForce;
    // Copied into the race description's m_FleetRace.
    u32 m_Course;
    u32 m_StartDelay;
    u32 m_Level;
};

// Classes with fewer races leave their remaining rows zero-filled; PrepareChampionshipRace never
// reads past s_ChampionshipRaceCounts.
constexpr u32 MaxChampionshipRaces = 5;
// Indexed by [championship - 1][championship progress].
constexpr SChampionshipRace s_ChampionshipRaces[CSalvorin::BoatClassCount][MaxChampionshipRaces] = {
    {{1, 2, 1, 0, 3, 1, 1, 1},
     {3, 2, 1, 0, 3, 1, 1, 1},
     {0, 2, 1, 0, 3, 1, 1, 1},
     {2, 2, 1, 0, 3, 1, 1, 1},
     {4, 2, 1, 0, 3, 1, 1, 1}},
    {{4, 3, 1, 0, 4, 1, 1, 2},
     {0, 3, 1, 0, 4, 1, 1, 2},
     {1, 3, 1, 0, 4, 1, 1, 2},
     {3, 3, 1, 0, 4, 1, 1, 2},
     {2, 3, 1, 0, 4, 1, 1, 2}},
    {{0, 0, 1, 0, 1, 1, 1, 0}, {2, 0, 1, 0, 1, 1, 1, 0}, {3, 0, 1, 0, 1, 1, 1, 0}},
    {{3, 1, 1, 0, 2, 1, 1, 0}, {2, 1, 1, 0, 2, 1, 1, 0}, {0, 1, 1, 0, 2, 1, 1, 0}, {1, 1, 1, 0, 2, 1, 1, 0}},
};

// Keys: a finisher's is 100 minus its place; an unfinished boat's 10 minus
// its race position; the local player's, when it did not finish, 0.
constexpr u32 FinisherKeyBase = 100;
// An unfinished boat at position 0 gets key 10 and one at position 9 or beyond gets 1. A finisher
// past the hundredth gets 11, so every finisher still ranks above every unfinished boat.
constexpr u32 RacingKeyBase = 10;

// The listing mark the result list leaves in Score until points are given.
constexpr u32 ListedMark = 1;

// The participant a competitor sails for.
COrqPlayerInfo* CompetitorInfo(const COrqCompetitor* competitor)
{
    // A null competitor, or one sailing for no player, gives null, and the caller skips it.
    if (competitor == nullptr || competitor->GetPlayer() == nullptr)
        return nullptr;
    return competitor->GetPlayer()->GetPlayerInfo();
}

// A text written into one line of the scores log: line ends become spaces.
const char* OneLine(const CFastString& text, CFastString& storage)
{
    // The returned text belongs to storage, so a result still in use needs its own storage;
    // WriteScoresLog keeps a, b and c apart for one row.
    storage = text;
    char* chars = storage.GetData();
    for (u32 i = 0; i < storage.GetLength(); ++i)
        if (chars[i] == '\r' || chars[i] == '\n')
            chars[i] = ' ';
    return storage.GetText();
}
} // namespace

// ---------------------------------------------------------------------------
// Championship selection.
void CSalvorin::SetCurrentChampionship(u32 championship)
{
    // 0 is the single race and 1 to BoatClassCount a boat class. Choosing the current value again
    // does nothing, and a larger value is ignored.
    if (championship == m_CurrentChampionship || championship > BoatClassCount)
        return;
    // A championship races with its own opponents; the single race gets its
    // own back when the championship is let go.
    if (m_CurrentChampionship == 0)
        m_SingleRaceConcurrents = m_MenuConcurrents;
    m_CurrentChampionship = championship;
    if (COrqConfig* config = GetConfig())
    {
        if (championship != 0)
        {
            // The guest description takes the boat type championship - 1, the zero-based class.
            SetRaceDesc(config->GetGuestRaceDesc());
            if (m_RaceDesc != nullptr)
                m_RaceDesc->SetBoatType(championship - 1);
        }
        else
        {
            SetRaceDesc(config->GetSoloRaceDesc());
        }
    }
    // Going back to the single race leaves m_ChampRaceCount at the last championship's count.
    if (championship != 0)
        m_ChampRaceCount = s_ChampionshipRaceCounts[championship - 1];
    m_MenuConcurrents = championship != 0 ? ChampionshipConcurrents : m_SingleRaceConcurrents;
    BuildRaceParticipants();
}

void CSalvorin::PrepareChampionshipRace()
{
    const u32 c = m_CurrentChampionship;
    if (c == 0 || c > BoatClassCount || m_RaceDesc == nullptr)
        return;
    // The progress is the index of the next race in the table row.
    const u32 race = m_ChampionshipProgress[c - 1];
    // 999 once finished; a progress read from an old file may be anything.
    if (race >= s_ChampionshipRaceCounts[c - 1])
        return;
    const SChampionshipRace& row = s_ChampionshipRaces[c - 1][race];
    COrqNetServerDesc& desc = *m_RaceDesc;
    desc.m_Site = row.m_Site;
    desc.m_Length = row.m_Length;
    desc.m_Laps = row.m_Laps;
    desc.m_Weather = row.m_Weather;
    desc.m_WindForce = row.m_WindForce;
    desc.m_FleetRace = row.m_Course;
    desc.m_StartDelay = row.m_StartDelay;
    // The level goes through its setter, unlike the other fields.
    desc.SetLevel(row.m_Level);
}

// boatClass is zero-based here, unlike m_CurrentChampionship. Without a config every class in
// range counts as unlocked.
bool CSalvorin::IsChampionshipUnlocked(u32 boatClass) const
{
    const COrqConfig* config = GetConfig();
    return boatClass < BoatClassCount &&
           (config == nullptr || config->m_ChampionshipUnlocked[boatClass] != 0);
}

void CSalvorin::ResetCurrentChampionship()
{
    const u32 c = m_CurrentChampionship;
    if (c == 0 || c > BoatClassCount)
        return;
    // Only the current championship's progress is reset, together with both scores of its
    // entrants.
    m_ChampionshipProgress[c - 1] = 0;
    for (u32 i = 0; i < SetSize; ++i)
    {
        if (COrqPlayerInfo* entrant = GetChampionshipEntrant(c - 1, i))
        {
            entrant->m_Score = 0;
            entrant->m_CumuledScore = 0;
        }
    }
}

// ---------------------------------------------------------------------------
// Result list.
CFastString CSalvorin::FormatRaceTime(f32 time)
{
    // The value is negated before formatting, so a positive time or a NaN shows as 00:00:00.00 and
    // the cap of 359999.99 seconds is 99:59:59.99. Example: -3725.5 gives t 3725.5, whole 3725, 1
    // hour, 2 minutes, 5 seconds and 372550 - 372500 = 50 hundredths, so "01:02:05.50".
    f64 t = -static_cast<f64>(time);
    // A clock from another machine may hold anything: keep to what the
    // text can show (99 hours), and a time before the start as 0.
    if (!(t >= 0.0))
        t = 0.0;
    if (t > 359999.99)
        t = 359999.99;
    const s32 whole = static_cast<s32>(std::trunc(t));
    const s32 hours = whole / 3600;
    const s32 minutes = (whole - 3600 * hours) / 60;
    const s32 seconds = whole - 3600 * hours - 60 * minutes;
    const s32 hundredths = static_cast<s32>(std::trunc(100.0 * t)) - 100 * whole;
    CFastString text;
    // The scope covers the Format call.
    CNumericLocaleScope locale;
    text.Format("%02d:%02d:%02d.%02d", hours, minutes, seconds, hundredths);
    return text;
}

// The Score field is reset for every current participant and then doubles as the listed mark, so
// each participant enters the list once. Finishers come first in finishing order, then the local
// player if it did not finish, then the remaining competitors. Every entry of m_CurrentPlayerInfos
// is dereferenced without a check.
bool CSalvorin::BuildRaceResults(RaceResultList& list, const RaceFinisherList& finishers,
                                 const RaceCompetitorList& competitors)
{
    list.SetCount(0);
    COrqPlayerInfo** participants = m_CurrentPlayerInfos.GetData();
    const u32 participantCount = m_CurrentPlayerInfos.GetCount();
    for (u32 i = 0; i < participantCount; ++i)
    {
        participants[i]->m_Score = 0;
        participants[i]->m_RaceTimeText = "---";
    }
    // With no finishers the list stays empty, yet the scores and time texts are already reset.
    if (finishers.GetCount() == 0)
        return false;

    for (u32 i = 0; i < finishers.GetCount(); ++i)
    {
        // A record without player info is skipped, and so is a participant already listed.
        const COrqPairRecord* result = finishers[i].Get();
        COrqPlayerInfo* info = result != nullptr ? result->m_PlayerInfo : nullptr;
        if (info == nullptr || info->m_Score == ListedMark)
            continue;
        info->m_Score = ListedMark;
        info->m_RaceTimeText = FormatRaceTime(result->m_Time);
        // Example: the first finisher gets key 100 and the third gets 98.
        list.Add(SRaceResult{i < FinisherKeyBase ? FinisherKeyBase - i : RacingKeyBase + 1, info});
    }

    if (participantCount != 0)
    {
        // participants[0] is the local player. When it has not finished, its key 0 puts it below
        // every unfinished boat.
        COrqPlayerInfo* local = participants[0];
        if (local->m_Score != ListedMark)
        {
            local->m_Score = ListedMark;
            local->m_RaceTimeText = "---";
            list.Add(SRaceResult{0, local});
        }
    }

    for (const CMwNodRef<COrqCompetitor>& competitor : competitors)
    {
        COrqPlayerInfo* info = CompetitorInfo(competitor.Get());
        if (info == nullptr || info->m_Score == ListedMark)
            continue;
        info->m_Score = ListedMark;
        info->m_RaceTimeText = "---";
        // Example: position 3 gives key 7, and position 12 gives key 1.
        const u32 position = competitor->m_RacePosition;
        // Positions run to the fleet's size; a larger one still ranks
        // above the local player and below every finisher.
        list.Add(SRaceResult{position < RacingKeyBase ? RacingKeyBase - position : 1, info});
    }
    return true;
}

void CSalvorin::SortRaceResults(RaceResultList& list)
{
    // The stable sort puts higher keys first and keeps the insertion order of equal keys, such as
    // several boats on key 1.
    std::stable_sort(list.begin(), list.end(),
                     [](const SRaceResult& a, const SRaceResult& b) { return a.m_Key > b.m_Key; });
}

// ---------------------------------------------------------------------------
// Championship points and progress.
bool CSalvorin::FinishChampionshipRace(const RaceFinisherList& finishers,
                                       const RaceCompetitorList& competitors)
{
    const u32 c = m_CurrentChampionship;
    if (c == 0 || c > BoatClassCount)
        return false;
    RaceResultList list;
    // With no finishers the progress does not change; the overload without arguments records this
    // in m_UncountedChampionship.
    if (!BuildRaceResults(list, finishers, competitors))
        return false;
    SortRaceResults(list);
    for (u32 i = 0; i < list.GetCount(); ++i)
        list[i].m_PlayerInfo->m_Score = i < SetSize ? s_ChampionshipPoints[i] : 0;
    COrqPlayerInfo** participants = m_CurrentPlayerInfos.GetData();
    // Only current participants add to their cumulative score, whether or not they were listed.
    for (u32 i = 0; i < m_CurrentPlayerInfos.GetCount(); ++i)
        participants[i]->m_CumuledScore += participants[i]->m_Score;

    u32& progress = m_ChampionshipProgress[c - 1];
    // ChampionshipFinished stays once reached. Example: with three races, progress goes 0 to 1 to
    // 2 and then to ChampionshipFinished after the third race.
    if (progress != ChampionshipFinished)
    {
        progress += 1;
        if (progress >= m_ChampRaceCount)
            progress = ChampionshipFinished;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Network points.
void CSalvorin::MarkNetParticipants()
{
    // Each of the SetSize menu slots gets the mark if it sails in the current race and 0
    // otherwise.
    for (u32 i = 0; i < SetSize; ++i)
    {
        COrqPlayerInfo* info = GetMenuParticipant(i);
        if (info == nullptr)
            continue;
        info->m_Score = m_CurrentPlayerInfos.Contains(info) ? NetParticipantMark : 0;
    }
}

void CSalvorin::ClearNetParticipantMarks()
{
    for (u32 i = 0; i < SetSize; ++i)
    {
        COrqPlayerInfo* info = GetMenuParticipant(i);
        // Only the mark is cleared; any other score is kept.
        if (info != nullptr && info->m_Score == NetParticipantMark)
            info->m_Score = 0;
    }
}

// Scoring happens only with a master server session or with logging to a file, and only when there
// are finishers. Otherwise the marks are cleared and false is returned.
bool CSalvorin::ComputeRaceScores(const RaceFinisherList& finishers, const RaceCompetitorList& competitors)
{
    COrqNetMasterServer* session = GetMasterServer();
    RaceResultList list;
    if ((session == nullptr && m_ConfigLogScoresToFile == 0) ||
        !BuildRaceResults(list, finishers, competitors))
    {
        // A race left unscored must not list its leavers in a later one.
        ClearNetParticipantMarks();
        return false;
    }
    SortRaceResults(list);

    // A participant marked at the race's start and since gone from m_CurrentPlayerInfos keeps its
    // mark, because BuildRaceResults clears only current participants. These leavers are appended
    // after the sort with key 0.
    for (u32 i = 0; i < SetSize; ++i)
    {
        COrqPlayerInfo* info = GetMenuParticipant(i);
        if (info == nullptr || info->m_Score != NetParticipantMark)
            continue;
        info->m_RaceTimeText = "xxx";
        list.Add(SRaceResult{0, info});
    }

    // The table's last values go to the last places; a place beyond the
    // table (a list longer than eight) gets nothing.
    const u32 n = list.GetCount();
    // An entry inside the table takes index 8 - n + i. Example: with n = 3 the three entries take
    // indices 5, 6 and 7, so finishers get 2, 1 and 0. Only keys above 10, which means finishers,
    // score, so unfinished boats and leavers get 0.
    for (u32 i = 0; i < n; ++i)
    {
        const u32 slot = SetSize + i; // 8 + i, compared with n: index 8 - n + i
        const bool inTable = slot >= n && slot - n < SetSize;
        list[i].m_PlayerInfo->m_Score =
            list[i].m_Key > RacingKeyBase && inTable ? s_NetworkPoints[slot - n] : 0;
    }

    // Parallel arrays in the list's order, one login and one score per entry.
    CFastBuffer<CFastString> logins;
    CFastBuffer<u32> scores;
    for (const SRaceResult& entry : list)
    {
        logins.Add(entry.m_PlayerInfo->m_Login);
        scores.Add(entry.m_PlayerInfo->m_Score);
    }
    if (session != nullptr)
        session->HttpScoresResults(m_RaceDesc != nullptr ? m_RaceDesc->m_RaceId : MwId(), logins, scores);
    if (m_ConfigLogScoresToFile != 0)
        WriteScoresLog(list);
    return true;
}

CFastString CSalvorin::GetScoresLogName(const CFastString& regattaId)
{
    // Example: the id "a/b c" gives "Scores_a_b_c.txt". Only letters, digits, '-' and '_' are
    // kept, so the id cannot add path separators.
    CFastString name("Scores_");
    CFastString id = regattaId;
    char* chars = id.GetData();
    for (u32 i = 0; i < id.GetLength(); ++i)
    {
        const char ch = chars[i];
        const bool kept = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                          ch == '-' || ch == '_';
        if (!kept)
            chars[i] = '_';
    }
    name << id << ".txt";
    return name;
}

// The whole text is built before the file is opened. The result is false if opening fails or the
// stream reports a failure after the write.
bool CSalvorin::WriteScoresLog(const RaceResultList& list) const
{
    const COrqNetServerDesc* desc = m_RaceDesc;
    const CFastString regattaId = desc != nullptr ? desc->m_RaceId.GetName() : CFastString();
    CFastString text;
    CFastString a;
    CFastString b;
    {
        // The scope ends before the file is opened.
        CNumericLocaleScope locale;
        text.AppendFormat("RegattaId: %s\r\n", OneLine(regattaId, a));
        if (desc != nullptr)
        {
            text.AppendFormat("Name: %s\r\n", OneLine(desc->m_RegattaName, a));
            text.AppendFormat("BoatType: %d\r\n", static_cast<s32>(desc->m_BoatType));
            text.AppendFormat("Race: %d\r\n", static_cast<s32>(desc->m_FleetRace));
            text.AppendFormat("Site: %d\r\n", static_cast<s32>(desc->m_Site));
            text.AppendFormat("WindForce: %d\r\n", static_cast<s32>(desc->m_WindForce));
            text.AppendFormat("Length: %d\r\n", static_cast<s32>(desc->m_Length));
            text.AppendFormat("Weather: %d\r\n", static_cast<s32>(desc->m_Weather));
            text.AppendFormat("StartTime: %d\r\n", static_cast<s32>(desc->m_StartDelay));
            text.AppendFormat("DifficultyLevel: %d\r\n", static_cast<s32>(desc->m_Level));
        }
        // After the header comes one row per entry in list order, and its Score holds the points
        // just given.
        text << "\r\n\r\nLogin ; Name ; Time ; Score\r\n";
        for (const SRaceResult& entry : list)
        {
            const COrqPlayerInfo* info = entry.m_PlayerInfo;
            CFastString c;
            OneLine(info->m_Login, a);
            OneLine(info->m_Name, b);
            text.AppendFormat("%s ; %s ; %s ; %d\r\n", a.GetText(), b.GetText(),
                              OneLine(info->m_RaceTimeText, c), static_cast<s32>(info->m_Score));
        }
    }

    const CFastString name = GetScoresLogName(regattaId);
    CSystemFileStream file;
    if (file.Open(name.GetText(), true, false, true) == 0)
        return false;
    file.Write(text.GetText(), text.GetLength());
    // The failure state is read before Close.
    const bool written = !file.HasFailed();
    file.Close();
    return written;
}

// ---------------------------------------------------------------------------
// The forms the race's leaving calls: the finishing results of the race's
// rules engine and the competitors of its referee (none without them).
namespace
{
// The current referee is used only if no referee is given or the given one is that same referee.
// Otherwise the result is null, and the callers pass an empty competitor list.
const COrqReferee* RaceReferee(CMwNod* referee)
{
    COrqReferee* current = COrqReferee::GetCurrent();
    return current != nullptr && (referee == nullptr || referee == current) ? current : nullptr;
}

const CSalvorin::RaceFinisherList* RaceFinishers(CMwNod* ruleEngine, const COrqReferee* referee)
{
    // A rule engine given directly wins over the referee's own, and only an ISAF rule engine
    // provides results.
    CMwNod* engine = ruleEngine != nullptr ? ruleEngine
                     : referee != nullptr  ? referee->m_RulesEngine.Get()
                                           : nullptr;
    if (engine == nullptr || !engine->IsKindOf(COrqISAFRuleEngine::ClassId))
        return nullptr;
    return &static_cast<COrqISAFRuleEngine*>(engine)->m_Results;
}
} // namespace

void CSalvorin::FinishChampionshipRace()
{
    const RaceFinisherList noFinishers;
    const RaceCompetitorList noCompetitors;
    const COrqReferee* referee = RaceReferee(m_Referee.Get());
    const RaceFinisherList* finishers = RaceFinishers(m_RuleEngine.Get(), referee);
    const bool counted = FinishChampionshipRace(finishers != nullptr ? *finishers : noFinishers,
                                                referee != nullptr ? referee->m_Competitors : noCompetitors);
    // Holds the current championship when the race could not be counted, and 0 when it was.
    m_UncountedChampionship = counted ? 0 : m_CurrentChampionship;
}

void CSalvorin::ComputeRaceScores()
{
    const RaceFinisherList noFinishers;
    const RaceCompetitorList noCompetitors;
    const COrqReferee* referee = RaceReferee(m_Referee.Get());
    const RaceFinisherList* finishers = RaceFinishers(m_RuleEngine.Get(), referee);
    // The result is not used here; a refused scoring has already cleared the marks.
    ComputeRaceScores(finishers != nullptr ? *finishers : noFinishers,
                      referee != nullptr ? referee->m_Competitors : noCompetitors);
}

void CSalvorin::RecordChallengeRace()
{
    const RaceFinisherList noFinishers;
    const RaceCompetitorList noCompetitors;
    const COrqReferee* referee = RaceReferee(m_Referee.Get());
    const RaceFinisherList* finishers = RaceFinishers(m_RuleEngine.Get(), referee);
    RecordChallengeRace(finishers != nullptr ? *finishers : noFinishers,
                        referee != nullptr ? referee->m_Competitors : noCompetitors,
                        referee != nullptr ? referee->m_RaceClock : COrqReferee::RaceClockBeforeUpdate);
}
