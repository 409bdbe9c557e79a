// COrqMenuChallengeRoom: the widget of the challenge room's page. It drives
// the game's challenge room (made when the game holds none) through the
// room's members and actions: the competition ("Kind", the room's
// ChallengeType), whether its totals follow the players ("Mode"), the
// totals ("Entrants", "PerMatch", "Levels": TotalPlayer,
// TotalPlayerPerMatch, TotalFinalStep, set by hand in Manual mode only),
// eight player rows ("PlayerName1" .. 8, "PlayerType1" .. 8: the room's
// players' Name and PlayerType, set through the room so that its rule on
// human players applies), and the buttons "Add" (a player; the first one is
// the local player, human, under the player's name: the profile's, or else
// the one the race page shows; the others are computers, "Computer 1",
// "Computer 2" after their rows), "Remove" (the last player), "Validate"
// (the room's ValidateChallenge), "Start" (the free places filled with
// computers named alike, then the room's StartChallenge: a fresh
// competition of the kind, races added to a championship, refused when the
// totals make no competition) and "NextMatch" (the game sails the
// competition's next match). Beside them the "Status" line (the totals; after
// "Validate" its answer either way, until the players or the totals change)
// and the standings ("Standing1" .. 10: place, name, points).
//
// Each match sailed comes back to this page (the game shows it when a race
// of the room's competition is left), until the competition is over.
//
// Its texts (Texts, "|" between them) are those of the page's language, in
// ETextSlot order; a "%d" in a status text takes a number.
#pragma once

#include "regatta/OrqMenuObject.h"

#include "foundation/base/FastString.h"

class COrqChallenge;
class COrqChallengeRoom;
struct SOrqChallengeEntrant;

class COrqMenuChallengeRoom : public COrqMenuObject
{
    MW_DECLARE_CLASS(COrqMenuChallengeRoom, 0x21036000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(COrqMenuObject, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 PlayerRows = 8;
    static constexpr u32 StandingRows = 10;
    // The totals' choices run from 0 to these.
    static constexpr u32 MaxEntrants = 32;
    static constexpr u32 MaxPerMatch = 8;
    static constexpr u32 MaxLevels = 5;
    enum : u32
    {
        MemberKind = ClassId,
        MemberMode,
        MemberEntrants,
        MemberPerMatch,
        MemberLevels,
        MemberPlayerName1,                                  // .. + 7
        MemberPlayerType1 = MemberPlayerName1 + PlayerRows, // .. + 7
        MemberAdd = MemberPlayerType1 + PlayerRows,
        MemberRemove,
        MemberValidate,
        MemberStart,
        MemberNextMatch,
    };
    enum ETextSlot : u32
    {
        Text_Kind,
        Text_Mode,
        Text_Entrants,
        Text_PerMatch,
        Text_Levels,
        Text_Players,
        Text_Add,
        Text_Remove,
        Text_Validate,
        Text_Start,
        Text_NextMatch,
        Text_Standings,
        Text_KindChampionship,
        Text_KindTournament,
        Text_KindCup,
        Text_Automatic,
        Text_Manual,
        Text_Human,
        Text_Computer,
        Text_Ready,    // "%d entrants, %d a match"
        Text_Invalid,  // the totals make no competition
        Text_Running,  // "step %d, match %d"
        Text_Finished, // the competition is over
        Text_Valid,    // "valid: %d entrants, %d a match"
        Text_Locked,   // the players and totals are kept while it runs
        TextCount
    };
    // The validation's answer shown on the status line.
    enum EValidation : u32
    {
        Validation_None,
        Validation_Valid,
        Validation_Invalid,
    };
    // The races a championship of the room sails: the open sites in turn.
    static constexpr u32 ChampionshipRaceCount = 4;

    COrqMenuChallengeRoom();
    ~COrqMenuChallengeRoom() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The members from the room, the rows shown for its players, the status
    // line and the standings.
    void Update() override;

    // The game's room (made when none is held), or null without a game.
    static COrqChallengeRoom* GetRoom();
    // The room's competition when the game sails it now.
    static COrqChallenge* GetSailedChallenge();
    // Whether a competition of the room runs (sailed and not over): its
    // entrants are those it started with, so the players, the kind, the
    // mode and the totals stay as they are until it is over.
    static bool IsRosterLocked();

    // The actions.
    void AddPlayer();
    void RemovePlayer();
    u32 Validate();
    u32 Start();
    void NextMatch();

    // The texts; the choices' names follow them at once.
    void SetTexts(const char* texts);
    const CFastString& GetTexts() const { return m_Texts; }
    CFastString GetText(ETextSlot slot) const;
    // The status line and the standing lines as shown.
    CFastString FormatStatus() const;
    static void SortedEntrants(const COrqChallenge& challenge, SOrqChallengeEntrant** out, u32& count,
                               u32 capacity);

    u32 m_Kind = 0;
    u32 m_Mode = 0;
    u32 m_Entrants = 0;
    u32 m_PerMatch = 0;
    u32 m_Levels = 0;
    // The rows' members (one field each, the tables below name them by row).
    CFastString m_PlayerName1, m_PlayerName2, m_PlayerName3, m_PlayerName4;
    CFastString m_PlayerName5, m_PlayerName6, m_PlayerName7, m_PlayerName8;
    u32 m_PlayerType1 = 0, m_PlayerType2 = 0, m_PlayerType3 = 0, m_PlayerType4 = 0;
    u32 m_PlayerType5 = 0, m_PlayerType6 = 0, m_PlayerType7 = 0, m_PlayerType8 = 0;
    CFastString& PlayerName(u32 row) { return this->*s_NameFields[row]; }
    u32& PlayerType(u32 row) { return this->*s_TypeFields[row]; }
    u32 m_Validation = Validation_None;
    // A change refused while the competition runs: the status line says why
    // until the next match is sailed.
    bool m_LockRefused = false;

private:
    // A change refused while the competition runs: the notice and the
    // status line; true when refused.
    bool RefuseWhileLocked();
    // A set through the room's member path (the room's member, or the
    // member of player `index`); the dispatch's answer.
    static u32 SetRoomMember(u32 memberId, const void* value);
    static u32 SetPlayerMember(u32 index, u32 memberId, const void* value);
    // Player `index` named "Computer <index>" (in the page's language).
    void NameComputer(u32 index);
    void RefreshTexts();
    void ShowRows();

    CFastString m_Texts;

    static constexpr CFastString COrqMenuChallengeRoom::*s_NameFields[PlayerRows] = {
        &COrqMenuChallengeRoom::m_PlayerName1, &COrqMenuChallengeRoom::m_PlayerName2,
        &COrqMenuChallengeRoom::m_PlayerName3, &COrqMenuChallengeRoom::m_PlayerName4,
        &COrqMenuChallengeRoom::m_PlayerName5, &COrqMenuChallengeRoom::m_PlayerName6,
        &COrqMenuChallengeRoom::m_PlayerName7, &COrqMenuChallengeRoom::m_PlayerName8};
    static constexpr u32 COrqMenuChallengeRoom::*s_TypeFields[PlayerRows] = {
        &COrqMenuChallengeRoom::m_PlayerType1, &COrqMenuChallengeRoom::m_PlayerType2,
        &COrqMenuChallengeRoom::m_PlayerType3, &COrqMenuChallengeRoom::m_PlayerType4,
        &COrqMenuChallengeRoom::m_PlayerType5, &COrqMenuChallengeRoom::m_PlayerType6,
        &COrqMenuChallengeRoom::m_PlayerType7, &COrqMenuChallengeRoom::m_PlayerType8};
};
