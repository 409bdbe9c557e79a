// Motions: a player's tracks get its owner and run only while it plays; a
// list of motions hands its owner and its play state to each.
#include "anim/MotionPlayer.h"
#include "anim/MotionTrack.h"
#include "anim/Motions.h"
#include "foundation/nod/MwClassInfo.h"

#include <gtest/gtest.h>

TEST(Motion, PlayerTracksFollowTheOwnerAndThePlayState)
{
    // Class records must exist before nods are made.
    CMwClassInfo::InitAll();
    CMwNodRef<CMwNod> owner(new CMwNod);
    CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
    CMwNodRef<CMotionTrack> first(new CMotionTrack);
    CMwNodRef<CMotionTrack> second(new CMotionTrack);
    // The owner is set before the track is added; adding passes the owner and the player to the
    // track.
    player->SetOwner(owner.Get());
    player->AddTrack(first.Get());
    EXPECT_EQ(first->GetOwner(), owner.Get());
    EXPECT_EQ(first->GetPlayer(), player.Get());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(first->IsActive());

    player->Play();
    EXPECT_TRUE(first->IsActive());
    // A track added while playing gets its index, 1, but stays inactive until Reinstall.
    EXPECT_EQ(player->AddTrack(second.Get()), 1); // bound now, runs from the next Reinstall
    EXPECT_FALSE(second->IsActive());
    player->Reinstall();
    EXPECT_TRUE(second->IsActive());
    // Adding a held track returns its existing index without a second reference: 2 is the test's
    // plus the player's.
    EXPECT_EQ(player->AddTrack(second.Get()), 1) << "a track held answers its index";
    EXPECT_EQ(second->GetRefCount(), 2u);
    EXPECT_FALSE(player->WantsCameraRender());

    player->RemoveTrack(0);
    EXPECT_EQ(player->GetTrackCount(), 1u);
    EXPECT_EQ(player->GetTrack(0), second.Get());
    // Removal deactivates the track and drops the player's reference.
    EXPECT_FALSE(first->IsActive());
    EXPECT_EQ(first->GetRefCount(), 1u);
    player->RemoveTrack(5); // out of range: nothing
    EXPECT_EQ(player->GetTrackCount(), 1u);

    player->Stop();
    EXPECT_FALSE(second->IsActive());
}

TEST(Motion, ListAndBuilder)
{
    CMwClassInfo::InitAll();
    CMwNodRef<CMwNod> owner(new CMwNod);
    CMwNodRef<CMotions> list(new CMotions);
    list->SetOwner(owner.Get());
    CMwNodRef<CMotionTrack> track(new CMotionTrack);
    // Wraps the track in a new player for the owner; with a non-track second argument it returns
    // null.
    CMwNodRef<CMotionPlayer> built(CMotionPlayer::CreateForObject(owner.Get(), track.Get()));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->GetTrack(0), track.Get());
    EXPECT_EQ(track->GetOwner(), owner.Get());
    EXPECT_EQ(CMotionPlayer::CreateForObject(owner.Get(), owner.Get()), nullptr);

    CMwNodRef<CMotionPlayer> other(new CMotionPlayer);
    list->AddMotion(built.Get());
    // Adding to the list hands the list's owner to the player.
    list->AddMotion(other.Get());
    EXPECT_EQ(other->GetOwner(), owner.Get());
    list->Play();
    EXPECT_TRUE(built->IsPlaying());
    EXPECT_TRUE(list->IsPlaying());
    list->Stop();
    EXPECT_FALSE(list->IsPlaying());
    // Still true after Stop, so it does not follow the play state.
    EXPECT_TRUE(list->MovesOwner());
}
