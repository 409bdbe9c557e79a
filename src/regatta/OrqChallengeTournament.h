// COrqChallengeTournament: the match-race tournament. An optional qualifying
// stage of group matches, then an elimination bracket in which the first
// finishers of each match go on, two matches feeding one match of the next
// level, until a final whose winner wins the tournament. The bracket is built
// match by match as the results come in.
//
// The bracket size c = PlayersPerMatch x 2^(FinalSteps - 1) is the number of
// entrants in the first elimination level. With exactly c entrants the
// bracket starts at once; with more, a qualifying stage of d groups sends c / d
// entrants of each group on. A count that gives no whole schedule (fewer than
// c entrants, or no group count that divides c) builds nothing.
#pragma once

#include "regatta/OrqChallenge.h"

class COrqChallengeTournament : public COrqChallenge
{
    MW_DECLARE_CLASS(COrqChallengeTournament, 0x21017000)
    MW_CHUNK_LIST(COrqChallenge, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkBracket = ClassId;
    static constexpr u32 ChunkQualified = ClassId + 1;
    static constexpr u32 MaxPlayersPerMatch = 8;

    enum EPhase : u32
    {
        Phase_Qualifying = 0,
        Phase_Elimination = 1,
        Phase_Final = 2,
    };

    COrqChallengeTournament();
    ~COrqChallengeTournament() override;

    // Keeps the figures when they give a schedule for that many players:
    // 1 to 8 a match (an even count when there is more than one level), at
    // least one level, a bracket that fits in 32 bits, at least that many
    // players and, for more, a group count that divides the bracket. False
    // and nothing changed otherwise.
    bool Configure(u32 players, u32 finalSteps, u32 playersPerMatch);

    // Appends a new current step of `matches` matches drawn at random from
    // the first `total` entrants (the first total mod matches matches get one
    // more), logging each match.
    void MakeStep(u32 total, u32 matches, u32 perMatch);

    void BuildSteps() override;
    // Times drawn for each entry, the fastest first; each entrant scores the
    // number of entrants it beat.
    void SimulateMatch(SOrqChallengeMatch* match) override;
    void RecordMatchResult(const SOrqChallengeResult& result) override;
    void CreateDefaultEntrants() override;
    // The number of entrants the place beat: count - 1 for the winner.
    u32 GetPlacePoints(u32 place, u32 count) const override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The bracket size for these figures; false when a figure is 0 or the
    // size does not fit in 32 bits.
    static bool GetBracketSize(u32 playersPerMatch, u32 finalSteps, u32& size);
    // The qualifying groups for `entrants` above the bracket size: a / 8 for a
    // multiple of 8, else the first count from a / 8 + 1 that divides the
    // bracket. False when none up to the bracket size does.
    static bool GetGroupCount(u32 entrants, u32 bracket, u32& groups);

    u32 GetPlayersPerMatch() const { return m_PlayersPerMatch; }
    u32 GetFinalSteps() const { return m_FinalSteps; }
    u32 GetQualifiersPerMatch() const { return m_QualifiersPerMatch; }
    u32 GetPhase() const { return m_Phase; }
    SOrqChallengeMatch* GetBoundaryMatch() const { return m_BoundaryMatch; }
    const SOrqChallengeEntrantList& GetQualified() const { return m_Qualified; }

private:
    // Appends the first `count` finishers' entrants to Qualified.
    void QualifyFinishers(const SOrqChallengeResult& result, u32 count);
    void StartBracket();
    void AdvanceBracket();
    void LogMatch(u32 index, const SOrqChallengeMatch& match) const;
    void ArchiveBracket(CClassicArchive& ar);
    void ArchiveQualified(CClassicArchive& ar);

    u32 m_PlayersPerMatch = 2;
    u32 m_FinalSteps = 3;
    u32 m_QualifiersPerMatch = 0;
    u32 m_Phase = 0;
    SOrqChallengeMatch* m_BoundaryMatch = nullptr; // not owned
    SOrqChallengeEntrantList m_Qualified;          // not owned
};
