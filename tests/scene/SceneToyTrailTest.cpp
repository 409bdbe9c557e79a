// Trails: the set-up, the ring pushes of the update command, the fade-out
// that stops it, the gap of a reactivation and the grid it writes.
#include "scene/toys/SceneToyTrail.h"
#include "foundation/MwMemberTestUtil.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualGrid.h"

#include "SceneTestUtil.h"

#include <cmath>

namespace
{
using CTrail = CSceneToyTrail;

class SceneToyTrailTest : public CSceneFixture
{
protected:
    SceneToyTrailTest() : m_Owner(new CRecordingMobil)
    {
        m_Sector->AddMobil(m_Owner.Get(), SceneAt(0, 0, 0));
    }

    // A trail along +z with B up: the side axis is A x B = -x.
    CMwNodRef<CTrail> MakeTrail(u32 rings, u32 sides, f32 duration = 1.f, bool grow = false)
    {
        // Init points the trail along A = (0, 0, 2) from the origin and passes B = (0, 1, 0.5) and
        // the pair (0.5, 0.2). Callers rely on Init succeeding here, unlike the bare trail further
        // down, whose Init with one ring fails.
        CMwNodRef<CTrail> trail(new CTrail);
        EXPECT_TRUE(trail->Init(22, m_Owner.Get(), nullptr, {0.f, 0.f, 0.f}, {0.f, 0.f, 2.f},
                                {0.f, 1.f, 0.5f}, {0.5f, 0.2f}, duration, rings, sides, 1.f, nullptr, grow));
        return trail;
    }
    const CPlugVertex& Vertex(CTrail& trail, u32 row, u32 column)
    {
        // Vertices are stored row by row, each row holding sides + 1 columns. For example, a
        // one-sided ribbon's row 2, column 1 is index 2 * 2 + 1 = 5.
        return trail.GetGrid()->GetVertices()[row * (trail.GetSideCount() + 1) + column];
    }
    // Frames of 10 ms until a ring has been pushed count times more.
    void Pushes(CTrail& trail, u32 count)
    {
        // Each pass waits for the head index to move, which is one pushed ring. The 1000-frame
        // guard (10 s of game time) ends the wait if pushes have stopped.
        for (u32 k = 0; k < count; ++k)
        {
            const u32 head = trail.GetHeadIndex();
            for (u32 guard = 0; guard < 1000 && trail.GetHeadIndex() == head; ++guard)
                Frame(10);
        }
    }

    // The owner stays referenced for the whole fixture, so the trail always has a live mobil to
    // follow.
    CMwNodRef<CRecordingMobil> m_Owner;
};
} // namespace

TEST_F(SceneToyTrailTest, InitNormalisesTheAxesAndShowsNoRing)
{
    const CMwNodRef<CTrail> trail = MakeTrail(10, 1);
    // A = (0, 0, 2) is normalised to +z. B loses its 0.5 component along A, leaving +y. The side
    // axis is (0,0,1) x (0,1,0) = (-1, 0, 0).
    EXPECT_EQ(trail->GetDirA(), (GmVec3{0.f, 0.f, 1.f}));
    EXPECT_EQ(trail->GetSideAxis(), (GmVec3{-1.f, 0.f, 0.f}));
    EXPECT_EQ(trail->GetDirB(), (GmVec3{0.f, 1.f, 0.f})) << "B made orthogonal to A";
    // The 0.7 here equals the sum of the pair (0.5, 0.2) passed to Init.
    EXPECT_FLOAT_EQ(trail->GetUScale(), 1.f / (0.7f * 3.14159265f));
    EXPECT_EQ(trail->GetRowsInUse(), 0u);
    EXPECT_FALSE(trail->GetTrailTree()->IsVisible());
    // There are 1 side + 1 = 2 points across and 10 rings + 1 = 11 points along.
    EXPECT_EQ(trail->GetGrid()->GetNbPointX(), 2u);
    EXPECT_EQ(trail->GetGrid()->GetNbPointZ(), 11u);
    EXPECT_EQ(trail->GetGrid()->GetIndexCount(nullptr), 0u) << "no row drawn";
    u32 src = 0, dst = 0;
    trail->GetTrailShader()->GetBlendFactors(src, dst);
    EXPECT_EQ(src, 1u);
    EXPECT_EQ(dst, 1u);
    // Init registers a single update command, and it is already active before SetActive is called.
    EXPECT_TRUE(trail->m_Mechs.IsActive());
    EXPECT_EQ(trail->m_Mechs.GetCmdCount(), 1u);
    EXPECT_EQ(trail->GetItem()->GetCollisionGroup(), 0u);
    // A ribbon's two profile points have cosines -1 and +1. Scaled by 0.5 along the side axis -x,
    // they give x = +0.5 and x = -0.5.
    EXPECT_FLOAT_EQ(trail->GetProfileCos(0), -1.f);
    EXPECT_FLOAT_EQ(trail->GetProfileCos(1), 1.f);

    const CMwNodRef<CTrail> tube = MakeTrail(10, 4);
    // With four sides the profile steps by π/2, so point 1 has cosine cos(π/2) and sine -1.
    EXPECT_FLOAT_EQ(tube->GetProfileCos(1), std::cos(3.14159265f / 2.f));
    EXPECT_FLOAT_EQ(tube->GetProfileSin(1), -1.f);
    EXPECT_EQ(tube->GetGrid()->GetNbPointX(), 5u);
}

TEST_F(SceneToyTrailTest, MembersAndTheirLabels)
{
    const CMwClassInfo& info = CTrail::s_MwClassInfo;
    // The nine members carry consecutive ids starting at ClassId. The parents' members bring the
    // chain total to 27.
    ASSERT_EQ(info.GetMemberCount(), 9u);
    for (u32 i = 0; i < 9; ++i)
        EXPECT_EQ(info.GetMemberTable()[i]->m_MemberId, CTrail::ClassId + i);
    EXPECT_STREQ(info.GetMemberTable()[3]->m_Label, "Color ");
    EXPECT_STREQ(info.GetMemberTable()[4]->m_Label, "Duration");
    EXPECT_EQ(info.GetParent(), &CSceneToy::s_MwClassInfo);
    u32 total = 0;
    for (const CMwClassInfo* c = &info; c; c = c->GetParent())
        total += c->GetMemberCount();
    EXPECT_EQ(total, 27u);
}

TEST_F(SceneToyTrailTest, RibbonRowsAreTwoVerticesAtMinusAndPlusRx)
{
    const CMwNodRef<CTrail> trail = MakeTrail(10, 1);
    trail->SetActive(true);
    // The tree only becomes visible once three rows are in use, which four pushes guarantee.
    Pushes(*trail, 4);
    EXPECT_TRUE(trail->GetTrailTree()->IsVisible()) << "shown once three rows are in use";
    // Column 0 gets cosine -1 times 0.5 times the side axis -x, which is x = +0.5.
    EXPECT_EQ(Vertex(*trail, 0, 0).m_Position, (GmVec3{0.5f, 0.f, 0.f}));
    EXPECT_EQ(Vertex(*trail, 0, 1).m_Position, (GmVec3{-0.5f, 0.f, 0.f}));
    // A ribbon keeps its width while it fades.
    trail->BuildGeometry(GameTime() + 700);
    for (u32 row = 1; row < trail->GetRowsInUse(); ++row)
    {
        EXPECT_FLOAT_EQ(Vertex(*trail, row, 0).m_Position.x, 0.5f) << row;
        EXPECT_FLOAT_EQ(Vertex(*trail, row, 1).m_Position.x, -0.5f) << row;
        EXPECT_LT(Vertex(*trail, row, 0).m_Color[1], 0.5f) << "fading toward the fade colour";
    }
}

TEST_F(SceneToyTrailTest, TubeShrinksToItsCentreLine)
{
    const CMwNodRef<CTrail> tube = MakeTrail(10, 4);
    tube->SetActive(true);
    // After five pushes at least four rows are expected, so rows 1 to 3 all have a ring behind
    // them.
    Pushes(*tube, 5);
    const u32 rows = tube->GetRowsInUse();
    ASSERT_GE(rows, 4u);
    // Built at the youngest ring's own time, that ring has zero age, so row 1 sits at the full 0.5
    // from its centre.
    tube->BuildGeometry(tube->GetRingByAge(0).m_Time);
    EXPECT_NEAR((Vertex(*tube, 1, 0).m_Position - tube->GetRingByAge(0).m_Centre).GetLength(), 0.5f, 1e-5f);
    // After 2000 ms every ring is past the 1 s duration. Row r then holds ring r - 1 collapsed
    // onto its centre, and row 0 is the current section.
    tube->BuildGeometry(GameTime() + 2000); // every ring a full duration old
    for (u32 row = 1; row < rows; ++row)
        for (u32 i = 0; i < 5; ++i)
            EXPECT_EQ(Vertex(*tube, row, i).m_Position, tube->GetRingByAge(row - 1).m_Centre) << row;
    // Growing from a point: the current section is its centre.
    const CMwNodRef<CTrail> grow = MakeTrail(10, 4, 1.f, true);
    // With grow set, the current section at age zero is its centre point, so any column such as 2
    // lies on it.
    grow->BuildGeometry(GameTime());
    EXPECT_EQ(Vertex(*grow, 0, 2).m_Position, grow->GetCurrentCentre());
}

TEST_F(SceneToyTrailTest, TenSecondsOf140RingsPushEvery71Ms)
{
    const CMwNodRef<CTrail> trail = MakeTrail(140, 1, 10.f);
    // The duration is 10 s, which is 10000 ms. The period is 10000 / (140 - 1) = 71.9, truncated
    // to 71.
    EXPECT_EQ(trail->GetDurationMs(), 10000u);
    EXPECT_EQ(trail->GetRingPeriod(), 71u);
    trail->SetActive(true);
    const u32 head = trail->GetHeadIndex();
    // A frame of exactly 71 ms does not push. The next 1 ms does, and the head moves to slot 139
    // of the 140.
    Frame(71);
    EXPECT_EQ(trail->GetHeadIndex(), head) << "a push needs strictly more than the period";
    Frame(1);
    EXPECT_EQ(trail->GetHeadIndex(), 139u);
    EXPECT_EQ(trail->GetRowsInUse(), 1u);
}

TEST_F(SceneToyTrailTest, FadeOutHidesAndStops)
{
    // With 5 rings and 1 s, each push comes every 1000 / 4 = 250 ms.
    const CMwNodRef<CTrail> trail = MakeTrail(5, 1);
    trail->SetActive(true);
    Pushes(*trail, 4);
    ASSERT_TRUE(trail->GetTrailTree()->IsVisible());
    trail->SetActive(false);
    // The first push after deactivation writes an inactive ring of radius 0.
    Pushes(*trail, 1);
    EXPECT_FALSE(trail->GetRingByAge(0).m_Active);
    EXPECT_EQ(trail->GetRingByAge(0).m_RadiusX, 0.f);
    const u32 head = trail->GetHeadIndex();
    // The guard allows 400 frames of 10 ms, 4 s in all, for the update command to switch itself
    // off.
    for (u32 guard = 0; guard < 400 && trail->m_Mechs.IsActive(); ++guard)
        Frame(10);
    EXPECT_EQ(trail->GetHeadIndex(), head) << "one transparent ring, then only counting";
    EXPECT_FALSE(trail->m_Mechs.IsActive());
    EXPECT_FALSE(trail->GetTrailTree()->IsVisible());
    EXPECT_EQ(trail->GetRowsInUse(), 0u);
    // The faded-ring count stops at 6, one more than the 5 rings. By then no row is left in use
    // and the tree is hidden.
    EXPECT_EQ(trail->GetFadedRings(), 6u);
    // Reactivation switches the update back on.
    trail->SetActive(true);
    EXPECT_TRUE(trail->m_Mechs.IsActive());
}

TEST_F(SceneToyTrailTest, ReactivationLeavesATwoRingGap)
{
    const CMwNodRef<CTrail> trail = MakeTrail(20, 1);
    trail->SetActive(true);
    Pushes(*trail, 4);
    trail->SetActive(false);
    Pushes(*trail, 1);
    const CTrail::SRing before = trail->GetRingByAge(0);
    trail->SetActive(true);
    // Reactivation only records a gap of two rings. The rows are written at the next push.
    EXPECT_EQ(trail->GetGapRings(), 2u);
    const u32 rows = trail->GetRowsInUse();
    Pushes(*trail, 1);
    EXPECT_TRUE(trail->GetRingByAge(0).m_Active);
    EXPECT_FALSE(trail->GetRingByAge(1).m_Active);
    EXPECT_EQ(trail->GetRingByAge(1).m_RadiusX, 0.5f) << "a live ring, made inactive";
    EXPECT_FALSE(trail->GetRingByAge(2).m_Active);
    EXPECT_EQ(trail->GetRingByAge(2).m_Time, before.m_Time) << "a copy of the last old ring";
    // That push adds three rows at once: the new live ring, a live ring marked inactive, and a
    // copy of the last old ring. It also clears the gap.
    EXPECT_EQ(trail->GetRowsInUse(), rows + 3);
    EXPECT_EQ(trail->GetGapRings(), 0u);
}

TEST_F(SceneToyTrailTest, RingCountIsRefusedBelowTwoAndCapped)
{
    const CMwNodRef<CTrail> trail = MakeTrail(10, 1);
    u32 count = 1;
    // A count of 1 is refused and the old count of 10 stays.
    EXPECT_NE(MemberSet(*trail, CTrail::Member_RingCount, &count), u32(MwParam_Ok));
    EXPECT_EQ(trail->GetRingCount(), 10u);
    count = CTrail::MaxRingCount + 1;
    // A count above MaxRingCount is also refused, and the grid keeps its 11 rows.
    EXPECT_NE(MemberSet(*trail, CTrail::Member_RingCount, &count), u32(MwParam_Ok));
    EXPECT_EQ(trail->GetGrid()->GetNbPointZ(), 11u);
    count = 6;
    EXPECT_EQ(MemberSet(*trail, CTrail::Member_RingCount, &count), u32(MwParam_Ok));
    // Six rings give 7 grid rows and a period of 1000 / (6 - 1) = 200 ms.
    EXPECT_EQ(trail->GetGrid()->GetNbPointZ(), 7u);
    EXPECT_EQ(trail->GetRingPeriod(), 200u);
    // Resizing the rings does not register a second update command.
    EXPECT_EQ(trail->m_Mechs.GetCmdCount(), 1u);

    // A trail never set up only stores the count.
    const CMwNodRef<CTrail> bare(new CTrail);
    // Without Init there is no grid to resize, so setting the count only stores it.
    EXPECT_EQ(MemberSet(*bare, CTrail::Member_RingCount, &count), u32(MwParam_Ok));
    EXPECT_EQ(bare->GetRingCount(), 6u);
    EXPECT_EQ(bare->GetGrid(), nullptr);
    // Init with one ring fails.
    EXPECT_FALSE(bare->Init(22, m_Owner.Get(), nullptr, {}, {0.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, {1.f, 1.f}, 1.f,
                            1, 1, 1.f, nullptr, false));
}

TEST_F(SceneToyTrailTest, BitmapAndDurationMembers)
{
    const CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
    CMwNodRef<CTrail> trail(new CTrail);
    ASSERT_TRUE(trail->Init(30, m_Owner.Get(), nullptr, {}, {0.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, {1.f, 1.f}, 2.f,
                            5, 1, 1.f, bitmap.Get(), false));
    EXPECT_EQ(trail->GetTrailBitmap(), bitmap.Get());
    const CMwNodRef<CPlugShaderApply> other(new CPlugShaderApply);
    // The bitmap member refuses a node that is a shader, keeping the bitmap given to Init.
    EXPECT_NE(MemberSet(*trail, CTrail::Member_TrailBitmap, other.Get()), u32(MwParam_Ok));
    EXPECT_EQ(trail->GetTrailBitmap(), bitmap.Get());
    f32 seconds = 4.f;
    EXPECT_EQ(MemberSet(*trail, CTrail::Member_TrailDuration, &seconds), u32(MwParam_Ok));
    // 4 s gives 4000 ms, and with 5 rings the period is 4000 / 4 = 1000 ms.
    EXPECT_EQ(trail->GetDurationMs(), 4000u);
    EXPECT_EQ(trail->GetRingPeriod(), 1000u);
    u32 on = 1;
    EXPECT_EQ(MemberSet(*trail, CTrail::Member_IsActive, &on), u32(MwParam_Ok));
    EXPECT_TRUE(trail->IsActive());
}

TEST_F(SceneToyTrailTest, TrailJoinsItsOwnersSector)
{
    CSceneSector* other = m_Scene->AddNewSector(1);
    ASSERT_NE(other, nullptr);
    const CMwNodRef<CTrail> trail = MakeTrail(4, 1);
    // The trail starts in a second sector at (3, 0, 0), apart from its owner.
    other->AddMobil(trail.Get(), SceneAt(3, 0, 0));
    ASSERT_EQ(trail->GetSector(), other);
    // BuildGeometry moves the trail into its owner's sector while keeping its location.
    trail->BuildGeometry(GameTime());
    EXPECT_EQ(trail->GetSector(), m_Sector);
    ASSERT_NE(trail->GetLocation(nullptr), nullptr);
    EXPECT_EQ(trail->GetLocation(nullptr)->m_Trans, (GmVec3{3.f, 0.f, 0.f})) << "its location kept";
    // The followed frame in the trail's own axes: the owner at 0 is at -3 here.
    EXPECT_EQ(trail->GetCurrentCentre(), (GmVec3{-3.f, 0.f, 0.f}));
}

TEST_F(SceneToyTrailTest, HiddenTrailStaysHiddenAtPushesAndResetEmptiesIt)
{
    const CMwNodRef<CTrail> trail = MakeTrail(10, 1);
    trail->SetActive(true);
    trail->Hide();
    // Rows keep being written while the trail is hidden, but pushes do not show the tree.
    Pushes(*trail, 4);
    EXPECT_GE(trail->GetRowsInUse(), 3u);
    EXPECT_FALSE(trail->GetTrailTree()->IsVisible());
    trail->Show();
    // After Show, the next push makes the tree visible again.
    Pushes(*trail, 1);
    EXPECT_TRUE(trail->GetTrailTree()->IsVisible());

    CMwMemberPath path(1);
    // The path holds the single Reset member id, and its cursor is rewound before ParamSet reads
    // it.
    path.SetFromMemberIds({CTrail::Member_Reset});
    path.ResetCursor();
    EXPECT_EQ(trail->ParamSet(&path, nullptr), u32(MwParam_Ok));
    // Reset empties every row and hides the tree.
    EXPECT_FALSE(trail->GetTrailTree()->IsVisible());
    EXPECT_EQ(trail->GetRowsInUse(), 0u);
}
