// Scene objects: the member and chunk enumeration, motions attached and
// combined, the motion chunk, holding links and the SetLocation member.
#include "SceneTestUtil.h"
#include "scene/boat/BoatArchiveTestUtil.h"

#include "anim/MotionPlayer.h"
#include "anim/MotionTrack.h"
#include "anim/Motions.h"
#include "hms/HmsItem.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"
#include "scene/SceneToy.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct CDeathWatch : CSceneObject
{
    explicit CDeathWatch(bool* dead) : m_Dead(dead) {}
    ~CDeathWatch() override { *m_Dead = true; }
    bool* m_Dead;
};

// A dependant that counts the releases it is told of, then leaves as any
// node does (deleting the released node when it is the last to leave).
struct CReleaseWatch : CMwNod
{
    void OnDependencyReleased(CMwNod* nod) override
    {
        ++m_Told;
        CMwNod::OnDependencyReleased(nod);
    }
    u32 m_Told = 0;
};

u32 SetNod(CMwNod& nod, u32 memberId, CMwNod* value)
{
    return BoatSet(nod, memberId, value);
}

class SceneObjectTest : public CBoatArchiveTest
{
};
} // namespace

// Index 0 is CMwNod's, then each ancestor's ids, then the class's own; the
// read-only chunks answer 1, the written ones 3.
TEST_F(SceneObjectTest, MembersAndChunksAreEnumeratedDownTheChain)
{
    CMwNodRef<CSceneObject> object(new CSceneObject);
    ASSERT_EQ(object->GetMemberCount(), 4u);
    ASSERT_EQ(object->GetChunkCount(), 6u);
    EXPECT_EQ(object->GetMemberId(0), 0x01001000u);
    for (u32 i = 1; i < 4; ++i)
        EXPECT_EQ(object->GetMemberId(i), 0x0A005000u + i - 1);
    for (u32 i = 1; i < 6; ++i)
        EXPECT_EQ(object->GetChunkId(i), 0x0A005000u + i - 1);

    CMwNodRef<CSceneToy> toy(new CSceneToy);
    ASSERT_EQ(toy->GetMemberCount(), 18u);
    ASSERT_EQ(toy->GetChunkCount(), 13u);
    EXPECT_EQ(toy->GetMemberId(3), 0x0A005002u);
    EXPECT_EQ(toy->GetMemberId(4), 0x0A011000u);
    EXPECT_EQ(toy->GetMemberId(17), 0x0A01100Du);
    EXPECT_EQ(toy->GetChunkId(5), 0x0A005004u);
    EXPECT_EQ(toy->GetChunkId(6), 0x0A011000u);
    EXPECT_EQ(toy->GetChunkId(12), 0x0A011006u);

    const std::vector<std::pair<u32, u32>> flags = {
        {0x0A005000, 1}, {0x0A005001, 3}, {0x0A005002, 1}, {0x0A005003, 3}, {0x0A005004, 3}, {0x0A011000, 1},
        {0x0A011001, 1}, {0x0A011002, 1}, {0x0A011003, 3}, {0x0A011004, 3}, {0x0A011005, 3}, {0x0A011006, 3}};
    for (const auto& [chunk, flag] : flags)
        EXPECT_EQ(toy->GetChunkFlags(chunk), flag) << std::hex << chunk;
}

// Writing Motion replaces; combining makes a list holding the old motion,
// then the new one, all owned by the object.
TEST_F(SceneObjectTest, MotionIsReplacedOrCombinedOldThenNew)
{
    CMwNodRef<CSceneObject> object(new CSceneObject);
    CMwNodRef<CMotionPlayer> first(new CMotionPlayer);
    CMwNodRef<CMotionPlayer> second(new CMotionPlayer);
    EXPECT_EQ(SetNod(*object, CSceneObject::MemberMotion, first.Get()), 0u);
    EXPECT_EQ(object->GetMotion(), first.Get());
    EXPECT_EQ(first->GetOwner(), object.Get());
    EXPECT_EQ(SetNod(*object, CSceneObject::MemberMotion, second.Get()), 0u);
    EXPECT_EQ(object->GetMotion(), second.Get());
    EXPECT_EQ(first->GetRefCount(), 1u); // only the test holds it again

    object->AddMotion(first.Get(), true);
    ASSERT_TRUE(object->GetMotion()->IsKindOf(CMotions::ClassId));
    auto* list = static_cast<CMotions*>(object->GetMotion());
    ASSERT_EQ(list->GetMotionCount(), 2u);
    EXPECT_EQ(list->GetMotion(0), second.Get());
    EXPECT_EQ(list->GetMotion(1), first.Get());
    EXPECT_EQ(list->GetOwner(), object.Get());
    EXPECT_EQ(first->GetOwner(), object.Get());

    // A third one joins the list; a bare track becomes a player of its own.
    CMwNodRef<CMotionTrack> track(new CMotionTrack);
    object->AddMotion(track.Get(), true);
    ASSERT_EQ(list->GetMotionCount(), 3u);
    ASSERT_TRUE(list->GetMotion(2)->IsKindOf(CMotionPlayer::ClassId));
    EXPECT_EQ(static_cast<CMotionPlayer*>(list->GetMotion(2))->GetTrack(0), track.Get());
    EXPECT_EQ(track->GetOwner(), object.Get());

    // A node the builder cannot make a player of leaves no motion.
    CMwNodRef<CSceneObject> other(new CSceneObject);
    object->AddMotion(other.Get(), false);
    EXPECT_EQ(object->GetMotion(), nullptr);
}

// The motion chunk: written and read back; a null reference read keeps the
// motion already there.
TEST_F(SceneObjectTest, MotionChunkRoundTripsAndANullKeepsTheMotion)
{
    CMwNodRef<CSceneObject> object(new CSceneObject);
    object->SetIdName("Buoy");
    object->AddMotion(new CMotionPlayer, false);
    CMwNodRef<CSceneObject> back = RoundTrip(object.Get(), "scene_object_motion");
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->GetMwIdPtr()->GetName().GetText(), "Buoy");
    ASSERT_NE(back->GetMotion(), nullptr);
    EXPECT_EQ(back->GetMotion()->GetOwner(), back.Get()); // OnLoaded gave it its owner

    CMwNodRef<CSceneObject> bare(new CSceneObject);
    CMwNodRef<CSceneObject> keeper(new CSceneObject);
    CMwNodRef<CMotionPlayer> kept(new CMotionPlayer);
    keeper->AddMotion(kept.Get(), false);
    CClassicBufferMemory stream;
    {
        CSystemNodArchive writer(m_Engine.Get());
        writer.OpenWrite(&stream);
        bare->ArchiveChunk(writer, 0x0A005003);
        writer.CloseWrite();
    }
    CSystemNodArchive reader(m_Engine.Get());
    reader.OpenRead(&stream);
    keeper->ArchiveChunk(reader, 0x0A005003);
    reader.CloseRead();
    EXPECT_EQ(keeper->GetMotion(), kept.Get());
}

// The last holding link going deletes an object that is in no scene and
// that nothing else holds, and detaches one placed in a scene.
TEST_F(SceneObjectTest, LastHoldingLinkCollectsOrDetaches)
{
    bool dead = false;
    auto* loose = new CDeathWatch(&dead);
    CMwNodRef<CSceneObjectLink> a(new CSceneObjectLink);
    CMwNodRef<CSceneObjectLink> b(new CSceneObjectLink);
    loose->AddHoldingLink(a.Get());
    loose->AddHoldingLink(b.Get());
    loose->AddHoldingLink(a.Get());
    EXPECT_EQ(loose->GetHoldingLinkCount(), 2u);
    loose->SetActiveLink(a.Get());
    loose->RemoveHoldingLink(a.Get());
    EXPECT_EQ(loose->GetActiveLink(), nullptr);
    EXPECT_EQ(loose->GetHoldingLink(0), b.Get());
    EXPECT_FALSE(dead);
    loose->RemoveHoldingLink(b.Get());
    EXPECT_TRUE(dead);

    CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* sector = scene->AddNewSector();
    CMwNodRef<CSceneMobil> placed(new CSceneMobil);
    sector->AddMobil(placed.Get(), SceneAt(1, 2, 3));
    ASSERT_EQ(placed->GetScene(), scene.Get());
    placed->AddHoldingLink(a.Get());
    placed->RemoveHoldingLink(a.Get());
    EXPECT_EQ(placed->GetScene(), nullptr);
    EXPECT_EQ(placed->GetSector(), nullptr);
    EXPECT_EQ(placed->GetRefCount(), 1u);
}

// An object that a mobil's link holds, released by its last reference while
// another node depends on it too: the link, told of the release, takes
// itself out of the object's links, and that must not start a second
// release of the object inside the first (which deleted the object under
// the first). Either order of the dependants: the object goes once, the
// mobil drops its link, the other dependant is told once.
TEST_F(SceneObjectTest, ReleasingAnObjectThatALinkHoldsDeletesItOnce)
{
    for (const bool linkFirst : {true, false})
    {
        SCOPED_TRACE(linkFirst ? "the link depends first" : "the other node depends first");
        bool dead = false;
        CMwNodRef<CSceneObject> object(new CDeathWatch(&dead));
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        CMwNodRef<CReleaseWatch> watch(new CReleaseWatch);
        if (!linkFirst)
            object->DependantAdd(watch.Get());
        ASSERT_EQ(mobil->AttachObject(object.Get()), 0u);
        if (linkFirst)
            object->DependantAdd(watch.Get());
        ASSERT_EQ(object->GetHoldingLinkCount(), 1u);
        ASSERT_EQ(object->GetDependantCount(), 2u);

        object = nullptr;
        EXPECT_TRUE(dead);
        EXPECT_EQ(mobil->GetObjectLinkCount(), 0u);
        EXPECT_EQ(watch->m_Told, 1u);
    }
}

// Writing SetLocation with an object of the same sector moves only; with
// one of another sector the object changes sector (and stays held); a
// target placed nowhere changes nothing.
TEST_F(SceneObjectTest, SetLocationMemberMovesWithinOrAcrossSectors)
{
    CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* here = scene->AddNewSector();
    CMwNodRef<CScene3d> other(new CScene3d);
    CSceneSector* there = other->AddNewSector();
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    CMwNodRef<CSceneMobil> nearTarget(new CSceneMobil);
    CMwNodRef<CSceneMobil> farTarget(new CSceneMobil);
    CMwNodRef<CSceneMobil> nowhere(new CSceneMobil);
    here->AddMobil(mobil.Get(), SceneAt(0, 0, 0));
    here->AddMobil(nearTarget.Get(), SceneAt(5, 0, 0));
    there->AddMobil(farTarget.Get(), SceneAt(0, 7, 0));

    EXPECT_EQ(SetNod(*mobil, CSceneObject::MemberSetLocation, nowhere.Get()), 0u);
    EXPECT_EQ(mobil->GetLocation()->m_Trans, (GmVec3{0, 0, 0}));

    EXPECT_EQ(SetNod(*mobil, CSceneObject::MemberSetLocation, nearTarget.Get()), 0u);
    EXPECT_EQ(mobil->GetSector(), here);
    EXPECT_EQ(mobil->GetLocation()->m_Trans, (GmVec3{5, 0, 0}));

    EXPECT_EQ(SetNod(*mobil, CSceneObject::MemberSetLocation, farTarget.Get()), 0u);
    EXPECT_EQ(mobil->GetSector(), there);
    EXPECT_EQ(mobil->GetScene(), other.Get());
    EXPECT_EQ(mobil->GetLocation()->m_Trans, (GmVec3{0, 7, 0}));
    EXPECT_EQ(mobil->GetLocation(here), nullptr);
    EXPECT_EQ(mobil->GetRefCount(), 2u); // the test and the other scene

    EXPECT_EQ(BoatGetNod(*mobil, CSceneObject::MemberSetLocation), nullptr);
}
