/*
 * Drives the championship page: a boat-class choice exposed as the Championship member, two
 * actions, and labels for the progress and the standings. A member write goes through VirtualSet
 * into ChooseClass, which stores the choice twice: in the game, as a 1-based m_MenuChampionship
 * where 0 means none, and in m_Championship as a 0-based class. Update reads the choice back
 * through GetChosenClass each frame and rewrites the Progress and Standing labels. NextRace and
 * StartOver act on the same chosen class through the CSalvorin game object. The page's texts come
 * from one archived "|"-separated string, and the class names the choice shows are shared static
 * strings reloaded from the language.
 */
#include "regatta/OrqMenuChampionship.h"

#include "control/ControlLabel.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMenuUtil.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"

#include <algorithm>
#include <cstdio>
#include <string>

MW_REGISTER_CLASS(COrqMenuChampionship, COrqMenuObject)

namespace
{
// The class names of the current language (its texts 80 to 83).
constexpr u32 ClassNameSlot = 80;
// Shared by every instance: the Championship member's value names point at this array, so when
// RefreshClassNames changes its entries, every choice line shows the new names.
const char* s_ClassNames[CSalvorin::BoatClassCount] = {"", "", "", ""};

constexpr u32 ChampionshipReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

CMwMemberInfoEnum ChampionshipMember()
{
    CMwMemberInfoEnum info = MwMemberEnumEmpty(COrqMenuChampionship::MemberChampionship, "Championship",
                                               MW_FIELD(COrqMenuChampionship, m_Championship), "Championship",
                                               ChampionshipReadSet, MwToolFlags_Default);
    // With a value count and value names, the choice line can step through the four classes and
    // show each one by the name held in the static array.
    info.m_ValueCount = CSalvorin::BoatClassCount;
    info.m_ValueNames = s_ClassNames;
    return info;
}

// Field `index` of a "|"-separated text.
CFastString ChampionshipTextField(const CFastString& texts, u32 index)
{
    // A null text reads as empty. Example: with texts "A|B|C", index 1 skips one bar (start 2) and
    // returns "B"; index 2 returns "C" up to the end, since no bar follows; index 5 runs out of
    // bars and returns "".
    const std::string all = texts.GetText() ? texts.GetText() : "";
    size_t start = 0;
    for (u32 i = 0; i < index; ++i)
    {
        const size_t bar = all.find('|', start);
        if (bar == std::string::npos)
            return CFastString("");
        start = bar + 1;
    }
    const size_t end = all.find('|', start);
    return CFastString(all.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str());
}

void SetChampionshipLabelText(CControl* control, const char* text)
{
    if (control && control->IsKindOf(CControlLabel::ClassId))
    {
        auto* label = static_cast<CControlLabel*>(control);
        // Only a changed text is written, so the per-frame Update leaves unchanged labels alone;
        // null controls and controls that are not labels are ignored.
        if (std::string(label->GetLabel().GetText() ? label->GetLabel().GetText() : "") != text)
            label->SetLabel(text);
    }
}
} // namespace

struct COrqMenuChampionship::SMwMembers
{
    using C = COrqMenuChampionship;
    static inline CMwMemberInfoEnum Championship = ChampionshipMember();
    static inline CMwMemberInfoAction NextRace =
        MwMemberAction(MemberNextRace, "NextRace", MW_ACTION(C, NextRace), "NextRace", MwAccess_Write);
    static inline CMwMemberInfoAction StartOver =
        MwMemberAction(MemberStartOver, "StartOver", MW_ACTION(C, StartOver), "StartOver", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Championship, &NextRace, &StartOver};
};
MW_REGISTER_MEMBERS(COrqMenuChampionship, COrqMenuChampionship::SMwMembers::Table)

COrqMenuChampionship::COrqMenuChampionship()
{
    // Fills the shared class names before the member's names are first read.
    RefreshClassNames();
}

COrqMenuChampionship::~COrqMenuChampionship() = default;

void COrqMenuChampionship::RefreshClassNames()
{
    for (u32 c = 0; c < CSalvorin::BoatClassCount; ++c)
    {
        // Class c takes language text 80 + c; a missing text becomes empty, so the names array
        // never holds null.
        const char* name = COrqLanguage::GetString(ClassNameSlot + c);
        s_ClassNames[c] = name ? name : "";
    }
}

u32 COrqMenuChampionship::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunks of other ids belong to the base class; this class's own chunk holds only the texts
    // string.
    if (chunkId != ClassId)
        return COrqMenuObject::ArchiveChunk(ar, chunkId);
    ar.ArchiveString(&m_Texts);
    return 0;
}

CFastString COrqMenuChampionship::GetText(ETextSlot slot) const
{
    return ChampionshipTextField(m_Texts, slot);
}

u32 COrqMenuChampionship::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberChampionship)
        return COrqMenuObject::VirtualSet(path, value);
    u32 boatClass = 0;
    // A value that cannot be taken, or that is not a class from 0 to 3, is refused and the choice
    // is left as it was; a valid value goes through ChooseClass, so a locked class can still end
    // up as another one.
    if (!MwTakeValue(path, value, boatClass) || boatClass >= CSalvorin::BoatClassCount)
        return MwParam_NullOrRange;
    ChooseClass(boatClass);
    return MwParam_Ok;
}

u32 COrqMenuChampionship::GetChosenClass() const
{
    const CSalvorin* game = GetGame();
    if (!game)
        return 0;
    // Example: m_MenuChampionship 3 gives class 2 if that class is unlocked. Otherwise the first
    // unlocked class is used, and class 0 when none is unlocked.
    if (game->m_MenuChampionship >= 1 && game->m_MenuChampionship <= CSalvorin::BoatClassCount &&
        game->IsChampionshipUnlocked(game->m_MenuChampionship - 1))
        return game->m_MenuChampionship - 1;
    for (u32 c = 0; c < CSalvorin::BoatClassCount; ++c)
        if (game->IsChampionshipUnlocked(c))
            return c;
    return 0;
}

void COrqMenuChampionship::ChooseClass(u32 boatClass)
{
    CSalvorin* game = GetGame();
    if (!game || boatClass >= CSalvorin::BoatClassCount)
        return;
    const u32 current = GetChosenClass();
    u32 chosen = boatClass;
    if (!game->IsChampionshipUnlocked(boatClass))
    {
        game->ShowNotAvailable();
        // A choice line steps by one and wraps: the shorter way round gives
        // the direction.
        constexpr u32 n = CSalvorin::BoatClassCount;
        // Example with n = 4: current 1 and a step to 0 gives (0 + 3) % 4 = 3, which is more than
        // 2, so the step is 3 (that is, -1 modulo 4) and the walk tries 3, then 2. A step to 2
        // gives 1, so the walk goes forward to 3, then 0. A distance of exactly 2 goes forward.
        const u32 step = (boatClass + n - current) % n <= n / 2 ? 1 : n - 1;
        chosen = current;
        for (u32 i = 1, next = boatClass; i < n; ++i)
        {
            next = (next + step) % n;
            // Reaching the current class again ends the walk there, so when nothing else is
            // unlocked the choice stays where it was.
            if (next == current || game->IsChampionshipUnlocked(next))
            {
                chosen = next;
                break;
            }
        }
    }
    // Both stores are kept in step: the game holds the 1-based choice, the member the 0-based
    // class.
    game->m_MenuChampionship = chosen + 1;
    m_Championship = chosen;
}

void COrqMenuChampionship::NextRace()
{
    CSalvorin* game = GetGame();
    if (!game)
        return;
    const u32 boatClass = GetChosenClass();
    // Refused when the class is locked or its progress has reached its race count, that is, when
    // its championship is over.
    if (!game->IsChampionshipUnlocked(boatClass) ||
        game->m_ChampionshipProgress[boatClass] >= CSalvorin::s_ChampionshipRaceCounts[boatClass])
    {
        game->ShowNotAvailable();
        return;
    }
    game->m_MenuChampionship = boatClass + 1;
    // The mark of a race left uncounted is cleared before the championship is made current
    // (1-based) and its race is prepared and started.
    game->m_UncountedChampionship = 0;
    game->SetCurrentChampionship(boatClass + 1);
    game->PrepareChampionshipRace();
    game->StartSinglePlayer();
}

void COrqMenuChampionship::StartOver()
{
    CSalvorin* game = GetGame();
    if (!game)
        return;
    const u32 boatClass = GetChosenClass();
    // The current championship is saved before the reset and restored after it, so the chosen
    // class is reset without staying current.
    const u32 before = game->m_CurrentChampionship;
    game->m_UncountedChampionship = 0;
    game->SetCurrentChampionship(boatClass + 1);
    game->ResetCurrentChampionship();
    game->SetCurrentChampionship(before);
}

void COrqMenuChampionship::SortedEntrants(u32 boatClass, COrqPlayerInfo* (&out)[RaceEntrants])
{
    const CSalvorin* game = GetGame();
    for (u32 i = 0; i < RaceEntrants; ++i)
        out[i] = game ? game->GetChampionshipEntrant(boatClass, i) : nullptr;
    std::stable_sort(std::begin(out), std::end(out),
                     [](const COrqPlayerInfo* a, const COrqPlayerInfo* b)
                     {
                         // A null entrant counts as score 0; the comparison puts the highest score
                         // first, and stable_sort keeps entrant order between equal scores.
                         const u32 sa = a ? a->m_CumuledScore : 0;
                         const u32 sb = b ? b->m_CumuledScore : 0;
                         return sa > sb;
                     });
}

CFastString COrqMenuChampionship::FormatProgress(u32 boatClass) const
{
    const CSalvorin* game = GetGame();
    if (!game || boatClass >= CSalvorin::BoatClassCount)
        return CFastString("");
    const u32 count = CSalvorin::s_ChampionshipRaceCounts[boatClass];
    const u32 progress = game->m_ChampionshipProgress[boatClass];
    // A finished championship shows its end text instead of the progress line.
    if (progress >= count)
        return GetText(Text_Finished);
    // Each "%d" of the text, in order: the race, then the race count.
    const std::string pattern = GetText(Text_Progress).GetText() ? GetText(Text_Progress).GetText() : "";
    // Example: the pattern "Race %d of %d" with progress 2 and count 5 gives "Race 3 of 5"; only
    // the first two "%d" are replaced, and any later one stays as written.
    const u32 numbers[2] = {progress + 1, count};
    std::string shown;
    u32 used = 0;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd' && used < 2)
        {
            shown += std::to_string(numbers[used++]);
            ++i;
        }
        else
            shown += pattern[i];
    }
    // The uncounted mark is 1-based like the choice, so it matches only this class; an empty
    // not-counted text adds nothing.
    if (game->m_UncountedChampionship == boatClass + 1)
    {
        const CFastString notCounted = GetText(Text_NotCounted);
        if (notCounted.GetLength() != 0)
            shown += std::string(" - ") + notCounted.GetText();
    }
    return CFastString(shown.c_str());
}

void COrqMenuChampionship::Update()
{
    RefreshClassNames();
    const u32 boatClass = GetChosenClass();
    // The member is refreshed from the game, so it follows choices made elsewhere.
    m_Championship = boatClass;
    SetChampionshipLabelText(OrqMenuFindChild(*this, ProgressName), FormatProgress(boatClass).GetText());
    COrqPlayerInfo* entrants[RaceEntrants] = {};
    SortedEntrants(boatClass, entrants);
    for (u32 row = 0; row < StandingRows; ++row)
    {
        char name[24];
        std::snprintf(name, sizeof(name), "%s%u", StandingPrefix, row + 1);
        CControl* line = OrqMenuFindChild(*this, name);
        // Rows past the four entrants, and rows without an entrant, are emptied: with 8 rows and 4
        // entrants, Standing5 to Standing8 always show nothing.
        const COrqPlayerInfo* entrant = row < RaceEntrants ? entrants[row] : nullptr;
        if (!entrant)
        {
            SetChampionshipLabelText(line, "");
            continue;
        }
        char text[160];
        // The name is cut to 100 characters, so the line fits in the 160-byte buffer along with
        // the place and the score.
        std::snprintf(text, sizeof(text), "%u. %.100s   %u", row + 1,
                      entrant->m_Name.GetText() ? entrant->m_Name.GetText() : "", entrant->m_CumuledScore);
        SetChampionshipLabelText(line, text);
    }
}
