// COrqChallengeArdecup: the sponsored cup, sailed one against one. A double
// round robin between all entrants, then a double-elimination playoff between
// the best eight (the first four in a winners bracket, the next four in a
// losers bracket), a final, and a last match of the cup's winner against the
// defender, the holder of the cup. The playoff and the last matches are built
// as the results come in.
//
// The defender is a record of its own, not one of the entrants: entries of
// the defender match point at it, and its id (666) finds it. When an entrant
// beats it, the record takes the winner's name, points and time and keeps its
// id, so that every record has one owner.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "regatta/OrqChallenge.h"

class COrqChallengeArdecup : public COrqChallenge
{
    MW_DECLARE_CLASS(COrqChallengeArdecup, 0x21016000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(COrqChallenge, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_ReadWrite},
                  {ClassId + 4, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkPlayoff = ClassId;
    static constexpr u32 ChunkWinnersPool = ClassId + 1;
    static constexpr u32 ChunkLosersPool = ClassId + 2;
    static constexpr u32 ChunkRanking = ClassId + 3;
    static constexpr u32 ChunkRounds = ClassId + 4;

    static constexpr u32 MemberRoundsByMatchBeforeFinal = ClassId;
    static constexpr u32 MemberRoundsByMatchFinal = ClassId + 1;
    static constexpr u32 MemberRoundsByMatchACup = ClassId + 2;

    static constexpr u32 DefenderId = 666;
    static const char* const s_DefenderName;
    static constexpr u32 DefaultEntrantCount = 22;
    static const char* const s_DefaultEntrantNames[DefaultEntrantCount];
    // The playoff takes the best eight of the round robin.
    static constexpr u32 PlayoffEntrants = 8;

    enum EPhase : u32
    {
        Phase_RoundRobin = 0,
        Phase_WinnersBracket = 1,
        Phase_LosersBracket = 2,
        Phase_LosersSecond = 3,
        Phase_Final = 4,
        Phase_Defender = 5,
    };

    COrqChallengeArdecup();
    ~COrqChallengeArdecup() override;

    // Keeps the player count when it is above 8; false and nothing changed
    // otherwise.
    bool Configure(u32 players);

    // The double round robin. Below eight entrants (no playoff to fill) it
    // builds nothing; an odd count rests one entrant in each step.
    void BuildSteps() override;
    // Two drawn times; the smaller wins, equal times going to the first
    // entry. Winner 1 point, loser 0.
    void SimulateMatch(SOrqChallengeMatch* match) override;
    void RecordMatchResult(const SOrqChallengeResult& result) override;
    // 1 for the winner, 0 for the others.
    u32 GetPlacePoints(u32 place, u32 count) const override;
    // The 22 default opponents (ids 0 to 21), a new defender, the schedule.
    void CreateDefaultEntrants() override;
    // The defender for its id, else the entrants' search.
    SOrqChallengeEntrant* FindEntrant(u32 id) const override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    u32 GetPlayersPerMatch() const { return m_PlayersPerMatch; }
    u32 GetPhase() const { return m_Phase; }
    SOrqChallengeMatch* GetBoundaryMatch() const { return m_BoundaryMatch; }
    const SOrqChallengeEntrant& GetDefender() const { return m_Defender; }
    const SOrqChallengeEntrantList& GetWinnersPool() const { return m_WinnersPool; }
    const SOrqChallengeEntrantList& GetLosersPool() const { return m_LosersPool; }
    const SOrqChallengeEntrantList& GetRanking() const { return m_Ranking; }
    u32 GetRoundsByMatchBeforeFinal() const { return m_RoundsByMatchBeforeFinal; }
    u32 GetRoundsByMatchFinal() const { return m_RoundsByMatchFinal; }
    u32 GetRoundsByMatchACup() const { return m_RoundsByMatchACup; }

protected:
    // Entries of the defender match are written with NoIndex.
    SOrqChallengeEntrant* EntrantOfEntryIndex(u32 index) const override;

private:
    void ResetDefender();
    // A new match of a and b in the step.
    SOrqChallengeMatch* AddPair(SOrqChallengeStep* step, SOrqChallengeEntrant* a, SOrqChallengeEntrant* b);
    // A new match of the step with two entrants drawn at random from the
    // pool, logged "%s %s".
    void DrawPair(SOrqChallengeStep* step, SOrqChallengeEntrantList& pool);
    // A new match of the step with the pool's next two entrants, logged
    // "%s Vs %s".
    void TakePair(SOrqChallengeStep* step, SOrqChallengeEntrantList& pool);
    void SortRanking();
    void LogRanking() const;
    void EndRoundRobin();
    void EndWinnersMatches();
    void EndLosersMatches();
    void EndLosersSecondMatches();
    void ArchivePlayoff(CClassicArchive& ar);
    void ArchiveRounds(CClassicArchive& ar);

    u32 m_PlayersPerMatch = 0;
    u32 m_Phase = 0;
    SOrqChallengeMatch* m_BoundaryMatch = nullptr; // not owned
    SOrqChallengeEntrant m_Defender;
    SOrqChallengeEntrantList m_WinnersPool; // not owned
    SOrqChallengeEntrantList m_LosersPool;  // not owned
    SOrqChallengeEntrantList m_Ranking;     // not owned
    u32 m_RoundsByMatchBeforeFinal = 7;
    u32 m_RoundsByMatchFinal = 9;
    u32 m_RoundsByMatchACup = 9;
};
