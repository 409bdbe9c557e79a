// Motion lists: forwarding to the players, the naming of the players added,
// adding, removing and finding, the Players member and the chunk.
#include "anim/Motions.h"
#include "anim/FuncKeysCmd.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/MotionPlayCmd.h"
#include "anim/MotionPlayer.h"
#include "anim/MotionTrack.h"
#include "foundation/FuzzSeed.h"
#include "foundation/MwTestPaths.h"
#include "foundation/nod/MwId.h"
#include "script/MwCmdBlockMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace MwTestPaths;

// A track that tells whether it pitches, and records the player events.
class CListProbeTrack : public CMotionTrack
{
public:
    bool IsPitchinTrack() const override { return m_Pitchin; }
    bool MovesOwner() const override { return m_Moves; }
    void OnPlayerEvent(void* first, void* second) override { m_Events.push_back({first, second}); }

    bool m_Pitchin = false;
    bool m_Moves = false;
    std::vector<std::pair<void*, void*>> m_Events;
};

CMwNodRef<CMotionPlayer> PlayerWith(CMotionTrack* track)
{
    CMwNodRef<CMotionPlayer> player = new CMotionPlayer;
    player->AddTrack(track);
    return player;
}

std::string IdText(CMwNod* nod)
{
    return nod->GetMwIdPtr()->GetName().GetText();
}

TEST(Motions, ForwardsEveryOperationToEachPlayer)
{
    CMwNodRef<CMotions> list = new CMotions;
    // An empty list is paused and stopped, and neither plays nor moves.
    EXPECT_TRUE(list->IsPaused());
    EXPECT_TRUE(list->IsStopped());
    EXPECT_FALSE(list->IsPlaying());
    EXPECT_FALSE(list->MovesOwner());
    EXPECT_FALSE(list->HasPitchinTrack());

    CMwNodRef<CListProbeTrack> still = new CListProbeTrack;
    CMwNodRef<CListProbeTrack> pitching = new CListProbeTrack;
    pitching->m_Pitchin = true;
    pitching->m_Moves = true;
    CMwNodRef<CMotionPlayer> first = PlayerWith(still.Get());
    CMwNodRef<CMotionPlayer> second = PlayerWith(pitching.Get());
    CMwNodRef<CMwNod> owner = new CMwNod;
    list->SetOwner(owner.Get());
    ASSERT_EQ(list->AddMotion(first.Get()), 0);
    ASSERT_EQ(list->AddMotion(second.Get()), 1);
    EXPECT_EQ(first->GetOwner(), owner.Get());
    EXPECT_EQ(pitching->GetOwner(), owner.Get());
    EXPECT_TRUE(list->MovesOwner());
    EXPECT_TRUE(list->HasPitchinTrack());

    list->Pause();
    EXPECT_TRUE(first->IsPaused());
    EXPECT_TRUE(second->IsPaused());
    EXPECT_TRUE(list->IsPaused());
    EXPECT_FALSE(list->IsStopped());
    EXPECT_TRUE(still->IsActive());

    list->Play();
    EXPECT_TRUE(list->IsPlaying());
    first->Stop(); // one still plays
    EXPECT_TRUE(list->IsPlaying());
    EXPECT_FALSE(list->IsStopped());
    list->Stop();
    EXPECT_TRUE(list->IsStopped());
    EXPECT_FALSE(pitching->IsActive());

    int a = 0;
    int b = 0;
    list->ForwardToPlayers(&a, &b);
    ASSERT_EQ(still->m_Events.size(), 1u);
    ASSERT_EQ(pitching->m_Events.size(), 1u);
    EXPECT_EQ(pitching->m_Events[0].first, &a);
    EXPECT_EQ(pitching->m_Events[0].second, &b);

    // An owner given later reaches the players too.
    CMwNodRef<CMwNod> later = new CMwNod;
    list->SetOwner(later.Get());
    EXPECT_EQ(list->GetOwner(), later.Get());
}

TEST(Motions, NamesThePlayersItReceives)
{
    struct SCase
    {
        std::vector<const char*> m_Listed; // Ids of the players already listed (null: unassigned)
        const char* m_Added;               // Id of the player added (null: unassigned)
        const char* m_Expected;
    };
    const SCase cases[] = {
        {{}, nullptr, "NewMotion"},
        {{nullptr}, nullptr, "NewMotion_ 1"},
        {{nullptr, nullptr}, nullptr, "NewMotion_ 2"},
        {{"Jib"}, "Jib", "Jib_ 1"},
        {{"Jib"}, "Main", "Main"},
        // A later player holds the name the first match gives: one more.
        {{"Jib", "Jib_ 1"}, "Jib", "Jib_ 2"},
        // A player listed before the name matched is seen on the next pass.
        {{"Jib_ 1", "Jib"}, "Jib", "Jib_ 2"},
        {{"Jib_ 2", "Jib_ 1", "Jib"}, "Jib", "Jib_ 3"},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CMotions> list = new CMotions;
        for (const char* id : c.m_Listed)
        {
            CMwNodRef<CMotionPlayer> player = new CMotionPlayer;
            if (id)
                *player->GetMwIdPtr() = MwId::CreateFromName(id);
            list->AddMotion(player.Get());
        }
        CMwNodRef<CMotionPlayer> added = new CMotionPlayer;
        if (c.m_Added)
            *added->GetMwIdPtr() = MwId::CreateFromName(c.m_Added);
        ASSERT_EQ(list->AddMotion(added.Get()), static_cast<s32>(c.m_Listed.size()));
        EXPECT_EQ(IdText(added.Get()), c.m_Expected) << c.m_Listed.size() << " listed";
        EXPECT_EQ(list->FindMotion(*added->GetMwIdPtr()), added.Get());
    }
}

TEST(Motions, AddRemoveAndFind)
{
    CMwNodRef<CMwNod> owner = new CMwNod;
    CMwNodRef<CMotions> list = new CMotions;
    list->SetOwner(owner.Get());
    CMwNodRef<CMotionPlayer> player = new CMotionPlayer;
    ASSERT_EQ(list->AddMotion(player.Get()), 0);
    EXPECT_EQ(player->GetRefCount(), 2u);
    // Listed already: its index, no second reference, no new name.
    EXPECT_EQ(list->AddMotion(player.Get()), 0);
    EXPECT_EQ(player->GetRefCount(), 2u);
    EXPECT_EQ(IdText(player.Get()), "NewMotion");

    // A track is wrapped into a player of its own for the list's owner.
    CMwNodRef<CMotionTrack> track = new CMotionTrack;
    ASSERT_EQ(list->AddMotion(track.Get()), 1);
    CMotion* wrapped = list->GetMotion(1);
    ASSERT_TRUE(wrapped && wrapped->IsKindOf(CMotionPlayer::ClassId));
    EXPECT_EQ(static_cast<CMotionPlayer*>(wrapped)->GetTrack(0), track.Get());
    EXPECT_EQ(track->GetOwner(), owner.Get());
    EXPECT_EQ(IdText(wrapped), "NewMotion_ 1");

    // Anything else: -1, nothing changes.
    CMwNodRef<CMwNod> other = new CMwNod;
    CMwNodRef<CMotions> nested = new CMotions;
    EXPECT_EQ(list->AddMotion(other.Get()), -1);
    EXPECT_EQ(list->AddMotion(nested.Get()), -1);
    EXPECT_EQ(list->AddMotion(nullptr), -1);
    EXPECT_EQ(list->GetMotionCount(), 2u);

    EXPECT_EQ(list->FindMotion(MwId::CreateFromName("NewMotion_ 1")), wrapped);
    EXPECT_EQ(list->FindMotion(MwId::CreateFromName("Nothing")), nullptr);

    list->RemoveMotion(other.Get()); // not listed: nothing
    EXPECT_EQ(list->GetMotionCount(), 2u);
    list->RemoveMotion(player.Get());
    EXPECT_EQ(player->GetRefCount(), 1u);
    ASSERT_EQ(list->GetMotionCount(), 1u);
    EXPECT_EQ(list->GetMotion(0), wrapped);
}

TEST(Motions, PlayersMember)
{
    CMwNodRef<CMotions> list = new CMotions;
    CMwNodRef<CMotionPlayer> player = new CMotionPlayer;
    CMwMemberPath path;

    Fill(path, {M(CMotions::MemberPlayers)});
    ASSERT_EQ(list->ParamAdd(&path, player.Get()), 0u); // through AddMotion: named
    EXPECT_EQ(IdText(player.Get()), "NewMotion");
    Fill(path, {M(CMotions::MemberPlayers)});
    ASSERT_EQ(list->ParamAdd(&path, nullptr), 0u); // an empty entry
    ASSERT_EQ(list->GetMotionCount(), 2u);
    EXPECT_EQ(list->GetMotion(1), nullptr);
    CMwNodRef<CMwNod> other = new CMwNod;
    Fill(path, {M(CMotions::MemberPlayers)});
    EXPECT_NE(list->ParamAdd(&path, other.Get()), 0u);
    EXPECT_EQ(list->GetMotionCount(), 2u);

    // The forwarding skips the empty entry.
    list->Pause();
    EXPECT_TRUE(list->IsPaused());
    list->Play();
    EXPECT_TRUE(list->IsPlaying());
    list->Stop();
    EXPECT_TRUE(list->IsStopped());
    EXPECT_FALSE(list->MovesOwner());
    EXPECT_FALSE(list->HasPitchinTrack());
    list->ForwardToPlayers(nullptr, nullptr);
    list->Reinstall();
    EXPECT_EQ(list->FindMotion(MwId::CreateFromName("Nothing")), nullptr);

    // Removal at or beyond the count does nothing; at an index it releases.
    Fill(path, {M(CMotions::MemberPlayers), I(2)});
    EXPECT_NE(list->ParamSub(&path, nullptr), 0u);
    const u32 far = 0xFFFFFFFFu;
    Fill(path, {M(CMotions::MemberPlayers)});
    EXPECT_NE(list->ParamSub(&path, &far), 0u);
    EXPECT_EQ(list->GetMotionCount(), 2u);
    Fill(path, {M(CMotions::MemberPlayers), I(0)});
    EXPECT_EQ(list->ParamSub(&path, nullptr), 0u);
    EXPECT_EQ(player->GetRefCount(), 1u);
    ASSERT_EQ(list->GetMotionCount(), 1u);
    EXPECT_EQ(list->GetMotion(0), nullptr);
    const u32 first = 0;
    Fill(path, {M(CMotions::MemberPlayers)});
    EXPECT_EQ(list->ParamSub(&path, &first), 0u);
    EXPECT_EQ(list->GetMotionCount(), 0u);
}

// The offset of the u32 value that follows the word in the bytes, or the size.
size_t FindPair(const std::vector<u8>& bytes, u32 word, u32 value)
{
    auto at = [&](size_t i, u32 w)
    {
        return bytes[i] == u8(w) && bytes[i + 1] == u8(w >> 8) && bytes[i + 2] == u8(w >> 16) &&
               bytes[i + 3] == u8(w >> 24);
    };
    for (size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (at(i, word) && at(i + 4, value))
            return i + 4;
    return bytes.size();
}

TEST(Motions, ChunkRoundTripAndRefusals)
{
    CFuncRoundTrip files;
    CMwNodRef<CMotions> list = new CMotions;
    CMwNodRef<CMotionPlayer> first = new CMotionPlayer;
    CMwNodRef<CMotionPlayer> second = new CMotionPlayer;
    // Players with tracks, for the seeds of the fuzz target.
    CMwNodRef<CMotionPlayCmd> trigger = new CMotionPlayCmd;
    CMwNodRef<CFuncKeysCmd> keys = new CFuncKeysCmd;
    keys->GetXs().SetCount(2);
    keys->GetXs()[0] = 0.2f;
    keys->GetXs()[1] = 0.6f;
    keys->GetCmds().SetCount(2);
    keys->GetCmds()[1] = new CMwCmdBlockMain;
    trigger->SetKeysCmd(keys.Get());
    first->AddTrack(trigger.Get());
    second->AddTrack(CMwNodRef<CMotionTrack>(new CMotionTrack).Get());
    list->AddMotion(first.Get());
    list->AddMotion(second.Get());
    for (bool text : {false, true})
    {
        const std::vector<u8> bytes = files.Save(list.Get(), text);
        WriteFuzzSeed(text ? "motion_list_text" : "motion_list_binary", bytes);
        CMwNodRef<CMwNod> loaded = files.Load(bytes);
        ASSERT_TRUE(loaded && loaded->IsKindOf(CMotions::ClassId)) << text;
        CMotions* copy = static_cast<CMotions*>(loaded.Get());
        ASSERT_EQ(copy->GetMotionCount(), 2u);
        for (u32 i = 0; i < 2; ++i)
        {
            CMotion* motion = copy->GetMotion(i);
            ASSERT_TRUE(motion && motion->IsKindOf(CMotionPlayer::ClassId));
            EXPECT_EQ(motion->GetRefCount(), 1u);
        }
        EXPECT_NE(copy->GetMotion(0), copy->GetMotion(1));
    }

    // An empty entry is written as none and dropped when read.
    CMwMemberPath path;
    Fill(path, {M(CMotions::MemberPlayers)});
    ASSERT_EQ(list->ParamAdd(&path, nullptr), 0u);
    ASSERT_EQ(list->GetMotionCount(), 3u);
    const std::vector<u8> bytes = files.Save(list.Get(), false);
    {
        CMwNodRef<CMwNod> loaded = files.Load(bytes);
        ASSERT_TRUE(loaded && loaded->IsKindOf(CMotions::ClassId));
        EXPECT_EQ(static_cast<CMotions*>(loaded.Get())->GetMotionCount(), 2u);
    }

    // A count beyond the bytes fails the read before anything is allocated.
    std::vector<u8> huge = bytes;
    const size_t count = FindPair(huge, CMotions::ChunkPlayers, 3);
    ASSERT_LT(count + 4, huge.size());
    huge[count + 3] = 0x7F;
    EXPECT_FALSE(files.Load(huge));

    // A list entry that is not a player fails the read.
    std::vector<u8> foreign = bytes;
    ASSERT_GT(ReplaceClassId(foreign, CMotionPlayer::ClassId, CMotions::ClassId), 0u);
    EXPECT_FALSE(files.Load(foreign));
}
} // namespace
