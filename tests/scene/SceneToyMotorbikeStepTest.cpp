/*
 * Drives the motorbike's simulation one 10 ms step at a time in a bare zone. It checks the engine
 * rise, drive and brake forces, sideways grip, ground and wall classification, wheelies, falls,
 * steering, wheel spin, impacts and jumps against worked numbers. Contacts are written into the
 * main corpus before each Simulate and cleared after it, so a contact lasts exactly one step. The
 * tests read back the bike's state pair, step force and body velocity and location. State stream
 * reading is checked for slot choice, body placement and leaving the state unchanged on a
 * truncated read, and fuzz seeds are written for the toy chunk and state stream targets.
 */
#include "SalvorinPaths.h"
#include "SceneTestUtil.h"
#include "SceneToyMotorbikeTestUtil.h"
#include "boat/BoatArchiveTestUtil.h"
#include "foundation/FuzzSeed.h"
#include "hms/HmsContact.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsZone.h"
#include "scene/toys/SceneMotorbikeEnvMaterial.h"
#include "scene/toys/SceneToyMotorbike.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
using Bike = CSceneToyMotorbike;
using State = MotorbikeState;
// Pi in single precision, used for the expected angles.
constexpr f32 StepPi = 3.14159265f;

// A bike of the mass with its two wheel spheres, tuned as at its first scene
// entry, a point body placed at the origin of a zone; contacts are written
// into its main placement's list before each step.
class CMotorbikeStepTest : public testing::Test
{
protected:
    // The class registry is initialised once, before any fixture creates a bike.
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    // The mass defaults to 10, the mass the worked forces below assume. SetDefaultTuning gives the
    // tuning values the expectations are computed from.
    explicit CMotorbikeStepTest(f32 mass = 10.f) : m_Zone(new CHmsZone), m_Bike(new Bike)
    {
        m_Bike->SetSolid(CMwNodRef<CPlugSolid>(NewMotorbikeSolid(0.35f, mass)).Get());
        m_Bike->SetDefaultTuning();
        m_Bike->GetItem()->SetDynamicType(EHmsDynamicType_Point);
        m_Zone->AddItem(m_Bike->GetItem(), SceneAt(0, 0, 0));
    }
    // The item leaves its zones before the zone and bike references are released.
    ~CMotorbikeStepTest() override { m_Bike->GetItem()->DetachFromZones(); }

    CHmsCorpus& Corpus() { return *m_Bike->GetItem()->GetMainCorpus(); }
    CHmsDynaBody& Body() { return *Corpus().GetBody(); }
    // The mass is written on the item's solid, which the next step reads. The sideways grip limit
    // scales with it.
    void SetMass(f32 mass) { m_Bike->GetItem()->GetSolid()->GetMassProperties().m_Mass = mass; }
    // A contact of the normal (bike axes) on a surface of that material word.
    void Touch(const GmVec3& normal, u16 material = 0, CPlugTree* own = nullptr, u32 strength = 0)
    {
        CHmsContact contact;
        // The own tree marks which part of the bike touched; the front sphere node makes it a
        // front wheel contact.
        contact.m_OwnTree = own;
        contact.m_Normal = normal;
        contact.m_OtherSurfaceId = material;
        // The strength travels in the reserved word, which the step reads as the contact's impact
        // strength.
        contact.m_Reserved = strength;
        Corpus().GetContacts().Add(contact);
    }
    void Ground() { Touch({0.f, 1.f, 0.f}); }
    // One 10 ms step at the time; the contacts are those of the step.
    void Step(u32 now)
    {
        // Because contacts are cleared after every step, a test must call Ground or Touch again
        // before each step to stay in contact.
        m_Bike->Simulate(now, 10);
        Corpus().ClearContacts();
    }
    const State& Current() const { return m_Bike->m_CurrentState; }

    CMwNodRef<CHmsZone> m_Zone;
    CMwNodRef<Bike> m_Bike;
};

TEST_F(CMotorbikeStepTest, FullGasAtStandstillRaisesTheEngineAndDrivesForward)
{
    m_Bike->m_InputGas = 1.f;
    const f32 rpmMax = m_Bike->m_Engine.m_RPMMax;
    const f32 r = m_Bike->m_BackWheelRadius;
    for (u32 k = 1; k <= 50; ++k)
    {
        Ground();
        Step(1000 + 10 * k);
        const f32 t = 0.01f * static_cast<f32>(k);
        // The engine approaches RPMMax as a first-order rise at rate 0.35 per second. At t = 0.5
        // this gives RPMMax × (1 - e^-0.175), about 0.16 RPMMax.
        ASSERT_NEAR(m_Bike->m_Engine.GetValue(), rpmMax * (1.f - std::exp(-0.175f * 2.f * t)), 0.05f) << k;
    }
    // The state holds the engine speed of the step's start; D is 100 N each.
    const f32 D = r * Current().m_EngineSpeed * StepPi / 30.f;
    // The expected time is 0.49 rather than 0.5, because the state holds the engine speed from the
    // start of the last step.
    EXPECT_NEAR(Current().m_EngineSpeed, rpmMax * (1.f - std::exp(-0.175f * 2.f * 0.49f)), 0.02f);
    EXPECT_NEAR(m_Bike->GetStepForce().z, 100.f * D, 0.1f);
    // Driving straight ahead gives no sideways force.
    EXPECT_NEAR(m_Bike->GetStepForce().x, 0.f, 1e-4f);
    EXPECT_TRUE(Current().Has(State::Flag_OnGround));
    EXPECT_FALSE(Current().Has(State::Flag_Skidding));
}

TEST_F(CMotorbikeStepTest, FullBrakeAtSpeedIsLimitedAndSkids)
{
    // The bike moves at 20 m/s forward.
    Body().SetLinearVelocity({0.f, 0.f, 20.f});
    m_Bike->m_InputBrake = 1.f;
    Ground();
    Step(1000);
    // D = -(1 + 6.5) x 20 = -150, limited to -10 - 40 x 0.5.
    EXPECT_NEAR(m_Bike->GetStepForce().z, 100.f * -30.f, 0.05f);
    EXPECT_TRUE(Current().Has(State::Flag_Skidding));
    EXPECT_EQ(Current().m_ForwardSpeed, 20.f);
    // Braking sets the engine's decay factor to 3.
    EXPECT_EQ(m_Bike->m_Engine.m_DecaySpeedFactor, 3.f);
    EXPECT_EQ(Current().m_Brake, 1.f);
}

TEST_F(CMotorbikeStepTest, SidewaysSpeedIsHeldByTheHeavierBikeOnly)
{
    // L = 500 against Lmax = tan(pi/3) x 35 m: 606 at 10 kg, 303 at 5 kg.
    for (const f32 mass : {10.f, 5.f})
    {
        SCOPED_TRACE(mass);
        SetMass(mass);
        Body().SetLinearVelocity({1.f, 0.f, 0.f});
        Ground();
        Step(1000);
        const f32 lmax = std::tan(StepPi / 3.f) * 35.f * mass;
        const bool holds = mass == 10.f;
        EXPECT_EQ(Current().Has(State::Flag_Skidding), !holds);
        // At 10 kg the full counter-force of -500 holds. At 5 kg the force is capped at -Lmax, the
        // bike skids and the skid time is stamped with the step's time.
        EXPECT_NEAR(m_Bike->GetStepForce().x, holds ? -500.f : -lmax, 0.05f);
        EXPECT_EQ(m_Bike->m_LastSkidTime, holds ? 0u : 1000u);
    }
}

TEST_F(CMotorbikeStepTest, SteepContactsAreGroundOnlyOnClassZeroOrWithinTheTolerance)
{
    const auto at = [](f32 degrees)
    {
        // The normal is tilted from up toward x by the given degrees.
        const f32 a = degrees * StepPi / 180.f;
        return GmVec3{std::sin(a), std::cos(a), 0.f};
    };
    const struct
    {
        f32 degrees;
        u16 material;
        u32 wallInEnv;
        bool ground;
    } cases[] = {{40.f, 0x0003, 1, true},
                 {40.f, 0x0103, 1, false},
                 {40.f, 0x0003, 0, false},
                 {20.f, 0x0103, 1, true},
                 {20.f, 0x0103, 0, true}};
    u32 now = 1000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        SCOPED_TRACE(c.material);
        m_Bike->m_IsWallInEnv = c.wallInEnv;
        now += 1000; // past the grace time and the wall delay of the case before
        // The last ground time is 500 ms before the step, which is past the grace time, so the
        // result comes from this step's contact alone.
        m_Bike->m_LastGroundContactTime = now;
        Touch(at(c.degrees), c.material);
        Step(now + 500);
        EXPECT_EQ(Current().Has(State::Flag_OnGround), c.ground);
        // A contact that is not ground counts as a wall and stamps the wall contact time.
        EXPECT_EQ(m_Bike->m_LastWallContactTime == now + 500, !c.ground);
        if (c.ground)
        {
            EXPECT_EQ(Current().m_GroundMaterial, 3u);
        }
    }
}

TEST_F(CMotorbikeStepTest, BrakeReleaseWithFullGasStartsAWheelieAndEasingTheGasEndsIt)
{
    m_Bike->m_InputGas = 1.f;
    m_Bike->m_InputBrake = 0.5f;
    Ground();
    Step(1000);
    EXPECT_FALSE(Current().Has(State::Flag_Wheeling));
    m_Bike->m_InputBrake = 0.f;
    Ground();
    // Releasing the brake while the gas is full starts the wheelie, with spring target 1.
    Step(1010);
    EXPECT_TRUE(Current().Has(State::Flag_Wheeling));
    EXPECT_EQ(m_Bike->m_WheelieSpring.m_Target, 1.f);
    Ground();
    Step(1020);
    EXPECT_TRUE(Current().Has(State::Flag_Wheeling)); // held by the flag
    EXPECT_GT(m_Bike->m_WheelieSpring.m_Value, 0.f);
    m_Bike->m_InputGas = 0.8f;
    Ground();
    // Gas below full ends the wheelie and sends the spring back to 0.
    Step(1030);
    EXPECT_FALSE(Current().Has(State::Flag_Wheeling));
    EXPECT_EQ(m_Bike->m_WheelieSpring.m_Target, 0.f);
}

TEST_F(CMotorbikeStepTest, SpeedAndAngleFallsHeadOnAboveTheSpeedOnWallsOnly)
{
    const struct
    {
        f32 kmh;
        u16 material;
        bool falls;
    } cases[] = {{60.f, 0x0100, true}, {40.f, 0x0100, false}, {60.f, 0x0000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kmh);
        SCOPED_TRACE(c.material);
        // Each case gets a fresh bike and zone, so a fall does not carry over into the next case.
        CMwNodRef<Bike> bike(new Bike);
        bike->SetDefaultTuning();
        bike->m_FallCondition = Bike::FallCondition_SpeedAndAngle;
        bike->GetItem()->SetDynamicType(EHmsDynamicType_Point);
        const CMwNodRef<CHmsZone> zone(new CHmsZone);
        zone->AddItem(bike->GetItem(), SceneAt(0, 0, 0));
        CHmsCorpus& corpus = *bike->GetItem()->GetMainCorpus();
        for (u32 step = 0; step < 2; ++step)
        {
            // The velocity is set before each of the two steps, so the second step sees the full
            // speed again.
            corpus.GetBody()->SetLinearVelocity({0.f, 0.f, c.kmh / 3.6f});
            CHmsContact wall;
            wall.m_Normal = GmVec3{0.f, 0.f, -1.f};
            wall.m_OtherSurfaceId = c.material;
            corpus.GetContacts().Add(wall);
            bike->Simulate(1000 + 10 * step, 10);
            corpus.ClearContacts();
        }
        EXPECT_EQ(bike->m_IsFallen, c.falls);
        if (c.falls)
        {
            // A fall stops the body.
            EXPECT_EQ(corpus.GetBody()->GetLinearVelocity(), (GmVec3{0.f, 0.f, 0.f}));
            // A fallen rider only checks impacts and spins the wheels down.
            const MotorbikeState before = bike->m_CurrentState;
            bike->Simulate(1020, 10);
            // The step still moves the current state into the previous slot and drops the ground
            // flag.
            EXPECT_EQ(bike->m_PreviousState.m_FrontWheelAngle, before.m_FrontWheelAngle);
            EXPECT_FALSE(bike->m_CurrentState.Has(State::Flag_OnGround));
        }
        bike->GetItem()->DetachFromZones();
    }
}

TEST_F(CMotorbikeStepTest, SteeringAgainstAWallAtStandstillTurnsOnTheSpot)
{
    for (const bool wall : {false, true})
    {
        SCOPED_TRACE(wall);
        Body().SetLinearVelocity({0.f, 0.f, 0.f});
        // The location is reset each pass, so both cases turn from the same heading.
        m_Bike->GetItem()->SetLocationInZone(GmIso4Identity, m_Zone.Get());
        m_Bike->m_InputSteer = 1.f;
        m_Bike->m_InputGas = 1.f;
        Ground();
        if (wall)
            Touch({0.f, 0.f, -1.f}, 0x0100);
        Step(2000);
        // k = 1 - gas = 0 against the wall: yaw = -0.8 x 1 x 0.01, a turn of 2 yaw about up.
        const GmVec3 forward = Body().GetNewerState().m_Location.m_Rot.GetColumn(2);
        // At standstill without a wall the bike does not turn. Against the wall, forward.x is
        // sin(-0.016).
        EXPECT_NEAR(forward.x, wall ? std::sin(-0.016f) : 0.f, 1e-5f);
        EXPECT_NEAR(forward.GetLength(), 1.f, 1e-5f);
        EXPECT_EQ(m_Bike->m_SteerRampValue, 1.f); // at standstill the ramp follows at once
    }
}

TEST_F(CMotorbikeStepTest, GroundIsKeptForTheGraceTimeAfterTheLastContact)
{
    Ground();
    Step(1000);
    EXPECT_TRUE(Current().Has(State::Flag_OnGround));
    // The grace time is 200 ms: the bike is still on the ground at 1199 and no longer at 1200.
    for (const auto& [now, on] : {std::pair{1100u, true}, std::pair{1199u, true}, std::pair{1200u, false}})
    {
        Step(now);
        EXPECT_EQ(Current().Has(State::Flag_OnGround), on) << now;
    }
    // In the air: the air control pushes against the steering.
    m_Bike->m_InputSteer = 0.5f;
    Step(1300);
    // In the air the force is -steer × 1000.
    EXPECT_NEAR(m_Bike->GetStepForce().x, -0.5f * 1000.f, 1e-3f);
    // Once ground is lost, the airborne spring targets 1.
    EXPECT_EQ(m_Bike->m_AirborneSpring.m_Target, 1.f);
}

TEST_F(CMotorbikeStepTest, FrontWheelContactsSpinTheWheel)
{
    Body().SetLinearVelocity({0.f, 0.f, 7.f});
    Touch({0.f, 1.f, 0.f}, 0, m_Bike->m_FrontSphereNode);
    Step(1000);
    EXPECT_EQ(m_Bike->m_FrontWheelContactTime, 1000u);
    // 7 m/s over radius 0.35 gives 20 rad/s, and one 10 ms step turns the wheel 0.2 rad.
    EXPECT_NEAR(m_Bike->m_FrontWheelSpinRate, 20.f, 1e-4f);
    EXPECT_NEAR(Current().m_FrontWheelAngle, 0.2f, 1e-5f);
    EXPECT_EQ(m_Bike->m_BackWheelSpinRate, 0.f); // the back wheel touched nothing
    // Angles wrap below a whole turn.
    m_Bike->m_CurrentState.m_FrontWheelAngle = 6.2f;
    Touch({0.f, 1.f, 0.f}, 0, m_Bike->m_FrontSphereNode);
    Step(1010);
    // 6.2 + 0.2 = 6.4, which wraps by one turn of 2π.
    EXPECT_NEAR(Current().m_FrontWheelAngle, 6.4f - 2.f * StepPi, 1e-4f);
}

TEST_F(CMotorbikeStepTest, ZeroTuningAndReversingStayFinite)
{
    // Reversing: the ramp takes trunc(400 / 77.8 x 10) = 51 steps.
    Body().SetLinearVelocity({0.f, 0.f, -10.f});
    Ground();
    Step(1000);
    m_Bike->m_InputSteer = 1.f;
    Ground();
    Step(1010);
    EXPECT_EQ(m_Bike->m_SteerRampSteps, 51u);
    EXPECT_NEAR(m_Bike->m_SteerRampValue, 10.f / 51.f, 1e-5f);

    const f32 zero = 0.f;
    // Zero is written through the member interface, as loading a tuning would do.
    for (u32 id : {Bike::Member_MaxSpeed, Bike::Member_RPMMax, Bike::Member_RPMCoef})
        EXPECT_EQ(MemberSet(*m_Bike, id, &zero), MwParam_Ok);
    m_Bike->m_InputGas = 1.f;
    for (const u32 constrained : {0u, 1u})
    {
        m_Bike->m_IsConstrainedSteerRadius = constrained;
        for (u32 k = 0; k < 20; ++k)
        {
            // The velocity alternates forward and back with sideways slip, and the brake is
            // applied every third step.
            Body().SetLinearVelocity({0.5f, 0.f, k % 2 ? 5.f : -5.f});
            m_Bike->m_InputBrake = k % 3 == 0 ? 1.f : 0.f;
            Ground();
            Step(1100 + 10 * k + 1000 * constrained);
            const GmVec3 f = m_Bike->GetStepForce();
            ASSERT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z)) << k;
            const GmIso4& at = Body().GetNewerState().m_Location;
            for (f32 value : at.m_Rot.m)
                ASSERT_TRUE(std::isfinite(value));
            ASSERT_TRUE(std::isfinite(Current().m_EngineSpeed));
            ASSERT_TRUE(std::isfinite(m_Bike->m_SteerRampValue));
            ASSERT_TRUE(std::isfinite(Current().m_Lean));
        }
    }
    EXPECT_EQ(m_Bike->m_CurrentSteerRadius, m_Bike->m_SteerRadiusMax); // s at its limit 1 moving forward
}

TEST_F(CMotorbikeStepTest, SecondVersionAndZombiesAreLeftToTheRigidBody)
{
    m_Bike->m_CurrentState.m_Lean = 0.5f;
    m_Bike->m_MotoVersion = Bike::MotoVersion_V2;
    m_Bike->m_InputGas = 1.f;
    Ground();
    Step(1000);
    EXPECT_EQ(m_Bike->m_PreviousState.m_Lean, 0.5f);
    EXPECT_EQ(Current().m_Lean, 0.5f);
    // The second version applies no step force and changes no lean: both slots hold 0.5.
    EXPECT_EQ(m_Bike->GetStepForce(), (GmVec3{0.f, 0.f, 0.f}));
    m_Bike->m_MotoVersion = Bike::MotoVersion_V1;
    m_Bike->m_PreviousState.m_Lean = 0.25f;
    m_Bike->SetZombie(true);
    Step(1010);
    // A zombie's step does not shift the states, so the previous lean stays 0.25.
    EXPECT_EQ(m_Bike->m_PreviousState.m_Lean, 0.25f);
}

TEST_F(CMotorbikeStepTest, TheFirstContactAboveImpactMinIsTheImpactAndJumpsFollowTheNormal)
{
    Ground();
    Touch({0.f, 1.f, 0.f}, 0, nullptr, 300); // not above
    Touch({0.f, 1.f, 0.f}, 0, nullptr, 400);
    // 300 is not above ImpactMin. 400 is the first contact above it, so 900, though stronger, is
    // ignored.
    Touch({0.f, 1.f, 0.f}, 0, nullptr, 900);
    Step(1000);
    EXPECT_EQ(m_Bike->m_LastImpactStrength, 400.f);

    // A jump: the impulse KJump along the follow-normal spring, consumed.
    m_Bike->m_JumpRequested = true;
    Ground();
    Step(1010);
    EXPECT_FALSE(m_Bike->m_JumpRequested);
    // KJump of 1000 N s on 10 kg would give 100 m/s; the test only requires more than half of
    // that.
    EXPECT_GT(Body().GetLinearVelocity().y, 50.f); // 1000 N s on 10 kg
}

TEST_F(CMotorbikeStepTest, StatesReadIntoTheirSlotsAndTheBody)
{
    MotorbikeState state;
    // Rotation entries m[2] = 1 and m[6] = -1 are the values checked after reading.
    state.m_Location.m_Rot = GmMat3{{0.f, 0.f, 1.f, 0.f, 1.f, 0.f, -1.f, 0.f, 0.f}};
    state.m_ForwardSpeed = 12.f;
    CClassicBufferMemory stream;
    state.Write(stream);
    state.Write(stream);
    state.Write(stream);
    stream.Rewind();
    m_Bike->ReadStateNow(stream); // first: the previous state
    EXPECT_EQ(m_Bike->m_PreviousState.m_ForwardSpeed, 12.f);
    EXPECT_EQ(Body().GetOlderState().m_Location.m_Rot.m[2], 1.f);
    EXPECT_FALSE(m_Bike->m_IsSoundTransitionsPending);
    m_Bike->ReadState(stream, 0, 2); // another kind: nothing read
    // One state takes 116 bytes, so the stream stays just after the first state.
    EXPECT_EQ(stream.GetPosition(), 116u);
    m_Bike->ReadState(stream, 0, 1);
    EXPECT_EQ(m_Bike->m_CurrentState.m_ForwardSpeed, 12.f);
    EXPECT_EQ(Body().GetNewerState().m_Location.m_Rot.m[6], -1.f);
    EXPECT_TRUE(m_Bike->m_IsSoundTransitionsPending);
    const MotorbikeState kept = m_Bike->m_CurrentState;
    stream.Rewind();
    CClassicBufferMemory cut;
    // 100 bytes is shorter than one state.
    cut.Write(stream.GetData(), 100);
    cut.Rewind();
    EXPECT_THROW(m_Bike->ReadState(cut, 0, 1), CClassicBufferException);
    // A failed read leaves the current state byte-for-byte unchanged.
    EXPECT_EQ(std::memcmp(&kept, &m_Bike->m_CurrentState, sizeof(kept)), 0);
}

// The index of a class in the toy chunk target's list, read from its source.
u32 ToyChunkIndex(const char* className)
{
    std::ifstream in(std::string(SALVORIN_TEST_DATA) + "/../../fuzz/scene_toy_chunks.cpp");
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    const size_t begin = source.find("s_ToyClasses[] = {");
    const size_t end = source.find("};", begin);
    const std::string list = source.substr(begin, end - begin);
    // If the class is missing, at is npos and the loop counts every entry; the EXPECT_NE records
    // the failure.
    const size_t at = list.find(std::string(className) + "::ClassId");
    EXPECT_NE(at, std::string::npos) << className;
    u32 index = 0;
    // The index is the number of ::ClassId entries before the class's own entry.
    for (size_t pos = list.find("::ClassId"); pos < at; pos = list.find("::ClassId", pos + 1))
        ++index;
    return index;
}

class CMotorbikeSeedTest : public CBoatArchiveTest
{
};

// Seeds of the toy chunk target: a new bike and a material, saved and loaded.
TEST_F(CMotorbikeSeedTest, ToyChunkSeedsLoadBack)
{
    CMwNodRef<Bike> bike(new Bike);
    bike->GetMaterial(1)->m_Grip = 0.5f;
    CMwNodRef<CSceneMotorbikeEnvMaterial> material(new CSceneMotorbikeEnvMaterial);
    material->m_LinearSlowing = 3.f;
    const struct
    {
        CMwNod* nod;
        const char* className;
        const char* name;
    } seeds[] = {{bike.Get(), "CSceneToyMotorbike", "motorbike-new"},
                 {material.Get(), "CSceneMotorbikeEnvMaterial", "motorbike-material-slowing"}};
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE(seed.name);
        const u32 index = ToyChunkIndex(seed.className);
        EXPECT_GT(index, 17u);
        const std::string bytes = Save(seed.nod);
        // The index, as a one-byte prefix, selects the class in the toy chunk target.
        WriteFuzzSeed(seed.name, bytes.data(), bytes.size(), std::string(1, static_cast<char>(index)));
        const CMwNodRef<CMwNod> back = Load(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetClassId(), seed.nod->GetClassId());
    }
}

TEST(CMotorbikeStateSeeds, StatesReadBackIntoTheirSlots)
{
    CMwClassInfo::InitAll();
    CMwNodRef<Bike> bike(new Bike);
    MotorbikeState state;
    state.m_GroundMaterial = 2;
    state.m_Flags = State::Flag_OnGround;
    CClassicBufferMemory stream;
    state.Write(stream);
    // These values set high flag bits next to the skidding flag, and a ground material past the
    // table.
    state.m_Flags = 0xFFFFFFF0u | State::Flag_Skidding;
    state.m_GroundMaterial = 40;
    state.Write(stream);
    const std::string prefix(1, '\1');
    WriteFuzzSeed("motorbike_state_two", stream.GetData(), stream.GetSize(), prefix);
    // 60 bytes cuts the first state in the middle.
    WriteFuzzSeed("motorbike_state_short", stream.GetData(), 60, prefix);
    // Offset 116 is the start of the second state.
    WriteFuzzSeed("motorbike_state_high_flags", static_cast<const u8*>(stream.GetData()) + 116, 116, prefix);
    // Seeds of the state stream target: two states, a short one, high flag bits.
    stream.Rewind();
    bike->ReadState(stream, 0, 1);
    // With these arguments the second state lands in the previous slot.
    bike->ReadState(stream, 1, 0);
    EXPECT_EQ(bike->m_CurrentState.m_GroundMaterial, 2u);
    EXPECT_EQ(bike->m_PreviousState.m_Flags, static_cast<u32>(State::Flag_Skidding));
    // Of the high bits only the skidding flag survives, and material 40 reads back as 0.
    EXPECT_EQ(bike->m_PreviousState.m_GroundMaterial, 0u);
}
} // namespace
