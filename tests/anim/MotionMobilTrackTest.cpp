// The mobile tracks of the animation module: the keyed move relative to the
// mobil's placements (loops carried on, a resumed player moving nothing on
// its first run), the rotation by the clock (axis switches, both ways of
// turning, LoopAngle in degrees), the path track (references by id resolved
// on the first run, the target's box centre looked at, the rotation kept
// without orientation, refusals of nodes without id, links cleared when a
// node goes away), their chunks and the builder's keyed-move and path cases.
#include "FakeMotionSceneAccess.h"
#include "FuncKeysRoundTrip.h"
#include "anim/FuncKeysTransQuat.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPath.h"
#include "anim/MotionPlayer.h"
#include "anim/MotionTrackMobilMove.h"
#include "anim/MotionTrackMobilRotate.h"
#include "foundation/FuzzSeed.h"
#include "foundation/LogCapture.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/MwTestPaths.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmQuat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace MwTestPaths;

constexpr f32 HalfPi = 1.5707964f;

GmIso4 At(f32 x, f32 y, f32 z)
{
    GmIso4 location;
    location.SetIdentity();
    location.SetTranslation(x, y, z);
    return location;
}

class MotionMobilTrack : public CSchedulerFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    MotionMobilTrack() : m_Scope(m_Access)
    {
        m_Access.AddMobil(m_Mobil.Get(), &m_Time);
        m_Access.SetMobilItem(m_Mobil.Get(), m_Item.Get(), {At(0, 0, 0), At(0, 5, 0)}, m_Sector.Get());
    }
    ~MotionMobilTrack() override
    {
        // The players go before the scheduler.
        m_Players.clear();
    }

    // A player of the track for the mobil, played.
    CMotionPlayer* Play(CMotionTrack* track, u32 periodMs = 1000)
    {
        CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
        player->SetOwner(m_Mobil.Get());
        player->GetBaseCmd()->SetPeriod(periodMs);
        player->AddTrack(track);
        player->Play();
        m_Players.push_back(player);
        return player.Get();
    }
    // The mobil's time moves on by ms, then a frame runs.
    void Step(u32 ms)
    {
        m_Time += ms;
        Frame(16);
    }
    GmIso4& Placement(u32 i) { return m_Access.FindObject(m_Mobil.Get())->m_Placements[i]; }

    CFakeMotionSceneAccess m_Access;
    CFakeMotionSceneAccessScope m_Scope;
    u32 m_Time = 0;
    CMwNodRef<CMwNod> m_Mobil = new CMwNod;
    CMwNodRef<CMwNod> m_Item = new CMwNod;
    CMwNodRef<CMwNod> m_Sector = new CMwNod;
    std::vector<CMwNodRef<CMotionPlayer>> m_Players;
    CFuncRoundTrip m_RoundTrip;
};

// Keys moving 10 units along +x over one second.
CMwNodRef<CFuncKeysTransQuat> TenUnitKeys()
{
    CMwNodRef<CFuncKeysTransQuat> keys = new CFuncKeysTransQuat;
    GmQuat identity;
    identity.SetIdentity();
    keys->AddKey(0.0f, {0.0f, 0.0f, 0.0f}, identity);
    keys->AddKey(1.0f, {10.0f, 0.0f, 0.0f}, identity);
    return keys;
}
} // namespace

TEST_F(MotionMobilTrack, KeyedMoveCarriesOnOverLoopsWithoutJumps)
{
    CMwNodRef<CFuncKeysTransQuat> keys = TenUnitKeys();
    CMwNodRef<CMotionPlayer> player(CMotionPlayer::CreateForObject(m_Mobil.Get(), keys.Get()));
    ASSERT_TRUE(player);
    ASSERT_EQ(player->GetTrackCount(), 1u);
    auto* move = static_cast<CMotionTrackMobilMove*>(player->GetTrack(0));
    ASSERT_TRUE(move->IsKindOf(CMotionTrackMobilMove::ClassId));
    EXPECT_EQ(move->GetKeysTransQuat(), keys.Get());
    EXPECT_EQ(player->GetBaseCmd()->GetPeriod(), 1000u) << "the keys' duration";
    EXPECT_EQ(move->GetCmd(0)->GetBuffer(), m_Core->GetSchemeBuffer(19));

    player->Play();
    f32 x = Placement(0).m_Trans.x;
    for (u32 i = 0; i < 30; ++i)
    {
        Step(100);
        const f32 now = Placement(0).m_Trans.x;
        EXPECT_NEAR(now - x, 1.0f, 1e-3f) << "step " << i;
        x = now;
    }
    EXPECT_NEAR(Placement(0).m_Trans.x, 30.0f, 1e-3f);
    // Every placement of the item, each in its own frame.
    EXPECT_NEAR(Placement(1).m_Trans.x, 30.0f, 1e-3f);
    EXPECT_NEAR(Placement(1).m_Trans.y, 5.0f, 1e-5f);

    // Paused, then played again: the first run moves nothing.
    Step(50);
    player->Pause();
    const f32 paused = Placement(0).m_Trans.x;
    Step(300);
    EXPECT_NEAR(Placement(0).m_Trans.x, paused, 1e-4f);
    player->Play();
    Step(0);
    EXPECT_NEAR(Placement(0).m_Trans.x, paused, 1e-4f);
    Step(100);
    EXPECT_NEAR(Placement(0).m_Trans.x, paused + 1.0f, 1e-3f);
    player->Stop();
}

// While the clock stands (as it does for a played move that fades out) the
// runs leave the item alone: placing it again would hold a body against its
// own motion. The move goes on where it stood once the clock runs again.
TEST_F(MotionMobilTrack, KeyedMoveThatStandsLeavesTheItemAlone)
{
    CMwNodRef<CFuncKeysTransQuat> keys = TenUnitKeys();
    CMwNodRef<CMotionTrackMobilMove> move(new CMotionTrackMobilMove);
    move->SetKeysTransQuat(keys.Get());
    Play(move.Get());
    Step(100);
    ASSERT_NEAR(Placement(0).m_Trans.x, 1.0f, 1e-3f);
    const u32 moves = m_Access.m_RelativeMoveCount;
    for (u32 i = 0; i < 5; ++i)
        Step(0);
    EXPECT_EQ(m_Access.m_RelativeMoveCount, moves) << "the standing clock placed the item again";
    EXPECT_NEAR(Placement(0).m_Trans.x, 1.0f, 1e-3f);
    Step(100);
    EXPECT_NEAR(Placement(0).m_Trans.x, 2.0f, 1e-3f);
}

TEST_F(MotionMobilTrack, KeyedMoveWithoutKeysOwnerOrItemDoesNothing)
{
    CMwNodRef<CMotionTrackMobilMove> bare(new CMotionTrackMobilMove);
    f32 seconds = 0.0f;
    EXPECT_FALSE(bare->GetDuration(seconds));
    Play(bare.Get());
    Step(300);
    EXPECT_EQ(Placement(0).m_Trans, (GmVec3{0, 0, 0}));

    // A track without a player or an owner.
    CMwNodRef<CMotionTrackMobilMove> alone(new CMotionTrackMobilMove);
    alone->SetKeysTransQuat(TenUnitKeys().Get());
    alone->InstallAll();
    alone->Run();
    alone->UninstallAll();

    // An owner that is not a mobil, and a mobil without an item.
    for (bool mobil : {false, true})
    {
        CMwNodRef<CMwNod> other(new CMwNod);
        u32 time = 0;
        if (mobil)
        {
            m_Access.AddMobil(other.Get(), &time);
            m_Access.SetMobilItem(other.Get(), nullptr, {At(0, 0, 0)}, nullptr);
        }
        else
            m_Access.AddObject(other.Get(), At(0, 0, 0), nullptr);
        CMwNodRef<CMotionTrackMobilMove> move(new CMotionTrackMobilMove);
        move->SetKeysTransQuat(TenUnitKeys().Get());
        CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
        player->SetOwner(other.Get());
        player->AddTrack(move.Get());
        player->Play();
        time += 500;
        m_Time += 500;
        Frame(16);
        EXPECT_EQ(m_Access.FindObject(other.Get())->m_Placements[0].m_Trans, (GmVec3{0, 0, 0})) << mobil;
        player->Stop();
    }
}

TEST_F(MotionMobilTrack, RotationUsesTheAxisAsSwitches)
{
    const struct
    {
        GmVec3 m_Axe;
        bool m_Left;
        GmVec3 m_Position; // after a quarter of the loop, from (2, 0, 0)
        f32 m_Yaw;         // the turn about y
    } cases[] = {
        {{0, 5, 0}, false, {1, 0, -1}, HalfPi}, {{0, 1, 0}, false, {1, 0, -1}, HalfPi},
        {{0, 0, 0}, false, {2, 0, 0}, 0.0f},    {{0, 5, 0}, true, {2, 0, 0}, HalfPi},
        {{0, 1, 0}, true, {2, 0, 0}, HalfPi},   {{0, 0, 0}, true, {2, 0, 0}, 0.0f},
    };
    for (const auto& c : cases)
    {
        Placement(0) = At(2, 0, 0);
        CMwNodRef<CMotionTrackMobilRotate> rotate(new CMotionTrackMobilRotate);
        EXPECT_FLOAT_EQ(rotate->GetLoopAngle(), 6.2831855f);
        rotate->SetAxe(c.m_Axe);
        rotate->SetLeftMult(c.m_Left);
        CMotionPlayer* player = Play(rotate.Get());
        Step(250);
        const GmIso4& at = Placement(0);
        EXPECT_NEAR(at.m_Trans.x, c.m_Position.x, 1e-4f) << c.m_Axe.y << " " << c.m_Left;
        EXPECT_NEAR(at.m_Trans.z, c.m_Position.z, 1e-4f) << c.m_Axe.y << " " << c.m_Left;
        // Column 0 of the rotation: (cos a, 0, -sin a).
        EXPECT_NEAR(at.m_Rot.GetColumn(0).x, std::cos(c.m_Yaw), 1e-4f);
        EXPECT_NEAR(at.m_Rot.GetColumn(0).z, -std::sin(c.m_Yaw), 1e-4f);
        player->Stop();
    }
}

TEST_F(MotionMobilTrack, RotationMembersAndChunks)
{
    CMwNodRef<CMotionTrackMobilRotate> rotate(new CMotionTrackMobilRotate);
    CMwMemberPath path;
    Fill(path, {M(CMotionTrackMobilRotate::MemberLoopAngle)});
    const f32 ninety = 90.0f;
    ASSERT_EQ(rotate->ParamSet(&path, &ninety), u32(MwParam_Ok));
    EXPECT_FLOAT_EQ(rotate->GetLoopAngle(), HalfPi);
    Fill(path, {M(CMotionTrackMobilRotate::MemberLoopAngle)});
    CMwValueHolder out;
    ASSERT_EQ(rotate->ParamGet(&path, &out), u32(MwParam_Ok));
    EXPECT_NEAR(*static_cast<const f32*>(out.m_Value), 90.0f, 1e-4f);

    rotate->SetAxe({1, 0, 1});
    rotate->SetLeftMult(true);
    for (bool text : {false, true})
    {
        const std::vector<u8> bytes = m_RoundTrip.Save(rotate.Get(), text);
        WriteFuzzSeed(text ? "motion_track_mobil_rotate_text" : "motion_track_mobil_rotate_binary", bytes);
        CMwNodRef<CMwNod> loaded = m_RoundTrip.Load(bytes);
        ASSERT_TRUE(loaded && loaded->IsKindOf(CMotionTrackMobilRotate::ClassId));
        auto* copy = static_cast<CMotionTrackMobilRotate*>(loaded.Get());
        EXPECT_FLOAT_EQ(copy->GetLoopAngle(), HalfPi);
        EXPECT_EQ(copy->GetAxe(), (GmVec3{1, 0, 1}));
        EXPECT_TRUE(copy->IsLeftMult());
    }
    // The older chunks: the angle, then the angle and the axis.
    CMemoryArchive angle(std::vector<u8>{0, 0, 0x80, 0x3F});
    rotate->ArchiveChunk(angle.Get(), CMotionTrackMobilRotate::ChunkAngle);
    EXPECT_EQ(rotate->GetLoopAngle(), 1.0f);
    CMemoryArchive axe(std::vector<u8>{0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0});
    rotate->ArchiveChunk(axe.Get(), CMotionTrackMobilRotate::ChunkAxe);
    EXPECT_EQ(rotate->GetLoopAngle(), 2.0f);
    EXPECT_EQ(rotate->GetAxe(), (GmVec3{0, 1, 0}));
    EXPECT_EQ(rotate->GetChunkFlags(CMotionTrackMobilRotate::ChunkAxe), u32(MwChunk_Read));
}

TEST_F(MotionMobilTrack, KeyedMoveChunkTakesTranslationAndRotationKeysOnly)
{
    CMwNodRef<CMotionTrackMobilMove> move(new CMotionTrackMobilMove);
    move->SetKeysTransQuat(TenUnitKeys().Get());
    for (bool text : {false, true})
    {
        const std::vector<u8> bytes = m_RoundTrip.Save(move.Get(), text);
        WriteFuzzSeed(text ? "motion_track_mobil_move_text" : "motion_track_mobil_move_binary", bytes);
        CMwNodRef<CMotionTrackMobilMove> copy = m_RoundTrip.Copy(move.Get(), text);
        ASSERT_TRUE(copy);
        ASSERT_TRUE(copy->GetKeysTransQuat());
        EXPECT_EQ(copy->GetKeysTransQuat()->GetKeyCount(), 2u);
    }
    // The keys become a node of another class: the load fails.
    std::vector<u8> bytes = m_RoundTrip.Save(move.Get(), false);
    ASSERT_GE(ReplaceClassId(bytes, CFuncKeysTransQuat::ClassId, CFuncKeysTrans::ClassId), 1u);
    EXPECT_FALSE(m_RoundTrip.Load(bytes));

    // The member takes keys or none, nothing else.
    CMwMemberPath path;
    Fill(path, {M(CMotionTrackMobilMove::MemberKeysTransQuat)});
    CMwNodRef<CMwNod> other(new CMwNod);
    EXPECT_NE(move->ParamSet(&path, other.Get()), u32(MwParam_Ok));
    EXPECT_TRUE(move->GetKeysTransQuat());
}

namespace
{
// A node with an id: a path or an object of the fake scene.
CMwNodRef<CFuncKeys> Named(const char* name)
{
    CMwNodRef<CFuncKeys> nod = new CFuncKeys;
    if (name)
        nod->SetIdName(name);
    return nod;
}
} // namespace

TEST_F(MotionMobilTrack, PathTrackFollowsThePathAndLooksAtTheTarget)
{
    CMwNodRef<CFuncKeys> route = Named("Route");
    m_Access.AddPath(route.Get(), 10.0f, m_Sector.Get());
    CMwNodRef<CFuncKeys> buoy = Named("Buoy");
    m_Access.AddObject(buoy.Get(), At(5, 0, 5), m_Sector.Get());
    m_Access.SetBox(buoy.Get(), GmBox{{0, 1, 0}, {1, 1, 1}});

    CMwNodRef<CMotionPlayer> player(CMotionPlayer::CreateForObject(m_Mobil.Get(), route.Get()));
    ASSERT_TRUE(player);
    EXPECT_EQ(player->GetBaseCmd()->GetPeriod(), 10000u);
    auto* track = static_cast<CMotionPath*>(player->GetTrack(0));
    ASSERT_TRUE(track->IsKindOf(CMotionPath::ClassId));
    EXPECT_EQ(track->GetPath(), route.Get());
    track->SetTarget(buoy.Get());
    player->Play();
    Step(5000);
    ASSERT_EQ(m_Access.m_LookAts.size(), 1u);
    EXPECT_EQ(m_Access.m_LookAts[0].m_Position, (GmVec3{5, 0, 0}));
    EXPECT_EQ(m_Access.m_LookAts[0].m_Target, (GmVec3{5, 1, 5}));

    // Without orientation: along the path, the rotation kept.
    track->SetFollowPathOrientation(false);
    Placement(0).m_Rot.SetIdentity();
    Placement(0).m_Rot.RotateY(0.5f);
    const GmMat3 turned = Placement(0).m_Rot;
    Step(2500);
    EXPECT_NEAR(Placement(0).m_Trans.x, 7.5f, 1e-3f);
    EXPECT_TRUE(Placement(0).m_Rot.IsNear(turned));
    EXPECT_EQ(m_Access.m_LookAts.size(), 1u);

    // Without a path: the identity.
    track->SetFollowPathOrientation(true);
    track->SetPath(nullptr);
    Step(100);
    EXPECT_EQ(Placement(0).m_Trans, (GmVec3{0, 0, 0}));
    EXPECT_TRUE(Placement(0).m_Rot.IsNear(At(0, 0, 0).m_Rot));
    player->Stop();
}

TEST_F(MotionMobilTrack, PathTrackReadStaysUnresolvedUntilItsFirstRun)
{
    CMwNodRef<CFuncKeys> route = Named("Route");
    m_Access.AddPath(route.Get(), 10.0f, m_Sector.Get());
    CMwNodRef<CFuncKeys> buoy = Named("Buoy");
    m_Access.AddObject(buoy.Get(), At(5, 0, 5), m_Sector.Get());
    m_Access.SetBox(buoy.Get(), GmBox{{0, 1, 0}, {1, 1, 1}});

    CMwNodRef<CMotionPath> track(new CMotionPath);
    track->SetPath(route.Get());
    track->SetTarget(buoy.Get());
    for (bool text : {false, true})
    {
        const std::vector<u8> bytes = m_RoundTrip.Save(track.Get(), text);
        WriteFuzzSeed(text ? "motion_path_text" : "motion_path_binary", bytes);
        EXPECT_FALSE(track->IsResolved()) << "unresolved before writing";
        CMwNodRef<CMotionPath> copy = m_RoundTrip.Copy(track.Get(), text);
        ASSERT_TRUE(copy);
        EXPECT_FALSE(copy->IsResolved());
        EXPECT_EQ(copy->GetPathId(), MwId::CreateFromName("Route"));
        EXPECT_EQ(copy->GetTargetId(), MwId::CreateFromName("Buoy"));
        EXPECT_TRUE(copy->IsFollowPathOrientation());
    }
    CMwNodRef<CMotionPath> copy = m_RoundTrip.Copy(track.Get(), false);
    ASSERT_TRUE(copy);
    // Renamed after the read: the next resolution misses it.
    buoy->SetIdName("Moved");
    CMotionPlayer* player = Play(copy.Get(), 10000);
    EXPECT_FALSE(copy->IsResolved());
    Step(5000);
    EXPECT_TRUE(copy->IsResolved());
    EXPECT_EQ(copy->GetPath(), route.Get());
    EXPECT_EQ(copy->GetTarget(), nullptr);
    EXPECT_TRUE(m_Access.m_LookAts.empty());
    EXPECT_NEAR(Placement(0).m_Trans.x, 5.0f, 1e-3f);
    player->Stop();
}

TEST_F(MotionMobilTrack, PathTrackRefusesNodesWithoutIdAndForgetsNodesThatGo)
{
    CMwNodRef<CMotionPath> track(new CMotionPath);
    CMwNodRef<CFuncKeys> anonymous = Named(nullptr);
    {
        CLogCapture log;
        track->SetPath(anonymous.Get());
        track->SetTarget(anonymous.Get());
        EXPECT_EQ(log.Text(), "You cannot use a path without Id for a Motion!\r\n"
                              "You cannot use a target without Id for a Motion!\r\n");
    }
    EXPECT_EQ(track->GetPath(), nullptr);
    EXPECT_EQ(track->GetTarget(), nullptr);
    track->SetRequirePathId(false);
    track->SetPath(anonymous.Get());
    EXPECT_EQ(track->GetPath(), anonymous.Get());

    // A path and a target destroyed outright, and one released.
    auto* path = new CFuncKeys;
    auto* target = new CFuncKeys;
    target->SetIdName("Target");
    track->SetPath(path);
    track->SetTarget(target);
    delete path;
    delete target;
    EXPECT_EQ(track->GetPath(), nullptr);
    EXPECT_EQ(track->GetTarget(), nullptr);
    CMwNodRef<CFuncKeys> released = Named("Released");
    track->SetTarget(released.Get());
    released = nullptr;
    EXPECT_EQ(track->GetTarget(), nullptr);
}
