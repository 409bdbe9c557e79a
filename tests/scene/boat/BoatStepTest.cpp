// The boat's step: the arc, the wind angles, the surf and upwind flag, the
// sail efficiency, and the frame step sailing a boat in a scene on the
// manual clock (time step, engine, capsize, brake, spinnaker, drift, a
// remote boat's blend), with the sailor's checks on a beam wind and a
// boat in irons falling off and sailing again.
#include "foundation/cmd/MwCmdBufferCore.h"
#include "plug/text/PlugFileText.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"

#include "../SceneTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace
{
// Two wind speeds, each curve tabulated over [0, 2 pi] symmetrically
// (2 pi - a for each angle a), as the boat looks port incidences up on the
// far half. Speeds are scaled by 0.6 when read: 10 at 45 degrees reads 6.
const char* const MirroredPolar = "VPP_FILE 2 "
                                  "10 9 0 0 0.698132 8 0.785398 10 2.617994 12 3.141593 6 3.665191 12 "
                                  "5.497787 10 5.585053 8 6.283185 0 0 0 "
                                  "20 9 0 0 0.698132 16 0.785398 20 2.617994 24 3.141593 12 3.665191 24 "
                                  "5.497787 20 5.585053 16 6.283185 0 0 0 "
                                  "1 10 2 0 5 6.283185 5 0 0";

// heading 0 and a wind blowing towards +x at 10, so the boat sails on a
// starboard beam reach; the oscillations off.
class BoatStepTest : public CSceneFixture
{
protected:
    BoatStepTest()
    {
        CBoatParam& param = *m_Boat->GetBoatParam();
        param.m_fAngleOscillationGite = 0.0f;
        param.m_fAngleOscillationTangage = 0.0f;
        m_Boat->m_fVentDir = HalfPi;
        m_Boat->m_fVentIntense = 10.0f;
        m_Sector->AddMobil(m_Boat.Get(), SceneAt(0, 0, 0));
    }
    ~BoatStepTest() override { m_Sector->RemoveMobil(m_Boat.Get()); }

    void LoadPolar()
    {
        m_Polar->SetText(MirroredPolar);
        m_Boat->SetVppFile(m_Polar.Get());
    }
    GmIso4 Location() { return *m_Boat->GetLocation(nullptr); }
    GmVec3 Position() { return Location().m_Trans; }
    void Place(f32 heading)
    {
        GmIso4 location = SceneAt(0, 0, 0);
        location.m_Rot.RotateY(-heading); // heading h faces (-sin h, 0, cos h)
        m_Boat->SetLocation(location);
        m_Boat->m_fHeading = heading;
    }

    CMwNodRef<CSceneToyBoat> m_Boat{new CSceneToyBoat};
    CMwNodRef<CPlugFileText> m_Polar{new CPlugFileText};
};
} // namespace

TEST(BoatArcStepTest, ArcsDriftAndStraightLines)
{
    struct SCase
    {
        const char* m_Name;
        f32 m_Dt, m_Speed, m_Heading, m_Radius, m_CurrentSpeed, m_CurrentDir;
        f32 m_Turn, m_Dx, m_Dz;
    };
    const SCase cases[] = {
        // A quarter circle of radius 10 from heading 0.
        {"quarter", 1.0f, 5.0f * Pi, 0.0f, 10.0f, 0.0f, 0.0f, HalfPi, -10.0f, 10.0f},
        // A negative radius turns the heading down.
        {"negative radius", 1.0f, 5.0f * Pi, 0.0f, -10.0f, 0.0f, 0.0f, -HalfPi, 10.0f, 10.0f},
        // Centred rudder: speed x dt / 60000 of turn, about straight ahead.
        {"centred", 0.1f, 10.0f, 0.0f, 60000.0f, 0.0f, 0.0f, 1.0f / 60000.0f, 0.0f, 1.0f},
        // Heading pi/2 faces -x.
        {"facing -x", 1.0f, 2.0f, HalfPi, 60000.0f, 0.0f, 0.0f, 2.0f / 60000.0f, -2.0f, 0.0f},
        // Zero speed: no turn, only the current's drift.
        {"drift east", 0.5f, 0.0f, 1.0f, 60000.0f, 2.0f, HalfPi, 0.0f, 1.0f, 0.0f},
        {"drift north", 0.5f, 0.0f, 1.0f, 60000.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        // A radius of 0 has no circle: straight ahead, no turn.
        {"radius 0", 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.0f},
    };
    for (const SCase& c : cases)
    {
        f32 heading = c.m_Heading;
        GmVec3 d{9.0f, 9.0f, 9.0f};
        const f32 turn =
            BoatArcStep(c.m_Dt, c.m_Speed, heading, c.m_Radius, d, c.m_CurrentSpeed, c.m_CurrentDir);
        EXPECT_NEAR(turn, c.m_Turn, 1e-6f) << c.m_Name;
        EXPECT_FLOAT_EQ(heading, c.m_Heading + c.m_Turn) << c.m_Name;
        EXPECT_NEAR(d.x, c.m_Dx, 1e-4f) << c.m_Name;
        EXPECT_EQ(d.y, 0.0f) << c.m_Name;
        EXPECT_NEAR(d.z, c.m_Dz, 1e-4f) << c.m_Name;
    }
}

// On a large radius the arc keeps the sideways step of its slow turn.
TEST(BoatArcStepTest, LargeRadiusKeepsItsPrecision)
{
    f32 heading = 1.0f;
    GmVec3 d;
    BoatArcStep(0.01f, 10.0f, heading, 60000.0f, d, 0.0f, 0.0f);
    EXPECT_NEAR(d.x, -std::sin(1.0f) * 0.1f, 1e-6f);
    EXPECT_NEAR(d.z, std::cos(1.0f) * 0.1f, 1e-6f);
}

TEST_F(BoatStepTest, WindAngles)
{
    struct SCase
    {
        f32 m_WindDir, m_Speed;
        f32 m_Incident, m_Apparent, m_ApparentSpeed, m_WorldDir;
        u32 m_Starboard, m_UpwindByAngle, m_Pose;
    };
    const SCase cases[] = {
        // Beam wind from port side towards +x at 10, boat at 3 (5.001 in the
        // wind's unit).
        {HalfPi, 3.0f, HalfPi, 1.1071f, 11.181f, 1.1071f, 1, 0, 21},
        {-HalfPi, 3.0f, -HalfPi, -1.1071f, 11.181f, 2.0345f + Pi, 0, 0, 20},
        {0.5f, 0.0f, 0.5f, 0.5f, 10.0f, 0.5f, 1, 1, 19},
        {-0.5f, 0.0f, -0.5f, -0.5f, 10.0f, 2.0f * Pi - 0.5f, 0, 1, 18},
        {Pi, 0.0f, -Pi, -Pi, 10.0f, Pi, 0, 0, 20},
    };
    for (const SCase& c : cases)
    {
        m_Boat->m_fSpeed = c.m_Speed;
        m_Boat->UpdateWindAngles(c.m_WindDir, 0.0f, 10.0f);
        EXPECT_NEAR(m_Boat->m_fIncidentWindDir, c.m_Incident, 1e-4f) << c.m_WindDir;
        EXPECT_NEAR(m_Boat->m_fApparentWindDir, c.m_Apparent, 1e-4f) << c.m_WindDir;
        EXPECT_NEAR(m_Boat->m_fApparantWindIntensity, c.m_ApparentSpeed, 1e-3f) << c.m_WindDir;
        EXPECT_NEAR(m_Boat->m_fApparentWindWorldDir, c.m_WorldDir, 1e-4f) << c.m_WindDir;
        EXPECT_EQ(m_Boat->m_bStarboardWind, c.m_Starboard) << c.m_WindDir;
        EXPECT_EQ(m_Boat->m_bUpwindByAngle, c.m_UpwindByAngle) << c.m_WindDir;
        EXPECT_EQ(m_Boat->m_eCrewPose, c.m_Pose) << c.m_WindDir;
    }
    m_Boat->m_fSpeed = 3.0f;
    m_Boat->UpdateWindAngles(HalfPi, 0.0f, 10.0f);
    EXPECT_NEAR(m_Boat->m_ApparentWind.x, 10.0f, 1e-4f);
    EXPECT_EQ(m_Boat->m_ApparentWind.y, 0.0f);
    EXPECT_NEAR(m_Boat->m_ApparentWind.z, -5.001f, 1e-4f);
}

TEST_F(BoatStepTest, SurfAndUpwindFlag)
{
    m_Boat->GetBoatParam()->m_fCoefSurf = 10.0f;
    struct SSurf
    {
        u32 m_Upwind;
        f32 m_Pitch, m_Factor;
    };
    for (const SSurf& c : {SSurf{1, -0.05f, 0.5f}, SSurf{1, -0.2f, 0.0f}, SSurf{1, 0.1f, 1.0f},
                           SSurf{0, 0.1f, 1.5f}, SSurf{0, 0.0f, 1.0f}, SSurf{0, -0.1f, 1.0f}})
    {
        m_Boat->m_bUpwind = c.m_Upwind;
        m_Boat->m_fPitch = c.m_Pitch;
        EXPECT_NEAR(m_Boat->ApplySurf(4.0f), 4.0f * c.m_Factor, 1e-5f) << c.m_Upwind << " " << c.m_Pitch;
    }

    struct SFlag
    {
        f32 m_Heading, m_WindDir;
        u32 m_Upwind;
    };
    for (const SFlag& c :
         {SFlag{0.0f, 0.0f, 1}, SFlag{0.0f, Pi, 0}, SFlag{6.0f, 0.2f, 1}, SFlag{0.2f, 6.0f, 1},
          SFlag{0.0f, 1.6f, 0}, SFlag{0.0f, -1.5f, 1}, SFlag{3.0f * Pi, 0.0f, 0}})
    {
        m_Boat->m_fHeading = c.m_Heading;
        m_Boat->m_fVentDir = c.m_WindDir;
        m_Boat->UpdateUpwindFlag();
        EXPECT_EQ(m_Boat->m_bUpwind, c.m_Upwind) << c.m_Heading << " " << c.m_WindDir;
    }
}

// Manual trim: the mainsail's error against the room the wind leaves it
// (|S1 + I| less the luff width 0.35); never a bonus, never below 0.
TEST_F(BoatStepTest, SailEfficiency)
{
    struct SCase
    {
        u32 m_AutoTrim, m_State;
        f32 m_Target, m_Current, m_Incident, m_Efficiency;
    };
    const SCase cases[] = {
        {1, 0, -0.5f, -0.9f, 1.2f, 1.0f},           // automatic and trimmed
        {0, 0, -0.5f, -0.6f, 1.2f, 0.971429f},      // eased past: C 1
        {0, 0, -0.5f, -0.4f, 1.2f, 0.992857f},      // short of it: C 0.25
        {1, 1, -0.5f, -0.6f, 1.2f, 0.971429f},      // eased sheets count too
        {0, 0, -0.5f, 0.9f, 1.2f, 0.0f},            // far off: 0, not negative
        {0, 0, 0.0f, -0.3f, 0.2f, 0.0f},            // dead angle, no room
        {0, 0, 0.0f, 0.0f, 0.2f, 1.0f},             // no room but on target
        {0, 0, -0.2f, -0.25f, 0.2f, 0.0f},          // head to wind: no bonus
        {0, 0, -0.2f, -0.25f, 0.55f + 1e-6f, 0.0f}, // a zero room
    };
    CVoile& main = m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_GrandVoile);
    for (const SCase& c : cases)
    {
        m_Boat->m_bAutoTrim = c.m_AutoTrim;
        m_Boat->m_eSailState = c.m_State;
        main.m_TargetSheetAngle = c.m_Target;
        main.m_CurrentSheetAngle = c.m_Current;
        m_Boat->m_fIncidentWindDir = c.m_Incident;
        EXPECT_NEAR(m_Boat->ComputeSailEfficiency(), c.m_Efficiency, 1e-5f)
            << c.m_Target << " " << c.m_Current << " " << c.m_Incident;
    }
}

TEST_F(BoatStepTest, SimulationStepsCarryTheSpeedThroughContacts)
{
    m_Boat->m_fSpeed = 4.0f;
    m_Boat->m_bContactThisStep = 1;
    m_Boat->BeginSimulationStep();
    EXPECT_EQ(m_Boat->m_fContactSpeed, 4.0f);
    EXPECT_EQ(m_Boat->m_bContactThisStep, 0u);
    m_Boat->m_fContactSpeed = 2.5f; // a contact slowed the boat
    m_Boat->EndSimulationStep();
    EXPECT_EQ(m_Boat->m_fSpeed, 2.5f);
}

// A first frame and a clock gone back give dt 0: no move, no turn, but the
// contact push of that step still applies.
TEST_F(BoatStepTest, ZeroTimeStepStillAppliesTheContactPush)
{
    m_Boat->m_fSpeed = 5.0f;
    m_Boat->m_ContactPush = GmVec3{0.1f, 0.0f, 0.0f};
    m_Boat->m_bContactThisStep = 1;
    m_Boat->Update();
    EXPECT_EQ(m_Boat->m_LastFrameTime, GameTime());
    EXPECT_NEAR(Position().x, 0.1f, 1e-6f);
    EXPECT_EQ(Position().z, 0.0f);
    EXPECT_EQ(m_Boat->m_fYawStep, 0.0f);

    m_Boat->m_LastFrameTime = GameTime() + 500;
    m_Boat->m_bContactThisStep = 0;
    m_Boat->Update();
    EXPECT_EQ(m_Boat->m_LastFrameTime, GameTime());
    EXPECT_NEAR(Position().x, 0.1f, 1e-6f);
    EXPECT_EQ(Position().z, 0.0f);
    EXPECT_EQ(m_Boat->m_ContactPush, (GmVec3{0.0f, 0.0f, 0.0f})) << "no contact: the push is dropped";
}

// The engine holds MoteurSpeed x 0.6 whatever the wind; a frame longer than a
// second (the scheduler caps its frames, so the step is called directly)
// moves one second's worth.
TEST_F(BoatStepTest, EngineAndLongFrames)
{
    m_Boat->m_bMoteur = 1;
    m_Boat->m_fVentIntense = 0.0f;
    Frame(10);
    EXPECT_FLOAT_EQ(m_Boat->m_fSpeed, 12.0f);
    for (u32 i = 0; i < 30; ++i)
        Frame(100);
    ASSERT_GT(GameTime(), 2500u);
    const f32 z0 = Position().z;
    m_Boat->m_LastFrameTime = GameTime() - 2500;
    m_Boat->Update();
    EXPECT_FLOAT_EQ(m_Boat->m_fSpeed, 12.0f);
    EXPECT_NEAR(Position().z - z0, 12.0f, 1e-3f);
    EXPECT_NEAR(m_Boat->m_fDisplacement, 12.0f, 1e-3f);
}

// With the rudder centred the radius is 60000: the heading grows by
// speed x dt / 60000 a frame, read back from the turned rotation.
TEST_F(BoatStepTest, CentredRudderTurnsSlowly)
{
    m_Boat->m_bMoteur = 1; // speed 12
    Frame(10);
    Frame(100);
    const f32 h0 = m_Boat->m_fHeading;
    for (u32 i = 0; i < 10; ++i)
        Frame(100);
    EXPECT_FLOAT_EQ(m_Boat->m_fRayonGiration, 60000.0f);
    EXPECT_NEAR(m_Boat->m_fHeading - h0, 10.0f * 12.0f * 0.1f / 60000.0f, 2e-7f);
    EXPECT_NEAR(m_Boat->m_fYawRate, 12.0f * 0.1f / 60000.0f / 0.101f, 1e-7f);
}

// A capsized boat aims at 0 and slows at InertieBateauDeceleration x the
// wind factor (0.6 at wind 10): 0.036 in a 0.1 s frame.
TEST_F(BoatStepTest, CapsizedBoatSlows)
{
    m_Boat->m_bCapsized = 1;
    Frame(10);
    m_Boat->m_fSpeed = 5.0f;
    Frame(100);
    EXPECT_EQ(m_Boat->m_fTargetSpeed, 0.0f);
    EXPECT_NEAR(m_Boat->m_fSpeed, 5.0f - 0.036f, 1e-5f);
}

// The spinnaker within AngleLimiteSpi of the bow slows RalentitLimiteSpi x
// the wind factor times faster.
TEST_F(BoatStepTest, SpinnakerNearTheBowStalls)
{
    LoadPolar();
    struct SCase
    {
        u32 m_Set;
        f32 m_WindDir, m_Factor;
    };
    // Wind from ahead (0), or 20 degrees off on either side (a near 0 and
    // near 2 pi), or abeam.
    const SCase cases[] = {
        {CSceneToyBoat::Sail_Spi, 0.0f, 6.5f * 0.6f},   {CSceneToyBoat::Sail_Spi, 0.35f, 6.5f * 0.6f},
        {CSceneToyBoat::Sail_Spi, -0.35f, 6.5f * 0.6f}, {CSceneToyBoat::Sail_Spi, HalfPi, 1.0f},
        {CSceneToyBoat::Sail_VoileAvant, 0.0f, 1.0f},
    };
    Frame(10);
    for (const SCase& c : cases)
    {
        m_Boat->m_eVoile = c.m_Set;
        m_Boat->m_fVentDir = c.m_WindDir;
        Place(0.0f);
        m_Boat->m_fSpeed = 20.0f;
        Frame(100);
        EXPECT_NEAR(20.0f - m_Boat->m_fSpeed, 0.036f * c.m_Factor, 1e-4f) << c.m_Set << " " << c.m_WindDir;
    }
}

// With Brake the values update but the boat neither moves nor turns.
TEST_F(BoatStepTest, BrakeComputesWithoutMoving)
{
    m_Boat->m_bBrake = 1;
    m_Boat->m_bMoteur = 1;
    m_Boat->m_fTargetAngleBarre = 0.5f;
    Frame(10);
    for (u32 i = 0; i < 5; ++i)
        Frame(100);
    EXPECT_FLOAT_EQ(m_Boat->m_fSpeed, 12.0f);
    EXPECT_NEAR(m_Boat->m_fIncidentWindDir, HalfPi, 1e-5f);
    EXPECT_LT(m_Boat->m_fYawStep, 0.0f);
    EXPECT_GT(m_Boat->m_fDisplacement, 1.0f);
    const GmIso4 location = Location();
    EXPECT_EQ(location.m_Trans, (GmVec3{0.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(std::atan2(-location.m_Rot.m[2], location.m_Rot.m[8]), 0.0f, 1e-6f);
}

// A current field of 2 x 0.5 towards 90 degrees carries the boat 1 a second
// along +x on top of its own motion; towards 0 degrees along +z.
TEST_F(BoatStepTest, CurrentDrift)
{
    CMwNodRef<CSceneToyMeteo> current(new CSceneToyMeteo);
    current->m_bUseOscillation = 0;
    current->SetForceGlobale(2.0f);
    current->SetSiteIntensity(0.5f);
    current->SetDirectionGlobale(HalfPi);
    m_Boat->SetCourant(current.Get());
    m_Boat->m_bMoteur = 1; // 12 along +z
    Frame(10);
    EXPECT_FLOAT_EQ(m_Boat->m_fCurrentIntensity, 1.0f);
    GmVec3 p0 = Position();
    for (u32 i = 0; i < 5; ++i)
        Frame(100);
    EXPECT_NEAR(Position().x - p0.x, 0.5f, 1e-3f);
    EXPECT_NEAR(Position().z - p0.z, 6.0f, 1e-3f);

    current->SetDirectionGlobale(0.0f);
    p0 = Position();
    for (u32 i = 0; i < 5; ++i)
        Frame(100);
    EXPECT_NEAR(Position().x - p0.x, 0.0f, 2e-3f);
    EXPECT_NEAR(Position().z - p0.z, 6.5f, 1e-3f);
}

TEST_F(BoatStepTest, MoveAlongArcPredictsWithoutMoving)
{
    m_Boat->m_fSpeed = 5.0f * Pi;
    m_Boat->m_fRayonGiration = 10.0f;
    m_Boat->m_fHeading = 0.0f;
    m_Boat->m_fCurrentIntensity = 1.0f;
    m_Boat->m_fCurrentDir = HalfPi;
    GmVec3 d;
    EXPECT_NEAR(m_Boat->MoveAlongArc(1.0f, d), HalfPi, 1e-6f);
    EXPECT_NEAR(d.x, -9.0f, 1e-4f);
    EXPECT_NEAR(d.z, 10.0f, 1e-4f);
    EXPECT_EQ(m_Boat->m_fHeading, 0.0f);
    EXPECT_EQ(Position(), (GmVec3{0.0f, 0.0f, 0.0f}));

    m_Boat->m_fSpeed = 0.0f;
    m_Boat->m_fHeading = 2.0f;
    EXPECT_EQ(m_Boat->MoveAlongArc(1.0f, d), 2.0f);
    EXPECT_NEAR(d.x, 1.0f, 1e-6f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
}

// A remote boat with the timed steps off is put at the blend of its two
// last received states at (now mod P) / P, P the period of scheme 131.
TEST_F(BoatStepTest, RemoteBoatFollowsItsReceivedStates)
{
    m_Boat->SetZombie(true);
    Frame(10);
    m_Core->StopTime();
    ASSERT_FALSE(m_Core->IsTimeRunning());
    const u32 period = m_Core->GetSchemePeriodMs(131);
    ASSERT_GT(period, 0u);
    m_Boat->m_NetStates[1].m_Location = SceneAt(0, 0, 0);
    m_Boat->m_NetStates[2].m_Location = SceneAt(10, 0, 0);
    m_Boat->m_NetStates[1].m_eSailType = m_Boat->m_NetStates[2].m_eSailType = 1;
    m_Boat->Update();
    const f32 t = static_cast<f32>(GameTime() % period) / static_cast<f32>(period);
    EXPECT_NEAR(Position().x, 10.0f * t, 1e-4f);
}

// The sailor's checks: heading 0, a beam wind of 10 towards +x, automatic
// trim, the rudder centred.
TEST_F(BoatStepTest, GathersWayAndSettlesAtThePolarSpeed)
{
    LoadPolar();
    Frame(10); // the first frame: dt 0
    EXPECT_EQ(m_Boat->m_fSpeed, 0.0f);
    for (u32 i = 1; i <= 10; ++i)
    {
        Frame(100);
        EXPECT_NEAR(m_Boat->m_fSpeed, 0.02f * static_cast<f32>(i), 1e-5f) << i;
    }
    EXPECT_NEAR(m_Boat->m_fSpeed * CSceneToyBoat::DisplaySpeedScale, 0.3334f, 1e-4f);
    EXPECT_NEAR(Position().z, 0.11f, 1e-4f);
    EXPECT_NEAR(Position().x, 0.0f, 1e-5f);

    // Settled: the speed holds the polar speed, which the centred rudder's
    // slow turn towards the wind lowers only a little.
    for (u32 i = 0; i < 400; ++i)
        Frame(100);
    EXPECT_EQ(m_Boat->m_fRudderDrag, 1.0f);
    for (u32 i = 0; i < 50; ++i)
    {
        Frame(100);
        EXPECT_NEAR(m_Boat->m_fSpeed, m_Boat->m_fPolarSpeed, 1e-5f);
        EXPECT_NEAR(m_Boat->m_fSpeed, 6.5143f, 5e-3f);
    }

    // The rudder moved and back: its drag stays and slows the boat.
    m_Boat->SetTargetAngleBarre(0.1f);
    Frame(100);
    m_Boat->SetTargetAngleBarre(0.0f);
    Frame(100);
    EXPECT_NEAR(m_Boat->m_fRudderDrag, 0.99241f, 1e-5f);
    for (u32 i = 0; i < 100; ++i)
        Frame(100);
    EXPECT_NEAR(m_Boat->m_fSpeed, m_Boat->m_fPolarSpeed * 0.99241f, 1e-4f);
    EXPECT_NEAR(m_Boat->m_fSpeed, 6.4649f, 5e-3f);
}

// Head to wind the polar gives 0: a moving boat slows at
// InertieBateauDeceleration x (0.02 x wind + 0.4) a second and never goes
// backwards. Once it has lost its steerage way (a quarter of the best
// upwind polar speed, 6 here) the wind blows the bow off; exactly head to
// wind, with the rudder centred, to port, and the boat gathers way again.
TEST_F(BoatStepTest, HeadToWindSlowsThenFallsOff)
{
    LoadPolar();
    m_Boat->m_fVentDir = 0.0f;
    Frame(10);
    m_Boat->m_fSpeed = 2.0f;
    Frame(100);
    EXPECT_NEAR(m_Boat->m_fIncidentWindDir, 0.0f, 1e-6f);
    EXPECT_NEAR(m_Boat->m_fPolarSpeed, 0.01f, 1e-6f);
    EXPECT_NEAR(2.0f - m_Boat->m_fSpeed, 0.036f, 1e-5f);
    EXPECT_FLOAT_EQ(m_Boat->m_fYawStep, m_Boat->m_fSpeed * 0.1f / 60000.0f)
        << "under way: only the rudder turns it";
    f32 slowest = m_Boat->m_fSpeed;
    for (u32 i = 0; i < 150; ++i)
    {
        Frame(100);
        EXPECT_GE(m_Boat->m_fSpeed, 0.0f);
        slowest = std::min(slowest, m_Boat->m_fSpeed);
    }
    EXPECT_LT(slowest, 1.0f);
    // It settles about where the polar gives the steerage way (12.5
    // degrees), as the fall-off fades out.
    EXPECT_LT(m_Boat->m_fIncidentWindDir, -10.0f * Pi / 180.0f) << "fell off to port";
    EXPECT_GT(m_Boat->m_fSpeed, 1.4f) << "and gathered way";
}

namespace
{
// A polar shaped as the game's, one curve at wind 20 (mirrored over
// [0, 2 pi]): from 30 degrees in to head to wind the speed falls straight
// from 3.73 to none; 9.61 close-hauled at 45 degrees (5.77 once scaled).
const char* const DeadAnglePolar =
    "VPP_FILE 1 20 25 0 0 0.523599 3.73 0.575959 3.73 0.628319 6.16 0.680678 7.74 0.733038 8.83 "
    "0.785398 9.61 0.872665 10.43 1.047198 11.24 1.570796 11.97 2.094395 11.3 2.617994 9.35 3.141593 8.35 "
    "3.665191 9.35 4.188790 11.3 4.712389 11.97 5.235988 11.24 5.410521 10.43 5.497787 9.61 5.550147 8.83 "
    "5.602507 7.74 5.654867 6.16 5.707227 3.73 5.759587 3.73 6.283185 0 0 0 "
    "1 10 2 0 5 6.283185 5 0 0";
constexpr f32 Degree = CSceneToyBoat::Pi / 180.0f;
} // namespace

// Close-hauled at 44 degrees on starboard at the polar speed, the helm put
// over to head up: let go after two seconds of the key (the rudder stays at
// -0.6, the turn too wide to carry the boat through the wind on its way),
// held through the tack as the player's key does (0.3 a second to the
// stop), or hard over at once as the computer helm does. Each boat gets
// through the wind and sails on port tack within 30 s.
TEST_F(BoatStepTest, LuffingThroughTheWindReachesTheOtherTack)
{
    struct SCase
    {
        const char* m_Name;
        f32 m_Rate; // rudder per second while the key is held
        f32 m_Helm; // where the rudder target stops
    };
    const SCase cases[] = {
        {"let go at -0.6", 0.3f, -0.6f},
        {"held through", 0.3f, -0.8726f},
        {"hard over", 100.0f, -0.8726f},
    };
    m_Polar->SetText(DeadAnglePolar);
    m_Boat->SetVppFile(m_Polar.Get());
    m_Boat->m_fVentDir = 44.0f * Degree;
    m_Boat->m_fVentIntense = 19.7f;
    Frame(10);
    for (const SCase& c : cases)
    {
        Place(0.0f);
        m_Boat->m_fSpeed = 5.64f;
        m_Boat->SetTargetAngleBarre(0.0f);
        m_Boat->m_fAngleBarre = 0.0f;
        f32 leastSpeed = m_Boat->m_fSpeed;
        bool sailing = false;
        for (u32 i = 0; i < 600 && !sailing; ++i)
        {
            m_Boat->SetTargetAngleBarre(std::max(m_Boat->m_fTargetAngleBarre - c.m_Rate * 0.05f, c.m_Helm));
            Frame(50);
            leastSpeed = std::min(leastSpeed, m_Boat->m_fSpeed);
            sailing = m_Boat->m_fIncidentWindDir < -30.0f * Degree && m_Boat->m_fSpeed > 2.0f;
        }
        EXPECT_TRUE(sailing) << c.m_Name << ": incident " << m_Boat->m_fIncidentWindDir / Degree << " speed "
                             << m_Boat->m_fSpeed;
        EXPECT_FALSE(m_Boat->m_bStarboardWind) << c.m_Name;
        EXPECT_LT(leastSpeed, 2.0f) << c.m_Name << ": the tack costs way";
    }
}

// Stopped within the dead angle: the bow blows off to the side the rudder
// turns, or with the rudder centred away from the wind, until the boat has
// steerage way; the rudder then steers it clear of the dead angle.
TEST_F(BoatStepTest, StoppedInIronsFallsOffAndSteersAgain)
{
    struct SCase
    {
        f32 m_Incident; // wind angle at the start, positive to starboard
        f32 m_Rudder;
        u32 m_Starboard; // the side it falls off to
    };
    const SCase cases[] = {
        {0.0f, 0.0f, 0},           {2.0f * Degree, 0.0f, 1},  {-2.0f * Degree, 0.0f, 0},
        {2.0f * Degree, -0.4f, 0}, {-2.0f * Degree, 0.4f, 1}, {0.0f, 0.4f, 1},
    };
    m_Polar->SetText(DeadAnglePolar);
    m_Boat->SetVppFile(m_Polar.Get());
    m_Boat->m_fVentIntense = 19.7f;
    Frame(10);
    for (const SCase& c : cases)
    {
        const std::string name = std::to_string(c.m_Incident / Degree) + " " + std::to_string(c.m_Rudder);
        m_Boat->m_fVentDir = c.m_Incident;
        Place(0.0f);
        m_Boat->m_fSpeed = 0.0f;
        m_Boat->m_fTargetAngleBarre = m_Boat->m_fAngleBarre = c.m_Rudder;
        for (u32 i = 0; i < 300; ++i)
            Frame(50);
        const f32 way = CSceneToyBoat::IronsSpeedFraction * m_Boat->GetPolarSpeedForEfficiency();
        EXPECT_EQ(m_Boat->m_bStarboardWind, c.m_Starboard) << name;
        EXPECT_GT(std::fabs(m_Boat->m_fIncidentWindDir), 15.0f * Degree) << name;
        EXPECT_GT(m_Boat->m_fSpeed, way) << name;

        // Bearing away on the side it fell off to clears the dead angle.
        m_Boat->SetTargetAngleBarre(c.m_Starboard ? 0.5f : -0.5f);
        for (u32 i = 0; i < 200; ++i)
            Frame(50);
        EXPECT_GT(std::fabs(m_Boat->m_fIncidentWindDir), 40.0f * Degree) << name;
        EXPECT_GT(m_Boat->m_fSpeed, 2.0f) << name;
    }
}

// The fall-off touches no boat that can sail or steer: it needs no way, the
// sails not drawing, the wind forward of the beam, and no engine, capsize
// or calm; and it only tops the rudder's own turn up to its rate.
TEST_F(BoatStepTest, IronsFallOffOnlyWithoutWayOrDrive)
{
    struct SCase
    {
        const char* m_Name;
        f32 m_Speed, m_Polar, m_Incident, m_Wind, m_Rudder, m_Arc;
        u32 m_Capsized, m_Motor;
        f32 m_Step; // for a 0.1 s step, with a best upwind speed of 6
    };
    const SCase cases[] = {
        {"stopped, centred, port", 0.0f, 0.0f, -0.01f, 10.0f, 0.0f, 0.0f, 0, 0, 0.015f},
        {"stopped, centred, starboard", 0.0f, 0.0f, 0.01f, 10.0f, 0.0f, 0.0f, 0, 0, -0.015f},
        {"positive rudder", 0.0f, 0.0f, -0.01f, 10.0f, 0.2f, 0.0f, 0, 0, -0.015f},
        // Half the steerage way and the polar at half the sails' drawing
        // point: a quarter of the rate.
        {"half way, half drive", 0.75f, 1.5f, 0.2f, 10.0f, 0.0f, 0.0f, 0, 0, -0.00375f},
        {"topped up", 0.0f, 0.0f, 0.01f, 10.0f, 0.3f, -0.01f, 0, 0, -0.005f},
        {"rudder turns faster", 0.0f, 0.0f, 0.01f, 10.0f, 0.3f, -0.02f, 0, 0, 0.0f},
        {"steerage way", 1.5f, 0.0f, 0.01f, 10.0f, 0.0f, 0.0f, 0, 0, 0.0f},
        {"sails drawing", 0.0f, 3.0f, 0.6f, 10.0f, 0.0f, 0.0f, 0, 0, 0.0f},
        {"wind abaft the beam", 0.0f, 0.0f, 2.0f, 10.0f, 0.0f, 0.0f, 0, 0, 0.0f},
        {"calm", 0.0f, 0.0f, 0.01f, 0.0f, 0.0f, 0.0f, 0, 0, 0.0f},
        {"capsized", 0.0f, 0.0f, 0.01f, 10.0f, 0.0f, 0.0f, 1, 0, 0.0f},
        {"engine", 0.0f, 0.0f, 0.01f, 10.0f, 0.0f, 0.0f, 0, 1, 0.0f},
    };
    for (const SCase& c : cases)
    {
        m_Boat->m_fSpeed = c.m_Speed;
        m_Boat->m_fPolarSpeed = c.m_Polar;
        m_Boat->m_fPolarSpeedEfficacite = 6.0f;
        m_Boat->m_fIncidentWindDir = c.m_Incident;
        m_Boat->m_bStarboardWind = c.m_Incident > 0.0f ? 1 : 0;
        m_Boat->m_bUpwindByAngle = std::fabs(c.m_Incident) < HalfPi ? 1 : 0;
        m_Boat->m_fVentIntense = c.m_Wind;
        m_Boat->m_fAngleBarre = c.m_Rudder;
        m_Boat->m_bCapsized = c.m_Capsized;
        m_Boat->m_bMoteur = c.m_Motor;
        EXPECT_NEAR(m_Boat->ComputeIronsYawStep(0.1f, c.m_Arc), c.m_Step, 1e-6f) << c.m_Name;
    }
    m_Boat->m_fPolarSpeedEfficacite = 0.01f; // no polar table
    m_Boat->m_bCapsized = m_Boat->m_bMoteur = 0;
    m_Boat->m_fVentIntense = 10.0f;
    EXPECT_EQ(m_Boat->ComputeIronsYawStep(0.1f, 0.0f), 0.0f);
}

TEST_F(BoatStepTest, PositiveRudderTurnsTheHeadingDown)
{
    LoadPolar();
    m_Boat->m_bMoteur = 1;
    Frame(10);
    Frame(100);
    const f32 h0 = m_Boat->m_fHeading;
    m_Boat->SetTargetAngleBarre(0.3f);
    for (u32 i = 0; i < 5; ++i)
        Frame(100);
    EXPECT_LT(m_Boat->m_fRayonGiration, 0.0f);
    // Heading wraps into [0, 2 pi]: a small turn down reads just under 2 pi.
    const f32 turned = m_Boat->m_fHeading - (m_Boat->m_fHeading > Pi ? 2.0f * Pi : 0.0f) - h0;
    EXPECT_LT(turned, -0.01f);
}
