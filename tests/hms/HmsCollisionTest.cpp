/*
 * Checks the collision world that each dynamic zone owns. It covers the shared manager's lifetime
 * and defaults, group links and pair masks sized by movables, and segment casts through static
 * trees and movables. It also covers static tree shapes and rebuilds, corpus-against-world
 * contacts with sphere contact merging, per-tree attachment records, and a corpus leaving the
 * group it was really filed under. The fixture gives each case one fresh zone, and Group takes the
 * one-based group numbers used by the enum.
 */
#include "HmsZoneTestUtil.h"

#include "hms/HmsCollisionWorld.h"

#include "foundation/MwMemberTestUtil.h"
#include "hms/HmsCollisionManager.h"
#include "hms/HmsContactList.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsTreeAttachment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Fixture whose zone exists before each body runs; the surface pair tables come from the base
// class's suite set-up.
class HmsCollision : public CHmsCollisionTest
{
protected:
    CHmsCollisionZone& Collision() { return *m_Zone->GetCollisionZone(); }
    // GetGroup is zero-based while the group enum counts from 1, so Group(3) reads index 2, the
    // Actor group in these cases.
    CHmsCollisionGroup& Group(u32 number) { return Collision().GetGroup(number - 1); }

    // Held by reference so a case can drop it early, as the manager lifetime case does to see the
    // shared manager go.
    CMwNodRef<CHmsZoneDynamic> m_Zone{new CHmsZoneDynamic};
};

// The skip counts of a static tree, node by node.
std::vector<u32> Skips(const CHmsCollisionGroup& group)
{
    std::vector<u32> skips;
    // A node's skip is the node count of its subtree, itself included: a leaf has 1, and the next
    // sibling of node i is at i + skip.
    for (const CHmsStaticElem& node : group.m_StaticTree)
        skips.push_back(node.m_Skip);
    return skips;
}
} // namespace

TEST_F(HmsCollision, ManagerIsSharedByTheZonesAndDiesWithTheLast)
{
    // The baseline counts every zone alive now, the fixture's included, so the checks below hold
    // whatever other zones exist.
    const u32 uses = CHmsCollisionManager::GetUseCount();
    CHmsCollisionManager* shared = CHmsCollisionManager::GetShared();
    ASSERT_NE(shared, nullptr);
    {
        CMwNodRef<CHmsZoneDynamic> other(new CHmsZoneDynamic);
        EXPECT_EQ(CHmsCollisionManager::GetShared(), shared);
        EXPECT_EQ(CHmsCollisionManager::GetUseCount(), uses + 1);
        // The reflected zones-count member reads the same count as the static accessor.
        EXPECT_EQ(MemberGet<u32>(*shared, CHmsCollisionManager::Member_ZonesCount), uses + 1);
    }
    // Leaving the scope released the extra zone, so the count is back to the baseline.
    EXPECT_EQ(shared->GetZonesCount(), uses);
    m_Zone.Reset();
    // Only when the fixture's zone was the sole user does dropping it destroy the shared manager;
    // otherwise other zones keep it alive.
    if (uses == 1)
    {
        EXPECT_EQ(CHmsCollisionManager::GetShared(), nullptr);
    }

    // Made through its class record: no zones; five members with CMwNod's.
    CMwNodRef<CMwNod> made(CHmsCollisionManager::s_MwClassInfo.GetFactory()());
    // One made through the class factory belongs to no zone and holds the defaults.
    ASSERT_TRUE(made);
    auto& manager = static_cast<CHmsCollisionManager&>(*made);
    EXPECT_EQ(manager.GetZonesCount(), 0u);
    EXPECT_EQ(manager.GetMemberCount(), 5u);
    // The merge threshold default is cos 30 degrees, about 0.866; the merge case below places its
    // angles on both sides of 30 degrees.
    EXPECT_EQ(manager.m_StaticCollisionGeneration, CHmsCollisionManager::Generation_BinTree);
    EXPECT_FLOAT_EQ(MemberGet<f32>(manager, CHmsCollisionManager::Member_SphereContactMergeThreshold),
                    std::cos(30.f * 3.14159265f / 180.f));
}

TEST_F(HmsCollision, GroupsListTheirCorpusesAndLinksFollowThePairRows)
{
    // Links: Actor has Detection, Actor (itself) and Build; Detection has
    // Actor and group 5; Dummy has Build; Build has Dummy and Actor.
    auto partners = [&](u32 number)
    {
        // Link partners are zero-based group indices, so 1 is added to compare with group numbers.
        std::vector<u32> out;
        for (const CHmsCollisionLink& link : Group(number).m_Links)
            out.push_back(link.m_Partner + 1);
        return out;
    };
    // Actor's list includes its own index, the self link that lets actors collide with one
    // another.
    EXPECT_EQ(partners(3), (std::vector<u32>{1, 3, 4}));
    EXPECT_EQ(partners(1), (std::vector<u32>{3, 5}));
    EXPECT_EQ(partners(2), (std::vector<u32>{4}));
    EXPECT_EQ(partners(4), (std::vector<u32>{2, 3}));
    EXPECT_EQ(partners(5), (std::vector<u32>{1}));
    // Build (group 4) is flagged as never stepped; the pair mask case relies on this when it skips
    // Build's own masks.
    EXPECT_TRUE(Group(4).m_NotStepped);

    CMwNodRef<CHmsItem> a = NewItem(nullptr, EHmsCollisionGroup_Actor);
    CMwNodRef<CHmsItem> b = NewItem(nullptr, EHmsCollisionGroup_Actor);
    CMwNodRef<CHmsItem> none = NewItem(nullptr, EHmsCollisionGroup_None);
    CHmsCorpus* ca = Place(*m_Zone, *a, GmIso4Identity);
    CHmsCorpus* cb = Place(*m_Zone, *b, GmIso4Identity);
    Place(*m_Zone, *none, GmIso4Identity);
    // Only the two Actor corpuses count as movables; the None item adds nothing here.
    EXPECT_EQ(Group(3).m_Movables.GetCount(), 2u);
    // A movable index is the corpus's position in its group's movable list, in placement order.
    EXPECT_EQ(cb->GetMovableIndex(), 1);
    // The self link's mask is 2 x 2, the Detection link's rows 2 x 0.
    EXPECT_EQ(Group(3).m_Links[1].m_Mask.size(), 2u);
    // Mask rows follow the owning group's movables and columns the partner's: Actor against itself
    // is 2 x 2.
    EXPECT_EQ(Group(3).m_Links[1].m_Mask[0].size(), 2u);
    // Detection has no movables yet, so its link to Actor has zero rows.
    EXPECT_EQ(Group(1).m_Links[0].m_Mask.size(), 0u);

    m_Zone->RemoveCorpus(ca);
    // Removing the first movable shifts the second down to index 0.
    EXPECT_EQ(cb->GetMovableIndex(), 0);
    // The self mask shrinks with the movables, to 1 x 1.
    EXPECT_EQ(Group(3).m_Links[1].m_Mask.size(), 1u);
    EXPECT_EQ(Group(3).m_Links[1].m_Mask[0].size(), 1u);

    // A group changed through the item moves the corpus.
    b->SetCollisionGroup(EHmsCollisionGroup_Detection);
    // Changing the group on the item files its corpus under Detection and takes it out of Actor.
    EXPECT_EQ(Group(3).m_Corpuses.GetCount(), 0u);
    EXPECT_EQ(Group(1).m_Movables.GetCount(), 1u);
    // With no movables left, Actor's link to Detection has no rows.
    EXPECT_EQ(Group(3).m_Links[0].m_Mask.size(), 0u);
}

TEST_F(HmsCollision, PairMasksFollowSpeedsAndGroups)
{
    // Two groups, each corpus's speed, and whether each one's mask entry asks for a test against
    // the other.
    struct SCase
    {
        u32 m_GroupA;
        f32 m_SpeedA;
        u32 m_GroupB;
        f32 m_SpeedB;
        bool m_ATestsB;
        bool m_BTestsA;
    };
    // The cases show two moving actors testing each other and Detection always testing Actor.
    // Actor tests Detection only when it is the faster one (2 against 1, but not 1 against 3 or 0
    // against 0), and Dummy tests the faster Build.
    const SCase cases[] = {
        {EHmsCollisionGroup_Actor, 1.f, EHmsCollisionGroup_Actor, 1.f, true, true},
        {EHmsCollisionGroup_Actor, 0.f, EHmsCollisionGroup_Detection, 0.f, false, true},
        {EHmsCollisionGroup_Actor, 2.f, EHmsCollisionGroup_Detection, 1.f, true, true},
        {EHmsCollisionGroup_Actor, 1.f, EHmsCollisionGroup_Detection, 3.f, false, true},
        {EHmsCollisionGroup_Dummy, 0.f, EHmsCollisionGroup_Build, 5.f, true, false},
    };
    for (const SCase& c : cases)
    {
        // A fresh zone per case, so both corpuses start at movable index 0 of their groups.
        CMwNodRef<CHmsZoneDynamic> zone(new CHmsZoneDynamic);
        CMwNodRef<CHmsItem> a = NewItem(nullptr, c.m_GroupA, EHmsDynamicType_Point);
        CMwNodRef<CHmsItem> b = NewItem(nullptr, c.m_GroupB, EHmsDynamicType_Point);
        CHmsCorpus* ca = Place(*zone, *a, GmIso4Identity);
        CHmsCorpus* cb = Place(*zone, *b, GmIso4Identity);
        ca->GetBody()->SetLinearVelocity({c.m_SpeedA, 0.f, 0.f});
        // Perpendicular velocities, so each speed is just the magnitude given in the case.
        cb->GetBody()->SetLinearVelocity({0.f, c.m_SpeedB, 0.f});
        CHmsCollisionZone& collision = *zone->GetCollisionZone();
        // PrepareStep writes the masks from the current velocities, so it must come after they are
        // set.
        collision.PrepareStep();
        // Finds the link from one corpus's group to the other's and reads the entry at [from's
        // movable index][to's movable index]; with no such link the answer is false.
        auto tests = [&](CHmsCorpus* from, CHmsCorpus* to)
        {
            const u32 groupFrom = CHmsCollisionZone::GetGroupIndex(from);
            const u32 groupTo = CHmsCollisionZone::GetGroupIndex(to);
            for (const CHmsCollisionLink& link : collision.GetGroup(groupFrom).m_Links)
                if (link.m_Partner == groupTo)
                    return link.m_Mask[from->GetMovableIndex()][to->GetMovableIndex()] != 0;
            return false;
        };
        EXPECT_EQ(tests(ca, cb), c.m_ATestsB) << c.m_GroupA << " " << c.m_SpeedA << " / " << c.m_GroupB;
        // The Build group is never stepped: its masks are not written.
        if (c.m_GroupB != EHmsCollisionGroup_Build)
        {
            EXPECT_EQ(tests(cb, ca), c.m_BTestsA) << c.m_GroupA << " " << c.m_SpeedA << " / " << c.m_GroupB;
        }
        // Never a corpus against itself.
        if (c.m_GroupA == c.m_GroupB)
        {
            // The diagonal of a self mask stays zero.
            EXPECT_FALSE(tests(ca, ca));
        }
    }
}

TEST_F(HmsCollision, CastOnAnEmptyOrUnknownGroupHitsNothing)
{
    // A miss must leave t as it was; 42 shows whether it was written.
    f32 t = 42.f;
    EXPECT_FALSE(Collision().CastSegment(EHmsCollisionGroup_Actor, {0.f, 5.f, 0.f}, {0.f, -10.f, 0.f}, t));
    // Group numbers run from 1 to 5, so 0 and 6 name no group.
    EXPECT_FALSE(Collision().CastSegment(0, {0.f, 5.f, 0.f}, {0.f, -10.f, 0.f}, t));
    EXPECT_FALSE(Collision().CastSegment(6, {0.f, 5.f, 0.f}, {0.f, -10.f, 0.f}, t));
    EXPECT_EQ(t, 42.f);
}

TEST_F(HmsCollision, CastTakesTheNearestHitOfTreeAndMovables)
{
    // Ground is static and so goes into the tree, high stays a movable, and bare has no solid to
    // hit.
    CMwNodRef<CHmsItem> ground = NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Build);
    ground->SetIsCollisionStatic(true);
    CMwNodRef<CHmsItem> high = NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Build);
    CMwNodRef<CHmsItem> bare = NewItem(nullptr, EHmsCollisionGroup_Build);
    Place(*m_Zone, *ground, Placed(0.f, 0.f, 0.f));
    Place(*m_Zone, *high, Placed(0.f, 4.f, 0.f));
    Place(*m_Zone, *bare, Placed(0.f, 2.f, 0.f));
    // Only static corpuses enter the tree, which must be built before casting against it.
    m_Zone->GetCollisionZone()->BuildGroupTree(CHmsCollisionZone::BuildGroupIndex);

    // From y = 10 down to y = -10: the movable sphere's top at y = 5 first.
    f32 t = -1.f;
    // The delta is the whole segment: high's top at y = 5 is reached at t = (10 - 5) / 20 = 0.25,
    // before the ground's top at y = 1.
    EXPECT_TRUE(Collision().CastSegment(EHmsCollisionGroup_Build, {0.f, 10.f, 0.f}, {0.f, -20.f, 0.f}, t));
    EXPECT_NEAR(t, 0.25f, 1e-5f);
    // Beside the movable one, only the static sphere (top at y = 1).
    EXPECT_TRUE(Collision().CastSegment(EHmsCollisionGroup_Build, {0.5f, 2.f, 0.f}, {0.f, -4.f, 0.f}, t));
    // At x = 0.5 the unit sphere's surface is at y = sqrt(0.75), about 0.866, so t = (2 - 0.866) /
    // 4, about 0.283.
    EXPECT_NEAR(t, (2.f - std::sqrt(0.75f)) / 4.f, 1e-5f);
    // The item's own cast goes through its corpus's zone.
    f32 itemT = -1.f;
    CMwNodRef<CHmsItem> caster = NewItem(nullptr, EHmsCollisionGroup_None);
    Place(*m_Zone, *caster, Placed(0.f, 10.f, 0.f));
    // The start is taken from the caster's corpus location: (0, 0, 0) from a corpus at y = 10
    // gives the same t = 0.25 as the world cast from y = 10.
    EXPECT_TRUE(caster->CastSegment(EHmsCollisionGroup_Build, {0.f, 0.f, 0.f}, {0.f, -20.f, 0.f}, itemT));
    EXPECT_NEAR(itemT, 0.25f, 1e-5f);
    // The zone's overload reports only whether anything was hit.
    EXPECT_TRUE(m_Zone->CastSegment(EHmsCollisionGroup_Build, {0.f, 10.f, 0.f}, {0.f, -20.f, 0.f}));
}

TEST_F(HmsCollision, StaticTreeShapes)
{
    struct SCase
    {
        const char* m_Name;
        std::vector<GmVec3> m_Centres;
        std::vector<u32> m_Skips;
    };
    // Skips are listed in tree order. With two clusters, {7, 3, 1, 1, 3, 1, 1} is a root over two
    // inner nodes of two leaves each; with all straddling, {4, 1, 1, 1} puts every element
    // directly under the root.
    const SCase cases[] = {
        {"one element: root and leaf", {{0.f, 0.f, 0.f}}, {2, 1}},
        {"all straddle: leaves of the root",
         {{0.f, 0.f, 0.f}, {0.f, 0.1f, 0.f}, {0.f, 0.f, 0.1f}},
         {4, 1, 1, 1}},
        {"two clusters",
         {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {10.f, 0.f, 0.f}, {11.f, 0.f, 0.f}},
         {7, 3, 1, 1, 3, 1, 1}},
        {"one left, one right, two straddling",
         {{-10.f, 0.f, 0.f}, {10.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.5f, 0.f}},
         {6, 1, 1, 3, 1, 1}},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CHmsZoneDynamic> zone(new CHmsZoneDynamic);
        std::vector<CMwNodRef<CHmsItem>> items;
        for (const GmVec3& centre : c.m_Centres)
        {
            // Radius 0.6 makes the close centres' boxes overlap.
            items.push_back(NewItem(NewSphereSolid(0.6f), EHmsCollisionGroup_Build));
            items.back()->SetIsCollisionStatic(true);
            Place(*zone, *items.back(), Placed(centre.x, centre.y, centre.z));
        }
        CHmsCollisionZone& collision = *zone->GetCollisionZone();
        collision.BuildGroupTree(CHmsCollisionZone::BuildGroupIndex);
        const CHmsCollisionGroup& group = collision.GetGroup(CHmsCollisionZone::BuildGroupIndex);
        EXPECT_EQ(Skips(group), c.m_Skips) << c.m_Name;
        // Every corpus here is static, so the group keeps no movables.
        EXPECT_EQ(group.m_Movables.GetCount(), 0u) << c.m_Name;
        // Inner nodes enclose their subtrees.
        for (u32 i = 0; i < group.m_StaticTree.size(); ++i)
        {
            const CHmsStaticElem& node = group.m_StaticTree[i];
            // Leaves carry a surface and inner nodes none, so a node is inner exactly when its
            // skip exceeds 1.
            EXPECT_EQ(node.m_Surface == nullptr, node.m_Skip > 1) << c.m_Name << " node " << i;
            // Nodes i + 1 up to i + skip - 1 form node i's subtree, and each must lie inside its
            // box.
            for (u32 k = i + 1; k < i + node.m_Skip; ++k)
                EXPECT_TRUE(group.m_StaticTree[k].m_Box.IsInside(node.m_Box)) << c.m_Name << " node " << k;
        }

        // Built twice: the same tree.
        const std::vector<CHmsStaticElem> first = group.m_StaticTree;
        zone->GetCollisionZone()->BuildGroupTree(CHmsCollisionZone::BuildGroupIndex);
        // A rebuild replaces the old tree rather than appending to it, and builds it the same way.
        ASSERT_EQ(group.m_StaticTree.size(), first.size()) << c.m_Name;
        for (u32 i = 0; i < first.size(); ++i)
        {
            EXPECT_EQ(group.m_StaticTree[i].m_Skip, first[i].m_Skip);
            EXPECT_EQ(group.m_StaticTree[i].m_Corpus, first[i].m_Corpus);
            EXPECT_EQ(group.m_StaticTree[i].m_Box.m_Center, first[i].m_Box.m_Center);
            EXPECT_EQ(group.m_StaticTree[i].m_Box.m_HalfSize, first[i].m_Box.m_HalfSize);
        }
    }
}

TEST_F(HmsCollision, RemovingAStaticCorpusUndoesTheTree)
{
    // a and b are static and c is movable.
    CMwNodRef<CHmsItem> a = NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Build);
    CMwNodRef<CHmsItem> b = NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Build);
    CMwNodRef<CHmsItem> c = NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Build);
    a->SetIsCollisionStatic(true);
    b->SetIsCollisionStatic(true);
    CHmsCorpus* ca = Place(*m_Zone, *a, Placed(0.f, 0.f, 0.f));
    CHmsCorpus* cb = Place(*m_Zone, *b, Placed(5.f, 0.f, 0.f));
    CHmsCorpus* cc = Place(*m_Zone, *c, Placed(9.f, 0.f, 0.f));
    // The manager builds the static trees of the zones that use it.
    CHmsCollisionManager::GetShared()->BuildStaticCollision();
    CHmsCollisionGroup& build = Group(EHmsCollisionGroup_Build);
    // Two static spheres give a root and two leaves.
    EXPECT_EQ(build.m_StaticTree.size(), 3u);
    // A corpus in the tree has movable index -1; c is the only movable, at 0.
    EXPECT_EQ(ca->GetMovableIndex(), -1);
    EXPECT_EQ(cc->GetMovableIndex(), 0);

    m_Zone->RemoveCorpus(ca);
    // Removing a static corpus discards the whole tree and returns the other static corpus, b, to
    // the movables beside c.
    EXPECT_TRUE(build.m_StaticTree.empty());
    EXPECT_EQ(build.m_Movables.GetCount(), 2u);
    EXPECT_GE(cb->GetMovableIndex(), 0);

    // The manager's action drops every tree the same way.
    CHmsCollisionManager::GetShared()->BuildStaticCollision();
    // Rebuilding puts b back into a tree, leaving c as the one movable.
    EXPECT_EQ(build.m_Movables.GetCount(), 1u);
    // The disable action takes no parameter; it answers Ok, drops the trees and makes the static
    // corpuses movable again.
    EXPECT_EQ(MemberSet(*CHmsCollisionManager::GetShared(),
                        CHmsCollisionManager::Member_DisableStaticCollision, nullptr),
              MwParam_Ok);
    EXPECT_TRUE(build.m_StaticTree.empty());
    EXPECT_EQ(build.m_Movables.GetCount(), 2u);
}

TEST_F(HmsCollision, CollideCorpusFindsMovablesAndStaticTrees)
{
    CMwNodRef<CHmsItem> actor = NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Actor, EHmsDynamicType_Point);
    CMwNodRef<CHmsItem> other = NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Actor);
    // The box's half height is 1, so its top is at y = 1; the actor at 1.9 with radius 1 sinks 0.1
    // into it.
    CMwNodRef<CHmsItem> ground = NewItem(NewBoxSolid({10.f, 1.f, 10.f}), EHmsCollisionGroup_Build);
    CMwNodRef<CHmsItem> bare = NewItem(nullptr, EHmsCollisionGroup_Actor);
    ground->SetIsCollisionStatic(true);
    CHmsCorpus* ca = Place(*m_Zone, *actor, Placed(0.f, 1.9f, 0.f));
    // Centres 1.5 apart with radii of 1 overlap by 0.5.
    CHmsCorpus* co = Place(*m_Zone, *other, Placed(1.5f, 1.9f, 0.f));
    CHmsCorpus* cg = Place(*m_Zone, *ground, Placed(0.f, 0.f, 0.f));
    CHmsCorpus* cbare = Place(*m_Zone, *bare, Placed(0.f, 1.9f, 0.f));
    CHmsCollisionManager::GetShared()->BuildStaticCollision();
    // The static tree is built before PrepareStep, so the masks are written with the ground
    // already out of the movables.
    Collision().PrepareStep();

    CHmsContactList list;
    Collision().CollideCorpus(list, ca);
    bool hitOther = false;
    bool hitGround = false;
    for (u32 i = 0; i < list.GetCount(); ++i)
    {
        const CHmsRawContact& raw = list.GetRecord(i);
        // Every record puts the collided corpus and its tree on side A.
        EXPECT_EQ(raw.m_CorpusA, ca);
        EXPECT_EQ(raw.m_TreeA, actor->GetSolid()->GetTree());
        EXPECT_NE(raw.m_CorpusB, cbare); // no solid: listed, but collides with nothing
        if (raw.m_CorpusB == co)
        {
            hitOther = true;
            // The pair's group B is the one-based number of the partner's group: 3 for Actor, 4
            // for Build.
            EXPECT_EQ(raw.m_Pair->m_GroupB, 3u);
            // The normal points from other, on +x, back towards the actor.
            EXPECT_NEAR(raw.m_Contact.m_Normal.x, -1.f, 1e-5f);
        }
        if (raw.m_CorpusB == cg)
        {
            hitGround = true;
            EXPECT_EQ(raw.m_TreeB, ground->GetSolid()->GetTree());
            EXPECT_EQ(raw.m_Pair->m_GroupB, 4u);
            EXPECT_NEAR(raw.m_Contact.m_Normal.y, 1.f, 1e-5f);
        }
    }
    EXPECT_TRUE(hitOther);
    EXPECT_TRUE(hitGround);
    // The Actor group lists the solidless corpus too.
    EXPECT_EQ(Group(EHmsCollisionGroup_Actor).m_Corpuses.GetCount(), 3u);

    // The sphere's contacts went through its collector, emptied by the merge.
    SHmsTreeAttachment* attachment = HmsGetTreeAttachment(actor->GetSolid()->GetTree());
    ASSERT_NE(attachment, nullptr);
    ASSERT_TRUE(attachment->m_SphereCollector);
    EXPECT_EQ(attachment->m_SphereCollector->GetCount(), 0u);
    EXPECT_EQ(attachment->m_SphereCollector->m_Queued, 0u);

    // Without a solid nothing is collided, and nothing is cast against.
    list.Reset();
    Collision().CollideCorpus(list, cbare);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(HmsCollision, SphereEdgeContactsNearAFaceContactAreMerged)
{
    struct SCase
    {
        f32 m_Degrees;
        u32 m_Count;
    };
    // The edge normal is tilted by the given angle from the face normal: 0 and 29 degrees leave
    // one contact, while 30.5 and 45 leave both.
    for (const SCase c : {SCase{0.f, 1}, SCase{29.f, 1}, SCase{30.5f, 2}, SCase{45.f, 2}})
    {
        CHmsContactList collector;
        CHmsContactList list;
        // A record already in the list stays at index 0 and is never merged with.
        list.AddContact(); // a contact already there takes no part
        list.GetContact(0)->m_Normal = {0.f, 1.f, 0.f};
        const f32 a = c.m_Degrees * 3.14159265f / 180.f;
        GmContact* edge = collector.AddContact();
        // Normal (sin a, cos a, 0) makes an angle of a with the face normal (0, 1, 0).
        edge->m_Normal = {std::sin(a), std::cos(a), 0.f};
        edge->m_OnFace = 0;
        GmContact* face = collector.AddContact();
        face->m_Normal = {0.f, 1.f, 0.f};
        face->m_OnFace = 1;
        collector.m_Queued = 1;
        CHmsCollisionZone::MergeCollector(list, collector);
        // One for the record already there plus the contacts the merge kept.
        EXPECT_EQ(list.GetCount(), 1 + c.m_Count) << c.m_Degrees;
        // The face contact is appended right after the existing record, ahead of the edge contact
        // though it was added to the collector after it.
        EXPECT_EQ(list.GetRecord(1).m_Contact.m_OnFace, 1u) << "face contacts first";
        EXPECT_EQ(collector.GetCount(), 0u);
        // The merge resets both the collector's count and its queued mark.
        EXPECT_EQ(collector.m_Queued, 0u);
    }
}

TEST_F(HmsCollision, DyingTreeNodeFreesItsRecord)
{
    CHmsCollisionManager* manager = CHmsCollisionManager::GetShared();
    // The baseline counts every tree that already has a record.
    const u32 attached = manager->GetAttachedCount();
    CMwNodRef<CPlugTree> tree(NewShapeTree(GmSurfType_Sphere, {1.f, 1.f, 1.f}));
    // A null tree is refused.
    EXPECT_FALSE(CHmsCollisionManager::SetSurfaceVelocity(nullptr, {1.f, 0.f, 0.f}));
    EXPECT_TRUE(CHmsCollisionManager::SetSurfaceVelocity(tree.Get(), {1.f, 0.f, 0.f}));
    GmVec3 velocity{0.f, 0.f, 0.f};
    EXPECT_TRUE(HmsGetSurfaceVelocity(tree.Get(), velocity));
    EXPECT_EQ(velocity, (GmVec3{1.f, 0.f, 0.f}));
    // The surface velocity and the sphere collector share one record per tree, so the count rises
    // by one only.
    manager->GetSphereCollector(tree.Get()).AddContact();
    EXPECT_EQ(manager->GetAttachedCount(), attached + 1);
    // Releasing the tree's last reference frees its record.
    tree.Reset();
    EXPECT_EQ(manager->GetAttachedCount(), attached);

    // A node deleted outright, and a manager dying before its nodes.
    CPlugTree* deleted = NewShapeTree(GmSurfType_Sphere, {1.f, 1.f, 1.f});
    manager->GetSphereCollector(deleted);
    // Deleting the node outright frees the record as well.
    delete deleted;
    EXPECT_EQ(manager->GetAttachedCount(), attached);
    CMwNodRef<CPlugTree> kept(NewShapeTree(GmSurfType_Sphere, {1.f, 1.f, 1.f}));
    {
        // A manager made through the factory, used only inside this scope.
        CMwNodRef<CMwNod> own(CHmsCollisionManager::s_MwClassInfo.GetFactory()());
        static_cast<CHmsCollisionManager&>(*own).GetSphereCollector(kept.Get());
        EXPECT_NE(HmsGetTreeAttachment(kept.Get()), nullptr);
    }
    // When that manager dies, it detaches its records from trees that outlive it.
    EXPECT_EQ(HmsGetTreeAttachment(kept.Get()), nullptr);
    EXPECT_EQ(kept->GetDependantCount(), 0u);
}

TEST_F(HmsCollision, CorpusLeavesItsGroupThoughItsFlagsChangedUnseen)
{
    CMwNodRef<CHmsItem> item = NewItem(nullptr, EHmsCollisionGroup_Actor, EHmsDynamicType_Point);
    Place(*m_Zone, *item, GmIso4Identity);
    // The flag word read from a file: Detection, without the zones being told.
    const u32 flags = CHmsItem::Flag_CanSelfShadow | (1u << CHmsItem::Flag_DynamicTypeShift) |
                      (EHmsCollisionGroup_Detection << CHmsItem::Flag_CollisionGroupShift);
    // Writing the flag word through the chunk reader skips SetCollisionGroup, so the zone still
    // files the corpus under Actor.
    ReadChunk(*item, CHmsItem::ClassId + 0xA, Words({flags, 0}));
    ASSERT_EQ(item->GetCollisionGroup(), EHmsCollisionGroup_Detection);
    // Dropping the item removes the corpus from the group it was filed under, not the one its
    // flags now name.
    item.Reset();
    EXPECT_EQ(Group(EHmsCollisionGroup_Actor).m_Corpuses.GetCount(), 0u);
    EXPECT_EQ(Group(EHmsCollisionGroup_Actor).m_Movables.GetCount(), 0u);
    EXPECT_EQ(m_Zone->GetDynamicCorpuses().GetCount(), 0u);
}
