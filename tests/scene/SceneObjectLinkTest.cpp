// Object links: placing the object when the mobil moves, one active link per
// object, the archive's on-state, the mobil-position option, and the blend.
#include "scene/SceneObjectLink.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneObjectLinkBlend.h"

#include "SceneTestUtil.h"

namespace
{
// A scene object that keeps its own location and counts its placements.
class CPlacedObject : public CSceneObject
{
public:
    CPlacedObject() { m_At.SetIdentity(); }
    CSceneSector* GetSector() const override { return m_Sector; }
    // Answers the same location whichever sector asks, but only while the object has a sector.
    const GmIso4* GetLocation(CSceneSector*) override { return m_Sector ? &m_At : nullptr; }
    // Every placement, by a link or by the sector, is counted.
    void SetLocation(const GmIso4& location, CSceneSector*) override
    {
        m_At = location;
        ++m_Placements;
    }
    void SetVelocity(const GmVec3& velocity) override { m_Velocity = velocity; }
    void SetSector(CSceneSector* sector) override { m_Sector = sector; }
    void ClearSector(CSceneSector*) override { m_Sector = nullptr; }

    GmIso4 m_At;
    GmVec3 m_Velocity{9.f, 9.f, 9.f};
    CSceneSector* m_Sector = nullptr;
    u32 m_Placements = 0;
};

class SceneObjectLinkTest : public CSceneFixture
{
protected:
    // A mobil placed in the sector at the location.
    CSceneMobil* PlacedMobil(const GmIso4& location)
    {
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        m_Sector->AddMobil(mobil.Get(), location);
        return mobil.Get(); // the scene holds it
    }
    // An object placed in the sector (the scene does not list it: held here).
    CPlacedObject* PlacedObject()
    {
        // Kept alive in m_Objects, since the scene does not list plain objects.
        m_Objects.emplace_back(new CPlacedObject);
        CPlacedObject* object = m_Objects.back().Get();
        m_Sector->AddObject(object, SceneAt(0, 0, 0));
        // Reset after AddObject so that the counts in the tests begin with the links' own
        // placements.
        object->m_Placements = 0;
        return object;
    }
    CSceneObjectLink* Attach(CSceneMobil* mobil, CSceneObject* object)
    {
        CSceneObjectLink* link = nullptr;
        // AttachObject returns 0 on success and passes the new link back through its second
        // argument.
        EXPECT_EQ(mobil->AttachObject(object, link), 0u);
        return link;
    }

    std::vector<CMwNodRef<CPlacedObject>> m_Objects;
};
} // namespace

TEST_F(SceneObjectLinkTest, PlacesOnceThenWaitsForTheMobilToMove)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(1, 2, 3));
    CPlacedObject* object = PlacedObject();
    CSceneObjectLink* link = Attach(mobil, object);
    // The object is placed at the mobil's location times this offset: (1, 2, 3) + (0, 0, 1) = (1,
    // 2, 4).
    link->SetRelativeLocation(SceneAt(0, 0, 1));
    link->SwitchOn();
    EXPECT_TRUE(link->IsOn());
    EXPECT_EQ(object->GetActiveLink(), link);

    Frame(10);
    EXPECT_EQ(object->m_Placements, 1u);
    EXPECT_EQ(object->m_At.m_Trans, (GmVec3{1.f, 2.f, 4.f}));
    EXPECT_EQ(object->m_Velocity, (GmVec3{0.f, 0.f, 0.f})) << "no rigid body: zero";
    EXPECT_FALSE(link->IsDirty());
    // Once placed, the link waits: frames where the mobil does not move place nothing.
    Frame(10);
    Frame(10);
    EXPECT_EQ(object->m_Placements, 1u) << "the mobil did not move";

    // Moving the mobil makes the next frame place the object again, at (5, 0, 0) + (0, 0, 1) = (5,
    // 0, 1).
    mobil->SetLocation(SceneAt(5, 0, 0), nullptr);
    Frame(10);
    EXPECT_EQ(object->m_Placements, 2u);
    EXPECT_EQ(object->m_At.m_Trans, (GmVec3{5.f, 0.f, 1.f}));
    Frame(10);
    EXPECT_EQ(object->m_Placements, 2u);

    // Marking the link dirty forces one placement even though the mobil did not move.
    link->SetDirty();
    Frame(10);
    EXPECT_EQ(object->m_Placements, 3u);

    // Switching off clears the object's active link, so the move below is not followed.
    link->SwitchOff();
    EXPECT_EQ(object->GetActiveLink(), nullptr);
    mobil->SetLocation(SceneAt(6, 0, 0), nullptr);
    Frame(10);
    EXPECT_EQ(object->m_Placements, 3u) << "off: no update";
}

TEST_F(SceneObjectLinkTest, ANamedNodeOfTheMobilsTreeIsFollowedEveryFrame)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(1, 0, 0));
    auto* root = new CPlugTree; // the solid owns its tree, the root its children
    auto* mast = new CPlugTree;
    mast->SetIdName("Mast");
    mast->SetFlag(CPlugTree::Flag_UseLocation, true);
    GmIso4 top = SceneAt(0, 5, 0);
    top.RotateZ(0.5f);
    mast->SetLocation(top);
    root->AddChild(mast);
    mobil->SetTree(root);

    CPlacedObject* object = PlacedObject();
    CSceneObjectLink* link = Attach(mobil, object);
    link->SetTree(mast);
    EXPECT_EQ(link->GetTree(), mast);
    // With a tree, the object is placed every frame. This option keeps only the node's position.
    link->m_UseOnlyMobilTreePosition = 1;
    link->SwitchOn();
    Frame(10);
    Frame(10);
    EXPECT_EQ(object->m_Placements, 2u) << "with a tree id the object is placed every frame";
    // The mobil at (1, 0, 0) plus the mast's top at (0, 5, 0) gives (1, 5, 0). The mast's turn
    // about z is not applied to the rotation.
    EXPECT_EQ(object->m_At.m_Trans, (GmVec3{1.f, 5.f, 0.f}));
    EXPECT_FLOAT_EQ(object->m_At.m_Rot.m[0], 1.f) << "only the node's position";
}

TEST_F(SceneObjectLinkTest, AnObjectInAnotherSectorFollowsTheMobilIntoItsSector)
{
    CSceneMobil* mobil = PlacedMobil(SceneAt(3, 0, 0));
    CPlacedObject* object = PlacedObject();
    CSceneSector* elsewhere = m_Scene->AddNewSector(0);
    elsewhere->AddObject(object, SceneAt(0, 0, 0));
    ASSERT_EQ(object->GetSector(), elsewhere);
    CSceneObjectLink* link = Attach(mobil, object);
    link->SwitchOn();
    // One frame moves the object out of the other sector into the mobil's sector, at the mobil's
    // location.
    Frame(10);
    EXPECT_EQ(object->GetSector(), m_Sector);
    EXPECT_EQ(object->GetScene(), m_Scene.Get());
    EXPECT_EQ(object->m_At.m_Trans, (GmVec3{3.f, 0.f, 0.f}));
}

TEST_F(SceneObjectLinkTest, ASecondLinkSwitchesTheFirstOff)
{
    CPlacedObject* object = PlacedObject();
    CSceneObjectLink* first = Attach(PlacedMobil(SceneAt(1, 0, 0)), object);
    CSceneObjectLink* second = Attach(PlacedMobil(SceneAt(2, 0, 0)), object);
    // Both links hold the object; only one of them can be active.
    EXPECT_EQ(object->GetHoldingLinkCount(), 2u);
    first->SwitchOn();
    // Switching the second link on switches the first off and removes the first link's update
    // command.
    second->SwitchOn();
    EXPECT_FALSE(first->IsOn());
    EXPECT_FALSE(first->HasUpdateCmd());
    EXPECT_TRUE(second->IsOn());
    EXPECT_EQ(object->GetActiveLink(), second);
    Frame(10);
    EXPECT_EQ(object->m_At.m_Trans, (GmVec3{2.f, 0.f, 0.f}));
}

TEST_F(SceneObjectLinkTest, OnlyTheMobilPositionKeepsAWorldAlignedRotation)
{
    GmIso4 turned = SceneAt(1, 2, 3);
    turned.RotateZ(0.5f);
    CPlacedObject* object = PlacedObject();
    CSceneObjectLink* link = Attach(PlacedMobil(turned), object);
    GmIso4 relative = SceneAt(0, 0, 1);
    relative.RotateX(0.25f);
    link->SetRelativeLocation(relative);
    link->m_UseOnlyMobilPosition = 1;
    link->SwitchOn();
    Frame(10);
    // The mobil's turn is about z, and the offset (0, 0, 1) lies on that axis, so the position is
    // (1, 2, 3) + (0, 0, 1) whether the turn is applied or not.
    EXPECT_EQ(object->m_At.m_Trans, (GmVec3{1.f, 2.f, 4.f}));
    for (u32 i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(object->m_At.m_Rot.m[i], relative.m_Rot.m[i]) << i;
}

TEST_F(SceneObjectLinkTest, AnIdleLinkWithoutObjectOrMobilScene)
{
    // No object: switching on and updating do nothing.
    CMwNodRef<CSceneObjectLink> bare(new CSceneObjectLink);
    // A link without an object cannot switch on, and Update on it must do nothing.
    bare->SwitchOn();
    EXPECT_FALSE(bare->IsOn());
    bare->Update();

    // A mobil in no scene: nothing placed.
    CMwNodRef<CSceneMobil> unplaced(new CSceneMobil);
    CPlacedObject* object = PlacedObject();
    // The mobil is in no sector and no scene, so switching on and running frames places nothing.
    CSceneObjectLink* link = Attach(unplaced.Get(), object);
    link->SwitchOn();
    Frame(10);
    EXPECT_EQ(object->m_Placements, 0u);
}

TEST_F(SceneObjectLinkTest, TheOnStateIsReadBackAndANullObjectStaysIdle)
{
    CMwNodRef<CSceneObjectLink> link(new CSceneObjectLink);
    CMwNodRef<CSceneObject> object(new CSceneObject);
    link->SetObject(object.Get());
    link->SetRelativeLocation(SceneAt(1, 2, 3));
    link->SwitchOn();
    // The on-state is saved. Reading it back switches the copy on again and registers its update
    // command.
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*link, "scene_object_link");
    ASSERT_TRUE(loaded && loaded->IsKindOf(CSceneObjectLink::ClassId));
    auto* copy = static_cast<CSceneObjectLink*>(loaded.Get());
    EXPECT_TRUE(copy->IsOn()) << "switched on after the read";
    EXPECT_TRUE(copy->HasUpdateCmd());
    EXPECT_EQ(copy->GetRelativeLocation().m_Trans, (GmVec3{1.f, 2.f, 3.f}));

    CMwNodRef<CSceneObjectLink> empty(new CSceneObjectLink);
    empty->SetRelativeLocation(SceneAt(4, 5, 6));
    // A link saved without an object reads back with no object and stays off; Update on it does
    // nothing.
    CMwNodRef<CMwNod> emptyLoaded = SaveAndLoadWithSeed(*empty, "scene_object_link_empty");
    ASSERT_TRUE(emptyLoaded);
    auto* idle = static_cast<CSceneObjectLink*>(emptyLoaded.Get());
    EXPECT_EQ(idle->GetObject(), nullptr);
    EXPECT_FALSE(idle->IsOn());
    idle->Update();
    EXPECT_EQ(idle->GetMemberCount(), 7u);
    EXPECT_EQ(idle->GetChunkCount(), 3u);
}

TEST_F(SceneObjectLinkTest, ABlendReadFromAFileHasNoLinksAndStaysOff)
{
    CMwNodRef<CSceneObject> object(new CSceneObject);
    CMwNodRef<CSceneObjectLink> from(new CSceneObjectLink);
    CMwNodRef<CSceneObjectLink> to(new CSceneObjectLink);
    CMwNodRef<CSceneObjectLinkBlend> blend(new CSceneObjectLinkBlend);
    blend->SetObject(object.Get());
    blend->SetLinks(from.Get(), to.Get(), true, false);
    blend->SwitchOn();
    ASSERT_TRUE(blend->IsOn());
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*blend, "scene_object_link_blend");
    ASSERT_TRUE(loaded && loaded->IsKindOf(CSceneObjectLinkBlend::ClassId));
    auto* copy = static_cast<CSceneObjectLinkBlend*>(loaded.Get());
    EXPECT_EQ(copy->GetFromLink(), nullptr);
    // The blend's links are not read back, so the on-state it saved cannot switch it on.
    EXPECT_FALSE(copy->IsOn()) << "the stored on-state cannot switch on a blend without links";
    copy->Update();
    EXPECT_EQ(copy->GetMemberCount(), 9u);
    // Switches the original blend off before the test's references release it and its links.
    blend->SwitchOff();
}

// Each fraction is elapsed time over its duration, capped at 1, and a zero duration counts as 1 at
// once. The blend is complete only when both fractions reach 1. For example, with durations 1000
// and 2000 at 1000: translation 1, rotation 0.5, not complete.
TEST_F(SceneObjectLinkTest, BlendFractions)
{
    struct SCase
    {
        u32 m_Trans, m_Rot, m_Elapsed;
        f32 m_TransFraction, m_RotFraction;
        bool m_Complete;
    };
    const SCase cases[] = {
        {1000, 1000, 500, 0.5f, 0.5f, false},
        {1000, 1000, 1000, 1.f, 1.f, true},
        {1000, 2000, 1000, 1.f, 0.5f, false},
        {1000, 2000, 2000, 1.f, 1.f, true},
        {1000, 1000, 0, 0.f, 0.f, false},
        {0, 1000, 0, 1.f, 0.f, false},
        {0, 0, 0, 1.f, 1.f, true},
        {1000, 1000, 5000, 1.f, 1.f, true},
    };
    CMwNodRef<CSceneObjectLinkBlend> blend(new CSceneObjectLinkBlend);
    for (const SCase& c : cases)
    {
        blend->m_TransBlendDuration = c.m_Trans;
        blend->m_RotBlendDuration = c.m_Rot;
        const auto f = blend->ComputeFractions(c.m_Elapsed);
        EXPECT_FLOAT_EQ(f.m_Trans, c.m_TransFraction) << c.m_Trans << "/" << c.m_Rot << " at " << c.m_Elapsed;
        EXPECT_FLOAT_EQ(f.m_Rot, c.m_RotFraction) << c.m_Trans << "/" << c.m_Rot << " at " << c.m_Elapsed;
        EXPECT_EQ(f.m_Complete, c.m_Complete) << c.m_Trans << "/" << c.m_Rot << " at " << c.m_Elapsed;
    }
}

TEST_F(SceneObjectLinkTest, ABlendMovesBetweenItsLinksAndRunsItsDoneCommand)
{
    GmIso4 turned = SceneAt(10, 0, 0);
    // A quarter turn about z for the destination mobil, ten units along x from the source.
    turned.RotateZ(1.5707964f);
    CSceneObjectLink* from = Attach(PlacedMobil(SceneAt(0, 0, 0)), PlacedObject());
    CSceneObjectLink* to = Attach(PlacedMobil(turned), PlacedObject());
    from->SwitchOn();
    to->SwitchOn();

    CPlacedObject* object = PlacedObject();
    CMwNodRef<CSceneObjectLinkBlend> blend(new CSceneObjectLinkBlend);
    blend->SetObject(object);
    // Without links the blend refuses to switch on.
    blend->SwitchOn();
    EXPECT_FALSE(blend->IsOn()) << "no links yet";
    blend->SetLinks(from, to, true, true);
    CMwNodRef<CTestCmd> done(new CTestCmd);
    blend->SetDoneCommand(done.Get());
    blend->SwitchOn();
    // Switching on records the current game time as the start.
    EXPECT_EQ(blend->GetStartTime(), GameTime());

    for (u32 i = 0; i < 5; ++i)
        Frame(100);
    EXPECT_NEAR(object->m_At.m_Trans.x, 5.f, 1e-4f);
    GmIso4 half;
    half.SetIdentity();
    half.RotateZ(0.78539816f);
    for (u32 i = 0; i < 9; ++i)
        EXPECT_NEAR(object->m_At.m_Rot.m[i], half.m_Rot.m[i], 1e-4f) << "half of the quarter turn, " << i;
    EXPECT_EQ(done->m_RunCount, 0u);

    for (u32 i = 0; i < 5; ++i)
        Frame(100);
    // After five more frames the object is at the destination and the done command has run once.
    EXPECT_NEAR(object->m_At.m_Trans.x, 10.f, 1e-4f);
    EXPECT_EQ(done->m_RunCount, 1u);
    Frame(100);
    EXPECT_EQ(done->m_RunCount, 2u) << "runs at every update once complete";
    // Switched off and cleared of its object before the test's references go out of scope.
    blend->SwitchOff();
    blend->SetObject(nullptr);
}
