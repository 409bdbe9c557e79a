// Smooth, path and watcher camera links: the spring's steps per frame, the
// spring carried through a portal, the heading-only rotation, the slide of
// the collision proxy along a contact, the path motion refused for a path
// without id, and the watcher's level horizon.
#include "foundation/LogCapture.h"
#include "foundation/MwMemberTestUtil.h"
#include "hms/HmsContact.h"
#include "hms/HmsPortal.h"
#include "hms/HmsZone.h"
#include "plug/PlugFuzzSeed.h"
#include "scene/ScenePath.h"
#include "scene/ScenePocLinkPath.h"
#include "scene/ScenePocLinkTargetSmooth.h"
#include "scene/ScenePocLinkWatcher.h"

#include "SceneLinkTestUtil.h"

namespace
{
class ScenePocLinkSmoothTest : public CSceneLinkFixture
{
protected:
    // The camera on a smooth link to a mobil at the location (the link on,
    // one frame run: the spring starts at the desired position).
    CScenePocLinkTargetSmooth* Smooth(const GmIso4& at, const GmIso4& relative = SceneAt(0, 0, 0))
    {
        m_Mobil = PlacedMobil(at);
        CScenePocLinkTargetSmooth* link = Link<CScenePocLinkTargetSmooth>(m_Mobil, m_Camera.Get(), at);
        link->SetRelativeLocation(relative);
        link->SwitchOn();
        Frame(10);
        return link;
    }
    const GmIso4& Camera() { return LocationOf(m_Camera.Get()); }

    CMwNodRef<CSceneCamera> m_Camera = NewCamera();
    CSceneMobil* m_Mobil = nullptr;
};

GmIso4 Turned(f32 x, f32 y, f32 z, f32 pitch, f32 yaw, f32 roll)
{
    GmIso4 location = SceneAt(x, y, z);
    location.RotateZ(roll);
    location.RotateX(pitch);
    location.RotateY(yaw);
    return location;
}

void ExpectNear(const GmVec3& actual, const GmVec3& expected, const char* what)
{
    EXPECT_NEAR(Distance(actual, expected), 0.f, 1e-4f)
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}
} // namespace

TEST_F(ScenePocLinkSmoothTest, SpringConstantsAndTheirMembers)
{
    CMwNodRef<CScenePocLinkTargetSmooth> link(new CScenePocLinkTargetSmooth);
    EXPECT_EQ(link->GetMemberCount(), 26u);
    EXPECT_FLOAT_EQ(MemberGet<f32>(*link, CScenePocLinkTargetSmooth::Member_Ki), 1500.f);
    EXPECT_FLOAT_EQ(MemberGet<f32>(*link, CScenePocLinkTargetSmooth::Member_Ka), 77.459663f);
    EXPECT_EQ(link->GetSpring().m_Value, (GmVec3{0.f, 0.f, 0.f}));
    EXPECT_TRUE(link->m_UseMobilRotation);
    const f32 ki = 200.f, ka = 3.f;
    EXPECT_EQ(MemberSet(*link, CScenePocLinkTargetSmooth::Member_Ki, &ki), u32(MwParam_Ok));
    EXPECT_EQ(MemberSet(*link, CScenePocLinkTargetSmooth::Member_Ka, &ka), u32(MwParam_Ok));
    EXPECT_FLOAT_EQ(link->GetSpring().m_Stiffness, 200.f);
    EXPECT_FLOAT_EQ(link->GetSpring().m_Damping, 3.f);
    EXPECT_EQ(CMwNodRef<CScenePocLinkWatcher>(new CScenePocLinkWatcher)->GetMemberCount(), 16u);
    EXPECT_EQ(CMwNodRef<CScenePocLinkPath>(new CScenePocLinkPath)->GetMemberCount(), 25u);
}

// The frame's duration in seconds, covered by steps of 0.01 s (at least one).
TEST_F(ScenePocLinkSmoothTest, SpringStepsFollowTheFrameDuration)
{
    struct SCase
    {
        u32 ms;
        u32 steps;
    };
    const SCase cases[] = {{17, 2}, {25, 3}, {5, 1}, {20, 2}};
    for (const SCase& c : cases)
    {
        CScenePocLinkTargetSmooth* link = Smooth(SceneAt(0, 0, 0));
        ASSERT_EQ(Camera().m_Trans, (GmVec3{0.f, 0.f, 0.f}));
        m_Mobil->SetLocation(SceneAt(0, 0, 1), m_Sector);
        GmSpringVec3 expected = link->GetSpring();
        expected.m_Target = {0.f, 0.f, 1.f};
        for (u32 i = 0; i < c.steps; ++i)
            expected.Step(CScenePocLinkTargetSmooth::SpringStep);
        Frame(c.ms);
        ASSERT_FLOAT_EQ(m_Core->GetTimer().GetFrameSeconds(), static_cast<f32>(c.ms) * 0.001f);
        EXPECT_EQ(link->GetSpring().m_Value, expected.m_Value) << c.ms << " ms";
        EXPECT_EQ(link->GetSpring().m_Speed, expected.m_Speed) << c.ms << " ms";
        EXPECT_EQ(Camera().m_Trans, expected.m_Value) << c.ms << " ms";
        link->SwitchOff();
        m_Mobil->RemoveObjectLink(m_Camera.Get());
        m_Scene->DetachMobil(m_Mobil);
    }
}

// Off: only the heading counts, so a pitched and rolled mobil places the
// camera behind it at its own height. Without a target the camera keeps an
// identity rotation either way.
TEST_F(ScenePocLinkSmoothTest, MobilRotationOrHeadingOnly)
{
    const GmIso4 mobil = Turned(2, 1, 0, 0.5f, 0.7f, 0.3f);
    GmVec3 heading = mobil.m_Rot.GetColumn(2);
    heading.y = 0.f;
    heading = heading.GetNormalized();
    for (const u32 useRotation : {1u, 0u})
    {
        m_Mobil = PlacedMobil(mobil);
        auto* link = Link<CScenePocLinkTargetSmooth>(m_Mobil, m_Camera.Get());
        link->m_UseMobilRotation = useRotation;
        link->SetRelativeLocation(SceneAt(0, 0, -5));
        link->SwitchOn();
        Frame(10);
        const GmVec3 expected =
            useRotation ? mobil.m_Trans - mobil.m_Rot.GetColumn(2) * 5.f : mobil.m_Trans - heading * 5.f;
        ExpectNear(Camera().m_Trans, expected, useRotation ? "full rotation" : "heading only");
        for (u32 axis = 0; axis < 3; ++axis)
        {
            GmVec3 unit{0.f, 0.f, 0.f};
            (&unit.x)[axis] = 1.f;
            EXPECT_EQ(Camera().m_Rot.GetColumn(axis), unit) << "no target: no aiming";
        }
        link->SwitchOff();
        m_Mobil->RemoveObjectLink(m_Camera.Get());
        m_Scene->DetachMobil(m_Mobil);
    }
}

// The camera crosses into the zone behind a portal while its spring lags:
// the spring's value is carried through the portal, not reset to the
// desired position.
TEST_F(ScenePocLinkSmoothTest, APortalCrossingCarriesTheSpring)
{
    CSceneSector* far = nullptr;
    CHmsPortal* near = JoinNewSector(far);
    CScenePocLinkTargetSmooth* link = Smooth(SceneAt(0, 0, -3));
    ASSERT_EQ(link->GetSpring().m_Value, (GmVec3{0.f, 0.f, -3.f}));
    link->GetSpring().m_Value = {1.f, 0.f, -3.f}; // lagging a unit behind

    CrossBehind(m_Camera.Get(), near);
    CHmsPoc* poc = m_Camera->GetHmsPoc();
    ASSERT_EQ(poc->GetZone(), far->GetZone());
    ASSERT_EQ(poc->GetLastPortal(), near);

    GmIso4 carried = SceneAt(1, 0, -3), desired = SceneAt(0, 0, -3);
    near->TransferLocationInPlace(carried);
    near->TransferLocationInPlace(desired);
    GmSpringVec3 expected = link->GetSpring();
    expected.m_Value = carried.m_Trans;
    expected.m_Target = desired.m_Trans;
    expected.Step(CScenePocLinkTargetSmooth::SpringStep);
    Frame(10);
    ExpectNear(link->GetSpring().m_Value, expected.m_Value, "carried, then one step");
    EXPECT_GT(Distance(link->GetSpring().m_Value, desired.m_Trans), 0.1f)
        << "no jump to the desired position";
    link->SwitchOff();
}

// A proxy in contact with a wall facing +x: the camera stays this frame and
// the proxy slides along the wall (the predicted motion's part along z,
// within the limits); a predicted motion that is zero or along the normal
// gives no slide.
TEST_F(ScenePocLinkSmoothTest, AContactSlidesTheProxyAlongTheWall)
{
    struct SCase
    {
        const char* name;
        GmVec3 moveTo;
        bool slides;
    };
    const SCase cases[] = {
        {"along the wall and into it", {-1.f, 0.f, 1.f}, true},
        {"no motion", {0.f, 0.f, 0.f}, false},
        {"straight into the wall", {-1.f, 0.f, 0.f}, false},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CSceneMobil> proxy(new CSceneMobil);
        m_Mobil = PlacedMobil(SceneAt(0, 0, 0));
        auto* link = Link<CScenePocLinkTargetSmooth>(m_Mobil, m_Camera.Get());
        link->SetCollisionMobil(proxy.Get());
        link->SwitchOn();
        Frame(10);
        CHmsCorpus* corpus = proxy->GetItem()->FindCorpus(m_Sector->GetZone());
        ASSERT_NE(corpus, nullptr) << "the proxy was put at the camera";
        CHmsContact contact;
        contact.m_Normal = {0.f, 0.f, 0.f}; // too short: skipped
        corpus->GetContacts().Add(contact);
        contact.m_Normal = {2.f, 0.f, 0.f};
        corpus->GetContacts().Add(contact);

        GmIso4 moved = SceneAt(0, 0, 0);
        moved.m_Trans = c.moveTo;
        m_Mobil->SetLocation(moved, m_Sector);
        GmSpringVec3 ahead = link->GetSpring();
        ahead.m_Target = c.moveTo;
        ahead.Step(CScenePocLinkTargetSmooth::SpringStep);
        // The slide: the predicted motion's length, at most the desired
        // position's move along the wall (1).
        const f32 slide = std::fmin(ahead.m_Value.GetLength(), 1.f);
        Frame(10);
        const GmIso4& placed = corpus->GetLocation();
        ExpectNear(placed.m_Trans, c.slides ? GmVec3{0.f, 0.f, slide} : GmVec3{0.f, 0.f, 0.f}, c.name);
        if (c.slides)
        {
            EXPECT_GT(placed.m_Trans.z, 0.f) << c.name;
        }
        EXPECT_EQ(Camera().m_Trans, (GmVec3{0.f, 0.f, 0.f})) << c.name << ": the camera waits";
        link->SwitchOff();
        m_Mobil->RemoveObjectLink(m_Camera.Get());
        m_Scene->DetachMobil(m_Mobil);
        m_Scene->DetachMobil(proxy.Get());
    }
}

// A path without id: the builder logs its refusal, the camera gets no motion
// and is only aimed; switching off takes the motion away.
TEST_F(ScenePocLinkSmoothTest, PathLinkWithAPathWithoutId)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(0, 0, -5));
    CSceneMobil* target = PlacedMobil(SceneAt(3, 0, 0));
    CMwNodRef<CScenePath> path(new CScenePath);
    auto* link = Link<CScenePocLinkPath>(mobil, m_Camera.Get());
    EXPECT_EQ(MemberSet(*link, CScenePocLinkPath::Member_Path, path.Get()), u32(MwParam_Ok));
    EXPECT_EQ(link->GetPath(), path.Get());
    EXPECT_EQ(path->GetRefCount(), 2u);
    link->SetTarget(target, {0.f, 0.f, 0.f});
    {
        CLogCapture log;
        link->SwitchOn();
        EXPECT_EQ(log.Text(), "This path has no Id. It cannot be used for the motion.\r\n");
    }
    EXPECT_EQ(m_Camera->GetMotion(), nullptr);
    Frame(10);
    EXPECT_EQ(Camera().m_Trans, (GmVec3{0.f, 0.f, 0.f})) << "not carried by the link";
    ExpectNear(Camera().m_Rot.GetColumn(2), GmVec3{1.f, 0.f, 0.f}, "aimed at the target");
    link->SwitchOff();
    EXPECT_FALSE(link->IsOn());

    path->SetIdName("Route");
    CLogCapture log;
    link->SwitchOn();
    EXPECT_EQ(log.Text(), "") << "a path with an id is not refused";
    link->SwitchOff();
}

// A watcher follows the mobil rigidly but keeps the horizon level.
TEST_F(ScenePocLinkSmoothTest, AWatcherKeepsTheHorizonLevel)
{
    const GmIso4 rolled = Turned(1, 2, 3, 0.2f, 0.7f, 0.6f);
    CSceneMobil* mobil = PlacedMobil(rolled);
    auto* link = Link<CScenePocLinkWatcher>(mobil, m_Camera.Get());
    link->SetRelativeLocation(SceneAt(0, 1, -4));
    link->SwitchOn();
    Frame(10);
    GmIso4 rigid = rolled;
    rigid.PostMultiply(SceneAt(0, 1, -4));
    ExpectNear(Camera().m_Trans, rigid.m_Trans, "carried rigidly");
    const GmMat3& rot = Camera().m_Rot;
    ExpectNear(rot.GetColumn(2), rolled.m_Rot.GetColumn(2), "heading and pitch kept");
    EXPECT_NEAR(rot.GetColumn(0).y, 0.f, 1e-5f) << "no roll";
    EXPECT_GT(rot.GetColumn(1).y, 0.f);
    EXPECT_GT(std::fabs(rolled.m_Rot.GetColumn(0).y), 0.1f) << "the mobil itself rolls";
    link->SwitchOff();
}

TEST_F(ScenePocLinkSmoothTest, RoundTripsKeepTheClasses)
{
    const struct
    {
        CMwNodRef<CMwNod> link;
        const char* seed;
        u32 classId;
    } cases[] = {
        {CMwNodRef<CMwNod>(new CScenePocLinkTargetSmooth), "scene_poc_link_smooth",
         CScenePocLinkTargetSmooth::ClassId},
        {CMwNodRef<CMwNod>(new CScenePocLinkPath), "scene_poc_link_path", CScenePocLinkPath::ClassId},
        {CMwNodRef<CMwNod>(new CScenePocLinkWatcher), "scene_poc_link_watcher",
         CScenePocLinkWatcher::ClassId},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*c.link, c.seed);
        EXPECT_TRUE(loaded && loaded->GetClassId() == c.classId) << c.seed;
    }
}
