/*
 * Exercises COrqCompetitor: its position, heading and mark history, speed kept away from zero, the
 * keep-clear and restriction obligations (replacement, refresh and sweeping), incident numbering
 * and queries, pair records, penalty messages, and the toy boat source. OrqCompetitorTest runs on
 * the manual scheduler clock and moves it in 10 ms frames. It selects the English tables so
 * message text can be compared literally, and it makes four bare competitors that serve as the
 * other boats. The helpers flatten competitor lists into vectors, so a whole list's order and
 * content is checked with one comparison. The game test builds a game holding one local player
 * with a display, so it can check the game's message line.
 */
#include "regatta/OrqCompetitor.h"

#include "foundation/base/FastBucketBuffer.h"
#include "regatta/OrqFixtureBoatSource.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqToyBoatSource.h"
#include "regatta/OrqUIPlayer.h"
#include "regatta/RegattaTestUtil.h"
#include "regatta/SalvorinGameFixture.h"
#include "scene/boat/SceneToyBoat.h"

#include "foundation/LogCapture.h"
#include "foundation/MwSchedulerTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The competitor's obligations as (other, rule) pairs, in list order.
std::vector<std::pair<const COrqCompetitor*, u32>> Obligations(const COrqInfringementList& list)
{
    // Rules come out as plain numbers, so OrqRule_10 is compared as 10 and OrqRule_16_2 as 162 in
    // the expectations below.
    std::vector<std::pair<const COrqCompetitor*, u32>> out;
    for (const CMwNodRef<COrqInfringement>& obligation : list)
        out.emplace_back(obligation->GetOther(), obligation->GetRule());
    return out;
}

// Ids in the order of m_Incidents, used to check numbering and which entries a removal took out.
std::vector<s32> IncidentIds(const COrqCompetitor& competitor)
{
    std::vector<s32> ids;
    for (const CMwNodRef<COrqIncident>& incident : competitor.m_Incidents)
        ids.push_back(incident->GetId());
    return ids;
}

// Builds the expected penalty text from the localised slot rather than a literal, so a change of
// wording in the table does not break the check.
std::string PenaltyMessage(const char* name)
{
    std::string text = COrqLanguage::GetString(COrqCompetitor::SlotPenaltyMessage);
    const size_t mark = text.find("%s");
    // Only the first "%s" is replaced, and its two characters give way to the name; text without a
    // mark is returned unchanged.
    return mark == std::string::npos ? text : text.replace(mark, 2, name);
}

// Competitors on the manual clock, English current for the messages.
class OrqCompetitorTest : public CSchedulerFixture
{
protected:
    // Moves the game clock on by ms in 10 ms frames (a long frame would drop
    // the timed work it cannot catch up with, and the time with it).
    void Advance(u32 ms)
    {
        // The loop rounds up to whole frames, so Advance(15) runs two frames and moves the clock
        // 20 ms.
        for (u32 done = 0; done < ms; done += 10)
            Frame(10);
    }
    OrqCompetitorTest()
    {
        // The tables are built before English is selected, so the penalty slot resolves to the
        // English text checked later.
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
        // Second argument 0 makes these non-human, and without a player they have no boat or
        // source.
        for (CMwNodRef<COrqCompetitor>& boat : m_Boats)
            boat = new COrqCompetitor(nullptr, 0);
    }
    // Rebuilds the built-in tables on teardown as well, so each test ends on freshly built tables.
    ~OrqCompetitorTest() override { COrqLanguages::Get().BuildBuiltInTables(); }

    // Live clock time as f32, the same type as the obligations' start times, so they compare
    // exactly.
    f32 Now() { return static_cast<f32>(m_Core->GetClock().GetLiveTime()); }

    CTempConfigFolder m_Folder;
    // Only their addresses matter to most tests: they stand as the other party of obligations and
    // incidents.
    CMwNodRef<COrqCompetitor> m_Boats[4];
};

// A race player with a display (or none) and a name.
struct SRacePlayer
{
    // With display set, a COrqUIPlayer is made and attached; without it m_UI stays null.
    SRacePlayer(const char* name, bool display)
    {
        m_Player = new COrqPlayer;
        m_Player->SetName(name);
        if (display)
        {
            m_UI = new COrqUIPlayer;
            m_Player->SetUI(m_UI.Get());
        }
    }
    // Returns null for a player built without a display, so only call it on players that have one.
    const COrqHudMessage* Line() const { return m_UI ? &m_UI->GetMessage() : nullptr; }

    CMwNodRef<COrqPlayer> m_Player;
    CMwNodRef<COrqUIPlayer> m_UI;
};
} // namespace

TEST_F(OrqCompetitorTest, CreationAndStateWithHistory)
{
    // A second argument of 1 marks the competitor as human; m_Boats were built with 0.
    COrqCompetitor human(nullptr, 1);
    EXPECT_TRUE(human.IsHuman());
    EXPECT_FALSE(m_Boats[0]->IsHuman());
    EXPECT_EQ(human.GetStatus(), 0u);
    EXPECT_EQ(human.GetBoat(), nullptr);
    EXPECT_EQ(human.GetBoatSource(), nullptr);
    EXPECT_EQ(human.GetCurrentMark(), nullptr);
    EXPECT_EQ(human.GetLap(), 0u);
    EXPECT_EQ(human.m_NextIncidentId, 0u);
    EXPECT_EQ(human.m_RoundingBalance, 0);
    EXPECT_FALSE(human.m_ManoeuvreStateReady);
    EXPECT_EQ(human.m_PenaltyTurn.m_Tag, -1) << "embedded records start as new records";
    EXPECT_EQ(human.GetWindDirection(), 0.0f) << "no source: no wind";

    // Set twice so the previous value holds the first call and the current one the second.
    human.SetPosition({1.0f, 2.0f});
    human.SetPosition({3.0f, 4.0f});
    EXPECT_EQ(human.GetPosition(), (GmVec2{3.0f, 4.0f}));
    EXPECT_EQ(human.GetPreviousPosition(), (GmVec2{1.0f, 2.0f}));
    human.SetHeading(0.5f);
    human.SetHeading(-0.25f);
    EXPECT_EQ(human.GetHeading(), -0.25f);
    EXPECT_EQ(human.GetPreviousHeading(), 0.5f);
    // Marks are only stored and compared here, never read.
    COrqCourseComponent* const first = reinterpret_cast<COrqCourseComponent*>(m_Boats[0].Get());
    COrqCourseComponent* const second = reinterpret_cast<COrqCourseComponent*>(m_Boats[1].Get());
    // The first SetMark leaves the previous mark null; the second moves the first mark into
    // previous.
    human.SetMark(first);
    EXPECT_EQ(human.GetPreviousMark(), nullptr);
    human.SetMark(second);
    EXPECT_EQ(human.GetCurrentMark(), second);
    EXPECT_EQ(human.GetPreviousMark(), first);
    human.AddLap();
    EXPECT_EQ(human.GetLap(), 1u);

    // The competitor takes ownership of the source through the unique_ptr, and the wind getters
    // read from it.
    auto source = std::make_unique<COrqFixtureBoatSource>();
    source->m_WindDirection = 1.25f;
    source->m_WindStrength = 7.5f;
    human.SetBoatSource(std::move(source));
    EXPECT_EQ(human.GetWindDirection(), 1.25f);
    EXPECT_EQ(human.GetWindSpeed(), 7.5f);
}

TEST_F(OrqCompetitorTest, SpeedIsNeverWithinATenThousandthOfZero)
{
    // Magnitudes below 0.0001 are raised to 0.0001 with the input's sign: 0.00005 is stored as
    // 0.0001 and -0.00005 as -0.0001. Zero and -0.0f both become +0.0001, and 0.00011 or -3.0 pass
    // through unchanged.
    const std::pair<f32, f32> cases[] = {
        {0.0f, 0.0001f}, {0.00005f, 0.0001f},   {0.0001f, 0.0001f},   {0.00011f, 0.00011f},
        {0.2f, 0.2f},    {-0.00005f, -0.0001f}, {-0.0001f, -0.0001f}, {-0.00011f, -0.00011f},
        {-3.0f, -3.0f},  {-0.0f, 0.0001f},
    };
    for (const auto& [given, stored] : cases)
    {
        m_Boats[0]->SetSpeed(given);
        EXPECT_EQ(m_Boats[0]->GetSpeed(), stored) << given;
    }
}

// A keep-clear obligation replaced under another rule keeps its start time and
// Fresh value; on the restrictions the replacement starts afresh.
TEST_F(OrqCompetitorTest, ObligationReplacedUnderAnotherRule)
{
    COrqCompetitor& a = *m_Boats[0];
    COrqCompetitor* b = m_Boats[1].Get();
    COrqCompetitor* c = m_Boats[2].Get();
    // Moving the clock first gives a nonzero start time, so a kept start is told apart from a
    // restarted one.
    Advance(500);
    a.AddKeepClear(b, OrqRule_12);
    a.AddRestriction(b, OrqRule_16_1);
    const f32 start = Now();
    // Fresh is zeroed on both records, so the later checks show which replacement carries it over
    // (keep-clear) and which restarts it at 1 (restriction).
    a.FindPairRecord(b)->SetFresh(0);
    a.FindRestriction(b)->SetFresh(0);
    // Obligations toward c come after b's, so an appended replacement for b shows up as the order
    // {c, b}.
    a.AddKeepClear(c, OrqRule_10);
    a.AddRestriction(c, OrqRule_15);
    // A gap of at least 1000 ms makes a kept start time visible in GetElapsed.
    Advance(1000);

    COrqInfringement* before = a.FindPairRecord(b);
    // The same rule toward the same boat reuses the existing record instead of adding one.
    a.AddKeepClear(b, OrqRule_12);
    EXPECT_EQ(a.FindPairRecord(b), before) << "same rule: refreshed in place";
    // After the refreshed flag is cleared, adding again sets it, so the record is not stale.
    before->ClearRefreshed();
    a.AddKeepClear(b, OrqRule_12);
    EXPECT_FALSE(before->IsStale());

    // A different rule toward b removes b's old record and appends a new one, which inherits the
    // start time and Fresh value.
    a.AddKeepClear(b, OrqRule_11);
    EXPECT_EQ(Obligations(a.m_KeepClear),
              (std::vector<std::pair<const COrqCompetitor*, u32>>{{c, 10}, {b, 11}}))
        << "one obligation toward b, the new one appended";
    const COrqInfringement* keepClear = a.FindPairRecord(b);
    EXPECT_EQ(keepClear->GetStartTime(), start);
    EXPECT_EQ(keepClear->GetElapsed(), Now() - start);
    EXPECT_GE(keepClear->GetElapsed(), 1000.0f);
    EXPECT_EQ(keepClear->GetFresh(), 0u) << "Fresh kept";
    EXPECT_FALSE(keepClear->IsStale());

    // Replacing a restriction under another rule starts it now: elapsed 0 and Fresh 1.
    a.AddRestriction(b, OrqRule_16_2);
    EXPECT_EQ(Obligations(a.m_Restrictions),
              (std::vector<std::pair<const COrqCompetitor*, u32>>{{c, 15}, {b, 162}}));
    const COrqInfringement* restriction = a.FindRestriction(b);
    EXPECT_EQ(restriction->GetStartTime(), Now()) << "restarted";
    EXPECT_EQ(restriction->GetElapsed(), 0.0f);
    EXPECT_EQ(restriction->GetFresh(), 1u);

    // The third argument back-dates the start, so 300 ms elapsed means start = Now() - 300.
    const CMwNodRef<COrqInfringement> late = new COrqInfringement(OrqRule_13, b, 300.0f);
    EXPECT_EQ(late->GetStartTime(), Now() - 300.0f) << "made with its elapsed time";
    EXPECT_EQ(late->GetElapsed(), 300.0f);

    EXPECT_TRUE(a.HasKeepClear(b));
    EXPECT_FALSE(a.HasKeepClear(m_Boats[3].Get()));
    EXPECT_EQ(a.FindRestriction(m_Boats[3].Get()), nullptr);
}

TEST_F(OrqCompetitorTest, SweepsDropWhatWasNotRefreshed)
{
    COrqCompetitor& a = *m_Boats[0];
    COrqCompetitor* b = m_Boats[1].Get();
    COrqCompetitor* c = m_Boats[2].Get();
    COrqCompetitor* d = m_Boats[3].Get();
    for (COrqCompetitor* other : {b, c, d})
    {
        a.AddKeepClear(other, OrqRule_10);
        a.AddRestriction(other, OrqRule_15);
    }
    // Holding a reference to c's keep-clear lets the test see it released when a sweep drops it.
    CMwNodRef<COrqInfringement> watched = a.FindPairRecord(c);
    // The first sweep keeps records made since the last sweep but clears their refreshed flag, so
    // they now read as stale.
    a.SweepKeepClear();
    a.SweepRestrictions();
    ASSERT_EQ(a.m_KeepClear.GetCount(), 3u) << "made since the last sweep: kept";
    for (const CMwNodRef<COrqInfringement>& obligation : a.m_KeepClear)
        EXPECT_TRUE(obligation->IsStale()) << "flag cleared";

    // Only b and d are refreshed for keep-clear and only c for restrictions, so the second sweep
    // drops every other record.
    a.AddKeepClear(b, OrqRule_10);
    a.AddKeepClear(d, OrqRule_10);
    a.AddRestriction(c, OrqRule_15);
    a.SweepKeepClear();
    a.SweepRestrictions();
    EXPECT_EQ(Obligations(a.m_KeepClear),
              (std::vector<std::pair<const COrqCompetitor*, u32>>{{b, 10}, {d, 10}}));
    EXPECT_EQ(Obligations(a.m_Restrictions), (std::vector<std::pair<const COrqCompetitor*, u32>>{{c, 15}}));
    // A count of 1 means only `watched` still holds the dropped record.
    EXPECT_EQ(watched->GetRefCount(), 1u) << "the dropped obligation is released";

    // Nothing was refreshed since the last sweep, so both lists empty.
    a.SweepKeepClear();
    a.SweepRestrictions();
    EXPECT_EQ(a.m_KeepClear.GetCount(), 0u);
    EXPECT_EQ(a.m_Restrictions.GetCount(), 0u);
}

TEST_F(OrqCompetitorTest, CollectObligationsByRuleAndBoat)
{
    COrqCompetitor& a = *m_Boats[0];
    COrqCompetitor* b = m_Boats[1].Get();
    COrqCompetitor* c = m_Boats[2].Get();
    a.AddKeepClear(b, OrqRule_10);
    a.AddKeepClear(c, OrqRule_11);
    a.AddRestriction(b, OrqRule_17_1);

    CFastBuffer<COrqInfringement*> list;
    // Collect appends the matches and reports whether the list is non-empty afterwards; here there
    // is no rule-12 obligation and the list is empty, so false.
    EXPECT_FALSE(a.CollectKeepClear(list, OrqRule_12, nullptr));
    EXPECT_TRUE(a.CollectKeepClear(list, OrqRule_10, nullptr));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list[0]->GetOther(), b);
    // Rule 0 matches any rule and a null boat matches any boat, so this picks c's rule-11
    // obligation.
    EXPECT_TRUE(a.CollectKeepClear(list, 0, c));
    ASSERT_EQ(list.GetCount(), 2u) << "appended";
    EXPECT_EQ(list[1]->GetOther(), c);
    // True even though nothing matched, because the list already held entries.
    EXPECT_TRUE(a.CollectKeepClear(list, OrqRule_12, nullptr)) << "the list is not empty";
    EXPECT_EQ(list.GetCount(), 2u);

    CFastBuffer<COrqInfringement*> restrictions;
    // The only restriction is toward b, so nothing is collected for c and the empty list gives
    // false.
    EXPECT_FALSE(a.CollectRestrictions(restrictions, 0, c));
    EXPECT_TRUE(a.CollectRestrictions(restrictions, 0, nullptr));
    EXPECT_EQ(restrictions.GetCount(), 1u);
}

TEST_F(OrqCompetitorTest, IncidentIdsRemovalAndQueries)
{
    COrqCompetitor& a = *m_Boats[0];
    COrqCompetitor& b = *m_Boats[1];
    COrqCompetitor* c = m_Boats[2].Get();
    Advance(40);
    // The arguments set the incident type, collision, time, other boat and rule, as the checks
    // below read back.
    CMwNodRef<COrqIncident> first = a.AddPenalty(OrqIncident_Penalty, 1, 1234.0f, &b, OrqRule_10);
    // Each competitor numbers its incidents from 0 in order of addition, so a gets 0, 1, 2 and b
    // starts again at 0.
    a.AddPenalty(OrqIncident_Recall, 0, 0.0f, &a, OrqRule_29_1);
    b.AddPenalty(OrqIncident_Penalty, 0, 0.0f, &a, OrqRule_11);
    a.AddPenalty(OrqIncident_Penalty, 0, 0.0f, c, OrqRule_12);
    EXPECT_EQ(IncidentIds(a), (std::vector<s32>{0, 1, 2}));
    EXPECT_EQ(IncidentIds(b), (std::vector<s32>{0})) << "ids are per competitor";
    EXPECT_EQ(first->GetTime(), 1234.0f);
    EXPECT_EQ(first->GetOther(), &b);
    EXPECT_EQ(first->GetCollision(), 1u);

    // The received incident already carries id 17. AddIncident keeps that id, leaves
    // m_NextIncidentId at 3 and takes a reference, giving a count of 2.
    CMwNodRef<COrqIncident> received = new COrqIncident(OrqIncident_Penalty, 0, OrqRule_18_4);
    received->SetId(17);
    a.AddIncident(received.Get());
    EXPECT_EQ(IncidentIds(a), (std::vector<s32>{0, 1, 2, 17}));
    EXPECT_EQ(received->GetRefCount(), 2u);
    EXPECT_EQ(a.m_NextIncidentId, 3u) << "a received incident keeps its id";

    // The recall is a's only incident of that type, id 1; a type with no incident gives null.
    EXPECT_EQ(a.FindIncident(OrqIncident_Recall)->GetId(), 1);
    EXPECT_EQ(a.FindIncident(OrqIncident_RecallFlagI), nullptr);
    CFastBuffer<COrqIncident*> list;
    // Three of a's incidents are penalties: ids 0, 2 and the received 17.
    a.CollectIncidents(list, OrqIncident_Penalty);
    EXPECT_EQ(list.GetCount(), 3u);
    list.Clear();
    a.CollectIncidentsAgainst(list, &b);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list[0], first.Get());

    // The cancelled list is filled directly, so CollectCancelledAgainst is checked only on its
    // filtering by the other boat.
    a.m_CancelledIncidents.Add(CMwNodRef<COrqIncident>(first.Get()));
    list.Clear();
    a.CollectCancelledAgainst(list, &b);
    EXPECT_EQ(list.GetCount(), 1u);
    list.Clear();
    a.CollectCancelledAgainst(list, c);
    EXPECT_EQ(list.GetCount(), 0u);

    // An id that is not present leaves the list as it was.
    a.RemoveIncident(99);
    EXPECT_EQ(IncidentIds(a), (std::vector<s32>{0, 1, 2, 17})) << "no such id: nothing";
    a.RemoveIncident(1);
    EXPECT_EQ(IncidentIds(a), (std::vector<s32>{0, 2, 17}));
    a.RemoveIncident(17);
    // After removal only the test's reference remains.
    EXPECT_EQ(received->GetRefCount(), 1u) << "released on removal";
    EXPECT_EQ(IncidentIds(a), (std::vector<s32>{0, 2}));
    EXPECT_TRUE(a.HasIncidents());
}

TEST_F(OrqCompetitorTest, PairRecords)
{
    COrqCompetitor& a = *m_Boats[0];
    // An empty relation list yields null for any boat.
    EXPECT_EQ(COrqCompetitor::FindRecord(m_Boats[1].Get(), a.m_Relations), nullptr);
    // NewRecord appends a fresh record, tagged -1 like any new record, and returns it for filling.
    COrqPairRecord* record = COrqCompetitor::NewRecord(a.m_Relations);
    EXPECT_EQ(record->m_Tag, -1);
    record->Set(10.0f, 0.0f, m_Boats[1].Get(), 1);
    COrqPairRecord* other = COrqCompetitor::NewRecord(a.m_Relations);
    other->Set(0.0f, 0.0f, m_Boats[2].Get(), 1);
    EXPECT_EQ(COrqCompetitor::FindRecord(m_Boats[1].Get(), a.m_Relations), record);
    EXPECT_EQ(COrqCompetitor::FindRecord(m_Boats[2].Get(), a.m_Relations), other);
    // The list holds the only reference; the returned pointer adds none.
    EXPECT_EQ(record->GetRefCount(), 1u);
}

// The penalty message reaches the other players' displays when the
// penalised player has one, and otherwise the game's message line (none
// here: nothing is shown).
TEST_F(OrqCompetitorTest, PenaltyMessageToTheOtherDisplays)
{
    // Anna and Bruno have displays and Carl does not, so both ways of delivering the message are
    // covered.
    SRacePlayer anna("Anna", true), bruno("Bruno", true), carl("Carl", false);
    COrqReferee referee;
    // Made current so the competitors reach this referee, whose records decide which displays get
    // the message.
    COrqReferee::SetCurrent(&referee);
    CMwNodRef<COrqCompetitor> a = new COrqCompetitor(anna.m_Player.Get(), 1);
    CMwNodRef<COrqCompetitor> b = new COrqCompetitor(bruno.m_Player.Get(), 1);
    CMwNodRef<COrqCompetitor> c = new COrqCompetitor(carl.m_Player.Get(), 0);
    // m_Boats[0], which has no player, is registered alongside the three with players.
    for (COrqCompetitor* competitor : {a.Get(), b.Get(), c.Get(), m_Boats[0].Get()})
        referee.AddCompetitorRecord(competitor);
    EXPECT_TRUE(a->HasDisplay());
    EXPECT_FALSE(c->HasDisplay());

    // Anna's penalty goes to the other players' displays: Bruno gets the line and Anna does not.
    a->AddPenalty(OrqIncident_Penalty, 0, 0.0f, b.Get(), OrqRule_10);
    // Checked against both the template substitution and the literal English text.
    EXPECT_EQ(std::string(bruno.Line()->GetText().GetText()), PenaltyMessage("Anna"));
    EXPECT_EQ(std::string(bruno.Line()->GetText().GetText()), "Player Anna has a penalty");
    EXPECT_FALSE(anna.Line()->IsShown()) << "not to the penalised player";
    EXPECT_EQ(bruno.Line()->GetHistory().size(), 1u) << "history flag 0";

    CMwNodRef<COrqIncident> received = new COrqIncident;
    // b belongs to a player with a display, so a received incident shows nothing to the others.
    b->AddIncident(received.Get());
    EXPECT_FALSE(anna.Line()->IsShown()) << "a received incident of a player with a display shows nothing";

    // Carl has no display, so his penalty is meant for the game's message line; with no game here
    // Bruno's history stays at one entry.
    c->AddPenalty(OrqIncident_Penalty, 0, 0.0f, a.Get(), OrqRule_11);
    EXPECT_FALSE(anna.Line()->IsShown()) << "no display: only the game's message line";
    EXPECT_EQ(bruno.Line()->GetHistory().size(), 1u);
    // Empties the referee's competitor list before the local referee is destroyed.
    referee.m_Competitors.Clear();
}

// A penalised boat without a display, and an incident received for it, show
// the message on the game's message line.
class OrqCompetitorGameTest : public SalvorinGameFixture
{
};

TEST_F(OrqCompetitorGameTest, PenaltyMessageOnTheGameLine)
{
    CTempConfigFolder folder;
    COrqLanguages::Get().BuildBuiltInTables();
    COrqLanguages::Get().Select("English");
    CSalvorin& game = Game();
    CMwNodRef<COrqPlayerInfo> human = new COrqPlayerInfo;
    // Id 5 is also given to the local player below, so the info and the player carry the same id.
    human->m_Id = 5;
    CFastBucketBuffer<COrqPlayerInfo*>& infos = game.m_CurrentPlayerInfos;
    // Empties every bucket and then sets four buckets, so the game's player infos hold this one
    // human info in bucket 0.
    for (u32 bucket = 0; bucket < infos.GetBucketCount(); ++bucket)
        while (infos.GetBucketSize(bucket) > 0)
            infos.RemoveFromBucket(bucket, 0);
    infos.SetBucketCount(4);
    infos.AddToBucket(human.Get(), 0);
    SRacePlayer local("Local", true), computer("Helm", false);
    local.m_Player->m_PlayerId = 5;
    game.AddPlayer(local.m_Player.Get());

    // The competitor reaches the game through the referee that runs the race.
    CMwNodRef<COrqReferee> referee = new COrqReferee;
    // No race, only the game, so messages from this referee can reach the game's message line.
    referee->SetRace(nullptr, &game);
    CMwNodRef<COrqCompetitor> helm = new COrqCompetitor(computer.m_Player.Get(), 0);
    helm->SetReferee(referee.Get());
    // The computer player has no display, so the penalty goes to the game's line and appears on
    // the local player's display.
    helm->AddPenalty(OrqIncident_Penalty, 0, 0.0f, helm.Get(), OrqRule_14);
    EXPECT_EQ(std::string(local.Line()->GetText().GetText()), "Player Helm has a penalty");
    ASSERT_EQ(local.Line()->GetHistory().size(), 1u);

    CMwNodRef<COrqIncident> received = new COrqIncident;
    // An incident received for a competitor without a display is also shown, adding a second
    // history entry.
    helm->AddIncident(received.Get());
    EXPECT_EQ(local.Line()->GetHistory().size(), 2u) << "a received incident without a display is shown";

    // A competitor of the local player, who has a display, receiving its own incident adds nothing
    // to the history.
    CMwNodRef<COrqCompetitor> self = new COrqCompetitor(local.m_Player.Get(), 1);
    CMwNodRef<COrqIncident> own = new COrqIncident;
    self->AddIncident(own.Get());
    EXPECT_EQ(local.Line()->GetHistory().size(), 2u);
    game.RemoveAllPlayers();
    COrqLanguages::Get().BuildBuiltInTables();
}

// The race's source reads the scene boat; a boat without a hull tree answers
// a hull of its length centred on its origin, logged once.
TEST_F(OrqCompetitorTest, ToyBoatSource)
{
    // The fields are set directly so each getter of the source can be checked against a known
    // value.
    CMwNodRef<CSceneToyBoat> boat = new CSceneToyBoat;
    boat->m_RealBoatLength = 12.0f;
    boat->m_RealBoatWidth = 4.0f;
    boat->m_fVentDir = 2.5f;
    boat->m_fVentIntense = 6.0f;
    boat->m_fHeading = 0.3f;
    boat->m_fSpeed = 4.0f;
    boat->m_fYawRate = 0.1f;
    CMwNodRef<COrqPlayer> player = new COrqPlayer;
    // Stores the boat as the player's mobile; a competitor built from this player takes its boat
    // from there.
    MwStoreRef(player->m_Mobil, static_cast<CSceneMobil*>(boat.Get()));

    CMwNodRef<COrqCompetitor> competitor = new COrqCompetitor(player.Get(), 0);
    EXPECT_EQ(competitor->GetBoat(), boat.Get());
    // Three references: the test's, the player's m_Mobil and the competitor's.
    EXPECT_EQ(boat->GetRefCount(), 3u) << "the competitor holds the boat";
    COrqBoatSource* source = competitor->GetBoatSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetBoat(), boat.Get());
    EXPECT_EQ(competitor->GetWindDirection(), 2.5f);
    EXPECT_EQ(competitor->GetWindSpeed(), 6.0f);
    EXPECT_EQ(source->GetRealBoatLength(), 12.0f);
    EXPECT_EQ(source->GetRealBoatWidth(), 4.0f);
    EXPECT_EQ(source->GetHeading(), 0.3f);
    EXPECT_EQ(source->GetSpeed(), 4.0f);
    EXPECT_EQ(source->GetRateOfTurn(), 0.1f);
    EXPECT_EQ(source->GetBoatType(), static_cast<u32>(COrqBoatSource::BoatType_MonoCoque));

    CLogCapture log;
    // Asked twice to show that the missing-hull notice is logged only on the first call.
    for (u32 i = 0; i < 2; ++i)
    {
        const COrqBoatSource::SHullBox box = source->GetHullBox();
        EXPECT_EQ(box.m_CentreX, 0.0f);
        EXPECT_EQ(box.m_CentreZ, 0.0f);
        // Half the real length: 12 / 2 = 6, centred on the origin.
        EXPECT_EQ(box.m_HalfLength, 6.0f);
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find("coque"), std::string::npos);
    // A single newline at the very end means exactly one logged line.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line per boat";
    // Releasing the competitor drops its reference, leaving the test's and the player's.
    competitor = nullptr;
    EXPECT_EQ(boat->GetRefCount(), 2u);
    // Clears the player's mobile so its reference to the boat is released.
    MwStoreRef(player->m_Mobil, static_cast<CSceneMobil*>(nullptr));
}
