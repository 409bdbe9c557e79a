// Penalties, penalty turns, match-race cancellation, finishing and leaving,
// driven through the rules engine's operations on a referee's race with
// fixture boats; the engine's Now is set by each test.
#include "audio/PlugSound.h"
#include "geometry/GmMath.h"
#include "regatta/RefereeTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Tests for the rules engine's penalty handling: when penalties are given or covered, how contacts
// are recorded, the fleet time limit, penalty turns, match-race cancellation, recalls, finishing
// and leaving. Each test works on a fresh fixture race made by the constructor, adds its boats,
// and sets m_Engine->m_Now before each call, since every window and limit is measured from it in
// milliseconds. Network effects are checked through the fixture's send log, filtered by kind with
// Sends using the three kinds named here. The helpers in the anonymous namespace build incident
// rule lists, pair records and remote incidents for the tables.
constexpr u32 AddSend = CSalvorin::NetRaceSend_AddPenalty;
constexpr u32 RemoveSend = CSalvorin::NetRaceSend_RemovePenalty;
constexpr u32 FinishSend = CSalvorin::NetRaceSend_FinishResult;

// Collects the rule of each incident in list order, so a test can compare a whole sequence in one
// check; an empty list gives an empty vector.
std::vector<u32> Rules(const COrqIncidentList& list)
{
    std::vector<u32> out;
    for (const CMwNodRef<COrqIncident>& incident : list)
        out.push_back(incident->GetRule());
    return out;
}

// Fills in the record that NewRecord makes for the list with the other boat, code and rule; code
// and rule default to 0, which is all a contact or grace record needs since only its other boat is
// read there.
COrqPairRecord* AddRecord(COrqPairRecordList& list, COrqCompetitor* other, u32 code = 0, u32 rule = 0)
{
    COrqPairRecord* record = COrqCompetitor::NewRecord(list);
    record->m_Other = other;
    record->m_Code = code;
    record->m_Rule = rule;
    return record;
}

// An incident made on another machine, as the network would add it.
void AddRemotePenalty(COrqCompetitor* boat, s32 id, u32 rule)
{
    CMwNodRef<COrqIncident> incident(new COrqIncident(OrqIncident_Penalty, 0, rule));
    // The id is set explicitly because RemoveIncident later removes a remote incident by this id
    // (40, then 41); the two remote boats at the end of the cancellation test both use id 1, each
    // on its own boat.
    incident->SetId(id);
    boat->AddIncident(incident.Get());
}
} // namespace

class OrqPenaltiesTest : public CRefereeFixture
{
protected:
    // Every test starts from this race before any boat is added; tests that rebuild the field call
    // RemoveAllCompetitors and clear m_Boats instead of making a new race.
    OrqPenaltiesTest() { SetUpRace(false); }

    // Status 3 is the value the tests use for a boat racing a leg after the start (the mark table
    // uses 1 before the start, 2 once the signal is given, 4 on the final leg; finishing sets 5).
    // The mark zone is cleared because an active zone stops a penalty turn, as
    // NoTimeLimitWhileTurningAndNoTurnInTheMarkZone shows.
    void Racing(SBoat& boat, u32 status = 3)
    {
        boat.m_Competitor->SetStatus(status);
        boat.m_Competitor->m_MarkZone.m_Active = 0;
    }
    // The detectors have run this pass: they only answer.
    static void Checked(SBoat& boat)
    {
        // Used by tests whose turns are built by hand through CreditPenaltyManoeuvre or the
        // m_PenaltyTurn fields; DetectedManoeuvresAreCreditedOnTheirLegs skips it so the detectors
        // credit the turn themselves.
        boat.m_Competitor->m_TackChecked = true;
        boat.m_Competitor->m_GybeChecked = true;
    }
};

// The windows within which a new penalty is covered by a recent one.
TEST_F(OrqPenaltiesTest, RecentIncidentsCoverNewPenalties)
{
    SBoat& a = AddBoat("A");
    SBoat& b = AddBoat("B");
    COrqCompetitor* ca = a.m_Competitor;
    COrqCompetitor* cb = b.m_Competitor;
    Racing(a);
    Racing(b);
    // The rows run in order against the same two boats, so each row's expected counts include
    // everything given by earlier rows.
    struct SStep
    {
        f32 m_Now;
        COrqCompetitor* m_Boat;
        COrqCompetitor* m_Other;
        u32 m_Rule;
        size_t m_CountA; // a's incidents after the step
        size_t m_CountB;
    };
    // Trace: 1000 gives a its first incident against b; 15999 is 14999 after it, inside 15000, so
    // rule 11 is covered; b against a at 2000 is covered too; 16001 is 15001 after the last given
    // a-b incident (1000), so a gets a second. Rule 311 at 20000 is given, repeated at 49999
    // (29999 later) is covered, but 441 at the same time is not; 311 at 50001 is 30001 later and
    // given. At 70000 b's rule 12 is 53999 after the last a-b incident, so b gets its first.
    const SStep steps[] = {
        {1000.f, ca, cb, 10, 1, 0},   {15999.f, ca, cb, 11, 1, 0}, // within 15 s of a's incident against b
        {2000.f, cb, ca, 10, 1, 0},                                // either way
        {16001.f, ca, cb, 10, 2, 0},  {20000.f, ca, ca, 311, 3, 0},
        {49999.f, ca, ca, 311, 3, 0}, // the same rule against itself within 30 s
        {49999.f, ca, ca, 441, 4, 0}, // another rule
        {50001.f, ca, ca, 311, 5, 0}, {70000.f, cb, ca, 12, 5, 1},
    };
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(step.m_Now);
        m_Engine->m_Now = step.m_Now;
        // The collision argument is 1 throughout the table, which the first incident's
        // GetCollision then reports.
        m_Engine->TryGivePenalty(step.m_Boat, OrqIncident_Penalty, 1, step.m_Other, step.m_Rule);
        EXPECT_EQ(ca->m_Incidents.GetCount(), step.m_CountA);
        EXPECT_EQ(cb->m_Incidents.GetCount(), step.m_CountB);
    }
    // The covered rows leave no trace: the list holds only what was given, in the order given.
    EXPECT_EQ(Rules(ca->m_Incidents), (std::vector<u32>{10, 10, 311, 441, 311}));
    EXPECT_EQ(ca->m_Incidents[0]->GetTime(), 1000.f);
    EXPECT_EQ(ca->m_Incidents[0]->GetCollision(), 1u);
    EXPECT_EQ(ca->m_Incidents[0]->GetOther(), cb);

    // No 31.1 during a penalty turn; other rules still.
    m_Engine->m_Now = 200000.f;
    // At 200000 both windows have long passed, so only the turn flag decides: the self rule is
    // refused (count stays 5) while rule 10 against b is still given (count becomes 6).
    ca->m_PenaltyTurn.m_Active = 1;
    m_Engine->TryGivePenalty(ca, OrqIncident_Penalty, 1, ca, OrqRule_31_1);
    EXPECT_EQ(ca->m_Incidents.GetCount(), 5u);
    m_Engine->TryGivePenalty(ca, OrqIncident_Penalty, 1, cb, OrqRule_10);
    EXPECT_EQ(ca->m_Incidents.GetCount(), 6u);

    // Level 0: no penalty at all.
    m_Desc->SetLevel(0);
    // Without level 0, b would get this penalty, since its last incident against a was at 70000;
    // the level is not restored because the test ends here.
    m_Engine->m_Now = 400000.f;
    m_Engine->TryGivePenalty(cb, OrqIncident_Penalty, 1, ca, OrqRule_10);
    EXPECT_EQ(cb->m_Incidents.GetCount(), 1u);
}

TEST_F(OrqPenaltiesTest, CancelledPenaltiesCoverOnlyInMatchRaces)
{
    SBoat& a = AddBoat("A");
    SBoat& b = AddBoat("B");
    // The cancelled incident is a's against b at 1000; at 5000 it is 4000 ms old, well inside the
    // 15000 window that covers a new penalty between the same pair.
    CMwNodRef<COrqIncident> cancelled(new COrqIncident(OrqIncident_Penalty, 0, OrqRule_10));
    cancelled->SetTime(1000.f);
    cancelled->SetOther(b.m_Competitor);
    a.m_Competitor->m_CancelledIncidents.Add(cancelled);
    m_Engine->m_Now = 5000.f;
    m_Referee->m_MatchRace = 1;
    // Collision is 0 here; in a match race the cancelled incident still covers b's penalty against
    // a, while the fleet call below ignores cancelled incidents and gives one.
    m_Engine->TryGivePenalty(b.m_Competitor, OrqIncident_Penalty, 0, a.m_Competitor, OrqRule_11);
    EXPECT_EQ(b.m_Competitor->m_Incidents.GetCount(), 0u) << "a match race counts cancelled incidents";
    m_Referee->m_MatchRace = 0;
    m_Engine->TryGivePenalty(b.m_Competitor, OrqIncident_Penalty, 0, a.m_Competitor, OrqRule_11);
    EXPECT_EQ(b.m_Competitor->m_Incidents.GetCount(), 1u);
}

TEST_F(OrqPenaltiesTest, PenaltiesAreGivenAndSentOnlyForBoatsSailedHere)
{
    SBoat& local = AddBoat("Local", Player_Local);
    SBoat& remote = AddBoat("Remote", Player_Remote);
    // GivePenalty takes its time as an argument (3000) rather than reading m_Now, which this test
    // never sets; the remote boat's penalty is neither kept nor sent from here.
    m_Engine->GivePenalty(remote.m_Competitor, OrqIncident_Penalty, 1, 3000.f, local.m_Competitor,
                          OrqRule_10);
    EXPECT_EQ(remote.m_Competitor->m_Incidents.GetCount(), 0u);
    m_Engine->GivePenalty(local.m_Competitor, OrqIncident_Penalty, 1, 3000.f, remote.m_Competitor,
                          OrqRule_11);
    ASSERT_EQ(local.m_Competitor->m_Incidents.GetCount(), 1u);
    const COrqIncident* given = local.m_Competitor->m_Incidents[0].Get();
    EXPECT_EQ(given->GetTime(), 3000.f);
    EXPECT_EQ(given->GetRule(), static_cast<u32>(OrqRule_11));
    // The single add send names the local boat, the rule, and the incident's own id, which is what
    // a later remove send refers to.
    const auto sends = Sends(AddSend);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].m_Competitor, local.m_Competitor);
    EXPECT_EQ(sends[0].m_IncidentId, given->GetId());
    EXPECT_EQ(sends[0].m_Rule, static_cast<u32>(OrqRule_11));
}

// The game keeps its race news only in a log that is installed: without
// one (the game as it runs) every send is dropped, so nothing grows over a
// long session and no competitor pointer outlives its race.
// A game of its own, outside the fixture: making one takes the place of
// the current game, so it may not run beside the fixture's.
TEST(OrqPenaltiesSendLogTest, AFreshGameHasNoSendLog)
{
    EXPECT_EQ(CMwNodRef<CCatalogueGame>(new CCatalogueGame)->GetNetRaceSendLog(), nullptr);
}

TEST_F(OrqPenaltiesTest, SendsAreKeptOnlyWhileALogIsInstalled)
{
    SBoat& local = AddBoat("Local", Player_Local);
    SBoat& other = AddBoat("Other", Player_Local);
    // With no log installed, three penalties and a finish, which would otherwise send four
    // messages, leave m_Sends empty while the penalties are still recorded on the boat.
    m_Game->SetNetRaceSendLog(nullptr);
    for (u32 i = 0; i < 3; ++i)
        m_Engine->GivePenalty(local.m_Competitor, OrqIncident_Penalty, 1, 3000.f, other.m_Competitor,
                              OrqRule_10 + i);
    m_Engine->FinishBoat(other.m_Competitor, -90.f);
    EXPECT_EQ(local.m_Competitor->m_Incidents.GetCount(), 3u) << "the penalties themselves are given";
    EXPECT_EQ(m_Sends.GetCount(), 0u);

    // Reinstalling the fixture's log makes sends resume: only the penalty given after this point
    // shows up, one add send for the other boat.
    m_Game->SetNetRaceSendLog(&m_Sends);
    EXPECT_EQ(m_Game->GetNetRaceSendLog(), &m_Sends);
    m_Engine->GivePenalty(other.m_Competitor, OrqIncident_Penalty, 1, 3000.f, local.m_Competitor, OrqRule_11);
    ASSERT_EQ(Sends(AddSend).size(), 1u);
    EXPECT_EQ(Sends(AddSend)[0].m_Competitor, other.m_Competitor);
}

TEST_F(OrqPenaltiesTest, BoatContactsRecordBothBoatsUntilTheEndOfThePass)
{
    SBoat& a = AddBoat("A", Player_Plain, 0.f, -20.f, 0.f, true);
    SBoat& b = AddBoat("B", Player_Plain, 5.f, -20.f, 0.f, true);
    ASSERT_NE(a.Boat(), nullptr);
    m_Engine->m_Now = 4200.f;
    // OnContact takes the competitor that touched and the scene object it touched; one call
    // records a pair record in each boat's contact list, both stamped with m_Now (4200) and the
    // first marked active.
    m_Engine->OnContact(a.m_Competitor, b.Boat());
    const COrqPairRecord* ab = COrqCompetitor::FindRecord(b.m_Competitor, a.m_Competitor->m_Contacts);
    const COrqPairRecord* ba = COrqCompetitor::FindRecord(a.m_Competitor, b.m_Competitor->m_Contacts);
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(ba, nullptr);
    EXPECT_EQ(ab->m_Time, 4200.f);
    EXPECT_EQ(ab->m_Active, 1u);
    EXPECT_EQ(ba->m_Time, 4200.f);
    m_Engine->m_Now = 4300.f;
    // The contact reported from b's side finds the existing records and restamps them: a still has
    // one record, and the pointer ab taken earlier now reads 4300.
    m_Engine->OnContact(b.m_Competitor, a.Boat());
    EXPECT_EQ(a.m_Competitor->m_Contacts.GetCount(), 1u) << "found, not made again";
    EXPECT_EQ(ab->m_Time, 4300.f);

    // A boat of the scene that does not race has no competitor: ignored.
    CMwNodRef<CSceneToyBoat> stranger(new CSceneToyBoat);
    m_Engine->OnContact(a.m_Competitor, stranger.Get());
    EXPECT_EQ(a.m_Competitor->m_Contacts.GetCount(), 1u);

    // Ending the pass empties both boats' contact lists, so contacts only live for the pass in
    // which they were reported.
    m_Engine->EndRulePass();
    EXPECT_EQ(a.m_Competitor->m_Contacts.GetCount(), 0u);
    EXPECT_EQ(b.m_Competitor->m_Contacts.GetCount(), 0u);
}

// Touching a course mark: 31.1 at a start mark before starting, then the
// table by leg code, mark type and status.
TEST_F(OrqPenaltiesTest, MarkContactsFollowTheLegTable)
{
    // Each row sets the boat's status, current mark, laps and the referee's race clock, then
    // touches one mark; m_Penalty says whether exactly one 31.1 incident results.
    struct SCase
    {
        const char* m_Title;
        bool m_Match;
        u32 m_Status;
        u32 m_CurrentMark; // course index
        u32 m_Laps;
        u32 m_Touched; // course index
        f32 m_RaceClock;
        bool m_Penalty;
    };
    // Fleet: 0 SL, 1 SR, 2-4 In, 5 EL, 6 ER. Match: 0 SL, 1 SR, 2-3 In, 4 EL, 5 ER.
    const SCase cases[] = {
        {"before the start, start mark", false, 1, 1, 0, 0, 100.f, true},
        {"before the start, a mark", false, 1, 1, 0, 2, 100.f, false},
        {"not racing yet", false, 1, 1, 0, 0, 300.f, false},
        {"signal given, start mark", false, 2, 1, 0, 1, -5.f, true},
        {"beat, the first mark", false, 3, 2, 0, 2, -50.f, true},
        {"beat, the last mark", false, 3, 2, 0, 4, -50.f, false},
        {"beat after a lap, the last mark", false, 3, 2, 1, 4, -50.f, true},
        {"beat, the finishing line", false, 3, 2, 0, 5, -50.f, false},
        {"second leg, a mark", false, 3, 3, 0, 3, -50.f, true},
        {"second leg, the start line", false, 3, 3, 0, 0, -50.f, false},
        {"other leg, a mark", false, 3, 4, 0, 2, -50.f, true},
        {"other leg, the finishing line", false, 3, 4, 0, 6, -50.f, false},
        {"final leg, the last mark", false, 4, 4, 0, 4, -50.f, false},
        {"final leg, another mark", false, 4, 4, 0, 3, -50.f, true},
        {"final leg, the finishing line", false, 4, 4, 0, 5, -50.f, true},
        {"match, final leg, the last mark", true, 4, 3, 0, 3, -50.f, false},
        {"match, final leg, the first mark", true, 4, 3, 0, 2, -50.f, true},
        {"match, beat, the last mark", true, 3, 2, 0, 3, -50.f, false},
    };
    SBoat& boat = AddBoat("A");
    COrqCompetitor* a = boat.m_Competitor;
    f32 now = 0.f;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Title);
        m_Referee->m_MatchRace = c.m_Match ? 1 : 0;
        m_Referee->m_RaceClock = c.m_RaceClock;
        a->SetStatus(c.m_Status);
        a->m_LapsCompleted = c.m_Laps;
        a->SetMark(Component(c.m_CurrentMark));
        now += 40000.f; // beyond the 31.1 window of the row before
        m_Engine->m_Now = now;
        // Incidents pile up across rows, so each row is judged by the growth of the count, and a
        // new incident is at index before.
        const u32 before = a->m_Incidents.GetCount();
        // The touched mark is handed over as the scene object behind its component's game mobil,
        // the same kind of argument a boat contact passes.
        m_Engine->OnContact(a, Component(c.m_Touched)->GetGameMobil()->GetMobil());
        ASSERT_EQ(a->m_Incidents.GetCount() - before, c.m_Penalty ? 1u : 0u);
        if (c.m_Penalty)
        {
            // A mark penalty is always rule 31.1 with the collision flag set and the boat itself
            // as the other party.
            EXPECT_EQ(a->m_Incidents[before]->GetRule(), static_cast<u32>(OrqRule_31_1));
            EXPECT_EQ(a->m_Incidents[before]->GetCollision(), 1u);
            EXPECT_EQ(a->m_Incidents[before]->GetOther(), a);
        }
    }
}

TEST_F(OrqPenaltiesTest, AStartMarkTouchedTwiceGivesOnePenaltyAndNoneDuringATurn)
{
    SBoat& boat = AddBoat("A");
    COrqCompetitor* a = boat.m_Competitor;
    // The start mark touched before the start (status 1, race clock 30), as in the first row of
    // the mark table.
    m_Referee->m_RaceClock = 30.f;
    a->SetStatus(1);
    CSceneMobil* startMark = Component(0)->GetGameMobil()->GetMobil();
    m_Engine->m_Now = 1000.f;
    m_Engine->OnContact(a, startMark);
    m_Engine->m_Now = 20000.f;
    // 20000 is 19000 after the first touch, inside the 30000 window for the same self rule, so the
    // count stays 1.
    m_Engine->OnContact(a, startMark);
    EXPECT_EQ(a->m_Incidents.GetCount(), 1u);
    // 40000 is 39000 after the first penalty, outside the window, so only the turn flag refuses
    // this touch; once cleared, the same touch at the same time gives a second.
    m_Engine->m_Now = 40000.f;
    a->m_PenaltyTurn.m_Active = 1;
    m_Engine->OnContact(a, startMark);
    EXPECT_EQ(a->m_Incidents.GetCount(), 1u);
    a->m_PenaltyTurn.m_Active = 0;
    m_Engine->OnContact(a, startMark);
    EXPECT_EQ(a->m_Incidents.GetCount(), 2u);
}

TEST_F(OrqPenaltiesTest, PenaltyDecisionFromContactsAndSituations)
{
    struct SCase
    {
        const char* m_Title;
        bool m_Contact;
        u32 m_KeepClearCode; // 0: no keep-clear situation
        u32 m_KeepClearRule;
        u32 m_RestrictionCode; // 0: none
        u32 m_RestrictionRule;
        bool m_OtherRestricted; // b has a restriction situation toward a
        bool m_Grace;           // a has b's rule-16 grace
        bool m_Penalty;
        u32 m_Collision;
        u32 m_Rule;
    };
    // Examples: keep-clear code 1 is only an alert and gives nothing, code 2 gives the penalty;
    // restriction code 7 for rule 171 is an alert, code 8 a penalty. With no room (restriction 10,
    // rule 1821) alongside a keep-clear penalty, the incident names the keep-clear rule 10. Rule
    // 12 needs a contact; b's restriction toward a (code 4, rule 15) or a's grace from b blocks
    // any penalty. Collision is 1 exactly in the rows with a contact record.
    const SCase cases[] = {
        {"contact under a restriction", true, 0, 0, 5, 161, false, false, true, 1, 161},
        {"contact, keep-clear penalty", true, 2, 10, 0, 0, false, false, true, 1, 10},
        {"contact, keep-clear alert", true, 1, 10, 0, 0, false, false, false, 0, 0},
        {"contact, the other boat restricted", true, 2, 10, 0, 0, true, false, false, 0, 0},
        {"contact within the grace", true, 2, 10, 0, 0, false, true, false, 0, 0},
        {"contact, rule 12", true, 2, 12, 0, 0, false, false, true, 1, 12},
        {"17 penalty", false, 0, 0, 8, 171, false, false, true, 0, 171},
        {"17 alert", false, 0, 0, 7, 171, false, false, false, 0, 0},
        {"no room, the keep-clear rule named", false, 2, 10, 10, 1821, false, false, true, 0, 10},
        {"keep-clear penalty", false, 2, 11, 0, 0, false, false, true, 0, 11},
        {"keep-clear penalty, rule 12 without contact", false, 2, 12, 0, 0, false, false, false, 0, 0},
        {"keep-clear penalty, the other restricted", false, 2, 11, 0, 0, true, false, false, 0, 0},
    };
    f32 now = 0.f;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Title);
        // The field is rebuilt each case so no record or incident carries over into the next.
        m_Referee->RemoveAllCompetitors();
        m_Boats.clear();
        COrqCompetitor* a = AddBoat("A").m_Competitor;
        COrqCompetitor* b = AddBoat("B").m_Competitor;
        a->SetStatus(3);
        b->SetStatus(3);
        if (c.m_Contact)
            AddRecord(a->m_Contacts, b);
        if (c.m_KeepClearCode != 0)
            AddRecord(a->m_KeepClearSituations, b, c.m_KeepClearCode, c.m_KeepClearRule);
        if (c.m_RestrictionCode != 0)
            AddRecord(a->m_RestrictionSituations, b, c.m_RestrictionCode, c.m_RestrictionRule);
        if (c.m_OtherRestricted)
            AddRecord(b->m_RestrictionSituations, a, 4, 15);
        if (c.m_Grace)
            AddRecord(a->m_CourseChangeGrace, b);
        now += 1000.f;
        m_Engine->m_Now = now;
        // DecidePenalty judges a against b from a's records only; b never gets an incident in this
        // table.
        m_Engine->DecidePenalty(a, b);
        ASSERT_EQ(a->m_Incidents.GetCount(), c.m_Penalty ? 1u : 0u);
        EXPECT_EQ(b->m_Incidents.GetCount(), 0u);
        if (!c.m_Penalty)
            continue;
        EXPECT_EQ(a->m_Incidents[0]->GetCollision(), c.m_Collision);
        EXPECT_EQ(a->m_Incidents[0]->GetRule(), c.m_Rule);
        EXPECT_EQ(a->m_Incidents[0]->GetOther(), b);

        // The same pair at level 0: nothing.
        a->m_Incidents.Clear();
        m_Desc->SetLevel(0);
        m_Engine->DecidePenalty(a, b);
        EXPECT_EQ(a->m_Incidents.GetCount(), 0u);
        m_Desc->SetLevel(1);
    }
}

// A fleet penalty not taken: the minute warning, the countdown in the last
// 30 s, then a 44.1 penalty and the time allowed afresh.
TEST_F(OrqPenaltiesTest, FleetTimeLimitWarnsCountsDownAndGivesRule441)
{
    SBoat& boat = AddBoat("A", Player_Local);
    SBoat& other = AddBoat("B");
    COrqCompetitor* a = boat.m_Competitor;
    Racing(boat);
    Checked(boat);
    m_Engine->GivePenalty(a, OrqIncident_Penalty, 0, 10000.f, other.m_Competitor, OrqRule_10);
    COrqIncident* first = a->m_Incidents[0].Get();

    std::vector<std::pair<f32, std::string>> shown;
    // The loop steps 100 ms at a time from the penalty's time and collects every message the boat
    // shows after each UpdatePenalties call, tagged with the step's time.
    for (f32 now = 10000.f; now <= 130100.f; now += 100.f)
    {
        m_Engine->m_Now = now;
        const size_t before = boat.Messages().size();
        m_Engine->UpdatePenalties(a);
        for (size_t i = before; i < boat.Messages().size(); ++i)
            shown.emplace_back(now, boat.Messages()[i]);
    }
    ASSERT_GT(shown.size(), 0u);
    // The minute warning comes at 70100, the first step past 60000 after the penalty at 10000; the
    // countdown messages follow every 5200 ms from 105200; the take-a-turn message and the 44.1
    // penalty come at 130100, the first step past 120000 after 10000 (130000 itself gives
    // nothing).
    const std::vector<std::pair<f32, std::string>> expected = {
        {70100.f, Text(COrqISAFRuleEngine::SlotOneMinuteLeft)},
        {105200.f, Text(COrqISAFRuleEngine::SlotSecondsLeft, "25")},
        {110400.f, Text(COrqISAFRuleEngine::SlotSecondsLeft, "20")},
        {115600.f, Text(COrqISAFRuleEngine::SlotSecondsLeft, "15")},
        {120800.f, Text(COrqISAFRuleEngine::SlotSecondsLeft, "10")},
        {126000.f, Text(COrqISAFRuleEngine::SlotSecondsLeft, "5")},
        {130100.f, Text(COrqISAFRuleEngine::SlotTakePenaltyTurn)},
    };
    // (The 44.1 penalty's own message goes to the other players.)
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(shown[i].first, expected[i].first) << i;
        EXPECT_EQ(shown[i].second, expected[i].second) << i;
    }
    EXPECT_EQ(boat.m_UI->GetMessage().GetColour().g, 0.f) << "the referee's warnings are red";

    // The untaken penalty stays first in the list with its time moved to 130100 and its minute
    // warning cleared, so its limit runs again from there; the 44.1 incident is against the boat
    // itself, and both penalties produced add sends.
    ASSERT_EQ(a->m_Incidents.GetCount(), 2u);
    EXPECT_EQ(a->m_Incidents[0].Get(), first);
    EXPECT_EQ(first->GetTime(), 130100.f) << "the time allowed starts again";
    EXPECT_EQ(first->m_MinuteWarned, 0u);
    EXPECT_EQ(a->m_Incidents[1]->GetRule(), static_cast<u32>(OrqRule_44_1));
    EXPECT_EQ(a->m_Incidents[1]->GetOther(), a);
    EXPECT_EQ(Sends(AddSend).size(), 2u);
}

TEST_F(OrqPenaltiesTest, NoTimeLimitWhileTurningAndNoTurnInTheMarkZone)
{
    SBoat& boat = AddBoat("A");
    COrqCompetitor* a = boat.m_Competitor;
    Racing(boat);
    Checked(boat);
    m_Engine->GivePenalty(a, OrqIncident_Penalty, 0, 0.f, a, OrqRule_10);
    a->m_PenaltyTurn.m_Active = 1;
    a->m_PenaltyTurn.m_Count = 1;
    // At 125000 the penalty given at 0 is far past its limit, yet no 44.1 follows while a turn
    // with one manoeuvre credited is under way.
    m_Engine->m_Now = 125000.f;
    m_Engine->UpdatePenalties(a);
    EXPECT_EQ(a->m_Incidents.GetCount(), 1u) << "a turn under way holds the time limit";
    EXPECT_EQ(a->m_PenaltyTurn.m_Active, 1u);

    // Entering the mark zone cancels the turn outright: both the active flag and the credited
    // count go back to 0.
    a->m_MarkZone.m_Active = 1;
    m_Engine->UpdatePenalties(a);
    EXPECT_EQ(a->m_PenaltyTurn.m_Active, 0u) << "the rules do not apply in the mark zone";
    EXPECT_EQ(a->m_PenaltyTurn.m_Count, 0u);
}

TEST_F(OrqPenaltiesTest, FleetPenaltyTurnClearsThePenaltyAndRestartsTheNextOnesTime)
{
    SBoat& boat = AddBoat("A", Player_Local);
    COrqCompetitor* a = boat.m_Competitor;
    Racing(boat);
    Checked(boat);
    m_Engine->GivePenalty(a, OrqIncident_Penalty, 0, 1000.f, a, OrqRule_10);
    m_Engine->GivePenalty(a, OrqIncident_Penalty, 0, 2000.f, a, OrqRule_11);
    const s32 firstId = a->m_Incidents[0]->GetId();

    // The sign of the rate of turn fixes the turn's direction: 0.4 gives an angle of 1; kind 1
    // marks a tack as the first manoeuvre.
    boat.m_Source->m_RateOfTurn = 0.4f;
    m_Engine->CreditPenaltyManoeuvre(a, COrqISAFRuleEngine::CreditTack);
    EXPECT_EQ(a->m_PenaltyTurn.m_Active, 1u);
    EXPECT_EQ(a->m_PenaltyTurn.m_Angle, 1.f);
    EXPECT_EQ(a->m_PenaltyTurn.m_Kind, 1u);
    EXPECT_EQ(a->m_PenaltyTurn.m_Count, 1u);
    // m_Done is set by hand to stand for the tack finishing; a full turn needs two credited
    // manoeuvres, so UpdatePenalties still keeps both penalties.
    a->m_PenaltyTurn.m_Done = 1; // the tack completes
    m_Engine->m_Now = 5000.f;
    m_Engine->UpdatePenalties(a);
    EXPECT_EQ(a->m_Incidents.GetCount(), 2u) << "a tack alone is not a turn";

    // The second credit raises the count to 2 and clears m_Done until the gybe in turn is marked
    // complete.
    m_Engine->CreditPenaltyManoeuvre(a, COrqISAFRuleEngine::CreditGybe);
    EXPECT_EQ(a->m_PenaltyTurn.m_Count, 2u);
    EXPECT_EQ(a->m_PenaltyTurn.m_Done, 0u);
    EXPECT_EQ(a->m_PenaltyTurn.m_Kind, 1u) << "the first manoeuvre's kind stays";
    m_Engine->UpdatePenalties(a);
    EXPECT_EQ(a->m_Incidents.GetCount(), 2u) << "the gybe is not complete yet";
    a->m_PenaltyTurn.m_Done = 1;
    m_Engine->m_Now = 9000.f;
    m_Engine->UpdatePenalties(a);
    // Once both manoeuvres are done, the oldest penalty (rule 10) is removed, its removal is sent
    // with its id, the remaining rule 11 penalty's time restarts at 9000, and the turn ends.
    ASSERT_EQ(a->m_Incidents.GetCount(), 1u);
    EXPECT_EQ(a->m_Incidents[0]->GetRule(), static_cast<u32>(OrqRule_11));
    EXPECT_EQ(a->m_Incidents[0]->GetTime(), 9000.f) << "the next penalty's time starts afresh";
    EXPECT_EQ(a->m_PenaltyTurn.m_Active, 0u);
    const auto removed = Sends(RemoveSend);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].m_IncidentId, firstId);
    EXPECT_EQ(removed[0].m_Competitor, a);
}

TEST_F(OrqPenaltiesTest, TurningTheOtherWayOrARecallStopsTheCredit)
{
    SBoat& boat = AddBoat("A");
    COrqCompetitor* a = boat.m_Competitor;
    Racing(boat);
    // With no penalty on the boat, a credited tack starts no turn.
    m_Engine->CreditPenaltyManoeuvre(a, COrqISAFRuleEngine::CreditTack);
    EXPECT_EQ(a->m_PenaltyTurn.m_Active, 0u) << "nothing to clear";

    m_Engine->GivePenalty(a, OrqIncident_Penalty, 0, 0.f, a, OrqRule_10);
    boat.m_Source->m_RateOfTurn = -0.3f;
    m_Engine->CreditPenaltyManoeuvre(a, COrqISAFRuleEngine::CreditGybe);
    EXPECT_EQ(a->m_PenaltyTurn.m_Angle, -1.f);
    EXPECT_FALSE(m_Engine->IsFleetPenaltyTurnDone(a));
    EXPECT_EQ(a->m_PenaltyTurn.m_Active, 1u);
    // Reversing the rate of turn against the turn's angle of -1 makes the check fail and also
    // resets the turn, clearing both the active flag and the count.
    boat.m_Source->m_RateOfTurn = 0.3f;
    EXPECT_FALSE(m_Engine->IsFleetPenaltyTurnDone(a));
    EXPECT_EQ(a->m_PenaltyTurn.m_Active, 0u) << "turning back starts the turn again";
    EXPECT_EQ(a->m_PenaltyTurn.m_Count, 0u);

    // While a recall is on the boat, no turn is started even though the earlier rule 10 penalty is
    // still there.
    m_Engine->GivePenalty(a, OrqIncident_Recall, 0, 0.f, a, OrqRule_29_1);
    m_Engine->CreditPenaltyManoeuvre(a, COrqISAFRuleEngine::CreditTack);
    EXPECT_EQ(a->m_PenaltyTurn.m_Active, 0u) << "a recall first";
}

TEST_F(OrqPenaltiesTest, MatchPenaltyTurnEndsOnTheLegsCourse)
{
    SBoat& boat = AddBoat("A");
    COrqCompetitor* a = boat.m_Competitor;
    boat.m_Source->m_WindDirection = 0.f;
    boat.m_Source->m_BestUpwindAngle = 0.785f;
    struct SCase
    {
        const char* m_Title;
        u32 m_FirstKind;
        f32 m_Heading;
        bool m_Done;
    };
    // Wind is 0 and the best upwind angle 0.785. After a gybe only the heading 0.78 ends the turn,
    // while 0.3 and 3.0 do not; after a tack 2.0 ends it while 0.8, just above 0.785, does not.
    const SCase cases[] = {
        {"gybe, then close-hauled", COrqISAFRuleEngine::CreditGybe, 0.78f, true},
        {"gybe, then pinching", COrqISAFRuleEngine::CreditGybe, 0.3f, false},
        {"gybe, then still running", COrqISAFRuleEngine::CreditGybe, 3.0f, false},
        {"tack, then bearing away", COrqISAFRuleEngine::CreditTack, 2.0f, true},
        {"tack, still upwind", COrqISAFRuleEngine::CreditTack, 0.8f, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Title);
        a->m_PenaltyTurn.SetTurn(1.f, 1, c.m_FirstKind);
        a->m_PenaltyTurn.m_Active = 1;
        // A rate of 0 keeps the direction check out of these cases, so only the heading decides.
        boat.m_Source->m_RateOfTurn = 0.f;
        Place(boat, 0.f, 50.f, c.m_Heading);
        Copy();
        EXPECT_EQ(m_Engine->IsMatchPenaltyTurnDone(a), c.m_Done);
        EXPECT_EQ(a->m_PenaltyTurn.m_Active, c.m_Done ? 0u : 1u);
    }
    a->m_PenaltyTurn.SetTurn(1.f, 1, COrqISAFRuleEngine::CreditTack);
    a->m_PenaltyTurn.m_Active = 1;
    // A rate of -0.5 against the turn's angle of 1 fails the check and resets the turn.
    boat.m_Source->m_RateOfTurn = -0.5f;
    EXPECT_FALSE(m_Engine->IsMatchPenaltyTurnDone(a));
    EXPECT_EQ(a->m_PenaltyTurn.m_Active, 0u) << "turning the other way resets";
}

// Rule C7.2.e: both boats' penalties cancelled in pairs.
TEST_F(OrqPenaltiesTest, MatchRaceCancelsPenaltiesInPairs)
{
    m_Referee->m_MatchRace = 1;
    SBoat& a = AddBoat("A", Player_Local);
    SBoat& b = AddBoat("B", Player_Local);
    for (u32 i = 0; i < 2; ++i)
        m_Engine->GivePenalty(a.m_Competitor, OrqIncident_Penalty, 0, 0.f, b.m_Competitor, OrqRule_10 + i);
    for (u32 i = 0; i < 3; ++i)
        m_Engine->GivePenalty(b.m_Competitor, OrqIncident_Penalty, 0, 0.f, a.m_Competitor, OrqRule_10 + i);
    // The log is emptied of the add sends so the counts below hold only what the pass sends.
    m_Sends.SetCount(0);
    // a has 2 penalties and b has 3, so two pairs cancel: both boats move rules 10 and 11 to their
    // cancelled lists, b keeps 12, four removals are sent, and each boat is shown the removal
    // message once per pair.
    m_Engine->EndRulePass();
    EXPECT_EQ(a.m_Competitor->m_Incidents.GetCount(), 0u);
    EXPECT_EQ(Rules(b.m_Competitor->m_Incidents), (std::vector<u32>{12}));
    EXPECT_EQ(Rules(a.m_Competitor->m_CancelledIncidents), (std::vector<u32>{10, 11}));
    EXPECT_EQ(Rules(b.m_Competitor->m_CancelledIncidents), (std::vector<u32>{10, 11}));
    EXPECT_EQ(Sends(RemoveSend).size(), 4u);
    const std::string text = Text(COrqISAFRuleEngine::SlotMatchPenaltiesRemoved);
    for (SBoat* boat : {&a, &b})
    {
        const auto lines = boat->Messages();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), text), 2);
    }

    // Fleet races and level 0 cancel nothing.
    m_Engine->GivePenalty(a.m_Competitor, OrqIncident_Penalty, 0, 0.f, b.m_Competitor, OrqRule_13);
    m_Desc->SetLevel(0);
    m_Engine->EndRulePass();
    EXPECT_EQ(a.m_Competitor->m_Incidents.GetCount(), 1u);
    m_Desc->SetLevel(1);
    m_Referee->m_MatchRace = 0;
    m_Engine->EndRulePass();
    EXPECT_EQ(a.m_Competitor->m_Incidents.GetCount(), 1u);
}

// A boat sailed elsewhere has its penalties cancelled on its own machine:
// here they are paired once, never removed, and the local boat loses no
// more than the remote boat has.
TEST_F(OrqPenaltiesTest, MatchRaceCancellationWithARemoteBoatEnds)
{
    m_Referee->m_MatchRace = 1;
    SBoat& local = AddBoat("Local", Player_Local);
    SBoat& remote = AddBoat("Remote", Player_Remote);
    for (u32 i = 0; i < 3; ++i)
        m_Engine->GivePenalty(local.m_Competitor, OrqIncident_Penalty, 0, 0.f, remote.m_Competitor, 10 + i);
    AddRemotePenalty(remote.m_Competitor, 40, OrqRule_10);
    m_Sends.SetCount(0);

    // The local boat has 3 penalties and the remote boat 1, so one pair forms: the local boat
    // loses rule 10, while the remote incident stays here with no cancelled record, and only the
    // local removal is sent.
    m_Engine->EndRulePass();
    EXPECT_EQ(Rules(local.m_Competitor->m_Incidents), (std::vector<u32>{11, 12}));
    EXPECT_EQ(remote.m_Competitor->m_Incidents.GetCount(), 1u);
    EXPECT_EQ(remote.m_Competitor->m_CancelledIncidents.GetCount(), 0u);
    const auto removed = Sends(RemoveSend);
    ASSERT_EQ(removed.size(), 1u) << "only the local boat's removal is sent from here";
    EXPECT_EQ(removed[0].m_Competitor, local.m_Competitor);

    m_Engine->EndRulePass();
    EXPECT_EQ(local.m_Competitor->m_Incidents.GetCount(), 2u) << "the remote penalty was paired already";

    // Its machine's removal arrives; a new remote penalty pairs again.
    remote.m_Competitor->RemoveIncident(40);
    AddRemotePenalty(remote.m_Competitor, 41, OrqRule_11);
    m_Engine->EndRulePass();
    EXPECT_EQ(Rules(local.m_Competitor->m_Incidents), (std::vector<u32>{12}));

    // Two boats sailed elsewhere: nothing is removed and the pass ends.
    m_Referee->RemoveAllCompetitors();
    m_Boats.clear();
    SBoat& first = AddBoat("First", Player_Remote);
    SBoat& second = AddBoat("Second", Player_Remote);
    AddRemotePenalty(first.m_Competitor, 1, OrqRule_10);
    AddRemotePenalty(second.m_Competitor, 1, OrqRule_10);
    // With both boats sailed elsewhere, neither incident is removed here.
    m_Engine->EndRulePass();
    EXPECT_EQ(first.m_Competitor->m_Incidents.GetCount(), 1u);
    EXPECT_EQ(second.m_Competitor->m_Incidents.GetCount(), 1u);
}

TEST_F(OrqPenaltiesTest, FinishingMakesOneResultInElapsedOrder)
{
    CMwNodRef<CPlugSound> gun(new CPlugSound);
    m_Regatta->SetGunSound(gun.Get());
    SBoat& a = AddBoat("Anna", Player_Local);
    SBoat& b = AddBoat("Bert", Player_Remote);
    SBoat& c = AddBoat("Cleo");

    // Finishing sets status 5 and, for the first finisher only, places the gun sound at x 50.
    m_Engine->FinishBoat(a.m_Competitor, -100.f);
    EXPECT_EQ(a.m_Competitor->GetStatus(), 5u);
    EXPECT_EQ(gun->GetPosition().x, 50.f) << "the first finisher fires the gun at the left start end";
    // The gun is moved away by hand so that a later finish moving it would show; it stays at x 1.
    gun->SetPosition(GmVec3{1.f, 2.f, 3.f}, false);
    // Anna's second finish at -120 adds no result: three results remain and her time stays -100.
    m_Engine->FinishBoat(a.m_Competitor, -120.f);
    m_Engine->FinishBoat(b.m_Competitor, -90.f);
    m_Engine->FinishBoat(c.m_Competitor, -100.f);
    EXPECT_EQ(gun->GetPosition().x, 1.f) << "only the first";

    ASSERT_EQ(m_Engine->m_Results.GetCount(), 3u);
    std::vector<std::string> names;
    for (const CMwNodRef<COrqPairRecord>& result : m_Engine->m_Results)
        names.emplace_back(result->m_Name.GetText());
    // Bert at -90 comes before the two at -100, and at the equal time Anna, who finished first,
    // comes before Cleo.
    EXPECT_EQ(names, (std::vector<std::string>{"Bert", "Anna", "Cleo"}));
    const COrqPairRecord* anna = m_Engine->m_Results[1].Get();
    EXPECT_EQ(anna->m_Time, -100.f);
    EXPECT_EQ(anna->m_PlayerInfo, a.m_Info.Get());
    EXPECT_EQ(anna->m_Flag, a.m_Info->m_Flag);

    const auto lines = a.Messages();
    // The arrival message is shown once despite Anna's two finish calls; finish results are sent
    // for the local and plain boats but not for Bert, who is remote.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Text(COrqISAFRuleEngine::SlotArrived, "Anna")), 1);
    const auto sent = Sends(FinishSend);
    ASSERT_EQ(sent.size(), 2u) << "not for the boat sailed elsewhere";
    EXPECT_EQ(sent[0].m_Competitor, a.m_Competitor);
    EXPECT_EQ(sent[1].m_Competitor, c.m_Competitor);
    EXPECT_EQ(sent[1].m_Time, -100.f);
}

TEST_F(OrqPenaltiesTest, ALeavingPlayerIsToldOnItsOwnDisplay)
{
    SBoat& a = AddBoat("Anna", Player_Local);
    SBoat& b = AddBoat("Bert", Player_Local);
    // Every competitor of a race has a current mark.
    a.m_Competitor->SetMark(Component(2));
    b.m_Competitor->SetMark(Component(2));
    m_Engine->m_MarkQueue.Add(a.m_Competitor);
    COrqPlayer* leaving = a.m_Player.Get();
    // Removing the player takes its competitor out of the mark queue and the race and tells only
    // that player's own display, so Bert sees nothing.
    m_Referee->RemoveCompetitor(leaving);
    EXPECT_EQ(m_Engine->m_MarkQueue.GetCount(), 0u);
    EXPECT_EQ(a.Messages(), (std::vector<std::string>{Text(COrqISAFRuleEngine::SlotQuit, "Anna")}));
    EXPECT_TRUE(b.Messages().empty());
    EXPECT_EQ(m_Referee->GetCompetitorCount(), 1u);
    EXPECT_EQ(m_Referee->FindCompetitor(leaving), nullptr);
}

// A recall of rule 29.1 clears once the hull is back on the pre-start side;
// one of rule 30.1 needs an end of the line rounded, not merely a return.
TEST_F(OrqPenaltiesTest, RecallsClearOnTheirOwnConditions)
{
    SBoat& a = AddBoat("A", Player_Local, 0.f, 3.f);
    SBoat& b = AddBoat("B", Player_Local, 20.f, 3.f);
    // Both boats start at y 3 with status 2 and their current mark set to component 0, then 1.
    for (SBoat* boat : {&a, &b})
    {
        Racing(*boat, 2);
        boat->m_Competitor->SetMark(Component(0));
        boat->m_Competitor->SetMark(Component(1));
    }
    Copy();
    m_Engine->m_Now = 1000.f;
    m_Engine->GivePenalty(a.m_Competitor, OrqIncident_Recall, 0, 1000.f, a.m_Competitor, OrqRule_29_1);
    m_Engine->GivePenalty(b.m_Competitor, OrqIncident_RecallFlagI, 0, 1000.f, b.m_Competitor, OrqRule_30_1);
    m_Engine->UpdatePenalties(a.m_Competitor);
    m_Engine->UpdatePenalties(b.m_Competitor);
    EXPECT_EQ(a.m_Competitor->m_Incidents.GetCount(), 1u) << "still over the line";

    Place(a, 0.f, -20.f);
    Place(b, 20.f, -20.f);
    Copy();
    m_Engine->m_Now = 5000.f;
    m_Engine->UpdatePenalties(a.m_Competitor);
    m_Engine->UpdatePenalties(b.m_Competitor);
    EXPECT_EQ(a.m_Competitor->m_Incidents.GetCount(), 0u);
    EXPECT_TRUE(a.m_Competitor->m_RecallCleared);
    EXPECT_EQ(b.m_Competitor->m_Incidents.GetCount(), 1u) << "flag I: round an end";
    const auto removed = Sends(RemoveSend);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].m_Competitor, a.m_Competitor);
    EXPECT_EQ(removed[0].m_IncidentKind, static_cast<u32>(OrqIncident_Recall));
}

// The manoeuvre detectors credit a tack or gybe toward the turn: in a fleet
// race any, in a match race a gybe on the beat and a tack on the other legs.
TEST_F(OrqPenaltiesTest, DetectedManoeuvresAreCreditedOnTheirLegs)
{
    struct SCase
    {
        const char* m_Title;
        bool m_Match;
        u32 m_CurrentMark; // leg: 2 the beat, fleet 3 gives 4, otherwise 3
        bool m_Tack;       // else a gybe
        bool m_Credited;
    };
    const SCase cases[] = {
        {"fleet, tack on the beat", false, 2, true, true}, {"fleet, gybe on the run", false, 4, false, true},
        {"match, tack on the beat", true, 2, true, false}, {"match, gybe on the beat", true, 2, false, true},
        {"match, tack on the run", true, 3, true, true},   {"match, gybe on the run", true, 3, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Title);
        // Each case rebuilds the field; the boat is not marked Checked and m_ManoeuvreStateReady
        // is set, so UpdatePenalties runs the detectors itself.
        m_Referee->RemoveAllCompetitors();
        m_Boats.clear();
        m_Referee->m_MatchRace = c.m_Match ? 1 : 0;
        SBoat& boat = AddBoat("A");
        COrqCompetitor* a = boat.m_Competitor;
        Racing(boat);
        a->SetMark(Component(c.m_CurrentMark));
        a->m_ManoeuvreStateReady = true;
        m_Engine->GivePenalty(a, OrqIncident_Penalty, 0, 0.f, a, OrqRule_10);
        // The bow (a tack) or the stern (a gybe) crosses the wind.
        const f32 from = c.m_Tack ? 0.2f : GmPi - 0.2f;
        const f32 to = c.m_Tack ? -0.2f : -(GmPi - 0.2f);
        boat.m_Source->m_RateOfTurn = -1.f;
        // The boat is placed at the from heading, copied, then placed at the to heading and
        // copied, so the detectors see both headings before UpdatePenalties.
        Place(boat, 0.f, 50.f, from);
        Copy();
        Place(boat, 0.f, 50.f, to);
        Copy();
        m_Engine->UpdatePenalties(a);
        EXPECT_EQ(a->m_PenaltyTurn.m_Active, c.m_Credited ? 1u : 0u);
        if (c.m_Credited)
        {
            // Kind 1 is recorded for a tack and 0 for a gybe.
            EXPECT_EQ(a->m_PenaltyTurn.m_Kind, c.m_Tack ? 1u : 0u);
            EXPECT_EQ(a->m_PenaltyTurn.m_Angle, -1.f);
        }
    }
}
