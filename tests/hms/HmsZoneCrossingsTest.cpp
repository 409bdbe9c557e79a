// Items crossing the passable portal between two zones: the second corpus
// made at the portal, the two kept in step, the far one dropped on leaving.
#include "foundation/MwSchedulerTestUtil.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsItem.h"
#include "hms/HmsPortal.h"
#include "hms/HmsPortalWorld.h"
#include "hms/HmsZone.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

#include <gtest/gtest.h>

namespace
{
// A location with the identity rotation and p as its translation.
GmIso4 AtPoint(const GmVec3& p)
{
    return At(p.x, p.y, p.z);
}

// Compares only the translation of a location, each axis within 1e-5.
void ExpectAt(const GmVec3& expected, const GmIso4& location)
{
    EXPECT_NEAR(expected.x, location.m_Trans.x, 1e-5f);
    EXPECT_NEAR(expected.y, location.m_Trans.y, 1e-5f);
    EXPECT_NEAR(expected.z, location.m_Trans.z, 1e-5f);
}

// The portal world with A's portal passable and a movable item whose solid
// tree has the box (centre 0, the half size given). Through the portals a
// point (x, y, z) of A is (2 - x, y, -z) in B and back.
struct SCrossingWorld : SPortalWorld
{
    // With withSolid false the mover has no solid at all, which the test of items that never cross
    // relies on.
    explicit SCrossingWorld(f32 half = 0.5f, bool withSolid = true)
    {
        Portal()->m_CanPassThrough = 1;
        m_Mover = new CHmsItem;
        if (withSolid)
        {
            CPlugTree* tree = new CPlugTree;
            tree->SetBBox(GmBox{{0.f, 0.f, 0.f}, {half, half, half}});
            CPlugSolid* solid = new CPlugSolid;
            solid->SetTree(tree);
            m_Mover->SetSolid(solid);
        }
    }
    // Takes the mover out of both zones, whichever it is in, before the base world is torn down.
    ~SCrossingWorld()
    {
        A()->RemoveItem(m_Mover.Get());
        B()->RemoveItem(m_Mover.Get());
    }

    CHmsPortal* Portal() const { return m_A.m_Portal.Get(); }
    // Null when the mover has no corpus in that zone; the tests use that to tell whether it
    // crossed.
    CHmsCorpus* InA() const { return m_Mover->FindCorpus(A()); }
    CHmsCorpus* InB() const { return m_Mover->FindCorpus(B()); }
    // The mover in A, and in B too when asked (the portal pair's placement).
    void Place(const GmVec3& p, const GmVec3* inB = nullptr)
    {
        A()->AddItem(m_Mover.Get(), AtPoint(p));
        if (inB)
            B()->AddItem(m_Mover.Get(), AtPoint(*inB));
    }

    CMwNodRef<CHmsItem> m_Mover;
};
} // namespace

// An item enters the far zone when it is within 4.9 of the portal plane on either side but not at
// 5.0, inside the portal rectangle but not on its edge, not vision static, moved since the last
// pass, and the portal is passable and not linked to itself.
TEST(HmsZoneCrossings, ItemAtThePortalEntersTheFarZone)
{
    enum EChange
    {
        None,
        VisionStatic,
        Unmoved,
        NotPassable,
        Mirror,
    };
    const struct
    {
        const char* m_Case;
        GmVec3 m_Position;
        EChange m_Change;
        bool m_Enters;
    } cases[] = {
        {"4.9 in front", {1.f, 1.f, 4.9f}, None, true},
        {"4.9 behind", {1.f, 1.f, -4.9f}, None, true},
        {"5.0 in front", {1.f, 1.f, 5.f}, None, false},
        {"inside near the corner", {1.9f, 0.1f, 1.f}, None, true},
        {"on the rectangle's edge", {2.f, 1.f, 1.f}, None, false},
        {"vision static", {1.f, 1.f, 1.f}, VisionStatic, false},
        {"unmoved since the last pass", {1.f, 1.f, 1.f}, Unmoved, false},
        {"portal does not let items pass", {1.f, 1.f, 1.f}, NotPassable, false},
        {"passable mirror", {1.f, 1.f, 1.f}, Mirror, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Case);
        SCrossingWorld w;
        w.Place(c.m_Position);
        if (c.m_Change == VisionStatic)
            w.m_Mover->SetIsVisionStatic(true);
        if (c.m_Change == Unmoved)
            w.A()->SetCrossingTick(1); // the item last moved at tick 0
        if (c.m_Change == NotPassable)
            w.Portal()->m_CanPassThrough = 0;
        if (c.m_Change == Mirror)
            w.Portal()->LinkTo(w.Portal());

        w.A()->UpdatePortalCrossings();
        CHmsCorpus* near = w.InA();
        CHmsCorpus* far = w.InB();
        ASSERT_EQ(c.m_Enters, far != nullptr);
        EXPECT_EQ(c.m_Enters ? 2u : 1u, w.m_Mover->GetCorpusCount());
        EXPECT_EQ(c.m_Enters, w.m_Mover->IsCrossed());
        if (!c.m_Enters)
            continue;
        const GmVec3& p = c.m_Position;
        // The far corpus is placed by the mapping (2 - x, y, -z).
        ExpectAt({2.f - p.x, p.y, -p.z}, far->GetLocation());
        EXPECT_EQ(w.Portal(), near->GetLastPortal());
        EXPECT_EQ(w.m_B.m_Portal.Get(), far->GetLastPortal());
        EXPECT_EQ(near, w.m_Mover->GetMainCorpus());
        // Entering leaves the near corpus as main with its change level reset to 0.
        EXPECT_EQ(0u, near->GetChangeLevel());
    }
}

// The near corpus stays active either way; the far one is active only when the portal needs 3D
// clipping.
TEST(HmsZoneCrossings, ClippingIn3DKeepsBothCorpusesActive)
{
    for (u32 clip : {0u, 1u})
    {
        SCOPED_TRACE(clip);
        SCrossingWorld w;
        w.Portal()->m_NeedClipping3D = clip;
        w.Place({1.f, 1.f, 2.f});
        w.A()->UpdatePortalCrossings();
        ASSERT_NE(nullptr, w.InB());
        EXPECT_TRUE(w.InA()->IsActive());
        EXPECT_EQ(clip != 0, w.InB()->IsActive());
    }
}

// With equal change levels the two are blended by the crossing fraction: at 0 the far placement
// wins, so near becomes (2 - 0.5, 1.2, -0.3) = (1.5, 1.2, -0.3), and at 1 the near one wins. The
// side decides the main corpus, the far one when behind, and only the main one stays active.
TEST(HmsZoneCrossings, EqualChangeLevelsBlendByTheFractionAndTheSideChoosesTheMain)
{
    const struct
    {
        const char* m_Case;
        GmVec3 m_Near;
        GmVec3 m_Far;
        GmVec3 m_NearAfter;
        GmVec3 m_FarAfter;
        bool m_FarIsMain;
    } cases[] = {
        // On the plane: fraction 0, the far corpus's placement wins.
        {"on the plane", {1.f, 1.f, 0.f}, {0.5f, 1.2f, 0.3f}, {1.5f, 1.2f, -0.3f}, {0.5f, 1.2f, 0.3f}, false},
        // One unit off, past the half diagonal (0.866): fraction 1.
        {"in front", {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {1.f, 1.f, -1.f}, false},
        {"behind", {1.f, 1.f, -1.f}, {0.f, 0.f, 0.f}, {1.f, 1.f, -1.f}, {1.f, 1.f, 1.f}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Case);
        SCrossingWorld w;
        w.Place(c.m_Near, &c.m_Far);
        CHmsCorpus* near = w.InA();
        CHmsCorpus* far = w.InB();
        w.A()->UpdatePortalCrossings();
        ExpectAt(c.m_NearAfter, near->GetLocation());
        ExpectAt(c.m_FarAfter, far->GetLocation());
        CHmsCorpus* main = c.m_FarIsMain ? far : near;
        EXPECT_EQ(main, w.m_Mover->GetMainCorpus());
        EXPECT_TRUE(main->IsActive());
        EXPECT_FALSE((c.m_FarIsMain ? near : far)->IsActive());
        EXPECT_TRUE(w.m_Mover->IsCrossed());
    }
}

// The corpus set with the higher change level wins and the other is moved to its mapped location:
// far at (0.5, 1, -1) puts near at (1.5, 1, 1). Both levels are then reset to 0.
TEST(HmsZoneCrossings, HigherChangeLevelWinsAndTheLoserFollowsThroughThePortal)
{
    for (bool nearWins : {true, false})
    {
        SCOPED_TRACE(nearWins);
        SCrossingWorld w;
        const GmVec3 origin{0.f, 0.f, 0.f};
        w.Place({1.f, 1.f, 1.f}, &origin);
        CHmsCorpus* near = w.InA();
        CHmsCorpus* far = w.InB();
        if (nearWins)
            near->SetLocation(At(1.f, 1.f, 1.f), 1);
        else
            far->SetLocation(At(0.5f, 1.f, -1.f), 2);
        w.A()->UpdatePortalCrossings();
        ExpectAt(nearWins ? GmVec3{1.f, 1.f, 1.f} : GmVec3{1.5f, 1.f, 1.f}, near->GetLocation());
        ExpectAt(nearWins ? GmVec3{1.f, 1.f, -1.f} : GmVec3{0.5f, 1.f, -1.f}, far->GetLocation());
        CHmsCorpus* winner = nearWins ? near : far;
        EXPECT_EQ(winner, w.m_Mover->GetMainCorpus());
        EXPECT_TRUE(winner->IsActive());
        EXPECT_FALSE((nearWins ? far : near)->IsActive());
        EXPECT_EQ(0u, near->GetChangeLevel());
        EXPECT_EQ(0u, far->GetChangeLevel());
    }
}

// Clipping in 3D keeps both corpuses active after the first pass. Moving the near one 6 away, past
// the 5 reach, drops the far corpus only on the front side; A's pass leaves both when it leaves
// behind.
TEST(HmsZoneCrossings, LeavingOnTheNearSideDropsTheFarCorpus)
{
    const struct
    {
        const char* m_Case;
        f32 m_Z;
        bool m_Dropped;
    } cases[] = {
        {"left in front", 6.f, true},
        {"left behind (the far zone's pass drops the near corpus)", -6.f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Case);
        SCrossingWorld w;
        w.Portal()->m_NeedClipping3D = 1;
        w.Place({1.f, 1.f, 1.f});
        w.A()->UpdatePortalCrossings();
        ASSERT_NE(nullptr, w.InB());
        w.InA()->SetLocation(At(1.f, 1.f, c.m_Z));
        w.A()->UpdatePortalCrossings();
        EXPECT_EQ(c.m_Dropped, w.InB() == nullptr);
        EXPECT_TRUE(w.InA()->IsActive());
        if (!c.m_Dropped)
        {
            EXPECT_TRUE(w.InB()->IsActive());
        }
    }
}

// A quarter turn about y makes the transfer's rotation differ from its transpose, so carrying by
// the wrong portal or the inverse would fail.
TEST(HmsZoneCrossings, BodyVelocitiesAreCarriedAndBlendedThroughTheTransfer)
{
    // B's portal turned a quarter about y, so that the transfer's rotation
    // is not its own transpose.
    SCrossingWorld w;
    GmIso4 turned = GmIso4Identity;
    turned.m_Rot = GmMat3{{0.f, 0.f, 1.f, 0.f, 1.f, 0.f, -1.f, 0.f, 0.f}};
    w.m_B.m_Item->GetMainCorpus()->SetLocation(turned);
    // The transfers are recomputed after B's portal moved.
    CHmsPortal::UpdateTransfers(w.Portal(), w.m_B.m_Portal.Get());
    // A direction carried by a portal: where the transfer takes its end
    // point, from where it takes the origin.
    const auto carry = [](const CHmsPortal* portal, const GmVec3& v)
    {
        GmVec3 end;
        GmVec3 origin;
        end.SetTransformed(v, portal->GetTransfer());
        origin.SetTransformed({0.f, 0.f, 0.f}, portal->GetTransfer());
        return AtPoint(end - origin);
    };

    // A point dynamic type gives each corpus a body whose velocities can be carried.
    w.m_Mover->SetDynamicType(EHmsDynamicType_Point);
    w.Place({1.f, 1.f, 2.f});
    CHmsCorpus* near = w.InA();
    near->GetBody()->SetLinearVelocity({1.f, 0.f, 2.f});
    near->GetBody()->SetAngularVelocity({1.f, 3.f, 0.f});
    w.A()->UpdatePortalCrossings();
    CHmsCorpus* far = w.InB();
    ASSERT_TRUE(far && far->GetBody());
    ExpectAt(carry(w.Portal(), {1.f, 0.f, 2.f}).m_Trans, AtPoint(far->GetBody()->GetLinearVelocity()));
    ExpectAt(carry(w.Portal(), {1.f, 3.f, 0.f}).m_Trans, AtPoint(far->GetBody()->GetAngularVelocity()));

    // On the plane (fraction 0) the far corpus's velocities win, each side in
    // its own axes.
    near->SetLocation(At(1.f, 1.f, 0.f));
    far->GetBody()->SetLinearVelocity({4.f, 0.f, 1.f});
    w.A()->UpdatePortalCrossings();
    ExpectAt(carry(w.m_B.m_Portal.Get(), {4.f, 0.f, 1.f}).m_Trans,
             AtPoint(near->GetBody()->GetLinearVelocity()));
    ExpectAt({4.f, 0.f, 1.f}, AtPoint(far->GetBody()->GetLinearVelocity()));
}

TEST(HmsZoneCrossings, ItemWithoutASolidTreeNeverCrosses)
{
    SCrossingWorld w(0.5f, false);
    w.Place({1.f, 1.f, 1.f});
    bool inFront = true;
    GmVec3 position;
    // inFront starts true so the test sees that the failing test still clears it.
    EXPECT_FALSE(w.A()->TestPortalCrossing(w.InA(), w.Portal(), inFront, position));
    EXPECT_FALSE(inFront);
    w.A()->UpdatePortalCrossings();
    EXPECT_EQ(1u, w.m_Mover->GetCorpusCount());
}

// The fraction is the distance to the plane over the box's half diagonal, capped at 1: with half
// size 0.5 the half diagonal is 0.866, so z = -0.433 gives 0.5. A zero-size box gives 0 on the
// plane and 1 anywhere off it.
TEST(HmsZoneCrossings, FractionIsTheDistanceOverTheHalfDiagonal)
{
    const struct
    {
        f32 m_Half;
        f32 m_Z;
        f32 m_Fraction;
    } cases[] = {
        {0.5f, 0.f, 0.f}, {0.5f, -0.4330127f, 0.5f}, // half of the 0.866 half diagonal
        {0.5f, 3.f, 1.f}, {0.f, 0.f, 0.f},           // a point box: on the plane
        {0.f, 0.1f, 1.f},                            // and off it
    };
    for (const auto& c : cases)
    {
        // z + 10 x half gives each case a distinct trace value.
        SCOPED_TRACE(c.m_Z + 10.f * c.m_Half);
        SCrossingWorld w(c.m_Half);
        w.Place({1.f, 1.f, c.m_Z});
        EXPECT_NEAR(c.m_Fraction, w.A()->GetCrossingFraction(w.InA(), w.Portal()), 1e-5f);
        bool inFront = false;
        GmVec3 position;
        EXPECT_TRUE(w.A()->TestPortalCrossing(w.InA(), w.Portal(), inFront, position));
        // Only a point more than 1e-5 in front counts as in front, and the returned position keeps
        // z.
        EXPECT_EQ(c.m_Z > 1e-5f, inFront);
        EXPECT_NEAR(c.m_Z, position.z, 1e-6f);
    }
}

class HmsZoneCrossingsTick : public CSchedulerFixture
{
};

// A pass stores the current scheduler tick; an item whose change tick is older than the stored one
// is skipped, even if it now sits at the portal.
TEST_F(HmsZoneCrossingsTick, PassStoresTheTickAndSkipsItemsThatDidNotMoveSince)
{
    SCrossingWorld w;
    Frame(10);
    w.Place({1.f, 1.f, 7.f}); // moved at this tick, away from the portal
    w.A()->UpdatePortalCrossings();
    u32 tick = 0;
    StoreSchedulerTick(&tick);
    ASSERT_NE(0u, tick);
    EXPECT_EQ(tick, w.A()->GetCrossingTick());

    Frame(10);
    Frame(10);
    // At the portal, but last moved before the pass: not tested.
    w.InA()->SetLocation(At(1.f, 1.f, 1.f));
    // The change tick is set back to just before the stored pass tick, so the next pass sees the
    // item as unmoved.
    w.m_Mover->SetChangeTick(tick - 1);
    w.A()->UpdatePortalCrossings();
    EXPECT_EQ(nullptr, w.InB());
    // A move after the pass is seen by the next one.
    w.InA()->SetLocation(At(1.f, 1.f, 1.5f));
    w.A()->UpdatePortalCrossings();
    EXPECT_NE(nullptr, w.InB());
}
