// Computer helmsmen racing on the water: the race fixture itself (a boat
// left alone holds its course and the referee follows it), fleets and match
// races sailed to the finish, start recalls answered, penalty turns taken
// and cleared, and boats converging on opposite tacks kept apart.
#include "regatta/HelmsmanRaceFixture.h"

#include "scene/SceneTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

namespace
{
using OrqRuleGeometry::NormalizeAngle;

class OrqHelmsmanRaceTest : public CSceneFixture
{
protected:
    ~OrqHelmsmanRaceTest() override { m_Race.reset(); }

    CHelmsmanRace& Race(u32 boats, bool match, u32 frameMs = 100)
    {
        m_Race = std::make_unique<CHelmsmanRace>(m_Scene.Get(), boats, match, frameMs);
        return *m_Race;
    }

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
