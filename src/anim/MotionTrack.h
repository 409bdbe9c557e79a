// CMotionTrack: one animated part of a player, a command container whose
// commands apply the player's clock to the owner. Least form: the owner and
// the player that holds it.
#pragma once

#include "foundation/cmd/MwCmdContainer.h"

class CMotionPlayer;

class CMotionTrack : public CMwCmdContainer
{
    MW_DECLARE_CLASS(CMotionTrack, 0x08033000)
public:
    CMotionTrack() = default;

    virtual bool MovesOwner() const { return true; }
    virtual void SetOwner(CMwNod* owner) { m_Owner = owner; }
    CMwNod* GetOwner() const { return m_Owner; }
    void SetPlayer(CMotionPlayer* player) { m_Player = player; }
    CMotionPlayer* GetPlayer() const { return m_Player; }

private:
    CMwNod* m_Owner = nullptr;         // not counted
    CMotionPlayer* m_Player = nullptr; // not counted: the player holds the track
};
