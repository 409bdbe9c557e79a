// COrqChallengeRoom: the set-up screen's model of a competition. Which
// competition (fleet championship, match-race tournament or sponsored cup),
// whether its dimensions follow the number of players (Automatic) or are set
// by hand (Manual), the players in entry order, and the totals that configure
// the competition. Menus drive it through its members and two actions;
// starting it fills the free places with computer players, enters everybody,
// builds the schedule and hands the competition to the game object, which
// starts the first race.
//
// Setting a player's PlayerType through the room stores "Computer" whenever
// the totals cannot be recomputed at that moment (Manual mode, no players, a
// championship with more than two humans).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

#include "regatta/OrqChallenge.h"
#include "regatta/OrqPlayerInfo.h"

class CSalvorin;

class COrqChallengeRoom : public CMwNod
{
    MW_DECLARE_CLASS(COrqChallengeRoom, 0x21018000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 MemberMode = ClassId;
    static constexpr u32 MemberChallengeType = ClassId + 1;
    static constexpr u32 MemberPlayers = ClassId + 2;
    static constexpr u32 MemberTotalPlayerPerMatch = ClassId + 3;
    static constexpr u32 MemberTotalFinalStep = ClassId + 4;
    static constexpr u32 MemberTotalPlayer = ClassId + 5;
    static constexpr u32 MemberValidateChallenge = ClassId + 6;
    static constexpr u32 MemberStartChallenge = ClassId + 7;
    static constexpr u32 MemberChallenge = ClassId + 8;

    enum EMode : u32
    {
        Mode_Automatic = 0,
        Mode_Manual = 1,
    };
    enum EChallengeType : u32
    {
        ChallengeType_Championship = 0,
        ChallengeType_Tournament = 1,
        ChallengeType_Ardecup = 2,
    };
    // The races of a championship configured by the room.
    static constexpr u32 ChampionshipRaces = 4;

    // Made by its class record (the menus): the one game object is its game.
    COrqChallengeRoom();
    // Made by the game, which hands itself over.
    explicit COrqChallengeRoom(CSalvorin* game);
    ~COrqChallengeRoom() override;
    COrqChallengeRoom(const COrqChallengeRoom&) = delete;
    COrqChallengeRoom& operator=(const COrqChallengeRoom&) = delete;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // The member sets of Mode and ChallengeType: store, (replace the
    // competition,) recompute the totals.
    void SetMode(u32 mode);
    void SetChallengeType(u32 type);

    // A new computer player "Player<n>" whose Id is the player count.
    COrqPlayerInfo* AddPlayer();
    // Takes the player out (the last one takes its place) and out of the
    // game's race participants, releases it, recomputes the totals.
    void RemovePlayer(COrqPlayerInfo* info);
    // Recomputes the totals from the players (Automatic mode) and configures
    // the competition: the configuration's answer; 0 when nothing was done
    // (Manual mode, no players, more than two humans in a championship);
    // 1 for a type without competition.
    u32 UpdateTotals();
    // Configures the competition with the current totals: its answer; 0
    // without a competition.
    u32 ValidateChallenge();
    // Fills the free places with "Computer<i>" players, enters the first
    // TotalPlayer players, builds the schedule, makes them the game's race
    // participants, hands the competition over and starts its first race.
    // 0 (nothing handed over) without a competition or when the schedule
    // gives no match.
    u32 StartChallenge();

    // The game object the room hands its competition to (the one it was made
    // with; tests set their own or none).
    void SetGame(CSalvorin* game) { m_Game = game; }
    CSalvorin* GetGame() const { return m_Game; }

    u32 GetMode() const { return m_Mode; }
    u32 GetChallengeType() const { return m_ChallengeType; }
    const CFastBuffer<CMwNodRef<COrqPlayerInfo>>& GetPlayers() const { return m_PlayerInfos; }
    u32 GetTotalPlayerPerMatch() const { return m_TotalPlayerPerMatch; }
    u32 GetTotalFinalStep() const { return m_TotalFinalStep; }
    u32 GetTotalPlayer() const { return m_TotalPlayer; }
    COrqChallenge* GetChallenge() const { return m_Challenge.Get(); }
    void SetTotalPlayerPerMatch(u32 count) { m_TotalPlayerPerMatch = count; }
    void SetTotalFinalStep(u32 count) { m_TotalFinalStep = count; }
    void SetTotalPlayer(u32 count) { m_TotalPlayer = count; }

private:
    u32 SetPlayersElement(CMwMemberPath* path, const void* value);
    u32 Configure();

    u32 m_Mode = Mode_Automatic;
    u32 m_ChallengeType = ChallengeType_Championship;
    CFastBuffer<CMwNodRef<COrqPlayerInfo>> m_PlayerInfos;
    u32 m_TotalPlayerPerMatch = 2;
    u32 m_TotalFinalStep = 0;
    u32 m_TotalPlayer = 0;
    CMwNodRef<COrqChallenge> m_Challenge;
    CSalvorin* m_Game = nullptr; // not counted: the game object outlives its rooms
};
