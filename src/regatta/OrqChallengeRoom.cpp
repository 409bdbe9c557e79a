/*
 * Holds the set-up state of a competition and turns it into a running one. Menu writes to Mode,
 * ChallengeType and Players elements come through VirtualSet. Mode and type changes, and each
 * player added or removed, rerun UpdateTotals, which in Automatic mode derives the totals from the
 * players and passes them to the competition's Configure. StartChallenge then fills and enters the
 * players and hands the built competition to the game object. The competition is held through a
 * counted reference and replaced whenever the type changes.
 */
#include "regatta/OrqChallengeRoom.h"

#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "regatta/OrqChallengeArdecup.h"
#include "regatta/OrqChallengeChampionship.h"
#include "regatta/OrqChallengeTournament.h"
#include "regatta/Salvorin.h"

MW_REGISTER_CLASS(COrqChallengeRoom, CMwNod)

namespace
{
// The names are indexed by the enum values, so their order must follow EMode and EChallengeType.
const char* const s_ModeNames[] = {"Automatic", "Manual"};
const char* const s_ChallengeTypeNames[] = {"Fleet Championship ", "MR Tournament", "Ardecup"};
constexpr u32 Rw = MwAccess_Read | MwAccess_Write;
// The VirtualSet flag sends writes of Mode, ChallengeType and Players to VirtualSet below instead
// of a plain store.
constexpr u32 RwSet = Rw | MwAccess_VirtualSet;
} // namespace

struct COrqChallengeRoom::SMwMembers
{
    using C = COrqChallengeRoom;
    static inline CMwMemberInfoEnum Mode = MwMemberEnum(MemberMode, "Mode", MW_FIELD(C, m_Mode), "Mode",
                                                        RwSet, MwToolFlags_Default, "", s_ModeNames);
    static inline CMwMemberInfoEnum ChallengeType =
        MwMemberEnum(MemberChallengeType, "ChallengeType", MW_FIELD(C, m_ChallengeType), "Challenge Type",
                     RwSet, MwToolFlags_Default, "", s_ChallengeTypeNames);
    static inline CMwMemberInfoContainer Players =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberPlayers, "Players",
                          MW_FIELD(C, m_PlayerInfos), "Players", RwSet, MwToolFlags_Default, Rw, "PlayerInfo",
                          &COrqPlayerInfo::s_MwClassInfo);
    static inline CMwMemberInfo TotalPlayerPerMatch =
        MwMemberValue(EMwType_Natural, MemberTotalPlayerPerMatch, "TotalPlayerPerMatch",
                      MW_FIELD(C, m_TotalPlayerPerMatch), "TotalPlayerPerMatch", Rw);
    static inline CMwMemberInfo TotalFinalStep =
        MwMemberValue(EMwType_Natural, MemberTotalFinalStep, "TotalFinalStep", MW_FIELD(C, m_TotalFinalStep),
                      "TotalFinaStep", Rw);
    static inline CMwMemberInfo TotalPlayer = MwMemberValue(EMwType_Natural, MemberTotalPlayer, "TotalPlayer",
                                                            MW_FIELD(C, m_TotalPlayer), "TotalPlayer", Rw);
    static inline CMwMemberInfoAction ValidateChallenge =
        MwMemberAction(MemberValidateChallenge, "ValidateChallenge", MW_ACTION(C, ValidateChallenge),
                       "ValidateChallenge", MwAccess_Write);
    static inline CMwMemberInfoAction StartChallenge =
        MwMemberAction(MemberStartChallenge, "StartChallenge", MW_ACTION(C, StartChallenge), "StartChallenge",
                       MwAccess_Write);
    static inline CMwMemberInfoClass Challenge =
        MwMemberClass(MemberChallenge, "Challenge", MW_FIELD(C, m_Challenge), "Challenge", MwAccess_Read,
                      MwToolFlags_Default, &COrqChallenge::s_MwClassInfo);
    // Challenge is read-only here: the competition changes only through ChallengeType.
    static inline CMwMemberInfo* const Table[] = {
        &Mode,           &ChallengeType, &Players,           &TotalPlayerPerMatch,
        &TotalFinalStep, &TotalPlayer,   &ValidateChallenge, &StartChallenge,
        &Challenge};
};
MW_REGISTER_MEMBERS(COrqChallengeRoom, COrqChallengeRoom::SMwMembers::Table)

// Made by its class record from the menus, where nothing can hand it the
// game: the game object is global here.
COrqChallengeRoom::COrqChallengeRoom() : COrqChallengeRoom(CSalvorin::Get()) {}

// Starts with a championship, matching the default ChallengeType, so a room has a competition
// until an unknown type is set.
COrqChallengeRoom::COrqChallengeRoom(CSalvorin* game) : m_Game(game)
{
    m_Challenge = new COrqChallengeChampionship;
}

COrqChallengeRoom::~COrqChallengeRoom()
{
    // Releases the competition before the players.
    m_Challenge = nullptr;
    m_PlayerInfos.Clear();
}

// ---------------------------------------------------------------------------
u32 COrqChallengeRoom::VirtualSet(CMwMemberPath* path, const void* value)
{
    u32 number = 0;
    switch (MwCurrentMemberId(path))
    {
    case MemberMode:
        if (!MwTakeValue(path, value, number))
            return MwParam_NullOrRange;
        SetMode(number);
        return MwParam_Ok;
    case MemberChallengeType:
        if (!MwTakeValue(path, value, number))
            return MwParam_NullOrRange;
        SetChallengeType(number);
        return MwParam_Ok;
    case MemberPlayers:
        return SetPlayersElement(path, value);
    default:
        return CMwNod::VirtualSet(path, value);
    }
}

u32 COrqChallengeRoom::SetPlayersElement(CMwMemberPath* path, const void* value)
{
    // Drops the Players member from the path so that the element index comes next.
    path->Pop(nullptr);
    u32 index = 0;
    // The list itself changes through AddPlayer and RemovePlayer only.
    if (!path->HasCurrent() || path->PopIndex(&index) != MwParam_Ok)
        return MwParam_NotFound;
    if (index >= m_PlayerInfos.GetCount())
        return MwParam_NullOrRange;
    if (!path->HasCurrent())
    {
        // The element itself: another record (counted) in its place.
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A null record is accepted and empties the slot; anything that is not a player info is
        // refused. The totals are not recomputed here.
        if (nod != nullptr && !nod->IsKindOf(COrqPlayerInfo::ClassId))
            return MwParam_NullOrRange;
        m_PlayerInfos[index] = static_cast<COrqPlayerInfo*>(nod);
        return MwParam_Ok;
    }
    CMwNodRef<COrqPlayerInfo> record = m_PlayerInfos[index];
    if (!record)
        return MwParam_NullOrRange;
    u32 computer = EOrqPlayerType_Computer;
    // UpdateTotals runs before the write, so it counts humans as they were: in a championship
    // already holding three humans, any PlayerType written becomes Computer. It also yields 0 when
    // the competition's Configure refuses the totals, which turns the write into Computer as well.
    if (MwCurrentMemberId(path) == COrqPlayerInfo::MemberPlayerType && UpdateTotals() == 0)
        value = &computer;
    return record->ParamSet(path, value);
}

void COrqChallengeRoom::SetMode(u32 mode)
{
    // Switching to Manual leaves the totals as they stood; UpdateTotals then returns at once.
    m_Mode = mode;
    UpdateTotals();
}

void COrqChallengeRoom::SetChallengeType(u32 type)
{
    m_ChallengeType = type;
    // The old competition is released first. An unknown type leaves the room without one, and
    // UpdateTotals then answers 1 when there are players, without configuring.
    m_Challenge = nullptr;
    switch (type)
    {
    case ChallengeType_Championship:
        m_Challenge = new COrqChallengeChampionship;
        break;
    case ChallengeType_Tournament:
        m_Challenge = new COrqChallengeTournament;
        break;
    case ChallengeType_Ardecup:
        m_Challenge = new COrqChallengeArdecup;
        break;
    default:
        break;
    }
    UpdateTotals();
}

// ---------------------------------------------------------------------------
COrqPlayerInfo* COrqChallengeRoom::AddPlayer()
{
    CMwNodRef<COrqPlayerInfo> info = new COrqPlayerInfo;
    // The Id is the count at adding time and RemovePlayer does not renumber, so Ids follow entry
    // order only until a removal.
    info->m_Id = m_PlayerInfos.GetCount();
    info->m_Name.Format("Player%d", static_cast<s32>(info->m_Id));
    info->m_PlayerType = EOrqPlayerType_Computer;
    info->NotifyChanged();
    m_PlayerInfos.Add(info);
    UpdateTotals();
    return info.Get();
}

void COrqChallengeRoom::RemovePlayer(COrqPlayerInfo* info)
{
    for (u32 i = 0; i < m_PlayerInfos.GetCount(); ++i)
    {
        if (m_PlayerInfos[i].Get() != info)
            continue;
        // The held reference keeps the record alive while its slot is overwritten and the game
        // drops it; it is released only afterwards. A pointer not in the list changes nothing and
        // recomputes nothing.
        CMwNodRef<COrqPlayerInfo> held = m_PlayerInfos[i];
        const u32 last = m_PlayerInfos.GetCount() - 1;
        // Order is not kept: removing the first of [A, B, C] leaves [C, B].
        if (i != last)
            m_PlayerInfos[i] = m_PlayerInfos[last];
        m_PlayerInfos.RemoveLast();
        if (m_Game != nullptr)
            m_Game->RemoveRaceParticipant(info);
        held = nullptr;
        UpdateTotals();
        return;
    }
}

u32 COrqChallengeRoom::UpdateTotals()
{
    const u32 players = m_PlayerInfos.GetCount();
    // In Manual mode the totals come from the setters, and nothing is configured here.
    if (m_Mode == Mode_Manual || players == 0)
        return 0;
    switch (m_ChallengeType)
    {
    case ChallengeType_Championship:
    {
        u32 humans = 0;
        for (const CMwNodRef<COrqPlayerInfo>& info : m_PlayerInfos)
            if (info && info->m_PlayerType == EOrqPlayerType_Human)
                ++humans;
        // More than two humans leave the totals and the competition's configuration as they were.
        if (humans > 2)
            return 0;
        m_TotalFinalStep = 0;
        // Everyone sails every race: 5 players give 5 a match and 5 in all, 1 player gives 2. The
        // championship refuses more than 8 a match, so a ninth player makes this return 0.
        m_TotalPlayerPerMatch = players < 2 ? 2 : players;
        m_TotalPlayer = m_TotalPlayerPerMatch;
        break;
    }
    case ChallengeType_Tournament:
    {
        // The smallest power of two from 2 up that holds every player.
        u32 levels = 1;
        while (levels < 32 && (1u << levels) < players)
            ++levels;
        // Example: with 5 players, 2 < 5 and 4 < 5, then 8 holds them, so 3 levels and 8 places; 1
        // or 2 players give 1 level and 2 places. The per-match figure is left as it is.
        m_TotalFinalStep = levels;
        m_TotalPlayer = levels < 32 ? 1u << levels : 0x80000000u;
        break;
    }
    case ChallengeType_Ardecup:
        m_TotalPlayerPerMatch = 2;
        m_TotalFinalStep = 0;
        // Below eight players the cup asks for 10 places; from eight on it takes the player count.
        // Exactly 8 is refused by the cup's Configure, which wants more than 8, so the answer is
        // 0.
        m_TotalPlayer = players < 8 ? 10 : players;
        break;
    default:
        // A type without a competition returns 1 without configuring anything.
        return 1;
    }
    return Configure();
}

u32 COrqChallengeRoom::Configure()
{
    COrqChallenge* challenge = m_Challenge.Get();
    if (challenge == nullptr)
        return 0;
    switch (m_ChallengeType)
    {
    case ChallengeType_Championship:
        // The championship always gets four races from the room.
        return static_cast<COrqChallengeChampionship*>(challenge)->Configure(m_TotalPlayer, ChampionshipRaces,
                                                                             m_TotalPlayerPerMatch);
    case ChallengeType_Tournament:
        return static_cast<COrqChallengeTournament*>(challenge)->Configure(m_TotalPlayer, m_TotalFinalStep,
                                                                           m_TotalPlayerPerMatch);
    case ChallengeType_Ardecup:
        return static_cast<COrqChallengeArdecup*>(challenge)->Configure(m_TotalPlayer);
    default:
        return 0;
    }
}

u32 COrqChallengeRoom::ValidateChallenge()
{
    // The action only reconfigures with the totals as they stand, Manual figures included.
    return Configure();
}

u32 COrqChallengeRoom::StartChallenge()
{
    // The competition is held by a counted reference for the whole start.
    CMwNodRef<COrqChallenge> challenge = m_Challenge;
    if (!challenge)
        return 0;
    // Only when places are free: the count would wrap otherwise.
    const u32 players = m_PlayerInfos.GetCount();
    // Each AddPlayer reruns UpdateTotals, which in Automatic mode can move TotalPlayer during the
    // loop. A cup with 3 players aims at 10, but once the count reaches 8 the total becomes 8 and
    // filling stops there.
    for (u32 i = 0; players + i < m_TotalPlayer; ++i)
    {
        COrqPlayerInfo* info = AddPlayer();
        // The computer players keep the Id given by AddPlayer; only the name changes, numbered
        // from 0 at each start.
        info->m_Name.Format("Computer%d", static_cast<s32>(i));
        info->m_PlayerType = EOrqPlayerType_Computer;
        info->NotifyChanged();
    }

    // In Manual mode the list can exceed TotalPlayer: the players beyond it stay in the room but
    // are not entered.
    const u32 entered = m_TotalPlayer < m_PlayerInfos.GetCount() ? m_TotalPlayer : m_PlayerInfos.GetCount();
    CFastBuffer<COrqPlayerInfo*> entrants;
    for (u32 i = 0; i < entered; ++i)
    {
        COrqPlayerInfo* info = m_PlayerInfos[i].Get();
        challenge->AddEntrant(info->m_Id, info->m_Name);
        entrants.Add(info);
    }
    challenge->BuildSteps();
    // Neither the added computer players nor the entrants are taken back when the schedule is
    // empty.
    if (challenge->GetCurrentMatch() == nullptr)
    {
        LogLine.Clear();
        LogLine.AppendFormat(
            "Challenge room: %u entrants give no match to sail: the challenge is not started\r\n", entered);
        LogFlush();
        return 0;
    }
    // Without a game object the competition is built but not handed over, and the start still
    // answers 1.
    if (m_Game == nullptr)
        return 1;
    // Participants go first, then the competition, then the first race is loaded.
    m_Game->SetRaceParticipants(entrants.GetData(), entrants.GetCount());
    m_Game->SetChallenge(challenge.Get());
    m_Game->LoadChallengeRace();
    return 1;
}
