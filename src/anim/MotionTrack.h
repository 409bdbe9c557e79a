// CMotionTrack: one animated part of a player, a command container whose
// commands apply the player's clock to the owner. A track's commands are
// fast calls its constructor adds with the scheme of its kind; installing
// the track (InstallAll) installs them. The owner and the player that holds
// the track are not counted; a track without a player does nothing when run
// (GetBaseCmd answers none). The target a function track animates (a tree
// node, a visual, a light or a shader) is held by a dependency link, not
// counted: one that goes away leaves the track without it. No chunk: the
// owner is given again after a load.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/cmd/MwCmdContainer.h"
#include "foundation/param/MwMemberInfo.h"

class CMotionCmdBase;
class CMotionPlayer;

class CMotionTrack : public CMwCmdContainer
{
    MW_DECLARE_CLASS(CMotionTrack, 0x08033000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 MemberOwner = ClassId;

    CMotionTrack() = default;
    // Leaves its targets' dependants.
    ~CMotionTrack() override;

    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // Appends the skeletons the track animates; none here.
    virtual void CollectSkel(CFastBuffer<CMwNod*>& skels);
    virtual bool MovesOwner() const { return true; }
    virtual void SetOwner(CMwNod* owner) { m_Owner = owner; }
    // The track's length in seconds, when it has one.
    virtual bool GetDuration(f32& seconds);
    // The player runs on the simulation step (or the frame again).
    virtual void SetPhysics(bool physics);
    virtual bool IsPitchinTrack() const { return false; }
    // Passed on by the player's ForwardToTracks; nothing here.
    virtual void OnPlayerEvent(void* a, void* b);

    CMwNod* GetOwner() const { return m_Owner; }
    void SetPlayer(CMotionPlayer* player) { m_Player = player; }
    CMotionPlayer* GetPlayer() const { return m_Player; }
    // The player's clock; none without a player.
    CMotionCmdBase* GetBaseCmd() const;
    // The player's fade weight; 0 without a player.
    f32 GetPlayerWeight() const;

protected:
    // Points the link at the node: the track leaves the old node's
    // dependants and joins the new one's.
    void LinkTo(CMwNod*& link, CMwNod* nod);
    // The track's link that points at the node, or null.
    virtual CMwNod** FindLinkTo(const CMwNod* nod);

    CMwNod* m_Target = nullptr; // dependency link

private:
    CMwNod* m_Owner = nullptr;         // not counted
    CMotionPlayer* m_Player = nullptr; // not counted: the player holds the track
};
