// Course progress of the rules engine: line sides, recall clearing, rounding
// an end of the starting line, mark roundings by side code and through
// gates, marks and laps, leg codes, the mark zone and queue, path and leg
// extension tests and race positions. Boats are plain competitors with a
// fixture boat source; the course is a regatta with mobils at known points.
#include "geometry/GmMath.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqFixtureBoatSource.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRuleGeometry.h"
#include "regatta/RegattaCourseTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using Engine = COrqISAFRuleEngine;
using OrqRuleGeometry::Forward;

// Start line along z = 0 from Right (-10, 0) to Left (10, 0): the pre-start
// side is z < 0. The first mark is far upwind, the second off the z axis
// (so that its legs are not parallel to z), the finishing line along z = 100.
const std::vector<std::pair<f32, f32>> s_SixPoints = {{10.f, 0.f},  {-10.f, 0.f},  {0.f, 200.f},
                                                      {20.f, 50.f}, {10.f, 100.f}, {-10.f, 100.f}};
constexpr const char* s_SixCourse = "SL SR I:L I:L EL ER";

class OrqRuleCourseTest : public CRegattaFixture
{
protected:
    OrqRuleCourseTest()
    {
        m_Referee = new COrqReferee;
        m_Referee->m_Regatta = CMwNodRef<CMwNod>(m_Regatta.Get());
        m_Referee->m_HullLength = 10.f;
        m_Referee->m_HullBeam = 3.f;
        m_Engine = new COrqISAFRuleEngine(m_Referee.Get());
        COrqReferee::SetCurrent(m_Referee.Get());
    }
    ~OrqRuleCourseTest() override { COrqReferee::SetCurrent(nullptr); }

    // A competitor of the referee with a fixture boat (10 m by 3 m, wind
    // from +z), its hull centred on (x, z) facing heading.
    COrqCompetitor* NewBoat(f32 x = 0.f, f32 z = 0.f, f32 heading = 0.f,
                            u32 type = COrqBoatSource::BoatType_MonoCoque)
    {
        auto* boat = new COrqCompetitor(nullptr, 0);
        auto source = std::make_unique<COrqFixtureBoatSource>();
        source->m_BoatType = type;
        boat->SetBoatSource(std::move(source));
        m_Referee->AddCompetitorRecord(boat);
        Place(boat, x, z, heading);
        return boat;
    }

    static void Place(COrqCompetitor* boat, f32 x, f32 z, f32 heading, f32 length = 10.f, f32 beam = 3.f)
    {
        const GmVec2 at{x, z};
        const GmVec2 half = Forward(heading) * (0.5f * length);
        boat->SetPosition(at);
        boat->SetHeading(heading);
        boat->SetBow(at + half);
        boat->SetStern(at - half);
        boat->SetBeam(beam);
        boat->SetHullLength(length);
    }

    std::vector<COrqCourseComponent*> SixCourse() { return BuildCourse(s_SixCourse, true, s_SixPoints); }

    CMwNodRef<COrqReferee> m_Referee;
    CMwNodRef<COrqISAFRuleEngine> m_Engine;
};

std::vector<s32> History(const CFastBuffer<s32>& history)
{
    return std::vector<s32>(history.begin(), history.end());
}

// ---------------------------------------------------------------------------
// Line sides

TEST_F(OrqRuleCourseTest, LineSideOfAHullByItsFourCorners)
{
    SixCourse();
    struct SRow
    {
        f32 x, z, heading;
        u32 start, finish;
    };
    const SRow rows[] = {
        {0.f, -20.f, 0.f, 1, 1},  // wholly behind both lines
        {0.f, 0.f, 0.f, 2, 1},    // across the start line between its ends
        {0.f, 20.f, 0.f, 0, 1},   // wholly on the course side
        {12.f, 0.f, 0.f, 0, 1},   // across the extension just beyond the Left end
        {-40.f, 0.f, 0.f, 0, 1},  // across the extension far beyond the Right end
        {0.f, 100.f, 0.5f, 0, 2}, // across the finishing line between its ends
        {0.f, 120.f, 0.f, 0, 0},  // beyond the finishing line
    };
    for (const SRow& row : rows)
    {
        COrqCompetitor* boat = NewBoat(row.x, row.z, row.heading);
        EXPECT_EQ(Engine::GetStartLineSide(boat), row.start) << row.x << ", " << row.z;
        EXPECT_EQ(Engine::GetFinishLineSide(boat), row.finish) << row.x << ", " << row.z;
    }
}

TEST_F(OrqRuleCourseTest, OneCornerExactlyOnTheLineIsThePreStartSide)
{
    // A boat at an angle: exactly its foremost corner lies on the line.
    COrqCompetitor* boat = NewBoat(0.f, -10.f, 0.3f);
    GmVec2 corners[4];
    Engine::Corners(boat, boat->GetBow(), corners[0], corners[1]);
    Engine::Corners(boat, boat->GetStern(), corners[2], corners[3]);
    f32 top = corners[0].y;
    for (const GmVec2& c : corners)
        top = std::max(top, c.y);
    u32 onLine = 0;
    for (const GmVec2& c : corners)
        onLine += c.y == top ? 1 : 0;
    ASSERT_EQ(onLine, 1u);

    BuildCourse("SL SR I", true, {{10.f, top}, {-10.f, top}, {0.f, 200.f}});
    EXPECT_EQ(Engine::GetStartLineSide(boat), 1u);
    // A hair forward, the corner is over.
    Place(boat, 0.f, -9.99f, 0.3f);
    EXPECT_EQ(Engine::GetStartLineSide(boat), 2u);
}

TEST_F(OrqRuleCourseTest, RecallClearedStrictlyBehindByBowAndSternOrByAllCorners)
{
    SixCourse();
    struct SRow
    {
        f32 z, heading;
        u32 type;
        bool cleared;
    };
    const SRow rows[] = {
        {-6.f, 0.f, COrqBoatSource::BoatType_MonoCoque, true},
        {-5.f, 0.f, COrqBoatSource::BoatType_MonoCoque, false}, // bow on the line
        // Along the line, the centre line behind it, the port corners over.
        {-1.f, GmPi / 2, COrqBoatSource::BoatType_MonoCoque, true},
        {-1.f, GmPi / 2, COrqBoatSource::BoatType_Catamaran, false},
        {-1.f, GmPi / 2, COrqBoatSource::BoatType_Trimaran, false},
        {-2.f, GmPi / 2, COrqBoatSource::BoatType_Catamaran, true},
    };
    for (const SRow& row : rows)
    {
        COrqCompetitor* boat = NewBoat(0.f, row.z, row.heading, row.type);
        EXPECT_EQ(Engine::HasClearedStartLine(boat), row.cleared) << row.z << " type " << row.type;
        EXPECT_EQ(boat->m_RecallCleared, row.cleared);
    }
}

TEST_F(OrqRuleCourseTest, RoundingAnEndOfTheStartLineBackToThePreStartSide)
{
    const auto course = SixCourse();
    struct SPath
    {
        const char* name;
        std::vector<std::pair<f32, f32>> bows; // the last point answers true
        std::vector<s32> history, history2;
        bool rounded;
    };
    const SPath paths[] = {
        {"round the Left end",
         {{0.f, 10.f}, {20.f, 10.f}, {25.f, 10.f}, {20.f, -10.f}, {0.f, -10.f}},
         {1, 2, 0},
         {0, 1},
         true},
        {"round the Right end",
         {{0.f, 10.f}, {-20.f, 10.f}, {-20.f, -10.f}, {0.f, -10.f}},
         {1, 0},
         {0, 2, 1},
         true},
        {"straight back through the line", {{0.f, 10.f}, {0.f, -10.f}}, {1, 0}, {0, 1}, false},
        {"out round the Left end only", {{0.f, -10.f}, {20.f, -10.f}, {20.f, 10.f}}, {0, 2}, {1, 0}, false},
    };
    for (const SPath& path : paths)
    {
        COrqCompetitor* boat = NewBoat();
        bool answer = false;
        for (size_t i = 0; i < path.bows.size(); ++i)
        {
            boat->SetBow(GmVec2{path.bows[i].first, path.bows[i].second});
            answer = Engine::HasRoundedLineEnd(boat);
            if (i + 1 < path.bows.size())
            {
                EXPECT_FALSE(answer) << path.name << " step " << i;
            }
        }
        EXPECT_EQ(answer, path.rounded) << path.name;
        EXPECT_EQ(History(boat->m_RoundingHistory), path.history) << path.name;
        EXPECT_EQ(History(boat->m_RoundingHistory2), path.history2) << path.name;
        EXPECT_EQ(boat->GetPreviousMark(), course[1]) << path.name;
        EXPECT_EQ(boat->GetCurrentMark(), course[0]) << path.name;
    }
}

TEST_F(OrqRuleCourseTest, LineEndHistoriesKeepTheirLastThreeCodes)
{
    SixCourse();
    COrqCompetitor* boat = NewBoat();
    // Left end: 1, 2, 0, 1 -- only the last three stay, and [2, 0, 1] does not end [2, 0].
    for (const auto& bow :
         std::vector<std::pair<f32, f32>>{{0.f, 10.f}, {20.f, 10.f}, {0.f, -10.f}, {0.f, 10.f}})
    {
        boat->SetBow(GmVec2{bow.first, bow.second});
        Engine::HasRoundedLineEnd(boat);
    }
    EXPECT_EQ(History(boat->m_RoundingHistory), (std::vector<s32>{2, 0, 1}));
    EXPECT_FALSE(Engine::HasRoundedLineEnd(boat));
}

// ---------------------------------------------------------------------------
// Mark roundings

// Bow points about the mark m on the leg from q, by side code: 1 and 0
// before the abeam line through m (c < 0 and c >= 0), 3 and 2 past it.
GmVec2 BowForCode(const GmVec2& m, const GmVec2& q, s32 code)
{
    const GmVec2 leg = m - q;
    const GmVec2 e = leg * (1.f / std::sqrt(leg.GetSquaredLength()));
    const GmVec2 n{e.y, -e.x}; // c = |leg| * b for a bow at m + a e + b n
    switch (code)
    {
    case 1:
        return m - e * 10.f - n * 10.f;
    case 0:
        return m - e * 10.f + n * 10.f;
    case 3:
        return m + e * 10.f - n * 10.f;
    default:
        return m + e * 10.f + n * 10.f;
    }
}

class OrqRuleRoundingTest : public OrqRuleCourseTest
{
protected:
    // A racing boat just started, heading for the first mark.
    COrqCompetitor* StartedBoat()
    {
        COrqCompetitor* boat = NewBoat();
        boat->SetStatus(3);
        Engine::SetFirstMark(boat);
        return boat;
    }

    // Moves the bow through the side codes of its current mark; true when
    // one of the steps completed a rounding.
    static bool Sail(COrqCompetitor* boat, const std::vector<s32>& codes)
    {
        bool rounded = false;
        for (s32 code : codes)
        {
            const GmVec2 m = boat->GetCurrentMark()->GetPosition2D();
            const GmVec2 q = boat->GetPreviousMark()->GetPosition2D();
            boat->SetBow(BowForCode(m, q, code));
            EXPECT_EQ(Engine::GetMarkSideCode(boat), code);
            rounded = Engine::DetectMarkRounding(boat) || rounded;
        }
        return rounded;
    }

    // A rounding of a mark passed to port, swinging across behind it.
    static const std::vector<s32>& PortRounding()
    {
        static const std::vector<s32> s_Codes{1, 3, 2, 0};
        return s_Codes;
    }
};

TEST_F(OrqRuleRoundingTest, SideCodeOfTheBowAboutTheMark)
{
    SixCourse();
    COrqCompetitor* boat = StartedBoat();
    // The first mark (0, 200) on the leg from the Right end (-10, 0).
    struct SRow
    {
        f32 x, z;
        s32 code;
    };
    const SRow rows[] = {{-10.f, 180.f, 1}, {10.f, 180.f, 0}, {-10.f, 215.f, 3}, {10.f, 215.f, 2}};
    for (const SRow& row : rows)
    {
        boat->SetBow(GmVec2{row.x, row.z});
        EXPECT_EQ(Engine::GetMarkSideCode(boat), row.code) << row.x << ", " << row.z;
    }
}

TEST_F(OrqRuleRoundingTest, PortRoundingCountsOnceAndMovesBetweenCodesPastTheMarkAreNoChange)
{
    const auto course = SixCourse();
    COrqCompetitor* boat = StartedBoat();
    ASSERT_EQ(boat->GetCurrentMark(), course[2]);
    ASSERT_EQ(boat->GetPreviousMark(), course[1]);

    EXPECT_FALSE(Sail(boat, {1, 3, 2}));
    EXPECT_EQ(History(boat->m_RoundingHistory), (std::vector<s32>{1, 2}));
    EXPECT_TRUE(Sail(boat, {0}));
    EXPECT_EQ(boat->m_RoundingBalance, 0);
    // Staying on a code answers nothing more.
    EXPECT_FALSE(Sail(boat, {0}));
}

TEST_F(OrqRuleRoundingTest, WrongWayRoundOrStarboardMarkIsNoRounding)
{
    const auto course = BuildCourse("SL SR I:R I:L EL ER", true, s_SixPoints);
    COrqCompetitor* boat = StartedBoat();
    ASSERT_EQ(boat->GetCurrentMark(), course[2]);
    // A port rounding of a mark to be left to starboard is an un-rounding.
    EXPECT_FALSE(Sail(boat, PortRounding()));
    EXPECT_EQ(boat->m_RoundingBalance, -1);
    // Back the right way pays it back, then a starboard rounding counts.
    EXPECT_FALSE(Sail(boat, {2, 1}));
    EXPECT_EQ(boat->m_RoundingBalance, 0);
    EXPECT_TRUE(Sail(boat, {0, 2, 1}));
}

TEST_F(OrqRuleRoundingTest, BackwardThenForwardLeavesTheBalanceAtZeroAndTheMarkUnchanged)
{
    const auto course = SixCourse();
    COrqCompetitor* boat = StartedBoat();

    EXPECT_FALSE(Sail(boat, {0, 2, 1})); // backwards round a port mark
    EXPECT_EQ(boat->m_RoundingBalance, -1);
    EXPECT_FALSE(Sail(boat, {2, 0})); // forwards again
    EXPECT_EQ(boat->m_RoundingBalance, 0);
    EXPECT_EQ(boat->GetCurrentMark(), course[2]);
    EXPECT_TRUE(Sail(boat, {1, 2, 0})); // a second forward rounding counts
    EXPECT_EQ(boat->m_RoundingBalance, 0);
}

TEST_F(OrqRuleRoundingTest, TwoMarksTwoLapsEnterTheFinalLegOnRoundingTheFirstMarkOfLapTwo)
{
    const auto course = SixCourse();
    m_Referee->m_LapCount = 2;
    COrqCompetitor* boat = StartedBoat();
    struct SStep
    {
        COrqCourseComponent* mark;
        u32 laps, status;
    };
    const SStep after[] = {{course[3], 0, 3}, {course[2], 1, 3}, {course[3], 1, 4}};
    for (const SStep& step : after)
    {
        ASSERT_TRUE(Sail(boat, PortRounding()));
        Engine::AdvanceMark(boat);
        EXPECT_TRUE(boat->m_RoundingHistory.GetCount() == 0 && boat->m_RoundingHistory2.GetCount() == 0);
        EXPECT_EQ(boat->GetCurrentMark(), step.mark);
        EXPECT_EQ(boat->GetLap(), step.laps);
        EXPECT_EQ(boat->GetStatus(), step.status);
    }
}

TEST_F(OrqRuleRoundingTest, SetFirstMarkFromNoMarkComesFromTheRightStartEnd)
{
    const auto course = SixCourse();
    COrqCompetitor* boat = NewBoat();
    boat->m_RoundingHistory.Add(1);
    Engine::SetFirstMark(boat);
    EXPECT_EQ(boat->GetPreviousMark(), course[1]);
    EXPECT_EQ(boat->GetCurrentMark(), course[2]);
    EXPECT_EQ(boat->m_RoundingHistory.GetCount(), 0u);

    // With a mark already, that one becomes the previous mark.
    boat->SetMark(course[3]);
    Engine::SetFirstMark(boat);
    EXPECT_EQ(boat->GetPreviousMark(), course[3]);
    EXPECT_EQ(boat->GetCurrentMark(), course[2]);
}

// Seven components or more: the marks are rounded through gate codes.
class OrqRuleGateTest : public OrqRuleRoundingTest
{
protected:
    OrqRuleGateTest()
    {
        m_Course = BuildCourse("SL SR I:L I:R I:L EL ER", true,
                               {{10.f, 0.f},
                                {-10.f, 0.f},
                                {0.f, 200.f},
                                {100.f, 200.f},
                                {50.f, 50.f},
                                {10.f, 300.f},
                                {-10.f, 300.f}});
    }
    // The gate code of a bow at (x, z), read from a fresh history.
    static s32 Gate(COrqCompetitor* boat, f32 x, f32 z)
    {
        boat->m_RoundingHistory.SetCount(0);
        boat->SetBow(GmVec2{x, z});
        Engine::DetectMarkRounding(boat);
        return boat->m_LastRoundingCode;
    }
    bool SailTo(COrqCompetitor* boat, const std::vector<std::pair<f32, f32>>& bows)
    {
        bool rounded = false;
        for (const auto& bow : bows)
        {
            boat->SetBow(GmVec2{bow.first, bow.second});
            rounded = Engine::DetectMarkRounding(boat) || rounded;
        }
        return rounded;
    }
    std::vector<COrqCourseComponent*> m_Course;
};

TEST_F(OrqRuleGateTest, GateCodesAboutAMarkByItsSideAndBothLegs)
{
    COrqCompetitor* boat = StartedBoat();
    // First mark (0, 200), passed to port; the incoming leg from the start
    // line's midpoint (0, 0), the outgoing one to (100, 200).
    struct SRow
    {
        f32 x, z;
        s32 code;
    };
    const SRow rows[] = {
        {-10.f, 190.f, 0},  // before the incoming abeam line, mark to port
        {10.f, 190.f, 2},   // before it on the wrong side
        {-10.f, 210.f, 1},  // between the abeam lines
        {10.f, 210.f, 2},   // past both
        {-100.f, 202.f, 1}, // past the abeam line from the midpoint (not from the Right end)
    };
    for (const SRow& row : rows)
        EXPECT_EQ(Gate(boat, row.x, row.z), row.code) << row.x << ", " << row.z;

    // The second mark (100, 200), passed to starboard, from (0, 200) toward (50, 50).
    boat->SetMark(m_Course[3]);
    const SRow starboard[] = {{90.f, 190.f, 0},  {90.f, 150.f, 0},  {90.f, 210.f, 2},
                              {105.f, 230.f, 1}, {110.f, 210.f, 1}, {110.f, 150.f, 2}};
    for (const SRow& row : starboard)
        EXPECT_EQ(Gate(boat, row.x, row.z), row.code) << row.x << ", " << row.z;
}

TEST_F(OrqRuleGateTest, GateRoundingsAndUnroundingsBalance)
{
    COrqCompetitor* boat = StartedBoat();
    const std::vector<std::pair<f32, f32>> forward{{-10.f, 190.f}, {-10.f, 210.f}, {10.f, 210.f}};
    const std::vector<std::pair<f32, f32>> backward{{10.f, 210.f}, {-10.f, 210.f}, {-10.f, 190.f}};

    EXPECT_FALSE(SailTo(boat, backward));
    EXPECT_EQ(boat->m_RoundingBalance, -1);
    EXPECT_FALSE(SailTo(boat, {{-10.f, 210.f}, {10.f, 210.f}})); // [0, 1, 2] pays back
    EXPECT_EQ(boat->m_RoundingBalance, 0);
    EXPECT_TRUE(SailTo(boat, forward));
    Engine::AdvanceMark(boat);
    EXPECT_EQ(boat->GetCurrentMark(), m_Course[3]);
}

// ---------------------------------------------------------------------------
// Legs, zone, queue

TEST_F(OrqRuleCourseTest, LegCodeByStatusMarkIndexAndRaceKind)
{
    const auto course = SixCourse();
    COrqCompetitor* boat = NewBoat();
    struct SRow
    {
        u32 status;
        u32 mark;
        u32 matchRace;
        u32 code;
    };
    const SRow rows[] = {
        {1, 2, 0, 0}, {5, 2, 0, 0}, {2, 1, 0, 3}, {2, 2, 0, 2}, {3, 2, 1, 2},
        {3, 3, 0, 4}, {3, 3, 1, 3}, {4, 3, 0, 4}, {4, 4, 0, 3},
    };
    for (const SRow& row : rows)
    {
        boat->SetStatus(row.status);
        boat->SetMark(course[row.mark]);
        m_Referee->m_MatchRace = row.matchRace;
        EXPECT_EQ(Engine::GetLegCode(boat), row.code)
            << "status " << row.status << " mark " << row.mark << " match " << row.matchRace;
    }
}

TEST_F(OrqRuleCourseTest, MarkZoneIsStrictlyWithinTwoHullLengthsOfBowOrStern)
{
    const auto course = SixCourse();
    COrqCompetitor* boat = NewBoat();
    boat->SetMark(course[2]); // (0, 200); L = 10
    struct SRow
    {
        f32 z, heading;
        bool in;
    };
    const SRow rows[] = {
        {175.f, 0.f, false},  // bow exactly 20 away
        {175.1f, 0.f, true},  // bow 19.9 away
        {185.f, GmPi, true},  // turned round: the stern 10 away
        {170.f, GmPi, false}, // stern 25 away
    };
    for (const SRow& row : rows)
    {
        Place(boat, 0.f, row.z, row.heading);
        EXPECT_EQ(Engine::IsInMarkZone(boat), row.in) << row.z;
    }
    EXPECT_FALSE(Engine::IsMarkZoneActive(boat));
    boat->m_MarkZone.m_Active = 1;
    EXPECT_TRUE(Engine::IsMarkZoneActive(boat));
}

TEST_F(OrqRuleCourseTest, MarkQueueFirstBoatThenZoneBoatsByDistanceTiesKeepingOrder)
{
    const auto course = SixCourse();
    COrqCourseComponent* mark = course[2]; // (0, 200)
    // Bows (hull length 10, heading +z) at the squared distances given.
    COrqCompetitor* first = NewBoat(0.f, 145.f, 0.f);   // 50 away, outside the zone: queues as the first
    COrqCompetitor* near = NewBoat(3.f, 191.f, 0.f);    // bow (3, 196): 25
    COrqCompetitor* other = NewBoat(0.f, 190.f, 0.f);   // heading for another mark
    COrqCompetitor* tie = NewBoat(-3.f, 191.f, 0.f);    // bow (-3, 196): 25, after near
    COrqCompetitor* idle = NewBoat(0.f, 192.f, 0.f);    // zone not active
    COrqCompetitor* far = NewBoat(0.f, 175.f, 0.f);     // bow (0, 180): 400
    COrqCompetitor* closest = NewBoat(0.f, 194.f, 0.f); // bow at 199: 1
    for (COrqCompetitor* boat : {first, near, tie, idle, far, closest})
        boat->SetMark(mark);
    other->SetMark(course[3]);
    for (COrqCompetitor* boat : {first, near, other, tie, far, closest})
        boat->m_MarkZone.m_Active = 1;
    first->m_MarkZone.m_Active = 0;

    m_Engine->BuildMarkQueue(mark);
    const std::vector<COrqCompetitor*> expected{closest, near, tie, far, first};
    EXPECT_EQ(std::vector<COrqCompetitor*>(m_Engine->m_MarkQueue.begin(), m_Engine->m_MarkQueue.end()),
              expected);
    EXPECT_EQ(std::vector<f32>(m_Engine->m_MarkQueueDistances.begin(), m_Engine->m_MarkQueueDistances.end()),
              (std::vector<f32>{1.f, 25.f, 25.f, 400.f, 2500.f}));
    EXPECT_EQ(m_Engine->GetMarkQueueIndex(tie), 2);
    EXPECT_EQ(m_Engine->GetMarkQueueIndex(idle), -1);
    EXPECT_EQ(m_Engine->GetMarkQueueIndex(other), -1);

    // A mark nobody heads for, then a referee with a single competitor:
    // the queue is emptied.
    m_Engine->BuildMarkQueue(course[4]);
    EXPECT_EQ(m_Engine->m_MarkQueue.GetCount(), 0u);
    m_Engine->BuildMarkQueue(mark);
    while (m_Referee->GetCompetitorCount() > 1)
        m_Referee->m_Competitors.RemoveAt(1);
    m_Engine->BuildMarkQueue(mark);
    EXPECT_EQ(m_Engine->m_MarkQueue.GetCount(), 0u);
    EXPECT_EQ(m_Engine->m_MarkQueueDistances.GetCount(), 0u);
}

// ---------------------------------------------------------------------------
// Path crossing and leg extensions

TEST_F(OrqRuleCourseTest, CrossesPathToMarkAlongTheExtendedCentreLine)
{
    const auto course = SixCourse();
    COrqCompetitor* b = NewBoat(-20.f, 0.f, 0.f);
    b->SetMark(course[2]); // path from (-20, 0) to (0, 200)
    struct SRow
    {
        f32 x, z, heading;
        bool crosses;
    };
    const SRow rows[] = {
        {30.f, 100.f, GmPi / 2 + 0.1f, true},  // heading across it, ahead
        {-60.f, 100.f, GmPi / 2 + 0.1f, true}, // sailing away: the line astern crosses it
        {30.f, 100.f, 0.1f, false},            // parallel-ish beside it
    };
    for (const SRow& row : rows)
    {
        COrqCompetitor* a = NewBoat(row.x, row.z, row.heading);
        EXPECT_EQ(Engine::CrossesPathToMark(a, b), row.crosses) << row.x << ", " << row.heading;
    }
    // A path with no mark is crossed by nobody.
    COrqCompetitor* lost = NewBoat(-20.f, 0.f, 0.f);
    EXPECT_FALSE(Engine::CrossesPathToMark(NewBoat(30.f, 100.f, GmPi / 2 + 0.1f), lost));
}

TEST_F(OrqRuleCourseTest, LegExtensionTestsOnlyOnTheirOwnKindOfLeg)
{
    const auto course = SixCourse();
    struct SRow
    {
        u32 mark; // the current mark; the one before is the previous
        f32 x, z, heading;
        bool missUpwind, missDownwind;
    };
    const SRow rows[] = {
        // Upwind leg (-10, 0) -> (0, 200): its extension runs on up past the mark.
        {2, -100.f, 400.f, -1.2f, false, false},      // course line across it
        {2, -100.f, 400.f, GmPi - 1.2f, true, false}, // heading away from it
        // Downwind leg (0, 200) -> (20, 50): the extension runs on down.
        {3, 100.f, -100.f, 1.2f, false, false},
        {3, 100.f, -100.f, 1.2f - GmPi, false, true},
    };
    for (const SRow& row : rows)
    {
        COrqCompetitor* boat = NewBoat(row.x, row.z, row.heading);
        boat->SetMark(course[row.mark - 1]);
        boat->SetMark(course[row.mark]);
        EXPECT_EQ(Engine::MissesLegExtensionUpwind(boat), row.missUpwind) << row.mark << ", " << row.heading;
        EXPECT_EQ(Engine::MissesLegExtensionDownwind(boat), row.missDownwind)
            << row.mark << ", " << row.heading;
    }
}

// ---------------------------------------------------------------------------
// Race positions

TEST_F(OrqRuleCourseTest, RacePositionsByFinishLapsMarkAndDistanceAlongTheWind)
{
    const auto course = SixCourse();
    struct SRow
    {
        u32 status, laps, mark;
        f32 x, z;
        u32 place;
    };
    const SRow rows[] = {
        {5, 1, 4, 0.f, 110.f, 0},  // finished: ahead of everybody, no place
        {3, 1, 2, 0.f, 20.f, 2},   // a lap ahead of the rest
        {3, 0, 3, 20.f, 150.f, 4}, // on the later mark, behind the final-leg boat
        {3, 0, 2, 0.f, 150.f, 5},  // same mark as the next, farther along the wind
        {3, 0, 2, 50.f, 180.f, 4}, // nearer upwind, though off to the side
        {1, 0, 1, 0.f, -20.f, 0},  // not started
        {4, 0, 2, 0.f, 0.f, 6},    // final leg: ahead of the later mark, behind on its own
    };
    std::vector<COrqCompetitor*> boats;
    for (const SRow& row : rows)
    {
        COrqCompetitor* boat = NewBoat(row.x, row.z, 0.f);
        boat->SetStatus(row.status);
        for (u32 i = 0; i < row.laps; ++i)
            boat->AddLap();
        boat->SetMark(course[row.mark]);
        boat->m_RacePosition = 99;
        boats.push_back(boat);
    }
    Engine::UpdatePositions();
    for (size_t i = 0; i < boats.size(); ++i)
        EXPECT_EQ(boats[i]->m_RacePosition, rows[i].place) << "row " << i;
}

} // namespace
