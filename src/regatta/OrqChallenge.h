// COrqChallenge: the common base of the game's competitions over several
// races between a fixed list of entrants. It holds the entrants with their
// accumulated points and times, the races to sail and the schedule: steps,
// each a list of matches, each a list of entries (an entrant with what it
// scored in that match). The game asks it for the current match, reports the
// result and moves on; a match sailed by computers only can be simulated.
//
// The base gives the bookkeeping, the navigation, the random draw and the
// archive; each competition builds its own schedule and reacts to results.
// The plain records below are owned by the challenge (entrants, races,
// steps) or by their step and match; they refer to each other by pointer.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CClassicArchive;

// One entrant: its number (for players the participant's Id), its name and
// what it accumulated over every recorded match. Points wrap modulo 2^32,
// so negative match points subtract.
struct SOrqChallengeEntrant
{
    u32 m_Id = 0;
    CFastString m_Name;
    u32 m_Points = 0;
    f32 m_Time = 0.0f;
};

// One race to sail: the site index and the site's name.
struct SOrqChallengeRace
{
    u32 m_Site = 0;
    CFastString m_Name;
};

// An entrant's place in a match, with what it scored there (0 until the
// match's result is recorded).
struct SOrqChallengeMatchEntry
{
    SOrqChallengeEntrant* m_Entrant = nullptr; // not owned
    u32 m_Points = 0;
    f32 m_Time = 0.0f;
};

// One match: pending until its result is recorded; owns its entries.
struct SOrqChallengeMatch
{
    SOrqChallengeMatch() = default;
    SOrqChallengeMatch(const SOrqChallengeMatch&) = delete;
    SOrqChallengeMatch& operator=(const SOrqChallengeMatch&) = delete;
    ~SOrqChallengeMatch();

    u32 m_Pending = 1;
    SOrqChallengeRace* m_Race = nullptr; // not owned; none: no race chosen
    CFastBuffer<SOrqChallengeMatchEntry*> m_Entries;
};

// One step of the schedule: its matches, in order (owned).
struct SOrqChallengeStep
{
    SOrqChallengeStep() = default;
    SOrqChallengeStep(const SOrqChallengeStep&) = delete;
    SOrqChallengeStep& operator=(const SOrqChallengeStep&) = delete;
    ~SOrqChallengeStep();

    CFastBuffer<SOrqChallengeMatch*> m_Matches;
};

// One line of a match result: the entrant's Id and what it scored.
struct SOrqChallengeResultRecord
{
    u32 m_Id = 0;
    u32 m_Points = 0;
    f32 m_Time = 0.0f;
};

// A match result: the records in finishing order, the winner first. The
// caller owns the records.
struct SOrqChallengeResult
{
    u32 m_Count = 0;
    SOrqChallengeResultRecord* const* m_Records = nullptr;
};

// What the game builds the current race from.
struct SOrqChallengeMatchInfo
{
    SOrqChallengeRace* m_Race = nullptr;
    CFastBuffer<SOrqChallengeEntrant*> m_Entrants;
};

using SOrqChallengeEntrantList = CFastBuffer<SOrqChallengeEntrant*>;

class COrqChallenge : public CMwNod
{
    MW_DECLARE_CLASS(COrqChallenge, 0x21014000)
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkEntrants = ClassId;
    static constexpr u32 ChunkSteps = ClassId + 1;
    static constexpr u32 ChunkCurrent = ClassId + 2;
    // The index written for a step or match that is in no list.
    static constexpr u32 NoIndex = 0xFFFFFFFFu;

    COrqChallenge();
    ~COrqChallenge() override;
    COrqChallenge(const COrqChallenge&) = delete;
    COrqChallenge& operator=(const COrqChallenge&) = delete;

    // ---- What each competition gives ----
    // Builds the schedule from the entrants and sets the current step and
    // match. Nothing here.
    virtual void BuildSteps();
    // Computes a result for a match sailed by computers and records it.
    // Nothing here.
    virtual void SimulateMatch(SOrqChallengeMatch* match);
    // Records the result into the current match and the entrants; the
    // competitions react after calling this.
    virtual void RecordMatchResult(const SOrqChallengeResult& result);
    // The competition's default computer opponents, then the schedule.
    // Nothing here.
    virtual void CreateDefaultEntrants();
    // The first entrant of that Id, or null.
    virtual SOrqChallengeEntrant* FindEntrant(u32 id) const;
    // The first entry of the match for that entrant, or null.
    virtual SOrqChallengeMatchEntry* FindMatchEntry(SOrqChallengeMatch* match,
                                                    const SOrqChallengeEntrant* entrant) const;
    // The points the competition gives the entrant placed `place` (0 for
    // the winner) in a match of `count` entrants, sailed or simulated. 0 here.
    virtual u32 GetPlacePoints(u32 place, u32 count) const;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Building ----
    SOrqChallengeEntrant* AddEntrant(u32 id, const CFastString& name);
    SOrqChallengeRace* AddRace(u32 site, const CFastString& name);
    SOrqChallengeStep* AddStep();
    SOrqChallengeMatch* AddMatch(SOrqChallengeStep* step);
    SOrqChallengeMatchEntry* AddMatchEntry(SOrqChallengeMatch* match, SOrqChallengeEntrant* entrant);
    // Moves count entrants (at most the pool's) from the pool into the match
    // as new entries: at random (index (r * n) >> 15 of the n left, the hole
    // filled with the pool's last entrant) or the first ones in order.
    void DrawEntrants(SOrqChallengeMatch* match, u32 count, SOrqChallengeEntrantList& pool, bool random);

    // ---- Navigation ----
    // The step after the current one (the first when the current one is in
    // no list) with its first match; 0 with Finished set after the last step.
    // With no step at all nothing changes and the answer is 0.
    u32 NextStep();
    // The next match of the current step, else NextStep.
    u32 NextMatch();
    // Unless finished: simulates the current match, then NextMatch.
    void SimulateCurrentMatch();
    // Records the current match from its finishing order (the records' Ids
    // and times, the winner first): each record takes the competition's
    // points for its place (GetPlacePoints). The current match stays.
    void RecordFinishingOrder(CFastBuffer<SOrqChallengeResultRecord>& records);
    // The current match's race and entrants in entry order; false (and an
    // empty answer) without a current match.
    bool GetCurrentMatchInfo(SOrqChallengeMatchInfo& out) const;

    // ---- Reading ----
    const SOrqChallengeEntrantList& GetEntrants() const { return m_Entrants; }
    const CFastBuffer<SOrqChallengeRace*>& GetRaces() const { return m_Races; }
    const CFastBuffer<SOrqChallengeStep*>& GetSteps() const { return m_Steps; }
    SOrqChallengeStep* GetCurrentStep() const { return m_CurrentStep; }
    SOrqChallengeMatch* GetCurrentMatch() const { return m_CurrentMatch; }
    void SetCurrentStep(SOrqChallengeStep* step) { m_CurrentStep = step; }
    void SetCurrentMatch(SOrqChallengeMatch* match) { m_CurrentMatch = match; }
    bool IsFinished() const { return m_Finished != 0; }
    u32 GetTotalPlayer() const { return m_TotalPlayer; }

    // Indices in the lists; NoIndex when not found.
    u32 IndexOfEntrant(const SOrqChallengeEntrant* entrant) const;
    u32 IndexOfStep(const SOrqChallengeStep* step) const;
    static u32 IndexOfMatch(const SOrqChallengeStep* step, const SOrqChallengeMatch* match);

protected:
    // Fails the chunk being read: a log line, then the archive's exception.
    [[noreturn]] static void FailChunk(const char* what, u32 value);
    // Fails when count elements of at least `words` words each cannot be in
    // the bytes left.
    static void CheckCount(CClassicArchive& ar, const char* what, u32 count, u32 words);
    // A list of entrant pointers as a count and each entrant's index in
    // Entrants; a read refuses an index that names no entrant.
    void ArchiveEntrantList(CClassicArchive& ar, SOrqChallengeEntrantList& list, const char* what);
    // A match as its step's index in Steps and its index in that step; none
    // is written as two NoIndex words and read back as none.
    void ArchiveMatchPosition(CClassicArchive& ar, SOrqChallengeMatch*& match, const char* what);
    // The entrant an entry read with that index designates: the entrant at
    // the index, or null (the chunk fails) when there is none. Competitions
    // with an entrant outside Entrants answer it for NoIndex.
    virtual SOrqChallengeEntrant* EntrantOfEntryIndex(u32 index) const;
    // A simulated match's records: each entry's Id with a time drawn for it
    // (r / 32767 + 0.5, r from the shared generator, entry order), then
    // sorted fastest first, equal times keeping their entry order. Points 0
    // (RecordFinishingOrder gives them).
    static void DrawSimulatedRecords(const SOrqChallengeMatch& match,
                                     CFastBuffer<SOrqChallengeResultRecord>& records);
    // RecordMatchResult over these records, in their order.
    void RecordRecords(CFastBuffer<SOrqChallengeResultRecord>& records);
    // Sorts entrants by points (read as signed: negative points rank last),
    // then by the smaller accumulated time; equal entrants keep their order.
    static void SortStandings(SOrqChallengeEntrantList& standings);
    // "Classement:" and one "%s -> TotalPoint:%d, TotalTime:%f" line an entrant.
    static void LogStandings(const SOrqChallengeEntrantList& standings);
    // One line of the text log, ended by "\r\n".
    static void LogText(const char* text);
    // The names of a match's entrants, one line "%s Vs %s" / "%s %s" apart:
    // the two first entries' names with the format given.
    static void LogPair(const char* format, const SOrqChallengeEntrant* a, const SOrqChallengeEntrant* b);

    CFastBuffer<SOrqChallengeRace*> m_Races;
    SOrqChallengeEntrantList m_Entrants;
    SOrqChallengeMatch* m_CurrentMatch = nullptr;
    SOrqChallengeStep* m_CurrentStep = nullptr;
    CFastBuffer<SOrqChallengeStep*> m_Steps;
    u32 m_Finished = 0;
    u32 m_TotalPlayer = 0;

private:
    void ArchiveEntrants(CClassicArchive& ar);
    void ArchiveSteps(CClassicArchive& ar);
    void ArchiveCurrent(CClassicArchive& ar);
};
