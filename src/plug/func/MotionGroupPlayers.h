// CMotionGroupPlayers: the players of one animation group of a character
// (one CMotionPlayer per animation name, each held counted), played one at a
// time with a cross-fade. The group is named by its Id (the function group's
// name); the manager's synchronisation marks it and its players as kept.
//
// Its Play, Pause and Stop do nothing: the players are played one by one
// through PlayIndex and PlayById. The current index (GetCurrentIndex) is the
// player now playing, -1 for none.
//
// Members: a member path names element i of an array by the array's member
// element followed by an index element ([Players, i], "/Players[i]" as
// text). Players[i] followed by the player's Play action plays it through
// PlayIndex (i); followed by Pause or Stop, the group first forgets its
// current player when it is i, then the action goes to the player; any
// other path into Players[i] goes on in the player. Setting Players[i]
// itself stores the player counted (the old one released). The Play
// procedure plays the player argument's Id through PlayById.
#pragma once

#include "anim/Motion.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"

class CFuncGroup;
class CMotionPlayer;

class CMotionGroupPlayers : public CMotion
{
    MW_DECLARE_CLASS(CMotionGroupPlayers, 0x08048000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotion, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberPlayers = ClassId;
    static constexpr u32 MemberTransitionDuration = ClassId + 1;
    static constexpr u32 MemberPlay = ClassId + 2;
    // An older form: a word (ignored), the players (u32 count, one
    // reference each), the Id.
    static constexpr u32 ChunkPlayersOld = ClassId;
    // The version 10 (ignored when read), the players, the Id, the
    // transition in ms.
    static constexpr u32 ChunkPlayers = ClassId + 1;
    static constexpr u32 DefaultTransitionDuration = 200;

    CMotionGroupPlayers() = default;
    // Releases the players.
    ~CMotionGroupPlayers() override;

    // The owner goes to every player.
    void SetOwner(CMwNod* owner) override;

    // Plays player i alone: nothing when i is the current index; otherwise
    // the current player fades out over the transition (paused, then its
    // weight falls to 0 and it stops) or, with a transition of 0, stops at
    // once; then player i fades in over the transition or plays at full
    // weight. -1, an empty slot or an index at or past the player count
    // plays nothing (such an index counts as -1).
    void PlayIndex(s32 index);
    // PlayIndex with the first player whose Id is the id, or -1.
    void PlayById(MwId id);
    // The current player's Id; unassigned when none plays.
    MwId GetCurrentId() const;
    s32 GetCurrentIndex() const { return m_CurrentIndex; }

    // The players marked kept: the group itself, then a player per element
    // of the function group (the first of that Id, else a new player of that
    // Id, counted and appended). Nothing is removed.
    void Synchronise(const CFuncGroup& group);
    // The first player with the Id; -1 when none.
    s32 FindPlayer(MwId id) const;
    // Appends the player (counted) and gives it the owner; its index. -1 for
    // none.
    s32 AddPlayer(CMotionPlayer* player);

    u32 GetPlayerCount() const { return m_Players.GetCount(); }
    CMotionPlayer* GetPlayer(u32 index) const
    {
        return index < m_Players.GetCount() ? m_Players[index] : nullptr;
    }
    u32 GetTransitionDuration() const { return m_DefaultTransitionDuration; }
    void SetTransitionDuration(u32 ms) { m_DefaultTransitionDuration = ms; }
    u32 GetKeptMark() const { return m_KeptMark; }
    void SetKeptMark(u32 mark) { m_KeptMark = mark; }
    MwId GetId() const { return m_Id; }
    void SetId(MwId id) { m_Id = id; }

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

private:
    u32 SetPlayersMember(CMwMemberPath* path, const void* value);

    u32 m_KeptMark = 0;
    MwId m_Id;
    CFastBuffer<CMotionPlayer*> m_Players; // each counted; an entry may be null
    s32 m_CurrentIndex = -1;
    u32 m_DefaultTransitionDuration = DefaultTransitionDuration;
};
