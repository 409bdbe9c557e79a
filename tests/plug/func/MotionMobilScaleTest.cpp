// The scale track: the owner mobil's tree scaled from its rest location by
// the clock, its location use switched off when the player stops, nothing
// for an owner that is not a mobil with a tree; its chunk.
#include "anim/FakeMotionSceneAccess.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "foundation/FuzzSeed.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/nod/MwClassInfo.h"
#include "plug/func/MotionTrackMobilScale.h"
#include "plug/tree/PlugTree.h"

#include <gtest/gtest.h>

namespace
{
class MotionMobilScale : public CSchedulerFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    MotionMobilScale() : m_Scope(m_Access)
    {
        m_Access.AddMobil(m_Mobil.Get(), &m_Time);
        // The mobil is registered with m_Time as its clock, so each test drives the track's phase
        // by setting m_Time before a Frame.
        m_Access.SetMobilTree(m_Mobil.Get(), m_Tree.Get());
        GmIso4 rest;
        rest.SetIdentity();
        // The rest translation (1, 2, 3) makes the scaling visible in the translation. At m_Time
        // 500 with a value of 1, the test expects a factor of 1.5 on both the rotation diagonal
        // and the translation: 1 becomes 1.5 and 3 becomes 4.5.
        rest.SetTranslation(1.0f, 2.0f, 3.0f);
        m_Tree->SetLocation(rest);
    }

    CFakeMotionSceneAccess m_Access;
    CFakeMotionSceneAccessScope m_Scope;
    u32 m_Time = 0;
    CMwNodRef<CMwNod> m_Mobil = new CMwNod;
    CMwNodRef<CPlugTree> m_Tree = new CPlugTree;
};
} // namespace

TEST_F(MotionMobilScale, ScalesTheRestLocationAndStopsUsingItAtStop)
{
    CMwNodRef<CMotionTrackMobilScale> scale(new CMotionTrackMobilScale);
    // A new track starts with a scale value of 0.
    EXPECT_EQ(scale->GetScaleValue(), 0.0f);
    scale->SetScaleValue(1.0f);
    CMwNodRef<CMotionPlayer> player(CMotionPlayer::CreateForObject(m_Mobil.Get(), scale.Get()));
    ASSERT_TRUE(player);
    EXPECT_EQ(scale->GetTree(), m_Tree.Get());
    EXPECT_EQ(scale->GetRestLocation().m_Trans, (GmVec3{1, 2, 3}));
    // The track's command is expected on scheme buffer 24.
    EXPECT_EQ(scale->GetCmd(0)->GetBuffer(), m_Core->GetSchemeBuffer(24));
    player->Play();
    m_Time = 500;
    Frame(16);
    EXPECT_TRUE(m_Tree->UsesLocation());
    const GmIso4& at = m_Tree->GetLocation();
    EXPECT_NEAR(at.m_Rot.m[0], 1.5f, 1e-5f);
    EXPECT_NEAR(at.m_Rot.m[4], 1.5f, 1e-5f);
    EXPECT_NEAR(at.m_Rot.m[1], 0.0f, 1e-6f);
    EXPECT_NEAR(at.m_Trans.x, 1.5f, 1e-5f);
    EXPECT_NEAR(at.m_Trans.z, 4.5f, 1e-5f);
    player->Stop();
    // Stopping the player turns the tree's location use off again.
    EXPECT_FALSE(m_Tree->UsesLocation());

    // The tree gone: the track forgets it.
    m_Access.SetMobilTree(m_Mobil.Get(), nullptr);
    // The test drops its own reference after unlinking the tree from the mobil. The track then
    // reports no tree, and the Play, Frame and Stop that follow must run without it.
    m_Tree = nullptr;
    EXPECT_EQ(scale->GetTree(), nullptr);
    player->Play();
    Frame(16);
    player->Stop();
}

TEST_F(MotionMobilScale, OwnerWithoutTreeAndChunk)
{
    CMwNodRef<CMwNod> other(new CMwNod);
    CMwNodRef<CMotionTrackMobilScale> scale(new CMotionTrackMobilScale);
    scale->SetScaleValue(2.0f);
    CMwNodRef<CMotionPlayer> player(CMotionPlayer::CreateForObject(other.Get(), scale.Get()));
    player->Play();
    // This owner is not a registered mobil, so the track never finds a tree to scale, however long
    // the frame.
    Frame(500);
    EXPECT_EQ(scale->GetTree(), nullptr);
    player->Stop();
    // The fixture's tree belongs to another owner and must stay untouched.
    EXPECT_FALSE(m_Tree->UsesLocation()) << "not the owner's";

    CFuncRoundTrip roundTrip;
    for (bool text : {false, true})
    {
        const std::vector<u8> bytes = roundTrip.Save(scale.Get(), text);
        WriteFuzzSeed(text ? "motion_track_mobil_scale_text" : "motion_track_mobil_scale_binary", bytes);
        CMwNodRef<CMwNod> loaded = roundTrip.Load(bytes);
        // A loaded node must be of the scale track's class before the cast below is made.
        ASSERT_TRUE(loaded && loaded->IsKindOf(CMotionTrackMobilScale::ClassId));
        EXPECT_EQ(static_cast<CMotionTrackMobilScale*>(loaded.Get())->GetScaleValue(), 2.0f);
    }
}
