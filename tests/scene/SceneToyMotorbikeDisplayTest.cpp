// The motorbike's display step: the state a frame shows, the trick weight,
// the rider pose, the environment reflection, the lights, the trails and the
// particle effects.
#include "SceneTestUtil.h"
#include "SceneToyMotorbikeTestUtil.h"
#include "anim/FuncKeysSkel.h"
#include "anim/FuncSkel.h"
#include "anim/FuncSkelValues.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "foundation/base/MwRandom.h"
#include "hms/HmsCamera.h"
#include "hms/HmsZone.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "scene/SceneCamera.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneMotorbikeEnvMaterial.h"
#include "scene/toys/SceneToyMotorbike.h"
#include "scene/toys/SceneToyTrail.h"
#include "vision/VisionReflectionParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using Bike = CSceneToyMotorbike;
using State = MotorbikeState;
// Lean angles in the rider-pose cases are given as fractions of this single-precision pi.
constexpr f32 DisplayTestPi = 3.14159265f;

// Compares each component on its own within the tolerance, which defaults to 1e-5.
void ExpectDisplayVec(const GmVec3& got, const GmVec3& want, f32 tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A one-bone skeleton and poses of it placing the bone at a point.
CFuncSkel* NewDisplaySkel()
{
    // A skeleton with a single bone, so every pose and read-back uses bone index 0.
    auto* skel = new CFuncSkel;
    skel->GetBoneIds().SetCount(1);
    skel->GetBoneIds()[0] = MwId::CreateFromName("RiderBone");
    return skel;
}

CFuncSkelValues* NewDisplayPose(CFuncSkel* skel, const GmVec3& at)
{
    // The pose moves its one bone to the given point, so a blend of poses reads back as a
    // position.
    auto* pose = new CFuncSkelValues;
    pose->SetSkel(skel);
    pose->GetValues()[0].m_Trans = at;
    return pose;
}

// The dressed bike of the mass, not yet in a scene.
class CMotorbikeDisplayTest : public CSceneFixture
{
protected:
    CMotorbikeDisplayTest() : m_Bike(new Bike)
    {
        // The reflection parameters are global, so each test starts from their defaults, 0.7 and
        // 0.5, and resets them again on teardown.
        VisionResetReflectionParams();
        // The dressed solid carries the named light, wheel and shader nodes that Node, Light and
        // Emissive look up.
        m_Bike->SetSolid(CMwNodRef<CPlugSolid>(NewDressedMotorbikeSolid(0.35f, 10.f)).Get());
    }
    ~CMotorbikeDisplayTest() override
    {
        if (m_Bike->GetSector())
            m_Bike->Detach();
        // Resetting again on teardown keeps one test's reflection values from reaching the next
        // test.
        VisionResetReflectionParams();
    }

    // Entering a sector is also what creates the trails, as the trail tests show.
    void Enter() { m_Sector->AddMobil(m_Bike.Get(), SceneAt(0, 0, 0)); }
    CPlugTree* Node(const char* name) const
    {
        return m_Bike->GetItem()->GetSolid()->FindTreeById(MwId::CreateFromName(name));
    }
    GxLightPoint* Light(const char* name) const
    {
        // Assumes the named node is a light tree that holds a point light.
        return static_cast<GxLightPoint*>(static_cast<CPlugTreeLight*>(Node(name))->GetLight());
    }
    GmVec3 Emissive(const char* name) const
    {
        const f32* rgb =
            static_cast<CPlugShaderGeneric*>(Node(name)->GetShader())->GetColor(SPlugColorBlock::EmissiveRGB);
        return GmVec3{rgb[0], rgb[1], rgb[2]};
    }
    // Poses: standard at the origin, full left and right 2 m to each side,
    // full stand 4 m up; bound as loading binds them.
    void GivePoses()
    {
        // All four poses share this one skeleton.
        CMwNodRef<CFuncSkel> skel(NewDisplaySkel());
        const std::pair<u32, GmVec3> poses[] = {{Bike::Member_StandardPose, {0.f, 0.f, 0.f}},
                                                {Bike::Member_FullLeftPose, {-2.f, 0.f, 0.f}},
                                                {Bike::Member_FullRightPose, {2.f, 0.f, 0.f}},
                                                {Bike::Member_FullStandPose, {0.f, 4.f, 0.f}}};
        for (const auto& [member, at] : poses)
            ASSERT_TRUE(
                m_Bike->SetPose(member, CMwNodRef<CFuncSkelValues>(NewDisplayPose(skel.Get(), at)).Get()));
        // OnLoaded binds the poses as loading from a file does.
        m_Bike->OnLoaded();
    }
    // A skeleton trick of two keys d s apart.
    static CFuncKeysSkel* NewTrick(f32 d)
    {
        // Both keys carry the same pose, with the bone at (0, 1, 0), so only the duration d
        // matters.
        CMwNodRef<CFuncSkel> skel(NewDisplaySkel());
        auto* keys = new CFuncKeysSkel;
        keys->SetSkel(skel.Get());
        CMwNodRef<CFuncSkelValues> pose(NewDisplayPose(skel.Get(), {0.f, 1.f, 0.f}));
        keys->AddKey(0.f, pose->GetValues());
        // The second key's time sets the period: 1.2345 s becomes 1234 ms, cut rather than
        // rounded.
        keys->AddKey(d, pose->GetValues());
        return keys;
    }
    State OnGround(f32 speed) const
    {
        // Only the on-ground flag and the speed are set; everything else keeps State's defaults.
        State state;
        state.Set(State::Flag_OnGround, true);
        state.m_ForwardSpeed = speed;
        return state;
    }
    void Pose(const State& shown, bool transitions = false)
    {
        // Blends from the stored previous state toward the shown one. The transitions flag is what
        // lets landing effects fire.
        m_Bike->StepPose(m_Bike->m_PreviousState, shown, transitions);
    }
    const GmVec3& RiderAt() const { return m_Bike->GetRiderPose()->GetValues()[0].m_Trans; }
    const GmVec3& LeanAt() const { return m_Bike->GetLeanPose()->GetValues()[0].m_Trans; }
    // Moves the game time on without running a frame (the bike's own steps
    // would pose and simulate in between).
    void Later(u32 ms) { m_Core->SetTime(GameTime() + ms); }
    // A particle counts as live while its end time is not 0.
    u32 LiveParticles(const CSceneMobilParticlesFX& fx) const
    {
        u32 live = 0;
        for (u32 i = 0; i < fx.GetParticleCount(); ++i)
            live += fx.GetParticle(i).m_EndTime != 0 ? 1u : 0u;
        return live;
    }

    CMwNodRef<Bike> m_Bike;
};

// ---------------------------------------------------------------- which state

TEST_F(CMotorbikeDisplayTest, ReplicaShowsTheBlendAtTheFrameFractionOfItsPeriod)
{
    State a;
    a.m_Lean = 0.4f;
    a.m_ForwardSpeed = 10.f;
    a.m_Location.m_Trans = GmVec3{0.f, 0.f, 0.f};
    a.m_FrontWheelAngle = 1.f;
    a.m_BackWheelAngle = 6.2f;
    a.m_GroundMaterial = 1;
    State b;
    b.m_Lean = 0.f;
    b.m_ForwardSpeed = 30.f;
    b.m_Location.m_Rot.RotateY(0.5f);
    b.m_Location.m_Trans = GmVec3{4.f, 0.f, 8.f};
    b.m_FrontWheelAngle = 2.f;
    b.m_BackWheelAngle = 0.1f; // wrapped past 2 pi
    b.m_GroundMaterial = 3;
    b.m_Reserved = 7;
    b.m_Flags = State::Flag_OnGround | State::Flag_Skidding | (1u << 4);
    m_Bike->m_PreviousState = a;
    m_Bike->m_CurrentState = b;
    // The pending flag is set here to show that StepDisplay clears it.
    m_Bike->m_IsSoundTransitionsPending = true;
    m_Bike->SetZombie(true);
    // The game time is 1 ms: a period of 4 ms puts the frame at x = 0.25.
    const SMwSchedulePeriod& period = m_Core->GetSchemePeriod(Bike::BlendScheme);
    // The game time is 1 and the period is 4, so x = 1 % 4 / 4 = 0.25. That gives lean 0.4·0.75 =
    // 0.3, speed 10·0.75 + 30·0.25 = 15 and position (4, 0, 8)·0.25.
    m_Core->SetPeriod(GetSchemePeriodClass(Bike::BlendScheme), 4, period.m_Buckets);
    ASSERT_EQ(GameTime(), 1u);
    m_Bike->StepDisplay();

    const State& shown = m_Bike->m_DisplayState;
    EXPECT_NEAR(shown.m_Lean, 0.3f, 1e-6f);
    EXPECT_NEAR(shown.m_ForwardSpeed, 15.f, 1e-5f);
    ExpectDisplayVec(shown.m_Location.m_Trans, {1.f, 0.f, 2.f});
    // The rotation is copied from the newer state rather than blended.
    EXPECT_EQ(std::memcmp(&shown.m_Location.m_Rot, &b.m_Location.m_Rot, sizeof(GmMat3)), 0);
    EXPECT_NEAR(shown.m_FrontWheelAngle, 1.25f, 1e-6f);
    // Angles are blended in a straight line, with no wrap: 4.65 + 0.025 = 4.675.
    EXPECT_NEAR(shown.m_BackWheelAngle, 0.75f * 6.2f + 0.25f * 0.1f, 1e-5f); // backwards, almost a turn
    // Only the OnGround and Skidding bits come through; bit 4, set on b, is cleared.
    EXPECT_EQ(shown.m_Flags, State::Flag_OnGround | State::Flag_Skidding);
    EXPECT_EQ(shown.m_GroundMaterial, 3u);
    EXPECT_EQ(shown.m_Reserved, 7u);
    // Ground material and reserved come from the newer state, and the step clears the pending
    // flag.
    EXPECT_FALSE(m_Bike->m_IsSoundTransitionsPending);
    // The root leans by the shown lean about z; the wheels turn about x.
    GmMat3 lean = GmMat3Identity;
    lean.RotateZ(0.3f);
    const GmMat3& root = m_Bike->GetItem()->GetSolid()->GetTree()->GetLocation().m_Rot;
    for (u32 k = 0; k < 9; ++k)
        EXPECT_NEAR(root.m[k], lean.m[k], 1e-6f) << k;
    GmMat3 wheel = GmMat3Identity;
    wheel.RotateX(1.25f);
    for (u32 k = 0; k < 9; ++k)
        EXPECT_NEAR(Node("WheelFront")->GetLocation().m_Rot.m[k], wheel.m[k], 1e-6f) << k;

    // A period table's 0 is held at 1 ms by the scheduler: the older state
    // shows, and nothing divides by zero.
    m_Core->SetPeriod(GetSchemePeriodClass(Bike::BlendScheme), 0, period.m_Buckets);
    m_Bike->StepDisplay();
    // With the period held at 1 ms, x = 1 % 1 / 1 = 0, so the lean and speed are those of state a.
    EXPECT_EQ(m_Bike->m_DisplayState.m_Lean, 0.4f);
    EXPECT_EQ(m_Bike->m_DisplayState.m_ForwardSpeed, 10.f);
}

TEST_F(CMotorbikeDisplayTest, LocalBikeShowsItsStateAndAFixedBlendWhileTimeIsStopped)
{
    Enter();
    m_Bike->m_PreviousState.m_Lean = 0.2f;
    m_Bike->m_CurrentState.m_Lean = 0.6f;
    m_Bike->m_CurrentState.m_ForwardSpeed = 5.f;
    // A local bike in a sector with time running shows its current state exactly, with no blend.
    m_Bike->StepDisplay();
    EXPECT_EQ(std::memcmp(&m_Bike->m_DisplayState, &m_Bike->m_CurrentState, sizeof(State)), 0);

    m_Core->StopTime();
    const u32 now = GameTime();
    const u32 period = m_Core->GetSchemePeriodMs(Bike::BlendScheme);
    ASSERT_NE(period, 0u);
    // This is the fraction the display step uses. For example, a time of 25 with a period of 10
    // gives x = 0.5 and a lean of 0.4.
    const f32 x = static_cast<f32>(now % period) / static_cast<f32>(period);
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(16); // the display step runs in its buffer; the game time stands
        ASSERT_EQ(GameTime(), now);
        // Stopped time keeps x fixed, so every frame shows the same blend even though the display
        // step still runs.
        EXPECT_NEAR(m_Bike->m_DisplayState.m_Lean, 0.2f + 0.4f * x, 1e-6f) << frame;
    }
}

// ---------------------------------------------------------------- tricks

TEST_F(CMotorbikeDisplayTest, TrickWeightRisesAndFallsAtItsEnds)
{
    // SetTrick builds a player owned by the bike with a single track.
    CMwNodRef<CFuncKeysSkel> trick(NewTrick(1.2345f));
    m_Bike->SetTrick(trick.Get());
    CMotionPlayer* player = m_Bike->GetTrickPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetOwner(), m_Bike.Get());
    ASSERT_EQ(player->GetTrackCount(), 1u);
    // 1.2345 s gives 1234 ms.
    EXPECT_EQ(player->GetBaseCmd()->GetPeriod(), 1234u);
    // The same keys again change nothing.
    player->GetBaseCmd()->SetPeriod(500);
    // Setting the same keys again keeps the existing player, so the period of 500 survives.
    m_Bike->SetTrick(trick.Get());
    EXPECT_EQ(player->GetBaseCmd()->GetPeriod(), 500u);
    EXPECT_FALSE(m_Bike->IsTrickPlaying());

    // A long period places the clock at the progress to within 1e-5.
    player->GetBaseCmd()->SetPeriod(100000);
    const struct
    {
        f32 m_Progress, m_Trick, m_Rider;
    } cases[] = {{0.05f, 0.5f, 0.5f}, {0.5f, 1.f, 0.f}, {0.95f, 0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Progress);
        player->Stop();
        player->GetBaseCmd()->SetPhase(c.m_Progress);
        player->Play();
        ASSERT_TRUE(m_Bike->IsTrickPlaying());
        Pose(State{});
        EXPECT_NEAR(player->GetWeight(), c.m_Trick, 2e-4f);
        EXPECT_NEAR(m_Bike->m_RiderPoseWeight, c.m_Rider, 2e-4f);
    }
    player->Stop();
    Pose(State{});
    // Once the trick stops, the rider pose takes the full weight again.
    EXPECT_EQ(m_Bike->m_RiderPoseWeight, 1.f);

    // A null trick removes the player.
    m_Bike->SetTrick(nullptr);
    EXPECT_EQ(m_Bike->GetTrickPlayer(), nullptr);
}

TEST_F(CMotorbikeDisplayTest, TrickStartsOnlyWithATrickAtTheCurrentIndex)
{
    // A point item placed in a zone lets Simulate run on the bike.
    m_Bike->GetItem()->SetDynamicType(EHmsDynamicType_Point);
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    zone->AddItem(m_Bike->GetItem(), SceneAt(0, 0, 0));
    // The input asks for a trick, but only a trick listed at the current index may start.
    m_Bike->m_InputTrick1 = 1;
    // A player bound to a trick the list does not hold: no trick to start.
    CMwNodRef<CFuncKeysSkel> unlisted(NewTrick(3.f));
    m_Bike->SetTrick(unlisted.Get());
    m_Bike->Simulate(990, 10);
    ASSERT_NE(m_Bike->GetTrickPlayer(), nullptr);
    EXPECT_FALSE(m_Bike->IsTrickPlaying());

    CMwNodRef<CFuncKeysSkel> first(NewTrick(1.f));
    CMwNodRef<CFuncKeysSkel> second(NewTrick(2.f));
    ASSERT_TRUE(m_Bike->AddTrick(first.Get()));
    ASSERT_TRUE(m_Bike->AddTrick(second.Get()));
    // Binding sets the player to the first listed trick. Choosing index 1 then makes the next
    // Simulate start the second trick, played once.
    m_Bike->BindNodes(); // binds the first trick
    ASSERT_NE(m_Bike->GetTrickPlayer(), nullptr);
    m_Bike->SetCurrentTrickIndex(1);
    m_Bike->Simulate(1000, 10);
    EXPECT_TRUE(m_Bike->IsTrickPlaying());
    EXPECT_TRUE(m_Bike->GetTrickPlayer()->GetBaseCmd()->IsOnce());
    EXPECT_EQ(m_Bike->GetTrickPlayer()->GetBaseCmd()->GetPeriod(), 2000u);
    // The item leaves the zone before the fixture ends.
    m_Bike->GetItem()->DetachFromZones();
}

// ---------------------------------------------------------------- rider pose

TEST_F(CMotorbikeDisplayTest, LeanPoseBlendsTowardTheFullPoseUpToTheArcadeMaximum)
{
    GivePoses();
    Enter();
    // The cases put the arcade maximum at pi/5. A lean of pi/10 gives half of the full 2 m offset,
    // which is 1, and leans past the maximum on either side are held at ±2.
    const struct
    {
        f32 m_Lean;
        f32 m_X;
    } cases[] = {{DisplayTestPi / 10.f, 1.f},   {DisplayTestPi / 5.f, 2.f}, {DisplayTestPi / 2.f, 2.f},
                 {-DisplayTestPi / 10.f, -1.f}, {-DisplayTestPi, -2.f},     {0.f, 0.f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Lean);
        State shown; // in the air: no draw, the stand factor is the airborne factor
        shown.m_Lean = c.m_Lean;
        Pose(shown);
        // With Airborne at 0 the stand factor is 0, so the rider pose equals the lean pose.
        ExpectDisplayVec(LeanAt(), {c.m_X, 0.f, 0.f});
        ExpectDisplayVec(RiderAt(), {c.m_X, 0.f, 0.f});
    }
    // In the air the rider stands up with the airborne factor.
    State air;
    // The stand factor 0.75 carries the rider to 0.75 · 4 = 3 m up.
    air.m_Airborne = 0.75f;
    Pose(air);
    ExpectDisplayVec(RiderAt(), {0.f, 3.f, 0.f});
    // A factor above 1 is held at 1, so the rider rises to 4 m at most.
    air.m_Airborne = 1.5f;
    Pose(air);
    ExpectDisplayVec(RiderAt(), {0.f, 4.f, 0.f});
}

TEST_F(CMotorbikeDisplayTest, GroundShakesTheRiderBySpeedAndTheMaterialsBump)
{
    GivePoses();
    Enter();
    // Only material 2 gets a bump; material 0 keeps none.
    m_Bike->GetMaterial(2)->m_Bump = 0.8f;
    const f32 maxSpeed = m_Bike->m_MaxSpeed;
    // Below a third of MaxSpeed, J is sin(speed/MaxSpeed · 1.5π), and from a third up it is 1. At
    // MaxSpeed/9 this gives sin(π/6) = 0.5.
    const struct
    {
        f32 m_Speed;
        u32 m_Material;
        f32 m_J;
    } cases[] = {{0.f, 2, 0.f},      {maxSpeed / 3.f + 0.01f, 2, 1.f},
                 {maxSpeed, 2, 1.f}, {maxSpeed / 9.f, 2, std::sin(1.f / 9.f * DisplayTestPi * 1.5f)},
                 {maxSpeed, 0, 0.f},   // a material without bump
                 {maxSpeed, 40, 0.f}}; // past the table: material 0
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Speed);
        State shown = OnGround(c.m_Speed);
        shown.m_Airborne = 0.5f;
        shown.m_GroundMaterial = c.m_Material;
        // Seeding the global generator and a local copy the same way lets the test predict the
        // pose's one draw.
        GetMwRandom().Seed(321);
        CMwRandom reference(321);
        Pose(shown);
        // u is the draw divided by 32767. With J = 0 the height is 4 · 0.5 = 2 whatever u is.
        const f32 u = static_cast<f32>(reference.Next()) / 32767.f;
        EXPECT_NEAR(RiderAt().y, 4.f * (0.5f + c.m_J * 0.8f * (u - 0.5f)), 1e-4f);
        // The next draws still match, which shows the pose took exactly one draw.
        EXPECT_EQ(GetMwRandom().Next(), reference.Next()); // one draw, on the ground only
    }
    // In the air nothing is drawn.
    GetMwRandom().Seed(5);
    CMwRandom untouched(5);
    // A state with no ground flag takes no draw at all.
    Pose(State{});
    EXPECT_EQ(GetMwRandom().Next(), untouched.Next());
    // A MaxSpeed of 0 shakes nothing and leaves the pose finite.
    m_Bike->m_MaxSpeed = 0.f;
    State shown = OnGround(5.f);
    shown.m_Airborne = 0.5f;
    shown.m_GroundMaterial = 2;
    Pose(shown);
    // MaxSpeed 0 gives J = 0, so the height stays at 4 · 0.5 = 2.
    EXPECT_NEAR(RiderAt().y, 2.f, 1e-5f);
}

// ---------------------------------------------------------------- reflection

TEST_F(CMotorbikeDisplayTest, LinkedCameraPlacesTheMirroredViewAndFadesWithDistance)
{
    // These are the defaults that the fixture's reset restores.
    EXPECT_EQ(VisionEnvironmentFade().w, 0.7f);
    EXPECT_EQ(VisionReflectionReference().w, 0.5f);
    Pose(State{}); // no camera linked: both keep their values
    EXPECT_EQ(VisionEnvironmentFade().w, 0.7f);
    EXPECT_EQ(VisionReflectionReference().w, 0.5f);

    CMwNodRef<CPlugBitmap> target(new CPlugBitmap);
    target->InitRenderTarget(64, 64);
    ASSERT_NE(target->GetRenderRecord(), nullptr);
    // A non-zero renderer state makes it visible that posing clears it.
    target->GetRenderRecord()->m_RendererState0 = 5;
    m_Bike->SetEnvTexture(target.Get());
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    // Attaching the camera to the bike is what makes posing place the reflection view.
    m_Bike->AttachObject(camera.Get());
    CHmsCamera* hms = camera->GetHmsCamera();
    ASSERT_NE(hms, nullptr);
    GmFrustum frustum = hms->GetFrustum();
    frustum.m_MaxSlopeY = 0.75f;
    hms->SetFrustum(frustum);

    // The fade is 1 at the first point, 0.9 when the camera is 10 higher, and 0 both 100 further
    // along x and 155 further along z.
    const struct
    {
        GmVec3 m_At;
        f32 m_Fade;
    } cases[] = {{{-45.f, 0.f, 45.f}, 1.f},
                 {{-45.f, 10.f, 45.f}, 0.9f},
                 {{55.f, 0.f, 45.f}, 0.f},
                 {{-45.f, 0.f, 200.f}, 0.f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_At.x);
        hms->SetLocation(SceneAt(c.m_At.x, c.m_At.y, c.m_At.z));
        State shown;
        shown.m_GroundPoint = GmVec3{0.f, 2.f, 0.f};
        shown.m_GroundNormal = GmVec3{0.f, 1.f, 0.f};
        Pose(shown);
        EXPECT_NEAR(VisionEnvironmentFade().w, c.m_Fade, 1e-5f);
        EXPECT_EQ(VisionReflectionReference().x, -45.f);
        EXPECT_EQ(VisionReflectionReference().z, 45.f);
        EXPECT_EQ(VisionReflectionReference().w, 0.01f);
        const SPlugBitmapRender& view = *target->GetRenderRecord();
        // The view is mirrored in the ground plane y = 2, so its y is 4 − y. For example, a camera
        // at y 10 gives a view at y −6.
        ExpectDisplayVec(view.m_Location.m_Trans, {c.m_At.x, 4.f - c.m_At.y, c.m_At.z}, 1e-4f);
        EXPECT_EQ(view.m_Frustum.m_MaxSlopeY, 0.75f);
        // The render target's renderer state is set back to 0 on each pose.
        EXPECT_EQ(view.m_RendererState0, 0u);
    }
}

// ---------------------------------------------------------------- lights

TEST_F(CMotorbikeDisplayTest, WheelLightsFollowTheSpeedAndTheBrakeLightTheBrake)
{
    Enter();
    const f32 maxSpeed = m_Bike->m_MaxSpeed;
    // With s = speed / (MaxSpeed/2) held between 0 and 1, the colour is (0, 0.2 + 0.7s, 0.7 +
    // 0.2s). At a quarter of MaxSpeed, s = 0.5 gives (0, 0.55, 0.8). Negative speeds count as
    // rest.
    const struct
    {
        f32 m_Speed;
        GmVec3 m_Colour;
    } speeds[] = {{0.f, {0.f, 0.2f, 0.7f}},
                  {maxSpeed / 4.f, {0.f, 0.55f, 0.8f}},
                  {maxSpeed / 2.f, {0.f, 0.9f, 0.9f}},
                  {maxSpeed * 2.f, {0.f, 0.9f, 0.9f}},
                  {-10.f, {0.f, 0.2f, 0.7f}}};
    for (const auto& c : speeds)
    {
        SCOPED_TRACE(c.m_Speed);
        Pose(OnGround(c.m_Speed));
        for (const char* light : {"FrontWheelLight", "BackWheelLight"})
        {
            ExpectDisplayVec(Light(light)->m_Color, c.m_Colour);
            EXPECT_EQ(Light(light)->m_Intensity, 1.f);
        }
        for (const char* wheel : {"WheelFront", "WheelBack"})
            ExpectDisplayVec(Emissive(wheel), c.m_Colour, 1e-3f);
        // The speed trail takes the same colour as the wheel lights, at full alpha.
        const SMwColor& trail = m_Bike->GetSpeedTrail()->m_TrailColor;
        ExpectDisplayVec({trail.r, trail.g, trail.b}, c.m_Colour);
        EXPECT_EQ(m_Bike->GetSpeedTrail()->m_TrailAlpha, 1.f);
    }

    // The brake colour's red is 0.1 + 0.9b and the flare is 0.01 + 0.4b. A brake of 0.5 gives 0.55
    // and 0.21.
    const struct
    {
        f32 m_Brake;
        GmVec3 m_Colour;
        f32 m_Flare;
    } brakes[] = {
        {0.f, {0.1f, 0.f, 0.f}, 0.01f}, {1.f, {1.f, 0.f, 0.f}, 0.41f}, {0.5f, {0.55f, 0.f, 0.f}, 0.21f}};
    for (const auto& c : brakes)
    {
        SCOPED_TRACE(c.m_Brake);
        State shown;
        shown.m_Brake = c.m_Brake;
        Pose(shown);
        ExpectDisplayVec(Light("BrakeLight")->m_Color, c.m_Colour);
        EXPECT_NEAR(Light("BrakeLight")->m_FlareRadius, c.m_Flare, 1e-6f);
        // The shader node named "(1) " glows with the brake colour.
        ExpectDisplayVec(Emissive("(1) "), c.m_Colour, 1e-3f);
    }
    // A MaxSpeed of 0 counts as rest.
    m_Bike->m_MaxSpeed = 0.f;
    // With MaxSpeed 0, even a speed of 20 shows the rest colour.
    Pose(OnGround(20.f));
    ExpectDisplayVec(Light("FrontWheelLight")->m_Color, {0.f, 0.2f, 0.7f});
}

TEST_F(CMotorbikeDisplayTest, BikeWithoutItsNodesSkipsThemAndMotoV2KeepsItsWheels)
{
    // The undressed solid has none of the named nodes, and the bike never enters a sector, so it
    // has no trails either.
    CMwNodRef<Bike> bare(new Bike);
    bare->SetSolid(CMwNodRef<CPlugSolid>(NewMotorbikeSolid(0.35f, 10.f)).Get());
    State shown = OnGround(10.f);
    shown.m_Brake = 1.f;
    bare->StepPose(bare->m_PreviousState, shown, true); // nothing to colour, nothing fails
    EXPECT_EQ(bare->GetSpeedTrail(), nullptr);

    // For version V2 the front wheel keeps the identity rotation whatever its angle.
    m_Bike->SetMotoVersion(Bike::MotoVersion_V2);
    shown.m_FrontWheelAngle = 1.f;
    Pose(shown);
    EXPECT_EQ(std::memcmp(&Node("WheelFront")->GetLocation().m_Rot, &GmMat3Identity, sizeof(GmMat3)), 0);
}

// ---------------------------------------------------------------- trails

TEST_F(CMotorbikeDisplayTest, TrailsAreMadeInASectorOnlyAsTheTableSays)
{
    // Outside a sector no trail is made.
    m_Bike->CreateTrails(); // in no sector
    EXPECT_EQ(m_Bike->GetTrailRearBreak(), nullptr);
    EXPECT_EQ(m_Bike->GetSpeedTrail(), nullptr);
    EXPECT_EQ(m_Bike->GetSkidMarkTrail(), nullptr);

    // Low quality set before entering does not stop the trails from being made on entry.
    m_Bike->SetIsLowQuality(true);
    Enter(); // made whatever the quality
    CSceneToyTrail* brake = m_Bike->GetTrailRearBreak();
    CSceneToyTrail* speed = m_Bike->GetSpeedTrail();
    CSceneToyTrail* skid = m_Bike->GetSkidMarkTrail();
    ASSERT_NE(brake, nullptr);
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(skid, nullptr);
    const f32 r = m_Bike->m_BackWheelRadius;
    // Each row holds one trail's seed point, radii, duration, ring and side counts, V tiling and
    // colour. The speed trail's radii follow the back wheel radius r.
    const struct
    {
        CSceneToyTrail* m_Trail;
        GmVec3 m_Seed;
        GmVec2 m_Radii;
        u32 m_DurationMs, m_Rings, m_Sides;
        f32 m_TileV;
        f32 m_Colour[4];
    } table[] = {{brake, {0.f, 0.7f, -0.7f}, {0.1f, 0.03f}, 8100, 80, 3, 1.f, {0.f, 0.f, 0.f, 1.f}},
                 {speed, m_Bike->m_BackWheelCentre, {0.3f * r, r}, 7000, 80, 4, 1.f, {0.f, 0.6f, 0.6f, 1.f}},
                 {skid, {0.f, 0.f, 0.f}, {0.1f, 0.f}, 20000, 160, 1, 0.5f, {1.f, 1.f, 1.f, 1.f}}};
    for (const auto& row : table)
    {
        // Rings plus sides, which are 83, 84 and 161, tell the three rows apart in the trace.
        SCOPED_TRACE(row.m_Rings + row.m_Sides);
        CSceneToyTrail& trail = *row.m_Trail;
        ExpectDisplayVec(trail.m_SeedPos, row.m_Seed);
        EXPECT_NEAR(trail.m_TrailRadius.x, row.m_Radii.x, 1e-6f);
        EXPECT_NEAR(trail.m_TrailRadius.y, row.m_Radii.y, 1e-6f);
        EXPECT_EQ(trail.GetDurationMs(), row.m_DurationMs);
        EXPECT_EQ(trail.GetRingCount(), row.m_Rings);
        EXPECT_EQ(trail.GetSideCount(), row.m_Sides);
        EXPECT_EQ(trail.m_TileV, row.m_TileV);
        ExpectDisplayVec({trail.m_TrailColor.r, trail.m_TrailColor.g, trail.m_TrailColor.b},
                         {row.m_Colour[0], row.m_Colour[1], row.m_Colour[2]});
        EXPECT_EQ(trail.m_TrailAlpha, row.m_Colour[3]);
        EXPECT_TRUE(trail.IsActive());
        EXPECT_EQ(trail.GetSector(), m_Sector);
        EXPECT_EQ(trail.GetTrailBitmap(), nullptr); // no texture file here
    }
    EXPECT_FALSE(brake->UsesFixedLocation());
    EXPECT_TRUE(skid->UsesFixedLocation());
    ASSERT_NE(skid->GetTrailShader(), nullptr);
    // The skid trail's shader uses blend factors 4 and 5.
    EXPECT_EQ(skid->GetTrailShader()->GetBlendSrc(), 4u);
    EXPECT_EQ(skid->GetTrailShader()->GetBlendDst(), 5u);

    // Low quality drops them, high quality makes them again; leaving drops them.
    const CMwNodRef<CSceneToyTrail> keep(brake);
    m_Bike->SetIsLowQuality(false);
    // Only a switch from high to low quality drops the trails; the dropped trail leaves its
    // sector.
    m_Bike->SetIsLowQuality(true);
    EXPECT_EQ(m_Bike->GetTrailRearBreak(), nullptr);
    EXPECT_EQ(keep->GetSector(), nullptr);
    m_Bike->SetIsLowQuality(false);
    ASSERT_NE(m_Bike->GetTrailRearBreak(), nullptr);
    // Going back to high quality builds new trails instead of reusing the old ones.
    EXPECT_NE(m_Bike->GetTrailRearBreak(), keep.Get());
    m_Bike->Detach();
    // Leaving the sector drops the trails as well.
    EXPECT_EQ(m_Bike->GetSpeedTrail(), nullptr);
}

TEST_F(CMotorbikeDisplayTest, BrakeTrailFollowsTheLiveBrakeInput)
{
    Enter();
    CSceneToyTrail* trail = m_Bike->GetTrailRearBreak();
    ASSERT_NE(trail, nullptr);
    State shown;
    // The trail is active only while the live input is above 0.1, and its colour is the input
    // times k. For example, 0.11 gives (0.11, 0, 0).
    shown.m_Brake = 1.f; // k = (1, 0, 0)
    for (const auto& [input, active] :
         {std::pair{0.1f, false}, std::pair{0.11f, true}, std::pair{0.f, false}})
    {
        SCOPED_TRACE(input);
        m_Bike->m_InputBrake = input;
        Pose(shown);
        // An input of exactly 0.1 leaves the trail inactive.
        EXPECT_EQ(trail->IsActive(), active);
        ExpectDisplayVec({trail->m_TrailColor.r, trail->m_TrailColor.g, trail->m_TrailColor.b},
                         {input, 0.f, 0.f});
    }
}

TEST_F(CMotorbikeDisplayTest, SkidMarksLieFlatUnderTheBackWheelWhileTheShownStateSkids)
{
    Enter();
    CSceneToyTrail* skid = m_Bike->GetSkidMarkTrail();
    ASSERT_NE(skid, nullptr);
    // The skid trail depends on the shown state's skid flag, not on any input.
    State shown = OnGround(0.f);
    Pose(shown); // not skidding: deactivated
    EXPECT_FALSE(skid->IsActive());
    shown.Set(State::Flag_Skidding, true);
    shown.m_GroundNormal = GmVec3{0.f, 0.8f, 0.6f};
    Pose(shown); // activated; the frame follows from the next frame on
    EXPECT_TRUE(skid->IsActive());
    // On the pose that turns it on, the fixed frame is still the identity.
    EXPECT_EQ(std::memcmp(&skid->GetFixedLocation(), &GmIso4Identity, sizeof(GmIso4)), 0);
    Pose(shown);
    // The frame sits 0.02 above the ground under the back wheel centre. Its y axis is the ground
    // normal and its x axis stays (1, 0, 0).
    const GmIso4& frame = skid->GetFixedLocation();
    const GmVec3& centre = m_Bike->m_BackWheelCentre;
    ExpectDisplayVec(frame.m_Trans, {centre.x, centre.y - m_Bike->m_BackWheelRadius + 0.02f, centre.z});
    ExpectDisplayVec(frame.m_Rot.GetColumn(1), {0.f, 0.8f, 0.6f});
    ExpectDisplayVec(frame.m_Rot.GetColumn(0), {1.f, 0.f, 0.f});
    shown.Set(State::Flag_Skidding, false);
    Pose(shown);
    EXPECT_FALSE(skid->IsActive());
}

// ---------------------------------------------------------------- particles

TEST_F(CMotorbikeDisplayTest, LandingThrowsOneBurstOfSparklesAtTheBackWheel)
{
    Enter();
    CSceneMobilParticlesFX* sparkles = m_Bike->GetFXSparkles();
    // The sparkle pool holds 50 particles.
    ASSERT_EQ(sparkles->GetParticleCount(), 50u);
    Later(100);
    State air;
    State landed = OnGround(0.f);
    landed.m_GroundNormal = GmVec3{0.f, 1.f, 0.f};
    // A landing is a change from airborne to on the ground with transitions enabled; each of the
    // two calls before the last lacks one of these.
    m_Bike->StepPose(air, landed, false); // no transitions: nothing
    EXPECT_EQ(LiveParticles(*sparkles), 0u);
    m_Bike->StepPose(landed, landed, true); // no landing: nothing
    EXPECT_EQ(LiveParticles(*sparkles), 0u);

    // The landing asks for 100 sparkles, but the pool holds 50.
    m_Bike->StepPose(air, landed, true);
    EXPECT_EQ(LiveParticles(*sparkles), 50u); // 100 asked for, the pool keeps 50
    EXPECT_EQ(sparkles->GetLastEmissionTime(), GameTime());
    GmVec3 ground;
    // The back ground point is moved into world space, and every sparkle starts within 0.5 of it.
    ground.SetTransformed(m_Bike->m_BackGroundPoint, *m_Bike->GetLocation());
    for (u32 i = 0; i < sparkles->GetParticleCount(); ++i)
        EXPECT_LT((sparkles->GetParticle(i).m_Position - ground).GetLength(), 0.5f) << i;
    EXPECT_EQ(LiveParticles(*m_Bike->GetFXWater()), 0u);
}

TEST_F(CMotorbikeDisplayTest, SkidSmokeDotsTheFramesPathEveryPeriod)
{
    Enter();
    CSceneMobilParticlesFX* smoke = m_Bike->GetFXSkidding();
    State skidding = OnGround(5.f);
    skidding.Set(State::Flag_Skidding, true);
    // Moving the clock on first gives the emission time a value of its own to check.
    Later(100);
    Pose(skidding); // first frame of the skid: one particle
    EXPECT_EQ(LiveParticles(*smoke), 1u);
    EXPECT_EQ(smoke->GetLastEmissionTime(), GameTime());
    Later(30);
    const u32 before = LiveParticles(*smoke);
    Pose(skidding); // 30 ms later: one every 10 ms
    // One particle per 10 ms of the 30 ms that passed.
    EXPECT_EQ(LiveParticles(*smoke) - before, 3u);
    Pose(OnGround(5.f));
    const u32 after = LiveParticles(*smoke);
    Later(30);
    // Leaving the skid resets its timing, so the next skid again starts with a single particle.
    Pose(skidding); // a new skid starts at this frame again: one particle
    EXPECT_EQ(LiveParticles(*smoke), after + 1u);
    EXPECT_EQ(LiveParticles(*m_Bike->GetFXWater()), 0u);
}
} // namespace
