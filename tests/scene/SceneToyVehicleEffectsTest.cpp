// The wheeled vehicle's presentation: wheel trails and sprays, the dust of
// its Fume, the state a zombie shows and the tree's box after the wheels moved.
#include "SceneTestUtil.h"
#include "SceneToyVehicleTestUtil.h"
#include "hms/HmsContact.h"
#include "hms/HmsZone.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "scene/boat/SceneToyStem.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneToyTrail.h"
#include "scene/toys/SceneToyVehicle.h"
#include "scene/toys/SceneToyVehicleTuning.h"
#include "system/KnvTestUtil.h"

#include <gtest/gtest.h>

namespace
{
using Vehicle = CSceneToyVehicle;

// Each test gets a buggy with wheel radius 0.3 that is not yet in a scene; Enter adds it to the
// fixture's sector at the origin.
class CVehicleEffectsTest : public CSceneFixture
{
protected:
    CVehicleEffectsTest() : m_Vehicle(new Vehicle), m_Bitmap(new CPlugBitmap)
    {
        m_Vehicle->SetSolid(CMwNodRef<CPlugSolid>(NewVehicleBuggySolid(0.3f)).Get());
        m_Vehicle->SetBuggy();
    }
    // Detaching before the members go away takes the vehicle and its effects out of the fixture's
    // scene; a test that detached already is skipped.
    ~CVehicleEffectsTest() override
    {
        if (m_Vehicle->GetScene())
            m_Vehicle->Detach();
    }

    Vehicle::SWheel& W(u32 i) { return m_Vehicle->GetWheel(i); }
    void Enter() { m_Sector->AddMobil(m_Vehicle.Get(), SceneAt(0.f, 0.f, 0.f)); }
    // A ground contact under wheel i of the ground kind.
    void Touch(u32 i, u16 material)
    {
        CHmsContact contact;
        // The contact's own tree is the wheel's collision node, which is how OnContact tells which
        // wheel it belongs to.
        contact.m_OwnTree = W(i).m_CollisionNode;
        contact.m_Normal = GmVec3{0.f, 1.f, 0.f};
        // The contact point lies one wheel radius, 0.3, below the wheel's force point.
        contact.m_Point = W(i).m_ForcePoint - GmVec3{0.f, 0.3f, 0.f};
        contact.m_OtherSurfaceId = material;
        contact.m_Accepted = 1;
        m_Vehicle->OnContact(&contact);
    }

    // A system engine, which instantiating the Fume model needs.
    CSystemTempFolder m_Root;
    // m_Root is declared before m_Engine, so it is built first and the engine can take it;
    // reordering these members would pass it an unbuilt folder.
    CKnvTestEngine m_Engine{m_Root};
    CMwNodRef<Vehicle> m_Vehicle;
    CMwNodRef<CPlugBitmap> m_Bitmap;
};

TEST_F(CVehicleEffectsTest, WheelEffectsLiveOnlyWhileTheVehicleIsInAScene)
{
    // A trail bitmap and a spray bitmap can each be set alone; either may be null.
    EXPECT_TRUE(m_Vehicle->SetWheelEffects(0, m_Bitmap.Get(), m_Bitmap.Get()));
    EXPECT_TRUE(m_Vehicle->SetWheelEffects(1, m_Bitmap.Get(), nullptr));
    EXPECT_TRUE(m_Vehicle->SetWheelEffects(2, nullptr, m_Bitmap.Get()));
    // The buggy has four wheels, so index 4 is out of range and is refused.
    EXPECT_FALSE(m_Vehicle->SetWheelEffects(4, m_Bitmap.Get(), nullptr));
    EXPECT_EQ(W(0).m_TrailBitmap.Get(), m_Bitmap.Get());
    // Outside a scene only the bitmaps are stored; no trail or spray exists yet.
    EXPECT_FALSE(W(0).m_Trail);
    EXPECT_FALSE(W(0).m_Spray);

    Enter();
    // Entering the scene makes a trail for each wheel with a trail bitmap and a spray for each
    // wheel with a spray bitmap.
    ASSERT_TRUE(W(0).m_Trail);
    ASSERT_TRUE(W(0).m_Spray);
    EXPECT_TRUE(W(1).m_Trail);
    EXPECT_FALSE(W(1).m_Spray);
    EXPECT_FALSE(W(2).m_Trail);
    EXPECT_TRUE(W(2).m_Spray);
    EXPECT_FALSE(W(3).m_Trail);
    EXPECT_FALSE(W(3).m_Spray);
    const CMwNodRef<CSceneToyTrail> trail(W(0).m_Trail.Get());
    const CMwNodRef<CSceneToyStem> spray(W(0).m_Spray.Get());
    EXPECT_EQ(trail->GetSector(), m_Sector);
    EXPECT_EQ(spray->GetSector(), m_Sector);
    EXPECT_EQ(spray->GetHoldingMobil(), m_Vehicle.Get());
    EXPECT_EQ(spray->m_IsActive, 1u);
    // The vehicle holds two object links while its effects are in the scene and none after Detach.
    EXPECT_EQ(m_Vehicle->GetObjectLinkCount(), 2u);

    // Detach removes all trails and sprays from the wheels and from the scene, and deactivates the
    // sprays.
    m_Vehicle->Detach();
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(W(i).m_Trail) << i;
        EXPECT_FALSE(W(i).m_Spray) << i;
    }
    EXPECT_EQ(W(0).m_TrailBitmap.Get(), m_Bitmap.Get()); // the settings stay
    EXPECT_EQ(trail->GetScene(), nullptr);
    EXPECT_EQ(spray->GetScene(), nullptr);
    EXPECT_EQ(spray->m_IsActive, 0u);
    EXPECT_EQ(spray->GetHoldingLinkCount(), 0u);
    EXPECT_EQ(m_Vehicle->GetObjectLinkCount(), 0u);
    m_Vehicle->m_SeaLevel = 5.f;
    // After the spray is released, a changed sea level on the vehicle no longer reaches its height
    // query.
    EXPECT_EQ(spray->HeightAt(0.f, 0.f), 0.f); // no longer reads the vehicle

    Enter();
    ASSERT_TRUE(W(0).m_Trail);
    // Entering again builds new effects instead of reusing the released ones.
    EXPECT_NE(W(0).m_Trail.Get(), trail.Get());
    EXPECT_TRUE(W(2).m_Spray);
}

TEST_F(CVehicleEffectsTest, TrailAndSprayTakeTheirSetUpValues)
{
    m_Vehicle->SetWheelEffects(1, m_Bitmap.Get(), m_Bitmap.Get());
    m_Vehicle->m_SeaLevel = -2.5f;
    Enter();
    ASSERT_TRUE(W(1).m_Trail);
    ASSERT_TRUE(W(1).m_Spray);

    const CSceneToyTrail& trail = *W(1).m_Trail;
    EXPECT_EQ(trail.GetRingCount(), 140u);
    EXPECT_EQ(trail.GetSideCount(), 1u);
    EXPECT_EQ(trail.GetDurationMs(), 10000u);
    // The ring period is the duration divided by the ring count, truncated: 10000 / 140 = 71.4, so
    // 71.
    EXPECT_EQ(trail.GetRingPeriod(), 71u);
    EXPECT_EQ(trail.m_TileV, 0.5f);
    EXPECT_EQ(trail.m_TrailRadius.x, 0.1f);
    EXPECT_EQ(trail.m_TrailRadius.y, 0.f);
    EXPECT_EQ(trail.m_SeedPos, (GmVec3{0.f, 0.f, 0.f}));
    EXPECT_EQ(trail.GetDirA(), (GmVec3{0.f, 0.f, 1.f}));
    EXPECT_EQ(trail.GetSideAxis(), (GmVec3{-1.f, 0.f, 0.f}));
    EXPECT_FALSE(trail.IsActive());
    EXPECT_EQ(trail.m_TrailColor.r, 1.f);
    EXPECT_EQ(trail.m_TrailColor.g, 1.f);
    EXPECT_EQ(trail.m_TrailColor.b, 1.f);
    EXPECT_EQ(trail.m_TrailAlpha, 1.f);
    const f32* fade = trail.GetFadeColor();
    EXPECT_EQ(fade[0], 1.f);
    EXPECT_EQ(fade[1], 1.f);
    EXPECT_EQ(fade[2], 1.f);
    EXPECT_EQ(fade[3], 0.f);
    // The trail uses a fixed location with zero translation and an identity-looking rotation.
    EXPECT_TRUE(trail.UsesFixedLocation());
    EXPECT_EQ(trail.GetFixedLocation().m_Trans, (GmVec3{0.f, 0.f, 0.f}));
    EXPECT_EQ(trail.GetFixedLocation().m_Rot.m[0], 1.f);
    const CPlugShaderApply* shader = trail.GetTrailShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->GetTestAlpha());
    EXPECT_EQ(shader->GetAlphaRef(), 0u);
    EXPECT_EQ(shader->GetBlendSrc(), 6u);
    EXPECT_EQ(shader->GetBlendDst(), 2u);
    EXPECT_EQ(trail.GetTrailBitmap(), m_Bitmap.Get());

    CSceneToyStem& spray = *W(1).m_Spray;
    // The spray's point count equals its m_NbPointZ of 50.
    EXPECT_EQ(spray.m_NbPointZ, 50u);
    EXPECT_EQ(spray.GetPointCount(), 50u);
    EXPECT_EQ(spray.m_Gravity, (GmVec3{0.f, -10.f, 0.f}));
    EXPECT_EQ(spray.m_StemDuration, 2000u);
    EXPECT_EQ(spray.m_RelativePos, (GmVec3{0.8f, 0.5f, 1.5f})); // the wheel node's place
    EXPECT_EQ(spray.m_OnlyUnderSea, 1u);
    EXPECT_EQ(spray.m_InitialSpeedDir.y, 1.2f);
    EXPECT_EQ(spray.m_SplashCoef, 4.0f);
    EXPECT_EQ(spray.m_SpeedCoef, 24.0f);
    EXPECT_EQ(spray.m_VarCoef, 1.5f);
    EXPECT_EQ(spray.m_fStartWidth, 0.001f);
    EXPECT_EQ(spray.m_fEndWidth, 2.0f);
    // HeightAt ignores x and z and returns the vehicle's current sea level, as the second query
    // after the change shows.
    EXPECT_EQ(spray.HeightAt(3.f, 4.f), -2.5f); // the water is at the vehicle's sea level
    m_Vehicle->m_SeaLevel = 1.5f;
    EXPECT_EQ(spray.HeightAt(-7.f, 0.f), 1.5f);
}

TEST_F(CVehicleEffectsTest, ChangedSettingsRemakeTheEffectsAndDroppedWheelsLoseThem)
{
    Enter();
    // With no bitmaps set, entering makes no trail.
    EXPECT_FALSE(W(0).m_Trail);
    m_Vehicle->SetWheelEffects(0, m_Bitmap.Get(), nullptr);
    // Setting effects on a vehicle already in a scene makes them at once, without waiting for
    // another Enter.
    ASSERT_TRUE(W(0).m_Trail); // made at once in a scene
    const CMwNodRef<CSceneToyTrail> first(W(0).m_Trail.Get());
    m_Vehicle->SetWheelEffects(0, m_Bitmap.Get(), nullptr); // unchanged: kept
    EXPECT_EQ(W(0).m_Trail.Get(), first.Get());
    const CMwNodRef<CPlugBitmap> other(new CPlugBitmap);
    // A different trail bitmap replaces the trail and takes the old one out of the scene.
    m_Vehicle->SetWheelEffects(0, other.Get(), m_Bitmap.Get());
    ASSERT_TRUE(W(0).m_Trail);
    EXPECT_NE(W(0).m_Trail.Get(), first.Get());
    EXPECT_EQ(W(0).m_Trail->GetTrailBitmap(), other.Get());
    EXPECT_EQ(first->GetScene(), nullptr);
    EXPECT_TRUE(W(0).m_Spray);
    // Clearing both bitmaps removes both effects and all object links.
    m_Vehicle->SetWheelEffects(0, nullptr, nullptr);
    EXPECT_FALSE(W(0).m_Trail);
    EXPECT_FALSE(W(0).m_Spray);
    EXPECT_EQ(m_Vehicle->GetObjectLinkCount(), 0u);

    m_Vehicle->SetWheelEffects(3, m_Bitmap.Get(), m_Bitmap.Get());
    const CMwNodRef<CSceneToyTrail> last(W(3).m_Trail.Get());
    const CMwNodRef<CSceneToyStem> lastSpray(W(3).m_Spray.Get());
    ASSERT_TRUE(last);
    // Shrinking to three wheels drops wheel 3, and its trail and spray leave the scene with it.
    m_Vehicle->SetWheelCount(3);
    EXPECT_EQ(last->GetScene(), nullptr);
    EXPECT_EQ(lastSpray->GetScene(), nullptr);
    EXPECT_EQ(m_Vehicle->GetObjectLinkCount(), 0u);
}

TEST_F(CVehicleEffectsTest, SprayThrowsWaterOnlyBelowTheSeaLevel)
{
    m_Vehicle->SetWheelEffects(0, nullptr, m_Bitmap.Get());
    // The wheel stays above a sea level of -10, so the spray counts as out of water and its newest
    // point has no splash.
    m_Vehicle->m_SeaLevel = -10.f; // the wheel high above the water
    Enter();
    CSceneToyStem& spray = *W(0).m_Spray;
    // Frames are run so that the spray emits points from the current water state.
    Frame(60);
    EXPECT_TRUE(spray.IsOutOfWater());
    EXPECT_EQ(spray.GetPointByAge(0).m_Splash, 0.f);

    // Raising the sea level above the wheel turns the splash on for the newest point.
    m_Vehicle->m_SeaLevel = 10.f; // the wheel deep under it
    Frame(60);
    EXPECT_FALSE(spray.IsOutOfWater());
    EXPECT_EQ(spray.GetPointByAge(0).m_Splash, 1.f);
    // The point's frame is lifted so that the emitter sits at the sea level.
    const CSceneToyStem::SPoint& point = spray.GetPointByAge(0);
    // The point's y plus the emitter's relative y of 0.5 gives 10, the sea level.
    EXPECT_NEAR(point.m_Location.m_Trans.y + spray.m_RelativePos.y, 10.f, 1e-4f);
}

TEST_F(CVehicleEffectsTest, DustRisesOnDustyGroundOnly)
{
    const CMwNodRef<CSceneMobilParticlesFX> model(new CSceneMobilParticlesFX);
    model->InitDefault();
    model->SetStandAlone(false);
    // A short birth period lets the fume emit within a 50-frame run.
    model->m_BirthPeriod = 10;
    m_Vehicle->SetFumeModel(model.Get());
    // Without the physics flag the steps keep the contact records the frame shows.
    m_Vehicle->m_VehicleFlags = Vehicle::VehicleFlag_Steering;
    Enter();
    CSceneMobilParticlesFX* fume = m_Vehicle->GetFume();
    ASSERT_NE(fume, nullptr);
    // The first frames settle the scene before any contact is fed.
    Frame(10);
    struct SDustCase
    {
        u16 material;
        f32 speed; // m/s forward
        bool dust;
    };
    // Only the moving cases on kinds 6 and 0x0108 raise dust; kinds 5 and 2, and kind 6 at zero
    // speed, do not.
    for (const SDustCase c :
         {SDustCase{5, 20.f, false}, SDustCase{6, 20.f, true}, SDustCase{0x0108, 20.f, true},
          SDustCase{2, 20.f, false}, SDustCase{6, 0.f, false}})
    {
        SCOPED_TRACE(c.material);
        m_Vehicle->GetItem()->SetLinearVelocity(GmVec3{0.f, 0.f, c.speed});
        Touch(1, c.material);
        // A change of the fume's next slot across the frames means particles were born.
        const u32 before = fume->GetNextSlot();
        Frame(50);
        EXPECT_EQ(fume->GetNextSlot() != before, c.dust) << c.speed;
        // Clearing every wheel's contact and running a few frames keeps one case's dust from
        // showing up in the next.
        for (u32 i = 0; i < 4; ++i)
            W(i).m_IsContact = 0;
        Frame(10);
    }
}

TEST_F(CVehicleEffectsTest, ZombieWithEqualStateTimesShowsSlotZero)
{
    m_Vehicle->SetZombie(true);
    // Both state times are equal, which is the case where the zombie shows slot 0 instead of
    // blending the two slots.
    ASSERT_EQ(m_Vehicle->GetItem()->GetStateTime(0), m_Vehicle->GetItem()->GetStateTime(1));
    m_Vehicle->m_StateSpeed[0] = 10.f;
    m_Vehicle->m_StateSpeed[1] = 30.f;
    Vehicle::SWheel& wheel = W(0);
    wheel.m_StateAbsorberLength[0] = 0.1f;
    wheel.m_StateAbsorberLength[1] = 0.3f;
    wheel.m_States[0].m_SpinAngle = 1.f;
    wheel.m_States[0].m_SteerAngle = 0.2f;
    wheel.m_States[1].m_SpinAngle = 2.f;
    wheel.m_States[1].m_SteerAngle = 0.4f;
    Frame(20);
    m_Vehicle->Behave();
    // Every shown value, from the speed to the absorber length and the spin and steer angles,
    // comes from slot 0, not slot 1.
    EXPECT_EQ(m_Vehicle->m_DisplayedSpeed, 10.f);
    EXPECT_EQ(wheel.m_DisplayedAbsorberLength, 0.1f);
    EXPECT_EQ(wheel.m_Shown.m_SpinAngle, 1.f);
    EXPECT_EQ(wheel.m_Shown.m_SteerAngle, 0.2f);
    // The wheel node is lowered by the shown absorber length.
    EXPECT_NEAR(wheel.m_WheelNode->GetLocation().m_Trans.y, 0.4f, 1e-6f);
}

// This test uses a plain CHmsZone, not a scene fixture, so it initializes the class infos itself.
TEST(CVehicleTreeBox, PhysicsStepRefreshesTheTreeBoxButNotTheWheelSurfaces)
{
    CMwClassInfo::InitAll();
    const CMwNodRef<CHmsZone> zone(new CHmsZone);
    const CMwNodRef<Vehicle> vehicle(new Vehicle);
    vehicle->SetSolid(CMwNodRef<CPlugSolid>(NewVehicleBuggySolid(0.3f)).Get());
    vehicle->SetBuggy();
    zone->AddItem(vehicle->GetItem(), SceneAt(0.f, 0.f, 0.f));
    vehicle->ResetVehicle(); // absorbers at rest: 0.25
    CPlugTree* root = vehicle->GetTree();
    ASSERT_NE(root, nullptr);
    // One physics step moves the wheel nodes and refreshes the tree's box.
    vehicle->PhysicsStep(0.01f);
    // Each wheel now sits 0.25 lower (y 0.25); its surface box keeps the
    // half extents radius + 2.0 that the wheel set-up gave it.
    const auto* surface =
        static_cast<const CPlugSurfaceGeom*>(vehicle->GetWheel(0).m_CollisionNode->GetSurface());
    // The half extent 2.3 is the radius 0.3 plus 2.0.
    EXPECT_EQ(surface->GetBBox().m_HalfSize.y, 2.3f);
    GmVec3 low;
    root->GetBBox().GetMin(low);
    // The lowest y is the wheel's 0.25 minus 2.3, that is -2.05.
    EXPECT_NEAR(low.y, 0.25f - 2.3f, 1e-5f);
    // The back wheels sit at z -1.5, so the lowest z is -1.5 - 2.3 = -3.8.
    EXPECT_NEAR(low.z, -1.5f - 2.3f, 1e-5f);
}
} // namespace
