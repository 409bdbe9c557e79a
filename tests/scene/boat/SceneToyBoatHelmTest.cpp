// The rudder and the turning radius: clamped targets, the rudder's rate and
// drag, and the radius of monohulls and heeled multihulls.
#include "scene/boat/SceneToyBoat.h"

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmTestAngles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
class SceneToyBoatHelmTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    // A multihull of width 10 whose lifted hull sits as at heel degrees.
    void MakeMultihull(u32 type, f32 heelDegrees)
    {
        CMwNodRef<CBoatParam> param(new CBoatParam);
        param->m_BoatType = type;
        m_Boat->SetBoatParam(param.Get());
        m_Boat->m_fFloatOffset[0] = param->m_fBoatWidth * std::cos(Pi * (heelDegrees / 180.0f));
    }

    CMwNodRef<CSceneToyBoat> m_Boat{new CSceneToyBoat};
};
} // namespace

TEST_F(SceneToyBoatHelmTest, TargetIsClampedToTheMaximumRudder)
{
    const f32 cases[][2] = {
        {2.0f, 0.8726f}, {0.8726f, 0.8726f}, {-1.0f, -0.8726f}, {0.3f, 0.3f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        m_Boat->SetTargetAngleBarre(c[0]);
        EXPECT_FLOAT_EQ(m_Boat->m_fTargetAngleBarre, c[1]) << c[0];
    }
}

// Rate InertieBarre per second; the drag is recomputed only when the rudder
// is not already at its target.
TEST_F(SceneToyBoatHelmTest, RudderMovesAtItsRateAndSetsTheDrag)
{
    CSceneToyBoat& b = *m_Boat;
    b.m_fTargetAngleBarre = 0.000005f;
    b.UpdateRudder(0.1f);
    EXPECT_EQ(b.m_fAngleBarre, 0.0f);
    EXPECT_EQ(b.m_fRudderDrag, 1.0f) << "within 0.00001: no move, the drag kept";
    EXPECT_EQ(b.ComputeTurningRadius(b.m_fTargetAngleBarre), 60000.0f);

    b.SetTargetAngleBarre(0.5f);
    b.UpdateRudder(0.1f); // InertieBarre 1: 0.1 per 0.1 s
    EXPECT_FLOAT_EQ(b.m_fAngleBarre, 0.1f);
    for (int i = 0; i < 10; ++i)
        b.UpdateRudder(0.1f);
    EXPECT_FLOAT_EQ(b.m_fAngleBarre, 0.5f) << "the last step lands on the target";

    b.SetTargetAngleBarre(5.0f);
    for (int i = 0; i < 10; ++i)
        b.UpdateRudder(0.1f);
    EXPECT_FLOAT_EQ(b.m_fAngleBarre, 0.8726f);
    EXPECT_NEAR(b.m_fRudderDrag, 0.9911f, 0.0001f);

    b.SetTargetAngleBarre(0.0f);
    for (int i = 0; i < 10; ++i)
        b.UpdateRudder(0.1f);
    EXPECT_EQ(b.m_fAngleBarre, 0.0f);
    EXPECT_NEAR(b.m_fRudderDrag, 0.99241f, 0.00001f);

    b.m_fRudderDragScale = 0.5f;
    b.GetBoatParam()->m_fInertieBarre = 0.0f;
    b.SetTargetAngleBarre(0.4f);
    b.UpdateRudder(1.0f);
    EXPECT_EQ(b.m_fAngleBarre, 0.0f) << "InertieBarre 0: the rudder never moves";
    EXPECT_NEAR(b.m_fRudderDrag, 0.99241f * 0.5f, 0.00001f);
}

// Monohull (RayonGirationMin 30): minR / a - 3.07, negative for a positive
// rudder.
TEST_F(SceneToyBoatHelmTest, MonohullRadius)
{
    CSceneToyBoat& b = *m_Boat;
    EXPECT_FLOAT_EQ(b.GetMinTurningRadius(), 30.0f);
    EXPECT_NEAR(b.GetRadiusForRudderAngle(0.5f), 56.93f, 0.001f);
    EXPECT_NEAR(b.GetRadiusForRudderAngle(0.8726f), 31.31f, 0.005f);

    b.m_fAngleBarre = 0.5f;
    EXPECT_NEAR(b.ComputeTurningRadius(b.m_fAngleBarre), -56.93f, 0.001f);
    b.m_fAngleBarre = -0.5f;
    EXPECT_NEAR(b.ComputeTurningRadius(b.m_fAngleBarre), 56.93f, 0.001f);

    EXPECT_NEAR(b.GetRudderAngleForRadius(56.93f), 0.5f, 0.0001f);
    EXPECT_FLOAT_EQ(b.GetRudderAngleForRadius(-3.07f), 0.8726f) << "radius + 3.07 exactly 0";
}

// a = 2 cos(heel): 1.525 upright, 0.075 at 60 degrees, 0.625 at 90; the
// lifted-hull offset is 0 before any heel step, which also gives 0.625.
TEST_F(SceneToyBoatHelmTest, MultihullRadiusFactor)
{
    struct SCase
    {
        u32 m_Type;
        f32 m_Heel;
        f32 m_Factor;
    };
    for (const SCase& c :
         {SCase{1, 0, 1.525f}, SCase{1, 60, 0.075f}, SCase{2, 90, 0.625f}, SCase{2, 0, 1.525f}})
    {
        MakeMultihull(c.m_Type, c.m_Heel);
        EXPECT_NEAR(m_Boat->GetMinTurningRadius(), 30.0f * c.m_Factor, 0.0005f)
            << "type " << c.m_Type << " heel " << c.m_Heel;
    }
    CMwNodRef<CSceneToyBoat> fresh(new CSceneToyBoat);
    CMwNodRef<CBoatParam> cata(new CBoatParam);
    cata->m_BoatType = CBoatParam::BoatType_Catamaran;
    fresh->SetBoatParam(cata.Get());
    EXPECT_NEAR(fresh->GetMinTurningRadius(), 30.0f * 0.625f, 0.0005f);
}

// A catamaran at 60 degrees has minR 2.25: full rudder would give 2.25 / 0.8726
// - 3.07 < 0 and a rudder of 0.733 a zero radius. The radius stays at 1 with
// the rudder's sign.
TEST_F(SceneToyBoatHelmTest, HeeledCatamaranRadiusIsFloored)
{
    MakeMultihull(CBoatParam::BoatType_Catamaran, 60);
    CSceneToyBoat& b = *m_Boat;
    for (f32 rudder : {0.8726f, 0.733f})
    {
        b.m_fAngleBarre = rudder;
        EXPECT_EQ(b.ComputeTurningRadius(rudder), -CSceneToyBoat::MinTurnRadius) << rudder;
        b.m_fAngleBarre = -rudder;
        EXPECT_EQ(b.ComputeTurningRadius(-rudder), CSceneToyBoat::MinTurnRadius) << rudder;
    }
    b.m_fAngleBarre = 0.2f;
    EXPECT_NEAR(b.ComputeTurningRadius(0.2f), -(2.25f / 0.2f - 3.07f), 0.001f)
        << "above the floor: unchanged";
}

// Modes 1 and 2 hold +-0.3491 until the incident angle reaches the target,
// then centre the rudder and clear the mode; mode 0 leaves the rudder alone.
TEST_F(SceneToyBoatHelmTest, AutoTurnSteersUntilTheIncidentAngleReachesItsTarget)
{
    struct SCase
    {
        u32 m_Mode;
        f32 m_Target, m_Incident;
        f32 m_Rudder;
        u32 m_ModeAfter;
    };
    const SCase cases[] = {
        {2, 0.5f, 0.2f, -0.3491f, 2}, {2, 0.5f, 0.5f, 0.0f, 0},    {2, -0.5f, -0.2f, 0.3491f, 2},
        {2, -0.5f, -0.6f, 0.0f, 0},   {1, 0.5f, 0.2f, 0.3491f, 1}, {1, -0.5f, -0.2f, -0.3491f, 1},
        {1, 0.0f, 0.1f, 0.0f, 0},     {0, 0.5f, 0.2f, 0.7f, 0},
    };
    for (const SCase& c : cases)
    {
        CSceneToyBoat& b = *m_Boat;
        b.m_fTargetAngleBarre = 0.7f;
        b.m_eAutoTurn = c.m_Mode;
        b.m_fAutoTurnTarget = c.m_Target;
        b.m_fIncidentWindDir = c.m_Incident;
        b.UpdateAutoTurn(0.1f);
        EXPECT_FLOAT_EQ(b.m_fTargetAngleBarre, c.m_Rudder)
            << c.m_Mode << " " << c.m_Target << " " << c.m_Incident;
        EXPECT_EQ(b.m_eAutoTurn, c.m_ModeAfter) << c.m_Mode << " " << c.m_Target << " " << c.m_Incident;
    }

    // Mode 2 towards 0.5 from 0.2: the rudder stays at -0.3491 while the
    // incident angle grows, and the turn ends once it is reached.
    CSceneToyBoat& b = *m_Boat;
    b.m_eAutoTurn = 2;
    b.m_fAutoTurnTarget = 0.5f;
    for (f32 incident : {0.2f, 0.3f, 0.45f, 0.49f})
    {
        b.m_fIncidentWindDir = incident;
        b.UpdateAutoTurn(0.1f);
        b.UpdateRudder(0.1f);
        EXPECT_FLOAT_EQ(b.m_fTargetAngleBarre, -0.3491f) << incident;
    }
    b.m_fIncidentWindDir = 0.5f;
    b.UpdateAutoTurn(0.1f);
    EXPECT_EQ(b.m_fTargetAngleBarre, 0.0f);
    EXPECT_EQ(b.m_eAutoTurn, 0u);
}

// Whatever the mode, the step ends with the crew's: a running change of
// sails advances and slows the boat.
TEST_F(SceneToyBoatHelmTest, AutoTurnEndsWithTheCrewStep)
{
    CMwNodRef<CVoile> spi(new CVoile);
    spi->m_eSailType = CSceneToyBoat::Sail_Spi;
    CVoile* sails[] = {spi.Get()};
    m_Boat->SetSails(sails, 1);
    m_Boat->ChangeSailTo(CSceneToyBoat::Sail_Spi);
    ASSERT_EQ(m_Boat->m_bManoeuvre, 1u);
    m_Boat->UpdateAutoTurn(2.5f);
    EXPECT_FLOAT_EQ(m_Boat->m_fTempsEcouleManoeuvre, 2.5f);
    EXPECT_FLOAT_EQ(m_Boat->m_fManoeuvreSlowdown, 0.8f);
}
