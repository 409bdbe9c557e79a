/*
 * Keeps the state of a challenge: entrants, races and steps, each step holding matches whose
 * entries point at entrants and carry that match's points and time. The challenge owns its steps,
 * entrants and races, steps own their matches and matches their entries, while entries only point
 * at entrants. A cursor of current step and match moves forward through NextMatch and NextStep,
 * and RecordMatchResult writes results into entries and adds them to entrant totals. Archiving
 * uses three chunks, entrants, steps naming entrants by index, then the cursor as indices; reading
 * resolves indices against what is already read and throws on counts or indices that cannot fit.
 */
#include "regatta/OrqChallenge.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "foundation/base/NumericLocale.h"

#include <algorithm>

MW_REGISTER_CLASS(COrqChallenge, CMwNod)

namespace
{
// The name every entrant read from an archive holds until its own is read.
const char* const s_PlaceholderName = "Vide";

// Deletes each element, then empties the list so no pointer to a deleted element stays in it.
template <class T>
void DeleteAll(CFastBuffer<T*>& list)
{
    for (T* element : list)
        delete element;
    list.Clear();
}

template <class T>
u32 IndexIn(const CFastBuffer<T*>& list, const T* element)
{
    // A null element is never searched for: it answers NoIndex like one that is absent.
    if (element == nullptr)
        return COrqChallenge::NoIndex;
    for (u32 i = 0; i < list.GetCount(); ++i)
        if (list[i] == element)
            return i;
    return COrqChallenge::NoIndex;
}
} // namespace

SOrqChallengeMatch::~SOrqChallengeMatch()
{
    DeleteAll(m_Entries);
}

SOrqChallengeStep::~SOrqChallengeStep()
{
    DeleteAll(m_Matches);
}

COrqChallenge::COrqChallenge() = default;

COrqChallenge::~COrqChallenge()
{
    // The cursor is cleared first, since it points into the steps deleted below.
    m_CurrentMatch = nullptr;
    m_CurrentStep = nullptr;
    DeleteAll(m_Steps);
    DeleteAll(m_Entrants);
    DeleteAll(m_Races);
}

// ---------------------------------------------------------------------------
void COrqChallenge::BuildSteps() {}

void COrqChallenge::SimulateMatch(SOrqChallengeMatch*) {}

void COrqChallenge::CreateDefaultEntrants() {}

u32 COrqChallenge::GetPlacePoints(u32, u32) const
{
    return 0;
}

void COrqChallenge::RecordMatchResult(const SOrqChallengeResult& result)
{
    const u32 stepIndex = IndexOfStep(m_CurrentStep);
    const u32 matchIndex = IndexOfMatch(m_CurrentStep, m_CurrentMatch);
    LogLine.Clear();
    LogLine.AppendFormat("Match Result : Step:%d Match:%d\r\n", static_cast<s32>(stepIndex),
                         static_cast<s32>(matchIndex));
    LogFlush();

    // This first pass only logs each record; scores are applied in the second pass. Null records
    // are skipped in both.
    for (u32 i = 0; i < result.m_Count; ++i)
    {
        const SOrqChallengeResultRecord* record = result.m_Records[i];
        if (record == nullptr)
            continue;
        const SOrqChallengeEntrant* entrant = FindEntrant(record->m_Id);
        CNumericLocaleScope locale;
        LogLine.Clear();
        LogLine.AppendFormat("%s Point:%d Time:%f\r\n", entrant != nullptr ? entrant->m_Name.GetText() : "",
                             static_cast<s32>(record->m_Points), static_cast<double>(record->m_Time));
        LogFlush();
    }

    for (u32 i = 0; i < result.m_Count; ++i)
    {
        const SOrqChallengeResultRecord* record = result.m_Records[i];
        if (record == nullptr)
            continue;
        SOrqChallengeEntrant* entrant = FindEntrant(record->m_Id);
        SOrqChallengeMatchEntry* entry =
            entrant != nullptr ? FindMatchEntry(m_CurrentMatch, entrant) : nullptr;
        // An entrant that is unknown or not in this match scores nothing.
        if (entry == nullptr)
            continue;
        // The entry's points and time are replaced but the entrant's totals are added to, so
        // recording the same match twice counts it twice in the totals.
        entry->m_Points = record->m_Points;
        entry->m_Time = record->m_Time;
        entrant->m_Points += record->m_Points;
        entrant->m_Time += record->m_Time;
    }

    // The current match is marked done (m_Pending 0) even when no record matched one of its
    // entries.
    if (m_CurrentMatch != nullptr)
        m_CurrentMatch->m_Pending = 0;
}

SOrqChallengeEntrant* COrqChallenge::FindEntrant(u32 id) const
{
    // With repeated ids, the first entrant added is found.
    for (SOrqChallengeEntrant* entrant : m_Entrants)
        if (entrant->m_Id == id)
            return entrant;
    return nullptr;
}

SOrqChallengeMatchEntry* COrqChallenge::FindMatchEntry(SOrqChallengeMatch* match,
                                                       const SOrqChallengeEntrant* entrant) const
{
    if (match == nullptr)
        return nullptr;
    for (SOrqChallengeMatchEntry* entry : match->m_Entries)
        if (entry->m_Entrant == entrant)
            return entry;
    return nullptr;
}

// ---------------------------------------------------------------------------
SOrqChallengeEntrant* COrqChallenge::AddEntrant(u32 id, const CFastString& name)
{
    // The challenge owns the new entrant and deletes it in its destructor; ids are not checked for
    // repeats.
    SOrqChallengeEntrant* entrant = new SOrqChallengeEntrant;
    entrant->m_Id = id;
    entrant->m_Name = name;
    m_Entrants.Add(entrant);
    return entrant;
}

SOrqChallengeRace* COrqChallenge::AddRace(u32 site, const CFastString& name)
{
    SOrqChallengeRace* race = new SOrqChallengeRace;
    race->m_Site = site;
    race->m_Name = name;
    m_Races.Add(race);
    return race;
}

SOrqChallengeStep* COrqChallenge::AddStep()
{
    SOrqChallengeStep* step = new SOrqChallengeStep;
    m_Steps.Add(step);
    return step;
}

SOrqChallengeMatch* COrqChallenge::AddMatch(SOrqChallengeStep* step)
{
    // Without a step there is nothing to own the match, so none is made.
    if (step == nullptr)
        return nullptr;
    SOrqChallengeMatch* match = new SOrqChallengeMatch;
    step->m_Matches.Add(match);
    return match;
}

SOrqChallengeMatchEntry* COrqChallenge::AddMatchEntry(SOrqChallengeMatch* match,
                                                      SOrqChallengeEntrant* entrant)
{
    if (match == nullptr)
        return nullptr;
    // The entry points at the entrant without owning it; a null entrant is accepted.
    SOrqChallengeMatchEntry* entry = new SOrqChallengeMatchEntry;
    entry->m_Entrant = entrant;
    match->m_Entries.Add(entry);
    return entry;
}

void COrqChallenge::DrawEntrants(SOrqChallengeMatch* match, u32 count, SOrqChallengeEntrantList& pool,
                                 bool random)
{
    if (match == nullptr)
        return;
    // Drawing more than the pool holds takes the whole pool.
    if (count > pool.GetCount())
        count = pool.GetCount();
    if (random)
    {
        for (u32 i = 0; i < count; ++i)
        {
            const u32 n = pool.GetCount();
            const u32 r = GetMwRandom().Next();
            // Scales the draw to the pool: with n = 5 and r = 20000, 100000 >> 15 gives 3. For any
            // r below 32768 the index stays below n.
            const u32 index = static_cast<u32>((static_cast<u64>(r) * n) >> 15);
            AddMatchEntry(match, pool[index]);
            // The last element fills the hole, so no shifting is needed, but the pool's order
            // changes.
            pool[index] = pool[n - 1];
            pool.RemoveLast();
        }
        return;
    }
    // In order: the first count entrants join the match and the rest move down, keeping their
    // order.
    for (u32 i = 0; i < count; ++i)
        AddMatchEntry(match, pool[i]);
    const u32 left = pool.GetCount() - count;
    for (u32 i = 0; i < left; ++i)
        pool[i] = pool[i + count];
    pool.SetCount(left);
}

// ---------------------------------------------------------------------------
u32 COrqChallenge::NextStep()
{
    const u32 count = m_Steps.GetCount();
    if (count == 0)
        return 0;
    const u32 index = IndexOfStep(m_CurrentStep);
    // At the last step the challenge is finished and the cursor stays where it is.
    if (index == count - 1)
    {
        m_Finished = 1;
        return 0;
    }
    // With no current step the first step becomes current; the match cursor resets to that step's
    // first match, or null for a step with none.
    m_CurrentStep = m_Steps[index == NoIndex ? 0 : index + 1];
    m_CurrentMatch = m_CurrentStep->m_Matches.GetCount() != 0 ? m_CurrentStep->m_Matches[0] : nullptr;
    return 1;
}

u32 COrqChallenge::NextMatch()
{
    if (m_CurrentStep == nullptr)
        return NextStep();
    const CFastBuffer<SOrqChallengeMatch*>& matches = m_CurrentStep->m_Matches;
    const u32 index = IndexOfMatch(m_CurrentStep, m_CurrentMatch);
    // A current match not found in the step counts as before the first, so the first match is
    // taken.
    const u32 next = index == NoIndex ? 0 : index + 1;
    if (next >= matches.GetCount())
        return NextStep();
    m_CurrentMatch = matches[next];
    return 1;
}

void COrqChallenge::SimulateCurrentMatch()
{
    // Once finished, or with no steps, nothing is simulated and the cursor stays.
    if (m_Finished != 0 || m_Steps.GetCount() == 0)
        return;
    SimulateMatch(m_CurrentMatch);
    NextMatch();
}

void COrqChallenge::RecordFinishingOrder(CFastBuffer<SOrqChallengeResultRecord>& records)
{
    const u32 count = records.GetCount();
    // The records are in finishing order, so k is the place from 0 among count finishers.
    for (u32 k = 0; k < count; ++k)
        records[k].m_Points = GetPlacePoints(k, count);
    RecordRecords(records);
}

bool COrqChallenge::GetCurrentMatchInfo(SOrqChallengeMatchInfo& out) const
{
    // out is cleared first, so a false answer leaves it empty.
    out.m_Race = nullptr;
    out.m_Entrants.SetCount(0);
    if (m_CurrentMatch == nullptr)
        return false;
    out.m_Race = m_CurrentMatch->m_Race;
    for (const SOrqChallengeMatchEntry* entry : m_CurrentMatch->m_Entries)
        out.m_Entrants.Add(entry->m_Entrant);
    return true;
}

// ---------------------------------------------------------------------------
u32 COrqChallenge::IndexOfEntrant(const SOrqChallengeEntrant* entrant) const
{
    return IndexIn(m_Entrants, entrant);
}

u32 COrqChallenge::IndexOfStep(const SOrqChallengeStep* step) const
{
    return IndexIn(m_Steps, step);
}

u32 COrqChallenge::IndexOfMatch(const SOrqChallengeStep* step, const SOrqChallengeMatch* match)
{
    return step != nullptr ? IndexIn(step->m_Matches, match) : NoIndex;
}

// ---------------------------------------------------------------------------
void COrqChallenge::FailChunk(const char* what, u32 value)
{
    CFastString text;
    text.Format("Challenge: %s %u does not fit the data read", what, value);
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
    throw CClassicBufferException(0, text);
}

void COrqChallenge::CheckCount(CClassicArchive& ar, const char* what, u32 count, u32 words)
{
    // A word takes four bytes in binary and at least one character in text.
    const u32 smallest = words * (ar.IsText() ? 1u : 4u);
    CClassicBuffer* buffer = ar.GetBuffer();
    // Dividing the remaining size, rather than multiplying the count, keeps large counts from
    // overflowing: with 100 bytes left in binary and 4 words per element, up to 6 elements fit
    // (100 / 16). A missing buffer fails too.
    if (buffer == nullptr || count > buffer->GetRemaining() / smallest)
        FailChunk(what, count);
}

u32 COrqChallenge::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Handled chunks answer 0; any other id goes to CMwNod.
    switch (chunkId)
    {
    case ChunkEntrants:
        ArchiveEntrants(ar);
        return 0;
    case ChunkSteps:
        ArchiveSteps(ar);
        return 0;
    case ChunkCurrent:
        ArchiveCurrent(ar);
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void COrqChallenge::ArchiveEntrants(CClassicArchive& ar)
{
    u32 count = m_Entrants.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (SOrqChallengeEntrant* entrant : m_Entrants)
        {
            ar.ArchiveNat32(&entrant->m_Id);
            ar.ArchiveString(&entrant->m_Name);
            ar.ArchiveNat32(&entrant->m_Points);
            ar.ArchiveReal(&entrant->m_Time);
        }
        return;
    }
    // Reading appends to the entrants already held; an entrant takes four words (id, name, points,
    // time).
    CheckCount(ar, "entrant count", count, 4);
    for (u32 i = 0; i < count; ++i)
    {
        SOrqChallengeEntrant* entrant = AddEntrant(0, CFastString(s_PlaceholderName));
        ar.ArchiveNat32(&entrant->m_Id);
        ar.ArchiveString(&entrant->m_Name);
        ar.ArchiveNat32(&entrant->m_Points);
        ar.ArchiveReal(&entrant->m_Time);
    }
}

void COrqChallenge::ArchiveSteps(CClassicArchive& ar)
{
    u32 stepCount = m_Steps.GetCount();
    ar.ArchiveNat32(&stepCount);
    if (ar.IsWriting())
    {
        for (SOrqChallengeStep* step : m_Steps)
        {
            u32 matchCount = step->m_Matches.GetCount();
            ar.ArchiveNat32(&matchCount);
            for (SOrqChallengeMatch* match : step->m_Matches)
            {
                ar.ArchiveBool(&match->m_Pending);
                u32 entryCount = match->m_Entries.GetCount();
                ar.ArchiveNat32(&entryCount);
                for (SOrqChallengeMatchEntry* entry : match->m_Entries)
                {
                    // An entry names its entrant by its index in m_Entrants; an entry with no
                    // entrant writes NoIndex, which reading refuses.
                    u32 index = IndexOfEntrant(entry->m_Entrant);
                    ar.ArchiveNat32(&index);
                    ar.ArchiveNat32(&entry->m_Points);
                    ar.ArchiveReal(&entry->m_Time);
                }
            }
        }
        return;
    }
    CheckCount(ar, "step count", stepCount, 1);
    for (u32 s = 0; s < stepCount; ++s)
    {
        SOrqChallengeStep* step = AddStep();
        u32 matchCount = 0;
        ar.ArchiveNat32(&matchCount);
        CheckCount(ar, "match count", matchCount, 2);
        for (u32 m = 0; m < matchCount; ++m)
        {
            SOrqChallengeMatch* match = AddMatch(step);
            u32 pending = 0;
            ar.ArchiveBool(&pending);
            // Any non-zero flag is read as 1.
            match->m_Pending = pending != 0 ? 1u : 0u;
            u32 entryCount = 0;
            ar.ArchiveNat32(&entryCount);
            CheckCount(ar, "entry count", entryCount, 3);
            for (u32 e = 0; e < entryCount; ++e)
            {
                u32 index = 0;
                ar.ArchiveNat32(&index);
                // Indices resolve against the entrants already read, so the entrants chunk has to
                // come first.
                SOrqChallengeEntrant* entrant = EntrantOfEntryIndex(index);
                if (entrant == nullptr)
                    FailChunk("entrant index", index);
                SOrqChallengeMatchEntry* entry = AddMatchEntry(match, entrant);
                ar.ArchiveNat32(&entry->m_Points);
                ar.ArchiveReal(&entry->m_Time);
            }
        }
    }
}

void COrqChallenge::ArchiveCurrent(CClassicArchive& ar)
{
    // The indices are computed before archiving so that writing stores the cursor; reading
    // overwrites them.
    u32 stepIndex = IndexOfStep(m_CurrentStep);
    u32 matchIndex = IndexOfMatch(m_CurrentStep, m_CurrentMatch);
    ar.ArchiveNat32(&stepIndex);
    ar.ArchiveNat32(&matchIndex);
    if (ar.IsWriting())
        return;

    SOrqChallengeStep* step = nullptr;
    SOrqChallengeMatch* match = nullptr;
    if (stepIndex != NoIndex)
    {
        if (stepIndex >= m_Steps.GetCount())
            FailChunk("current step index", stepIndex);
        step = m_Steps[stepIndex];
    }
    if (matchIndex != NoIndex)
    {
        // A match index needs a step to resolve in; a match index without a step is refused.
        if (step == nullptr || matchIndex >= step->m_Matches.GetCount())
            FailChunk("current match index", matchIndex);
        match = step->m_Matches[matchIndex];
    }
    m_CurrentStep = step;
    m_CurrentMatch = match;
}

SOrqChallengeEntrant* COrqChallenge::EntrantOfEntryIndex(u32 index) const
{
    return index < m_Entrants.GetCount() ? m_Entrants[index] : nullptr;
}

void COrqChallenge::ArchiveEntrantList(CClassicArchive& ar, SOrqChallengeEntrantList& list, const char* what)
{
    u32 count = list.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (const SOrqChallengeEntrant* entrant : list)
        {
            u32 index = IndexOfEntrant(entrant);
            ar.ArchiveNat32(&index);
        }
        return;
    }
    CheckCount(ar, what, count, 1);
    // Read into a separate list so that a bad index throws before list is changed.
    SOrqChallengeEntrantList read;
    read.SetCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        u32 index = 0;
        ar.ArchiveNat32(&index);
        if (index >= m_Entrants.GetCount())
            FailChunk(what, index);
        read[i] = m_Entrants[index];
    }
    list = read;
}

void COrqChallenge::ArchiveMatchPosition(CClassicArchive& ar, SOrqChallengeMatch*& match, const char* what)
{
    // A null match, or one held by no step, is written as two NoIndex values and read back as
    // null.
    u32 stepIndex = NoIndex;
    u32 matchIndex = NoIndex;
    if (ar.IsWriting())
    {
        // Steps searched in order: the first step holding the match.
        for (u32 s = 0; s < m_Steps.GetCount() && match != nullptr; ++s)
        {
            const u32 m = IndexOfMatch(m_Steps[s], match);
            if (m != NoIndex)
            {
                stepIndex = s;
                matchIndex = m;
                break;
            }
        }
    }
    ar.ArchiveNat32(&stepIndex);
    ar.ArchiveNat32(&matchIndex);
    if (ar.IsWriting())
        return;
    // Only both values at NoIndex mean no match; a single NoIndex goes through the range checks
    // below.
    if (stepIndex == NoIndex && matchIndex == NoIndex)
    {
        match = nullptr;
        return;
    }
    if (stepIndex >= m_Steps.GetCount())
        FailChunk(what, stepIndex);
    if (matchIndex >= m_Steps[stepIndex]->m_Matches.GetCount())
        FailChunk(what, matchIndex);
    match = m_Steps[stepIndex]->m_Matches[matchIndex];
}

void COrqChallenge::LogText(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

void COrqChallenge::LogPair(const char* format, const SOrqChallengeEntrant* a, const SOrqChallengeEntrant* b)
{
    LogLine.Clear();
    // format takes two strings, the names; a missing entrant prints as empty.
    LogLine.AppendFormat(format, a != nullptr ? a->m_Name.GetText() : "",
                         b != nullptr ? b->m_Name.GetText() : "");
    LogLine << "\r\n";
    LogFlush();
}

void COrqChallenge::DrawSimulatedRecords(const SOrqChallengeMatch& match,
                                         CFastBuffer<SOrqChallengeResultRecord>& records)
{
    const u32 count = match.m_Entries.GetCount();
    records.SetCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        const SOrqChallengeEntrant* entrant = match.m_Entries[i]->m_Entrant;
        records[i].m_Id = entrant != nullptr ? entrant->m_Id : 0;
        records[i].m_Points = 0;
        // A draw of 0 gives a time of 0.5 and a draw of 32767 gives 1.5.
        records[i].m_Time = static_cast<f32>(GetMwRandom().Next()) * (1.0f / 32767.0f) + 0.5f;
    }
    // Stable sort by ascending time: fastest entry first, ties in entry order, ready to pass on as
    // a finishing order.
    std::stable_sort(records.begin(), records.end(),
                     [](const SOrqChallengeResultRecord& a, const SOrqChallengeResultRecord& b)
                     { return a.m_Time < b.m_Time; });
}

void COrqChallenge::RecordRecords(CFastBuffer<SOrqChallengeResultRecord>& records)
{
    // RecordMatchResult takes pointers; these point into records and are only used during this
    // call.
    CFastBuffer<SOrqChallengeResultRecord*> pointers;
    pointers.SetCount(records.GetCount());
    for (u32 k = 0; k < records.GetCount(); ++k)
        pointers[k] = &records[k];
    SOrqChallengeResult result;
    result.m_Count = records.GetCount();
    result.m_Records = pointers.GetData();
    RecordMatchResult(result);
}

void COrqChallenge::SortStandings(SOrqChallengeEntrantList& standings)
{
    std::stable_sort(standings.begin(), standings.end(),
                     [](const SOrqChallengeEntrant* a, const SOrqChallengeEntrant* b)
                     {
                         // More points rank first, compared as signed; equal points rank the
                         // smaller total time first, and the stable sort keeps the given order on
                         // full ties.
                         const s32 pa = static_cast<s32>(a->m_Points);
                         const s32 pb = static_cast<s32>(b->m_Points);
                         if (pa != pb)
                             return pa > pb;
                         return a->m_Time < b->m_Time;
                     });
}

void COrqChallenge::LogStandings(const SOrqChallengeEntrantList& standings)
{
    // Entrants are logged in the order given; sort them first with SortStandings to get a ranking.
    LogText("Classement:");
    CNumericLocaleScope locale;
    for (const SOrqChallengeEntrant* entrant : standings)
    {
        LogLine.Clear();
        LogLine.AppendFormat("%s -> TotalPoint:%d, TotalTime:%f\r\n", entrant->m_Name.GetText(),
                             static_cast<s32>(entrant->m_Points), static_cast<double>(entrant->m_Time));
        LogFlush();
    }
}
