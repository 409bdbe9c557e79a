// Mobil state records: the body state written without velocities, read into
// a replay slot with its time, and the zombie flag.
#include "SceneTestUtil.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "scene/SceneMobil.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct CZombieWatch : CSceneMobil
{
    void OnZombieChanged() override { m_Seen.push_back(IsZombie()); }
    std::vector<bool> m_Seen;
};
} // namespace

// The record has no velocities whatever the full flag says: 13 bytes for a
// point body, 29 for a full body; read back into a slot it places the body
// and keeps the slot's time.
TEST(SceneMobilState, WriteAndReadTheBodyState)
{
    CMwClassInfo::InitAll();
    struct Case
    {
        EHmsDynamicType type;
        u32 size;
    };
    for (const Case c : {Case{EHmsDynamicType_Point, 13u}, Case{EHmsDynamicType_Solid, 29u}})
    {
        SCOPED_TRACE(c.size);
        CMwNodRef<CHmsZone> zone(new CHmsZone);
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        mobil->GetItem()->SetDynamicType(c.type);
        zone->AddItem(mobil->GetItem(), SceneAt(1, 2, 3));
        GmVec3 velocity{5, 0, 0};
        mobil->GetItem()->SetLinearVelocity(velocity);
        for (bool full : {false, true})
        {
            CClassicBufferMemory stream;
            mobil->WriteState(stream, full);
            EXPECT_EQ(stream.GetSize(), c.size);
        }

        CClassicBufferMemory stream;
        mobil->WriteState(stream, true);
        CMwNodRef<CHmsZone> zone2(new CHmsZone);
        CMwNodRef<CSceneMobil> copy(new CSceneMobil);
        copy->GetItem()->SetDynamicType(c.type);
        zone2->AddItem(copy->GetItem(), SceneAt(0, 0, 0));
        stream.Rewind();
        copy->ReadState(stream, 1, 4321);
        EXPECT_EQ(stream.GetPosition(), c.size);
        EXPECT_EQ(copy->GetItem()->GetStateTime(1), 4321u);
    }
}

TEST(SceneMobilState, AMobilWithoutBodyWritesNothing)
{
    CMwClassInfo::InitAll();
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    CClassicBufferMemory stream;
    mobil->WriteState(stream, true);
    EXPECT_EQ(stream.GetSize(), 0u);
}

TEST(SceneMobilState, ZombieSetsTheItemFlagThenTellsTheMobil)
{
    CMwClassInfo::InitAll();
    CMwNodRef<CZombieWatch> mobil(new CZombieWatch);
    EXPECT_FALSE(mobil->IsZombie());
    mobil->SetZombie(true);
    EXPECT_TRUE(mobil->GetItem()->GetIsZombie());
    mobil->SetZombie(false);
    EXPECT_FALSE(mobil->GetItem()->GetIsZombie());
    EXPECT_EQ(mobil->m_Seen, (std::vector<bool>{true, false}));
}

// The item's contact callback reaches the mobil's OnContact until cleared.
TEST(SceneMobilState, ContactCallbackCallsOnContact)
{
    CMwClassInfo::InitAll();
    struct CContactWatch : CSceneMobil
    {
        void OnContact(CHmsContact* contact) override { m_Seen.push_back(contact); }
        std::vector<CHmsContact*> m_Seen;
    };
    CMwNodRef<CContactWatch> mobil(new CContactWatch);
    CHmsItem* item = mobil->GetItem();
    EXPECT_EQ(item->m_ContactCallback, nullptr);
    mobil->EnableContactCallback(true);
    ASSERT_NE(item->m_ContactCallback, nullptr);
    auto* marker = reinterpret_cast<CHmsContact*>(item);
    item->m_ContactCallback(item->GetCallbackContext(), marker);
    EXPECT_EQ(mobil->m_Seen, std::vector<CHmsContact*>{marker});
    mobil->EnableContactCallback(false);
    EXPECT_EQ(item->m_ContactCallback, nullptr);
}
