/*
 * Tests of the wheeled vehicle's physics step, which binds wheels from a solid's named nodes, sets
 * mass and inertia, and computes drive, steering, yaw, absorber contacts and wheel spin.
 * CVehicleStepTest places a four-sphere buggy of mass 800 in a CHmsZone and resets it; tests then
 * change the tuning through T, feed ground contacts with Touch and call PhysicsStep. Contacts must
 * be fed before the step, which uses and then clears the contact records when the physics flag is
 * set. Applied sums the forces after the first so that only the wheel and drive forces are
 * compared. The last fixture checks that the Fume model is instantiated only while the vehicle is
 * in a scene.
 */
#include "../hms/HmsCollisionWorld.h"
#include "SceneTestUtil.h"
#include "boat/BoatArchiveTestUtil.h"
#include "hms/HmsContact.h"
#include "hms/HmsZone.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneToyVehicle.h"
#include "scene/toys/SceneToyVehicleTuning.h"
#include "scene/toys/SceneToyVehicleTunings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Tuning = CSceneToyVehicleTuning;
using Vehicle = CSceneToyVehicle;

// A root with the four buggy wheel nodes, each a sphere of the radius; the
// front wheels 1.5 m ahead, the back ones 1.5 m behind, 0.8 m to each side.
CPlugSolid* NewBuggySolid(f32 radius)
{
    // The names and places are in the order wheel 0 to 3, so wheels 0 and 1 are the front ones.
    CPlugTree* root = new CPlugTree;
    const char* names[] = {"WheelFrontLeft", "WheelFrontRight", "WheelBackRight", "WheelBackLeft"};
    const GmVec3 places[] = {
        {-0.8f, 0.5f, 1.5f}, {0.8f, 0.5f, 1.5f}, {0.8f, 0.5f, -1.5f}, {-0.8f, 0.5f, -1.5f}};
    for (u32 i = 0; i < 4; ++i)
    {
        CPlugTree* wheel = NewShapeTree(GmSurfType_Sphere, {radius, radius, radius});
        wheel->SetIdName(names[i]);
        wheel->SetLocationTranslation(places[i]);
        root->AddChild(wheel);
    }
    // The solid gets a mass of 800.
    return NewSolid(root, 800.f);
}

class CVehicleStepTest : public testing::Test
{
protected:
    // The class infos are initialized once for the whole suite, before any fixture builds a
    // vehicle.
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    CVehicleStepTest() : m_Zone(new CHmsZone), m_Vehicle(new Vehicle)
    {
        m_Vehicle->SetSolid(CMwNodRef<CPlugSolid>(NewBuggySolid(0.3f)).Get());
        m_Vehicle->SetBuggy();
        m_Zone->AddItem(m_Vehicle->GetItem(), SceneAt(0, 0, 0));
        // ResetVehicle puts the absorbers at their rest length before any contact is fed.
        m_Vehicle->ResetVehicle();
    }

    Tuning& T() { return *m_Vehicle->GetCurrentTuning(); }
    // A contact of the ground under wheel i.
    void Touch(u32 i, u16 material = 0, f32 separationY = 0.f, f32 velocityY = 0.f)
    {
        CHmsContact contact;
        contact.m_OwnTree = m_Vehicle->GetWheel(i).m_CollisionNode;
        contact.m_Normal = GmVec3{0.f, 1.f, 0.f};
        // The contact point lies one wheel radius, 0.3, below the wheel's force point.
        contact.m_Point = m_Vehicle->GetWheel(i).m_ForcePoint - GmVec3{0.f, 0.3f, 0.f};
        // The separation and relative velocity are only along y; OnContact may rewrite both, and
        // m_Last keeps the rewritten copy.
        contact.m_Separation = GmVec3{0.f, separationY, 0.f};
        contact.m_RelativeVelocity = GmVec3{0.f, velocityY, 0.f};
        contact.m_OtherSurfaceId = material;
        contact.m_Accepted = 1;
        m_Vehicle->OnContact(&contact);
        m_Last = contact;
    }
    void TouchAll(u16 material = 0)
    {
        for (u32 i = 0; i < 4; ++i)
            Touch(i, material);
    }
    void SetVelocity(const GmVec3& v, const GmVec3& w = {0.f, 0.f, 0.f})
    {
        m_Vehicle->GetItem()->SetLinearVelocity(v);
        m_Vehicle->GetItem()->SetAngularVelocity(w);
    }
    GmVec3 Linear() const
    {
        GmVec3 v;
        m_Vehicle->GetItem()->GetLinearVelocity(v);
        return v;
    }
    GmVec3 Angular() const
    {
        GmVec3 w;
        m_Vehicle->GetItem()->GetAngularVelocity(w);
        return w;
    }
    // The sum of the recorded forces past the first (the body's own).
    GmVec3 Applied() const
    {
        GmVec3 sum{0.f, 0.f, 0.f};
        const auto& forces = m_Vehicle->GetForces();
        // The loop starts at index 1, which skips the body's own force.
        for (u32 i = 1; i < forces.GetCount(); ++i)
            sum += forces[i].m_Force;
        return sum;
    }

    CMwNodRef<CHmsZone> m_Zone;
    CMwNodRef<Vehicle> m_Vehicle;
    CHmsContact m_Last;
};

TEST_F(CVehicleStepTest, SetBuggyBindsFourSphereWheels)
{
    ASSERT_EQ(m_Vehicle->GetWheelCount(), 4u);
    for (u32 i = 0; i < 4; ++i)
    {
        const Vehicle::SWheel& wheel = m_Vehicle->GetWheel(i);
        SCOPED_TRACE(i);
        ASSERT_NE(wheel.m_CollisionNode, nullptr);
        EXPECT_EQ(wheel.m_Radius, 0.3f);
        // Only the front wheels, 0 and 1, are driven and steered.
        EXPECT_EQ(wheel.m_IsDriven, i < 2 ? 1u : 0u);
        EXPECT_EQ(wheel.m_IsSteering, i < 2 ? 1u : 0u);
        EXPECT_EQ(wheel.m_Kind, Vehicle::EWheelKind_Absorber);
        const auto* surface = static_cast<const CPlugSurfaceGeom*>(wheel.m_CollisionNode->GetSurface());
        EXPECT_EQ(surface->GetMaterialWord(), T().m_TireMaterial);
        // The surface's half extent is the radius 0.3 plus 2.0.
        EXPECT_EQ(surface->GetBBox().m_HalfSize.x, 2.3f);
        EXPECT_EQ(m_Vehicle->FindWheelByCollisionNode(wheel.m_CollisionNode), static_cast<s32>(i));
    }
    EXPECT_EQ(T().m_AbsorbingValKi, 50.f);
    const GmMassProperties& mass = m_Vehicle->GetItem()->GetSolid()->GetMassProperties();
    EXPECT_EQ(mass.m_Mass, 800.f);
    EXPECT_NEAR(mass.m_CentreOfMass.x, 0.f, 1e-6f);
    // The wheels sit at y 0.5, and the centre of mass lies 0.3 below that, at 0.2.
    EXPECT_NEAR(mass.m_CentreOfMass.y, 0.2f, 1e-6f); // 0.3 below the wheels' mean height
    EXPECT_NEAR(mass.m_CentreOfMass.z, 0.f, 1e-6f);
    // The box inverse inertia of mass 1 and half extents 0.5: 12 / 2 on each axis.
    EXPECT_FLOAT_EQ(mass.m_InverseInertia.m[0], 6.f);
    EXPECT_FLOAT_EQ(mass.m_InverseInertia.m[8], 6.f);
    T().m_InertiaHalfDiag = GmVec3{0.f, 0.f, 1.f};
    // With half extents (0, 0, 1) the z term divides by 0 and stays 0, while the x term uses full
    // extents 0 and 2: 1 × (0 + 4) / 12 = 1/3, inverse 3.
    m_Vehicle->UpdateInertiaParams();
    EXPECT_EQ(mass.m_InverseInertia.m[8], 0.f); // a zero denominator leaves the term 0
    EXPECT_FLOAT_EQ(mass.m_InverseInertia.m[0], 3.f);
}

TEST(CVehicleBind, SecondChildCarriesTheCollisionSurface)
{
    CMwClassInfo::InitAll();
    CPlugTree* root = new CPlugTree;
    CPlugTree* wheel = new CPlugTree;
    wheel->SetIdName("WheelFrontLeft");
    // The wheel node's first child has no surface; the collision surface is taken from the second
    // child.
    wheel->AddChild(new CPlugTree);
    CPlugSurfaceGeom* ellipsoid = new CPlugSurfaceGeom;
    ellipsoid->SetSurfType(GmSurfType_Ellipsoid);
    ellipsoid->SetRadii(GmVec3{0.2f, 0.45f, 0.6f});
    CPlugTree* second = new CPlugTree;
    second->SetSurface(ellipsoid);
    wheel->AddChild(second);
    root->AddChild(wheel);
    CMwNodRef<CPlugSolid> solid(NewSolid(root));
    CMwNodRef<Vehicle> vehicle(new Vehicle);
    vehicle->SetSolid(solid.Get());
    vehicle->SetMonoWheel();
    ASSERT_EQ(vehicle->GetWheelCount(), 1u);
    EXPECT_EQ(vehicle->GetWheel(0).m_CollisionNode, second);
    // The radius is the ellipsoid's y radius, 0.45, not the x or z radius.
    EXPECT_EQ(vehicle->GetWheel(0).m_Radius, 0.45f);
    EXPECT_EQ(ellipsoid->GetMaterialWord(), 9u); // TireMaterial after the set-up's 9
    // The default maximum speed equals 100 / 3.6 in float.
    EXPECT_FLOAT_EQ(vehicle->GetCurrentTuning()->m_MaxSpeed, 27.777779f);
}

TEST_F(CVehicleStepTest, AtRestWithoutInputNoDriveNoSideFrictionNoYaw)
{
    T().m_SideSlipFriction = 1.f;
    TouchAll();
    m_Vehicle->PhysicsStep(0.01f);
    const GmVec3 applied = Applied();
    EXPECT_EQ(applied.x, 0.f);
    EXPECT_EQ(applied.z, 0.f);
    EXPECT_EQ(Angular().y, 0.f);
    // The step clears the contact records that TouchAll fed.
    EXPECT_FALSE(m_Vehicle->HasWheelContact()); // records cleared
}

TEST_F(CVehicleStepTest, WithoutPhysicsFlagNothingIsComputedAndContactsStay)
{
    // The flags leave out the physics flag, so the step computes no forces and keeps the fed
    // contacts.
    m_Vehicle->m_VehicleFlags = Vehicle::VehicleFlag_Steering | Vehicle::VehicleFlag_Engine;
    m_Vehicle->m_InputGas = 1.f;
    TouchAll();
    m_Vehicle->PhysicsStep(0.01f);
    EXPECT_EQ(m_Vehicle->GetForces().GetCount(), 0u);
    EXPECT_TRUE(m_Vehicle->HasWheelContact());
    EXPECT_EQ(m_Vehicle->GetWheel(0).m_ContactCount, 1u);
}

TEST_F(CVehicleStepTest, NoWheelInContactKeepsTheYawRateAboveTheClamp)
{
    m_Vehicle->m_InputGas = 1.f;
    T().m_SideSlipFriction = 1.f;
    for (const f32 rate : {0.5f, 0.2f})
    {
        // No contact is fed, so the car is in the air with gas on and a sideways velocity.
        SetVelocity({1.f, 0.f, 10.f}, {0.f, rate, 0.f});
        m_Vehicle->PhysicsStep(0.01f);
        const GmVec3 applied = Applied();
        EXPECT_EQ(applied.x, 0.f);
        EXPECT_EQ(applied.z, 0.f);
        // A yaw rate of 0.5 is kept, while 0.2 falls under the clamp and is set to 0.
        EXPECT_EQ(Angular().y, rate > 0.3f ? rate : 0.f) << rate;
    }
}

TEST_F(CVehicleStepTest, VerticalOnlyAndFrozenRotation)
{
    SetVelocity({1.f, 2.f, 3.f}, {0.5f, 0.5f, 0.5f});
    m_Vehicle->m_VehicleFlags |= Vehicle::VehicleFlag_VerticalOnly;
    TouchAll();
    m_Vehicle->PhysicsStep(0.01f);
    // Vertical-only mode keeps only the y velocity, records no forces and still clears the
    // contacts.
    EXPECT_EQ(Linear(), (GmVec3{0.f, 2.f, 0.f}));
    EXPECT_EQ(m_Vehicle->GetForces().GetCount(), 0u);
    EXPECT_FALSE(m_Vehicle->HasWheelContact());
    m_Vehicle->m_VehicleFlags = Vehicle::VehicleFlags_Default | Vehicle::VehicleFlag_FrozenRotation;
    m_Vehicle->PhysicsStep(0.01f);
    // Frozen rotation sets the angular velocity to zero.
    EXPECT_EQ(Angular(), (GmVec3{0.f, 0.f, 0.f}));
}

TEST_F(CVehicleStepTest, FakeDriveFallsToZeroAtMaxSpeed)
{
    m_Vehicle->m_InputGas = 1.f;
    struct Case
    {
        f32 speedShare, drive;
    };
    // The last force's z is 50 × (1 − v / Vmax): 50 at rest, 25 at half the maximum speed and 0 at
    // the maximum.
    for (const Case c : {Case{1.f, 0.f}, Case{0.5f, 25.f}, Case{0.f, 50.f}})
    {
        SCOPED_TRACE(c.speedShare);
        SetVelocity({0.f, 0.f, T().m_MaxSpeed * c.speedShare});
        TouchAll();
        m_Vehicle->PhysicsStep(0.01f);
        const auto& forces = m_Vehicle->GetForces();
        ASSERT_GE(forces.GetCount(), 1u);
        EXPECT_NEAR(forces[forces.GetCount() - 1].m_Force.z, c.drive, 1e-4f);
    }
    // (1 - gf) x Vmax at or below 0 drops the speed term.
    T().m_ConcreteGroundFrictionCoef = 1.f;
    SetVelocity({0.f, 0.f, 10.f});
    TouchAll();
    m_Vehicle->PhysicsStep(0.01f);
    EXPECT_EQ(m_Vehicle->GetForces()[m_Vehicle->GetForces().GetCount() - 1].m_Force.z, 50.f);
}

TEST_F(CVehicleStepTest, SteeringFollowsAtSteerSpeedAndIsClamped)
{
    m_Vehicle->m_InputSteer = 1.f;
    for (int step = 1; step <= 5; ++step)
    {
        m_Vehicle->PhysicsStep(0.01f);
        // The current steer approaches the input of 1 over several steps and reaches it at the
        // fifth, never going past it.
        if (step < 5)
        {
            EXPECT_LT(m_Vehicle->m_CurrentSteer, 1.f) << step;
        }
    }
    EXPECT_EQ(m_Vehicle->m_CurrentSteer, 1.f);
    m_Vehicle->PhysicsStep(0.01f);
    // 1.5 m ahead at standstill with SteerRadiusMin 1: -1.5 rad, clamped.
    EXPECT_EQ(m_Vehicle->GetWheel(0).m_SteerAngle, -0.5235988f);
    // Wheel 2 is a back wheel, which does not steer.
    EXPECT_EQ(m_Vehicle->GetWheel(2).m_SteerAngle, 0.f);
    // R at or below 0: steering angle 0 and no yaw term.
    T().m_SteerRadiusMin = -1.f;
    T().m_SteerRadiusCoef = 0.f;
    SetVelocity({0.f, 0.f, 5.f}, {0.f, 1.f, 0.f});
    TouchAll();
    m_Vehicle->PhysicsStep(0.01f);
    EXPECT_EQ(m_Vehicle->GetWheel(0).m_SteerAngle, 0.f);
    // A yaw rate of 1 is left as it was, showing that no yaw term was applied.
    EXPECT_EQ(Angular().y, 1.f);
}

TEST_F(CVehicleStepTest, BottomedDemo01AbsorberKeepsItsDownwardVelocity)
{
    // Absorber length 0.25 at rest, minimum 0: a separation of 0.4 bottoms it.
    Touch(0, 0, 0.4f, -2.f);
    EXPECT_LT(m_Last.m_RelativeVelocity.y, 0.f);
    // The separation left over after the absorber takes its full 0.25 is 0.4 − 0.25 = 0.15.
    EXPECT_NEAR(m_Last.m_Separation.y, 0.15f, 1e-6f);
    EXPECT_EQ(m_Vehicle->GetWheel(0).m_Compression, 0.25f);
    // Not bottomed: the downward velocity is removed.
    Touch(1, 0, 0.1f, -2.f);
    EXPECT_EQ(m_Last.m_RelativeVelocity.y, 0.f);
    EXPECT_EQ(m_Last.m_Separation.y, 0.f);
    EXPECT_EQ(m_Last.m_Accepted, 1u);
}

TEST_F(CVehicleStepTest, Demo03RefusesTheSolverForOtherContacts)
{
    T().m_ShockModel = Tuning::EShockModel_Demo03;
    // The contact has no own tree, so it belongs to no wheel.
    CHmsContact contact;
    contact.m_Normal = GmVec3{0.f, 1.f, 0.f};
    contact.m_RelativeVelocity = GmVec3{0.f, -1.f, 0.f};
    contact.m_Accepted = 1;
    m_Vehicle->OnContact(&contact);
    EXPECT_EQ(contact.m_Accepted, 0u);
    EXPECT_GT(Linear().y, 0.f); // the impulse pushed the body up
}

TEST_F(CVehicleStepTest, SpinWrapAndZeroRadius)
{
    Vehicle::SWheel& wheel = m_Vehicle->GetWheel(2);
    // A huge finite angle with no spin must still be wrapped below 2π by the step.
    wheel.m_SpinAngle = 1e30f;
    wheel.m_SpinRate = 0.f;
    m_Vehicle->PhysicsStep(0.01f);
    EXPECT_LT(wheel.m_SpinAngle, 6.2831855f);
    wheel.m_SpinAngle = INFINITY;
    m_Vehicle->PhysicsStep(0.01f);
    // An infinite angle is not wrapped and stays infinite.
    EXPECT_TRUE(std::isinf(wheel.m_SpinAngle));
    // With a zero radius, the front speed of 3 must not turn into a spin rate, which stays 0.
    wheel.m_Radius = 0.f;
    m_Vehicle->m_LastFrontSpeed = 3.f;
    Touch(2);
    m_Vehicle->PhysicsStep(0.01f);
    EXPECT_EQ(wheel.m_SpinRate, 0.f);
}

TEST_F(CVehicleStepTest, RealEngineDrivesThroughTheWheelsWithinTireGrip)
{
    T().m_IsFakeEngine = 0;
    // At the maximum RPM the engine torque is 50.
    m_Vehicle->m_Engine.m_CurRPM = m_Vehicle->m_Engine.m_MaxRPM; // torque 50
    m_Vehicle->m_InputGas = 1.f;
    TouchAll();
    m_Vehicle->PhysicsStep(0.01f);
    // Two driven wheels, each 50 / (4 x 0.3) forward at its contact point.
    const GmVec3 applied = Applied();
    EXPECT_GT(applied.z, 0.f);
    // Each driven wheel adds 50 / (4 × 0.3) ≈ 41.67, so the two together give about 83.33.
    EXPECT_NEAR(applied.z, 2.f * 50.f / (4.f * 0.3f), 1e-3f);
}

class CVehicleSceneTest : public CBoatArchiveTest
{
protected:
    // The scene is built first so that sector 0 can be taken from it in the same initializer list.
    CVehicleSceneTest() : m_Scene(new CScene3d), m_Sector(m_Scene->AddNewSector(0)) {}

    CMwNodRef<CScene3d> m_Scene;
    CSceneSector* m_Sector;
};

TEST_F(CVehicleSceneTest, FumeOnlyInAScene)
{
    CMwNodRef<Vehicle> vehicle(new Vehicle);
    CMwNodRef<CSceneMobilParticlesFX> model(new CSceneMobilParticlesFX);
    model->InitDefault();
    EXPECT_TRUE(vehicle->SetFumeModel(model.Get()));
    EXPECT_EQ(vehicle->GetFume(), nullptr);
    m_Sector->AddMobil(vehicle.Get(), SceneAt(0, 0, 0));
    ASSERT_NE(vehicle->GetFume(), nullptr);
    // The fume is a separate instance in the vehicle's sector, not the model itself.
    EXPECT_NE(vehicle->GetFume(), model.Get());
    EXPECT_EQ(vehicle->GetFume()->GetSector(), m_Sector);
    vehicle->Detach();
    // Detach releases the fume instance.
    EXPECT_EQ(vehicle->GetFume(), nullptr);
}
} // namespace
