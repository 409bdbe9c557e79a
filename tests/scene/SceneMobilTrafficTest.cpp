// The traffic vehicle: its members, chunks and links block; Refresh (the
// scene path of the kind and speed, the clock's period and phase, stopping
// without a route or a scene path, lengths of 0); the time offset and the
// TrafficPath member; forgetting a route that goes away; the scene's traffic
// switch; and the seeds of the scene-toy fuzz target.
#include "scene/toys/SceneMobilTraffic.h"

#include "SceneTrafficTestUtil.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPath.h"
#include "anim/MotionPlayer.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "scene/toys/SceneTrafficPath.h"

#include <gtest/gtest.h>

namespace
{
class SceneMobilTrafficTest : public CSceneFixture
{
protected:
    // A route whose slot i holds a straight scene path of span 10 x (i + 1).
    SceneMobilTrafficTest() : m_Route(new CSceneTrafficPath), m_Car(new CSceneMobilTraffic)
    {
        for (u32 i = 0; i < CSceneTrafficPath::ScenePathCount; ++i)
            m_Route->SetScenePath(i, TrafficStraightPath(10.f * static_cast<f32>(i + 1)).Get());
    }

    CMotionCmdBase* Clock() const
    {
        return m_Car->GetMotionPlayer() ? m_Car->GetMotionPlayer()->GetBaseCmd() : nullptr;
    }

    CSystemEngine m_Files;
    CMwNodRef<CSceneTrafficPath> m_Route;
    CMwNodRef<CSceneMobilTraffic> m_Car;
};

TEST_F(SceneMobilTrafficTest, MembersAndChunksOfTheVehicle)
{
    EXPECT_EQ(m_Car->GetMemberCount(), 22u);
    EXPECT_EQ(m_Car->GetChunkCount(), 15u);
    EXPECT_EQ(m_Car->GetChunkFlags(CSceneMobilTraffic::ClassId), 1u);
    EXPECT_EQ(m_Car->GetChunkFlags(CSceneMobilTraffic::ChunkKindSpeed), 3u);
    EXPECT_TRUE(m_Car->IsKindOf(CSceneMobil::ClassId));
    EXPECT_EQ(m_Car->m_Kind, 0u);
    EXPECT_EQ(m_Car->m_Speed, 0u);
    EXPECT_EQ(m_Car->GetTrafficPath(), nullptr);
    EXPECT_EQ(m_Car->GetMotionPath(), nullptr);

    // Kind and Speed through the file: u32 Kind, u32 Speed.
    m_Car->m_Kind = CSceneMobilTraffic::Kind_SharpTurns;
    m_Car->m_Speed = CSceneMobilTraffic::Speed_Average;
    const TrafficBytes bytes = TrafficSave(m_Files, m_Car.Get());
    const size_t chunk = TrafficFindWord(bytes, CSceneMobilTraffic::ChunkKindSpeed);
    ASSERT_NE(chunk, std::string::npos);
    EXPECT_EQ(TrafficAt<u32>(bytes, chunk + 4), 1u);
    EXPECT_EQ(TrafficAt<u32>(bytes, chunk + 8), 1u);
    CMwNodRef<CSceneMobilTraffic> back = TrafficLoad<CSceneMobilTraffic>(m_Files, bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_Kind, 1u);
    EXPECT_EQ(back->m_Speed, 1u);
    EXPECT_EQ(MemberGet<f32>(*back, CSceneMobilTraffic::Member_TrafficPathTimeOffset), 0.f);

    u32 count = 0;
    const s32 index = TrafficFuzzClassIndex("CSceneMobilTraffic", count);
    ASSERT_GE(index, 0) << "the vehicle is in the target's list";
    TrafficWriteSeed("trafficvehicle-sharp-average", static_cast<u8>(index), bytes);
}

// The links block: version 2, the route's reference, the offset, then the
// mobil's own block; a version 1 block stops after the offset.
TEST_F(SceneMobilTrafficTest, LinksBlockByVersion)
{
    m_Car->SetTrafficPath(m_Route.Get());
    m_Car->SetTimeOffset(2.5f);
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    m_Car->ArchiveLinks(ar);
    ar.CloseWrite();
    const TrafficBytes bytes(stream.GetData(), stream.GetData() + stream.GetSize());
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(TrafficAt<u32>(bytes, 0), 2u);
    EXPECT_EQ(TrafficAt<f32>(bytes, 4), 2.5f) << "(a plain archive writes no reference)";
    EXPECT_EQ(TrafficAt<u32>(bytes, 8), 1u) << "the mobil's own block follows";

    CMwNodRef<CSceneMobilTraffic> other(new CSceneMobilTraffic);
    ar.OpenRead(&stream);
    other->ArchiveLinks(ar);
    EXPECT_EQ(stream.GetRemaining(), 0u);
    ar.CloseRead();
    EXPECT_EQ(other->GetTimeOffset(), 2.5f);

    CClassicBufferMemory old;
    u32 version = 1;
    f32 offset = 7.f;
    old.Write(&version, 4);
    old.Write(&offset, 4);
    old.Write(&version, 4); // a word the version 1 block does not own
    ar.OpenRead(&old);
    other->ArchiveLinks(ar);
    EXPECT_EQ(old.GetRemaining(), 4u);
    ar.CloseRead();
    EXPECT_EQ(other->GetTimeOffset(), 7.f);
}

// Kind 1 with Speed 2 follows scene path 5: the motion path and the player
// made once, a period of trunc(length x 1000) ms, the player playing from
// offset / length.
TEST_F(SceneMobilTrafficTest, RefreshFollowsTheScenePathOfKindAndSpeed)
{
    m_Car->SetTrafficPath(m_Route.Get());
    ASSERT_NE(m_Car->GetMotionPath(), nullptr);
    EXPECT_EQ(m_Car->GetMotionPath()->GetPath(), m_Route->GetScenePath(0));
    EXPECT_EQ(Clock()->GetPeriod(), 10000u);
    EXPECT_TRUE(m_Car->GetMotionPlayer()->IsPlaying());
    EXPECT_EQ(m_Car->GetMotion(), m_Car->GetMotionPlayer()) << "the vehicle's motion";
    EXPECT_EQ(m_Car->GetMotionPlayer()->GetTrack(0), m_Car->GetMotionPath());

    CMotionPath* track = m_Car->GetMotionPath();
    m_Car->m_Kind = CSceneMobilTraffic::Kind_SharpTurns;
    m_Car->m_Speed = CSceneMobilTraffic::Speed_Fast;
    EXPECT_EQ(m_Car->GetScenePathIndex(), 5u);
    m_Car->SetTimeOffset(15.f);
    m_Car->Refresh(true);
    EXPECT_EQ(m_Car->GetMotionPath(), track) << "made once";
    EXPECT_EQ(m_Car->GetMotionPath()->GetPath(), m_Route->GetScenePath(5));
    EXPECT_EQ(Clock()->GetPeriod(), 60000u);
    EXPECT_TRUE(m_Car->GetMotionPlayer()->IsPlaying());
    EXPECT_NEAR(Clock()->GetNormedValue(), 0.25f, 1e-6f) << "15 along a length of 60";

    // Off: the player stops, the motion stays.
    m_Car->Refresh(false);
    EXPECT_TRUE(m_Car->GetMotionPlayer()->IsStopped());
    EXPECT_EQ(m_Car->GetMotionPath(), track);
}

// TimeOffset equal to the chosen path's length asks for phase 1; lengths of
// 0 give phase 0 and the shortest period, in Refresh and in the offset set.
TEST_F(SceneMobilTrafficTest, OffsetPhasesAndPathsWithoutLength)
{
    m_Car->m_Kind = 0;
    m_Car->m_Speed = 1; // slot 1: length 20
    m_Car->SetTrafficPath(m_Route.Get());
    m_Car->Refresh(false);
    m_Car->SetTimeOffset(20.f);
    EXPECT_EQ(Clock()->GetPhase(), 1.f);
    EXPECT_EQ(Clock()->GetNormedValue(), 1.f);
    m_Car->SetTimeOffset(5.f);
    EXPECT_EQ(Clock()->GetPhase(), 0.25f);

    // A playing clock takes the new phase too.
    m_Car->Refresh(true);
    m_Car->SetTimeOffset(10.f);
    EXPECT_TRUE(m_Car->GetMotionPlayer()->IsPlaying());
    EXPECT_NEAR(Clock()->GetNormedValue(), 0.5f, 1e-6f);

    // A scene path without length.
    m_Route->SetScenePath(1, TrafficStraightPath(0.f).Get());
    m_Car->Refresh(true);
    EXPECT_EQ(Clock()->GetPeriod(), 1u);
    EXPECT_EQ(Clock()->GetNormedValue(), 0.f);
    m_Car->SetTimeOffset(3.f);
    EXPECT_EQ(Clock()->GetNormedValue(), 0.f);
}

// Without a route Refresh makes nothing; an empty slot stops the player
// instead of following nothing.
TEST_F(SceneMobilTrafficTest, RefreshWithoutRouteOrScenePathStops)
{
    m_Car->Refresh(true);
    EXPECT_EQ(m_Car->GetMotionPath(), nullptr);
    EXPECT_EQ(m_Car->GetMotion(), nullptr);
    m_Car->SetTimeOffset(4.f);
    EXPECT_EQ(m_Car->GetTimeOffset(), 4.f);

    m_Car->SetTrafficPath(m_Route.Get());
    ASSERT_TRUE(m_Car->GetMotionPlayer()->IsPlaying());
    EXPECT_EQ(m_Car->GetTimeOffset(), 0.f) << "a new route starts at 0";
    m_Car->SetTrafficPath(nullptr);
    EXPECT_TRUE(m_Car->GetMotionPlayer()->IsStopped()) << "no route: stopped";

    m_Route->SetScenePath(3, nullptr);
    m_Car->m_Kind = 1;
    m_Car->m_Speed = 0;
    m_Car->SetTrafficPath(m_Route.Get());
    EXPECT_TRUE(m_Car->GetMotionPlayer()->IsStopped()) << "nothing in slot 3";
}

// TrafficPath through its member: another class refused, a path below it
// changes nothing, the offset reset; the route going away is forgotten.
TEST_F(SceneMobilTrafficTest, TrafficPathMemberAndTheRouteGoingAway)
{
    const f32 offset = 6.f;
    EXPECT_EQ(MemberSet(*m_Car, CSceneMobilTraffic::Member_TrafficPathTimeOffset, &offset), MwParam_Ok);
    EXPECT_EQ(m_Car->GetTimeOffset(), 6.f);
    CMwNodRef<CScenePath> notARoute = TrafficStraightPath(1.f);
    EXPECT_NE(MemberSet(*m_Car, CSceneMobilTraffic::Member_TrafficPath, notARoute.Get()), MwParam_Ok);
    EXPECT_EQ(m_Car->GetTrafficPath(), nullptr);
    EXPECT_EQ(m_Car->GetTimeOffset(), 6.f);

    EXPECT_EQ(MemberSet(*m_Car, CSceneMobilTraffic::Member_TrafficPath, m_Route.Get()), MwParam_Ok);
    EXPECT_EQ(m_Car->GetTrafficPath(), m_Route.Get());
    EXPECT_EQ(m_Car->GetTimeOffset(), 0.f);
    EXPECT_EQ(m_Route->GetRefCount(), 1u) << "no reference taken";
    EXPECT_EQ(TrafficMemberNod(*m_Car, CSceneMobilTraffic::Member_TrafficPath), m_Route.Get());

    CMwMemberPath below(2);
    below.SetFromMemberIds({CSceneMobilTraffic::Member_TrafficPath, CSceneTrafficPath::Member_Name});
    below.ResetCursor();
    CFastString name("Renamed");
    EXPECT_NE(m_Car->ParamSet(&below, &name), MwParam_Ok);
    EXPECT_EQ(m_Route->GetName().GetLength(), 0u);

    m_Route = nullptr;
    EXPECT_EQ(m_Car->GetTrafficPath(), nullptr);
    m_Car->Refresh(true);
    EXPECT_TRUE(m_Car->GetMotionPlayer()->IsStopped());
}

// The scene's switch refreshes every traffic vehicle it holds, and loading
// applies the stored switch again.
TEST_F(SceneMobilTrafficTest, TheSceneSwitchesItsVehicles)
{
    m_Car->SetTrafficPath(m_Route.Get());
    m_Sector->AddMobil(m_Car.Get(), SceneAt(0.f, 0.f, 0.f));
    CMwNodRef<CSceneMobilTraffic> idle(new CSceneMobilTraffic);
    m_Sector->AddMobil(idle.Get(), SceneAt(1.f, 0.f, 0.f));

    m_Scene->SetTrafficFlag(0);
    EXPECT_EQ(m_Scene->GetTrafficFlag(), 0u);
    EXPECT_TRUE(m_Car->GetMotionPlayer()->IsStopped());
    m_Scene->SetTrafficFlag(1);
    EXPECT_TRUE(m_Car->GetMotionPlayer()->IsPlaying());
    EXPECT_EQ(idle->GetMotionPath(), nullptr) << "no route, nothing made";

    m_Scene->SetTrafficFlag(0);
    m_Car->Refresh(true);
    m_Scene->OnLoaded();
    EXPECT_TRUE(m_Car->GetMotionPlayer()->IsStopped()) << "the stored switch applied again";
}
} // namespace
