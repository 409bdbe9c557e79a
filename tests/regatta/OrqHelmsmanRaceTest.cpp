// Computer helmsmen racing on the water: the race fixture itself (a boat
// left alone holds its course and the referee follows it), fleets and match
// races sailed to the finish, start recalls answered, penalty turns taken
// and cleared, and boats converging on opposite tacks kept apart.
#include "regatta/HelmsmanRaceFixture.h"
#include "regatta/OrqIAFR.h"
#include "regatta/OrqIAMR.h"
#include "regatta/OrqRuleGeometry.h"

#include "scene/SceneTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace
{
using OrqRuleGeometry::NormalizeAngle;
using OrqRuleGeometry::PointLineDistance;

constexpr f32 L = CHelmsmanRace::HullLength;

class OrqHelmsmanRaceTest : public CSceneFixture
{
protected:
    ~OrqHelmsmanRaceTest() override { m_Race.reset(); }

    CHelmsmanRace& Race(u32 boats, bool match, u32 frameMs = 100)
    {
        m_Race = std::make_unique<CHelmsmanRace>(m_Scene.Get(), boats, match, frameMs);
        return *m_Race;
    }

    // A helmsman of that class sails boat i (its player holds it).
    template <class T>
    T* Helm(u32 i)
    {
        CMwNodRef<T> helm(new T);
        helm->SetBoat(m_Race->Boat(i));
        helm->SetReferee(m_Race->GetReferee());
        helm->SetRegatta(m_Race->GetRegatta());
        m_Race->SetControl(i, helm.Get());
        return helm.Get();
    }

    bool RunUntil(const std::function<bool()>& done, f32 limit) { return m_Race->RunUntil(done, limit); }
    bool Finish()
    {
        return RunUntil([this] { return m_Race->AllFinished(); }, m_Race->RaceTimeLimit());
    }

    // The bow's distance to the nearest course component.
    f32 NearestComponent(u32 i) const
    {
        const GmVec2 bow = m_Race->Competitor(i)->GetBow();
        f32 nearest = std::numeric_limits<f32>::max();
        for (u32 k = 0; k < m_Race->GetRegatta()->GetCourseComponentCount(); ++k)
            nearest = std::min(nearest,
                               std::sqrt((m_Race->Component(k)->GetPosition2D() - bow).GetSquaredLength()));
        return nearest;
    }
    f32 BowToStartLine(u32 i) const
    {
        return PointLineDistance(m_Race->Competitor(i)->GetBow(), m_Race->Component(0)->GetPosition2D(),
                                 m_Race->Component(1)->GetPosition2D());
    }
    // Racing, clear of the course and the starting line by far more than four
    // lengths, outside the mark zone and two lengths from any other boat.
    bool InOpenWater(u32 i) const
    {
        const COrqCompetitor* c = m_Race->Competitor(i);
        if (c->GetStatus() != COrqReferee::Status_Racing || NearestComponent(i) < 6.f * L ||
            BowToStartLine(i) < 6.f * L || COrqISAFRuleEngine::IsInMarkZone(c))
            return false;
        for (u32 k = 0; k < m_Race->GetBoatCount(); ++k)
            if (k != i && COrqISAFRuleEngine::HullDistance(c, m_Race->Competitor(k)) < 3.f * L)
                return false;
        return true;
    }
    f32 Clock() const { return m_Race->GetReferee()->m_RaceClock; }

    // Where every boat is and what the referee makes of it.
    std::string Describe() const
    {
        std::ostringstream out;
        for (u32 i = 0; i < m_Race->GetBoatCount(); ++i)
        {
            const COrqCompetitor* c = m_Race->Competitor(i);
            const CSceneToyBoat* boat = m_Race->Boat(i);
            out << "boat " << i + 1 << ": status " << c->GetStatus() << " mark "
                << m_Race->GetRegatta()->GetComponentIndex(c->GetCurrentMark()) << " at ("
                << c->GetPosition().x << ", " << c->GetPosition().y << ") heading " << c->GetHeading()
                << " speed " << boat->m_fSpeed << " sail " << boat->m_eVoile << " incidents "
                << c->m_Incidents.GetCount() << "\n";
        }
        out << "race clock " << m_Race->GetReferee()->m_RaceClock << "\n";
        return out.str();
    }

    std::unique_ptr<CHelmsmanRace> m_Race;
};
} // namespace

// Before any helmsman: the course and the starting places are those of a
// race, and a boat left alone holds its course at its speed while the
// referee copies it and counts down to the signal.
TEST_F(OrqHelmsmanRaceTest, FixtureBoatHoldsItsCourseAndTheRefereeFollowsIt)
{
    CHelmsmanRace& race = Race(8, false);
    EXPECT_EQ(race.GetRegatta()->GetCourseComponentCount(), 7u);
    EXPECT_FALSE(race.GetRegatta()->IsMatchRace());
    EXPECT_EQ(race.GetRulesEngine()->m_PavillonI, 1u) << "flag I in a fleet race";
    const GmVec2 left = race.Component(0)->GetPosition2D();
    const GmVec2 right = race.Component(1)->GetPosition2D();
    EXPECT_NEAR(std::sqrt((left - right).GetSquaredLength()), 14.f * 16.f, 1e-3f);

    race.Frame();
    EXPECT_NEAR(race.GetReferee()->m_RaceClock, 59.9f, 1e-3f);
    for (u32 i = 0; i < race.GetBoatCount(); ++i)
    {
        const COrqCompetitor* c = race.Competitor(i);
        EXPECT_EQ(c->GetStatus(), COrqReferee::Status_BeforeStart) << i;
        EXPECT_LT(c->GetBow().y, 0.f) << "behind the line: " << i;
        EXPECT_NEAR(c->GetHullLength(), CHelmsmanRace::HullLength, 1e-4f);
        EXPECT_NEAR(c->GetBeam(), CHelmsmanRace::Beam, 1e-4f);
    }

    // Every boat close-hauled on port tack, rudder centred: after 30 s each
    // has its heading and the polar speed of its course.
    CSceneToyBoat* boat = race.Boat(0);
    const f32 heading = boat->m_fHeading;
    EXPECT_NEAR(NormalizeAngle(heading, true), 0.79f, 1e-4f);
    for (u32 frame = 0; frame < 300; ++frame)
        race.Frame();
    EXPECT_NEAR(boat->m_fVentDir, 0.f, 1e-5f);
    EXPECT_NEAR(boat->m_fVentIntenseBeforeShadow, CHelmsmanRace::WindSpeed, 1e-4f);
    EXPECT_NEAR(NormalizeAngle(boat->m_fHeading - heading, true), 0.f, 0.02f);
    EXPECT_GT(boat->m_fSpeed, 0.8f * boat->m_fPolarSpeed);
    EXPECT_GT(boat->m_fPolarSpeed, 5.f);
    const COrqCompetitor* c = race.Competitor(0);
    EXPECT_NEAR(c->GetPosition().x, boat->GetLocation()->m_Trans.x, 1e-4f);
    EXPECT_NEAR(c->GetPosition().y, boat->GetLocation()->m_Trans.z, 1e-4f);
    EXPECT_NEAR(race.GetReferee()->m_RaceClock, 29.9f, 1e-3f);
    EXPECT_EQ(race.m_ContactsSeen, 0u) << Describe();
}

TEST_F(OrqHelmsmanRaceTest, FleetOfEightSailsToTheFinish)
{
    CHelmsmanRace& race = Race(8, false);
    for (u32 i = 0; i < race.GetBoatCount(); ++i)
        Helm<COrqIAFR>(i);
    u32 startedAfterSignal = 0;
    race.m_AfterFrame = [&]
    {
        for (u32 i = 0; i < race.GetBoatCount(); ++i)
            if (race.Competitor(i)->GetStatus() >= COrqReferee::Status_Racing && Clock() > 0.f)
                ++startedAfterSignal;
    };
    ASSERT_TRUE(Finish()) << Describe();
    EXPECT_EQ(startedAfterSignal, 0u) << "no boat races before the signal";
    EXPECT_EQ(race.GetRulesEngine()->m_Results.GetCount(), 8u);
    EXPECT_EQ(race.m_ContactsSeen, 0u);
}

TEST_F(OrqHelmsmanRaceTest, MatchRaceFromOppositeEndsBothFinish)
{
    CHelmsmanRace& race = Race(2, true);
    ASSERT_TRUE(race.GetRegatta()->IsMatchRace());
    EXPECT_EQ(race.GetRulesEngine()->m_PavillonI, 0u);
    EXPECT_GT(race.Boat(0)->GetLocation()->m_Trans.x, 0.f) << "behind the Left end";
    EXPECT_LT(race.Boat(1)->GetLocation()->m_Trans.x, 0.f) << "behind the Right end";
    Helm<COrqIAMR>(0);
    Helm<COrqIAMR>(1);
    ASSERT_TRUE(Finish()) << Describe();
    EXPECT_EQ(race.GetRulesEngine()->m_Results.GetCount(), 2u);
    EXPECT_EQ(race.m_ContactsSeen, 0u);
}

// Over the line five seconds before the signal under flag I: recalled at
// once, the boat sails round an end of the line back to the pre-start side,
// only then starts, and finishes.
TEST_F(OrqHelmsmanRaceTest, OverEarlyUnderFlagIRoundsAnEndThenStarts)
{
    CHelmsmanRace& race = Race(1, false);
    Helm<COrqIAFR>(0);
    ASSERT_TRUE(RunUntil([&] { return Clock() < 5.f; }, 0.f));
    race.Place(0, 0.f, L, 0.79f, 4.f);
    race.Frame();
    COrqCompetitor* c = race.Competitor(0);
    ASSERT_NE(c->FindIncident(3), nullptr) << Describe();

    const f32 end = 0.5f * CHelmsmanRace::LineLength(1);
    bool beyondAnEnd = false;
    u32 statusWhileRecalled = 0;
    race.m_AfterFrame = [&]
    {
        if (c->FindIncident(3) == nullptr)
            return;
        beyondAnEnd = beyondAnEnd || std::fabs(c->GetPosition().x) > end;
        statusWhileRecalled = std::max(statusWhileRecalled, c->GetStatus());
    };
    ASSERT_TRUE(RunUntil([&] { return c->FindIncident(3) == nullptr; }, 180.f)) << Describe();
    EXPECT_TRUE(beyondAnEnd);
    EXPECT_LT(statusWhileRecalled, static_cast<u32>(COrqReferee::Status_Racing));
    ASSERT_TRUE(Finish()) << Describe();
}

// Over the line at the signal without flag I: the boat returns wholly to
// the pre-start side before it starts, and finishes.
TEST_F(OrqHelmsmanRaceTest, OverAtTheSignalReturnsBehindTheLineFirst)
{
    CHelmsmanRace& race = Race(1, false);
    race.GetRulesEngine()->m_PavillonI = 0;
    Helm<COrqIAFR>(0);
    ASSERT_TRUE(RunUntil([&] { return Clock() < 1.f; }, 0.f));
    race.Place(0, 0.f, L, 0.79f, 3.f);
    COrqCompetitor* c = race.Competitor(0);
    ASSERT_TRUE(RunUntil([&] { return Clock() <= 0.f; }, 1.f));
    ASSERT_NE(c->FindIncident(2), nullptr) << Describe();
    EXPECT_EQ(c->GetStatus(), static_cast<u32>(COrqReferee::Status_SignalGiven));

    bool wasBehind = false;
    bool startedBeforeReturning = false;
    race.m_AfterFrame = [&]
    {
        wasBehind = wasBehind || (c->GetBow().y < 0.f && c->GetStern().y < 0.f);
        startedBeforeReturning =
            startedBeforeReturning || (!wasBehind && c->GetStatus() >= COrqReferee::Status_Racing);
    };
    ASSERT_TRUE(RunUntil([&] { return c->FindIncident(2) == nullptr; }, 120.f)) << Describe();
    EXPECT_TRUE(wasBehind);
    ASSERT_TRUE(RunUntil([&] { return c->GetStatus() >= COrqReferee::Status_Racing; }, 180.f)) << Describe();
    EXPECT_FALSE(startedBeforeReturning);
    ASSERT_TRUE(Finish()) << Describe();
}

// A penalty given in open water: the boat turns its circle (a tack and a
// gybe the same way round in a fleet race; a gybe then a luff, or a tack
// then bearing away, in a match race) and the referee clears it.
TEST_F(OrqHelmsmanRaceTest, PenaltyTurnInOpenWaterIsCleared)
{
    // A boat alone has no pair step to re-arm its tack and gybe detection.
    const struct
    {
        u32 m_Boats;
        bool m_Match;
    } cases[] = {{1, false}, {2, false}, {2, true}};
    for (const auto& one : cases)
    {
        const bool match = one.m_Match;
        SCOPED_TRACE(testing::Message() << (match ? "match race, " : "fleet race, ") << one.m_Boats << " boats");
        CHelmsmanRace& race = Race(one.m_Boats, match);
        for (u32 i = 0; i < race.GetBoatCount(); ++i)
        {
            if (match)
                Helm<COrqIAMR>(i);
            else
                Helm<COrqIAFR>(i);
        }
        ASSERT_TRUE(RunUntil([&] { return InOpenWater(0); }, race.RaceTimeLimit())) << Describe();
        COrqCompetitor* c = race.Competitor(0);
        COrqCompetitor* other = race.Competitor(race.GetBoatCount() - 1);
        COrqISAFRuleEngine* engine = race.GetRulesEngine();
        engine->GivePenalty(c, 0, 0, engine->m_Now, other, 10);
        ASSERT_NE(c->FindIncident(0), nullptr);
        const f32 given = Clock();
        ASSERT_TRUE(RunUntil([&] { return c->FindIncident(0) == nullptr; }, -given + 60.f)) << Describe();
        EXPECT_EQ(c->m_CancelledIncidents.GetCount(), 0u) << "cleared by the turn, not cancelled";
        EXPECT_FALSE(c->HasIncidents());
        m_Race.reset();
    }
}

// A penalty given within four lengths of a mark: the turn starts only once
// the boat is four lengths clear of every course component and of the
// starting line; then the referee clears it.
TEST_F(OrqHelmsmanRaceTest, PenaltyNearAMarkWaitsUntilClear)
{
    CHelmsmanRace& race = Race(2, false);
    COrqIAFR* helm = Helm<COrqIAFR>(0);
    Helm<COrqIAFR>(1);
    COrqCompetitor* c = race.Competitor(0);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return c->GetStatus() == COrqReferee::Status_Racing &&
                   std::sqrt((race.Component(2)->GetPosition2D() - c->GetBow()).GetSquaredLength()) < 3.f * L;
        },
        race.RaceTimeLimit()))
        << Describe();
    COrqISAFRuleEngine* engine = race.GetRulesEngine();
    engine->GivePenalty(c, 0, 0, engine->m_Now, c, 10);

    // The helmsman decides on the competitor as the referee left it the
    // frame before: the distances then are those it read.
    f32 markAtStart = -1.f, lineAtStart = -1.f;
    f32 previousMark = NearestComponent(0), previousLine = BowToStartLine(0);
    race.m_AfterFrame = [&]
    {
        if (markAtStart < 0.f && helm->m_PenaltyTurn)
        {
            markAtStart = previousMark;
            lineAtStart = previousLine;
        }
        previousMark = NearestComponent(0);
        previousLine = BowToStartLine(0);
    };
    const f32 given = Clock();
    ASSERT_TRUE(RunUntil([&] { return c->FindIncident(0) == nullptr; }, -given + 120.f)) << Describe();
    ASSERT_GE(markAtStart, 0.f) << "the turn was taken";
    EXPECT_GT(markAtStart, 4.f * L);
    EXPECT_GT(lineAtStart, 4.f * L - CHelmsmanRace::Beam);
}

// Two boats on a beat converging on opposite tacks from ten lengths apart:
// the port-tack boat tacks or bears away and the hulls never touch.
TEST_F(OrqHelmsmanRaceTest, ConvergingOnOppositeTacksNeverTouch)
{
    CHelmsmanRace& race = Race(2, false);
    COrqIAFR* helm = Helm<COrqIAFR>(0);
    Helm<COrqIAFR>(1);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return race.Competitor(0)->GetStatus() == COrqReferee::Status_Racing &&
                   race.Competitor(1)->GetStatus() == COrqReferee::Status_Racing;
        },
        race.RaceTimeLimit()))
        << Describe();

    // Both close-hauled at 45 degrees, meeting at (0, 150) in 17 s: boat 1
    // on port tack from the right of it, boat 2 on starboard from the left,
    // its helmsman taken off so that it holds its course with its rudder
    // centred, as a right-of-way boat may.
    const f32 run = 85.f, side = run * std::sqrt(0.5f);
    race.Place(0, side, 150.f - side, 0.785f, 5.f);
    race.Place(1, -side, 150.f - side, -0.785f, 5.f);
    race.Entry(1).m_Player->GetControl()->Stop();
    race.Entry(1).m_Player->SetControl(nullptr);
    // No tack left pending from the start.
    helm->m_ManoeuvreRequested = false;
    helm->m_Turning = false;
    race.Frame();
    const COrqCompetitor* port = race.Competitor(0);
    const COrqCompetitor* starboard = race.Competitor(1);
    ASSERT_GT(COrqISAFRuleEngine::HullDistance(port, starboard), 9.f * L);

    f32 nearest = std::numeric_limits<f32>::max();
    f32 portTurn = 0.f;
    const f32 meetAt = Clock() - run / 5.f;
    race.m_AfterFrame = [&]
    {
        nearest = std::min(nearest, COrqISAFRuleEngine::HullDistance(port, starboard));
        if (Clock() > meetAt)
            portTurn = std::max(portTurn, std::fabs(NormalizeAngle(port->GetHeading() - 0.785f, true)));
    };
    RunUntil([] { return false; }, -Clock() + 40.f);
    EXPECT_GT(portTurn, 0.15f) << "the port-tack boat gave way before they met";
    EXPECT_GT(nearest, 0.f) << Describe();
    EXPECT_EQ(race.m_ContactsSeen, 0u);
}
