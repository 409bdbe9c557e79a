/*
 * Publishes the challenge room page's member table and carries out its sets, actions and
 * per-update refresh against the game's challenge room. The choice names of the enum members point
 * into strings that RefreshTexts rebuilds from the widget's "|"-separated texts when they are
 * loaded, when SetTexts is called and at each Update. VirtualSet sends each set of a row or total
 * through a member path into the room, or to a player of the room. It then reads the result back,
 * and it refuses the set while a competition is running. The actions add and remove players,
 * validate, start and advance the competition, and they keep m_Validation and m_LockRefused up to
 * date for the status line. Update copies the room's values back into the members, shows one row
 * per player and writes the status and standing labels.
 */
#include "regatta/OrqMenuChallengeRoom.h"

#include "control/ControlLabel.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "regatta/OrqChallenge.h"
#include "regatta/OrqChallengeRoom.h"
#include "regatta/OrqMenuUtil.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"

#include <algorithm>
#include <cstdio>
#include <string>

MW_REGISTER_CLASS(COrqMenuChallengeRoom, COrqMenuObject)

namespace
{
// Every data member below takes this access, so each one can be read and written; sets of these
// ids are handled in VirtualSet.
constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

// The language's names of the choices (filled from the widget's texts) and
// the numbers of the totals.
const char* s_KindNames[3] = {"", "", ""};
const char* s_ModeNames[2] = {"", ""};
const char* s_TypeNames[2] = {"", ""};
// Backing strings for the seven choice names, in the target order RefreshTexts uses: three kinds,
// two modes, two player types. The name tables hold pointers into these strings, so the strings
// are only reassigned there.
std::string s_NameStore[7];
// The choice names of the totals, where the index equals the value. Entrants uses all 33 entries;
// PerMatch and Levels use only the first MaxPerMatch + 1 and MaxLevels + 1.
const char* const s_Numbers[] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                                 "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21",
                                 "22", "23", "24", "25", "26", "27", "28", "29", "30", "31", "32"};
// The table must cover 0 .. MaxEntrants, the largest of the three counts.
static_assert(std::size(s_Numbers) == COrqMenuChallengeRoom::MaxEntrants + 1);

// Builds an enum member with an empty value list and then sets its count and names. Only the names
// pointer is stored, so the array behind it has to outlive the member table.
template <class FieldRef>
constexpr CMwMemberInfoEnum NamedEnum(u32 id, const char* name, const FieldRef& field, u32 count,
                                      const char* const* names)
{
    CMwMemberInfoEnum info = MwMemberEnumEmpty(id, name, field, name, ReadSet, MwToolFlags_Default);
    info.m_ValueCount = count;
    info.m_ValueNames = names;
    return info;
}

// Field `index` of a "|"-separated text.
CFastString TextField(const CFastString& texts, u32 index)
{
    // A null text counts as empty, so every index then gives "".
    const std::string all = texts.GetText() ? texts.GetText() : "";
    size_t start = 0;
    // Skips `index` bars. For example, "a|b|c" with index 2: the bar at 1 gives start 2 and the
    // bar at 3 gives start 4, so the result is "c". An index past the last field gives "".
    for (u32 i = 0; i < index; ++i)
    {
        const size_t bar = all.find('|', start);
        if (bar == std::string::npos)
            return CFastString("");
        start = bar + 1;
    }
    const size_t end = all.find('|', start);
    // The last field runs to the end of the text, and two adjacent bars give an empty field.
    return CFastString(all.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str());
}

// Each "%d" of the pattern, in order, takes the next number.
std::string FillNumbers(const CFastString& pattern, std::initializer_list<u32> numbers)
{
    const std::string text = pattern.GetText() ? pattern.GetText() : "";
    std::string shown;
    auto next = numbers.begin();
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A "%d" is replaced only while numbers remain: a surplus "%d" is copied literally and
        // surplus numbers go unused. Every other '%' is copied as it stands. For example, "step
        // %d, match %d" with {2, 1} gives "step 2, match 1".
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd' && next != numbers.end())
        {
            shown += std::to_string(*next++);
            ++i;
        }
        else
            shown += text[i];
    }
    return shown;
}

void SetLabelText(CControl* control, const char* text)
{
    // Null controls and controls that are not labels are ignored.
    if (control && control->IsKindOf(CControlLabel::ClassId))
    {
        auto* label = static_cast<CControlLabel*>(control);
        // The current label is compared first, so SetLabel runs only when the text actually
        // changes.
        if (std::string(label->GetLabel().GetText() ? label->GetLabel().GetText() : "") != text)
            label->SetLabel(text);
    }
}

// The local player's name: the profile's when it has one, else the one the
// race page shows (the first record of the class's participants, which the
// player renames there); empty without either.
CFastString ChallengeRoomLocalName(const CSalvorin* game)
{
    if (!game)
        return CFastString("");
    // The profile name is used only when it is non-empty; otherwise the first participant of the
    // current boat type's class is used.
    if (const COrqPlayerInfo* profile = game->GetProfileRecord(); profile && profile->m_Name.GetLength() != 0)
        return profile->m_Name;
    if (const COrqPlayerInfo* lead = game->GetClassParticipant(game->GetBoatType(), 0))
        return lead->m_Name;
    return CFastString("");
}

CControl* NumberedChild(const CControlContainer& container, const char* prefix, u32 number)
{
    char name[32];
    // The child's name is the prefix followed by the number, so "Standing" with 3 gives
    // "Standing3". Names longer than 31 characters are truncated.
    std::snprintf(name, sizeof(name), "%s%u", prefix, number);
    return OrqMenuFindChild(container, name);
}
} // namespace

// Defines row n's two members. One is a string with id MemberPlayerName1 + n - 1 bound to
// m_PlayerNamen. The other is a two-choice enum with id MemberPlayerType1 + n - 1 using
// s_TypeNames, where Update stores 0 for a human and 1 otherwise.
#define ORQ_ROOM_PLAYER(n)                                                                                  \
    static inline CMwMemberInfo PlayerName##n =                                                             \
        MwMemberValue(EMwType_String, MemberPlayerName1 + (n - 1), "PlayerName" #n,                         \
                      MW_FIELD(C, m_PlayerName##n), "PlayerName" #n, ReadSet);                              \
    static inline CMwMemberInfoEnum PlayerType##n = NamedEnum(MemberPlayerType1 + (n - 1), "PlayerType" #n, \
                                                              MW_FIELD(C, m_PlayerType##n), 2, s_TypeNames);

struct COrqMenuChallengeRoom::SMwMembers
{
    using C = COrqMenuChallengeRoom;
    // The three kind names follow the championship, tournament and cup slots; the value is the
    // room's ChallengeType, as Update copies it.
    static inline CMwMemberInfoEnum Kind = NamedEnum(MemberKind, "Kind", MW_FIELD(C, m_Kind), 3, s_KindNames);
    static inline CMwMemberInfoEnum Mode = NamedEnum(MemberMode, "Mode", MW_FIELD(C, m_Mode), 2, s_ModeNames);
    static inline CMwMemberInfoEnum Entrants =
        NamedEnum(MemberEntrants, "Entrants", MW_FIELD(C, m_Entrants), MaxEntrants + 1, s_Numbers);
    static inline CMwMemberInfoEnum PerMatch =
        NamedEnum(MemberPerMatch, "PerMatch", MW_FIELD(C, m_PerMatch), MaxPerMatch + 1, s_Numbers);
    static inline CMwMemberInfoEnum Levels =
        NamedEnum(MemberLevels, "Levels", MW_FIELD(C, m_Levels), MaxLevels + 1, s_Numbers);
    ORQ_ROOM_PLAYER(1)
    ORQ_ROOM_PLAYER(2)
    ORQ_ROOM_PLAYER(3)
    ORQ_ROOM_PLAYER(4)
    ORQ_ROOM_PLAYER(5)
    ORQ_ROOM_PLAYER(6)
    ORQ_ROOM_PLAYER(7)
    ORQ_ROOM_PLAYER(8)
    static inline CMwMemberInfoAction Add =
        MwMemberAction(MemberAdd, "Add", MW_ACTION(C, AddPlayer), "Add", MwAccess_Write);
    static inline CMwMemberInfoAction Remove =
        MwMemberAction(MemberRemove, "Remove", MW_ACTION(C, RemovePlayer), "Remove", MwAccess_Write);
    static inline CMwMemberInfoAction Validate =
        MwMemberAction(MemberValidate, "Validate", MW_ACTION(C, Validate), "Validate", MwAccess_Write);
    static inline CMwMemberInfoAction Start =
        MwMemberAction(MemberStart, "Start", MW_ACTION(C, Start), "Start", MwAccess_Write);
    static inline CMwMemberInfoAction NextMatch =
        MwMemberAction(MemberNextMatch, "NextMatch", MW_ACTION(C, NextMatch), "NextMatch", MwAccess_Write);
    // The twenty-six members in registration order: the five enums, the eight names, the eight
    // types and the five actions.
    static inline CMwMemberInfo* const Table[] = {
        &Kind,        &Mode,        &Entrants,    &PerMatch,    &Levels,      &PlayerName1, &PlayerName2,
        &PlayerName3, &PlayerName4, &PlayerName5, &PlayerName6, &PlayerName7, &PlayerName8, &PlayerType1,
        &PlayerType2, &PlayerType3, &PlayerType4, &PlayerType5, &PlayerType6, &PlayerType7, &PlayerType8,
        &Add,         &Remove,      &Validate,    &Start,       &NextMatch};
};
MW_REGISTER_MEMBERS(COrqMenuChallengeRoom, COrqMenuChallengeRoom::SMwMembers::Table)
#undef ORQ_ROOM_PLAYER

COrqMenuChallengeRoom::COrqMenuChallengeRoom() = default;

COrqMenuChallengeRoom::~COrqMenuChallengeRoom() = default;

// This class's chunk holds only the texts; every other chunk id goes to the base. After a read,
// the choice names are rebuilt so the choices show the loaded language.
u32 COrqMenuChallengeRoom::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return COrqMenuObject::ArchiveChunk(ar, chunkId);
    ar.ArchiveString(&m_Texts);
    if (!ar.IsWriting())
        RefreshTexts();
    return 0;
}

void COrqMenuChallengeRoom::SetTexts(const char* texts)
{
    m_Texts = texts;
    RefreshTexts();
}

CFastString COrqMenuChallengeRoom::GetText(ETextSlot slot) const
{
    return TextField(m_Texts, slot);
}

void COrqMenuChallengeRoom::RefreshTexts()
{
    // targets[i], slots[i] and s_NameStore[i] belong together; reordering one array without the
    // others would mislabel the choices.
    const char** targets[7] = {&s_KindNames[0], &s_KindNames[1], &s_KindNames[2], &s_ModeNames[0],
                               &s_ModeNames[1], &s_TypeNames[0], &s_TypeNames[1]};
    const ETextSlot slots[7] = {Text_KindChampionship, Text_KindTournament, Text_KindCup, Text_Automatic,
                                Text_Manual,           Text_Human,          Text_Computer};
    for (u32 i = 0; i < 7; ++i)
    {
        const CFastString text = GetText(slots[i]);
        // The store is reassigned only when its text changed. The pointer is taken again every
        // time because reassigning the string can move its buffer.
        if (s_NameStore[i] != (text.GetText() ? text.GetText() : ""))
            s_NameStore[i] = text.GetText() ? text.GetText() : "";
        *targets[i] = s_NameStore[i].c_str();
    }
}

// ---------------------------------------------------------------------------
// The room.

COrqChallengeRoom* COrqMenuChallengeRoom::GetRoom()
{
    CSalvorin* game = GetGame();
    return game ? game->MakeChallengeRoom() : nullptr;
}

COrqChallenge* COrqMenuChallengeRoom::GetSailedChallenge()
{
    CSalvorin* game = GetGame();
    COrqChallengeRoom* room = game ? game->GetChallengeRoom() : nullptr;
    // This is null unless the game's current challenge is the room's own challenge, so another
    // competition being sailed does not count.
    return room && room->GetChallenge() && game->GetCurrentChallenge() == room->GetChallenge()
               ? room->GetChallenge()
               : nullptr;
}

bool COrqMenuChallengeRoom::IsRosterLocked()
{
    const COrqChallenge* sailed = GetSailedChallenge();
    // Once the competition is finished, the roster unlocks even while it remains the current
    // challenge.
    return sailed && !sailed->IsFinished();
}

bool COrqMenuChallengeRoom::RefuseWhileLocked()
{
    if (!IsRosterLocked())
        return false;
    // This flag makes FormatStatus show the Locked text; Start and NextMatch clear it.
    m_LockRefused = true;
    if (CSalvorin* game = GetGame())
        game->ShowNotAvailable();
    return true;
}

u32 COrqMenuChallengeRoom::SetRoomMember(u32 memberId, const void* value)
{
    COrqChallengeRoom* room = GetRoom();
    if (!room)
        return MwParam_NotFound;
    // A single-step path that addresses the room's own member.
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    return room->ParamSet(&path, value);
}

u32 COrqMenuChallengeRoom::SetPlayerMember(u32 index, u32 memberId, const void* value)
{
    COrqChallengeRoom* room = GetRoom();
    if (!room)
        return MwParam_NotFound;
    // A three-step path: the room's Players list, the player's index, then that player's member.
    // The cursor is reset so ParamSet walks it from the first step.
    CMwMemberPath path(3);
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(COrqChallengeRoom::MemberPlayers)),
                MwPathKind_Member);
    path.Append(index, MwPathKind_Index);
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(memberId)), MwPathKind_Member);
    path.ResetCursor();
    return room->ParamSet(&path, value);
}

u32 COrqMenuChallengeRoom::VirtualSet(CMwMemberPath* path, const void* value)
{
    // Ids outside [MemberKind, MemberAdd) — the actions and the base's members — and any set made
    // without a room go to the base.
    const u32 id = MwCurrentMemberId(path);
    COrqChallengeRoom* room = GetRoom();
    if (id < MemberKind || id >= MemberAdd || !room)
        return COrqMenuObject::VirtualSet(path, value);
    // The shown value goes back to the room's on the next update.
    if (RefuseWhileLocked())
        return MwParam_Ok;
    // Name rows. A row at or beyond the room's player count is rejected, since ShowRows hides it.
    if (id >= MemberPlayerName1 && id < MemberPlayerName1 + PlayerRows)
    {
        CFastString name;
        if (!MwTakeValue(path, value, name))
            return MwParam_NullOrRange;
        const u32 row = id - MemberPlayerName1;
        if (row >= room->GetPlayers().GetCount())
            return MwParam_NullOrRange;
        // After the set, the player is notified and the field is read back from the player's name,
        // so it shows the name the player now holds rather than the value passed in.
        const u32 result = SetPlayerMember(row, COrqPlayerInfo::MemberName, &name);
        room->GetPlayers()[row]->NotifyChanged();
        PlayerName(row) = room->GetPlayers()[row]->m_Name;
        return result;
    }
    u32 number = 0;
    // Every other member here takes a number.
    if (!MwTakeValue(path, value, number))
        return MwParam_NullOrRange;
    // The kind, the mode, a player's type and the totals change what
    // "Validate" answered.
    if (id != MemberEntrants && id != MemberPerMatch && id != MemberLevels)
        m_Validation = Validation_None;
    if (id >= MemberPlayerType1 && id < MemberPlayerType1 + PlayerRows)
    {
        const u32 row = id - MemberPlayerType1;
        if (row >= room->GetPlayers().GetCount())
            return MwParam_NullOrRange;
        const u32 result = SetPlayerMember(row, COrqPlayerInfo::MemberPlayerType, &number);
        // Read back from the room as 0 for a human and 1 otherwise, so the field shows the type
        // the player actually has after the room applies its rules.
        PlayerType(row) = room->GetPlayers()[row]->m_PlayerType == EOrqPlayerType_Human ? 0 : 1;
        return result;
    }
    switch (id)
    {
    // The choice index is passed straight through as the room's ChallengeType; Mode below is
    // passed the same way.
    case MemberKind:
        return SetRoomMember(COrqChallengeRoom::MemberChallengeType, &number);
    case MemberMode:
        return SetRoomMember(COrqChallengeRoom::MemberMode, &number);
    default:
        break;
    }
    // The totals follow the players in Automatic mode.
    if (room->GetMode() != COrqChallengeRoom::Mode_Manual)
    {
        if (CSalvorin* game = GetGame())
            game->ShowNotAvailable();
        return MwParam_Ok;
    }
    // Validation is cleared only once a total is actually accepted, so a refused set in Automatic
    // mode leaves the earlier answer on the status line.
    m_Validation = Validation_None;
    switch (id)
    {
    case MemberEntrants:
        return SetRoomMember(COrqChallengeRoom::MemberTotalPlayer, &number);
    case MemberPerMatch:
        return SetRoomMember(COrqChallengeRoom::MemberTotalPlayerPerMatch, &number);
    default:
        // Only MemberLevels can reach this point, since every other id below MemberAdd has already
        // returned.
        return SetRoomMember(COrqChallengeRoom::MemberTotalFinalStep, &number);
    }
}

// ---------------------------------------------------------------------------
// Actions.

void COrqMenuChallengeRoom::AddPlayer()
{
    if (RefuseWhileLocked())
        return;
    COrqChallengeRoom* room = GetRoom();
    CSalvorin* game = GetGame();
    // At most PlayerRows (8) players can be added here, one for each row of the page.
    if (!room || room->GetPlayers().GetCount() >= PlayerRows)
    {
        if (game)
            game->ShowNotAvailable();
        return;
    }
    m_Validation = Validation_None;
    room->AddPlayer();
    // The new player is the last one. Its index becomes the computer's number, so the second
    // player is named "Computer 1".
    const u32 index = room->GetPlayers().GetCount() - 1;
    if (index != 0)
    {
        NameComputer(index);
        return;
    }
    // The first player is the local player, under the player's name.
    if (CFastString name = ChallengeRoomLocalName(game); name.GetLength() != 0)
    {
        // The name is set only when one was found; otherwise the room's own name for the player
        // stays.
        SetPlayerMember(0, COrqPlayerInfo::MemberName, &name);
        room->GetPlayers()[0]->NotifyChanged();
    }
    const u32 human = EOrqPlayerType_Human;
    SetPlayerMember(0, COrqPlayerInfo::MemberPlayerType, &human);
}

void COrqMenuChallengeRoom::NameComputer(u32 index)
{
    COrqChallengeRoom* room = GetRoom();
    if (!room || index >= room->GetPlayers().GetCount() || !room->GetPlayers()[index])
        return;
    const CFastString computer = GetText(Text_Computer);
    CFastString name;
    // "Computer" is used when the text slot is empty; the number is the player's place, so the
    // first computer is number 1.
    name.Format("%s %u", computer.GetLength() != 0 ? computer.GetText() : "Computer", index);
    SetPlayerMember(index, COrqPlayerInfo::MemberName, &name);
    room->GetPlayers()[index]->NotifyChanged();
}

void COrqMenuChallengeRoom::RemovePlayer()
{
    if (RefuseWhileLocked())
        return;
    COrqChallengeRoom* room = GetRoom();
    if (!room || room->GetPlayers().GetCount() == 0)
    {
        if (CSalvorin* game = GetGame())
            game->ShowNotAvailable();
        return;
    }
    m_Validation = Validation_None;
    room->RemovePlayer(room->GetPlayers()[room->GetPlayers().GetCount() - 1].Get());
    // Each player keeps the Id of its place, so that no two entrants share one.
    for (u32 i = 0; i < room->GetPlayers().GetCount(); ++i)
        if (room->GetPlayers()[i])
            room->GetPlayers()[i]->m_Id = i;
}

u32 COrqMenuChallengeRoom::Validate()
{
    COrqChallengeRoom* room = GetRoom();
    // Without a room the answer is 0, and the status line then shows the Invalid text.
    const u32 valid = room ? room->ValidateChallenge() : 0;
    m_Validation = valid ? Validation_Valid : Validation_Invalid;
    return valid;
}

u32 COrqMenuChallengeRoom::Start()
{
    // Starting clears any earlier lock refusal from the status line.
    m_LockRefused = false;
    COrqChallengeRoom* room = GetRoom();
    CSalvorin* game = GetGame();
    // A start with no players is refused, since the first player is the local one added by "Add".
    if (!room || !game || room->GetPlayers().GetCount() == 0)
    {
        if (game)
            game->ShowNotAvailable();
        return 0;
    }
    // A competition sailed before is replaced by a fresh one of its kind.
    if (!room->GetChallenge() || room->GetChallenge()->GetEntrants().GetCount() != 0)
    {
        const u32 kind = room->GetChallengeType();
        SetRoomMember(COrqChallengeRoom::MemberChallengeType, &kind);
    }
    // The room adds no races: a championship sails the open sites in turn.
    COrqChallenge* challenge = room->GetChallenge();
    if (challenge && room->GetChallengeType() == COrqChallengeRoom::ChallengeType_Championship &&
        challenge->GetRaces().GetCount() == 0)
    {
        CFastBuffer<u32> sites;
        // Collects the unlocked sites. When none is unlocked, site 0 is used alone.
        for (u32 site = 0; site < game->GetSiteCount(); ++site)
            if (game->IsSiteUnlocked(site))
                sites.Add(site);
        if (sites.GetCount() == 0)
            sites.Add(0);
        for (u32 i = 0; i < ChampionshipRaceCount; ++i)
        {
            // The open sites are taken in turn: open sites {0, 2} and 4 races give 0, 2, 0, 2.
            const u32 site = sites[i % sites.GetCount()];
            // A site is named only when it lies within the game's site count, so the fallback site
            // 0 with no sites gets an empty name.
            challenge->AddRace(site,
                               site < game->GetSiteCount() ? game->GetSiteNames()[site] : CFastString());
        }
    }
    // Validation runs after the races have been added, because a championship without races would
    // not be the competition that is actually sailed.
    if (Validate() == 0)
    {
        game->ShowNotAvailable();
        return 0;
    }
    m_Validation = Validation_None;
    // The free places are the page's computers, named as "Add" names them
    // (the room would fill them under names of its own). The totals are
    // taken before: in Automatic mode each player added computes them again.
    const u32 total = room->GetTotalPlayer();
    // For example, with 3 players and a total of 8, players 3 to 7 are added as "Computer 3" to
    // "Computer 7". The cap at MaxEntrants holds even if the room's total is larger.
    for (u32 index = room->GetPlayers().GetCount(); index < total && index < MaxEntrants; ++index)
    {
        room->AddPlayer();
        NameComputer(index);
    }
    // The room's StartChallenge answer is returned as the action's result.
    return room->StartChallenge();
}

void COrqMenuChallengeRoom::NextMatch()
{
    CSalvorin* game = GetGame();
    if (!game)
        return;
    const COrqChallenge* challenge = GetSailedChallenge();
    // Refused when no competition of the room is running or it is already over.
    if (!challenge || challenge->IsFinished())
    {
        game->ShowNotAvailable();
        return;
    }
    // Sailing the next match clears the Locked text, so the status line goes back to the running
    // step and match.
    m_LockRefused = false;
    game->LoadChallengeRace();
}

// ---------------------------------------------------------------------------
// The page.

void COrqMenuChallengeRoom::SortedEntrants(const COrqChallenge& challenge, SOrqChallengeEntrant** out,
                                           u32& count, u32 capacity)
{
    CFastBuffer<SOrqChallengeEntrant*> all;
    for (SOrqChallengeEntrant* entrant : challenge.GetEntrants())
        all.Add(entrant);
    // Sorts by points descending and breaks ties by time ascending, with points compared as signed
    // values. Entrants equal in both keep their order in the competition.
    std::stable_sort(all.begin(), all.end(),
                     [](const SOrqChallengeEntrant* a, const SOrqChallengeEntrant* b)
                     {
                         const s32 pa = static_cast<s32>(a->m_Points);
                         const s32 pb = static_cast<s32>(b->m_Points);
                         return pa != pb ? pa > pb : a->m_Time < b->m_Time;
                     });
    // At most `capacity` entrants are written, so `out` must hold that many.
    count = std::min(capacity, all.GetCount());
    for (u32 i = 0; i < count; ++i)
        out[i] = all[i];
}

CFastString COrqMenuChallengeRoom::FormatStatus() const
{
    // This uses GetChallengeRoom and not GetRoom, so reading the status never creates a room.
    const COrqChallengeRoom* room = GetGame() ? GetGame()->GetChallengeRoom() : nullptr;
    if (!room)
        return CFastString("");
    // Priority order: finished, then a refused change, then the running step and match. After that
    // come the validation answers, an empty line with no players, and otherwise the ready totals.
    if (const COrqChallenge* sailed = GetSailedChallenge())
    {
        if (sailed->IsFinished())
            return GetText(Text_Finished);
        if (m_LockRefused)
            return GetText(Text_Locked);
        const u32 step = sailed->IndexOfStep(sailed->GetCurrentStep());
        const u32 match = COrqChallenge::IndexOfMatch(sailed->GetCurrentStep(), sailed->GetCurrentMatch());
        // Step and match are shown 1-based, with 0 when not found: step index 0 and match index 2
        // give "step 1, match 3".
        return CFastString(
            FillNumbers(GetText(Text_Running), {step == COrqChallenge::NoIndex ? 0 : step + 1,
                                                match == COrqChallenge::NoIndex ? 0 : match + 1})
                .c_str());
    }
    if (m_Validation == Validation_Invalid)
        return GetText(Text_Invalid);
    // The Valid and Ready texts both take the total entrants first and then the number per match.
    const std::initializer_list<u32> totals = {room->GetTotalPlayer(), room->GetTotalPlayerPerMatch()};
    if (m_Validation == Validation_Valid)
        return CFastString(FillNumbers(GetText(Text_Valid), totals).c_str());
    if (room->GetPlayers().GetCount() == 0)
        return CFastString("");
    return CFastString(FillNumbers(GetText(Text_Ready), totals).c_str());
}

// Each row's name and type controls are shown only while that row has a player; a row without a
// control is skipped.
void COrqMenuChallengeRoom::ShowRows()
{
    const COrqChallengeRoom* room = GetRoom();
    const u32 players = room ? room->GetPlayers().GetCount() : 0;
    for (u32 row = 0; row < PlayerRows; ++row)
    {
        for (const char* prefix : {"PlayerName", "PlayerType"})
        {
            CControl* control = NumberedChild(*this, prefix, row + 1);
            if (!control)
                continue;
            if (row < players)
                control->Show();
            else
                control->Hide();
        }
    }
}

void COrqMenuChallengeRoom::Update()
{
    // The texts are refreshed at every update, so a language change reaches the choice names
    // without a new SetTexts.
    RefreshTexts();
    COrqChallengeRoom* room = GetRoom();
    if (!room)
        return;
    // The room's totals are clamped to the choice ranges: a room total of 40 shows as 32.
    m_Kind = room->GetChallengeType();
    m_Mode = room->GetMode();
    m_Entrants = std::min(room->GetTotalPlayer(), MaxEntrants);
    m_PerMatch = std::min(room->GetTotalPlayerPerMatch(), MaxPerMatch);
    m_Levels = std::min(room->GetTotalFinalStep(), MaxLevels);
    const auto& players = room->GetPlayers();
    // Rows beyond the players keep their old values; ShowRows hides them.
    for (u32 row = 0; row < PlayerRows && row < players.GetCount(); ++row)
    {
        if (!players[row])
            continue;
        // The name is assigned only when it differs from the player's.
        if (PlayerName(row).Compare(players[row]->m_Name) != 0)
            PlayerName(row) = players[row]->m_Name;
        PlayerType(row) = players[row]->m_PlayerType == EOrqPlayerType_Human ? 0 : 1;
    }
    ShowRows();

    SetLabelText(OrqMenuFindChild(*this, "Status"), FormatStatus().GetText());
    const COrqChallenge* challenge = room->GetChallenge();
    // The standings come from the room's competition whether or not it is being sailed now.
    SOrqChallengeEntrant* standings[StandingRows] = {};
    u32 shown = 0;
    if (challenge)
        SortedEntrants(*challenge, standings, shown, StandingRows);
    for (u32 row = 0; row < StandingRows; ++row)
    {
        CControl* line = NumberedChild(*this, "Standing", row + 1);
        if (row >= shown)
        {
            SetLabelText(line, "");
            continue;
        }
        // The name is limited to 100 characters so the line fits in 160 bytes. For example, "3.
        // Computer 2   12".
        char text[160];
        std::snprintf(text, sizeof(text), "%u. %.100s   %d", row + 1,
                      standings[row]->m_Name.GetText() ? standings[row]->m_Name.GetText() : "",
                      static_cast<s32>(standings[row]->m_Points));
        SetLabelText(line, text);
    }
}
