// Camera links: the chase placement and its cone, the fixed height, the up
// vector, light-tree links, the field of view of a linked camera (and its
// blend), the member hooks, the archive forms and the mobil followed across
// a portal.
#include "scene/ScenePocLink.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmFrustum.h"
#include "hms/HmsCamera.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsPoc.h"
#include "hms/HmsPortal.h"
#include "hms/HmsZone.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeLight.h"
#include "scene/SceneCamera.h"
#include "scene/SceneLight.h"
#include "scene/SceneListener.h"
#include "scene/SceneObjectLinkBlend.h"

#include "SceneTestUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr f32 kDegree = std::numbers::pi_v<f32> / 180.f;

f32 AngleBetween(const GmVec3& a, const GmVec3& b)
{
    return std::acos(std::clamp(a.GetNormalized().Dot(b.GetNormalized()), -1.f, 1.f));
}

// The vertical slope a camera takes for the field of view.
f32 SlopeForFov(f32 degrees)
{
    CMwNodRef<CHmsCamera> reference(new CHmsCamera);
    reference->SetFovY(degrees);
    return reference->GetFrustum().m_MaxSlopeY;
}

f32 SlopeOf(CSceneCamera& camera)
{
    return static_cast<CHmsCamera*>(camera.GetHmsPoc())->GetFrustum().m_MaxSlopeY;
}

class ScenePocLinkTest : public CSceneFixture
{
protected:
    CSceneMobil* PlacedMobil(const GmIso4& location, CSceneSector* sector = nullptr)
    {
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        (sector ? sector : m_Sector)->AddMobil(mobil.Get(), location);
        return mobil.Get(); // the scene holds it
    }
    // The point of contact placed in the sector and attached to the mobil:
    // the mobil makes a camera link for it.
    CScenePocLink* Attach(CSceneMobil* mobil, CScenePoc* poc, const GmIso4& at)
    {
        m_Sector->AddObject(poc, at);
        CSceneObjectLink* link = nullptr;
        EXPECT_EQ(mobil->AttachObject(poc, link), 0u);
        EXPECT_TRUE(link && link->IsKindOf(CScenePocLink::ClassId));
        return static_cast<CScenePocLink*>(link);
    }
    const GmIso4& LocationOf(CScenePoc* poc) { return poc->GetHmsPoc()->GetLocation(); }
};
} // namespace

TEST_F(ScenePocLinkTest, DefaultsAndCounts)
{
    CMwNodRef<CScenePocLink> link(new CScenePocLink);
    EXPECT_FLOAT_EQ(link->m_MinDist, 0.1f);
    EXPECT_FLOAT_EQ(link->m_MaxDist, 3.5f);
    EXPECT_FLOAT_EQ(link->m_PlaneDist, 4.f);
    EXPECT_FLOAT_EQ(link->m_ConeAperture, 1.f);
    EXPECT_FLOAT_EQ(link->m_LookAtFactor, 0.5f);
    EXPECT_FLOAT_EQ(link->GetCameraFov(), 90.f);
    EXPECT_EQ(link->GetMemberCount(), 16u);
    EXPECT_EQ(link->GetChunkCount(), 4u);
    EXPECT_EQ(link->GetChunkId(3), CScenePocLink::ClassId);
    EXPECT_EQ(link->GetChunkFlags(CScenePocLink::ClassId), u32(MwChunk_Read));
}

// Defaults (no cone): a listener 10 behind the mobil at its height ends on the
// plane 4 above the mobil, 3.5 from the point above it, aimed 2 above it.
TEST_F(ScenePocLinkTest, ChaseWithDefaultsKeepsTheBandAndAimsAboveTheMobil)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(5, 1, 0));
    CMwNodRef<CSceneListener> listener(new CSceneListener);
    CScenePocLink* link = Attach(mobil, listener.Get(), SceneAt(5, 1, -10));
    link->m_UseChaseMode = 1;
    link->SwitchOn();
    Frame(10);
    const GmIso4& at = LocationOf(listener.Get());
    EXPECT_NEAR(at.m_Trans.x, 5.f, 1e-5f);
    EXPECT_NEAR(at.m_Trans.y, 5.f, 1e-5f);
    EXPECT_NEAR(at.m_Trans.z, -3.5f, 1e-5f);
    const GmVec3 aim = (GmVec3{5.f, 3.f, 0.f} - at.m_Trans).GetNormalized();
    EXPECT_NEAR(AngleBetween(at.m_Rot.GetColumn(2), aim), 0.f, 1e-3f) << "looks along +z at the aimed point";
    EXPECT_GT(at.m_Rot.GetColumn(1).y, 0.f) << "upright";

    // A camera exactly above the mobil is nudged along z before the band.
    const GmIso4 above = link->ComputeChaseLocation(SceneAt(0, 0, 0), {0.f, 4.f, 0.f});
    EXPECT_EQ(above.m_Trans, (GmVec3{0.f, 4.f, 1.f}));
    // Too close: pushed out to the least distance.
    const GmIso4 close = link->ComputeChaseLocation(SceneAt(0, 0, 0), {0.f, 9.f, -0.05f});
    EXPECT_NEAR(close.m_Trans.z, -0.1f, 1e-6f);
}

// ConeAperture 0.25: the cone's half angle is 22.5 degrees about the ideal
// direction N (above and behind the mobil). Cameras one unit from the mobil.
TEST_F(ScenePocLinkTest, ChaseConeCases)
{
    CMwNodRef<CScenePocLink> link(new CScenePocLink);
    link->m_ConeAperture = 0.25f;
    GmIso4 mobil = SceneAt(0, 0, 0);
    const GmVec3 ideal{0.f, 4.f, -1.8f};
    const GmVec3 n = ideal.GetNormalized();
    // N turned by the angle about the x axis (towards the mobil's front).
    const auto turned = [&](f32 degrees)
    {
        GmIso4 rotation;
        rotation.SetIdentity();
        rotation.RotateX(degrees * kDegree);
        GmVec3 out;
        out.SetTransformed(n, rotation);
        return out;
    };
    struct SCase
    {
        const char* name;
        GmVec3 offset;
        enum
        {
            Stays,
            IntoTheCone,
            JumpsToIdeal
        } outcome;
    };
    const SCase cases[] = {
        {"45 degrees off", turned(45.f), SCase::IntoTheCone},
        {"-45 degrees off", turned(-45.f), SCase::IntoTheCone},
        {"beside (90 degrees)", turned(90.f), SCase::JumpsToIdeal},
        {"ahead", {0.f, 0.f, 1.f}, SCase::JumpsToIdeal},
        {"within 22.5 degrees", turned(20.f), SCase::Stays},
        {"on N", n, SCase::Stays},
    };
    for (const SCase& c : cases)
    {
        const GmVec3 result = link->ApplyChaseCone(mobil, c.offset);
        switch (c.outcome)
        {
        case SCase::Stays:
            EXPECT_EQ(result, c.offset) << c.name;
            break;
        case SCase::IntoTheCone:
            EXPECT_NEAR(AngleBetween(result, n), 22.5f * kDegree, 1e-4f) << c.name;
            EXPECT_LT(AngleBetween(result, c.offset), 22.5f * kDegree + 1e-4f) << c.name;
            break;
        case SCase::JumpsToIdeal:
            EXPECT_NEAR((result - ideal).GetLength(), 0.f, 1e-5f) << c.name;
            break;
        }
    }
    link->m_ConeAperture = 0.99f;
    EXPECT_EQ(link->ApplyChaseCone(mobil, turned(45.f)), turned(45.f)) << "0.99 disables the cone";
}

TEST_F(ScenePocLinkTest, FixedHeightAndUpVector)
{
    // A fixed height of 0 replaces the mobil's own.
    CSceneMobil* high = PlacedMobil(SceneAt(2, 7, 0));
    CMwNodRef<CSceneListener> listener(new CSceneListener);
    CScenePocLink* fixed = Attach(high, listener.Get(), SceneAt(0, 0, 0));
    fixed->m_IsFixedMobilY = 1;
    fixed->m_FixedMobilYVal = 0.f;
    fixed->SetRelativeLocation(SceneAt(0, 1, 0));
    fixed->SwitchOn();
    Frame(10);
    EXPECT_EQ(LocationOf(listener.Get()).m_Trans, (GmVec3{2.f, 1.f, 0.f}));

    // With an up vector the object turns with the heading but stays upright.
    GmIso4 pitched = SceneAt(0, 0, 0);
    pitched.RotateX(0.4f);
    pitched.RotateY(0.7f);
    CSceneMobil* mobil = PlacedMobil(pitched);
    CMwNodRef<CSceneListener> upright(new CSceneListener);
    CScenePocLink* link = Attach(mobil, upright.Get(), SceneAt(0, 0, 0));
    const GmVec3 up{0.f, 1.f, 0.f};
    link->m_UpVectorRef = &up;
    link->SwitchOn();
    Frame(10);
    const GmMat3& rot = LocationOf(upright.Get()).m_Rot;
    GmVec3 heading = pitched.m_Rot.GetColumn(2);
    heading.y = 0.f;
    heading = heading.GetNormalized();
    const GmVec3 y = rot.GetColumn(1), z = rot.GetColumn(2);
    for (const auto& [actual, expected] : {std::pair{y, up}, std::pair{z, heading}})
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-5f);
        EXPECT_NEAR(actual.y, expected.y, 1e-5f);
        EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    }
    EXPECT_GT(std::fabs(pitched.m_Rot.GetColumn(2).y), 0.1f) << "the mobil itself is pitched";
    link->m_UpVectorRef = nullptr;
}

TEST_F(ScenePocLinkTest, ALightTreeLinkMovesItsNodeAndIsNotWrittenWithTheMobil)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(0, 0, 0));
    auto* root = new CPlugTree; // the solid owns its tree, the root its children
    auto* lamp = new CPlugTreeLight;
    lamp->SetIdName("Lamp");
    lamp->MakeBall();
    root->AddChild(lamp);
    mobil->SetTree(root);

    CMwNodRef<CSceneLight> light(new CSceneLight);
    CScenePocLink* treeLink = Attach(mobil, light.Get(), SceneAt(0, 0, 0));
    treeLink->SetTree(lamp);
    EXPECT_TRUE(treeLink->IsLightTreeLink());
    treeLink->SetRelativeLocation(SceneAt(0, 2, 0));
    EXPECT_TRUE(lamp->UsesLocation());
    EXPECT_EQ(lamp->GetLocation().m_Trans, (GmVec3{0.f, 2.f, 0.f}));
    EXPECT_EQ(treeLink->GetRelativeLocation().m_Trans, (GmVec3{0.f, 0.f, 0.f})) << "the node moved instead";
    EXPECT_TRUE(treeLink->IsDirty());

    // The node found again by its name gives the light its description.
    treeLink->SetTree(nullptr);
    CMwNodRef<CSceneLight> other(new CSceneLight);
    CScenePocLink* lookup = Attach(mobil, other.Get(), SceneAt(0, 0, 0));
    lookup->SetTree(lamp);
    CMwNodRef<CPlugTree> unrelated(new CPlugTree);
    unrelated->SetIdName("Lamp");
    lookup->SetTree(unrelated.Get()); // not under the mobil's tree: looked up again
    EXPECT_EQ(lookup->GetTree(), lamp);
    EXPECT_EQ(other->GetGxLight(), lamp->GetLight());

    // Written: the links minus the light-tree one.
    ASSERT_EQ(mobil->GetObjectLinkCount(), 2u);
    CClassicBufferMemory stream;
    CClassicArchive writer;
    writer.OpenWrite(&stream);
    mobil->ArchiveChunk(writer, CSceneMobil::ClassId + 3);
    writer.CloseWrite();
    ASSERT_GE(stream.GetSize(), 4u);
    EXPECT_EQ(stream.GetData()[0], 1u) << "one link written of two";
}

TEST_F(ScenePocLinkTest, FieldOfViewReachesALinkedCamera)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(0, 0, 0));
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    CScenePocLink* link = Attach(mobil, camera.Get(), SceneAt(0, 0, 0));
    const f32 before = SlopeOf(*camera);
    link->SetCameraFov(60.f);
    EXPECT_EQ(SlopeOf(*camera), before) << "off: kept for the next switch";
    link->SwitchOn();
    EXPECT_FLOAT_EQ(SlopeOf(*camera), SlopeForFov(60.f));

    // Through the member, at once on a switched-on link.
    const f32 fov = 40.f;
    CMwMemberPath path(1);
    path.SetFromMemberIds({CScenePocLink::Member_CameraFov});
    path.ResetCursor();
    EXPECT_EQ(link->ParamSet(&path, &fov), u32(MwParam_Ok));
    EXPECT_FLOAT_EQ(SlopeOf(*camera), SlopeForFov(40.f));
    EXPECT_FLOAT_EQ(link->GetCameraFov(), 40.f);
}

TEST_F(ScenePocLinkTest, ABlendBetweenTwoCameraLinksBlendsTheFieldOfView)
{
    CMwNodRef<CSceneListener> fromObject(new CSceneListener), toObject(new CSceneListener);
    CScenePocLink* from = Attach(PlacedMobil(SceneAt(0, 0, 0)), fromObject.Get(), SceneAt(0, 0, 0));
    CScenePocLink* to = Attach(PlacedMobil(SceneAt(10, 0, 0)), toObject.Get(), SceneAt(0, 0, 0));
    from->SetCameraFov(60.f);
    to->SetCameraFov(100.f);
    from->SwitchOn();
    to->SwitchOn();

    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    m_Sector->AddObject(camera.Get(), SceneAt(0, 0, 0));
    CMwNodRef<CSceneObjectLinkBlend> blend(new CSceneObjectLinkBlend);
    blend->SetObject(camera.Get());
    blend->SetLinks(from, to, true, true);
    blend->SwitchOn();
    for (u32 i = 0; i < 5; ++i)
        Frame(100);
    EXPECT_NEAR(LocationOf(camera.Get()).m_Trans.x, 5.f, 1e-4f);
    EXPECT_FLOAT_EQ(SlopeOf(*camera), SlopeForFov(80.f)) << "halfway: the mean";
    blend->SwitchOff();
    blend->SetObject(nullptr);
}

TEST_F(ScenePocLinkTest, CollisionMobilMemberWithADeeperPath)
{
    CMwNodRef<CScenePocLink> link(new CScenePocLink);
    const u32 on = 1;
    CMwMemberPath deeper(2);
    deeper.SetFromMemberIds({CScenePocLink::Member_CollisionMobil, CSceneMobil::MemberZombie});
    deeper.ResetCursor();
    EXPECT_EQ(link->ParamSet(&deeper, &on), u32(MwParam_NullOrRange)) << "no collision mobil: nothing";
    EXPECT_EQ(link->GetCollisionMobil(), nullptr);

    CMwNodRef<CSceneMobil> proxy(new CSceneMobil);
    CMwMemberPath direct(1);
    direct.SetFromMemberIds({CScenePocLink::Member_CollisionMobil});
    direct.ResetCursor();
    EXPECT_EQ(link->ParamSet(&direct, proxy.Get()), u32(MwParam_Ok));
    EXPECT_EQ(link->GetCollisionMobil(), proxy.Get());
    EXPECT_EQ(proxy->GetRefCount(), 2u);
    deeper.ResetCursor();
    EXPECT_EQ(link->ParamSet(&deeper, &on), u32(MwParam_Ok));
    EXPECT_TRUE(proxy->IsZombie()) << "handed on to the collision mobil";
}

TEST_F(ScenePocLinkTest, ArchiveFormsAndTheOldChunk)
{
    // The current form round-trips and switches the link on after the read.
    CMwNodRef<CScenePocLink> link(new CScenePocLink);
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    link->SetObject(camera.Get());
    link->SetRelativeLocation(SceneAt(1, 2, 3));
    link->SwitchOn();
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*link, "scene_poc_link");
    ASSERT_TRUE(loaded && loaded->IsKindOf(CScenePocLink::ClassId));
    auto* copy = static_cast<CScenePocLink*>(loaded.Get());
    EXPECT_TRUE(copy->IsOn());
    EXPECT_EQ(copy->GetRelativeLocation().m_Trans, (GmVec3{1.f, 2.f, 3.f}));
    copy->SwitchOff();
    link->SwitchOff();

    // The old chunk reads as the object link's first form.
    CClassicBufferMemory stream;
    CClassicArchive writer;
    writer.OpenWrite(&stream);
    CMwNodRef<CScenePocLink> old(new CScenePocLink);
    old->SetRelativeLocation(SceneAt(4, 5, 6));
    EXPECT_EQ(old->ArchiveChunk(writer, CSceneObjectLink::ClassId), 0u);
    writer.CloseWrite();
    EXPECT_EQ(stream.GetSize(), 13u * 4u) << "12 reals and the on-state (a plain archive has no references)";
    CClassicArchive reader;
    reader.OpenRead(&stream);
    CMwNodRef<CScenePocLink> back(new CScenePocLink);
    EXPECT_EQ(back->ArchiveChunk(reader, CScenePocLink::ClassId), 0u);
    reader.CloseRead();
    EXPECT_EQ(back->GetRelativeLocation().m_Trans, (GmVec3{4.f, 5.f, 6.f}));
    EXPECT_FALSE(back->IsOn());
}

// A point object that never crossed a portal joins the mobil's zone.
TEST_F(ScenePocLinkTest, APointObjectAwayFromTheMobilJoinsItsZone)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(3, 0, 0));
    CSceneSector* elsewhere = m_Scene->AddNewSector(0);
    CMwNodRef<CSceneListener> listener(new CSceneListener);
    elsewhere->AddObject(listener.Get(), SceneAt(0, 0, 0));
    CSceneObjectLink* link = nullptr;
    mobil->AttachObject(listener.Get(), link);
    link->SwitchOn();
    Frame(10);
    EXPECT_EQ(listener->GetHmsPoc()->GetZone(), m_Sector->GetZone());
    EXPECT_EQ(LocationOf(listener.Get()).m_Trans, (GmVec3{3.f, 0.f, 0.f}));
}

// A point object that crossed a portal into the zone behind it is placed
// from the mobil's corpus on the near side, carried through that portal.
TEST_F(ScenePocLinkTest, ACrossedPointObjectFollowsThroughThePortal)
{
    CSceneSector* far = m_Scene->AddNewSector(0);
    CMwNodRef<CSceneMobil> door(new CSceneMobil), exitDoor(new CSceneMobil);
    m_Sector->AddMobil(door.Get(), SceneAt(0, 0, 0));
    far->AddMobil(exitDoor.Get(), SceneAt(100, 0, 0));
    CHmsPortal* near = door->GetItem()->AddPortal(nullptr, nullptr);
    CHmsPortal* back = exitDoor->GetItem()->AddPortal(nullptr, nullptr);
    const GmVec3 square[] = {{-1.f, -1.f, 0.f}, {1.f, -1.f, 0.f}, {1.f, 1.f, 0.f}, {-1.f, 1.f, 0.f}};
    ASSERT_TRUE(near->ComputePlaneFromPositions(square, 4));
    ASSERT_TRUE(back->ComputePlaneFromPositions(square, 4));
    CHmsPortal::LinkBoth(near, back);

    CSceneMobil* mobil = PlacedMobil(SceneAt(0, 0, -3));
    CMwNodRef<CSceneListener> listener(new CSceneListener);
    // Just behind the near portal's opening: the crossing pass carries the
    // point object into the far zone and remembers the portal.
    const GmIso4 opening = near->GetOpeningInZone();
    CScenePocLink* link = Attach(mobil, listener.Get(), SceneAt(0, 0, 0));
    CHmsPoc* poc = listener->GetHmsPoc();
    GmIso4 behind = opening;
    behind.m_Trans = opening.m_Trans - opening.m_Rot.GetColumn(2) * 0.5f;
    poc->SetLocation(behind);
    poc->UpdatePortalCrossing();
    ASSERT_EQ(poc->GetZone(), far->GetZone());
    ASSERT_EQ(poc->GetLastPortal(), near);
    ASSERT_TRUE(poc->IsCrossed());

    link->SwitchOn();
    Frame(10);
    GmIso4 expected = SceneAt(0, 0, -3);
    near->TransferLocationInPlace(expected);
    EXPECT_EQ(poc->GetZone(), far->GetZone());
    EXPECT_NEAR((LocationOf(listener.Get()).m_Trans - expected.m_Trans).GetLength(), 0.f, 1e-4f)
        << "the mobil's near-side location carried into the far zone";

    // Once the mobil has a corpus on the far side the crossing is over; when
    // that corpus goes again, the mobil gains a new one there, placed
    // through the portal, and the point object follows it.
    far->GetZone()->AddItem(mobil->GetItem(), SceneAt(7, 0, 0));
    link->SetDirty();
    Frame(10);
    EXPECT_FALSE(poc->IsCrossed());
    EXPECT_EQ(LocationOf(listener.Get()).m_Trans, (GmVec3{7.f, 0.f, 0.f}));
    far->GetZone()->RemoveItem(mobil->GetItem());
    mobil->SetLocation(SceneAt(0, 0, -2), m_Sector);
    Frame(10);
    GmIso4 placed = SceneAt(0, 0, -2);
    near->TransferLocationInPlace(placed);
    const GmIso4* gained = mobil->GetItem()->GetLocationInZone(far->GetZone());
    ASSERT_NE(gained, nullptr) << "a corpus on the point object's side";
    EXPECT_NEAR((gained->m_Trans - placed.m_Trans).GetLength(), 0.f, 1e-4f);
    EXPECT_NEAR((LocationOf(listener.Get()).m_Trans - placed.m_Trans).GetLength(), 0.f, 1e-4f);
    door->GetItem()->RemovePortal(near);
    exitDoor->GetItem()->RemovePortal(back);
}
