// Target camera links: the pull-in in front of scenery, the speed-limited
// position, the aiming (upright, and straight up), the look-at point (box
// centre, offset, fixed height, a target gone from its scene), the last two
// targets kept, the member hook and the archive form.
#include "scene/ScenePocLinkTarget.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/tree/PlugTree.h"

#include "SceneLinkTestUtil.h"

namespace
{
class ScenePocLinkTargetTest : public CSceneLinkFixture
{
protected:
    // The camera linked to the mobil and aimed at the target (the link on).
    CScenePocLinkTarget* Aimed(CSceneMobil* mobil, CSceneMobil* target, const GmIso4& relative,
                               const GmIso4& cameraAt = SceneAt(0, 0, 0))
    {
        CScenePocLinkTarget* link = Link<CScenePocLinkTarget>(mobil, m_Camera.Get(), cameraAt);
        link->SetRelativeLocation(relative);
        link->SetTarget(target, {0.f, 0.f, 0.f});
        link->SwitchOn();
        return link;
    }
    const GmIso4& Camera() { return LocationOf(m_Camera.Get()); }

    CMwNodRef<CSceneCamera> m_Camera = NewCamera();
};
} // namespace

TEST_F(ScenePocLinkTargetTest, DefaultsAndCounts)
{
    CMwNodRef<CScenePocLinkTarget> link(new CScenePocLinkTarget);
    EXPECT_EQ(link->GetMemberCount(), 24u);
    EXPECT_EQ(link->GetChunkCount(), 4u) << "the camera link's chunks";
    EXPECT_FLOAT_EQ(link->m_CollisionRadiusTest, 0.6f);
    EXPECT_FLOAT_EQ(link->m_CameraRadius, 0.6f);
    EXPECT_FLOAT_EQ(link->m_MaxSpeed, 30.f);
    EXPECT_FALSE(link->m_NeedCollisionDetection || link->m_Interpolate || link->m_UseTargetBBox);
    EXPECT_EQ(link->GetTarget(), nullptr);
}

// The target at the origin, the camera desired d units behind it (-z); a
// wall's face crosses the way at the given fraction of it.
TEST_F(ScenePocLinkTargetTest, SceneryPullsTheCameraIn)
{
    struct SCase
    {
        const char* name;
        u32 detect;
        f32 desired;
        f32 wallAt; // fraction of the way; 0: no wall
        f32 expectedZ;
    };
    const SCase cases[] = {
        {"a wall at 0.4 of the way", 1, 10.f, 0.4f, -4.f},
        {"closer than MinDist: onto the look-at point", 1, 2.f, 0.04f, 0.f},
        {"nothing in the way", 1, 10.f, 0.f, -10.f},
        {"detection off", 0, 10.f, 0.4f, -10.f},
    };
    for (const SCase& c : cases)
    {
        CSceneMobil* target = PlacedMobil(SceneAt(0, 0, 0));
        CScenePocLinkTarget* link = Link<CScenePocLinkTarget>(target, m_Camera.Get());
        link->m_NeedCollisionDetection = c.detect;
        link->SetRelativeLocation(SceneAt(0, 0, -c.desired));
        link->SetTarget(target, {0.f, 0.f, 0.f});
        if (c.wallAt > 0.f)
            AddWallFacing(-c.wallAt * c.desired);
        link->SwitchOn();
        Frame(10);
        EXPECT_NEAR(Camera().m_Trans.z, c.expectedZ, 1e-4f) << c.name;
        EXPECT_NEAR(Camera().m_Trans.x, 0.f, 1e-5f) << c.name;
        link->SwitchOff();
        target->RemoveObjectLink(m_Camera.Get());
        m_Scene->DetachMobil(target);
        for (CMwNodRef<CHmsItem>& wall : m_Walls)
            m_Sector->GetZone()->RemoveItem(wall.Get());
        m_Walls.clear();
    }
}

// Only the offset casts (0.6 to the side) meet a small ball: their hit
// counts as well.
TEST_F(ScenePocLinkTargetTest, TheSideCastsFindScenery)
{
    CSceneMobil* target = PlacedMobil(SceneAt(0, 0, 0));
    CScenePocLinkTarget* link = Aimed(target, target, SceneAt(0, 0, -10));
    link->m_NeedCollisionDetection = 1;
    AddBall({0.6f, 0.f, -5.1f}, 0.1f);
    Frame(10);
    EXPECT_NEAR(Camera().m_Trans.z, -5.f, 1e-4f);

    link->m_CollisionRadiusTest = 0.f;
    link->SetDirty();
    Frame(10);
    EXPECT_NEAR(Camera().m_Trans.z, -10.f, 1e-4f) << "the centre cast alone misses the ball";
    link->SwitchOff();
}

// MaxSpeed 30: a desired position 10 units ahead after one 20 ms frame moves
// the shown one by 0.6; once within 0.5 it shows the desired one.
TEST_F(ScenePocLinkTargetTest, InterpolationLimitsTheSpeedThenSnaps)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(0, 0, 0));
    CScenePocLinkTarget* link = Link<CScenePocLinkTarget>(mobil, m_Camera.Get());
    link->m_Interpolate = 1;
    link->SwitchOn();
    EXPECT_TRUE(link->IsInterpolating());
    Frame(10); // primes: the desired location is where the camera stands
    EXPECT_EQ(Camera().m_Trans, (GmVec3{0.f, 0.f, 0.f}));

    mobil->SetLocation(SceneAt(0, 0, 10), m_Sector);
    const u32 before = GameTime();
    Frame(20);
    ASSERT_EQ(GameTime() - before, 20u);
    EXPECT_NEAR(Camera().m_Trans.z, 0.6f, 1e-4f);
    EXPECT_TRUE(link->IsInterpolating());

    u32 frames = 0;
    while (link->IsInterpolating() && frames++ < 100)
        Frame(20);
    ASSERT_FALSE(link->IsInterpolating());
    EXPECT_EQ(frames, 15u) << "0.6 a frame from 0.6 until within 0.5 of 10";
    EXPECT_NEAR(Camera().m_Trans.z, 9.6f, 1e-4f);

    mobil->SetLocation(SceneAt(0, 0, 30), m_Sector);
    Frame(20);
    EXPECT_EQ(Camera().m_Trans, (GmVec3{0.f, 0.f, 30.f})) << "no longer limited";
    link->SwitchOff();
}

// Upright about +Y (no roll), straight up through SetFromDir, or about a
// given up vector.
TEST_F(ScenePocLinkTargetTest, AimingKeepsTheCameraUpright)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(0, 0, 0));
    const GmVec3 sideways{1.f, 0.f, 0.f};
    struct SCase
    {
        const char* name;
        GmVec3 target;
        const GmVec3* up;
    };
    const SCase cases[] = {
        {"ahead and to the side", {3.f, 1.f, 4.f}, nullptr},
        {"behind", {0.f, -2.f, -5.f}, nullptr},
        {"straight above (the side vector vanishes)", {0.f, 6.f, 0.f}, nullptr},
        {"about an up vector along +x", {0.f, 0.f, 5.f}, &sideways},
    };
    for (const SCase& c : cases)
    {
        GmIso4 at = SceneAt(0, 0, 0);
        at.m_Trans = c.target;
        CSceneMobil* target = PlacedMobil(at);
        CScenePocLinkTarget* link = Aimed(mobil, target, SceneAt(0, 0, 0));
        link->m_UpVectorRef = c.up;
        link->m_UseUpVector = c.up ? 1 : 0;
        Frame(10);
        const GmMat3& rot = Camera().m_Rot;
        const GmVec3 forward = c.target.GetNormalized();
        EXPECT_NEAR(Distance(rot.GetColumn(2), forward), 0.f, 1e-5f) << c.name;
        EXPECT_NEAR(rot.GetColumn(0).Dot(rot.GetColumn(1)), 0.f, 1e-5f) << c.name;
        EXPECT_NEAR(rot.GetColumn(0).GetLength(), 1.f, 1e-5f) << c.name;
        if (c.up)
        {
            EXPECT_NEAR(Distance(rot.GetColumn(1), *c.up), 0.f, 1e-5f) << c.name;
        }
        else if (std::fabs(forward.y) < 0.99f)
        {
            EXPECT_NEAR(rot.GetColumn(0).y, 0.f, 1e-5f) << c.name << ": no roll";
            EXPECT_GT(rot.GetColumn(1).y, 0.f) << c.name << ": upright";
        }
        link->m_UpVectorRef = nullptr;
        link->SwitchOff();
        mobil->RemoveObjectLink(m_Camera.Get());
        m_Scene->DetachMobil(target);
    }
}

// Nothing moved and the link clean: the aiming is skipped.
TEST_F(ScenePocLinkTargetTest, AimingIsSkippedWhileNothingMoves)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(0, 0, 0));
    CSceneMobil* target = PlacedMobil(SceneAt(0, 0, 5));
    CScenePocLinkTarget* link = Aimed(mobil, target, SceneAt(0, 0, 0));
    Frame(10);
    Frame(10);
    GmIso4 turned = Camera();
    turned.m_Rot.SetIdentity();
    turned.m_Rot.RotateY(1.f);
    m_Camera->GetHmsPoc()->SetLocation(turned);
    Frame(10);
    EXPECT_NEAR(Distance(Camera().m_Rot.GetColumn(2), turned.m_Rot.GetColumn(2)), 0.f, 1e-6f)
        << "left as it was";
    target->SetLocation(SceneAt(0, 0, 6), m_Sector);
    Frame(10);
    EXPECT_NEAR(Distance(Camera().m_Rot.GetColumn(2), {0.f, 0.f, 1.f}), 0.f, 1e-5f) << "the target moved";
    link->SwitchOff();
}

// The look-at point: the target's box centre, then the offset, then the
// fixed height; a target taken out of its scene leaves it as it was.
TEST_F(ScenePocLinkTargetTest, TheLookAtPoint)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(0, 0, -10));
    CSceneMobil* target = PlacedMobil(SceneAt(4, 0, 0));
    auto* tree = new CPlugTree; // the mobil's solid owns it
    target->SetTree(tree);
    tree->SetBBox(GmBox{{0.f, 2.f, 1.f}, {1.f, 1.f, 1.f}});
    CScenePocLinkTarget* link = Aimed(mobil, target, SceneAt(0, 0, 0));
    Frame(10);
    EXPECT_EQ(link->GetLookAtLocation().m_Trans, (GmVec3{4.f, 0.f, 0.f}));

    link->m_UseTargetBBox = 1;
    link->SetTarget(target, {0.f, 0.f, 0.5f});
    Frame(10);
    EXPECT_EQ(link->GetLookAtLocation().m_Trans, (GmVec3{4.f, 2.f, 1.5f}));
    link->m_IsFixedMobilY = 1;
    link->m_FixedMobilYVal = -1.f;
    link->SetDirty();
    Frame(10);
    EXPECT_EQ(link->GetLookAtLocation().m_Trans, (GmVec3{4.f, -1.f, 1.5f}));
    link->m_IsFixedMobilY = 0;

    // Gone from the scene, still targeted: no corpus, the point stays (box
    // and offset not applied again).
    CMwNodRef<CSceneMobil> keep(target);
    m_Scene->DetachMobil(target);
    ASSERT_EQ(target->GetItem()->GetCorpusCount(), 0u);
    for (u32 i = 0; i < 3; ++i)
    {
        link->SetDirty();
        Frame(10);
    }
    EXPECT_EQ(link->GetTarget(), target);
    EXPECT_EQ(link->GetLookAtLocation().m_Trans, (GmVec3{4.f, -1.f, 1.5f}));
    EXPECT_NEAR(Distance(Camera().m_Rot.GetColumn(2), (GmVec3{4.f, -1.f, 11.5f}).GetNormalized()), 0.f,
                1e-5f);
    link->SwitchOff();
}

// A camera that crossed a portal sees the target, still on the near side,
// carried through that portal.
TEST_F(ScenePocLinkTargetTest, TheLookAtPointAcrossAPortal)
{
    CSceneSector* far = nullptr;
    CHmsPortal* near = JoinNewSector(far);
    CSceneMobil* mobil = PlacedMobil(SceneAt(0, 0, -3));
    CSceneMobil* target = PlacedMobil(SceneAt(0.5f, 0, -6));
    CScenePocLinkTarget* link = Aimed(mobil, target, SceneAt(0, 0, 0), SceneAt(0, 0, -3));
    Frame(10);
    EXPECT_EQ(link->GetLookAtLocation().m_Trans, (GmVec3{0.5f, 0.f, -6.f})) << "same zone";

    CrossBehind(m_Camera.Get(), near);
    ASSERT_EQ(m_Camera->GetHmsPoc()->GetZone(), far->GetZone());
    link->SetDirty();
    Frame(10);
    GmIso4 carried = SceneAt(0.5f, 0, -6);
    near->TransferLocationInPlace(carried);
    EXPECT_NEAR(Distance(link->GetLookAtLocation().m_Trans, carried.m_Trans), 0.f, 1e-4f);
    link->SwitchOff();
}

// The link depends on the current and the previous target only.
TEST_F(ScenePocLinkTargetTest, TwoSetTargetsKeepTheLastTwo)
{
    CMwNodRef<CSceneMobil> a(new CSceneMobil), b(new CSceneMobil), c(new CSceneMobil);
    CMwNodRef<CScenePocLinkTarget> link(new CScenePocLinkTarget);
    m_Clock.StepMilliseconds(1500);
    m_Core->Run();
    link->SetTarget(a.Get(), {0.f, 0.f, 0.f});
    EXPECT_FLOAT_EQ(link->GetSwitchTime(), static_cast<f32>(GameTime()) * 0.001f);
    link->SetTarget(b.Get(), {0.f, 1.f, 0.f});
    link->SetTarget(c.Get(), {0.f, 2.f, 0.f});
    EXPECT_EQ(a->GetDependantCount(), 0u);
    EXPECT_EQ(b->GetDependantCount(), 1u);
    EXPECT_EQ(c->GetDependantCount(), 1u);
    EXPECT_EQ(link->GetTarget(), c.Get());
    EXPECT_EQ(link->GetPreviousTarget(), b.Get());
    EXPECT_EQ(link->m_RelativeTargetPos, (GmVec3{0.f, 2.f, 0.f}));

    // Released while targeted: let go, the link forgets it.
    c.Reset();
    EXPECT_EQ(link->GetTarget(), nullptr);
    b.Reset();
    EXPECT_EQ(link->GetPreviousTarget(), nullptr);
}

TEST_F(ScenePocLinkTargetTest, TargetMemberKeepsTheOffsetAndHandsDeeperPathsOn)
{
    CMwNodRef<CScenePocLinkTarget> link(new CScenePocLinkTarget);
    CMwNodRef<CSceneMobil> target(new CSceneMobil);
    link->m_RelativeTargetPos = {1.f, 2.f, 3.f};
    CMwMemberPath direct(1);
    direct.SetFromMemberIds({CScenePocLinkTarget::Member_Target});
    direct.ResetCursor();
    EXPECT_EQ(link->ParamSet(&direct, target.Get()), u32(MwParam_Ok));
    EXPECT_EQ(link->GetTarget(), target.Get());
    EXPECT_EQ(link->m_RelativeTargetPos, (GmVec3{1.f, 2.f, 3.f}));

    const u32 on = 1;
    CMwMemberPath deeper(2);
    deeper.SetFromMemberIds({CScenePocLinkTarget::Member_Target, CSceneMobil::MemberZombie});
    deeper.ResetCursor();
    EXPECT_EQ(link->ParamSet(&deeper, &on), u32(MwParam_Ok));
    EXPECT_TRUE(target->IsZombie());

    CMwNodRef<CSceneCamera> notAMobil = NewCamera();
    direct.ResetCursor();
    EXPECT_EQ(link->ParamSet(&direct, notAMobil.Get()), u32(MwParam_NotFound));
    EXPECT_EQ(link->GetTarget(), target.Get());
}

TEST_F(ScenePocLinkTargetTest, RoundTripKeepsTheClass)
{
    CMwNodRef<CScenePocLinkTarget> link(new CScenePocLinkTarget);
    link->SetObject(m_Camera.Get());
    link->SetRelativeLocation(SceneAt(0, 1, -4));
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*link, "scene_poc_link_target");
    ASSERT_TRUE(loaded && loaded->IsKindOf(CScenePocLinkTarget::ClassId));
    EXPECT_EQ(static_cast<CScenePocLinkTarget*>(loaded.Get())->GetRelativeLocation().m_Trans,
              (GmVec3{0.f, 1.f, -4.f}));
    link->SetObject(nullptr);
}
