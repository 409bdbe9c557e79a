// CMotions: several motion players played as one motion. Every operation of
// a motion goes to each player in list order: playing, pausing, stopping,
// collecting skeletons and reinstalling; the list is playing, moves its
// owner or has a pitching track when any player does, and is paused or
// stopped when every player is (an empty list is both). The list gives its
// owner to each player.
//
// The list names the players it receives so that each Id is distinct: an
// unassigned Id becomes "NewMotion", and while a listed player has the same
// Id the new one is renamed "%s_%2d" from its name with 1, 2, ...
// ("NewMotion_ 1", "NewMotion_ 2").
//
// An entry appended empty through the Players member stays in the list and
// is skipped by every operation.
#pragma once

#include "anim/Motion.h"
#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"

class CMotionPlayer;

class CMotions : public CMotion
{
    MW_DECLARE_CLASS(CMotions, 0x08028000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotion, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberPlayers = ClassId;
    // u32 count, then one reference per player.
    static constexpr u32 ChunkPlayers = ClassId;

    CMotions() = default;
    // Releases the players.
    ~CMotions() override;

    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsPlaying() const override;
    bool IsPaused() const override;
    bool IsStopped() const override;
    void SetOwner(CMwNod* owner) override;
    void CollectSkels(CFastBuffer<CMwNod*>& skels) override;
    bool MovesOwner() const override;
    void Reinstall() override;
    // ---- Operations added to the motion's ----
    virtual bool HasPitchinTrack() const;
    // Hands the two arguments to every player's ForwardToTracks.
    virtual void ForwardToPlayers(void* first, void* second);

    // Adds a player (which gets the list's owner) or a track (wrapped into a
    // new player of its own for the owner), named as above; answers its
    // index, the index it already had when listed (no second reference), or
    // -1 for any other node.
    s32 AddMotion(CMwNod* motion);
    // Takes the motion out of the list and releases it; nothing when it is
    // not listed.
    void RemoveMotion(CMwNod* motion);
    // The first player whose Id is the id, or null.
    CMotionPlayer* FindMotion(const MwId& id) const;

    u32 GetMotionCount() const { return m_Players.GetCount(); }
    // Entry i (null for an empty entry).
    CMotion* GetMotion(u32 index) const { return m_Players[index]; }

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Players: a player or a track goes through AddMotion, none appends an
    // empty entry; a longer path goes on to the indexed player.
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    // Players: removes and releases the player at the index (nothing at or
    // beyond the count); a longer path goes on to the indexed player.
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

private:
    // Removes entry i, releasing it; the rest keep their order.
    void RemoveAt(u32 index);
    void ReleaseAll();
    void ReadPlayers(CClassicArchive& ar);
    // Gives the player a distinct Id among the listed ones.
    void NamePlayer(CMotionPlayer& player) const;

    CExactArray<CMotion*> m_Players; // counted (MwStoreRef); an entry may be null
};
