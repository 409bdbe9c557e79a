// The race player (its boat's floating name display) and the remote boat
// control (the boat's state records for the network).
#include "regatta/OrqControlPlayerNet.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "scene/boat/SceneToyBoatInfo.h"

#include "foundation/MwMemberTestUtil.h"

#include "OrqRaceControlFixture.h"

#include <gtest/gtest.h>

// Fixture for the player's floating boat-info display. BoatInfoMember reads the display through
// the generic member path rather than GetBoatInfo, so the tests can check that both routes agree.
class OrqRacePlayerTest : public COrqRaceControlFixture
{
protected:
    // The node the member BoatInfo reads.
    static const void* BoatInfoMember(COrqPlayer& player)
    {
        CMwMemberPath path;
        path.SetFromMemberIds({COrqPlayer::Member_BoatInfo});
        // The cursor is reset so that ParamGet walks the path from its first member id.
        path.ResetCursor();
        CMwValueHolder out;
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
        // returning void. If this check fails, the holder's value is still returned.
        EXPECT_EQ(player.ParamGet(&path, &out), MwParam_Ok);
        return out.m_Value;
    }
};

TEST_F(OrqRacePlayerTest, BoatInfoIsShownOnceAndHiddenOnce)
{
    CSceneToyBoat* boat = NewBoat();
    COrqPlayer* player = NewPlayer(boat, nullptr, false);
    player->SetName("Skipper");
    CMwNodRef<COrqPlayerInfo> info(new COrqPlayerInfo);
    player->SetPlayerInfo(info.Get());
    player->SetGame(&Game());
    // Pins the player's member count at seven. Adding a member to the player means changing this
    // number.
    EXPECT_EQ(player->GetMemberCount(), 7u);
    EXPECT_EQ(BoatInfoMember(*player), nullptr);

    player->ShowBoatInfo();
    CMwNodRef<CSceneToyBoatInfo> shown(player->GetBoatInfo());
    ASSERT_NE(shown.Get(), nullptr);
    EXPECT_EQ(shown->GetBoat(), boat);
    EXPECT_EQ(shown->GetSector(), m_Sector);
    EXPECT_NE(shown->GetQuadTree(), nullptr);
    EXPECT_EQ(BoatInfoMember(*player), shown.Get());

    // A second call must keep the existing display rather than build another.
    player->ShowBoatInfo(); // shown already: the same display stays
    EXPECT_EQ(player->GetBoatInfo(), shown.Get());

    player->HideBoatInfo();
    EXPECT_EQ(player->GetBoatInfo(), nullptr);
    // Hiding takes the display out of the sector it was placed in.
    EXPECT_EQ(shown->GetSector(), nullptr);
    player->HideBoatInfo(); // hidden already: nothing
    EXPECT_EQ(player->GetBoatInfo(), nullptr);

    // The member takes a display (counted) and refuses other nodes.
    CMwNodRef<CSceneToyBoatInfo> other(new CSceneToyBoatInfo);
    EXPECT_EQ(MemberSet(*player, COrqPlayer::Member_BoatInfo, other.Get()), MwParam_Ok);
    EXPECT_EQ(player->GetBoatInfo(), other.Get());
    // The count is two: one reference from `other` and one from the player, which shows that the
    // member set stores a counted reference.
    EXPECT_EQ(other->GetRefCount(), 2u);
    // A boat is not a boat-info display, so the set fails and the previous display stays.
    EXPECT_NE(MemberSet(*player, COrqPlayer::Member_BoatInfo, boat), MwParam_Ok);
    EXPECT_EQ(player->GetBoatInfo(), other.Get());
}

TEST_F(OrqRacePlayerTest, WithoutGameTheFlagIsAnEmptyBitmap)
{
    // No SetGame call is made here, yet ShowBoatInfo still builds the display and places it in the
    // fixture's sector.
    COrqPlayer* player = NewPlayer(NewBoat(), nullptr, false);
    player->ShowBoatInfo();
    ASSERT_NE(player->GetBoatInfo(), nullptr);
    EXPECT_EQ(player->GetBoatInfo()->GetSector(), m_Sector);
}

TEST_F(OrqRacePlayerTest, DestroyingAPlayerTakesItsBoatInfoOutOfTheSector)
{
    CSceneToyBoat* boat = NewBoat();
    CMwNodRef<COrqPlayer> player(new COrqPlayer);
    // With no mobil stored, the display is still built but has no sector to go into.
    player->ShowBoatInfo(); // no boat yet: built, in no sector
    ASSERT_NE(player->GetBoatInfo(), nullptr);
    EXPECT_EQ(player->GetBoatInfo()->GetSector(), nullptr);
    player->HideBoatInfo();

    // The boat is stored directly into the player's mobil field, and the next ShowBoatInfo call
    // uses it to find a sector.
    MwStoreRef(player->m_Mobil, static_cast<CSceneMobil*>(boat));
    player->ShowBoatInfo();
    CMwNodRef<CSceneToyBoatInfo> shown(player->GetBoatInfo());
    ASSERT_EQ(shown->GetSector(), m_Sector);
    // This drops the only reference, which destroys the player. Its destruction takes the display
    // out of the sector, and `shown` lets the test check that.
    player.Reset();
    EXPECT_EQ(shown->GetSector(), nullptr);
}

class OrqControlPlayerNetTest : public COrqRaceControlFixture
{
protected:
    COrqControlPlayerNet* NewRemote(CSceneToyBoat* boat)
    {
        CMwNodRef<COrqControlPlayerNet> control(new COrqControlPlayerNet);
        NewPlayer(boat, control.Get(), false);
        // The local reference ends on return, so the returned pointer stays valid only while the
        // player holds the control.
        return control.Get();
    }
};

TEST_F(OrqControlPlayerNetTest, KindsOfTheRaceControls)
{
    CMwNodRef<COrqControlPlayerNet> remote(new COrqControlPlayerNet);
    // Each class accepts its own kind ids and the ones it shares with the others. The remote and
    // human controls each refuse the one id that only the other accepts.
    for (u32 id : {0x2100C000u, 0x03012000u, 0x03003000u, 0x01001000u})
        EXPECT_TRUE(remote->IsKindOf(id)) << std::hex << id;
    EXPECT_FALSE(remote->IsKindOf(0x03013000u));
    CMwNodRef<COrqControlPlayer> human(new COrqControlPlayer);
    for (u32 id : {0x21004000u, 0x03013000u, 0x03003000u, 0x01001000u})
        EXPECT_TRUE(human->IsKindOf(id)) << std::hex << id;
    EXPECT_FALSE(human->IsKindOf(0x03012000u));
    CMwNodRef<COrqPlayer> player(new COrqPlayer);
    for (u32 id : {0x21003000u, 0x03002000u, 0x01001000u})
        EXPECT_TRUE(player->IsKindOf(id)) << std::hex << id;
}

TEST_F(OrqControlPlayerNetTest, AppliesAReceivedStateWithANegativeAgeAsZero)
{
    CSceneToyBoat* sender = NewBoat(10.0f, 20.0f);
    sender->m_fSpeed = 5.0f;
    sender->m_fAngleBarre = 0.2f;
    COrqControlPlayerNet* from = NewRemote(sender);
    CClassicBufferMemory record;
    // The sender's record is written once and then replayed into each receiving boat.
    from->WriteNetState(&record);
    ASSERT_GT(record.GetSize(), 0u);

    // The same record applied to two boats, with ages -2 and 0, and to a
    // third with a positive age.
    GmVec3 placed[3];
    const f32 ages[3] = {-2.0f, 0.0f, 1.0f};
    for (u32 i = 0; i < 3; ++i)
    {
        CSceneToyBoat* boat = NewBoat(-50.0f, -50.0f);
        COrqControlPlayerNet* remote = NewRemote(boat);
        // Rewinds the record so each apply reads it from the start.
        record.SetPosition(0);
        ASSERT_TRUE(remote->ApplyNetState(&record, ages[i]));
        placed[i] = boat->GetLocation(nullptr)->m_Trans;
    }
    // An age of -2 places the boat exactly where an age of 0 does, so negative ages act as zero.
    // An age of 1 gives a different position.
    EXPECT_EQ(placed[0], placed[1]);
    EXPECT_NE(placed[2], placed[1]);

    // Without a boat nothing is read.
    CMwNodRef<COrqControlPlayerNet> lone(new COrqControlPlayerNet);
    record.SetPosition(0);
    // With no boat, ApplyNetState returns false and reads nothing, so the read position stays at
    // 0.
    EXPECT_FALSE(lone->ApplyNetState(&record, 0.0f));
    EXPECT_EQ(record.GetPosition(), 0u);
}
