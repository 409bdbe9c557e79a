// The skeleton functions: the skeleton's chunks (current and older forms),
// the pose blend, poses sized by their skeleton, the skeleton keys' values
// and their chunks, including the bytes a file may get wrong.
#include "anim/FuncSkel.h"
#include "FuncKeysArrays.h"
#include "FuncKeysRoundTrip.h"
#include "anim/FuncKeysSkel.h"
#include "anim/FuncSkelValues.h"
#include "foundation/FuzzSeed.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwClassInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class FuncSkel : public testing::Test
{
protected:
    // Runs once before the suite's tests so the class records are set up before any node is made.
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    // A skeleton of the named bones.
    static CMwNodRef<CFuncSkel> NewSkel(std::initializer_list<const char*> names)
    {
        CMwNodRef<CFuncSkel> skel = new CFuncSkel;
        // The count is set first, then bone i gets the i-th name in order.
        skel->GetBoneIds().SetCount(static_cast<u32>(names.size()));
        u32 i = 0;
        for (const char* name : names)
            skel->GetBoneIds()[i++] = MwId::CreateFromName(name);
        return skel;
    }
    // Bone i of a pose: turned by angle i x step about Y, at (i + base, 0, 0).
    static TransQuat Bone(u32 i, f32 step, f32 base)
    {
        TransQuat v;
        // For example Bone(2, 0.3f, 0) turns by 0.6 about Y and sits at (2, 0, 0).
        v.m_Quat.SetAxisAngle(step * static_cast<f32>(i), GmVec3{0.0f, 1.0f, 0.0f});
        v.m_Trans = GmVec3{static_cast<f32>(i) + base, 0.0f, 0.0f};
        return v;
    }
    static CExactArray<TransQuat> Pose(u32 n, f32 step, f32 base)
    {
        CExactArray<TransQuat> pose;
        pose.SetCount(n);
        for (u32 i = 0; i < n; ++i)
            pose[i] = Bone(i, step, base);
        return pose;
    }
    // For unit quaternions the dot is ±1 exactly when they give the same turn, so |dot| is
    // compared with 1; q and -q give -1 and still match. Translations are compared per axis within
    // eps.
    static bool SameValue(const TransQuat& a, const TransQuat& b, f32 eps = 1e-5f)
    {
        // A rotation and its opposite are the same turn.
        const f32 dot = a.m_Quat.w * b.m_Quat.w + a.m_Quat.x * b.m_Quat.x + a.m_Quat.y * b.m_Quat.y +
                        a.m_Quat.z * b.m_Quat.z;
        return std::fabs(std::fabs(dot) - 1.0f) < eps && std::fabs(a.m_Trans.x - b.m_Trans.x) < eps &&
               std::fabs(a.m_Trans.y - b.m_Trans.y) < eps && std::fabs(a.m_Trans.z - b.m_Trans.z) < eps;
    }
    // Reads one chunk; true when it failed with the archive's exception.
    static bool ReadFails(CMwNod* nod, u32 chunkId, CMemoryArchive& in)
    {
        // True only when the read throws CClassicBufferException with a non-empty text; a read
        // that returns normally gives false, and any other exception propagates out of the test.
        try
        {
            nod->ArchiveChunk(in.Get(), chunkId);
        }
        catch (const CClassicBufferException& e)
        {
            return e.m_Text.GetLength() > 0;
        }
        return false;
    }

    // One round-trip helper shared by the fixture's tests.
    CFuncRoundTrip m_RoundTrip;
};

TEST_F(FuncSkel, SkeletonChunksKeepTheBonesAndReadTheOlderForms)
{
    CMwNodRef<CFuncSkel> skel = NewSkel({"Hip", "Knee", "Foot"});
    // FindBone gives the bone's index, or -1 for an unknown name or a skeleton with no bones.
    EXPECT_EQ(skel->FindBone(MwId::CreateFromName("Knee")), 1);
    EXPECT_EQ(skel->FindBone(MwId::CreateFromName("Neck")), -1);
    EXPECT_EQ(CMwNodRef<CFuncSkel>(new CFuncSkel)->FindBone(MwId::CreateFromName("Hip")), -1);
    for (bool text : {false, true})
    {
        CMwNodRef<CFuncSkel> copy = m_RoundTrip.Copy(skel.Get(), text);
        ASSERT_TRUE(copy) << text;
        ASSERT_EQ(copy->GetBoneCount(), 3u);
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(copy->GetBoneId(i), skel->GetBoneId(i)) << i;
    }

    // The two older chunks: names (texts, then ids) and per-bone words, dropped.
    for (u32 chunk : {CFuncSkel::ChunkOldest, CFuncSkel::ChunkOld})
    {
        CMemoryArchive out;
        // The older layout: a name count, each name (a string for ChunkOldest, an id for ChunkOld)
        // followed by a word, then a bone count and, per bone, an id and four words.
        u32 names = 2;
        out.Get().WriteNat32(&names);
        for (u32 i = 0; i < names; ++i)
        {
            if (chunk == CFuncSkel::ChunkOldest)
            {
                CFastString name("Walk");
                out.Get().WriteString(&name);
            }
            else
            {
                MwId id = MwId::CreateFromName("Walk");
                id.Archive(out.Get());
            }
            u32 word = 7;
            out.Get().WriteNat32(&word);
        }
        u32 bones = 2;
        out.Get().WriteNat32(&bones);
        for (const char* name : {"Arm", "Hand"})
        {
            MwId id = MwId::CreateFromName(name);
            id.Archive(out.Get());
            const u32 words[] = {3, 10, 11, 12};
            out.Get().WriteNat32(words, 4);
        }
        out.Rewind();
        CMwNodRef<CFuncSkel> old = new CFuncSkel;
        // Returns 0 and leaves no bytes unread: every word is consumed even though only the bone
        // ids are kept.
        EXPECT_EQ(old->ArchiveChunk(out.Get(), chunk), 0u);
        EXPECT_EQ(out.Stream().GetRemaining(), 0u);
        ASSERT_EQ(old->GetBoneCount(), 2u) << chunk;
        EXPECT_EQ(old->GetBoneId(0), MwId::CreateFromName("Arm"));
        EXPECT_EQ(old->GetBoneId(1), MwId::CreateFromName("Hand"));
    }
    // The oldest chunk is read only; the current bones chunk is read and written.
    EXPECT_EQ(skel->GetChunkFlags(CFuncSkel::ChunkOldest), u32(MwChunk_Read));
    EXPECT_EQ(skel->GetChunkFlags(CFuncSkel::ChunkBones), u32(MwChunk_ReadWrite));

    // A bone count the bytes cannot hold fails before anything is sized.
    CMemoryArchive huge(std::vector<u8>{0xFF, 0xFF, 0xFF, 0x7F, 2, 0, 0, 0});
    // The first word asks for 0x7FFFFFFF bones with only four bytes after it.
    EXPECT_TRUE(ReadFails(skel.Get(), CFuncSkel::ChunkBones, huge));
    CMemoryArchive hugeWords(
        std::vector<u8>{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_TRUE(ReadFails(skel.Get(), CFuncSkel::ChunkOldest, hugeWords));
    // Both failed reads leave the skeleton's three bones as they were.
    EXPECT_EQ(skel->GetBoneCount(), 3u);
}

TEST_F(FuncSkel, BlendGivesTheFirstPoseAtZeroAndTheSecondAtOne)
{
    CMwNodRef<CFuncSkel> skel = NewSkel({"A", "B", "C"});
    const CExactArray<TransQuat> first = Pose(3, 0.3f, 0.0f);
    const CExactArray<TransQuat> second = Pose(3, -0.5f, 10.0f);
    CExactArray<TransQuat> out;
    out.SetCount(3);
    const struct
    {
        f32 m_F;
        const CExactArray<TransQuat>* m_Expected;
    } cases[] = {{0.0f, &first}, {1.0f, &second}};
    for (const auto& c : cases)
    {
        // BlendValues returns how many bones it blended, 3 here.
        EXPECT_EQ(skel->BlendValues(first, second, out, c.m_F), 3u);
        for (u32 i = 0; i < 3; ++i)
            EXPECT_TRUE(SameValue(out[i], (*c.m_Expected)[i])) << c.m_F << " bone " << i;
    }
    skel->BlendValues(first, second, out, 0.5f);
    // Bone 2 lies at x = 2 in the first pose and 12 in the second; halfway gives 7.
    EXPECT_FLOAT_EQ(out[2].m_Trans.x, 7.0f);

    // out may be an input; a shorter pose limits the bones blended.
    CExactArray<TransQuat> inPlace = first;
    // The output is the first input itself; at 1 the result must still be the second pose.
    skel->BlendValues(inPlace, second, inPlace, 1.0f);
    EXPECT_TRUE(SameValue(inPlace[1], second[1]));
    CExactArray<TransQuat> shortPose = Pose(2, 0.0f, 5.0f);
    out.SetCount(3);
    out[2] = Bone(9, 0.0f, 0.0f);
    // The second pose has 2 bones, so 2 are blended and out[2] keeps x = 9 from Bone(9, …).
    EXPECT_EQ(skel->BlendValues(first, shortPose, out, 1.0f), 2u);
    EXPECT_FLOAT_EQ(out[2].m_Trans.x, 9.0f);
}

TEST_F(FuncSkel, PoseFollowsItsSkeleton)
{
    CMwNodRef<CFuncSkel> three = NewSkel({"A", "B", "C"});
    CMwNodRef<CFuncSkel> five = NewSkel({"A", "B", "C", "D", "E"});
    CMwNodRef<CFuncSkelValues> pose = new CFuncSkelValues;
    pose->SetSkel(three.Get());
    ASSERT_EQ(pose->GetCount(), 3u);
    for (u32 i = 0; i < 3; ++i)
        pose->GetValues()[i] = Bone(i, 0.2f, 1.0f);
    // Growing from 3 to 5 bones keeps the first three values.
    pose->SetSkel(five.Get());
    ASSERT_EQ(pose->GetCount(), 5u);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_TRUE(SameValue(pose->GetValues()[i], Bone(i, 0.2f, 1.0f))) << i;
    // `five` is held by the local reference and the pose; `three` was released when the pose
    // switched skeletons.
    EXPECT_EQ(five->GetRefCount(), 2u);
    EXPECT_EQ(three->GetRefCount(), 1u);
    // The same skeleton again: the handle keeps it.
    pose->SetSkel(five.Get());
    EXPECT_EQ(five->GetRefCount(), 2u);

    CMwNodRef<CFuncSkelValues> copy = new CFuncSkelValues;
    // CopyValues carries over the skeleton reference and the values.
    copy->CopyValues(*pose);
    EXPECT_EQ(copy->GetSkel(), five.Get());
    ASSERT_EQ(copy->GetCount(), 5u);
    EXPECT_TRUE(SameValue(copy->GetValues()[2], Bone(2, 0.2f, 1.0f)));

    GmIso4 move;
    move.SetIdentity();
    move.SetTranslation(0.0f, 3.0f, -1.0f);
    // Bone 2 sits at (3, 0, 0); the move adds (0, 3, -1), giving (3, 3, -1), and its rotation is
    // unchanged.
    copy->Transform(move);
    EXPECT_EQ(copy->GetValues()[2].m_Trans, (GmVec3{3.0f, 3.0f, -1.0f}));
    EXPECT_TRUE(SameValue(copy->GetValues()[2], TransQuat{Bone(2, 0.2f, 1.0f).m_Quat, {3.0f, 3.0f, -1.0f}}));
}

TEST_F(FuncSkel, KeysGiveThePoseAtTheKeyFactor)
{
    CMwNodRef<CFuncSkel> skel = NewSkel({"A", "B"});
    CMwNodRef<CFuncKeysSkel> keys = new CFuncKeysSkel;
    keys->SetSkel(skel.Get());
    CMwNodRef<CFuncSkelValues> out = new CFuncSkelValues;
    out->SetSkel(skel.Get());
    out->GetValues()[0] = Bone(5, 0.0f, 0.0f);
    out->GetValues()[1] = Bone(6, 0.0f, 0.0f);

    // No key: false, the output as it was.
    EXPECT_FALSE(keys->GetValues(0.5f, *out, 0));
    EXPECT_FLOAT_EQ(out->GetValues()[0].m_Trans.x, 5.0f);

    // One key: its pose at any time.
    keys->AddKey(1.0f, Pose(2, 0.4f, 2.0f));
    // With one key the same pose comes back before, at and after its time.
    for (f32 t : {0.0f, 1.0f, 7.0f})
    {
        ASSERT_TRUE(keys->GetValues(t, *out, 0)) << t;
        EXPECT_TRUE(SameValue(out->GetValues()[1], Bone(1, 0.4f, 2.0f))) << t;
    }
    // Two keys: the blend at the factor.
    keys->AddKey(3.0f, Pose(2, 0.4f, 6.0f));
    // 2.5 lies three quarters of the way from 1 to 3; bone 1 goes from x = 3 to 7, so 3 + 0.75 × 4
    // = 6.
    ASSERT_TRUE(keys->GetValues(2.5f, *out, 0));
    EXPECT_FLOAT_EQ(out->GetValues()[1].m_Trans.x, 6.0f);

    // An output shorter than the bone count: false, nothing written.
    CMwNodRef<CFuncSkelValues> small = new CFuncSkelValues;
    small->SetSkel(NewSkel({"A"}).Get());
    small->GetValues()[0] = Bone(8, 0.0f, 0.0f);
    // `small` holds one bone and the keys' skeleton has two: false, and its bone keeps x = 8.
    EXPECT_FALSE(keys->GetValues(2.0f, *small, 0));
    EXPECT_FLOAT_EQ(small->GetValues()[0].m_Trans.x, 8.0f);

    // A key without a pose (times set apart from the poses): false.
    SetArray(keys->GetXs(), {1.0f, 3.0f, 5.0f});
    EXPECT_FALSE(keys->GetValues(4.0f, *out, 0));
    EXPECT_TRUE(keys->GetValues(2.0f, *out, 0));
    // A pose shorter than the bone count blends only what it holds.
    keys->GetPoses()[1].SetCount(1);
    out->GetValues()[1] = Bone(9, 0.0f, 0.0f);
    ASSERT_TRUE(keys->GetValues(3.0f, *out, 0));
    EXPECT_FLOAT_EQ(out->GetValues()[0].m_Trans.x, 6.0f);
    EXPECT_FLOAT_EQ(out->GetValues()[1].m_Trans.x, 9.0f);

    // RemoveKey removes the time only; RemoveAllKeys the poses too.
    keys->RemoveKey(0);
    EXPECT_EQ(keys->GetKeyCount(), 2u);
    EXPECT_EQ(keys->GetPoseCount(), 2u);
    keys->RemoveAllKeys();
    EXPECT_EQ(keys->GetKeyCount(), 0u);
    EXPECT_EQ(keys->GetPoseCount(), 0u);
}

TEST_F(FuncSkel, KeysAndPoseRoundTripAsSeeds)
{
    CMwNodRef<CFuncSkel> skel = NewSkel({"Root", "Spine", "Head"});
    CMwNodRef<CFuncKeysSkel> keys = new CFuncKeysSkel;
    keys->SetSkel(skel.Get());
    keys->AddKey(0.0f, Pose(3, 0.1f, 0.0f));
    keys->AddKey(0.5f, Pose(3, -0.3f, 1.0f));
    keys->AddKey(2.0f, Pose(3, 0.7f, -4.0f));
    CMwNodRef<CFuncSkelValues> pose = new CFuncSkelValues;
    pose->SetSkel(skel.Get());
    pose->GetValues() = Pose(3, 0.9f, 3.0f);
    for (bool text : {false, true})
    {
        // Each form is saved, stored as a fuzz seed and loaded back.
        const std::vector<u8> keyBytes = m_RoundTrip.Save(keys.Get(), text);
        WriteFuzzSeed(text ? "func_keys_skel_text" : "func_keys_skel_binary", keyBytes);
        CMwNodRef<CMwNod> loaded = m_RoundTrip.Load(keyBytes);
        ASSERT_TRUE(loaded && loaded->IsKindOf(CFuncKeysSkel::ClassId)) << text;
        auto* copy = static_cast<CFuncKeysSkel*>(loaded.Get());
        ASSERT_TRUE(copy->GetSkel());
        EXPECT_EQ(copy->GetSkel()->GetBoneId(2), MwId::CreateFromName("Head"));
        ASSERT_EQ(copy->GetKeyCount(), 3u);
        ASSERT_EQ(copy->GetPoseCount(), 3u);
        for (u32 k = 0; k < 3; ++k)
            for (u32 i = 0; i < 3; ++i)
                EXPECT_TRUE(SameValue((*copy->GetPose(k))[i], (*keys->GetPose(k))[i], 1e-6f));

        const std::vector<u8> poseBytes = m_RoundTrip.Save(pose.Get(), text);
        WriteFuzzSeed(text ? "func_skel_values_text" : "func_skel_values_binary", poseBytes);
        CMwNodRef<CFuncSkelValues> poseCopy = m_RoundTrip.Copy(pose.Get(), text);
        ASSERT_TRUE(poseCopy);
        ASSERT_EQ(poseCopy->GetCount(), 3u);
        EXPECT_TRUE(SameValue(poseCopy->GetValues()[1], pose->GetValues()[1], 1e-7f));
    }
    // A pose without a skeleton writes the reference only.
    CMwNodRef<CFuncSkelValues> bare = new CFuncSkelValues;
    CMwNodRef<CFuncSkelValues> bareCopy = m_RoundTrip.Copy(bare.Get(), false);
    ASSERT_TRUE(bareCopy);
    EXPECT_FALSE(bareCopy->GetSkel());
    EXPECT_EQ(bareCopy->GetCount(), 0u);
}

TEST_F(FuncSkel, PosesChunkChecksItsCountsBeforeSizing)
{
    CMwNodRef<CFuncKeysSkel> keys = new CFuncKeysSkel;
    // Poses while no skeleton is known: no size for them.
    CMemoryArchive noSkel(std::vector<u8>{1, 0, 0, 0});
    EXPECT_TRUE(ReadFails(keys.Get(), CFuncKeysSkel::ChunkPoses, noSkel));
    CMemoryArchive none(std::vector<u8>{0, 0, 0, 0});
    EXPECT_FALSE(ReadFails(keys.Get(), CFuncKeysSkel::ChunkPoses, none));

    // k x 28 x n in 64 bits: 0x40000000 poses of 2 bones is far beyond the bytes.
    keys->SetSkel(NewSkel({"A", "B"}).Get());
    std::vector<u8> bytes;
    // In 32 bits 0x40000000 × 56 = 7 × 2^33 would wrap to 0; only one pose's 56 bytes follow.
    PutU32(bytes, 0x40000000u);
    bytes.resize(bytes.size() + 56, 0);
    CMemoryArchive huge(bytes);
    EXPECT_TRUE(ReadFails(keys.Get(), CFuncKeysSkel::ChunkPoses, huge));
    std::vector<u8> two;
    // Two poses need 112 bytes and 56 follow: fails, with no pose stored.
    PutU32(two, 2);
    two.resize(two.size() + 56, 0);
    CMemoryArchive shortBytes(two);
    EXPECT_TRUE(ReadFails(keys.Get(), CFuncKeysSkel::ChunkPoses, shortBytes));
    EXPECT_EQ(keys->GetPoseCount(), 0u);
    std::vector<u8> one;
    // One pose of 2 bones fits exactly in the 56 bytes.
    PutU32(one, 1);
    one.resize(one.size() + 56, 0);
    CMemoryArchive fits(one);
    EXPECT_FALSE(ReadFails(keys.Get(), CFuncKeysSkel::ChunkPoses, fits));
    EXPECT_EQ(keys->GetPoseCount(), 1u);

    // A skeleton of no bone: empty poses, as many as the keys at most.
    keys->SetSkel(NewSkel({}).Get());
    std::vector<u8> many;
    PutU32(many, 0xFFFFFFFFu);
    CMemoryArchive manyEmpty(many);
    EXPECT_TRUE(ReadFails(keys.Get(), CFuncKeysSkel::ChunkPoses, manyEmpty));

    // A pose's values beyond the bytes.
    CMwNodRef<CFuncSkelValues> pose = new CFuncSkelValues;
    pose->SetSkel(NewSkel({"A", "B", "C"}).Get());
    CMwNodRef<CFuncSkelValues> shortPose = new CFuncSkelValues;
    shortPose->SetSkel(pose->GetSkel());
    std::vector<u8> saved = m_RoundTrip.Save(pose.Get(), false);
    ASSERT_GT(saved.size(), 28u);
    ASSERT_TRUE(m_RoundTrip.Load(saved));
    // Dropping the last 28 bytes removes one bone's values, so the load fails.
    saved.resize(saved.size() - 28);
    EXPECT_FALSE(m_RoundTrip.Load(saved));
}
} // namespace
