// The computer helmsman's perception, rudder law and turn requests, on the
// referee's race of fixture boats (each sailing a scene boat whose values
// the test sets): wind from +z, heading 0 faces +z, port is +x, the
// starting line along z = 0.
#include "regatta/OrqControlPlayerIA.h"
#include "game/GameMobil.h"
#include "geometry/GmBox.h"
#include "geometry/GmTestAngles.h"
#include "plug/tree/PlugTree.h"
#include "regatta/HelmsmanTestUtil.h"
#include "regatta/OrqIAFR.h"
#include "regatta/OrqIAMR.h"
#include "scene/SceneMobil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
} // namespace

class OrqControlPlayerIATest : public CHelmsmanFixture
{
};

TEST_F(OrqControlPlayerIATest, HelmsmenAreNumberedByTheLiveCountAndComeFromTheirFactories)
{
    ASSERT_EQ(COrqControlPlayerIA::GetLiveCount(), 0u);
    {
        CMwNodRef<COrqControlPlayerIA> first(new COrqIAFR);
        CMwNodRef<COrqControlPlayerIA> second(new COrqIAMR);
        EXPECT_EQ(first->m_Number, 1u);
        EXPECT_EQ(second->m_Number, 2u);
        EXPECT_EQ(first->m_MarkSide, -1);
        EXPECT_EQ(first->m_PreviousMarkSide, -1);
        EXPECT_TRUE(first->m_PreStartLeft);
    }
    CMwNodRef<COrqControlPlayerIA> again(new COrqControlPlayerIA);
    EXPECT_EQ(again->m_Number, 1u);

    for (u32 id : {COrqControlPlayerIA::ClassId, COrqIAFR::ClassId, COrqIAMR::ClassId})
    {
        const CMwClassInfo* info = CMwClassRegistry::Global().Find(id);
        ASSERT_NE(info, nullptr) << std::hex << id;
        ASSERT_NE(info->GetFactory(), nullptr);
        CMwNodRef<CMwNod> made(info->GetFactory()());
        ASSERT_NE(made.Get(), nullptr);
        EXPECT_TRUE(made->IsKindOf(COrqControlPlayerIA::ClassId));
        EXPECT_EQ(COrqControlPlayerIA::GetLiveCount(), 2u);
    }
}

TEST_F(OrqControlPlayerIATest, SetRefereeFindsTheBoatsCompetitorAndRulesEngine)
{
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, -20.f, 0.f, 3.f);
    AddSailingBoat("B", 20.f, -20.f, 0.f, 3.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    EXPECT_EQ(ia->GetCompetitor(), a.m_Competitor);
    EXPECT_EQ(ia->m_RulesEngine.Get(), m_Referee->GetRulesEngine());
    EXPECT_EQ(ia->GetRegatta(), m_Regatta.Get());
}

TEST_F(OrqControlPlayerIATest, SenseReadsTheBoatTheOthersNearestFirstAndTheWind)
{
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, -20.f, 0.3f, 0.f);
    SBoat& far = AddSailingBoat("Far", 60.f, -20.f, 0.f, 3.f);
    SBoat& near = AddSailingBoat("Near", -15.f, -20.f, 0.f, 3.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    a.Boat()->m_fSpeedFactor = 1.04f;
    SenseAt(*ia, a, 2);

    ASSERT_EQ(ia->m_Others.GetCount(), 2u);
    EXPECT_EQ(ia->m_Others[0], near.m_Competitor);
    EXPECT_EQ(ia->m_Others[1], far.m_Competitor);
    // A boat at rest never reads 0 (the competitor keeps a tiny speed).
    EXPECT_GT(ia->m_Speed, 0.f);
    EXPECT_LE(ia->m_Speed, 0.001f);
    EXPECT_FLOAT_EQ(ia->m_TargetSpeed, 5.f * 1.04f);
    EXPECT_NEAR(std::fabs(ia->m_WindTo), Pi, 1e-5f) << "the wind blows toward -z";
    EXPECT_NEAR(ia->m_Downwind.y, -1.f, 1e-5f);
    EXPECT_NEAR(ia->m_Upwind.y, 1.f, 1e-5f);
    EXPECT_TRUE(ia->m_PortTack);
    EXPECT_TRUE(ia->m_MarkChanged);
    EXPECT_FLOAT_EQ(ia->m_MarkPosition.y, 400.f);
    EXPECT_TRUE(ia->m_UpwindLeg) << "before the start the leg is upwind";

    // The mark moved by less than 1e-5 is no change.
    ia->m_MarkChanged = false;
    ia->m_MarkPosition.x += 5e-6f;
    ASSERT_TRUE(ia->Sense());
    EXPECT_FALSE(ia->m_MarkChanged);
}

// The side code of the boat at mark 2, (0, 400), on the leg from the middle
// of the starting line: 0 and 1 while the mark is ahead, 2 and 3 past it,
// the ahead codes exchanged for a Right mark and the past ones for a Left.
TEST_F(OrqControlPlayerIATest, MarkSideCodesByTheMarksSide)
{
    struct SRow
    {
        f32 m_X, m_Z;
        u32 m_Side;
        s32 m_Code;
    };
    const SRow rows[] = {
        {-20.f, 300.f, EOrqCourseComponentSide_Left, 1},  {20.f, 300.f, EOrqCourseComponentSide_Left, 0},
        {-20.f, 450.f, EOrqCourseComponentSide_Left, 2},  {20.f, 450.f, EOrqCourseComponentSide_Left, 3},
        {-20.f, 300.f, EOrqCourseComponentSide_Right, 0}, {20.f, 300.f, EOrqCourseComponentSide_Right, 1},
        {-20.f, 450.f, EOrqCourseComponentSide_Right, 3}, {20.f, 450.f, EOrqCourseComponentSide_Right, 2},
    };
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, -20.f, 0.f, 3.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    for (const SRow& row : rows)
    {
        Component(2)->SetSide(row.m_Side);
        Place(a, row.m_X, row.m_Z);
        SenseAt(*ia, a, 2);
        EXPECT_EQ(ia->m_MarkSide, row.m_Code) << row.m_X << ", " << row.m_Z << " side " << row.m_Side;
        a.m_Competitor->SetMark(nullptr);
    }
}

// Marks 2 and 3 are known only on a course of more than six components.
TEST_F(OrqControlPlayerIATest, MarksTwoAndThreeOnlyOnFleetCourses)
{
    for (bool match : {true, false})
    {
        SetUpRace(match);
        SBoat& a = AddSailingBoat(match ? "M" : "F", 0.f, -20.f, 0.f, 3.f);
        CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
        SenseAt(*ia, a, 3);
        EXPECT_FALSE(ia->m_AtMark2);
        EXPECT_EQ(ia->m_AtMark3, !match);
        EXPECT_FLOAT_EQ(ia->m_Mark3Position.x, match ? 0.f : 30.f);
        EXPECT_FLOAT_EQ(ia->m_Mark3Position.y, match ? 0.f : 600.f);
        SenseAt(*ia, a, 2);
        EXPECT_EQ(ia->m_AtMark2, !match);
        EXPECT_FALSE(ia->m_AtMark3);
        m_Boats.clear();
        m_Referee->RemoveAllCompetitors();
        while (m_Regatta->GetCourseComponentCount() != 0)
            m_Regatta->RemoveCourseComponent(0);
    }
}

// A boat at rest: the exponential term vanishes, the rudder goes hard over
// (its target the opposite sign of the error) for all but tiny errors.
TEST_F(OrqControlPlayerIATest, RudderLaw)
{
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, -20.f, 0.f, 0.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    SenseAt(*ia, a, 2);
    CSceneToyBoat* boat = a.Boat();
    const f32 minRadius = boat->GetMinTurningRadius();

    struct SRow
    {
        f32 m_Speed;
        f32 m_Error;
    };
    const SRow rows[] = {{0.001f, 0.5f}, {0.001f, -0.5f}, {0.001f, 0.01f}, {0.001f, 1e-7f},
                         {5.f, 0.01f},   {5.f, -0.3f},    {5.f, 0.f}};
    for (const SRow& row : rows)
    {
        ia->m_Speed = row.m_Speed;
        ia->m_TurnStartHeading = ia->m_Heading;
        ia->m_TurnAngle = row.m_Error;
        ia->Steer();
        const f32 gain = std::pow(1.2f, minRadius) * (20.f / row.m_Speed) * 0.1f;
        const f32 expected =
            row.m_Error == 0.f
                ? 0.f
                : -std::copysign(0.8725f * (1.f - std::exp(-gain * std::fabs(row.m_Error))), row.m_Error);
        EXPECT_NEAR(boat->m_fTargetAngleBarre, expected, 1e-5f) << row.m_Speed << " " << row.m_Error;
    }
    ia->m_Speed = 0.001f;
    ia->m_TurnAngle = 0.5f;
    ia->Steer();
    EXPECT_NEAR(boat->m_fTargetAngleBarre, -0.8725f, 1e-6f);
    ia->m_TurnAngle = -0.01f;
    ia->Steer();
    EXPECT_NEAR(boat->m_fTargetAngleBarre, 0.8725f, 1e-6f);
}

TEST_F(OrqControlPlayerIATest, TurnIsDoneOnOvershootUnderAQuarterTurnOrWithinTheLimit)
{
    struct SRow
    {
        f32 m_TurnAngle;
        f32 m_Heading;
        bool m_Done;
    };
    const SRow rows[] = {
        {0.f, 2.f, true},                   // no ordered turn
        {1.f, 0.5f, false},                 // half-way
        {1.f, 0.97f, false},                // 0.03 to go
        {1.f, 0.985f, true},                // within 0.02
        {1.f, 1.3f, true},                  // past the target
        {1.f, 1.f + HalfPi + 0.05f, false}, // past it by more than a quarter turn
        {-1.f, -0.97f, false},
        {-1.f, -0.985f, true},
        {-1.f, -1.3f, true},
    };
    CMwNodRef<COrqControlPlayerIA> ia(new COrqIAFR);
    for (const SRow& row : rows)
    {
        ia->m_TurnStartHeading = 0.f;
        ia->m_TurnAngle = row.m_TurnAngle;
        ia->m_Heading = row.m_Heading;
        EXPECT_EQ(ia->IsTurnDone(), row.m_Done) << row.m_TurnAngle << " at " << row.m_Heading;
    }
}

TEST_F(OrqControlPlayerIATest, RequestTurnAcceptsFreeTurnsAndGoesTheLongWayRoundABlockedSide)
{
    SetUpRace(false);
    // B close on A's starboard side (-x): turning to a positive heading
    // swings A's bow into it.
    SBoat& a = AddSailingBoat("A", 0.f, -40.f, -0.3f, 3.f);
    SBoat& b = AddSailingBoat("B", -7.f, -36.f, -0.3f, 3.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    SenseAt(*ia, a, 2);
    ASSERT_EQ(ia->m_Others[0], b.m_Competitor);
    ASSERT_TRUE(ia->IsTurnBlocked(1.2f, 6.f));
    ASSERT_FALSE(ia->IsTurnBlocked(-1.2f, 6.f));

    // Angle 0: keep the present heading.
    ia->m_TurnAngle = 0.4f;
    EXPECT_TRUE(ia->RequestTurn(0.f, 6.f, false));
    EXPECT_EQ(ia->m_TurnAngle, 0.f);
    EXPECT_FLOAT_EQ(ia->m_TurnStartHeading, ia->m_Heading);

    // t = 0: taken without a test.
    EXPECT_TRUE(ia->RequestTurn(1.2f, 0.f, false));
    EXPECT_FLOAT_EQ(ia->m_TurnAngle, 1.2f);

    // The blocked side refused, the free side taken.
    EXPECT_FALSE(ia->RequestTurn(1.2f, 6.f, false));
    EXPECT_EQ(ia->m_TurnAngle, 0.f);
    EXPECT_TRUE(ia->RequestTurn(-1.2f, 6.f, false));
    EXPECT_FLOAT_EQ(ia->m_TurnAngle, -1.2f);

    // Both ways: round the other side, the long way.
    EXPECT_TRUE(ia->RequestTurn(1.2f, 6.f, true));
    EXPECT_FLOAT_EQ(ia->m_TurnAngle, -COrqControlPlayerIA::Deg175);

    // Forced: accepted even when blocked.
    ia->m_ForcedTurn = true;
    EXPECT_TRUE(ia->RequestTurn(1.2f, 6.f, false));
    EXPECT_FLOAT_EQ(ia->m_TurnAngle, 1.2f);
}

// With both sides free, a both-ways turn goes the long way when the boat
// already turns the other way, or toward the wind's side of the tack
// unless it already turns fast that way.
TEST_F(OrqControlPlayerIATest, BothWaysTurnInOpenWater)
{
    struct SRow
    {
        f32 m_Heading; // > 0: port tack
        f32 m_Rate;
        f32 m_Angle;
        f32 m_Expected;
    };
    constexpr f32 Long = COrqControlPlayerIA::Deg175;
    const SRow rows[] = {
        {0.8f, 0.f, 2.9f, 2.9f},     // port, turning away from the wind
        {0.8f, 0.f, -2.9f, Long},    // port, into the wind: the long way
        {0.8f, -0.2f, -2.9f, -2.9f}, // ... unless already turning fast that way
        {0.8f, 0.1f, -2.9f, Long},   // turning the other way
        {-0.8f, 0.f, -2.9f, -2.9f},  // starboard
        {-0.8f, 0.f, 2.9f, -Long},   {-0.8f, 0.2f, 2.9f, 2.9f}, {-0.8f, -0.1f, 2.9f, -Long},
    };
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, -40.f, 0.f, 3.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    for (const SRow& row : rows)
    {
        Place(a, 0.f, -40.f, row.m_Heading);
        a.m_Source->m_RateOfTurn = row.m_Rate;
        SenseAt(*ia, a, 2);
        EXPECT_TRUE(ia->RequestTurn(row.m_Angle, 6.f, true));
        EXPECT_FLOAT_EQ(ia->m_TurnAngle, row.m_Expected)
            << row.m_Heading << " " << row.m_Rate << " " << row.m_Angle;
    }
}

TEST_F(OrqControlPlayerIATest, TurnHelpersKeepTheirLimits)
{
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, -40.f, 0.9f, 2.f); // port tack, close-hauled
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    SenseAt(*ia, a, 2);
    SetBestHeadings(*ia);
    ia->m_TargetSpeed = 5.f;

    // Tack: only at 0.6 of the target speed, unless forced.
    ia->m_ManoeuvreRequested = true;
    EXPECT_FALSE(ia->Tack());
    EXPECT_EQ(ia->m_TurnAngle, 0.f);
    ia->m_Speed = 3.f;
    EXPECT_TRUE(ia->Tack());
    EXPECT_NEAR(ia->m_TurnAngle, -0.785f - 0.9f, 1e-5f);
    EXPECT_TRUE(ia->m_Turning);
    EXPECT_FALSE(ia->m_ManoeuvreRequested);
    ia->m_Speed = 1.f;
    ia->m_ForcedTurn = true;
    EXPECT_TRUE(ia->Tack());
    ia->m_ForcedTurn = false;

    // Luff on an upwind leg: not beyond the best upwind heading by 15 degrees.
    ia->m_UpwindLeg = true;
    EXPECT_TRUE(ia->Luff(0.1f)); // to 0.8
    EXPECT_NEAR(ia->m_TurnAngle, -0.1f, 1e-6f);
    EXPECT_FALSE(ia->Luff(0.4f)); // to 0.5, past 0.785 - 0.26175: no request
    EXPECT_NEAR(ia->m_TurnAngle, -0.1f, 1e-6f);
    // Off an upwind leg: no luff while already within 80 degrees of the wind.
    ia->m_UpwindLeg = false;
    EXPECT_FALSE(ia->Luff(0.05f));
    ia->m_Heading = 2.5f;
    EXPECT_TRUE(ia->Luff(0.05f));

    // Bearing away adds on port tack, subtracts on starboard.
    ia->m_Heading = 0.9f;
    EXPECT_TRUE(ia->BearAway(0.2f));
    EXPECT_NEAR(ia->m_TurnAngle, 0.2f, 1e-6f);
    EXPECT_TRUE(ia->LuffBy(0.2f));
    EXPECT_NEAR(ia->m_TurnAngle, -0.2f, 1e-6f);
}

TEST_F(OrqControlPlayerIATest, GybeAnswersTrueEvenWhenRefused)
{
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, -40.f, 2.6f, 3.f); // port, running
    AddSailingBoat("B", -5.f, -45.f, 2.6f, 3.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    SenseAt(*ia, a, 2);
    SetBestHeadings(*ia);
    const f32 gybe = ia->m_BestDownwind[1] - ia->m_Heading;
    const bool free = !ia->IsTurnBlocked(gybe, 9.f);
    ia->m_ManoeuvreRequested = true;
    EXPECT_TRUE(ia->Gybe());
    EXPECT_EQ(ia->m_ManoeuvreRequested, !free);
    EXPECT_EQ(ia->m_TurnAngle != 0.f, free);
    ASSERT_FALSE(free) << "the fixture's second boat blocks the gybe";
}

// The slack of the start run: -1 when the course through the aim point
// misses the starting line, which sends a circling boat to the line.
TEST_F(OrqControlPlayerIATest, NegativeSlackSendsThePreStartBoatForTheLine)
{
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", -20.f, -40.f, -0.8f, 4.f); // starboard tack
    a.m_Competitor->SetStatus(1);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    m_Referee->m_RaceClock = 60.f;
    SenseAt(*ia, a, 2);
    SetBestHeadings(*ia);
    ASSERT_TRUE(ia->ComputeStartAimPoint());
    EXPECT_NEAR(ia->m_AimPoint.y, 0.f, 1e-3f);
    EXPECT_GT(ia->StartSlack(ia->m_AimPoint), 3.f);

    ia->UpdatePhase();
    EXPECT_EQ(ia->m_Phase, COrqControlPlayerIA::Phase_PreStart);
    ia->UpdatePhase();
    EXPECT_EQ(ia->m_Phase, COrqControlPlayerIA::Phase_PreStart);

    ia->m_AimPoint = GmVec2{400.f, -40.f}; // far off the line's end
    EXPECT_EQ(ia->StartSlack(ia->m_AimPoint), -1.f);
    ia->UpdatePhase();
    EXPECT_EQ(ia->m_PreviousPhase, COrqControlPlayerIA::Phase_PreStart);
    EXPECT_EQ(ia->m_Phase, COrqControlPlayerIA::Phase_StartRun);
}

// Courses that cannot be sailed: a single component, or no starting line.
// The helmsman leaves the rudder alone, as with no current mark.
TEST_F(OrqControlPlayerIATest, UnsailableCoursesLeaveTheSteeringAlone)
{
    const char* courses[] = {"I:L", "I:L I:L I:L EL ER"};
    for (const char* course : courses)
    {
        while (m_Regatta->GetCourseComponentCount() != 0)
            m_Regatta->RemoveCourseComponent(0);
        BuildCourse(course, true,
                    {{0.f, 400.f}, {30.f, 600.f}, {-30.f, 800.f}, {50.f, 100.f}, {-50.f, 100.f}});
        m_Referee->SetRace(m_Regatta.Get(), m_Game.Get());
        SBoat& a = AddSailingBoat(course, 0.f, -40.f, 0.8f, 3.f);
        CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
        a.m_Competitor->SetMark(Component(0));
        a.m_Competitor->SetStatus(3);
        Copy();
        a.Boat()->m_fTargetAngleBarre = 0.3f;
        ia->m_TurnAngle = 1.f;
        ia->Update();
        EXPECT_EQ(a.Boat()->m_fTargetAngleBarre, 0.3f) << course;
        EXPECT_FALSE(ia->Sense()) << course;
        m_Boats.clear();
        m_Referee->RemoveAllCompetitors();
    }
}

// The corner where a boat leaving on one tack turns onto the other to fetch
// a point: on a starboard-tack boat at (0, -100) close-hauled at 45 degrees,
// (0, 0) is fetched by way of (50, -50), or of (-46.5, -46.5) leaving on
// port; SailTo heads for the corner.
TEST_F(OrqControlPlayerIATest, LaylineCornersAndSailingToThem)
{
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, -100.f, -0.785398f, 4.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    SenseAt(*ia, a, 2);
    ASSERT_FALSE(ia->m_PortTack);
    SetBestHeadings(*ia);
    ia->m_BestUpwind[0] = -0.785398f;
    ia->m_BestUpwind[1] = 0.785398f;

    const GmVec2 target{0.f, 0.f};
    GmVec2 corner;
    ASSERT_TRUE(ia->LaylineCrossing(target, false, corner));
    EXPECT_NEAR(corner.x, 50.f, 1e-2f);
    EXPECT_NEAR(corner.y, -50.f, 1e-2f);
    ASSERT_TRUE(ia->LaylineCrossing(target, true, corner));
    EXPECT_NEAR(corner.x, -46.46f, 1e-2f);
    EXPECT_NEAR(corner.y, -46.46f, 1e-2f);

    // Already on the layline of the same tack: hold the heading.
    EXPECT_TRUE(ia->SailTo(target, true, 6.f));
    EXPECT_NEAR(ia->m_TurnAngle, 0.f, 1e-3f);
    // Leaving on the other tack: turn for the other corner.
    EXPECT_TRUE(ia->SailTo(target, false, 6.f));
    const f32 toCorner = OrqRuleGeometry::VectorAngle(GmVec2{-46.46f, -46.46f} - ia->m_Position);
    EXPECT_NEAR(ia->m_TurnAngle, toCorner - ia->m_Heading, 1e-3f);
}

// The point of the starting line to cross (the line from (50, 0) Left to
// (-50, 0) Right, a margin of 13 from its ends): on the present tack's
// close-hauled course, else on the other tack's (answering false), else
// inside the nearer end.
TEST_F(OrqControlPlayerIATest, StartAimPointByTackAndNearerEnd)
{
    struct SRow
    {
        f32 m_X;
        bool m_CurrentTack;
        f32 m_AimX;
    };
    const SRow rows[] = {
        {-20.f, true, 20.f}, {40.f, false, 7.1f}, {200.f, true, 37.f}, {-200.f, true, -37.f}};
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, -40.f, -0.785398f, 4.f); // starboard tack
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    for (const SRow& row : rows)
    {
        Place(a, row.m_X, -40.f, -0.785398f);
        SenseAt(*ia, a, 2);
        SetBestHeadings(*ia);
        EXPECT_EQ(ia->ComputeStartAimPoint(), row.m_CurrentTack) << row.m_X;
        EXPECT_NEAR(ia->m_AimPoint.x, row.m_AimX, 0.1f) << row.m_X;
        EXPECT_NEAR(ia->m_AimPoint.y, 0.f, 1e-3f) << row.m_X;
    }
}

// A course component with a body in the boat's way three seconds ahead
// makes the helmsman bear away 25 degrees at once.
TEST_F(OrqControlPlayerIATest, BearsAwayFromACourseComponentAhead)
{
    SetUpRace(false);
    auto* buoy = new CPlugTree; // the mobil's solid owns it
    GmBox box;
    box.SetCorners({-2.f, -2.f, -2.f}, {2.f, 2.f, 2.f});
    buoy->SetBBox(box);
    Component(2)->GetGameMobil()->GetMobil()->SetTree(buoy);

    SBoat& a = AddSailingBoat("A", 20.f, 380.f, 0.f, 5.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    SenseAt(*ia, a, 2);
    EXPECT_FALSE(ia->CourseComponentAhead(0.f, 3.f)) << "clear of it";

    Place(a, 0.f, 380.f, 0.f);
    Copy();
    ASSERT_TRUE(ia->Sense());
    EXPECT_TRUE(ia->CourseComponentAhead(0.f, 3.f));
    EXPECT_FALSE(ia->CourseComponentAhead(-1.2f, 3.f)) << "turned away from it";

    ia->Update();
    EXPECT_TRUE(ia->m_Turning);
    EXPECT_FLOAT_EQ(ia->m_TurnAngle, -COrqControlPlayerIA::Deg25) << "starboard tack: bearing away subtracts";
}

// A turn of more than a quarter is also tried as a quarter turn looking
// (half the minimum turning radius + beam) / speed seconds ahead: B, well
// off A's starboard bow and coming down, is out of reach of A's turns in
// one second but not of that look-ahead (18 m at 3 m/s: 6 s).
TEST_F(OrqControlPlayerIATest, TurnsBeyondAQuarterLookAheadOnTheQuarter)
{
    SetUpRace(false);
    SBoat& a = AddSailingBoat("A", 0.f, -40.f, 0.f, 3.f);
    AddSailingBoat("B", -20.f, -25.f, Pi, 3.f);
    CMwNodRef<COrqControlPlayerIA> ia = MakeHelmsman(a);
    SenseAt(*ia, a, 2);
    ASSERT_FLOAT_EQ(0.5f * a.Boat()->GetMinTurningRadius() + ia->m_Beam, 18.f);

    struct SRow
    {
        f32 m_Angle;
        f32 m_T;
        bool m_Blocked;
    };
    const SRow rows[] = {
        {2.5f, 1.f, true},   // toward B, beyond a quarter
        {1.2f, 1.f, false},  // toward B, under a quarter: no look-ahead
        {-2.5f, 1.f, false}, // away from B
        {2.5f, 0.5f, true},
    };
    for (const SRow& row : rows)
        EXPECT_EQ(ia->IsTurnBlocked(row.m_Angle, row.m_T), row.m_Blocked) << row.m_Angle << " in " << row.m_T;
}
