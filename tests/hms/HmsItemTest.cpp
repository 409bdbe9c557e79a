// Items: the flag setters and their zone notifications, the solid and its
// back-pointer, dynamic types and bodies, placement across corpuses, member
// procedures and the chunks.
#include "HmsZoneTestUtil.h"

#include "foundation/MwMemberTestUtil.h"
#include "foundation/MwTestPaths.h"
#include "hms/HmsDynaBody.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualBox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
GmIso4 Placed(f32 x, f32 y, f32 z, f32 turnY = 0.0f)
{
    GmIso4 location = GmIso4Identity;
    location.m_Rot.RotateY(turnY);
    location.m_Trans = GmVec3{x, y, z};
    return location;
}

void ExpectNear(const GmIso4& a, const GmIso4& b)
{
    for (u32 c = 0; c < 3; ++c)
    {
        const GmVec3 ca = a.m_Rot.GetColumn(c);
        const GmVec3 cb = b.m_Rot.GetColumn(c);
        EXPECT_NEAR(ca.x, cb.x, 1e-5f);
        EXPECT_NEAR(ca.y, cb.y, 1e-5f);
        EXPECT_NEAR(ca.z, cb.z, 1e-5f);
    }
    EXPECT_NEAR(a.m_Trans.x, b.m_Trans.x, 1e-4f);
    EXPECT_NEAR(a.m_Trans.y, b.m_Trans.y, 1e-4f);
    EXPECT_NEAR(a.m_Trans.z, b.m_Trans.z, 1e-4f);
}
} // namespace

// The member sets clamp; the group id and the visible id keep their fields.
TEST(HmsItem, MemberSetsClampCountsAndIds)
{
    struct SCase
    {
        u32 m_Member;
        u32 m_Value;
        u32 (*m_Get)(const CHmsItem&);
        u32 m_Expected;
    };
    const SCase cases[] = {
        {CHmsItem::Member_CountShadowTexCasted, 300,
         [](const CHmsItem& i) { return i.GetCountShadowTexCasted(); }, 255},
        {CHmsItem::Member_CountShadowTexCasted, 7,
         [](const CHmsItem& i) { return i.GetCountShadowTexCasted(); }, 7},
        {CHmsItem::Member_ShadowCasterGroupId, 5000,
         [](const CHmsItem& i) { return i.GetShadowCasterGroupId(); }, 4095},
        {CHmsItem::Member_VisibleId, 300, [](const CHmsItem& i) { return i.GetVisibleId(); }, 255},
        {CHmsItem::Member_CollisionGroup, 9, [](const CHmsItem& i) { return i.GetCollisionGroup(); }, 0},
        {CHmsItem::Member_CollisionGroup, 5, [](const CHmsItem& i) { return i.GetCollisionGroup(); }, 5},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CHmsItem> item(new CHmsItem);
        EXPECT_EQ(item->GetFlags(), 0x800000u);
        item->SetCanSelfShadow(false);
        EXPECT_EQ(SetMember(*item, c.m_Member, c.m_Value), MwParam_Ok);
        EXPECT_EQ(c.m_Get(*item), c.m_Expected) << std::hex << c.m_Member;
    }
    // The shadow count member always sets CanSelfShadow.
    CMwNodRef<CHmsItem> item(new CHmsItem);
    item->SetCanSelfShadow(false);
    SetMember(*item, CHmsItem::Member_CountShadowTexCasted, u32(1));
    EXPECT_TRUE(item->GetCanSelfShadow());
    EXPECT_EQ(item->GetMemberCount(), 17u);
    EXPECT_EQ(item->GetChunkCount(), 12u);
}

TEST(HmsItem, CollisionAndContactSettersNotifyTheZones)
{
    CMwNodRef<CCountingZone> zone(new CCountingZone);
    CMwNodRef<CHmsItem> item(new CHmsItem);
    zone->AddItem(item.Get(), GmIso4Identity);
    item->GetCorpus(0)->GetContacts().Add(CHmsContact());

    item->SetCollisionGroup(EHmsCollisionGroup_None); // unchanged: no zone is called
    EXPECT_TRUE(zone->m_Calls.empty());
    item->SetCollisionGroup(EHmsCollisionGroup_Actor);
    EXPECT_EQ(zone->m_Calls, (std::vector<std::string>{"group changing", "group changed"}));
    EXPECT_EQ(item->GetCorpus(0)->GetContacts().GetCount(), 1u);
    item->SetCollisionGroup(EHmsCollisionGroup_None); // None empties the contacts
    EXPECT_EQ(item->GetCorpus(0)->GetContacts().GetCount(), 0u);

    zone->m_Calls.clear();
    item->SetContactInterest(EHmsContactInterest_None); // unchanged: still both calls
    EXPECT_EQ(zone->m_Calls, (std::vector<std::string>{"interest changing", "interest changed"}));
}

// A solid is used by one item at most; the solid points back to its item.
TEST(HmsItem, SolidIsRefusedWhenNullOrInUse)
{
    CMwNodRef<CHmsItem> first(new CHmsItem), second(new CHmsItem);
    CMwNodRef<CPlugSolid> a(new CPlugSolid), b(new CPlugSolid);
    first->SetSolid(nullptr);
    EXPECT_EQ(first->GetSolid(), nullptr);
    first->SetSolid(a.Get());
    EXPECT_EQ(a->GetItem(), first.Get());
    EXPECT_EQ(a->GetRefCount(), 2u);
    second->SetSolid(a.Get()); // another item's
    EXPECT_EQ(second->GetSolid(), nullptr);
    first->SetSolid(a.Get()); // its own
    EXPECT_EQ(a->GetRefCount(), 2u);

    first->SetSolid(b.Get());
    EXPECT_EQ(a->GetItem(), nullptr);
    EXPECT_EQ(a->GetRefCount(), 1u);
    second->SetSolid(a.Get());
    EXPECT_EQ(a->GetItem(), second.Get());
    second.Reset();
    EXPECT_EQ(a->GetItem(), nullptr);
    EXPECT_EQ(a->GetRefCount(), 1u);
}

// A created solid is the red unit box, held by this item.
TEST(HmsItem, CreateSolidGivesTheRedBox)
{
    CMwNodRef<CHmsItem> item(new CHmsItem);
    item->CreateSolid();
    CPlugSolid* solid = item->GetSolid();
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->GetItem(), item.Get());
    ASSERT_NE(solid->GetTree(), nullptr);
    const CPlugVisualBox* box = dynamic_cast<const CPlugVisualBox*>(solid->GetTree()->GetVisual());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetVertexCount(), CPlugVisualBox::BoxVertexCount);
    EXPECT_EQ(box->GetBBox().m_HalfSize, GmVec3(1, 1, 1));
    const f32 red[4] = {1, 0, 0, 1};
    for (u32 c = 0; c < 4; ++c)
        EXPECT_EQ(box->GetVertices()[0].m_Color[c], red[c]);
}

// Changing DynamicType replaces every corpus by a new one in the same zone at
// the same place, with a body of the new type built on the solid's mass
// record (the default one without a solid).
TEST(HmsItem, DynamicTypeRemakesTheCorpusesWithBodies)
{
    CMwNodRef<CHmsZone> first(new CHmsZone), second(new CHmsZone);
    CMwNodRef<CHmsItem> item(new CHmsItem);
    first->AddItem(item.Get(), Placed(1.0f, 2.0f, 3.0f));
    second->AddItem(item.Get(), Placed(-4.0f, 0.0f, 0.0f, 0.5f));
    item->GetCorpus(0)->SetChangeLevel(7);
    item->GetCorpus(1)->SetChangeLevel(7);

    item->SetDynamicType(EHmsDynamicType_Solid);
    ASSERT_EQ(item->GetCorpusCount(), 2u);
    for (CHmsZone* zone : {first.Get(), second.Get()})
    {
        CHmsCorpus* corpus = item->FindCorpus(zone);
        ASSERT_NE(corpus, nullptr);
        EXPECT_EQ(corpus->GetChangeLevel(), 0u);
        ASSERT_NE(corpus->GetBody(), nullptr);
        EXPECT_EQ(corpus->GetBody()->GetMode(), 1u);
        EXPECT_EQ(&corpus->GetBody()->GetMassProperties(), &CHmsDynaBody::GetDefaultMassProperties());
        EXPECT_EQ(zone->GetCorpusBuckets().GetCount(), 1u);
    }
    ExpectNear(*item->GetLocationInZone(first.Get()), Placed(1.0f, 2.0f, 3.0f));
    ExpectNear(*item->GetLocationInZone(second.Get()), Placed(-4.0f, 0.0f, 0.0f, 0.5f));

    // A new solid gives every corpus a body on the solid's mass record, in place.
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    item->SetSolid(solid.Get());
    CHmsCorpus* corpus = item->FindCorpus(first.Get());
    EXPECT_EQ(&corpus->GetBody()->GetMassProperties(), &solid->GetMassProperties());
    ExpectNear(corpus->GetLocation(), Placed(1.0f, 2.0f, 3.0f));

    item->SetDynamicType(EHmsDynamicType_Point);
    EXPECT_EQ(item->FindCorpus(first.Get())->GetBody()->GetMode(), 0u);
    item->SetDynamicType(EHmsDynamicType_None);
    EXPECT_EQ(item->FindCorpus(first.Get())->GetBody(), nullptr);
}

// A dynamic corpus answers its body's older state as its location.
TEST(HmsItem, DynamicCorpusReportsTheBodysOlderState)
{
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    CMwNodRef<CHmsItem> item(new CHmsItem);
    item->SetDynamicType(EHmsDynamicType_Point);
    zone->AddItem(item.Get(), Placed(1.0f, 0.0f, 0.0f));
    CHmsCorpus* corpus = item->GetCorpus(0);
    CHmsDynaBody* body = corpus->GetBody();
    ASSERT_NE(body, nullptr);
    body->GetNewerState().m_Location.m_Trans = GmVec3{3.0f, 0.0f, 0.0f};
    EXPECT_EQ(corpus->GetLocation().m_Trans.x, 1.0f);
    corpus->SetFromBodyBlend(0.5f);
    EXPECT_FLOAT_EQ(corpus->GetOwnLocation().m_Trans.x, 2.0f);
    EXPECT_EQ(corpus->GetLocation().m_Trans.x, 1.0f);
    body->SnapshotState();
    EXPECT_EQ(corpus->GetLocation().m_Trans.x, 3.0f);

    // Impulses and velocities in item axes reach the body.
    item->ApplyImpulse(GmVec3{2.0f, 0.0f, 0.0f});
    GmVec3 v;
    item->GetLinearVelocity(v);
    EXPECT_FLOAT_EQ(v.x, 2.0f);
    item->ResetDynamics();
    item->GetLinearVelocity(v);
    EXPECT_EQ(v.x, 0.0f);
}

TEST(HmsItem, AddImpulseProcedureReadsDirectionThenOrigin)
{
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    CMwNodRef<CHmsItem> item(new CHmsItem);
    item->SetDynamicType(EHmsDynamicType_Point);
    zone->AddItem(item.Get(), GmIso4Identity);
    GmVec3 direction{0.0f, 3.0f, 0.0f};
    GmVec3 origin{5.0f, 0.0f, 0.0f};
    CMwMemberPath path;
    using namespace MwTestPaths;
    Fill(path, {M(CHmsItem::Member_AddImpulse), Arg(&origin, MwPathKind_ArgVec3),
                Arg(&direction, MwPathKind_ArgVec3)});
    ASSERT_EQ(item->ParamSet(&path, nullptr), MwParam_Ok);
    GmVec3 v;
    item->GetLinearVelocity(v);
    EXPECT_FLOAT_EQ(v.y, 3.0f);
    EXPECT_EQ(v.x, 0.0f);

    // Without a corpus, the queries answer zero.
    CMwNodRef<CHmsItem> loose(new CHmsItem);
    GmVec3 w{9.0f, 9.0f, 9.0f};
    loose->GetAngularVelocity(w);
    EXPECT_EQ(w.x, 0.0f);
}

// Moving one corpus keeps every other corpus's placement relative to it: the
// map from the moved corpus's zone into the other's, D . C^-1, stays.
TEST(HmsItem, SetLocationInZoneKeepsTheOtherCorpusesRelativePlacement)
{
    CMwNodRef<CHmsZone> first(new CHmsZone), second(new CHmsZone), third(new CHmsZone);
    CMwNodRef<CHmsItem> item(new CHmsItem);
    first->AddItem(item.Get(), Placed(1.0f, 0.0f, 0.0f, 0.3f));
    second->AddItem(item.Get(), Placed(0.0f, 0.0f, 10.0f, 1.2f));
    GmIso4 before;
    before.SetInverse(*item->GetLocationInZone(first.Get()));
    GmIso4 relative;
    relative.SetProduct(before, *item->GetLocationInZone(second.Get()));

    const GmIso4 moved = Placed(4.0f, 1.0f, -2.0f, -0.7f);
    item->SetLocationInZone(moved, first.Get());
    ExpectNear(*item->GetLocationInZone(first.Get()), moved);
    GmIso4 after;
    after.SetInverse(moved);
    GmIso4 relativeAfter;
    relativeAfter.SetProduct(after, *item->GetLocationInZone(second.Get()));
    ExpectNear(relativeAfter, relative);

    // A zone without a corpus of the item: nothing.
    item->SetLocationInZone(Placed(0.0f, 0.0f, 0.0f), third.Get());
    EXPECT_EQ(item->GetLocationInZone(third.Get()), nullptr);
    ExpectNear(*item->GetLocationInZone(first.Get()), moved);
}

// Every location change raises the change level to the highest asked and
// clears the item's crossed flag.
TEST(HmsItem, LocationChangesKeepTheHighestLevelAndClearTheCrossedFlag)
{
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    CMwNodRef<CHmsItem> item(new CHmsItem);
    zone->AddItem(item.Get(), GmIso4Identity);
    CHmsCorpus* corpus = item->GetCorpus(0);
    item->SetCrossed(true);
    corpus->SetLocation(Placed(1.0f, 0.0f, 0.0f), 3);
    corpus->SetPosition(GmVec3{2.0f, 0.0f, 0.0f}, 1);
    EXPECT_EQ(corpus->GetChangeLevel(), 3u);
    EXPECT_FALSE(item->IsCrossed());
    EXPECT_EQ(corpus->GetLocation().m_Trans.x, 2.0f);
}

// The old flag chunks go through the setters.
TEST(HmsItem, OldFlagChunksAreReadThroughTheSetters)
{
    struct SCase
    {
        u32 m_Chunk;
        std::vector<u8> m_Bytes;
        u32 m_Flags;
    };
    auto bytes = [](std::initializer_list<u32> words, std::initializer_list<u8> tail)
    {
        std::vector<u8> b = Words(words);
        b.insert(b.end(), tail);
        return b;
    };
    const SCase cases[] = {
        // collidable, contact, dynamic
        {0x06003000, bytes({0, 1, 1, 1}, {}), 0x800000 | (4u << 13) | (2u << 17) | (1u << 11)},
        {0x06003003, bytes({0, 0, 0, 0, 1}, {}), 0x800002},
        {0x06003004, bytes({0, 1, 0, 0}, {9}), 0x800009 | (4u << 13)},
        {0x06003006, bytes({0, 1, 1, 0, 0, 0}, {0}), 0x800600},
        // an old word 0x903: 3 shadows, vision and collision static, collidable
        {0x06003008, bytes({0, 0x00000903, 0}, {}), 0x800000 | 0x103 | (1u << 19) | (4u << 13)},
        // a raw word: group 9 is read as None
        {0x06003009, Words({0xAB000000u | (9u << 13) | 0x104}), 0xAB000104},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CHmsItem> item(new CHmsItem);
        ReadChunk(*item, c.m_Chunk, c.m_Bytes);
        EXPECT_EQ(item->GetFlags(), c.m_Flags) << std::hex << c.m_Chunk;
    }
    CMwNodRef<CHmsItem> item(new CHmsItem);
    ReadChunk(*item, 0x0600300A, Words({0x800000, 0xFFFFF123}));
    EXPECT_EQ(item->GetGroupWord(), 0x123u);
    // An old portal list whose count is beyond the bytes fails cleanly.
    EXPECT_THROW(ReadChunk(*item, 0x06003002, Words({1000})), CClassicBufferException);
}

using HmsItemArchive = CHmsArchiveTest;

TEST_F(HmsItemArchive, ItemWithASolidRoundTrips)
{
    CMwNodRef<CHmsItem> item(new CHmsItem);
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    solid->GetMassProperties().m_Mass = 4.0f;
    item->SetSolid(solid.Get());
    item->SetCollisionGroup(EHmsCollisionGroup_Actor);
    item->SetShadowCasterGroupId(77);
    item->SetVisibleId(3);
    item->SetIsLightEmitter(true);

    const std::string bytes = Save(item.Get());
    WriteKnvReadSeed("hms_item", bytes);
    CMwNodRef<CHmsItem> back = Load<CHmsItem>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetFlags(), item->GetFlags());
    EXPECT_EQ(back->GetShadowCasterGroupId(), 77u);
    ASSERT_NE(back->GetSolid(), nullptr);
    EXPECT_EQ(back->GetSolid()->GetItem(), back.Get());
    EXPECT_EQ(back->GetSolid()->GetMassProperties().m_Mass, 4.0f);
}

TEST(HmsItem, CollisionGroupPairTableHoldsItsFiveRows)
{
    const u32 rows[5][5] = {
        {3, 1, 0, 0, 1}, {2, 4, 0, 1, 0}, {3, 3, 1, 1, 1}, {3, 4, 1, 1, 1}, {1, 5, 0, 1, 0}};
    for (u32 i = 0; i < 5; ++i)
    {
        const SHmsCollisionGroupPair& p = CHmsItem::s_CollisionGroupPairs[i];
        EXPECT_EQ((std::vector<u32>{p.m_GroupA, p.m_GroupB, p.m_Resolve, p.m_NotifyA, p.m_NotifyB}),
                  (std::vector<u32>(rows[i], rows[i] + 5)));
    }
}

// A node member is written with the node itself as the value, as scripts and
// the member paths give it; a node of another class is refused.
TEST(HmsItem, SolidMemberTakesTheNodeItself)
{
    CMwNodRef<CHmsItem> item(new CHmsItem);
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    EXPECT_EQ(MemberSet(*item, CHmsItem::Member_Solid, solid.Get()), MwParam_Ok);
    EXPECT_EQ(item->GetSolid(), solid.Get());
    CMwNodRef<CPlugTree> tree(new CPlugTree);
    EXPECT_EQ(MemberSet(*item, CHmsItem::Member_Solid, tree.Get()), MwParam_NotFound);
    EXPECT_EQ(item->GetSolid(), solid.Get());
}

// A turn is taken in the item's own axes whether its corpus has a body or
// not: on a tilted item, a turn about Y gives tilt x turn on both paths (a
// turn about the world's Y would give turn x tilt).
TEST(HmsItem, RotateTurnsInOwnAxesWithAndWithoutABody)
{
    GmIso4 tilted = GmIso4Identity;
    tilted.m_Rot.RotateX(0.6f);
    tilted.m_Trans = GmVec3{1.0f, 2.0f, 3.0f};
    GmMat3 turn = GmMat3Identity;
    turn.RotateY(0.9f);
    GmIso4 expected = tilted;
    expected.m_Rot.PostMultiply(turn);

    CMwNodRef<CHmsZone> zone(new CHmsZone);
    CMwNodRef<CHmsItem> still(new CHmsItem), moving(new CHmsItem);
    moving->SetDynamicType(EHmsDynamicType_Solid);
    zone->AddItem(still.Get(), tilted);
    zone->AddItem(moving.Get(), tilted);
    ASSERT_EQ(still->GetCorpus(0)->GetBody(), nullptr);
    CHmsDynaBody* body = moving->GetCorpus(0)->GetBody();
    ASSERT_NE(body, nullptr);

    still->Rotate(turn);
    moving->Rotate(turn);
    ExpectNear(still->GetCorpus(0)->GetOwnLocation(), expected);
    ExpectNear(body->GetNewerState().m_Location, expected);
    GmIso4 worldTurn = tilted;
    worldTurn.m_Rot.PreMultiply(turn);
    EXPECT_FALSE(still->GetCorpus(0)->GetOwnLocation().m_Rot.IsNear(worldTurn.m_Rot));
}
