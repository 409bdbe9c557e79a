// COrqMenuChampionship: the widget of the championship page. Its choice
// line ("Choice", bound to the widget's Championship member) picks one of
// the four class championships (a locked one is refused with the "not
// available" notice and the step goes on to the next open one); its labels
// show the progress ("Progress": race n of m, or the championship over) and
// the standings of the entrants who sail its races ("Standing1" ..
// "Standing8": place, name, cumulated points, best first); its buttons sail
// the next race ("NextRace": the championship made current, its next race's
// settings loaded, the race started) and start it over ("StartOver").
//
// The championship is current only while one of its races is prepared and
// sailed: the game shows this page again when that race is left (the
// points and the progress counted once a boat has finished), and lets the championship go then, so
// that the other pages race with their own settings.
//
// A race left before any boat finished counts nothing (no points, and the
// same race comes next): the progress line says so until the next race.
//
// Its texts (Texts, "|" between them) are those of the page's language:
// the choice's caption, the standings' caption, the two buttons, the
// progress ("%d" for the race and for the race count), the end and the
// line added after the progress when the last race was not counted.
#pragma once

#include "regatta/OrqMenuObject.h"

#include "foundation/base/FastString.h"

class COrqMenuChampionship : public COrqMenuObject
{
    MW_DECLARE_CLASS(COrqMenuChampionship, 0x21035000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(COrqMenuObject, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        MemberChampionship = ClassId,
        MemberNextRace,
        MemberStartOver,
    };
    enum ETextSlot : u32
    {
        Text_Choice,
        Text_Standings,
        Text_NextRace,
        Text_StartOver,
        Text_Progress,
        Text_Finished,
        Text_NotCounted, // after the progress: the last race left before any finish
        TextCount
    };
    static constexpr u32 StandingRows = 8;
    // The boats a championship race takes: the local player and three
    // entrants (the opponents setting a championship starts with).
    static constexpr u32 RaceEntrants = 4;
    static constexpr const char* ChoiceName = "Choice";
    static constexpr const char* ProgressName = "Progress";
    static constexpr const char* StandingsName = "Standings";
    static constexpr const char* NextRaceName = "NextRace";
    static constexpr const char* StartOverName = "StartOver";
    static constexpr const char* StandingPrefix = "Standing"; // + 1 .. 8

    COrqMenuChampionship();
    ~COrqMenuChampionship() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The progress and the standings of the chosen championship.
    void Update() override;

    // The championship shown (boat class 0 to 3): the game's choice, else
    // the first open one.
    u32 GetChosenClass() const;
    // A step of the choice line to that class: refused with the notice when
    // locked, the step going on (in its direction) to the next open class.
    void ChooseClass(u32 boatClass);
    // The actions: the next race sailed (refused with the notice once the
    // championship is over), the championship started over.
    void NextRace();
    void StartOver();

    // Texts, "|" between them; one by its slot ("" when missing).
    void SetTexts(const char* texts) { m_Texts = texts; }
    const CFastString& GetTexts() const { return m_Texts; }
    CFastString GetText(ETextSlot slot) const;

    // The language's class names for the choice (once per language change).
    static void RefreshClassNames();

    // The progress line and the standing lines for a class, as shown.
    CFastString FormatProgress(u32 boatClass) const;
    // The entrants sailing the class's races, best cumulated score first
    // (entrant order between equals).
    static void SortedEntrants(u32 boatClass, class COrqPlayerInfo* (&out)[RaceEntrants]);

private:
    CFastString m_Texts;

public:
    u32 m_Championship = 0; // the member: the class shown, refreshed each frame
};
