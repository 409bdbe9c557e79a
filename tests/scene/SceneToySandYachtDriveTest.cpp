// The land yacht driven by its physics alone, in a scene stepped at the
// rigid-body step's own rate: a yacht built like the race's (a box hull,
// three wheels, the side ones hung from their arms, a mast) on flat sand
// under gravity, its body given the inertia of its own mass. Held gas with
// the steering centred runs straight, whichever way it heads; put back on
// its place with no input, it stays there.
#include "scene/toys/SceneToySandYacht.h"
#include "../hms/HmsCollisionWorld.h"
#include "SceneTestUtil.h"
#include "hms/HmsItem.h"
#include "plug/solid/PlugSurface.h"
#include "plug/text/PlugFileText.h"
#include "scene/SceneField.h"
#include "scene/toys/SceneToyVehicleTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr f32 DrivePi = std::numbers::pi_v<f32>;
constexpr u32 DriveStepMs = 10; // the rigid-body step's period
constexpr u16 DriveSand = 5;

// A named node placed by its location, collidable so that the shapes below
// it are reached; the shaped node when one is given.
CPlugTree* DriveNode(CPlugTree* parent, const char* name, const GmVec3& at, CPlugTree* shaped = nullptr)
{
    CPlugTree* node = shaped ? shaped : new CPlugTree;
    node->SetIdName(name);
    node->SetIsRooted(true);
    node->SetFlag(CPlugTree::Flag_IsCollidable, true);
    node->SetLocationTranslation(at);
    node->SetUseLocation(true);
    parent->AddChild(node);
    return node;
}

// The race's yacht: the hull, the front wheel 2 m ahead, the side wheels
// 0.5 m beyond their arms, which stand 0.5 m to each side 1 m behind; a mast
// with its sail and collision ball. Wheels of radius 0.4 standing on y = 0.
CPlugSolid* NewDriveYachtSolid()
{
    CPlugTree* root = new CPlugTree;
    root->SetFlag(CPlugTree::Flag_IsCollidable, true);
    DriveNode(root, "Hull", {0.f, 0.6f, 0.f}, NewShapeTree(GmSurfType_Box, {0.5f, 0.2f, 1.6f}));
    DriveNode(root, "FrontWheel", {0.f, 0.4f, 2.f}, NewShapeTree(GmSurfType_Sphere, {0.4f, 0.4f, 0.4f}));
    const char* arms[] = {"LeftAbsorberAngular", "RightAbsorberAngular"};
    const char* wheels[] = {"LeftWheel", "RightWheel"};
    for (u32 side = 0; side < 2; ++side)
    {
        const f32 x = side == 0 ? -0.5f : 0.5f;
        CPlugTree* arm = DriveNode(root, arms[side], {x, 0.4f, -1.f});
        DriveNode(arm, wheels[side], {x, 0.f, 0.f}, NewShapeTree(GmSurfType_Sphere, {0.4f, 0.4f, 0.4f}));
    }
    CPlugTree* mast = DriveNode(root, "Mast", {0.f, 0.8f, 0.4f});
    DriveNode(mast, "Sail", {0.f, 3.f, -1.2f});
    DriveNode(mast, "MastCollision", {0.f, 6.f, 0.f}, NewShapeTree(GmSurfType_Sphere, {0.2f, 0.2f, 0.2f}));
    root->UpdateBBox(true);
    return NewSolid(root, 300.f);
}

// Boat speed by wind angle for two wind speeds.
const char* const DrivePolar = "VPP_FILE\r\n2\r\n"
                               "20 5 0 0 0.7853982 6 1.5707964 10 2.3561945 9 3.1415927 5 0 0\r\n"
                               "150 5 0 0 0.7853982 20 1.5707964 30 2.3561945 25 3.1415927 15 0 0\r\n";

// Upright at (0, 1, 0) (the height of the race's start places), its forward
// axis (Z) along the horizontal direction.
GmIso4 DriveStart(const GmVec3& forward)
{
    const GmVec3 up{0.f, 1.f, 0.f};
    GmIso4 location = GmIso4Identity;
    location.m_Rot.SetColumn(0, up.Cross(forward));
    location.m_Rot.SetColumn(1, up);
    location.m_Rot.SetColumn(2, forward);
    location.SetTranslation(0.f, 1.f, 0.f);
    return location;
}

// The turn from a to b about the vertical, in degrees within (-180, 180].
f32 TurnDegrees(const GmIso4& a, const GmIso4& b)
{
    const auto heading = [](const GmIso4& l)
    {
        const GmVec3 z = l.m_Rot.GetColumn(2);
        return std::atan2(-z.x, z.z);
    };
    f32 turn = heading(b) - heading(a);
    if (turn > DrivePi)
        turn -= 2.f * DrivePi;
    else if (turn <= -DrivePi)
        turn += 2.f * DrivePi;
    return turn * 180.f / DrivePi;
}

class CSandYachtDriveTest : public CSceneFixture
{
protected:
    static void SetUpTestSuite()
    {
        CSceneFixture::SetUpTestSuite();
        CPlugSurface::InitPairTables();
    }

    CSandYachtDriveTest() : m_Ground(new CSceneMobil), m_Gravity(new CSceneField), m_Yacht(new CSceneToySandYacht)
    {
        // A slab of sand, its top at y = 0, under gravity.
        CPlugTree* ground = new CPlugTree;
        ground->SetFlag(CPlugTree::Flag_IsCollidable, true);
        DriveNode(ground, "Slab", {0.f, -1.f, 0.f}, NewShapeTree(GmSurfType_Box, {400.f, 1.f, 400.f}, DriveSand));
        ground->UpdateBBox(true);
        m_Ground->SetSolid(CMwNodRef<CPlugSolid>(NewSolid(ground, 1.f)).Get());
        m_Ground->GetItem()->SetCollisionGroup(EHmsCollisionGroup_Build);
        m_Sector->AddMobil(m_Ground.Get(), GmIso4Identity);
        m_Sector->AddObject(m_Gravity.Get(), GmIso4Identity);
        m_Gravity->SwitchOn();

        // The yacht as the mode makes it: a body of the inertia of its own
        // mass, the polar, the wind blowing toward -z, the full wheel set-up
        // and the automatic sail; its top speed twice the wind's.
        CSceneToyVehicleTuning& tuning = *m_Yacht->GetCurrentTuning();
        tuning.m_InertiaMass = tuning.m_Mass;
        tuning.m_InertiaHalfDiag = GmVec3{1.f, 0.4f, 1.7f};
        m_Yacht->SetSolid(CMwNodRef<CPlugSolid>(NewDriveYachtSolid()).Get());
        CMwNodRef<CPlugFileText> polar(new CPlugFileText);
        polar->SetText(DrivePolar);
        m_Yacht->SetVppFile(polar.Get());
        m_Yacht->SetWind(0.f, 70.f);
        m_Yacht->m_ReferenceSpeed = 140.f;
        m_Yacht->SetupWheels(true);
        m_Yacht->SetSailAutomatic(true);
    }
    ~CSandYachtDriveTest() override
    {
        m_Yacht->Detach();
        m_Ground->Detach();
    }

    // On its place at rest, as the mode's reset does.
    void PutDown(const GmIso4& start)
    {
        m_Yacht->Detach();
        m_Sector->AddMobil(m_Yacht.Get(), start);
        m_Yacht->GetItem()->ResetDynamics();
    }
    // That many seconds of game time with the gas (the top speed following
    // it, as in the mode) and the steering centred.
    void Drive(f32 seconds, f32 gas)
    {
        const u32 frames = static_cast<u32>(seconds * 1000.f) / DriveStepMs;
        for (u32 i = 0; i < frames; ++i)
        {
            m_Yacht->m_InputGas = gas;
            m_Yacht->m_InputSteer = 0.f;
            m_Yacht->SetMaxSpeed(m_Yacht->m_ReferenceSpeed * gas);
            Frame(DriveStepMs);
        }
    }
    GmIso4 Location() { return *m_Yacht->GetLocation(); }

    CMwNodRef<CSceneMobil> m_Ground;
    CMwNodRef<CSceneField> m_Gravity;
    CMwNodRef<CSceneToySandYacht> m_Yacht;
};
} // namespace

TEST_F(CSandYachtDriveTest, HeldGasWithCentredSteeringRunsStraight)
{
    // Across the wind, into it and away from it.
    for (const GmVec3& forward : {GmVec3{1.f, 0.f, 0.f}, GmVec3{-1.f, 0.f, 0.f}, GmVec3{0.f, 0.f, 1.f}})
    {
        PutDown(DriveStart(forward));
        Drive(1.f, 0.f); // down on its wheels
        const GmIso4 start = Location();
        Drive(6.f, 1.f);
        const GmIso4 end = Location();
        const GmVec3 moved = end.m_Trans - start.m_Trans;
        const std::string where = "heading (" + std::to_string(forward.x) + ", " + std::to_string(forward.z) + ")";
        EXPECT_GT(moved.Dot(start.m_Rot.GetColumn(2)), 10.f) << where; // it sails
        EXPECT_NEAR(moved.Dot(start.m_Rot.GetColumn(0)), 0.f, 0.1f) << where;
        EXPECT_NEAR(TurnDegrees(start, end), 0.f, 0.2f) << where;
        EXPECT_GT(end.m_Rot.GetColumn(1).y, 0.999f) << where; // upright
        // Its speed along the ground is forward only.
        GmVec3 v;
        m_Yacht->GetItem()->GetLinearVelocity(v);
        EXPECT_NEAR(v.x, 0.f, 0.05f) << where;
        EXPECT_GT(v.z, 3.f) << where;
    }
}

TEST_F(CSandYachtDriveTest, PutBackWithNoInputItStaysStill)
{
    const GmIso4 place = DriveStart({1.f, 0.f, 0.f});
    PutDown(place);
    Drive(2.f, 1.f);
    PutDown(place); // the reset
    Drive(5.f, 0.f);
    const GmIso4 end = Location();
    EXPECT_NEAR(end.m_Trans.x, place.m_Trans.x, 0.02f);
    EXPECT_NEAR(end.m_Trans.z, place.m_Trans.z, 0.02f);
    EXPECT_NEAR(TurnDegrees(place, end), 0.f, 0.1f);
    // At rest on its wheels: its weight carried, no vertical speed left.
    GmVec3 v;
    m_Yacht->GetItem()->GetLinearVelocity(v);
    EXPECT_NEAR(v.y, 0.f, 0.5f);
    EXPECT_NEAR(end.m_Trans.y, 0.f, 0.05f);
    EXPECT_TRUE(m_Yacht->HasWheelContact());
}
