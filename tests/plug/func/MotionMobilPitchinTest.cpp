// The pitching track: the Normal mode's heave on a flat sea, pitch and roll
// limited per run and from a plane fit (collinear hull points giving no
// roll), coefficients of 0 leaving the rotation, a hull without vertices
// and a column a little longer than 1 giving no NaN; the Simple mode's
// rocking; the mode's command replaced (never two, none from mode 2 on);
// the hull node missing; the sea refused as a model instance; the chunks,
// whose sea must be a sea.
#include "anim/FakeMotionSceneAccess.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "foundation/FuzzSeed.h"
#include "foundation/LogCapture.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/MwTestPaths.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/func/MotionTrackMobilPitchin.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace MwTestPaths;

class MotionMobilPitchin : public CSchedulerFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    MotionMobilPitchin() : m_Scope(m_Access)
    {
        m_Access.AddMobil(m_Mobil.Get(), &m_Time);
        GmIso4 origin;
        origin.SetIdentity();
        m_Access.SetMobilItem(m_Mobil.Get(), m_Item.Get(), {origin}, m_Sector.Get());
        m_Access.SetMobilSolid(m_Mobil.Get(), m_Solid.Get());
        m_Access.AddSea(m_Sea.Get(), 2.0f);
    }
    ~MotionMobilPitchin() override { m_Player = nullptr; }

    // The solid's tree: a root with the hull node holding the points.
    void SetHull(const std::vector<GmVec3>& points, const char* name = "Assiette")
    {
        auto* root = new CPlugTree;
        auto* hull = new CPlugTree;
        hull->SetId(MwId::CreateFromName(name));
        hull->SetIsRooted(true);
        root->AddChild(hull);
        CMwNodRef<CPlugVisualIndexedTriangles> visual = new CPlugVisualIndexedTriangles;
        visual->SetVertexCount(static_cast<u32>(points.size()));
        for (u32 i = 0; i < points.size(); ++i)
            visual->GetVertices()[i] = CPlugVertex{points[i], {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
        if (!points.empty())
            hull->SetVisual(visual.Get(), nullptr, false);
        m_Solid->SetTree(root);
    }
    static std::vector<GmVec3> Square()
    {
        return {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, 1}};
    }
    // A player of a new track for the mobil, its sea set (which plays it).
    CMotionTrackMobilPitchin* Start(u32 mode = CMotionTrackMobilPitchin::EMode_Normal)
    {
        CMwNodRef<CMotionTrackMobilPitchin> track(new CMotionTrackMobilPitchin);
        // Normal is the default: the mode's command comes with the owner.
        if (mode != CMotionTrackMobilPitchin::EMode_Normal)
            track->SetMode(mode);
        m_Player = new CMotionPlayer;
        m_Player->SetOwner(m_Mobil.Get());
        m_Player->AddTrack(track.Get());
        track->SetSea(m_Sea.Get());
        return track.Get();
    }
    GmIso4& Location() { return m_Access.FindObject(m_Mobil.Get())->m_Placements[0]; }

    CFakeMotionSceneAccess m_Access;
    CFakeMotionSceneAccessScope m_Scope;
    u32 m_Time = 0;
    CMwNodRef<CMwNod> m_Mobil = new CMwNod;
    CMwNodRef<CMwNod> m_Item = new CMwNod;
    CMwNodRef<CMwNod> m_Sector = new CMwNod;
    CMwNodRef<CMwNod> m_Sea = new CMwNod;
    CMwNodRef<CPlugSolid> m_Solid = new CPlugSolid;
    CMwNodRef<CMotionPlayer> m_Player;
};
} // namespace

TEST_F(MotionMobilPitchin, FlatSeaLiftsAtFlottaisonSpeedAndDropsAtOnce)
{
    SetHull(Square());
    CMotionTrackMobilPitchin* track = Start();
    EXPECT_EQ(track->GetHullPoints().size(), 4u) << "distinct points";
    ASSERT_NE(track->GetModeCmd(), nullptr);
    EXPECT_EQ(track->GetModeCmd()->GetBuffer(), m_Core->GetSchemeBuffer(27));
    EXPECT_TRUE(m_Player->IsPlaying()) << "setting the sea plays the player";
    track->m_fFlottaison = 5.0f;
    track->m_fOffsetHauteur = 0.5f;
    for (f32 expected : {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 2.5f})
    {
        Frame(100);
        EXPECT_NEAR(Location().m_Trans.y, expected, 1e-4f);
    }
    Location().m_Trans.y = 4.0f;
    Frame(100);
    EXPECT_NEAR(Location().m_Trans.y, 2.5f, 1e-5f);
    EXPECT_NEAR(Location().m_Rot.GetColumn(1).y, 1.0f, 1e-6f) << "a flat sea tilts nothing";
    EXPECT_EQ(track->GetCurrentPitch(), 0.0f);
}

TEST_F(MotionMobilPitchin, PitchIsLimitedPerRunAndCollinearPointsGiveNoRoll)
{
    // Points along z only: no spread along x, no roll target.
    SetHull({{0, 0, -1}, {0, 0, 0}, {0, 0, 1}});
    m_Access.AddSea(m_Sea.Get(), 0.0f, 0.5f, 1.0f);
    CMotionTrackMobilPitchin* track = Start();
    track->m_fFlottaison = 0.0f;
    Frame(100);
    const GmVec3 z = Location().m_Rot.GetColumn(2);
    EXPECT_NEAR(std::asin(z.y), 0.1f, 1e-4f) << "0.1 rad in a 0.1 s frame";
    EXPECT_NEAR(Location().m_Rot.GetColumn(0).y, 0.0f, 1e-6f);
    EXPECT_EQ(Location().m_Trans.y, 0.0f) << "Flottaison 0 leaves the height";
    for (u32 i = 0; i < 20; ++i)
        Frame(100);
    // The nose follows the sea rising along +z. The points are sampled where
    // they lie horizontally (z cos p), so the fitted slope is cos p and the
    // pitch settles at tan p = cos p: sin p = (sqrt 5 - 1) / 2.
    EXPECT_NEAR(Location().m_Rot.GetColumn(2).y, 0.618034f, 1e-3f);
    EXPECT_NEAR(Location().m_Rot.GetColumn(0).y, 0.0f, 1e-5f);
    EXPECT_NEAR(track->GetCurrentRoll(), 0.0f, 1e-5f);

    // A sea rising along x with points spread along x: the roll follows, limited.
    SetHull({{-1, 0, 0}, {1, 0, 0}});
    m_Access.AddSea(m_Sea.Get(), 0.0f, 1.0f, 0.0f);
    Location().m_Rot.SetIdentity();
    track->SetMode(CMotionTrackMobilPitchin::EMode_Normal);
    Frame(100);
    EXPECT_NEAR(std::fabs(Location().m_Rot.GetColumn(0).y), std::sin(0.1f), 1e-4f);
}

TEST_F(MotionMobilPitchin, CoefficientsOfZeroLeaveTheRotation)
{
    SetHull(Square());
    m_Access.AddSea(m_Sea.Get(), 1.0f, 0.3f, 0.7f);
    Location().m_Rot.RotateY(0.3f);
    const GmMat3 turned = Location().m_Rot;
    CMotionTrackMobilPitchin* track = Start();
    track->m_fCoefTangage = 0.0f;
    track->m_fCoefRoulis = 0.0f;
    Frame(100);
    Frame(100);
    EXPECT_TRUE(Location().m_Rot.IsNear(turned));
    EXPECT_NEAR(Location().m_Trans.y, 1.0f, 1e-4f) << "only the height follows";
}

TEST_F(MotionMobilPitchin, NoHullPointOrALongColumnGivesNoNan)
{
    SetHull({});
    CMotionTrackMobilPitchin* track = Start();
    ASSERT_NE(track->GetHullTree(), nullptr);
    EXPECT_TRUE(track->GetHullPoints().empty());
    Location().m_Trans.y = 7.0f;
    Frame(100);
    EXPECT_EQ(Location().m_Trans.y, 7.0f) << "no hull point: nothing";

    SetHull(Square());
    track->SetMode(CMotionTrackMobilPitchin::EMode_Normal);
    // A column a little longer than 1 (Z.y = 1.0001).
    Location().m_Rot.SetColumn(0, {1, 0, 0});
    Location().m_Rot.SetColumn(1, {0, 0, -1});
    Location().m_Rot.SetColumn(2, {0, 1.0001f, 0});
    Frame(100);
    for (u32 i = 0; i < 9; ++i)
        EXPECT_TRUE(std::isfinite(Location().m_Rot.m[i])) << i;
    EXPECT_TRUE(std::isfinite(track->GetCurrentPitch()));
}

TEST_F(MotionMobilPitchin, SimpleModeRocksInPhase)
{
    CMotionTrackMobilPitchin* track = Start(CMotionTrackMobilPitchin::EMode_Simple);
    track->m_PeriodDelta = 0.0f;
    EXPECT_EQ(m_Player->GetBaseCmd()->GetPeriod(), 1000u);
    Location().m_Trans = {3, 4, 5};
    Location().m_Rot.RotateY(1.0f);
    m_Time = 250;
    Frame(16);
    const f32 a = 10.0f * 6.2831855f * 0.0027777778f;
    GmMat3 expected;
    expected.SetIdentity();
    expected.RotateX(a);
    expected.RotateZ(a);
    EXPECT_TRUE(Location().m_Rot.IsNear(expected)) << "both by the full 10 degrees, the heading replaced";
    EXPECT_EQ(Location().m_Trans, (GmVec3{3, 4, 5}));

    // Without a sector the Simple run does nothing.
    m_Access.FindObject(m_Mobil.Get())->m_Sector = nullptr;
    m_Time = 500;
    Frame(16);
    EXPECT_TRUE(Location().m_Rot.IsNear(expected));
}

TEST_F(MotionMobilPitchin, ModeCommandIsReplacedAndModeTwoRunsNothing)
{
    SetHull(Square());
    CMotionTrackMobilPitchin* track = Start();
    EXPECT_EQ(track->GetCmdCount(), 1u);
    CMwMemberPath path;
    const u32 simple = CMotionTrackMobilPitchin::EMode_Simple;
    for (u32 i = 0; i < 2; ++i)
    {
        Fill(path, {M(CMotionTrackMobilPitchin::MemberPitchinMode)});
        ASSERT_EQ(track->ParamSet(&path, &simple), u32(MwParam_Ok));
        EXPECT_EQ(track->GetCmdCount(), 1u);
        EXPECT_TRUE(track->GetModeCmd()->IsInstalled()) << "the track is playing";
    }
    EXPECT_TRUE(track->GetHullPoints().empty());
    EXPECT_EQ(track->GetMode(), simple);
    track->SetMode(2);
    EXPECT_EQ(track->GetCmdCount(), 0u);
    EXPECT_EQ(track->GetModeCmd(), nullptr);
    EXPECT_EQ(track->GetMode(), 2u);
    f32 seconds = 0.0f;
    EXPECT_TRUE(track->GetDuration(seconds));
    EXPECT_EQ(seconds, 10.0f);
    EXPECT_TRUE(track->IsPitchinTrack());
}

TEST_F(MotionMobilPitchin, MissingHullNodeAndModelSeaAreLogged)
{
    SetHull(Square(), "Coque");
    {
        CLogCapture log;
        CMotionTrackMobilPitchin* track = Start();
        EXPECT_EQ(track->GetModeCmd(), nullptr);
        EXPECT_EQ(log.Text(), "TreeSurface not found !\r\n");
    }
    // An owner that is not a mobil: no solid.
    {
        CLogCapture log;
        CMwNodRef<CMotionTrackMobilPitchin> track(new CMotionTrackMobilPitchin);
        CMwNodRef<CMwNod> other(new CMwNod);
        track->SetOwner(other.Get());
        EXPECT_EQ(track->GetModeCmd(), nullptr);
        EXPECT_EQ(log.Text(), "TreeSurface not found !\r\n");
    }

    SetHull(Square());
    CMotionTrackMobilPitchin* track = Start();
    m_Player->Stop();
    CMwNodRef<CMwNod> modelSea(new CMwNod);
    m_Access.AddSea(modelSea.Get(), 0.0f);
    m_Access.SetModelInstance(modelSea.Get());
    {
        CLogCapture log;
        EXPECT_FALSE(track->SetSea(modelSea.Get()));
        EXPECT_EQ(log.Text(),
                  "Warning : The sea as a model please it must be save in the scene and not in an "
                  "external file to be linked properly\r\n");
    }
    EXPECT_EQ(track->GetSea(), m_Sea.Get());
    EXPECT_FALSE(m_Player->IsPlaying());
    EXPECT_TRUE(track->SetSea(nullptr));
    EXPECT_TRUE(m_Player->IsPlaying()) << "for none too";
    // Without a sea the Normal run does nothing.
    Location().m_Trans.y = 9.0f;
    Frame(100);
    EXPECT_EQ(Location().m_Trans.y, 9.0f);
}

TEST_F(MotionMobilPitchin, ChunksKeepTheModeAndRefuseANodeThatIsNotASea)
{
    CMwNodRef<CMotionTrackMobilPitchin> track(new CMotionTrackMobilPitchin);
    track->m_fFlottaison = 3.0f;
    track->m_fCoefTangage = 0.25f;
    track->m_fCoefRoulis = 0.5f;
    track->m_fOffsetHauteur = -1.0f;
    track->m_PeriodDelta = 0.75f;
    track->m_AngleMax = 20.0f;
    track->SetMode(CMotionTrackMobilPitchin::EMode_Simple);
    CFuncRoundTrip roundTrip;
    for (bool text : {false, true})
    {
        const std::vector<u8> bytes = roundTrip.Save(track.Get(), text);
        WriteFuzzSeed(text ? "motion_track_mobil_pitchin_text" : "motion_track_mobil_pitchin_binary", bytes);
        CMwNodRef<CMotionTrackMobilPitchin> copy = roundTrip.Copy(track.Get(), text);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetMode(), u32(CMotionTrackMobilPitchin::EMode_Simple));
        EXPECT_EQ(copy->GetModeCmd(), nullptr) << "the command follows the owner";
        EXPECT_EQ(copy->m_fFlottaison, 3.0f);
        EXPECT_EQ(copy->m_fCoefTangage, 0.25f);
        EXPECT_EQ(copy->m_fCoefRoulis, 0.5f);
        EXPECT_EQ(copy->m_fOffsetHauteur, -1.0f);
        EXPECT_EQ(copy->m_PeriodDelta, 0.75f);
        EXPECT_EQ(copy->m_AngleMax, 20.0f);
    }
    // The oldest chunk: the four reals.
    std::vector<u8> reals;
    for (f32 v : {1.0f, 2.0f, 3.0f, 4.0f})
    {
        u32 bits = 0;
        std::memcpy(&bits, &v, 4);
        PutU32(reals, bits);
    }
    CMemoryArchive old(reals);
    track->ArchiveChunk(old.Get(), CMotionTrackMobilPitchin::ChunkReals);
    EXPECT_EQ(track->m_fFlottaison, 1.0f);
    EXPECT_EQ(track->m_fCoefTangage, 2.0f);
    EXPECT_EQ(track->m_fCoefRoulis, 3.0f);
    EXPECT_EQ(track->m_fOffsetHauteur, 4.0f);

    // The sea read back is a new node, which the access does not know as a sea.
    track->SetSea(m_Sea.Get());
    EXPECT_EQ(track->GetSea(), m_Sea.Get());
    EXPECT_FALSE(roundTrip.Load(roundTrip.Save(track.Get(), false)));
    CMwMemberPath path;
    Fill(path, {M(CMotionTrackMobilPitchin::MemberSea)});
    CMwNodRef<CMwNod> other(new CMwNod);
    EXPECT_NE(track->ParamSet(&path, other.Get()), u32(MwParam_Ok));
    EXPECT_EQ(track->GetSea(), m_Sea.Get());
}
