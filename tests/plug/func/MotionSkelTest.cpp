// The skeleton tracks and the bone mixer: the pose made from the owner's
// rooted nodes, the blend by weight (one input unread, the running lerp and
// slerp, a zero sum shared equally), the missing-bone log, the mixer living
// as long as the tracks, a bound node that goes away, a pose replaced or
// resized while bound, the keys evaluated over their range, the chunks and
// the builder's skeleton-keys case; the bone controller's limits, degrees,
// chunk and aim.
#include "plug/func/MotionSkel.h"
#include "anim/FakeMotionSceneAccess.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/FuncKeysSkel.h"
#include "anim/MotionPlayer.h"
#include "foundation/FuzzSeed.h"
#include "foundation/LogCapture.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/MwTestPaths.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/func/MotionBone.h"
#include "plug/func/MotionSkelMixer.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace MwTestPaths;

// Bone ids are made from names, so the same name always gives the same id in tree nodes, skeletons
// and expectations.
MwId Bone(const char* name)
{
    return MwId::CreateFromName(name);
}

// Builds a skeleton whose bone ids follow the names in the order given.
CMwNodRef<CFuncSkel> NewSkel(std::initializer_list<const char*> names)
{
    CMwNodRef<CFuncSkel> skel = new CFuncSkel;
    skel->GetBoneIds().SetCount(static_cast<u32>(names.size()));
    u32 i = 0;
    for (const char* name : names)
        skel->GetBoneIds()[i++] = Bone(name);
    return skel;
}

// Builds a bone value translated to x and turned by angle radians about +y. The blend test reads
// the angle back from the quaternion.
TransQuat At(f32 x, f32 angle = 0.0f)
{
    TransQuat v;
    v.m_Quat.SetAxisAngle(angle, GmVec3{0.0f, 1.0f, 0.0f});
    v.m_Trans = GmVec3{x, 0.0f, 0.0f};
    return v;
}

// The mobil shares its solid with the skeleton tracks, and each test starts from the tree built by
// BuildTree.
class MotionSkel : public CSchedulerFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    MotionSkel() : m_Scope(m_Access)
    {
        m_Access.AddMobil(m_Mobil.Get(), &m_Time);
        m_Access.SetMobilSolid(m_Mobil.Get(), m_Solid.Get());
        BuildTree();
    }
    // Releases the players before the fixture's other members go.
    ~MotionSkel() override { m_Players.clear(); }

    // Root > A > (A1), B, C; and a generated child that is not rooted.
    void BuildTree()
    {
        auto* root = NewNode("Root");
        auto* a = NewNode("A");
        root->AddChild(a);
        a->AddChild(NewNode("A1"));
        root->AddChild(NewNode("B"));
        auto* generated = NewNode("Gen");
        // Gen is not rooted, so it is left out of the owner's pose. The five bones expected below
        // exclude it.
        generated->SetIsRooted(false);
        root->AddChild(generated);
        root->AddChild(NewNode("C"));
        m_Solid->SetTree(root);
    }
    static CPlugTree* NewNode(const char* name)
    {
        auto* node = new CPlugTree;
        node->SetId(Bone(name));
        node->SetIsRooted(true);
        return node;
    }
    // Looks the node up in the current tree, so after a rebuild this returns the new node.
    CPlugTree* Node(const char* name) { return m_Solid->FindTreeById(Bone(name)); }
    // The player is kept in m_Players so it outlives the call. Tests reach it again by its index
    // in the order of the Play calls.
    CMotionPlayer* Play(CMotionTrack* track)
    {
        CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
        player->SetOwner(m_Mobil.Get());
        player->AddTrack(track);
        player->Play();
        m_Players.push_back(player);
        return player.Get();
    }
    // A pose of the bones with the values.
    static CMwNodRef<CFuncSkelValues> Pose(std::initializer_list<const char*> names,
                                           std::initializer_list<TransQuat> values)
    {
        // The values are written in the order of the names. There must be no more values than
        // names.
        CMwNodRef<CFuncSkelValues> pose = new CFuncSkelValues;
        pose->SetSkel(NewSkel(names).Get());
        u32 i = 0;
        for (const TransQuat& v : values)
            pose->GetValues()[i++] = v;
        return pose;
    }

    CFakeMotionSceneAccess m_Access;
    CFakeMotionSceneAccessScope m_Scope;
    u32 m_Time = 0;
    CMwNodRef<CMwNod> m_Mobil = new CMwNod;
    CMwNodRef<CPlugSolid> m_Solid = new CPlugSolid;
    std::vector<CMwNodRef<CMotionPlayer>> m_Players;
};
} // namespace

TEST_F(MotionSkel, OwnerGivesThePoseOfItsRootedNodes)
{
    CMwNodRef<CMotionSkelSimple> simple(new CMotionSkelSimple);
    simple->SetOwner(m_Mobil.Get());
    ASSERT_TRUE(simple->GetPose());
    const CFuncSkel* skel = simple->GetPose()->GetSkel();
    // The rooted nodes are listed depth-first: Root, A, then A's child A1, then B and C. Gen is
    // skipped.
    ASSERT_EQ(skel->GetBoneCount(), 5u);
    const char* order[] = {"Root", "A", "A1", "B", "C"};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(skel->GetBoneId(i), Bone(order[i])) << i;
    EXPECT_EQ(simple->GetPose()->GetCount(), 5u);

    // The keys track gets keys for that skeleton.
    CMwNodRef<CMotionSkel> keyed(new CMotionSkel);
    keyed->SetOwner(m_Mobil.Get());
    ASSERT_TRUE(keyed->GetKeysSkel());
    EXPECT_EQ(keyed->GetKeysSkel()->GetSkel(), keyed->GetPose()->GetSkel());
    f32 seconds = 0.0f;
    EXPECT_FALSE(keyed->GetDuration(seconds)) << "no key yet";

    // A root without the flag: an empty skeleton.
    m_Solid->GetTree()->SetIsRooted(false);
    CMwNodRef<CMotionSkelSimple> empty(new CMotionSkelSimple);
    empty->SetOwner(m_Mobil.Get());
    ASSERT_TRUE(empty->GetPose());
    EXPECT_EQ(empty->GetPose()->GetSkel()->GetBoneCount(), 0u);
}

TEST_F(MotionSkel, BlendWeighsTheInputs)
{
    // The x values 0, 4, 8 and the angles 0, 0.4, 0.8 are proportional, so each weighted mean can
    // be checked on both.
    const TransQuat p[] = {At(0.0f, 0.0f), At(4.0f, 0.4f), At(8.0f, 0.8f)};
    CMwNodRef<CFuncSkelValues> pose = Pose({"A", "B", "C"}, {p[0], p[1], p[2]});
    const struct
    {
        std::vector<f32> m_Weights;
        f32 m_X;
        f32 m_Angle;
    } cases[] = {
        {{0.0f}, 0.0f, 0.0f},             // one input: its weight is not read
        {{0.25f, 0.75f}, 3.0f, 0.3f},     // 0.25 p0 + 0.75 p1
        {{1.0f, 1.0f, 2.0f}, 5.0f, 0.5f}, // (p0 + p1 + 2 p2) / 4
        {{0.0f, 0.0f}, 2.0f, 0.2f},       // a zero sum: equal shares
        {{0.0f, 0.0f, 0.0f}, 4.0f, 0.4f}, // likewise for three
        {{0.0f, 0.0f, 1.0f}, 8.0f, 0.8f}, // the only weighted input
    };
    // Every input turns about the same axis, so the running slerp gives the weighted mean of the
    // angles. For weights 1, 1, 2 this is x = (0 + 4 + 16) / 4 = 5 and angle = (0 + 0.4 + 1.6) / 4
    // = 0.5. With all-zero weights the inputs get equal shares: (0 + 4) / 2 = 2 for two inputs.
    for (const auto& c : cases)
    {
        std::vector<SkelMixerInput> inputs;
        for (u32 k = 0; k < c.m_Weights.size(); ++k)
            inputs.push_back({nullptr, pose.Get(), k, &c.m_Weights[k]});
        TransQuat out;
        ASSERT_TRUE(CMotionSkelMixer::BlendInputs(inputs, out));
        EXPECT_NEAR(out.m_Trans.x, c.m_X, 1e-5f) << c.m_Weights.size();
        // For a turn about y, the angle is 2·atan2(y, w) of the quaternion.
        EXPECT_NEAR(2.0f * std::atan2(out.m_Quat.y, out.m_Quat.w), c.m_Angle, 1e-4f) << c.m_Weights.size();
    }
    // An input whose pose no longer holds its bone is skipped.
    std::vector<SkelMixerInput> beyond = {{nullptr, pose.Get(), 7, nullptr}};
    TransQuat out;
    EXPECT_FALSE(CMotionSkelMixer::BlendInputs(beyond, out));
}

TEST_F(MotionSkel, TracksRegisterInTheMixerWhichSetsTheBones)
{
    // No mixer exists until a skeleton track is made.
    EXPECT_EQ(CMotionSkelMixer::Get(), nullptr);
    CMwNodRef<CMotionSkelSimple> first(new CMotionSkelSimple);
    ASSERT_NE(CMotionSkelMixer::Get(), nullptr) << "made by the first track";
    // "Missing" has no node in the tree. It is logged on the first frame, and only A and B are
    // bound, giving a count of 2.
    first->SetPose(Pose({"A", "Missing", "B"}, {At(2.0f), At(50.0f), At(1.0f)}).Get());
    CMwNodRef<CMotionSkelSimple> second(new CMotionSkelSimple);
    second->SetPose(Pose({"A"}, {At(6.0f)}).Get());
    Play(first.Get());
    Play(second.Get());
    {
        CLogCapture log;
        Frame(16);
        EXPECT_EQ(log.Text(), "Warning, animated Bone not found in tree :Missing\r\n");
    }
    EXPECT_TRUE(first->IsBound());
    EXPECT_EQ(first->GetBoundNodeCount(), 2u);
    CMotionSkelMixer* mixer = CMotionSkelMixer::Get();
    ASSERT_EQ(mixer->GetTreeCount(), 1u);
    EXPECT_EQ(mixer->GetTree(0)->m_Solid, m_Solid.Get());
    EXPECT_EQ(mixer->GetBlendCmd()->GetBuffer(), m_Core->GetSchemeBuffer(25));
    // Both poses hold A with equal weights, so A's x is (2 + 6) / 2 = 4. B comes only from the
    // first pose and keeps 1.
    EXPECT_NEAR(Node("A")->GetLocation().m_Trans.x, 4.0f, 1e-5f) << "two players of weight 1";
    EXPECT_NEAR(Node("B")->GetLocation().m_Trans.x, 1.0f, 1e-5f);
    {
        CLogCapture log;
        Frame(16);
        EXPECT_EQ(log.Text(), "") << "registered once";
    }

    // Stopped: out of the mixer; the last entry gone, the blend uninstalled.
    m_Players[0]->Stop();
    EXPECT_FALSE(first->IsBound());
    m_Players[1]->Stop();
    EXPECT_EQ(mixer->GetTreeCount(), 0u);
    EXPECT_FALSE(mixer->GetBlendCmd()->IsInstalled());

    // The mixer goes with the last track and comes back with a new one.
    m_Players.clear();
    // The mixer stays while any skeleton track exists. It is destroyed with the second track and
    // made again by the next new one.
    first = nullptr;
    EXPECT_NE(CMotionSkelMixer::Get(), nullptr);
    second = nullptr;
    EXPECT_EQ(CMotionSkelMixer::Get(), nullptr);
    CMwNodRef<CMotionSkelSimple> again(new CMotionSkelSimple);
    EXPECT_NE(CMotionSkelMixer::Get(), nullptr);
}

TEST_F(MotionSkel, PoseReplacedOrResizedWhileBoundIsNeverReadStale)
{
    CMwNodRef<CMotionSkelSimple> track(new CMotionSkelSimple);
    track->SetPose(Pose({"A", "B", "C"}, {At(1.0f), At(2.0f), At(3.0f)}).Get());
    Play(track.Get());
    Frame(16);
    ASSERT_TRUE(track->IsBound());
    // Replaced: the old pose is freed here; the mixer must not read it.
    track->SetPose(Pose({"A"}, {At(7.0f)}).Get());
    EXPECT_FALSE(track->IsBound());
    Frame(16);
    EXPECT_TRUE(track->IsBound());
    EXPECT_NEAR(Node("A")->GetLocation().m_Trans.x, 7.0f, 1e-5f);

    // Resized behind the track's back: only what the pose holds is read.
    track->SetPose(Pose({"A", "B", "C"}, {At(1.0f), At(2.0f), At(3.0f)}).Get());
    Frame(16);
    // The skeleton shrinks to A while bound. The blend reads only A's value, so C keeps the x of 3
    // it was last given.
    track->GetPose()->SetSkel(NewSkel({"A"}).Get());
    track->GetPose()->GetValues()[0] = At(9.0f);
    Frame(16);
    EXPECT_NEAR(Node("A")->GetLocation().m_Trans.x, 9.0f, 1e-5f);
    EXPECT_NEAR(Node("C")->GetLocation().m_Trans.x, 3.0f, 1e-5f) << "left as last set";
}

TEST_F(MotionSkel, BoundNodeThatGoesUnbindsAndUninstallsTheTrack)
{
    CMwNodRef<CMotionSkelSimple> track(new CMotionSkelSimple);
    track->SetPose(Pose({"A", "B"}, {At(1.0f), At(2.0f)}).Get());
    Play(track.Get());
    Frame(16);
    ASSERT_TRUE(track->IsBound());
    // A new tree: the old nodes are deleted.
    BuildTree();
    EXPECT_FALSE(track->IsBound());
    EXPECT_FALSE(track->IsActive());
    EXPECT_EQ(CMotionSkelMixer::Get()->GetTreeCount(), 0u);
    Frame(16);
    // The new A keeps its default location because the track no longer runs.
    EXPECT_EQ(Node("A")->GetLocation().m_Trans.x, 0.0f) << "uninstalled";
}

TEST_F(MotionSkel, KeysAreEvaluatedOverTheirRange)
{
    CMwNodRef<CFuncKeysSkel> keys = new CFuncKeysSkel;
    keys->SetSkel(NewSkel({"A"}).Get());
    CExactArray<TransQuat> pose;
    pose.SetCount(1);
    pose[0] = At(0.0f);
    // The keys span times 1 to 3, so the player's period is 2000 ms. At the midpoint t = 2, A's x
    // is interpolated halfway from 0 to 10, which is 5.
    keys->AddKey(1.0f, pose);
    pose[0] = At(10.0f);
    keys->AddKey(3.0f, pose);
    keys->SetIdName("Walk");

    // Without the maker, skeleton keys give no player.
    CMotionPlayer::SetSkelTrackMaker(nullptr);
    EXPECT_EQ(CMotionPlayer::CreateForObject(m_Mobil.Get(), keys.Get()), nullptr);
    CMotionPlayer::SetSkelTrackMaker(&CMotionSkel::MakeForKeys);
    CMwNodRef<CMotionPlayer> player(CMotionPlayer::CreateForObject(m_Mobil.Get(), keys.Get()));
    ASSERT_TRUE(player);
    // The player takes the keys' id as its own.
    EXPECT_EQ(*player->GetMwIdPtr(), Bone("Walk"));
    EXPECT_EQ(player->GetBaseCmd()->GetPeriod(), 2000u);
    auto* track = static_cast<CMotionSkel*>(player->GetTrack(0));
    ASSERT_TRUE(track->IsKindOf(CMotionSkel::ClassId));
    EXPECT_EQ(track->GetKeysSkel(), keys.Get());
    CFastBuffer<CMwNod*> skels;
    track->CollectSkel(skels);
    ASSERT_EQ(skels.GetCount(), 1u);
    EXPECT_EQ(skels[0], keys.Get());

    player->Play();
    m_Time = 1000; // half the period: t = 1 + 0.5 x 2
    Frame(16);
    EXPECT_NEAR(Node("A")->GetLocation().m_Trans.x, 5.0f, 1e-4f);
    EXPECT_EQ(track->GetCurFrame(), 0u);

    // No keys: the track is uninstalled and has no pose.
    track->SetKeysSkel(nullptr);
    EXPECT_FALSE(track->IsActive());
    EXPECT_EQ(track->GetPose(), nullptr);
    player->Stop();
    player = nullptr;
}

TEST_F(MotionSkel, ChunksOfTheSkeletonTracks)
{
    CFuncRoundTrip roundTrip;
    CMwNodRef<CMotionSkel> keyed(new CMotionSkel);
    CMwNodRef<CFuncKeysSkel> keys = new CFuncKeysSkel;
    keys->SetSkel(NewSkel({"A", "B"}).Get());
    CExactArray<TransQuat> pose;
    pose.SetCount(2);
    pose[0] = At(1.0f);
    pose[1] = At(2.0f, 0.5f);
    keys->AddKey(0.0f, pose);
    keyed->SetKeysSkel(keys.Get());
    // The keyed track does not write the pose chunk. Its loaded copy rebuilds a two-value pose
    // from the keys' skeleton.
    EXPECT_EQ(keyed->GetChunkFlags(CMotionSkelSimple::ChunkPose), 0u);
    CMwNodRef<CMotionSkelSimple> simple(new CMotionSkelSimple);
    simple->SetPose(Pose({"A"}, {At(3.0f)}).Get());
    for (bool text : {false, true})
    {
        const std::vector<u8> keyedBytes = roundTrip.Save(keyed.Get(), text);
        WriteFuzzSeed(text ? "motion_skel_text" : "motion_skel_binary", keyedBytes);
        CMwNodRef<CMwNod> loaded = roundTrip.Load(keyedBytes);
        ASSERT_TRUE(loaded && loaded->IsKindOf(CMotionSkel::ClassId));
        auto* copy = static_cast<CMotionSkel*>(loaded.Get());
        ASSERT_TRUE(copy->GetKeysSkel());
        EXPECT_EQ(copy->GetKeysSkel()->GetPoseCount(), 1u);
        ASSERT_TRUE(copy->GetPose());
        EXPECT_EQ(copy->GetPose()->GetCount(), 2u) << "a pose for the keys' skeleton";

        const std::vector<u8> simpleBytes = roundTrip.Save(simple.Get(), text);
        WriteFuzzSeed(text ? "motion_skel_simple_text" : "motion_skel_simple_binary", simpleBytes);
        CMwNodRef<CMotionSkelSimple> simpleCopy = roundTrip.Copy(simple.Get(), text);
        ASSERT_TRUE(simpleCopy && simpleCopy->GetPose());
        EXPECT_EQ(simpleCopy->GetPose()->GetValues()[0].m_Trans.x, 3.0f);
    }
    // Keys of another class fail the read.
    std::vector<u8> bytes = roundTrip.Save(keyed.Get(), false);
    // The saved keys are relabelled as plain CFuncKeys, which the keyed track must refuse on load.
    ASSERT_GE(ReplaceClassId(bytes, CFuncKeysSkel::ClassId, CFuncKeys::ClassId), 1u);
    EXPECT_FALSE(roundTrip.Load(bytes));
}

TEST_F(MotionSkel, BoneLimitsDegreesChunkAndAim)
{
    CMwNodRef<CMotionBone> bone(new CMotionBone);
    // Every limit starts at ±π radians, which means no limit.
    EXPECT_FLOAT_EQ(bone->m_MaxAlpha, 3.1415927f);
    EXPECT_FLOAT_EQ(bone->m_MinAlpha, -3.1415927f);
    EXPECT_FLOAT_EQ(bone->m_MaxBeta, 3.1415927f);
    EXPECT_FLOAT_EQ(bone->m_MinBeta, -3.1415927f);
    EXPECT_TRUE(bone->IsActive());

    CMwMemberPath path;
    const struct
    {
        u32 m_Member;
        f32 m_Degrees;
        f32* m_Field;
    } limits[] = {{CMotionBone::MemberMaxAlpha, 45.0f, &bone->m_MaxAlpha},
                  {CMotionBone::MemberMinAlpha, -45.0f, &bone->m_MinAlpha},
                  {CMotionBone::MemberMaxBeta, 30.0f, &bone->m_MaxBeta},
                  {CMotionBone::MemberMinBeta, -60.0f, &bone->m_MinBeta}};
    for (const auto& c : limits)
    {
        Fill(path, {M(c.m_Member)});
        ASSERT_EQ(bone->ParamSet(&path, &c.m_Degrees), u32(MwParam_Ok));
        // Limits are set in degrees and stored in radians. For example, 45 × π × (1/180) gives
        // 0.785398. ParamGet converts back to degrees.
        EXPECT_FLOAT_EQ(*c.m_Field, c.m_Degrees * 3.1415927f * 0.0055555557f);
        Fill(path, {M(c.m_Member)});
        CMwValueHolder out;
        ASSERT_EQ(bone->ParamGet(&path, &out), u32(MwParam_Ok));
        EXPECT_NEAR(*static_cast<const f32*>(out.m_Value), c.m_Degrees, 1e-4f);
    }
    const CFastString name("A");
    Fill(path, {M(CMotionBone::MemberId)});
    // The id is set from a name string and matches the id made from "A".
    ASSERT_EQ(bone->ParamSet(&path, &name), u32(MwParam_Ok));
    EXPECT_EQ(bone->GetId(), Bone("A"));

    CFuncRoundTrip roundTrip;
    for (bool text : {false, true})
    {
        CMwNodRef<CMotionBone> copy = roundTrip.Copy(bone.Get(), text);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetId(), Bone("A"));
        // The text form writes reals to a few digits.
        EXPECT_NEAR(copy->m_MaxAlpha, bone->m_MaxAlpha, 1e-5f);
        EXPECT_NEAR(copy->m_MinBeta, bone->m_MinBeta, 1e-5f);
        EXPECT_TRUE(copy->IsActive());
    }

    // A target straight to the side turns by the yaw limit, pi/4.
    ASSERT_EQ(bone->Bind(m_Solid.Get()), Node("A"));
    GmIso4 target;
    target.SetIdentity();
    target.SetTranslation(10.0f, 0.0f, 0.0f);
    // The target lies along +x, a 90° yaw away. The turn stops at the 45° limit, so the z column
    // becomes (sin π/4, 0, cos π/4).
    bone->Aim(target);
    const GmVec3 z = Node("A")->GetLocation().m_Rot.GetColumn(2);
    EXPECT_NEAR(z.x, std::sin(0.7853982f), 1e-4f);
    EXPECT_NEAR(z.z, std::cos(0.7853982f), 1e-4f);
    EXPECT_NEAR(z.y, 0.0f, 1e-5f);

    // The node gone: the link is cleared and Aim does nothing.
    BuildTree();
    // Rebuilding the tree deletes the bound node, and the bone's link to it is cleared.
    EXPECT_EQ(bone->GetNode(), nullptr);
    bone->Aim(target);
    // While inactive, Aim leaves the freshly bound node as it is. Its z column stays at (0, 0, 1).
    bone->SetActive(false);
    ASSERT_EQ(bone->Bind(m_Solid.Get()), Node("A"));
    bone->Aim(target);
    EXPECT_NEAR(Node("A")->GetLocation().m_Rot.GetColumn(2).z, 1.0f, 1e-6f) << "inactive";
}
