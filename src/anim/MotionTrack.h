// CMotionTrack: one animated part of a player, a command container whose
// commands apply the player's clock to the owner. Least form: the owner, the
// player that holds it, and the target a function track animates (a tree
// node, a visual, a light or a shader). The target is held by a dependency
// link, not counted: one that goes away leaves the track without it.
#pragma once

#include "foundation/cmd/MwCmdContainer.h"

class CMotionPlayer;

class CMotionTrack : public CMwCmdContainer
{
    MW_DECLARE_CLASS(CMotionTrack, 0x08033000)
public:
    CMotionTrack() = default;
    // Leaves its targets' dependants.
    ~CMotionTrack() override;

    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    virtual bool MovesOwner() const { return true; }
    virtual void SetOwner(CMwNod* owner) { m_Owner = owner; }
    CMwNod* GetOwner() const { return m_Owner; }
    void SetPlayer(CMotionPlayer* player) { m_Player = player; }
    CMotionPlayer* GetPlayer() const { return m_Player; }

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
