// The rule checks of the rules engine on fixture boats and a fixture course,
// on the manual clock: relations, right of way (rules 10 to 13), the tacking
// exoneration, rules 15, 16 and 17, the mark rules, rule 20, the sweep of
// obligations no check refreshed, and the situations (alerts and penalty
// situations) assessed from the obligations.
#include "geometry/GmMath.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqFixtureBoatSource.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRuleClock.h"
#include "regatta/OrqRuleGeometry.h"
#include "regatta/RegattaCourseTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using Engine = COrqISAFRuleEngine;
using OrqRuleGeometry::Forward;

constexpr f32 Length = 10.f; // L
constexpr f32 Beam = 3.f;

// The port normal of a heading: a point at p + k * PortOf (h) lies on the
// port side of a boat at p heading h.
GmVec2 PortOf(f32 heading)
{
    return Forward(heading - GmPi / 2);
}

u32 KeepClearRule(const COrqCompetitor* a, const COrqCompetitor* b)
{
    const COrqInfringement* obligation = a->FindPairRecord(b);
    return obligation != nullptr ? obligation->GetRule() : 0;
}

u32 RestrictionRule(const COrqCompetitor* a, const COrqCompetitor* b)
{
    const COrqInfringement* obligation = a->FindRestriction(b);
    return obligation != nullptr ? obligation->GetRule() : 0;
}

// The (code, rule) of a situation list's records toward other, in order.
std::vector<std::pair<u32, u32>> Situations(const COrqPairRecordList& list, const COrqCompetitor* other)
{
    std::vector<std::pair<u32, u32>> out;
    for (const CMwNodRef<COrqPairRecord>& record : list)
        if (record->m_Other == other)
            out.emplace_back(record->m_Code, record->m_Rule);
    return out;
}

using Codes = std::vector<std::pair<u32, u32>>;

// A fleet race on a referee of 10 m boats; the wind from +z (heading 0 is
// head to wind, a positive heading relative to it is port tack). The course
// "SL SR I:L I:L I:L EL ER": a start line along z = 0, three In marks
// (the last at index 4, a leg of code 3) and a finishing line.
class OrqRuleChecksTest : public CRegattaFixture
{
protected:
    OrqRuleChecksTest()
    {
        m_Referee = new COrqReferee;
        m_Referee->m_Regatta = m_Regatta;
        m_Referee->m_HullLength = Length;
        m_Referee->m_HullBeam = Beam;
        m_Referee->m_MatchRace = 0;
        m_Engine = new COrqISAFRuleEngine(m_Referee.Get());
        COrqReferee::SetCurrent(m_Referee.Get());
        m_Course = BuildCourse("SL SR I:L I:L I:L EL ER", true,
                               {{10.f, 0.f},
                                {-10.f, 0.f},
                                {0.f, 400.f},
                                {-200.f, 300.f},
                                {0.f, 200.f},
                                {10.f, 600.f},
                                {-10.f, 600.f}});
    }
    ~OrqRuleChecksTest() override { COrqReferee::SetCurrent(nullptr); }

    // A racing competitor (status 3, detectors ready) of 10 m by 3 m at
    // (x, z) facing heading at speed.
    COrqCompetitor* NewBoat(f32 x, f32 z, f32 heading, f32 speed = 5.f,
                            u32 type = COrqBoatSource::BoatType_MonoCoque)
    {
        auto* boat = new COrqCompetitor(nullptr, 0);
        auto source = std::make_unique<COrqFixtureBoatSource>();
        source->m_BoatType = type;
        boat->SetBoatSource(std::move(source));
        m_Referee->AddCompetitorRecord(boat);
        boat->SetStatus(3);
        boat->m_ManoeuvreStateReady = true;
        Place(boat, x, z, heading, speed);
        return boat;
    }

    // The hull centred on (x, z) facing heading; without history the
    // previous position and heading are the same (no tack detected).
    static void Place(COrqCompetitor* boat, f32 x, f32 z, f32 heading, f32 speed = 5.f, bool history = false)
    {
        const GmVec2 at{x, z};
        const GmVec2 half = Forward(heading) * (0.5f * Length);
        if (!history)
        {
            boat->SetPosition(at);
            boat->SetHeading(heading);
        }
        boat->SetPosition(at);
        boat->SetHeading(heading);
        boat->SetBow(at + half);
        boat->SetStern(at - half);
        boat->SetBeam(Beam);
        boat->SetHullLength(Length);
        boat->SetSpeed(speed);
    }
    static void PlaceAt(COrqCompetitor* boat, const GmVec2& at, f32 heading, f32 speed = 5.f,
                        bool history = false)
    {
        Place(boat, at.x, at.y, heading, speed, history);
    }

    static COrqFixtureBoatSource* Source(COrqCompetitor* boat)
    {
        return static_cast<COrqFixtureBoatSource*>(boat->GetBoatSource());
    }

    // The referee's rules pass from the relation step to the situations
    // (its penalty handling aside): every pair, or the near pairs (hulls
    // nearer than 5 L, neither finished) where the referee runs a check on
    // those only.
    void Pass()
    {
        Engine& e = *m_Engine;
        const u32 n = m_Referee->GetCompetitorCount();
        auto each = [&](auto check, bool nearOnly)
        {
            for (u32 i = 0; i < n; ++i)
                for (u32 j = 0; j < n; ++j)
                {
                    COrqCompetitor* a = m_Referee->GetCompetitor(i);
                    COrqCompetitor* b = m_Referee->GetCompetitor(j);
                    if (a == b)
                        continue;
                    if (nearOnly && (a->GetStatus() == 5 || b->GetStatus() == 5 ||
                                     !(Engine::HullDistance(a, b) < 5.f * Length)))
                        continue;
                    (e.*check)(a, b);
                }
        };
        each(&Engine::UpdateRelations, false);
        each(&Engine::CheckRightOfWay, true);
        each(&Engine::ApplyTackingExoneration, false);
        each(&Engine::CheckCourseRules, true);
        each(&Engine::CheckRule19, false);
        each(&Engine::CheckMarkRules, true);
        each(&Engine::ApplyMarkExoneration, false);
        each(&Engine::CheckRule20, true);
        each(&Engine::ApplyRule20Exoneration, false);
        each(&Engine::CheckRule15, false);
        for (u32 i = 0; i < n; ++i)
        {
            m_Referee->GetCompetitor(i)->SweepKeepClear();
            m_Referee->GetCompetitor(i)->SweepRestrictions();
        }
        for (u32 i = 0; i < n; ++i)
            for (u32 j = 0; j < n; ++j)
                if (i != j && m_Referee->GetCompetitor(i)->GetStatus() != 5)
                    e.AssessSituations(m_Referee->GetCompetitor(i), m_Referee->GetCompetitor(j));
    }

    // Moves the game clock on by ms (the boats stay where they are).
    void Step(u32 ms)
    {
        const f32 before = OrqRuleNow();
        m_Clock.StepMilliseconds(ms);
        ASSERT_EQ(OrqRuleNow() - before, static_cast<f32>(ms));
    }

    // Sets a's current mark (the one before it first).
    void HeadFor(COrqCompetitor* a, u32 previous, u32 current)
    {
        a->SetMark(m_Course[previous]);
        a->SetMark(m_Course[current]);
    }

    CMwNodRef<COrqReferee> m_Referee;
    CMwNodRef<COrqISAFRuleEngine> m_Engine;
    std::vector<COrqCourseComponent*> m_Course;
};
} // namespace

// ---------------------------------------------------------------------------
// Relation step

TEST_F(OrqRuleChecksTest, RelationCodesNeighboursAndFastApproaches)
{
    const f32 h = 0.75f;
    COrqCompetitor* a = NewBoat(0.f, 0.f, h);
    const GmVec2 ahead = Forward(h) * 15.f;
    COrqCompetitor* b = NewBoat(ahead.x, ahead.y, h);
    a->m_TackChecked = b->m_TackChecked = b->m_GybeChecked = true;

    m_Engine->UpdateRelations(a, b);
    m_Engine->UpdateRelations(b, a);
    const COrqPairRecord* ab = COrqCompetitor::FindRecord(b, a->m_Relations);
    const COrqPairRecord* ba = COrqCompetitor::FindRecord(a, b->m_Relations);
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(ba, nullptr);
    EXPECT_EQ(ab->m_Code, Engine::Relation_ClearAstern);
    EXPECT_EQ(ba->m_Code, Engine::Relation_ClearAhead);
    EXPECT_EQ(ab->m_OppositeTacks, 0u);
    EXPECT_FALSE(a->m_TackChecked || b->m_TackChecked || b->m_GybeChecked) << "the detectors run afresh";
    EXPECT_NE(COrqCompetitor::FindRecord(b, a->m_Neighbours), nullptr) << "5 m apart: within two lengths";
    const f32 entered = OrqRuleNow();

    // Abreast a second later: overlapped, the previous code and the time of
    // the change kept.
    Step(1000);
    PlaceAt(a, ahead - PortOf(h) * 5.f, h);
    m_Engine->UpdateRelations(a, b);
    m_Engine->UpdateRelations(b, a);
    EXPECT_EQ(ab->m_Code, Engine::Relation_Overlapped);
    EXPECT_EQ(ab->m_PreviousCode, Engine::Relation_ClearAstern);
    EXPECT_EQ(ab->m_Time, entered + 1000.f);
    EXPECT_EQ(ba->m_PreviousCode, Engine::Relation_ClearAhead);
    EXPECT_EQ(a->m_Relations.GetCount(), 1u) << "one record a boat";
    // The same relation again changes nothing.
    Step(1000);
    m_Engine->UpdateRelations(a, b);
    EXPECT_EQ(ab->m_PreviousCode, Engine::Relation_ClearAstern);
    EXPECT_EQ(ab->m_Time, entered + 1000.f);

    // Far apart: the neighbour record goes.
    PlaceAt(b, ahead + Forward(h) * 100.f, h);
    m_Engine->UpdateRelations(a, b);
    EXPECT_EQ(COrqCompetitor::FindRecord(b, a->m_Neighbours), nullptr);

    // Closing fast from astern (twice the speed, a little to one side).
    PlaceAt(a, ahead - Forward(h) * 15.f + PortOf(h) * 0.5f, h, 10.f);
    PlaceAt(b, ahead, h, 3.f);
    ASSERT_TRUE(Engine::IsClosingFast(a, b));
    m_Engine->UpdateRelations(a, b);
    EXPECT_NE(COrqCompetitor::FindRecord(b, a->m_FastApproaches), nullptr);
    // While in contact with b, a's fast-approach record is left as it is.
    COrqCompetitor::NewRecord(a->m_Contacts)->Set(OrqRuleNow(), 0.f, b, 1);
    PlaceAt(a, ahead - Forward(h) * 15.f + PortOf(h) * 0.5f, h, 3.f);
    m_Engine->UpdateRelations(a, b);
    EXPECT_NE(COrqCompetitor::FindRecord(b, a->m_FastApproaches), nullptr);
    a->m_Contacts.Clear();
    m_Engine->UpdateRelations(a, b);
    EXPECT_EQ(COrqCompetitor::FindRecord(b, a->m_FastApproaches), nullptr);
}

// ---------------------------------------------------------------------------
// Rules 10 to 13

TEST_F(OrqRuleChecksTest, RightOfWayByTackSideAndOverlap)
{
    const f32 h = 0.75f;
    const GmVec2 port = PortOf(h) * 8.f;   // on a port-tack boat's port (windward) side
    const GmVec2 portS = PortOf(-h) * 8.f; // on a starboard-tack boat's port (leeward) side
    const GmVec2 ahead = Forward(h) * 15.f;
    struct SRow
    {
        const char* what;
        GmVec2 a;
        f32 ah;
        GmVec2 b;
        f32 bh;
        u32 ruleA, ruleB; // keep-clear of a toward b, of b toward a
    };
    const SRow rows[] = {
        {"port tack keeps clear of starboard", {20.f, 0.f}, h, {-20.f, 0.f}, -h, OrqRule_10, 0},
        {"the same running downwind", {20.f, 0.f}, 2.5f, {-20.f, 0.f}, -2.5f, OrqRule_10, 0},
        {"windward on port tack", {0.f, 0.f}, h, port, h, 0, OrqRule_11},
        {"windward on starboard tack", {0.f, 0.f}, -h, portS, -h, OrqRule_11, 0},
        {"clear astern", {0.f, 0.f}, h, ahead, h, OrqRule_12, 0},
        {"far apart: no check", {0.f, 0.f}, h, {100.f, 0.f}, -h, 0, 0},
    };
    for (const SRow& row : rows)
    {
        m_Referee->m_Competitors.Clear();
        COrqCompetitor* a = NewBoat(row.a.x, row.a.y, row.ah);
        COrqCompetitor* b = NewBoat(row.b.x, row.b.y, row.bh);
        Pass();
        EXPECT_EQ(KeepClearRule(a, b), row.ruleA) << row.what;
        EXPECT_EQ(KeepClearRule(b, a), row.ruleB) << row.what;
    }
}

TEST_F(OrqRuleChecksTest, EachWindwardOfTheOtherGivesNeitherRule11Nor12)
{
    // Both on starboard tack, centre lines at an angle, each hull on the
    // other's starboard side: by the side test each is windward.
    COrqCompetitor* a = NewBoat(0.f, 0.f, -0.4f);
    const GmVec2 at = Forward(-0.4f + GmPi / 2) * 8.f;
    COrqCompetitor* b = NewBoat(at.x, at.y, -2.6f);
    ASSERT_TRUE(Engine::AreOnSameTack(a, b));
    ASSERT_TRUE(Engine::AreOverlappedDirect(a, b));
    ASSERT_TRUE(Engine::IsWindwardOf(a, b));
    ASSERT_TRUE(Engine::IsWindwardOf(b, a));
    Pass();
    EXPECT_EQ(KeepClearRule(a, b), 0u);
    EXPECT_EQ(KeepClearRule(b, a), 0u);
}

TEST_F(OrqRuleChecksTest, TackingBoatKeepsClearAndOfTwoThePortOne)
{
    // One boat tacking (its bow crosses the wind this frame).
    COrqCompetitor* a = NewBoat(0.f, 0.f, -0.3f);
    COrqCompetitor* b = NewBoat(-20.f, 20.f, -0.75f);
    Place(a, 0.f, 0.f, 0.3f, 5.f, true);
    Pass();
    EXPECT_TRUE(a->IsTacking());
    EXPECT_EQ(KeepClearRule(a, b), OrqRule_13);
    EXPECT_EQ(KeepClearRule(b, a), 0u);
    EXPECT_NE(RestrictionRule(b, a), OrqRule_15) << "right of way gained by the other's tack";

    // Two boats tacking at once: the one on the other's port side keeps
    // clear; the other, now on port tack, is released from rule 10.
    m_Referee->m_Competitors.Clear();
    COrqCompetitor* c = NewBoat(0.f, 0.f, -0.3f);
    COrqCompetitor* d = NewBoat(10.f, 0.f, 0.3f);
    Place(c, 0.f, 0.f, 0.3f, 5.f, true);
    Place(d, 10.f, 0.f, -0.3f, 5.f, true);
    ASSERT_TRUE(Engine::IsOnPortSideOf(d, c));
    Pass();
    EXPECT_TRUE(c->IsTacking() && d->IsTacking());
    EXPECT_EQ(KeepClearRule(d, c), OrqRule_13);
    EXPECT_EQ(KeepClearRule(c, d), 0u) << "rule 10 exonerated by the tack";
}

// ---------------------------------------------------------------------------
// Rule 15 and the situations

TEST_F(OrqRuleChecksTest, Rule15ForFiveSecondsAfterAcquiringRightOfWay)
{
    for (u32 match : {0u, 1u})
    {
        m_Referee->m_Competitors.Clear();
        m_Referee->m_MatchRace = match;
        COrqCompetitor* portBoat = NewBoat(15.f, 0.f, 0.75f);
        COrqCompetitor* starboard = NewBoat(-15.f, 0.f, -0.75f);
        Pass();
        ASSERT_EQ(KeepClearRule(portBoat, starboard), OrqRule_10);
        EXPECT_EQ(RestrictionRule(starboard, portBoat), OrqRule_15);
        EXPECT_EQ(Situations(starboard->m_RestrictionSituations, portBoat),
                  (Codes{{Engine::Situation_Rule15, OrqRule_15}}));
        Step(4900);
        Pass();
        EXPECT_EQ(RestrictionRule(starboard, portBoat), OrqRule_15);
        Step(200);
        Pass();
        // The window over, rule 16.2 binds the boat holding right of way in
        // a fleet race: the port boat keeps clear and they converge within
        // 7 s.
        EXPECT_EQ(RestrictionRule(starboard, portBoat), match != 0 ? 0u : OrqRule_16_2) << match;
        EXPECT_EQ(portBoat->FindPairRecord(starboard)->GetFresh(), 0u);
    }
}

TEST_F(OrqRuleChecksTest, KeepClearSituationsAlertPenaltyAndContact)
{
    struct SRow
    {
        f32 d; // half the distance between the crossing boats
        Codes port;
    };
    const SRow rows[] = {
        {25.f, {}},                                                // meet in about 6 s
        {15.f, {{Engine::Situation_KeepClearAlert, OrqRule_10}}},  // within 5 s, not 2
        {4.f, {{Engine::Situation_KeepClearPenalty, OrqRule_10}}}, // within 2 s
    };
    for (const SRow& row : rows)
    {
        m_Referee->m_Competitors.Clear();
        COrqCompetitor* portBoat = NewBoat(row.d, 0.f, 0.75f);
        COrqCompetitor* starboard = NewBoat(-row.d, 0.f, -0.75f);
        Pass();
        EXPECT_EQ(Situations(portBoat->m_KeepClearSituations, starboard), row.port) << row.d;
        EXPECT_TRUE(Situations(starboard->m_KeepClearSituations, portBoat).empty()) << row.d;

        // In contact, the pair is not assessed: what was found stays.
        COrqCompetitor::NewRecord(portBoat->m_Contacts)->Set(OrqRuleNow(), 0.f, starboard, 1);
        Place(portBoat, 40.f, 0.f, 0.75f);
        Pass();
        EXPECT_EQ(Situations(portBoat->m_KeepClearSituations, starboard), row.port) << row.d;
        portBoat->m_Contacts.Clear();
        Pass();
        EXPECT_TRUE(Situations(portBoat->m_KeepClearSituations, starboard).empty()) << row.d;
    }
}

// ---------------------------------------------------------------------------
// Rules 16 and 17

TEST_F(OrqRuleChecksTest, CourseChangeTowardAKeepClearBoatAndItsGrace)
{
    COrqCompetitor* a = NewBoat(0.f, 0.f, -0.75f); // starboard tack
    COrqCompetitor* b = NewBoat(12.f, 0.f, 0.75f); // port tack, within a length
    ASSERT_LT(Engine::HullDistance(a, b), Length);
    Pass();
    Step(5100); // past the rule-15 window
    Pass();
    ASSERT_EQ(KeepClearRule(b, a), OrqRule_10);
    EXPECT_NE(RestrictionRule(a, b), OrqRule_16_1);

    // a bears away toward b.
    Source(a)->m_RateOfTurn = -0.2f;
    Step(10);
    Pass();
    const f32 first = OrqRuleNow();
    EXPECT_EQ(RestrictionRule(a, b), OrqRule_16_1);
    EXPECT_EQ(Situations(a->m_RestrictionSituations, b), (Codes{{Engine::Situation_Rule161, OrqRule_16_1}}));
    const COrqPairRecord* grace = COrqCompetitor::FindRecord(a, b->m_CourseChangeGrace);
    ASSERT_NE(grace, nullptr);
    EXPECT_EQ(grace->m_Time, first);

    // The turn ends; its 2-second tail keeps rule 16.1, the grace lasts 5 s
    // from the assessment that made it.
    Source(a)->m_RateOfTurn = 0.f;
    Step(10);
    Pass();
    EXPECT_EQ(RestrictionRule(a, b), OrqRule_16_1);
    Step(2500);
    Pass();
    EXPECT_NE(RestrictionRule(a, b), OrqRule_16_1);
    Step(2390);
    Pass();
    grace = COrqCompetitor::FindRecord(a, b->m_CourseChangeGrace);
    ASSERT_NE(grace, nullptr);
    EXPECT_NEAR(grace->m_Duration, 0.1f, 1e-3f);
    Step(100);
    Pass();
    EXPECT_EQ(COrqCompetitor::FindRecord(a, b->m_CourseChangeGrace), nullptr);
}

TEST_F(OrqRuleChecksTest, Rule171FromClearAsternNotFromClearAhead)
{
    const f32 h = 0.75f; // port tack, b windward of a once abreast
    COrqCompetitor* b = NewBoat(0.f, 0.f, h);
    const GmVec2 leeward = -PortOf(h) * 5.f;
    const GmVec2 abreast = leeward + Forward(h) * 2.f;
    COrqCompetitor* a = NewBoat(0.f, 0.f, h);
    PlaceAt(a, leeward - Forward(h) * 15.f, h);
    Pass();
    ASSERT_EQ(KeepClearRule(a, b), OrqRule_12);

    Step(100);
    PlaceAt(a, abreast, h);
    Pass();
    ASSERT_EQ(KeepClearRule(b, a), OrqRule_11);
    EXPECT_EQ(KeepClearRule(a, b), 0u);
    EXPECT_EQ(RestrictionRule(a, b), OrqRule_15) << "first the window of rule 15";
    const COrqPairRecord* wind = COrqCompetitor::FindRecord(b, a->m_WindAngles);
    ASSERT_NE(wind, nullptr);
    EXPECT_NEAR(wind->m_Angle, h, 1e-5f);
    Step(5000);
    Pass();
    EXPECT_EQ(RestrictionRule(a, b), OrqRule_17_1);
    // Luffing toward b within one length: rule 16.1 instead.
    Source(a)->m_RateOfTurn = -0.2f;
    Step(10);
    Pass();
    EXPECT_EQ(RestrictionRule(a, b), OrqRule_16_1);
    // Before the race is under way (status 2) rule 17 does not apply.
    Source(a)->m_RateOfTurn = 0.f;
    Pass();
    Step(2100);
    a->SetStatus(2);
    Pass();
    EXPECT_EQ(RestrictionRule(a, b), 0u);

    // From clear ahead, dropping back to leeward: no rule 17.1 (and no rule
    // 15: b's rule-11 obligation comes from its own overtaking).
    m_Referee->m_Competitors.Clear();
    COrqCompetitor* c = NewBoat(0.f, 0.f, h);
    COrqCompetitor* d = NewBoat(0.f, 0.f, h);
    PlaceAt(d, leeward + Forward(h) * 15.f, h);
    Pass();
    ASSERT_EQ(KeepClearRule(c, d), OrqRule_12);
    const f32 since = c->FindPairRecord(d)->GetStartTime();
    Step(100);
    PlaceAt(d, abreast, h);
    Pass();
    EXPECT_EQ(KeepClearRule(c, d), OrqRule_11);
    EXPECT_EQ(c->FindPairRecord(d)->GetStartTime(), since) << "12 became 11: the same obligation goes on";
    EXPECT_EQ(RestrictionRule(d, c), 0u);
    Step(5000);
    Pass();
    EXPECT_EQ(RestrictionRule(d, c), 0u);
}

// ---------------------------------------------------------------------------
// Rule 20 and the exonerations

TEST_F(OrqRuleChecksTest, Rule20PenaltyTurnOrRecallKeepsClear)
{
    struct SRow
    {
        const char* what;
        bool aTurning;
        s32 aIncident; // kind, -1 none
        bool bTurning;
        u32 ruleA, ruleB;
    };
    const SRow rows[] = {
        {"nothing pending", false, -1, false, 0, OrqRule_10},
        {"taking a penalty turn", true, -1, false, OrqRule_20, 0},
        {"recalled", false, OrqIncident_Recall, false, OrqRule_20, 0},
        {"recalled under flag I", false, OrqIncident_RecallFlagI, false, OrqRule_20, 0},
        {"a penalty not yet taken", false, OrqIncident_Penalty, false, 0, OrqRule_10},
        {"both turning", true, -1, true, 0, OrqRule_10},
    };
    for (const SRow& row : rows)
    {
        m_Referee->m_Competitors.Clear();
        COrqCompetitor* a = NewBoat(-15.f, 0.f, -0.75f); // starboard tack
        COrqCompetitor* b = NewBoat(15.f, 0.f, 0.75f);   // port tack
        a->m_PenaltyTurn.m_Active = row.aTurning ? 1 : 0;
        b->m_PenaltyTurn.m_Active = row.bTurning ? 1 : 0;
        if (row.aIncident >= 0)
            a->m_Incidents.Add(CMwNodRef<COrqIncident>(new COrqIncident(static_cast<u32>(row.aIncident))));
        Pass();
        EXPECT_EQ(KeepClearRule(a, b), row.ruleA) << row.what;
        EXPECT_EQ(KeepClearRule(b, a), row.ruleB) << row.what;
        if (row.ruleA == OrqRule_20)
        {
            EXPECT_EQ(RestrictionRule(b, a), 0u) << row.what << ": b's limits exonerated too";
        }
    }
}

TEST_F(OrqRuleChecksTest, MarkExonerationByTheOtherBoatsRule18Obligations)
{
    struct SRow
    {
        u32 bKeepClear; // b toward a, 0 none
        bool refreshed;
        u32 bRestriction;
        bool aKeepClearGone, aRestrictionGone;
    };
    const SRow rows[] = {
        {OrqRule_18_2_b, true, 0, true, false},
        {OrqRule_18_2_c, true, OrqRule_18_3_a, true, true},
        {OrqRule_18_2_a, true, OrqRule_18_4, false, true},
        {OrqRule_18_2_a, true, OrqRule_15, false, false},
        {OrqRule_18_2_b, false, OrqRule_18_4, false, false},
        {0, true, OrqRule_18_4, false, false},
    };
    for (const SRow& row : rows)
    {
        m_Referee->m_Competitors.Clear();
        COrqCompetitor* a = NewBoat(0.f, 0.f, 0.f);
        COrqCompetitor* b = NewBoat(50.f, 0.f, 0.f);
        a->AddKeepClear(b, OrqRule_10);
        a->AddRestriction(b, OrqRule_17_1);
        if (row.bKeepClear != 0)
            b->AddKeepClear(a, row.bKeepClear);
        if (row.bRestriction != 0)
            b->AddRestriction(a, row.bRestriction);
        if (!row.refreshed)
            b->SweepKeepClear();
        m_Engine->ApplyMarkExoneration(a, b);
        EXPECT_EQ(KeepClearRule(a, b), row.aKeepClearGone ? 0u : OrqRule_10) << row.bKeepClear;
        EXPECT_EQ(RestrictionRule(a, b), row.aRestrictionGone ? 0u : OrqRule_17_1) << row.bKeepClear;
        EXPECT_EQ(RestrictionRule(b, a), row.bRestriction) << "b's own rule-18 limit stays";
    }
}

TEST_F(OrqRuleChecksTest, ExonerateRemovesItsGroupBothWays)
{
    struct SRow
    {
        u32 group, keepClear, restriction;
        bool keepClearGone, restrictionGone;
    };
    const SRow rows[] = {
        {1, OrqRule_10, OrqRule_15, true, false},        {1, OrqRule_13, OrqRule_16_1, true, false},
        {1, OrqRule_20, OrqRule_17_1, false, false},     {2, OrqRule_11, OrqRule_14, false, true},
        {2, OrqRule_11, OrqRule_17_2, false, true},      {2, OrqRule_12, OrqRule_18_4, false, false},
        {3, OrqRule_18_2_a, OrqRule_18_3_a, true, true}, {3, OrqRule_12, OrqRule_18_3_b, false, true},
        {3, OrqRule_18_2_c, OrqRule_16_2, true, false},  {4, OrqRule_20, OrqRule_18_4, true, false},
        {4, OrqRule_13, OrqRule_15, false, false},
    };
    for (const SRow& row : rows)
    {
        m_Referee->m_Competitors.Clear();
        COrqCompetitor* a = NewBoat(0.f, 0.f, 0.f);
        COrqCompetitor* b = NewBoat(50.f, 0.f, 0.f);
        COrqCompetitor* c = NewBoat(100.f, 0.f, 0.f);
        for (COrqCompetitor* from : {a, b})
        {
            from->AddKeepClear(from == a ? b : a, row.keepClear);
            from->AddRestriction(from == a ? b : a, row.restriction);
        }
        a->AddKeepClear(c, row.keepClear);
        a->AddRestriction(c, row.restriction);
        Engine::Exonerate(row.group, a, b);
        for (COrqCompetitor* from : {a, b})
        {
            COrqCompetitor* to = from == a ? b : a;
            EXPECT_EQ(KeepClearRule(from, to), row.keepClearGone ? 0u : row.keepClear) << row.group;
            EXPECT_EQ(RestrictionRule(from, to), row.restrictionGone ? 0u : row.restriction) << row.group;
        }
        EXPECT_EQ(KeepClearRule(a, c), row.keepClear) << "a third boat is untouched";
        EXPECT_EQ(RestrictionRule(a, c), row.restriction);
    }
}

// ---------------------------------------------------------------------------
// Rule 18

namespace
{
// Two boats on starboard tack near a mark M, abreast: the inside one 8 m to
// the side of M and 12 m short of it, the outside one 6 m further out. The
// inside boat's centre line crosses the outside boat's way to the mark,
// not the reverse.
constexpr f32 ZoneHeading = -0.1f;
const GmVec2 s_Inside{-8.f, -12.f};
const GmVec2 s_Outside{-14.f, -12.f};
} // namespace

TEST_F(OrqRuleChecksTest, MarkRulesByTheZoneEntryState)
{
    // Marks: index 4 (leg code 3 for both boats) at (0, 200), index 2 (leg
    // code 2) at (0, 400); the leg comes from the start (upwind) or from the
    // mark at (0, 400) (downwind).
    struct SRow
    {
        const char* what;
        u32 mark, previous;
        bool aInside;
        u32 entryCode, outside, opposite, tacked; // a's mark-room record for b
        u32 relation;                             // a's relation code for b now
        bool q;                                   // b keeps clear of a
        u32 keepClear, restriction;               // expected of a toward b
    };
    const SRow rows[] = {
        {"overlapped at entry, outside, still overlapped", 4, 1, false, 3, 1, 0, 0, 3, false, OrqRule_18_2_a,
         0},
        {"the same while b keeps clear of a", 4, 1, false, 3, 1, 0, 0, 3, true, 0, OrqRule_18_2_a},
        {"outside at entry, now across b's way", 4, 1, true, 3, 1, 0, 0, 3, false, OrqRule_18_2_b, 0},
        {"outside at entry, now clear astern", 4, 1, false, 3, 1, 0, 0, 1, true, OrqRule_18_2_b, 0},
        {"outside at entry, now clear ahead", 4, 1, false, 3, 1, 0, 0, 2, false, OrqRule_18_2_b, 0},
        {"the same while b keeps clear of a", 4, 1, false, 3, 1, 0, 0, 2, true, 0, OrqRule_18_2_b},
        {"inside at entry", 4, 1, false, 3, 0, 0, 0, 3, false, 0, 0},
        {"clear astern at entry and now", 4, 1, false, 1, 0, 0, 0, 1, false, OrqRule_18_2_c, 0},
        {"clear astern at entry, overlapped inside b", 4, 1, false, 1, 0, 0, 0, 3, false, 0, OrqRule_18_2_c},
        {"clear astern at entry, overlapped outside", 4, 1, true, 1, 0, 0, 0, 3, false, 0, 0},
        {"clear ahead at entry, overlapped, downwind leg", 4, 2, true, 2, 0, 0, 0, 3, false, 0, OrqRule_18_4},
        {"the same on the other side", 4, 2, false, 2, 0, 0, 0, 3, false, 0, 0},
        {"clear ahead at entry, upwind leg", 4, 1, true, 2, 0, 0, 0, 3, false, 0, 0},
        {"tacked in the zone, overlapped inside b", 2, 1, false, 3, 1, 1, 1, 3, false, 0, OrqRule_18_3_b},
        {"tacked in the zone, the other side", 2, 1, true, 3, 1, 1, 1, 3, false, 0, OrqRule_18_3_a},
        {"opposite tacks at entry, no tack in the zone", 2, 1, false, 3, 1, 1, 0, 3, false, 0, 0},
        {"tacked in the zone on a leg of code 3", 4, 1, false, 3, 1, 1, 1, 3, false, OrqRule_18_2_a, 0},
    };
    for (const SRow& row : rows)
    {
        m_Referee->m_Competitors.Clear();
        const GmVec2 mark = m_Course[row.mark]->GetPosition2D();
        COrqCompetitor* a = NewBoat(0.f, 0.f, ZoneHeading);
        COrqCompetitor* b = NewBoat(0.f, 0.f, ZoneHeading);
        PlaceAt(a, mark + (row.aInside ? s_Inside : s_Outside), ZoneHeading);
        PlaceAt(b, mark + (row.aInside ? s_Outside : s_Inside), ZoneHeading);
        HeadFor(a, row.previous, row.mark);
        HeadFor(b, row.previous, row.mark);
        ASSERT_EQ(m_Engine->CrossesPathToMark(a, b), row.aInside) << row.what;
        ASSERT_EQ(m_Engine->CrossesPathToMark(b, a), !row.aInside) << row.what;
        a->m_MarkZone.m_Active = b->m_MarkZone.m_Active = 1;
        COrqPairRecord* room = COrqCompetitor::NewRecord(a->m_MarkRoom);
        room->m_Other = b;
        room->SetCodes(row.entryCode, 0, row.opposite);
        room->SetZoneState(row.opposite, row.outside, row.tacked);
        COrqPairRecord* relation = COrqCompetitor::NewRecord(a->m_Relations);
        relation->m_Other = b;
        relation->m_Code = row.relation;
        if (row.q)
            b->AddKeepClear(a, OrqRule_11);

        m_Engine->CheckMarkRules(a, b);
        EXPECT_EQ(KeepClearRule(a, b), row.keepClear) << row.what;
        EXPECT_EQ(RestrictionRule(a, b), row.restriction) << row.what;
    }
}

TEST_F(OrqRuleChecksTest, MarkRulesNeedBothBoatsInTheZoneForTheSameMark)
{
    const GmVec2 mark = m_Course[4]->GetPosition2D();
    COrqCompetitor* a = NewBoat(0.f, 0.f, ZoneHeading);
    COrqCompetitor* b = NewBoat(0.f, 0.f, ZoneHeading);
    PlaceAt(a, mark + s_Outside, ZoneHeading);
    PlaceAt(b, mark + s_Inside, ZoneHeading);
    HeadFor(a, 1, 4);
    HeadFor(b, 1, 4);
    auto check = [&]
    {
        a->m_KeepClear.Clear();
        m_Engine->CheckMarkRules(a, b);
        return KeepClearRule(a, b);
    };
    a->m_MarkZone.m_Active = b->m_MarkZone.m_Active = 1;
    EXPECT_EQ(check(), 0u) << "no mark-room record";
    COrqPairRecord* room = COrqCompetitor::NewRecord(a->m_MarkRoom);
    room->m_Other = b;
    room->SetCodes(1, 0, 0);
    EXPECT_EQ(check(), OrqRule_18_2_c);
    b->m_MarkZone.m_Active = 0;
    EXPECT_EQ(check(), 0u) << "b not in the zone";
    b->m_MarkZone.m_Active = 1;
    HeadFor(b, 3, 2);
    EXPECT_EQ(check(), 0u) << "b heads for another mark";
    HeadFor(a, 3, 0);
    HeadFor(b, 3, 0);
    EXPECT_EQ(check(), 0u) << "a start line end has no zone";
}

TEST_F(OrqRuleChecksTest, ZoneEntryRecordsAndLeavingTheZone)
{
    const GmVec2 mark = m_Course[4]->GetPosition2D();
    COrqCompetitor* o = NewBoat(0.f, 0.f, ZoneHeading);
    COrqCompetitor* i = NewBoat(0.f, 0.f, ZoneHeading);
    PlaceAt(o, mark + s_Outside, ZoneHeading);
    PlaceAt(i, mark + s_Inside, ZoneHeading);
    HeadFor(o, 1, 4);
    HeadFor(i, 1, 4);
    Pass();
    // Both entered this frame: records both ways from the relations, the
    // outside boat the one whose centre line misses the other's way.
    const COrqPairRecord* oRoom = COrqCompetitor::FindRecord(i, o->m_MarkRoom);
    const COrqPairRecord* iRoom = COrqCompetitor::FindRecord(o, i->m_MarkRoom);
    ASSERT_NE(oRoom, nullptr);
    ASSERT_NE(iRoom, nullptr);
    EXPECT_EQ(o->m_MarkRoom.GetCount(), 1u);
    EXPECT_EQ(oRoom->m_Code, Engine::Relation_Overlapped);
    EXPECT_EQ(oRoom->m_OutsideBoat, 1u);
    EXPECT_EQ(iRoom->m_OutsideBoat, 0u);
    EXPECT_EQ(i->m_MarkZone.m_Active, 1u);
    EXPECT_EQ(o->m_MarkZone.m_Time, OrqRuleNow());
    EXPECT_EQ(KeepClearRule(o, i), OrqRule_11) << "the zone is active for both from the next frame";

    Step(100);
    Pass();
    EXPECT_EQ(o->m_MarkZone.m_Active, 1u);
    EXPECT_EQ(KeepClearRule(o, i), OrqRule_18_2_a) << "the outside boat gives room";
    EXPECT_EQ(KeepClearRule(i, o), 0u);

    // The outside boat drops back out of the zone while the other stays in
    // it: the records stay, the rule-18 obligation goes in the sweep.
    Step(100);
    PlaceAt(o, mark + s_Outside - Forward(ZoneHeading) * 100.f, ZoneHeading);
    Pass();
    EXPECT_EQ(o->m_MarkZone.m_Active, 0u);
    EXPECT_EQ(o->m_MarkRoom.GetCount(), 1u);
    EXPECT_EQ(i->m_MarkRoom.GetCount(), 1u);
    EXPECT_EQ(KeepClearRule(o, i), 0u);

    // Both out of the zone: the records go too.
    Step(100);
    PlaceAt(o, mark + s_Outside - Forward(ZoneHeading) * 100.f, ZoneHeading);
    PlaceAt(i, mark + s_Inside - Forward(ZoneHeading) * 100.f, ZoneHeading);
    Pass();
    EXPECT_EQ(o->m_MarkZone.m_Active, 0u);
    EXPECT_EQ(o->m_MarkRoom.GetCount(), 0u);
    EXPECT_EQ(i->m_MarkRoom.GetCount(), 0u);
    EXPECT_EQ(KeepClearRule(o, i), OrqRule_11);

    // A status other than racing releases the zone and its records.
    PlaceAt(o, mark + s_Outside, ZoneHeading);
    PlaceAt(i, mark + s_Inside, ZoneHeading);
    Pass();
    Pass();
    ASSERT_EQ(o->m_MarkZone.m_Active, 1u);
    o->SetStatus(4);
    Pass();
    EXPECT_EQ(o->m_MarkZone.m_Active, 0u);
    EXPECT_EQ(o->m_MarkRoom.GetCount(), 0u);
}

TEST_F(OrqRuleChecksTest, ClearAsternAtZoneEntryGivesRoomUnderRule182c)
{
    const GmVec2 mark = m_Course[4]->GetPosition2D();
    COrqCompetitor* ahead = NewBoat(0.f, 0.f, ZoneHeading);
    COrqCompetitor* astern = NewBoat(0.f, 0.f, ZoneHeading);
    const GmVec2 at = mark + GmVec2{-4.f, -8.f};
    PlaceAt(ahead, at, ZoneHeading);
    PlaceAt(astern, at - Forward(ZoneHeading) * 11.f, ZoneHeading);
    HeadFor(ahead, 1, 4);
    HeadFor(astern, 1, 4);
    Pass();
    Pass();
    EXPECT_EQ(KeepClearRule(astern, ahead), OrqRule_18_2_c);
    EXPECT_EQ(KeepClearRule(ahead, astern), 0u);
}

// ---------------------------------------------------------------------------
// Room and 18.4 situations

TEST_F(OrqRuleChecksTest, RoomSituationByTheGapInsideTheBoat)
{
    const GmVec2 mark = m_Course[4]->GetPosition2D();
    const f32 h = 0.3f;
    struct SRow
    {
        f32 gap;   // from a's bow to the mark (index 1) or to the boat inside
        s32 index; // a's place in the queue, -1 not in it
        u32 type;
        u32 relation;
        Codes expected;
    };
    const u32 mono = COrqBoatSource::BoatType_MonoCoque;
    const u32 cat = COrqBoatSource::BoatType_Catamaran;
    const SRow rows[] = {
        // Monohull, beam 3: no room below 2 (3 + 1.5), little below 2 (3 + 3).
        {8.f, 1, mono, 3, {{Engine::Situation_NoRoom, OrqRule_18_2_a}}},
        {10.f, 1, mono, 3, {{Engine::Situation_LittleRoom, OrqRule_18_2_a}}},
        {13.f, 1, mono, 3, {}},
        // Catamaran: below 2 (3 + 0.75) and 2 (3 + 1.5).
        {8.f, 1, cat, 3, {{Engine::Situation_LittleRoom, OrqRule_18_2_a}}},
        {7.f, 1, cat, 3, {{Engine::Situation_NoRoom, OrqRule_18_2_a}}},
        {4.f, 2, mono, 3, {{Engine::Situation_NoRoom, OrqRule_18_2_a}}},
        {11.f, 2, mono, 3, {{Engine::Situation_LittleRoom, OrqRule_18_2_a}}},
        {8.f, 0, mono, 3, {}},
        {8.f, -1, mono, 3, {}},
        {8.f, 1, mono, 1, {}},
    };
    for (const SRow& row : rows)
    {
        m_Referee->m_Competitors.Clear();
        COrqCompetitor* a = NewBoat(0.f, 0.f, h, 5.f, row.type);
        COrqCompetitor* b = NewBoat(0.f, 0.f, h);
        COrqCompetitor* inside = NewBoat(0.f, 0.f, h);
        HeadFor(a, 1, 4);
        // a's bow the gap short of the mark; for index 2 the boat inside it
        // lies alongside, its hull the gap away.
        PlaceAt(a, mark - Forward(h) * (0.5f * Length + row.gap), h, 5.f);
        PlaceAt(b, mark + PortOf(h) * 200.f, h);
        PlaceAt(inside, a->GetPosition() + PortOf(h) * (Beam + row.gap), h);
        m_Engine->m_MarkQueue.Clear();
        if (row.index >= 1)
            m_Engine->m_MarkQueue.Add(row.index == 1 ? b : inside);
        if (row.index >= 2)
            m_Engine->m_MarkQueue.Add(b);
        if (row.index >= 0)
            m_Engine->m_MarkQueue.Add(a);
        ASSERT_EQ(m_Engine->GetMarkQueueIndex(a), row.index);
        COrqPairRecord* relation = COrqCompetitor::NewRecord(a->m_Relations);
        relation->m_Other = b;
        relation->m_Code = row.relation;

        m_Engine->AssessRoom(a, b, OrqRule_18_2_a);
        EXPECT_EQ(Situations(a->m_RestrictionSituations, b), row.expected) << row.gap << " at " << row.index;
    }
}

TEST_F(OrqRuleChecksTest, Rule184SituationBySquaredDistanceToTheMark)
{
    // L = 10: with the boat ahead within 17 m (squared), the penalty beyond a
    // squared distance of 2 (20 - 1) and the alert beyond 2 (20 - 3); with it
    // further, the limits grow from its squared distance.
    const GmVec2 mark = m_Course[4]->GetPosition2D();
    const f32 h = 0.3f;
    struct SRow
    {
        f32 distance2;
        s32 index;
        f32 aheadDistance2;
        Codes expected;
    };
    const SRow rows[] = {
        {30.f, 0, 0.f, {}},
        {36.f, 0, 0.f, {{Engine::Situation_Rule184Alert, OrqRule_18_4}}},
        {40.f, 0, 0.f, {{Engine::Situation_Rule184Penalty, OrqRule_18_4}}},
        {36.f, 1, 100.f, {{Engine::Situation_Rule184Alert, OrqRule_18_4}}},
        {800.f, 1, 400.f, {}},
        {820.f, 1, 400.f, {{Engine::Situation_Rule184Penalty, OrqRule_18_4}}},
    };
    for (const SRow& row : rows)
    {
        m_Referee->m_Competitors.Clear();
        COrqCompetitor* a = NewBoat(0.f, 0.f, h);
        COrqCompetitor* b = NewBoat(0.f, 0.f, h);
        HeadFor(a, 1, 4);
        PlaceAt(a, mark - Forward(h) * (0.5f * Length + std::sqrt(row.distance2)), h);
        ASSERT_NEAR(Engine::DistanceSquaredToMark(a), row.distance2, 1e-2f);
        m_Engine->m_MarkQueue.Clear();
        m_Engine->m_MarkQueueDistances.Clear();
        if (row.index == 1)
        {
            m_Engine->m_MarkQueue.Add(b);
            m_Engine->m_MarkQueueDistances.Add(row.aheadDistance2);
        }
        m_Engine->m_MarkQueue.Add(a);
        m_Engine->m_MarkQueueDistances.Add(row.distance2);

        m_Engine->AssessRule184(a, b);
        EXPECT_EQ(Situations(a->m_RestrictionSituations, b), row.expected) << row.distance2;
    }
}

// ---------------------------------------------------------------------------
// Rule 17 situations

TEST_F(OrqRuleChecksTest, Rule171SituationByTheAngleToTheWind)
{
    // a to leeward of b, pointing 0.35 rad across b's course toward it; the
    // close-hauled angle is 45 degrees (0.785 rad).
    Step(1000);
    struct SRow
    {
        f32 heading; // a's, relative to the wind
        Codes expected;
        bool windAngleKept;
    };
    const SRow rows[] = {
        {0.40f, {{Engine::Situation_Rule17Alert, OrqRule_17_1}}, true},    // above close-hauled
        {0.75f, {{Engine::Situation_Rule17Penalty, OrqRule_17_1}}, false}, // close-hauled
        {1.20f, {}, true},                                                 // reaching
        {2.50f, {{Engine::Situation_Rule17Alert, OrqRule_17_1}}, true},    // running
    };
    for (const SRow& row : rows)
    {
        m_Referee->m_Competitors.Clear();
        COrqCompetitor* a = NewBoat(0.f, 0.f, row.heading);
        const GmVec2 at = PortOf(row.heading) * 4.5f + Forward(row.heading) * 2.f;
        COrqCompetitor* b = NewBoat(at.x, at.y, row.heading + 0.35f);
        ASSERT_TRUE(Engine::WillConverge(a, b, 2.f)) << row.heading;
        ASSERT_FALSE(Engine::IsShallowOverlap(a, b)) << row.heading;
        m_Engine->m_Now = OrqRuleNow();
        m_Engine->UpdateWindAngleRecord(a, b);
        m_Engine->AssessRule171(a, b);
        EXPECT_TRUE(Situations(a->m_RestrictionSituations, b).empty())
            << "only under a rule-17.1 restriction";
        a->AddRestriction(b, OrqRule_17_1);
        m_Engine->AssessRule171(a, b);
        EXPECT_EQ(Situations(a->m_RestrictionSituations, b), row.expected) << row.heading;
        EXPECT_EQ(COrqCompetitor::FindRecord(b, a->m_WindAngles) != nullptr, row.windAngleKept)
            << row.heading;
    }
}

TEST_F(OrqRuleChecksTest, Rule172SituationByTheTimeSinceTheCourseChangeOrGybe)
{
    Step(20000);
    const f32 now = OrqRuleNow();
    struct SRow
    {
        const char* what;
        f32 gap; // between the bows, closing at 10 m/s
        bool gybing;
        f32 since; // ms since the course change began, or since the gybe
        Codes expected;
    };
    const SRow rows[] = {
        {"course changed 6 s ago", 2.f, false, 6000.f, {{Engine::Situation_Rule17Penalty, OrqRule_17_2}}},
        {"course changed 4 s ago", 2.f, false, 4000.f, {}},
        {"gybed 13 s ago", 2.f, true, 13000.f, {{Engine::Situation_Rule17Penalty, OrqRule_17_2}}},
        {"gybed 11 s ago", 2.f, true, 11000.f, {}},
        {"meeting within 3 s only", 25.f, false, 6000.f, {{Engine::Situation_Rule17Alert, OrqRule_17_2}}},
        {"not meeting", 60.f, false, 6000.f, {}},
    };
    for (const SRow& row : rows)
    {
        m_Referee->m_Competitors.Clear();
        const f32 h = 0.3f;
        COrqCompetitor* a = NewBoat(0.f, 0.f, h);
        const GmVec2 at = Forward(h) * (Length + row.gap) + PortOf(h) * 0.5f;
        COrqCompetitor* b = NewBoat(at.x, at.y, h + GmPi);
        a->AddRestriction(b, OrqRule_17_2);
        m_Engine->m_Now = now;
        m_Engine->UpdateWindAngleRecord(a, b);
        a->m_GybeChecked = true;
        a->SetGybing(row.gybing);
        a->m_CourseChange.m_Time = row.gybing ? 0.f : now - row.since;
        COrqCompetitor::FindRecord(b, a->m_WindAngles)->m_GybeTime = row.gybing ? now - row.since : 0.f;
        m_Engine->AssessRule172(a, b);
        EXPECT_EQ(Situations(a->m_RestrictionSituations, b), row.expected) << row.what;
    }
}

TEST_F(OrqRuleChecksTest, Rule172ForTheWindwardBoatAheadInAFleetRace)
{
    // b clear astern and to leeward of a (on a's starboard side, port tack),
    // within two lengths.
    const f32 h = 0.75f;
    for (u32 match : {0u, 1u})
    {
        m_Referee->m_Competitors.Clear();
        m_Referee->m_MatchRace = match;
        COrqCompetitor* a = NewBoat(0.f, 0.f, h);
        const GmVec2 at = -PortOf(h) * 4.f - Forward(h) * 12.f;
        COrqCompetitor* b = NewBoat(at.x, at.y, h);
        Pass();
        ASSERT_EQ(KeepClearRule(b, a), OrqRule_12);
        Step(5100);
        Pass();
        EXPECT_EQ(RestrictionRule(a, b), match != 0 ? 0u : OrqRule_17_2) << match;
    }
}
