// COrqChallengeChampionship: the fleet championship. Every entrant sails
// every race together: each race is one step of one match, the entrants
// drawn in a new order for each. Points and times accumulate, and the
// standings rank the entrants by points (as signed numbers), then by the
// smaller accumulated time.
#pragma once

#include "regatta/OrqChallenge.h"

class COrqChallengeChampionship : public COrqChallenge
{
    MW_DECLARE_CLASS(COrqChallengeChampionship, 0x21015000)
    MW_CHUNK_LIST(COrqChallenge, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkStandings = ClassId;
    // The most boats a match can hold.
    static constexpr u32 MaxPlayersPerMatch = 8;
    static constexpr u32 DefaultEntrantCount = 8;
    static const char* const s_DefaultEntrantNames[DefaultEntrantCount];

    COrqChallengeChampionship();
    ~COrqChallengeChampionship() override;

    // Checks the figures (none 0, enough players for a match, at most eight
    // a match) and keeps the player count; false and nothing changed when
    // they do not hold. The race count is only checked: the schedule follows
    // the races added.
    bool Configure(u32 players, u32 races, u32 playersPerMatch);

    void BuildSteps() override;
    void SimulateMatch(SOrqChallengeMatch* match) override;
    void RecordMatchResult(const SOrqChallengeResult& result) override;
    void CreateDefaultEntrants() override;
    // 6 for the winner, one less a place: 0 for the seventh, -1 (wrapping,
    // as points do) for an eighth boat.
    u32 GetPlacePoints(u32 place, u32 count) const override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // All entrants, best first once a result is recorded (not owned).
    const SOrqChallengeEntrantList& GetStandings() const { return m_Standings; }

private:
    void ArchiveStandings(CClassicArchive& ar);

    SOrqChallengeEntrantList m_Standings;
};
