// CMotion: what a scene object plays, a single player or a list of players.
// The owner is the scene object the motion moves, seen only as a node.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CHmsCamera;

class CMotion : public CMwNod
{
    MW_DECLARE_CLASS(CMotion, 0x08001000)
public:
    CMotion() = default;

    virtual void Play() {}
    virtual void Pause() {}
    virtual void Stop() {}
    virtual bool IsPlaying() const { return false; }
    virtual bool IsPaused() const { return false; }
    virtual bool IsStopped() const { return false; }
    // The node the motion moves (not counted).
    virtual void SetOwner(CMwNod* owner) { m_Owner = owner; }
    CMwNod* GetOwner() const { return m_Owner; }
    // Appends the skeletons the motion animates; none here.
    virtual void CollectSkels(CFastBuffer<CMwNod*>& skels);
    virtual bool MovesOwner() const { return true; }
    // Installs the motion's commands again after a load.
    virtual void Reinstall() {}
    // Whether the owner's item must call OnCameraRender for every camera; no
    // motion of the engine asks it.
    virtual bool WantsCameraRender() const { return false; }
    virtual void OnCameraRender(CHmsCamera* camera, bool* visible);

protected:
    CMwNod* m_Owner = nullptr;
};
