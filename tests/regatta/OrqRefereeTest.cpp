// The referee: binding a race, its competitors, the race clock, the boat
// copy, the race statuses, the per-view display and whole updates on the
// manual clock with fixture boats.
#include "regatta/RefereeTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

using OrqRuleGeometry::Forward;

class OrqRefereeTest : public CRefereeFixture
{
protected:
    // The statuses of one frame at the given race clock.
    void Statuses(f32 raceClock)
    {
        m_Referee->m_RaceClock = raceClock;
        m_Engine->m_Now = static_cast<f32>(m_Core->GetClock().GetLiveTime());
        Copy();
        m_Referee->UpdateStatuses();
    }
    static bool Shows(const SBoat& boat, const std::string& text)
    {
        const auto lines = boat.Messages();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
};

TEST_F(OrqRefereeTest, SetRaceBindsAFreshEngineAndDropsTheCompetitors)
{
    EXPECT_EQ(m_Referee->m_RaceClock, 600000.f);
    EXPECT_EQ(m_Referee->m_MatchRace, 1u);
    EXPECT_EQ(m_Referee->m_LapCount, 2u);

    SetUpRace(false);
    EXPECT_EQ(COrqReferee::GetCurrent(), m_Referee.Get());
    EXPECT_EQ(m_Referee->GetRegatta(), m_Regatta.Get());
    EXPECT_EQ(m_Referee->GetGame(), m_Game.Get());
    EXPECT_EQ(m_Referee->m_MatchRace, 0u);
    ASSERT_NE(m_Engine, nullptr);
    EXPECT_EQ(m_Engine->m_Referee, m_Referee.Get());
    EXPECT_EQ(m_Engine->m_PavillonI, 1u) << "flag I in a fleet race";
    AddBoat("A");
    SetRaceClock(12.f);
    m_Referee->Update();
    EXPECT_NE(m_Referee->m_RaceClock, 600000.f);

    CMwNodRef<COrqRegatta> match(new COrqRegatta);
    for (u32 i = 0; i < 6; ++i)
        match->AddCourseComponent();
    CMwNodRef<COrqISAFRuleEngine> previous(m_Engine);
    m_Referee->SetRace(match.Get(), m_Game.Get());
    EXPECT_NE(m_Referee->GetRulesEngine(), previous.Get());
    EXPECT_EQ(previous->m_Referee, nullptr) << "the released engine no longer reaches the referee";
    EXPECT_EQ(m_Referee->GetRulesEngine()->m_PavillonI, 0u);
    EXPECT_EQ(m_Referee->m_MatchRace, 1u);
    EXPECT_EQ(m_Referee->m_RaceClock, 600000.f);
    EXPECT_EQ(m_Referee->GetCompetitorCount(), 0u);
    EXPECT_EQ(m_Referee->GetRegatta(), match.Get());
}

TEST_F(OrqRefereeTest, CompetitorsAreFoundAndLeaveInOrder)
{
    SetUpRace(false);
    SBoat& a = AddBoat("A", Player_Plain, 0.f, -20.f, 0.f, true);
    SBoat& b = AddBoat("B", Player_Local);
    SBoat& c = AddBoat("C");
    EXPECT_FALSE(a.m_Competitor->IsHuman());
    EXPECT_TRUE(b.m_Competitor->IsHuman()) << "the human control";
    EXPECT_EQ(m_Referee->FindCompetitor(c.m_Player.Get()), c.m_Competitor);
    EXPECT_EQ(m_Referee->FindCompetitorByBoat(a.Boat()), a.m_Competitor);
    EXPECT_EQ(m_Referee->FindCompetitorByBoat(nullptr), nullptr);

    CMwNodRef<COrqPlayer> stranger(new COrqPlayer);
    m_Referee->RemoveCompetitor(stranger.Get());
    EXPECT_EQ(m_Referee->GetCompetitorCount(), 3u);
    m_Referee->RemoveCompetitor(b.m_Player.Get());
    ASSERT_EQ(m_Referee->GetCompetitorCount(), 2u);
    EXPECT_EQ(m_Referee->GetCompetitor(0), a.m_Competitor);
    EXPECT_EQ(m_Referee->GetCompetitor(1), c.m_Competitor);
    EXPECT_TRUE(Shows(b, Text(COrqISAFRuleEngine::SlotQuit, "B")));
}

// RaceClock = (start - now) x 0.001, the two millisecond times subtracted
// signed; the regatta's remaining time and laps follow it.
TEST_F(OrqRefereeTest, UpdateReadsTheRaceClockAndLaps)
{
    SetUpRace(false);
    AddBoat("A");
    m_Regatta->SetNombredetours(3);
    Advance(2000);
    const u32 now = static_cast<u32>(m_Core->GetClock().GetLiveTime());
    struct SCase
    {
        s32 m_StartOffset; // ms from now
        f32 m_Clock;
    };
    for (const SCase& c : {SCase{30000, 30.f}, SCase{-12500, -12.5f}, SCase{-1999, -1.999f}})
    {
        m_Regatta->SetStartTime(static_cast<u32>(static_cast<s32>(now) + c.m_StartOffset));
        m_Referee->Update();
        EXPECT_NEAR(m_Referee->m_RaceClock, c.m_Clock, 1e-4f);
        EXPECT_EQ(m_Regatta->GetRemainingTime(), m_Referee->m_RaceClock);
    }
    EXPECT_EQ(m_Referee->m_LapCount, 3u);
    EXPECT_EQ(m_Engine->m_Now, static_cast<f32>(now));
}

TEST_F(OrqRefereeTest, BoatStatesCarryTheHullEndsIntoTheWorld)
{
    SetUpRace(false);
    SBoat& a = AddBoat("A");
    SBoat& b = AddBoat("B");
    const f32 h = 0.3f;
    Place(a, 10.f, 20.f, h);
    a.m_Source->m_HasHullBox = true;
    a.m_Source->m_HullBox = COrqBoatSource::SHullBox{0.5f, 1.f, 4.f};
    a.m_Source->m_Speed = 0.00005f;
    b.m_Source->m_Length = 12.f;
    b.m_Source->m_Width = 4.f;
    Copy();
    const COrqCompetitor* ca = a.m_Competitor;
    // (lateral, along) in the boat's frame: lateral along its x axis, along its heading.
    auto world = [&](f32 lateral, f32 along) {
        return GmVec2{10.f, 20.f} + GmVec2{std::cos(h), std::sin(h)} * lateral + Forward(h) * along;
    };
    const GmVec2 bow = world(0.5f, 5.f);
    const GmVec2 stern = world(0.5f, -3.f);
    EXPECT_NEAR(ca->GetBow().x, bow.x, 1e-4f);
    EXPECT_NEAR(ca->GetBow().y, bow.y, 1e-4f);
    EXPECT_NEAR(ca->GetStern().x, stern.x, 1e-4f);
    EXPECT_NEAR(ca->GetStern().y, stern.y, 1e-4f);
    EXPECT_EQ(ca->GetPosition(), (GmVec2{10.f, 20.f}));
    EXPECT_EQ(ca->GetHeading(), h);
    EXPECT_EQ(ca->GetSpeed(), 0.0001f);
    EXPECT_EQ(ca->GetHullLength(), 10.f);
    EXPECT_EQ(m_Referee->m_HullLength, 12.f) << "the last competitor's";
    EXPECT_EQ(m_Referee->m_HullBeam, 4.f);
}

TEST_F(OrqRefereeTest, FlagIRecallsABoatOverTheLineInTheLastMinute)
{
    SetUpRace(false);
    SBoat& over = AddBoat("Over", Player_Local, 0.f, 2.f);
    SBoat& behind = AddBoat("Behind", Player_Local, 10.f, -20.f);
    Statuses(100.f);
    EXPECT_EQ(over.m_Competitor->GetStatus(), 1u);
    EXPECT_EQ(over.m_Competitor->GetPreviousMark(), Component(0)) << "left start end";
    EXPECT_EQ(over.m_Competitor->GetCurrentMark(), Component(1)) << "right start end";
    Statuses(61.f);
    EXPECT_EQ(over.m_Competitor->m_Incidents.GetCount(), 0u) << "before the last minute";

    Statuses(1.f);
    ASSERT_EQ(over.m_Competitor->m_Incidents.GetCount(), 1u);
    const COrqIncident* recall = over.m_Competitor->m_Incidents[0].Get();
    EXPECT_EQ(recall->GetKind(), static_cast<u32>(OrqIncident_RecallFlagI));
    EXPECT_EQ(recall->GetRule(), static_cast<u32>(OrqRule_30_1));
    EXPECT_EQ(recall->GetOther(), over.m_Competitor);
    EXPECT_EQ(over.m_Competitor->GetStatus(), 1u) << "the status is kept";
    EXPECT_TRUE(Shows(over, Text(COrqISAFRuleEngine::SlotRecallRoundEnd)));
    EXPECT_EQ(over.m_UI->GetMessage().GetColour().g, 0.f) << "red";
    EXPECT_EQ(behind.m_Competitor->m_Incidents.GetCount(), 0u);

    Statuses(0.f);
    EXPECT_EQ(over.m_Competitor->m_Incidents.GetCount(), 1u) << "one recall";
    EXPECT_EQ(over.m_Competitor->GetStatus(), 1u) << "a recalled boat waits";
    EXPECT_EQ(behind.m_Competitor->GetStatus(), 2u) << "the signal";
}

TEST_F(OrqRefereeTest, WithoutFlagIABoatIsRecalledOnlyIfOverAtTheSignal)
{
    for (const bool match : {false, true})
    {
        SCOPED_TRACE(match ? "match race" : "fleet race, flag I lowered");
        m_Regatta = new COrqRegatta;
        m_Boats.clear();
        SetUpRace(match);
        m_Engine->m_PavillonI = 0;
        SBoat& a = AddBoat("A", Player_Local, 0.f, 2.f);
        Statuses(100.f);
        Statuses(1.f);
        EXPECT_EQ(a.m_Competitor->m_Incidents.GetCount(), 0u);
        Statuses(-0.05f);
        ASSERT_EQ(a.m_Competitor->m_Incidents.GetCount(), 1u);
        EXPECT_EQ(a.m_Competitor->m_Incidents[0]->GetKind(), static_cast<u32>(OrqIncident_Recall));
        EXPECT_EQ(a.m_Competitor->m_Incidents[0]->GetRule(), static_cast<u32>(OrqRule_29_1));
        EXPECT_EQ(a.m_Competitor->GetStatus(), 2u);
        EXPECT_TRUE(Shows(a, Text(COrqISAFRuleEngine::SlotRecall)));
    }
}

TEST_F(OrqRefereeTest, StartingBetweenTheEndsOrRoundingAnEndOntoTheCourse)
{
    SetUpRace(false);
    SBoat& good = AddBoat("Good", Player_Local, 0.f, -20.f);
    SBoat& wide = AddBoat("Wide", Player_Local, 80.f, -20.f);
    Statuses(100.f);
    Statuses(-0.1f);
    EXPECT_EQ(good.m_Competitor->GetStatus(), 2u);
    EXPECT_EQ(wide.m_Competitor->GetStatus(), 2u);
    EXPECT_EQ(good.m_Competitor->m_Incidents.GetCount(), 0u);

    Place(good, 1.f, 0.5f, 0.1f);  // across the line between its ends
    Place(wide, 80.f, 20.f, 0.1f); // round the end, wholly on the course side
    Statuses(-5.f);
    EXPECT_EQ(good.m_Competitor->GetStatus(), 3u);
    EXPECT_EQ(good.m_Competitor->GetCurrentMark(), Component(2)) << "the first mark";
    EXPECT_EQ(wide.m_Competitor->GetStatus(), 2u);
    ASSERT_EQ(wide.m_Competitor->m_Incidents.GetCount(), 1u);
    EXPECT_EQ(wide.m_Competitor->m_Incidents[0]->GetKind(), static_cast<u32>(OrqIncident_RecallFlagI));
    EXPECT_TRUE(Shows(wide, Text(COrqISAFRuleEngine::SlotRecallRoundEnd)));
}

// A boat recalled at the signal goes back wholly below the line, which
// clears the recall; it then starts like any other between the ends, and
// one that comes onto the course round an end instead is recalled again.
TEST_F(OrqRefereeTest, ARecalledBoatBackBelowTheLineStartsBetweenTheEndsOnly)
{
    struct SCase
    {
        const char* m_Name;
        f32 m_X, m_Z; // where it comes back onto the course
        u32 m_Status;
        u32 m_Incidents;
    };
    const SCase cases[] = {
        {"across between the ends", 1.f, 0.5f, 3u, 0u},
        {"round an end", 80.f, 20.f, 2u, 1u},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        m_Regatta = new COrqRegatta;
        m_Boats.clear();
        SetUpRace(false);
        m_Engine->m_PavillonI = 0;
        SBoat& a = AddBoat("A", Player_Local, 0.f, 2.f);
        Statuses(100.f);
        Statuses(-0.05f);
        ASSERT_EQ(a.m_Competitor->m_Incidents.GetCount(), 1u) << "over at the signal";

        Place(a, 0.f, -20.f, 0.1f);
        Statuses(-2.f);
        m_Engine->UpdatePenalties(a.m_Competitor);
        EXPECT_EQ(a.m_Competitor->m_Incidents.GetCount(), 0u) << "cleared below the line";
        EXPECT_EQ(a.m_Competitor->GetStatus(), 2u);

        Place(a, c.m_X, c.m_Z, 0.1f);
        Statuses(-5.f);
        EXPECT_EQ(a.m_Competitor->GetStatus(), c.m_Status);
        EXPECT_EQ(a.m_Competitor->m_Incidents.GetCount(), c.m_Incidents);
    }
}

// A recalled boat whose bow is back below the line while some of its hull is
// still over it keeps its one recall: it is not cleared and given afresh
// each frame (each given recall is news for the other machines, and each
// shows "Player ... has a penalty" to the other players). Without flag I a
// boat reaching along the line with its side over it beyond an end; with
// flag I one rounding the Left end whose bow comes back inside the end
// ahead of its stern. Once the whole hull is below the line the recall
// clears, once.
TEST_F(OrqRefereeTest, ARecallHoldsUntilTheWholeHullIsBackBelowTheLine)
{
    struct SPlace
    {
        f32 m_X, m_Z, m_Heading;
    };
    struct SCase
    {
        const char* m_Name;
        u32 m_FlagI;
        f32 m_Clock;                // of the frames over the line
        std::vector<SPlace> m_Over; // the recall given at the first
        SPlace m_Back;              // wholly below the line
        u32 m_Kind;
        u32 m_TextSlot;
    };
    const f32 alongTheLine = 1.5707964f; // facing -x
    const f32 southWest = 2.3561945f;    // facing (-x, -z)
    const SCase cases[] = {
        {"no flag I, the side over the line beyond an end",
         0,
         -0.1f,
         {{70.f, -0.5f, alongTheLine}, {69.f, -0.5f, alongTheLine}, {68.f, -0.5f, alongTheLine}},
         {60.f, -10.f, alongTheLine},
         OrqIncident_Recall,
         COrqISAFRuleEngine::SlotRecall},
        {"flag I, round the Left end with the stern still over",
         1,
         30.f,
         {{20.f, 3.f, 0.f},
          {60.f, 5.f, southWest},
          {51.f, 1.f, southWest},
          {50.8f, 0.8f, southWest},
          {50.6f, 0.6f, southWest}},
         {40.f, -10.f, southWest},
         OrqIncident_RecallFlagI,
         COrqISAFRuleEngine::SlotRecallRoundEnd},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        m_Regatta = new COrqRegatta;
        m_Boats.clear();
        m_Sends.SetCount(0);
        SetUpRace(false);
        m_Engine->m_PavillonI = c.m_FlagI;
        SBoat& a = AddBoat("Anna", Player_Local, 0.f, -20.f);
        SBoat& b = AddBoat("Bert", Player_Local, -20.f, -20.f);
        Statuses(100.f);
        f32 clock = c.m_Clock;
        auto frame = [&](const SPlace& at)
        {
            Place(a, at.m_X, at.m_Z, at.m_Heading);
            Statuses(clock);
            m_Engine->UpdatePenalties(a.m_Competitor);
            clock -= 0.1f;
        };
        for (const SPlace& at : c.m_Over)
            frame(at);
        EXPECT_NE(m_Engine->GetStartLineSide(a.m_Competitor), 1u) << "still partly over";
        EXPECT_EQ(a.m_Competitor->m_Incidents.GetCount(), 1u) << "the recall held";
        if (a.m_Competitor->HasIncidents())
        {
            EXPECT_EQ(a.m_Competitor->m_Incidents[0]->GetKind(), c.m_Kind);
        }
        EXPECT_EQ(Sends(CSalvorin::NetRaceSend_AddPenalty).size(), 1u) << "one recall told";
        EXPECT_EQ(Sends(CSalvorin::NetRaceSend_RemovePenalty).size(), 0u);
        const std::string told = Text(COrqCompetitor::SlotPenaltyMessage, "Anna");
        const auto seen = b.Messages();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), told), 1) << "the other player reads it once";
        const auto own = a.Messages();
        EXPECT_EQ(std::count(own.begin(), own.end(), Text(c.m_TextSlot)), 1);

        frame(c.m_Back);
        frame(c.m_Back);
        EXPECT_EQ(m_Engine->GetStartLineSide(a.m_Competitor), 1u);
        EXPECT_EQ(a.m_Competitor->m_Incidents.GetCount(), 0u) << "cleared below the line";
        EXPECT_EQ(Sends(CSalvorin::NetRaceSend_AddPenalty).size(), 1u);
        EXPECT_EQ(Sends(CSalvorin::NetRaceSend_RemovePenalty).size(), 1u);
    }
}

TEST_F(OrqRefereeTest, AFinishNeedsTheApproachSideAndNoIncident)
{
    SetUpRace(false);
    SBoat& a = AddBoat("Anna", Player_Local, 0.f, 110.f);
    SBoat& b = AddBoat("Bert", Player_Local, 10.f, 90.f);
    for (SBoat* boat : {&a, &b})
    {
        boat->m_Competitor->SetStatus(4);
        boat->m_Competitor->SetMark(Component(4));
    }
    m_Engine->GivePenalty(b.m_Competitor, OrqIncident_Penalty, 0, 0.f, a.m_Competitor, OrqRule_10);

    Statuses(-300.f); // Anna beyond the line
    EXPECT_EQ(a.m_Competitor->m_FinishState.m_Active, 1u);
    Place(a, 0.5f, 100.f, 0.1f);
    Place(b, 10.5f, 100.f, 0.1f);
    Statuses(-301.f);
    EXPECT_EQ(a.m_Competitor->GetStatus(), 4u) << "coming from beyond, she must return first";
    EXPECT_EQ(b.m_Competitor->GetStatus(), 4u) << "a pending penalty";
    Place(a, 0.f, 80.f, 0.1f);
    Statuses(-302.f);
    EXPECT_EQ(a.m_Competitor->m_FinishState.m_Active, 0u);
    Place(a, 0.5f, 100.f, 0.1f);
    Statuses(-303.f);
    EXPECT_EQ(a.m_Competitor->GetStatus(), 5u);
    ASSERT_EQ(m_Engine->m_Results.GetCount(), 1u);
    EXPECT_EQ(m_Engine->m_Results[0]->m_Time, -303.f);
    EXPECT_EQ(a.m_Source->m_ChoquerCalls, 0u);
    Statuses(-304.f);
    EXPECT_EQ(a.m_Source->m_ChoquerCalls, 1u) << "a finished boat eases its sheets";
    EXPECT_EQ(m_Engine->m_Results.GetCount(), 1u);
}

// Each human player's view: red marks on the sails of the boats it must
// keep clear of, and its own line or mark.
TEST_F(OrqRefereeTest, EachViewShowsItsOwnMarksAndCourse)
{
    SetUpRace(false);
    SBoat& v1 = AddBoat("V1", Player_Local, 0.f, -20.f);
    SBoat& v2 = AddBoat("V2", Player_Local, 10.f, -20.f);
    SBoat& w = AddBoat("W", Player_Plain, 20.f, -20.f);
    v1.m_Competitor->AddKeepClear(w.m_Competitor, OrqRule_10);
    v1.m_Competitor->SetStatus(1);
    v2.m_Competitor->SetStatus(3);
    v2.m_Competitor->SetMark(Component(2));
    m_Referee->m_RaceClock = 100.f;
    m_Referee->UpdateDisplays();

    const auto* markV1 = w.m_Source->FindColourMark(v1.View());
    const auto* markV2 = w.m_Source->FindColourMark(v2.View());
    ASSERT_NE(markV1, nullptr);
    ASSERT_NE(markV2, nullptr);
    EXPECT_TRUE(markV1->m_Shown);
    EXPECT_EQ(markV1->m_Sail, 0u) << "the mainsail";
    EXPECT_EQ(markV1->m_Colour[0], 1.f);
    EXPECT_EQ(markV1->m_Colour[3], 1.f);
    EXPECT_FALSE(markV2->m_Shown);
    EXPECT_EQ(markV2->m_Colour[0], 0.f);
    EXPECT_EQ(markV2->m_Colour[3], 1.f);
    EXPECT_FALSE(v2.m_Source->FindColourMark(v1.View())->m_Shown);
    EXPECT_EQ(v1.m_Source->FindColourMark(v1.View()), nullptr) << "not on its own boat";
    EXPECT_EQ(w.m_Source->m_ColourMarks.size(), 2u) << "a boat without a view shows nothing";

    struct SCase
    {
        const char* m_Title;
        bool m_Match;
        u32 m_Status;
        f32 m_RaceClock;
        u32 m_StartShown;
        GmVec4 m_StartColour;
        u32 m_FinishShown;
        u32 m_FinishIndicator;
        u32 m_MarkIndicator;
    };
    const GmVec4 yellow{1.f, 1.f, 0.f, 1.f}, red{1.f, 0.f, 0.f, 1.f}, green{0.f, 1.f, 0.f, 1.f};
    const SCase cases[] = {
        {"fleet, before the start", false, 1, 100.f, 1, red, 0, 0, 0},
        {"match, before the start", true, 1, 100.f, 1, yellow, 0, 0, 0},
        {"not racing yet", false, 1, 300.f, 1, yellow, 0, 0, 0},
        {"registered", false, 0, 300.f, 1, yellow, 0, 0, 0},
        {"signal given", false, 2, -1.f, 1, green, 0, 0, 0},
        {"racing", false, 3, -50.f, 0, green, 0, 0, 1},
        {"final leg", false, 4, -50.f, 0, green, 1, 1, 0},
        {"finished", false, 5, -50.f, 0, green, 1, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Title);
        m_Referee->m_MatchRace = c.m_Match ? 1 : 0;
        m_Referee->m_RaceClock = c.m_RaceClock;
        v1.m_Competitor->SetStatus(c.m_Status);
        v1.m_Competitor->SetMark(Component(2));
        m_Referee->UpdateDisplays();
        const COrqCourseDisplay* display = m_Regatta->FindCourseDisplay(v1.View());
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->m_StartShown, c.m_StartShown);
        if (c.m_StartShown != 0)
        {
            EXPECT_EQ(display->m_StartColor.x, c.m_StartColour.x);
            EXPECT_EQ(display->m_StartColor.y, c.m_StartColour.y);
        }
        EXPECT_EQ(display->m_FinishShown, c.m_FinishShown);
        EXPECT_EQ(display->m_FinishIndicatorShown, c.m_FinishIndicator);
        EXPECT_EQ(display->m_LeftIndicatorShown, c.m_MarkIndicator) << "the first mark is left";
    }
    const COrqCourseDisplay* other = m_Regatta->FindCourseDisplay(v2.View());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_LeftIndicatorShown, 1u) << "each view keeps its own";
}

// A whole update: a scripted contact with a start mark before the start
// gives the 31.1 penalty; a boat contact without any situation gives none;
// the contact records end with the pass.
TEST_F(OrqRefereeTest, UpdateTakesTheBoatsContacts)
{
    SetUpRace(false);
    SBoat& a = AddBoat("A", Player_Local, 60.f, -2.f, 0.f, true);
    SBoat& b = AddBoat("B", Player_Local, -60.f, -30.f, 0.f, true);
    SetRaceClock(100.f);
    m_Referee->Update();
    a.m_Source->ScriptContact(Component(0)->GetGameMobil()->GetMobil());
    b.m_Source->ScriptContact(a.Boat());
    m_Referee->Update();
    EXPECT_EQ(a.m_Source->m_Contact, 0u) << "taken";
    EXPECT_EQ(a.m_Source->m_ContactObject, nullptr);
    ASSERT_EQ(a.m_Competitor->m_Incidents.GetCount(), 1u);
    EXPECT_EQ(a.m_Competitor->m_Incidents[0]->GetRule(), static_cast<u32>(OrqRule_31_1));
    EXPECT_EQ(b.m_Competitor->m_Incidents.GetCount(), 0u);
    EXPECT_EQ(a.m_Competitor->m_Contacts.GetCount(), 0u) << "released at the end of the pass";
}

// Two boats converging on opposite tacks after the start, at a level above
// 0: the port-tack boat gets the rule-10 penalty, the starboard one none.
// They meet after some 11 s: the starboard boat's rule-15 restriction (it
// holds right of way from the first update) has run out by then. A match
// race, so that rule 16.2 (fleet races only) gives the port boat no grace.
TEST_F(OrqRefereeTest, PortTackBoatIsPenalisedOnACollisionCourse)
{
    SetUpRace(true);
    const f32 beat = 0.785f;
    SBoat& port = AddBoat("Port", Player_Local, 40.f, 200.f, beat);
    SBoat& starboard = AddBoat("Starboard", Player_Local, -40.f, 200.f, -beat);
    for (SBoat* boat : {&port, &starboard})
    {
        boat->m_Source->m_Speed = 5.f;
        boat->m_Competitor->SetStatus(3);
        boat->m_Competitor->SetMark(Component(1));
        boat->m_Competitor->SetMark(Component(2));
    }
    SetRaceClock(-60.f);
    for (u32 frame = 0; frame < 300 && port.m_Competitor->m_Incidents.GetCount() == 0; ++frame)
    {
        for (SBoat* boat : {&port, &starboard})
        {
            const GmVec2 p = boat->m_Source->m_Position + Forward(boat->m_Source->m_Heading) * 0.25f;
            Place(*boat, p.x, p.y, boat->m_Source->m_Heading);
        }
        Advance(50);
        m_Referee->Update();
    }
    ASSERT_EQ(port.m_Competitor->m_Incidents.GetCount(), 1u);
    EXPECT_EQ(port.m_Competitor->m_Incidents[0]->GetRule(), static_cast<u32>(OrqRule_10));
    EXPECT_EQ(port.m_Competitor->m_Incidents[0]->GetOther(), starboard.m_Competitor);
    EXPECT_EQ(starboard.m_Competitor->m_Incidents.GetCount(), 0u);
    EXPECT_TRUE(Shows(starboard, Text(COrqCompetitor::SlotPenaltyMessage, "Port")));
}
