// The broomstick rider: the flight forces and turn rates of each step, the
// tuning reset, the animation chosen from the inputs, the contact normals
// summed per step, its scripts and its chunks.
#include "scene/toys/SceneToyBroomstick.h"
#include "anim/FuncGroup.h"
#include "anim/FuncGroupElem.h"
#include "anim/FuncManagerCharacter.h"
#include "hms/HmsContact.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacter.h"
#include "script/MwCmdBlockMain.h"

#include "SceneTestUtil.h"

#include <string>
#include <vector>

namespace
{
class SceneToyBroomstickTest : public CSceneFixture
{
protected:
    SceneToyBroomstickTest() : m_Rider(new CSceneToyBroomstick)
    {
        m_Rider->GetItem()->SetDynamicType(EHmsDynamicType_Solid);
    }

    // In the sector, so that the item has its rigid body (its commands then
    // run with the frames; these tests step it by hand).
    void Place()
    {
        m_Sector->AddMobil(m_Rider.Get(), SceneAt(0, 0, 0));
        ASSERT_TRUE(m_Rider->GetItem()->GetCorpusCount() > 0);
    }

    GmVec3 Force() const
    {
        GmVec3 f;
        m_Rider->GetItem()->GetForceSum(f);
        return f;
    }
    // One step with the body's force cleared before it.
    GmVec3 StepForce()
    {
        GmVec3 before = Force();
        m_Rider->StepFlight();
        return Force() - before;
    }

    // A character manager whose group "Move" names the five flight players.
    void AddFlightManager()
    {
        CMwNodRef<CFuncManagerCharacter> func(new CFuncManagerCharacter);
        CFuncGroup* move = new CFuncGroup;
        *move->GetMwIdPtr() = MwId::CreateFromName("Move");
        for (const char* name : {"StandFly", "Accel", "Brake", "TurnLeft", "TurnRight"})
        {
            CFuncGroupElem* elem = new CFuncGroupElem;
            *elem->GetMwIdPtr() = MwId::CreateFromName(name);
            move->AddFuncGroupElem(elem);
        }
        func->AddFuncGroup(move);
        ASSERT_NE(m_Rider->AddManager(func.Get()), nullptr);
    }
    std::string Playing() const
    {
        CMotionManagerCharacter* manager = m_Rider->GetActiveManager();
        CMotionGroupPlayers* move =
            manager ? manager->FindGroupPlayers(MwId::CreateFromName("Move")) : nullptr;
        return move ? move->GetCurrentId().GetName().GetText() : "";
    }

    CMwNodRef<CSceneToyBroomstick> m_Rider;
};
} // namespace

TEST_F(SceneToyBroomstickTest, ReflectionAndChunkCounts)
{
    EXPECT_EQ(m_Rider->GetMemberCount(), 38u);
    EXPECT_EQ(m_Rider->GetMemberId(20), CSceneToyBroomstick::ClassId);
    EXPECT_EQ(m_Rider->GetMemberId(37), CSceneToyBroomstick::ClassId + 17);
    EXPECT_EQ(m_Rider->GetChunkCount(), 16u);
    EXPECT_EQ(m_Rider->GetChunkFlags(CSceneToyBroomstick::ClassId), 1u);
    EXPECT_EQ(m_Rider->GetChunkFlags(CSceneToyBroomstick::ClassId + 1), 3u);
    EXPECT_TRUE(m_Rider->IsKindOf(CSceneToyCharacter::ClassId));
    EXPECT_EQ(m_Rider->m_Mechs.GetCmdCount(), 3u) << "the clock, the animation and the flight";
}

TEST_F(SceneToyBroomstickTest, FlightForcesFromTheInputs)
{
    Place();
    struct SCase
    {
        u32 m_Turbo;
        u32 m_Brake;
        f32 m_SpeedZ;
        f32 m_ForceZ;
    };
    for (const SCase& c :
         {SCase{0, 0, 0.f, 10.f}, SCase{1, 0, 0.f, 100.f}, SCase{1, 1, 2.f, 79.f}, SCase{0, 1, -3.f, 9.f}})
    {
        m_Rider->m_InputTurbo = c.m_Turbo;
        m_Rider->m_InputBrake = c.m_Brake;
        m_Rider->GetItem()->SetLinearVelocity({0.f, 0.f, c.m_SpeedZ});
        const GmVec3 f = StepForce();
        EXPECT_FLOAT_EQ(f.z, c.m_ForceZ) << c.m_Turbo << c.m_Brake << c.m_SpeedZ;
        EXPECT_EQ(f.x, 0.f);
        EXPECT_EQ(f.y, 0.f);
        EXPECT_FLOAT_EQ(m_Rider->m_LinearSpeed.z, c.m_SpeedZ);
    }
    // Braking alone while moving backwards: 10 forward, -1 backward.
    m_Rider->m_InputTurbo = 0;
    m_Rider->m_InputBrake = 1;
    m_Rider->GetItem()->SetLinearVelocity({0.f, 0.f, -5.f});
    EXPECT_FLOAT_EQ(StepForce().z - 10.f, -1.f);

    m_Rider->m_InputUpDown = 0.5f;
    m_Rider->m_InputLeftRight = -1.f;
    m_Rider->StepFlight();
    GmVec3 w;
    m_Rider->GetItem()->GetAngularVelocity(w);
    EXPECT_FLOAT_EQ(w.x, 0.5f);
    EXPECT_FLOAT_EQ(w.y, -1.f);
    EXPECT_EQ(w.z, 0.f);
}

TEST_F(SceneToyBroomstickTest, TuningLastsUntilTheNextStep)
{
    Place();
    m_Rider->m_Propulsion = 50.f;
    m_Rider->m_TurboFactor = 2.f;
    EXPECT_FLOAT_EQ(StepForce().z, 10.f);
    EXPECT_FLOAT_EQ(m_Rider->m_Propulsion, 10.f);
    EXPECT_FLOAT_EQ(m_Rider->m_TurboFactor, 10.f);
    EXPECT_FLOAT_EQ(m_Rider->m_BrakeFactor, 10.f);
    EXPECT_FLOAT_EQ(m_Rider->m_UpDownSpeed, 1.f);
    EXPECT_FLOAT_EQ(m_Rider->m_LeftRightSpeed, 1.f);
}

TEST_F(SceneToyBroomstickTest, AnimationChosenFromTheInputs)
{
    struct SCase
    {
        u32 m_Brake;
        u32 m_Turbo;
        f32 m_LeftRight;
        const char* m_Name;
    };
    const SCase cases[] = {{0, 0, 0.f, "StandFly"},    {0, 0, 0.2f, "StandFly"},   {0, 0, -0.2f, "StandFly"},
                           {0, 0, 0.21f, "TurnRight"}, {0, 0, -0.21f, "TurnLeft"}, {0, 1, 1.f, "Accel"},
                           {1, 1, -1.f, "Brake"}};
    // Without an active manager nothing plays (and nothing fails).
    m_Rider->UpdateAnimation();
    EXPECT_EQ(Playing(), "");

    AddFlightManager();
    m_Sector->AddMobil(m_Rider.Get(), SceneAt(0, 0, 0));
    EXPECT_EQ(m_Rider->GetActiveManagerIndex(), 0) << "manager 0 active on entry";
    EXPECT_TRUE(m_Rider->GetActiveManager()->IsInstalled());
    for (const SCase& c : cases)
    {
        m_Rider->m_InputBrake = c.m_Brake;
        m_Rider->m_InputTurbo = c.m_Turbo;
        m_Rider->m_InputLeftRight = c.m_LeftRight;
        m_Rider->UpdateAnimation();
        EXPECT_EQ(Playing(), c.m_Name) << c.m_Brake << c.m_Turbo << c.m_LeftRight;
    }
    m_Sector->RemoveMobil(m_Rider.Get());
}

// Two contacts of one step are summed, then normalised at the next step; a
// step without contacts keeps the normal and its time.
TEST_F(SceneToyBroomstickTest, ContactNormalsSummedPerStepAndNormalised)
{
    Frame(10);
    CHmsContact a;
    a.m_Normal = {0.f, 1.f, 0.f};
    CHmsContact b;
    b.m_Normal = {1.f, 0.f, 0.f};
    m_Rider->OnContact(&a);
    m_Rider->OnContact(&b);
    // Stamped with the time of the frame's last step.
    const u32 t = CSceneToy::StepTimeNow();
    EXPECT_EQ(m_Rider->m_CollisionTime, t);
    m_Rider->StepFlight();
    EXPECT_NEAR(m_Rider->m_CollisionNormal.x, 0.7071f, 1e-4f);
    EXPECT_NEAR(m_Rider->m_CollisionNormal.y, 0.7071f, 1e-4f);
    EXPECT_EQ(m_Rider->m_CollisionNormal.z, 0.f);
    Frame(10);
    m_Rider->StepFlight();
    EXPECT_EQ(m_Rider->m_CollisionTime, t);
    EXPECT_NEAR(m_Rider->m_CollisionNormal.y, 0.7071f, 1e-4f);

    // A later step's first contact starts a new sum; the listener still hears it.
    u32 heard = 0;
    m_Rider->m_ContactListener = &heard;
    m_Rider->m_ContactMethod = [](void* listener, CHmsContact*) { ++*static_cast<u32*>(listener); };
    m_Rider->OnContact(&b);
    EXPECT_EQ(m_Rider->m_CollisionTime, CSceneToy::StepTimeNow());
    EXPECT_NE(m_Rider->m_CollisionTime, t);
    EXPECT_EQ(m_Rider->m_CollisionNormal, (GmVec3{1.f, 0.f, 0.f}));
    EXPECT_EQ(heard, 1u);
}

// A frame of three 10 ms steps: each step's contacts are summed apart from
// the other steps' and stamped with that step's time, and the flight step
// refreshes the state with its own time, not the frame's.
TEST_F(SceneToyBroomstickTest, AFrameOfSeveralStepsSumsEachStepsContactsApart)
{
    Place();
    Frame(10);
    struct SSeen
    {
        u32 m_Step;
        u32 m_Now;
        u32 m_CollisionTime;
        GmVec3 m_Normal;
    };
    std::vector<SSeen> seen;
    // Runs in every 10 ms step after the flight step, as the physics'
    // contacts come.
    CMwNodRef<CTestCmd> contacts(new CTestCmd("contacts",
                                              [&](CTestCmd&)
                                              {
                                                  CHmsContact up;
                                                  up.m_Normal = {0.f, 1.f, 0.f};
                                                  CHmsContact side;
                                                  side.m_Normal = {1.f, 0.f, 0.f};
                                                  m_Rider->OnContact(&up);
                                                  m_Rider->OnContact(&side);
                                                  seen.push_back({CSceneToy::StepTimeNow(), m_Rider->m_Now,
                                                                  m_Rider->m_CollisionTime,
                                                                  m_Rider->m_CollisionNormal});
                                              }));
    contacts->SetScheme(EMwScheme_ContactTriggers);
    contacts->Install();
    Frame(30);
    contacts->Uninstall();
    ASSERT_EQ(seen.size(), 3u);
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(seen[i].m_Step, seen[0].m_Step + 10 * i);
        EXPECT_EQ(seen[i].m_Now, seen[i].m_Step) << "the flight step's own time, step " << i;
        EXPECT_EQ(seen[i].m_CollisionTime, seen[i].m_Step) << i;
        EXPECT_EQ(seen[i].m_Normal, (GmVec3{1.f, 1.f, 0.f})) << "only this step's contacts, step " << i;
    }
    // The next step normalises the last step's sum and keeps its time.
    Frame(10);
    EXPECT_NEAR(m_Rider->m_CollisionNormal.x, 0.7071f, 1e-4f);
    EXPECT_NEAR(m_Rider->m_CollisionNormal.y, 0.7071f, 1e-4f);
    EXPECT_EQ(m_Rider->m_CollisionTime, seen[2].m_Step);
}

// A per-step script that refuses the rider leaves the force at zero: no
// force, the refreshed angular velocity kept. Scripts are bound to the rider.
TEST_F(SceneToyBroomstickTest, ScriptsAreBoundAndReplaceTheBuiltInSteps)
{
    Place();
    CMwNodRef<CMwCmdBlockMain> script(new CMwCmdBlockMain);
    m_Rider->SetSyncScript(script.Get());
    EXPECT_EQ(script->GetThisClassId(), CSceneToyBroomstick::ClassId);
    EXPECT_EQ(script->GetRefCount(), 2u);
    m_Rider->GetItem()->SetAngularVelocity({0.f, 0.3f, 0.f});
    m_Rider->m_InputTurbo = 1;
    const GmVec3 f = StepForce();
    EXPECT_EQ(f, (GmVec3{0.f, 0.f, 0.f}));
    GmVec3 w;
    m_Rider->GetItem()->GetAngularVelocity(w);
    EXPECT_FLOAT_EQ(w.y, 0.3f);

    m_Rider->SetSyncScript(nullptr);
    EXPECT_EQ(script->GetRefCount(), 1u);
}

TEST_F(SceneToyBroomstickTest, ChunksKeepScriptsAndResetFactors)
{
    CMwNodRef<CMwCmdBlockMain> script(new CMwCmdBlockMain);
    m_Rider->SetAsyncScript(script.Get());
    m_Rider->m_UpDownSpeed = 3.f;
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*m_Rider, "scene_toy_broomstick.knv");
    ASSERT_TRUE(back && back->IsKindOf(CSceneToyBroomstick::ClassId));
    auto* loaded = static_cast<CSceneToyBroomstick*>(back.Get());
    ASSERT_NE(loaded->GetAsyncScript(), nullptr);
    EXPECT_EQ(loaded->GetSyncScript(), nullptr);
    EXPECT_EQ(loaded->GetAsyncScript()->GetThisClassId(), CSceneToyBroomstick::ClassId);
    EXPECT_FLOAT_EQ(loaded->m_TurboFactor, 10.f);
}
